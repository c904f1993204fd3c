// The account store on the engine through the database contract: what is written is read back
// after the store is opened again, collisions and unknown identifiers are refused, and the
// secrets live in their own folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "appserver/accounts/R_Password.h"
#include "appserver/accounts/R_UsersInfo.h"
#include "appserver/accounts/T_JivAccounts.h"
#include "dbaccess/JIV.h"
#include "dbaccess/JIV_Vizer4.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

using namespace korvi;

namespace {

struct TJivAccountsFolder {
  TJivAccountsFolder() {
    char tmpl[] = "/tmp/korvi-accounts-XXXXXX";
    Path = mkdtemp(tmpl);
  }
  ~TJivAccountsFolder() {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
  std::string Path;
};

}  // namespace

TEST(JivAccounts, UsersGroupsAndSecretsSurviveReopening) {
  TJivAccountsFolder folder;
  std::uint32_t jana = MakeAccountID(1, "KORVI", "jana");
  TUserAccount n1;
  {
    auto store = TJivAccountStore::OpenFolder(folder.Path + "/store");
    ASSERT_TRUE(CreateFirstAccounts(*store, 1, "KORVI", "spravce", 46000.25));
    TUserAccount u;
    u.UserID = jana;
    u.LoginName = "jana";
    u.FullName = "Jana Nováková";
    u.HPassword = PasswordDigest(jana, "Stare heslo");
    u.PasswordsCount = 3;
    u.DaysCount = 90;
    u.AppPlatforms = 0x05;
    u.LastChangePassword = 46000.5;
    store->InsertUser(u);
    // NOVAK1 and NOVAJA share an identifier: the second is refused, as a group of it would be.
    n1.UserID = MakeAccountID(1, "KORVI", "NOVAK1");
    n1.LoginName = "NOVAK1";
    store->InsertUser(n1);
    TUserAccount n2 = n1;
    n2.LoginName = "NOVAJA";
    EXPECT_THROW(store->InsertUser(n2), Exception);
    EXPECT_THROW(store->InsertGroup({n1.UserID, "NOVAJA", ""}), Exception);
    EXPECT_THROW(store->InsertGroup({MakeAccountID(1, "KORVI", "Správci"), "Správci", ""}), Exception);

    u.WrongLoginCount = 2;
    u.HPassword = MovedPasswordMarker();
    store->UpdateUser(u);
    TUserAccount ghost;
    ghost.UserID = 77;
    EXPECT_THROW(store->UpdateUser(ghost), Exception);

    TUserSecret s;
    s.UserID = jana;
    s.Hash = ScryptHash("Nove heslo", TScryptParams{1024, 8, 1});
    s.History = {"scrypt$1$2$3$aa$bb", "scrypt$1$2$3$cc$dd"};
    s.FailedLogins = 3;
    s.LockedUntil = 46001.75;
    store->PutSecret(s);
    s.FailedLogins = 4;
    store->PutSecret(s);  // a second write replaces the first

    std::uint32_t zahradnici = MakeAccountID(1, "KORVI", "Zahradníci");
    store->InsertGroup({zahradnici, "Zahradníci", ""});
    store->UpdateGroup({zahradnici, "Zahradníci", "Údržba zeleně"});
    EXPECT_THROW(store->UpdateGroup({12345, "Nikdo", ""}), Exception);
    store->AddMembership(jana, zahradnici);
    store->AddMembership(jana, zahradnici);  // once is enough
    store->AddMembership(n1.UserID, zahradnici);
    store->WriteRights(jana, "A=True\r\n");
    store->WriteRights(jana, "A=False\r\nB=True\r\n");
  }
  auto store = TJivAccountStore::OpenFolder(folder.Path + "/store");
  EXPECT_EQ(store->Users().size(), 3u);
  ASSERT_EQ(store->Groups().size(), 4u);
  bool described = false;
  for (const TGroupAccount& g : store->Groups()) described |= g.Description == "Údržba zeleně";
  EXPECT_TRUE(described);
  TUserAccount u;
  ASSERT_TRUE(store->FindUser(jana, u));
  EXPECT_EQ(u.FullName, "Jana Nováková");
  EXPECT_EQ(u.HPassword, MovedPasswordMarker());
  EXPECT_EQ(u.WrongLoginCount, 2);
  EXPECT_EQ(u.PasswordsCount, 3);
  EXPECT_EQ(u.DaysCount, 90);
  EXPECT_EQ(u.AppPlatforms, 0x05);
  EXPECT_DOUBLE_EQ(u.LastChangePassword, 46000.5);
  EXPECT_EQ(u.LastLoginTime, 0.0);
  TUserAccount admin;
  ASSERT_TRUE(store->FindUser(MakeAccountID(1, "KORVI", "spravce"), admin));
  EXPECT_TRUE(admin.Administrator);
  EXPECT_TRUE(admin.SystemLogin);
  EXPECT_FALSE(store->FindUser(MakeAccountID(1, "KORVI", "NOVAJA") + 1, u));

  // Membership and rights sets; the first user is a member of the administrators.
  EXPECT_EQ(store->GroupsOf(jana), (std::vector<std::uint32_t>{MakeAccountID(1, "KORVI", "Zahradníci")}));
  EXPECT_EQ(store->GroupsOf(admin.UserID), (std::vector<std::uint32_t>{MakeAccountID(1, "KORVI", "Správci")}));
  EXPECT_TRUE(store->GroupsOf(12345).empty());
  std::uint32_t hoste = MakeAccountID(1, "KORVI", "Hosté");
  store->SetGroupsOf(jana, {hoste});
  EXPECT_EQ(store->GroupsOf(jana), (std::vector<std::uint32_t>{hoste}));
  EXPECT_EQ(store->GroupsOf(n1.UserID).size(), 1u);  // another user's membership stays
  std::string rights;
  ASSERT_TRUE(store->ReadRights(jana, rights));
  EXPECT_EQ(rights, "A=False\r\nB=True\r\n");
  ASSERT_TRUE(store->ReadRights(MakeAccountID(1, "KORVI", "Hosté"), rights));
  EXPECT_EQ(rights, "");
  EXPECT_FALSE(store->ReadRights(12345, rights));

  TUserSecret s;
  ASSERT_TRUE(store->GetSecret(jana, s));
  EXPECT_TRUE(ScryptVerify(s.Hash, "Nove heslo"));
  EXPECT_EQ(s.History, (std::vector<std::string>{"scrypt$1$2$3$aa$bb", "scrypt$1$2$3$cc$dd"}));
  EXPECT_EQ(s.FailedLogins, 4u);
  EXPECT_DOUBLE_EQ(s.LockedUntil, 46001.75);
  EXPECT_FALSE(store->GetSecret(12345, s));

  // The secrets lie in a folder of their own, which only the server's user may enter.
  struct stat st{};
  ASSERT_EQ(::stat((folder.Path + "/store/tajne").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  bool secretsInAccounts = false;
  for (auto& e : std::filesystem::directory_iterator(folder.Path + "/store/ucty"))
    secretsInAccounts |= e.path().filename().string().find("AccountSecrets") != std::string::npos;
  EXPECT_FALSE(secretsInAccounts);
}

TEST(JivAccounts, TheLogInRulesRunOnTheEngineStore) {
  TJivAccountsFolder folder;
  auto store = TJivAccountStore::OpenFolder(folder.Path + "/store");
  std::uint32_t id = MakeAccountID(1, "KORVI", "stary");
  TUserAccount u;
  u.UserID = id;
  u.LoginName = "stary";
  u.HPassword = PasswordDigest(id, "Stare heslo");
  store->InsertUser(u);
  TLoginService login(*store, 1, "KORVI");
  TLoginRequest q;
  q.UserName = "stary";
  q.Password = "Stare heslo";
  EXPECT_EQ(login.Login(q, 46000).UserId, id);
  TUserSecret s;
  ASSERT_TRUE(store->GetSecret(id, s));
  EXPECT_TRUE(ScryptVerify(s.Hash, "Stare heslo"));
  ASSERT_TRUE(store->FindUser(id, u));
  EXPECT_EQ(u.HPassword, MovedPasswordMarker());
  q.Password = "spatne";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(login.Login(q, 46000).UserId, 0u);
  // Counted in the store; the wait of a guesser is the server's, per address.
  ASSERT_TRUE(store->GetSecret(id, s));
  EXPECT_EQ(s.FailedLogins, 5u);
  q.Password = "Stare heslo";
  EXPECT_EQ(login.Login(q, 46000 + 1.0 / 1440).UserId, id);
  ASSERT_TRUE(store->GetSecret(id, s));
  EXPECT_EQ(s.FailedLogins, 0u);
}

TEST(JivAccounts, AFailedTransactionLeavesNoneOfItsWrites) {
  TJivAccountsFolder folder;
  auto store = TJivAccountStore::OpenFolder(folder.Path + "/store");
  CreateFirstAccounts(*store, 1, "KORVI", "spravce", 46000);
  std::uint32_t petr = MakeAccountID(1, "KORVI", "petr");
  std::uint32_t users = MakeAccountID(1, "KORVI", "Uživatelé");
  EXPECT_THROW(store->InTransaction([&] {
    TUserAccount u;
    u.UserID = petr;
    u.LoginName = "petr";
    store->InsertUser(u);
    store->SetGroupsOf(petr, {users});
    store->WriteRights(petr, "A=True\r\n");
    throw Exception("přerušeno");
  }),
               Exception);
  TUserAccount u;
  EXPECT_FALSE(store->FindUser(petr, u));
  EXPECT_TRUE(store->GroupsOf(petr).empty());
  std::string rights;
  EXPECT_FALSE(store->ReadRights(petr, rights));
  store->InTransaction([&] {
    TUserAccount v;
    v.UserID = petr;
    v.LoginName = "petr";
    store->InsertUser(v);
    store->SetGroupsOf(petr, {users});
  });
  EXPECT_TRUE(store->FindUser(petr, u));
  EXPECT_EQ(store->GroupsOf(petr), (std::vector<std::uint32_t>{users}));
}

// A group's history stamps: written with the group, the creation stamp never moved by a later
// save nor by a failed one; a store made before the stamps keeps its groups and takes them.
TEST(JivAccounts, GroupHistoryStampsAndAnOlderGroupsTable) {
  TJivAccountsFolder folder;
  const std::string path = folder.Path + "/store";
  const std::uint32_t old = MakeAccountID(1, "KORVI", "Sadaři");
  {
    // "Groups" as older stores made it: no stamps, version 0.0.
    RegisterJivVizer4();
    std::filesystem::create_directories(path + "/ucty");
    Ref<TjivManager> mgr = MakeRef<TjivManager>();
    TjivSessionConfig cfg;
    cfg.Name = "ucty";
    cfg.DBType = stVizer4;
    cfg.ConnType = ctLocalServer;
    ASSERT_TRUE(mgr->SessionAdd(cfg));
    ASSERT_TRUE(mgr->SessionOpen("ucty")->DatabaseCreate("UCTY", {TVariant(path + "/ucty")}));
    TjivTableInfo info;
    info.AppName = "Korvi";
    Ref<IjivTable> t = mgr->TableOpen(
        "ucty", "UCTY", "Groups", "",
        MakeJivFields({TjivField::Make("GroupID", "", jivWord32, 0, fmData, ""),
                       TjivField::Make("Name", "", jivUniString, 64, fmData, ""),
                       TjivField::Make("Description", "", jivUniString, 100, fmData, "")}),
        MakeJivIndices({TjivIndex::Make("PK", "GroupID", "", true, true, false, false)}), info, {ooCanCreate}, nullptr,
        nullptr);
    ASSERT_TRUE(t);
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
    t->SetValue(rec.data(), "GroupID", TjivValue(static_cast<std::int64_t>(old)));
    t->SetValue(rec.data(), "Name", TjivValue(std::string("Sadaři")));
    t->SetValue(rec.data(), "Description", TjivValue(std::string("Ovocné sady")));
    ASSERT_TRUE(t->RecordAdd(rec.data()));
    t->RecordNull(rec.data());
    t->Close();
  }
  const std::uint32_t admin = MakeAccountID(1, "KORVI", "spravce"), jana = MakeAccountID(1, "KORVI", "jana");
  const std::uint32_t fresh = MakeAccountID(1, "KORVI", "Zahradníci");
  auto find = [](IAccountStore& aStore, std::uint32_t aID) {
    for (const TGroupAccount& g : aStore.Groups())
      if (g.GroupID == aID) return g;
    ADD_FAILURE() << "no group " << aID;
    return TGroupAccount();
  };
  {
    auto store = TJivAccountStore::OpenFolder(path);
    TGroupAccount g = find(*store, old);
    EXPECT_EQ(g.Name, "Sadaři");
    EXPECT_EQ(g.Description, "Ovocné sady");
    EXPECT_EQ(g.CreationTime, 0.0);
    EXPECT_EQ(g.CreationUser, 0u);
    // Its first save stamps the change; its creation stays unknown.
    g.Description = "Sady";
    g.CreationTime = 46100;
    g.CreationUser = jana;
    g.UpdateTime = 46100.5;
    g.UpdateUser = admin;
    store->UpdateGroup(g);

    TGroupAccount n{fresh, "Zahradníci", ""};
    n.CreationTime = n.UpdateTime = 46000.25;
    n.CreationUser = n.UpdateUser = admin;
    store->InsertGroup(n);
    n.CreationTime = 46200;  // a save cannot rewrite when and by whom it was made
    n.CreationUser = jana;
    n.UpdateTime = 46200;
    n.UpdateUser = jana;
    store->UpdateGroup(n);
    // A save that fails leaves the stamps of the last one.
    n.UpdateTime = 46300;
    n.UpdateUser = admin;
    EXPECT_THROW(store->InTransaction([&] {
      store->UpdateGroup(n);
      throw Exception("přerušeno");
    }),
                 Exception);
  }
  auto store = TJivAccountStore::OpenFolder(path);
  const TGroupAccount g = find(*store, old);
  EXPECT_EQ(g.Description, "Sady");
  EXPECT_EQ(g.CreationTime, 0.0);
  EXPECT_EQ(g.CreationUser, 0u);
  EXPECT_DOUBLE_EQ(g.UpdateTime, 46100.5);
  EXPECT_EQ(g.UpdateUser, admin);
  const TGroupAccount n = find(*store, fresh);
  EXPECT_DOUBLE_EQ(n.CreationTime, 46000.25);
  EXPECT_EQ(n.CreationUser, admin);
  EXPECT_DOUBLE_EQ(n.UpdateTime, 46200);
  EXPECT_EQ(n.UpdateUser, jana);
}

TEST(JivAccounts, JournalLinesOfOneMomentMoveOnByAMillisecond) {
  TJivAccountsFolder folder;
  auto store = TJivAccountStore::OpenFolder(folder.Path + "/store");
  TDateTime t = EncodeDateTime(2026, 12, 14, 9, 30, 15, 250);
  TUsersLogRec r;
  r.DateTime = t;
  r.Msg = "přihlášení uživatele jana";
  r.UserId = 7;
  r.IpAddress = "10.0.0.1";
  r.ComputerName = "PRACOVNA";
  TDateTime a = store->AppendLog(r);
  r.Msg = "odhlášení uživatele jana";
  TDateTime b = store->AppendLog(r);
  TDateTime c = store->AppendLog(r);
  EXPECT_EQ(LogMilliseconds(a), LogMilliseconds(t));
  EXPECT_EQ(LogMilliseconds(b), LogMilliseconds(t) + 1);
  EXPECT_EQ(LogMilliseconds(c), LogMilliseconds(t) + 2);
  std::vector<TUsersLogRec> log = store->ReadLog();
  ASSERT_EQ(log.size(), 3u);
  int found = 0;
  for (const TUsersLogRec& l : log) {
    found += l.Msg == "přihlášení uživatele jana" && l.UserId == 7 && l.ComputerName == "PRACOVNA";
    EXPECT_EQ(l.IpAddress, "10.0.0.1");
  }
  EXPECT_EQ(found, 1);

  TMemoryAccountStore memory;
  EXPECT_EQ(LogMilliseconds(memory.AppendLog(r)), LogMilliseconds(t));
  EXPECT_EQ(LogMilliseconds(memory.AppendLog(r)), LogMilliseconds(t) + 1);
}

TEST(JivAccounts, KeyValuesSurviveReopeningAndOverlongKeysAreRefused) {
  TJivAccountsFolder folder;
  {
    auto store = TJivAccountStore::OpenFolder(folder.Path + "/store");
    store->PutKeyValue("MAPA\\POSLEDNI", "Brno-střed");
    store->PutKeyValue("KORVI\\AUTOGAINRIGHTS", "Ano");
    store->PutKeyValue("MAPA\\POSLEDNI", "Líšeň");  // replaced, not added
    store->PutKeyValue("PRAZDNA", "");
    EXPECT_THROW(store->PutKeyValue(std::string(251, 'K'), "x"), Exception);
    EXPECT_THROW(store->PutKeyValue("", "x"), Exception);
  }
  auto store = TJivAccountStore::OpenFolder(folder.Path + "/store");
  const std::map<std::string, std::string> expected{
      {"KORVI\\AUTOGAINRIGHTS", "Ano"}, {"MAPA\\POSLEDNI", "Líšeň"}, {"PRAZDNA", ""}};
  EXPECT_EQ(store->KeyValues(), expected);
}

// A group goes with its memberships and its rights set, on both stores; the other groups, their
// members and rights stay.
TEST(JivAccounts, RemovingAGroupTakesItsMembershipsAndRightsWithIt) {
  TJivAccountsFolder folder;
  auto engine = TJivAccountStore::OpenFolder(folder.Path + "/store");
  TMemoryAccountStore memory;
  for (IAccountStore* store : std::initializer_list<IAccountStore*>{engine.get(), &memory}) {
    const std::uint32_t a = MakeAccountID(1, "KORVI", "Zahradníci"), b = MakeAccountID(1, "KORVI", "Dohled");
    const std::uint32_t jana = MakeAccountID(1, "KORVI", "jana"), petr = MakeAccountID(1, "KORVI", "petr");
    store->InsertGroup({a, "Zahradníci", ""});
    store->InsertGroup({b, "Dohled", ""});
    for (std::uint32_t u : {jana, petr}) {
      TUserAccount acc;
      acc.UserID = u;
      acc.LoginName = u == jana ? "jana" : "petr";
      store->InsertUser(acc);
    }
    store->SetGroupsOf(jana, {a, b});
    store->SetGroupsOf(petr, {a});
    store->WriteRights(a, "X=True\r\n");
    store->WriteRights(b, "Y=True\r\n");
    store->InTransaction([&] { store->DeleteGroup(a); });
    EXPECT_EQ(store->Groups().size(), 1u);
    EXPECT_EQ(store->GroupsOf(jana), std::vector<std::uint32_t>{b});
    EXPECT_TRUE(store->GroupsOf(petr).empty());
    std::string text;
    EXPECT_FALSE(store->ReadRights(a, text));
    EXPECT_TRUE(store->ReadRights(b, text));
    EXPECT_EQ(text, "Y=True\r\n");
    EXPECT_FALSE(store->IdentifierTaken(a));
    EXPECT_THROW(store->DeleteGroup(a), std::exception);
  }
}

TEST(JivAccounts, TheUsersInfoTableKeepsItsRecordsByKindAndNumber) {
  TJivAccountsFolder folder;
  TUsersInfoRec server;
  server.Kind = uikServer;
  server.ID = 5000000000LL;  // past 32 bits
  server.Name = "Server radnice";
  server.Owner = 7;
  server.CreateTime = 46000.5;
  TUsersInfoRec user;
  user.Kind = uikUser;
  user.ID = 5000000000LL;  // the same number, another kind
  user.Name = "Jana Nováková";
  user.AppName = "KORVI";
  user.DeleteTime = 46001.25;
  {
    auto store = TJivAccountStore::OpenFolder(folder.Path + "/store");
    IUsersInfoFile* info = store->UsersInfo();
    ASSERT_NE(info, nullptr);
    info->RecordWrite(server);
    info->RecordWrite(user);
    user.Description = "Odbor životního prostředí";
    info->RecordWrite(user);  // replaces the record of its kind and number
  }
  auto store = TJivAccountStore::OpenFolder(folder.Path + "/store");
  IUsersInfoFile* info = store->UsersInfo();
  std::vector<TUsersInfoRec> all = info->Records();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].Kind, uikUser);
  EXPECT_EQ(all[0].Description, "Odbor životního prostředí");
  EXPECT_DOUBLE_EQ(all[0].DeleteTime, 46001.25);
  EXPECT_EQ(all[0].CreateTime, 0);
  EXPECT_EQ(all[1].Name, "Server radnice");
  EXPECT_EQ(all[1].ID, 5000000000LL);
  EXPECT_EQ(all[1].Owner, 7);
  EXPECT_TRUE(info->RecordExists(uikServer, 5000000000LL));
  info->RecordDelete(uikServer, 5000000000LL);
  EXPECT_FALSE(info->RecordExists(uikServer, 5000000000LL));
  EXPECT_TRUE(info->RecordExists(uikUser, 5000000000LL));
}

// Clearing a password writes the user's row (accounts database) and the secret (the secrets'
// database): a failure of either commit leaves both as they were, and the old password still
// logs in; without a failure both change.
TEST(JivAccounts, AClearedPasswordIsWrittenInBothDatabasesOrInNeither) {
  TJivAccountsFolder folder;
  auto store = TJivAccountStore::OpenFolder(folder.Path + "/store");
  CreateFirstAccounts(*store, 1, "KORVI", "spravce", 46000);
  const std::uint32_t jana = MakeAccountID(1, "KORVI", "jana");
  TUserAccount u;
  u.UserID = jana;
  u.LoginName = "jana";
  u.HPassword = MovedPasswordMarker();
  store->InsertUser(u);
  TUserSecret s;
  s.UserID = jana;
  s.Hash = ScryptHash("Heslo-123", TScryptParams{1024, 8, 1});
  store->PutSecret(s);
  TLoginService login(*store, 1, "KORVI");
  auto logsIn = [&](const std::string& aPassword) {
    TLoginRequest q;
    q.UserName = "jana";
    q.Password = aPassword;
    return login.Login(q, 46001).UserId == jana;
  };
  for (const char* failing : {"UCTY", "TAJNE"}) {
    SCOPED_TRACE(failing);
    store->BeforeCommit = [failing](const std::string& aDatabase) {
      if (SameText(aDatabase, failing)) throw Exception("zápis selhal");
    };
    EXPECT_THROW(ClearPassword(*store, jana), Exception);
    store->BeforeCommit = nullptr;
    TUserAccount now;
    ASSERT_TRUE(store->FindUser(jana, now));
    EXPECT_EQ(now.HPassword, MovedPasswordMarker());
    EXPECT_FALSE(now.ChangePassword);
    TUserSecret kept;
    ASSERT_TRUE(store->GetSecret(jana, kept));
    EXPECT_EQ(kept.Hash, s.Hash);
    EXPECT_TRUE(kept.History.empty());
    EXPECT_TRUE(logsIn("Heslo-123"));
  }
  ClearPassword(*store, jana);
  EXPECT_FALSE(logsIn("Heslo-123"));
  TUserAccount cleared;
  ASSERT_TRUE(store->FindUser(jana, cleared));
  EXPECT_TRUE(cleared.ChangePassword);
  TUserSecret after;
  ASSERT_TRUE(store->GetSecret(jana, after));
  EXPECT_TRUE(after.Hash.empty());
  ASSERT_EQ(after.History.size(), 1u);
  EXPECT_EQ(after.History[0], s.Hash);
}

// A process that ends between the two commits of a cleared password (the secrets' on disk, the
// accounts' not) leaves the two databases apart; the next opening writes the secret back, so that
// the account and its secret agree again and the old password logs in. A key value of the store's
// own is neither listed nor taken from a client.
TEST(JivAccounts, AnEndBetweenTheTwoCommitsIsSettledAtTheNextOpening) {
  TJivAccountsFolder folder;
  const std::string path = folder.Path + "/store";
  const std::uint32_t jana = MakeAccountID(1, "KORVI", "jana");
  TUserSecret s;
  {
    auto store = TJivAccountStore::OpenFolder(path);
    CreateFirstAccounts(*store, 1, "KORVI", "spravce", 46000);
    TUserAccount u;
    u.UserID = jana;
    u.LoginName = "jana";
    u.HPassword = MovedPasswordMarker();
    store->InsertUser(u);
    s.UserID = jana;
    s.Hash = ScryptHash("Heslo-123", TScryptParams{1024, 8, 1});
    store->PutSecret(s);
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    try {
      auto store = TJivAccountStore::OpenFolder(path);
      store->BeforeCommit = [](const std::string& aDatabase) {
        if (SameText(aDatabase, "UCTY")) ::_exit(0);
      };
      ClearPassword(*store, jana);
    } catch (...) {
    }
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the child did not reach the accounts' commit";
  auto store = TJivAccountStore::OpenFolder(path);
  TUserAccount now;
  ASSERT_TRUE(store->FindUser(jana, now));
  EXPECT_EQ(now.HPassword, MovedPasswordMarker());
  EXPECT_FALSE(now.ChangePassword);
  TUserSecret kept;
  ASSERT_TRUE(store->GetSecret(jana, kept));
  EXPECT_EQ(kept.Hash, s.Hash) << "the secret the secrets' commit cleared is back";
  EXPECT_TRUE(kept.History.empty());
  TLoginService login(*store, 1, "KORVI");
  TLoginRequest q;
  q.UserName = "jana";
  q.Password = "Heslo-123";
  EXPECT_EQ(login.Login(q, 46001).UserId, jana);
  // Whole transactions leave nothing to settle: a cleared password stays cleared.
  ClearPassword(*store, jana);
  store.reset();
  store = TJivAccountStore::OpenFolder(path);
  TUserSecret after;
  ASSERT_TRUE(store->GetSecret(jana, after));
  EXPECT_TRUE(after.Hash.empty());
  for (const auto& [name, value] : store->KeyValues()) EXPECT_NE(name.rfind('~', 0), 0u) << name;
  EXPECT_THROW(store->PutKeyValue("~transakce-hesel", "x"), Exception);
}
