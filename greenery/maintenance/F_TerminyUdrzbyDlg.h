#pragma once
// The choice of one maintenance term: its first decade in the box "Počátek" and its last in
// "Konec", each a month button and one of that month's three decade buttons. A box whose month
// was not clicked keeps its decade; a term that would end before it starts is refused.

#include <array>

#include "greenery/maintenance/T_UdrzbaTerminy.h"
#include "ui/T_xForm.h"

class QAbstractButton;
class QButtonGroup;
class QGroupBox;
class QPushButton;

namespace korvi {

class TTerminyUdrzbyDlg : public TxForm {
public:
  explicit TTerminyUdrzbyDlg(QWidget* Owner = nullptr);

  // Shows the term modally; true and its new decades (the state kept) when confirmed.
  static bool Nastaveni(TTerminRec& Termin);

  // The state the dialog opens in: every decade button disabled, the term's months and decades
  // pressed.
  void Setup(const TTerminRec& Termin);
  // "OK": the term of the pressed buttons; false (a warning shown, the dialog open) when it ends
  // before it starts.
  bool OkBtnClick();
  const TTerminRec& Termin() const { return FTermin; }

  enum TBoxKind { bkPocatek, bkKonec };
  QAbstractButton* MonthButton(TBoxKind Box, int Month) const;
  // Decade is month * 10 + decade.
  QAbstractButton* DecadeButton(TBoxKind Box, int Decade) const;
  QPushButton* OkBtn() const { return FOkBtn; }
  QPushButton* CancelBtn() const { return FCancelBtn; }

protected:
  virtual void Warning(const std::string& Text);

private:
  struct TBox {
    QGroupBox* Group = nullptr;
    QButtonGroup* Months = nullptr;
    std::array<QPushButton*, 13> MonthBtns{};
    std::array<std::array<QPushButton*, 4>, 13> DecadeBtns{};
    bool MonthClicked = false;
  };
  void BuildBox(TBox& Box, const char* Caption);
  void MonthClick(TBox& Box, int Month);
  void Press(TBox& Box, int Decade);
  // The decade both enabled and pressed; 0 for none.
  static int ChosenDecade(const TBox& Box);

  TBox FBoxes[2];
  TTerminRec FTermin;
  QPushButton* FOkBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
};

}  // namespace korvi
