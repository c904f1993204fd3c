// The users-info administration page driven offscreen: typing a record into the input dialog,
// refusing a duplicate and a bad number, editing (owner and application by kind), deleting after
// the real question, refreshing from the accounts and the file round trip.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>

#include "appserver/accounts/R_Password.h"
#include "appserver/accounts/T_JivAccounts.h"
#include "appserver/admin/F_UsersInfoAdmin.h"
#include "appserver/client/M_AscUsersInfo.h"
#include "appserver/server/S_AppServer.h"
#include "appserver/admin/tests/AdminTestKit.h"
#include "ui/R_Msg.h"

using namespace korvi;

namespace {

// Runs one step on each modal window that comes up, in order; records the message boxes' texts.
class TInfoModalSteps : public QObject {
public:
  explicit TInfoModalSteps(std::vector<std::function<void(QWidget*)>> aSteps) : FSteps(std::move(aSteps)) {
    FTimer.setInterval(20);
    QObject::connect(&FTimer, &QTimer::timeout, this, [this] { Step(); });
    FTimer.start();
  }
  std::size_t Done = 0;
  std::vector<std::string> Texts;

private:
  void Step() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible() || w == FLast || Done >= FSteps.size()) return;
    FLast = w;
    if (auto* box = dynamic_cast<TAniDialog*>(w)) Texts.push_back(box->Text());
    // The step runs after this tick: a step that opens a box of its own (a refused "OK") waits in
    // that box's loop, where this timer must go on ticking.
    auto& step = FSteps[Done++];
    QTimer::singleShot(0, this, [&step, w] { step(w); });
  }
  std::vector<std::function<void(QWidget*)>> FSteps;
  QWidget* FLast = nullptr;
  QTimer FTimer;
};

std::function<void(QWidget*)> InfoPress(const char* aCaption) {
  return [aCaption](QWidget* w) {
    for (QPushButton* b : w->findChildren<QPushButton*>())
      if (b->isVisible() && b->text() == QString::fromUtf8(aCaption)) {
        admintest::Click(b);
        return;
      }
    ADD_FAILURE() << "no button " << aCaption;
  };
}

// Types the text key by key (letters outside ASCII too, as a keyboard layout delivers them).
void InfoKeys(QWidget* aEdit, const QString& aText) {
  for (QChar ch : aText) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(aEdit, &press);
    QApplication::sendEvent(aEdit, &release);
  }
}

// Fills the record dialog with the keyboard: aDowns presses of Down in the kind box, then the texts.
std::function<void(QWidget*)> InfoType(int aDowns, const char* aNumber, const char* aName, const char* aDesc = "") {
  return [=](QWidget* w) {
    auto* dlg = dynamic_cast<TUsersInfoEditDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    for (int i = 0; i < aDowns; ++i) QTest::keyClick(dlg->cmbKind, Qt::Key_Down);
    for (auto [edit, text] : {std::pair{dlg->edtNumber, aNumber}, std::pair{dlg->edtName, aName},
                              std::pair{dlg->edtDescription, aDesc}}) {
      if (!text) continue;
      if (!edit->isReadOnly()) edit->clear();
      InfoKeys(edit, QString::fromUtf8(text));
    }
    admintest::Click(dlg->btnOK);
  };
}

// Shows the page as the active window with the list focused, so that its shortcuts reach it.
void InfoShow(TUsersInfoAdminFrame& aFrame) {
  aFrame.show();
  aFrame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&aFrame));
  aFrame.brwUsersInfo->setFocus();
}

// A shortcut key to the page, active again (a closed box leaves no active window behind).
void InfoKey(TUsersInfoAdminFrame& aFrame, Qt::Key aKey, Qt::KeyboardModifiers aMods = Qt::NoModifier) {
  InfoShow(aFrame);
  QTest::keyClick(aFrame.brwUsersInfo, aKey, aMods);
}

class UsersInfoAdmin : public ::testing::Test {
protected:
  void SetUp() override {
    CreateFirstAccounts(Store, 7, "KORVI", "spravce", 46000);
    Context.Store = &Store;
    Context.AppOwner = 7;
    Context.ActiveUser = MakeAccountID(7, "KORVI", "spravce");
    Context.ServerTime = [] { return 46100.5; };
  }
  const TUsersInfoRec* Find(std::int64_t aKind, std::int64_t aID) {
    FRecords = Info.Records();
    for (const TUsersInfoRec& r : FRecords)
      if (r.Kind == aKind && r.ID == aID) return &r;
    return nullptr;
  }
  TMemoryAccountStore Store;
  TMemoryUsersInfoFile Info;
  TAdminContext Context;
  std::vector<TUsersInfoRec> FRecords;
};

}  // namespace

TEST_F(UsersInfoAdmin, InsertedByHandThenDuplicateRefusedAndEditStampsByKind) {
  TUsersInfoAdminFrame frame(nullptr, Context, &Info, 55);
  InfoShow(frame);
  ASSERT_TRUE(frame.Activate());
  EXPECT_EQ(frame.Caption(), "Informační soubor");
  EXPECT_FALSE(frame.A_ExportUserInfo->isEnabled());  // empty table
  EXPECT_FALSE(frame.A_EditUserInfo->isEnabled());

  {
    // A bad number is refused and the dialog stays; then the firm is typed in properly.
    TInfoModalSteps steps({InfoType(3, "12x", "Zahradnictví"), InfoPress("OK"), InfoType(0, "1234", nullptr),
                           InfoPress("OK")});
    steps.Done = 0;
    frame.A_InsertUserInfo->trigger();
    EXPECT_GE(steps.Done, 3u);
  }
  const TUsersInfoRec* firm = Find(uikOwner, 1234);
  ASSERT_NE(firm, nullptr);
  EXPECT_EQ(firm->Name, "Zahradnictví");
  EXPECT_EQ(firm->Server, 0);  // by hand: no server or owner until edited
  EXPECT_EQ(firm->Owner, 0);
  EXPECT_EQ(firm->AppName, "KORVI");
  EXPECT_DOUBLE_EQ(firm->CreateTime, 46100.5);
  EXPECT_TRUE(frame.A_ExportUserInfo->isEnabled());
  EXPECT_EQ(frame.StatusText(), " Počet záznamů: 1");

  TInfoModalSteps other({InfoType(0, "77", "Jiná osoba")});
  frame.A_InsertUserInfo->trigger();
  {
    TInfoModalSteps dup({InfoType(3, "1234", "Přepis"), InfoPress("OK")});
    frame.A_InsertUserInfo->trigger();
    ASSERT_EQ(dup.Texts.size(), 1u);
    EXPECT_EQ(dup.Texts[0], "Informační záznam už existuje!");
  }
  EXPECT_EQ(Find(uikOwner, 1234)->Name, "Zahradnictví");  // not overwritten
  std::int64_t kind = 0, id = 0;
  ASSERT_TRUE(frame.Focused(kind, id));  // the focus moved to the existing record
  EXPECT_EQ(kind, uikOwner);
  EXPECT_EQ(id, 1234);

  struct TCase {
    std::int64_t Kind, ID;
    std::int64_t Owner;
    const char* AppName;
  } cases[] = {{uikOwner, 1234, 0, ""}, {uikUser, 77, 7, "KORVI"}};
  for (const TCase& c : cases) {
    frame.FocusRecord(c.Kind, c.ID);
    TInfoModalSteps edit({InfoType(0, nullptr, " upraveno")});
    InfoKey(frame, Qt::Key_Return);  // Enter edits
    EXPECT_EQ(edit.Done, 1u);
    const TUsersInfoRec* r = Find(c.Kind, c.ID);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Name, "upraveno");  // typed over the old name, trimmed
    EXPECT_EQ(r->Server, 55);
    EXPECT_EQ(r->Owner, c.Owner);
    EXPECT_EQ(r->AppName, c.AppName);
  }
}

TEST_F(UsersInfoAdmin, DeleteAsksWithKindNumberAndNameAndRemovesTheRecord) {
  TUsersInfoRec r;
  r.Kind = uikServer;
  r.ID = 1234567;
  r.Name = "Hlavní server";
  Info.RecordWrite(r);
  TUsersInfoAdminFrame frame(nullptr, Context, &Info, 55);
  InfoShow(frame);
  frame.Activate();
  frame.FocusRecord(uikServer, 1234567);
  {
    TInfoModalSteps no({InfoPress("Ne")});
    InfoKey(frame, Qt::Key_Delete);
    ASSERT_EQ(no.Texts.size(), 1u);
    EXPECT_EQ(no.Texts[0], "Skutečne odebrat informační záznam:<br>Server č. 1 234 567 - Hlavní server");
  }
  EXPECT_NE(Find(uikServer, 1234567), nullptr);
  {
    TInfoModalSteps yes({InfoPress("Ano")});
    InfoKey(frame, Qt::Key_Delete);
    EXPECT_EQ(yes.Done, 1u);
  }
  EXPECT_EQ(Find(uikServer, 1234567), nullptr);
  EXPECT_EQ(frame.brwUsersInfo->topLevelItemCount(), 0);
}

TEST_F(UsersInfoAdmin, RefreshFromAccountsAndTheFileRoundTrip) {
  TUsersInfoAdminFrame frame(nullptr, Context, &Info, 55);
  InfoShow(frame);
  frame.Activate();
  InfoKey(frame, Qt::Key_R, Qt::ControlModifier);  // Ctrl+R refreshes
  const TUsersInfoRec* admin = Find(uikUser, Context.ActiveUser);
  ASSERT_NE(admin, nullptr);
  EXPECT_EQ(admin->Server, 55);
  EXPECT_EQ(admin->Owner, 7);
  const std::size_t count = Info.Records().size();
  EXPECT_EQ(count, 1u + Store.Groups().size());

  const std::filesystem::path file = std::filesystem::temp_directory_path() / "korvi_users_info_admin.uif";
  std::string proposed;
  frame.OnSaveFile = [&](const std::string& aProposed, std::string& aPath) {
    proposed = aProposed;
    aPath = file.string();
    return true;
  };
  frame.OnOpenFile = [&](std::string& aPath) {
    aPath = file.string();
    return true;
  };
  {
    TInfoModalSteps done({InfoPress("OK")});
    frame.A_ExportUserInfo->trigger();
    ASSERT_EQ(done.Texts.size(), 1u);
    EXPECT_EQ(done.Texts[0], "Export uživatelů úspěšně dokončen.");
  }
  EXPECT_EQ(proposed, "KORVI.uif");
  TMemoryUsersInfoFile other;
  TUsersInfoAdminFrame second(nullptr, Context, &other, 56);
  second.OnOpenFile = frame.OnOpenFile;
  second.Activate();
  {
    TInfoModalSteps done({InfoPress("OK")});
    second.A_ImportUserInfo->trigger();
    ASSERT_EQ(done.Texts.size(), 1u);
    EXPECT_EQ(done.Texts[0], "Import souboru uživatelů úspěšně dokončen.");
  }
  EXPECT_EQ(other.Records().size(), count);
  EXPECT_EQ(second.brwUsersInfo->topLevelItemCount(), static_cast<int>(count));

  // A file of another kind is refused and nothing is written.
  {
    std::ofstream bad(file, std::ios::trunc);
    bad << "<other/>";
  }
  TMemoryUsersInfoFile third;
  TUsersInfoAdminFrame refused(nullptr, Context, &third, 57);
  refused.OnOpenFile = frame.OnOpenFile;
  {
    TInfoModalSteps error({InfoPress("OK")});
    refused.A_ImportUserInfo->trigger();
    ASSERT_EQ(error.Texts.size(), 1u);
    EXPECT_EQ(error.Texts[0], "Nepodařilo se importovat soubor uživatelů!");
  }
  EXPECT_TRUE(third.Records().empty());
  std::filesystem::remove(file);
}

// The page with the accounts out of its reach, over the server's requests: it lists and refreshes
// what the server's own table holds, and a user who is no administrator gets no page.
TEST(UsersInfoAdminOverRequests, ThePageListsAndRefreshesWhatTheServerKeeps) {
  char tmpl[] = "/tmp/korvi-uinfo-XXXXXX";
  const std::string folder = mkdtemp(tmpl);
  TAppServerSettings settings;
  settings.AppName = "KORVI";
  InstallAppServerLibrary(folder, settings, [folder] { return TJivAccountStore::OpenFolder(folder + "/store"); });
  TSilentModeScope silent(true);
  {
    auto login = [](TAsc& aAsc, const std::string& aName, const std::string& aPassword) {
      std::string error;
      EXPECT_TRUE(aAsc.Connect(apMap, "applic", "local", "<dll>", 0, "KORVI", "", error)) << error;
      std::uint32_t id = 0;
      std::uint8_t type = 0;
      std::string msg;
      bool change = false;
      return aAsc.Login(aName, aPassword, "", id, type, msg, change);
    };
    TAsc admin;
    ASSERT_TRUE(login(admin, OsUserOfUid(::geteuid()), ""));  // the first user: an administrator
    IAccountStore& store = InProcessAppServer()->Store();
    TUserAccount jana;
    jana.LoginName = "jana";
    jana.UserID = MakeAccountID(1, "KORVI", "jana");
    jana.HPassword = MovedPasswordMarker();
    store.InsertUser(jana);
    TUserSecret secret;
    secret.UserID = jana.UserID;
    secret.Hash = ScryptHash("Janino heslo 7", TScryptParams{1024, 8, 1});
    store.PutSecret(secret);

    TAscUsersInfoFile remote(admin);
    TAdminContext context;  // no store: the accounts are the server's
    context.ServerTime = [] { return 46100.5; };
    TUsersInfoAdminFrame frame(nullptr, context, &remote, 1);
    ASSERT_TRUE(frame.Activate());
    EXPECT_EQ(frame.brwUsersInfo->topLevelItemCount(), 0);
    frame.RefreshClick();
    // Two users and the three system groups, as the server's own table has them.
    const std::vector<TUsersInfoRec> own = store.UsersInfo()->Records();
    EXPECT_EQ(own.size(), 5u);
    EXPECT_EQ(frame.brwUsersInfo->topLevelItemCount(), static_cast<int>(own.size()));
    EXPECT_EQ(remote.Records(), own);
    EXPECT_EQ(frame.StatusText(), " Počet záznamů: 5");

    TAsc plain;
    ASSERT_TRUE(login(plain, "jana", "Janino heslo 7"));
    TAscUsersInfoFile refused(plain);
    TUsersInfoAdminFrame none(nullptr, context, &refused, 1);
    EXPECT_FALSE(none.Activate());
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
