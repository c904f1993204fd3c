#pragma once
// The record of one firm of operating and capital events ("Záznam firmy pro provozní a
// kapitálové události"): created, edited or shown. The firm's kind decides which of the name of
// a person, IČ, DIČ and birth number apply and which are required; name, IČ and DIČ must be free
// in the table (a firm renamed only in the case of its letters keeps its own name). The dialog
// fills the record; its caller writes it.

#include <cstdint>
#include <string>

#include "base/T_Users.h"
#include "economics/R_WCECodeBookKit.h"
#include "economics/S_WCEFirmFile.h"
#include "ui/T_xForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace korvi {

// What the firm's kind allows and requires.
struct TWCEFirmTypeRule {
  bool NameHint = true;
  bool PersonEnabled = true, PersonRequired = false;
  bool ICAndDICEnabled = true, ICRequired = false;
  bool RCEnabled = true;
};
TWCEFirmTypeRule WCEFirmTypeRule(TCompanyType Type);

// The checks of a confirmed firm, in order, stopping at the first failure: Entered is the record
// as the controls give it, PersonText the name field's text, Original the stored firm (edit) and
// Table the table of the uniqueness tests (none: they are skipped). False with the message and
// the object name of the control concerned.
struct TWCEFirmCheckFailure {
  std::string Text;
  std::string Field;
};
bool WCEFirmCheck(TWCEMaskActionType Action, const TWCEFirmRec& Entered, const std::string& PersonText,
                  const TWCEFirmRec& Original, IWCEFirmFile* Table, TWCEFirmCheckFailure& Failure);

class TWCEFirmDlg : public TxForm {
public:
  explicit TWCEFirmDlg(QWidget* Owner = nullptr);
  ~TWCEFirmDlg() override;

  // The firm of the table aFirmName; true and the edited firm when confirmed.
  static bool Execute(TWCEFirmRec& Rec, TWCEMaskActionType aAction, const std::string& aFirmName);

  void Setup(const TWCEFirmRec& Rec, TWCEMaskActionType aAction, const std::string& aFirmName);
  const TWCEFirmRec& Record() const { return D; }
  // The checks and the record; false (the dialog stays, a warning shown) when one fails.
  bool OKBtnClick();
  void TypeChanged();
  void PersonLeft();
  void LastNumBtnClick();
  void FirstFreeNumBtnClick();
  void UniqNumBtnClick();
  void RefreshDocButtons();
  QLineEdit* Field(const char* Name) const;
  QComboBox* TypeBox() const { return FType; }
  QCheckBox* ActiveBox() const { return FActive; }
  QPushButton* OKBtn() const { return FOKBtn; }
  QPushButton* CancelBtn() const { return FCancelBtn; }
  QPushButton* ViewDocBtn() const { return FViewDocBtn; }
  QPushButton* EditDocBtn() const { return FEditDocBtn; }
  QToolButton* FirstFreeBtn() const { return FFirstFreeBtn; }

protected:
  virtual Ref<IWCEFirmFile> Db();
  virtual void Warning(const std::string& Text);

private:
  void Build();
  TWCEFirmRec FromControls() const;

  TWCEFirmRec D;
  TWCEMaskActionType FAction = wcematCreate;
  std::string FFirmName;
  TUserName FPersonName;
  bool FPersonEdited = false;
  Ref<IWCEFirmFile> DB;
  QTabWidget* FPages = nullptr;
  QComboBox* FType = nullptr;
  QCheckBox* FActive = nullptr;
  QPlainTextEdit* FComment = nullptr;
  QToolButton* FFirstFreeBtn = nullptr;
  QToolButton* FLastNumBtn = nullptr;
  QToolButton* FUniqNumBtn = nullptr;
  QToolButton* FWebBtn = nullptr;
  QPushButton* FViewDocBtn = nullptr;
  QPushButton* FEditDocBtn = nullptr;
  QPushButton* FOKBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
};

}  // namespace korvi
