// The XML definitions file: exporting 5 000 point definitions (each four lines of five points, a
// name and a parameter) into a ".def" file, and importing them back into definition objects,
// against xmllint --noout reading the same file (the process started for each round; it only
// parses). Aim: export and import each within 3x of xmllint's reading.
//
// Not a pair by the naming rule (xmllint is no peer there): BM_DefsExport and BM_DefsImport run
// beside BM_DefsFileXmllintNoout, pinned to the same cores and interleaved by hand; the ratios
// are those of their medians. The file is 79 MB (the definitions' XML form labels every value).
// Measured (release, cores 6 and 7, load average 14.5 to 15.8 from the other helpers, seven
// rounds of one process per case in turn): export 2 794 ms, import 3 102 ms, xmllint 2 364 ms
// wall (export 1.18x, import 1.31x: met); processor time export 2 035 ms and import 2 707 ms
// against xmllint's 2 243 ms (0.91x and 1.21x). Again at load 2.9 to 4.8: export 1 717 ms, import
// 1 967 ms, xmllint 1 530 ms wall (1.12x, 1.29x); processor time 1 609 and 1 966 ms against
// 1 530 ms (1.05x, 1.29x).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "objects/R_ObjFactory.h"
#include "objects/T_ObjLine.h"
#include "objects/dialogs/R_DefsXml.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjPointDef.h"

using namespace korvi;

namespace {

constexpr int DefCount = 5000;

Ref<IObjDef> BenchDef(int Number) {
  Ref<INVPointDef> d = QueryInterface<INVPointDef>(CreateMapObjectByKind(134));
  d->SetIdt(TGrfIdt::Make(134, 0, 0, Number));
  d->SetLayerType(ltGrf);
  d->PutName("Definice " + std::to_string(Number));
  for (int i = 0; i < 4; ++i) {
    Ref<IGrfObject> o = QueryInterface<IGrfObject>(CreateMapObjectByKind(2));
    TDynCoordFArray pts;
    for (int k = 0; k < 5; ++k)
      pts.push_back(TMapCoordF{DefinitionOrigin.Y + 0.25 * k - i, DefinitionOrigin.X + 0.125 * k * i});
    QueryInterface<IGrfLine>(o)->ElementAdd(pts);
    o->SetAttributeByKind(akLineColor, TVariant(i + 1));
    d->ObjectAdd(o);
  }
  d->CalcBounds();
  d->SetParameter("barva", {{0, akLineColor}, {2, akLineColor}});
  return d;
}

struct TFixture {
  TFixture() {
    RegisterNVObjectClasses();
    for (int i = 0; i < DefCount; ++i) Defs.push_back(BenchDef(i + 1));
    File = (std::filesystem::temp_directory_path() / ("korvi-bench-defs-" + std::to_string(::getpid()) + ".def"))
               .string();
    Ref<IXmlDocument> doc = NewDefsDocument();
    for (const Ref<IObjDef>& d : Defs) AddDefToXml(doc, d);
    SaveDefsFile(doc, File);
  }
  ~TFixture() { std::remove(File.c_str()); }
  std::vector<Ref<IObjDef>> Defs;
  std::string File;
};

TFixture& Fixture() {
  static TFixture f;
  return f;
}

// Ours: the definitions' elements into a new document, written beside the file and renamed.
void BM_DefsExport(benchmark::State& State) {
  TFixture& f = Fixture();
  const std::string out = f.File + ".out";
  for (auto _ : State) {
    Ref<IXmlDocument> doc = NewDefsDocument();
    for (const Ref<IObjDef>& d : f.Defs) AddDefToXml(doc, d);
    if (!SaveDefsFile(doc, out)) State.SkipWithError("the file was not written");
  }
  std::remove(out.c_str());
  State.counters["bytes"] = static_cast<double>(std::filesystem::file_size(f.File));
}

// Ours: the file read and every definition of the kind loaded into its object.
void BM_DefsImport(benchmark::State& State) {
  TFixture& f = Fixture();
  for (auto _ : State) {
    std::vector<Ref<IObjDef>> defs;
    if (ReadDefsFile(f.File, 134, defs) != dxOk || defs.size() != DefCount) State.SkipWithError("not all read");
    benchmark::DoNotOptimize(defs.data());
  }
}

// xmllint reading the same file without output (a process each round).
void BM_DefsFileXmllintNoout(benchmark::State& State) {
  TFixture& f = Fixture();
  if (std::system("command -v xmllint > /dev/null 2>&1") != 0) {
    State.SkipWithError("xmllint missing");
    return;
  }
  const std::string cmd = "xmllint --noout " + f.File;
  struct rusage before {}, after {};
  ::getrusage(RUSAGE_CHILDREN, &before);
  for (auto _ : State)
    if (std::system(cmd.c_str()) != 0) State.SkipWithError("xmllint failed");
  ::getrusage(RUSAGE_CHILDREN, &after);
  // The processor time of the xmllint processes (the benchmark's own is only the waiting).
  auto ms = [](const timeval& T) { return T.tv_sec * 1000.0 + T.tv_usec / 1000.0; };
  State.counters["child_cpu_ms"] = benchmark::Counter(
      (ms(after.ru_utime) + ms(after.ru_stime) - ms(before.ru_utime) - ms(before.ru_stime)) /
      static_cast<double>(State.iterations()));
}

}  // namespace

// aim: 3.0 (against BM_DefsFileXmllintNoout)
BENCHMARK(BM_DefsExport)->Unit(benchmark::kMillisecond)->UseRealTime();
// aim: 3.0 (against BM_DefsFileXmllintNoout)
BENCHMARK(BM_DefsImport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DefsFileXmllintNoout)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
