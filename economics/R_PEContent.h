#pragma once
// The row of a code of the asset register's code lists ("Content"): columns of the outside
// records system separated by ";", and the text a dialog shows for a code of each list.

#include <cstddef>
#include <string>

namespace korvi {

// The column of the index; a column a row lacks is empty.
std::string PEContentColumn(const std::string& Content, std::size_t Index);
// Everything after the first ";" (empty without one).
std::string PEContentAfterFirst(const std::string& Content);
// A stored code's text in the combo of its field: the list's columns as "<code> - <text>"; empty
// for a list that has no such text.
std::string PECodeComboText(const std::string& List, const std::string& Content);

}  // namespace korvi
