// libFuzzer target: unpacking a stored document part. The first two bytes give the bound the part
// may inflate to; the rest is the stored zlib stream. Unpacking must never give more than the
// bound, and what it gives must pack and unpack again to the same bytes with the same checksum,
// also when the checksum runs over it in two pieces.

#include <cstddef>
#include <cstdint>
#include <string>

#include "documents/R_DocContent.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t bound = (static_cast<std::size_t>(data[0]) << 8 | data[1]) * 16;
  const std::string packed(reinterpret_cast<const char*>(data + 2), size - 2);
  std::string plain;
  if (!InflateDocumentPart(packed, bound, plain)) {
    if (!plain.empty()) __builtin_trap();
    return 0;
  }
  if (plain.size() > bound) __builtin_trap();
  std::string again, back;
  if (!CompressDocumentPart(plain, again)) __builtin_trap();
  if (!InflateDocumentPart(again, plain.size(), back) || back != plain) __builtin_trap();
  const std::uint32_t whole = DocumentChecksum(0, plain);
  const std::size_t cut = plain.size() / 2;
  if (DocumentChecksum(DocumentChecksum(0, plain.data(), cut), plain.data() + cut, plain.size() - cut) != whole)
    __builtin_trap();
  return 0;
}
