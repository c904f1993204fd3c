// The change archive's undo of one step of 10 000 changed records (read the step's archived
// records, check each row is still as the step left it, write the row before back, archive the
// reversal; one transaction) against the direct work it replaces: writing those 10 000 records
// into the table in one transaction (find each row, modify it). Both on the embedded engine in a
// folder on disk, both committing once. Aim: undo within 2x of the direct writing (measured by
// hand from the two figures: the direct writing is no peer, so the two are no pair).

#include <benchmark/benchmark.h>

#include <QApplication>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/M_Archive.h"
#include "bench/EngineBenchKit.h"
#include "dbaccess/JIV_Vizer4.h"
#include "rtl/Format.h"

using namespace korvi;
namespace fs = std::filesystem;

namespace {

constexpr int kRecords = 10000;

std::string ArchiveBenchFolder() {
  std::string base = fs::temp_directory_path().string() + "/korvi_bench_archive_XXXXXX";
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  const char* dir = mkdtemp(buf.data());
  return dir ? std::string(dir) : std::string();
}

// The engine embedded in the process with a table of 10 000 trees and the archive registered.
struct TArchiveEngine {
  std::string Folder = ArchiveBenchFolder();
  Ref<TjivManager> Mgr = MakeRef<TjivManager>();
  Ref<TTableMgrsSlots> Registry = MakeRef<TTableMgrsSlots>();
  Ref<TArchiveMgr> Archive = MakeRef<TArchiveMgr>();
  Ref<IjivTable> Trees;
  Ref<IjivDatabase> Db;

  TArchiveEngine() {
    Ref<IjivSession> s = benchkit::OpenBenchEngine(*Mgr, Folder, 256);
    Db = s->DatabaseOpen("DATA");
    Trees = Mgr->TableOpen("eng", "DATA", "Stromy", "",
                           MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                          TjivField::Make("Name", "", jivUniString, 40, fmData, ""),
                                          TjivField::Make("Height", "", jivDouble, 0, fmData, "")}),
                           MakeJivIndices({TjivIndex::Make("Id", "Id", "", true, true, false, false)}),
                           EmptyJivTableInfo, {ooCanCreate}, nullptr, nullptr);
    Registry->SetJIV(Mgr);
    Registry->SetArchive(Archive);
    SetMapInterface(Registry);
    Archive->Activate();
    Archive->SetUndoDepth(1000);
    Db->TransactionStart(false);
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(Trees->GetRecordSize()), 0);
    for (int i = 1; i <= kRecords; ++i) {
      Trees->SetValue(rec.data(), "Id", TjivValue(i));
      Trees->SetValue(rec.data(), "Name", TjivValue(Format("Lípa srdčitá %d", i)));
      Trees->SetValue(rec.data(), "Height", TjivValue(i * 0.25));
      Trees->RecordAdd(rec.data());
    }
    Trees->RecordNull(rec.data());
    Db->TransactionCommit();
  }
  ~TArchiveEngine() {
    SetMapInterface(nullptr);
    Trees = nullptr;
    Db = nullptr;
    Registry = nullptr;
    Archive = nullptr;
    Mgr = nullptr;
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }

  // Every tree gets a new height; with Archived each change is recorded in the open step.
  void WriteAll(double Add, bool Archived) {
    std::vector<std::uint8_t> old(static_cast<std::size_t>(Trees->GetRecordSize()), 0), rec = old;
    Trees->ActivatePrimaryIndex();
    for (int i = 1; i <= kRecords; ++i) {
      Trees->SetValue(old.data(), "Id", TjivValue(i));
      if (!Trees->RecordFind(old.data(), true, 1)) continue;
      Trees->RecordCopy(old.data(), rec.data(), true);
      Trees->SetValue(rec.data(), "Height", TjivValue(i * 0.25 + Add));
      Trees->RecordModify(rec.data(), true);
      if (Archived) Archive->MemoryDb(Trees, TGrfIdt{}, old.data(), rec.data());
      Trees->RecordNull(old.data());
      Trees->RecordNull(rec.data());
    }
  }
};

void BM_ArchiveUndoStep10000(benchmark::State& State) {
  TArchiveEngine e;
  e.Db->TransactionStart(false);
  e.Archive->MemoryBegin("výška stromů", "DATA");
  e.WriteAll(1, true);
  e.Archive->MemoryEnd();
  e.Db->TransactionCommit();
  for (auto _ : State) {
    if (!e.Archive->Undo()) State.SkipWithError(e.Archive->LastError().c_str());
    State.PauseTiming();
    if (!e.Archive->Redo()) State.SkipWithError(e.Archive->LastError().c_str());
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * kRecords);
}
BENCHMARK(BM_ArchiveUndoStep10000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ArchiveWriteDirect10000(benchmark::State& State) {
  TArchiveEngine e;
  double add = 0;
  for (auto _ : State) {
    add += 1;
    e.Db->TransactionStart(false);
    e.WriteAll(add, false);
    e.Db->TransactionCommit();
  }
  State.SetItemsProcessed(State.iterations() * kRecords);
}
BENCHMARK(BM_ArchiveWriteDirect10000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  // The archive's messages go to a widgetless application.
  QApplication::setAttribute(Qt::AA_PluginApplication);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
