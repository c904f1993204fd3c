// The street network layer over a network written by the fixture builder on the embedded engine:
// the store's application data and its bounds, the levels a window reads by its switches and the
// scale, labels left out where longer than their lap or without a street name, labels turned
// upright, the nearest lap and crossing against GEOS, and the text search.

#include <gtest/gtest.h>

#include <QImage>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <random>
#include <sstream>

#include "base/R_Polyline.h"
#include "config/T_MapCfgStorage.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/network/Ed_StreetLap.h"
#include "layers/network/street/R_StnFixture.h"
#include "layers/network/street/R_StnPileData.h"
#include "layers/network/street/S_LayerStn.h"
#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/T_MapObject.h"
#include "objects/R_GrfStream.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "layers/network/tests/StnTestKit.h"
#include "ui/R_Msg.h"

const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi {
namespace {

constexpr double Y0 = 700000, X0 = 1000000;

std::string Pt(double dy, double dx) {
  std::ostringstream s;
  s.precision(12);
  s << Y0 + dy << ' ' << X0 + dx;
  return s.str();
}
std::string Line(std::initializer_list<std::pair<double, double>> P) {
  std::string w = "LINESTRING(";
  bool first = true;
  for (const auto& [y, x] : P) {
    w += (first ? "" : ", ") + Pt(y, x);
    first = false;
  }
  return w + ")";
}

// --- the store's application data -------------------------------------------------------------

TEST(StnPileData, LapDataRoundTripsAndTheLengthKeepsAll32Bits) {
  TLapLineData line{7, -123456};
  const std::vector<std::uint8_t> lb = LapLineDataBytes(line);
  ASSERT_EQ(lb.size(), 5u);
  TLapLineData back;
  std::string report;
  ASSERT_TRUE(ReadLapLineData(lb.data(), lb.size(), back, report));
  EXPECT_EQ(back.CommunicationClass, 7);
  EXPECT_EQ(back.CommunicationType, -123456);
  // 70 km in thousandths does not fit 16 bits; the number is written in Windows-1250.
  const TLapLabelData label{70000000u, "Ž/3"};
  const std::vector<std::uint8_t> b = LapLabelDataBytes(label);
  ASSERT_EQ(b.size(), 8u + 3u);
  EXPECT_EQ(b[8], 0x8E);  // Ž in Windows-1250
  TLapLabelData l;
  ASSERT_TRUE(ReadLapLabelData(b.data(), b.size(), l, report));
  EXPECT_EQ(l.Length, 70000000u);
  EXPECT_EQ(l.CommunicationNumber, "Ž/3");
  EXPECT_EQ(ReadCrossingLabelData(CrossingLabelDataBytes("Lípová, Dubová").data(), 14), "Lípová, Dubová");
}

TEST(StnPileData, AStreamShorterThanItsCountsIsRefusedWithAReport) {
  const struct {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    bool Line, Label;
  } cases[] = {
      {"empty", {}, false, false},
      {"class and three bytes of type", {1, 2, 3, 4}, false, false},
      {"line record", {1, 2, 3, 4, 5}, true, false},
      {"length without count", {1, 0, 0, 0, 0, 0, 0}, true, false},
      {"count of zero", {1, 0, 0, 0, 0, 0, 0, 0}, true, true},
      {"count one past the bytes", {1, 0, 0, 0, 3, 0, 0, 0, 'A', 'B'}, true, false},
      {"count exactly the bytes", {1, 0, 0, 0, 2, 0, 0, 0, 'A', 'B'}, true, true},
      {"count near 2^32", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'A'}, true, false},
  };
  for (const auto& c : cases) {
    std::string report;
    TLapLineData line;
    EXPECT_EQ(ReadLapLineData(c.Bytes.data(), c.Bytes.size(), line, report), c.Line) << c.Name;
    EXPECT_EQ(report.empty(), c.Line) << c.Name;
    report.clear();
    TLapLabelData label;
    EXPECT_EQ(ReadLapLabelData(c.Bytes.data(), c.Bytes.size(), label, report), c.Label) << c.Name;
    EXPECT_EQ(report.empty(), c.Label) << c.Name;
  }
  const std::uint8_t padded[] = {'A', 'B', 0, 0};
  EXPECT_EQ(ReadCrossingLabelData(padded, 4), "AB");
}

TEST(StnFixtureWkt, ReadsPointsAndLinesAndRefusesTheRest) {
  const struct {
    const char* Wkt;
    std::size_t Points;  // 0: refused
  } cases[] = {
      {"POINT(1 2)", 1},        {"point ( 1.5 -2 )", 1},   {"LINESTRING(0 0, 1 1, 2 0)", 3},
      {"LINESTRING(0 0)", 0},   {"POINT(1 2, 3 4)", 0},    {"POLYGON((0 0, 1 0, 1 1, 0 0))", 0},
      {"LINESTRING(0 0, 1)", 0}, {"LINESTRING(0 0, 1 1 1)", 0}, {"POINT 1 2", 0},
  };
  for (const auto& c : cases) {
    TDynCoordFArray p;
    EXPECT_EQ(StnWktPoints(c.Wkt, p), c.Points > 0) << c.Wkt;
    if (c.Points) {
      EXPECT_EQ(p.size(), c.Points) << c.Wkt;
    }
  }
  TDynCoordFArray p;
  ASSERT_TRUE(StnWktPoints("POINT(3 4)", p));
  EXPECT_EQ(p[0].Y, 3);  // the first number is Y
  EXPECT_EQ(p[0].X, 4);
}

// --- the rules of drawing ----------------------------------------------------------------------

TEST(StnDrawRules, ScaleRangesLabelWidthAndTheUprightTurn) {
  EXPECT_TRUE(StnScaleIn({500, 0}, 1e9));  // maximum 0: no upper limit
  EXPECT_TRUE(StnScaleIn({500, 1000}, 500));
  EXPECT_TRUE(StnScaleIn({500, 1000}, 1000));
  EXPECT_FALSE(StnScaleIn({500, 1000}, 499.9));
  EXPECT_FALSE(StnScaleIn({500, 1000}, 1000.1));
  // Characters, not bytes; the longest line counts.
  EXPECT_DOUBLE_EQ(StnLabelWidth(2, "Žižkova"), 2 * 0.7 * 7);
  EXPECT_DOUBLE_EQ(StnLabelWidth(1, "ab\rcdef"), 0.7 * 4);
  constexpr double pi = std::numbers::pi;
  const struct {
    double Rotation, Map;
    bool Turns;
  } cases[] = {{0, 0, false},          {pi / 2 - 0.01, 0, false}, {pi / 2 + 0.01, 0, true},
               {-pi / 2 - 0.01, 0, true}, {pi, 0, true},        {0, pi, true},
               {3 * pi / 2 - 0.01, 0, true}, {3 * pi / 2 + 0.01, 0, false}};
  for (const auto& c : cases) EXPECT_EQ(StnLabelTurns(c.Rotation, c.Map), c.Turns) << c.Rotation << " " << c.Map;
}

// --- the layer over a written network ----------------------------------------------------------

class StreetLayer : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
  }
  void TearDown() override {
    if (Layer) Layer->Deactivate();
    Layer = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  void Build(const TStnFixture& Net) {
    std::string error;
    ASSERT_TRUE(Net.Write("eng", "DATA", error)) << error;
    Layer = MakeRef<TLayerStn>();
    Layer->SetDatabaseName("DATA");
    TJivError e;
    Ref<IPileFile> pile = TPileFile::Open(Session, "DATA", StnPileTableName, "", false, e);
    ASSERT_TRUE(pile) << e.ToString();
    Layer->SetPileFile(pile);
    Layer->Activate();
  }
  TLayerStnCfg& Cfg() { return dynamic_cast<TLayerStnCfg&>(*Layer->GetCfg()); }
  // What a window of 400 by 400 pixels (about 200 m at 1:2000) around (Y0 + 50, X0 + 50) draws: the identities of the
  // drawn elements in order.
  std::vector<TGrfIdt> Drawn(int WinID = 0, double Scale = 2000, QImage* Out = nullptr) {
    QImage map(400, 400, QImage::Format_ARGB32), ident(400, 400, QImage::Format_ARGB32);
    map.fill(0xFFFFFFFF);
    ident.fill(0xFF000000);
    std::vector<TGrfIdt> seen;
    Ref<TMapCanvasWindow> canvas =
        MakeRef<TMapCanvasWindow>(TTargetID{twPaint, static_cast<std::uint8_t>(WinID)}, map, ident,
                                  [&](const TSnapInfo& I) {
                                    EXPECT_EQ(I.Layer, ltStn);
                                    seen.push_back(I.Idt);
                                    return static_cast<int>(seen.size());
                                  });
    canvas->Projection()->SetProjection(96, TMapCoordF{Y0 + 50, X0 + 50}, Scale, 0);
    EXPECT_EQ(Layer->Draw(twPaint, WinID, canvas), lrOK);
    canvas->Flush();
    if (Out) *Out = map;
    return seen;
  }
  static int Count(const std::vector<TGrfIdt>& Seen, std::uint16_t Level) {
    int n = 0;
    for (const TGrfIdt& i : Seen) n += i.Level == Level;
    return n;
  }
  // Two streets: a long lap of "Lipová" (street 1) and a 2 m lap of it, a lap without a name
  // (street -5) and a lap of street 0, with three crossings.
  static TStnFixture Town() {
    TStnFixture n;
    n.Streets = {{1, "Lipová"}, {2, "Dubová"}};
    n.Crossings = {{1, "POINT(" + Pt(0, 0) + ")", 1, 2, "U lípy", 0, "Lipová, Dubová"},
                   {2, "POINT(" + Pt(0, 80) + ")", 1, 0, "", 0, ""},
                   {3, "POINT(" + Pt(80, 80) + ")", 2, 0, "", 1, ""}};
    n.Laps = {{1, {1, 2}, Line({{0, 0}, {0, 80}}), 3, 0, "III/1"},
              {1, {2, 4}, Line({{0, 80}, {2, 80}}), 3, 0, ""},
              {-5, {2, 3}, Line({{10, 80}, {80, 80}}), 6, 0, ""},
              {0, {3, 5}, Line({{80, 80}, {80, 10}}), 6, 0, ""}};
    return n;
  }
  Ref<TLayerStn> Layer;
};

TEST_F(StreetLayer, DrawsLapsBeforeCrossingsAndEachPartOnlyWhereItsSwitchAndScaleAllow) {
  Build(Town());
  QImage image;
  std::vector<TGrfIdt> all = Drawn(0, 2000, &image);
  ASSERT_FALSE(all.empty());
  // Within the one tile every lap element comes before every crossing element.
  std::size_t lastLap = 0, firstCrossing = all.size();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].Level == 1) lastLap = i;
    if (all[i].Level == 3) firstCrossing = std::min(firstCrossing, i);
  }
  EXPECT_LT(lastLap, firstCrossing);
  // Lines and arrows of four laps, the labels of three (the 2 m lap is too short for "Lipová").
  EXPECT_EQ(Count(all, 1), 4 * 2 + 3);
  EXPECT_EQ(Count(all, 3), 3 * 2);
  // Something was painted where the long lap runs.
  int dark = 0;
  for (int x = 0; x < 400; ++x)
    for (int y = 0; y < 400; ++y) dark += qGray(image.pixel(x, y)) < 200;
  EXPECT_GT(dark, 100);

  const struct {
    const char* Name;
    double Scale;
    std::function<void(TLayerStnCfgRec&)> Set;
    int Laps, Crossings;
  } cases[] = {
      {"window off", 2000, [](TLayerStnCfgRec& r) { r.Draw[0] = false; }, 0, 0},
      {"other window off", 2000, [](TLayerStnCfgRec& r) { r.Draw[1] = false; }, 11, 6},
      {"beyond the label ranges", 8000, [](TLayerStnCfgRec&) {}, 8, 3},
      {"beyond every range", 30000, [](TLayerStnCfgRec&) {}, 0, 0},
      {"laps off", 2000, [](TLayerStnCfgRec& r) { r.StreetlapDraw[0] = false; }, 0, 6},
      {"lap labels off", 2000, [](TLayerStnCfgRec& r) { r.StreetlapLabelDraw[0] = false; }, 8, 6},
      {"lap lines off", 2000, [](TLayerStnCfgRec& r) { r.StreetlapLineDraw[0] = false; }, 3, 6},
      {"crossing symbols off", 2000, [](TLayerStnCfgRec& r) { r.CrossingSymbolDraw[0] = false; }, 11, 3},
      {"nameless labels hidden", 2000, [](TLayerStnCfgRec& r) { r.StreetlapLabelShowNoname = false; }, 10, 6},
      {"maximum 0 has no limit", 90000,
       [](TLayerStnCfgRec& r) {
         r.StreetlapLineScaleRange = {0, 0};
         r.CrossingSymbolScaleRange = {90000, 90000};
       },
       8, 3},
  };
  for (const auto& c : cases) {
    TLayerStnCfgRec rec = DefaultLayerStnCfg;
    c.Set(rec);
    Cfg().SetCfg(rec);
    const std::vector<TGrfIdt> seen = Drawn(0, c.Scale);
    EXPECT_EQ(Count(seen, 1), c.Laps) << c.Name;
    EXPECT_EQ(Count(seen, 3), c.Crossings) << c.Name;
  }
}

TEST_F(StreetLayer, OwnLabelsDrawOnlyWhenTheStoreHoldsTheirLevel) {
  Build(Town());
  TLayerStnCfgRec rec = DefaultLayerStnCfg;
  rec.OwnLabelDraw = {true, true, true, true};
  Cfg().SetCfg(rec);
  EXPECT_FALSE(Layer->ExistsOwnLabels());
  EXPECT_EQ(Count(Drawn(), 4), 0);
  Ref<IPileText> own = QueryInterface<IPileText>(CreatePileElement(pkText));
  own->SetOrigin(TMapCoordF{Y0 + 40, X0 + 40});
  own->SetText("Park");
  own->SetIdt(TGrfIdt::Make(4, 4, 0, 1));
  own->SetLevel(4);
  ASSERT_TRUE(Layer->PileFile()->Write(own));
  ASSERT_TRUE(Layer->PileFile()->Flush());
  EXPECT_TRUE(Layer->ExistsOwnLabels());
  EXPECT_EQ(Count(Drawn(), 4), 1);
  rec.OwnLabelDraw[0] = false;
  Cfg().SetCfg(rec);
  EXPECT_EQ(Count(Drawn(), 4), 0);
}

TEST_F(StreetLayer, AShortLabelElementIsSkippedAndTheRestStillDraws) {
  TStnFixture n = Town();
  Build(n);
  // A label whose stream announces more bytes than it holds.
  Ref<IPileText> bad = QueryInterface<IPileText>(CreatePileElement(pkText));
  bad->SetOrigin(TMapCoordF{Y0 + 40, X0 + 0});
  bad->SetText("Chybná");
  bad->SetIdt(TGrfIdt::Make(2, 1, 2, 99));
  bad->SetLevel(1);
  bad->SetSpecif(2);
  Ref<IStreamAdapter> s = BytesToIStream(std::vector<std::uint8_t>{0x10, 0x27, 0, 0, 9, 0, 0, 0, 'A'});
  s->SetPosition(0);
  bad->SetAppData(s);
  ASSERT_TRUE(Layer->PileFile()->Write(bad));
  ASSERT_TRUE(Layer->PileFile()->Flush());
  const std::vector<TGrfIdt> seen = Drawn();
  EXPECT_EQ(Count(seen, 1), 11);
  for (const TGrfIdt& i : seen) EXPECT_NE(i.Number, 99);
}

// --- nearest lap and crossing against GEOS ---------------------------------------------------------

bool HaveGeos() { return std::system("command -v geosop >/dev/null 2>&1") == 0; }

// The distance GEOS gives from the geometry A to each line of a file, in file order.
std::vector<double> GeosDistances(const std::string& A, const std::vector<std::string>& Lines) {
  const std::string file = ::testing::TempDir() + "stn_geos_" + std::to_string(::getpid()) + ".wkt";
  {
    std::FILE* f = std::fopen(file.c_str(), "w");
    for (const std::string& l : Lines) std::fprintf(f, "%s\n", l.c_str());
    std::fclose(f);
  }
  std::vector<double> out;
  const std::string cmd = "geosop -a " + file + " -b '" + A + "' -f txt distance";
  if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out.push_back(std::strtod(buf, nullptr));
    ::pclose(p);
  }
  std::remove(file.c_str());
  return out;
}

TEST_F(StreetLayer, TheNearestLapAndCrossingAgreeWithGeos) {
  if (!HaveGeos()) GTEST_SKIP() << "geosop is not installed";
  std::mt19937 rng(115);
  std::uniform_real_distribution<double> u(0, 100);
  TStnFixture n;
  n.Streets = {{1, "Lipová"}};
  for (int i = 0; i < 25; ++i) {
    std::string w = "LINESTRING(";
    const int points = 2 + i % 3;
    for (int k = 0; k < points; ++k) w += (k ? ", " : "") + Pt(u(rng), u(rng));
    n.Laps.push_back({1, {100 + i, 101 + i}, w + ")", 3, 0, ""});
  }
  for (int i = 0; i < 15; ++i) n.Crossings.push_back({200 + i, "POINT(" + Pt(u(rng), u(rng)) + ")", 1, 0, "", 0, ""});
  Build(n);
  std::vector<std::string> lapWkt, crossingWkt;
  for (const auto& l : n.Laps) lapWkt.push_back(l.Wkt);
  for (const auto& c : n.Crossings) crossingWkt.push_back(c.Wkt);
  int found = 0, none = 0;
  for (int q = 0; q < 40; ++q) {
    const double dy = u(rng) * 1.2 - 10, dx = u(rng) * 1.2 - 10, dist = 0.5 + u(rng) / 10;
    const std::string point = "POINT(" + Pt(dy, dx) + ")";
    const TMapCoordF at{Y0 + dy, X0 + dx};
    const std::vector<double> lapD = GeosDistances(point, lapWkt);
    ASSERT_EQ(lapD.size(), lapWkt.size());
    const double best = *std::min_element(lapD.begin(), lapD.end());
    TStnLocation loc;
    const bool hit = Layer->NearStreetLap(at, dist, loc);
    if (best < dist - 1e-3) {
      ASSERT_TRUE(hit) << q;
      std::size_t k = 0;
      while (k < n.Laps.size() && !(n.Laps[k].Lap == loc.Lap)) ++k;
      ASSERT_LT(k, n.Laps.size());
      EXPECT_NEAR(lapD[k], best, 1e-3) << q;
      EXPECT_EQ(loc.StreetNumber, 1);
      ++found;
    } else if (best > dist + 1e-3) {
      EXPECT_FALSE(hit) << q;
      ++none;
    }
    const std::vector<double> crD = GeosDistances(point, crossingWkt);
    ASSERT_EQ(crD.size(), crossingWkt.size());
    const double cbest = *std::min_element(crD.begin(), crD.end());
    const bool chit = Layer->NearCrossing(at, dist * 10, loc);
    if (cbest < dist * 10 - 1e-3) {
      ASSERT_TRUE(chit) << q;
      const std::size_t k = static_cast<std::size_t>(loc.Lap.Crossing2 - 200);
      ASSERT_LT(k, crD.size());
      EXPECT_EQ(loc.Lap.Crossing1, 0);
      EXPECT_NEAR(crD[k], cbest, 1e-3) << q;
    } else if (cbest > dist * 10 + 1e-3) {
      EXPECT_FALSE(chit) << q;
    }
  }
  // The generated queries meet both outcomes.
  EXPECT_GT(found, 3);
  EXPECT_GT(none, 3);

  // A lap line near the object's line: the distance between the two lines decides.
  for (int q = 0; q < 10; ++q) {
    const std::string w = Line({{u(rng), u(rng)}, {u(rng), u(rng)}});
    TDynCoordFArray pts;
    ASSERT_TRUE(StnWktPoints(w, pts));
    Ref<TObjLine> obj = MakeRef<TObjLine>();
    obj->SetElements({pts});
    const std::vector<double> d = GeosDistances(w, lapWkt);
    const double best = *std::min_element(d.begin(), d.end());
    TStnLocation loc;
    const double dist = 2;
    const bool hit = Layer->NearStreetLapObj(obj, dist, loc);
    if (best < dist - 1e-3) {
      ASSERT_TRUE(hit) << q;
      std::size_t k = 0;
      while (k < n.Laps.size() && !(n.Laps[k].Lap == loc.Lap)) ++k;
      ASSERT_LT(k, n.Laps.size());
      EXPECT_NEAR(d[k], best, 1e-3) << q;
    } else if (best > dist + 1e-3) {
      EXPECT_FALSE(hit) << q;
    }
  }
}

TEST_F(StreetLayer, TiesKeepTheFirstReadAndTheBufferEdgeIsOutside) {
  TStnFixture n;
  n.Streets = {{1, "Lipová"}, {2, "Dubová"}};
  // Two laps 5 m either side of the query point, two crossings 5 m either side of another.
  n.Laps = {{1, {1, 2}, Line({{0, 0}, {0, 20}}), 3, 0, ""}, {2, {3, 4}, Line({{10, 0}, {10, 20}}), 3, 0, ""}};
  n.Crossings = {{7, "POINT(" + Pt(5, 30) + ")", 2, 0, "", 0, ""}, {8, "POINT(" + Pt(5, 40) + ")", 1, 0, "", 0, ""}};
  Build(n);
  // The order in which the store hands out the elements decides, not the order of writing.
  std::vector<std::int32_t> lapOrder, crossingOrder;
  const TMapRectF all{{Y0 - 100, X0 - 100}, {Y0 + 100, X0 + 100}, 0};
  ASSERT_EQ(Layer->PileFile()->ReadRect(pmNone, "", {1}, MakePileKinds({pkLine}), 0, all, nullptr,
                                        [&](const Ref<IPileElement>& E) { lapOrder.push_back(E->Specif()); }, nullptr,
                                        false),
            lrOK);
  ASSERT_EQ(Layer->PileFile()->ReadRect(pmNone, "", {3}, MakePileKinds({pkPoint}), 0, all, nullptr,
                                        [&](const Ref<IPileElement>& E) { crossingOrder.push_back(E->Number()); },
                                        nullptr, false),
            lrOK);
  ASSERT_EQ(lapOrder.size(), 2u);
  ASSERT_EQ(crossingOrder.size(), 2u);
  TStnLocation loc;
  ASSERT_TRUE(Layer->NearStreetLap({Y0 + 5, X0 + 10}, 6, loc));
  EXPECT_EQ(loc.StreetNumber, lapOrder[0]);
  EXPECT_EQ(loc.Lap, lapOrder[0] == 1 ? (TStreetLap{1, 2}) : (TStreetLap{3, 4}));
  // Exactly the distance away is not within it.
  EXPECT_FALSE(Layer->NearStreetLap({Y0 + 5, X0 + 10}, 5, loc));
  EXPECT_TRUE(loc.Empty());
  ASSERT_TRUE(Layer->NearCrossing({Y0 + 5, X0 + 35}, 20, loc));
  EXPECT_EQ(loc.Lap, (TStreetLap{0, crossingOrder[0]}));
  // Within a tenth of a millimetre of a crossing: that crossing, with its main street, at once.
  ASSERT_TRUE(Layer->NearCrossing({Y0 + 5, X0 + 40.00001}, 20, loc));
  EXPECT_EQ(loc.Lap, (TStreetLap{0, 8}));
  EXPECT_EQ(loc.StreetNumber, 1);
  ASSERT_TRUE(Layer->NearCrossing({Y0 + 5, X0 + 30}, 20, loc));
  EXPECT_EQ(loc.Lap, (TStreetLap{0, 7}));
  EXPECT_EQ(loc.StreetNumber, 2);
}

// --- location areas and the topology along an object ---------------------------------------------

std::string Box(double Y1, double X1, double Y2, double X2) {
  return "POLYGON((" + Pt(Y1, X1) + ", " + Pt(Y1, X2) + ", " + Pt(Y2, X2) + ", " + Pt(Y2, X1) + ", " + Pt(Y1, X1) + "))";
}

// The lines a command prints.
std::vector<std::string> CommandLines(const std::string& Cmd) {
  std::vector<std::string> out;
  if (std::FILE* p = ::popen(Cmd.c_str(), "r")) {
    char buf[65536];
    while (std::fgets(buf, sizeof buf, p)) {
      std::string l(buf);
      while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
      out.push_back(l);
    }
    ::pclose(p);
  }
  return out;
}

// What GEOS measures (length or area) of the part of the object inside each area, in order; an
// area the object misses measures 0.
std::vector<double> GeosInside(const std::string& Obj, const std::vector<std::string>& Areas, const char* Measure) {
  const std::string base = ::testing::TempDir() + "stn_topo_" + std::to_string(::getpid());
  auto write = [](const std::string& File, const std::vector<std::string>& Lines) {
    std::FILE* f = std::fopen(File.c_str(), "w");
    for (const std::string& l : Lines) std::fprintf(f, "%s\n", l.c_str());
    std::fclose(f);
  };
  write(base + ".a", Areas);
  const std::vector<std::string> inside = CommandLines("geosop -a " + base + ".a -b '" + Obj + "' -f wkt intersection");
  std::vector<std::string> met;
  for (const std::string& g : inside)
    if (g.find("EMPTY") == std::string::npos) met.push_back(g);
  write(base + ".b", met);
  std::vector<double> measured;
  if (!met.empty())
    for (const std::string& l : CommandLines("geosop -a " + base + ".b -f txt " + Measure)) measured.push_back(std::strtod(l.c_str(), nullptr));
  std::remove((base + ".a").c_str());
  std::remove((base + ".b").c_str());
  std::vector<double> out;
  std::size_t k = 0;
  for (const std::string& g : inside) out.push_back(g.find("EMPTY") != std::string::npos ? 0 : k < measured.size() ? measured[k++] : -1);
  return out;
}

Ref<TObjLine> LineObject(const std::string& Wkt) {
  TDynCoordFArray pts;
  EXPECT_TRUE(StnWktPoints(Wkt, pts)) << Wkt;
  Ref<TObjLine> obj = MakeRef<TObjLine>();
  obj->SetElements({pts});
  return obj;
}

// Three lap areas across Y (written out of their order along the line), a crossing area
// overlapping the first lap area, and the network's laps for the records.
struct TTownOf : StreetLayer {
  using StreetLayer::Town;
};
TStnFixture LocatedTown() {
  TStnFixture n = TTownOf::Town();
  n.Locations = {{{2, 3}, 9, Box(40, -5, 70, 95), 7002},
                 {{1, 2}, 9, Box(0, -5, 20, 95), 7001},
                 {{2, 4}, 9, Box(20, -5, 40, 95), 7003},
                 {{0, 1}, 2, Box(-10, -10, 10, 10), 7004}};
  return n;
}

TEST_F(StreetLayer, TheTopologyOfALineFollowsItAndMeasuresAsGeosDoes) {
  if (!HaveGeos()) GTEST_SKIP() << "geosop is not installed";
  Build(LocatedTown());
  const TStnFixture n = LocatedTown();
  std::vector<std::string> areas;
  for (const auto& l : n.Locations) areas.push_back(l.Wkt);
  // Along Y from 5 to 60 at X 50: the crossing area is not entered.
  const std::string wkt = Line({{5, 50}, {60, 50}});
  const TLapsTopo topo = Layer->FindTopo(LineObject(wkt), true);
  ASSERT_EQ(topo.size(), 3u);
  const std::vector<double> geos = GeosInside(wkt, areas, "length");
  ASSERT_EQ(geos.size(), areas.size());
  const struct {
    TStreetLap Lap;
    std::size_t Area;
    double Stationing;  // a straight piece's mean of its second and last point: where it leaves
  } expected[] = {{{1, 2}, 1, 15}, {{2, 4}, 2, 35}, {{2, 3}, 0, 55}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(topo[i].Lap, expected[i].Lap) << i;
    EXPECT_EQ(topo[i].StreetNumber, 9) << i;
    EXPECT_NEAR(topo[i].Size, geos[expected[i].Area], 1e-3) << i;
    EXPECT_NEAR(topo[i].Stationing, expected[i].Stationing, 1e-3) << i;
  }
  // Run backwards, the order turns round.
  const TLapsTopo back = Layer->FindTopo(LineObject(Line({{60, 50}, {5, 50}})), true);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].Lap, (TStreetLap{2, 3}));
  EXPECT_EQ(back[2].Lap, (TStreetLap{1, 2}));

  // Generated bent lines on the millimetre grid the objects are stored on: every area GEOS finds
  // entered is listed with its length inside, in ascending stations, and no other.
  std::mt19937 rng(1152);
  std::uniform_real_distribution<double> u0(-15, 100);
  auto u = [&u0](std::mt19937& R) { return std::round(u0(R) * 1000) / 1000; };
  for (int q = 0; q < 12; ++q) {
    const std::string w = Line({{u(rng), u(rng)}, {u(rng), u(rng)}, {u(rng), u(rng)}});
    const std::vector<double> g = GeosInside(w, areas, "length");
    ASSERT_EQ(g.size(), areas.size());
    const TLapsTopo t = Layer->FindTopo(LineObject(w), true);
    std::size_t entered = 0;
    for (std::size_t a = 0; a < areas.size(); ++a) {
      if (g[a] < 1e-3) continue;
      ++entered;
      const auto it = std::find_if(t.begin(), t.end(), [&](const TLapTopo& e) { return e.Lap == n.Locations[a].Lap; });
      ASSERT_NE(it, t.end()) << q << " area " << a;
      EXPECT_NEAR(it->Size, g[a], 1e-3) << q << " area " << a;
    }
    EXPECT_EQ(t.size(), entered) << q;
    for (std::size_t i = 1; i < t.size(); ++i) EXPECT_LE(t[i - 1].Stationing, t[i].Stationing) << q;
  }
}

TEST_F(StreetLayer, AnAreaOrAPointIsListedInReadingOrderWithoutStations) {
  if (!HaveGeos()) GTEST_SKIP() << "geosop is not installed";
  Build(LocatedTown());
  const TStnFixture n = LocatedTown();
  std::vector<std::string> areas;
  for (const auto& l : n.Locations) areas.push_back(l.Wkt);
  // An area across the second and third lap areas (Y 10 to 30).
  const std::string wkt = Box(10, 20, 30, 60);
  TDynCoordFArray ring;
  ASSERT_TRUE(StnWktRing(wkt, ring));
  EXPECT_FALSE(Layer->LocationObject(TGrfIdt{3, 10, 0, 99})) << "no area of an identity not stored";
  Ref<IGrfObject> area = Layer->LocationObject(TStnFixture::LocationIdt(n.Locations[0], 0));
  ASSERT_TRUE(area) << "the stored location area";
  EXPECT_EQ(area->GetAppData("Crossing2"), "3");
  Ref<IGrfObject> obj = area->DuplicateGrf();
  dynamic_cast<IGrfArea&>(*obj).SetElementCount(0);
  dynamic_cast<IGrfArea&>(*obj).ElementAdd(ring);
  const std::vector<double> geos = GeosInside(wkt, areas, "area");
  ASSERT_EQ(geos.size(), areas.size());
  const TLapsTopo topo = Layer->FindTopo(obj, true);
  ASSERT_EQ(topo.size(), 2u);
  // Reading order: the areas were written (1, 2) before (2, 4).
  EXPECT_EQ(topo[0].Lap, (TStreetLap{1, 2}));
  EXPECT_EQ(topo[1].Lap, (TStreetLap{2, 4}));
  EXPECT_NEAR(topo[0].Size, geos[1], 1e-3);
  EXPECT_NEAR(topo[1].Size, geos[2], 1e-3);
  EXPECT_EQ(topo[0].Stationing, 0);
  EXPECT_EQ(topo[1].Stationing, 0);
  // A point in the first lap area and the crossing area: both with share 1, size and station 0;
  // the crossing's area only with crossings.
  Ref<TObjPoint> tree = MakeRef<TObjPoint>();
  tree->SetOrigin({Y0 + 5, X0 + 5});
  const TLapsTopo at = Layer->FindTopo(tree, true);
  ASSERT_EQ(at.size(), 2u);
  EXPECT_EQ(at[0].Lap, (TStreetLap{1, 2}));
  EXPECT_EQ(at[1].Lap, (TStreetLap{0, 1}));
  EXPECT_EQ(at[1].StreetNumber, 2);
  for (const TLapTopo& e : at) {
    EXPECT_EQ(e.Size, 0);
    EXPECT_EQ(e.Stationing, 0);
  }
  EXPECT_EQ(Layer->FindTopo(tree, false).size(), 1u);
}

TEST_F(StreetLayer, TheLocationIsTheAreaHoldingTheGreatestShareTheFirstReadOfEqualOnes) {
  Build(LocatedTown());
  const struct {
    const char* Name;
    std::string Wkt;
    bool Crossings;
    bool Found;
    TStreetLap Lap;
    std::int32_t Street;
  } cases[] = {
      {"wholly in the third lap area", Line({{45, 50}, {65, 50}}), false, true, {2, 3}, -5},
      {"mostly in the second", Line({{18, 50}, {38, 50}}), false, true, {2, 4}, 1},
      {"half in the first, half in the second: the first read", Line({{10, 50}, {30, 50}}), false, true, {1, 2}, 1},
      {"outside every area", Line({{80, 200}, {90, 200}}), true, false, {}, 0},
      {"in the crossing's area only, crossings not asked", Line({{-8, -8}, {-8, -6}}), false, false, {}, 0},
      {"in the crossing's area only", Line({{-8, -8}, {-8, -6}}), true, true, {0, 1}, 2},
  };
  for (const auto& c : cases) {
    TStnLocation loc;
    EXPECT_EQ(Layer->FindLocation(LineObject(c.Wkt), c.Crossings, loc), c.Found) << c.Name;
    EXPECT_EQ(loc.Lap, c.Lap) << c.Name;
    // A lap's street is its record's (the town's laps: (1, 2) and (2, 4) of street 1, (2, 3) of
    // street -5), not the area's 9.
    EXPECT_EQ(loc.StreetNumber, c.Street) << c.Name;
  }
}

TEST_F(StreetLayer, WithoutLocationAreasNothingIsLocatedAndTheAreaIsNotOffered) {
  Build(Town());
  TStnLocation loc;
  EXPECT_FALSE(Layer->FindLocation(LineObject(Line({{5, 50}, {60, 50}})), true, loc));
  EXPECT_TRUE(loc.Empty());
  EXPECT_TRUE(Layer->FindTopo(LineObject(Line({{5, 50}, {60, 50}})), true).empty());
  EXPECT_FALSE(Layer->LocationObject(TGrfIdt{3, 10, 0, 1}));
}

TEST(StnTopology, TheStationOfALineInAnAreaIsTheMeanOfItsFirstPieceAheadOfTheStart) {
  const TLines square{{{10, 0}, {10, 10}, {20, 10}, {20, 0}, {10, 0}}};
  const struct {
    const char* Name;
    TLines Line;
    double Stationing;
  } cases[] = {
      {"straight through: where it leaves", {{{0, 5}, {30, 5}}}, 20},
      {"bent inside: mean of the bend and the exit", {{{0, 5}, {15, 5}, {15, 30}}}, (15 + 20) / 2.0},
      {"second element: the first one's length added", {{{0, 50}, {0, 60}}, {{0, 5}, {30, 5}}}, 10 + 20},
      {"outside", {{{0, 50}, {30, 50}}}, 0},
  };
  for (const auto& c : cases) EXPECT_NEAR(StnLineStationing(c.Line, square), c.Stationing, 1e-6) << c.Name;
}

TEST_F(StreetLayer, IdentifiesTheLapOrCrossingUnderTheClickByItsSwitches) {
  Build(Town());
  const auto ident = [&](const TMapCoordF& At) {
    QImage bmp(400, 400, QImage::Format_ARGB32_Premultiplied);
    Ref<TMapCanvasGdi> canvas = MakeRef<TMapCanvasGdi>(bmp);
    canvas->Projection()->SetProjection(96, TMapCoordF{Y0 + 50, X0 + 50}, 2000, 0);
    Ref<IMapObjects> found = MakeRef<TMapObjects>();
    EXPECT_EQ(Layer->Ident(0, canvas, TMapRectF{{At.Y - 0.5, At.X - 0.5}, {At.Y + 0.5, At.X + 0.5}, 0}, found), lrOK);
    std::vector<TGrfIdt> idts;
    for (int i = 0; i < found->Count(); ++i) idts.push_back(found->GetObject(i)->Idt());
    return idts;
  };
  // On the middle of the long lap of Lipová: that lap; on a crossing: the crossing (and the laps
  // that end there).
  std::vector<TGrfIdt> hit = ident({Y0, X0 + 40});
  ASSERT_EQ(hit.size(), 1u);
  EXPECT_EQ(hit[0], TStnFixture::LapIdt(Town().Laps[0], 0));
  {
    // The identification page reads the lap's key, class and road number from the object.
    TStreetLapRec rec;
    ASSERT_TRUE(Layer->StreetLapRec({1, 2}, rec));
    rec.CommunicationClass = 7;
    rec.CommunicationNumber = "II/42";
    ASSERT_TRUE(Layer->StreetLapFile(false)->WriteStreetlap(rec, false));
    QImage bmp(400, 400, QImage::Format_ARGB32_Premultiplied);
    Ref<TMapCanvasGdi> canvas = MakeRef<TMapCanvasGdi>(bmp);
    canvas->Projection()->SetProjection(96, TMapCoordF{Y0 + 50, X0 + 50}, 2000, 0);
    Ref<IMapObjects> found = MakeRef<TMapObjects>();
    ASSERT_EQ(Layer->Ident(0, canvas, TMapRectF{{Y0 - 0.5, X0 + 39.5}, {Y0 + 0.5, X0 + 40.5}, 0}, found), lrOK);
    ASSERT_EQ(found->Count(), 1);
    Ref<IGrfObject> obj = QueryInterface<IGrfObject>(found->GetObject(0));
    ASSERT_TRUE(obj);
    const std::pair<const char*, const char*> data[] = {{"Crossing1", "1"}, {"Crossing2", "2"}, {"StreetNumber", "1"},
                                                        {"CommunicationClass", "7"}, {"CommunicationNumber", "II/42"}};
    for (const auto& [name, value] : data) EXPECT_EQ(obj->GetAppData(name), value) << name;
    EXPECT_EQ(obj->LayerType(), ltStn);
  }
  hit = ident({Y0 + 80, X0 + 80});
  EXPECT_NE(std::find(hit.begin(), hit.end(), TStnFixture::CrossingIdt(3)), hit.end());
  EXPECT_TRUE(ident({Y0 + 40, X0 + 40}).empty());
  TLayerStnCfgRec rec = DefaultLayerStnCfg;
  rec.StreetlapIdent[0] = false;
  Cfg().SetCfg(rec);
  EXPECT_TRUE(ident({Y0, X0 + 40}).empty());
  rec.Ident[0] = false;
  rec.StreetlapIdent[0] = true;
  Cfg().SetCfg(rec);
  EXPECT_TRUE(ident({Y0 + 80, X0 + 80}).empty());
}

TEST_F(StreetLayer, FindsLapsAndCrossingsByTheirLabelsAndBuildsTheirObjects) {
  Build(Town());
  Ref<IMapObjects> found = MakeRef<TMapObjects>();
  ASSERT_EQ(Layer->FindText("lipov", found), lrOK);
  // The two laps of "Lipová" (one line each, not once per element).
  ASSERT_EQ(found->Count(), 2);
  for (int i = 0; i < found->Count(); ++i) {
    EXPECT_EQ(found->GetObject(i)->Idt().Level, 1);
    EXPECT_EQ(found->GetObject(i)->Idt().Specif, 1);
  }
  for (int i = 0; i < found->Count(); ++i) {
    Ref<IGrfObject> obj = QueryInterface<IGrfObject>(found->GetObject(i));
    ASSERT_TRUE(obj);
    EXPECT_FALSE(obj->GetAppData("Crossing1").empty()) << "a found lap carries its key for the page";
  }
  found->Clear();
  ASSERT_EQ(Layer->FindText("U LÍPY", found), lrOK);
  ASSERT_EQ(found->Count(), 1);
  EXPECT_EQ(found->GetObject(0)->Idt(), TStnFixture::CrossingIdt(1));
  EXPECT_EQ(QueryInterface<IGrfObject>(found->GetObject(0))->GetAppData("CrossingNumber"), "1");

  Ref<IGrfObject> lap = Layer->StreetLapObj({1, 2});
  ASSERT_TRUE(lap);
  const TLines lines = lap->BasicContour();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NEAR(PolylineLength(lines[0]), 80, 1e-3);
  EXPECT_FALSE(Layer->StreetLapObj({7, 8}));
  // What a connection to them copies: the lap's street and crossings, the crossing's number and
  // main street.
  EXPECT_EQ(lap->GetAppData("StreetNumber"), "1");
  EXPECT_EQ(lap->GetAppData("Crossing1"), "1");
  EXPECT_EQ(lap->GetAppData("Crossing2"), "2");
  EXPECT_EQ(Layer->StreetLapObj({2, 3})->GetAppData("StreetNumber"), "-5");
  Ref<IGrfObject> crossing = Layer->CrossingObj(2);
  ASSERT_TRUE(crossing);
  EXPECT_NEAR(crossing->Origin().X, X0 + 80, 1e-3);
  EXPECT_EQ(crossing->GetAppData("CrossingNumber"), "2");
  EXPECT_EQ(crossing->GetAppData("MainStreetNumber"), "1");
  EXPECT_EQ(Layer->CrossingObj(3)->GetAppData("MainStreetNumber"), "2");
  EXPECT_EQ(Layer->StreetLaps(1).size(), 2u);
  EXPECT_EQ(Layer->StreetNumber({2, 3}), -5);
  EXPECT_EQ(Layer->StreetName(2), "Dubová");
  EXPECT_EQ(Layer->ObjectName("", TGrfIdt::Make(2, 2, 0, 1)), "ulice Lipová");
  EXPECT_EQ(Layer->ObjectName("", TGrfIdt::Make(2, 2, 0, 77)), "ulice ");
  EXPECT_EQ(Layer->ObjectName("", TStnFixture::CrossingIdt(1)), "křižovatka U lípy, Lipová - Dubová");

  // Lengths of Lipová: 80 m and 2 m, the short lap taken out of the inventory.
  TStreetLapRec shortLap;
  ASSERT_TRUE(Layer->StreetLapRec({2, 4}, shortLap));
  shortLap.StreetInventory = false;
  ASSERT_TRUE(Layer->StreetLapFile(false)->WriteStreetlap(shortLap, false));
  EXPECT_NEAR(Layer->StreetLength(1, slInventory), 80, 1e-3);
  EXPECT_NEAR(Layer->StreetLength(1, slMap), 82, 1e-3);
  EXPECT_NEAR(Layer->StreetLength(1, slTotal), 82, 1e-3);

  // A network without a drawing store finds, draws and identifies nothing, and reports nothing.
  Ref<TLayerStn> bare = MakeRef<TLayerStn>();
  bare->SetDatabaseName("DATA");
  bare->SetPileFile(TPileFile::Attach(Session, "DATA", "StreetNet_Missing", "", false));
  EXPECT_FALSE(bare->StoreExists());
  found->Clear();
  EXPECT_EQ(bare->FindText("Lipová", found), lrOK);
  EXPECT_EQ(found->Count(), 0);
  TStnLocation loc;
  EXPECT_FALSE(bare->NearStreetLap({Y0, X0 + 40}, 10, loc));
  QImage map(100, 100, QImage::Format_ARGB32), identBmp(100, 100, QImage::Format_ARGB32);
  Ref<TMapCanvasWindow> canvas = MakeRef<TMapCanvasWindow>(TTargetID{twPaint, 0}, map, identBmp,
                                                           [](const TSnapInfo&) { return 0; });
  canvas->Projection()->SetProjection(96, TMapCoordF{Y0 + 50, X0 + 50}, 2000, 0);
  EXPECT_EQ(bare->Draw(twPaint, 0, canvas), lrOK);
  bare->Close();
}

// --- edits written through to the drawing --------------------------------------------------------

struct TSeenElement {
  std::uint8_t Kind;
  std::string Text;
  std::vector<std::uint8_t> Data;
};

class StreetLayerEdits : public StreetLayer {
protected:
  // Lipová (1) with a lap 70 km long, whose stored label length needs all 32 bits, and a short
  // one; Dubová (2) with one lap.
  static TStnFixture Net() {
    TStnFixture n;
    n.Streets = {{1, "Lipová"}, {2, "Dubová"}};
    n.Crossings = {{1, "POINT(" + Pt(0, 0) + ")", 1, 2, "U lípy", 0, ""}, {2, "POINT(" + Pt(0, 70000) + ")", 1, 0, "", 0, ""}};
    n.Laps = {{1, {1, 2}, Line({{0, 0}, {0, 70000}}), 3, 4, "III/1"},
              {1, {2, 3}, Line({{0, 70000}, {50, 70000}}), 3, 4, ""},
              {2, {1, 4}, Line({{0, 0}, {-60, 0}}), 6, 1, ""}};
    return n;
  }
  // Every element of the identity, with its text and application data.
  std::vector<TSeenElement> Elements(const TGrfIdt& Idt) {
    std::vector<TSeenElement> out;
    const TMapRectF all{{Y0 - 1000, X0 - 1000}, {Y0 + 1000, X0 + 71000}, 0};
    EXPECT_EQ(Layer->PileFile()->ReadRect(pmNone, "", {1, 3}, MakePileKinds({pkPoint, pkLine, pkText}), 0, all, nullptr,
                                          [&](const Ref<IPileElement>& E) {
                                            if (!(E->Idt() == Idt)) return;
                                            TSeenElement s{E->Kind(), {}, {}};
                                            if (Ref<IPileText> t = QueryInterface<IPileText>(E)) s.Text = t->Text();
                                            std::vector<std::uint8_t> buffer;
                                            if (E->AppData() && E->AppData()->GetSize() > 0) {
                                              TGrfReader r = RowStreamBytes(E->AppData(), buffer);
                                              s.Data.assign(r.Data(), r.Data() + r.Size());
                                            }
                                            out.push_back(s);
                                          },
                                          nullptr, false),
              lrOK);
    return out;
  }
  // The text of the identity's label element.
  std::string Label(const TGrfIdt& Idt) {
    for (const TSeenElement& e : Elements(Idt))
      if (e.Kind == pkText) return e.Text;
    return "(bez popisu)";
  }
  static TStreetRec Street(std::int32_t Number, const char* Name) {
    TStreetRec r;
    r.StreetNumber = Number;
    r.Name = Name;
    return r;
  }
  TStreetLapRec LapRec(const TStreetLap& L) {
    TStreetLapRec r;
    EXPECT_TRUE(Layer->StreetLapRec(L, r));
    return r;
  }
};

TEST_F(StreetLayerEdits, ALapEditRewritesItsLineAndLabelKeepsTheLengthAndLeavesTheArrows) {
  Build(Net());
  TStreetLapRec rec = LapRec({1, 2});
  rec.CommunicationClass = 5;
  rec.CommunicationType = 9;
  rec.CommunicationNumber = "II/7";
  ASSERT_TRUE(Layer->WriteStreetLapEdit(rec));
  EXPECT_EQ(LapRec({1, 2}).CommunicationNumber, "II/7");
  // The store holds the long line in pieces, one per tile: the lap's object is all of them, and
  // every piece changes.
  Ref<IGrfObject> whole = Layer->StreetLapObj({1, 2});
  ASSERT_TRUE(whole);
  double length = 0;
  for (const TDynCoordFArray& piece : whole->BasicContour()) length += PolylineLength(piece);
  EXPECT_NEAR(length, 70000, 1e-3);
  const std::vector<TSeenElement> seen = Elements(rec.Idt);
  std::map<std::uint8_t, int> kinds;
  for (const TSeenElement& e : seen) ++kinds[e.Kind];
  EXPECT_GT(kinds[pkLine], 1);
  EXPECT_EQ(kinds[pkPoint], 1);
  EXPECT_EQ(kinds[pkText], 1);
  for (const TSeenElement& e : seen) {
    std::string report;
    if (e.Kind == pkLine || e.Kind == pkPoint) {
      TLapLineData d;
      ASSERT_TRUE(ReadLapLineData(e.Data.data(), e.Data.size(), d, report)) << report;
      // The line takes the new class and type; the arrow keeps its own.
      EXPECT_EQ(d.CommunicationClass, e.Kind == pkLine ? 5 : 3);
      EXPECT_EQ(d.CommunicationType, e.Kind == pkLine ? 9 : 4);
    } else {
      TLapLabelData d;
      ASSERT_TRUE(ReadLapLabelData(e.Data.data(), e.Data.size(), d, report)) << report;
      EXPECT_EQ(d.Length, 70000000u);
      EXPECT_EQ(d.CommunicationNumber, "II/7");
      EXPECT_EQ(e.Text, "Lipová");
    }
  }
  // An empty number leaves no bytes after the count.
  rec.CommunicationNumber.clear();
  ASSERT_TRUE(Layer->WriteStreetLapEdit(rec));
  for (const TSeenElement& e : Elements(rec.Idt)) {
    if (e.Kind == pkText) {
      EXPECT_EQ(e.Data.size(), 8u);
    }
  }
}

TEST_F(StreetLayerEdits, RenamingAStreetRelabelsEachOfItsLapsAndNothingElse) {
  Build(Net());
  ASSERT_TRUE(Layer->WriteStreetEdit(Street(1, "Lipová alej")));
  EXPECT_EQ(Layer->StreetName(1), "Lipová alej");
  EXPECT_EQ(Label(LapRec({1, 2}).Idt), "Lipová alej");
  EXPECT_EQ(Label(LapRec({2, 3}).Idt), "Lipová alej");
  EXPECT_EQ(Label(LapRec({1, 4}).Idt), "Dubová");
  EXPECT_EQ(Label(TStnFixture::CrossingIdt(1)), "U lípy");

  TCrossingRec cro;
  ASSERT_TRUE(Layer->CrossingFile(false)->ReadCrossing(1, cro));
  cro.Name = "Na náměstí";
  ASSERT_TRUE(Layer->WriteCrossingEdit(cro));
  EXPECT_EQ(Label(TStnFixture::CrossingIdt(1)), "Na náměstí");
}

TEST_F(StreetLayerEdits, AnEditRefusedOrWhoseRecordFailsChangesNothing) {
  Build(Net());
  const TGrfIdt lapIdt = LapRec({1, 2}).Idt;
  const struct {
    const char* Name;
    bool Module, Right;
  } cases[] = {{"module 28 off", false, true}, {"no right", true, false}};
  for (const auto& c : cases) {
    Asc->DisabledModules.clear();
    SysAdmin->RightsMgr->AllowAll = true;
    if (!c.Module) Asc->DisabledModules[28] = true;
    SysAdmin->RightsMgr->AllowAll = c.Right;
    TStreetLapRec rec = LapRec({1, 2});
    rec.CommunicationNumber = "X/9";
    EXPECT_FALSE(Layer->WriteStreetLapEdit(rec)) << c.Name;
    EXPECT_FALSE(Layer->WriteStreetEdit(Street(1, "Jiná"))) << c.Name;
    EXPECT_EQ(LapRec({1, 2}).CommunicationNumber, "III/1") << c.Name;
    EXPECT_EQ(Layer->StreetName(1), "Lipová") << c.Name;
    EXPECT_EQ(Label(lapIdt), "Lipová") << c.Name;
  }
  Asc->DisabledModules.clear();
  SysAdmin->RightsMgr->AllowAll = true;
  // A crossing record under another identity with the number of crossing 1 cannot be stored (the
  // number is unique): its label stays as it was.
  TCrossingRec clash;
  clash.Idt = TGrfIdt::Make(1, 11, 0, 1);
  clash.CrossingNumber = 1;
  clash.Name = "Přepsáno";
  EXPECT_FALSE(Layer->WriteCrossingEdit(clash));
  EXPECT_EQ(Label(TStnFixture::CrossingIdt(1)), "U lípy");
  TCrossingRec stored;
  ASSERT_TRUE(Layer->CrossingFile(false)->ReadCrossing(1, stored));
  EXPECT_EQ(stored.Name, "U lípy");

  // A network without a drawing store still has its records edited.
  Ref<TLayerStn> bare = MakeRef<TLayerStn>();
  bare->SetDatabaseName("DATA");
  stored.Name = "Bez kresby";
  EXPECT_TRUE(bare->WriteCrossingEdit(stored));
  ASSERT_TRUE(Layer->CrossingFile(false)->ReadCrossing(1, stored));
  EXPECT_EQ(stored.Name, "Bez kresby");
  bare->Close();
}

// The street dialog's sheet "Umístění" takes the street's drawing as the lines of all its laps
// that the network draws.
class TLinesSeen : public virtual ILayerArea, public virtual TInterfacedObject {
public:
  std::int32_t Locate(const Ref<IGrfObject>&, double) override { return 0; }
  TIntersections LineIntersection(const TLines& Lines) override {
    Given = Lines;
    return {{1, 82, {}}};
  }
  std::string GetName(std::int32_t, const std::string&) override { return "Střed"; }
  TLines Given;
};

class TPlacedStreetDlg : public TEditStreetDlg {
public:
  using TEditStreetDlg::TEditStreetDlg;
  Ref<TLinesSeen> Areas = MakeRef<TLinesSeen>();

protected:
  TNetAreaLayers AreaLayers() override { return {Areas, nullptr, nullptr}; }
};

TEST_F(StreetLayer, TheStreetsPlaceSheetTakesTheLinesOfAllItsLaps) {
  Build(Town());
  Ref<stntest::TStnRegistry> reg = MakeRef<stntest::TStnRegistry>();
  reg->SetJIV(Mgr);
  reg->SetASC(Asc);
  reg->SetSysAdmin(SysAdmin);
  reg->LayerMgr->Layers[ltStn] = Layer;
  SetMapInterface(reg);
  TStreetRec lipova;
  lipova.StreetNumber = 1;
  lipova.Name = "Lipová";
  {
    TPlacedStreetDlg dlg(lipova, false);
    dlg.PageControl->setCurrentWidget(dlg.IntersectionsEdi);
    EXPECT_EQ(dlg.IntersectionsEdi->toPlainText().toStdString(), "Městské části:\n  Střed - 82 m\n\n");
    double length = 0;
    for (const TDynCoordFArray& l : dlg.Areas->Given)
      for (std::size_t i = 1; i < l.size(); ++i) length += std::hypot(l[i].Y - l[i - 1].Y, l[i].X - l[i - 1].X);
    EXPECT_NEAR(length, 82, 1e-3) << "the laps 1 - 2 (80 m) and 2 - 4 (2 m) of Lipová";
  }
  // A street without laps has no drawing.
  TStreetRec none;
  none.StreetNumber = 9;
  TPlacedStreetDlg empty(none, false);
  empty.PageControl->setCurrentWidget(empty.IntersectionsEdi);
  EXPECT_EQ(empty.IntersectionsEdi->toPlainText().toStdString(), "Grafický polis nenalezen!");
  SetMapInterface(Registry);
}

}  // namespace
}  // namespace korvi
