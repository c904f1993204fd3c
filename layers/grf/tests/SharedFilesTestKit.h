#pragma once
// The tests of the layers that draw graphic files of other applications on the embedded engine:
// the tables' registry with the graphic-object cache and a paint manager that keeps the drawing
// report, graphic files made in the test database, a canvas that lists what reached it, and a
// process control that aborts on a given step.

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/tests/LayerRegistryKit.h"
#include "layers/grf/tests/ViewPaintKit.h"
#include "mapview/T_MapCanvas.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi::sharedtest {

constexpr double GY0 = 700000, GX0 = 1000000;
using TKey = std::pair<std::int64_t, std::int64_t>;

inline TKey Key(const TMapCoordF& P) { return {std::llround(P.Y * 1000), std::llround(P.X * 1000)}; }

// A canvas of a 1920 x 1080 window that lists, in drawing order, the first vertex of each line
// that reaches it.
class TRecordingCanvas : public TMapCanvas {
public:
  TRecordingCanvas(const TMapCoordF& Centre, double Scale) : TMapCanvas(1920, 1080) {
    FPr->SetProjection(96, Centre, Scale, 0);
  }
  using TMapCanvas::DrawLine;
  void DrawLine(const TDynCoordFArray& Line) override { Note(Line); }
  void DrawPolygon(const TDynCoordFArray& Line) override { Note(Line); }
  using TMapCanvas::FillPolygons;
  void FillPolygons(const TLines& L) override {
    if (!L.empty()) Note(L[0]);
  }
  void DrawString(const TMapCoordF&, float, float, float, const std::string&) override {}
  using TMapCanvas::DrawImage;
  void DrawImage(const Ref<IPicture>&, const TMapCoordF&, const TMapCoordF&, const TMapCoordF&, TARGB, float, float,
                 float, std::uint8_t) override {}
  void DrawImage(const Ref<IPicture>&, const TMapCoordF&) override {}
  void DrawPoint(const TMapCoordF&, TARGB, TPointType, TPointSize, int, int) override {}

  std::vector<TKey> Drawn;

private:
  void Note(const TDynCoordFArray& Line) {
    if (Line.empty()) return;
    const TKey k = Key(Line[0]);
    if (std::find(Drawn.begin(), Drawn.end(), k) == Drawn.end()) Drawn.push_back(k);
  }
};

class TSharedFilesPaint : public layertest::TViewReportPaint, public virtual IPaintMgr {
public:
  THighLightedCfg DisplaySelected() override { return {}; }
  THighLightedCfg DisplayIdent() override { return {}; }
  THighLightedCfg DisplayLocalization() override { return {}; }
};

// The process control of a drawing: the user aborts from the step AbortAt on (0: never).
class TProcessDouble : public virtual IProcessControlMgr, public virtual TInterfacedObject {
public:
  void Start(const std::string&) override {}
  void StartLayer(const std::string&) override {}
  void Stop() override {}
  bool Running() override { return true; }
  void Increment(int N) override { Steps += N; }
  bool Abort() override { return AbortAt > 0 && Steps >= AbortAt; }
  void SetAbort(bool) override {}
  int Steps = 0;
  int AbortAt = 0;
};

class SharedFilesFixture : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    RegisterNVObjectClasses();
    SetSilentMode(true);
    Reg = MakeRef<layertest::TLayerTestRegistry>();
    Reg->SetJIV(Mgr);
    Reg->SetASC(Asc);
    Reg->SetSysAdmin(SysAdmin);
    Reg->SetArchive(Archive);
    Cache = MakeRef<TGrfCache>();
    Reg->Cache = Cache;
    Paint = MakeRef<TSharedFilesPaint>();
    Reg->ViewPaintMgr = Paint;
    Reg->ObjPaint = Paint;
    Cache->Activate();
    SetMapInterface(Reg);
  }
  void TearDown() override {
    Cache->Deactivate();
    SetMapInterface(Registry);
    Reg = nullptr;
    Cache = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }

  // A graphic table with levels 1 and 2 and lines at the given points (numbers 1, 2, ... on
  // level 1).
  void FileWithLines(const std::string& Name, const std::vector<TMapCoordF>& Points) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", Name, "", true, e);
    ASSERT_TRUE(f) << Name;
    Ref<TObjLevels> levels = MakeRef<TObjLevels>();
    levels->SetIdt(TGrfIdt::Make(128, 0, 0, 0));
    levels->AddLevel(1, "Vrstva 1");
    levels->AddLevel(2, "Vrstva 2");
    ASSERT_TRUE(f->ObjectWrite(levels, true));
    Ref<TObjPalette> palette = MakeRef<TObjPalette>();
    palette->LoadDefault();
    palette->SetIdt(TGrfIdt::Make(130, 0, 0, 0));
    ASSERT_TRUE(f->ObjectWrite(palette, true));
    for (std::size_t i = 0; i < Points.size(); ++i) {
      auto l = MakeRef<TObjLine>();
      const TMapCoordF& P = Points[i];
      l->SetElementCount(1);
      l->SetElementCoords(0, {P, TMapCoordF{P.Y + 10, P.X + 5}, TMapCoordF{P.Y + 3, P.X + 10}});
      l->SetIdt(TGrfIdt::Make(2, 1, 0, static_cast<std::int32_t>(i + 1)));
      ASSERT_TRUE(f->ObjectInsert(l, true));
    }
    Cache->Clear();
  }

  void Exec(const std::string& Sql) {
    ASSERT_TRUE(Mgr->ExecQuery("eng", "DATA", "", Sql, 60000)) << Sql << ": " << Mgr->LastErrorStr();
  }

  static void ClearInterrupt() {
    ProgressStart(pmNone, 0, "");
    ProgressDone();
  }

  Ref<layertest::TLayerTestRegistry> Reg;
  Ref<TGrfCache> Cache;
  Ref<TSharedFilesPaint> Paint;
};

}  // namespace korvi::sharedtest
