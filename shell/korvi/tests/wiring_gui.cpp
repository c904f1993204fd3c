// What the program's layer gives the parts around it, in the running program offscreen on a fresh
// data folder: the cache's commands of "Nastavení" report and empty the graphic objects' cache,
// "Vyprázdnit schránku" counts the objects a copy put on the clipboard, the table of attached
// files offers the link tables of a file, the masks name the users of their history, and a log-in
// moves the users' own styles into the private style table.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <QClipboard>
#include <QLineEdit>
#include <QGuiApplication>
#include <QMenu>
#include <QTreeWidget>

#include "appserver/client/M_Asc.h"
#include "base/R_GlobalFlags.h"
#include "appserver/server/S_AppServer.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "greenery/Korvi_MaskDlg.h"
#include "layers/grf/I_SelectFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/admin/Ed_GrfInfoDlg.h"
#include "layers/grf/codes/F_ObjLinkTable.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/layer/R_GrfProgramHooks.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_ObjPoint.h"
#include "rtl/CodePage.h"
#include "shell/dialogs/Ed_UserLogin.h"
#include "shell/korvi/tests/SittingKit.h"
#include "ui/T_HtmlReport.h"
#include "ui/tests/UiTestUtils.h"

namespace korvi {
namespace {

using namespace sittingtest;

constexpr std::uint16_t WiringFreeLevel = 160;  // "Pomocná kresba": the free drawing of every kind

// The entry of that command anywhere below the menu (submenus included), none when missing.
QAction* WiringMenuEntry(QMenu* Menu, const char* Name) {
  if (!Menu) return nullptr;
  for (QAction* a : Menu->actions()) {
    if (a->objectName() == Name) return a;
    if (QAction* inner = WiringMenuEntry(a->menu(), Name)) return inner;
  }
  return nullptr;
}

// The pages the HTML reports show while it lives, as their readers see them (UTF-8).
class TShownReports {
public:
  TShownReports() : FSaved(THtmlReport::ShowPage) {
    THtmlReport::ShowPage = [this](const std::string& Title, const std::string& File) {
      std::ifstream f(File, std::ios::binary);
      std::stringstream s;
      s << f.rdbuf();
      std::string page = Cp1250ToUtf8(s.str());
      std::erase(page, '\r');
      Pages.push_back({Title, page});
    };
  }
  ~TShownReports() { THtmlReport::ShowPage = FSaved; }
  std::vector<std::pair<std::string, std::string>> Pages;

private:
  std::function<void(const std::string&, const std::string&)> FSaved;
};

std::string CacheRow(const std::string& Label, const std::string& Value) {
  return "<tr>\n  <td>" + Label + "</td>\n  <td align=\"right\">" + Value + "</td>\n</tr>";
}

class WiringInProgram : public TSitting {
protected:
  Ref<IGrfObjectCache> Cache() { return Reg->As<IGrfObjectCache>(msGRFCache); }
  QAction* Kernel(const char* Name) {
    QAction* a = Gui->FindAction(Name);
    EXPECT_NE(a, nullptr) << Name;
    return a;
  }
};

TEST_F(WiringInProgram, TheCacheCommandsReportAndEmptyTheCache) {
  ShowMap();
  ASSERT_FALSE(HasFatalFailure());
  // The map drew the file: its definitions were read through the cache, which keeps the file open.
  Ref<IGrfObjectCache> cache = Cache();
  ASSERT_TRUE(cache);
  ASSERT_GT(cache->Count(), 0);
  ASSERT_GT(cache->UsedFiles(), 0);
  Gui->UpdateControls();
  QAction* info = WiringMenuEntry(Gui->MainMenu("SettingsMnu"), "A_GrfCacheInfo");
  QAction* empty = WiringMenuEntry(Gui->MainMenu("SettingsMnu"), "A_GrfCacheEmpty");
  ASSERT_NE(info, nullptr) << "\"Vyrovnávací paměť\" holds the report";
  ASSERT_NE(empty, nullptr) << "\"Vyrovnávací paměť\" holds the emptying";
  ASSERT_TRUE(info->isVisible() && info->isEnabled());
  ASSERT_TRUE(empty->isVisible() && empty->isEnabled());

  TShownReports shown;
  const int objects = cache->Count(), files = cache->UsedFiles();
  const int hits = cache->CacheHits(), misses = cache->CacheMiss();
  const int fileHits = cache->FileHits(), fileMisses = cache->FileMiss();
  info->trigger();
  ASSERT_EQ(shown.Pages.size(), 1u);
  EXPECT_EQ(shown.Pages[0].first, "Využití vyrovnávací paměti");
  const std::string& page = shown.Pages[0].second;
  EXPECT_NE(page.find("<h1>Využití vyrovnávací paměti</h1>"), std::string::npos) << page;
  EXPECT_NE(page.find(CacheRow("Počet objektů v paměti", std::to_string(objects))), std::string::npos) << page;
  EXPECT_NE(page.find(CacheRow("Ušetřené čtení", std::to_string(hits))), std::string::npos) << page;
  EXPECT_NE(page.find(CacheRow("Fyzické čtení", std::to_string(misses))), std::string::npos) << page;
  EXPECT_NE(page.find(CacheRow("Počet otevřených souborů", std::to_string(files))), std::string::npos) << page;
  EXPECT_NE(page.find(CacheRow("Ušetřené otevření", std::to_string(fileHits))), std::string::npos) << page;
  EXPECT_NE(page.find(CacheRow("Fyzické otevření", std::to_string(fileMisses))), std::string::npos) << page;

  // Emptied: no definition and no file is kept; the next report says so.
  empty->trigger();
  EXPECT_EQ(cache->Count(), 0);
  EXPECT_EQ(cache->UsedFiles(), 0);
  info->trigger();
  ASSERT_EQ(shown.Pages.size(), 2u);
  EXPECT_NE(shown.Pages[1].second.find(CacheRow("Počet objektů v paměti", "0")), std::string::npos);
  EXPECT_NE(shown.Pages[1].second.find(CacheRow("Využití paměti", "0 %")), std::string::npos);
  EXPECT_NE(shown.Pages[1].second.find(CacheRow("Počet otevřených souborů", "0")), std::string::npos);
  // The map draws again on what the cache reads anew.
  W->RedrawMap();
  QApplication::processEvents();
  EXPECT_GT(cache->Count(), 0);
}

TEST_F(WiringInProgram, TheClipboardClearCountsTheObjectsACopyPutThere) {
  std::vector<Ref<IGrfObject>> points;
  for (int i = 0; i < 3; ++i) {
    auto p = MakeRef<TObjPoint>();
    p->SetOrigin({CY + 10.0 * i, CX + 5});
    p->SetIdt(TGrfIdt::Make(1, WiringFreeLevel, 0, 70 + i));
    points.push_back(Ref<IGrfObject>(p));
  }
  WriteFixtures({{WiringFreeLevel, "Pomocná kresba"}}, points);
  ASSERT_FALSE(HasFatalFailure());
  ShowMap();
  ASSERT_FALSE(HasFatalFailure());
  QGuiApplication::clipboard()->clear();
  QAction* clear = Kernel("A_ClipboardClear");
  ASSERT_NE(clear, nullptr);
  Gui->UpdateControls();
  EXPECT_EQ(clear->text().toStdString(), "Vyprázdnit schránku");
  EXPECT_FALSE(clear->isEnabled());

  SelectMode();
  ASSERT_FALSE(HasFatalFailure());
  Ref<ISelectFile> sel = Layer->SelectFile();
  ASSERT_TRUE(sel);
  sel->Clear();
  for (int i = 0; i < 2; ++i) sel->Insert(points[static_cast<std::size_t>(i)]->Idt(), 1.0);
  Gui->UpdateControls();
  QAction* copy = Kernel("A_Copy");
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(copy->isEnabled());
  copy->trigger();
  Gui->UpdateControls();
  EXPECT_EQ(ClipboardObjectCount(), 2);
  EXPECT_EQ(clear->text().toStdString(), "Vyprázdnit schránku (2)");
  EXPECT_TRUE(clear->isEnabled());

  // Another copy replaces the clipboard: the caption follows its content, not what it read first.
  sel->Insert(points[2]->Idt(), 1.0);
  Gui->UpdateControls();
  copy->trigger();
  Gui->UpdateControls();
  EXPECT_EQ(clear->text().toStdString(), "Vyprázdnit schránku (3)");

  // Text another program put there is no object.
  QGuiApplication::clipboard()->setText(QStringLiteral("Qeld graphic object 1.3"));
  Gui->UpdateControls();
  EXPECT_EQ(clear->text().toStdString(), "Vyprázdnit schránku");
  copy->trigger();
  Gui->UpdateControls();
  ASSERT_TRUE(clear->isEnabled());
  clear->trigger();
  Gui->UpdateControls();
  EXPECT_EQ(clear->text().toStdString(), "Vyprázdnit schránku");
  EXPECT_FALSE(clear->isEnabled());
}

TEST_F(WiringInProgram, TheAttachedFilesOfferTheLinkTablesOfAFileAndTheMasksNameTheirUsers) {
  const std::string table = Layer->ActiveTableName();
  ASSERT_FALSE(table.empty());
  // "Definiční soubory ...", "Externí databáze ..." and "Paleta barev ..." of "Editovat" are
  // offered on the file's row.
  std::string faults;
  bool shown = false;
  test::WhenModal(
      [&](QWidget* W) {
        shown = true;
        auto* d = dynamic_cast<TGrfInfoDlg*>(W);
        QTreeWidgetItem* row = nullptr;
        for (int i = 0; i < d->Tree()->topLevelItemCount(); ++i)
          if (d->Tree()->topLevelItem(i)->text(0).toStdString() == table) row = d->Tree()->topLevelItem(i);
        if (!row) faults += "no row of " + table + "\n";
        if (row) {
          d->Tree()->setCurrentItem(row);
          row->setSelected(true);
        }
        for (const char* c : {"DefLinkMnu", "ExternalDbMnu", "PaletteMnu"}) {
          QAction* a = d->Command(c);
          if (!a->isVisible() || !a->isEnabled()) faults += std::string(c) + " is not offered\n";
        }
        d->close();
      },
      30000, [](QWidget* W) { return dynamic_cast<TGrfInfoDlg*>(W) != nullptr; });
  QAction* files = Gui->FindAction("A_GrfInfoTable");
  ASSERT_NE(files, nullptr);
  Gui->UpdateControls();
  ASSERT_TRUE(files->isVisible() && files->isEnabled());
  files->trigger();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(faults.empty()) << faults;

  // The history of a record names its users: the active one by the login name, a number no
  // account has as the number.
  Ref<ISysAdminMgr> sys = TablesSysAdmin();
  ASSERT_TRUE(sys);
  ASSERT_TRUE(TMaskDlg::UserName);
  EXPECT_EQ(TMaskDlg::UserName(sys->ActiveUser()), OsUserOfUid(::geteuid()));
  EXPECT_EQ(TMaskDlg::UserName(3999999901u), "3999999901");
}

// "Definiční soubory ..." of the active file and of the style file open their editor under the
// object lock of the file's table of attached files (the program has its lock manager), each
// twice: the lock goes with the editor.
TEST_F(WiringInProgram, TheDefinitionFilesOfTheFileAndOfTheStylesOpenUnderTheirLock) {
  ShowMap();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(GrfLockMgr()) << "the program's object locks";
  for (const char* name : {"A_EditObjLinkTable", "A_EditObjLinkTable", "A_EditStyleObjLinkTable", "A_EditStyleObjLinkTable"}) {
    SCOPED_TRACE(name);
    TBoxAnswers boxes(std::vector<TBoxAnswers::TRule>{{"Chcete tabulku založit", {"Ano"}}});
    // The table's window is the test's own to close: on a loaded machine the boxes' timer came
    // first, took it for an unexpected box and pressed its first button, which opened a window
    // of its own over it, and the test waited for good.
    boxes.Leave("Tabulka ");
    bool shown = false;
    test::WhenModal(
        [&](QWidget* W) {
          shown = true;
          W->close();
        },
        30000, [](QWidget* W) { return dynamic_cast<TfrmObjLinkTable*>(W) != nullptr; });
    QAction* a = Kernel(name);
    ASSERT_NE(a, nullptr);
    Gui->UpdateControls();
    ASSERT_TRUE(a->isVisible() && a->isEnabled());
    a->trigger();
    EXPECT_TRUE(shown) << boxes.SeenText();
    EXPECT_EQ(boxes.Count("Správce zámků"), 0) << boxes.SeenText();
    EXPECT_EQ(boxes.Unexpected(), 0) << boxes.SeenText();
  }
}

// The users' own style files (kind 132 with a user's number) leave the layer's table "Styles" for
// the private style table of the configuration database when a log-in finds that table missing;
// the common ones (number 0) stay. The first log-in made the private table; the test takes it away,
// leaves a user's and a common style file in "Styles", ends the program and logs in again.
TEST_F(WiringInProgram, ALogInMovesTheUsersOwnStylesIntoThePrivateStyleTable) {
  Ref<IAsc> asc = TablesASC();
  Ref<IjivManager> jiv = TablesJIV();
  ASSERT_TRUE(asc && jiv);
  const std::string cfgDb = asc->CfgDbName(), layerDb = asc->GetDbProxy(altGrf);
  ASSERT_TRUE(TGrfFile::Exists(cfgDb, "PrivateStyles")) << "the first log-in makes the private style table";
  const TGrfIdt own = TGrfIdt::Make(132, 0, 1, 5), common = TGrfIdt::Make(132, 0, 1, 0);
  {
    TJivError e;
    Ref<IGrfFile> styles = TGrfFile::Open(layerDb, "Styles", "", true, e);
    ASSERT_TRUE(styles) << JivErrorText(e);
    for (const TGrfIdt& idt : {own, common}) {
      Ref<IMapObject> o = CreateMapObjectByKind(132);
      ASSERT_TRUE(o);
      o->SetIdt(idt);
      ASSERT_TRUE(styles->ObjectWrite(o, true));
    }
  }
  ASSERT_TRUE(jiv->TableDelete(jiv->DefaultSession(), cfgDb, "PrivateStyles"));
  ASSERT_FALSE(TGrfFile::Exists(cfgDb, "PrivateStyles"));

  // The program ends and starts again on the same data folder; the account's name is typed.
  Main->OnCloseQuery = [] { return true; };
  Main->close();
  ASSERT_FALSE(Main->LoggedIn());
  asc = nullptr;
  jiv = nullptr;
  Omd = nullptr;
  Pr = nullptr;
  W = nullptr;
  Map = nullptr;
  Layer = nullptr;
  Gui = nullptr;
  Reg = nullptr;
  TMapInit::MapFinalization();
  ClearGlobalFlag(gfClosing);
  test::WhenModal(
      [](QWidget* W) {
        auto* d = dynamic_cast<TfrmAppLogin*>(W);
        d->edLoginName->setText(QString::fromStdString(OsUserOfUid(::geteuid())));
        QTest::keyClick(d->edLoginName, Qt::Key_Return);
      },
      30000, [](QWidget* W) { return dynamic_cast<TfrmAppLogin*>(W) != nullptr; });
  TBoxAnswers boxes({});
  boxes.Leave("Přihlášení uživatele");  // the log-in is answered above, whichever timer comes first
  TMapInit::MapInitialization();
  Main = MapMainForm();
  ASSERT_NE(Main, nullptr);
  ASSERT_TRUE(programtest::RunUntil([&] { return Main->LoggedIn(); }, 60000)) << OpenDialogs();
  Reg = MapRegistry();
  Gui = Reg->As<TMapGUI>(msGUI);
  EXPECT_EQ(boxes.Unexpected(), 0) << boxes.SeenText();

  TJivError e;
  Ref<IGrfFile> privateStyles = TGrfFile::Open(cfgDb, "PrivateStyles", "", false, e);
  ASSERT_TRUE(privateStyles) << JivErrorText(e);
  EXPECT_TRUE(privateStyles->ObjectExists(own)) << "the user's own style file moved";
  EXPECT_FALSE(privateStyles->ObjectExists(common));
  Ref<IGrfFile> styles = TGrfFile::Open(layerDb, "Styles", "", false, e);
  ASSERT_TRUE(styles) << JivErrorText(e);
  EXPECT_FALSE(styles->ObjectExists(own)) << "and left the common table";
  EXPECT_TRUE(styles->ObjectExists(common)) << "the common style file stays";
}

}  // namespace
}  // namespace korvi
