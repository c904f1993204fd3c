// Feeds arbitrary bytes to the reader of table mapper descriptors, as a restructure request
// brings them: a stream either reads into a descriptor that writes and reads back to the same
// stream form, or is refused with the engine's descriptor error.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/base/nxllMemoryStream.h"
#include "engine/mappers/nxsdTableMapperDescriptor.h"

using namespace korvi;

namespace {
std::vector<std::uint8_t> Written(TnxBaseTableMapperDescriptor& d) {
  TnxMemoryStream s;
  {
    TnxWriter w(s);
    d.WriteToWriter(w, nxEngineVersion);
  }
  std::vector<std::uint8_t> b(static_cast<std::size_t>(s.Size()));
  s.SetPosition(0);
  if (!b.empty()) s.ReadBuffer(b.data(), static_cast<std::int64_t>(b.size()));
  return b;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> copy(data, data + size);
  TnxStaticMemoryStream stream(copy.data(), static_cast<std::int32_t>(copy.size()));
  TnxReader reader(stream);
  std::unique_ptr<TnxBaseTableMapperDescriptor> d;
  try {
    d = TnxBaseTableMapperDescriptor::CreateFromReader(reader);
  } catch (const EnxBaseRegisterableDescriptorException&) {
    return 0;
  }
  std::vector<std::uint8_t> first = Written(*d);
  TnxStaticMemoryStream again(first.data(), static_cast<std::int32_t>(first.size()));
  TnxReader r2(again);
  auto back = TnxBaseTableMapperDescriptor::CreateFromReader(r2);
  if (Written(*back) != first) __builtin_trap();
  return 0;
}
