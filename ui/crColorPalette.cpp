#include "ui/crColorPalette.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

namespace korvi {

namespace {

// The button carries the family's colours as constants.
const QColor kFrame(160, 150, 131);
const QColor kArrowZone(217, 214, 197);
const QColor kDisabled(228, 225, 220);
constexpr int kBoxSize = 18;

QColor PaletteQColor(std::uint32_t c) {
  return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

void NoColourMark(QPainter& p, const QRect& r) {
  p.save();
  p.setPen(QPen(QColor(128, 128, 128), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(r.adjusted(0, 0, -1, -1));
  p.setPen(QPen(QColor(128, 128, 128), 2));
  p.drawLine(r.topLeft() + QPoint(1, 1), r.bottomRight() - QPoint(1, 1));
  p.drawLine(QPoint(r.right() - 1, r.top() + 1), QPoint(r.left() + 1, r.bottom() - 1));
  p.restore();
}

QRect EdgesRect(int left, int top, int right, int bottom) {
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QFont GuiFont() { return QFontDatabase::systemFont(QFontDatabase::GeneralFont); }

}  // namespace

// ============================================================================= drop-down

TColorPopup::TColorPopup(TColorPaletteButton* owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint), FOwner(owner) {
  setMouseTracking(true);
  setAttribute(Qt::WA_NoMouseReplay, true);
  setFont(GuiFont());
  AdjustWindow();
  move(-1000, 0);  // parked until it opens
}

int TColorPopup::PaletteCount() const { return FOwner->PaletteCount(); }

void TColorPopup::SetDefaultText(const std::string& value) {
  FDefaultText = value;
  AdjustWindow();
  if (isVisible()) FOwner->PlacePopup();
}

void TColorPopup::SetCustomText(const std::string& value) {
  FCustomText = value;
  AdjustWindow();
  if (isVisible()) FOwner->PlacePopup();
}

void TColorPopup::SetColumnCount(int value) {
  FColumnCount = value;
  AdjustWindow();
}

void TColorPopup::SetSpacing(int value) {
  FSpacing = value;
  AdjustWindow();
}

void TColorPopup::SetSelectedIndex(int value) {
  const int old = FSelectedIndex;
  FSelectedIndex = value;
  InvalidateCell(old);
  InvalidateCell(value);
  if (value == CustomCell || old == CustomCell) {
    if (isVisible()) FOwner->PlacePopup();
    update();
  }
}

void TColorPopup::SetHoverIndex(int value) {
  if (value == FHoverIndex) return;
  InvalidateCell(FHoverIndex);
  FHoverIndex = value;
  InvalidateCell(value);
}

void TColorPopup::InvalidateCell(int cell) {
  if (cell == NoCell) {
    update(FDefaultTextRect);
    return;
  }
  update(CellRect(cell).adjusted(-1, -1, 1, 1));
}

void TColorPopup::AdjustWindow() {
  const int m = FMargin, s = FSpacing, c = std::max(1, FColumnCount);
  int W = 0, H = 0;
  if (!FDefaultText.empty() || !FCustomText.empty()) {
    QFontMetrics fm(GuiFont());
    const QString d = QString::fromStdString(FDefaultText), u = QString::fromStdString(FCustomText);
    W = std::max(fm.horizontalAdvance(d), fm.horizontalAdvance(u)) + 2 * m;
    H = std::max(d.isEmpty() ? 0 : fm.height(), u.isEmpty() ? 0 : fm.height()) + 4 * m + 2;
  }
  FRowCount = (PaletteCount() + c - 1) / c;
  int width = c * kBoxSize + 2 * m + 2 * s;
  int bottom = FRowCount * kBoxSize + 4 * m;
  FRadius = static_cast<int>(7.0 * c * kBoxSize / 16);
  FCombSize = static_cast<int>(std::lround(static_cast<double>(FRadius) / (FLevels - 1) + 0.5));
  FDefaultTextRect = QRect();
  FCustomTextRect = QRect();
  FCustomColorRect = QRect();
  if (!FDefaultText.empty()) {
    width = std::max(width, W);
    FDefaultTextRect = EdgesRect(m + s, 2 * m, width - m - s, 2 * m + H);
    bottom += H;
  }
  if (!FCustomText.empty()) {
    width = std::max(width, W);
    FCustomTextRect = EdgesRect(m + s, bottom, width - m - s, bottom + H);
    const int side = kBoxSize - 2 * (m + 1);
    const int right = width - m - s;
    FCustomColorRect = QRect(right - 17, bottom + (H - side) / 2, side, side);
    bottom += H + 2 * m;
  }
  FWindowRect = QRect(0, 0, width, bottom);
  const int left = m + s;
  FColorCombRect = EdgesRect(left, bottom, left + 2 * FRadius, bottom + 2 * FRadius);
  const int cb = bottom + 2 * FRadius;
  FBWCombRect = EdgesRect(left, cb - 4,
                          static_cast<int>(std::lround(std::cos(M_PI / 6) * FCombSize * 17 / 2)) +
                              6 * FCombSize,
                          cb + 2 * FCombSize);
  FSliderRect = EdgesRect(left + 2 * FRadius, bottom + FCombSize, left + 2 * FRadius + 20,
                          cb - FCombSize);
  BuildCombs();
  resize(FWindowRect.width(), WindowHeight());
  update();
}

int TColorPopup::WindowHeight() const {
  if (FSelectedIndex == CustomCell && !FCustomText.empty())
    return FBWCombRect.bottom() + 1 + 2 * FMargin;
  return FWindowRect.height();
}

QRect TColorPopup::CellRect(int cell) const {
  if (cell == DefaultCell) return FDefaultTextRect;
  if (cell == CustomCell) return FCustomTextRect;
  if (cell < 0) return {};
  const int c = std::max(1, FColumnCount);
  const int col = cell % c, row = cell / c;
  const int left = col * kBoxSize + FMargin + FSpacing;
  const int top = FDefaultText.empty() ? row * kBoxSize + 2 * FMargin
                                       : FDefaultTextRect.bottom() + 1 + row * kBoxSize;
  return QRect(left, top, kBoxSize, kBoxSize);
}

int TColorPopup::HitTest(const QPoint& p) const {
  if (!FCustomText.empty() && FCustomTextRect.contains(p)) return CustomCell;
  if (!FDefaultText.empty() && FDefaultTextRect.contains(p)) return DefaultCell;
  int x = p.x(), y = p.y();
  if (!FDefaultText.empty()) y -= FDefaultTextRect.height();
  if (x <= FSpacing) return NoCell;
  x -= FSpacing;
  y -= 5 * FMargin / 2;
  if (x < 0 || y < 0) return NoCell;
  const int row = y / kBoxSize, col = x / kBoxSize;
  if (col < 0 || col >= FColumnCount || row < 0 || row >= FRowCount) return NoCell;
  const int cell = row * FColumnCount + col;
  return cell < PaletteCount() ? cell : NoCell;
}

void TColorPopup::Navigate(int key) {
  const bool hasDef = !FDefaultText.empty(), hasCus = !FCustomText.empty();
  const int last = PaletteCount() - 1, cols = std::max(1, FColumnCount);
  int cur = FHoverIndex != NoCell ? FHoverIndex : FSelectedIndex;
  if (cur == NoCell) cur = 0;
  int next = cur;
  switch (key) {
    case Qt::Key_Left:
      if (cur == DefaultCell) next = hasCus ? CustomCell : last;
      else if (cur == CustomCell) next = last;
      else if (cur == 0) next = hasDef ? DefaultCell : hasCus ? CustomCell : last;
      else next = cur - 1;
      break;
    case Qt::Key_Right:
      if (cur == DefaultCell) next = 0;
      else if (cur == CustomCell) next = hasDef ? DefaultCell : 0;
      else if (cur >= last) next = hasCus ? CustomCell : hasDef ? DefaultCell : 0;
      else next = cur + 1;
      break;
    case Qt::Key_Up:
      if (cur == DefaultCell) next = hasCus ? CustomCell : last;
      else if (cur == CustomCell) next = last;
      else if (cur - cols < 0) next = hasDef ? DefaultCell : hasCus ? CustomCell : last;
      else next = cur - cols;
      break;
    case Qt::Key_Down:
      if (cur == DefaultCell) next = 0;
      else if (cur == CustomCell) next = hasDef ? DefaultCell : 0;
      else if (cur + cols > last) next = hasCus ? CustomCell : hasDef ? DefaultCell : 0;
      else next = cur + cols;
      break;
    default:
      return;
  }
  SetHoverIndex(next);
}

void TColorPopup::EndSelection(bool cancelled) {
  if (FEnding) return;
  FEnding = true;
  if (!cancelled) {
    if (FSelectedIndex >= 0)
      FOwner->SetColorIndex(FSelectedIndex);
    else if (FSelectedIndex == CustomCell && FCustomIndex != 0)
      FOwner->SetColor(CustomColor());
    else if (FSelectedIndex != CustomCell)
      FOwner->DoDefaultEvent();
  }
  FOwner->SetDroppedDown(false);
  FEnding = false;
}

void TColorPopup::SetCenterIntensity(double value) {
  FCenterIntensity = std::clamp(value, 0.0, 1.0);
  BuildCombs();
  update();
}

void TColorPopup::BuildCombs() {
  FColorCombs.clear();
  FBWCombs.clear();
  const double rgbCorners[6][3] = {{1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}};
  const double angles[7] = {90, 30, -30, -90, -150, -210, 90};
  const double centre[3] = {FCenterIntensity, FCenterIntensity, FCenterIntensity};
  const QPointF mid(FColorCombRect.width() / 2.0, FColorCombRect.height() / 2.0);
  const double outer = FRadius * std::cos(M_PI / 6);
  auto toColor = [](const double c[3]) {
    return RGBToColor(static_cast<int>(std::lround(c[0] * 255)), static_cast<int>(std::lround(c[1] * 255)),
                      static_cast<int>(std::lround(c[2] * 255)));
  };
  FColorCombs.push_back({mid.toPoint(), toColor(centre)});
  for (int k = 1; k < FLevels; ++k) {
    const double f = static_cast<double>(k) / (FLevels - 1);
    for (int s = 0; s < 6; ++s) {
      const double a1 = angles[s] * M_PI / 180, a2 = angles[s + 1] * M_PI / 180;
      const QPointF c1(std::cos(a1), -std::sin(a1)), c2(std::cos(a2), -std::sin(a2));
      double col1[3], col2[3];
      for (int ch = 0; ch < 3; ++ch) {
        col1[ch] = centre[ch] + f * (rgbCorners[s][ch] - centre[ch]);
        col2[ch] = centre[ch] + f * (rgbCorners[(s + 1) % 6][ch] - centre[ch]);
      }
      for (int j = 0; j < k; ++j) {
        const double t = static_cast<double>(j) / k;
        const QPointF dir = c1 + t * (c2 - c1);
        double col[3];
        for (int ch = 0; ch < 3; ++ch) col[ch] = col1[ch] + t * (col2[ch] - col1[ch]);
        FColorCombs.push_back({(mid + dir * f * outer).toPoint(), toColor(col)});
      }
    }
  }
  // The grey comb: white and black at both ends, fifteen greys between on two heights.
  const int step = std::max(1, FBWCombRect.width() / 18);
  for (int i = 0; i < 17; ++i) {
    const int grey = i == 0 ? 255 : i == 16 ? 0 : 225 - 15 * (i - 1);
    const int y = (i == 0 || i == 16) ? FCombSize : (i % 2 ? FCombSize / 2 : FCombSize * 3 / 2);
    FBWCombs.push_back({QPoint(step / 2 + i * step + (i == 16 ? step / 2 : 0), y),
                        RGBToColor(grey, grey, grey)});
  }
}

int TColorPopup::CombAt(const QPoint& p) const {
  const double r = FCombSize / 2.0;
  for (std::size_t i = 0; i < FColorCombs.size(); ++i) {
    const QPointF d = QPointF(p - FColorCombRect.topLeft()) - QPointF(FColorCombs[i].Position);
    if (std::hypot(d.x(), d.y()) <= r) return static_cast<int>(i) + 1;
  }
  for (std::size_t i = 0; i < FBWCombs.size(); ++i) {
    const double radius = (i == 0 || i == 16) ? FCombSize : r;
    const QPointF d = QPointF(p - FBWCombRect.topLeft()) - QPointF(FBWCombs[i].Position);
    if (std::hypot(d.x(), d.y()) <= radius) return -static_cast<int>(i) - 1;
  }
  return 0;
}

TColor TColorPopup::CustomColor() const {
  if (FCustomIndex > 0) return FColorCombs[static_cast<std::size_t>(FCustomIndex - 1)].Color;
  if (FCustomIndex < 0) return FBWCombs[static_cast<std::size_t>(-FCustomIndex - 1)].Color;
  return clNone;
}

std::string TColorPopup::HintAt(const QPoint& p, int& cell) const {
  cell = HitTest(p);
  if (cell >= 0) return FOwner->GetPaletteName(cell);
  if (FSelectedIndex == CustomCell) {
    if (FSliderRect.contains(p))
      return "Intenzita: " + std::to_string(static_cast<int>(std::lround(FCenterIntensity * 100))) + "%";
    const int comb = CombAt(p);
    if (comb != 0) {
      const TColor c = comb > 0 ? FColorCombs[static_cast<std::size_t>(comb - 1)].Color
                                : FBWCombs[static_cast<std::size_t>(-comb - 1)].Color;
      return "R: " + std::to_string(GetRValue(c)) + ", G: " + std::to_string(GetGValue(c)) +
             ", B: " + std::to_string(GetBValue(c));
    }
  }
  std::string hint;
  if (FOwner->OnHint) FOwner->OnHint(FOwner, cell, hint);
  if (hint.empty() && (cell == DefaultCell || cell == CustomCell)) hint = FOwner->toolTip().toStdString();
  return hint;
}

void TColorPopup::PaintCustomArea(QPainter& p) {
  const QColor face = ColorToQColor(clBtnFace);
  p.fillRect(QRect(0, FWindowRect.height(), width(), height() - FWindowRect.height()), face);
  auto hexagon = [](const QPointF& c, double r) {
    QPolygonF h;
    for (int i = 0; i < 6; ++i) {
      const double a = (30 + 60 * i) * M_PI / 180;
      h << c + QPointF(r * std::cos(a), r * std::sin(a));
    }
    return h;
  };
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  for (const auto& e : FColorCombs) {
    p.setBrush(ColorToQColor(e.Color));
    p.drawPolygon(hexagon(QPointF(FColorCombRect.topLeft() + e.Position), FCombSize / 2.0));
  }
  for (std::size_t i = 0; i < FBWCombs.size(); ++i) {
    p.setBrush(ColorToQColor(FBWCombs[i].Color));
    const double r = (i == 0 || i == 16) ? FCombSize : FCombSize / 2.0;
    p.drawPolygon(hexagon(QPointF(FBWCombRect.topLeft() + FBWCombs[i].Position), r));
  }
  if (FCustomIndex != 0) {
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const bool colour = FCustomIndex > 0;
    const TCombEntry& e = colour ? FColorCombs[static_cast<std::size_t>(FCustomIndex - 1)]
                                 : FBWCombs[static_cast<std::size_t>(-FCustomIndex - 1)];
    const QPoint origin = colour ? FColorCombRect.topLeft() : FBWCombRect.topLeft();
    p.drawPolygon(hexagon(QPointF(origin + e.Position), FCombSize / 2.0));
  }
  p.restore();
  // The intensity ramp and its pointer.
  QLinearGradient ramp(FSliderRect.topLeft(), FSliderRect.bottomLeft());
  ramp.setColorAt(0, Qt::white);
  ramp.setColorAt(1, Qt::black);
  p.fillRect(QRect(FSliderRect.left(), FSliderRect.top(), 10, FSliderRect.height()), ramp);
  const int y = FSliderRect.top() + static_cast<int>((1 - FCenterIntensity) * FSliderRect.height());
  p.setBrush(Qt::black);
  p.setPen(Qt::black);
  p.drawPolygon(QPolygon({QPoint(FSliderRect.left() + 12, y), QPoint(FSliderRect.left() + 17, y - 4),
                          QPoint(FSliderRect.left() + 17, y + 4)}));
}

void TColorPopup::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor window = ColorToQColor(clWindow), face = ColorToQColor(clBtnFace),
               shadow = ColorToQColor(clBtnShadow), highlight = ColorToQColor(clHighlight);
  p.fillRect(rect(), window);
  p.setFont(GuiFont());
  const int m = FMargin;
  if (!FDefaultText.empty()) {
    QRect r = FDefaultTextRect.adjusted(0, 2, 0, -2).translated(0, -2);
    if (FSelectedIndex == NoCell || FHoverIndex == DefaultCell) {
      p.fillRect(r, FLeftDown && FHoverIndex == DefaultCell ? shadow : face);
      p.setPen(highlight);
      p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    p.setPen(shadow);
    p.drawLine(r.left(), r.bottom() + m, r.right(), r.bottom() + m);
    NoColourMark(p, QRect(r.left() + m + 1, r.top() + (r.height() - 12) / 2, 12, 12));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r.adjusted(kBoxSize + 2 * m, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QString::fromStdString(FDefaultText));
  }
  for (int i = 0; i < PaletteCount(); ++i) {
    const QRect r = CellRect(i);
    QColor fill = window;
    if (i == FSelectedIndex) fill = face;
    if (i == FHoverIndex) fill = FLeftDown ? shadow : face;
    p.fillRect(r, fill);
    if (i == FSelectedIndex || i == FHoverIndex) {
      p.setPen(highlight);
      p.setBrush(Qt::NoBrush);
      p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    const QRect swatch = r.adjusted(m + 1, m + 1, -(m + 1), -(m + 1));
    p.fillRect(swatch, PaletteQColor(FOwner->GetPaletteColor(i)));
    p.setPen(QColor(128, 128, 128));
    p.drawRect(swatch.adjusted(0, 0, -1, -1));
  }
  if (!FCustomText.empty()) {
    const QRect r = FCustomTextRect;
    p.fillRect(r, face);
    p.setPen(shadow);
    p.drawLine(r.left(), r.top() - 2 * m, r.right(), r.top() - 2 * m);
    p.setPen(ColorToQColor(clBtnHighlight));
    p.drawLine(r.left(), r.top() - 2 * m + 1, r.right(), r.top() - 2 * m + 1);
    if (FSelectedIndex == CustomCell && FHoverIndex != CustomCell)
      p.fillRect(r, QBrush(ColorToQColor(clBtnHighlight), Qt::Dense4Pattern));
    const bool sunken = FSelectedIndex == CustomCell || (FHoverIndex == CustomCell && FLeftDown);
    const bool raised = !sunken && FHoverIndex == CustomCell;
    if (sunken || raised) {
      p.setPen(sunken ? shadow : ColorToQColor(clBtnHighlight));
      p.drawLine(r.topLeft(), r.topRight());
      p.drawLine(r.topLeft(), r.bottomLeft());
      p.setPen(sunken ? ColorToQColor(clBtnHighlight) : shadow);
      p.drawLine(r.bottomLeft(), r.bottomRight());
      p.drawLine(r.topRight(), r.bottomRight());
    }
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(FCustomText));
    if (FCustomIndex != 0) {
      p.fillRect(FCustomColorRect, ColorToQColor(CustomColor()));
      p.setPen(QColor(128, 128, 128));
    } else {
      p.setPen(shadow);
    }
    p.drawRect(FCustomColorRect.adjusted(0, 0, -1, -1));
  }
  if (FSelectedIndex == CustomCell && !FCustomText.empty()) PaintCustomArea(p);
  p.setPen(Qt::black);
  p.setBrush(Qt::NoBrush);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TColorPopup::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (FSelectionMode != smNone && (e->buttons() & Qt::LeftButton)) {
    if (FSelectionMode == smRamp) {
      SetCenterIntensity(1.0 - static_cast<double>(pos.y() - FSliderRect.top()) / FSliderRect.height());
    } else {
      const int comb = CombAt(pos);
      if (comb != 0 && ((comb > 0) == (FSelectionMode == smColor))) {
        FCustomIndex = comb;
        update();
      }
    }
    return;
  }
  SetHoverIndex(HitTest(pos));
}

void TColorPopup::mousePressEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (e->button() != Qt::LeftButton) return;
  if (!rect().contains(pos)) {
    EndSelection(true);
    return;
  }
  FLeftDown = true;
  if (FSelectedIndex == CustomCell) {
    if (FSliderRect.contains(pos)) {
      FSelectionMode = smRamp;
      SetCenterIntensity(1.0 - static_cast<double>(pos.y() - FSliderRect.top()) / FSliderRect.height());
      return;
    }
    const int comb = CombAt(pos);
    if (comb != 0) {
      FSelectionMode = comb > 0 ? smColor : smBW;
      FCustomIndex = comb;
      update();
      return;
    }
  }
  const int cell = HitTest(pos);
  if (cell != NoCell) SetHoverIndex(cell);
  update();
}

void TColorPopup::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  FLeftDown = false;
  const TSelectionMode mode = FSelectionMode;
  FSelectionMode = smNone;
  if (mode == smColor || mode == smBW) {
    EndSelection(false);
    return;
  }
  if (mode == smRamp) return;
  const int cell = HitTest(e->position().toPoint());
  if (cell == NoCell) {
    update();
    return;
  }
  SetSelectedIndex(cell);
  if (cell != CustomCell) EndSelection(false);
}

void TColorPopup::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      SetSelectedIndex(FHoverIndex);
      EndSelection(false);
      return;
    case Qt::Key_Escape:
      EndSelection(true);
      return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
      Navigate(e->key());
      return;
    default:
      break;
  }
  if ((e->modifiers() & Qt::AltModifier) && !e->text().isEmpty()) {
    const QChar key = e->text()[0].toUpper();
    auto accel = [&](const std::string& text) {
      const QString t = QString::fromStdString(text);
      const int amp = t.indexOf(u'&');
      return amp >= 0 && amp + 1 < t.size() && t[amp + 1].toUpper() == key;
    };
    if (!FDefaultText.empty() && accel(FDefaultText)) {
      SetSelectedIndex(DefaultCell);
      EndSelection(false);
      return;
    }
    if (!FCustomText.empty() && accel(FCustomText) && FSelectedIndex != CustomCell) {
      SetSelectedIndex(CustomCell);
      return;
    }
  }
  QWidget::keyPressEvent(e);
}

void TColorPopup::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  // Closed from outside (a click elsewhere, the application deactivated): no choice.
  if (FOwner->DroppedDown() && !FEnding) EndSelection(true);
}

bool TColorPopup::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* he = static_cast<QHelpEvent*>(e);
    int cell;
    const std::string hint = HintAt(he->pos(), cell);
    if (hint.empty())
      QToolTip::hideText();
    else
      QToolTip::showText(he->globalPos(), QString::fromStdString(hint), this,
                         cell >= 0 || cell == DefaultCell || cell == CustomCell ? CellRect(cell) : QRect(),
                         5000);
    return true;
  }
  return QWidget::event(e);
}

// ============================================================================= button

TColorPaletteButton::TColorPaletteButton(QWidget* parent) : QWidget(parent) {
  FPalette.resize(1);
  FColorPopup = new TColorPopup(this);
  resize(45, 19);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAttribute(Qt::WA_Hover, true);
}

TColorPaletteButton::~TColorPaletteButton() = default;

void TColorPaletteButton::SetColorIndex(int value) {
  if (value == FColorIndex) return;
  FColorIndex = value;
  update();
  if (FDroppedDown) FColorPopup->SetSelectedIndex(value);
  if (OnChange) OnChange(this);
}

void TColorPaletteButton::SetPaletteCount(int value) {
  if (value < 1) return;
  FPalette.resize(static_cast<std::size_t>(value), TColorButtonRec{0xFF000000u, {}});
  FColorPopup->AdjustWindow();
  update();
}

void TColorPaletteButton::SetPaletteColor(int Index, std::uint32_t Value) {
  FPalette[static_cast<std::size_t>(Index)].Color = Value;
  update();
}

void TColorPaletteButton::SetPaletteName(int Index, const std::string& Value) {
  FPalette[static_cast<std::size_t>(Index)].Name = Value;
}

void TColorPaletteButton::SetDropDownWidth(int value) {
  FDropDownWidth = value;
  update();
}
void TColorPaletteButton::SetDropDownArrowColor(TColor value) {
  FDropDownArrowColor = value;
  update();
}
void TColorPaletteButton::SetColorWidth(int value) {
  FColorWidth = value;
  update();
}
void TColorPaletteButton::SetColorHeight(int value) {
  FColorHeight = value;
  update();
}
void TColorPaletteButton::SetIndicatorBorder(TIndicatorBorder value) {
  FIndicatorBorder = value;
  update();
}
void TColorPaletteButton::SetFlat(bool value) {
  FFlat = value;
  update();
}
void TColorPaletteButton::SetTransparent(bool value) {
  FTransparent = value;
  update();
}
void TColorPaletteButton::SetSpacing(int value) {
  FSpacing = value;
  update();
}
void TColorPaletteButton::SetMargin(int value) {
  if (value < -1) return;
  FMargin = value;
  update();
}
void TColorPaletteButton::SetLayout(TButtonLayout value) {
  FLayout = value;
  update();
}
void TColorPaletteButton::SetCaption(const std::string& value) {
  FCaption = value;
  update();
}

void TColorPaletteButton::SetGlyph(const QPixmap& value) {
  FGlyph = value;
  if (!value.isNull() && value.height() > 0 && value.width() % value.height() == 0) {
    const int n = value.width() / value.height();
    FNumGlyphs = n <= 4 ? n : 1;
  }
  update();
}

void TColorPaletteButton::SetNumGlyphs(int value) {
  FNumGlyphs = std::clamp(value, 1, 4);
  update();
}

void TColorPaletteButton::SetDown(bool value) {
  if (FGroupIndex == 0) value = false;
  if (value == FDown) return;
  if (FDown && !value && !FAllowAllUp) return;
  FDown = value;
  if (value) UpdateExclusive();
  FState = value ? bsExclusive : bsUp;
  update();
}

void TColorPaletteButton::UpdateExclusive() {
  if (FGroupIndex == 0 || !parentWidget()) return;
  for (QObject* o : parentWidget()->children()) {
    auto* b = dynamic_cast<TColorPaletteButton*>(o);
    if (!b || b == this || b->FGroupIndex != FGroupIndex) continue;
    if (b->FDown) {
      b->FDown = false;
      b->FState = bsUp;
      b->update();
    }
    b->FAllowAllUp = FAllowAllUp;
  }
}

QRect TColorPaletteButton::ArrowZone() const {
  return QRect(width() - FDropDownWidth, 0, FDropDownWidth, height());
}

void TColorPaletteButton::DoDefaultEvent() {
  if (OnDefaultSelect) OnDefaultSelect(this);
}

void TColorPaletteButton::SetDroppedDown(bool value) {
  if (value == FDroppedDown) return;
  bool allowed = true;
  if (OnDropChanging) OnDropChanging(this, allowed);
  if (!allowed) {
    if (!value && !FColorPopup->isVisible()) {
      // The platform closed it already: the state follows.
    } else {
      return;
    }
  }
  FDroppedDown = value;
  if (value) {
    FState = bsDown;
    FColorPopup->SetSelectedIndex(FColorIndex);
    FColorPopup->SetHoverIndex(NoCell);
    FColorPopup->AdjustWindow();
    PlacePopup();
    FColorPopup->show();
    FColorPopup->raise();
    FColorPopup->setFocus(Qt::PopupFocusReason);
  } else {
    FState = bsUp;
    if (FColorPopup->isVisible()) FColorPopup->hide();
  }
  if (OnDropChanged) OnDropChanged(this);
  update();
}

void TColorPaletteButton::PlacePopup() {
  QScreen* primary = QGuiApplication::primaryScreen();
  const QRect screen = primary ? primary->geometry() : QRect(0, 0, 1024, 768);
  const int w = FColorPopup->WindowRect().width();
  const int h = FColorPopup->WindowHeight();
  const QPoint top = mapToGlobal(QPoint(0, 0));
  int x = top.x() - 1;
  int y = top.y() + height();
  if (y + h > screen.bottom() + 1) {
    y = screen.bottom() + 1 - h;
    if (y < top.y()) y = top.y() - h;
  }
  if (screen.contains(QCursor::pos())) {
    x = std::clamp(x, 0, std::max(0, screen.width() - w));
  } else {
    QRect desktop;
    for (QScreen* s : QGuiApplication::screens()) desktop |= s->geometry();
    x = std::clamp(x, screen.right() + 1, std::max(screen.right() + 1, desktop.right() + 1 - w));
  }
  FColorPopup->setGeometry(x, y, w, h);
}

QRect TColorPaletteButton::IndicatorRect() const {
  QRect client = rect().adjusted(1, 1, -1, -1);
  client.setRight(client.right() - FDropDownWidth - 2);
  if (!FGlyph.isNull()) return {};
  return QRect(client.left() + 2, client.top() + (client.height() - FColorHeight) / 2, FColorWidth,
               FColorHeight);
}

void TColorPaletteButton::DrawIndicator(QPainter& p, const QRect& r) {
  if (FColorIndex == -1) {
    NoColourMark(p, r);
    return;
  }
  if (FColorIndex < 0 || FColorIndex >= PaletteCount()) return;
  const QColor c = PaletteQColor(FPalette[static_cast<std::size_t>(FColorIndex)].Color);
  switch (FIndicatorBorder) {
    case ibNone:
      p.fillRect(r, c);
      break;
    case ibFlat:
      p.fillRect(r, c);
      p.setPen(ColorToQColor(clBtnShadow));
      p.setBrush(Qt::NoBrush);
      p.drawRect(r.adjusted(0, 0, -1, -1));
      break;
    case ibSunken:
    case ibRaised: {
      const QColor a = ColorToQColor(FIndicatorBorder == ibSunken ? clBtnShadow : clBtnHighlight);
      const QColor b = ColorToQColor(FIndicatorBorder == ibSunken ? clBtnHighlight : clBtnShadow);
      p.fillRect(r, c);
      p.setPen(a);
      p.drawLine(r.topLeft(), r.topRight());
      p.drawLine(r.topLeft(), r.bottomLeft());
      p.setPen(b);
      p.drawLine(r.bottomLeft(), r.bottomRight());
      p.drawLine(r.topRight(), r.bottomRight());
      break;
    }
  }
}

void TColorPaletteButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!isEnabled()) {
    FState = bsDisabledState;
    FDragging = false;
  } else if (FState == bsDisabledState) {
    FState = FDown && FGroupIndex != 0 ? bsExclusive : bsUp;
  }
  const QColor faceColor = isEnabled() ? ColorToQColor(clWindow) : kDisabled;
  QRect client = rect();
  const bool pressed = FState == bsDown || FState == bsExclusive;
  if (pressed || !FFlat || (FMouseInControl && isEnabled())) {
    p.fillRect(client, faceColor);
    p.setPen(kFrame);
    p.setBrush(Qt::NoBrush);
    p.drawRect(client.adjusted(0, 0, -1, -1));
    const QRect zone = ArrowZone();
    p.fillRect(zone, kArrowZone);
    p.drawRect(zone.adjusted(0, 0, -1, -1));
  } else if (!FTransparent) {
    p.fillRect(client, ColorToQColor(clBtnFace));
  }
  client.adjust(1, 1, -1, -1);
  QPoint shift(0, 0);
  if (pressed && !FDropDownZone) {
    shift = QPoint(1, 1);
    if (FState == bsExclusive && !FMouseInControl)
      p.fillRect(client.adjusted(0, 0, -FDropDownWidth, 0),
                 QBrush(ColorToQColor(clBtnHighlight), Qt::Dense4Pattern));
  }
  // Glyph (or the indicator's place) and caption, laid out like a speed button.
  QRect content = client;
  content.setRight(content.right() - FDropDownWidth);
  const QString caption = QString::fromStdString(FCaption);
  const QFontMetrics fm(font());
  const int captionW = caption.isEmpty() ? 0 : fm.horizontalAdvance(caption);
  const int glyphW = FGlyph.isNull() ? FColorWidth : FGlyph.width() / std::max(1, FNumGlyphs);
  const int total = glyphW + (captionW ? FSpacing + captionW : 0);
  int x = FMargin < 0 ? content.left() + (content.width() - total) / 2 : content.left() + FMargin;
  if (FGlyph.isNull()) {
    DrawIndicator(p, IndicatorRect().translated(shift));
  } else {
    const int gw = FGlyph.width() / std::max(1, FNumGlyphs);
    int image = 0;
    if (!isEnabled() && FNumGlyphs > 1) image = 1;
    else if (pressed && FNumGlyphs > 2) image = FState == bsExclusive && FNumGlyphs > 3 ? 3 : 2;
    p.drawPixmap(QPoint(x, content.top() + (content.height() - FGlyph.height()) / 2) + shift, FGlyph,
                 QRect(image * gw, 0, gw, FGlyph.height()));
    if (captionW) {
      const QRect textRect(x + gw + FSpacing, content.top(), captionW, content.height());
      QRect bar(textRect.left(), textRect.center().y() + fm.height() / 2, textRect.width(), 6);
      bar.setBottom(std::min(bar.bottom(), client.bottom() - 2));
      if (FColorIndex >= 0 && FColorIndex < PaletteCount())
        p.fillRect(bar.translated(shift), PaletteQColor(FPalette[static_cast<std::size_t>(FColorIndex)].Color));
      else if (FColorIndex == -1)
        NoColourMark(p, bar.translated(shift));
    }
  }
  if (captionW) {
    const QRect textRect(FGlyph.isNull() ? IndicatorRect().right() + 1 + FSpacing : x + glyphW + FSpacing,
                         content.top(), captionW + 1, content.height());
    if (!isEnabled()) {
      p.setPen(ColorToQColor(clBtnHighlight));
      p.drawText(textRect.translated(1, 1), Qt::AlignCenter | Qt::TextShowMnemonic, caption);
      p.setPen(ColorToQColor(clBtnShadow));
    } else {
      p.setPen(palette().color(QPalette::ButtonText));
    }
    p.drawText(textRect.translated(shift), Qt::AlignCenter | Qt::TextShowMnemonic, caption);
  }
  // The arrow.
  const QRect zone = ArrowZone();
  const int x0 = zone.left() + zone.width() / 2 - 6;
  const int y0 = zone.top() + zone.height() / 2 - 1;
  const bool up = (FDroppedDown && FDropDownZone) || (pressed && !FDropDownZone);
  QPolygon tri;
  if (up)
    tri << QPoint(x0 + 4, y0 + 2) << QPoint(x0 + 8, y0 + 2) << QPoint(x0 + 6, y0);
  else
    tri << QPoint(x0 + 4, y0) << QPoint(x0 + 8, y0) << QPoint(x0 + 6, y0 + 2);
  if (isEnabled()) {
    p.setPen(ColorToQColor(FDropDownArrowColor));
    p.setBrush(ColorToQColor(FDropDownArrowColor));
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(ColorToQColor(clBtnShadow));
  }
  p.drawPolygon(tri);
}

void TColorPaletteButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !isEnabled()) return;
  const QPoint pos = e->position().toPoint();
  if (pos.x() > width() - FDropDownWidth) {
    FDropDownZone = true;
    update();
    if (!FDroppedDown) SetDroppedDown(true);
    return;
  }
  FDropDownZone = false;
  if (!OnClick) return;
  if (!FDown) {
    FState = bsDown;
    update();
  }
  FDragging = true;
}

void TColorPaletteButton::mouseMoveEvent(QMouseEvent* e) {
  if (!FDragging) return;
  const bool inside = rect().contains(e->position().toPoint());
  const TButtonState want = inside ? bsDown : (FDown ? bsExclusive : bsUp);
  if (want != FState) {
    FState = want;
    update();
  }
}

void TColorPaletteButton::mouseReleaseEvent(QMouseEvent* e) {
  if (!FDragging || e->button() != Qt::LeftButton) return;
  FDragging = false;
  const bool inside = rect().contains(e->position().toPoint());
  if (inside && FGroupIndex != 0) SetDown(!FDown || !FAllowAllUp ? true : false);
  FState = FDown ? bsExclusive : bsUp;
  update();
  if (inside && OnClick) OnClick(this);
}

void TColorPaletteButton::mouseDoubleClickEvent(QMouseEvent* e) {
  if (FDown && OnDblClick) OnDblClick(this);
  QWidget::mouseDoubleClickEvent(e);
}

void TColorPaletteButton::enterEvent(QEnterEvent* e) {
  FMouseInControl = true;
  update();
  QWidget::enterEvent(e);
}

void TColorPaletteButton::leaveEvent(QEvent* e) {
  FMouseInControl = false;
  update();
  QWidget::leaveEvent(e);
}

void TColorPaletteButton::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) update();
  QWidget::changeEvent(e);
}

}  // namespace korvi
