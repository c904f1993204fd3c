#include "modes/edit/O_EditText.h"

#include <QCursor>
#include <algorithm>
#include <cmath>

#include "base/R_AreaQuery.h"
#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "config/M_Cfg.h"
#include "config/M_Sound.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapWindow.h"
#include "modes/R_MapCursors.h"
#include "objects/I_ObjServices.h"
#include "objects/T_MapObject.h"

namespace korvi {

namespace {

// The pick tolerance of the dispatcher's sensitivities in pixels, most precise first.
constexpr int TextPickPixels[] = {1, 3, 5, 10, 15};

double TextPickTolerance(IMapWindow* MapWin) {
  Ref<IMapOMD> omd = ViewOMD();
  const int s = std::clamp(omd ? omd->Sensitivity() : 2, 0, 4);
  Ref<IMapProjection> pr = MapWin ? MapWin->GetProjection() : nullptr;
  return pr ? TextPickPixels[s] * pr->OnePixelSize() : 0;
}

bool TextPlaced(const TMapCoordF& P) { return std::fabs(P.Y) >= 0.0001 || std::fabs(P.X) >= 0.0001; }

double TextDistance(const TMapCoordF& A, const TMapCoordF& B) {
  const double d = std::hypot(A.Y - B.Y, A.X - B.X);
  return d < 0.0001 ? 0 : d;
}

void TextBeep(TBeepType Type) {
  Ref<IMapViewMgrs> mgrs = ViewMgrs();
  if (Ref<ISoundMgr> sound = mgrs ? mgrs->Sound() : nullptr) sound->Beep(Type);
}

void TextStatus(const std::string& Text) {
  if (Ref<IViewGUI> gui = ViewGUIMgr()) gui->StatusMessage(Text);
}

std::string TextAngle(double Angle) {
  Ref<IViewCfgMgr> cfg = ViewCfgMgr();
  return AngleToStr(cfg ? cfg->AngleFormat() : afDeg, 1, true, Angle);
}

std::string HeightText(const TMapSize& H) {
  static const char* const units[] = {"m", "pt", "px", "dn"};
  const int u = static_cast<int>(H.Units);
  return FloatToStrDot(H.Size, 3) + " " + (u >= 0 && u < 4 ? units[u] : "");
}

std::string PercentCaption(float Value) { return FormatNumber(Value * 100.0, 3, false) + "%"; }

}  // namespace

TOMEditText::TOMEditText(TOperatingModeType ModeType, TDBAction Action) : TOMEdit(ModeType, Action) {}

TOMEditText::~TOMEditText() = default;

void TOMEditText::DoOnCreate() {
  FObj = Ref<IGrfObject>(new TObjText());
  FTran = TTransformation{};
  TOMEdit::DoOnCreate();
}

Ref<IGrfText> TOMEditText::Text() { return QueryInterface<IGrfText>(FObj); }

bool TOMEditText::AttributeGrips() { return FAllowEditAttributes && FObj && FObj->GetStyle(FCfg.StyleTheme).empty(); }

TDynCoordFArray TOMEditText::FrameFor(IMapWindow* MapWin) {
  Ref<IGrfText> t = Text();
  Ref<IMapProjection> pr = MapWin ? MapWin->GetProjection() : nullptr;
  return t && pr ? t->BoundPolygon(pr, FCfg) : TDynCoordFArray{};
}

void TOMEditText::SaveToMemory(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  Cfg->WriteInteger(Section, "Mode", FMode);
}

void TOMEditText::LoadFromMemory(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  FMode = Cfg->ReadInteger(Section, "Mode", etmBasic) == etmAlter ? etmAlter : etmBasic;
}

// --- properties -------------------------------------------------------------------------------------

void TOMEditText::SetMode(TEditTextMode Value) {
  FMode = Value;
  RedrawModes();
}

void TOMEditText::SetRotation(float Value) {
  Ref<IGrfText> t = Text();
  // A value the object already has records no step.
  if (!t || t->Rotation() == Value) return;
  t->SetRotation(Value);
  Memory("natočit na " + TextAngle(Value));
  RedrawModes();
}

void TOMEditText::PutText(const std::string& Value) {
  Ref<IGrfText> t = Text();
  if (!t || t->Text() == Value) return;
  t->SetText(Value);
  Memory("zadat text");
  RedrawModes();
}

float TOMEditText::GetRotation() {
  Ref<IGrfText> t = Text();
  return t ? t->Rotation() : 0;
}

std::string TOMEditText::FetchText() {
  Ref<IGrfText> t = Text();
  return t ? t->Text() : std::string();
}

float TOMEditText::FetchProportion() {
  Ref<IGrfText> t = Text();
  return t ? t->TextDisplay().Proportion : 1;
}

float TOMEditText::GetSkew() {
  Ref<IGrfText> t = Text();
  return t ? t->TextDisplay().Skew : 0;
}

void TOMEditText::PutProportion(float Value) {
  Ref<IGrfText> t = Text();
  if (!t || t->TextDisplay().Proportion == Value) return;
  TTextDisplay d = t->TextDisplay();
  d.Proportion = Value;
  t->SetTextDisplay(d);
  Memory("protažení o " + PercentCaption(Value));
  RedrawModes();
}

void TOMEditText::SetSkew(float Value) {
  Ref<IGrfText> t = Text();
  if (!t || t->TextDisplay().Skew == Value) return;
  TTextDisplay d = t->TextDisplay();
  d.Skew = Value;
  t->SetTextDisplay(d);
  Memory("zkosení o " + PercentCaption(Value));
  RedrawModes();
}

// --- the pointer ----------------------------------------------------------------------------------

TETMovingMode TOMEditText::HitTest(IMapWindow* MapWin, const TMapCoordF& P, bool Shift, std::string& Hint, int& Grip) {
  Hint.clear();
  Grip = 0;
  Ref<IGrfText> t = Text();
  if (!t) return TETMovingMode::mmNone;
  if (!TextPlaced(t->Origin())) {
    Hint = "umístit výchozí bod textu";
    return TETMovingMode::mmCreate;
  }
  if (t->Text().empty()) {
    Hint = "zadejte text";
    return TETMovingMode::mmNone;
  }
  const double tol = TextPickTolerance(MapWin);
  const bool grips = AttributeGrips();
  if (FMode == etmBasic) {
    if (TextDistance(P, t->Origin()) < tol) {
      Hint = "posunout střed textu";
      return TETMovingMode::mmOrigin;
    }
    if (grips) {
      for (std::size_t i = 0; i < FLine.size(); ++i)
        if (TextDistance(P, FLine[i]) < tol) {
          Grip = static_cast<int>(2 * i);
          Hint = Shift ? "změnit velikost textu (zachovat střed)" : "změnit velikost textu";
          return Shift ? TETMovingMode::mmSkew : TETMovingMode::mmDiamond;
        }
      for (std::size_t i = 0; i + 1 < FLine.size(); ++i)
        if (TextDistance(P, InterpolateCoord(FLine[i], FLine[i + 1], 0.5)) < tol) {
          Grip = static_cast<int>(2 * i + 1);
          if (Shift) {
            Hint = "zkosit text";
            return TETMovingMode::mmSkew;
          }
          if (Grip == 1 || Grip == 5) Hint = "natáhnout text do výšky";
          if (Grip == 3 || Grip == 7) Hint = "natáhnout text do šířky";
          return TETMovingMode::mmDiamond;
        }
    }
    if (PointInContour(P, FLine)) {
      Hint = "posunout text";
      return TETMovingMode::mmMove;
    }
    Hint = "natočit text";
    return TETMovingMode::mmRotation;
  }
  if (!grips || FLine.size() < 4) return TETMovingMode::mmNone;
  TETMovingMode hit = TETMovingMode::mmNone;
  if (TextDistance(P, FLine[2]) < tol) {
    Hint = "posun počátku textu";
    hit = Shift ? TETMovingMode::mmShiftAlter1 : TETMovingMode::mmAlter1;
  }
  if (TextDistance(P, FLine[3]) < tol) {
    Hint = "posun konce textu";
    hit = Shift ? TETMovingMode::mmShiftAlter2 : TETMovingMode::mmAlter2;
  }
  return hit;
}

void TOMEditText::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  if (FMovingMode != TETMovingMode::mmNone) {
    M2 = RP;
    PreviewDrag(MapWin);
    return;
  }
  int grip = 0;
  const TETMovingMode hit = HitTest(MapWin, RP, Shift, FHint, grip);
  static const char* const diamond[] = {"CUR_TRANNESW", "CUR_TRANNS", "CUR_TRANNWSE", "CUR_TRANWE"};
  static const char* const skew[] = {"CUR_TRANNESW", "CUR_SLOPEWE", "CUR_TRANNWSE", "CUR_SLOPENS"};
  switch (hit) {
    case TETMovingMode::mmCreate: SetMapCursor(MapCursor("CUR_CROSS"), true); break;
    case TETMovingMode::mmOrigin:
    case TETMovingMode::mmAlter1:
    case TETMovingMode::mmAlter2:
    case TETMovingMode::mmShiftAlter1:
    case TETMovingMode::mmShiftAlter2: SetMapCursor(MapCursor("CUR_CROSSSELECT"), true); break;
    case TETMovingMode::mmDiamond:
      if (grip <= 7) SetMapCursor(MapCursor(diamond[grip % 4]), true);
      break;
    case TETMovingMode::mmSkew:
      if (grip <= 7) SetMapCursor(MapCursor(skew[grip % 4]), true);
      break;
    case TETMovingMode::mmMove: SetMapCursor(MapCursor("CUR_CROSSMOVE"), true); break;
    case TETMovingMode::mmRotation: SetMapCursor(MapCursor("CUR_CROSSROT"), true); break;
    case TETMovingMode::mmNone: SetMapCursor(QCursor(), true); break;
  }
}

void TOMEditText::PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  Ref<IGrfAppInterfaceEx> app = AppInterface();
  if (app && !app->AcceptPointingDevice(0, FObj, MapWin ? MapWin->FetchWinID() : -1, RP, Shift ? ssShift : 0)) return;
  if (FMovingMode != TETMovingMode::mmNone) return;
  Ref<IGrfText> t = Text();
  if (!t) return;
  int grip = 0;
  const TETMovingMode hit = HitTest(MapWin, RP, Shift, FHint, grip);
  switch (hit) {
    case TETMovingMode::mmCreate:
      t->SetOrigin(RP);
      FActiveCoord = RP;
      TextBeep(btInsertPoint);
      Memory(FHint);
      RedrawModes();
      return;
    case TETMovingMode::mmOrigin: M1 = M2 = t->Origin(); break;
    case TETMovingMode::mmDiamond:
    case TETMovingMode::mmSkew:
      FMovingIndex = grip;
      M1 = M2 = RP;
      break;
    case TETMovingMode::mmMove:
    case TETMovingMode::mmRotation: M1 = M2 = RP; break;
    case TETMovingMode::mmAlter1:
    case TETMovingMode::mmAlter2:
    case TETMovingMode::mmShiftAlter1:
    case TETMovingMode::mmShiftAlter2: M2 = RP; break;
    case TETMovingMode::mmNone: return;
  }
  FMovingMode = hit;
}

void TOMEditText::PreviewDrag(IMapWindow* MapWin) {
  Ref<IGrfText> t = Text();
  if (!t) return;
  const TDynCoordFArray f = FrameFor(MapWin);
  if (f.size() != 5) return;
  const double tol = TextPickTolerance(MapWin);
  const TMapCoordF origin = t->Origin();
  const TMapCoordF f2 = f[2], f3 = f[3];
  const double base = TextDistance(f3, f2);
  FTran = TTransformation{};
  TGripFrame frame{f[0], f[1], f[2], f[3]};
  const float proportion = t->TextDisplay().Proportion;
  switch (FMovingMode) {
    case TETMovingMode::mmOrigin:
    case TETMovingMode::mmMove: FTran.Move(M2.Y - M1.Y, M2.X - M1.X); break;
    case TETMovingMode::mmDiamond:
      FTran = GripDragTransform(FMovingIndex, false, proportion, proportion != 0 ? 1 / proportion : 0, frame, M1, M2,
                                tol, DispatcherTrim());
      break;
    case TETMovingMode::mmSkew:
      FTran = GripFrameTransform(FMovingIndex, frame, origin, M1, M2, tol, DispatcherTrim());
      break;
    case TETMovingMode::mmRotation:
      FTran.Rotation(origin, TrimAngle(M1, origin, t->Rotation(), M2, tol) - t->Rotation());
      break;
    // While the start and the end coincide the scale is undefined: such a drag changes nothing.
    case TETMovingMode::mmAlter1:
      if (base > 0) {
        const double k = TextDistance(M2, f3) / base;
        FTran.Zoom(f3, k, k);
        FTran.Rotation(f3, Angle3Points(f2, f3, M2, true));
      }
      break;
    case TETMovingMode::mmAlter2:
      if (base > 0) {
        const double k = TextDistance(M2, f2) / base;
        FTran.Zoom(f2, k, k);
        FTran.Rotation(f2, Angle3Points(f3, f2, M2, true));
      }
      break;
    case TETMovingMode::mmShiftAlter1:
      if (base > 0) {
        const double k = TextDistance(M2, f3) / base;
        const TMapCoordF r{f3.Y + 1, f3.X};
        FTran.Rotation(f3, Angle3Points(f2, f3, r, true));
        FTran.Zoom(f3, k, 1);
        FTran.Rotation(f3, Angle3Points(r, f3, M2, true));
      }
      break;
    case TETMovingMode::mmShiftAlter2:
      if (base > 0) {
        const double k = TextDistance(M2, f2) / base;
        const TMapCoordF r{f2.Y + 1, f2.X};
        FTran.Rotation(f2, Angle3Points(f3, f2, r, true));
        FTran.Zoom(f2, k, 1);
        FTran.Rotation(f2, Angle3Points(r, f2, M2, true));
      }
      break;
    default: return;
  }
  Ref<IGrfText> preview = QueryInterface<IGrfText>(FObj->DuplicateGrf());
  if (!preview) return;
  preview->Transformation(FTran);
  Ref<IGrfObject> edited = FObj;
  FObj = preview;
  FPreview = preview;
  RedrawModes();
  FObj = edited;
  const TTextDisplay d = preview->TextDisplay();
  const bool side = FMovingIndex % 2 == 1;
  switch (FMovingMode) {
    case TETMovingMode::mmOrigin: TextStatus("posunout střed o " + CoordToMetresText(M2 - M1, "dY=%s, dX=%s")); break;
    case TETMovingMode::mmMove: TextStatus("posunout o " + CoordToMetresText(M2 - M1, "dY=%s, dX=%s")); break;
    case TETMovingMode::mmDiamond:
      if (FMovingIndex == 1 || FMovingIndex == 5)
        TextStatus("výška na " + HeightText(d.Height) + ", proporce na " + FloatToPercent(d.Proportion));
      else if (FMovingIndex == 3 || FMovingIndex == 7)
        TextStatus("proporce na " + FloatToPercent(d.Proportion));
      else
        TextStatus("výška na " + HeightText(d.Height));
      break;
    case TETMovingMode::mmSkew:
      TextStatus(side ? "zkosení na " + FloatToPercent(d.Skew) : "výška na " + HeightText(d.Height));
      break;
    case TETMovingMode::mmRotation: TextStatus("natočit na " + TextAngle(preview->Rotation())); break;
    default: break;
  }
  if (FMovingMode != TETMovingMode::mmOrigin && FMovingMode != TETMovingMode::mmMove &&
      FMovingMode != TETMovingMode::mmRotation)
    FActiveCoord = origin;
}

void TOMEditText::PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  FMovingMode = TETMovingMode::mmNone;
  FPreview = nullptr;
  Ref<IGrfAppInterfaceEx> app = AppInterface();
  if (app && !app->AcceptPointingDevice(1, FObj, MapWin ? MapWin->FetchWinID() : -1, RP, Shift ? ssShift : 0)) {
    FTran = TTransformation{};
    RedrawModes();
    return;
  }
  Ref<IGrfText> t = Text();
  if (!t) return;
  if (FrameFor(MapWin).size() == 5) t->Transformation(FTran);
  FTran = TTransformation{};
  FActiveCoord = t->Origin();
  Memory(FHint);
  RedrawModes();
  UpdateAttributeToolBar();
}

void TOMEditText::SnapTo(IMapWindow* MapWin, const TMapCoordF& RP, TSnapType, const TSnapInfo& SnapInfo) {
  Ref<IGrfAppInterfaceEx> app = AppInterface();
  if (app && !app->AcceptSnap(FObj, MapWin ? MapWin->FetchWinID() : -1, SnapInfo, RP)) return;
  Ref<IGrfText> t = Text();
  if (!t) return;
  if (FMovingMode == TETMovingMode::mmNone) {
    FMovingMode = TETMovingMode::mmOrigin;
    M1 = M2 = t->Origin();
  }
  PointingDeviceMove(MapWin, RP, false);
  PointingDeviceUp(MapWin, RP, false);
}

// --- painting --------------------------------------------------------------------------------------

void TOMEditText::WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) {
  Ref<IGrfText> t = Text();
  if (!MC || !t || !TextPlaced(t->Origin()) || t->Text().empty()) return;
  FActiveCoord = t->Origin();
  TOMEdit::WindowPaint(MapWin, MC);
  Ref<IMapProjection> pr = MC->Projection() ? MC->Projection() : (MapWin ? MapWin->GetProjection() : nullptr);
  if (!pr) return;
  FLine = t->BoundPolygon(pr, FCfg);
  IMCPen* pen = MC->GetPen();
  pen->SetDashStyle(dsDash);
  pen->SetWidth(TMapSize{0.6, muPoint});
  pen->SetColor(GripColor(0xFF2F4F4Fu));
  MC->DrawPolygon(FLine);
  const bool marked = AttributeGrips();
  if (FMode == etmBasic) {
    for (std::size_t i = 0; i + 1 < FLine.size(); ++i) {
      DrawGrip(MC, FLine[i], marked);
      DrawGrip(MC, InterpolateCoord(FLine[i], FLine[i + 1], 0.5), marked);
    }
  } else if (FLine.size() >= 4) {
    DrawGrip(MC, FLine[2], marked);
    DrawGrip(MC, FLine[3], marked);
  }
}

// --- commands ---------------------------------------------------------------------------------------

bool TOMEditText::IsActiveRect() {
  Ref<IGrfText> t = Text();
  return t && TextPlaced(t->Origin());
}

TMapRectF TOMEditText::ActiveRect(float Angle) {
  TMapRectF r{TMapCoordF{}, TMapCoordF{}, Angle};
  bool first = true;
  for (const TMapCoordF& p : FLine) {
    if (first) {
      r = TMapRectF{p, p, Angle};
      first = false;
    } else {
      r = MapRectIncludePoint(r, p);
    }
  }
  return r;
}

bool TOMEditText::CanAccept() {
  Ref<IGrfText> t = Text();
  return TOMEdit::CanAccept() && t && (FAllowEmpty || TextPlaced(t->Origin())) && !t->Text().empty();
}

void TOMEditText::CopySelect(const Ref<IMapObjects>& ClipBoard) {
  if (ClipBoard && FObj) ClipBoard->Add(Ref<IMapObject>(FObj->DuplicateGrf()));
  TextBeep(btDeletePoint);
}

void TOMEditText::CutSelect(const Ref<IMapObjects>& ClipBoard) {
  CopySelect(ClipBoard);
  DeleteSelect();
}

void TOMEditText::PasteSelect(const Ref<IMapObjects>& ClipBoard) {
  if (!ClipBoard || ClipBoard->Count() == 0) return;
  Ref<IGrfText> t = Text();
  Ref<IGrfObject> first = QueryInterface<IGrfObject>(ClipBoard->GetObject(0));
  if (!t || !first) return;
  Ref<IGrfText> source = first->Kind() == okText ? QueryInterface<IGrfText>(first) : nullptr;
  if (source) {
    t->SetOrigin(source->Origin());
    t->SetRotation(source->Rotation());
    TTextDisplay d = t->TextDisplay();
    d.Height = source->TextDisplay().Height;
    t->SetTextDisplay(d);
    UpdateAttributeToolBar();
  } else {
    t->SetOrigin(first->Origin());
  }
  Memory("vložit");
  TextBeep(btInsertPoint);
  RedrawModes();
}

void TOMEditText::Clear() {
  Ref<IGrfText> t = Text();
  if (!t) return;
  t->ClearDescription();
  Memory("vymazat text");
  TextBeep(btDeletePoint);
  RedrawModes();
  UpdateAttributeToolBar();
}

void RegisterTextMode(IMapOMD& Omd) { Omd.RegisterMode(omEditText, ModeClass<TOMEditText>("TOMEditText")); }

}  // namespace korvi
