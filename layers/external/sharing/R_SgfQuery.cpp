#include "layers/external/sharing/R_SgfQuery.h"

#include "dbaccess/R_JIV.h"
#include "engine/sqlparse/nxsqlParser.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"

namespace korvi {

bool SgfDatQuery(const std::string& QueryText, const std::string& GrfTable, std::string& Statement,
                 std::string& Error) {
  Statement.clear();
  Error.clear();
  std::string q = QueryText;
  const std::string quoted = SqlQuotedName(GrfTable);
  for (std::size_t at = q.find("%*%"); at != std::string::npos; at = q.find("%*%", at + quoted.size()))
    q.replace(at, 3, quoted);
  q = Trim(q);
  // One closing ";" is the statement's own end; the front end then reads exactly one SELECT.
  if (!q.empty() && q.back() == ';') q.pop_back();
  if (Trim(q).empty()) {
    Error = "Dotaz sdílení je prázdný";
    return false;
  }
  try {
    TnxSqlRecognition recognised(Utf8ToUtf16(q + ";"), TnxSqlStartRule::WrappedCondition, TnxSqlErrorForm::Full);
  } catch (const std::exception& e) {
    Error = std::string("Dotaz sdílení není jeden příkaz SELECT: ") + e.what();
    return false;
  }
  Statement = q;
  return true;
}

}  // namespace korvi
