#include "appserver/admin/F_UsersLog.h"

#include <algorithm>
#include <map>

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "appserver/admin/R_AdminForm.h"
#include "rtl/DateTime.h"

namespace korvi {

TfrmUsersLog::TfrmUsersLog(QWidget* aOwner, IAccountStore& aStore) : TxForm(aOwner) {
  setObjectName("frmUsersLog");
  setWindowTitle(QString::fromUtf8("Deník uživatelů"));
  auto* main = new QVBoxLayout(this);
  brwLog = new QTreeWidget(this);
  brwLog->setObjectName("brwLog");
  brwLog->setRootIsDecorated(false);
  brwLog->setHeaderLabels({QString::fromUtf8("Datum a čas"), QString::fromUtf8("Zpráva"), QString::fromUtf8("Uživatel"),
                           QString::fromUtf8("IP adresa"), QString::fromUtf8("Počítač")});
  main->addWidget(brwLog);
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* close = new QPushButton(QString::fromUtf8("Zavřít"), this);
  row->addWidget(close);
  main->addLayout(row);
  connect(close, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  resize(800, 450);

  std::map<std::uint32_t, std::string> names;
  for (const TUserAccount& u : aStore.Users()) names[u.UserID] = u.LoginName;
  std::vector<TUsersLogRec> lines = aStore.ReadLog();
  std::stable_sort(lines.begin(), lines.end(),
                   [](const TUsersLogRec& a, const TUsersLogRec& b) { return a.DateTime > b.DateTime; });
  for (const TUsersLogRec& l : lines) {
    auto* item = new QTreeWidgetItem(brwLog);
    item->setText(0, AdminQ(FormatDateTime("dd.mm.yyyy hh:nn:ss", l.DateTime)));
    item->setText(1, AdminQ(l.Msg));
    auto n = names.find(l.UserId);
    item->setText(2, AdminQ(n != names.end() ? n->second : std::to_string(l.UserId)));
    item->setText(3, AdminQ(l.IpAddress));
    item->setText(4, AdminQ(l.ComputerName));
  }
  FitAdminColumns(brwLog);
}

void TfrmUsersLog::Execute(IAccountStore& aStore) {
  TfrmUsersLog dlg(MainForm(), aStore);
  dlg.ShowModalEx();
}

}  // namespace korvi
