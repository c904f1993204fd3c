#include "archive/D_ArchiveAct.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "archive/M_Archive.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

}  // namespace

TArchiveActDlg::TArchiveActDlg(QWidget* Parent, const std::string& Database, const std::string& TableName,
                               const std::string& Filter, const std::string& Caption)
    : QDialog(Parent), FDatabase(Database), FTableName(TableName), FFilter(Filter) {
  setWindowTitle(Q("Archiv změn " + Caption));
  auto* layout = new QVBoxLayout(this);
  FGrid = new QTableWidget(this);
  FGrid->setColumnCount(8);
  FGrid->setHorizontalHeaderLabels({Q("Číslo akce"), Q("Uživatel"), Q("Zámek akce"), Q("Název operace"),
                                    Q("Název objektu"), Q("Datum a čas provedení"), Q("Objektů změněno"),
                                    Q("Záznamů změneno")});
  FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  FGrid->verticalHeader()->hide();
  layout->addWidget(FGrid);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(Q("Zavřít"));
  FUndo = buttons->addButton(Q("Zpět"), QDialogButtonBox::ActionRole);
  FRedo = buttons->addButton(Q("Znovu"), QDialogButtonBox::ActionRole);
  FUndo->setAutoDefault(false);
  FRedo->setAutoDefault(false);
  connect(FUndo, &QPushButton::clicked, this, [this] { Step(true); });
  connect(FRedo, &QPushButton::clicked, this, [this] { Step(false); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(900, 420);
  FLoaded = Load();
  UpdateButtons();
}

void TArchiveActDlg::UpdateButtons() {
  const Ref<IArchiveMgr> archive = TablesArchive();
  const bool undo = archive && archive->CanUndo(), redo = archive && archive->CanRedo();
  FUndo->setEnabled(undo);
  FRedo->setEnabled(redo);
  FUndo->setToolTip(undo ? Q("Zpět: " + archive->UndoCaption()) : QString());
  FRedo->setToolTip(redo ? Q("Znovu: " + archive->RedoCaption()) : QString());
}

void TArchiveActDlg::Step(bool Undo) {
  const Ref<IArchiveMgr> archive = TablesArchive();
  // A refused step says why itself (the archive manager shows the message).
  if (archive && (Undo ? archive->CanUndo() : archive->CanRedo())) {
    if (Undo)
      archive->Undo();
    else
      archive->Redo();
  }
  FLoaded = Load();
  UpdateButtons();
}

bool TArchiveActDlg::Load() {
  const std::string& Database = FDatabase;
  const std::string& TableName = FTableName;
  const std::string& Filter = FFilter;
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return false;
  Ref<IjivSession> session = jiv->Session(jiv->DefaultSession());
  if (!session) session = jiv->SessionOpen(jiv->DefaultSession());
  const Ref<IAsc> asc = TablesASC();
  const Ref<IArchiveActFile> acts =
      session ? TArchiveActFile::Open(session, Database, TableName + "_Act", asc ? asc->AppName() : "",
                                      asc ? asc->AppOwner() : 0, true)
              : nullptr;
  if (!acts) return false;
  TArchiveFilesClose close;
  close.Add(acts);
  const Ref<IjivDataSource> ds = acts->FetchDataSource();
  const Ref<ISysAdminMgr> admin = TablesSysAdmin();
  const bool hasLock = ds->FieldIndex("Lock") >= 0;
  std::vector<std::vector<std::string>> rows;
  // The index "Id" runs from the newest action.
  ds->SetActiveIndex("Id");
  acts->ReadRecords(pmNone, "", Filter, false, rdForward, [&](void* b) {
    const std::uint32_t user = static_cast<std::uint32_t>(ds->GetValue(b, "User").AsInt64());
    const bool unfinished = hasLock && ds->GetValue(b, "Lock").AsDouble() > 0;
    rows.push_back({ds->GetValueAsString(b, "GroupId"), admin ? admin->GetUserName(user) : Format("%u", user),
                    unfinished ? std::string(ArchiveUnfinishedAction) : std::string(),
                    ds->GetValueAsString(b, "GroupName"), ds->GetValueAsString(b, "ObjectName"),
                    ds->GetValueAsString(b, "UpdateTime"), ds->GetValueAsString(b, "GrfCount"),
                    ds->GetValueAsString(b, "DbCount")});
  });
  FGrid->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r)
    for (int c = 0; c < 8; ++c) FGrid->setItem(r, c, new QTableWidgetItem(Q(rows[r][c])));
  FGrid->resizeColumnsToContents();
  return true;
}

bool TArchiveActDlg::Execute(const std::string& Database, const std::string& TableName, const std::string& Filter,
                             const std::string& Caption) {
  TArchiveActDlg dlg(nullptr, Database, TableName, Filter, Caption);
  if (!dlg.Loaded()) return false;
  dlg.exec();
  return true;
}

}  // namespace korvi
