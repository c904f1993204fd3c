// Point definitions as shared cells: written once before their first instance, read back as a
// point definition and points that place it.

#include <gtest/gtest.h>

#include "exchange/dgn/DgnConvert.h"
#include "exchange/dgn/DgnRead.h"
#include "exchange/dgn/DgnWrite.h"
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

}  // namespace
}  // namespace korvi
