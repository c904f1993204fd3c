// libFuzzer target: code-change records (code book, old code, new code) applied in order to a
// bit-set value and a code-list text, as a change file may hold them from any client. The bit set
// is checked against the member list it stands for (codes 0 to 62: remove the old, add the new);
// the code list keeps its separators, changes exactly by the replaced occurrences, and a change to
// the same code leaves it as it was.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "layers/grf/codes/R_CodeChangeRules.h"

using namespace korvi;

namespace {

std::int64_t CodeFuzzInt64(const std::uint8_t*& P, const std::uint8_t* End) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8 && P < End; ++i, ++P) v |= static_cast<std::uint64_t>(*P) << (8 * i);
  return static_cast<std::int64_t>(v);
}

// Small codes most of the time, so that changes meet the members.
std::int64_t CodeFuzzCode(const std::uint8_t*& P, const std::uint8_t* End) {
  if (P >= End) return 0;
  const std::uint8_t sel = *P++;
  if (sel & 0x80) return CodeFuzzInt64(P, End);
  return static_cast<std::int64_t>(sel & 0x7F) - 16;  // -16 .. 111
}

std::vector<int> CodeFuzzMembers(std::int64_t V) {
  std::vector<int> m;
  for (int c = 0; c <= 62; ++c)
    if (static_cast<std::uint64_t>(V) & (std::uint64_t{1} << c)) m.push_back(c);
  return m;
}

std::size_t CodeFuzzCount(const std::string& S, const std::string& Part) {
  std::size_t n = 0;
  for (std::size_t p = S.find(Part); p != std::string::npos; p = S.find(Part, p + Part.size())) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t* p = data;
  const std::uint8_t* end = data + size;
  std::int64_t bits = CodeFuzzInt64(p, end);
  // The code list: up to 64 bytes of text after a length byte.
  std::string text;
  if (p < end) {
    const std::size_t want = *p % 65;
    ++p;
    const std::size_t n = std::min<std::size_t>(want, static_cast<std::size_t>(end - p));
    text.assign(reinterpret_cast<const char*>(p), n);
    p += n;
  }
  while (p < end) {
    const std::int64_t oldCode = CodeFuzzCode(p, end);
    const std::int64_t newCode = CodeFuzzCode(p, end);

    // The bit set against its member list.
    std::vector<int> members = CodeFuzzMembers(bits);
    const bool valid = CodeSetCodeValid(oldCode) && CodeSetCodeValid(newCode);
    const bool had = valid && std::find(members.begin(), members.end(), static_cast<int>(oldCode)) != members.end();
    std::int64_t before = bits;
    const bool changed = CodeSetApply(bits, oldCode, newCode);
    if (changed != had) std::abort();
    if (!changed) {
      if (bits != before) std::abort();
    } else {
      members.erase(std::remove(members.begin(), members.end(), static_cast<int>(oldCode)), members.end());
      if (std::find(members.begin(), members.end(), static_cast<int>(newCode)) == members.end())
        members.push_back(static_cast<int>(newCode));
      std::uint64_t want = 0;
      for (int c : members) want |= std::uint64_t{1} << c;
      if (static_cast<std::uint64_t>(bits) != want) std::abort();
    }

    // The code list.
    const std::string from = ";" + std::to_string(oldCode) + ";";
    const std::string to = ";" + std::to_string(newCode) + ";";
    const std::size_t occurrences = CodeFuzzCount(text, from);
    bool textChanged = false;
    const std::string next = CodeTextApply(text, oldCode, newCode, textChanged);
    if (textChanged != (next != text)) std::abort();
    if (std::count(next.begin(), next.end(), ';') != std::count(text.begin(), text.end(), ';')) std::abort();
    const long long grow = static_cast<long long>(to.size()) - static_cast<long long>(from.size());
    if (static_cast<long long>(next.size()) != static_cast<long long>(text.size()) + grow * static_cast<long long>(occurrences))
      std::abort();
    if (oldCode == newCode && next != text) std::abort();
    if (occurrences == 0 && next != text) std::abort();
    text = next.size() > 4096 ? next.substr(0, 4096) : next;

    // The filter of a single-code field names the field and the code and nothing else.
    const std::string f = CodeFieldFilter("Druh", oldCode);
    if (f != "\"Druh\"=" + std::to_string(oldCode)) std::abort();
  }
  return 0;
}
