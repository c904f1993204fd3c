#include "ui/crTimeEdit.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include "rtl/SysUtils.h"

namespace korvi {

// --- glyphs ---

QPixmap crTimeEditGlyph() {
  static QPixmap glyph = [] {
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(0.5, 0.5, 11, 11));
    p.drawLine(QPointF(6, 6), QPointF(6, 2.5));
    p.drawLine(QPointF(6, 6), QPointF(8.5, 7.5));
    return pm;
  }();
  return glyph;
}

static QPixmap ChevronGlyph(bool down) {
  QPixmap pm(9, 9);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  for (int k = 0; k < 2; ++k) {
    int y = down ? 1 + 4 * k : 5 - 4 * k;
    QPolygon tri;
    if (down)
      tri << QPoint(1, y) << QPoint(8, y) << QPoint(4, y + 3);
    else
      tri << QPoint(1, y + 3) << QPoint(8, y + 3) << QPoint(4, y);
    p.drawPolygon(tri);
  }
  return pm;
}

QPixmap crMoreGlyph() {
  static QPixmap glyph = ChevronGlyph(true);
  return glyph;
}

QPixmap crLessGlyph() {
  static QPixmap glyph = ChevronGlyph(false);
  return glyph;
}

// --- TcrClockGrid ---

TcrClockGrid::TcrClockGrid(QWidget* parent) : QWidget(parent) {
  // The grids never take the keyboard, so the focus stays in the edit.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void TcrClockGrid::SetSize(int cols, int rows) {
  FCols = cols;
  FRows = rows;
  FCol = qMin(FCol, cols - 1);
  FRow = qMin(FRow, rows - 1);
  update();
}

void TcrClockGrid::MoveTo(int col, int row) {
  FCol = col;
  FRow = row;
  update();
}

int TcrClockGrid::ColWidth() const { return (width() - (FCols - 1) * GridLineWidth) / FCols; }
int TcrClockGrid::RowHeight() const { return (height() - (FRows - 1) * GridLineWidth) / FRows; }

QRect TcrClockGrid::CellRect(int col, int row) const {
  const int cw = ColWidth(), rh = RowHeight();
  return QRect(col * (cw + GridLineWidth), row * (rh + GridLineWidth), cw, rh);
}

bool TcrClockGrid::CellAt(const QPoint& pos, int& col, int& row) const {
  const int cw = ColWidth() + GridLineWidth, rh = RowHeight() + GridLineWidth;
  if (pos.x() < 0 || pos.y() < 0 || cw <= 0 || rh <= 0) return false;
  col = pos.x() / cw;
  row = pos.y() / rh;
  return col < FCols && row < FRows;
}

void TcrClockGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Base));
  p.setPen(palette().color(QPalette::Mid));
  for (int c = 1; c < FCols; ++c) {
    int x = c * (ColWidth() + GridLineWidth) - 1;
    p.drawLine(x, 0, x, height());
  }
  for (int r = 1; r < FRows; ++r) {
    int y = r * (RowHeight() + GridLineWidth) - 1;
    p.drawLine(0, y, width(), y);
  }
  for (int r = 0; r < FRows; ++r) {
    for (int c = 0; c < FCols; ++c) {
      QRect cell = CellRect(c, r);
      bool current = c == FCol && r == FRow;
      if (current) p.fillRect(cell, palette().color(QPalette::Highlight));
      p.setPen(current ? palette().color(QPalette::HighlightedText)
                       : palette().color(QPalette::Text));
      p.drawText(cell, Qt::AlignCenter, CellText(c, r));
    }
  }
  p.setPen(BorderColor());
  p.setBrush(Qt::NoBrush);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TcrClockGrid::mousePressEvent(QMouseEvent* e) {
  int c, r;
  if (e->button() == Qt::LeftButton && CellAt(e->position().toPoint(), c, r)) {
    CellClicked(c, r);
    if (OnClick) OnClick();
  }
  e->accept();
}

void TcrClockGrid::mouseDoubleClickEvent(QMouseEvent* e) {
  int c, r;
  if (e->button() == Qt::LeftButton && CellAt(e->position().toPoint(), c, r)) CellClicked(c, r);
  if (e->button() == Qt::LeftButton && OnDblClick) OnDblClick();
  e->accept();
}

void TcrClockGrid::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && e->modifiers() == Qt::NoModifier && OnPlainLeftRelease)
    OnPlainLeftRelease();
  e->accept();
}

// --- TcrHourGrid ---

TcrHourGrid::TcrHourGrid(QWidget* parent) : TcrClockGrid(parent) { SetSize(12, 2); }

void TcrHourGrid::SetHour(std::uint16_t value) {
  FHour = value;
  int col = 0;
  if (value >= 1 && value <= 11)
    col = value;
  else if (value >= 13 && value <= 23)
    col = value - 12;
  MoveTo(col, value > 11 ? 1 : 0);
}

QString TcrHourGrid::CellText(int col, int row) const { return QString::number(col + 12 * row); }

void TcrHourGrid::CellClicked(int col, int row) {
  SetHour(static_cast<std::uint16_t>(row == 0 ? col : col + 12));
}

// --- TcrMinuteGrid ---

TcrMinuteGrid::TcrMinuteGrid(QWidget* parent) : TcrClockGrid(parent) { SetSize(6, 2); }

void TcrMinuteGrid::SetMinute(std::uint16_t value) {
  FMinute = value;
  if (FGridFormat == gfUp1Minutes) {
    MoveTo(value % 5, qMin(value / 5, 11));
    return;
  }
  int col;
  if (value <= 2) col = 0;
  else if (value <= 7) col = 1;
  else if (value <= 12) col = 2;
  else if (value <= 17) col = 3;
  else if (value <= 22) col = 4;
  else if (value <= 27) col = 5;
  else if (value <= 32) col = 0;
  else if (value <= 37) col = 1;
  else if (value <= 42) col = 2;
  else if (value <= 47) col = 3;
  else if (value <= 53) col = 4;
  else if (value <= 57) col = 5;
  else col = 0;
  MoveTo(col, value >= 29 && value <= 57 ? 1 : 0);
}

void TcrMinuteGrid::SetGridFormat(TMinuteGridFormat value) {
  FGridFormat = value;
  if (value == gfUp1Minutes)
    SetSize(5, 12);
  else
    SetSize(6, 2);
  SetMinute(FMinute);
}

QString TcrMinuteGrid::CellText(int col, int row) const {
  int m = FGridFormat == gfUp1Minutes ? row * 5 + col : (row == 0 ? col * 5 : 30 + col * 5);
  return QString(":%1").arg(m, 2, 10, QChar(u'0'));
}

void TcrMinuteGrid::CellClicked(int col, int row) {
  if (FGridFormat == gfUp1Minutes)
    SetMinute(static_cast<std::uint16_t>(row * FCols + col));
  else
    SetMinute(static_cast<std::uint16_t>(row == 0 ? col * 5 : 30 + col * 5));
}

// --- TcrPopupClock ---

TcrPopupClock::TcrPopupClock(QWidget* parent) : QFrame(parent, Qt::Popup) {
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, crQColor(crcNormal));
  setPalette(pal);
  resize(279, 99);
  FGridsPanel = new QWidget(this);
  FGridsPanel->setGeometry(0, 0, width(), height() - 19);
  const int pw = FGridsPanel->width(), ph = FGridsPanel->height();
  FHourGrid = new TcrHourGrid(FGridsPanel);
  FHourGrid->setGeometry(1, 1, pw - 4, ph / 2 - 2);
  FMinuteGrid = new TcrMinuteGrid(FGridsPanel);
  FMinuteGrid->setGeometry(1, ph / 2, pw - 2, ph / 2 - 2);
  FMinuteGrid->SetGridFormat(gfUp5Minutes);
  FMoreLessBtn = new QToolButton(this);
  FMoreLessBtn->setAutoRaise(true);
  FMoreLessBtn->setFocusPolicy(Qt::NoFocus);
  FMoreLessBtn->setIcon(crMoreGlyph());
  FMoreLessBtn->setGeometry(261, ph, 17, 17);
  connect(FMoreLessBtn, &QToolButton::clicked, this, [this] { SwitchGridFormat(); });
  auto close = [this](bool accept) {
    FClosing = true;
    hide();
    FClosing = false;
    if (OnCloseUp) OnCloseUp(accept);
  };
  FHourGrid->OnDblClick = [close] { close(true); };
  FMinuteGrid->OnPlainLeftRelease = [close] { close(true); };
}

void TcrPopupClock::ApplyGridFormat(TMinuteGridFormat format) {
  FMinuteGrid->SetGridFormat(format);
  const bool oneMinute = format == gfUp1Minutes;
  FMoreLessBtn->setIcon(oneMinute ? crLessGlyph() : crMoreGlyph());
  resize(width(), oneMinute ? 243 : 99);
  // The panel, the minute grid and the button follow the popup's size (their anchors).
  FGridsPanel->setGeometry(0, 0, width(), height() - 19);
  const int ph = FGridsPanel->height();
  FMinuteGrid->setGeometry(1, FMinuteGrid->y(), FGridsPanel->width() - 2,
                           ph - FMinuteGrid->y() - 2);
  FMoreLessBtn->move(FMoreLessBtn->x(), ph);
}

void TcrPopupClock::SwitchGridFormat() {
  ApplyGridFormat(FMinuteGrid->GridFormat() == gfUp5Minutes ? gfUp1Minutes : gfUp5Minutes);
}

TDateTime TcrPopupClock::Value() const {
  TDateTime t = 0;
  TryEncodeTime(FHourGrid->Hour() % 24, FMinuteGrid->Minute() % 60, 0, 0, t);
  return t;
}

void TcrPopupClock::SetValue(TDateTime value) {
  FTime = value;
  int h, m, s, ms;
  DecodeTime(value, h, m, s, ms);
  FHourGrid->SetHour(static_cast<std::uint16_t>(h));
  ApplyGridFormat(m % 5 == 0 ? gfUp5Minutes : gfUp1Minutes);
  FMinuteGrid->SetMinute(static_cast<std::uint16_t>(m));
}

void TcrPopupClock::hideEvent(QHideEvent* e) {
  QFrame::hideEvent(e);
  // Closed from outside (a click elsewhere, Esc): no choice.
  if (!FClosing && OnCloseUp) OnCloseUp(false);
}

// --- TcrCustomTimeEdit ---

TcrCustomTimeEdit::TcrCustomTimeEdit(QWidget* parent) : TcrCustomComboMaskEdit(parent) {
  SetEditMask("!99:99:99;1; ");
  FButton->SetGlyph(crTimeEditGlyph());
  resize(width(), 19);
  ApplyHeightRule();
  FClock = new TcrPopupClock(this);
  FClock->OnCloseUp = [this](bool accept) { PopupCloseUp(accept); };
  SetPopup(FClock);
  SetTime(0);
}

TcrCustomTimeEdit::~TcrCustomTimeEdit() { FClock->OnCloseUp = nullptr; }

void TcrCustomTimeEdit::SetTime(TDateTime value) {
  FTime = value;
  TFormatSettings fs = DefaultFormatSettings();
  FInSetText = true;
  setText(QString::fromStdString(FormatDateTime(FTimeFormat, value, fs)));
  FInSetText = false;
}

bool TcrCustomTimeEdit::ValidTime() {
  const QString t = displayText();
  auto part = [&](int from, int& value) {
    return TryStrToInt(Trim(t.mid(from, 2).toStdString()), value);
  };
  int h, m, s;
  TDateTime v;
  if (part(0, h) && part(3, m) && part(6, s) && TryEncodeTime(h, m, s, 0, v)) {
    FTime = v;
    return true;
  }
  return false;
}

void TcrCustomTimeEdit::UpdatePopupValue() {
  ValidTime();
  FClock->SetValue(FTime);
}

void TcrCustomTimeEdit::AcceptPopupValue() {
  FSuppressChange = true;
  SetTime(FClock->Value());
  FSuppressChange = false;
  setModified(false);
  if (OnChange) OnChange(this);
}

void TcrCustomTimeEdit::focusOutEvent(QFocusEvent* e) {
  if (crFocusMoves(e)) ValidTime();
  TcrCustomComboMaskEdit::focusOutEvent(e);
}

}  // namespace korvi
