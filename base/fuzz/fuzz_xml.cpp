// libFuzzer target: the XML reader on arbitrary bytes. Reading must never crash or read past
// its input, and what it accepted must survive a write and a second read unchanged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/R_Common.h"
#include "base/T_Xml.h"
#include "rtl/Stream.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // As a document.
  Ref<TXmlDocument> doc(new TXmlDocument(""));
  if (doc->LoadFromBytes(bytes)) {
    const std::string first = doc->Bytes();
    Ref<TXmlDocument> again(new TXmlDocument(""));
    if (!again->LoadFromBytes(first)) __builtin_trap();  // we could not read what we wrote
    if (again->Bytes() != first) __builtin_trap();       // a second round changed the tree
    // The text forms of the document keep its bytes.
    Ref<IXmlDocument> viaText = TXmlDocument::CreateFromXml(doc->Text());
    if (dynamic_cast<TXmlDocument&>(*viaText).Bytes() != first) __builtin_trap();
  }

  // As one element read from a stream, which must be left just after what was read.
  Ref<IStreamAdapter> stream = NewMemoryIStream();
  if (size > 0) TIStreamAdapter(Ref<IStream>(stream)).WriteBuffer(data, static_cast<std::int64_t>(size));
  stream->SetPosition(0);
  Ref<TXmlNode> node(new TXmlNode());
  node->ReadData(Ref<IStream>(stream));
  const std::int64_t pos = stream->GetPosition();
  if (pos < 0 || pos > static_cast<std::int64_t>(size)) __builtin_trap();
  node->Duplicate();
  node->DataLength();
  return 0;
}
