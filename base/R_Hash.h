#pragma once
// String hashes: the ELF hash that tables, menu tags and account identifiers are keyed by, and
// the MD5 text under which passwords are kept and sent.

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvi {

// The ELF (PJW) hash of a buffer: h = h * 16 + byte; any of the top four bits set is folded
// back into bits 4 to 7 and cleared.
std::uint32_t ElfHash(const void* buffer, std::size_t length);
// ElfHash of the text's bytes in the system ANSI code page (Windows-1250).
std::uint32_t StrElfHash(const std::string& text);

// The MD5 digest of the text as 32 lower-case hexadecimal digits; empty text gives empty text.
// The text is hashed as 7-bit ASCII: every character above code 127 counts as "?", one per
// UTF-16 unit (a character outside the Basic Multilingual Plane is two of them), as the digests
// that passwords are stored and compared by have always been made.
std::string StrToMD5(const std::string& text);
// The lower-case hexadecimal MD5 digest of raw bytes (also of none).
std::string BytesToMD5(const void* buffer, std::size_t length);

}  // namespace korvi
