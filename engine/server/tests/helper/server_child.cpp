// The server tests' child process.
//
//   engine_server_child open <folder>          opens the folder as a database and prints the code
//   engine_server_child hold <folder>          opens it and waits until it is killed ("ready" first)
//   engine_server_child crash <folder> <fd>    commits the crash test's transactions in a loop, one
//                                              session and thread per table, and reports each
//                                              commit through the pipe <fd>
//   engine_server_child cursors <folder> <fd>  writes items through a table cursor (the engine's
//                                              defaults) and reports each through <fd>
//   engine_server_child pack <folder> [fd]     packs the cursor test's table in a loop and
//                                              reports the number of finished swaps through <fd>
//   engine_server_child restructure <folder> [fd]  the same with restructures, the field "Extra"
//                                              coming and going

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>

#include "engine/mappers/nxsdTableMapperDescriptor.h"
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
    if (mode == "cursors" && argc == 4) {
      int fd = std::atoi(argv[3]);
      auto* db = static_cast<TnxServerDatabase*>(d);
      TnxAbstractCursor* c = nullptr;
      r = db->CursorOpen(c, cursorcrash::TableName, "", omReadWrite, smShared, 10000, false);
      if (r != 0) {
        std::fprintf(stderr, "cursor failed: %u %s\n", r, LastMessage().c_str());
        return 3;
      }
      std::string problem;
      std::vector<std::int32_t> ids = cursorcrash::Ids(c, problem);
      std::int64_t last = 0;
      for (std::int32_t id : ids)
        if (id < cursorcrash::CompanionBase) last = std::max<std::int64_t>(last, id);
      for (std::int64_t k = last + 1;; ++k) {
        cursorcrash::Insert(db, c, k);
        if (::write(fd, &k, sizeof(k)) != sizeof(k)) std::_Exit(4);
      }
    }
    if (mode == "pack" || mode == "restructure") {
      auto* db = static_cast<TnxServerDatabase*>(d);
      std::printf("ready\n");
      std::fflush(stdout);
      std::int64_t swaps = 0;
      while (true) {
        TnxAbstractTaskInfo* task = nullptr;
        if (mode == "pack") {
          r = db->TablePack(cursorcrash::TableName, "", task);
        } else {
          TnxDataDictionary now;
          r = db->TableGetDictionary(cursorcrash::TableName, "", &now);
          if (r == 0) {
            auto next = cursorcrash::ToggledDictionary(now);
            TnxTableMapperDescriptor mapper;
            mapper.MapAllTablesAndFieldsByName(&now, next.get(), dlaFail);
            r = db->TableRestructure(cursorcrash::TableName, "", next.get(), &mapper, false, task);
          }
        }
        if (r != 0) {
          std::fprintf(stderr, "%s refused: %u %s\n", mode.c_str(), r, LastMessage().c_str());
          return 6;
        }
        bool done = false;
        TnxTaskStatus st;
        while (!done) {
          task->GetStatus(done, st);
          if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        TnxAbstractServerObject::Free(task);
        if (st.tsErrorCode != 0) {
          std::fprintf(stderr, "%s failed: %u %s\n", mode.c_str(), st.tsErrorCode, st.tsErrorMessage.c_str());
          return 6;
        }
        ++swaps;
        if (argc == 4 && ::write(std::atoi(argv[3]), &swaps, sizeof(swaps)) != sizeof(swaps)) std::_Exit(4);
      }
    }
    if (mode == "crash" && argc == 4) {
      // One session per table, each committing on a thread of its own; the first runs here.
      int fd = std::atoi(argv[3]);
      auto work = [&](int aTable, TnxServerDatabase* aDb) {
        std::string name = servercrash::TableNames[aTable];
        std::vector<servercrash::TItem> items = servercrash::ReadAll(servercrash::Table(aDb, name), nullptr);
        std::int64_t last = 0;
        for (auto& it : items) last = std::max<std::int64_t>(last, it.Id);
        for (std::int64_t k = last + 1;; ++k) {
          servercrash::RunTransaction(aDb, name, k);
          std::int64_t v = servercrash::Report(aTable, k);
          if (::write(fd, &v, sizeof(v)) != sizeof(v)) std::_Exit(4);
        }
      };
      std::vector<std::thread> others;
      for (int i = 1; i < servercrash::TableCount; ++i) {
        TnxServerSession* si = e.Session();
        TnxServerDatabase* di = e.Database(si, argv[2]);
        others.emplace_back([&, i, di] {
          nxSetThreadTimeout(0, true);
          try {
            work(i, di);
          } catch (const std::exception& ex) {
            std::fprintf(stderr, "server child failed on table %d: %s\n", i, ex.what());
            std::_Exit(5);
          }
        });
      }
      work(0, static_cast<TnxServerDatabase*>(d));
    }
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "server child failed: %s\n", e.what());
    return 5;
  }
}
