#include "modes/edit/O_GrfTran.h"

#include "modes/edit/O_GrfAlign.h"
#include "modes/edit/O_Dropper.h"

#include <QCursor>
#include <cmath>
#include <numbers>
#include <sstream>

#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "config/M_Sound.h"
#include "layers/grf/S_LayerGRFCfg.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "mapview/T_MapWindow.h"
#include "modes/M_OMD.h"
#include "modes/R_MapCursors.h"
#include "objects/I_ObjServices.h"
#include "objects/R_GrfObjectOf.h"
#include "objects/T_GrfObject.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr TARGB TranBlack = 0xFF000000u;
constexpr TARGB TranGrey = 0xFF808080u;
constexpr TARGB TranDarkSlate = 0xFF2F4F4Fu;
constexpr TARGB TranInactive = 0x78808080u;
constexpr TARGB TranContourGrey = 0x80808080u;
constexpr TARGB TranRed = 0xFFFF0000u;

// Point sizes of the dispatcher's sensitivities, most precise first.
constexpr TPointSize GripSizes[] = {ps5, ps5, ps5, ps7, ps11};
constexpr TPointSize CentreSizes[] = {ps7, ps7, ps7, ps9, ps13};
constexpr TPointSize OriginSizes[] = {ps9, ps11, ps13, ps15, ps17};
constexpr TPointSize InnerSizes[] = {ps7, ps9, ps11, ps13, ps15};
constexpr TPointSize SnapSizes[] = {ps7, ps7, ps7, ps11, ps15};

const char* const MatchMoveHints[6] = {
    "posunout první bod na obrázku", "posunout první bod na mapě",   "posunout druhý bod na obrázku",
    "posunout druhý bod na mapě",    "posunout třetí bod na obrázku", "posunout třetí bod na mapě"};
const char* const MatchCreateHints[6] = {"první bod na obrázku", "první bod na napě", "druhý bod na obrázku",
                                         "druhý bod na napě",    "třetí bod na obrázku", "třetí bod na napě"};

int SensitivityIndex() {
  Ref<IMapOMD> omd = ViewOMD();
  int s = omd ? omd->Sensitivity() : isNormal;
  return s < 0 ? 0 : s >= SensitivityCount ? SensitivityCount - 1 : s;
}

bool Placed(const TMapCoordF& P) { return std::fabs(P.Y) >= 0.0001 || std::fabs(P.X) >= 0.0001; }

double Distance(const TMapCoordF& A, const TMapCoordF& B) { return std::hypot(A.Y - B.Y, A.X - B.X); }

TMapCoordF Middle(const TMapCoordF& A, const TMapCoordF& B) { return TMapCoordF{(A.Y + B.Y) / 2, (A.X + B.X) / 2}; }

// Inside a convex quadrilateral given in either orientation.
bool InFrame(const TGripFrame& F, const TMapCoordF& P) {
  int sign = 0;
  for (int i = 0; i < 4; ++i) {
    const TMapCoordF& a = F[static_cast<std::size_t>(i)];
    const TMapCoordF& b = F[static_cast<std::size_t>((i + 1) % 4)];
    const double c = (b.Y - a.Y) * (P.X - a.X) - (b.X - a.X) * (P.Y - a.Y);
    const int s = c > 0 ? 1 : c < 0 ? -1 : 0;
    if (s == 0) continue;
    if (sign == 0) sign = s;
    else if (s != sign) return false;
  }
  return true;
}

void Beep(TBeepType Type) {
  Ref<IMapViewMgrs> mgrs = ViewMgrs();
  if (Ref<ISoundMgr> sound = mgrs ? mgrs->Sound() : nullptr) sound->Beep(Type);
}

void Status(const std::string& Text) {
  if (Ref<IViewGUI> gui = ViewGUIMgr()) gui->StatusMessage(Text);
}

IMapWindow* ActiveWindow() {
  IMapWindows* windows = ViewMapWindows();
  return windows ? windows->Active() : nullptr;
}

TMapAngleFormat AngleFormat() {
  Ref<IViewCfgMgr> cfg = ViewCfgMgr();
  return cfg ? cfg->AngleFormat() : afDeg;
}

Ref<ILayerGrfCfgEx> GrfLayerCfg() {
  Ref<ILayerGRF> layer = ObjLayerGrf();
  return layer ? QueryInterface<ILayerGrfCfgEx>(layer->Cfg()) : nullptr;
}

int MaxDrawEdited() {
  Ref<ILayerGrfCfgEx> cfg = GrfLayerCfg();
  return cfg ? cfg->MaxDrawEditedCount() : 100;
}

// The plain decimal text of a value with all its digits.
std::string PlainNumber(double V) {
  std::ostringstream s;
  s.precision(15);
  s << V;
  return s.str();
}

// The cursor of a hover result.
QCursor HoverCursor(TMDMovingMode Mode, int Index, bool AtOwnPoint) {
  static const char* const diamond[4] = {"CUR_TRANNESW", "CUR_TRANNS", "CUR_TRANNWSE", "CUR_TRANWE"};
  static const char* const alter[4] = {"CUR_TRANNESW", "CUR_SLOPEWE", "CUR_TRANNWSE", "CUR_SLOPENS"};
  switch (Mode) {
    case TMDMovingMode::mmDiamond: return MapCursor(diamond[(Index < 0 ? 0 : Index) % 4]);
    case TMDMovingMode::mmAlter: return MapCursor(alter[(Index < 0 ? 0 : Index) % 4]);
    case TMDMovingMode::mmMove: return MapCursor(AtOwnPoint ? "CUR_CROSSSELECT" : "CUR_CROSSMOVE");
    case TMDMovingMode::mmOrigin: return MapCursor("CUR_CROSSSELECT");
    case TMDMovingMode::mmRotate: return MapCursor("CUR_CROSSROT");
    case TMDMovingMode::mmMatchCreate: return MapCursor(AtOwnPoint ? "CUR_CROSSSELECT" : "CUR_CROSS");
    case TMDMovingMode::mmMatchMove: return MapCursor("CUR_CROSSMOVE");
    case TMDMovingMode::mmMatchAccept: return MapCursor("CUR_CROSSSELECT");
    case TMDMovingMode::mmNone: break;
  }
  return QCursor();
}

}  // namespace

// --- the preview of the objects' outlines ----------------------------------------------------------

void TTranPreview::Assign(const Ref<IMapObjects>& Obj) {
  FContours.clear();
  FPointCount = 0;
  const int n = Obj ? Obj->Count() : 0;
  for (int i = 0; i < n; ++i) {
    Ref<IGrfObject> o = GrfObjectOf(Obj->GetObject(i));
    if (!o) continue;
    for (auto& line : o->BasicContour()) {
      FPointCount += line.size();
      FContours.push_back(std::move(line));
    }
  }
}

void TTranPreview::Transformed(const TTransformation& T, TLines& Out) const {
  Out.resize(FContours.size());
  const double k00 = T.K[0][0], k01 = T.K[0][1], k10 = T.K[1][0], k11 = T.K[1][1], b0 = T.B[0], b1 = T.B[1];
  for (std::size_t i = 0; i < FContours.size(); ++i) {
    const TDynCoordFArray& in = FContours[i];
    TDynCoordFArray& out = Out[i];
    out.resize(in.size());
    const TMapCoordF* s = in.data();
    TMapCoordF* d = out.data();
    for (std::size_t j = 0, m = in.size(); j < m; ++j) {
      const double x = s[j].X, y = s[j].Y;
      d[j].X = k00 * x + k01 * y + b0;
      d[j].Y = k10 * x + k11 * y + b1;
    }
  }
}

void DrawEditedObjects(const Ref<IMapObjects>& Obj, const TGrfDrawCfg& Cfg, const Ref<IMapCanvas>& MC,
                       const std::function<TTransformation(int Index, const Ref<IGrfObject>& Obj)>& Tran) {
  if (!Obj || !MC) return;
  Ref<ILayerGrfCfgEx> cfg = GrfLayerCfg();
  const TDrawEditedObject how = cfg ? cfg->DrawEditedObject() : deoBasic;
  IMCPen* pen = MC->GetPen();
  pen->SetDashStyle(dsSolid);
  pen->SetWidth(TMapSize{1.0, muPixel});
  pen->SetColor(TranContourGrey);
  for (int i = 0; i < Obj->Count(); ++i) {
    Ref<IGrfObject> o = GrfObjectOf(Obj->GetObject(i));
    if (!o) continue;
    Ref<IGrfObject> d = o->DuplicateGrf();
    if (!d) continue;
    d->Transformation(Tran(i, o));
    switch (how) {
      case deoBasic: d->Draw(MC.get(), Cfg, dmNormal); break;
      case deoContour: MC->DrawLines(d->Contour(MC->Projection(), Cfg)); break;
      case deoHide: MC->DrawLines(d->BasicContour()); break;
    }
    // Drawing in full sets its own pens.
    pen->SetDashStyle(dsSolid);
    pen->SetWidth(TMapSize{1.0, muPixel});
    pen->SetColor(TranContourGrey);
  }
}

// --- the mode -------------------------------------------------------------------------------------

TOmGrfTran::TOmGrfTran(TOperatingModeType ModeType, TDBAction Action) : TOperatingMode(ModeType, Action) {}

TOmGrfTran::~TOmGrfTran() = default;

void TOmGrfTran::DoOnCreate() {
  TOperatingMode::DoOnCreate();
  FTran.Null();
  FZoomY = FZoomX = 1;
  FS.Null();
  FMemoryIndex = 0;
  FLockAspect = true;
}

void TOmGrfTran::SignalActivate(bool Started) {
  TOperatingMode::SignalActivate(Started);
  FActive = true;
  SetMapCursor(QCursor(), false);
}

void TOmGrfTran::SignalDeactivate(bool Finished) {
  FActive = false;
  if (Finished && FCallBack) {
    // The owner is told once; the mode keeps neither the owner nor its objects afterwards.
    TGrfTranCallBack back = std::move(FCallBack);
    FCallBack = nullptr;
    back(FAction, FOk, FTran);
  }
  if (Finished) {
    FObj = nullptr;
    FCfg = TGrfDrawCfg{};
    FPreview.Assign(nullptr);
  }
  TOperatingMode::SignalDeactivate(Finished);
}

TSnapTypes TOmGrfTran::CanSnap() {
  return SnapBit(stClick) | SnapBit(stPrecissionInput) | SnapBit(stGpsNmea) | SnapBit(stGpsInput) |
         SnapBit(stGeodetic) | SnapBit(stLocation);
}

double TOmGrfTran::Tolerance(IMapWindow* MapWin) const {
  if (!MapWin) MapWin = ActiveWindow();
  Ref<IMapProjection> pr = MapWin ? MapWin->GetProjection() : nullptr;
  return pr ? SensitivityPixels(SensitivityIndex()) * pr->OnePixelSize() : 0;
}

bool TOmGrfTran::Drawable() const { return FObj && FObj->Count() <= MaxDrawEdited(); }

TGripFrame TOmGrfTran::Frame() const {
  const TDynCoordFArray c = MapRectToPolygon(FRect);
  TGripFrame f{};
  for (std::size_t i = 0; i < 4 && i < c.size(); ++i) f[i] = FTran.T(c[i]);
  return f;
}

// --- the transformation and its parameters -----------------------------------------------------------

void TOmGrfTran::DeriveParams() {
  const double a = FRect.Angle;
  // The linear part in the frame's own axes.
  TTransformation lin = FTran;
  lin.B[0] = lin.B[1] = 0;
  TTransformation l;
  l.Rotation(TMapCoordF{}, a);
  l.Product(lin);
  l.Rotation(TMapCoordF{}, -a);
  // The image of the Y unit vector gives the rotation.
  double rot = std::atan2(l.K[1][1], l.K[0][1]) - std::numbers::pi / 2;
  rot = std::fmod(rot, TwoPi);
  if (rot < 0) rot += TwoPi;
  if (rot >= TwoPi) rot = 0;
  FRotation = rot;
  l.Rotation(TMapCoordF{}, -rot);
  // Then the image of the X unit vector gives the skew.
  FSkew = std::fabs(l.K[0][0]) <= 0.0001 ? 0 : l.K[1][0] / l.K[0][0];
  l.Skew(TMapCoordF{}, -FSkew);
  FZoomY = l.K[1][1];
  FZoomX = l.K[0][0];
}

double TOmGrfTran::GetWidth() { return FZoomY * MapRectSizeY(FRect); }

double TOmGrfTran::GetHeight() { return FZoomX * MapRectSizeX(FRect); }

void TOmGrfTran::ApplyTran(const TTransformation& Tran) {
  FTran.Product(Tran);
  FOrigin = Tran.T(FOrigin);
  if (Placed(FActiveCoord)) FActiveCoord = Tran.T(FActiveCoord);
  DeriveParams();
}

void TOmGrfTran::Memory(const std::string& Caption) {
  ++FMemoryIndex;
  FMemory.resize(static_cast<std::size_t>(FMemoryIndex));
  FMemory.push_back(TStep{FMode, FTran, MP, FOrigin, FLockAspect, Caption});
}

void TOmGrfTran::Restore(int Index) {
  FMemoryIndex = Index;
  const TStep& s = FMemory[static_cast<std::size_t>(Index)];
  FMode = s.Mode;
  FTran = s.Tran;
  MP = s.MP;
  FOrigin = s.Origin;
  FActiveCoord = s.Origin;
  FLockAspect = s.LockAspect;
  DeriveParams();
  RedrawModes();
}

void TOmGrfTran::Undo() {
  if (CanUndo()) Restore(FMemoryIndex - 1);
}

void TOmGrfTran::Redo() {
  if (CanRedo()) Restore(FMemoryIndex + 1);
}

std::string TOmGrfTran::UndoCaption() {
  return CanUndo() ? FMemory[static_cast<std::size_t>(FMemoryIndex)].Caption : std::string();
}

std::string TOmGrfTran::RedoCaption() {
  return CanRedo() ? FMemory[static_cast<std::size_t>(FMemoryIndex + 1)].Caption : std::string();
}

void TOmGrfTran::Clear() {
  FTran = FNullTran;
  FMode = gtMove;
  FOrigin = FNullOrigin;
  FActiveCoord = FNullOrigin;
  DeriveParams();
  Memory("odstranit všechny transformace");
  RedrawModes();
}

void TOmGrfTran::SetMode(TGrfTranMode Value) {
  FMode = Value;
  FS.Null();
  MP = TMDMatchPoints{};
  RedrawModes();
}

void TOmGrfTran::SetOrigin(const TMapCoordF& Value) {
  if (Value == FOrigin) return;
  FTran.Move(Value - FOrigin);
  FOrigin = Value;
  Memory("posunout na souřadnici " + CoordToText(Value, ObjCoordFormat(), "[%s, %s]"));
  RedrawModes();
}

void TOmGrfTran::SetRotation(double Value) {
  if (std::fabs(Value - FRotation) < 1e-12) return;
  TTransformation t;
  t.Rotation(FOrigin, Value - FRotation);
  ApplyTran(t);
  Memory("otočit o " + AngleToStr(AngleFormat(), 1, true, Value));
  RedrawModes();
}

void TOmGrfTran::ConjugatedZoom(double FY, double FX, const std::string& Caption) {
  const double turn = FRotation + FRect.Angle;
  TTransformation t;
  t.Rotation(FOrigin, -turn);
  t.Skew(FOrigin, -FSkew);
  t.Zoom(FOrigin, FY, FX);
  t.Skew(FOrigin, FSkew);
  t.Rotation(FOrigin, turn);
  ApplyTran(t);
  Memory(Caption);
  RedrawModes();
}

void TOmGrfTran::SetZoomY(double Value) {
  if (std::fabs(FZoomY) < 0.0001 || Value == FZoomY) return;
  const double f = Value / FZoomY;
  ConjugatedZoom(f, FLockAspect ? f : 1, "natáhnout do šířky na " + PlainNumber(Value * 100) + " %");
}

void TOmGrfTran::SetZoomX(double Value) {
  if (std::fabs(FZoomX) < 0.0001 || Value == FZoomX) return;
  const double f = Value / FZoomX;
  ConjugatedZoom(FLockAspect ? f : 1, f, "natáhnout do výšky na " + PlainNumber(Value * 100) + " %");
}

void TOmGrfTran::SetWidth(double Value) {
  const double w = GetWidth();
  if (std::fabs(w) < 0.0001 || Value == w) return;
  const double f = Value / w;
  ConjugatedZoom(f, FLockAspect ? f : 1, "natáhnout do šířky na " + PlainNumber(Value) + " m");
}

void TOmGrfTran::SetHeight(double Value) {
  const double h = GetHeight();
  if (std::fabs(h) < 0.0001 || Value == h) return;
  const double f = Value / h;
  ConjugatedZoom(FLockAspect ? f : 1, f, "natáhnout do výšky na " + PlainNumber(Value) + " m");
}

void TOmGrfTran::SetSkew(double Value) {
  if (Value == FSkew) return;
  const double turn = FRotation + FRect.Angle;
  TTransformation t;
  t.Rotation(FOrigin, -turn);
  t.Skew(FOrigin, -FSkew);
  t.Skew(FOrigin, Value);
  t.Rotation(FOrigin, turn);
  ApplyTran(t);
  Memory("zešikmit o " + PlainNumber(Value * 100) + " %");
  RedrawModes();
}

void TOmGrfTran::SetLockAspect(bool Value) {
  FLockAspect = Value;
  if (Value && std::fabs(FZoomY - FZoomX) >= 0.0001 && std::fabs(FZoomX) >= 0.0001)
    ConjugatedZoom(1, FZoomY / FZoomX, "Zachovat poměr stran");
  else
    RedrawModes();
}

void TOmGrfTran::Mirror(double FY, double FX, const std::string& Caption) {
  TTransformation t;
  t.Rotation(FOrigin, -FRect.Angle);
  t.Zoom(FOrigin, FY, FX);
  t.Rotation(FOrigin, FRect.Angle);
  ApplyTran(t);
  Memory(Caption);
  RedrawModes();
}

void TOmGrfTran::MirrorHorz() { Mirror(1, -1, "převrátit podle vodorovné osy"); }

void TOmGrfTran::MirrorVert() { Mirror(-1, 1, "převrátit podle svislé osy"); }

// --- assignment -----------------------------------------------------------------------------------

void TOmGrfTran::Assign(const Ref<IMapObjects>& Obj, const TGrfDrawCfg& Cfg, const TMapRectF& Rect) {
  FTran.Null();
  FOk = false;
  if (IMapWindow* win = ActiveWindow()) {
    Ref<IMapProjection> pr = win->GetProjection();
    if (pr && !RectIntersect(pr->Rect(), Rect)) {
      const TMapCoordF view = MapRectCentre(pr->Rect());
      const TMapCoordF centre = Middle(Rect.P1, Rect.P2);
      // Far away the objects come to the view without asking: they could not be seen where they are.
      if (Distance(view, centre) > 10000 ||
          MapMsgConfirm("Posunout objekty na střed", "Posunout objekty na střed mapového výřezu?", false))
        FTran.Move(view - centre);
    }
  }
  FObj = Obj;
  FCfg = Cfg;
  FRect = Rect;
  FPreview.Assign(Obj);
  TMapCoordF origin = FTran.T(Middle(Rect.P1, Rect.P2));
  if (FObj && FObj->Count() > 0 && Drawable())
    if (Ref<IGrfObject> first = GrfObjectOf(FObj->GetObject(0))) origin = FTran.T(first->Origin());
  FOrigin = origin;
  FActiveCoord = origin;
  FNullTran = FTran;
  FNullOrigin = origin;
  DeriveParams();
  FMemory.assign(1, TStep{FMode, FTran, MP, FOrigin, FLockAspect, ""});
  FMemoryIndex = 0;
  FMovingMode = TMDMovingMode::mmNone;
  RedrawModes();
}

// --- the pointer ----------------------------------------------------------------------------------

TTransformation TOmGrfTran::MatchTran() const {
  TTransformation t;
  for (const TMapCoordF& p : MP)
    if (!Placed(p)) return t;
  t.Match(MP[s1], MP[s2], MP[s3], MP[r1], MP[r2], MP[r3]);
  return t;
}

TMapCoordF TOmGrfTran::SnapToOwn(IMapWindow* MapWin, const TMapCoordF& P, bool Fallback) {
  TMapCoordF best;
  if (Drawable()) {
    double bestD = Tolerance(MapWin);
    auto consider = [&](const TMapCoordF& C) {
      const double d = Distance(C, P);
      if (d < bestD) {
        bestD = d;
        best = C;
      }
    };
    const TGripFrame f = Frame();
    for (int i = 0; i < 4; ++i) {
      consider(f[static_cast<std::size_t>(i)]);
      consider(Middle(f[static_cast<std::size_t>(i)], f[static_cast<std::size_t>((i + 1) % 4)]));
    }
    consider(Middle(f[0], f[2]));
    for (const auto& line : FPreview.Contours())
      for (const TMapCoordF& c : line) consider(FTran.T(c));
  }
  if (Placed(best)) return best;
  return Fallback ? P : TMapCoordF{};
}

TMDMovingMode TOmGrfTran::MovingModeAt(IMapWindow* MapWin, const TMapCoordF& P, bool Shift, std::string& Hint,
                                       int& Index) {
  Index = -1;
  Hint.clear();
  const double s = Tolerance(MapWin);
  auto near = [&](const TMapCoordF& C) { return Distance(C, P) < s; };
  const TGripFrame f = Frame();
  if (FMode == gtMatch) {
    for (int i = 0; i < 6; ++i)
      if (Placed(MP[static_cast<std::size_t>(i)]) && near(MP[static_cast<std::size_t>(i)])) {
        Index = i + 1;
        Hint = MatchMoveHints[i];
        return TMDMovingMode::mmMatchMove;
      }
    for (int i = 0; i < 6; ++i) {
      if (Placed(MP[static_cast<std::size_t>(i)])) continue;
      // A source point lies on the objects; its map point may be anywhere.
      if (i % 2 == 0 && !InFrame(f, P)) return TMDMovingMode::mmNone;
      Index = i + 1;
      Hint = MatchCreateHints[i];
      return TMDMovingMode::mmMatchCreate;
    }
    const TTransformation fit = MatchTran();
    TGripFrame ff = f;
    for (auto& c : ff) c = fit.T(c);
    if (InFrame(ff, P)) {
      Hint = "sesouhlasit";
      return TMDMovingMode::mmMatchAccept;
    }
    return TMDMovingMode::mmNone;
  }
  if (Shift && near(FOrigin)) {
    Hint = "posunout střed rotace";
    return TMDMovingMode::mmOrigin;
  }
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < 4; ++i) {
      const TMapCoordF c = pass == 0 ? f[static_cast<std::size_t>(i)]
                                     : Middle(f[static_cast<std::size_t>(i)], f[static_cast<std::size_t>((i + 1) % 4)]);
      if (!near(c)) continue;
      Index = 2 * i + pass;
      Hint = Shift ? "zkosit" : "natáhnout";
      return Shift ? TMDMovingMode::mmAlter : TMDMovingMode::mmDiamond;
    }
  if (InFrame(f, P)) {
    Hint = "posunout";
    return TMDMovingMode::mmMove;
  }
  Hint = "otočit";
  return TMDMovingMode::mmRotate;
}

TTransformation TOmGrfTran::DragTran(IMapWindow* MapWin) {
  const double s = Tolerance(MapWin);
  const bool trim = DispatcherTrim();
  TTransformation t;
  switch (FMovingMode) {
    case TMDMovingMode::mmDiamond:
      t = GripDragTransform(FMovingIndex, false, FZoomY, FZoomX, Frame(), M1, M2, s, trim);
      break;
    case TMDMovingMode::mmMove: t.Move(M2 - M1); break;
    case TMDMovingMode::mmAlter: t = GripFrameTransform(FMovingIndex, Frame(), FOrigin, M1, M2, s, trim); break;
    case TMDMovingMode::mmRotate: {
      const double a = TrimAngle(M1, FOrigin, FRotation, M2, s, trim);
      t.Rotation(FOrigin, a - FRotation);
      break;
    }
    default: break;
  }
  return t;
}

void TOmGrfTran::DragUpdate(IMapWindow* MapWin) {
  if (FMovingMode == TMDMovingMode::mmMatchMove) {
    const std::size_t i = static_cast<std::size_t>(FMovingIndex - 1);
    MP[i] = FMovingIndex % 2 == 1 ? SnapToOwn(MapWin, M2, true) : M2;
    RedrawModes();
    return;
  }
  FTranMove = DragTran(MapWin);
  // The status shows the parameters the drag would give; the drag is committed at the release.
  const TTransformation saved = FTran;
  const TMapCoordF savedOrigin = FOrigin, savedActive = FActiveCoord;
  ApplyTran(FTranMove);
  switch (FMovingMode) {
    case TMDMovingMode::mmDiamond:
      Status("šířka na " + DistanceToStr(ObjCoordFormat(), GetWidth()) + " (" + FloatToPercent(FZoomY) +
             ") výška na " + DistanceToStr(ObjCoordFormat(), GetHeight()) + " (" + FloatToPercent(FZoomX) + ")");
      break;
    case TMDMovingMode::mmMove: Status("posunout o " + CoordToMetresText(M2 - M1, "dY=%s, dX=%s")); break;
    case TMDMovingMode::mmAlter: Status("zkosení na " + FloatToPercent(FSkew)); break;
    case TMDMovingMode::mmRotate: Status("natočit na " + AngleToStr(AngleFormat(), 1, true, FRotation)); break;
    default: break;
  }
  FTran = saved;
  FOrigin = savedOrigin;
  FActiveCoord = savedActive;
  DeriveParams();
  RedrawModes();
}

void TOmGrfTran::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  switch (FMovingMode) {
    case TMDMovingMode::mmNone: {
      int index = -1;
      const TMDMovingMode m = MovingModeAt(MapWin, RP, Shift, FHint, index);
      TMapCoordF snap;
      if (m == TMDMovingMode::mmMove || m == TMDMovingMode::mmMatchCreate) snap = SnapToOwn(MapWin, RP, false);
      SetMapCursor(HoverCursor(m, index, Placed(snap)), true);
      if (snap != FS || Placed(snap) != Placed(FS)) {
        FS = snap;
        RedrawModes();
      }
      break;
    }
    case TMDMovingMode::mmOrigin:
      FOrigin = SnapToOwn(MapWin, RP, true);
      RedrawModes();
      Status("posunout střed o " + CoordToText(FOrigin - M1, ObjCoordFormat(), "[%s, %s]"));
      break;
    case TMDMovingMode::mmMatchCreate:
    case TMDMovingMode::mmMatchAccept: break;
    default:
      M2 = RP;
      DragUpdate(MapWin);
      break;
  }
}

void TOmGrfTran::PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  if (FMovingMode != TMDMovingMode::mmNone) return;
  FTranMove.Null();
  FMovingMode = MovingModeAt(MapWin, RP, Shift, FHint, FMovingIndex);
  M1 = SnapToOwn(MapWin, RP, true);
  M2 = M1;
  if (FMovingMode == TMDMovingMode::mmMove) FActiveCoord = M1;
  if (FMovingMode == TMDMovingMode::mmRotate) FActiveCoord = FOrigin;
}

void TOmGrfTran::PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  switch (FMovingMode) {
    case TMDMovingMode::mmNone: return;
    case TMDMovingMode::mmDiamond:
    case TMDMovingMode::mmMove:
    case TMDMovingMode::mmAlter:
    case TMDMovingMode::mmRotate:
      ApplyTran(FTranMove);
      Memory(FHint);
      break;
    case TMDMovingMode::mmOrigin: Memory(FHint); break;
    case TMDMovingMode::mmMatchCreate:
      MP[static_cast<std::size_t>(FMovingIndex - 1)] = M2;
      Beep(btInsertPoint);
      Memory(FHint);
      break;
    case TMDMovingMode::mmMatchMove: Memory(FHint); break;
    case TMDMovingMode::mmMatchAccept:
      ApplyTran(MatchTran());
      MP = TMDMatchPoints{};
      FMode = gtMove;
      Beep(btInsertPoint);
      Memory(FHint);
      break;
  }
  FLockAspect = std::fabs(FTran.ZoomY() - FTran.ZoomX()) < 0.0001;
  FMovingMode = TMDMovingMode::mmNone;
  FTranMove.Null();
  FS.Null();
  RedrawModes();
  (void)MapWin;
  (void)RP;
  (void)Shift;
}

void TOmGrfTran::SnapTo(IMapWindow* MapWin, const TMapCoordF& RP, TSnapType, const TSnapInfo&) {
  if (FMode == gtMatch) {
    bool open = false;
    for (const TMapCoordF& p : MP) open = open || !Placed(p);
    if (open) PointingDeviceDown(MapWin, RP, false);
  } else if (FMovingMode == TMDMovingMode::mmNone) {
    FMovingMode = TMDMovingMode::mmMove;
    FHint = "posunout";
    M1 = M2 = FActiveCoord;
  }
  PointingDeviceMove(MapWin, RP, false);
  PointingDeviceUp(MapWin, RP, false);
}

TMapRectF TOmGrfTran::ActiveRect(float Angle) {
  const TGripFrame f = Frame();
  TDynCoordFArray pts(f.begin(), f.end());
  pts.push_back(FOrigin);
  return LinesRect(TLines{pts}, Angle);
}

// The fit's points are placed by the pointer: the precise input has no active point to follow.
TMapCoordF TOmGrfTran::ActiveCoord() { return FMode == gtMove ? FActiveCoord : TMapCoordF{}; }

// --- accepting and leaving --------------------------------------------------------------------------

bool TOmGrfTran::CanAccept() { return FTranMode == tmDuplicate || !FTran.IsNull(); }

void TOmGrfTran::Accept() {
  if (!FAllowAcceptObject || !FObj || FObj->Count() == 0) {
    FOk = true;
    return;
  }
  Ref<ILayerGRF> layer = ObjLayerGrf();
  Ref<IGrfAppInterfaceEx> app = layer ? QueryInterface<IGrfAppInterfaceEx>(layer->App()) : nullptr;
  const TDBAction action = FTranMode == tmDuplicate ? dbaDuplicate : dbaTran;
  for (int i = 0; app && i < FObj->Count(); ++i) {
    Ref<IGrfObject> o = GrfObjectOf(FObj->GetObject(i));
    Ref<IGrfObject> d = o ? o->DuplicateGrf() : nullptr;
    if (!d) continue;
    d->Transformation(FTran);
    std::string why;
    if (!app->AcceptChanges(action, d, why)) {
      MessageWarning(why);
      FOk = false;
      return;
    }
  }
  FOk = true;
}

bool TOmGrfTran::CanFinish() {
  if (FOk || FMemoryIndex == 0) return true;
  const std::string caption = DbActionDef(FAction).Caption;
  return MapMsgConfirm("Tvorba/editace\\Přerušení transformace grafických objektů",
                       "Přerušit akci \"" + caption + "\" ?", false);
}

// --- painting -------------------------------------------------------------------------------------

void TOmGrfTran::DrawObjects(const Ref<IMapCanvas>& MC, const TTransformation& Tran, bool Full, TARGB LineColor) {
  if (!Drawable()) {
    // A large set stands as its count in the frame: drawing every object would stall the window.
    const TMapCoordF at = Tran.T(Middle(FRect.P1, FRect.P2));
    IMCFont* font = MC->GetFont();
    font->SetName("Tahoma");
    font->SetHeight(TMapSize{12, muPoint});
    font->SetFillingColor(TranBlack);
    MC->DrawString(at, FRect.Angle + static_cast<float>(FRotation), 1, 0,
                   "Objektů: " + FormatNumber(FObj ? FObj->Count() : 0, 0, false));
    return;
  }
  Ref<ILayerGrfCfgEx> cfg = GrfLayerCfg();
  const TDrawEditedObject how = Full ? deoBasic : cfg ? cfg->DrawEditedObject() : deoBasic;
  if (how == deoHide || (FMode == gtMatch && !Full)) {
    // Outlines go through the transformation as points; no object is copied.
    IMCPen* pen = MC->GetPen();
    pen->SetDashStyle(dsSolid);
    pen->SetWidth(TMapSize{1.0, muPixel});
    pen->SetColor(LineColor);
    FPreview.Transformed(Tran, FPreviewLines);
    MC->DrawLines(FPreviewLines);
    return;
  }
  if (how == deoBasic) {
    for (int i = 0; i < FObj->Count(); ++i) {
      Ref<IGrfObject> o = GrfObjectOf(FObj->GetObject(i));
      Ref<IGrfObject> d = o ? o->DuplicateGrf() : nullptr;
      if (!d) continue;
      d->Transformation(Tran);
      d->Draw(MC.get(), FCfg, dmNormal);
    }
    return;
  }
  DrawEditedObjects(FObj, FCfg, MC, [&](int, const Ref<IGrfObject>&) { return Tran; });
}

void TOmGrfTran::WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) {
  TOperatingMode::WindowPaint(MapWin, MC);
  if (!MC || !MapRectNotNull(FRect)) return;
  const int si = SensitivityIndex();
  auto col = [this](TARGB C) { return FActive ? C : TranInactive; };
  // A drag shows through its own transformation until the release commits it.
  TTransformation tran = FTran;
  const bool dragging = FMovingMode == TMDMovingMode::mmDiamond || FMovingMode == TMDMovingMode::mmMove ||
                        FMovingMode == TMDMovingMode::mmAlter || FMovingMode == TMDMovingMode::mmRotate;
  if (dragging) tran.Product(FTranMove);
  DrawObjects(MC, tran, false, FMode == gtMatch ? TranContourGrey : TranContourGrey);
  TGripFrame f{};
  {
    const TDynCoordFArray c = MapRectToPolygon(FRect);
    for (std::size_t i = 0; i < 4 && i < c.size(); ++i) f[i] = tran.T(c[i]);
  }
  IMCPen* pen = MC->GetPen();
  pen->SetDashStyle(dsDash);
  pen->SetWidth(TMapSize{0.6, muPoint});
  pen->SetColor(col(TranDarkSlate));
  MC->DrawPolygon(TDynCoordFArray(f.begin(), f.end()));
  const TARGB bk = MC->BkColor();
  if (FMode == gtMove) {
    for (int i = 0; i < 4; ++i)
      for (const TMapCoordF& g : {f[static_cast<std::size_t>(i)],
                                  Middle(f[static_cast<std::size_t>(i)], f[static_cast<std::size_t>((i + 1) % 4)])}) {
        MC->DrawPoint(g, bk, ptFullRect, GripSizes[si], 1, 1);
        MC->DrawPoint(g, col(TranBlack), ptFullRect, GripSizes[si], 0, 0);
      }
    const TMapCoordF centre = Middle(f[0], f[2]);
    MC->DrawPoint(centre, col(TranBlack), ptStar, CentreSizes[si], 0, 0);
    MC->DrawPoint(centre, col(TranBlack), ptStar, CentreSizes[si], 0, 1);
    MC->DrawPoint(centre, col(TranBlack), ptStar, CentreSizes[si], 1, 0);
    const TMapCoordF o = dragging ? FTranMove.T(FOrigin) : FOrigin;
    MC->DrawPoint(o, bk, ptCircle, OriginSizes[si], 1, 1);
    MC->DrawPoint(o, col(TranBlack), ptCircle, OriginSizes[si], 0, 0);
    MC->DrawPoint(o, col(TranGrey), ptCircle, InnerSizes[si], 0, 0);
    MC->DrawPoint(o, bk, ptCross, ps3, 1, 1);
    MC->DrawPoint(o, col(TranBlack), ptCross, ps3, 0, 0);
  } else {
    if (Placed(MP[r3])) {
      const TTransformation fit = MatchTran();
      TTransformation both = tran;
      both.Product(fit);
      if (Drawable()) DrawObjects(MC, both, true, TranContourGrey);
      TDynCoordFArray ff;
      for (const auto& c : f) ff.push_back(fit.T(c));
      pen->SetDashStyle(dsSolid);
      pen->SetWidth(TMapSize{1.8, muPoint});
      pen->SetColor(bk);
      MC->DrawPolygon(ff);
      pen->SetDashStyle(dsDash);
      pen->SetWidth(TMapSize{0.6, muPoint});
      pen->SetColor(col(TranBlack));
      MC->DrawPolygon(ff);
    }
    for (int k = 0; k < 3; ++k) {
      const TMapCoordF s = MP[static_cast<std::size_t>(2 * k)], r = MP[static_cast<std::size_t>(2 * k + 1)];
      if (Placed(s) && Placed(r)) {
        pen->SetDashStyle(dsSolid);
        pen->SetWidth(TMapSize{1.8, muPoint});
        pen->SetColor(bk);
        MC->DrawLine(CoordsOf(s, r));
        pen->SetDashStyle(dsDash);
        pen->SetWidth(TMapSize{0.6, muPoint});
        pen->SetColor(col(TranBlack));
        MC->DrawLine(CoordsOf(s, r));
      }
      for (const TMapCoordF& p : {s, r}) {
        if (!Placed(p)) continue;
        MC->DrawPoint(p, bk, ptStar, GripSizes[si], 1, 1);
        MC->DrawPoint(p, col(TranBlack), ptStar, GripSizes[si], 0, 0);
      }
      if (Placed(s)) {
        // The pair's number beside its source point, black over a halo of the background.
        IMCFont* font = MC->GetFont();
        font->SetName("Tahoma");
        font->SetHeight(TMapSize{8, muPoint});
        font->SetFillingColor(col(TranBlack));
        font->SetOutlineColor(bk);
        font->SetOutlineWidth(TMapSize{1, muPixel});
        MC->DrawString(s, 0, 1, 0, std::to_string(k + 1) + ".");
      }
    }
  }
  if (Placed(FS)) MC->DrawPoint(FS, TranRed, ptRect, SnapSizes[si], 0, 0);
}

void RegisterTransformModes(IMapOMD& Omd) {
  Omd.RegisterMode(omGrfTran, ModeClass<TOmGrfTran>("TOmGrfTran"));
  Omd.RegisterMode(omGrfAlign, ModeClass<TOmGrfAlign>("TOmGrfAlign"));
  Omd.RegisterMode(omDropper, ModeClass<TOmDropper>("TOmDropper"));
}

}  // namespace korvi
