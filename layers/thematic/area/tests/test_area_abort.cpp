// What the area layers answer when the user aborts through the process control and when their
// pile table is missing: the abort stops the reading at once; a layer without its tables shows no
// branch, draws nothing and reports nothing until its tables are there.

#include <gtest/gtest.h>

#include <QImage>

#include "config/T_ldItem.h"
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

TEST_F(AreaAbort, WithoutItsPileTableTheLayerShowsNothingUntilItsTablesExist) {
  MakeLayer(false);
  EXPECT_FALSE(Layer->ExistsPileFile());
  // No branch in the display tree, so the rows of the layers below keep their places.
  Ref<IldItem> root = TldItem::CreateRoot();
  Layer->Cfg()->WDADefine(root);
  EXPECT_EQ(root->ItemCount(), 0);
  // Nothing drawn and nothing reported, on the screen or in print, redraw after redraw.
  int announced = 0;
  for (TTarget target : {twPaint, twPrint, twPaint}) {
    EXPECT_EQ(Draw(target, announced), lrOK);
    EXPECT_EQ(announced, 0);
  }
  EXPECT_TRUE(Report->Report.empty()) << Report->Report.front();
  EXPECT_EQ(Layer->Preview(Canvas), lrOK);
  EXPECT_TRUE(Report->Report.empty());
  // Identification, location and line intersection find nothing; the text search says that it
  // could not search.
  Ref<IMapObjects> found = MakeRef<TMapObjects>();
  EXPECT_EQ(Layer->Ident(0, Canvas, TMapRectF{TMapCoordF{Y0 + 10, X0 + 10}, TMapCoordF{Y0 + 12, X0 + 12}, 0}, found),
            lrOK);
  EXPECT_EQ(Layer->FindText("Bo", found), lrError);
  EXPECT_EQ(found->Count(), 0);
  EXPECT_EQ(Layer->LocatePoint(TMapCoordF{Y0 + 10, X0 + 10}), 0);
  EXPECT_TRUE(Layer->LineIntersection({{TMapCoordF{Y0, X0}, TMapCoordF{Y0 + 100, X0 + 100}}}).empty());

  // The tables written, the layer's next activation (the next log-in) finds them: the branch with
  // its switches is there and the borders are drawn.
  std::vector<TAreaFixtureArea> areas;
  std::string error;
  ASSERT_TRUE(ReadOgrAreaCsv(Folder.WriteAreas(MakeCells(7)), areas, error)) << error;
  ASSERT_TRUE(WriteAreaTables(Session, "DATA", CadMember(), areas, error)) << error;
  Layer->Deactivate();
  Layer->Activate();
  ASSERT_TRUE(Layer->ExistsPileFile());
  root = TldItem::CreateRoot();
  Layer->Cfg()->WDADefine(root);
  ASSERT_EQ(root->ItemCount(), 1);
  Ref<IldItem> branch = root->Items(0);
  EXPECT_EQ(branch->Text(), "Katastry");
  ASSERT_EQ(branch->ItemCount(), 2);
  EXPECT_EQ(branch->Items(0)->Text(), "hranice");
  EXPECT_EQ(branch->Items(1)->Text(), "popiska");
  EXPECT_EQ(Draw(twPaint, announced), lrOK);
  EXPECT_GT(announced, 0);
  EXPECT_EQ(Layer->FindText("Bo", found), lrOK);
  EXPECT_GE(found->Count(), 2) << "Bohunice, Bosonohy";
  EXPECT_TRUE(Report->Report.empty());
}

}  // namespace
}  // namespace korvi
