#pragma once
// TfrmCertificate: "Údaje osvědčení", one certificate (a decision or a final approval) shown,
// edited or created: its reference number, issuing authority and division, description, place,
// date of issue, comment and history, with the documents linked to it. The dialog works on a copy
// of the record; the caller writes it when the dialog was confirmed. Showing needs the right
// Tools\Stn\ShowStreetlap, editing and creating Tools\Stn\EditStreetlap.

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>

#include "base/T_Common.h"
#include "layers/network/S_CertificateFile.h"
#include "ui/T_xForm.h"

namespace korvi {

class TfrmCertificate : public TxForm {
public:
  TfrmCertificate(QWidget* Owner, TMaskActionType ActionType, const TCertificateRec& Rec);

  // Runs the dialog over Rec; true (and Rec takes the dialog's values) when confirmed with OK.
  static bool Execute(TMaskActionType aActionType, TCertificateRec& aRec);
  // The stored certificate of that type and identifier, read-only.
  static void View(TCertificateType aCertificateType, std::uint32_t aId);
  // The table of the certificates in the network's database, or the raised message of its failure.
  static Ref<ICertificateFile> OpenTable(const std::string& TypeGenitive);

  bool ShowModalEx() override;
  void BeforeShowModal() override;
  bool ModalResultOk(int ModalResult) override;
  // "OK": the checks of the values; true lets the dialog close.
  bool FormCloseQuery();
  void mniDocumentsShowClick();

  const TCertificateRec& Record() const { return FRec; }
  TMaskActionType ActionType() const { return FActionType; }

  QTabWidget* pgcCertificate;
  QWidget *sbxCommon, *sbxComment, *sbxHistory;
  QLineEdit* edtReferenceNumber;
  QLineEdit* dedDate;
  QComboBox* edAuthority;
  QComboBox* edDivision;
  QLineEdit* edtPlace;
  QLineEdit* edtDescription;
  QPlainTextEdit* memComment;
  QLabel *lblUpdateUserName, *lblLastUpdate, *lblCreationUserName, *lblCreationDate;
  QLineEdit *edtCreationUserName, *edtUpdateUserName, *dedCreationTime, *dedUpdateTime, *tedCreationTime,
      *tedUpdateTime;
  QPushButton *sbtClose, *sbtOK, *sbtCancel;
  QToolBar* tlbTools;
  QAction* mniDocumentsShow;

protected:
  // The dialog's refusals and errors (the tests catch them).
  virtual void ShowWarning(const std::string& Text);
  virtual void ShowError(const std::string& Text);
  // A certificate of the type with the reference number is stored (false when the table fails,
  // after its error box, which lets the dialog close).
  virtual bool ReferenceExists(const std::string& ReferenceNumber, bool& TableFailed);

private:
  void UpdateControls();
  void Refuse(const std::string& Text, QWidget* Focus);
  void FormShow();
  TGrfIdt DocIdt() const { return CertificateDocIdt(FRec.CertificateType, FRec.Id); }

  TMaskActionType FActionType;
  TCertificateRec FRec;
  // The code of each item of the two lists, in their order.
  std::vector<std::int32_t> FAuthorityCodes, FDivisionCodes;
};

// The lines "code=name" of a code list parsed into codes (0 for a non-number) and names.
void StnSplitCodeList(const std::vector<std::string>& Lines, std::vector<std::int32_t>& Codes,
                      std::vector<std::string>& Names);

}  // namespace korvi
