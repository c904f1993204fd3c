// The running program's commands driven as a person drives them, in this process and offscreen:
// the view toolbar's scale box follows the map window's view from the start and after a zoom,
// the tips dialog and the release notes from the help menu, the optional questions made to be
// asked again from the settings menu, the administration of the system menu, the template browser
// of the settings menu on the local data folder (deleting what the logged-in user's template rights
// allow and refusing the rest) and the change of the user's own password.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include <unistd.h>

#include <QAbstractItemView>
#include <QDockWidget>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include "dbaccess/tests/QtTestEnv.h"
#include "cmake/ProgramPaths.h"
#include "appserver/accounts/R_Password.h"
#include "appserver/accounts/T_Accounts.h"
#include "appserver/accounts/T_JivAccounts.h"
#include "appserver/server/S_AppServer.h"
#include "base/R_GlobalFlags.h"
#include "base/R_Log.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapWindow.h"
#include "modes/M_Snap.h"
#include "modes/Tb_Snap.h"
#include "appserver/admin/Ed_ConnectedClients.h"
#include "appserver/admin/Ed_PluginInfo.h"
#include "appserver/admin/F_SysAdmin.h"
#include "appserver/admin/F_UsersInfoAdmin.h"
#include "appserver/client/M_Asc.h"
#include "shell/startup/R_ShellAdmin.h"
#include <QTabBar>
#include "shell/dialogs/Ed_News.h"
#include "shell/dialogs/Ed_UserLogin.h"
#include "shell/dialogs/R_UserIni.h"
#include "ui/R_Msg.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMain.h"
#include "base/R_CoordText.h"
#include "config/Ed_CfgDlg.h"
#include "config/Fr_CfgUni.h"
#include "config/M_Cfg.h"
#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "base/T_Common.h"
#include "mapview/T_MapProjection.h"
#include "objects/I_ObjServices.h"
#include "shell/layers/MapLayerMgr.h"
#include "shell/managers/M_ProcessControl.h"
#include "shell/managers/Tw_ProcessControl.h"
#include "shell/paint/M_Paint.h"
#include "shell/paint/M_StatusBar.h"
#include "shell/startup/MapInit.h"
#include "shell/startup/R_ShellCfg.h"
#include "shell/startup/R_ShellPaths.h"
#include "appserver/rights/T_Rights.h"
#include "rtl/SysUtils.h"
#include "shell/startup/tests/TemplateRowsKit.h"
#include "modes/M_OMD.h"
#include "modes/T_OperatingMode.h"

namespace korvi {
namespace shellcmds {
namespace fs = std::filesystem;


// Answers each modal window that comes up with the next step, from inside its own loop; a window
// no step expects fails the test and is closed. A window is answered once: when a box over it
// closes, the window below is not taken for a new one.
struct TModalSteps {
  std::vector<std::function<void(QWidget*)>> Steps;
  std::vector<std::string> Titles;
  std::size_t Next = 0;
  QTimer Timer;
  std::vector<QPointer<QWidget>> Answered;
  TModalSteps() {
    Timer.setInterval(30);
    QObject::connect(&Timer, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || !w->isVisible()) return;
      for (const QPointer<QWidget>& a : Answered)
        if (a == w) return;
      Answered.emplace_back(w);
      if (Next >= Steps.size()) {
        ADD_FAILURE() << "unexpected modal window " << w->metaObject()->className() << " "
                      << w->windowTitle().toStdString();
        QTest::keyClick(w, Qt::Key_Escape);
        return;
      }
      Titles.push_back(w->windowTitle().trimmed().toStdString());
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

QMenu* OpenMenu(QMenuBar* Bar, const QString& Entry) {
  for (QAction* a : Bar->actions())
    if (a->text() == Entry) {
      QTest::mouseClick(Bar, Qt::LeftButton, {}, Bar->actionGeometry(a).center());
      if (!qttest::RunUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }))
        return nullptr;
      return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
  return nullptr;
}

// Clicks the commands of a path in the open menu: submenus open under the mouse, the last one runs.
bool ClickPath(QMenu* Menu, const std::vector<QString>& Path) {
  for (std::size_t i = 0; Menu && i < Path.size(); ++i) {
    QAction* found = nullptr;
    for (QAction* a : Menu->actions())
      if (a->text() == Path[i] && a->isVisible()) found = a;
    if (!found || !found->isEnabled()) return false;
    QTest::mouseClick(Menu, Qt::LeftButton, {}, Menu->actionGeometry(found).center());
    if (i + 1 == Path.size()) return true;
    QMenu* sub = found->menu();
    if (!sub || !qttest::RunUntil([sub] { return sub->isVisible(); })) return false;
    Menu = sub;
  }
  return false;
}

bool Choose(QMenuBar* Bar, const QString& Entry, const std::vector<QString>& Path) {
  return ClickPath(OpenMenu(Bar, Entry), Path);
}

// A fresh local data folder with the embedded default; Prepare may fill the account store first.
struct TShellRun {
  std::string Root;
  std::string OldLog;
  explicit TShellRun(const std::function<void(IAccountStore&)>& Prepare = nullptr) {
    char tmpl[] = "/tmp/korvi-commands-XXXXXX";
    Root = mkdtemp(tmpl);
    ::setenv("XDG_DATA_HOME", (Root + "/data").c_str(), 1);
    ::setenv("KORVI_CONFIG_HOME", (Root + "/config").c_str(), 1);
    OldLog = LogFileName();
    SetLogFileName(Root + "/korvi.log");
    TConnectionCfg cfg;
    cfg.Address = "<dll>";
    WriteConnectionFile(Root + "/korvi.asc", cfg);
    SetConnectionFileOverride(Root + "/korvi.asc");
    SetNewsAfterLogin(false);  // a test that tries them turns them on
    if (Prepare) {
      const std::string data = Root + "/data/korvi/data";
      fs::create_directories(data);
      auto store = TJivAccountStore::OpenFolder(data + ".korvi-app");
      CreateFirstAccounts(*store, 1, "KORVI", OsUserOfUid(::geteuid()), Now());
      Prepare(*store);
    }
  }
  ~TShellRun() {
    if (TMapMainForm* main = MapMainForm()) {
      main->OnCloseQuery = [] { return true; };
      main->close();
    }
    TMapInit::MapFinalization();
    ClearGlobalFlag(gfClosing);
    SetLogFileName(OldLog);
    SetConnectionFileOverride("");
    SetCommandLineLoginName("");
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
};

// The login dialog, when the program asks: the name and the password typed, confirmed by Enter.
std::function<void(QWidget*)> LoginAs(const QString& Name, const QString& Password) {
  return [Name, Password](QWidget* W) {
    auto* d = qobject_cast<TfrmAppLogin*>(W);
    ASSERT_NE(d, nullptr) << W->metaObject()->className();
    d->edLoginName->setText(Name);
    QTest::mouseClick(d->edPassword, Qt::LeftButton);
    d->edPassword->clear();
    QTest::keyClicks(d->edPassword, Password);
    QTest::keyClick(d->edPassword, Qt::Key_Return);
  };
}

// Answers the login dialog whenever it asks, with the operating-system account's name and its
// empty password.
void AnswerLoginsWithTheOsAccount(QTimer& Timer) {
  Timer.setInterval(30);
  QObject::connect(&Timer, &QTimer::timeout, [] {
    if (auto* d = qobject_cast<TfrmAppLogin*>(QApplication::activeModalWidget()))
      if (d->isVisible() && d->edLoginName->text().isEmpty()) {
        d->edLoginName->setText(QString::fromStdString(OsUserOfUid(::geteuid())));
        QTest::keyClick(d->edLoginName, Qt::Key_Return);
      }
  });
  Timer.start();
}

// Starts the program and waits for the operating-system account's log-in; Main is its window.
void StartAsTheOsAccount(TMapMainForm*& Main) {
  QTimer loginAnswer;
  AnswerLoginsWithTheOsAccount(loginAnswer);
  TMapInit::MapInitialization();
  Main = MapMainForm();
  ASSERT_NE(Main, nullptr);
  ASSERT_TRUE(qttest::RunUntil([&] { return Main->LoggedIn(); }));
}

QAbstractItemView* GridOf(QWidget* Browser) {
  for (QAbstractItemView* v : Browser->findChildren<QAbstractItemView*>())
    if (!qobject_cast<QHeaderView*>(v) && v->model()) return v;
  return nullptr;
}

TEST(ShellCommands, ScaleBoxTipsNewsAndOptionalMessagesOfTheRunningProgram) {
  TShellRun run;
  SetCommandLineLoginName("");
  // The first log-in of a user shows the release notes by themselves, as the report "Novinky".
  SetNewsAfterLogin(true);
  TModalSteps afterLogin;
  std::string firstNews;
  afterLogin.Steps = {[&](QWidget* Report) {
    auto* page = Report->findChild<QTextBrowser*>();
    ASSERT_NE(page, nullptr);
    firstNews = page->toPlainText().toStdString();
    QTest::keyClick(Report, Qt::Key_Escape);
  }};
  // The operating-system account logs in without a dialog on the first log-in of this process;
  // a later one asks, and then the account's name with its empty password is typed.
  TMapMainForm* main = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartAsTheOsAccount(main));
  ASSERT_TRUE(qttest::RunUntil([&] { return afterLogin.Finished() && !QApplication::activeModalWidget(); }, 20000));
  ASSERT_EQ(afterLogin.Titles.size(), 1u);
  EXPECT_NE(afterLogin.Titles[0].find("Novinky"), std::string::npos) << afterLogin.Titles[0];
  EXPECT_NE(firstNews.find(BuiltInNews().back().substr(BuiltInNews().back().find('=') + 1)), std::string::npos)
      << firstNews;
  afterLogin.Timer.stop();
  SetNewsAfterLogin(false);
  auto gui = MapRegistry()->As<TMapGUI>(msGUI);
  ASSERT_TRUE(gui);
  QMenuBar* bar = gui->MainMenuBar()->MenuBar();

  // The scale box shows the first window's scale, not the toolbar's own starting value.
  QAction* scaleBox = gui->FindAction("A_Scale");
  ASSERT_NE(scaleBox, nullptr);
  IMapWindow* w = gui->Active();
  ASSERT_NE(w, nullptr);
  auto shownScale = [&] { return ScaleToText(w->GetProjection()->Scale()); };
  ASSERT_TRUE(qttest::RunUntil([&] { return scaleBox->text().toStdString() == shownScale(); }))
      << scaleBox->text().toStdString() << " / " << shownScale();
  EXPECT_NE(scaleBox->text().toStdString(), ScaleToText(2000));
  // A click on "zoom in" of the view toolbar: the view changes and the box follows.
  const double before = w->GetProjection()->Scale();
  QAction* zoomIn = gui->FindAction("A_ZoomIn");
  ASSERT_NE(zoomIn, nullptr);
  QToolBar* viewBar = gui->FindToolBar("TTBView")->ToolBar();
  QWidget* zoomButton = viewBar->widgetForAction(zoomIn);
  ASSERT_NE(zoomButton, nullptr);
  ASSERT_TRUE(zoomIn->isEnabled());
  QTest::mouseClick(zoomButton, Qt::LeftButton);
  ASSERT_TRUE(qttest::RunUntil([&] { return w->GetProjection()->Scale() < before; }));
  EXPECT_TRUE(qttest::RunUntil([&] { return scaleBox->text().toStdString() == shownScale(); }))
      << scaleBox->text().toStdString() << " / " << shownScale();

  // The status bar shows where the mouse is on the map: two moves, two positions, and the scale.
  {
    auto* panels = main->findChild<TStatusPanels*>(QStringLiteral("StatusBarPro"));
    ASSERT_NE(panels, nullptr);
    ASSERT_TRUE(panels->isVisible());
    auto panelText = [&](const char* Start) {
      // Panels keep a blank of margin before their text.
      for (int i = 0; i < TStatusPanels::PanelCount; ++i) {
        const std::string& t = panels->Panel(i).Text;
        const std::size_t from = t.find_first_not_of(' ');
        if (from != std::string::npos && t.compare(from, std::strlen(Start), Start) == 0) return t.substr(from);
      }
      return std::string();
    };
    QWidget* map = w->Widget();
    auto moveTo = [map](QPoint At) {
      QMouseEvent move(QEvent::MouseMove, QPointF(At), map->mapToGlobal(QPointF(At)), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
      QApplication::sendEvent(map, &move);
    };
    moveTo(QPoint(map->width() / 3, map->height() / 3));
    ASSERT_TRUE(qttest::RunUntil([&] { return panelText("poloha: [").size() > 7; })) << panelText("poloha:");
    const std::string first = panelText("poloha: [");
    moveTo(QPoint(map->width() * 2 / 3, map->height() / 2));
    ASSERT_TRUE(qttest::RunUntil([&] { return panelText("poloha: [") != first; })) << first;
    EXPECT_EQ(panelText("M: "), "M: " + shownScale());
    EXPECT_NE(first.find(" m, X "), std::string::npos) << first;
  }

  // "Rady a tipy ..." of the help menu: the tips as a tree of categories; a tip picked by the
  // mouse shows its text.
  {
    bool seen = false;
    TModalSteps steps;
    steps.Steps = {[&](QWidget* Dlg) {
      auto* tree = Dlg->findChild<QTreeWidget*>(QStringLiteral("Tree"));
      auto* text = Dlg->findChild<QTextBrowser*>(QStringLiteral("Picture"));
      ASSERT_TRUE(tree && text);
      QList<QTreeWidgetItem*> found = tree->findItems(QStringLiteral("Y<X"), Qt::MatchRecursive);
      ASSERT_EQ(found.size(), 1);
      EXPECT_EQ(found[0]->parent()->text(0), QStringLiteral("Geodetické"));
      tree->expandItem(found[0]->parent());
      tree->scrollToItem(found[0]);
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found[0]).center());
      EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral("Souřadnice v JTSK se uvádějí v pořadí [Y, X]")))
          << text->toPlainText().toStdString();
      seen = true;
      QTest::keyClick(Dlg, Qt::Key_Escape);
    }};
    ASSERT_TRUE(Choose(bar, QStringLiteral("Nápo&věda"), {QStringLiteral("Rady a tipy ...")}));
    ASSERT_TRUE(qttest::RunUntil([&] { return steps.Finished() && !QApplication::activeModalWidget(); }, 20000));
    EXPECT_TRUE(seen);
    EXPECT_EQ(steps.Titles, (std::vector<std::string>{"Rady a tipy"}));
  }
  // Opened again, the tree is as the user left it: the category open, the tip focused, the
  // others closed.
  {
    bool seen = false;
    TModalSteps steps;
    steps.Steps = {[&](QWidget* Dlg) {
      auto* tree = Dlg->findChild<QTreeWidget*>(QStringLiteral("Tree"));
      ASSERT_NE(tree, nullptr);
      ASSERT_NE(tree->currentItem(), nullptr);
      EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("Y<X"));
      int open = 0;
      for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->isExpanded()) {
          ++open;
          EXPECT_EQ(tree->topLevelItem(i)->text(0), QStringLiteral("Geodetické"));
        }
      EXPECT_EQ(open, 1);
      seen = true;
      QTest::keyClick(Dlg, Qt::Key_Escape);
    }};
    ASSERT_TRUE(Choose(bar, QStringLiteral("Nápo&věda"), {QStringLiteral("Rady a tipy ...")}));
    ASSERT_TRUE(qttest::RunUntil([&] { return steps.Finished() && !QApplication::activeModalWidget(); }, 20000));
    EXPECT_TRUE(seen);
  }

  // "Novinky ..." shows every note as the report "Novinky"; the newest date goes to the user's
  // store.
  {
    TModalSteps steps;
    steps.Steps = {[](QWidget* Report) {
      auto* page = Report->findChild<QTextBrowser*>();
      ASSERT_NE(page, nullptr);
      EXPECT_TRUE(page->toPlainText().contains(QStringLiteral("Novinky")));
      QTest::keyClick(Report, Qt::Key_Escape);
    }};
    ASSERT_TRUE(Choose(bar, QStringLiteral("Nápo&věda"), {QStringLiteral("Novinky ...")}));
    ASSERT_TRUE(qttest::RunUntil([&] { return steps.Finished() && !QApplication::activeModalWidget(); }, 20000));
    ASSERT_EQ(steps.Titles.size(), 1u);
    EXPECT_NE(steps.Titles[0].find("Novinky"), std::string::npos) << steps.Titles[0];
    Ref<IMapCfgStorage> dyn = MapCfgDyn();
    ASSERT_TRUE(dyn);
    EXPECT_FALSE(dyn->ReadString("TNewsDlg", "LastShow", "").empty());
  }

  // The system menu of the operating-system account (an administrator who logs in by the
  // system): the administration with its pages, no password change and no log-out.
  {
    QMenu* sys = OpenMenu(bar, QStringLiteral("&Systém"));
    ASSERT_NE(sys, nullptr);
    std::set<std::string> shown;
    for (QAction* a : sys->actions())
      if (a->isVisible() && !a->isSeparator()) shown.insert(a->text().toStdString());
    EXPECT_TRUE(shown.count("Administrace ..."));
    EXPECT_TRUE(shown.count("Aktivní relace ..."));
    EXPECT_TRUE(shown.count("Moduly serveru ..."));
    EXPECT_FALSE(shown.count("Změna hesla ..."));
    EXPECT_FALSE(shown.count("Odhlášení uživatele"));
    std::vector<std::string> pages;
    TModalSteps steps;
    int infoRows = -1;
    steps.Steps = {[&](QWidget* Dlg) {
      auto* tabs = Dlg->findChild<QTabWidget*>();
      ASSERT_NE(tabs, nullptr);
      for (int i = 0; i < tabs->count(); ++i) pages.push_back(tabs->tabText(i).toStdString());
      // The users-info page: "Obnovit ..." fills it from the accounts of the program's server.
      QTabBar* bar = tabs->tabBar();
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs->count() - 1).center());
      TUsersInfoAdminFrame* info = nullptr;
      for (QWidget* w : Dlg->findChildren<QWidget*>())
        if (auto* f = dynamic_cast<TUsersInfoAdminFrame*>(w)) info = f;
      ASSERT_NE(info, nullptr);
      ASSERT_TRUE(info->isVisible());
      QTest::mouseClick(info->ToolBar->widgetForAction(info->A_RefreshUserInfo), Qt::LeftButton);
      infoRows = info->brwUsersInfo->topLevelItemCount();
      QTest::keyClick(Dlg, Qt::Key_Escape);
    }};
    ASSERT_TRUE(ClickPath(sys, {QStringLiteral("Administrace ...")}));
    ASSERT_TRUE(qttest::RunUntil([&] { return steps.Finished() && !QApplication::activeModalWidget(); }, 20000));
    EXPECT_EQ(pages, (std::vector<std::string>{"Správa uživatelů", "Správa skupin uživatelů", "Nastavení práv",
                                               "Informační soubor"}));
    // The first user and the three system groups, kept in the accounts' own table.
    EXPECT_EQ(infoRows, 4);
    ASSERT_NE(InProcessAppServer(), nullptr);
    ASSERT_NE(InProcessAppServer()->Store().UsersInfo(), nullptr);
    EXPECT_EQ(InProcessAppServer()->Store().UsersInfo()->Records().size(), 4u);
  }

  // Two questions switched off; "Znovu zobrazovat nepovinné zprávy" with "Ano" forgets both.
  {
    Ref<IMapCfgStorage> dyn = MapCfgDyn();
    ASSERT_TRUE(dyn);
    dyn->WriteInteger("MapMessages", "Count", 2);
    dyn->WriteString("MapMessages", "MSG0", "Přidat oprávnění");
    dyn->WriteBool("MapMessages", "MSG0-value", true);
    dyn->WriteString("MapMessages", "MSG1", "Tisk\\Náhled");
    dyn->WriteBool("MapMessages", "MSG1-value", false);
    TModalSteps steps;
    steps.Steps = {[](QWidget* Box) { QTest::keyClick(Box, Qt::Key_Return); }};
    ASSERT_TRUE(Choose(bar, QStringLiteral("N&astavení"),
                       {QStringLiteral("Zprávy"), QStringLiteral("Znovu zobrazovat nepovinné zprávy")}));
    ASSERT_TRUE(qttest::RunUntil([&] { return steps.Finished() && !QApplication::activeModalWidget(); }, 20000));
    EXPECT_NE(steps.Titles.at(0).find("Potvrzení"), std::string::npos) << steps.Titles[0];
    EXPECT_EQ(dyn->ReadInteger("MapMessages", "Count", -1), 0);
  }

  // "Konfigurace ..." stands once in the settings menu and opens the active user's settings with
  // the chapters the managers registered.
  {
    QMenu* settings = OpenMenu(bar, QStringLiteral("N&astavení"));
    ASSERT_NE(settings, nullptr);
    int shown = 0;
    for (QAction* a : settings->actions())
      if (a->isVisible() && a->text() == QStringLiteral("Konfigurace ...")) ++shown;
    EXPECT_EQ(shown, 1);
    settings->close();
    QStringList chapters;
    TModalSteps steps;
    steps.Steps = {[&](QWidget* Dlg) {
      if (auto* tree = Dlg->findChild<QTreeWidget*>())
        for (int i = 0; i < tree->topLevelItemCount(); ++i) chapters << tree->topLevelItem(i)->text(0);
      QTest::keyClick(Dlg, Qt::Key_Escape);
    }};
    ASSERT_TRUE(Choose(bar, QStringLiteral("N&astavení"), {QStringLiteral("Konfigurace ...")}));
    ASSERT_TRUE(qttest::RunUntil([&] { return steps.Finished() && !QApplication::activeModalWidget(); }, 20000));
    EXPECT_EQ(steps.Titles, (std::vector<std::string>{"Nastavení uživatele"}));
    EXPECT_TRUE(chapters.contains(QStringLiteral("Prostředí"))) << chapters.join(',').toStdString();
  }
}

TEST(ShellCommands, TemplateBrowserDeletesWhatTheRightsAllowAndTheUserChangesHisPassword) {
  const std::uint32_t petr = MakeAccountID(1, "KORVI", "PETR");
  TShellRun run([&](IAccountStore& Store) {
    TUserAccount u;
    u.LoginName = "PETR";
    u.FullName = "Petr Svoboda";
    u.UserID = petr;
    Store.InsertUser(u);
    TUserSecret sec;
    sec.UserID = petr;
    sec.Hash = ScryptHash("petr-heslo");
    Store.PutSecret(sec);
    // His own set, in no group: the browser and the common filter templates, not the private ones.
    Store.WriteRights(petr, "Settings\\Templates\\Brw=True\n" + templatekit::FilterRightKey(false) + "=True\n" +
                                templatekit::FilterRightKey(true) + "=False\n");
  });
  SetCommandLineLoginName("petr");
  TModalSteps login;
  login.Steps = {LoginAs(QStringLiteral("PETR"), QStringLiteral("petr-heslo"))};
  TMapInit::MapInitialization();
  TMapMainForm* main = MapMainForm();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(qttest::RunUntil([&] { return main->LoggedIn(); }));
  ASSERT_TRUE(login.Finished());
  login.Timer.stop();
  auto gui = MapRegistry()->As<TMapGUI>(msGUI);
  ASSERT_TRUE(gui);
  QMenuBar* bar = gui->MainMenuBar()->MenuBar();

  // A common template and another user's private one, in the templates' table of the local data
  // folder that the program opened.
  ASSERT_TRUE(templatekit::PutFilterTemplate("Stromy", 0, "Vysoké", "<Filter a=\"0\"/>"));
  ASSERT_TRUE(templatekit::PutFilterTemplate("Stromy", 4242, "Cizí", "<Filter a=\"1\"/>"));

  int rowsAtStart = -1, rowsAfterCommon = -1, rowsAfterRefusal = -1;
  std::string firstMemo;
  TModalSteps steps;
  steps.Steps = {
      // The browser: two rows; the first (the common one) focused shows its content, Delete asks.
      [&](QWidget* Browser) {
        QAbstractItemView* grid = GridOf(Browser);
        ASSERT_NE(grid, nullptr);
        rowsAtStart = grid->model()->rowCount();
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Home);
        QApplication::processEvents();
        if (auto* memo = Browser->findChild<QPlainTextEdit*>(QStringLiteral("Template")))
          firstMemo = memo->toPlainText().toStdString();
        QTest::keyClick(grid, Qt::Key_Delete);  // the question, answered by the next step
        rowsAfterCommon = grid->model()->rowCount();
        // The other user's private template: refused (the warning, closed by the step after).
        // The browser is the active window again before its key goes in.
        qttest::RunUntil([&] { return QApplication::activeModalWidget() == Browser; });
        QApplication::setActiveWindow(Browser);
        qttest::RunUntil([&] { return Browser->isActiveWindow(); });
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Home);
        QApplication::processEvents();
        QTest::keyClick(grid, Qt::Key_Delete);
        rowsAfterRefusal = grid->model()->rowCount();
        QTest::keyClick(Browser, Qt::Key_Escape);
      },
      [](QWidget* Question) { QTest::keyClick(Question, Qt::Key_Return); },
      [](QWidget* Warning) { QTest::keyClick(Warning, Qt::Key_Return); },
  };
  ASSERT_TRUE(Choose(bar, QStringLiteral("N&astavení"), {QStringLiteral("Šablony ...")}));
  const bool closed = qttest::RunUntil([&] { return steps.Finished() && !QApplication::activeModalWidget(); }, 30000);
  std::string seen;
  for (const std::string& t : steps.Titles) seen += t + " | ";
  steps.Timer.stop();
  ASSERT_TRUE(closed) << steps.Next << ": " << seen;
  ASSERT_EQ(steps.Titles.size(), 3u) << seen;
  EXPECT_EQ(steps.Titles[0], "Šablony");
  EXPECT_NE(steps.Titles[1].find("Potvrzení"), std::string::npos) << steps.Titles[1];
  EXPECT_NE(steps.Titles[2].find("Varování"), std::string::npos) << steps.Titles[2];
  EXPECT_EQ(rowsAtStart, 2);
  EXPECT_EQ(firstMemo, "<Filter a=\"0\"/>");
  EXPECT_EQ(rowsAfterCommon, 1);
  EXPECT_EQ(rowsAfterRefusal, 1);
  EXPECT_FALSE(templatekit::FilterTemplateExists("Stromy", 0, "Vysoké"));
  EXPECT_TRUE(templatekit::FilterTemplateExists("Stromy", 4242, "Cizí"));

  // "Změna hesla ..." of the system menu (his account logs in by password, he is no
  // administrator): the old password and the new one twice; the server keeps the new one.
  QMenu* sys = OpenMenu(bar, QStringLiteral("&Systém"));
  ASSERT_NE(sys, nullptr);
  bool administration = false;
  for (QAction* a : sys->actions()) administration |= a->isVisible() && a->text() == QStringLiteral("Administrace ...");
  EXPECT_FALSE(administration);
  TModalSteps change;
  change.Steps = {
      [](QWidget* W) {
        auto* d = qobject_cast<TfrmAppLogin*>(W);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->edLoginName->text(), QStringLiteral("PETR"));
        for (auto [edit, text] : {std::pair{d->edPassword, "petr-heslo"}, {d->edNewPassword, "nove-heslo-7"},
                                  {d->edConfirmPassword, "nove-heslo-7"}}) {
          QTest::mouseClick(edit, Qt::LeftButton);
          QTest::keyClicks(edit, QString::fromLatin1(text));
        }
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
      },
      [](QWidget* Info) { QTest::keyClick(Info, Qt::Key_Return); },
  };
  ASSERT_TRUE(ClickPath(sys, {QStringLiteral("Změna hesla ...")}));
  const bool changed = qttest::RunUntil([&] { return change.Finished() && !QApplication::activeModalWidget(); }, 30000);
  std::string changeSeen;
  for (const std::string& t : change.Titles) changeSeen += t + " | ";
  ASSERT_TRUE(changed) << changeSeen;
  ASSERT_EQ(change.Titles.size(), 2u) << changeSeen;
  EXPECT_NE(change.Titles[1].find("Informace"), std::string::npos) << change.Titles[1];
  TUserSecret secret;
  ASSERT_TRUE(InProcessAppServer()->Store().GetSecret(petr, secret));
  EXPECT_TRUE(ScryptVerify(secret.Hash, "nove-heslo-7"));
  EXPECT_FALSE(ScryptVerify(secret.Hash, "petr-heslo"));

  // "Zamknout": only the user's login through the server lets go of the program lock. The old
  // password is refused and the dialog comes back; the new one releases it, the program runs on.
  change.Timer.stop();
  TModalSteps lock;
  lock.Steps = {LoginAs(QStringLiteral("PETR"), QStringLiteral("petr-heslo")),
                LoginAs(QStringLiteral("PETR"), QStringLiteral("nove-heslo-7"))};
  sys = OpenMenu(bar, QStringLiteral("&Systém"));
  ASSERT_NE(sys, nullptr);
  ASSERT_TRUE(ClickPath(sys, {QStringLiteral("Zamknout")}));
  const bool unlocked = qttest::RunUntil([&] { return lock.Finished() && !QApplication::activeModalWidget(); }, 30000);
  std::string lockSeen;
  for (const std::string& t : lock.Titles) lockSeen += t + " | ";
  ASSERT_TRUE(unlocked) << lockSeen;
  EXPECT_EQ(lock.Titles.size(), 2u) << lockSeen;
  EXPECT_TRUE(main->LoggedIn());
  EXPECT_FALSE(TestGlobalFlag(gfClosing));
}


// An ordinary user (a member of "Uživatelé", nothing of his own): every right the program asks is
// registered with the rights the managers give it, so he keeps his own settings, templates,
// toolbars and keys; what belongs to administrators stays theirs.
TEST(ShellCommands, AnOrdinaryUserKeepsHisOwnSettings) {
  const std::uint32_t eva = MakeAccountID(1, "KORVI", "Eva");
  TShellRun run([&](IAccountStore& Store) {
    TUserAccount u;
    u.LoginName = "Eva";
    u.UserID = eva;
    Store.InsertUser(u);
    Store.SetGroupsOf(eva, {MakeAccountID(1, "KORVI", SystemGroupNames[sgUsers])});
    Store.WriteRights(eva, "");  // as the administration leaves a new account: nothing of her own
    TUserSecret sec;
    sec.UserID = eva;
    sec.Hash = ScryptHash("eva-heslo");
    Store.PutSecret(sec);
  });
  SetCommandLineLoginName("eva");
  TModalSteps login;
  login.Steps = {LoginAs(QStringLiteral("eva"), QStringLiteral("eva-heslo"))};
  TMapInit::MapInitialization();
  TMapMainForm* main = MapMainForm();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(qttest::RunUntil([&] { return main->LoggedIn(); }));
  ASSERT_TRUE(login.Finished());
  login.Timer.stop();

  auto admin = MapRegistry()->As<TShellSysAdmin>(msSysAdmin);
  ASSERT_TRUE(admin);
  // Her name as her account has it, not in the capitals the log-in sends.
  EXPECT_EQ(admin->ActiveUserName(), "Eva");
  auto* rights = dynamic_cast<TShellRightsMgr*>(admin->Rights().get());
  ASSERT_NE(rights, nullptr);
  ASSERT_NE(rights->Registry(), nullptr);
  // Every right the commands, dialogs and toolbars ask, and whether a member of "Uživatelé" has it.
  const struct {
    const char* Key;
    bool Held;
  } asked[] = {
      {"Settings\\Cfg\\Edit", true},
      {"Settings\\Cfg\\SaveDefault", false},
      {"Settings\\Templates\\Brw", true},
      {"Settings\\CustomToolBars\\Edit", true},
      {"Settings\\ShortCuts\\Edit", true},
      {"Settings\\ViewManager", true},
      {"Brw\\Export\\Csv", true},
      {"Brw\\FastReportEdit", false},
      {"SystemMnu\\UsersLog", false},
      {"SystemMnu\\ConnectedClients\\Show", false},
  };
  for (const auto& a : asked) {
    EXPECT_TRUE(rights->Registry()->RegRights().ExistAction(a.Key)) << a.Key;
    EXPECT_EQ(admin->HasRight(a.Key), a.Held) << a.Key;
  }
  // The pass of the running program registers nothing twice and everything it names is in the tree.
  std::set<std::string> keys;
  ShellRightRegistrations([&](const std::string& Key, const std::string&, TSystemGroup) {
    EXPECT_TRUE(keys.insert(AnsiUpperCase(Key)).second) << Key;
    EXPECT_TRUE(rights->Registry()->RegRights().ExistAction(Key)) << Key;
  });

  auto gui = MapRegistry()->As<TMapGUI>(msGUI);
  ASSERT_TRUE(gui);
  QMenuBar* bar = gui->MainMenuBar()->MenuBar();
  QMenu* settings = OpenMenu(bar, QStringLiteral("N&astavení"));
  ASSERT_NE(settings, nullptr);
  std::set<QString> offered;
  for (QAction* a : settings->actions())
    if (a->isVisible()) offered.insert(a->text());
  for (const char* command : {"Konfigurace ...", "Šablony ...", "Vlastní nástrojové panely", "Horké klávesy"})
    EXPECT_TRUE(offered.count(QString::fromUtf8(command))) << command;

  // F10's dialog opens for her; saving the standard settings is not hers.
  bool saveDefaultShown = true;
  TModalSteps steps;
  steps.Steps = {[&](QWidget* Dialog) {
    if (auto* chk = Dialog->findChild<QWidget*>(QStringLiteral("SaveDefaultChk"))) saveDefaultShown = chk->isVisible();
    QTest::keyClick(Dialog, Qt::Key_Escape);
  }};
  ASSERT_TRUE(ClickPath(settings, {QStringLiteral("Konfigurace ...")}));
  ASSERT_TRUE(qttest::RunUntil([&] { return steps.Finished() && !QApplication::activeModalWidget(); }, 30000));
  steps.Timer.stop();
  ASSERT_EQ(steps.Titles.size(), 1u);
  EXPECT_EQ(steps.Titles[0], "Nastavení uživatele");
  EXPECT_FALSE(saveDefaultShown);
}

// What the menus offer does something: no graphic objects' cache, so no cache commands; the
// overview is a tool window that "Zobrazit" shows and hides; no settings page stays empty.
TEST(ShellCommands, TheMenusOfferNoCommandThatDoesNothing) {
  TShellRun run;
  TMapMainForm* main = nullptr;
  StartAsTheOsAccount(main);
  auto gui = MapRegistry()->As<TMapGUI>(msGUI);
  ASSERT_TRUE(gui);
  QMenuBar* bar = gui->MainMenuBar()->MenuBar();
  QMenu* settings = OpenMenu(bar, QStringLiteral("N&astavení"));
  ASSERT_NE(settings, nullptr);
  for (QAction* a : settings->actions())
    EXPECT_FALSE(a->isVisible() && a->text() == QStringLiteral("Vyrovnávací paměť"));
  settings->close();

  QDockWidget* overview = nullptr;
  for (QDockWidget* d : main->findChildren<QDockWidget*>())
    if (d->windowTitle() == QStringLiteral("Mapový přehled")) overview = d;
  ASSERT_NE(overview, nullptr);
  ASSERT_TRUE(qttest::RunUntil([&] { return overview->isVisible(); }));
  ASSERT_TRUE(Choose(bar, QStringLiteral("&Zobrazit"), {QStringLiteral("Mapový přehled")}));
  EXPECT_TRUE(qttest::RunUntil([&] { return !overview->isVisible(); }));
  ASSERT_TRUE(Choose(bar, QStringLiteral("&Zobrazit"), {QStringLiteral("Mapový přehled")}));
  EXPECT_TRUE(qttest::RunUntil([&] { return overview->isVisible(); }));

  // The settings tree: every chapter with a page of its own shows something.
  std::vector<std::string> empty;
  TModalSteps steps;
  steps.Steps = {[&](QWidget* Dialog) {
    auto* dlg = dynamic_cast<TCfgTreeDlg*>(Dialog);
    ASSERT_NE(dlg, nullptr);
    for (QTreeWidgetItem* n : dlg->NodesInOrder()) {
      dlg->Tree()->setCurrentItem(n);
      QApplication::processEvents();
      // A universal page declares its items from its first row on.
      auto* page = dynamic_cast<TCfgUniFrm*>(dlg->PageOf(n));
      if (n->childCount() == 0 && page && !page->Indicator(0, 0)) empty.push_back(n->text(0).toStdString());
    }
    QTest::keyClick(Dialog, Qt::Key_Escape);
  }};
  ASSERT_TRUE(Choose(bar, QStringLiteral("N&astavení"), {QStringLiteral("Konfigurace ...")}));
  ASSERT_TRUE(qttest::RunUntil([&] { return steps.Finished() && !QApplication::activeModalWidget(); }, 30000));
  steps.Timer.stop();
  std::string names;
  for (const std::string& e : empty) names += e + " | ";
  EXPECT_TRUE(empty.empty()) << names;
}

// Another client of the program's own server: it sees the program among the active sessions,
// sends it a text (shown as the sender's message, as text and not as mark-up) and ends it; the end
// leaves the notes that the next log-in reports.
TEST(ShellCommands, TextsAndAHaltFromAnotherClientReachTheRunningProgram) {
  TShellRun run;
  SetCommandLineLoginName("");
  const std::string me = OsUserOfUid(::geteuid());
  QTimer loginAnswer;
  loginAnswer.setInterval(30);
  QObject::connect(&loginAnswer, &QTimer::timeout, [&] {
    if (auto* d = qobject_cast<TfrmAppLogin*>(QApplication::activeModalWidget()))
      if (d->isVisible() && d->edLoginName->text().isEmpty()) {
        d->edLoginName->setText(QString::fromStdString(me));
        QTest::keyClick(d->edLoginName, Qt::Key_Return);
      }
  });
  loginAnswer.start();
  int ended = 0;
  SetRemoteEnd([&] { ++ended; });
  TMapInit::MapInitialization();
  TMapMainForm* main = MapMainForm();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(qttest::RunUntil([&] { return main->LoggedIn(); }));
  loginAnswer.stop();
  TAsc* program = MapAsc();
  ASSERT_NE(program, nullptr);

  TAsc other;
  std::string error;
  ASSERT_TRUE(other.Connect(apTool, "applic", "local", "<dll>", 0, "KORVI", "", error)) << error;
  std::uint32_t id = 0;
  std::uint8_t type = 0;
  bool change = false;
  ASSERT_TRUE(other.Login(me, "", "", id, type, error, change)) << error;

  // "Aktivní relace ..." of the system menu lists both clients.
  auto gui = MapRegistry()->As<TMapGUI>(msGUI);
  QMenuBar* bar = gui->MainMenuBar()->MenuBar();
  {
    int rows = -1, pictured = 0;
    std::string status;
    TModalSteps steps;
    steps.Steps = {[&](QWidget* Dlg) {
      auto* d = dynamic_cast<TfrmConnectedClients*>(Dlg);
      ASSERT_NE(d, nullptr) << Dlg->metaObject()->className();
      rows = d->tvClients->topLevelItemCount();
      status = d->stbPanel->text().toStdString();
      // This program's own row carries its picture in the first column; the other's none.
      for (int i = 0; i < rows; ++i)
        if (!d->tvClients->topLevelItem(i)->icon(0).isNull()) ++pictured;
      QTest::keyClick(Dlg, Qt::Key_Escape);
    }};
    ASSERT_TRUE(Choose(bar, QStringLiteral("&Systém"), {QStringLiteral("Aktivní relace ...")}));
    ASSERT_TRUE(qttest::RunUntil([&] { return steps.Finished() && !QApplication::activeModalWidget(); }, 20000));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(pictured, 1);
    EXPECT_EQ(status, " Počet aktivních relací : 2");
  }

  // A text with what looks like mark-up, then a halt: the program's poll brings both.
  std::vector<std::string> boxes;
  TModalSteps steps;
  auto answer = [&](QWidget* Box) {
    if (auto* b = dynamic_cast<TAniDialog*>(Box)) boxes.push_back(b->Text());
    QTest::keyClick(Box, Qt::Key_Return);
  };
  steps.Steps = {answer, answer};
  other.PostMessage(program->OwnCID(), mtDialog, "Zalévání <b>dnes</b>");
  ASSERT_TRUE(qttest::RunUntil([&] { return boxes.size() == 1 && !QApplication::activeModalWidget(); }, 20000));
  EXPECT_NE(boxes[0].find("Zpráva od uživatele <plaintext>" + me + "</plaintext> ("), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("<plaintext>Zalévání <b>dnes</b></plaintext>"), std::string::npos) << boxes[0];
  EXPECT_EQ(ended, 0);
  other.PostMessage(program->OwnCID(), mtHalt, "");
  ASSERT_TRUE(qttest::RunUntil([&] { return ended == 1 && !QApplication::activeModalWidget(); }, 20000));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[1].find("Aplikace bude vzdáleně ukončena uživatelem"), std::string::npos) << boxes[1];
  const std::string key = "Software/Qeld/" + ExeStem(ExeFileName()) + "/Terminated-";
  EXPECT_TRUE(UserIniExists(key + "time"));
  EXPECT_EQ(ReadUserIni(key + "sender").toString().toStdString(), me);
  other.Disconnect();
  SetRemoteEnd(nullptr);
}

// A layer of the running program: quick until armed, then slow (two milliseconds per object), each
// object counted into process control, and stopping at the run's abort as a real layer does.
struct TSlowLayerState {
  bool Armed = false;
  int Calls = 0, Drawn = 0;
  bool Aborted = false;
};

class TSlowTestLayer : public virtual IViewLayer, public virtual IViewLayerDraw, public virtual TInterfacedObject {
public:
  explicit TSlowTestLayer(TSlowLayerState& State) : FState(State) {}
  bool IsIdent(int, const TSnapInfo&) override { return false; }
  std::string ObjectName(const TSnapInfo&) override { return {}; }
  std::string ObjectName(const Ref<IViewObject>&) override { return {}; }
  Ref<IViewObject> GetObject(const TGrfIdt&) override { return nullptr; }
  int RenderQuality() override { return 0; }
  TReadResult Draw(TTarget, int, const Ref<IMapCanvas>&) override {
    ++FState.Calls;
    if (!FState.Armed) return lrOK;
    Ref<IProcessControlMgr> pc = ProcessControl();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ++FState.Drawn;
      if (!pc) continue;
      pc->Increment(1);
      if (pc->Abort()) {
        FState.Aborted = true;
        return lrAbort;
      }
    }
    return lrOK;
  }
  TReadResult Preview(const Ref<IMapCanvas>&) override { return lrOK; }

private:
  TSlowLayerState& FState;
};

TEST(ShellCommands, TheMapShowsGridRoseScaleBarAndCoordinatesAndEscAbortsASlowLayer) {
  // Two layer kinds the application record offers, drawn in the default order: the raster kind
  // before the greenery kind.
  TSlowLayerState raster, green;
  const TLayerType rasterKind = SignToType("RAS"), greenKind = SignToType("GRN");
  RegisterLayerClass(rasterKind, [&] { return Ref<IViewLayer>(MakeRef<TSlowTestLayer>(raster)); });
  RegisterLayerClass(greenKind, [&] { return Ref<IViewLayer>(MakeRef<TSlowTestLayer>(green)); });
  struct TUnregister {
    TLayerType A, B;
    ~TUnregister() {
      UnregisterLayerClass(A);
      UnregisterLayerClass(B);
      SetEmbeddedServerInstaller(nullptr);
    }
  } unregister{rasterKind, greenKind};
  TShellRun run;
  SetEmbeddedServerInstaller([](const std::string& Folder, const std::string& AppName) {
    TAppServerSettings s;
    s.AppName = AppName;
    s.Record.Layers = "RAS,GRN";
    InstallAppServerLibrary(Folder, s, nullptr);
  });
  SetCommandLineLoginName("");
  TMapMainForm* main = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartAsTheOsAccount(main));
  auto gui = MapRegistry()->As<TMapGUI>(msGUI);
  ASSERT_TRUE(gui);
  IMapWindow* w = gui->Active();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(qttest::RunUntil([&] { return raster.Calls > 0 && green.Calls > 0; }));
  QWidget* map = w->Widget();
  Ref<IMapProjection> proj = w->GetProjection();
  ASSERT_TRUE(proj->Assigned());
  // The window maximized after the log-in: the map window follows the document area and its
  // view the map window.
  QWidget* area = main->MdiArea()->viewport();
  ASSERT_TRUE(qttest::RunUntil([&] {
    return QRect(QPoint(0, 0), area->size()).contains(QRect(map->mapTo(area, QPoint(0, 0)), map->size())) &&
           proj->ClientWidth() == map->width() && proj->ClientHeight() == map->height();
  })) << map->width() << "x" << map->height() << " in " << area->width() << "x" << area->height();
  QTest::qWait(100);

  // The grid on, as its settings page leaves it: red dots, cells of forty pixels, a node at the
  // window's middle.
  auto paint = MapRegistry()->As<TPaintMgr>(msPaint);
  ASSERT_TRUE(paint);
  const Ref<TGridMgr>& grid = paint->Grid();
  const double cell = std::round(40 * proj->OnePixelSize());
  const QPoint middle(map->width() / 2, map->height() / 2);
  grid->SetWidth(cell);
  grid->SetHeight(cell);
  grid->SetOrigin(proj->TransformW2R(middle));
  grid->SetColor(0xFFFF0000u);
  grid->SetStyle(gsDot);
  grid->SetWindowDrawFromTree(w->FetchWinID(), true);
  // The window draws at its best quality: the marks are smoothed, their cores red.
  auto isRed = [](QRgb C) { return qRed(C) >= 200 && qGreen(C) <= 120 && qBlue(C) <= 120; };
  auto shotOfMap = [&] { return map->grab().toImage().convertToFormat(QImage::Format_RGB32); };
  // A node's mark covers its own pixel or one beside it (the canvas rounds the projected point).
  auto markedNear = [&](const QImage& Img, QPoint At) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const QPoint p = At + QPoint(dx, dy);
        if (Img.rect().contains(p) && isRed(Img.pixel(p))) return true;
      }
    return false;
  };
  ASSERT_TRUE(qttest::RunUntil([&] { return markedNear(shotOfMap(), middle); }));

  // The mouse over the map: the status bar's coordinates are the point under it in the user's
  // format, and follow a second move.
  auto* panels = main->findChild<TStatusPanels*>(QStringLiteral("StatusBarPro"));
  ASSERT_NE(panels, nullptr);
  auto coordPanel = [&] {
    for (int i = 0; i < TStatusPanels::PanelCount; ++i)
      if (panels->Panel(i).Text.rfind(" poloha: ", 0) == 0) return i;
    return -1;
  };
  auto moveTo = [map](QPoint At) {
    QMouseEvent move(QEvent::MouseMove, QPointF(At), map->mapToGlobal(QPointF(At)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(map, &move);
  };
  auto coordFormat = QueryInterface<ICfgCoordFormat>(ViewCfgMgr());
  ASSERT_TRUE(coordFormat);
  auto expectedText = [&](QPoint At) {
    TMapCoordF p = proj->TransformW2R(At);
    // The map window's hint carries the point to the millimetre.
    p = TMapCoordF{std::round(p.Y * 1000) / 1000, std::round(p.X * 1000) / 1000};
    return " poloha: " + CoordToText(p, coordFormat->CoordFormat(), "[%s, %s]");
  };
  for (const QPoint at : {QPoint(map->width() / 3, map->height() / 3), QPoint(map->width() * 3 / 4, map->height() / 5)}) {
    moveTo(at);
    const std::string want = expectedText(at);
    ASSERT_TRUE(qttest::RunUntil([&] { return coordPanel() >= 0 && panels->Panel(coordPanel()).Text == want; }))
        << (coordPanel() >= 0 ? panels->Panel(coordPanel()).Text : std::string("no panel")) << " / " << want;
  }

  // The screenshot of the main window: the map part is the map window's own picture with the grid's
  // nodes, the north rose and the scale bar; the status bar shows the coordinates' text.
  QApplication::processEvents();
  const QImage shot = main->grab().toImage().convertToFormat(QImage::Format_RGB32);
  fs::create_directories(KORVI_ARTIFACTS);
  ASSERT_TRUE(shot.save(QString::fromUtf8(KORVI_ARTIFACTS) + QStringLiteral("/main-window-decorations.png")));
  const QPoint mapAt = map->mapTo(main, QPoint(0, 0));
  const QImage mapShot = shot.copy(QRect(mapAt, map->size()));
  const int mw = mapShot.width(), mh = mapShot.height();
  // Every node inside the window, a cell apart from the middle one, and nothing red between them.
  int nodes = 0;
  for (int j = -3; j <= 3; ++j)
    for (int i = -3; i <= 3; ++i) {
      const QPoint node = proj->TransformR2W(grid->Origin() + TMapCoordF{i * cell, j * cell});
      if (node.x() < 70 || node.y() < 70 || node.x() > mw - 180 || node.y() > mh - 50) continue;
      ++nodes;
      EXPECT_TRUE(markedNear(mapShot, node)) << i << "," << j << " at " << node.x() << "," << node.y();
      const QPoint between = proj->TransformR2W(grid->Origin() + TMapCoordF{(i + 0.5) * cell, (j + 0.5) * cell});
      if (mapShot.rect().contains(between)) {
        EXPECT_FALSE(isRed(mapShot.pixel(between))) << i << "," << j;
      }
    }
  EXPECT_GE(nodes, 4);
  const QRgb bg = QColor::fromRgba(0xFFE8E8E8u).rgb();
  auto notBackground = [&](const QRect& Box) {
    int n = 0;
    for (int y = std::max(Box.top(), 0); y <= std::min(Box.bottom(), mh - 1); ++y)
      for (int x = std::max(Box.left(), 0); x <= std::min(Box.right(), mw - 1); ++x) {
        const QRgb c = mapShot.pixel(x, y);
        if (c != bg && !isRed(c)) ++n;
      }
    return n;
  };
  EXPECT_GT(notBackground(QRect(mw - 80, 0, 80, 80)), 50) << "north rose";
  EXPECT_GT(notBackground(QRect(mw - 170, mh - 45, 170, 45)), 50) << "scale bar";
  // The status bar in the picture is the bar itself, its coordinate panel written (not one colour).
  const QImage barShot = panels->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QPoint barAt = panels->mapTo(main, QPoint(0, 0));
  int differ = 0;
  for (int y = 0; y < barShot.height(); ++y)
    for (int x = 0; x < barShot.width(); ++x)
      if (shot.pixel(barAt.x() + x, barAt.y() + y) != barShot.pixel(x, y)) ++differ;
  EXPECT_EQ(differ, 0);
  int left = 0;
  for (int i = 0; i < coordPanel(); ++i) left += panels->Panel(i).Width;
  std::set<QRgb> colours;
  for (int x = left; x < left + panels->Panel(coordPanel()).Width && x < barShot.width(); ++x)
    for (int y = 0; y < barShot.height(); ++y) colours.insert(barShot.pixel(x, y));
  EXPECT_GT(colours.size(), 2u);

  // The status bar's settings belong to the user's configuration: a page "Stavový řádek" under
  // "Prostředí", saved with the rest, and a stored change shows at once (here: no coordinates).
  {
    auto cfg = MapRegistry()->As<IMapCfgMgr>(msCfg);
    ASSERT_TRUE(cfg);
    auto reg = MakeRef<TCfgReg>(NewMapCfgStorage());
    cfg->RegisterConfiguration(reg);
    bool page = false;
    for (const TRegisterFrame& f : reg->RegFrames())
      if (f.Section == "Environment\\StatusBar") {
        page = true;
        EXPECT_EQ(f.Description, "Prostředí\\Stavový řádek");
        EXPECT_EQ(f.Caption, "Stavový řádek");
      }
    EXPECT_TRUE(page);
    // The snap manager is the registry's: the map window's redraw took its cache's room, and its
    // page and keys belong to the same configuration.
    auto snap = MapRegistry()->As<TSnapMgr>(msSnap);
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->OutlineCapacity(w->FetchWinID()), static_cast<std::size_t>(TSnapMgr::MaxOutlines));
    const TRegisterFrames frames = reg->RegFrames();
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(),
                            [](const TRegisterFrame& f) { return f.Section == "Modes\\Snap" && f.Caption == "Příchyt"; }));
    ASSERT_TRUE(cfg->Registry()->Participant(cpSnap));
    // Its toolbars are the GUI manager's, hidden until the user shows them.
    for (const char* name : {TTbSnap::StaticClassName, TTbGrid::StaticClassName}) {
      TMapGUIToolBar* bar = gui->FindToolBar(name);
      ASSERT_NE(bar, nullptr) << name;
      EXPECT_FALSE(bar->ToolBar()->isVisible()) << name;
    }
    Ref<ICfgParticipant> bar = cfg->Registry()->Participant(cpMainForm);
    ASSERT_TRUE(bar);
    Ref<IMapCfgStore> store = NewMapCfgStorage();
    store->BeginWrite();
    bar->SaveConfiguration(store, "Environment");
    store->EndWrite(false);
    EXPECT_TRUE(store->ReadBoolean("Environment\\StatusBar", "Coord", false));
    EXPECT_TRUE(store->ReadBoolean("Environment\\StatusBar", "Visible", false));
    store->WriteBoolean("Environment\\StatusBar", "Coord", false);
    bar->LoadConfiguration(store, "Environment");
    EXPECT_EQ(coordPanel(), -1);
    store->WriteBoolean("Environment\\StatusBar", "Coord", true);
    bar->LoadConfiguration(store, "Environment");
    EXPECT_GE(coordPanel(), 0);
  }

  // A slow drawing: the raster layer takes its time; Esc in the main window aborts it, the layers
  // after it are not drawn, and process control's window and timing table give each layer's time.
  raster.Armed = true;
  const int greenBefore = green.Calls;
  auto pc = MapRegistry()->As<TProcessControlMgr>(msProcessControl);
  ASSERT_TRUE(pc);
  auto* tw = dynamic_cast<TTwProcessControl*>(gui->FindToolWindow("TTwProcessControl"));
  ASSERT_NE(tw, nullptr);
  bool abortEnabled = false;
  QTimer::singleShot(400, [&] {
    abortEnabled = tw->A_ProcessAbort()->isEnabled();
    QTest::keyClick(main, Qt::Key_Escape);
  });
  QElapsedTimer took;
  took.start();
  w->RedrawMap();
  EXPECT_LT(took.elapsed(), 10000);
  EXPECT_TRUE(abortEnabled);
  EXPECT_TRUE(raster.Aborted);
  EXPECT_GT(raster.Drawn, 10);
  EXPECT_EQ(green.Calls, greenBefore);
  EXPECT_FALSE(pc->Running());
  const std::string rasterName = LayerTypeName(rasterKind, true);
  const TProcessLayerRec* timed = nullptr;
  for (const TProcessLayerRec& l : pc->Layers())
    if (l.Name == rasterName) timed = &l;
  ASSERT_NE(timed, nullptr) << rasterName;
  EXPECT_EQ(timed->Count, raster.Drawn);
  EXPECT_GT(timed->Time, 0.02);
  EXPECT_TRUE(tw->Text()->text().startsWith(QString::fromUtf8("Kreslení - okno č. 1 - "))) << tw->Text()->text().toStdString();
  EXPECT_FALSE(tw->A_ProcessAbort()->isEnabled());
  // The timing table from the window's command: a row per layer with its count and time.
  std::string table;
  TModalSteps steps;
  steps.Steps = {[&](QWidget* Report) {
    if (auto* page = Report->findChild<QTextBrowser*>()) table = page->toPlainText().toStdString();
    QTest::keyClick(Report, Qt::Key_Escape);
  }};
  ASSERT_TRUE(tw->A_ProcessInfo()->isEnabled());
  tw->A_ProcessInfo()->trigger();
  ASSERT_TRUE(qttest::RunUntil([&] { return steps.Finished() && !QApplication::activeModalWidget(); }, 20000));
  EXPECT_NE(table.find(rasterName), std::string::npos) << table;
  EXPECT_NE(table.find(std::to_string(raster.Drawn)), std::string::npos) << table;
  EXPECT_NE(table.find(ProcessTimeText(timed->Time)), std::string::npos) << table;
  EXPECT_NE(table.find("Přerušeno uživatelem!"), std::string::npos) << table;
  raster.Armed = false;
}

// With the accounts on a server elsewhere (no store in this process) the administration keeps
// only the users-info page, which lists and refreshes the server's own table through its requests.
TEST(ShellAdminPages, AServerElsewhereGivesTheUsersInfoPageThroughItsRequests) {
  char tmpl[] = "/tmp/korvi-shelladmin-XXXXXX";
  const std::string folder = mkdtemp(tmpl);
  TAppServerSettings settings;
  settings.AppName = "KORVI";
  InstallAppServerLibrary(folder, settings, [folder] { return TJivAccountStore::OpenFolder(folder + "/store"); });
  TSilentModeScope silent(true);
  {
    TAsc asc;
    std::string error;
    ASSERT_TRUE(asc.Connect(apMap, "applic", "local", "<dll>", 0, "KORVI", "", error)) << error;
    std::uint32_t id = 0;
    std::uint8_t type = 0;
    std::string msg;
    bool change = false;
    ASSERT_TRUE(asc.Login(OsUserOfUid(::geteuid()), "", "", id, type, msg, change)) << msg;
    TShellAdminLinks links;
    links.Store = [] { return static_cast<IAccountStore*>(nullptr); };
    links.Asc = [&asc] { return &asc; };
    links.ServerId = [] { return std::int64_t(1); };
    RegisterShellAdminFrames(links);
    {
      TfrmSysAdmin dlg;
      dlg.BuildPages();
      ASSERT_EQ(dlg.FrameCount(), 1);
      EXPECT_EQ(dlg.Frame(0)->Caption(), "Informační soubor");
      auto* info = dynamic_cast<TUsersInfoAdminFrame*>(dlg.Frame(0)->Widget());
      ASSERT_NE(info, nullptr);
      info->RefreshClick();
      const std::vector<TUsersInfoRec> own = InProcessAppServer()->Store().UsersInfo()->Records();
      EXPECT_FALSE(own.empty());
      EXPECT_EQ(info->brwUsersInfo->topLevelItemCount(), static_cast<int>(own.size()));
    }
    // Without a connection nothing of the administration is left.
    links.Asc = [] { return static_cast<TAsc*>(nullptr); };
    RegisterShellAdminFrames(links);
    {
      TfrmSysAdmin dlg;
      dlg.BuildPages();
      EXPECT_EQ(dlg.FrameCount(), 0);
    }
    ClearAdminFrames();
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

// The running modes end top-down before a log-out and before the program's end, each saving its
// settings; an edit that keeps its work ("Zrušit" of its question) keeps the session and the
// program.
struct TKeptEditLog {
  std::vector<std::string> Calls;
  int Refusals = 0;
};
TKeptEditLog& KeptEdit() {
  static TKeptEditLog log;
  return log;
}
class TKeptEdit : public TOperatingMode {
public:
  using TOperatingMode::TOperatingMode;
  ~TKeptEdit() override { KeptEdit().Calls.push_back("end"); }
  bool CanFinish() override {
    KeptEdit().Calls.push_back("question");
    if (KeptEdit().Refusals == 0) return true;
    --KeptEdit().Refusals;
    return false;
  }
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override {
    KeptEdit().Calls.push_back(std::string("save ") + Section + (Cfg ? "" : " without a store"));
  }
};

TEST(ShellCommands, RunningModesEndBeforeTheLogOutAndTheEndAndAnEditThatKeepsItsWorkKeepsTheSession) {
  using V = std::vector<std::string>;
  // A user with a password, who can log out and in again.
  const std::uint32_t eva = MakeAccountID(1, "KORVI", "Eva");
  TShellRun run([&](IAccountStore& Store) {
    TUserAccount u;
    u.LoginName = "Eva";
    u.UserID = eva;
    Store.InsertUser(u);
    Store.SetGroupsOf(eva, {MakeAccountID(1, "KORVI", SystemGroupNames[sgUsers])});
    TUserSecret sec;
    sec.UserID = eva;
    sec.Hash = ScryptHash("eva-heslo");
    Store.PutSecret(sec);
  });
  SetCommandLineLoginName("eva");
  TModalSteps logins;
  logins.Steps = {LoginAs(QStringLiteral("eva"), QStringLiteral("eva-heslo")),
                  LoginAs(QStringLiteral("eva"), QStringLiteral("eva-heslo"))};
  TMapInit::MapInitialization();
  TMapMainForm* main = MapMainForm();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(qttest::RunUntil([&] { return main->LoggedIn(); }));
  auto startEdit = [](const Ref<TMapOMD>& Omd) {
    // The log-in registered the zoom; the edit comes as the vector layer would register it.
    Omd->RegisterMode(omEditLine, ModeClass<TKeptEdit>("TOMEditLine"));
    ASSERT_TRUE(Omd->ModeActivate(omEditLine));
    ASSERT_TRUE(Omd->ModeActivate(omZoom));
  };
  Ref<TMapOMD> omd = MapRegistry()->As<TMapOMD>(msOMD);
  ASSERT_TRUE(omd) << "the program's dispatcher is the real one";
  startEdit(omd);
  auto gui = MapRegistry()->As<TMapGUI>(msGUI);
  QAction* logout = gui->Actions()->Find("A_Logout");
  ASSERT_NE(logout, nullptr);

  // "Zrušit": the zoom over the edit has ended, the edit and the session stay.
  KeptEdit() = {};
  KeptEdit().Refusals = 1;
  gui->UpdateControls();
  ASSERT_TRUE(logout->isEnabled()) << logout->isVisible();
  logout->trigger();
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  EXPECT_EQ(KeptEdit().Calls, (V{"question"}));
  EXPECT_EQ(omd->Chain().size(), 1u);
  EXPECT_EQ(omd->ActiveMode(), omEditLine);
  EXPECT_TRUE(main->LoggedIn());
  EXPECT_EQ(MapRegistry()->As<TMapOMD>(msOMD), omd) << "the same session";

  // Now the edit lets itself end: it saves its settings and goes, then the log-out and a new log-in.
  logout->trigger();
  ASSERT_TRUE(qttest::RunUntil([&] {
    auto now = MapRegistry()->As<TMapOMD>(msOMD);
    return now && now != omd && main->LoggedIn();
  }, 30000));
  EXPECT_EQ(KeptEdit().Calls, (V{"question", "question", "save OperatingModes\\TOMEditLine", "end"}));
  EXPECT_TRUE(omd->Chain().empty());
  EXPECT_TRUE(logins.Finished());
  logins.Timer.stop();

  // The program's end: "Ano" to the question, then the edit's "Zrušit" keeps the program running.
  omd = MapRegistry()->As<TMapOMD>(msOMD);
  startEdit(omd);
  KeptEdit() = {};
  KeptEdit().Refusals = 1;
  {
    TModalSteps steps;
    steps.Steps = {[](QWidget* Box) { QTest::keyClick(Box, Qt::Key_Return); }};
    main->close();
    ASSERT_TRUE(qttest::RunUntil([&] { return steps.Finished() && !QApplication::activeModalWidget(); }, 20000));
  }
  EXPECT_TRUE(main->isVisible());
  EXPECT_TRUE(main->LoggedIn());
  EXPECT_EQ(omd->ActiveMode(), omEditLine);
  EXPECT_EQ(KeptEdit().Calls, (V{"question"}));
  {
    TModalSteps steps;
    steps.Steps = {[](QWidget* Box) { QTest::keyClick(Box, Qt::Key_Return); }};
    main->close();
    ASSERT_TRUE(qttest::RunUntil([&] { return steps.Finished() && !main->LoggedIn(); }, 20000));
  }
  EXPECT_EQ(KeptEdit().Calls, (V{"question", "question", "save OperatingModes\\TOMEditLine", "end"}));
}

}  // namespace shellcmds
}  // namespace korvi
