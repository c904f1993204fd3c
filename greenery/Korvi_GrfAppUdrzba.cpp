// The maintenance hooks of the greenery application: what may be created where, and the rights on
// the maintenance areas' documents.
#include <algorithm>

#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_LockFile.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_Styles.h"
#include "greenery/Korvi_WorkTransaction.h"
#include "objects/R_GrfAttr.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_LayerGRFCfg.h"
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
  // A greenery file is drawn in the register's styles, which the style file must hold.
  if (!udrzba) InstallStyleDefinitions();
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
  // The update is one step of the change archive, as every change of a file is.
  Ref<IArchiveMgr> archive = Env()->Archive();
  if (archive) archive->MemoryBegin("aktualizace předepsaných vrstev", database);
  const bool written = exists ? file->ObjectReplace(levels, true) : file->ObjectInsert(levels, true);
  if (archive) archive->MemoryEnd();
  file = nullptr;
  if (!written) {
    // A refused write leaves the file as it was; the user hears of it rather than seeing nothing.
    WarnBox("Předepsané vrstvy v souboru " + table + " nejde zapsat!");
    return;
  }
  Env()->UpdateDefinition(database, table, 128, 0, 0);
  Env()->ActiveLevelsChanged();
}

void TKorviGrfAppInterface::AfterActivateApp() {
  InstallStyleDefinitions();
  TGrfAppInterface::AfterActivateApp();
}

void TKorviGrfAppInterface::InstallStyleDefinitions() {
  Ref<ILayerGrfApp> layer = Env() ? Env()->LayerGrf() : nullptr;
  Ref<IAsc> asc = Env() ? Env()->Asc() : nullptr;
  if (!layer || !asc) return;
  const std::string db = asc->GetDbProxy(altGrf);
  std::string msg;
  // A style file that the application server keeps for all workstations is written only where
  // this one may write it.
  if (!Env()->SyncTableAccess(db, "Styles", true, msg)) return;
  Ref<IGrfFile> file;
  if (!layer->StylesFile(false, file) || !file) return;
  std::vector<TGrfKind> kinds;
  std::string error;
  // What is written is one step of the change archive; a file that lacks nothing makes none.
  Ref<IArchiveMgr> archive = Env()->Archive();
  bool begun = false;
  bool written = false;
  try {
    written = KorviWriteStyleDefinitions(*file, kinds, error, [&] {
      if (archive) archive->MemoryBegin("definice vzhledu zeleně", db);
      begun = archive != nullptr;
    });
  } catch (...) {
    if (begun) archive->MemoryEnd();
    throw;
  }
  if (begun) archive->MemoryEnd();
  file = nullptr;
  if (!written) WarnBox(error);
  for (const TGrfKind kind : kinds) {
    if (kind == 134) {
      std::vector<std::int32_t> numbers;
      for (const TKorviLevelLook& l : KorviLevelLooks())
        if (l.PointDef != 0 && std::find(numbers.begin(), numbers.end(), l.PointDef) == numbers.end())
          numbers.push_back(l.PointDef);
      for (const std::int32_t n : numbers) Env()->UpdateDefinition(db, "Styles", kind, 0, n);
    } else {
      Env()->UpdateDefinition(db, "Styles", kind, 0, 0);
    }
  }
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

// --- the object actions on maintenance surfaces ---------------------------------------------------

bool TKorviGrfAppInterface::ActionExists(TDBAction Action) {
  switch (Action) {
    case dbaApp2:
    case dbaApp3:
      if (!Udrzba.OpenArea || !Udrzba.AreaDlg) return false;
      break;
    case dbaApp4:
      if (!Udrzba.OpenArea || !Udrzba.OperationsBrw) return false;
      break;
    case dbaApp5:
      if (!ActiveUdrzbaArea || !Udrzba.SetActiveArea) return false;
      break;
    case dbaApp6:
      if (!ActiveUdrzbaArea) return false;
      break;
    default: break;
  }
  return TGrfAppInterface::ActionExists(Action);
}

Ref<ILockMgr> TKorviGrfAppInterface::UdrzbaLockMgr() { return GrfLockMgr(); }

void TKorviGrfAppInterface::SelectionDelete(const TGrfIdt& Idt) {
  Ref<ILayerGrfState> state = QueryInterface<ILayerGrfState>(Env() ? Env()->LayerGrf() : nullptr);
  if (Ref<ISelectFile> selection = state ? state->SelectFile() : nullptr) selection->Delete(Idt);
}

std::unique_ptr<IKorviUdrzbaArea> TKorviGrfAppInterface::UdrzbaAreaOfSurface() {
  Ref<ILayerGrfApp> layer = Env() ? Env()->LayerGrf() : nullptr;
  if (!layer || !Udrzba.OpenArea) return nullptr;
  const TGrfIdt idt = layer->WorkFirstIdt();
  if (idt.Level != UdrzbaLevel) return nullptr;
  return Udrzba.OpenArea(layer->WorkDatabaseName(), layer->WorkTableName(), layer->WorkPassword(), idt.Specif);
}

void TKorviGrfAppInterface::InfoUdrzba() {
  // The area record is maintenance data: viewing it needs the maintenance view right, as the
  // maintenance lists do.
  if (!Env() || !Env()->HasRight("Brw\\Udrzba\\View")) {
    InfoBox("Nemáte právo prohlížet databázi oblastí údržby");
    return;
  }
  std::unique_ptr<IKorviUdrzbaArea> area = UdrzbaAreaOfSurface();
  if (area && Udrzba.AreaDlg) Udrzba.AreaDlg(*area, 2);
}

void TKorviGrfAppInterface::WithLockedUdrzbaArea(TDBAction Action, const std::function<void(IKorviUdrzbaArea&)>& Work) {
  std::string log;
  if (!AcceptAction(Action, log)) {
    WarnBox(log);
    return;
  }
  std::unique_ptr<IKorviUdrzbaArea> area = UdrzbaAreaOfSurface();
  if (!area) return;
  const std::string id = std::to_string(area->Id());
  const std::string db = area->DatabaseName();
  const std::string table = area->TableName();
  const TGrfIdt key = TGrfIdt::Make(0, 0, 0, area->Id());
  Ref<ILockMgr> locks = UdrzbaLockMgr();
  if (locks) {
    Ref<ILayerGrfCfgEx> cfg = QueryInterface<ILayerGrfCfgEx>(Env()->LayerGrf() ? Env()->LayerGrf()->Cfg() : nullptr);
    if (!locks->Acquire(db, table, key, "editace", !cfg || cfg->IgnoreOwnLock())) {
      WarnBox("Záznam údržby " + id + " " + locks->LastMsg());
      return;
    }
  }
  const auto release = [&] {
    if (locks && !locks->Release(db, table, key)) ErrorBox("Záznam údržby " + id + " " + locks->LastMsg());
  };
  try {
    Work(*area);
  } catch (...) {
    release();
    throw;
  }
  release();
}

void TKorviGrfAppInterface::EditUdrzba() {
  WithLockedUdrzbaArea(dbaApp3, [this](IKorviUdrzbaArea& Area) {
    if (Udrzba.AreaDlg && Udrzba.AreaDlg(Area, 1) && !Area.Write()) ErrorBox("Záznam se nepodařilo zapsat!");
  });
}

void TKorviGrfAppInterface::EditUdrzbaOperace() {
  WithLockedUdrzbaArea(dbaApp4, [this](IKorviUdrzbaArea& Area) {
    if (Udrzba.OperationsBrw) Udrzba.OperationsBrw(Area);
  });
}

void TKorviGrfAppInterface::NastavUdrzbuAktivni() {
  std::string log;
  if (!AcceptAction(dbaApp5, log)) {
    WarnBox(log);
    return;
  }
  Ref<ILayerGrfApp> layer = Env() ? Env()->LayerGrf() : nullptr;
  const TGrfIdt idt = layer ? layer->WorkFirstIdt() : TGrfIdt{};
  if (idt.Level == UdrzbaLevel && Udrzba.SetActiveArea) Udrzba.SetActiveArea(idt.Specif);
}

void TKorviGrfAppInterface::ZaraditObjektDoAktivniUdrzby() {
  std::string log;
  if (!AcceptAction(dbaApp6, log)) {
    WarnBox(log);
    return;
  }
  Ref<ILayerGrfApp> layer = Env() ? Env()->LayerGrf() : nullptr;
  if (!layer) return;
  const TGrfIdt idt = layer->WorkFirstIdt();
  const std::int32_t active = ActiveUdrzbaArea ? ActiveUdrzbaArea() : 0;
  if (idt.Level != UdrzbaLevel || active == 0 || active == idt.Specif) return;
  if (!Question("Skutečně změnit příslušnost plochy do aktivní údržby ?")) return;
  Ref<IGrfFile> file;
  if (!layer->WorkFile(true, file) || !file) return;
  Ref<IGrfObject> obj = file->ObjectReadGrf(idt);
  if (!obj) return;
  if (!AcceptObject(dbaApp6, obj, log)) {
    WarnBox(log);
    return;
  }
  struct TStep {
    Ref<IArchiveMgr> A;
    TStep(Ref<IArchiveMgr> Archive, const std::string& Database) : A(std::move(Archive)) {
      if (A) A->MemoryBegin("Záměna příslušnosti k údržbě", Database);
    }
    ~TStep() {
      if (A) A->MemoryEnd();
    }
  } step(Env()->Archive(), layer->WorkDatabaseName());
  // The surface is written under its new key before the old one goes, in one transaction of the
  // work database: a failed write leaves the surface as it was rather than deleted.
  const auto written = [this](const char* Step, bool Result) {
    return Result && (!OnUdrzbaWrite || OnUdrzbaWrite(Step));
  };
  TKorviWorkTransaction tran(file);
  TGrfIdt moved = idt;
  moved.Specif = active;
  obj->SetIdt(moved);
  bool ok = tran.Started();
  ok = ok && written("add", file->ObjectAdd(obj, true));
  ok = ok && written("delete", file->ObjectDelete(idt));
  ok = ok && written("commit", true) && tran.Commit();
  if (!ok) {
    tran.Rollback();
    ErrorBox("Plochu " + GrfIdtText(idt) + " se nepodařilo zařadit do aktivní údržby!");
    return;
  }
  SelectionDelete(idt);
}

}  // namespace korvi
