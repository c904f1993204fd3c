#pragma once
// The least of the framework that the object model calls: the managers of the central registry
// (layer manager with the layers and the vector layer, paint manager, graphic-object cache,
// system administration, the configuration manager's coordinate format) and the non-visual
// definitions that drawing takes colours, styles and level names from (palettes, style lists,
// link tables, levels). The subsystems that own them implement these interfaces; until then the
// registry offers none of them and the object model falls back as its callers expect (the empty
// drawing configuration, the plain identification text, user numbers instead of names). Tests
// register doubles.
//
// The registry itself is the one thread-local slot of ui/I_MapInterface.h; a registry that also
// implements IMapObjServices (and a configuration manager that implements ICfgCoordFormat)
// offers these managers.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/I_SysAdmin.h"
#include "objects/T_GrfTypes.h"
#include "mapview/I_ProcessControl.h"
#include "ui/I_MapInterface.h"

namespace korvi {

class IGrfObject;
class IMapObject;

// The levels of a file (kind 128).
class IObjLevels : public virtual IInterface {
public:
  virtual std::string GetLevelShortName(std::uint16_t Level, const std::string& Default) = 0;
};

// The configuration of the vector layer.
class ILayerGrfCfg : public virtual IInterface {
public:
  virtual std::int32_t ActiveStyleTheme() = 0;
  virtual std::int32_t ActiveLabelTheme() = 0;
  // Fills the drawing configuration of the table (its themes, palettes, styles, link tables and
  // the layer's drawing settings) for a map window.
  virtual void GetDrawCfg(const std::string& SharingName, const TJivFullName& Table, int WinID,
                          TGrfDrawCfg& Cfg) = 0;
};

// The application interface of the vector layer.
class IGrfAppInterface : public virtual IInterface {
public:
  // May replace the text drawn as the object's label.
  virtual void BeforeLabelPaint(const Ref<IGrfObject>& Obj, const TGrfDrawCfg& Cfg,
                                std::string& Text) = 0;
};

class ILayerComm : public virtual IInterface {
public:
  // The user-facing name of an object of the layer.
  virtual std::string ObjectName(const Ref<IGrfObject>& Obj) = 0;
  // The layer's configuration fills the drawing configuration of the table.
  virtual void GetDrawCfg(const std::string& SharingName, const TJivFullName& Table,
                          TGrfDrawCfg& Cfg) = 0;
};

class ILayerGRF : public virtual ILayerComm {
public:
  virtual Ref<ILayerGrfCfg> Cfg() = 0;
  virtual Ref<IGrfAppInterface> App() = 0;
};

class ILayerMgr : public virtual IInterface {
public:
  // The layer of that kind, or none when it is not present.
  virtual Ref<ILayerComm> GetLayer(TLayerType Layer) = 0;
  // The vector layer, or none.
  virtual Ref<ILayerGRF> Grf() = 0;
};

// A highlight setting of the paint manager.
struct THighLightedCfg {
  bool Use = false;
  TMCDashStyle OutlineDashStyle = dsSolid;
  TMapSize OutlineWidth{2.0, muPixel};
  TARGB OutlineColor = 0xFFFF0000;
  TARGB FillingColor = 0x80FF0000;
};

class IPaintMgr : public virtual IInterface {
public:
  virtual THighLightedCfg DisplaySelected() = 0;
  virtual THighLightedCfg DisplayIdent() = 0;
  virtual THighLightedCfg DisplayLocalization() = 0;
};

// The graphic-object cache.
class IGRFCache : public virtual IInterface {
public:
  // The non-visual definition object of that kind for the table (128 levels, 130 palette), or
  // none; it offers IObjLevels or IObjPalette.
  virtual Ref<IInterface> CreateDefinition(TLayerType Layer, const TJivFullName& Table,
                                           TGrfKind Kind) = 0;
  // A numbered user definition of the table (134 point, 135 line, 136 hatch), never created when
  // missing; none until the cache of the vector layer offers them.
  virtual Ref<IInterface> CreateNumberedDefinition(TLayerType, const TJivFullName&, std::int32_t, TGrfKind) {
    return nullptr;
  }
};


// What the central registry offers the object model besides ui/I_MapInterface.h.
class IMapObjServices : public virtual IInterface {
public:
  virtual Ref<ILayerMgr> Layers() = 0;
  virtual Ref<IPaintMgr> Paint() = 0;
  virtual Ref<IGRFCache> GRFCache() = 0;
  virtual Ref<ISysAdminMgr> SysAdmin() = 0;
  // None until the shell registers one.
  virtual Ref<IProcessControlMgr> ProcessControl() { return nullptr; }
};

// The configuration manager's coordinate format (of points shown to the user).
class ICfgCoordFormat : public virtual IInterface {
public:
  virtual TCoordFormat CoordFormat() = 0;
};

// The configuration manager's angle format (of angles shown to the user).
class ICfgAngleFormat : public virtual IInterface {
public:
  virtual TMapAngleFormat AngleFormat() = 0;
};

// The registry's services, or none.
Ref<IMapObjServices> ObjServices();
Ref<ILayerMgr> ObjLayerMgr();
// The vector layer, or none.
Ref<ILayerGRF> ObjLayerGrf();
// The registry's paint manager and graphic-object cache, or none.
Ref<IPaintMgr> ObjPaint();
Ref<IGRFCache> ObjGrfCache();

// The managers a drawing asks for object after object (the layers, the vector layer, the paint
// manager, the graphic-object cache, the process control), looked up once when the drawing
// starts and served from here while it lasts. Each look-up through the registry is a cast
// through its many virtual bases, and an object asks several times (its check, its label's
// application hook, its definitions): more than the drawing of a small object costs. The
// registry's managers do not change during one drawing; a scope made inside another (a
// drawing within a drawing) serves until it ends and the outer one serves again. One thread's
// scopes serve that thread only.
class TObjDrawingScope {
public:
  TObjDrawingScope();
  ~TObjDrawingScope();
  TObjDrawingScope(const TObjDrawingScope&) = delete;
  TObjDrawingScope& operator=(const TObjDrawingScope&) = delete;

  // The innermost scope of this thread, or none.
  static const TObjDrawingScope* Current();

  Ref<IMapObjServices> Services;
  Ref<ILayerMgr> Layers;
  Ref<ILayerGRF> Grf;
  Ref<IPaintMgr> Paint;
  Ref<IGRFCache> Cache;
  Ref<IProcessControlMgr> Process;

private:
  TObjDrawingScope* FOuter;
};
// One step of a definition drawn inside an object: counted, and true when drawing is aborted.
bool ProcessControlStep();
// The configuration manager's coordinate format; millimetres of the national grid without one.
TCoordFormat ObjCoordFormat();
// The configuration manager's angle format; degrees without one.
TMapAngleFormat ObjAngleFormat();

// Check flags of CheckObjInterfaces (the registry's check of the managers the object model
// calls; the table managers have their own, CheckTableInterfaces).
inline constexpr int cmiPaint = 4;
inline constexpr int cmiGrfCache = 8;
// Whether the registry and the managers of the flags exist; otherwise one log line (level ERR)
// names the caller and what is missing.
bool CheckObjInterfaces(std::string_view Caller, int Flags);

// A test double and a stand-in of the registry: holds what it is given.
class TObjServicesSlots : public TMapInterfaceSlots, public virtual IMapObjServices {
public:
  Ref<ILayerMgr> Layers() override { return FLayers; }
  Ref<IPaintMgr> Paint() override { return FPaint; }
  Ref<IGRFCache> GRFCache() override { return FGRFCache; }
  Ref<ISysAdminMgr> SysAdmin() override { return FSysAdmin; }
  Ref<IProcessControlMgr> ProcessControl() override { return FProcessControl; }
  void SetProcessControl(Ref<IProcessControlMgr> v) { FProcessControl = std::move(v); }
  void SetLayers(Ref<ILayerMgr> v) { FLayers = std::move(v); }
  void SetPaint(Ref<IPaintMgr> v) { FPaint = std::move(v); }
  void SetGRFCache(Ref<IGRFCache> v) { FGRFCache = std::move(v); }
  void SetSysAdmin(Ref<ISysAdminMgr> v) { FSysAdmin = std::move(v); }

private:
  Ref<ILayerMgr> FLayers;
  Ref<IPaintMgr> FPaint;
  Ref<IGRFCache> FGRFCache;
  Ref<ISysAdminMgr> FSysAdmin;
  Ref<IProcessControlMgr> FProcessControl;
};

// A palette over a colour table.
class TObjPaletteTable : public virtual IObjPalette, public virtual TInterfacedObject {
public:
  explicit TObjPaletteTable(TPalette Colors, TJivFullName Table = {})
      : FColors(std::move(Colors)), FTable(std::move(Table)) {}
  int ColorCount() override { return static_cast<int>(FColors.size()); }
  TARGB GetColor(int Index) override {
    return Index >= 0 && Index < ColorCount() ? FColors[static_cast<std::size_t>(Index)].Color : 0xFF000000u;
  }
  TPalette Colors() override { return FColors; }
  TJivFullName Table() override { return FTable; }

private:
  TPalette FColors;
  TJivFullName FTable;
};

}  // namespace korvi
