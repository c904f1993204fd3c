#include "modes/edit/O_EditPoint.h"

#include <QCursor>
#include <cmath>

#include "base/R_AreaQuery.h"
#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "config/M_Sound.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "mapview/T_MapWindow.h"
#include "modes/R_MapCursors.h"
#include "objects/T_ObjPoint.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

bool Placed(const TMapCoordF& P) { return std::fabs(P.Y) >= 0.0001 || std::fabs(P.X) >= 0.0001; }

double Distance(const TMapCoordF& A, const TMapCoordF& B) {
  const double d = std::hypot(A.Y - B.Y, A.X - B.X);
  return d < 0.0001 ? 0 : d;
}

TMapCoordF Middle(const TMapCoordF& A, const TMapCoordF& B) { return TMapCoordF{(A.Y + B.Y) / 2, (A.X + B.X) / 2}; }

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

// The cursor of a hit result; the bool is false where the cursor stays as it is.
bool HitCursor(TEPMovingMode Mode, int Index, QCursor& Cursor) {
  static const char* const diamond[4] = {"CUR_TRANNESW", "CUR_TRANNS", "CUR_TRANNWSE", "CUR_TRANWE"};
  static const char* const skew[4] = {"CUR_TRANNESW", "CUR_SLOPEWE", "CUR_TRANNWSE", "CUR_SLOPENS"};
  switch (Mode) {
    case TEPMovingMode::mmNone: Cursor = QCursor(); return true;
    case TEPMovingMode::mmCreate: Cursor = MapCursor("CUR_CROSS"); return true;
    case TEPMovingMode::mmOrigin:
    case TEPMovingMode::mmAlterOrigin:
    case TEPMovingMode::mmAlterRotation: Cursor = MapCursor("CUR_CROSSSELECT"); return true;
    case TEPMovingMode::mmMove: Cursor = MapCursor("CUR_CROSSMOVE"); return true;
    case TEPMovingMode::mmRotation: Cursor = MapCursor("CUR_CROSSROT"); return true;
    case TEPMovingMode::mmDiamond:
    case TEPMovingMode::mmSkew:
    {
      if (Index < 0 || Index > 7) return false;
      // The grip's cursor by its side; the table is chosen first (gcc's undefined-behaviour
      // checks saw the index of a conditional array as possibly unset).
      const char* const* names = Mode == TEPMovingMode::mmDiamond ? diamond : skew;
      Cursor = MapCursor(names[Index % 4]);
      return true;
    }
  }
  return false;
}

TMapAngleFormat AngleFormat() {
  Ref<IViewCfgMgr> cfg = ViewCfgMgr();
  return cfg ? cfg->AngleFormat() : afDeg;
}

}  // namespace

std::string EditPointAngleText(double Angle) { return AngleToStr(AngleFormat(), 1, true, Angle); }

std::string EditPointPercentText(double Value) { return FormatNumber(Value * 100, 1, false) + "%"; }

TOMEditPoint::TOMEditPoint(TOperatingModeType ModeType, TDBAction Action) : TOMEdit(ModeType, Action) {}

TOMEditPoint::~TOMEditPoint() = default;

void TOMEditPoint::DoOnCreate() {
  FAllowSizing = true;
  FObj = Ref<IGrfObject>(new TObjPoint());
  FTran = TTransformation{};
  TOMEdit::DoOnCreate();
}

void TOMEditPoint::SetGrfObject(const Ref<IGrfObject>& Value) {
  TOMEdit::SetGrfObject(Value);
  if (Ref<IGrfPoint> p = Point()) FLockAspect = std::fabs(p->YZoom() - p->XZoom()) < 0.0001;
}

Ref<IGrfPoint> TOMEditPoint::Point() { return QueryInterface<IGrfPoint>(FObj); }

TMapCoordF TOMEditPoint::Centre() {
  Ref<IGrfPoint> p = Point();
  return p ? p->Origin() : TMapCoordF{};
}

double TOMEditPoint::Tolerance(IMapWindow* MapWin) { return PickTolerance(MapWin); }

double TOMEditPoint::AlterLength(IMapWindow* MapWin) {
  if (!MapWin) MapWin = ActiveWindow();
  Ref<IMapProjection> pr = MapWin ? MapWin->GetProjection() : nullptr;
  return pr ? pr->MapSize(100, muPoint) : 0;
}

TDynCoordFArray TOMEditPoint::OutlineFor(IMapWindow* MapWin) {
  Ref<IGrfPoint> p = Point();
  Ref<IMapProjection> pr = MapWin ? MapWin->GetProjection() : nullptr;
  return p && pr ? p->Border(pr) : TDynCoordFArray{};
}

// --- properties ----------------------------------------------------------------------------------

void TOMEditPoint::SetMode(TEditPointMode Value) {
  if (Value == FMode) return;
  FMode = Value;
  RedrawModes();
}

float TOMEditPoint::GetRotation() {
  Ref<IGrfPoint> p = Point();
  return p ? p->Rotation() : 0;
}

void TOMEditPoint::SetRotation(float Value) {
  Ref<IGrfPoint> p = Point();
  if (!p || p->Rotation() == Value) return;
  const TMapCoordF o = p->Origin();
  const double d = Placed(p->Alter()) ? Distance(o, p->Alter()) : 0;
  p->SetRotation(Value);
  p->SetAlter(PolarCoord(o, -d, Value));
  Memory("natočit na " + EditPointAngleText(Value));
  RedrawModes();
}

float TOMEditPoint::GetXZoom() {
  Ref<IGrfPoint> p = Point();
  return p ? p->XZoom() : 1;
}

void TOMEditPoint::SetXZoom(float Value) {
  Ref<IGrfPoint> p = Point();
  if (!p || (p->XZoom() == Value && (!FLockAspect || p->YZoom() == Value))) return;
  p->SetXZoom(Value);
  if (FLockAspect) p->SetYZoom(Value);
  Memory("zvětšit do výšky o " + EditPointPercentText(Value));
  RedrawModes();
}

float TOMEditPoint::GetYZoom() {
  Ref<IGrfPoint> p = Point();
  return p ? p->YZoom() : 1;
}

void TOMEditPoint::SetYZoom(float Value) {
  Ref<IGrfPoint> p = Point();
  if (!p || (p->YZoom() == Value && (!FLockAspect || p->XZoom() == Value))) return;
  p->SetYZoom(Value);
  if (FLockAspect) p->SetXZoom(Value);
  Memory("zvětšit do šířky o " + EditPointPercentText(Value));
  RedrawModes();
}

float TOMEditPoint::GetSkew() {
  Ref<IGrfPoint> p = Point();
  return p ? p->Skew() : 0;
}

void TOMEditPoint::SetSkew(float Value) {
  Ref<IGrfPoint> p = Point();
  if (!p || p->Skew() == Value) return;
  p->SetSkew(Value);
  Memory("zkosení o " + EditPointPercentText(Value));
  RedrawModes();
}

void TOMEditPoint::SetLockAspect(bool Value) {
  FLockAspect = Value;
  Ref<IGrfPoint> p = Point();
  if (Value && p && std::fabs(p->YZoom() - p->XZoom()) > 0.0001) {
    p->SetXZoom(p->YZoom());
    Memory("zámek rozměrů stran");
  }
  RedrawModes();
}

void TOMEditPoint::UpdateByStn() {
  Ref<IGrfPoint> p = Point();
  if (!p) return;
  Ref<ILayerMgr> layers = ObjLayerMgr();
  Ref<IStnCrossings> stn = layers ? QueryInterface<IStnCrossings>(layers->GetLayer(ltStn)) : nullptr;
  const std::int32_t number = p->Store2();
  if (stn && stn->CrossingExists(number)) {
    Ref<IGrfObject> crossing = stn->CrossingObj(number);
    if (!crossing) {
      MessageInfo("Objekt křižovatky nenalezen.");
      return;
    }
    p->SetOrigin(crossing->Origin());
    Memory("korespondence objektu a uliční sítě");
    RedrawModes();
  } else if (number != 0) {
    MessageInfo("Křižovatka uliční sítě neexistuje.<BR>Číslo křižovatky: " + std::to_string(number));
  } else {
    MessageInfo("Objekt není propojen na uliční síť.");
  }
}

// --- the pointer ---------------------------------------------------------------------------------

TEPMovingMode TOMEditPoint::HitTest(IMapWindow* MapWin, const TMapCoordF& P, bool Shift, std::string& Hint,
                                    int& Index) {
  Index = 0;
  const TMapCoordF centre = Centre();
  if (!Placed(centre)) {
    Hint = "umístění středu";
    return TEPMovingMode::mmCreate;
  }
  FLine = OutlineFor(MapWin);
  if (FLine.empty()) {
    Hint = "vyberte definici";
    return TEPMovingMode::mmNone;
  }
  const double tolerance = Tolerance(MapWin);
  const int n = static_cast<int>(FLine.size());
  if (FMode == epmBasic) {
    if (Distance(P, centre) < tolerance) {
      Hint = "posunout střed";
      return TEPMovingMode::mmOrigin;
    }
    if (n >= 4 && FAllowSizing) {
      for (int i = 0; i < n; ++i)
        if (Distance(P, FLine[static_cast<std::size_t>(i)]) < tolerance) {
          Index = 2 * i;
          Hint = Shift ? "zešikmit" : "natáhnout";
          return Shift ? TEPMovingMode::mmSkew : TEPMovingMode::mmDiamond;
        }
      for (int i = 0; i + 1 < n; ++i)
        if (Distance(P, Middle(FLine[static_cast<std::size_t>(i)], FLine[static_cast<std::size_t>(i + 1)])) <
            tolerance) {
          Index = 2 * i + 1;
          Hint = Shift ? "zkosit" : "natáhnout";
          return Shift ? TEPMovingMode::mmSkew : TEPMovingMode::mmDiamond;
        }
    }
    if (n >= 4 && PointInContour(P, FLine)) {
      Hint = "posunout";
      return TEPMovingMode::mmMove;
    }
    Hint = "natočit";
    return TEPMovingMode::mmRotation;
  }
  TEPMovingMode result = TEPMovingMode::mmNone;
  Hint.clear();
  Ref<IGrfPoint> p = Point();
  if (p && Distance(P, p->Alter()) < tolerance) {
    Hint = "posun středu rotace";
    result = TEPMovingMode::mmAlterRotation;
  }
  if (Distance(P, centre) < tolerance) {
    Hint = "posun středu";
    result = TEPMovingMode::mmAlterOrigin;
  }
  return result;
}

void TOMEditPoint::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  if (FMovingMode == TEPMovingMode::mmNone) {
    FHint.clear();
    int index = 0;
    const TEPMovingMode hit = HitTest(MapWin, RP, Shift, FHint, index);
    QCursor cursor;
    if (HitCursor(hit, index, cursor)) SetMapCursor(cursor, true);
    return;
  }
  if (FMovingMode >= TEPMovingMode::mmOrigin) {
    M2 = RP;
    Drag(MapWin);
  }
}

void TOMEditPoint::PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  Ref<IGrfAppInterfaceEx> app = AppInterface();
  if (app && !app->AcceptPointingDevice(0, FObj, MapWin ? MapWin->FetchWinID() : -1, RP, Shift ? ssShift : 0)) return;
  if (FMovingMode != TEPMovingMode::mmNone) return;
  Ref<IGrfPoint> p = Point();
  if (!p) return;
  int index = 0;
  FHint.clear();
  const TEPMovingMode hit = HitTest(MapWin, RP, Shift, FHint, index);
  switch (hit) {
    case TEPMovingMode::mmNone: return;
    case TEPMovingMode::mmCreate:
      if (FMode == epmBasic) {
        p->SetOrigin(RP);
        p->SetAlter(TMapCoordF{RP.Y, RP.X - AlterLength(MapWin)});
        Beep(btInsertPoint);
        Memory(FHint);
        RedrawModes();
      } else {
        p->SetAlter(RP);
        p->SetOrigin(RP);
        FMovingMode = TEPMovingMode::mmAlterOrigin;
        M1 = M2 = RP;
        RedrawModes();
      }
      return;
    case TEPMovingMode::mmOrigin:
    case TEPMovingMode::mmAlterOrigin: M1 = M2 = p->Origin(); break;
    case TEPMovingMode::mmAlterRotation: M1 = M2 = p->Alter(); break;
    case TEPMovingMode::mmDiamond:
    case TEPMovingMode::mmSkew:
      FMovingIndex = index;
      M1 = M2 = RP;
      break;
    case TEPMovingMode::mmMove:
    case TEPMovingMode::mmRotation: M1 = M2 = RP; break;
  }
  FMovingMode = hit;
}

void TOMEditPoint::Drag(IMapWindow* MapWin) {
  Ref<IGrfPoint> p = Point();
  if (!p) return;
  const double tolerance = Tolerance(MapWin);
  FLine = OutlineFor(MapWin);
  FTran = TTransformation{};
  const TMapCoordF centre = p->Origin();
  const double rotation = p->Rotation();
  TGripFrame frame{};
  const bool hasFrame = FLine.size() >= 4;
  if (hasFrame)
    for (std::size_t i = 0; i < 4; ++i) frame[i] = FLine[i];
  switch (FMovingMode) {
    case TEPMovingMode::mmOrigin:
    case TEPMovingMode::mmMove: FTran.Move(M2.Y - M1.Y, M2.X - M1.X); break;
    case TEPMovingMode::mmDiamond:
      if (hasFrame)
        FTran = GripDragTransform(FMovingIndex, false, p->ZoomWidth() * p->YZoom(), p->ZoomHeight() * p->XZoom(), frame,
                                  M1, M2, tolerance, DispatcherTrim());
      break;
    case TEPMovingMode::mmSkew:
      if (hasFrame) FTran = GripFrameTransform(FMovingIndex, frame, centre, M1, M2, tolerance, DispatcherTrim());
      break;
    case TEPMovingMode::mmRotation: FTran.Rotation(centre, TrimAngle(M1, centre, rotation, M2, tolerance) - rotation); break;
    case TEPMovingMode::mmAlterOrigin:
      FTran.Rotation(centre, DirectionAngle(p->Alter(), M2, true) - rotation);
      FTran.Move(M2.Y - centre.Y, M2.X - centre.X);
      break;
    case TEPMovingMode::mmAlterRotation: FTran.Rotation(centre, Angle3Points(M1, centre, M2, true)); break;
    default: break;
  }
  if (FMovingMode >= TEPMovingMode::mmOrigin && FMovingMode <= TEPMovingMode::mmRotation)
    p->SetAlter(PolarCoord(centre, -AlterLength(nullptr), static_cast<float>(rotation)));
  else if (FMovingMode == TEPMovingMode::mmAlterRotation)
    p->SetAlter(M2);
  Ref<IGrfPoint> preview = QueryInterface<IGrfPoint>(FObj->DuplicateGrf());
  Transform(preview);
  FPreview = preview;
  RedrawActiveWindowModes();
  switch (FMovingMode) {
    case TEPMovingMode::mmOrigin: Status("posunout střed o " + CoordToMetresText(M2 - M1, "dY=%s, dX=%s")); break;
    case TEPMovingMode::mmMove: Status("posunout o " + CoordToMetresText(M2 - M1, "dY=%s, dX=%s")); break;
    case TEPMovingMode::mmDiamond:
      Status("šířka na " + FloatToPercent(preview->YZoom()) + " výška na " + FloatToPercent(preview->XZoom()));
      break;
    case TEPMovingMode::mmSkew: Status("zkosení na " + FloatToPercent(preview->Skew())); break;
    case TEPMovingMode::mmRotation: Status("natočit na " + EditPointAngleText(preview->Rotation())); break;
    default: break;
  }
  if (FMovingMode == TEPMovingMode::mmDiamond || FMovingMode == TEPMovingMode::mmSkew) FActiveCoord = centre;
}

void TOMEditPoint::Transform(const Ref<IGrfPoint>& P) {
  if (!P) return;
  // The direction point lies behind the centre along the rotation; the object's transformation
  // leaves it where it was, so a drag of the outline takes it along with the symbol. The
  // alternative drags set it themselves.
  const bool follow = FMovingMode >= TEPMovingMode::mmOrigin && FMovingMode <= TEPMovingMode::mmRotation;
  const TMapCoordF alter = P->Alter();
  P->Transformation(FTran);
  if (follow && Placed(alter)) P->SetAlter(FTran.T(alter));
}

void TOMEditPoint::PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  const TEPMovingMode dragged = FMovingMode;
  FMovingMode = TEPMovingMode::mmNone;
  FPreview = nullptr;
  Ref<IGrfAppInterfaceEx> app = AppInterface();
  if (app && !app->AcceptPointingDevice(1, FObj, MapWin ? MapWin->FetchWinID() : -1, RP, Shift ? ssShift : 0)) {
    FTran = TTransformation{};
    RedrawModes();
    return;
  }
  Ref<IGrfPoint> p = Point();
  if (!p) return;
  FMovingMode = dragged;  // the drag's kind decides whether the direction point follows
  Transform(p);
  FMovingMode = TEPMovingMode::mmNone;
  FTran = TTransformation{};
  FLockAspect = std::fabs(p->YZoom() - p->XZoom()) < 0.0001;
  FActiveCoord = p->Origin();
  Memory(FHint);
  RedrawModes();
}

void TOMEditPoint::SnapTo(IMapWindow* MapWin, const TMapCoordF& RP, TSnapType SnapType, const TSnapInfo& SnapInfo) {
  Ref<IGrfPoint> p = Point();
  if (!p) return;
  Ref<IGrfAppInterfaceEx> app = AppInterface();
  if (app && !app->AcceptSnap(FObj, MapWin ? MapWin->FetchWinID() : -1, SnapInfo, RP)) return;
  if (FMovingMode == TEPMovingMode::mmNone) {
    if (FMode == epmBasic) {
      FMovingMode = TEPMovingMode::mmOrigin;
      M1 = M2 = p->Origin();
    } else if (!Placed(p->Origin())) {
      p->SetAlter(RP);
      p->SetOrigin(RP);
      FMovingMode = TEPMovingMode::mmAlterOrigin;
      M1 = M2 = RP;
      FLine = OutlineFor(MapWin);
      return;
    } else {
      FMovingMode = TEPMovingMode::mmAlterOrigin;
      M1 = M2 = p->Origin();
    }
  }
  PointingDeviceMove(MapWin, RP, false);
  PointingDeviceUp(MapWin, RP, false);
}

// --- painting ------------------------------------------------------------------------------------

void TOMEditPoint::WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) {
  if (!MC) return;
  if (!Placed(FActiveCoord)) FActiveCoord = Centre();
  FCfg.Obj.ShowUnknownPointDef = true;
  // While a drag runs the transformed duplicate stands in for the object.
  Ref<IGrfObject> edited = FObj;
  if (FPreview && FMovingMode != TEPMovingMode::mmNone) FObj = FPreview;
  try {
    TOMEdit::WindowPaint(MapWin, MC);
  } catch (...) {
    FObj = edited;
    throw;
  }
  Ref<IGrfPoint> shown = Point();
  FObj = edited;
  if (!shown || !Placed(shown->Origin())) return;
  Ref<IMapProjection> pr = MC->Projection();
  FLine = pr ? shown->Border(pr) : TDynCoordFArray{};
  IMCPen* pen = MC->GetPen();
  pen->SetDashStyle(dsDash);
  pen->SetWidth(TMapSize{0.6, muPoint});
  pen->SetColor(GripColor(0xFF2F4F4Fu));
  if (!FLine.empty()) MC->DrawPolygon(FLine);
  Ref<IGrfPoint> p = Point();
  if (p && !Placed(p->Alter()))
    p->SetAlter(PolarCoord(p->Origin(), -AlterLength(nullptr), p->Rotation()));
  if (FMode == epmBasic) {
    for (std::size_t i = 0; i + 1 < FLine.size(); ++i) {
      DrawGrip(MC, FLine[i], FAllowSizing);
      DrawGrip(MC, Middle(FLine[i], FLine[i + 1]), FAllowSizing);
    }
  } else {
    pen->SetDashStyle(dsSolid);
    pen->SetWidth(TMapSize{0.6, muPoint});
    pen->SetColor(GripColor(0xFFFFFFFFu));
    MC->DrawLine(shown->Origin(), shown->Alter());
    DrawGrip(MC, shown->Origin(), true);
    DrawGrip(MC, shown->Alter(), true);
  }
}

TMapRectF TOMEditPoint::ActiveRect(float Angle) {
  const TMapCoordF centre = Centre();
  TMapRectF r = FLine.empty() ? TMapRectF{centre, centre, Angle} : CoordsRect(FLine, Angle);
  r = MapRectIncludePoint(r, centre);
  if (Ref<IGrfPoint> p = Point()) r = MapRectIncludePoint(r, p->Alter());
  return r;
}

bool TOMEditPoint::IsActiveRect() { return Placed(Centre()); }

// --- confirmation, clipboard, clearing -----------------------------------------------------------

bool TOMEditPoint::CanAccept() {
  Ref<IGrfPoint> p = Point();
  return TOMEdit::CanAccept() && p && (FAllowEmpty || Placed(p->Origin())) && std::fabs(p->XZoom()) > 0.0001 &&
         std::fabs(p->YZoom()) > 0.0001;
}

void TOMEditPoint::Accept() {
  // The direction point lives on the object only while it is edited.
  if (FObj) {
    FObj->SetAppData("Alter.Y", "");
    FObj->SetAppData("Alter.X", "");
  }
  TOMEdit::Accept();
}

void TOMEditPoint::CopySelect(const Ref<IMapObjects>& ClipBoard) {
  if (ClipBoard && FObj) ClipBoard->Add(Ref<IMapObject>(FObj->DuplicateGrf()));
  Beep(btDeletePoint);
}

void TOMEditPoint::CutSelect(const Ref<IMapObjects>& ClipBoard) {
  CopySelect(ClipBoard);
  DeleteSelect();
}

void TOMEditPoint::PasteSelect(const Ref<IMapObjects>& ClipBoard) {
  if (!ClipBoard || ClipBoard->Count() == 0) return;
  Ref<IGrfPoint> p = Point();
  Ref<IGrfObject> first = QueryInterface<IGrfObject>(ClipBoard->GetObject(0));
  if (!p || !first) return;
  if (Ref<IGrfPoint> source = first->Kind() == 1 ? QueryInterface<IGrfPoint>(first) : nullptr) {
    p->SetOrigin(source->Origin());
    p->SetRotation(source->Rotation());
    p->SetXZoom(source->XZoom());
    p->SetYZoom(source->YZoom());
    UpdateAttributeToolBar();
  } else {
    p->SetOrigin(first->Origin());
  }
  Memory("vložit");
  Beep(btInsertPoint);
  RedrawModes();
}

void TOMEditPoint::Clear() {
  Ref<IGrfPoint> p = Point();
  if (!p) return;
  p->SetOrigin(TMapCoordF{});
  p->SetRotation(0);
  p->SetXZoom(1);
  p->SetYZoom(1);
  p->SetSkew(0);
  p->SetAlter(TMapCoordF{});
  FActiveCoord = TMapCoordF{};
  Memory("vymazat celý bod");
  Beep(btDeletePoint);
  RedrawModes();
  UpdateAttributeToolBar();
}

// --- undo parameters -----------------------------------------------------------------------------

TEditPointParams ReadEditPointParams(IMapCfgStorage& Cfg, const std::string& Section) {
  TEditPointParams p;
  p.Mode = Cfg.ReadInteger(Section, "Mode", epmBasic) == epmAlter ? epmAlter : epmBasic;
  p.LockAspect = Cfg.ReadBool(Section, "LockAspect", true);
  return p;
}

void WriteEditPointParams(IMapCfgStorage& Cfg, const std::string& Section, const TEditPointParams& Params) {
  Cfg.WriteInteger(Section, "Mode", Params.Mode);
  Cfg.WriteBool(Section, "LockAspect", Params.LockAspect);
}

void TOMEditPoint::SaveToMemory(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (Cfg) WriteEditPointParams(*Cfg, Section, TEditPointParams{FMode, FLockAspect});
}

void TOMEditPoint::LoadFromMemory(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  const TEditPointParams p = ReadEditPointParams(*Cfg, Section);
  FMode = p.Mode;
  FLockAspect = p.LockAspect;
}

}  // namespace korvi
