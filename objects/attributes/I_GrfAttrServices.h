#pragma once
// What the graphic attributes frame asks of the program around it: the own file's palette and
// link table, the definitions of a graphic file, the styles the vector layer knows, whether a
// level closes its objects' display attributes to editing, the user's angle format and the kind
// of drawing the map shows. The program hands the frame one implementation; tests hand it their
// own with real palettes, link tables and styles.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/T_Coord.h"
#include "mapview/I_MapServices.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "objects/nonvisual/T_ObjStyles.h"
#include "rtl/Interfaces.h"
#include "rtl/StringList.h"

namespace korvi {

// A graphic file by its names; empty names are no file.
struct TGrfAttrFile {
  TLayerType LayerType = ltGrf;
  std::string DatabaseName;
  std::string TableName;
  std::string Password;
  bool Resolved() const { return !DatabaseName.empty() && !TableName.empty(); }
  friend bool operator==(const TGrfAttrFile&, const TGrfAttrFile&) = default;
};

// A definition of a file: its number and name.
using TGrfAttrDefItem = std::pair<std::int32_t, std::string>;

class IGrfAttrServices : public virtual IInterface {
public:
  // The palette (kind 130) and the link table (kind 133) of a file, or none.
  virtual Ref<INVPalette> Palette(const TGrfAttrFile& File) = 0;
  virtual Ref<INVLinkTable> LinkTable(const TGrfAttrFile& File) = 0;
  // The definitions of kind DefKind (134 point, 135 line, 136 hatch) of a file with level 0 and
  // specif 0, in number order; empty when the file does not open.
  virtual std::vector<TGrfAttrDefItem> Definitions(const TGrfAttrFile& File, TGrfKind DefKind) = 0;
  // The definition of that number: true and its name when it exists.
  virtual bool DefinitionName(const TGrfAttrFile& File, TGrfKind DefKind, std::int32_t Number,
                              std::string& Name) = 0;
  // The vector layer's styles of an object kind ("name=description" lines), and one of them.
  virtual void StyleList(TGrfKind Kind, TStringList& List) = 0;
  virtual bool StyleFind(const std::string& Name, TGrfKind Kind, TStyleRec& Style) = 0;
  // True when the level does not allow its objects' attributes to be edited while the active
  // style theme is registered: only descriptions are then loaded and saved.
  virtual bool LevelGated(std::uint16_t Level) = 0;
  // The configuration's common angle format.
  virtual TMapAngleFormat AngleFormat() = 0;
  // The drawing the map shows: 0 the map, 1 to 3 a point, line or hatch definition.
  virtual int GUIKind() = 0;
};

}  // namespace korvi
