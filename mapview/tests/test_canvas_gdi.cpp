// The painting canvas: plain pens, polylines and even-odd fills give the pixels of bare
// QPainter; dashes, the nineteen line caps, hatches and texts are checked by tables of pixels;
// clipping, pictures, point marks, identification tests and the recorded-picture target.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainterPath>
#include <QPicture>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "base/R_Log.h"
#include "mapview/R_HatchDash.h"
#include "mapview/T_MapCanvasGdi.h"
#include "CanvasTestKit.h"

namespace korvi {
namespace {

using namespace testkit;

const TDynCoordFArray& Zigzag(const QImage& img) {
  static TDynCoordFArray z;
  z = {At(img, 10, 10), At(img, 60, 150), At(img, 110, 20), At(img, 150, 160), At(img, 190, 40)};
  return z;
}

TEST(MapCanvasGdi, PlainPensGiveThePixelsOfQPainter) {
  for (double width : {1.0, 3.0, 6.5})
    for (TMCDashCapStyle cap : {dcFlat, dcRound})
      for (TRenderQuality q : {rqStandard, rqBest})
        for (TARGB color : {0xFF204080u, 0x80FF0000u}) {
          QImage a = NewImage(), b = NewImage();
          {
            auto c = MakeRef<TMapCanvasGdi>(a);
            SetUnitProjection(c->Projection().get());
            c->SetQuality(q);
            c->GetPen()->Assign(dsSolid, TMapSize{width, muPixel}, color, lcNone, lcwSmall,
                                lchSmall, lcsCenter, lcNone, lcwSmall, lchSmall, lcsCenter, cap);
            c->DrawLine(Zigzag(a));
            c->DrawPolygon(TDynCoordFArray{At(a, 30, 100), At(a, 80, 120), At(a, 40, 180)});
          }
          {
            QPainter p(&b);
            p.setRenderHint(QPainter::Antialiasing, q == rqBest);
            QPen pen(QColor::fromRgba(color), width, Qt::SolidLine,
                     cap == dcRound ? Qt::RoundCap : Qt::FlatCap,
                     cap == dcRound ? Qt::RoundJoin : Qt::MiterJoin);
            pen.setMiterLimit(5);
            p.setPen(pen);
            QPolygon z;
            for (auto [x, y] : {std::pair{10, 10}, {60, 150}, {110, 20}, {150, 160}, {190, 40}})
              z << QPoint(x, y);
            p.drawPolyline(z);
            QPolygon t;
            t << QPoint(30, 100) << QPoint(80, 120) << QPoint(40, 180);
            p.drawPolygon(t);
          }
          EXPECT_EQ(DifferentPixels(a, b), 0) << width << " " << cap << " " << q << " " << std::hex << color;
        }
}

// A pen changed in its colour alone takes a pen kept from an earlier line of that colour: kept
// pens must have the shape of the current one and the colour as the colour rules make it now.
TEST(MapCanvasGdi, PensMetAgainInAColourKeepTheCurrentWidthAndColourRules) {
  struct TStep {
    TARGB Color;
    double Width;
    bool Saturated;
  };
  const TStep steps[] = {
      {0x80FF0000u, 3, false}, {0xFF204080u, 3, false}, {0x80FF0000u, 3, false},  // a colour again
      {0xFF204080u, 6, false}, {0x80FF0000u, 6, false},                           // a new width
      {0xFF204080u, 6, true},  {0x80FF0000u, 6, true},                            // saturated now
      {0x80FF0000u, 6, false}};
  QImage a = NewImage(), b = NewImage();
  {
    auto c = MakeRef<TMapCanvasGdi>(a);
    SetUnitProjection(c->Projection().get());
    c->SetQuality(rqStandard);
    int y = 15;
    for (const TStep& s : steps) {
      c->SetSaturated(s.Saturated);
      c->GetPen()->SetColor(s.Color);
      c->GetPen()->SetWidth(TMapSize{s.Width, muPixel});
      c->DrawLine(TDynCoordFArray{At(a, 10, y), At(a, 100, y + 8), At(a, 190, y)});
      y += 22;
    }
  }
  {
    QPainter p(&b);
    int y = 15;
    for (const TStep& s : steps) {
      const TARGB color = s.Saturated ? (s.Color | 0xFF000000u) : s.Color;
      QPen pen(QColor::fromRgba(color), s.Width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
      pen.setMiterLimit(5);
      p.setPen(pen);
      QPolygon l;
      l << QPoint(10, y) << QPoint(100, y + 8) << QPoint(190, y);
      p.drawPolyline(l);
      y += 22;
    }
  }
  EXPECT_EQ(DifferentPixels(a, b), 0);
}

TEST(MapCanvasGdi, ManyColoursInTurnEachKeepTheirOwnPen) {
  // More colours than the canvas keeps pens in front of its table, and then more than the table
  // keeps: each line in turn, each colour a second time later, as a map base's levels come round
  // at every tile.
  for (int colours : {300, 1100}) {
    SCOPED_TRACE(colours);
    const auto colourOf = [](int I) { return 0xFF000000u | static_cast<TARGB>(I * 2654435761u >> 8); };
    const auto place = [](int I) { return QPoint(5 + (I / 190) * 16, 5 + I % 190); };
    QImage a = NewImage(400, 200), b = NewImage(400, 200);
    {
      auto c = MakeRef<TMapCanvasGdi>(a);
      SetUnitProjection(c->Projection().get());
      c->SetQuality(rqStandard);
      c->GetPen()->SetWidth(TMapSize{1, muPixel});
      for (int round = 0; round < 2; ++round)
        for (int i = 0; i < colours; ++i) {
          // The second round draws the same colours at places of their own.
          const QPoint p = place(round * colours + i);
          c->GetPen()->SetColor(colourOf(i));
          c->DrawLine(TDynCoordFArray{At(a, p.x(), p.y()), At(a, p.x() + 12, p.y())});
        }
    }
    {
      QPainter p(&b);
      for (int round = 0; round < 2; ++round)
        for (int i = 0; i < colours; ++i) {
          const QPoint at = place(round * colours + i);
          QPen pen(QColor::fromRgba(colourOf(i)), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
          pen.setMiterLimit(5);
          p.setPen(pen);
          QPolygon l;
          l << at << at + QPoint(12, 0);
          p.drawPolyline(l);
        }
    }
    EXPECT_EQ(DifferentPixels(a, b), 0);
  }
}

TEST(MapCanvasGdi, EvenOddFillsGiveThePixelsOfQPainter) {
  for (TRenderQuality q : {rqStandard, rqBest}) {
    QImage a = NewImage(), b = NewImage();
    // An outer ring, a hole, an island in the hole and a self-crossing bow tie.
    std::vector<std::vector<std::pair<int, int>>> rings = {
        {{10, 10}, {190, 10}, {190, 190}, {10, 190}},
        {{40, 40}, {160, 40}, {160, 160}, {40, 160}},
        {{70, 70}, {130, 70}, {130, 130}, {70, 130}},
        {{20, 20}, {180, 180}, {180, 20}, {20, 180}}};
    TLines lines;
    for (const auto& r : rings) {
      TDynCoordFArray l;
      for (auto [x, y] : r) l.push_back(At(a, x, y));
      lines.push_back(l);
    }
    {
      auto c = MakeRef<TMapCanvasGdi>(a);
      SetUnitProjection(c->Projection().get());
      c->SetQuality(q);
      c->GetBrush()->AssignSolid(0xFF008000);
      c->FillPolygons(lines);
    }
    {
      QPainter p(&b);
      p.setRenderHint(QPainter::Antialiasing, q == rqBest);
      QPainterPath path;
      path.setFillRule(Qt::OddEvenFill);
      for (const auto& r : rings) {
        QPolygon poly;
        for (auto [x, y] : r) poly << QPoint(x, y);
        path.addPolygon(QPolygonF(poly));
        path.closeSubpath();
      }
      p.fillPath(path, QColor::fromRgba(0xFF008000));
    }
    EXPECT_EQ(DifferentPixels(a, b), 0) << q;
    // The hole is open, the island filled.
    // Even-odd: outer ring and the bow tie's left half cancel, outer ring, hole and bow tie do
    // not, nor do outer ring, hole and island.
    EXPECT_TRUE(Painted(a, 15, 100));
    EXPECT_FALSE(Painted(a, 25, 100));
    EXPECT_TRUE(Painted(a, 55, 100));
    EXPECT_TRUE(Painted(a, 100, 85));
  }
}

// A horizontal line from x 10 to 150 on row 20, 2 pixels wide, and the painted state of pixels
// of row 20.
struct TDashCase {
  TMCDashStyle Style;
  TMCDashCapStyle Cap;
  std::vector<int> PaintedX, EmptyX;
};

TEST(MapCanvasGdi, DashesByTable) {
  const TDashCase cases[] = {
      {dsSolid, dcFlat, {11, 50, 149}, {8, 152}},
      {dsDash, dcFlat, {11, 15, 21, 25, 31}, {17, 18, 19, 27, 28}},  // 6 on, 4 off
      {dsDot, dcFlat, {10, 11, 16, 17, 22}, {13, 14, 19, 20}},       // 2 on, 4 off
      {dsDashDot, dcFlat, {11, 17, 22, 23, 29}, {19, 20, 25, 26}},   // 8, 4, 2, 4
      {dsThinDash, dcFlat, {11, 15, 25, 29}, {18, 20, 22, 33}},      // 6 on, 8 off
      {dsDash, dcRound, {11, 16, 21}, {18}},                         // caps reach 1 pixel out
      {dsDash, dcTriangle, {11, 16, 21}, {18}},
  };
  for (const auto& k : cases) {
    QImage img = NewImage();
    {
      auto c = MakeRef<TMapCanvasGdi>(img);
      SetUnitProjection(c->Projection().get());
      c->GetPen()->Assign(k.Style, TMapSize{2, muPixel}, 0xFF000000, lcNone, lcwSmall, lchSmall,
                          lcsCenter, lcNone, lcwSmall, lchSmall, lcsCenter, k.Cap);
      c->DrawLine(At(img, 10, 20), At(img, 150, 20));
    }
    for (int x : k.PaintedX) EXPECT_TRUE(Painted(img, x, 20)) << k.Style << "/" << k.Cap << " x " << x;
    for (int x : k.EmptyX) EXPECT_FALSE(Painted(img, x, 20)) << k.Style << "/" << k.Cap << " x " << x;
    // Far from the line nothing.
    EXPECT_FALSE(Painted(img, 50, 30));
  }
}

TEST(MapCanvasGdi, DashPatternsComeFromTheTable) {
  EXPECT_EQ(DashPatternTable[dsSolid].Flag, 1);
  EXPECT_EQ(DashPatternTable[dsDashDot].Count, 4);
  EXPECT_EQ(DashPatternTable[dsDashDot].Values[0], 4);
  EXPECT_EQ(DashPatternTable[dsDashDot].Values[3], 2);
}

// Line caps on the end of a line running right to the pixel (100, 50), 3 pixels wide, standard
// zoom and centred: one cap unit is 6 pixels; a cap point (x, y) lies at pixel
// (100 + 6y, 50 + 6x).
struct TCapCase {
  TMCLineCapStyle Cap;
  std::vector<std::pair<double, double>> Painted, Empty;
};

TEST(MapCanvasGdi, LineCapsByTable) {
  using P = std::pair<double, double>;
  const std::vector<P> away = {{0, 2.5}, {-2.5, 0}, {2.5, 0}};
  const TCapCase cases[] = {
      {lcNone, {}, {{0, 0.5}, {-1, 0}, {1, 0}}},
      {lcArrow, {{-1, -1}, {1, -1}, {0, 1}}, {{-1, 1}, {1, 1}}},
      {lcBackArrow, {{-1, 1}, {1, 1}}, {{-1, -1}, {1, -1}}},
      {lcFillArrow, {{-1, -1}, {1, -1}, {0, 1}, {0, 0.5}}, {{-1, 1}}},
      {lcBackFillArrow, {{-1, 1}, {1, 1}, {0, 0.5}}, {{-1, -1}}},
      {lcTriangleArrow, {{-1, -1}, {1, -1}, {0, 1}, {0, 0.3}}, {{-1, 1}}},
      {lcBackTriangleArrow, {{-1, 1}, {1, 1}, {0, 0.3}}, {{-1, -1}}},
      {lcDoubleArrow, {{-1, -1}, {1, -1}, {-1, 0}, {1, 0}, {0, 1}}, {{-1, 1}}},
      {lcBackDoubleArrow, {{-1, 1}, {1, 1}, {-1, 0}, {1, 0}}, {{-1, -1}}},
      {lcCircle, {{-1, 0}, {1, 0}, {0, 1}}, {{0, 0.4}, {-1, 1}}},
      {lcFillCircle, {{-1, 0}, {1, 0}, {0, 1}, {0, 0.4}}, {{-1, 1}}},
      {lcBar, {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}, {{0.5, 0.5}}},
      {lcFillBar, {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}, {0.5, 0.5}}, {{0, 1.5}}},
      {lcDiamond, {{-1, 0}, {1, 0}, {0, 1}}, {{0, 0.33}, {-1, 1}}},
      {lcFillDiamond, {{-1, 0}, {1, 0}, {0, 1}, {0, 0.33}}, {{-1, 1}}},
      {lcLeftFlag, {{-1, 0}, {0, 1}}, {{1, 0}, {-1.0 / 3, 0}}},
      {lcFillLeftFlag, {{-1, 0}, {0, 1}, {-1.0 / 3, 0}}, {{1, 0}}},
      {lcRightFlag, {{1, 0}, {0, 1}}, {{-1, 0}, {1.0 / 3, 0}}},
      {lcFillRightFlag, {{1, 0}, {0, 1}, {1.0 / 3, 0}}, {{-1, 0}}},
  };
  ASSERT_EQ(std::size(cases), static_cast<std::size_t>(LineCapStyleCount));
  auto px = [](const P& p) { return QPoint(static_cast<int>(std::lround(100 + 6 * p.second)), static_cast<int>(std::lround(50 + 6 * p.first))); };
  for (const auto& k : cases) {
    QImage img = NewImage();
    {
      auto c = MakeRef<TMapCanvasGdi>(img);
      SetUnitProjection(c->Projection().get());
      c->GetPen()->Assign(dsSolid, TMapSize{3, muPixel}, 0xFF000000, lcNone, lcwSmall, lchSmall,
                          lcsCenter, k.Cap, lcwStandard, lchStandard, lcsCenter, dcFlat);
      c->DrawLine(At(img, 20, 50), At(img, 100, 50));
    }
    // A point on a stroke: its pixel or a neighbour (the open ends of a stroke end flat).
    auto near = [&](QPoint q) {
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (Painted(img, q.x() + dx, q.y() + dy)) return true;
      return false;
    };
    for (const auto& p : k.Painted) EXPECT_TRUE(near(px(p))) << int(k.Cap) << " (" << p.first << "," << p.second << ")";
    for (const auto& p : k.Empty) EXPECT_FALSE(Painted(img, px(p).x(), px(p).y())) << int(k.Cap) << " (" << p.first << "," << p.second << ")";
    for (const auto& p : away) EXPECT_FALSE(Painted(img, px(p).x(), px(p).y())) << k.Cap;
    EXPECT_TRUE(Painted(img, 60, 50));
  }
}

TEST(MapCanvasGdi, CapGeometryInPenWidths) {
  // lcArrow with a large width, small height, centred: wings at (±4, -1), tip at (0, 1).
  QPainterPath p = LineCapPath(lcArrow, TMCLineCapZoom{lcwLarge, lchSmall}, lcsCenter);
  ASSERT_EQ(p.elementCount(), 3);
  EXPECT_EQ(QPointF(p.elementAt(0)), QPointF(-4, -1));
  EXPECT_EQ(QPointF(p.elementAt(1)), QPointF(0, 1));
  EXPECT_EQ(QPointF(p.elementAt(2)), QPointF(4, -1));
  // The outer shift moves the cap one height unit beyond the end.
  QPainterPath q = LineCapPath(lcArrow, TMCLineCapZoom{lcwSmall, lchStandard}, lcsOuther);
  EXPECT_EQ(QPointF(q.elementAt(1)), QPointF(0, 4));
}

// A square area over pixels 50 .. 150, hatch cells of 16 pixels anchored at the map origin
// (the pixel 100, 100): lines along the hatch's Y run along pixel rows 100 + 16k.
struct THatchCase {
  TMCHatchStyle Style;
  std::vector<std::pair<int, int>> Painted, Empty;
};

TEST(MapCanvasGdi, HatchesByTable) {
  const THatchCase cases[] = {
      {hsSimple, {{70, 100}, {120, 116}, {90, 84}}, {{70, 105}, {120, 108}}},
      {hsDouble, {{70, 100}, {70, 102}}, {{70, 101}, {70, 106}}},
      {hs50Width, {{70, 100}, {70, 103}, {70, 107}}, {{70, 109}, {70, 113}}},
      {hsSimpleCross, {{105, 100}, {100, 105}}, {{105, 105}, {110, 93}}},
      {hsDash, {{96, 100}, {88, 108}}, {{88, 100}, {96, 108}}},
      {hsPlus, {{94, 92}, {92, 94}}, {{86, 92}, {92, 86}}},
      {hsSolid, {{70, 70}, {140, 140}}, {{40, 40}}},
  };
  for (const auto& k : cases) {
    QImage img = NewImage();
    {
      auto c = MakeRef<TMapCanvasGdi>(img);
      SetUnitProjection(c->Projection().get());
      c->GetBrush()->Assign(k.Style, TMapSize{16, muPixel}, TMapSize{16, muPixel},
                            TMapSize{0, muMeter}, TMapSize{0, muMeter}, 0, 0xFF000000, 0x00FFFFFF);
      c->FillPolygon(TDynCoordFArray{At(img, 50, 50), At(img, 150, 50), At(img, 150, 150), At(img, 50, 150)});
    }
    for (auto [x, y] : k.Painted) EXPECT_TRUE(Painted(img, x, y)) << k.Style << " " << x << "," << y;
    for (auto [x, y] : k.Empty) EXPECT_FALSE(Painted(img, x, y)) << k.Style << " " << x << "," << y;
    // Nothing outside the area.
    EXPECT_FALSE(Painted(img, 40, 100)) << k.Style;
    EXPECT_FALSE(Painted(img, 100, 160)) << k.Style;
  }
}

TEST(MapCanvasGdi, HatchBackgroundAndSmallCells) {
  QImage img = NewImage();
  {
    auto c = MakeRef<TMapCanvasGdi>(img);
    SetUnitProjection(c->Projection().get());
    c->GetBrush()->Assign(hs50Width, TMapSize{16, muPixel}, TMapSize{16, muPixel}, TMapSize{0, muMeter},
                          TMapSize{0, muMeter}, 0, 0xFF000000, 0xFFFF0000);
    c->FillPolygon(TDynCoordFArray{At(img, 50, 50), At(img, 150, 50), At(img, 150, 150), At(img, 50, 150)});
    // A cell of 1 point (1.33 pixels) is widened to 4 pixels: lines every 4 rows.
    c->GetBrush()->Assign(hsSimple, TMapSize{1, muPoint}, TMapSize{1, muPoint}, TMapSize{0, muMeter},
                          TMapSize{0, muMeter}, 0, 0xFF0000FF, 0x00FFFFFF);
    c->FillPolygon(TDynCoordFArray{At(img, 160, 50), At(img, 190, 50), At(img, 190, 90), At(img, 160, 90)});
  }
  EXPECT_EQ(img.pixel(70, 111), 0xFFFF0000u);  // background between the bands
  EXPECT_EQ(img.pixel(70, 103), 0xFF000000u);
  int rows = 0;
  for (int y = 52; y < 88; ++y)
    if (img.pixel(170, y) == 0xFF0000FFu) ++rows;
  EXPECT_GE(rows, 8);
  EXPECT_LE(rows, 10);
}

struct TBox {
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
  int Width() const { return Right - Left + 1; }
  int Height() const { return Bottom - Top + 1; }
};

TBox PaintedBox(const QImage& img) {
  TBox b;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (Painted(img, x, y)) {
        b.Left = std::min(b.Left, x);
        b.Right = std::max(b.Right, x);
        b.Top = std::min(b.Top, y);
        b.Bottom = std::max(b.Bottom, y);
      }
  return b;
}

QImage Text(const std::string& s, double h, float prop, float skew, double outline = 0,
            TARGB fill = 0xFF000000, TARGB line = 0xFF000000) {
  QImage img = NewImage(300, 200);
  auto c = MakeRef<TMapCanvasGdi>(img);
  SetUnitProjection(c->Projection().get());
  c->GetFont()->Assign("Liberation Sans", TMapSize{h, muPixel}, 0, TJustification{jhLeft, jvTop}, TMapSize{outline, muPixel},
                       line, fill);
  c->DrawString(At(img, 100, 50), 0, prop, skew, s);
  return img;
}

// A text after another of the same colours takes the colours as the colour rules make them now:
// saturation switched on between the two gives the second the colours a canvas saturated from the
// start gives it.
TEST(MapCanvasGdi, TextsOfOneColourFollowAColourRuleSwitchedBetweenThem) {
  const auto draw = [](bool FirstPlain) {
    QImage img = NewImage(300, 200);
    auto c = MakeRef<TMapCanvasGdi>(img);
    SetUnitProjection(c->Projection().get());
    c->GetFont()->Assign("Liberation Sans", TMapSize{30, muPixel}, 0, TJustification{jhLeft, jvTop},
                         TMapSize{2, muPixel}, 0x6020A040u, 0x80FF0000u);
    if (FirstPlain) c->DrawString(At(img, 20, 20), 0, 1, 0, "HH");
    c->SetSaturated(true);
    c->DrawString(At(img, 20, 110), 0, 1, 0, "HH");
    return img.copy(0, 100, 300, 100);
  };
  const QImage fresh = draw(false), after = draw(true);
  ASSERT_GT(PaintedBox(fresh).Width(), 10);
  EXPECT_EQ(DifferentPixels(after, fresh), 0);
}

TEST(MapCanvasGdi, TextProportionSkewAndOutline) {
  TBox plain = PaintedBox(Text("HH", 40, 1, 0));
  ASSERT_GT(plain.Width(), 20);
  // The anchor is the top left of the line box.
  EXPECT_GE(plain.Left, 100);
  EXPECT_LE(plain.Left, 106);
  EXPECT_GE(plain.Top, 50);
  TBox wide = PaintedBox(Text("HH", 40, 2, 0));
  EXPECT_NEAR(static_cast<double>(wide.Width()) / plain.Width(), 2.0, 0.15);
  EXPECT_NEAR(wide.Height(), plain.Height(), 1);
  // Skew shifts lower rows to the left: the box grows by skew × the glyph height.
  TBox skewed = PaintedBox(Text("HH", 40, 1, 0.5f));
  EXPECT_NEAR(skewed.Width() - plain.Width(), 0.5 * plain.Height(), 3);
  QImage sk = Text("HH", 40, 1, 0.5f);
  int topLeft = 1 << 30, bottomLeft = 1 << 30;
  for (int x = 0; x < sk.width(); ++x) {
    if (Painted(sk, x, skewed.Top + 1)) topLeft = std::min(topLeft, x);
    if (Painted(sk, x, skewed.Bottom - 1)) bottomLeft = std::min(bottomLeft, x);
  }
  EXPECT_NEAR(topLeft - bottomLeft, 0.5 * (skewed.Height() - 2), 3);
  // Outlined letters: red outline around green filling.
  QImage ol = Text("H", 60, 1, 0, 3, 0xFF00FF00, 0xFFFF0000);
  int red = 0, green = 0;
  for (int y = 0; y < ol.height(); ++y)
    for (int x = 0; x < ol.width(); ++x) {
      if (ol.pixel(x, y) == 0xFFFF0000u) ++red;
      if (ol.pixel(x, y) == 0xFF00FF00u) ++green;
    }
  EXPECT_GT(red, 50);
  EXPECT_GT(green, 50);
  // Under 4 pixels a translucent bar stands for the letters.
  QImage bar = Text("HHHH", 3.5, 1, 0);
  TBox bb = PaintedBox(bar);
  EXPECT_LE(bb.Height(), 5);
  EXPECT_GT(bb.Width(), 4);
  EXPECT_EQ(qAlpha(bar.pixel(bb.Left + 2, 50)), 64);
}

// A long outlined line is drawn in groups of its outlines (the smoothing rasterizer's cost grows
// with the square of a path's width): the groups must give the pixels of the whole path drawn
// at once, turned, stretched, skewed, with thin and wide, cosmetic and square-capped pens.
TEST(MapCanvasGdi, LongOutlinedTextInGroupsGivesThePixelsOfTheWholePath) {
  struct TExposed : TMapCanvasGdi {
    using TMapCanvasGdi::DrawTextPath;
    using TMapCanvasGdi::TextPathGroups;
  };
  QFont font("tahoma");
  font.setPixelSize(13);
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  path.addText(QPointF(0, 13), font,
               "Kreslení okna 1: 19,2 ms (Rastry 0,0 ms, Služby WMS 0,0 ms, Vodní plochy 0,0 ms, Zeleň 0,0 ms, "
               "Parcely 0,0 ms, Městské části 0,0 ms, Oblasti vlivu 0,0 ms, Uliční síť 0,0 ms, Grafické soubory 17,3 ms)");
  struct TCase {
    const char* Name;
    QTransform Frame;
    QPen Pen;
    int LeastGroups;  // words apart by more than the pen reaches
  };
  QPen cosmetic(QColor(232, 232, 232), 1.5);
  cosmetic.setCosmetic(true);
  QPen square(QColor(20, 20, 200), 2.67, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin);
  const std::vector<TCase> cases{
      {"halo", QTransform::fromTranslate(5.3, 20.7), QPen(QColor(232, 232, 232), 2.67), 10},
      {"thin", QTransform::fromTranslate(3, 40), QPen(QColor(0, 0, 0), 1), 20},
      {"turned and enlarged", QTransform().translate(40, 30).rotate(17).scale(1.6, 1.6), QPen(QColor(232, 232, 232), 2.67), 10},
      {"stretched and skewed", QTransform(2.0, 0.0, 0.6, 1.0, 10, 60), QPen(QColor(232, 232, 232), 1.5), 5},
      {"cosmetic", QTransform().translate(10, 120).scale(1.2, 0.8), cosmetic, 5},
      {"narrowed", QTransform().translate(10, 250).scale(0.5, 1.5), QPen(QColor(232, 232, 232), 2), 1},
      {"square caps", QTransform::fromTranslate(2, 150), square, 10},
      {"wide", QTransform::fromTranslate(2, 190), QPen(QColor(232, 232, 232), 9), 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QImage whole(1800, 420, QImage::Format_ARGB32_Premultiplied), groups = whole;
    for (QImage* img : {&whole, &groups}) {
      img->fill(0xFF303030u);
      QPainter p(img);
      p.setRenderHint(QPainter::Antialiasing);
      p.setTransform(c.Frame);
      p.setPen(c.Pen);
      p.setBrush(QColor(200, 0, 0));
      if (img == &whole)
        p.drawPath(path);
      else
        TExposed::DrawTextPath(p, path);
    }
    EXPECT_GE(static_cast<int>(TExposed::TextPathGroups(path, c.Frame, c.Pen).size()), c.LeastGroups);
    EXPECT_EQ(DifferentPixels(whole, groups), 0);
  }
  // A mitred pen's spikes reach beyond its width: such a path stays whole.
  QPen mitre(QColor(0, 0, 0), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  EXPECT_EQ(TExposed::TextPathGroups(path, QTransform(), mitre).size(), 1u);
}

// Plain letters are shaped once per canvas and font and painted from their glyphs: they must
// give the pixels of the painter's own text, also when a line comes again, for letters from a
// fallback font, right-to-left runs, large, turned, stretched and skewed letters.
TEST(MapCanvasGdi, PlainLettersGiveThePixelsOfPainterText) {
  struct TCase {
    const char* Text;
    int Height;
    float Rotation, Proportion, Skew;
    bool Bold;
    TRenderQuality Quality;
  };
  const TCase cases[] = {
      {"S123", 9, 0, 1, 0, false, rqStandard},
      {"Wavy AVAT ffi", 14, 0, 1, 0, true, rqBest},
      {"Žluťoučký kůň úpěl", 12, 0.5f, 1, 0, false, rqStandard},
      {"Lípa 3 → ☺ 不", 16, 0, 1, 0, false, rqStandard},
      {"abc שלום 12", 14, 0, 1, 0, false, rqStandard},
      {"Kaštan", 20, 0, 1.5f, 0.3f, false, rqBest},
      {"Dub", 70, 0.5f, 1, 0, true, rqStandard},
      {"Buk", 90, 0, 0.7f, 0, false, rqBest},
  };
  const QPoint anchors[] = {{20, 60}, {37, 171}};
  for (const TCase& k : cases) {
    QImage a = NewImage(400, 300), b = NewImage(400, 300);
    {
      auto c = MakeRef<TMapCanvasGdi>(a);
      SetUnitProjection(c->Projection().get());
      c->SetQuality(k.Quality);
      c->GetFont()->Assign("Liberation Sans", TMapSize{static_cast<double>(k.Height), muPixel},
                           k.Bold ? FontStyleBit(fsBold) : 0, TJustification{jhLeft, jvTop}, 0xFF203040);
      // The second line is drawn from the glyphs kept from the first.
      for (const QPoint& p : anchors) c->DrawString(At(a, p.x(), p.y()), k.Rotation, k.Proportion, k.Skew, k.Text);
    }
    {
      QPainter p(&b);
      p.setRenderHint(QPainter::Antialiasing, k.Quality == rqBest);
      p.setRenderHint(QPainter::TextAntialiasing, k.Quality == rqBest);
      QFont f("Liberation Sans");
      f.setPixelSize(k.Height);
      f.setBold(k.Bold);
      p.setFont(f);
      p.setPen(QColor::fromRgba(0xFF203040));
      for (const QPoint& at : anchors) {
        QTransform t;
        t.translate(at.x(), at.y());
        t.rotate(k.Rotation * 180 / M_PI);
        p.setTransform(QTransform(k.Proportion, 0, -k.Skew, 1, 0, 0) * t);
        p.drawText(QPointF(0, QFontMetricsF(f).ascent()), QString::fromUtf8(k.Text));
      }
    }
    EXPECT_EQ(DifferentPixels(a, b), 0) << k.Text;
    EXPECT_GT(DifferentPixels(a, NewImage(400, 300)), 0) << k.Text;
  }
}

TEST(MapCanvasGdi, ClipStackRestoresInReverseAndLogsAnExtraRestore) {
  std::filesystem::path log = std::filesystem::temp_directory_path() / "korvi_clip_test.log";
  std::filesystem::remove(log);
  SetLogFileName(log.string());
  QImage img = NewImage();
  {
    auto c = MakeRef<TMapCanvasGdi>(img);
    SetUnitProjection(c->Projection().get());
    c->GetBrush()->AssignSolid(0xFF000000);
    TDynCoordFArray all = {At(img, 0, 0), At(img, 199, 0), At(img, 199, 199), At(img, 0, 199)};
    c->ClipArea(TLines{{At(img, 0, 0), At(img, 100, 0), At(img, 100, 199), At(img, 0, 199)}});
    c->ClipArea(TLines{{At(img, 0, 0), At(img, 199, 0), At(img, 199, 50), At(img, 0, 50)}});
    c->FillPolygon(all);
    c->ClipRestore();
    c->GetBrush()->AssignSolid(0xFFFF0000);
    c->FillPolygon(TDynCoordFArray{At(img, 0, 150), At(img, 199, 150), At(img, 199, 199), At(img, 0, 199)});
    c->ClipRestore();
    EXPECT_EQ(c->ClipDepth(), 0);
    c->ClipRestore();
    c->GetBrush()->AssignSolid(0xFF0000FF);
    c->FillPolygon(TDynCoordFArray{At(img, 190, 190), At(img, 199, 190), At(img, 199, 199), At(img, 190, 199)});
  }
  SetLogFileName("");
  EXPECT_EQ(img.pixel(20, 20), 0xFF000000u);
  EXPECT_FALSE(Painted(img, 150, 20));
  EXPECT_FALSE(Painted(img, 20, 100));
  EXPECT_EQ(img.pixel(20, 170), 0xFFFF0000u);
  EXPECT_FALSE(Painted(img, 150, 170));
  EXPECT_EQ(img.pixel(195, 195), 0xFF0000FFu);
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The log is written in the stored code page: look for the plain part of the line.
  EXPECT_NE(text.find("ERR: TMapCanvasGdi: Neodpov"), std::string::npos) << text;
  EXPECT_NE(text.find("et ClipArea a ClipRestore"), std::string::npos);
  std::filesystem::remove(log);
}

TEST(MapCanvasGdi, PicturesOnTheirParallelogram) {
  QImage src(20, 10, QImage::Format_ARGB32);
  src.fill(0xFF0000FF);
  auto pic = MakeRef<TGdiPicture>();
  pic->LoadFromBitmap(src);
  QImage img = NewImage();
  {
    auto c = MakeRef<TMapCanvasGdi>(img);
    SetUnitProjection(c->Projection().get());
    // 40 m wide, 20 m high, centred on pixel (100, 100).
    c->DrawPicture(Ref<IPicture>(pic.get()), At(img, 100, 100), 40, 20, 0, 0, 0xFFFFFFFF, 0, 0, 1, 255);
    // Half transparent, tinted towards red.
    c->DrawPicture(Ref<IPicture>(pic.get()), At(img, 100, 160), 40, 20, 0, 0, 0xFFFF0000, 0, 0, 1, 128);
    c->DrawPicture(Ref<IPicture>(pic.get()), At(img, 30, 30), 10, 10, 0, 0, 0xFFFFFFFF, 0, 0, 1, 0);
  }
  EXPECT_EQ(img.pixel(100, 100), 0xFF0000FFu);
  EXPECT_EQ(img.pixel(82, 92), 0xFF0000FFu);
  EXPECT_FALSE(Painted(img, 77, 100));
  EXPECT_FALSE(Painted(img, 100, 87));
  QRgb tinted = img.pixel(100, 160);
  EXPECT_NEAR(qAlpha(tinted), 128, 2);
  EXPECT_GT(qRed(tinted), qBlue(tinted));
  EXPECT_FALSE(Painted(img, 30, 30));  // alpha 0 draws nothing
}

// Picture attributes on a uniform grey picture: the colour of the drawn pixel.
struct TPictureCase {
  QRgb In;
  TARGB Mono;
  float Brightness, Contrast, Gamma;
  QRgb Out;
};

// Pictures come from templates and documents: one whose decoded pixels would pass the allocation
// limit is refused instead of taking the memory, a large one under it is read.
TEST(MapCanvasGdi, PicturesAreDecodedWithinTheAllocationLimit) {
  auto pngOf = [](int Side) {
    QImage mono(Side, Side, QImage::Format_Mono);
    mono.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    mono.save(&buffer, "PNG");
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  };
  // 9 000 x 9 000 pixels at four bytes each: 309 MiB, over the limit of 256 MiB.
  const std::string huge = pngOf(9000);
  ASSERT_LT(huge.size(), 2'000'000u) << "the file itself is small";
  auto pic = MakeRef<TGdiPicture>();
  EXPECT_FALSE(pic->LoadFromData(huge));
  EXPECT_TRUE(pic->Image().isNull());
  auto fits = MakeRef<TGdiPicture>();
  EXPECT_TRUE(fits->LoadFromData(pngOf(4000)));
  EXPECT_EQ(fits->Image().width(), 4000);
}

TEST(MapCanvasGdi, PictureAttributesByTable) {
  const TPictureCase cases[] = {
      {0xFF808080, 0xFFFFFFFF, 0, 0, 1, 0xFF808080},
      {0xFF808080, 0xFFFFFFFF, 0.2f, 0, 1, 0xFFB3B3B3},   // 0.502 + 0.2
      {0xFFCCCCCC, 0xFFFFFFFF, 0, 0.5f, 1, 0xFFF2F2F2},   // 1.5 · 0.8 - 0.25
      {0xFF808080, 0xFFFFFFFF, 0, 0, 2, 0xFFB5B5B5},      // 0.502 ^ (1 / 2)
      {0xFF808080, 0xFFFF0000, 0, 0, 1, 0xFFFF7F7F},      // grey 0.33 · 1.506, red added
  };
  for (const auto& k : cases) {
    QImage src(4, 4, QImage::Format_ARGB32);
    src.fill(k.In);
    auto pic = MakeRef<TGdiPicture>();
    pic->LoadFromBitmap(src);
    QImage img = NewImage(40, 40);
    {
      auto c = MakeRef<TMapCanvasGdi>(img);
      SetUnitProjection(c->Projection().get());
      c->DrawPicture(Ref<IPicture>(pic.get()), At(img, 20, 20), 20, 20, 0, 0, k.Mono, k.Brightness,
                     k.Contrast, k.Gamma, 255);
    }
    QRgb got = img.pixel(20, 20);
    EXPECT_NEAR(qRed(got), qRed(k.Out), 1) << std::hex << k.Out;
    EXPECT_NEAR(qGreen(got), qGreen(k.Out), 1) << std::hex << k.Out;
    EXPECT_NEAR(qBlue(got), qBlue(k.Out), 1) << std::hex << k.Out;
    EXPECT_EQ(qAlpha(got), 255);
  }
}

TEST(MapCanvasGdi, PointMarks) {
  QImage img = NewImage();
  {
    auto c = MakeRef<TMapCanvasGdi>(img);
    SetUnitProjection(c->Projection().get());
    c->DrawPoint(At(img, 20, 20), 0xFF000000, ptCross, ps5, 0, 0);
    c->DrawPoint(At(img, 50, 20), 0xFF000000, ptFullRect, ps5, 0, 0);
    c->DrawPoint(At(img, 80, 20), 0xFF000000, ptRect, ps5, 0, 0);
    c->DrawPoint(At(img, 110, 20), 0xFF000000, ptStar, ps9, 3, 4);  // shifted by DX, DY
    c->DrawPoint(At(img, 140, 20), 0xFF000000, ptDiamond, ps1, 0, 0);
  }
  EXPECT_TRUE(Painted(img, 18, 20));
  EXPECT_TRUE(Painted(img, 20, 22));
  EXPECT_FALSE(Painted(img, 18, 18));
  EXPECT_TRUE(Painted(img, 48, 18));
  EXPECT_TRUE(Painted(img, 52, 22));
  EXPECT_FALSE(Painted(img, 53, 20));
  EXPECT_TRUE(Painted(img, 78, 18));
  EXPECT_FALSE(Painted(img, 80, 20));
  EXPECT_TRUE(Painted(img, 113, 24));
  EXPECT_TRUE(Painted(img, 117, 28));
  EXPECT_TRUE(Painted(img, 140, 20));
  EXPECT_FALSE(Painted(img, 141, 20));
}

TEST(MapCanvasGdi, OnePixelPointsInOneCallSetTheSamePixelsAsOneByOne) {
  // Points at fractional places, a translucent colour, a shift, with and without smoothing:
  // the batched call must set exactly the pixels (and blend) of the single calls.
  TDynCoordFArray pts;
  QImage probe = NewImage();
  for (int i = 0; i < 300; ++i) pts.push_back(At(probe, (i * 37) % 190 + 0.3 * (i % 3), (i * 53) % 190 + 0.45));
  for (const TRenderQuality q : {rqStandard, rqBest})
    for (const TPointType t : {ptFullRect, ptCross}) {
      QImage one = NewImage(), batch = NewImage();
      {
        auto a = MakeRef<TMapCanvasGdi>(one);
        SetUnitProjection(a->Projection().get());
        a->SetQuality(q);
        for (const auto& p : pts) a->DrawPoint(p, 0x80FF0000u, t, ps1, 2, -1);
        auto b = MakeRef<TMapCanvasGdi>(batch);
        SetUnitProjection(b->Projection().get());
        b->SetQuality(q);
        b->DrawPoints(pts, 0x80FF0000u, t, ps1, 2, -1);
      }
      EXPECT_EQ(one, batch) << int(q) << " " << int(t);
    }
  // Larger marks go one by one, as before.
  QImage one = NewImage(), batch = NewImage();
  {
    auto a = MakeRef<TMapCanvasGdi>(one);
    SetUnitProjection(a->Projection().get());
    for (const auto& p : pts) a->DrawPoint(p, 0xFF0000FFu, ptDiamond, ps5, 0, 0);
    auto b = MakeRef<TMapCanvasGdi>(batch);
    SetUnitProjection(b->Projection().get());
    b->DrawPoints(pts, 0xFF0000FFu, ptDiamond, ps5, 0, 0);
  }
  EXPECT_EQ(one, batch);
}

TEST(MapCanvasGdi, LargerMarksInOneCallSetTheSamePixelsAsOneByOne) {
  // Every kind and a few sizes, marks overlapping each other and cut by the picture's edges; an
  // opaque colour is batched, a translucent one or smoothing must still give the single calls' pixels.
  TDynCoordFArray pts;
  QImage probe = NewImage();
  for (int i = 0; i < 120; ++i) pts.push_back(At(probe, (i * 37) % 203 - 3 + 0.3 * (i % 3), (i * 53) % 205 - 4 + 0.45));
  const TPointType types[] = {ptRect, ptFullRect, ptCross, ptStar, ptRhomb, ptDiamond, ptCircle, ptFullCircle};
  for (const TPointType t : types)
    for (const TPointSize s : {ps3, ps5, ps19})
      for (const TARGB colour : {0xFF2040C0u, 0x802040C0u})
        for (const TRenderQuality q : {rqStandard, rqBest}) {
          QImage one = NewImage(), batch = NewImage();
          {
            auto a = MakeRef<TMapCanvasGdi>(one);
            SetUnitProjection(a->Projection().get());
            a->SetQuality(q);
            for (const auto& p : pts) a->DrawPoint(p, colour, t, s, 1, -2);
            auto b = MakeRef<TMapCanvasGdi>(batch);
            SetUnitProjection(b->Projection().get());
            b->SetQuality(q);
            b->DrawPoints(pts, colour, t, s, 1, -2);
          }
          EXPECT_EQ(one, batch) << int(t) << " " << int(s) << " " << std::hex << colour << " " << int(q);
        }
}

// Enlarged marks (a printer's device pixels to a screen pixel) cover the screen's mark enlarged:
// every kind's box is the screen box times the zoom about the same centre, one by one or many in
// one call.
TEST(MapCanvasGdi, EnlargedMarksCoverTheScreensMarkTimesTheZoom) {
  const auto box = [](const QImage& Img) {
    QRect r;
    for (int y = 0; y < Img.height(); ++y)
      for (int x = 0; x < Img.width(); ++x)
        if (qAlpha(Img.pixel(x, y)) >= 128) r |= QRect(x, y, 1, 1);
    return r;
  };
  const TPointType types[] = {ptRect, ptFullRect, ptCross, ptStar, ptRhomb, ptDiamond, ptCircle, ptFullCircle};
  constexpr double Zoom = 3;
  for (const TPointType t : types)
    for (const TPointSize s : {ps1, ps5, ps19}) {
      SCOPED_TRACE(static_cast<int>(t) * 100 + static_cast<int>(s));
      QImage screen = NewImage(), one = NewImage(), many = NewImage();
      {
        auto a = MakeRef<TMapCanvasGdi>(screen);
        SetUnitProjection(a->Projection().get());
        a->DrawPoint(At(screen, 100, 100), 0xFF000000u, t, s, 0, 0);
        auto b = MakeRef<TMapCanvasGdi>(one);
        SetUnitProjection(b->Projection().get());
        b->SetMarkZoom(Zoom);
        b->DrawPoint(At(one, 100, 100), 0xFF000000u, t, s, 0, 0);
        auto c = MakeRef<TMapCanvasGdi>(many);
        SetUnitProjection(c->Projection().get());
        c->SetMarkZoom(Zoom);
        c->DrawPoints(TDynCoordFArray{At(many, 100, 100)}, 0xFF000000u, t, s, 0, 0);
      }
      const QRect small = box(screen), large = box(one);
      ASSERT_FALSE(small.isNull());
      ASSERT_FALSE(large.isNull());
      EXPECT_NEAR(large.width(), small.width() * Zoom, 1.5);
      EXPECT_NEAR(large.height(), small.height() * Zoom, 1.5);
      // About the centre of the mark's pixel (100.5, 100.5).
      EXPECT_NEAR((large.left() + large.right() + 1) / 2.0, 100.5, 1);
      EXPECT_NEAR((large.top() + large.bottom() + 1) / 2.0, 100.5, 1);
      EXPECT_EQ(one, many);
    }
}

TEST(MapCanvasGdi, TestIdentScansOnlyInsideTheBitmap) {
  QImage img = NewImage();
  auto c = MakeRef<TMapCanvasGdi>(img);
  SetUnitProjection(c->Projection().get());
  c->DrawPoint(At(img, 195, 5), 0xFF000000, ptRect, ps1, 0, 0);
  EXPECT_TRUE(c->TestIdent(TMapRectF{At(img, 190, -20), At(img, 260, 10), 0}));
  EXPECT_FALSE(c->TestIdent(TMapRectF{At(img, 150, -20), At(img, 190, 10), 0}));
  EXPECT_FALSE(c->TestIdent(TMapRectF{At(img, 210, 20), At(img, 260, 40), 0}));
}

TEST(MapCanvasGdi, RecordedPictureReplaysTheSamePixels) {
  QPicture pic;
  {
    auto c = TMapCanvasGdi::CreateFromMetafile(pic, 200, 200);
    SetUnitProjection(c->Projection().get());
    c->GetPen()->SetWidth(TMapSize{3, muPixel});
    c->GetPen()->SetColor(0xFF112233);
    c->DrawLine(Zigzag(NewImage()));
    c->GetBrush()->AssignSolid(0xFF00FF00);
    c->FillPolygon(TDynCoordFArray{At(NewImage(), 20, 20), At(NewImage(), 60, 20), At(NewImage(), 40, 60)});
  }
  QImage played = NewImage(), direct = NewImage();
  {
    QPainter p(&played);
    p.drawPicture(0, 0, pic);
  }
  {
    auto c = MakeRef<TMapCanvasGdi>(direct);
    SetUnitProjection(c->Projection().get());
    c->GetPen()->SetWidth(TMapSize{3, muPixel});
    c->GetPen()->SetColor(0xFF112233);
    c->DrawLine(Zigzag(direct));
    c->GetBrush()->AssignSolid(0xFF00FF00);
    c->FillPolygon(TDynCoordFArray{At(direct, 20, 20), At(direct, 60, 20), At(direct, 40, 60)});
  }
  EXPECT_EQ(DifferentPixels(played, direct), 0);
}

TEST(MapCanvasGdi, PenWidthInMetresFollowsTheScale) {
  QImage img = NewImage();
  auto c = MakeRef<TMapCanvasGdi>(img);
  c->Projection()->SetProjection(96, {0, 0}, 1000, 0);
  c->GetPen()->SetWidth(TMapSize{0.5, muMeter});
  EXPECT_NEAR(c->CurrentPen().widthF(), 1.89, 0.01);
  // Changing only the colour keeps the width and caps.
  c->GetPen()->SetColor(0xFFFF0000);
  EXPECT_NEAR(c->CurrentPen().widthF(), 1.89, 0.01);
  EXPECT_EQ(c->CurrentPen().color(), QColor(255, 0, 0));
  c->Projection()->SetProjection(96, {0, 0}, 10000, 0);
  c->GetPen()->SetWidth(TMapSize{0.5, muMeter});
  EXPECT_NEAR(c->CurrentPen().widthF(), 0.189, 0.001);
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

// A background of many colours, a quarter of it translucent, so that every smoothed pixel's
// blending shows.
QImage Patterned(int W, int H) {
  QImage img = testkit::NewImage(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int a = (x * 7 + y * 13) % 4 == 0 ? 128 : 255;
      const int r = (x * 37 + y * 11) % 256, g = (x * 5 + y * 29) % 256, b = (x * y) % 256;
      img.setPixel(x, y, qRgba(r * a / 255, g * a / 255, b * a / 255, a));
    }
  return img;
}

// Crowns of trees: filled and outlined ellipses of a few shapes at places whose fractions of a
// pixel repeat, so that their pixel rings repeat, in alternating pens (the one-pixel line of a
// pen under a pixel among them) and colours, opaque and translucent, at the same rings, some
// across the bitmap's edges. With a clip ring when Clip.
void PaintCrowns(TMapCanvasGdi& C, const QImage& Img, TRenderQuality Q, bool Clip) {
  testkit::SetUnitProjection(C.Projection().get());
  C.SetQuality(Q);
  if (Clip) C.ClipArea(TLines{{testkit::At(Img, 40, 20), testkit::At(Img, 380, 60), testkit::At(Img, 200, 280)}});
  const double fractions[] = {0, 0.25, 0.5, 0.73};
  // 1.0667 and 1.2 take stamps of the same size.
  const double widths[] = {1.0667, 0.8, 1.2, 3.2};
  const TARGB pens[] = {0xFF1E6B1E, 0x80FF2000};
  const TARGB fills[] = {0xFF2E8B2E, 0x6040A0FF};
  for (int i = 0; i < 320; ++i) {
    // Ten rings, each in all eight looks in turn, with mitred and with round joins.
    const int shape = i % 10, look = (i / 10) % 8;
    const TMCDashCapStyle cap = i < 160 ? dcFlat : dcRound;
    const double x = -6 + (i % 20) * 22 + fractions[shape % 4], y = -6 + (i / 20) * 27 + fractions[(shape / 2) % 4];
    const TMapCoordF c = testkit::At(Img, x, y);
    // A turned ellipse, a crown and the tiny crown of a small scale, whose ring of pixels runs
    // to a neighbouring pixel and back (its mitred turns reach the pen's width times the limit).
    const double b = shape % 5 == 0 ? 6.3 : shape % 3 == 0 ? 0.33 : 10.2, a = shape % 5 == 0 ? 9.1 : shape % 3 == 0 ? 0.33 : 10.2;
    const double turn = shape % 5 == 0 ? 0.4 : 0;
    C.GetBrush()->AssignSolid(fills[look % 2]);
    C.FillEllipse(c, b, a, turn, 0, 0, 0);
    C.GetPen()->Assign(dsSolid, TMapSize{widths[look % 4], muPixel}, pens[look / 4], lcNone, lcwSmall,
                       lchSmall, lcsCenter, lcNone, lcwSmall, lchSmall, lcsCenter, cap);
    C.DrawEllipse(c, b, a, turn, 0, 0, 0);
  }
  if (Clip) C.ClipRestore();
}

TEST(MapCanvasGdi, RepeatedRingsFromStampsGiveThePixelsOfDirectPainting) {
  constexpr int W = 420, H = 440;
  for (bool clip : {false, true})
    for (TRenderQuality q : {rqBest, rqStandard}) {
      QImage a = Patterned(W, H), b = Patterned(W, H);
      std::size_t stamped = 0;
      {
        auto c = MakeRef<TMapCanvasGdi>(a);
        PaintCrowns(*c, a, q, clip);
        stamped = c->StampedRings();
      }
      {
        // A canvas on the caller's painter paints every ring itself.
        QPainter p(&b);
        auto c = MakeRef<TMapCanvasGdi>(&p, W, H);
        PaintCrowns(*c, b, q, clip);
        EXPECT_EQ(c->StampedRings(), 0u);
      }
      EXPECT_EQ(testkit::DifferentPixels(a, b), 0) << clip << " " << q;
      // Only smoothed, unclipped painting takes stamps: the fillings and the wider pens' strokes
      // of the rings met before.
      if (q == rqBest && !clip)
        EXPECT_GT(stamped, 250u);
      else
        EXPECT_EQ(stamped, 0u) << clip << " " << q;
    }
}

TEST(MapCanvasGdi, StampsBeyondTheirBudgetStartAnew) {
  // Three hundred large crowns of different sizes, three times over: their stamps take more
  // than the canvas keeps, so the painted ones go and are painted again where they come back.
  constexpr int W = 1200, H = 800;
  std::size_t most = 0;
  auto paint = [&](TMapCanvasGdi& C, const QImage& Img) {
    testkit::SetUnitProjection(C.Projection().get());
    C.SetQuality(rqBest);
    C.GetPen()->Assign(dsSolid, TMapSize{1.6, muPixel}, 0xFF1E6B1E, lcNone, lcwSmall, lchSmall, lcsCenter, lcNone,
                       lcwSmall, lchSmall, lcsCenter, dcFlat);
    for (int round = 0; round < 3; ++round)
      for (int i = 0; i < 300; ++i) {
        const TMapCoordF c = testkit::At(Img, 30 + (i % 30) * 38 + round * 7, 30 + (i / 30) * 70 + round * 11);
        const double radius = 20 + i * 0.05;
        C.GetBrush()->AssignSolid(i % 2 ? 0xFF2E8B2E : 0x6040A0FF);
        C.FillEllipse(c, radius, radius, 0, 0, 0, 0);
        C.DrawEllipse(c, radius, radius, 0, 0, 0, 0);
        most = std::max(most, C.StampBytes());
      }
  };
  QImage a = Patterned(W, H), b = Patterned(W, H);
  std::size_t stamped = 0;
  {
    auto c = MakeRef<TMapCanvasGdi>(a);
    paint(*c, a);
    stamped = c->StampedRings();
  }
  {
    QPainter p(&b);
    auto c = MakeRef<TMapCanvasGdi>(&p, W, H);
    paint(*c, b);
  }
  // From stamps in the second and third rounds (and where sizes a twentieth of a pixel apart
  // give the same ring, in the first).
  EXPECT_GE(stamped, 1200u);
  EXPECT_GT(most, 6u << 20);
  EXPECT_LE(most, 8u << 20);
  EXPECT_EQ(testkit::DifferentPixels(a, b), 0);
}

TEST(MapCanvasGdi, ANewPictureForgetsTheStamps) {
  QImage a = Patterned(420, 440);
  auto c = MakeRef<TMapCanvasGdi>(a);
  PaintCrowns(*c, a, rqBest, false);
  EXPECT_GT(c->StampCount(), 0u);
  c->Clear();
  EXPECT_EQ(c->StampCount(), 0u);
}

TEST(MapCanvasGdi, SharedPainterAndProjectionAndNullSurface) {
  // On the caller's painter with the caller's projection: both stay the caller's.
  QImage img = testkit::NewImage();
  auto prj = MakeRef<TMapProjection>(200, 200);
  testkit::SetUnitProjection(prj.get());
  {
    QPainter p(&img);
    auto c = MakeRef<TMapCanvasGdi>(&p, Ref<IMapProjection>(prj.get()));
    EXPECT_EQ(c->Projection().get(), static_cast<IMapProjection*>(prj.get()));
    c->DrawLine(testkit::At(img, 10, 10), testkit::At(img, 100, 10));
    EXPECT_TRUE(p.isActive());
  }
  EXPECT_TRUE(testkit::Painted(img, 50, 10));
  // A null bitmap cannot be painted: every call does nothing.
  QImage none;
  auto c = MakeRef<TMapCanvasGdi>(none);
  c->DrawLine(TMapCoordF{0, 0}, TMapCoordF{1, 1});
  c->FillPolygon(TDynCoordFArray{{0, 0}, {1, 0}, {1, 1}});
  c->DrawString({0, 0}, 0, 1, 0, "x");
  c->Clear();
  EXPECT_FALSE(c->TestIdent(TMapRectF{{-1, -1}, {1, 1}, 0}));
}

}  // namespace
}  // namespace korvi
