// Grouping and ungrouping of the work objects by the vector layer. A group is made in one
// transaction of the work database: the members leave the file and the group enters it together,
// so that a failure leaves every member where it was and no group behind. Each group released
// is a transaction of its own: its members enter the file and the group is rewritten with what
// stays in it (or deleted when nothing does), or nothing of it happens. Every object of either
// command keeps its former identities in its history, so that a look-up by an old identity still
// finds it.
#include <functional>
#include <string>
#include <vector>

#include "base/R_Conv.h"
#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/S_DocumentLink.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "layers/grf/layer/S_LayerGRFSteps.h"
#include "objects/I_ObjServices.h"
#include "objects/T_ObjGroup.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

constexpr TGrfKind GroupKind = 8;

// Runs on every way out of a command.
class TGroupExit {
public:
  explicit TGroupExit(std::function<void()> Run) : FRun(std::move(Run)) {}
  ~TGroupExit() {
    if (FRun) FRun();
  }
  TGroupExit(const TGroupExit&) = delete;
  TGroupExit& operator=(const TGroupExit&) = delete;

private:
  std::function<void()> FRun;
};

std::string GroupKindName(int Kind) {
  const std::string name = DroKindName(Kind);
  return name.empty() ? "???" : name;
}

// The street network layer, none while the layer manager has none.
Ref<ILayerComm> GroupStreetLayer() {
  Ref<IMapObjServices> services = ObjServices();
  Ref<ILayerMgr> layers = services ? services->Layers() : nullptr;
  return layers ? layers->GetLayer(ltStn) : nullptr;
}

bool HasMemberGroups(const Ref<IGrfGroup>& Group) {
  for (const Ref<IGrfObject>& m : Group->Members())
    if (m && m->Kind() == GroupKind) return true;
  return false;
}

// The document links of one object copied to another (a member released from its group takes
// the group's documents along). The link table beside the work file is opened in the session of
// the work database, so the copies belong to the step's transaction.
bool CopyGroupDocLinks(const std::string& Database, const std::string& Password, const std::string& Table,
                       const TGrfIdt& From, const TGrfIdt& To, std::string& Why) {
  Ref<IjivManager> jiv = TablesJIV();
  const std::string session = jiv && !jiv->DefaultSession().empty() ? jiv->DefaultSession() : std::string("applic");
  if (jiv && !jiv->TableExists(session, Database, Table + "X")) return true;
  TJivError error;
  Ref<TDocumentLinkFile> links = TDocumentLinkFile::Open(session, Database, Table, Password, false, error);
  if (!links) {
    Why = JivErrorText(error);
    return false;
  }
  bool ok = true;
  for (const TDocumentLinkRec& l : links->ReadLinks(From))
    if (!links->Exists(To, l.Doc) && !links->AddLink(To, l.Doc)) {
      Why = links->LastErrorStr();
      ok = false;
      break;
    }
  links->Close();
  return ok;
}

// The document links of a member given to its new group where the plain move cannot give them
// all: a document the group links already (through another member) is linked once, and the
// member's own links go. In the session of the work database, as the copy above.
bool MergeGroupDocLinks(const std::string& Database, const std::string& Password, const std::string& Table,
                        const TGrfIdt& From, const TGrfIdt& To, std::string& Why) {
  Ref<IjivManager> jiv = TablesJIV();
  const std::string session = jiv && !jiv->DefaultSession().empty() ? jiv->DefaultSession() : std::string("applic");
  if (jiv && !jiv->TableExists(session, Database, Table + "X")) return true;
  TJivError error;
  Ref<TDocumentLinkFile> links = TDocumentLinkFile::Open(session, Database, Table, Password, false, error);
  if (!links) {
    Why = JivErrorText(error);
    return false;
  }
  bool ok = true;
  const std::vector<TDocumentLinkRec> own = links->ReadLinks(From);
  for (const TDocumentLinkRec& l : own)
    if (!links->Exists(To, l.Doc) && !links->AddLink(To, l.Doc)) {
      Why = links->LastErrorStr();
      ok = false;
      break;
    }
  if (ok && links->DeleteObjLinks(From) != static_cast<int>(own.size())) {
    Why = links->LastErrorStr();
    ok = false;
  }
  links->Close();
  return ok;
}

}  // namespace

void TLayerGRF::ClearStreetKeys(const Ref<IGrfObject>& Obj) {
  for (const char* key : {"StreetNumber", "Crossing1", "Crossing2", "GID"}) Obj->SetAppData(key, "");
}

void TLayerGRF::WriteStreetData(const Ref<IGrfObject>& Obj) {
  const TGrfAppLevelRec rec = FAppInterface ? FAppInterface->GetLevel(Obj->Level()) : TGrfAppLevelRec{};
  switch (rec.StreetLap) {
    case rlNearAuto:
    case rlNearAutoCross:
      // The distance is an input of this one search: it never stays with the object.
      Obj->SetAppData("StnDist", "");
      [[fallthrough]];
    case rlAuto:
    case rlAutoCross:
      // The street network layer finds the location; no layer of this program offers that search
      // yet, so the object goes on unconnected, as without the layer.
      if (GroupStreetLayer())
        WriteLog(mtWrn, "TLayerGRF: the street network layer offers no location search; " + ObjectName(Obj) +
                            " stays unconnected");
      break;
    default:
      break;
  }
}

// --- grouping ---------------------------------------------------------------------------------------

void TLayerGRF::Group() {
  if (!grfsteps::ActiveMapWindow()) {
    ShowMessage(dtERR, "Není aktivní mapové okno!");
    return;
  }
  std::string why;
  if (FAppInterface && !FAppInterface->PrepareAction(dbaGroup, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  FWork->WorkRefresh();
  Ref<IGrfFileCfg> fileCfg = WorkFileCfg();
  const std::uint16_t level = fileCfg ? fileCfg->ActiveLevel() : 0;
  const TGrfAppLevelRec rec = FAppInterface ? FAppInterface->GetLevel(level) : TGrfAppLevelRec{};
  if (!KindIn(rec.Kinds, GroupKind)) {
    ShowMessage(dtWRN, "Vrstva č. " + std::to_string(level) + " nedovoluje tvorbu objektu druhu " +
                           GroupKindName(GroupKind) + "!");
    return;
  }
  Ref<IGrfObject> created = FAppInterface ? FAppInterface->ObjectForCreation(dbaGroup, GroupKind, level) : nullptr;
  Ref<IGrfGroup> group = QueryInterface<IGrfGroup>(created);
  if (!group) return;
  if (FAppInterface && !FAppInterface->MakeNewIdt(dbaGroup, group, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  auto confirm = [this](const std::string& Key, const std::string& Text, bool OnlyYes) {
    return MapConfirm ? MapConfirm(Key, Text, OnlyYes) : MapMsgConfirm(Key, Text, OnlyYes);
  };
  if (!confirm("Tvorba/editace\\Seskupení", "Seskupit objekty (" + std::to_string(WorkCount()) + ") do skupiny?", true))
    return;
  SetupDrawingForCreation(level, GroupKind);
  if (!WorkFile(true, FTranGrf) || !FTranGrf) return;
  FTranDoc = WorkDocumentLinkFile();
  TGroupExit release([this] {
    FTranGrf = nullptr;
    FTranDoc = nullptr;
  });
  const std::string db = WorkDatabaseName();
  const std::string table = WorkTableName();
  const TJivFullName fullTable = WorkTable();
  Ref<ILockMgr> locks = GrfLockMgr();
  const bool ignoreOwn = FGrfCfg && FGrfCfg->IgnoreOwnLock();
  group->SetLayerType(ltGrf);
  group->SetTable(fullTable);

  // The members: accepted by the application and locked by nobody.
  std::vector<Ref<IGrfObject>> candidates;
  const TReadResult r = FWork->WorkObjects(pmProgress, "Seskupení objektů", [&](const Ref<IGrfObject>& Obj) {
    std::string refusal;
    if (FAppInterface && !FAppInterface->AcceptObject(dbaGroup, Obj, refusal)) {
      AddProgressLine(false, refusal);
      return;
    }
    if (locks && !locks->Unlocked(db, table, Obj->Idt(), ignoreOwn)) {
      AddProgressLine(false, ObjectName(Obj) + " " + locks->LastMsg());
      return;
    }
    // The reader reuses its objects.
    Ref<IGrfObject> kept = Obj->DuplicateGrf();
    kept->SetLayerType(ltGrf);
    kept->SetTable(fullTable);
    candidates.push_back(kept);
  }, false);
  if (r == lrError) {
    ShowMessage(dtERR, "Chyba při čtení objektů");
    return;
  }
  if (candidates.empty()) return;
  group->SetMembers(candidates);
  if (FAppInterface && !FAppInterface->AcceptChanges(dbaGroup, group, why)) return;
  bool dissolve = false;
  if (HasMemberGroups(group))
    dissolve = !confirm("Tvorba/editace\\Rozpouštění podskupin", "Zachovat skupiny slučovaných objektů?", false);

  Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin("seskupení objektů", db);
  if (FAppInterface) FAppInterface->BeginAction(dbaGroup);
  TGroupExit close([&] {
    if (FAppInterface) FAppInterface->EndAction(dbaGroup);
    if (archive) archive->MemoryEnd();
  });
  group->SetObjectCount(0);
  grfsteps::TStepTransaction step(FWork->WorkDatabase());
  std::string lastStnDist;
  bool failed = false;
  {
    ProgressStart(pmProgress, static_cast<int>(candidates.size()), "Vytváření skupiny",
                  "Chcete skutečně přerušit průběh?");
    TGroupExit done([] { ProgressDone(); });
    for (Ref<IGrfObject> m : candidates) {
      const TGrfIdt own = m->Idt();
      const std::string name = ObjectName(m);
      m->AddIdtHistory(own);
      std::string refusal;
      if (FAppInterface && !FAppInterface->DbAdmin(dbaGroup, m, refusal)) {
        AddProgressLine(false, refusal);
        ProgressIncrement();
        if (ProgressInterrupted()) break;
        continue;
      }
      if (!m) continue;
      lastStnDist = m->GetAppData("StnDist");
      // A member that cannot leave the file would be both alone and in the group: nothing of the
      // grouping happens then.
      if (!FTranGrf->ObjectDelete(own)) {
        AddProgressLine(true, name + " - nejde smazat!");
        failed = true;
        break;
      }
      // Members often share a document (one photograph of several trees): the group links it once.
      std::string linkWhy;
      if (FTranDoc && !FTranDoc->MoveDocLinks(own, group->Idt()) &&
          !MergeGroupDocLinks(db, WorkPassword(), table + "_Doc", own, group->Idt(), linkWhy)) {
        AddProgressLine(true, name + " chyba při přesunu vazeb na dokumentaci! " + linkWhy);
        failed = true;
        break;
      }
      if (dissolve && m->Kind() == GroupKind) {
        if (Ref<IGrfGroup> sub = QueryInterface<IGrfGroup>(m))
          for (const Ref<IGrfObject>& s : sub->Members()) {
            if (!s) continue;
            s->AddIdtHistory(own);
            group->ObjectAdd(s);
          }
      } else {
        group->ObjectAdd(m);
      }
      group->AddIdtHistory(m->IdtHistory());
      ProgressIncrement();
      if (ProgressInterrupted()) break;
    }
  }
  if (failed) {
    step.Rollback();
    return;
  }
  // Every candidate refused: no empty group is made.
  if (group->ObjectCount() == 0) {
    step.Rollback();
    return;
  }
  if (!lastStnDist.empty()) group->SetAppData("StnDist", lastStnDist);
  WriteStreetData(group);
  Ref<IGrfObject> written = group;
  if (FAppInterface && !FAppInterface->DbAdmin(dbaGroup, written, why)) {
    step.Rollback();
    if (!why.empty()) ShowMessage(dtWRN, why);
    return;
  }
  if (!written) written = group;
  ClearStreetKeys(written);
  if (!FTranGrf->ObjectInsert(written, true) || !step.Commit()) {
    const std::string reason = FTranGrf->FetchLastErrorStr();
    step.Rollback();
    ShowMessage(dtERR, "Skupina nelze zapsat. (" + reason + ")");
    return;
  }
  if (Ref<ISelectFile> sel = SelectFile()) {
    sel->Clear();
    sel->Insert(written->Idt(), 1.0);
  }
  FWork->WorkUpdate();
  RedrawMapWindows();
  RedrawSelect();
}

// --- ungrouping -------------------------------------------------------------------------------------

void TLayerGRF::Ungroup() {
  std::string why;
  if (FAppInterface && !FAppInterface->PrepareAction(dbaUngroup, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  FWork->WorkRefresh();
  const int count = WorkCount();
  const std::string firstName = ObjectName(WorkTableName(), WorkFirstIdt());
  Ref<ILockMgr> locks = GrfLockMgr();
  const bool ignoreOwn = FGrfCfg && FGrfCfg->IgnoreOwnLock();
  if (count == 1 && locks && !locks->Unlocked(WorkDatabaseName(), WorkTableName(), WorkFirstIdt(), ignoreOwn)) {
    ShowMessage(dtWRN, firstName + " " + locks->LastMsg());
    return;
  }
  const std::string question = count == 1 ? "Rozložit objekt " + firstName + "?"
                                          : "Rozložit vybrané objekty (" + FormatNumber(count, 0, false) + ") " + "?";
  if (!Question || !Question(question)) return;
  if (!WorkFile(true, FTranGrf) || !FTranGrf) return;
  FTranDoc = WorkDocumentLinkFile();
  TGroupExit release([this] {
    FTranGrf = nullptr;
    FTranDoc = nullptr;
  });
  Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin("rozpuštění skupiny", WorkDatabaseName());
  if (FAppInterface) FAppInterface->BeginAction(dbaUngroup);
  TGroupExit close([&] {
    if (FAppInterface) FAppInterface->EndAction(dbaUngroup);
    if (archive) archive->MemoryEnd();
  });
  std::vector<TGrfIdt> released;
  int keepSubgroups = -1;
  const TReadResult r = FWork->WorkObjects(pmProgress, "Rozložení objektů", [&](const Ref<IGrfObject>& Obj) {
    UngroupStep(Obj, released, keepSubgroups);
  }, false);
  if (r == lrError) {
    ShowMessage(dtERR, "Chyba při čtení objektů");
  } else if (Ref<ISelectFile> sel = SelectFile()) {
    sel->Clear();
    for (const TGrfIdt& idt : released) sel->Insert(idt, 1.0);
  }
  FWork->WorkUpdate();
  RedrawMapWindows();
  RedrawSelect();
}

void TLayerGRF::UngroupStep(const Ref<IGrfObject>& Obj, std::vector<TGrfIdt>& Released, int& KeepSubgroups) {
  if (!Obj || Obj->Kind() != GroupKind) return;
  Ref<IGrfGroup> group = QueryInterface<IGrfGroup>(Obj->DuplicateGrf());
  if (!group) return;
  const TJivFullName table = WorkTable();
  group->SetLayerType(ltGrf);
  group->SetTable(table);
  const TGrfIdt groupIdt = group->Idt();
  const std::string groupName = ObjectName(Ref<IGrfObject>(group));
  grfsteps::TStepLock lock(GrfLockMgr(), WorkDatabaseName(), WorkTableName(), groupIdt,
                           [&](const std::string& Msg) { AddProgressLine(false, groupName + " " + Msg); });
  if (!lock.Acquire("rozpuštění skupiny", FGrfCfg && FGrfCfg->IgnoreOwnLock())) {
    Ref<ILockMgr> locks = GrfLockMgr();
    AddProgressLine(false, groupName + " " + (locks ? locks->LastMsg() : std::string()));
    return;
  }
  std::string why;
  if (FAppInterface && !FAppInterface->AcceptObject(dbaUngroup, group, why)) {
    if (!why.empty()) AddProgressLine(false, groupName + " " + why);
    return;
  }
  if (HasMemberGroups(group)) {
    if (KeepSubgroups < 0) {
      const std::string key = "UngroupObject", text = "Zachovat podskupiny slučovaných objektů?";
      KeepSubgroups = (RunQuestion ? RunQuestion(key, text) : ProgressQuestion(key, text)) ? 1 : 0;
    }
    if (KeepSubgroups == 0)
      for (int i = group->ObjectCount() - 1; i >= 0; --i) {
        Ref<IGrfGroup> sub = QueryInterface<IGrfGroup>(group->Member(i));
        if (!sub) continue;
        const std::vector<Ref<IGrfObject>> inner = sub->Members();
        for (std::size_t k = 0; k < inner.size(); ++k)
          if (inner[k]) group->ObjectInsert(inner[k], i + 1 + static_cast<int>(k));
        group->ObjectDelete(i);
      }
  }
  const TGrfAppLevelRec levelRec = FAppInterface ? FAppInterface->GetLevel(group->Level()) : TGrfAppLevelRec{};
  grfsteps::TStepTransaction step(FWork->WorkDatabase());
  std::vector<TGrfIdt> made;
  bool failed = false;
  {
    ProgressStart(pmProgress, group->ObjectCount(), groupName, "Chcete skutečně přerušit průběh?");
    TGroupExit done([] { ProgressDone(); });
    for (int i = group->ObjectCount() - 1; i >= 0; --i) {
      Ref<IGrfObject> member = group->Member(i);
      if (!member) continue;
      // The member is changed as a copy: one that stays keeps its place in the group unchanged.
      Ref<IGrfObject> m = member->DuplicateGrf();
      m->SetLayerType(ltGrf);
      m->SetTable(table);
      m->SetLevel(group->Level());
      m->SetSpecif(group->Specif());
      m->SetDefinition(gdObject);
      const std::string name = ObjectName(m);
      if (m->Kind() > 15 || !KindIn(levelRec.Kinds, m->Kind())) {
        AddProgressLine(false, name + " vrstva neumožňuje tvorbu tohoto druhu!");
        continue;
      }
      if (FAppInterface && !FAppInterface->MakeNewIdt(dbaUngroup, m, why)) {
        if (!why.empty()) AddProgressLine(false, name + " " + why);
        continue;
      }
      WriteStreetData(m);
      if (FAppInterface && !FAppInterface->AcceptChanges(dbaUngroup, m, why)) {
        if (!why.empty()) AddProgressLine(false, name + " " + why);
        continue;
      }
      Ref<IGrfObject> written = m;
      if (FAppInterface && !FAppInterface->DbAdmin(dbaUngroup, written, why)) {
        if (!why.empty()) AddProgressLine(false, name + " " + why);
        continue;
      }
      if (!written) written = m;
      written->AddIdtHistory(group->IdtHistory());
      written->AddIdtHistory(groupIdt);
      ClearStreetKeys(written);
      // A member that cannot enter the file stays in its group, and so does every other one of
      // this group: the step is undone as a whole.
      if (!FTranGrf->ObjectInsert(written, true)) {
        AddProgressLine(true, ObjectName(written) + " nelze zapsat!");
        failed = true;
        break;
      }
      if (FTranDoc && !CopyGroupDocLinks(WorkDatabaseName(), WorkPassword(), WorkTableName() + "_Doc", groupIdt,
                                         written->Idt(), why)) {
        AddProgressLine(true, ObjectName(written) + " chyba při kopírování vazeb na dokumentaci! " + why);
        failed = true;
        break;
      }
      made.push_back(written->Idt());
      group->ObjectDelete(i);
      ProgressIncrement();
      if (ProgressInterrupted()) break;
    }
  }
  if (failed) {
    step.Rollback();
    return;
  }
  // The group as it stays: the members released so far are in the file beside it, so a group the
  // application refuses now would hold them twice; the step is undone instead.
  if (FAppInterface && !FAppInterface->AcceptChanges(dbaUngroup, group, why)) {
    if (!why.empty()) AddProgressLine(false, groupName + " " + why);
    return;
  }
  Ref<IGrfObject> rest = group;
  if (FAppInterface && !FAppInterface->DbAdmin(dbaUngroup, rest, why)) {
    if (!why.empty()) AddProgressLine(false, groupName + " " + why);
    return;
  }
  if (!rest) rest = group;
  Ref<IGrfGroup> restGroup = QueryInterface<IGrfGroup>(rest);
  if (!restGroup || restGroup->ObjectCount() == 0) {
    if (!FTranGrf->ObjectDelete(groupIdt)) {
      AddProgressLine(true, groupName + " " + "Skupina nelze smazat!");
      return;
    }
    if (FTranDoc && !FTranDoc->DeleteDocLinks(groupIdt)) {
      AddProgressLine(true, groupName + " chyba při mazání dokumentace!");
      return;
    }
  } else if (!FTranGrf->ObjectReplace(rest, true)) {
    AddProgressLine(true, groupName + " " + "Skupina nelze přepsat!");
    return;
  }
  if (!step.Commit()) {
    AddProgressLine(true, groupName + " " + "Skupina nelze přepsat!");
    return;
  }
  Released.insert(Released.end(), made.begin(), made.end());
}

}  // namespace korvi
