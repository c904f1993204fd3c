// Recolouring a graphic file after its palette changed, as "Paleta barev ..." offers it: every
// drawable object of a file of 1 000 000 (the district scene's lines, areas, trees and labels ten
// times over, numbered on) takes for each of its colours the entry of the new palette nearest to
// the colour it had in the old one, and the objects that changed are written back. The palettes
// are the default one and the same colours with entries 1 to 15 in reverse order, used by turns,
// so every run changes the objects of every colour but 0 and 8 and leaves the kept file as valid
// as it found it. The figure is objects per second (read, recoloured and the changed ones
// written); it has no twin: no other program recolours this file format.
//
// The file is written once into the benchmarks' kept fixtures (bench/BenchCacheKit.h).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/BenchCacheKit.h"
#include "bench/EngineBenchKit.h"
#include "bench/GrfSceneKit.h"
#include "bench/LayerBenchKit.h"
#include "bench/QtBenchMain.h"
#include "engine/storage/nxseHeaderAccess.h"
#include "layers/grf/codes/S_ObjPaletteEdit.h"
#include "objects/R_ObjFactory.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "ui/R_Msg.h"

using namespace korvi;
using namespace korvi::grfscene;

namespace {

constexpr int kRecolourObjects = 1000000;

std::string RecolourKey() {
  return "objects=" + std::to_string(kRecolourObjects) + ";scene=" + std::to_string(kObjects) + ";seed=20261217" +
         ";grf-table=" + std::to_string(GrfFileVersion.Major) + "." + std::to_string(GrfFileVersion.Minor) +
         ";grf-objects=" + std::to_string(GrfObjectVersion.Major) + "." + std::to_string(GrfObjectVersion.Minor) +
         ";engine-table-file=" + std::to_string(nxNewTableFileVersion);
}

// The scene ten times over in the file "Zelen", in batches of the scene kit's size.
void FillRecolourFile(const Ref<IGrfFile>& File) {
  auto palette = MakeRef<TObjPalette>();
  palette->LoadDefault();
  if (!File->ObjectInsert(palette, true)) std::abort();
  Ref<IjivTable> t = QueryInterface<IjivTable>(File->FetchDataSource());
  const std::vector<TShape>& scene = Scene();
  std::vector<TGrfFileRecBuf> recs(kBatch);
  for (int from = 0; from < kRecolourObjects; from += kBatch) {
    for (int i = 0; i < kBatch; ++i) {
      const int n = from + i;
      TGrfFileRec r;
      if (!MakeObject(scene[static_cast<std::size_t>(n) % scene.size()], n + 1)->SaveToData(r)) std::abort();
      r.ExpireTime = GrfExpireNever;
      GrfRecToBuf(r, recs[static_cast<std::size_t>(i)]);
    }
    if (!t->RecordsAdd(recs.data(), kBatch)) std::abort();
    for (auto& b : recs) b.Data.Clear();
  }
  File->CalcSystemInfo();
}

struct TRecolourSide {
  benchcache::TCachedFolder Cache{"recolour", RecolourKey(), "bench_recolour"};  // held while the file is open
  Ref<TjivManager> Mgr;
  Ref<TBenchRegistry> Registry;
  Ref<IGrfFile> File;

  TRecolourSide() {
    SetSilentMode(true);
    RegisterNVObjectClasses();
    InstallGrfObjectFactory();
    if (!Cache.Ready() || !Open(false)) {
      Close();
      Cache.Rebuild([&](const std::string&) {
        if (!Open(true)) std::abort();
        FillRecolourFile(File);
        Close();
      });
      if (!Open(false)) std::abort();
    }
  }
  ~TRecolourSide() { Close(); }

  // The kept file, whole: one that opens without its million objects is no fixture.
  bool Open(bool Create) {
    Mgr = MakeRef<TjivManager>();
    Registry = MakeRef<TBenchRegistry>();
    benchkit::OpenBenchEngine(*Mgr, Cache.Folder(), 1024);
    Registry->SetJIV(Mgr);
    Registry->SetASC(MakeRef<benchkit::TBenchAsc>(kNow));
    Registry->SetSysAdmin(MakeRef<layerbench::TBenchSysAdmin>());
    SetMapInterface(Registry);
    Registry->Cache->Activate();
    TJivError e;
    File = TGrfFile::Open("DATA", "Zelen", "", Create, e);
    if (!File) return false;
    if (Create) return true;
    Ref<IGrfSystemInfo> info = File->SystemInfo();
    return info && info->GlobalCount() >= kRecolourObjects;
  }
  void Close() {
    if (File) File->Close();
    File = nullptr;
    if (Registry) Registry->Cache->Deactivate();
    SetMapInterface(nullptr);
    Registry = nullptr;
    Mgr = nullptr;
  }
};

void BM_Recolour1M(benchmark::State& State) {
  TRecolourSide side;
  TPalette normal;
  DefaultPalette(normal);
  TPalette reversed = normal;
  for (int i = 1; i <= 15; ++i) reversed[static_cast<std::size_t>(i)] = normal[static_cast<std::size_t>(16 - i)];
  bool turned = false;
  std::int64_t objects = 0;
  int changed = 0;
  for (auto _ : State) {
    const TRecolourCount c = RecolourGrfFile(side.File, turned ? reversed : normal, turned ? normal : reversed);
    turned = !turned;
    if (c.Read < kRecolourObjects || c.Failed > 0) {
      State.SkipWithError("the recolouring did not read or write every object");
      break;
    }
    objects += c.Read;
    changed = c.Changed;
  }
  State.counters["objects_per_second"] = benchmark::Counter(static_cast<double>(objects), benchmark::Counter::kIsRate);
  State.counters["changed"] = changed;
}
BENCHMARK(BM_Recolour1M)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv, [] {}); }
