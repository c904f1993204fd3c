#include "selection/Dlg_DbUpdate.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/R_GrfAttr.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "selection/R_DbUpdateRecord.h"
#include "ui/R_Cursor.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

// Closes the archive step however the run ends.
class TDbUpdateArchiveStep {
public:
  TDbUpdateArchiveStep(const std::string& Caption, const std::string& DatabaseName) {
    if ((FArchive = TablesArchive())) FArchive->MemoryBegin(Caption, std::vector<std::string>{DatabaseName}, 0, 0);
  }
  ~TDbUpdateArchiveStep() {
    if (!FArchive) return;
    try {
      FArchive->MemoryEnd();
    } catch (...) {
      // The archive logs its own failures; the step's end must not leave the destructor.
    }
  }
  TDbUpdateArchiveStep(const TDbUpdateArchiveStep&) = delete;
  TDbUpdateArchiveStep& operator=(const TDbUpdateArchiveStep&) = delete;
  const Ref<IArchiveMgr>& Archive() const { return FArchive; }

private:
  Ref<IArchiveMgr> FArchive;
};

// One object's record and object in one transaction of the work database; what the archive step
// recorded of the object goes with a transaction that does not reach its commit. A transaction
// the caller already runs is joined as it is.
class TDbUpdateTransaction {
public:
  explicit TDbUpdateTransaction(Ref<IjivDatabase> Db)
      : FDb(std::move(Db)), FOwn(FDb && !FDb->TransactionInProgress() && FDb->TransactionStart(false)) {
    if ((FArchive = TablesArchive())) FArchive->MemoryMark();
  }
  ~TDbUpdateTransaction() { Rollback(); }
  TDbUpdateTransaction(const TDbUpdateTransaction&) = delete;
  TDbUpdateTransaction& operator=(const TDbUpdateTransaction&) = delete;
  bool Commit() {
    if (FDone) return true;
    FDone = true;
    if (!FOwn || FDb->TransactionCommit()) return true;
    // The database took the writes back itself.
    if (FArchive) FArchive->MemoryBackToMark();
    return false;
  }
  void Rollback() {
    if (FDone) return;
    FDone = true;
    if (FOwn) FDb->TransactionRollback();
    if (FArchive) FArchive->MemoryBackToMark();
  }

private:
  Ref<IjivDatabase> FDb;
  bool FOwn = false;
  bool FDone = false;
  Ref<IArchiveMgr> FArchive;
};

// A record buffer of a database, its texts and streams given back when it goes.
class TDbUpdateRecordBuffer {
public:
  explicit TDbUpdateRecordBuffer(const Ref<IDbFile>& Db) : FSource(Db ? Db->FetchDataSource() : nullptr) {
    if (FSource) FBuf.assign(static_cast<std::size_t>(FSource->GetRecordSize()), 0);
  }
  ~TDbUpdateRecordBuffer() {
    if (FSource && !FBuf.empty()) FSource->RecordNull(FBuf.data());
  }
  TDbUpdateRecordBuffer(const TDbUpdateRecordBuffer&) = delete;
  TDbUpdateRecordBuffer& operator=(const TDbUpdateRecordBuffer&) = delete;
  void* data() { return FBuf.empty() ? nullptr : FBuf.data(); }

private:
  Ref<IjivDataSource> FSource;
  std::vector<std::uint8_t> FBuf;
};

constexpr const char* DbUpdateTerminateQuestion = "Chcete skutečně přerušit průběh?";

}  // namespace

std::string DbUpdateFailureText(const TDbUpdateResult& R) {
  if (R.Succeeded()) return {};
  std::string s;
  if (R.Reading == lrAbort)
    s = "Aktualizace záznamů byla přerušena uživatelem.";
  else if (R.Reading == lrError)
    s = "Došlo k chybě při čtení objektů, záznamy nebyly aktualizovány u všech objektů.";
  const int missed = R.Refused + R.Failed;
  if (missed > 0)
    s += (s.empty() ? "" : "<br>") +
         Format("Záznamy %d objektů z %d nebyly aktualizovány (viz protokol průběhu).", missed, R.Objects);
  return s;
}

// --- the form both bulk updates share ---

TDbUpdateForm::TDbUpdateForm(QWidget* Owner, TDbUpdateSite Site, const Ref<IGrfFile>& File, TDBAction Action)
    : TxForm(Owner), FSite(std::move(Site)), FGrfFile(File), FAction(Action) {
  setWindowTitle(QString::fromUtf8("Nastavení databázových položek"));
  resize(640, 420);
  FFields = std::make_unique<TDbUpdateFields>(FSite.Fields);
  auto* lay = new QVBoxLayout(this);
  FSplitter = new QSplitter(Qt::Horizontal, this);
  FSplitter->setObjectName("FlatSplitter2");
  FTree = new QTreeWidget(FSplitter);
  FTree->setObjectName("Tree");
  FTree->setColumnCount(1);
  FTree->setHeaderLabels({QString::fromUtf8("Vrstvy")});
  FTree->setRootIsDecorated(false);
  FTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  FPanel = new QWidget(FSplitter);
  FPanel->setObjectName("Panel");
  FPanel->setMinimumWidth(255);
  auto* panelLay = new QVBoxLayout(FPanel);
  panelLay->setContentsMargins(0, 0, 0, 0);
  FSplitter->setStretchFactor(0, 0);
  FSplitter->setStretchFactor(1, 1);
  FSplitter->setSizes({200, 420});
  lay->addWidget(FSplitter, 1);
  auto* buttons = new QHBoxLayout;
  FOnlyNotNillChk = new QCheckBox(QString::fromUtf8("Jen nevyplněné položky"), this);
  FOnlyNotNillChk->setObjectName("OnlyNotNillChk");
  FOnlyNotNillChk->setToolTip(QString::fromUtf8("Aktualizovat pouze nevyplněné položky"));
  buttons->addWidget(FOnlyNotNillChk);
  buttons->addStretch(1);
  FStartBtn = new QPushButton(QString::fromUtf8("Provést"), this);
  FStartBtn->setObjectName("StartBtn");
  FCancelBtn = new QPushButton(QString::fromUtf8("Návrat"), this);
  FCancelBtn->setObjectName("CancelBtn");
  // Return belongs to the editors.
  FStartBtn->setAutoDefault(false);
  FCancelBtn->setAutoDefault(false);
  buttons->addWidget(FStartBtn);
  buttons->addWidget(FCancelBtn);
  lay->addLayout(buttons);
  FFields->OnChanged = [this] { UpdateStartButton(); };
  FFields->OnlyEmpty = [this] { return FOnlyNotNillChk->isChecked(); };
  FFields->PanelWidth = 420;
  connect(FStartBtn, &QPushButton::clicked, this, [this] { StartBtnClick(); });
  connect(FCancelBtn, &QPushButton::clicked, this, [this] { reject(); });
  connect(FTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* Item, QTreeWidgetItem*) {
    TreeChange(Item);
  });
  connect(FSplitter, &QSplitter::splitterMoved, this, [this](int, int) { FormResize(); });
  FStartBtn->setEnabled(false);
}

TDbUpdateForm::~TDbUpdateForm() = default;

TDbUpdateNode* TDbUpdateForm::FindLevelNode(std::uint16_t Level) {
  for (TDbUpdateNode& n : FNodes)
    if (n.Level == Level) return &n;
  return nullptr;
}

std::string TDbUpdateForm::NameOf(const Ref<IGrfObject>& Obj) {
  if (FSite.ObjectName) {
    const std::string n = FSite.ObjectName(Obj);
    if (!n.empty()) return n;
  }
  return Obj ? GrfIdtText(Obj->Idt()) : std::string();
}

void TDbUpdateForm::AddLevelNode(std::uint16_t Level) {
  Ref<IGrfAppInterfaceEx> app = FSite.Fields.App;
  if (!app || FindLevelNode(Level)) return;
  std::string why;
  if (!app->GetPrimaryDatabaseExists(Level)) return;
  if (!app->FileAccessAction(FGrfFile ? FGrfFile->FetchTableName() : std::string(), Level, FAction, why)) return;
  TDbUpdateNode n;
  n.Level = Level;
  const std::string name = app->GetLevelShortName(Level);
  n.Name = name.empty() ? std::to_string(Level) : name;
  n.Db = app->PrimaryActiveDatabase(Level, false, true);
  n.DbIndex = app->GetPrimaryDatabaseIndex(Level);
  FNodes.push_back(std::move(n));
}

void TDbUpdateForm::ShowNodes() {
  FTree->clear();
  for (TDbUpdateNode& n : FNodes) {
    std::string text = std::to_string(n.Level) + " " + n.Name;
    if (n.Count > 0) text += "  (" + std::to_string(n.Count) + ")";
    n.Item = new QTreeWidgetItem(FTree, QStringList{QString::fromStdString(text)});
    n.Item->setData(0, Qt::UserRole, static_cast<int>(n.Level));
  }
}

void TDbUpdateForm::MergeRecord(TDbUpdateNode& Node, const void* Rec) {
  Ref<IGrfAppInterfaceEx> app = FSite.Fields.App;
  Ref<IjivDataSource> source = Node.Db ? Node.Db->FetchDataSource() : nullptr;
  if (!app || !source) return;
  ++Node.Count;
  const int fields = source->GetFieldCount();
  const auto permitted = [&](int i) { return app->GetUpdateFieldPermited(Node.Level, i, source->GetField(i).Name); };
  if (static_cast<int>(Node.Differ.size()) == fields) {
    for (int i = 0; i < fields; ++i)
      if (!Node.Differ[static_cast<std::size_t>(i)] && permitted(i) &&
          !VarSameValue(source->GetTrueValue(Rec, i).Variant(), Node.Values[static_cast<std::size_t>(i)].Variant()))
        Node.Differ[static_cast<std::size_t>(i)] = true;
    return;
  }
  Node.Differ.assign(static_cast<std::size_t>(fields), false);
  Node.Values.assign(static_cast<std::size_t>(fields), TjivValue());
  for (int i = 0; i < fields; ++i)
    if (permitted(i)) Node.Values[static_cast<std::size_t>(i)] = source->GetTrueValue(Rec, i);
}

void TDbUpdateForm::TreeChange(QTreeWidgetItem* Item) {
  if (!Item) return;
  const std::uint16_t level = static_cast<std::uint16_t>(Item->data(0, Qt::UserRole).toInt());
  TDbUpdateNode* node = FindLevelNode(level);
  if (!node) return;
  if (!node->Panel) {
    node->Panel = FFields->CreateLevelPanel(FPanel, node->Level, node->DbIndex, node->Db, node->Values, node->Differ);
    if (node->Panel) FPanel->layout()->addWidget(node->Panel);
  }
  for (TDbUpdateNode& n : FNodes)
    if (n.Panel) n.Panel->setVisible(&n == node);
}

void TDbUpdateForm::SelectLevel(std::uint16_t Level) {
  if (TDbUpdateNode* n = FindLevelNode(Level))
    if (n->Item) {
      FTree->setCurrentItem(n->Item);
      TreeChange(n->Item);
    }
}

void TDbUpdateForm::UpdateStartButton() {
  bool any = false;
  for (const TDbUpdateNode& n : FNodes)
    if (FFields->LevelChanged(n.Level)) any = true;
  FStartBtn->setEnabled(any);
}

void TDbUpdateForm::FormResize() {
  const int w = FPanel->width();
  if (FPanelW > 0 && w != FPanelW) FFields->Widen(w - FPanelW);
  if (FPanelW > 0) FPanelW = w;
}

void TDbUpdateForm::resizeEvent(QResizeEvent* Event) {
  TxForm::resizeEvent(Event);
  FormResize();
}

void TDbUpdateForm::RestoreState() {
  FOnlyNotNillChk->setChecked(FormStorage().StoredValue("OnlyNotNill", 0) != 0);
  // The wide editors take the panel's width as it is on the screen.
  FFields->PanelWidth = std::max(FPanel->width(), 255);
  const int level = FormStorage().StoredValue("FocusedLevel", -1);
  if (level >= 0 && FindLevelNode(static_cast<std::uint16_t>(level)))
    SelectLevel(static_cast<std::uint16_t>(level));
  else if (!FNodes.empty())
    SelectLevel(FNodes.front().Level);
  FTree->setFocus();
  UpdateStartButton();
  FPanelW = FPanel->width();
}

void TDbUpdateForm::SaveState() {
  FormStorage().SetStoredValue("OnlyNotNill", FOnlyNotNillChk->isChecked() ? 1 : 0);
  if (QTreeWidgetItem* item = FTree->currentItem()) FormStorage().SetStoredValue("FocusedLevel", item->data(0, Qt::UserRole).toInt());
}

void TDbUpdateForm::StartBtnClick() {
  SaveState();
  FPerformed = true;
  SaveNodes();
  const std::string failure = DbUpdateFailureText(FResult);
  if (!failure.empty()) MessageError(failure);
  SetModalResult(mrOk);
}

bool TDbUpdateForm::StoreObject(TDbUpdateNode& Node, const Ref<IGrfObject>& Obj, void* Buffer, bool AskDbAdmin,
                                bool Draw) {
  Ref<IGrfAppInterfaceEx> app = FSite.Fields.App;
  Ref<IGrfObject> obj = Obj->DuplicateGrf();
  if (app) {
    if (!app->GetLevel(obj->Level()).AllowEditAttributes)
      for (int t = 0, n = app->StyleThemeCount(); t < n; ++t) {
        const std::int32_t theme = app->GetStyleThemeRec(t).Number;
        obj->SetStyle(theme, app->StyleFromDb(DbRecIdt(Buffer), theme, Buffer));
      }
    if (!app->GetLevel(obj->Level()).AllowEditLabelText)
      for (int t = 0, n = app->LabelThemeCount(); t < n; ++t) {
        const std::int32_t theme = app->GetLabelThemeRec(t).Number;
        obj->SetLabelText(theme, app->LabelFromDb(DbRecIdt(Buffer), theme, Buffer));
      }
  }
  std::string why;
  if (app && AskDbAdmin) {
    const TDbUpdateRecord record{Node.Level, Node.Db, Buffer};
    const TDbUpdateRecordScope scope(record);
    if (!app->DbAdmin(FAction, obj, why) || !obj) {
      ProgressWarning(why.empty() ? NameOf(Obj) + " aplikace aktualizaci odmítla" : why);
      ++FResult.Refused;
      return false;
    }
  }
  if (app && !app->AcceptChanges(FAction, obj, why)) {
    ProgressWarning(why.empty() ? NameOf(obj) + " aplikace změnu odmítla" : why);
    ++FResult.Refused;
    return false;
  }
  TDbUpdateTransaction step(FSite.WorkDatabase ? FSite.WorkDatabase() : nullptr);
  try {
    if (!Node.Db->Write(Buffer)) {
      ProgressError(NameOf(obj) + " chyba při zápisu záznamu v souboru " + Node.Db->FetchTableName());
      step.Rollback();
      ++FResult.Failed;
      return false;
    }
    if (!FGrfFile->ObjectReplace(obj, true)) {
      ProgressError(NameOf(obj) + " grafický objekt nelze přepsat!");
      step.Rollback();
      ++FResult.Failed;
      return false;
    }
  } catch (const Exception& e) {
    // An object the file cannot store (its data refused) leaves its record as it was too.
    step.Rollback();
    ProgressError(NameOf(obj) + " grafický objekt nelze přepsat! " + e.Message());
    ++FResult.Failed;
    return false;
  }
  if (!step.Commit()) {
    ProgressError(NameOf(obj) + " chyba při zápisu záznamu v souboru " + Node.Db->FetchTableName());
    ++FResult.Failed;
    return false;
  }
  ++FResult.Written;
  if (Draw && FSite.DrawObject) {
    FSite.DrawObject(Obj, 2);
    FSite.DrawObject(obj, 0);
  }
  return true;
}

// --- the bulk update of the work set, under temporary locks ---

TDbUpdateDlg::TDbUpdateDlg(QWidget* Owner, TDbUpdateSite Site, const Ref<IGrfFile>& File)
    : TDbUpdateForm(Owner, std::move(Site), File, dbaDbUpdate) {
  setObjectName("DbUpdateDlg");
}

TDbUpdateDlg::~TDbUpdateDlg() {
  // However the dialog ends, no lock of its own stays behind.
  try {
    UnlockModeObjects();
  } catch (...) {
  }
}

void TDbUpdateDlg::CreateLevelNodes() {
  Ref<ISelectFile> sel = FSite.Selection ? FSite.Selection() : nullptr;
  if (sel)
    for (std::uint16_t level : sel->GetIncludedLevels()) AddLevelNode(level);
  ShowNodes();
}

bool TDbUpdateDlg::Release(const TGrfIdt& Idt, const std::string& Name) {
  if (!FHeld.erase(Idt.ToString()) || !FSite.Locks) return true;
  if (FSite.Locks->Release(FSite.Work.DatabaseName, FSite.Work.TableName, Idt)) return true;
  ProgressWarning(Name + " " + FSite.Locks->LastMsg());
  return false;
}

void TDbUpdateDlg::LoadNodes() {
  Ref<IGrfAppInterfaceEx> app = FSite.Fields.App;
  FModeObjects.clear();
  FLoadRefused = 0;
  if (!FSite.WorkObjects) return;
  const TGrfReadProc load = [&](const Ref<IGrfObject>& Obj) {
    TDbUpdateNode* node = FindLevelNode(Obj->Level());
    if (!node) return;
    std::string why;
    if (app && !app->AcceptObject(dbaDbUpdate, Obj, why)) {
      ProgressWarning(why.empty() ? NameOf(Obj) + " aplikace aktualizaci odmítla" : why);
      ++FLoadRefused;
      return;
    }
    if (FSite.Locks) {
      if (!FSite.Locks->Acquire(FSite.Work.DatabaseName, FSite.Work.TableName, Obj->Idt(), "hromadná editace databáze",
                                FSite.IgnoreOwnLock)) {
        ProgressWarning(NameOf(Obj) + " " + FSite.Locks->LastMsg());
        ++FLoadRefused;
        return;
      }
      FHeld.insert(Obj->Idt().ToString());
    }
    if (!node->Db) {
      ProgressError(NameOf(Obj) + " chyba otevření databáze!");
      // An object that cannot take part keeps no lock of the dialog.
      Release(Obj->Idt(), NameOf(Obj));
      ++FLoadRefused;
      return;
    }
    TDbUpdateRecordBuffer rec(node->Db);
    if (!rec.data() || !node->Db->Read(Obj->Idt(), rec.data(), true)) {
      ProgressError(NameOf(Obj) + " záznam databáze nenalezen!");
      Release(Obj->Idt(), NameOf(Obj));
      ++FLoadRefused;
      return;
    }
    MergeRecord(*node, rec.data());
    FModeObjects.push_back(Obj->Idt());
  };
  try {
    FSite.WorkObjects("Zamykám objekty", load);
  } catch (...) {
    UnlockModeObjects();
    throw;
  }
  ShowNodes();
}

bool TDbUpdateDlg::Prepare() {
  CreateLevelNodes();
  if (FNodes.empty()) {
    MessageWarning("Nemáte přístup k žádné vrstvě v interní databázi!");
    return false;
  }
  LoadNodes();
  if (FModeObjects.empty()) {
    MessageWarning("Ve výběru není žádný objekt umožňující aktualizaci databáze!");
    UnlockModeObjects();
    return false;
  }
  return true;
}

void TDbUpdateDlg::AfterShow() { RestoreState(); }

void TDbUpdateDlg::reject() {
  SaveState();
  UnlockModeObjects();
  TDbUpdateForm::reject();
}

bool TDbUpdateDlg::ModalResultOk(int ModalResult) {
  return ModalResult == mrOk && FPerformed && FResult.Succeeded();
}

void TDbUpdateDlg::UnlockModeObjects() {
  if (FHeld.empty() || !FSite.Locks) {
    FHeld.clear();
    return;
  }
  for (const TGrfIdt& idt : FModeObjects)
    if (FHeld.count(idt.ToString())) Release(idt, GrfIdtText(idt));
  // Anything else still held (none in the normal course) goes too.
  FHeld.clear();
}

void TDbUpdateDlg::SaveNodes() {
  Ref<IGrfAppInterfaceEx> app = FSite.Fields.App;
  FResult = TDbUpdateResult{};
  // The objects refused when the dialog opened were asked for too.
  FResult.Objects = FLoadRefused;
  FResult.Refused = FLoadRefused;
  const bool draw = FSite.MaxDrawEditedCount >= static_cast<int>(FModeObjects.size());
  {
    TDbUpdateArchiveStep archive("hromadná aktualizace záznamů interních databází", FSite.Work.DatabaseName);
    if (app) app->BeginAction(dbaDbUpdate);
    const auto end = [&] {
      if (app) app->EndAction(dbaDbUpdate);
    };
    try {
      ProgressStart(pmProgress, static_cast<int>(FModeObjects.size()), "Aktualizace záznamů", DbUpdateTerminateQuestion);
      for (const TGrfIdt& idt : FModeObjects) {
        if (ProgressInterrupted()) {
          FResult.Reading = lrAbort;
          break;
        }
        ProgressIncrement(1);
        TDbUpdateNode* node = FindLevelNode(idt.Level);
        if (!node || !FFields->LevelChanged(node->Level)) {
          Release(idt, GrfIdtText(idt));
          continue;
        }
        ++FResult.Objects;
        std::string error;
        Ref<IGrfObject> obj = FGrfFile->ObjectReadGrf(idt, error);
        if (!obj) {
          ProgressError(GrfIdtText(idt) + " grafický objekt nenalezen!");
          ++FResult.Failed;
          Release(idt, GrfIdtText(idt));
          continue;
        }
        std::string why;
        if (app && !app->AcceptObject(dbaDbUpdate, obj, why)) {
          ProgressWarning(why.empty() ? NameOf(obj) + " aplikace aktualizaci odmítla" : why);
          ++FResult.Refused;
          Release(idt, NameOf(obj));
          continue;
        }
        TDbUpdateRecordBuffer rec(node->Db);
        if (!rec.data() || !node->Db->Read(idt, rec.data(), true)) {
          ProgressError(NameOf(obj) + " záznam databáze nenalezen!");
          ++FResult.Failed;
          Release(idt, NameOf(obj));
          continue;
        }
        if (!FFields->ApplyValues(rec.data(), node->Level, node->Db, node->DbIndex)) {
          // Nothing to write into this record ("Jen nevyplněné položky").
          --FResult.Objects;
          Release(idt, NameOf(obj));
          continue;
        }
        StoreObject(*node, obj, rec.data(), true, draw);
        // The object's lock goes once it is written (or was not).
        Release(idt, NameOf(obj));
      }
      ProgressDone();
    } catch (...) {
      ProgressDone();
      end();
      UnlockModeObjects();
      if (FSite.RedrawSelect) FSite.RedrawSelect();
      throw;
    }
    end();
  }
  UnlockModeObjects();
  if (FSite.RedrawSelect) FSite.RedrawSelect();
}

bool TDbUpdateDlg::Execute(const TDbUpdateSite& Site) {
  Ref<IGrfFile> file = Site.ActiveFile ? Site.ActiveFile() : nullptr;
  if (!file) return false;
  return TxForm::ExecuteInstance(
      [&]() -> TxForm* {
        auto dlg = std::make_unique<TDbUpdateDlg>(MainForm(), Site, file);
        SetScreenCursor(crHourGlass);
        bool ready = false;
        try {
          ready = dlg->Prepare();
        } catch (...) {
          SetScreenCursor(-1);
          throw;
        }
        SetScreenCursor(-1);
        // Its warning is given: the dialog does not open.
        if (!ready) throw EAbort();
        return dlg.release();
      },
      "TDbUpdateDlg");
}

}  // namespace korvi
