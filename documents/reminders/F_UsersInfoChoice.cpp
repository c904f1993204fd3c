#include "documents/reminders/F_UsersInfoChoice.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

TUsersInfoSource& UsersInfoSource() {
  static TUsersInfoSource Source;
  return Source;
}

namespace {

// The accounts of the source; false, the reason said, when there are none to read.
bool ReadUsersInfo(std::vector<TUsersInfoItem>& Users) {
  std::string error;
  if (!UsersInfoSource()) error = "Seznam uživatelů není v této verzi programu k dispozici.";
  else if (!UsersInfoSource()(Users, error) && error.empty()) error = "Seznam uživatelů se nepodařilo načíst.";
  if (error.empty()) return true;
  MessageWarning(error);
  return false;
}

bool RunModal(QWidget& D) { return static_cast<QDialog&>(D).exec() == QDialog::Accepted; }

std::vector<TUsersInfoItem> SortedByName(const std::vector<TUsersInfoItem>& Users) {
  std::vector<TUsersInfoItem> sorted = Users;
  std::stable_sort(sorted.begin(), sorted.end(), [](const TUsersInfoItem& a, const TUsersInfoItem& b) {
    return AnsiCompareText(a.Name, b.Name) < 0;
  });
  return sorted;
}

// OK and "Návrat" below the list.
void AddButtons(QDialog& Dlg, QVBoxLayout& Layout) {
  auto* buttons = new QDialogButtonBox(&Dlg);
  QPushButton* ok = buttons->addButton(QString::fromUtf8("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName("OkBtn");
  QPushButton* cancel = buttons->addButton(QString::fromUtf8("Návrat"), QDialogButtonBox::RejectRole);
  cancel->setObjectName("CancelBtn");
  QObject::connect(buttons, &QDialogButtonBox::accepted, &Dlg, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &Dlg, &QDialog::reject);
  Layout.addWidget(buttons);
}

// The dialog's title and its list of the users, each carrying its number.
QListWidget* AddUsersList(QDialog& Dlg, QVBoxLayout& Layout, const char* Name, const char* Title,
                          const std::vector<TUsersInfoItem>& Sorted) {
  Dlg.setObjectName(Name);
  Dlg.setWindowTitle(QString::fromUtf8(Title));
  auto* list = new QListWidget(&Dlg);
  list->setObjectName("UsersList");
  for (const TUsersInfoItem& u : Sorted) {
    auto* item = new QListWidgetItem(QString::fromStdString(u.Name), list);
    item->setData(Qt::UserRole, static_cast<qulonglong>(u.ID));
  }
  Layout.addWidget(list);
  return list;
}

}  // namespace

bool TbrwUsersInfo::MultiSelectUser(std::vector<std::uint32_t>& IDs, const std::vector<std::uint32_t>& Disabled,
                                    QWidget* Owner) {
  std::vector<TUsersInfoItem> users;
  if (!ReadUsersInfo(users)) return false;
  return MultiSelectUser(users, IDs, Disabled, Owner, RunModal);
}

bool TbrwUsersInfo::SelectUser(std::uint32_t& ID, QWidget* Owner) {
  std::vector<TUsersInfoItem> users;
  if (!ReadUsersInfo(users)) return false;
  return SelectUser(users, ID, Owner, RunModal);
}

bool TbrwUsersInfo::SelectUser(const std::vector<TUsersInfoItem>& Users, std::uint32_t& ID, QWidget* Owner,
                               const std::function<bool(QWidget& Dialog)>& Run) {
  QDialog dlg(Owner);
  auto* layout = new QVBoxLayout(&dlg);
  QListWidget* list = AddUsersList(dlg, *layout, "brwUserInfo", "Výběr uživatele", SortedByName(Users));
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->data(Qt::UserRole).toULongLong() == ID) list->setCurrentRow(i);
  if (!list->currentItem() && list->count() > 0) list->setCurrentRow(0);
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dlg, &QDialog::accept);
  if (list->count() == 0) {
    auto* none = new QLabel(QString::fromUtf8("Aplikace nemá žádné uživatele."), &dlg);
    none->setObjectName("NoUsersLbl");
    layout->addWidget(none);
  }
  AddButtons(dlg, *layout);
  dlg.resize(360, 320);
  if (!Run || !Run(dlg)) return false;
  const QListWidgetItem* chosen = list->currentItem();
  if (!chosen) return false;
  ID = static_cast<std::uint32_t>(chosen->data(Qt::UserRole).toULongLong());
  return true;
}

bool TbrwUsersInfo::MultiSelectUser(const std::vector<TUsersInfoItem>& Users, std::vector<std::uint32_t>& IDs,
                                    const std::vector<std::uint32_t>& Disabled, QWidget* Owner,
                                    const std::function<bool(QWidget& Dialog)>& Run) {
  const std::vector<TUsersInfoItem> sorted = SortedByName(Users);
  QDialog dlg(Owner);
  auto* layout = new QVBoxLayout(&dlg);
  QListWidget* list = AddUsersList(dlg, *layout, "brwUsersInfo", "Výběr uživatelů", sorted);
  for (int i = 0; i < list->count(); ++i) {
    QListWidgetItem* item = list->item(i);
    const std::uint32_t id = static_cast<std::uint32_t>(item->data(Qt::UserRole).toULongLong());
    if (std::find(Disabled.begin(), Disabled.end(), id) != Disabled.end()) {
      // Shown, so that the list is whole, but not choosable.
      item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable));
    } else {
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(std::find(IDs.begin(), IDs.end(), id) != IDs.end() ? Qt::Checked : Qt::Unchecked);
    }
  }
  if (list->count() == 0 ||
      std::all_of(sorted.begin(), sorted.end(), [&](const TUsersInfoItem& u) {
        return std::find(Disabled.begin(), Disabled.end(), u.ID) != Disabled.end();
      })) {
    auto* none = new QLabel(QString::fromUtf8("Aplikace nemá další uživatele."), &dlg);
    none->setObjectName("NoUsersLbl");
    layout->addWidget(none);
  }
  AddButtons(dlg, *layout);
  dlg.resize(360, 320);
  if (!Run || !Run(dlg)) return false;
  std::vector<std::uint32_t> chosen;
  for (int i = 0; i < list->count(); ++i) {
    const QListWidgetItem* item = list->item(i);
    if (!(item->flags() & Qt::ItemIsUserCheckable) || item->checkState() != Qt::Checked) continue;
    chosen.push_back(static_cast<std::uint32_t>(item->data(Qt::UserRole).toULongLong()));
  }
  if (chosen.empty()) return false;
  IDs = chosen;
  return true;
}

}  // namespace korvi
