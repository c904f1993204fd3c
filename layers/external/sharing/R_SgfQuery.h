#pragma once
// The query of a sharing's attribute-table entry. A definition may come from any ".sgf" file, so
// its SQL never runs as it stands: "%*%" becomes the quoted table name of the object's graphic
// file, and the result must be one SELECT statement as the SQL front end reads it; anything
// else (a second statement, a statement that changes data, a syntax error) is refused with the
// front end's reason.

#include <string>

namespace korvi {

// The statement to run for the entry's query text and the graphic file's table; false, with
// Error, when it is no single SELECT.
bool SgfDatQuery(const std::string& QueryText, const std::string& GrfTable, std::string& Statement,
                 std::string& Error);

}  // namespace korvi
