// The active-area toolbar: its area restored from the settings only while the area exists, set
// only to an existing area, dropped with another active graphic file, and its choice offered only
// in the maintenance file (its table name in any letter case) with level 210 active and no editing
// mode running.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QToolBar>

#include <map>

#include "dbaccess/tests/QtTestEnv.h"
#include "greenery/maintenance/R_UdrzbaEnv.h"
#include "greenery/maintenance/Tb_Udrzba.h"
#include "ui/I_MapCfg.h"

namespace korvi {
namespace {

class TTestTbUdrzba : public TTbUdrzba {
public:
  using TTbUdrzba::TTbUdrzba;
  std::map<std::int32_t, std::string> Names{{3, "Park"}, {5, "Sad"}};
  bool IsBusy = false, IsBlocked = false;
  std::int32_t Choice = 0;  // 0: the choice is cancelled

protected:
  std::string AreaName(std::int32_t Id) override {
    const auto it = Names.find(Id);
    return it == Names.end() ? "???" : it->second;
  }
  bool ChooseArea(std::int32_t& Id) override {
    if (Choice == 0) return false;
    Id = Choice;
    return true;
  }
  bool Busy() override { return IsBusy; }
  bool Blocked() override { return IsBlocked; }
};

class UdrzbaToolBar : public ::testing::Test {
protected:
  void SetUp() override {
    qttest::EnsureApp();
    TUdrzbaEnv& env = UdrzbaEnv();
    env = TUdrzbaEnv{};
    env.UseUdrzba = [this] { return Use; };
    env.UdrzbaName = [] { return std::string("Udrzba"); };
    env.WorkTableName = [this] { return Work; };
    UdrzbaToolBarHooks().ActiveTableName = [this] { return Active; };
    UdrzbaToolBarHooks().ActiveLevel = [this] { return Level; };
    Bar = std::make_unique<TTestTbUdrzba>(nullptr);
    Bar->Init();
    Bar->SetProperties();
  }
  void TearDown() override {
    Bar.reset();
    UdrzbaEnv() = TUdrzbaEnv{};
    UdrzbaToolBarHooks() = TUdrzbaToolBarHooks{};
  }
  std::string Label() const { return Bar->UdrzbaName()->text().toStdString(); }
  bool Use = true;
  std::string Work = "udrzba", Active = "udrzba";
  std::uint16_t Level = 210;
  std::unique_ptr<TTestTbUdrzba> Bar;
};

TEST_F(UdrzbaToolBar, TheAreaIsRestoredOnlyWhileItExists) {
  EXPECT_EQ(Bar->ToolBar()->windowTitle().toStdString(), "Aktivní oblast údržby");
  EXPECT_EQ(Label(), "Oblast údržby není zadána");
  auto cfg = MakeRef<TMemCfgStorage>();
  cfg->WriteInteger("Tb", "Udrzba", 3);
  cfg->WriteString("Tb", "UdrzbaGrfTblName", "udrzba");
  Bar->LoadConfiguration(cfg, "Tb");
  EXPECT_EQ(Bar->AktivniUdrzba(), 3);
  EXPECT_EQ(Label(), " 3 - Park");
  EXPECT_EQ(Bar->ActiveTableName(), "udrzba");
  cfg->WriteInteger("Tb", "Udrzba", 9);
  Bar->LoadConfiguration(cfg, "Tb");
  EXPECT_EQ(Bar->AktivniUdrzba(), 0);
  EXPECT_EQ(Label(), "Oblast údržby není zadána");

  // Setting it: an existing area only; 0 and a missing one change nothing.
  Bar->SetAktivniUdrzba(5);
  EXPECT_EQ(Bar->AktivniUdrzba(), 5);
  EXPECT_EQ(Label(), " 5 - Sad");
  for (std::int32_t v : {0, 9}) {
    Bar->SetAktivniUdrzba(v);
    EXPECT_EQ(Bar->AktivniUdrzba(), 5) << v;
    EXPECT_EQ(Label(), " 5 - Sad") << v;
  }
  // A cancelled choice keeps the area, a confirmed one takes the chosen.
  Bar->A_SelectUdrzbaExecute();
  EXPECT_EQ(Bar->AktivniUdrzba(), 5);
  Bar->Choice = 3;
  Bar->A_SelectUdrzbaExecute();
  EXPECT_EQ(Bar->AktivniUdrzba(), 3);
  Bar->SaveConfiguration(cfg, "Tb");
  EXPECT_EQ(cfg->ReadInteger("Tb", "Udrzba", 0), 3);
  EXPECT_EQ(cfg->ReadString("Tb", "UdrzbaGrfTblName", ""), "udrzba");
}

TEST_F(UdrzbaToolBar, TheChoiceIsOfferedInTheMaintenanceFileOnItsLevel) {
  auto cfg = MakeRef<TMemCfgStorage>();
  cfg->WriteString("Tb", "UdrzbaGrfTblName", "udrzba");
  Bar->LoadConfiguration(cfg, "Tb");
  const struct {
    const char* What;
    bool Use;
    std::string Work;
    std::uint16_t Level;
    bool Busy, Blocked, Enabled;
  } cases[] = {
      {"the maintenance file in another case, level 210", true, "udrzba", 210, false, false, true},
      {"another active level", true, "udrzba", 120, false, false, false},
      {"another work file", true, "KORVI", 210, false, false, false},
      {"the maintenance not used", false, "udrzba", 210, false, false, false},
      {"an editing mode running", true, "udrzba", 210, false, true, false},
      {"a drawing running", true, "udrzba", 210, true, false, false},
  };
  for (const auto& c : cases) {
    Use = c.Use;
    Work = c.Work;
    Level = c.Level;
    Bar->IsBusy = c.Busy;
    Bar->IsBlocked = c.Blocked;
    Bar->UpdateControls();
    EXPECT_EQ(Bar->A_SelectUdrzba()->isEnabled(), c.Enabled) << c.What;
    // Once shown, the command stays visible when it cannot be used.
    EXPECT_TRUE(Bar->A_SelectUdrzba()->isVisible()) << c.What;
  }
  // Another active graphic file drops the active area.
  Use = true;
  Work = "udrzba";
  Level = 210;
  Bar->SetAktivniUdrzba(3);
  Bar->UpdateControls();
  EXPECT_EQ(Bar->AktivniUdrzba(), 3);
  Active = "KORVI";
  Bar->UpdateControls();
  EXPECT_EQ(Bar->AktivniUdrzba(), 0);
  EXPECT_EQ(Label(), "Oblast údržby není zadána");
}

}  // namespace
}  // namespace korvi
