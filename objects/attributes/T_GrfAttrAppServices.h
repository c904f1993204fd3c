#pragma once
// The graphic attributes frame's services over the program's own parts: palettes, link tables and
// definition names from the graphic-object cache, the definitions of a file read from the file on
// the database, styles and levels from the vector layer's application interface under its active
// style theme, and the angle format and drawing kind from hooks the program fills.

#include <functional>

#include "layers/grf/S_GRFCache.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "objects/attributes/I_GrfAttrServices.h"

namespace korvi {

struct TGrfAttrAppHooks {
  // The vector layer's active style theme (0 without one).
  std::function<std::int32_t()> ActiveStyleTheme;
  // The configuration's common angle format (degrees without one).
  std::function<TMapAngleFormat()> AngleFormat;
  // The GUI manager's kind (0 without one).
  std::function<int()> GUIKind;
};

class TGrfAttrAppServices : public virtual IGrfAttrServices, public virtual TInterfacedObject {
public:
  TGrfAttrAppServices(const Ref<IGrfAppInterfaceEx>& App, const Ref<IGrfObjectCache>& Cache, TGrfAttrAppHooks Hooks);

  Ref<INVPalette> Palette(const TGrfAttrFile& File) override;
  Ref<INVLinkTable> LinkTable(const TGrfAttrFile& File) override;
  std::vector<TGrfAttrDefItem> Definitions(const TGrfAttrFile& File, TGrfKind DefKind) override;
  bool DefinitionName(const TGrfAttrFile& File, TGrfKind DefKind, std::int32_t Number, std::string& Name) override;
  void StyleList(TGrfKind Kind, TStringList& List) override;
  bool StyleFind(const std::string& Name, TGrfKind Kind, TStyleRec& Style) override;
  bool LevelGated(std::uint16_t Level) override;
  TMapAngleFormat AngleFormat() override;
  int GUIKind() override;

private:
  std::int32_t Theme();
  Ref<IMapObject> Definition(const TGrfAttrFile& File, std::uint8_t Kind, std::int32_t Number);

  Ref<IGrfAppInterfaceEx> FApp;
  Ref<IGrfObjectCache> FCache;
  TGrfAttrAppHooks FHooks;
};

}  // namespace korvi
