#pragma once
// "Nastavení záznamu provozní či kapitálové události": the values a batch run gives every new
// event of one level (type, firm and price, date, performer, financing, document, comment). It
// has no counts or totals: those come from each object.

#include <cstdint>
#include <string>

#include "economics/R_WCEBatch.h"
#include "economics/S_WCEPriceFile.h"
#include "ui/T_xForm.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace korvi {

class TcrCodeBook;

struct TWCEPresetCheckFailure {
  std::string Text;
  std::string Field;
  int Page = 0;
};
// The checks of a confirmed preset, in order: firm, level, operation, date.
bool WCEPresetCheck(const TPresetWCEHistoryRec& Rec, std::uint16_t Level, TWCEPresetCheckFailure& Failure);

class TPresetWCEHistoryDlg : public TxForm {
public:
  explicit TPresetWCEHistoryDlg(QWidget* Owner = nullptr);

  // Rec's level (IdPrice.Level) is the preset's; a preset without a firm starts at today. On OK
  // Rec gets what was entered.
  static bool Execute(TPresetWCEHistoryRec& Rec);

  void Setup(const TPresetWCEHistoryRec& Rec);
  // The entered preset; false (warned, the field focused) when a check fails.
  bool OKBtnClick();
  const TPresetWCEHistoryRec& Record() const { return FRec; }
  void FirmBtnClick();
  void OperationBtnClick();
  void DocBtnClick();
  // Applies the chosen price: refused (warned) when it is of another level.
  bool ChoosePrice(const TWCE_IdPriceRec& IdPrice, const TWCE_SpecifPriceRec& SpecifPrice);
  void SetFirm(std::int32_t Firm);
  void SetLegislative(std::int32_t Id);

  QRadioButton* CapitalBtn() const { return FCapital; }
  QRadioButton* OperatingBtn() const { return FOperating; }
  QLineEdit* DateEdit() const { return FDate; }
  QLineEdit* PohybEdit() const { return FPohyb; }
  QPushButton* OKBtn() const { return FOKBtn; }
  QTabWidget* Pages() const { return FPages; }

protected:
  virtual void Warning(const std::string& Text);
  virtual bool PickFirm(std::int32_t& Firm);
  virtual bool FirmName(std::int32_t Firm, std::string& Name);
  virtual bool PickPrice(std::uint8_t WCEType, std::int32_t Firm, std::uint16_t Level, TWCE_IdPriceRec& IdPrice);
  virtual bool FindPrice(std::uint8_t WCEType, const TWCE_IdPriceRec& IdPrice, TWCEPriceRec& Rec);
  virtual bool PickLegislative(std::int32_t& Id);

private:
  void Build();
  void TypeChanged();
  std::uint8_t ChosenType() const;

  TPresetWCEHistoryRec FRec;
  std::int32_t FIdentFirm = 0;
  std::int32_t FLegislative = 0;
  std::uint16_t FLevel = 0;

  QTabWidget* FPages = nullptr;
  QRadioButton* FOperating = nullptr;
  QRadioButton* FCapital = nullptr;
  QLineEdit* FFirm = nullptr;
  QLineEdit* FFirmName = nullptr;
  QToolButton* FFirmBtn = nullptr;
  QLineEdit* FLevelText = nullptr;
  TcrCodeBook* FOperation = nullptr;
  QCheckBox* FLinkage = nullptr;
  QLineEdit* FCodeBook = nullptr;
  QLineEdit* FValue = nullptr;
  QPushButton* FOperationBtn = nullptr;
  QLineEdit* FDate = nullptr;
  QLineEdit* FPerformer = nullptr;
  QLineEdit* FPohyb = nullptr;
  TcrCodeBook* FSourceFinance = nullptr;
  QLineEdit* FDoc = nullptr;
  QToolButton* FDocBtn = nullptr;
  QLineEdit* FDocSpecif = nullptr;
  QLineEdit* FPrice[3] = {};
  QCheckBox* FSlope = nullptr;
  QPlainTextEdit* FComment = nullptr;
  QPushButton* FOKBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
  TWCE_SpecifPriceRec FSpecif;
};

}  // namespace korvi
