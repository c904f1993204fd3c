// The configuration table "Config" on the embedded engine: the manager's login-to-logout cycle,
// the row history, BLOBs kept or cleared, and the table made on the first opening.

#include <gtest/gtest.h>

#include "config/M_Cfg.h"
#include "config/T_MapCfgFile.h"
#include "config/tests/CfgTestKit.h"
#include "dbaccess/tests/QtTestEnv.h"
#include "dbaccess/tests/VizerTestUtils.h"
#include "ui/R_Msg.h"

using namespace korvi;
using namespace korvi::cfgtest;

// The configuration's table runs on the embedded engine only: this program starts no korvi-server.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace {

class CfgFileEngineTest : public vizertest::VizerFixture {
protected:
  CfgFileEngineTest() { InMemoryFolder = true; }
  void SetUp() override {
    vizertest::VizerFixture::SetUp();
    Source.Manager = Mgr;
    Source.Session = "eng";
    Source.Database = "DATA";
    Source.AppOwner = 77;
    Source.AppName = "Zeleň";
    Source.ServerTime = [this] { return Time; };
    Source.ActiveUser = [this] { return User; };
    Admin = MakeRef<TSysAdminDouble>();
    Paint = MakeRef<TParticipantDouble>();
    Paint->Values = {{"Quality", "best"}};
    Gui = MakeRef<TGuiDouble>();
    CfgRegistry = MakeRef<TCfgRegistrySlots>();
    CfgRegistry->SetSysAdmin(Admin);
    CfgRegistry->SetAsc(MakeRef<TAscDouble>());
    CfgRegistry->SetGui(Gui);
    CfgRegistry->SetParticipant(cpPaint, Paint);
  }
  void TearDown() override {
    CfgRegistry = nullptr;
    vizertest::VizerFixture::TearDown();
  }
  // The row of a user as stored, read through a table of its own.
  Ref<IMapCfgStore> StoredCfg(std::uint32_t User, bool& Found) {
    Ref<TMapCfgFile> f = TMapCfgFile::Open(Source, false);
    Ref<IMapCfgStore> s = NewMapCfgStorage();
    Found = f && f->Read(User, s, nullptr);
    return s;
  }
  TjivValue RowField(std::uint32_t User, const char* Field) {
    Ref<IjivTable> t = Mgr->TableOpen("eng", "DATA", "Config", "", MapCfgFileFields, MapCfgFileIndices,
                                      EmptyJivTableInfo, {}, nullptr, nullptr);
    EXPECT_TRUE(t) << Mgr->LastErrorStr();
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
    EXPECT_TRUE(t->RecordFindF({TjivValue(static_cast<std::int64_t>(User))}, rec.data(), false));
    TjivValue v = t->GetTrueValue(rec.data(), Field);
    t->RecordNull(rec.data());
    t->Close();
    return v;
  }

  TSilentModeScope Silent;
  TMapCfgFileSource Source;
  TDateTime Time = 46000.5;
  std::uint32_t User = 7;
  Ref<TSysAdminDouble> Admin;
  Ref<TParticipantDouble> Paint;
  Ref<TGuiDouble> Gui;
  Ref<TCfgRegistrySlots> CfgRegistry;
};

TEST_F(CfgFileEngineTest, LoginToLogoutReadsAndWritesTheUsersRow) {
  ASSERT_FALSE(Db()->TableExists("Config"));
  Ref<TMapCfgMgr> cfg = MakeRef<TMapCfgMgr>(Ref<ICfgRegistry>(CfgRegistry), MapCfgFileOpener(Source));
  cfg->Activate();
  cfg->LoadConfiguration(true);
  EXPECT_TRUE(Db()->TableExists("Config"));  // made on the first opening
  EXPECT_EQ(Paint->Loaded["Quality"], "factory");
  EXPECT_EQ(cfg->JpegQuality(), 85);
  cfg->SaveConfiguration(true);
  cfg->Deactivate();

  bool found = false;
  Ref<IMapCfgStore> row = StoredCfg(7, found);
  ASSERT_TRUE(found);
  EXPECT_EQ(row->ReadString("Paint", "Quality", ""), "best");
  EXPECT_EQ(row->ReadInteger("Environment", "JpegQuality", 0), 85);
  // A new row: both times are the server's, both users the active one.
  EXPECT_EQ(RowField(7, "CreationTime").AsDateTime(), Time);
  EXPECT_EQ(RowField(7, "UpdateTime").AsDateTime(), Time);
  EXPECT_EQ(RowField(7, "CreationUser").AsInt64(), 7);
  EXPECT_EQ(RowField(7, "UpdateUser").AsInt64(), 7);

  // The next session reads what the last one stored; a later write by another user keeps the
  // creation and changes the update.
  Paint->Values["Quality"] = "draft";
  Gui->LayoutValue = "second";
  cfg->Activate();
  cfg->LoadConfiguration(true);
  EXPECT_EQ(Paint->Loaded["Quality"], "best");
  EXPECT_EQ(Gui->LoadedLayout, "docks");
  Time = 46001.25;
  User = 1;
  cfg->SaveConfiguration(true);
  cfg->Deactivate();
  row = StoredCfg(7, found);
  EXPECT_EQ(row->ReadString("Paint", "Quality", ""), "draft");
  EXPECT_EQ(RowField(7, "CreationTime").AsDateTime(), 46000.5);
  EXPECT_EQ(RowField(7, "UpdateTime").AsDateTime(), 46001.25);
  EXPECT_EQ(RowField(7, "CreationUser").AsInt64(), 7);
  EXPECT_EQ(RowField(7, "UpdateUser").AsInt64(), 1);
}

// The standard row (user 0) serves the settings dialog only: a user without a row of their own
// logs in with the factory values, and the login leaves the standard row as it was.
TEST_F(CfgFileEngineTest, AUserWithoutARowGetsFactoryValuesNotTheStandardRow) {
  {
    Ref<TMapCfgFile> f = TMapCfgFile::Open(Source, false);
    ASSERT_TRUE(f);
    Ref<IMapCfgStore> standard = NewMapCfgStorage();
    standard->WriteString("Paint", "Quality", "standard");
    standard->WriteInteger("Environment", "JpegQuality", 40);
    ASSERT_TRUE(f->Write(0, standard, nullptr)) << f->LastErrorText();
  }
  Ref<TMapCfgMgr> cfg = MakeRef<TMapCfgMgr>(Ref<ICfgRegistry>(CfgRegistry), MapCfgFileOpener(Source));
  cfg->Activate();
  cfg->LoadConfiguration(true);
  EXPECT_EQ(Paint->Loaded["Quality"], "factory");
  EXPECT_EQ(cfg->JpegQuality(), 85);
  cfg->SaveConfiguration(true);
  cfg->Deactivate();
  bool found = false;
  Ref<IMapCfgStore> standard = StoredCfg(0, found);
  ASSERT_TRUE(found);
  EXPECT_EQ(standard->ReadString("Paint", "Quality", ""), "standard");
  EXPECT_EQ(standard->ReadInteger("Environment", "JpegQuality", 0), 40);
  Ref<IMapCfgStore> own = StoredCfg(7, found);
  ASSERT_TRUE(found);
  EXPECT_EQ(own->ReadString("Paint", "Quality", ""), "best");
}

TEST_F(CfgFileEngineTest, StoresGivenAsNoneKeepTheirBlobsAndEmptyBlobsClear) {
  Ref<TMapCfgFile> f = TMapCfgFile::Open(Source, false);
  ASSERT_TRUE(f);
  Ref<IMapCfgStore> cfg = NewMapCfgStorage(), dyn = NewMapCfgStorage();
  cfg->WriteString("Paint", "Quality", "best");
  cfg->WriteString("Sekce", "Název", "Žluťoučký kůň");
  ASSERT_TRUE(f->Write(3, cfg, nullptr)) << f->LastErrorText();
  dyn->WriteString("ToolBars", "Layout", "docks");
  ASSERT_TRUE(f->Write(3, nullptr, dyn)) << f->LastErrorText();  // only the desktop

  Ref<IMapCfgStore> c = NewMapCfgStorage(), d = NewMapCfgStorage();
  ASSERT_TRUE(f->Read(3, c, d));
  EXPECT_EQ(c->ReadString("Paint", "Quality", ""), "best");
  EXPECT_EQ(c->ReadString("Sekce", "Název", ""), "Žluťoučký kůň");
  EXPECT_EQ(d->ReadString("ToolBars", "Layout", ""), "docks");

  // A row without a desktop clears the store given for it instead of leaving old content.
  ASSERT_TRUE(f->Write(4, cfg, nullptr));
  ASSERT_TRUE(f->Read(4, nullptr, d));
  EXPECT_EQ(d->Count(), 0);
  // A user without a row: false, and the stores stay as they were.
  Ref<IMapCfgStore> untouched = NewMapCfgStorage();
  untouched->WriteString("A", "B", "C");
  EXPECT_FALSE(f->Read(5, untouched, nullptr));
  EXPECT_EQ(untouched->ReadString("A", "B", ""), "C");

  EXPECT_TRUE(f->Exists(3));
  EXPECT_FALSE(f->Exists(5));
  EXPECT_TRUE(f->Delete(3));
  EXPECT_FALSE(f->Exists(3));
  EXPECT_FALSE(f->Delete(3));
  EXPECT_TRUE(f->Exists(4));
}

TEST_F(CfgFileEngineTest, OpeningRefusesAnotherTableOfThatNameAndAMissingManager) {
  // A "Config" of another kind in the database is not taken for the configuration table.
  Ref<IjivTable> other = Open("Config", MakeJivFields({TjivField::Make("Jine", "", jivInt32, 0, fmData, "")}));
  ASSERT_TRUE(other);
  other->Close();
  std::string why;
  EXPECT_FALSE(TMapCfgFile::Open(Source, false, &why));
  EXPECT_FALSE(why.empty());
  // The manager then runs on factory values and leaves the table alone.
  Ref<TMapCfgMgr> cfg = MakeRef<TMapCfgMgr>(Ref<ICfgRegistry>(CfgRegistry), MapCfgFileOpener(Source));
  cfg->Activate();
  EXPECT_ANY_THROW(cfg->LoadConfiguration(true));
  EXPECT_EQ(Paint->Loaded.count("Quality"), 0u);

  TMapCfgFileSource none;
  EXPECT_FALSE(TMapCfgFile::Open(none, false, &why));
}

}  // namespace
