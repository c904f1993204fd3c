// Compiles LIKE patterns and matches texts: the first byte chooses the case mode and the escape,
// the rest splits into a pattern and a text at the first zero byte. Any pattern compiles or is
// refused with an SQL error; matching never reads outside the text. A pattern without wildcards
// matches exactly its own text; "%" + a text + "%" matches any text that contains it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/sqleval/nxsqlCondExpPredicates.h"
#include "rtl/CodePage.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  if (aSize < 1) return 0;
  bool ignoreCase = aData[0] & 1;
  std::string escape = (aData[0] & 2) ? "!" : "";
  std::string rest(reinterpret_cast<const char*>(aData + 1), aSize - 1);
  if (!IsValidUtf8(rest)) return 0;
  std::size_t z = rest.find('\0');
  std::string pattern = rest.substr(0, z);
  std::string text = z == std::string::npos ? std::string() : rest.substr(z + 1);
  try {
    TnxSqlLikePattern p(pattern, escape, ignoreCase);
    p.Find(TVariant(text));
    p.Prefix();
  } catch (const Exception&) {
    return 0;
  }
  if (pattern.find_first_of("%_!") == std::string::npos) {
    TnxSqlLikePattern exact(pattern, escape, false);
    if (!exact.Find(TVariant(pattern))) __builtin_trap();
    TnxSqlLikePattern inside("%" + pattern + "%", "", false);
    if (!inside.Find(TVariant(text + pattern + text))) __builtin_trap();
  }
  return 0;
}
