#pragma once
// The application's accounts as the server keeps them: users and groups (one 28-bit identifier
// space), the server-only secrets of users (password hash, history, wrong logins, lock), and the
// log-in decision made from them.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "rtl/DateTime.h"

namespace korvi {

struct TUserAccount {
  std::uint32_t UserID = 0;
  std::string LoginName;
  std::string HPassword;  // an older digest, or the marker once the password moved to the secrets
  std::string FullName;
  bool Administrator = false;
  bool SystemLogin = false;
  std::uint8_t ForcedPasswordLength = 0;
  std::uint16_t PasswordsCount = 0;
  bool ChangePassword = false;
  std::uint16_t DaysCount = 0;
  bool AccountLock = false;
  TDateTime LastChangePassword = 0;
  std::uint8_t WrongLoginCount = 0;
  TDateTime LastLoginTime = 0;
  std::uint8_t AppPlatforms = 0x3F;  // bit n: platform n may log in
};

struct TGroupAccount {
  std::uint32_t GroupID = 0;
  std::string Name;
  std::string Description;
  // The group's history: when (the server's time) and by whom (a user's identifier) it was made
  // and last changed; zero where an older store kept none.
  TDateTime CreationTime = 0;
  std::uint32_t CreationUser = 0;
  TDateTime UpdateTime = 0;
  std::uint32_t UpdateUser = 0;
};

// What no client session reaches: the hash, the last hashes and the wrong-login state.
struct TUserSecret {
  std::uint32_t UserID = 0;
  std::string Hash;
  std::vector<std::string> History;  // newest first
  std::uint32_t FailedLogins = 0;
  TDateTime LockedUntil = 0;
};

// One line of the account journal.
struct TUsersLogRec {
  TDateTime DateTime = 0;
  std::string Msg;
  std::uint32_t UserId = 0;
  std::string IpAddress;
  std::string ComputerName;
};

class IUsersInfoFile;

class IAccountStore {
public:
  virtual ~IAccountStore() = default;
  virtual bool FindUser(std::uint32_t aUserID, TUserAccount& aUser) = 0;
  virtual std::vector<TUserAccount> Users() = 0;
  virtual std::vector<TGroupAccount> Groups() = 0;
  // Refused (EAccountError) when the identifier is taken by a user or a group.
  virtual void InsertUser(const TUserAccount& aUser) = 0;
  virtual void InsertGroup(const TGroupAccount& aGroup) = 0;
  // Writes the user of that identifier; refused when there is none (an identifier is never renamed).
  virtual void UpdateUser(const TUserAccount& aUser) = 0;
  // As UpdateUser; the group's creation stamp stays as stored, the update stamp is aGroup's.
  virtual void UpdateGroup(const TGroupAccount& aGroup) = 0;
  // Removes the group with every membership in it and its stored rights set; an exception when
  // there is no such group.
  virtual void DeleteGroup(std::uint32_t aGroupID) = 0;
  virtual bool GetSecret(std::uint32_t aUserID, TUserSecret& aSecret) = 0;
  virtual void PutSecret(const TUserSecret& aSecret) = 0;
  // Membership of users in groups.
  virtual std::vector<std::uint32_t> GroupsOf(std::uint32_t aUserID) = 0;
  virtual void AddMembership(std::uint32_t aUserID, std::uint32_t aGroupID) = 0;
  // Replaces every membership of the user by the given groups.
  virtual void SetGroupsOf(std::uint32_t aUserID, const std::vector<std::uint32_t>& aGroups) = 0;
  // The stored rights set of a user or group (its text: "key=True|False" lines); false for none.
  virtual bool ReadRights(std::uint32_t aID, std::string& aText) = 0;
  virtual void WriteRights(std::uint32_t aID, const std::string& aText) = 0;
  // Appends a journal line; a time that is taken (to the millisecond) moves on by 1 ms until it
  // is free. Answers the time the line got. Lines are never changed or removed.
  virtual TDateTime AppendLog(const TUsersLogRec& aRec) = 0;
  virtual std::vector<TUsersLogRec> ReadLog() = 0;
  // The server's key-value store (keys in upper case, as the server keeps them): every pair,
  // and one pair written (an empty value keeps the key with an empty value).
  virtual std::map<std::string, std::string> KeyValues() = 0;
  virtual void PutKeyValue(const std::string& aKey, const std::string& aValue) = 0;
  bool IdentifierTaken(std::uint32_t aID);
  // The users-info table kept with the accounts; none when the store keeps none.
  virtual IUsersInfoFile* UsersInfo() { return nullptr; }
  // Runs aWork as one transaction of the account tables: an exception undoes every write of it
  // and passes on.
  virtual void InTransaction(const std::function<void()>& aWork) = 0;
};


// The store in memory (the tests of the log-in rules and the servers that keep no folder).
class TMemoryAccountStore : public IAccountStore {
public:
  bool FindUser(std::uint32_t aUserID, TUserAccount& aUser) override;
  std::vector<TUserAccount> Users() override;
  std::vector<TGroupAccount> Groups() override;
  void InsertUser(const TUserAccount& aUser) override;
  void InsertGroup(const TGroupAccount& aGroup) override;
  void UpdateUser(const TUserAccount& aUser) override;
  void UpdateGroup(const TGroupAccount& aGroup) override;
  void DeleteGroup(std::uint32_t aGroupID) override;
  bool GetSecret(std::uint32_t aUserID, TUserSecret& aSecret) override;
  void PutSecret(const TUserSecret& aSecret) override;
  std::vector<std::uint32_t> GroupsOf(std::uint32_t aUserID) override;
  void AddMembership(std::uint32_t aUserID, std::uint32_t aGroupID) override;
  void SetGroupsOf(std::uint32_t aUserID, const std::vector<std::uint32_t>& aGroups) override;
  bool ReadRights(std::uint32_t aID, std::string& aText) override;
  void WriteRights(std::uint32_t aID, const std::string& aText) override;
  void InTransaction(const std::function<void()>& aWork) override;
  TDateTime AppendLog(const TUsersLogRec& aRec) override;
  std::vector<TUsersLogRec> ReadLog() override;
  std::map<std::string, std::string> KeyValues() override;
  void PutKeyValue(const std::string& aKey, const std::string& aValue) override;

private:
  std::recursive_mutex FLock;
  std::map<std::string, std::string> FKeyValues;
  std::map<std::int64_t, TUsersLogRec> FLog;  // by whole milliseconds
  std::multimap<std::uint32_t, std::uint32_t> FMembership;
  std::map<std::uint32_t, std::string> FRights;
  std::map<std::uint32_t, TUserAccount> FUsers;
  std::map<std::uint32_t, TGroupAccount> FGroups;
  std::map<std::uint32_t, TUserSecret> FSecrets;
};

// A time on the journal's grid of whole milliseconds.
std::int64_t LogMilliseconds(TDateTime aTime);
TDateTime LogTimeOf(std::int64_t aMilliseconds);

// The system groups' names.
extern const char* const SystemGroupNames[3];  // "Hosté", "Uživatelé", "Správci"

// Fills an empty store: the three system groups and a first user, the operating-system account
// that runs the server, an administrator who logs in by that account and a member of "Správci";
// every one of them gets an empty rights set (the defaults apply). False when the store had
// users already.
bool CreateFirstAccounts(IAccountStore& aStore, std::uint32_t aAppOwner, const std::string& aAppName,
                         const std::string& aOsUser, TDateTime aNow);

// Clears a user's password: the table holds the digest of an empty password, the server's hash
// goes (its history stays), and the next log-in must set a new one.
void ClearPassword(IAccountStore& aStore, std::uint32_t aUserID);

// Wrong passwords of a name from one address before that address waits for its next try (the
// server's back-off, TnxLoginGuard: doubling waits up to half a minute, the whole name only while
// many addresses fail it). A guesser never locks the account itself: that would keep its user
// out from everywhere.
struct TLoginSettings {
  std::uint32_t MaxWrongLogins = 5;
};

struct TLoginRequest {
  std::string OsUser;
  bool OsUserVerified = false;  // the server knows the peer's OS user (in-process, Unix socket)
  std::uint8_t Platform = 0;
  std::string UserName;
  std::string Password;
  std::string NewPassword;
  bool ChangePassword = false;
};

struct TLoginResult {
  std::uint32_t UserId = 0;
  // The password (or the operating-system account) was right, whether or not the log-in went on
  // (a new password asked for or refused): no failure to count against the name.
  bool Verified = false;
  std::uint8_t StateType = 1;  // the log's levels: 1 error, 2 warning, 3 information
  std::string StateMsg;
  bool ChangePassword = false;
};

// The log-in decision. It changes the store (wrong logins, moved or changed hashes, last log-in)
// and never writes a password anywhere but as a hash. The hashing runs outside its lock, so
// log-ins run side by side (the server bounds how many: TnxHashPool); a name that is unknown, or
// refused before its password is looked at, costs a hash of the same parameters.
class TLoginService {
public:
  TLoginService(IAccountStore& aStore, std::uint32_t aAppOwner, std::string aAppName)
      : FStore(aStore), FAppOwner(aAppOwner), FAppName(std::move(aAppName)) {}
  TLoginSettings Settings;
  TLoginResult Login(const TLoginRequest& aRequest, TDateTime aNow);

private:
  IAccountStore& FStore;
  std::uint32_t FAppOwner;
  std::string FAppName;
  std::mutex FLock;
};

}  // namespace korvi
