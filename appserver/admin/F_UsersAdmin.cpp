#include "appserver/admin/F_UsersAdmin.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "appserver/admin/R_AdminForm.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

QString UsersAdminQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

}  // namespace

TUsersAdminFrame::TUsersAdminFrame(QWidget* aParent, const TAdminContext& aContext)
    : TxFrame(aParent), FContext(aContext) {
  setObjectName("UsersAdminFrame");
  auto* main = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  actEditUser = new QPushButton(QString::fromUtf8("Upravit ..."), this);
  actEditUser->setObjectName("actEditUser");
  actEditUser->setToolTip(QString::fromUtf8("Úprava uživatele"));
  actAddUser = new QPushButton(QString::fromUtf8("Přidat ..."), this);
  actAddUser->setObjectName("actAddUser");
  actAddUser->setToolTip(QString::fromUtf8("Přidání uživatele"));
  actDeletePassword = new QPushButton(QString::fromUtf8("Vymazat heslo"), this);
  actDeletePassword->setObjectName("actDeletePassword");
  actDeletePassword->setToolTip(QString::fromUtf8("Vymazání hesla uživatele"));
  for (QPushButton* b : {actEditUser, actAddUser, actDeletePassword}) bar->addWidget(b);
  bar->addStretch();
  main->addLayout(bar);
  brwUsers = new QTreeWidget(this);
  brwUsers->setObjectName("brwUsers");
  brwUsers->setRootIsDecorated(false);
  brwUsers->setHeaderLabels({QString::fromUtf8("Přihlašovací jméno"), QString::fromUtf8("Jméno"),
                             QString::fromUtf8("Správce")});
  main->addWidget(brwUsers);
  connect(actEditUser, &QPushButton::clicked, this, [this] { EditUser(); });
  connect(actAddUser, &QPushButton::clicked, this, [this] { AddUser(); });
  connect(actDeletePassword, &QPushButton::clicked, this, [this] { DeletePassword(); });
  connect(brwUsers, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
  connect(brwUsers, &QTreeWidget::itemDoubleClicked, this, [this] { EditUser(); });
  Refresh();
}

std::string TUsersAdminFrame::StatusText() const {
  return " Počet uživatelů: " + std::to_string(brwUsers->topLevelItemCount());
}

bool TUsersAdminFrame::Activate() { return FContext.Store != nullptr; }

void TUsersAdminFrame::Refresh() {
  std::uint32_t keep = FocusedUser();
  brwUsers->clear();
  for (const TUserAccount& u : FContext.Store->Users()) {
    auto* item = new QTreeWidgetItem(brwUsers);
    item->setText(0, UsersAdminQ(u.LoginName));
    item->setText(1, UsersAdminQ(u.FullName));
    item->setText(2, u.Administrator ? QStringLiteral("Ano") : QStringLiteral("Ne"));
    item->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(u.UserID));
    if (u.UserID == keep) brwUsers->setCurrentItem(item);
  }
  brwUsers->sortItems(0, Qt::AscendingOrder);
  FitAdminColumns(brwUsers);
  UpdateActions();
}

std::uint32_t TUsersAdminFrame::FocusedUser() const {
  QTreeWidgetItem* item = brwUsers->currentItem();
  return item ? static_cast<std::uint32_t>(item->data(0, Qt::UserRole).toULongLong()) : 0;
}

void TUsersAdminFrame::UpdateActions() {
  bool focused = FocusedUser() != 0;
  actEditUser->setEnabled(focused);
  actDeletePassword->setEnabled(focused);
}

void TUsersAdminFrame::EditUser() {
  std::uint32_t id = FocusedUser();
  if (id && TfrmUser::Execute(FContext, dmEDIT, id)) {
    Changed = true;
    Refresh();
  }
}

void TUsersAdminFrame::AddUser() {
  std::uint32_t id = 0;
  if (TfrmUser::Execute(FContext, dmNEW, id)) {
    Changed = true;
    Refresh();
  }
}

void TUsersAdminFrame::DeletePassword() {
  std::uint32_t id = FocusedUser();
  if (!id || !MessageQuestion("Chcete vymazat heslo vybraného uživatele?")) return;
  TUserAccount u;
  try {
    if (!FContext.Store->FindUser(id, u)) throw Exception("Uživatel neexistuje.");
    ClearPassword(*FContext.Store, id);
    AdminJournal(FContext, "Heslo uživatele " + u.LoginName + " bylo vymazáno");
  } catch (const std::exception&) {
    MessageError("Nepodařilo se zapsat záznam uživatele!");
    return;
  }
  MessageInfo("Heslo bylo vymazáno.");
  Refresh();
}

}  // namespace korvi
