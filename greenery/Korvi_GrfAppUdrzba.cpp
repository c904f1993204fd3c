// The maintenance hooks of the greenery application: what may be created where, and the rights on
// the maintenance areas' documents.
#include "dbaccess/tables/I_TableMgrs.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

constexpr std::uint16_t UdrzbaLevel = 210;

}  // namespace

Ref<IGrfObject> TKorviGrfAppInterface::ObjectForCreation(TDBAction Action, TGrfKind Kind, std::uint16_t Level) {
  Ref<ILayerGrfApp> layer = Env() ? Env()->LayerGrf() : nullptr;
  const std::string work = layer ? layer->WorkTableName() : std::string();
  // The guard applies only where the maintenance file's table exists in the work database.
  bool guard = false;
  if (FCfg.UseUdrzba && !FCfg.UdrzbaName.empty() && layer) {
    Ref<IjivManager> jiv = TablesJIV();
    guard = jiv && jiv->TableExists(jiv->DefaultSession(), layer->WorkDatabaseName(), FCfg.UdrzbaName);
  }
  const bool inUdrzba = UpperCase(work) == UpperCase(FCfg.UdrzbaName);
  if (Level == UdrzbaLevel) {
    if (guard && !inUdrzba) {
      WarnBox("Pokoušíte se vytvářet objekty oblasti údržby\rdo souboru, který není určen pro údržbu!");
      return nullptr;
    }
    Ref<IGrfObject> obj = TGrfAppInterface::ObjectForCreation(Action, Kind, Level);
    const std::int32_t area = ActiveUdrzbaArea ? ActiveUdrzbaArea() : 0;
    if (area == 0) {
      WarnBox("Není zadána aktivní oblast údržby !");
      return nullptr;
    }
    if (!obj) return nullptr;
    if (Action != dbaPresetCreate && UdrzbaAreaLook && UdrzbaAreaLook(area, obj)) {
      obj->SetLayerType(ltGrf);
      if (layer) obj->SetTable(layer->WorkTable());
      obj->StylesClear();
    }
    TGrfIdt idt = obj->Idt();
    idt.Specif = area;
    obj->SetIdt(idt);
    return obj;
  }
  if (LevelIn(DbLevels(), Level) && guard && inUdrzba) {
    WarnBox("Pokoušíte se vytvářet objekty zeleně\rdo souboru určeného pro oblasti údržby!");
    return nullptr;
  }
  return TGrfAppInterface::ObjectForCreation(Action, Kind, Level);
}

bool TKorviGrfAppInterface::GetOtherPermited(const std::string& TableName, TDBAction Action, const TGrfIdt& Idt) {
  const bool base = TGrfAppInterface::GetOtherPermited(TableName, Action, Idt);
  if (TableName.find("_UDR_DC") == std::string::npos) return base;
  if (Action == dbaDocumentsShow) return Env() && Env()->HasRight("Brw\\Udrzba\\View");
  if (Action == dbaDocumentsEdit) {
    Ref<ILayerGrfApp> layer = Env() ? Env()->LayerGrf() : nullptr;
    std::string log;
    return layer && FileAccessApp(layer->WorkTableName(), 1, log) && Env()->HasRight("Brw\\Udrzba\\Edit");
  }
  return base;
}

}  // namespace korvi
