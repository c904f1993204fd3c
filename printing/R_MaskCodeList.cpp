#include "printing/R_MaskCodeList.h"

#include "dbaccess/tables/S_JIVFile.h"
#include "engine/sqlparse/nxsqlOneSelect.h"
#include "rtl/SysUtils.h"

namespace korvi {

bool IsMaskCodeListSql(const std::string& Sql, std::string& Error) {
  if (nxSqlIsOneSelect(Sql, Error)) return true;
  Error = "Seznam masky musí být jeden příkaz SELECT: " + Error;
  return false;
}

bool ExpandMaskCodeListSql(const Ref<IjivDatabase>& Database, const std::string& Sql,
                           std::vector<std::pair<std::string, std::string>>& Items, std::string& Error) {
  Items.clear();
  if (!IsMaskCodeListSql(Sql, Error)) return false;
  if (!Database) {
    Error = "Seznam masky nemá databázi";
    return false;
  }
  const Ref<IjivQuery> query = Database->ExecQuery("", Sql, 30000);
  if (!query) {
    Error = "Seznam masky nelze načíst: " + Database->LastErrorStr();
    return false;
  }
  const int fields = query->GetFieldCount();
  const TReadResult r = TJivFile::ReadRecords(pmNone, "", query, "", false, rdForward, [&](void* Rec) {
    const std::string key = query->GetValueAsString(Rec, 0);
    Items.emplace_back(key, fields > 1 ? query->GetValueAsString(Rec, 1) : key);
  });
  query->Close();
  if (r != lrOK) {
    Error = "Seznam masky nelze načíst";
    Items.clear();
    return false;
  }
  return true;
}

}  // namespace korvi
