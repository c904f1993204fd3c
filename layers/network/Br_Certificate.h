#pragma once
// TBrwCertificateFile: the code book of the certificates of one type (decisions or final
// approvals) in the street network's database. Execute manages it: viewing, editing, adding and
// deleting records and their documents, the changing commands only when opened editable; Select
// lets the street-lap dialog choose one certificate. Deleting a certificate also takes it out of
// the decision lists of the laps, in the same archive step, so no lap keeps a dangling entry.

#include <QAction>

#include <string>

#include "dbaccess/tables/F_Browser.h"
#include "layers/network/S_CertificateFile.h"

namespace korvi {

class TBrwCertificateFile : public TBrowserDlg {
public:
  TBrwCertificateFile(QWidget* Owner, TCertificateType CertificateType, bool Editable);
  ~TBrwCertificateFile() override;

  static void Execute(TCertificateType aCertificateType, bool aEditable);
  // True with the chosen certificate in aRec when the user confirms.
  static bool Select(TCertificateType aCertificateType, TCertificateRec& aRec);

  // The view right and the table; false (told to the user) when either is missing.
  bool Prepare();
  // The list shown modelessly over the prepared table (what Execute shows modally).
  void ShowList();
  // The browser's caption: "Číselník " with the type's name.
  std::string Caption() const;

  void ShowClick();
  void EditClick();
  void AddClick();
  void DeleteClick();
  void DocumentsShowClick();
  void DocumentsEditClick();

  QAction* ShowAct() const { return FShowAct; }
  QAction* EditAct() const { return FEditAct; }
  QAction* AddAct() const { return FAddAct; }
  QAction* DeleteAct() const { return FDeleteAct; }
  QAction* DocumentsShowAct() const { return FDocumentsShowAct; }
  QAction* DocumentsEditAct() const { return FDocumentsEditAct; }
  const Ref<ICertificateFile>& DbFile() const { return FDbFile; }
  TCertificateType CertificateType() const { return FCertificateType; }

protected:
  void UpdateActions() override;
  // The seams of the commands (the tests answer them).
  virtual bool RunCertificate(TMaskActionType ActionType, TCertificateRec& Rec);
  virtual bool AskQuestion(const std::string& Text);
  virtual void ShowWarning(const std::string& Text);
  virtual void ShowError(const std::string& Text);
  virtual void RunDocuments(bool Editable);

  // Binding around the run: the type's filter and the search constant.
  TWizardFields TypeWizards() const;
  bool ApplyTypeFilter();
  void RemoveTypeFilter();

private:
  // The focused certificate read from the table; false without a row or when it cannot be read
  // (Messages: told).
  bool FocusedCertificate(TCertificateRec& Rec, bool Messages);
  std::int32_t FocusedDocuments();
  void AfterWrite(const TCertificateRec& Rec);
  std::string DatabaseName() const;
  std::string TableText() const;

  TCertificateType FCertificateType;
  bool FEditable;
  Ref<ICertificateFile> FDbFile;
  bool FFiltered = false;
  QAction *FShowAct, *FEditAct, *FAddAct, *FDeleteAct, *FDocumentsShowAct, *FDocumentsEditAct;
};

}  // namespace korvi
