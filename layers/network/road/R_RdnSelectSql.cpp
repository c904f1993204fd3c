#include "layers/network/road/R_RdnSelectSql.h"

#include "dbaccess/R_JIV.h"

namespace korvi {

std::string RdnSelectRoadsSql(const std::string& TempTable, const std::string& RoadTable,
                              const std::vector<std::string>& RoadNumbers) {
  if (RoadNumbers.empty()) return {};
  // The road numbers are users' texts: they enter only as quoted literals.
  return "INSERT INTO \"" + TempTable + "\" SELECT * FROM \"" + RoadTable + "\" WHERE (RoadNumber in (" +
         SqlQuotedList(RoadNumbers) + "))";
}

}  // namespace korvi
