#pragma once
// The object factory: new, cleared map objects by kind code (the first byte of a stored
// identification), by class name (the XML attribute "implementing-class") or from an XML node.
// It is a registration table: the kinds and the non-visual object classes register their
// constructors, so the factory links no class it does not know of. The kind codes and the class
// names are fixed here; a kind whose class has not registered behaves as a kind without a class.

#include <string>
#include <string_view>

#include "base/T_Xml.h"
#include "mapview/I_GrfObjects.h"
#include "objects/T_MapObject.h"

namespace korvi {

using TMapObjectCreator = Ref<IMapObject> (*)();

// Registers (or with nullptr removes) the constructor of the class of a kind code. A code that
// has no class name in the table is refused with an Exception.
void RegisterMapObjectClass(TGrfKind Kind, TMapObjectCreator Create);
// The class name of a kind code; empty for a code without a class.
std::string MapObjectClassName(TGrfKind Kind);

// Kind 0 gives nothing silently; any other code without a registered class gives nothing and
// the log line "Attempt to create unimplemented object class (kind: <code>)" (level ERR).
Ref<IMapObject> CreateMapObjectByKind(TGrfKind Kind);
// Compares the names of the table in their order, ignoring case; nothing for an unknown name.
Ref<IMapObject> CreateMapObjectByClassName(std::string_view ClassName);
// The object of the node's "implementing-class", read from the node; nothing when unknown.
Ref<IMapObject> CreateMapObjectFromXML(const Ref<IXmlNode>& Node);

// The factory of the canvases' contract over this table (recording into objects of the
// registered kinds).
Ref<IGrfObjectFactory> RegisteredGrfObjectFactory();
// Registers the factory of the canvases' contract (mapview/I_GrfObjects.h), which creates the
// line, area, arc, ellipse, text and picture objects through this table.
void InstallGrfObjectFactory();

}  // namespace korvi
