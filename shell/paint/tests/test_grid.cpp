// The grid: when it shows, the marks of ordinary, fifth and tenth nodes at both cell sizes, lines
// with their dash by index, rotated grids reaching every corner, snapping and the settings.

#include <gtest/gtest.h>

#include "config/T_MapCfgStorage.h"
#include "shell/paint/M_Grid.h"
#include "shell/paint/tests/PaintTestKit.h"

namespace korvi {
namespace {

using namespace painttestkit;

constexpr QRgb GridGrey = 0xFF808080u;

Ref<TGridMgr> GridOn(int WinID = 0) {
  Ref<TGridMgr> g = MakeRef<TGridMgr>();
  g->SetWindowDraw(WinID, true);
  g->SetOrigin(TMapCoordF{740000, 1045000});
  return g;
}

TEST(Grid, ShowsOnlyCellsOfFivePixelsOrMore) {
  // Cells of 2 m: at 0.5 m per pixel they are 4 pixels, at 0.41 m just under 5, at 0.39 m over 5.
  for (const auto& [mpp, shown] : std::vector<std::pair<double, bool>>{{0.5, false}, {0.41, false}, {0.39, true}, {0.1, true}}) {
    TPaintCanvas c(200, 150, mpp);
    GridOn()->Draw(0, c.Canvas.get());
    EXPECT_EQ(c.Count(GridGrey) > 0, shown) << mpp;
  }
  // The smaller side decides: 2 m by 1 m cells at 0.25 m per pixel are 4 pixels high.
  TPaintCanvas c(200, 150, 0.25);
  Ref<TGridMgr> g = GridOn();
  g->SetHeight(1);
  g->Draw(0, c.Canvas.get());
  EXPECT_EQ(c.Count(GridGrey), 0);
}

TEST(Grid, MarksByRankAndCellSize) {
  struct TCase {
    double Mpp;
    int Ordinary, Fifth, Tenth;  // grey pixels in the 7 × 7 box around such a node
  };
  // Cells of 10 pixels: a pixel, a diamond of 3 (5 pixels), a square of 3; cells of 25 pixels: a
  // cross of 3 (5 pixels), a diamond of 5 and a square of 5.
  for (const TCase& k : {TCase{0.2, 1, 5, 9}, TCase{0.08, 5, 13, 25}}) {
    TPaintCanvas c(400, 300, k.Mpp);
    Ref<TGridMgr> g = GridOn();
    g->Draw(0, c.Canvas.get());
    const TTransformation t = g->GridTransformation();
    auto box = [&](double a, double b) {
      const QPoint p = c.Pixel(t.T(a, b));
      return c.CountIn(QRect(p.x() - 3, p.y() - 3, 7, 7), GridGrey);
    };
    SCOPED_TRACE(k.Mpp);
    EXPECT_EQ(box(1, 1), k.Ordinary);
    EXPECT_EQ(box(5, -5), k.Fifth);
    EXPECT_EQ(box(0, 0), k.Tenth);
    if (QRect(3, 3, 394, 294).contains(c.Pixel(t.T(-10, 10)))) {
      EXPECT_EQ(box(-10, 10), k.Tenth);
    }
    EXPECT_EQ(c.Image.pixel(c.Pixel(t.T(0.5, 0.5))), 0xFFFFFFFFu) << "nothing between the nodes";
  }
}

TEST(Grid, EveryCornerIsCoveredAlsoRotatedAndBelowZero) {
  for (float rotation : {0.0f, 0.4f, -1.1f}) {
    TPaintCanvas c(300, 200, 0.2, rotation);
    Ref<TGridMgr> g = GridOn();
    // The view lies wholly at negative grid coordinates: truncation toward zero would leave the
    // low edge bare.
    g->SetOrigin(TMapCoordF{740500, 1045500});
    g->SetRotation(0.3f);
    g->Draw(0, c.Canvas.get());
    SCOPED_TRACE(rotation);
    for (const QPoint corner : {QPoint(0, 0), QPoint(288, 0), QPoint(0, 188), QPoint(288, 188)})
      EXPECT_GT(c.CountIn(QRect(corner, QSize(12, 12)), GridGrey), 0) << corner.x() << "," << corner.y();
  }
}

TEST(Grid, LinesDashedByTheirIndex) {
  TPaintCanvas c(400, 300, 0.1);
  Ref<TGridMgr> g = GridOn();
  g->SetStyle(gsLine);
  g->SetWidth(2);
  g->SetHeight(3);
  g->Draw(0, c.Canvas.get());
  const TTransformation t = g->GridTransformation();
  // Along a line of constant a (a column of pixels on the screen: a runs along Y, leftwards).
  auto share = [&](double a) {
    const int x = c.Pixel(t.T(a, 0)).x();
    int grey = 0;
    for (int y = 0; y < 300; ++y) grey += c.Image.pixel(x, y) == GridGrey;
    return grey / 300.0;
  };
  EXPECT_GT(share(0), 0.99) << "every tenth line is solid";
  EXPECT_LT(share(5), 0.9) << "every fifth is dashed";
  EXPECT_GT(share(5), share(1)) << "the others dotted, lighter than the dashes";
  EXPECT_GT(share(1), 0.1);
}

TEST(Grid, SwitchedPerWindow) {
  Ref<TGridMgr> g = GridOn(2);
  for (int win = 0; win < 4; ++win) {
    TPaintCanvas c(100, 100, 0.1);
    g->Draw(win, c.Canvas.get());
    EXPECT_EQ(c.Count(GridGrey) > 0, win == 2) << win;
  }
  EXPECT_FALSE(g->GetWindowDraw(-1));
  EXPECT_FALSE(g->GetWindowDraw(4));
  Ref<TPaintHostDouble> host = MakeRef<TPaintHostDouble>();
  Ref<TGridMgr> tree = MakeRef<TGridMgr>(host);
  tree->SetWindowDrawFromTree(1, true);
  EXPECT_TRUE(tree->GetWindowDraw(1));
  EXPECT_EQ(host->Repaints, 1) << "the display tree's switch repaints the overlays";
}

TEST(Grid, SnapGoesToTheNearestNodeAndHalvesToTheEvenOne) {
  Ref<TGridMgr> g = MakeRef<TGridMgr>();
  g->SetOrigin(TMapCoordF{1000, 2000});
  struct TCase {
    TMapCoordF In, Out;
  };
  const std::vector<TCase> cases{
      {{1000.9, 2000.9}, {1000, 2000}},  {{1001.1, 1999.0}, {1002, 2000}},
      {{1001.0, 2003.0}, {1000, 2004}},  // halves: 0.5 → 0, 1.5 → 2
      {{1003.0, 2001.0}, {1004, 2000}},  // 1.5 → 2, 0.5 → 0
      {{998.9, 1997.2}, {998, 1998}}};
  for (const auto& k : cases) {
    const TMapCoordF s = g->Snap(k.In);
    EXPECT_NEAR(s.Y, k.Out.Y, 1e-9) << k.In.Y;
    EXPECT_NEAR(s.X, k.Out.X, 1e-9) << k.In.X;
  }
  // A rotated grid snaps onto its own nodes.
  g->SetRotation(0.5f);
  const TTransformation t = g->GridTransformation();
  const TMapCoordF node = t.T(3, -7);
  const TMapCoordF s = g->Snap(TMapCoordF{node.Y + 0.3, node.X - 0.4});
  EXPECT_NEAR(s.Y, node.Y, 1e-9);
  EXPECT_NEAR(s.X, node.X, 1e-9);
}

TEST(Grid, SettingsRoundTripAndDefaults) {
  Ref<IMapCfgStore> cfg = NewMapCfgStorage();
  Ref<TGridMgr> g = MakeRef<TGridMgr>();
  g->LoadConfiguration(*cfg, "Paint\\Grid");
  EXPECT_EQ(g->Width(), 2.0);
  EXPECT_EQ(g->Color(), 0xFF808080u);
  EXPECT_EQ(g->Style(), gsDot);
  EXPECT_FALSE(g->GetWindowDraw(0));
  g->SetWindowDraw(3, true);
  g->SetWindowSnap(1, true);
  g->SetWidth(0.25);
  g->SetHeight(7.5);
  g->SetOrigin(TMapCoordF{-12.5, 3.125});
  g->SetRotation(0.75f);
  g->SetColor(0x80FF0000u);
  g->SetStyle(gsLine);
  g->SaveConfiguration(*cfg, "Paint\\Grid");
  EXPECT_EQ(cfg->ReadFloat("Paint\\Grid", "Origin\\Y", 0), -12.5) << "the key names hold the backslash";
  Ref<TGridMgr> back = MakeRef<TGridMgr>();
  back->LoadConfiguration(*cfg, "Paint\\Grid");
  EXPECT_TRUE(back->GetWindowDraw(3));
  EXPECT_FALSE(back->GetWindowDraw(0));
  EXPECT_TRUE(back->GetWindowSnap(1));
  EXPECT_EQ(back->Width(), 0.25);
  EXPECT_EQ(back->Height(), 7.5);
  EXPECT_EQ(back->Origin().Y, -12.5);
  EXPECT_EQ(back->Origin().X, 3.125);
  EXPECT_EQ(back->Rotation(), 0.75f);
  EXPECT_EQ(back->Color(), 0x80FF0000u);
  EXPECT_EQ(back->Style(), gsLine);
  // Damaged values keep the defaults instead of stopping the load.
  cfg->WriteString("Paint\\Grid", "Color", "zelená");
  cfg->WriteInteger("Paint\\Grid", "Style", 9);
  back->LoadConfiguration(*cfg, "Paint\\Grid");
  EXPECT_EQ(back->Color(), 0xFF808080u);
  EXPECT_EQ(back->Style(), gsDot);
}

}  // namespace
}  // namespace korvi
