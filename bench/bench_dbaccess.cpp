// The record browser grid over 1 000 000 records reads only a window of records: Page Down,
// End and a key search each cost a window's worth of reads, not the table's.
//
// Two data sources of 1 000 000 records:
// - a dBase table written once into a temporary folder (the back end without indices: Page
//   Down and End);
// - a generated table with an index ordered like its records and a binary key search (Page
//   Down, End and the incremental key search), standing in for an indexed engine table.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "dbaccess/JIV_DBF.h"
#include "bench/BenchGrid.h"
#include "dbaccess/T_JivBrowser.h"
#include "rtl/Format.h"

using namespace korvi;

namespace {
using namespace korvi::benchgrid;

constexpr int kRows = 1000000;

// --- the generated indexed table ---

class TGenTable : public TjivTable {
public:
  explicit TGenTable(int Count) : TjivTable(nullptr, "Gen", "", nullptr), FCount(Count) {
    ResolveDefinitions(MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, "Číslo"),
                                      TjivField::Make("Ulice", "", jivUniString, 30, fmData, "Ulice"),
                                      TjivField::Make("Cislo", "", jivInt32, 0, fmData, "Číslo domu")}),
                       MakeJivIndices({TjivIndex::Make("Adresa", "Ulice;Cislo", "Adresa", true, true, false, false)}));
  }
  // Record i: its street and number sort like i itself.
  void Fill(int i, void* Rec) {
    SetValue(Rec, 0, TjivValue(i));
    SetValue(Rec, 1, TjivValue(StreetOf(i)));
    SetValue(Rec, 2, TjivValue(i % 10 + 1));
  }
  bool On() const { return FPos >= 0 && FPos < FCount; }

  int GetTimeout() override { return 0; }
  void SetTimeout(int) override {}
  int GetRecordCount() override { return FCount; }
  void SetActiveIndex(const std::string& Name) override { FActiveIndex = Name; }
  int GetBookmarkSize() override { return 4; }
  TRecReadProc GetOnCursorChange() override { return nullptr; }
  void SetOnCursorChange(const TRecReadProc&) override {}
  void First() override { FPos = 0; }
  void Last() override { FPos = FCount - 1; }
  bool Next() override {
    if (FPos + 1 >= FCount) {
      FPos = FCount;
      return Fail(jivTblEof);
    }
    ++FPos;
    return true;
  }
  bool Prior() override {
    if (FPos <= 0) {
      FPos = -1;
      return Fail(jivTblBof);
    }
    FPos = std::min(FPos - 1, FCount - 1);
    return true;
  }
  bool Move(int Count) override {
    FPos = std::clamp(FPos + Count, -1, FCount);
    return On();
  }
  bool Seek(const void* Rec, bool SearchEqual, int FieldCount, TjivTableReadingDirection) override {
    FLastError = EmptyJivError;
    const TjivIndexInfo* ix = FindIndexInfo("Adresa");
    const int n = FieldCount <= 0 ? 2 : std::min(FieldCount, 2);
    std::vector<std::uint8_t> probe(static_cast<std::size_t>(GetRecordSize()), 0);
    auto cmp = [&](int i) {
      Fill(i, probe.data());
      for (int k = 0; k < n; ++k) {
        const int c = FieldCompare(probe.data(), Rec, ix->Fields[static_cast<std::size_t>(k)].Index, false);
        if (c != 0) return c;
      }
      return 0;
    };
    int lo = 0, hi = FCount;  // the first record not below the key
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (cmp(mid) < 0) lo = mid + 1;
      else hi = mid;
    }
    const bool ok = lo < FCount && (!SearchEqual || cmp(lo) == 0);
    RecordNull(probe.data());
    if (!ok) return Fail(jivTblNoRecord);
    FPos = lo;
    return true;
  }
  bool SeekF(const TjivValues&, bool) override { return Fail(jivNotSupported); }
  bool RecordFind(void*, bool, int) override { return Fail(jivNotSupported); }
  bool RecordFindF(const TjivValues&, void*, bool) override { return Fail(jivNotSupported); }
  bool RecordRead(void* Rec, bool) override {
    if (!On()) return Fail(jivTblNoRecord);
    Fill(FPos, Rec);
    return true;
  }
  bool RecordReadBlobs(void* Rec, const std::vector<std::string>&) override { return RecordRead(Rec, false); }
  bool RecordsRead(void*, int, int& RecRead, bool, TjivTableReadingDirection) override {
    RecRead = 0;
    return Fail(jivNotSupported);
  }
  bool GetBookmark(TBytes& Bookmark) override {
    if (!On()) return Fail(jivTblNoRecord);
    const auto p = static_cast<std::uint32_t>(FPos);
    Bookmark = {static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 8),
                static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 24)};
    return true;
  }
  bool SetToBookmark(const TBytes& Bookmark) override {
    if (Bookmark.size() != 4) return Fail(jivTblNoRecord);
    FPos = static_cast<int>(Bookmark[0] | (Bookmark[1] << 8) | (Bookmark[2] << 16) | (Bookmark[3] << 24));
    return On();
  }
  bool RangeApply(const void*, const void*, int, int) override { return Fail(jivNotSupported); }
  bool RangeApplyF(const TjivValues&, const TjivValues&) override { return Fail(jivNotSupported); }
  void RangeClear() override {}
  bool FilterApply(const std::string&, const std::string&) override { return Fail(jivNotSupported); }
  bool FilterRemove(const std::string&) override { return true; }
  TjivTableInfo GetTableInfo() override { return EmptyJivTableInfo; }
  bool SetTableInfo(const TjivTableInfo&) override { return false; }
  std::string GetTableParams() override { return {}; }
  bool RecordAdd(const void*) override { return Fail(jivNotSupported); }
  bool RecordsAdd(const void*, int) override { return Fail(jivNotSupported); }
  bool RecordModify(const void*, bool) override { return Fail(jivNotSupported); }
  bool RecordDelete() override { return Fail(jivNotSupported); }
  bool Clear() override { return Fail(jivNotSupported); }
  bool AutoIncSet(std::uint32_t) override { return Fail(jivNotSupported); }
  void TableStreamList(TStringList& List) override { List.Clear(); }
  bool TableStreamRead(const std::string&, const Ref<IStream>&) override { return false; }
  bool TableStreamWrite(const std::string&, const Ref<IStream>&) override { return false; }
  bool TableStreamDelete(const std::string&) override { return false; }
  bool TableLockAcquire() override { return false; }
  bool TableLockRelease() override { return false; }
  TjivLockType TableIsLocked() override { return ltNotAtAll; }
  bool TableChangePassword(const std::string&) override { return false; }
  bool RecordLockAcquire() override { return false; }
  bool RecordLockRelease() override { return false; }
  TjivLockType RecordIsLocked() override { return ltNotAtAll; }
  bool Locate(const std::vector<std::string>&, const TjivValues&, bool) override { return false; }

private:
  int FCount;
  int FPos = -1;
};

// --- the dBase table ---

// Writes a table of kRows records once (header by the file component, records in bulk).
std::string DbfFolder() {
  static std::string folder = [] {
    const std::string dir = (std::filesystem::temp_directory_path() / "korvi_bench_dbf").string();
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/Ulice.dbf";
    if (std::filesystem::exists(file)) {
      TDbf check;
      check.Open(file, true, false);
      if (check.PhysicalRecordCount() == static_cast<std::uint32_t>(kRows)) return dir;
    }
    TDbf::CreateTable(file, {{"Id", 'N', 11, 0, 0}, {"Ulice", 'C', 30, 0, 0}, {"Cislo", 'N', 6, 0, 0}}, DbfLdidCzech);
    std::string header;
    {
      std::ifstream in(file, std::ios::binary);
      header.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t headerSize = static_cast<unsigned char>(header[8]) | (static_cast<unsigned char>(header[9]) << 8);
    header.resize(headerSize);
    header[4] = static_cast<char>(kRows & 0xFF);
    header[5] = static_cast<char>((kRows >> 8) & 0xFF);
    header[6] = static_cast<char>((kRows >> 16) & 0xFF);
    header[7] = static_cast<char>((kRows >> 24) & 0xFF);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    char rec[1 + 11 + 30 + 6 + 1];
    for (int i = 0; i < kRows; ++i) {
      std::snprintf(rec, sizeof rec, " %11d%-30s%6d", i, StreetOf(i).c_str(), i % 10 + 1);
      out.write(rec, 1 + 11 + 30 + 6);
    }
    out.put('\x1A');
    return dir;
  }();
  return folder;
}

Ref<IjivTable> OpenDbf(Ref<TjivManager>& Mgr) {
  RegisterJivDBF();
  Mgr = MakeRef<TjivManager>();
  TjivSessionConfig cfg;
  cfg.Name = "dbf";
  cfg.DBType = stDBF;
  Mgr->SessionAdd(cfg);
  return Mgr->TableOpen("dbf", DbfFolder(), "Ulice", "");
}

void PageDown(benchmark::State& state, const Ref<IjivDataSource>& Source) {
  TGrid grid;
  grid.Open(Source, "");
  for (auto _ : state) {
    grid.Browser->SetFocusedNode(grid.Browser->GetLast());
    grid.Key(Qt::Key_PageDown);
    if (grid.AtEnd()) {
      state.PauseTiming();
      grid.Key(Qt::Key_Home);
      state.ResumeTiming();
    }
  }
  state.counters["rows"] = static_cast<double>(grid.Browser->RootNodeCount());
}

void End(benchmark::State& state, const Ref<IjivDataSource>& Source) {
  TGrid grid;
  grid.Open(Source, "");
  for (auto _ : state) {
    grid.Key(Qt::Key_End);
    state.PauseTiming();
    grid.Key(Qt::Key_Home);
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(grid.Browser->RootNodeCount());
}

void BM_DbfPageDown(benchmark::State& state) {
  Ref<TjivManager> mgr;
  Ref<IjivTable> t = OpenDbf(mgr);
  if (!t) {
    state.SkipWithError("the dBase table did not open");
    return;
  }
  PageDown(state, Ref<IjivDataSource>(t));
}

void BM_DbfEnd(benchmark::State& state) {
  Ref<TjivManager> mgr;
  Ref<IjivTable> t = OpenDbf(mgr);
  if (!t) {
    state.SkipWithError("the dBase table did not open");
    return;
  }
  End(state, Ref<IjivDataSource>(t));
}

void BM_IndexedPageDown(benchmark::State& state) { PageDown(state, Ref<IjivDataSource>(new TGenTable(kRows))); }
void BM_IndexedEnd(benchmark::State& state) { End(state, Ref<IjivDataSource>(new TGenTable(kRows))); }

// Typing a street, the key search the timer runs, Tab (which takes over the street found),
// a number, and the second key search: one iteration is both searches.
void BM_IndexedKeySearch(benchmark::State& state) {
  TGrid grid;
  grid.Open(Ref<IjivDataSource>(new TGenTable(kRows)), "");
  grid.Browser->SetFocusedColumn(1);
  int target = 0;
  for (auto _ : state) {
    state.PauseTiming();
    grid.Key(Qt::Key_Escape);
    target = (target + 377771) % kRows;
    const std::string street = StreetOf(target);
    for (char c : street) grid.Browser->HandleIncrementalSearch(static_cast<char16_t>(c));
    state.ResumeTiming();
    grid.Browser->RunIncrementalSearch();
    state.PauseTiming();
    grid.Browser->HandleIncrementalSearch(9);
    for (char c : std::to_string(target % 10 + 1)) grid.Browser->HandleIncrementalSearch(static_cast<char16_t>(c));
    state.ResumeTiming();
    grid.Browser->RunIncrementalSearch();
    benchmark::DoNotOptimize(grid.Browser->FocusedNode());
  }
  const void* data = nullptr;
  if (grid.Browser->GetSelectedPointer(data) &&
      grid.Browser->DataSource()->GetValue(data, 0).AsInteger() != target)
    state.SkipWithError("the key search did not find its record");
}

}  // namespace

BENCHMARK(BM_DbfPageDown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DbfEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexedPageDown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexedEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexedKeySearch)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
