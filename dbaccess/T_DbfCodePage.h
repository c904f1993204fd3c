#pragma once
// Code pages of texts inside dBase files: the language-driver byte of the header and the ".cpg"
// file beside a table name one of them; the file component converts between it and UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

namespace korvi {

enum TDbfCodePage : std::uint8_t {
  dcpUtf8,    // texts are UTF-8
  dcp1250,    // Windows-1250, the system's ANSI code page
  dcp852,     // MS-DOS Latin 2 (the Czech OEM code page)
  dcp1252,    // Windows-1252
  dcpLatin1,  // ISO-8859-1
  dcp437,     // MS-DOS US
  dcp850,     // MS-DOS Latin 1
  dcpLatin2,  // ISO-8859-2 (named only by a ".cpg" file: no language driver stands for it)
};

// The language-driver byte written into files we create: 31 (Czech MS-DOS, code page 852),
// or 87 (ANSI) for tables created with "LanguageId=Ascii".
constexpr std::uint8_t DbfLdidCzech = 31;
constexpr std::uint8_t DbfLdidAnsi = 87;

// The code page a language-driver byte stands for; Found is false for bytes without one
// (0 and unknown drivers), which then read as the system's ANSI code page.
TDbfCodePage DbfCodePageOfLdid(std::uint8_t Ldid, bool& Found);
// The code page named by the text of a ".cpg" file; Found is false for an unknown name.
TDbfCodePage DbfCodePageOfCpg(std::string_view Text, bool& Found);
// The code page in which texts of a new file are written for its language-driver byte.
TDbfCodePage DbfCodePageForNewFile(std::uint8_t Ldid);

// Bytes of the code page to UTF-8, and UTF-8 to bytes (characters without a byte become "?").
std::string DbfDecode(std::string_view Bytes, TDbfCodePage CodePage);
std::string DbfEncode(std::string_view Utf8, TDbfCodePage CodePage);

// The upper half of a single-byte table (nullptr for UTF-8, 1250 and Latin-1).
const char16_t* DbfCodePageHigh(TDbfCodePage CodePage);

}  // namespace korvi
