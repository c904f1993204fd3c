// Point definitions as shared cells: written once before their first instance, read back as a
// point definition and points that place it.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "exchange/dgn/DgnConvert.h"
#include "exchange/dgn/DgnRead.h"
#include "exchange/dgn/DgnWrite.h"
#include "exchange/dgn/tests/DgnLayoutFixture.h"
#include "exchange/dgn/tests/DgnTestKit.h"
#include "objects/T_ObjEllipse.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPicture.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/T_ObjPointDef.h"

namespace korvi {
namespace {

struct CellsTest : ::testing::Test {
  std::filesystem::path Dir = dgntest::TempDir("cells");
  ~CellsTest() override { std::filesystem::remove_all(Dir); }
};

Ref<IObjPointDef> Definition() {
  auto* def = new tObjPointDef();
  Ref<IObjPointDef> r(def);
  Ref<TObjLine> l(new TObjLine());
  l->ElementAdd({{PointDefOrigin.Y - 1, PointDefOrigin.X}, {PointDefOrigin.Y + 1, PointDefOrigin.X + 0.5}});
  def->ObjectAdd(Ref<IGrfObject>(l.get()));
  Ref<tObjEllipse> e(new tObjEllipse());
  e->SetOrigin(PointDefOrigin);
  e->SetAxisB(0.5);
  def->ObjectAdd(Ref<IGrfObject>(e.get()));
  def->CalcBounds();
  return r;
}

TEST_F(CellsTest, ADefinitionIsWrittenOnceAndPlacedTwice) {
  const auto path = Dir / "cells.dgn";
  const Ref<IObjPointDef> def = Definition();
  std::vector<std::string> errors;
  {
    tDgnWriter w(path.string());
    w.LevelLinks.push_back({{10, "Stromy"}, 0, 4, ""});
    w.OnProgressError = [&](const std::string& L) { errors.push_back(L); };
    int asked = 0;
    w.GetPointDef = [&](const Ref<IGrfObject>&, const TGrfDrawCfg&, tDgnPointDefSource& S) {
      ++asked;
      // The cell name: upper case, six characters, the blank not a RAD50 character.
      S = {def, "Strom listnatý", "zelen", "defs"};
      return true;
    };
    std::string e;
    ASSERT_TRUE(w.WriteFileHdr(e)) << e;
    TPalette pal;
    SetStandardDgnPalette(pal);
    ASSERT_TRUE(w.WritePalette(pal, 0, e));
    for (double y : {-744000.5, -744100.25}) {
      Ref<TObjPoint> p(new TObjPoint());
      p->SetLevel(10);
      p->SetDefNumber(7);
      p->SetOrigin({y, -1043000.75});
      p->SetRotation(0.5f);
      ASSERT_TRUE(w.WriteObject(Ref<IGrfObject>(p.get()), TGrfDrawCfg{}, e)) << e;
    }
    EXPECT_EQ(asked, 2);
    ASSERT_TRUE(w.Close());
  }
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
  std::vector<int> kinds;
  Ref<IObjPointDef> back;
  std::vector<Ref<IGrfObject>> points;
  std::string e;
  ASSERT_EQ(tDgnReader::Execute(path.string(), rmReadOnly, true, e,
                                [&](tDgnElement* E, float, bool&, const tDgnSettings&) {
                                  if (!E || E->GetElementType() < 30) return;
                                  kinds.push_back(E->GetElementType());
                                  if (auto* c = dynamic_cast<tDgnCellHdr2d*>(E)) back = ConvertToObjPointDef(*c);
                                  if (auto* i = dynamic_cast<tDgnCell2d*>(E)) points.push_back(ConvertVesk(*i));
                                }),
            lrOK)
      << e;
  EXPECT_EQ(kinds, (std::vector<int>{34, 35, 35}));
  ASSERT_TRUE(back);
  auto* d = dynamic_cast<tObjPointDef*>(back.get());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->FetchName(), "STROM_");
  EXPECT_EQ(d->Number(), Rad50Encode("STROM_"));
  ASSERT_EQ(d->ObjectCount(), 2);
  auto* line = dynamic_cast<TObjLine*>(d->GetObjects(0).get());
  ASSERT_NE(line, nullptr);
  EXPECT_NEAR(line->GetElement(0)[0].Y, PointDefOrigin.Y - 1, 0.0005);
  EXPECT_NEAR(line->GetElement(0)[1].X, PointDefOrigin.X + 0.5, 0.0005);
  ASSERT_EQ(points.size(), 2u);
  auto* p = dynamic_cast<TObjPoint*>(points[1].get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->DefNumber(), Rad50Encode("STROM_"));
  EXPECT_EQ(p->Level(), 4);
  EXPECT_NEAR(p->PointDescription().Origin.Y, -744100.25, 0.0005);
  EXPECT_NEAR(p->PointDescription().Origin.X, -1043000.75, 0.0005);
  EXPECT_NEAR(p->PointDescription().Rotation, 0.5, 1e-6);
}

TEST_F(CellsTest, AFailedDefinitionDropsItsInstances) {
  // A definition of a picture alone gives no element: no shared cell, and no instances of it.
  auto* def = new tObjPointDef();
  Ref<IObjPointDef> pictures(def);
  def->ObjectAdd(Ref<IGrfObject>(new TObjPicture()));
  const auto path = Dir / "failed.dgn";
  std::vector<std::string> errors;
  {
    tDgnWriter w(path.string());
    w.OnProgressError = [&](const std::string& L) { errors.push_back(L); };
    w.GetPointDef = [&](const Ref<IGrfObject>&, const TGrfDrawCfg&, tDgnPointDefSource& S) {
      S = {pictures, "Obraz", "zelen", "defs"};
      return true;
    };
    std::string e;
    ASSERT_TRUE(w.WriteFileHdr(e));
    for (int i = 0; i < 2; ++i) {
      Ref<TObjPoint> p(new TObjPoint());
      p->SetDefNumber(9);
      p->SetOrigin({-744000.0 - i, -1043000});
      ASSERT_TRUE(w.WriteObject(Ref<IGrfObject>(p.get()), TGrfDrawCfg{}, e));
    }
    ASSERT_TRUE(w.Close());
  }
  // One line for the definition, one for each point it drops.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0], "Definice Obraz - Skupina neobsahuje elementy");
  int cells = 0;
  std::string e;
  tDgnReader::Execute(path.string(), rmReadOnly, true, e, [&](tDgnElement* E, float, bool&, const tDgnSettings&) {
    cells += E && (E->GetElementType() == 34 || E->GetElementType() == 35);
  });
  EXPECT_EQ(cells, 0);
}

// A shared cell as the layouts give it, made without the writer: the definition reads as the
// point definition "LIPA" of its line about the definitions' origin, each instance as a point
// placing it on its level with the rotation and zooms of its matrix (R x Z, R = [[cos r, sin r],
// [-sin r, cos r]], Z = diag(YZoom, XZoom)).
TEST_F(CellsTest, ASharedCellLaidOutByteByByteReadsAsADefinitionAndThePointsPlacingIt) {
  const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
  struct Case {
    dgntest::LayoutInstance Instance;
    double Y, X, Rotation, YZoom, XZoom;
  };
  const std::vector<Case> cases = {
      {{9, 744100500, 1043200250, {2 * c, 3 * s, -2 * s, 3 * c}}, 744100.5, 1043200.25, std::numbers::pi / 6, 2, 3},
      {{12, 744200000, 1043300000, {0, 1, -1, 0}}, 744200, 1043300, std::numbers::pi / 2, 1, 1},
      {{12, 744300000, 1043400000, {0, -1, 1, 0}}, 744300, 1043400, 3 * std::numbers::pi / 2, 1, 1},
  };
  std::vector<dgntest::LayoutInstance> instances;
  for (const Case& k : cases) instances.push_back(k.Instance);
  const auto path = Dir / "layout.dgn";
  dgntest::WriteSharedCellLayout(path, instances);
  std::vector<int> kinds;
  Ref<IObjPointDef> def;
  std::vector<Ref<IGrfObject>> points;
  std::string e;
  ASSERT_EQ(tDgnReader::Execute(path.string(), rmReadOnly, true, e,
                                [&](tDgnElement* E, float, bool&, const tDgnSettings&) {
                                  if (!E || E->GetElementType() == 9) return;
                                  kinds.push_back(E->GetElementType());
                                  if (auto* h = dynamic_cast<tDgnCellHdr2d*>(E)) {
                                    EXPECT_EQ(h->CellName(), "LIPA");
                                    EXPECT_EQ(h->ComponentCount(), 1);
                                    def = ConvertToObjPointDef(*h);
                                  }
                                  if (auto* i = dynamic_cast<tDgnCell2d*>(E)) {
                                    EXPECT_EQ(i->NameCell(), "LIPA");
                                    EXPECT_TRUE(i->ValidInstance());
                                    points.push_back(ConvertVesk(*i));
                                  }
                                }),
            lrOK)
      << e;
  EXPECT_EQ(kinds, (std::vector<int>{34, 35, 35, 35}));
  ASSERT_TRUE(def);
  auto* d = dynamic_cast<tObjPointDef*>(def.get());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->FetchName(), "LIPA");
  EXPECT_EQ(d->Number(), Rad50Encode("LIPA"));
  ASSERT_EQ(d->ObjectCount(), 1);
  auto* line = dynamic_cast<TObjLine*>(d->GetObjects(0).get());
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->GetElement(0).size(), 2u);
  // Design x is the map's Y, in metres.
  EXPECT_NEAR(line->GetElement(0)[0].Y - PointDefOrigin.Y, -1, 0.0005);
  EXPECT_NEAR(line->GetElement(0)[0].X - PointDefOrigin.X, 0, 0.0005);
  EXPECT_NEAR(line->GetElement(0)[1].Y - PointDefOrigin.Y, 1, 0.0005);
  EXPECT_NEAR(line->GetElement(0)[1].X - PointDefOrigin.X, 0.5, 0.0005);
  ASSERT_EQ(points.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    auto* p = dynamic_cast<TObjPoint*>(points[i].get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->DefNumber(), Rad50Encode("LIPA"));
    EXPECT_EQ(p->Level(), cases[i].Instance.Level);
    EXPECT_NEAR(p->PointDescription().Origin.Y, cases[i].Y, 0.0005);
    EXPECT_NEAR(p->PointDescription().Origin.X, cases[i].X, 0.0005);
    EXPECT_NEAR(p->PointDescription().Rotation, cases[i].Rotation, 1e-5);
    EXPECT_NEAR(p->PointDescription().YZoom, cases[i].YZoom, 1e-5);
    EXPECT_NEAR(p->PointDescription().XZoom, cases[i].XZoom, 1e-5);
  }
}

}  // namespace
}  // namespace korvi
