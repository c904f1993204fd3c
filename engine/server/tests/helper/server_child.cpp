// The server tests' child process.
//
//   engine_server_child open <folder>          opens the folder as a database and prints the code
//   engine_server_child hold <folder>          opens it and waits until it is killed ("ready" first)
//   engine_server_child crash <folder> <fd>    commits the crash test's transactions in a loop and
//                                              reports the number of each through the pipe <fd>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>

#include "engine/server/tests/CrashWork.h"

using namespace korvi;
using namespace korvi::test;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s open|hold|crash <folder> [fd]\n", argv[0]);
    return 2;
  }
  std::string mode = argv[1];
  try {
    TEngine e;
    TnxServerSession* s = e.Session();
    TnxAbstractDatabase* d = nullptr;
    TnxErrorCode r = s->DatabaseOpen(d, "Path", argv[2], nullptr, omReadWrite, smShared, 10000);
    if (mode == "open") {
      std::printf("%u\n", r);
      std::fflush(stdout);
      return 0;
    }
    if (r != 0) {
      std::fprintf(stderr, "open failed: %u %s\n", r, LastMessage().c_str());
      return 3;
    }
    if (mode == "hold") {
      std::printf("ready\n");
      std::fflush(stdout);
      while (true) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (mode == "crash" && argc == 4) {
      int fd = std::atoi(argv[3]);
      auto* db = static_cast<TnxServerDatabase*>(d);
      std::vector<servercrash::TItem> items = servercrash::ReadAll(servercrash::Table(db), nullptr);
      std::int64_t last = 0;
      for (auto& it : items) last = std::max<std::int64_t>(last, it.Id);
      for (std::int64_t k = last + 1;; ++k) {
        servercrash::RunTransaction(db, k);
        std::int64_t v = k;
        if (::write(fd, &v, sizeof(v)) != sizeof(v)) return 4;
      }
    }
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "server child failed: %s\n", e.what());
    return 5;
  }
}
