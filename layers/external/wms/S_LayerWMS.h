#pragma once
// TLayerWMS: the map layer of Web Map Services (kind ltWms, sign "WMS"). A paint of a map window
// asks every service in use for the images of the view, tile by tile, and draws them; an
// identification asks the services by GetFeatureInfo and gives each answer as an identification
// object (a small cross at the point carrying the answer). The layer keeps no data of its own:
// everything comes from its settings and, over HTTP, from the services. Nothing is fetched until
// the user configures a service.

#include <string>

#include "layers/external/wms/S_LayerWmsCfg.h"
#include "layers/grf/S_LayerComm.h"
#include "shell/managers/M_Ident.h"

namespace korvi {

class ILayerWms : public virtual ILayerCommEx {
public:
  virtual Ref<ILayerWmsCfg> Cfg() = 0;
};

// The identification manager asks the layers that implement ILayerIdent.
class TLayerWMS : public TLayerComm, public virtual ILayerWms, public virtual ILayerIdent {
public:
  TLayerWMS();
  static Ref<TLayerWMS> CreateWithCfg();

  Ref<ILayerWmsCfg> Cfg() override { return FWmsCfg; }
  Ref<TLayerWmsCfg> WmsCfg() { return FWmsCfg; }
  void Activate() override;
  void Deactivate() override;
  // The action module joins the GUI manager of the log-in here (the layers activate before it).
  void LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  TReadResult Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) override;
  TReadResult Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                    const Ref<IMapObjects>& Objects) override;
  bool IsIdent(int WinID, const TSnapInfo& Info) override;
  using TLayerComm::ObjectName;
  std::string ObjectName(const Ref<IGrfObject>& Obj) override;
  std::string ObjectName(const std::string& TableName, const TGrfIdt& Idt) override;

  // Tiles fetched and drawn in the last Draw (for the tests and the benchmark).
  int DrawnTiles() const { return FDrawnTiles; }

private:
  TReadResult DrawService(TTarget Target, int WinID, IMapCanvas& Canvas, IWmsServiceCfg& Service);

  Ref<TLayerWmsCfg> FWmsCfg;
  int FDrawnTiles = 0;
};

// The drawing report's line of a service's failure.
std::string WmsReportLine(const std::string& Caption, const std::string& Code, const std::string& Description);

// Registers the layer's class with the layer manager.
void RegisterWmsLayer();

}  // namespace korvi
