#include "selection/Dlg_DbUpdateO.h"

#include <QTreeWidget>

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/GrfSystemInfo.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/R_GrfAttr.h"
#include "rtl/Exceptions.h"
#include "ui/R_Cursor.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

constexpr const char* DbUpdateOTerminateQuestion = "Chcete skutečně přerušit průběh?";

// Closes the archive step however the run ends.
struct TDbUpdateOArchiveStep {
  Ref<IArchiveMgr> Archive;
  TDbUpdateOArchiveStep(const std::string& Caption, const std::string& DatabaseName) {
    if ((Archive = TablesArchive())) Archive->MemoryBegin(Caption, std::vector<std::string>{DatabaseName}, 0, 0);
  }
  ~TDbUpdateOArchiveStep() {
    if (!Archive) return;
    try {
      Archive->MemoryEnd();
    } catch (...) {
    }
  }
  TDbUpdateOArchiveStep(const TDbUpdateOArchiveStep&) = delete;
  TDbUpdateOArchiveStep& operator=(const TDbUpdateOArchiveStep&) = delete;
};

}  // namespace

TDbUpdateDlgO::TDbUpdateDlgO(QWidget* Owner, TDbUpdateSite Site, const Ref<IGrfFile>& File)
    : TDbUpdateForm(Owner, std::move(Site), File, dbaDbEdit) {
  setObjectName("DbUpdateDlgO");
  Ref<ISelectFile> sel = FSite.Selection ? FSite.Selection() : nullptr;
  if (sel && sel->Count() > 0) FSelection = sel;
  setWindowTitle(QString::fromUtf8("Nastavení databázových položek - ") +
                 QString::fromStdString(FSelection ? std::string("výběr") : (File ? File->FetchTableName() : "")));
}

void TDbUpdateDlgO::CreateLevelNodes() {
  std::vector<std::uint16_t> levels;
  if (FSelection) {
    levels = FSelection->GetIncludedLevels();
  } else if (FGrfFile) {
    if (Ref<IGrfSystemInfo> info = FGrfFile->SystemInfo()) levels = info->IncludedLevels();
  }
  for (std::uint16_t level : levels) AddLevelNode(level);
  ShowNodes();
}

std::vector<TGrfIdt> TDbUpdateDlgO::NodeRecords(TDbUpdateNode& Node, const std::string& Caption,
                                                TReadResult& Reading) {
  std::vector<TGrfIdt> idts;
  const TRecReadProc take = [&](void* Rec) { idts.push_back(DbRecIdt(Rec)); };
  Reading = FSelection ? Node.Db->ReadRecordsSel(pmNone, Caption, FSelection, "", false, take)
                       : Node.Db->ReadRecords(pmNone, Caption, "", false, rdForward, take);
  return idts;
}

void TDbUpdateDlgO::LoadNodes() {
  int steps = 0;
  for (const TDbUpdateNode& n : FNodes)
    if (n.Db) ++steps;
  ProgressStart(pmProgress, steps, "Načítání položek", DbUpdateOTerminateQuestion);
  try {
    for (TDbUpdateNode& n : FNodes) {
      if (!n.Db) continue;
      if (ProgressInterrupted()) break;
      const std::string caption = std::to_string(n.Level) + " " + n.Name;
      const TRecReadProc merge = [&](void* Rec) { MergeRecord(n, Rec); };
      if (FSelection)
        n.Db->ReadRecordsSel(pmNone, caption, FSelection, "", true, merge);
      else
        n.Db->ReadRecords(pmNone, caption, "", true, rdForward, merge);
      ProgressIncrement(1);
    }
  } catch (...) {
    ProgressDone();
    ShowNodes();
    throw;
  }
  ProgressDone();
  ShowNodes();
}

void TDbUpdateDlgO::AfterShow() {
  const std::string question =
      FSelection ? "Chcete načíst databázové položky vybraných objektů (" + std::to_string(FSelection->Count()) + ")?"
                 : "Chcete načíst databázové položky existujících objektů (" +
                       std::to_string(FGrfFile ? FGrfFile->DroCount() : 0) + ")?";
  if (MapMsgConfirm("Editace interních databází\\Načtení položek", question, false)) {
    SetScreenCursor(crHourGlass);
    LoadNodes();
    SetScreenCursor(-1);
  }
  RestoreState();
}

bool TDbUpdateDlgO::ModalResultOk(int ModalResult) {
  return ModalResult == mrOk && FPerformed && FResult.Succeeded();
}

void TDbUpdateDlgO::WriteRecord(TDbUpdateNode& Node, const TGrfIdt& Idt) {
  Ref<IGrfAppInterfaceEx> app = FSite.Fields.App;
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(Node.Db->RecordSize()), 0);
  Ref<IjivDataSource> source = Node.Db->FetchDataSource();
  struct TClear {
    Ref<IjivDataSource> S;
    std::vector<std::uint8_t>& B;
    ~TClear() {
      if (S) S->RecordNull(B.data());
    }
  } clear{source, buf};
  if (!Node.Db->Read(Idt, buf.data(), true)) return;
  if (!FFields->ApplyValues(buf.data(), Node.Level, Node.Db, Node.DbIndex)) return;
  ++FResult.Objects;
  std::string error;
  Ref<IGrfObject> obj = FGrfFile->ObjectReadGrf(Idt, error);
  if (!obj) {
    ProgressWarning(GrfIdtText(Idt) + " grafický objekt nenalezen!");
    ++FResult.Failed;
    return;
  }
  std::string why;
  if (app && !app->AcceptObject(dbaDbEdit, obj, why)) {
    ProgressWarning(why.empty() ? NameOf(obj) + " aplikace změnu odmítla" : why);
    ++FResult.Refused;
    return;
  }
  if (FSite.Locks && !FSite.Locks->Unlocked(FSite.Work.DatabaseName, FGrfFile->FetchTableName(), Idt, FSite.IgnoreOwnLock)) {
    ProgressWarning(NameOf(obj) + " " + FSite.Locks->LastMsg());
    ++FResult.Refused;
    return;
  }
  StoreObject(Node, obj, buf.data(), false, false);
}

void TDbUpdateDlgO::SaveNodes() {
  Ref<IGrfAppInterfaceEx> app = FSite.Fields.App;
  FResult = TDbUpdateResult{};
  int steps = 0;
  for (const TDbUpdateNode& n : FNodes)
    if (n.Db && n.Panel && FFields->LevelChanged(n.Level)) ++steps;
  {
    TDbUpdateOArchiveStep archive("hromadná aktualizace záznamů interních databází",
                          FGrfFile ? FGrfFile->FetchDatabaseName() : FSite.Work.DatabaseName);
    if (app) app->BeginAction(dbaDbEdit);
    try {
      ProgressStart(pmProgress, steps, "Aktualizace záznamů", DbUpdateOTerminateQuestion);
      for (TDbUpdateNode& n : FNodes) {
        if (!n.Db || !n.Panel || !FFields->LevelChanged(n.Level)) continue;
        if (ProgressInterrupted()) {
          FResult.Reading = lrAbort;
          break;
        }
        TReadResult reading = lrOK;
        // The identities first: the records are written into the very table being read.
        const std::vector<TGrfIdt> idts = NodeRecords(n, std::to_string(n.Level) + " " + n.Name, reading);
        if (reading != lrOK && FResult.Reading == lrOK) FResult.Reading = reading;
        for (const TGrfIdt& idt : idts) {
          if (ProgressInterrupted()) {
            FResult.Reading = lrAbort;
            break;
          }
          WriteRecord(n, idt);
        }
        ProgressIncrement(1);
      }
    } catch (...) {
      ProgressDone();
      if (app) app->EndAction(dbaDbEdit);
      if (FSite.RedrawSelect) FSite.RedrawSelect();
      throw;
    }
    ProgressDone();
    if (app) app->EndAction(dbaDbEdit);
  }
  if (FSite.RedrawSelect) FSite.RedrawSelect();
}

bool TDbUpdateDlgO::Execute(const TDbUpdateSite& Site) {
  Ref<IGrfFile> file = Site.ActiveFile ? Site.ActiveFile() : nullptr;
  if (!file) return false;
  return TxForm::ExecuteInstance(
      [&]() -> TxForm* {
        auto dlg = std::make_unique<TDbUpdateDlgO>(MainForm(), Site, file);
        SetScreenCursor(crHourGlass);
        dlg->CreateLevelNodes();
        SetScreenCursor(-1);
        if (dlg->Nodes().empty()) {
          MessageWarning("Nemáte přístup k žádné vrstvě v interní databázi!");
          throw EAbort();
        }
        return dlg.release();
      },
      "TDbUpdateDlgO");
}

}  // namespace korvi
