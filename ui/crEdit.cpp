#include "ui/crEdit.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

#include "rtl/Locale.h"

namespace korvi {

Qt::Alignment AlignmentToQt(TAlignment value) {
  switch (value) {
    case taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

TcrCustomEdit::TcrCustomEdit(QWidget* parent) : QLineEdit(parent) {
  setFrame(false);
  setTextMargins(2, 0, 2, 0);
  setFont(crFamilyFont());
  setAttribute(Qt::WA_Hover, true);
  resize(121, 19);
  ApplyHeightRule();
  connect(this, &QLineEdit::textChanged, this, [this](const QString&) {
    if (OnChange && !FSuppressChange) OnChange(this);
  });
  FColor = crControlColor(ControlState());
  crSetWidgetColor(this, FColor);
}

void TcrCustomEdit::SetAlignment(TAlignment value) {
  if (FAlignment == value) return;
  FAlignment = value;
  setAlignment(AlignmentToQt(value));
}

void TcrCustomEdit::SetIndicateAsRequired(bool value) {
  if (FIndicateAsRequired == value) return;
  FIndicateAsRequired = value;
  UpdateColor();
}

void TcrCustomEdit::SetText(const std::string& value) {
  FInSetText = true;
  setText(QString::fromStdString(value));
  FInSetText = false;
}

void TcrCustomEdit::SetReadOnly(bool value) {
  if (isReadOnly() == value) return;
  setReadOnly(value);
  UpdateColor();
}

TcrControlState TcrCustomEdit::ControlState() const {
  TcrControlState s;
  s.Focused = hasFocus();
  s.MouseOver = FTracker.MouseInControl;
  s.Enabled = isEnabled();
  s.ReadOnly = isReadOnly();
  s.Required = FIndicateAsRequired;
  return s;
}

void TcrCustomEdit::UpdateColor() {
  FColor = crControlColor(ControlState());
  crSetWidgetColor(this, FColor);
  update();
}

bool TcrCustomEdit::KeyAllowed(char16_t Key) {
  if (Key < 32) return true;
  switch (FKeyboardFilter) {
    case kfNone:
      return true;
    case kfNumInteger:
      return Key >= u'0' && Key <= u'9';
    case kfNumFloat: {
      if (Key > 255) return false;
      const std::string& sep = DefaultFormatSettings().DecimalSeparator;
      char16_t sepChar = sep.empty() ? u',' : static_cast<char16_t>(static_cast<unsigned char>(sep[0]));
      bool hasSep = text().contains(QChar(sepChar));
      if (Key >= u'0' && Key <= u'9') return true;
      return !hasSep && Key == sepChar;
    }
    case kfAtoZ:
      return (Key >= u'A' && Key <= u'Z') || (Key >= u'a' && Key <= u'z');
    case kfCustom: {
      bool accept = true;
      if (OnKeyboardFilter) OnKeyboardFilter(this, Key, accept);
      return accept;
    }
  }
  return false;
}

QSize TcrCustomEdit::sizeHint() const { return QSize(FDefaultWidth, crFamilyHeight(font())); }
QSize TcrCustomEdit::minimumSizeHint() const { return QSize(20, crFamilyHeight(font())); }

void TcrCustomEdit::ApplyHeightRule() { resize(width(), crFamilyHeight(font())); }

bool TcrCustomEdit::event(QEvent* e) {
  if (FTracker.Track(e)) {
    // Focus events reach the edit before hasFocus() turns; recompute after the base has run.
    bool r = QLineEdit::event(e);
    UpdateColor();
    return r;
  }
  if (e->type() == QEvent::FontChange) {
    bool r = QLineEdit::event(e);
    ApplyHeightRule();
    return r;
  }
  return QLineEdit::event(e);
}

void TcrCustomEdit::paintEvent(QPaintEvent* e) {
  TcrControlState s = ControlState();
  FColor = crControlColor(s);
  crSetWidgetColor(this, FColor);
  QLineEdit::paintEvent(e);
  QPainter p(this);
  crPaintWindowFrame(p, this, nullptr, s);
}

bool TcrCustomEdit::TypedChars(const QKeyEvent* e, std::u16string& chars) {
  chars.clear();
  if (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
  QString t = e->text();
  if (t.isEmpty()) return false;
  for (QChar c : t) chars.push_back(c.unicode());
  return true;
}

std::string TcrCustomEdit::CandidateText(char16_t key) const {
  QString t = text();
  int start = hasSelectedText() ? selectionStart() : cursorPosition();
  int len = hasSelectedText() ? static_cast<int>(selectedText().length()) : 0;
  t.replace(start, len, QString(QChar(key)));
  return t.toStdString();
}

bool TcrCustomEdit::DoKeyPress(QKeyEvent* e) {
  std::u16string chars;
  if (!OnKeyPress || !TypedChars(e, chars) || chars.size() != 1) {
    QLineEdit::keyPressEvent(e);
    return true;
  }
  char16_t key = chars[0];
  OnKeyPress(this, key);
  if (key == 0) {
    e->accept();
    return false;
  }
  if (key != chars[0]) {
    QKeyEvent changed(e->type(), e->key(), e->modifiers(), QString(QChar(key)));
    QLineEdit::keyPressEvent(&changed);
  } else {
    QLineEdit::keyPressEvent(e);
  }
  return true;
}

void TcrCustomEdit::keyPressEvent(QKeyEvent* e) {
  std::u16string chars;
  if (TypedChars(e, chars) && !isReadOnly()) {
    for (char16_t c : chars) {
      if (!KeyAllowed(c)) {
        MessageBeep();
        e->accept();
        return;
      }
    }
  }
  DoKeyPress(e);
}

void TcrCustomEdit::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  if (crFocusMoves(e) && OnEnter) OnEnter(this);
}

void TcrCustomEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  if (crFocusMoves(e) && OnExit) OnExit(this);
}

}  // namespace korvi
