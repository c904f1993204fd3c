#include "dbaccess/tables/R_Analyse.h"

#include <algorithm>
#include <cmath>
#include <map>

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
    double v = 0;
    if (!AnalyseNumber(Source->GetValue(Rec, A.FieldIndex), v)) throw Exception("no number");
    // Classes round down: -3 lies in -10 - 0, never in 0 - 10.
    const double low = std::floor(v / A.Interval) * A.Interval;
    Text = AnalyseTypedText(low, T) + " - " + AnalyseTypedText(low + A.Interval, T);
    Value = low;
  } catch (...) {
    Text = "Chyba";
    Value = 0;
  }
}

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

  // Rows in the order of their keys, compared field by field without regard to case. Each key
  // field is held as its collation sort key, so that finding a record's rows compares bytes
  // instead of running the collation for every comparison; the joined keys of a level order as
  // their fields compared one by one.
  std::map<std::string, TAnalyseRow> keyed;
  ProgressStart(pmProgress, DataSource->GetRecordCount(), "Analyzuji", "Chcete skutečně přerušit průběh?");
  const int size = DataSource->GetRecordSize();
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size) * 1000, 0);
  DataSource->First();
  int count = 0;
  std::vector<std::string> texts(n), sortKeys(n);
  std::vector<double> values(n);
  std::vector<TAnalyseSumInput> inputs(Sums.size());
  const std::string summKey = CzechSortKey(AnalyseSumm, false);
  std::string key;
  while (!Interrupted && DataSource->RecordsRead(buffer.data(), 1000, count, false, rdForward) && count > 0) {
    for (int r = 0; r < count; ++r) {
      void* rec = buffer.data() + static_cast<std::size_t>(r) * size;
      if (!Interrupted) {
        for (int i = 0; i < n; ++i) {
          AnalyseKeyPart(DataSource, rec, Agregates[i], fields[Agregates[i].FieldIndex].DataType, texts[i], values[i]);
          sortKeys[i] = CzechSortKey(texts[i], false);
        }
        for (std::size_t s = 0; s < Sums.size(); ++s) AnalyseReadSum(DataSource, rec, Sums[s], inputs[s]);
        for (int level = -1; level < n; ++level) {
          if (level != -1 && level != n - 1 && !Agregates[level].Sum) continue;
          key.clear();
          for (int i = 0; i < n; ++i) key += i <= level ? sortKeys[i] : summKey;
          auto found = keyed.find(key);
          if (found == keyed.end()) {
            TAnalyseRow row;
            row.Agregate.resize(n);
            for (int i = 0; i < n; ++i) row.Agregate[i] = i <= level ? texts[i] : AnalyseSumm;
            row.AgregateValue.assign(n, 0);
            for (int i = 0; i <= level; ++i) row.AgregateValue[i] = values[i];
            row.Sum.resize(Sums.size());
            found = keyed.emplace(key, std::move(row)).first;
          }
          TAnalyseRow& row = found->second;
          for (std::size_t s = 0; s < Sums.size(); ++s) AnalyseAddSum(inputs[s], Sums[s], level == -1, row.Sum[s]);
          ++row.Count;
        }
        ProgressIncrement(1);
        if (ProgressInterrupted()) Interrupted = true;
      }
      DataSource->RecordNullDynFields(rec);
    }
    if (count < 1000) break;
  }
  ProgressDone();
  std::vector<TAnalyseRow> rows;
  rows.reserve(keyed.size());
  for (auto& [key, row] : keyed) rows.push_back(std::move(row));
  keyed.clear();

  // Sorted as indices, with the summed-over levels marked beforehand: the rows themselves are
  // moved once, and a comparison touches no text unless two sorted values tie.
  std::vector<char> summed(rows.size() * static_cast<std::size_t>(n));
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (int i = 0; i < n; ++i) summed[r * n + i] = rows[r].Agregate[i] == AnalyseSumm;
  auto compare = [&](std::uint32_t IA, std::uint32_t IB) {
    const TAnalyseRow& A = rows[IA];
    const TAnalyseRow& B = rows[IB];
    for (int i = 0; i < n; ++i) {
      const bool sa = summed[IA * static_cast<std::size_t>(n) + i], sb = summed[IB * static_cast<std::size_t>(n) + i];
      if (sa != sb) return sa ? 1 : -1;
      const int sort = Agregates[i].Sort;
      if (sort == 1 || sort == 2) {
        int c = A.AgregateValue[i] < B.AgregateValue[i] ? -1 : A.AgregateValue[i] > B.AgregateValue[i] ? 1 : 0;
        if (c == 0) c = AnsiCompareText(A.Agregate[i], B.Agregate[i]);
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
  std::vector<std::uint32_t> order(rows.size());
  for (std::size_t r = 0; r < order.size(); ++r) order[r] = static_cast<std::uint32_t>(r);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return compare(a, b) < 0; });
  std::vector<TAnalyseRow> sorted;
  sorted.reserve(rows.size());
  for (const std::uint32_t r : order) sorted.push_back(std::move(rows[r]));
  rows = std::move(sorted);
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
