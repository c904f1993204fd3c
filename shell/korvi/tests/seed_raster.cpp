// Writes a raster image as a tile pyramid into the embedded default's map database of a local data
// folder, before the program first starts on it, so that a session on a virtual screen has an
// orthophoto to attach and draw. The picture is made here from known colours (a blue field with a
// red square in its middle), turned into a GeoTIFF in S-JTSK and cut into the pyramid by GDAL's
// own tools; it covers Y 512 to 768 km and X 1024 to 1280 km at 250 m a pixel, with levels of 250,
// 500 and 1000 m.
//
//   korvi_seed_raster <local data folder> <work folder> <table>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <filesystem>
#include <string>

#include "layers/thematic/raster/S_RasFile.h"
#include "layers/thematic/raster/tests/RasPyramidKit.h"
#include "shell/korvi/tests/SeedKit.h"

int main(int argc, char** argv) {
  using namespace korvi;
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <local data folder> <work folder> <table>\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const std::string folder = std::string(argv[1]) + "/data/data", work = argv[2], table = argv[3];
  std::error_code ec;
  std::filesystem::create_directories(work, ec);
  if (!rastest::GdalToolsPresent()) {
    std::fprintf(stderr, "GDAL's tools are missing\n");
    return 77;
  }
  QImage img(1024, 1024, QImage::Format_RGB32);
  img.fill(QColor(40, 120, 200));
  {
    QPainter p(&img);
    p.fillRect(QRect(384, 384, 256, 256), QColor(200, 60, 40));
  }
  const std::string png = work + "/orto.png", tif = work + "/orto.tif";
  if (!img.save(QString::fromStdString(png))) return 1;
  if (!rastest::RunQuiet("gdal_translate -q -of GTiff -a_srs EPSG:5514 -a_ullr -768000 -1024000 -512000 -1280000 " +
                         rastest::Quoted(png) + " " + rastest::Quoted(tif))) {
    std::fprintf(stderr, "no GeoTIFF\n");
    return 1;
  }
  rastest::TPyramid pyramid;
  if (!rastest::CutPyramid(tif, work, {{0, 250, 64000}, {1, 500, 128000}, {2, 1000, 256000}}, pyramid)) {
    std::fprintf(stderr, "the pyramid was not cut\n");
    return 1;
  }

  TSeedDatabase db = OpenSeedDatabase(folder);
  if (!db) return 1;
  {
    TJivError e;
    Ref<IRasFile> f = TRasFile::Open(TJivFullName::Make("DATA", table, ""), e, true);
    if (!f || !rastest::LoadPyramid(f, pyramid)) {
      std::fprintf(stderr, "no table: %s\n", e.ToString().c_str());
      return 1;
    }
  }
  SetMapInterface(nullptr);
  db.Session = nullptr;
  std::printf("%zu tiles\n", pyramid.Tiles.size());
  return 0;
}
