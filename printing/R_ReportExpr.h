#pragma once
// The expressions of report texts. A text object's text is literal text with expressions in
// square brackets: "[Data.Name]" is a field of a data source, "[Název seznamu]" a variable,
// "[UPPER(Data.Name)]" a function, "['text']" and "[12.5]" literals; "[[" is a literal "[".
// Values are texts and stay texts: nothing of a field's value is ever read as an expression.
// A name with characters of the syntax is written in double quotes ("[\"a.b\"]").

#include <functional>
#include <string>
#include <vector>

namespace korvi {

struct TReportExpr {
  enum TKind { ekText, ekNumber, ekRef, ekCall };
  TKind Kind = ekText;
  std::string Value;   // the literal, the variable or field name, the function name
  std::string Source;  // the data source of a field reference (empty for a variable)
  std::vector<TReportExpr> Args;
  bool operator==(const TReportExpr&) const = default;
};

struct TReportTextPart {
  bool IsExpr = false;
  std::string Literal;
  TReportExpr Expr;
  bool operator==(const TReportTextPart&) const = default;
};
using TReportTextParts = std::vector<TReportTextPart>;

// Deeper nesting of function calls is refused (a text is small; the limit keeps the reader's
// stack bounded).
constexpr int ReportExprMaxDepth = 32;

// Splits a text into literal parts and expressions; false with a Czech reason (naming the
// position, 1-based) when an expression cannot be read.
bool ParseReportText(const std::string& Text, TReportTextParts& Parts, std::string& Error);
// The text of parts in the form ParseReportText reads back to the same parts.
std::string ReportTextToString(const TReportTextParts& Parts);
std::string ReportExprToString(const TReportExpr& Expr);

// What an evaluation may ask: a field of a data source, a variable, a function with its
// arguments' values. Each answers false when it does not know the name.
struct TReportEvalContext {
  std::function<bool(const std::string& Source, const std::string& Field, std::string& Value)> Field;
  std::function<bool(const std::string& Name, std::string& Value)> Variable;
  std::function<bool(const std::string& Name, const std::vector<std::string>& Args, std::string& Value)> Function;
};

// The built-in functions (UPPER, LOWER, TRIM, LEFT, RIGHT, LENGTH, IF_EMPTY); false for another name.
bool ReportBuiltInFunction(const std::string& Name, const std::vector<std::string>& Args, std::string& Value);

// The value of an expression; a name nobody knows gives the empty text.
std::string EvaluateReportExpr(const TReportExpr& Expr, const TReportEvalContext& Context);
std::string EvaluateReportText(const TReportTextParts& Parts, const TReportEvalContext& Context);
// Whether any expression of the parts names that variable or function (page numbers decide
// whether a text waits for the page count).
bool ReportTextUses(const TReportTextParts& Parts, const std::string& Name);

}  // namespace korvi
