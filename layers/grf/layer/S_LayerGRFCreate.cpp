// The creation of graphic objects by the vector layer and the writing of created and edited
// objects: the command that starts the editing mode of the active kind, the chain the mode calls
// back when the user finishes, and the two writes (a new object, an edited one), each one step of
// the change archive bracketed by the application's action.
#include <array>
#include <exception>

#include "base/R_Log.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapWindow.h"
#include "modes/M_OMD.h"
#include "modes/edit/I_OMEdit.h"
#include "modes/edit/O_CreateByStn.h"
#include "modes/edit/R_EditModes.h"
#include "objects/I_ObjServices.h"
#include "objects/R_ObjFactory.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

// The view modes a creation ends before its editing mode starts.
constexpr TOperatingModeTypes CreationViewModes =
    ModeBit(omGrfSelect) | ModeBit(omZoom) | ModeBit(omMoveView) | ModeBit(omRotateView) | ModeBit(omScaleView) |
    ModeBit(omSkewView) | ModeBit(omMeasureDistance) | ModeBit(omIdent) | ModeBit(omEquidistantLine) |
    ModeBit(omFollowContour) | ModeBit(omGeodetic) | ModeBit(omGrfTran) | ModeBit(omGrfAlign) | ModeBit(omVideo) |
    ModeBit(omStreetView) | ModeBit(omPanorama) | ModeBit(OmSetLocation);

// The editing mode that creates and edits an object of the kind; omNone for a kind without one.
TOperatingModeType EditModeOfKind(int Kind) {
  static constexpr std::array<TOperatingModeType, 10> Modes = {
      omNone,        omEditPoint,     omEditLine,    omEditArea,  omEditText,
      omEditEllipse, omEditDimension, omEditPicture, omEditGroup, omEditArc};
  return Kind >= 0 && Kind < static_cast<int>(Modes.size()) ? Modes[static_cast<std::size_t>(Kind)] : omNone;
}

// The running modes of these kinds are set up as editing modes of the new object.
bool IsEditMode(TOperatingModeType Mode) {
  return (Mode >= omEditPoint && Mode <= omEditGroup) || Mode == omSelectArea;
}

// The display name of a kind; "???" for a kind without one.
std::string KindName(int Kind) {
  const std::string name = DroKindName(Kind);
  return name.empty() ? "???" : name;
}

const char* const CreationAttribsSection = "GrfCreationAttribs\\Map";

// The street location that travels with an object to the application's record; it is not stored
// with the object.
void ClearStreetLocation(const Ref<IGrfObject>& Obj) {
  for (const char* key : {"StreetNumber", "Crossing1", "Crossing2", "GID"}) Obj->SetAppData(key, "");
}

IMapWindow* ActiveMapWindow() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  IMapWindows* windows = gui ? gui->MapWindows() : nullptr;
  return windows ? windows->Active() : nullptr;
}

// A layer of a network the creation connects objects to (the street network, the address
// points); none while the layer manager has none.
Ref<ILayerComm> NetworkLayer(TLayerType Layer) {
  Ref<IMapObjServices> services = ObjServices();
  Ref<ILayerMgr> layers = services ? services->Layers() : nullptr;
  return layers ? layers->GetLayer(Layer) : nullptr;
}

// Runs its action when it goes out of scope unless dismissed: the closing half of a bracket that
// must close on every way out, exceptions included.
class TOnExit {
public:
  explicit TOnExit(std::function<void()> Run) : FRun(std::move(Run)) {}
  ~TOnExit() { Close(); }
  void Dismiss() { FRun = nullptr; }
  void Close() {
    if (!FRun) return;
    auto run = std::move(FRun);
    FRun = nullptr;
    run();
  }
  TOnExit(const TOnExit&) = delete;
  TOnExit& operator=(const TOnExit&) = delete;

private:
  std::function<void()> FRun;
};

}  // namespace

// The creation attributes remembered in the session's store for the section of a kind, as the
// application's ObjectForCreation asks for them; false when none are remembered.
bool GrfCreationAttributes(const std::string& Section, TGrfAttrs& Attrs) {
  Ref<ICfgStorage> dyn = QueryInterface<ICfgStorage>(MapCfgDyn());
  const std::string prefix = std::string(CreationAttribsSection) + "\\";
  if (!dyn || Section.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string name = Section.substr(prefix.size());
  for (int kind = 1; kind <= 9; ++kind) {
    if (DroKindName(kind) != name) continue;
    Ref<IGrfObject> obj = QueryInterface<IGrfObject>(CreateMapObjectByKind(static_cast<TGrfKind>(kind)));
    if (!obj) return false;
    bool any = false;
    for (const auto& a : obj->GetAttributes())
      any = any || dyn->KeyExists(Section, std::string(GrfAttrDefs[a.Kind].Name));
    if (!any) return false;
    TGrfAttrFamilies all;
    all.set();
    obj->LoadAttributes(dyn, Section, all);
    Attrs = obj->GetAttributes();
    return true;
  }
  return false;
}

// --- the editing modes ----------------------------------------------------------------------------

void TLayerGRF::RegisterEditingModes() {
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd || omd.get() == FEditModesOMD) return;
  FEditModesOMD = omd.get();
  // The chain of running modes in the status bar names a mode started for an action by the
  // action's caption ("Tvorba objektu") rather than by its kind.
  SetModeActionCaption([](TDBAction Action) { return DbActionDef(Action).Caption; });
  try {
    RegisterEditModes(*omd);
    // The creation along the street network only where the application has the network.
    if (NetworkLayer(ltStn)) RegisterCreateByStnMode(*omd);
  } catch (const std::exception& e) {
    // The modes that came before the failing one stay registered; creation of the others reports
    // the missing mode when it is started.
    WriteLog(mtErr, std::string("TLayerGRF.RegisterEditingModes: ") + e.what());
  }
}

// --- creation -------------------------------------------------------------------------------------

void TLayerGRF::SetupDrawingForCreation(std::uint16_t Level, std::uint8_t Kind) {
  IMapWindow* window = ActiveMapWindow();
  // The work follows the selection, which may have changed since it was last asked.
  FWork->WorkRefresh();
  Ref<IGrfFileCfg> file = WorkFileCfg();
  if (!window || !FGrfCfg || !file) return;
  const int win = window->FetchWinID();
  auto ask = [this](const std::string& Key, const std::string& Text) { return Confirm && Confirm(Key, Text); };
  // Each question stands alone: a no leaves the later ones to be asked.
  if (!FGrfCfg->GetDraw(win) && ask("Tvorba/editace\\Zapnout zobrazování aplikační vrstvy",
                                    "Zapnout zobrazování mapové vrstvy aplikačních souborů?")) {
    FGrfCfg->SetDraw(win, true);
    LayerDisplayUpdate();
  }
  if (!file->GetDraw(win) && ask("Tvorba/editace\\Zapnout zobrazování aktivního aplikačního souboru",
                                 "Zapnout zobrazování aplikačního souboru " + file->TableName() + "?")) {
    file->SetDraw(win, true);
    LayerDisplayUpdate();
  }
  if (!file->GetLevelCfg(Level, win, lcDraw)) {
    Ref<INVLevels> levels = WorkLevelObj();
    const std::string name = levels ? levels->GetLevelShortName(Level, "???", true) : "???";
    if (ask("Tvorba/editace\\Zapnout zobrazení vrstvy", "Zapnout zobrazování vrstvy č. " + name + "?")) {
      file->SetLevelCfg(Level, win, lcDraw, true);
      LayerDisplayUpdate();
    }
  }
  if (!file->GetKindDraw(Kind, win) &&
      ask("Tvorba/editace\\Zapnout zobrazení druhu", "Zapnout zobrazování druhu " + KindName(Kind) + "?")) {
    file->SetKindDraw(Kind, win, true);
    LayerDisplayUpdate();
  }
}

void TLayerGRF::GrfCreation(TDBAction Action) {
  if (Action != dbaCreate && Action != dbaPresetCreate) {
    ShowMessage(dtERR, "GrfCreation: Použito pro akci " + DbActionDef(Action).Name);
    return;
  }
  if (!ActiveMapWindow()) {
    ShowMessage(dtERR, "Není aktivní mapové okno!");
    return;
  }
  FWork->WorkRefresh();
  Ref<IGrfFileCfg> fileCfg = WorkFileCfg();
  Ref<IGrfFile> file;
  if (!WorkFile(true, file) || !file || !fileCfg) return;
  file = nullptr;  // opened to report a missing file; the write opens it again
  if (!FAppInterface) return;
  std::string why;
  if (!FAppInterface->PrepareAction(Action, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  Ref<IGrfObject> obj = FAppInterface->ObjectForCreation(Action, fileCfg->ActiveKind(), fileCfg->ActiveLevel());
  if (!obj) return;
  if (obj->Level() == 0) {
    ShowMessage(dtWRN, "Nenalezena aktivní vrstva pro tvorbu objektu!");
    return;
  }
  const TGrfAppLevelRec rec = FAppInterface->GetLevel(obj->Level());
  if (obj->Kind() > 15 || !KindIn(rec.Kinds, obj->Kind())) {
    ShowMessage(dtWRN, "Vrstva č. " + std::to_string(obj->Level()) + " nedovoluje tvorbu objektu druhu " +
                           KindName(obj->Kind()) + "!");
    return;
  }
  if (!FAppInterface->MakeNewIdt(Action, obj, why)) {
    ShowMessage(dtERR, why);
    return;
  }
  SetupDrawingForCreation(obj->Level(), obj->Kind());
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd || !omd->ModesDeactivate(CreationViewModes)) return;
  const TOperatingModeType mode = EditModeOfKind(obj->Kind());
  // A kind without an editing mode cannot be drawn by the user: the command ends at its box.
  if (mode == omNone) {
    ShowMessage(dtERR, "Tvorba druhu " + KindName(fileCfg->ActiveKind()) + " není implementována!");
    return;
  }
  // A mode the dispatcher cannot start has been reported by the dispatcher.
  if (!omd->ModeActivate(mode, Action)) return;
  const TOperatingModeType active = omd->ActiveMode();
  if (!IsEditMode(active)) return;
  Ref<IOMEdit> edit = QueryInterface<IOMEdit>(omd->GetRunningMode(active));
  if (!edit) return;
  edit->SetGrfObject(obj);
  edit->SetAllowEditAttributes(rec.AllowEditAttributes ||
                               !FAppInterface->GetStyleThemeExists(FGrfCfg ? FGrfCfg->ActiveStyleTheme() : 0));
  edit->SetAllowEditParams(rec.AllowEditParams);
  edit->SetAllowMoreElements(rec.AllowMoreElements);
  edit->SetAllowAcceptObject(true);
  // The mode keeps the layer while it may still call back.
  Ref<TLayerGRF> self(this);
  edit->PutCallBack([self](TDBAction A, bool Ok, const Ref<IGrfObject>& O) { self->StnConnectCreate(A, Ok, O); });
  FAppInterface->ModifyOMGrfCreation(edit->FetchGrfObject(), edit);
  edit->StartMemory();
  RedrawActiveSelect();
}

void TLayerGRF::RememberCreationAttributes(const Ref<IGrfObject>& Obj) {
  Ref<IMapCfgStorage> dyn = MapCfgDyn();
  Ref<ICfgStorage> store = QueryInterface<ICfgStorage>(dyn);
  if (!dyn || !store || !Obj) return;
  Obj->SaveAttributes(store, std::string(CreationAttribsSection) + "\\" + KindName(Obj->Kind()));
  dyn->WriteInteger(CreationAttribsSection, "LastKind", Obj->Kind());
}

void TLayerGRF::RedrawActiveSelect() {
  if (IMapWindow* window = ActiveMapWindow()) window->RedrawSelect();
}

void TLayerGRF::StnConnectCreate(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj) {
  if (!Ok || !Obj) {
    RedrawActiveSelect();
    return;
  }
  RememberCreationAttributes(Obj);
  // The street place the level asks for; the street connection mode, when it takes the object
  // over, goes on with AdrConnectCreate itself.
  if (!StnConnectLocate(Action, Obj)) return;
  AdrConnectCreate(Action, true, Obj);
}

void TLayerGRF::AdrConnectCreate(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj) {
  if (!Ok || !Obj) {
    RedrawActiveSelect();
    return;
  }
  // The address point the level asks for; the address connection mode, when it takes the object
  // over, goes on with ConnectedCreate itself.
  if (!AdrConnectLocate(Action, Obj)) return;
  ConnectedCreate(Action, Ok, Obj);
}

void TLayerGRF::ConnectedCreate(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj) {
  RedrawActiveSelect();
  if (Ok && Obj && FAppInterface) FAppInterface->BeforeDatabaseCreation(Action, Obj);
}

// --- the writes -----------------------------------------------------------------------------------

void TLayerGRF::DatabaseCreation(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj) {
  if (!Ok || !Obj) return;
  // A write of another operation under way keeps its table: it is put back afterwards.
  Ref<IGrfFile> kept = FTranGrf;
  TOnExit restore([&] { FTranGrf = kept; });
  FWork->WorkRefresh();
  if (!WorkFile(true, FTranGrf) || !FTranGrf) return;
  const std::string db = FTranGrf->FetchDatabaseName();
  const std::string table = FTranGrf->FetchTableName();
  Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin("tvorba objektu", db);
  if (FAppInterface) FAppInterface->BeginAction(Action);
  TOnExit close([&] {
    if (FAppInterface) FAppInterface->EndAction(Action);
    if (archive) archive->MemoryEnd();
  });
  Ref<IGrfObject> obj = Obj;
  std::string why;
  bool accepted = true;
  if (FAppInterface) {
    // The application sees the new object as the only work object while it writes its record.
    FWork->WorkActivate("DatabaseCreation", table, FTranGrf->FetchPassword(), obj->Idt());
    TOnExit pop([&] { FWork->WorkDeactivate("DatabaseCreation"); });
    accepted = FAppInterface->DbAdmin(Action, obj, why);
  }
  if (!obj) obj = Obj;
  if (!accepted) {
    ShowMessage(dtWRN, why);
    return;
  }
  ClearStreetLocation(obj);
  if (!FTranGrf->ObjectInsert(obj, true)) {
    ShowMessage(dtERR, ObjectName(obj) + " nelze zapsat. (" + FTranGrf->FetchLastErrorStr() + ")");
    return;
  }
  // A label the user places goes through the label mode first, which finishes the creation.
  if (LabelPlaceStart(Action, obj, FTranGrf)) {
    close.Dismiss();
    return;
  }
  close.Close();
  FTranGrf = nullptr;
  Ref<IGrfFileCfg> active = FGrfCfg ? FGrfCfg->ActiveFileCfg() : nullptr;
  IMapWindow* window = ActiveMapWindow();
  obj->SetLabelDraw(active && active->GetLabelDraw(window ? window->FetchWinID() : 0));
  RedrawMapWindows();
  if (FAppInterface) FAppInterface->AfterDatabaseCreation(Action, obj);
}

void TLayerGRF::DatabaseUpdate(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj) {
  // The table the edit opened is released on every way out; an update without one (an editor of
  // its own) opens the object's file here.
  TOnExit release([&] { FTranGrf = nullptr; });
  if (!Obj) return;
  const std::string objTable = Obj->Table().TableName;
  const int index = FGrfCfg ? FGrfCfg->GetFileIndex(objTable) : -1;
  if (index < 0) {
    ShowMessage(dtERR, ObjectName(Obj) + " nelze uložit. Soubor " + objTable + " není v tabulce připojených souborů!");
    return;
  }
  if (!FTranGrf) {
    Ref<IGrfFileCfg> fc = FGrfCfg->GetFileCfg(index);
    FTranGrf =
        OpenFile("pracovní aplikační soubor", objTable, fc ? fc->Password() : FilePassword(objTable), false, true);
    if (!FTranGrf) return;
  }
  const std::string db = FTranGrf->FetchDatabaseName();
  const std::string table = FTranGrf->FetchTableName();
  const TGrfIdt idt = Obj->Idt();
  Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin("editace grafiky objektu", db);
  if (FAppInterface) FAppInterface->BeginAction(dbaGrfEdit);
  TOnExit close([&] {
    if (FAppInterface) FAppInterface->EndAction(dbaGrfEdit);
    if (archive) archive->MemoryEnd();
  });
  Ref<ILockMgr> locks = GrfLockMgr();
  // The edit's lock goes whatever became of the object: a failed write or read must not leave
  // the object locked for everybody else.
  auto releaseLock = [&](const std::string& Name) {
    if (locks && !locks->Release(db, table, idt)) ShowMessage(dtERR, Name + " " + locks->LastMsg());
  };
  Ref<IGrfObject> obj = Obj;
  std::string why;
  if (Ok) {
    RememberCreationAttributes(obj);
    // The street location of the automatic rules is renewed by the street network layer; without
    // one that can, the object keeps what it has.
    if (FAppInterface) {
      const TGrfAppLevelRec rec = FAppInterface->GetLevel(obj->Level());
      if (rec.StreetLap != rlNone && NetworkLayer(ltStn))
        WriteLog(mtWrn, "TLayerGRF.DatabaseUpdate: the street network layer offers no location search");
      try {
        Ok = FAppInterface->DbAdmin(dbaGrfEdit, obj, why);
      } catch (...) {
        releaseLock(ObjectName(Obj));
        throw;
      }
      if (!obj) obj = Obj;
      if (!Ok) ShowMessage(dtWRN, why);
    }
  }
  if (Ok) {
    if (!why.empty()) ShowMessage(dtINF, why);
    ClearStreetLocation(obj);
    if (!FTranGrf->ObjectReplace(obj, true)) {
      ShowMessage(dtERR, ObjectName(obj) + " nelze přepsat. (" + FTranGrf->FetchLastErrorStr() + ")");
      releaseLock(ObjectName(obj));
      return;
    }
  } else {
    std::string readError;
    Ref<IGrfObject> stored = FTranGrf->ObjectReadGrf(idt, readError);
    if (!stored) {
      ShowMessage(dtERR, readError);
      releaseLock(ObjectName(obj));
      return;
    }
    stored->SetLayerType(ltGrf);
    stored->SetTable(obj->Table());
    obj = stored;
  }
  releaseLock(ObjectName(obj));
  SetEditLabelDraw(obj);
  RedrawMapWindows();
  close.Close();
  release.Close();
  if (Ok && FAppInterface) FAppInterface->AfterDatabaseUpdate(Action, obj);
}

}  // namespace korvi
