// Password hashes against the openssl and md5sum commands, account identifiers, and the log-in
// rules: wrong passwords and the lock, forced and expired passwords, history, the older digest
// moved once, empty passwords, platforms and the log-in by the operating-system account.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "appserver/accounts/R_Password.h"
#include "appserver/accounts/T_Accounts.h"
#include "rtl/CodePage.h"
#include "rtl/Exceptions.h"

using namespace korvi;

namespace {

// Runs a command and gives its standard output.
std::string AccountsRun(const std::string& aCommand) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(aCommand.c_str(), "r"), pclose);
  if (!p) return out;
  std::array<char, 512> buf;
  while (fgets(buf.data(), buf.size(), p.get())) out += buf.data();
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string AccountsHex(const std::string& aBytes) {
  static const char* d = "0123456789abcdef";
  std::string r;
  for (unsigned char c : aBytes) {
    r += d[c >> 4];
    r += d[c & 15];
  }
  return r;
}

}  // namespace

TEST(Passwords, ScryptEqualsTheOpensslKdfAndVerifies) {
  if (AccountsRun("command -v openssl").empty()) GTEST_SKIP() << "openssl command missing";
  TScryptParams p{1024, 8, 1};
  for (std::string pwd : {"Tajné heslo 1", "", "x"}) {
    std::string stored = ScryptHashWithSalt(pwd, "00112233445566778899aabbccddeeff", p);
    std::string key = stored.substr(stored.rfind('$') + 1);
    std::string cmd = "openssl kdf -keylen 32 -kdfopt hexpass:" + AccountsHex(pwd) +
                      " -kdfopt hexsalt:00112233445566778899aabbccddeeff -kdfopt n:1024 -kdfopt r:8 -kdfopt p:1 SCRYPT";
    if (pwd.empty()) cmd = "openssl kdf -keylen 32 -kdfopt pass: -kdfopt hexsalt:00112233445566778899aabbccddeeff "
                           "-kdfopt n:1024 -kdfopt r:8 -kdfopt p:1 SCRYPT";
    std::string want = AccountsRun(cmd);
    std::string plain;
    for (char c : want)
      if (c != ':') plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(key, plain) << pwd;
    EXPECT_TRUE(ScryptVerify(stored, pwd));
    EXPECT_FALSE(ScryptVerify(stored, pwd + "!"));
  }
  // Every hash has its own salt.
  EXPECT_NE(ScryptHash("a", p), ScryptHash("a", p));
  // Stored texts that are not ours, or that would make the server work for ever, are refused.
  for (const char* bad : {"", "scrypt$1024$8$1$00$", "scrypt$1000$8$1$0011$" "00000000000000000000000000000000"
                          "00000000000000000000000000000000", "scrypt$4294967296$8$1$0011$00",
                          "pbkdf2$1$2$3$4$5", "scrypt$1024$8$1$zz$00"})
    EXPECT_FALSE(ScryptVerify(bad, "a")) << bad;
}

TEST(Passwords, TheOlderDigestIsTheMd5OfTheWindows1250Text) {
  if (AccountsRun("command -v md5sum").empty()) GTEST_SKIP() << "md5sum missing";
  char path[] = "/tmp/korvi-digest-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  for (std::string pwd : {"Žluťoučký kůň", ""}) {
    std::ofstream(path, std::ios::binary) << Utf8ToCp1250("257310273\\" + pwd);
    std::string want = AccountsRun(std::string("md5sum ") + path + " | cut -d' ' -f1");
    EXPECT_EQ(PasswordDigest(257310273, pwd), want);
    EXPECT_TRUE(IsPasswordDigest(PasswordDigest(1, pwd)));
  }
  unlink(path);
  EXPECT_EQ(MovedPasswordMarker().size(), 32u);
  EXPECT_FALSE(IsPasswordDigest(MovedPasswordMarker()));
}

TEST(Accounts, IdentifiersAreTheElfHashAndCollisionsAreRefused) {
  EXPECT_EQ(MakeAccountID(1, "korvi", "novak1"), 0x0F54E241u);
  EXPECT_EQ(MakeAccountID(1, "KORVI", "NOVAJA"), 0x0F54E241u);
  EXPECT_EQ(MakeAccountID(0, "KORVI", "NOVAK1"), 0x0F84E241u);
  TMemoryAccountStore store;
  TUserAccount a;
  a.UserID = MakeAccountID(1, "KORVI", "NOVAK1");
  a.LoginName = "NOVAK1";
  store.InsertUser(a);
  TUserAccount b = a;
  b.LoginName = "NOVAJA";
  EXPECT_THROW(store.InsertUser(b), Exception);
  // A group may not take a user's identifier either, nor the other way round.
  EXPECT_THROW(store.InsertGroup({a.UserID, "NOVAJA", ""}), Exception);
  TUserAccount u;
  ASSERT_TRUE(store.FindUser(a.UserID, u));
  EXPECT_EQ(u.LoginName, "NOVAK1");
  // An update names its account by identifier: an unknown one is refused, none is made.
  TUserAccount ghost;
  ghost.UserID = 42;
  EXPECT_THROW(store.UpdateUser(ghost), Exception);
  EXPECT_FALSE(store.FindUser(42, u));
}

TEST(Accounts, AnEmptyStoreGetsTheSystemGroupsAndTheOperatingSystemAccount) {
  TMemoryAccountStore store;
  ASSERT_TRUE(CreateFirstAccounts(store, 1, "KORVI", "spravce", 46000));
  EXPECT_FALSE(CreateFirstAccounts(store, 1, "KORVI", "jiny", 46000));
  ASSERT_EQ(store.Groups().size(), 3u);
  EXPECT_TRUE(store.IdentifierTaken(MakeAccountID(1, "KORVI", "Správci")));
  ASSERT_EQ(store.Users().size(), 1u);
  TUserAccount u = store.Users()[0];
  EXPECT_EQ(u.LoginName, "spravce");
  EXPECT_TRUE(u.Administrator);
  EXPECT_TRUE(u.SystemLogin);
  EXPECT_FALSE(IsPasswordDigest(u.HPassword));
}

class LoginRules : public ::testing::Test {
protected:
  static constexpr TDateTime kNow = 46000.5;
  void SetUp() override {
    Service = std::make_unique<TLoginService>(Store, 1, "KORVI");
    Add("jana", [](TUserAccount&) {}, "Heslo-123");
  }
  // A user with a password in the server's store (none when aPassword is null).
  std::uint32_t Add(const std::string& aName, const std::function<void(TUserAccount&)>& aSetup,
                    const char* aPassword) {
    TUserAccount u;
    u.LoginName = aName;
    u.UserID = MakeAccountID(1, "KORVI", aName);
    u.HPassword = MovedPasswordMarker();
    u.LastChangePassword = kNow - 1;
    aSetup(u);
    Store.InsertUser(u);
    if (aPassword) {
      TUserSecret s;
      s.UserID = u.UserID;
      s.Hash = ScryptHash(aPassword, TScryptParams{1024, 8, 1});
      Store.PutSecret(s);
    }
    return u.UserID;
  }
  TLoginResult Login(const std::string& aName, const std::string& aPassword, const std::string& aNew = "",
                     TDateTime aAt = kNow, std::uint8_t aPlatform = 0) {
    TLoginRequest q;
    q.UserName = aName;
    q.Password = aPassword;
    q.NewPassword = aNew;
    q.Platform = aPlatform;
    q.OsUser = OsUser;
    q.OsUserVerified = OsVerified;
    return Service->Login(q, aAt);
  }
  TUserAccount User(const std::string& aName) {
    TUserAccount u;
    Store.FindUser(MakeAccountID(1, "KORVI", aName), u);
    return u;
  }
  TMemoryAccountStore Store;
  std::unique_ptr<TLoginService> Service;
  std::string OsUser;
  bool OsVerified = false;
};

TEST_F(LoginRules, RightAndWrongPasswordsAndUnknownUsersAnswerAlike) {
  TLoginResult ok = Login("JANA", "Heslo-123");
  EXPECT_EQ(ok.UserId, MakeAccountID(1, "KORVI", "jana"));
  EXPECT_EQ(ok.StateType, 3);
  EXPECT_EQ(User("jana").LastLoginTime, kNow);
  TLoginResult wrong = Login("jana", "heslo-123");
  TLoginResult nobody = Login("pavel", "Heslo-123");
  EXPECT_EQ(wrong.UserId, 0u);
  EXPECT_EQ(nobody.UserId, 0u);
  EXPECT_EQ(wrong.StateMsg, nobody.StateMsg);  // nothing tells which names exist
  EXPECT_EQ(wrong.StateType, 1);
  EXPECT_EQ(User("jana").WrongLoginCount, 1);
}

// Wrong passwords are counted on the account but lock nobody out: the wait a guesser earns is
// the server's, for the guesser's address (a lock of the account would keep its user out from
// everywhere). A lock stored by an older server is still honoured until it ends.
TEST_F(LoginRules, WrongPasswordsAreCountedButLockNobodyOut) {
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Login("jana", "spatne").UserId, 0u);
  EXPECT_EQ(User("jana").WrongLoginCount, 7);
  TLoginResult right = Login("jana", "Heslo-123", "", kNow + 1.0 / 1440);
  EXPECT_NE(right.UserId, 0u) << right.StateMsg;
  EXPECT_TRUE(right.Verified);
  EXPECT_EQ(User("jana").WrongLoginCount, 0);
  TUserSecret s;
  ASSERT_TRUE(Store.GetSecret(User("jana").UserID, s));
  EXPECT_EQ(s.FailedLogins, 0u);
  s.LockedUntil = kNow + 15.0 / 1440;
  Store.PutSecret(s);
  TLoginResult locked = Login("jana", "Heslo-123", "", kNow + 1.0 / 1440);
  EXPECT_EQ(locked.UserId, 0u);
  EXPECT_FALSE(locked.Verified);
  EXPECT_NE(locked.StateMsg.find("zablokován"), std::string::npos);
  EXPECT_NE(Login("jana", "Heslo-123", "", kNow + 15.1 / 1440).UserId, 0u);
}

// Every refusal costs one hash of the parameters new hashes get, whether the name is unknown,
// the account locked, the platform refused or only the password wrong; a stored older digest is
// compared after the same work.
TEST_F(LoginRules, EveryRefusalCostsTheSameHash) {
  Store.PutSecret([&] {
    TUserSecret s;
    s.UserID = User("jana").UserID;
    s.Hash = ScryptHash("Heslo-123");  // the parameters every new hash gets
    return s;
  }());
  Add("zamceny", [](TUserAccount& u) { u.AccountLock = true; }, "Heslo-1");
  Add("mapa", [](TUserAccount& u) { u.AppPlatforms = 1u << 0; }, "Heslo-1");
  Add("stary", [](TUserAccount& u) { u.HPassword = PasswordDigest(u.UserID, "Stare heslo"); }, nullptr);
  // The first refusal of the process makes the dummy hash: made here, before the hashes are watched.
  EXPECT_EQ(Login("nikdo", "x").UserId, 0u);
  std::vector<std::uint64_t> hashed;
  SetScryptHook([&](std::uint64_t aN) { hashed.push_back(aN); });
  struct Case {
    const char* Name;
    std::string User, Password;
    std::uint8_t Platform;
  } cases[] = {
      {"wrong password", "jana", "spatne", 0},
      {"unknown name", "nikdo", "spatne", 0},
      {"empty name", "", "", 0},
      {"locked account", "zamceny", "Heslo-1", 0},
      {"refused platform", "mapa", "Heslo-1", 1},
      {"older digest, wrong", "stary", "jine", 0},
  };
  const std::uint64_t want = TScryptParams().N;
  for (const Case& c : cases) {
    hashed.clear();
    EXPECT_EQ(Login(c.User, c.Password, "", kNow, c.Platform).UserId, 0u) << c.Name;
    EXPECT_EQ(hashed, std::vector<std::uint64_t>{want}) << c.Name;
  }
  SetScryptHook(nullptr);
}

TEST_F(LoginRules, ForcedAndExpiredPasswordsMustBeChangedAndTheHistoryIsKept) {
  Add("petr", [](TUserAccount& u) {
    u.ChangePassword = true;
    u.PasswordsCount = 2;
    u.ForcedPasswordLength = 6;
  }, "Prvni-1");
  TLoginResult ask = Login("petr", "Prvni-1");
  EXPECT_EQ(ask.UserId, 0u);
  EXPECT_TRUE(ask.ChangePassword);
  EXPECT_EQ(ask.StateType, 2);
  struct Case {
    const char* New;
    bool Accepted;
  } cases[] = {{"kratk", false}, {"Prvni-1", false}, {"Druhe-2", true}};
  for (const Case& c : cases) {
    TLoginResult r = Login("petr", "Prvni-1", c.New);
    EXPECT_EQ(r.UserId != 0, c.Accepted) << c.New << ": " << r.StateMsg;
  }
  EXPECT_FALSE(User("petr").ChangePassword);
  EXPECT_EQ(User("petr").LastChangePassword, kNow);
  EXPECT_EQ(Login("petr", "Prvni-1").UserId, 0u);
  EXPECT_NE(Login("petr", "Druhe-2").UserId, 0u);
  // The previous password is in the history: it may not come back.
  EXPECT_EQ(Login("petr", "Druhe-2", "Prvni-1").UserId, 0u);
  EXPECT_NE(Login("petr", "Druhe-2", "Treti-3").UserId, 0u);

  Add("eva", [](TUserAccount& u) { u.DaysCount = 30; }, "Evino-heslo");
  EXPECT_NE(Login("eva", "Evino-heslo", "", kNow + 28).UserId, 0u);
  TLoginResult expired = Login("eva", "Evino-heslo", "", kNow + 30);
  EXPECT_EQ(expired.UserId, 0u);
  EXPECT_TRUE(expired.ChangePassword);
  EXPECT_NE(Login("eva", "Evino-heslo", "Nove-heslo", kNow + 30).UserId, 0u);
}

TEST_F(LoginRules, TheOlderDigestIsAcceptedOnceAndMovedAnEmptyOneOnlySetsAPassword) {
  std::uint32_t id = Add("stary", [](TUserAccount& u) {
    u.HPassword = PasswordDigest(u.UserID, "Stare heslo");
  }, nullptr);
  EXPECT_EQ(Login("stary", "jine").UserId, 0u);
  EXPECT_EQ(Login("stary", "Stare heslo").UserId, id);
  EXPECT_EQ(User("stary").HPassword, MovedPasswordMarker());
  TUserSecret s;
  ASSERT_TRUE(Store.GetSecret(id, s));
  EXPECT_TRUE(ScryptVerify(s.Hash, "Stare heslo"));
  EXPECT_EQ(Login("stary", "Stare heslo").UserId, id);

  Add("novy", [](TUserAccount& u) { u.HPassword = PasswordDigest(u.UserID, ""); }, nullptr);
  TLoginResult empty = Login("novy", "");
  EXPECT_EQ(empty.UserId, 0u);
  EXPECT_TRUE(empty.ChangePassword);
  EXPECT_EQ(Login("novy", "cokoli", "Nove-1").UserId, 0u);
  EXPECT_NE(Login("novy", "", "Nove-1").UserId, 0u);
  EXPECT_EQ(Login("novy", "").UserId, 0u);
  EXPECT_NE(Login("novy", "Nove-1").UserId, 0u);
}

TEST_F(LoginRules, LockedAccountsAndPlatformsAreRefused) {
  Add("zamceny", [](TUserAccount& u) { u.AccountLock = true; }, "Heslo-1");
  Add("mapa", [](TUserAccount& u) { u.AppPlatforms = 1u << 0; }, "Heslo-1");
  EXPECT_EQ(Login("zamceny", "Heslo-1").UserId, 0u);
  EXPECT_NE(Login("mapa", "Heslo-1", "", kNow, 0).UserId, 0u);
  TLoginResult web = Login("mapa", "Heslo-1", "", kNow, 1);
  EXPECT_EQ(web.UserId, 0u);
  EXPECT_NE(web.StateMsg.find("platformy"), std::string::npos);
}

TEST_F(LoginRules, TheOperatingSystemAccountCountsOnlyWhereTheServerKnowsThePeer) {
  std::uint32_t id = Add("honza", [](TUserAccount& u) { u.SystemLogin = true; }, nullptr);
  OsUser = "honza";
  OsVerified = false;  // over TCP: the client's word is all the server has
  EXPECT_EQ(Login("honza", "").UserId, 0u);
  OsVerified = true;
  EXPECT_EQ(Login("honza", "").UserId, id);
  OsUser = "jiny";
  EXPECT_EQ(Login("honza", "").UserId, 0u);
}

TEST_F(LoginRules, AClearedPasswordOnlyLetsTheUserSetANewOne) {
  std::uint32_t jana = MakeAccountID(1, "KORVI", "jana");
  ClearPassword(Store, jana);
  EXPECT_EQ(Login("jana", "Heslo-123").UserId, 0u);  // the old password is gone
  TLoginResult empty = Login("jana", "");
  EXPECT_EQ(empty.UserId, 0u);
  EXPECT_TRUE(empty.ChangePassword);
  EXPECT_EQ(Login("jana", "", "Nove-heslo").UserId, jana);
  EXPECT_EQ(Login("jana", "").UserId, 0u);
  EXPECT_EQ(Login("jana", "Nove-heslo").UserId, jana);
  EXPECT_THROW(ClearPassword(Store, 42), Exception);
}

// An account of older tables keeps its password as the MD5 digest. That password is a previous
// one once it is replaced, however the replacement came: after a log-in that moved it first, or
// in the same request (a change the account must make before it may log in).
TEST_F(LoginRules, AMigratedDigestCountsAsAPreviousPassword) {
  struct Case {
    const char* Name;
    bool MustChange;  // the change comes with the first log-in, before the digest was moved
  } cases[] = {{"petr", false}, {"eva", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::uint32_t id = Add(c.Name, [&](TUserAccount& u) {
      u.HPassword = PasswordDigest(u.UserID, "Stare-heslo");
      u.PasswordsCount = 2;
      u.ChangePassword = c.MustChange;
    }, nullptr);
    if (!c.MustChange) {
      ASSERT_EQ(Login(c.Name, "Stare-heslo").UserId, id);  // moves the digest
      EXPECT_EQ(User(c.Name).HPassword, MovedPasswordMarker());
    }
    ASSERT_EQ(Login(c.Name, "Stare-heslo", "Nove-heslo-1").UserId, id);
    TLoginResult back = Login(c.Name, "Nove-heslo-1", "Stare-heslo");
    EXPECT_EQ(back.UserId, 0u);
    EXPECT_EQ(back.StateMsg, "Nové heslo už bylo použito dříve.");
    EXPECT_EQ(Login(c.Name, "Stare-heslo").UserId, 0u);
    EXPECT_EQ(Login(c.Name, "Nove-heslo-1").UserId, id);
  }
}
