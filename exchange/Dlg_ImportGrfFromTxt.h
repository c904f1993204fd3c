#pragma once
// TImportGrfFromTxtDlg: "Import bodového pole z textového souboru". The user names a text file of
// surveyed points, its separator (a character or its code), coordinate system and unit, the level
// of the active file the points go to and whether they are joined into a line or an area; Start
// checks the choices and runs the import (TPointFieldImport). The choices and the templates'
// attributes are kept in the session's configuration store.

#include <string>

#include "exchange/PointFieldImport.h"
#include "ui/T_xForm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class QLabel;

namespace korvi {

class TImportGrfFromTxtDlg : public TxForm {
  Q_OBJECT
public:
  TImportGrfFromTxtDlg(QWidget* Owner, TPointFieldSite Site, bool aTestovatExistenciPrimarniDB,
                       bool aZakazVrstvySPrimarniDB);
  ~TImportGrfFromTxtDlg() override;

  // The dialog over the program's site, modal; the flags ask before and refuse levels with a
  // primary database.
  static void Execute(bool aTestovatExistenciPrimarniDB, bool aZakazVrstvySPrimarniDB);

  // Controls, by their design names.
  QLineEdit* fneVstup;
  QToolButton* fneVstupButton;
  QPushButton* btnStart;
  QRadioButton* rbtZnak;
  QRadioButton* rbtAscii;
  QLineEdit* edtSepar;
  QSpinBox* edtAscii;
  QLineEdit* edtDecimal;
  QComboBox* cmbTypSour;
  QComboBox* cmbPresnost;
  QCheckBox* chbXY;
  QCheckBox* chbOprID;
  QSpinBox* edtPocID;
  QComboBox* cmbLevel;
  QLabel* LbSpecifikace;
  QSpinBox* edtSpecifikace;
  QCheckBox* chbSpojit;
  QGroupBox* grpSpojit;
  QRadioButton* rbtLinie;
  QRadioButton* rbtPlocha;
  QCheckBox* chbNevytvaretBody;
  QPushButton* sbtBod;
  QPushButton* sbtLinie;
  QPushButton* sbtPlocha;
  QPushButton* btnKonec;
  QWidget* grpParams;

  TPointFieldImport& Import() { return FImport; }

  // The handlers.
  void FormShow();
  void btnStartClick();
  void chbSpojitClick();
  void rbtLinieClick();
  void rbtZnakClick();
  void chbOprIDClick();
  void cmbTypSourChange();
  void sbtBodClick(int Tag);
  // The stored choices (read when shown, written when closed).
  void RestoreOptions();
  void StoreOptions();
  // The options of a run as the controls give them.
  TPointFieldOptions Options() const;

protected:
  void AfterShow() override;
  void hideEvent(QHideEvent* Event) override;
  virtual void ShowWarning(const std::string& Text);
  virtual void ShowError(const std::string& Text);
  virtual bool AskQuestion(const std::string& Text);

private:
  void Build();
  bool CheckTargetLevel();
  std::uint16_t ChosenLevel() const;
  std::string OptionsSection();

  TPointFieldSite FSite;
  TPointFieldImport FImport;
  bool FTestovatExistenciPrimarniDB = false;
  bool FZakazVrstvySPrimarniDB = false;
  bool FShown = false;
};

}  // namespace korvi
