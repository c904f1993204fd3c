#pragma once
// The central registry: one counted reference per framework manager, nothing else. Start-up
// fills it and puts it into the thread-local slot of ui/I_MapInterface.h; the log-in adds the
// operating-mode dispatcher and the GUI manager and takes them away again. Every component asks
// the registry of its own thread for a manager and talks to it through its contract.
//
// A slot holds the manager object itself; each contract the libraries read (the user-interface
// library's, the map view family's, the object model's) is asked of that object, so one manager
// that implements several contracts is registered once.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appserver/client/M_Asc.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "shell/startup/R_ShellTables.h"
#include "mapview/I_MapViewMgrs.h"
#include "objects/I_ObjServices.h"
#include "shell/gui/MapGUI.h"
#include "ui/I_MapInterface.h"

namespace korvi {

// The managers, in the registry's field order.
enum TMapSlot : std::uint8_t {
  msJIV, msLayers, msPaint, msIdent, msDbTools, msArchive, msGRFCache, msCfg, msSysAdmin,
  msProcessControl, msLocalization, msViewControl, msGUI, msOMD, msPrint, msSnap, msSound, msASC
};
constexpr int MapSlotCount = msASC + 1;
// The registry's property name of a slot ("JIV", "Layers", ...).
const char* MapSlotName(TMapSlot Slot);

// The application-server client as the registry holds it: counted, and answering the map view
// family's small contract of it.
class TAscRef : public virtual IViewAsc, public virtual TInterfacedObject {
public:
  TAscRef() : FAsc(std::make_unique<TAsc>()) {}
  TAsc& Asc() { return *FAsc; }
  // The application's working rectangle: the application variable "WorkingRect" ("Y1;X1;Y2;X2"
  // in metres, "." decimals) when it reads as a rectangle, else the extent of the national grid
  // over the country, so that a first map window always has a view.
  TMapRectF WorkingRect() override;
  bool ModuleEnabled(int Module) override {
    return Module > 0 && Module < 40 && FAsc->GetEnabledModule(static_cast<TAppModule>(Module));
  }

private:
  std::unique_ptr<TAsc> FAsc;
};

class TMapInterface : public virtual IMapInterface,
                      public virtual IMapViewMgrs,
                      public virtual IMapObjServices,
                      public virtual TShellTableMgrs,
                      public virtual TInterfacedObject {
public:
  // The manager object of a slot (empty until registered) and its registration; an empty
  // reference is a valid value of every slot.
  Ref<IInterface> Get(TMapSlot Slot) const { return FSlots[Slot]; }
  void Set(TMapSlot Slot, Ref<IInterface> Manager) { FSlots[Slot] = std::move(Manager); }
  template <class I>
  Ref<I> As(TMapSlot Slot) const { return QueryInterface<I>(FSlots[Slot]); }

  // Releases the managers in the order that lets each go before those it uses; the view
  // control goes with the registry itself.
  void FreeInterfaces();
  // Asks the GUI manager and then the operating-mode dispatcher to re-read their settings.
  void RefreshCfg();
  TAsc* AscClient() const;

  // ui/I_MapInterface.h
  Ref<IMapGUI> GUI() override { return As<IMapGUI>(msGUI); }
  Ref<ICfgMgr> Cfg() override { return As<ICfgMgr>(msCfg); }
  Ref<IDbToolsMgr> DbTools() override { return As<IDbToolsMgr>(msDbTools); }
  // mapview/I_MapViewMgrs.h
  Ref<IViewAsc> ViewAsc() override { return As<IViewAsc>(msASC); }
  Ref<IViewPaintMgr> ViewPaint() override { return As<IViewPaintMgr>(msPaint); }
  Ref<IViewLayerMgr> ViewLayers() override { return As<IViewLayerMgr>(msLayers); }
  Ref<IViewGUI> ViewGUI() override { return As<IViewGUI>(msGUI); }
  // The configuration manager in the map views' terms (formats, control size, its dialog, rights
  // and the active user), with the user's coordinate format beside them.
  Ref<IViewCfgMgr> ViewCfg() override;
  Ref<IViewControlMgr> ViewControl() override { return As<IViewControlMgr>(msViewControl); }
  Ref<ILocalizationMgr> Localization() override { return As<ILocalizationMgr>(msLocalization); }
  Ref<ILocationMgr> Location() override { return As<ILocationMgr>(msLocalization); }
  Ref<ISoundMgr> Sound() override { return As<ISoundMgr>(msSound); }
  Ref<IMapOMD> OMD() override { return As<IMapOMD>(msOMD); }
  Ref<IIdentMgr> Ident() override { return As<IIdentMgr>(msIdent); }
  Ref<ISnapMgr> Snap() override { return As<ISnapMgr>(msSnap); }
  // The template store's saved-view templates, while the store is there.
  Ref<IViewTemplates> Templates() override { return SavedViewTemplates(); }
  Ref<IViewDocuments> Documents() override { return nullptr; }
  // objects/I_ObjServices.h
  // The layer manager's object-model view (see ObjectLayerMgr).
  Ref<ILayerMgr> Layers() override;
  Ref<IPaintMgr> Paint() override { return As<IPaintMgr>(msPaint); }
  Ref<IGRFCache> GRFCache() override { return As<IGRFCache>(msGRFCache); }
  Ref<ISysAdminMgr> SysAdmin() override { return As<ISysAdminMgr>(msSysAdmin); }
  // One process-control contract serves the map views and the object model.
  Ref<IProcessControlMgr> ProcessControl() override { return As<IProcessControlMgr>(msProcessControl); }
  // dbaccess/tables/I_TableMgrs.h: what the application tables, code books, templates and record
  // browsers ask of the registry.
  Ref<IjivManager> JIV() override { return As<IjivManager>(msJIV); }
  // The application-server client in the tables' terms (a view of the registered client).
  Ref<IAsc> ASC() override;
  Ref<IArchiveMgr> Archive() override { return As<IArchiveMgr>(msArchive); }
  // The code books of the vector layer's application, from the source its module set; none while
  // no source is set or the layer has no application.
  Ref<IGrfAppCodeBooks> GrfApp() override;
  bool ActiveMapRect(TMapRectF& Rect) override;

protected:
  TDbToolsMgr* DbToolsManager() override;

private:
  std::array<Ref<IInterface>, MapSlotCount> FSlots;
};

// The working rectangle when the application names none.
TMapRectF DefaultWorkingRect();

// Sets where GrfApp() finds the vector layer's application (the vector layer's module sets it at
// log-in and clears it with an empty function at log-out).
void SetGrfAppCodeBooksSource(std::function<Ref<IGrfAppCodeBooks>()> Source);

// The registry of this thread, or none (every thread but the one that ran start-up).
Ref<TMapInterface> MapRegistry();
// The application-server client of the registry, or none.
TAsc* MapAsc();

// Check flags (cmiAsc and cmiJiv of the tables' contract, cmiPaint and cmiGrfCache of the object
// model's): 1 the application-server client, 2 the database manager, 4 the paint manager, 8 the
// graphic-object cache.
// Whether the registry and the managers of the flags exist; the first missing one is logged
// (level ERR) with the caller's name. Tested in the order registry, 2, 1, 4, 8.
bool CheckMapRegistry(const std::string& Caller, int Flags);
// Whether the layer manager holds a layer of that kind.
bool LayerExists(TLayerType Layer);

}  // namespace korvi
