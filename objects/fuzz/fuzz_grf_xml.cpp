// libFuzzer target: the XML readers of object lists, graphic objects and the dimension's
// description. They log bad input and never crash; a list read is written and read again to the
// same text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "objects/T_ObjDimension.h"
#include "objects/fuzz/FuzzKind.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzkind::Register();
  const std::string text(reinterpret_cast<const char*>(data), size);
  Ref<IXmlDocument> doc = TXmlDocument::CreateFromXml(text);
  Ref<TMapObjects> list(new TMapObjects());
  list->LoadFromXML(doc);
  try {
    TMapObjects fromText(text);
  } catch (const Exception&) {
  }
  if (Ref<IXmlNode> root = doc->DocumentElement()) {
    Ref<TObjDimension> d(new TObjDimension());
    d->LoadFromXML(root);
    d->LoadDescriptionXML(root);
    d->LoadAttributesXML(root);
    CreateMapObjectFromXML(root);
  }
  if (Ref<IXmlDocument> out = list->SaveToXML()) {
    Ref<TMapObjects> again(new TMapObjects());
    if (!again->LoadFromXML(out) || again->Count() != list->Count()) __builtin_trap();
    Ref<IXmlDocument> out2 = again->SaveToXML();
    if (!out2 || out2->Text() != out->Text()) __builtin_trap();
  }
  return 0;
}
