// The register of a running program filled for a measured redraw: the program's own start-up on
// the data folder its environment names, offscreen, its first start's questions answered as a new
// user does; then N objects of the redraw benchmark's scene written into the active file
// (bench/RegisterFillKit.h), and the first map window's view set on them at the scale given, which
// the log-out stores, so that the program started next on the folder opens on the same view.
//
//   korvi_register_fill --objects N --scale S [--connection FILE]
//
// Not a benchmark of its own: tools/program-redraw runs it before it starts the program.

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/RegisterFillKit.h"

using namespace korvi;

namespace {

[[noreturn]] void Fail(const std::string& Why) {
  std::fprintf(stderr, "korvi_register_fill: %s\n", Why.c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  int objects = 0;
  double scale = 0;
  std::string connection;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--objects") objects = std::atoi(argv[i + 1]);
    else if (a == "--scale") scale = std::atof(argv[i + 1]);
    else if (a == "--connection") connection = argv[i + 1];
    else Fail("unknown argument " + a);
  }
  if (objects <= 0 || !(scale > 0)) Fail("usage: korvi_register_fill --objects N --scale S [--connection FILE]");
  if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::string error;
  TMapMainForm* main = registerfill::StartProgram(connection, error);
  if (!main) Fail(error);
  const TMapCoordF centre = registerfill::SceneCentre();
  if (!registerfill::FillScene(objects, scale, centre, 1, error)) Fail(error);
  if (!registerfill::SetWindowView(centre, scale)) Fail("the program has no map window");
  std::printf("centre %.3f %.3f scale %.0f objects %d\n", centre.Y, centre.X, scale, objects);
  std::fflush(stdout);
  registerfill::StopProgram(main);
  return 0;
}
