#pragma once
// The identification manager: the map objects that lie in a small rectangle of a map window,
// across the layers from the top of the window's draw order down; and the one setting of the
// identification page, the scales at which the map window keeps its quick information.

#include <cstdint>
#include <string>

#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "mapview/I_MapViewMgrs.h"
#include "objects/T_MapObject.h"

namespace korvi {

// What a layer answers to an identification: the objects of the layer inside Rect, added to
// Objects. Layers offer it beside their map-view contract; a layer without it finds nothing.
class ILayerIdent : public virtual IInterface {
public:
  virtual TReadResult Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                            const Ref<IMapObjects>& Objects) = 0;
};

struct TIdentCfg {
  TMapScaleRange QuickInfoRange{0, 2000};
};

class TIdentMgr : public virtual IIdentMgr, public virtual TInterfacedObject {
public:
  TMapScaleRange QuickInfoRange() override { return FCfg.QuickInfoRange; }
  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section);
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section);
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section, const std::string& Description);

  // The objects of the kinds in Layers (bit n: kind n) inside Rect, the topmost layer first.
  // Starts and stops a process-control run of its own unless one runs already (an
  // identification inside a drawing reports into the drawing's run).
  Ref<IMapObjects> Ident(int WinID, const Ref<IMapProjection>& Pr, const TMapRectF& Rect, std::uint32_t Layers);

private:
  TIdentCfg FCfg;
};

}  // namespace korvi
