#pragma once
// The shared progress: one process-wide, nestable progress that long operations report to. Each
// operation starts and ends its own level; the dialog shows one bar computed over all levels, one
// caption made of all levels' captions, the elapsed and estimated time and a scrolling list of
// messages in the system's mark-up. Questions and collision decisions are asked once per key and
// remembered until the outermost level ends. At the end the dialog stays open while messages were
// collected, so that the user can read them, print them as a report or save them as PDF. Every
// routine honours the thread's silent mode (questions answer no, collisions csAbort). It belongs
// to the user-interface thread.

#include <string>
#include <vector>

#include "base/T_Common.h"
#include "ui/T_CollisionDlg.h"

namespace korvi {

class TMultiProgressDlg;

enum TTriStateCollision { gcsRequest, gcsOverwriteAll, gcsSkipAll, gcsInsertAll };

void ProgressStart(TProgressMode Mode, int Count, const std::string& Caption, const std::string& TerminateMsg = {});
void ProgressDone();
void ProgressIncrement(int Step = 1);
void ProgressSetTo(int Value);
// The user (or ProgressInterrupt) interrupted, or ProgressStop was called.
bool ProgressInterrupted();
void ProgressInterrupt();
void ProgressStop();

void ProgressMessage(const std::string& Text);
void ProgressInfo(const std::string& Text);
void ProgressError(const std::string& Text);
void ProgressWarning(const std::string& Text);
bool ProgressMessagesExist();

bool ProgressQuestion(const std::string& Key, const std::string& Question);
bool ProgressConfirm(const std::string& Key, const std::string& Question);
TCollisionSolution ProgressCollision(const std::string& Caption, const std::string& TableName,
                                     const std::string& Text, TCollisionSolutions Enabled,
                                     const std::vector<std::string>& Captions, TTriStateCollision Preset);

// The nesting depth (0: no progress) and the dialog while it exists.
int ProgressDepth();
TMultiProgressDlg* ProgressDialog();

}  // namespace korvi
