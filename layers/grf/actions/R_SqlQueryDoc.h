#pragma once
// The texts of the vector layer's commands that need no program around them: the stored SQL query
// document as the SQL wizard writes it, the runner's rewriting of its query, and the reason a
// refused command carries in its hint.

#include <string>

#include "base/T_JIV.h"
#include "base/T_Wizard.h"

namespace korvi {

// The query document: the query, its database (empty: the vector layer's) and the passwords of
// its tables; the result columns and the browser's columns when the document names them.
struct TSqlQueryDoc {
  std::string Query, DatabaseName, Passwords;
  bool HasFields = false, HasWizards = false;
  TjivFields Fields;
  TWizardFields Wizards;
};

// Reads a document; false (Doc empty) for text that is no XML document.
bool ReadSqlQueryDocument(const std::string& Xml, TSqlQueryDoc& Doc);

// The passwords of a query document, as the configuration keeps passwords: enciphered by the
// base library's cipher and marked "{E}"; a value without the mark is an older document's clear
// text and reads as it stands. A value that does not decipher reads as no password (logged
// without the value).
std::string EncodeSqlQueryPassword(const std::string& Password);
std::string DecodeSqlQueryPassword(const std::string& Stored);

// Whether a query is one SELECT statement: its first word is SELECT and no second statement
// follows a ";" (quotes and comments skipped).
bool IsSingleSelect(const std::string& Query);
// The query with a row number first; then, for graphic queries, also a false "Select" column.
std::string SqlQueryWithRowNumber(const std::string& Query);
std::string SqlQueryWithSelect(const std::string& NumberedQuery);
// The hint with its reason: "%LOGTEXT:" + Reason + "\" + the part of Hint after its last "\".
std::string HintWithReason(const std::string& Hint, const std::string& Reason);

}  // namespace korvi
