// libFuzzer target: the "nv-object" XML readers of every non-visual kind. The first byte picks
// the kind; the rest is XML text. What loads is written and read again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "objects/nonvisual/fuzz/NVFuzzKinds.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  Ref<IMapObject> obj = nvfuzz::NewObject(data[0]);
  if (!obj) return 0;
  Ref<IXmlDocument> doc(new TXmlDocument());
  if (!doc->LoadFromXml(std::string(reinterpret_cast<const char*>(data + 1), size - 1))) return 0;
  if (!obj->LoadFromXML(doc->DocumentElement())) return 0;
  Ref<IXmlNode> node = obj->SaveToXML();
  if (!node) return 0;
  Ref<IMapObject> again = nvfuzz::NewObject(data[0]);
  again->LoadFromXML(node);
  TGrfFileRec rec;
  again->SaveToData(rec);
  return 0;
}
