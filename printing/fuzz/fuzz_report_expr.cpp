// Report texts of any content: the expression reader ends, its canonical form reads back to the
// same parts, and evaluation with values that look like expressions gives them back as text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "printing/R_ReportExpr.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  korvi::TReportTextParts parts;
  std::string error;
  if (!korvi::ParseReportText(text, parts, error)) {
    if (error.empty() || !parts.empty()) std::abort();
    return 0;
  }
  korvi::TReportTextParts again;
  if (!korvi::ParseReportText(korvi::ReportTextToString(parts), again, error) || !(again == parts)) std::abort();
  // Every field's value is the input itself: a value is never read again.
  korvi::TReportEvalContext ctx;
  ctx.Field = [&](const std::string&, const std::string&, std::string& Value) {
    Value = text;
    return true;
  };
  const std::string value = korvi::EvaluateReportText(parts, ctx);
  if (parts.size() == 1 && parts[0].IsExpr && parts[0].Expr.Kind == korvi::TReportExpr::ekRef &&
      !parts[0].Expr.Source.empty() && value != text)
    std::abort();
  return 0;
}
