#include "appserver/admin/F_GroupsAdmin.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShortcut>
#include <QVBoxLayout>

#include "appserver/admin/F_Group.h"
#include "appserver/admin/R_AdminForm.h"

namespace korvi {

TGroupsAdminFrame::TGroupsAdminFrame(QWidget* aParent, const TAdminContext& aContext)
    : TxFrame(aParent), FContext(aContext) {
  setObjectName("GroupsAdminFrame");
  auto* main = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  actEditGroup = new QPushButton(QString::fromUtf8("Upravit ..."), this);
  actEditGroup->setObjectName("actEditGroup");
  actEditGroup->setToolTip(QString::fromUtf8("Úprava skupiny uživatelů"));
  actAddGroup = new QPushButton(QString::fromUtf8("Přidat ..."), this);
  actAddGroup->setObjectName("actAddGroup");
  actAddGroup->setToolTip(QString::fromUtf8("Přidání skupiny uživatelů"));
  actRemoveGroup = new QPushButton(QString::fromUtf8("Odebrat"), this);
  actRemoveGroup->setObjectName("actRemoveGroup");
  actRemoveGroup->setToolTip(QString::fromUtf8("Odebrání skupiny uživatelů"));
  actConfigureGroup = new QPushButton(QString::fromUtf8("Nastavení ..."), this);
  actConfigureGroup->setObjectName("actConfigureGroup");
  actConfigureGroup->setToolTip(QString::fromUtf8("Konfigurace členů vybrané skupiny"));
  actConfigureGroup->setVisible(static_cast<bool>(FContext.EditUsersCfg));
  actReportGroups = new QPushButton(QString::fromUtf8("Seznam skupin"), this);
  actReportGroups->setObjectName("actReportGroups");
  actReportGroups->setToolTip(QString::fromUtf8("Seznam skupin"));
  for (QPushButton* b : {actEditGroup, actAddGroup, actRemoveGroup, actConfigureGroup, actReportGroups}) bar->addWidget(b);
  bar->addStretch();
  main->addLayout(bar);
  brwGroups = new QTreeWidget(this);
  brwGroups->setObjectName("brwGroups");
  brwGroups->setRootIsDecorated(false);
  brwGroups->setHeaderLabels({QString::fromUtf8("Název"), QString::fromUtf8("Popis"),
                              QString::fromUtf8("Datum založení"), QString::fromUtf8("Založil"),
                              QString::fromUtf8("Datum aktualizace"), QString::fromUtf8("Aktualizoval")});
  brwGroups->setColumnWidth(0, 90);
  brwGroups->setColumnWidth(1, 360);
  // The history is there to be shown on request, hidden at first.
  for (int c = 2; c < brwGroups->columnCount(); ++c) brwGroups->setColumnHidden(c, true);
  main->addWidget(brwGroups);
  connect(actEditGroup, &QPushButton::clicked, this, [this] { EditGroup(); });
  connect(actAddGroup, &QPushButton::clicked, this, [this] { AddGroup(); });
  connect(actRemoveGroup, &QPushButton::clicked, this, [this] { RemoveGroup(); });
  connect(actReportGroups, &QPushButton::clicked, this, [this] { ReportGroups(); });
  connect(actConfigureGroup, &QPushButton::clicked, this, [this] { ConfigureGroup(); });
  // The page's keys, only while the page has the focus (another page of the dialog has its own):
  // Enter edits, Insert adds, Ctrl+R makes the report.
  const std::pair<QKeySequence, std::function<void()>> keys[] = {
      {QKeySequence(Qt::Key_Return), [this] { EditGroup(); }},
      {QKeySequence(Qt::Key_Enter), [this] { EditGroup(); }},
      {QKeySequence(Qt::Key_Insert), [this] { AddGroup(); }},
      {QKeySequence(Qt::CTRL | Qt::Key_R), [this] {
         if (actReportGroups->isEnabled()) ReportGroups();
       }}};
  for (const auto& [key, run] : keys) {
    auto* s = new QShortcut(key, this);
    s->setContext(Qt::WidgetWithChildrenShortcut);
    connect(s, &QShortcut::activated, this, run);
  }
  // Delete removes while the list has the focus.
  brwGroups->installEventFilter(this);
  connect(brwGroups, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
  connect(brwGroups, &QTreeWidget::itemDoubleClicked, this, [this] { EditGroup(); });
  if (FContext.Store) Refresh();
}

std::string TGroupsAdminFrame::StatusText() const {
  return " Počet skupin: " + std::to_string(brwGroups->topLevelItemCount());
}

void TGroupsAdminFrame::Refresh() {
  const std::uint32_t keep = FocusedGroup();
  brwGroups->clear();
  for (const TGroupAccount& g : FContext.Store->Groups()) {
    auto* item = new QTreeWidgetItem(brwGroups);
    item->setText(0, AdminQ(g.Name));
    item->setText(1, AdminQ(g.Description));
    item->setText(2, AdminQ(AdminStampTime(g.CreationTime)));
    item->setText(3, AdminQ(AdminUserName(FContext, g.CreationUser)));
    item->setText(4, AdminQ(AdminStampTime(g.UpdateTime)));
    item->setText(5, AdminQ(AdminUserName(FContext, g.UpdateUser)));
    item->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(g.GroupID));
    if (g.GroupID == keep) brwGroups->setCurrentItem(item);
  }
  brwGroups->sortItems(0, Qt::AscendingOrder);
  FitAdminColumns(brwGroups);
  UpdateActions();
}

std::uint32_t TGroupsAdminFrame::FocusedGroup() const {
  QTreeWidgetItem* item = brwGroups->currentItem();
  return item ? static_cast<std::uint32_t>(item->data(0, Qt::UserRole).toULongLong()) : 0;
}

void TGroupsAdminFrame::UpdateActions() {
  actEditGroup->setEnabled(FocusedGroup() != 0);
  actRemoveGroup->setEnabled(FocusedGroup() != 0);
  actReportGroups->setEnabled(FocusedGroup() != 0);
  actConfigureGroup->setEnabled(FocusedGroup() != 0 && FContext.Store && !MembersOf(FocusedGroup()).empty());
}

std::vector<std::uint32_t> TGroupsAdminFrame::MembersOf(std::uint32_t aGroup) const {
  std::vector<std::uint32_t> out;
  if (!FContext.Store) return out;
  for (const TUserAccount& u : FContext.Store->Users())
    for (std::uint32_t g : FContext.Store->GroupsOf(u.UserID))
      if (g == aGroup) {
        out.push_back(u.UserID);
        break;
      }
  return out;
}

void TGroupsAdminFrame::ConfigureGroup() {
  const std::uint32_t group = FocusedGroup();
  if (!group || !FContext.EditUsersCfg) return;
  const std::vector<std::uint32_t> members = MembersOf(group);
  if (!members.empty()) FContext.EditUsersCfg(members);
}

void TGroupsAdminFrame::ReportGroups() {
  Ref<THtmlReport> r = MakeRef<THtmlReport>("Seznam skupin uživatelů");
  r->Add("<h1>Seznam skupin uživatelů</h1>");
  r->Add("<table>");
  std::string head = "<tr><th>#</th>";
  // The columns the list shows.
  std::vector<int> shown;
  for (int c = 0; c < brwGroups->columnCount(); ++c)
    if (!brwGroups->isColumnHidden(c)) shown.push_back(c);
  for (int c : shown)
    head += "<th>" + HtmlEncode(brwGroups->headerItem()->text(c).toStdString()) + "</th>";
  r->Add(head + "</tr>");
  // In the order the list shows them, numbered from 1; names and descriptions are the users'
  // texts and go in escaped.
  for (int i = 0; i < brwGroups->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = brwGroups->topLevelItem(i);
    std::string row = "<tr><td align=\"right\">" + std::to_string(i + 1) + "</td>";
    for (int c : shown)
      row += "<td>" + HtmlEncode(item->text(c).toStdString()) + "</td>";
    r->Add(row + "</tr>");
  }
  r->Add("</table>");
  if (OnShowReport)
    OnShowReport(*r);
  else
    r->Show();
}

bool TGroupsAdminFrame::eventFilter(QObject* aObject, QEvent* aEvent) {
  if (aObject == brwGroups && aEvent->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(aEvent)->key() == Qt::Key_Delete &&
      static_cast<QKeyEvent*>(aEvent)->modifiers() == Qt::NoModifier) {
    RemoveGroup();
    return true;
  }
  return TxFrame::eventFilter(aObject, aEvent);
}

void TGroupsAdminFrame::RemoveGroup() {
  std::uint32_t id = FocusedGroup();
  if (id && TfrmGroup::Execute(FContext, dmDELETE, id)) {
    Changed = true;
    Refresh();
  }
}

void TGroupsAdminFrame::EditGroup() {
  std::uint32_t id = FocusedGroup();
  if (id && TfrmGroup::Execute(FContext, dmEDIT, id)) {
    Changed = true;
    Refresh();
  }
}

void TGroupsAdminFrame::AddGroup() {
  std::uint32_t id = 0;
  if (TfrmGroup::Execute(FContext, dmNEW, id)) {
    Changed = true;
    Refresh();
    for (int i = 0; i < brwGroups->topLevelItemCount(); ++i)
      if (brwGroups->topLevelItem(i)->data(0, Qt::UserRole).toULongLong() == id)
        brwGroups->setCurrentItem(brwGroups->topLevelItem(i));
  }
}

}  // namespace korvi
