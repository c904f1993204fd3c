#include "dbaccess/tables/R_Analyse.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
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

// Numbers, zero at first, that cost memory only where they are written: a large block comes from
// the system zeroed and untouched.
class TAnalyseZeros {
public:
  TAnalyseZeros() = default;
  TAnalyseZeros(TAnalyseZeros&& O) noexcept : FData(O.FData), FSize(O.FSize) {
    O.FData = nullptr;
    O.FSize = 0;
  }
  TAnalyseZeros& operator=(TAnalyseZeros&& O) noexcept {
    std::swap(FData, O.FData);
    std::swap(FSize, O.FSize);
    return *this;
  }
  ~TAnalyseZeros() { std::free(FData); }
  explicit TAnalyseZeros(std::size_t N) : FSize(N) {
    FData = static_cast<std::uint32_t*>(std::calloc(N == 0 ? 1 : N, sizeof(std::uint32_t)));
    if (!FData) throw std::bad_alloc();
  }
  std::size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  std::uint32_t& operator[](std::size_t I) { return FData[I]; }
  std::uint32_t* begin() { return FData; }
  std::uint32_t* end() { return FData + FSize; }

private:
  std::uint32_t* FData = nullptr;
  std::size_t FSize = 0;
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

}  // namespace

// The distinct values of one aggregate field: their texts one after another in one string, and
// their numbers; a value is its position.
struct TAnalyseValues {
  std::string Texts;
  std::vector<std::uint32_t> Ends;  // per value: where its text ends in Texts
  std::vector<double> Numbers;

  std::size_t size() const { return Ends.size(); }
  std::string_view Text(std::uint32_t V) const {
    const std::uint32_t from = V == 0 ? 0 : Ends[V - 1];
    return std::string_view(Texts).substr(from, Ends[V] - from);
  }
  void Add(std::string_view Text, double Number) {
    if (Texts.size() + Text.size() > 0xFFFFFFFFu) throw Exception("Analýza má příliš mnoho různých hodnot.");
    Texts.append(Text);
    Ends.push_back(static_cast<std::uint32_t>(Texts.size()));
    Numbers.push_back(Number);
  }
};

// The summary of one sum field in one row, inline in the row: a number or the minimum (A), and
// the values summed or, for the lists of texts, the list's number + 1 (Count). The maximum of the
// kinds that have one lies in a column of its own, so the other kinds take no room for it.
struct TAnalyseCell {
  double A = 0;
  std::uint32_t Count = 0;
  std::uint8_t HasMinMax = 0;
  std::uint8_t Error = 0;
};

struct TAnalyseData {
  static constexpr std::uint32_t kSumm = 0xFFFFFFFFu;
  int Fields = 0;
  std::size_t SumFields = 0;
  std::vector<TAgregationType> Kinds;  // per sum field
  std::vector<TAnalyseValues> Values;  // per aggregate field
  // Per aggregate field: its column in Numbers when the field is recognised by its text (its
  // number is then the one of the row's first record), else -1 (the value's number stands).
  std::vector<int> NumberColumn;
  int NumberColumns = 0;
  // The rows, as records of fixed size in four columns.
  std::vector<std::int32_t> Counts;
  std::vector<std::uint32_t> Keys;  // per row and aggregate field: its value, kSumm for a level summed over
  std::vector<double> Numbers;      // per row and field recognised by its text
  std::vector<TAnalyseCell> Cells;  // per row and sum field
  std::vector<int> MaxColumn;       // per sum field: its column in Maxes, -1 for a kind without a maximum
  int MaxColumns = 0;
  std::vector<double> Maxes;        // per row and sum field with a maximum
  std::vector<std::vector<std::string>> Lists;
  std::vector<std::vector<std::pair<std::string, int>>> Cases;
  std::vector<std::uint32_t> Order;  // the rows in their order; empty when they came in it

  std::size_t Rows() const { return Counts.size(); }
  std::size_t At(std::size_t Row) const { return Order.empty() ? Row : Order[Row]; }
  double Max(std::size_t R, std::size_t S) const {
    return MaxColumn[S] < 0 ? 0 : Maxes[R * static_cast<std::size_t>(MaxColumns) + MaxColumn[S]];
  }
  std::uint32_t Key(std::size_t R, int F) const { return Keys[R * static_cast<std::size_t>(Fields) + F]; }
  std::string_view Text(std::size_t R, int F) const {
    const std::uint32_t k = Key(R, F);
    return k == kSumm ? std::string_view(AnalyseSumm) : Values[F].Text(k);
  }
  double Number(std::size_t R, int F) const {
    const std::uint32_t k = Key(R, F);
    if (k == kSumm) return 0;
    return NumberColumn[F] >= 0 ? Numbers[R * static_cast<std::size_t>(NumberColumns) + NumberColumn[F]]
                                : Values[F].Numbers[k];
  }
  const TAnalyseCell& Cell(std::size_t R, std::size_t S) const { return Cells[R * SumFields + S]; }
  // What sorting compares of a summary: its sum, minimum and maximum.
  void SortNumbers(std::size_t R, std::size_t S, double Out[3]) const {
    const TAnalyseCell& c = Cell(R, S);
    Out[0] = Out[1] = Out[2] = 0;
    switch (Kinds[S]) {
      case agSum: case agAve: Out[0] = c.A; break;
      case agMin: case agMax: case agInterval:
        Out[1] = c.A;
        Out[2] = Max(R, S);
        break;
      default: break;
    }
  }
  TAnalyseSum Sum(std::size_t R, std::size_t S) const {
    const TAnalyseCell& c = Cell(R, S);
    TAnalyseSum sum;
    sum.Error = c.Error != 0;
    switch (Kinds[S]) {
      case agSum: case agAve:
        sum.Sum = c.A;
        sum.ValueCount = static_cast<int>(c.Count);
        break;
      case agMin: case agMax: case agInterval:
        sum.HasMinMax = c.HasMinMax != 0;
        sum.Min = c.A;
        sum.Max = Max(R, S);
        break;
      case agList:
        if (c.Count > 0) sum.List = Lists[c.Count - 1];
        break;
      case agCase:
        if (c.Count > 0) sum.Cases = Cases[c.Count - 1];
        break;
    }
    return sum;
  }
};

namespace {

// One aggregate field of an analysis: the distinct values its records hold and the groups they
// fall into. Records whose texts compare equal (the Czech comparison, case ignored) share a
// group. A value is recognised by its stored bytes where they alone decide its text (a fixed-size
// field read with no stored procedure), by its class for intervals, and by its text otherwise;
// the text of each distinct value is made once. Groups of printable ASCII texts are told apart by
// ASCII case folding, which is what the comparison does with them; the first text outside
// printable ASCII switches the field to collation sort keys for all its groups, old and new.
class TAnalyseKeyField {
public:
  TAnalyseKeyField(const Ref<IjivDataSource>& Source, const TAnalyseItem& Item, TjivFieldType Type, bool ByBytes,
                   TAnalyseValues& Values, std::size_t Expected)
      : FSource(Source), FItem(Item), FType(Type), FValues(Values) {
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
          // A field of one or two bytes holds no more values than its bytes can tell apart.
          if (FSize < 4) Expected = std::min<std::size_t>(Expected, std::size_t{1} << (8 * FSize));
        }
      }
    }
    // Room for the values expected; untouched room costs no memory.
    FValues.Ends.reserve(Expected);
    FValues.Numbers.reserve(Expected);
    FValues.Texts.reserve(Expected * 8);
    FDenseRoom = static_cast<std::int64_t>(Expected);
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
          AnalyseTextHash(FText, false), [&](std::uint32_t v) { return Identity(v) == FText; }, fresh, added);
      if (added) {
        AddValue(Rec);
        // The value's text is its identity unless its number failed to read ("Chyba").
        if (FValues.Text(fresh) != FText) FOddIdentities.emplace(fresh, FText);
      }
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
      if (!FDenseOn || !FindDense(static_cast<std::int64_t>(key), fresh, added)) {
        FCurrent = FKnown.Find(AnalyseMix(key), [&](std::uint32_t v) { return FKeys[v] == key; }, fresh, added);
        if (added) FKeys.push_back(key);
      }
      if (added) AddValue(Rec);
    }
    return GroupOf(FCurrent);
  }

  // The value last read, for the row it starts, and its number there. A value recognised by its
  // text takes the number of this very record: a stored procedure may give equal texts apart.
  std::uint32_t Current() const { return FCurrent; }
  bool ByText() const { return FMode == kByText; }
  double Number(const void* Rec) const {
    std::string text;
    double number = 0;
    AnalyseKeyPart(FSource, Rec, FItem, FType, text, number);
    return number;
  }
  std::uint32_t GroupOf(std::uint32_t Value) const { return FOwnGroups ? Value : FGroupOf[Value]; }

private:
  enum TMode { kByText, kByBytes, kByClass };

  std::string_view Identity(std::uint32_t V) const {
    if (!FOddIdentities.empty()) {
      const auto it = FOddIdentities.find(V);
      if (it != FOddIdentities.end()) return it->second;
    }
    return FValues.Text(V);
  }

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
        // The array said each value's bytes by its place; the hash table needs them kept.
        FKeys.assign(FValues.size(), 0);
        for (std::size_t k = 0; k < FDense.size(); ++k)
          if (FDense[k] != 0) FKeys[FDense[k] - 1] = static_cast<std::uint64_t>(FDenseBase + static_cast<std::int64_t>(k));
        for (std::uint32_t v = 0; v < FKeys.size(); ++v) {
          bool added = false;
          FKnown.Find(AnalyseMix(FKeys[v]), [](std::uint32_t) { return false; }, v, added);
        }
        FDense = {};
        FDenseOn = false;
        return false;
      }
      // Room for as many values as are expected at once: room never written costs nothing.
      const std::int64_t grown = std::max({span, 2 * size, FDenseRoom});
      const std::int64_t base = Value < FDenseBase && !FDense.empty() ? high - grown + 1 : low;
      TAnalyseZeros dense(static_cast<std::size_t>(grown));
      if (!FDense.empty()) std::copy(FDense.begin(), FDense.end(), dense.begin() + (FDenseBase - base));
      FDense = std::move(dense);
      FDenseBase = base;
    }
    std::uint32_t& slot = FDense[static_cast<std::size_t>(Value - FDenseBase)];
    Added = slot == 0;
    if (Added) slot = Fresh + 1;
    FCurrent = slot - 1;
    return true;
  }

  void AddValue(const void* Rec) {
    std::string text;
    double number = 0;
    AnalyseKeyPart(FSource, Rec, FItem, FType, text, number);
    const std::uint32_t group = Group(text);
    FValues.Add(text, number);
    if (!FOwnGroups) FGroupOf.push_back(group);
  }

  // The group of a new value's text; a new group's first value is the value being added.
  std::uint32_t Group(const std::string& Text) {
    if (FOwnGroups) return static_cast<std::uint32_t>(FValues.size());
    const auto fresh = static_cast<std::uint32_t>(FGroupValue.size());
    if (!FKeyed && !AnalysePrintableAscii(Text)) {
      // Texts outside printable ASCII can equal others only under the collation itself.
      for (std::uint32_t g = 0; g < FGroupValue.size(); ++g)
        FBySortKey.emplace(CzechSortKey(FValues.Text(FGroupValue[g]), false), g);
      FGroups.Clear();
      FKeyed = true;
    }
    std::uint32_t group = fresh;
    if (FKeyed) {
      group = FBySortKey.emplace(CzechSortKey(Text, false), fresh).first->second;
    } else {
      bool added = false;
      group = FGroups.Find(
          AnalyseTextHash(Text, true), [&](std::uint32_t g) { return SameText(FValues.Text(FGroupValue[g]), Text); },
          fresh, added);
    }
    if (group == fresh) FGroupValue.push_back(static_cast<std::uint32_t>(FValues.size()));
    return group;
  }

  Ref<IjivDataSource> FSource;
  TAnalyseItem FItem;
  TjivFieldType FType;
  TAnalyseValues& FValues;
  TMode FMode = kByText;
  int FOffset = 0, FSize = 0;
  TAnalyseSlots FKnown;               // values by their bytes, class or text
  std::vector<std::uint64_t> FKeys;   // per value: its bytes or class (while not in the array)
  std::unordered_map<std::uint32_t, std::string> FOddIdentities;  // texts as read that differ from the value's
  std::vector<std::uint32_t> FGroupOf;  // per value: its group (unless each value is a group)
  std::uint32_t FCurrent = 0;
  std::string FText;
  bool FKeyed = false;
  bool FOwnGroups = false;
  bool FSigned = false;
  bool FDenseOn = false;
  std::int64_t FDenseBase = 0;
  TAnalyseZeros FDense;  // per value from FDenseBase on: its entry + 1
  std::int64_t FDenseRoom = 0;
  TAnalyseSlots FGroups;  // groups by ASCII case folding
  std::unordered_map<std::string, std::uint32_t> FBySortKey;
  std::vector<std::uint32_t> FGroupValue;  // per group: its first value
};

// The rows of an analysis found by their fields' groups (a summed-over level is kSumm). The groups
// of a row are not kept here: GroupOf tells them from the row's values.
class TAnalyseRowTable {
public:
  // The row of the groups; Added when they start a new one, numbered Fresh.
  template <class TGroupOf>
  std::uint32_t Find(const std::uint32_t* Groups, int Fields, std::uint32_t Fresh, TGroupOf&& GroupOf, bool& Added) {
    // One field alone: groups and rows are both numbered as they first appear (the grand total
    // comes after all of them), so a group is its row.
    if (Fields == 1 && Groups[0] != TAnalyseData::kSumm) {
      Added = Groups[0] == Fresh;
      return Groups[0];
    }
    // Rows of the first field alone (the first level's subtotals) are found by the group's number.
    if (Fields > 0 && Groups[0] != TAnalyseData::kSumm &&
        std::all_of(Groups + 1, Groups + Fields, [](std::uint32_t g) { return g == TAnalyseData::kSumm; })) {
      if (Groups[0] >= FFirstOnly.size()) FFirstOnly.resize(std::max<std::size_t>(Groups[0] + 1, FFirstOnly.size() * 2), 0);
      std::uint32_t& slot = FFirstOnly[Groups[0]];
      Added = slot == 0;
      if (Added) slot = Fresh + 1;
      return slot - 1;
    }
    std::uint64_t h = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < Fields; ++i) h = AnalyseMix(h ^ Groups[i]);
    return FSlots.Find(
        h,
        [&](std::uint32_t r) {
          for (int i = 0; i < Fields; ++i)
            if (GroupOf(r, i) != Groups[i]) return false;
          return true;
        },
        Fresh, Added);
  }

private:
  TAnalyseSlots FSlots;
  std::vector<std::uint32_t> FFirstOnly;  // per group of the first field: its row + 1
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

// Adds a record's input to a summary; lists of texts live in the side lists of Data.
void AnalyseAddSum(const TAnalyseSumInput& In, const TAnalyseItem& S, bool GrandTotal, TAnalyseCell& Cell,
                   double* Max, TAnalyseData& Data) {
  // The grand total lists no values, so it never reads them nor fails on them.
  if (S.Agregation == agList && GrandTotal) return;
  if (In.Error) {
    Cell.Error = 1;
    return;
  }
  switch (S.Agregation) {
    case agList: {
      if (Cell.Count == 0) {
        Data.Lists.emplace_back();
        Cell.Count = static_cast<std::uint32_t>(Data.Lists.size());
      }
      std::vector<std::string>& list = Data.Lists[Cell.Count - 1];
      if (std::none_of(list.begin(), list.end(), [&](const std::string& x) { return SameText(x, In.Text); }))
        list.push_back(In.Text);
      break;
    }
    case agSum: case agAve:
      if (!In.HasNumber) break;
      Cell.A += In.Number;
      ++Cell.Count;
      break;
    case agCase: {
      if (Cell.Count == 0) {
        Data.Cases.emplace_back();
        Cell.Count = static_cast<std::uint32_t>(Data.Cases.size());
      }
      std::vector<std::pair<std::string, int>>& cases = Data.Cases[Cell.Count - 1];
      auto it = std::lower_bound(cases.begin(), cases.end(), In.Text,
                                 [](const std::pair<std::string, int>& a, const std::string& b) {
                                   return AnsiCompareText(a.first, b) < 0;
                                 });
      if (it != cases.end() && AnsiCompareText(it->first, In.Text) == 0) {
        it->first = In.Text;  // the latest letter case
        ++it->second;
      } else {
        cases.insert(it, {In.Text, 1});
      }
      break;
    }
    case agMin: case agMax: case agInterval:
      // Both start from the first value.
      if (!Cell.HasMinMax) {
        Cell.A = *Max = In.Number;
        Cell.HasMinMax = 1;
      } else {
        Cell.A = std::min(Cell.A, In.Number);
        *Max = std::max(*Max, In.Number);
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
                     std::vector<TAnalyseItem>& Sums, TAnalyseRows& Rows, std::string& Error,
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
  const std::size_t m = Sums.size();
  const TjivFields fields = DataSource->GetFields();
  const int records = DataSource->GetRecordCount();
  // Room for a row per record; room never used costs no memory.
  const std::size_t expected = static_cast<std::size_t>(std::clamp(records, 0, 1 << 20)) + 1;

  auto data = std::make_shared<TAnalyseData>();
  data->Fields = n;
  data->SumFields = m;
  for (const TAnalyseItem& s : Sums) {
    data->Kinds.push_back(s.Agregation);
    const bool max = s.Agregation == agMin || s.Agregation == agMax || s.Agregation == agInterval;
    data->MaxColumn.push_back(max ? data->MaxColumns++ : -1);
  }
  data->Values.resize(static_cast<std::size_t>(n));

  // Each record is counted into the grand total and into its row at the deepest level and at every
  // level with subtotals; a row is found by the groups of its fields' values (see TAnalyseKeyField).
  const bool byBytes = !DataSource->GetStoredProc();
  std::vector<TAnalyseKeyField> keyFields;
  keyFields.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    keyFields.emplace_back(DataSource, Agregates[i], fields[Agregates[i].FieldIndex].DataType, byBytes,
                           data->Values[i], expected);
    data->NumberColumn.push_back(keyFields.back().ByText() ? data->NumberColumns++ : -1);
  }
  data->Counts.reserve(expected);
  data->Keys.reserve(expected * static_cast<std::size_t>(n));
  data->Numbers.reserve(expected * static_cast<std::size_t>(data->NumberColumns));
  data->Cells.reserve(expected * m);
  data->Maxes.reserve(expected * static_cast<std::size_t>(data->MaxColumns));
  auto groupOf = [&](std::uint32_t Row, int Field) {
    const std::uint32_t v = data->Key(Row, Field);
    return v == TAnalyseData::kSumm ? v : keyFields[Field].GroupOf(v);
  };
  TAnalyseRowTable table;
  ProgressStart(pmProgress, records, "Analyzuji", "Chcete skutečně přerušit průběh?");
  const int size = DataSource->GetRecordSize();
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size) * 1000, 0);
  DataSource->First();
  int count = 0;
  std::vector<std::uint32_t> groups(n), key(n);
  std::vector<TAnalyseSumInput> inputs(m);
  std::vector<TAnalyseCell> totalCells(m);
  std::vector<double> totalMaxes(static_cast<std::size_t>(data->MaxColumns));
  double noMax = 0;
  auto maxOf = [&](double* Row, std::size_t S) { return data->MaxColumn[S] < 0 ? &noMax : Row + data->MaxColumn[S]; };
  std::int32_t totalCount = 0;
  while (!Interrupted && DataSource->RecordsRead(buffer.data(), 1000, count, false, rdForward) && count > 0) {
    for (int r = 0; r < count; ++r) {
      void* rec = buffer.data() + static_cast<std::size_t>(r) * size;
      for (int i = 0; i < n; ++i) groups[i] = keyFields[i].Read(rec);
      for (std::size_t s = 0; s < m; ++s) AnalyseReadSum(DataSource, rec, Sums[s], inputs[s]);
      for (std::size_t s = 0; s < m; ++s)
        AnalyseAddSum(inputs[s], Sums[s], true, totalCells[s], maxOf(totalMaxes.data(), s), *data);
      ++totalCount;
      for (int level = 0; level < n; ++level) {
        if (level != n - 1 && !Agregates[level].Sum) continue;
        for (int i = 0; i < n; ++i) key[i] = i <= level ? groups[i] : TAnalyseData::kSumm;
        bool added = false;
        const auto fresh = static_cast<std::uint32_t>(data->Rows());
        const std::uint32_t found = table.Find(key.data(), n, fresh, groupOf, added);
        if (added) {
          data->Counts.push_back(0);
          for (int i = 0; i < n; ++i) {
            data->Keys.push_back(i <= level ? keyFields[i].Current() : TAnalyseData::kSumm);
            if (data->NumberColumn[i] >= 0) data->Numbers.push_back(i <= level ? keyFields[i].Number(rec) : 0);
          }
          data->Cells.resize(data->Cells.size() + m);
          data->Maxes.resize(data->Maxes.size() + static_cast<std::size_t>(data->MaxColumns));
        }
        double* maxes = data->Maxes.data() + static_cast<std::size_t>(found) * data->MaxColumns;
        for (std::size_t s = 0; s < m; ++s)
          AnalyseAddSum(inputs[s], Sums[s], false, data->Cells[found * m + s], maxOf(maxes, s), *data);
        ++data->Counts[found];
      }
    }
    // The batch's texts are given back together: one hold of the reference table per batch.
    DataSource->RecordsNullDynFields(buffer.data(), count);
    // The progress moves (and the user's stop is seen) once per batch read.
    ProgressIncrement(count);
    if (ProgressInterrupted()) Interrupted = true;
    if (count < 1000) break;
  }
  ProgressDone();
  // The grand total is made last, so that rows read in their order stay in it.
  if (totalCount > 0) {
    data->Counts.push_back(totalCount);
    data->Keys.insert(data->Keys.end(), static_cast<std::size_t>(n), TAnalyseData::kSumm);
    data->Numbers.insert(data->Numbers.end(), static_cast<std::size_t>(data->NumberColumns), 0.0);
    data->Cells.insert(data->Cells.end(), totalCells.begin(), totalCells.end());
    data->Maxes.insert(data->Maxes.end(), totalMaxes.begin(), totalMaxes.end());
  }

  // Sorted as indices: by the definition's sort fields, then by the count, and rows that tie on
  // all of it in the order of their keys (field by field by the Czech comparison, case ignored).
  const TAnalyseData& d = *data;
  auto compare = [&](std::uint32_t A, std::uint32_t B) {
    for (int i = 0; i < n; ++i) {
      const std::uint32_t ga = groupOf(A, i), gb = groupOf(B, i);
      const bool sa = ga == TAnalyseData::kSumm, sb = gb == TAnalyseData::kSumm;
      if (sa != sb) return sa ? 1 : -1;
      const int sort = Agregates[i].Sort;
      if (sort == 1 || sort == 2) {
        const double va = d.Number(A, i), vb = d.Number(B, i);
        int c = va < vb ? -1 : va > vb ? 1 : 0;
        if (c == 0 && ga != gb) c = AnsiCompareText(d.Text(A, i), d.Text(B, i));
        if (c != 0) return sort == 1 ? c : -c;
      }
    }
    for (std::size_t s = 0; s < m; ++s) {
      const int sort = Sums[s].Sort;
      if (sort != 1 && sort != 2) continue;
      double a[3], b[3];
      d.SortNumbers(A, s, a);
      d.SortNumbers(B, s, b);
      for (int k = 0; k < 3; ++k)
        if (a[k] != b[k]) return (a[k] < b[k] ? -1 : 1) * (sort == 1 ? 1 : -1);
    }
    const std::int32_t ca = d.Counts[A], cb = d.Counts[B];
    return ca > cb ? -1 : ca < cb ? 1 : 0;
  };
  // Rows often come in their order already (records read by the sorted field's index): one pass
  // tells, and finds the ties.
  std::vector<std::uint32_t> order(d.Rows());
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
          joined += d.Key(order[k], i) == TAnalyseData::kSumm ? summKey : CzechSortKey(d.Text(order[k], i), false);
        keyed.emplace_back(std::move(joined), order[k]);
      }
      std::sort(keyed.begin(), keyed.end());
      for (std::size_t k = from; k < to; ++k) order[k] = keyed[k - from].second;
    }
    from = to;
  }
  // Rows that came in their order need no list of it.
  if (!sorted || ties) data->Order = std::move(order);
  Rows = TAnalyseRows(std::move(data));
  return true;
}

TAnalyseRows::TAnalyseRows() = default;
TAnalyseRows::TAnalyseRows(std::shared_ptr<const TAnalyseData> Data) : FData(std::move(Data)) {}
std::size_t TAnalyseRows::size() const { return FData ? FData->Rows() : 0; }
int TAnalyseRows::Fields() const { return FData ? FData->Fields : 0; }
std::string_view TAnalyseRows::Agregate(std::size_t Row, int Field) const {
  return FData->Text(FData->At(Row), Field);
}
bool TAnalyseRows::IsSumm(std::size_t Row, int Field) const {
  return FData->Key(FData->At(Row), Field) == TAnalyseData::kSumm;
}
double TAnalyseRows::AgregateValue(std::size_t Row, int Field) const { return FData->Number(FData->At(Row), Field); }
int TAnalyseRows::Count(std::size_t Row) const { return FData->Counts[FData->At(Row)]; }
TAnalyseSum TAnalyseRows::Sum(std::size_t Row, std::size_t S) const { return FData->Sum(FData->At(Row), S); }
double TAnalyseRows::SumValue(std::size_t Row, std::size_t S) const {
  const TAnalyseCell& c = FData->Cell(FData->At(Row), S);
  return FData->Kinds[S] == agMax ? FData->Max(FData->At(Row), S) : c.A;
}
int TAnalyseRows::SumValueCount(std::size_t Row, std::size_t S) const {
  const TAgregationType kind = FData->Kinds[S];
  return kind == agSum || kind == agAve ? static_cast<int>(FData->Cell(FData->At(Row), S).Count) : 0;
}
TAnalyseRow TAnalyseRows::operator[](std::size_t Row) const {
  TAnalyseRow row;
  const std::size_t r = FData->At(Row);
  for (int i = 0; i < FData->Fields; ++i) {
    row.Agregate.emplace_back(FData->Text(r, i));
    row.AgregateValue.push_back(FData->Number(r, i));
  }
  for (std::size_t s = 0; s < FData->SumFields; ++s) row.Sum.push_back(FData->Sum(r, s));
  row.Count = FData->Counts[r];
  return row;
}

void AddAnalyse(IHtmlReport& Report, const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                const Ref<IXmlDocument>& Recipe, bool Numbered) {
  std::vector<TAnalyseItem> agr, sums;
  TAnalyseRows rows;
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
  for (std::size_t r = 0; r < rows.size(); ++r) {
    bool total = false;
    for (int i = 0; i < n; ++i) total = total || rows.IsSumm(r, i);
    const std::string T = total ? "th" : "td";
    Report.Add("<tr>");
    if (Numbered && n >= 1) Report.Add(total ? "<th></th>" : Format("<th valign=\"top\">%d</th>", ++number));
    for (int i = 0; i < n; ++i) {
      if (rows.IsSumm(r, i)) {
        Report.Add(Format("<%s align=\"left\" valign=\"top\" colspan=%d><b>&#931;</b></%s>", T, n - i, T));
        break;
      }
      Report.Add("<" + T + " align=\"left\" valign=\"top\"><b>" + XmlEncodeText(rows.Agregate(r, i), true) + "</b></" + T + ">");
    }
    Report.Add(Format("<th valign=\"top\" align=\"right\">%d</th>", rows.Count(r)));
    for (std::size_t s = 0; s < sums.size(); ++s) {
      const TAnalyseSum sum = rows.Sum(r, s);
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
