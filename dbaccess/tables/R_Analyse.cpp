#include "dbaccess/tables/R_Analyse.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "base/R_Collation.h"
#include "base/R_Conv.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "ui/R_Progress.h"

namespace korvi {

void AnalyseReadAttributes(const Ref<IXmlNode>& Node, TAgregationType Default, TAnalyseItem& Item) {
  try {
    Item.Sort = static_cast<int>(Node->ReadAttribute("Sort", 0).AsInteger());
  } catch (...) {
    Item.Sort = 0;
  }
  try {
    Item.Sum = Node->ReadAttribute("Sum", false).AsBoolean();
  } catch (...) {
    Item.Sum = false;
  }
  try {
    Item.Interval = Node->ReadAttribute("Interval", 0.0).AsDouble();
  } catch (...) {
    double d = 0;
    Item.Interval = TryStrToFloat(Node->ReadAttribute("Interval", "0").AsString(), d) ? d : 0;
  }
  if (!std::isfinite(Item.Interval)) Item.Interval = 0;
  int ag = Default;
  try {
    ag = static_cast<int>(Node->ReadAttribute("Agregation", static_cast<int>(Default)).AsInteger());
  } catch (...) {
  }
  Item.Agregation = ag >= agList && ag <= agInterval ? static_cast<TAgregationType>(ag) : Default;
}

namespace {

const char* const AnalyseSumm = "*Summ*";

std::string AnalyseTypedText(double V, TjivFieldType T) {
  switch (T) {
    case jivDate: return DateToStr(V);
    case jivTime: return TimeToStr(V);
    case jivDateTime: return DateTimeToStr(V);
    default: return FormatNumber(V, 3, false);
  }
}

std::string AnalyseTypedHtml(double V, TjivFieldType T) {
  return T == jivDate || T == jivTime || T == jivDateTime ? AnalyseTypedText(V, T) : FormatNumberHtml(V);
}

bool AnalyseNumber(const TjivValue& V, double& Out) {
  if (V.IsNull() || V.IsEmpty()) return false;
  if (V.IsNumeric() || V.VarType() == varDate) {
    Out = V.AsDouble();
    return std::isfinite(Out);
  }
  return TryStrToFloat(Trim(V.AsString()), Out) && std::isfinite(Out);
}

// The class of a record's value in an interval aggregate: the lower bound. False when the value
// is no number (the class reads "Chyba").
bool AnalyseIntervalClass(const Ref<IjivDataSource>& Source, const void* Rec, const TAnalyseItem& A, double& Low) {
  try {
    double v = 0;
    if (!AnalyseNumber(Source->GetValue(Rec, A.FieldIndex), v)) return false;
    // Classes round down: -3 lies in -10 - 0, never in 0 - 10.
    Low = std::floor(v / A.Interval) * A.Interval;
    return true;
  } catch (...) {
    return false;
  }
}

// The key text and numeric value of one aggregate field for a record.
void AnalyseKeyPart(const Ref<IjivDataSource>& Source, const void* Rec, const TAnalyseItem& A, TjivFieldType T,
                    std::string& Text, double& Value) {
  try {
    if (A.Interval <= 0) {
      Text = Source->GetValueAsString(Rec, A.FieldIndex);
      const TjivValue v = Source->GetValue(Rec, A.FieldIndex);
      if (!AnalyseNumber(v, Value) && !TryStrToFloat(Trim(Text), Value)) Value = 0;
      return;
    }
    double low = 0;
    if (!AnalyseIntervalClass(Source, Rec, A, low)) throw Exception("no number");
    Text = AnalyseTypedText(low, T) + " - " + AnalyseTypedText(low + A.Interval, T);
    Value = low;
  } catch (...) {
    Text = "Chyba";
    Value = 0;
  }
}

std::uint64_t AnalyseMix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb93fe53a87cdULL;
  return x ^ (x >> 33);
}

// An open-addressing table of entry numbers by hash, for the look-ups made for every record: the
// entries live with the caller, who says by Equal whether an entry is the one looked for.
class TAnalyseSlots {
public:
  // The entry with hash H that Equal accepts, or Fresh, entered under H, when there is none
  // (Added says which).
  template <class TEqual>
  std::uint32_t Find(std::uint64_t H, TEqual&& Equal, std::uint32_t Fresh, bool& Added) {
    if ((FCount + 1) * 4 > FSlots.size() * 3) Grow();
    const std::size_t mask = FSlots.size() - 1;
    const auto h = static_cast<std::uint32_t>(H);
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      const std::uint64_t slot = FSlots[i];
      if (slot == 0) {
        FSlots[i] = (static_cast<std::uint64_t>(h) << 32) | (Fresh + 1ULL);
        ++FCount;
        Added = true;
        return Fresh;
      }
      const auto id = static_cast<std::uint32_t>(slot) - 1;
      if (static_cast<std::uint32_t>(slot >> 32) == h && Equal(id)) {
        Added = false;
        return id;
      }
    }
  }
  void Clear() {
    FSlots.clear();
    FCount = 0;
  }

private:
  void Grow() {
    std::vector<std::uint64_t> grown(FSlots.empty() ? 64 : FSlots.size() * 2, 0);
    const std::size_t mask = grown.size() - 1;
    for (const std::uint64_t slot : FSlots) {
      if (slot == 0) continue;
      std::size_t i = (slot >> 32) & mask;
      while (grown[i] != 0) i = (i + 1) & mask;
      grown[i] = slot;
    }
    FSlots.swap(grown);
  }
  std::vector<std::uint64_t> FSlots;  // the hash's low half above the entry + 1; 0 for a free slot
  std::size_t FCount = 0;
};

// A hash of a text's bytes; with Fold, of its ASCII upper case.
std::uint64_t AnalyseTextHash(std::string_view S, bool Fold) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const char ch : S) {
    auto c = static_cast<unsigned char>(ch);
    if (Fold && c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    h = (h ^ c) * 0x100000001b3ULL;
  }
  return AnalyseMix(h);
}

bool AnalysePrintableAscii(std::string_view S) {
  for (const unsigned char c : S)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// One aggregate field of an analysis: the distinct values its records hold and the groups they
// fall into. Records whose texts compare equal (the Czech comparison, case ignored) share a
// group. A value is recognised by its stored bytes where they alone decide its text (a fixed-size
// field read with no stored procedure), by its class for intervals, and by its text otherwise;
// the text of each distinct value is made once. Groups of printable ASCII texts are told apart by
// ASCII case folding, which is what the comparison does with them; the first text outside
// printable ASCII switches the field to collation sort keys for all its groups, old and new.
class TAnalyseKeyField {
public:
  TAnalyseKeyField(const Ref<IjivDataSource>& Source, const TAnalyseItem& Item, TjivFieldType Type, bool ByBytes)
      : FSource(Source), FItem(Item), FType(Type) {
    if (Item.Interval > 0) {
      FMode = kByClass;
    } else if (ByBytes) {
      const TjivFieldsInfo& infos = Source->GetFieldsInfo();
      if (Item.FieldIndex < static_cast<int>(infos.size())) {
        const TjivFieldInfo& f = infos[Item.FieldIndex];
        if (f.Index == Item.FieldIndex && f.Def.Mode == fmData && !f.Ignore && f.LogSize > 0 && f.LogSize <= 8 &&
            !JivIsRefType(f.Def.DataType)) {
          FMode = kByBytes;
          FOffset = f.LogOffset;
          FSize = f.LogSize;
          // Whole numbers of these types print as their digits alone, different for different
          // values (no rounding, no letters): each value is a group of its own.
          switch (f.Def.DataType) {
            case jivInt8: case jivInt16: case jivInt32:
              FSigned = true;
              [[fallthrough]];
            case jivByte: case jivWord16: case jivWord32: case jivAutoInc:
              FOwnGroups = true;
              FDenseOn = true;
              break;
            default:
              break;
          }
        }
      }
    }
  }

  // The group of a record's value.
  std::uint32_t Read(const void* Rec) {
    bool added = false;
    const auto fresh = static_cast<std::uint32_t>(FValues.size());
    if (FMode == kByText) {
      try {
        FText = FSource->GetValueAsString(Rec, FItem.FieldIndex);
      } catch (...) {
        FText = "Chyba";
      }
      FCurrent = FKnown.Find(
          AnalyseTextHash(FText, false), [&](std::uint32_t v) { return FIdentities[v] == FText; }, fresh, added);
      if (added) FIdentities.push_back(FText);
    } else {
      std::uint64_t key = ~0ULL;  // an interval class of no number: a NaN that arithmetic never makes
      if (FMode == kByBytes) {
        // The stored bytes, little-endian; whole numbers with their sign.
        const auto* p = static_cast<const std::uint8_t*>(Rec) + FOffset;
        key = 0;
        for (int b = FSize - 1; b >= 0; --b) key = (key << 8) | p[b];
        if (FSigned) {
          const int shift = 64 - 8 * FSize;
          key = static_cast<std::uint64_t>(static_cast<std::int64_t>(key << shift) >> shift);
        }
      } else {
        double low = 0;
        if (AnalyseIntervalClass(FSource, Rec, FItem, low)) std::memcpy(&key, &low, sizeof key);
      }
      if (!FDenseOn || !FindDense(static_cast<std::int64_t>(key), fresh, added))
        FCurrent = FKnown.Find(AnalyseMix(key), [&](std::uint32_t v) { return FKeys[v] == key; }, fresh, added);
      if (added) FKeys.push_back(key);
    }
    if (added) AddValue(Rec);
    return FValues[FCurrent].Group;
  }

  // The text and number of the value last read, for the row it starts. A value recognised by its
  // text takes the number of this very record: a stored procedure may give equal texts apart.
  const std::string& Text() const { return FValues[FCurrent].Text; }
  double Number(const void* Rec) const {
    if (FMode != kByText) return FValues[FCurrent].Number;
    std::string text;
    double number = 0;
    AnalyseKeyPart(FSource, Rec, FItem, FType, text, number);
    return number;
  }

private:
  enum TMode { kByText, kByBytes, kByClass };
  struct TValue {
    std::string Text;
    double Number = 0;
    std::uint32_t Group = 0;
  };

  // Whole numbers close together (identifiers, codes, years) are found in an array by their value
  // while the values seen span at most a few times their count; wider, they move to the hash
  // table. False once they have moved.
  bool FindDense(std::int64_t Value, std::uint32_t Fresh, bool& Added) {
    const auto size = static_cast<std::int64_t>(FDense.size());
    if (FDense.empty() || Value < FDenseBase || Value - FDenseBase >= size) {
      const std::int64_t low = FDense.empty() ? Value : std::min(Value, FDenseBase);
      const std::int64_t high = FDense.empty() ? Value : std::max(Value, FDenseBase + size - 1);
      const std::int64_t span = high - low + 1;
      if (span > std::max<std::int64_t>(4 * (static_cast<std::int64_t>(FValues.size()) + 1), 4096)) {
        for (const std::uint32_t d : FDense)
          if (d != 0) {
            bool added = false;
            FKnown.Find(AnalyseMix(FKeys[d - 1]), [](std::uint32_t) { return false; }, d - 1, added);
          }
        FDense = {};
        FDenseOn = false;
        return false;
      }
      const std::int64_t grown = std::max(span, 2 * size);
      const std::int64_t base = Value < FDenseBase && !FDense.empty() ? high - grown + 1 : low;
      std::vector<std::uint32_t> dense(static_cast<std::size_t>(grown), 0);
      if (!FDense.empty()) std::copy(FDense.begin(), FDense.end(), dense.begin() + (FDenseBase - base));
      FDense.swap(dense);
      FDenseBase = base;
    }
    std::uint32_t& slot = FDense[static_cast<std::size_t>(Value - FDenseBase)];
    Added = slot == 0;
    if (Added) slot = Fresh + 1;
    FCurrent = slot - 1;
    return true;
  }

  void AddValue(const void* Rec) {
    TValue v;
    AnalyseKeyPart(FSource, Rec, FItem, FType, v.Text, v.Number);
    v.Group = Group(v.Text);
    FValues.push_back(std::move(v));
  }

  // The group of a new value's text; a new group's first value is the value being added.
  std::uint32_t Group(const std::string& Text) {
    const auto fresh = static_cast<std::uint32_t>(FGroupValue.size());
    if (FOwnGroups) {
      FGroupValue.push_back(static_cast<std::uint32_t>(FValues.size()));
      return fresh;
    }
    if (!FKeyed && !AnalysePrintableAscii(Text)) {
      // Texts outside printable ASCII can equal others only under the collation itself.
      for (std::uint32_t g = 0; g < FGroupValue.size(); ++g)
        FBySortKey.emplace(CzechSortKey(FValues[FGroupValue[g]].Text, false), g);
      FGroups.Clear();
      FKeyed = true;
    }
    std::uint32_t group = fresh;
    if (FKeyed) {
      group = FBySortKey.emplace(CzechSortKey(Text, false), fresh).first->second;
    } else {
      bool added = false;
      group = FGroups.Find(
          AnalyseTextHash(Text, true), [&](std::uint32_t g) { return SameText(FValues[FGroupValue[g]].Text, Text); },
          fresh, added);
    }
    if (group == fresh) FGroupValue.push_back(static_cast<std::uint32_t>(FValues.size()));
    return group;
  }

  Ref<IjivDataSource> FSource;
  TAnalyseItem FItem;
  TjivFieldType FType;
  TMode FMode = kByText;
  int FOffset = 0, FSize = 0;
  TAnalyseSlots FKnown;                  // values by their bytes, class or text
  std::vector<std::uint64_t> FKeys;      // per value: its bytes or class
  std::vector<std::string> FIdentities;  // per value: its text as read (by text)
  std::vector<TValue> FValues;
  std::uint32_t FCurrent = 0;
  std::string FText;
  bool FKeyed = false;
  bool FOwnGroups = false;
  bool FSigned = false;
  bool FDenseOn = false;
  std::int64_t FDenseBase = 0;
  std::vector<std::uint32_t> FDense;  // per value from FDenseBase on: its entry + 1
  TAnalyseSlots FGroups;  // groups by ASCII case folding
  std::unordered_map<std::string, std::uint32_t> FBySortKey;
  std::vector<std::uint32_t> FGroupValue;  // per group: its first value
};

// The rows of an analysis found by their fields' groups (a summed-over level is kSummGroup).
class TAnalyseRowTable {
public:
  static constexpr std::uint32_t kSummGroup = 0xFFFFFFFFu;
  explicit TAnalyseRowTable(int Fields) : FFields(static_cast<std::size_t>(Fields)) {}

  // The row of the groups; Added when they start a new one, numbered after the others.
  std::uint32_t Find(const std::uint32_t* Groups, bool& Added) {
    // Rows of the first field alone (the first level's subtotals, or every row of one field) are
    // found by the group's number.
    if (FFields > 0 && Groups[0] != kSummGroup &&
        std::all_of(Groups + 1, Groups + FFields, [](std::uint32_t g) { return g == kSummGroup; })) {
      if (Groups[0] >= FFirstOnly.size()) FFirstOnly.resize(std::max<std::size_t>(Groups[0] + 1, FFirstOnly.size() * 2), 0);
      std::uint32_t& slot = FFirstOnly[Groups[0]];
      Added = slot == 0;
      if (Added) slot = static_cast<std::uint32_t>(Append(Groups)) + 1;
      return slot - 1;
    }
    std::uint64_t h = 0x9E3779B97F4A7C15ULL;
    for (std::size_t i = 0; i < FFields; ++i) h = AnalyseMix(h ^ Groups[i]);
    const std::uint32_t row = FSlots.Find(
        h, [&](std::uint32_t r) { return std::equal(Groups, Groups + FFields, FGroups.begin() + r * FFields); },
        static_cast<std::uint32_t>(FRows), Added);
    if (Added) Append(Groups);
    return row;
  }
  std::uint32_t Group(std::uint32_t Row, int Field) const { return FGroups[Row * FFields + Field]; }

private:
  std::size_t Append(const std::uint32_t* Groups) {
    FGroups.insert(FGroups.end(), Groups, Groups + FFields);
    return FRows++;
  }
  std::size_t FFields;
  std::size_t FRows = 0;
  TAnalyseSlots FSlots;
  std::vector<std::uint32_t> FFirstOnly;  // per group of the first field: its row + 1
  std::vector<std::uint32_t> FGroups;
};

// What one record gives a summarised column, read once and added to the row of every level.
struct TAnalyseSumInput {
  std::string Text;     // agList, agCase
  double Number = 0;    // the other kinds
  bool HasNumber = false;
  bool Error = false;   // reading failed, or a kind that needs a number has none
};

void AnalyseReadSum(const Ref<IjivDataSource>& Source, const void* Rec, const TAnalyseItem& S, TAnalyseSumInput& In) {
  In.Error = false;
  In.HasNumber = false;
  try {
    switch (S.Agregation) {
      case agList: case agCase:
        In.Text = Source->GetValueAsString(Rec, S.FieldIndex);
        break;
      case agSum: case agAve: {
        const TjivValue value = Source->GetValue(Rec, S.FieldIndex);
        if (value.IsNull() || value.IsEmpty()) break;  // no value: counted nowhere
        if (!AnalyseNumber(value, In.Number)) throw Exception("no number");
        In.HasNumber = true;
        break;
      }
      case agMin: case agMax: case agInterval:
        if (!AnalyseNumber(Source->GetValue(Rec, S.FieldIndex), In.Number)) throw Exception("no number");
        In.HasNumber = true;
        break;
    }
  } catch (...) {
    In.Error = true;
  }
}

void AnalyseAddSum(const TAnalyseSumInput& In, const TAnalyseItem& S, bool GrandTotal, TAnalyseSum& Sum) {
  // The grand total lists no values, so it never reads them nor fails on them.
  if (S.Agregation == agList && GrandTotal) return;
  if (In.Error) {
    Sum.Error = true;
    return;
  }
  switch (S.Agregation) {
    case agList:
      if (std::none_of(Sum.List.begin(), Sum.List.end(), [&](const std::string& x) { return SameText(x, In.Text); }))
        Sum.List.push_back(In.Text);
      break;
    case agSum: case agAve:
      if (!In.HasNumber) break;
      Sum.Sum += In.Number;
      ++Sum.ValueCount;
      break;
    case agCase: {
      auto it = std::lower_bound(Sum.Cases.begin(), Sum.Cases.end(), In.Text,
                                 [](const std::pair<std::string, int>& a, const std::string& b) {
                                   return AnsiCompareText(a.first, b) < 0;
                                 });
      if (it != Sum.Cases.end() && AnsiCompareText(it->first, In.Text) == 0) {
        it->first = In.Text;  // the latest letter case
        ++it->second;
      } else {
        Sum.Cases.insert(it, {In.Text, 1});
      }
      break;
    }
    case agMin: case agMax: case agInterval:
      // Both start from the first value.
      if (!Sum.HasMinMax) {
        Sum.Min = Sum.Max = In.Number;
        Sum.HasMinMax = true;
      } else {
        Sum.Min = std::min(Sum.Min, In.Number);
        Sum.Max = std::max(Sum.Max, In.Number);
      }
      break;
  }
}

bool AnalyseReadItems(const Ref<IXmlNode>& Parent, const Ref<IjivDataSource>& Source, const TWizardFields& Wizards,
                      bool IsSum, std::vector<TAnalyseItem>& Items, std::string& Error) {
  if (!Parent) return true;
  for (int i = 0; i < Parent->ChildCount(); ++i) {
    const Ref<IXmlNode> n = Parent->GetChildNodes(i);
    TAnalyseItem item;
    item.FieldIndex = Source->FieldIndex(n->Name());
    if (item.FieldIndex < 0) {
      Error = std::string("<p><b>Nenalezena ") + (IsSum ? "sumační" : "agregační") + " položka " + n->Name() + "</b></p>";
      return false;
    }
    const TAgregationType def =
        item.FieldIndex < static_cast<int>(Wizards.size()) ? Wizards[item.FieldIndex].Agregation : agList;
    AnalyseReadAttributes(n, def, item);
    Items.push_back(item);
  }
  return true;
}

}  // namespace

bool EvaluateAnalyse(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                     const Ref<IXmlDocument>& Recipe, std::vector<TAnalyseItem>& Agregates,
                     std::vector<TAnalyseItem>& Sums, std::vector<TAnalyseRow>& Rows, std::string& Error,
                     bool& Interrupted) {
  Interrupted = false;
  const Ref<IXmlNode> root = Recipe ? Recipe->DocumentElement() : nullptr;
  if (!root) return false;
  if (!SameText(root->Name(), "Analyse")) {
    Error = "<p><b>Chybná struktura předpisu!</b></p>";
    return false;
  }
  if (!AnalyseReadItems(root->Find("Agregate"), DataSource, Wizards, false, Agregates, Error)) return false;
  if (!AnalyseReadItems(root->Find("Sum"), DataSource, Wizards, true, Sums, Error)) return false;
  const int n = static_cast<int>(Agregates.size());
  const TjivFields fields = DataSource->GetFields();

  // Each record is counted into the grand total and into its row at the deepest level and at every
  // level with subtotals; a row is found by the groups of its fields' values (see TAnalyseKeyField).
  const bool byBytes = !DataSource->GetStoredProc();
  std::vector<TAnalyseKeyField> keyFields;
  keyFields.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    keyFields.emplace_back(DataSource, Agregates[i], fields[Agregates[i].FieldIndex].DataType, byBytes);
  TAnalyseRowTable table(n);
  std::vector<TAnalyseRow> rows;
  rows.reserve(static_cast<std::size_t>(std::clamp(DataSource->GetRecordCount(), 0, 1 << 20)) + 1);
  ProgressStart(pmProgress, DataSource->GetRecordCount(), "Analyzuji", "Chcete skutečně přerušit průběh?");
  const int size = DataSource->GetRecordSize();
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size) * 1000, 0);
  DataSource->First();
  int count = 0;
  std::vector<std::uint32_t> groups(n), key(n);
  std::vector<TAnalyseSumInput> inputs(Sums.size());
  TAnalyseRow total;
  total.Agregate.assign(n, AnalyseSumm);
  total.AgregateValue.assign(n, 0);
  total.Sum.resize(Sums.size());
  while (!Interrupted && DataSource->RecordsRead(buffer.data(), 1000, count, false, rdForward) && count > 0) {
    for (int r = 0; r < count; ++r) {
      void* rec = buffer.data() + static_cast<std::size_t>(r) * size;
      for (int i = 0; i < n; ++i) groups[i] = keyFields[i].Read(rec);
      for (std::size_t s = 0; s < Sums.size(); ++s) AnalyseReadSum(DataSource, rec, Sums[s], inputs[s]);
      for (std::size_t s = 0; s < Sums.size(); ++s) AnalyseAddSum(inputs[s], Sums[s], true, total.Sum[s]);
      ++total.Count;
      for (int level = 0; level < n; ++level) {
        if (level != n - 1 && !Agregates[level].Sum) continue;
        for (int i = 0; i < n; ++i) key[i] = i <= level ? groups[i] : TAnalyseRowTable::kSummGroup;
        bool added = false;
        const std::uint32_t found = table.Find(key.data(), added);
        if (added) {
          TAnalyseRow row;
          row.Agregate.resize(n);
          row.AgregateValue.assign(n, 0);
          for (int i = 0; i < n; ++i) {
            if (i > level) {
              row.Agregate[i] = AnalyseSumm;
              continue;
            }
            row.Agregate[i] = keyFields[i].Text();
            row.AgregateValue[i] = keyFields[i].Number(rec);
          }
          row.Sum.resize(Sums.size());
          rows.push_back(std::move(row));
        }
        TAnalyseRow& row = rows[found];
        for (std::size_t s = 0; s < Sums.size(); ++s) AnalyseAddSum(inputs[s], Sums[s], false, row.Sum[s]);
        ++row.Count;
      }
      DataSource->RecordNullDynFields(rec);
    }
    // The progress moves (and the user's stop is seen) once per batch read.
    ProgressIncrement(count);
    if (ProgressInterrupted()) Interrupted = true;
    if (count < 1000) break;
  }
  ProgressDone();
  // The grand total is made last, so that rows read in their order stay in it.
  if (total.Count > 0) {
    std::fill(key.begin(), key.end(), TAnalyseRowTable::kSummGroup);
    bool added = false;
    table.Find(key.data(), added);
    rows.push_back(std::move(total));
  }

  // Sorted as indices: by the definition's sort fields, then by the count, and rows that tie on
  // all of it in the order of their keys (field by field by the Czech comparison, case ignored).
  auto compare = [&](std::uint32_t IA, std::uint32_t IB) {
    const TAnalyseRow& A = rows[IA];
    const TAnalyseRow& B = rows[IB];
    for (int i = 0; i < n; ++i) {
      const std::uint32_t ga = table.Group(IA, i), gb = table.Group(IB, i);
      const bool sa = ga == TAnalyseRowTable::kSummGroup, sb = gb == TAnalyseRowTable::kSummGroup;
      if (sa != sb) return sa ? 1 : -1;
      const int sort = Agregates[i].Sort;
      if (sort == 1 || sort == 2) {
        int c = A.AgregateValue[i] < B.AgregateValue[i] ? -1 : A.AgregateValue[i] > B.AgregateValue[i] ? 1 : 0;
        if (c == 0 && ga != gb) c = AnsiCompareText(A.Agregate[i], B.Agregate[i]);
        if (c != 0) return sort == 1 ? c : -c;
      }
    }
    for (std::size_t s = 0; s < Sums.size(); ++s) {
      const int sort = Sums[s].Sort;
      if (sort != 1 && sort != 2) continue;
      const double a[] = {A.Sum[s].Sum, A.Sum[s].Min, A.Sum[s].Max}, b[] = {B.Sum[s].Sum, B.Sum[s].Min, B.Sum[s].Max};
      for (int k = 0; k < 3; ++k)
        if (a[k] != b[k]) return (a[k] < b[k] ? -1 : 1) * (sort == 1 ? 1 : -1);
    }
    return A.Count > B.Count ? -1 : A.Count < B.Count ? 1 : 0;
  };
  // Rows often come in their order already (records read by the sorted field's index): one pass
  // tells, and finds the ties.
  std::vector<std::uint32_t> order(rows.size());
  for (std::size_t r = 0; r < order.size(); ++r) order[r] = static_cast<std::uint32_t>(r);
  bool sorted = true, ties = false;
  for (std::size_t k = 1; k < order.size() && sorted; ++k) {
    const int c = compare(order[k - 1], order[k]);
    sorted = c <= 0;
    ties = ties || c == 0;
  }
  if (!sorted) {
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return compare(a, b) < 0; });
    ties = true;
  }
  // Runs of ties take the order of their keys: each field's collation sort key joined, which
  // orders as the fields compared one by one (no two rows have equal keys).
  const std::string summKey = CzechSortKey(AnalyseSumm, false);
  for (std::size_t from = 0; ties && from < order.size();) {
    std::size_t to = from + 1;
    while (to < order.size() && compare(order[from], order[to]) == 0) ++to;
    if (to - from > 1) {
      std::vector<std::pair<std::string, std::uint32_t>> keyed;
      keyed.reserve(to - from);
      for (std::size_t k = from; k < to; ++k) {
        std::string joined;
        for (int i = 0; i < n; ++i)
          joined += table.Group(order[k], i) == TAnalyseRowTable::kSummGroup
                        ? summKey
                        : CzechSortKey(rows[order[k]].Agregate[i], false);
        keyed.emplace_back(std::move(joined), order[k]);
      }
      std::sort(keyed.begin(), keyed.end());
      for (std::size_t k = from; k < to; ++k) order[k] = keyed[k - from].second;
    }
    from = to;
  }
  // The rows put in that order where they are, cycle by cycle.
  for (std::size_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    std::size_t at = start;
    TAnalyseRow held = std::move(rows[start]);
    while (order[at] != start) {
      const std::size_t from = order[at];
      rows[at] = std::move(rows[from]);
      order[at] = static_cast<std::uint32_t>(at);
      at = from;
    }
    rows[at] = std::move(held);
    order[at] = static_cast<std::uint32_t>(at);
  }
  Rows = std::move(rows);
  return true;
}

void AddAnalyse(IHtmlReport& Report, const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                const Ref<IXmlDocument>& Recipe, bool Numbered) {
  std::vector<TAnalyseItem> agr, sums;
  std::vector<TAnalyseRow> rows;
  std::string error;
  bool interrupted = false;
  if (!EvaluateAnalyse(DataSource, Wizards, Recipe, agr, sums, rows, error, interrupted)) {
    if (!error.empty()) Report.Add(error);
    return;
  }
  const int n = static_cast<int>(agr.size());
  const TjivFields fields = DataSource->GetFields();
  auto caption = [&](int f) { return fields[f].Caption.empty() ? fields[f].Name : fields[f].Caption; };
  Report.Add("<table>");
  Report.Add("<tr>");
  if (Numbered && n >= 1) Report.Add("<th>Č.</th>");
  for (const TAnalyseItem& a : agr) Report.Add("<th>" + XmlEncodeText(caption(a.FieldIndex)) + "</th>");
  Report.Add("<th>Počet</th>");
  for (const TAnalyseItem& s : sums) Report.Add("<th>" + XmlEncodeText(caption(s.FieldIndex)) + "</th>");
  Report.Add("</tr>");
  int number = 0;
  for (const TAnalyseRow& row : rows) {
    const bool total = std::find(row.Agregate.begin(), row.Agregate.end(), AnalyseSumm) != row.Agregate.end();
    const std::string T = total ? "th" : "td";
    Report.Add("<tr>");
    if (Numbered && n >= 1) Report.Add(total ? "<th></th>" : Format("<th valign=\"top\">%d</th>", ++number));
    for (int i = 0; i < n; ++i) {
      if (row.Agregate[i] == AnalyseSumm) {
        Report.Add(Format("<%s align=\"left\" valign=\"top\" colspan=%d><b>&#931;</b></%s>", T, n - i, T));
        break;
      }
      Report.Add("<" + T + " align=\"left\" valign=\"top\"><b>" + XmlEncodeText(row.Agregate[i], true) + "</b></" + T + ">");
    }
    Report.Add(Format("<th valign=\"top\" align=\"right\">%d</th>", row.Count));
    for (std::size_t s = 0; s < sums.size(); ++s) {
      const TAnalyseSum& sum = row.Sum[s];
      const TjivFieldType type = fields[sums[s].FieldIndex].DataType;
      std::string cell;
      if (sum.Error) {
        cell = "<" + T + " valign=\"top\"><font color=\"#FF0000\">Chyba!</font></" + T + ">";
      } else {
        switch (sums[s].Agregation) {
          case agList: {
            std::string list;
            for (const std::string& v : sum.List) list += (list.empty() ? "" : ", ") + v;
            cell = "<" + T + " valign=\"top\" align=\"left\">" + XmlEncodeText(list) + "</" + T + ">";
            break;
          }
          case agSum:
            cell = "<" + T + " align=\"right\" valign=\"top\">" + FormatNumberHtml(sum.Sum) + "</" + T + ">";
            break;
          case agAve:
            // The average of the records that have a value.
            cell = "<" + T + " align=\"right\" valign=\"top\">" +
                   (sum.ValueCount > 0 ? FormatNumberHtml(sum.Sum / sum.ValueCount) : std::string()) + "</" + T + ">";
            break;
          case agCase: {
            cell = "<" + T + " valign=\"top\"><table width=\"100%\">";
            for (const auto& [text, c] : sum.Cases)
              cell += "<tr><" + T + " valign=\"top\" align=\"left\">" + XmlEncodeText(text) + "</" + T + "><" + T +
                      " valign=\"top\" align=\"left\">" + std::to_string(c) + "</" + T + "></tr>";
            cell += "</table></" + T + ">";
            break;
          }
          case agMin: case agMax:
            cell = "<" + T + " valign=\"top\" align=\"right\">" +
                   (sum.HasMinMax ? AnalyseTypedHtml(sums[s].Agregation == agMin ? sum.Min : sum.Max, type) : std::string()) +
                   "</" + T + ">";
            break;
          case agInterval: {
            std::string text;
            if (sum.HasMinMax)
              text = sum.Min != sum.Max ? AnalyseTypedHtml(sum.Min, type) + " - " + AnalyseTypedHtml(sum.Max, type)
                                        : AnalyseTypedHtml(sum.Min, type);
            cell = "<" + T + " valign=\"top\" align=\"left\">" + text + "</" + T + ">";
            break;
          }
        }
      }
      Report.Add(cell);
    }
    Report.Add("</tr>");
  }
  Report.Add("</table>");
  if (interrupted) Report.Add("<p><b>Přerušeno uživatelem!</b></p>");
}

}  // namespace korvi
