// libFuzzer target: the bytes of the preset clipboard format, as another program may have put
// them there. They read without fault as a document or as none; an accepted document's items
// are pasted into a tree (inserted after a focused mode, as the editor does) and the tree's text
// reads back to the same items.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "modes/edit/T_PresetCreate.h"
#include "objects/R_GrfStream.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Ref<IStreamAdapter> stream = BytesToIStream(data, size);
  stream->SetPosition(0);
  Ref<TXmlDocument> doc = PresetDocumentFromStream(Ref<IStream>(stream));
  if (!doc) return 0;
  try {
    if (!PresetCheckDocument(doc)) return 0;
  } catch (const EPresetStructure&) {
    return 0;
  }
  TPresetNodes tree;
  auto focused = std::make_unique<TPresetCreateNode>();
  focused->ItemType = pitMode;
  tree.push_back(std::move(focused));
  std::size_t at = 1;
  for (auto& node : ReadPresetNodes(doc->DocumentElement())) tree.insert(tree.begin() + static_cast<std::ptrdiff_t>(at++), std::move(node));
  const std::string text = PresetDocumentText(PresetTreeDocument(tree));
  const TPresetNodes back = PresetTreeFromText(text);
  if (back.size() != tree.size()) std::abort();
  if (PresetDocumentText(PresetTreeDocument(back)) != text) std::abort();
  return 0;
}
