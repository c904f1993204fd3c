// Design-file exchange against GDAL's command-line tools on the same geometry:
// - writing 100 000 line objects to a design file against `ogr2ogr -f DGN` writing the same lines;
// - walking 500 000 elements of a design file against `ogrinfo -ro -al -q` over the same file;
// - the import's rate (every element walked and converted into a graphic object), ours alone.
//
// The peer is a program, so its side is one process run timed whole: its start and its end
// (some milliseconds, which a user of it pays as well) belong to its side. The counts are large
// enough that the start is a small share of the peer's time.
//
// The fixtures (the lines as a shapefile for ogr2ogr, the design file of 500 000 elements for both
// walks) are made once by this program and kept in the folder of the benchmark cache
// (KORVI_BENCH_CACHE, else "bench-cache" beside the program), with a key file written when they
// are complete.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchCacheKit.h"
#include "QtBenchMain.h"
#include "exchange/dgn/DgnConvert.h"
#include "exchange/dgn/DgnRead.h"
#include "exchange/dgn/DgnWrite.h"
#include "exchange/shapefile/T_ShpFile.h"
#include "objects/T_ObjLine.h"

namespace korvi {
namespace {

namespace fs = std::filesystem;

constexpr int kWriteObjects = 100000;
constexpr int kWalkElements = 500000;
constexpr int kVertices = 8;
// Raised when the fixtures' content changes, so that kept ones are made anew.
constexpr const char* kFixtureVersion = "dgn-fixtures-1";

// The drawing's palette of the lines: one colour.
class BenchPalette : public virtual IObjPalette, public virtual TInterfacedObject {
public:
  int ColorCount() override { return 1; }
  TARGB GetColor(int) override { return 0xFF00A000; }
  TPalette Colors() override { return {{0xFF00A000, ""}}; }
  TJivFullName Table() override { return {}; }
};

// Line I of the scene: a zigzag of kVertices vertices inside a square kilometre around Prague's
// centre in the grid (negative Y and X), on a 1 000 x 1 000 lattice of starts.
Ref<IGrfObject> LineObject(int I) {
  Ref<TObjLine> l(new TObjLine());
  l->SetLevel(10);
  l->SetIdt(TGrfIdt::Make(2, 10, 0, I + 1));
  l->SetElementCount(1);
  const double y0 = -743000.0 - (I % 1000) * 1.0, x0 = -1043000.0 - (I / 1000 % 1000) * 1.0;
  for (int v = 0; v < kVertices; ++v)
    l->CoordAdd(0, {y0 - v * 0.125, x0 - (v % 2) * 0.25 - 0.001 * (I % 7)});
  return Ref<IGrfObject>(l.get());
}

std::vector<Ref<IGrfObject>> LineObjects(int Count) {
  std::vector<Ref<IGrfObject>> r;
  r.reserve(Count);
  for (int i = 0; i < Count; ++i) r.push_back(LineObject(i));
  return r;
}

// Writes the objects through the writer as the export does: header, colour table, level names,
// then every object.
bool WriteDgn(const std::string& Path, const std::vector<Ref<IGrfObject>>& Objects, std::string& Error) {
  tDgnWriter w(Path);
  w.CoordKind = ckPositive;
  w.LevelLinks.push_back({{10, "Stromy"}, 0, 2, ""});
  if (!w.WriteFileHdr(Error)) return false;
  TPalette pal;
  SetStandardDgnPalette(pal);
  if (!w.WritePalette(pal, 0, Error) || !w.WriteLevels(Error)) return false;
  TGrfDrawCfg cfg;
  cfg.Palette = Ref<IObjPalette>(new BenchPalette());
  for (const auto& o : Objects)
    if (!w.WriteObject(o, cfg, Error)) return false;
  return w.Close();
}

using benchcache::CacheRoot;

struct Fixtures {
  std::string Folder;
  std::string LinesShp;  // kWriteObjects lines as a shapefile (ogr2ogr's input)
  std::string WalkDgn;   // kWalkElements line strings written by ours
  std::string Error;
};

// Makes the fixtures once; a folder whose key file is missing or differs is made anew.
const Fixtures& GetFixtures() {
  static const Fixtures f = [] {
    Fixtures r;
    r.Folder = CacheRoot() + "/dgn";
    r.LinesShp = r.Folder + "/lines.shp";
    r.WalkDgn = r.Folder + "/walk.dgn";
    const std::string keyFile = r.Folder + "/key";
    const std::string key = std::string(kFixtureVersion) + ";lines=" + std::to_string(kWriteObjects) +
                            ";walk=" + std::to_string(kWalkElements) + ";vertices=" + std::to_string(kVertices);
    {
      std::ifstream in(keyFile);
      std::string have;
      std::getline(in, have);
      if (have == key) return r;
    }
    std::error_code ec;
    fs::remove_all(r.Folder, ec);
    fs::create_directories(r.Folder, ec);
    TJivError je;
    TjivTableOpenOptions o;
    o.Include(ooCanCreate);
    {
      Ref<IShpFile> shp = TShpFile::Open(r.LinesShp, o, ctJTSK, uomtMetre, je);
      if (!shp) {
        r.Error = "the lines' shapefile cannot be made";
        return r;
      }
      for (int i = 0; i < kWriteObjects; ++i) {
        const Ref<IGrfObject> obj = LineObject(i);
        Ref<IShpElement> s = CreateShpElementForGrf(obj, ctJTSK, uomtMetre);
        s->LoadFromGrf(obj);
        if (!shp->ElementAdd(s)) {
          r.Error = "a line of the shapefile cannot be written";
          return r;
        }
      }
      shp->Close();
    }
    if (!WriteDgn(r.WalkDgn, LineObjects(kWalkElements), r.Error)) return r;
    std::ofstream(keyFile) << key << "\n";
    return r;
  }();
  return f;
}

// Runs a command of the peer with its output thrown away; false when it fails.
bool RunPeer(const std::string& Command) { return std::system((Command + " > /dev/null 2>&1").c_str()) == 0; }

// The processor time of the ended child processes so far, in seconds. Google Benchmark's
// processor time is the bench's own process, so the peer's program shows as the counter
// "peer_cpu_s" (per run of the program) instead.
double ChildCpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_CHILDREN, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool HaveGdal() {
  static const bool have = std::system("command -v ogr2ogr > /dev/null 2>&1 && command -v ogrinfo > /dev/null 2>&1") == 0;
  return have;
}

std::string OutFolder() {
  const std::string d = GetFixtures().Folder + "/out-" + std::to_string(::getpid());
  fs::create_directories(d);
  return d;
}

// Writing 100 000 lines of 8 vertices to a new design file. Ours: the export's writer from the
// graphic objects (made before the timing, as the export finds them in the file): the seed and
// the application header, the colour table, the level names, each object converted into a line
// string with its level, colour, weight and style, the file closed. The peer: `ogr2ogr -f DGN`
// of the same lines from a shapefile (its start, its reading of the input, its default seed, one
// line string per feature, the file closed). The peer reads its input on top; ours converts the
// objects.
void BM_DgnWrite(benchmark::State& State) {
  const Fixtures& fx = GetFixtures();
  if (!fx.Error.empty()) {
    State.SkipWithError(fx.Error.c_str());
    return;
  }
  const auto objects = LineObjects(static_cast<int>(State.range(0)));
  const std::string out = OutFolder() + "/ours.dgn";
  for (auto _ : State) {
    std::string e;
    if (!WriteDgn(out, objects, e)) {
      State.SkipWithError(("write: " + e).c_str());
      break;
    }
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
  fs::remove_all(fs::path(out).parent_path());
}
// aim: 1.5
BENCHMARK(BM_DgnWrite)->Arg(kWriteObjects)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_DgnWrite_Ogr(benchmark::State& State) {
  const Fixtures& fx = GetFixtures();
  if (!fx.Error.empty() || !HaveGdal()) {
    State.SkipWithError(fx.Error.empty() ? "GDAL's tools are not installed" : fx.Error.c_str());
    return;
  }
  const std::string out = OutFolder() + "/peer.dgn";
  const double cpu0 = ChildCpuSeconds();
  for (auto _ : State) {
    State.PauseTiming();
    fs::remove(out);
    State.ResumeTiming();
    if (!RunPeer("ogr2ogr -f DGN " + out + " " + fx.LinesShp)) {
      State.SkipWithError("ogr2ogr failed");
      break;
    }
  }
  State.counters["peer_cpu_s"] = (ChildCpuSeconds() - cpu0) / std::max<double>(State.iterations(), 1);
  State.SetItemsProcessed(State.iterations() * State.range(0));
  fs::remove_all(fs::path(out).parent_path());
}
BENCHMARK(BM_DgnWrite_Ogr)->Arg(kWriteObjects)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Walking the 500 000 line strings of one design file (written by ours, the same file for both).
// Ours: the reader's whole walk as the imports use it, every element read and built as its
// element class with its vertices, handed to the callback, which counts it by type. The peer:
// `ogrinfo -ro -al -q` (its start, every element read as a feature with its geometry and
// attributes, which it prints; the print goes to /dev/null). The peer formats text on top.
void BM_DgnWalk(benchmark::State& State) {
  const Fixtures& fx = GetFixtures();
  if (!fx.Error.empty()) {
    State.SkipWithError(fx.Error.c_str());
    return;
  }
  std::int64_t lines = 0;
  for (auto _ : State) {
    std::string e;
    lines = 0;
    const TReadResult r = tDgnReader::Execute(fx.WalkDgn, rmReadOnly, true, e,
                                              [&](tDgnElement* E, float, bool&, const tDgnSettings&) {
                                                if (E && E->GetElementType() == 4) ++lines;
                                              });
    if (r != lrOK || lines != State.range(0)) {
      State.SkipWithError(("walk: " + e + " (" + std::to_string(lines) + " line strings)").c_str());
      break;
    }
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
// aim: 1.0
BENCHMARK(BM_DgnWalk)->Arg(kWalkElements)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_DgnWalk_Ogr(benchmark::State& State) {
  const Fixtures& fx = GetFixtures();
  if (!fx.Error.empty() || !HaveGdal()) {
    State.SkipWithError(fx.Error.empty() ? "GDAL's tools are not installed" : fx.Error.c_str());
    return;
  }
  const double cpu0 = ChildCpuSeconds();
  for (auto _ : State)
    if (!RunPeer("ogrinfo -ro -al -q " + fx.WalkDgn)) {
      State.SkipWithError("ogrinfo failed");
      break;
    }
  State.counters["peer_cpu_s"] = (ChildCpuSeconds() - cpu0) / std::max<double>(State.iterations(), 1);
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_DgnWalk_Ogr)->Arg(kWalkElements)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The import's rate, ours alone: the same walk, every element converted into a graphic object
// (as the imports convert it before they store it); elements per second.
void BM_DgnImportConvert(benchmark::State& State) {
  const Fixtures& fx = GetFixtures();
  if (!fx.Error.empty()) {
    State.SkipWithError(fx.Error.c_str());
    return;
  }
  std::int64_t made = 0;
  for (auto _ : State) {
    std::string e;
    made = 0;
    const TReadResult r = tDgnReader::Execute(fx.WalkDgn, rmReadOnly, true, e,
                                              [&](tDgnElement* E, float, bool&, const tDgnSettings&) {
                                                auto* d = dynamic_cast<tDgnDisplayElement*>(E);
                                                if (!d) return;
                                                if (Ref<IGrfObject> o = ConvertVesk(*d)) ++made;
                                              });
    if (r != lrOK || made != State.range(0)) {
      State.SkipWithError(("import: " + e + " (" + std::to_string(made) + " objects)").c_str());
      break;
    }
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_DgnImportConvert)->Arg(kWalkElements)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace korvi

int main(int argc, char** argv) { return korvi::RunQtBenchmarks(argc, argv); }
