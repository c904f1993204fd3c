#pragma once
// Localisation: finding a place in the map and moving the active map window's view there. Keeps
// the found objects by the memory setting, fits the view to an object or to all found ones, asks
// the layers for the objects that carry a text, and asks for a coordinate in S-JTSK or WGS 84,
// shown by a cross.

#include <cstdint>
#include <string>

#include "config/T_MapCfgStorage.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapCanvas.h"
#include "mapview/T_MapWindow.h"
#include "objects/T_GrfObject.h"
#include "objects/T_MapObject.h"

namespace korvi {

enum TLocalizationMemory : std::uint8_t { lmNone, lmLast, lmLastLayer, lmAll };
inline constexpr const char* LocalizationMemoryText[] = {"žádné", "poslední", "z poslední vrstvy", "všechny"};

// A layer kind as localisation sees it: its sign, the words before an object's name in a
// localisation's caption, its browser command (shortcut and menu position) and text search.
struct TLocalizationKind {
  const char* Sign;
  const char* ObjectName;
  bool Browser;
  const char* Shortcut;
  const char* Position;
  bool TextSearch;
};
inline constexpr int LocalizationKindCount = 25;
extern const TLocalizationKind LocalizationKinds[LocalizationKindCount];

struct TLocalizationCfg {
  TLocalizationMemory Memory = lmNone;
  TMapScaleRange ScaleRange{200, 0};
  std::uint32_t FindLayers = 0;  // bit per layer kind
  std::int32_t FindTextMax = 20;
};

// What a layer answers to a text search: its objects that carry Text, at most the localisation
// manager's FindTextMax of them, added to Objects (lrAbort asks the search to stop). Layers offer
// it beside their map-view contract; a layer without it finds nothing.
class ILayerFindText : public virtual IInterface {
public:
  virtual TReadResult FindText(const std::string& Text, const Ref<IMapObjects>& Objects) = 0;
};

// A layer's object browser, which the find menu's command of the layer's kind runs: false when
// the user cancelled; true with the picked object in Obj (true without one: a pick that gave no
// object).
class ILayerBrowser : public virtual IInterface {
public:
  virtual bool Browser(Ref<IGrfObject>& Obj) = 0;
};

// A found object as the map window draws and flashes it: its highlight is the localisation's
// (the paint manager's look of found objects), its outline the object's contour.
Ref<IViewObject> LocatedView(const Ref<IGrfObject>& Obj);

// What localisation needs of the shell around it (the map windows list, the paint manager, the
// application-server client, the configuration manager's store, the input dialogs and warnings).
class ILocalizationHost : public virtual IInterface {
public:
  // The active map window; a new one when none is open (none when even that fails).
  virtual IMapWindow* ActiveOrNewMapWindow() = 0;
  virtual double MonitorResolution() = 0;
  // The application-server client enables the layer kind.
  virtual bool LayerEnabled(int Kind) = 0;
  virtual TMapRectF WorkingRect() = 0;
  // The running program's store ("Forms\LocCoord").
  virtual IMapCfgStore* Dyn() = 0;
  // The input dialogs: false when cancelled.
  virtual bool AskJtsk(double& Y, double& X) = 0;
  virtual bool AskWgs84(std::string& Latitude, std::string& Longitude) = 0;
  virtual void Warning(const std::string& Text) = 0;
  // Draws the found object highlighted in the window (when Draw) and lets it flash.
  virtual void ShowFound(IMapWindow* Window, const Ref<IGrfObject>& Obj, bool Draw) = 0;
};

// Moves the view of Projection to Rect: a point is centred at the scale Min (or the current
// scale brought into Range when Min is 0); an extent is fitted with 5 % margin within Range.
void LocalizeProjection(IMapProjection* Projection, const TMapRectF& Rect, const TMapScaleRange& Range,
                        double ClientDpi);

class TLocalizationMgr : public virtual ILocalizationMgr, public virtual TInterfacedObject {
public:
  explicit TLocalizationMgr(Ref<ILocalizationHost> Host);

  Ref<IMapObjects> Obj() const { return FObj; }
  Ref<IGrfObject> LastObj() const { return FLastObj; }
  TLocalizationMemory Memory() const { return FCfg.Memory; }
  TMapScaleRange ScaleRange() override { return FCfg.ScaleRange; }
  bool HasObjects() override { return FObj->Count() > 0; }
  std::int32_t FindTextMax() const { return FCfg.FindTextMax; }
  std::uint32_t FindLayers() const { return FCfg.FindLayers; }
  void SetMemory(TLocalizationMemory Value) { FCfg.Memory = Value; }
  void SetScaleRange(const TMapScaleRange& Value) { FCfg.ScaleRange = Value; }

  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section);
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section);

  // The caption: the object name of the object's layer kind and the object's own name.
  void Localize(const Ref<IGrfObject>& GrfObj);
  void Localize(const std::string& Caption, const Ref<IGrfObject>& GrfObj);
  void ShowLocalized();
  void LocateJtsk();
  void LocateWgs84();
  // Draws the found objects highlighted, counting steps with Process until it aborts.
  void Draw(IMapCanvas* MC, IProcessControlMgr* Process);
  // The same over a map window's selection, with the program's process control.
  void Draw(int WinID, const Ref<IMapCanvas>& Canvas) override;
  // The objects that carry Text in the layers of the window's draw order, the topmost layer
  // first, each layer asked when its kind is searched and enabled; a layer's abort ends the walk.
  Ref<IMapObjects> FindText(int WinID, const std::string& Text);

  // What the view is moved to for a found object: its geometry's extent (a point for a point).
  static TMapRectF FoundRect(const Ref<IGrfObject>& Obj, const Ref<IMapProjection>& Projection);

  // The cross of a typed coordinate: two 10 m lines and a label.
  static Ref<IGrfObject> MakeCross(const TMapCoordF& P, const std::string& Label);

private:
  Ref<ILocalizationHost> FHost;
  TLocalizationCfg FCfg;
  Ref<IMapObjects> FObj;
  Ref<IGrfObject> FLastObj;
};

}  // namespace korvi
