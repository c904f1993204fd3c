// The areas of influence on the engine: the area that holds a point, its name and the user's
// right for it, which the vector layer's application interface asks before it lets an object
// change; the object's texts, the defaults and the old sizes dropped on load.

#include <gtest/gtest.h>

#include "config/T_MapCfgStorage.h"
#include "layers/thematic/area/tests/AreaFixtureKit.h"
#include "objects/T_MapObject.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

using namespace areatest;

TLines SectorSquare(double Cy, double Cx, double Half) {
  return {{TMapCoordF{Cy - Half, Cx - Half}, TMapCoordF{Cy + Half, Cx - Half}, TMapCoordF{Cy + Half, Cx + Half},
           TMapCoordF{Cy - Half, Cx + Half}}};
}

class Sectors : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    Mgr->SessionAddAlias("applic", "eng");
  }
  void TearDown() override {
    if (Layer) Layer->Deactivate();
    Layer = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  // Area 1 "Sever" a square of 200 m, area 2 "Jih" of two separate squares, none between them.
  Ref<TLayerArea> Make(bool WithTables = true) {
    if (WithTables) {
      std::vector<TAreaFixtureArea> areas(2);
      areas[0] = {1, "Sever", 0, 0, 0, SectorSquare(Y0, X0, 100), {}};
      areas[1] = {2, "Jih", 0, 0, 0, {SectorSquare(Y0, X0 + 400, 50)[0], SectorSquare(Y0, X0 + 700, 50)[0]}, {}};
      std::string error;
      EXPECT_TRUE(WriteAreaTables(Session, "DATA", SecMember(), areas, error)) << error;
    }
    Layer = TLayerArea::CreateWithCfg(SecMember());
    Layer->SetDatabaseName("DATA");
    Layer->Activate();
    return Layer;
  }
  Ref<TLayerArea> Layer;
};

TEST_F(Sectors, APointFindsItsAreaWithNameAndRight) {
  Ref<TLayerArea> sec = Make();
  ASSERT_TRUE(sec->SectorsExist());
  struct TCase {
    const char* What;
    TMapCoordF Point;
    std::int32_t Number;
    const char* Name;
  };
  const TCase cases[] = {
      {"inside the single square", {Y0 + 10, X0 - 20}, 1, "Sever"},
      {"inside the first of two contours", {Y0, X0 + 400}, 2, "Jih"},
      {"inside the second of two contours", {Y0 - 40, X0 + 730}, 2, "Jih"},
      {"between the contours", {Y0, X0 + 550}, 0, ""},
      {"far outside", {Y0 + 5000, X0}, 0, ""},
  };
  SysAdmin->RightsMgr->AllowAll = false;
  SysAdmin->RightsMgr->Granted["Sec\\2"] = true;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const std::int32_t n = sec->LocateSector(c.Point);
    EXPECT_EQ(n, c.Number);
    EXPECT_EQ(sec->SectorName(n, ""), c.Name);
  }
  // The right of each area is its own: granted for 2 only, asked by the number's path.
  EXPECT_FALSE(sec->HasRight(1));
  EXPECT_TRUE(sec->HasRight(2));
  EXPECT_EQ(TLayerArea::SectorRightPath(5), "Sec\\5");
  EXPECT_EQ(sec->SectorName(7, "?"), "?");
}

TEST_F(Sectors, OtherMembersAndMissingTablesFindNoArea) {
  // Without its tables the layer has nothing to search and finds nothing.
  Ref<TLayerArea> sec = Make(false);
  EXPECT_FALSE(sec->SectorsExist());
  EXPECT_EQ(sec->LocateSector(TMapCoordF{Y0, X0}), 0);
  // A city district at the same place is not an area of influence.
  std::vector<TAreaFixtureArea> areas(1);
  areas[0] = {1, "Sever", 0, 0, 0, SectorSquare(Y0, X0, 100), {}};
  std::string error;
  ASSERT_TRUE(WriteAreaTables(Session, "DATA", DstMember(), areas, error)) << error;
  Ref<TLayerArea> dst = TLayerArea::CreateWithCfg(DstMember());
  dst->SetDatabaseName("DATA");
  dst->Activate();
  EXPECT_EQ(dst->LocatePoint(TMapCoordF{Y0, X0}), 1);
  EXPECT_FALSE(dst->SectorsExist());
  EXPECT_EQ(dst->LocateSector(TMapCoordF{Y0, X0}), 0);
  dst->Deactivate();
}

TEST_F(Sectors, ObjectTextsAndIdentification) {
  Ref<TLayerArea> sec = Make();
  Ref<IGrfObject> o = sec->GetAreaObject(2);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->Number(), 2);
  EXPECT_EQ(o->Idt().Level, 30);
  EXPECT_EQ(sec->ObjectName(o), "Jih");
  EXPECT_EQ(sec->ObjectName("Sector_Obj", TGrfIdt::Make(3, 30, 0, 2)), "Jih");
  EXPECT_EQ(sec->ObjectName("Sector_Obj", TGrfIdt::Make(3, 30, 0, 9)), "");
  TStringList info;
  sec->ObjectInfo(o, info);
  ASSERT_EQ(info.Count(), 3);
  EXPECT_EQ(info[0], "Název: Jih");
  EXPECT_EQ(info[1], "Číslo: " + FormatNumber(2, 3, false));
  // Two squares of 100 m.
  EXPECT_EQ(info[2], "Výměra: " + FormatNumber(20000, 0, false) + " m2");
  // The find by name and by number.
  Ref<IMapObjects> found = MakeRef<TMapObjects>();
  EXPECT_EQ(sec->FindText("Se", found), lrOK);
  ASSERT_EQ(found->Count(), 1);
  EXPECT_EQ(QueryInterface<IGrfObject>(found->GetObject(0))->Number(), 1);
}

TEST_F(Sectors, DefaultsAndTheOldSymbolScale) {
  Ref<TLayerArea> sec = Make(false);
  Ref<TLayerAreaCfg> cfg = sec->Cfg();
  EXPECT_EQ(cfg->ScaleRange().Min, 100);
  EXPECT_EQ(cfg->ScaleRange().Max, 400000);
  for (int w = 0; w < 4; ++w) EXPECT_TRUE(cfg->GetDraw(w) && cfg->GetBorderDraw(w) && cfg->GetIdent(w) && !cfg->GetLabelDraw(w));
  EXPECT_EQ(cfg->LineDisplay()->Display().Color, 9);
  EXPECT_EQ(cfg->LineDisplay()->Width().Size, 3);
  EXPECT_EQ(cfg->GetLabelDisplay(0)->Height().Size, 25);
  cfg->LineDisplay()->SetWidth(TMapSize{8, muDynamic});
  cfg->GetLabelDisplay(0)->SetHeight(TMapSize{40, muDynamic});
  Ref<IMapCfgStore> store = NewMapCfgStorage();
  cfg->SaveConfiguration(*store, "Layers\\SEC");
  Ref<TLayerAreaCfg> back = MakeRef<TLayerAreaCfg>(SecMember());
  back->LoadConfiguration(*store, "Layers\\SEC");
  EXPECT_EQ(back->LineDisplay()->Width().Size, 8);
  EXPECT_EQ(back->GetLabelDisplay(0)->Height().Size, 40);
  // The old key resets both sizes at every load, whatever they were stored as.
  store->WriteInteger("Layers\\SEC", "SymbolScale", 100);
  for (int load = 0; load < 2; ++load) {
    back->LoadConfiguration(*store, "Layers\\SEC");
    EXPECT_EQ(back->LineDisplay()->Width().Size, 3);
    EXPECT_EQ(back->LineDisplay()->Width().Units, muDynamic);
    EXPECT_EQ(back->GetLabelDisplay(0)->Height().Size, 25);
  }
}

}  // namespace
}  // namespace korvi
