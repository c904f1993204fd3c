#include "ui/R_Progress.h"

#include "rtl/SysUtils.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"
#include "ui/T_MultiProgressDlg.h"

namespace korvi {

namespace {

struct TAnswer {
  std::string Key;
  bool QuestionAsked = false;
  bool Question = false;
  TCollisionSolution Collision = csNone;
};

int Depth = 0;
TMultiProgressDlg* Dialog = nullptr;
bool InterruptFlag = false;
bool StopFlag = false;
bool SingleItem = false;
std::vector<TAnswer> Answers;

TAnswer& AnswerOf(const std::string& Key) {
  for (auto& a : Answers)
    if (AnsiSameText(a.Key, Key)) return a;
  Answers.push_back(TAnswer{Key});
  return Answers.back();
}

void AddMessage(const char* Prefix, const std::string& Text, void (*Box)(const std::string&)) {
  if (SilentMode() || Text.empty()) return;
  if (Dialog) {
    Dialog->AddMessage(std::string(Prefix) + Text);
    Dialog->Refresh();
  } else if (Depth == 0) {
    Box(Text);
  }
  // Without the dialog but inside a level the message is dropped.
}

}  // namespace

void ProgressStart(TProgressMode Mode, int Count, const std::string& Caption, const std::string& TerminateMsg) {
  StopFlag = false;
  if (Depth == 0) InterruptFlag = false;
  if (SilentMode()) return;
  if (Depth == 0) {
    SingleItem = true;
    if (Mode != pmNone) Dialog = new TMultiProgressDlg(MainForm());
  }
  ++Depth;
  SingleItem = SingleItem && Count == 1;
  if (Dialog) Dialog->PushLevel(Mode, Count, Caption, TerminateMsg);
}

void ProgressDone() {
  StopFlag = false;
  if (SilentMode()) return;
  if (Depth == 0) {
    MessageError("ProgressDone: Pokus o uvolnění neinicializovaného průběhu!");
    return;
  }
  if (Dialog && Dialog->PopLevel() && Dialog->Showed()) {
    if (Dialog->MessageExist()) Dialog->WaitAtEnd();
    Dialog->hide();
  }
  if (--Depth == 0) {
    Answers.clear();
    delete Dialog;
    Dialog = nullptr;
  }
}

void ProgressIncrement(int Step) {
  if (SilentMode() || !Dialog) return;
  Dialog->Increment(Step);
}

void ProgressSetTo(int Value) {
  if (SilentMode() || !Dialog) return;
  Dialog->SetTo(Value);
}

bool ProgressInterrupted() { return InterruptFlag || StopFlag; }
void ProgressInterrupt() { InterruptFlag = true; }
void ProgressStop() { StopFlag = true; }

void ProgressMessage(const std::string& Text) { AddMessage("", Text, [](const std::string& t) { MessageInfo(t); }); }
void ProgressInfo(const std::string& Text) { AddMessage("<icon=40> ", Text, [](const std::string& t) { MessageInfo(t); }); }
void ProgressError(const std::string& Text) { AddMessage("<icon=157> ", Text, [](const std::string& t) { MessageError(t); }); }
void ProgressWarning(const std::string& Text) {
  AddMessage("<icon=491> ", Text, [](const std::string& t) { MessageWarning(t); });
}

bool ProgressMessagesExist() { return Dialog && Dialog->MessageExist(); }

bool ProgressQuestion(const std::string& Key, const std::string& Question) {
  if (SilentMode()) return false;
  if (!Dialog) return MessageQuestion(Question);
  {
    const TAnswer& known = AnswerOf(Key);
    if (known.QuestionAsked) return known.Question;
  }
  const bool answer = MessageQuestion(Question);
  // Looked up again: the list may have grown while the question was open.
  TAnswer& a = AnswerOf(Key);
  a.QuestionAsked = true;
  a.Question = answer;
  return answer;
}

bool ProgressConfirm(const std::string& Key, const std::string& Question) {
  if (SilentMode()) return false;
  if (!Dialog) return MapMsgConfirm(Key, Question, true);
  {
    const TAnswer& known = AnswerOf(Key);
    if (known.QuestionAsked) return known.Question;
  }
  const bool answer = MapMsgConfirm(Key, Question, true);
  // Looked up again: the list may have grown while the question was open.
  TAnswer& a = AnswerOf(Key);
  a.QuestionAsked = true;
  a.Question = answer;
  return answer;
}

TCollisionSolution ProgressCollision(const std::string& Caption, const std::string& TableName, const std::string& Text,
                                     TCollisionSolutions Enabled, const std::vector<std::string>& Captions,
                                     TTriStateCollision Preset) {
  if (SilentMode()) return csAbort;
  switch (Preset) {
    case gcsOverwriteAll: return csOverwrite;
    case gcsSkipAll: return csSkip;
    case gcsInsertAll: return csInsert;
    case gcsRequest: break;
  }
  TAnswer& a = AnswerOf(Caption);
  if (a.Collision != csOverwriteAll && a.Collision != csSkipAll && a.Collision != csInsertAll) {
    TCollisionSolutions enabled = Enabled;
    // "All" answers make no sense while every level holds a single item.
    if (SingleItem)
      enabled &= static_cast<TCollisionSolutions>(
          ~(CollisionBit(csOverwriteAll) | CollisionBit(csSkipAll) | CollisionBit(csInsertAll)));
    const TCollisionSolution answer = TCollisionDlg::Execute(Caption, TableName, Captions, enabled, Text);
    // The entry may have moved while the dialog ran (another key added meanwhile).
    AnswerOf(Caption).Collision = answer;
  }
  switch (AnswerOf(Caption).Collision) {
    case csOverwriteAll: return csOverwrite;
    case csSkipAll: return csSkip;
    case csInsertAll: return csInsert;
    default: return AnswerOf(Caption).Collision;
  }
}

int ProgressDepth() { return Depth; }
TMultiProgressDlg* ProgressDialog() { return Dialog; }

}  // namespace korvi
