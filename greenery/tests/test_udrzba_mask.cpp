// The maintenance page of a planted kind's mask: shown where the level takes part in maintenance
// and the maintenance file lies in the work database, with a row per operation planned for the
// object, its decades coloured red (planned) or green (carried out), and its year; hidden where
// the maintenance is not used.
#include <gtest/gtest.h>

#include <QTableWidget>

#include "greenery/Korvi_Actions.h"
#include "greenery/Korvi_WCEData.h"
#include "greenery/maintenance/R_UdrzbaEnv.h"
#include "greenery/maintenance/R_UdrzbaRun.h"
#include "greenery/maintenance/S_UdrzbaFile.h"
#include "greenery/maintenance/S_UdrzbaOpFile.h"
#include "greenery/tests/MaskTestKit.h"

namespace korvi::masktest {
namespace {

class UdrzbaMask : public Masks {
protected:
  void SetUp() override {
    Masks::SetUp();
    WCELevels.set(30);
    UdrzbaLevels.set(30);
    KorviWireUdrzba(*App);
    TJivError e;
    Udrzba = TGrfFile::Open("DATA", "Udrzba", "", true, e);
    ASSERT_TRUE(Udrzba) << e.ToString();
    const TjivTableOpenOptions create{ooCanCreate, ooTestVersion, ooTestRecordSize};
    Ref<IUdrzbaFile> areas = TUdrzbaFile::Open(create, "Udrzba", "", e);
    Ref<IUdrzbaOpFile> ops = TUdrzbaOpFile::Open(create, "Udrzba", "", e);
    ASSERT_TRUE(areas && ops);
    TUdrzbaRec area;
    area.Id = 4;
    area.Nazev = "Park u řeky";
    ASSERT_TRUE(areas->AddRec(area));
    TUdrzbaOpRec op;
    op.Id = 4;
    op.Order = 1;
    op.IdPrice.Level = 30;
    op.IdPrice.Operation = 12;
    op.Year = 2027;
    op.Terminy = UdrzbaBytesStream(ZapisTerminy({{41, 43, 0}, {52, 52, 1}}));
    ASSERT_TRUE(ops->AddRec(op));
    // A surface of the area over the trees of the fixture.
    auto s = MakeRef<tObjArea>();
    s->SetElementCount(1);
    s->SetElementCoords(0, {TMapCoordF{1990, 990}, TMapCoordF{2030, 990}, TMapCoordF{2030, 1030},
                            TMapCoordF{1990, 1030}});
    s->SetIdt(TGrfIdt::Make(3, 210, 4, 1));
    ASSERT_TRUE(Udrzba->ObjectInsert(Ref<IMapObject>(s), true));
    areas->Close();
    ops->Close();
    Udrzba->Close();
  }
  void TearDown() override {
    if (Udrzba) Udrzba->Close();
    Udrzba = nullptr;
    KorviUnwireUdrzba();
    WCELevels.reset(30);
    UdrzbaLevels.reset(30);
    Masks::TearDown();
  }
  Ref<IGrfFile> Udrzba;
};

TEST_F(UdrzbaMask, TheTreesPageShowsTheOperationsOfTheAreaCoveringIt) {
  Env->Layer->WorkDb = "DATA";
  TKorviCfgRec cfg;
  cfg.UseUdrzba = true;
  cfg.UdrzbaName = "Udrzba";
  App->SetCfg(cfg);
  Ref<IGrfObject> tree = Tree(3);
  Store(3, [](std::uint8_t*) {});
  ASSERT_EQ(TUdrzbaRun::DodaniTerminuUdrzby(tree, tWCE_ValuesCodebook{}).size(), 1u);
  Run(matShow, tree, TCarryRec{}, [](TTestStromDlg* d) {
    // The dialog is closed whatever the checks find.
    struct TClose {
      TTestStromDlg* D;
      ~TClose() { D->CancelBtn->click(); }
    } close{d};
    const int page = d->pgcData->indexOf(d->pgeUdrzba);
    ASSERT_GE(page, 0);
    EXPECT_TRUE(d->pgcData->isTabVisible(page));
    auto* grid = d->pgeUdrzba->findChild<QTableWidget*>("UdrzbaTerminy");
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid->rowCount(), 1);
    // No text of the operation in its code book: its number with question marks.
    EXPECT_EQ(grid->item(0, 0)->text().toStdString(), "12 - ????");
    const auto colour = [&](int Decade) {
      return grid->item(0, 1 + (Decade / 10 - 1) * 3 + Decade % 10 - 1)->background().color();
    };
    for (int d : {41, 42, 43}) EXPECT_EQ(colour(d), QColor(Qt::red)) << d;
    EXPECT_EQ(colour(52), QColor(Qt::green));
    for (int d : {33, 51, 53, 123}) EXPECT_EQ(colour(d), QColor(Qt::white)) << d;
    EXPECT_EQ(grid->item(0, 37)->text().toStdString(), "2027");
    Shot(d, "mask_tree_udrzba");
  });
}

TEST_F(UdrzbaMask, ThePageStaysHiddenWithoutTheMaintenance) {
  Env->Layer->WorkDb = "DATA";
  const struct {
    const char* What;
    bool Use;
    std::string Name;
  } cases[] = {{"the maintenance not used", false, "Udrzba"}, {"no maintenance file of that name", true, "Neni"}};
  Ref<IGrfObject> tree = Tree(5);
  Store(5, [](std::uint8_t*) {});
  for (const auto& c : cases) {
    TKorviCfgRec cfg;
    cfg.UseUdrzba = c.Use;
    cfg.UdrzbaName = c.Name;
    App->SetCfg(cfg);
    Run(matShow, tree, TCarryRec{}, [&](TTestStromDlg* d) {
      EXPECT_FALSE(d->pgcData->isTabVisible(d->pgcData->indexOf(d->pgeUdrzba))) << c.What;
      Click(d->CancelBtn);
    });
  }
}

}  // namespace
}  // namespace korvi::masktest
