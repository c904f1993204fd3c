// The active sessions and the server's plug-ins, driven offscreen against the in-process server
// with real mouse events: which selections may receive a text or a halt (never this program's
// own client), what the other clients receive, the list following the server while the dialog is
// open, the plug-ins' list, text and statistics report, and the documents' reading rules.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <unistd.h>

#include <filesystem>
#include <functional>

#include "appserver/accounts/R_Password.h"
#include "appserver/admin/A_ASC.h"
#include "appserver/admin/Ed_ConnectedClients.h"
#include "appserver/admin/Ed_PluginInfo.h"
#include "appserver/admin/tests/AdminTestKit.h"
#include "appserver/server/S_AppServer.h"
#include "base/I_SysAdmin.h"
#include "ui/R_Msg.h"

using namespace korvi;

namespace {

void ServerDialogsApp() {
  static int argc = 1;
  static char name[] = "appserver_admin_tests";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

// A client of the in-process server that records the texts and halts it receives and its boxes.
struct TSessionClient {
  explicit TSessionClient(TAppPlatform aPlatform) {
    Asc = std::make_unique<TAsc>();
    Asc->OnMessageError = [this](const std::string& t) { Errors.push_back(t); };
    for (std::uint8_t k : {std::uint8_t(mtHalt), std::uint8_t(mtDialog)})
      Asc->SetReceiveMessage(k, [this, k](std::uint32_t s, const std::string& t) { Got.push_back({k, s, t}); });
    std::string error;
    Ok = Asc->Connect(aPlatform, "applic", "local", "<dll>", 0, "KORVI", "", error);
    EXPECT_TRUE(Ok) << error;
  }
  bool LogIn(const std::string& aName, const std::string& aPassword) {
    std::uint32_t id = 0;
    std::uint8_t type = 0;
    std::string msg;
    bool change = false;
    return Asc->Login(aName, aPassword, "", id, type, msg, change);
  }
  struct TGot {
    std::uint8_t Kind;
    std::uint32_t Sender;
    std::string Text;
  };
  std::unique_ptr<TAsc> Asc;
  std::vector<TGot> Got;
  std::vector<std::string> Errors;
  bool Ok = false;
};

class ServerDialogs : public ::testing::Test {
protected:
  void SetUp() override {
    ServerDialogsApp();
    char tmpl[] = "/tmp/korvi-sessions-XXXXXX";
    Folder = mkdtemp(tmpl);
    TAppServerSettings s;
    s.AppName = "KORVI";
    InstallAppServerLibrary(Folder, s, [] { return std::make_unique<TMemoryAccountStore>(); });
    Own = std::make_unique<TSessionClient>(apMap);
    ASSERT_TRUE(Own->LogIn(OsUserOfUid(::geteuid()), ""));  // the first user: an administrator
  }
  void TearDown() override {
    Others.clear();
    Own.reset();
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
  TSessionClient& Other(TAppPlatform aPlatform) {
    Others.push_back(std::make_unique<TSessionClient>(aPlatform));
    return *Others.back();
  }
  std::uint32_t AddUser(const std::string& aName, const std::string& aPassword) {
    IAccountStore& st = InProcessAppServer()->Store();
    TUserAccount u;
    u.LoginName = aName;
    u.UserID = MakeAccountID(1, "KORVI", aName);
    u.HPassword = MovedPasswordMarker();
    st.InsertUser(u);
    TUserSecret sec;
    sec.UserID = u.UserID;
    sec.Hash = ScryptHash(aPassword, TScryptParams{1024, 8, 1});
    st.PutSecret(sec);
    return u.UserID;
  }
  std::string Folder;
  std::unique_ptr<TSessionClient> Own;
  std::vector<std::unique_ptr<TSessionClient>> Others;
};

// The row of a client in the dialog's list.
QTreeWidgetItem* RowOf(TfrmConnectedClients& aDlg, TCID aCID) {
  for (int i = 0; i < aDlg.tvClients->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = aDlg.tvClients->topLevelItem(i);
    if (aDlg.Clients()[static_cast<std::size_t>(item->data(0, Qt::UserRole).toInt())].CID == aCID) return item;
  }
  return nullptr;
}

void ClickRow(QTreeWidget* aTree, QTreeWidgetItem* aItem, Qt::KeyboardModifiers aKeys = Qt::NoModifier) {
  ASSERT_NE(aItem, nullptr);
  QRect r = aTree->visualItemRect(aItem);
  QTest::mouseClick(aTree->viewport(), Qt::LeftButton, aKeys, QPoint(r.left() + 60, r.center().y()));
}

void ClickTool(QToolBar* aBar, QAction* aAction) {
  auto* b = qobject_cast<QToolButton*>(aBar->widgetForAction(aAction));
  ASSERT_NE(b, nullptr);
  QTest::mouseClick(b, Qt::LeftButton);
}

// Presses the button of that caption in the next modal box that comes up.
struct TAnswerBox {
  explicit TAnswerBox(const char* aCaption) {
    Timer.setInterval(20);
    QObject::connect(&Timer, &QTimer::timeout, [this, aCaption] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || Pressed) return;
      if (auto* box = dynamic_cast<TAniDialog*>(w)) Text = box->Text();
      for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->isVisible() && b->text() == QString::fromUtf8(aCaption)) {
          Pressed = true;
          QTimer::singleShot(0, [b] { admintest::Click(b); });
          return;
        }
    });
    Timer.start();
  }
  QTimer Timer;
  bool Pressed = false;
  std::string Text;
};

TEST_F(ServerDialogs, TextsAndHaltsReachTheSelectedOtherClientsAndNeverTheOwnOne) {
  AddUser("jana", "Heslo-1");
  TSessionClient& jana = Other(apMap);
  ASSERT_TRUE(jana.LogIn("jana", "Heslo-1"));
  TSessionClient& web = Other(apWebMap);  // connected, nobody logged in
  TSessionClient& idle = Other(apMap);    // connected, nobody logged in
  TfrmConnectedClients dlg(nullptr, *Own->Asc, [](const std::string&) { return true; });
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  EXPECT_EQ(dlg.tvClients->topLevelItemCount(), 4);
  EXPECT_EQ(dlg.stbPanel->text().toStdString(), " Počet aktivních relací : 4");
  EXPECT_EQ(RowOf(dlg, jana.Asc->OwnCID())->text(4).toStdString(), "jana");
  EXPECT_EQ(RowOf(dlg, idle.Asc->OwnCID())->text(4).toStdString(), "Uživatel nepřihlášen");
  EXPECT_EQ(RowOf(dlg, web.Asc->OwnCID())->text(4).toStdString(), "");
  EXPECT_EQ(RowOf(dlg, web.Asc->OwnCID())->text(7).toStdString(), AppPlatformName(apWebMap));

  // One row: only another desktop client; several rows: always.
  const struct {
    std::vector<TCID> Rows;
    bool Enabled;
  } cases[] = {
      {{Own->Asc->OwnCID()}, false},
      {{web.Asc->OwnCID()}, false},
      {{jana.Asc->OwnCID()}, true},
      {{web.Asc->OwnCID(), Own->Asc->OwnCID()}, true},
  };
  for (const auto& c : cases) {
    ClickRow(dlg.tvClients, RowOf(dlg, c.Rows[0]));
    for (std::size_t i = 1; i < c.Rows.size(); ++i) ClickRow(dlg.tvClients, RowOf(dlg, c.Rows[i]), Qt::ControlModifier);
    EXPECT_EQ(dlg.tvClients->selectedItems().size(), static_cast<int>(c.Rows.size()));
    EXPECT_EQ(dlg.actSendMessage->isEnabled(), c.Enabled) << c.Rows.size();
    EXPECT_EQ(dlg.actHaltRelation->isEnabled(), c.Enabled) << c.Rows.size();
  }

  // Everyone selected, this program's client among them: a text, then a halt after the question.
  dlg.tvClients->setFocus();
  QTest::keyClick(dlg.tvClients, Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(dlg.tvClients->selectedItems().size(), 4);
  dlg.OnAskText = [](std::string& t) {
    t = "Zalévání začne v 15:00.";
    return true;
  };
  ClickTool(dlg.ToolBar, dlg.actSendMessage);
  {
    TAnswerBox yes("Ano");
    ClickTool(dlg.ToolBar, dlg.actHaltRelation);
    EXPECT_TRUE(yes.Pressed);
    EXPECT_EQ(yes.Text, "Chcete vybrané relace skutečně ukončit?");
  }
  const std::uint32_t admin = MakeAccountID(1, "KORVI", OsUserOfUid(::geteuid()));
  jana.Asc->PollMessages();
  ASSERT_EQ(jana.Got.size(), 2u);
  EXPECT_EQ(jana.Got[0].Kind, mtDialog);
  EXPECT_EQ(jana.Got[0].Text, "Zalévání začne v 15:00.");
  EXPECT_EQ(jana.Got[0].Sender, admin);
  EXPECT_EQ(jana.Got[1].Kind, mtHalt);
  // A client where nobody logged in reads no messages, and none wait for its next log-in.
  AddUser("petr", "Heslo-2");
  ASSERT_TRUE(idle.LogIn("petr", "Heslo-2"));
  for (TSessionClient* c : {&web, &idle}) {
    c->Asc->PollMessages();
    EXPECT_TRUE(c->Got.empty());
  }
  Own->Asc->PollMessages();
  EXPECT_TRUE(Own->Got.empty());
  EXPECT_TRUE(Own->Errors.empty()) << Own->Errors[0];
}

TEST_F(ServerDialogs, EachCommandNeedsItsOwnRight) {
  TSessionClient& other = Other(apMap);
  for (const char* granted : {AscRightSendMessage.KeyPath, AscRightHaltRelation.KeyPath, ""}) {
    TfrmConnectedClients dlg(nullptr, *Own->Asc, [granted](const std::string& r) { return r == granted; });
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    ClickRow(dlg.tvClients, RowOf(dlg, other.Asc->OwnCID()));
    EXPECT_EQ(dlg.actSendMessage->isEnabled(), granted == AscRightSendMessage.KeyPath) << granted;
    EXPECT_EQ(dlg.actHaltRelation->isEnabled(), granted == AscRightHaltRelation.KeyPath) << granted;
  }
}

TEST_F(ServerDialogs, TheListFollowsTheServerWhileOpenAndTheClientsOwnHandlerComesBack) {
  {
    TfrmConnectedClients dlg(nullptr, *Own->Asc, [](const std::string&) { return true; });
    dlg.show();
    EXPECT_EQ(dlg.tvClients->topLevelItemCount(), 1);
    Other(apMap);
    Own->Asc->PollMessages();
    EXPECT_EQ(dlg.tvClients->topLevelItemCount(), 2);
    EXPECT_EQ(dlg.stbPanel->text().toStdString(), " Počet aktivních relací : 2");
    EXPECT_EQ(Own->Asc->ClientDataTable().size(), 2u);  // the client's own handler ran first
  }
  // The dialog is gone: the notice reaches the client's own handler only.
  Other(apWebMap);
  Own->Asc->PollMessages();
  EXPECT_EQ(Own->Asc->ClientDataTable().size(), 3u);
}

TEST_F(ServerDialogs, ThePluginDialogListsTheServersModulesWithTheirTextAndStatistics) {
  TPluginInfoDlg dlg(nullptr, *Own->Asc);
  std::vector<std::string> report;
  std::string title;
  dlg.OnReport = [&](const std::string& t, const std::vector<std::string>& lines) {
    title = t;
    report = lines;
  };
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  ASSERT_EQ(dlg.tvPlugins->topLevelItemCount(), 3);
  EXPECT_EQ(dlg.stbPanel->text().toStdString(), " Počet modulů: 3");
  QTreeWidgetItem* sync = dlg.tvPlugins->topLevelItem(2);
  EXPECT_EQ(sync->text(0).toStdString(), "Synchronizace");
  EXPECT_EQ(sync->text(1).toStdString(), "1.0");
  EXPECT_EQ(sync->text(2).toStdString(), "Neaktivní");
  EXPECT_FALSE(dlg.Plugins()[2].Active);
  EXPECT_TRUE(dlg.Plugins()[0].Active);
  ClickRow(dlg.tvPlugins, dlg.tvPlugins->topLevelItem(0));
  EXPECT_NE(dlg.mmoInfo->toPlainText().toStdString().find("Předává zprávy mezi klienty"), std::string::npos)
      << dlg.mmoInfo->toPlainText().toStdString();
  ASSERT_TRUE(dlg.btnStatistics->isEnabled());
  QTest::mouseClick(dlg.btnStatistics, Qt::LeftButton);
  EXPECT_EQ(title, "Statistika zásuvných modulů");
  std::string html;
  for (const std::string& l : report) html += l + "\n";
  EXPECT_NE(html.find("<u>Modul:</u>\n<b>&nbsp;&nbsp;Zprávy klientů</b>"), std::string::npos) << html;
  EXPECT_NE(html.find("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;Úspěšná přihlášení:\n&nbsp;&nbsp;1\n"), std::string::npos)
      << html;
  EXPECT_NE(html.find("Připojení klienti:\n<b>&nbsp;&nbsp;1</b>"), std::string::npos) << html;
  EXPECT_TRUE(Own->Errors.empty()) << Own->Errors[0];
}

TEST_F(ServerDialogs, AUserWithoutThePluginsRightGetsAnEmptyDialogAndTheServersRefusal) {
  AddUser("jana", "Heslo-1");
  TSessionClient& jana = Other(apMap);
  ASSERT_TRUE(jana.LogIn("jana", "Heslo-1"));
  TPluginInfoDlg dlg(nullptr, *jana.Asc);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  EXPECT_EQ(dlg.tvPlugins->topLevelItemCount(), 0);
  EXPECT_FALSE(dlg.btnStatistics->isEnabled());
  EXPECT_EQ(dlg.stbPanel->text().toStdString(), " Počet modulů: 0");
  ASSERT_EQ(jana.Errors.size(), 1u);
  EXPECT_EQ(jana.Errors[0].rfind("PluginList: ", 0), 0u);
}

// The documents travel as ANSI texts: the fixtures write letters outside ASCII as references.
TEST(PluginDocuments, ListValuesAndStatisticsBlocksAreReadByTheirRules) {
  std::vector<TPluginRec> plugins;
  ASSERT_TRUE(ParsePluginList("<?xml version=\"1.0\"?><list>"
                              "<a><id>{1}</id><module-name>M1</module-name><version>2.7</version>"
                              "<auto-run>true</auto-run><Status>B&#283;&#382;&#237;</Status><active>nevím</active></a>"
                              "<b><id>{2}</id><module-name>M2</module-name><active>true</active></b></list>",
                              plugins));
  ASSERT_EQ(plugins.size(), 2u);
  EXPECT_FALSE(plugins[0].Active);  // a value that cannot be read
  EXPECT_TRUE(plugins[0].AutoRun);
  EXPECT_EQ(plugins[0].Version.Major, 2);
  EXPECT_EQ(plugins[0].Version.Minor, 7);
  EXPECT_EQ(plugins[0].Status, "Běží");
  EXPECT_TRUE(plugins[1].Active);
  EXPECT_FALSE(plugins[1].AutoRun);  // missing
  EXPECT_FALSE(ParsePluginList("nic", plugins));

  std::vector<std::string> lines;
  ASSERT_TRUE(PluginStatisticsHtml("<?xml version=\"1.0\"?><s><P1 caption=\"Modul &lt;1&gt;\"><x caption=\"Po&#269;et\">5</x>"
                                   "</P1><Pa>7</Pa><P>8</P></s>",
                                   lines));
  const std::vector<std::string> expected = {
      "<h1>Statistika zásuvných modulů</h1>",
      "<p>", "<u>Modul:</u>", "<b>&nbsp;&nbsp;Modul &lt;1&gt;</b>", "</p>",
      "<p>", "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;Počet:", "&nbsp;&nbsp;5", "</p>", "<br>",
      "<p>", "Pa:", "<b>&nbsp;&nbsp;7</b>", "</p>",
      "<p>", "P:", "<b>&nbsp;&nbsp;8</b>", "</p>"};
  EXPECT_EQ(lines, expected);
  EXPECT_FALSE(PluginStatisticsHtml("<s><P1>", lines));
}

TEST_F(ServerDialogs, TheCommandsShowForTheirRightsAndWaitWhileTheProgramIsBusy) {
  TASCActions actions(nullptr);
  std::set<std::string> held;
  bool busy = false;
  int opened = 0;
  actions.Hooks.HasRight = [&](const std::string& r) { return held.count(r) > 0; };
  actions.Hooks.Busy = [&] { return busy; };
  actions.Hooks.ConnectedClients = [&] { ++opened; };
  QAction* clients = actions.Action("actConnectedClients");
  QAction* plugins = actions.Action("actPluginInfo");
  actions.RefreshRights(nullptr);
  actions.UpdateActions();
  EXPECT_FALSE(clients->isVisible());
  EXPECT_FALSE(plugins->isVisible());
  held = {AscRightShowClients.KeyPath};
  actions.RefreshRights(nullptr);
  actions.UpdateActions();
  EXPECT_TRUE(clients->isVisible());
  EXPECT_TRUE(clients->isEnabled());
  EXPECT_FALSE(plugins->isVisible());
  busy = true;
  actions.UpdateActions();
  EXPECT_FALSE(clients->isEnabled());
  // The right is asked again when the command runs.
  held.clear();
  clients->setEnabled(true);
  clients->trigger();
  EXPECT_EQ(opened, 0);
}

}  // namespace
