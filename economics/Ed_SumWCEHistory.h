#pragma once
// "Sumární výsledky": the total prices of the listed events summed by layer, shown in a small grid
// with the grand total, and printed as an HTML report. The history browsers compute the sums and
// open it; the layers' names come from the levels of the vector layer's work file.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/T_xForm.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace korvi {

class IHtmlReport;
class THtmlReport;

// A sum per type and operation: declared with the layer's sums, not filled by the summary.
struct tSumOperationWCE {
  std::uint8_t Typ = 0;
  std::int32_t Operation = 0;
  double Price = 0;
};
using tSumOperationsWCE = std::vector<tSumOperationWCE>;

struct tSumWCE {
  std::uint16_t Level = 0;
  double Price = 0;
  tSumOperationsWCE SumOp;
};
// One entry per layer, in the order the layers were first met.
using tSumLvWCE = std::vector<tSumWCE>;

// Price added to Level's entry; a layer met for the first time gets a new entry at the end.
void SumWCEAdd(tSumLvWCE& Sums, std::uint16_t Level, double Price);
double SumWCETotal(const tSumLvWCE& Sums);

// "Sumární výsledky (" + the type text + ")".
std::string SumWCECaption(const std::string& stTyp);
// A layer's sum in the grid and the report: two decimals, Czech separators.
std::string SumWCEPriceText(double Price);
// "Celkem:"'s value: rounded to two decimals, the fraction not filled with zeros, then " Kč".
std::string SumWCETotalText(double Total);

// The layer's short name from the levels of the vector layer's work file (empty without one).
std::string SumWCELevelName(std::uint16_t Level);

// The report's body: heading, today's date, the table of layers and the grand total. Names and
// the caption are encoded, so a layer named with mark-up stays text.
void SumWCEReportLines(IHtmlReport& Report, const std::string& Caption, const std::string& Date,
                       const tSumLvWCE& Sums, double Celkem,
                       const std::function<std::string(std::uint16_t)>& LevelName);

class TSumWCEHistoryDlg : public TxForm {
  Q_OBJECT
public:
  explicit TSumWCEHistoryDlg(QWidget* Owner = nullptr);

  // The summary of the sums SumWCE with the grand total Celkem, the type text in the caption.
  static void Execute(const std::string& stTyp, const tSumLvWCE& SumWCE, double Celkem);
  // Keeps the values and fills the grid and the total.
  void Setup(const std::string& stTyp, const tSumLvWCE& SumWCE, double Celkem);

  void TiskClick();

  QTableWidget* Grid() const { return FGrid; }
  QLabel* CelkemLabel() const { return FCelkemLbl; }
  QPushButton* TiskBtn() const { return FTisk; }
  QPushButton* NavratBtn() const { return FNavrat; }

  // The layer's name (the work file's levels in the program, a double in the tests).
  std::function<std::string(std::uint16_t)> LevelName;

protected:
  // Shows the finished report in the report window; tests look at it instead.
  virtual void ShowReport(THtmlReport& Report);

private:
  std::string FstTyp;
  tSumLvWCE FSumWCE;
  double FCelkem = 0;
  QTableWidget* FGrid = nullptr;
  QLabel* FCelkemLbl = nullptr;
  QPushButton* FTisk = nullptr;
  QPushButton* FNavrat = nullptr;
};

}  // namespace korvi
