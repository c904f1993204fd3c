// The rights registry and sets: registration and its refusals, lookups ignoring case, the text
// and ".rgt" forms, the rebuild against the registry with the defaults of users and system groups,
// the effective rights of a user with groups, and the cache of a checked right.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "appserver/accounts/R_Password.h"
#include "appserver/rights/T_Rights.h"
#include "rtl/CodePage.h"
#include "rtl/Exceptions.h"

using namespace korvi;

namespace {

struct TRightsBoxes {
  TRightsBoxes() {
    SetRightsErrorBox([this](const std::string& t) { Shown.push_back(t); });
  }
  ~TRightsBoxes() { SetRightsErrorBox(nullptr); }
  std::vector<std::string> Shown;
};

class TRightsSourceDouble : public IRightsSource {
public:
  bool ReadSet(std::uint32_t aID, TRightsObject& aSet) override {
    auto it = Sets.find(aID);
    if (it == Sets.end()) return false;
    aSet.SetText(it->second);
    return true;
  }
  bool ReadGroups(std::uint32_t aUserID, std::vector<std::uint32_t>& aGroups) override {
    if (FailMembership) return false;
    aGroups = Membership[aUserID];
    return true;
  }
  std::map<std::uint32_t, std::string> Sets;
  std::map<std::uint32_t, std::vector<std::uint32_t>> Membership;
  bool FailMembership = false;
};

}  // namespace

TEST(RightsRegistry, RegistrationsOfBothFormsAndRefusedDepths) {
  TRightsBoxes boxes;
  Ref<TRegRightsObject> reg = MakeRef<TRegRightsObject>();
  reg->BeginWrite();
  reg->RegisterRight(std::vector<std::string>{"SystemMnu", "UsersLog"},
                     std::vector<std::string>{"Systém", "Deník uživatelů"}, sgAdministrators);
  reg->RegisterRight("Layers\\Grf\\Edit", "Vrstvy\\Grafika", sgUsers);  // depths differ: refused
  reg->RegisterRight("Cfg\\Save", "Nastavení\\Uložit", sgUsers);
  reg->EndWrite(false);
  EXPECT_EQ(reg->Text(), "Cfg\\Save=UNastavení\\Uložit\r\nSystemMnu\\UsersLog=ASystém\\Deník uživatelů\r\n");
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_NE(boxes.Shown[0].find("RightAction: Layers\\Grf\\Edit"), std::string::npos);
  EXPECT_FALSE(reg->ExistAction("Layers\\Grf\\Edit"));
  EXPECT_TRUE(reg->ExistAction("systemmnu\\USERSLOG"));
  EXPECT_EQ(reg->GetDesc("SystemMnu\\UsersLog"), "Systém\\Deník uživatelů");
  EXPECT_EQ(reg->GetGroupIdx(reg->IndexOfAction("SystemMnu\\UsersLog")), sgAdministrators);
  EXPECT_EQ(reg->GetGroupIdx(reg->IndexOfAction("Cfg\\Save")), sgUsers);
  EXPECT_EQ(reg->GetDesc("Nic"), "");
}

TEST(RightsObject, TextsFilesAndUndefinedRights) {
  TRightsBoxes boxes;
  Ref<TRightsObject> set = MakeRef<TRightsObject>();
  set->AddRight("B", true);
  set->AddRight("A", false);
  set->AddRight("C", false);
  EXPECT_EQ(set->Text(), "A=False\r\nB=True\r\nC=False\r\n");
  EXPECT_EQ(set->IndividualRights(), 1u);
  EXPECT_TRUE(set->GetRight("b"));
  EXPECT_FALSE(set->GetRight("Nic"));
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0], "Právo \"Nic \" není definováno!");
  // The whole item is replaced, with the key path as the caller wrote it.
  set->SetRight("a", true);
  set->SetRight("D", true);
  EXPECT_EQ(set->Text(), "a=True\r\nB=True\r\nC=False\r\nD=True\r\n");

  char tmpl[] = "/tmp/korvi-rgt-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string file = dir + "/" + RightsFileName("Správci");
  std::ofstream(file, std::ios::binary) << Utf8ToCp1250(" Práva\\Čtení = True \r\n; poznámka\r\n\r\nB=False\r\n[Sekce]\r\nX=True\r\n");
  Ref<TRightsObject> loaded = MakeRef<TRightsObject>();
  loaded->ID = 7;
  loaded->LoadFromFile(file);
  EXPECT_EQ(loaded->Text(), "B=False\r\nPráva\\Čtení=True\r\nSekce|X=True\r\n");
  EXPECT_EQ(loaded->ID, 7u);
  ASSERT_TRUE(loaded->SaveToFile(file));
  Ref<TRightsObject> again = MakeRef<TRightsObject>();
  again->LoadFromFile(file);
  EXPECT_EQ(again->Text(), loaded->Text());
  loaded->LoadFromFile(dir + "/nic.rgt");  // a missing file changes nothing
  EXPECT_EQ(loaded->Count(), 3);
  std::filesystem::remove_all(dir);

  // A "|" in a value is no section mark: the set survives its file.
  Ref<TRightsObject> odd = MakeRef<TRightsObject>();
  odd->SetText("A=x|y\r\n");
  Ref<TRightsObject> back = MakeRef<TRightsObject>();
  back->LoadFromStrings(odd->SaveToStrings());
  EXPECT_EQ(back->Text(), "A=x|y\r\n");
  // An item outside any section after a sectioned one: "[]" closes the section.
  odd->SetText("S|A=True\r\nZ=True\r\n|B=False\r\n");
  std::vector<std::string> lines = odd->SaveToStrings();
  back->LoadFromStrings(lines);
  EXPECT_EQ(back->Text(), odd->Text());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[]"), lines.end());

  struct Case {
    const char* Name;
    const char* File;
  } names[] = {{"Novák", "Novák.rgt"}, {"../etc/passwd", "___etc_passwd.rgt"}, {"a\\b", "a_b.rgt"}, {"", "_.rgt"}};
  for (const Case& c : names) EXPECT_EQ(RightsFileName(c.Name), c.File) << c.Name;
}

class RightsManager : public ::testing::Test {
protected:
  void SetUp() override {
    Mgr = std::make_unique<TRightsMgr>(1, "KORVI");
    Mgr->OnRegister = [](IRightsRegistry& r) {
      r.RegisterRight("Guest\\Read", "Host\\Číst", sgGuests);
      r.RegisterRight("User\\Edit", "Uživatel\\Upravit", sgUsers);
      r.RegisterRight("Admin\\Halt", "Správa\\Ukončit", sgAdministrators);
    };
    Mgr->DoRegisterRights();
  }
  bool Default(std::uint32_t aID, TRightKind aKind, const std::string& aRight) {
    Ref<TRightsObject> s = MakeRef<TRightsObject>();
    s->ID = aID;
    s->Kind = aKind;
    Ref<TRightsObject> r = Mgr->SyncWithRegistry(*s);
    return r->GetRight(aRight);
  }
  std::unique_ptr<TRightsMgr> Mgr;
};

TEST_F(RightsManager, DefaultsOfUsersAndOfSystemGroupsByTheirLetter) {
  std::uint32_t guests = MakeAccountID(1, "KORVI", "Hosté"), users = MakeAccountID(1, "KORVI", "Uživatelé"),
                admins = MakeAccountID(1, "KORVI", "Správci"), other = MakeAccountID(1, "KORVI", "Zahradníci");
  struct Case {
    std::uint32_t ID;
    const char* Right;
    bool Want;
  } cases[] = {
      {guests, "Guest\\Read", true}, {guests, "User\\Edit", false}, {guests, "Admin\\Halt", false},
      {users, "Guest\\Read", true},  {users, "User\\Edit", true},   {users, "Admin\\Halt", false},
      {admins, "Guest\\Read", true}, {admins, "User\\Edit", true},  {admins, "Admin\\Halt", true},
      {other, "Guest\\Read", false}, {other, "User\\Edit", false},  {other, "Admin\\Halt", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Default(c.ID, rkGroup, c.Right), c.Want) << c.ID << " " << c.Right;
  EXPECT_FALSE(Default(5, rkUser, "Guest\\Read"));
  Mgr->AutoGainRights = true;
  EXPECT_TRUE(Default(5, rkUser, "Admin\\Halt"));
  TSystemGroup g;
  ASSERT_TRUE(IsSystemGroup(1, "korvi", admins, g));
  EXPECT_EQ(g, sgAdministrators);
  EXPECT_FALSE(IsSystemGroup(1, "KORVI", other, g));
}

TEST_F(RightsManager, TheRebuildKeepsStoredValuesAndDropsUnregisteredRights) {
  Ref<TRightsObject> s = MakeRef<TRightsObject>();
  s->Kind = rkUser;
  s->SetText("Admin\\Halt=True\r\nOld\\Gone=True\r\nuser\\edit=False\r\n");
  Mgr->AutoGainRights = true;
  Ref<TRightsObject> r = Mgr->SyncWithRegistry(*s);
  EXPECT_EQ(r->Text(), "Admin\\Halt=True\r\nGuest\\Read=True\r\nUser\\Edit=False\r\n");
}

TEST_F(RightsManager, EffectiveRightsUniteTheOwnSetWithTheGroupsAndTheCacheFollowsUpdates) {
  TRightsBoxes boxes;
  EXPECT_FALSE(Mgr->HasRight("Guest\\Read"));  // before the first update: false, logged
  TRightsSourceDouble src;
  std::uint32_t jana = MakeAccountID(1, "KORVI", "jana"), zahradnici = MakeAccountID(1, "KORVI", "Zahradníci");
  src.Sets[jana] = "User\\Edit=False\r\nAdmin\\Halt=False\r\nGuest\\Read=False\r\n";
  src.Sets[zahradnici] = "User\\Edit=True\r\nAdmin\\Halt=False\r\nGuest\\Read=False\r\n";
  src.Membership[jana] = {zahradnici, 99};  // a group without a stored set adds nothing
  Mgr->Update(jana, src, 46000);
  EXPECT_TRUE(Mgr->HasRight("User\\Edit"));
  EXPECT_TRUE(Mgr->HasRight(std::vector<std::string>{"user", "EDIT"}));
  EXPECT_FALSE(Mgr->HasRight("Admin\\Halt"));
  TRightCache cache;
  EXPECT_FALSE(Mgr->HasRight("Admin\\Halt", cache));
  src.Sets[zahradnici] = "User\\Edit=True\r\nAdmin\\Halt=True\r\nGuest\\Read=False\r\n";
  EXPECT_FALSE(Mgr->HasRight("Admin\\Halt", cache));  // no update yet: the cached answer
  Mgr->Update(jana, src, 46000.1);
  EXPECT_TRUE(Mgr->HasRight("Admin\\Halt", cache));
  EXPECT_TRUE(boxes.Shown.empty());

  // A user without a stored set: the update fails and no right is held afterwards.
  EXPECT_THROW(Mgr->Update(12345, src, 46000.2), Exception);
  EXPECT_FALSE(Mgr->HasRight("User\\Edit"));
  src.FailMembership = true;
  EXPECT_THROW(Mgr->Update(jana, src, 46000.3), Exception);
  EXPECT_FALSE(Mgr->HasRight("User\\Edit"));
}
