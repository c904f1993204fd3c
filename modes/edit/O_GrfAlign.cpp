#include "modes/edit/O_GrfAlign.h"

#include <QCursor>
#include <cmath>

#include "base/R_Conv.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "layers/grf/S_LayerGRFCfg.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "mapview/T_MapWindow.h"
#include "modes/M_OMD.h"
#include "modes/edit/O_GrfTran.h"
#include "objects/I_ObjServices.h"
#include "objects/T_GrfObject.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr TARGB AlignBlack = 0xFF000000u;
constexpr TARGB AlignDarkSlate = 0xFF2F4F4Fu;
constexpr TARGB AlignInactive = 0x78808080u;
constexpr TPointSize MarkSizes[] = {ps7, ps7, ps7, ps9, ps13};

TMapCoordF RectMiddle(const TMapRectF& R) { return TMapCoordF{(R.P1.Y + R.P2.Y) / 2, (R.P1.X + R.P2.X) / 2}; }

// From a at t = 0 to b at t = 1.
double Between(double A, double B, double T) { return (1 - T) * A + T * B; }

IMapWindow* AlignActiveWindow() {
  IMapWindows* windows = ViewMapWindows();
  return windows ? windows->Active() : nullptr;
}

Ref<ILayerGrfCfgEx> AlignLayerCfg() {
  Ref<ILayerGRF> layer = ObjLayerGrf();
  return layer ? QueryInterface<ILayerGrfCfgEx>(layer->Cfg()) : nullptr;
}

}  // namespace

TTransformation AlignTransform(const Ref<IGrfObject>& Obj, const TGrfAlign& Align, int Index, const TGrfDrawCfg& Cfg,
                               const Ref<IMapProjection>& Projection, int Count) {
  TTransformation tran;
  if (!Obj) return tran;
  const float angle = Align.Rect.Angle;
  const TMapCoordF c = RectMiddle(Align.Rect);
  const TMapRectF a = MapRectRotate(Align.RectFirst, c, 0);
  const TMapRectF b = MapRectRotate(Align.RectLast, c, 0);
  const TLines contour = Projection ? Obj->Contour(Projection, Cfg) : Obj->BasicContour();
  const TMapRectF o = MapRectRotate(LinesRect(contour, angle), c, 0);
  // The place between the first and the last; a single object has no span and stays.
  const bool span = Count > 1;
  const double t = span ? static_cast<double>(Index) / (Count - 1) : 0;
  tran.Rotation(c, -angle);
  double dy = 0;
  switch (Align.HorzAlign) {
    case haNone: break;
    case haAlignLeft: dy = b.P2.Y - o.P2.Y; break;
    case haAlignCenter: dy = (b.P1.Y + b.P2.Y) / 2 - (o.P1.Y + o.P2.Y) / 2; break;
    case haAlignRight: dy = b.P1.Y - o.P1.Y; break;
    case haArrangeLeft:
      if (span) dy = Between(a.P2.Y, b.P2.Y, t) - o.P2.Y;
      break;
    case haArrangeCenter:
      if (span) dy = Between((a.P1.Y + a.P2.Y) / 2, (b.P1.Y + b.P2.Y) / 2, t) - (o.P1.Y + o.P2.Y) / 2;
      break;
    case haArrangeRight:
      if (span) dy = Between(a.P1.Y, b.P1.Y, t) - o.P1.Y;
      break;
  }
  double dx = 0;
  switch (Align.VertAlign) {
    case vaNone: break;
    case vaAlignTop: dx = b.P1.X - o.P1.X; break;
    case vaAlignCenter: dx = (b.P1.X + b.P2.X) / 2 - (o.P1.X + o.P2.X) / 2; break;
    case vaAlignBottom: dx = b.P2.X - o.P2.X; break;
    case vaArrangeTop:
      if (span) dx = Between(a.P1.X, b.P1.X, t) - o.P1.X;
      break;
    case vaArrangeCenter:
      if (span) dx = Between((a.P1.X + a.P2.X) / 2, (b.P1.X + b.P2.X) / 2, t) - (o.P1.X + o.P2.X) / 2;
      break;
    case vaArrangeBottom:
      if (span) dx = Between(a.P2.X, b.P2.X, t) - o.P2.X;
      break;
  }
  tran.Move(dy, dx);
  tran.Rotation(c, angle);
  return tran;
}

TOmGrfAlign::TOmGrfAlign(TOperatingModeType ModeType, TDBAction Action) : TOperatingMode(ModeType, Action) {}

TOmGrfAlign::~TOmGrfAlign() = default;

void TOmGrfAlign::SetHorzAlign(TGrfHorzAlign Value) {
  FAlign.HorzAlign = Value == FAlign.HorzAlign ? haNone : Value;
  RedrawModes();
}

void TOmGrfAlign::SetVertAlign(TGrfVertAlign Value) {
  FAlign.VertAlign = Value == FAlign.VertAlign ? vaNone : Value;
  RedrawModes();
}

void TOmGrfAlign::Assign(const Ref<IMapObjects>& Obj, const TGrfDrawCfg& Cfg, const TMapRectF& Rect,
                         const TMapRectF& RectFirst, const TMapRectF& RectLast) {
  FObj = Obj;
  FCfg = Cfg;
  FAlign.Rect = Rect;
  FAlign.RectFirst = RectFirst;
  FAlign.RectLast = RectLast;
  FOk = false;
  RedrawModes();
}

void TOmGrfAlign::SignalActivate(bool Started) {
  TOperatingMode::SignalActivate(Started);
  FActive = true;
  SetMapCursor(QCursor(), false);
}

void TOmGrfAlign::SignalDeactivate(bool Finished) {
  FActive = false;
  if (Finished && FCallBack) {
    // The owner is told once; the mode keeps neither the owner nor its objects afterwards.
    TGrfAlignCallBack back = std::move(FCallBack);
    FCallBack = nullptr;
    back(FAction, FOk, FAlign);
  }
  if (Finished) {
    FObj = nullptr;
    FCfg = TGrfDrawCfg{};
  }
  TOperatingMode::SignalDeactivate(Finished);
}

bool TOmGrfAlign::CanAccept() {
  if (FAlign.HorzAlign == haNone && FAlign.VertAlign == vaNone) return false;
  return AlignActiveWindow() != nullptr;
}

void TOmGrfAlign::Accept() {
  IMapWindow* win = AlignActiveWindow();
  if (!FAllowAcceptObject || !FObj || FObj->Count() == 0 || !win) {
    FOk = true;
    return;
  }
  Ref<ILayerGRF> layer = ObjLayerGrf();
  Ref<IGrfAppInterfaceEx> app = layer ? QueryInterface<IGrfAppInterfaceEx>(layer->App()) : nullptr;
  const int count = FObj->Count();
  for (int i = 0; app && i < count; ++i) {
    Ref<IGrfObject> o = QueryInterface<IGrfObject>(FObj->GetObject(i));
    Ref<IGrfObject> d = o ? o->DuplicateGrf() : nullptr;
    if (!d) continue;
    d->Transformation(AlignTransform(d, FAlign, i, FCfg, win->GetProjection(), count));
    std::string why;
    if (!app->AcceptChanges(dbaAlign, d, why)) {
      MessageWarning(why);
      FOk = false;
      return;
    }
  }
  FOk = true;
}

bool TOmGrfAlign::CanFinish() {
  if (FOk || (FAlign.HorzAlign == haNone && FAlign.VertAlign == vaNone)) return true;
  return MapMsgConfirm("Tvorba/editace\\Přerušení zarovnání/rozmístění grafických objektů",
                       "Přerušit zarovnání/rozmístění grafických objektů?", false);
}

void TOmGrfAlign::Clear() {
  FAlign.HorzAlign = haNone;
  FAlign.VertAlign = vaNone;
  RedrawModes();
}

void TOmGrfAlign::WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) {
  TOperatingMode::WindowPaint(MapWin, MC);
  if (!MC || !MapRectNotNull(FAlign.Rect)) return;
  auto col = [this](TARGB C) { return FActive ? C : AlignInactive; };
  Ref<ILayerGrfCfgEx> cfg = AlignLayerCfg();
  const int count = FObj ? FObj->Count() : 0;
  TMapRectF gathered = FAlign.Rect;
  if (FObj && count <= (cfg ? cfg->MaxDrawEditedCount() : 100)) {
    gathered = TMapRectF{{}, {}, FAlign.Rect.Angle};
    Ref<IMapProjection> pr = MC->Projection();
    DrawEditedObjects(FObj, FCfg, MC, [&](int Index, const Ref<IGrfObject>& Obj) {
      const TTransformation t = AlignTransform(Obj, FAlign, Index, FCfg, pr, count);
      Ref<IGrfObject> moved = Obj->DuplicateGrf();
      moved->Transformation(t);
      gathered = MapRectUnion(gathered, moved->ContourRect(pr, FCfg, FAlign.Rect.Angle));
      return t;
    });
  } else {
    IMCFont* font = MC->GetFont();
    font->SetName("Tahoma");
    font->SetHeight(TMapSize{12, muPoint});
    font->SetFillingColor(col(AlignBlack));
    MC->DrawString(RectMiddle(FAlign.Rect), FAlign.Rect.Angle, 1, 0, "Objektů: " + FormatNumber(count, 0, false));
  }
  IMCPen* pen = MC->GetPen();
  pen->SetDashStyle(dsDash);
  pen->SetWidth(TMapSize{0.6, muPoint});
  pen->SetColor(col(AlignDarkSlate));
  MC->DrawPolygon(MapRectToPolygon(gathered));
  Ref<IMapOMD> omd = ViewOMD();
  int s = omd ? omd->Sensitivity() : isNormal;
  s = s < 0 ? 0 : s >= SensitivityCount ? SensitivityCount - 1 : s;
  const TPointSize size = MarkSizes[s];
  const TMapCoordF centre = RectMiddle(FAlign.RectLast);
  MC->DrawPoint(centre, col(AlignBlack), ptStar, size, 0, 0);
  MC->DrawPoint(centre, col(AlignBlack), ptStar, size, 0, 1);
  MC->DrawPoint(centre, col(AlignBlack), ptStar, size, 1, 0);
  for (const TMapCoordF& corner : MapRectToPolygon(FAlign.RectLast))
    MC->DrawPoint(corner, col(AlignBlack), ptCross, size, 0, 0);
}

}  // namespace korvi
