#pragma once
// TLayerRef: the reference layer (sign "REF"). It draws and identifies the attached reference
// files, read-only graphic tables kept as background under the application's own drawing, with
// the vector layer's reading machinery but none of its application: no application filter, no
// edited-object exception and no drawing mask. Objects whose expiry time has passed on the
// application server are left out unless the file's settings accept them.

#include <array>
#include <string>

#include "layers/external/reference/S_LayerRefCfg.h"
#include "layers/grf/S_LayerComm.h"
#include "shell/managers/M_Ident.h"

namespace korvi {

// Turns the records of one attached file into drawable objects, one reused object per kind.
class TRefExecutive : public TCommExecutive {
public:
  TRefExecutive() : TCommExecutive(ltGrf) {}
  // The object of a kind (1 to 9), made on the first call; none for any other kind.
  Ref<IGrfObject> GetObj(std::uint8_t Kind);
  Ref<IGrfFileCfg> Cfg() const { return FCfg; }
  void SetCfg(const Ref<IGrfFileCfg>& Value) { FCfg = Value; }

private:
  std::array<Ref<IGrfObject>, 10> FObj;
  Ref<IGrfFileCfg> FCfg;
};

class TLayerRef : public TLayerComm, public virtual ILayerIdent {
public:
  TLayerRef();
  static Ref<TLayerRef> CreateWithCfg();

  Ref<TLayerRefCfg> Cfg() { return FRefCfg; }

  void Activate() override;
  void Deactivate() override;
  // The layer's action module joins the GUI manager of the log-in here: the layers activate
  // before that manager exists, and their settings load after it is made and before it starts.
  void LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  TReadResult Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) override;
  TReadResult Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                    const Ref<IMapObjects>& Objects) override;
  bool IsIdent(int WinID, const TSnapInfo& Info) override;

  // The record handler of a pass (public for the tests).
  void LoadData(TRefExecutive& Executive, TTargetID TargetId, Ref<IGrfObject>& Obj, void* Data);

private:
  TReadResult Pass(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF* Rect,
                   const Ref<IMapObjects>& Objects);

  Ref<TLayerRefCfg> FRefCfg;
};

// Registers the layer's class with the layer manager.
void RegisterRefLayer();

}  // namespace korvi
