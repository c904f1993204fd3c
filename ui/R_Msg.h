#pragma once
// The message routines through which every part of the system talks to the user: error, warning,
// information, a yes/no question and a yes/no/cancel question, shown in one modal message dialog
// with a small animation and a text in the system's mark-up (ui/R_HtmlText.h). Errors, warnings
// and information are also written to the log. A per-thread silent mode keeps every dialog shut
// (errors and warnings still go to the log, questions answer "no").
//
// A message is a ready text, shown as it stands, or a format with arguments (Format of
// rtl/Format.h): outside text (file names, engine messages) travels as an argument, never as the
// format, and a ready text with a "%" in it is shown and logged unchanged.
//
// A message meant for the user travels through the layers as EMsg; dialog runners catch it and
// show it as an error box.

#include <functional>
#include <string>

#include <QDialog>

#include "rtl/Exceptions.h"
#include "rtl/Format.h"

class QCheckBox;
class QPushButton;
class QTimer;
class QLabel;
class QImage;

namespace korvi {

enum TAniDialogType { dtERR, dtWRN, dtINF, dtATT, dtQST, dtTSQ };
enum TMsgAlign { maLeft, maCenter, maRight };

// Called with the dialog's kind whenever a message dialog opens: the sound manager plays the
// user's dialog sound through it. Empty (no sound) until the sound manager sets it.
using TMessageSoundHook = std::function<void(TAniDialogType Kind)>;
void SetMessageSoundHook(TMessageSoundHook Hook);

// Modal results of the system's dialogs (QDialog::result()).
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

// The silent mode of the calling thread (false at the start of every thread).
bool SilentMode();
void SetSilentMode(bool Value);

// Switches the silent mode of the thread for the life of the object and restores it afterwards.
class TSilentModeScope {
public:
  explicit TSilentModeScope(bool Value = true) : FOld(SilentMode()) { SetSilentMode(Value); }
  ~TSilentModeScope() { SetSilentMode(FOld); }
  TSilentModeScope(const TSilentModeScope&) = delete;
  TSilentModeScope& operator=(const TSilentModeScope&) = delete;

private:
  bool FOld;
};

// A message for the user. The ready-text form keeps Msg as it stands; the other formats it with
// Data (a ready text when Data is empty).
class EMsg : public Exception {
public:
  explicit EMsg(const std::string& Msg) : Exception(Msg) {}
  EMsg(const std::string& Msg, const TVarRecs& Data);
  const std::string& Msg() const { return Message(); }
  // Shows the message with the error box.
  void Show() const;
};

[[noreturn]] void RaiseMsg(const std::string& Text);
[[noreturn]] void RaiseMsg(const std::string& Format, const TVarRecs& Args);

// The application's title, the beginning of every message caption.
std::string ApplicationTitle();
void SetApplicationTitle(const std::string& Title);

// Error, warning and information: a dialog unless silent, and always a log line of level ERR,
// WRN or INF (mark-up included) counted in the log's counters. CountDown > 0 closes the dialog
// after that many seconds. With Args empty, Format is a ready text.
void MessageError(const std::string& Text);
void MessageError(const std::string& Format, const TVarRecs& Args, int CountDown = 0);
void MessageWarning(const std::string& Text);
void MessageWarning(const std::string& Format, const TVarRecs& Args, int CountDown = 0);
void MessageInfo(const std::string& Text);
void MessageInfo(const std::string& Format, const TVarRecs& Args, int CountDown = 0);

// Yes/no question: true for "Ano". Silent: false, and the question is logged as an error.
bool MessageQuestion(const std::string& Text);
bool MessageQuestion(const std::string& Format, const TVarRecs& Args);
// Yes/no/cancel question: false when cancelled ("Zrušit", Esc, the close button); otherwise true
// and Yes tells "Ano" from "Ne". Silent: false and Yes unchanged.
bool MessageQuestion(const std::string& Text, bool& Yes);

// "Nepodařilo se otevřít ..." boxes of the database layer, with the error's text (the layer's
// TJivError gives it through JivErrorText).
void MessageJivOpenError(const std::string& What, const std::string& Database,
                         const std::string& FileName, const std::string& ErrorText);
void MessageJivTableError(const std::string& Database, const std::string& Table,
                          const std::string& ErrorText);

// One line of plain text from mark-up: line breaks become "; ", tags are cut out.
std::string HtmlToLogText(const std::string& Text);

// The message dialog itself: no dialog and false for an empty message, and outside the
// user-interface thread.
bool ShowAniDialog(TAniDialogType Typ, TMsgAlign Align, const std::string& Nadpis,
                   const std::string& Zprava, int CountDown, bool ChkVisible,
                   bool DisableNoWhenChecked, bool& ChkChecked);

// Tracing hooks of the message routines; tracing is not available, they do nothing.
void TraceEnter(const std::string& Name);
std::string TraceLeave(const std::string& Name);
void TrapNotCompiledWarning();

// The two ways dialog runners show what escaped them. ShowDialogException shows an EMsg as it is
// and any other Exception (and std::exception) with the "Neočekávaná chyba v modulu %s!" text;
// ShowUnexpectedException uses that text for every exception, EMsg included.
void ShowDialogException(const std::string& ClassName, const std::exception& E);
void ShowUnexpectedException(const std::string& ClassName, const std::exception& E);

// The message dialog (one per call of ShowAniDialog).
class TAniDialog : public QDialog {
  Q_OBJECT
public:
  explicit TAniDialog(QWidget* Parent = nullptr);
  ~TAniDialog() override;

  bool Execute(TAniDialogType Typ, const std::string& Nadpis, const std::string& Zprava,
               TMsgAlign Align, int CountDown, bool ChkVisible, bool DisableNoWhenChecked,
               bool& ChkChecked);

  // Controls, by their design names.
  QCheckBox* chbShowNext;
  QPushButton* OKBtn;
  QPushButton* NoBtn;
  QPushButton* CancelBtn;
  QTimer* CountDownTimer;
  QWidget* PaintBox;   // the text
  QLabel* Animation;   // the animation strip's current frame

  // Milliseconds of one count-down step (one second).
  static int CountDownInterval;

  TAniDialogType Typ() const { return FTyp; }
  // The message as it is painted (mark-up included).
  const std::string& Text() const { return FText; }
  QFont TextFont() const;
  int YOffset() const { return FYOffset; }
  int CountDown() const { return FCountDown; }

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void reject() override;

private:
  void LayoutDialog();
  void PaintText();
  void CountDownTick();
  void SetOkCountDownCaption();
  void NextFrame();

  TAniDialogType FTyp = dtERR;
  std::string FText;
  TMsgAlign FAlign = maLeft;
  int FCountDown = 0;
  int FYOffset = 0;
  std::string FVerdanaFont;
  std::string FTahomaFont;
  bool FDisableNoWhenChecked = false;
  QImage* FFrames = nullptr;
  int FFrame = 0;
  int FFrameCount = 0;
  QTimer* FAnimTimer = nullptr;
};

}  // namespace korvi
