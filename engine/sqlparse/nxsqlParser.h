#pragma once
// The SQL parser: the recogniser generated from the grammar description (nxsqlGrammar.grm) over
// the tokens of one SQL text, the walk that replays its decisions, and the calling protocol with
// its "Invalid token" and "Syntax error" messages.
//
// The building pass, which creates the statement nodes from the same decisions, is generated from
// the same description once the node classes exist; until then a text is tokenized, recognised
// and walked.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "engine/base/nxllException.h"
#include "engine/sqlparse/nxsqlGrammar.h"
#include "engine/sqlparse/nxsqlTokenizer.h"

namespace korvi {

// Errors of the SQL front end that point into the statement text.
KORVI_NX_EXCEPTION(EnxInternalSQLException, EnxBaseException)

// What a text must be.
enum class TnxSqlStartRule {
  Script,           // directives, then statements separated by ";"
  WrappedCondition,  // one SELECT block and ";": a condition text wrapped by nxSqlWrapCondition
};

class TnxSQLParser : public TnxSqlGrammar {
public:
  explicit TnxSQLParser(TTokenList* aTokens, TnxSqlStartRule aStart = TnxSqlStartRule::Script)
      : TnxSqlGrammar(aTokens), FStart(aStart) {}

  // Recognises the token list; never raises.
  bool Parse() override;
  std::string TokenName(int aIndex) const override { return nxSqlTokenName(aIndex); }

  // Replays the decisions of the last successful Parse the way the building pass does: every
  // rule it enters, every token it passes and every decision it reads go to the visitor.
  // Raises when the codes and the grammar disagree (which the generator rules out).
  void Walk(TnxGrammarVisitor& aVisitor);

  TnxSqlStartRule StartRule() const { return FStart; }

private:
  // One recognition of the whole list; aQuiet leaves out the expected tokens.
  bool ParsePass(bool aQuiet);
  TnxSqlStartRule FStart;
};

// How a syntax error is reported.
enum class TnxSqlErrorForm {
  // Statements, filters and checks: "Syntax error at line %d pos %d: %s expected: %s" with the
  // text found there, and function calls named where a value may start.
  Full,
  // Calculated columns, stored check constraints and EXECUTE IMMEDIATE: without the found text.
  Short,
};

// The syntax error of a failed Parse.
std::string nxSqlSyntaxErrorText(const TnxSQLParser& aParser, TnxSqlErrorForm aForm);

// Tokenizes a statement text without comments and white space (the grammar has no place for
// them). A character that starts no token raises EnxInternalSQLException "Invalid token: error
// at line %d pos %d" with the place of that character.
std::unique_ptr<TTokenList> nxSqlTokenize(const std::u16string& aText);

// A filter, check, calculated-column or stored-constraint text as the statement the parser
// reads: "SELECT * FROM x WHERE " + text + ";", to be parsed with the start rule
// WrappedCondition, so that the text can only ever be that one SELECT block.
std::u16string nxSqlWrapCondition(std::u16string_view aCondition);

// One text through the calling protocol up to recognition: converted from UTF-8 once, tokenized,
// recognised; failures raise EnxInternalSQLException. The text, tokens and parser stay together:
// the tokens point into the text and the building pass reads the parser's codes.
class TnxSqlRecognition {
public:
  TnxSqlRecognition(std::string_view aUtf8Text, TnxSqlStartRule aStart = TnxSqlStartRule::Script,
                    TnxSqlErrorForm aForm = TnxSqlErrorForm::Full);
  TnxSqlRecognition(std::u16string aText, TnxSqlStartRule aStart, TnxSqlErrorForm aForm);
  // The tokens point into the text: it never moves.
  TnxSqlRecognition(const TnxSqlRecognition&) = delete;
  TnxSqlRecognition& operator=(const TnxSqlRecognition&) = delete;

  const std::u16string& Text() const { return FText; }
  TTokenList& Tokens() const { return *FTokens; }
  TnxSQLParser& Parser() const { return *FParser; }

private:
  void Run(TnxSqlStartRule aStart, TnxSqlErrorForm aForm);

  std::u16string FText;
  std::unique_ptr<TTokenList> FTokens;
  std::unique_ptr<TnxSQLParser> FParser;
};

}  // namespace korvi
