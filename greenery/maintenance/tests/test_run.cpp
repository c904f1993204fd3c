// The maintenance terms of an object from the maintenance graphic file on the engine: the areas
// whose surfaces cover the object, against GEOS (geosop) on the same surfaces; what applies to
// which level and code-book value; the configuration that turns it off; and the display filter by
// areas selecting the same surfaces on the engine as in SQLite.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <random>
#include <set>

#include "greenery/maintenance/R_UdrzbaRun.h"
#include "greenery/maintenance/S_UdrzbaFile.h"
#include "greenery/maintenance/S_UdrzbaOpFile.h"
#include "greenery/maintenance/T_UdrzbaFiltr.h"
#include "greenery/maintenance/tests/MaintenanceTestKit.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/R_NVClasses.h"

namespace korvi::udrzbatest {
namespace {

// Test coordinates lie away from the origin, where the line operations see no point.
constexpr double X0 = 1000, Y0 = 2000;
const TjivTableOpenOptions RunCreateOptions{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize};

std::string Geosop(const std::string& Args) {
  if (std::system("command -v geosop > /dev/null 2>&1") != 0) return {};
  std::string out;
  if (FILE* p = ::popen(("geosop " + Args + " 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

std::string Ordinates(const TDynCoordFArray& L, bool Closed) {
  std::string s;
  for (std::size_t i = 0; i < L.size() + (Closed ? 1 : 0); ++i) {
    const TMapCoordF& p = L[i % L.size()];
    s += (i ? "," : "") + std::to_string(p.X) + " " + std::to_string(p.Y);
  }
  return s;
}

TDynCoordFArray Quad(double X, double Y, double W, double H, double Skew) {
  return {TMapCoordF{X0 + X, Y0 + Y}, TMapCoordF{X0 + X + W, Y0 + Y + Skew}, TMapCoordF{X0 + X + W, Y0 + Y + H},
          TMapCoordF{X0 + X - Skew, Y0 + Y + H}};
}

Ref<IGrfObject> AreaObject(std::uint16_t Level, std::int32_t Specif, std::int32_t Number, const TDynCoordFArray& Ring) {
  auto a = MakeRef<tObjArea>();
  a->SetElementCount(1);
  a->SetElementCoords(0, Ring);
  a->SetIdt(TGrfIdt::Make(3, Level, Specif, Number));
  return a;
}

// An object to be maintained and its geometry as GEOS reads it.
struct TPlanted {
  Ref<IGrfObject> Obj;
  std::string Wkt;
};

class Terms : public MaintenanceFixture {
protected:
  void SetUp() override {
    MaintenanceFixture::SetUp();
    RegisterNVObjectClasses();
    TJivError error;
    Surfaces = TGrfFile::Open("DATA", "Udrzba", "", true, error);
    ASSERT_TRUE(Surfaces) << error.ToString();
    Areas = TUdrzbaFile::Open(RunCreateOptions, "Udrzba", "", error);
    ASSERT_TRUE(Areas);
    Ops = TUdrzbaOpFile::Open(RunCreateOptions, "Udrzba", "", error);
    ASSERT_TRUE(Ops);
  }
  void TearDown() override {
    for (Ref<IjivFile> f : {Ref<IjivFile>(Surfaces), Ref<IjivFile>(Areas), Ref<IjivFile>(Ops)})
      if (f) f->Close();
    Surfaces = nullptr;
    Areas = nullptr;
    Ops = nullptr;
    MaintenanceFixture::TearDown();
  }
  void AddArea(std::int32_t Id) {
    TUdrzbaRec r;
    r.Id = Id;
    r.Nazev = "Oblast " + std::to_string(Id);
    ASSERT_TRUE(Areas->AddRec(r));
  }
  // An operation of the area for the level; the order is its number within the area.
  void AddOp(std::int32_t Area, std::uint16_t Level, const std::string& CodeBook = "", std::int32_t Value = 0) {
    TUdrzbaOpRec op;
    op.Id = Area;
    op.Order = Ops->NewOrder(Area);
    op.IdPrice.Level = Level;
    op.IdPrice.Operation = 100 + op.Order;
    op.IdPrice.Linkage = !CodeBook.empty();
    op.IdPrice.NameCodebook = CodeBook;
    op.IdPrice.Value = Value;
    op.Year = 2027;
    op.Terminy = UdrzbaBytesStream(ZapisTerminy({{41, 43, 0}}));
    ASSERT_TRUE(Ops->AddRec(op));
  }
  // A surface of the area; its outline as GEOS reads it.
  std::string AddSurface(std::int32_t Area, const TDynCoordFArray& Ring) {
    const Ref<IGrfObject> s = AreaObject(UdrzbaSurfaceLevel, Area, ++FSurfaces, Ring);
    EXPECT_TRUE(Surfaces->ObjectInsert(Ref<IMapObject>(s), true));
    return "POLYGON((" + Ordinates(Ring, true) + "))";
  }
  std::set<std::int32_t> AreasOf(const TTerminyUdrzbyArr& Terms) {
    std::set<std::int32_t> r;
    for (const TTerminyUdrzbyRec& t : Terms) r.insert(t.Id);
    return r;
  }
  TTerminyUdrzbyArr Evaluate(const Ref<IGrfObject>& Obj, const tWCE_ValuesCodebook& Values = {}) {
    TTerminyUdrzbyArr r;
    TUdrzbaRun::Evaluate(Obj, *Surfaces, *Areas, *Ops, Values, r);
    return r;
  }
  Ref<IGrfFile> Surfaces;
  Ref<IUdrzbaFile> Areas;
  Ref<IUdrzbaOpFile> Ops;

private:
  std::int32_t FSurfaces = 0;
};

TEST_F(Terms, TheAreasCoveringAnObjectAreThoseGeosSeesIntersect) {
  if (Geosop("-a \"POINT(0 0)\" -f txt area").empty()) GTEST_SKIP() << "geosop is missing";
  std::mt19937 random(1211);
  std::uniform_real_distribution<double> at(0, 200), size(5, 60), skew(-8, 8);
  // Surfaces of five areas; the fifth has no record, so its surfaces bring nothing.
  for (std::int32_t a = 1; a <= 4; ++a) {
    AddArea(a);
    for (std::uint16_t level : {30, 80, 141}) AddOp(a, level);
  }
  std::map<std::int32_t, std::vector<std::string>> surfaces;
  for (int i = 0; i < 14; ++i) {
    const std::int32_t area = 1 + i % 5;
    // Offsets in tenths of a millimetre keep edges apart, where a touch alone would count for GEOS.
    surfaces[area].push_back(AddSurface(area, Quad(at(random) + 0.00037 * i, at(random), size(random), size(random),
                                                   skew(random))));
  }
  std::vector<TPlanted> planted;
  for (int i = 0; i < 25; ++i) {
    const TDynCoordFArray ring = Quad(at(random), at(random) + 0.00021 * i, size(random) / 2, size(random) / 2,
                                      skew(random));
    planted.push_back({AreaObject(80, 0, i + 1, ring), "POLYGON((" + Ordinates(ring, true) + "))"});
  }
  for (int i = 0; i < 15; ++i) {
    auto tree = MakeRef<TObjPoint>();
    tree->SetIdt(TGrfIdt::Make(1, 30, 0, i + 1));
    const TMapCoordF p{X0 + at(random) + 0.00013, Y0 + at(random) + 0.00017};
    tree->SetOrigin(p);
    planted.push_back({tree, "POINT(" + std::to_string(p.X) + " " + std::to_string(p.Y) + ")"});
  }
  for (int i = 0; i < 10; ++i) {
    auto row = MakeRef<TObjLine>();
    row->SetIdt(TGrfIdt::Make(2, 141, 0, i + 1));
    const TDynCoordFArray line{TMapCoordF{X0 + at(random), Y0 + at(random) + 0.00011},
                               TMapCoordF{X0 + at(random) + 0.00019, Y0 + at(random)},
                               TMapCoordF{X0 + at(random), Y0 + at(random) + 0.00023}};
    row->SetElementCount(1);
    row->SetElementCoords(0, line);
    planted.push_back({row, "LINESTRING(" + Ordinates(line, false) + ")"});
  }
  int covered = 0;
  for (const TPlanted& p : planted) {
    std::set<std::int32_t> expected;
    for (const auto& [area, rings] : surfaces) {
      if (area == 5) continue;
      for (const std::string& ring : rings)
        if (Geosop("-a \"" + ring + "\" -b \"" + p.Wkt + "\" -f txt intersects") == "true") expected.insert(area);
    }
    const TTerminyUdrzbyArr terms = Evaluate(p.Obj);
    EXPECT_EQ(AreasOf(terms), expected) << GrfIdtText(p.Obj->Idt()) << " " << p.Wkt;
    // Each area once, with its one operation for the object's level.
    EXPECT_EQ(terms.size(), expected.size()) << GrfIdtText(p.Obj->Idt());
    for (const TTerminyUdrzbyRec& t : terms) {
      EXPECT_EQ(t.IdPrice.Level, p.Obj->Level());
      EXPECT_EQ(t.Terminy, (TTerminyArr{{41, 43, 0}}));
      EXPECT_EQ(t.Year, 2027);
    }
    covered += !expected.empty();
  }
  // The random layout covers some objects and leaves others out.
  EXPECT_GT(covered, 5);
  EXPECT_LT(covered, static_cast<int>(planted.size()));
}

TEST_F(Terms, WhatAppliesToWhichObject) {
  AddArea(1);
  AddArea(2);
  AddOp(1, 80);                      // 1/1: lawns
  AddOp(1, 30);                      // 1/2: trees, not lawns
  AddOp(1, 80, "DRUH_TRAVNIKU", 2);  // 1/3: lawns of the kind 2
  AddOp(1, 80, "NEPROPOJENY", 0);    // 1/4: a code book the level does not link
  AddOp(2, 80);                      // 2/1
  AddSurface(1, Quad(0, 0, 50, 50, 0));
  AddSurface(1, Quad(40, 0, 50, 50, 0));  // a second surface of area 1 over the same lawn
  AddSurface(2, Quad(0, 45, 100, 50, 0));
  UdrzbaEnv().CodeValueMatches = [](std::uint16_t Level, const std::string& CodeBook, std::int32_t Value,
                                    const tWCE_ValuesCodebook& Values) {
    return Level == 80 && CodeBook == "DRUH_TRAVNIKU" && Values[0] == Value;
  };
  auto orders = [](const TTerminyUdrzbyArr& Terms) {
    std::vector<std::string> r;
    for (const TTerminyUdrzbyRec& t : Terms) r.push_back(UdrzbaOpKeyText(t.Id, t.Order));
    return r;
  };
  // A lawn over both surfaces of area 1 and one of area 2: area 1 once, the first surface read first.
  const Ref<IGrfObject> lawn = AreaObject(80, 0, 1, Quad(30, 30, 20, 30, 0));
  EXPECT_EQ(orders(Evaluate(lawn, {2, 0, 0, 0})), (std::vector<std::string>{"1/1", "1/3", "2/1"}));
  EXPECT_EQ(orders(Evaluate(lawn, {3, 0, 0, 0})), (std::vector<std::string>{"1/1", "2/1"}));
  // Outside every surface, and on levels without maintenance: a bench, a surface itself.
  EXPECT_TRUE(Evaluate(AreaObject(80, 0, 2, Quad(300, 300, 5, 5, 0))).empty());
  EXPECT_TRUE(Evaluate(AreaObject(122, 0, 1, Quad(30, 30, 20, 30, 0))).empty());
  EXPECT_TRUE(Evaluate(AreaObject(210, 1, 9, Quad(30, 30, 20, 30, 0))).empty());
  auto tree = MakeRef<TObjPoint>();
  tree->SetIdt(TGrfIdt::Make(1, 30, 0, 1));
  tree->SetOrigin(TMapCoordF{X0 + 10, Y0 + 10});
  EXPECT_EQ(orders(Evaluate(tree)), std::vector<std::string>{"1/2"});

  // Through the configuration: the maintenance file of the work database, unless turned off.
  Areas->Close();
  Ops->Close();
  Surfaces->Close();
  EXPECT_EQ(orders(TUdrzbaRun::DodaniTerminuUdrzby(lawn, {2, 0, 0, 0})),
            (std::vector<std::string>{"1/1", "1/3", "2/1"}));
  Use = false;
  EXPECT_TRUE(TUdrzbaRun::DodaniTerminuUdrzby(lawn, {2, 0, 0, 0}).empty());
  Use = true;
  UdrzbaEnv().UdrzbaName = [] { return std::string("Neni"); };
  EXPECT_TRUE(TUdrzbaRun::DodaniTerminuUdrzby(lawn, {2, 0, 0, 0}).empty());
}

// Nothing of one evaluation outlives it: the surfaces, areas and operations changed after a first
// query give the next its answer, through the same open tables.
TEST_F(Terms, EachEvaluationReadsTheTablesAsTheyAreNow) {
  for (std::int32_t a = 1; a <= 3; ++a) AddArea(a);
  // The area 1 has more operations than one batch of rows: of the trees' level its orders 1, 5,
  // 9, 13, 17 and 21. The area 2 has its 3 and 7 for trees, the area 3 its 2 and 6.
  for (int i = 0; i < 20; ++i) AddOp(1, i % 4 == 0 ? 30 : 80);
  AddOp(1, 30);
  for (int i = 0; i < 8; ++i) AddOp(2, i % 4 == 2 ? 30 : 80);
  for (int i = 0; i < 6; ++i) AddOp(3, i % 4 == 1 ? 30 : 80);
  AddSurface(1, Quad(0, 0, 20, 20, 0));
  AddSurface(2, Quad(100, 0, 20, 20, 0));
  auto tree = MakeRef<TObjPoint>();
  tree->SetIdt(TGrfIdt::Make(1, 30, 0, 1));
  tree->SetOrigin(TMapCoordF{X0 + 10, Y0 + 10});
  auto terms = [&]() {
    std::map<std::string, TTerminyArr> r;
    for (const TTerminyUdrzbyRec& t : Evaluate(tree)) {
      EXPECT_EQ(t.IdPrice.Level, 30);
      EXPECT_TRUE(r.emplace(UdrzbaOpKeyText(t.Id, t.Order), t.Terminy).second);
    }
    return r;
  };
  auto keys = [&]() {
    std::set<std::string> r;
    for (const auto& [key, t] : terms()) r.insert(key);
    return r;
  };
  EXPECT_EQ(keys(), (std::set<std::string>{"1/1", "1/5", "1/9", "1/13", "1/17", "1/21"}));

  // The surface moves over to the second area's: the tree is left, its new place meets both.
  const Ref<IGrfObject> moved = AreaObject(UdrzbaSurfaceLevel, 1, 1, Quad(100, 0, 20, 20, 0));
  ASSERT_TRUE(Surfaces->ObjectReplace(Ref<IMapObject>(moved), true));
  EXPECT_TRUE(keys().empty());
  tree->SetOrigin(TMapCoordF{X0 + 110, Y0 + 10});
  EXPECT_EQ(keys(), (std::set<std::string>{"1/1", "1/5", "1/9", "1/13", "1/17", "1/21", "2/3", "2/7"}));
  // It passes to the area 3.
  ASSERT_TRUE(Surfaces->ObjectDelete(moved->Idt()));
  ASSERT_TRUE(Surfaces->ObjectInsert(Ref<IMapObject>(AreaObject(UdrzbaSurfaceLevel, 3, 1, Quad(100, 0, 20, 20, 0))), true));
  EXPECT_EQ(keys(), (std::set<std::string>{"2/3", "2/7", "3/2", "3/6"}));

  // An operation's terms changed, one moved to another level, one deleted.
  TUdrzbaOpRec op;
  ASSERT_TRUE(Ops->ReadRec(2, 3, op, true));
  op.Terminy = UdrzbaBytesStream(ZapisTerminy({{11, 12, 0}, {91, 93, 1}}));
  ASSERT_TRUE(Ops->ModifyRec(op, true, false, true));
  ASSERT_TRUE(Ops->ReadRec(3, 2, op, true));
  op.IdPrice.Level = 80;
  ASSERT_TRUE(Ops->ModifyRec(op, true, false, true));
  ASSERT_TRUE(Ops->ReadRec(2, 7, op, true));
  ASSERT_TRUE(Ops->DeleteRec(op, true));
  EXPECT_EQ(terms(), (std::map<std::string, TTerminyArr>{{"2/3", {{11, 12, 0}, {91, 93, 1}}}, {"3/6", {{41, 43, 0}}}}));

  // The area 3 deleted with its operations: its surface, still there, brings nothing.
  TUdrzbaRec area;
  ASSERT_TRUE(Areas->ReadRec(3, area, false));
  ASSERT_TRUE(Areas->DeleteRec(area));
  EXPECT_EQ(keys(), std::set<std::string>{"2/3"});
}

// The operations of several areas in one read: area after area as asked, each in its order, the
// level's alone with their terms; an area without operations or unknown gives none, and the table
// is left without the level's filter or an area's range for the next reader.
TEST_F(Terms, LevelOperationsComeAreaAfterAreaAsAsked) {
  for (std::int32_t a = 1; a <= 3; ++a) AddArea(a);
  AddOp(1, 30);
  AddOp(1, 80);
  AddOp(1, 30);
  AddOp(2, 80);
  AddOp(3, 30);
  auto keys = [&](const std::vector<std::int32_t>& Ids, std::uint16_t Level) {
    std::vector<std::string> r;
    for (const TUdrzbaOpRec& op : Ops->LevelOperations(Ids, Level)) {
      EXPECT_EQ(op.IdPrice.Level, Level);
      EXPECT_EQ(NactiTerminy(UdrzbaStreamBytes(op.Terminy)), (TTerminyArr{{41, 43, 0}}));
      r.push_back(UdrzbaOpKeyText(op.Id, op.Order));
    }
    return r;
  };
  EXPECT_EQ(keys({3, 2, 9, 1}, 30), (std::vector<std::string>{"3/1", "1/1", "1/3"}));
  EXPECT_EQ(keys({1, 2}, 80), (std::vector<std::string>{"1/2", "2/1"}));
  EXPECT_TRUE(keys({}, 30).empty());
  EXPECT_TRUE(keys({2}, 30).empty());
  EXPECT_EQ(Ops->Operations(1, false).size(), 3u);
  EXPECT_EQ(Ops->NewOrder(3), 2);
}

int CollectNumber(void* Out, int, char** Values, char**) {
  static_cast<std::set<std::int32_t>*>(Out)->insert(std::atoi(Values[0]));
  return 0;
}

TEST_F(Terms, TheDisplayFilterSelectsTheSameObjectsAsSqlite) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE objs (Kind INTEGER, Level INTEGER, Specif INTEGER, Number INTEGER)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  std::int32_t number = 0;
  for (std::uint16_t level : {80, 210, 30})
    for (std::int32_t specif : {0, 1, 5, 7, 12, -3}) {
      ++number;
      const Ref<IGrfObject> o = AreaObject(level, specif, number, Quad(number * 3, 0, 2, 2, 0));
      ASSERT_TRUE(Surfaces->ObjectInsert(Ref<IMapObject>(o), true));
      const std::string insert = "INSERT INTO objs VALUES (3, " + std::to_string(level) + ", " +
                                 std::to_string(specif) + ", " + std::to_string(number) + ")";
      ASSERT_EQ(sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
  for (const std::set<std::int32_t>& ids :
       {std::set<std::int32_t>{5, 7}, std::set<std::int32_t>{-3}, std::set<std::int32_t>{1, 5, 7, 12, 99}}) {
    const std::string filter = UdrzbaFiltrText(ids);
    std::set<std::int32_t> engine, lite;
    Surfaces->ReadObjects(pmNone, "", TGrfIdt::Make(3, 0, std::numeric_limits<std::int32_t>::min(), 0),
                          TGrfIdt::Make(3, 65535, std::numeric_limits<std::int32_t>::max(),
                                        std::numeric_limits<std::int32_t>::max()),
                          filter, TGrfReadProc([&](const Ref<IGrfObject>& O) { engine.insert(O->Number()); }));
    const std::string select = "SELECT Number FROM objs WHERE " + filter;
    ASSERT_EQ(sqlite3_exec(db, select.c_str(), &CollectNumber, &lite, nullptr), SQLITE_OK) << filter;
    EXPECT_EQ(engine, lite) << filter;
    // Every object off the surfaces' level and the surfaces of the chosen areas.
    std::size_t chosen = 0;
    for (std::int32_t specif : {0, 1, 5, 7, 12, -3}) chosen += ids.count(specif);
    EXPECT_EQ(engine.size(), 12 + chosen) << filter;
  }
  sqlite3_close(db);
}

}  // namespace
}  // namespace korvi::udrzbatest
