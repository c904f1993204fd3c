#pragma once
// The log of the test program: a file of its own (set by the test environment), and the text
// written to it since a mark.

#include <fstream>
#include <sstream>
#include <string>

#include "base/R_Log.h"
#include "rtl/CodePage.h"

namespace korvi::testlog {

class TLogMark {
public:
  TLogMark() : FStart(Size()) {}
  // What was written since the mark, as UTF-8.
  std::string Text() const {
    std::ifstream in(LogFileName(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string all = ss.str();
    return FStart < all.size() ? Cp1250ToUtf8(all.substr(FStart)) : std::string();
  }
  int Lines() const {
    const std::string t = Text();
    int n = 0;
    for (char c : t) n += c == '\n';
    return n;
  }

private:
  static std::size_t Size() {
    std::ifstream in(LogFileName(), std::ios::binary | std::ios::ate);
    return in ? static_cast<std::size_t>(in.tellg()) : 0;
  }
  std::size_t FStart;
};

}  // namespace korvi::testlog
