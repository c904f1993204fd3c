// The measuring mode driven through a map window offscreen with real mouse events and a clock of
// its own: points by clicks and snaps, insertion on a segment, dragging, frame selection,
// deletion, the undo memory with its captions, the tones, the hand-over of the line, and the
// measured lengths and areas against GEOS (geosop) on the same geometry.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ViewModeKit.h"
#include "base/R_Conv.h"
#include "config/M_Sound.h"
#include "mapview/T_MapCanvasGdi.h"
#include "modes/O_Measure.h"
#include "modes/O_View.h"
#include "objects/T_ObjLine.h"

namespace korvi {
namespace {

using namespace modekit;

const TMapCoordF MeasureMiddle{737500, 1042500};

// The output of geosop, trimmed; empty when the tool is missing.
std::string MeasureGeosop(const std::string& Args) {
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

std::string MeasureWkt(const TDynCoordFArray& P, bool Ring) {
  std::string s = Ring ? "POLYGON((" : "LINESTRING(";
  char buf[80];
  for (size_t i = 0; i <= P.size(); ++i) {
    if (i == P.size() && !Ring) break;
    const TMapCoordF& p = P[i % P.size()];
    std::snprintf(buf, sizeof buf, "%s%.6f %.6f", i ? ", " : "", p.Y, p.X);
    s += buf;
  }
  return s + (Ring ? "))" : ")");
}

// geosop prints six significant digits: its figure is checked to 1 mm (1 mm²) or to the last of
// those digits, whichever is coarser.
double GeosPrintedTolerance(double Value, double Least) {
  const double digit = std::pow(10.0, std::floor(std::log10(std::fabs(Value))) - 5);
  return std::max(Least, digit / 2);
}

class Measure : public TModeFixture {
protected:
  void SetUp() override {
    TModeFixture::SetUp();
    RegisterViewModes(*Modes);
    W = OpenWindow(400, 300);
    Pr = W->GetProjection();
    ASSERT_TRUE(Modes->ModeActivate(omMeasureDistance));
    M = dynamic_cast<TOmMeasureDistance*>(Modes->Top().get());
    M->ClockMs = [this] { return Clock; };
  }
  // A click: press and release at one place, quickly.
  void Click(QPoint P, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    Press(W, P, Qt::LeftButton, Mods);
    Clock += 50;
    Release(W, P, Qt::LeftButton, Mods);
    Clock += 500;
  }
  TMapCoordF At(QPoint P) { return Pr->TransformW2R(P); }

  TMapWindow* W = nullptr;
  Ref<IMapProjection> Pr;
  TOmMeasureDistance* M = nullptr;
  double Clock = 1000;
};

TEST_F(Measure, ClicksAddPointsWithStepsThatUndoAndRedo) {
  const QPoint clicks[] = {{50, 50}, {150, 60}, {200, 200}, {60, 220}};
  for (QPoint p : clicks) Click(p);
  ASSERT_EQ(M->GetPoints().size(), 4u);
  EXPECT_NEAR(M->GetPoints()[2].Y, At(clicks[2]).Y, 1e-9);
  EXPECT_EQ(Sound->Beeps, std::vector<TBeepType>(4, btInsertPoint));
  EXPECT_EQ(Modes->UndoCaption(), "přidat nový bod");
  Modes->Undo();
  EXPECT_EQ(M->GetPoints().size(), 3u);
  EXPECT_TRUE(M->CanRedo());
  EXPECT_EQ(M->RedoCaption(), "přidat nový bod");
  Modes->Redo();
  EXPECT_EQ(M->GetPoints().size(), 4u);
  Modes->Undo();
  Modes->Undo();
  Click({300, 100});  // a new step drops what could be redone
  EXPECT_FALSE(M->CanRedo());
  EXPECT_EQ(M->GetPoints().size(), 3u);
  for (int i = 0; i < 3; ++i) Modes->Undo();
  EXPECT_TRUE(M->GetPoints().empty());
  EXPECT_FALSE(M->CanUndo());
  EXPECT_EQ(M->UndoCaption(), "");
}

TEST_F(Measure, APressOnASegmentInsertsTheFootAndADragMovesIt) {
  Click({100, 100});
  Click({300, 100});
  Press(W, {200, 102});  // 2 px off the segment: within the 5 px radius
  ASSERT_EQ(M->GetPoints().size(), 3u);
  EXPECT_NEAR(M->GetPoints()[1].X, At({200, 100}).X, 1e-6) << "the foot of the perpendicular";
  EXPECT_EQ(M->Selection(), std::vector<int>{1});
  MoveTo(W, {200, 160});
  Release(W, {200, 160});
  EXPECT_NEAR(M->GetPoints()[1].X, At({200, 160}).X, 1e-6);
  EXPECT_EQ(M->UndoCaption(), "vložit bod");
  EXPECT_EQ(Sound->Beeps.back(), btInsertPoint);
  // A drag that ends on another vertex snaps onto it.
  Press(W, {200, 160});
  MoveTo(W, {250, 130});
  MoveTo(W, {302, 101});
  Release(W, {302, 101});
  EXPECT_EQ(M->GetPoints()[1], M->GetPoints()[2]);
}

TEST_F(Measure, ADoubleClickOnAVertexDeletesItInOneStep) {
  Click({100, 100});
  Click({200, 100});
  Click({300, 200});
  const int steps = M->MemoryIndex();
  // The first click of the double click selects the vertex, the second press deletes it.
  Press(W, {200, 100});
  Release(W, {200, 100});
  viewkit::Mouse(W, QEvent::MouseButtonDblClick, {200, 100}, Qt::LeftButton, Qt::LeftButton);
  Release(W, {200, 100});
  ASSERT_EQ(M->GetPoints().size(), 2u);
  EXPECT_NEAR(M->GetPoints()[1].Y, At({300, 200}).Y, 1e-9);
  EXPECT_EQ(M->MemoryIndex(), steps + 1) << "the selecting click's step was replaced";
  EXPECT_EQ(M->UndoCaption(), "vymazat vybrané body");
  Modes->Undo();
  EXPECT_EQ(M->GetPoints().size(), 3u);
}

TEST_F(Measure, AClickOnEmptyMapWithASelectionOnlyClearsIt) {
  Click({100, 100});
  Click({200, 100});
  Click({200, 100});  // on the vertex: selects it
  EXPECT_EQ(M->Selection(), std::vector<int>{1});
  Click({300, 250});
  EXPECT_TRUE(M->Selection().empty());
  EXPECT_EQ(M->GetPoints().size(), 2u) << "no point added";
  Click({300, 250});
  EXPECT_EQ(M->GetPoints().size(), 3u);
}

TEST_F(Measure, AQuickPressAndReleaseWithMovementAddsAPointASlowDragSelectsByFrame) {
  Click({100, 100});
  Click({140, 120});
  Click({300, 250});
  // Quick: within 150 ms, even though the pointer moved.
  Press(W, {60, 60});
  Clock += 100;
  MoveTo(W, {160, 140});
  Release(W, {160, 140});
  EXPECT_EQ(M->GetPoints().size(), 4u);
  EXPECT_NEAR(M->GetPoints()[3].Y, At({60, 60}).Y, 1e-9) << "the press point is added";
  Clock += 500;
  // Slow: a frame around the first two vertices.
  Press(W, {80, 90});
  Clock += 200;
  MoveTo(W, {100, 110});
  MoveTo(W, {160, 140});
  Release(W, {160, 140});
  EXPECT_EQ(M->GetPoints().size(), 4u);
  EXPECT_EQ(M->Selection(), (std::vector<int>{0, 1})) << "the vertices inside the frame";
  M->DeleteSelect();
  EXPECT_EQ(M->GetPoints().size(), 2u);
  EXPECT_EQ(M->UndoCaption(), "vymazat vybrané body");
  EXPECT_EQ(Sound->Beeps.back(), btDeletePoint);
}

TEST_F(Measure, SnappingTheSamePointTwiceAddsItOnceAndNamesHowItCame) {
  const TMapCoordF p{MeasureMiddle.Y + 3.25, MeasureMiddle.X - 7.5};
  M->SnapTo(W, p, stClick, {});
  M->SnapTo(W, p, stClick, {});
  EXPECT_EQ(M->GetPoints().size(), 1u);
  M->SnapTo(W, {p.Y + 1, p.X}, stPrecissionInput, {});
  EXPECT_EQ(M->GetPoints().size(), 2u);
  EXPECT_EQ(M->UndoCaption(), "přesné zadání");
  // A right-button press snaps instead of reaching the mode.
  Press(W, {10, 10}, Qt::RightButton);
  Release(W, {10, 10}, Qt::RightButton);
  EXPECT_EQ(Modes->SnapClicks.size(), 1u);
  EXPECT_EQ(M->GetPoints().size(), 2u);
  EXPECT_EQ(M->CanSnap() & (SnapBit(stGrid) | SnapBit(stUnknown)), 0);
}

TEST_F(Measure, EndingHandsTheLineToTheCallbackAcceptedOrNot) {
  for (bool accept : {false, true}) {
    if (!Modes->Top()) {
      ASSERT_TRUE(Modes->ModeActivate(omMeasureDistance));
      M = dynamic_cast<TOmMeasureDistance*>(Modes->Top().get());
    }
    bool called = false, ok = true;
    TLines got;
    M->SetCallBack([&](TDBAction, bool Ok, const Ref<IGrfObject>& Obj) {
      called = true;
      ok = Ok;
      got = dynamic_cast<TObjLine*>(Obj.get())->Elements();
    });
    M->SetAllowAccept(true);
    EXPECT_FALSE(M->CanAccept()) << "nothing to hand over yet";
    M->SetPoints({{MeasureMiddle.Y, MeasureMiddle.X}, {MeasureMiddle.Y + 10, MeasureMiddle.X + 5}});
    EXPECT_FALSE(M->CanUndo()) << "given points start the memory";
    ASSERT_TRUE(M->CanAccept());
    if (accept)
      Modes->Accept();
    else
      ASSERT_TRUE(Modes->ModeDeactivate(omMeasureDistance));
    EXPECT_TRUE(called);
    EXPECT_EQ(ok, accept);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].size(), 2u);
  }
}

TEST_F(Measure, UnderAnotherModeItKeepsItsPointsAndPaintsFaded) {
  Click({100, 100});
  Click({300, 200});
  ASSERT_TRUE(Modes->ModeActivate(omZoom));
  EXPECT_FALSE(M->Active());
  QImage faded(400, 300, QImage::Format_ARGB32_Premultiplied);
  faded.fill(0xFFFFFFFF);
  {
    auto c = MakeRef<TMapCanvasGdi>(faded);
    c->Projection()->SetProjection(Pr);
    M->WindowPaint(W, c);
  }
  const QRgb vertex = faded.pixel(Pr->TransformR2W(M->GetPoints()[1]));
  EXPECT_GT(qGreen(vertex), 100) << "red at a third of its strength over white";
  ASSERT_TRUE(Modes->ModeDeactivate(omZoom));
  EXPECT_TRUE(M->Active());
  EXPECT_EQ(M->GetPoints().size(), 2u);
  QImage full(400, 300, QImage::Format_ARGB32_Premultiplied);
  full.fill(0xFFFFFFFF);
  {
    auto c = MakeRef<TMapCanvasGdi>(full);
    c->Projection()->SetProjection(Pr);
    M->WindowPaint(W, c);
  }
  EXPECT_EQ(QColor(full.pixel(Pr->TransformR2W(M->GetPoints()[1]))).rgb(), QColor(255, 0, 0).rgb());
}

TEST_F(Measure, LabelsFollowTheChosenSizeAndNoneDrawsOnlyTheLine) {
  M->SetPoints({At({50, 150}), At({350, 150})});
  const auto paint = [&] {
    QImage img(400, 300, QImage::Format_ARGB32_Premultiplied);
    img.fill(0xFFFFFFFF);
    auto c = MakeRef<TMapCanvasGdi>(img);
    c->Projection()->SetProjection(Pr);
    M->WindowPaint(W, c);
    c.reset();
    int dark = 0;
    for (int y = 100; y < 200; ++y)
      for (int x = 120; x < 280; ++x) dark += qGray(img.pixel(x, y)) < 80 && qBlue(img.pixel(x, y)) < 200;
    return dark;
  };
  M->SetShowSize(ssNone);
  EXPECT_EQ(paint(), 0) << "the line is blue; no letters";
  M->SetShowSize(ssLarge);
  const int large = paint();
  M->SetShowSize(ssSmall);
  const int small = paint();
  EXPECT_GT(small, 0);
  EXPECT_GT(large, small);
}

// A canvas that notes the texts drawn and the colour each was drawn in.
class TLabelCanvas : public TMapCanvasGdi {
public:
  using TMapCanvasGdi::TMapCanvasGdi;
  void DrawString(const TMapCoordF& P, float Rotation, float Proportion, float Skew, const std::string& Text) override {
    Texts.push_back(Text);
    Colors.push_back(GetFont()->FillingColor());
    Angles.push_back(Rotation);
    TMapCanvasGdi::DrawString(P, Rotation, Proportion, Skew, Text);
  }
  std::vector<std::string> Texts;
  std::vector<TARGB> Colors;
  std::vector<float> Angles;
};

TEST_F(Measure, EveryLabelAndTotalReadsUprightWhicheverWayTheSegmentRuns) {
  // The readable half: from below or from the right.
  EXPECT_TRUE(MeasureTextReadable(3 * Pi / 2, 0));
  EXPECT_TRUE(MeasureTextReadable(0.1, 0));
  EXPECT_FALSE(MeasureTextReadable(Pi / 2 + 0.1, 0));
  EXPECT_TRUE(MeasureTextReadable(Pi / 2 + 0.1, Pi));
  // Segments of 120 pixels from the window's centre in eight directions.
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    const double a = k * Pi / 4;
    M->SetPoints({At({200, 150}), At({static_cast<int>(std::lround(200 + 120 * std::cos(a))), static_cast<int>(std::lround(150 + 120 * std::sin(a)))})});
    QImage img(400, 300, QImage::Format_ARGB32_Premultiplied);
    img.fill(0xFFFFFFFF);
    auto c = MakeRef<TLabelCanvas>(img);
    c->Projection()->SetProjection(Pr);
    M->WindowPaint(W, c);
    ASSERT_EQ(c->Angles.size(), 2u) << "the segment's length and the total";
    for (float angle : c->Angles) EXPECT_TRUE(MeasureTextReadable(angle, Pr->Rotation())) << angle;
  }
}

TEST_F(Measure, ShortSegmentsGoWithoutTheirLabelsAndTheLastTotalIsRed) {
  // Segments of 300, 15 and 30 pixels along the window's x axis.
  const TDynCoordFArray pts = {At({40, 150}), At({340, 150}), At({355, 150}), At({385, 150})};
  M->SetPoints(pts);
  QImage img(400, 300, QImage::Format_ARGB32_Premultiplied);
  img.fill(0xFFFFFFFF);
  auto c = MakeRef<TLabelCanvas>(img);
  c->Projection()->SetProjection(Pr);
  M->WindowPaint(W, c);
  const double px = Pr->OnePixelSize();
  const auto metres = [](double V) { return FormatNumber(V, 1, true) + " m"; };
  const std::vector<std::string> want = {
      metres(300 * px), metres(300 * px),  // the first segment and the total at its end
      metres(345 * px),                    // 30 px: too short for its label, long enough for the total
  };
  EXPECT_EQ(c->Texts, want) << "15 px: no label at all";
  ASSERT_EQ(c->Colors.size(), 3u);
  EXPECT_EQ(c->Colors[1], 0xFF000000u);
  EXPECT_EQ(c->Colors[2], 0xFFFF0000u) << "the total at the last point";
}

TEST_F(Measure, ShowSizeIsKeptInTheModesSection) {
  M->SetShowSize(ssLarge);
  ASSERT_TRUE(Modes->ModeDeactivate(omMeasureDistance));
  EXPECT_EQ(Modes->Cfg->ReadInteger("OperatingModes\\TOmMeasureDistance", "ShowSize", -1), ssLarge);
  ASSERT_TRUE(Modes->ModeActivate(omMeasureDistance));
  EXPECT_EQ(dynamic_cast<TOmMeasureDistance*>(Modes->Top().get())->GetShowSize(), ssLarge);
}

// --- figures ------------------------------------------------------------------------------------

TEST(MeasureFigures, FixedCases) {
  struct Case {
    const char* Name;
    TDynCoordFArray Points;
    double Last, Length, Area, Perimeter;
  } const cases[] = {
      {"one point", {{737500, 1042500}}, 0, 0, 0, 0},
      {"two points", {{737500, 1042500}, {737503, 1042504}}, 5, 5, 0, 0},
      {"a 3-4-5 triangle", {{737500, 1042500}, {737503, 1042504}, {737506, 1042500}}, 5, 10, 12, 16},
      {"a square metre in millimetres",
       {{737500.001, 1042500.001}, {737501.001, 1042500.001}, {737501.001, 1042501.001}, {737500.001, 1042501.001}},
       1, 3, 1, 4},
  };
  for (const Case& c : cases) {
    const TMeasureInfo i = MeasureInfo(c.Points);
    EXPECT_EQ(i.Count, static_cast<int>(c.Points.size())) << c.Name;
    EXPECT_NEAR(i.LastSegment, c.Last, 1e-9) << c.Name;
    EXPECT_NEAR(i.Length, c.Length, 1e-9) << c.Name;
    EXPECT_NEAR(i.Area, c.Area, 1e-6) << c.Name;
    EXPECT_NEAR(i.Perimeter, c.Perimeter, 1e-9) << c.Name;
  }
}

TEST_F(Measure, ClickedPolylinesAndPolygonsAgreeWithGeos) {
  if (MeasureGeosop("-a \"POINT(1 1)\" -f txt area").empty()) GTEST_SKIP() << "geosop is missing";
  // Clicked at three view scales: a tree pit (under a square metre), a lawn, a park.
  struct Case {
    double Scale;
    std::vector<QPoint> Clicks;
  } const cases[] = {
      {5, {{60, 40}, {310, 70}, {350, 260}, {120, 230}, {200, 150}}},
      {500, {{30, 30}, {370, 40}, {360, 280}, {40, 250}}},
      {2000, {{20, 200}, {100, 20}, {380, 60}, {300, 290}, {150, 150}, {90, 280}}},
  };
  for (const Case& c : cases) {
    Pr->SetProjection(96, MeasureMiddle, c.Scale, 0.3f);
    W->RedrawMap();
    M->SetPoints({});
    for (QPoint p : c.Clicks) Click(p);
    // With undo: the last point taken back, then put again by redo.
    for (bool undone : {false, true}) {
      if (undone) Modes->Undo();
      const TDynCoordFArray pts = M->GetPoints();
      ASSERT_EQ(pts.size(), c.Clicks.size() - (undone ? 1 : 0));
      const TMeasureInfo info = MeasureInfo(pts);
      const double length = std::stod(MeasureGeosop("-a \"" + MeasureWkt(pts, false) + "\" -f txt length"));
      const double area = std::stod(MeasureGeosop("-a \"" + MeasureWkt(pts, true) + "\" -f txt area"));
      const double perimeter = std::stod(MeasureGeosop("-a \"" + MeasureWkt(pts, true) + "\" -f txt length"));
      EXPECT_NEAR(info.Length, length, GeosPrintedTolerance(length, 0.001)) << c.Scale;
      EXPECT_NEAR(info.Area, area, GeosPrintedTolerance(area, 1e-6)) << c.Scale;
      EXPECT_NEAR(info.Perimeter, perimeter, GeosPrintedTolerance(perimeter, 0.001)) << c.Scale;
    }
    Modes->Redo();
    EXPECT_EQ(M->GetPoints().size(), c.Clicks.size());
  }
}

}  // namespace
}  // namespace korvi
