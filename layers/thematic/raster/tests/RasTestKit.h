#pragma once
// The raster tests' fixture: the tables' test engine with the layers' registry, whose map-view
// paint manager keeps the drawing report, and helpers that write tile pyramids.

#include <QBuffer>
#include <QImage>

#include <string>
#include <vector>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/tests/LayerRegistryKit.h"
#include "layers/grf/tests/ViewPaintKit.h"
#include "layers/thematic/raster/S_LayerRAS.h"
#include "layers/thematic/raster/S_RasFile.h"
#include "ui/R_Msg.h"

namespace korvi::rastest {

inline std::string PngBytes(const QImage& Image) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  Image.save(&buf, "PNG");
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

inline std::string SolidPng(QRgb Color, int Size = 16) {
  QImage img(Size, Size, QImage::Format_ARGB32);
  img.fill(Color);
  return PngBytes(img);
}

class RasFixture : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    LayerReg = MakeRef<layertest::TLayerTestRegistry>();
    LayerReg->SetJIV(Mgr);
    LayerReg->SetASC(Asc);
    LayerReg->SetSysAdmin(SysAdmin);
    LayerReg->SetArchive(Archive);
    Paint = MakeRef<layertest::TViewReportPaint>();
    LayerReg->ViewPaintMgr = Paint;
    SetMapInterface(LayerReg);
  }
  void TearDown() override {
    SetMapInterface(Registry);
    LayerReg = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }

  // A new pyramid table with its description written.
  Ref<IRasFile> NewPyramid(const std::string& Table, const TRasLevels& Levels, const TMapRectF& Rect) {
    TJivError e;
    Ref<IRasFile> f = TRasFile::Open(TJivFullName::Make("DATA", Table, ""), e, true);
    EXPECT_TRUE(f) << e.ToString();
    if (!f) return nullptr;
    f->SetLevels(Levels);
    f->SetRect(Rect);
    EXPECT_TRUE(f->WriteRasInfo());
    return f;
  }

  Ref<layertest::TLayerTestRegistry> LayerReg;
  Ref<layertest::TViewReportPaint> Paint;
};

}  // namespace korvi::rastest
