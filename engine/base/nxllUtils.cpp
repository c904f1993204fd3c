#include "engine/base/nxllUtils.h"

#include "engine/base/nxllList.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/unum.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>

#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"

namespace korvi {

// ---- Comparisons --------------------------------------------------------------------------------

int nxCompareSingle(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return 1;
  return nxCompareValues(a, b);
}

int nxCompareDouble(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return 1;
  return nxCompareValues(a, b);
}

int nxCompareBytes(const void* a, const void* b, std::size_t n) {
  if (n == 0) return 0;
  int c = std::memcmp(a, b, n);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int nxCompareByteArrays(const TnxBytes& a, const TnxBytes& b) {
  std::size_t n = std::min(a.size(), b.size());
  int c = nxCompareBytes(a.data(), b.data(), n);
  if (c != 0) return c;
  return nxCompareValues(a.size(), b.size());
}

namespace {
int CompareShortStr(const std::uint8_t* a, const std::uint8_t* b, int aMax, bool aIgnoreCase) {
  int la = std::min<int>(a[0], aMax), lb = std::min<int>(b[0], aMax);
  int n = std::min(la, lb);
  for (int i = 1; i <= n; ++i) {
    std::uint8_t x = a[i], y = b[i];
    if (aIgnoreCase) {
      if (x >= 'a' && x <= 'z') x -= 32;
      if (y >= 'a' && y <= 'z') y -= 32;
    }
    if (x != y) return x < y ? -1 : 1;
  }
  return nxCompareValues(la, lb);
}

struct TCollatorCloser {
  void operator()(UCollator* c) const { ucol_close(c); }
};

// The collator of the system's default locale; ICU collators are thread-safe for comparisons.
UCollator* DefaultCollator(bool aIgnoreCase) {
  static std::unique_ptr<UCollator, TCollatorCloser> cs, ci;
  static std::once_flag once;
  std::call_once(once, [] {
    UErrorCode e = U_ZERO_ERROR;
    cs.reset(ucol_open("cs_CZ", &e));
    e = U_ZERO_ERROR;
    ci.reset(ucol_open("cs_CZ", &e));
    if (ci) ucol_setStrength(ci.get(), UCOL_SECONDARY);
  });
  return aIgnoreCase ? ci.get() : cs.get();
}

int CompareLocale(const std::string& a, const std::string& b, bool aIgnoreCase) {
  UCollator* c = DefaultCollator(aIgnoreCase);
  if (!c) return nxCompareUtf16Order(a, b, aIgnoreCase);
  UErrorCode e = U_ZERO_ERROR;
  UCollationResult r = ucol_strcollUTF8(c, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                        static_cast<int32_t>(b.size()), &e);
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

int StrLComp(const char16_t* a, const char16_t* b, std::size_t n, bool aIgnoreCase) {
  for (std::size_t i = 0; i < n; ++i) {
    int x = a[i], y = b[i];
    if (aIgnoreCase) {
      if (x >= 'a' && x <= 'z') x -= 32;
      if (y >= 'a' && y <= 'z') y -= 32;
    }
    if (x != y) return x - y;
    if (x == 0) break;
  }
  return 0;
}
}  // namespace

int nxCompareShortStr(const std::uint8_t* a, const std::uint8_t* b, int aMax) {
  return CompareShortStr(a, b, aMax, false);
}
int nxCompareShortStrIC(const std::uint8_t* a, const std::uint8_t* b, int aMax) {
  return CompareShortStr(a, b, aMax, true);
}
int nxCompareStrLocale(const std::string& a, const std::string& b) { return CompareLocale(a, b, false); }
int nxCompareTextLocale(const std::string& a, const std::string& b) { return CompareLocale(a, b, true); }
int nxStrLComp(const char16_t* a, const char16_t* b, std::size_t n) { return StrLComp(a, b, n, false); }
int nxStrLIComp(const char16_t* a, const char16_t* b, std::size_t n) { return StrLComp(a, b, n, true); }

bool nxSameByteArrays(const TnxBytes& a, const TnxBytes& b) { return a == b; }
bool nxIsEqualGuid(const TGUID& a, const TGUID& b) { return a == b; }
bool nxHasPrefix(const std::string& s, const std::string& aPrefix) {
  return s.compare(0, aPrefix.size(), aPrefix) == 0;
}

// ---- Bits ---------------------------------------------------------------------------------------

void nxBitSet(std::uint32_t* aBits, std::int32_t aIndex) { aBits[aIndex >> 5] |= 1u << (aIndex & 31); }
void nxBitClear(std::uint32_t* aBits, std::int32_t aIndex) { aBits[aIndex >> 5] &= ~(1u << (aIndex & 31)); }
bool nxBitIsSet(const std::uint32_t* aBits, std::int32_t aIndex) {
  return (aBits[aIndex >> 5] >> (aIndex & 31)) & 1u;
}
void nxClearBits(void* aBits, std::int32_t aCount) {
  if (aCount > 0) std::memset(aBits, 0, (aCount + 7) / 8);
}
void nxSetBits(void* aBits, std::int32_t aCount) {
  if (aCount > 0) std::memset(aBits, 0xFF, (aCount + 7) / 8);
}
void nxOrBits(void* aDest, const void* aSrc, std::int32_t aCount) {
  auto* d = static_cast<std::uint8_t*>(aDest);
  auto* s = static_cast<const std::uint8_t*>(aSrc);
  for (std::int32_t i = 0; i < (aCount + 7) / 8; ++i) d[i] |= s[i];
}
std::int32_t nxFindFirstClearBit(const std::uint32_t* aBits, std::int32_t aCount) {
  for (std::int32_t w = 0; w * 32 < aCount; ++w) {
    if (aBits[w] == 0xFFFFFFFFu) continue;
    for (std::int32_t i = w * 32; i < std::min(aCount, w * 32 + 32); ++i)
      if (!nxBitIsSet(aBits, i)) return i;
  }
  return -1;
}

// ---- Strings ------------------------------------------------------------------------------------

void nxStringToWideBuffer(const std::string& s, char16_t* aBuffer, std::int32_t aMaxChars) {
  if (!aBuffer) return;
  std::u16string w = Utf8ToUtf16(s);
  std::size_t n = std::min<std::size_t>(w.size(), aMaxChars < 0 ? 0 : aMaxChars);
  std::copy_n(w.data(), n, aBuffer);
  aBuffer[n] = 0;
}

void nxSplitAtCharSet(const std::string& s, const std::string& aSet, std::string& aBefore, std::string& aAfter) {
  // Characters below 256: the set holds bytes; a UTF-8 text only matches its ASCII part.
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (aSet.find(s[i]) != std::string::npos) {
      aBefore = s.substr(0, i);
      aAfter = s.substr(i + 1);
      return;
    }
  }
  aBefore = s;
  aAfter.clear();
}

void nxWidenAnsiBytes(const std::uint8_t* aSrc, char16_t* aDest, std::size_t aCount) {
  for (std::size_t i = 0; i < aCount; ++i) aDest[i] = aSrc[i];
}

void nxSwapWordBytes(void* p, std::size_t aCount) {
  auto* b = static_cast<std::uint8_t*>(p);
  for (std::size_t i = 0; i < aCount; ++i) std::swap(b[2 * i], b[2 * i + 1]);
}

std::ptrdiff_t nxFindWideSubstring(const char16_t* s, const char16_t* aSub) {
  std::u16string_view hay(s), needle(aSub);
  auto p = hay.find(needle);
  return p == std::u16string_view::npos ? -1 : static_cast<std::ptrdiff_t>(p);
}

void nxLowerCaseBuffer(char16_t* aBuffer) {
  std::u16string src(aBuffer);
  std::u16string dst(src.size() + 8, u'\0');
  UErrorCode e = U_ZERO_ERROR;
  int32_t n = u_strToLower(reinterpret_cast<UChar*>(dst.data()), static_cast<int32_t>(dst.size()),
                           reinterpret_cast<const UChar*>(src.data()), static_cast<int32_t>(src.size()), "", &e);
  // In place: a mapping that changes the length is not taken (the buffer has no room for it).
  if (U_SUCCESS(e) && n == static_cast<int32_t>(src.size())) std::copy_n(dst.data(), n, aBuffer);
}

std::uint32_t nxElfHash(const void* aBuffer, std::size_t aCount) {
  auto* p = static_cast<const std::uint8_t*>(aBuffer);
  std::uint32_t h = 0;
  for (std::size_t i = 0; i < aCount; ++i) {
    h = (h << 4) + p[i];
    std::uint32_t g = h & 0xF0000000u;
    if (g != 0) h ^= g >> 24;
    h &= ~g;
  }
  return h;
}

std::uint32_t nxStringHash(const std::string& s) {
  if (s.empty()) return 0;
  std::string bytes = Utf8ToUtf16LE(s);
  return nxElfHash(bytes.data(), bytes.size());
}

bool nxIsValidTableFileName(const std::string& s) {
  if (s.empty()) return false;
  return s.find_first_of("\"*./:<>?\\|") == std::string::npos;
}

bool nxFindCmdLineSwitch(const std::string& aSwitch) {
  std::ifstream f("/proc/self/cmdline", std::ios::binary);
  std::string arg;
  bool first = true;
  while (std::getline(f, arg, '\0')) {
    if (first) {
      first = false;
      continue;
    }
    if (arg.size() > 1 && (arg[0] == '-' || arg[0] == '/') && CompareText(arg.substr(1), aSwitch) == 0) return true;
  }
  return false;
}

std::string nxIntToStr(std::int32_t aValue) { return std::to_string(aValue); }
AnsiString nxIntToAnsiStr(std::int32_t aValue) { return std::to_string(aValue); }
std::string nxInt64ToStr(std::int64_t aValue) { return std::to_string(aValue); }
AnsiString nxInt64ToAnsiStr(std::int64_t aValue) { return std::to_string(aValue); }
std::int32_t nxAnsiStrToIntDef(const AnsiString& s, std::int32_t aDefault) { return StrToIntDef(s, aDefault); }
std::string nxFloatToStr(const TFormatSettings& aSettings, double aValue) { return FloatToStr(aValue, aSettings); }
AnsiString nxFloatToAnsiStr(const TFormatSettings& aSettings, double aValue) {
  return Utf8ToCp1250(FloatToStr(aValue, aSettings));
}
std::string nxTimeToStr(const TFormatSettings& aSettings, TDateTime aValue) { return TimeToStr(aValue, aSettings); }
AnsiString nxTimeToAnsiStr(const TFormatSettings& aSettings, TDateTime aValue) {
  return Utf8ToCp1250(TimeToStr(aValue, aSettings));
}
std::string nxDateToStr(const TFormatSettings& aSettings, TDateTime aValue) { return DateToStr(aValue, aSettings); }
AnsiString nxDateToAnsiStr(const TFormatSettings& aSettings, TDateTime aValue) {
  return Utf8ToCp1250(DateToStr(aValue, aSettings));
}
std::string nxDateTimeToStr(const TFormatSettings& aSettings, TDateTime aValue) {
  return DateTimeToStr(aValue, aSettings);
}
AnsiString nxDateTimeToAnsiStr(const TFormatSettings& aSettings, TDateTime aValue) {
  return Utf8ToCp1250(DateTimeToStr(aValue, aSettings));
}

std::string nxGuidToStr(const TGUID& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.D1, g.D2, g.D3, g.D4[0],
                g.D4[1], g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
  return buf;
}
AnsiString nxGuidToAnsiStr(const TGUID& aGuid) { return nxGuidToStr(aGuid); }

bool nxTryStrToGuid(const std::string& s, TGUID& aGuid) {
  if (s.size() != 38 || s[0] != '{' || s[37] != '}' || s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-')
    return false;
  auto hex = [&](std::size_t pos, int n, std::uint64_t& v) {
    v = 0;
    for (int i = 0; i < n; ++i) {
      char c = s[pos + i];
      int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    return true;
  };
  std::uint64_t v;
  TGUID g;
  if (!hex(1, 8, v)) return false;
  g.D1 = static_cast<std::uint32_t>(v);
  if (!hex(10, 4, v)) return false;
  g.D2 = static_cast<std::uint16_t>(v);
  if (!hex(15, 4, v)) return false;
  g.D3 = static_cast<std::uint16_t>(v);
  static const std::size_t pos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!hex(pos[i], 2, v)) return false;
    g.D4[i] = static_cast<std::uint8_t>(v);
  }
  aGuid = g;
  return true;
}

std::string nxFormatCount(std::int64_t aValue, const TFormatSettings& aSettings) {
  std::uint64_t u = aValue < 0 ? 0 - static_cast<std::uint64_t>(aValue) : static_cast<std::uint64_t>(aValue);
  std::string digits = std::to_string(u);
  std::string r;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) r += aSettings.ThousandSeparator;
    r += digits[i];
  }
  return aValue < 0 ? "-" + r : r;
}

void nxMakeTimeStamp(std::int32_t aDate, std::int32_t aTime, TnxTimeStamp& aTimeStamp) {
  aTimeStamp.Date = aDate;
  aTimeStamp.Time = aTime;
}

TnxStringArray nxStringToStringArray(const std::string& s) {
  if (s.empty()) return {};
  return {s};
}
void nxStringArrayAppend(TnxStringArray& aArray, const std::string& s) { aArray.push_back(s); }
std::string nxStringArrayExtract(TnxStringArray& aArray, std::size_t aIndex) {
  std::string r = aArray.at(aIndex);
  aArray.erase(aArray.begin() + static_cast<std::ptrdiff_t>(aIndex));
  return r;
}
TnxStringArray nxStringsToStringArray(const std::vector<std::string>& aList) { return aList; }
std::int32_t nxVarArrayLength(const TVariant& aValue) {
  return aValue.VarType() == varBytes ? static_cast<std::int32_t>(aValue.AsBytes().size()) : 0;
}

// ---- Identifiers --------------------------------------------------------------------------------

namespace {

constexpr const char* kIdentifierPunctuation = "\"'*,/:;<=>?\\`|";

// The ASCII characters an identifier may hold, by code: a space and the visible ones but the
// punctuation above.
constexpr std::array<bool, 128> kIdentifierAscii = [] {
  std::array<bool, 128> t{};
  t[' '] = true;
  for (int c = 33; c <= 126; ++c) {
    bool punctuation = false;
    for (const char* p = kIdentifierPunctuation; *p; ++p) punctuation = punctuation || *p == c;
    t[static_cast<std::size_t>(c)] = !punctuation;
  }
  return t;
}();

// Whether a name passes every check at once: plain ASCII of identifier characters, short enough,
// without a space at either end or a reserved first character where none is allowed. Nearly every
// name a dictionary is given is such a one; the others take the checks one by one, which say what
// is wrong.
bool PlainValidIdentifier(const std::string& aName, bool aAllowReserved) {
  if (aName.empty() || aName.size() > static_cast<std::size_t>(nxMaxIdentifierLength)) return false;
  if (aName.front() == ' ' || aName.back() == ' ' || (!aAllowReserved && aName.front() == '$')) return false;
  for (char ch : aName) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 128 || !kIdentifierAscii[c]) return false;
  }
  return true;
}

}  // namespace

bool nxIsIdentifierChar(char32_t c) {
  return c < 128 && kIdentifierAscii[static_cast<std::size_t>(c)];
}

TnxErrorCode nxCheckIdentifier(const std::string& aName, TnxErrorCode aErrorCode, bool aAllowEmpty,
                               bool aAllowReserved) {
  if (PlainValidIdentifier(aName, aAllowReserved)) return 0;
  std::string marker = nxOriginalMessageMarker();
  if (aName.empty()) {
    if (aAllowEmpty) return 0;
    return EnxBaseException::nxSetMessage(aErrorCode, marker + " Empty string is not allowed.");
  }
  if (aName.front() == ' ' || aName.back() == ' ')
    return EnxBaseException::nxSetMessage(aErrorCode, marker + " Leading/trailing spaces are not allowed.");
  if (Utf8Length(aName) > nxMaxIdentifierLength)
    return EnxBaseException::nxSetMessage(aErrorCode, marker + " Maximum length of 128 characters has been exceeded.");
  std::size_t pos = 0;
  while (pos < aName.size()) {
    std::size_t start = pos;
    char32_t c = Utf8Next(aName, pos);
    if (!nxIsIdentifierChar(c))
      return EnxBaseException::nxSetMessage(
          aErrorCode, marker + " \"" + aName.substr(start, pos - start) + "\" is not a valid character.");
  }
  if (!aAllowReserved && aName.front() == '$')
    return EnxBaseException::nxSetMessage(aErrorCode, marker + " Reserved Identifier not allowed.");
  return 0;
}

std::string nxMakeValidIdentifier(const std::string& s) {
  std::string r;
  std::size_t pos = 0;
  int count = 0;
  while (pos < s.size() && count < nxMaxIdentifierLength) {
    char32_t c = Utf8Next(s, pos);
    r += nxIsIdentifierChar(c) ? static_cast<char>(c) : '_';
    ++count;
  }
  for (char& c : r) {
    if (c != ' ') break;
    c = '_';
  }
  for (auto it = r.rbegin(); it != r.rend() && *it == ' '; ++it) *it = '_';
  return r;
}

// ---- Handles ------------------------------------------------------------------------------------

void nxCloseHandleVar(std::atomic<int>& aHandle) {
  int h = aHandle.exchange(0);
  if (h != 0 && h != -1 && ::close(h) != 0) nxRaiseLastOSError("[unknown]", DBIERR_OSUNKNOWN);
}

void nxCloseFileHandleVar(std::atomic<int>& aHandle) {
  int h = aHandle.exchange(-1);
  if (h != 0 && h != -1 && ::close(h) != 0) nxRaiseLastOSError("[unknown]", DBIERR_OSUNKNOWN);
}

void nxSignalAndCloseEventVar(std::atomic<TnxOSEvent*>& aEvent) {
  TnxOSEvent* e = aEvent.exchange(nullptr);
  if (!e) return;
  e->Set();
  delete e;
}

void nxUnmapViewVar(std::atomic<void*>& aView, std::size_t aLength) {
  void* v = aView.exchange(nullptr);
  if (v && ::munmap(v, aLength) != 0) nxRaiseLastOSError("[unknown]", DBIERR_OSUNKNOWN);
}

// ---- System information -------------------------------------------------------------------------

namespace {

// System files are small; anything longer than this is not one of them.
constexpr std::size_t nxMaxSystemFile = 65536;

bool ReadSmallFile(const std::string& aPath, std::string& aText) {
  aText.clear();
  std::ifstream f(aPath, std::ios::binary);
  if (!f) return false;
  char buf[4096];
  while (f.read(buf, sizeof(buf)) || f.gcount() > 0) {
    aText.append(buf, static_cast<std::size_t>(f.gcount()));
    if (aText.size() > nxMaxSystemFile) return false;
  }
  return true;
}

// The first number of a file ("max" and anything else that is no number: none).
bool ReadNumberFile(const std::string& aPath, std::uint64_t& aValue) {
  std::string t;
  if (!ReadSmallFile(aPath, t)) return false;
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  if (i >= t.size() || t[i] < '0' || t[i] > '9') return false;
  std::uint64_t v = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    if (v > (UINT64_MAX - 9) / 10) return false;
    v = v * 10 + static_cast<std::uint64_t>(t[i] - '0');
  }
  aValue = v;
  return true;
}

// "key value" lines (memory.stat, /proc/meminfo with its "kB"): the value of aKey.
bool ReadKeyedValue(const std::string& aText, const std::string& aKey, std::uint64_t& aValue) {
  std::size_t pos = 0;
  while (pos < aText.size()) {
    std::size_t end = aText.find('\n', pos);
    if (end == std::string::npos) end = aText.size();
    std::string_view line(aText.data() + pos, end - pos);
    if (line.size() > aKey.size() && line.substr(0, aKey.size()) == aKey &&
        (line[aKey.size()] == ' ' || line[aKey.size()] == '\t')) {
      std::size_t i = aKey.size();
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      std::uint64_t v = 0;
      bool any = false;
      for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        if (v > (UINT64_MAX - 9) / 10) return false;
        v = v * 10 + static_cast<std::uint64_t>(line[i] - '0');
        any = true;
      }
      if (!any) return false;
      aValue = v;
      return true;
    }
    pos = end + 1;
  }
  return false;
}

// Version 1 reports "no limit" as a number near 2^63.
constexpr std::uint64_t nxNoCGroupLimit = std::uint64_t(1) << 60;

// What the control groups of the process allow: the least limit on the way from its group up to
// the root of the hierarchy, and the least room left under one. Page cache that can be given back
// (inactive file pages) counts as room. False when no limit is set.
bool CGroupMemory(const TnxMemorySources& aSources, std::uint64_t& aLimit, std::uint64_t& aRoom) {
  std::string text;
  if (!ReadSmallFile(aSources.SelfCGroup, text)) return false;
  bool found = false;
  aLimit = UINT64_MAX;
  aRoom = UINT64_MAX;
  auto walk = [&](const std::string& aMount, std::string aGroup, const char* aLimitFile, const char* aUsageFile,
                  const char* aInactiveKey) {
    if (aGroup.find("..") != std::string::npos) return;  // never outside the mount
    while (true) {
      std::string dir = aMount + (aGroup == "/" ? std::string() : aGroup);
      std::uint64_t limit = 0, usage = 0;
      if (ReadNumberFile(dir + "/" + aLimitFile, limit) && limit < nxNoCGroupLimit &&
          ReadNumberFile(dir + "/" + aUsageFile, usage)) {
        std::string stat;
        std::uint64_t inactive = 0;
        if (ReadSmallFile(dir + "/memory.stat", stat) && ReadKeyedValue(stat, aInactiveKey, inactive) &&
            inactive <= usage)
          usage -= inactive;
        found = true;
        aLimit = std::min(aLimit, limit);
        aRoom = std::min(aRoom, limit > usage ? limit - usage : 0);
      }
      if (aGroup.empty() || aGroup == "/") break;
      std::size_t slash = aGroup.find_last_of('/');
      aGroup = slash == 0 || slash == std::string::npos ? std::string("/") : aGroup.substr(0, slash);
    }
  };
  // Lines are "id:controllers:path"; version 2 is "0::path".
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    std::size_t c1 = line.find(':');
    std::size_t c2 = c1 == std::string::npos ? std::string::npos : line.find(':', c1 + 1);
    if (c2 == std::string::npos) continue;
    std::string controllers = line.substr(c1 + 1, c2 - c1 - 1);
    std::string group = line.substr(c2 + 1);
    if (group.empty() || group[0] != '/') continue;
    if (controllers.empty() && line.substr(0, c1) == "0") {
      // The unified hierarchy is the mount itself, or "unified" below it beside version 1.
      std::string mount = aSources.CGroupRoot;
      struct stat st {};
      if (::stat((mount + "/cgroup.controllers").c_str(), &st) != 0) mount += "/unified";
      walk(mount, group, "memory.max", "memory.current", "inactive_file");
    } else {
      bool memory = false;
      std::size_t p = 0;
      while (p <= controllers.size()) {
        std::size_t q = controllers.find(',', p);
        if (q == std::string::npos) q = controllers.size();
        if (controllers.compare(p, q - p, "memory") == 0) memory = true;
        p = q + 1;
      }
      if (memory)
        walk(aSources.CGroupRoot + "/memory", group, "memory.limit_in_bytes", "memory.usage_in_bytes",
             "total_inactive_file");
    }
  }
  return found;
}

}  // namespace

void nxGetMemoryStatus(TnxMemoryStatus& aStatus) { nxGetMemoryStatus(aStatus, TnxMemorySources()); }

void nxGetMemoryStatus(TnxMemoryStatus& aStatus, const TnxMemorySources& aSources) {
  aStatus = TnxMemoryStatus();
  std::string meminfo;
  std::uint64_t total = 0, avail = 0, swapTotal = 0, swapFree = 0;
  if (ReadSmallFile(aSources.MemInfo, meminfo) && ReadKeyedValue(meminfo, "MemTotal:", total)) {
    // MemAvailable counts the page cache that can be given back.
    if (!ReadKeyedValue(meminfo, "MemAvailable:", avail)) {
      std::uint64_t free = 0, buffers = 0, cached = 0;
      ReadKeyedValue(meminfo, "MemFree:", free);
      ReadKeyedValue(meminfo, "Buffers:", buffers);
      ReadKeyedValue(meminfo, "Cached:", cached);
      avail = free + buffers + cached;
    }
    ReadKeyedValue(meminfo, "SwapTotal:", swapTotal);
    ReadKeyedValue(meminfo, "SwapFree:", swapFree);
    aStatus.ullTotalPhys = total * 1024;
    aStatus.ullAvailPhys = std::min(avail * 1024, aStatus.ullTotalPhys);
    swapTotal *= 1024;
    swapFree *= 1024;
  } else {
    struct sysinfo si {};
    if (::sysinfo(&si) == 0) {
      std::uint64_t unit = si.mem_unit ? si.mem_unit : 1;
      aStatus.ullTotalPhys = si.totalram * unit;
      aStatus.ullAvailPhys = (si.freeram + si.bufferram) * unit;
      swapTotal = si.totalswap * unit;
      swapFree = si.freeswap * unit;
    }
  }
  std::uint64_t limit = 0, room = 0;
  if (CGroupMemory(aSources, limit, room)) {
    if (aStatus.ullTotalPhys == 0 || limit < aStatus.ullTotalPhys) aStatus.ullTotalPhys = limit;
    aStatus.ullAvailPhys = std::min({aStatus.ullAvailPhys, room, aStatus.ullTotalPhys});
  }
  aStatus.ullTotalPageFile = aStatus.ullTotalPhys + swapTotal;
  aStatus.ullAvailPageFile = aStatus.ullAvailPhys + swapFree;
  // The address space: the user half of x86-64 unless RLIMIT_AS bounds it; what the process has
  // mapped already (its virtual size) is taken.
  std::uint64_t asLimit = 0;
  if (aSources.AddressSpaceLimit) {
    asLimit = aSources.AddressSpaceLimit();
  } else {
    struct rlimit rl {};
    if (::getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) asLimit = rl.rlim_cur;
  }
  aStatus.ullTotalVirtual = asLimit != 0 ? std::min<std::uint64_t>(asLimit, 0x7FFFFFFFFFFFull) : 0x7FFFFFFFFFFFull;
  std::uint64_t mapped = 0;
  if (ReadNumberFile(aSources.SelfStatm, mapped)) mapped *= static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  aStatus.ullAvailVirtual = aStatus.ullTotalVirtual > mapped ? aStatus.ullTotalVirtual - mapped : 0;
  if (aStatus.ullTotalPhys)
    aStatus.dwMemoryLoad = static_cast<std::uint32_t>(100 - aStatus.ullAvailPhys * 100 / aStatus.ullTotalPhys);
}

bool nxEnablePrivilege(const std::string&, bool) { return false; }

std::uint32_t TnxHandleTable::Register(TnxObject* aObject) {
  std::lock_guard<std::mutex> lock(FLock);
  for (;;) {
    std::uint32_t id = ++FNext;
    if (id == 0) continue;  // 0 names nothing
    if (FObjects.emplace(id, aObject).second) return id;
  }
}

void TnxHandleTable::Unregister(std::uint32_t aID) {
  std::lock_guard<std::mutex> lock(FLock);
  FObjects.erase(aID);
}

TnxObject* TnxHandleTable::Lookup(std::uint32_t aID) const {
  std::lock_guard<std::mutex> lock(FLock);
  auto it = FObjects.find(aID);
  return it == FObjects.end() ? nullptr : it->second;
}

std::size_t TnxHandleTable::Count() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FObjects.size();
}

TnxHandleTable& nxObjectHandles() {
  static TnxHandleTable table;
  return table;
}

bool nxIsValidObjectPointer(std::uint32_t aID, TnxObject*& aObject) {
  aObject = aID ? nxObjectHandles().Lookup(aID) : nullptr;
  return aObject != nullptr;
}

// ---- Locales and code pages ---------------------------------------------------------------------

namespace {

struct TLocaleName {
  std::int32_t Id;
  const char* Name;
};
constexpr TLocaleName FixedLocaleNames[] = {
    {1078, "Afrikaans"},
    {1052, "Albanian"},
    {5121, "Arabic (Algeria)"},
    {15361, "Arabic (Bahrain)"},
    {3073, "Arabic (Egypt)"},
    {2049, "Arabic (Iraq)"},
    {11265, "Arabic (Jordan)"},
    {13313, "Arabic (Kuwait)"},
    {12289, "Arabic (Lebanon)"},
    {4097, "Arabic (Libya)"},
    {6145, "Arabic (Morocco)"},
    {8193, "Arabic (Oman)"},
    {16385, "Arabic (Qatar)"},
    {1025, "Arabic (Saudi Arabia)"},
    {10241, "Arabic (Syria)"},
    {7169, "Arabic (Tunisia)"},
    {14337, "Arabic (U.A.E.)"},
    {9217, "Arabic (Yemen)"},
    {1067, "Armenian"},
    {2092, "Azeri (Cyrillic)"},
    {1068, "Azeri (Latin)"},
    {1069, "Basque"},
    {1059, "Belarusian"},
    {1026, "Bulgarian"},
    {1027, "Catalan"},
    {3076, "Chinese (Hong Kong S.A.R.) Stroke Count"},
    {5124, "Chinese (Macau S.A.R.) Pronunciation"},
    {136196, "Chinese (Macau S.A.R.) Stroke Count"},
    {2052, "Chinese (PRC) Pronunciation"},
    {133124, "Chinese (PRC) Stroke Count"},
    {4100, "Chinese (Singapore) Pronunciation"},
    {135172, "Chinese (Singapore) Stroke Count"},
    {197636, "Chinese (Taiwan) Bopomofo"},
    {1028, "Chinese (Taiwan) Stroke Count"},
    {1050, "Croatian"},
    {1029, "Czech"},
    {1030, "Danish"},
    {1125, "Divehi"},
    {2067, "Dutch (Belgium)"},
    {1043, "Dutch (Netherlands)"},
    {3081, "English (Australia)"},
    {10249, "English (Belize)"},
    {4105, "English (Canada)"},
    {9225, "English (Caribbean)"},
    {6153, "English (Ireland)"},
    {8201, "English (Jamaica)"},
    {5129, "English (New Zealand)"},
    {13321, "English (Philippines)"},
    {7177, "English (South Africa)"},
    {11273, "English (Trinidad)"},
    {2057, "English (United Kingdom)"},
    {1033, "English (United States)"},
    {12297, "English (Zimbabwe)"},
    {1061, "Estonian"},
    {1080, "Faroese"},
    {1065, "Farsi"},
    {1035, "Finnish"},
    {2060, "French (Belgium)"},
    {3084, "French (Canada)"},
    {1036, "French (France)"},
    {5132, "French (Luxembourg)"},
    {6156, "French (Monaco)"},
    {4108, "French (Switzerland)"},
    {1071, "FYRO Macedonian"},
    {1110, "Galician"},
    {66615, "Georgian Modern"},
    {1079, "Georgian Traditional"},
    {3079, "German (Austria)"},
    {1031, "German (Germany) Dictionary"},
    {66567, "German (Germany) Phone Book (DIN)"},
    {5127, "German (Liechtenstein)"},
    {4103, "German (Luxembourg)"},
    {2055, "German (Switzerland)"},
    {1032, "Greek"},
    {1095, "Gujarati"},
    {1037, "Hebrew"},
    {1081, "Hindi"},
    {1038, "Hungarian"},
    {66574, "Hungarian Technical"},
    {1039, "Icelandic"},
    {1057, "Indonesian"},
    {1040, "Italian (Italy)"},
    {2064, "Italian (Switzerland)"},
    {1041, "Japanese XJIS"},
    {1099, "Kannada"},
    {1087, "Kazakh"},
    {1111, "Konkani"},
    {1042, "Korean Dictionary"},
    {1088, "Kyrgyz (Cyrillic)"},
    {1062, "Latvian"},
    {1063, "Lithuanian"},
    {2110, "Malay (Brunei Darussalam)"},
    {1086, "Malay (Malaysia)"},
    {1102, "Marathi"},
    {1104, "Mongolian (Cyrillic)"},
    {1044, "Norwegian (Bokmal)"},
    {2068, "Norwegian (Nynorsk)"},
    {1045, "Polish"},
    {1046, "Portuguese (Brazil)"},
    {2070, "Portuguese (Portugal)"},
    {1094, "Punjabi"},
    {1048, "Romanian"},
    {1049, "Russian"},
    {1103, "Sanskrit"},
    {3098, "Serbian (Cyrillic)"},
    {2074, "Serbian (Latin)"},
    {1051, "Slovak"},
    {1060, "Slovenian"},
    {11274, "Spanish (Argentina)"},
    {16394, "Spanish (Bolivia)"},
    {13322, "Spanish (Chile)"},
    {9226, "Spanish (Colombia)"},
    {5130, "Spanish (Costa Rica)"},
    {7178, "Spanish (Dominican Republic)"},
    {12298, "Spanish (Ecuador)"},
    {17418, "Spanish (El Salvador)"},
    {4106, "Spanish (Guatemala)"},
    {18442, "Spanish (Honduras)"},
    {3082, "Spanish (International Sort) International"},
    {2058, "Spanish (Mexico)"},
    {19466, "Spanish (Nicaragua)"},
    {6154, "Spanish (Panama)"},
    {15370, "Spanish (Paraguay)"},
    {10250, "Spanish (Peru)"},
    {20490, "Spanish (Puerto Rico)"},
    {1034, "Spanish (Traditional Sort) Traditional"},
    {14346, "Spanish (Uruguay)"},
    {8202, "Spanish (Venezuela)"},
    {1089, "Swahili"},
    {1053, "Swedish"},
    {2077, "Swedish (Finland)"},
    {1114, "Syriac"},
    {1097, "Tamil"},
    {1092, "Tatar"},
    {1098, "Telugu"},
    {1054, "Thai"},
    {1055, "Turkish"},
    {1058, "Ukrainian"},
    {1056, "Urdu"},
    {2115, "Uzbek (Cyrillic)"},
    {1091, "Uzbek (Latin)"},
    {1066, "Vietnamese"},
};

struct TCodePageName {
  std::int32_t CodePage;
  const char* Name;
  const char* Icu;
};
constexpr TCodePageName CodePageNames[] = {
    {437, "OEM - United States", "ibm-437"},
    {850, "OEM - Multilingual Latin I", "ibm-850"},
    {852, "OEM - Latin II", "ibm-852"},
    {866, "OEM - Russian", "ibm-866"},
    {874, "ANSI/OEM - Thai", "windows-874"},
    {932, "ANSI/OEM - Japanese Shift-JIS", "windows-31j"},
    {936, "ANSI/OEM - Simplified Chinese GBK", "windows-936"},
    {949, "ANSI/OEM - Korean", "windows-949"},
    {950, "ANSI/OEM - Traditional Chinese Big5", "windows-950"},
    {1250, "ANSI - Central Europe", "windows-1250"},
    {1251, "ANSI - Cyrillic", "windows-1251"},
    {1252, "ANSI - Latin I", "windows-1252"},
    {1253, "ANSI - Greek", "windows-1253"},
    {1254, "ANSI - Turkish", "windows-1254"},
    {1255, "ANSI - Hebrew", "windows-1255"},
    {1256, "ANSI - Arabic", "windows-1256"},
    {1257, "ANSI - Baltic", "windows-1257"},
    {1258, "ANSI/OEM - Viet Nam", "windows-1258"},
    {20127, "US-ASCII", "US-ASCII"},
    {20866, "Russian - KOI8-R", "KOI8-R"},
    {28591, "ISO 8859-1 Latin I", "ISO-8859-1"},
    {28592, "ISO 8859-2 Central Europe", "ISO-8859-2"},
    {28595, "ISO 8859-5 Cyrillic", "ISO-8859-5"},
    {28597, "ISO 8859-7 Greek", "ISO-8859-7"},
    {65001, "UTF-8", "UTF-8"},
};

bool ConverterExists(const char* aName) {
  UErrorCode e = U_ZERO_ERROR;
  UConverter* c = ucnv_open(aName, &e);
  if (c) ucnv_close(c);
  return U_SUCCESS(e) && c;
}

std::string IcuDisplayName(const std::string& aLocale) {
  UChar buf[256];
  UErrorCode e = U_ZERO_ERROR;
  int32_t n = uloc_getDisplayName(aLocale.c_str(), "en", buf, 256, &e);
  if (U_FAILURE(e) || n <= 0) return {};
  return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(buf), static_cast<std::size_t>(std::min(n, 256))));
}

// A name as CompareText sees it (ASCII letters in upper case): two names compare equal when these are.
std::string CompareTextKey(std::string aName) {
  for (char& c : aName)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return aName;
}

TnxCatalogue BuildLocales() {
  std::map<std::int32_t, std::string> byId;
  // The names taken so far, each once, as CompareText compares them.
  std::unordered_set<std::string> taken;
  for (auto& f : FixedLocaleNames)
    if (!nxLocaleToIcu(f.Id).empty()) byId[f.Id] = f.Name;
  for (auto& [id, name] : byId) taken.insert(CompareTextKey(name));
  int32_t n = uloc_countAvailable();
  for (int32_t i = 0; i < n; ++i) {
    const char* loc = uloc_getAvailable(i);
    std::int32_t id = static_cast<std::int32_t>(uloc_getLCID(loc));
    // Language-neutral ids (no sub-language) are no locales of their own.
    if (id < 0x400 || byId.count(id)) continue;
    std::string name = Trim(IcuDisplayName(loc));
    if (name.empty()) continue;
    if (taken.insert(CompareTextKey(name)).second) byId[id] = name;
  }
  TnxCatalogue r;
  for (auto& [id, name] : byId) r.emplace_back(name, id);
  std::sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return CompareText(a.first, b.first) < 0; });
  return r;
}

TnxCatalogue BuildCodePages() {
  TnxCatalogue r;
  for (auto& c : CodePageNames)
    if (ConverterExists(c.Icu)) r.emplace_back(c.Name, c.CodePage);
  std::sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return CompareText(a.first, b.first) < 0; });
  return r;
}

thread_local std::int32_t tlThreadLocale = 1029;
thread_local std::int32_t tlCachedLocale = -1;
thread_local std::int32_t tlCachedCodePage = -1;

}  // namespace

const TnxCatalogue& nxSystemLocales() {
  static const TnxCatalogue catalogue = BuildLocales();
  return catalogue;
}

const TnxCatalogue& nxSystemCodePages() {
  static const TnxCatalogue catalogue = BuildCodePages();
  return catalogue;
}

std::int32_t nxLocaleFromName(const std::string& aName) {
  for (auto& [name, id] : nxSystemLocales())
    if (CompareText(name, aName) == 0) return id;
  return -1;
}

std::string nxLocaleToName(std::int32_t aLocale) {
  for (auto& [name, id] : nxSystemLocales())
    if (id == aLocale) return name;
  return "<Unknown>";
}

std::int32_t nxCodePageFromName(const std::string& aName) {
  for (auto& [name, id] : nxSystemCodePages())
    if (CompareText(name, aName) == 0) return id;
  return -1;
}

std::string nxCodePageToName(std::int32_t aCodePage) {
  for (auto& [name, id] : nxSystemCodePages())
    if (id == aCodePage) return name;
  return "<Unknown>";
}

bool nxIsKnownLocale(std::int32_t aLocale) { return nxLocaleToName(aLocale) != "<Unknown>"; }
bool nxIsKnownCodePage(std::int32_t aCodePage) { return nxCodePageToName(aCodePage) != "<Unknown>"; }

std::string nxFixedLocaleName(std::int32_t aLocale) {
  for (auto& f : FixedLocaleNames)
    if (f.Id == aLocale) return f.Name;
  return {};
}

std::string nxLocaleToIcu(std::int32_t aLocale) {
  if (aLocale <= 0) return {};
  char buf[ULOC_FULLNAME_CAPACITY];
  UErrorCode e = U_ZERO_ERROR;
  int32_t n = uloc_getLocaleForLCID(static_cast<uint32_t>(aLocale), buf, sizeof buf, &e);
  if (U_FAILURE(e) || n <= 0) return {};
  return std::string(buf, static_cast<std::size_t>(std::min<int32_t>(n, sizeof buf - 1)));
}

std::string nxCodePageToIcu(std::int32_t aCodePage) {
  for (auto& c : CodePageNames)
    if (c.CodePage == aCodePage) return c.Icu;
  return {};
}

std::int32_t nxLocaleCodePage(std::int32_t aLocale) {
  if (nxLocaleToIcu(aLocale).empty()) return -1;
  int primary = aLocale & 0x3FF, sub = (aLocale >> 10) & 0x3F;
  switch (primary) {
    case 0x05: case 0x1B: case 0x15: case 0x0E: case 0x24: case 0x18: case 0x1C:
      return 1250;
    case 0x1A:  // Croatian, Serbian, Bosnian: the Cyrillic forms use 1251
      return (sub == 3 || sub == 7) ? 1251 : 1250;
    case 0x19: case 0x22: case 0x02: case 0x23: case 0x2F: case 0x3F: case 0x40: case 0x44: case 0x50:
      return 1251;
    case 0x43:  // Uzbek
    case 0x2C:  // Azeri
      return sub == 2 ? 1251 : 1254;
    case 0x08: return 1253;
    case 0x1F: return 1254;
    case 0x0D: return 1255;
    case 0x01: case 0x29: case 0x20: return 1256;
    case 0x25: case 0x26: case 0x27: return 1257;
    case 0x2A: return 1258;
    case 0x1E: return 874;
    case 0x11: return 932;
    case 0x04: return (sub == 2 || sub == 4) ? 936 : 950;
    case 0x12: return 949;
    // Locales written only in Unicode have no ANSI code page.
    case 0x39: case 0x47: case 0x49: case 0x4A: case 0x4B: case 0x4E: case 0x4F: case 0x46: case 0x57:
    case 0x65: case 0x5A: case 0x37: case 0x2B:
      return 0;
    default:
      return 1252;
  }
}

std::int32_t nxThreadLocale() { return tlThreadLocale; }
void nxSetThreadLocale(std::int32_t aLocale) { tlThreadLocale = aLocale; }

std::int32_t nxThreadLocaleCodePage() {
  if (tlCachedLocale != tlThreadLocale) {
    tlCachedLocale = tlThreadLocale;
    tlCachedCodePage = nxLocaleCodePage(tlThreadLocale);
  }
  return tlCachedCodePage;
}

const TFormatSettings& nxInvariantFormatSettings() { return InvariantFormatSettings(); }

const TFormatSettings& nxLocaleFormatSettings(std::int32_t aLocale) {
  static std::mutex lock;
  static std::map<std::int32_t, std::unique_ptr<TFormatSettings>> cache;
  if (aLocale == 1029) return CzechFormatSettings();
  if (aLocale == 127) return InvariantFormatSettings();
  std::lock_guard<std::mutex> guard(lock);
  auto& slot = cache[aLocale];
  if (!slot) {
    slot = std::make_unique<TFormatSettings>(InvariantFormatSettings());
    std::string icu = nxLocaleToIcu(aLocale);
    if (!icu.empty()) {
      UErrorCode e = U_ZERO_ERROR;
      UNumberFormat* nf = unum_open(UNUM_DECIMAL, nullptr, 0, icu.c_str(), nullptr, &e);
      if (nf && U_SUCCESS(e)) {
        auto symbol = [&](UNumberFormatSymbol s) {
          UChar buf[16];
          UErrorCode e2 = U_ZERO_ERROR;
          int32_t n = unum_getSymbol(nf, s, buf, 16, &e2);
          if (U_FAILURE(e2) || n <= 0 || n > 16) return std::string();
          return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(buf), static_cast<std::size_t>(n)));
        };
        std::string dec = symbol(UNUM_DECIMAL_SEPARATOR_SYMBOL), grp = symbol(UNUM_GROUPING_SEPARATOR_SYMBOL);
        if (!dec.empty()) slot->DecimalSeparator = dec;
        if (!grp.empty()) slot->ThousandSeparator = grp;
      }
      if (nf) unum_close(nf);
    }
  }
  return *slot;
}

void nxLocaleNLSVersion(std::int32_t aLocale, TnxNLSVersionInfo& aInfo) {
  aInfo.dwEffectiveId = static_cast<std::uint32_t>(aLocale);
  std::string icu = nxLocaleToIcu(aLocale);
  UErrorCode e = U_ZERO_ERROR;
  UCollator* c = ucol_open(icu.empty() ? "" : icu.c_str(), &e);
  if (c && U_SUCCESS(e)) {
    UVersionInfo v, uca;
    ucol_getVersion(c, v);
    ucol_getUCAVersion(c, uca);
    aInfo.dwNLSVersion = (std::uint32_t(v[0]) << 24) | (v[1] << 16) | (v[2] << 8) | v[3];
    aInfo.dwDefinedVersion = (std::uint32_t(uca[0]) << 24) | (uca[1] << 16) | (uca[2] << 8) | uca[3];
  }
  if (c) ucol_close(c);
  if (!nxIsKnownLocale(aLocale)) aInfo.dwEffectiveId = 0;
}

}  // namespace korvi
