#pragma once
// The dialog "Speciální import objektů z SHP (Lomnov)": the source folder (chosen through the
// folder dialog only), the shapefiles found in it and, on request, in its subfolders, filtered by
// a list of names, their marks, the code page of the attribute tables and the coordinate system
// of the source. OK runs the import of the marked files; the dialog stays open for further runs.

#include <functional>
#include <string>
#include <vector>

#include "greenery/maintenance/R_SpImportShp.h"
#include "ui/T_xForm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QWidget;

namespace korvi {

// The text without blanks around it, with a trailing "/" added when it is not empty.
std::string DirWithDelimiter(const std::string& Text);
// Whether a shapefile's name passes the filter's list of names cut at ";" (an empty list passes all).
bool SpImportNameAccepted(const std::string& FileName, const std::string& Mask);

class TSpImportFromSHPDlg : public TxForm {
public:
  explicit TSpImportFromSHPDlg(QWidget* Owner);
  ~TSpImportFromSHPDlg() override;

  QGroupBox* grbVstup;
  QWidget* pnlDir;
  QLabel* Label2;
  QLabel* Label7;
  QToolButton* AllSpdBtn;
  QToolButton* NoneSpdBtn;
  QToolButton* sbtPrerusNacitani;
  QLineEdit* FileMaskaEd;
  QCheckBox* chbFiltr;
  QCheckBox* chbSubAdr;
  QLineEdit* dreVstup;
  QToolButton* dreVstupBtn;
  QWidget* BtnPanel;
  QPushButton* CancelBtn;
  QPushButton* OKBtn;
  QListWidget* FileChlb;
  QLabel* lblTextEncoding;
  QComboBox* cmbTextEncoding;
  QLabel* Label1;
  QComboBox* cmbCoord;

  static void Execute();

  void dreVstupAfterDialog(const std::string& Name, bool Confirmed);
  void chbFiltrClick();
  void AllSpdBtnClick();
  void NoneSpdBtnClick();
  void sbtPrerusNacitaniClick() { FPrerus = true; }
  void OKBtnClick();
  void GainFileNames(const std::string& Dir);
  // The files of the list, and the marked ones, in list order.
  std::vector<std::string> Files() const;
  std::vector<std::string> MarkedFiles() const;
  // The counters of the last run.
  std::int32_t Pocet() const { return FPocetObjektu; }
  std::int32_t PocetSvaz() const { return FPocetSvaz; }

protected:
  void AfterShow() override;
  void hideEvent(QHideEvent* Event) override;
  // The questions and warnings of OK (tests answer them).
  virtual bool Question(const std::string& Text);
  virtual void Warning(const std::string& Text);
  virtual bool EnsureSession();

private:
  void Build();
  void ChooseFolder();
  void ScanDir(const std::string& Dir, bool& Abort, qint64& Last);
  void EnableList(bool Exists);
  std::string Section();

  bool FPrerus = false;
  bool First = true;
  TCoordType FCoordType = ctJTSK;
  std::int32_t FPocetObjektu = 0;
  std::int32_t FPocetSvaz = 0;
};

}  // namespace korvi
