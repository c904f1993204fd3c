// What the area layers answer when the user aborts through the process control and when their
// pile table is missing: the abort stops the reading at once, a missing table is reported in the
// drawing report of a paint pass and nothing is drawn.

#include <gtest/gtest.h>

#include <QImage>

#include "layers/grf/tests/LayerRegistryKit.h"
#include "layers/grf/tests/ViewPaintKit.h"
#include "layers/thematic/area/tests/AreaFixtureKit.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/T_MapObject.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

using namespace areatest;

// The process control of a pass: the user aborts once AbortAt elements were counted (0: never).
class TAbortingProcess : public virtual IProcessControlMgr, public virtual TInterfacedObject {
public:
  void Start(const std::string&) override {}
  void StartLayer(const std::string&) override {}
  void Stop() override {}
  bool Running() override { return true; }
  void Increment(int N) override {
    Steps += N;
    ++Calls;
  }
  bool Abort() override { return AbortAt > 0 && Steps >= AbortAt; }
  void SetAbort(bool) override {}
  int Steps = 0;
  int Calls = 0;
  int AbortAt = 0;
};

class AreaAbort : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    Mgr->SessionAddAlias("applic", "eng");
    Reg = MakeRef<layertest::TLayerTestRegistry>();
    Reg->SetJIV(Mgr);
    Reg->SetASC(Asc);
    Reg->SetSysAdmin(SysAdmin);
    Reg->SetArchive(Archive);
    Process = MakeRef<TAbortingProcess>();
    Report = MakeRef<layertest::TViewReportPaint>();
    Reg->Process = Process;
    Reg->ViewPaintMgr = Report;
    SetMapInterface(Ref<IMapInterface>(Reg));
  }
  void TearDown() override {
    Canvas = nullptr;
    if (Layer) Layer->Deactivate();
    Layer = nullptr;
    SetMapInterface(nullptr);
    Reg = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  void MakeLayer(bool WithTables) {
    if (WithTables) {
      std::vector<TAreaFixtureArea> areas;
      std::string error;
      ASSERT_TRUE(ReadOgrAreaCsv(Folder.WriteAreas(MakeCells(7)), areas, error)) << error;
      ASSERT_TRUE(WriteAreaTables(Session, "DATA", CadMember(), areas, error)) << error;
    }
    Layer = TLayerArea::CreateWithCfg(CadMember());
    Layer->SetDatabaseName("DATA");
    Layer->Activate();
    Layer->Cfg()->SetLabelDraw(0, true);
  }
  TReadResult Draw(TTarget Target, int& Announced) {
    Canvas = nullptr;  // its painter lets the images go
    Map = QImage(300, 300, QImage::Format_ARGB32);
    Map.fill(0xFFFFFFFF);
    Ident = QImage(300, 300, QImage::Format_ARGB32);
    Announced = 0;
    Canvas = MakeRef<TMapCanvasWindow>(TTargetID{Target, 0}, Map, Ident, [&Announced](const TSnapInfo&) {
      return ++Announced;
    });
    Canvas->Projection()->SetProjection(96, TMapCoordF{Y0 + 800, X0 + 800}, 20000, 0);
    const TReadResult r = Layer->Draw(Target, 0, Canvas);
    Canvas->Flush();
    return r;
  }

  TOgrFolder Folder;
  Ref<layertest::TLayerTestRegistry> Reg;
  Ref<TAbortingProcess> Process;
  Ref<layertest::TViewReportPaint> Report;
  Ref<TLayerArea> Layer;
  QImage Map, Ident;
  Ref<TMapCanvasWindow> Canvas;
};

TEST_F(AreaAbort, AnAbortStopsTheDrawingAfterTheGroupThatSawIt) {
  MakeLayer(true);
  int all = 0;
  ASSERT_EQ(Draw(twPaint, all), lrOK);
  const int groups = Process->Calls;
  ASSERT_GT(groups, 4) << "the view reads several tiles and both kinds";
  EXPECT_EQ(Process->Steps, all) << "every drawn element is counted";

  // Aborted after the first group: the reading stops there and says so.
  Process->Steps = 0;
  Process->Calls = 0;
  Process->AbortAt = 1;
  int some = 0;
  EXPECT_EQ(Draw(twPaint, some), lrAbort);
  EXPECT_EQ(Process->Calls, 1);
  EXPECT_LT(some, all);
  EXPECT_TRUE(Report->Report.empty()) << "an abort is no error";
}

TEST_F(AreaAbort, AMissingPileTableIsReportedOnPaintOnly) {
  MakeLayer(false);
  EXPECT_FALSE(Layer->ExistsPileFile());
  int announced = 0;
  EXPECT_EQ(Draw(twPrint, announced), lrError);
  EXPECT_TRUE(Report->Report.empty()) << "printing does not report";
  EXPECT_EQ(Draw(twPaint, announced), lrError);
  ASSERT_EQ(Report->Report.size(), 1u);
  EXPECT_EQ(Report->Report[0].rfind("Cadaster_Pile: ", 0), 0u) << Report->Report[0];
  EXPECT_EQ(announced, 0);
  // Identification finds nothing; the text search gives the missing table's error.
  Ref<IMapObjects> found = MakeRef<TMapObjects>();
  EXPECT_EQ(Layer->Ident(0, Canvas, TMapRectF{TMapCoordF{Y0 + 10, X0 + 10}, TMapCoordF{Y0 + 12, X0 + 12}, 0}, found),
            lrOK);
  EXPECT_EQ(Layer->FindText("Bo", found), lrError);
  EXPECT_EQ(found->Count(), 0);
  EXPECT_EQ(Layer->LocatePoint(TMapCoordF{Y0 + 10, X0 + 10}), 0);
  EXPECT_TRUE(Layer->LineIntersection({{TMapCoordF{Y0, X0}, TMapCoordF{Y0 + 100, X0 + 100}}}).empty());
}

}  // namespace
}  // namespace korvi
