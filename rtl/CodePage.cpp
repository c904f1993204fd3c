#include "rtl/CodePage.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace korvi {

namespace {

// Windows-1250, bytes 0x80..0xFF. The five unassigned bytes keep their own number as a C1 control.
constexpr std::array<char16_t, 128> kCp1250High = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Reverse table for the code points 0x80..0x2FF (Latin blocks), built once; the few characters
// above that range (dashes, quotes, the euro sign) are searched in the short high table.
struct Reverse {
  std::array<std::int16_t, 0x300> low{};
  Reverse() {
    low.fill(-1);
    for (int i = 0; i < 0x80; ++i) low[i] = static_cast<std::int16_t>(i);
    for (int i = 0; i < 128; ++i) {
      char16_t cp = kCp1250High[i];
      if (cp < 0x300) low[cp] = static_cast<std::int16_t>(0x80 + i);
    }
  }
};

const Reverse& reverse() {
  static const Reverse r;
  return r;
}

constexpr char32_t kReplacement = 0xFFFD;

// Eight bytes without the high bit: ASCII, the same bytes in UTF-8 and in Windows-1250.
inline bool AsciiWord(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return (w & 0x8080808080808080ull) == 0;
}

// The length of the ASCII the first n bytes start with (the same bytes in UTF-8 and Windows-1250).
inline std::size_t AsciiRun(const char* in, std::size_t n) {
  std::size_t i = 0;
  while (n - i >= 8 && AsciiWord(in + i)) i += 8;
  while (i < n && static_cast<std::uint8_t>(in[i]) < 0x80) ++i;
  return i;
}

// The UTF-8 form of each byte 0x80..0xFF (every one is two or three bytes long).
struct TUtf8Of {
  char Bytes[3];
  std::uint8_t Len;
};
constexpr std::array<TUtf8Of, 128> MakeCp1250HighUtf8() {
  std::array<TUtf8Of, 128> t{};
  for (std::size_t i = 0; i < 128; ++i) {
    const char32_t cp = kCp1250High[i];
    if (cp < 0x800) {
      t[i] = TUtf8Of{{char(0xC0 | (cp >> 6)), char(0x80 | (cp & 0x3F)), 0}, 2};
    } else {
      t[i] = TUtf8Of{{char(0xE0 | (cp >> 12)), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))}, 3};
    }
  }
  return t;
}
constexpr std::array<TUtf8Of, 128> kCp1250HighUtf8 = MakeCp1250HighUtf8();

}  // namespace

char32_t Cp1250ToCodePoint(std::uint8_t b) {
  return b < 0x80 ? char32_t(b) : char32_t(kCp1250High[b - 0x80]);
}

int CodePointToCp1250(char32_t cp) {
  if (cp < 0x300) return reverse().low[cp];
  for (int i = 0; i < 128; ++i)
    if (kCp1250High[i] == cp) return 0x80 + i;
  return -1;
}

char32_t Utf8Next(std::string_view s, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  std::uint8_t b0 = byte(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int need;
  char32_t cp;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) { need = 1; cp = b0 & 0x1F; min = 0x80; }
  else if (b0 >= 0xE0 && b0 <= 0xEF) { need = 2; cp = b0 & 0x0F; min = 0x800; }
  else if (b0 >= 0xF0 && b0 <= 0xF4) { need = 3; cp = b0 & 0x07; min = 0x10000; }
  else { ++pos; return kReplacement; }
  std::size_t i = pos + 1;
  for (int k = 0; k < need; ++k, ++i) {
    if (i >= s.size()) { pos = i; return kReplacement; }
    std::uint8_t b = byte(i);
    // Second-byte limits reject overlong forms, surrogates and values above U+10FFFF at once,
    // so the bad subsequence ends where a valid decoder would notice it.
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (k == 0) {
      if (b0 == 0xE0) lo = 0xA0;
      else if (b0 == 0xED) hi = 0x9F;
      else if (b0 == 0xF0) lo = 0x90;
      else if (b0 == 0xF4) hi = 0x8F;
    }
    if (b < lo || b > hi) { pos = i; return kReplacement; }
    cp = (cp << 6) | (b & 0x3F);
  }
  pos = i;
  return cp >= min ? cp : kReplacement;
}

void Utf8Append(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

std::size_t Utf8Length(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < s.size(); ++n) Utf8Next(s, pos);
  return n;
}

bool IsValidUtf8(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    if (s.size() - pos >= 8 && AsciiWord(s.data() + pos)) {
      pos += 8;
      continue;
    }
    std::size_t start = pos;
    if (Utf8Next(s, pos) == kReplacement) {
      // A literal U+FFFD in the text is valid; a replacement for a bad sequence is not.
      if (pos - start != 3 || s.substr(start, 3) != "\xEF\xBF\xBD") return false;
    }
  }
  return true;
}

std::string Cp1250ToUtf8(std::string_view bytes) {
  const char* in = bytes.data();
  const std::size_t n = bytes.size();
  // The length first, so that the text is made once at its size: stored texts are mostly
  // ASCII, and a text of ASCII alone is its own UTF-8.
  std::size_t extra = 0;
  for (std::size_t i = 0; i < n;) {
    if (n - i >= 8 && AsciiWord(in + i)) {
      i += 8;
      continue;
    }
    const auto b = static_cast<std::uint8_t>(in[i++]);
    if (b >= 0x80) extra += kCp1250HighUtf8[b - 0x80].Len - 1u;
  }
  if (extra == 0) return std::string(bytes);
  std::string out(n + extra, '\0');
  char* o = out.data();
  for (std::size_t i = 0; i < n;) {
    if (n - i >= 8 && AsciiWord(in + i)) {
      std::memcpy(o, in + i, 8);
      o += 8;
      i += 8;
      continue;
    }
    const auto b = static_cast<std::uint8_t>(in[i++]);
    if (b < 0x80) {
      *o++ = char(b);
      continue;
    }
    const TUtf8Of& u = kCp1250HighUtf8[b - 0x80];
    o[0] = u.Bytes[0];
    o[1] = u.Bytes[1];
    if (u.Len == 3) o[2] = u.Bytes[2];
    o += u.Len;
  }
  return out;
}

namespace {

// The Windows-1250 byte of the character at `pos` (advancing past it), '?' where the code page
// has none or the sequence is malformed.
inline std::uint8_t NextCp1250(std::string_view utf8, std::size_t& pos, const Reverse& r) {
  const auto b = static_cast<std::uint8_t>(utf8[pos]);
  if (b < 0x80) {
    ++pos;
    return b;
  }
  char32_t cp;
  const auto b1 = pos + 1 < utf8.size() ? static_cast<std::uint8_t>(utf8[pos + 1]) : std::uint8_t{0};
  if (b >= 0xC2 && b <= 0xDF && (b1 & 0xC0) == 0x80) {
    // A well-formed two-byte character (the Latin letters), as Utf8Next reads it.
    cp = (char32_t(b & 0x1F) << 6) | char32_t(b1 & 0x3F);
    pos += 2;
  } else {
    cp = Utf8Next(utf8, pos);
  }
  const int v = cp < 0x300 ? r.low[cp] : CodePointToCp1250(cp);
  return static_cast<std::uint8_t>(v < 0 ? '?' : v);
}

}  // namespace

std::string Utf8ToCp1250(std::string_view utf8) {
  const char* in = utf8.data();
  const std::size_t n = utf8.size();
  // A text of ASCII alone is its own Windows-1250.
  std::size_t pos = AsciiRun(in, n);
  if (pos == n) return std::string(utf8);
  // Every character takes at least the one byte it gives.
  std::string out(n, '\0');
  std::memcpy(out.data(), in, pos);
  char* o = out.data() + pos;
  const Reverse& r = reverse();
  while (pos < n) {
    // Long texts have long runs of ASCII after their first letter too.
    if (n - pos >= 8 && AsciiWord(in + pos)) {
      std::memcpy(o, in + pos, 8);
      o += 8;
      pos += 8;
      continue;
    }
    *o++ = static_cast<char>(NextCp1250(utf8, pos, r));
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

std::size_t Utf8ToCp1250Into(std::string_view utf8, std::size_t limit, std::uint8_t* out) {
  const char* in = utf8.data();
  const std::size_t size = utf8.size();
  // ASCII (most texts, whole) as it stands.
  std::size_t n = AsciiRun(in, std::min(size, limit));
  if (n > 0) std::memcpy(out, in, n);  // an empty view may have no data at all
  std::size_t pos = n;
  const Reverse& r = reverse();
  // Letter by letter after the first non-ASCII one: the words of a record's Czech texts are
  // short and seldom without a letter of their own, and a test of eight bytes at once cost more
  // than it saved.
  while (pos < size && n < limit) out[n++] = NextCp1250(utf8, pos, r);
  return n;
}

bool IsCp1250Representable(std::string_view utf8) {
  for (std::size_t pos = 0; pos < utf8.size();) {
    std::size_t start = pos;
    char32_t cp = Utf8Next(utf8, pos);
    if (cp == kReplacement && !(pos - start == 3 && utf8.substr(start, 3) == "\xEF\xBF\xBD"))
      return false;
    if (CodePointToCp1250(cp) < 0) return false;
  }
  return true;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t cp = Utf8Next(utf8, pos);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 2);
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t u = utf16[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = kReplacement;
    }
    Utf8Append(out, u);
  }
  return out;
}

std::string Utf8ToUtf16LE(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() * 2);
  auto put = [&out](char16_t u) {
    const char pair[2] = {char(u & 0xFF), char(u >> 8)};
    out.append(pair, 2);
  };
  for (std::size_t pos = 0; pos < utf8.size();) {
    auto b = static_cast<std::uint8_t>(utf8[pos]);
    if (b < 0x80) {
      put(b);
      ++pos;
      continue;
    }
    char32_t cp = Utf8Next(utf8, pos);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(char16_t(0xD800 + (cp >> 10)));
      put(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      put(char16_t(cp));
    }
  }
  return out;
}

std::string Utf16LEToUtf8(std::string_view bytes) {
  std::u16string w(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < w.size(); ++i)
    w[i] = char16_t(static_cast<std::uint8_t>(bytes[2 * i]) |
                    (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
  return Utf16ToUtf8(w);
}

}  // namespace korvi
