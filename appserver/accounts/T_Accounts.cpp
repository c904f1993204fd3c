#include "appserver/accounts/T_Accounts.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cmath>

#include "appserver/accounts/R_Password.h"
#include "rtl/CodePage.h"
#include "rtl/Exceptions.h"
#include "rtl/Hex.h"
#include "rtl/SysUtils.h"

namespace korvi {

const char* const SystemGroupNames[3] = {"Hosté", "Uživatelé", "Správci"};

bool IAccountStore::IdentifierTaken(std::uint32_t aID) {
  TUserAccount u;
  if (FindUser(aID, u)) return true;
  for (const TGroupAccount& g : Groups())
    if (g.GroupID == aID) return true;
  return false;
}

std::map<std::string, std::string> TMemoryAccountStore::KeyValues() {
  std::lock_guard<std::recursive_mutex> g(FLock);
  return FKeyValues;
}

void TMemoryAccountStore::PutKeyValue(const std::string& aKey, const std::string& aValue) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  FKeyValues[aKey] = aValue;
}

bool TMemoryAccountStore::FindUser(std::uint32_t aUserID, TUserAccount& aUser) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  auto it = FUsers.find(aUserID);
  if (it == FUsers.end()) return false;
  aUser = it->second;
  return true;
}

std::vector<TUserAccount> TMemoryAccountStore::Users() {
  std::lock_guard<std::recursive_mutex> g(FLock);
  std::vector<TUserAccount> r;
  for (auto& [id, u] : FUsers) r.push_back(u);
  return r;
}

std::vector<TGroupAccount> TMemoryAccountStore::Groups() {
  std::lock_guard<std::recursive_mutex> g(FLock);
  std::vector<TGroupAccount> r;
  for (auto& [id, gr] : FGroups) r.push_back(gr);
  return r;
}

void TMemoryAccountStore::InsertUser(const TUserAccount& aUser) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  if (IdentifierTaken(aUser.UserID))
    throw Exception("Identifikátor uživatele " + aUser.LoginName + " už patří jinému účtu.");
  FUsers[aUser.UserID] = aUser;
}

void TMemoryAccountStore::InsertGroup(const TGroupAccount& aGroup) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  if (IdentifierTaken(aGroup.GroupID))
    throw Exception("Identifikátor skupiny " + aGroup.Name + " už patří jinému účtu.");
  FGroups[aGroup.GroupID] = aGroup;
}

void TMemoryAccountStore::UpdateUser(const TUserAccount& aUser) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  auto it = FUsers.find(aUser.UserID);
  if (it == FUsers.end()) throw Exception("Uživatel " + aUser.LoginName + " neexistuje.");
  it->second = aUser;
}

void TMemoryAccountStore::UpdateGroup(const TGroupAccount& aGroup) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  auto it = FGroups.find(aGroup.GroupID);
  if (it == FGroups.end()) throw Exception("Skupina " + aGroup.Name + " neexistuje.");
  TGroupAccount saved = aGroup;
  saved.CreationTime = it->second.CreationTime;
  saved.CreationUser = it->second.CreationUser;
  it->second = saved;
}

void TMemoryAccountStore::DeleteGroup(std::uint32_t aGroupID) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  if (FGroups.erase(aGroupID) == 0) throw Exception("Skupina " + std::to_string(aGroupID) + " neexistuje.");
  for (auto it = FMembership.begin(); it != FMembership.end();)
    it = it->second == aGroupID ? FMembership.erase(it) : std::next(it);
  FRights.erase(aGroupID);
}

bool TMemoryAccountStore::GetSecret(std::uint32_t aUserID, TUserSecret& aSecret) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  auto it = FSecrets.find(aUserID);
  if (it == FSecrets.end()) return false;
  aSecret = it->second;
  return true;
}

void TMemoryAccountStore::PutSecret(const TUserSecret& aSecret) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  FSecrets[aSecret.UserID] = aSecret;
}

std::vector<std::uint32_t> TMemoryAccountStore::GroupsOf(std::uint32_t aUserID) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  std::vector<std::uint32_t> r;
  auto [a, b] = FMembership.equal_range(aUserID);
  for (auto it = a; it != b; ++it) r.push_back(it->second);
  return r;
}

void TMemoryAccountStore::AddMembership(std::uint32_t aUserID, std::uint32_t aGroupID) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  for (std::uint32_t gid : GroupsOf(aUserID))
    if (gid == aGroupID) return;
  FMembership.emplace(aUserID, aGroupID);
}

void TMemoryAccountStore::SetGroupsOf(std::uint32_t aUserID, const std::vector<std::uint32_t>& aGroups) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  FMembership.erase(aUserID);
  for (std::uint32_t gid : aGroups) AddMembership(aUserID, gid);
}

bool TMemoryAccountStore::ReadRights(std::uint32_t aID, std::string& aText) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  auto it = FRights.find(aID);
  if (it == FRights.end()) return false;
  aText = it->second;
  return true;
}

void TMemoryAccountStore::WriteRights(std::uint32_t aID, const std::string& aText) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  FRights[aID] = aText;
}

void TMemoryAccountStore::InTransaction(const std::function<void()>& aWork) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  auto users = FUsers;
  auto groups = FGroups;
  auto secrets = FSecrets;
  auto membership = FMembership;
  auto rights = FRights;
  auto log = FLog;
  try {
    aWork();
  } catch (...) {
    FUsers = std::move(users);
    FGroups = std::move(groups);
    FSecrets = std::move(secrets);
    FMembership = std::move(membership);
    FRights = std::move(rights);
    FLog = std::move(log);
    throw;
  }
}

std::int64_t LogMilliseconds(TDateTime aTime) { return std::llround(aTime * 86400000.0); }
TDateTime LogTimeOf(std::int64_t aMilliseconds) { return static_cast<double>(aMilliseconds) / 86400000.0; }

TDateTime TMemoryAccountStore::AppendLog(const TUsersLogRec& aRec) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  std::int64_t ms = LogMilliseconds(aRec.DateTime);
  while (FLog.count(ms)) ++ms;
  TUsersLogRec r = aRec;
  r.DateTime = LogTimeOf(ms);
  FLog[ms] = r;
  return r.DateTime;
}

std::vector<TUsersLogRec> TMemoryAccountStore::ReadLog() {
  std::lock_guard<std::recursive_mutex> g(FLock);
  std::vector<TUsersLogRec> r;
  for (auto& [ms, rec] : FLog) r.push_back(rec);
  return r;
}

bool CreateFirstAccounts(IAccountStore& aStore, std::uint32_t aAppOwner, const std::string& aAppName,
                         const std::string& aOsUser, TDateTime aNow) {
  if (!aStore.Users().empty()) return false;
  const std::uint32_t first = MakeAccountID(aAppOwner, aAppName, aOsUser);
  for (const char* name : SystemGroupNames) {
    TGroupAccount g;
    g.GroupID = MakeAccountID(aAppOwner, aAppName, name);
    g.Name = name;
    // Made with the first user, in whose name the server makes them.
    g.CreationTime = g.UpdateTime = aNow;
    g.CreationUser = g.UpdateUser = first;
    if (!aStore.IdentifierTaken(g.GroupID)) aStore.InsertGroup(g);
    std::string none;
    if (!aStore.ReadRights(g.GroupID, none)) aStore.WriteRights(g.GroupID, "");
  }
  TUserAccount u;
  u.LoginName = aOsUser;
  u.UserID = first;
  u.FullName = aOsUser;
  u.Administrator = true;
  u.SystemLogin = true;
  u.HPassword = MovedPasswordMarker();
  u.LastChangePassword = aNow;
  aStore.InsertUser(u);
  aStore.AddMembership(u.UserID, MakeAccountID(aAppOwner, aAppName, SystemGroupNames[2]));
  aStore.WriteRights(u.UserID, "");
  return true;
}

void ClearPassword(IAccountStore& aStore, std::uint32_t aUserID) {
  aStore.InTransaction([&] {
    TUserAccount u;
    if (!aStore.FindUser(aUserID, u)) throw Exception("Uživatel " + std::to_string(aUserID) + " neexistuje.");
    u.HPassword = PasswordDigest(aUserID, "");
    u.ChangePassword = true;
    aStore.UpdateUser(u);
    TUserSecret s;
    if (aStore.GetSecret(aUserID, s)) {
      if (!s.Hash.empty()) s.History.insert(s.History.begin(), s.Hash);
      s.Hash.clear();
      s.FailedLogins = 0;
      s.LockedUntil = 0;
      aStore.PutSecret(s);
    }
  });
}

namespace {

// A stored hash that no password matches (of a random password nobody is told), of the
// parameters every new hash gets: checking a password against it costs what checking a user's
// costs.
const std::string& DummyScrypt() {
  static const std::string dummy = [] {
    unsigned char b[24];
    if (RAND_bytes(b, sizeof b) != 1) throw Exception("Náhodná data nejsou k dispozici.");
    return ScryptHash(BytesToHex(b, sizeof b));
  }();
  return dummy;
}

bool SameDigest(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

TLoginResult TLoginService::Login(const TLoginRequest& aReq, TDateTime aNow) {
  TLoginResult res;
  const std::string unknown = "Neznámý uživatel nebo chybné heslo.";
  const std::uint32_t id = MakeAccountID(FAppOwner, FAppName, aReq.UserName);
  // What the password is checked against, read under the lock; the check runs outside it (a
  // large part of a second by design), so that log-ins of others go on meanwhile.
  TUserAccount u;
  TUserSecret s;
  std::string refusal;
  bool known = false;
  {
    std::lock_guard<std::mutex> guard(FLock);
    known = !aReq.UserName.empty() && FStore.FindUser(id, u) && AnsiUpperCase(u.LoginName) == AnsiUpperCase(aReq.UserName);
    if (!known) refusal = unknown;
    else if (u.AccountLock) refusal = "Účet je zablokován.";
    else if (aReq.Platform > 7 || !(u.AppPlatforms & (1u << aReq.Platform)))
      refusal = "Uživatel se z této platformy nesmí přihlásit.";
    if (known && !FStore.GetSecret(id, s)) s.UserID = id;
    if (refusal.empty() && s.LockedUntil > aNow) {
      int minutes = static_cast<int>((s.LockedUntil - aNow) * 24 * 60 + 0.999);
      refusal = "Účet je po opakovaných chybných přihlášeních dočasně zablokován, zkuste to znovu za " +
                std::to_string(std::max(minutes, 1)) + " min.";
    }
  }
  if (!refusal.empty()) {
    // Refused before its password was looked at: the same work as a wrong password, so that the
    // time of the answer tells nothing of the account.
    ScryptVerify(DummyScrypt(), aReq.Password);
    res.StateMsg = refusal;
    return res;
  }

  if (u.SystemLogin) {
    if (!aReq.OsUserVerified) {
      ScryptVerify(DummyScrypt(), aReq.Password);
      res.StateMsg = "Přihlášení účtem operačního systému je možné jen na počítači serveru.";
      return res;
    }
    if (aReq.OsUser.empty() || AnsiUpperCase(aReq.OsUser) != AnsiUpperCase(u.LoginName)) {
      res.StateMsg = "Účet operačního systému neodpovídá uživateli.";
      return res;
    }
    std::lock_guard<std::mutex> guard(FLock);
    if (!FStore.FindUser(id, u)) {
      res.StateMsg = unknown;
      return res;
    }
    u.LastLoginTime = aNow;
    u.WrongLoginCount = 0;
    FStore.UpdateUser(u);
    res.UserId = id;
    res.Verified = true;
    res.StateType = 3;
    res.StateMsg = "Přihlášen.";
    return res;
  }

  bool ok = false, legacy = false, emptyOnly = false;
  if (!s.Hash.empty()) {
    ok = ScryptVerify(s.Hash, aReq.Password);
  } else if (IsPasswordDigest(u.HPassword)) {
    std::string stored = AnsiLowerCase(u.HPassword);
    // The digest costs nothing to make: the dummy's work keeps its answer as slow as a hash's.
    ScryptVerify(DummyScrypt(), aReq.Password);
    if (SameDigest(stored, PasswordDigest(id, ""))) {
      // An account without a password: the only thing it may do is set one.
      emptyOnly = true;
      ok = aReq.Password.empty();
    } else {
      ok = SameDigest(stored, PasswordDigest(id, aReq.Password));
      legacy = ok;
    }
  } else {
    ScryptVerify(DummyScrypt(), aReq.Password);
  }
  // The new password's checks and hash, outside the lock as well.
  std::string problem, newHash, oldHash;
  const bool expired = u.DaysCount > 0 && u.LastChangePassword + u.DaysCount < aNow;
  const bool mustChange = emptyOnly || u.ChangePassword || expired;
  if (ok && !aReq.NewPassword.empty()) {
    if (Utf8Length(aReq.NewPassword) < std::max<std::size_t>(1, u.ForcedPasswordLength))
      problem = "Nové heslo musí mít alespoň " + std::to_string(std::max<int>(1, u.ForcedPasswordLength)) + " znaků.";
    else if (aReq.NewPassword == aReq.Password && !emptyOnly)
      problem = "Nové heslo se musí lišit od dosavadního.";
    else
      for (std::size_t i = 0; i < s.History.size() && i < u.PasswordsCount; ++i)
        if (ScryptVerify(s.History[i], aReq.NewPassword)) problem = "Nové heslo už bylo použito dříve.";
    if (problem.empty()) {
      newHash = ScryptHash(aReq.NewPassword);
      // An older digest accepted just now has no hash of its own yet: the password it was checked
      // with is hashed for the history.
      if (s.Hash.empty() && legacy) oldHash = ScryptHash(aReq.Password);
    }
  } else if (ok && legacy) {
    // The older digest is accepted once and replaced by a hash in the server's own store.
    newHash = ScryptHash(aReq.Password);
  }

  std::lock_guard<std::mutex> guard(FLock);
  // What was checked must still be what is stored: a password changed meanwhile (another
  // log-in of the user) is checked again at the next try.
  TUserAccount now;
  TUserSecret sNow;
  if (!FStore.FindUser(id, now)) {
    res.StateMsg = unknown;
    return res;
  }
  if (!FStore.GetSecret(id, sNow)) sNow.UserID = id;
  if (sNow.Hash != s.Hash || sNow.History != s.History || now.HPassword != u.HPassword) {
    res.StateMsg = unknown;
    return res;
  }
  u = now;
  s = sNow;
  if (!ok) {
    // Counted for the account's record; the back-off of the guessing is the server's, per
    // address (a guesser must not lock the user out from everywhere).
    ++s.FailedLogins;
    u.WrongLoginCount = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, u.WrongLoginCount + 1u));
    FStore.PutSecret(s);
    FStore.UpdateUser(u);
    res.StateMsg = unknown;
    return res;
  }
  res.Verified = true;
  s.FailedLogins = 0;
  if (aReq.NewPassword.empty() && mustChange) {
    FStore.PutSecret(s);
    res.StateType = 2;
    res.StateMsg = expired ? "Platnost hesla vypršela, zadejte nové heslo." : "Zadejte nové heslo.";
    res.ChangePassword = true;
    return res;
  }
  if (!problem.empty()) {
    FStore.PutSecret(s);
    res.StateType = 1;
    res.StateMsg = problem;
    res.ChangePassword = true;
    return res;
  }
  if (!aReq.NewPassword.empty()) {
    // The password being replaced joins the history in whatever form it was kept.
    if (!s.Hash.empty())
      s.History.insert(s.History.begin(), s.Hash);
    else if (legacy)
      s.History.insert(s.History.begin(), oldHash);
    if (s.History.size() > u.PasswordsCount) s.History.resize(u.PasswordsCount);
    s.Hash = newHash;
    u.ChangePassword = false;
    u.LastChangePassword = aNow;
    u.HPassword = MovedPasswordMarker();
  } else if (legacy) {
    s.Hash = newHash;
    u.HPassword = MovedPasswordMarker();
  }
  u.LastLoginTime = aNow;
  u.WrongLoginCount = 0;
  FStore.PutSecret(s);
  FStore.UpdateUser(u);
  res.UserId = id;
  res.StateType = 3;
  res.StateMsg = "Přihlášen.";
  return res;
}

}  // namespace korvi
