// The maintenance hooks of the greenery application: what may be created where, and the rights on
// the maintenance areas' documents.
#include <algorithm>

#include "dbaccess/tables/I_TableMgrs.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

constexpr std::uint16_t UdrzbaLevel = 210;

}  // namespace

namespace {

bool IsDbLevel(std::uint16_t Level) {
  const std::vector<std::uint16_t>& db = DbLevels();
  return std::find(db.begin(), db.end(), Level) != db.end();
}

// What a file must hold of a level: the maintenance file level 210 under its caption and none of
// the greenery levels, any other file every greenery level under its caption and not level 210;
// nothing is asked of the application's other levels.
enum class TPrescribed { Free, Absent, Present };
TPrescribed Prescribed(std::uint16_t Level, bool Udrzba) {
  if (Level == UdrzbaLevel) return Udrzba ? TPrescribed::Present : TPrescribed::Absent;
  if (IsDbLevel(Level)) return Udrzba ? TPrescribed::Absent : TPrescribed::Present;
  return TPrescribed::Free;
}

// Whether the file's levels differ from what it must hold. Recs are the application's levels in
// registration order.
bool PrescribedLevelsDiffer(INVLevels& Levels, const TGrfAppLevelRecs& Recs, bool Udrzba) {
  for (const TGrfAppLevelRec& r : Recs) {
    const bool present = Levels.GetLevelExists(r.Number);
    switch (Prescribed(r.Number, Udrzba)) {
      case TPrescribed::Free: break;
      case TPrescribed::Absent:
        if (present) return true;
        break;
      case TPrescribed::Present:
        if (!present || Levels.GetLevelName(r.Number) != r.Name) return true;
        break;
    }
  }
  return false;
}

// Brings the file's levels to what they must hold.
void PrescribeLevels(INVLevels& Levels, const TGrfAppLevelRecs& Recs, bool Udrzba) {
  for (const TGrfAppLevelRec& r : Recs) {
    switch (Prescribed(r.Number, Udrzba)) {
      case TPrescribed::Free: break;
      case TPrescribed::Absent:
        if (Levels.GetLevelExists(r.Number)) Levels.RemoveLevel(r.Number);
        break;
      case TPrescribed::Present:
        if (!Levels.GetLevelExists(r.Number)) Levels.AddLevel(r.Number, r.Name);
        else if (Levels.GetLevelName(r.Number) != r.Name) Levels.SetLevelName(r.Number, r.Name);
        break;
    }
  }
}

}  // namespace

void TKorviGrfAppInterface::AfterActiveFileChange() {
  // In place of the generic level synchronisation: a greenery file holds the prescribed levels.
  Ref<ILayerGrfApp> layer = Env() ? Env()->LayerGrf() : nullptr;
  if (!layer || !layer->IsActiveFile()) return;
  const std::string table = layer->ActiveTableName();
  const bool udrzba = FCfg.UseUdrzba && UpperCase(table) == UpperCase(FCfg.UdrzbaName);
  const std::string database = layer->ActiveDatabaseName();
  const TJivFullName full = TJivFullName::Make(database, table, layer->ActivePassword());
  Ref<IMapObject> cached = Env()->Definition(ltGrf, full, 128, 0, 0);
  auto* known = dynamic_cast<INVLevels*>(cached.get());
  TGrfAppLevelRecs recs;
  for (int i = 0; i < LevelCount(); ++i) recs.push_back(GetLevelRec(i));
  if (known && !PrescribedLevelsDiffer(*known, recs, udrzba)) return;
  if (!Question("Aktualizovat předepsané vrstvy v souboru " + table + "?")) return;

  Ref<IGrfFile> file;
  if (!layer->ActiveFile(true, file) || !file) return;
  const TGrfIdt idt = TGrfIdt::Make(128, 0, 0, 0);
  const bool exists = file->ObjectExists(idt);
  Ref<INVLevels> levels;
  if (exists) levels = Ref<INVLevels>(dynamic_cast<INVLevels*>(file->ObjectRead(idt).get()));
  if (!levels) levels = MakeRef<TObjLevels>();
  PrescribeLevels(*levels, recs, udrzba);
  levels->SetIdt(idt);
  const bool written = exists ? file->ObjectReplace(levels, true) : file->ObjectInsert(levels, true);
  file = nullptr;
  if (!written) {
    // A refused write leaves the file as it was; the user hears of it rather than seeing nothing.
    WarnBox("Předepsané vrstvy v souboru " + table + " nejde zapsat!");
    return;
  }
  Env()->UpdateDefinition(database, table, 128, 0, 0);
  Env()->ActiveLevelsChanged();
}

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
