#pragma once
// TfrmFindAdr ("Hledání adresy"): finds an address by cadastral area and descriptive number, by
// street and orientation number, or by all of them. The names are matched from their start
// without regard to case, the numbers exactly; the areas and streets can be chosen from their
// layers' lists. The dialog reopens with the last search.

#include <string>

#include "layers/thematic/points/S_AdrFile.h"
#include "ui/T_xForm.h"

class QLineEdit;
class QToolButton;
class QPushButton;

namespace korvi {

class TfrmFindAdr : public TxForm {
public:
  explicit TfrmFindAdr(QWidget* Owner = nullptr);
  ~TfrmFindAdr() override;

  // Shows the dialog modally: true with the first address found when it closes with OK.
  static bool Execute(TAddressRec& Rec);

  void cmbCadButtonClick();
  void cmbUliceButtonClick();
  void ClearCadBtnClick();
  void ClearStrBtnClick();
  // The search of the OK button: the dialog closes only when an address was found.
  void sbtOKClick();

  const TAddressRecArray& Found() const { return FAdr; }
  // The last warning shown (empty when none).
  const std::string& LastWarning() const { return FLastWarning; }
  int CadTag() const { return FCadTag; }
  int StreetTag() const { return FStreetTag; }

  QLineEdit* cmbCad = nullptr;
  QLineEdit* cmbUlice = nullptr;
  QLineEdit* edtOri = nullptr;
  QLineEdit* edtPor = nullptr;
  QLineEdit* edtPop = nullptr;
  QLineEdit* edtSpc = nullptr;
  QToolButton* cmbCadBtn = nullptr;
  QToolButton* cmbUliceBtn = nullptr;
  QToolButton* ClearCadBtn = nullptr;
  QToolButton* ClearStrBtn = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

private:
  void Warning(const std::string& Text);
  void LoadStored();
  void SaveStored();

  TAddressRecArray FAdr;
  std::string FLastWarning;
  int FCadTag = 0;
  int FStreetTag = 0;
  bool FLoaded = false;
};

}  // namespace korvi
