#pragma once
// The small dialogs of the register's lists: the search of a parcel by its number
// ("Hledání parcely"), of a title deed by its number ("Hledání listu vlastnictví"), and the
// entitled persons of a title deed ("Oprávněné osoby na listu vlastnictví").

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>

#include <cstdint>
#include <string>
#include <vector>

#include "base/T_ISKN.h"
#include "layers/cadastre/register/R_IsknRead.h"
#include "ui/T_xForm.h"

namespace korvi {

// The register's cadastral areas for choice: true with the chosen code.
bool SelectKatuze(std::uint32_t& Code);
// The register's cadastral areas for a choice of several: true when confirmed, with the chosen
// areas (empty when the chosen rows could not all be read back).
bool SelectKatuzeMulti(std::vector<tKatuze>& Areas);
// The register's name of an area code; empty when it has none.
std::string IsknKatuzeName(std::uint32_t Code);

class TfrmFindPar : public TxForm {
public:
  explicit TfrmFindPar(QWidget* Owner = nullptr);
  // Areas from the register with the area given; the numbering kind chosen by the user when
  // DruhCisPar is given.
  static bool Execute(std::int32_t KatuzeKod, tPlotID& aPlotID);
  static bool Execute(std::int32_t KatuzeKod, tPlotID& aPlotID, std::uint8_t& DruhCisPar);
  static bool Execute(tPlotID& aPlotID, std::uint8_t& DruhCisPar);

  void FormShow();
  void crcCadButtonClick();
  void OkBtnClick();

  tPlotID FPlotID;
  bool FIskn = true;
  bool FCisDruh = false;
  std::int32_t ChosenCad = 0;
  QLineEdit* crcCad;
  QToolButton* crcCadBtn;
  QSpinBox* numKmen;
  QSpinBox* numPod;
  QSpinBox* numDil;
  QComboBox* cmbDruh;
  QPushButton* OkBtn;
  QPushButton* CancelBtn;

private:
  static bool Run(TfrmFindPar& Dlg, tPlotID& aPlotID);
};

class TfrmFindLV : public TxForm {
public:
  explicit TfrmFindLV(QWidget* Owner = nullptr);
  static bool Execute(std::uint32_t& CadNumber, std::int32_t& LV);
  // The area last confirmed in this run of the program.
  static std::uint32_t& LastCad();

  void FormShow();
  void crcCadButtonClick();
  void OkBtnClick();

  std::uint32_t FCadNumber = 0;
  QLineEdit* crcCad;
  QToolButton* crcCadBtn;
  QSpinBox* numLV;
  QPushButton* OkBtn;
  QPushButton* CancelBtn;
};

class TfrmVlaLV : public TxForm {
public:
  explicit TfrmVlaLV(QWidget* Owner = nullptr);
  static void Execute(const std::string& TelID, std::int32_t LV, std::uint32_t Kat);

  void FormShow();

  std::string FTelID;
  QLabel* sttLV;
  QLabel* sttKat;
  QTextEdit* redVlast;
  QPushButton* sbtZavrit;
};

// The entitled persons of a title deed as the dialog shows them: right "30" first, one per line.
std::string VlaLVText(const std::string& TelID);

}  // namespace korvi
