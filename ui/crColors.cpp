#include "ui/crColors.h"

#include <atomic>

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QWidget>

namespace korvi {

namespace {

constexpr std::array<TColor, crColorCount> crDefaultColors = {
    clWindow,          // crcNormal
    clWindow,          // crcFocused
    clWindow,          // crcHot
    RGBToColor(228, 225, 220),  // crcDisabled
    RGBToColor(255, 255, 231),  // crcRequired
    RGBToColor(248, 248, 248),  // crcReadOnly
    RGBToColor(217, 214, 197),  // crcButtonFace
    RGBToColor(228, 225, 212),  // crcButtonDown
    RGBToColor(160, 150, 131),  // crcFrame
    RGBToColor(160, 150, 131),  // crcFrameFocused
    RGBToColor(160, 150, 131),  // crcFrameHot
    RGBToColor(160, 150, 131),  // crcFrameDisabled
    clWindow,          // crcInner
    RGBToColor(224, 224, 224),  // crcInnerFocused
    RGBToColor(224, 224, 224),  // crcInnerHot
    clBtnFace,         // crcInnerDisabled
    RGBToColor(240, 240, 240),  // crcInnerReadOnly
    clBtnFace,         // crcFace
};

std::atomic<int> gBeepCount{0};

}  // namespace

std::array<TColor, crColorCount> crColors = crDefaultColors;

TColor crColor(TcrColorIndex index) { return ColorToRGB(crColors[index]); }
QColor crQColor(TcrColorIndex index) { return ColorToQColor(crColors[index]); }

TColor crControlColor(bool focused, bool mouseOver, bool enabled, bool readOnly, bool required,
                      bool designing) {
  TcrColorIndex i;
  if (required && enabled && !readOnly)
    i = crcRequired;
  else if (focused && !designing && enabled && !readOnly)
    i = crcFocused;
  else if (mouseOver && !designing && enabled && !readOnly)
    i = crcHot;
  else if (enabled && readOnly)
    i = crcReadOnly;
  else if (!enabled)
    i = crcDisabled;
  else
    i = crcNormal;
  return crColor(i);
}

TColor crFrameColor(bool focused, bool mouseOver, bool enabled, bool readOnly, bool /*required*/,
                    bool designing) {
  bool live = !designing && enabled && !readOnly;
  if (focused && live) return crColor(crcFrameFocused);
  if (mouseOver && live) return crColor(crcFrameHot);
  if (!enabled) return crColor(crcFrameDisabled);
  return crColor(crcFrame);
}

TColor crMiddleFrameColor(bool focused, bool mouseOver, bool enabled, bool readOnly,
                          bool /*required*/, bool designing) {
  bool live = !designing && enabled && !readOnly;
  if (focused && live) return crColor(crcInnerFocused);
  if (mouseOver && live) return crColor(crcInnerHot);
  if (enabled && readOnly) return crColor(crcInnerReadOnly);
  if (!enabled) return crColor(crcInnerDisabled);
  return crColor(crcInner);
}

TColor crControlColor(const TcrControlState& s) {
  return crControlColor(s.Focused, s.MouseOver, s.Enabled, s.ReadOnly, s.Required, s.Designing);
}
TColor crFrameColor(const TcrControlState& s) {
  return crFrameColor(s.Focused, s.MouseOver, s.Enabled, s.ReadOnly, s.Required, s.Designing);
}
TColor crMiddleFrameColor(const TcrControlState& s) {
  return crMiddleFrameColor(s.Focused, s.MouseOver, s.Enabled, s.ReadOnly, s.Required,
                            s.Designing);
}

void crPaintControlFrame(QPainter& painter, const QRect& rect, const QRegion* clip,
                         const TcrControlState& state) {
  const QColor back = ColorToQColor(crControlColor(state));
  const QColor outer = ColorToQColor(crFrameColor(state));
  const QColor middle = ColorToQColor(crMiddleFrameColor(state));
  painter.save();
  if (clip) painter.setClipRegion(*clip);
  painter.setBrush(Qt::NoBrush);
  QRect r = rect;
  for (const QColor& c : {outer, middle, back}) {
    if (r.width() <= 0 || r.height() <= 0) break;
    painter.setPen(QPen(c, 1));
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    r.adjust(1, 1, -1, -1);
  }
  painter.restore();
}

void crPaintWindowFrame(QPainter& painter, const QWidget* window, const QRegion* clip,
                        const TcrControlState& state) {
  crPaintControlFrame(painter, QRect(QPoint(0, 0), window->size()), clip, state);
}

int crFamilyHeight(const QFont& font) { return QFontMetrics(font).height() + 6; }

void MessageBeep() {
  ++gBeepCount;
  QApplication::beep();
}

int crBeepCount() { return gBeepCount.load(); }

bool crApplicationActive() { return QApplication::activeWindow() != nullptr; }

bool crFocusMoves(const QFocusEvent* event) {
  return event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
}

QFont crFamilyFont() {
  QFont f = QApplication::font();
  f.setFamily("Verdana");
  f.setPointSize(8);
  return f;
}

bool TcrStateTracker::Track(QEvent* event) {
  switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::EnabledChange:
    case QEvent::ApplicationPaletteChange:
      return true;
    case QEvent::Enter:
      if (!crApplicationActive()) return false;
      MouseInControl = true;
      return true;
    case QEvent::Leave:
      MouseInControl = false;
      return true;
    default:
      return false;
  }
}

void crSetWidgetColor(QWidget* widget, TColor color) {
  QColor c = ColorToQColor(color);
  QPalette pal = widget->palette();
  if (pal.color(QPalette::Base) == c && pal.color(QPalette::Window) == c) return;
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    pal.setColor(group, QPalette::Base, c);
    pal.setColor(group, QPalette::Window, c);
  }
  widget->setPalette(pal);
}

void crSetWidgetFontColor(QWidget* widget, TColor color) {
  QColor c = ColorToQColor(color);
  QPalette pal = widget->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    pal.setColor(group, QPalette::Text, c);
    pal.setColor(group, QPalette::WindowText, c);
  }
  widget->setPalette(pal);
}

}  // namespace korvi
