// libFuzzer target: LoadFromStream of every non-visual kind. The first byte picks the kind; the
// rest is the stream form (identity, history, version, dynamic part) with the identity's kind
// byte put in place, so that inputs reach the dynamic part.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "objects/nonvisual/fuzz/NVFuzzKinds.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  Ref<IMapObject> obj = nvfuzz::NewObject(data[0]);
  if (!obj) return 0;
  std::vector<std::uint8_t> bytes(data + 1, data + size);
  bytes[0] = obj->Kind();
  Ref<IStreamAdapter> s = BytesToIStream(bytes.data(), bytes.size());
  s->SetPosition(0);
  std::string log;
  if (!obj->LoadFromStream(Ref<IStream>(s), log)) return 0;
  Ref<IStreamAdapter> out = NewMemoryIStream();
  if (!obj->SaveToStream(Ref<IStream>(out))) return 0;
  out->SetPosition(0);
  Ref<IMapObject> again = nvfuzz::NewObject(data[0]);
  if (!again->LoadFromStream(Ref<IStream>(out), log)) __builtin_trap();
  return 0;
}
