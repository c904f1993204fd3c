#pragma once
// What the address tests share: running the reference tools (sqlite3, cs2cs, ogrinfo).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace korvi::adrtest {

// The output of a command; the test fails when it cannot be run or fails.
inline std::string Shell(const std::string& Cmd) {
  std::string out;
  FILE* p = popen(Cmd.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << Cmd;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << Cmd << "\n" << out;
  return out;
}

}  // namespace korvi::adrtest
