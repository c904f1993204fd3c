#pragma once
// The layer manager: at most one layer per layer kind, created at log-in from the kinds the
// application record enables (for the kinds whose layer class is registered), one draw order per
// map window, stored and read back with the user's settings.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mapview/I_MapViewMgrs.h"
#include "objects/I_ObjServices.h"
#include "ui/I_MapCfg.h"

namespace korvi {

// The kinds 0 to 24 (the object model names the same count LayerTypeCount).
constexpr int LayerKindCount = 25;
using TLayerSet = std::uint32_t;  // bit n: kind n
using TLayerArray = std::vector<TLayerType>;
constexpr TLayerSet LayerBit(TLayerType T) { return TLayerSet{1} << T; }

// The default draw order (first drawn first), "XXX" standing for no kind.
const TLayerArray& DefaultDrawOrder();
// The kind of a sign (letters A to Z without regard to case); ltNone for "XXX", an empty text
// or a text that names no kind.
TLayerType SignToType(const std::string& Sign);
// The signs of the active kinds in kind order, joined by ",".
std::string LayerSetToText(TLayerSet Set);
// The set of the signs a text lists (separated by anything that is no letter); unknown signs
// are left out.
TLayerSet TextToLayerSet(const std::string& Text);

// Makes the layer of a kind (the layer framework registers its classes; none until then).
using TLayerFactory = std::function<Ref<IViewLayer>()>;
void RegisterLayerClass(TLayerType Kind, TLayerFactory Factory);
void UnregisterLayerClass(TLayerType Kind);

// What a layer does beside drawing at log-in and log-out: the manager activates every layer once
// all exist and deactivates them before they go; the layer's own settings go with the manager's,
// under "Layers\" and the kind's sign.
// What the map windows ask of the vector layer about its selection: whether it has an active
// file, how many of its objects are selected, and to draw them in the selection's style.
class IViewLayerSelection : public virtual IInterface {
public:
  virtual bool SelectionActiveFile() = 0;
  virtual int SelectionCount() = 0;
  virtual TReadResult DrawSelect(int WinID, const Ref<IMapCanvas>& Canvas) = 0;
};

class IViewLayerLife : public virtual IInterface {
public:
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  virtual void LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) = 0;
  virtual void SaveLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) = 0;
  // The layer's configuration object (its branch of the display tree comes from it); none without.
  virtual Ref<IInterface> Settings() = 0;
  // The layer's name where the user meets it (the settings' tree, the display tree).
  virtual std::string LayerCaption() = 0;
};

class TLayerMgr : public virtual IViewLayerMgr, public virtual TInterfacedObject {
public:
  // Creates the layers of the enabled kinds that have a registered class.
  void CreateLayers(TLayerSet Enabled);
  // Activates every layer (in kind order); FreeLayers deactivates them first.
  void InitLayers();
  void FreeLayers();
  TLayerSet LayerSet() const { return FLayerSet; }

  // The window's stored order as set or loaded (may hold inactive kinds, ltNone, duplicates).
  const TLayerArray& StoredDrawOrder(int WinID) const;
  void SetDrawOrder(int WinID, const TLayerArray& Order);
  // Stored as "Layers" / "DrawOrder<n>": the signs of the stored order joined by ",", ltNone as
  // "XXX"; read back entry by entry, an entry that is no sign (compared with case) as ltNone.
  // Each layer's own settings follow under "Layers\<sign>".
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg);
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg);

  // IViewLayerMgr
  Ref<IViewLayer> GetLayer(TLayerType Layer) override;
  // Every active kind once: first in the stored order, the rest in the default order.
  std::vector<TLayerType> GetDrawOrder(int WinID) override;
  std::uint32_t ValidActiveLayers() override { return FLayerSet; }
  Ref<IViewDisplaySettings> DisplaySettings() override { return nullptr; }
  bool GrfIsActiveFile() override;
  int GrfSelectionCount() override;
  void GrfDrawSelect(int WinID, const Ref<IMapCanvas>& Canvas) override;
  Ref<IViewObject> GrfReadObject(const std::string& IdtText, std::string& Error) override;

private:
  TLayerSet FLayerSet = 0;
  std::map<TLayerType, Ref<IViewLayer>> FLayers;
  std::array<TLayerArray, 4> FDrawOrder;
};

// The object model's contract for the same layers. The map view and the object model each name
// their own GetLayer (a view layer, a layer's common operations), which one class cannot both
// implement: the shell keeps one layer manager, the view's, and hands the object model this view
// of it, whose GetLayer gives the same layer object through its object-model interface (none for
// a layer that does not implement it).
Ref<ILayerMgr> ObjectLayerMgr(const Ref<TLayerMgr>& Layers);

}  // namespace korvi
