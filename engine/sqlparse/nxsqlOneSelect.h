#pragma once
// Whether a text from outside (a mask's list, a query of another application's sharing, a query
// of the wizard) is exactly one SELECT statement as the SQL front end reads it, so that it may run
// where only a read is meant: no second statement, no statement that changes data, no
// SELECT ... INTO (which makes a table).

#include <string>
#include <string_view>

namespace korvi {

// True when aUtf8Sql, trimmed and with at most one closing ";", is one SELECT block; false with
// the reason (the front end's syntax error, "SELECT ... INTO", or "prázdný dotaz") otherwise.
bool nxSqlIsOneSelect(std::string_view aUtf8Sql, std::string& aReason);

}  // namespace korvi
