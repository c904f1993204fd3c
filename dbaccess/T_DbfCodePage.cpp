#include "dbaccess/T_DbfCodePage.h"

#include <array>

#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"

namespace korvi {

TDbfCodePage DbfCodePageOfLdid(std::uint8_t Ldid, bool& Found) {
  Found = true;
  switch (Ldid) {
    case 0x1F: case 0x22: case 0x23: case 0x40: case 0x64: case 0x87: return dcp852;
    case 0x01: case 0x09: case 0x0B: case 0x0D: case 0x0F: case 0x11: case 0x15: case 0x18:
    case 0x19: case 0x1B: return dcp437;
    case 0x02: case 0x0A: case 0x0E: case 0x10: case 0x12: case 0x14: case 0x16: case 0x1A:
    case 0x1D: case 0x25: case 0x37: return dcp850;
    case 0x03: case 0x57: case 0x58: case 0x59: return dcp1252;
    case 0xC8: return dcp1250;
    default: Found = false; return dcp1250;
  }
}

TDbfCodePage DbfCodePageOfCpg(std::string_view Text, bool& Found) {
  std::string t = UpperCase(Trim(Text));
  Found = true;
  if (t == "UTF-8" || t == "UTF8" || t == "65001") return dcpUtf8;
  if (t == "1250" || t == "CP1250" || t == "WINDOWS-1250" || t == "ANSI 1250") return dcp1250;
  if (t == "852" || t == "CP852" || t == "IBM852" || t == "OEM 852") return dcp852;
  if (t == "1252" || t == "CP1252" || t == "WINDOWS-1252" || t == "ANSI 1252") return dcp1252;
  if (t == "ISO-8859-1" || t == "ISO8859-1" || t == "88591" || t == "LATIN1" || t == "8859-1")
    return dcpLatin1;
  if (t == "ISO-8859-2" || t == "ISO8859-2" || t == "ISO_8859-2" || t == "88592" || t == "LATIN2" || t == "8859-2")
    return dcpLatin2;
  if (t == "437" || t == "CP437" || t == "OEM 437") return dcp437;
  if (t == "850" || t == "CP850" || t == "OEM 850") return dcp850;
  Found = false;
  return dcp1250;
}

TDbfCodePage DbfCodePageForNewFile(std::uint8_t Ldid) {
  bool found = false;
  TDbfCodePage cp = DbfCodePageOfLdid(Ldid, found);
  return found ? cp : dcp1250;
}

std::string DbfDecode(std::string_view Bytes, TDbfCodePage CodePage) {
  switch (CodePage) {
    case dcpUtf8: {
      // Replace malformed sequences rather than pass them on.
      std::string out;
      std::size_t pos = 0;
      while (pos < Bytes.size()) Utf8Append(out, Utf8Next(Bytes, pos));
      return out;
    }
    case dcp1250: return Cp1250ToUtf8(Bytes);
    case dcpLatin1: {
      std::string out;
      for (unsigned char c : Bytes) Utf8Append(out, c);
      return out;
    }
    default: {
      const char16_t* high = DbfCodePageHigh(CodePage);
      std::string out;
      for (unsigned char c : Bytes) Utf8Append(out, c < 0x80 || !high ? char32_t(c) : char32_t(high[c - 0x80]));
      return out;
    }
  }
}

std::string DbfEncode(std::string_view Utf8, TDbfCodePage CodePage) {
  switch (CodePage) {
    case dcpUtf8: return DbfDecode(Utf8, dcpUtf8);
    case dcp1250: return Utf8ToCp1250(Utf8);
    default: {
      const char16_t* high = DbfCodePageHigh(CodePage);
      std::string out;
      std::size_t pos = 0;
      while (pos < Utf8.size()) {
        const char32_t cp = Utf8Next(Utf8, pos);
        if (cp < 0x80) {
          out += static_cast<char>(cp);
          continue;
        }
        if (CodePage == dcpLatin1) {
          out += cp <= 0xFF ? static_cast<char>(cp) : '?';
          continue;
        }
        char byte = '?';
        for (int i = 0; i < 128; ++i)
          if (high && char32_t(high[i]) == cp) {
            byte = static_cast<char>(0x80 + i);
            break;
          }
        out += byte;
      }
      return out;
    }
  }
}

}  // namespace korvi
