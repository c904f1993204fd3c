#include "layers/grf/layer/R_ConnectMode.h"

#include "base/R_Geom.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "mapview/T_MapCanvas.h"
#include "objects/I_ObjServices.h"
#include "selection/S_SelectFile.h"

namespace korvi {

namespace {

constexpr TARGB ConnectionGrey = 0xFF808080u;

}  // namespace

TMapRectF ConnectActiveRect(const Ref<IGrfObject>& Obj, const Ref<IGrfObject>& ConObj, float Angle) {
  TMapRectF r{};
  r.Angle = Angle;
  bool any = false;
  for (const Ref<IGrfObject>& o : {Obj, ConObj}) {
    if (!o) continue;
    r = any ? MapRectUnion(r, o->Rect(Angle)) : o->Rect(Angle);
    any = true;
  }
  return r;
}

void PaintConnection(const Ref<IMapCanvas>& MC, const TAbscissa& Abs, IGrfObject& ConObj) {
  IMCPen* pen = MC->GetPen();
  pen->SetDashStyle(dsSolid);
  pen->SetWidth(TMapSize{0.6, muPoint});
  pen->SetColor(ConnectionGrey);
  MC->DrawLine(Abs.P1, Abs.P2);
  MC->GetBrush()->AssignSolid(ConnectionGrey);
  Ref<IMapProjection> pr = MC->Projection();
  MC->DrawCircle(Abs.P2, pr ? pr->MapSize(TMapSize{1.8, muPoint}) : 0.0);
  ConObj.Draw(MC.get(), dmSelect);
}

bool PaintModeObjects(const Ref<IMapCanvas>& MC, const std::function<bool(const Ref<IGrfObject>&)>& Skip) {
  Ref<ILayerGRF> grf = ObjLayerGrf();
  auto* layer = dynamic_cast<TLayerGRF*>(grf.get());
  Ref<ISelectFile> objects = layer ? layer->ModeObjects() : nullptr;
  if (!objects) return false;
  objects->ReadObjects(pmNone, "", "", [&](const Ref<IGrfObject>& O) {
    if (Skip && Skip(O)) return;
    O->SetLabelDraw(false);
    TGrfDrawCfg cfg;
    layer->GetDrawCfg(O->SharingName(), O->Table(), cfg);
    O->Draw(MC.get(), cfg, dmLocated);
  });
  return true;
}

}  // namespace korvi
