#include "layers/network/T_StreetNet.h"

#include <climits>
#include <typeinfo>

#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/R_ColumnValues.h"
#include "layers/grf/I_NetworkLayers.h"
#include "mapview/I_MapServices.h"
#include "objects/I_ObjServices.h"
#include "rtl/SysUtils.h"

namespace korvi {

const std::array<const char*, 14> CommunicationClassNames = {
    "Nezařazeno",
    "Dálnice I.třídy",
    "Dálnice II.třídy",
    "Silnice I. třídy",
    "Silnice II. třídy",
    "Silnice III. třídy",
    "Místní komunikace I. třídy",
    "Místní komunikace II. třídy",
    "Místní komunikace III. třídy",
    "Místní komunikace IV. třídy",
    "Účelová komunikace s veřejným provozem",
    "Účelová kom. bez veřejného provozu",
    "Účelová komunikace bez doplňujícího omezení",
    "Rychlostní místní komunikace",
};
const std::array<const char*, 5> StreetLapCategoryNames = {"Nezařazeno", "Účelová komunikace", "Dálnice",
                                                           "Místní komunikace", "Silnice"};
const std::array<const char*, 7> FunctionalClassNames = {"Nezařazeno", "A", "B", "C", "D", "D1", "D2"};
const std::array<const char*, 2> CrossingTypeNames = {"Křižovatka", "Vložený bod"};

std::string CodeName(const char* const* Names, std::size_t Count, unsigned Code) {
  return Code < Count ? std::string(Names[Code]) : std::to_string(Code);
}

std::string StreetLapCategory(unsigned CommunicationClass) {
  // Index into StreetLapCategoryNames by class.
  static constexpr std::array<std::uint8_t, 14> Category = {0, 2, 2, 4, 4, 4, 3, 3, 3, 3, 1, 1, 1, 3};
  if (CommunicationClass >= Category.size()) return std::to_string(CommunicationClass);
  return StreetLapCategoryNames[Category[CommunicationClass]];
}

std::vector<std::string>& StreetLapStateNames() {
  static std::vector<std::string> names = {"0=Nezařazen", "1=Výborný",     "2=Dobrý",
                                           "3=Vyhovující", "4=Nevyhovující", "5=Havarijní"};
  return names;
}

std::string StreetLapStateName(unsigned State) {
  const std::vector<std::string>& names = StreetLapStateNames();
  if (State >= names.size()) return {};
  const std::string& line = names[State];
  const std::size_t eq = line.find('=');
  return eq == std::string::npos ? line : line.substr(eq + 1);
}

std::string StreetNetTypeNames(std::uint64_t StreetNetType, const std::vector<std::string>& Types) {
  std::string text;
  for (const std::string& line : Types) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::int32_t code = 0;
    if (!TryStrToInt(Trim(line.substr(0, eq)), code) || code < 0 || code > 63) continue;
    if (StreetNetType & (std::uint64_t(1) << code)) text += ", " + line.substr(eq + 1);
  }
  return text.empty() ? text : text.substr(2);
}

Ref<ILayerStnTexts> StnLayerTexts() {
  const Ref<ILayerMgr> layers = ObjLayerMgr();
  const auto layer = layers ? layers->GetLayer(ltStn) : nullptr;
  if (!layer) return nullptr;
  // A list asks for the texts at every computed value of every row, and the cast across the
  // layer's interfaces costs more than most of the texts. An object of one class at one address
  // has its texts at one place, so the last answer holds while both are the same; nothing is
  // kept alive by it.
  thread_local struct {
    const void* Layer = nullptr;
    const std::type_info* Type = nullptr;
    ILayerStnTexts* Texts = nullptr;
  } last;
  const std::type_info& type = typeid(*layer);
  if (last.Layer != layer.get() || !last.Type || *last.Type != type)
    last = {layer.get(), &type, dynamic_cast<ILayerStnTexts*>(layer.get())};
  return Ref<ILayerStnTexts>(last.Texts);
}

bool StnAreaName(bool Dst, std::int32_t Number, std::string& Name) {
  const Ref<ILayerMgr> layers = ObjLayerMgr();
  const Ref<ILayerArea> area = layers ? QueryInterface<ILayerArea>(layers->GetLayer(Dst ? ltDst : ltCad)) : nullptr;
  if (!area) return false;
  Name = area->GetName(Number, std::string());
  return true;
}

void StnStampHistory(THistoryRec& History, bool Creation) {
  if (const Ref<ISysAdminMgr> sys = TablesSysAdmin()) History.UpdateUser = sys->ActiveUser();
  if (const Ref<IAsc> asc = TablesASC()) History.UpdateTime = asc->ServerTime();
  if (Creation) {
    History.CreationTime = History.UpdateTime;
    History.CreationUser = History.UpdateUser;
  }
}

bool StnColumnText(const TWizardField& Wizard, TjivValue& Value) {
  if (Value.IsNull() || Value.IsStream()) return false;
  const std::int64_t code = Value.AsInt64();
  const unsigned small = code >= 0 && code <= 0xFFFF ? unsigned(code) : 0xFFFFu;
  const auto named = [&](const std::string& Text) {
    Value = TjivValue(Text);
    return true;
  };
  switch (Wizard.DataType) {
    case wtStnCommunicationClass:
      return named(code >= 0 && code < 14 ? CommunicationClassNames[std::size_t(code)] : std::to_string(code));
    case wtStnFunctionalClass:
      return named(code >= 0 && code < 7 ? FunctionalClassNames[std::size_t(code)] : std::to_string(code));
    case wtStnStreetState:
      return named(code >= 0 ? StreetLapStateName(small) : std::string());
    default:
      break;
  }
  const Ref<ILayerStnTexts> stn = StnLayerTexts();
  if (!stn) return false;
  const std::int32_t number = code >= INT32_MIN && code <= INT32_MAX ? std::int32_t(code) : 0;
  switch (Wizard.DataType) {
    case wtStreet: return named(stn->StreetName(number, Value.AsString()));
    case wtStnProvider: return named(stn->Provider(number, Value.AsString()));
    case wtStnCommunicationType: return named(stn->CommunicationType(number, Value.AsString()));
    case wtStnBuildingType: return named(stn->BuildingType(number, Value.AsString()));
    case wtStnStreetNetType: return named(StreetNetTypeNames(std::uint64_t(code), stn->StreetNetTypeList()));
    case wtStnAuthority: return named(StreetNetTypeNames(std::uint64_t(code), stn->AuthorityList()));
    case wtStnDivision: return named(StreetNetTypeNames(std::uint64_t(code), stn->DivisionList()));
    default: return false;
  }
}

void InstallStnColumnTexts() { SetStreetNetColumnHook(&StnColumnText); }

void RemoveStnColumnTexts() { SetStreetNetColumnHook(nullptr); }

TjivTableOpenOptions StnTableOptions() {
  return TjivTableOpenOptions{ooCanRestructure, ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields,
                              ooTestIndices};
}

}  // namespace korvi
