#include "ui/crMaskEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

#include "rtl/Locale.h"

namespace korvi {

TcrEditMask::TcrEditMask(const std::string& mask) {
  const QString m = QString::fromStdString(mask);
  const TFormatSettings& fs = DefaultFormatSettings();
  const QChar timeSep = fs.TimeSeparator.empty() ? QChar(u':') : QChar(fs.TimeSeparator[0]);
  const QChar dateSep = fs.DateSeparator.empty() ? QChar(u'.') : QChar(fs.DateSeparator[0]);
  int caseMode = 0;
  int i = 0;
  const int n = static_cast<int>(m.size());
  auto literal = [&](QChar c) { FPositions.push_back({mkLiteral, false, c, caseMode}); };
  for (; i < n; ++i) {
    QChar c = m[i];
    if (c == u';') break;
    switch (c.unicode()) {
      case u'!':
        break;
      case u'>':
        if (i + 1 < n && m[i + 1] == u'<') {
          caseMode = 0;
          ++i;
        } else {
          caseMode = 1;
        }
        break;
      case u'<':
        caseMode = 2;
        break;
      case u'\\':
        if (i + 1 < n) literal(m[++i]);
        break;
      case u'L': FPositions.push_back({mkLetter, true, {}, caseMode}); break;
      case u'l': FPositions.push_back({mkLetter, false, {}, caseMode}); break;
      case u'A': FPositions.push_back({mkAlnum, true, {}, caseMode}); break;
      case u'a': FPositions.push_back({mkAlnum, false, {}, caseMode}); break;
      case u'C': FPositions.push_back({mkAny, true, {}, caseMode}); break;
      case u'c': FPositions.push_back({mkAny, false, {}, caseMode}); break;
      case u'0': FPositions.push_back({mkDigit, true, {}, caseMode}); break;
      case u'9': FPositions.push_back({mkDigit, false, {}, caseMode}); break;
      case u'#': FPositions.push_back({mkDigitSign, false, {}, caseMode}); break;
      case u':': literal(timeSep); break;
      case u'/': literal(dateSep); break;
      case u'_': literal(QChar(u' ')); break;
      default: literal(c); break;
    }
  }
  // The fields after the mask: whether literals are saved, then the blank character.
  if (i < n && m[i] == u';') {
    ++i;
    int fieldEnd = m.indexOf(u';', i);
    QString save = fieldEnd < 0 ? m.mid(i) : m.mid(i, fieldEnd - i);
    if (!save.isEmpty()) FSaveLiterals = save[0] != u'0';
    if (fieldEnd >= 0 && fieldEnd + 1 < n) FBlank = m[fieldEnd + 1];
  }
}

QString TcrEditMask::QtInputMask() const {
  if (FPositions.empty()) return {};
  QString r;
  int caseMode = 0;
  for (const TPos& p : FPositions) {
    if (p.CaseMode != caseMode) {
      r += p.CaseMode == 1 ? u'>' : p.CaseMode == 2 ? u'<' : u'!';
      caseMode = p.CaseMode;
    }
    switch (p.Kind) {
      case mkLiteral:
        if (QString("AaNnXx90Dd#HhBb><!\\[]{};").contains(p.Literal)) r += u'\\';
        r += p.Literal;
        break;
      case mkDigit: r += p.Required ? u'9' : u'0'; break;
      case mkDigitSign: r += u'#'; break;
      case mkLetter: r += p.Required ? u'A' : u'a'; break;
      case mkAlnum: r += p.Required ? u'N' : u'n'; break;
      case mkAny: r += p.Required ? u'X' : u'x'; break;
    }
  }
  r += u';';
  r += FBlank;
  return r;
}

int TcrEditMask::FirstInvalid(const QString& editText) const {
  for (int i = 0; i < Length(); ++i) {
    const TPos& p = FPositions[i];
    if (p.Kind == mkLiteral) continue;
    QChar c = i < editText.size() ? editText[i] : FBlank;
    bool blank = c == FBlank || c == u' ';
    if (blank) {
      if (p.Required) return i;
      continue;
    }
    bool ok = true;
    switch (p.Kind) {
      case mkDigit: ok = c.isDigit(); break;
      case mkDigitSign: ok = c.isDigit() || c == u'+' || c == u'-'; break;
      case mkLetter: ok = c.isLetter(); break;
      case mkAlnum: ok = c.isLetterOrNumber(); break;
      default: break;
    }
    if (!ok) return i;
  }
  return -1;
}

TcrCustomMaskEdit::TcrCustomMaskEdit(QWidget* parent) : TcrCustomEdit(parent) {}

void TcrCustomMaskEdit::SetEditMask(const std::string& value) {
  FEditMask = value;
  FMask = TcrEditMask(value);
  setInputMask(FMask.QtInputMask());
}

bool TcrCustomMaskEdit::IsValid() {
  if (FMask.IsEmpty()) return true;
  int bad = FMask.FirstInvalid(displayText());
  if (bad < 0) return true;
  setFocus(Qt::OtherFocusReason);
  setCursorPosition(bad);
  return false;
}

void TcrCustomMaskEdit::ValidateEdit() {
  if (FMask.IsEmpty()) return;
  int bad = FMask.FirstInvalid(displayText());
  if (bad < 0) return;
  // An incomplete text is refused: the user is sent back to the first missing character.
  MessageBeep();
  QTimer::singleShot(0, this, [this, bad] {
    setFocus(Qt::OtherFocusReason);
    setCursorPosition(bad);
  });
}

void TcrCustomMaskEdit::focusOutEvent(QFocusEvent* e) {
  TcrCustomEdit::focusOutEvent(e);
  if (!crFocusMoves(e)) return;
  if (OnValidate)
    OnValidate(this);
  else
    ValidateEdit();
}

// --- TcrCustomComboMaskEdit ---

TcrCustomComboMaskEdit::TcrCustomComboMaskEdit(QWidget* parent) : TcrCustomMaskEdit(parent) {
  FButton = new TcrInlineEditButton(this);
  FButton->SetArrowDirection(adDown);
  FButton->OnClick = [this](QObject*) { DoClick(); };
  LayoutButton();
}

void TcrCustomComboMaskEdit::SetButtonWidth(int value) {
  FButtonWidth = value;
  LayoutButton();
}

void TcrCustomComboMaskEdit::SetReadOnly(bool value) {
  TcrCustomMaskEdit::SetReadOnly(value);
  FButton->SetAllowClick(!value);
}

void TcrCustomComboMaskEdit::LayoutButton() {
  const int bw = FButtonWidth > 0 ? FButtonWidth : height();
  FButton->setGeometry(width() - bw, 0, bw, height());
  setTextMargins(2, 0, bw + 3, 0);
}

void TcrCustomComboMaskEdit::resizeEvent(QResizeEvent* e) {
  TcrCustomMaskEdit::resizeEvent(e);
  LayoutButton();
}

void TcrCustomComboMaskEdit::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) FButton->setEnabled(isEnabled());
  if (e->type() == QEvent::ReadOnlyChange) FButton->SetAllowClick(!isReadOnly());
  TcrCustomMaskEdit::changeEvent(e);
}

void TcrCustomComboMaskEdit::SetPopup(QWidget* popup) { FPopup = popup; }

bool TcrCustomComboMaskEdit::PopupVisible() const { return FPopup && FPopup->isVisible(); }

void TcrCustomComboMaskEdit::DoClick() {
  if (isReadOnly()) return;
  if (FPopup) {
    if (PopupVisible())
      PopupCloseUp(false);
    else
      PopupDropDown();
  }
  if (OnButtonClick) OnButtonClick(this);
}

void TcrCustomComboMaskEdit::PopupDropDown() {
  if (!FPopup || isReadOnly() || PopupVisible()) return;
  UpdatePopupValue();
  QPoint at = mapToGlobal(QPoint(0, height()));
  FPopup->move(at);
  FPopup->show();
  FPopup->raise();
}

void TcrCustomComboMaskEdit::PopupCloseUp(bool accept) {
  if (!FPopup) return;
  FPopup->hide();
  if (accept && !isReadOnly()) AcceptPopupValue();
}

void TcrCustomComboMaskEdit::keyPressEvent(QKeyEvent* e) {
  QKeySequence pressed(e->keyCombination());
  if (!FClickKey.isEmpty() && pressed == FClickKey) {
    DoClick();
    e->accept();
    return;
  }
  if (!FDirectInput && (e->key() == Qt::Key_Delete || crKeyEditsText(e))) {
    e->accept();
    return;
  }
  TcrCustomMaskEdit::keyPressEvent(e);
}

}  // namespace korvi
