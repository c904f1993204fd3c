// libFuzzer target: a stored SQL query document of any text. Reading never fails hard, the result
// columns and browser columns are those of the document's children, and the runner's rewriting of
// its query always begins with the row number (and the selection column).

#include <cstddef>
#include <cstdint>
#include <string>

#include "layers/grf/actions/R_SqlQueryDoc.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TSqlQueryDoc doc;
  const bool read = ReadSqlQueryDocument(std::string(reinterpret_cast<const char*>(data), size), doc);
  if (!read && (doc.HasFields || doc.HasWizards || !doc.Query.empty())) __builtin_trap();
  if (!doc.HasFields && !doc.Fields.empty()) __builtin_trap();
  for (const TjivField& f : doc.Fields)
    if (f.DataType > jivAnsiText || (f.Mode != fmData && f.Mode != fmCalculated)) __builtin_trap();
  for (const TWizardField& w : doc.Wizards)
    if (w.DataType >= WizardDataTypeCount || w.Visible > wvNever || w.Find > wfContainText) __builtin_trap();
  (void)IsSingleSelect(doc.Query);
  const std::string numbered = SqlQueryWithRowNumber(doc.Query);
  if (numbered.rfind("SELECT SYSTEM_ROW#,", 0) != 0) __builtin_trap();
  if (SqlQueryWithSelect(numbered).rfind("SELECT SYSTEM_ROW#, False AS \"Select\",", 0) != 0) __builtin_trap();
  return 0;
}
