#include "shell/startup/MapInterface.h"

#include "shell/layers/MapLayerMgr.h"

#include "base/R_Log.h"

namespace korvi {

const char* MapSlotName(TMapSlot Slot) {
  static const char* const names[MapSlotCount] = {
      "JIV", "Layers", "Paint", "Ident", "DbTools", "Archive", "GRFCache", "Cfg", "SysAdmin",
      "ProcessControl", "Localization", "ViewControl", "GUI", "OMD", "Print", "Snap", "Sound", "ASC"};
  return Slot < MapSlotCount ? names[Slot] : "";
}

void TMapInterface::FreeInterfaces() {
  // Users before what they use: the GUI and the modes hold layers and the cache, everything
  // holds the database manager, which goes last.
  static const TMapSlot order[] = {msGRFCache, msGUI, msOMD, msPrint, msSnap, msSound,
                                   msLocalization, msProcessControl, msSysAdmin, msCfg, msDbTools,
                                   msArchive, msIdent, msPaint, msLayers, msASC, msJIV};
  for (TMapSlot s : order)
    if (FSlots[s]) FSlots[s] = nullptr;
}

void TMapInterface::RefreshCfg() {
  for (TMapSlot s : {msGUI, msOMD})
    if (auto r = QueryInterface<IMapRefreshCfg>(FSlots[s])) r->RefreshCfg();
}

TAsc* TMapInterface::ASC() const {
  auto a = As<TAscRef>(msASC);
  return a ? &a->Asc() : nullptr;
}

Ref<TMapInterface> MapRegistry() { return QueryInterface<TMapInterface>(MapInterface()); }

TAsc* MapAsc() {
  auto r = MapRegistry();
  return r ? r->ASC() : nullptr;
}

bool CheckMapRegistry(const std::string& Caller, int Flags) {
  auto r = MapRegistry();
  if (!r) {
    WriteLog(mtErr, Caller + ": není naalokováno globální rozhraní Map!");
    return false;
  }
  if ((Flags & cmiJiv) && !r->Get(msJIV)) {
    WriteLog(mtErr, Caller + ": není naalokováno rozhraní Map.Jiv!");
    return false;
  }
  if ((Flags & cmiAsc) && !r->Get(msASC)) {
    WriteLog(mtErr, Caller + ": není naalokováno rozhraní Map.Asc!");
    return false;
  }
  // Bits 4 and 8 are the object model's own check, with the same texts.
  return CheckObjInterfaces(Caller, Flags & (cmiPaint | cmiGrfCache));
}

bool LayerExists(TLayerType Layer) {
  auto r = MapRegistry();
  if (!r || Layer == ltNone) return false;
  auto l = r->ViewLayers();
  return l && l->GetLayer(Layer);
}

Ref<ILayerMgr> TMapInterface::Layers() {
  if (auto layers = As<TLayerMgr>(msLayers)) return ObjectLayerMgr(layers);
  return As<ILayerMgr>(msLayers);
}

}  // namespace korvi
