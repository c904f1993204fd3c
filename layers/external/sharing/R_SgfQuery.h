#pragma once
// The query of a sharing's attribute-table entry. A definition may come from any ".sgf" file, so
// its SQL never runs as it stands: "%*%" becomes the quoted table name of the object's graphic
// file, and the mask viewer runs the result only as one SELECT statement (nxSqlIsOneSelect).

#include <string>

namespace korvi {

// The text with every "%*%" standing for the graphic file's table: as a quoted name where it
// stands alone, with its quotes doubled inside a quoted name ("%*%_Dat") or a text literal, so
// the table's name can never end either early.
std::string SgfSqlWithTable(const std::string& QueryText, const std::string& GrfTable);

}  // namespace korvi
