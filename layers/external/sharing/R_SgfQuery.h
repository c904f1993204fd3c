#pragma once
// The query of a sharing's attribute-table entry. A definition may come from any ".sgf" file, so
// its SQL never runs as it stands: "%*%" becomes the quoted table name of the object's graphic
// file, and the result must be one SELECT statement as the SQL front end reads it; anything
// else (a second statement, a statement that changes data, a syntax error) is refused with the
// front end's reason.

#include <string>

namespace korvi {

// The text with every "%*%" standing for the graphic file's table: as a quoted name where it
// stands alone, with its quotes doubled inside a quoted name ("%*%_Dat") or a text literal, so
// the table's name can never end either early.
std::string SgfSqlWithTable(const std::string& QueryText, const std::string& GrfTable);
// The statement to run for the entry's query text and the graphic file's table; false, with
// Error, when it is no single SELECT.
bool SgfDatQuery(const std::string& QueryText, const std::string& GrfTable, std::string& Statement,
                 std::string& Error);

}  // namespace korvi
