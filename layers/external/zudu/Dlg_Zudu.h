#pragma once
// TfrmZudu: "Akce ZUDU", the register record of one construction action for viewing or editing:
// its main data, the note and who created and changed it. The dialog edits a copy; the caller
// writes the record when the dialog was confirmed.

#include <string>

#include "layers/external/zudu/S_ZuduDatFile.h"
#include "ui/T_xForm.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace korvi {

class TLayerDsp;

class TfrmZudu : public TxForm {
public:
  TfrmZudu(QWidget* Owner, TLayerDsp* Layer, const TZuduDatRec& Rec, bool Edit);

  // Shows Rec; with Edit the record may be changed: true and Rec changed when confirmed.
  static bool Execute(TLayerDsp* Layer, TZuduDatRec& Rec, bool Edit);

  const TZuduDatRec& Record() const { return FRec; }
  // "OK": takes the controls into the copy and closes; a missing name keeps the dialog open.
  void OKBtnClick();

  // Controls, by their design names.
  QTabWidget* pgcAkce;
  QLineEdit* edtEc;
  QLineEdit* edtNazev;
  QSpinBox* edtRok;
  QDateEdit* edtDatumPrevzeti;
  QLineEdit* edtInv;
  QLineEdit* cmbKat;
  QToolButton* sbtKat;
  QSpinBox* edtPorCislo;
  QComboBox* cmbKindLocation;
  QSpinBox* edtArchCislo;
  QDateEdit* edtDatumRealizace;
  QPlainTextEdit* CommentEdi;
  QLineEdit* CreationUserEdi;
  QLineEdit* CreationDateEdi;
  QLineEdit* UpdateUserEdi;
  QLineEdit* UpdateDateEdi;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

protected:
  // The information the dialog gives (the tests catch it).
  virtual void ShowInfo(const std::string& Text);

private:
  void Fill();

  TLayerDsp* FLayer;
  TZuduDatRec FRec;
  bool FEdit;
};

}  // namespace korvi
