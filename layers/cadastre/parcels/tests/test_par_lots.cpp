// The parcels an object hits, over the tables built from the exchange fixture: which parcels pass
// each threshold agrees with geosop's intersections of the same geometries, and the greenery
// summary's parcels read the land types, title deeds and owners of the register loaded from the
// register's fixture as sqlite3 reads them from GDAL's output.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "layers/cadastre/parcels/R_ParSummary.h"
#include "layers/cadastre/parcels/S_LayerPar.h"
#include "layers/cadastre/parcels/tests/ParFixtureKit.h"
#include "layers/cadastre/register/tests/RegisterTestKit.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "ui/R_Msg.h"

std::string korvi::registertest::TestDataFolder() { return std::string(KORVI_TEST_DATA) + "/../../../register/tests/data"; }

namespace korvi {
namespace {

using namespace partest;

Ref<IGrfObject> AreaOf(const TDynCoordFArray& Ring) {
  auto a = MakeRef<tObjArea>();
  a->SetElementCount(1);
  a->SetElementCoords(0, Ring);
  a->SetIdt(TGrfIdt::Make(3, 10, 0, 1));
  return a;
}

Ref<IGrfObject> LineOf(const TDynCoordFArray& Points) {
  auto l = MakeRef<TObjLine>();
  l->SetElements(TLines{Points});
  l->SetIdt(TGrfIdt::Make(2, 10, 0, 1));
  return l;
}

Ref<IGrfObject> PointAt(const TMapCoordF& P) {
  auto p = MakeRef<TObjPoint>();
  p->SetOrigin(P);
  p->SetIdt(TGrfIdt::Make(1, 10, 0, 1));
  return p;
}

TDynCoordFArray Square(double Y1, double X1, double Y2, double X2) {
  return {TMapCoordF{Y1, X1}, TMapCoordF{Y1, X2}, TMapCoordF{Y2, X2}, TMapCoordF{Y2, X1}};
}

std::string Ring(const TDynCoordFArray& R, bool Closed) {
  std::string s = "(";
  for (std::size_t i = 0; i < R.size(); ++i) s += (i ? "," : "") + Num(R[i].Y) + " " + Num(R[i].X);
  if (Closed) s += "," + Num(R[0].Y) + " " + Num(R[0].X);
  return s + ")";
}

std::vector<double> Lines(const std::string& Text) {
  std::vector<double> out;
  std::size_t at = 0;
  while (at < Text.size()) {
    const std::size_t e = Text.find('\n', at);
    const std::string line = Text.substr(at, e == std::string::npos ? std::string::npos : e - at);
    if (!line.empty()) out.push_back(std::strtod(line.c_str(), nullptr));
    at = e == std::string::npos ? Text.size() : e + 1;
  }
  return out;
}

class ParLots : public ParFixture {
protected:
  void SetUp() override {
    ParFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    SetSilentMode(true);
    Mgr->SessionAddAlias("applic", "eng");
    Layer = TLayerPar::CreateWithCfg();
    Layer->SetDatabaseName("DATA");
    Layer->Activate();
    ASSERT_TRUE(Layer->GetParObjFile() && Layer->GetParObjFile()->GetTableExists());
    // The parcels in our frame for geosop (GDAL's reading turned back as the layer has them).
    for (std::size_t i = 0; i < Parcels.size(); ++i) {
      std::ofstream polys(Work / ("parcel" + std::to_string(i) + ".wkt"));
      polys << "POLYGON (";
      for (std::size_t k = 0; k < Parcels[i].Rings.size(); ++k) polys << (k ? "," : "") << Ring(Parcels[i].Rings[k], true);
      polys << ")\n";
    }
  }
  void TearDown() override {
    if (Layer) Layer->Deactivate();
    Layer = nullptr;
    ParFixture::TearDown();
  }
  // geosop's share of every parcel that the object hits, in the parcels' order: of the parcel's
  // area for an area object, of the line's length for a line.
  std::vector<double> GeosopShares(const std::string& ObjWkt, bool Line) {
    std::ofstream(Work / "obj.wkt") << ObjWkt << "\n";
    const std::string b = (Work / "obj.wkt").string();
    const std::vector<double> whole = Lines(RunTool("geosop -a " + b + " -f txt " + (Line ? "length" : "area")));
    std::vector<double> shares;
    // One parcel at a time: geosop's reader drops an empty intersection from a list.
    for (std::size_t k = 0; k < Parcels.size(); ++k) {
      const std::string a = (Work / ("parcel" + std::to_string(k) + ".wkt")).string();
      const std::string part = (Work / "part.wkt").string();
      RunTool("geosop -a " + a + " -b " + b + " -f wkt intersection > " + part);
      std::ifstream in(part);
      const std::string wkt((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const double size =
          wkt.find("EMPTY") != std::string::npos ? 0.0 : Lines(RunTool("geosop -a " + part + " -f txt " + (Line ? "length" : "area"))).at(0);
      const double own = Line ? whole.at(0) : Lines(RunTool("geosop -a " + a + " -f txt area")).at(0);
      shares.push_back(size / own);
    }
    return shares;
  }
  std::set<std::int32_t> Hit(const Ref<IGrfObject>& Obj) {
    std::vector<Ref<IGrfObject>> lots;
    EXPECT_TRUE(Layer->GetObjectLots(Obj, lots, "", pmNone));
    std::set<std::int32_t> out;
    for (const Ref<IGrfObject>& p : lots) EXPECT_TRUE(out.insert(p->Idt().Number).second) << "listed twice";
    return out;
  }

  Ref<TLayerPar> Layer;
};

TEST(ParLotShare, ThresholdsAdmitTheSharesTheySay) {
  struct Case {
    double Share;
    tPercentPlot Threshold;
    bool Passes;
  };
  const Case cases[] = {
      {0.0, ppAll, false},       {1e-6, ppAll, true},    {0.0099, pp1A, false},  {0.01, pp1A, true},
      {0.0999, pp10A, false},    {0.1, pp10A, true},     {0.4999, pp50A, false}, {0.5, pp50A, true},
      {0.9, pp90A, true},        {0.8999, pp90A, false}, {0.99, pp99A, true},    {0.9899, pp99A, false},
      {0.9999, ppArea, false},   {1.0, ppArea, true},    {1e-6, static_cast<tPercentPlot>(40), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LotSharePasses(c.Share, c.Threshold), c.Passes) << c.Share << " against " << int(c.Threshold);
}

TEST(ParLotShare, EachKindIsMeasuredByWhatItCovers) {
  const Ref<IGrfObject> parcel = AreaOf(Square(0, 0, 10, 10));
  double share = -1;
  struct Case {
    const char* What;
    Ref<IGrfObject> Obj;
    double Share;
  };
  const Case cases[] = {
      {"a point inside", PointAt({5, 5}), 1.0},
      {"a point outside", PointAt({15, 5}), 0.0},
      {"a line half inside", LineOf({{5, -5}, {5, 5}}), 0.5},
      {"a line outside", LineOf({{20, 0}, {20, 10}}), 0.0},
      // The parcel's part an area covers, not the area's part on the parcel.
      {"an area over a quarter of the parcel", AreaOf(Square(5, 5, 50, 50)), 0.25},
      {"an area around the parcel", AreaOf(Square(-1, -1, 11, 11)), 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(LotShare(c.Obj, parcel, share)) << c.What;
    EXPECT_NEAR(share, c.Share, 1e-9) << c.What;
  }
  EXPECT_FALSE(LotShare(MakeRef<tObjGroup>(), parcel, share)) << "a group is not tested";
  EXPECT_FALSE(LotShare(nullptr, parcel, share));
}

TEST_F(ParLots, HitParcelsAgreeWithGeosopAtEveryThreshold) {
  // An area over parts of several parcels, one wholly around the first parcel, and a line across
  // the drawing.
  const TParFixtureParcel& first = Parcels.front();
  double y1 = 1e12, y2 = -1e12, x1 = 1e12, x2 = -1e12;
  for (const TMapCoordF& c : first.Rings[0])
    y1 = std::min(y1, c.Y), y2 = std::max(y2, c.Y), x1 = std::min(x1, c.X), x2 = std::max(x2, c.X);
  const TDynCoordFArray around = Square(y1 - 0.5, x1 - 0.5, y2 + 0.5, x2 + 0.5);
  const TDynCoordFArray across = {{721010.3, 1041005.1}, {721070.7, 1041052.9}, {721030.2, 1041058.4}};
  const TDynCoordFArray path = {{720995.5, 1041020.5}, {721125.5, 1041040.5}};
  struct Object {
    const char* What;
    Ref<IGrfObject> Obj;
    std::string Wkt;
    bool Line;
  };
  const Object objects[] = {
      {"an area across parcels", AreaOf(across), "POLYGON (" + Ring(across, true) + ")", false},
      {"an area around a parcel", AreaOf(around), "POLYGON (" + Ring(around, true) + ")", false},
      {"a line across the drawing", LineOf(path), "LINESTRING " + Ring(path, false), true},
  };
  const tPercentPlot thresholds[] = {ppAll, pp10A, pp50A, ppArea};
  for (const Object& o : objects) {
    const std::vector<double> shares = GeosopShares(o.Wkt, o.Line);
    ASSERT_EQ(shares.size(), Parcels.size());
    bool some = false;
    for (tPercentPlot t : thresholds) {
      Layer->Cfg()->SetPercentPlot(t);
      std::set<std::int32_t> expected;
      for (std::size_t k = 0; k < Parcels.size(); ++k) {
        // Shares within a rounding of a middle threshold are left out of the comparison (none
        // or all of a parcel is exact on both sides).
        const double s = shares[k];
        if ((t == pp10A && std::fabs(s - 0.1) < 1e-6) || (t == pp50A && std::fabs(s - 0.5) < 1e-6)) continue;
        if (LotSharePasses(s, t)) expected.insert(Parcels[k].EntNumber);
      }
      std::set<std::int32_t> got = Hit(o.Obj);
      EXPECT_EQ(got, expected) << o.What << " at threshold " << int(t);
      some = some || !expected.empty();
    }
    EXPECT_TRUE(some) << o.What << " hits no parcel: the case shows nothing";
  }
  // The parcel wholly covered is the only one left when the whole area must be hit.
  Layer->Cfg()->SetPercentPlot(ppArea);
  EXPECT_EQ(Hit(AreaOf(around)), std::set<std::int32_t>{first.EntNumber});
}

TEST_F(ParLots, TheSelectionFormGivesNumbersAndNothingWithoutTheTable) {
  Layer->Cfg()->SetPercentPlot(ppAll);
  const TParFixtureParcel& first = Parcels.front();
  std::vector<tSelPlotID> ids;
  ASSERT_TRUE(Layer->GetObjectLots(PointAt(first.Rings[0][0]), ids, "", pmNone));
  // A point on a corner shared by parcels lies in none of them or in one: take one inside.
  TMapCoordF inside{0, 0};
  for (const TMapCoordF& c : first.Rings[0]) inside = {inside.Y + c.Y / first.Rings[0].size(), inside.X + c.X / first.Rings[0].size()};
  ASSERT_TRUE(Layer->GetObjectLots(PointAt(inside), ids, "", pmNone));
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(ids[0].Number, first.EntNumber);
  EXPECT_EQ(ids[0].PlotID, first.PlotID);
  EXPECT_TRUE(ids[0].ISKNID.empty());
  std::vector<Ref<IGrfObject>> lots{PointAt(inside)};
  EXPECT_FALSE(Layer->GetObjectLots(nullptr, lots, "", pmNone));
  EXPECT_TRUE(lots.empty()) << "the list is cleared first";
}

class ParSummary : public ParLots {
protected:
  void SetUp() override {
    ParLots::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Sqlite = registertest::ConvertVfk(registertest::DataFile("register.vfk"), Work.string());
    ASSERT_FALSE(Sqlite.empty()) << "ogr2ogr failed on the register";
    std::string error;
    ASSERT_TRUE(registertest::LoadRegister(Mgr, "eng", "DATA", Sqlite, error)) << error;
    // The drawing's parcels as the register's, three of them on the register's title deeds.
    const char* deeds[] = {"5001", "5002", "5003"};
    for (std::size_t k = 0; k < Parcels.size() && k < 3; ++k) Parcels[k].TelId = deeds[k];
    ASSERT_TRUE(WriteRegisterParcels(Session, "DATA", Parcels, {{600001, "Zelená Hora"}}, error)) << error;
    Layer->Deactivate();
    Layer->Activate();
    ASSERT_TRUE(Layer->ExistsIsknPar());
    Yard = std::make_unique<registertest::TSqlite>(Sqlite);
  }
  std::string Sqlite;
  std::unique_ptr<registertest::TSqlite> Yard;
};

TEST_F(ParSummary, ParcelsCarryTheirRegisterRecordsAndOwners) {
  TParSummaryNames names;
  names.District = [](std::int32_t Code) { return Code == 7 ? std::string("Střed") : std::string(); };
  const Ref<IKorviParcels> parcels = NewParSummaryParcels(Layer, names);
  ASSERT_TRUE(parcels);
  std::vector<Ref<IGrfObject>> lots;
  Layer->Cfg()->SetPercentPlot(ppAll);
  ASSERT_TRUE(parcels->GetObjectLots(AreaOf(Square(720990, 1040990, 721130, 1041070)), lots));
  ASSERT_EQ(lots.size(), Parcels.size());
  std::size_t withOwners = 0;
  for (const Ref<IGrfObject>& p : lots) {
    const auto it = std::find_if(Parcels.begin(), Parcels.end(),
                                 [&](const TParFixtureParcel& f) { return f.EntNumber == p->Idt().Number; });
    ASSERT_NE(it, Parcels.end());
    std::int32_t landType = -1;
    std::int64_t deed = -1;
    ASSERT_TRUE(parcels->ParcelRecord(p, landType, deed)) << it->Id;
    EXPECT_EQ(landType, it->LandType) << it->Id;
    const std::vector<std::string> owners = parcels->Owners(deed);
    // The register's owners of the deed: a person by surname, anything else by name.
    std::multiset<std::string> expected;
    if (!it->TelId.empty())
      for (const auto& r : Yard->Query("SELECT o.prijmeni, o.nazev FROM vla v JOIN opsub o ON o.id = v.opsub_id "
                                       "WHERE v.tel_id = '" + it->TelId + "'").Values)
        expected.insert(r[0].empty() ? r[1] : r[0]);
    ASSERT_EQ(owners.size(), expected.size()) << it->Id;
    for (const std::string& e : expected)
      EXPECT_EQ(std::count_if(owners.begin(), owners.end(), [&](const std::string& o) { return o.find(e) != std::string::npos; }),
                static_cast<long>(expected.count(e)))
          << it->Id << ": no owner named " << e;
    if (!owners.empty()) ++withOwners;
  }
  EXPECT_EQ(withOwners, 3u);
  // A territory's parcels are the ones it hits; one that hits none gives no list.
  std::vector<Ref<IGrfObject>> territory;
  ASSERT_TRUE(parcels->SelectObjectLots(AreaOf(Square(720990, 1040990, 721130, 1041070)), territory));
  EXPECT_EQ(territory.size(), lots.size());
  EXPECT_FALSE(parcels->SelectObjectLots(AreaOf(Square(0, 0, 10, 10)), territory));
  EXPECT_TRUE(territory.empty());
  EXPECT_TRUE(parcels->Owners(0).empty());
  EXPECT_TRUE(parcels->Owners(1000).empty());
  EXPECT_EQ(parcels->CadasterName(600001), "Zelená Hora");
  EXPECT_EQ(parcels->CadasterName(0), "");
  EXPECT_EQ(parcels->DistrictName(7), "Střed");
  EXPECT_EQ(parcels->DistrictName(0), "");
}

TEST_F(ParSummary, LandTypesAreTheRegistersCodeList) {
  const Ref<IKorviParcels> parcels = NewParSummaryParcels(Layer);
  std::vector<TKorviLandType> types;
  ASSERT_TRUE(parcels->LandTypes(types));
  std::map<std::int32_t, std::pair<std::string, bool>> got;
  for (const TKorviLandType& t : types) got[t.Kod] = {t.Nazev, t.PlatnostDo != 0};
  std::map<std::int32_t, std::pair<std::string, bool>> expected;
  for (const auto& r : Yard->Query("SELECT kod, nazev, platnost_do FROM drupoz").Values)
    expected[std::atoi(r[0].c_str())] = {r[1], !r[2].empty()};
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(got, expected);
}

TEST_F(ParSummary, AParcelOutsideTheRegisterHasNoRecord) {
  const Ref<IKorviParcels> parcels = NewParSummaryParcels(Layer);
  auto stranger = AreaOf(Square(0, 0, 1, 1));
  stranger->SetAppData("CadNumber", "600001");
  stranger->SetAppData("Tribe", "999");
  std::int32_t landType = -1;
  std::int64_t deed = -1;
  EXPECT_FALSE(parcels->ParcelRecord(stranger, landType, deed));
  EXPECT_EQ(landType, 0);
  EXPECT_EQ(deed, 0);
  stranger->SetAppData("ISKN_ID", "no-such-id");
  EXPECT_FALSE(parcels->ParcelRecord(stranger, landType, deed));
}

}  // namespace
}  // namespace korvi
