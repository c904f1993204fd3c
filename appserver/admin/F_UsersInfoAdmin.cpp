#include "appserver/admin/F_UsersInfoAdmin.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "appserver/admin/R_AdminForm.h"
#include "base/R_Conv.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

enum TUsersInfoColumn { uicActive, uicKind, uicName, uicDescription, uicServer, uicOwner, uicAppName, uicDeleted };
constexpr int UsersInfoKindRole = Qt::UserRole;
constexpr int UsersInfoIDRole = Qt::UserRole + 1;

}  // namespace

// ---- input dialog ----

TUsersInfoEditDlg::TUsersInfoEditDlg(QWidget* aOwner, const std::string& aTitle, const TUsersInfoRec& aRec, bool aEdit)
    : TxForm(aOwner), Record(aRec) {
  setObjectName("TUsersInfoEditDlg");
  setWindowTitle(AdminQ(aTitle));
  auto* main = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  cmbKind = new QComboBox(this);
  cmbKind->setObjectName("cmbKind");
  for (int k = uikUser; k <= uikOperator; ++k) cmbKind->addItem(AdminQ(UserInfoKindName(k)));
  cmbKind->setCurrentIndex(static_cast<int>(aRec.Kind));
  edtNumber = new QLineEdit(aEdit ? QString::number(aRec.ID) : QString(), this);
  edtNumber->setObjectName("edtNumber");
  edtName = new QLineEdit(AdminQ(aRec.Name), this);
  edtName->setObjectName("edtName");
  edtDescription = new QLineEdit(AdminQ(aRec.Description), this);
  edtDescription->setObjectName("edtDescription");
  for (QWidget* w : {static_cast<QWidget*>(cmbKind), static_cast<QWidget*>(edtNumber), static_cast<QWidget*>(edtName),
                     static_cast<QWidget*>(edtDescription)})
    w->setFixedWidth(120);
  cmbKind->setEnabled(!aEdit);
  edtNumber->setReadOnly(aEdit);
  form->addRow(QString::fromUtf8("Druh"), cmbKind);
  form->addRow(QString::fromUtf8("Číslo"), edtNumber);
  form->addRow(QString::fromUtf8("Jméno"), edtName);
  form->addRow(QString::fromUtf8("Popis"), edtDescription);
  main->addLayout(form);
  AddAdminButtons(this, main, btnOK, btnCancel);
  connect(btnOK, &QPushButton::clicked, this, [this] {
    if (Confirm()) accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TUsersInfoEditDlg::Confirm() {
  bool ok = false;
  const qlonglong number = edtNumber->text().trimmed().toLongLong(&ok);
  if (!ok) {
    MessageWarning("Číslo musí být celé číslo.");
    edtNumber->setFocus();
    return false;
  }
  if (edtName->text().trimmed().isEmpty()) {
    MessageWarning("Jméno musí být vyplněno.");
    edtName->setFocus();
    return false;
  }
  Record.Kind = cmbKind->currentIndex();
  Record.ID = number;
  Record.Name = AdminS(edtName->text());
  Record.Description = AdminS(edtDescription->text());
  return true;
}

// ---- page ----

TUsersInfoAdminFrame::TUsersInfoAdminFrame(QWidget* aParent, const TAdminContext& aContext, IUsersInfoFile* aUsersInfo,
                                           std::int64_t aServerId)
    : TxFrame(aParent), FContext(aContext), FUsersInfo(aUsersInfo), FServerId(aServerId) {
  setObjectName("UsersInfoAdminFrame");
  auto* main = new QVBoxLayout(this);
  ToolBar = new QToolBar(this);
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  brwUsersInfo = new QTreeWidget(this);
  brwUsersInfo->setObjectName("brwUsersInfo");
  brwUsersInfo->setRootIsDecorated(false);
  brwUsersInfo->setHeaderLabels({QString(), QString::fromUtf8("Druh"), QString::fromUtf8("Jméno"),
                                 QString::fromUtf8("Popis"), QString::fromUtf8("Server"),
                                 QString::fromUtf8("Vlastník"), QString::fromUtf8("Aplikace"), QString()});
  const int widths[] = {21, 80, 100, 150, 120, 120, 120, 20};
  for (int i = 0; i < 8; ++i) brwUsersInfo->setColumnWidth(i, widths[i]);
  brwUsersInfo->setContextMenuPolicy(Qt::ActionsContextMenu);
  // The shortcuts work while the page is shown: they belong to its widgets.
  auto action = [this](const char* aName, const char* aCaption, const char* aHint, QKeySequence aKey) {
    QAction* a = ToolBar->addAction(QString::fromUtf8(aCaption));
    a->setObjectName(aName);
    a->setToolTip(QString::fromUtf8(aHint));
    if (!aKey.isEmpty()) {
      a->setShortcut(aKey);
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    brwUsersInfo->addAction(a);
    return a;
  };
  A_RefreshUserInfo = action("A_RefreshUserInfo", "Obnovit ...",
                             "Obnovit záznamy podle aktuálního stavu uživatelů, skupin a serveru",
                             QKeySequence(Qt::CTRL | Qt::Key_R));
  A_InsertUserInfo = action("A_InsertUserInfo", "Vložit", "Vložit informační záznam", QKeySequence(Qt::Key_Insert));
  A_EditUserInfo = action("A_EditUserInfo", "Upravit ", "Upravit informační záznam", QKeySequence(Qt::Key_Return));
  A_DeleteUserInfo = action("A_DeleteUserInfo", "Smazat ", "Vymazat informační záznam", QKeySequence(Qt::Key_Delete));
  A_ImportUserInfo = action("A_ImportUserInfo", "Importovat ...", "Importovat záznamy ze souboru  ", QKeySequence());
  A_ExportUserInfo =
      action("A_ExportUserInfo", "Exportovat ...", "Exportování informačních záznamu do souboru", QKeySequence());
  main->addWidget(ToolBar);
  main->addWidget(brwUsersInfo);

  connect(A_RefreshUserInfo, &QAction::triggered, this, [this] { RefreshClick(); });
  connect(A_InsertUserInfo, &QAction::triggered, this, [this] { InsertClick(); });
  connect(A_EditUserInfo, &QAction::triggered, this, [this] { EditClick(); });
  connect(A_DeleteUserInfo, &QAction::triggered, this, [this] { DeleteClick(); });
  connect(A_ImportUserInfo, &QAction::triggered, this, [this] { ImportClick(); });
  connect(A_ExportUserInfo, &QAction::triggered, this, [this] { ExportClick(); });
  connect(brwUsersInfo, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
  connect(brwUsersInfo, &QTreeWidget::itemDoubleClicked, this, [this] { EditClick(); });

  const QString filter = QString::fromUtf8("Informační soubor uživatelů (*.uif)");
  OnSaveFile = [this, filter](const std::string& aProposed, std::string& aPath) {
    const QString f = QFileDialog::getSaveFileName(this, QString(), AdminQ(aProposed), filter);
    aPath = f.toStdString();
    return !f.isEmpty();
  };
  OnOpenFile = [this, filter](std::string& aPath) {
    const QString f = QFileDialog::getOpenFileName(this, QString(), QString(), filter);
    aPath = f.toStdString();
    return !f.isEmpty();
  };
  UpdateActions();
}

std::string TUsersInfoAdminFrame::StatusText() const {
  return " Počet záznamů: " + std::to_string(brwUsersInfo->topLevelItemCount());
}

bool TUsersInfoAdminFrame::Activate() {
  try {
    FUsersInfo->Records();
  } catch (const std::exception& e) {
    MessageError("%s", {std::string(e.what())});
    return false;
  }
  Update();
  return true;
}

void TUsersInfoAdminFrame::Update() {
  std::int64_t kind = 0, id = 0;
  const bool had = Focused(kind, id);
  brwUsersInfo->clear();
  std::vector<TUsersInfoRec> records;
  try {
    records = FUsersInfo->Records();
  } catch (const std::exception& e) {
    MessageError("%s", {std::string(e.what())});
  }
  for (const TUsersInfoRec& r : records) {
    auto* item = new QTreeWidgetItem(brwUsersInfo);
    const bool active = r.Kind == uikUser && static_cast<std::uint32_t>(r.ID) == FContext.ActiveUser && r.ID >= 0;
    item->setText(uicActive, active ? QStringLiteral("●") : QString());
    item->setText(uicKind, AdminQ(UserInfoKindName(r.Kind)));
    item->setText(uicName, AdminQ(r.Name));
    item->setText(uicDescription, AdminQ(r.Description));
    item->setText(uicServer, QString::number(r.Server));
    item->setText(uicOwner, QString::number(r.Owner));
    item->setText(uicAppName, AdminQ(r.AppName));
    item->setText(uicDeleted, r.DeleteTime > 0 ? QStringLiteral("×") : QString());
    item->setData(0, UsersInfoKindRole, QVariant::fromValue<qlonglong>(r.Kind));
    item->setData(0, UsersInfoIDRole, QVariant::fromValue<qlonglong>(r.ID));
  }
  brwUsersInfo->sortItems(uicName, Qt::AscendingOrder);
  FitAdminColumns(brwUsersInfo);
  if (had) FocusRecord(kind, id);
  UpdateActions();
}

bool TUsersInfoAdminFrame::Focused(std::int64_t& aKind, std::int64_t& aID) const {
  QTreeWidgetItem* item = brwUsersInfo->currentItem();
  if (!item) return false;
  aKind = item->data(0, UsersInfoKindRole).toLongLong();
  aID = item->data(0, UsersInfoIDRole).toLongLong();
  return true;
}

void TUsersInfoAdminFrame::FocusRecord(std::int64_t aKind, std::int64_t aID) {
  for (int i = 0; i < brwUsersInfo->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = brwUsersInfo->topLevelItem(i);
    if (item->data(0, UsersInfoKindRole).toLongLong() == aKind && item->data(0, UsersInfoIDRole).toLongLong() == aID) {
      brwUsersInfo->setCurrentItem(item);
      return;
    }
  }
}

void TUsersInfoAdminFrame::UpdateActions() {
  const bool focused = brwUsersInfo->currentItem() != nullptr;
  A_ExportUserInfo->setEnabled(brwUsersInfo->topLevelItemCount() > 0);
  A_EditUserInfo->setEnabled(focused);
  A_DeleteUserInfo->setEnabled(focused);
}

void TUsersInfoAdminFrame::RefreshClick() {
  try {
    // With the accounts in reach the page brings the records up to date itself; a server
    // elsewhere does it from its own accounts.
    if (FContext.Store)
      UploadInfo(*FUsersInfo, *FContext.Store, FServerId, FContext.AppOwner, FContext.AppName, FContext.ServerTime());
    else
      FUsersInfo->ServerUpload();
  } catch (const std::exception& e) {
    MessageError("%s", {std::string(e.what())});
  }
  Update();
}

bool TUsersInfoAdminFrame::WriteRecord(const TUsersInfoRec& aRec) {
  try {
    FUsersInfo->RecordWrite(aRec);
    Changed = true;
  } catch (const std::exception&) {
    MessageError("Chyba při zápisu informačního záznamu!");
    return false;
  }
  Update();
  FocusRecord(aRec.Kind, aRec.ID);
  return true;
}

void TUsersInfoAdminFrame::InsertClick() {
  TUsersInfoEditDlg dlg(this, "Nový informační záznam", TUsersInfoRec{}, false);
  if (dlg.exec() != QDialog::Accepted) return;
  TUsersInfoRec rec = dlg.Record;
  rec.CreateTime = rec.UpdateTime = FContext.ServerTime();
  rec.AppName = FContext.AppName;
  if (FUsersInfo->RecordExists(rec.Kind, rec.ID)) {
    MessageWarning("Informační záznam už existuje!");
    FocusRecord(rec.Kind, rec.ID);
    return;
  }
  WriteRecord(rec);
}

void TUsersInfoAdminFrame::EditClick() {
  std::int64_t kind = 0, id = 0;
  if (!Focused(kind, id)) return;
  TUsersInfoRec current;
  bool found = false;
  for (const TUsersInfoRec& r : FUsersInfo->Records())
    if (r.Kind == kind && r.ID == id) {
      current = r;
      found = true;
    }
  if (!found) return Update();
  TUsersInfoEditDlg dlg(this, "Upravit informační záznam", current, true);
  if (dlg.exec() != QDialog::Accepted) return;
  TUsersInfoRec rec = current;
  rec.Name = dlg.Record.Name;
  rec.Description = dlg.Record.Description;
  rec.UpdateTime = FContext.ServerTime();
  rec.Server = FServerId;
  rec.Owner = rec.Kind == uikOwner ? 0 : FContext.AppOwner;
  rec.AppName = rec.Kind == uikUser || rec.Kind == uikGroup ? FContext.AppName : std::string();
  WriteRecord(rec);
}

void TUsersInfoAdminFrame::DeleteClick() {
  std::int64_t kind = 0, id = 0;
  if (!Focused(kind, id)) return;
  const std::string name = AdminS(brwUsersInfo->currentItem()->text(uicName));
  // The name is outside text: it travels as an argument.
  if (!MessageQuestion("%s", {"Skutečne odebrat informační záznam:<br>" + UserInfoKindName(kind) + " č. " +
                                  FormatNumber(static_cast<double>(id), 0, false) + " - " + name}))
    return;
  try {
    FUsersInfo->RecordDelete(kind, id);
  } catch (const std::exception&) {
    MessageError("Chyba při mazání informačního záznamu");
  }
  Update();
}

void TUsersInfoAdminFrame::ExportClick() {
  std::string path;
  if (!OnSaveFile(FContext.AppName + ".uif", path)) return;
  if (ExportInfoFile(*FUsersInfo, path))
    MessageInfo("Export uživatelů úspěšně dokončen.");
  else
    MessageError("Chyba při exportu uživatelů!");
}

void TUsersInfoAdminFrame::ImportClick() {
  std::string path;
  if (!OnOpenFile(path)) return;
  bool ok = false;
  try {
    ok = ImportInfoFile(*FUsersInfo, path);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) {
    MessageError("Nepodařilo se importovat soubor uživatelů!");
    return;
  }
  Update();
  MessageInfo("Import souboru uživatelů úspěšně dokončen.");
}

}  // namespace korvi
