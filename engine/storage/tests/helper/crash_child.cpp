// The crash test's child: commits transactions against a table file in a loop and reports the
// number of every committed transaction through a pipe, until it is killed.
//
//   engine_storage_crash_child <folder> <table> <report fd> <encryption engine or "-">

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "engine/storage/tests/CrashModel.h"

using namespace korvi;
using namespace korvi::test;

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <folder> <table> <report fd> <engine>\n", argv[0]);
    return 2;
  }
  int fd = std::atoi(argv[3]);
  try {
    TTestDatabase db(argv[1]);
    TTestTable table(db, argv[2]);
    TTableOptions o;
    if (std::string(argv[4]) != "-") o.EncryptionEngine = argv[4];
    if (TnxErrorCode c = table.Open(o)) {
      std::fprintf(stderr, "open failed: %u\n", c);
      return 3;
    }
    bool found = false;
    std::string last = table.ReadText(nullptr, "LAST", &found);
    std::uint64_t k = found ? std::strtoull(last.c_str(), nullptr, 10) : 0;
    while (true) {
      ++k;
      crash::RunTransaction(db, table, k);
      std::uint64_t v = k;
      if (::write(fd, &v, sizeof(v)) != sizeof(v)) return 4;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "crash child failed: %s\n", e.what());
    return 5;
  }
}
