#include "modes/edit/O_EditPicture.h"

#include <QCursor>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/R_AreaQuery.h"
#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "config/M_Sound.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "mapview/T_MapWindow.h"
#include "modes/R_MapCursors.h"
#include "objects/I_ObjServices.h"
#include "objects/T_ObjPicture.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

const char* const KeepAspectKey = "Zachovat poměr stran obrázku";

bool PicPlaced(const TMapCoordF& P) { return std::fabs(P.Y) >= 0.0001 || std::fabs(P.X) >= 0.0001; }

double PicDistance(const TMapCoordF& A, const TMapCoordF& B) {
  const double d = std::hypot(A.Y - B.Y, A.X - B.X);
  return d < 0.0001 ? 0 : d;
}

TMapCoordF PicMiddle(const TMapCoordF& A, const TMapCoordF& B) { return TMapCoordF{(A.Y + B.Y) / 2, (A.X + B.X) / 2}; }

void PicBeep(TBeepType Type) {
  Ref<IMapViewMgrs> mgrs = ViewMgrs();
  if (Ref<ISoundMgr> sound = mgrs ? mgrs->Sound() : nullptr) sound->Beep(Type);
}

void PicStatus(const std::string& Text) {
  if (Ref<IViewGUI> gui = ViewGUIMgr()) gui->StatusMessage(Text);
}

IMapWindow* PicActiveWindow() {
  IMapWindows* windows = ViewMapWindows();
  return windows ? windows->Active() : nullptr;
}

std::string PicAngleText(double Angle) {
  Ref<IViewCfgMgr> cfg = ViewCfgMgr();
  return AngleToStr(cfg ? cfg->AngleFormat() : afDeg, 1, true, Angle);
}

// The cursor of a hit result; false where the cursor stays as it is.
bool PicHitCursor(TEPicMovingMode Mode, int Index, QCursor& Cursor) {
  static const char* const diamond[4] = {"CUR_TRANNESW", "CUR_TRANNS", "CUR_TRANNWSE", "CUR_TRANWE"};
  static const char* const skew[4] = {"CUR_TRANNESW", "CUR_SLOPEWE", "CUR_TRANNWSE", "CUR_SLOPENS"};
  switch (Mode) {
    case TEPicMovingMode::mmNone: Cursor = QCursor(); return true;
    case TEPicMovingMode::mmCreate:
    case TEPicMovingMode::mmMatchCreate: Cursor = MapCursor("CUR_CROSS"); return true;
    case TEPicMovingMode::mmOrigin:
    case TEPicMovingMode::mmMatchAccept: Cursor = MapCursor("CUR_CROSSSELECT"); return true;
    case TEPicMovingMode::mmMove:
    case TEPicMovingMode::mmMatchMove: Cursor = MapCursor("CUR_CROSSMOVE"); return true;
    case TEPicMovingMode::mmRotation: Cursor = MapCursor("CUR_CROSSROT"); return true;
    case TEPicMovingMode::mmDiamond:
    case TEPicMovingMode::mmSkew:
    {
      if (Index < 0 || Index > 7) return false;
      // The grip's cursor by its side; the table is chosen first (gcc's undefined-behaviour
      // checks saw the index of a conditional array as possibly unset).
      const char* const* names = Mode == TEPicMovingMode::mmDiamond ? diamond : skew;
      Cursor = MapCursor(names[Index % 4]);
      return true;
    }
  }
  return false;
}

// A stored matching point: "Y;X" with "." as the decimal separator.
std::string PointText(const TMapCoordF& P) {
  return FloatToStr(P.Y, InvariantFormatSettings()) + ";" + FloatToStr(P.X, InvariantFormatSettings());
}

TMapCoordF PointOfText(const std::string& Text) {
  const std::size_t semi = Text.find(';');
  double y = 0, x = 0;
  if (semi == std::string::npos || !TryStrToFloat(Text.substr(0, semi), y, InvariantFormatSettings()) ||
      !TryStrToFloat(Text.substr(semi + 1), x, InvariantFormatSettings()) || !std::isfinite(y) || !std::isfinite(x))
    return TMapCoordF{};
  return TMapCoordF{y, x};
}

const char* const MatchHints[6] = {"první bod na obrázku", "první bod na napě", "druhý bod na obrázku",
                                   "druhý bod na napě",   "třetí bod na obrázku", "třetí bod na napě"};
const char* const MatchMoveHints[6] = {"posunout první bod na obrázku", "posunout první bod na mapě",
                                       "posunout druhý bod na obrázku", "posunout druhý bod na mapě",
                                       "posunout třetí bod na obrázku", "posunout třetí bod na mapě"};

}  // namespace

TOmEditPicture::TOmEditPicture(TOperatingModeType ModeType, TDBAction Action) : TOMEdit(ModeType, Action) {
  Confirm = [](const std::string& Key, const std::string& Text) { return MapMsgConfirm(Key, Text, false); };
}

TOmEditPicture::~TOmEditPicture() = default;

void TOmEditPicture::DoOnCreate() {
  FObj = Ref<IGrfObject>(new TObjPicture());
  FTran = TTransformation{};
  TOMEdit::DoOnCreate();
}

void TOmEditPicture::SetGrfObject(const Ref<IGrfObject>& Value) {
  TOMEdit::SetGrfObject(Value);
  if (Ref<IGrfPicture> p = Picture()) FLockAspect = p->IsAspect();
}

Ref<IGrfPicture> TOmEditPicture::Picture() { return QueryInterface<IGrfPicture>(FObj); }

bool TOmEditPicture::BitmapEmpty() {
  Ref<IGrfPicture> p = Picture();
  Ref<TPictureHolder> h = p ? p->Holder() : nullptr;
  return !h || h->IsEmpty() || h->Width() <= 0 || h->Height() <= 0;
}

void TOmEditPicture::ResetMatch() { FPoint.fill(TMapCoordF{}); }

bool TOmEditPicture::AllMatchPointsPlaced() const {
  for (const TMapCoordF& p : FPoint)
    if (!PicPlaced(p)) return false;
  return true;
}

TTransformation TOmEditPicture::MatchTran() const {
  TTransformation t;
  t.Match(FPoint[0], FPoint[2], FPoint[4], FPoint[1], FPoint[3], FPoint[5]);
  return t;
}

// --- properties ----------------------------------------------------------------------------------

void TOmEditPicture::SetMode(TEditPictureMode Value) {
  if (Value == FMode) return;
  FMode = Value;
  ResetMatch();
  RedrawModes();
}

float TOmEditPicture::GetRotation() {
  Ref<IGrfPicture> p = Picture();
  return p ? p->Description().Rotation : 0;
}

void TOmEditPicture::SetRotation(float Value) {
  Ref<IGrfPicture> p = Picture();
  if (!p) return;
  TPictureDescriptionRec d = p->Description();
  d.Rotation = Value;
  p->SetDescription(d);
  Memory("natočit na " + PicAngleText(Value));
  RedrawModes();
}

std::string TOmEditPicture::GetSrcFileName() {
  Ref<IGrfPicture> p = Picture();
  return p ? p->Description().SrcFileName : std::string();
}

float TOmEditPicture::GetWidth() {
  Ref<IGrfPicture> p = Picture();
  return p ? p->Description().Width : 0;
}

void TOmEditPicture::SetWidth(float Value) {
  Ref<IGrfPicture> p = Picture();
  if (!p) return;
  TPictureDescriptionRec d = p->Description();
  d.Width = Value;
  if (FLockAspect && !BitmapEmpty())
    d.Height = static_cast<float>(static_cast<double>(p->Holder()->Height()) * Value / p->Holder()->Width());
  p->SetDescription(d);
  Memory("šířka na " + FormatNumber(Value, 2, false));
  RedrawModes();
}

float TOmEditPicture::GetHeight() {
  Ref<IGrfPicture> p = Picture();
  return p ? p->Description().Height : 0;
}

void TOmEditPicture::SetHeight(float Value) {
  Ref<IGrfPicture> p = Picture();
  if (!p) return;
  TPictureDescriptionRec d = p->Description();
  d.Height = Value;
  if (FLockAspect && !BitmapEmpty())
    d.Width = static_cast<float>(static_cast<double>(p->Holder()->Width()) * Value / p->Holder()->Height());
  p->SetDescription(d);
  Memory("výška na " + FormatNumber(Value, 2, false));
  RedrawModes();
}

float TOmEditPicture::GetSkew() {
  Ref<IGrfPicture> p = Picture();
  return p ? p->Description().Skew : 0;
}

void TOmEditPicture::SetSkew(float Value) {
  Ref<IGrfPicture> p = Picture();
  if (!p) return;
  TPictureDescriptionRec d = p->Description();
  d.Skew = Value;
  p->SetDescription(d);
  Memory("zkosit na " + FormatNumber(static_cast<double>(Value) * 100, 3, false) + "%");
  RedrawModes();
}

void TOmEditPicture::SetLockAspect(bool Value) {
  FLockAspect = Value;
  Ref<IGrfPicture> p = Picture();
  if (Value && p && !p->IsAspect()) {
    p->KeepAspect();
    Memory("zámek rozměrů");
  }
  RedrawModes();
}

bool JpegTruncated(const std::string& Bytes) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(Bytes[i]); };
  if (Bytes.size() < 4 || at(0) != 0xFF || at(1) != 0xD8 || at(2) != 0xFF) return false;
  // Writers may pad the file after the end-of-image marker with zeros or line ends.
  std::size_t n = Bytes.size();
  while (n > 4 && (at(n - 1) == 0x00 || at(n - 1) == '\n' || at(n - 1) == '\r')) --n;
  return !(at(n - 2) == 0xFF && at(n - 1) == 0xD9);
}

bool TOmEditPicture::LoadPicture(const std::string& FileName) {
  Ref<IGrfPicture> p = Picture();
  if (!p) return false;
  std::ifstream in(FileName, std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  // A picture of no pixels is refused before it is taken, so that no aspect lock divides by it.
  Ref<TPictureHolder> loaded(new TPictureHolder());
  if (!in.good() && !in.eof()) bytes.clear();
  if (bytes.empty() || !loaded->LoadFromData(bytes) || loaded->Width() <= 0 || loaded->Height() <= 0) {
    MessageError("Soubor <plaintext>" + FileName + "</plaintext> neobsahuje obrázek, který lze načíst.");
    return false;
  }
  // A JPEG cut short decodes with its lower part grey and no word from the decoder.
  if (JpegTruncated(bytes))
    MessageWarning("Soubor <plaintext>" + FileName + "</plaintext> je poškozený: obrázek JPEG je neúplný, "
                   "jeho spodní část chybí.");
  p->Holder()->LoadFromData(bytes);
  TPictureDescriptionRec d = p->Description();
  d.SrcFileName = std::filesystem::path(FileName).filename().string();
  const double pw = p->Holder()->Width(), ph = p->Holder()->Height();
  if (d.Width == 0 || d.Height == 0) {
    IMapWindow* win = PicActiveWindow();
    Ref<IMapProjection> pr = win ? win->GetProjection() : nullptr;
    const double L = pr ? pr->MapSize(200, muPixel) : 1;
    const double m = std::max(pw, ph);
    d.Width = static_cast<float>(pw * L / m);
    d.Height = static_cast<float>(ph * L / m);
    // Upright on the screen.
    d.Rotation = pr ? -pr->Rotation() : 0;
    d.Skew = 0;
  }
  p->SetDescription(d);
  if (!p->IsAspect() && Confirm && Confirm(KeepAspectKey, "Zachovat poměr stran obrázku?")) p->KeepAspect();
  FLockAspect = p->IsAspect();
  RedrawModes();
  Memory("nahrát obrázek " + FileName);
  return true;
}

// --- the pointer ---------------------------------------------------------------------------------

TEPicMovingMode TOmEditPicture::HitTest(IMapWindow* MapWin, const TMapCoordF& P, bool Shift, std::string& Hint,
                                        int& Index) {
  Index = 0;
  Ref<IGrfPicture> pic = Picture();
  if (!pic) return TEPicMovingMode::mmNone;
  const TMapCoordF origin = pic->Description().Origin;
  if (!PicPlaced(origin)) {
    Hint = "umístit výchozí bod obrázku";
    return TEPicMovingMode::mmCreate;
  }
  if (BitmapEmpty()) {
    Hint = "vyberte soubor s obrázkem";
    return TEPicMovingMode::mmNone;
  }
  const double tolerance = PickTolerance(MapWin);
  const TDynCoordFArray outline = pic->Border();
  if (FMode == epimMatch) {
    for (int i = 0; i < 6; ++i)
      if (PicPlaced(FPoint[static_cast<std::size_t>(i)]) && PicDistance(P, FPoint[static_cast<std::size_t>(i)]) < tolerance) {
        Index = i + 1;
        Hint = MatchMoveHints[i];
        return TEPicMovingMode::mmMatchMove;
      }
    for (int i = 0; i < 6; ++i) {
      if (PicPlaced(FPoint[static_cast<std::size_t>(i)])) continue;
      // A point on the picture is offered only over the picture; a map point anywhere.
      if (i % 2 == 0 && !PointInContour(P, outline)) return TEPicMovingMode::mmNone;
      Index = i + 1;
      Hint = MatchHints[i];
      return TEPicMovingMode::mmMatchCreate;
    }
    const TTransformation fit = MatchTran();
    TDynCoordFArray fitted;
    for (const TMapCoordF& c : outline) fitted.push_back(fit.T(c));
    if (PointInContour(P, fitted)) {
      Hint = "sesouhlasit";
      return TEPicMovingMode::mmMatchAccept;
    }
    return TEPicMovingMode::mmNone;
  }
  if (PicDistance(P, origin) < tolerance) {
    Hint = "posunout střed obrázku";
    return TEPicMovingMode::mmOrigin;
  }
  const int n = static_cast<int>(outline.size());
  for (int i = 0; i < n; ++i)
    if (PicDistance(P, outline[static_cast<std::size_t>(i)]) < tolerance) {
      Index = 2 * i;
      Hint = Shift ? "zešikmit obrázek" : "natáhnout obrázek";
      return Shift ? TEPicMovingMode::mmSkew : TEPicMovingMode::mmDiamond;
    }
  const TDynCoordFArray closed = CloseContour(outline);
  for (int i = 0; i + 1 < static_cast<int>(closed.size()); ++i)
    if (PicDistance(P, PicMiddle(closed[static_cast<std::size_t>(i)], closed[static_cast<std::size_t>(i + 1)])) <
        tolerance) {
      Index = 2 * i + 1;
      Hint = Shift ? "zkosit obrázek" : "natáhnout obrázek";
      return Shift ? TEPicMovingMode::mmSkew : TEPicMovingMode::mmDiamond;
    }
  if (PointInContour(P, outline)) {
    Hint = "posunout obrázek";
    return TEPicMovingMode::mmMove;
  }
  Hint = "natočit obrázek";
  return TEPicMovingMode::mmRotation;
}

void TOmEditPicture::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  if (FMovingMode == TEPicMovingMode::mmNone) {
    FHint.clear();
    int index = 0;
    const TEPicMovingMode hit = HitTest(MapWin, RP, Shift, FHint, index);
    QCursor cursor;
    if (PicHitCursor(hit, index, cursor)) SetMapCursor(cursor, true);
    return;
  }
  M2 = RP;
  Drag(MapWin);
}

void TOmEditPicture::PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  Ref<IGrfAppInterfaceEx> app = AppInterface();
  if (app && !app->AcceptPointingDevice(0, FObj, MapWin ? MapWin->FetchWinID() : -1, RP, Shift ? ssShift : 0)) return;
  if (FMovingMode != TEPicMovingMode::mmNone) return;
  Ref<IGrfPicture> p = Picture();
  if (!p) return;
  int index = 0;
  FHint.clear();
  const TEPicMovingMode hit = HitTest(MapWin, RP, Shift, FHint, index);
  switch (hit) {
    case TEPicMovingMode::mmNone: return;
    case TEPicMovingMode::mmCreate: {
      TPictureDescriptionRec d = p->Description();
      d.Origin = RP;
      p->SetDescription(d);
      PicBeep(btInsertPoint);
      Memory(FHint);
      RedrawModes();
      return;
    }
    case TEPicMovingMode::mmOrigin:
      FMovingMode = hit;
      M1 = M2 = p->Description().Origin;
      return;
    case TEPicMovingMode::mmDiamond:
    case TEPicMovingMode::mmSkew:
    case TEPicMovingMode::mmMatchCreate:
    case TEPicMovingMode::mmMatchMove:
      FMovingMode = hit;
      FMovingIndex = index;
      M1 = M2 = RP;
      return;
    case TEPicMovingMode::mmMove:
    case TEPicMovingMode::mmRotation:
      FMovingMode = hit;
      M1 = M2 = RP;
      return;
    case TEPicMovingMode::mmMatchAccept: FMovingMode = hit; return;
  }
}

void TOmEditPicture::Drag(IMapWindow* MapWin) {
  FTran = TTransformation{};
  Ref<IGrfPicture> p = Picture();
  if (!p) return;
  if (FMode == epimMatch) {
    if (FMovingMode == TEPicMovingMode::mmMatchMove && FMovingIndex >= 1 && FMovingIndex <= 6)
      FPoint[static_cast<std::size_t>(FMovingIndex - 1)] = M2;
    RedrawActiveWindowModes();
    return;
  }
  const TPictureDescriptionRec d = p->Description();
  const TDynCoordFArray outline = p->Border();
  const double tolerance = PickTolerance(MapWin);
  switch (FMovingMode) {
    case TEPicMovingMode::mmOrigin:
    case TEPicMovingMode::mmMove: FTran.Move(M2.Y - M1.Y, M2.X - M1.X); break;
    case TEPicMovingMode::mmDiamond: {
      if (BitmapEmpty() || outline.size() < 4 || d.Height == 0) break;
      const double m = (static_cast<double>(d.Width) / d.Height) /
                       (static_cast<double>(p->Holder()->Width()) / p->Holder()->Height());
      TGripFrame frame{};
      for (std::size_t i = 0; i < 4; ++i) frame[i] = outline[i];
      FTran = GripDragTransform(FMovingIndex, false, 1 / m, m, frame, M1, M2, tolerance, DispatcherTrim());
      break;
    }
    case TEPicMovingMode::mmSkew: {
      if (outline.size() < 4) break;
      TGripFrame frame{};
      for (std::size_t i = 0; i < 4; ++i) frame[i] = outline[i];
      FTran = GripFrameTransform(FMovingIndex, frame, d.Origin, M1, M2, tolerance, DispatcherTrim());
      break;
    }
    case TEPicMovingMode::mmRotation:
      FTran.Rotation(d.Origin, TrimAngle(M1, d.Origin, d.Rotation, M2, tolerance) - d.Rotation);
      break;
    default: break;
  }
  Ref<IGrfObject> preview = StandIn(FTran);
  FPreview = preview;
  RedrawActiveWindowModes();
  const TPictureDescriptionRec shown = QueryInterface<IGrfPicture>(preview)->Description();
  switch (FMovingMode) {
    case TEPicMovingMode::mmOrigin: PicStatus("posunout střed o " + CoordToMetresText(M2 - M1, "dY=%s, dX=%s")); break;
    case TEPicMovingMode::mmMove: PicStatus("posunout o " + CoordToMetresText(M2 - M1, "dY=%s, dX=%s")); break;
    case TEPicMovingMode::mmDiamond:
      PicStatus("šířka na " + DistanceToStr(ObjCoordFormat(), shown.Width) + ", výška na " +
                DistanceToStr(ObjCoordFormat(), shown.Height));
      break;
    case TEPicMovingMode::mmSkew: PicStatus("zkosení na " + FloatToPercent(shown.Skew)); break;
    case TEPicMovingMode::mmRotation: PicStatus("natočit na " + PicAngleText(shown.Rotation)); break;
    default: break;
  }
}

void TOmEditPicture::PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  const TEPicMovingMode dragged = FMovingMode;
  FMovingMode = TEPicMovingMode::mmNone;
  FPreview = nullptr;
  Ref<IGrfAppInterfaceEx> app = AppInterface();
  Ref<IGrfPicture> p = Picture();
  if (!p || (app && !app->AcceptPointingDevice(1, FObj, MapWin ? MapWin->FetchWinID() : -1, RP, Shift ? ssShift : 0))) {
    FTran = TTransformation{};
    RedrawModes();
    return;
  }
  switch (dragged) {
    case TEPicMovingMode::mmOrigin:
    case TEPicMovingMode::mmDiamond:
    case TEPicMovingMode::mmMove:
    case TEPicMovingMode::mmSkew:
    case TEPicMovingMode::mmRotation:
      p->Transformation(FTran);
      FLockAspect = p->IsAspect();
      Memory(FHint);
      RedrawModes();
      break;
    case TEPicMovingMode::mmMatchCreate:
    case TEPicMovingMode::mmMatchMove:
      if (FMovingIndex >= 1 && FMovingIndex <= 6) FPoint[static_cast<std::size_t>(FMovingIndex - 1)] = M2;
      if (dragged == TEPicMovingMode::mmMatchCreate) PicBeep(btInsertPoint);
      Memory(FHint);
      RedrawModes();
      break;
    case TEPicMovingMode::mmMatchAccept: {
      // Picture points on one line give no fit: the picture stays where it is.
      p->Transformation(MatchTran());
      ResetMatch();
      FMode = epimBasic;
      FLockAspect = p->IsAspect();
      PicBeep(btInsertPoint);
      Memory(FHint);
      RedrawModes();
      break;
    }
    default: break;
  }
  FTran = TTransformation{};
}

void TOmEditPicture::SnapTo(IMapWindow* MapWin, const TMapCoordF& RP, TSnapType, const TSnapInfo& SnapInfo) {
  Ref<IGrfPicture> p = Picture();
  if (!p) return;
  Ref<IGrfAppInterfaceEx> app = AppInterface();
  if (app && !app->AcceptSnap(FObj, MapWin ? MapWin->FetchWinID() : -1, SnapInfo, RP)) return;
  if (FMode == epimMatch) {
    if (!AllMatchPointsPlaced()) PointingDeviceDown(MapWin, RP, false);
  } else if (FMovingMode == TEPicMovingMode::mmNone) {
    FMovingMode = TEPicMovingMode::mmOrigin;
    M1 = M2 = p->Description().Origin;
  }
  PointingDeviceMove(MapWin, RP, false);
  PointingDeviceUp(MapWin, RP, false);
}

// --- painting ------------------------------------------------------------------------------------

void TOmEditPicture::DrawArrow(const Ref<IMapCanvas>& MC, const TMapCoordF& From, const TMapCoordF& To) {
  Ref<IMapProjection> pr = MC->Projection();
  const double L = pr ? pr->MapSize(3, muPoint) : 0;
  const double len = std::hypot(To.Y - From.Y, To.X - From.X);
  TDynCoordFArray head;
  if (len > 0 && L > 0) {
    const double uy = (From.Y - To.Y) / len, ux = (From.X - To.X) / len;  // back towards the picture point
    const TMapCoordF base{To.Y + 3 * L * uy, To.X + 3 * L * ux};
    head = {TMapCoordF{base.Y - L * ux, base.X + L * uy}, To, TMapCoordF{base.Y + L * ux, base.X - L * uy}};
  }
  IMCPen* pen = MC->GetPen();
  pen->SetDashStyle(dsSolid);
  for (int pass = 0; pass < 2; ++pass) {
    pen->SetWidth(TMapSize{pass == 0 ? 1.8 : 0.6, muPoint});
    pen->SetColor(pass == 0 ? MC->BkColor() : GripColor(0xFF000000u));
    MC->DrawLine(From, To);
    if (!head.empty()) MC->DrawLine(head);
  }
}

void TOmEditPicture::DrawMatchLabel(const Ref<IMapCanvas>& MC, const TMapCoordF& P, const std::string& Text) {
  MC->DrawPoint(P, GripColor(0xFFFFFFFFu), ptStar, ps7, 1, 1);
  MC->DrawPoint(P, GripColor(0xFF000000u), ptStar, ps7, 0, 0);
  Ref<IMapProjection> pr = MC->Projection();
  IMCFont* font = MC->GetFont();
  font->SetName("Tahoma");
  font->SetHeight(TMapSize{8, muPoint});
  font->SetFillingColor(GripColor(0xFF000000u));
  font->SetOutlineColor(MC->BkColor());
  font->SetOutlineWidth(TMapSize{1.8, muPoint});
  // Upright on the screen.
  MC->DrawString(P, pr ? -pr->Rotation() : 0, 1, 0, Text);
}

void TOmEditPicture::WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) {
  if (!MC) return;
  Ref<IGrfPicture> p = Picture();
  if (!p || !PicPlaced(p->Description().Origin) || BitmapEmpty()) return;
  Ref<IGrfObject> edited = FObj;
  TDynCoordFArray outline;
  if (FMode == epimBasic) {
    // While a drag runs the transformed duplicate stands in for the object.
    if (FPreview && FMovingMode != TEPicMovingMode::mmNone) FObj = FPreview;
  } else if (PicPlaced(FPoint[5])) {
    FObj = StandIn(MatchTran());
  }
  try {
    TOMEdit::WindowPaint(MapWin, MC);
  } catch (...) {
    FObj = edited;
    throw;
  }
  if (Ref<IGrfPicture> shown = Picture()) outline = shown->Border();
  FObj = edited;
  IMCPen* pen = MC->GetPen();
  if (FMode == epimBasic) {
    pen->SetDashStyle(dsDash);
    pen->SetWidth(TMapSize{0.6, muPoint});
    pen->SetColor(GripColor(0xFF2F4F4Fu));
    if (!outline.empty()) MC->DrawPolygon(outline);
    const TDynCoordFArray closed = CloseContour(outline);
    for (std::size_t i = 0; i + 1 < closed.size(); ++i) {
      DrawGrip(MC, closed[i], true);
      DrawGrip(MC, PicMiddle(closed[i], closed[i + 1]), true);
    }
    return;
  }
  if (PicPlaced(FPoint[5]) && !outline.empty()) {
    pen->SetDashStyle(dsSolid);
    pen->SetWidth(TMapSize{1.8, muPoint});
    pen->SetColor(MC->BkColor());
    MC->DrawPolygon(outline);
    pen->SetDashStyle(dsDash);
    pen->SetWidth(TMapSize{0.6, muPoint});
    pen->SetColor(GripColor(0xFF000000u));
    MC->DrawPolygon(outline);
  }
  static const char* const labels[3] = {"1.", "2.", "3."};
  for (int k = 0; k < 3; ++k) {
    const TMapCoordF pic = FPoint[static_cast<std::size_t>(2 * k)], map = FPoint[static_cast<std::size_t>(2 * k + 1)];
    if (PicPlaced(map)) DrawArrow(MC, pic, map);
    if (PicPlaced(pic)) DrawMatchLabel(MC, pic, labels[k]);
  }
}

TMapRectF TOmEditPicture::ActiveRect(float Angle) {
  Ref<IGrfPicture> p = Picture();
  return p ? FObj->Rect(Angle) : TMapRectF{};
}

bool TOmEditPicture::IsActiveRect() {
  Ref<IGrfPicture> p = Picture();
  return p && PicPlaced(p->Description().Origin);
}

TMapCoordF TOmEditPicture::ActiveCoord() {
  Ref<IGrfPicture> p = Picture();
  return p ? p->Description().Origin : TMapCoordF{};
}

// --- confirmation, clipboard, clearing -----------------------------------------------------------

bool TOmEditPicture::CanAccept() { return TOMEdit::CanAccept() && IsActiveRect() && !BitmapEmpty(); }

void TOmEditPicture::Accept() {
  ResetMatch();
  TOMEdit::Accept();
}

void TOmEditPicture::CopySelect(const Ref<IMapObjects>& ClipBoard) {
  if (ClipBoard && FObj) ClipBoard->Add(Ref<IMapObject>(FObj->DuplicateGrf()));
  PicBeep(btDeletePoint);
}

void TOmEditPicture::CutSelect(const Ref<IMapObjects>& ClipBoard) {
  CopySelect(ClipBoard);
  DeleteSelect();
}

void TOmEditPicture::PasteSelect(const Ref<IMapObjects>& ClipBoard) {
  if (!ClipBoard || ClipBoard->Count() == 0) return;
  Ref<IGrfObject> first = QueryInterface<IGrfObject>(ClipBoard->GetObject(0));
  Ref<IGrfPicture> p = Picture();
  if (!first || !p) return;
  if (first->Kind() == 7 && QueryInterface<IGrfPicture>(first)) {
    // The pasted picture replaces the content of the one edited, under its identity.
    Ref<IGrfObject> copy = first->DuplicateGrf();
    copy->SetLayerType(FObj->LayerType());
    copy->SetTable(FObj->Table());
    copy->SetIdt(FObj->Idt());
    FObj = copy;
    UpdateAttributeToolBar();
  } else {
    TPictureDescriptionRec d = p->Description();
    d.Origin = first->Origin();
    p->SetDescription(d);
  }
  Memory("vložit");
  PicBeep(btInsertPoint);
  RedrawModes();
}

void TOmEditPicture::Clear() {
  Ref<IGrfPicture> p = Picture();
  if (!p) return;
  p->Holder()->Clear();
  TPictureDisplay display = p->PictureDisplay();
  display.MonochromeUse = false;
  display.MonochromeColor = 0;
  display.Gamma = 1;
  display.Opacity = 255;
  display.BorderWidth = TMapSize{0, muMeter};
  display.BorderColor = 0;
  display.BorderOpacity = 255;
  p->SetPictureDisplay(display);
  p->SetDescription(TPictureDescriptionRec{});
  Memory("vymazat obrázek");
  PicBeep(btDeletePoint);
  RedrawModes();
  UpdateAttributeToolBar();
}

// --- undo parameters -----------------------------------------------------------------------------

TEditPictureParams ReadEditPictureParams(IMapCfgStorage& Cfg, const std::string& Section) {
  TEditPictureParams p;
  p.Mode = Cfg.ReadInteger(Section, "Mode", epimBasic) == epimMatch ? epimMatch : epimBasic;
  p.LockAspect = Cfg.ReadBool(Section, "LockAspect", true);
  for (int i = 0; i < 6; ++i)
    p.Points[static_cast<std::size_t>(i)] = PointOfText(Cfg.ReadString(Section, "Point" + std::to_string(i), ""));
  return p;
}

void WriteEditPictureParams(IMapCfgStorage& Cfg, const std::string& Section, const TEditPictureParams& Params) {
  Cfg.WriteInteger(Section, "Mode", Params.Mode);
  Cfg.WriteBool(Section, "LockAspect", Params.LockAspect);
  for (int i = 0; i < 6; ++i)
    Cfg.WriteString(Section, "Point" + std::to_string(i), PointText(Params.Points[static_cast<std::size_t>(i)]));
}

void TOmEditPicture::SaveToMemory(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (Cfg) WriteEditPictureParams(*Cfg, Section, TEditPictureParams{FMode, FLockAspect, FPoint});
}

Ref<IGrfObject> TOmEditPicture::StandIn(const TTransformation& T) {
  Ref<IGrfPicture> source = Picture();
  if (!FStandIn || FStandInOf != FObj.get()) {
    FStandIn = FObj->DuplicateGrf();
    FStandInOf = FObj.get();
    ++FStandInsMade;
  }
  if (auto pic = QueryInterface<IGrfPicture>(FStandIn); pic && source) pic->SetDescription(source->Description());
  FStandIn->Transformation(T);
  return FStandIn;
}

void TOmEditPicture::Memory(const std::string& Caption) {
  // The picture changed: the next drag takes a new stand-in.
  FStandIn = nullptr;
  TOMEdit::Memory(Caption);
  while (FMemory.size() > 2 && FMemoryIndex > 1 && UndoBytes() > UndoBudget) {
    FMemory.erase(FMemory.begin());
    --FMemoryIndex;
  }
}

std::size_t TOmEditPicture::UndoBytes() const {
  std::size_t n = 0;
  for (const TOMEditMemoryItem& m : FMemory)
    if (auto p = QueryInterface<IGrfPicture>(m.Obj))
      if (Ref<TPictureHolder> h = p->Holder()) n += h->EncodedSize();
  return n;
}

void TOmEditPicture::LoadFromMemory(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  FStandIn = nullptr;
  if (!Cfg) return;
  const TEditPictureParams p = ReadEditPictureParams(*Cfg, Section);
  FMode = p.Mode;
  FLockAspect = p.LockAspect;
  FPoint = p.Points;
}

void RegisterPictureMode(IMapOMD& Omd) { Omd.RegisterMode(omEditPicture, ModeClass<TOmEditPicture>("TOmEditPicture")); }

}  // namespace korvi
