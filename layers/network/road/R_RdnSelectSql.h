#pragma once
// The statement that copies chosen roads into a working road table: the roads of the road table
// whose numbers are in the list, each number a quoted literal. Nothing for an empty list.

#include <string>
#include <vector>

namespace korvi {

std::string RdnSelectRoadsSql(const std::string& TempTable, const std::string& RoadTable,
                              const std::vector<std::string>& RoadNumbers);

}  // namespace korvi
