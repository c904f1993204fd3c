#pragma once
// TfrmBrAdr: the address list. Its "Hledání adresy" command finds an address by its parts and
// moves the list to it; the descriptive-number columns are written in red and the
// orientation-number columns in blue, wherever the user has placed them.

#include "dbaccess/tables/F_Browser.h"

class QAction;

namespace korvi {

class TfrmBrAdr : public TBrowserDlg {
public:
  explicit TfrmBrAdr(QWidget* Owner = nullptr);

  void FindBtnClick();
  QAction* FindBtn() const { return FFindBtn; }
  // The text colour of a cell of the field Field.
  static TColor FieldColor(int Field);

private:
  QAction* FFindBtn = nullptr;
};

}  // namespace korvi
