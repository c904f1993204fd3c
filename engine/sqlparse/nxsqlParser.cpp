#include "engine/sqlparse/nxsqlParser.h"

#include "rtl/CodePage.h"
#include "rtl/Format.h"

namespace korvi {

bool TnxSQLParser::Parse() {
  // Quietly first: a text that matches needs no expected tokens. One that does not is recognised
  // again the same way, recording them, for its syntax error.
  if (ParsePass(true)) return true;
  return ParsePass(false);
}

bool TnxSQLParser::ParsePass(bool aQuiet) {
  BeginParse(MemoCount);
  FQuiet = aQuiet;
  struct TLoud {
    bool& Quiet;
    ~TLoud() { Quiet = false; }
  } loud{FQuiet};
  try {
    const bool ok = FStart == TnxSqlStartRule::Script ? P_SqlScript() : P_WrappedCondition();
    return EndParse(ok);
  } catch (const EParseStackOverflow&) {
    AbortParse(true);
    return false;
  } catch (...) {
    AbortParse(false);
    return false;
  }
}

void TnxSQLParser::Walk(TnxGrammarVisitor& aVisitor) {
  if (!Matched()) throw Exception("Nothing to replay: the text was not recognised");
  BeginReplay();
  if (FStart == TnxSqlStartRule::Script)
    W_SqlScript(aVisitor);
  else
    W_WrappedCondition(aVisitor);
  if (CodePtr != FCodeEnd || TokenPtr != FTokens->TokenCount()) RaiseCodeMismatch();
}

namespace {

// Line and column of a token for messages; the first token when there is none to name.
void PlaceOf(const TTokenList& aTokens, int aIndex, int& aLine, int& aPos) {
  if (aTokens.TokenCount() == 0) {
    aLine = 1;
    aPos = 1;
    return;
  }
  if (aIndex < 0) aIndex = 0;
  if (aIndex >= aTokens.TokenCount()) aIndex = aTokens.TokenCount() - 1;
  aLine = aTokens.TokenStartLine(aIndex);
  aPos = aTokens.TokenStartPos(aIndex);
}

}  // namespace

std::string nxSqlSyntaxErrorText(const TnxSQLParser& aParser, TnxSqlErrorForm aForm) {
  const TTokenList& tokens = *aParser.TokenList();
  int line, pos;
  if (aParser.StackOverflowed()) {
    // The text may well be right; it is nested deeper than the parser follows.
    PlaceOf(tokens, aParser.OverflowTokenIndex(), line, pos);
    return Format("Syntax error at line %d pos %d: nesting too deep", line, pos);
  }
  const int at = aParser.FailedTokenIndex();
  PlaceOf(tokens, at, line, pos);
  std::string expected = aParser.ExpectedTokensString();
  if (aForm == TnxSqlErrorForm::Short) return Format("Syntax error at line %d pos %d: %s expected", line, pos, expected);
  // Where a value may start, function calls are names followed by "(", which the list of
  // expected tokens cannot show.
  if (expected.find("SUBSTRING") != std::string::npos) expected = "<builtin_function>, <stored_function>, " + expected;
  const std::string found = at >= 0 && at < tokens.TokenCount() ? Utf16ToUtf8(tokens.TokenStr(at)) : std::string();
  return Format("Syntax error at line %d pos %d: %s expected: %s", line, pos, expected, found);
}

std::unique_ptr<TTokenList> nxSqlTokenize(const std::u16string& aText) {
  TnxSQLTokenizer tokenizer;
  TTokenList* list = nullptr;
  const bool ok = tokenizer.Tokenize(aText.data(), aText.size(), false, false, list);
  std::unique_ptr<TTokenList> tokens(list);
  if (!ok) {
    const int line = tokenizer.ErrorLine() > 0 ? tokenizer.ErrorLine() : 1;
    const int pos = tokenizer.ErrorPos() > 0 ? tokenizer.ErrorPos() : 1;
    throw EnxInternalSQLException(Format("Invalid token: error at line %d pos %d", line, pos));
  }
  return tokens;
}

std::u16string nxSqlWrapCondition(std::u16string_view aCondition) {
  std::u16string s = u"SELECT * FROM x WHERE ";
  s.append(aCondition);
  s += u';';
  return s;
}

TnxSqlRecognition::TnxSqlRecognition(std::string_view aUtf8Text, TnxSqlStartRule aStart, TnxSqlErrorForm aForm)
    : FText(Utf8ToUtf16(aUtf8Text)) {
  Run(aStart, aForm);
}

TnxSqlRecognition::TnxSqlRecognition(std::u16string aText, TnxSqlStartRule aStart, TnxSqlErrorForm aForm)
    : FText(std::move(aText)) {
  Run(aStart, aForm);
}

void TnxSqlRecognition::Run(TnxSqlStartRule aStart, TnxSqlErrorForm aForm) {
  FTokens = nxSqlTokenize(FText);
  FParser = std::make_unique<TnxSQLParser>(FTokens.get(), aStart);
  if (!FParser->Parse()) throw EnxInternalSQLException(nxSqlSyntaxErrorText(*FParser, aForm));
}

}  // namespace korvi
