#include "engine/sqlparse/nxsqlOneSelect.h"

#include <exception>

#include "engine/sqlparse/nxsqlParser.h"

namespace korvi {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

bool nxSqlIsOneSelect(std::string_view aUtf8Sql, std::string& aReason) {
  aReason.clear();
  const std::string_view text = Trimmed(aUtf8Sql);
  if (text.empty()) {
    aReason = "prázdný dotaz";
    return false;
  }
  // The statement's own end is allowed; the start rule wants exactly one.
  std::string statement(text);
  if (statement.back() != ';') statement += ';';
  try {
    // This start rule reads one SELECT block and its end, nothing before or after it.
    const TnxSqlRecognition recognised(statement, TnxSqlStartRule::WrappedCondition, TnxSqlErrorForm::Full);
    const TTokenList& tokens = recognised.Tokens();
    for (int i = 0; i < tokens.TokenCount(); ++i) {
      const TTokenRecord* t = tokens.TokenPtr(i);
      const char16_t* w = tokens.Buffer() + t->BufferStart;
      // A token, not a text: "into" inside a literal or a quoted name is one token of its own.
      if (t->Len2 == 4 && (w[0] | 0x20) == u'i' && (w[1] | 0x20) == u'n' && (w[2] | 0x20) == u't' &&
          (w[3] | 0x20) == u'o') {
        aReason = "SELECT ... INTO";
        return false;
      }
    }
    return true;
  } catch (const std::exception& e) {
    aReason = e.what();
    return false;
  }
}

}  // namespace korvi
