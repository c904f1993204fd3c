// Design-file elements as pile elements of the layers that draw design files directly.

#include <gtest/gtest.h>

#include "exchange/dgn/DgnConvert.h"
#include "objects/T_PileElement.h"

namespace korvi {
namespace {

struct PileTest : ::testing::Test {
  tDgnSettings S;
  PileTest() { S.PutUnits({1, 1, 1000, "mm", "m"}); }
  tDgnPoint2d P(double Y, double X) { return S.ConvertFromMapCoord({Y, X}); }
  template <class T>
  std::unique_ptr<T> Element(std::uint8_t Style, std::uint8_t Color) {
    auto e = std::make_unique<T>();
    e->SetSettings(&S);
    e->PutLevel(7);
    e->DisplayHdrRef().Symbology = {Style, 2, Color};
    return e;
  }
  tDgnPoints Square() { return {P(744000, 1043000), P(744010, 1043000), P(744010, 1043010), P(744000, 1043010), P(744000, 1043000)}; }
};

std::vector<int> Kinds(const TPileElements& E) {
  std::vector<int> r;
  for (const auto& e : E) r.push_back(e->Kind());
  return r;
}

TEST_F(PileTest, LinesShapesAndTheirFills) {
  auto ls = Element<tDgnLineString2d>(0, 3);
  ls->PutPoints({P(744000, 1043000), P(744005, 1043002)});
  const TPileElements l = ConvertPile(*ls);
  ASSERT_EQ(Kinds(l), (std::vector<int>{pkLine}));
  EXPECT_EQ(l[0]->Level(), 7);
  EXPECT_EQ(l[0]->DgnKind(), 4);
  auto* line = dynamic_cast<IPileLine*>(l[0].get());
  EXPECT_EQ(line->Color(), 3);
  EXPECT_EQ(line->Description().size(), 2u);
  // A filled shape: its outline and its area, whatever their colours.
  auto sh = Element<tDgnShape2d>(0, 5);
  sh->PutPoints(Square());
  sh->AddFill(5);
  EXPECT_EQ(Kinds(ConvertPile(*sh)), (std::vector<int>{pkLine, pkArea}));
  // A complex shape whose solid outline has the fill colour is its area alone; a dashed one keeps it.
  struct Case {
    std::uint8_t Style;
    std::uint8_t Color;
    std::vector<int> Kinds;
  } cases[] = {{0, 5, {pkArea}}, {3, 5, {pkLine, pkArea}}, {0, 6, {pkLine, pkArea}}};
  for (const auto& c : cases) {
    auto cs = Element<tDgnComplexShapes2d>(c.Style, c.Color);
    cs->SetElmLines({Square()});
    cs->AddFill(5);
    const TPileElements r = ConvertPile(*cs);
    EXPECT_EQ(Kinds(r), c.Kinds) << int(c.Style) << " " << int(c.Color);
    auto* area = dynamic_cast<IPileArea*>(r.back().get());
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->FgColor(), 5);
    EXPECT_EQ(area->Description().at(0).size(), 4u);
  }
}

TEST_F(PileTest, EllipsesTextsPointsAndCells) {
  struct Case {
    double Primary;
    double Secondary;
    bool Fill;
    std::vector<int> Kinds;
  } cases[] = {{5000, 5000.00001, false, {pkCircle}}, {5000, 3000, false, {pkArc}}, {5000, 5000, true, {pkCircle, pkArea}}};
  for (const auto& c : cases) {
    auto e = Element<tDgnEllipse2d>(0, 2);
    const tDgnPoint2d o = P(744100, 1043100);
    e->SetGeometry(c.Primary, c.Secondary, 0, {double(o.X), double(o.Y)});
    if (c.Fill) e->AddFill(4);
    const TPileElements r = ConvertPile(*e);
    EXPECT_EQ(Kinds(r), c.Kinds);
    for (const auto& x : r) EXPECT_EQ(x->DgnKind(), 15);
  }
  tDgnSettings metre;
  metre.PutUnits({1, 1, 1, "", "m"});
  tDgnText2d t;
  t.SetSettings(&metre);
  t.SetText("Buk");
  t.SetOrigin({744000, 1043000});
  t.SetMultipliers(1000, 1000);
  const TPileElements tx = ConvertPile(t);
  ASSERT_EQ(Kinds(tx), (std::vector<int>{pkText}));
  auto* text = dynamic_cast<IPileText*>(tx[0].get());
  EXPECT_EQ(text->Text(), "Buk");
  EXPECT_NEAR(text->Height().Size, 8, 0.01);
  EXPECT_NEAR(text->Proportion(), 1.5, 0.001);
  tDgnCell2d inst;
  inst.SetSettings(&S);
  inst.PutNameCell("DUB");
  inst.SetOrg(P(744200, 1043200));
  const TPileElements pt = ConvertPile(inst);
  ASSERT_EQ(Kinds(pt), (std::vector<int>{pkPoint}));
  EXPECT_EQ(dynamic_cast<IPilePoint*>(pt[0].get())->DefNumber(), Rad50Encode("DUB"));
  tDgnCellHdr2d cell;
  cell.SetSettings(&S);
  cell.SetElementType(2);
  for (int i = 0; i < 2; ++i) {
    auto l = Element<tDgnLine2d>(0, 1);
    l->SetPoints(P(744000 + i, 1043000), P(744005 + i, 1043005));
    cell.AddComponent(std::move(l));
  }
  EXPECT_EQ(Kinds(ConvertPile(cell)), (std::vector<int>{pkLine, pkLine}));
  tDgnCellHdr2d empty;
  EXPECT_TRUE(ConvertPile(empty).empty());
}

}  // namespace
}  // namespace korvi
