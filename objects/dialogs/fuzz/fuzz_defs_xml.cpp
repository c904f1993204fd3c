// libFuzzer target: the reader of XML definitions files. The first byte picks the kind asked for
// (point, line or hatch definitions); the rest is the file's text. What is read is written into a
// new definitions document and read again: the same definitions, in the same order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "objects/dialogs/R_DefsXml.h"
#include "objects/nonvisual/R_NVClasses.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    RegisterNVObjectClasses();
    return true;
  }();
  (void)registered;
  if (size < 1) return 0;
  const std::uint8_t kind = static_cast<std::uint8_t>(134 + data[0] % 3);
  Ref<IXmlDocument> doc(new TXmlDocument());
  if (!doc->LoadFromXml(std::string(reinterpret_cast<const char*>(data + 1), size - 1))) return 0;
  std::vector<Ref<IObjDef>> defs;
  if (ReadDefsXml(doc, kind, defs) != dxOk) return 0;
  Ref<IXmlDocument> again = NewDefsDocument();
  std::vector<Ref<IObjDef>> written;
  for (const Ref<IObjDef>& d : defs)
    if (AddDefToXml(again, d)) written.push_back(d);
  std::string text;
  again->SaveToXml(text);
  Ref<IXmlDocument> back(new TXmlDocument());
  if (!back->LoadFromXml(text)) __builtin_trap();
  std::vector<Ref<IObjDef>> reread;
  const TDefsXmlResult r = ReadDefsXml(back, kind, reread);
  if (written.empty() ? r != dxNoDefinitions : r != dxOk) __builtin_trap();
  if (reread.size() != written.size()) __builtin_trap();
  for (std::size_t i = 0; i < written.size(); ++i)
    if (reread[i]->Number() != written[i]->Number() || reread[i]->FetchName() != written[i]->FetchName())
      __builtin_trap();
  return 0;
}
