#include "dbaccess/tables/R_FilterConditions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "base/R_Conv.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/M_CodeBook.h"
#include "dbaccess/tables/R_ColumnValues.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

TFilterCondition Cond(const std::string& Name, const std::string& Filter, const std::string& Text) {
  TFilterCondition c;
  c.Name = Name;
  c.Filter = Filter;
  c.Text = Text;
  return c;
}

TFilterConditions NumericSet() {
  return {Cond("Equal", "%FDS%=%VDS%", "= %VDS%"),      Cond("Different", "%FDS%<>%VDS%", "<> %VDS%"),
          Cond("More", "%FDS%>%VDS%", "> %VDS%"),       Cond("MoreEqual", "%FDS%>=%VDS%", ">= %VDS%"),
          Cond("Less", "%FDS%<%VDS%", "< %VDS%"),       Cond("LessEqual", "%FDS%<=%VDS%", "<= %VDS%")};
}

TFilterConditions TextSet() {
  return {Cond("Equal", "%FDS% like '%VDS%' ignore case", "= %VDS%"),
          Cond("Different", "not(%FDS% like '%VDS%' ignore case)", "<> %VDS%"),
          Cond("Start", "%FDS% like '%VDS%%' ignore case", "začíná %VDS%"),
          Cond("NonStart", "not(%FDS% like '%VDS%%' ignore case)", "nezačíná %VDS%"),
          Cond("Contain", "%FDS% like '%%VDS%%' ignore case", "obsahuje %VDS%"),
          Cond("NotContain", "not(%FDS% like '%%VDS%%' ignore case)", "neobsahuje %VDS%")};
}

TFilterConditions DateTimeSet(bool History) {
  TFilterConditions r = {
      Cond("NullDateTime", "%FDS% is Null", "= nezadáno"),
      Cond("AfterDateTime", "%FDS%>=%VDS%", "od"),
      Cond("BeforeDateTime", "%FDS%<=%VDS%", "do%VDS%"),
      Cond("AfterCurrentDateTime", "%FDS%>=%VDS%", "od teď"),
      Cond("BeforeCurrentDateTime", "%FDS%<=%VDS%", "do teď"),
      Cond("AfterCurrentDay", "%FDS%>=CurrentDay(%VDS%)", "od dneška"),
      Cond("BeforeCurrentDay", "%FDS%<=CurrentDay(%VDS%)", "do dneška"),
      Cond("AfterCurrentWorkDay", "%FDS%>=CurrentWorkDay(%VDS%)", "od dneška (prac. dny)"),
      Cond("BeforeCurrentWorkDay", "%FDS%<=CurrentWorkDay(%VDS%)", "do dneška (prac dny)"),
  };
  if (History) {
    r[6].Filter = "%FDS%<=CurrentDayNight(%VDS%)";
    r[8].Filter = "%FDS%<=CurrentWorkDayNight(%VDS%)";
    r[8].Text = "do dneška (prac. dny)";
  }
  return r;
}

bool FilterIsTextType(TjivFieldType T) {
  return T == jivUniString || T == jivAnsiString || T == jivUniText || T == jivAnsiText || T == jivUniChar ||
         T == jivAnsiChar;
}
bool FilterIsDateType(TjivFieldType T) { return T == jivDate || T == jivTime || T == jivDateTime; }
bool FilterIsNumberType(TjivFieldType T) {
  switch (T) {
    case jivByte: case jivWord16: case jivWord32: case jivInt8: case jivInt16: case jivInt32: case jivInt64:
    case jivSingle: case jivDouble: case jivExtended:
      return true;
    default:
      return false;
  }
}

std::vector<std::pair<std::string, std::string>> FilterPairs(const std::string& Params) {
  return WizardParamsPairs(Params);
}

// 2 to the power of a bit number, as the whole-number divisor of a set condition.
std::string FilterBitDivisor(std::int64_t Bit) {
  if (Bit < 0 || Bit > 62) return "0";
  return Format("%d", std::int64_t(1) << Bit);
}

Ref<IReadCodeBookMgr> FilterCodeBooks() {
  Ref<ICodeBookMgr> mgr;
  if (Ref<IMapInterface> map = MapInterface())
    if (Ref<IDbToolsMgr> tools = map->DbTools()) mgr = tools->CodeBookMgr();
  if (!mgr) mgr = CurrentCodeBookMgr();
  Ref<IReadCodeBookMgr> read;
  if (mgr) Supports(mgr, read);
  return read;
}

void FilterCodeTree(IReadCodeBookMgr& Books, const std::string& Book, std::int64_t Parent, TWizardDataType Type,
                    TFilterConditions& Out, int Depth) {
  const int count = Books.GetCount(Book, Parent);
  for (int i = 0; i < count; ++i) {
    const std::int64_t code = Books.GetCodeAtPos(Book, i, Parent);
    TFilterCondition c;
    const bool hasChildren = Books.ChildrenCount(Book, code) != 0;
    c.Name = hasChildren ? std::string() : Format("Code%d", code);
    c.Text = Books.GetText(Book, code);
    c.FullText = Books.GetFullText(Book, " - ", code);
    if (Type == wtCodeBook)
      c.Filter = Format("%%FDS%%=%d", code);
    else if (Type == wtCodeSet)
      c.Filter = "mod(%FDS%/" + FilterBitDivisor(code) + " , 2) = 1";
    else
      c.Filter = Format("%%FDS%% like '%%;%d;%%'", code);
    // A hierarchy deeper than its items is a cycle: it is not followed.
    if (hasChildren && Depth < Books.GetTotalCount(Book)) FilterCodeTree(Books, Book, code, Type, c.Children, Depth + 1);
    Out.push_back(std::move(c));
  }
}

std::string FilterRectName(const TWizardFields& Fields, TWizardDataType Type) {
  for (const TWizardField& f : Fields)
    if (f.DataType == Type) return f.Name;
  return "???";
}

}  // namespace

std::string FilterFieldDesignator(const TWizardField& Wizard) {
  return (Wizard.TablePrefix.empty() ? std::string() : Wizard.TablePrefix + ".") + QuotedIdent(Wizard.Name);
}

TSpecialConditionsHook& SpecialFilterConditionsHook() {
  static TSpecialConditionsHook Hook;
  return Hook;
}

TFilterConditions FilterConditionsOf(const TWizardField& W, TjivFieldType T, const TWizardFields& Fields,
                                     bool& Offered) {
  Offered = W.Visible != wvNever;
  TFilterConditions r;
  const bool textField = T == jivUniString || T == jivAnsiString;
  switch (W.DataType) {
    case wtUnchanged:
      switch (T) {
        case jivBoolean: return {Cond("True", "%FDS%", "Ano"), Cond("False", "not(%FDS%)", "Ne")};
        case jivDate:
          return {Cond("NullDate", "%FDS% is Null", "= nezadáno"), Cond("AfterDate", "%FDS%>=%VDS%", "od"),
                  Cond("BeforeDate", "%FDS%<=%VDS%", "do%VDS%"), Cond("AfterCurrentDate", "%FDS%>=%VDS%", "od dnes"),
                  Cond("BeforeCurrentDate", "%FDS%<=%VDS%", "do dnes")};
        case jivTime:
          return {Cond("NullTime", "%FDS% is Null", "= nezadáno"), Cond("AfterTime", "%FDS%>=%VDS%", "od %VDS%"),
                  Cond("BeforeTime", "%FDS%<=%VDS%", "do %VDS%"),
                  Cond("AfterCurrentTime", "%FDS%>=%VDS%", "od teď%VDS%"),
                  Cond("BeforeCurrentTime", "%FDS%<=%VDS%", "do teď%VDS%")};
        case jivDateTime: return DateTimeSet(false);
        case jivBlob: case jivPicture:
          return {Cond("Exist", "%FDS% is not null", "existuje"), Cond("NonExist", "%FDS% is null", "neexistuje")};
        case jivUniChar: case jivAnsiChar: return {Cond("Equal", "%FDS%='%VDS%'", "= %VDS%")};
        case jivUniString: case jivAnsiString: return TextSet();
        case jivUniText: case jivAnsiText:
          return {Cond("Exist", "%FDS% is not null", "existuje"), Cond("NonExist", "%FDS% is null", "neexistuje"),
                  Cond("Contain", "%FDS% like '%%VDS%%' ignore case", "obsahuje %VDS%"),
                  Cond("NonContain", "not(%FDS% like '%%VDS%%' ignore case)", "neobsahuje %VDS%")};
        default: return FilterIsNumberType(T) ? NumericSet() : TFilterConditions{};
      }
    case wtItems:
      for (const auto& [code, text] : FilterPairs(W.Params))
        r.push_back(Cond("Name" + code, textField ? "%FDS%=" + QuotedText(code) : "%FDS%=" + code, text));
      return r;
    case wtSet:
      for (const auto& [bit, text] : FilterPairs(W.Params)) {
        std::int64_t n = -1;
        if (!TryStrToInt64(Trim(bit), n)) n = -1;
        r.push_back(Cond("Name" + bit, "mod(%FDS%/" + FilterBitDivisor(n) + " , 2) = 1", text));
      }
      return r;
    case wtCodeBook: case wtCodeSet: case wtCodeText:
      // Tables keep an empty text where a value was never given: "not given" is both.
      if (W.DataType == wtCodeText) r.push_back(Cond("NullDate", "(%FDS% is Null or %FDS%='')", "= nezadáno"));
      if (Ref<IReadCodeBookMgr> books = FilterCodeBooks()) FilterCodeTree(*books, W.Params, 0, W.DataType, r, 0);
      return r;
    case wtWard: case wtStreet: case wtStreetNumber: case wtRoad: case wtCadaster: case wtDistrict: case wtSector:
    case wtLgtCodeFile: case wtRegion: case wtTownship: case wtVillage: case wtCreationUser: case wtUpdateUser:
    case wtUser:
      return {Cond("equal", "%FDS% in (%VDS%)", "= %VDS%")};
    case wtStreetName: return TextSet();
    case wtCrossing1: case wtCrossing2: case wtJunction1: case wtJunction2: {
      TFilterConditions n = NumericSet();
      n.resize(2);
      return n;
    }
    case wtCreationTime: case wtUpdateTime: return DateTimeSet(true);
    case wtGrfKind: {
      static const char* const kinds[] = {"Bod", "Linie", "Plocha", "Text", "Elipsa", "Kóta", "Obrázek", "Skupina", "Oblouk"};
      for (int k = 1; k <= 9; ++k) r.push_back(Cond(Format("Kind%d", k), Format("%%FDS%%=%d", k), kinds[k - 1]));
      return r;
    }
    case wtGrfNumber: case wtCurrency: return NumericSet();
    case wtGrfSpecif:
      // Offered by the vector layer application's mode of object kinds (the Specif number); without the
      // application it is not.
      Offered = false;
      return r;
    case wtTrafficDirection:
      r.push_back(Cond("TD0", "%FDS%=0", "oba směry"));
      r.push_back(Cond("TD1", "%FDS%=1", "směr tam"));
      r.push_back(Cond("TD2", "%FDS%=2", "směr zpět"));
      return r;
    case wtStnFunctionalClass: {
      static const char* const names[] = {"Nezařazeno", "A", "B", "C", "D", "D1", "D2"};
      for (int i = 0; i < 7; ++i) r.push_back(Cond(Format("FC%d", i), Format("%%FDS%%=%d", i), names[i]));
      return r;
    }
    case wtRectY1: {
      const std::string y1 = FilterRectName(Fields, wtRectY1), x1 = FilterRectName(Fields, wtRectX1);
      const std::string y2 = FilterRectName(Fields, wtRectY2), x2 = FilterRectName(Fields, wtRectX2);
      r.push_back(Cond("InsideActiveWindow",
                       "(" + y1 + ">ActiveRectY1)and(" + x1 + ">ActiveRectX1)and(" + y2 + "<ActiveRectY2)and(" + x2 +
                           "<ActiveRectX2)",
                       "uvnitř aktivního okna"));
      r.push_back(Cond("TrenchActiveWindow",
                       "(" + y1 + "<ActiveRectY2)and(" + x1 + "<ActiveRectX2)and(" + y2 + ">ActiveRectY1)and(" + x2 +
                           ">ActiveRectX1)",
                       "zasahují do aktivního okna"));
      r.push_back(Cond("InsideWorkingRect",
                       "(" + y1 + ">WorkingRectY1)and(" + x1 + ">WorkingRectX1)and(" + y2 + "<WorkingRectY2)and(" +
                           x2 + "<WorkingRectX2)",
                       "uvnitř pracovního výřezu"));
      r.push_back(Cond("OutsideWorkingRect",
                       "((" + y1 + "<WorkingRectY1)or(" + x1 + "<WorkingRectX1)or(" + y2 + ">WorkingRectY2)or(" + x2 +
                           ">WorkingRectX2))",
                       "vně pracovního výřezu"));
      return r;
    }
    case wtRectX1: case wtRectY2: case wtRectX2:
      Offered = false;
      return r;
    case wtCompany:
      return {Cond("undefined", "%FDS%=%VDS%", "= nezadáno"), Cond("equal", "%FDS% in (%VDS%)", "= %VDS%")};
    case wtSpecial: case wtIskn:
      if (const TSpecialConditionsHook& special = SpecialFilterConditionsHook()) return special(W);
      return r;
    default:
      // Lists that belong to layers, registers and the application's special filters: none
      // until those are registered.
      return r;
  }
}

TFilterValueKind FilterValueKind(const TWizardField& Wizard, TjivFieldType FieldType) {
  switch (Wizard.DataType) {
    case wtUnchanged:
      if (FilterIsTextType(FieldType)) return fvkText;
      return fvkNumber;
    case wtStreetName: return fvkText;
    case wtWard: case wtStreet: case wtStreetNumber: case wtCadaster: case wtDistrict: case wtSector:
    case wtLgtCodeFile: case wtRegion: case wtTownship: case wtVillage: case wtCreationUser: case wtUpdateUser:
    case wtUser: case wtCompany:
      return fvkNumberList;
    case wtRoad: return fvkText;
    default: return fvkNumber;
  }
}

namespace {

// Replaces every Token (without regard to case) by With.
std::string FilterReplaceAll(const std::string& S, const std::string& Token, const std::string& With) {
  std::string r;
  const std::string upper = UpperCase(S), token = UpperCase(Token);
  std::size_t pos = 0;
  for (;;) {
    const std::size_t at = upper.find(token, pos);
    if (at == std::string::npos) break;
    r += S.substr(pos, at - pos) + With;
    pos = at + token.size();
  }
  return r + S.substr(pos);
}

bool FilterIsNumberText(const std::string& V) {
  double d = 0;
  return !Trim(V).empty() && TryStrToFloat(Trim(V), d, InvariantFormatSettings()) && std::isfinite(d);
}

// The value as it enters the condition; false when it does not read as its kind.
bool FilterValueText(const TFilterCondition& C, TFilterValueKind Kind, std::string& Out) {
  if (UpperCase(C.Filter).find("%VDS%") == std::string::npos) {
    Out = C.Value;
    return true;
  }
  switch (Kind) {
    case fvkText: {
      std::string v;
      for (char c : C.Value) {
        if (c == '\'') v += '\'';
        v += c;
      }
      Out = v;
      return true;
    }
    case fvkNumber:
      Out = Trim(C.Value);
      return FilterIsNumberText(Out);
    case fvkNumberList: {
      TStringList items;
      items.SetCommaText(C.Value);
      std::string v;
      for (int i = 0; i < items.Count(); ++i) {
        std::int64_t n = 0;
        if (!TryStrToInt64(Trim(items[i]), n)) return false;
        v += (v.empty() ? "" : ",") + Format("%d", n);
      }
      Out = v;
      return !v.empty();
    }
    case fvkNone: Out = C.Value; return true;
  }
  return false;
}

void FilterCollectChecked(const TFilterConditions& Cs, std::vector<const TFilterCondition*>& Out) {
  for (const TFilterCondition& c : Cs) {
    if (c.Checked && !c.Name.empty()) Out.push_back(&c);
    FilterCollectChecked(c.Children, Out);
  }
}

}  // namespace

bool FilterCompose(const std::vector<TFilterField>& Fields, std::string& Filter, std::string& Description,
                   std::string* Error) {
  std::string filter, description;
  int filterParts = 0, descParts = 0;
  std::string lastFilterPart, lastDescPart;
  for (const TFilterField& f : Fields) {
    std::vector<const TFilterCondition*> checked;
    FilterCollectChecked(f.Conditions, checked);
    if (checked.empty()) continue;
    const bool isDate = FilterIsDateType(f.FieldType);
    const TFilterValueKind kind = isDate ? fvkNumber : FilterValueKind(f.Wizard, f.FieldType);
    std::string part, desc;
    for (const TFilterCondition* c : checked) {
      std::string value;
      if (!FilterValueText(*c, kind, value)) {
        if (Error) *Error = "Chybná hodnota podmínky " + f.Caption + ": " + c->Value;
        return false;
      }
      std::string one = FilterReplaceAll(c->Filter, "%FDS%", FilterFieldDesignator(f.Wizard));
      one = FilterReplaceAll(one, "%VDS%", value);
      const std::string text = FilterReplaceAll(c->FullText.empty() ? c->Text : c->FullText, "%VDS%", c->Value);
      if (!part.empty()) {
        part += isDate ? " AND " : " OR ";
        desc += isDate ? " a " : " nebo ";
      }
      part += checked.size() == 1 ? one : "(" + one + ")";
      desc += checked.size() == 1 ? f.Caption + " " + text : "(" + f.Caption + " " + text + ")";
    }
    filter += " AND (" + part + ")";
    description += " a (" + desc + ")";
    lastFilterPart = part;
    lastDescPart = desc;
    ++filterParts;
    ++descParts;
  }
  Filter = filterParts == 1 ? lastFilterPart : (filter.empty() ? filter : filter.substr(5));
  Description = descParts == 1 ? lastDescPart : (description.empty() ? description : description.substr(3));
  return true;
}

// --- literals and value entry ---

namespace {
bool FilterIsBefore(const TFilterCondition& C) { return C.Name.rfind("Before", 0) == 0; }
std::string FilterOd(const TFilterCondition& C) { return FilterIsBefore(C) ? "do" : "od"; }
std::string FilterGe(const TFilterCondition& C) { return FilterIsBefore(C) ? "<=" : ">="; }
}  // namespace

void FilterEnterNull(TFilterCondition& C) { C.Value = "0"; }

void FilterEnterDate(TFilterCondition& C, TDateTime Value) {
  C.Value = DateToStr(Value);
  C.Text = FilterOd(C) + " " + C.Value;
  C.Filter = "%FDS%" + FilterGe(C) + SqlDateLiteral(Value);
}

void FilterEnterTime(TFilterCondition& C, TDateTime Value) {
  C.Value = TimeToStr(Value);
  C.Text = FilterOd(C) + " " + C.Value;
  C.Filter = "%FDS%" + FilterGe(C) + SqlTimeLiteral(Value);
}

void FilterEnterDateTime(TFilterCondition& C, TDateTime Value) {
  C.Value = DateTimeToStr(Value);
  C.Text = FilterOd(C) + " " + C.Value;
  C.Filter = "%FDS%" + FilterGe(C) + SqlTimestampLiteral(Value);
}

void FilterEnterCurrentDate(TFilterCondition& C, std::int64_t N) {
  C.Value = Format("%d", N);
  const std::string od = FilterOd(C), ge = FilterGe(C);
  C.Text = N == 0 ? od + " dnes" : N > 0 ? Format("%s dnes +%d dny", od, N) : Format("%s dnes %d dny", od, N);
  C.Filter = N == 0   ? "%FDS%" + ge + "Current_Date"
             : N > 0 ? Format("%%FDS%%%sCurrent_Date+interval '%d' day", ge, N)
                     : Format("%%FDS%%%sCurrent_Date-interval '%d' day", ge, -N);
}

void FilterEnterCurrentTime(TFilterCondition& C, std::int64_t N) {
  C.Value = Format("%d", N);
  const std::string od = FilterOd(C), ge = FilterGe(C);
  C.Text = N == 0 ? od + " teď" : N > 0 ? Format("%s teď +%d hodiny", od, N) : Format("%s teď %d hodiny", od, N);
  C.Filter = N == 0   ? "%FDS%" + ge + "Current_Time"
             : N > 0 ? Format("%%FDS%%%sCurrent_Time+interval '%d' hour", ge, N)
                     : Format("%%FDS%%%sCurrent_Time-interval '%d' hour", ge, -N);
}

void FilterEnterCurrentDateTime(TFilterCondition& C, std::int64_t Days, std::int64_t Hours) {
  const std::int64_t t = Days * 24 + Hours;
  const std::int64_t d = t / 24, h = t % 24;
  C.Value = Format("%d", t);
  auto part = [](std::int64_t v, const char* unit) {
    return v == 0 ? std::string() : v > 0 ? Format(" + %d %s", v, unit) : Format(" - %d %s", -v, unit);
  };
  C.Text = FilterOd(C) + " teď" + part(d, "dny") + part(h, "hodiny");
  C.Filter = "%FDS%" + FilterGe(C) + "Current_Timestamp" + (t > 0 ? "+" : t < 0 ? "-" : "") +
             (t != 0 ? Format("interval '%d %d' day to hour", d < 0 ? -d : d, h < 0 ? -h : h) : std::string());
}

void FilterEnterCurrentDay(TFilterCondition& C, std::int64_t N) {
  C.Value = Format("%d", N);
  const bool work = C.Name.find("WorkDay") != std::string::npos;
  const std::string od = FilterOd(C) + " dneška";
  if (!work)
    C.Text = N == 0 ? od : N > 0 ? Format("%s +%d dny", od, N) : Format("%s %d dny", od, N);
  else
    C.Text = N == 0 ? od + " (prac. dny)" : N > 0 ? od + " +%VDS% prac. dny" : od + " %VDS% prac. dny";
}

// --- precompilation ---

namespace {

// The first occurrence of Word (upper case) in Upper outside quoted literals and names.
std::size_t FilterFindWord(const std::string& Upper, const std::string& Word) {
  char quote = 0;
  for (std::size_t i = 0; i < Upper.size(); ++i) {
    const char c = Upper[i];
    if (quote) {
      if (c == quote) quote = 0;  // a doubled quote closes and opens again: the same for searching
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      continue;
    }
    if (Upper.compare(i, Word.size(), Word) != 0) continue;
    // A word ends where the name ends ("CURRENT_TIME" is no part of "CURRENT_TIMESTAMP").
    auto ident = [](char x) { return std::isalnum(static_cast<unsigned char>(x)) || x == '_'; };
    if (Word.back() != '(' && i + Word.size() < Upper.size() && ident(Upper[i + Word.size()])) continue;
    if (i > 0 && ident(Upper[i - 1])) continue;
    return i;
  }
  return std::string::npos;
}

// Day counts beyond these are no dates a table holds (and would only cost time to count).
constexpr std::int64_t FilterMaxDays = 1000000;

TDateTime FilterWorkDay(TDateTime Start, std::int64_t N, bool Night) {
  N = std::clamp<std::int64_t>(N, -FilterMaxDays, FilterMaxDays);
  TDateTime d = Start;
  const int back3 = Night ? 3 : 2;   // Tuesday (3) or Monday (2), 1 = Sunday
  const int fwd3 = Night ? 7 : 6;    // Saturday (7) or Friday (6)
  for (std::int64_t i = 0; i < (N < 0 ? -N : N); ++i) {
    const int dow = DayOfWeek(d);
    if (N < 0)
      d -= dow == back3 ? 3 : 1;
    else
      d += dow == fwd3 ? 3 : 1;
  }
  return d;
}

std::string FilterRectWord(double Coordinate) {
  // Coordinates are unsigned thousandths of a metre: outside values are held at the edges, never
  // wrapped around.
  double v = std::round(Coordinate * 1000.0);
  if (!(v > 0)) v = 0;
  if (v > 4294967295.0) v = 4294967295.0;
  return Format("%u", static_cast<std::uint32_t>(v));
}

// "Current_Date", "Current_Time" and "Current_Timestamp" with an optional interval, at Now.
bool FilterCurrentForm(const std::string& S, const std::string& Upper, std::size_t At, std::size_t WordLen,
                       TDateTime Now, int Kind, std::string& Replacement, std::size_t& End) {
  TDateTime base = Kind == 0 ? std::floor(Now) : Now;
  std::size_t p = At + WordLen;
  auto skip = [&] {
    while (p < S.size() && S[p] == ' ') ++p;
  };
  skip();
  End = At + WordLen;
  if (p < S.size() && (S[p] == '+' || S[p] == '-')) {
    const int sign = S[p] == '-' ? -1 : 1;
    std::size_t q = p + 1;
    while (q < S.size() && S[q] == ' ') ++q;
    if (Upper.compare(q, 8, "INTERVAL") == 0) {
      q += 8;
      while (q < S.size() && S[q] == ' ') ++q;
      if (q < S.size() && S[q] == '\'') {
        const std::size_t close = S.find('\'', q + 1);
        if (close == std::string::npos) return false;
        const std::string amount = S.substr(q + 1, close - q - 1);
        std::size_t u = close + 1;
        while (u < S.size() && S[u] == ' ') ++u;
        double days = 0;
        std::int64_t a = 0, b = 0;
        if (Upper.compare(u, 11, "DAY TO HOUR") == 0) {
          const std::size_t blank = amount.find(' ');
          if (blank == std::string::npos || !TryStrToInt64(amount.substr(0, blank), a) ||
              !TryStrToInt64(Trim(amount.substr(blank + 1)), b))
            return false;
          days = a + b / 24.0;
          u += 11;
        } else if (Upper.compare(u, 3, "DAY") == 0) {
          if (!TryStrToInt64(Trim(amount), a)) return false;
          days = static_cast<double>(a);
          u += 3;
        } else if (Upper.compare(u, 4, "HOUR") == 0) {
          if (!TryStrToInt64(Trim(amount), a)) return false;
          days = a / 24.0;
          u += 4;
        } else {
          return false;
        }
        base += sign * std::clamp<double>(days, -FilterMaxDays, FilterMaxDays);
        End = u;
      }
    }
  }
  if (Kind == 1) {
    // A time of day: the interval goes round the clock.
    double t = base - std::floor(base);
    Replacement = SqlTimeLiteral(t);
  } else {
    Replacement = SqlTimestampLiteral(base);
  }
  return true;
}

}  // namespace

TFilterPrecompiled FilterPrecompile(const std::string& Filter, TDateTime Now) {
  TFilterPrecompiled r;
  std::string s = Filter;
  TMapRectF active{}, working{};
  bool hasActive = false;
  if (Ref<ITableMgrs> m = TableMgrs()) hasActive = m->ActiveMapRect(active);
  if (Ref<IAsc> asc = TablesASC()) working = asc->WorkingRect();
  const TDateTime today = std::floor(Now);
  static const char* const words[] = {"CURRENTDAY(",   "CURRENTDAYNIGHT(", "CURRENTWORKDAY(", "CURRENTWORKDAYNIGHT(",
                                      "ACTIVERECTY1",  "ACTIVERECTX1",     "ACTIVERECTY2",    "ACTIVERECTX2",
                                      "WORKINGRECTY1", "WORKINGRECTX1",    "WORKINGRECTY2",   "WORKINGRECTX2",
                                      "CURRENT_TIMESTAMP", "CURRENT_DATE", "CURRENT_TIME"};
  for (bool replaced = true; replaced;) {
    replaced = false;
    for (int w = 0; w < 15; ++w) {
      const std::string upper = UpperCase(s);
      const std::string word = words[w];
      const std::size_t at = FilterFindWord(upper, word);
      if (at == std::string::npos) continue;
      std::string with;
      std::size_t end = at + word.size();
      if (w < 4) {
        const std::size_t close = s.find(')', end);
        if (close == std::string::npos) return {false, std::string()};
        const std::string arg = Trim(s.substr(end, close - end));
        end = close + 1;
        const bool night = w == 1 || w == 3;
        const TDateTime start = night ? today + 1 : today;
        if (w < 2) {
          double n = 0;
          if (!TryStrToFloat(arg, n) || !std::isfinite(n)) n = 0;
          n = std::clamp<double>(n, -FilterMaxDays, FilterMaxDays);
          with = SqlTimestampLiteral(start + n);
        } else {
          std::int64_t n = 0;
          if (!TryStrToInt64(arg, n)) n = 0;
          with = SqlTimestampLiteral(FilterWorkDay(start, n, night));
        }
      } else if (w < 8) {
        const double v[] = {active.P1.Y, active.P1.X, active.P2.Y, active.P2.X};
        with = hasActive ? FilterRectWord(v[w - 4]) : "0";
      } else if (w < 12) {
        const double v[] = {working.P1.Y, working.P1.X, working.P2.Y, working.P2.X};
        with = FilterRectWord(v[w - 8]);
      } else {
        const int kind = w == 12 ? 2 : w == 13 ? 0 : 1;
        if (!FilterCurrentForm(s, upper, at, word.size(), Now, kind, with, end)) return {false, std::string()};
      }
      s = s.substr(0, at) + with + s.substr(end);
      replaced = true;
    }
  }
  r.Text = s;
  return r;
}

TFilterPrecompiled FilterPrecompile(const std::string& Filter) { return FilterPrecompile(Filter, korvi::Now()); }

}  // namespace korvi
