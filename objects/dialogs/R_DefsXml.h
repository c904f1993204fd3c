#pragma once
// The XML definitions file (".def", "Mapové definice"): point, line and hatch definitions moving
// between graphic files. The root "MapDefinitions" holds one "nv-object" element per definition,
// each the definition's own XML form, in the order they were exported. A writer puts the
// definitions of one kind in a file; a reader takes the elements of the kind it asks for and
// passes over the others. Kinds compare as whole numbers, so "390" is no point definition (134).
//
// The file is written beside its place and renamed over it, so that an export that stops half
// way, or fails, never leaves a cut document: either the old file or a whole new one.

#include <cstdint>
#include <string>
#include <vector>

#include "base/T_Xml.h"
#include "objects/nonvisual/T_ObjDef.h"

namespace korvi {

inline constexpr const char* DefsXmlRoot = "MapDefinitions";
inline constexpr const char* DefsFileFilter = "*.def|Mapové definice";

// "Definice bodového objektu", "Uživatelský styl čáry", "Uživatelský styl šrafy".
std::string DefKindName(std::uint8_t Kind);

enum TDefsXmlResult {
  dxOk,             // at least one definition of the kind
  dxNoStructure,    // no document, or a root of another name
  dxNoDefinitions,  // a definitions file without a definition of the kind
};

// The definitions of Kind in a loaded document, in document order, each a new object of the
// kind loaded from its element with the layer kind ltGrf. An element whose definition does not
// load (its reader logs why) is left out rather than listed half read; Skipped counts them.
TDefsXmlResult ReadDefsXml(const Ref<IXmlDocument>& Doc, std::uint8_t Kind, std::vector<Ref<IObjDef>>& Defs,
                           int* Skipped = nullptr);
// The same from a file; a file that does not read as XML has no structure.
TDefsXmlResult ReadDefsFile(const std::string& FileName, std::uint8_t Kind, std::vector<Ref<IObjDef>>& Defs,
                            int* Skipped = nullptr);

// A new document with the root "MapDefinitions" and no definitions.
Ref<IXmlDocument> NewDefsDocument();
// Appends the definition's element; false when the definition writes none.
bool AddDefToXml(const Ref<IXmlDocument>& Doc, const Ref<IMapObject>& Def);
// Writes the document beside FileName and renames it over the file; false (the old file kept)
// when that fails.
bool SaveDefsFile(const Ref<IXmlDocument>& Doc, const std::string& FileName);
// The name a save dialog's answer stands for: ".def" added when the name has no extension.
std::string DefsFileName(const std::string& Chosen);

}  // namespace korvi
