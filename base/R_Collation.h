#pragma once
// Czech collation for the locale-aware comparisons of the system (AnsiCompareStr, AnsiCompareText
// and everything built on them: the sorted name-value list, the configuration storage, XML name
// look-ups). The run-time layer compares by code point; this unit installs ICU's Czech collator
// into its hook, so that "ch" sorts after "h", "č" after "c", and case is ignored where asked.

#include <string_view>

namespace korvi {

// Installs the Czech collator into the run-time layer's comparison hook. Safe to call any number
// of times from any thread; every routine of the base library that compares by locale calls it.
void EnsureCzechCollation();

// The Czech comparison itself: negative, zero or positive. The case-insensitive form ignores only
// case (accents still count, as the Czech user expects). Invalid UTF-8 compares as U+FFFD.
int CzechCompare(std::string_view a, std::string_view b, bool caseSensitive);

// Equality under the case-insensitive Czech comparison, with a fast path for printable ASCII
// (names of XML nodes, configuration keys), where it is plain ASCII case folding.
bool CzechSameText(std::string_view a, std::string_view b);

}  // namespace korvi
