#pragma once
// The company editor: shows, creates and edits one company of a code book and returns it to the
// caller, which writes it. What is required or may repeat follows the code book's settings; the
// checks on confirmation run against the company table the caller writes through. Beside it the
// question before a company is deleted, which also offers a company that takes over the
// references to the deleted one.

#include <cstdint>
#include <functional>
#include <string>

#include <QDialog>

#include "base/T_Common.h"
#include "economics/R_AresData.h"
#include "economics/S_CompanyFile.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QDateEdit;
class QFormLayout;

namespace korvi {

// What the type of a company allows and requires in the editor.
struct TCompanyTypeRule {
  bool NameHint = true;
  bool PersonEnabled = true, PersonRequired = false;
  bool ICEnabled = true, ICRequired = false;
  bool DICEnabled = true;
  bool BirthEnabled = true;
};
TCompanyTypeRule CompanyTypeRule(TCompanyType Type, const TRequiredFieldsRec& Required);

// The company name made from a person's name: "Novák Jan", or the one part that is set.
std::string CompanyNameFromPerson(const TUserName& Person);
// The tax number offered for an empty field: "CZ" and the birth number or the IČ by the type.
std::string CompanyDefaultDIC(TCompanyType Type, const std::string& RC, const std::string& IC);
// A postcode typed in any spacing as the table keeps it ("602 00"); false for one that is not
// empty and not five digits. An empty postcode stays empty.
bool CompanyPostcode(const std::string& Typed, std::string& Stored);

// The pages of the editor, for the field a failed check shows.
enum TCompanyPage { cpGeneral, cpBank, cpComment, cpHistory };

struct TCompanyCheckFailure {
  std::string Text;
  TCompanyPage Page = cpGeneral;
  std::string Field;  // the object name of the control that gets the focus
};

// What the editor checks on confirmation, in order, stopping at the first failure. Entered is
// the record as the controls give it (the IČ is normalised here: blanks removed, a short number
// padded with zeros when the duplicate test applies). AskGenerateId answers the question of an
// empty id; Table is the company table of the duplicate tests (none: they are skipped).
struct TCompanyCheckInput {
  TMaskActionType Action = matCreate;
  TAppCompanyRec Book;
  bool IdVisible = false;
  bool PersonEdited = false;  // the person-name text was typed rather than composed
  std::string PersonText;     // the text of the person-name field
  std::string PSCText;        // the postcode field as typed
  TCompanyRec Original;
};
bool CheckCompany(const TCompanyCheckInput& In, TCompanyRec& Entered, ICompanyFile* Table,
                  const std::function<bool()>& AskGenerateId, TCompanyCheckFailure& Failure);

// The rights of the company code books.
std::string CompanyRight(const char* Kind, const std::string& CodeBook);  // Kind: "Show" or "Edit"

// The address of the business register's query service (scheme and host), a setting of this
// installation that the application server keeps; empty while it is not set (the lookup then
// says so). Only an http or https address is taken.
std::string AresServiceAddress();
// Stores the address (an empty text clears it); false, nothing stored, for another address or
// without the application server.
bool SetAresServiceAddress(const std::string& Address);

// The setting of that address: "Adresa služby" with OK and "Návrat"; OK stores it, or warns and
// stays for an address that is not http or https.
class TfrmAresAddress : public QDialog {
  Q_OBJECT
public:
  explicit TfrmAresAddress(QWidget* Owner = nullptr);
  static bool Execute();
  // What OK does: true when stored.
  bool Store();
  QLineEdit* Edit() const { return FEdit; }

private:
  QLineEdit* FEdit = nullptr;
};

// The choices behind the editor's buttons beside the street, municipality, part of municipality
// and country, and its bank button. The registers they choose from live in other parts of the
// program, which set them at log-in (the street network's street list, the municipalities' and
// cadastral areas' layers, the code books of the company module's database); a choice that is
// not set, or not Available now, leaves its button disabled.
struct TCompanyPicker {
  std::function<bool()> Available;
  // The field's text in; true with the chosen name.
  std::function<bool(std::string& Name)> Pick;
  bool Usable() const { return Pick && (!Available || Available()); }
};
struct TCompanyBankPicker {
  std::function<bool()> Available;
  // The bank of Bank.Code is the start; true with the chosen bank.
  std::function<bool(TBankRec& Bank)> Pick;
  bool Usable() const { return Pick && (!Available || Available()); }
};
struct TCompanyPickers {
  TCompanyPicker Street, Village, District, Country;
  TCompanyBankPicker Bank;
};
TCompanyPickers& CompanyPickers();

// The subjects a business-register query found, as a sortable list to pick one from.
class TfrmAres : public QDialog {
  Q_OBJECT
public:
  TfrmAres(QWidget* Owner, const TAresSubjects& Subjects);
  // True with the subject of the focused row when confirmed.
  static bool Execute(const TAresSubjects& Subjects, tSubData& Chosen);
  bool Chosen(tSubData& Subject) const;
  QTreeWidget* List() const { return FList; }
  QPushButton* OkButton() const { return FOk; }
  void HeaderClicked(int Column);

private:
  QTreeWidget* FList = nullptr;
  QPushButton* FOk = nullptr;
  TAresSubjects FSubjects;
};

// The fields a chosen subject fills in the editor.
void CompanyFromAres(const tSubData& Subject, TCompanyRec& Rec);

class TfrmCompany : public QDialog {
  Q_OBJECT
public:
  TfrmCompany(QWidget* Owner, TMaskActionType Action, const TAppCompanyRec& Book, ICompanyFile* Table);

  // On confirmation Rec receives the edited company and Repair the state of "Přečíslovat
  // záznamy". Without the action's right: a warning and false.
  static bool Execute(TMaskActionType Action, const TAppCompanyRec& Book, ICompanyFile* Table, TCompanyRec& Rec,
                      bool* Repair = nullptr);

  void SetRecord(const TCompanyRec& Rec);
  // The checks and the stored record; false (the dialog stays) after a failed check's warning.
  bool Accept(TCompanyRec& Rec);
  void ApplyTypeRule();
  void PersonLeft();
  void DicEntered();
  bool RepairChecked() const;
  // The business-register search of the name or the IČ.
  void FindInAres();
  // The buttons beside the fields: the chosen name replaces the field's text (caret at its end,
  // focus on the field); the chosen bank fills the bank's name and code and the focus goes to
  // the account number.
  void PickInto(const char* Field, const TCompanyPicker& Picker);
  void PickBank();
  QPushButton* Button(const char* Name) const;

  QLineEdit* Field(const char* Name) const;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // The question of the empty id (a box in the program).
  virtual bool AskGenerateId();
  // The choice among the subjects found (the search dialog in the program).
  virtual bool ChooseSubject(const TAresSubjects& Subjects, tSubData& Chosen);

private:
  void Build();
  QLineEdit* AddEdit(QFormLayout* Form, const char* Caption, const char* Name, int MaxLength,
                     const char* ButtonName = nullptr);
  TMaskActionType FAction;
  TAppCompanyRec FBook;
  ICompanyFile* FTable;
  TCompanyRec FRec;
  TUserName FPerson;
  bool FPersonEdited = false;
  QTabWidget* FPages = nullptr;
  QComboBox* FType = nullptr;
  QCheckBox* FActive = nullptr;
  QCheckBox* FRepair = nullptr;
  QPlainTextEdit* FComment = nullptr;
  QDateEdit* FBirthday = nullptr;
  QPushButton* FOk = nullptr;
  QPushButton* FCancel = nullptr;
  QPushButton* FClose = nullptr;
  QPushButton* FStamp = nullptr;
  QPushButton* FWeb = nullptr;
  QPushButton* FAres = nullptr;
  QWidget* FLastFocus = nullptr;
};

// The question before a company goes: true for "Ano", with the state of "Existující odkazy
// zaměnit za firmu" and the company that takes over (the deleted one's own id when none was
// chosen). Pick chooses that company (the browser's single selection in the program).
class TfrmRepairCompany : public QDialog {
  Q_OBJECT
public:
  TfrmRepairCompany(QWidget* Owner, const TCompanyRec& Company,
                    std::function<bool(TCompanyRec& Chosen)> Pick);
  static bool Execute(const TCompanyRec& Company, bool& Repair, std::uint32_t& ReplaceId,
                      std::function<bool(TCompanyRec& Chosen)> Pick);
  bool Answer(bool& Repair, std::uint32_t& ReplaceId) const;
  void PickClick();
  QCheckBox* RepairBox() const { return FRepairBox; }
  QLineEdit* CompanyField() const { return FCompanyField; }

private:
  TCompanyRec FCompany;
  std::function<bool(TCompanyRec&)> FPick;
  QCheckBox* FRepairBox = nullptr;
  QLineEdit* FCompanyField = nullptr;
  QPushButton* FPickButton = nullptr;
};

}  // namespace korvi
