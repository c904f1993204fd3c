// The selections by a drawn area, by graphic attributes and by size over the embedded engine:
// the shares of the area selection against GEOS's intersection areas and lengths, the filters of
// the attribute and size selections against SQLite asked the same over the same rows, and the
// thresholds and text patterns the tests of single objects apply.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <map>
#include <set>
#include <tuple>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_ObjText.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/tests/ObjTestKit.h"
#include "rtl/Format.h"
#include "selection/Dlg_SelectByGrfAttr.h"
#include "selection/Dlg_SelectBySize.h"
#include "selection/Dlg_SelectGraphic.h"
#include "selection/R_FoundSet.h"
#include "selection/S_SelectFile.h"
#include "ui/I_MapCfg.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace shapetest {

using objtestkit::Geosop;
using objtestkit::LineWkt;
using objtestkit::PolygonWkt;
using TKey = std::tuple<int, int, int, int>;
using TKeySet = std::set<TKey>;

TKey KeyOf(const TGrfIdt& I) { return {I.Kind, I.Level, I.Specif, I.Number}; }

std::map<TKey, double> Clips(const Ref<ISelectFile>& S) {
  std::map<TKey, double> r;
  S->ReadIdts(pmNone, "", "", [&](const TGrfIdt& I, double C) { r[KeyOf(I)] = C; });
  return r;
}
TKeySet Members(const Ref<ISelectFile>& S) {
  TKeySet r;
  for (const auto& [k, c] : Clips(S)) r.insert(k);
  return r;
}

TDynCoordFArray Rect(double X, double Y, double W, double H) {
  return {{X, Y}, {X + W, Y}, {X + W, Y + H}, {X, Y + H}};
}

class SelectByShape : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    Site.SessionName = "eng";
    Site.Active = TJivFullName::Make("DATA", "Zelen", "");
    Site.Work = Site.Active;
    Site.Current = [this] { return Current; };
    Site.SetCurrent = [this](const Ref<ISelectFile>& S) { Current = S; };
    auto levels = MakeRef<TObjLevels>();
    levels->AddLevel(1, "Stromy");
    levels->AddLevel(2, "Trávníky");
    Levels = levels;
    Site.ActiveLevels = [this] { return Levels; };
    TJivError e;
    Grf = TGrfFile::Open("DATA", "Zelen", "", true, e);
    ASSERT_TRUE(Grf) << e.ToString();
    sqlite3_open(":memory:", &Lite);
    LiteExec("CREATE TABLE Zelen(Kind INT, Level INT, Specif INT, Number INT)");
  }
  void TearDown() override {
    Current = nullptr;
    if (Grf) Grf->Close();
    Grf = nullptr;
    Levels = nullptr;
    sqlite3_close(Lite);
    SetSilentMode(false);
    TablesFixture::TearDown();
  }

  void LiteExec(const std::string& Sql) {
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(Lite, Sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << Sql << ": " << (err ? err : "");
  }
  TKeySet LiteKeys(const std::string& Where) {
    TKeySet r;
    const std::string sql = "SELECT Kind, Level, Specif, Number FROM Zelen AS source WHERE " + Where;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(Lite, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
    while (st && sqlite3_step(st) == SQLITE_ROW)
      r.insert({sqlite3_column_int(st, 0), sqlite3_column_int(st, 1), sqlite3_column_int(st, 2),
                sqlite3_column_int(st, 3)});
    sqlite3_finalize(st);
    return r;
  }

  // Stores the object under the next number of its kind and level, and the same row in SQLite.
  TGrfIdt Put(const Ref<IGrfObject>& Obj, std::uint16_t Level) {
    const TGrfIdt idt = TGrfIdt::Make(Obj->Kind(), Level, 0, ++FNumber);
    Obj->SetIdt(idt);
    EXPECT_TRUE(Grf->ObjectInsert(Obj, true)) << idt.ToString();
    LiteExec(Format("INSERT INTO Zelen VALUES(%d,%d,%d,%d)", int(idt.Kind), int(idt.Level), 0, FNumber));
    return idt;
  }
  Ref<tObjArea> NewArea(const TLines& Rings) {
    auto a = MakeRef<tObjArea>();
    a->SetElements(Rings);
    return a;
  }
  Ref<TObjLine> NewLine(const TDynCoordFArray& Coords) {
    auto l = MakeRef<TObjLine>();
    l->SetElements(TLines{Coords});
    return l;
  }
  Ref<TObjPoint> NewPoint(double X, double Y) {
    auto p = MakeRef<TObjPoint>();
    p->SetOrigin(TMapCoordF{X, Y});
    return p;
  }

  TSelectSite Site;
  Ref<ISelectFile> Current;
  Ref<INVLevels> Levels;
  Ref<IGrfFile> Grf;
  sqlite3* Lite = nullptr;
  int FNumber = 0;
};

// An L-shaped district with its corners and every crossing below on whole metres, so that the
// millimetre grid of the area queries moves nothing and the shares agree with GEOS exactly.
const TLines District = {{{1000, 2000}, {1060, 2000}, {1060, 2030}, {1030, 2030}, {1030, 2060}, {1000, 2060}}};

TEST_F(SelectByShape, SharesInADrawnAreaAgreeWithGeosIntersections) {
  if (Geosop("-a \"POINT(0 0)\" -f txt area").empty()) GTEST_SKIP() << "geosop is missing";
  struct TObj {
    const char* Name;
    Ref<IGrfObject> Obj;
    std::string Wkt;
    bool Line;
  };
  std::vector<TObj> objs;
  auto area = [&](const char* Name, const TLines& Rings, std::uint16_t Level = 1) {
    objs.push_back({Name, NewArea(Rings), PolygonWkt(Rings), false});
    Put(objs.back().Obj, Level);
  };
  auto line = [&](const char* Name, const TDynCoordFArray& C) {
    objs.push_back({Name, NewLine(C), LineWkt(C), true});
    Put(objs.back().Obj, 2);
  };
  area("inside", {Rect(1005, 2005, 10, 10)});
  area("across the inner corner", {Rect(1020, 2020, 20, 20)});         // 3/4 inside
  area("across the edge, a sliver in", {Rect(1058, 2010, 100, 10)});   // 2 % inside
  area("just touching", {Rect(1060, 2000, 10, 10)});                   // shares only an edge
  area("with a hole over the edge", {Rect(990, 2040, 30, 30), Rect(995, 2045, 10, 10)});
  area("outside", {Rect(1100, 2100, 5, 5)});
  area("tiny", {Rect(1010, 2010, 0.005, 0.005)});                      // no area to share
  line("diagonal", {{990, 2010}, {1070, 2050}});  // enters at x 1000, leaves through the inner corner
  line("along the inside", {{1001, 2001}, {1001, 2059}});
  line("half out", {{1020, 2050}, {1040, 2050}});
  objs.push_back({"point inside", NewPoint(1010, 2050), "", false});
  Put(objs.back().Obj, 1);
  objs.push_back({"point outside", NewPoint(1050, 2050), "", false});
  Put(objs.back().Obj, 1);
  objs.push_back({"area of a level not shown", NewArea({Rect(1005, 2005, 10, 10)}), "", false});
  Put(objs.back().Obj, 9);

  // The stored summary of where the objects lie, which the selection's own reading opens.
  Grf->CalcSystemInfo();
  // GEOS's share of each object that has a measure.
  const std::string districtWkt = PolygonWkt(District);
  std::map<TKey, double> truth;
  for (const TObj& o : objs) {
    SCOPED_TRACE(o.Name);
    if (o.Obj->Level() == 9) continue;
    double share = 0;
    if (o.Wkt.empty()) {
      // The first ordinate of the fixture's points is the coordinate's Y.
      const TMapCoordF p = o.Obj->BasicContour()[0][0];
      const double a = p.Y, b = p.X;
      share = (a < 1030 || b < 2030) && a > 1000 && b > 2000 && a < 1060 && b < 2060 ? 1 : 0;
    } else {
      const std::string measure = o.Line ? "length" : "area";
      const double whole = std::stod(Geosop("-a \"" + o.Wkt + "\" -p 12 -f txt " + measure));
      const std::string inter =
          Geosop("-a \"" + districtWkt + "\" -b \"" + o.Wkt + "\" -p 12 -f wkt intersection");
      const double inside = std::stod(Geosop("-a \"" + inter + "\" -p 12 -f txt " + measure));
      share = whole <= 1e-4 ? 0 : inside / whole;
    }
    truth[KeyOf(o.Obj->Idt())] = share;
  }

  for (int index = 0; index <= 6; ++index) {
    SCOPED_TRACE("threshold item " + std::to_string(index));
    Ref<ISelectFile> found = NewFoundSet(Site, Site.Active);
    ASSERT_EQ(CollectByArea(Site, District, index, false, found, Grf), lrOK);
    const std::map<TKey, double> got = Clips(found);
    std::set<TKey> want;
    for (const auto& [k, share] : truth)
      if (GraphicShareAccepted(index, share)) want.insert(k);
    EXPECT_EQ(Members(found), want);
    for (const auto& [k, clip] : got) EXPECT_NEAR(clip, truth[k], 1e-6) << std::get<3>(k);
  }
  // Half or more: the square inside, the corner square (3/4), the inner line, the line half out
  // and the inner point; not the holed area (7/16), the diagonal (3/8) or the sliver.
  Ref<ISelectFile> half = NewFoundSet(Site, Site.Active);
  CollectByArea(Site, District, 3, false, half, Grf);
  EXPECT_EQ(half->Count(), 5);

  // In the intersection mode only the current selection's objects are tested, with new shares.
  Current = NewFoundSet(Site, Site.Active);
  Current->Insert(objs[1].Obj->Idt(), 0.25);  // the corner square, with a stale clip
  Current->Insert(objs[5].Obj->Idt(), 1.0);   // outside
  Ref<ISelectFile> within = NewFoundSet(Site, Site.Active);
  ASSERT_EQ(CollectByArea(Site, District, 0, true, within), lrOK);
  const auto clips = Clips(within);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_NEAR(clips.begin()->second, 0.75, 1e-6);
}

TEST(GraphicSelection, ThresholdsAndStreetBands) {
  struct TCase {
    int Index;
    double Share;
    bool Accepted;
  };
  const TCase cases[] = {
      {0, 1e-9, false}, {0, 2e-9, true},   {1, 0.0099, false}, {1, 0.01, true},    {2, 0.1, true},
      {3, 0.4999, false}, {3, 0.5, true},  {4, 0.9, true},     {5, 0.9899, false}, {5, 0.99, true},
      {6, 0.999999999, false}, {6, 0.9999999995, true}, {6, 1.0, true}, {7, 1.0, false}, {-1, 1.0, false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(GraphicShareAccepted(c.Index, c.Share), c.Accepted) << c.Index << " " << c.Share;

  // A street of three elements gives three closed bands 2 × 10 m wide; a street lap only the first.
  const TLines street = {{{1000, 2000}, {1100, 2000}}, {{1100, 2000}, {1100, 2080}}, {{1200, 2000}, {1260, 2000}}};
  const TLines bands = StreetBands(street, 10, false);
  ASSERT_EQ(bands.size(), 3u);
  const double lengths[] = {100, 80, 60};
  for (std::size_t i = 0; i < 3; ++i) {
    Ref<tObjArea> band = MakeRef<tObjArea>();
    band->SetElements(TLines{bands[i]});
    EXPECT_NEAR(band->AreaSize(), lengths[i] * 20, 1e-6) << i;
  }
  const TLines lap = StreetBands(street, 5, true);
  ASSERT_EQ(lap.size(), 1u);
  Ref<tObjArea> lapBand = MakeRef<tObjArea>();
  lapBand->SetElements(lap);
  EXPECT_NEAR(lapBand->AreaSize(), 100 * 10, 1e-6);
}

// The drawn area goes into the dialog's section of the session store and comes back with its
// points exactly; a damaged section gives what it holds: no count claims more contours or points
// than there are keys (two thousand million claimed points once made as many of the default), and
// a point that is no finite number reads as 0.
TEST(GraphicSelection, DrawnAreaKeptInTheSessionStoreReadsWhatTheStoreHolds) {
  const std::string section = "SelectGraphicDlg";
  auto exact = [](const TLines& A) {
    std::vector<std::vector<std::pair<double, double>>> r;
    for (const auto& ring : A) {
      r.emplace_back();
      for (const auto& p : ring) r.back().emplace_back(p.Y, p.X);
    }
    return r;
  };
  const TLines area = {{{1045000.125, 740000.5}, {1045010, 740000.5}, {1045010.001, 740010.123456789}}, {}, {{-5, 6e3}}};
  auto st = MakeRef<TMemCfgStorage>();
  WriteDrawnArea(DrawnAreaSection(st, section), area);
  EXPECT_EQ(exact(ReadDrawnArea(DrawnAreaSection(st, section))), exact(area));
  EXPECT_TRUE(ReadDrawnArea(DrawnAreaSection(st, "Other")).empty());
  EXPECT_TRUE(ReadDrawnArea(DrawnAreaSection(nullptr, section)).empty());

  using TPoints = std::vector<std::vector<std::pair<double, double>>>;
  struct TCase {
    const char* Name;
    std::vector<std::pair<const char*, const char*>> Keys;
    TPoints Expected;
  };
  const TCase cases[] = {
      {"no contour count", {{"CoordCount0", "1"}, {"Coord0-0", "1;2"}}, {}},
      {"more contours claimed than kept",
       {{"ElementCount", "2147483647"}, {"CoordCount0", "1"}, {"Coord0-0", "1;2"}},
       {{{1, 2}}}},
      {"more points claimed than kept",
       {{"ElementCount", "1"}, {"CoordCount0", "2147483647"}, {"Coord0-0", "1;2"}, {"Coord0-1", "3;4"}},
       {{{1, 2}, {3, 4}}}},
      {"a point missing ends its contour",
       {{"ElementCount", "2"}, {"CoordCount0", "3"}, {"Coord0-0", "1;2"}, {"Coord0-2", "5;6"},
        {"CoordCount1", "1"}, {"Coord1-0", "7;8"}},
       {{{1, 2}}, {{7, 8}}}},
      {"negative counts", {{"ElementCount", "1"}, {"CoordCount0", "-4"}, {"Coord0-0", "1;2"}}, {{}}},
      {"no contours", {{"ElementCount", "-1"}, {"CoordCount0", "1"}, {"Coord0-0", "1;2"}}, {}},
      {"points that are no finite numbers",
       {{"ElementCount", "1"}, {"CoordCount0", "4"}, {"Coord0-0", "nan;inf"}, {"Coord0-1", "x;7"},
        {"Coord0-2", "12"}, {"Coord0-3", "1e999;-2.5"}},
       {{{0, 0}, {0, 7}, {0, 0}, {0, -2.5}}}},
  };
  for (const TCase& c : cases) {
    auto damaged = MakeRef<TMemCfgStorage>();
    for (const auto& [ident, value] : c.Keys) damaged->WriteString(section, ident, value);
    EXPECT_EQ(exact(ReadDrawnArea(DrawnAreaSection(damaged, section))), c.Expected) << c.Name;
  }
}

TEST_F(SelectByShape, SizeFiltersSelectWhatSQLiteSelectsAndTheBoundsHold) {
  // Squares of 4, 10, 25 and 100 m², lines of 5, 10 and 20 m, a text, an empty group and a group
  // of one 10 m line.
  std::map<TKey, double> area, length;
  for (auto [w, h] : {std::pair{2.0, 2.0}, std::pair{2.0, 5.0}, std::pair{5.0, 5.0}, std::pair{10.0, 10.0}}) {
    const TGrfIdt i = Put(NewArea({Rect(1000, 2000, w, h)}), 1);
    area[KeyOf(i)] = w * h;
  }
  for (double len : {5.0, 10.0, 20.0}) {
    const TGrfIdt i = Put(NewLine({{1000, 2100}, {1000 + len, 2100}}), 2);
    length[KeyOf(i)] = len;
  }
  auto text = MakeRef<TObjText>();
  text->SetOrigin(TMapCoordF{1000, 2200});
  text->SetText("Lípa");
  Put(text, 1);
  auto empty = MakeRef<tObjGroup>();
  Put(empty, 1);
  auto group = MakeRef<tObjGroup>();
  group->ObjectAdd(NewLine({{1000, 2300}, {1010, 2300}}));
  const TGrfIdt g = Put(group, 2);
  length[KeyOf(g)] = 10;

  for (bool byArea : {true, false}) {
    SCOPED_TRACE(byArea ? "area" : "length");
    // The filter the engine reads with is the one SQLite is asked.
    TKeySet read;
    Grf->ReadObjectsSQL(pmNone, "", "WHERE " + SizeSelectFilter(byArea), 0, 60000,
                        TGrfReadProc([&](const Ref<IGrfObject>& O) { read.insert(KeyOf(O->Idt())); }));
    EXPECT_EQ(read, LiteKeys(SizeSelectFilter(byArea)));
  }

  struct TCase {
    const char* Name;
    TSizeBounds B;
    std::set<double> Want;  // the measures selected
    const std::map<TKey, double>* Of;
  };
  const TCase cases[] = {
      {"at least 10 m²", {true, 10, 0}, {10, 25, 100}, &area},
      {"exactly 10 m²", {true, 10, 10}, {10}, &area},
      {"at most 25 m²", {true, 0, 25}, {4, 10, 25}, &area},
      {"lines of 10 to 20 m, the group's too", {false, 10, 20}, {10, 20}, &length},
      {"lines up to 5 m", {false, 0, 5}, {5}, &length},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Ref<ISelectFile> found = NewFoundSet(Site, Site.Active);
    ASSERT_EQ(CollectBySize(Site, c.B, false, found), lrOK);
    TKeySet want;
    for (const auto& [k, q] : *c.Of)
      for (double w : c.Want)
        if (std::abs(q - w) < 1e-6) want.insert(k);
    TKeySet got = Members(found);
    // A text has an area of its own; only the measured squares and lines are judged here.
    std::erase_if(got, [&](const TKey& k) { return !c.Of->count(k) && std::get<0>(k) == 4; });
    EXPECT_EQ(got, want);
    for (const auto& [k, clip] : Clips(found)) EXPECT_EQ(clip, 1.0);
  }
  // No group without a measure, even with no bound against it.
  Ref<ISelectFile> all = NewFoundSet(Site, Site.Active);
  CollectBySize(Site, {true, 0, 1e9}, false, all);
  EXPECT_FALSE(Members(all).count(KeyOf(empty->Idt())));

  // The intersection mode takes its candidates from the current selection.
  Current = NewFoundSet(Site, Site.Active);
  for (const auto& [k, q] : area)
    if (q < 50) Current->Insert(TGrfIdt::Make(std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k)), 0.5);
  Ref<ISelectFile> within = NewFoundSet(Site, Site.Active);
  ASSERT_EQ(CollectBySize(Site, {true, 10, 0}, true, within), lrOK);
  EXPECT_EQ(within->Count(), 2) << "10 and 25 m² of the selected; 100 m² is not selected";
}

TEST_F(SelectByShape, AttributeFilterSelectsWhatSQLiteSelectsAndMatchesOwnValues) {
  // Lines and areas in two colours, texts with names.
  std::map<TKey, std::pair<int, std::string>> own;  // colour or text per object
  for (int i = 0; i < 6; ++i) {
    Ref<IGrfObject> o = i % 2 ? Ref<IGrfObject>(NewLine({{1000, 2000.0 + i}, {1010, 2000.0 + i}}))
                              : Ref<IGrfObject>(NewArea({Rect(1000, 2100 + 20 * i, 5, 5)}));
    o->SetAttributeByKind(akLineColor, TVariant(i < 3 ? 2 : 5));
    const TGrfIdt idt = Put(o, 1);
    own[KeyOf(idt)] = {i < 3 ? 2 : 5, ""};
  }
  const char* names[] = {"Javor mléč", "javor klen", "Lípa malolistá", "", "Jasan - javor"};
  for (const char* n : names) {
    auto t = MakeRef<TObjText>();
    t->SetOrigin(TMapCoordF{1100, 2000});
    t->SetText(n);
    own[KeyOf(Put(t, 2))] = {0, n};
  }

  struct TCase {
    const char* Name;
    std::vector<std::tuple<TGrfKind, TGrfAttrKind, TVariant>> Changed;
    std::function<bool(const TKey&)> Want;
  };
  const TCase cases[] = {
      {"lines and areas of colour 5",
       {{2, akLineColor, TVariant(5)}, {3, akLineColor, TVariant(5)}},
       [&](const TKey& k) { return (std::get<0>(k) == 2 || std::get<0>(k) == 3) && own[k].first == 5; }},
      {"only lines of colour 2",
       {{2, akLineColor, TVariant(2)}},
       [&](const TKey& k) { return std::get<0>(k) == 2 && own[k].first == 2; }},
      {"texts beginning with javor, any case",
       {{4, akTextDescription, TVariant(std::string("JAVOR*"))}},
       [&](const TKey& k) { return std::get<0>(k) == 4 && (own[k].second == "Javor mléč" || own[k].second == "javor klen"); }},
      {"an empty text selects only empty texts",
       {{4, akTextDescription, TVariant(std::string())}},
       [&](const TKey& k) { return std::get<0>(k) == 4 && own[k].second.empty(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TObjChangeGrfAttrs attrs;
    TDroKinds kinds = 0;
    for (const auto& [kind, attr, value] : c.Changed) {
      attrs[kind].push_back({attr, value, asChanged});
      // An entry the user did not change takes no part, whatever its value.
      attrs[kind].push_back({akLineWidth, TVariant(99.0), asEquivalent});
      kinds |= static_cast<TDroKinds>(1u << kind);
    }
    const std::string filter = GrfAttrSelectFilter(kinds);
    TKeySet read;
    Grf->ReadObjectsSQL(pmNone, "", "WHERE " + filter, 0, 60000,
                        TGrfReadProc([&](const Ref<IGrfObject>& O) { read.insert(KeyOf(O->Idt())); }));
    EXPECT_EQ(read, LiteKeys(filter)) << filter;
    Ref<ISelectFile> found = NewFoundSet(Site, Site.Active);
    ASSERT_EQ(CollectByGrfAttr(Site, attrs, kinds, found), lrOK);
    TKeySet want;
    for (const auto& [k, v] : own)
      if (c.Want(k)) want.insert(k);
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(Members(found), want);
  }
  EXPECT_EQ(GrfAttrSelectFilter(KindBit(2) | KindBit(3)), "source.Kind in (2,3)");
}

TEST(GrfAttrPatterns, StarsQuestionMarksAndCase) {
  struct TCase {
    const char* Pattern;
    const char* Value;
    bool Match;
  };
  const TCase cases[] = {
      {"javor*", "Javor mléč", true},        {"javor*", "Jasan - javor", false}, {"*javor", "Jasan - javor", true},
      {"JAVOR MLÉČ", "javor mléč", true},    {"javor", "javor mléč", false},     {"L?pa", "Lípa", true},
      {"L?pa", "Lípka", false},              {"*a*a*", "Lípa malolistá", true},  {"", "", true},
      {"", "x", false},                      {"*", "", true},                    {"?", "", false},
      {"ŽLUŤOUČKÝ*", "žluťoučký kůň", true}, {"a*b*c", "axxbyyc", true},         {"a*b*c", "axxbyyd", false},
  };
  for (const TCase& c : cases) EXPECT_EQ(GrfAttrTextMatches(c.Pattern, c.Value), c.Match) << c.Pattern << " ~ " << c.Value;
}

}  // namespace shapetest
}  // namespace korvi
