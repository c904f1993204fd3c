#pragma once
// Qt's small input boxes as the program asks with them: sized so that their whole title shows,
// which the window manager would otherwise cut to the box's narrow width, and with Czech buttons
// whether or not Qt's own catalogue is there.

#include <QLineEdit>
#include <QString>

class QInputDialog;
class QWidget;

namespace korvi {

// Widens an input box to the width of its title, the title bar's buttons included.
void FitInputTitle(QInputDialog& Dialog);

// One line of text (Mode gives a password field); Ok tells whether the user confirmed.
QString InputText(QWidget* Owner, const QString& Title, const QString& Label, QLineEdit::EchoMode Mode,
                  const QString& Text, bool* Ok);
// Several lines of text.
QString InputMultiLineText(QWidget* Owner, const QString& Title, const QString& Label, const QString& Text, bool* Ok);
int InputInt(QWidget* Owner, const QString& Title, const QString& Label, int Value, int Min, int Max, int Step,
             bool* Ok);
double InputDouble(QWidget* Owner, const QString& Title, const QString& Label, double Value, double Min, double Max,
                   int Decimals, bool* Ok);

}  // namespace korvi
