// The configuration manager from login to logout over the configuration table, its scopes, the
// rows it keeps, its pages and its messages to other clients.

#include <gtest/gtest.h>

#include "config/M_Cfg.h"
#include "config/tests/CfgTestKit.h"
#include "ui/R_Msg.h"

using namespace korvi;
using namespace korvi::cfgtest;

namespace {

class CfgMgrTest : public ::testing::Test {
protected:
  void SetUp() override {
    Table = MakeRef<TMemCfgTable>();
    Admin = MakeRef<TSysAdminDouble>();
    Asc = MakeRef<TAscDouble>();
    Gui = MakeRef<TGuiDouble>();
    Paint = MakeRef<TParticipantDouble>();
    Paint->Values = {{"Quality", "best"}};
    Sound = MakeRef<TParticipantDouble>();
    Sound->Values = {{"ModeSound", "1"}};
    Registry = MakeRef<TCfgRegistrySlots>();
    Registry->SetSysAdmin(Admin);
    Registry->SetAsc(Asc);
    Registry->SetGui(Gui);
    Registry->SetParticipant(cpPaint, Paint);
    Registry->SetParticipant(cpSound, Sound);
    Registry->OnRefreshCfg = [this] { ++Refreshed; };
    Table->ActiveUser = [this] { return Admin->User; };
    Mgr = MakeRef<TMapCfgMgr>(Ref<ICfgRegistry>(Registry), Table->Opener());
  }

  void Login() {
    Mgr->Activate();
    Mgr->LoadConfiguration(true);
  }
  void Logout() {
    Mgr->SaveConfiguration(true);
    Mgr->Deactivate();
  }

  TSilentModeScope Silent;
  testkit::LogCapture Log;
  Ref<TMemCfgTable> Table;
  Ref<TSysAdminDouble> Admin;
  Ref<TAscDouble> Asc;
  Ref<TGuiDouble> Gui;
  Ref<TParticipantDouble> Paint, Sound;
  Ref<TCfgRegistrySlots> Registry;
  Ref<TMapCfgMgr> Mgr;
  int Refreshed = 0;
};

TEST_F(CfgMgrTest, FirstLoginTakesFactoryValuesAndTheFirstLogoutCreatesTheRow) {
  Table->Rows[0].HasCfg = true;  // a standard row that login must not consult
  Table->Rows[0].CfgData = "[Environment]\r\nJpegQuality=10\r\n";
  Login();
  EXPECT_TRUE(Mgr->DesktopSave());
  EXPECT_FALSE(Mgr->DesktopDeleteOnce());
  EXPECT_EQ(Mgr->JpegQuality(), 85);
  EXPECT_EQ(Mgr->ControlSize(), 100);
  EXPECT_EQ(Mgr->AngleFormat(), afDeg);
  EXPECT_EQ(Mgr->Document().MaxPictureSize, 1024u);
  EXPECT_TRUE(Mgr->Document().AutoPreview[dtPdf]);
  EXPECT_FALSE(Mgr->Document().AutoPreview[dtDoc]);
  EXPECT_EQ(Mgr->Document().LoadAllowDuplicity, gcsInsertAll);
  EXPECT_EQ(Paint->LastSection, "Paint");
  EXPECT_EQ(Paint->Loaded["Quality"], "factory");
  EXPECT_EQ(Sound->Calls.front(), "load Environment\\Sound");
  ASSERT_EQ(Table->Rows.count(7), 0u);
  Logout();
  ASSERT_EQ(Table->Rows.count(7), 1u);
  Ref<IMapCfgStore> row = Table->CfgOf(7);
  EXPECT_EQ(row->ReadString("Paint", "Quality", ""), "best");
  EXPECT_EQ(row->ReadInteger("Environment", "JpegQuality", 0), 85);
  EXPECT_EQ(row->ReadString("Environment\\Documents\\AutoPreview", "Calibration", ""), "True");
  EXPECT_EQ(Table->DynOf(7)->ReadString("ToolBars", "Layout", ""), "docks");
  EXPECT_EQ(Table->Rows[7].History.CreationUser, 7u);

  // The next login reads what the last logout stored.
  Gui->LayoutValue = "changed";
  Login();
  EXPECT_EQ(Paint->Loaded["Quality"], "best");
  EXPECT_EQ(Gui->LoadedLayout, "docks");
}

TEST_F(CfgMgrTest, DesktopIsKeptWhenNotSavedAndDeletedOnceWhenAsked) {
  Login();
  Logout();
  Mgr->SetDesktopSave(false);
  Gui->LayoutValue = "other";
  Logout();
  EXPECT_EQ(Table->DynOf(7)->ReadString("ToolBars", "Layout", ""), "docks");
  Login();  // "Save" was stored as false
  EXPECT_FALSE(Mgr->DesktopSave());
  EXPECT_EQ(Gui->LoadedLayout, "docks");

  Mgr->SetDesktopSave(true);
  Mgr->SetDesktopDeleteOnce(true);
  Logout();
  Login();
  EXPECT_EQ(Gui->Maximized, 1);
  EXPECT_FALSE(Mgr->DesktopDeleteOnce());
  EXPECT_EQ(Table->DynOf(7)->Count(), 0);  // emptied at once
  EXPECT_EQ(Gui->LoadedLayout, "");
  Logout();
  EXPECT_FALSE(Table->CfgOf(7)->ReadBoolean("Environment", "DeleteOnce", true));
}

TEST_F(CfgMgrTest, LoadWithoutDesktopNeverTouchesIt) {
  Login();
  Mgr->DynStore()->WriteString("Form", "Left", "5");
  Mgr->LoadConfiguration(false);
  EXPECT_EQ(Mgr->DynStore()->ReadString("Form", "Left", ""), "5");
}

TEST_F(CfgMgrTest, SectionsOfManagersThatDidNotRunAreKeptOthersHoldWhatWasWritten) {
  Ref<IMapCfgStore> old = NewMapCfgStorage();
  old->WriteString("Modes\\Print", "Paper", "A3");          // the print manager is not running
  old->WriteString("Layers\\GRF", "Files", "3");            // a module switched off
  old->WriteString("Paint", "Obsolete", "x");               // a running manager's old key
  old->WriteString("Environment\\Sound", "Old", "y");       // likewise
  old->WriteString("Environment", "Legacy", "z");           // shared section, database tools absent
  old->WriteString("Environment\\Documents", "Gone", "1");  // the manager's own section
  old->WriteString("App", "Greenery", "on");                // the application did not save
  Table->Rows[7].HasCfg = true;
  Table->Rows[7].CfgData = dynamic_cast<TCfgStorage*>(old.get())->StoredBytes();
  Login();
  Logout();
  Ref<IMapCfgStore> row = Table->CfgOf(7);
  EXPECT_EQ(row->ReadString("Modes\\Print", "Paper", ""), "A3");
  EXPECT_EQ(row->ReadString("Layers\\GRF", "Files", ""), "3");
  EXPECT_EQ(row->ReadString("Environment", "Legacy", ""), "z");
  EXPECT_EQ(row->ReadString("App", "Greenery", ""), "on");
  EXPECT_FALSE(row->KeyExists("Paint", "Obsolete"));
  EXPECT_FALSE(row->KeyExists("Environment\\Sound", "Old"));
  EXPECT_FALSE(row->KeyExists("Environment\\Documents", "Gone"));
  EXPECT_EQ(row->ReadString("Paint", "Quality", ""), "best");

  // Once the application saves its own section, it holds exactly what it wrote.
  Mgr->SetOnSave([](const Ref<IMapCfgStore>& Cfg, const std::string& Section) {
    Cfg->WriteString(Section, "Taxa", "1");
  });
  Logout();
  row = Table->CfgOf(7);
  EXPECT_FALSE(row->KeyExists("App", "Greenery"));
  EXPECT_EQ(row->ReadString("App", "Taxa", ""), "1");
}

TEST_F(CfgMgrTest, UnreadableRowGivesFactoryValuesOneWarningAndIsNotOverwritten) {
  Table->Rows[7].HasCfg = true;
  Table->Rows[7].CfgData = "[Paint]\r\nQuality=draft\r\n";
  Table->Rows[7].Damaged = true;
  const TMemCfgTable::TRow before = Table->Rows[7];
  Login();
  EXPECT_EQ(Paint->Loaded["Quality"], "factory");
  EXPECT_TRUE(Mgr->RowUnreadable());
  Mgr->LoadConfiguration(true);  // a reload warns no more
  Logout();
  EXPECT_EQ(Table->Rows[7].CfgData, before.CfgData);
  EXPECT_TRUE(Table->Rows[7].Damaged);
  EXPECT_EQ(Table->Writes, 0);
  const std::string text = Log.Text();
  std::size_t n = 0;
  for (std::size_t p = text.find("nelze přečíst.<br>"); p != std::string::npos;
       p = text.find("nelze přečíst.<br>", p + 1))
    ++n;
  EXPECT_EQ(n, 1u);
  EXPECT_TRUE(Log.Has("nepřepisuje"));
}

TEST_F(CfgMgrTest, TableFaults) {
  Table->FailOpen = true;
  EXPECT_THROW(Mgr->LoadConfiguration(true), EMsg);
  Mgr->SaveConfiguration(true);  // nothing stored, nothing raised
  EXPECT_EQ(Table->Writes, 0);
  Table->FailOpen = false;
  Table->FailWrite = true;
  Login();
  Logout();
  EXPECT_TRUE(Log.Has("Chyba při zápisu záznamu konfigurace zápis do tabulky Config selhal"));
}

TEST_F(CfgMgrTest, ChangedMessageReloadsAndActivationOwnsTheDesktop) {
  EXPECT_FALSE(Mgr->Dyn());
  Login();
  EXPECT_TRUE(Mgr->Dyn());
  ASSERT_EQ(Asc->Receivers.count(CfgChangedMessageKind), 1u);
  Ref<IMapCfgStore> other = NewMapCfgStorage();
  other->WriteString("Paint", "Quality", "draft");
  ASSERT_TRUE(Table->Opener()(false)->Write(7, other, nullptr));
  Asc->Receivers[CfgChangedMessageKind]("");
  EXPECT_EQ(Paint->Loaded["Quality"], "draft");
  EXPECT_EQ(Refreshed, 1);
  Logout();
  EXPECT_EQ(Asc->Receivers.count(CfgChangedMessageKind), 0u);
  EXPECT_FALSE(Mgr->Dyn());
}

TEST_F(CfgMgrTest, EditCfgNeedsTheRightAndTellsEveryClientOfOtherUsers) {
  std::vector<std::uint32_t> shown;
  Mgr->SetDialogRunner([&](const std::vector<std::uint32_t>& Users, const std::string&) {
    shown = Users;
    return true;
  });
  Asc->Clients = {{7, {70}}, {8, {80, 81}}, {9, {}}};
  EXPECT_TRUE(Mgr->EditCfg({7, 8, 9}, "Paint"));
  EXPECT_EQ(shown, (std::vector<std::uint32_t>{7, 8, 9}));
  ASSERT_EQ(Asc->Posted.size(), 2u);
  EXPECT_EQ(Asc->Posted[0], (std::pair<std::uint32_t, std::uint8_t>{80, 9}));
  EXPECT_EQ(Asc->Posted[1], (std::pair<std::uint32_t, std::uint8_t>{81, 9}));

  Admin->Rights.clear();
  shown.clear();
  EXPECT_FALSE(Mgr->EditCfg(8, ""));
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(Log.Has("Nemáte oprávnění k editaci konfigurace"));
}

TEST_F(CfgMgrTest, RegistersItsPagesThenTheManagersInOrder) {
  auto reg = MakeRef<TCfgReg>(NewMapCfgStorage());
  Mgr->SetOnRegister([](const Ref<ICfgReg>& R, const std::string& S, const std::string& D) {
    R->RegisterFrame(S, D, "Aplikace", cftUni, nullptr);
  });
  Mgr->RegisterConfiguration(reg);
  const TRegisterFrames frames = reg->RegFrames();
  ASSERT_EQ(frames.size(), 7u);
  EXPECT_EQ(frames[0].Section, "App");
  EXPECT_EQ(frames[1].Description, "Prostředí");
  EXPECT_EQ(frames[4].Description, "Prostředí\\Dokumentace\\Automatický náhled");
  EXPECT_EQ(frames[5].Section, "Paint");
  EXPECT_EQ(frames[5].Description, "Kreslení");
  EXPECT_EQ(frames[6].Description, "Prostředí\\Zvuky");

  auto rights = MakeRef<TRightsRegDouble>();
  Mgr->RegisterRights(rights);
  ASSERT_EQ(rights->Rights.size(), 2u);
  EXPECT_EQ(rights->Rights[0], (std::pair<std::string, TSystemGroup>{"Settings\\Cfg\\SaveDefault", sgAdministrators}));
  EXPECT_EQ(rights->Rights[1], (std::pair<std::string, TSystemGroup>{"Settings\\Cfg\\Edit", sgUsers}));
}

TEST_F(CfgMgrTest, TheMapViewsContractReadsTheManager) {
  Table->Rows[7].HasCfg = true;
  Table->Rows[7].CfgData = "[Environment]\r\nAngleFormat=2\r\nControlSize=150\r\n";
  Login();
  TViewCfgMgrLink link{Ref<IMapCfgMgr>(Mgr)};
  EXPECT_EQ(link.AngleFormat(), afGrad);
  EXPECT_EQ(link.ControlSize(), 150);
  EXPECT_EQ(link.ActiveUser(), 7u);
  EXPECT_TRUE(link.HasRight("Settings\\Cfg\\Edit"));
  EXPECT_FALSE(link.HasRight("Settings\\Cfg\\SaveDefault"));
}

TEST(CfgReg, GrowsByDoublingAndClears) {
  TCfgReg reg(NewMapCfgStorage());
  EXPECT_EQ(reg.Capacity(), 0);
  for (int i = 0; i < 17; ++i) {
    reg.RegisterFrame("S" + std::to_string(i), "D", "C", cftUni, nullptr);
    EXPECT_EQ(reg.Capacity(), i < 16 ? 16 : 32);
  }
  EXPECT_EQ(reg.RegFrames().size(), 17u);
  reg.Clear();
  reg.RegisterFrame("X", "D", "C", cftResolution, nullptr);
  ASSERT_EQ(reg.RegFrames().size(), 1u);
  EXPECT_EQ(reg.RegFrames()[0].Section, "X");
  EXPECT_THROW(reg.RegisterFrame("Y", "D", "C", TOnActivateCfgUniFrame{}), Exception);
}

}  // namespace

// The action module and the stores the user-interface library reaches through the registry.
#include <QMenu>

#include "base/R_GlobalFlags.h"
#include "config/A_Cfg.h"
#include "ui/R_MapMsg.h"

namespace {

TEST_F(CfgMgrTest, ActionsFollowRightsAndRunningProcesses) {
  QMenu settings;
  Gui->Settings = &settings;
  TCfgActions actions(nullptr, Ref<IMapCfgMgr>(Mgr));
  actions.Activate();
  ASSERT_EQ(settings.actions().size(), 1);
  EXPECT_EQ(settings.actions()[0]->text(), "Konfigurace ...");
  EXPECT_EQ(actions.aEditCfg()->shortcut(), QKeySequence(Qt::Key_F10));
  actions.RefreshVisibility();
  actions.UpdateActions();
  EXPECT_TRUE(actions.aEditCfg()->isVisible());
  EXPECT_TRUE(actions.aEditCfg()->isEnabled());
  SetGlobalFlag(2);
  actions.UpdateActions();
  EXPECT_FALSE(actions.aEditCfg()->isEnabled());
  actions.aEditCfg()->trigger();  // disabled: nothing runs
  ClearGlobalFlag(2);
  actions.UpdateActions();
  std::vector<std::uint32_t> shown;
  Mgr->SetDialogRunner([&](const std::vector<std::uint32_t>& Users, const std::string&) {
    shown = Users;
    return false;
  });
  actions.aEditCfg()->trigger();
  EXPECT_EQ(shown, (std::vector<std::uint32_t>{7}));
  EXPECT_EQ(Gui->Refreshed, 1);  // once: the disabled command ran nothing
  Admin->Rights.clear();
  actions.RefreshVisibility();
  EXPECT_FALSE(actions.aEditCfg()->isVisible());
}

TEST_F(CfgMgrTest, SilencedMessagesAndPlacementsLiveInTheSessionsDesktop) {
  auto reg = MakeRef<TMapInterfaceSlots>();
  reg->SetCfg(Ref<ICfgMgr>(Mgr.get()));
  SetMapInterface(reg);
  Login();
  MapMsgConfirm("Mazání", "Smazat?", false);
  ASSERT_TRUE(MapCfgDyn());
  Mgr->DynStore()->WriteString("Zkouška", "Left", "10");
  EXPECT_EQ(MapCfgDyn()->ReadString("Zkouška", "Left", ""), "10");
  Logout();
  EXPECT_FALSE(MapCfgDyn());  // outside the session nothing is kept
  EXPECT_EQ(Table->DynOf(7)->ReadString("Zkouška", "Left", ""), "10");
  SetMapInterface(nullptr);
}

}  // namespace
