#pragma once
// The account store on the database contract: "Users", "Groups", "Membership" and "Rights" in
// the application's accounts database, the secrets ("AccountSecrets": hash, history, wrong logins, lock) in a
// database of the server's own that no client session opens.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <mutex>
#include <string>

#include "appserver/accounts/T_Accounts.h"
#include "dbaccess/I_JIV.h"

namespace korvi {

class TJivAccountStore : public IAccountStore {
public:
  // Opens (creating them when missing) the tables in the two databases of the manager's session.
  TJivAccountStore(Ref<IjivManager> aMgr, std::string aSession, std::string aAccountsDb, std::string aSecretsDb);
  ~TJivAccountStore() override;
  // A store of its own: the embedded engine over aFolder/ucty and aFolder/tajne (both made with
  // mode 0700 when missing).
  static std::unique_ptr<TJivAccountStore> OpenFolder(const std::string& aFolder);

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
  // The table "UsersInfo" of the accounts database.
  IUsersInfoFile* UsersInfo() override;
  // Called before a transaction commits the named database ("UCTY" or "TAJNE"); an exception it
  // raises counts as that commit's failure (the tests inject failures with it).
  std::function<void(const std::string& aDatabase)> BeforeCommit;

private:
  class TUsersInfoTable;
  class TRecBuf;
  // Every record of the table (of its range) in key order.
  static void EachRecord(const Ref<IjivTable>& aTable, const std::function<void(TRecBuf&)>& aRead);
  void ReadUser(TRecBuf& aRec, TUserAccount& aUser);
  void WriteUser(TRecBuf& aRec, const TUserAccount& aUser);
  [[noreturn]] void Fail(const Ref<IjivTable>& aTable, const std::string& aWhat);
  // Writes back the secrets the outermost transaction changed (its accounts failed to commit).
  void RestoreSecrets();
  // The former secrets of the running transaction and the accounts' marker, both under aToken,
  // written in the two transactions before they commit.
  void WritePendingSecrets(const std::string& aToken);
  // The running transaction's former secrets go once both databases committed (or the secrets
  // were written back).
  void DropPendingSecrets();
  // At the opening: former secrets left by a process that ended between the two commits are
  // written back unless the accounts' commit carries their token, and then go.
  void SettlePendingSecrets();

  std::recursive_mutex FLock;
  Ref<IjivManager> FMgr;
  Ref<IjivTable> FUsers, FGroups, FSecrets, FMembership, FRights, FLog, FKeyValues, FInfo, FPending;
  std::unique_ptr<TUsersInfoTable> FInfoFile;
  int FTransactionDepth = 0;
  // What each secret written by the running transaction held before (none: no secret).
  std::map<std::uint32_t, std::optional<TUserSecret>> FSecretsBefore;
};

}  // namespace korvi
