#include "base/R_Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "rtl/CodePage.h"
#include "rtl/DateTime.h"

namespace korvi {

const std::array<const char*, 5> MsgTypeLogNames = {"SEC", "ERR", "WRN", "INF", "DBG"};
const std::array<const char*, 5> MsgTypeNames = {"Security", "Error", "Warning", "Info", "Debug"};
const std::array<const char*, 5> MsgTypeCzechNames = {"Bezpečnost", "Chyba", "Varování",
                                                      "Upozornění", "Ladění"};

namespace {

std::mutex gNameLock;
std::string gLogFileName;
std::array<std::atomic<int>, 5> gCounters{};
std::atomic<int> gCounterAll{0};

}  // namespace

std::string LogFileName() {
  std::lock_guard lock(gNameLock);
  return gLogFileName;
}

void SetLogFileName(const std::string& name) {
  std::lock_guard lock(gNameLock);
  gLogFileName = name;
}

void WriteLog(TMsgType MsgType, const std::string& Text) noexcept {
  if (MsgType == mtDbg || MsgType > mtDbg) return;
  try {
    const std::string name = LogFileName();
    if (name.empty()) return;
    std::string line;
    if (!Text.empty()) {
      const TFormatSettings& fs = DefaultFormatSettings();
      TDateTime now = Now();
      line = FormatDateTime(fs.ShortDateFormat + " " + fs.LongTimeFormat, now, fs) + " " +
             MsgTypeLogNames[MsgType] + ": " + Text;
    }
    line = Utf8ToCp1250(line) + "\r\n";
    // One write with O_APPEND: lines from two threads never interleave inside a line.
    int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
    if (fd < 0) return;
    ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
    if (written != static_cast<ssize_t>(line.size())) return;
    gCounters[MsgType].fetch_add(1, std::memory_order_relaxed);
    gCounterAll.fetch_add(1, std::memory_order_relaxed);
  } catch (...) {
    // The log loses the line rather than disturb its caller.
  }
}

std::string LogEscapedText(const std::string& Text) {
  static const char* const Hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const auto c = static_cast<unsigned char>(Text[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += Hex[c >> 4];
      out += Hex[c & 15];
    } else if (c == 0xC2 && i + 1 < Text.size() && static_cast<unsigned char>(Text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(Text[i + 1]) <= 0x9F) {
      const auto d = static_cast<unsigned char>(Text[++i]);
      out += "\\u00";
      out += Hex[d >> 4];
      out += Hex[d & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void WriteLogFmtV(TMsgType MsgType, const std::string& format, const TVarRecs& args) noexcept {
  try {
    WriteLog(MsgType, FormatV(format, args));
  } catch (...) {
    WriteLog(MsgType, format);
  }
}

int LogCounter(TMsgType MsgType) {
  return MsgType <= mtDbg ? gCounters[MsgType].load(std::memory_order_relaxed) : 0;
}

int LogCounterAll() { return gCounterAll.load(std::memory_order_relaxed); }

void IncLogCounter(TMsgType MsgType) {
  if (MsgType > mtDbg) return;
  gCounters[MsgType].fetch_add(1, std::memory_order_relaxed);
  gCounterAll.fetch_add(1, std::memory_order_relaxed);
}

void ResetLogCounters() {
  for (auto& c : gCounters) c.store(0);
  gCounterAll.store(0);
}

}  // namespace korvi
