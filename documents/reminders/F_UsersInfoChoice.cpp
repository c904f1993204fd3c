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

bool TbrwUsersInfo::MultiSelectUser(std::vector<std::uint32_t>& IDs, const std::vector<std::uint32_t>& Disabled,
                                    QWidget* Owner) {
  std::vector<TUsersInfoItem> users;
  std::string error;
  if (!UsersInfoSource()) error = "Seznam uživatelů není v této verzi programu k dispozici.";
  else if (!UsersInfoSource()(users, error) && error.empty()) error = "Seznam uživatelů se nepodařilo načíst.";
  if (!error.empty()) {
    MessageWarning(error);
    return false;
  }
  return MultiSelectUser(users, IDs, Disabled, Owner,
                         [](QWidget& D) { return static_cast<QDialog&>(D).exec() == QDialog::Accepted; });
}

bool TbrwUsersInfo::MultiSelectUser(const std::vector<TUsersInfoItem>& Users, std::vector<std::uint32_t>& IDs,
                                    const std::vector<std::uint32_t>& Disabled, QWidget* Owner,
                                    const std::function<bool(QWidget& Dialog)>& Run) {
  std::vector<TUsersInfoItem> sorted = Users;
  std::stable_sort(sorted.begin(), sorted.end(), [](const TUsersInfoItem& a, const TUsersInfoItem& b) {
    return AnsiCompareText(a.Name, b.Name) < 0;
  });
  QDialog dlg(Owner);
  dlg.setObjectName("brwUsersInfo");
  dlg.setWindowTitle(QString::fromUtf8("Výběr uživatelů"));
  auto* layout = new QVBoxLayout(&dlg);
  auto* list = new QListWidget(&dlg);
  list->setObjectName("UsersList");
  for (const TUsersInfoItem& u : sorted) {
    auto* item = new QListWidgetItem(QString::fromStdString(u.Name), list);
    item->setData(Qt::UserRole, static_cast<qulonglong>(u.ID));
    if (std::find(Disabled.begin(), Disabled.end(), u.ID) != Disabled.end()) {
      // Shown, so that the list is whole, but not choosable.
      item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable));
    } else {
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(std::find(IDs.begin(), IDs.end(), u.ID) != IDs.end() ? Qt::Checked : Qt::Unchecked);
    }
  }
  layout->addWidget(list);
  if (list->count() == 0 ||
      std::all_of(sorted.begin(), sorted.end(), [&](const TUsersInfoItem& u) {
        return std::find(Disabled.begin(), Disabled.end(), u.ID) != Disabled.end();
      })) {
    auto* none = new QLabel(QString::fromUtf8("Aplikace nemá další uživatele."), &dlg);
    none->setObjectName("NoUsersLbl");
    layout->addWidget(none);
  }
  auto* buttons = new QDialogButtonBox(&dlg);
  QPushButton* ok = buttons->addButton(QString::fromUtf8("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName("OkBtn");
  QPushButton* cancel = buttons->addButton(QString::fromUtf8("Návrat"), QDialogButtonBox::RejectRole);
  cancel->setObjectName("CancelBtn");
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  layout->addWidget(buttons);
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
