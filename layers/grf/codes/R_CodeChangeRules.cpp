#include "layers/grf/codes/R_CodeChangeRules.h"

namespace korvi {

bool IsCodeDataType(TWizardDataType T) {
  return T == wtCodeBook || T == wtCodeSet || T == wtCodeText || T == wtCompany;
}

bool CodeSetApply(std::int64_t& V, std::int64_t OldCode, std::int64_t NewCode) {
  if (!CodeSetCodeValid(OldCode) || !CodeSetCodeValid(NewCode)) return false;
  const std::uint64_t u = static_cast<std::uint64_t>(V);
  const std::uint64_t oldBit = std::uint64_t{1} << OldCode;
  if (!(u & oldBit)) return false;
  // Only the codes 0 to 62 are members: a stray sign bit does not survive a rewrite.
  std::uint64_t r = u & ~oldBit & ((std::uint64_t{1} << 63) - 1);
  r |= std::uint64_t{1} << NewCode;
  V = static_cast<std::int64_t>(r);
  return true;
}

std::string CodeTextApply(const std::string& Text, std::int64_t OldCode, std::int64_t NewCode, bool& Changed) {
  Changed = false;
  const std::string from = ";" + std::to_string(OldCode) + ";";
  const std::string to = ";" + std::to_string(NewCode) + ";";
  std::string::size_type p = Text.find(from);
  if (p == std::string::npos) return Text;
  std::string r;
  r.reserve(Text.size() + 8);
  std::string::size_type start = 0;
  while (p != std::string::npos) {
    r.append(Text, start, p - start);
    r += to;
    start = p + from.size();
    p = Text.find(from, start);
  }
  r.append(Text, start, std::string::npos);
  Changed = r != Text;
  return r;
}

std::string CodeFieldFilter(const std::string& FieldName, std::int64_t OldCode) {
  std::string q = "\"";
  for (char c : FieldName) {
    if (c == '"') q += '"';
    q += c;
  }
  q += "\"=";
  q += std::to_string(OldCode);
  return q;
}

}  // namespace korvi
