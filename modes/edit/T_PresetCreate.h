#pragma once
// Creation presets: the user's own tree of ready-made objects to create, arranged in groups and
// divided by separators. A creation mode carries a template graphic object (kind, level and the
// whole set of graphic attributes), the way it is created (graphic creation or along the street
// network) and, optionally, its own icon. The tree travels as one XML document, the data of a
// template of the mode "preset-create": the preset toolbar reads it, the preset editor writes it
// and puts parts of it on the clipboard under the private format "Qeld preset create mode".
//
// Documents come from templates, imports and the clipboard, that is from outside: the reader
// caps the nesting of groups and decodes icons with an allocation limit.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/T_Xml.h"
#include "mapview/I_Picture.h"
#include "objects/T_GrfObject.h"
#include "rtl/Exceptions.h"

namespace korvi {

enum TPresetItemType : std::uint8_t { pitGroup = 0, pitMode = 1, pitSeparator = 2 };
enum TPresetCreateType : std::uint8_t { pctGraphic = 0, pctByStn = 1 };

inline constexpr const char* PresetCreateRootName = "preset-create";
inline constexpr int PresetCreateVersion = 1;
inline constexpr const char* PresetCreateClipFormat = "Qeld preset create mode";
inline constexpr const char* PresetNewerVersionText =
    "Šablonu nelze načíst, protože je uložena v novější verzi programu.";
inline constexpr const char* PresetInvalidStructureText = "Invalid XML structure!";
// Groups nested deeper than this are read as empty groups: no user builds such a tree, and a
// forged one must not exhaust the stack.
inline constexpr int PresetMaxNesting = 32;
// An icon is a small picture: a longer Base64 text, or a picture with more pixels on a side, is
// not loaded (the item goes without its icon).
inline constexpr std::size_t PresetGlyphMaxText = 4u << 20;
inline constexpr int PresetGlyphMaxSide = 4096;

// A document whose root is not "preset-create".
class EPresetStructure : public Exception {
public:
  EPresetStructure() : Exception(PresetInvalidStructureText) {}
};

// One item of the tree. Only groups have children; a mode's kind and level are those of its
// template object. The item owns its object, its icon and its children.
struct TPresetCreateNode {
  std::uint8_t ItemType = pitSeparator;
  std::string Caption;
  std::uint8_t CreateType = pctGraphic;
  Ref<IGrfObject> GrfObject;  // modes only
  Ref<IGdiPicture> Glyph;     // groups and modes; none without an own icon
  std::vector<std::unique_ptr<TPresetCreateNode>> Children;
  TPresetCreateNode* Parent = nullptr;

  TPresetCreateNode* AddChild(std::unique_ptr<TPresetCreateNode> Node);
  TPresetCreateNode* InsertChild(std::size_t Index, std::unique_ptr<TPresetCreateNode> Node);
  // Position among the parent's children (or the list given for a top-level node).
  int IndexIn(const std::vector<std::unique_ptr<TPresetCreateNode>>& Siblings) const;
};
using TPresetNodes = std::vector<std::unique_ptr<TPresetCreateNode>>;

// The number of mode items in the tree, at every depth.
int PresetModeCount(const TPresetNodes& Nodes);

// A new picture from the Base64 text of a "glyph" element, none for an empty text or one that is
// no picture or exceeds the limits above.
Ref<IGdiPicture> PresetGlyphFromText(const std::string& Text);
// The same from a picture's stored bytes (an icon file).
Ref<IGdiPicture> PresetGlyphFromData(const std::string& Data);

// Adds one "mode" element for the node to Parent and fills it (a group's children go into its
// "modes" element the same way).
void WritePresetNode(const Ref<IXmlNode>& Parent, const TPresetCreateNode& Node);
// Writes each of the nodes in order into Parent.
void WritePresetNodes(const Ref<IXmlNode>& Parent, const TPresetNodes& Nodes);
// A new item read from one "mode" element (missing elements take their defaults).
std::unique_ptr<TPresetCreateNode> ReadPresetNode(const Ref<IXmlNode>& Element, int Depth = 0);
// The items of each child element of Element, in order.
TPresetNodes ReadPresetNodes(const Ref<IXmlNode>& Element, int Depth = 0);

// A new empty document: root "preset-create", version 1.
Ref<TXmlDocument> NewPresetDocument();
// The whole tree as a document.
Ref<TXmlDocument> PresetTreeDocument(const TPresetNodes& Nodes);
// The clipboard's document: every selected node in the order given (the tree's order) directly
// under the root, a group with its whole subtree, so a node selected with its group comes twice.
Ref<TXmlDocument> PresetSelectionDocument(const std::vector<const TPresetCreateNode*>& Selected);

// Whether the document may be read, without a word: raises EPresetStructure for a root of
// another name, false for a newer version.
bool PresetCheckDocument(const Ref<IXmlDocument>& Doc);
// Whether the document may be read: raises EPresetStructure for a root of another name; for a
// newer version shows the information message and gives false; a missing version is read.
bool PresetAcceptDocument(const Ref<IXmlDocument>& Doc);
// The document's text as it is stored (declaration, then UTF-8 body, CR LF, two-blank indent).
std::string PresetDocumentText(const Ref<TXmlDocument>& Doc);
// A document parsed from a stored text; an empty text or a malformed one gives an empty document
// without a root name (which PresetAcceptDocument refuses only when the text was not empty).
Ref<TXmlDocument> PresetDocumentFromText(const std::string& Text);
// The tree of a stored text: empty for an empty text, empty (after the message) for a newer
// version; raises EPresetStructure for another root.
TPresetNodes PresetTreeFromText(const std::string& Text);

// The clipboard under the preset format: the document's bytes, and back (none when the
// clipboard holds no preset data or its bytes are no document).
void PresetCopyToClipboard(const Ref<TXmlDocument>& Doc);
Ref<TXmlDocument> PresetFromClipboard();
// A document read from the bytes of a stream (as the clipboard gives them), none when they are
// no document.
Ref<TXmlDocument> PresetDocumentFromStream(const Ref<IStream>& Data);
bool PresetClipboardHasData();

// Default images of the application's image list: a group, a mode by its kind (0 for another
// kind when AnyKind is set, -1 otherwise).
inline constexpr int PresetGroupImage = 461;
int PresetModeImage(int Kind, bool AnyKind);

}  // namespace korvi
