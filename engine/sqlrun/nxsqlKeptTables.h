#pragma once
// Tables that statements read stay open for the database's later statements. The engine closes a
// table as soon as its last cursor goes, and with it every block of the table in the block cache:
// a client that sends one statement after another (each prepared, run and freed) had every block
// read from the file and deciphered again by each of them. A table a statement opens by name is
// kept open for its database by a cursor of its own, which reads nothing; the table then stays open
// as it does for a client that keeps a cursor on it, and its blocks stay cached and are kept up to
// date as theirs are. A kept cursor gives way at once when someone asks for the table alone (an
// exclusive open, a drop, a restructure ask the open cursors to close); it goes with its database,
// and the oldest goes when a database keeps more than nxSqlMostKeptTables.

#include <cstddef>
#include <string>

namespace korvi {

class TnxSqlAbstractDatabase;
class TnxSqlAbstractCursor;

constexpr std::size_t nxSqlMostKeptTables = 32;

// Keeps the table open for the database (nothing when it is kept already, or when the cursor of
// its own does not open: the table then closes as before). aKey: the table's password, as the
// statement opened it.
void nxSqlKeepTableOpen(TnxSqlAbstractDatabase* aDatabase, const std::string& aName, const std::string& aKey);
// A statement's read-only cursor of the table, at the statement's end, keeps the table open in
// place of one opened for it: true when the cursor was taken (left idle, it now belongs here),
// false when the table is kept already or the cursor cannot be left idle (the caller frees it).
bool nxSqlKeepTableCursor(TnxSqlAbstractDatabase* aDatabase, const std::string& aName, TnxSqlAbstractCursor* aCursor);
// Closes the cursors that keep the database's tables open.
void nxSqlReleaseKeptTables(TnxSqlAbstractDatabase* aDatabase);
// The tables kept open for the database.
std::size_t nxSqlKeptTableCount(TnxSqlAbstractDatabase* aDatabase);

}  // namespace korvi
