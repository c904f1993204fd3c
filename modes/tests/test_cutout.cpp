// The map cut-out over a map window offscreen: the frame of a page at a scale, its grips and what a
// press grabs, drags by real mouse events (move, turn with the trim, resize by a corner and by a
// side), the writers with their undo captions, the default frame, the hand-back to the starter's
// callback, the painting (greyed under another mode), and the toolbar's scales and angles, typed
// or chosen.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolBar>

#include <cmath>
#include <numbers>

#include "ViewModeKit.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "mapview/T_MapCanvasOutline.h"
#include "modes/O_CutOut.h"
#include "modes/O_View.h"
#include "modes/Tb_CutOut.h"
#include "rtl/SysUtils.h"

namespace korvi {
namespace {

using namespace modekit;
using MM = TOmCutOutMovingMode;
constexpr double CutOutPi = std::numbers::pi;

// The page of the situation drawings.
constexpr double CutOutPageW = 0.2, CutOutPageH = 0.287;

double CutOutDist(const TMapCoordF& A, const TMapCoordF& B) { return std::hypot(A.Y - B.Y, A.X - B.X); }

TEST(CutOutFrame, ThePageWidthLiesAlongYAndItsHeightAlongXTurnedAboutTheCentre) {
  const TMapCoordF o{737500, 1042500};
  struct TCase {
    const char* Name;
    double Scale;
    float Rotation;
    double SpanY, SpanX;  // of the bounding rectangle
  };
  const TCase cases[] = {
      {"1:1000 upright", 1000, 0, 200, 287},
      {"1:500 upright", 500, 0, 100, 143.5},
      {"a quarter turn swaps the spans", 1000, static_cast<float>(CutOutPi / 2), 287, 200},
      {"half a turn keeps them", 1000, static_cast<float>(CutOutPi), 200, 287},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TDynCoordFArray k = CutOutContour(tOMCutOutRec{c.Scale, c.Rotation, o}, CutOutPageW, CutOutPageH);
    ASSERT_EQ(k.size(), 5u);
    EXPECT_EQ(k[4].Y, k[0].Y);
    EXPECT_EQ(k[4].X, k[0].X);
    // The sides: the page's width, then its height, at the scale.
    EXPECT_NEAR(CutOutDist(k[0], k[1]), CutOutPageW * c.Scale, 1e-6);
    EXPECT_NEAR(CutOutDist(k[1], k[2]), CutOutPageH * c.Scale, 1e-6);
    EXPECT_NEAR(CutOutDist(InterpolateCoord(k[0], k[2], 0.5), o), 0, 1e-6);
    const TMapRectF b = CoordsRect(k, 0);
    // The rotation is a single-precision angle.
    EXPECT_NEAR(b.P2.Y - b.P1.Y, c.SpanY, 1e-4);
    EXPECT_NEAR(b.P2.X - b.P1.X, c.SpanX, 1e-4);
  }
  double s = 7;
  EXPECT_FALSE(CutOutScaleOfExtent(100, 0, s)) << "a page without the side gives no scale";
  EXPECT_EQ(s, 7);
  ASSERT_TRUE(CutOutScaleOfExtent(100, 0.2, s));
  EXPECT_DOUBLE_EQ(s, 500);
}

TEST(CutOutValues, TypedScalesAndAnglesAreReadOrRefused) {
  const TMapScaleRange range{1, 500000};
  struct TScaleCase {
    const char* Text;
    bool Ok;
    double Want;
  };
  const TScaleCase scales[] = {{"2500", true, 2500},       {" 750,5 ", true, 750.5}, {"1000000", true, 500000},
                               {"0,25", true, 1},           {"abc", false, 0},        {"", false, 0},
                               {"1:500", false, 0},         {"12abc", false, 0}};
  for (const TScaleCase& c : scales) {
    SCOPED_TRACE(c.Text);
    double v = -1;
    EXPECT_EQ(CutOutScaleValue(c.Text, range, v), c.Ok);
    if (c.Ok) {
      EXPECT_DOUBLE_EQ(v, c.Want);
    }
  }
  double v = -1;
  EXPECT_FALSE(CutOutScaleValue("0", TMapScaleRange{}, v)) << "no range: a scale of 0 is still no scale";
  EXPECT_FALSE(CutOutScaleValue("-20", TMapScaleRange{}, v));
  struct TAngleCase {
    const char* Text;
    TMapAngleFormat Format;
    bool Ok;
    double Want;
  };
  const TAngleCase angles[] = {{"90", afDeg, true, CutOutPi / 2},      {"-90", afDeg, true, 3 * CutOutPi / 2},
                               {"450", afDeg, true, CutOutPi / 2},     {"100", afGrad, true, CutOutPi / 2},
                               {"3,14159", afRad, true, 3.14159}, {"45°", afDeg, false, 0},
                               {"x", afRad, false, 0}};
  for (const TAngleCase& c : angles) {
    SCOPED_TRACE(c.Text);
    double r = -1;
    EXPECT_EQ(CutOutAngleValue(c.Text, c.Format, r), c.Ok);
    if (c.Ok) {
      EXPECT_NEAR(r, c.Want, 1e-9);
    }
  }
}

// Records the filled polygons with their brush and the marks.
class TCutOutCanvas : public TMapCanvasOutline {
public:
  explicit TCutOutCanvas(const Ref<IMapProjection>& Pr) : TMapCanvasOutline(400, 300) {
    ReplaceProjection(Pr);
    SetBkColor(0xFFFFFFFF);
  }
  void FillPolygon(const TDynCoordFArray& Line) override { Fills.push_back({Line, GetBrush()->FgColor()}); }
  void DrawPoint(const TMapCoordF& P, TARGB Color, TPointType Type, TPointSize Size, int DX, int DY) override {
    Points.push_back({P, Color, Type, Size, DX, DY});
  }
  struct TFill {
    TDynCoordFArray Line;
    TARGB Color;
  };
  struct TPoint {
    TMapCoordF P;
    TARGB Color;
    TPointType Type;
    TPointSize Size;
    int DX, DY;
  };
  std::vector<TFill> Fills;
  std::vector<TPoint> Points;
};

class CutOut : public TModeFixture {
protected:
  void SetUp() override {
    TModeFixture::SetUp();
    RegisterViewModes(*Modes);
    RegisterCutOutMode(*Modes);
    W = OpenWindow(400, 300);
    Pr = W->GetProjection();
    Centre = At({200, 150});
  }
  // The mode started as the situation command starts it: at 1:200 the page is 40 m × 57.4 m,
  // about 151 × 217 pixels round the window's middle.
  TOmCutOut* Start(double Scale = 200, float Rotation = 0) {
    EXPECT_TRUE(Modes->ModeActivate(omCutOut));
    auto* m = dynamic_cast<TOmCutOut*>(Modes->Top().get());
    m->SetPageSize(CutOutPageW, CutOutPageH);
    m->SetDefault(Centre, 250, 0);
    m->SetData(Centre, Scale, Rotation);
    m->SetCallBack([this](bool Ok, const TMapCoordF& O, double S, float R) { Done.push_back({Ok, O, S, R}); });
    m->InitMemory();
    return m;
  }
  TMapCoordF At(QPoint P) { return Pr->TransformW2R(P); }
  QPoint Px(const TMapCoordF& P) { return Pr->TransformR2W(P); }
  void DragTo(QPoint From, QPoint To) {
    MoveTo(W, From, Qt::NoButton);
    Drag(W, From, To);
  }
  double Pixel() { return Pr->OnePixelSize(); }

  struct TDone {
    bool Ok;
    TMapCoordF Origin;
    double Scale;
    float Rotation;
  };
  std::vector<TDone> Done;
  TMapWindow* W = nullptr;
  Ref<IMapProjection> Pr;
  TMapCoordF Centre;
};

TEST_F(CutOut, APressGrabsACornerBeforeASideMiddleTheInsideOrTheOutside) {
  TOmCutOut* m = Start();
  const TDynCoordFArray c = m->FrameContour();
  const double t = 5 * Pixel();
  struct TCase {
    const char* Name;
    TMapCoordF P;
    MM Want;
    int Grip;
    const char* Hint;
  };
  const TMapCoordF mid1 = InterpolateCoord(c[1], c[2], 0.5);
  const TCase cases[] = {
      {"on corner 0", c[0], MM::mmResize, 0, "změna velikosti výřezu"},
      {"just within the radius of corner 2", OffsetCoord(c[2], 0.7 * t, 0), MM::mmResize, 4, "změna velikosti výřezu"},
      {"on the middle of side 1-2", mid1, MM::mmResize, 3, "změna velikosti výřezu"},
      {"on the middle of side 3-0", InterpolateCoord(c[3], c[0], 0.5), MM::mmResize, 7, "změna velikosti výřezu"},
      {"inside", Centre, MM::mmMove, -1, "posun výřezu"},
      {"outside", OffsetCoord(c[0], -10 * t, -10 * t), MM::mmRotation, -1, "natočení výřezu"},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    std::string hint;
    int grip = 9;
    EXPECT_EQ(m->HitTest(W, k.P, hint, grip), k.Want);
    EXPECT_EQ(grip, k.Grip);
    EXPECT_EQ(hint, k.Hint);
  }
  // A frame so small that a corner and the middles of both its sides lie within the radius:
  // the corner wins.
  m->SetScale(10);
  const TDynCoordFArray small = m->FrameContour();
  std::string hint;
  int grip = -1;
  EXPECT_EQ(m->HitTest(W, small[1], hint, grip), MM::mmResize);
  EXPECT_EQ(grip, 2);
  // No frame: nothing to grab.
  m->SetDefault(TMapCoordF{}, 250, 0);
  m->Clear();
  EXPECT_EQ(m->HitTest(W, Centre, hint, grip), MM::mmNone);
  EXPECT_FALSE(m->IsActiveRect());
}

TEST_F(CutOut, DragsMoveTurnAndResizeTheFrameOnlyWhenReleased) {
  TOmCutOut* m = Start();
  // Ten metres to the east: the map's Y grows to the west, so to the east Y falls.
  const QPoint inside = Px(Centre);
  const QPoint east = Px(OffsetCoord(Centre, -10, 0));
  MoveTo(W, inside, Qt::NoButton);
  EXPECT_EQ(Modes->Hint(), "posun výřezu");
  Press(W, inside);
  MoveTo(W, east);
  EXPECT_EQ(m->MovingMode(), MM::mmMove);
  EXPECT_LT(CutOutDist(m->Data().Origin, Centre), 1e-9) << "the data change only at the release";
  EXPECT_EQ(Gui->Status.rfind("posunout o ", 0), 0u) << Gui->Status;
  Release(W, east);
  EXPECT_NEAR(CutOutDist(m->Data().Origin, OffsetCoord(Centre, -10, 0)), 0, 2 * Pixel());
  EXPECT_EQ(m->UndoCaption(), "posun výřezu");
  EXPECT_EQ(m->MovingMode(), MM::mmNone);

  // Turning outside the frame: a drag through 90° about the centre with the trim on lands on a
  // quarter turn; a drag of a pixel or two sticks to the angle it started at.
  const TMapCoordF o = m->Data().Origin;
  const QPoint right = Px(OffsetCoord(o, -140, 0));
  const QPoint below = Px(OffsetCoord(o, 0, 141));
  MoveTo(W, right, Qt::NoButton);
  EXPECT_EQ(Modes->Hint(), "natočení výřezu");
  DragTo(right, below);
  EXPECT_EQ(m->UndoCaption(), "natočení výřezu");
  const double turned = m->Data().Rotation;
  EXPECT_TRUE(std::fabs(turned - CutOutPi / 2) < 1e-6 || std::fabs(turned - 3 * CutOutPi / 2) < 1e-6) << turned;
  EXPECT_LT(CutOutDist(m->Data().Origin, o), 1e-9) << "a turn keeps the centre";
  EXPECT_NEAR(m->Data().Scale, 200, 1e-9);
  DragTo(below, below + QPoint(1, 0));
  EXPECT_NEAR(m->Data().Rotation, turned, 1e-6);

  // Back upright, then corner 2 dragged outwards along the diagonal: the opposite corner stays,
  // the page keeps its proportions and the scale grows with the frame.
  while (m->CanUndo()) Modes->Undo();
  const TDynCoordFArray c = m->FrameContour();
  const TMapCoordF to{c[2].Y + (c[2].Y - c[0].Y) * 0.2, c[2].X + (c[2].X - c[0].X) * 0.2};
  DragTo(Px(c[2]), Px(to));
  EXPECT_EQ(m->UndoCaption(), "změna velikosti výřezu");
  EXPECT_NEAR(m->Data().Scale, 240, 2);
  const TDynCoordFArray r = m->FrameContour();
  EXPECT_NEAR(CutOutDist(r[0], c[0]), 0, 1e-6);
  EXPECT_NEAR(CutOutDist(r[0], r[1]) / CutOutDist(r[1], r[2]), CutOutPageW / CutOutPageH, 1e-9);
  EXPECT_NEAR(m->Data().Rotation, 0, 1e-6);
  // A side's middle dragged half the width further: the side opposite stays.
  const TDynCoordFArray before = m->FrameContour();
  const TMapCoordF side = InterpolateCoord(before[1], before[2], 0.5);
  const TMapCoordF further = OffsetCoord(side, (before[1].Y - before[0].Y) / 2, 0);
  DragTo(Px(side), Px(further));
  const TDynCoordFArray after = m->FrameContour();
  EXPECT_NEAR(m->GetWidth(), 1.5 * CutOutDist(before[0], before[1]), 2 * Pixel());
  EXPECT_NEAR(CutOutDist(InterpolateCoord(after[3], after[0], 0.5), InterpolateCoord(before[3], before[0], 0.5)), 0,
              2 * Pixel());
  EXPECT_NEAR(m->GetWidth() / m->GetHeight(), CutOutPageW / CutOutPageH, 1e-9);
}

TEST_F(CutOut, WritersClearAndTheUndoMemory) {
  TOmCutOut* m = Start();
  EXPECT_FALSE(m->CanUndo());
  EXPECT_EQ(m->MemoryCount(), 1);
  m->SetScale(1000);
  EXPECT_EQ(m->UndoCaption(), "měřítko 1 : 1 000");
  EXPECT_NEAR(m->GetWidth(), 200, 1e-9);
  EXPECT_NEAR(m->GetHeight(), 287, 1e-9);
  m->SetRotation(static_cast<float>(CutOutPi / 4));
  EXPECT_EQ(m->UndoCaption(), "natočit o 45 °");
  m->SetHeight(1234.5);
  EXPECT_EQ(m->UndoCaption(), "výška výřezu 1 234,500 m");
  EXPECT_NEAR(m->GetHeight(), 1234.5, 1e-9);
  m->SetWidth(100);
  EXPECT_EQ(m->UndoCaption(), "šířka výřezu 100,000 m");
  EXPECT_NEAR(m->GetScale(), 500, 1e-9);
  m->SetOrigin(OffsetCoord(Centre, 5, 5));
  EXPECT_EQ(m->UndoCaption(), "umístění výřezu");
  // A page without a height or a width: those writers do nothing (no step, no scale).
  const int steps = m->MemoryIndex();
  m->SetPageSize(0, 0);
  m->SetHeight(50);
  m->SetWidth(50);
  EXPECT_EQ(m->MemoryIndex(), steps);
  EXPECT_NEAR(m->GetScale(), 500, 1e-9);
  m->SetPageSize(CutOutPageW, CutOutPageH);
  // Clear takes the default frame; one undo brings back the moved one.
  m->Clear();
  EXPECT_EQ(m->UndoCaption(), "Podle objektu");
  EXPECT_LT(CutOutDist(m->GetOrigin(), Centre), 1e-9);
  EXPECT_EQ(m->GetScale(), 250);
  Modes->Undo();
  EXPECT_LT(CutOutDist(m->GetOrigin(), OffsetCoord(Centre, 5, 5)), 1e-9);
  EXPECT_EQ(m->RedoCaption(), "Podle objektu");
  // Back to the start: the frame the command showed; a new step drops the redo tail.
  while (m->CanUndo()) Modes->Undo();
  EXPECT_EQ(m->GetScale(), 200);
  EXPECT_TRUE(m->CanRedo());
  m->SetScale(300);
  EXPECT_FALSE(m->CanRedo());
  EXPECT_EQ(m->MemoryCount(), 2);
  // A stored frame without a scale shows the default one, without a step.
  m->SetData(OffsetCoord(Centre, 50, 0), 0, 1);
  EXPECT_LT(CutOutDist(m->GetOrigin(), Centre), 1e-9);
  EXPECT_EQ(m->GetScale(), 250);
  EXPECT_EQ(m->MemoryCount(), 2);
}

TEST_F(CutOut, EndingHandsTheFrameToTheCallbackAndKeepsTheScale) {
  struct TCase {
    const char* Name;
    bool Accept;
  };
  for (const TCase& c : {TCase{"accepted", true}, TCase{"cancelled", false}}) {
    SCOPED_TRACE(c.Name);
    Done.clear();
    TOmCutOut* m = Start();
    m->SetScale(750);
    m->SetRotation(0.5f);
    if (c.Accept)
      Modes->Accept();
    else
      Modes->ModeDeactivate(omCutOut);
    ASSERT_EQ(Done.size(), 1u);
    EXPECT_EQ(Done[0].Ok, c.Accept);
    EXPECT_LT(CutOutDist(Done[0].Origin, Centre), 1e-9);
    EXPECT_EQ(Done[0].Scale, 750);
    EXPECT_FLOAT_EQ(Done[0].Rotation, 0.5f);
    EXPECT_EQ(Modes->ActiveMode(), omNone);
    EXPECT_EQ(Modes->Cfg->ReadString("OperatingModes\\TOmCutOut", "Scale", ""), "750");
  }
  // A mode above it is no end: nothing is handed back.
  Done.clear();
  Start();
  ASSERT_TRUE(Modes->ModeActivate(omZoom));
  EXPECT_TRUE(Done.empty());
}

TEST_F(CutOut, PaintsTheObjectTheFrameAndItsGripsGreyedUnderAnotherMode) {
  TOmCutOut* m = Start();
  for (int sensitivity : {2, 3, 4}) {
    SCOPED_TRACE(sensitivity);
    Modes->SensitivityValue = sensitivity;
    auto canvas = MakeRef<TCutOutCanvas>(Pr);
    m->WindowPaint(W, canvas);
    ASSERT_EQ(canvas->Fills.size(), 1u);
    EXPECT_EQ(canvas->Fills[0].Color, 0x20FFFF00u);
    EXPECT_EQ(canvas->Fills[0].Line.size(), 5u);
    // Eight grips, each a square in the background colour a pixel off and a black one on it.
    ASSERT_EQ(canvas->Points.size(), 16u);
    const TPointSize want = sensitivity == 4 ? ps11 : sensitivity == 3 ? ps7 : ps5;
    const TDynCoordFArray c = m->FrameContour();
    for (int g = 0; g < 8; ++g) {
      const auto& shadow = canvas->Points[2 * g];
      const auto& grip = canvas->Points[2 * g + 1];
      const TMapCoordF at = g % 2 == 0 ? c[g / 2] : InterpolateCoord(c[g / 2], c[g / 2 + 1], 0.5);
      EXPECT_LT(CutOutDist(grip.P, at), 1e-9);
      EXPECT_EQ(grip.Type, ptFullRect);
      EXPECT_EQ(grip.Size, want);
      EXPECT_EQ(grip.Color, 0xFF000000u);
      EXPECT_EQ(grip.DX, 0);
      EXPECT_EQ(shadow.Color, 0xFFFFFFFFu);
      EXPECT_EQ(shadow.DX, 1);
      EXPECT_EQ(shadow.DY, 1);
    }
  }
  // Another mode above: every colour of the frame grey.
  ASSERT_TRUE(Modes->ModeActivate(omZoom));
  EXPECT_FALSE(m->Active());
  auto canvas = MakeRef<TCutOutCanvas>(Pr);
  m->WindowPaint(W, canvas);
  ASSERT_EQ(canvas->Fills.size(), 1u);
  EXPECT_EQ(canvas->Fills[0].Color, 0x78808080u);
  for (const auto& p : canvas->Points) EXPECT_EQ(p.Color, 0x78808080u);
  // The frame during a drag is painted where the pointer has it.
  Modes->ModeDeactivate(omZoom);
  const QPoint from = Px(Centre);
  MoveTo(W, from, Qt::NoButton);
  Press(W, from);
  MoveTo(W, from + QPoint(40, 0));
  auto dragged = MakeRef<TCutOutCanvas>(Pr);
  m->WindowPaint(W, dragged);
  ASSERT_EQ(dragged->Fills.size(), 1u);
  EXPECT_NEAR(CutOutDist(dragged->Fills[0].Line[0], m->FrameContour()[0]), 40 * Pixel(), 1e-6);
  Release(W, from + QPoint(40, 0));
}

class CutOutToolBar : public CutOut {
protected:
  void SetUp() override {
    CutOut::SetUp();
    Tb = new TtbCutOut(Main.get());
    Tb->Init();
    Gui->ToolBars.push_back(Tb);
    Tb->SetProperties();
    Tb->Activate();
    Main->addToolBar(Tb->ToolBar());
    Main->resize(1200, 700);
    Main->show();
  }
  void TearDown() override {
    Gui->ToolBars.clear();
    CutOut::TearDown();
  }
  void Type(QLineEdit* Edit, const char* Text) {
    Edit->setText(QString::fromUtf8(Text));
    QTest::keyClick(Edit, Qt::Key_Return);
  }
  TtbCutOut* Tb = nullptr;
};

TEST_F(CutOutToolBar, ScalesAndAnglesChosenOrTypedReachTheMode) {
  Tb->UpdateControls();
  EXPECT_FALSE(Tb->Action("A_CutOutScale")->isEnabled()) << "no cut-out runs";
  EXPECT_EQ(Tb->Action("A_CutOutScale")->text().toStdString(), "1 : 500");
  EXPECT_TRUE(Tb->ToolBar()->isHidden());
  TOmCutOut* m = Start();
  Tb->UpdateControls();
  EXPECT_FALSE(Tb->ToolBar()->isHidden()) << "the toolbar comes with its mode";
  EXPECT_TRUE(Tb->Action("A_CutOutScale")->isEnabled());
  EXPECT_EQ(Tb->Action("A_CutOutScale")->text().toStdString(), "1 : 200");
  EXPECT_EQ(Tb->Action("A_CutOutScale")->toolTip().toStdString(), "Výřez v měřítku 1 : 200");

  // The list: "1:2880" is the fourth scale.
  QAction* item = Tb->ScaleMenu()->actions().at(3);
  EXPECT_EQ(item->text().toStdString(), "1:2880");
  item->trigger();
  EXPECT_EQ(m->GetScale(), 2880);
  EXPECT_EQ(Tb->Action("A_CutOutScale")->text().toStdString(), "1 : 2 880");
  // Typed: a number is taken, one above the view's largest scale is limited to it, a text that is
  // no number beeps and leaves the box and the scale as they were.
  struct TCase {
    const char* Text;
    double Scale;
    const char* Shown;
    bool Beep;
  };
  const double largest = View->ZoomScaleRange().Max;
  ASSERT_GT(largest, 5000);
  const std::string shown = FloatToStr(largest);
  const TCase typed[] = {{"1250", 1250, "1250", false},
                         {"100000000", largest, shown.c_str(), false},
                         {"abc", largest, shown.c_str(), true}};
  for (const TCase& c : typed) {
    SCOPED_TRACE(c.Text);
    Sound->Beeps.clear();
    Type(Tb->ScaleEdit(), c.Text);
    EXPECT_EQ(m->GetScale(), c.Scale);
    EXPECT_EQ(Tb->ScaleEdit()->text().toStdString(), c.Shown);
    EXPECT_EQ(Sound->Beeps.size(), c.Beep ? 1u : 0u);
    if (c.Beep) {
      EXPECT_EQ(Sound->Beeps[0], btError);
    }
  }

  // Angles: the eighth item is 315°, a typed angle in the toolbar's format is normalised.
  QAction* r7 = Tb->Action("R7");
  ASSERT_TRUE(r7);
  r7->trigger();
  EXPECT_NEAR(m->GetRotation(), 7 * CutOutPi / 4, 1e-6);
  EXPECT_EQ(Tb->Action("A_CutOutRotation")->text().toStdString(), "315 °");
  EXPECT_EQ(m->UndoCaption(), "natočit o 315 °");
  Type(Tb->RotationEdit(), "-30");
  EXPECT_NEAR(m->GetRotation(), 330 * CutOutPi / 180, 1e-6);
  EXPECT_EQ(Tb->RotationEdit()->text().toStdString(), "330");
  Sound->Beeps.clear();
  Type(Tb->RotationEdit(), "vlevo");
  EXPECT_EQ(Sound->Beeps.size(), 1u);
  EXPECT_EQ(Tb->RotationEdit()->text().toStdString(), "330");
  EXPECT_NEAR(m->GetRotation(), 330 * CutOutPi / 180, 1e-6);

  // In grads the items and the box follow the format.
  ViewCfg->Angle = afGrad;
  Tb->UpdateControls();
  EXPECT_EQ(Tb->Action("R2")->text().toStdString(), "100 g");
  EXPECT_EQ(Tb->Action("R2")->toolTip().toStdString(), "Natočit mapu o 100 g");
  EXPECT_EQ(Tb->RotationEdit()->text().toStdString(), "366,7");
  Type(Tb->RotationEdit(), "50");
  EXPECT_NEAR(m->GetRotation(), CutOutPi / 4, 1e-6);

  // Another mode above: the scale and angle rest until the cut-out is the top mode again.
  ASSERT_TRUE(Modes->ModeActivate(omZoom));
  Tb->UpdateControls();
  EXPECT_FALSE(Tb->Action("A_CutOutScale")->isEnabled());
  EXPECT_FALSE(Tb->Action("A_CutOutRotation")->isEnabled());
  Modes->ModeDeactivate(omZoom);
  Modes->ModeDeactivate(omCutOut);
  Tb->UpdateControls();
  EXPECT_TRUE(Tb->ToolBar()->isHidden()) << "and goes with it";
}

}  // namespace
}  // namespace korvi
