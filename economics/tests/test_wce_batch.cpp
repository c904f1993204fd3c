// The batch setting of events: the spreading factor, what each object gets (its counts measured
// from real geometry against GEOS), a spreading run's sums against the requested amount, the
// archive step of a run, and the dialogs' checks.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>
#include <map>

#include "archive/M_Archive.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "economics/A_WCE.h"
#include "economics/F_WCEBatchDlg.h"
#include "economics/F_WCEPresetDlg.h"
#include "economics/R_WCEBatch.h"
#include "economics/R_WCECodeBookKit.h"
#include "economics/R_WCEEntry.h"
#include "economics/S_WCEHistoryFile.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/tests/ObjTestKit.h"
#include "rtl/DateTime.h"
#include "rtl/Locale.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace wcebatchtest {

constexpr std::uint8_t Point = 1, Line = 2, Area = 3, Text = 4, Group = 8;

TWCEBatchLayer Layer(std::uint16_t Level, double Price1, bool Checked = true, bool Lock = false) {
  TWCEBatchLayer l;
  l.Level = Level;
  l.Checked = Checked;
  l.Preset.Lock = Lock;
  TPresetWCEHistoryRec& p = l.Preset.WCE;
  p.FinishDate = 46100;
  p.IdPrice = {3, Level, 11, false, "", 0};
  p.SpecifPrice.Price = {Price1, 0, 0};
  p.Performer = "Četa Háj";
  p.Pohyb = "sklad";
  p.SourceFinance = 1;
  p.LegislativeDoc = 2;
  p.Comment = "Jarní řez";
  return l;
}

TWCEBatchObject Obj(std::uint8_t Kind, std::uint16_t Level, std::int32_t Number, double Measure = 0) {
  TWCEBatchObject o;
  o.Idt = TGrfIdt{Kind, Level, 0, Number};
  o.Kind = Kind;
  o.Measure = Measure;
  return o;
}

TWCEBatchLevels Levels() {
  TWCEBatchLevels l;
  // 99 has no events; 60 prices by slope classes.
  l.EventLevel = [](std::uint16_t L) { return L != 99; };
  l.SlopeLevel = [](std::uint16_t L) { return L == 60; };
  return l;
}

TEST(WCEBatch, SpreadFactor) {
  struct TCase {
    std::vector<std::pair<double, bool>> Prices;  // each level's determined price and lock
    double Requested;
    double Factor;
  } cases[] = {
      {{{100, false}, {300, false}}, 200, 0.5},
      {{{100, false}, {300, false}}, 800, 2},
      // The locked level keeps its price; the rest is spread over the others.
      {{{100, true}, {300, false}}, 250, 0.5},
      {{{100, true}, {300, false}}, 100, 0},
      // Requested below the locked levels' sum: nothing can be spread.
      {{{100, true}, {300, false}}, 99.99, 0},
      // Every priced level locked, the others cost nothing: the factor is 1.
      {{{100, true}, {0, false}}, 150, 1},
      {{}, 10, 1},
  };
  for (const TCase& c : cases) {
    TWCEBatchLayers layers;
    for (const auto& [price, lock] : c.Prices) {
      TWCEBatchLayer l = Layer(30, 1);
      l.Preset.Price = price;
      l.Preset.Lock = lock;
      layers.push_back(l);
    }
    EXPECT_DOUBLE_EQ(WCESpreadFactor(layers, c.Requested), c.Factor) << c.Requested;
  }
}

TEST(WCEBatch, WhatEachObjectGets) {
  WCECodeBookHooks().LinkedCodeBooks = [](std::uint16_t) { return std::vector<std::string>{"TYPSTROMU", "FYZIO"}; };
  struct TCase {
    const char* Name;
    TWCEBatchObject O;
    std::function<void(TWCEBatchLayer&)> Change;
    std::uint8_t Unit;
    TWCE_CountUnitsMeasure Counts;
    double Total;
    bool Admissible;
  } cases[] = {
      {"point", Obj(Point, 30, 1), nullptr, twceUM_Item, {1, 0, 0}, 10, true},
      {"line", Obj(Line, 30, 2, 12.5), nullptr, twceUM_Meter, {12.5, 0, 0}, 125, true},
      {"area", Obj(Area, 30, 3, 40), nullptr, twceUM_SquareMeter, {40, 0, 0}, 400, true},
      {"group", Obj(Group, 30, 4, 7), nullptr, twceUM_SquareMeter, {7, 0, 0}, 70, true},
      {"text", Obj(Text, 30, 5, 99), nullptr, twceUM_All, {1, 0, 0}, 10, true},
      // The record's unit differs from the geometry's: its unit and first count hold.
      {"record unit",
       [] {
         TWCEBatchObject o = Obj(Area, 30, 6, 40);
         o.HasData = true;
         o.Unit = twceUM_Item;
         o.Counts = {3, 5, 0};
         return o;
       }(),
       nullptr, twceUM_Item, {3, 0, 0}, 30, true},
      // An area of a slope level whose record counts the three classes: every count at the first
      // price when the price has no slope prices.
      {"slope level",
       [] {
         TWCEBatchObject o = Obj(Area, 60, 7, 40);
         o.HasData = true;
         o.Unit = twceUM_SquareMeter;
         o.Counts = {10, 20, 30};
         return o;
       }(),
       nullptr, twceUM_SquareMeter, {10, 20, 30}, 600, true},
      {"slope prices",
       [] {
         TWCEBatchObject o = Obj(Area, 60, 8, 40);
         o.HasData = true;
         o.Unit = twceUM_SquareMeter;
         o.Counts = {0, 20, 30};
         return o;
       }(),
       [](TWCEBatchLayer& L) {
         L.Preset.WCE.SpecifPrice.PriceBySlope = true;
         L.Preset.WCE.SpecifPrice.Price = {10, 20, 30};
       },
       twceUM_SquareMeter, {40, 20, 30}, 400 + 400 + 900, true},
      // A price bound to "FYZIO" = 2: the object whose record has 1 there is not admissible.
      {"other code value",
       [] {
         TWCEBatchObject o = Obj(Point, 30, 9);
         o.HasData = true;
         o.Unit = twceUM_Item;
         o.Values = {4, 1, 0, 0};
         return o;
       }(),
       [](TWCEBatchLayer& L) { L.Preset.WCE.IdPrice = {3, 30, 11, true, "FYZIO", 2}; }, twceUM_Item, {1, 0, 0}, 10,
       false},
      {"its code value",
       [] {
         TWCEBatchObject o = Obj(Point, 30, 10);
         o.HasData = true;
         o.Unit = twceUM_Item;
         o.Values = {4, 2, 0, 0};
         return o;
       }(),
       [](TWCEBatchLayer& L) { L.Preset.WCE.IdPrice = {3, 30, 11, true, "FYZIO", 2}; }, twceUM_Item, {1, 0, 0}, 10,
       true},
  };
  for (const TCase& c : cases) {
    TWCEBatchLayer l = Layer(c.O.Idt.Level, 10);
    if (c.Change) c.Change(l);
    TWCEHistoryRec e;
    bool admissible = false;
    ASSERT_TRUE(WCEBatchEvent(l, c.O, Levels(), e, admissible)) << c.Name;
    EXPECT_EQ(e.UnitMeasure, c.Unit) << c.Name;
    EXPECT_EQ(e.CountUnitsMeasure, c.Counts) << c.Name;
    EXPECT_DOUBLE_EQ(e.TotalPrice, c.Total) << c.Name;
    EXPECT_EQ(admissible, c.Admissible) << c.Name;
    EXPECT_EQ(e.Idt, c.O.Idt) << c.Name;
    EXPECT_EQ(e.Performer, l.Preset.WCE.Performer) << c.Name;
    EXPECT_EQ(e.Comment, l.Preset.WCE.Comment) << c.Name;
    EXPECT_EQ(e.IdPrice, l.Preset.WCE.IdPrice) << c.Name;
  }
  // An unchecked row or a level without events gives nothing.
  TWCEHistoryRec e;
  bool admissible = true;
  EXPECT_FALSE(WCEBatchEvent(Layer(30, 10, false), Obj(Point, 30, 1), Levels(), e, admissible));
  EXPECT_FALSE(WCEBatchEvent(Layer(99, 10), Obj(Point, 99, 1), Levels(), e, admissible));
  WCECodeBookHooks() = {};
}

// Real objects measured as the run measures them: a line's metres and an area's or a group's
// square metres are GEOS's length and area within a millimetre (a square millimetre), and the
// totals are those counts at the unit price.
TEST(WCEBatch, CountsFromGeometryAgreeWithGeos) {
  using objtestkit::Geosop;
  const TDynCoordFArray zig{TMapCoordF{1000.0004, 1990.3}, TMapCoordF{1012.5, 2003.3337}, TMapCoordF{1003.1, 2011.1},
                            TMapCoordF{1017.7713, 2025.05}};
  const TLines lawn{{TMapCoordF{1000, 2000}, TMapCoordF{1013.3, 2001.7}, TMapCoordF{1007.1, 2019.9},
                     TMapCoordF{998.2, 2011.4}},
                    {TMapCoordF{1003, 2005}, TMapCoordF{1006, 2005}, TMapCoordF{1006, 2008.5}, TMapCoordF{1003, 2008.5}}};
  const TLines bed{{TMapCoordF{1030, 2030}, TMapCoordF{1041.25, 2030}, TMapCoordF{1041.25, 2037.7}}};
  const std::string len = Geosop("-a \"" + objtestkit::LineWkt(zig) + "\" -p 10 -f txt length");
  if (len.empty()) GTEST_SKIP() << "geosop is missing";
  const double lawnArea = std::stod(Geosop("-a \"" + objtestkit::PolygonWkt(lawn) + "\" -p 10 -f txt area"));
  const double bedArea = std::stod(Geosop("-a \"" + objtestkit::PolygonWkt(bed) + "\" -p 10 -f txt area"));

  Ref<TObjLine> hedge(new TObjLine());
  hedge->SetElements(TLines{zig});
  Ref<tObjArea> area(new tObjArea());
  area->SetElements(lawn);
  Ref<tObjGroup> group(new tObjGroup());
  for (const TLines* rings : {&lawn, &bed}) {
    Ref<tObjArea> member(new tObjArea());
    member->SetElements(*rings);
    group->ObjectAdd(Ref<IGrfObjectCore>(member));
  }
  Ref<TObjPoint> tree(new TObjPoint());
  tree->SetOrigin(TMapCoordF{1005, 2005});
  struct TCase {
    const char* Name;
    Ref<IGrfObject> O;
    std::uint8_t Unit;
    double Count;
    double Tolerance;
  } cases[] = {
      {"line", Ref<IGrfObject>(hedge), twceUM_Meter, std::stod(len), 0.001},
      {"area with a hole", Ref<IGrfObject>(area), twceUM_SquareMeter, lawnArea, 1e-6},
      {"group of two areas", Ref<IGrfObject>(group), twceUM_SquareMeter, lawnArea + bedArea, 1e-6},
      {"point", Ref<IGrfObject>(tree), twceUM_Item, 1, 0},
  };
  const TWCEBatchLayer layer = Layer(30, 2.5);
  for (TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.O->SetLevel(30);
    c.O->SetNumber(7);
    const TWCEBatchObject o = WCEBatchObjectOf(*c.O);
    EXPECT_EQ(o.Idt.Level, 30);
    EXPECT_EQ(o.Idt.Number, 7);
    TWCEHistoryRec e;
    bool admissible = false;
    ASSERT_TRUE(WCEBatchEvent(layer, o, Levels(), e, admissible));
    EXPECT_TRUE(admissible);
    EXPECT_EQ(e.UnitMeasure, c.Unit);
    EXPECT_NEAR(e.CountUnitsMeasure[0], c.Count, c.Tolerance);
    EXPECT_NEAR(e.TotalPrice, 2.5 * c.Count, 2.5 * c.Tolerance + 1e-9);
  }
}

TEST(WCEBatch, RequestedAmountAndPresetDate) {
  struct TAmount {
    const char* Text;
    bool Ok;
    double Value;
  } amounts[] = {
      {"", true, 0},          {"1 234,56", true, 1234.56}, {"12,345", true, 12.35}, {"999999999,99", true, 999999999.99},
      {"1000000000,00", false, 0}, {"-5", false, 0},     {"1e3", false, 0},       {"12,3,4", false, 0},
  };
  for (const TAmount& a : amounts) {
    double v = -1;
    EXPECT_EQ(WCEAmountFromText(a.Text, v), a.Ok) << a.Text;
    EXPECT_DOUBLE_EQ(v, a.Value) << a.Text;
  }
  struct TDate {
    const char* Text;
    bool Ok;
  } dates[] = {{"15.03.2027", true}, {" 1.1.2027 ", true}, {"", false},          {"31.02.2027", false},
               {"15.03.2027 10:00", false}, {"2027-03-15", false}, {"15.03.20270", false}};
  for (const TDate& d : dates) {
    double v = -1;
    EXPECT_EQ(WCEDateFromText(d.Text, v), d.Ok) << d.Text;
    if (d.Ok) {
      EXPECT_EQ(v, std::floor(v)) << d.Text;
    } else {
      EXPECT_EQ(v, 0) << d.Text;
    }
  }
  double v = 0;
  ASSERT_TRUE(WCEDateFromText("15.03.2027", v));
  EXPECT_EQ(DateToStr(v, CzechFormatSettings()), "15.03.2027");
  // The event editor's moment: its date and its time of day.
  const double day = v;
  struct TMoment {
    const char *Date, *Time;
    bool Ok, BadTime;
    double Value;
  } moments[] = {
      {"15.03.2027", "12:00:00", true, false, day + 0.5}, {"15.03.2027", "", true, false, day},
      {" 15.03.2027 ", " 6:00 ", true, false, day + 0.25},
      // No date is no moment, whatever the time.
      {"", "12:00:00", true, false, 0},
      {"31.02.2027", "12:00:00", false, false, 0},     {"15.03.2027", "25:00:00", false, true, 0},
      {"15.03.2027", "poledne", false, true, 0},
  };
  for (const TMoment& m : moments) {
    double value = -1;
    bool badTime = !m.BadTime;
    EXPECT_EQ(WCEMomentFromTexts(m.Date, m.Time, value, badTime), m.Ok) << m.Date << " " << m.Time;
    EXPECT_EQ(badTime, m.BadTime) << m.Date << " " << m.Time;
    EXPECT_DOUBLE_EQ(value, m.Value) << m.Date << " " << m.Time;
  }
}

class WCEBatchRunTest : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    TJivError error;
    Db = TWCEHistoryFile::Open(WCEHistoryOpenOptions(), "DATA", "Zelen", "", error);
    ASSERT_TRUE(Db);
  }
  void TearDown() override {
    if (Db) Db->Close();
    Db = nullptr;
    WCECodeBookHooks() = {};
    TablesFixture::TearDown();
  }
  // The written events' totals by level.
  std::map<std::uint16_t, double> Sums(const std::vector<TWCEBatchObject>& Objects) {
    std::map<std::uint16_t, double> s;
    for (const TWCEBatchObject& o : Objects)
      for (const TWCEHistoryRec& r : Db->ReadRecs(WCETypeOperating, o.Idt, false)) s[o.Idt.Level] += r.TotalPrice;
    return s;
  }
  TWCEBatchEnd Run(TWCEBatchLayers& Layers, TWCEBatchMode Mode, double Factor,
                   const std::vector<TWCEBatchObject>& Objects, std::vector<std::string>* Log = nullptr) {
    TWCEBatchOptions o;
    o.Mode = Mode;
    o.Factor = Factor;
    o.Levels = Levels();
    o.User = 4;
    o.Now = 46200.5;
    return WCEBatchRun(Db.get(), Layers, o, Objects, nullptr,
                       [&](int, const std::string& T) {
                         if (Log) Log->push_back(T);
                       },
                       Count, Written);
  }
  Ref<IWCEHistoryFile> Db;
  int Count = 0, Written = 0;
};

TEST_F(WCEBatchRunTest, DeterminingWritesNothingAndSkipsWhatIsNotChosen) {
  TWCEBatchLayers layers = {Layer(30, 10), Layer(80, 2.5), Layer(50, 7, false)};
  const std::vector<TWCEBatchObject> objects = {Obj(Point, 30, 1), Obj(Point, 30, 2), Obj(Area, 80, 3, 33.3),
                                                Obj(Point, 50, 4), Obj(Point, 99, 5)};
  layers[0].Preset.Price = 999;  // a former determination is forgotten
  EXPECT_EQ(Run(layers, wbmDetermine, 1, objects), wbeCompleted);
  // Neither the unchecked level's object nor the one of a level without events is counted.
  EXPECT_EQ(Count, 3);
  EXPECT_EQ(Written, 0);
  EXPECT_DOUBLE_EQ(layers[0].Preset.Price, 20);
  EXPECT_DOUBLE_EQ(layers[1].Preset.Price, 83.25);
  EXPECT_DOUBLE_EQ(layers[2].Preset.Price, 0);
  EXPECT_TRUE(Sums(objects).empty());
  // Written at the exact prices, each rounded to the hundredth, stamped and numbered per object.
  EXPECT_EQ(Run(layers, wbmWrite, 1, objects), wbeCompleted);
  EXPECT_EQ(Count, 3);
  EXPECT_EQ(Written, 3);
  const std::map<std::uint16_t, double> sums = Sums(objects);
  EXPECT_DOUBLE_EQ(sums.at(30), 20);
  EXPECT_DOUBLE_EQ(sums.at(80), 83.25);
  EXPECT_EQ(sums.count(50), 0u);
  TWCEHistoryRec rec;
  ASSERT_TRUE(Db->ReadRec(WCETypeOperating, objects[2].Idt, 1, rec, true));
  EXPECT_EQ(rec.History.UpdateUser, 4u);
  EXPECT_EQ(rec.Comment, "Jarní řez");
  EXPECT_EQ(rec.UnitMeasure, twceUM_SquareMeter);
  // A second run adds the next order of each object.
  EXPECT_EQ(Run(layers, wbmWrite, 1, {objects[0]}), wbeCompleted);
  EXPECT_TRUE(Db->ExistId(WCETypeOperating, objects[0].Idt, 2));
}

TEST_F(WCEBatchRunTest, InadmissibleObjectsAreCountedButNeitherWrittenNorLogged) {
  WCECodeBookHooks().LinkedCodeBooks = [](std::uint16_t) { return std::vector<std::string>{"FYZIO"}; };
  TWCEBatchLayers layers = {Layer(30, 10)};
  layers[0].Preset.WCE.IdPrice = {3, 30, 11, true, "FYZIO", 2};
  std::vector<TWCEBatchObject> objects;
  for (std::int32_t v : {1, 2, 3, 2}) {
    TWCEBatchObject o = Obj(Point, 30, static_cast<std::int32_t>(objects.size() + 1));
    o.HasData = true;
    o.Unit = twceUM_Item;
    o.Values = {v, 0, 0, 0};
    objects.push_back(o);
  }
  std::vector<std::string> log;
  EXPECT_EQ(Run(layers, wbmWrite, 1, objects, &log), wbeCompleted);
  EXPECT_EQ(Count, 4);
  EXPECT_EQ(Written, 2);
  EXPECT_TRUE(log.empty());
  EXPECT_DOUBLE_EQ(Sums(objects).at(30), 20);
}

TEST_F(WCEBatchRunTest, SpreadingMeetsTheRequestedAmountToTheHundredth) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<double, bool>> Layers;  // price per unit, locked
    int ObjectsPerLayer;
    double Requested;
  } cases[] = {
      // Three objects at 1,00 spread to 2,00: each 0,6666… rounded alone would give 2,01.
      {"thirds", {{1, false}}, 3, 2},
      {"two levels", {{10, false}, {7.33, false}}, 7, 1000},
      {"locked level", {{10, false}, {7.33, true}, {3.1, false}}, 11, 523.45},
      {"upwards", {{0.37, false}, {1.11, false}}, 13, 99999.99},
      {"locked alone meets it", {{5, true}, {2, false}}, 3, 21.01},
  };
  for (const TCase& c : cases) {
    ASSERT_TRUE(Db->ClearDb());
    TWCEBatchLayers layers;
    std::vector<TWCEBatchObject> objects;
    std::uint16_t level = 30;
    for (const auto& [price, lock] : c.Layers) {
      layers.push_back(Layer(level, price, true, lock));
      for (int i = 0; i < c.ObjectsPerLayer; ++i)
        // Lines of uneven lengths, so that the totals have more than two decimals.
        objects.push_back(Obj(Line, level, i + 1, 1 + i * 0.137));
      level = static_cast<std::uint16_t>(level + 10);
    }
    ASSERT_EQ(Run(layers, wbmDetermine, 1, objects), wbeCompleted) << c.Name;
    double locked = 0;
    for (const TWCEBatchLayer& l : layers)
      if (l.Preset.Lock) locked += l.Preset.Price;
    const double factor = WCESpreadFactor(layers, c.Requested);
    ASSERT_GT(factor, 0) << c.Name;
    ASSERT_EQ(Run(layers, wbmSpread, factor, objects), wbeCompleted) << c.Name;
    EXPECT_EQ(Written, static_cast<int>(objects.size())) << c.Name;
    const std::map<std::uint16_t, double> sums = Sums(objects);
    double unlocked = 0;
    for (const TWCEBatchLayer& l : layers) {
      const double sum = sums.count(l.Level) ? sums.at(l.Level) : 0;
      if (l.Preset.Lock)
        // A locked level is written at its exact prices.
        EXPECT_NEAR(sum, l.Preset.Price, 0.005 + 1e-9) << c.Name;
      else
        unlocked += sum;
    }
    EXPECT_NEAR(unlocked, c.Requested - locked, 0.005 + 1e-9) << c.Name;
  }
}

TEST_F(WCEBatchRunTest, OneArchiveStepForTheRunAndNoRecordsWithoutIt) {
  TWCEBatchLayers layers = {Layer(30, 10), Layer(80, 2)};
  const std::vector<TWCEBatchObject> objects = {Obj(Point, 30, 1), Obj(Area, 80, 2, 5), Obj(Point, 30, 3)};
  Archive->Steps.clear();
  Archive->Entries.clear();
  Archive->Outside.clear();
  EXPECT_EQ(Run(layers, wbmWrite, 1, objects), wbeCompleted);
  EXPECT_EQ(Written, 3);
  // Not archived: the archive saw nothing at all.
  EXPECT_TRUE(Archive->Entries.empty());
  EXPECT_TRUE(Archive->Outside.empty());
  {
    const TWCEArchiveStep step("dávkové doplnění historie PKU", "DATA");
    EXPECT_EQ(Run(layers, wbmWrite, 1, objects), wbeCompleted);
  }
  EXPECT_EQ(Archive->Steps, (std::vector<std::string>{"dávkové doplnění historie PKU"}));
  EXPECT_EQ(Archive->Depth, 0);
  ASSERT_EQ(Archive->Entries.size(), 3u);
  for (const auto& e : Archive->Entries) EXPECT_TRUE(e.HasNew && !e.HasOld);
  EXPECT_TRUE(Archive->Outside.empty());
}

// On the program's change archive: an archived run is one step that one undo takes away whole,
// leaving the events written before it, and that redo brings back.
TEST_F(WCEBatchRunTest, AnArchivedRunIsUndoneWhole) {
  const Ref<TArchiveMgr> archive = MakeRef<TArchiveMgr>();
  Registry->SetArchive(archive);
  archive->Activate();
  struct TRestore {
    Ref<TTableMgrsSlots>& Registry;
    Ref<tablestest::TTestArchive>& Double;
    ~TRestore() { Registry->SetArchive(Double); }
  } restore{Registry, Archive};
  const TWCEBatchObject tree = Obj(Point, 30, 1), lawn = Obj(Area, 80, 2, 5);
  TWCEHistoryRec before;
  before.Idt = tree.Idt;
  before.Order = 1;
  before.TotalPrice = 99;
  ASSERT_TRUE(Db->AddRec(before));
  TWCEBatchLayers layers = {Layer(30, 10), Layer(80, 2)};
  const std::vector<TWCEBatchObject> objects = {tree, lawn, Obj(Point, 30, 3)};
  {
    const TWCEArchiveStep step("dávkové doplnění historie PKU", "DATA");
    ASSERT_EQ(Run(layers, wbmSpread, 0.5, objects), wbeCompleted);
  }
  ASSERT_EQ(Written, 3);
  EXPECT_EQ(Db->ReadRecs(WCETypeOperating, tree.Idt, false).size(), 2u);
  ASSERT_TRUE(archive->CanUndo());
  ASSERT_TRUE(archive->Undo()) << archive->LastError();
  const std::vector<TWCEHistoryRec> left = Db->ReadRecs(WCETypeOperating, tree.Idt, false);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].TotalPrice, 99);
  EXPECT_TRUE(Db->ReadRecs(WCETypeOperating, lawn.Idt, false).empty());
  EXPECT_TRUE(Db->ReadRecs(WCETypeOperating, objects[2].Idt, false).empty());
  ASSERT_TRUE(archive->CanRedo());
  ASSERT_TRUE(archive->Redo()) << archive->LastError();
  EXPECT_EQ(Sums(objects), (std::map<std::uint16_t, double>{{30, 99 + 10}, {80, 5}}));
  archive->Deactivate();
}

TEST_F(WCEBatchRunTest, AHookMayChangeOrLeaveOutAnEvent) {
  TWCEBatchLayers layers = {Layer(30, 10)};
  const std::vector<TWCEBatchObject> objects = {Obj(Point, 30, 1), Obj(Point, 30, 2)};
  TWCEBatchOptions o;
  o.Levels = Levels();
  o.Hook = [](const TWCEBatchObject& O, TWCEHistoryRec& E) {
    E.Comment = "hák";
    return O.Idt.Number != 2;
  };
  EXPECT_EQ(WCEBatchRun(Db.get(), layers, o, objects, nullptr, nullptr, Count, Written), wbeCompleted);
  EXPECT_EQ(Count, 1);
  EXPECT_EQ(Written, 1);
  TWCEHistoryRec rec;
  ASSERT_TRUE(Db->ReadRec(WCETypeOperating, objects[0].Idt, 1, rec, true));
  EXPECT_EQ(rec.Comment, "hák");
  EXPECT_FALSE(Db->ExistId(WCETypeOperating, objects[1].Idt, 1));
  // An interruption stops before the next object; what was written stays.
  int asked = 0;
  o.Hook = nullptr;
  EXPECT_EQ(WCEBatchRun(Db.get(), layers, o, objects, [&] { return ++asked > 1; }, nullptr, Count, Written),
            wbeInterrupted);
  EXPECT_EQ(Written, 1);
}

// --- the dialogs ---------------------------------------------------------------------------

class TTestBatchDlg : public TSettingWCEHistoryDlg {
public:
  using TSettingWCEHistoryDlg::TSettingWCEHistoryDlg;
  std::vector<std::string> Infos;
  int PresetsOpened = 0;
  bool PresetOk = true;

protected:
  void Info(const std::string& Text) override { Infos.push_back(Text); }
  bool EditPresetRec(TPresetWCEHistoryRec& Rec) override {
    ++PresetsOpened;
    if (!PresetOk) return false;
    Rec.IdPrice.Firm = 3;
    Rec.IdPrice.Operation = 11;
    Rec.SpecifPrice.Price = {10, 0, 0};
    Rec.FinishDate = 46100;
    return true;
  }
};

class WCEBatchDialog : public WCEBatchRunTest {
protected:
  void SetUp() override {
    WCEBatchRunTest::SetUp();
    // The run's message log stays shut.
    SetSilentMode(true);
    WCECodeBookHooks().Levels = [] {
      return std::vector<TWCELevelItem>{{30, "Solitérní stromy"}, {80, "Trávníky"}};
    };
    WCEActionHooks().EventLevel = [](std::uint16_t) { return true; };
    WCEBatchHooks().SelectCount = [this] { return static_cast<int>(Objects.size()); };
    WCEBatchHooks().ActiveFile = [](std::string& D, std::string& T, std::string& P) {
      D = "DATA";
      T = "Zelen";
      P.clear();
      return true;
    };
    WCEBatchHooks().ReadObjects = [this](std::vector<TWCEBatchObject>& O, bool&) {
      O = Objects;
      return true;
    };
  }
  void TearDown() override {
    SetSilentMode(false);
    WCEBatchHooks() = {};
    WCEActionHooks() = {};
    WCEBatchRunTest::TearDown();
  }
  std::vector<TWCEBatchObject> Objects = {Obj(Point, 30, 1), Obj(Point, 30, 2), Obj(Area, 80, 3, 12)};
};

TEST_F(WCEBatchDialog, ChecksBeforeARunAndASpreadingRunAfterADetermination) {
  TTestBatchDlg dlg;
  ASSERT_EQ(dlg.LayerList()->count(), 2);
  EXPECT_TRUE(dlg.RunBtn()->isEnabled());
  EXPECT_FALSE(dlg.RequestedEdit()->isEnabled());
  dlg.RunClick();
  EXPECT_EQ(dlg.Infos.back(), " Není vybrána žádná vrstva pro doplnění ! ");
  // Checking a row opens its preset; a cancelled preset without a firm unchecks the row again.
  dlg.PresetOk = false;
  dlg.LayerList()->item(1)->setCheckState(Qt::Checked);
  EXPECT_EQ(dlg.PresetsOpened, 1);
  EXPECT_EQ(dlg.LayerList()->item(1)->checkState(), Qt::Unchecked);
  dlg.PresetOk = true;
  dlg.LayerList()->item(0)->setCheckState(Qt::Checked);
  dlg.LayerList()->item(1)->setCheckState(Qt::Checked);
  EXPECT_EQ(dlg.PresetsOpened, 3);
  ASSERT_TRUE(dlg.Layers()[0].Checked && dlg.Layers()[1].Checked);
  dlg.SpreadBox()->click();
  EXPECT_TRUE(dlg.RequestedEdit()->isEnabled());
  dlg.SpreadBtn()->setChecked(true);
  dlg.RunClick();
  EXPECT_EQ(dlg.Infos.back(), " Nebyla vypočítána celková cena\nnebo má nulovou hodnotu ! ");
  dlg.OnlyDetermineBtn()->setChecked(true);
  dlg.RunClick();
  EXPECT_EQ(dlg.Count(), 3);
  EXPECT_EQ(dlg.Naplneno(), 0);
  EXPECT_DOUBLE_EQ(dlg.Calculated(), 140);
  dlg.SpreadBtn()->setChecked(true);
  dlg.RunClick();
  EXPECT_EQ(dlg.Infos.back(), " Není zadána hodnota požadované ceny ! ");
  // The tree level locked at its 20,00: 5,00 requested cannot be met.
  dlg.LayerList()->setCurrentRow(0);
  dlg.LockClick();
  EXPECT_TRUE(dlg.Layers()[0].Preset.Lock);
  dlg.SetRequested(5);
  dlg.RunClick();
  EXPECT_EQ(dlg.Infos.back(), " Nelze provést rozpočítání ceny na požadovanou hodnotu ! ");
  dlg.SetRequested(70);
  const std::size_t infos = dlg.Infos.size();
  dlg.RunClick();
  EXPECT_EQ(dlg.Infos.size(), infos);
  // The lawn's 120,00 brought to the 50,00 left.
  EXPECT_DOUBLE_EQ(dlg.Koeficient(), 50.0 / 120);
  EXPECT_EQ(dlg.Naplneno(), 3);
  const std::map<std::uint16_t, double> sums = Sums(Objects);
  EXPECT_DOUBLE_EQ(sums.at(30), 20);
  EXPECT_DOUBLE_EQ(sums.at(80), 50);
  // A changed choice needs a new determination.
  dlg.LayerList()->item(1)->setCheckState(Qt::Unchecked);
  EXPECT_DOUBLE_EQ(dlg.Calculated(), 0);
}

TEST_F(WCEBatchDialog, NothingSelectedDisablesTheRun) {
  Objects.clear();
  TTestBatchDlg dlg;
  EXPECT_FALSE(dlg.RunBtn()->isEnabled());
  EXPECT_FALSE(dlg.LayerList()->isEnabled());
}

class TTestPresetDlg : public TPresetWCEHistoryDlg {
public:
  std::vector<std::string> Warnings;
  TWCEPriceRec Price;

protected:
  void Warning(const std::string& Text) override { Warnings.push_back(Text); }
  bool PickFirm(std::int32_t& Firm) override {
    Firm = 3;
    return true;
  }
  bool FirmName(std::int32_t, std::string& Name) override {
    Name = "Zahradnictví Lípa";
    return true;
  }
  bool PickPrice(std::uint8_t, std::int32_t, std::uint16_t, TWCE_IdPriceRec& IdPrice) override {
    IdPrice = Price.IdPrice;
    return true;
  }
  bool FindPrice(std::uint8_t, const TWCE_IdPriceRec&, TWCEPriceRec& Rec) override {
    Rec = Price;
    return true;
  }
};

TEST(WCEPresetDialog, ChecksAndWhatIsKept) {
  qttest::EnsureApp();
  struct TCase {
    std::function<void(TPresetWCEHistoryRec&)> Change;
    std::uint16_t Level;
    const char* Field;
  } cases[] = {
      {[](TPresetWCEHistoryRec&) {}, 30, nullptr},
      {[](TPresetWCEHistoryRec& r) { r.IdPrice.Firm = 0; }, 0, "edtFirm"},
      {[](TPresetWCEHistoryRec&) {}, 0, "edtLevel"},
      {[](TPresetWCEHistoryRec& r) { r.IdPrice.Operation = 0; }, 30, "cbOperation"},
      {[](TPresetWCEHistoryRec& r) { r.FinishDate = 0; }, 30, "dtDate"},
  };
  for (const TCase& c : cases) {
    TPresetWCEHistoryRec r = Layer(30, 5).Preset.WCE;
    c.Change(r);
    TWCEPresetCheckFailure f;
    EXPECT_EQ(WCEPresetCheck(r, c.Level, f), c.Field == nullptr) << f.Text;
    if (c.Field) {
      EXPECT_EQ(f.Field, c.Field);
    }
  }

  TTestPresetDlg dlg;
  TPresetWCEHistoryRec rec;
  rec.IdPrice.Level = 30;
  rec.Pohyb = "sklad Háj";
  dlg.Setup(rec);
  // A new preset starts today; the firm is asked for first.
  EXPECT_FALSE(dlg.DateEdit()->text().isEmpty());
  EXPECT_FALSE(dlg.OKBtnClick());
  EXPECT_EQ(dlg.Warnings.back(), "Není vybrána firma!");
  dlg.FirmBtnClick();
  dlg.CapitalBtn()->setChecked(true);
  // A price of another level is refused.
  dlg.Price.IdPrice = {3, 80, 11, false, "", 0};
  dlg.OperationBtnClick();
  EXPECT_EQ(dlg.Warnings.back(), "Zvolená operace je nepřípustná pro tuto vrstvu !");
  dlg.Price.IdPrice = {3, 30, 11, false, "", 0};
  dlg.Price.SpecifPrice.Price = {125.5, 0, 0};
  dlg.OperationBtnClick();
  dlg.DateEdit()->setText("15.03.2027");
  ASSERT_TRUE(dlg.OKBtnClick()) << dlg.Warnings.back();
  const TPresetWCEHistoryRec& got = dlg.Record();
  EXPECT_EQ(got.WCEType, WCETypeCapital);
  EXPECT_EQ(got.IdPrice.Firm, 3);
  EXPECT_EQ(got.IdPrice.Level, 30);
  EXPECT_DOUBLE_EQ(got.SpecifPrice.Price[0], 125.5);
  EXPECT_EQ(got.Pohyb, "sklad Háj");
  EXPECT_DOUBLE_EQ(got.FinishDate, std::floor(got.FinishDate));
  // Opened again on what it gave, "Pohyb" and the date stay.
  TTestPresetDlg again;
  again.Setup(got);
  EXPECT_EQ(again.PohybEdit()->text(), QString::fromUtf8("sklad Háj"));
  EXPECT_EQ(again.DateEdit()->text(), QString("15.03.2027"));
  EXPECT_TRUE(again.CapitalBtn()->isChecked());
}

}  // namespace wcebatchtest
}  // namespace korvi
