#include "greenery/Korvi_EditHost.h"

#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "layers/grf/layer/S_LayerGRFPlace.h"
#include "mapview/I_MapViewMgrs.h"
#include "modes/edit/I_OMEdit.h"
#include "modes/edit/O_EditArea.h"
#include "modes/edit/O_EditLine.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

class TKorviMapEditHost : public IKorviEditHost {
public:
  explicit TKorviMapEditHost(std::function<Ref<TLayerGRF>()> Layer) : FLayer(std::move(Layer)) {}

  std::vector<TGrfIdt> WorkSelection() override {
    std::vector<TGrfIdt> idts;
    if (Ref<TLayerGRF> l = FLayer())
      l->Work().WorkObjects(pmNone, "", [&](const Ref<IGrfObject>& Obj) { idts.push_back(Obj->Idt()); }, false);
    return idts;
  }
  void SelectionClear() override {
    if (Ref<ISelectFile> s = Selection()) s->Clear();
  }
  void SelectionInsert(const TGrfIdt& Idt) override {
    if (Ref<ISelectFile> s = Selection()) s->Insert(Idt, 0);
  }
  void SelectionDelete(const TGrfIdt& Idt) override {
    if (Ref<ISelectFile> s = Selection()) s->Delete(Idt);
  }
  std::string ObjectName(const Ref<IGrfObject>& Obj) override {
    Ref<TLayerGRF> l = FLayer();
    return l ? l->ObjectName(Obj) : GrfIdtText(Obj->Idt());
  }

  bool LockAcquire(const TGrfIdt& Idt, const std::string& Description) override {
    Ref<TLayerGRF> l = FLayer();
    Ref<ILockMgr> locks = GrfLockMgr();
    if (!l || !locks) return true;  // no lock manager: nobody else to keep out
    Ref<TLayerGrfCfg> cfg = l->GrfCfg();
    return locks->Acquire(l->WorkDatabaseName(), l->WorkTableName(), Idt, Description, cfg && cfg->IgnoreOwnLock());
  }
  bool LockRelease(const TGrfIdt& Idt) override {
    Ref<TLayerGRF> l = FLayer();
    Ref<ILockMgr> locks = GrfLockMgr();
    return !l || !locks || locks->Release(l->WorkDatabaseName(), l->WorkTableName(), Idt);
  }
  std::string LockLastMsg() override {
    Ref<ILockMgr> locks = GrfLockMgr();
    return locks ? locks->LastMsg() : std::string();
  }

  bool ModesDeactivate() override {
    Ref<IMapOMD> omd = ViewOMD();
    return omd && omd->ModesDeactivate(grfplace::ViewModes);
  }
  void EditStart(TDBAction Action, const Ref<IGrfObject>& Obj, bool AllowMoreElements, bool AllowSplit,
                 TKorviEditFinished Finished) override {
    Ref<IMapOMD> omd = ViewOMD();
    const bool line = Obj && Obj->Kind() == 2;
    const TOperatingModeType kind = line ? omEditLine : omEditArea;
    if (!omd || !Obj || !omd->ModeActivate(kind, Action)) {
      // The mode did not start: the work ends as a cancelled edit, which gives its locks back.
      if (Finished) Finished(false, Obj);
      return;
    }
    Ref<IOMEdit> edit = QueryInterface<IOMEdit>(omd->GetRunningMode(kind));
    if (!edit) {
      omd->ModeDeactivate(kind);
      if (Finished) Finished(false, Obj);
      return;
    }
    edit->SetGrfObject(Obj);
    edit->PutCallBack([F = std::move(Finished)](TDBAction, bool Ok, const Ref<IGrfObject>& O) {
      if (F) F(Ok, O);
    });
    edit->SetAllowMoreElements(AllowMoreElements);
    edit->SetAllowSplit(AllowSplit);
    edit->SetAllowAcceptObject(true);
    // A split starts with the knife in hand.
    if (AllowSplit) {
      if (Ref<IOMEditLine> l = QueryInterface<IOMEditLine>(edit)) l->SetMode(elmCut);
      if (Ref<IOMEditArea> a = QueryInterface<IOMEditArea>(edit)) a->PutMode(eamCut);
    }
    edit->StartMemory();
    FEdit = edit;
  }
  void EditReduce() override {
    if (Ref<IOMEditLine> l = QueryInterface<IOMEditLine>(FEdit)) l->Reduce(true, 0);
    else if (Ref<IOMEditArea> a = QueryInterface<IOMEditArea>(FEdit)) a->Reduce(true, 0);
  }

  bool DeleteDocumentLinks(const TGrfIdt& Idt) override {
    Ref<TLayerGRF> l = FLayer();
    if (!l) return true;
    // Without the documents module the file has no links to delete.
    Ref<IDocumentLinkFile> links = l->WorkDocumentLinkFile();
    return !links || !links->AnyDoc(Idt) || links->DeleteDocLinks(Idt);
  }
  void JustEditedAdd(const TGrfIdt& Idt) override {
    if (Ref<TLayerGRF> l = FLayer()) l->JustEditedObjectAdd(Idt);
  }
  void JustEditedClear() override {
    if (Ref<TLayerGRF> l = FLayer()) l->JustEditedObjectClear();
  }
  void Redraw(const Ref<IGrfObject>&) override { RefreshMaps(); }
  void RefreshMaps() override {
    if (Ref<TLayerGRF> l = FLayer()) l->RedrawMapWindows();
  }
  void ErrorBox(const std::string& Text) override { MessageError(Text); }
  void WarningBox(const std::string& Text) override { MessageWarning(Text); }
  bool Confirm(const std::string& Key, const std::string& Text) override { return MapMsgConfirm(Key, Text, false); }
  void Report(const std::string& Text) override { MessageWarning(Text); }

private:
  Ref<ISelectFile> Selection() {
    Ref<TLayerGRF> l = FLayer();
    return l ? l->SelectFile() : nullptr;
  }

  std::function<Ref<TLayerGRF>()> FLayer;
  Ref<IOMEdit> FEdit;  // the editing mode the last start handed the object to
};

}  // namespace

std::unique_ptr<IKorviEditHost> KorviMapEditHost(std::function<Ref<TLayerGRF>()> Layer) {
  return std::make_unique<TKorviMapEditHost>(std::move(Layer));
}

}  // namespace korvi
