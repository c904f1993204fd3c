#include "ui/crMemo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

namespace korvi {

TcrMemo::TcrMemo(QWidget* parent) : QPlainTextEdit(parent) {
  setFrameShape(QFrame::NoFrame);
  setViewportMargins(3, 3, 3, 3);
  setFont(crFamilyFont());
  setAttribute(Qt::WA_Hover, true);
  resize(185, 89);
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (OnChange) OnChange(this);
  });
  FColor = crControlColor(ControlState());
  crSetWidgetColor(this, FColor);
  crSetWidgetColor(viewport(), FColor);
}

void TcrMemo::SetIndicateAsRequired(bool value) {
  if (FIndicateAsRequired == value) return;
  FIndicateAsRequired = value;
  UpdateColor();
}

void TcrMemo::SetReadOnly(bool value) {
  if (isReadOnly() == value) return;
  setReadOnly(value);
  UpdateColor();
}

TcrControlState TcrMemo::ControlState() const {
  TcrControlState s;
  s.Focused = hasFocus();
  s.MouseOver = FTracker.MouseInControl;
  s.Enabled = isEnabled();
  s.ReadOnly = isReadOnly();
  s.Required = FIndicateAsRequired;
  return s;
}

void TcrMemo::UpdateColor() {
  FColor = crControlColor(ControlState());
  crSetWidgetColor(this, FColor);
  crSetWidgetColor(viewport(), FColor);
  update();
  viewport()->update();
}

bool TcrMemo::event(QEvent* e) {
  if (FTracker.Track(e)) {
    bool r = QPlainTextEdit::event(e);
    UpdateColor();
    return r;
  }
  if (e->type() == QEvent::Paint) {
    // The memo's own area outside the viewport: the three rings.
    QPainter p(this);
    TcrControlState s = ControlState();
    p.fillRect(rect(), ColorToQColor(crControlColor(s)));
    crPaintWindowFrame(p, this, nullptr, s);
    return true;
  }
  return QPlainTextEdit::event(e);
}

bool TcrMemo::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::Paint) {
    FColor = crControlColor(ControlState());
    crSetWidgetColor(this, FColor);
    crSetWidgetColor(viewport(), FColor);
  }
  return QPlainTextEdit::viewportEvent(e);
}

void TcrMemo::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && window() != this) {
    // Esc goes to the form as a dialog key first, so that its cancel button reacts.
    QKeyEvent dialogKey(QEvent::KeyPress, e->key(), e->modifiers(), e->text());
    QApplication::sendEvent(window(), &dialogKey);
    QPlainTextEdit::keyPressEvent(e);
    e->accept();  // handed over already: not a second time through the parents
    return;
  }
  QPlainTextEdit::keyPressEvent(e);
}

}  // namespace korvi
