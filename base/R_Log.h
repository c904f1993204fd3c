#pragma once
// The log writer: one line per message appended to the application's log file, opened and closed
// for every line so that other programs can read the log at any time and every line is on disk
// when the call returns. It never raises.

#include <array>
#include <cstdint>
#include <string>

#include "rtl/Format.h"

namespace korvi {

enum TMsgType : std::uint8_t { mtSec, mtErr, mtWrn, mtInf, mtDbg };

// Level names written in the log, English names and Czech names, indexed by TMsgType.
extern const std::array<const char*, 5> MsgTypeLogNames;    // "SEC" ... "DBG"
extern const std::array<const char*, 5> MsgTypeNames;       // "Security" ... "Debug"
extern const std::array<const char*, 5> MsgTypeCzechNames;  // "Bezpečnost" ... "Ladění"

// The log file's name; empty (the start) means nothing is logged.
std::string LogFileName();
void SetLogFileName(const std::string& name);

// Appends "<short date> <long time> <LVL>: <Text>" (CR LF, Windows-1250) to the log. An empty
// Text writes an empty line; mtDbg lines are never written.
void WriteLog(TMsgType MsgType, const std::string& Text) noexcept;
// Formats, then WriteLog. A malformed format is logged as it stands rather than lost.
void WriteLogFmtV(TMsgType MsgType, const std::string& format, const TVarRecs& args) noexcept;
template <class... Args>
void WriteLogFmt(TMsgType MsgType, const std::string& format, Args&&... args) noexcept {
  TVarRecs recs;
  try {
    recs = TVarRecs{TVarRec(std::forward<Args>(args))...};
  } catch (...) {
  }
  WriteLogFmtV(MsgType, format, recs);
}

// Outside text (a name a person typed) as it may stand inside a log line: the control characters
// (C0, DEL and the C1 range) become "\xHH" ("\u00HH" for C1) and the backslash "\\", so that
// such a text can neither break a line nor pass for one.
std::string LogEscapedText(const std::string& Text);

// Process-wide counters of lines written, per level and in all; the message boxes count what
// they show through IncLogCounter.
int LogCounter(TMsgType MsgType);
int LogCounterAll();
void IncLogCounter(TMsgType MsgType);
void ResetLogCounters();

}  // namespace korvi
