#pragma once
// The shared application files layer's tests on the embedded engine: the tables' registry with
// the graphic-object cache and a paint manager that keeps the drawing report, graphic files made
// in the test database, and a canvas that lists what reached it.

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/external/sapfiles/S_LayerSap.h"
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

namespace korvi::saptest {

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

class TSapPaint : public layertest::TViewReportPaint, public virtual IPaintMgr {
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

class SapFixture : public tablestest::TablesFixture {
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
    Paint = MakeRef<TSapPaint>();
    Reg->ViewPaintMgr = Paint;
    Reg->ObjPaint = Paint;
    Cache->Activate();
    SetMapInterface(Reg);
    // Every database of the tests belongs to the application "zelen" unless a test says not.
    SapAppIdentHook() = [this](const std::string& Db) {
      auto it = Owners.find(Db);
      return it == Owners.end() ? std::string() : it->second;
    };
    Owners["DATA"] = "zelen";
    TLayerSapCfg::UserNameHook() = [this] { return UserName; };
  }
  void TearDown() override {
    SapAppIdentHook() = nullptr;
    TLayerSapCfg::UserNameHook() = nullptr;
    TLayerSapCfg::AttachHook() = nullptr;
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
  Ref<TSapPaint> Paint;
  std::map<std::string, std::string> Owners;
  std::string UserName = "novak";
};

}  // namespace korvi::saptest
