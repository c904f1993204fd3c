// Scripts run through an SQL engine's server statement, and the same on SQLite, for the tests of
// compiled statements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/nxllMemoryStream.h"
#include "engine/sqlrun/nxsqlEngine.h"

struct sqlite3;

namespace korvi::test {

// A new server statement of aEngine on aDb (fails the test when none can be made).
TnxSqlStatement* NewSqlStatement(TnxSqlEngine& aEngine, TnxAbstractDatabase* aDb);

// The error text at the start of a statement's reply ("" when there is none).
std::string StatementReplyText(TnxMemoryStream& aReply);

// Runs a script on aStmt: "" when it ran, else "prepare: " and the error text, or the execution's
// error text (its code when it has none).
std::string StatementExec(TnxSqlStatement* aStmt, const std::string& aText);

// Whether a statement failed and the rows it affected, on either engine.
struct TStatementOutcome {
  bool Failed = false;
  std::int32_t Affected = 0;
};
// A statement on our engine; one that does not prepare fails the test as well.
TStatementOutcome StatementOutcome(TnxSqlStatement* aStmt, const std::string& aText);
// The same statement on SQLite.
TStatementOutcome LiteOutcome(sqlite3* aLite, const std::string& aText);
// The rows (Id, K, V) of an SQLite table, sorted, nulls as "∅": the form TableRows gives ours.
std::vector<std::string> LiteIdKVRows(sqlite3* aLite, const std::string& aTable);

}  // namespace korvi::test
