// The database tools manager: which services exist after log-in by the enabled modules, that
// log-out releases them and the current code-book service, its rights, and the automatic lock's
// settings with their page.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>
#include <QTest>

#include "base/tests/BaseTestKit.h"
#include "config/Fr_CfgUni.h"
#include "dbaccess/tables/M_CodeBook.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "dbaccess/tables/S_LockFile.h"
#include "dbaccess/tables/S_Template.h"
#include "shell/managers/M_DbTools.h"
#include "ui/tests/crTestCodeBook.h"

using namespace korvi;

namespace {

// What the services saw of their life.
struct TDbToolsJournal {
  std::vector<std::string> Calls;
};

class TTemplateDouble : public virtual ITemplateMgr, public virtual TInterfacedObject {
public:
  explicit TTemplateDouble(TDbToolsJournal& J) : FJ(J) {}
  void Activate() override { FJ.Calls.push_back("template+"); }
  void Deactivate() override { FJ.Calls.push_back("template-"); }
  void RegisterRights(const Ref<IRightsReg>& Rights) override {
    Rights->RegisterRight("Settings\\Templates\\Filter", "Nastavení\\Šablony\\Filtr", sgUsers);
  }
  bool HasRight(TTemplateMode, TTemplateAccess) override { return true; }
  bool HasRight(TTemplateMode) override { return true; }
  bool Exists(TTemplateMode, const std::string&, TTemplateAccess, const std::string&) override { return false; }
  bool Read(TTemplateMode, const std::string&, TTemplateAccess, const std::string&, std::string&) override {
    return false;
  }
  bool Read(TTemplateMode, const std::string&, TTemplateCfg&) override { return false; }
  bool Write(TTemplateMode, const std::string&, TTemplateAccess, const std::string&, const std::string&, bool) override {
    return false;
  }
  bool Delete(TTemplateMode, const std::string&, TTemplateAccess, const std::string&) override { return false; }
  void ListNames(TTemplateMode, const std::string&, TTemplateAccess, TStringList&) override {}
  int Count(TTemplateMode, const std::string&, TTemplateAccess) override { return 0; }
  std::string Default(TTemplateMode, const std::string&) override { return {}; }
  std::string DefaultFactory(TTemplateMode, const std::string&) override { return {}; }
  void RegisterTemplate(TTemplateMode, const std::string&, const std::string&, const std::string&, bool) override {}

private:
  TDbToolsJournal& FJ;
};

class TLockDouble : public virtual ILockMgr, public virtual TInterfacedObject {
public:
  explicit TLockDouble(TDbToolsJournal& J) : FJ(J) {}
  void Activate() override { FJ.Calls.push_back("lock+"); }
  void Deactivate() override { FJ.Calls.push_back("lock-"); }
  TLockType Info(const std::string&, const std::string&, const TGrfIdt&, TLockRec&) override { return {}; }
  bool Unlocked(const std::string&, const std::string&, const TGrfIdt&, bool) override { return true; }
  bool Acquire(const std::string&, const std::string&, const TGrfIdt&, const std::string&, bool) override { return true; }
  bool Release(const std::string&, const std::string&, const TGrfIdt&) override { return true; }
  bool AcquirePermanent(const std::string&, const std::string&, const TGrfIdt&, const std::string&, TDateTime) override {
    return true;
  }
  bool AcquirePermanent(const std::string&, const std::string&, const TGrfIdt&, const std::string&, TDateTime,
                        std::uint32_t) override {
    return true;
  }
  bool ReleasePermanent(const std::string&, const std::string&, const TGrfIdt&, bool) override { return true; }
  std::string LastMsg() override { return {}; }
  void Clear(const std::string&, const std::string&, const TGrfIdt&, const TGrfIdt&) override {}

private:
  TDbToolsJournal& FJ;
};

class TRightsDouble : public virtual IRightsReg, public virtual TInterfacedObject {
public:
  void RegisterRight(const std::string& KeyPath, const std::string& CaptionPath, TSystemGroup) override {
    Rights.push_back(KeyPath + "=" + CaptionPath);
  }
  std::vector<std::string> Rights;
};

struct TDbToolsRig {
  TDbToolsJournal Journal;
  std::set<int> Modules;
  Ref<test::TTestCodeBookMgr> Books = MakeRef<test::TTestCodeBookMgr>();
  Ref<TDbToolsMgr> Mgr;
  TDbToolsRig() {
    TDbToolsFactories f;
    f.CodeBook = [this] { return Ref<ICodeBookMgr>(Books); };
    f.Template = [this] { return Ref<ITemplateMgr>(MakeRef<TTemplateDouble>(Journal)); };
    f.Lock = [this] { return Ref<ILockMgr>(MakeRef<TLockDouble>(Journal)); };
    f.ModuleEnabled = [this](int M) { return Modules.count(M) > 0; };
    Mgr = MakeRef<TDbToolsMgr>(f);
  }
};

TEST(DbTools, ServicesFollowTheEnabledModulesAndGoAtLogOut) {
  struct Case {
    std::set<int> Modules;
    bool CodeBook, Template;
  };
  const Case cases[] = {
      {{}, false, false}, {{30}, true, false}, {{34}, false, true}, {{30, 31, 34}, true, true}};
  for (const Case& c : cases) {
    TDbToolsRig rig;
    rig.Modules = c.Modules;
    rig.Mgr->Activate();
    EXPECT_EQ(rig.Mgr->CodeBookMgr() != nullptr, c.CodeBook);
    EXPECT_EQ(CurrentCodeBookMgr() != nullptr, c.CodeBook);
    EXPECT_EQ(rig.Mgr->Template() != nullptr, c.Template);
    EXPECT_NE(rig.Mgr->Lock(), nullptr);
    EXPECT_NE(rig.Mgr->ToolHints(), nullptr);
    EXPECT_EQ(ToolHintsSource(), rig.Mgr->ToolHints().get());  // the tip source is published
    const int tips = rig.Mgr->ToolHints()->HintCount();
    rig.Mgr->Deactivate();
    EXPECT_EQ(ToolHintsSource(), nullptr);
    EXPECT_EQ(rig.Mgr->CodeBookMgr(), nullptr);
    EXPECT_EQ(CurrentCodeBookMgr(), nullptr);
    EXPECT_EQ(rig.Mgr->Template(), nullptr);
    EXPECT_EQ(rig.Mgr->Lock(), nullptr);
    std::vector<std::string> want;
    if (c.Template) want.push_back("template+");
    want.push_back("lock+");
    if (c.Template) want.push_back("template-");
    want.push_back("lock-");
    EXPECT_EQ(rig.Journal.Calls, want);
    // A second log-in offers the same tips, not each twice.
    rig.Mgr->Activate();
    EXPECT_EQ(rig.Mgr->ToolHints()->HintCount(), tips);
    rig.Mgr->Deactivate();
  }
}

// The code-book table of the settings database, opened at log-in by the tables library's store,
// is active while logged in (another workstation's change reloads it) and closed at log-out, where
// it was opened: the log says nothing of a table left open, also when a list still holds the
// manager.
class DbToolsCodeBookTable : public tablestest::TablesFixture {};

TEST_F(DbToolsCodeBookTable, IsActiveWhileLoggedInAndClosedAtLogOut) {
  TDbToolsFactories f;
  UseTablesCodeBookStore(f, [] { return std::string("DATA"); });
  f.ModuleEnabled = [](int M) { return M == amCodebookModule; };
  testkit::LogCapture log;
  for (bool heldAfter : {false, true}) {
    SCOPED_TRACE(heldAfter);
    auto mgr = MakeRef<TDbToolsMgr>(f);
    mgr->Activate();
    Ref<ICodeBookTableMgr> books = QueryInterface<ICodeBookTableMgr>(mgr->CodeBookMgr());
    ASSERT_TRUE(books);
    TCodeBookRec r;
    r.CodeBookName = "TRIDA";
    r.Code = 1;
    r.Text = "I";
    ASSERT_TRUE(books->Write(r));
    EXPECT_EQ(CurrentCodeBookMgr()->GetText("TRIDA", 1), "I");
    EXPECT_EQ(Asc->Handlers.count(AscMsgCodeBooksChanged), 1u) << "not told of other workstations' changes";
    if (!heldAfter) books = nullptr;
    mgr->Deactivate();
    EXPECT_EQ(Asc->Handlers.count(AscMsgCodeBooksChanged), 0u);
    mgr = nullptr;
    books = nullptr;
  }
  EXPECT_FALSE(log.Has("Uvolnění neuzavřené tabulky")) << log.Text();
}

TEST(DbTools, RightsOfTheTemplatesAndTheBrowsers) {
  TDbToolsRig rig;
  rig.Modules = {34};
  rig.Mgr->Activate();
  auto rights = MakeRef<TRightsDouble>();
  rig.Mgr->RegisterRights(rights);
  const std::vector<std::string> want = {"Settings\\Templates\\Filter=Nastavení\\Šablony\\Filtr",
                                         "Settings\\Templates\\Brw=Nastavení\\Šablony\\Seznam",
                                         "Brw\\Export\\Csv=Seznamy\\Export\\Csv",
                                         "Brw\\Export\\dBase=Seznamy\\Export\\dBase",
                                         "Brw\\FastReportEdit=Seznamy\\Editace tiskové sestavy"};
  EXPECT_EQ(rights->Rights, want);
  rig.Mgr->Deactivate();
}

TEST(DbTools, AutomaticLockSettingsAndTheirPage) {
  TDbToolsRig rig;
  Ref<IMapCfgStore> cfg = NewMapCfgStorage();
  rig.Mgr->LoadConfiguration(*cfg, "Environment");
  EXPECT_FALSE(rig.Mgr->AutoLockUse());
  EXPECT_EQ(rig.Mgr->AutoLockInterval(), 300);
  cfg->WriteInteger("Environment\\AutoLock", "Interval", 0);  // would lock at once: refused
  rig.Mgr->LoadConfiguration(*cfg, "Environment");
  EXPECT_EQ(rig.Mgr->AutoLockInterval(), 300);

  cfg = NewMapCfgStorage();
  auto reg = MakeRef<TCfgReg>(NewMapCfgStorage());
  rig.Mgr->RegisterConfiguration(reg, "Environment", "Prostředí");
  ASSERT_EQ(reg->RegFrames().size(), 2u);
  const TRegisterFrame tips = reg->RegFrames()[0];
  EXPECT_EQ(tips.Section + "|" + tips.Description + "|" + tips.Caption,
            "Environment\\ToolHints|Prostředí\\Rady a tipy|Rady a tipy");
  const TRegisterFrame f = reg->RegFrames()[1];
  EXPECT_EQ(f.Section + "|" + f.Description + "|" + f.Caption,
            "Environment\\AutoLock|Prostředí\\Automatický zámek|Automatický zámek programu");
  TCfgUniFrm page;
  page.SetSection(f.Section);
  page.SetOnActivate(f.OnActivate);
  page.Activate();
  page.show();
  QApplication::processEvents();
  page.Load(cfg);
  auto* use = qobject_cast<QCheckBox*>(page.ItemControl(0, 0));
  auto* interval = qobject_cast<QSpinBox*>(page.ItemControl(1, 0));
  ASSERT_TRUE(use && interval);
  QTest::mouseClick(use, Qt::LeftButton, {}, QPoint(6, use->height() / 2));
  interval->setFocus();
  QTest::keyClick(interval, Qt::Key_Up);  // one step of a minute
  page.Save(cfg);
  rig.Mgr->LoadConfiguration(*cfg, "Environment");
  EXPECT_TRUE(rig.Mgr->AutoLockUse());
  EXPECT_EQ(rig.Mgr->AutoLockInterval(), 360);

  // The tips page: the user moves them to the top left corner.
  {
    TCfgUniFrm tipsPage;
    tipsPage.SetSection(tips.Section);
    tipsPage.SetOnActivate(tips.OnActivate);
    tipsPage.Activate();
    tipsPage.show();
    QApplication::processEvents();
    tipsPage.Load(cfg);
    auto* place = tipsPage.ItemControl(1, 0);
    ASSERT_NE(place, nullptr);
    place->setFocus();
    QTest::keyClick(place, Qt::Key_Home);
    QTest::keyClick(place, Qt::Key_Down);
    tipsPage.Save(cfg);
    rig.Mgr->LoadConfiguration(*cfg, "Environment");
    EXPECT_EQ(rig.Mgr->ToolHints()->Place(), thpTopLeft);
    EXPECT_TRUE(rig.Mgr->AutoLockUse());
  }

  // Saved with the tool hints' section beside it, and read back.
  TToolHintsCfg hints = rig.Mgr->ToolHints()->Cfg();
  hints.Interval = 42;
  rig.Mgr->ToolHints()->SetCfg(hints);
  Ref<IMapCfgStore> out = NewMapCfgStorage();
  rig.Mgr->SaveConfiguration(*out, "Environment");
  TDbToolsRig back;
  back.Mgr->LoadConfiguration(*out, "Environment");
  EXPECT_TRUE(back.Mgr->AutoLockUse());
  EXPECT_EQ(back.Mgr->AutoLockInterval(), 360);
  EXPECT_EQ(back.Mgr->ToolHints()->Interval(), 42);
}

}  // namespace
