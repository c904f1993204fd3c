// Feeds arbitrary bytes to the smart record compression: the first bytes describe a record
// layout, the rest is a compressed record. Decompression either rebuilds a record that compresses
// back to the same bytes or refuses the input with the engine's error; it never reads or writes
// outside its buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/mappers/nxsrRecordCompressionEngine.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static const TnxFieldType types[] = {nxtBoolean, nxtInt32, nxtInt64, nxtDouble, nxtShortString,
                                       nxtNullString, nxtWideString, nxtByteArray, nxtGuid, nxtFmtBCD};
  std::size_t n = 1 + data[0] % 12;
  if (size < 1 + 2 * n) return 0;
  TnxCompressionLayout layout;
  std::int32_t offset = 0;
  for (std::size_t i = 0; i < n; ++i) {
    TnxFieldType t = types[data[1 + 2 * i] % (sizeof types / sizeof types[0])];
    std::int32_t units = 1 + data[2 + 2 * i] % 40;
    std::int32_t len = t == nxtBoolean ? 1 : t == nxtInt32 ? 4 : t == nxtInt64 || t == nxtDouble ? 8
                     : t == nxtShortString || t == nxtNullString ? units + 1 : t == nxtWideString ? 2 * units + 2
                     : t == nxtGuid ? 16 : t == nxtFmtBCD ? (units + 1) / 2 + 2 : units;
    layout.Fields.push_back({t, len});
    offset += len;
  }
  layout.LogicalLength = offset;
  const std::uint8_t* in = data + 1 + 2 * n;
  std::size_t inSize = size - 1 - 2 * n;
  if (inSize > 0xFFFF) return 0;
  TnxSmartRecordCompressionEngine engine(layout);
  // Exactly sized copies, so that the sanitizer sees every stray access.
  std::vector<std::uint8_t> source(in, in + inSize);
  std::vector<std::uint8_t> record(static_cast<std::size_t>(layout.RecordLength()));
  try {
    engine.DecompressRecord(source.data(), static_cast<std::uint16_t>(source.size()), record.data());
  } catch (const EnxSmartRecordCompressionEngineException&) {
    return 0;
  }
  std::vector<std::uint8_t> again(record.size());
  std::uint16_t m = engine.CompressRecord(record.data(), again.data());
  if (m != source.size() || std::memcmp(again.data(), source.data(), m) != 0) __builtin_trap();
  return 0;
}
