#include "config/Tw_LayerDisplay.h"

#include <QAction>
#include <QRect>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <set>
#include <vector>

#include "config/Fr_CfgDrawIdentTree.h"

namespace korvi {

namespace {

constexpr int LayerDisplayItemRole = Qt::UserRole + 11;

// A square of the switch images: green on, white off, grey when not enabled, half for mixed.
void LayerDisplayCell(QPainter& P, int X, int Index) {
  if (Index < 0) return;
  QColor c = Qt::white;
  const bool grayed = Index >= 195;
  if (Index == 15 || Index == 17 || Index == 7 || Index == 9 || grayed) c = QColor(0, 160, 0);
  if (Index == 16 || Index == 18 || Index == 8 || Index == 10) c = QColor(150, 150, 150);
  if (Index == 0) return;
  P.fillRect(X + 2, 2, 12, 12, c);
  if (grayed) P.fillRect(X + 8, 2, 6, 12, Qt::white);
  P.setPen(Qt::black);
  P.drawRect(X + 2, 2, 11, 11);
}

}  // namespace

TTwLayerDisplay::TTwLayerDisplay(QMainWindow* Owner) : TMapToolWindow(Owner) {
  FTree = new QTreeWidget(this);
  FTree->setObjectName("vstLayers");
  FTree->setColumnCount(2);
  FTree->setHeaderHidden(true);
  FTree->header()->moveSection(1, 0);  // the active marker first
  FTree->setColumnWidth(0, 180);
  FTree->setColumnWidth(1, 16);
  FTree->setIconSize(QSize(32, 16));
  FTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  QFont f("Verdana");
  f.setPixelSize(11);
  FTree->setFont(f);
  FTree->viewport()->installEventFilter(this);
  FTree->installEventFilter(this);
  FTree->setMouseTracking(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FTree);

  QMenu* menu = PopupMenu();
  FSelectAll = new QAction(QString::fromUtf8("Vybrat všechny vrstvy"), this);
  FSelectAll->setObjectName("A_LDSelectAll");
  FSelectAll->setToolTip(QString::fromUtf8("Vybrat všechny mapové vrstvy"));
  connect(FSelectAll, &QAction::triggered, this, [this] {
    FTree->clearSelection();
    for (int i = 0; i < FTree->topLevelItemCount(); ++i) FTree->topLevelItem(i)->setSelected(true);
  });
  QMenu* loadMenu = new QMenu(QString::fromUtf8("Nahrát z"), menu);
  QMenu* saveMenu = new QMenu(QString::fromUtf8("Zapsat do"), menu);
  for (int w = 0; w < 4; ++w) {
    const QString caption = QString::fromUtf8("Okna č. %1").arg(w + 1);
    FLoadFrom[static_cast<std::size_t>(w)] = loadMenu->addAction(caption, this, [this, w] {
      for (QTreeWidgetItem* n : FTree->selectedItems()) {
        IldItem* it = ItemOf(n);
        it->CopyData(w, FWinID);
        it->UpdateData(FWinID, it->DrawEnabled(), it->IdentEnabled(), it->ActiveEnabled());
      }
      if (FRoot) FRoot->UpdateGrayed();
      Repaint();
    });
    FLoadFrom[static_cast<std::size_t>(w)]->setObjectName(QString("A_LDLoadFromW%1").arg(w));
    FLoadFrom[static_cast<std::size_t>(w)]->setToolTip(
        QString::fromUtf8("Nahrát konfiguraci vybraných mapových vrstev z okna č. %1").arg(w + 1));
    FSaveTo[static_cast<std::size_t>(w)] = saveMenu->addAction(caption, this, [this, w] {
      for (QTreeWidgetItem* n : FTree->selectedItems()) ItemOf(n)->CopyData(FWinID, w);
    });
    FSaveTo[static_cast<std::size_t>(w)]->setObjectName(QString("A_LDSaveToW%1").arg(w));
  }
  FApplyToAll = new QAction(QString::fromUtf8("Aplikovat na všechna okna"), this);
  FApplyToAll->setObjectName("A_LDApplyToAllWnd");
  FApplyToAll->setCheckable(true);
  FApplyToAll->setToolTip(QString::fromUtf8("Aplikovat nastavení konfigurace na všechna mapová okna"));
  FSortDefault = new QAction(QString::fromUtf8("Nastavit výchozí pořadí"), this);
  FSortDefault->setObjectName("SortDefaultBtn");
  connect(FSortDefault, &QAction::triggered, this, [this] {
    if (!FActiveSortItem || !FActiveSortItem->Parent()) return;
    IldItem* parent = FActiveSortItem->Parent();
    if (TWdaSaveOrderEvent save = parent->OnSaveOrder()) save(parent, FWinID, {});
    Redefine();
  });
  FCfgBtn = new QAction(QString::fromUtf8("Vlastnosti"), this);
  FCfgBtn->setObjectName("CfgBtn");
  FCfgBtn->setToolTip(QString::fromUtf8("Přejít do konfigurece k tomuto uzlu"));
  connect(FCfgBtn, &QAction::triggered, this, [this] {
    if (!FCfgMgr || FActiveCfgFrame.empty()) return;
    Ref<ICfgSysAdmin> admin = FCfgMgr->Registry() ? FCfgMgr->Registry()->SysAdmin() : nullptr;
    FCfgMgr->EditCfg(admin ? admin->ActiveUser() : 0, FActiveCfgFrame);
  });
  QAction* first = menu->actions().value(0);
  menu->insertSeparator(first);
  menu->insertAction(first, FSelectAll);
  menu->insertMenu(first, loadMenu);
  menu->insertMenu(first, saveMenu);
  menu->insertAction(first, FApplyToAll);
  menu->insertAction(first, FSortDefault);
  menu->insertSeparator(first);
  menu->insertAction(first, FCfgBtn);
  TWActions = {FSelectAll, FApplyToAll};
  for (int w = 0; w < 4; ++w) {
    TWActions.push_back(FLoadFrom[static_cast<std::size_t>(w)]);
    TWActions.push_back(FSaveTo[static_cast<std::size_t>(w)]);
  }
}

void TTwLayerDisplay::SetProperties() {
  TMapToolWindow::SetProperties();
  if (ToolWin()) ToolWin()->setWindowTitle(QString::fromUtf8("Zobrazení a identifikace"));
  SetDockableTo((1u << 2) | (1u << 3));
  SetResizable(true);
  SetStretch(true);
  SetImageIndex(15);
  DefaultVisible = true;
}

IldItem* TTwLayerDisplay::ItemOf(QTreeWidgetItem* Node) const {
  if (!Node) return nullptr;
  const int i = Node->data(0, LayerDisplayItemRole).toInt();
  return i >= 0 && i < static_cast<int>(FNodeItems.size()) ? FNodeItems[static_cast<std::size_t>(i)].get() : nullptr;
}

QTreeWidgetItem* TTwLayerDisplay::NodeOf(IldItem* Item) const {
  for (QTreeWidgetItemIterator it(FTree); *it; ++it)
    if (ItemOf(*it) == Item) return *it;
  return nullptr;
}

std::string TTwLayerDisplay::NodeName(IldItem* Item) const { return Item->Name() + "\\" + LdTagText(Item->Tag()); }

void TTwLayerDisplay::AddNodes(QTreeWidgetItem* Parent, IldItem* Item) {
  for (int i = 0; i < Item->ItemCount(); ++i) {
    Ref<IldItem> child = Item->Items(i);
    auto* node = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(FTree);
    node->setData(0, LayerDisplayItemRole, static_cast<int>(FNodeItems.size()));
    FNodeItems.push_back(child);
    AddNodes(node, child.get());
  }
}

void TTwLayerDisplay::Redefine() {
  // Expanded nodes by their names (item name and tag along the path).
  std::set<std::string> expanded;
  for (QTreeWidgetItemIterator it(FTree); *it; ++it)
    if ((*it)->isExpanded()) {
      std::string path;
      for (QTreeWidgetItem* n = *it; n; n = n->parent()) path = NodeName(ItemOf(n)) + "/" + path;
      expanded.insert(path);
    }
  FTree->clear();
  FNodeItems.clear();
  FActiveSortItem = nullptr;
  FRoot = BuildDisplaySettings ? BuildDisplaySettings(FWinID) : nullptr;
  if (!FRoot) return;
  FRoot->UpdateData(FWinID, true, true, true);
  AddNodes(nullptr, FRoot.get());
  FRoot->UpdateGrayed();
  for (QTreeWidgetItemIterator it(FTree); *it; ++it) {
    std::string path;
    for (QTreeWidgetItem* n = *it; n; n = n->parent()) path = NodeName(ItemOf(n)) + "/" + path;
    if (expanded.count(path)) (*it)->setExpanded(true);
  }
  Repaint();
}

namespace {

// N and the nodes below it that are open.
void OpenNodes(QTreeWidgetItem* N, std::vector<QTreeWidgetItem*>& Out) {
  if (N->isExpanded()) Out.push_back(N);
  for (int i = 0; i < N->childCount(); ++i) OpenNodes(N->child(i), Out);
}

}  // namespace

void TTwLayerDisplay::SortSiblings(QTreeWidgetItem* Parent) {
  const auto before = [this](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    return ItemOf(a)->ParentIndex() < ItemOf(b)->ParentIndex();
  };
  auto child = [&](int i) { return Parent ? Parent->child(i) : FTree->topLevelItem(i); };
  const int count = Parent ? Parent->childCount() : FTree->topLevelItemCount();
  // Siblings already in their order stay where they are: taken out and put back they would lose
  // the current node and make the tree lay itself out anew at every refresh of the controls.
  bool sorted = true;
  for (int i = 1; i < count && sorted; ++i) sorted = !before(child(i), child(i - 1));
  if (!sorted) {
    // Nodes taken out of the tree close, and those below them: the open ones are opened again.
    std::vector<QTreeWidgetItem*> open;
    for (int i = 0; i < count; ++i) OpenNodes(child(i), open);
    QList<QTreeWidgetItem*> items;
    if (Parent) {
      items = Parent->takeChildren();
    } else {
      while (FTree->topLevelItemCount()) items.push_back(FTree->takeTopLevelItem(0));
    }
    std::stable_sort(items.begin(), items.end(), before);
    if (Parent)
      Parent->addChildren(items);
    else
      FTree->addTopLevelItems(items);
    for (QTreeWidgetItem* n : open) n->setExpanded(true);
  }
  for (int i = 0; i < count; ++i) SortSiblings(child(i));
}

void TTwLayerDisplay::UpdateData() {
  if (!FRoot) return;
  FRoot->UpdateData(FWinID, true, true, true);
  FRoot->UpdateGrayed();
  SortSiblings(nullptr);
  Repaint();
}

void TTwLayerDisplay::SetWinId(int Value) {
  if (Value == FWinID) return;
  FWinID = Value;
  UpdateData();
}

int TTwLayerDisplay::ImageIndex(QTreeWidgetItem* Node, int Kind) const {
  IldItem* it = ItemOf(Node);
  if (!it || Node->isDisabled()) return -1;
  const bool top = it->Parent() && !it->Parent()->Parent();
  if (Kind == 2) {
    if (!it->ActiveVisible() || !it->ActiveChecked()) return -1;
    return it->ActiveEnabled() && it->DrawEnabled() && it->DrawChecked() ? 70 : 71;
  }
  const bool draw = Kind == 0;
  if (!(draw ? it->DrawVisible() : it->IdentVisible())) return top ? 0 : -1;
  const bool enabled = draw ? it->DrawEnabled() : it->IdentEnabled();
  const bool checked = draw ? it->DrawChecked() : it->IdentChecked();
  const bool grayed = draw ? it->DrawGrayed() : it->IdentGrayed();
  static const int drawTop[2][2] = {{20, 16}, {19, 15}}, drawDeep[2][2] = {{22, 18}, {21, 17}};
  static const int identTop[2][2] = {{12, 8}, {11, 7}}, identDeep[2][2] = {{14, 10}, {13, 9}};
  int index = (draw ? (top ? drawTop : drawDeep) : (top ? identTop : identDeep))[enabled][checked];
  if (enabled && checked && grayed) index = draw ? (top ? 195 : 197) : (top ? 196 : 198);
  return index;
}

void TTwLayerDisplay::Repaint() {
  for (QTreeWidgetItemIterator it(FTree); *it; ++it) {
    QTreeWidgetItem* n = *it;
    IldItem* item = ItemOf(n);
    n->setText(0, QString::fromStdString(item->Text() +
                                         (item->StaticText().empty() ? "" : " " + item->StaticText())));
    QFont f = n->font(0);
    f.setBold(item->TextStyle() & FontStyleBit(fsBold));
    n->setFont(0, f);
    if (!n->isSelected()) n->setForeground(0, QColor::fromRgba(item->TextColor()));
    const int draw = ImageIndex(n, 0), ident = ImageIndex(n, 1);
    // The picture of the two states is made anew only when they changed: an icon set again is
    // a change of the node for the tree, which repaints it.
    const QVariant drawn = n->data(0, Qt::UserRole), identified = n->data(0, Qt::UserRole + 1);
    if (!drawn.isValid() || drawn.toInt() != draw || !identified.isValid() || identified.toInt() != ident) {
      QPixmap icon(32, 16);
      icon.fill(Qt::transparent);
      {
        QPainter p(&icon);
        LayerDisplayCell(p, 0, draw);
        LayerDisplayCell(p, 16, ident);
      }
      n->setIcon(0, QIcon(icon));
      n->setData(0, Qt::UserRole, draw);
      n->setData(0, Qt::UserRole + 1, ident);
    }
    const int active = ImageIndex(n, 2);
    n->setText(1, active >= 0 ? QString::fromUtf8("●") : QString());
    n->setData(1, Qt::UserRole, active);
  }
}

QRect TTwLayerDisplay::StateImageRect(QTreeWidgetItem* Node, int Image) const {
  int depth = 0;
  for (QTreeWidgetItem* p = Node->parent(); p; p = p->parent()) ++depth;
  const int left = FTree->header()->sectionViewportPosition(0) +
                   FTree->indentation() * (depth + (FTree->rootIsDecorated() ? 1 : 0));
  const QRect row = FTree->visualItemRect(Node);
  return QRect(left + 16 * Image, row.top(), 16, row.height());
}

void TTwLayerDisplay::HoverOver(QTreeWidgetItem* Node) {
  IldItem* it = ItemOf(Node);
  FActiveSortItem = it && it->ChangeOrderEnabled() ? Ref<IldItem>(it) : nullptr;
  FActiveCfgFrame.clear();
  FActiveCfgNode.clear();
  for (IldItem* i = it; i; i = i->Parent())
    if (!i->CfgFrame().empty()) {
      FActiveCfgFrame = i->CfgFrame();
      FActiveCfgNode = i->Text();
      break;
    }
}

void TTwLayerDisplay::DropOn(QTreeWidgetItem* Target, bool Above) {
  QTreeWidgetItem* focused = FTree->currentItem();
  if (!Target || !focused || Target == focused || Target->parent() != focused->parent()) return;
  if (!ItemOf(Target)->ChangeOrderEnabled()) return;
  QTreeWidgetItem* parent = Target->parent();
  auto indexOf = [&](QTreeWidgetItem* n) { return parent ? parent->indexOfChild(n) : FTree->indexOfTopLevelItem(n); };
  auto take = [&](QTreeWidgetItem* n) { return parent ? parent->takeChild(indexOf(n)) : FTree->takeTopLevelItem(indexOf(n)); };
  auto insert = [&](int at, QTreeWidgetItem* n) {
    if (parent)
      parent->insertChild(at, n);
    else
      FTree->insertTopLevelItem(at, n);
  };
  std::vector<QTreeWidgetItem*> moving;
  for (QTreeWidgetItemIterator it(FTree); *it; ++it)
    if ((*it)->isSelected() && (*it)->parent() == parent) moving.push_back(*it);
  if (moving.empty()) return;
  const bool before = Above || indexOf(Target) < indexOf(moving.front());
  QTreeWidgetItem* anchor = Target;
  for (std::size_t k = 0; k < moving.size(); ++k) {
    QTreeWidgetItem* n = moving[k];
    if (n == anchor) continue;
    take(n);
    const int at = indexOf(anchor);
    insert(k == 0 && before ? at : at + 1, n);
    anchor = n;
  }
  TWdaOrder order;
  const int count = parent ? parent->childCount() : FTree->topLevelItemCount();
  for (int i = 0; i < count; ++i) order.push_back(ItemOf(parent ? parent->child(i) : FTree->topLevelItem(i))->Tag());
  IldItem* owner = parent ? ItemOf(parent) : FRoot.get();
  owner->DoChangeOrder(order, FApplyToAll->isChecked());
  if (OnSwitched) OnSwitched(FWinID, FApplyToAll->isChecked());
}

void TTwLayerDisplay::UpdateControls() {
  TMapToolWindow::UpdateControls();
  const bool enabled = !(DrawingRunning && DrawingRunning()) && CfgActiveMapWindow() >= 0;
  FTree->setEnabled(enabled);
  for (int w = 0; w < 4; ++w) {
    FLoadFrom[static_cast<std::size_t>(w)]->setEnabled(enabled && w != FWinID);
    FSaveTo[static_cast<std::size_t>(w)]->setEnabled(enabled && w != FWinID);
  }
}

void TTwLayerDisplay::RefreshCfg() {
  TMapToolWindow::RefreshCfg();
  UpdateData();
  const int size = FCfgMgr ? FCfgMgr->ControlSize() : 100;
  FTree->setColumnWidth(1, static_cast<int>(std::lround(size * 16 / 100.0)));
}

void TTwLayerDisplay::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapToolWindow::LoadConfiguration(Cfg, Section);
  Redefine();
  if (Cfg) FApplyToAll->setChecked(Cfg->ReadBool(Section, "ApplyToAll", false));
}

void TTwLayerDisplay::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapToolWindow::SaveConfiguration(Cfg, Section);
  if (Cfg) Cfg->WriteBool(Section, "ApplyToAll", FApplyToAll->isChecked());
}

void TTwLayerDisplay::TWXPopupMenuPopup() {
  TMapToolWindow::TWXPopupMenuPopup();
  Ref<ICfgSysAdmin> admin = FCfgMgr && FCfgMgr->Registry() ? FCfgMgr->Registry()->SysAdmin() : nullptr;
  FCfgBtn->setVisible(!FActiveCfgFrame.empty() && admin && admin->HasRight("Settings\\Cfg\\Edit"));
  FCfgBtn->setText(QString::fromStdString("Vlastnosti " + FActiveCfgNode));
  FSortDefault->setVisible(static_cast<bool>(FActiveSortItem));
  FSortDefault->setEnabled(static_cast<bool>(FActiveSortItem));
}

bool TTwLayerDisplay::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FTree->viewport()) {
    if (Event->type() == QEvent::MouseMove) {
      HoverOver(FTree->itemAt(static_cast<QMouseEvent*>(Event)->position().toPoint()));
    } else if (Event->type() == QEvent::MouseButtonPress &&
               static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
      // The branch mark opens and closes a node. The view's own handling misses it once the
      // active marker's column stands first, so the mark's place is taken from the tree column.
      const QPoint p = static_cast<QMouseEvent*>(Event)->position().toPoint();
      if (QTreeWidgetItem* n = FTree->itemAt(p); n && n->childCount() > 0) {
        int depth = 0;
        for (QTreeWidgetItem* q = n->parent(); q; q = q->parent()) ++depth;
        const int left = FTree->header()->sectionViewportPosition(0) + FTree->indentation() * depth;
        if (p.x() >= left && p.x() < left + FTree->indentation()) {
          n->setExpanded(!n->isExpanded());
          return true;
        }
      }
    } else if (Event->type() == QEvent::MouseButtonDblClick) {
      // A double click on a node's text opens or closes it.
      const QPoint p = static_cast<QMouseEvent*>(Event)->position().toPoint();
      if (QTreeWidgetItem* n = FTree->itemAt(p); n && n->childCount() > 0 && FTree->columnAt(p.x()) == 0 &&
                                                   !StateImageRect(n, 0).contains(p) && !StateImageRect(n, 1).contains(p)) {
        n->setExpanded(!n->isExpanded());
        return true;
      }
    } else if (Event->type() == QEvent::MouseButtonRelease) {
      auto* e = static_cast<QMouseEvent*>(Event);
      if (e->button() != Qt::LeftButton) return false;
      const QPoint p = e->position().toPoint();
      QTreeWidgetItem* n = FTree->itemAt(p);
      // A switch may ask a question (making a file active asks about its prescribed levels), and
      // the tree is built anew meanwhile: the item is held, and nothing of the old row is read
      // after the first switch.
      Ref<IldItem> it(ItemOf(n));
      if (!it) return false;
      const bool shift = e->modifiers() & Qt::ShiftModifier;
      const int column = FTree->columnAt(p.x());
      bool switched = false;
      if (column == 0) {
        const bool first = StateImageRect(n, 0).contains(p), second = StateImageRect(n, 1).contains(p);
        if (first) it->DoState1Click(shift, FApplyToAll->isChecked());
        if (second) it->DoState2Click(shift, FApplyToAll->isChecked());
        switched = first || second;
      } else if (column == 1 && it->ActiveVisible()) {
        it->DoActiveClick();
        switched = true;
      }
      // A click on a node's name only selects it: no switch changed, no map to draw again.
      if (!switched) return false;
      if (FRoot) FRoot->UpdateGrayed();
      Repaint();
      if (OnSwitched) OnSwitched(FWinID, FApplyToAll->isChecked());
    }
  }
  if (Watched == FTree && Event->type() == QEvent::KeyPress) {
    auto* e = static_cast<QKeyEvent*>(Event);
    if (e->key() == Qt::Key_Space) {
      const bool ctrl = e->modifiers() & Qt::ControlModifier, shift = e->modifiers() & Qt::ShiftModifier;
      for (QTreeWidgetItem* n : FTree->selectedItems()) {
        IldItem* it = ItemOf(n);
        if (!ctrl && it->DrawVisible() && it->DrawEnabled()) it->DoState1Click(shift, FApplyToAll->isChecked());
        if (ctrl && it->IdentVisible() && it->IdentEnabled()) it->DoState2Click(shift, FApplyToAll->isChecked());
      }
      if (FRoot) FRoot->UpdateGrayed();
      Repaint();
      if (OnSwitched) OnSwitched(FWinID, FApplyToAll->isChecked());
      return true;
    }
  }
  return TMapToolWindow::eventFilter(Watched, Event);
}

}  // namespace korvi
