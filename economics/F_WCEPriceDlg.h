#pragma once
// The record of one price of operating and capital events ("Záznam ceny pro provozní a
// kapitálové události"): the firm, the kind of event, the level, the operation of the level's
// code book, an optional code-book condition and the unit prices (by slope class where the level
// allows). One price exists per kind, firm, level, operation and condition. The dialog fills the
// record; its caller writes it.

#include <cstdint>
#include <string>

#include "economics/R_WCECodeBookKit.h"
#include "economics/R_WCEEntry.h"
#include "economics/S_WCEPriceFile.h"
#include "ui/T_xForm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace korvi {

class TcrCodeBook;

struct TWCEPriceCheckFailure {
  std::string Text;
  std::string Field;
};
// The checks of a confirmed price, in order; Original is the stored price (edit), Table the
// table of the uniqueness test (none: skipped).
bool WCEPriceCheck(TWCEMaskActionType Action, const TWCEPriceRec& Entered, const TWCEPriceRec& Original,
                   IWCEPriceFile* Table, TWCEPriceCheckFailure& Failure);


class TWCEPriceDlg : public TxForm {
public:
  explicit TWCEPriceDlg(QWidget* Owner = nullptr);
  ~TWCEPriceDlg() override;

  static bool Execute(TWCEPriceRec& Rec, TWCEMaskActionType aAction);

  void Setup(const TWCEPriceRec& Rec, TWCEMaskActionType aAction);
  const TWCEPriceRec& Record() const { return D; }
  bool OKBtnClick();
  void LevelOrTypeChanged();
  void LinkageChanged();
  void SlopeChanged();
  void FirmBtnClick();
  void SetFirm(std::int32_t Firm);

  QComboBox* LevelBox() const { return FLevel; }
  QComboBox* CodeBookBox() const { return FCodeBook; }
  QCheckBox* LinkageBox() const { return FLinkage; }
  QCheckBox* SlopeBox() const { return FSlope; }
  QRadioButton* CapitalButton() const { return FCapital; }
  QRadioButton* OperatingButton() const { return FOperating; }
  TcrCodeBook* OperationBox() const { return FOperation; }
  TcrCodeBook* ValueBox() const { return FValue; }
  QLineEdit* PriceEdit(int i) const { return FPrice[i]; }
  QPushButton* OKBtn() const { return FOKBtn; }

protected:
  virtual Ref<IWCEPriceFile> Db();
  virtual void Warning(const std::string& Text);
  virtual bool PickFirm(std::int32_t& Firm);
  virtual bool FirmName(std::int32_t Firm, std::string& Name);

private:
  void Build();
  TWCEPriceRec FromControls() const;
  std::uint16_t ChosenLevel() const;

  TWCEPriceRec D;
  TWCEMaskActionType FAction = wcematCreate;
  std::int32_t FIdentFirm = 0;
  bool FSlopeLocked = false;
  Ref<IWCEPriceFile> DB;
  QTabWidget* FPages = nullptr;
  QLineEdit* FFirm = nullptr;
  QLineEdit* FFirmName = nullptr;
  QToolButton* FFirmBtn = nullptr;
  QPushButton* FFirmInfoBtn = nullptr;
  QRadioButton* FOperating = nullptr;
  QRadioButton* FCapital = nullptr;
  QComboBox* FLevel = nullptr;
  TcrCodeBook* FOperation = nullptr;
  QCheckBox* FLinkage = nullptr;
  QComboBox* FCodeBook = nullptr;
  TcrCodeBook* FValue = nullptr;
  QGroupBox* FPriceBox = nullptr;
  QLineEdit* FPrice[3] = {};
  QLabel* FPriceLabel[3] = {};
  QCheckBox* FSlope = nullptr;
  QPlainTextEdit* FComment = nullptr;
  QLineEdit* FHistory[4] = {};
  QPushButton* FOKBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
};

}  // namespace korvi
