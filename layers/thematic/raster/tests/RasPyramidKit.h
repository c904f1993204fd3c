#pragma once
// Cuts a GeoTIFF in S-JTSK (EPSG:5514) into the tiles of a pyramid with GDAL's own tools, as a
// pyramid builder would: each level is the image warped to the level's pixel size over an extent
// aligned to the level's tiles (outside the image transparent), cut into square tiles of
// TileSize / PixelSize pixels by "gdal_translate -srcwin", each tile a PNG keyed by its origin
// corner (the smallest Y and X) and parented by the tile of the next level that holds it.
//
// EPSG:5514 counts easting and northing negative: easting = -Y, northing = -X.

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "layers/thematic/raster/S_RasFile.h"

namespace korvi::rastest {

inline bool HaveTool(const char* Name) {
  return std::system((std::string("command -v ") + Name + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool GdalToolsPresent() {
  return HaveTool("gdal_translate") && HaveTool("gdalwarp") && HaveTool("gdalinfo");
}

inline bool RunQuiet(const std::string& Command) {
  const bool ok = std::system((Command + " >/dev/null 2>&1").c_str()) == 0;
  if (!ok && std::getenv("KORVI_RAS_TRACE")) std::fprintf(stderr, "failed: %s\n", Command.c_str());
  return ok;
}

inline std::string Quoted(const std::string& S) { return "'" + S + "'"; }

inline std::string ReadAll(const std::string& Path) {
  QFile f(QString::fromStdString(Path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray b = f.readAll();
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// The extent of a GeoTIFF in S-JTSK metres, from gdalinfo's corner coordinates.
inline bool GeoTiffRect(const std::string& Tif, TMapRectF& Rect) {
  FILE* p = ::popen(("gdalinfo -json " + Quoted(Tif) + " 2>/dev/null").c_str(), "r");
  if (!p) return false;
  std::string text;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
  if (::pclose(p) != 0) return false;
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
  const QJsonObject corners = o.value("cornerCoordinates").toObject();
  const QJsonArray ul = corners.value("upperLeft").toArray(), lr = corners.value("lowerRight").toArray();
  if (ul.size() < 2 || lr.size() < 2) return false;
  // Upper left: the largest Y (least easting) and the smallest X (greatest northing).
  Rect = TMapRectF{TMapCoordF{-lr[0].toDouble(), -ul[1].toDouble()}, TMapCoordF{-ul[0].toDouble(), -lr[1].toDouble()}, 0};
  return true;
}

struct TPyramid {
  TRasLevels Levels;
  TMapRectF Rect{};
  std::vector<TRasFileRec> Tiles;
};

// The tiles of every level (Levels finest first; each TileSize a multiple of its PixelSize) of
// the GeoTIFF, cut in the folder Work. False when a tool fails.
inline bool CutPyramid(const std::string& Tif, const std::string& Work, const TRasLevels& Levels, TPyramid& Out) {
  Out = TPyramid{};
  Out.Levels = Levels;
  if (!GeoTiffRect(Tif, Out.Rect)) return false;
  for (std::size_t l = 0; l < Levels.size(); ++l) {
    const double p = Levels[l].PixelSize;
    const double t = Levels[l].TileSize;
    const int n = static_cast<int>(std::lround(t / p));
    const double y0 = std::floor(Out.Rect.P1.Y / t) * t, x0 = std::floor(Out.Rect.P1.X / t) * t;
    const double y1 = std::ceil(Out.Rect.P2.Y / t) * t, x1 = std::ceil(Out.Rect.P2.X / t) * t;
    const std::string level = Work + "/level" + std::to_string(l) + ".tif";
    char te[256];
    std::snprintf(te, sizeof te, "-te %.3f %.3f %.3f %.3f -tr %.6f %.6f", -y1, -x1, -y0, -x0, p, p);
    if (!RunQuiet("gdalwarp -overwrite -q -t_srs EPSG:5514 " + std::string(te) + " -r average -dstalpha " + Quoted(Tif) +
                  " " + Quoted(level)))
      return false;
    const double parentT = l + 1 < Levels.size() ? Levels[l + 1].TileSize : 0;
    for (double y = y0; y < y1; y += t)
      for (double x = x0; x < x1; x += t) {
        // The tile's picture begins at its largest Y (the left) and its smallest X (the top).
        const int col = static_cast<int>(std::lround((y1 - (y + t)) / p)), row = static_cast<int>(std::lround((x - x0) / p));
        const std::string png = Work + "/tile.png";
        if (!RunQuiet("gdal_translate -q -of PNG -srcwin " + std::to_string(col) + " " + std::to_string(row) + " " +
                      std::to_string(n) + " " + std::to_string(n) + " " + Quoted(level) + " " + Quoted(png)))
          return false;
        TRasFileRec r;
        r.Level = static_cast<std::uint8_t>(l);
        r.Y = static_cast<std::int32_t>(std::lround(y));
        r.X = static_cast<std::int32_t>(std::lround(x));
        r.ParentY = parentT > 0 ? static_cast<std::int32_t>(std::floor(y / parentT) * parentT) : r.Y;
        r.ParentX = parentT > 0 ? static_cast<std::int32_t>(std::floor(x / parentT) * parentT) : r.X;
        r.Tile = ReadAll(png);
        std::remove(png.c_str());
        std::remove((png + ".aux.xml").c_str());
        if (r.Tile.empty()) return false;
        Out.Tiles.push_back(std::move(r));
      }
    std::remove(level.c_str());
  }
  return true;
}

// Writes the pyramid into the table: its levels, extent and tiles.
inline bool LoadPyramid(const Ref<IRasFile>& File, const TPyramid& P) {
  if (!File) return false;
  File->SetLevels(P.Levels);
  File->SetRect(P.Rect);
  for (const TRasFileRec& t : P.Tiles)
    if (!File->WriteTile(t)) return false;
  return File->WriteRasInfo();
}

}  // namespace korvi::rastest
