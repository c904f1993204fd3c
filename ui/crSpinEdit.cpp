#include "ui/crSpinEdit.h"

#include <cmath>

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>

namespace korvi {

// --- TcrInlineEditButton ---

TcrInlineEditButton::TcrInlineEditButton(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  setCursor(Qt::ArrowCursor);
  resize(25, 25);
}

void TcrInlineEditButton::SetArrowDirection(TArrowDirection value) {
  if (FArrowDirection == value) return;
  FArrowDirection = value;
  update();
}

void TcrInlineEditButton::SetAllowClick(bool value) {
  if (FAllowClick == value) return;
  FAllowClick = value;
  update();
}

void TcrInlineEditButton::SetGlyph(const QPixmap& value) {
  FGlyph = value;
  update();
}

TColor TcrInlineEditButton::FaceColor() const {
  return crColor(FButtonDown && isEnabled() && FAllowClick ? crcButtonDown : crcButtonFace);
}

void TcrInlineEditButton::Click() {
  if (FAllowClick && isEnabled() && OnClick) OnClick(this);
}

void TcrInlineEditButton::paintEvent(QPaintEvent*) {
  QPixmap buffer(size());
  {
    QPainter p(&buffer);
    QRect r(QPoint(0, 0), size());
    p.fillRect(r, ColorToQColor(FaceColor()));
    p.setPen(crQColor(crcFrame));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const int cx = width() / 2, cy = height() / 2;
    if (!FGlyph.isNull()) {
      QPoint at(cx - FGlyph.width() / 2, cy - FGlyph.height() / 2);
      if (FButtonDown && FAllowClick && isEnabled()) at += QPoint(1, 1);
      if (isEnabled()) {
        p.drawPixmap(at, FGlyph);
      } else {
        p.setOpacity(0.4);
        p.drawPixmap(at, FGlyph);
      }
      p.end();
      QPainter w(this);
      w.drawPixmap(0, 0, buffer);
      return;
    }
    QPolygon a;
    switch (FArrowDirection) {
      case adUp: a << QPoint(cx - 2, cy + 1) << QPoint(cx + 2, cy + 1) << QPoint(cx, cy - 1); break;
      case adDown: a << QPoint(cx - 2, cy - 1) << QPoint(cx + 2, cy - 1) << QPoint(cx, cy + 1); break;
      case adLeft: a << QPoint(cx + 1, cy - 2) << QPoint(cx - 1, cy) << QPoint(cx + 1, cy + 2); break;
      case adRight: a << QPoint(cx - 1, cy - 2) << QPoint(cx + 1, cy) << QPoint(cx - 1, cy + 2); break;
    }
    p.setPen(isEnabled() ? QColor(Qt::black) : QColor(128, 128, 128));
    p.setBrush(crQColor(crcFrame));
    p.drawPolygon(a);
  }
  QPainter w(this);
  w.drawPixmap(0, 0, buffer);
}

void TcrInlineEditButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    FButtonDown = true;
    update();
  }
  e->accept();
}

void TcrInlineEditButton::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    bool wasDown = FButtonDown;
    FButtonDown = false;
    update();
    if (wasDown && rect().contains(e->position().toPoint())) Click();
  }
  e->accept();
}

void TcrInlineEditButton::enterEvent(QEnterEvent* e) {
  FMouseInControl = true;
  QWidget::enterEvent(e);
}

void TcrInlineEditButton::leaveEvent(QEvent* e) {
  FMouseInControl = false;
  QWidget::leaveEvent(e);
}

void TcrInlineEditButton::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) update();
  QWidget::changeEvent(e);
}

bool crKeyEditsText(const QKeyEvent* e) {
  if (e->key() == Qt::Key_Backspace) return true;
  if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) ||
      e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo))
    return true;
  if (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
  return !e->text().isEmpty();
}

// --- TcrSpinEdit ---

TcrSpinEdit::TcrSpinEdit(QWidget* parent) : TcrNumericEdit(parent) {
  FButtonU = new TcrInlineEditButton(this);
  FButtonU->SetArrowDirection(adUp);
  FButtonU->OnClick = [this](QObject*) { Step(true); };
  FButtonD = new TcrInlineEditButton(this);
  FButtonD->SetArrowDirection(adDown);
  FButtonD->OnClick = [this](QObject*) { Step(false); };
  LayoutButtons();
}

void TcrSpinEdit::SetReadOnly(bool value) {
  TcrNumericEdit::SetReadOnly(value);
  FButtonU->SetAllowClick(!value);
  FButtonD->SetAllowClick(!value);
}

void TcrSpinEdit::LayoutButtons() {
  const int h = height() / 2;
  FButtonU->setGeometry(width() - 2 * h, 0, 2 * h, h);
  FButtonD->setGeometry(width() - 2 * h, height() - h, 2 * h, h);
  setTextMargins(2, 0, 2 * h + 3, 0);
}

void TcrSpinEdit::resizeEvent(QResizeEvent* e) {
  TcrNumericEdit::resizeEvent(e);
  LayoutButtons();
}

bool TcrSpinEdit::event(QEvent* e) {
  bool r = TcrNumericEdit::event(e);
  if (e->type() == QEvent::FontChange && parentWidget()) LayoutButtons();
  return r;
}

void TcrSpinEdit::Step(bool up) {
  if (isReadOnly()) return;
  TVariant v = Value();
  if (FType == ntFloat) {
    if (v.IsNull()) return;
    SetValue(TVariant(up ? v.AsDouble() + FIncrement : v.AsDouble() - FIncrement));
  } else if (FType == ntInteger) {
    const std::int32_t inc = static_cast<std::int32_t>(std::nearbyint(FIncrement));
    const std::int32_t cur = v.AsInteger();
    SetValue(TVariant(up ? cur + inc : cur - inc));
  } else {
    const std::int64_t inc = static_cast<std::int64_t>(std::nearbyint(FIncrement));
    const std::int64_t cur = v.AsInt64();
    SetValue(TVariant(static_cast<long long>(up ? cur + inc : cur - inc)));
  }
}

void TcrSpinEdit::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
    Step(e->key() == Qt::Key_Up);
    e->accept();
    return;
  }
  if (!FAllowUserInput && (e->key() == Qt::Key_Delete || crKeyEditsText(e))) {
    e->accept();
    return;
  }
  TcrNumericEdit::keyPressEvent(e);
}

void TcrSpinEdit::contextMenuEvent(QContextMenuEvent* e) {
  if (!FAllowUserInput) {
    e->accept();
    return;
  }
  TcrNumericEdit::contextMenuEvent(e);
}

void TcrSpinEdit::focusInEvent(QFocusEvent* e) {
  if (FAutoSelect && !(QApplication::mouseButtons() & Qt::LeftButton)) selectAll();
  TcrNumericEdit::focusInEvent(e);
}

void TcrSpinEdit::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) {
    FButtonU->setEnabled(isEnabled());
    FButtonD->setEnabled(isEnabled());
  } else if (e->type() == QEvent::ReadOnlyChange) {
    FButtonU->SetAllowClick(!isReadOnly());
    FButtonD->SetAllowClick(!isReadOnly());
  }
  TcrNumericEdit::changeEvent(e);
}

void TcrSpinEdit::paintEvent(QPaintEvent* e) {
  // The buttons are child widgets: they paint themselves over the edit afterwards.
  TcrNumericEdit::paintEvent(e);
}

// --- TcrComboEdit ---

TcrComboEdit::TcrComboEdit(QWidget* parent) : TcrCustomEdit(parent) {
  FButton = new TcrInlineEditButton(this);
  FButton->SetArrowDirection(adDown);
  FButton->OnClick = [this](QObject*) {
    if (OnButtonClick && !isReadOnly()) OnButtonClick(this);
  };
  LayoutButton();
}

bool TcrComboEdit::EnabledButton() const { return FButton->isEnabled(); }

void TcrComboEdit::SetEnabledButton(bool value) {
  FButton->setEnabled(value);
  FButton->update();
}

void TcrComboEdit::SetReadOnly(bool value) {
  TcrCustomEdit::SetReadOnly(value);
  FButton->SetAllowClick(!value);
}

void TcrComboEdit::LayoutButton() {
  const int h = height();
  FButton->setGeometry(width() - h, 0, h, h);
  setTextMargins(2, 0, h + 3, 0);
}

void TcrComboEdit::resizeEvent(QResizeEvent* e) {
  TcrCustomEdit::resizeEvent(e);
  LayoutButton();
}

void TcrComboEdit::keyPressEvent(QKeyEvent* e) {
  if (!FAllowUserInput && (e->key() == Qt::Key_Delete || crKeyEditsText(e))) {
    e->accept();
    return;
  }
  TcrCustomEdit::keyPressEvent(e);
}

void TcrComboEdit::contextMenuEvent(QContextMenuEvent* e) {
  if (!FAllowUserInput) {
    e->accept();
    return;
  }
  TcrCustomEdit::contextMenuEvent(e);
}

void TcrComboEdit::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) FButton->setEnabled(isEnabled());
  if (e->type() == QEvent::ReadOnlyChange) FButton->SetAllowClick(!isReadOnly());
  TcrCustomEdit::changeEvent(e);
}

void TcrComboEdit::paintEvent(QPaintEvent* e) { TcrCustomEdit::paintEvent(e); }

}  // namespace korvi
