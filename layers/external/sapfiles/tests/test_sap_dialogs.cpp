// The table of attached shared applications, the layer's action module with its search submenu,
// and the identification page, offscreen on the embedded engine, with a sharing library of the
// tests standing in for the owning application.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QWidgetAction>

#include "base/R_GlobalFlags.h"
#include "base/tests/BaseTestKit.h"
#include "layers/external/sapfiles/Dlg_SapFiles.h"
#include "layers/external/sapfiles/Fr_SapIdent.h"
#include "layers/external/sapfiles/tests/SapTestKit.h"
#include "layers/external/sapfiles/tests/StubShareLibrary.h"
#include "objects/R_GrfAttr.h"

namespace korvi {
namespace {

using namespace saptest;

const TMapCoordF DA{GY0 + 100, GX0 + 100}, DB{GY0 + 300, GX0 + 200};

// The dialog with the user's answers given by the test.
class TTestSapFilesDlg : public TSapFilesDlg {
public:
  using TSapFilesDlg::TSapFilesDlg;
  std::vector<std::string> Offered;
  std::string App;
  std::string Table, TablePassword;
  std::string DatabaseAsked;
  std::string Password;
  int PasswordQuestions = 0;
  std::vector<std::string> Infos;

protected:
  std::string ChooseApp(const std::vector<std::string>& Idents) override {
    Offered = Idents;
    return App;
  }
  bool ChooseTable(const std::string& Database, std::string& T, std::string& P) override {
    DatabaseAsked = Database;
    T = Table;
    P = TablePassword;
    return !Table.empty();
  }
  bool AskPassword(const std::string&, std::string& P) override {
    ++PasswordQuestions;
    P = Password;
    return !Password.empty();
  }
  void Info(const std::string& Text) override { Infos.push_back(Text); }
};

class SapDialogs : public SapFixture {
protected:
  void SetUp() override {
    SapFixture::SetUp();
    FileWithLines("Stromy", {DA, DB});
    Layer = TLayerSap::CreateWithCfg();
    TShareServer server;
    server.AppNameOf = [](const std::string& Ident) { return Ident == "zelen" ? std::string("Zelen") : std::string(); };
    Layer->Sharing().SetServer(server);
    Layer->Sharing().SetErrorSink([this](const std::string& T) { LibErrors.push_back(T); });
    Layer->Sharing().SetStatusSink([](const std::string&) {});
    SapServerHooks().AppIdentList = [] { return std::string("KORVI, zelen ,vodo"); };
    SapServerHooks().OwnAppIdent = [] { return std::string("korvi"); };
    SapServerHooks().AppDatabaseOf = [](const std::string& App) { return App == "zelen" ? std::string("DATA") : "X"; };
    SapServerHooks().AppTitleOf = [](const std::string& App) {
      return App == "zelen" ? std::string("Zeleň města") : std::string();
    };
    SapServerHooks().TableSize = [this](const std::string&, const std::string&) { return Size; };
  }
  void TearDown() override {
    SapServerHooks() = {};
    SapIdentHooks() = {};
    TLayerSapActions::LocalizeHook() = nullptr;
    Layer->Deactivate();
    Layer = nullptr;
    SapFixture::TearDown();
  }
  static std::vector<std::string> Column(QTreeWidget* Tree, int C) {
    std::vector<std::string> out;
    for (int i = 0; i < Tree->topLevelItemCount(); ++i) out.push_back(Tree->topLevelItem(i)->text(C).toStdString());
    return out;
  }
  static std::string Enabled(const TSapFilesDlg& Dlg) {
    std::string out;
    for (const char* n : {"A_Insert", "A_Remove", "A_Report", "A_Cfg", "A_TestDll", "A_Close"})
      if (Dlg.Command(n)->isEnabled()) out += std::string(out.empty() ? "" : " ") + n;
    return out;
  }
  Ref<TLayerSap> Layer;
  std::int64_t Size = 999999;
  std::vector<std::string> LibErrors;
};

TEST_F(SapDialogs, AttachingOffersOtherApplicationsAndShowsTheFilesSummary) {
  TTestSapFilesDlg dlg(nullptr, *Layer);
  EXPECT_EQ(dlg.Status()->text().toStdString(), " 0 souborů");
  EXPECT_EQ(Enabled(dlg), "A_Insert A_Report A_Close");

  // Cancelling the choice of the application changes nothing.
  dlg.InsertExecute();
  EXPECT_EQ(dlg.Offered, (std::vector<std::string>{"zelen", "vodo"})) << "the running application is left out";
  EXPECT_EQ(Layer->Cfg()->FileCount(), 0);
  {
    // A server with no other application: a warning instead of an empty choice.
    testkit::LogCapture log;
    SapServerHooks().AppIdentList = [] { return std::string("KORVI"); };
    dlg.Offered.clear();
    dlg.InsertExecute();
    EXPECT_TRUE(dlg.Offered.empty());
    EXPECT_TRUE(log.Has("Na aplikačním serveru není nastavena žádná jiná aplikace"));
    SapServerHooks().AppIdentList = [] { return std::string("KORVI, zelen ,vodo"); };
  }

  dlg.App = "zelen";
  dlg.Table = "Stromy";
  dlg.InsertExecute();
  EXPECT_EQ(dlg.DatabaseAsked, "DATA") << "the table choice stands in the application's vector database";
  ASSERT_EQ(Layer->Cfg()->FileCount(), 1);
  EXPECT_TRUE(Layer->Cfg()->GetFileUse(0));
  QTreeWidget* t = dlg.Tree();
  ASSERT_EQ(t->topLevelItemCount(), 1);
  QTreeWidgetItem* row = t->topLevelItem(0);
  EXPECT_EQ(row->text(0).toStdString(), "Zeleň města");
  EXPECT_EQ(row->text(1).toStdString(), "Stromy");
  EXPECT_EQ(row->text(4).toStdString(), "2");
  EXPECT_EQ(row->text(5).toStdString(), "L");
  EXPECT_EQ(row->text(6).toStdString(), "1");
  EXPECT_NE(row->text(7).toStdString().find("kB"), std::string::npos);
  EXPECT_EQ(row->text(8).toStdString().find(" - "), std::string::npos) << "one version is shown alone";
  EXPECT_FALSE(row->text(8).isEmpty());
  EXPECT_EQ(row->checkState(0), Qt::Checked);
  EXPECT_TRUE(row->isSelected()) << "the attached file is focused";
  EXPECT_EQ(dlg.Status()->text().toStdString(), " 1 souborů");

  // The same file again: a warning, the configuration unchanged.
  testkit::LogCapture log;
  dlg.Table = "STROMY";
  dlg.InsertExecute();
  EXPECT_TRUE(log.Has("Soubor DATA\\STROMY je již připojen!"));
  EXPECT_EQ(Layer->Cfg()->FileCount(), 1);

  // The check box switches the file's use.
  row->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(Layer->Cfg()->GetFileUse(0));
  const std::vector<std::string> report = dlg.ReportLines();
  EXPECT_EQ(report.front(), "<h1>Sdílené aplikační soubory</h1>");
  EXPECT_NE(report[3].find("Stromy"), std::string::npos);
}

TEST_F(SapDialogs, RowsAreSortedUnclaimedInRedAndSelectionDrivesTheCommands) {
  FileWithLines("Kere", {DA});
  Size = 1000000;
  Owners.erase("DATA");
  Layer->Cfg()->FileAdd(true, "DATA", "stromy", "");
  Layer->Cfg()->FileAdd(false, "DATA", "Kere", "");
  Layer->Cfg()->FileAdd(true, "data", "Chybi", "");
  TTestSapFilesDlg dlg(nullptr, *Layer);
  QTreeWidget* t = dlg.Tree();
  EXPECT_EQ(Column(t, 1), (std::vector<std::string>{"Chybi", "Kere", "stromy"})) << "by database, then table, case aside";
  EXPECT_EQ(Column(t, 0), (std::vector<std::string>{"data", "DATA", "DATA"})) << "no application: the database";
  EXPECT_EQ(t->topLevelItem(0)->foreground(0).color(), QColor(Qt::red));
  EXPECT_EQ(t->topLevelItem(0)->text(4).toStdString(), "") << "a file that does not open shows no counts";
  EXPECT_NE(t->topLevelItem(1)->text(7).toStdString().find("MB"), std::string::npos);
  EXPECT_EQ(t->topLevelItem(1)->checkState(0), Qt::Unchecked);

  t->topLevelItem(1)->setSelected(true);
  EXPECT_EQ(Enabled(dlg), "A_Insert A_Remove A_Report A_Cfg A_TestDll A_Close");
  t->topLevelItem(2)->setSelected(true);
  EXPECT_EQ(Enabled(dlg), "A_Insert A_Remove A_Report A_Close") << "two rows: no settings, no test";

  // The display commands walk the selected rows.
  struct Case {
    int Mode;
    bool Kere, Stromy;
  };
  for (const Case& c : {Case{0, true, false}, Case{1, true, true}, Case{2, false, false}}) {
    dlg.SetVisibility(c.Mode);
    EXPECT_EQ(Layer->Cfg()->GetFileUse(Layer->Cfg()->GetFileIndex("DATA", "Kere")), c.Kere) << c.Mode;
    EXPECT_EQ(Layer->Cfg()->GetFileUse(Layer->Cfg()->GetFileIndex("DATA", "stromy")), c.Stromy) << c.Mode;
    EXPECT_EQ(t->topLevelItem(1)->checkState(0) == Qt::Checked, c.Kere) << c.Mode;
  }

  dlg.RemoveExecute();
  EXPECT_EQ(Column(t, 1), (std::vector<std::string>{"Chybi"}));
  ASSERT_EQ(Layer->Cfg()->FileCount(), 1);
  EXPECT_EQ(Layer->Cfg()->GetFileCfg(0)->TableName(), "Chybi");
  EXPECT_EQ(Enabled(dlg), "A_Insert A_Report A_Close");
}

TEST_F(SapDialogs, AWrongPasswordIsAskedForWhenTheRowIsFocused) {
  {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Tajne", "heslo7", true, e);
    ASSERT_TRUE(f);
  }
  Layer->Cfg()->FileAdd(true, "DATA", "Tajne", "");
  TTestSapFilesDlg dlg(nullptr, *Layer);
  QTreeWidget* t = dlg.Tree();
  ASSERT_EQ(dlg.Row("DATA", "Tajne")->Error.Number, jivTblInvalidPassword);
  EXPECT_TRUE(t->topLevelItem(0)->icon(2).isNull());
  dlg.Password = "heslo7";
  t->setCurrentItem(t->topLevelItem(0));
  EXPECT_EQ(dlg.PasswordQuestions, 1);
  EXPECT_EQ(Layer->Cfg()->GetFileCfg(0)->Password(), "heslo7");
  ASSERT_TRUE(dlg.Row("DATA", "Tajne"));
  EXPECT_EQ(dlg.Row("DATA", "Tajne")->Error.Number, jivNone) << "the table was filled again with it";
  EXPECT_TRUE(dlg.Row("DATA", "Tajne")->HasPassword);
  EXPECT_TRUE(Layer->Cfg()->GetFileReadCache(0)) << "the read access opened again";
}

TEST_F(SapDialogs, TestingTheLibraryLoadsItAnewAndShowsItsVersion) {
  TStubShareLibrary lib("Zelen");
  Layer->Cfg()->FileAdd(true, "DATA", "Stromy", "");
  Layer->Cfg()->FileAdd(true, "JINA", "Stromy", "");
  TTestSapFilesDlg dlg(nullptr, *Layer);
  QTreeWidget* t = dlg.Tree();
  t->topLevelItem(0)->setSelected(true);
  dlg.TestDllExecute();
  dlg.TestDllExecute();
  EXPECT_EQ(dlg.Infos, (std::vector<std::string>{"Zeleň 3.2", "Zeleň 3.2"}));
  EXPECT_EQ(std::count(lib->Calls.begin(), lib->Calls.end(), "Init"), 2) << "each test starts from a cleared cache";

  lib->InitAnswer = false;
  dlg.TestDllExecute();
  EXPECT_EQ(dlg.Infos.back(), "") << "a failing library shows an empty answer";
  EXPECT_FALSE(LibErrors.empty()) << "its failure was reported";

  // No application uses the other database: a warning and no library.
  testkit::LogCapture log;
  t->clearSelection();
  t->topLevelItem(1)->setSelected(true);
  const std::size_t infos = dlg.Infos.size();
  dlg.TestDllExecute();
  EXPECT_EQ(dlg.Infos.size(), infos);
  EXPECT_TRUE(log.Has("Pro databázi JINA není na aplikačním serveru nastavena žádná aplikace"));
}

TEST_F(SapDialogs, WithoutTheRightTheTableDoesNotOpen) {
  SysAdmin->RightsMgr->AllowAll = false;
  testkit::LogCapture log;
  EXPECT_FALSE(TSapFilesDlg::Execute(*Layer));
  EXPECT_TRUE(log.Has("Nemáte oprávnění editovat tabulku sdílených aplikačních souborů!"));
  SysAdmin->RightsMgr->AllowAll = true;
}

// ---- the action module ----------------------------------------------------------------------------

class SapActions : public SapDialogs {
protected:
  void SetUp() override {
    SapDialogs::SetUp();
    Module = std::make_unique<TLayerSapActions>(nullptr, nullptr, Layer.get());
  }
  void TearDown() override {
    Module.reset();
    SapDialogs::TearDown();
  }
  // The menu's items as "caption[tag]" with "-" for separators, "!" for disabled items and
  // submenus in braces.
  static std::string Items(QMenu* Menu) {
    std::string out;
    for (QAction* a : Menu->actions()) {
      if (!out.empty()) out += " ";
      if (a->isSeparator()) {
        out += "-";
        continue;
      }
      if (!a->isEnabled()) out += "!";
      out += a->text().toStdString();
      if (a->data().isValid()) out += "[" + std::to_string(a->data().toInt()) + "]";
      if (a->menu()) out += "{" + Items(a->menu()) + "}";
    }
    return out;
  }
  void LevelsInFile(const std::string& Table, const std::vector<std::pair<std::uint16_t, std::string>>& Levels) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", Table, "", true, e);
    ASSERT_TRUE(f);
    Ref<TObjLevels> levels = MakeRef<TObjLevels>();
    levels->SetIdt(TGrfIdt::Make(128, 0, 0, 0));
    for (const auto& [n, name] : Levels) levels->AddLevel(n, name);
    ASSERT_TRUE(f->ObjectWrite(levels, true));
    Cache->Clear();
  }
  std::unique_ptr<TLayerSapActions> Module;
};

TEST_F(SapActions, TheSearchMenuListsFilesInUseOrSaysThereAreNone) {
  QMenu menu;
  Module->BuildLocalizeMenu(&menu);
  EXPECT_EQ(Items(&menu), "!Nejsou připojeny žádné soubory");
  FileWithLines("Kere", {DA});
  Layer->Cfg()->FileAdd(false, "DATA", "Stromy", "");
  Module->BuildLocalizeMenu(&menu);
  EXPECT_EQ(Items(&menu), "!Nejsou připojeny žádné soubory") << "a file not in use does not count";
  Layer->Cfg()->FileAdd(true, "DATA", "Kere", "");
  Layer->Cfg()->FileAdd(true, "DATA", "Stromy", "");
  Module->BuildLocalizeMenu(&menu);
  EXPECT_EQ(Items(&menu), "Kere[1]{} Stromy[2]{}") << "a submenu per file in use, tagged with its index";
}

TEST_F(SapActions, AFilesMenuFollowsWhatTheLibraryAllows) {
  TStubShareLibrary lib("Zelen");
  LevelsInFile("Stromy", {{1, "Stromy\\Listnaté"}, {2, "stromy\\Jehličnaté"}, {3, "Keře"}, {4, "Skryté"}});
  Layer->Cfg()->FileAdd(false, "DATA", "Kere", "");
  Layer->Cfg()->FileAdd(false, "DATA", "Kere", "");
  Layer->Cfg()->FileAdd(true, "DATA", "Stromy", "");
  lib->Allowed = {0, 1, 2, 3};
  lib->Searches = "Podle čísla;Podle ulice;;Podle druhu; Podle data";
  QMenu menu;
  Module->BuildFileMenu(&menu, 2);
  EXPECT_EQ(Items(&menu),
            "Grafické objekty ...[2] - Podle čísla[2000000] Podle ulice[2000001] Podle druhu[2000002] "
            "Podle data[2000003] - Stromy[2]{Listnaté...[2000001] Jehličnaté...[2000002]} Keře...[2000003]")
      << "levels with the same leading part share one submenu; level 4 is not allowed";
  EXPECT_EQ(SapEntryTag(2, 3), 2000003);

  // A library that allows no level: the choice disabled, the searches kept, no level item.
  lib->Allowed = {};
  lib->Searches = "";
  Module->BuildFileMenu(&menu, 2);
  EXPECT_EQ(Items(&menu), "!Grafické objekty ...[2] -");

  // The first question fails: its text is the one disabled item, in red.
  lib->LevelZeroFailure = "licence vypršela";
  Module->BuildFileMenu(&menu, 2);
  ASSERT_EQ(menu.actions().size(), 1);
  EXPECT_FALSE(menu.actions()[0]->isEnabled());
  EXPECT_NE(menu.actions()[0]->text().toStdString().find("licence vypršela"), std::string::npos);
  auto* red = qobject_cast<QWidgetAction*>(menu.actions()[0]);
  ASSERT_TRUE(red && qobject_cast<QLabel*>(red->defaultWidget()));
  EXPECT_NE(qobject_cast<QLabel*>(red->defaultWidget())->styleSheet().indexOf("red"), -1);

  // No application claims the database: a warning, the submenu left as it was.
  Owners.erase("DATA");
  testkit::LogCapture log;
  Module->BuildFileMenu(&menu, 2);
  EXPECT_TRUE(log.Has("Na serveru nenalezena aplikace pro databázi DATA"));
  EXPECT_EQ(menu.actions().size(), 1);
}

TEST_F(SapActions, ChosenAndFoundObjectsAreShownOnTheMap) {
  TStubShareLibrary lib("Zelen");
  Layer->Cfg()->FileAdd(true, "DATA", "Stromy", "heslo");
  std::vector<std::string> shown;
  TLayerSapActions::LocalizeHook() = [&shown](const Ref<IMapObject>& O) {
    Ref<IGrfObject> g = QueryInterface<IGrfObject>(O);
    shown.push_back(g ? g->Table().TableName + "/" + std::to_string(g->Number()) + "/" + std::to_string(g->LayerType())
                      : "?");
  };
  lib->Chosen = TGrfIdt::Make(2, 1, 0, 2);
  Layer->Cfg()->GetFileCfg(0)->SetPassword("");
  Module->GrfSelectExecute(0);
  Module->LevelExecute(SapEntryTag(0, 1));
  EXPECT_EQ(shown, (std::vector<std::string>{"Stromy/2/" + std::to_string(ltSap), "Stromy/2/" + std::to_string(ltSap)}));
  EXPECT_NE(std::find(lib->Calls.begin(), lib->Calls.end(), "DbSelect 1"), lib->Calls.end()) << "the level of the tag";

  // An object the file does not hold.
  testkit::LogCapture log;
  lib->Chosen = TGrfIdt::Make(2, 1, 0, 77);
  Module->GrfSelectExecute(0);
  EXPECT_TRUE(log.Has("Objekt " + GrfIdtText(lib->Chosen) + " nenalezen"));
  EXPECT_EQ(shown.size(), 2u);
  // The library declines to choose: nothing happens.
  lib->ChooseAnswer = false;
  Module->GrfSelectExecute(0);
  EXPECT_EQ(shown.size(), 2u);

  // A search entry: the library's own object, asked by its position.
  auto obj = MakeRef<TObjLine>();
  obj->SetIdt(TGrfIdt::Make(2, 1, 0, 5));
  lib->Found = obj;
  Module->EntryExecute(SapEntryTag(0, 3));
  EXPECT_NE(std::find(lib->Calls.begin(), lib->Calls.end(), "Localize 3"), lib->Calls.end());
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown.back().substr(shown.back().find('/') + 1, 1), "5");
}

TEST_F(SapActions, RightsGovernTheCommandsAndARunningProcessDisablesTheTable) {
  SysAdmin->RightsMgr->AllowAll = false;
  SysAdmin->RightsMgr->Granted[SapLocalizeRight] = true;
  Module->RefreshRights(SysAdmin->RightsMgr);
  Module->UpdateActions();
  EXPECT_FALSE(Module->A_SapTable->isVisible());
  EXPECT_TRUE(Module->A_SapLocalize->isVisible());
  SysAdmin->RightsMgr->AllowAll = true;
  Module->RefreshRights(SysAdmin->RightsMgr);
  Module->UpdateActions();
  EXPECT_TRUE(Module->A_SapTable->isEnabled());
  SetGlobalFlag(gfProcessRunning);
  Module->UpdateActions();
  EXPECT_FALSE(Module->A_SapTable->isEnabled()) << "not while a drawing runs";
  ClearGlobalFlag(gfProcessRunning);
  Module->UpdateActions();
  EXPECT_TRUE(Module->A_SapTable->isEnabled());
  EXPECT_EQ(Module->A_SapTable->text().toStdString(), "Sdílené aplikace ...");
}

// ---- the identification page ----------------------------------------------------------------------

TEST_F(SapDialogs, TheIdentificationPageShowsTheObjectAndItsOwner) {
  TStubShareLibrary lib("Zelen");
  Layer->Cfg()->FileAdd(true, "DATA", "Stromy", "");
  bool documents = true;
  int docLookups = 0;
  SapIdentHooks().Sharing = [this] { return &Layer->Sharing(); };
  SapIdentHooks().DocumentsModule = [&documents] { return documents; };
  SapIdentHooks().AnyDoc = [&docLookups](const Ref<IGrfObject>& O) {
    ++docLookups;
    return O && O->Number() == 1;
  };
  std::string err;
  Ref<IMapObject> obj = Layer->Cfg()->GetFileReadCache(0)->ObjectRead(TGrfIdt::Make(2, 1, 0, 1), err);
  ASSERT_TRUE(obj) << err;
  Ref<IGrfObject> g = QueryInterface<IGrfObject>(obj);
  g->SetLayerType(ltSap);
  g->SetTable(Layer->Cfg()->GetFileCfg(0)->Table());

  TSapIdentFrame frame;
  frame.Update(obj);
  EXPECT_EQ(frame.HeadPnl->text().toStdString(), "Sdílený objekt");
  EXPECT_EQ(frame.TableNameEdi->text().toStdString(), "Stromy");
  EXPECT_EQ(frame.NumberEdi->text().toStdString(), "1");
  EXPECT_EQ(frame.LevelNumberEdi->text().toStdString(), "1");
  EXPECT_EQ(frame.LevelNameEdi->text().toStdString(), "Vrstva 1");
  EXPECT_EQ(frame.KindEdi->text().toStdString(), GrfKindName(2));
  EXPECT_EQ(frame.AppTitileEdi->text().toStdString(), "Zeleň města");
  EXPECT_TRUE(frame.mniDbShow->isEnabled());
  EXPECT_TRUE(frame.mniDocumentsShow->isVisible());
  EXPECT_TRUE(frame.mniDocumentsShow->isEnabled());
  frame.mniDbShowClick();
  EXPECT_NE(std::find(lib->Calls.begin(), lib->Calls.end(), "DbShow Stromy  1"), lib->Calls.end());

  // Level 3 is not named; no application claims the database; documents are off.
  g->SetIdt(TGrfIdt::Make(2, 3, 0, 2));
  Owners.erase("DATA");
  documents = false;
  frame.Update(obj);
  EXPECT_EQ(frame.LevelNameEdi->text().toStdString(), "neznámé jméno vrstvy");
  EXPECT_EQ(frame.AppTitileEdi->palette().color(QPalette::Text), QColor(Qt::red));
  EXPECT_FALSE(frame.mniDbShow->isEnabled());
  EXPECT_FALSE(frame.mniDocumentsShow->isVisible());
  EXPECT_EQ(frame.NumberEdi->text().toStdString(), "2") << "the other fields are still filled";
  const std::size_t calls = lib->Calls.size();
  frame.mniDbShowClick();
  EXPECT_EQ(lib->Calls.size(), calls) << "without an owner the library is not asked";
}

}  // namespace
}  // namespace korvi
