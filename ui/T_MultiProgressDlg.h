#pragma once
// The dialog of the shared progress (ui/R_Progress.h): the bar over all levels, the percentage,
// the times and the message list, with "Přerušit" while the progress runs and "Zavřít",
// "Sestava" and "Uložit jako" at its end.

#include <string>
#include <utility>
#include <vector>

#include "base/T_Common.h"
#include "rtl/DateTime.h"
#include "ui/R_Cursor.h"
#include "ui/T_xForm.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QToolButton;

namespace korvi {

class TMultiProgressDlg : public TxForm {
  Q_OBJECT
public:
  struct TLevel {
    TProgressMode Mode = pmNone;
    double Position = 0;
    int Count = 0;
    std::string Caption;
    std::string TerminateMsg;
  };

  explicit TMultiProgressDlg(QWidget* Owner = nullptr);
  ~TMultiProgressDlg() override;

  QProgressBar* ProgressBar;
  QLabel* PercentLbl;
  QLabel* TimeLbl;
  QWidget* Paint;
  QScrollBar* ScrollBar;
  QPushButton* InterruptBtn;
  QPushButton* sbtClose;
  QPushButton* ReportBtn;
  QToolButton* sbtSave;

  void PushLevel(TProgressMode Mode, int Count, const std::string& Caption, const std::string& TerminateMsg);
  // Pops the innermost level; true when it was the last one.
  bool PopLevel();
  void Increment(double Step);
  void SetTo(double Value);
  // Adds a message of the list (mark-up), measured for the list's width.
  void AddMessage(const std::string& Text);
  // Updates caption, bar, labels and list; at most every 100 ms unless forced.
  void Refresh(bool Force = false);
  // The end state: "Zavřít", "Sestava" and "Uložit jako" until the user closes the dialog.
  void WaitAtEnd();
  // Builds the report of the messages and shows it.
  void ShowReport();
  // Draws the messages on A4 pages of a PDF file.
  bool SaveToPdf(const std::string& FileName);
  // The report's body lines (heading and one paragraph per message) with the icons it refers to.
  std::vector<std::string> ReportLines(std::vector<std::pair<std::string, int>>* Icons = nullptr) const;

  const std::vector<TLevel>& Stack() const { return FStack; }
  bool Showed() const { return FShowed; }
  bool MessageExist() const { return FMessageExist; }
  int MessagesCount() const { return FMessagesCount; }
  const std::vector<std::pair<int, std::string>>& Messages() const { return FMessages; }
  std::string Caption() const;
  // The percentage over all levels (see Refresh).
  double Percent() const;

  // The interrupt handler of "Přerušit".
  void InterruptClick();

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void reject() override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void PaintMessages();
  void Remeasure();
  int MeasureMessage(const std::string& Text) const;
  void UpdateScrollRange();
  void PressDefault();

  std::vector<TLevel> FStack;
  std::vector<std::pair<int, std::string>> FMessages;  // (bottom, text)
  int FMessagesCount = 0;
  bool FMessageExist = false;
  bool FMessageUpdate = false;
  double FTotalCount = 0;
  int FTotalTick = 0;
  TDateTime FStartTime = 0;
  bool FShowed = false;
  TCursor FOldCursor = crDefault;
  int FPaintWidth = 0;
};

}  // namespace korvi
