// The north rose and scale bar: their places in the corners at the defaults, with a rotated view
// and by the settings; the switches per window. The drawing report: the ring of 20 messages, the
// line of lost messages, "<BR>" splitting and its drawing in the top-left corner.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "config/T_MapCfgStorage.h"
#include "rtl/CodePage.h"
#include "shell/paint/M_DrawingReport.h"
#include "shell/paint/M_Navigation.h"
#include "shell/paint/tests/PaintTestKit.h"

namespace korvi {
namespace {

using namespace painttestkit;

// A printer point in pixels at 96 dpi.
constexpr double PointPx = 96.0 / 72.0;
// Pixel coordinates name pixel centres: the view's edges lie half a pixel outside them.
constexpr double EdgePx = -0.5;

bool NotWhiteIn(const TPaintCanvas& C, QRect R) {
  for (int y = R.top(); y <= R.bottom(); ++y)
    for (int x = R.left(); x <= R.right(); ++x)
      if (C.Image.pixel(x, y) != 0xFFFFFFFFu) return true;
  return false;
}

TEST(Navigation, DefaultPlacesInTheCornersAlsoInARotatedView) {
  for (float rotation : {0.0f, 0.7f, -2.0f}) {
    TPaintCanvas c(600, 400, 0.5, rotation);
    Ref<TNavigationMgr> n = MakeRef<TNavigationMgr>();
    Ref<IMapProjection> p = c.Canvas->Projection();
    const QPointF rose = p->TransformR2WF(n->RoseCentre(p.get()));
    const QPointF scale = p->TransformR2WF(n->ScaleAnchor(p.get()));
    SCOPED_TRACE(rotation);
    // The rose 45 points from the top and right edges; the bar's anchor 7.5 points from the right
    // edge and 30 points above the bottom edge.
    EXPECT_NEAR(rose.x(), EdgePx + 600 - 45 * PointPx, 0.01);
    EXPECT_NEAR(rose.y(), EdgePx + 45 * PointPx, 0.01);
    EXPECT_NEAR(scale.x(), EdgePx + 600 - 7.5 * PointPx, 0.01);
    EXPECT_NEAR(scale.y(), EdgePx + 400 - 30 * PointPx, 0.01);
  }
}

TEST(Navigation, EveryCornerBySettings) {
  TPaintCanvas c(600, 400, 0.5);
  Ref<IMapProjection> p = c.Canvas->Projection();
  Ref<TNavigationMgr> n = MakeRef<TNavigationMgr>();
  struct TCase {
    TNavigationPosition Pos;
    double RoseX, RoseY, ScaleX, ScaleY;  // pixels, with the default sizes
  };
  const double s = 60 * PointPx, h = 30 * PointPx, w = 120 * PointPx;
  const std::vector<TCase> cases{
      {npLeftTop, 0.75 * s, 0.75 * s, 0.25 * h + w, 0.25 * h},
      {npRightTop, 600 - 0.75 * s, 0.75 * s, 600 - 0.25 * h, 0.25 * h},
      {npLeftBottom, 0.75 * s, 400 - 0.75 * s, 0.25 * h + w, 400 - h},
      {npRightBottom, 600 - 0.75 * s, 400 - 0.75 * s, 600 - 0.25 * h, 400 - h}};
  for (const auto& k : cases) {
    TNavigationCfgRec cfg;
    cfg.RosePosition = cfg.ScalePosition = k.Pos;
    n->SetCfg(cfg);
    const QPointF rose = p->TransformR2WF(n->RoseCentre(p.get()));
    const QPointF scale = p->TransformR2WF(n->ScaleAnchor(p.get()));
    SCOPED_TRACE(int(k.Pos));
    EXPECT_NEAR(rose.x(), EdgePx + k.RoseX, 0.01);
    EXPECT_NEAR(rose.y(), EdgePx + k.RoseY, 0.01);
    EXPECT_NEAR(scale.x(), EdgePx + k.ScaleX, 0.01);
    EXPECT_NEAR(scale.y(), EdgePx + k.ScaleY, 0.01);
  }
}

TEST(Navigation, EachMarkHasItsOwnSwitchPerWindow) {
  Ref<TPaintHostDouble> host = MakeRef<TPaintHostDouble>();
  Ref<TNavigationMgr> n = MakeRef<TNavigationMgr>(host);
  n->SetTreeValue("Rose", 1, false);
  n->SetTreeValue("Scale", 2, false);
  EXPECT_EQ(host->Repaints, 2);
  const QRect roseBox(600 - 80, 0, 80, 80), scaleBox(600 - 170, 400 - 45, 170, 45);
  for (int win = 0; win < 3; ++win) {
    TPaintCanvas c(600, 400, 0.5);
    n->Draw(win, c.Canvas.get());
    SCOPED_TRACE(win);
    EXPECT_EQ(NotWhiteIn(c, roseBox), win != 1);
    EXPECT_EQ(NotWhiteIn(c, scaleBox), win != 2);
    EXPECT_FALSE(NotWhiteIn(c, QRect(0, 100, 400, 200))) << "nothing elsewhere";
  }
  EXPECT_FALSE(n->TreeValue("Rose", 1));
  EXPECT_TRUE(n->TreeValue("Scale", 1));
  EXPECT_FALSE(n->TreeValue("Grid", 0));
}

TEST(Navigation, SettingsRoundTripUnderRoseAndScale) {
  Ref<IMapCfgStore> cfg = NewMapCfgStorage();
  Ref<TNavigationMgr> n = MakeRef<TNavigationMgr>();
  n->LoadConfiguration(*cfg, "Paint");
  EXPECT_TRUE(n->GetRoseDraw(3));
  EXPECT_EQ(n->Cfg().ScalePosition, npRightBottom);
  TNavigationCfgRec r;
  r.RoseDraw = {false, true, false, true};
  r.RosePosition = npLeftBottom;
  r.RoseNorth = rnAstronomical;
  r.RoseSize = TMapSize{25, muMeter};
  r.RoseShadeOpacity = 0;
  r.ScaleDraw = {true, false, false, false};
  r.ScaleWidth = TMapSize{300, muPixel};
  r.ScaleFontSize = TMapSize{12, muPoint};
  r.ScaleShadeOpacity = 255;
  n->SetCfg(r);
  n->SaveConfiguration(*cfg, "Paint");
  EXPECT_TRUE(cfg->KeyExists("Paint\\Rose", "North"));
  EXPECT_TRUE(cfg->KeyExists("Paint\\Scale", "FontSize"));
  Ref<TNavigationMgr> back = MakeRef<TNavigationMgr>();
  back->LoadConfiguration(*cfg, "Paint");
  const TNavigationCfgRec& b = back->Cfg();
  EXPECT_EQ(b.RoseDraw, r.RoseDraw);
  EXPECT_EQ(b.RosePosition, npLeftBottom);
  EXPECT_EQ(b.RoseNorth, rnAstronomical);
  EXPECT_EQ(+b.RoseSize.Size, 25);  // by value: the size sits unaligned in the packed record
  EXPECT_EQ(b.RoseSize.Units, muMeter);
  EXPECT_EQ(b.RoseShadeOpacity, 0);
  EXPECT_EQ(b.ScaleDraw, r.ScaleDraw);
  EXPECT_EQ(b.ScaleWidth.Units, muPixel);
  EXPECT_EQ(+b.ScaleFontSize.Size, 12);
  EXPECT_EQ(b.ScaleShadeOpacity, 255);
  // A stored position out of range keeps the default.
  cfg->WriteByte("Paint\\Rose", "Position", 7);
  back->LoadConfiguration(*cfg, "Paint");
  EXPECT_EQ(back->Cfg().RosePosition, npRightTop);
}

TEST(DrawingReport, RingKeepsTheLastTwentyAndCountsTheLost) {
  Ref<TDrawingReportMgr> r = MakeRef<TDrawingReportMgr>();
  EXPECT_TRUE(r->Lines().empty());
  for (int i = 1; i <= 25; ++i) r->Add("zpráva " + std::to_string(i));
  std::vector<std::string> l = r->Lines();
  ASSERT_EQ(l.size(), 21u);
  EXPECT_EQ(l[0], "... (5 zpráv)");
  EXPECT_EQ(l[1], "zpráva 6");
  EXPECT_EQ(l[20], "zpráva 25");
  for (int i = 26; i <= 1020; ++i) r->Add("zpráva " + std::to_string(i));
  EXPECT_EQ(r->Lines()[0], "... (1 000 zpráv)") << "groups of three digits";
  r->Clear();
  EXPECT_TRUE(r->Lines().empty());
  r->Add("Parcely: tabulku nelze číst<BR>druhý řádek<BR>");
  r->Add("Stromy");
  l = r->Lines();
  EXPECT_EQ(l, (std::vector<std::string>{"Parcely: tabulku nelze číst", "druhý řádek", "", "Stromy"}));
}

TEST(DrawingReport, DrawsInTheTopLeftCornerWithOrWithoutHalo) {
  for (const bool shade : {true, false}) {
    Ref<TPaintHostDouble> host = MakeRef<TPaintHostDouble>();
    host->Background = 0xFF000000u;  // a dark map
    Ref<TDrawingReportMgr> r = MakeRef<TDrawingReportMgr>(host);
    TDrawingReportCfgRec cfg;
    cfg.Shade = shade;
    r->SetCfg(cfg);
    TPaintCanvas empty(400, 300, 0.5, 0.5f);
    r->Draw(0, empty.Canvas.get());
    EXPECT_EQ(empty.Count(0xFFFFFFFFu), 400 * 300) << "no messages, nothing drawn";
    r->Add("Vrstva Stromy: chyba kreslení");
    r->Add("druhá");
    TPaintCanvas c(400, 300, 0.5, 0.5f);
    c.Image.fill(0xFF000000u);
    r->Draw(0, c.Canvas.get());
    SCOPED_TRACE(shade);
    int red = 0, elsewhere = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) {
        const QRgb p = c.Image.pixel(x, y);
        if (p == 0xFF000000u) continue;
        if (x < 250 && y < 50)
          red += qRed(p) > 200 && qGreen(p) < 60;
        else
          ++elsewhere;
      }
    EXPECT_GT(red, 30) << "red letters, horizontal on the screen in the rotated view";
    EXPECT_EQ(elsewhere, 0);
    // The halo is in the background colour (black here), so it never shows as another colour;
    // the text is drawn once or twice without changing its pixels' colour.
    TPaintCanvas off(400, 300, 0.5);
    r->Draw(1, off.Canvas.get());
    r->SetWindowDrawFromTree(1, false);
    TPaintCanvas off2(400, 300, 0.5);
    r->Draw(1, off2.Canvas.get());
    EXPECT_EQ(off2.Count(0xFFFFFFFFu), 400 * 300);
    EXPECT_EQ(host->Repaints, 1);
  }
}

// With the halo on a map of another colour, the letters stand in a band of the background
// colour: no pixel of the map touches a letter's pixel, and the band reaches no further than the
// outline it stands for (a point, some 1.3 pixels at 96 dpi) and the smoothed edge, in a turned
// view as well.
TEST(DrawingReport, TheHaloSurroundsTheLettersByAPoint) {
  for (const float rotation : {0.0f, 0.6f}) {
    SCOPED_TRACE(rotation);
    Ref<TPaintHostDouble> host = MakeRef<TPaintHostDouble>();  // a white background
    Ref<TDrawingReportMgr> r = MakeRef<TDrawingReportMgr>(host);
    r->Add("Kreslení okna 1: 16,9 ms (Rastry 0,0 ms, Zeleň 0,0 ms, Grafické soubory 14,3 ms)");
    TPaintCanvas c(700, 120, 0.5, rotation);
    c.Image.fill(0xFF000000u);  // a dark map under it
    r->Draw(0, c.Canvas.get());
    const auto letter = [&](int x, int y) {
      const QRgb p = c.Image.pixel(x, y);
      return qRed(p) > 160 && qGreen(p) < 90 && qBlue(p) < 90;
    };
    const auto map = [&](int x, int y) { return c.Image.pixel(x, y) == 0xFF000000u; };
    int letters = 0, touching = 0, far = 0;
    for (int y = 2; y < 118; ++y)
      for (int x = 2; x < 698; ++x) {
        if (letter(x, y)) {
          ++letters;
          for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) touching += map(x + dx, y + dy);
        } else if (!map(x, y)) {
          // Halo: a letter's pixel within the outline's reach, the letter's smoothed edge (its
          // faint pixels are no letter's here) and the halo's.
          bool near = false;
          for (int dy = -4; dy <= 4 && !near; ++dy)
            for (int dx = -4; dx <= 4 && !near; ++dx) near = c.Image.valid(x + dx, y + dy) && letter(x + dx, y + dy);
          far += !near;
        }
      }
    EXPECT_GT(letters, 300);
    EXPECT_EQ(touching, 0) << "the map touches the letters";
    EXPECT_EQ(far, 0) << "halo pixels away from every letter";
    EXPECT_GT(c.Count(0xFFFFFFFFu), letters / 2) << "a halo of the background colour";
  }
}

TEST(DrawingReport, WrapsALineWiderThanTheRoomAtBlanksAndLosesNoCharacter) {
  // One unit a character (a code point, so "č" is one).
  const auto width = [](const std::string& T) { return static_cast<double>(Utf8Length(T)); };
  struct TCase {
    std::string Line;
    double Room;
    std::vector<std::string> Lines;
  };
  const std::vector<TCase> cases{
      {"krátká", 10, {"krátká"}},
      {"", 10, {""}},
      {"Kreslení okna 1: 12,5 ms", 12, {"Kreslení", "okna 1: 12,5", "ms"}},
      {"slovo  a  dvě mezery", 9, {"slovo a", "dvě", "mezery"}},
      {"přeškrtnutá", 4, {"přeš", "krtn", "utá"}},
      {"ab čtyřicetdva", 5, {"ab", "čtyři", "cetdv", "a"}},
      {"žluť", 0, {"ž", "l", "u", "ť"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line);
    EXPECT_EQ(WrapToWidth(c.Line, c.Room, width), c.Lines);
  }
}

TEST(DrawingReport, ALongLineGoesOnBelowInsteadOfPastTheWindowsEdge) {
  Ref<TDrawingReportMgr> r = MakeRef<TDrawingReportMgr>();
  const std::string word = "Stromy 123,4 ms";
  std::string line = "Kreslení okna 1: 9 999,9 ms (";
  for (int i = 0; i < 12; ++i) line += (i ? ", " : "") + word;
  r->Add(line + ")");
  TPaintCanvas c(300, 400, 0.5);
  r->Draw(0, c.Canvas.get());
  int rightColumns = 0, rows = 0;
  for (int y = 0; y < 400; ++y) {
    bool ink = false;
    for (int x = 0; x < 300; ++x)
      if (c.Image.pixel(x, y) != 0xFFFFFFFFu) {
        ink = true;
        rightColumns += x >= 295;
      }
    rows += ink;
  }
  EXPECT_EQ(rightColumns, 0) << "nothing reaches the window's right edge";
  EXPECT_GT(rows, 60) << "the line went on in several lines below";
  // The north rose in the top right corner (the default) keeps its square free of the lines.
  Ref<TNavigationMgr> n = MakeRef<TNavigationMgr>();
  TPaintCanvas r2(300, 400, 0.5);
  const double reach = n->RoseTopRightReach(0, r2.Canvas->Projection().get());
  EXPECT_NEAR(reach, 1.5 * 60 * PointPx, 0.01);
  r->SetRightReserve(reach);
  r->Draw(0, r2.Canvas.get());
  int underRose = 0, ink = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 300; ++x)
      if (r2.Image.pixel(x, y) != 0xFFFFFFFFu) {
        ++ink;
        underRose += x >= 300 - static_cast<int>(reach);
      }
  EXPECT_GT(ink, 0);
  EXPECT_EQ(underRose, 0);
  TNavigationCfgRec cfg = n->Cfg();
  cfg.RosePosition = npRightBottom;
  n->SetCfg(cfg);
  EXPECT_EQ(n->RoseTopRightReach(0, r2.Canvas->Projection().get()), 0) << "a rose elsewhere leaves the width";
  cfg.RosePosition = npRightTop;
  cfg.RoseDraw[1] = false;
  n->SetCfg(cfg);
  EXPECT_EQ(n->RoseTopRightReach(1, r2.Canvas->Projection().get()), 0) << "nor one switched off in its window";
}

TEST(DrawingReport, SettingsRoundTrip) {
  Ref<IMapCfgStore> cfg = NewMapCfgStorage();
  Ref<TDrawingReportMgr> r = MakeRef<TDrawingReportMgr>();
  r->LoadConfiguration(*cfg, "Paint\\DrawingReport");
  EXPECT_EQ(r->Cfg().Color, 0xFFFF0000u);
  EXPECT_TRUE(r->Cfg().Shade);
  EXPECT_FALSE(r->Cfg().Time);
  TDrawingReportCfgRec c;
  c.Draw = {false, false, true, false};
  c.Color = 0x8000FF00u;
  c.Height = TMapSize{3, muMeter};
  c.Shade = false;
  c.Time = true;
  r->SetCfg(c);
  r->SaveConfiguration(*cfg, "Paint\\DrawingReport");
  Ref<TDrawingReportMgr> b = MakeRef<TDrawingReportMgr>();
  b->LoadConfiguration(*cfg, "Paint\\DrawingReport");
  EXPECT_EQ(b->Cfg().Draw, c.Draw);
  EXPECT_EQ(b->Cfg().Color, c.Color);
  EXPECT_EQ(b->Cfg().Height.Units, muMeter);
  EXPECT_FALSE(b->Cfg().Shade);
  EXPECT_TRUE(b->Cfg().Time);
}

}  // namespace
}  // namespace korvi
