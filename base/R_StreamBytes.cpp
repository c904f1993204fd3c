#include "base/R_StreamBytes.h"

#include <cstdint>

#include "rtl/Stream.h"

namespace korvi {

std::string StreamToBytes(const Ref<IStream>& Stream) {
  std::string bytes;
  if (!Stream) return bytes;
  Stream->Seek(0, 0, nullptr);
  char buf[8192];
  for (;;) {
    std::uint32_t got = 0;
    Stream->Read(buf, sizeof buf, &got);
    if (got == 0) break;
    bytes.append(buf, got);
  }
  return bytes;
}

Ref<IStream> BytesToStream(const std::string& Bytes) {
  auto* mem = new TMemoryStream;
  if (!Bytes.empty()) mem->Write(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  mem->Seek(0, soBeginning);
  return MakeRef<TStreamAdapter2>(mem, TStreamOwnership::soOwned);
}

}  // namespace korvi
