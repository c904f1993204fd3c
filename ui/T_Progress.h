#pragma once
// A self-contained progress for one task at a time: an object behind IProgress that owns its own
// dialog "Průběh akce" with a meter (and a second meter for the sub-steps of a multi-step task), a
// hint line with counts and times, and a log with bold, italic and coloured lines that the user
// can save as a log or RTF file. It does not nest; each task creates its own object. Before a
// task is interrupted the user is asked "Chcete skutečně přerušit průběh?".

#include <cstdint>
#include <string>

#include "rtl/DateTime.h"
#include "rtl/Interfaces.h"
#include "ui/T_xForm.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QWidget;

namespace korvi {

class IProgress : public virtual IInterface {
public:
  virtual void PutValue(int Value) = 0;
  virtual int FetchValue() = 0;
  virtual bool FetchInterrupted() = 0;
  virtual std::string FetchTerminateMsg() = 0;
  virtual void PutTerminateMsg(const std::string& Value) = 0;
  virtual std::string FetchCaption() = 0;
  virtual void PutCaption(const std::string& Value) = 0;
  // A task of aMaxCount steps (0 counts as 1).
  virtual void Execute(int aMaxCount, const std::string& aCaption, bool aCanBreak) = 0;
  // A task without a known total; the meter swings back and forth.
  virtual void Execute(const std::string& aCaption, const std::string& aProcessCaption, bool aCanBreak) = 0;
  // A task of aStepCount sub-steps, each started by ExecuteSubProcess.
  virtual void ExecuteMultiple(int aStepCount, const std::string& aCaption, bool aCanBreak) = 0;
  virtual void ExecuteSubProcess(int aMaxCount, const std::string& aProcessCaption) = 0;
  // Waits while the user reads the log (only when it has lines).
  virtual void ShowLog() = 0;
  virtual bool LogIsEmpty() = 0;
  virtual void Terminate() = 0;
  virtual void Increment(int aStep) = 0;
  virtual void IncrementMutliple(int aStep) = 0;
  // A line of the log; "<b>", "<i>", "<u>", "<s>", "<font size= face= color=>" and "<br>" format it.
  virtual void AddMsgToLog(const std::string& aText) = 0;
};

// The states of the dialog (bit flags).
enum TProgressState : std::uint8_t {
  psMultiple = 1,
  psUnknownMaxCount = 2,
  psShowProcessCaption = 4,
  psProcessed = 8,
  psInterrupted = 16,
  psShowLog = 32,
};

class TfrmProgress : public TxForm {
  Q_OBJECT
public:
  explicit TfrmProgress(QWidget* Owner = nullptr);
  ~TfrmProgress() override;

  QWidget* pnlSubMeter;
  QProgressBar* gmtSubMeter;
  QWidget* pnlMeter;
  QProgressBar* gmtMeter;
  QLabel* HintLbl;
  QTextEdit* redLog;
  QPushButton* sbtInterrupt;
  QPushButton* sbtClose;
  QPushButton* sbtSaveLog;

  std::uint8_t State() const { return FProgressState; }
  bool Has(TProgressState s) const { return (FProgressState & s) != 0; }

  void StartKnown(int aMaxCount, const std::string& aCaption, bool aCanBreak);
  void StartUnknown(const std::string& aCaption, const std::string& aProcessCaption, bool aCanBreak);
  void StartMultiple(int aStepCount, const std::string& aCaption, bool aCanBreak);
  void StartSubProcess(int aMaxCount, const std::string& aProcessCaption);
  void Increment(int aStep);
  void IncrementMultiple(int aStep);
  void AddMsgToLog(const std::string& aText);
  void ShowLog();
  void Terminate();
  void InterruptClick();
  // Saves the log: rich text for the extension ".rtf", plain text otherwise.
  bool SaveLog(const std::string& FileName);
  // The log as rich text.
  std::string LogRtf() const;

  int Value() const { return FValue; }
  void SetValue(int Value);
  std::string TerminateMsg() const { return FTerminateMsg; }
  void SetTerminateMsg(const std::string& Value) { FTerminateMsg = Value; }
  std::string CaptionText() const;
  void SetCaptionText(const std::string& Value);
  bool LogIsEmpty() const;
  // The text shown on the meter (a percentage or the process caption).
  std::string MeterText() const;
  int StepIndex() const { return FStepIndex; }

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void reject() override;

private:
  void ShowProgress(bool aCanBreak);
  void HideProgress();
  void Finish();
  void PressDefault();
  void SetMeter(int Position);
  int MinimumHeightNow() const;

  std::uint8_t FProgressState = 0;
  int FValue = 0;
  int FSubValue = 0;
  int FStepIndex = 0;
  int FStepCount = 0;
  bool FReverse = false;  // the unknown-total meter runs from right to left
  std::string FProcessCaption;
  std::string FTerminateMsg = "Chcete skutečně přerušit průběh?";
  TDateTime FStartTime = 0;
};

class TProgress : public virtual IProgress, public virtual TInterfacedObject {
public:
  TProgress();
  ~TProgress() override;

  void PutValue(int Value) override { FDialog->SetValue(Value); }
  int FetchValue() override { return FDialog->Value(); }
  bool FetchInterrupted() override { return FDialog->Has(psInterrupted); }
  std::string FetchTerminateMsg() override { return FDialog->TerminateMsg(); }
  void PutTerminateMsg(const std::string& Value) override { FDialog->SetTerminateMsg(Value); }
  std::string FetchCaption() override { return FDialog->CaptionText(); }
  void PutCaption(const std::string& Value) override { FDialog->SetCaptionText(Value); }
  void Execute(int aMaxCount, const std::string& aCaption, bool aCanBreak) override {
    FDialog->StartKnown(aMaxCount, aCaption, aCanBreak);
  }
  void Execute(const std::string& aCaption, const std::string& aProcessCaption, bool aCanBreak) override {
    FDialog->StartUnknown(aCaption, aProcessCaption, aCanBreak);
  }
  void ExecuteMultiple(int aStepCount, const std::string& aCaption, bool aCanBreak) override {
    FDialog->StartMultiple(aStepCount, aCaption, aCanBreak);
  }
  void ExecuteSubProcess(int aMaxCount, const std::string& aProcessCaption) override {
    FDialog->StartSubProcess(aMaxCount, aProcessCaption);
  }
  void ShowLog() override { FDialog->ShowLog(); }
  bool LogIsEmpty() override { return FDialog->LogIsEmpty(); }
  void Terminate() override { FDialog->Terminate(); }
  void Increment(int aStep) override { FDialog->Increment(aStep); }
  void IncrementMutliple(int aStep) override { FDialog->IncrementMultiple(aStep); }
  void AddMsgToLog(const std::string& aText) override { FDialog->AddMsgToLog(aText); }

  TfrmProgress* Dialog() const { return FDialog; }

private:
  TfrmProgress* FDialog;
};

}  // namespace korvi
