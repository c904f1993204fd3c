// The transformation of the work objects by the vector layer: the objects are locked and handed to
// the transformation mode, which hands back one affine transformation; the layer carries every
// object through it and writes it as one step of the change archive, bracketed by the
// application's action, and releases every lock it took on every way out.
//
// A move of a selection runs in three phases, each one transaction of the work database (the
// temporary lock table lives in it too): the temporary locks of all objects, then the writes of
// all objects and their records, then the release of all locks. A selection of thousands of
// objects thus costs three commits instead of one or more per object, and a write that fails
// takes the whole writing phase back: no object is lost, doubled or half-moved, and the error line
// names the object. Per object the protocol stays what it was: the application's acceptance and
// a temporary lock (an object another user holds is left out with the lock manager's words), the
// mode, one archive block and the application's action around the writes with DbAdmin per
// object, the release of the locks on every way out and the redraw.
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "layers/grf/layer/S_LayerGRFSteps.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapWindow.h"
#include "modes/edit/O_GrfTran.h"
#include "objects/I_ObjServices.h"
#include "objects/R_GrfObjectOf.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

// The view modes a transformation ends before its own mode starts.
constexpr TOperatingModeTypes TranViewModes =
    ModeBit(omGrfSelect) | ModeBit(omZoom) | ModeBit(omMoveView) | ModeBit(omRotateView) | ModeBit(omScaleView) |
    ModeBit(omSkewView) | ModeBit(omMeasureDistance) | ModeBit(omIdent) | ModeBit(omEquidistantLine) |
    ModeBit(omFollowContour) | ModeBit(omGeodetic) | ModeBit(omGrfTran) | ModeBit(omGrfAlign) | ModeBit(omVideo) |
    ModeBit(omStreetView) | ModeBit(omPanorama) | ModeBit(OmSetLocation);

IMapWindow* TranActiveWindow() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  IMapWindows* windows = gui ? gui->MapWindows() : nullptr;
  return windows ? windows->Active() : nullptr;
}

Ref<IMapProjection> TranProjection() {
  IMapWindow* w = TranActiveWindow();
  return w ? w->GetProjection() : nullptr;
}

// The object's drawn contour at the angle; its basic contour where no window gives a projection.
TMapRectF ObjectRect(const Ref<IGrfObject>& Obj, const TGrfDrawCfg& Cfg, float Angle) {
  if (Ref<IMapProjection> pr = TranProjection()) return Obj->ContourRect(pr, Cfg, Angle);
  return LinesRect(Obj->BasicContour(), Angle);
}

// Whether the object is under a temporary lock (the command's own, which it may release).
bool HeldTemporarily(ILockMgr& Locks, const std::string& Db, const std::string& Table, const TGrfIdt& Idt) {
  TLockRec rec{};
  const bool held = Locks.Info(Db, Table, Idt, rec) == ltTemporary;
  // The record's texts live in the access layer's slots until they are cleared.
  rec.TableName.Clear();
  rec.Description.Clear();
  return held;
}

}  // namespace

void TLayerGRF::Transformation() {
  std::string why;
  if (FAppInterface && !FAppInterface->PrepareAction(dbaTran, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  FWork->WorkRefresh();
  if (!WorkFile(true, FTranGrf) || !FTranGrf) return;
  const std::string db = WorkDatabaseName();
  const std::string table = WorkTableName();
  Ref<ILockMgr> locks = GrfLockMgr();
  const bool ignoreOwn = FGrfCfg && FGrfCfg->IgnoreOwnLock();
  if (WorkCount() == 1 && locks && !locks->Unlocked(db, table, WorkFirstIdt(), ignoreOwn)) {
    ShowMessage(dtWRN, ObjectName(table, WorkFirstIdt()) + " " + locks->LastMsg());
    FTranGrf = nullptr;
    return;
  }
  FTranObjs = MakeRef<TMapObjects>();
  FTranCfg = TGrfDrawCfg{};
  GetDrawCfg("", WorkTable(), FTranCfg);
  Ref<IMapProjection> pr = TranProjection();
  const float angle = pr ? -pr->Rotation() : 0.0f;
  FTranRect = TMapRectF{{}, {}, angle};
  const bool single = WorkCount() <= (FGrfCfg ? FGrfCfg->MaxDrawEditedCount() : 100);
  TReadResult r = lrError;
  try {
    r = LockTranObjects(dbaTran, "grafická trasformace", [&](const Ref<IGrfObject>& kept) {
      // The locking run hands over its own copies of the reader's objects; the mode keeps them.
      FTranObjs->Add(kept);
      FTranRect = MapRectUnion(FTranRect, ObjectRect(kept, FTranCfg, angle));
      if (single) JustEditedObjectAdd(kept->Idt());
    });
  } catch (...) {
    FTranObjs = nullptr;
    FTranGrf = nullptr;
    throw;
  }
  Ref<IMapOMD> omd = ViewOMD();
  Ref<IOMGrfTran> mode;
  if (r == lrOK && FTranObjs->Count() > 0 && omd && omd->ModesDeactivate(TranViewModes) &&
      omd->ModeActivate(omGrfTran, dbaTran))
    mode = QueryInterface<IOMGrfTran>(omd->GetRunningMode(omGrfTran));
  if (!mode) {
    // Whatever stopped the command, no lock it took stays behind.
    JustEditedObjectClear();
    UnlockTranObjects();
    FTranObjs = nullptr;
    FTranGrf = nullptr;
    RedrawSelect();
    return;
  }
  Ref<TLayerGRF> self(this);
  mode->PutCallBack([self](TDBAction A, bool Ok, const TTransformation& T) { self->TranSave(A, Ok, T); });
  mode->Assign(FTranObjs, FTranCfg, FTranRect);
  mode->SetAllowAcceptObject(true);
  RedrawMapWindows();
  RedrawSelect();
}

void TLayerGRF::TranSave(TDBAction Action, bool Ok, const TTransformation& Tran) {
  JustEditedObjectClear();
  if (Ok && FTranGrf && FTranObjs) {
    const std::string db = WorkDatabaseName();
    Ref<IArchiveMgr> archive = TablesArchive();
    if (archive) archive->MemoryBegin("přesunout/transformovat", db);
    if (FAppInterface) FAppInterface->BeginAction(dbaTran);
    try {
      WriteTranObjects(dbaTran, "Transformuji objekty", [&](const Ref<IGrfObject>&) { return Tran; });
    } catch (...) {
      if (FAppInterface) FAppInterface->EndAction(dbaTran);
      if (archive) archive->MemoryEnd();
      ReleaseTranLocks(true);
      FTranObjs = nullptr;
      FTranGrf = nullptr;
      throw;
    }
    if (FAppInterface) FAppInterface->EndAction(dbaTran);
    if (archive) archive->MemoryEnd();
    // Every object of the list was locked by the locking run: no read is needed to know it.
    ReleaseTranLocks(false);
  } else {
    UnlockTranObjects();
  }
  FTranObjs = nullptr;
  FTranCfg = TGrfDrawCfg{};
  FTranGrf = nullptr;
  RedrawMapWindows();
  RedrawSelect();
  (void)Action;
}

// --- alignment -------------------------------------------------------------------------------------

void TLayerGRF::Align() {
  std::string why;
  if (FAppInterface && !FAppInterface->PrepareAction(dbaAlign, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  FWork->WorkRefresh();
  if (!WorkFile(true, FTranGrf) || !FTranGrf) return;
  FTranObjs = MakeRef<TMapObjects>();
  FTranCfg = TGrfDrawCfg{};
  GetDrawCfg("", WorkTable(), FTranCfg);
  Ref<IMapProjection> pr = TranProjection();
  // The rectangles follow the window's edges, so left and top are the user's.
  const float angle = pr ? -pr->Rotation() : 0.0f;
  FTranRect = TMapRectF{{}, {}, angle};
  FTranRectFirst = TMapRectF{};
  FTranRectLast = TMapRectF{};
  const bool single = WorkCount() <= (FGrfCfg ? FGrfCfg->MaxDrawEditedCount() : 100);
  TReadResult r = lrError;
  try {
    r = LockTranObjects(dbaAlign, "grafické zarovnání/zormístění", [&](const Ref<IGrfObject>& kept) {
      FTranObjs->Add(kept);
      FTranRectLast = ObjectRect(kept, FTranCfg, angle);
      if (MapRectIsNull(FTranRectFirst)) FTranRectFirst = FTranRectLast;
      FTranRect = MapRectUnion(FTranRect, FTranRectLast);
      if (single) JustEditedObjectAdd(kept->Idt());
    });
  } catch (...) {
    FTranObjs = nullptr;
    FTranGrf = nullptr;
    throw;
  }
  Ref<IMapOMD> omd = ViewOMD();
  Ref<IOMGrfAlign> mode;
  if (r == lrOK && FTranObjs->Count() > 0 && omd && omd->ModesDeactivate(TranViewModes) &&
      omd->ModeActivate(omGrfAlign, dbaAlign))
    mode = QueryInterface<IOMGrfAlign>(omd->GetRunningMode(omGrfAlign));
  if (!mode) {
    JustEditedObjectClear();
    UnlockTranObjects();
    FTranObjs = nullptr;
    FTranGrf = nullptr;
    RedrawSelect();
    return;
  }
  Ref<TLayerGRF> self(this);
  mode->PutCallBack([self](TDBAction A, bool Ok, const TGrfAlign& G) { self->AlignSave(A, Ok, G); });
  mode->Assign(FTranObjs, FTranCfg, FTranRect, FTranRectFirst, FTranRectLast);
  mode->SetAllowAcceptObject(true);
  RedrawMapWindows();
  RedrawSelect();
}

void TLayerGRF::AlignSave(TDBAction Action, bool Ok, const TGrfAlign& Align) {
  JustEditedObjectClear();
  if (Ok && FTranGrf && FTranObjs) {
    const std::string db = WorkDatabaseName();
    Ref<IArchiveMgr> archive = TablesArchive();
    if (archive) archive->MemoryBegin("zarovnat/rozmístit", db);
    if (FAppInterface) FAppInterface->BeginAction(dbaAlign);
    Ref<IMapProjection> pr = TranProjection();
    // The places are those the mode showed: counted over the objects it was given, so that the
    // last of them lands on the last one's place even when some were left out.
    const int count = FTranObjs->Count();
    int index = 0;
    try {
      WriteTranObjects(dbaAlign, "Zarovnávám/rozmisťuji objekty", [&](const Ref<IGrfObject>& Obj) {
        return AlignTransform(Obj, Align, index++, FTranCfg, pr, count);
      });
    } catch (...) {
      if (FAppInterface) FAppInterface->EndAction(dbaAlign);
      if (archive) archive->MemoryEnd();
      ReleaseTranLocks(true);
      FTranObjs = nullptr;
      FTranGrf = nullptr;
      throw;
    }
    if (FAppInterface) FAppInterface->EndAction(dbaAlign);
    if (archive) archive->MemoryEnd();
    ReleaseTranLocks(false);
  } else {
    UnlockTranObjects();
  }
  FTranObjs = nullptr;
  FTranCfg = TGrfDrawCfg{};
  FTranGrf = nullptr;
  RedrawMapWindows();
  RedrawSelect();
  (void)Action;
}

void TLayerGRF::UnlockTranObjects() { ReleaseTranLocks(true); }

TReadResult TLayerGRF::LockTranObjects(TDBAction Action, const std::string& Description,
                                       const std::function<void(const Ref<IGrfObject>&)>& Keep) {
  const std::string db = WorkDatabaseName();
  const std::string table = WorkTableName();
  Ref<ILockMgr> locks = GrfLockMgr();
  const bool ignoreOwn = FGrfCfg && FGrfCfg->IgnoreOwnLock();
  // Other clients see the locks once the run commits; until then the unique index of the lock
  // table still refuses a second lock of the same object.
  grfsteps::TStepTransaction step(locks ? FWork->WorkDatabase() : nullptr);
  // The objects are locked in batches, a request for many locks: each object the application
  // accepts waits until its batch is locked; the lines of the refused ones come in the objects'
  // order, as when each was locked on its own.
  struct TPending {
    Ref<IGrfObject> Obj;  // none: the application refused it with Refusal
    std::string Refusal;
  };
  std::vector<TPending> pending;
  std::size_t toLock = 0;
  const auto flush = [&] {
    if (pending.empty()) return;
    // Taken out first: a batch that throws is not locked a second time.
    const std::vector<TPending> batch = std::move(pending);
    pending.clear();
    toLock = 0;
    std::vector<TGrfIdt> idts;
    for (const TPending& p : batch)
      if (p.Obj) idts.push_back(p.Obj->Idt());
    std::vector<bool> acquired;
    std::vector<std::string> msgs;
    if (locks && !idts.empty()) locks->AcquireMany(db, table, idts, Description, ignoreOwn, acquired, msgs);
    // The place of each object among those asked for (an application's refusal has none).
    std::vector<std::size_t> asked(batch.size(), idts.size());
    for (std::size_t j = 0, k = 0; j < batch.size(); ++j)
      if (batch[j].Obj) asked[j] = k++;
    const auto locked = [&](std::size_t J) {
      return batch[J].Obj && (!locks || (asked[J] < acquired.size() && acquired[asked[J]]));
    };
    std::size_t at = 0;
    try {
      for (; at < batch.size(); ++at) {
        const TPending& p = batch[at];
        if (!p.Obj) {
          AddProgressLine(false, p.Refusal);
        } else if (!locked(at)) {
          const std::size_t k = asked[at];
          AddProgressLine(false, ObjectName(p.Obj) + " " + (k < msgs.size() ? msgs[k] : locks->LastMsg()));
        } else {
          Keep(p.Obj);
        }
      }
    } catch (...) {
      // The locks of the batch from the one whose keeping failed on are no object's of the list,
      // which the caller releases: they go here (the run's transaction takes them back too where
      // it is the run's own).
      try {
        for (std::size_t j = at; locks && j < batch.size(); ++j)
          if (locked(j)) locks->Release(db, table, batch[j].Obj->Idt());
      } catch (...) {
      }
      throw;
    }
  };
  constexpr std::size_t kLockBatch = 512;
  TReadResult r = lrError;
  try {
    r = FWork->WorkObjects(pmProgress, "Zamykám objekty", [&](const Ref<IGrfObject>& Obj) {
      std::string refusal;
      if (FAppInterface && !FAppInterface->AcceptObject(Action, Obj, refusal)) {
        pending.push_back({nullptr, std::move(refusal)});
        return;
      }
      // The work's readers make every object afresh for its call and keep none of them (see
      // WorkObjects): the run keeps the object itself, no copy of it.
      Ref<IGrfObject> kept = Obj;
      kept->SetLayerType(ltGrf);
      pending.push_back({std::move(kept), std::string()});
      if (++toLock >= kLockBatch) flush();
    }, false);
    // An interrupted or failed run keeps none of its locks: the objects still waiting are not
    // locked at all, only the application's refusals among them are told.
    if (r == lrOK) {
      flush();
    } else {
      for (const TPending& p : pending)
        if (!p.Obj) AddProgressLine(false, p.Refusal);
      pending.clear();
    }
  } catch (...) {
    step.Rollback();
    ReleaseTranLocks(true);
    throw;
  }
  if (r != lrOK) {
    step.Rollback();
    ReleaseTranLocks(true);
    return r;
  }
  if (!step.Commit()) {
    AddProgressLine(true, "Zámky objektů nelze zapsat!");
    ReleaseTranLocks(true);
    return lrError;
  }
  return lrOK;
}

void TLayerGRF::WriteTranObjects(TDBAction Action, const std::string& ProgressCaption,
                                 const std::function<TTransformation(const Ref<IGrfObject>&)>& TranOf) {
  Ref<IArchiveMgr> archive = TablesArchive();
  grfsteps::TStepTransaction step(FWork->WorkDatabase());
  // What the archive block records of this phase goes with the phase when it is taken back.
  if (archive) archive->MemoryMark();
  const auto takeBack = [&] {
    step.Rollback();
    if (archive) archive->MemoryBackToMark();
  };
  bool failed = false;
  // The transformed objects are written in batches, the searches and changes of many objects in
  // few requests; the application's refusals wait with them, so that the lines come in the
  // objects' order and end with the first object that cannot be written, as when each was
  // written on its own (the objects after it in its batch are taken back with the phase).
  struct TPending {
    Ref<IGrfObject> Obj;
    std::string Refusal;
  };
  std::vector<TPending> pending;
  std::vector<Ref<IMapObject>> toWrite;
  std::vector<bool> written;
  const auto tellRefusals = [&] {
    for (const TPending& p : pending)
      if (!p.Obj) AddProgressLine(false, p.Refusal);
    pending.clear();
    toWrite.clear();
  };
  const auto flush = [&] {
    if (failed || pending.empty()) return;
    const std::vector<TPending> batch = std::move(pending);
    pending.clear();
    std::vector<Ref<IMapObject>> objs = std::move(toWrite);
    toWrite.clear();
    if (!objs.empty()) FTranGrf->ObjectsReplace(objs, true, written);
    std::size_t k = 0;
    for (const TPending& p : batch) {
      if (!p.Obj) {
        AddProgressLine(false, p.Refusal);
        continue;
      }
      if (k >= written.size() || !written[k++]) {
        AddProgressLine(true, ObjectName(p.Obj) + " nelze zapsat!");
        failed = true;
        return;
      }
    }
  };
  constexpr std::size_t kWriteBatch = 512;
  TReadResult r = lrError;
  try {
    r = FTranObjs->ForObjects(pmProgress, ProgressCaption, [&](const Ref<IMapObject>& M) {
      if (failed) return;
      Ref<IGrfObject> obj = GrfObjectOf(M);
      if (!obj) return;
      // The list holds the locking run's own copies, kept for this command alone and dropped
      // after it (the mode let go of them before it called back): each is transformed where it
      // is, not through one more copy.
      obj->Transformation(TranOf(obj));
      std::string refusal;
      if (FAppInterface && !FAppInterface->DbAdmin(Action, obj, refusal)) {
        pending.push_back({nullptr, std::move(refusal)});
        return;
      }
      // The application may hand back another object to write, or none.
      if (!obj) return;
      pending.push_back({obj, std::string()});
      toWrite.push_back(obj);
      if (toWrite.size() >= kWriteBatch) flush();
    });
    if (r == lrOK) flush();
    else tellRefusals();
  } catch (...) {
    // The refusals told before the objects that waited with them were never written.
    try {
      tellRefusals();
    } catch (...) {
    }
    takeBack();
    throw;
  }
  if (failed || r != lrOK) {
    takeBack();
    AddProgressLine(failed, "Žádný objekt nebyl změněn.");
    return;
  }
  if (!step.Commit()) {
    // The database took the phase back itself.
    if (archive) archive->MemoryBackToMark();
    AddProgressLine(true, "Objekty nelze zapsat, žádný objekt nebyl změněn.");
  }
}

void TLayerGRF::ReleaseTranLocks(bool OnlyHeld) {
  Ref<ILockMgr> locks = GrfLockMgr();
  if (!FTranObjs || !locks) return;
  const std::string db = WorkDatabaseName();
  const std::string table = FTranGrf ? FTranGrf->FetchTableName() : WorkTableName();
  const auto release = [&](const Ref<IGrfObject>& Obj, bool Held) {
    // A lock released already (by a run taken back) is no failure when only held ones are asked.
    if (Held && !HeldTemporarily(*locks, db, table, Obj->Idt())) return;
    if (!locks->Release(db, table, Obj->Idt()))
      AddProgressLine(false, (Held ? Obj->ObjectName() : ObjectName(Obj)) + " " + locks->LastMsg());
  };
  // Objects the locking run locked are released in batches, a request for many locks; the lines
  // of those that refuse come in the objects' order as before.
  std::vector<Ref<IMapObject>> batch;
  std::vector<TGrfIdt> idts;
  const auto flush = [&] {
    if (batch.empty()) return;
    // Taken out first: a batch that throws is not released a second time.
    const std::vector<Ref<IMapObject>> objs = std::move(batch);
    const std::vector<TGrfIdt> keys = std::move(idts);
    batch.clear();
    idts.clear();
    std::vector<bool> released;
    std::vector<std::string> msgs;
    locks->ReleaseMany(db, table, keys, released, msgs);
    for (std::size_t i = 0; i < objs.size(); ++i)
      if (i >= released.size() || !released[i])
        AddProgressLine(false, ObjectName(GrfObjectOf(objs[i])) + " " +
                                   (i < msgs.size() ? msgs[i] : locks->LastMsg()));
  };
  constexpr std::size_t kReleaseBatch = 512;
  grfsteps::TStepTransaction step(FWork->WorkDatabase());
  try {
    FTranObjs->ForObjects(pmProgress, "Odemykám objekty", [&](const Ref<IMapObject>& M) {
      if (!M) return;
      if (OnlyHeld) {
        if (Ref<IGrfObject> obj = GrfObjectOf(M)) release(obj, true);
        return;
      }
      // The list holds the locking run's copies of graphic objects only: the identity is the
      // map object's, and only a refused one is asked for its name.
      idts.push_back(M->Idt());
      batch.push_back(M);
      if (batch.size() >= kReleaseBatch) flush();
    });
    flush();
  } catch (...) {
    // What was released stays released; the objects gathered before it go too, as they did when
    // each went on its own.
    try {
      flush();
    } catch (...) {
    }
    step.Commit();
    throw;
  }
  if (step.Commit()) return;
  // The deletes went back with the transaction: each lock on its own then.
  FTranObjs->ForObjects(pmProgress, "Odemykám objekty", [&](const Ref<IMapObject>& M) {
    if (Ref<IGrfObject> obj = GrfObjectOf(M)) release(obj, true);
  });
}

}  // namespace korvi
