#include "ui/crFlatEdits.h"

#include <cmath>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>

#include "rtl/CodePage.h"
#include "rtl/Locale.h"

namespace korvi {

namespace {

void DrawEdge(QPainter& p, QRect& r, const QColor& topLeft, const QColor& bottomRight) {
  p.setPen(topLeft);
  p.drawLine(r.left(), r.top(), r.right(), r.top());
  p.drawLine(r.left(), r.top(), r.left(), r.bottom());
  p.setPen(bottomRight);
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  p.drawLine(r.right(), r.top(), r.right(), r.bottom());
  r.adjust(1, 1, -1, -1);
}

void Frame(QPainter& p, QRect& r, const QColor& c) { DrawEdge(p, r, c, c); }

}  // namespace

// An edit that does not look editable: its caret has no width.
class TNoCaretStyle : public QProxyStyle {
public:
  int pixelMetric(PixelMetric m, const QStyleOption* o, const QWidget* w) const override {
    if (m == PM_TextCursorWidth) return 0;
    return QProxyStyle::pixelMetric(m, o, w);
  }
};

// --- TFlatExtEdit ---

TFlatExtEdit::TFlatExtEdit(QWidget* parent) : QLineEdit(parent) {
  setAttribute(Qt::WA_Hover, true);
  FSavedColor = QColorToColor(palette().color(QPalette::Base));
}

void TFlatExtEdit::SetFlat(bool value) {
  FFlat = value;
  setFrame(!value);
  if (value) {
    setTextMargins(2, 0, 2, 0);
    resize(width(), 19);
  }
  update();
}

bool TFlatExtEdit::Lit() const { return isEnabled() && (FFocused || FMouseIn); }

TColor TFlatExtEdit::Color() const { return QColorToColor(palette().color(QPalette::Base)); }

void TFlatExtEdit::SetColor(TColor value) {
  QPalette pal = palette();
  for (auto g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    pal.setColor(g, QPalette::Base, ColorToQColor(value));
  setPalette(pal);
}

void TFlatExtEdit::paintEvent(QPaintEvent* e) {
  QLineEdit::paintEvent(e);
  if (!FFlat) return;
  QPainter p(this);
  QRect r = rect();
  const QColor face = ColorToQColor(clBtnFace), window = ColorToQColor(clWindow);
  if (Lit()) {
    DrawEdge(p, r, ColorToQColor(clBtnShadow), ColorToQColor(clBtnHighlight));  // thin sunken
    Frame(p, r, face);
  } else {
    Frame(p, r, face);
    Frame(p, r, window);
  }
}

void TFlatExtEdit::enterEvent(QEnterEvent* e) {
  FMouseIn = true;
  update();
  QLineEdit::enterEvent(e);
}

void TFlatExtEdit::leaveEvent(QEvent* e) {
  FMouseIn = false;
  update();
  QLineEdit::leaveEvent(e);
}

void TFlatExtEdit::focusInEvent(QFocusEvent* e) {
  FFocused = true;
  QLineEdit::focusInEvent(e);
  update();
}

void TFlatExtEdit::focusOutEvent(QFocusEvent* e) {
  FFocused = false;
  QLineEdit::focusOutEvent(e);
  update();
}

void TFlatExtEdit::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) {
    if (!isEnabled()) {
      FSavedColor = Color();
      FSavedReadOnly = isReadOnly();
      FSaved = true;
      SetColor(clBtnFace);
      setReadOnly(true);
    } else if (FSaved) {
      SetColor(FSavedColor);
      setReadOnly(FSavedReadOnly);
      FSaved = false;
    }
  }
  QLineEdit::changeEvent(e);
}

// --- TPlusEdit ---

TPlusEdit::TPlusEdit(QWidget* parent) : TFlatExtEdit(parent) {}

TPlusEdit::~TPlusEdit() { delete FNoCaret; }

void TPlusEdit::SetAlignment(TAlignment value) {
  FAlignment = value;
  setAlignment(AlignmentToQt(value));
}

void TPlusEdit::SetEditorEnabled(bool value) {
  FEditorEnabled = value;
  if (!value) {
    if (!FNoCaret) FNoCaret = new TNoCaretStyle;
    setStyle(FNoCaret);
    setCursor(Qt::ArrowCursor);
  } else {
    setStyle(QApplication::style());
    unsetCursor();
  }
}

bool TPlusEdit::KeyAllowed(char16_t key) const {
  if (key == 13 || key == 27) return true;
  switch (FKeyboardFilter) {
    case TPlusKeyboardFilter::kfNone:
      return true;
    case TPlusKeyboardFilter::kfNumeric: {
      const std::string& sep = DefaultFormatSettings().DecimalSeparator;
      return key < 32 || key == u'+' || key == u'-' || (key >= u'0' && key <= u'9') ||
             (!sep.empty() && key == static_cast<unsigned char>(sep[0]));
    }
    case TPlusKeyboardFilter::kfAlphabetic:
      return key < 32 || (key >= u'A' && key <= u'Z') || (key >= u'a' && key <= u'z');
    default:
      return false;
  }
}

void TPlusEdit::keyPressEvent(QKeyEvent* e) {
  if (!(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) && !e->text().isEmpty()) {
    for (QChar c : e->text()) {
      if (!KeyAllowed(c.unicode())) {
        MessageBeep();
        e->accept();
        return;
      }
    }
  }
  TFlatExtEdit::keyPressEvent(e);
}

void TPlusEdit::focusInEvent(QFocusEvent* e) {
  TFlatExtEdit::focusInEvent(e);
  if (FChangeColorOnFocus) {
    QPalette pal = palette();
    pal.setColor(QPalette::Base, ColorToQColor(clHighlight));
    pal.setColor(QPalette::Text, ColorToQColor(clHighlightText));
    setPalette(pal);
  }
}

void TPlusEdit::focusOutEvent(QFocusEvent* e) {
  TFlatExtEdit::focusOutEvent(e);
  if (FChangeColorOnFocus) {
    QPalette pal = palette();
    pal.setColor(QPalette::Base, ColorToQColor(clWindow));
    pal.setColor(QPalette::Text, ColorToQColor(clWindowText));
    setPalette(pal);
  }
}

void TPlusEdit::enterEvent(QEnterEvent* e) {
  TFlatExtEdit::enterEvent(e);
  if (OnMouseEnter) OnMouseEnter(this);
}

void TPlusEdit::leaveEvent(QEvent* e) {
  TFlatExtEdit::leaveEvent(e);
  if (OnMouseExit) OnMouseExit(this);
}

TPlusEdit97::TPlusEdit97(QWidget* parent) : TPlusEdit(parent) { SetFlat(true); }

// --- TNumEdit97 ---

TNumEdit97::TNumEdit97(QWidget* parent) : TPlusEdit97(parent) { SetValue(0); }

double TNumEdit97::Limit(double v) const {
  if (FMinValue == FMaxValue) return v;
  if (v < FMinValue) return FMinValue;
  if (v > FMaxValue) return FMaxValue;
  return v;
}

void TNumEdit97::SetValue(double value) {
  FValue = Limit(value);
  setText(QString::fromStdString(FloatToStrF(FValue, FDisplayFormat == TFloatFormat::ffCurrency
                                                         ? TFloatFormat::ffGeneral
                                                         : FDisplayFormat,
                                             15, FDigits, DefaultFormatSettings())));
}

double TNumEdit97::Value() {
  std::string source = FDisplayFormat == TFloatFormat::ffCurrency
                           ? FloatToStrF(FValue, TFloatFormat::ffGeneral, 15, FDigits)
                           : text().toStdString();
  // Through the 8-bit code page: every character outside the number's own is dropped.
  const std::string ansi = Utf8ToCp1250(source);
  std::string kept;
  for (char c : ansi)
    if (c == '+' || c == '-' || c == ',' || c == '.' || (c >= '0' && c <= '9') || c == 'E' || c == 'e')
      kept += c;
  double v;
  if (!TryStrToFloat(kept, v, DefaultFormatSettings()))
    v = FMinValue;
  else
    v = Limit(v);
  SetValue(v);
  return FValue;
}

void TNumEdit97::SetDecimal(int value) {
  FDigits = std::clamp(value, 0, 18);
  SetValue(FValue);
}

void TNumEdit97::SetDisplayFormat(TFloatFormat value) {
  FDisplayFormat = value;
  SetValue(FValue);
}

std::int32_t TNumEdit97::AsInteger() { return static_cast<std::int32_t>(std::nearbyint(Value())); }

void TNumEdit97::focusOutEvent(QFocusEvent* e) {
  TPlusEdit97::focusOutEvent(e);
  if (crFocusMoves(e)) Value();
}

// --- TComboBox97 ---

TComboBox97::TComboBox97(QWidget* parent) : QComboBox(parent) {
  FComboBtnWith = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  setAttribute(Qt::WA_Hover, true);
  setCurrentIndex(-1);
  resize(145, 19);
  setFixedHeight(19);
}

QSize TComboBox97::sizeHint() const { return QSize(145, 19); }

void TComboBox97::SetBorderStyle97(TNCStyle value) {
  FNCStyle = value;
  update();
}

void TComboBox97::SetReadOnly(bool value) {
  FReadOnly = value;
  if (lineEdit()) {
    lineEdit()->setReadOnly(value);
    lineEdit()->installEventFilter(this);
  }
  update();
}

TCombo97ButtonState TComboBox97::ButtonState() const {
  if (FReadOnly) return bs97Flat;
  if (FPressed || FDropped) return bs97Pressed;
  if (FHasFocus || (FMouseInControl && FBehaviour == mbEasyStyle)) return bs97Raised;
  return bs97Flat;
}

TNCStyle TComboBox97::EffectiveStyle() const {
  const bool active = FHasFocus || (FMouseInControl && FBehaviour == mbEasyStyle);
  switch (FNCStyle) {
    case stMouseInteractive_1: return active ? stSoftEdge : stFlat;
    case stMouseInteractive_2: return active ? stFlat : stNoEdge;
    case stMouseInteractive_3: return active ? stSoftEdge : stNoEdge;
    default: return FNCStyle;
  }
}

void TComboBox97::paintEvent(QPaintEvent* e) {
  QComboBox::paintEvent(e);
  if (FNCStyle == stNormal) return;
  QPainter p(this);
  const QColor face = ColorToQColor(clBtnFace), window = ColorToQColor(clWindow);
  const QColor shadow = ColorToQColor(clBtnShadow), light = ColorToQColor(clBtnHighlight);
  QRect b = rect().adjusted(2, 2, -2, -2);
  b.setLeft(b.right() + 1 - FComboBtnWith);
  p.fillRect(b, face);
  const TCombo97ButtonState state = ButtonState();
  if (state == bs97Raised) {
    QRect r = b.adjusted(1, 0, 0, 0);
    DrawEdge(p, r, light, shadow);
  } else if (state == bs97Pressed) {
    QRect r = b.adjusted(1, 0, 0, 0);
    DrawEdge(p, r, shadow, light);
  } else if (isEnabled()) {
    QRect r = b;
    Frame(p, r, window);
  } else {
    p.setPen(window);
    p.drawLine(b.left(), b.top(), b.left(), b.bottom());
  }
  const QPoint c = b.center() + (state == bs97Pressed ? QPoint(1, 1) : QPoint(0, 0));
  QPolygon tri;
  tri << QPoint(c.x() - 2, c.y()) << QPoint(c.x() + 2, c.y()) << QPoint(c.x(), c.y() + 2);
  p.setPen(Qt::black);
  p.setBrush(Qt::black);
  p.drawPolygon(tri);
  p.setBrush(Qt::NoBrush);
  // The border.
  QRect r = rect();
  const TNCStyle style = EffectiveStyle();
  switch (style) {
    case stSoftEdge:
      if (isEnabled()) {
        DrawEdge(p, r, shadow, light);
        Frame(p, r, face);
      } else {
        Frame(p, r, face);
        Frame(p, r, window);
      }
      break;
    case stNoEdge:
      Frame(p, r, face);
      Frame(p, r, window);
      break;
    case stFramed:
      Frame(p, r, Qt::black);
      Frame(p, r, isEnabled() ? window : face);
      break;
    case stFlat:
      if (isEnabled()) {
        DrawEdge(p, r, shadow, light);
        Frame(p, r, window);
      } else {
        Frame(p, r, face);
        Frame(p, r, window);
      }
      break;
    default:
      break;
  }
}

void TComboBox97::enterEvent(QEnterEvent* e) {
  FMouseInControl = true;
  if (!FDropped) update();
  QComboBox::enterEvent(e);
}

void TComboBox97::leaveEvent(QEvent* e) {
  FMouseInControl = false;
  if (!FDropped) update();
  QComboBox::leaveEvent(e);
}

void TComboBox97::focusInEvent(QFocusEvent* e) {
  FHasFocus = true;
  QComboBox::focusInEvent(e);
  update();
}

void TComboBox97::focusOutEvent(QFocusEvent* e) {
  FHasFocus = false;
  QComboBox::focusOutEvent(e);
  update();
}

void TComboBox97::keyPressEvent(QKeyEvent* e) {
  if (FReadOnly) {
    e->accept();
    return;
  }
  QComboBox::keyPressEvent(e);
}

void TComboBox97::mousePressEvent(QMouseEvent* e) {
  if (FReadOnly) {
    if (e->button() == Qt::LeftButton && isEnabled()) setFocus(Qt::MouseFocusReason);
    e->accept();
    return;
  }
  if (e->button() == Qt::LeftButton) FPressed = true;
  QComboBox::mousePressEvent(e);
}

void TComboBox97::mouseReleaseEvent(QMouseEvent* e) {
  FPressed = false;
  update();
  QComboBox::mouseReleaseEvent(e);
}

void TComboBox97::mouseDoubleClickEvent(QMouseEvent* e) {
  if (FReadOnly) {
    if (isEnabled()) setFocus(Qt::MouseFocusReason);
    e->accept();
    return;
  }
  QComboBox::mouseDoubleClickEvent(e);
}

void TComboBox97::wheelEvent(QWheelEvent* e) {
  if (FReadOnly) {
    e->ignore();
    return;
  }
  QComboBox::wheelEvent(e);
}

void TComboBox97::showPopup() {
  if (FReadOnly) return;
  FDropped = true;
  QComboBox::showPopup();
}

void TComboBox97::hidePopup() {
  QComboBox::hidePopup();
  FDropped = false;
  FPressed = false;
  update();
}

void TComboBox97::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) {
    QPalette pal = palette();
    pal.setColor(QPalette::Base, ColorToQColor(isEnabled() ? clWindow : clBtnFace));
    setPalette(pal);
  }
  QComboBox::changeEvent(e);
}

bool TComboBox97::eventFilter(QObject* watched, QEvent* e) {
  if (FReadOnly && watched == lineEdit()) {
    switch (e->type()) {
      case QEvent::KeyPress:
        return true;
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(e)->button() == Qt::RightButton ||
            e->type() == QEvent::MouseButtonDblClick) {
          if (isEnabled()) setFocus(Qt::MouseFocusReason);
          return true;
        }
        break;
      default:
        break;
    }
  }
  return QComboBox::eventFilter(watched, e);
}

}  // namespace korvi
