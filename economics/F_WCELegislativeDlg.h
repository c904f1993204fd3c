#pragma once
// The record of one legislative document of operating and capital events ("Legislativní dokument
// pro provozní a kapitálové události"): its number, designation, type, date of processing and
// firm. Number and designation are required and must be free in the table; a document without
// a firm is stored only when the user confirms it. The dialog fills the record; its caller writes
// it.

#include <cstdint>
#include <string>

#include "economics/R_WCECodeBookKit.h"
#include "economics/S_WCELegislativeFile.h"
#include "ui/T_xForm.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace korvi {

class TcrCodeBook;
class TcrDateEdit;

struct TWCELegislativeCheckFailure {
  std::string Text;
  std::string Field;
};
// The checks of a confirmed document before the firm's question, in order; Original is the stored
// document (edit), Table the table of the uniqueness tests (none: skipped). NoFirmQuestion: the
// document has no firm, which the user is to confirm.
enum TWCELegislativeCheck { wlcFailed, wlcAsk, wlcOk };
TWCELegislativeCheck WCELegislativeCheck(TWCEMaskActionType Action, const TWCELegislativeRec& Entered,
                                         const TWCELegislativeRec& Original, IWCELegislativeFile* Table,
                                         bool FirmConfirmed, TWCELegislativeCheckFailure& Failure);

class TWCELegislativeDlg : public TxForm {
public:
  explicit TWCELegislativeDlg(QWidget* Owner = nullptr);
  ~TWCELegislativeDlg() override;

  static bool Execute(TWCELegislativeRec& Rec, TWCEMaskActionType aAction, const std::string& aLegName);

  void Setup(const TWCELegislativeRec& Rec, TWCEMaskActionType aAction, const std::string& aLegName);
  const TWCELegislativeRec& Record() const { return D; }
  bool OKBtnClick();
  void FirmBtnClick();
  void SetFirm(std::int32_t Firm);
  void RefreshDocButtons();
  void LastNumBtnClick();
  void FirstFreeNumBtnClick();
  void UniqNumBtnClick();
  QLineEdit* IdEdit() const { return FId; }
  QLineEdit* SpecifEdit() const { return FSpecif; }
  TcrCodeBook* TypeBox() const { return FTyp; }
  TcrDateEdit* DateEdit() const { return FDatum; }
  QPushButton* OKBtn() const { return FOKBtn; }

protected:
  virtual Ref<IWCELegislativeFile> Db();
  virtual void Warning(const std::string& Text);
  virtual bool Question(const std::string& Text);
  virtual bool PickFirm(std::int32_t& Firm);
  virtual bool FirmName(std::int32_t Firm, std::string& Name);

private:
  void Build();
  TWCELegislativeRec FromControls() const;

  TWCELegislativeRec D;
  TWCEMaskActionType FAction = wcematCreate;
  std::string FLegName;
  std::int32_t FIdentFirm = 0;
  Ref<IWCELegislativeFile> DB;
  QTabWidget* FPages = nullptr;
  QLineEdit* FId = nullptr;
  QToolButton* FFirstFreeBtn = nullptr;
  QToolButton* FLastNumBtn = nullptr;
  QToolButton* FUniqNumBtn = nullptr;
  QLineEdit* FSpecif = nullptr;
  TcrCodeBook* FTyp = nullptr;
  TcrDateEdit* FDatum = nullptr;
  QLineEdit* FFirm = nullptr;
  QLineEdit* FFirmName = nullptr;
  QToolButton* FFirmBtn = nullptr;
  QPushButton* FFirmInfoBtn = nullptr;
  QPlainTextEdit* FComment = nullptr;
  QLineEdit* FHistory[4] = {};
  QPushButton* FViewDocBtn = nullptr;
  QPushButton* FEditDocBtn = nullptr;
  QPushButton* FOKBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
};

}  // namespace korvi
