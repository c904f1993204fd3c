// The register's map in the running program, offscreen on a fresh data folder: a solitary tree,
// a tree row, a lawn, a shrub group, a hedge and a felled tree, styled as the register styles
// them from their records, drawn by the map window in the looks the style file got at the start,
// checked at known pixels (each filling, the tree's trunk mark, its crown by the radius
// "Polomer" and the ground beyond it). The picture stays beside the program
// (build/<preset>/greenery/look/map_look.png).
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cmath>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/R_AreaQuery.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_Styles.h"
#include "greenery/Korvi_T_Db.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "shell/korvi/tests/SittingKit.h"

namespace korvi::maplooktest {

using namespace sittingtest;

Ref<IGrfObject> PointObj(std::uint16_t Level, std::int32_t Number, double Y, double X) {
  auto p = MakeRef<TObjPoint>();
  p->SetOrigin(TMapCoordF{CY + Y, CX + X});
  p->SetIdt(TGrfIdt::Make(1, Level, 0, Number));
  return p;
}

// The colour a filling of the opacity gives over the ground.
QColor Over(QColor Ground, TARGB Fill, int Opacity) {
  const double a = Opacity / 255.0;
  auto mix = [&](int G, int F) { return static_cast<int>(std::lround(G * (1 - a) + F * a)); };
  return QColor(mix(Ground.red(), (Fill >> 16) & 0xFF), mix(Ground.green(), (Fill >> 8) & 0xFF),
                mix(Ground.blue(), Fill & 0xFF));
}

bool Near(QColor A, QColor B, int Tolerance = 12) {
  return std::abs(A.red() - B.red()) <= Tolerance && std::abs(A.green() - B.green()) <= Tolerance &&
         std::abs(A.blue() - B.blue()) <= Tolerance;
}

std::string Text(QColor C) { return C.name().toStdString(); }

class MapLookInProgram : public TSitting {};

TEST_F(MapLookInProgram, EachKindIsDrawnInItsStyleAndTheTreeWithItsCrown) {
  Ref<IKorviGrfAppInterface> app = QueryInterface<IKorviGrfAppInterface>(Layer->AppEx());
  ASSERT_TRUE(app);
  // The objects, 1:500 about the view's centre: a tree with a crown of 6 m (radius 3 m), a felled
  // tree, and the four areas side by side.
  std::vector<Ref<IGrfObject>> objects = {
      PointObj(30, 1, -25, 0),              PointObj(126, 1, -25, -15),
      AreaObj(142, 1, Box(-10, -30, 8, 12)), AreaObj(80, 1, Box(-10, -12, 8, 12)),
      AreaObj(60, 1, Box(-10, 6, 8, 12)),    AreaObj(61, 1, Box(-10, 24, 8, 4)),
      AreaObj(10, 1, Box(-45, -45, 90, 90)),
      // An orchard and its lawn of one outline: both labels would stand at one point.
      AreaObj(10, 2, Box(50, -10, 10, 20)),  AreaObj(80, 2, Box(50, -10, 10, 20))};
  QueryInterface<IGrfPoint>(objects[0])->SetParameter("Polomer", "3");
  // Each style as the register names it from the record (the codes of the third code book first):
  // codes 0 but the lawn's type 5, a code without a style of its own, drawn in its level's style.
  std::vector<std::string> names;
  for (const Ref<IGrfObject>& o : objects) {
    const std::uint16_t level = o->Level();
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(KorviDatabase(level)->Rec.RecordSize), 0);
    if (level == 80) {
      KorviSetRecInt32(rec.data(), 80, "Typ", 5);
      KorviSetRecDouble(rec.data(), 80, "Vymera", 96);
    }
    const std::string style = Layer->AppEx()->StyleFromDb(o->Idt(), 0, rec.data());
    o->SetStyle(0, style);
    names.push_back(style);
    if (level == 80) o->SetLabelText(0, Layer->AppEx()->LabelFromDb(o->Idt(), 0, rec.data()));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"30\\0\\0\\0", "126\\0", "142\\0\\0", "80\\0\\0\\5", "60\\0\\0\\0",
                                             "61\\0\\0", "10\\0", "10\\0", "80\\0\\0\\5"}));
  // The lawn's label is its area alone (no type label text for the code): "96", no "-96".
  EXPECT_EQ(objects[3]->GetLabelText(0), "96");
  // The park's label is its name, as the area runner gives it from the record's "Nazev".
  objects[6]->SetLabelText(0, "Park u řeky");
  objects[7]->SetLabelText(0, "Sad");
  WriteFixtures({{10, "Oblast"}, {30, "Solitérní strom"}, {126, "Kácený strom"}, {142, "Stromořadí"}, {80, "Trávník"},
                 {60, "Skupina keřů"}, {61, "Živý plot tvarovaný"}},
                objects);
  if (HasFatalFailure()) return;
  ShowMap();
  if (HasFatalFailure()) return;
  W->RedrawMap();
  QImage pic;
  ASSERT_TRUE(programtest::RunUntil(
      [&] {
        pic = MapPicture();
        const QPoint c = At(TMapCoordF{CY - 25, CX});
        return pic.valid(c) && QColor(pic.pixel(c)) != QColor(pic.pixel(5, 5));
      },
      20000));
  Main->grab().save(QString::fromStdString((fs::path(KORVI_ARTIFACTS) / "map_look.png").string()));
  const QColor ground(pic.pixel(At(TMapCoordF{CY + 20, CX + 40})));
  auto px = [&](double Y, double X) { return QColor(pic.pixel(At(TMapCoordF{CY + Y, CX + X}))); };

  struct TArea {
    const char* Name;
    std::uint16_t Level;
    double Y, X;
  };
  // (Away from the middle of each area, where its label stands.)
  for (const TArea& a : {TArea{"tree row", 142, -4, -27}, TArea{"lawn", 80, -4, -9}, TArea{"shrub group", 60, -4, 9},
                         TArea{"hedge", 61, -4, 25}}) {
    SCOPED_TRACE(a.Name);
    const TKorviLevelLook* look = KorviLevelLook(a.Level);
    ASSERT_NE(look, nullptr);
    const QColor want = Over(ground, look->Fill, look->FillOpacity);
    EXPECT_TRUE(Near(px(a.Y, a.X), want)) << Text(px(a.Y, a.X)) << " where " << Text(want) << " is expected";
  }
  // The four fillings differ from one another: each level has its own look.
  EXPECT_FALSE(Near(px(-4, -27), px(-4, -9), 4));
  EXPECT_FALSE(Near(px(-4, -9), px(-4, 9), 4));
  EXPECT_FALSE(Near(px(-4, 9), px(-4, 25), 4));

  // The tree: its trunk mark at the point, its crown 3 m about it (inside at 2 m, its outline at
  // 3 m), the ground at 4 m.
  const QColor trunk = px(-25, 0);
  EXPECT_TRUE(Near(trunk, QColor(0x1E, 0x6B, 0x1E), 24)) << Text(trunk);
  const QColor crown = Over(ground, 0xFF3CB43C, 110);
  for (const auto& [dy, dx] : {std::pair{2.0, 0.0}, {-2.0, 0.0}, {0.0, 2.0}, {0.0, -2.0}})
    EXPECT_TRUE(Near(px(-25 + dy, dx), crown)) << Text(px(-25 + dy, dx)) << " at " << dy << ", " << dx;
  // The outline at 3 m, drawn smooth: darker than both the crown and the ground.
  int outline = 0;
  for (double r = 2.8; r <= 3.2; r += 0.05) outline += px(-25 + r, 0).lightness() < crown.lightness() - 20;
  EXPECT_GT(outline, 0) << "the crown's outline at 3 m";
  for (const auto& [dy, dx] : {std::pair{4.0, 0.0}, {-4.0, 0.0}, {0.0, 4.0}})
    EXPECT_TRUE(Near(px(-25 + dy, dx), ground, 3)) << Text(px(-25 + dy, dx)) << " beyond the crown";
  // The felled tree: its own brown mark, not the tree's green.
  const QColor felled = px(-25, -15.4);
  EXPECT_FALSE(Near(felled, ground, 8)) << Text(felled);
  EXPECT_GT(felled.red(), felled.green()) << Text(felled);

  // The labels are drawn at their styles' sizes in map units: the park's name (4 m) is about four
  // times as high at 1:500 as at 1:2000, where it is still some pixels high; it stands at the
  // park's inner point.
  TMapCoordF namePoint;
  AreaLabelPoint(objects[6]->BasicContour(), 20, namePoint);
  auto nameHeight = [&](const QImage& P) {
    const QPoint c = At(namePoint);
    int top = 10000, bottom = -1;
    for (int y = std::max(0, c.y() - 40); y < std::min(P.height(), c.y() + 40); ++y)
      for (int x = std::max(0, c.x() - 40); x < std::min(P.width(), c.x() + 40); ++x)
        if (Near(QColor(P.pixel(x, y)), QColor(0x00, 0x64, 0x00), 40)) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    return bottom < 0 ? 0 : bottom - top + 1;
  };
  const int near = nameHeight(pic);
  View(2000);
  W->RedrawMap();
  QImage far;
  ASSERT_TRUE(programtest::RunUntil(
      [&] {
        far = MapPicture();
        return nameHeight(far) > 0;
      },
      20000));
  Main->grab().save(QString::fromStdString((fs::path(KORVI_ARTIFACTS) / "map_look_2000.png").string()));
  const int distant = nameHeight(far);
  // (Rows of full ink: the smoothed edges of small letters count less.)
  EXPECT_GE(distant, 3) << "the name is drawn at 1:2000";
  EXPECT_GE(near, 3 * distant) << near << " px at 1:500, " << distant << " px at 1:2000";

  // The orchard's name and its lawn's area, both placed at one point, do not cover each other:
  // the one drawn later stands beside the other (the rows of their inks do not meet).
  View(500);
  W->RedrawMap();
  pic = MapPicture();
  const QPoint shared = At(TMapCoordF{CY + 55, CX});
  auto rows = [&](const std::function<bool(QColor)>& Ink) {
    std::pair<int, int> r{10000, -1};
    for (int y = std::max(0, shared.y() - 60); y < std::min(pic.height(), shared.y() + 60); ++y)
      for (int x = std::max(0, shared.x() - 30); x < std::min(pic.width(), shared.x() + 30); ++x)
        if (Ink(QColor(pic.pixel(x, y)))) r = {std::min(r.first, y), std::max(r.second, y)};
    return r;
  };
  // The name's dark green, and the grey to black of the small black figures.
  const auto name = rows([](QColor C) { return Near(C, QColor(0x00, 0x64, 0x00), 40); });
  const auto area = rows([](QColor C) {
    return std::max({C.red(), C.green(), C.blue()}) < 120 && std::abs(C.red() - C.green()) < 25;
  });
  ASSERT_GE(name.second, 0) << "the orchard's name is drawn";
  ASSERT_GE(area.second, 0) << "the lawn's area is drawn";
  EXPECT_TRUE(name.second < area.first || area.second < name.first)
      << "name rows " << name.first << "-" << name.second << ", area rows " << area.first << "-" << area.second;

  // A fence, straight across the screen below the hedge, with its measured length: the label stands
  // just above the line in its level's look, and none of its ink lies below the line.
  const int fenceRow = At(TMapCoordF{CY, CX}).y() + 260;
  const TMapCoordF from = Pr->TransformW2R(QPoint(At(TMapCoordF{CY, CX}).x() - 150, fenceRow));
  const TMapCoordF to = Pr->TransformW2R(QPoint(At(TMapCoordF{CY, CX}).x() + 150, fenceRow));
  auto fence = MakeRef<TObjLine>();
  fence->ElementAdd(TDynCoordFArray{from, to});
  fence->SetIdt(TGrfIdt::Make(2, 116, 0, 1));
  {
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(KorviDatabase(116)->Rec.RecordSize), 0);
    KorviSetRecDouble(rec.data(), 116, "DelkaMer", 44.5);
    fence->SetStyle(0, Layer->AppEx()->StyleFromDb(fence->Idt(), 0, rec.data()));
    fence->SetLabelText(0, Layer->AppEx()->LabelFromDb(fence->Idt(), 0, rec.data()));
  }
  EXPECT_EQ(fence->GetLabelText(0), "44,5");
  WriteFixtures({{116, "Oplocení"}}, {fence});
  if (HasFatalFailure()) return;
  W->RedrawMap();
  const int middle = At(TMapCoordF{CY, CX}).x();
  auto dark = [](QColor C) { return std::max({C.red(), C.green(), C.blue()}) < 110; };
  int above = 0, below = 0, line = 0;
  QImage fencePic;
  ASSERT_TRUE(programtest::RunUntil(
      [&] {
        fencePic = MapPicture();
        above = below = line = 0;
        for (int y = fenceRow - 40; y <= fenceRow + 40; ++y)
          for (int x = middle - 40; x <= middle + 40; ++x) {
            if (!dark(QColor(fencePic.pixel(x, y)))) continue;
            if (y < fenceRow - 2) ++above;
            else if (y > fenceRow + 2) ++below;
            else ++line;
          }
        return above > 0;
      },
      20000));
  Main->grab().save(QString::fromStdString((fs::path(KORVI_ARTIFACTS) / "map_look_fence.png").string()));
  EXPECT_GT(line, 0) << "the fence is drawn";
  EXPECT_GT(above, 15) << "the fence's length above it";
  EXPECT_EQ(below, 0) << "label ink below the fence";

  // The style file now holds the register's definitions: the log names no missing style table.
  std::ifstream in(FRoot + "/korvi.log", std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(log.find("name: Styles"), std::string::npos) << log;
  EXPECT_EQ(log.find("PrivateStyles SELECT"), std::string::npos) << log;
}

}  // namespace korvi::maplooktest
