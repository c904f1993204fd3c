// The conversion and the reduction of the work objects by the vector layer, and its offset copies.
// A conversion replaces each object by a group of the plain objects it draws into in the active
// map window (symbols, styled lines and labels become editable primitives): the group enters the
// file and the object leaves it in one transaction, so that no converted object ever stays beside
// its group. A reduction thins the vertices of lines, areas and the lines and areas inside groups
// within the tolerances the user gives and rewrites (or, nothing left, deletes) each object in a
// transaction of its own. Each object is locked temporarily while it is rewritten, and the lock
// goes on every way out of its step.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/R_Conv.h"
#include "config/Ed_InputEdit.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/layer/I_OmEquidistantLine.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "layers/grf/layer/S_LayerGRFSteps.h"
#include "modes/edit/Tb_GrfCreate.h"
#include "objects/I_ObjServices.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Progress.h"
#include "ui/T_xForm.h"

namespace korvi {

namespace {

class TConvertExit {
public:
  explicit TConvertExit(std::function<void()> Run) : FRun(std::move(Run)) {}
  ~TConvertExit() {
    if (FRun) FRun();
  }
  TConvertExit(const TConvertExit&) = delete;
  TConvertExit& operator=(const TConvertExit&) = delete;

private:
  std::function<void()> FRun;
};

// The edit toolbar of the main window, which keeps the last tolerances of the reduction.
TtbGrfEdit* ReduceToolbar() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  return gui ? dynamic_cast<TtbGrfEdit*>(gui->FindToolBar(TtbGrfEdit::StaticClassName)) : nullptr;
}

bool Reducible(int Kind) { return Kind == 2 || Kind == 3 || Kind == 8; }

// Nothing of the object is left: its rectangle has shrunk to the origin.
bool NothingLeft(const Ref<IGrfObject>& Obj) {
  const TMapRectF r = Obj->Rect(0);
  const double eps = 0.0001;
  return std::abs(r.P1.X) < eps && std::abs(r.P1.Y) < eps && std::abs(r.P2.X) < eps && std::abs(r.P2.Y) < eps;
}

}  // namespace

// --- conversion -------------------------------------------------------------------------------------

void TLayerGRF::Convert() {
  std::string why;
  if (FAppInterface && !FAppInterface->PrepareAction(dbaConvert, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  IMapWindow* window = grfsteps::ActiveMapWindow();
  if (!window) {
    ShowMessage(dtWRN, "Pro konvertování objektu musí být aktivní alespoň jedno mapové okno!");
    return;
  }
  FWork->WorkRefresh();
  const int count = WorkCount();
  const std::string firstName = ObjectName(WorkTableName(), WorkFirstIdt());
  Ref<ILockMgr> locks = GrfLockMgr();
  if (count == 1 && locks &&
      !locks->Unlocked(WorkDatabaseName(), WorkTableName(), WorkFirstIdt(), FGrfCfg && FGrfCfg->IgnoreOwnLock())) {
    ShowMessage(dtWRN, firstName + " " + locks->LastMsg());
    return;
  }
  const std::string question = count == 1 ? "Konvertovat objekt " + firstName + "?"
                                          : "Konvertovat vybrané objekty (" + FormatNumber(count, 0, false) + ") " + "?";
  if (!Question || !Question(question)) return;
  if (!WorkFile(true, FTranGrf) || !FTranGrf) return;
  FTranDoc = WorkDocumentLinkFile();
  TConvertExit release([this] {
    FTranGrf = nullptr;
    FTranDoc = nullptr;
  });
  Ref<IMapProjection> projection = window->GetProjection();
  Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin("konverze objektu", WorkDatabaseName());
  if (FAppInterface) FAppInterface->BeginAction(dbaConvert);
  TConvertExit close([&] {
    if (FAppInterface) FAppInterface->EndAction(dbaConvert);
    if (archive) archive->MemoryEnd();
  });
  std::vector<TGrfIdt> made;
  const TReadResult r = FWork->WorkObjects(pmProgress, "Konverze objektů", [&](const Ref<IGrfObject>& Obj) {
    ConvertStep(Obj, projection, made);
  }, false);
  if (r == lrError) {
    ShowMessage(dtERR, "Chyba při čtení objektů");
  } else if (Ref<ISelectFile> sel = SelectFile()) {
    sel->Clear();
    for (const TGrfIdt& idt : made) sel->Insert(idt, 1.0);
  }
  FWork->WorkUpdate();
  RedrawMapWindows();
  RedrawSelect();
}

void TLayerGRF::ConvertStep(const Ref<IGrfObject>& Obj, const Ref<IMapProjection>& Projection,
                            std::vector<TGrfIdt>& Made) {
  if (!Obj) return;
  // The reader reuses its objects.
  Ref<IGrfObject> source = Obj->DuplicateGrf();
  source->SetLayerType(ltGrf);
  source->SetTable(WorkTable());
  const TGrfIdt idt = source->Idt();
  const std::string name = ObjectName(source);
  std::string why;
  if (FAppInterface && !FAppInterface->AcceptObject(dbaConvert, source, why)) {
    if (!why.empty()) AddProgressLine(false, name + " " + why);
    return;
  }
  auto group = MakeRef<tObjGroup>();
  group->SetLayerType(ltGrf);
  group->SetTable(source->Table());
  group->SetLevel(source->Level());
  group->SetSpecif(source->Specif());
  std::string groupName = name;
  grfsteps::TStepLock lock(GrfLockMgr(), WorkDatabaseName(), WorkTableName(), idt,
                           [&](const std::string& Msg) { AddProgressLine(false, groupName + " " + Msg); });
  if (!lock.Acquire("konverze druhu objektu", false)) {
    Ref<ILockMgr> locks = GrfLockMgr();
    AddProgressLine(false, name + " " + (locks ? locks->LastMsg() : std::string()));
    return;
  }
  // The group takes the object's labels (it has no styles of its own: given to the members, the
  // source's style would draw the plain objects as the symbol again) and its application data.
  group->SetLabels(source->Labels());
  for (const TGrfObjectList contour = source->ContourObjects(Projection, true, false); const Ref<IGrfObject>& m : contour)
    if (m) group->ObjectAdd(m);
  // An object that draws into nothing would be replaced by an empty group: it stays as it is.
  if (group->ObjectCount() == 0) {
    AddProgressLine(false, name + " se nevykresluje, nelze jej konvertovat!");
    return;
  }
  group->IdtHistoryClear();
  group->AddIdtHistory(source->IdtHistory());
  group->AddIdtHistory(idt);
  group->AppDataClear();
  for (int i = 0; i < source->AppDataCount(); ++i) group->AppDataAdd(source->GetAppDataFromIndex(i));
  Ref<IGrfObject> written = group;
  if (FAppInterface && !FAppInterface->MakeNewIdt(dbaConvert, written, why)) {
    if (!why.empty()) AddProgressLine(false, name + " " + why);
    return;
  }
  groupName = ObjectName(written);
  if (FAppInterface && !FAppInterface->AcceptChanges(dbaConvert, written, why)) {
    if (!why.empty()) AddProgressLine(false, groupName + " " + why);
    return;
  }
  grfsteps::TStepTransaction step(FWork->WorkDatabase());
  if (FAppInterface && !FAppInterface->DbAdmin(dbaConvert, written, why)) {
    if (!why.empty()) AddProgressLine(false, groupName + " " + why);
    return;
  }
  if (!written) return;
  groupName = ObjectName(written);
  if (!FTranGrf->ObjectInsert(written, true)) {
    AddProgressLine(true, groupName + " nelze zapsat!");
    return;
  }
  // The object and its group never stay side by side: the group goes again when the object
  // cannot leave.
  if (!FTranGrf->ObjectDelete(idt)) {
    AddProgressLine(true, groupName + " nelze vymazat!");
    step.Rollback();
    if (!step.Own()) FTranGrf->ObjectDelete(written->Idt());
    return;
  }
  if (FTranDoc && !FTranDoc->MoveDocLinks(idt, written->Idt())) {
    AddProgressLine(true, groupName + " chyba při přesunu vazeb na dokumentaci!");
    return;
  }
  if (!step.Commit()) {
    AddProgressLine(true, groupName + " nelze zapsat!");
    return;
  }
  Made.push_back(written->Idt());
}

// --- reduction --------------------------------------------------------------------------------------

void TLayerGRF::Reduce() {
  std::string why;
  if (FAppInterface && !FAppInterface->PrepareAction(dbaReduce, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  if (!grfsteps::ActiveMapWindow()) return;
  FWork->WorkRefresh();
  if (!WorkFile(true, FTranGrf) || !FTranGrf) return;
  FTranDoc = WorkDocumentLinkFile();
  TConvertExit release([this] {
    FTranGrf = nullptr;
    FTranDoc = nullptr;
    RedrawMapWindows();
    RedrawSelect();
  });
  if (TtbGrfEdit* bar = ReduceToolbar()) {
    FAreaMaxResize = bar->AreaMaxResize();
    FLineMaxResize = bar->LineMaxResize();
  }
  bool join = FElementsConstruct;
  double area = FAreaMaxResize, line = FLineMaxResize;
  bool confirmed = false;
  if (ReduceDialog) {
    confirmed = ReduceDialog(join, area, line);
  } else {
    TInputEditDlg dlg(MainForm());
    dlg.AddCheck("Spojit navazující elementy", join, 0);
    dlg.AddFloat("Max. změna plochy", 60, area, 2, 0, 1e9, 0.01, "m2", 0);
    dlg.AddFloat("Max. změna délky", 60, line, 3, 0, 1e9, 0.001, "m", 0);
    confirmed = dlg.Execute("Redukce bodů čáry");
  }
  if (!confirmed) return;
  // A negative tolerance would remove nothing and means nothing: it counts as none.
  FElementsConstruct = join;
  FAreaMaxResize = area > 0 ? area : 0;
  FLineMaxResize = line > 0 ? line : 0;
  Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin("redukce vrcholů", FTranGrf->FetchDatabaseName());
  if (FAppInterface) FAppInterface->BeginAction(dbaReduce);
  TConvertExit close([&] {
    if (FAppInterface) FAppInterface->EndAction(dbaReduce);
    if (archive) archive->MemoryEnd();
  });
  FWork->WorkObjects(pmProgress, "Redukuji objekty", [this](const Ref<IGrfObject>& Obj) { ReduceStep(Obj); }, false);
  FWork->WorkUpdate();
}

void TLayerGRF::ReduceStep(const Ref<IGrfObject>& Obj) {
  if (!Obj || !Reducible(Obj->Kind())) return;
  Ref<IGrfObject> source = Obj->DuplicateGrf();
  source->SetLayerType(ltGrf);
  source->SetTable(WorkTable());
  const TGrfIdt idt = source->Idt();
  const std::string name = ObjectName(source);
  std::string why;
  if (FAppInterface && !FAppInterface->AcceptObject(dbaReduce, source, why)) {
    if (!why.empty()) AddProgressLine(false, why);
    return;
  }
  Ref<IGrfObject> reduced = source->DuplicateGrf();
  std::string reducedName = name;
  grfsteps::TStepLock lock(GrfLockMgr(), WorkDatabaseName(), WorkTableName(), idt,
                           [&](const std::string& Msg) { AddProgressLine(false, reducedName + " " + Msg); });
  if (!lock.Acquire("redukce vrcholů", FGrfCfg && FGrfCfg->IgnoreOwnLock())) {
    Ref<ILockMgr> locks = GrfLockMgr();
    AddProgressLine(false, name + " " + (locks ? locks->LastMsg() : std::string()));
    return;
  }
  if (Ref<IGrfLine> l = QueryInterface<IGrfLine>(reduced))
    l->Reduce(FElementsConstruct, FLineMaxResize);
  else if (Ref<IGrfArea> a = QueryInterface<IGrfArea>(reduced))
    a->Reduce(FElementsConstruct, FAreaMaxResize);
  else if (Ref<IGrfGroup> g = QueryInterface<IGrfGroup>(reduced))
    g->Reduce(FElementsConstruct, FLineMaxResize, FAreaMaxResize);
  if (reduced->SameObject(source)) return;
  if (FAppInterface && !FAppInterface->AcceptChanges(dbaReduce, reduced, why)) {
    if (!why.empty()) AddProgressLine(false, why);
    return;
  }
  if (FAppInterface && !FAppInterface->DbAdmin(dbaReduce, reduced, why)) {
    if (!why.empty()) AddProgressLine(false, why);
    return;
  }
  if (!reduced) return;
  reducedName = ObjectName(reduced);
  if (!NothingLeft(reduced)) {
    if (!FTranGrf->ObjectReplace(reduced, true)) AddProgressLine(true, reducedName + " nejde zapsat!");
    return;
  }
  // Nothing of the object is left: it goes with its document links, or stays whole.
  grfsteps::TStepTransaction step(FWork->WorkDatabase());
  if (!FTranGrf->ObjectDelete(idt)) {
    AddProgressLine(true, reducedName + " nejde smazat!");
    return;
  }
  if (FTranDoc && !FTranDoc->DeleteDocLinks(idt)) {
    AddProgressLine(true, name + " chyba při mazání dokumentace!");
    return;
  }
  if (!step.Commit()) {
    AddProgressLine(true, reducedName + " nejde smazat!");
    return;
  }
  if (Ref<ISelectFile> sel = SelectFile()) sel->Delete(idt);
}

// --- offset copies ----------------------------------------------------------------------------------

void TLayerGRF::Equidistant() {
  std::string why;
  if (FAppInterface && !FAppInterface->PrepareAction(dbaEquidistant, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  FWork->WorkRefresh();
  Ref<IGrfFile> file;
  if (!WorkFile(true, file) || !file) return;
  TConvertExit closeFile([&] { file->Close(); });
  const TGrfIdt first = WorkFirstIdt();
  const TGrfAppLevelRec rec = FAppInterface ? FAppInterface->GetLevel(first.Level) : TGrfAppLevelRec{};
  if (rec.StreetLap != rlNone) {
    Ref<IMapObjServices> services = ObjServices();
    Ref<ILayerMgr> layers = services ? services->Layers() : nullptr;
    if (!layers || !layers->GetLayer(ltStn)) {
      ShowMessage(dtWRN, "Mapová vrstva liniové sítě není aktivní!");
      return;
    }
  }
  Ref<IGrfObject> source = file->ObjectReadGrf(first, why);
  if (!source) {
    ShowMessage(dtERR, why);
    return;
  }
  source->SetLayerType(ltGrf);
  source->SetTable(WorkTable());
  if (FAppInterface && !FAppInterface->AcceptObject(dbaEquidistant, source, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  Ref<IMapOMD> omd = ViewOMD();
  Ref<IOmEquidistantLine> mode;
  if (omd && omd->ModeActivate(omEquidistantLine, dbaEquidistant))
    mode = QueryInterface<IOmEquidistantLine>(omd->GetRunningMode(omEquidistantLine));
  // The dispatcher reported a mode it could not start; nothing was locked or written.
  if (!mode) return;
  Ref<TLayerGRF> self(this);
  mode->SetSourceObject(source);
  mode->SetCallBack([self](TDBAction A, bool Ok, const Ref<IGrfObject>& O) { self->EquidistantCreate(A, Ok, O); });
  mode->SetAllowAcceptObject(true);
}

void TLayerGRF::EquidistantCreate(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj) {
  if (!Ok || !Obj) return;
  std::string why;
  if (FAppInterface && !FAppInterface->MakeNewIdt(Action, Obj, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  StnConnectCreate(Action, true, Obj);
}

}  // namespace korvi
