#include "objects/attributes/T_GrfAttributesFrame.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "base/R_CoordText.h"
#include "objects/R_ObjFactory.h"
#include "objects/attributes/T_GrfAttrEditLink.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

TSettingMapAngleFormat GAngleFormatChoice = safCommon;
bool GOwnFileIsStyles = false;

constexpr int StateImageWidth = 16;

// The attribute's size part and unit of a map-size or own-pen-size value.
TMapSizeOpt OwnPenValue(const TVariant& V) { return TextToMapSize(AttrToText(V)); }

template <std::size_t N>
std::string Pick(const std::array<std::string_view, N>& Names, std::int64_t Index) {
  return Index >= 0 && static_cast<std::size_t>(Index) < N ? std::string(Names[static_cast<std::size_t>(Index)])
                                                           : std::string();
}

// The delegate paints the state image and caption of column 0 and the value, its static text and
// its painted sample of column 1.
class TGrfAttrDelegate : public QStyledItemDelegate {
public:
  explicit TGrfAttrDelegate(TGrfAttrTree* Tree) : QStyledItemDelegate(Tree), FTree(Tree) {}

  void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    PVirtualNode node = FTree->NodeOf(Index);
    TGrfAttributesFrame* frame = FTree->Frame();
    TGrfAttrNodeData* d = frame->NodeData(node);
    if (!d) {
      QStyledItemDelegate::paint(P, Option, Index);
      return;
    }
    QStyleOptionViewItem opt = Option;
    initStyleOption(&opt, Index);
    const int column = FTree->TreeColumn(Index.column());
    if (column == 0) {
      if (d->NodeType == antAttribute) {
        const int img = frame->StateImageIndex(node);
        const QRect r(opt.rect.left(), opt.rect.top(), StateImageWidth, opt.rect.height());
        PaintStateImage(*P, r, img);
        opt.rect.setLeft(opt.rect.left() + StateImageWidth + 2);
      }
      QStyledItemDelegate::paint(P, opt, Index);
      return;
    }
    // Column 1: the value text, then its static text, then what is painted over them.
    opt.text.clear();
    QStyledItemDelegate::paint(P, opt, Index);
    if (d->NodeType != antAttribute) return;
    P->save();
    const QRect inner = opt.rect.adjusted(3, 0, -3, 0);
    const std::string value = frame->ValueText(node);
    QFont font = opt.font;
    TVTPaintTextInfo info{font, frame->NodeDisabledByRule(node) ? clGrayText : clWindowText};
    FTree->DoPaintText(node, 1, ttNormal, info);
    P->setFont(info.Font);
    P->setPen((opt.state & QStyle::State_Selected) && info.Color == clWindowText
                  ? opt.palette.color(QPalette::HighlightedText)
                  : ColorToQColor(info.Color));
    const QString valueText = QString::fromStdString(value);
    P->drawText(inner, Qt::AlignVCenter | Qt::AlignLeft, valueText);
    const std::string unit = frame->StaticText(node);
    if (!unit.empty()) {
      const int w = QFontMetrics(info.Font).horizontalAdvance(valueText);
      P->setPen(opt.palette.color((opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                         : QPalette::Text));
      P->drawText(inner.adjusted(w + (value.empty() ? 0 : 4), 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                  QString::fromStdString(unit));
    }
    P->restore();
    FTree->PaintValue(*P, node, opt.rect);
  }

  // Rows of hatch styles are tall enough for their sample.
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QSize size = QStyledItemDelegate::sizeHint(Option, Index);
    TGrfAttrNodeData* d = FTree->Frame()->NodeData(FTree->NodeOf(Index));
    if (d && d->NodeType == antAttribute && GrfAttrDefs[d->AttrKind].AttrType == atHatchStyle) size.setHeight(46);
    return size;
  }

  static void PaintStateImage(QPainter& P, const QRect& R, int Image) {
    if (Image < 0) return;
    P.save();
    const QRect box(R.left() + 2, R.center().y() - 5, 10, 10);
    P.setPen(QColor(128, 128, 128));
    P.drawRect(box);
    switch (Image) {
      case 1:  // different: two unequal bars
        P.drawLine(box.left() + 2, box.top() + 3, box.right() - 2, box.top() + 3);
        P.drawLine(box.left() + 2, box.bottom() - 3, box.right() - 5, box.bottom() - 3);
        break;
      case 2:  // equivalent
        P.drawLine(box.left() + 2, box.top() + 3, box.right() - 2, box.top() + 3);
        P.drawLine(box.left() + 2, box.bottom() - 3, box.right() - 2, box.bottom() - 3);
        break;
      case 3:  // changed: a tick
        P.setPen(QPen(QColor(0, 128, 0), 2));
        P.drawLine(box.left() + 2, box.center().y(), box.center().x(), box.bottom() - 2);
        P.drawLine(box.center().x(), box.bottom() - 2, box.right() - 1, box.top() + 1);
        break;
      default: break;
    }
    P.restore();
  }

private:
  TGrfAttrTree* FTree;
};

}  // namespace

TGrfAttrStateInternal GrfAttrChangedState(TGrfAttrStateInternal S) {
  if (S == asiDifferent) return asiDiffChanged;
  if (S == asiEquivalent) return asiEqChanged;
  return S;
}

TGrfAttrFilterRec MakeAttrFilter(std::uint8_t NodeTypes, TDroKinds ObjKinds, const TGrfAttrGroups& Groups,
                                 const TGrfAttrKinds& Kinds, const TGrfAttrTypes& Types) {
  return TGrfAttrFilterRec{NodeTypes, ObjKinds, Groups, Kinds, Types};
}

TGrfAttrGroups AllAttrGroups() {
  TGrfAttrGroups g;
  g.set();
  return g;
}

bool SameAttrValue(const TVariant& A, const TVariant& B) {
  const bool an = A.IsNull() || A.IsEmpty();
  const bool bn = B.IsNull() || B.IsEmpty();
  if (an || bn) return an == bn;
  if (A.IsString() || B.IsString()) return AttrToText(A) == AttrToText(B);
  if (A.VarType() == varBoolean || B.VarType() == varBoolean) return AttrToBool(A) == AttrToBool(B);
  return AttrToFloat(A) == AttrToFloat(B);
}

// ================================================================================ the tree

TGrfAttrTree::TGrfAttrTree(TGrfAttributesFrame* Frame) : TcrCustomTreeView(Frame), FFrame(Frame) {
  setItemDelegate(new TGrfAttrDelegate(this));
  setMouseTracking(true);
  // Hatch style rows are taller than the others.
  setUniformRowHeights(false);
}

QRect TGrfAttrTree::StateImageRect(PVirtualNode Node) const {
  const QRect cell = GetDisplayRect(Node, 0);
  return QRect(cell.left(), cell.top(), StateImageWidth, cell.height());
}

int TGrfAttrTree::ButtonAt(PVirtualNode Node, const QPoint& Pos) const {
  TGrfAttrNodeData* d = FFrame->NodeData(Node);
  if (!d || d->NodeType != antAttribute) return -1;
  const TGrfAttrType t = GrfAttrDefs[d->AttrKind].AttrType;
  const int count = t == atFontStyles ? 4 : t == atFontHorzJustification ? 3 : t == atFontVertJustification ? 4 : 0;
  if (!count) return -1;
  const QRect cell = GetDisplayRect(Node, 1);
  const int x = Pos.x() - cell.left();
  if (x < 0 || Pos.y() < cell.top() || Pos.y() > cell.bottom()) return -1;
  const int i = x / 25;
  return i < count && x - i * 25 < 23 ? i : -1;
}

void TGrfAttrTree::PaintValue(QPainter& P, PVirtualNode Node, const QRect& Cell) {
  TGrfAttrNodeData* d = FFrame->NodeData(Node);
  if (!d || d->NodeType != antAttribute) return;
  const TGrfAttrType t = GrfAttrDefs[d->AttrKind].AttrType;
  const bool disabled = d->State == asiDisabled || FFrame->NodeDisabledByRule(Node);
  const QRect inner = Cell.adjusted(3, 3, -3, -3);
  P.save();
  switch (t) {
    case atBoolean: {
      const QRect box(inner.left(), inner.center().y() - 6, 12, 12);
      P.setPen(disabled ? Qt::gray : Qt::black);
      P.drawRect(box);
      if (AttrToBool(d->Value)) {
        P.drawLine(box.left() + 2, box.center().y(), box.center().x(), box.bottom() - 2);
        P.drawLine(box.center().x(), box.bottom() - 2, box.right() - 2, box.top() + 2);
      }
      break;
    }
    case atColor:
    case atOwnColor: {
      const QRect box(inner.left(), inner.center().y() - 6, 12, 12);
      const std::int64_t index = AttrToInt(d->Value, t == atOwnColor ? -1 : 0);
      if (t == atOwnColor && index == -1) {
        P.setPen(QPen(Qt::gray, 2));
        P.drawLine(box.topLeft(), box.bottomRight());
        P.drawLine(box.topRight(), box.bottomLeft());
      } else {
        QColor c = Qt::gray;
        Ref<INVPalette> pal = FFrame->GetColorPalette();
        if (!disabled && pal && index >= 0 && index < pal->ColorCount()) {
          // The palette keeps alpha, red, green and blue from the high byte down; the swatch is opaque.
          c = QColor::fromRgb(pal->GetColor(static_cast<int>(index)) | 0xFF000000u);
        }
        P.fillRect(box, c);
      }
      P.setPen(Qt::gray);
      P.drawRect(box);
      break;
    }
    case atFontStyles:
    case atFontHorzJustification:
    case atFontVertJustification: {
      static const char* const styleGlyphs[] = {"B", "I", "U", "S"};
      static const char* const horzGlyphs[] = {"⯇", "≡", "⯈"};
      static const char* const vertGlyphs[] = {"⯅", "≡", "_", "⯆"};
      const int count = t == atFontHorzJustification ? 3 : 4;
      const std::string letters = AttrToText(d->Value);
      const std::int64_t index = AttrToInt(d->Value, 0);
      for (int i = 0; i < count; ++i) {
        const QRect b(Cell.left() + i * 25, Cell.top(), 23, std::min(22, Cell.height()));
        bool down;
        if (t == atFontStyles) down = letters.find(styleGlyphs[i][0]) != std::string::npos;
        else down = index == i;
        const bool hot = Node == FHotNode && i == FHotButton;
        P.fillRect(b, down ? QColor(200, 215, 235) : hot ? QColor(230, 238, 248) : QColor(240, 240, 240));
        P.setPen(down || hot ? QColor(90, 120, 160) : QColor(200, 200, 200));
        P.drawRect(b.adjusted(0, 0, -1, -1));
        P.setPen(disabled ? Qt::gray : Qt::black);
        const char* glyph = t == atFontStyles ? styleGlyphs[i] : t == atFontHorzJustification ? horzGlyphs[i] : vertGlyphs[i];
        P.drawText(b, Qt::AlignCenter, QString::fromUtf8(glyph));
      }
      break;
    }
    case atDashStyle:
    case atLineCapStyle:
    case atLineCapShift:
    case atDashCapStyle:
    case atLineCapZoom:
    case atHatchStyle: {
      // The sample covers the cell: grey when disabled, white on the focused selection, else black.
      const bool selected = Selected(Node) && hasFocus();
      // The sample routines fill their rectangle with the brush and write the choice's number.
      P.setBrush(selected ? palette().color(QPalette::Highlight) : palette().color(QPalette::Base));
      P.setPen(disabled ? Qt::gray : selected ? Qt::white : Qt::black);
      const int value = static_cast<int>(AttrToInt(d->Value, 0));
      if (t == atLineCapZoom) {
        const QRect left(inner.left(), inner.top(), inner.width() / 2, inner.height());
        const QRect right(inner.left() + inner.width() / 2, inner.top(), inner.width() - inner.width() / 2, inner.height());
        DrawGrfAttrSample(P, left, d->AttrKind, value & 0xFF, 0);
        DrawGrfAttrSample(P, right, d->AttrKind, (value >> 8) & 0xFF, 1);
      } else {
        DrawGrfAttrSample(P, inner, d->AttrKind, value);
      }
      break;
    }
    default: break;
  }
  P.restore();
}

void TGrfAttrTree::FitValueColumn() {
  TcrTreeViewColumn* names = Header().Column(0);
  TcrTreeViewColumn* values = Header().Column(1);
  if (!names || !values) return;
  const int width = std::max(values->MinWidth(), viewport()->width() - names->Width());
  if (width != values->Width()) values->SetWidth(width);
}

void TGrfAttrTree::updateGeometries() {
  TcrCustomTreeView::updateGeometries();
  // The values take the width beside the names (the header's automatic column), so that a
  // frame wide enough needs no sideways scrolling; the check keeps a width already right.
  if (!FFitting) {
    FFitting = true;
    FitValueColumn();
    FFitting = false;
  }
}

void TGrfAttrTree::scrollTo(const QModelIndex& Index, ScrollHint Hint) {
  // Rows come into view by scrolling up and down only: the value column is often wider than the
  // space beside the names, and scrolling to it sideways hid the names of the rows being edited.
  const int left = horizontalScrollBar()->value();
  TcrCustomTreeView::scrollTo(Index, Hint);
  horizontalScrollBar()->setValue(left);
}

void TGrfAttrTree::keyPressEvent(QKeyEvent* e) {
  // Return on a value opens its editor (as a click does) instead of closing the dialog around.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier &&
      !IsEditing() && FocusedNode() && FFrame->trvAttributesEditing(FocusedNode(), 1)) {
    SetFocusedColumn(1);
    EditNode(FocusedNode(), 1);
    e->accept();
    return;
  }
  if (e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier && FocusedNode()) {
    FFrame->ToggleMark(FocusedNode());
    e->accept();
    return;
  }
  if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && e->modifiers() == Qt::NoModifier) {
    PVirtualNode n = FocusedNode();
    PVirtualNode next = n ? (e->key() == Qt::Key_Up ? GetPreviousVisible(n) : GetNextVisible(n))
                          : GetFirstVisible();
    if (IsEditing()) EndEditNode();
    if (next) {
      FEditClickPos = QPoint(-1, -1);
      SetFocusedNode(next);
    }
    e->accept();
    return;
  }
  TcrCustomTreeView::keyPressEvent(e);
}

void TGrfAttrTree::mousePressEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  const QModelIndex i = indexAt(pos);
  PVirtualNode n = NodeOf(i);
  const int column = i.isValid() ? TreeColumn(i.column()) : NoColumn;
  if (e->button() == Qt::LeftButton && n) {
    const bool onImage = column == 0 && StateImageRect(n).contains(pos);
    FFrame->trvAttributesMouseDown(n, column, pos, onImage);
    if (onImage) {
      e->accept();
      return;
    }
    FEditClickPos = pos;
    // A press inside the edited row does not end the edit.
    TGrfAttrEditLink* link = FFrame->CurrentEditLink();
    if (link && link->Stopping()) {
      e->accept();
      return;
    }
    if (n != FocusedNode()) {
      if (IsEditing()) EndEditNode();
      SetFocusedColumn(1);
      SetFocusedNode(n);
      e->accept();
      return;
    }
    if (!IsEditing() && column == 1) FFrame->trvAttributesChange(n);
    e->accept();
    return;
  }
  TcrCustomTreeView::mousePressEvent(e);
}

void TGrfAttrTree::mouseReleaseEvent(QMouseEvent* e) {
  FFrame->trvAttributesMouseUp();
  e->accept();
}

void TGrfAttrTree::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  PVirtualNode n = GetNodeAt(pos);
  const int b = ButtonAt(n, pos);
  PVirtualNode old = FHotNode;
  FHotNode = b >= 0 ? n : nullptr;
  FHotButton = b;
  if (old && old != FHotNode) InvalidateNode(old);
  if (FHotNode) InvalidateNode(FHotNode);
  TcrCustomTreeView::mouseMoveEvent(e);
}

void TGrfAttrTree::contextMenuEvent(QContextMenuEvent* e) {
  if (FFrame->PopupMenu()) {
    FFrame->AngleFormatClick(-1);  // ticks the current format's item
    FFrame->PopupMenu()->popup(e->globalPos());
  }
}

// ================================================================================ the frame

TGrfAttributesFrame::TGrfAttributesFrame(QWidget* Parent, const Ref<IGrfAttrServices>& Services)
    : QWidget(Parent), FServices(Services) {
  setObjectName("TGrfAttributesFrame");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FTabKinds = new QTabBar(this);
  FTabKinds->setObjectName("tabKinds");
  FTabKinds->hide();
  layout->addWidget(FTabKinds);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  layout->addWidget(splitter, 1);
  FTree = new TGrfAttrTree(this);
  FTree->SetName("trvAttributes");
  splitter->addWidget(FTree);
  FPreviewPanel = new QWidget(splitter);
  FPreviewPanel->setObjectName("pnlObjectPreview");
  splitter->addWidget(FPreviewPanel);

  TcrTreeViewColumn* c0 = FTree->Header().AddColumn("Vlastnost", FPropertyWidth);
  c0->SetName("Vlastnost");
  TcrTreeViewColumn* c1 = FTree->Header().AddColumn("Hodnota", 120);
  c1->SetName("Hodnota");
  c1->SetMinWidth(100);
  FTree->Header().SetOptions(FTree->Header().Options() | hoVisible | hoAutoResize);
  FTree->Header().SetAutoSizeIndex(1);
  TcrTreeViewOptions o = FTree->TreeOptions();
  o.MiscOptions |= toEditable | toEditOnClick;
  o.SelectionOptions |= toFullRowSelect | toExtendedFocus;
  o.StringOptions |= toShowStaticText;
  FTree->SetTreeOptions(o);
  FTree->SetDefaultNodeHeight(22);
  FTree->SetFocusedColumn(1);

  FTree->OnGetText = [this](TcrCustomTreeView*, PVirtualNode Node, int Column, TVSTTextType Type, std::string& Text) {
    if (Type == ttStatic) {
      Text = Column == 1 ? StaticText(Node) : std::string();
      return;
    }
    Text = Column == 0 ? CaptionText(Node) : ValueText(Node);
  };
  FTree->OnPaintText = [this](TcrCustomTreeView*, PVirtualNode Node, int Column, TVSTTextType Type,
                              TVTPaintTextInfo& Info) {
    TGrfAttrNodeData* d = NodeData(Node);
    if (!d || Type == ttStatic) return;
    if (Column == 0) {
      if (d->NodeType == antNone) Info.Color = clGrayText;
      if (d->NodeType == antObject) {
        Info.Font.setBold(true);
        Info.Font.setUnderline(true);
      }
      if (d->NodeType == antGroup) Info.Font.setBold(true);
    } else if (Column == 1 && d->NodeType == antAttribute && ValueInRed(Node)) {
      Info.Color = clRed;
    }
  };
  FTree->OnGetHint = [this](TcrCustomTreeView*, PVirtualNode Node, int Column, std::string& Hint) {
    if (Column == 1) Hint = HintText(Node);
  };
  FTree->OnGetNodeName = [this](TcrCustomTreeView*, PVirtualNode Node, std::string& Name) { Name = NodeName(Node); };
  FTree->OnEditing = [this](TcrCustomTreeView*, PVirtualNode Node, int Column, bool& Allowed) {
    Allowed = trvAttributesEditing(Node, Column);
  };
  FTree->OnCreateEditor = [this](TcrCustomTreeView*, PVirtualNode, int, Ref<IVTEditLink>& Link) {
    Link = Ref<IVTEditLink>(new TGrfAttrEditLink(this));
  };
  FTree->OnFocusChanged = [this](TcrCustomTreeView*, PVirtualNode Node, int) { trvAttributesChange(Node); };
  // Expanding or collapsing starts editing the focused row again when it is still visible.
  FTree->OnExpanded = [this](TcrCustomTreeView*, PVirtualNode) {
    PVirtualNode f = FTree->FocusedNode();
    if (f && FTree->FullyVisible(f) && !FTree->IsEditing()) trvAttributesChange(f);
  };
  FTree->OnCollapsed = [this](TcrCustomTreeView*, PVirtualNode Node) {
    PVirtualNode f = FTree->FocusedNode();
    if (!f) return;
    if (!FTree->FullyVisible(f)) {
      if (FTree->IsEditing()) FTree->EndEditNode();
    } else if (!FTree->IsEditing()) {
      trvAttributesChange(f);
    }
  };

  BuildPopupMenu();
  for (int k = 1; k <= 9; ++k) {
    for (int a = 0; a < GrfAttrKindCount; ++a)
      if (AttrKindsOfKind(static_cast<TGrfKind>(k)).test(static_cast<std::size_t>(a)))
        FInternalData[static_cast<std::size_t>(k)].push_back({static_cast<TGrfAttrKind>(a), TVariant(), asiDisabled});
  }
  connect(FTabKinds, &QTabBar::currentChanged, this, [this](int) {
    if (!FUpdateCount) RefreshPreview();
  });
  EnsurePlaceholder();
}

TGrfAttributesFrame::~TGrfAttributesFrame() {
  if (FTree->IsEditing()) FTree->CancelEditNode();
}

void TGrfAttributesFrame::BuildPopupMenu() {
  FPopup = new QMenu(this);
  FPopup->setObjectName("pmnAttributesPopup");
  FActVisibleObjectPreview = new QAction("Zobrazit náhled", this);
  FActVisibleObjectPreview->setObjectName("actVisibleObjectPreview");
  FActVisibleObjectPreview->setCheckable(true);
  FActVisibleObjectPreview->setChecked(true);
  connect(FActVisibleObjectPreview, &QAction::toggled, this, [this](bool On) { FPreviewPanel->setVisible(On); });
  QMenu* arrange = FPopup->addMenu("Uspořádat podle");
  FMniByObjKind = arrange->addAction("druhu objektu");
  FMniByAttrKind = arrange->addAction("vlastností");
  for (QAction* a : {FMniByObjKind, FMniByAttrKind}) a->setCheckable(true);
  FMniByObjKind->setChecked(true);
  connect(FMniByObjKind, &QAction::triggered, this, [this] { mniArrangeByClick(sbObjKind); });
  connect(FMniByAttrKind, &QAction::triggered, this, [this] { mniArrangeByClick(sbAttrKind); });
  FMniAdvanced = FPopup->addAction("Rozšířené vlastnosti");
  FMniAdvanced->setCheckable(true);
  FMniAdvanced->setChecked(true);
  connect(FMniAdvanced, &QAction::triggered, this, [this](bool On) { mniAdvancedDisplayModeClick(On); });
  QMenu* angles = FPopup->addMenu("Formát úhlů");
  angles->setObjectName("mniAngleFormat");
  for (int i = 0; i < 4; ++i) {
    FMniAngle[static_cast<std::size_t>(i)] = angles->addAction(QString::fromUtf8(std::string(SettingMapAngleFormatNames[static_cast<std::size_t>(i)]).c_str()));
    FMniAngle[static_cast<std::size_t>(i)]->setCheckable(true);
    connect(FMniAngle[static_cast<std::size_t>(i)], &QAction::triggered, this, [this, i] { AngleFormatClick(i); });
  }
}

void TGrfAttributesFrame::SetPreviewFrame(QWidget* Preview, QMenu* PreviewMenu, TPreviewSettings Settings) {
  if (!Preview) return;
  FPreviewSettings = std::move(Settings);
  if (!FPreviewPanel->layout()) {
    auto* layout = new QVBoxLayout(FPreviewPanel);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  Preview->setParent(FPreviewPanel);
  FPreviewPanel->layout()->addWidget(Preview);
  Preview->show();
  if (PreviewMenu) {
    QAction* first = PreviewMenu->actions().isEmpty() ? nullptr : PreviewMenu->actions().first();
    PreviewMenu->insertAction(first, FActVisibleObjectPreview);
    PreviewMenu->insertSeparator(first);
  }
  RefreshPreview();
}

void TGrfAttributesFrame::SetDatabaseName(const std::string& Value) {
  FFile.DatabaseName = Value;
  FPaletteFetched = false;
  FColorPalette = nullptr;
}

void TGrfAttributesFrame::SetTableName(const std::string& Value) {
  FFile.TableName = Value;
  FPaletteFetched = false;
  FColorPalette = nullptr;
}

void TGrfAttributesFrame::SetStyleDefinition(bool Value) {
  FStyleDefinition = Value;
  GOwnFileIsStyles = Value;
}

std::string TGrfAttributesFrame::OwnFileCaption() { return GOwnFileIsStyles ? "Soubor stylů" : "Aktivní soubor"; }

TSettingMapAngleFormat TGrfAttributesFrame::AngleFormatChoice() { return GAngleFormatChoice; }
void TGrfAttributesFrame::SetAngleFormatChoice(TSettingMapAngleFormat Value) {
  GAngleFormatChoice = Value <= safGrad ? Value : safCommon;
}

TMapAngleFormat TGrfAttributesFrame::EffectiveAngleFormat() const {
  return GrfAttrEffectiveAngleFormat(GAngleFormatChoice, FServices ? FServices->AngleFormat() : afDeg);
}

Ref<INVPalette> TGrfAttributesFrame::GetColorPalette() {
  if (!FPaletteFetched && FServices) {
    FColorPalette = FServices->Palette(FFile);
    FPaletteFetched = true;
  }
  return FColorPalette;
}

TGrfKind TGrfAttributesFrame::NthEditKind(int Index) const {
  const auto kinds = GrfAttrTabKinds(FEditKinds);
  return Index >= 0 && Index < static_cast<int>(kinds.size()) ? kinds[static_cast<std::size_t>(Index)] : 0;
}

// --- batches ---

void TGrfAttributesFrame::BeginUpdate() {
  if (FUpdateCount++ == 0) {
    FTree->BeginUpdate();
    FPreviewPanel->setUpdatesEnabled(false);
  }
}

void TGrfAttributesFrame::EndUpdate() {
  if (FUpdateCount == 0) return;
  if (--FUpdateCount > 0) return;
  FTree->EndUpdate();
  EnsurePlaceholder();
  FitPropertyColumn();
  FPreviewPanel->setUpdatesEnabled(true);
  RefreshPreview();
  if (TGrfAttrEditLink* link = CurrentEditLink()) link->Update();
}

// The property column widens so that no name is cut (its indent, state image and text), and
// never narrows below its own width nor takes more than two thirds of the tree.
void TGrfAttributesFrame::FitPropertyColumn() {
  TcrTreeViewColumn* c = FTree->Header().Column(0);
  if (!c) return;
  const QFontMetrics fm(FTree->font());
  int need = 0;
  for (PVirtualNode n = FTree->GetFirst(); n; n = FTree->GetNext(n))
    need = std::max(need, FTree->indentation() * (FTree->GetNodeLevel(n) + 1) + 2 * fm.height() +
                              fm.horizontalAdvance(QString::fromStdString(FTree->Text(n, 0))));
  const int limit = std::max(FPropertyWidth, FTree->viewport()->width() * 2 / 3);
  const int width = std::clamp(need, FPropertyWidth, limit);
  if (width != c->Width()) c->SetWidth(width);
  FTree->FitValueColumn();
}

void TGrfAttributesFrame::EnsurePlaceholder() {
  if (FTree->RootNodeCount() == 0) {
    TGrfAttrNodeData d;
    d.NodeType = antNone;
    FTree->AddChild(nullptr, d);
  }
}

// --- kinds and tree ---

void TGrfAttributesFrame::SetEditKinds(TDroKinds Value) {
  if (Value != FEditKinds) {
    FEditKinds = Value;
    UpdateTabs();
  }
  RebuildTree();
}

void TGrfAttributesFrame::UpdateTabs() {
  const QSignalBlocker block(FTabKinds);
  while (FTabKinds->count()) FTabKinds->removeTab(0);
  for (TGrfKind k : GrfAttrTabKinds(FEditKinds))
    FTabKinds->addTab(QString::fromUtf8(std::string(GrfAttrObjKindNames[k]).c_str()));
  if (FTabKinds->count()) FTabKinds->setCurrentIndex(0);
}

bool TGrfAttributesFrame::AdvancedDisplayMode() const { return FMniAdvanced->isChecked(); }

void TGrfAttributesFrame::RebuildTree() {
  BeginUpdate();
  if (FTree->IsEditing()) FTree->CancelEditNode();
  FRuleDisabled.clear();
  FTree->Clear();
  const auto kinds = GrfAttrTabKinds(FEditKinds);
  if (!kinds.empty()) {
    if (FSortBy == sbObjKind) {
      for (TGrfKind k : kinds) {
        PVirtualNode obj = AddNode(nullptr, antObject, k, agNone, akNone);
        AddAttributeNodes(obj, k, GrfAttrKindsOffered(k, true), GrfAttrKindsOffered(k, false));
        FTree->SetExpanded(obj, true);
      }
    } else {
      TGrfAttrKinds full, basic;
      for (TGrfKind k : kinds) {
        full |= GrfAttrKindsOffered(k, true);
        basic |= GrfAttrKindsOffered(k, false);
      }
      AddAttributeNodes(nullptr, 0, full, basic);
    }
  }
  FTree->FullExpand();
  EndUpdate();
}

PVirtualNode TGrfAttributesFrame::AddNode(PVirtualNode Parent, TGrfAttrNodeType Type, TGrfKind ObjKind,
                                          TGrfAttrGroup Group, TGrfAttrKind Kind) {
  if (Type == antAttribute && !GrfAttrTypeHasNode(GrfAttrDefs[Kind].AttrType)) return nullptr;
  TGrfAttrNodeData d;
  d.NodeType = Type;
  d.ObjKind = ObjKind;
  d.AttrGroup = Group;
  d.AttrKind = Kind;
  d.State = asiDisabled;
  return FTree->AddChild(Parent, d);
}

void TGrfAttributesFrame::AddAttributeNodes(PVirtualNode Parent, TGrfKind ObjKind, const TGrfAttrKinds& Full,
                                            const TGrfAttrKinds& Basic) {
  const bool advanced = AdvancedDisplayMode();
  const int tabs = static_cast<int>(GrfAttrTabKinds(FEditKinds).size());
  for (int a = 0; a < GrfAttrKindCount; ++a) {
    if (!Full.test(static_cast<std::size_t>(a))) continue;
    const TGrfAttrDef& def = GrfAttrDefs[static_cast<std::size_t>(a)];
    if (FStyleDefinition && (def.AttrFamily == afStyle || def.AttrFamily == afDescription)) continue;
    if (!FStyleDefinition && def.AttrFamily == afStyleDisplay) continue;
    if (FSortBy == sbAttrKind && def.AttrFamily == afStyle && tabs >= 2) continue;
    PVirtualNode parent = Parent;
    if (def.AttrGroup != agNone) {
      PVirtualNode group = nullptr;
      for (PVirtualNode n = Parent ? FTree->GetFirstChild(Parent) : FTree->GetFirst(); n; n = FTree->GetNextSibling(n)) {
        TGrfAttrNodeData* d = NodeData(n);
        if (d && d->NodeType == antGroup && d->AttrGroup == def.AttrGroup) {
          group = n;
          break;
        }
      }
      if (!group) group = AddNode(Parent, antGroup, ObjKind, def.AttrGroup, akNone);
      parent = group;
    }
    if (advanced || Basic.test(static_cast<std::size_t>(a)))
      AddNode(parent, antAttribute, ObjKind, def.AttrGroup, static_cast<TGrfAttrKind>(a));
  }
}

TGrfAttrNodeData* TGrfAttributesFrame::NodeData(PVirtualNode Node) const {
  if (!Node || Node == FTree->RootNode()) return nullptr;
  return FTree->GetNodeData<TGrfAttrNodeData>(Node);
}

PVirtualNode TGrfAttributesFrame::FindNode(const TGrfAttrFilterRec& Filter, PVirtualNode Parent) const {
  for (PVirtualNode n = Parent ? FTree->GetFirstChild(Parent) : FTree->GetFirst(); n;
       n = Parent ? FTree->GetNextDescendant(Parent, n) : FTree->GetNext(n)) {
    TGrfAttrNodeData* d = NodeData(n);
    if (!d) continue;
    if (!(Filter.NodeTypes & NodeTypeBit(d->NodeType))) continue;
    if (!DroKindIn(Filter.ObjKinds, d->ObjKind)) continue;
    if (!Filter.AttrGroups.test(d->AttrGroup)) continue;
    if (Filter.AttrKinds.test(d->AttrKind) || Filter.AttrTypes.test(GrfAttrDefs[d->AttrKind].AttrType)) return n;
  }
  return nullptr;
}

PVirtualNode TGrfAttributesFrame::FindAttrNode(TGrfKind ObjKind, TGrfAttrKind Kind) const {
  TGrfAttrKinds kinds;
  kinds.set(Kind);
  return FindNode(MakeAttrFilter(NodeTypeBit(antAttribute), FSortBy == sbObjKind ? KindBit(ObjKind) : KindBit(0),
                                 AllAttrGroups(), kinds, {}));
}

PVirtualNode TGrfAttributesFrame::Sibling(PVirtualNode Node, TGrfAttrKind Kind, bool SameGroup) const {
  TGrfAttrNodeData* d = NodeData(Node);
  if (!d) return nullptr;
  TGrfAttrKinds kinds;
  kinds.set(Kind);
  TGrfAttrGroups groups = AllAttrGroups();
  if (SameGroup) {
    groups.reset();
    groups.set(d->AttrGroup);
  }
  return FindNode(MakeAttrFilter(NodeTypeBit(antAttribute), KindBit(d->ObjKind), groups, kinds, {}));
}

PVirtualNode TGrfAttributesFrame::SiblingOfType(PVirtualNode Node, TGrfAttrType Type) const {
  TGrfAttrNodeData* d = NodeData(Node);
  if (!d) return nullptr;
  TGrfAttrGroups groups;
  groups.set(d->AttrGroup);
  TGrfAttrTypes types;
  types.set(Type);
  return FindNode(MakeAttrFilter(NodeTypeBit(antAttribute), KindBit(d->ObjKind), groups, {}, types));
}

TGrfKind TGrfAttributesFrame::NodeObjKind(PVirtualNode Node) const {
  TGrfAttrNodeData* d = NodeData(Node);
  if (d && d->ObjKind) return d->ObjKind;
  return NthEditKind(0);
}

std::vector<PVirtualNode> TGrfAttributesFrame::AttrNodesOfKind(TGrfKind Kind) const {
  std::vector<PVirtualNode> nodes;
  PVirtualNode parent = nullptr;
  if (FSortBy == sbObjKind) {
    for (PVirtualNode n = FTree->GetFirst(); n; n = FTree->GetNextSibling(n)) {
      TGrfAttrNodeData* d = NodeData(n);
      if (d && d->NodeType == antObject && d->ObjKind == Kind) parent = n;
    }
    if (!parent) return nodes;
  }
  for (PVirtualNode n = parent ? FTree->GetFirstChild(parent) : FTree->GetFirst(); n;
       n = parent ? FTree->GetNextDescendant(parent, n) : FTree->GetNext(n)) {
    TGrfAttrNodeData* d = NodeData(n);
    if (d && d->NodeType == antAttribute) nodes.push_back(n);
  }
  return nodes;
}

TGrfAttrInternalRec* TGrfAttributesFrame::InternalRec(TGrfKind Kind, TGrfAttrKind AttrKind) {
  if (Kind < 1 || Kind > 9) return nullptr;
  for (TGrfAttrInternalRec& r : FInternalData[Kind])
    if (r.AttrKind == AttrKind) return &r;
  return nullptr;
}

void TGrfAttributesFrame::StoreTreeToInternal() {
  for (TGrfKind k : GrfAttrTabKinds(FEditKinds))
    for (PVirtualNode n : AttrNodesOfKind(k)) {
      TGrfAttrNodeData* d = NodeData(n);
      if (TGrfAttrInternalRec* r = InternalRec(k, d->AttrKind)) {
        r->Value = d->Value;
        r->State = d->State;
      }
    }
}

void TGrfAttributesFrame::LoadTreeFromInternal() {
  for (TGrfKind k : GrfAttrTabKinds(FEditKinds))
    for (PVirtualNode n : AttrNodesOfKind(k)) {
      TGrfAttrNodeData* d = NodeData(n);
      if (TGrfAttrInternalRec* r = InternalRec(k, d->AttrKind)) {
        d->Value = r->Value;
        d->State = r->State;
        trvAttributesEdited(n, 1);
      }
    }
}

// --- loading and saving ---

TVariant TGrfAttributesFrame::ObjectValue(IGrfObject& Obj, TGrfAttrKind Kind) {
  if (Kind == akLineCustomZoomLock)
    return TVariant(AttrZoomsEqual(AttrToFloat(Obj.GetAttributeByKind(akLineCustomZoomLength)),
                                   AttrToFloat(Obj.GetAttributeByKind(akLineCustomZoomWidth))));
  if (Kind == akFillingCustomZoomLock)
    return TVariant(AttrZoomsEqual(AttrToFloat(Obj.GetAttributeByKind(akFillingCustomZoomHeight)),
                                   AttrToFloat(Obj.GetAttributeByKind(akFillingCustomZoomWidth))));
  return Obj.GetAttributeByKind(Kind);
}

void TGrfAttributesFrame::LoadNodeFromObject(PVirtualNode Node, IGrfObject& Obj, const TGrfAttrKinds& ObjKinds,
                                             bool Gated) {
  TGrfAttrNodeData* d = NodeData(Node);
  if (!d || d->NodeType != antAttribute || !ObjKinds.test(d->AttrKind)) return;
  if (Gated && GrfAttrDefs[d->AttrKind].AttrFamily != afDescription) return;
  if (d->State == asiDisabled) {
    d->Value = ObjectValue(Obj, d->AttrKind);
    d->State = asiEquivalent;
    // The dependent rows follow the value; later objects keep it (the first one's), so there is
    // nothing more for them to follow.
    trvAttributesEdited(Node, 1);
  } else if (d->State == asiEquivalent) {
    if (!SameAttrValue(ObjectValue(Obj, d->AttrKind), d->Value)) {
      d->State = asiDifferent;
      FTree->InvalidateNode(Node);
    }
  }
}

void TGrfAttributesFrame::LoadAttrFromObject(const Ref<IGrfObject>& Obj) {
  if (!Obj) return;
  const bool wasLoading = FLoading;
  FLoading = true;
  try {
    if (Obj->Kind() == 8) {
      Ref<IGrfGroup> group = QueryInterface<IGrfGroup>(Obj);
      if (group) {
        const std::vector<Ref<IGrfObject>> members = group->Members();
        StoreTreeToInternal();
        TDroKinds kinds = FEditKinds;
        for (const Ref<IGrfObject>& m : members)
          if (m && !DroKindIn(kinds, m->Kind())) kinds = static_cast<TDroKinds>(kinds | KindBit(m->Kind()));
        try {
          if (kinds != FEditKinds) SetEditKinds(kinds);
        } catch (...) {
          LoadTreeFromInternal();
          throw;
        }
        LoadTreeFromInternal();
        for (const Ref<IGrfObject>& m : members) {
          if (!m) continue;
          m->SetLevel(Obj->Level());
          LoadAttrFromObject(m);
        }
      }
    } else if (DroKindIn(FEditKinds, Obj->Kind())) {
      const TGrfKind kind = Obj->Kind();
      const bool gated = FServices && FServices->LevelGated(Obj->Level());
      const TGrfAttrKinds objKinds = Obj->AttrKinds();
      for (PVirtualNode n : AttrNodesOfKind(kind)) LoadNodeFromObject(n, *Obj, objKinds, gated);
      for (TGrfAttrInternalRec& r : FInternalData[kind]) {
        if (!objKinds.test(r.AttrKind)) continue;
        if (gated && GrfAttrDefs[r.AttrKind].AttrFamily != afDescription) continue;
        if (r.State == asiDisabled) {
          r.Value = ObjectValue(*Obj, r.AttrKind);
          r.State = asiEquivalent;
        } else if (r.State == asiEquivalent && !SameAttrValue(ObjectValue(*Obj, r.AttrKind), r.Value)) {
          r.State = asiDifferent;
        }
      }
    }
  } catch (...) {
    FLoading = wasLoading;
    throw;
  }
  FLoading = wasLoading;
}

void TGrfAttributesFrame::LoadDefaultAttr() {
  BeginUpdate();
  for (TGrfKind k : GrfAttrTabKinds(FEditKinds)) {
    Ref<IGrfObject> obj = QueryInterface<IGrfObject>(CreateMapObjectByKind(k));
    if (obj) LoadAttrFromObject(obj);
  }
  EndUpdate();
}

void TGrfAttributesFrame::SaveNodeToObject(PVirtualNode Node, IGrfObject& Obj, bool Gated) {
  TGrfAttrNodeData* d = NodeData(Node);
  if (!d || d->NodeType != antAttribute) return;
  if (Gated && GrfAttrDefs[d->AttrKind].AttrFamily != afDescription) return;
  const bool write = GrfAttrStateChanged(d->State) || (FSaveAttrForDrawing && d->State == asiEquivalent);
  if (!write) return;
  // The zoom locks are no stored attribute: what they lock was written with the zooms.
  if (d->AttrKind == akLineCustomZoomLock || d->AttrKind == akFillingCustomZoomLock) return;
  Obj.SetAttributeByKind(d->AttrKind, d->Value);
  Obj.SetUpdateTime(Now() + 1000.0 / 86400000.0);
}

void TGrfAttributesFrame::SaveAttrToObject(const Ref<IGrfObject>& Obj, bool& IsChanged) {
  IsChanged = false;
  if (!Obj) return;
  if (Obj->Kind() == 8) {
    Ref<IGrfGroup> group = QueryInterface<IGrfGroup>(Obj);
    if (!group) return;
    for (const Ref<IGrfObject>& m : group->Members()) {
      if (!m) continue;
      m->SetLevel(Obj->Level());
      bool changed = false;
      SaveAttrToObject(m, changed);
      IsChanged = IsChanged || changed;
    }
    return;
  }
  if (!DroKindIn(FEditKinds, Obj->Kind())) return;
  const TDateTime before = Obj->UpdateTime();
  const bool gated = FServices && FServices->LevelGated(Obj->Level());
  const TGrfAttrKinds objKinds = Obj->AttrKinds();
  for (PVirtualNode n : AttrNodesOfKind(Obj->Kind())) {
    TGrfAttrNodeData* d = NodeData(n);
    if (d && objKinds.test(d->AttrKind)) SaveNodeToObject(n, *Obj, gated);
  }
  // Values the tree does not show (basic display, a style definition) are written from the copy.
  for (const TGrfAttrInternalRec& r : FInternalData[Obj->Kind()]) {
    if (!GrfAttrStateChanged(r.State) || !objKinds.test(r.AttrKind)) continue;
    if (FindAttrNode(Obj->Kind(), r.AttrKind)) continue;
    if (gated && GrfAttrDefs[r.AttrKind].AttrFamily != afDescription) continue;
    if (r.AttrKind == akLineCustomZoomLock || r.AttrKind == akFillingCustomZoomLock) continue;
    Obj->SetAttributeByKind(r.AttrKind, r.Value);
    Obj->SetUpdateTime(Now() + 1000.0 / 86400000.0);
  }
  IsChanged = Obj->UpdateTime() != before;
}

void TGrfAttributesFrame::SaveAttrToAttrArray(TObjChangeGrfAttrs& ObjChangeGrfAttrs) {
  BeginUpdate();
  StoreTreeToInternal();
  for (auto& list : ObjChangeGrfAttrs) list.clear();
  for (TGrfKind k : GrfAttrTabKinds(FEditKinds)) {
    for (const TGrfAttrInternalRec& r : FInternalData[k]) {
      TGrfAttrState s = asDisabled;
      switch (r.State) {
        case asiDisabled: s = asDisabled; break;
        case asiDifferent: s = asDifferent; break;
        case asiEquivalent: s = asEquivalent; break;
        default: s = asChanged; break;
      }
      ObjChangeGrfAttrs[k].push_back({r.AttrKind, r.Value, s});
    }
  }
  EndUpdate();
}

TDroKinds TGrfAttributesFrame::ChangedKinds() const {
  TDroKinds kinds = 0;
  for (TGrfKind k : GrfAttrTabKinds(FEditKinds))
    for (const TGrfAttrInternalRec& r : FInternalData[k])
      if (GrfAttrStateChanged(r.State)) kinds = static_cast<TDroKinds>(kinds | KindBit(k));
  return kinds;
}

// --- arrangement and configuration ---

void TGrfAttributesFrame::mniArrangeByClick(TSortBy Value) {
  BeginUpdate();
  StoreTreeToInternal();
  FSortBy = Value;
  FMniByObjKind->setChecked(Value == sbObjKind);
  FMniByAttrKind->setChecked(Value == sbAttrKind);
  RebuildTree();
  LoadTreeFromInternal();
  EndUpdate();
}

void TGrfAttributesFrame::mniAdvancedDisplayModeClick(bool Checked) {
  BeginUpdate();
  StoreTreeToInternal();
  FMniAdvanced->setChecked(Checked);
  RebuildTree();
  LoadTreeFromInternal();
  EndUpdate();
}

void TGrfAttributesFrame::AngleFormatClick(int Index) {
  if (Index >= 0 && Index <= 3) {
    BeginUpdate();
    SetAngleFormatChoice(static_cast<TSettingMapAngleFormat>(Index));
    PVirtualNode focused = FTree->FocusedNode();
    if (FTree->IsEditing()) FTree->EndEditNode();
    EndUpdate();
    if (focused && trvAttributesEditing(focused, 1)) {
      FStartingEdit = true;
      FTree->EditNode(focused, 1);
      FStartingEdit = false;
    }
  }
  for (int i = 0; i < 4; ++i) FMniAngle[static_cast<std::size_t>(i)]->setChecked(i == static_cast<int>(GAngleFormatChoice));
}

void TGrfAttributesFrame::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  const std::string s = Section + "\\TGrfAttributesFrame";
  FTree->LoadLayout(*Cfg, s, false);
  const int h = Cfg->ReadInteger(s, "pnlObjectPreview\\Height", -1);
  if (h > 0) FPreviewPanel->resize(FPreviewPanel->width(), h);
  FSortBy = Cfg->ReadInteger(s, "SortBy", 0) == 1 ? sbAttrKind : sbObjKind;
  FMniByObjKind->setChecked(FSortBy == sbObjKind);
  FMniByAttrKind->setChecked(FSortBy == sbAttrKind);
  FMniAdvanced->setChecked(Cfg->ReadBool(s, "AdvancedDisplayMode", FMniAdvanced->isChecked()));
  FActVisibleObjectPreview->setChecked(Cfg->ReadBool(s, "VisibleObjectPreview", FActVisibleObjectPreview->isChecked()));
  FPreviewPanel->setVisible(FActVisibleObjectPreview->isChecked());
  SetAngleFormatChoice(static_cast<TSettingMapAngleFormat>(std::clamp(Cfg->ReadInteger(s, "AngleFormat", 0), 0, 3)));
  FComboSortBy = Cfg->ReadInteger(s, "ComboSortBy", FComboSortBy) == 1 ? sbValue : sbName;
  if (FPreviewSettings.Load) FPreviewSettings.Load(Cfg, s);
}

void TGrfAttributesFrame::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  const std::string s = Section + "\\TGrfAttributesFrame";
  FTree->SaveLayout(*Cfg, s, false);
  Cfg->WriteInteger(s, "pnlObjectPreview\\Height", FPreviewPanel->height());
  Cfg->WriteInteger(s, "SortBy", FSortBy);
  Cfg->WriteBool(s, "AdvancedDisplayMode", FMniAdvanced->isChecked());
  Cfg->WriteBool(s, "VisibleObjectPreview", FActVisibleObjectPreview->isChecked());
  Cfg->WriteInteger(s, "AngleFormat", GAngleFormatChoice);
  Cfg->WriteInteger(s, "ComboSortBy", FComboSortBy);
  if (FPreviewSettings.Save) FPreviewSettings.Save(Cfg, s);
}

// --- marks, focus and dependencies ---

void TGrfAttributesFrame::MarkNodeChanged(PVirtualNode Node) {
  TGrfAttrNodeData* d = NodeData(Node);
  if (!d) return;
  d->State = GrfAttrChangedState(d->State);
  d->Modified = true;
  FTree->InvalidateNode(Node);
}

void TGrfAttributesFrame::ToggleMark(PVirtualNode Node) {
  TGrfAttrNodeData* d = NodeData(Node);
  if (!d || d->NodeType != antAttribute) return;
  switch (d->State) {
    case asiDifferent: d->State = asiDiffChanged; break;
    case asiDiffChanged: d->State = asiDifferent; break;
    case asiEquivalent: d->State = asiEqChanged; break;
    case asiEqChanged: d->State = asiEquivalent; break;
    default: return;
  }
  FTree->InvalidateNode(Node);
}

bool TGrfAttributesFrame::NodeDisabledByRule(PVirtualNode Node) const {
  return std::find(FRuleDisabled.begin(), FRuleDisabled.end(), Node) != FRuleDisabled.end();
}

void TGrfAttributesFrame::SetRuleDisabled(PVirtualNode Node, bool Disabled) {
  if (!Node) return;
  auto it = std::find(FRuleDisabled.begin(), FRuleDisabled.end(), Node);
  if (Disabled && it == FRuleDisabled.end()) FRuleDisabled.push_back(Node);
  if (!Disabled && it != FRuleDisabled.end()) FRuleDisabled.erase(it);
  FTree->InvalidateNode(Node);
}

bool TGrfAttributesFrame::trvAttributesEditing(PVirtualNode Node, int Column) {
  TGrfAttrNodeData* d = NodeData(Node);
  return Column == 1 && d && d->NodeType == antAttribute && GrfAttrTypeHasNode(GrfAttrDefs[d->AttrKind].AttrType) &&
         d->State != asiDisabled && !NodeDisabledByRule(Node);
}

TGrfAttrEditLink* TGrfAttributesFrame::CurrentEditLink() const {
  if (!FTree->IsEditing()) return nullptr;
  return TGrfAttrEditLink::Current(FTree);
}

void TGrfAttributesFrame::trvAttributesChange(PVirtualNode Node) {
  // Starting an edit focuses the node again: that inner notification has nothing left to do.
  if (FStartingEdit) return;
  if (Node && FTree->isEnabled() && !FUpdateCount) {
    FTree->SetFocusedColumn(1);
    if (!FTree->IsEditing() || FTree->EditedNode() != Node) {
      FStartingEdit = true;
      try {
        if (trvAttributesEditing(Node, 1)) FTree->EditNode(Node, 1);
        else if (FTree->IsEditing()) FTree->EndEditNode();
      } catch (...) {
        FStartingEdit = false;
        throw;
      }
      FStartingEdit = false;
    }
  }
  TGrfAttrNodeData* d = NodeData(Node);
  if (d && d->ObjKind != FLastDrawObjKind) {
    FLastDrawObjKind = d->ObjKind;
    RefreshPreview();
  }
  if (OnFocusChange) OnFocusChange(Node);
}

void TGrfAttributesFrame::trvAttributesMouseDown(PVirtualNode Node, int Column, const QPoint& Pos, bool OnStateImage) {
  TGrfAttrNodeData* d = NodeData(Node);
  if (!d) return;
  if (OnStateImage) {
    ToggleMark(Node);
    RefreshPreview();
    return;
  }
  if (d->State != asiDisabled) {
    if (TGrfAttrEditLink* link = CurrentEditLink()) link->SetStopping(Node == FTree->FocusedNode());
  }
  if (Column == 1) FTree->InvalidateNode(Node);
}

void TGrfAttributesFrame::trvAttributesMouseUp() {
  if (TGrfAttrEditLink* link = CurrentEditLink()) link->SetStopping(false);
}

void TGrfAttributesFrame::DropStyle(PVirtualNode Node) {
  TGrfAttrNodeData* d = NodeData(Node);
  PVirtualNode style = FindAttrNode(d->ObjKind, akStyle);
  if (FSortBy == sbObjKind && style) {
    TGrfAttrNodeData* s = NodeData(style);
    if (!AttrToText(s->Value).empty()) {
      s->Value = TVariant(std::string());
      MarkNodeChanged(style);
    }
    return;
  }
  if (FSortBy == sbAttrKind && style && GrfAttrTabKinds(FEditKinds).size() == 1) {
    TGrfAttrNodeData* s = NodeData(style);
    if (!AttrToText(s->Value).empty()) {
      s->Value = TVariant(std::string());
      MarkNodeChanged(style);
    }
    return;
  }
  for (TGrfKind k = 1; k <= 9; ++k) {
    if (d->ObjKind && d->ObjKind != k) continue;
    TGrfAttrInternalRec* r = InternalRec(k, akStyle);
    if (r && !AttrToText(r->Value).empty()) {
      r->Value = TVariant(std::string());
      r->State = GrfAttrChangedState(r->State);
    }
  }
}

void TGrfAttributesFrame::ApplyDependencies(PVirtualNode Node) {
  TGrfAttrNodeData* d = NodeData(Node);
  const TGrfAttrType type = GrfAttrDefs[d->AttrKind].AttrType;
  const bool editingThis = FTree->IsEditing() && FTree->EditedNode() == Node;
  switch (type) {
    case atBoolean:
      if ((d->AttrKind == akLineCustomZoomLock || d->AttrKind == akFillingCustomZoomLock) && editingThis &&
          AttrToBool(d->Value)) {
        const bool line = d->AttrKind == akLineCustomZoomLock;
        PVirtualNode width = Sibling(Node, line ? akLineCustomZoomWidth : akFillingCustomZoomWidth, true);
        PVirtualNode length = Sibling(Node, line ? akLineCustomZoomLength : akFillingCustomZoomHeight, true);
        if (width && length && !SameAttrValue(NodeData(width)->Value, NodeData(length)->Value)) {
          NodeData(length)->Value = NodeData(width)->Value;
          MarkNodeChanged(length);
        }
      }
      break;
    case atPercentAsSize: {
      const bool line = d->AttrKind == akLineCustomZoomWidth || d->AttrKind == akLineCustomZoomLength;
      PVirtualNode lock = Sibling(Node, line ? akLineCustomZoomLock : akFillingCustomZoomLock, true);
      if (lock && AttrToBool(NodeData(lock)->Value)) {
        TGrfAttrKind other;
        if (line) other = d->AttrKind == akLineCustomZoomWidth ? akLineCustomZoomLength : akLineCustomZoomWidth;
        else other = d->AttrKind == akFillingCustomZoomWidth ? akFillingCustomZoomHeight : akFillingCustomZoomWidth;
        PVirtualNode o = Sibling(Node, other, true);
        if (o && !SameAttrValue(NodeData(o)->Value, d->Value)) {
          NodeData(o)->Value = d->Value;
          MarkNodeChanged(o);
        }
      }
      break;
    }
    case atMapSize:
      if (editingThis)
        if (TGrfAttrEditLink* link = CurrentEditLink()) link->Reconfigure();
      if (d->AttrKind == akLabelFontHeight) {
        FTree->InvalidateNode(Sibling(Node, akLabelMoveY, false));
        FTree->InvalidateNode(Sibling(Node, akLabelMoveX, false));
      }
      break;
    case atOwnPenSize:
      if (editingThis)
        if (TGrfAttrEditLink* link = CurrentEditLink()) link->Reconfigure();
      break;
    case atMapUnit: {
      std::vector<TGrfAttrKind> repaint;
      if (d->AttrKind == akPointUnit) repaint = {akPointYZoom, akPointXZoom};
      if (d->AttrKind == akLineCustomUnit) repaint = {akLineCustomZoomWidth, akLineCustomZoomLength};
      if (d->AttrKind == akFillingCustomUnit)
        repaint = {akFillingCustomZoomWidth, akFillingCustomZoomHeight, akFillingCustomMoveY, akFillingCustomMoveX};
      for (TGrfAttrKind k : repaint)
        if (PVirtualNode n = Sibling(Node, k, false)) FTree->InvalidateNode(n);
      break;
    }
    case atDefLink:
      if (!FLoading && d->Modified && d->AttrKind == akPointDefLink) {
        if (PVirtualNode number = Sibling(Node, akPointDefNumber, false)) {
          const TGrfAttrFile file = DefinitionFileOfLink(AttrToText(d->Value));
          std::int32_t first = 0;
          if (file.Resolved() && FServices) {
            const auto defs = FServices->Definitions(file, 134);
            if (!defs.empty()) first = defs.front().first;
          }
          NodeData(number)->Value = TVariant(first);
          TGrfAttrNodeData* nd = NodeData(number);
          nd->State = GrfAttrChangedState(nd->State);
          FTree->InvalidateNode(number);
        }
      }
      break;
    case atDimensionUnits:
      if (PVirtualNode places = Sibling(Node, akDimensionDecimalPlaces, false)) {
        const int units = static_cast<int>(AttrToInt(d->Value, 0));
        TGrfAttrNodeData* p = NodeData(places);
        const int limit = GrfAttrDimensionDecimals(units);
        if (AttrToInt(p->Value, 0) > limit) p->Value = TVariant(limit);
        SetRuleDisabled(places, units == 0);
      }
      break;
    case atHatchStyle: {
      const bool on = AttrToInt(d->Value, 0) != 0 || FMultiEditing;
      for (TGrfAttrKind k : {akFillingHatchAngle, akFillingBgColor, akFillingBgOpacity})
        SetRuleDisabled(Sibling(Node, k, false), !on);
      break;
    }
    default: break;
  }
}

void TGrfAttributesFrame::trvAttributesEdited(PVirtualNode Node, int Column) {
  TGrfAttrNodeData* d = NodeData(Node);
  if (!d || d->NodeType != antAttribute) return;
  ApplyDependencies(Node);
  if (GrfAttrDefs[d->AttrKind].AttrFamily == afDisplay && !FLoading && d->Modified) DropStyle(Node);
  if (d->Modified) {
    d->Modified = false;
    RefreshPreview();
  }
  if (OnEdited && !FLoading) OnEdited(Node, Column);
}

void TGrfAttributesFrame::RefreshPreview() {
  if (FUpdateCount) return;
  // The tabs choose the previewed kind only while the kinds are merged by attribute.
  FTabKinds->setVisible(FSortBy == sbAttrKind && FTabKinds->count() > 1);
  if (!OnPreview) return;
  TGrfKind kind = 0;
  if (FSortBy == sbObjKind) {
    PVirtualNode node = FTree->FocusedNode();
    if (!node || FTree->RootNodeCount() <= 1) node = FTree->RootNodeCount() > 1 ? nullptr : FTree->GetFirst();
    TGrfAttrNodeData* d = NodeData(node);
    if (d && d->NodeType != antNone) kind = d->ObjKind;
  } else if (FTabKinds->count()) {
    kind = NthEditKind(FTabKinds->currentIndex());
  }
  if (!kind) {
    OnPreview(nullptr);
    return;
  }
  Ref<IGrfObject> obj = QueryInterface<IGrfObject>(CreateMapObjectByKind(kind));
  if (!obj) {
    OnPreview(nullptr);
    return;
  }
  // The sample belongs to the edited file: its colours are that file's palette and its numbered
  // definitions that file's, as the map draws them (a sample of no file had no palette and was
  // drawn in the error colour, and found none of the definitions).
  if (FFile.Resolved()) obj->SetTable(TJivFullName::Make(FFile.DatabaseName, FFile.TableName, FFile.Password));
  FSaveAttrForDrawing = true;
  bool changed = false;
  try {
    SaveAttrToObject(obj, changed);
  } catch (...) {
    FSaveAttrForDrawing = false;
    throw;
  }
  FSaveAttrForDrawing = false;
  OnPreview(obj);
}

// ================================================================================ display

std::string TGrfAttributesFrame::CaptionText(PVirtualNode Node) const {
  TGrfAttrNodeData* d = NodeData(Node);
  if (!d) return {};
  switch (d->NodeType) {
    case antNone: return std::string(GrfAttrEmptyTreeText);
    case antObject: return std::string(GrfAttrObjKindNames[d->ObjKind < 10 ? d->ObjKind : 0]);
    case antGroup: return std::string(GrfAttrGroupCaptions[d->AttrGroup]);
    default: return std::string(GrfAttrDefs[d->AttrKind].Caption);
  }
}

TGrfAttrFile TGrfAttributesFrame::DefinitionFileOfLink(const std::string& LinkName) {
  if (LinkName.empty()) return FFile;
  TGrfAttrFile file;
  file.LayerType = FFile.LayerType;
  Ref<INVLinkTable> links = FServices ? FServices->LinkTable(FFile) : nullptr;
  if (!links) return file;
  const int i = links->LinkIndex(LinkName);
  if (i < 0) return file;
  file.DatabaseName = links->GetLinkDatabaseName(i);
  file.TableName = links->GetLinkTableName(i);
  file.Password = links->GetLinkPassword(i);
  if (file.DatabaseName.empty()) file.DatabaseName = FFile.DatabaseName;
  return file;
}

TGrfAttrFile TGrfAttributesFrame::DefinitionFileOfNode(PVirtualNode Node) {
  PVirtualNode link = SiblingOfType(Node, atDefLink);
  if (!link) return TGrfAttrFile{FFile.LayerType, {}, {}, {}};
  return DefinitionFileOfLink(AttrToText(NodeData(link)->Value));
}

namespace {
TGrfKind DefKindOfAttr(TGrfAttrKind Kind) {
  switch (Kind) {
    case akPointDefNumber: return 134;
    case akLineCustomDefNumber: return 135;
    case akFillingCustomDefNumber: return 136;
    default: return 0;
  }
}
}  // namespace

std::string TGrfAttributesFrame::ValueText(PVirtualNode Node) {
  TGrfAttrNodeData* d = NodeData(Node);
  if (!d || d->NodeType != antAttribute) return {};
  const TVariant& v = d->Value;
  switch (GrfAttrDefs[d->AttrKind].AttrType) {
    case atStyle: {
      const std::string s = AttrToText(v);
      return s.empty() ? "Bez stylu" : s;
    }
    case atDefLink: {
      const std::string s = AttrToText(v);
      return s.empty() ? OwnFileCaption() : s;
    }
    case atDefNumber: {
      const std::int32_t number = static_cast<std::int32_t>(AttrToInt(v, 0));
      const TGrfAttrFile file = DefinitionFileOfNode(Node);
      if (!file.Resolved()) return std::to_string(number);
      if (number == 0) return {};
      std::string name;
      if (FServices && FServices->DefinitionName(file, DefKindOfAttr(d->AttrKind), number, name) && !name.empty())
        return name;
      return std::to_string(number);
    }
    default: {
      std::string text;
      GrfAttrPlainValueText(GrfAttrDefs[d->AttrKind].AttrType, v, EffectiveAngleFormat(), text);
      return text;
    }
  }
}

std::string TGrfAttributesFrame::StaticText(PVirtualNode Node) {
  TGrfAttrNodeData* d = NodeData(Node);
  if (!d || d->NodeType != antAttribute) return {};
  const TGrfAttrType type = GrfAttrDefs[d->AttrKind].AttrType;
  switch (d->AttrKind) {
    case akFillingCustomMoveY:
    case akFillingCustomMoveX: {
      PVirtualNode unit = Sibling(Node, akFillingCustomUnit, true);
      return unit ? Pick(MapUnitSigns, AttrToInt(NodeData(unit)->Value, 0)) : std::string();
    }
    case akLabelMoveY:
    case akLabelMoveX: {
      PVirtualNode height = Sibling(Node, akLabelFontHeight, true);
      if (!height) return {};
      return Pick(MapUnitSigns, ParseAttrMapSize(AttrToText(NodeData(height)->Value)).Unit);
    }
    default: break;
  }
  std::string text;
  if (GrfAttrPlainStaticText(type, d->Value, EffectiveAngleFormat(), text)) return text;
  return std::string(GrfAttrDefs[d->AttrKind].UnitCaption);
}

bool TGrfAttributesFrame::ValueInRed(PVirtualNode Node) {
  TGrfAttrNodeData* d = NodeData(Node);
  if (!d || d->NodeType != antAttribute || !FServices) return false;
  switch (GrfAttrDefs[d->AttrKind].AttrType) {
    case atStyle: {
      const std::string name = AttrToText(d->Value);
      TStyleRec style;
      return !name.empty() && !FServices->StyleFind(name, NodeObjKind(Node), style);
    }
    case atDefLink: {
      const std::string name = AttrToText(d->Value);
      if (name.empty()) return false;
      Ref<INVLinkTable> links = FServices->LinkTable(FFile);
      return !links || !links->LinkExists(name);
    }
    case atDefNumber: {
      const TGrfAttrFile file = DefinitionFileOfNode(Node);
      if (!file.Resolved()) return true;
      const std::int32_t number = static_cast<std::int32_t>(AttrToInt(d->Value, 0));
      std::string name;
      if (!FServices->DefinitionName(file, DefKindOfAttr(d->AttrKind), number, name)) return true;
      return name.empty();
    }
    default: return false;
  }
}

std::string TGrfAttributesFrame::HintText(PVirtualNode Node) const {
  TGrfAttrNodeData* d = NodeData(Node);
  if (!d || d->NodeType != antAttribute || GrfAttrDefs[d->AttrKind].AttrType != atPercentAsSize) return {};
  return std::to_string(std::lround(100 * AttrToFloat(d->Value))) + "%";
}

int TGrfAttributesFrame::StateImageIndex(PVirtualNode Node) const {
  TGrfAttrNodeData* d = NodeData(Node);
  if (!d || d->NodeType != antAttribute) return -1;
  if (d->AttrKind == akLineCustomZoomLock || d->AttrKind == akFillingCustomZoomLock) return 0;
  switch (d->State) {
    case asiDisabled: return 0;
    case asiDifferent: return 1;
    case asiEquivalent: return 2;
    default: return 3;
  }
}

std::string TGrfAttributesFrame::NodeName(PVirtualNode Node) const {
  TGrfAttrNodeData* d = NodeData(Node);
  if (!d) return {};
  switch (d->NodeType) {
    case antNone: return "Info Text";
    case antObject: return std::string(GrfAttrObjKindNames[d->ObjKind < 10 ? d->ObjKind : 0]);
    case antGroup: return std::string(GrfAttrGroupNames[d->AttrGroup]);
    default: return std::string(GrfAttrDefs[d->AttrKind].Name);
  }
}

int TGrfAttributesFrame::DecimalPlacesLimit(PVirtualNode Node) const {
  PVirtualNode units = Sibling(Node, akDimensionUnits, false);
  if (!units) return 6;
  return GrfAttrDimensionDecimals(static_cast<int>(AttrToInt(NodeData(units)->Value, 0)));
}

std::string TGrfAttributesFrame::StatusText() {
  PVirtualNode n = FTree->FocusedNode();
  TGrfAttrNodeData* d = NodeData(n);
  if (!d || d->NodeType != antAttribute || d->State == asiDisabled) return {};
  const TGrfAttrDef& def = GrfAttrDefs[d->AttrKind];
  const std::string caption(def.Caption);
  const TVariant& v = d->Value;
  auto colour = [&](std::int64_t index) -> std::string {
    std::string name;
    std::uint32_t argb = 0;
    Ref<INVPalette> pal = GetColorPalette();
    if (pal && index >= 0 && index < pal->ColorCount()) {
      name = pal->GetColorName(static_cast<int>(index));
      argb = pal->GetColor(static_cast<int>(index));
    }
    return "Barva (" + std::to_string(index) + " - " + name + " " + Format("%s%.6x", std::string("$"), static_cast<int>(argb & 0xFFFFFF)) + ")";
  };
  switch (def.AttrType) {
    case atColor: return colour(AttrToInt(v, 0));
    case atOwnColor: {
      const std::int64_t i = AttrToInt(v, -1);
      return i == -1 ? "Barva nezměněna" : colour(i);
    }
    case atOwnPenSize: return OwnPenUnitChoice(OwnPenValue(v).Units) == 0 ? caption + " nezměněna" : std::string();
    case atOwnOpacity: return AttrToInt(v, -1) == -1 ? caption + " nezměněno" : std::string();
    case atStyle: {
      const std::string name = AttrToText(v);
      if (name.empty()) return "Bez stylu";
      TStyleRec style;
      std::string description;
      if (FServices && FServices->StyleFind(name, NodeObjKind(n), style)) description = style.Description;
      return caption + " (" + (description.empty() ? name : description) + ")";
    }
    case atDefLink: {
      const TGrfAttrFile file = DefinitionFileOfLink(AttrToText(v));
      return caption + " (" + Format("%s->%s", file.DatabaseName, file.TableName) + ")";
    }
    case atDashStyle: return caption + " (" + Pick(GrfAttrDashStyleNames, AttrToInt(v, 0)) + ")";
    case atLineCapStyle: return caption + " (" + Pick(LineCapNames, AttrToInt(v, 0)) + ")";
    case atLineCapShift: return caption + " (" + Pick(CapShiftNames, AttrToInt(v, 0)) + ")";
    case atDashCapStyle: return caption + " (" + Pick(DashCapNames, AttrToInt(v, 0)) + ")";
    case atLineLayout: return caption + " (" + Pick(LineLayoutNames, AttrToInt(v, 0)) + ")";
    case atCross: return caption + " (" + Pick(CrossKindCaptions, AttrToInt(v, 0)) + ")";
    case atLineCapZoom: {
      const std::int64_t bits = AttrToInt(v, 0);
      return caption + " (" + Pick(CapWidthNames, bits & 0xFF) + ", " + Pick(CapHeightNames, (bits >> 8) & 0xFF) + ")";
    }
    default: return {};
  }
}

}  // namespace korvi
