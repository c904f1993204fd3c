#pragma once
// The SQL scanner and the token table: 342 token numbers with their texts, which are also the
// dialect's vocabulary (the parser matches numbers, its messages show the texts).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/sqlparse/nxsqlParserBase.h"

namespace korvi {

// Token numbers: 0-11 token classes, 12-33 operators and punctuation, 34-240 reserved keywords,
// 241-341 non-reserved keywords (the grammar also takes them as names).
enum TnxSqlToken : int {
#define NXSQL_TOKEN(Number, Name, Text) tk##Name = Number,
#include "engine/sqlparse/nxsqlTokenTable.inc"
#undef NXSQL_TOKEN
};

constexpr int nxSqlTokenCount = 342;
constexpr int nxSqlFirstReserved = 34;
constexpr int nxSqlLastReserved = 240;
constexpr int nxSqlFirstNonReserved = 241;
constexpr int nxSqlLastNonReserved = 341;

// The token texts, indexed by number ("<eof>", ";", "SELECT", ...).
extern const char* const TokenNameTable[nxSqlTokenCount];
// The text of a token number; empty outside the table.
std::string nxSqlTokenName(int aToken);

// The keyword tree: the texts of 34 to 341 with their numbers. Built once before its first use
// and only read afterwards, so any number of threads share it.
const TTernaryTree& nxSqlInitKeywords();

// The token number of a keyword spelt so (ASCII letters in any case), 0 for any other word.
std::int32_t nxSqlKeywordToken(std::u16string_view aWord);

// True when the word is a reserved keyword (34 to 240): a name spelt so must be quoted in
// generated statement text.
bool nxSqlIsReservedWord(std::u16string_view aWord);
bool nxSqlIsReservedWord(std::string_view aUtf8Word);

// Splits an SQL text into tokens. Created for one Tokenize call.
//
// Line comments ("--" and "//") end at a line feed, a carriage return, both, or the end of the
// text; the line end belongs to the comment.
class TnxSQLTokenizer : public TBaseTokenizer {
public:
  bool Tokenize(const char16_t* aBuffer, std::size_t aSize, bool aIncludeComments, bool aIncludeWhitespace,
                TTokenList*& aTokens) override;

  // Where the character that starts no token stands, after a Tokenize that returned false.
  int ErrorLine() const { return FErrorLine; }
  int ErrorPos() const { return FErrorPos; }

private:
  int FErrorLine = 0;
  int FErrorPos = 0;
};

}  // namespace korvi
