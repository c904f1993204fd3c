#pragma once
// The record of one maintenance operation ("Záznam operace údržby"): created, edited or shown.
// What is done and at which unit prices comes only from the firm's price list (or from an
// operation copied before, priced again by the current list); the terms are added, inserted,
// changed, deleted and marked done one by one, always in ascending order without overlaps, and
// shown as a year chart of decades. The dialog fills the record; its caller writes it.

#include <array>
#include <cstdint>
#include <string>

#include "greenery/Korvi_WCEData.h"
#include "greenery/maintenance/S_UdrzbaOpFile.h"
#include "greenery/maintenance/T_UdrzbaTerminy.h"
#include "ui/T_xForm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QToolButton;

namespace korvi {

class TUdrzbaOpDlg : public TxForm {
public:
  enum TMode { wcematCreate, wcematEdit, wcematShow };
  explicit TUdrzbaOpDlg(QWidget* Owner = nullptr);

  // Shows the operation modally; true and the filled record when confirmed.
  static bool Execute(TUdrzbaOpRec& Rec, const std::string& AreaName, int Mode);

  // Whether the terms may stand so: each begins after the one before it ends.
  static bool TerminyPripustne(const TTerminyArr& Terminy);

  void Setup(const TUdrzbaOpRec& Rec, const std::string& AreaName, int Mode);
  const TUdrzbaOpRec& Record() const { return D; }
  const TTerminyArr& Terminy() const { return FTerminy; }
  // The mode the dialog runs in (a stored terms value it cannot read makes it a view).
  int Mode() const { return FAction; }
  bool OKBtnClick();
  void cbIdentFirmyButtonClick();
  void SelectOperationBtnClick();
  void CopyBtnClick();
  void PasteBtnClick();
  void AddBtnClick();
  void InsertBtnClick();
  void EditBtnClick();
  void DeleteBtnClick();
  void PriznakBtnClick();
  // The clipboard of the copied operation, shared by every dialog of the run.
  static void ClearClipboard();

  QLineEdit* cbIdentFirmy() const { return FFirm; }
  QLineEdit* edNazevFirmy() const { return FFirmName; }
  QComboBox* cbLevel() const { return FLevel; }
  QLineEdit* cisOperation() const { return FOperation; }
  QCheckBox* cbPriceBySlope() const { return FPriceBySlope; }
  QLineEdit* edPriceUM(int I) const { return FPrice[static_cast<std::size_t>(I)]; }
  QSpinBox* edRok() const { return FYear; }
  QSpinBox* CetnostEd() const { return FCetnost; }
  QTableWidget* TerminyGrid() const { return FGrid; }
  // Month 1 to 12.
  QTableWidget* DekadaGrid(int Month) const { return FDekady[static_cast<std::size_t>(Month - 1)]; }
  QPushButton* OKBtn() const { return FOKBtn; }
  QPushButton* CancelBtn() const { return FCancelBtn; }
  QToolButton* SelectOperationBtn() const { return FSelectOperationBtn; }
  QToolButton* PasteBtn() const { return FPasteBtn; }
  QPushButton* AddBtn() const { return FAddBtn; }
  QPushButton* InsertBtn() const { return FInsertBtn; }
  QPushButton* DeleteBtn() const { return FDeleteBtn; }
  QPushButton* EditBtn() const { return FEditBtn; }
  QPushButton* PriznakBtn() const { return FPriznakBtn; }

protected:
  virtual void Warning(const std::string& Text);
  virtual void Info(const std::string& Text);
  virtual bool PickFirm(std::int32_t& Firm);
  virtual bool FirmName(std::int32_t Firm, std::string& Name);
  virtual void ShowFirm(std::int32_t Firm);
  // A price of the firm's operating events chosen from its price list.
  virtual bool PickPrice(std::int32_t Firm, TWCE_IdPriceRec& IdPrice, TWCE_SpecifPriceRec& SpecifPrice);
  // The current price of the identification, when the price list has it.
  virtual bool FindPrice(const TWCE_IdPriceRec& IdPrice, TWCE_SpecifPriceRec& SpecifPrice);
  // The term edited in the terms dialog; true when confirmed.
  virtual bool EditTermin(TTerminRec& Termin);
  // The year and the month of today, and the server's year for a new operation.
  virtual int CurrentYear();
  virtual int CurrentMonth();

private:
  void RefreshFirm();
  void ShowPrice(const TWCE_IdPriceRec& IdPrice, const TWCE_SpecifPriceRec& SpecifPrice);
  void BindOperation();
  void UpdateLinkage();
  void UpdateSlopePrices();
  std::uint16_t ChosenLevel() const;
  void FillGrid();
  void WriteRow(int Row);
  void UpdateTermButtons();
  void PaintDekady();
  // The term of the focused grid row (-1: the header, the empty last row or none).
  int FocusedTerm() const;
  // Takes the changed terms when they may stand; false (a warning shown) when refused.
  bool Accept(const TTerminyArr& Changed);
  void CheckDoneTime(const TTerminRec& Termin);
  void Refuse(const std::string& Text, QWidget* Focus);

  TUdrzbaOpRec D;
  int FAction = wcematCreate;
  std::int32_t FIdentFirm = 0;
  std::int32_t FId = 0;
  TTerminyArr FTerminy;
  // The price identification and its Specif shown (from the record, the price list or the
  // clipboard): what OK stores.
  TWCE_IdPriceRec FShownId;
  TWCE_SpecifPriceRec FShownSpecif;
  std::vector<tWCE_LevelRec> FLevels;
  bool FSlopePriced = false;

  QLineEdit* FIdEdit;
  QLabel* FOrderLabel;
  QLineEdit* FOrderEdit;
  QLineEdit* FAreaName;
  QLineEdit* FFirm;
  QLineEdit* FFirmName;
  QToolButton* FFirmBtn;
  QToolButton* FInfoFirmaBtn;
  QComboBox* FLevel;
  QLineEdit* FOperation;
  QLabel* FOperationText;
  QToolButton* FSelectOperationBtn;
  QCheckBox* FLinkage;
  QLineEdit* FNameCodebook;
  QLineEdit* FValue;
  QGroupBox* FPriceBox;
  QCheckBox* FPriceBySlope;
  std::array<QLineEdit*, 3> FPrice{};
  std::array<QLabel*, 3> FSlopeLabels{};
  QSpinBox* FYear;
  QSpinBox* FCetnost;
  QPlainTextEdit* FComment;
  QLabel* FHistory;
  QTableWidget* FGrid;
  std::array<QTableWidget*, 12> FDekady{};
  QPushButton* FAddBtn;
  QPushButton* FInsertBtn;
  QPushButton* FDeleteBtn;
  QPushButton* FEditBtn;
  QPushButton* FPriznakBtn;
  QToolButton* FCopyBtn;
  QToolButton* FPasteBtn;
  QPushButton* FOKBtn;
  QPushButton* FCancelBtn;
};

}  // namespace korvi
