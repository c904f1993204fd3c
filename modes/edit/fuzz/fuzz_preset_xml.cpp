// libFuzzer target: the creation preset reader over any stored text. A text reads without fault
// (another root raises the structure error, a newer version is refused); the tree read is
// written again and that text reads back to the same tree, so nothing the reader accepts is lost
// or changed on the second trip. Nesting and icons stay within the reader's limits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "modes/edit/T_PresetCreate.h"

using namespace korvi;

namespace {

int PresetXmlDepth(const TPresetNodes& Nodes) {
  int d = 0;
  for (const auto& n : Nodes) {
    const int c = PresetXmlDepth(n->Children) + 1;
    if (c > d) d = c;
    if (n->Glyph && (n->Glyph->Width() > PresetGlyphMaxSide || n->Glyph->Height() > PresetGlyphMaxSide)) std::abort();
    if (n->ItemType != pitGroup && !n->Children.empty()) std::abort();
  }
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Ref<TXmlDocument> doc = PresetDocumentFromText(text);
  try {
    if (!PresetCheckDocument(doc)) return 0;
  } catch (const EPresetStructure&) {
    return 0;
  }
  const TPresetNodes tree = ReadPresetNodes(doc->DocumentElement());
  if (PresetXmlDepth(tree) > PresetMaxNesting + 1) std::abort();
  const std::string once = PresetDocumentText(PresetTreeDocument(tree));
  const TPresetNodes again = ReadPresetNodes(PresetDocumentFromText(once)->DocumentElement());
  if (PresetDocumentText(PresetTreeDocument(again)) != once) std::abort();
  return 0;
}
