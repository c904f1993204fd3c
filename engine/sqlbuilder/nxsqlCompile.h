#pragma once
// The building pass of the SQL front end: a text is tokenized, recognised and then built into the
// statement tree of its root block by the builders generated from the grammar description. The
// statements whose node classes do not exist yet are refused with DBIERR_NOTSUPPORTED naming the
// statement and its place.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/sqleval/nxsqlCondExp.h"
#include "engine/sqlrun/nxsqlCompilerHook.h"

namespace korvi {

// A script: directives, then statements separated by ";".
std::unique_ptr<TnxSqlBlock> nxSqlCompile(const std::u16string& aText);
std::unique_ptr<TnxSqlBlock> nxSqlCompile(std::string_view aUtf8Text);
// A filter, check, calculated-column or stored-constraint text: the block holds the one query
// "SELECT * FROM x WHERE <condition>"; the text can never become anything else.
std::unique_ptr<TnxSqlBlock> nxSqlCompileCondition(std::string_view aUtf8Condition,
                                                   TnxSqlErrorForm aForm = TnxSqlErrorForm::Full);
// The WHERE condition of a block compiled from a condition text.
TnxSqlCondExp* nxSqlConditionOf(TnxSqlBlock* aBlock);

// How many compiles on this thread took a text's tokens and decisions from an earlier compile of
// the same text instead of recognising it again (for tests).
std::uint64_t nxSqlRecognisedTextsReused();
// How many compiles on this thread scanned their text but took its decisions from an earlier text
// whose tokens have the same numbers (another value, name or blanks) instead of recognising it
// (for tests).
std::uint64_t nxSqlRecognisedShapesReused();

// Installs the building pass as the runtime's compiler (once per process; later calls do nothing).
// Programs call it at start: the server program, the access layer's embedded engine, the remote
// server side, and the tests that compile text.
void nxSqlInstallBuilder();

}  // namespace korvi
