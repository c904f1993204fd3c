#include "rtl/Hex.h"

namespace korvi {

std::string BytesToHex(const unsigned char* bytes, std::size_t count) {
  static const char* digits = "0123456789abcdef";
  std::string r;
  r.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    r += digits[bytes[i] >> 4];
    r += digits[bytes[i] & 15];
  }
  return r;
}

bool HexToBytes(const std::string& text, std::vector<unsigned char>& out) {
  if (text.size() % 2) return false;
  out.clear();
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int a = value(text[i]), b = value(text[i + 1]);
    if (a < 0 || b < 0) return false;
    out.push_back(static_cast<unsigned char>(a * 16 + b));
  }
  return true;
}

}  // namespace korvi
