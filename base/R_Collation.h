#pragma once
// Czech collation for the locale-aware comparisons of the system (AnsiCompareStr, AnsiCompareText
// and everything built on them: the sorted name-value list, the configuration storage, XML name
// look-ups). The run-time layer compares by code point; this unit installs ICU's Czech collator
// into its hook, so that "ch" sorts after "h", "č" after "c", and case is ignored where asked.

#include <string>
#include <string_view>

namespace korvi {

// Installs the Czech collator into the run-time layer's comparison hook. Safe to call any number
// of times from any thread; every routine of the base library that compares by locale calls it.
void EnsureCzechCollation();

// The Czech comparison itself: negative, zero or positive. The case-insensitive form ignores only
// case (accents still count, as the Czech user expects). Invalid UTF-8 compares as U+FFFD.
int CzechCompare(std::string_view a, std::string_view b, bool caseSensitive);

// A byte string whose plain byte order is the order of CzechCompare: two texts compare equal
// exactly when their keys are equal. A key ends with one zero byte and holds no other, so the keys
// of the fields of a compound key joined together order as the fields compared one by one. For
// grouping and sorting many texts: one key per text instead of a collation per comparison.
std::string CzechSortKey(std::string_view s, bool caseSensitive);

// Equality under the case-insensitive Czech comparison, with a fast path for printable ASCII
// (names of XML nodes, configuration keys), where it is plain ASCII case folding.
bool CzechSameText(std::string_view a, std::string_view b);

}  // namespace korvi
