// The status bar: hint markers, the coordinate and relative panels, which panels show and how
// wide, posted messages and their validity, and the settings with their page.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMainWindow>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>

#include "config/Fr_CfgUni.h"
#include "mapview/tests/ViewTestKit.h"
#include "objects/I_ObjServices.h"
#include "shell/paint/M_StatusBar.h"
#include "ui/tests/crTestCodeBook.h"

using namespace korvi;
using korvi::test::TTestCodeBookMgr;
using korvi::viewkit::TCfgDouble;
using korvi::viewkit::TOmdDouble;

namespace {

class TStatusCfgDouble : public TCfgDouble, public virtual ICfgCoordFormat {
public:
  TCoordFormat CoordFormat() override { return Coord; }
  TCoordFormat Coord = cfJTSKmm;
};

class TStatusOmdDouble : public TOmdDouble, public virtual IViewModeStatus {
public:
  std::string RunningModesStr() override { return Chain; }
  TMapCoordF ActiveCoord() override { return Reference; }
  TMapRectF ActiveRect(float) override { return {}; }
  std::string Chain = "Výběr > Měření";
  TMapCoordF Reference{};
};

class TStatusDbTools : public virtual IDbToolsMgr, public virtual TInterfacedObject {
public:
  Ref<ICodeBookMgr> CodeBookMgr() override { return Books; }
  Ref<TTestCodeBookMgr> Books = MakeRef<TTestCodeBookMgr>();
};

class StatusBarTest : public ::testing::Test {
protected:
  void SetUp() override {
    Registry = MakeRef<TMapViewMgrsSlots>();
    Registry->FCfgView = Cfg;
    Registry->FOMD = Omd;
    Registry->SetDbTools(Db);
    SetMapInterface(Registry);
    Bar.resize(1200, 20);
    Mgr->OnGetHint = [this] { return Hint; };
    Mgr->Clock = [this] { return Time; };
  }
  void TearDown() override { SetMapInterface(nullptr); }
  // Only the hint panel, so that its text is panel 0.
  void OnlyHints() {
    TStatusBarCfg c;
    c = TStatusBarCfg{};
    c.Coord = c.CylRelCoord = c.Scale = c.Rotation = c.ActiveTableName = c.Modes = false;
    Mgr->SetCfg(c);
  }
  std::string PanelText(int I) const { return Bar.Panel(I).Text; }

  Ref<TMapViewMgrsSlots> Registry;
  Ref<TStatusCfgDouble> Cfg = MakeRef<TStatusCfgDouble>();
  Ref<TStatusOmdDouble> Omd = MakeRef<TStatusOmdDouble>();
  Ref<TStatusDbTools> Db = MakeRef<TStatusDbTools>();
  TStatusPanels Bar;
  Ref<TStatusBarMgr> Mgr = MakeRef<TStatusBarMgr>(&Bar);
  std::string Hint;
  double Time = 1000;
};

TEST_F(StatusBarTest, HintMarkersBecomeTheirTexts) {
  Db->Books->Books["druhy"].Caption = "Druhy dřevin";
  Db->Books->Item("druhy", 12, "lípa srdčitá");
  OnlyHints();
  const std::pair<const char*, const char*> cases[] = {
      {"Krátká|Dlouhá nápověda\nna dva řádky", " Dlouhá nápověda na dva řádky"},
      {"%CODEBOOK:druhy:12", " Druhy dřevin: lípa srdčitá, kód: 12"},
      {"Výběr objektů%COORD:1 234,5;2 345,6", " Výběr objektů"},
      {"%GRFSAMPLE:čára 3", " Ukázka: čára 3"},
      {"%LOGTEXT:Úpravy\\Strom<BR>smazán", " Strom; smazán (Úpravy)"},
      {"%LOGTEXT:Jen jeden text", " Jen jeden text"},
      // An action that may start now carries no reason: no empty brackets.
      {"%LOGTEXT:\\Tvorba objektu", " Tvorba objektu"},
      {"Jede vůz%VEHICLE:42", " Jede vůz"},
  };
  for (const auto& [hint, shown] : cases) {
    Hint = hint;
    Mgr->Update();
    EXPECT_EQ(PanelText(0), shown) << hint;
    EXPECT_EQ(Bar.Panel(0).Hint, "Rychlá nápověda");
  }
}

TEST_F(StatusBarTest, CoordinatesInTheUsersFormatAndRelativeToTheModesPoint) {
  TStatusBarCfg c;
  c.Hints = c.Scale = c.Rotation = c.ActiveTableName = c.Modes = false;
  c.RelCoord = c.CylRelCoord = c.MeridianConvergency = true;
  Mgr->SetCfg(c);
  Hint = "%COORD:1 234,5678;2 345,6789";
  // No running mode: the relative panels keep their zeros.
  Mgr->Update();
  EXPECT_EQ(PanelText(0), " poloha: [Y 1 234,568 m, X 2 345,679 m]");
  EXPECT_EQ(PanelText(1).rfind(" V: ", 0), 0u);
  EXPECT_EQ(PanelText(2), " dy: 0 m, dx: 0 m");
  EXPECT_EQ(PanelText(3), " vzd.: 0 m, úhel: 0°");

  // A running mode with its reference point 3 m to the west and 4 m to the south.
  Omd->Active = omGrfSelect;
  Omd->Reference = TMapCoordF{1234.5678 - 3, 2345.6789 - 4};
  c.AngleFormat = safRad;
  Mgr->SetCfg(c);
  Mgr->Update();
  EXPECT_EQ(PanelText(2), " dy: 3,000 m, dx: 4,000 m");
  EXPECT_EQ(PanelText(3).rfind(" vzd.: 5,000 m, úhel: ", 0), 0u) << PanelText(3);
  // Radians whatever the common setting is.
  EXPECT_NE(PanelText(3).find(" rad"), std::string::npos) << PanelText(3);
  EXPECT_NE(PanelText(1).find(" rad"), std::string::npos) << PanelText(1);

  // Unreadable numbers count as 0; the WGS84 form writes latitude and longitude.
  Hint = "%COORD:sever;jih";
  Mgr->Update();
  EXPECT_EQ(PanelText(0), " poloha: [Y 0 m, X 0 m]");
  Cfg->Coord = cfWGSdeg;
  Hint = "%COORD:-740000;-1045000";
  Mgr->Update();
  EXPECT_EQ(PanelText(0).rfind(" poloha: [N ", 0), 0u) << PanelText(0);
  EXPECT_NE(PanelText(0).find(", E "), std::string::npos) << PanelText(0);
}

TEST_F(StatusBarTest, SwitchedOnPanelsFillFromTheLeftAndTheLastTakesTheRest) {
  TStatusBarCfg c;
  c.Hints = c.CylRelCoord = c.Scale = c.Rotation = c.ActiveTableName = false;
  Mgr->SetCfg(c);  // Coord and Modes
  Hint = "%COORD:1;2";
  Bar.show();
  Mgr->Update();
  EXPECT_TRUE(Bar.isVisible());
  EXPECT_EQ(Bar.Panel(0).Hint, "Souřadnice kurzoru");
  EXPECT_EQ(Bar.Panel(0).Width, std::max(Bar.TextWidth(PanelText(0)) + 15, 210));
  EXPECT_EQ(PanelText(1), " Výběr > Měření");
  EXPECT_EQ(Bar.Panel(1).Width, 10000);
  EXPECT_EQ(Bar.PanelAt(Bar.Panel(0).Width + 5), 1);

  // Hidden: nothing is filled any more.
  c.Visible = false;
  Mgr->SetCfg(c);
  Omd->Chain = "jiný";
  Mgr->Update();
  EXPECT_FALSE(Bar.isVisible());
  EXPECT_EQ(PanelText(1), " Výběr > Měření");
}

TEST_F(StatusBarTest, APostedMessageStandsForItsIntervalAndAnEmptyOneNever) {
  OnlyHints();
  Hint = "Nápověda";
  Mgr->ShowMessage("Uloženo");
  EXPECT_EQ(PanelText(0), " Uloženo");
  Time += 1.9;
  Mgr->Update();
  EXPECT_EQ(PanelText(0), " Uloženo");
  Time += 0.2;
  Mgr->Update();
  EXPECT_EQ(PanelText(0), " Nápověda");
  Mgr->ShowMessage("");
  EXPECT_EQ(PanelText(0), " Nápověda");
}

TEST_F(StatusBarTest, AHistoryStepWithoutAnActiveWindowLeavesTheBarAsItWas) {
  OnlyHints();
  Hint = "Před";
  Mgr->Update();
  for (const char* h : {"%VIEWTO:-2", "%VIEW:3"}) {
    Hint = h;
    Mgr->Update();
    EXPECT_EQ(PanelText(0), " Před") << h;
  }
}

TEST_F(StatusBarTest, SettingsRoundTripAndThePageWritesWhatTheManagerReads) {
  Ref<IMapCfgStore> cfg = NewMapCfgStorage();
  Mgr->LoadConfiguration(*cfg, "MainForm\\StatusBar");
  EXPECT_TRUE(Mgr->Cfg().Visible);
  EXPECT_TRUE(Mgr->Cfg().CylRelCoord);
  EXPECT_FALSE(Mgr->Cfg().UsedMemory);
  EXPECT_DOUBLE_EQ(Mgr->Cfg().MessageInterval, 2.0);
  cfg->WriteFloat("MainForm\\StatusBar", "MessageInterval", 0);  // refused: the default
  cfg->WriteBoolean("MainForm\\StatusBar", "Project", true);
  Mgr->LoadConfiguration(*cfg, "MainForm\\StatusBar");
  EXPECT_DOUBLE_EQ(Mgr->Cfg().MessageInterval, 2.0);
  EXPECT_TRUE(Mgr->Cfg().Project);

  auto reg = MakeRef<TCfgReg>(NewMapCfgStorage());
  Mgr->RegisterConfiguration(reg, "MainForm\\StatusBar", "Hlavní okno\\Stavový řádek");
  ASSERT_EQ(reg->RegFrames().size(), 1u);
  const TRegisterFrame f = reg->RegFrames()[0];
  EXPECT_EQ(f.Caption, "Stavový řádek");
  TCfgUniFrm page;
  page.SetSection(f.Section);
  page.SetOnActivate(f.OnActivate);
  page.Activate();
  page.show();
  QApplication::processEvents();
  page.Load(cfg);
  // The user turns the used memory on and the modes chain off.
  for (auto [row, col] : {std::pair{4, 1}, std::pair{5, 1}}) {
    auto* box = qobject_cast<QCheckBox*>(page.ItemControl(row, col));
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
  }
  page.Save(cfg);
  Mgr->LoadConfiguration(*cfg, "MainForm\\StatusBar");
  EXPECT_TRUE(Mgr->Cfg().UsedMemory);
  EXPECT_FALSE(Mgr->Cfg().Modes);

  Ref<IMapCfgStore> out = NewMapCfgStorage();
  Mgr->SaveConfiguration(*out, "S");
  auto back = MakeRef<TStatusBarMgr>(nullptr);
  back->LoadConfiguration(*out, "S");
  EXPECT_TRUE(back->Cfg().UsedMemory);
  EXPECT_FALSE(back->Cfg().Modes);
  EXPECT_TRUE(back->Cfg().Project);

  // The memory panel's form.
  OnlyHints();
  TStatusBarCfg c = Mgr->Cfg();
  c.UsedMemory = true;
  Mgr->SetCfg(c);
  Mgr->Update();
  const std::string memory = PanelText(1);
  EXPECT_EQ(memory.substr(memory.size() - 2), " B");
  EXPECT_GT(memory.size(), 3u);
}

TEST_F(StatusBarTest, ControlSizeSetsFontAndHeight) {
  Cfg->Size = 150;
  Mgr->RefreshCfg();
  EXPECT_EQ(Bar.font().pointSize(), 12);
  EXPECT_EQ(Bar.height(), 30);
}

}  // namespace

namespace {

// The tips of the window's commands (a mode's button under the pointer) come in the hint panel
// and go with an empty tip; the window's status bar writes nothing under the panels.
TEST(StatusBarTips, CommandTipsReplaceTheHintInsteadOfLyingUnderThePanels) {
  QMainWindow main;
  auto* panels = new korvi::TStatusPanels;
  main.statusBar()->insertWidget(0, panels, 1);
  auto mgr = korvi::MakeRef<korvi::TStatusBarMgr>(panels);
  main.resize(800, 300);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  for (const char* tip : {"Ruční režim lupy", "Ruční režim posunu výřezu mapy (Ctrl+myš)"}) {
    QStatusTipEvent e(QString::fromUtf8(tip));
    QApplication::sendEvent(&main, &e);
    EXPECT_NE(panels->Panel(0).Text.find(tip), std::string::npos) << panels->Panel(0).Text;
    EXPECT_TRUE(main.statusBar()->currentMessage().isEmpty()) << main.statusBar()->currentMessage().toStdString();
  }
  QStatusTipEvent none{QString()};
  QApplication::sendEvent(&main, &none);
  EXPECT_EQ(panels->Panel(0).Text.find("Ruční režim"), std::string::npos) << panels->Panel(0).Text;
}

}  // namespace
