// The parcels hit by map objects over the exchange fixture's parcels: the hit areas of objects
// against geosop's intersection areas, the parcels taken at each of the seven thresholds against
// geosop's covered shares, the shares by kind of object, the two forms of the walk, and the
// result table's sums per parcel.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>

#include "layers/cadastre/parcels/R_ParHitAreas.h"
#include "layers/cadastre/parcels/S_LayerPar.h"
#include "layers/cadastre/parcels/tests/ParFixtureKit.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "ui/R_Msg.h"

namespace korvi {
// Named: the test files are compiled together, and the neighbours have helpers of these names.
namespace hitareas {

using namespace partest;

Ref<IGrfObject> Area(std::int32_t Number, const TLines& Rings) {
  auto o = MakeRef<tObjArea>();
  o->SetElementCount(static_cast<int>(Rings.size()));
  for (std::size_t i = 0; i < Rings.size(); ++i) o->SetElementCoords(static_cast<int>(i), Rings[i]);
  o->SetIdt(TGrfIdt::Make(3, 20, 0, Number));
  return o;
}

TDynCoordFArray Rect(double Y1, double X1, double Y2, double X2) {
  return {{Y1, X1}, {Y2, X1}, {Y2, X2}, {Y1, X2}};
}

std::string Wkt(const TLines& Rings) {
  std::ostringstream s;
  s << "POLYGON (";
  for (std::size_t k = 0; k < Rings.size(); ++k) {
    s << (k ? ",(" : "(");
    for (const TMapCoordF& c : Rings[k]) s << Num(-c.Y) << " " << Num(-c.X) << ",";
    s << Num(-Rings[k][0].Y) << " " << Num(-Rings[k][0].X) << ")";
  }
  s << ")";
  return s.str();
}

std::vector<double> Lines(const std::string& Text) {
  std::vector<double> out;
  std::istringstream in(Text);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) out.push_back(std::stod(l));
  return out;
}

class ParHitAreas : public ParFixture {
protected:
  void SetUp() override {
    ParFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    SetSilentMode(true);
    Mgr->SessionAddAlias("applic", "eng");
    Layer = TLayerPar::CreateWithCfg();
    Layer->SetDatabaseName("DATA");
    Layer->Activate();
    ASSERT_TRUE(Layer->GetParObjFile());
    // Objects over the parcels' extent: random rectangles of 5 to 60 m and an L-shaped lawn with
    // a hole, so that some cover parcels whole, some a part, some nothing.
    double y1 = 1e12, y2 = -1e12, x1 = 1e12, x2 = -1e12;
    for (const TParFixtureParcel& p : Parcels)
      for (const TDynCoordFArray& r : p.Rings)
        for (const TMapCoordF& c : r) y1 = std::min(y1, c.Y), y2 = std::max(y2, c.Y), x1 = std::min(x1, c.X), x2 = std::max(x2, c.X);
    std::mt19937 rng(122);
    std::uniform_real_distribution<double> y(y1 - 5, y2 + 5), x(x1 - 5, x2 + 5), size(5, 60);
    for (int i = 0; i < 8; ++i) {
      const double cy = y(rng), cx = x(rng), h = size(rng), w = size(rng);
      Objects.push_back(Area(i + 1, {Rect(cy, cx, cy + h, cx + w)}));
    }
    const double my = (y1 + y2) / 2, mx = (x1 + x2) / 2;
    Objects.push_back(Area(9, {{{my - 40, mx - 40}, {my + 40, mx - 40}, {my + 40, mx - 10}, {my - 10, mx - 10},
                                {my - 10, mx + 40}, {my - 40, mx + 40}},
                               Rect(my - 30, mx - 30, my - 20, mx - 20)}));
    // The whole extent: every parcel covered whole.
    Objects.push_back(Area(10, {Rect(y1 - 1, x1 - 1, y2 + 1, x2 + 1)}));
  }
  void TearDown() override {
    if (Layer) Layer->Deactivate();
    Layer = nullptr;
    ParFixture::TearDown();
  }
  // geosop's area of every parcel's intersection with the object, in the parcels' order.
  std::vector<double> GeosopHitAreas(const Ref<IGrfObject>& Obj) {
    std::ofstream polys(Work / "parcels.wkt");
    for (const TParFixtureParcel& p : Parcels) polys << Wkt(p.Rings) << "\n";
    polys.close();
    std::ofstream obj(Work / "obj.wkt");
    obj << Wkt(Obj->BasicContour()) << "\n";
    obj.close();
    const std::string inter = RunTool("geosop -a " + (Work / "parcels.wkt").string() + " -b " +
                                      (Work / "obj.wkt").string() + " -f txt intersection");
    // geosop's reader takes no empty geometry among others: an empty one is written as a
    // polygon of no area.
    std::ofstream out(Work / "inter.wkt");
    std::istringstream lines(inter);
    for (std::string l; std::getline(lines, l);)
      out << (l.find("EMPTY") != std::string::npos ? std::string("POLYGON ((0 0, 0 0, 0 0, 0 0))") : l) << "\n";
    out.close();
    return Lines(RunTool("geosop -a " + (Work / "inter.wkt").string() + " -f txt area"));
  }
  std::vector<double> GeosopParcelAreas() {
    return Lines(RunTool("geosop -a " + (Work / "parcels.wkt").string() + " -f txt area"));
  }
  Ref<IGrfObject> ParcelObject(const TParFixtureParcel& P) { return Layer->GetPlotObject(P.EntNumber); }

  Ref<TLayerPar> Layer;
  std::vector<Ref<IGrfObject>> Objects;
};

TEST_F(ParHitAreas, HitAreasAgreeWithGeosopIntersections) {
  int overlapping = 0, whole = 0;
  for (const Ref<IGrfObject>& obj : Objects) {
    const std::vector<double> expected = GeosopHitAreas(obj);
    ASSERT_EQ(expected.size(), Parcels.size());
    for (std::size_t k = 0; k < Parcels.size(); ++k) {
      std::int32_t street = -1;
      const double area = LotHitArea(obj, ParcelObject(Parcels[k]), street);
      EXPECT_NEAR(area, expected[k], 0.01) << "object " << obj->Idt().Number << ", parcel " << Parcels[k].Id;
      EXPECT_EQ(street, 0);
      overlapping += expected[k] > 0.01;
    }
  }
  // The objects do what they are made for: many pairs overlap, and the extent covers all.
  const std::vector<double> parcelAreas = GeosopParcelAreas();
  for (std::size_t k = 0; k < Parcels.size(); ++k) {
    std::int32_t street = 0;
    whole += std::abs(LotHitArea(Objects.back(), ParcelObject(Parcels[k]), street) - parcelAreas[k]) < 0.01;
  }
  EXPECT_GT(overlapping, static_cast<int>(Parcels.size()));
  EXPECT_EQ(whole, static_cast<int>(Parcels.size()));
}

TEST_F(ParHitAreas, EachThresholdTakesTheParcelsGeosopSaysAreCoveredEnough) {
  struct TCase {
    int PercentPlot;
    const char* Text;
    std::function<bool(double)> Taken;
  };
  const std::vector<TCase> cases = {
      {0, "každá zasažená", [](double r) { return r > 1e-9; }},
      {1, "když zasaženo alespoň 1% plochy", [](double r) { return r >= 0.01; }},
      {2, "když zasaženo alespoň 10% plochy", [](double r) { return r >= 0.1; }},
      {3, "když zasaženo alespoň 50% plochy", [](double r) { return r >= 0.5; }},
      {4, "když zasaženo alespoň 90% plochy", [](double r) { return r >= 0.9; }},
      {5, "když zasaženo alespoň 99% plochy", [](double r) { return r >= 0.99; }},
      {6, "když zasažena celá plocha", [](double r) { return r > 0.999999999; }},
  };
  std::vector<std::vector<double>> hit;
  for (const Ref<IGrfObject>& obj : Objects) hit.push_back(GeosopHitAreas(obj));
  const std::vector<double> parcelAreas = GeosopParcelAreas();
  for (const TCase& c : cases) {
    EXPECT_EQ(ParHitThresholdText(c.PercentPlot), c.Text);
    int taken = 0;
    for (std::size_t i = 0; i < Objects.size(); ++i) {
      std::vector<TObjectLot> lots;
      ASSERT_TRUE(CollectObjectLots(Layer->GetParObjFile(), Objects[i], c.PercentPlot, lots));
      std::set<std::int32_t> got;
      for (const TObjectLot& l : lots) got.insert(l.Lot.Number);
      EXPECT_EQ(got.size(), lots.size()) << "a parcel once";
      for (std::size_t k = 0; k < Parcels.size(); ++k) {
        const double r = hit[i][k] / parcelAreas[k];
        // A share within rounding of a limit could go either way.
        const bool near = std::abs(r - 0.01) < 1e-6 || std::abs(r - 0.1) < 1e-6 || std::abs(r - 0.5) < 1e-6 ||
                          std::abs(r - 0.9) < 1e-6 || std::abs(r - 0.99) < 1e-6 || (r > 0.999999 && r < 1 - 1e-12);
        if (near) continue;
        // geosop's whole cover reads as 1 only within its own rounding.
        const bool expected = c.PercentPlot == 6 ? r > 1 - 1e-7 : c.Taken(r);
        EXPECT_EQ(got.count(Parcels[k].EntNumber) == 1, expected)
            << c.Text << ": object " << Objects[i]->Idt().Number << ", parcel " << Parcels[k].Id << ", share " << r;
        taken += expected;
      }
    }
    EXPECT_GT(taken, 0) << c.Text;
  }
  EXPECT_EQ(ParHitThresholdText(7), "");
}

TEST_F(ParHitAreas, SharesByKindOfObject) {
  const TParFixtureParcel& p = Parcels.front();
  const Ref<IGrfObject> parcel = ParcelObject(p);
  ASSERT_TRUE(parcel);
  const TMapRectF r = parcel->Rect(0);
  // A point well inside: the parcel's own label point is not at hand, so a point that geosop's
  // kit already keeps off the boundary is searched for.
  const std::vector<TMapCoordF> points = RandomPoints({p}, 200, 7);
  const std::vector<std::uint32_t> owner = GeosopOwners(Work, {p}, points);
  TMapCoordF inside{}, outside{};
  bool haveIn = false, haveOut = false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (owner[i] && !haveIn) inside = points[i], haveIn = true;
    if (!owner[i] && !haveOut) outside = points[i], haveOut = true;
  }
  ASSERT_TRUE(haveIn && haveOut);
  auto point = [](const TMapCoordF& At) {
    auto o = MakeRef<TObjPoint>();
    o->SetOrigin(At);
    o->SetIdt(TGrfIdt::Make(1, 20, 0, 1));
    return Ref<IGrfObject>(o);
  };
  auto share = [&](const Ref<IGrfObject>& O) {
    double v = -1;
    EXPECT_TRUE(LotShare(O, parcel, v));
    return v;
  };
  EXPECT_EQ(share(point(inside)), 1);
  EXPECT_EQ(share(point(outside)), 0);
  // A line from the inside point far out of the parcel's rectangle: a share between 0 and 1.
  auto line = MakeRef<TObjLine>();
  line->SetElementCount(1);
  line->SetElementCoords(0, {inside, {r.P2.Y + 500, inside.X}});
  line->SetIdt(TGrfIdt::Make(2, 20, 0, 2));
  const double s = share(line);
  EXPECT_GT(s, 0);
  EXPECT_LT(s, 0.5);
  // An area that only touches the parcel's rectangle from outside hits nothing.
  const Ref<IGrfObject> beside = Area(3, {Rect(r.P2.Y + 1, r.P1.X, r.P2.Y + 10, r.P2.X)});
  std::int32_t street = 0;
  EXPECT_EQ(share(beside), 0);
  EXPECT_EQ(LotHitArea(beside, parcel, street), 0);
}

TEST_F(ParHitAreas, TheWalkKeepsTheFirstHitAreaPlainAndEveryPairListed) {
  // Two lawns over one parcel, the second larger, and a line across it.
  const TParFixtureParcel& p = Parcels.front();
  const TMapRectF r = ParcelObject(p)->Rect(0);
  const double my = (r.P1.Y + r.P2.Y) / 2, mx = (r.P1.X + r.P2.X) / 2;
  const Ref<IGrfObject> small = Area(1, {Rect(r.P1.Y - 1, r.P1.X - 1, my, mx)});
  const Ref<IGrfObject> large = Area(2, {Rect(r.P1.Y - 1, r.P1.X - 1, r.P2.Y + 1, r.P2.X + 1)});
  auto line = MakeRef<TObjLine>();
  line->SetElementCount(1);
  line->SetElementCoords(0, {{r.P1.Y - 5, mx}, {r.P2.Y + 5, mx}});
  line->SetIdt(TGrfIdt::Make(2, 20, 0, 3));
  // A register that knows only the first parcel: the others are named by area code and number.
  TParLotsRegister reg;
  reg.ReadParcel = [&](const tSelPlotID& Lot, tPar& Par) {
    if (Lot.ISKNID != p.Id) return false;
    Par.ID = p.Id;
    Par.Katuze_Kod = p.PlotID.CadNumber;
    Par.Tel_Id = "T1";
    return true;
  };
  reg.TelNumber = [](const std::string& TelId) { return TelId == "T1" ? 417 : 0; };

  TParLotsResult plain;
  ASSERT_TRUE(WriteObjectLots(Layer->GetParObjFile(), 0, reg, line, plain));
  EXPECT_FALSE(plain.Parcels.empty()) << "a line hits parcels";
  EXPECT_TRUE(plain.AreaDict.empty()) << "but has no hit area";
  ASSERT_TRUE(WriteObjectLots(Layer->GetParObjFile(), 0, reg, small, plain));
  ASSERT_TRUE(WriteObjectLots(Layer->GetParObjFile(), 0, reg, large, plain));
  std::int32_t street = 0;
  ASSERT_TRUE(plain.AreaDict.count(p.Id));
  EXPECT_NEAR(plain.AreaDict[p.Id].Vymera, LotHitArea(small, ParcelObject(p), street), 1e-9) << "the first walked wins";
  std::set<std::string> ids;
  for (const tPar& par : plain.Parcels) {
    EXPECT_TRUE(ids.insert(par.ID).second) << "each parcel once: " << par.ID;
    if (par.ID != p.Id) {
      EXPECT_NE(par.ID.find('/'), std::string::npos) << par.ID;
    }
    EXPECT_EQ(par.Definicni_Bod_Par, std::to_string(par.Id_Ent));
  }

  std::string error;
  std::unique_ptr<tAreaParFile> file = tAreaParFile::Open("DATA", "<PAR_AREA_T>", nullptr, error);
  ASSERT_TRUE(file) << error;
  TParLotsResult list;
  list.ListForm = true;
  list.AreaParFile = file.get();
  for (const Ref<IGrfObject>& o : {Ref<IGrfObject>(line), small, large})
    ASSERT_TRUE(WriteObjectLots(Layer->GetParObjFile(), 0, reg, o, list));
  EXPECT_TRUE(list.Parcels.empty());
  std::vector<double> largeAreas;
  for (const TParFixtureParcel& q : Parcels) largeAreas.push_back(LotHitArea(large, ParcelObject(q), street));
  int largeRows = 0;
  for (double a : largeAreas) largeRows += a > 0;
  int smallRows = 0;
  for (const TParFixtureParcel& q : Parcels) smallRows += LotHitArea(small, ParcelObject(q), street) > 0;
  EXPECT_EQ(file->Count(), largeRows + smallRows) << "one row per lawn and parcel, none of the line";
  EXPECT_NEAR(file->GetSurface(p.Id), LotHitArea(small, ParcelObject(p), street) + largeAreas[0], 1e-6);
}

TEST_F(ParHitAreas, TheResultTableSumsAndCountsPerParcel) {
  std::string error;
  std::unique_ptr<tAreaParFile> f = tAreaParFile::Open("DATA", "<PAR_AREA_S>", nullptr, error);
  ASSERT_TRUE(f) << error;
  auto row = [](std::int32_t Object, const char* Id, double Area, std::int32_t Street) {
    tAreaParRec r;
    r.ID = Id;
    r.Idt = TGrfIdt::Make(3, 20, 0, Object);
    r.AreaStr = {Area, Street};
    return r;
  };
  EXPECT_TRUE(f->RecordAdd(row(1, "P1", 12.5, 7)));
  EXPECT_TRUE(f->RecordAdd(row(2, "P1", 30, 7)));
  EXPECT_FALSE(f->RecordAdd(row(2, "P1", 1, 1))) << "one row per object and parcel";
  EXPECT_TRUE(f->RecordAdd(row(2, "P2", 4, 0))) << "the same object on another parcel";
  EXPECT_TRUE(f->RecordAdd(row(3, "P1", 0.5, 3)));
  EXPECT_TRUE(f->RecordAdd(row(4, "P1", 0.5, 0)));
  EXPECT_DOUBLE_EQ(f->GetSurface("P1"), 43.5);
  EXPECT_DOUBLE_EQ(f->GetSurface("P2"), 4);
  EXPECT_DOUBLE_EQ(f->GetSurface("P9"), 0);
  EXPECT_EQ(f->GetStreet("P1"), 7);
  EXPECT_EQ(f->GetStreet("P2"), 0) << "only rows without a street";
  EXPECT_EQ(f->GetStreet("P9"), 0);
  EXPECT_EQ(f->Count(), 5);
}

TEST_F(ParHitAreas, TheCalculatedColumnsKeepTheLastHandlerGiven) {
  std::string error;
  const TjivStoredProcedure handler = [](const void*, int, TjivValue& Value, const std::string& Field) {
    if (Field == "CisloParcely") Value = TjivValue(std::string("12/3"));
  };
  std::unique_ptr<tAreaParFile> first = tAreaParFile::Open("DATA", "<PAR_AREA_H1>", handler, error);
  ASSERT_TRUE(first) << error;
  // A later table opened without a handler answers through the one given before.
  std::unique_ptr<tAreaParFile> second = tAreaParFile::Open("DATA", "<PAR_AREA_H2>", nullptr, error);
  ASSERT_TRUE(second) << error;
  tAreaParRec r;
  r.ID = "P1";
  r.Idt = TGrfIdt::Make(3, 20, 0, 1);
  ASSERT_TRUE(second->RecordAdd(r));
  const Ref<IjivTable> t = second->Table();
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
  t->First();
  ASSERT_TRUE(t->RecordRead(rec.data(), false));
  EXPECT_EQ(t->GetValueAsString(rec.data(), "CisloParcely"), "12/3");
  EXPECT_EQ(t->GetValueAsString(rec.data(), "ID"), "P1");
  t->RecordNull(rec.data());
}

}  // namespace hitareas
}  // namespace korvi
