#pragma once
// TLayerSgf: the shared graphic files layer (sign "SGF"). It draws and identifies the graphic
// files of the application's sharings, read only, each window in its own order of sharings. The
// list of sharings comes from the sharing table at activation and again whenever a client of the
// application server announces a change of it (message kind 7); the layer's settings are keyed
// by the sharings' names, so they survive a new list.
//
// A pass goes through every sharing in use and reports its worst result; an abort of the
// process control stops it at once. Objects whose expiry time has passed on the server are not
// drawn unless the file accepts them, but are still identified.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/T_MapCfgStorage.h"
#include "layers/external/sharing/S_LayerSgfCfg.h"
#include "layers/grf/S_GRFFile.h"
#include "shell/managers/M_Ident.h"
#include "layers/grf/S_LayerComm.h"

namespace korvi {

struct TSgfSharingEntry {
  std::string Name;
  Ref<TMapCfgStorage> Cfg;
};

// Turns the records of one shared file into drawable objects, one reused object per kind.
class TSgfExecutive : public TCommExecutive {
public:
  TSgfExecutive() : TCommExecutive(ltSgf) {}
  // The object of a kind (1 to 9), made on the first call; none for any other kind.
  Ref<IGrfObject> GetObj(std::uint8_t Kind);
  Ref<IGrfFileCfg> Cfg() const { return FCfg; }
  void SetCfg(const Ref<IGrfFileCfg>& Value) { FCfg = Value; }
  const std::string& SharingName() const { return FSharingName; }
  void SetSharingName(const std::string& Value) { FSharingName = Value; }

private:
  std::array<Ref<IGrfObject>, 10> FObj;
  Ref<IGrfFileCfg> FCfg;
  std::string FSharingName;
};

// The message kind that announces a change of the sharing table.
constexpr std::uint8_t SgfInfoMessageKind = 7;

class TLayerSgf : public TLayerComm, public ISgfSharingList, public virtual ILayerIdent {
public:
  TLayerSgf();
  static Ref<TLayerSgf> CreateWithCfg();

  Ref<TLayerSgfCfg> Cfg() { return FSgfCfg; }

  // --- the list of sharings in use ---
  int InfoCount() override { return static_cast<int>(FSharing.size()); }
  std::string InfoName(int Index) override;
  Ref<TMapCfgStorage> InfoCfg(int Index) override;
  int InfoIndex(const std::string& Name) override;
  // Reads the sharing table again: the rows in use, in the table's order. A table that does not
  // open is reported (ShowMessage) and leaves the list empty.
  void LoadInfoTable(bool ShowMessage = true);
  // A change of the sharing table: the list is read again and the settings are mapped onto it.
  void OnUpdateInfo();

  void Activate() override;
  void Deactivate() override;
  // Registers the layer's action module with the log-in being made.
  void LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  TReadResult Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) override;
  TReadResult Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                    const Ref<IMapObjects>& Objects) override;
  bool IsIdent(int WinID, const TSnapInfo& Info) override;

  // The record handler of a pass (public for the tests).
  void LoadData(TSgfExecutive& Executive, TTargetID TargetId, Ref<IGrfObject>& Obj, void* Data);

private:
  TReadResult Pass(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF* Rect,
                   const Ref<IMapObjects>& Objects);

  Ref<TLayerSgfCfg> FSgfCfg;
  std::vector<TSgfSharingEntry> FSharing;
};

// How the layer opens a shared file for a pass; unset, the graphic files' public opener.
std::function<Ref<IGrfFile>(const TJivFullName& Table, TJivError& Error)>& SgfFileOpenHook();
// The redraw of the layer display tool window after the list changed; unset, the window's own.
std::function<void()>& SgfLayerDisplayChangedHook();

// Registers the layer's class with the layer manager.
void RegisterSgfLayer();

}  // namespace korvi
