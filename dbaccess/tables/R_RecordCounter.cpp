#include "dbaccess/tables/R_RecordCounter.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "base/R_Conv.h"
#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"

namespace korvi {

namespace {

struct TCounterRec {
  int Id = 0;
  TOnRecordCounterRange OnRange;
  std::string RecordCount;
  std::string FiltredRecordCount;
};

struct TCounters {
  std::mutex Lock;
  std::vector<TCounterRec> List;
  struct TThread {
    std::thread Thread;
    std::shared_ptr<std::atomic<bool>> Done;
  };
  std::vector<TThread> Threads;
  TRecordCounterConnect Connect;
  ~TCounters() {
    // The module's end: no thread may outlive the list it writes to.
    for (TThread& t : Threads)
      if (t.Thread.joinable()) t.Thread.join();
  }
};

TCounters& Counters() {
  static TCounters c;
  return c;
}

TCounterRec* CounterFind(int Id) {
  for (TCounterRec& r : Counters().List)
    if (r.Id == Id) return &r;
  return nullptr;
}

std::string CounterText(int Count) { return Count < 0 ? std::string("err") : FormatNumber(Count, 0, false); }

void CounterRun(int Id, TRecordCounterConnect Connect, std::string Database, std::string Table, std::string Password,
                std::string ActiveIndex, TjivFilters Filters, std::shared_ptr<std::atomic<bool>> Done) {
  struct TDone {
    std::shared_ptr<std::atomic<bool>>& D;
    ~TDone() { D->store(true); }
  } done{Done};
  Ref<IjivTable> table;
  try {
    // The thread's own registry, manager and session.
    const Ref<IjivManager> jiv = Connect ? Connect() : nullptr;
    if (!jiv) return;
    Ref<TTableMgrsSlots> registry = MakeRef<TTableMgrsSlots>();
    registry->SetJIV(jiv);
    SetMapInterface(registry);
    struct TEnd {
      Ref<IjivTable>& T;
      ~TEnd() {
        if (T) T->Close();
        T = nullptr;
        SetMapInterface(nullptr);
      }
    } end{table};
    table = jiv->TableOpen(jiv->DefaultSession(), Database, Table, Password);
    if (!table) return;
    if (!ActiveIndex.empty()) table->SetActiveIndex(ActiveIndex);
    auto& c = Counters();
    {
      // The browser's range is put on under the lock: a browser that withdrew its counter is
      // never called.
      std::lock_guard<std::mutex> g(c.Lock);
      TCounterRec* r = CounterFind(Id);
      if (!r) return;
      r->RecordCount = "???";
      if (r->OnRange) r->OnRange(table);
    }
    for (const TjivFilter& f : Filters)
      if (f.Name != "BrBase") table->FilterApply(f.Name, f.Definition);
    const int total = table->GetRecordCount();
    {
      std::lock_guard<std::mutex> g(c.Lock);
      TCounterRec* r = CounterFind(Id);
      if (!r) return;
      r->RecordCount = CounterText(total);
    }
    for (const TjivFilter& f : Filters) {
      if (f.Name != "BrBase") continue;
      {
        std::lock_guard<std::mutex> g(c.Lock);
        TCounterRec* r = CounterFind(Id);
        if (!r) return;
        r->FiltredRecordCount = "???";
      }
      const int filtered = table->FilterApply(f.Name, f.Definition) ? table->GetRecordCount() : -1;
      std::lock_guard<std::mutex> g(c.Lock);
      TCounterRec* r = CounterFind(Id);
      if (!r) return;
      r->FiltredRecordCount = CounterText(filtered);
    }
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("RecordCounter.Execute: ") + e.what());
  }
}

}  // namespace

void SetRecordCounterConnect(TRecordCounterConnect Connect) {
  std::lock_guard<std::mutex> g(Counters().Lock);
  Counters().Connect = std::move(Connect);
}

void RecordCounterActivate(int& Id, const std::string& DatabaseName, const std::string& TableName,
                           const TOnRecordCounterRange& OnRange, const TjivFilters& Filters,
                           const std::string& ActiveIndex, const std::string& Password) {
  Id = 0;
  auto& c = Counters();
  TRecordCounterConnect connect;
  {
    std::lock_guard<std::mutex> g(c.Lock);
    if (!c.Connect) return;
    connect = c.Connect;
    static thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> draw(1, 2147483646);
    do Id = draw(random);
    while (CounterFind(Id));
    c.List.push_back({Id, OnRange, std::string(), std::string()});
    // Threads that ended are joined here, so that they never pile up.
    for (auto it = c.Threads.begin(); it != c.Threads.end();) {
      if (it->Done->load()) {
        it->Thread.join();
        it = c.Threads.erase(it);
      } else {
        ++it;
      }
    }
  }
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread t(CounterRun, Id, connect, DatabaseName, TableName, Password, ActiveIndex, Filters, done);
  std::lock_guard<std::mutex> g(c.Lock);
  c.Threads.push_back({std::move(t), done});
}

void RecordCounterDeactivate(int Id) {
  if (Id == 0) return;
  std::lock_guard<std::mutex> g(Counters().Lock);
  auto& list = Counters().List;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].Id == Id) {
      list[i] = std::move(list.back());
      list.pop_back();
      return;
    }
  WriteLog(mtErr, "RecordCounterDeactivate: Unknown Id");
}

void RecordCounterResult(int Id, std::string& Total, std::string& Filtered) {
  Total.clear();
  Filtered.clear();
  std::lock_guard<std::mutex> g(Counters().Lock);
  if (const TCounterRec* r = CounterFind(Id)) {
    Total = r->RecordCount;
    Filtered = r->FiltredRecordCount;
  } else {
    WriteLog(mtErr, "RecordCounterResult: Unknown Id");
  }
}

void RecordCounterJoinAll() {
  std::vector<TCounters::TThread> threads;
  {
    std::lock_guard<std::mutex> g(Counters().Lock);
    threads.swap(Counters().Threads);
  }
  for (TCounters::TThread& t : threads)
    if (t.Thread.joinable()) t.Thread.join();
}

}  // namespace korvi
