#pragma once
// The dialog "Aktualizace cen oblastí údržby": the maintenance operations of the work file brought
// up to the price list of the operating events, for every price of the list or for the prices
// the user picks from it.

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "ui/T_xForm.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace korvi {

class TAktCenUdrzbaDlg : public TxForm {
public:
  explicit TAktCenUdrzbaDlg(QWidget* Owner);
  ~TAktCenUdrzbaDlg() override;

  QGroupBox* ZaznamyBox;
  QLabel* PocetVybranychLb;
  QLabel* PocetVybranychNumLb;
  QPushButton* SeznamCenBtn;
  QCheckBox* chbVsechno;
  QPushButton* CancelBtn;
  QPushButton* StartBtn;

  static void Execute();
  // The choice of prices of the price list (the list's own multiple choice unless replaced).
  static std::function<bool(std::set<std::string>& Sele)> ChoosePrices;

  void chbVsechnoClick();
  void SeznamCenBtnClick();
  void StartBtnClick();
  // The operations changed by the last run and the lines it logged.
  std::int32_t Pocet() const { return FPocet; }
  const std::vector<std::string>& Log() const { return FLog; }

protected:
  void AfterShow() override;
  void hideEvent(QHideEvent* Event) override;

private:
  void Build();
  void UpdateStartBtn();
  std::string Section();

  std::set<std::string> FSele;
  std::int32_t FPocet = 0;
  std::vector<std::string> FLog;
  bool FShown = false;
};

}  // namespace korvi
