#pragma once
// The record of one operating or capital event of a map object ("Provozní událost - zakládání"
// and its kin): the firm, the priced operation chosen from the firm's prices, the counts of units,
// the suggested total and the total itself, the financing, the legislative document, the transfers
// of capital events and a comment. The dialog fills the record; its caller writes it.

#include <array>
#include <cstdint>
#include <string>

#include "economics/R_WCECodeBookKit.h"
#include "economics/S_WCEHistoryFile.h"
#include "economics/S_WCEPriceFile.h"
#include "ui/T_xForm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace korvi {

class TcrCodeBook;

using TWCEValuesCodebook = std::array<std::int32_t, 4>;

// The total the counts suggest: by slope class each count at its own price, else every count at
// the first price.
double WCECalculatedTotal(const TWCE_SpecifPriceRec& Price, const TWCE_CountUnitsMeasure& Counts);
// The unit a new event of an object of the kind starts with: items for points, metres for lines
// and arcs, square metres for areas, any unit otherwise.
tWCE_UnitMeasure WCEUnitOfKind(std::uint8_t Kind);
// The unit's text: "[m, m2, ks]", "[m]", "[m2]", "[ks]", "[min]".
const char* WCEUnitText(std::uint8_t Unit);

struct TWCEHistoryCheckFailure {
  std::string Text;
  std::string Field;
  // The total is 0: a question, not a refusal.
  bool AskZeroTotal = false;
};
// The checks of a confirmed event, in order: firm, level of the price, operation, date, total.
bool WCEHistoryCheck(const TWCEHistoryRec& Entered, std::uint16_t ChosenLevel, TWCEHistoryCheckFailure& Failure);

class TWCEHistoryDlg : public TxForm {
public:
  explicit TWCEHistoryDlg(QWidget* Owner = nullptr);
  ~TWCEHistoryDlg() override;

  // Rec carries at least the type and the object (on edit and view the stored event); the three
  // optional values are what the application read from the object's record for a new event.
  static bool Execute(TWCEHistoryRec& Rec, TWCEMaskActionType aAction, const TWCEValuesCodebook* aValuesCodebook,
                      const TWCE_CountUnitsMeasure* aCountUnitsMeasure, const tWCE_UnitMeasure* aUnitMeasure);

  void Setup(const TWCEHistoryRec& Rec, TWCEMaskActionType aAction, const TWCEValuesCodebook* aValuesCodebook,
             const TWCE_CountUnitsMeasure* aCountUnitsMeasure, const tWCE_UnitMeasure* aUnitMeasure);
  const TWCEHistoryRec& Record() const { return D; }
  bool OKBtnClick();
  void FirmBtnClick();
  void OperationBtnClick();
  void TransferClick();
  void CopyClick();
  void PasteClick();
  // Applies the price chosen for the object: refused (warned) when it is of another level or its
  // code-book condition does not hold for the object.
  bool ChoosePrice(const TWCE_IdPriceRec& IdPrice, const TWCE_SpecifPriceRec& SpecifPrice);
  void SetFirm(std::int32_t Firm);
  void SetLegislative(std::int32_t Id);

  QLineEdit* CountEdit(int i) const { return FCount[i]; }
  QLineEdit* PriceEdit(int i) const { return FPrice[i]; }
  QLineEdit* TotalEdit() const { return FTotal; }
  QLineEdit* CalculatedEdit() const { return FCalculated; }
  QLineEdit* DateEdit() const { return FDate; }
  QComboBox* UnitBox() const { return FUnit; }
  QComboBox* LevelBox() const { return FLevel; }
  QTabWidget* Pages() const { return FPages; }
  QWidget* TransferPage() const { return FTransferPage; }
  QPushButton* OKBtn() const { return FOKBtn; }
  QPushButton* CancelBtn() const { return FCancelBtn; }
  QToolButton* PasteBtn() const { return FPasteBtn; }

  // The remembered events of Copy, one per type, for the whole process.
  static void ForgetCopies();

protected:
  virtual void Warning(const std::string& Text);
  virtual bool Question(const std::string& Text);
  virtual bool PickFirm(std::int32_t& Firm);
  virtual bool FirmName(std::int32_t Firm, std::string& Name);
  virtual bool PickPrice(std::uint8_t WCEType, std::int32_t Firm, std::uint16_t Level, TWCE_IdPriceRec& IdPrice);
  virtual bool FindPrice(std::uint8_t WCEType, const TWCE_IdPriceRec& IdPrice, TWCEPriceRec& Rec);

private:
  void Build();
  void ApplyPrice(const TWCE_IdPriceRec& I, const TWCE_SpecifPriceRec& S);
  void SetupOperationCodeBook();
  void RefreshCodeBookPart();
  void SlopeChanged();
  void UnitChanged();
  void Recalculate();
  void MaintainableRule();
  std::uint16_t ChosenLevel() const;
  double Number(QLineEdit* E) const;

  TWCEHistoryRec D;
  TWCEMaskActionType FAction = wcematCreate;
  std::int32_t FIdentFirm = 0;
  std::int32_t FLegislative = 0;
  TGrfIdt FIdt;
  std::uint8_t FWCEType = WCETypeOperating;
  bool FHasValues = false;
  TWCEValuesCodebook FValuesCodebook{};
  bool FSlopeShown = true;

  QTabWidget* FPages = nullptr;
  QLabel* FIdtText = nullptr;
  QLabel* FOrderLabel = nullptr;
  QLineEdit* FOrder = nullptr;
  QLineEdit* FFirm = nullptr;
  QToolButton* FFirmBtn = nullptr;
  QLineEdit* FFirmName = nullptr;
  QPushButton* FFirmInfoBtn = nullptr;
  QComboBox* FLevel = nullptr;
  TcrCodeBook* FOperation = nullptr;
  QCheckBox* FLinkage = nullptr;
  QComboBox* FCodeBook = nullptr;
  TcrCodeBook* FValue = nullptr;
  QPushButton* FOperationBtn = nullptr;
  QLineEdit* FDate = nullptr;
  QLineEdit* FTime = nullptr;
  QLineEdit* FPerformer = nullptr;
  QLineEdit* FPohyb = nullptr;
  QGroupBox* FPriceBox = nullptr;
  QGroupBox* FCountBox = nullptr;
  QLineEdit* FPrice[3] = {};
  QLineEdit* FCount[3] = {};
  QLabel* FPriceLabel[3] = {};
  QLabel* FCountLabel[3] = {};
  QCheckBox* FSlope = nullptr;
  QComboBox* FUnit = nullptr;
  QLineEdit* FTotal = nullptr;
  QLineEdit* FCalculated = nullptr;
  QPushButton* FTransferBtn = nullptr;
  TcrCodeBook* FSourceFinance = nullptr;
  QLineEdit* FDoc = nullptr;
  QToolButton* FDocBtn = nullptr;
  QLineEdit* FDocSpecif = nullptr;
  TcrCodeBook* FDocType = nullptr;
  QLineEdit* FDocDate = nullptr;
  QPushButton* FDocInfoBtn = nullptr;
  QPushButton* FDocDeleteBtn = nullptr;
  QWidget* FTransferPage = nullptr;
  QLineEdit* FTransferEU = nullptr;
  QLineEdit* FMaintainable = nullptr;
  QLabel* FMaintainableLabel = nullptr;
  QLineEdit* FTransferOther = nullptr;
  QPlainTextEdit* FComment = nullptr;
  QLineEdit* FHistory[4] = {};
  QPushButton* FOKBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
  QToolButton* FCopyBtn = nullptr;
  QToolButton* FPasteBtn = nullptr;
};

}  // namespace korvi
