// The parcel drawing built from an exchange file's parcels, as GDAL's reader of the format
// assembles them from the boundary lines: the point location over the built drawing agrees with
// geosop's point-in-polygon at random points, and the object table and the label list hold every
// parcel under its register id and number.

#include <gtest/gtest.h>

#include "base/R_AreaQuery.h"
#include "layers/cadastre/parcels/S_ParFile.h"
#include "layers/cadastre/parcels/tests/ParFixtureKit.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/S_LayerComm.h"
#include "layers/grf/S_PileFile.h"

std::string korvi::partest::TestDataFolder() { return KORVI_TEST_DATA; }

namespace korvi {
namespace {

using namespace partest;

TEST_F(ParFixture, PointLocationOverTheDrawingAgreesWithGeosop) {
  const std::vector<TMapCoordF> points = RandomPoints(Parcels, 400, 119);
  const std::vector<std::uint32_t> want = GeosopOwners(Work, Parcels, points);
  TJivError e;
  Ref<IPileFile> pile = TPileFile::Open(Session, "DATA", ParPileTable, "", false, e);
  ASSERT_TRUE(pile) << e.ToString();
  int inside = 0, outside = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(TLayerComm::LocateArea2(pile, 3, points[i]), want[i]) << "at Y " << Num(points[i].Y) << " X " << Num(points[i].X);
    (want[i] ? inside : outside)++;
  }
  // Both answers are exercised.
  EXPECT_GT(inside, 100);
  EXPECT_GT(outside, 50);
}

TEST_F(ParFixture, ObjectsAndLabelsCarryTheRegisterIdsAndNumbers) {
  // The fixture's parcels, as the register lists them (id, numbering, stem, subdivision).
  struct TWant {
    const char* Id;
    std::uint8_t Numbering;
    std::uint32_t Tribe;
    std::uint16_t Sap;
  };
  const TWant want[] = {{"4001", 2, 101, 0}, {"4002", 2, 102, 2}, {"4003", 2, 103, 0},
                        {"4004", 2, 104, 0}, {"4005", 1, 105, 0}, {"4006", 2, 106, 0}};
  ASSERT_EQ(Parcels.size(), std::size(want));
  TJivError e;
  Ref<IGrfFile> obj = TGrfFile::FreeOpen(ltPar, Mgr->DefaultSession(), "DATA", ParObjTable, "", 0, "",
                                         TGrfFile::PublicOptions(ltPar), e);
  ASSERT_TRUE(obj) << e.ToString();
  Ref<IPARFile> lst = TParFile::Open("DATA", ParLstTable, TjivTableOpenOptions{ooTestType, ooTestFields}, e);
  ASSERT_TRUE(lst) << e.ToString();
  EXPECT_EQ(lst->RecordCount(), std::size(want));
  for (const TWant& w : want) {
    SCOPED_TRACE(w.Id);
    const auto it = std::find_if(Parcels.begin(), Parcels.end(), [&](const TParFixtureParcel& p) { return p.Id == w.Id; });
    ASSERT_NE(it, Parcels.end());
    EXPECT_EQ(it->Numbering, w.Numbering);
    EXPECT_EQ(it->PlotID.CadNumber, 600001);
    EXPECT_EQ(it->PlotID.PlotNumber.Tribe, w.Tribe);
    EXPECT_EQ(it->PlotID.PlotNumber.Sap, w.Sap);
    Ref<IGrfObject> o = obj->ObjectReadGrf(TGrfIdt::Make(3, 3, 0, std::atoi(w.Id)));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->GetAppData("ISKN_ID"), w.Id);
    EXPECT_EQ(o->GetAppData("Tribe"), std::to_string(w.Tribe));
    EXPECT_EQ(o->GetAppData("Sap"), std::to_string(w.Sap));
    EXPECT_EQ(lst->GetISKNID(it->PlotID), w.Id);
    tPlotRec r;
    ASSERT_TRUE(lst->RecordRead(std::string(w.Id), r));
    // The label lies inside its parcel.
    EXPECT_TRUE(PointInLines(TMapCoordF{r.Point.Y / 1000.0, r.Point.X / 1000.0}, it->Rings));
  }
}

}  // namespace
}  // namespace korvi
