// The directory reader against a loopback slapd started on a temporary folder: the accounts and
// one account's values agree with ldapsearch, group members with nested groups (and a cycle) agree
// with the closure computed from ldapsearch's answers, values never become filter syntax, and
// binds that would travel unprotected or with a wrong password are refused.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "appserver/accounts/R_Password.h"
#include "appserver/admin/R_DirectoryImport.h"
#include "appserver/admin/R_Ldap.h"

using namespace korvi;

namespace {

const char* kLdapBase = "dc=korvi,dc=test";
const char* kLdapAdmin = "cn=admin,dc=korvi,dc=test";
const char* kLdapPassword = "Adresar-heslo-3";

std::string LdapRun(const std::string& aCommand) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(aCommand.c_str(), "r"), pclose);
  if (!p) return out;
  std::array<char, 1024> buf;
  while (fgets(buf.data(), buf.size(), p.get())) out += buf.data();
  return out;
}

class TSlapd {
public:
  TSlapd() {
    char tmpl[] = "/tmp/korvi-slapd-XXXXXX";
    Folder = mkdtemp(tmpl);
    Port = static_cast<int>(21000 + getpid() % 9000);
    std::filesystem::create_directories(Folder + "/db");
    std::ofstream(Folder + "/slapd.conf")
        << "include /etc/ldap/schema/core.schema\ninclude /etc/ldap/schema/cosine.schema\n"
           "include /etc/ldap/schema/inetorgperson.schema\nmodulepath /usr/lib/ldap\nmoduleload back_mdb\n"
           "pidfile " << Folder << "/slapd.pid\ndatabase mdb\nsuffix \"" << kLdapBase << "\"\nrootdn \"" << kLdapAdmin
        << "\"\nrootpw " << kLdapPassword << "\ndirectory " << Folder << "/db\n";
    std::ofstream(Folder + "/data.ldif") << R"(dn: dc=korvi,dc=test
objectClass: dcObject
objectClass: organization
o: Korvi
dc: korvi

dn: ou=lide,dc=korvi,dc=test
objectClass: organizationalUnit
ou: lide

dn: uid=jana,ou=lide,dc=korvi,dc=test
objectClass: inetOrgPerson
uid: jana
cn: Jana Nováková
givenName: Jana
sn: Nováková
description: Vedoucí údržby
departmentNumber: 12
mail: jana@korvi.test

dn: uid=petr,ou=lide,dc=korvi,dc=test
objectClass: inetOrgPerson
uid: petr
cn: Petr Dvořák
sn: Dvořák

dn: uid=eva,ou=lide,dc=korvi,dc=test
objectClass: inetOrgPerson
uid: eva
cn: Eva Malá
sn: Malá

dn: uid=NOVAJA,ou=lide,dc=korvi,dc=test
objectClass: inetOrgPerson
uid: NOVAJA
cn: Jana Nová
sn: Nová

dn: cn=zahradnici,dc=korvi,dc=test
objectClass: groupOfNames
cn: zahradnici
member: uid=jana,ou=lide,dc=korvi,dc=test
member: cn=arboristi,dc=korvi,dc=test

dn: cn=arboristi,dc=korvi,dc=test
objectClass: groupOfNames
cn: arboristi
member: uid=petr,ou=lide,dc=korvi,dc=test
member: cn=zahradnici,dc=korvi,dc=test

dn: cn=kancelar,dc=korvi,dc=test
objectClass: groupOfNames
cn: kancelar
member: uid=eva,ou=lide,dc=korvi,dc=test
)";
    Ok = std::system(("slapadd -f " + Folder + "/slapd.conf -l " + Folder + "/data.ldif > /dev/null 2>&1").c_str()) == 0;
    if (!Ok) return;
    Pid = fork();
    if (Pid == 0) {
      std::string url = "ldap://127.0.0.1:" + std::to_string(Port) + "/";
      execl("/usr/sbin/slapd", "slapd", "-f", (Folder + "/slapd.conf").c_str(), "-h", url.c_str(), "-d", "0",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // Ready when ldapsearch answers: a minute at most, as a loaded machine starts it late; a server
    // that ended is not waited for.
    Ok = false;
    for (auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60); !Ok && std::chrono::steady_clock::now() < limit;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      Ok = LdapRun(Search("(uid=jana)", "uid")).find("uid: jana") != std::string::npos;
      int st = 0;
      if (!Ok && waitpid(Pid, &st, WNOHANG) == Pid) {
        Pid = -1;
        break;
      }
    }
  }
  ~TSlapd() {
    if (Pid > 0) {
      ::kill(Pid, SIGTERM);
      int st = 0;
      waitpid(Pid, &st, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
  std::string Uri() const { return "ldap://127.0.0.1:" + std::to_string(Port); }
  std::string Search(const std::string& aFilter, const std::string& aAttrs) const {
    return "ldapsearch -x -LLL -o ldif-wrap=no -H " + Uri() + " -D '" + kLdapAdmin + "' -w '" + kLdapPassword +
           "' -b '" + kLdapBase + "' '" + aFilter + "' " + aAttrs + " 2>/dev/null";
  }
  // The values of an attribute in ldapsearch's answer (plain ones only).
  static std::vector<std::string> Values(const std::string& aOutput, const std::string& aAttr) {
    std::vector<std::string> r;
    std::istringstream in(aOutput);
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(aAttr + ": ", 0) == 0) r.push_back(line.substr(aAttr.size() + 2));
    return r;
  }
  std::string Folder;
  int Port = 0;
  pid_t Pid = -1;
  bool Ok = false;
};

class Ldap : public ::testing::Test {
protected:
  void SetUp() override {
    if (access("/usr/sbin/slapd", X_OK) != 0 || LdapRun("command -v ldapsearch").empty())
      GTEST_SKIP() << "slapd or ldapsearch missing";
    Slapd = std::make_unique<TSlapd>();
    ASSERT_TRUE(Slapd->Ok);
    Settings.Uri = Slapd->Uri();
    Settings.BaseDn = kLdapBase;
    Settings.BindDn = kLdapAdmin;
    Settings.Password = kLdapPassword;
    Settings.StartTls = false;
    Settings.AllowPlainLoopback = true;
    ASSERT_TRUE(Dir.Open(Settings)) << Dir.LastError();
  }
  std::unique_ptr<TSlapd> Slapd;
  TLdapSettings Settings;
  TLdapDirectory Dir;
};

}  // namespace

TEST_F(Ldap, AccountsAndTheirValuesAgreeWithLdapsearch) {
  std::vector<std::string> want = TSlapd::Values(LdapRun(Slapd->Search("(objectClass=inetOrgPerson)", "uid")), "uid");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(Dir.GetUsersName(), want);
  EXPECT_EQ(want.size(), 4u);
  TLdapUser u;
  ASSERT_TRUE(Dir.GetUser("jana", u));
  EXPECT_EQ(u.Dn, "uid=jana,ou=lide,dc=korvi,dc=test");
  EXPECT_EQ(u.FullName, "Jana Nováková");  // ldapsearch shows it in base64: compare with the LDIF
  EXPECT_EQ(u.Description, "Vedoucí údržby");
  EXPECT_EQ(u.Department, "12");
  EXPECT_EQ(u.EmailAddress, TSlapd::Values(LdapRun(Slapd->Search("(uid=jana)", "mail")), "mail").at(0));
  EXPECT_FALSE(Dir.GetUser("nikdo", u));
  std::vector<std::string> groups = TSlapd::Values(LdapRun(Slapd->Search("(objectClass=groupOfNames)", "cn")), "cn");
  std::sort(groups.begin(), groups.end());
  EXPECT_EQ(Dir.GetGroupsName(), groups);
}

TEST_F(Ldap, NestedMembersAgreeWithTheClosureOfLdapsearchsAnswers) {
  // The closure from ldapsearch: groups' member DNs, users' DNs to their names.
  std::map<std::string, std::vector<std::string>> members;  // group DN -> member DNs
  std::map<std::string, std::string> cnOfGroup, uidOfDn;
  {
    std::istringstream in(LdapRun(Slapd->Search("(objectClass=groupOfNames)", "cn member")));
    std::string line, dn;
    while (std::getline(in, line)) {
      if (line.rfind("dn: ", 0) == 0) dn = line.substr(4);
      if (line.rfind("cn: ", 0) == 0) cnOfGroup[dn] = line.substr(4);
      if (line.rfind("member: ", 0) == 0) members[dn].push_back(line.substr(8));
    }
    std::istringstream people(LdapRun(Slapd->Search("(objectClass=inetOrgPerson)", "uid")));
    while (std::getline(people, line)) {
      if (line.rfind("dn: ", 0) == 0) dn = line.substr(4);
      if (line.rfind("uid: ", 0) == 0) uidOfDn[dn] = line.substr(5);
    }
  }
  for (const auto& [groupDn, cn] : cnOfGroup) {
    for (bool recurse : {false, true}) {
      std::set<std::string> users, seen{groupDn};
      std::vector<std::string> pending = members[groupDn];
      while (!pending.empty()) {
        std::string m = pending.back();
        pending.pop_back();
        if (uidOfDn.count(m)) users.insert(uidOfDn[m]);
        else if (recurse && seen.insert(m).second)
          for (const std::string& sub : members[m]) pending.push_back(sub);
      }
      EXPECT_EQ(Dir.GetMembers(cn, recurse), std::vector<std::string>(users.begin(), users.end()))
          << cn << (recurse ? " recursive" : "");
    }
  }
  EXPECT_TRUE(Dir.IsMember("petr", "zahradnici", true));
  EXPECT_FALSE(Dir.IsMember("petr", "zahradnici", false));
  EXPECT_FALSE(Dir.IsMember("eva", "zahradnici", true));
}

TEST_F(Ldap, ValuesNeverBecomeFilterSyntax) {
  TLdapUser u;
  // Unescaped, "jan*" would find jana and "*)(uid=petr" would find petr.
  EXPECT_FALSE(Dir.GetUser("jan*", u));
  EXPECT_FALSE(Dir.GetUser("*)(uid=petr", u));
  EXPECT_TRUE(Dir.GetMembers("*", true).empty());
  EXPECT_EQ(LdapEscapeFilterValue(std::string("a*b(c)d\\e\0f", 11)), "a\\2ab\\28c\\29d\\5ce\\00f");
}

TEST_F(Ldap, UnprotectedOrWrongBindsAreRefused) {
  TLdapDirectory other;
  TLdapSettings s = Settings;
  s.Password = "spatne";
  EXPECT_FALSE(other.Open(s));
  EXPECT_FALSE(other.LastError().empty());
  s = Settings;
  s.Uri = "ldap://adresar.example:389";  // not the loopback: a plain bind is never sent there
  s.StartTls = false;
  EXPECT_FALSE(other.Open(s));
  EXPECT_EQ(other.LastError(), "Adresář je dostupný jen přes nechráněné spojení.");
  s = Settings;
  s.AllowPlainLoopback = false;
  s.StartTls = true;  // this slapd has no certificate: StartTLS fails, no plain bind follows
  EXPECT_FALSE(other.Open(s));
}

TEST_F(Ldap, ImportedAccountsLogInByTheSystemAndCollisionsAreSkipped) {
  TMemoryAccountStore store;
  CreateFirstAccounts(store, 1, "KORVI", "spravce", 46000);
  TUserAccount novak;
  novak.LoginName = "NOVAK1";  // NOVAJA's identifier
  novak.UserID = MakeAccountID(1, "KORVI", "NOVAK1");
  store.InsertUser(novak);
  TAdminContext ctx;
  ctx.Store = &store;
  ctx.ActiveUser = MakeAccountID(1, "KORVI", "spravce");
  TDirectoryImportResult r = ImportDirectoryUsers(Dir, {"jana", "NOVAJA", "nikdo", "spravce", "petr"}, ctx);
  EXPECT_EQ(r.Imported, (std::vector<std::string>{"jana", "petr"}));
  ASSERT_EQ(r.Skipped.size(), 3u);
  EXPECT_EQ(r.Skipped[0], "NOVAJA: identifikátor už patří jinému účtu");
  TUserAccount u;
  ASSERT_TRUE(store.FindUser(MakeAccountID(1, "KORVI", "jana"), u));
  EXPECT_EQ(u.FullName, "Jana Nováková");
  EXPECT_TRUE(u.SystemLogin);
  EXPECT_EQ(u.HPassword, PasswordDigest(u.UserID, ""));
  std::string rights;
  EXPECT_TRUE(store.ReadRights(u.UserID, rights));
  ASSERT_TRUE(store.FindUser(MakeAccountID(1, "KORVI", "NOVAK1"), u));
  EXPECT_EQ(u.LoginName, "NOVAK1");  // the earlier account stays as it was
  EXPECT_EQ(store.ReadLog().size(), 2u);
  // The imported account logs in by the operating-system account where the server knows it.
  TLoginService login(store, 1, "KORVI");
  TLoginRequest q;
  q.UserName = "petr";
  q.OsUser = "petr";
  q.OsUserVerified = true;
  EXPECT_EQ(login.Login(q, 46001).UserId, MakeAccountID(1, "KORVI", "petr"));
}
