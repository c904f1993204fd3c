#include "appserver/admin/F_Justif.h"

#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "appserver/admin/R_AdminForm.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

constexpr int JustifIdRole = Qt::UserRole;
constexpr int JustifKindRole = Qt::UserRole + 1;
constexpr int JustifValidityRole = Qt::UserRole + 2;

QTreeWidgetItem* JustifItem(const std::string& aText, std::uint32_t aID, TRightKind aKind, TRightValidity aValidity,
                            const QPalette& aPalette) {
  auto* item = new QTreeWidgetItem(QStringList{AdminQ(aText)});
  item->setData(0, JustifIdRole, QVariant::fromValue<qulonglong>(aID));
  item->setData(0, JustifKindRole, static_cast<int>(aKind));
  item->setData(0, JustifValidityRole, static_cast<int>(aValidity));
  // Those who hold the right only in part of the branch, and members listed under a group,
  // are grey.
  item->setForeground(0, aValidity == rvFull ? aPalette.color(QPalette::WindowText)
                                             : aPalette.color(QPalette::Disabled, QPalette::WindowText));
  return item;
}

}  // namespace

TJustifFrame::TJustifFrame(QWidget* aParent, IAccountStore* aStore) : TxFrame(aParent), FStore(aStore) {
  setObjectName("JustifFrame");
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  vstJustif = new QTreeWidget(this);
  vstJustif->setObjectName("vstJustif");
  vstJustif->setHeaderHidden(true);
  vstJustif->setSelectionMode(QAbstractItemView::ExtendedSelection);
  vstJustif->setSelectionBehavior(QAbstractItemView::SelectRows);
  l->addWidget(vstJustif);
  connect(vstJustif, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
}

void TJustifFrame::SetJustifications(const TJustificationArray& aValue) {
  FJustifications = aValue;
  FSelectionOrder.clear();
  const QSignalBlocker block(vstJustif);
  vstJustif->clear();
  const std::vector<TUserAccount> users = FStore->Users();
  const std::vector<TGroupAccount> groups = FStore->Groups();
  auto userName = [&](std::uint32_t id) {
    for (const TUserAccount& u : users)
      if (u.UserID == id) return u.FullName.empty() ? u.LoginName : u.FullName;
    return std::to_string(id);
  };
  struct TEntry {
    TJustificationRec Rec;
    std::string Text;
  };
  std::vector<TEntry> entries;
  for (const TJustificationRec& j : aValue) {
    std::string text = std::to_string(j.ID);
    if (j.Kind == rkUser) {
      text = userName(j.ID);
    } else {
      for (const TGroupAccount& g : groups)
        if (g.GroupID == j.ID) text = g.Name;
    }
    entries.push_back({j, text});
  }
  auto byName = [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; };
  std::stable_sort(entries.begin(), entries.end(), [&](const TEntry& a, const TEntry& b) {
    if (a.Rec.Kind != b.Rec.Kind) return a.Rec.Kind < b.Rec.Kind;
    return byName(a.Text, b.Text);
  });
  bool anyGroup = false;
  for (const TEntry& e : entries) {
    QTreeWidgetItem* item = JustifItem(e.Text, e.Rec.ID, e.Rec.Kind, e.Rec.Validity, palette());
    vstJustif->addTopLevelItem(item);
    if (e.Rec.Kind != rkGroup) continue;
    anyGroup = true;
    std::vector<std::string> members;
    std::vector<std::uint32_t> ids;
    for (const TUserAccount& u : users) {
      const std::vector<std::uint32_t> of = FStore->GroupsOf(u.UserID);
      if (std::find(of.begin(), of.end(), e.Rec.ID) != of.end()) ids.push_back(u.UserID);
    }
    std::vector<std::pair<std::string, std::uint32_t>> named;
    for (std::uint32_t id : ids) named.emplace_back(userName(id), id);
    std::stable_sort(named.begin(), named.end(), [&](const auto& a, const auto& b) { return byName(a.first, b.first); });
    for (const auto& [name, id] : named) item->addChild(JustifItem(name, id, rkUser, rvNone, palette()));
  }
  vstJustif->setRootIsDecorated(anyGroup);
}

void TJustifFrame::SelectionChanged() {
  // One level at a time: the level of the item the user acted on wins.
  QTreeWidgetItem* current = vstJustif->currentItem();
  const bool currentTop = !current || !current->parent();
  {
    const QSignalBlocker block(vstJustif);
    for (QTreeWidgetItem* item : vstJustif->selectedItems())
      if ((item->parent() == nullptr) != currentTop) item->setSelected(false);
  }
  const QList<QTreeWidgetItem*> now = vstJustif->selectedItems();
  FSelectionOrder.erase(std::remove_if(FSelectionOrder.begin(), FSelectionOrder.end(),
                                       [&](QTreeWidgetItem* i) { return !now.contains(i); }),
                        FSelectionOrder.end());
  for (QTreeWidgetItem* item : now)
    if (std::find(FSelectionOrder.begin(), FSelectionOrder.end(), item) == FSelectionOrder.end())
      FSelectionOrder.push_back(item);
}

TJustificationArray TJustifFrame::Selected() const {
  TJustificationArray r;
  for (QTreeWidgetItem* item : FSelectionOrder) {
    if (item->parent()) continue;
    r.push_back({static_cast<std::uint32_t>(item->data(0, JustifIdRole).toULongLong()),
                 static_cast<TRightKind>(item->data(0, JustifKindRole).toInt()),
                 static_cast<TRightValidity>(item->data(0, JustifValidityRole).toInt())});
  }
  return r;
}

// --- the picker ---

TfrmUserGroupSelect::TfrmUserGroupSelect(QWidget* aOwner, IAccountStore* aStore, std::vector<std::uint32_t> aUsers,
                                         std::vector<std::uint32_t> aGroups)
    : TxForm(aOwner), FUsers(std::move(aUsers)), FGroups(std::move(aGroups)) {
  setObjectName("frmUserGroupSelect");
  auto* main = new QVBoxLayout(this);
  JustifFrame = new TJustifFrame(this, aStore);
  main->addWidget(JustifFrame);
  AddAdminButtons(this, main, btnOK, btnCancel);
  btnOK->setEnabled(false);
  if (!FUsers.empty())
    setWindowTitle(QString::fromUtf8(FGroups.empty() ? "Výběr uživatelů" : "Výběr uživatelů a skupin"));
  else
    setWindowTitle(QString::fromUtf8("Výběr skupin uživatelů"));
  JustifFrame->SetJustifications(MakeJustifications(FUsers, FGroups, rvFull));
  connect(JustifFrame->vstJustif, &QTreeWidget::itemSelectionChanged, this,
          [this] { btnOK->setEnabled(JustifFrame->SelectedCount() > 0); });
  connect(btnOK, &QPushButton::clicked, this, [this] {
    SplitJustifications(JustifFrame->Selected(), FUsers, FGroups);
    SetModalResult(mrOk);
  });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

bool TfrmUserGroupSelect::Execute(IAccountStore* aStore, std::vector<std::uint32_t>& aUsers,
                                  std::vector<std::uint32_t>& aGroups) {
  std::vector<std::uint32_t> users, groups;
  const bool ok = ExecuteInstance(
      [&]() -> TxForm* {
        auto* f = new TfrmUserGroupSelect(MainForm(), aStore, aUsers, aGroups);
        connect(f, &QDialog::finished, f, [f, &users, &groups](int Result) {
          if (Result != mrOk) return;
          users = f->FUsers;
          groups = f->FGroups;
        });
        return f;
      },
      "TfrmUserGroupSelect");
  if (ok) {
    aUsers = users;
    aGroups = groups;
  }
  return ok;
}

// --- the justification dialog ---

TfrmJustif::TfrmJustif(QWidget* aOwner, IAccountStore* aStore, const TJustificationArray& aJustifications)
    : TxForm(aOwner) {
  setObjectName("frmJustif");
  setWindowTitle(QString::fromUtf8("Vybrat oprávněné uživatele/skupiny"));
  auto* main = new QVBoxLayout(this);
  JustifFrame = new TJustifFrame(this, aStore);
  main->addWidget(JustifFrame);
  AddAdminButtons(this, main, btnOK, btnCancel);
  btnOK->setEnabled(false);
  JustifFrame->SetJustifications(aJustifications);
  connect(JustifFrame->vstJustif, &QTreeWidget::itemSelectionChanged, this,
          [this] { btnOK->setEnabled(JustifFrame->SelectedCount() > 0); });
  // A double click on an entry of the top level presses "OK"; one on a member row does nothing.
  JustifFrame->vstJustif->viewport()->installEventFilter(this);
  connect(btnOK, &QPushButton::clicked, this, [this] {
    Result = JustifFrame->Selected();
    SetModalResult(mrOk);
  });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

bool TfrmJustif::eventFilter(QObject* aWatched, QEvent* aEvent) {
  if (aEvent->type() == QEvent::MouseButtonDblClick && aWatched == JustifFrame->vstJustif->viewport()) {
    auto* e = static_cast<QMouseEvent*>(aEvent);
    QTreeWidgetItem* item = JustifFrame->vstJustif->itemAt(e->position().toPoint());
    if (item && !item->parent() && btnOK->isEnabled()) {
      btnOK->click();
      return true;
    }
  }
  return TxForm::eventFilter(aWatched, aEvent);
}

bool TfrmJustif::Execute(IAccountStore* aStore, const TJustificationArray& aJustifications,
                         TJustificationArray& aSelected) {
  TJustificationArray picked;
  const bool ok = ExecuteInstance(
      [&]() -> TxForm* {
        auto* f = new TfrmJustif(MainForm(), aStore, aJustifications);
        connect(f, &QDialog::finished, f, [f, &picked](int Result) {
          if (Result == mrOk) picked = f->Result;
        });
        return f;
      },
      "TfrmJustif");
  if (ok) aSelected = picked;
  return ok;
}

}  // namespace korvi
