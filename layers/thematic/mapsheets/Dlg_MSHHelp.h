#pragma once
// TMSHHelpDlg ("Klad mapových listů"): how the sheets of the grid divide a base sheet and how
// they are numbered, drawn as a picture in a scrollable window; Esc closes it.

#include <QImage>

#include "ui/T_xForm.h"

namespace korvi {

class TMSHHelpDlg : public TxForm {
public:
  explicit TMSHHelpDlg(QWidget* Owner = nullptr);
  static void Execute();
  // The picture: a base sheet with its 1:5000 sheets numbered and one of them divided further.
  static QImage LayoutPicture();
};

}  // namespace korvi
