#include "appserver/accounts/T_JivAccounts.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <utility>

#include "appserver/accounts/R_UsersInfo.h"
#include "base/R_Log.h"
#include "dbaccess/JIV.h"
#include "dbaccess/JIV_Vizer4.h"
#include "rtl/CodePage.h"
#include "rtl/Exceptions.h"

namespace korvi {

namespace {

constexpr int KeyValueNameLength = 250;

TjivFields UsersFields() {
  return MakeJivFields({
      TjivField::Make("UserID", "", jivWord32, 0, fmData, "Identifikátor"),
      TjivField::Make("LoginName", "", jivUniString, 64, fmData, "Přihlašovací jméno"),
      TjivField::Make("HPassword", "", jivAnsiString, 32, fmData, "Heslo"),
      TjivField::Make("Name", "", jivUniString, 128, fmData, "Jméno"),
      TjivField::Make("Administrator", "", jivBoolean, 0, fmData, "Správce"),
      TjivField::Make("SystemLogin", "", jivBoolean, 0, fmData, "Přihlášení podle systémových práv"),
      TjivField::Make("ForcedPasswordLength", "", jivByte, 0, fmData, "Povinná délka hesla"),
      TjivField::Make("PasswordsCount", "", jivWord16, 0, fmData, "Počet hesel v historii"),
      TjivField::Make("ChangePassword", "", jivBoolean, 0, fmData, "Změna hesla při přihlášení"),
      TjivField::Make("DaysCount", "", jivWord16, 0, fmData, "Platnost hesla (dny)"),
      TjivField::Make("AccountLocks", "", jivBoolean, 0, fmData, "Účet zablokován"),
      TjivField::Make("LockTime", "", jivDateTime, 0, fmData, "Poslední změna hesla"),
      TjivField::Make("WrongLoginCount", "", jivByte, 0, fmData, "Chybná přihlášení"),
      TjivField::Make("LastLoginTime", "", jivDateTime, 0, fmData, "Poslední přihlášení"),
      TjivField::Make("MapPlatforms", "", jivByte, 0, fmData, "Platformy"),
  });
}

TjivFields GroupsFields() {
  return MakeJivFields({
      TjivField::Make("GroupID", "", jivWord32, 0, fmData, "Identifikátor"),
      TjivField::Make("Name", "", jivUniString, 64, fmData, "Název"),
      TjivField::Make("Description", "", jivUniString, 100, fmData, "Popis"),
      TjivField::Make("CreationDate", "", jivDateTime, 0, fmData, "Datum založení"),
      TjivField::Make("CreationUser", "", jivWord32, 0, fmData, "Založil"),
      TjivField::Make("LastUpdate", "", jivDateTime, 0, fmData, "Datum aktualizace"),
      TjivField::Make("UpdateUser", "", jivWord32, 0, fmData, "Aktualizoval"),
  });
}

// The version of "Groups" with the history stamps; a table of an older store (version 0.0, no
// stamps) is restructured to it when opened.
constexpr std::uint16_t GroupsVersion = 0x0105;

TjivValue AccountsTime(TDateTime aTime) { return aTime ? TjivValue(TVariant::FromDate(aTime)) : TjivValue::Null(); }

TDateTime AccountsTimeOf(const TjivValue& aValue) { return aValue.IsNull() ? 0 : aValue.AsDateTime(); }

// A user's identifier of a stamp; a row from before the stamps holds none.
std::uint32_t AccountsUserOf(const TjivValue& aValue) {
  return aValue.IsNull() ? 0 : static_cast<std::uint32_t>(aValue.AsInt64());
}

TjivFields SecretsFields() {
  return MakeJivFields({
      TjivField::Make("UserID", "", jivWord32, 0, fmData, ""),
      TjivField::Make("Hash", "", jivAnsiString, 200, fmData, ""),
      TjivField::Make("History", "", jivAnsiText, 0, fmData, ""),
      TjivField::Make("FailedLogins", "", jivWord32, 0, fmData, ""),
      TjivField::Make("LockedUntil", "", jivDateTime, 0, fmData, ""),
  });
}

// What the secrets held before the running transaction wrote them, committed with the secrets
// under the transaction's token (in the secrets' database): should the process end between the
// secrets' commit and the accounts', the next opening writes them back, unless the accounts'
// commit is on disk too (their database holds the token as its marker).
TjivFields PendingSecretsFields() {
  return MakeJivFields({
      TjivField::Make("UserID", "", jivWord32, 0, fmData, ""),
      TjivField::Make("Token", "", jivAnsiString, 40, fmData, ""),
      TjivField::Make("Existed", "", jivWord32, 0, fmData, ""),
      TjivField::Make("Hash", "", jivAnsiString, 200, fmData, ""),
      TjivField::Make("History", "", jivAnsiText, 0, fmData, ""),
      TjivField::Make("FailedLogins", "", jivWord32, 0, fmData, ""),
      TjivField::Make("LockedUntil", "", jivDateTime, 0, fmData, ""),
  });
}

// The key of the accounts' marker among the key values: no client's key (they are refused and
// never listed).
const char* const kSecretsMarkerKey = "~transakce-hesel";

TjivFields MembershipFields() {
  return MakeJivFields({
      TjivField::Make("UserID", "", jivWord32, 0, fmData, "Identifikátor uživatele"),
      TjivField::Make("GroupID", "", jivWord32, 0, fmData, "Identifikátor skupiny"),
  });
}

TjivFields RightsFields() {
  return MakeJivFields({
      TjivField::Make("ID", "", jivWord32, 0, fmData, "Identifikátor uživatele/skupiny"),
      TjivField::Make("Data", "", jivAnsiText, 0, fmData, "Práva"),
      TjivField::Make("CreationTime", "", jivDateTime, 0, fmData, "Datum založení"),
      TjivField::Make("CreationUser", "", jivWord32, 0, fmData, "Založil"),
      TjivField::Make("UpdateTime", "", jivDateTime, 0, fmData, "Datum aktualizace"),
      TjivField::Make("UpdateUser", "", jivWord32, 0, fmData, "Aktualizoval"),
  });
}

TjivFields UsersLogFields() {
  return MakeJivFields({
      TjivField::Make("DateTime", "", jivDateTime, 0, fmData, "Datum"),
      TjivField::Make("Msg", "", jivUniString, 250, fmData, "Zpráva"),
      TjivField::Make("UserId", "", jivWord32, 0, fmData, "Uživatel"),
      TjivField::Make("IPAddress", "", jivAnsiString, 40, fmData, "IP adresa"),
      TjivField::Make("ComputerName", "", jivUniString, 64, fmData, "Jméno počítače"),
  });
}

TjivFields KeyValuesFields() {
  return MakeJivFields({
      TjivField::Make("Name", "", jivUniString, KeyValueNameLength, fmData, "Klíč"),
      TjivField::Make("Value", "", jivUniText, 0, fmData, "Hodnota"),
  });
}

TjivFields UsersInfoFields() {
  return MakeJivFields({
      TjivField::Make("Kind", "", jivInt32, 0, fmData, "Druh"),
      TjivField::Make("ID", "", jivInt64, 0, fmData, "Číslo"),
      TjivField::Make("Name", "", jivUniString, 128, fmData, "Jméno"),
      TjivField::Make("Description", "", jivUniString, 250, fmData, "Popis"),
      TjivField::Make("Server", "", jivInt64, 0, fmData, "Server"),
      TjivField::Make("Owner", "", jivInt64, 0, fmData, "Vlastník"),
      TjivField::Make("AppName", "", jivUniString, 64, fmData, "Aplikace"),
      TjivField::Make("CreateTime", "", jivDateTime, 0, fmData, "Založeno"),
      TjivField::Make("UpdateTime", "", jivDateTime, 0, fmData, "Aktualizováno"),
      TjivField::Make("DeleteTime", "", jivDateTime, 0, fmData, "Zrušeno"),
  });
}

TjivIndices AccountsKey(const std::string& aField) {
  return MakeJivIndices({TjivIndex::Make("PK", aField, "", true, true, false, false)});
}

TjivValue AccountsId(std::uint32_t aID) { return TjivValue(static_cast<std::int64_t>(aID)); }

}  // namespace

// A zero-filled record of a table that gives back what it holds when it goes.
class TJivAccountStore::TRecBuf {
public:
  explicit TRecBuf(const Ref<IjivTable>& aTable) : T(aTable), Data(static_cast<std::size_t>(aTable->GetRecordSize()), 0) {}
  ~TRecBuf() { T->RecordNull(Data.data()); }
  TjivValue Get(const char* aField) { return T->GetTrueValue(Data.data(), aField); }
  void Set(const char* aField, const TjivValue& aValue) { T->SetValue(Data.data(), aField, aValue); }
  Ref<IjivTable> T;
  std::vector<std::uint8_t> Data;
};

TJivAccountStore::TJivAccountStore(Ref<IjivManager> aMgr, std::string aSession, std::string aAccountsDb,
                                   std::string aSecretsDb)
    : FMgr(std::move(aMgr)) {
  TjivTableInfo info;
  info.AppName = "Korvi";
  // Every table of the store: where it lives, its name, fields and key; made when missing.
  const struct {
    Ref<IjivTable>* Slot;
    const std::string& Db;
    const char* Name;
    TjivFields Fields;
    const char* Key;
    TVersion Version = TVersion();
  } tables[] = {
      {&FUsers, aAccountsDb, "Users", UsersFields(), "UserID"},
      {&FGroups, aAccountsDb, "Groups", GroupsFields(), "GroupID", GroupsVersion},
      {&FSecrets, aSecretsDb, "AccountSecrets", SecretsFields(), "UserID"},
      {&FMembership, aAccountsDb, "Membership", MembershipFields(), "UserID;GroupID"},
      {&FRights, aAccountsDb, "Rights", RightsFields(), "ID"},
      {&FLog, aAccountsDb, "UsersLog", UsersLogFields(), "DateTime"},
      {&FKeyValues, aAccountsDb, "KeyValues", KeyValuesFields(), "Name"},
      {&FInfo, aAccountsDb, "UsersInfo", UsersInfoFields(), "Kind;ID"},
      {&FPending, aSecretsDb, "PendingSecrets", PendingSecretsFields(), "UserID"},
  };
  for (const auto& t : tables) {
    TjivTableInfo own = info;
    own.Version = t.Version;
    *t.Slot = FMgr->TableOpen(aSession, t.Db, t.Name, "", t.Fields, AccountsKey(t.Key), own,
                              {ooCanCreate, ooCanRestructure}, nullptr, nullptr);
    if (!*t.Slot) throw Exception(std::string("Tabulku ") + t.Name + " nelze otevřít: " + FMgr->LastErrorStr());
  }
  SettlePendingSecrets();
}

void TJivAccountStore::SettlePendingSecrets() {
  std::lock_guard<std::recursive_mutex> g(FLock);
  std::vector<std::pair<std::string, std::pair<bool, TUserSecret>>> rows;
  EachRecord(FPending, [&](TRecBuf& r) {
    TUserSecret s;
    s.UserID = static_cast<std::uint32_t>(r.Get("UserID").AsInt64());
    TjivValue h = r.Get("Hash");
    s.Hash = h.IsNull() ? std::string() : h.AsString();
    TjivValue hist = r.Get("History");
    const std::string text = hist.IsNull() ? std::string() : hist.AsString();
    for (std::size_t from = 0; from < text.size();) {
      const std::size_t at = text.find('\n', from);
      std::string item = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
      if (!item.empty()) s.History.push_back(item);
      if (at == std::string::npos) break;
      from = at + 1;
    }
    s.FailedLogins = static_cast<std::uint32_t>(r.Get("FailedLogins").AsInt64());
    TjivValue lu = r.Get("LockedUntil");
    s.LockedUntil = lu.IsNull() ? 0 : lu.AsDateTime();
    rows.push_back({r.Get("Token").AsString(), {r.Get("Existed").AsInt64() != 0, s}});
  });
  if (rows.empty()) return;
  std::string marker;
  {
    TRecBuf m(FKeyValues);
    if (FKeyValues->RecordFindF({TjivValue(std::string(kSecretsMarkerKey))}, m.Data.data(), true)) {
      TjivValue v = m.Get("Value");
      marker = v.IsNull() ? std::string() : v.AsString();
    }
  }
  Ref<IjivDatabase> secrets = FSecrets->GetDatabase();
  if (!secrets || !secrets->TransactionStart(false))
    throw Exception("Nedokončenou transakci hesel nelze vyřídit: " + (secrets ? secrets->LastErrorStr() : std::string()));
  try {
    for (const auto& [token, before] : rows) {
      // The accounts' commit is not on disk: the secrets get back what they held.
      if (token != marker) {
        if (before.first) {
          PutSecret(before.second);
        } else {
          TRecBuf r(FSecrets);
          if (FSecrets->RecordFindF({AccountsId(before.second.UserID)}, r.Data.data(), false) && !FSecrets->RecordDelete())
            Fail(FSecrets, "smazat");
        }
      }
      TRecBuf p(FPending);
      if (FPending->RecordFindF({AccountsId(before.second.UserID)}, p.Data.data(), false) && !FPending->RecordDelete())
        Fail(FPending, "smazat");
    }
  } catch (...) {
    secrets->TransactionRollback();
    throw;
  }
  if (!secrets->TransactionCommit())
    throw Exception("Nedokončenou transakci hesel nelze vyřídit: " + secrets->LastErrorStr());
  if (rows.front().first != marker)
    WriteLogFmt(mtErr, "Hesla %u uživatelů vrácena: změna účtů se nedokončila", static_cast<unsigned>(rows.size()));
}

void TJivAccountStore::WritePendingSecrets(const std::string& aToken) {
  // What an earlier transaction left (its end could not delete it) was settled by that
  // transaction already: it goes before this one's rows.
  std::vector<std::int64_t> stale;
  EachRecord(FPending, [&](TRecBuf& r) { stale.push_back(r.Get("UserID").AsInt64()); });
  for (std::int64_t id : stale) {
    TRecBuf p(FPending);
    if (FPending->RecordFindF({TjivValue(id)}, p.Data.data(), false) && !FPending->RecordDelete())
      Fail(FPending, "smazat");
  }
  for (const auto& [id, before] : FSecretsBefore) {
    TRecBuf r(FPending);
    r.Set("UserID", AccountsId(id));
    r.Set("Token", aToken);
    r.Set("Existed", static_cast<std::int64_t>(before ? 1 : 0));
    if (before) {
      std::string history;
      for (const std::string& h : before->History) history += h + "\n";
      r.Set("Hash", before->Hash);
      r.Set("History", history);
      r.Set("FailedLogins", static_cast<std::int64_t>(before->FailedLogins));
      r.Set("LockedUntil",
            before->LockedUntil ? TjivValue(TVariant::FromDate(before->LockedUntil)) : TjivValue::Null());
    }
    if (!FPending->RecordAdd(r.Data.data())) Fail(FPending, "zapsat");
  }
  // The accounts' half: their commit carries the token.
  TRecBuf old(FKeyValues);
  const bool exists = FKeyValues->RecordFindF({TjivValue(std::string(kSecretsMarkerKey))}, old.Data.data(), false);
  TRecBuf m(FKeyValues);
  m.Set("Name", std::string(kSecretsMarkerKey));
  m.Set("Value", aToken);
  if (exists ? !FKeyValues->RecordModify(m.Data.data(), true) : !FKeyValues->RecordAdd(m.Data.data()))
    Fail(FKeyValues, "zapsat");
}

void TJivAccountStore::DropPendingSecrets() {
  try {
    for (const auto& [id, before] : FSecretsBefore) {
      (void)before;
      TRecBuf p(FPending);
      if (FPending->RecordFindF({AccountsId(id)}, p.Data.data(), false)) FPending->RecordDelete();
    }
  } catch (const std::exception& e) {
    // Left, they are settled at the next opening or by the next transaction.
    WriteLogFmt(mtErr, "Záznam transakce hesel nelze smazat: %s", std::string(e.what()));
  }
}

TJivAccountStore::~TJivAccountStore() {
  FInfoFile.reset();
  for (Ref<IjivTable>* t :
       {&FUsers, &FGroups, &FSecrets, &FMembership, &FRights, &FLog, &FKeyValues, &FInfo, &FPending})
    if (*t) (*t)->Close();
}

std::unique_ptr<TJivAccountStore> TJivAccountStore::OpenFolder(const std::string& aFolder) {
  RegisterJivVizer4();
  namespace fs = std::filesystem;
  for (const char* sub : {"", "/ucty", "/tajne"}) {
    fs::create_directories(aFolder + sub);
    ::chmod((aFolder + sub).c_str(), 0700);
  }
  Ref<TjivManager> mgr = MakeRef<TjivManager>();
  TjivSessionConfig cfg;
  cfg.Name = "ucty";
  cfg.DBType = stVizer4;
  cfg.ConnType = ctLocalServer;
  cfg.Params = "MaxRAM=50";
  if (!mgr->SessionAdd(cfg)) throw Exception("Úložiště účtů nelze otevřít: " + mgr->LastErrorStr());
  Ref<IjivSession> s = mgr->SessionOpen("ucty");
  if (!s) throw Exception("Úložiště účtů nelze otevřít: " + mgr->LastErrorStr());
  if (!s->DatabaseExists("UCTY") && !s->DatabaseCreate("UCTY", {TVariant(aFolder + "/ucty")}))
    throw Exception("Databázi účtů nelze založit: " + s->LastErrorStr());
  if (!s->DatabaseExists("TAJNE") && !s->DatabaseCreate("TAJNE", {TVariant(aFolder + "/tajne")}))
    throw Exception("Databázi hesel nelze založit: " + s->LastErrorStr());
  return std::make_unique<TJivAccountStore>(mgr, "ucty", "UCTY", "TAJNE");
}

void TJivAccountStore::EachRecord(const Ref<IjivTable>& aTable, const std::function<void(TRecBuf&)>& aRead) {
  aTable->First();
  while (true) {
    TRecBuf r(aTable);
    if (!aTable->RecordRead(r.Data.data(), false)) break;
    aRead(r);
    if (!aTable->Next()) break;
  }
}

void TJivAccountStore::Fail(const Ref<IjivTable>& aTable, const std::string& aWhat) {
  throw Exception("Záznam se nepodařilo " + aWhat + ": " + aTable->LastErrorStr());
}

void TJivAccountStore::ReadUser(TRecBuf& r, TUserAccount& u) {
  u.UserID = static_cast<std::uint32_t>(r.Get("UserID").AsInt64());
  u.LoginName = r.Get("LoginName").AsString();
  u.HPassword = r.Get("HPassword").AsString();
  u.FullName = r.Get("Name").AsString();
  u.Administrator = r.Get("Administrator").AsBoolean();
  u.SystemLogin = r.Get("SystemLogin").AsBoolean();
  u.ForcedPasswordLength = static_cast<std::uint8_t>(r.Get("ForcedPasswordLength").AsInteger());
  u.PasswordsCount = static_cast<std::uint16_t>(r.Get("PasswordsCount").AsInteger());
  u.ChangePassword = r.Get("ChangePassword").AsBoolean();
  u.DaysCount = static_cast<std::uint16_t>(r.Get("DaysCount").AsInteger());
  u.AccountLock = r.Get("AccountLocks").AsBoolean();
  TjivValue lt = r.Get("LockTime"), ll = r.Get("LastLoginTime");
  u.LastChangePassword = lt.IsNull() ? 0 : lt.AsDateTime();
  u.WrongLoginCount = static_cast<std::uint8_t>(r.Get("WrongLoginCount").AsInteger());
  u.LastLoginTime = ll.IsNull() ? 0 : ll.AsDateTime();
  u.AppPlatforms = static_cast<std::uint8_t>(r.Get("MapPlatforms").AsInteger());
}

void TJivAccountStore::WriteUser(TRecBuf& r, const TUserAccount& u) {
  r.Set("UserID", AccountsId(u.UserID));
  r.Set("LoginName", u.LoginName);
  r.Set("HPassword", u.HPassword);
  r.Set("Name", u.FullName);
  r.Set("Administrator", u.Administrator);
  r.Set("SystemLogin", u.SystemLogin);
  r.Set("ForcedPasswordLength", static_cast<std::int32_t>(u.ForcedPasswordLength));
  r.Set("PasswordsCount", static_cast<std::int32_t>(u.PasswordsCount));
  r.Set("ChangePassword", u.ChangePassword);
  r.Set("DaysCount", static_cast<std::int32_t>(u.DaysCount));
  r.Set("AccountLocks", u.AccountLock);
  r.Set("LockTime", u.LastChangePassword ? TjivValue(TVariant::FromDate(u.LastChangePassword)) : TjivValue::Null());
  r.Set("WrongLoginCount", static_cast<std::int32_t>(u.WrongLoginCount));
  r.Set("LastLoginTime", u.LastLoginTime ? TjivValue(TVariant::FromDate(u.LastLoginTime)) : TjivValue::Null());
  r.Set("MapPlatforms", static_cast<std::int32_t>(u.AppPlatforms));
}

bool TJivAccountStore::FindUser(std::uint32_t aUserID, TUserAccount& aUser) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  TRecBuf r(FUsers);
  if (!FUsers->RecordFindF({AccountsId(aUserID)}, r.Data.data(), false)) return false;
  ReadUser(r, aUser);
  return true;
}

std::vector<TUserAccount> TJivAccountStore::Users() {
  std::lock_guard<std::recursive_mutex> g(FLock);
  std::vector<TUserAccount> all;
  EachRecord(FUsers, [&](TRecBuf& r) {
    TUserAccount u;
    ReadUser(r, u);
    all.push_back(std::move(u));
  });
  return all;
}

std::vector<TGroupAccount> TJivAccountStore::Groups() {
  std::lock_guard<std::recursive_mutex> g(FLock);
  std::vector<TGroupAccount> all;
  EachRecord(FGroups, [&](TRecBuf& r) {
    TjivValue d = r.Get("Description");
    TGroupAccount gr{static_cast<std::uint32_t>(r.Get("GroupID").AsInt64()), r.Get("Name").AsString(),
                     d.IsNull() ? std::string() : d.AsString()};
    gr.CreationTime = AccountsTimeOf(r.Get("CreationDate"));
    gr.CreationUser = AccountsUserOf(r.Get("CreationUser"));
    gr.UpdateTime = AccountsTimeOf(r.Get("LastUpdate"));
    gr.UpdateUser = AccountsUserOf(r.Get("UpdateUser"));
    all.push_back(std::move(gr));
  });
  return all;
}

void TJivAccountStore::InsertUser(const TUserAccount& aUser) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  if (IdentifierTaken(aUser.UserID))
    throw Exception("Identifikátor uživatele " + aUser.LoginName + " už patří jinému účtu.");
  TRecBuf r(FUsers);
  WriteUser(r, aUser);
  if (!FUsers->RecordAdd(r.Data.data())) Fail(FUsers, "zapsat");
}

void TJivAccountStore::InsertGroup(const TGroupAccount& aGroup) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  if (IdentifierTaken(aGroup.GroupID))
    throw Exception("Identifikátor skupiny " + aGroup.Name + " už patří jinému účtu.");
  TRecBuf r(FGroups);
  r.Set("GroupID", AccountsId(aGroup.GroupID));
  r.Set("Name", aGroup.Name);
  r.Set("Description", aGroup.Description);
  r.Set("CreationDate", AccountsTime(aGroup.CreationTime));
  r.Set("CreationUser", AccountsId(aGroup.CreationUser));
  r.Set("LastUpdate", AccountsTime(aGroup.UpdateTime));
  r.Set("UpdateUser", AccountsId(aGroup.UpdateUser));
  if (!FGroups->RecordAdd(r.Data.data())) Fail(FGroups, "zapsat");
}

void TJivAccountStore::UpdateGroup(const TGroupAccount& aGroup) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  TRecBuf old(FGroups);
  if (!FGroups->RecordFindF({AccountsId(aGroup.GroupID)}, old.Data.data(), false))
    throw Exception("Skupina " + aGroup.Name + " neexistuje.");
  TRecBuf r(FGroups);
  r.Set("GroupID", AccountsId(aGroup.GroupID));
  r.Set("Name", aGroup.Name);
  r.Set("Description", aGroup.Description);
  // The creation stamp is the stored one: a later save never moves it.
  r.Set("CreationDate", old.Get("CreationDate"));
  r.Set("CreationUser", old.Get("CreationUser"));
  r.Set("LastUpdate", AccountsTime(aGroup.UpdateTime));
  r.Set("UpdateUser", AccountsId(aGroup.UpdateUser));
  if (!FGroups->RecordModify(r.Data.data(), false)) Fail(FGroups, "zapsat");
}

void TJivAccountStore::DeleteGroup(std::uint32_t aGroupID) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  TRecBuf old(FGroups);
  if (!FGroups->RecordFindF({AccountsId(aGroupID)}, old.Data.data(), false))
    throw Exception("Skupina " + std::to_string(aGroupID) + " neexistuje.");
  if (!FGroups->RecordDelete()) Fail(FGroups, "smazat");
  // The memberships are keyed by user: every row is looked at.
  std::vector<std::uint32_t> members;
  EachRecord(FMembership, [&](TRecBuf& r) {
    if (static_cast<std::uint32_t>(r.Get("GroupID").AsInt64()) == aGroupID)
      members.push_back(static_cast<std::uint32_t>(r.Get("UserID").AsInt64()));
  });
  for (std::uint32_t user : members) {
    TRecBuf m(FMembership);
    if (FMembership->RecordFindF({AccountsId(user), AccountsId(aGroupID)}, m.Data.data(), false) &&
        !FMembership->RecordDelete())
      Fail(FMembership, "smazat");
  }
  TRecBuf rights(FRights);
  if (FRights->RecordFindF({AccountsId(aGroupID)}, rights.Data.data(), false) && !FRights->RecordDelete())
    Fail(FRights, "smazat");
}

void TJivAccountStore::UpdateUser(const TUserAccount& aUser) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  TRecBuf old(FUsers);
  if (!FUsers->RecordFindF({AccountsId(aUser.UserID)}, old.Data.data(), false))
    throw Exception("Uživatel " + aUser.LoginName + " neexistuje.");
  TRecBuf r(FUsers);
  WriteUser(r, aUser);
  if (!FUsers->RecordModify(r.Data.data(), false)) Fail(FUsers, "zapsat");
}

bool TJivAccountStore::GetSecret(std::uint32_t aUserID, TUserSecret& aSecret) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  TRecBuf r(FSecrets);
  if (!FSecrets->RecordFindF({AccountsId(aUserID)}, r.Data.data(), true)) return false;
  aSecret.UserID = aUserID;
  aSecret.Hash = r.Get("Hash").AsString();
  aSecret.History.clear();
  TjivValue h = r.Get("History");
  std::string text = h.IsNull() ? std::string() : h.AsString();
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t at = text.find('\n', from);
    std::string item = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
    if (!item.empty()) aSecret.History.push_back(item);
    if (at == std::string::npos) break;
    from = at + 1;
  }
  aSecret.FailedLogins = static_cast<std::uint32_t>(r.Get("FailedLogins").AsInt64());
  TjivValue lu = r.Get("LockedUntil");
  aSecret.LockedUntil = lu.IsNull() ? 0 : lu.AsDateTime();
  return true;
}

void TJivAccountStore::PutSecret(const TUserSecret& aSecret) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  // Inside a transaction the first write of a secret keeps what it held (RestoreSecrets).
  if (FTransactionDepth > 0 && !FSecretsBefore.count(aSecret.UserID)) {
    TUserSecret was;
    FSecretsBefore[aSecret.UserID] =
        GetSecret(aSecret.UserID, was) ? std::optional<TUserSecret>(was) : std::optional<TUserSecret>();
  }
  TRecBuf old(FSecrets);
  bool exists = FSecrets->RecordFindF({AccountsId(aSecret.UserID)}, old.Data.data(), false);
  TRecBuf r(FSecrets);
  std::string history;
  for (const std::string& h : aSecret.History) history += h + "\n";
  r.Set("UserID", AccountsId(aSecret.UserID));
  r.Set("Hash", aSecret.Hash);
  r.Set("History", history);
  r.Set("FailedLogins", static_cast<std::int64_t>(aSecret.FailedLogins));
  r.Set("LockedUntil", aSecret.LockedUntil ? TjivValue(TVariant::FromDate(aSecret.LockedUntil)) : TjivValue::Null());
  if (exists ? !FSecrets->RecordModify(r.Data.data(), true) : !FSecrets->RecordAdd(r.Data.data()))
    Fail(FSecrets, "zapsat");
}

std::vector<std::uint32_t> TJivAccountStore::GroupsOf(std::uint32_t aUserID) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  std::vector<std::uint32_t> r;
  if (!FMembership->RangeApplyF({AccountsId(aUserID)}, {AccountsId(aUserID)}))
    Fail(FMembership, "přečíst");
  EachRecord(FMembership, [&](TRecBuf& rec) { r.push_back(static_cast<std::uint32_t>(rec.Get("GroupID").AsInt64())); });
  FMembership->RangeClear();
  return r;
}

void TJivAccountStore::AddMembership(std::uint32_t aUserID, std::uint32_t aGroupID) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  TRecBuf old(FMembership);
  if (FMembership->RecordFindF({AccountsId(aUserID), AccountsId(aGroupID)}, old.Data.data(), false)) return;
  TRecBuf rec(FMembership);
  rec.Set("UserID", AccountsId(aUserID));
  rec.Set("GroupID", AccountsId(aGroupID));
  if (!FMembership->RecordAdd(rec.Data.data())) Fail(FMembership, "zapsat");
}

void TJivAccountStore::SetGroupsOf(std::uint32_t aUserID, const std::vector<std::uint32_t>& aGroups) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  for (std::uint32_t gid : GroupsOf(aUserID)) {
    TRecBuf old(FMembership);
    if (FMembership->RecordFindF({AccountsId(aUserID), AccountsId(gid)}, old.Data.data(), false) &&
        !FMembership->RecordDelete())
      Fail(FMembership, "smazat");
  }
  for (std::uint32_t gid : aGroups) AddMembership(aUserID, gid);
}

bool TJivAccountStore::ReadRights(std::uint32_t aID, std::string& aText) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  TRecBuf rec(FRights);
  if (!FRights->RecordFindF({AccountsId(aID)}, rec.Data.data(), true)) return false;
  TjivValue d = rec.Get("Data");
  aText = d.IsNull() ? std::string() : d.AsString();
  return true;
}

void TJivAccountStore::WriteRights(std::uint32_t aID, const std::string& aText) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  TRecBuf old(FRights);
  bool exists = FRights->RecordFindF({AccountsId(aID)}, old.Data.data(), true);
  TRecBuf rec(FRights);
  rec.Set("ID", AccountsId(aID));
  rec.Set("Data", aText);
  TDateTime now = Now();
  if (exists) {
    rec.Set("CreationTime", old.Get("CreationTime"));
    rec.Set("CreationUser", old.Get("CreationUser"));
  } else {
    rec.Set("CreationTime", TjivValue(TVariant::FromDate(now)));
  }
  rec.Set("UpdateTime", TjivValue(TVariant::FromDate(now)));
  if (exists ? !FRights->RecordModify(rec.Data.data(), true) : !FRights->RecordAdd(rec.Data.data()))
    Fail(FRights, "zapsat");
}

void TJivAccountStore::InTransaction(const std::function<void()>& aWork) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  // One transaction in each of the two databases. The secrets commit first; should the accounts
  // fail to commit after them, the secrets this transaction wrote get back what they held, so
  // that no half of a change (a user's row without its secret, or the other way round) stays.
  Ref<IjivDatabase> accounts = FUsers->GetDatabase(), secrets = FSecrets->GetDatabase();
  if (!accounts || !accounts->TransactionStart(false))
    throw Exception("Transakci účtů nelze zahájit: " + (accounts ? accounts->LastErrorStr() : std::string()));
  if (!secrets || !secrets->TransactionStart(false)) {
    std::string why = secrets ? secrets->LastErrorStr() : std::string();
    accounts->TransactionRollback();
    throw Exception("Transakci účtů nelze zahájit: " + why);
  }
  const bool outer = FTransactionDepth++ == 0;
  if (outer) FSecretsBefore.clear();
  struct TLevel {
    TJivAccountStore& S;
    bool Outer;
    ~TLevel() {
      --S.FTransactionDepth;
      if (Outer) S.FSecretsBefore.clear();
    }
  } level{*this, outer};
  // The outermost transaction that wrote secrets commits their former values with them, under a
  // token that the accounts' commit carries too (a crash between the two commits is settled at
  // the next opening: SettlePendingSecrets).
  const bool pending = outer && !FSecretsBefore.empty();
  try {
    aWork();
    if (outer && !FSecretsBefore.empty()) {
      std::random_device rd;
      char token[33];
      std::snprintf(token, sizeof(token), "%08x%08x%08x%08x", rd(), rd(), rd(), rd());
      WritePendingSecrets(token);
    }
  } catch (...) {
    secrets->TransactionRollback();
    accounts->TransactionRollback();
    throw;
  }
  auto commit = [this](const Ref<IjivDatabase>& aDb) {
    try {
      if (BeforeCommit) BeforeCommit(aDb->GetName());
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    if (aDb->TransactionCommit()) return std::string();
    std::string why = aDb->LastErrorStr();
    return why.empty() ? std::string("?") : why;
  };
  std::string why = commit(secrets);
  if (!why.empty()) {
    secrets->TransactionRollback();
    accounts->TransactionRollback();
    throw Exception("Transakci účtů nelze dokončit: " + why);
  }
  why = commit(accounts);
  if (!why.empty()) {
    accounts->TransactionRollback();
    // A nested level's secrets go with the enclosing level's rollback; the outermost one's are
    // written back here.
    if (outer) {
      std::map<std::uint32_t, std::optional<TUserSecret>> written = FSecretsBefore;
      RestoreSecrets();
      FSecretsBefore.swap(written);
      if (pending) DropPendingSecrets();
    }
    throw Exception("Transakci účtů nelze dokončit: " + why);
  }
  if (pending) DropPendingSecrets();
}

void TJivAccountStore::RestoreSecrets() {
  std::map<std::uint32_t, std::optional<TUserSecret>> before;
  before.swap(FSecretsBefore);
  const int depth = std::exchange(FTransactionDepth, 0);
  for (const auto& [id, secret] : before) {
    try {
      if (secret) {
        PutSecret(*secret);
      } else {
        TRecBuf r(FSecrets);
        if (FSecrets->RecordFindF({AccountsId(id)}, r.Data.data(), false) && !FSecrets->RecordDelete())
          Fail(FSecrets, "smazat");
      }
    } catch (const std::exception& e) {
      WriteLogFmt(mtErr, "Heslo uživatele %u nelze vrátit: %s", id, std::string(e.what()));
    }
  }
  FTransactionDepth = depth;
}

TDateTime TJivAccountStore::AppendLog(const TUsersLogRec& aRec) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  std::int64_t ms = LogMilliseconds(aRec.DateTime);
  // A second line of the same moment moves on by a millisecond (the time is the journal's key).
  while (true) {
    TRecBuf old(FLog);
    if (!FLog->RecordFindF({TjivValue(TVariant::FromDate(LogTimeOf(ms)))}, old.Data.data(), false)) break;
    ++ms;
  }
  TRecBuf r(FLog);
  r.Set("DateTime", TjivValue(TVariant::FromDate(LogTimeOf(ms))));
  r.Set("Msg", aRec.Msg);
  r.Set("UserId", AccountsId(aRec.UserId));
  r.Set("IPAddress", aRec.IpAddress);
  r.Set("ComputerName", aRec.ComputerName);
  if (!FLog->RecordAdd(r.Data.data())) Fail(FLog, "zapsat");
  return LogTimeOf(ms);
}

std::vector<TUsersLogRec> TJivAccountStore::ReadLog() {
  std::lock_guard<std::recursive_mutex> g(FLock);
  std::vector<TUsersLogRec> all;
  EachRecord(FLog, [&](TRecBuf& r) {
    TUsersLogRec rec;
    rec.DateTime = r.Get("DateTime").AsDateTime();
    rec.Msg = r.Get("Msg").AsString();
    rec.UserId = static_cast<std::uint32_t>(r.Get("UserId").AsInt64());
    rec.IpAddress = r.Get("IPAddress").AsString();
    rec.ComputerName = r.Get("ComputerName").AsString();
    all.push_back(std::move(rec));
  });
  return all;
}

std::map<std::string, std::string> TJivAccountStore::KeyValues() {
  std::lock_guard<std::recursive_mutex> g(FLock);
  std::map<std::string, std::string> all;
  FKeyValues->First();
  while (true) {
    TRecBuf r(FKeyValues);
    if (!FKeyValues->RecordRead(r.Data.data(), true)) break;
    TjivValue v = r.Get("Value");
    const std::string name = r.Get("Name").AsString();
    if (name != kSecretsMarkerKey) all[name] = v.IsNull() ? std::string() : v.AsString();
    if (!FKeyValues->Next()) break;
  }
  return all;
}

void TJivAccountStore::PutKeyValue(const std::string& aKey, const std::string& aValue) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  if (aKey == kSecretsMarkerKey) throw Exception("Klíč " + aKey + " patří úložišti účtů.");
  if (aKey.empty() || Utf8Length(aKey) > KeyValueNameLength)
    throw Exception("Klíč hodnoty serveru musí mít 1 až " + std::to_string(KeyValueNameLength) + " znaků.");
  TRecBuf old(FKeyValues);
  const bool exists = FKeyValues->RecordFindF({TjivValue(aKey)}, old.Data.data(), false);
  TRecBuf r(FKeyValues);
  r.Set("Name", aKey);
  r.Set("Value", aValue);
  if (exists ? !FKeyValues->RecordModify(r.Data.data(), true) : !FKeyValues->RecordAdd(r.Data.data()))
    Fail(FKeyValues, "zapsat");
}

// The users-info table: one row per kind and number; times of 0 are stored as nulls.
class TJivAccountStore::TUsersInfoTable : public IUsersInfoFile {
public:
  explicit TUsersInfoTable(TJivAccountStore& aStore) : S(aStore) {}
  std::vector<TUsersInfoRec> Records() override {
    std::lock_guard<std::recursive_mutex> g(S.FLock);
    std::vector<TUsersInfoRec> all;
    EachRecord(S.FInfo, [&](TRecBuf& r) { all.push_back(Read(r)); });
    return all;
  }
  bool RecordExists(std::int64_t aKind, std::int64_t aID) override {
    std::lock_guard<std::recursive_mutex> g(S.FLock);
    TRecBuf r(S.FInfo);
    return S.FInfo->RecordFindF(Key(aKind, aID), r.Data.data(), false);
  }
  void RecordWrite(const TUsersInfoRec& aRec) override {
    std::lock_guard<std::recursive_mutex> g(S.FLock);
    TRecBuf old(S.FInfo);
    const bool exists = S.FInfo->RecordFindF(Key(aRec.Kind, aRec.ID), old.Data.data(), false);
    TRecBuf r(S.FInfo);
    r.Set("Kind", static_cast<std::int32_t>(aRec.Kind));
    r.Set("ID", aRec.ID);
    r.Set("Name", aRec.Name);
    r.Set("Description", aRec.Description);
    r.Set("Server", aRec.Server);
    r.Set("Owner", aRec.Owner);
    r.Set("AppName", aRec.AppName);
    r.Set("CreateTime", Time(aRec.CreateTime));
    r.Set("UpdateTime", Time(aRec.UpdateTime));
    r.Set("DeleteTime", Time(aRec.DeleteTime));
    if (exists ? !S.FInfo->RecordModify(r.Data.data(), true) : !S.FInfo->RecordAdd(r.Data.data()))
      S.Fail(S.FInfo, "zapsat");
  }
  void RecordDelete(std::int64_t aKind, std::int64_t aID) override {
    std::lock_guard<std::recursive_mutex> g(S.FLock);
    TRecBuf r(S.FInfo);
    if (S.FInfo->RecordFindF(Key(aKind, aID), r.Data.data(), false) && !S.FInfo->RecordDelete())
      S.Fail(S.FInfo, "smazat");
  }

private:
  static TjivValues Key(std::int64_t aKind, std::int64_t aID) {
    return {TjivValue(static_cast<std::int64_t>(static_cast<std::int32_t>(aKind))), TjivValue(aID)};
  }
  static TjivValue Time(TDateTime aTime) { return aTime ? TjivValue(TVariant::FromDate(aTime)) : TjivValue::Null(); }
  static TDateTime TimeOf(const TjivValue& aValue) { return aValue.IsNull() ? 0 : aValue.AsDateTime(); }
  static std::string TextOf(const TjivValue& aValue) { return aValue.IsNull() ? std::string() : aValue.AsString(); }
  TUsersInfoRec Read(TRecBuf& r) {
    TUsersInfoRec rec;
    rec.Kind = r.Get("Kind").AsInt64();
    rec.ID = r.Get("ID").AsInt64();
    rec.Name = TextOf(r.Get("Name"));
    rec.Description = TextOf(r.Get("Description"));
    rec.Server = r.Get("Server").AsInt64();
    rec.Owner = r.Get("Owner").AsInt64();
    rec.AppName = TextOf(r.Get("AppName"));
    rec.CreateTime = TimeOf(r.Get("CreateTime"));
    rec.UpdateTime = TimeOf(r.Get("UpdateTime"));
    rec.DeleteTime = TimeOf(r.Get("DeleteTime"));
    return rec;
  }
  TJivAccountStore& S;
};

IUsersInfoFile* TJivAccountStore::UsersInfo() {
  std::lock_guard<std::recursive_mutex> g(FLock);
  if (!FInfoFile) FInfoFile = std::make_unique<TUsersInfoTable>(*this);
  return FInfoFile.get();
}

}  // namespace korvi
