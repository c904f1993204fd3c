#pragma once
// Bytes as hexadecimal text and back (salts, digests and keys written into settings and records).

#include <cstddef>
#include <string>
#include <vector>

namespace korvi {

// The bytes as lower-case hexadecimal digits, two per byte.
std::string BytesToHex(const unsigned char* bytes, std::size_t count);
// Hexadecimal digits (either case) back to bytes; false, with `out` unspecified, for an odd length
// or a character that is no digit.
bool HexToBytes(const std::string& text, std::vector<unsigned char>& out);

}  // namespace korvi
