#include "greenery/Korvi_Summary.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/R_Conv.h"
#include "greenery/Korvi_T_Db.h"
#include "greenery/Korvi_T_GrfAppInterface.h"
#include "layers/grf/S_DbFile.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/T_HtmlReport.h"
#include "ui/T_Progress.h"

namespace korvi {

namespace {

bool In(std::initializer_list<std::uint16_t> Levels, std::uint16_t Level) {
  return std::find(Levels.begin(), Levels.end(), Level) != Levels.end();
}

// The code book a field of the level's table names its codes in; empty for none.
std::string CodeBookOfField(std::uint16_t Level, const std::string& Field) {
  const TKorviDatabaseDef* def = KorviDatabase(Level);
  if (!def) return {};
  for (const TWizardField& w : def->Rec.WizardDef)
    if (SameText(w.Name, Field)) return w.DataType == wtCodeBook ? w.Params : std::string();
  return {};
}

const char* const Tree40Texts[3] = {"bez podrostu", "s podrostem keřů", "s podrostem trávníků"};
const char* const Tree40Fields[9] = {"Svaz1", "Svaz2", "Svaz3", "SvazK1", "SvazK2", "SvazK3", "SvazT1", "SvazT2", "SvazT3"};

}  // namespace

const std::vector<std::uint16_t>& SummaryLevels() {
  static const std::vector<std::uint16_t> r{30,  40,  50,  60,  61,  62,  70,  73,  80,  90,  100, 111, 112, 113,
                                            114, 115, 116, 117, 118, 122, 123, 124, 125, 130, 140, 141, 142, 150};
  return r;
}

bool IsSummaryLevel(std::uint16_t Level) { return LevelIn(SummaryLevels(), Level); }

bool IsBiologicalLevel(std::uint16_t Level) {
  return In({30, 40, 50, 60, 61, 62, 70, 73, 80, 90, 140, 141, 142}, Level);
}

bool IsCountLevel(std::uint16_t Level) { return In({30, 50, 100, 122, 123, 124, 126}, Level); }

bool IsLengthLevel(std::uint16_t Level) { return In({115, 116, 140, 150}, Level); }

bool IsSummaryAreaLevel(std::uint16_t Level) {
  return In({40, 60, 61, 62, 70, 73, 80, 90, 111, 112, 113, 114, 117, 118, 125, 130, 141, 142, 161}, Level);
}

std::string SummaryUnit(std::uint16_t Level) {
  if (IsCountLevel(Level)) return "ks";
  if (IsLengthLevel(Level)) return "m";
  return "m<sup>2</sup>";
}

double RoundHalfEven2(double Value) {
  if (!std::isfinite(Value)) return 0;
  const double scaled = Value * 100.0;
  double whole = std::floor(scaled);
  const double rest = scaled - whole;
  // A decimal half is often held a little off it; a billionth around it counts as the half.
  if (std::fabs(rest - 0.5) < 1e-9 * std::max(1.0, std::fabs(scaled)) / 100.0 + 1e-9) {
    if (std::fmod(whole, 2.0) != 0) whole += 1;
  } else if (rest > 0.5) {
    whole += 1;
  }
  const double r = whole / 100.0;
  return r == 0 ? 0.0 : r;  // no "-0"
}

std::string SummaryNumber(double Value) { return FormatNumber(RoundHalfEven2(Value), 3, false); }

std::string SummaryPieces(double Value) {
  if (!std::isfinite(Value)) return "0";
  return IntToStr(static_cast<std::int64_t>(std::nearbyint(Value)));
}

TSummaryTable::TKey TSummaryTable::KeyOf(const TSumarryRec& L) {
  return {L.Oblast, L.Spravce, L.Udrzovatel, L.LevelGroupe, L.Level, L.Field1, L.Field2, L.Field3, L.Trida};
}

void TSummaryTable::AddSum(const TSumarryRec& Line) {
  auto [it, added] = FRows.try_emplace(KeyOf(Line), Line);
  if (added) return;
  it->second.Sum1 += Line.Sum1;
  it->second.Sum2 += Line.Sum2;
  it->second.Sum3 += Line.Sum3;
}

// Where a level's fields lie in its packed record, looked up once per level: the summaries read
// every record of every level.
struct TSummaryRun::TLevelFields {
  struct TField {
    int At = -1;  // -1: the table stores no such field
    TjivFieldType Type = jivInt32;
    std::string Name;
    std::string CodeBook;
  };
  TField Grouping[4];   // Oblast, Spravce, Udrzovatel, Trida
  TField Breakdown[3];  // the row's breakdown fields (no name: the row names none)
  TField Amounts[9];    // what the level sums (count levels sum 1)
  int RowIndex = -1;
};

namespace {

using TField = TSummaryRun::TLevelFields::TField;

TField LocateField(std::uint16_t Level, const std::string& Name) {
  TField f;
  f.Name = Name;
  const TKorviDatabaseDef* def = KorviDatabase(Level);
  if (!def || Name.empty()) return f;
  int offset = 0;
  for (const TjivField& d : def->Rec.FieldDef) {
    if (SameText(d.Name, Name)) {
      if (d.Mode == fmData) {
        f.At = offset;
        f.Type = d.DataType;
      }
      break;
    }
    offset += JivFieldDataSize(d);
  }
  f.CodeBook = CodeBookOfField(Level, Name);
  return f;
}

std::int32_t ReadInt(const void* Rec, std::uint16_t Level, const TField& F) {
  if (F.At < 0) return 0;
  const auto* p = static_cast<const std::uint8_t*>(Rec) + F.At;
  if (F.Type == jivInt32) {
    std::int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  return KorviRecInt32(Rec, Level, F.Name);
}

double ReadDouble(const void* Rec, std::uint16_t Level, const TField& F) {
  if (F.At < 0) return 0;
  if (F.Type == jivDouble) {
    double v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(Rec) + F.At, sizeof v);
    return std::isfinite(v) ? v : 0;
  }
  return KorviRecDouble(Rec, Level, F.Name);
}

}  // namespace

TSummaryRun::TSummaryRun(Ref<IGrfAppInterfaceEx> App) : FApp(std::move(App)) {
  Texts.CodeText = [](const std::string& CodeBook, std::int32_t Code) {
    Ref<ICodeBookMgr> books = CurrentCodeBookMgr();
    return books ? books->GetText(CodeBook, Code) : std::string();
  };
  Texts.LevelShortName = [this](std::uint16_t Level) {
    std::string name = FApp ? FApp->GetLevelShortName(Level) : std::string();
    return name.empty() ? std::string("???") : name;
  };
  Texts.AreaName = [](std::int32_t) { return std::string("???"); };
}

TSummaryRun::~TSummaryRun() {
  for (auto& [level, fields] : FFields) delete fields;
}

const TSummaryRun::TLevelFields& TSummaryRun::FieldsOf(std::uint16_t Level) {
  auto it = FFields.find(Level);
  if (it != FFields.end()) return *it->second;
  auto* f = new TLevelFields;
  FFields[Level] = f;
  const char* grouping[4] = {"Oblast", "Spravce", "Udrzovatel", "Trida"};
  for (int i = 0; i < 4; ++i) f->Grouping[i] = LocateField(Level, grouping[i]);
  const std::vector<SummaryRowRec>& rows = SummaryRows();
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (rows[r].Level == Level) {
      f->RowIndex = static_cast<int>(r);
      const std::string* names[3] = {&rows[r].Field1, &rows[r].Field2, &rows[r].Field3};
      for (int i = 0; i < 3; ++i) f->Breakdown[i] = LocateField(Level, *names[i]);
      break;
    }
  if (Level == 40) {
    for (int i = 0; i < 9; ++i) f->Amounts[i] = LocateField(Level, Tree40Fields[i]);
  } else if (LevelIn(SlopeLevels(), Level)) {
    for (int i = 0; i < 3; ++i) f->Amounts[i] = LocateField(Level, "Svaz" + std::to_string(i + 1));
  } else if (IsLengthLevel(Level)) {
    f->Amounts[0] = LocateField(Level, "Delka");
  } else if (Level == 142) {
    // The tree row stores no "Vymera": the area taken from the graphics is summed, as the area of
    // every other level is.
    f->Amounts[0] = LocateField(Level, "VymeraGr");
  } else if (IsSummaryAreaLevel(Level)) {
    f->Amounts[0] = LocateField(Level, "Vymera");
  }
  return *f;
}

void TSummaryRun::Breakdown(TSumarryRec& Line, std::uint16_t Level, const void* Rec) {
  const TLevelFields& f = FieldsOf(Level);
  std::int32_t* codes[3] = {&Line.Field1, &Line.Field2, &Line.Field3};
  std::string* texts[3] = {&Line.Text1, &Line.Text2, &Line.Text3};
  for (int i = 0; i < 3; ++i) {
    const TField& b = f.Breakdown[i];
    if (b.Name.empty()) {
      *codes[i] = -1;
      texts[i]->clear();
      continue;
    }
    *codes[i] = ReadInt(Rec, Level, b);
    *texts[i] = b.CodeBook.empty() ? IntToStr(*codes[i]) : Texts.CodeText(b.CodeBook, *codes[i]);
  }
}

void TSummaryRun::AddLevelLines(TSumarryRec Line, std::uint16_t Level, const void* Rec, const double (&Amounts)[9]) {
  if (Level == 40) {
    // A tree group gives one line per undergrowth, each only when it has an amount.
    Breakdown(Line, Level, Rec);
    for (int i = 0; i < 3; ++i) {
      const double a = Amounts[3 * i], b = Amounts[3 * i + 1], c = Amounts[3 * i + 2];
      if (!(a + b + c > 0)) continue;
      TSumarryRec l = Line;
      l.Field1 = i;
      l.Text1 = Tree40Texts[i];
      l.Sum1 = a;
      l.Sum2 = b;
      l.Sum3 = c;
      FSum.AddSum(l);
    }
    return;
  }
  Breakdown(Line, Level, Rec);
  Line.Sum1 = Amounts[0];
  Line.Sum2 = Amounts[1];
  Line.Sum3 = Amounts[2];
  FSum.AddSum(Line);
}

void TSummaryRun::SummaryLine(std::uint16_t Level, const void* Rec) {
  if (FP) {
    FP->Increment(1);
    if (FP->FetchInterrupted()) {
      Interrupted = true;
      throw EAbort("");
    }
  }
  const TLevelFields& f = FieldsOf(Level);
  TSumarryRec line;
  const bool summed[4] = {SOblast, SSpravce, SUdrzovatel, STrida};
  const std::int32_t selector[4] = {FOblast, FSpravce, FUdrzovatel, FTrida};
  std::int32_t* key[4] = {&line.Oblast, &line.Spravce, &line.Udrzovatel, &line.Trida};
  for (int i = 0; i < 4; ++i) {
    if (summed[i]) {
      *key[i] = -1;
      continue;
    }
    *key[i] = ReadInt(Rec, Level, f.Grouping[i]);
    if (selector[i] >= 0 && *key[i] != selector[i]) return;
  }
  line.LevelGroupe = IsBiologicalLevel(Level) ? 0 : 1;
  line.Level = Level;
  double amounts[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  if (IsCountLevel(Level)) {
    amounts[0] = 1;
  } else {
    for (int i = 0; i < 9; ++i) amounts[i] = ReadDouble(Rec, Level, f.Amounts[i]);
  }
  AddLevelLines(line, Level, Rec, amounts);
}

bool TSummaryRun::Summary(const std::string& Caption, std::int32_t Oblast, std::int32_t Spravce,
                          std::int32_t Udrzovatel, std::int32_t Trida, bool Selected) {
  Interrupted = false;
  if (!FApp) return false;
  const std::int32_t selectors[4] = {Oblast, Spravce, Udrzovatel, Trida};
  const char* names[4] = {"and(Oblast=", "and(Spravce=", "and(Udrzovatel=", "and(Trida="};
  std::string filter;
  for (int i = 0; i < 4; ++i)
    if (selectors[i] >= 0) filter += names[i] + IntToStr(selectors[i]) + ")";
  if (!filter.empty()) filter.erase(0, 3);
  SOblast = Oblast == -1;
  SSpravce = Spravce == -1;
  SUdrzovatel = Udrzovatel == -1;
  STrida = Trida == -1;
  FOblast = Oblast;
  FSpravce = Spravce;
  FUdrzovatel = Udrzovatel;
  FTrida = Trida;
  const int count = FApp->DatabaseCount();
  for (int i = 0; i < count; ++i) {
    const TGrfAppDatabaseRec rec = FApp->GetDatabaseRec(i);
    const std::uint16_t level = rec.LevelNumber;
    if (!IsSummaryLevel(level) || !FApp->GetPrimaryDatabaseExists(level)) continue;
    Ref<IDbFile> db = FApp->PrimaryActiveDatabase(level, false, false);
    if (!db) continue;
    if (FP) FP->PutCaption(Caption + " - " + Texts.LevelShortName(level));
    const TRecReadProc proc = [this, level](void* r) { SummaryLine(level, r); };
    TReadResult result;
    if (Selected)
      result = Selection ? db->ReadRecordsSel(pmNone, "", Selection, filter, false, proc) : lrError;
    else
      result = db->ReadRecords(pmNone, "", filter, false, rdForward, proc);
    if (result != lrOK) return false;
  }
  return true;
}

void TSummaryRun::Totals(IHtmlReport& R, double Area, double Length, double Pieces) {
  R.Add("<tr>");
  R.Add("  <th align=\"left\">Celkem</th>");
  R.Add("  <th align=\"left\" colspan=\"5\">plošné: " + SummaryNumber(Area) + " m<sup>2</sup>, linie: " +
        SummaryNumber(Length) + " m, bodové: " + SummaryPieces(Pieces) + " ks</th>");
  R.Add("</tr>");
  // The table ends inside its block, so that the page nests as HTML requires.
  R.Add("</table></div>");
  R.Add("<hr>");
}

void TSummaryRun::SummaryReport(IHtmlReport& R) {
  bool open = false;
  std::int32_t obl = 0, spr = 0, udr = 0;
  int group = -1;
  double area = 0, length = 0, pieces = 0;
  auto codeText = [this](const char* Book, std::int32_t Code, const char* All) {
    return Code == -1 ? std::string(All) : HtmlEncode(Texts.CodeText(Book, Code));
  };
  for (const auto& [key, row] : FSum.Rows()) {
    if (!open || row.Oblast != obl || row.Spravce != spr || row.Udrzovatel != udr) {
      if (open) Totals(R, area, length, pieces);
      open = true;
      obl = row.Oblast;
      spr = row.Spravce;
      udr = row.Udrzovatel;
      if (row.Oblast == 0) {
        // Objects outside every area (all of them while the file has none) are named as such.
        R.Add("<h2 align=\"center\">Objekty mimo oblasti zeleně</h2>");
      } else if (row.Oblast > 0) {
        const std::string area = Texts.AreaName(row.Oblast);
        R.Add("<h2 align=\"center\">Sumarizace za oblast: " +
              (area.empty() || area == "???" ? "č. " + IntToStr(row.Oblast) + " (bez záznamu oblasti)"
                                             : HtmlEncode(area)) +
              "</h2>");
      }
      R.Add("<div><table width=\"100%\">");
      if (row.Spravce >= 0 || row.Udrzovatel >= 0) {
        R.Add("<tr>");
        R.Add("  <th align=\"left\">Správce: " + codeText("SPRAVCE", row.Spravce, "všichni") + "</th>");
        R.Add("  <th colspan=\"5\" align=\"left\">Udržovatel: " + codeText("UDRZOVATEL", row.Udrzovatel, "všichni") +
              "</th>");
        R.Add("</tr>");
      }
      area = length = pieces = 0;
      group = -1;
    }
    if (row.LevelGroupe != group) {
      group = row.LevelGroupe;
      R.Add("<tr>");
      R.Add(std::string("  <th align=\"left\">") + (group == 0 ? "Biologické" : "Technické") + " prvky</th>");
      R.Add("  <th>mj</th>");
      R.Add("  <th>int. třída</th>");
      R.Add("  <th>svaž. (0-1:5)</th>");
      R.Add("  <th>(1:5-1:2)</th>");
      R.Add("  <th>(1:2-1:1)</th>");
      R.Add("</tr>");
    }
    std::string name = HtmlEncode(Texts.LevelShortName(row.Level));
    // Only the breakdown texts there are: a code without a text adds no empty part.
    std::string parts;
    const std::pair<std::int32_t, const std::string*> breakdown[3] = {
        {row.Field1, &row.Text1}, {row.Field2, &row.Text2}, {row.Field3, &row.Text3}};
    for (const auto& [code, text] : breakdown)
      if (code >= 0 && !Trim(*text).empty()) parts += (parts.empty() ? "" : ", ") + HtmlEncode(*text);
    if (!parts.empty()) name += " - " + parts;
    const bool slope = LevelIn(SlopeLevels(), row.Level);
    R.Add("<tr>");
    R.Add("  <td align=\"left\" width=\"50%\">" + name + "</td>");
    R.Add("  <td>" + SummaryUnit(row.Level) + "</td>");
    R.Add("  <td align=\"right\">" + codeText("TRIDA", row.Trida, "I-IV") + "</td>");
    R.Add("  <td align=\"right\">" + (IsCountLevel(row.Level) ? SummaryPieces(row.Sum1) : SummaryNumber(row.Sum1)) +
          "</td>");
    R.Add("  <td align=\"right\">" + (slope ? SummaryNumber(row.Sum2) : std::string()) + "</td>");
    R.Add("  <td align=\"right\">" + (slope ? SummaryNumber(row.Sum3) : std::string()) + "</td>");
    R.Add("</tr>");
    if (IsCountLevel(row.Level))
      pieces += row.Sum1;
    else if (IsLengthLevel(row.Level))
      length += row.Sum1;
    else
      area += row.Sum1 + row.Sum2 + row.Sum3;
  }
  if (open) Totals(R, area, length, pieces);
}

}  // namespace korvi
