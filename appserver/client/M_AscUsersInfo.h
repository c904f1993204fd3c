#pragma once
// The users-info table of a server elsewhere, through the client's connection: the
// administration's page lists and edits the same records as it does in the server's own process.
// The server lets only administrators in.

#include "appserver/client/M_Asc.h"
#include "appserver/client/T_ASC.h"

namespace korvi {

class TAscUsersInfoFile : public IUsersInfoFile {
public:
  // The connection stays the caller's and must outlive the table.
  explicit TAscUsersInfoFile(TAsc& aAsc) : FAsc(aAsc) {}
  std::vector<TUsersInfoRec> Records() override;
  bool RecordExists(std::int64_t aKind, std::int64_t aID) override;
  void RecordWrite(const TUsersInfoRec& aRec) override;
  void RecordDelete(std::int64_t aKind, std::int64_t aID) override;
  bool ServerUpload() override;

private:
  // The request's reply; a refused or failed request raises with the server's text.
  std::vector<std::uint8_t> Call(std::uint32_t aMsg, const TAscWriter& aArgs);
  TAsc& FAsc;
};

}  // namespace korvi
