#include "base/R_Collation.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <mutex>
#include <vector>

#include "rtl/SysUtils.h"

namespace korvi {

namespace {

// One collator per thread and strength: ICU collators are cheap to open and a private one needs
// no locking. The slots are plain pointers, alive as long as the thread: a comparison made after
// the thread's objects are destroyed (a static table closed after main returns) opens a collator
// again, which is then left to the process's end, instead of touching a destroyed object.
struct TCollatorSlots {
  UCollator* Collators[2] = {nullptr, nullptr};
  bool Failed[2] = {false, false};
};
thread_local TCollatorSlots tlCollatorSlots;
thread_local bool tlCollatorsClosed = false;

struct TCollatorCloser {
  // Called once the thread holds a collator: using the object makes it, and its end closes them.
  void Arm() {}
  ~TCollatorCloser() {
    for (UCollator*& c : tlCollatorSlots.Collators) {
      if (c) ucol_close(c);
      c = nullptr;
    }
    tlCollatorsClosed = true;
  }
};
thread_local TCollatorCloser tlCollatorCloser;

UCollator* ThreadCollator(bool caseSensitive) {
  TCollatorSlots& mine = tlCollatorSlots;
  const int i = caseSensitive ? 1 : 0;
  if (!mine.Collators[i] && !mine.Failed[i]) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* c = ucol_open("cs_CZ", &status);
    if (U_FAILURE(status) || c == nullptr) {
      mine.Failed[i] = true;
      return nullptr;
    }
    // Secondary strength ignores case only; tertiary tells case apart.
    ucol_setStrength(c, caseSensitive ? UCOL_TERTIARY : UCOL_SECONDARY);
    mine.Collators[i] = c;
    if (!tlCollatorsClosed) tlCollatorCloser.Arm();
  }
  return mine.Collators[i];
}

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Fallback when ICU has no data: code-point order, folding case for the case-insensitive form.
int FallbackCompare(std::string_view a, std::string_view b, bool caseSensitive) {
  if (caseSensitive) return Sign(CompareStr(a, b));
  return Sign(CompareStr(AnsiUpperCase(a), AnsiUpperCase(b)));
}

int Hook(std::string_view a, std::string_view b, bool caseSensitive) {
  return CzechCompare(a, b, caseSensitive);
}

bool IsPrintableAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

}  // namespace

int CzechCompare(std::string_view a, std::string_view b, bool caseSensitive) {
  UCollator* c = ThreadCollator(caseSensitive);
  if (c == nullptr) return FallbackCompare(a, b, caseSensitive);
  UErrorCode status = U_ZERO_ERROR;
  // ICU takes int32_t lengths; texts compared here are far below 2 GiB.
  UCollationResult r = ucol_strcollUTF8(c, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                        static_cast<int32_t>(b.size()), &status);
  if (U_FAILURE(status)) return FallbackCompare(a, b, caseSensitive);
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

namespace {

// The fallback's key: the compared form with zero and one bytes escaped (0 -> 1 1, 1 -> 1 2),
// which keeps the byte order and leaves the zero byte to end the key.
std::string FallbackSortKey(std::string_view s, bool caseSensitive) {
  const std::string folded = caseSensitive ? std::string(s) : AnsiUpperCase(s);
  std::string key;
  key.reserve(folded.size() + 1);
  for (const char ch : folded) {
    const auto b = static_cast<unsigned char>(ch);
    if (b <= 1) {
      key.push_back('\x01');
      key.push_back(static_cast<char>(b + 1));
    } else {
      key.push_back(ch);
    }
  }
  key.push_back('\0');
  return key;
}

}  // namespace

std::string CzechSortKey(std::string_view s, bool caseSensitive) {
  UCollator* c = ThreadCollator(caseSensitive);
  if (c == nullptr || s.size() > 0x3FFFFFFF) return FallbackSortKey(s, caseSensitive);
  // To UTF-16 as the comparison reads it: invalid UTF-8 becomes U+FFFD.
  UChar small[128];
  std::vector<UChar> large;
  UChar* text = small;
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(small, 128, &length, s.data(), static_cast<int32_t>(s.size()), 0xFFFD, nullptr, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR || length > 128) {
    large.resize(static_cast<std::size_t>(length) + 1);
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(large.data(), length + 1, &length, s.data(), static_cast<int32_t>(s.size()), 0xFFFD,
                         nullptr, &status);
    text = large.data();
  }
  if (U_FAILURE(status)) return FallbackSortKey(s, caseSensitive);
  std::string key(64, '\0');
  int32_t n = ucol_getSortKey(c, text, length, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
  if (n > static_cast<int32_t>(key.size())) {
    key.resize(static_cast<std::size_t>(n));
    n = ucol_getSortKey(c, text, length, reinterpret_cast<uint8_t*>(key.data()), n);
  }
  if (n <= 0) return FallbackSortKey(s, caseSensitive);
  key.resize(static_cast<std::size_t>(n));  // the count includes the closing zero byte
  return key;
}

bool CzechSameText(std::string_view a, std::string_view b) {
  if (IsPrintableAscii(a) && IsPrintableAscii(b)) return SameText(a, b);
  return CzechCompare(a, b, false) == 0;
}

void EnsureCzechCollation() {
  static std::once_flag once;
  std::call_once(once, [] { SetLocaleCompareHook(&Hook); });
}

namespace {
// Installed as soon as the unit is part of the program, so that code which never calls the base
// library's comparisons directly still compares Czech through the run-time layer.
struct AutoInstall {
  AutoInstall() { EnsureCzechCollation(); }
} autoInstall;
}  // namespace

}  // namespace korvi
