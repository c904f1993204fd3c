// libFuzzer target: the configuration text reader on arbitrary bytes. Reading must never crash,
// and the stored text it gives must read back to the same stored text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/R_Common.h"
#include "base/T_CfgStorage.h"
#include "rtl/Stream.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Ref<TCfgStorage> cfg(new TCfgStorage);
  cfg->LoadFromBytes(bytes);
  const std::string first = cfg->StoredBytes();
  Ref<TCfgStorage> again(new TCfgStorage);
  again->LoadFromBytes(first);
  if (again->StoredBytes() != first) __builtin_trap();

  // Every key reads back through the typed readers without raising, except the two readers
  // whose callers expect a conversion error.
  for (int i = 0; i < cfg->Count() && i < 64; ++i) {
    const std::string name = cfg->GetNames(i);
    const std::size_t bar = name.find('|');
    if (bar == std::string::npos) __builtin_trap();  // every loaded key has a section
    const std::string section = name.substr(0, bar), ident = name.substr(bar + 1);
    cfg->ReadInteger(section, ident, 0);
    cfg->ReadInt64(section, ident, 0);
    cfg->ReadFloat(section, ident, 0);
    cfg->ReadDateTime(section, ident, 0);
    cfg->ReadByteSet(section, ident, {});
    cfg->ReadDoubleArray(section, ident, {});
    cfg->ReadXml(section, ident, "x");
    cfg->GetDataSize(section, ident);
    cfg->GetSubSections(section, "", true);
  }

  // The same text through a stream.
  Ref<IStreamAdapter> stream = NewMemoryIStream();
  if (size > 0) TIStreamAdapter(Ref<IStream>(stream)).WriteBuffer(data, static_cast<std::int64_t>(size));
  stream->SetPosition(0);
  Ref<TCfgStorage> viaStream(new TCfgStorage);
  viaStream->LoadFromStream(Ref<IStream>(stream));
  if (viaStream->StoredBytes() != first) __builtin_trap();
  return 0;
}
