#pragma once
// How one stored code change (old code -> new code of a code-book item) rewrites the value of a
// field of each code type. The rules are kept apart from the tables so that the bulk run, its
// tests and the bench share them.

#include <cstdint>
#include <string>

#include "base/T_Wizard.h"

namespace korvi {

// The field types that hold codes of a code book: one code (wtCodeBook, wtCompany), a bit set of
// codes (wtCodeSet) or a list of codes as text (wtCodeText).
bool IsCodeDataType(TWizardDataType T);
// A code that has a bit in a bit-set value: 0 to 62 (bit 63 is the sign and never used).
constexpr bool CodeSetCodeValid(std::int64_t Code) { return Code >= 0 && Code <= 62; }

// The bit set V after the change: when the bit of OldCode is set it is cleared and the bit of
// NewCode set; answers whether V changed its meaning (the old bit was set). Codes outside 0 to 62
// change nothing (the caller reports them).
bool CodeSetApply(std::int64_t& V, std::int64_t OldCode, std::int64_t NewCode);

// The code list Text (codes in decimal between ";") after the change: every ";old;" becomes
// ";new;", scanning left to right without overlap. Changed tells whether the text differs.
std::string CodeTextApply(const std::string& Text, std::int64_t OldCode, std::int64_t NewCode, bool& Changed);

// A stored change as the record of a change file holds it, with the code book it belongs to.
struct TCodeChangeRule {
  std::string CodeName;
  std::int64_t OldCode = 0;
  std::int64_t NewCode = 0;
};

// The record filter that reads only the records whose single-code field holds OldCode: the field
// name in double quotes (doubled inside), "=" and the code in decimal.
std::string CodeFieldFilter(const std::string& FieldName, std::int64_t OldCode);

}  // namespace korvi
