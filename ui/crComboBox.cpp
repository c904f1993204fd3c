#include "ui/crComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace korvi {

TcrCustomComboBox::TcrCustomComboBox(QWidget* parent) : QComboBox(parent) {
  FSysBtnWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  setFont(crFamilyFont());
  setAttribute(Qt::WA_Hover, true);
  setMaxVisibleItems(8);
  resize(145, crFamilyHeight(font()));
  connect(this, &QComboBox::activated, this, [this](int) { Change(); });
  FColor = crControlColor(ControlState());
  crSetWidgetColor(this, FColor);
}

void TcrCustomComboBox::SetReadOnly(bool value) {
  if (FReadOnly == value) return;
  FReadOnly = value;
  if (lineEdit()) lineEdit()->setReadOnly(value);
  UpdateColor();
}

void TcrCustomComboBox::SetIndicateAsRequired(bool value) {
  if (FIndicateAsRequired == value) return;
  FIndicateAsRequired = value;
  UpdateColor();
}

void TcrCustomComboBox::SetStyle(TComboBoxStyle value) {
  if (FStyle == value) return;
  FStyle = value;
  bool editable = value == csDropDown || value == csSimple;
  if (editable != isEditable()) {
    setEditable(editable);
    if (QLineEdit* le = lineEdit()) {
      le->setFrame(false);
      le->setReadOnly(FReadOnly);
      le->installEventFilter(this);
      connect(le, &QLineEdit::textEdited, this, [this](const QString&) {
        if (OnChange) OnChange(this);
      });
    }
  }
  LayoutTextPart();
  UpdateColor();
}

void TcrCustomComboBox::SetItems(const std::vector<std::string>& items) {
  clear();
  for (const auto& s : items) addItem(QString::fromStdString(s));
}

void TcrCustomComboBox::SetText(const std::string& value) {
  QString t = QString::fromStdString(value);
  if (isEditable()) {
    setEditText(t);
  } else {
    setCurrentIndex(findText(t, Qt::MatchExactly));
  }
}

TcrControlState TcrCustomComboBox::ControlState() const {
  TcrControlState s;
  s.Focused = hasFocus() || (lineEdit() && lineEdit()->hasFocus());
  s.MouseOver = FTracker.MouseInControl;
  s.Enabled = isEnabled();
  s.ReadOnly = FReadOnly;
  s.Required = FIndicateAsRequired;
  return s;
}

void TcrCustomComboBox::UpdateColor() {
  FColor = crControlColor(ControlState());
  crSetWidgetColor(this, FColor);
  if (lineEdit()) crSetWidgetColor(lineEdit(), FColor);
  update();
}

QRect TcrCustomComboBox::ButtonRect() const {
  return QRect(width() - FButtonWidth - 1, 0, FButtonWidth, height());
}

QSize TcrCustomComboBox::sizeHint() const { return QSize(145, crFamilyHeight(font())); }
QSize TcrCustomComboBox::minimumSizeHint() const { return QSize(40, crFamilyHeight(font())); }

void TcrCustomComboBox::LayoutTextPart() {
  if (QLineEdit* le = lineEdit())
    le->setGeometry(3, 3, qMax(0, width() - FButtonWidth - 8), qMax(0, height() - 6));
}

void TcrCustomComboBox::resizeEvent(QResizeEvent* e) {
  QComboBox::resizeEvent(e);
  LayoutTextPart();
}

bool TcrCustomComboBox::event(QEvent* e) {
  if (FTracker.Track(e)) {
    bool r = QComboBox::event(e);
    UpdateColor();
    return r;
  }
  if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::StyleChange) {
    bool r = QComboBox::event(e);
    LayoutTextPart();
    return r;
  }
  return QComboBox::event(e);
}

bool TcrCustomComboBox::eventFilter(QObject* watched, QEvent* e) {
  if (watched == lineEdit()) {
    switch (e->type()) {
      case QEvent::FocusIn:
      case QEvent::FocusOut:
        UpdateColor();
        break;
      case QEvent::KeyPress:
        if (FReadOnly && ReadOnlyDropsKey(static_cast<QKeyEvent*>(e))) return true;
        break;
      case QEvent::Move:
      case QEvent::Resize:
        // The platform places the text part itself; keep it clear of the frame and button.
        if (lineEdit()->geometry() != QRect(3, 3, qMax(0, width() - FButtonWidth - 8),
                                            qMax(0, height() - 6)))
          LayoutTextPart();
        break;
      default:
        break;
    }
  }
  return QComboBox::eventFilter(watched, e);
}

bool TcrCustomComboBox::ReadOnlyDropsKey(const QKeyEvent* e) const {
  switch (e->key()) {
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Delete:
      return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      return false;
    default:
      return !e->text().isEmpty();  // character messages
  }
}

void TcrCustomComboBox::keyPressEvent(QKeyEvent* e) {
  if (FReadOnly && ReadOnlyDropsKey(e)) {
    e->accept();
    return;
  }
  QComboBox::keyPressEvent(e);
}

void TcrCustomComboBox::mousePressEvent(QMouseEvent* e) {
  if (FReadOnly && e->button() == Qt::LeftButton) {
    setFocus(Qt::MouseFocusReason);
    e->accept();
    return;
  }
  QComboBox::mousePressEvent(e);
}

void TcrCustomComboBox::mouseDoubleClickEvent(QMouseEvent* e) {
  if (FReadOnly && e->button() == Qt::LeftButton) {
    setFocus(Qt::MouseFocusReason);
    e->accept();
    return;
  }
  QComboBox::mouseDoubleClickEvent(e);
}

void TcrCustomComboBox::wheelEvent(QWheelEvent* e) {
  // The wheel would change the selection, which a read-only combo box keeps.
  if (FReadOnly) {
    e->ignore();
    return;
  }
  QComboBox::wheelEvent(e);
}

void TcrCustomComboBox::focusInEvent(QFocusEvent* e) {
  QComboBox::focusInEvent(e);
  UpdateColor();
  if (crFocusMoves(e) && OnEnter) OnEnter(this);
}

void TcrCustomComboBox::focusOutEvent(QFocusEvent* e) {
  QComboBox::focusOutEvent(e);
  UpdateColor();
  if (crFocusMoves(e) && OnExit) OnExit(this);
}

void TcrCustomComboBox::Change() {
  if (OnClick) OnClick(this);
  if (OnChange) OnChange(this);
}

void TcrCustomComboBox::DropDown() {
  if (OnDropDown) OnDropDown(this);
}

void TcrCustomComboBox::showPopup() {
  // A read-only combo box never shows its list.
  if (FReadOnly) return;
  DropDown();
  FDroppedDown = true;
  QComboBox::showPopup();
  update();
}

void TcrCustomComboBox::hidePopup() {
  QComboBox::hidePopup();
  bool was = FDroppedDown;
  FDroppedDown = false;
  update();
  if (was && OnCloseUp) OnCloseUp(this);
}

void TcrCustomComboBox::DrawSelectionText(QPainter& p, const QRect& r, bool highlighted) {
  p.setPen(highlighted ? palette().color(QPalette::HighlightedText)
                       : palette().color(QPalette::Text));
  p.setFont(font());
  QString t = p.fontMetrics().elidedText(currentText(), Qt::ElideRight, r.width() - 2);
  p.drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, t);
}

void TcrCustomComboBox::DrawButton(QPainter& p) {
  QRect b = ButtonRect().adjusted(-1, 0, 1, 0);
  p.fillRect(b, crQColor(crcButtonFace));
  p.setPen(crQColor(crcFrame));
  p.setBrush(Qt::NoBrush);
  p.drawRect(b.adjusted(0, 0, -1, -1));
  int mx = b.left() + b.width() / 2;
  int y0 = b.top() + b.height() / 2 - 1;
  QPolygon tri;
  if (FDroppedDown)
    tri << QPoint(mx - 2, y0 + 2) << QPoint(mx + 2, y0 + 2) << QPoint(mx, y0);
  else
    tri << QPoint(mx - 2, y0) << QPoint(mx + 2, y0) << QPoint(mx, y0 + 2);
  if (isEnabled()) {
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    p.drawPolygon(tri);
  } else {
    p.setPen(Qt::white);
    p.setBrush(Qt::white);
    p.drawPolygon(tri.translated(1, 1));
    p.setPen(QColor(128, 128, 128));
    p.setBrush(QColor(128, 128, 128));
    p.drawPolygon(tri);
  }
  p.setBrush(Qt::NoBrush);
}

void TcrCustomComboBox::paintEvent(QPaintEvent*) {
  TcrControlState s = ControlState();
  FColor = crControlColor(s);
  crSetWidgetColor(this, FColor);
  if (lineEdit()) crSetWidgetColor(lineEdit(), FColor);
  const QColor back = ColorToQColor(FColor);
  QPainter p(this);
  const int w = width(), h = height();
  p.fillRect(QRect(0, 0, w - FButtonWidth - 4, h), back);
  if (!isEditable()) {
    QRect item(3, 3, qMax(0, w - 6 - (FButtonWidth + 2)), qMax(0, h - 6));
    QRect strip(w - 2 - FButtonWidth - 8, 3, 5, qMax(0, h - 6));
    bool highlighted = s.Focused && !FDroppedDown && currentIndex() >= 0;
    QColor fill = highlighted ? palette().color(QPalette::Highlight) : back;
    if (highlighted) p.fillRect(item, fill);
    p.fillRect(strip, fill);
    DrawSelectionText(p, item, highlighted);
    if (s.Focused && !FDroppedDown) {
      p.setPen(fill);
      p.setBrush(Qt::NoBrush);
      p.drawRect(item.adjusted(0, 0, -1, -1));
    }
  }
  crPaintControlFrame(p, QRect(0, 0, w - (FButtonWidth + 1), h), nullptr, s);
  if (FStyle != csSimple) DrawButton(p);
}

}  // namespace korvi
