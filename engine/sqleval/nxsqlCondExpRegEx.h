#pragma once
// Regular expressions of SIMILAR TO and of the SIMILAR forms of SUBSTRING and OVERLAY: Perl-compatible
// patterns (PCRE2) searched with match and depth limits, so that a runaway pattern ends in an SQL
// error instead of taking the engine's time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace korvi {

struct TnxSqlRegEx;
void nxSqlFreeRegEx(TnxSqlRegEx* aRegEx);
struct TnxSqlRegExDeleter {
  void operator()(TnxSqlRegEx* r) const { nxSqlFreeRegEx(r); }
};
using TnxSqlRegExPtr = std::unique_ptr<TnxSqlRegEx, TnxSqlRegExDeleter>;

// Raises EnxInternalSQLException with the library's message for an invalid pattern.
TnxSqlRegExPtr nxSqlCompileRegEx(const std::string& aPattern, bool aIgnoreCase);
// The first match: false when none. aStart (0-based, in characters) and aLength (characters) of
// the whole match, or of the group by number (aGroup > 0) or by name (aGroupName not empty); a
// group that took no part gives false. Exceeding a limit raises EnxInternalSQLException.
bool nxSqlRegExSearch(TnxSqlRegEx* aRegEx, const std::string& aText, std::int32_t aGroup,
                      const std::string& aGroupName, std::size_t& aStart, std::size_t& aLength);
// The limits every search runs under (engine settings; defaults 1 000 000 and 1 000).
void nxSqlSetRegExLimits(std::uint32_t aMatchLimit, std::uint32_t aDepthLimit);

}  // namespace korvi
