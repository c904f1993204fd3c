#pragma once
// Code pages at the boundary of stored forms. Text inside the system is UTF-8; the "system ANSI
// code page" of stored forms is Windows-1250, stored wide text is UTF-16LE.
//
// Rules:
// - Windows-1250 has five bytes without a character (0x81 0x83 0x88 0x90 0x98); they read as the
//   C1 control of the same number, as Windows reads them, so every byte string survives a round trip.
// - A character without a byte in Windows-1250 is written as "?" (the Windows default character).
// - Malformed UTF-8 (a stray continuation byte, an overlong form, a surrogate, a code point above
//   U+10FFFF, a cut sequence) reads as U+FFFD per maximal bad subsequence.
// - Unpaired UTF-16 surrogates read as U+FFFD.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvi {

using TBytes = std::vector<std::uint8_t>;

// The Unicode code point of each Windows-1250 byte.
char32_t Cp1250ToCodePoint(std::uint8_t b);
// The byte of a code point, or -1 when Windows-1250 has none.
int CodePointToCp1250(char32_t cp);

std::string Cp1250ToUtf8(std::string_view bytes);
std::string Utf8ToCp1250(std::string_view utf8);  // unmappable characters become '?'
// Writes the Windows-1250 bytes of the first `limit` characters (code points, as Utf8Next reads
// them) of a UTF-8 text to `out`, as Utf8ToCp1250 gives them, and gives their number. Every
// character gives one byte, so `out` needs room for `limit`.
std::size_t Utf8ToCp1250Into(std::string_view utf8, std::size_t limit, std::uint8_t* out);
// True when every character of the text has a Windows-1250 byte.
bool IsCp1250Representable(std::string_view utf8);

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// UTF-16 little-endian byte forms; an odd trailing byte is ignored on reading.
std::string Utf8ToUtf16LE(std::string_view utf8);
std::string Utf16LEToUtf8(std::string_view bytes);

// Decodes the next code point at `pos` (advancing it); U+FFFD for a malformed sequence.
char32_t Utf8Next(std::string_view s, std::size_t& pos);
void Utf8Append(std::string& out, char32_t cp);
// Number of code points (characters) of a UTF-8 text.
std::size_t Utf8Length(std::string_view s);
bool IsValidUtf8(std::string_view s);

}  // namespace korvi
