#pragma once
// The main of a benchmark program whose code needs a Qt application: offscreen unless the
// environment names a platform, Google Benchmark's run inside the application, then the program's
// own clean-up (its fixtures' slots) while the application still exists.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <functional>

namespace korvi {

inline int RunQtBenchmarks(int argc, char** argv, const std::function<void()>& CleanUp = {}) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (CleanUp) CleanUp();
  return 0;
}

}  // namespace korvi
