#include "base/R_Hash.h"

#include <openssl/evp.h>

#include "rtl/CodePage.h"
#include "rtl/Exceptions.h"

namespace korvi {

std::uint32_t ElfHash(const void* buffer, std::size_t length) {
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  std::uint32_t h = 0;
  for (std::size_t i = 0; i < length; ++i) {
    h = (h << 4) + p[i];
    const std::uint32_t g = h & 0xF0000000u;
    if (g != 0) {
      h ^= g >> 24;
      h &= ~g;
    }
  }
  return h;
}

std::uint32_t StrElfHash(const std::string& text) {
  const std::string ansi = Utf8ToCp1250(text);
  return ElfHash(ansi.data(), ansi.size());
}

std::string BytesToMD5(const void* buffer, std::size_t length) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  if (EVP_Digest(buffer, length, digest, &digestLength, EVP_md5(), nullptr) != 1)
    throw Exception("MD5: výpočet otisku selhal");
  static const char hex[] = "0123456789abcdef";
  std::string result;
  result.reserve(digestLength * 2);
  for (unsigned int i = 0; i < digestLength; ++i) {
    result += hex[digest[i] >> 4];
    result += hex[digest[i] & 0x0F];
  }
  return result;
}

std::string StrToMD5(const std::string& text) {
  if (text.empty()) return {};
  std::string ascii;
  ascii.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t cp = Utf8Next(text, pos);
    if (cp <= 0x7F)
      ascii += static_cast<char>(cp);
    else if (cp > 0xFFFF)
      ascii += "??";  // a surrogate pair: two UTF-16 units
    else
      ascii += '?';
  }
  return BytesToMD5(ascii.data(), ascii.size());
}

}  // namespace korvi
