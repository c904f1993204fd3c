// Shapefiles written and read back against GDAL's command-line tools on the same shapes:
// 1 000 000 points and 100 000 polygons (a quarter of them with a hole), written against
// `ogr2ogr` copying a shapefile of the same shapes to a new one, and read against
// `ogrinfo -ro -al -q`.
//
// The peer is a program, so its side is one process run timed whole: its start and its end
// (some milliseconds, which a user of it pays as well) belong to its side; the counts are large
// enough that the start is a small share of the peer's time.
//
// Both sides work on the geometry files (".shp" and ".shx"). The fixtures, written by ours once,
// have no attribute table; GDAL reads such a file as features without fields, but writes a ".dbf"
// of one identifier column for every record of its copy, which ours does not write (ours writes
// the table through the database layer's dBase session, not measured here).
//
// The fixtures are made once by this program and kept in the folder of the benchmark cache
// (KORVI_BENCH_CACHE, else "bench-cache" beside the program), with a key file written when they
// are complete.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "bench/BenchCacheKit.h"
#include "exchange/shapefile/T_ShpFile.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjPoint.h"

namespace korvi {
namespace {

namespace fs = std::filesystem;

constexpr int kPoints = 1000000;
constexpr int kPolygons = 100000;
constexpr int kRingVertices = 12;
constexpr int kHoleVertices = 6;
// Raised when the fixtures' content changes, so that kept ones are made anew.
constexpr const char* kFixtureVersion = "shp-fixtures-1";

// Point I: on a 1 000 x 1 000 lattice of 1 m around Prague's centre in the grid.
Ref<IGrfObject> PointObject(int I) {
  Ref<TObjPoint> p(new TObjPoint());
  p->SetLevel(10);
  p->SetIdt(TGrfIdt::Make(1, 10, 0, I + 1));
  p->SetOrigin({-743000.0 - (I % 1000) * 1.0 - 0.001 * (I % 13), -1043000.0 - (I / 1000) * 1.0});
  return Ref<IGrfObject>(p.get());
}

TDynCoordFArray Ring(double Y, double X, double R, int N) {
  TDynCoordFArray c;
  for (int i = 0; i < N; ++i) {
    const double a = 2 * std::numbers::pi * i / N;
    c.push_back({Y + R * std::cos(a), X + R * std::sin(a)});
  }
  return c;
}

// Polygon I: a ring of 12 vertices of radius 1.5 m on a 400 x 250 lattice of 4 m; every fourth
// one with a hole of 6 vertices.
Ref<IGrfObject> PolygonObject(int I) {
  Ref<tObjArea> a(new tObjArea());
  a->SetLevel(20);
  a->SetIdt(TGrfIdt::Make(3, 20, 0, I + 1));
  const double y = -743000.0 - (I % 400) * 4.0, x = -1043000.0 - (I / 400) * 4.0;
  const bool hole = I % 4 == 0;
  a->SetElementCount(hole ? 2 : 1);
  for (const TMapCoordF& c : Ring(y, x, 1.5, kRingVertices)) a->CoordAdd(0, c);
  if (hole)
    for (const TMapCoordF& c : Ring(y, x, 0.5, kHoleVertices)) a->CoordAdd(1, c);
  return Ref<IGrfObject>(a.get());
}

std::vector<Ref<IGrfObject>> Objects(bool Polygons, int Count) {
  std::vector<Ref<IGrfObject>> r;
  r.reserve(Count);
  for (int i = 0; i < Count; ++i) r.push_back(Polygons ? PolygonObject(i) : PointObject(i));
  return r;
}

// Writes the objects as the export does: each one's shape made from the object, appended, the
// file closed (its headers written).
bool WriteShp(const std::string& Path, const std::vector<Ref<IGrfObject>>& Objects) {
  std::error_code ec;
  fs::remove(Path, ec);
  fs::remove(ShpChangeExt(Path, ".shx"), ec);
  TJivError e;
  TjivTableOpenOptions o;
  o.Include(ooCanCreate);
  Ref<IShpFile> shp = TShpFile::Open(Path, o, ctJTSK, uomtMetre, e);
  if (!shp) return false;
  for (const auto& obj : Objects) {
    const Ref<IShpElement> s = CreateShpElementForGrf(obj, ctJTSK, uomtMetre);
    if (!s) return false;
    s->LoadFromGrf(obj);
    if (!shp->ElementAdd(s)) return false;
  }
  shp->Close();
  return true;
}

using benchcache::CacheRoot;

struct Fixtures {
  std::string Folder;
  std::string Points;    // kPoints points
  std::string Polygons;  // kPolygons polygons
  std::string Error;
};

const Fixtures& GetFixtures() {
  static const Fixtures f = [] {
    Fixtures r;
    r.Folder = CacheRoot() + "/shapefile";
    r.Points = r.Folder + "/points.shp";
    r.Polygons = r.Folder + "/polygons.shp";
    const std::string keyFile = r.Folder + "/key";
    const std::string key = std::string(kFixtureVersion) + ";points=" + std::to_string(kPoints) +
                            ";polygons=" + std::to_string(kPolygons) + ";ring=" + std::to_string(kRingVertices) +
                            ";hole=" + std::to_string(kHoleVertices);
    {
      std::ifstream in(keyFile);
      std::string have;
      std::getline(in, have);
      if (have == key) return r;
    }
    std::error_code ec;
    fs::remove_all(r.Folder, ec);
    fs::create_directories(r.Folder, ec);
    if (!WriteShp(r.Points, Objects(false, kPoints)) || !WriteShp(r.Polygons, Objects(true, kPolygons))) {
      r.Error = "the fixtures' shapefiles cannot be written";
      return r;
    }
    std::ofstream(keyFile) << key << "\n";
    return r;
  }();
  return f;
}

bool HaveGdal() {
  static const bool have = std::system("command -v ogr2ogr > /dev/null 2>&1 && command -v ogrinfo > /dev/null 2>&1") == 0;
  return have;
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

std::string OutFolder() {
  const std::string d = GetFixtures().Folder + "/out-" + std::to_string(::getpid());
  fs::create_directories(d);
  return d;
}

const std::string& Fixture(bool Polygons) { return Polygons ? GetFixtures().Polygons : GetFixtures().Points; }

// Writing N shapes to a new shapefile. Ours: the export's writer from the graphic objects (made
// before the timing, as the export finds them): each object's shape made (rings clockwise, holes
// counter-clockwise, file coordinates east-north), appended to ".shp" with its ".shx" entry, the
// headers with the box written at the close. The peer: `ogr2ogr` copying the fixture of the same
// shapes to a new shapefile (its start, its reading of the input, each feature's geometry made
// and written, its ".dbf" of the identifier column, the close). The peer reads its input on top.
void BM_ShpWrite(benchmark::State& State) {
  const Fixtures& fx = GetFixtures();
  if (!fx.Error.empty()) {
    State.SkipWithError(fx.Error.c_str());
    return;
  }
  const bool polygons = State.range(1) != 0;
  const auto objects = Objects(polygons, static_cast<int>(State.range(0)));
  const std::string out = OutFolder() + "/ours.shp";
  for (auto _ : State)
    if (!WriteShp(out, objects)) {
      State.SkipWithError("our shapefile cannot be written");
      break;
    }
  State.SetItemsProcessed(State.iterations() * State.range(0));
  fs::remove_all(fs::path(out).parent_path());
}
// aim: 1.0
BENCHMARK(BM_ShpWrite)
    ->ArgNames({"shapes", "polygons"})
    ->Args({kPoints, 0})
    ->Args({kPolygons, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_ShpWrite_Ogr(benchmark::State& State) {
  const Fixtures& fx = GetFixtures();
  if (!fx.Error.empty() || !HaveGdal()) {
    State.SkipWithError(fx.Error.empty() ? "GDAL's tools are not installed" : fx.Error.c_str());
    return;
  }
  const std::string dir = OutFolder();
  const std::string out = dir + "/peer.shp";
  const double cpu0 = ChildCpuSeconds();
  for (auto _ : State) {
    State.PauseTiming();
    for (const char* ext : {".shp", ".shx", ".dbf"}) fs::remove(ShpChangeExt(out, ext));
    State.ResumeTiming();
    if (!RunPeer("ogr2ogr -f 'ESRI Shapefile' " + out + " " + Fixture(State.range(1) != 0))) {
      State.SkipWithError("ogr2ogr failed");
      break;
    }
  }
  State.counters["peer_cpu_s"] = (ChildCpuSeconds() - cpu0) / std::max<double>(State.iterations(), 1);
  State.SetItemsProcessed(State.iterations() * State.range(0));
  fs::remove_all(dir);
}
BENCHMARK(BM_ShpWrite_Ogr)
    ->ArgNames({"shapes", "polygons"})
    ->Args({kPoints, 0})
    ->Args({kPolygons, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// Reading the N shapes of the fixture back. Ours: the reader's whole walk as the import uses it,
// every record checked against its bytes and built as its shape, then made into a graphic
// object (a point, or an area with its rings). The peer: `ogrinfo -ro -al -q` (its start, every
// record read as a feature with its geometry, which it prints as text; the print goes to
// /dev/null). The peer formats text on top; ours makes objects.
void BM_ShpRead(benchmark::State& State) {
  const Fixtures& fx = GetFixtures();
  if (!fx.Error.empty()) {
    State.SkipWithError(fx.Error.c_str());
    return;
  }
  const std::string& path = Fixture(State.range(1) != 0);
  std::int64_t made = 0;
  for (auto _ : State) {
    made = 0;
    TJivError e;
    TjivTableOpenOptions o;
    o.Include(ooReadOnly);
    Ref<IShpFile> shp = TShpFile::Open(path, o, ctJTSK, uomtMetre, e);
    std::string log;
    const TReadResult r = shp ? shp->ReadElements(
                                    [&](const Ref<IShpElement>& S, void*, bool&, std::string&) {
                                      if (S && S->SaveToGrf()) ++made;
                                    },
                                    nullptr, log)
                              : lrError;
    if (r != lrOK || made != State.range(0)) {
      State.SkipWithError(("read: " + log + " (" + std::to_string(made) + " objects)").c_str());
      break;
    }
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
// aim: 1.0
BENCHMARK(BM_ShpRead)
    ->ArgNames({"shapes", "polygons"})
    ->Args({kPoints, 0})
    ->Args({kPolygons, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_ShpRead_Ogr(benchmark::State& State) {
  const Fixtures& fx = GetFixtures();
  if (!fx.Error.empty() || !HaveGdal()) {
    State.SkipWithError(fx.Error.empty() ? "GDAL's tools are not installed" : fx.Error.c_str());
    return;
  }
  const std::string& path = Fixture(State.range(1) != 0);
  const double cpu0 = ChildCpuSeconds();
  for (auto _ : State)
    if (!RunPeer("ogrinfo -ro -al -q " + path)) {
      State.SkipWithError("ogrinfo failed");
      break;
    }
  State.counters["peer_cpu_s"] = (ChildCpuSeconds() - cpu0) / std::max<double>(State.iterations(), 1);
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_ShpRead_Ogr)
    ->ArgNames({"shapes", "polygons"})
    ->Args({kPoints, 0})
    ->Args({kPolygons, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
}  // namespace korvi

BENCHMARK_MAIN();
