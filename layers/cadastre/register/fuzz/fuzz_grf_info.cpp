// The change time that the parcel table keeps in its stream "GRF-INFO", from a stream of any
// bytes: a stream shorter than a date-time gives none, a longer one gives its first eight bytes
// read little-endian, and what is written back reads back to the same bits.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/R_Common.h"
#include "layers/cadastre/register/R_IsknRead.h"
#include "layers/cadastre/register/fuzz/RegisterFuzzEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace korvi;
  if (Size > 1 << 16) return 0;
  TRegisterFuzzEngine& engine = RegisterFuzzEngine();
  const Ref<IStreamAdapter> stream = NewMemoryIStream();
  std::uint32_t written = 0;
  if (Size > 0 && (stream->Write(Data, static_cast<std::uint32_t>(Size), &written) != 0 || written != Size)) return 0;
  stream->SetPosition(0);
  if (!engine.Raw->TableStreamWrite("GRF-INFO", stream)) return 0;
  TDateTime time = -1;
  const bool read = ReadGrfInfo(engine.Raw, time);
  if (read != (Size >= 8)) __builtin_trap();
  if (!read) {
    if (time != 0) __builtin_trap();
    return 0;
  }
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | Data[i];
  std::uint64_t got = 0;
  std::memcpy(&got, &time, 8);
  if (got != bits) __builtin_trap();
  if (!WriteGrfInfo(engine.Raw, time)) __builtin_trap();
  TDateTime again = 0;
  if (!ReadGrfInfo(engine.Raw, again)) __builtin_trap();
  std::uint64_t back = 0;
  std::memcpy(&back, &again, 8);
  if (back != bits) __builtin_trap();
  return 0;
}
