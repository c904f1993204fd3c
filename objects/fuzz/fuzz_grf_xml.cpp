// libFuzzer target: the XML readers of object lists, graphic objects and the dimension's
// description. They log bad input and never crash; a list read and written settles to one text.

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
  // A list written and read settles in one round (values that the form does not carry, such as a
  // point C of a dimension that is not oblique, are gone after the first); then it stays.
  if (Ref<IXmlDocument> out = list->SaveToXML()) {
    Ref<TMapObjects> again(new TMapObjects());
    if (!again->LoadFromXML(out) || again->Count() != list->Count()) __builtin_trap();
    Ref<IXmlDocument> out2 = again->SaveToXML();
    if (!out2) __builtin_trap();
    Ref<TMapObjects> third(new TMapObjects());
    if (!third->LoadFromXML(out2)) __builtin_trap();
    Ref<IXmlDocument> out3 = third->SaveToXML();
    if (!out3 || out3->Text() != out2->Text()) __builtin_trap();
  }
  return 0;
}
