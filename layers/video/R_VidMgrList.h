#pragma once
// The video managers of a database: every table whose identity says it is a manager's video
// table, with its description, creation time, number of rows and the state of its graphic file's
// link to the definition file; and the creation and deletion of a manager's pair of tables.

#include <cstdint>
#include <string>
#include <vector>

#include "dbaccess/T_JIV.h"

namespace korvi {

enum tVidStatus : std::uint8_t { vsOK = 0, vsErrLink = 1 };

struct tVidMgrRec {
  std::string VidMgrName;
  TDateTime CreationDate = 0;
  std::string Description;
  std::int32_t RecordCount = 0;
  tVidStatus Status = vsOK;
};

// The managers of Database in the order of its table list. A manager whose graphic file cannot be
// opened or has no link table counts as correct; a link "VIDEO" that is missing or names another
// database or table than "VIDEO_DEF" (without regard to case) marks it vsErrLink.
std::vector<tVidMgrRec> ReadVidMgrList(const std::string& Database);

// The video table with Desc as its comment, then its graphic file; Error tells what failed.
bool CreateVidMgr(const std::string& Database, const std::string& Name, const std::string& Desc, TJivError& Error);
// The video table, then (only when it went) the graphic file; true when both are gone.
bool DeleteVidMgr(const std::string& Database, const std::string& Name);

}  // namespace korvi
