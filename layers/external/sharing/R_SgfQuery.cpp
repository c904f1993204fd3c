#include "layers/external/sharing/R_SgfQuery.h"

#include "dbaccess/R_JIV.h"

namespace korvi {

namespace {

std::string Doubled(const std::string& Text, char Quote) {
  std::string out;
  for (char c : Text) {
    out += c;
    if (c == Quote) out += c;
  }
  return out;
}

}  // namespace

std::string SgfSqlWithTable(const std::string& QueryText, const std::string& GrfTable) {
  std::string out;
  char inside = 0;  // the quote of the name or literal being read, 0 outside both
  for (std::size_t i = 0; i < QueryText.size();) {
    const char c = QueryText[i];
    if (QueryText.compare(i, 3, "%*%") == 0) {
      out += inside ? Doubled(GrfTable, inside) : SqlQuotedName(GrfTable);
      i += 3;
      continue;
    }
    out += c;
    ++i;
    if (inside) {
      if (c != inside) continue;
      // A doubled quote stays inside.
      if (i < QueryText.size() && QueryText[i] == inside) {
        out += QueryText[i++];
        continue;
      }
      inside = 0;
    } else if (c == '\'' || c == '"') {
      inside = c;
    }
  }
  return out;
}

}  // namespace korvi
