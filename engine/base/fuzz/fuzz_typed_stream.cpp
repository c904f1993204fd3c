// Feeds arbitrary bytes to the typed value stream reader: every read either succeeds or raises
// the stream errors; nothing is read past the input or allocated from an unchecked count.
#include <cstddef>
#include <cstdint>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxllStreams.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the reads; the rest is the stream.
  std::uint8_t plan = data[0];
  TnxStaticMemoryStream stream(const_cast<std::uint8_t*>(data + 1), static_cast<std::int32_t>(size - 1));
  TnxReader reader(stream);
  for (int step = 0; step < 64; ++step) {
    try {
      switch ((plan + step * 7) % 12) {
        case 0: reader.ReadInteger(); break;
        case 1: reader.ReadInt64(); break;
        case 2: reader.ReadString(); break;
        case 3: reader.ReadVariant(); break;
        case 4: reader.ReadBytes(); break;
        case 5: reader.ReadStrings(); break;
        case 6: reader.SkipValue(); break;
        case 7: reader.ReadFloat(); break;
        case 8: reader.ReadIdent(); break;
        case 9: reader.ReadGuid(); break;
        case 10: reader.ReadCurrency(); break;
        default: reader.ReadAnsiString(); break;
      }
    } catch (const EReadError&) {
      if (reader.Available() == 0) break;
    } catch (const Exception&) {
    }
  }
  return 0;
}
