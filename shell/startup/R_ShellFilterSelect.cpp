#include "shell/startup/R_ShellFilterSelect.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "base/T_Wizard.h"
#include "dbaccess/tables/Ed_FilterWizard.h"
#include "dbaccess/tables/R_FilterConditions.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

QString FilterSelectQ(const std::string& S) { return QString::fromUtf8(S.data(), static_cast<int>(S.size())); }

// The numbers of a value such as "3, 7"; what is no number is left out.
std::set<std::uint32_t> FilterSelectNumbers(const std::string& Value) {
  std::set<std::uint32_t> r;
  std::size_t from = 0;
  while (from <= Value.size()) {
    const std::size_t comma = Value.find(',', from);
    const std::string part = Trim(Value.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    std::int64_t n = 0;
    if (TryStrToInt64(part, n) && n >= 0 && n <= 0xFFFFFFFFLL) r.insert(static_cast<std::uint32_t>(n));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return r;
}

}  // namespace

bool SelectFilterUsers(QWidget* Owner, std::vector<TFilterUser> Users, TFilterCondition& Condition) {
  std::stable_sort(Users.begin(), Users.end(),
                   [](const TFilterUser& a, const TFilterUser& b) { return AnsiCompareText(a.second, b.second) < 0; });
  const std::set<std::uint32_t> checked = FilterSelectNumbers(Condition.Value);
  QDialog dlg(Owner);
  dlg.setObjectName("FilterUsersDlg");
  dlg.setWindowTitle(FilterSelectQ("Výběr uživatelů"));
  auto* layout = new QVBoxLayout(&dlg);
  auto* list = new QListWidget(&dlg);
  list->setObjectName("UsersList");
  for (const TFilterUser& u : Users) {
    auto* item = new QListWidgetItem(FilterSelectQ(u.second), list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked.count(u.first) ? Qt::Checked : Qt::Unchecked);
    item->setData(Qt::UserRole, static_cast<qulonglong>(u.first));
  }
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(&dlg);
  QPushButton* ok = buttons->addButton(FilterSelectQ("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName("OkBtn");
  QPushButton* cancel = buttons->addButton(FilterSelectQ("Návrat"), QDialogButtonBox::RejectRole);
  cancel->setObjectName("CancelBtn");
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  layout->addWidget(buttons);
  if (dlg.exec() != QDialog::Accepted) return false;
  std::string value;
  for (int i = 0; i < list->count(); ++i) {
    const QListWidgetItem* item = list->item(i);
    if (item->checkState() != Qt::Checked) continue;
    if (!value.empty()) value += ",";
    value += std::to_string(item->data(Qt::UserRole).toULongLong());
  }
  if (value.empty()) return false;
  Condition.Value = value;
  return true;
}

TFilterCompanyHook& ShellFilterCompanyHook() {
  static TFilterCompanyHook hook;
  return hook;
}

TFilterCompanyHook& ShellFilterAreaHook() {
  static TFilterCompanyHook hook;
  return hook;
}

TFilterCompanyHook& ShellFilterLgtCodeHook() {
  static TFilterCompanyHook hook;
  return hook;
}

void InstallShellFilterSelect(std::function<std::vector<TFilterUser>()> Users) {
  if (!Users) {
    SetFilterSelectHook(nullptr);
    return;
  }
  SetFilterSelectHook([Users](QWidget* Owner, const TWizardField& Wizard, TjivFieldType, TFilterCondition& Working) {
    switch (Wizard.DataType) {
      case wtUser: case wtCreationUser: case wtUpdateUser: {
        std::vector<TFilterUser> users = Users();
        if (users.empty()) return -1;
        return SelectFilterUsers(Owner, std::move(users), Working) ? 1 : 0;
      }
      case wtCompany:
        if (const TFilterCompanyHook& companies = ShellFilterCompanyHook()) return companies(Owner, Wizard, Working);
        return -1;
      case wtWard: case wtDistrict: case wtCadaster: case wtSector: case wtRegion: case wtTownship:
      case wtVillage:
        if (const TFilterCompanyHook& areas = ShellFilterAreaHook()) return areas(Owner, Wizard, Working);
        return -1;
      case wtLgtCodeFile:
        if (const TFilterCompanyHook& codes = ShellFilterLgtCodeHook()) return codes(Owner, Wizard, Working);
        return -1;
      default:
        return -1;
    }
  });
}

}  // namespace korvi
