#include "ui/crTreeView.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QWheelEvent>

#include "rtl/SysUtils.h"
#include "ui/T_BtnImageList.h"

namespace korvi {

QFont TreeViewHeaderFont(bool Sortable, bool Humble) {
  QFont f("Tahoma");
  f.setPointSize(8);
  f.setBold(Sortable);
  f.setItalic(Humble);
  return f;
}


// ===================================================================================== model

class TcrTreeModel : public QAbstractItemModel {
public:
  explicit TcrTreeModel(TcrCustomTreeView* tree) : QAbstractItemModel(tree), FTree(tree) {}

  QModelIndex index(int row, int column, const QModelIndex& parent) const override {
    PVirtualNode p = parent.isValid() ? FTree->NodeOf(parent) : FTree->RootNode();
    if (!p || row < 0 || row >= static_cast<int>(p->ChildCount()) || column < 0 ||
        column >= columnCount(parent))
      return {};
    return createIndex(row, column, p->Children[row].get());
  }
  QModelIndex parent(const QModelIndex& child) const override {
    PVirtualNode n = FTree->NodeOf(child);
    if (!n || !n->Parent || n->Parent == FTree->RootNode()) return {};
    return createIndex(static_cast<int>(n->Parent->Index), 0, n->Parent);
  }
  int rowCount(const QModelIndex& parent) const override {
    if (parent.isValid() && parent.column() != 0) return 0;
    PVirtualNode p = parent.isValid() ? FTree->NodeOf(parent) : FTree->RootNode();
    return p ? static_cast<int>(p->ChildCount()) : 0;
  }
  int columnCount(const QModelIndex&) const override {
    return std::max(1, FTree->Header().ColumnCount());
  }
  int MainModelColumn() const {
    int m = FTree->Header().MainColumn();
    return m >= 0 && m < columnCount({}) ? m : 0;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    PVirtualNode n = FTree->NodeOf(index);
    if (!n) return {};
    const int col = FTree->TreeColumn(index.column());
    switch (role) {
      case Qt::DisplayRole:
        return QString::fromStdString(FTree->Text(n, col));
      case Qt::CheckStateRole:
        if (n->CheckType == ctNone || index.column() != MainModelColumn() ||
            !(FTree->TreeOptions().MiscOptions & toCheckSupport))
          return {};
        if (IsChecked(n->CheckState)) return Qt::Checked;
        if (IsMixed(n->CheckState)) return Qt::PartiallyChecked;
        return Qt::Unchecked;
      case Qt::DecorationRole: {
        int img = FTree->GetNodeImageIndex(n, col, ikNormal);
        if (img >= 0 && FTree->Images()) return FTree->Images()->Icon(img);
        return {};
      }
      case Qt::FontRole:
      case Qt::ForegroundRole: {
        TVTPaintTextInfo info{FTree->font(), clWindowText};
        if (FTree->IsDisabled(n)) info.Color = clGrayText;
        FTree->DoPaintText(n, col, ttNormal, info);
        if (role == Qt::FontRole) return info.Font;
        return QBrush(ColorToQColor(info.Color));
      }
      case Qt::TextAlignmentRole:
        if (col >= 0) return QVariant::fromValue(AlignmentToQt(FTree->Header().Column(col)->Alignment()));
        return {};
      case Qt::ToolTipRole: {
        std::string h = FTree->DoGetHint(n, col);
        if (h.empty()) return {};
        return QString::fromStdString(h);
      }
      case Qt::SizeHintRole:
        return QSize(-1, FTree->DefaultNodeHeight());
      default:
        return {};
    }
  }
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    PVirtualNode n = FTree->NodeOf(index);
    if (!n || role != Qt::CheckStateRole) return false;
    Qt::CheckState s = static_cast<Qt::CheckState>(value.toInt());
    FTree->SetCheckState(n, s == Qt::Checked ? csCheckedNormal : csUncheckedNormal);
    return true;
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    PVirtualNode n = FTree->NodeOf(index);
    if (!n) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (!n->Children.empty()) f &= ~Qt::ItemNeverHasChildren;
    if (!FTree->IsDisabled(n)) f |= Qt::ItemIsEnabled;
    if (n->CheckType != ctNone && index.column() == MainModelColumn() && !FTree->ReadOnly() &&
        !FTree->IsDisabled(n) && (FTree->TreeOptions().MiscOptions & toCheckSupport))
      f |= Qt::ItemIsUserCheckable;
    return f;
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal) return {};
    TcrTreeViewColumn* c = FTree->Header().Column(section);
    if (!c) return {};
    switch (role) {
      case Qt::DisplayRole:
        return QString::fromStdString(c->Text());
      case Qt::FontRole:
        return TreeViewHeaderFont(c->Sortable(), c->Humble());
      case Qt::TextAlignmentRole:
        return QVariant::fromValue(AlignmentToQt(c->Alignment()));
      case Qt::ToolTipRole:
        if (c->Hint().empty()) return {};
        return QString::fromStdString(c->Hint());
      case Qt::DecorationRole:
        if ((FTree->Header().Options() & hoShowImages) && c->ImageIndex() >= 0 && FTree->Images())
          return FTree->Images()->Icon(c->ImageIndex());
        return {};
      default:
        return {};
    }
  }

  void BeginInsert(PVirtualNode parent, int first, int last) {
    beginInsertRows(FTree->IndexOf(parent), first, last);
  }
  void EndInsert() { endInsertRows(); }
  void BeginRemove(PVirtualNode parent, int first, int last) {
    beginRemoveRows(FTree->IndexOf(parent), first, last);
  }
  void EndRemove() { endRemoveRows(); }
  void BeginReset() { beginResetModel(); }
  void EndReset() { endResetModel(); }
  void BeginInsertColumn(int c) { beginInsertColumns({}, c, c); }
  void EndInsertColumn() { endInsertColumns(); }
  void HeaderDataChanged() { emit headerDataChanged(Qt::Horizontal, 0, columnCount({}) - 1); }
  void NodeChanged(PVirtualNode n) {
    if (!n || n == FTree->RootNode()) return;
    emit dataChanged(FTree->IndexOf(n, 0), FTree->IndexOf(n, columnCount({}) - 1));
  }
  void AllChanged() {
    emit layoutAboutToBeChanged();
    emit layoutChanged();
  }

  // Reordering nodes keeps the view's persistent state (expansion, current, selection) on the
  // nodes it belonged to.
  template <class F>
  void Reorder(F change) {
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<std::pair<PVirtualNode, int>> nodes;
    nodes.reserve(before.size());
    for (const QModelIndex& i : before) nodes.emplace_back(FTree->NodeOf(i), i.column());
    change();
    QModelIndexList after;
    after.reserve(before.size());
    for (const auto& [n, c] : nodes) after.append(n ? FTree->IndexOf(n, c) : QModelIndex());
    changePersistentIndexList(before, after);
    emit layoutChanged();
  }

private:
  TcrCustomTreeView* FTree;
};

// ====================================================================================== header

namespace {

// Where a section's header check box lies: at its left edge, centred in its height.
QRect CheckRectIn(const QStyle* Style, const QWidget* Widget, const QRect& Section) {
  const int w = Style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, Widget);
  const int h = Style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, Widget);
  return QRect(Section.left() + HeaderCheckMargin, Section.top() + (Section.height() - h) / 2, w, h);
}

}  // namespace

// The tree's header: a column with a header check box gets it drawn before its caption, which
// moves right by the box's room.
class TcrHeaderView : public QHeaderView {
public:
  TcrHeaderView(TcrCustomTreeView* Tree) : QHeaderView(Qt::Horizontal, Tree), FTree(Tree) {}

protected:
  void paintSection(QPainter* Painter, const QRect& Rect, int Logical) const override {
    TcrTreeViewColumn* c = FTree->Header().Column(Logical);
    if (!c || !c->CheckBox()) return QHeaderView::paintSection(Painter, Rect, Logical);
    const QRect box = CheckRectIn(style(), this, Rect);
    // The section's face over its whole width, then the caption beside the box.
    QStyleOptionHeader face;
    initStyleOption(&face);
    face.rect = Rect;
    face.section = Logical;
    Painter->save();
    style()->drawControl(QStyle::CE_HeaderSection, &face, Painter, this);
    Painter->restore();
    const QRect rest = Rect.adjusted(box.right() + 1 - Rect.left(), 0, 0, 0);
    if (rest.width() > 0) {
      Painter->save();
      QHeaderView::paintSection(Painter, rest, Logical);
      Painter->restore();
    }
    QStyleOptionButton check;
    check.rect = box;
    check.state = QStyle::State_Enabled;
    if (IsChecked(c->CheckState()))
      check.state |= QStyle::State_On;
    else if (IsMixed(c->CheckState()))
      check.state |= QStyle::State_NoChange;
    else
      check.state |= QStyle::State_Off;
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, Painter, this);
  }

private:
  TcrCustomTreeView* FTree;
};

QRect TcrCustomTreeView::HeaderCheckRect(int Column) const {
  TcrTreeViewColumn* c = FHeader.Column(Column);
  QHeaderView* h = header();
  if (!c || !c->CheckBox() || !h || h->isSectionHidden(Column)) return {};
  const QRect section(h->sectionViewportPosition(Column), 0, h->sectionSize(Column), h->height());
  return CheckRectIn(h->style(), h, section);
}

// ===================================================================================== columns

TcrTreeViewColumn::TcrTreeViewColumn(TcrCustomTreeView* owner, int index)
    : FOwner(owner), FIndex(index) {}

void TcrTreeViewColumn::Changed() {
  if (FOwner) FOwner->ColumnChanged(FIndex);
}

void TcrTreeViewColumn::SetText(const std::string& value) {
  FText = value;
  Changed();
}

void TcrTreeViewColumn::SetCheckBox(bool value) {
  if (FCheckBox == value) return;
  FCheckBox = value;
  Changed();
}

void TcrTreeViewColumn::SetCheckState(TCheckState value) {
  if (FCheckState == value) return;
  FCheckState = value;
  // Only the header shows it: the section is painted again, nothing is laid out anew.
  if (FOwner && FOwner->header()) FOwner->header()->viewport()->update();
}

// The header reports every resize back into FWidth; a hidden column keeps its width.
int TcrTreeViewColumn::Width() const { return FWidth; }

void TcrTreeViewColumn::SetWidth(int value) {
  value = std::clamp(value, FMinWidth, std::max(FMinWidth, FMaxWidth));
  FWidth = value;
  Changed();
}

int TcrTreeViewColumn::Position() const {
  if (!FOwner) return FIndex;
  int v = FOwner->header()->visualIndex(FIndex);
  return v < 0 ? FIndex : v;
}

void TcrTreeViewColumn::SetPosition(int value) {
  if (!FOwner) return;
  QHeaderView* h = FOwner->header();
  value = std::clamp(value, 0, std::max(0, FOwner->Header().ColumnCount() - 1));
  int from = h->visualIndex(FIndex);
  if (from >= 0 && from != value) {
    FOwner->FSyncing = true;
    h->moveSection(from, value);
    FOwner->FSyncing = false;
  }
}

void TcrTreeViewColumn::SetAlignment(TAlignment value) {
  FAlignment = value;
  Changed();
}

void TcrTreeViewColumn::SetOptions(std::uint32_t value) {
  if (FSortable) value |= coAllowClick | coAllowFocus;
  FOptions = value;
  Changed();
}

void TcrTreeViewColumn::SetSortable(bool value) {
  FSortable = value;
  if (value) FOptions |= coAllowClick | coAllowFocus;
  Changed();
}

void TcrTreeViewColumn::SetHumble(bool value) {
  FHumble = value;
  Changed();
}

TcrTreeViewColumn* TcrTreeViewHeader::Column(int index) const {
  if (index < 0 || index >= ColumnCount()) return nullptr;
  return FColumns[index].get();
}

TcrTreeViewColumn* TcrTreeViewHeader::AddColumn(const std::string& text, int width) {
  const int n = ColumnCount();
  if (n > 0) FOwner->FModel->BeginInsertColumn(n);
  FColumns.push_back(std::make_unique<TcrTreeViewColumn>(FOwner, n));
  TcrTreeViewColumn* c = FColumns.back().get();
  c->FText = text;
  c->FWidth = width;
  if (n > 0)
    FOwner->FModel->EndInsertColumn();
  else
    FOwner->FModel->HeaderDataChanged();
  FOwner->HeaderChanged();
  return c;
}

void TcrTreeViewHeader::ClearColumns() {
  FOwner->FModel->BeginReset();
  FColumns.clear();
  FSortColumn = NoColumn;
  FOwner->FModel->EndReset();
  FOwner->FFocusedColumn = NoColumn;
  FOwner->SyncViewFromNodes();
}

int TcrTreeViewHeader::ColumnAtPosition(int position) const {
  for (const auto& c : FColumns)
    if (c->Position() == position) return c->Index();
  return NoColumn;
}

int TcrTreeViewHeader::VisibleColumnCount() const {
  int n = 0;
  for (const auto& c : FColumns)
    if (c->Visible()) ++n;
  return n;
}

void TcrTreeViewHeader::SetSortColumn(int value) {
  if (value < NoColumn || value >= ColumnCount()) value = NoColumn;
  FSortColumn = value;
  FOwner->HeaderChanged();
}

void TcrTreeViewHeader::SetSortDirection(TSortDirection value) {
  FSortDirection = value;
  FOwner->HeaderChanged();
}

void TcrTreeViewHeader::SetOptions(std::uint32_t value) {
  FOptions = value;
  FOwner->HeaderChanged();
}

int TcrTreeViewHeader::Height() const {
  return FOwner->header()->isVisible() ? FOwner->header()->height() : 0;
}

// ===================================================================================== tree

TcrCustomTreeView::TcrCustomTreeView(QWidget* parent)
    : QTreeView(parent), FRoot(std::make_unique<TVirtualNode>()), FHeader(this) {
  FRoot->States |= vsExpanded | vsInitialized;
  setHeader(new TcrHeaderView(this));
  FModel = new TcrTreeModel(this);
  setModel(FModel);
  QFont f("Verdana");
  f.setPointSize(8);
  setFont(f);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(false);
  setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_Hover, true);
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(true);
  header()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(header(), &QHeaderView::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (auto* m = dynamic_cast<TcrTVHeaderPopupMenu*>(FHeaderPopupMenu)) {
      QPoint g = header()->mapToGlobal(pos);
      m->Popup(g.x(), g.y());
    } else if (FHeaderPopupMenu) {
      FHeaderPopupMenu->popup(header()->mapToGlobal(pos));
    }
  });
  connect(header(), &QHeaderView::sectionClicked, this, [this](int logical) {
    TcrTreeViewColumn* c = FHeader.Column(logical);
    // A click on the header check box toggles it, and sorts nothing.
    if (c && c->CheckBox() && HeaderCheckRect(logical).adjusted(-2, -2, 2, 2).contains(FHeaderPressPos)) {
      c->SetCheckState(IsChecked(c->CheckState()) ? csUncheckedNormal : csCheckedNormal);
      if (OnHeaderCheckClick) OnHeaderCheckClick(this, logical);
      return;
    }
    if (!c || !(c->Options() & coAllowClick)) return;
    if (FHeader.Options() & hoHeaderClickAutoSort) {
      if (FHeader.SortColumn() == logical)
        FHeader.SetSortDirection(FHeader.SortDirection() == sdAscending ? sdDescending
                                                                        : sdAscending);
      else
        FHeader.SetSortColumn(logical);
      if (FOptions.AutoOptions & toAutoSort) SortTree(FHeader.SortColumn(), FHeader.SortDirection());
    }
    if (OnHeaderClick) OnHeaderClick(this, logical);
  });
  connect(header(), &QHeaderView::sectionResized, this, [this](int logical, int, int newSize) {
    if (FSyncing) return;
    if (TcrTreeViewColumn* c = FHeader.Column(logical); c && newSize > 0) c->FWidth = newSize;
    if (FHeaderMouseDown) FHeaderResizedColumn = logical;
  });
  connect(header(), &QHeaderView::sectionMoved, this, [this](int logical, int, int) {
    if (!FSyncing && OnHeaderDragged) OnHeaderDragged(this, logical);
  });
  header()->viewport()->installEventFilter(this);
  connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) {
    if (FSyncing) return;
    PVirtualNode n = NodeOf(i);
    if (n && !(n->States & vsExpanded)) {
      n->States |= vsExpanded;
      DoExpandedChanged(n);
    }
  });
  connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
    if (FSyncing) return;
    PVirtualNode n = NodeOf(i);
    if (n && (n->States & vsExpanded)) {
      n->States &= ~vsExpanded;
      DoExpandedChanged(n);
    }
  });

  FIncSearchHintBox = new QLabel(this);
  FIncSearchHintBox->hide();
  FIncSearchHintBox->setFrameShape(QFrame::Box);
  FIncSearchHintBox->setAutoFillBackground(true);
  QFont hf("Verdana");
  hf.setPointSize(8);
  hf.setBold(true);
  FIncSearchHintBox->setFont(hf);
  {
    QPalette pal = FIncSearchHintBox->palette();
    pal.setColor(QPalette::Window, ColorToQColor(clInfoBk));
    pal.setColor(QPalette::WindowText, ColorToQColor(clInfoText));
    FIncSearchHintBox->setPalette(pal);
  }
  FSearchHintTimer.setSingleShot(false);
  connect(&FSearchHintTimer, &QTimer::timeout, this, [this] {
    FIncSearchHintBox->hide();
    FSearchHintTimer.stop();
  });

  OptionsChanged();
  HeaderChanged();
  UpdateColor();
}

TcrCustomTreeView::~TcrCustomTreeView() {
  FEditLink = nullptr;
  // The node records are released with the nodes; their owners hear of it first.
  if (OnFreeNode) {
    for (PVirtualNode n = GetFirst(); n; n = GetNext(n)) DoFreeNode(n);
  }
  OnFreeNode = nullptr;
  // Letting go of the model moves the focus and the selection; a dying view reports neither, as
  // its owner may be half destroyed already (a drop-down destroyed with its combo).
  FSyncing = true;
  setModel(nullptr);
}

QModelIndex TcrCustomTreeView::IndexOf(PVirtualNode Node, int Column) const {
  if (!Node || Node == FRoot.get()) return {};
  return FModel->index(static_cast<int>(Node->Index), Column, IndexOf(Node->Parent, 0));
}

PVirtualNode TcrCustomTreeView::NodeOf(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != FModel) return nullptr;
  return static_cast<PVirtualNode>(index.internalPointer());
}

// --- node store ---

PVirtualNode TcrCustomTreeView::AddChild(PVirtualNode Parent, std::any Data) {
  if (!Parent) Parent = FRoot.get();
  const int row = static_cast<int>(Parent->ChildCount());
  FSyncing = true;
  FModel->BeginInsert(Parent, row, row);
  auto node = std::make_unique<TVirtualNode>();
  PVirtualNode n = node.get();
  n->Parent = Parent;
  n->Index = static_cast<std::uint32_t>(row);
  n->Data = std::move(Data);
  n->States |= vsInitialized;
  Parent->Children.push_back(std::move(node));
  Parent->States |= vsHasChildren;
  FModel->EndInsert();
  FSyncing = false;
  if (OnInitNode) OnInitNode(this, n);
  return n;
}

PVirtualNode TcrCustomTreeView::InsertNode(PVirtualNode Node, TVTNodeAttachMode Mode,
                                           std::any Data) {
  if (!Node) Node = FRoot.get();
  PVirtualNode parent;
  int row;
  switch (Mode) {
    case amInsertBefore:
      if (Node == FRoot.get()) return nullptr;
      parent = Node->Parent;
      row = static_cast<int>(Node->Index);
      break;
    case amInsertAfter:
      if (Node == FRoot.get()) return nullptr;
      parent = Node->Parent;
      row = static_cast<int>(Node->Index) + 1;
      break;
    case amAddChildFirst:
      parent = Node;
      row = 0;
      break;
    case amAddChildLast:
      return AddChild(Node, std::move(Data));
    default:
      return nullptr;
  }
  FSyncing = true;
  FModel->BeginInsert(parent, row, row);
  auto node = std::make_unique<TVirtualNode>();
  PVirtualNode n = node.get();
  n->Parent = parent;
  n->Data = std::move(Data);
  n->States |= vsInitialized;
  parent->Children.insert(parent->Children.begin() + row, std::move(node));
  for (std::size_t i = row; i < parent->Children.size(); ++i)
    parent->Children[i]->Index = static_cast<std::uint32_t>(i);
  parent->States |= vsHasChildren;
  FModel->EndInsert();
  FSyncing = false;
  if (OnInitNode) OnInitNode(this, n);
  return n;
}

void TcrCustomTreeView::DoFreeNode(PVirtualNode Node) {
  if (OnFreeNode) OnFreeNode(this, Node);
}

void TcrCustomTreeView::DeleteNode(PVirtualNode Node) {
  if (!Node || Node == FRoot.get()) return;
  // Forget every reference into the subtree first.
  for (PVirtualNode n = Node; n; n = GetNextDescendant(Node, n) ) {
    if (n == FFocusedNode) FFocusedNode = nullptr;
    if (n == FLastSearchNode) FLastSearchNode = nullptr;
    if (n == FEditNode) CancelEditNode();
    if (n == FPressNode) FPressNode = nullptr;
    DoFreeNode(n);
    if (n == Node && !HasChildren(Node)) break;
  }
  PVirtualNode parent = Node->Parent;
  const int row = static_cast<int>(Node->Index);
  FSyncing = true;
  FModel->BeginRemove(parent, row, row);
  parent->Children.erase(parent->Children.begin() + row);
  for (std::size_t i = row; i < parent->Children.size(); ++i)
    parent->Children[i]->Index = static_cast<std::uint32_t>(i);
  if (parent->Children.empty()) parent->States &= ~(vsHasChildren | vsExpanded);
  FModel->EndRemove();
  FSyncing = false;
  SyncViewFromNodes();
}

void TcrCustomTreeView::DeleteChildren(PVirtualNode Node) {
  if (!Node) Node = FRoot.get();
  while (!Node->Children.empty()) DeleteNode(Node->LastChild());
}

void TcrCustomTreeView::Clear() {
  if (IsEditing()) CancelEditNode();
  for (PVirtualNode n = GetFirst(); n; n = GetNext(n)) DoFreeNode(n);
  FSyncing = true;
  FModel->BeginReset();
  FRoot->Children.clear();
  FFocusedNode = nullptr;
  FLastSearchNode = nullptr;
  FPressNode = nullptr;
  FModel->EndReset();
  FSyncing = false;
}

void TcrCustomTreeView::ClearRows() {
  if (FRoot->Children.empty()) return;
  if (IsEditing()) CancelEditNode();
  for (PVirtualNode n = GetFirst(); n; n = GetNext(n)) DoFreeNode(n);
  FSyncing = true;
  FModel->BeginRemove(FRoot.get(), 0, static_cast<int>(FRoot->Children.size()) - 1);
  FRoot->Children.clear();
  FRoot->States &= ~(vsHasChildren | vsExpanded);
  FFocusedNode = nullptr;
  FLastSearchNode = nullptr;
  FPressNode = nullptr;
  FModel->EndRemove();
  FSyncing = false;
  SyncViewFromNodes();
}

std::uint32_t TcrCustomTreeView::TotalCount() const {
  std::uint32_t n = 0;
  for (PVirtualNode p = GetFirst(); p; p = GetNext(p)) ++n;
  return n;
}

PVirtualNode TcrCustomTreeView::GetLast() const {
  PVirtualNode n = FRoot->LastChild();
  while (n && !n->Children.empty()) n = n->LastChild();
  return n;
}

PVirtualNode TcrCustomTreeView::GetNextSibling(PVirtualNode Node) const {
  if (!Node || !Node->Parent) return nullptr;
  std::uint32_t i = Node->Index + 1;
  return i < Node->Parent->ChildCount() ? Node->Parent->Children[i].get() : nullptr;
}

PVirtualNode TcrCustomTreeView::GetPreviousSibling(PVirtualNode Node) const {
  if (!Node || !Node->Parent || Node->Index == 0) return nullptr;
  return Node->Parent->Children[Node->Index - 1].get();
}

PVirtualNode TcrCustomTreeView::GetFirstChild(PVirtualNode Node) const {
  return (Node ? Node : FRoot.get())->FirstChild();
}

PVirtualNode TcrCustomTreeView::GetNext(PVirtualNode Node) const {
  if (!Node) return nullptr;
  if (!Node->Children.empty()) return Node->FirstChild();
  while (Node && Node != FRoot.get()) {
    if (PVirtualNode s = GetNextSibling(Node)) return s;
    Node = Node->Parent;
  }
  return nullptr;
}

PVirtualNode TcrCustomTreeView::GetPrevious(PVirtualNode Node) const {
  if (!Node) return nullptr;
  if (PVirtualNode s = GetPreviousSibling(Node)) {
    while (!s->Children.empty()) s = s->LastChild();
    return s;
  }
  return Node->Parent == FRoot.get() ? nullptr : Node->Parent;
}

bool TcrCustomTreeView::FullyVisible(PVirtualNode Node) const {
  if (!Node || !(Node->States & vsVisible)) return false;
  for (PVirtualNode p = Node->Parent; p && p != FRoot.get(); p = p->Parent)
    if (!(p->States & vsExpanded) || !(p->States & vsVisible)) return false;
  return true;
}

PVirtualNode TcrCustomTreeView::GetFirstVisible() const {
  PVirtualNode n = GetFirst();
  while (n && !FullyVisible(n)) n = GetNext(n);
  return n;
}

PVirtualNode TcrCustomTreeView::GetNextVisible(PVirtualNode Node) const {
  PVirtualNode n = GetNext(Node);
  while (n && !FullyVisible(n)) n = GetNext(n);
  return n;
}

PVirtualNode TcrCustomTreeView::GetPreviousVisible(PVirtualNode Node) const {
  PVirtualNode n = GetPrevious(Node);
  while (n && !FullyVisible(n)) n = GetPrevious(n);
  return n;
}

PVirtualNode TcrCustomTreeView::GetLastVisible() const {
  PVirtualNode n = GetLast();
  while (n && !FullyVisible(n)) n = GetPrevious(n);
  return n;
}

int TcrCustomTreeView::GetNodeLevel(PVirtualNode Node) const {
  int level = 0;
  for (PVirtualNode p = Node ? Node->Parent : nullptr; p && p != FRoot.get(); p = p->Parent)
    ++level;
  return level;
}

PVirtualNode TcrCustomTreeView::GetNextDescendant(PVirtualNode Parent, PVirtualNode Node) const {
  if (!Node) return nullptr;
  if (!Node->Children.empty()) return Node->FirstChild();
  while (Node && Node != Parent) {
    if (PVirtualNode s = GetNextSibling(Node)) return s;
    Node = Node->Parent;
    if (Node == Parent) return nullptr;
  }
  return nullptr;
}

PVirtualNode TcrCustomTreeView::GetRootParentNode(PVirtualNode aNode) const {
  if (!aNode) return nullptr;
  while (aNode->Parent && aNode->Parent != FRoot.get()) aNode = aNode->Parent;
  return aNode;
}

void TcrCustomTreeView::ForSubtree(PVirtualNode Node, const TVTGetNodeProc& Proc) {
  if (!Node) Node = FRoot.get();
  std::vector<PVirtualNode> nodes;
  for (PVirtualNode n = Node->FirstChild(); n; n = GetNextDescendant(Node, n)) nodes.push_back(n);
  for (PVirtualNode n : nodes) Proc(this, n);
}

int TcrCustomTreeView::AbsoluteIndex(PVirtualNode Node) const {
  int i = 0;
  for (PVirtualNode n = GetFirst(); n; n = GetNext(n), ++i)
    if (n == Node) return i;
  return -1;
}

void TcrCustomTreeView::SetExpanded(PVirtualNode Node, bool value) {
  if (!Node || Node == FRoot.get()) return;
  if (value && Node->Children.empty()) return;
  if (Expanded(Node) == value) return;
  if (value)
    Node->States |= vsExpanded;
  else
    Node->States &= ~vsExpanded;
  FSyncing = true;
  QTreeView::setExpanded(IndexOf(Node), value);
  FSyncing = false;
  DoExpandedChanged(Node);
}

void TcrCustomTreeView::DoExpandedChanged(PVirtualNode Node) {
  InvalidateNode(Node);
  if (Expanded(Node)) {
    if (OnExpanded) OnExpanded(this, Node);
  } else if (OnCollapsed) {
    OnCollapsed(this, Node);
  }
}

void TcrCustomTreeView::FullExpand(PVirtualNode Node) {
  PVirtualNode top = Node ? Node : FRoot.get();
  if (Node) SetExpanded(Node, true);
  for (PVirtualNode n = top->FirstChild(); n; n = GetNextDescendant(top, n)) SetExpanded(n, true);
}

void TcrCustomTreeView::FullCollapse(PVirtualNode Node) {
  PVirtualNode top = Node ? Node : FRoot.get();
  for (PVirtualNode n = top->FirstChild(); n; n = GetNextDescendant(top, n)) SetExpanded(n, false);
  if (Node) SetExpanded(Node, false);
}

void TcrCustomTreeView::SetIsVisible(PVirtualNode Node, bool value) {
  if (!Node || Node == FRoot.get() || IsVisible(Node) == value) return;
  if (value)
    Node->States |= vsVisible;
  else
    Node->States &= ~vsVisible;
  setRowHidden(static_cast<int>(Node->Index), IndexOf(Node->Parent), !value);
}

void TcrCustomTreeView::SetIsDisabled(PVirtualNode Node, bool value) {
  if (!Node || Node == FRoot.get() || IsDisabled(Node) == value) return;
  if (value)
    Node->States |= vsDisabled;
  else
    Node->States &= ~vsDisabled;
  FModel->NodeChanged(Node);
}

void TcrCustomTreeView::SetMultiLine(PVirtualNode Node, bool value) {
  if (!Node) return;
  if (value)
    Node->States |= vsMultiline;
  else
    Node->States &= ~vsMultiline;
}

// --- selection and focus ---

void TcrCustomTreeView::SetSelected(PVirtualNode Node, bool value) {
  if (!Node || Node == FRoot.get() || Selected(Node) == value) return;
  if (value && !(FOptions.SelectionOptions & toMultiSelect)) {
    for (PVirtualNode n = GetFirst(); n; n = GetNext(n)) n->States &= ~vsSelected;
  }
  if (value)
    Node->States |= vsSelected;
  else
    Node->States &= ~vsSelected;
  FSyncing = true;
  QItemSelectionModel::SelectionFlags f = QItemSelectionModel::Rows;
  if (value)
    f |= (FOptions.SelectionOptions & toMultiSelect) ? QItemSelectionModel::Select
                                                     : QItemSelectionModel::ClearAndSelect;
  else
    f |= QItemSelectionModel::Deselect;
  selectionModel()->select(IndexOf(Node), f);
  FSyncing = false;
  if (OnChange) OnChange(this, Node);
}

void TcrCustomTreeView::ClearSelection() {
  bool any = false;
  for (PVirtualNode n = GetFirst(); n; n = GetNext(n)) {
    if (n->States & vsSelected) any = true;
    n->States &= ~vsSelected;
  }
  FSyncing = true;
  selectionModel()->clearSelection();
  FSyncing = false;
  if (any && OnChange) OnChange(this, nullptr);
}

std::uint32_t TcrCustomTreeView::SelectedCount() const {
  std::uint32_t c = 0;
  for (PVirtualNode n = GetFirst(); n; n = GetNext(n))
    if (n->States & vsSelected) ++c;
  return c;
}

std::vector<PVirtualNode> TcrCustomTreeView::Selection() const {
  std::vector<PVirtualNode> r;
  for (PVirtualNode n = GetFirst(); n; n = GetNext(n))
    if (n->States & vsSelected) r.push_back(n);
  return r;
}

void TcrCustomTreeView::SetFocusedNode(PVirtualNode Node) {
  if (Node == FRoot.get()) Node = nullptr;
  const bool changed = Node != FFocusedNode;
  FFocusedNode = Node;
  FSyncing = true;
  if (Node)
    selectionModel()->setCurrentIndex(IndexOf(Node, ModelColumn(FFocusedColumn)),
                                      QItemSelectionModel::NoUpdate);
  else
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  FSyncing = false;
  if (Node) ScrollIntoView(Node);
  if (changed && OnFocusChanged) OnFocusChanged(this, Node, FFocusedColumn);
}

void TcrCustomTreeView::SetFocusedColumn(int value) {
  if (value < NoColumn || value >= FHeader.ColumnCount()) return;
  if (value == FFocusedColumn) return;
  FFocusedColumn = value;
  ResetIncrementalSearch();
  if (FFocusedNode) {
    FSyncing = true;
    selectionModel()->setCurrentIndex(IndexOf(FFocusedNode, ModelColumn(value)),
                                      QItemSelectionModel::NoUpdate);
    FSyncing = false;
  }
  viewport()->update();
  if (OnFocusChanged) OnFocusChanged(this, FFocusedNode, FFocusedColumn);
}

void TcrCustomTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTreeView::currentChanged(current, previous);
  if (FSyncing) return;
  PVirtualNode n = NodeOf(current);
  const int col = current.isValid() ? TreeColumn(current.column()) : FFocusedColumn;
  bool changed = false;
  if (col != FFocusedColumn) {
    FFocusedColumn = col;
    ResetIncrementalSearch();
    changed = true;
  }
  if (n != FFocusedNode) {
    FFocusedNode = n;
    changed = true;
  }
  if (changed && OnFocusChanged) OnFocusChanged(this, FFocusedNode, FFocusedColumn);
}

void TcrCustomTreeView::selectionChanged(const QItemSelection& selected,
                                         const QItemSelection& deselected) {
  QTreeView::selectionChanged(selected, deselected);
  if (FSyncing) return;
  PVirtualNode last = nullptr;
  for (const QModelIndex& i : deselected.indexes())
    if (PVirtualNode n = NodeOf(i)) n->States &= ~vsSelected;
  for (const QModelIndex& i : selected.indexes())
    if (PVirtualNode n = NodeOf(i)) {
      n->States |= vsSelected;
      last = n;
    }
  if (OnChange) OnChange(this, last);
}

PVirtualNode TcrCustomTreeView::TopNode() const {
  return NodeOf(indexAt(QPoint(1, 1)));
}

void TcrCustomTreeView::SetTopNode(PVirtualNode Node) {
  if (!Node) return;
  scrollTo(IndexOf(Node), QAbstractItemView::PositionAtTop);
}

void TcrCustomTreeView::ScrollIntoView(PVirtualNode Node) {
  if (Node) scrollTo(IndexOf(Node, ModelColumn(FFocusedColumn)));
}

void TcrCustomTreeView::SyncViewFromNodes(PVirtualNode) {
  FSyncing = true;
  if (FFocusedNode)
    selectionModel()->setCurrentIndex(IndexOf(FFocusedNode, ModelColumn(FFocusedColumn)),
                                      QItemSelectionModel::NoUpdate);
  else
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  FSyncing = false;
}

// --- check boxes ---

void TcrCustomTreeView::SetCheckType(PVirtualNode Node, TCheckType value) {
  if (!Node || Node == FRoot.get()) return;
  Node->CheckType = value;
  FModel->NodeChanged(Node);
}

void TcrCustomTreeView::ApplyNodeCheck(PVirtualNode Node, TCheckState value, bool notify) {
  if (Node->CheckState == value) return;
  Node->CheckState = value;
  FModel->NodeChanged(Node);
  if (notify) DoChecked(Node);
}

void TcrCustomTreeView::UpdateParentCheckStates(PVirtualNode Node, bool notify) {
  for (PVirtualNode p = Node->Parent; p && p != FRoot.get(); p = p->Parent) {
    if (p->CheckType != ctTriStateCheckBox) break;
    int checked = 0, unchecked = 0, total = 0;
    for (const auto& c : p->Children) {
      if (c->CheckType == ctNone) continue;
      ++total;
      if (IsChecked(c->CheckState))
        ++checked;
      else if (!IsMixed(c->CheckState))
        ++unchecked;
    }
    if (total == 0) break;
    TCheckState s = checked == total ? csCheckedNormal
                    : unchecked == total ? csUncheckedNormal
                                         : csMixedNormal;
    ApplyNodeCheck(p, s, notify);
  }
}

void TcrCustomTreeView::SetCheckState(PVirtualNode Node, TCheckState value) {
  if (!Node || Node == FRoot.get() || Node->CheckState == value) return;
  if (OnChecking) {
    bool allowed = true;
    OnChecking(this, Node, allowed);
    if (!allowed) return;
  }
  ApplyNodeCheck(Node, value, true);
  if ((FOptions.AutoOptions & toAutoTristateTracking) && Node->CheckType == ctTriStateCheckBox &&
      !IsMixed(value)) {
    // The children follow their parent; disabled ones keep their state.
    for (PVirtualNode n = Node->FirstChild(); n; n = GetNextDescendant(Node, n)) {
      if (n->CheckType == ctTriStateCheckBox && !IsDisabled(n)) ApplyNodeCheck(n, value, true);
    }
    // A parent whose children were partly left alone shows the mixed state.
    std::vector<PVirtualNode> parents;
    for (PVirtualNode n = Node->FirstChild(); n; n = GetNextDescendant(Node, n))
      if (!n->Children.empty()) parents.push_back(n);
    for (auto it = parents.rbegin(); it != parents.rend(); ++it)
      if (PVirtualNode leaf = (*it)->FirstChild()) UpdateParentCheckStates(leaf);
    if (PVirtualNode leaf = Node->FirstChild()) UpdateParentCheckStates(leaf);
  }
  if (FOptions.AutoOptions & toAutoTristateTracking) UpdateParentCheckStates(Node);
}

void TcrCustomTreeView::DoChecked(PVirtualNode Node) {
  if (OnChecked) OnChecked(this, Node);
}

// --- texts ---

std::string TcrCustomTreeView::DoGetText(PVirtualNode Node, int Column, TVSTTextType TextType) const {
  std::string s;
  if (OnGetText) OnGetText(const_cast<TcrCustomTreeView*>(this), Node, Column, TextType, s);
  return s;
}

std::string TcrCustomTreeView::Text(PVirtualNode Node, int Column) const {
  if (!Node || Node == FRoot.get()) return {};
  return DoGetText(Node, Column, ttNormal);
}

void TcrCustomTreeView::DoNewText(PVirtualNode Node, int Column, const std::string& Text) {
  if (OnNewText) OnNewText(this, Node, Column, Text);
}

void TcrCustomTreeView::SetText(PVirtualNode Node, int Column, const std::string& value) {
  if (!Node || Node == FRoot.get()) return;
  DoNewText(Node, Column, value);
  InvalidateNode(Node);
}

void TcrCustomTreeView::DoPaintText(PVirtualNode Node, int Column, TVSTTextType TextType,
                                    TVTPaintTextInfo& Info) const {
  if (OnPaintText) OnPaintText(const_cast<TcrCustomTreeView*>(this), Node, Column, TextType, Info);
}

std::string TcrCustomTreeView::DoGetHint(PVirtualNode Node, int Column) const {
  std::string h;
  if (OnGetHint) OnGetHint(const_cast<TcrCustomTreeView*>(this), Node, Column, h);
  return h;
}

std::string TcrCustomTreeView::GetNodeName(PVirtualNode Node) const {
  std::string s;
  if (Node && OnGetNodeName) OnGetNodeName(const_cast<TcrCustomTreeView*>(this), Node, s);
  return s;
}

std::string TcrCustomTreeView::GetNodePath(PVirtualNode Node) const {
  std::string path;
  for (PVirtualNode n = Node; n && n != FRoot.get(); n = n->Parent)
    path = n == Node ? GetNodeName(n) : GetNodeName(n) + "\\" + path;
  return path;
}

int TcrCustomTreeView::GetNodeImageIndex(PVirtualNode Node, int Column, TVTImageKind Kind) const {
  int index = -1;
  bool ghosted = false;
  if (OnGetImageIndex)
    OnGetImageIndex(const_cast<TcrCustomTreeView*>(this), Node, Kind, Column, ghosted, index);
  return index;
}

void TcrCustomTreeView::GetNodePaitText(PVirtualNode Node, QPainter& Canvas, int Column,
                                        TVSTTextType TextType) {
  TVTPaintTextInfo info{font(), clWindowText};
  DoPaintText(Node, Column, TextType, info);
  Canvas.setFont(info.Font);
  Canvas.setPen(ColorToQColor(info.Color));
}

QRect TcrCustomTreeView::GetDisplayRect(PVirtualNode Node, int Column) const {
  return visualRect(IndexOf(Node, ModelColumn(Column)));
}

QRect TcrCustomTreeView::GetTextRect(PVirtualNode Node, int Column) const {
  QModelIndex index = IndexOf(Node, ModelColumn(Column));
  QStyleOptionViewItem opt;
  initViewItemOption(&opt);
  opt.rect = visualRect(index);
  opt.index = index;
  opt.features |= QStyleOptionViewItem::HasDisplay;
  if (index.data(Qt::CheckStateRole).isValid()) opt.features |= QStyleOptionViewItem::HasCheckIndicator;
  if (index.data(Qt::DecorationRole).isValid()) opt.features |= QStyleOptionViewItem::HasDecoration;
  opt.text = index.data(Qt::DisplayRole).toString();
  return style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, this);
}

PVirtualNode TcrCustomTreeView::GetNodeAt(const QPoint& pos) const { return NodeOf(indexAt(pos)); }

void TcrCustomTreeView::InvalidateNode(PVirtualNode Node) { FModel->NodeChanged(Node); }

// --- sorting and moving ---

int TcrCustomTreeView::DoCompare(PVirtualNode Node1, PVirtualNode Node2, int Column) {
  int r = 0;
  if (OnCompareNodes)
    OnCompareNodes(this, Node1, Node2, Column, r);
  else
    r = AnsiCompareText(Text(Node1, Column), Text(Node2, Column));
  return r;
}

void TcrCustomTreeView::SortTree(int Column, TSortDirection Direction) {
  FModel->Reorder([&] {
    std::vector<PVirtualNode> parents{FRoot.get()};
    for (PVirtualNode n = GetFirst(); n; n = GetNext(n))
      if (!n->Children.empty()) parents.push_back(n);
    for (PVirtualNode p : parents) {
      std::stable_sort(p->Children.begin(), p->Children.end(),
                       [&](const std::unique_ptr<TVirtualNode>& a,
                           const std::unique_ptr<TVirtualNode>& b) {
                         int r = DoCompare(a.get(), b.get(), Column);
                         return Direction == sdAscending ? r < 0 : r > 0;
                       });
      for (std::size_t i = 0; i < p->Children.size(); ++i)
        p->Children[i]->Index = static_cast<std::uint32_t>(i);
    }
  });
}

void TcrCustomTreeView::MoveTo(PVirtualNode Source, PVirtualNode Target, TVTNodeAttachMode Mode,
                               bool ChildrenOnly) {
  if (!Source || Source == FRoot.get() || Mode == amNoWhere) return;
  if (!Target) {
    Target = FRoot.get();
    Mode = amAddChildLast;
  }
  // A node cannot go into its own subtree.
  for (PVirtualNode p = Target; p; p = p->Parent) {
    if (p == Source && !ChildrenOnly) return;
    if (p == Source && ChildrenOnly && (Mode == amInsertBefore || Mode == amInsertAfter) &&
        Target != Source)
      return;
  }
  if (Target == FRoot.get() && (Mode == amInsertBefore || Mode == amInsertAfter)) return;
  std::vector<PVirtualNode> moving;
  if (ChildrenOnly) {
    for (auto& c : Source->Children) moving.push_back(c.get());
  } else {
    moving.push_back(Source);
  }
  if (moving.empty()) return;
  if (std::find(moving.begin(), moving.end(), Target) != moving.end()) return;
  FSyncing = true;
  FModel->Reorder([&] {
    std::vector<std::unique_ptr<TVirtualNode>> taken;
    for (PVirtualNode m : moving) {
      PVirtualNode p = m->Parent;
      auto it = p->Children.begin() + m->Index;
      taken.push_back(std::move(*it));
      p->Children.erase(it);
      for (std::size_t i = 0; i < p->Children.size(); ++i)
        p->Children[i]->Index = static_cast<std::uint32_t>(i);
      if (p->Children.empty()) p->States &= ~(vsHasChildren | vsExpanded);
    }
    PVirtualNode parent;
    std::size_t row;
    switch (Mode) {
      case amInsertBefore: parent = Target->Parent; row = Target->Index; break;
      case amInsertAfter: parent = Target->Parent; row = Target->Index + 1; break;
      case amAddChildFirst: parent = Target; row = 0; break;
      default: parent = Target; row = Target->Children.size(); break;
    }
    for (auto& t : taken) {
      t->Parent = parent;
      parent->Children.insert(parent->Children.begin() + row++, std::move(t));
    }
    for (std::size_t i = 0; i < parent->Children.size(); ++i)
      parent->Children[i]->Index = static_cast<std::uint32_t>(i);
    parent->States |= vsHasChildren;
  });
  FSyncing = false;
}

void TcrCustomTreeView::MoveSelection(PVirtualNode Target, TDropMode Mode, bool ChildrenOnly) {
  if (Target && Selected(Target)) return;
  const int targetIndex = Target ? AbsoluteIndex(Target) : -1;
  std::vector<std::pair<int, PVirtualNode>> keyed;
  for (PVirtualNode n : Selection()) keyed.emplace_back(AbsoluteIndex(n), n);
  auto attach = [&](int index) {
    switch (Mode) {
      case dmAbove: return amInsertBefore;
      case dmBelow: return amInsertAfter;
      case dmOnNode: return targetIndex < index ? amInsertBefore : amInsertAfter;
      default: return amAddChildLast;
    }
  };
  // Every node inserted before the target (or at the end) lands behind the ones moved before
  // it, so those go in tree order; nodes inserted after the target go in reverse order. Either
  // way the moved nodes keep their order.
  std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
    bool after = Target && attach(a.first) == amInsertAfter;
    return after ? a.first > b.first : a.first < b.first;
  });
  for (const auto& [index, n] : keyed) MoveTo(n, Target, attach(index), ChildrenOnly);
}

void TcrCustomTreeView::BeginUpdate() {
  if (FUpdateCount++ == 0) setUpdatesEnabled(false);
}

void TcrCustomTreeView::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0) {
    setUpdatesEnabled(true);
    viewport()->update();
  }
}

// --- options, columns, colour ---

void TcrCustomTreeView::SetTreeOptions(const TcrTreeViewOptions& value) {
  FOptions = value;
  OptionsChanged();
}

void TcrCustomTreeView::OptionsChanged() {
  setRootIsDecorated((FOptions.PaintOptions & toShowRoot) != 0);
  setAnimated((FOptions.AnimationOptions & toAnimatedToggle) != 0);
  setSelectionMode((FOptions.SelectionOptions & toMultiSelect)
                       ? QAbstractItemView::ExtendedSelection
                       : QAbstractItemView::SingleSelection);
  setExpandsOnDoubleClick((FOptions.MiscOptions & toToggleOnDblClick) != 0);
  setAllColumnsShowFocus((FOptions.SelectionOptions & toFullRowSelect) != 0);
  UpdateColor();
  FModel->AllChanged();
}

void TcrCustomTreeView::SetDefaultNodeHeight(int value) {
  FDefaultNodeHeight = value;
  FModel->AllChanged();
}

void TcrCustomTreeView::SetImages(const TBtnImageList* value) {
  FImages = value;
  FModel->AllChanged();
}

void TcrCustomTreeView::ColumnChanged(int index) {
  FModel->HeaderDataChanged();
  ApplyColumnsToView();
  viewport()->update();
  (void)index;
}

void TcrCustomTreeView::ApplyColumnsToView() {
  FSyncing = true;
  QHeaderView* h = header();
  for (int i = 0; i < FHeader.ColumnCount(); ++i) {
    TcrTreeViewColumn* c = FHeader.Column(i);
    h->setSectionHidden(i, !c->Visible());
    if (c->Visible() && h->sectionSize(i) != c->FWidth) h->resizeSection(i, c->FWidth);
    h->setSectionResizeMode(i, (c->Options() & coResizable) && (FHeader.Options() & hoColumnResize)
                                   ? QHeaderView::Interactive
                                   : QHeaderView::Fixed);
  }
  FSyncing = false;
}

void TcrCustomTreeView::HeaderChanged() {
  QHeaderView* h = header();
  h->setVisible((FHeader.Options() & hoVisible) != 0);
  h->setSectionsMovable((FHeader.Options() & hoDrag) != 0);
  h->setSectionsClickable(true);
  const bool glyphs = (FHeader.Options() & hoShowSortGlyphs) && FHeader.SortColumn() >= 0;
  h->setSortIndicatorShown(glyphs);
  if (glyphs)
    h->setSortIndicator(FHeader.SortColumn(), FHeader.SortDirection() == sdAscending
                                                  ? Qt::AscendingOrder
                                                  : Qt::DescendingOrder);
  // A tree without columns shows its one column across the whole width.
  h->setStretchLastSection(FHeader.ColumnCount() == 0 ||
                           ((FHeader.Options() & hoAutoResize) != 0 && FHeader.AutoSizeIndex() < 0));
  FModel->HeaderDataChanged();
  ApplyColumnsToView();
}

void TcrCustomTreeView::SetRequired(bool value) {
  if (FRequired == value) return;
  FRequired = value;
  UpdateColor();
}

void TcrCustomTreeView::SetReadOnly(bool value) {
  if (value)
    FOptions.MiscOptions |= toReadOnly;
  else
    FOptions.MiscOptions &= ~toReadOnly;
  OptionsChanged();
}

TcrControlState TcrCustomTreeView::ControlState() const {
  TcrControlState s;
  s.Focused = hasFocus();
  s.MouseOver = FMouseInClient;
  s.Enabled = isEnabled();
  s.ReadOnly = ReadOnly();
  s.Required = FRequired;
  return s;
}

void TcrCustomTreeView::UpdateColor() {
  FColor = crControlColor(ControlState());
  crSetWidgetColor(viewport(), FColor);
  viewport()->update();
}

bool TcrCustomTreeView::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::EnabledChange:
    case QEvent::ApplicationPaletteChange: {
      bool r = QTreeView::event(e);
      UpdateColor();
      return r;
    }
    default:
      return QTreeView::event(e);
  }
}

bool TcrCustomTreeView::eventFilter(QObject* watched, QEvent* e) {
  if (watched == header()->viewport()) {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        FHeaderMouseDown = true;
        FHeaderPressPos = static_cast<QMouseEvent*>(e)->position().toPoint();
        break;
      case QEvent::MouseButtonRelease: {
        // The resize is reported once the button is let go, after Qt has handled the release.
        FHeaderMouseDown = false;
        const int column = FHeaderResizedColumn;
        FHeaderResizedColumn = NoColumn;
        if (column != NoColumn && OnColumnResized)
          QMetaObject::invokeMethod(this, [this, column] {
            if (OnColumnResized) OnColumnResized(this, column);
          }, Qt::QueuedConnection);
        break;
      }
      default:
        break;
    }
  }
  return QTreeView::eventFilter(watched, e);
}

bool TcrCustomTreeView::viewportEvent(QEvent* e) {
  switch (e->type()) {
    case QEvent::Enter:
      if (crApplicationActive()) {
        FMouseInClient = true;
        UpdateColor();
      }
      break;
    case QEvent::Leave:
      FMouseInClient = false;
      UpdateColor();
      break;
    case QEvent::Paint: {
      TColor c = crControlColor(ControlState());
      if (c != FColor) {
        FColor = c;
        crSetWidgetColor(viewport(), FColor);
      }
      break;
    }
    default:
      break;
  }
  return QTreeView::viewportEvent(e);
}

// --- mouse and keyboard ---

void TcrCustomTreeView::wheelEvent(QWheelEvent* e) {
  // One page per wheel message; Shift scrolls horizontally.
  const bool up = e->angleDelta().y() > 0 || (e->angleDelta().y() == 0 && e->angleDelta().x() > 0);
  QScrollBar* bar = (e->modifiers() & Qt::ShiftModifier) ? horizontalScrollBar()
                                                         : verticalScrollBar();
  bar->triggerAction(up ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderPageStepAdd);
  e->accept();
}

void TcrCustomTreeView::scrollContentsBy(int dx, int dy) {
  QTreeView::scrollContentsBy(dx, dy);
  FIncSearchHintBox->hide();
  if (IsEditing() && FEditLink) FEditLink->SetBounds(QRect());
}

void TcrCustomTreeView::resizeEvent(QResizeEvent* e) {
  QTreeView::resizeEvent(e);
  UpdateIncSearchHintBounds();
}

void TcrCustomTreeView::mousePressEvent(QMouseEvent* e) {
  ResetIncrementalSearch();
  if (IsEditing()) EndEditNode();
  const QModelIndex i = indexAt(e->position().toPoint());
  FPressNode = NodeOf(i);
  FPressColumn = i.isValid() ? TreeColumn(i.column()) : NoColumn;
  FPressWasFocused = FPressNode && FPressNode == FFocusedNode && FPressColumn == FFocusedColumn;
  QTreeView::mousePressEvent(e);
}

void TcrCustomTreeView::mouseReleaseEvent(QMouseEvent* e) {
  QTreeView::mouseReleaseEvent(e);
  const QModelIndex i = indexAt(e->position().toPoint());
  if (e->button() == Qt::LeftButton && (FOptions.MiscOptions & toEditOnClick) && FPressWasFocused &&
      NodeOf(i) == FPressNode && e->modifiers() == Qt::NoModifier &&
      GetTextRect(FPressNode, FPressColumn).contains(e->position().toPoint())) {
    PVirtualNode n = FPressNode;
    int c = FPressColumn;
    QTimer::singleShot(0, this, [this, n, c] {
      if (n == FFocusedNode && !IsEditing()) EditNode(n, c);
    });
  }
  FPressWasFocused = false;
}

void TcrCustomTreeView::mouseDoubleClickEvent(QMouseEvent* e) {
  FPressWasFocused = false;
  PVirtualNode n = GetNodeAt(e->position().toPoint());
  if (n && (FOptions.MiscOptions & toEditOnDblClick)) {
    const QModelIndex i = indexAt(e->position().toPoint());
    EditNode(n, TreeColumn(i.column()));
    return;
  }
  QTreeView::mouseDoubleClickEvent(e);
  if (OnDblClick) OnDblClick(this, n);
}

void TcrCustomTreeView::keyboardSearch(const QString&) {
  // Typed characters belong to the system's incremental search.
}

void TcrCustomTreeView::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
      ResetIncrementalSearch();
      QTreeView::keyPressEvent(e);
      return;
    case Qt::Key_F2:
      if (FFocusedNode && EditNode(FFocusedNode, FFocusedColumn)) {
        e->accept();
        return;
      }
      break;
    case Qt::Key_Space:
      if (!FSearching && FFocusedNode && FFocusedNode->CheckType != ctNone && !ReadOnly() &&
          !IsDisabled(FFocusedNode) && (FOptions.MiscOptions & toCheckSupport)) {
        SetCheckState(FFocusedNode,
                      IsChecked(FFocusedNode->CheckState) ? csUncheckedNormal : csCheckedNormal);
        e->accept();
        return;
      }
      break;
    default:
      break;
  }
  const QString t = e->text();
  if (!t.isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))) {
    for (QChar c : t) HandleIncrementalSearch(c.unicode());
    if (t[0].unicode() >= 32 || t[0].unicode() == 8) {
      e->accept();
      return;
    }
  }
  QTreeView::keyPressEvent(e);
}

// --- incremental search ---

void TcrCustomTreeView::SetSearching(bool value) {
  if (FSearching == value) return;
  FSearching = value;
  if (value) {
    if (FIncSearchShowHint && FIncSearchHintBox->isHidden()) {
      FIncSearchHintBox->setText(QString());
      FIncSearchHintBox->show();
      FIncSearchHintBox->raise();
    }
  } else {
    FIncSearchHintBox->hide();
  }
  if (OnStateChange) OnStateChange(this);
}

void TcrCustomTreeView::ResetIncrementalSearch() {
  FSearchHintTimer.stop();
  FSearchBuffer.clear();
  SetSearching(false);
}

static bool IsTextSearchChar(char16_t c) {
  static const QString letters =
      QString::fromUtf8("AÁBCČDĎEÉĚFGHIÍJKLMNŇOÓPQRŘSŠTŤUÚŮVWXYÝZŽ");
  static const QString others = QString::fromUtf8(".,;:&()/[]{}-+\"_ ");
  QChar ch(c);
  if (ch.isDigit() && c < 128) return true;
  if (others.contains(ch)) return true;
  return letters.contains(ch.toUpper());
}

PVirtualNode TcrCustomTreeView::NextSearchNode(PVirtualNode Node, bool forward) const {
  if (FIncrementalSearch == isVisibleOnly)
    return forward ? GetNextVisible(Node) : GetPreviousVisible(Node);
  return forward ? GetNext(Node) : GetPrevious(Node);
}

int TcrCustomTreeView::DoIncrementalSearch(PVirtualNode Node, const std::string& Text) {
  int result = 1;
  if (OnIncrementalSearch) {
    OnIncrementalSearch(this, Node, Text, result);
    return result;
  }
  TcrTreeViewColumn* c = FHeader.Column(FFocusedColumn);
  TcrIncSearchMode mode = c ? c->IncSearchMode() : ismNone;
  const std::string cell = this->Text(Node, FFocusedColumn);
  if (mode == ismText) {
    const QString buf = QString::fromStdString(Text);
    const QString node = QString::fromStdString(cell).left(buf.size());
    return node.compare(buf, Qt::CaseInsensitive) == 0 ? 0 : 1;
  }
  if (mode == ismNumber) {
    double a = StrToFloatDef(Trim(cell), -1, DefaultFormatSettings());
    double b = StrToFloatDef(Trim(Text), -2, DefaultFormatSettings());
    return a == b ? 0 : 1;
  }
  return 1;
}

bool TcrCustomTreeView::SearchMatches(PVirtualNode Node, const std::string& text) {
  return DoIncrementalSearch(Node, text) == 0;
}

void TcrCustomTreeView::HandleIncrementalSearch(char16_t CharCode) {
  TcrTreeViewColumn* column = FHeader.Column(FFocusedColumn);
  const TcrIncSearchMode mode = column ? column->IncSearchMode() : ismNone;
  FSearchHintTimer.stop();
  if (FIncrementalSearch == isNone || CharCode == 27 || mode == ismNone ||
      (CharCode == 9 && !FSearching)) {
    ResetIncrementalSearch();
    return;
  }
  bool accepted = CharCode == 8;
  if (!accepted && mode == ismText) accepted = IsTextSearchChar(CharCode);
  if (!accepted && mode == ismNumber) {
    const std::string& sep = DefaultFormatSettings().DecimalSeparator;
    accepted = QString("-0123456789").contains(QChar(CharCode)) ||
               (!sep.empty() && QString::fromStdString(sep) == QString(QChar(CharCode)));
  }
  if (accepted) {
    SetSearching(true);
    if (CharCode == 8) {
      QString b = QString::fromStdString(FSearchBuffer);
      if (!b.isEmpty()) b.chop(1);
      FSearchBuffer = b.toStdString();
    } else {
      FSearchBuffer += QString(QChar(CharCode)).toStdString();
    }
    if (FIncSearchShowHint) {
      QString text;
      if (!FSearchBuffer.empty()) {
        TcrTreeViewColumn* captionColumn = FHeader.Column(FHeader.SortColumn());
        if (!captionColumn) captionColumn = column;
        text = QString::fromStdString(captionColumn->Text()) + ": ";
        if (mode == ismText)
          text += "\"" + QString::fromStdString(FSearchBuffer) + "\"";
        else
          text += QString::fromStdString(FSearchBuffer);
      }
      FIncSearchHintBox->setText(text);
    }
    if (!(CharCode == 8 && FSearchBuffer.empty())) {
      PVirtualNode start = nullptr;
      switch (FIncrementalSearchStart) {
        case ssAlwaysStartOver: start = nullptr; break;
        case ssLastHit: start = FLastSearchNode; break;
        case ssFocusedNode: start = FFocusedNode; break;
      }
      if (start && FIncrementalSearch == isVisibleOnly && !FullyVisible(start)) start = nullptr;
      const bool forward = FIncrementalSearchDirection == sdForward;
      auto first = [&]() -> PVirtualNode {
        if (FIncrementalSearch == isVisibleOnly) return forward ? GetFirstVisible() : GetLastVisible();
        return forward ? GetFirst() : GetLast();
      };
      PVirtualNode n;
      if (CharCode != 8 && start) {
        n = start;
      } else if (start) {
        n = NextSearchNode(start, forward);
        if (!n) n = first();
      } else {
        n = first();
      }
      PVirtualNode found = nullptr;
      PVirtualNode endedOn = nullptr;
      while (n) {
        if (SearchMatches(n, FSearchBuffer)) {
          found = n;
          break;
        }
        crSetWidgetFontColor(FIncSearchHintBox, clRed);
        PVirtualNode next = NextSearchNode(n, forward);
        if (start) {
          if (!next) next = first();
          if (next == start) {
            endedOn = start;
            break;
          }
        }
        n = next;
      }
      if (found) {
        crSetWidgetFontColor(FIncSearchHintBox, clInfoText);
        ClearSelection();
        FLastSearchNode = found;
        SetFocusedNode(found);
        SetSelected(found, true);
      } else if (endedOn) {
        MessageBeep();
      }
    }
  }
  if (FIncSearchShowHint) {
    UpdateIncSearchHintBounds();
    FSearchHintTimer.start(FIncrementalSearchTimeout);
  }
}

void TcrCustomTreeView::UpdateIncSearchHintBounds() {
  if (!FIncSearchHintBox->isVisible()) return;
  const QStringList lines = (FIncSearchHintBox->text() + "\n").split('\n');
  QFontMetrics fm(FIncSearchHintBox->font());
  int w = 0, h = 0;
  // The text plus a line break: its last, empty piece is not a line.
  for (int i = 0; i + 1 < lines.size() || (i == 0 && lines.size() == 1); ++i) {
    QString line = lines[i].isEmpty() ? QString(" ") : lines[i];
    w = std::max(w, fm.horizontalAdvance(line));
    h += fm.height();
  }
  const int border = 1;
  w += 4 * border;
  h += 4 * border;
  const QRect client = viewport()->geometry();
  FIncSearchHintBox->setGeometry(client.left() + 10, client.bottom() + 1 - 10 - h, w, h);
}

// --- layout storage ---

void TcrCustomTreeView::LoadLayout(IMapCfgStorage& Ini, const std::string& Section,
                                   bool LoadCheckState) {
  LoadHeaderLayout(Ini, Section);
  LoadBodyLayout(Ini, Section, LoadCheckState);
}

void TcrCustomTreeView::SaveLayout(IMapCfgStorage& Ini, const std::string& Section,
                                   bool SaveCheckState) {
  SaveHeaderLayout(Ini, Section);
  SaveBodyLayout(Ini, Section, SaveCheckState);
}

static std::string ColumnKeyName(const TcrTreeViewColumn* c) {
  return c->Name().empty() ? "Col" + std::to_string(c->Index()) : c->Name();
}

void TcrCustomTreeView::RestoreDefaultHeaderLayout() {
  FFocusedColumn = FHeader.ColumnCount() > 0 ? 0 : NoColumn;
  for (int i = 0; i < FHeader.ColumnCount(); ++i) FHeader.Column(i)->SetPosition(i);
}

void TcrCustomTreeView::SaveHeaderLayout(IMapCfgStorage& Ini, const std::string& Section) {
  const std::string tree = Name();
  Ini.WriteInteger(Section, tree + "\\FocusedColumn", FFocusedColumn);
  Ini.WriteInteger(Section, tree + "\\SortColumn", FHeader.SortColumn());
  Ini.WriteInteger(Section, tree + "\\SortDirection", FHeader.SortDirection() == sdAscending ? 0 : 1);
  for (int i = 0; i < FHeader.ColumnCount(); ++i) {
    TcrTreeViewColumn* c = FHeader.Column(i);
    const std::string key = tree + "\\Columns\\" + ColumnKeyName(c);
    auto snapInt = [&](const char* ident, int def, bool& exists) {
      exists = FStoreCfg && FStoreCfg->KeyExists(key, ident);
      return exists ? FStoreCfg->ReadInteger(key, ident, def) : def;
    };
    bool exists;
    const int alignment = static_cast<int>(c->Alignment());
    if (alignment != snapInt("Alignment", -1, exists)) Ini.WriteInteger(Section, key + "\\Alignment", alignment);
    const int position = c->Position();
    int snapPos = snapInt("Position", 0, exists);
    if (!exists || position != snapPos) Ini.WriteInteger(Section, key + "\\Position", position);
    const bool visible = c->Visible();
    bool snapVisible = FStoreCfg && FStoreCfg->KeyExists(key, "Visible") && FStoreCfg->ReadBool(key, "Visible", false);
    if (visible != snapVisible) Ini.WriteBool(Section, key + "\\Visible", visible);
    const int width = c->Width();
    if (width != snapInt("Width", -1, exists)) Ini.WriteInteger(Section, key + "\\Width", width);
    if (c->CheckBox()) {
      const int state = static_cast<int>(c->CheckState());
      if (state != snapInt("CheckState", 0, exists))
        Ini.WriteInteger(Section, key + "\\CheckState", state);
    }
  }
}

void TcrCustomTreeView::LoadHeaderLayout(IMapCfgStorage& Ini, const std::string& Section) {
  const std::string tree = Name();
  BeginUpdate();
  RestoreDefaultHeaderLayout();
  const int focused = Ini.ReadInteger(Section, tree + "\\FocusedColumn", FFocusedColumn);
  if (focused >= NoColumn && focused < FHeader.ColumnCount()) {
    FFocusedColumn = focused;
    SyncViewFromNodes();
  }
  const int sortColumn = Ini.ReadInteger(Section, tree + "\\SortColumn", FHeader.SortColumn());
  const int dir = Ini.ReadInteger(Section, tree + "\\SortDirection",
                                  FHeader.SortDirection() == sdAscending ? 0 : 1);
  FHeader.FSortDirection = dir == 1 ? sdDescending : sdAscending;
  if (sortColumn >= 0 && sortColumn < FHeader.ColumnCount() &&
      FHeader.Column(sortColumn)->Sortable())
    FHeader.FSortColumn = sortColumn;
  std::vector<std::pair<int, int>> positions;  // (position, column)
  for (int i = 0; i < FHeader.ColumnCount(); ++i) {
    TcrTreeViewColumn* c = FHeader.Column(i);
    const std::string key = tree + "\\Columns\\" + ColumnKeyName(c);
    int alignment = Ini.ReadInteger(Section, key + "\\Alignment", static_cast<int>(c->Alignment()));
    if (alignment >= taLeftJustify && alignment <= taCenter) c->FAlignment = static_cast<TAlignment>(alignment);
    positions.emplace_back(Ini.ReadInteger(Section, key + "\\Position", c->Position()), i);
    const bool visible = Ini.ReadBool(Section, key + "\\Visible", c->Visible());
    if (visible)
      c->FOptions |= coVisible;
    else
      c->FOptions &= ~coVisible;
    const bool autoSized = (FHeader.Options() & hoAutoResize) && FHeader.AutoSizeIndex() == i;
    if ((c->Options() & coResizable) && !autoSized) {
      int w = Ini.ReadInteger(Section, key + "\\Width", c->Width());
      if (w > 0) c->FWidth = w;
    }
    if (c->CheckBox()) {
      int s = Ini.ReadInteger(Section, key + "\\CheckState", static_cast<int>(c->CheckState()));
      if (s >= csUncheckedNormal && s <= csMixedPressed) c->FCheckState = static_cast<TCheckState>(s);
    }
  }
  // Positions go in one pass, leftmost first, so that a stored order survives moving.
  std::stable_sort(positions.begin(), positions.end());
  for (std::size_t p = 0; p < positions.size(); ++p) FHeader.Column(positions[p].second)->SetPosition(static_cast<int>(p));
  HeaderChanged();
  FStoreCfg = MakeRef<TMemCfgStorage>();
  for (int i = 0; i < FHeader.ColumnCount(); ++i) {
    TcrTreeViewColumn* c = FHeader.Column(i);
    const std::string key = tree + "\\Columns\\" + ColumnKeyName(c);
    FStoreCfg->WriteInteger(key, "Alignment", static_cast<int>(c->Alignment()));
    FStoreCfg->WriteInteger(key, "Position", c->Position());
    FStoreCfg->WriteBool(key, "Visible", c->Visible());
    FStoreCfg->WriteInteger(key, "Width", c->Width());
    if (c->CheckBox()) FStoreCfg->WriteInteger(key, "CheckState", static_cast<int>(c->CheckState()));
  }
  EndUpdate();
}

void TcrCustomTreeView::SaveBodyLayout(IMapCfgStorage& Ini, const std::string& Section,
                                       bool SaveCheckState) {
  const std::string tree = Name();
  if (FFocusedNode) Ini.WriteString(Section, tree + "\\FocusedNode", GetNodePath(FFocusedNode));
  if (PVirtualNode top = TopNode()) Ini.WriteString(Section, tree + "\\TopNode", GetNodePath(top));
  std::vector<std::string> expanded, checks;
  for (PVirtualNode n = GetFirst(); n; n = GetNext(n)) {
    if (Expanded(n) && HasChildren(n)) expanded.push_back(GetNodePath(n));
    if (n->CheckType != ctNone)
      checks.push_back(GetNodePath(n) + "=" + std::to_string(static_cast<int>(n->CheckState)));
  }
  Ini.WriteString(Section, tree + "\\ExpandedNodes", crCommaText(expanded));
  if (SaveCheckState && (FOptions.MiscOptions & toCheckSupport))
    Ini.WriteString(Section, tree + "\\CheckStates", crCommaText(checks));
}

void TcrCustomTreeView::LoadBodyLayout(IMapCfgStorage& Ini, const std::string& Section,
                                       bool LoadCheckState) {
  const std::string tree = Name();
  const std::string focused = Ini.ReadString(Section, tree + "\\FocusedNode", "");
  const std::string top = Ini.ReadString(Section, tree + "\\TopNode", "");
  const std::vector<std::string> expanded =
      crParseCommaText(Ini.ReadString(Section, tree + "\\ExpandedNodes", ""));
  const std::vector<std::string> checks =
      crParseCommaText(Ini.ReadString(Section, tree + "\\CheckStates", ""));
  BeginUpdate();
  PVirtualNode focusNode = nullptr, topNode = nullptr;
  for (PVirtualNode n = GetFirst(); n; n = GetNext(n)) {
    const std::string path = GetNodePath(n);
    SetExpanded(n, std::find(expanded.begin(), expanded.end(), path) != expanded.end());
    if (LoadCheckState && (FOptions.MiscOptions & toCheckSupport) && n->CheckType != ctNone) {
      const std::string prefix = path + "=";
      for (const std::string& entry : checks) {
        if (entry.compare(0, prefix.size(), prefix) == 0) {
          int v = 0;
          if (!TryStrToInt(entry.substr(prefix.size()), v)) v = 0;
          if (v >= csUncheckedNormal && v <= csMixedPressed) ApplyNodeCheck(n, static_cast<TCheckState>(v), true);
          break;
        }
      }
    }
    if (!focusNode && !focused.empty() && path == focused) focusNode = n;
    if (!topNode && !top.empty() && path == top) topNode = n;
  }
  if (focusNode) {
    SetFocusedNode(focusNode);
    ClearSelection();
    SetSelected(focusNode, true);
  }
  EndUpdate();
  if (topNode) SetTopNode(topNode);
}

// --- editing ---

bool TcrCustomTreeView::CanEdit(PVirtualNode Node, int Column) {
  if (!Node || ReadOnly() || !(FOptions.MiscOptions & toEditable) || IsDisabled(Node)) return false;
  bool allowed = true;
  if (OnEditing) OnEditing(this, Node, Column, allowed);
  return allowed;
}

bool TcrCustomTreeView::EditNode(PVirtualNode Node, int Column) {
  if (IsEditing()) EndEditNode();
  if (IsEditing() || !CanEdit(Node, Column)) return false;
  Ref<IVTEditLink> link;
  if (OnCreateEditor) OnCreateEditor(this, Node, Column, link);
  if (!link) return false;
  SetFocusedNode(Node);
  ScrollIntoView(Node);
  FEditLink = link;
  FEditNode = Node;
  FEditColumn = Column;
  bool started = false;
  try {
    started = link->PrepareEdit(this, Node, Column);
    if (started) {
      link->SetBounds(GetDisplayRect(Node, Column));
      started = link->BeginEdit();
    }
  } catch (...) {
    // A cell the editor cannot take leaves the tree out of its edit state.
    FEditLink = nullptr;
    FEditNode = nullptr;
    FEditColumn = NoColumn;
    throw;
  }
  if (!started) {
    FEditLink = nullptr;
    FEditNode = nullptr;
    FEditColumn = NoColumn;
  }
  return started;
}

bool TcrCustomTreeView::EndEditNode() {
  if (!FEditLink) return false;
  Ref<IVTEditLink> link = FEditLink;  // kept alive through the call
  bool r = link->EndEdit();
  if (r) DoneEditing();
  return r;
}

bool TcrCustomTreeView::CancelEditNode() {
  if (!FEditLink) return false;
  Ref<IVTEditLink> link = FEditLink;
  bool r = link->CancelEdit();
  DoneEditing();
  return r;
}

void TcrCustomTreeView::DoneEditing() {
  if (!FEditLink) return;
  PVirtualNode n = FEditNode;
  FEditNode = nullptr;
  FEditColumn = NoColumn;
  Ref<IVTEditLink> link = std::move(FEditLink);
  FEditLink = nullptr;
  if (n) InvalidateNode(n);
}

// ===================================================================================== menu

TcrTVHeaderPopupMenu::TcrTVHeaderPopupMenu(QWidget* parent) : QMenu(parent) {}

TAddPopupItemType TcrTVHeaderPopupMenu::QueryPopupItem(int Column) {
  TAddPopupItemType cmd = apNormal;
  if (OnAddHeaderPopupItem) OnAddHeaderPopupItem(FTree, Column, cmd);
  return cmd;
}

void TcrTVHeaderPopupMenu::NotifyColumnChange(int Column, bool Visible) {
  if (OnColumnChange) OnColumnChange(FTree, Column, Visible);
}

void TcrTVHeaderPopupMenu::BuildItems() {
  clear();
  if (!FTree) return;
  TcrTreeViewHeader& h = FTree->Header();
  std::vector<int> order;
  for (int i = 0; i < h.ColumnCount(); ++i) order.push_back(i);
  if (!(FOptions & poOriginalOrder))
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return h.Column(a)->Position() < h.Column(b)->Position();
    });
  for (int i : order) {
    TcrTreeViewColumn* c = h.Column(i);
    TAddPopupItemType cmd = QueryPopupItem(i);
    if (cmd == apHidden) continue;
    QAction* a = addAction(QString::fromStdString(c->Text()));
    a->setToolTip(QString::fromStdString(c->Hint()));
    if ((FOptions & poShowImages) && FTree->Images() && c->ImageIndex() >= 0)
      a->setIcon(FTree->Images()->Icon(c->ImageIndex()));
    a->setCheckable(true);
    a->setChecked(c->Visible());
    a->setEnabled(cmd != apDisabled);
    a->setData(i);
    connect(a, &QAction::triggered, this, [this, a] { ColumnItemClick(a); });
  }
  if (h.VisibleColumnCount() == 1 && !(FOptions & poAllowHideAll)) {
    for (QAction* a : actions())
      if (h.Column(a->data().toInt())->Visible()) a->setEnabled(false);
  }
}

void TcrTVHeaderPopupMenu::Popup(int x, int y) {
  BuildItems();
  popup(QPoint(x, y));
}

void TcrTVHeaderPopupMenu::ColumnItemClick(QAction* item) {
  if (!FTree || !item) return;
  const int i = item->data().toInt();
  TcrTreeViewColumn* c = FTree->Header().Column(i);
  if (!c) return;
  const bool visible = !c->Visible();
  c->SetOptions(visible ? c->Options() | coVisible : c->Options() & ~coVisible);
  NotifyColumnChange(i, visible);
}

// ===================================================================================== comma text

std::string crCommaText(const std::vector<std::string>& items) {
  std::string r;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) r += ',';
    const std::string& s = items[i];
    bool quote = false;
    for (unsigned char ch : s)
      if (ch == ',' || ch == '"' || ch <= ' ') quote = true;
    if (!quote) {
      r += s;
      continue;
    }
    r += '"';
    for (char ch : s) {
      if (ch == '"') r += '"';
      r += ch;
    }
    r += '"';
  }
  return r;
}

std::vector<std::string> crParseCommaText(const std::string& text) {
  std::vector<std::string> r;
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (n == 0) return r;
  while (true) {
    std::string item;
    if (i < n && text[i] == '"') {
      ++i;
      while (i < n) {
        if (text[i] == '"') {
          if (i + 1 < n && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
      while (i < n && text[i] != ',') ++i;  // anything after the closing quote
    } else {
      while (i < n && text[i] != ',') item += text[i++];
    }
    r.push_back(item);
    if (i >= n) break;
    ++i;  // the comma
  }
  return r;
}

}  // namespace korvi
