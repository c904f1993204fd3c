#include "dbaccess/tables/R_ColumnValues.h"

#include <cmath>
#include <map>
#include <unordered_map>

#include "base/R_Log.h"
#include "base/T_Common.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/M_CodeBook.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

// The code-book manager of the database tools manager, else the thread's current one.
Ref<IReadCodeBookMgr> ColumnCodeBooks() {
  Ref<ICodeBookMgr> mgr;
  if (Ref<IMapInterface> map = MapInterface())
    if (Ref<IDbToolsMgr> tools = map->DbTools()) mgr = tools->CodeBookMgr();
  if (!mgr) mgr = CurrentCodeBookMgr();
  Ref<IReadCodeBookMgr> read;
  if (mgr) Supports(mgr, read);
  return read;
}

// A column's list of items: the pairs as written, and the items whose name is a whole number in
// its plain form ("12", not "012" or " 12") by that number, the first of equal names.
struct TColumnList {
  std::vector<std::pair<std::string, std::string>> Pairs;
  std::unordered_map<std::int64_t, std::size_t> ByNumber;
};

// A browser decodes the same few columns' lists for every row it shows: the parsed lists are
// kept per thread, a bounded number of them, and the one used last is tried first.
const TColumnList& ColumnList(const std::string& Params) {
  thread_local std::map<std::string, TColumnList> parsed;
  thread_local const std::pair<const std::string, TColumnList>* last = nullptr;
  if (last && last->first == Params) return last->second;
  auto it = parsed.find(Params);
  if (it == parsed.end()) {
    if (parsed.size() >= 64) parsed.clear();
    TColumnList list;
    list.Pairs = WizardParamsPairs(Params);
    for (std::size_t i = 0; i < list.Pairs.size(); ++i) {
      std::int64_t number = 0;
      if (TryStrToInt64(list.Pairs[i].first, number) && IntToStr(number) == list.Pairs[i].first)
        list.ByNumber.emplace(number, i);
    }
    it = parsed.emplace(Params, std::move(list)).first;
  }
  last = &*it;
  return it->second;
}

const std::vector<std::pair<std::string, std::string>>& ColumnPairs(const std::string& Params) {
  return ColumnList(Params).Pairs;
}

std::string ColumnSetText(std::uint64_t Set, const std::vector<std::pair<std::string, std::string>>& Pairs) {
  std::string r;
  for (const auto& [name, text] : Pairs) {
    std::int64_t bit = -1;
    if (!TryStrToInt64(Trim(name), bit)) bit = -1;
    if (bit < 0 || bit > 63 || !((Set >> bit) & 1u)) continue;
    if (!r.empty()) r += ", ";
    r += text;
  }
  return r;
}

// A whole number (of any integer width but the unsigned 64 bits, not a truth value) is matched by
// an item's plain number: the one kind of value a column of items stores.
bool IsItemNumber(const TjivValue& Value) {
  return !Value.IsStream() && Value.Variant().IsOrdinal() && Value.VarType() != varBoolean &&
         Value.VarType() != varUInt64;
}

// What a column of items shows for a value that names none of its items.
const std::string& NoItemText() {
  static const std::string text = "???";
  return text;
}

// The text of the item a plain number names, or the text of no item.
const std::string& ItemTextOfNumber(const TColumnList& List, std::int64_t Number) {
  const auto it = List.ByNumber.find(Number);
  return it != List.ByNumber.end() ? List.Pairs[it->second].second : NoItemText();
}

}  // namespace

std::vector<std::pair<std::string, std::string>> WizardParamsPairs(const std::string& Params) {
  std::vector<std::pair<std::string, std::string>> r;
  TStringList list;
  list.SetDelimiter(',');
  list.SetStrictDelimiter(true);
  list.SetDelimitedText(Params);
  for (int i = 0; i < list.Count(); ++i) {
    const std::string& line = list[i];
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos)
      r.emplace_back(line, std::string());
    else
      r.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return r;
}

namespace {
TStreetNetColumnHook& StreetNetColumnHook() {
  static TStreetNetColumnHook hook;
  return hook;
}
}  // namespace

void SetStreetNetColumnHook(TStreetNetColumnHook Hook) { StreetNetColumnHook() = std::move(Hook); }

namespace {
TStreetNetColumnHook& LgtCodeColumnHook() {
  static TStreetNetColumnHook hook;
  return hook;
}
}  // namespace

void SetLgtCodeColumnHook(TStreetNetColumnHook Hook) { LgtCodeColumnHook() = std::move(Hook); }

namespace {
TStreetNetColumnHook& CompanyColumnHook() {
  static TStreetNetColumnHook hook;
  return hook;
}
}  // namespace

void SetCompanyColumnHook(TStreetNetColumnHook Hook) { CompanyColumnHook() = std::move(Hook); }

namespace {
TStreetNetColumnHook& AreaColumnHook() {
  static TStreetNetColumnHook hook;
  return hook;
}
}  // namespace

void SetAreaColumnHook(TStreetNetColumnHook Hook) { AreaColumnHook() = std::move(Hook); }

void StoredProcedureValue(const TWizardField& Wizard, TjivValue& Value) {
  try {
    switch (Wizard.DataType) {
      case wtUnchanged: case wtStreetNumber: case wtStreetName: case wtCrossing1: case wtCrossing2:
      case wtJunction1: case wtJunction2: case wtCreationTime: case wtUpdateTime: case wtGrfLevel:
      case wtGrfNumber: case wtDocuments: case wtLock: case wtSelect: case wtObjectName:
        return;
      case wtItems: {
        const TColumnList& list = ColumnList(Wizard.Params);
        // A whole number's text is its plain form: only the items named so can match it.
        if (IsItemNumber(Value)) {
          // The item's text is copied once, straight into the value.
          Value = TjivValue(ItemTextOfNumber(list, Value.AsInt64()));
          return;
        }
        const std::string key = Value.IsNull() ? std::string() : Value.AsString();
        for (const auto& [name, text] : list.Pairs)
          if (name == key) {
            Value = TjivValue(text);
            return;
          }
        Value = TjivValue(NoItemText());
        return;
      }
      case wtSet:
        Value = TjivValue(
            ColumnSetText(Value.IsNull() ? 0 : static_cast<std::uint64_t>(Value.AsInt64()), ColumnPairs(Wizard.Params)));
        return;
      case wtCodeBook:
        if (Ref<IReadCodeBookMgr> cb = ColumnCodeBooks())
          Value = TjivValue(cb->GetFullText(Wizard.Params, " - ", Value.IsNull() ? 0 : Value.AsInt64()));
        return;
      case wtCodeSet:
        if (Ref<IReadCodeBookMgr> cb = ColumnCodeBooks())
          Value = TjivValue(cb->GetTextOfSet(Wizard.Params, Value.IsNull() ? 0 : Value.AsInt64()));
        return;
      case wtCodeText:
        if (Ref<IReadCodeBookMgr> cb = ColumnCodeBooks())
          Value = TjivValue(cb->GetTextOfTextSet(Wizard.Params, Value.IsNull() ? std::string() : Value.AsString()));
        return;
      case wtCreationUser: case wtUpdateUser: case wtUser:
        if (Ref<ISysAdminMgr> sys = TablesSysAdmin())
          Value = TjivValue(sys->GetUserName(Value.IsNull() ? 0 : static_cast<std::uint32_t>(Value.AsInt64())));
        return;
      case wtGrfKind:
        Value = TjivValue(GrfKindName(static_cast<TGrfKind>(Value.IsNull() ? 0 : Value.AsInteger())));
        return;
      case wtTrafficDirection: {
        static const char* const names[] = {"oba směry", "směr tam", "směr zpět", "netřídit"};
        const std::int64_t v = Value.IsNull() ? -1 : Value.AsInt64();
        if (v >= 0 && v <= 3) Value = TjivValue(std::string(names[v]));
        return;
      }
      case wtCurrency: {
        if (Value.IsNull()) return;
        const double amount = std::round(Value.AsDouble() * 10000.0) / 10000.0;
        Value = TjivValue(Trim(FormatFloat("### ### ### ##0.00", amount)));
        return;
      }
      // The street network's register names these while it is there.
      case wtStreet: case wtStnCommunicationClass: case wtStnFunctionalClass: case wtStnStreetState:
      case wtStnProvider: case wtStnCommunicationType: case wtStnBuildingType: case wtStnStreetNetType:
      case wtStnAuthority: case wtStnDivision:
        if (const TStreetNetColumnHook& hook = StreetNetColumnHook()) hook(Wizard, Value);
        return;
      case wtLgtCodeFile:
        if (const TStreetNetColumnHook& hook = LgtCodeColumnHook()) hook(Wizard, Value);
        return;
      case wtCompany:
        if (const TStreetNetColumnHook& hook = CompanyColumnHook()) hook(Wizard, Value);
        return;
      case wtWard: case wtDistrict: case wtCadaster: case wtSector: case wtRegion:
      case wtTownship: case wtVillage:
        if (const TStreetNetColumnHook& hook = AreaColumnHook()) hook(Wizard, Value);
        return;
      // Named by layers and registers that are not registered here: the stored value stands.
      case wtGrfSpecif:
      case wtRdnRoadClass: case wtRdnJunctionCharacter: case wtSpecial:
        return;
      default:
        Value = TjivValue(std::string("not implemented"));
        return;
    }
  } catch (const std::exception& e) {
    Value = TjivValue(std::string("Error!"));
    WriteLog(mtErr, "StoredProcedure: Chyba při konverzi položky " + Wizard.Name + " " + e.what());
  }
}

namespace {
std::size_t NumberedNameLength(const std::string& S) {
  std::size_t n = 0, pos = 0;
  while (pos < S.size()) {
    Utf8Next(S, pos);
    ++n;
  }
  return n;
}

// The first Count characters of S (whole characters, never a part of one).
std::string NumberedNameHead(const std::string& S, std::size_t Count) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < Count && pos < S.size(); ++i) Utf8Next(S, pos);
  return S.substr(0, pos);
}
}  // namespace

void StoredProcedureText(const TWizardField& Wizard, const TjivValue& Value, std::string& Text) {
  // A column of items by number, the common case of a list: the item's text is copied once,
  // into the caller's room. Anything else (and a failure here, which the general way logs) goes
  // through the value.
  if (Wizard.DataType == wtItems && IsItemNumber(Value)) {
    try {
      Text.assign(ItemTextOfNumber(ColumnList(Wizard.Params), Value.AsInt64()));
      return;
    } catch (const std::exception&) {
    }
  }
  TjivValue v = Value;
  StoredProcedureValue(Wizard, v);
  try {
    Text = VarToStr(v.Variant());
  } catch (const std::exception& e) {
    Text = "Error!";
    WriteLog(mtErr, "StoredProcedure: Chyba při konverzi položky " + Wizard.Name + " " + e.what());
  }
}

std::string NextNumberedName(const std::string& Name, int MaxLength) {
  std::string base = Name;
  std::int64_t n = 0;
  bool numbered = false;
  const std::size_t open = Name.rfind('(');
  if (!Name.empty() && Name.back() == ')' && open != std::string::npos) {
    const std::string inner = Name.substr(open + 1, Name.size() - open - 2);
    std::int64_t v = 0;
    // A bracketed number this routine could have written: decimal digits only, and one more fits.
    if (!inner.empty() && inner.find_first_not_of("0123456789") == std::string::npos && TryStrToInt64(inner, v) &&
        v < INT64_MAX) {
      n = v;
      numbered = true;
      base = Name.substr(0, open);
    }
  }
  const std::string suffix = Format(" (%d)", numbered ? n + 1 : std::int64_t(2));
  base = Trim(base);
  const std::int64_t room = static_cast<std::int64_t>(MaxLength) - static_cast<std::int64_t>(NumberedNameLength(suffix));
  if (room <= 0)
    base.clear();
  else if (NumberedNameLength(base) > static_cast<std::size_t>(room))
    base = NumberedNameHead(base, static_cast<std::size_t>(room));
  return base + suffix;
}

}  // namespace korvi
