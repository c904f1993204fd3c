// Custom lines and hatches: the pattern laid along lines and contours, corners cut on the
// bisector, periods, instants, layouts; the hatch lattice with coverage, clipping, infinite
// objects, the view limit; refused definitions logged; the silent abort.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "base/R_AreaQuery.h"
#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "base/R_Polyline.h"
#include "mapview/R_CustomDef.h"
#include "rtl/Exceptions.h"
#include "ui/R_Msg.h"
#include "GrfTestObjects.h"

namespace korvi {
namespace {

using namespace testobj;

struct TDefObject {
  Ref<IGrfObjectCore> Obj;
  TLineObjPlacement Placement = lopNormal;
  std::int16_t Periode = 0, Shift = 0;
  bool Instant = false;
  bool YInf = false, XInf = false;
};

class TLineDef : public virtual IObjLineDef, public virtual TInterfacedObject {
public:
  int Number() override { return 42; }
  float Width() override { return W; }
  float Length() override { return L; }
  float StartLength() override { return Ls; }
  float EndLength() override { return Le; }
  int ObjectCount() override { return static_cast<int>(Objs.size()); }
  Ref<IGrfObjectCore> Objects(int i) override { return Objs[static_cast<std::size_t>(i)].Obj; }
  TLineObjPlacement GetObjectPlacement(int i) override { return Objs[static_cast<std::size_t>(i)].Placement; }
  std::int16_t GetObjectPeriode(int i) override { return Objs[static_cast<std::size_t>(i)].Periode; }
  std::int16_t GetObjectShift(int i) override { return Objs[static_cast<std::size_t>(i)].Shift; }
  bool GetObjectInstant(int i) override { return Objs[static_cast<std::size_t>(i)].Instant; }
  float W = 2, L = 10, Ls = 0, Le = 0;
  std::vector<TDefObject> Objs;
};

class THatchDef : public virtual IObjHatchDef, public virtual TInterfacedObject {
public:
  int Number() override { return 7; }
  float Width() override { return W; }
  float Height() override { return H; }
  float Angle() override { return A; }
  int ObjectCount() override { return static_cast<int>(Objs.size()); }
  Ref<IGrfObjectCore> Objects(int i) override { return Objs[static_cast<std::size_t>(i)].Obj; }
  bool GetObjectYInfinity(int i) override { return Objs[static_cast<std::size_t>(i)].YInf; }
  bool GetObjectXInfinity(int i) override { return Objs[static_cast<std::size_t>(i)].XInf; }
  float W = 10, H = 10, A = 0;
  std::vector<TDefObject> Objs;
};

const TMapCoordF SO = SymbolOrigin;

Ref<IGrfObjectCore> Line(TDynCoordFArray pts) {
  auto l = MakeRef<TLine>();
  l->E = {pts};
  return l;
}
Ref<IGrfObjectCore> Area(TDynCoordFArray pts) {
  auto a = MakeRef<TArea>();
  a->E = {pts};
  return a;
}
Ref<IGrfObjectCore> TextCustomDefs(TMapCoordF p) {
  auto t = MakeRef<TText>();
  t->S.Origin = p;
  t->S.Text = "x";
  return t;
}

// One map metre per pixel, centred at (Y, X).
Ref<IMapProjection> Prj(TMapCoordF c = {50, 50}, int size = 1000) {
  auto p = MakeRef<TMapProjection>(size, size);
  p->SetProjection(96, c, 96 / 0.0254, 0);
  return p;
}

struct TCollect {
  std::vector<Ref<IGrfObjectCore>> Objs;
  int AbortAt = -1;
  TDefDrawProc Proc() {
    return [this](const Ref<IGrfObjectCore>& o, bool& abort) {
      Objs.push_back(o);
      if (static_cast<int>(Objs.size()) == AbortAt) abort = true;
    };
  }
};

std::string ReadLog(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(CustomLine, RefusedDefinitionsAreLogged) {
  std::filesystem::path log = std::filesystem::temp_directory_path() / "korvi_customline.log";
  std::filesystem::remove(log);
  SetLogFileName(log.string());
  TCollect c;
  auto def = MakeRef<TLineDef>();
  def->Objs.push_back({Line({{SO.Y, SO.X - 1}, {SO.Y, SO.X + 1}})});
  TLines line = {{{0, 0}, {100, 0}}};
  CustomLine(Prj(), line, nullptr, 1, 1, llTrim, false, c.Proc());
  def->L = 0;
  CustomLine(Prj(), line, def, 1, 1, llTrim, false, c.Proc());
  def->L = 10;
  def->W = 0;
  CustomLine(Prj(), line, def, 1, 1, llTrim, false, c.Proc());
  def->W = 2;
  CustomLine(Prj(), line, def, 1, 0, llTrim, false, c.Proc());
  CustomLine(Prj(), line, def, std::nan(""), 1, llTrim, false, c.Proc());
  SetLogFileName("");
  EXPECT_TRUE(c.Objs.empty());
  std::string text = ReadLog(log);
  for (const char* m : {"CustomLine: Def = nil", "CustomLine: Def.Length <= 0 (Number = 42)",
                        "CustomLine: Def.Width <= 0 (Number = 42)", "CustomLine: ZoomLength <= 0 (Number = 42)",
                        "CustomLine: ZoomWidth <= 0 (Number = 42)"})
    EXPECT_NE(text.find(m), std::string::npos) << m;
  std::filesystem::remove(log);
}

TEST(CustomLine, TicksAlongAStraightLine) {
  auto def = MakeRef<TLineDef>();
  // A tick across the strip in the middle of each repetition.
  def->Objs.push_back({Line({{SO.Y + 5, SO.X - 1}, {SO.Y + 5, SO.X + 1}})});
  TCollect c;
  CustomLine(Prj(), TLines{{{0, 0}, {100, 0}}}, def, 1, 1, llTrim, false, c.Proc());
  ASSERT_EQ(c.Objs.size(), 10u);
  for (std::size_t k = 0; k < c.Objs.size(); ++k) {
    auto* l = dynamic_cast<TLine*>(c.Objs[k].get());
    ASSERT_TRUE(l);
    EXPECT_EQ(l->FDef, gdLineDef);
    ASSERT_EQ(l->E.size(), 1u);
    EXPECT_NEAR(l->E[0].front().Y, 5 + 10.0 * k, 1e-9);
    EXPECT_NEAR(std::fabs(l->E[0].front().X - l->E[0].back().X), 2, 1e-9);
  }
  // Doubling the width zoom widens the ticks and zooms their display.
  c.Objs.clear();
  CustomLine(Prj(), TLines{{{0, 0}, {100, 0}}}, def, 2, 1, llTrim, false, c.Proc());
  auto* l = dynamic_cast<TLine*>(c.Objs[0].get());
  EXPECT_NEAR(std::fabs(l->E[0].front().X - l->E[0].back().X), 4, 1e-9);
  EXPECT_EQ(l->Zoom, 2);
}

TEST(CustomLine, MinimumRepetitionOfFourPixels) {
  auto def = MakeRef<TLineDef>();
  def->L = 1;
  def->Objs.push_back({Line({{SO.Y + 0.5, SO.X - 1}, {SO.Y + 0.5, SO.X + 1}})});
  TCollect c;
  CustomLine(Prj(), TLines{{{0, 0}, {40, 0}}}, def, 1, 1, llTrim, false, c.Proc());
  EXPECT_EQ(c.Objs.size(), 10u);  // 4 m per repetition at 1 m a pixel
}

TEST(CustomLine, PeriodsAndShifts) {
  for (auto [shift, want] : {std::pair{0, std::vector<double>{5, 35, 65, 95}},
                             std::pair{-1, std::vector<double>{5, 15, 45, 75}}}) {
    auto def = MakeRef<TLineDef>();
    def->Objs.push_back({Line({{SO.Y + 5, SO.X - 1}, {SO.Y + 5, SO.X + 1}}), lopNormal, 3,
                         static_cast<std::int16_t>(shift)});
    TCollect c;
    CustomLine(Prj(), TLines{{{0, 0}, {100, 0}}}, def, 1, 1, llTrim, false, c.Proc());
    std::vector<double> at;
    for (const auto& o : c.Objs) at.push_back(std::round(dynamic_cast<TLine*>(o.get())->E[0].front().Y));
    EXPECT_EQ(at, want) << shift;
  }
}

TEST(CustomLine, InstantsAndStartEndParts) {
  auto def = MakeRef<TLineDef>();
  def->Ls = 5;
  def->Le = 5;
  def->Objs.push_back({TextCustomDefs({SO.Y + 2, SO.X}), lopStart});
  def->Objs.push_back({TextCustomDefs({SO.Y + 2, SO.X}), lopEnd});
  def->Objs.push_back({TextCustomDefs({SO.Y, SO.X}), lopNormal, 0, 0, true});  // at the start of each repetition
  TCollect c;
  CustomLine(Prj(), TLines{{{0, 0}, {100, 0}}}, def, 1, 1, llTrim, false, c.Proc());
  std::vector<double> at;
  for (const auto& o : c.Objs) at.push_back(o->Origin().Y);
  // Start text at 2; normal instants at 5 .. 95 (nine repetitions), the last one at 95 lying on
  // the limit; end text at 97.
  std::vector<double> want = {2, 5, 15, 25, 35, 45, 55, 65, 75, 85, 95, 97};
  ASSERT_EQ(at.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(at[i], want[i], 1e-9) << i;
  // An instant whose centre is the first point of the line is not drawn.
  auto d2 = MakeRef<TLineDef>();
  d2->Objs.push_back({TextCustomDefs({SO.Y, SO.X}), lopNormal, 0, 0, true});
  TCollect c2;
  CustomLine(Prj(), TLines{{{0, 0}, {30, 0}}}, d2, 1, 1, llTrim, false, c2.Proc());
  ASSERT_EQ(c2.Objs.size(), 2u);
  EXPECT_NEAR(c2.Objs[0]->Origin().Y, 10, 1e-9);
}

TEST(CustomLine, LayoutsFixedAndStretched) {
  auto def = MakeRef<TLineDef>();
  def->Objs.push_back({TextCustomDefs({SO.Y + 5, SO.X}), lopNormal, 0, 0, true});
  // 96 m: Count 10; fixed keeps 10 m repetitions and lays the tenth past the end on the
  // prolonged last segment; stretched makes them 9.6 m.
  TCollect fixed, stretched;
  CustomLine(Prj(), TLines{{{0, 0}, {96, 0}}}, def, 1, 1, llFixed, false, fixed.Proc());
  CustomLine(Prj(), TLines{{{0, 0}, {96, 0}}}, def, 1, 1, llStretched, false, stretched.Proc());
  ASSERT_EQ(fixed.Objs.size(), 10u);
  EXPECT_NEAR(fixed.Objs[9]->Origin().Y, 95, 1e-9);
  ASSERT_EQ(stretched.Objs.size(), 10u);
  EXPECT_NEAR(stretched.Objs[9]->Origin().Y, 9.6 * 9 + 4.8, 1e-9);
}

TEST(CustomLine, CornersMeetOnTheBisectorAndContoursCloseUp) {
  // Full-strip rectangles: the pieces cover the mitred band exactly once.
  auto def = MakeRef<TLineDef>();
  def->L = 15;
  def->Objs.push_back({Area({{SO.Y, SO.X - 1}, {SO.Y + 15, SO.X - 1}, {SO.Y + 15, SO.X + 1}, {SO.Y, SO.X + 1}})});
  TCollect open;
  CustomLine(Prj(), TLines{{{0, 0}, {50, 0}, {50, 50}}}, def, 1, 1, llTrim, false, open.Proc());
  double sum = 0;
  for (const auto& o : open.Objs) sum += LinesAreaSize(dynamic_cast<TArea*>(o.get())->E);
  EXPECT_NEAR(sum, 100 * 2, 1e-6);
  // A closed square: the mitred ring band, with no start or end part.
  def->L = 10;
  def->Objs[0].Obj = Area({{SO.Y, SO.X - 1}, {SO.Y + 10, SO.X - 1}, {SO.Y + 10, SO.X + 1}, {SO.Y, SO.X + 1}});
  TCollect closed;
  // Away from the map origin, which the line operations read as "no point".
  CustomLine(Prj(), TLines{{{1000, 1000}, {1040, 1000}, {1040, 1040}, {1000, 1040}}}, def, 1, 1, llTrim, true,
             closed.Proc());
  sum = 0;
  for (const auto& o : closed.Objs) sum += LinesAreaSize(dynamic_cast<TArea*>(o.get())->E);
  EXPECT_NEAR(sum, 160 * 2, 1e-6);
}

TEST(CustomLine, AbortIsSilentAndKeepsWhatWasDrawn) {
  auto def = MakeRef<TLineDef>();
  def->Objs.push_back({Line({{SO.Y + 5, SO.X - 1}, {SO.Y + 5, SO.X + 1}})});
  TCollect c;
  c.AbortAt = 3;
  EXPECT_THROW(CustomLine(Prj(), TLines{{{0, 0}, {100, 0}}}, def, 1, 1, llTrim, false, c.Proc()), EAbort);
  EXPECT_EQ(c.Objs.size(), 3u);
}

TEST(CustomHatch, RefusedDefinitionsAreLogged) {
  std::filesystem::path log = std::filesystem::temp_directory_path() / "korvi_customhatch.log";
  std::filesystem::remove(log);
  SetLogFileName(log.string());
  auto def = MakeRef<THatchDef>();
  def->Objs.push_back({Area({{SO.Y + 4, SO.X + 4}, {SO.Y + 6, SO.X + 4}, {SO.Y + 6, SO.X + 6}})});
  TLines sq = {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}};
  TCollect c;
  CustomHatch(Prj(), sq, nullptr, 1, 1, 0, 0, 0, c.Proc());
  CustomHatch(Prj(), sq, def, 1, -1, 0, 0, 0, c.Proc());
  CustomHatch(Prj(), sq, def, std::nan(""), 1, 0, 0, 0, c.Proc());
  def->H = 0;
  CustomHatch(Prj(), sq, def, 1, 1, 0, 0, 0, c.Proc());
  def->W = 0;
  CustomHatch(Prj(), sq, def, 1, 1, 0, 0, 0, c.Proc());
  SetLogFileName("");
  EXPECT_TRUE(c.Objs.empty());
  std::string text = ReadLog(log);
  for (const char* m : {"CustomHatch: ZoomHeight <= 0 (Number = 7)", "CustomHatch: ZoomWidth <= 0 (Number = 7)",
                        "CustomHatch: Def.Height <= 0 (Number = 7)", "CustomHatch: Def.Width <= 0 (Number = 7)"})
    EXPECT_NE(text.find(m), std::string::npos) << m;
  std::filesystem::remove(log);
}

TEST(CustomHatch, CellsCoverageAndClipping) {
  auto def = MakeRef<THatchDef>();
  // A small square in the middle of each 10 × 10 cell, and a text at the cell's centre.
  def->Objs.push_back({Area({{SO.Y + 4, SO.X + 4}, {SO.Y + 6, SO.X + 4}, {SO.Y + 6, SO.X + 6}, {SO.Y + 4, SO.X + 6}})});
  def->Objs.push_back({TextCustomDefs({SO.Y + 5, SO.X + 5})});
  TCollect c;
  CustomHatch(Prj(), TLines{{{0, 0}, {100, 0}, {100, 100}, {0, 100}}}, def, 1, 1, 0, 0, 0, c.Proc());
  int areas = 0, texts = 0;
  for (const auto& o : c.Objs) {
    EXPECT_EQ(o->Definition(), gdHatchDef);
    if (o->Kind() == okArea) {
      ++areas;
      EXPECT_NEAR(LinesAreaSize(dynamic_cast<TArea*>(o.get())->E), 4, 1e-6);
    } else {
      ++texts;
    }
  }
  EXPECT_EQ(areas, 100);
  EXPECT_EQ(texts, 100);
  // A triangle: squares are cut to it, texts outside it are dropped.
  TLines tri = {{{0, 0}, {100, 0}, {0, 100}}};
  TCollect t;
  CustomHatch(Prj(), tri, def, 1, 1, 0, 0, 0, t.Proc());
  double sum = 0;
  for (const auto& o : t.Objs) {
    if (o->Kind() == okText) {
      EXPECT_TRUE(PointInLines(o->Origin(), tri));
      continue;
    }
    for (const auto& ring : dynamic_cast<TArea*>(o.get())->E)
      for (const auto& p : ring) EXPECT_LE(p.Y + p.X, 100 + 0.002);
    sum += LinesAreaSize(dynamic_cast<TArea*>(o.get())->E);
  }
  // 45 whole squares below the diagonal, 10 halved on it.
  EXPECT_NEAR(sum, 45 * 4 + 10 * 2, 0.01);
}

TEST(CustomHatch, InfiniteObjects) {
  auto def = MakeRef<THatchDef>();
  def->Objs.push_back({Line({{SO.Y + 2, SO.X + 3}, {SO.Y + 8, SO.X + 4}}), lopNormal, 0, 0, false, true, false});
  TCollect c;
  TLines sq = {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}};
  CustomHatch(Prj(), sq, def, 1, 1, 0, 0, 0, c.Proc());
  // One straight line per lattice column at the X of the rectangle's first corner, its slant lost.
  ASSERT_EQ(c.Objs.size(), 10u);
  for (std::size_t k = 0; k < c.Objs.size(); ++k) {
    TLines e = dynamic_cast<TLine*>(c.Objs[k].get())->E;
    ASSERT_EQ(e.size(), 1u);
    EXPECT_NEAR(PolylineLength(e[0]), 100, 0.002);
    EXPECT_NEAR(e[0].front().X, 3 + 10.0 * k, 0.001);
    EXPECT_NEAR(e[0].back().X, 3 + 10.0 * k, 0.001);
  }
  auto both = MakeRef<THatchDef>();
  auto pattern = MakeRef<TArea>();
  pattern->E = {{{SO.Y, SO.X}, {SO.Y + 1, SO.X}, {SO.Y, SO.X + 1}}};
  pattern->D.FgColor = 9;
  both->Objs.push_back({Ref<IGrfObjectCore>(pattern.get()), lopNormal, 0, 0, false, true, true});
  TCollect b;
  CustomHatch(Prj(), sq, both, 1, 1, 0, 0, 0, b.Proc());
  ASSERT_EQ(b.Objs.size(), 1u);
  auto* a = dynamic_cast<TArea*>(b.Objs[0].get());
  EXPECT_TRUE(LinesEqual(a->E, sq));
  EXPECT_EQ(a->D.FgColor, 9);
}

TEST(CustomHatch, CellsOnlyOverTheViewOnTheSameLattice) {
  auto def = MakeRef<THatchDef>();
  def->Objs.push_back({TextCustomDefs({SO.Y + 5, SO.X + 5})});
  // 10 km × 10 km of 10 m cells, a view of 200 × 200 m.
  TLines big = {{{-5000, -5000}, {5000, -5000}, {5000, 5000}, {-5000, 5000}}};
  TCollect c;
  CustomHatch(Prj({50, 50}, 200), big, def, 1, 1, 3, 4, 0, c.Proc());
  EXPECT_GE(c.Objs.size(), 400u);
  EXPECT_LE(c.Objs.size(), 484u);
  for (const auto& o : c.Objs) {
    TMapCoordF p = o->Origin();
    EXPECT_LE(std::fabs(p.Y - 50), 100 + 20);
    EXPECT_LE(std::fabs(p.X - 50), 100 + 20);
    // The lattice anchored at the map origin, shifted by (3, 4).
    EXPECT_NEAR(std::fmod(p.Y - 3 - 5 + 10000, 10.0), 0, 1e-6);
    EXPECT_NEAR(std::fmod(p.X - 4 - 5 + 10000, 10.0), 0, 1e-6);
  }
}

TEST(CustomHatch, AbortIsSilent) {
  auto def = MakeRef<THatchDef>();
  def->Objs.push_back({TextCustomDefs({SO.Y + 5, SO.X + 5})});
  TCollect c;
  c.AbortAt = 5;
  EXPECT_THROW(CustomHatch(Prj(), TLines{{{0, 0}, {100, 0}, {100, 100}, {0, 100}}}, def, 1, 1, 0, 0, 0, c.Proc()),
               EAbort);
  EXPECT_EQ(c.Objs.size(), 5u);
}

}  // namespace
}  // namespace korvi
