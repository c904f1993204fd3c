#pragma once
// The users-info file (".uif"): the named entries (users, groups, servers, firms, operators) that
// synchronisation and several records refer to by number, as one XML document.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "appserver/accounts/T_Accounts.h"
#include "appserver/client/T_ASC.h"
#include "base/T_Users.h"
#include "rtl/DateTime.h"

namespace korvi {

// TUserInfoKind (uikUser 0 to uikOperator 4) is the base library's.
// "Uživatel", "Skupina", "Server", "Firma", "Operátor"; empty past them.
std::string UserInfoKindName(std::int64_t aKind);

// The records of the users and groups of a store, stamped with the server, owner and application.
std::vector<TUsersInfoRec> UsersInfoOf(IAccountStore& aStore, std::int64_t aServer, std::uint32_t aAppOwner,
                                       const std::string& aAppName, TDateTime aNow);
// The document's text: root "user-info-file" (version "2.0"), one "info" per record.
std::string UsersInfoToXml(const std::vector<TUsersInfoRec>& aRecords);
// False (with aError "Neznámý typ souboru!") for a text whose root is not "user-info-file".
bool UsersInfoFromXml(const std::string& aText, std::vector<TUsersInfoRec>& aRecords, std::string& aError);

// IUsersInfoFile, the table's contract, is shared with the client (appserver/client/T_ASC.h).

// The table in memory (the administration's tests and the programs without a database).
class TMemoryUsersInfoFile : public IUsersInfoFile {
public:
  std::vector<TUsersInfoRec> Records() override;
  bool RecordExists(std::int64_t aKind, std::int64_t aID) override { return FRecords.count({aKind, aID}) > 0; }
  void RecordWrite(const TUsersInfoRec& aRec) override { FRecords[{aRec.Kind, aRec.ID}] = aRec; }
  void RecordDelete(std::int64_t aKind, std::int64_t aID) override { FRecords.erase({aKind, aID}); }

private:
  std::map<std::pair<std::int64_t, std::int64_t>, TUsersInfoRec> FRecords;
};

// Brings the records of the store's users and groups up to date (a record that existed keeps its
// creation time); the other records stay.
void UploadInfo(IUsersInfoFile& aFile, IAccountStore& aStore, std::int64_t aServer, std::uint32_t aAppOwner,
                const std::string& aAppName, TDateTime aNow);
// Writes every record of the table as a ".uif" file; false when the file cannot be written.
bool ExportInfoFile(IUsersInfoFile& aFile, const std::string& aFileName);
// Writes every record of a ".uif" file into the table (by kind and number); false, with nothing
// written, when the file cannot be read or is no users-info file.
bool ImportInfoFile(IUsersInfoFile& aFile, const std::string& aFileName);

}  // namespace korvi
