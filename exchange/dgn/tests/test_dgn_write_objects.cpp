// Graphic objects of every kind the writer takes, written and read by GDAL's ogrinfo and by the
// reader: element types, levels, colours of the written table and coordinates, in both quadrants.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <regex>
#include <set>
#include <sstream>

#include "exchange/dgn/DgnConvert.h"
#include "exchange/dgn/DgnRead.h"
#include "exchange/dgn/DgnWrite.h"
#include "exchange/dgn/tests/DgnSampleFile.h"
#include "exchange/dgn/tests/DgnTestKit.h"
#include "objects/T_ObjArc.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjDimension.h"
#include "objects/T_ObjEllipse.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPicture.h"
#include "objects/T_ObjPoint.h"
#include "objects/R_ObjFactory.h"
#include "objects/tests/ObjTestKit.h"
#include "objects/T_ObjText.h"
#include "objects/nonvisual/T_ObjPointDef.h"
#include "rtl/CodePage.h"

namespace korvi {
namespace {

// The drawing's palette: index 0 red, 1 green, 2 blue.
class TestPalette : public virtual IObjPalette, public virtual TInterfacedObject {
public:
  int ColorCount() override { return 3; }
  TARGB GetColor(int Index) override { return Colors()[Index].Color; }
  TPalette Colors() override { return {{0xFFFF0000, ""}, {0xFF00FF00, ""}, {0xFF0000FF, ""}}; }
  TJivFullName Table() override { return {}; }
};

struct ObjectsTest : ::testing::Test {
  std::filesystem::path Dir = dgntest::TempDir("objects");
  ~ObjectsTest() override { std::filesystem::remove_all(Dir); }
};

Ref<IGrfObject> Line(std::uint16_t Level, int Color, const TDynCoordFArray& C) {
  Ref<TObjLine> l(new TObjLine());
  l->SetLevel(Level);
  TLineDisplayRec d = l->DisplayRec();
  d.LineColor = Color;
  d.LineWidth = {3, muPixel};
  l->SetDisplayRec(d);
  l->ElementAdd(C);
  return Ref<IGrfObject>(l.get());
}

TDynCoordFArray Circle(double Y, double X, double R, int N) {
  TDynCoordFArray c;
  for (int i = 0; i < N; ++i) {
    const double a = 2 * std::numbers::pi * i / N;
    c.push_back({Y + R * std::cos(a), X + R * std::sin(a)});
  }
  return c;
}

std::vector<Ref<IGrfObject>> Objects() {
  std::vector<Ref<IGrfObject>> r;
  r.push_back(Line(10, 0, {{-744000.125, -1043000.25}, {-744010.5, -1043020.75}}));
  r.push_back(Line(10, 1, Circle(-744100, -1043100, 30, 150)));  // over 100 vertices
  Ref<tObjArea> area(new tObjArea());
  area->SetLevel(20);
  TAreaDisplayRec ad = area->AreaDisplay();
  ad.FillingMode = dmStandard;
  ad.FillingFgColor = 2;
  ad.OutlineColor = 2;
  area->SetAreaDisplay(ad);
  area->ElementAdd(Circle(-744200, -1043200, 5, 8));
  area->ElementAdd(Circle(-744200, -1043200, 50, 40));
  r.push_back(Ref<IGrfObject>(area.get()));
  Ref<tObjEllipse> full(new tObjEllipse());
  full->SetLevel(20);
  full->SetOrigin({-744300, -1043300});
  full->SetLockAxes(false);
  full->SetAxisB(8);
  full->SetAxisA(4);
  r.push_back(Ref<IGrfObject>(full.get()));
  Ref<tObjEllipse> half(new tObjEllipse());
  half->SetLevel(20);
  half->SetOrigin({-744400, -1043400});
  half->SetAxisB(8);
  half->SetStartAngle(0);
  half->SetEndAngle(std::numbers::pi);
  r.push_back(Ref<IGrfObject>(half.get()));
  Ref<tObjArc> arc(new tObjArc());
  arc->SetLevel(10);
  arc->SetOrigin({-744500, -1043500});
  arc->SetAxisB(6);
  arc->SetStartAngle(0);
  arc->SetEndAngle(std::numbers::pi / 2);
  r.push_back(Ref<IGrfObject>(arc.get()));
  Ref<tObjGroup> group(new tObjGroup());
  group->SetLevel(10);
  group->ObjectAdd(Line(10, 0, {{-744600, -1043600}, {-744610, -1043610}}));
  group->ObjectAdd(Ref<IGrfObjectCore>(new TObjPicture()));
  r.push_back(Ref<IGrfObject>(group.get()));
  Ref<TObjPoint> point(new TObjPoint());
  point->SetLevel(30);
  point->SetOrigin({-744700, -1043700});
  r.push_back(Ref<IGrfObject>(point.get()));
  Ref<TObjText> text(new TObjText());
  text->SetLevel(20);
  text->SetText("Lípa malolistá");
  text->SetOrigin({-744800, -1043800});
  TTextDisplay td = text->TextDisplay();
  td.Height = {3, muMeter};
  td.FillingColor = 1;
  text->SetTextDisplay(td);
  r.push_back(Ref<IGrfObject>(text.get()));
  Ref<TObjText> lines(new TObjText());  // three lines: a cell of three texts
  lines->SetLevel(20);
  lines->SetText("Lípa\nmalolistá\n(Tilia cordata)");
  lines->SetOrigin({-744900, -1043900});
  r.push_back(Ref<IGrfObject>(lines.get()));
  Ref<TObjPoint> zero(new TObjPoint());  // at the zero point: not written
  r.push_back(Ref<IGrfObject>(zero.get()));
  r.push_back(Ref<IGrfObject>(new TObjPicture()));
  return r;
}

std::vector<std::string> WriteAll(const std::filesystem::path& P, TCoordKind Kind) {
  std::vector<std::string> skipped;
  tDgnWriter w(P.string());
  w.CoordKind = Kind;
  w.LevelLinks.push_back({{10, "Stromy"}, 0, 2, ""});
  w.LevelLinks.push_back({{20, "Keře"}, 0, 5, ""});
  w.OnProgressError = [&](const std::string& Line) { skipped.push_back(Line); };
  w.GetNameCell = [](const Ref<IGrfObject>& O) { return "K" + std::to_string(O->Kind()); };
  std::string e;
  EXPECT_TRUE(w.WriteFileHdr(e)) << e;
  TPalette pal;
  SetStandardDgnPalette(pal);
  EXPECT_TRUE(w.WritePalette(pal, 0, e)) << e;
  EXPECT_TRUE(w.WriteLevels(e)) << e;
  TGrfDrawCfg cfg;
  cfg.Palette = Ref<IObjPalette>(new TestPalette());
  for (const auto& o : Objects()) EXPECT_TRUE(w.WriteObject(o, cfg, e)) << e;
  EXPECT_TRUE(w.Close());
  return skipped;
}

TEST_F(ObjectsTest, EveryKindReachesTheFileAndComesBack) {
  for (TCoordKind k : {ckPositive, ckNegative}) {
    const auto path = Dir / ("objects" + std::to_string(k) + ".dgn");
    const std::vector<std::string> skipped = WriteAll(path, k);
    EXPECT_EQ(skipped.size(), 2u);  // the point at zero and the picture
    std::map<int, int> kinds;
    std::vector<std::string> cellNames;
    std::vector<Ref<IGrfObject>> back;
    std::string e;
    const TReadResult r = tDgnReader::Execute(path.string(), rmReadOnly, true, e, [&](tDgnElement* E, float, bool&, const tDgnSettings&) {
      auto* d = dynamic_cast<tDgnDisplayElement*>(E);
      if (!d) return;
      ++kinds[d->GetElementType()];
      if (auto* c = dynamic_cast<tDgnCellHdr2d*>(d)) cellNames.push_back(c->CellName());
      // The quadrant is the import's setting, as the shift and zoom are.
      d->Settings()->SetCoordKind(k);
      if (Ref<IGrfObject> o = ConvertVesk(*d)) back.push_back(o);
    });
    ASSERT_EQ(r, lrOK) << e;
    // Line string; complex chain; hole cell; ellipse; half ellipse as a shape; arc; group cell;
    // point as a cell of three line strings.
    EXPECT_EQ(kinds[4], 1) << k;
    EXPECT_EQ(kinds[12], 1);
    EXPECT_EQ(kinds[15], 1);
    EXPECT_EQ(kinds[6], 1);
    EXPECT_EQ(kinds[16], 1);
    EXPECT_EQ(kinds[2], 4);
    // Cells named by the export's handler: the holed area, the group, the point, the text.
    EXPECT_EQ(cellNames, (std::vector<std::string>{"K3", "K8", "K2", "K4"}));
    EXPECT_EQ(kinds[17], 1);
    ASSERT_EQ(back.size(), 10u);
    auto* lines = dynamic_cast<tObjGroup*>(back[9].get());
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->ObjectCount(), 3);
    const auto line = [&](int i) { return dynamic_cast<TObjText*>(lines->Objects(i).get()); };
    ASSERT_NE(line(2), nullptr);
    EXPECT_EQ(line(0)->Text(), "Lípa");
    EXPECT_EQ(line(2)->Text(), "(Tilia cordata)");
    // One below the other at equal steps of about a line height (2 m), left-justified at one Y.
    const double step1 = line(1)->Origin().X - line(0)->Origin().X;
    const double step2 = line(2)->Origin().X - line(1)->Origin().X;
    EXPECT_NEAR(step1, step2, 0.002);
    EXPECT_GT(std::fabs(step1), 1.5);
    EXPECT_LT(std::fabs(step1), 4.0);
    EXPECT_NEAR(line(0)->Origin().Y, line(2)->Origin().Y, 0.002);
    auto* text = dynamic_cast<TObjText*>(back[8].get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "Lípa malolistá");
    EXPECT_NEAR(text->TextDisplay().Height.Size, 3, 0.001);
    EXPECT_EQ(text->Level(), 5);
    EXPECT_EQ(text->TextDisplay().FillingColor, 2);  // green in the standard table
    auto* first = dynamic_cast<TObjLine*>(back[0].get());
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->GetElement(0)[1].Y, -744010.5, 0.0005);
    EXPECT_NEAR(first->GetElement(0)[1].X, -1043020.75, 0.0005);
    EXPECT_EQ(first->Level(), 2);
    EXPECT_EQ(first->DisplayRec().LineColor, 3);  // red in the standard table
    EXPECT_EQ(first->DisplayRec().LineWidth.Size, 3);
    auto* holed = dynamic_cast<tObjArea*>(back[2].get());
    ASSERT_NE(holed, nullptr);
    EXPECT_EQ(holed->ElementCount(), 2);
    EXPECT_EQ(holed->GetElement(0).size(), 40u);  // the larger contour first
    EXPECT_EQ(holed->AreaDisplay().FillingFgColor, 1);  // blue
    EXPECT_EQ(holed->AreaDisplay().OutlineMode, dmNone);
    auto* group = dynamic_cast<tObjGroup*>(back[6].get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->ObjectCount(), 1);  // the picture left out
  }
}

TEST_F(ObjectsTest, OgrinfoReadsTheObjects) {
  if (!dgntest::HaveTool("ogrinfo")) GTEST_SKIP() << "ogrinfo is missing";
  for (TCoordKind k : {ckPositive, ckNegative}) {
    const auto path = Dir / ("ogr" + std::to_string(k) + ".dgn");
    WriteAll(path, k);
    int status = 0;
    const std::string out = dgntest::RunCommand("ogrinfo -ro -al " + path.string(), status);
    ASSERT_EQ(status, 0) << out;
    const auto f = dgntest::OgrFeatures(out);
    const dgntest::OgrFeature* line = nullptr;
    std::map<std::string, int> types;
    for (const auto& x : f) {
      const std::string t = x.Fields.count("Type") ? x.Fields.at("Type") : "?";
      ++types[t];
      if (t == "4" && !line) line = &x;
    }
    EXPECT_GE(types["12"], 1) << out;
    EXPECT_GE(types["15"], 1);
    EXPECT_GE(types["16"], 1);
    EXPECT_GE(types["6"], 3);  // the half ellipse and the two contours of the holed area
    bool text = false;
    for (const auto& x : f) text |= x.Fields.count("Text") && x.Fields.at("Text") == Utf8ToCp1250("Lípa malolistá");
    EXPECT_TRUE(text) << out;
    ASSERT_NE(line, nullptr) << out;
    EXPECT_EQ(line->Fields.at("Level"), "2");
    EXPECT_EQ(line->Fields.at("ColorIndex"), "3");
    EXPECT_NE(line->Fields.at("Style").find("c:#ff0000"), std::string::npos);
    const auto c = dgntest::Numbers(line->Geometry);
    ASSERT_GE(c.size(), 4u);
    // Design X is map Y; the third quadrant is written with both signs turned.
    const double s = k == ckPositive ? 1 : -1;
    EXPECT_NEAR(c[0], s * -744000.125, 0.001);
    EXPECT_NEAR(c[1], s * -1043000.25, 0.001);
    EXPECT_NEAR(c[2], s * -744010.5, 0.001);
    EXPECT_NEAR(c[3], s * -1043020.75, 0.001);
  }
}

// Styles that give every line of the style "Hranice" colour 2 (blue) and width 5 pixels.
class TestStyles : public virtual IObjStyles, public virtual TInterfacedObject {
public:
  bool StyleApply(const std::string& StyleName, const Ref<IGrfObject>& Obj) override {
    if (StyleName != "Hranice") return false;
    auto* l = dynamic_cast<TObjLine*>(Obj.get());
    if (!l) return false;
    TLineDisplayRec d = l->DisplayRec();
    d.LineColor = 2;
    d.LineWidth = {5, muPixel};
    l->SetDisplayRec(d);
    return true;
  }
  bool StyleAttrs(const std::string&, TGrfKind, TGrfAttrs&) override { return false; }
};

TEST_F(ObjectsTest, StyledObjectsAreWrittenAsTheMapShowsThem) {
  const auto path = Dir / "styled.dgn";
  Ref<IGrfObject> styled = Line(10, 0, {{-744000, -1043000}, {-744010, -1043010}});
  styled->SetStyle(0, "Hranice");
  Ref<IGrfObject> unknown = Line(10, 0, {{-744000, -1043000}, {-744010, -1043010}});
  unknown->SetStyle(0, "Neznámý");
  {
    tDgnWriter w(path.string());
    std::string e;
    ASSERT_TRUE(w.WriteFileHdr(e));
    TPalette pal;
    SetStandardDgnPalette(pal);
    ASSERT_TRUE(w.WritePalette(pal, 0, e));
    TGrfDrawCfg cfg;
    cfg.Palette = Ref<IObjPalette>(new TestPalette());
    cfg.DefaultStyles = Ref<IObjStyles>(new TestStyles());
    ASSERT_TRUE(w.WriteObject(styled, cfg, e));
    ASSERT_TRUE(w.WriteObject(unknown, cfg, e));
    ASSERT_TRUE(w.Close());
  }
  // The caller's object keeps its own display.
  EXPECT_EQ(dynamic_cast<TObjLine*>(styled.get())->DisplayRec().LineColor, 0);
  std::vector<std::pair<int, int>> symbology;
  std::string e;
  ASSERT_EQ(tDgnReader::Execute(path.string(), rmReadOnly, true, e,
                                [&](tDgnElement* E, float, bool&, const tDgnSettings&) {
                                  if (auto* l = dynamic_cast<tDgnLineString2d*>(E))
                                    symbology.push_back({l->DisplayHdr().Symbology.Color, l->DisplayHdr().Symbology.LineWidth});
                                }),
            lrOK);
  // Blue is colour 1 of the standard table, red colour 3.
  EXPECT_EQ(symbology, (std::vector<std::pair<int, int>>{{1, 5}, {3, 3}}));
}

struct Written {
  std::vector<int> Kinds;      // of the elements the walk delivers
  std::vector<std::string> Texts;
  std::vector<std::string> Skipped;
};

Written WriteWith(const std::filesystem::path& P, const std::function<void(tDgnWriter&)>& Options,
                  const std::vector<Ref<IGrfObject>>& Objects, const std::function<void(TGrfDrawCfg&)>& Drawing = {}) {
  InstallGrfObjectFactory();  // the recording canvas makes its objects through it
  Written r;
  {
    tDgnWriter w(P.string());
    Options(w);
    w.OnProgressError = [&](const std::string& L) { r.Skipped.push_back(L); };
    std::string e;
    EXPECT_TRUE(w.WriteFileHdr(e));
    TPalette pal;
    SetStandardDgnPalette(pal);
    EXPECT_TRUE(w.WritePalette(pal, 0, e));
    TGrfDrawCfg cfg;
    cfg.Palette = Ref<IObjPalette>(new TestPalette());
    if (Drawing) Drawing(cfg);
    for (const auto& o : Objects) EXPECT_TRUE(w.WriteObject(o, cfg, e)) << e;
    EXPECT_TRUE(w.Close());
  }
  std::string e;
  std::function<void(tDgnElement*)> walk = [&](tDgnElement* E) {
    r.Kinds.push_back(E->GetElementType());
    if (auto* t = dynamic_cast<tDgnText2d*>(E)) r.Texts.push_back(t->Text());
    if (auto* c = dynamic_cast<tDgnCellHdr2d*>(E))
      for (int i = 0; i < c->ComponentCount(); ++i) walk(c->GetComponent(i));
  };
  EXPECT_EQ(tDgnReader::Execute(P.string(), rmReadOnly, true, e,
                                [&](tDgnElement* E, float, bool&, const tDgnSettings&) {
                                  if (dynamic_cast<tDgnDisplayElement*>(E)) walk(E);
                                }),
            lrOK);
  return r;
}

TEST_F(ObjectsTest, TheRecordingCanvasRouteAndLabels) {
  objtestkit::TRegistry registry;  // drawing asks for the paint manager and the object cache
  Ref<IGrfObject> line = Line(10, 0, {{-744000, -1043000}, {-744010, -1043010}, {-744020, -1043000}});
  // Through the recording canvas a solid line is one line again.
  const Written b = WriteWith(Dir / "b.dgn", [](tDgnWriter& W) { W.ObjToCell = true; }, {line});
  EXPECT_EQ(b.Kinds, (std::vector<int>{4}));
  EXPECT_TRUE(b.Skipped.empty());
  // A dashed line split into its dashes: a cell of the pieces it paints.
  Ref<IGrfObject> dashed = Line(10, 0, {{-744000, -1043000}, {-744000, -1043100}});
  TLineDisplayRec dd = dynamic_cast<TObjLine*>(dashed.get())->DisplayRec();
  dd.LineDashStyle = dsDash;
  dynamic_cast<TObjLine*>(dashed.get())->SetDisplayRec(dd);
  const Written d = WriteWith(Dir / "d.dgn", [](tDgnWriter& W) {
    W.ObjToCell = true;
    W.DashToCell = true;
  }, {dashed});
  ASSERT_FALSE(d.Kinds.empty());
  EXPECT_EQ(d.Kinds.front(), 2);
  EXPECT_GT(d.Kinds.size(), 5u);
  // A dimension is a cell of its lines and its text.
  Ref<TObjDimension> dim(new TObjDimension());
  dim->SetLevel(10);
  dim->SetPointA({-744000, -1043000});
  dim->SetPointB({-744000, -1043040});
  dim->SetPointC({-744010, -1043020});
  const Written m = WriteWith(Dir / "m.dgn", [](tDgnWriter&) {}, {Ref<IGrfObject>(dim.get())});
  ASSERT_FALSE(m.Kinds.empty()) << (m.Skipped.empty() ? "" : m.Skipped[0]);
  EXPECT_EQ(m.Kinds.front(), 2);
  EXPECT_NE(std::find(m.Kinds.begin(), m.Kinds.end(), 17), m.Kinds.end());
  EXPECT_GE(std::count(m.Kinds.begin(), m.Kinds.end(), 4), 3);
  // A label drawn with the object joins it in a cell, as text.
  Ref<IGrfObject> labelled = Line(10, 0, {{-744000, -1043000}, {-744030, -1043000}});
  labelled->SetLabelText(0, "Alej lip");
  labelled->SetLabelShow(0, true);
  labelled->SetLabelDraw(true);
  const Written l = WriteWith(Dir / "l.dgn", [](tDgnWriter& W) { W.ExportLabel = true; }, {labelled});
  ASSERT_FALSE(l.Kinds.empty());
  EXPECT_EQ(l.Kinds.front(), 2);
  EXPECT_NE(std::find(l.Kinds.begin(), l.Kinds.end(), 4), l.Kinds.end());
  EXPECT_EQ(l.Texts, (std::vector<std::string>{"Alej lip"}));
  // Without the option the label stays out.
  const Written n = WriteWith(Dir / "n.dgn", [](tDgnWriter&) {}, {labelled});
  EXPECT_EQ(n.Kinds, (std::vector<int>{4}));
}

// The coordinate sequences of an ogrinfo geometry ("POLYGON ((x y,...),(...))"), as written.
std::vector<std::vector<std::pair<double, double>>> OgrSequences(const std::string& Geometry) {
  std::vector<std::vector<std::pair<double, double>>> r;
  const std::regex inner(R"(\(([^()]*)\))");
  for (auto it = std::sregex_iterator(Geometry.begin(), Geometry.end(), inner); it != std::sregex_iterator(); ++it) {
    r.emplace_back();
    std::istringstream in(it->str(1));
    std::string pair;
    while (std::getline(in, pair, ',')) {
      const std::vector<double> xy = dgntest::Numbers(pair);
      if (xy.size() >= 2) r.back().push_back({xy[0], xy[1]});
    }
  }
  return r;
}

Ref<IGrfObject> StyledLine(std::uint16_t Level, int Color, double Width, TMCDashStyle Dash, const TDynCoordFArray& C) {
  Ref<IGrfObject> o = Line(Level, Color, C);
  auto* l = dynamic_cast<TObjLine*>(o.get());
  TLineDisplayRec d = l->DisplayRec();
  d.LineWidth = {Width, muPixel};
  d.LineDashStyle = Dash;
  l->SetDisplayRec(d);
  return o;
}

// Objects of a table written each with its own database link, on both routes of the writer and in
// both quadrants: GDAL's ogrinfo finds every object by its link (EntityNum and MSLink) with the
// element types, level, colour, weight, line style and text it was written with, and every vertex
// of its lines and contours within a millimetre.
TEST_F(ObjectsTest, OgrinfoShowsEachObjectWithItsSymbologyLinkAndVertices) {
  if (!dgntest::HaveTool("ogrinfo")) GTEST_SKIP() << "ogrinfo is missing";
  objtestkit::TRegistry registry;  // the recording canvas draws through the paint manager
  InstallGrfObjectFactory();
  struct Case {
    const char* Name;
    Ref<IGrfObject> Object;
    std::set<std::string> Types;  // the element types ogrinfo shows of it
    std::string Level, Color, Weight, LineStyle;  // empty: not compared
    std::string Text;  // the texts of its features, a line each
    std::vector<TDynCoordFArray> Vertices;  // its lines and contours
    bool Canvas;  // written on the recording canvas's route as well
    // An ellipse or arc: its centre, its half axes along the map's Y and X, and the ends ogrinfo's
    // line of points begins and ends at.
    TMapCoordF Centre{}, Axes{}, From{}, To{};
  };
  const TDynCoordFArray polyline = {{-744000.125, -1043000.25}, {-744010.5, -1043020.75}, {-744030.001, -1043005.999}};
  const TDynCoordFArray dashed = {{-744100, -1043100}, {-744100, -1043160.5}};
  const TDynCoordFArray long150 = Circle(-744200, -1043200, 30, 150);
  const TDynCoordFArray ring = Circle(-744300, -1043300, 20, 8);
  const TDynCoordFArray outer = Circle(-744400, -1043400, 50, 40);
  const TDynCoordFArray hole = Circle(-744400, -1043400, 5, 8);
  Ref<tObjArea> area(new tObjArea());
  area->SetLevel(20);
  TAreaDisplayRec ad = area->AreaDisplay();
  ad.FillingMode = dmStandard;
  ad.FillingFgColor = 2;
  ad.OutlineMode = dmNone;
  area->SetAreaDisplay(ad);
  area->ElementAdd(ring);
  Ref<tObjArea> holed(new tObjArea());
  holed->SetLevel(10);
  holed->SetAreaDisplay(ad);
  holed->ElementAdd(hole);
  holed->ElementAdd(outer);
  Ref<tObjEllipse> ellipse(new tObjEllipse());
  ellipse->SetLevel(20);
  ellipse->SetOrigin({-744500, -1043500});
  ellipse->SetLockAxes(false);
  ellipse->SetAxisB(8);
  ellipse->SetAxisA(4);
  Ref<tObjArc> arc(new tObjArc());
  arc->SetLevel(10);
  arc->SetOrigin({-744600, -1043600});
  arc->SetAxisB(6);
  arc->SetStartAngle(0);
  arc->SetEndAngle(std::numbers::pi / 2);
  Ref<TObjText> text(new TObjText());
  text->SetLevel(20);
  text->SetText("Jírovec maďal");
  text->SetOrigin({-744700, -1043700});
  TTextDisplay td = text->TextDisplay();
  td.Height = {3, muMeter};
  td.FillingColor = 0;
  text->SetTextDisplay(td);
  Ref<TObjText> lines(new TObjText());
  lines->SetLevel(20);
  lines->SetText("Lípa\nmalolistá");
  lines->SetOrigin({-744800, -1043800});
  lines->SetTextDisplay(td);
  const TDynCoordFArray member = {{-744900, -1043900}, {-744910.25, -1043905.5}};
  Ref<tObjGroup> group(new tObjGroup());
  group->SetLevel(10);
  group->ObjectAdd(StyledLine(10, 0, 3, dsSolid, member));
  // Red is colour 3 of the standard table, green 2, blue 1; a width of 1 pixel is weight 0.
  const std::vector<Case> cases = {
      {"line", StyledLine(10, 0, 3, dsSolid, polyline), {"4"}, "2", "3", "3", "0", "", {polyline}, true},
      {"dashed line", StyledLine(20, 1, 5, dsDash, dashed), {"4"}, "5", "2", "5", "3", "", {dashed}, true},
      {"line of 150 vertices", StyledLine(30, 2, 1, dsDashDot, long150), {"12"}, "1", "1", "0", "7", "", {long150}, false},
      {"area", Ref<IGrfObject>(area.get()), {"6"}, "5", "1", "", "", "", {ring}, false},
      {"area with a hole", Ref<IGrfObject>(holed.get()), {"6"}, "2", "1", "", "", "", {outer, hole}, false},
      {"ellipse", Ref<IGrfObject>(ellipse.get()), {"15"}, "5", "", "", "", "", {}, false,
       {-744500, -1043500}, {8, 4}, {-744508, -1043500}, {-744508, -1043500}},
      // A quarter turn from the map's Y axis to its X axis.
      {"arc", Ref<IGrfObject>(arc.get()), {"16"}, "2", "", "", "", "", {}, false,
       {-744600, -1043600}, {6, 6}, {-744594, -1043600}, {-744600, -1043594}},
      {"text", Ref<IGrfObject>(text.get()), {"17"}, "5", "3", "", "", "Jírovec maďal", {}, true},
      {"text of two lines", Ref<IGrfObject>(lines.get()), {"17"}, "5", "3", "", "", "Lípa\nmalolistá", {}, true},
      {"group", Ref<IGrfObject>(group.get()), {"4"}, "2", "3", "3", "0", "", {member}, false},
  };
  for (const bool canvas : {false, true})
    for (TCoordKind k : {ckPositive, ckNegative}) {
      SCOPED_TRACE(std::string(canvas ? "recording canvas" : "direct") + (k == ckPositive ? ", first quadrant" : ", third quadrant"));
      const auto path = Dir / ("linked" + std::to_string(canvas) + std::to_string(k) + ".dgn");
      std::vector<std::string> skipped;
      {
        tDgnWriter w(path.string());
        w.CoordKind = k;
        w.ObjToCell = canvas;
        w.LevelLinks.push_back({{10, "Stromy"}, 0, 2, ""});
        w.LevelLinks.push_back({{20, "Keře"}, 0, 5, ""});
        w.OnProgressError = [&](const std::string& L) { skipped.push_back(L); };
        // Object i (from 0) is row 100 + i of table 4 + i.
        std::map<const IGrfObject*, std::size_t> index;
        for (std::size_t i = 0; i < cases.size(); ++i) index[cases[i].Object.get()] = i;
        w.GetDbLink = [&](const Ref<IGrfObject>& O, tDbLinkParam& L) {
          const auto it = index.find(O.get());
          if (it == index.end()) return false;
          L = {4, 0, static_cast<std::uint16_t>(4 + it->second), static_cast<std::uint32_t>(100 + it->second)};
          return true;
        };
        std::string e;
        ASSERT_TRUE(w.WriteFileHdr(e)) << e;
        TPalette pal;
        SetStandardDgnPalette(pal);
        ASSERT_TRUE(w.WritePalette(pal, 0, e)) << e;
        ASSERT_TRUE(w.WriteLevels(e)) << e;
        TGrfDrawCfg cfg;
        cfg.Palette = Ref<IObjPalette>(new TestPalette());
        for (const Case& c : cases)
          if (!canvas || c.Canvas) {
            ASSERT_TRUE(w.WriteObject(c.Object, cfg, e)) << c.Name << ": " << e;
          }
        ASSERT_TRUE(w.Close());
      }
          EXPECT_TRUE(skipped.empty()) << skipped.front();
      int status = 0;
      const std::string out = dgntest::RunCommand("ogrinfo -ro -al " + path.string(), status);
      ASSERT_EQ(status, 0) << out;
      const auto features = dgntest::OgrFeatures(out);
      const double s = k == ckPositive ? 1 : -1;
      for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        if (canvas && !c.Canvas) continue;
        SCOPED_TRACE(c.Name);
        std::vector<const dgntest::OgrFeature*> mine;
        for (const auto& f : features)
          if (f.Fields.count("MSLink") && f.Fields.at("MSLink") == std::to_string(100 + i)) mine.push_back(&f);
        ASSERT_FALSE(mine.empty()) << out;
        std::vector<std::vector<std::pair<double, double>>> sequences;
        std::string texts;
        for (const dgntest::OgrFeature* f : mine) {
          EXPECT_EQ(f->Fields.at("EntityNum"), std::to_string(4 + i));
          EXPECT_TRUE(c.Types.count(f->Fields.at("Type"))) << "type " << f->Fields.at("Type");
          for (const auto& [field, want] : {std::pair{"Level", c.Level}, std::pair{"ColorIndex", c.Color},
                                            std::pair{"Weight", c.Weight}, std::pair{"LineStyle", c.LineStyle}})
            if (!want.empty()) {
              EXPECT_EQ(f->Fields.at(field), want) << field;
            }
          if (!c.Text.empty()) texts += (texts.empty() ? "" : "\n") + f->Fields.at("Text");
          const auto parts = OgrSequences(f->Geometry);
          sequences.insert(sequences.end(), parts.begin(), parts.end());
          // A complex chain shows as the lines it was split into, each beginning where the one
          // before ended: joined, they are the line.
          if (f->Geometry.rfind("MULTILINESTRING", 0) == 0 && parts.size() > 1) {
            std::vector<std::pair<double, double>> joined = parts[0];
            for (std::size_t j = 1; j < parts.size(); ++j)
              joined.insert(joined.end(), parts[j].begin() + (parts[j].front() == joined.back() ? 1 : 0), parts[j].end());
            sequences.push_back(std::move(joined));
          }
        }
        // A contour, a line or a text line each is a feature of its own.
        EXPECT_EQ(mine.size(), c.Text.empty() ? std::max<std::size_t>(1, c.Vertices.size())
                                              : static_cast<std::size_t>(std::count(c.Text.begin(), c.Text.end(), '\n') + 1));
        EXPECT_EQ(texts, Utf8ToCp1250(c.Text));
        if (c.Axes.Y > 0) {
          ASSERT_EQ(sequences.size(), 1u);
          const auto& points = sequences[0];
          ASSERT_GE(points.size(), 10u);
          for (const auto& [x, y] : points) {
            const double u = (s * x - c.Centre.Y) / c.Axes.Y, v = (s * y - c.Centre.X) / c.Axes.X;
            EXPECT_NEAR(std::sqrt(u * u + v * v), 1, 0.001 / c.Axes.Y) << x << " " << y;
          }
          EXPECT_NEAR(s * points.front().first, c.From.Y, 0.001);
          EXPECT_NEAR(s * points.front().second, c.From.X, 0.001);
          EXPECT_NEAR(s * points.back().first, c.To.Y, 0.001);
          EXPECT_NEAR(s * points.back().second, c.To.X, 0.001);
        }
        // Design X is map Y; the third quadrant turns both signs. A closed contour repeats its
        // first vertex.
        for (const TDynCoordFArray& want : c.Vertices) {
          bool found = false;
          for (const auto& got : sequences) {
            if (got.size() != want.size() && got.size() != want.size() + 1) continue;
            bool same = true;
            for (std::size_t v = 0; v < got.size() && same; ++v) {
              const TMapCoordF& p = want[v % want.size()];
              same = std::fabs(got[v].first - s * p.Y) <= 0.001 && std::fabs(got[v].second - s * p.X) <= 0.001;
            }
            found |= same;
          }
          EXPECT_TRUE(found) << "no sequence of " << want.size() << " vertices within 1 mm\n" << out;
        }
      }
    }
}

// The database linkage is each writer's own: a run with links leaves nothing on the elements of
// the next run without them, and a second run with links counts its own.
TEST_F(ObjectsTest, TheLinksOfOneRunReachNoOtherRun) {
  const auto links = [&](const std::filesystem::path& P, bool Linked) {
    {
      tDgnWriter w(P.string());
      w.OnProgressError = [](const std::string&) {};  // the point at zero and the picture
      std::uint32_t next = 0;
      if (Linked)
        w.GetDbLink = [&](const Ref<IGrfObject>&, tDbLinkParam& L) {
          L = {4, 0, 9, ++next};
          return true;
        };
      std::string e;
      EXPECT_TRUE(w.WriteFileHdr(e)) << e;
      TGrfDrawCfg cfg;
      cfg.Palette = Ref<IObjPalette>(new TestPalette());
      for (const auto& o : Objects()) EXPECT_TRUE(w.WriteObject(o, cfg, e)) << e;
      EXPECT_TRUE(w.Close());
    }
    std::vector<std::uint32_t> r;  // the link of each element the walk delivers, 0 for none
    std::function<void(tDgnElement*)> walk = [&](tDgnElement* E) {
      auto* d = dynamic_cast<tDgnDisplayElement*>(E);
      if (!d) return;
      const TDataBase& db = *d->LinkDataBase();
      r.push_back(db.IDDataBaseCount > 0 ? db.IDDataBase[0].LinkNumber : 0);
      if (auto* c = dynamic_cast<tDgnCellHdr2d*>(E))
        for (int i = 0; i < c->ComponentCount(); ++i) walk(c->GetComponent(i));
    };
    std::string e;
    EXPECT_EQ(tDgnReader::Execute(P.string(), rmReadOnly, true, e, [&](tDgnElement* E, float, bool&, const tDgnSettings&) {
                if (E && E->GetElementType() != 9 && E->GetElementType() != 66) walk(E);
              }),
              lrOK);
    return r;
  };
  const std::vector<std::uint32_t> first = links(Dir / "first.dgn", true);
  const std::vector<std::uint32_t> plain = links(Dir / "plain.dgn", false);
  const std::vector<std::uint32_t> again = links(Dir / "again.dgn", true);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(std::count(first.begin(), first.end(), 0u), 0);
  EXPECT_EQ(plain, std::vector<std::uint32_t>(first.size(), 0u));
  EXPECT_EQ(again, first);
}

// A drawing palette of 300 colours: the written table keeps its first 255 after the background;
// an object's colour maps to the nearest colour of the kept ones (the first of equal ones), and an
// index beyond the drawing's palette to the one nearest to black.
TEST_F(ObjectsTest, APaletteOfThreeHundredColoursIsCutTo255AndColoursMapToTheNearest) {
  class Palette300 : public virtual IObjPalette, public virtual TInterfacedObject {
  public:
    TPalette P;
    Palette300() {
      // Entry 0 a dark blue, entries 1 to 254 reds of their own brightness, the rest the red of 250.
      P.push_back({0xFF000005, ""});
      for (std::uint32_t i = 1; i < 255; ++i) P.push_back({0xFF000000 | i << 16, ""});
      while (P.size() < 300) P.push_back({0xFF000000 | 250u << 16, ""});
    }
    int ColorCount() override { return static_cast<int>(P.size()); }
    TARGB GetColor(int Index) override { return P[static_cast<std::size_t>(Index)].Color; }
    TPalette Colors() override { return P; }
    TJivFullName Table() override { return {}; }
  };
  Ref<Palette300> palette(new Palette300());
  struct Case {
    int Color;    // of the drawing's palette
    int Written;  // the element's colour: the kept colour's index (the table's entry after it)
  };
  // Black is nearest to the red of 1 (distance 1), not to the dark blue (distance 25).
  const Case cases[] = {{0, 0}, {1, 1}, {254, 254}, {299, 250}, {400, 1}};
  const auto path = Dir / "palette.dgn";
  {
    tDgnWriter w(path.string());
    std::string e;
    ASSERT_TRUE(w.WriteFileHdr(e)) << e;
    ASSERT_TRUE(w.WritePalette(palette->P, 0xFFFFFFFF, e)) << e;
    TGrfDrawCfg cfg;
    cfg.Palette = Ref<IObjPalette>(palette.get());
    for (const Case& c : cases) ASSERT_TRUE(w.WriteObject(Line(10, c.Color, {{-744000, -1043000}, {-744010, -1043010}}), cfg, e)) << e;
    ASSERT_TRUE(w.Close());
  }
  EXPECT_EQ(palette->P.size(), 300u);
  std::vector<int> written;
  TPalette table;
  std::string e;
  ASSERT_EQ(tDgnReader::Execute(path.string(), rmReadOnly, true, e,
                                [&](tDgnElement* E, float, bool&, const tDgnSettings&) {
                                  if (auto* t = dynamic_cast<tDgnColorPalette*>(E)) table = t->ConvertNonVisual();
                                  if (auto* l = dynamic_cast<tDgnLineString2d*>(E)) written.push_back(l->DisplayHdr().Symbology.Color);
                                }),
            lrOK)
      << e;
  std::vector<int> want;
  for (const Case& c : cases) want.push_back(c.Written);
  EXPECT_EQ(written, want);
  ASSERT_EQ(table.size(), 256u);
  for (std::size_t i = 0; i < 255; ++i) EXPECT_EQ(table[i].Color, palette->P[i].Color) << i;
  EXPECT_EQ(table[255].Color, 0xFFFFFFFFu);  // the background
  // GDAL reads each element's colour from the table as written.
  if (!dgntest::HaveTool("ogrinfo")) return;
  int status = 0;
  const std::string out = dgntest::RunCommand("ogrinfo -ro -al " + path.string(), status);
  ASSERT_EQ(status, 0) << out;
  std::vector<std::string> colours, wantColours;
  for (const auto& f : dgntest::OgrFeatures(out)) {
    const std::string& style = f.Fields.at("Style");
    const auto at = style.find("c:#");
    colours.push_back(at == std::string::npos ? style : style.substr(at + 3, 6));
  }
  for (const Case& c : cases) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06x", palette->P[static_cast<std::size_t>(c.Written)].Color & 0xFFFFFFu);
    wantColours.push_back(hex);
  }
  EXPECT_EQ(colours, wantColours) << out;
}

// Which way a point goes: a plain point places its definition as a shared cell instance even when
// the objects go through the recording canvas; one the canvas must draw as it looks (crossed out,
// with attributes of its own), or every point with the option, is written as drawn.
TEST_F(ObjectsTest, APointPlacesItsDefinitionUnlessItMustBeWrittenAsDrawn) {
  objtestkit::TRegistry registry;
  InstallGrfObjectFactory();
  auto* def = new tObjPointDef();
  Ref<IObjPointDef> definition(def);
  def->ObjectAdd(Line(0, 0, {{PointDefOrigin.Y - 1, PointDefOrigin.X}, {PointDefOrigin.Y + 1, PointDefOrigin.X + 0.5}}));
  def->CalcBounds();
  struct Case {
    const char* Name;
    bool ObjToCell, PointToCell;
    std::function<void(TObjPoint&)> Make;
    bool Instance;  // written as a shared cell instance
  };
  const std::vector<Case> cases = {
      {"plain", false, false, [](TObjPoint&) {}, true},
      {"plain, through the canvas", true, false, [](TObjPoint&) {}, true},
      {"every point through the canvas", true, true, [](TObjPoint&) {}, false},
      {"crossed out", true, false, [](TObjPoint& P) {
         TCrossOut c = P.CrossOut();
         c.Kind = ckCross;
         P.SetCrossOut(c);
       }, false},
      {"its own outline colour", true, false, [](TObjPoint& P) {
         TOwnAttribs a = P.OwnAttribs();
         a.UseOutlineColor = true;
         a.OutlineColor = 2;
         P.SetOwnAttribs(a);
       }, false},
      {"crossed out, directly", false, false, [](TObjPoint& P) {
         TCrossOut c = P.CrossOut();
         c.Kind = ckCross;
         P.SetCrossOut(c);
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ref<TObjPoint> point(new TObjPoint());
    point->SetLevel(10);
    point->SetDefNumber(7);
    point->SetOrigin({-744700, -1043700});
    c.Make(*point);
    const Written w = WriteWith(Dir / "point.dgn", [&](tDgnWriter& W) {
      W.ObjToCell = c.ObjToCell;
      W.PointToCell = c.PointToCell;
      W.GetPointDef = [&](const Ref<IGrfObject>&, const TGrfDrawCfg&, tDgnPointDefSource& S) {
        S = {definition, "LIPA", "zelen", "defs"};
        return true;
      };
    }, {Ref<IGrfObject>(point.get())},
    // The map draws a point whose definition it does not know as a marked square.
    [](TGrfDrawCfg& Cfg) { Cfg.Obj.ShowUnknownPointDef = true; });
    EXPECT_TRUE(w.Skipped.empty()) << w.Skipped.front();
    const bool instance = std::find(w.Kinds.begin(), w.Kinds.end(), 35) != w.Kinds.end();
    EXPECT_EQ(instance, c.Instance);
    // Drawn, the point is the lines the map draws for it.
    if (!c.Instance) {
      EXPECT_NE(std::find(w.Kinds.begin(), w.Kinds.end(), 4), w.Kinds.end());
    }
  }
}

// Wire frame: every outline a solid line of one pixel (weight 0), no area filled; as GDAL's
// ogrinfo reads it, against the same objects written as they are.
TEST_F(ObjectsTest, AWireFrameHasOnlyThinSolidOutlines) {
  if (!dgntest::HaveTool("ogrinfo")) GTEST_SKIP() << "ogrinfo is missing";
  Ref<tObjArea> area(new tObjArea());
  area->SetLevel(20);
  TAreaDisplayRec ad = area->AreaDisplay();
  ad.FillingMode = dmStandard;
  ad.FillingFgColor = 2;
  ad.OutlineMode = dmStandard;
  ad.OutlineColor = 0;
  ad.OutlineWidth = {4, muPixel};
  ad.OutlineDashStyle = dsDash;
  area->SetAreaDisplay(ad);
  area->ElementAdd(Circle(-744300, -1043300, 20, 8));
  const std::vector<Ref<IGrfObject>> objects = {StyledLine(10, 0, 5, dsDash, {{-744000, -1043000}, {-744010, -1043020}}),
                                                Ref<IGrfObject>(area.get())};
  struct Case {
    bool WireFrame;
    std::vector<std::string> Weights, Styles;
    bool Filled;
  };
  for (const Case& c : {Case{false, {"5", "4"}, {"3", "3"}, true}, Case{true, {"0", "0"}, {"0", "0"}, false}}) {
    SCOPED_TRACE(c.WireFrame ? "wire frame" : "as drawn");
    const auto path = Dir / ("wire" + std::to_string(c.WireFrame) + ".dgn");
    {
      tDgnWriter w(path.string());
      w.WireFrame = c.WireFrame;
      std::string e;
      ASSERT_TRUE(w.WriteFileHdr(e)) << e;
      TPalette pal;
      SetStandardDgnPalette(pal);
      ASSERT_TRUE(w.WritePalette(pal, 0, e)) << e;
      TGrfDrawCfg cfg;
      cfg.Palette = Ref<IObjPalette>(new TestPalette());
      for (const auto& o : objects) ASSERT_TRUE(w.WriteObject(o, cfg, e)) << e;
      ASSERT_TRUE(w.Close());
    }
    int status = 0;
    const std::string out = dgntest::RunCommand("ogrinfo -ro -al " + path.string(), status);
    ASSERT_EQ(status, 0) << out;
    std::vector<std::string> weights, styles;
    bool filled = false;
    for (const auto& f : dgntest::OgrFeatures(out)) {
      weights.push_back(f.Fields.at("Weight"));
      styles.push_back(f.Fields.at("LineStyle"));
      filled |= f.Fields.at("Style").find("BRUSH") != std::string::npos;
    }
    EXPECT_EQ(weights, c.Weights) << out;
    EXPECT_EQ(styles, c.Styles) << out;
    EXPECT_EQ(filled, c.Filled) << out;
  }
}

}  // namespace
}  // namespace korvi
