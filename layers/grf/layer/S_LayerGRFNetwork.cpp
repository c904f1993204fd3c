// The connection of the vector layer's objects to the networks of the map (street laps and
// crossings, address points, road laps, lighting devices) and the creation of objects along the
// street network. A connection locks the work objects, starts the network's connection mode and,
// when the user confirms, writes the chosen connection into every locked object through the
// application, as one block of the change archive. Every lock a connection takes is released on
// every way out: a cancel, a refusal of the application, a mode that cannot start, an object
// that cannot be read or written, an exception.
#include <exception>
#include <vector>

#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "layers/grf/layer/S_LayerGRFNetwork.h"
#include "layers/grf/layer/S_LayerGRFPlace.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapWindow.h"
#include "objects/I_ObjKinds.h"
#include "objects/I_ObjServices.h"
#include "objects/R_StreetLap.h"
#include "selection/S_SelectFile.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

struct TConnectDef {
  TDBAction Action;
  TOperatingModeType Mode;
  const char* LockDescription;
  const char* ArchiveCaption;
  const char* ProgressCaption;
  const std::vector<std::string>* Keys;
};

const TConnectDef& ConnectDef(int Kind) {
  static const TConnectDef Defs[] = {
      {dbaStnConnect, omStnConnect, "připojování k úseku ul. sítě", "připojit k úseku uliční sítě objekt",
       "připojuji k úsekům", &StnConnectKeys},
      {dbaAdrConnect, omAdrConnect, "změna adresy", "změna adresy", "změna adresy", &AdrConnectKeys},
      {dbaRdnConnect, omRdnConnect, "změna připojení k sil. úseku", "změna připojení k sil. úseku",
       "změna připojení", &RdnConnectKeys},
      {dbaLgtConnect, omLgtConnect, "změna světelného zařízení", "změna připojení k světelnému zařízení",
       "změna světelného zařízení", &LgtConnectKeys},
  };
  return Defs[Kind];
}

bool StreetLapWithCrossings(TGrfAppStreetLapMode M) {
  return M == rlAutoCross || M == rlUserCross || M == rlForceUserCross || M == rlNearAutoCross ||
         M == rlNearUserCross || M == rlNearForceUserCross;
}

bool StreetLapAllowsEmpty(TGrfAppStreetLapMode M) {
  return M == rlAuto || M == rlAutoCross || M == rlUser || M == rlUserCross || M == rlNearAuto ||
         M == rlNearAutoCross || M == rlNearUser || M == rlNearUserCross;
}

bool StreetLapForced(TGrfAppStreetLapMode M) {
  return M == rlForceUser || M == rlForceUserCross || M == rlNearForceUser || M == rlNearForceUserCross;
}

// The view modes the creation along the street network ends: fewer than the other commands'.
constexpr TOperatingModeTypes CreateByStnViewModes =
    ModeBit(omGrfSelect) | ModeBit(omZoom) | ModeBit(omMoveView) | ModeBit(omRotateView) | ModeBit(omScaleView) |
    ModeBit(omSkewView) | ModeBit(omMeasureDistance) | ModeBit(omIdent) | ModeBit(omFollowContour) |
    ModeBit(omGeodetic) | ModeBit(omGrfTran) | ModeBit(omGrfAlign) | ModeBit(omVideo);

IMapWindows* NetworkMapWindows() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  return gui ? gui->MapWindows() : nullptr;
}

// Draws the object into every map window; false when it cannot be drawn alone (an object without
// the windows' drawing contract), and the caller redraws the windows whole.
bool DrawInAllWindows(const Ref<IGrfObject>& Obj, bool Refresh) {
  Ref<IViewObject> view = QueryInterface<IViewObject>(Obj);
  IMapWindows* windows = NetworkMapWindows();
  if (!view || !windows) return false;
  for (int i = 0; i < 4; ++i)
    if (IMapWindow* w = windows->Window(i)) w->DrawObject(view, vdmNormal, Refresh);
  return true;
}

// The layer of a network by its kind; none while the layer manager has none.
Ref<ILayerComm> NetworkLayerOf(TLayerType Layer) {
  Ref<IMapObjServices> services = ObjServices();
  Ref<ILayerMgr> layers = services ? services->Layers() : nullptr;
  return layers ? layers->GetLayer(Layer) : nullptr;
}

// Runs on every way out unless dismissed.
class TNetExit {
public:
  explicit TNetExit(std::function<void()> Run) : FRun(std::move(Run)) {}
  ~TNetExit() {
    if (FRun) FRun();
  }
  void Dismiss() { FRun = nullptr; }
  TNetExit(const TNetExit&) = delete;
  TNetExit& operator=(const TNetExit&) = delete;

private:
  std::function<void()> FRun;
};

// Releases the temporary locks the list's objects still hold (each after a look at the lock
// table: one released already is left alone); a release that fails is a progress line.
void ReleaseListLocks(const Ref<ISelectFile>& List, const std::function<void(const TGrfIdt&, const std::string&)>& Fail) {
  Ref<ILockMgr> locks = GrfLockMgr();
  if (!List || !locks) return;
  const std::string db = List->DatabaseName();
  const std::string table = List->GrfTableName();
  std::vector<TGrfIdt> idts;
  List->ReadIdts(pmNone, "", "", [&](const TGrfIdt& Idt, double) { idts.push_back(Idt); });
  for (const TGrfIdt& idt : idts) {
    TLockRec rec{};
    const bool held = locks->Info(db, table, idt, rec) == ltTemporary;
    // The record's texts live in the access layer's slots until they are cleared.
    rec.TableName.Clear();
    rec.Description.Clear();
    if (held && !locks->Release(db, table, idt)) Fail(idt, locks->LastMsg());
  }
}

std::string NetworkKindName(int Kind) {
  const std::string name = DroKindName(Kind);
  return name.empty() ? "???" : name;
}

}  // namespace

// --- the locking of the mode objects ---------------------------------------------------------------

bool TLayerGRF::AcceptAndLock(TDBAction Action, const Ref<IGrfObject>& Obj, const Ref<ILockMgr>& Locks,
                              const std::string& Db, const std::string& Table, const std::string& Description,
                              bool IgnoreOwn) {
  std::string refusal;
  if (FAppInterface && !FAppInterface->AcceptObject(Action, Obj, refusal)) {
    AddProgressLine(false, refusal);
    return false;
  }
  if (Locks && !Locks->Acquire(Db, Table, Obj->Idt(), Description, IgnoreOwn)) {
    AddProgressLine(false, ObjectName(Obj) + " " + Locks->LastMsg());
    return false;
  }
  return true;
}

bool TLayerGRF::LockConnectObjects(TDBAction Action, const std::string& Description) {
  std::string why;
  if (FAppInterface && !FAppInterface->PrepareAction(Action, why)) {
    ShowMessage(dtWRN, why);
    return false;
  }
  FWork->WorkRefresh();
  const std::string db = WorkDatabaseName();
  const std::string table = WorkTableName();
  Ref<ILockMgr> locks = GrfLockMgr();
  const bool ignoreOwn = FGrfCfg && FGrfCfg->IgnoreOwnLock();
  if (WorkCount() == 1 && locks && !locks->Unlocked(db, table, WorkFirstIdt(), ignoreOwn)) {
    ShowMessage(dtWRN, ObjectName(table, WorkFirstIdt()) + " " + locks->LastMsg());
    return false;
  }
  FModeObjects = NewWorkObjectList();
  FConnectObj = nullptr;
  auto stop = [this] {
    ReleaseConnectLocks();
    FModeObjects = nullptr;
    FConnectObj = nullptr;
  };
  TReadResult r = lrError;
  try {
    r = FWork->WorkObjects(pmProgress, "Zamykám objekty", [&](const Ref<IGrfObject>& Obj) {
      if (!AcceptAndLock(Action, Obj, locks, db, table, Description, ignoreOwn)) return;
      FModeObjects->Insert(Obj->Idt(), 1.0);
      // The reader reuses its objects: the one kept for the mode is a copy.
      FConnectObj = Obj->DuplicateGrf();
      FConnectObj->SetLayerType(ltGrf);
      FConnectObj->SetTable(Obj->Table());
    }, false);
  } catch (...) {
    stop();
    throw;
  }
  // An interrupted or failed run starts no mode, and keeps none of the locks it took.
  if (r != lrOK || FModeObjects->Count() == 0 || !FConnectObj) {
    stop();
    return false;
  }
  return true;
}

void TLayerGRF::ReleaseConnectLocks() {
  ReleaseListLocks(FModeObjects, [this](const TGrfIdt& Idt, const std::string& Msg) {
    AddProgressLine(false, ObjectName(FModeObjects->GrfTableName(), Idt) + " " + Msg);
  });
}

// --- the connection commands ----------------------------------------------------------------------

void TLayerGRF::StnConnect() { ConnectStart(TConnectKind::ckStn); }
void TLayerGRF::AdrConnect() { ConnectStart(TConnectKind::ckAdr); }
void TLayerGRF::RdnConnect() { ConnectStart(TConnectKind::ckRdn); }
void TLayerGRF::LgtConnect() { ConnectStart(TConnectKind::ckLgt); }

void TLayerGRF::ConnectStart(TConnectKind Kind) {
  const TConnectDef& def = ConnectDef(static_cast<int>(Kind));
  if (!LockConnectObjects(def.Action, def.LockDescription)) return;
  // Whatever stops the command from here until the mode holds the objects releases their locks.
  TNetExit stop([this] {
    ReleaseConnectLocks();
    FModeObjects = nullptr;
    FConnectObj = nullptr;
    RedrawSelect();
  });
  TStreetLap streetLap;
  std::int32_t address = 0;
  TRoadLap roadLap;
  std::string inventory;
  if (FAppInterface) {
    bool go = true;
    switch (Kind) {
      case TConnectKind::ckStn: go = FAppInterface->BeforeStnConnect(FConnectObj, streetLap); break;
      case TConnectKind::ckAdr: go = FAppInterface->BeforeAdrConnect(FConnectObj, address); break;
      case TConnectKind::ckRdn: go = FAppInterface->BeforeRdnConnect(FConnectObj, roadLap); break;
      case TConnectKind::ckLgt: go = FAppInterface->BeforeLgtConnect(FConnectObj, inventory); break;
    }
    if (!go) return;
  }
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd || !omd->ModesDeactivate(grfplace::ViewModes)) return;
  // A network whose mode this program lacks cannot be connected to: the command ends here.
  if (!omd->ModeActivate(def.Mode, def.Action)) return;
  Ref<IOMConnect> mode = QueryInterface<IOMConnect>(omd->GetRunningMode(omd->ActiveMode()));
  if (!mode) {
    omd->ModeDeactivate(def.Mode);
    return;
  }
  const std::vector<std::uint16_t> levels = WorkLevels();
  auto level = [this](std::uint16_t L) { return FAppInterface ? FAppInterface->GetLevel(L) : TGrfAppLevelRec{}; };
  mode->SetGrfObject(FConnectObj);
  Ref<TLayerGRF> self(this);
  switch (Kind) {
    case TConnectKind::ckStn: {
      Ref<IOMStnConnect> stn = QueryInterface<IOMStnConnect>(mode);
      if (!stn) {
        omd->ModeDeactivate(def.Mode);
        return;
      }
      stn->SetStreetLap(streetLap);
      mode->PutCallBack([self](TDBAction A, bool Ok, const Ref<IGrfObject>& O) { self->StnConnectDone(A, Ok, O); });
      bool crossings = false, empty = false;
      for (std::uint16_t l : levels) {
        const TGrfAppLevelRec rec = level(l);
        crossings = crossings || StreetLapWithCrossings(rec.StreetLap);
        empty = empty || StreetLapAllowsEmpty(rec.StreetLap);
      }
      stn->SetAllowCrossings(crossings);
      stn->SetAllowModeObjects(true);
      mode->SetAllowEmpty(empty);
      break;
    }
    case TConnectKind::ckAdr: {
      Ref<IOMAdrConnect> adr = QueryInterface<IOMAdrConnect>(mode);
      if (!adr) {
        omd->ModeDeactivate(def.Mode);
        return;
      }
      adr->SetAddressId(address);
      mode->PutCallBack([self](TDBAction A, bool Ok, const Ref<IGrfObject>& O) { self->AdrConnectDone(A, Ok, O); });
      bool empty = false;
      for (std::uint16_t l : levels) empty = empty || level(l).Address == adAuto || level(l).Address == adUser;
      mode->SetAllowEmpty(empty);
      break;
    }
    case TConnectKind::ckRdn: {
      Ref<IOMRdnConnect> rdn = QueryInterface<IOMRdnConnect>(mode);
      if (!rdn) {
        omd->ModeDeactivate(def.Mode);
        return;
      }
      rdn->SetRoadLap(roadLap);
      mode->PutCallBack([self](TDBAction A, bool Ok, const Ref<IGrfObject>& O) { self->RdnConnectDone(A, Ok, O); });
      mode->SetAllowEmpty(true);
      break;
    }
    case TConnectKind::ckLgt: {
      Ref<IOMLgtConnect> lgt = QueryInterface<IOMLgtConnect>(mode);
      if (!lgt) {
        omd->ModeDeactivate(def.Mode);
        return;
      }
      lgt->SetInventoryNumber(inventory);
      mode->PutCallBack([self](TDBAction A, bool Ok, const Ref<IGrfObject>& O) { self->LgtConnectDone(A, Ok, O); });
      mode->SetAllowEmpty(true);
      break;
    }
  }
  stop.Dismiss();
  RedrawActiveSelect();
}

void TLayerGRF::StnConnectDone(TDBAction, bool Ok, const Ref<IGrfObject>& Obj) { ConnectDone(TConnectKind::ckStn, Ok, Obj); }
void TLayerGRF::AdrConnectDone(TDBAction, bool Ok, const Ref<IGrfObject>& Obj) { ConnectDone(TConnectKind::ckAdr, Ok, Obj); }
void TLayerGRF::RdnConnectDone(TDBAction, bool Ok, const Ref<IGrfObject>& Obj) { ConnectDone(TConnectKind::ckRdn, Ok, Obj); }
void TLayerGRF::LgtConnectDone(TDBAction, bool Ok, const Ref<IGrfObject>& Obj) { ConnectDone(TConnectKind::ckLgt, Ok, Obj); }

void TLayerGRF::ConnectDone(TConnectKind Kind, bool Ok, const Ref<IGrfObject>& Obj) {
  const TConnectDef& def = ConnectDef(static_cast<int>(Kind));
  // Cancelled, or objects the writing did not reach (unreadable, an exception): their locks go,
  // and what the command held goes with them.
  TNetExit finish([this] {
    ReleaseConnectLocks();
    FModeObjects = nullptr;
    FConnectObj = nullptr;
    RedrawActiveSelect();
  });
  if (!Ok || !Obj || !FModeObjects) return;
  // The objects' file is the one they were locked in, whatever the work is now.
  const std::string db = FModeObjects->DatabaseName();
  const std::string table = FModeObjects->GrfTableName();
  Ref<IArchiveMgr> archive;
  bool bracket = false;
  auto open = [&] {
    archive = TablesArchive();
    if (archive) archive->MemoryBegin(def.ArchiveCaption, db);
    if (FAppInterface) FAppInterface->BeginAction(def.Action);
    bracket = true;
  };
  TNetExit close([&] {
    if (!bracket) return;
    if (FAppInterface) FAppInterface->EndAction(def.Action);
    if (archive) archive->MemoryEnd();
  });
  // The road connection opens its bracket before the file, the others after it.
  if (Kind == TConnectKind::ckRdn) open();
  const int index = FGrfCfg ? FGrfCfg->GetFileIndex(table) : -1;
  Ref<IGrfFileCfg> fileCfg = index >= 0 ? FGrfCfg->GetFileCfg(index) : nullptr;
  Ref<IGrfFile> file =
      OpenFile("pracovní aplikační soubor", table, fileCfg ? fileCfg->Password() : FilePassword(table), false, true);
  if (!file) return;
  if (Kind != TConnectKind::ckRdn) open();
  Ref<ILockMgr> locks = GrfLockMgr();
  // The chosen connection as the mode hands it back.
  bool valid = true;
  const TStnLocation location = Kind == TConnectKind::ckStn ? GetStnLocation(*Obj, &valid) : TStnLocation{};
  std::int32_t addressId = 0;
  if (Kind == TConnectKind::ckAdr) {
    const std::string text = Obj->GetAppData("AddressId");
    valid = text.empty() || AppDataInt(text, addressId);
  }
  // Read first, written after: the list's reading joins the very table being written.
  std::vector<Ref<IGrfObject>> stored;
  FModeObjects->ReadObjects(pmProgress, def.ProgressCaption, "",
                            [&](const Ref<IGrfObject>& O) { stored.push_back(O->DuplicateGrf()); });
  for (const Ref<IGrfObject>& object : stored) {
    object->SetLayerType(ltGrf);
    object->SetTable(file->FetchFullName());
    const std::string name = ObjectName(object);
    const TGrfAppLevelRec rec = FAppInterface ? FAppInterface->GetLevel(object->Level()) : TGrfAppLevelRec{};
    std::string refusal;
    if (!valid) {
      refusal = name + " nelze připojit: chybný údaj připojení!";
    } else if (Kind == TConnectKind::ckStn) {
      if (location.Lap.IsCrossing() && !StreetLapWithCrossings(rec.StreetLap) && rec.StreetLap != rlNone)
        refusal = name + " nelze připojit ke křižovatce!";
      else if (location.Lap.IsNull() && StreetLapForced(rec.StreetLap))
        refusal = name + " nelze vymazat připojení!";
    } else if (Kind == TConnectKind::ckAdr) {
      if (addressId == 0 && rec.Address == adForceUser) refusal = name + " nelze vymazat adresu!";
    } else if (Kind == TConnectKind::ckRdn) {
      if (Obj->GetAppData("Junction1").empty()) refusal = name + " nelze vymazat připojení k silničnímu úseku!";
    } else if (Obj->GetAppData("InventoryNumber").empty() && rec.Address == adForceUser) {
      refusal = name + " nelze vymazat připojení!";
    }
    if (refusal.empty()) {
      Ref<IGrfObject> copy = object->DuplicateGrf();
      copy->SetLayerType(ltGrf);
      copy->SetTable(object->Table());
      for (const std::string& key : *def.Keys) copy->SetAppData(key, Obj->GetAppData(key));
      if (FAppInterface && !FAppInterface->DbAdmin(def.Action, copy, refusal)) {
        AddProgressLine(false, refusal);
      } else if (copy) {
        // The connection lives in the application's record, not in the object.
        for (const std::string& key : *def.Keys) copy->SetAppData(key, "");
        if (!file->ObjectReplace(copy, true)) AddProgressLine(true, name + " nelze zapsat");
      }
    } else {
      AddProgressLine(false, refusal);
    }
    // Written, refused or failed: the object's lock goes now.
    if (locks && !locks->Release(db, table, object->Idt())) AddProgressLine(false, name + " " + locks->LastMsg());
    FModeObjects->Delete(object->Idt());
  }
}

// --- the network steps of the creation chain -------------------------------------------------------

namespace {

const char* const LocateSubject = "Automatická lokalizace k uličnímu úseku či křižovatce\\Upozornění na nepřiřazení";

}  // namespace

bool TLayerGRF::StnConnectLocate(TDBAction Action, const Ref<IGrfObject>& Obj) {
  if (!Obj || !FAppInterface) return true;
  const TGrfAppStreetLapMode rule = FAppInterface->GetLevel(Obj->Level()).StreetLap;
  Ref<ILayerStn> street = QueryInterface<ILayerStn>(NetworkLayerOf(ltStn));
  if (rule == rlNone || !street || !street->HasNetwork()) return true;
  const bool crossings = StreetLapWithCrossings(rule);
  TStnLocation found;
  auto userMode = [&](bool AllowEmpty) {
    Ref<IMapOMD> omd = ViewOMD();
    Ref<IOMStnConnect> mode;
    if (omd && omd->ModeActivate(omStnConnect, Action))
      mode = QueryInterface<IOMStnConnect>(omd->GetRunningMode(omd->ActiveMode()));
    // Without the mode the object is created unconnected rather than lost.
    if (!mode) return true;
    Ref<TLayerGRF> self(this);
    mode->SetAllowModeObjects(false);
    mode->SetGrfObject(Obj);
    mode->PutCallBack([self](TDBAction A, bool Ok, const Ref<IGrfObject>& O) { self->AdrConnectCreate(A, Ok, O); });
    mode->SetStreetLap(found.Lap);
    mode->SetAllowCrossings(crossings);
    mode->SetAllowEmpty(AllowEmpty);
    return false;
  };
  switch (rule) {
    case rlAuto:
    case rlAutoCross:
      if (street->FindLocation(Obj, crossings, found))
        SetStnLocation(*Obj, found);
      else if (KeyedNotification)
        KeyedNotification(LocateSubject, "Nepodařilo se automaticky přiřadit objekt k uličnímu<br>úseku či křižovatce "
                                         "dle lokalizačních ploch!");
      return true;
    case rlUser:
    case rlUserCross:
    case rlForceUser:
    case rlForceUserCross:
      if (street->FindLocation(Obj, crossings, found) && street->AutoConnect()) {
        SetStnLocation(*Obj, found);
        return true;
      }
      return userMode(rule == rlUser || rule == rlUserCross);
    default: break;
  }
  // The near variants: the nearest crossing or lap within the object's "StnDist".
  const double distance = StnDistance(Obj->GetAppData("StnDist"));
  Obj->SetAppData("StnDist", "");
  bool any = crossings && street->NearCrossing(Obj->Origin(), distance, found);
  if (!any) {
    found = TStnLocation{};
    any = street->NearStreetLapObj(Obj, distance, found);
  }
  if (!any) found = TStnLocation{};
  if (rule == rlNearAuto || rule == rlNearAutoCross) {
    if (found.StreetNumber != 0)
      SetStnLocation(*Obj, found);
    else if (KeyedNotification)
      KeyedNotification(LocateSubject, "Nepodařilo se automaticky přiřadit objekt k uličnímu<br>úseku či křižovatce!");
    return true;
  }
  if (street->AutoConnect()) {
    SetStnLocation(*Obj, found);
    return true;
  }
  return userMode(rule == rlNearUser || rule == rlNearUserCross);
}

bool TLayerGRF::AdrConnectLocate(TDBAction Action, const Ref<IGrfObject>& Obj) {
  if (!Obj || !FAppInterface) return true;
  const TGrfAppAddressMode rule = FAppInterface->GetLevel(Obj->Level()).Address;
  Ref<ILayerAdr> addresses = QueryInterface<ILayerAdr>(NetworkLayerOf(ltAdr));
  if (rule == adNone || !addresses) return true;
  std::int32_t id = 0;
  const bool found = addresses->Locate(Obj->Origin(), id, 10.0);
  if (rule == adAuto || (found && addresses->AutoConnect())) {
    if (found) Obj->SetAppData("AddressId", std::to_string(id));
    return true;
  }
  Ref<IMapOMD> omd = ViewOMD();
  Ref<IOMAdrConnect> mode;
  if (omd && omd->ModeActivate(omAdrConnect, Action))
    mode = QueryInterface<IOMAdrConnect>(omd->GetRunningMode(omd->ActiveMode()));
  if (!mode) return true;
  Ref<TLayerGRF> self(this);
  mode->SetCreation(true);
  mode->SetGrfObject(Obj);
  mode->PutCallBack([self](TDBAction A, bool Ok, const Ref<IGrfObject>& O) { self->ConnectedCreate(A, Ok, O); });
  mode->SetAddressId(found ? id : 0);
  mode->SetAllowEmpty(rule == adUser);
  return false;
}

// --- the creation along the street network ---------------------------------------------------------

void TLayerGRF::CreationByStn() {
  if (!NetworkLayerOf(ltStn)) {
    ShowMessage(dtERR, "Mapová vrstva uliční sítě není aktivní!");
    return;
  }
  IMapWindows* windows = NetworkMapWindows();
  if (!windows || !windows->Active()) {
    ShowMessage(dtERR, "Není aktivní mapové okno!");
    return;
  }
  FWork->WorkRefresh();
  Ref<IGrfFile> file;
  if (!WorkFile(true, file) || !file) return;
  file = nullptr;
  std::string why;
  if (FAppInterface && !FAppInterface->PrepareAction(dbaCreateByStn, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  Ref<IGrfFileCfg> fileCfg = WorkFileCfg();
  if (!fileCfg || !FAppInterface) return;
  const std::uint16_t level = fileCfg->ActiveLevel();
  const std::uint8_t kind = fileCfg->ActiveKind();
  if (!KindIn(FAppInterface->GetLevel(level).Kinds, kind)) {
    ShowMessage(dtWRN, "Vrstva č. " + std::to_string(level) + " nedovoluje tvorbu objektu druhu " +
                           NetworkKindName(kind) + "!");
    return;
  }
  Ref<IGrfObject> obj = FAppInterface->ObjectForCreation(dbaCreateByStn, static_cast<TGrfKind>(kind), level);
  if (!obj) return;
  SetupDrawingForCreation(obj->Level(), obj->Kind());
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd) return;
  omd->ModesDeactivate(CreateByStnViewModes);
  if (!omd->ModeActivate(omCreateByStn, dbaCreateByStn) || omd->ActiveMode() != omCreateByStn) return;
  Ref<IOmCreateByStn> mode = QueryInterface<IOmCreateByStn>(omd->GetRunningMode(omCreateByStn));
  if (!mode) return;
  Ref<TLayerGRF> self(this);
  mode->SetGrfObject(obj);
  mode->SetOnDatabaseCreation([self](const Ref<IGrfObject>& O, std::string& LogText) {
    return self->CreationByStnInsert(O, LogText);
  });
  mode->SetOnDeleteObjects([self](const std::vector<TGrfIdt>& Idts) { self->CreationByStnDelete(Idts); });
}

bool TLayerGRF::CreationByStnInsert(const Ref<IGrfObject>& Obj, std::string& LogText) {
  LogText.clear();
  if (!Obj) return false;
  FWork->WorkRefresh();
  // Opened here rather than through the work file's messages: the reason goes to the mode.
  TJivError error;
  Ref<IGrfFile> file = TGrfFile::Open(WorkDatabaseName(), WorkTableName(), WorkPassword(), false, error);
  if (!file) {
    LogText = ObjectName(Obj) + " nelze uložit. Soubor " + Obj->Table().TableName + " nelze otevřít (" +
              JivErrorText(error) + ")";
    return false;
  }
  if (FAppInterface &&
      (!FAppInterface->MakeNewIdt(dbaCreateByStn, Obj, LogText) || !FAppInterface->AcceptChanges(dbaCreateByStn, Obj, LogText)))
    return false;
  Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin("tvorba objektu", file->FetchDatabaseName());
  if (FAppInterface) FAppInterface->BeginAction(dbaCreateByStn);
  Ref<IGrfObject> obj = Obj;
  bool stored = false;
  {
    TNetExit close([&] {
      if (FAppInterface) FAppInterface->EndAction(dbaCreateByStn);
      if (archive) archive->MemoryEnd();
    });
    if (FAppInterface && !FAppInterface->DbAdmin(dbaCreateByStn, obj, LogText)) return false;
    if (!obj) obj = Obj;
    for (const char* key :
         {"StreetNumber", "Crossing1", "Crossing2", "GID", "Locate.District", "Locate.Cadaster", "Locate.Sector"})
      obj->SetAppData(key, "");
    if (!file->ObjectInsert(obj, true)) {
      LogText = ObjectName(obj) + " nelze zapsat. (" + file->FetchLastErrorStr() + ")";
      return false;
    }
    stored = true;
  }
  file = nullptr;
  if (stored) {
    if (!DrawInAllWindows(obj, true)) RedrawMapWindows();
    if (FAppInterface) FAppInterface->AfterDatabaseCreation(dbaCreateByStn, obj);
  }
  return stored;
}

void TLayerGRF::CreationByStnDelete(const std::vector<TGrfIdt>& Idts) {
  // A command under way keeps its tables: they are put back afterwards.
  Ref<IGrfFile> keptGrf = FTranGrf;
  Ref<IDocumentLinkFile> keptDoc = FTranDoc;
  Ref<IGrfReminderLinks> keptRem = FTranRem;
  TNetExit restore([&] {
    FTranGrf = keptGrf;
    FTranDoc = keptDoc;
    FTranRem = keptRem;
  });
  FWork->WorkRefresh();
  if (!WorkFile(true, FTranGrf) || !FTranGrf) return;
  FTranDoc = WorkDocumentLinkFile();
  FTranRem = WorkReminderLinkFile();
  if (Idts.empty()) return;
  const std::string question = Idts.size() == 1
                                   ? "Vymazat objekt " + ObjectName(WorkTableName(), Idts.front()) + "?"
                                   : "Vymazat vybrané objekty (" + std::to_string(Idts.size()) + ")?";
  if (!Confirm || !Confirm("Tvorba podle liniové sítě\\Mazání objektu(ů)", question)) return;
  Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin("vymazat", WorkDatabaseName());
  if (FAppInterface) FAppInterface->BeginAction(dbaDelete);
  ProgressStart(pmProgress, static_cast<int>(Idts.size()), "Mazání objektů", "Chcete skutečně přerušit průběh?");
  TNetExit close([&] {
    if (FAppInterface) FAppInterface->EndAction(dbaDelete);
    if (archive) archive->MemoryEnd();
    ProgressDone();
  });
  Ref<ILayerStn> street = QueryInterface<ILayerStn>(NetworkLayerOf(ltStn));
  Ref<ISelectFile> selection = SelectFile();
  bool redraw = false;
  for (const TGrfIdt& idt : Idts) {
    if (idt.IsNull()) continue;
    std::string text;
    Ref<IGrfObject> obj = FTranGrf->ObjectReadGrf(idt, text);
    if (!obj) {
      AddProgressLine(true, text);
      continue;
    }
    obj->SetLayerType(ltGrf);
    obj->SetTable(WorkTable());
    bool deleted = false;
    try {
      deleted = DeleteWorkObject(obj);
    } catch (...) {
      // The deletion's own transaction of the records, links and object is not left open.
      Ref<IjivDatabase> database = FWork->WorkDatabase();
      if (database && database->TransactionInProgress()) database->TransactionRollback();
      throw;
    }
    if (deleted) {
      if (selection) selection->Delete(idt);
      redraw = true;
    }
    if (ProgressInterrupted()) break;
    // What the object covered on the map is the network again.
    if (street) {
      if (Ref<IGrfObject> lap = street->StreetLapObj(MakeStreetLap(obj->Store1(), obj->Store2()))) {
        lap->SetLabelDraw(false);
        redraw = !DrawInAllWindows(lap, false) || redraw;
      }
      for (const std::int32_t number : {obj->Store1(), obj->Store2()}) {
        Ref<IGrfObject> crossing = street->CrossingObj(number);
        if (!crossing) continue;
        if (Ref<IObjPoint> point = QueryInterface<IObjPoint>(crossing)) {
          point->SetYZoom(street->CrossingDisplaySize(crossing->Store1()));
          point->SetXZoom(point->YZoom());
        }
        crossing->SetLabelDraw(false);
        redraw = !DrawInAllWindows(crossing, false) || redraw;
      }
    }
    ProgressIncrement();
    if (ProgressInterrupted()) break;
  }
  // Where the objects cannot be drawn alone, the windows are drawn again whole: the deleted
  // objects go and the network under them comes back.
  if (redraw) RedrawMapWindows();
  RedrawSelect();
}

}  // namespace korvi
