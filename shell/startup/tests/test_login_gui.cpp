// The start-up driven as a person drives it, in this process and offscreen: the login dialog with
// real key and mouse events (a wrong password, the right one, the password change the server
// demands), the main window with its Czech main menu, toolbars and map windows, a screenshot, a
// log-out followed by a new log-in and an orderly shut-down.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "dbaccess/tests/QtTestEnv.h"
#include "cmake/ProgramPaths.h"
#include "appserver/accounts/R_Password.h"
#include "appserver/accounts/T_Accounts.h"
#include "appserver/accounts/T_JivAccounts.h"
#include "appserver/server/S_AppServer.h"
#include "base/R_Files.h"
#include "base/R_GlobalFlags.h"
#include "base/R_Log.h"
#include "rtl/CodePage.h"
#include "rtl/DateTime.h"
#include "shell/dialogs/Ed_UserLogin.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/R_ShortCuts.h"
#include "shell/gui/Tb_Custom.h"
#include "shell/gui/Tb_Find.h"
#include <QComboBox>
#include "mapview/T_MapWindow.h"
#include "shell/gui/MapMain.h"
#include "shell/managers/M_ProcessControl.h"
#include "shell/startup/MapInit.h"

using namespace korvi;
namespace fs = std::filesystem;

namespace {

// Runs the event loop until Done holds or the time is up; false on time-out.

// Answers the modal windows as they appear, one step each, from inside their own loops.
struct TModalScript {
  std::vector<std::function<void(QWidget*)>> Steps;
  std::vector<std::string> Seen;  // the class of each modal window answered
  std::size_t Next = 0;
  QTimer Timer;
  QPointer<QWidget> Last;
  TModalScript() {
    Timer.setInterval(30);
    QObject::connect(&Timer, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activeModalWidget();
      // A window is answered again only after another one was on top of it; the guarded pointer
      // forgets a destroyed window, whose address a new one may take.
      if (!w || !w->isVisible() || w == Last) return;
      Last = w;
      if (Next >= Steps.size()) {
        // A window no step expects: named in the failure and closed, so that nothing hangs.
        std::string text;
        for (QLabel* l : w->findChildren<QLabel*>()) text += l->text().toStdString() + " | ";
        ADD_FAILURE() << "unexpected modal window " << w->metaObject()->className() << ": " << text;
        QTest::keyClick(w, Qt::Key_Escape);
        return;
      }
      Seen.push_back(w->metaObject()->className());
      // From the event loop, not from the timer: a step that opens another modal window must
      // not hold this timer, which the nested loop would then never fire.
      QPointer<QWidget> target = w;
      auto step = Steps[Next++];
      QTimer::singleShot(0, [target, step] {
        if (target) step(target);
      });
    });
    Timer.start();
  }
  bool Finished() const { return Next >= Steps.size(); }
};

TfrmAppLogin* AsLogin(QWidget* W) {
  auto* d = qobject_cast<TfrmAppLogin*>(W);
  EXPECT_NE(d, nullptr) << (W ? W->metaObject()->className() : "none");
  return d;
}

void TypeInto(QLineEdit* Edit, const QString& Text) {
  QTest::mouseClick(Edit, Qt::LeftButton);
  Edit->selectAll();
  QTest::keyClick(Edit, Qt::Key_Delete);
  QTest::keyClicks(Edit, Text);
}

// Clicks the main menu's entry and then the command in the menu that opens.
bool ChooseFromMenu(QMenuBar* Bar, const QString& Entry, const QString& Command) {
  QAction* top = nullptr;
  for (QAction* a : Bar->actions())
    if (a->text() == Entry) top = a;
  if (!top) return false;
  QTest::mouseClick(Bar, Qt::LeftButton, {}, Bar->actionGeometry(top).center());
  if (!qttest::RunUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; })) return false;
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  for (QAction* a : menu->actions())
    if (a->text() == Command) {
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
      return true;
    }
  return false;
}

TEST(StartUp, LoginDialogMainWindowLogoutAndShutDownDrivenByKeysAndMouse) {
  char tmpl[] = "/tmp/korvi-startup-XXXXXX";
  std::string root = mkdtemp(tmpl);
  ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  ::setenv("KORVI_CONFIG_HOME", (root + "/config").c_str(), 1);
  std::string oldLog = LogFileName();
  SetLogFileName(root + "/korvi.log");
  TConnectionCfg cfg;
  cfg.Address = "<dll>";
  WriteConnectionFile(root + "/korvi.asc", cfg);
  SetConnectionFileOverride(root + "/korvi.asc");
  SetNewsAfterLogin(false);  // the release notes after a log-in are tried elsewhere
  // A password account that must change its password at the next log-in, in the account store
  // the embedded server keeps beside its data folder (on disk: a password changed survives the
  // server's release at log-out).
  {
    std::string dataFolder = root + "/data/korvi/data";
    fs::create_directories(dataFolder);
    auto store = TJivAccountStore::OpenFolder(dataFolder + ".korvi-app");
    TUserAccount u;
    u.LoginName = "JANA";
    u.FullName = "Jana Nováková";
    u.UserID = MakeAccountID(1, "KORVI", "JANA");
    u.ChangePassword = true;
    u.ForcedPasswordLength = 6;
    store->InsertUser(u);
    TUserSecret sec;
    sec.UserID = u.UserID;
    sec.Hash = ScryptHash("tajne1");
    store->PutSecret(sec);
  }
  SetEmbeddedServerInstaller([](const std::string& Folder, const std::string& AppName) {
    TAppServerSettings s;
    s.AppName = AppName;
    s.AppTitle = "Zeleň města";
    InstallAppServerLibrary(Folder, s, nullptr);
  });
  SetCommandLineLoginName("jana");

  std::vector<std::string> states;
  TModalScript script;
  script.Steps = {
      // 1. The first attempt (the command line's name, no password) was refused: the dialog
      //    proposes the name, the focus is in the password box. A wrong password, clicked OK.
      [&](QWidget* w) {
        auto* d = AsLogin(w);
        if (!d) return;
        states.push_back(d->lbState->text().toStdString());
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Přihlášení uživatele"));
        EXPECT_EQ(d->edLoginName->text(), QStringLiteral("JANA"));
        EXPECT_FALSE(d->pnNewPassword->isVisible());
        TypeInto(d->edPassword, QStringLiteral("spatne"));
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
      },
      // 2. Refused again: the right password, confirmed by Enter.
      [&](QWidget* w) {
        auto* d = AsLogin(w);
        if (!d) return;
        states.push_back(d->lbState->text().toStdString());
        TypeInto(d->edPassword, QStringLiteral("tajne1"));
        QTest::keyClick(d->edPassword, Qt::Key_Return);
      },
      // 3. The server demands a new password: the change mode. The old one again is refused by
      //    the dialog itself with a warning.
      [&](QWidget* w) {
        auto* d = AsLogin(w);
        if (!d) return;
        states.push_back(d->lbState->text().toStdString());
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Změna hesla uživatele"));
        EXPECT_TRUE(d->pnNewPassword->isVisible());
        EXPECT_TRUE(d->edLoginName->isReadOnly());
        TypeInto(d->edNewPassword, QStringLiteral("tajne1"));
        TypeInto(d->edConfirmPassword, QStringLiteral("tajne1"));
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
      },
      // 4. The warning box: closed by Escape.
      [&](QWidget* w) {
        EXPECT_EQ(qobject_cast<TfrmAppLogin*>(w), nullptr);
        QTest::keyClick(w, Qt::Key_Escape);
      },
      // 5. Back in the dialog with both new boxes emptied: the new password twice.
      [&](QWidget* w) {
        auto* d = AsLogin(w);
        if (!d) return;
        EXPECT_TRUE(d->edNewPassword->text().isEmpty());
        EXPECT_TRUE(d->edConfirmPassword->text().isEmpty());
        TypeInto(d->edNewPassword, QStringLiteral("noveHeslo2"));
        TypeInto(d->edConfirmPassword, QStringLiteral("noveHeslo2"));
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
      },
  };

  // The private temporary folder, with a file and a link to a file outside it: the log-out
  // removes the folder and leaves the link's target alone.
  std::string tempDir = GetAppTempDir();
  std::ofstream(tempDir + "docasny.txt") << "x";
  std::ofstream(root + "/venku.txt") << "cenné";
  fs::create_symlink(root + "/venku.txt", tempDir + "odkaz");
  // Beside it the folders of two other copies of the program: one still running (its parent, the
  // test runner's process) keeps its folder, one that ended without a log-out loses it.
  const std::string tempRoot = GetAppTempRoot();
  const std::string runningCopy = tempRoot + std::to_string(::getppid());
  fs::create_directories(runningCopy);
  std::ofstream(runningCopy + "/jeho.txt") << "y";
  pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);
  const std::string endedCopy = tempRoot + std::to_string(ended);
  fs::create_directories(endedCopy);
  std::ofstream(endedCopy + "/zbytek.txt") << "z";

  TMapInit::MapInitialization();
  TMapMainForm* main = MapMainForm();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(qttest::RunUntil([&] { return main->LoggedIn(); })) << script.Next;
  EXPECT_TRUE(script.Finished());
  script.Timer.stop();
  ASSERT_EQ(states.size(), 3u);
  EXPECT_EQ(states[0], "Neznámý uživatel nebo chybné heslo.");
  EXPECT_EQ(states[1], "Neznámý uživatel nebo chybné heslo.");
  EXPECT_EQ(states[2], "Zadejte nové heslo.");
  EXPECT_EQ(main->windowTitle(), QStringLiteral("Zeleň města"));

  auto gui = MapRegistry()->As<TMapGUI>(msGUI);
  ASSERT_TRUE(gui);
  gui->UpdateControls();
  QApplication::processEvents();
  QMenuBar* bar = gui->MainMenuBar()->MenuBar();
  std::set<std::string> shown, hidden;
  for (QAction* a : bar->actions()) (a->isVisible() ? shown : hidden).insert(a->text().toStdString());
  // Entries with commands show, in Czech (the kernel's selection, editing and mode commands among
  // them, the find menu's coordinates without any layer); entries no module filled yet stay hidden.
  EXPECT_EQ(shown, (std::set<std::string>{"&Systém", "&Vyhledat", "Vý&běr", "&Úpravy", "&Režimy", "N&astavení",
                                          "O&kna", "&Zobrazit", "Nápo&věda"}));
  EXPECT_TRUE(hidden.count("&Objekt"));
  // The toolbars, each shown as its own default says (the saved views only on demand).
  for (auto [t, visible] :
       {std::pair{"TTbMainMenu", true}, {"TTBView", true}, {"TTBViewManager", false}, {"TTbFind", true}}) {
    ASSERT_NE(gui->FindToolBar(t), nullptr) << t;
    EXPECT_EQ(gui->FindToolBar(t)->ToolBar()->isVisible(), visible) << t;
  }
  EXPECT_EQ(gui->Count(), 1);

  // The first map window has a view (the working area) and draws its north rose in the top right
  // corner and its scale bar in the bottom right one over the background; no layer draws between.
  {
    IMapWindow* first = gui->Window(0);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->GetProjection()->Assigned());
    QImage win = first->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb bg = QColor::fromRgba(0xFFE8E8E8u).rgb();
    auto marked = [&](const QRect& Box) {
      int n = 0;
      for (int y = std::max(Box.top(), 0); y <= std::min(Box.bottom(), win.height() - 1); ++y)
        for (int x = std::max(Box.left(), 0); x <= std::min(Box.right(), win.width() - 1); ++x)
          if (win.pixel(x, y) != bg) ++n;
      return n;
    };
    const int w = win.width(), h = win.height();
    EXPECT_GT(marked(QRect(w - 80, 0, 80, 80)), 50) << "north rose";
    EXPECT_GT(marked(QRect(w - 170, h - 45, 170, 45)), 50) << "scale bar";
    EXPECT_EQ(marked(QRect(w / 4, h / 4, w / 2, h / 2)), 0) << "nothing between";
    EXPECT_EQ(win.pixel(w / 2, h / 2), bg);
    // The drawing ran under the process control, which has ended its run.
    auto pc = MapRegistry()->As<TProcessControlMgr>(msProcessControl);
    ASSERT_TRUE(pc);
    EXPECT_FALSE(pc->Running());
    EXPECT_EQ(pc->Title(), "Kreslení - okno č. 1");
    EXPECT_FALSE(TestGlobalFlag(gfProcessRunning));
    fs::create_directories(KORVI_ARTIFACTS);
    win.save(QString::fromUtf8(KORVI_ARTIFACTS) + QStringLiteral("/map-window.png"));
  }

  // A second map window by the mouse through the menu "Okna".
  ASSERT_TRUE(ChooseFromMenu(bar, QStringLiteral("O&kna"), QStringLiteral("Nové okno")));
  ASSERT_TRUE(qttest::RunUntil([&] { return gui->Count() == 2; }));
  EXPECT_EQ(main->MdiArea()->subWindowList().size(), 2);
  QApplication::processEvents();

  // The user's own toolbar, with its captions shown, beside the find toolbar.
  gui->SetCustomToolBars({0, "", "<CustomToolbars><toolbar Name='TBZelen' Caption='Moje nástroje'>"
                                 "<text Caption='Okna:'/><action Name='A_NewWindow' Caption='Nové okno'/>"
                                 "<action Name='A_TileV' Caption='Vedle sebe'/><separator/>"
                                 "<submenu Caption='Další'><action Name='A_AboutApp'/></submenu>"
                                 "</toolbar></CustomToolbars>"});
  ASSERT_EQ(gui->CustomToolBarList().size(), 1u);
  auto* custom = dynamic_cast<TTbCustom*>(gui->CustomToolBarList()[0]);
  custom->VisibleLabelsBtnClick();
  // Each on a row of its own, as a user drags them on a narrow screen, so that both show whole.
  main->insertToolBarBreak(gui->FindToolBar("TTbFind")->ToolBar());
  main->insertToolBarBreak(custom->ToolBar());
  gui->UpdateControls();
  QApplication::processEvents();
  EXPECT_TRUE(custom->ToolBar()->isVisible());
  QWidget* findBox = static_cast<TTbFind*>(gui->FindToolBar("TTbFind"))->TextEdi();
  EXPECT_TRUE(findBox->isVisible());
  EXPECT_TRUE(findBox->isEnabled());

  // The screenshot, kept for a person to look at; the menu bar in it is the menu bar itself.
  QImage shot = main->grab().toImage().convertToFormat(QImage::Format_RGB32);
  fs::create_directories(KORVI_ARTIFACTS);
  ASSERT_TRUE(shot.save(QString::fromUtf8(KORVI_ARTIFACTS) + QStringLiteral("/main-window.png")));
  EXPECT_EQ(shot.size(), main->size());
  QImage barShot = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QPoint at = bar->mapTo(main, QPoint(0, 0));
  int differ = 0;
  for (int y = 0; y < barShot.height(); ++y)
    for (int x = 0; x < barShot.width(); ++x)
      if (shot.pixel(at.x() + x, at.y() + y) != barShot.pixel(x, y)) ++differ;
  EXPECT_EQ(differ, 0);
  // The menu's text is drawn: the bar is not one colour.
  std::set<QRgb> colours;
  for (int x = 0; x < barShot.width(); ++x) colours.insert(barShot.pixel(x, barShot.height() / 2));
  EXPECT_GT(colours.size(), 2u);
  // So is the user's toolbar, where the window shows it (the find box, drawn with its frame
  // state of the moment, is checked by its place: inside the window, not in a chevron's popup).
  EXPECT_TRUE(QRect(QPoint(0, 0), main->size()).contains(QRect(findBox->mapTo(main, QPoint(0, 0)), findBox->size())));
  for (QWidget* part : {static_cast<QWidget*>(custom->ToolBar())}) {
    QImage partShot = part->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QPoint from = part->mapTo(main, QPoint(0, 0));
    int off = 0;
    for (int y = 0; y < partShot.height(); ++y)
      for (int x = 0; x < partShot.width(); ++x)
        if (shot.pixel(from.x() + x, from.y() + y) != partShot.pixel(x, y)) ++off;
    EXPECT_EQ(off, 0) << part->metaObject()->className();
  }

  // Log-out followed at once by a new log-in: the dialog proposes the remembered name and the
  // new password logs in.
  bool sawLoggingOut = false;
  TModalScript relogin;
  relogin.Steps = {[&](QWidget* w) {
    auto* d = AsLogin(w);
    if (!d) return;
    // Clean: nobody has tried anything yet, so no refusal is shown.
    EXPECT_EQ(d->lbState->text(), QStringLiteral("Zadejte jméno a heslo"));
    EXPECT_EQ(d->edLoginName->text(), QStringLiteral("JANA"));
    EXPECT_EQ(QApplication::focusWidget(), d->edPassword);
    TypeInto(d->edPassword, QStringLiteral("noveHeslo2"));
    QTest::keyClick(d->edPassword, Qt::Key_Return);
  }};
  QObject::connect(&relogin.Timer, &QTimer::timeout, [&] {
    if (TestGlobalFlag(gfLoggingOut)) sawLoggingOut = true;
  });
  // The old manager is held until the new one is there, so that the new one cannot take its
  // address and pass for it.
  Ref<TMapGUI> old = gui;
  TMapGUI* before = gui.get();
  gui = nullptr;
  ASSERT_TRUE(ChooseFromMenu(bar, QStringLiteral("&Systém"), QStringLiteral("Odhlášení uživatele")));
  const bool again = qttest::RunUntil([&] {
    auto g = MapRegistry() ? MapRegistry()->As<TMapGUI>(msGUI) : nullptr;
    return relogin.Finished() && g && g.get() != before && g->Active();
  });
  {
    auto g = MapRegistry() ? MapRegistry()->As<TMapGUI>(msGUI) : nullptr;
    ASSERT_TRUE(again) << relogin.Finished() << " " << (g.get() != before) << " " << (g ? g->Count() : -1);
    // The desktop kept over the log-out: both map windows open again.
    EXPECT_EQ(g->Count(), 2);
  }
  old = nullptr;
  EXPECT_FALSE(TestGlobalFlag(gfLoggingOut));
  EXPECT_TRUE(main->LoggedIn());

  // An orderly shut-down: the close question answered yes, log-out, the registry emptied, the
  // embedded server released with its last client.
  main->OnCloseQuery = [] { return true; };
  main->close();
  EXPECT_FALSE(main->LoggedIn());
  EXPECT_EQ(InProcessAppServer(), nullptr);
  EXPECT_FALSE(fs::exists(tempDir));
  EXPECT_TRUE(fs::exists(root + "/venku.txt"));
  EXPECT_TRUE(fs::exists(runningCopy + "/jeho.txt"));
  EXPECT_FALSE(fs::exists(endedCopy));
  fs::remove_all(runningCopy);
  TMapInit::MapFinalization();
  EXPECT_FALSE(MapInterface());
  EXPECT_EQ(MapMainForm(), nullptr);
  ClearGlobalFlag(gfClosing);

  std::ifstream f(root + "/korvi.log", std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  std::string log = Cp1250ToUtf8(ss.str());
  EXPECT_NE(log.find("Přihlášen uživatel JANA"), std::string::npos) << log;
  for (const char* secret : {"tajne1", "noveHeslo2", "spatne"}) EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  SetLogFileName(oldLog);
  SetConnectionFileOverride("");
  SetEmbeddedServerInstaller(nullptr);
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace

namespace {

// The user's toolbars and keys, changed through their settings commands, are kept in the
// configuration at the log-out and are there again when the shell starts anew on the same folder.
TEST(StartUp, UserToolbarsAndKeysAreKeptBetweenTwoStartsOnOneDataFolder) {
  char tmpl[] = "/tmp/korvi-restart-XXXXXX";
  std::string root = mkdtemp(tmpl);
  ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  ::setenv("KORVI_CONFIG_HOME", (root + "/config").c_str(), 1);
  std::string oldLog = LogFileName();
  SetLogFileName(root + "/korvi.log");
  TConnectionCfg cfg;
  cfg.Address = "<dll>";
  WriteConnectionFile(root + "/korvi.asc", cfg);
  SetConnectionFileOverride(root + "/korvi.asc");
  SetNewsAfterLogin(false);  // the release notes after a log-in are tried elsewhere
  SetCommandLineLoginName("");
  const std::string osUser = OsUserOfUid(::geteuid());

  const std::string toolbars =
      "<CustomToolbars><toolbar Name='TBOkna' Caption='Moje okna'><action Name='A_NewWindow'/>"
      "<action Name='A_TileV'/></toolbar></CustomToolbars>";
  TDefaultShortCuts defaults;
  defaults.Assign({{"A_NewWindow", scCtrl | 'N'}});
  const std::string keys = SaveShortCutsTemplate({{"A_NewWindow", scCtrl | 'M'}}, defaults);

  // The first start: the operating-system account logs in without a dialog.
  TMapInit::MapInitialization();
  TMapMainForm* main = MapMainForm();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(qttest::RunUntil([&] { return main->LoggedIn(); }));
  {
    auto gui = MapRegistry()->As<TMapGUI>(msGUI);
    ASSERT_TRUE(gui);
    // The editors as the user confirms them, reached through the settings menu by the mouse.
    gui->OnEditCustomToolBars = [&](TGuiTemplateCfg& T) {
      T.Name = "Moje";
      T.Data = toolbars;
      return true;
    };
    gui->OnEditShortCuts = [&](TGuiTemplateCfg& T) {
      T.Name = "Klávesy";
      T.Data = keys;
      return true;
    };
    gui->UpdateControls();
    QApplication::processEvents();
    QMenuBar* bar = gui->MainMenuBar()->MenuBar();
    ASSERT_TRUE(ChooseFromMenu(bar, QStringLiteral("N&astavení"), QStringLiteral("Vlastní nástrojové panely")));
    ASSERT_TRUE(qttest::RunUntil([&] { return gui->CustomToolBarList().size() == 1; }));
    ASSERT_TRUE(ChooseFromMenu(bar, QStringLiteral("N&astavení"), QStringLiteral("Horké klávesy")));
    ASSERT_TRUE(qttest::RunUntil([&] { return gui->FindAction("A_NewWindow")->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_M); }));
  }
  main->OnCloseQuery = [] { return true; };
  main->close();
  TMapInit::MapFinalization();
  ClearGlobalFlag(gfClosing);
  ASSERT_FALSE(MapInterface());

  // The second start on the same folder: the name typed in the dialog (a later log-in of the
  // process offers no command-line name), the account's empty password.
  TModalScript script;
  script.Steps = {[&](QWidget* w) {
    auto* d = AsLogin(w);
    if (!d) return;
    EXPECT_EQ(d->lbState->text(), QStringLiteral("Zadejte jméno a heslo"));
    TypeInto(d->edLoginName, QString::fromStdString(osUser));
    QTest::keyClick(d->edLoginName, Qt::Key_Return);
  }};
  TMapInit::MapInitialization();
  main = MapMainForm();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(qttest::RunUntil([&] { return main->LoggedIn(); }));
  EXPECT_TRUE(script.Finished());
  script.Timer.stop();
  auto gui = MapRegistry()->As<TMapGUI>(msGUI);
  ASSERT_TRUE(gui);
  EXPECT_EQ(gui->CustomToolBars().Name, "Moje");
  ASSERT_EQ(gui->CustomToolBarList().size(), 1u);
  TMapGUIToolBar* mine = gui->CustomToolBarList()[0];
  EXPECT_EQ(TMapGUI::ToolBarName(mine), "TBOkna");
  EXPECT_EQ(mine->ToolBar()->windowTitle(), QStringLiteral("Moje okna"));
  EXPECT_EQ(gui->ShortCutsCfg().Name, "Klávesy");
  EXPECT_EQ(gui->FindAction("A_NewWindow")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
  EXPECT_EQ(gui->DefaultShortCut("A_NewWindow"), scCtrl | 'N');
  // The toolbars read back their docks and keep their rows: the main menu has its row alone.
  QToolBar* viewBar = gui->FindToolBar("TTBView")->ToolBar();
  EXPECT_EQ(main->toolBarArea(viewBar), Qt::TopToolBarArea);
  EXPECT_TRUE(main->toolBarBreak(viewBar));
  EXPECT_GT(viewBar->y(), gui->MainMenuBar()->ToolBar()->y());
  // The kept key works: Ctrl+M on the map window opens a second one.
  ASSERT_EQ(gui->Count(), 1);
  QApplication::setActiveWindow(main);
  QWidget* map = gui->Active()->Widget();
  map->setFocus();
  QTest::keyClick(map, Qt::Key_M, Qt::ControlModifier);
  EXPECT_TRUE(qttest::RunUntil([&] { return gui->Count() == 2; }));
  gui = nullptr;

  main->OnCloseQuery = [] { return true; };
  main->close();
  TMapInit::MapFinalization();
  ClearGlobalFlag(gfClosing);
  SetLogFileName(oldLog);
  SetConnectionFileOverride("");
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
