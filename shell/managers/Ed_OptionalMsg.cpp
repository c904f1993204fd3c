#include "shell/managers/Ed_OptionalMsg.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

const char* const OptionalMsgSection = "MapMessages";

std::string OptionalMsgKeyName(int N) { return "MSG" + std::to_string(N); }
std::string OptionalMsgValueName(int N) { return "MSG" + std::to_string(N) + "-value"; }

bool OptionalMsgSameText(const std::string& A, const std::string& B) { return AnsiCompareText(A, B) == 0; }

// The leaves below an item (the item itself when it is one).
void OptionalMsgLeaves(QTreeWidgetItem* Item, std::set<int>& Numbers) {
  const int n = Item->data(0, Qt::UserRole).toInt();
  if (Item->childCount() == 0) {
    if (n >= 0) Numbers.insert(n);
    return;
  }
  for (int i = 0; i < Item->childCount(); ++i) OptionalMsgLeaves(Item->child(i), Numbers);
}

void OptionalMsgAddItems(QTreeWidgetItem* Parent, QTreeWidget* Tree, const TOptionalMsgNode& Node) {
  for (const auto& c : Node.Children) {
    auto* item = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(Tree);
    item->setText(0, QString::fromStdString(c.Text));
    item->setData(0, Qt::UserRole, c.Number);
    OptionalMsgAddItems(item, Tree, c);
  }
}

}  // namespace

std::vector<TOptionalMsgEntry> OptionalMsgEntries(IMapCfgStorage& Cfg) {
  std::vector<TOptionalMsgEntry> r;
  const int count = Cfg.ReadInteger(OptionalMsgSection, "Count", 0);
  for (int i = 0; i < count; ++i) {
    TOptionalMsgEntry e;
    e.Number = i;
    e.Key = Cfg.ReadString(OptionalMsgSection, OptionalMsgKeyName(i), "");
    e.Value = Cfg.ReadBool(OptionalMsgSection, OptionalMsgValueName(i), true);
    r.push_back(e);
  }
  return r;
}

void OptionalMsgRemove(IMapCfgStorage& Cfg, const std::set<int>& Numbers) {
  // From the highest number down: the last entry moved into a freed place is then never one
  // that is still to be removed.
  for (auto it = Numbers.rbegin(); it != Numbers.rend(); ++it) {
    const int k = *it;
    const int count = Cfg.ReadInteger(OptionalMsgSection, "Count", 0);
    if (k < 0 || k >= count) continue;
    const int last = count - 1;
    Cfg.WriteInteger(OptionalMsgSection, "Count", last);
    if (k == last) continue;
    Cfg.WriteString(OptionalMsgSection, OptionalMsgKeyName(k), Cfg.ReadString(OptionalMsgSection, OptionalMsgKeyName(last), ""));
    Cfg.WriteBool(OptionalMsgSection, OptionalMsgValueName(k),
                  Cfg.ReadBool(OptionalMsgSection, OptionalMsgValueName(last), true));
  }
}

TOptionalMsgNode OptionalMsgTree(const std::vector<TOptionalMsgEntry>& Entries) {
  std::vector<const TOptionalMsgEntry*> sorted;
  for (const auto& e : Entries)
    if (!e.Key.empty()) sorted.push_back(&e);
  std::stable_sort(sorted.begin(), sorted.end(), [](const TOptionalMsgEntry* A, const TOptionalMsgEntry* B) {
    return AnsiCompareText(A->Key, B->Key) < 0;
  });
  TOptionalMsgNode root;
  for (const TOptionalMsgEntry* e : sorted) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
      const std::size_t bs = e->Key.find('\\', from);
      parts.push_back(e->Key.substr(from, bs == std::string::npos ? std::string::npos : bs - from));
      if (bs == std::string::npos) break;
      from = bs + 1;
    }
    TOptionalMsgNode* node = &root;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      // Only the last child is reused: the keys come sorted, so a group's keys follow each other.
      if (node->Children.empty() || !OptionalMsgSameText(node->Children.back().Text, parts[i]) ||
          node->Children.back().Number >= 0)
        node->Children.push_back(TOptionalMsgNode{parts[i], -1, {}});
      node = &node->Children.back();
    }
    node->Children.push_back(TOptionalMsgNode{parts.back(), e->Number, {}});
  }
  return root;
}

TfrmOptionalMsg::TfrmOptionalMsg(IMapCfgStorage& Cfg, QWidget* Parent) : QDialog(Parent), FCfg(Cfg) {
  setWindowTitle(QString::fromUtf8("Seznam vypnutých zpráv"));
  auto* layout = new QVBoxLayout(this);
  auto* tools = new QToolBar(this);
  FRemove = tools->addAction(QString::fromUtf8("Odstranit"));
  FRemove->setToolTip(QString::fromUtf8("Odstraní vybrané zprávy ze seznamu"));
  layout->addWidget(tools);
  FTree = new QTreeWidget(this);
  FTree->setHeaderHidden(true);
  FTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  layout->addWidget(FTree);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QString::fromUtf8("Zavřít"), QDialogButtonBox::AcceptRole);
  layout->addWidget(buttons);
  FStatus = new QStatusBar(this);
  layout->addWidget(FStatus);
  OnConfirm = [this](const std::string& Text) {
    return MessageQuestion(Text);
  };
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(FRemove, &QAction::triggered, this, [this] { RemoveSelected(); });
  connect(FTree, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateRemoveAction(); });
  ShowList();
}

bool TfrmOptionalMsg::Execute(IMapCfgStorage& Cfg, QWidget* Parent) {
  TfrmOptionalMsg d(Cfg, Parent);
  return d.exec() == QDialog::Accepted;
}

void TfrmOptionalMsg::ShowList() {
  FTree->clear();
  const std::vector<TOptionalMsgEntry> entries = OptionalMsgEntries(FCfg);
  OptionalMsgAddItems(nullptr, FTree, OptionalMsgTree(entries));
  FTree->expandAll();
  FStatus->showMessage(QString::fromUtf8(" Počet vypnutých zpráv: ") +
                       QString::number(FCfg.ReadInteger(OptionalMsgSection, "Count", 0)));
  UpdateRemoveAction();
}

bool TfrmOptionalMsg::RemoveSelected() {
  const QList<QTreeWidgetItem*> selected = FTree->selectedItems();
  if (selected.isEmpty()) return false;
  if (!OnConfirm || !OnConfirm("Chcete odstranit vybrané zprávy ze seznamu?")) return false;
  std::set<int> numbers;  // each leaf once, however often the selection names it
  for (QTreeWidgetItem* item : selected) OptionalMsgLeaves(item, numbers);
  OptionalMsgRemove(FCfg, numbers);
  ShowList();
  return !numbers.empty();
}

void TfrmOptionalMsg::UpdateRemoveAction() { FRemove->setEnabled(!FTree->selectedItems().isEmpty()); }

}  // namespace korvi
