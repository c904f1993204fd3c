#include "ui/R_InputQuery.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>

namespace korvi {

namespace {
// Room of the title bar beside the text: the window's icon and its three buttons.
constexpr int TitleBarRoom = 140;

bool Run(QInputDialog& Dialog, bool* Ok) {
  // Our own words, so that the box is Czech also where Qt's catalogue is missing or lacks them.
  Dialog.setOkButtonText(QStringLiteral("OK"));
  Dialog.setCancelButtonText(QString::fromUtf8("Zrušit"));
  FitInputTitle(Dialog);
  const bool ok = Dialog.exec() == QDialog::Accepted;
  if (Ok) *Ok = ok;
  return ok;
}
}  // namespace

void FitInputTitle(QInputDialog& Dialog) {
  QFont f = QApplication::font("QMdiSubWindowTitleBar");
  f.setBold(true);  // title bars commonly draw their text bold: the wider measure holds for both
  const int need = QFontMetrics(f).horizontalAdvance(Dialog.windowTitle()) + TitleBarRoom;
  // The box's layout sets its own bounds from its contents, so the room goes to its label.
  if (auto* label = Dialog.findChild<QLabel*>()) {
    const QMargins m = Dialog.layout() ? Dialog.layout()->contentsMargins() : QMargins();
    label->setMinimumWidth(std::max(label->minimumWidth(), need - m.left() - m.right()));
  }
  Dialog.setMinimumWidth(std::max(Dialog.minimumWidth(), need));
}

QString InputText(QWidget* Owner, const QString& Title, const QString& Label, QLineEdit::EchoMode Mode,
                  const QString& Text, bool* Ok) {
  QInputDialog d(Owner);
  d.setWindowTitle(Title);
  d.setLabelText(Label);
  d.setTextEchoMode(Mode);
  d.setTextValue(Text);
  return Run(d, Ok) ? d.textValue() : QString();
}

QString InputMultiLineText(QWidget* Owner, const QString& Title, const QString& Label, const QString& Text, bool* Ok) {
  QInputDialog d(Owner);
  d.setOptions(QInputDialog::UsePlainTextEditForTextInput);
  d.setWindowTitle(Title);
  d.setLabelText(Label);
  d.setTextValue(Text);
  return Run(d, Ok) ? d.textValue() : QString();
}

int InputInt(QWidget* Owner, const QString& Title, const QString& Label, int Value, int Min, int Max, int Step,
             bool* Ok) {
  QInputDialog d(Owner);
  d.setInputMode(QInputDialog::IntInput);
  d.setWindowTitle(Title);
  d.setLabelText(Label);
  d.setIntRange(Min, Max);
  d.setIntStep(Step);
  d.setIntValue(Value);
  return Run(d, Ok) ? d.intValue() : Value;
}

double InputDouble(QWidget* Owner, const QString& Title, const QString& Label, double Value, double Min, double Max,
                   int Decimals, bool* Ok) {
  QInputDialog d(Owner);
  d.setInputMode(QInputDialog::DoubleInput);
  d.setWindowTitle(Title);
  d.setLabelText(Label);
  d.setDoubleDecimals(Decimals);
  d.setDoubleRange(Min, Max);
  d.setDoubleValue(Value);
  return Run(d, Ok) ? d.doubleValue() : Value;
}

}  // namespace korvi
