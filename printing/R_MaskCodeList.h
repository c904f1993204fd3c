#pragma once
// The code list of a mask's combo box read by a statement: key and text of each row (the first
// two columns; a single column is both). Only one SELECT block is accepted, and that is decided by
// the SQL front end recognising the text as exactly that, not by the text's first word: a second
// statement, a set operation or any other statement is refused before the database sees it.

#include <string>
#include <utility>
#include <vector>

#include "dbaccess/I_JIV.h"

namespace korvi {

// False with a Czech reason (the front end's syntax error, or the database's).
bool ExpandMaskCodeListSql(const Ref<IjivDatabase>& Database, const std::string& Sql,
                           std::vector<std::pair<std::string, std::string>>& Items, std::string& Error);
// Only the check: whether Sql is one SELECT block.
bool IsMaskCodeListSql(const std::string& Sql, std::string& Error);

}  // namespace korvi
