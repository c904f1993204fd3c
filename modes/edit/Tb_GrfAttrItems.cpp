#include "modes/edit/Tb_GrfAttrItems.h"

#include <QButtonGroup>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "rtl/Format.h"

namespace korvi {

namespace {

constexpr int CellGap = 2;
const QColor FrameGrey(128, 128, 128);

QFrame* NewDropDown() {
  auto* f = new QFrame(nullptr, Qt::Popup);
  f->setFrameShape(QFrame::StyledPanel);
  auto* l = new QVBoxLayout(f);
  l->setContentsMargins(2, 2, 2, 2);
  l->setSpacing(2);
  return f;
}

void ShowBelow(QFrame* DropDown, QWidget* Button) {
  DropDown->adjustSize();
  DropDown->move(Button->mapToGlobal(QPoint(0, Button->height())));
  DropDown->show();
}

// The grey cross of "the definition's own colour" in a square.
void DrawCross(QPainter& P, const QRect& R) {
  P.setPen(QPen(FrameGrey, 2));
  P.drawLine(R.topLeft(), R.bottomRight());
  P.drawLine(R.topRight(), R.bottomLeft());
}

}  // namespace

// --- the grid of colours ------------------------------------------------------------------------

TGrfAttrColorPalette::TGrfAttrColorPalette(TGrfAttrComboColorPalette* Owner) : FOwner(Owner) {
  setMouseTracking(true);
}

int TGrfAttrColorPalette::CellSize() const { return FOwner->ControlSize() * 12 / 100; }

void TGrfAttrColorPalette::SetGrid(int Cols, int Rows) {
  FColCount = Cols;
  FRowCount = Rows;
  updateGeometry();
  update();
}

void TGrfAttrColorPalette::SelectCell(int Col, int Row) {
  FCol = Col;
  FRow = Row;
  update();
}

QRect TGrfAttrColorPalette::CellRect(int Col, int Row) const {
  const int s = CellSize();
  return QRect(CellGap + Col * (s + CellGap), CellGap + Row * (s + CellGap), s, s);
}

QSize TGrfAttrColorPalette::sizeHint() const {
  const int s = CellSize();
  return QSize(CellGap + FColCount * (s + CellGap), CellGap + FRowCount * (s + CellGap));
}

void TGrfAttrColorPalette::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (int r = 0; r < FRowCount; ++r)
    for (int c = 0; c < FColCount; ++c) {
      unsigned color = 0;
      std::string name;
      if (!FOwner->ColorInfo(c + r * FColCount, color, name)) continue;  // past the colours: empty
      const QRect cell = CellRect(c, r);
      p.fillRect(cell, QColor::fromRgb(color));
      p.setPen(c == FCol && r == FRow ? QPen(Qt::black, 2) : QPen(FrameGrey));
      p.drawRect(cell);
    }
}

void TGrfAttrColorPalette::mousePressEvent(QMouseEvent* E) {
  for (int r = 0; r < FRowCount; ++r)
    for (int c = 0; c < FColCount; ++c)
      if (CellRect(c, r).contains(E->position().toPoint())) {
        unsigned color = 0;
        std::string name;
        if (!FOwner->ColorInfo(c + r * FColCount, color, name)) return;
        SelectCell(c, r);
        if (OnChange) OnChange();
        return;
      }
}

bool TGrfAttrColorPalette::event(QEvent* E) {
  if (E->type() == QEvent::ToolTip) {
    auto* h = static_cast<QHelpEvent*>(E);
    for (int r = 0; r < FRowCount; ++r)
      for (int c = 0; c < FColCount; ++c)
        if (CellRect(c, r).contains(h->pos())) {
          QToolTip::showText(h->globalPos(), QString::fromStdString(FOwner->CellHint(c + r * FColCount)), this);
          return true;
        }
    QToolTip::hideText();
    return true;
  }
  return QWidget::event(E);
}

// --- the cell "neměnit" -------------------------------------------------------------------------

TGrfAttrOwnColorPalette::TGrfAttrOwnColorPalette(TGrfAttrComboColorPalette* Owner) : FOwner(Owner) {
  setToolTip(QString::fromUtf8("Neměnit"));
}

void TGrfAttrOwnColorPalette::SetCellWidth(int Value) {
  FWidth = Value;
  updateGeometry();
}

void TGrfAttrOwnColorPalette::SetSelected(bool Value) {
  FSelected = Value;
  update();
}

QSize TGrfAttrOwnColorPalette::sizeHint() const {
  const int h = FOwner->ControlSize() * 12 / 100;
  return QSize(std::max(FWidth, h), h + 2 * CellGap);
}

void TGrfAttrOwnColorPalette::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int h = FOwner->ControlSize() * 12 / 100;
  QRect square(CellGap, CellGap, h, h);
  p.setPen(QPen(FrameGrey));
  p.drawRect(square);
  DrawCross(p, square.adjusted(1, 1, -1, -1));
  QFont f("Tahoma");
  f.setPointSize(std::max(1, FOwner->ControlSize() * 9 / 100));
  p.setFont(f);
  p.setPen(Qt::black);
  p.drawText(QPoint(square.right() + 10, CellGap + 2 + p.fontMetrics().ascent()), QString::fromUtf8("neměnit"));
  if (FSelected) {
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(rect().adjusted(1, 1, -1, -1));
  }
}

void TGrfAttrOwnColorPalette::mousePressEvent(QMouseEvent*) {
  SetSelected(true);
  if (OnChange) OnChange();
}

bool TGrfAttrOwnColorPalette::event(QEvent* E) { return QWidget::event(E); }

// --- the colour item ----------------------------------------------------------------------------

TGrfAttrComboColorPalette::TGrfAttrComboColorPalette(QObject* Owner, int ControlSize)
    : QWidgetAction(Owner), FControlSize(ControlSize > 0 ? ControlSize : 100) {
  FButton = new QToolButton;
  FButton->setAutoRaise(true);
  FButton->setPopupMode(QToolButton::DelayedPopup);
  FButton->setArrowType(Qt::NoArrow);
  const int s = FControlSize * 16 / 100;
  FButton->setIconSize(QSize(s, s));
  FButton->setMinimumHeight(22);
  QObject::connect(FButton, &QToolButton::clicked, this, [this] { Popup(); });
  setDefaultWidget(FButton);
  FDropDown = NewDropDown();
  FColorPalette = new TGrfAttrColorPalette(this);
  FColorPalette->SetGrid(8, 1);
  FColorPalette->OnChange = [this] { DoChange(); };
  QObject::connect(this, &QAction::changed, this, [this] {
    if (FButton->isEnabled() != isEnabled()) FButton->setEnabled(isEnabled());
    RefreshImage();
  });
  Loaded();
}

TGrfAttrComboColorPalette::~TGrfAttrComboColorPalette() { delete FDropDown; }

void TGrfAttrComboColorPalette::Loaded() { FDropDown->layout()->addWidget(FColorPalette); }

int TGrfAttrComboColorPalette::ColCount() const { return FColorPalette->ColCount(); }

void TGrfAttrComboColorPalette::SetColCount(int Value) {
  if (Value != 0)
    FColorPalette->SetGrid(Value, (FColorCount + Value - 1) / Value);
  else
    FColorPalette->SetGrid(0, 0);
}

void TGrfAttrComboColorPalette::SetColorCount(int Value) {
  const int cols = FColorPalette->ColCount();
  if (Value != 0) {
    FColorCount = Value;
    FColorPalette->SetGrid(cols, cols > 0 ? (Value + cols - 1) / cols : 0);
  } else {
    FColorCount = 0;
    FColorPalette->SetGrid(cols, 0);
  }
}

int TGrfAttrComboColorPalette::CellIndex(int Col, int Row) const {
  return Col + Row * FColorPalette->ColCount();
}

int TGrfAttrComboColorPalette::GetColorIndex() {
  if (FColorPalette->SelectedCol() < 0 || FColorPalette->SelectedRow() < 0) return -1;
  return CellIndex(FColorPalette->SelectedCol(), FColorPalette->SelectedRow());
}

void TGrfAttrComboColorPalette::SetColorIndex(int Value) {
  if (Value == GetColorIndex()) return;
  FChanging = true;
  try {
    const int cols = FColorPalette->ColCount();
    if (Value < 0 || cols <= 0)
      FColorPalette->SelectCell(-1, -1);
    else
      FColorPalette->SelectCell(Value % cols, Value / cols);
    RefreshImage();
  } catch (...) {
    FChanging = false;
    throw;
  }
  FChanging = false;
}

void TGrfAttrComboColorPalette::DoChange() {
  RefreshImage();
  ClosePopup();
  if (!FChanging && OnChange) OnChange(this);
}

bool TGrfAttrComboColorPalette::ColorInfo(int Index, unsigned& Color, std::string& Name) {
  if (Index < 0 || Index >= FColorCount) return false;
  Color = 0;
  Name.clear();
  if (OnGetColorInfo) OnGetColorInfo(this, Index, Color, Name);
  return true;
}

std::string TGrfAttrComboColorPalette::CellName(int Index) {
  unsigned color = 0;
  std::string name;
  ColorInfo(Index, color, name);
  return name;
}

std::string TGrfAttrComboColorPalette::CellHint(int Index) {
  unsigned color = 0;
  std::string name;
  ColorInfo(Index, color, name);
  // The value the system's colours are written in: red in the low byte, blue in the third.
  const unsigned value = ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
  return Format("Barva (%d - %s %s)", Index, name, Format("%s%.6x", std::string("$"), int(value)));
}

unsigned TGrfAttrComboColorPalette::Color() {
  unsigned color = 0;
  std::string name;
  const int i = GetColorIndex();
  return i >= 0 && ColorInfo(i, color, name) ? color : 0;
}

std::string TGrfAttrComboColorPalette::ColorName() {
  const int i = GetColorIndex();
  return i >= 0 ? CellName(i) : std::string();
}

void TGrfAttrComboColorPalette::Popup() {
  FIsDropDown = true;
  ShowBelow(FDropDown, FButton);
}

void TGrfAttrComboColorPalette::ClosePopup() { FDropDown->hide(); }

QImage TGrfAttrComboColorPalette::ItemImage() {
  const int size = FControlSize * 16 / 100;
  QImage img(size, size, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  const int side = FControlSize * 12 / 100;
  QRect r((size - side) / 2, (size - side) / 2, side, side);
  if (isEnabled()) {
    p.setPen(QPen(FrameGrey));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    r.adjust(1, 1, -1, -1);
    if (GetColorIndex() == -1)
      DrawCross(p, r);
    else
      p.fillRect(r, QColor::fromRgb(Color()));
  } else {
    // An etched edge around the square, its right and bottom grown by one.
    r.adjust(0, 0, 1, 1);
    p.setPen(QPen(QColor(160, 160, 160)));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(QPen(Qt::white));
    p.drawRect(r.adjusted(1, 1, 0, 0));
  }
  return img;
}

void TGrfAttrComboColorPalette::RefreshImage() { FButton->setIcon(QIcon(QPixmap::fromImage(ItemImage()))); }

// --- the own-colour item ------------------------------------------------------------------------

TGrfAttrComboOwnColorPalette::TGrfAttrComboOwnColorPalette(QObject* Owner, int ControlSize)
    : TGrfAttrComboColorPalette(Owner, ControlSize) {
  FOwnColorPalette = new TGrfAttrOwnColorPalette(this);
  FColorPalette->SelectCell(-1, -1);
  FOwnColorPalette->OnChange = [this] {
    if (FChanging) return;
    FChanging = true;
    FColorPalette->SelectCell(-1, -1);
    FChanging = false;
    RefreshImage();
    ClosePopup();
    if (OnChange) OnChange(this);
  };
  Loaded();
}

void TGrfAttrComboOwnColorPalette::Loaded() {
  // The base's constructor runs this before the own cell exists; the drop-down is laid out again
  // with "neměnit" above a separator and the colours.
  if (!FOwnColorPalette) return;
  QLayout* l = FDropDown->layout();
  l->removeWidget(FColorPalette);
  l->addWidget(FOwnColorPalette);
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  l->addWidget(line);
  l->addWidget(FColorPalette);
}

void TGrfAttrComboOwnColorPalette::SetColCount(int Value) {
  const int s = FControlSize * 16 / 100;
  FOwnColorPalette->SetCellWidth(Value * s + Value + 2);
  TGrfAttrComboColorPalette::SetColCount(Value);
}

int TGrfAttrComboOwnColorPalette::GetColorIndex() {
  if (FOwnColorPalette->Selected()) return -1;
  return TGrfAttrComboColorPalette::GetColorIndex();
}

void TGrfAttrComboOwnColorPalette::SetColorIndex(int Value) {
  if (Value == GetColorIndex() && (Value != -1 || FOwnColorPalette->Selected())) return;
  FChanging = true;
  if (Value == -1) {
    FOwnColorPalette->SetSelected(true);
    FColorPalette->SelectCell(-1, -1);
  } else {
    const int cols = FColorPalette->ColCount();
    if (cols > 0 && Value >= 0)
      FColorPalette->SelectCell(Value % cols, Value / cols);
    else
      FColorPalette->SelectCell(-1, -1);
    FOwnColorPalette->SetSelected(false);
  }
  RefreshImage();
  FChanging = false;
}

void TGrfAttrComboOwnColorPalette::DoChange() {
  if (FChanging) return;
  FChanging = true;
  FOwnColorPalette->SetSelected(false);
  FChanging = false;
  TGrfAttrComboColorPalette::DoChange();
}

// --- the picture drop-down ----------------------------------------------------------------------

TGrfAttrDropDownItem::TGrfAttrDropDownItem(QObject* Owner) : QWidgetAction(Owner) {
  FButton = new QToolButton;
  FButton->setAutoRaise(true);
  FButton->setArrowType(Qt::DownArrow);
  FButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
  QObject::connect(FButton, &QToolButton::clicked, this, [this] { Popup(); });
  setDefaultWidget(FButton);
  FDropDown = NewDropDown();
  QObject::connect(this, &QAction::changed, this, [this] {
    if (FButton->isEnabled() != isEnabled()) FButton->setEnabled(isEnabled());
  });
}

TGrfAttrDropDownItem::~TGrfAttrDropDownItem() { delete FDropDown; }

void TGrfAttrDropDownItem::SetCount(int Value) {
  for (QToolButton* b : FEntries) delete b;
  FEntries.clear();
  FEntries.resize(static_cast<std::size_t>(std::max(0, Value)), nullptr);
  Loaded();
}

void TGrfAttrDropDownItem::Loaded() {
  auto* group = new QButtonGroup(FDropDown);
  group->setExclusive(true);
  for (std::size_t i = 0; i < FEntries.size(); ++i) {
    auto* b = new QToolButton(FDropDown);
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setProperty("ImageIndex", 0);
    group->addButton(b, static_cast<int>(i));
    FDropDown->layout()->addWidget(b);
    const int index = static_cast<int>(i);
    QObject::connect(b, &QToolButton::clicked, this, [this, index] {
      SetItemIndex(index);
      ClosePopup();
    });
    FEntries[i] = b;
  }
}

void TGrfAttrDropDownItem::SetItemIndex(int Value) {
  if (Value < 0 || Value >= Count()) return;
  FEntries[static_cast<std::size_t>(Value)]->setChecked(true);
  FItemIndex = Value;
  if (OnGetImageIndex) {
    int image = FImageIndex;
    OnGetImageIndex(this, Value, image);
    FImageIndex = image;
    setProperty("ImageIndex", image);
    FButton->setProperty("ImageIndex", image);
  }
  FButton->setToolTip(FEntries[static_cast<std::size_t>(Value)]->toolTip());
  if (OnChange) OnChange(this);
}

void TGrfAttrDropDownItem::SetEntryHint(int Index, const std::string& Hint) {
  if (QToolButton* b = Entry(Index)) {
    b->setToolTip(QString::fromStdString(Hint));
    b->setText(QString::fromStdString(Hint));
  }
}

void TGrfAttrDropDownItem::SetEntryVisible(int Index, bool Visible) {
  if (QToolButton* b = Entry(Index)) b->setVisible(Visible);
}

QToolButton* TGrfAttrDropDownItem::Entry(int Index) const {
  return Index >= 0 && Index < Count() ? FEntries[static_cast<std::size_t>(Index)] : nullptr;
}

int TGrfAttrDropDownItem::EntryImageIndex(int Index) {
  int image = 0;
  if (OnGetImageIndex) OnGetImageIndex(this, Index, image);
  if (QToolButton* b = Entry(Index)) b->setProperty("ImageIndex", image);
  return image;
}

void TGrfAttrDropDownItem::Popup() {
  for (int i = 0; i < Count(); ++i) EntryImageIndex(i);
  ShowBelow(FDropDown, FButton);
}

void TGrfAttrDropDownItem::ClosePopup() { FDropDown->hide(); }

}  // namespace korvi
