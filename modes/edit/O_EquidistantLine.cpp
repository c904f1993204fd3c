#include "modes/edit/O_EquidistantLine.h"

#include <QCursor>
#include <QWidget>

#include <cmath>

#include "base/R_Conv.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "mapview/T_MapWindow.h"
#include "modes/O_View.h"
#include "objects/I_ObjServices.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_ObjLine.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr const char* EquidistantCaptions[EquidistantPositionCount] = {"středová", "vlevo", "vpravo", "vlevo a vpravo"};

TDynCoordFArray EquidistantOffset(const TDynCoordFArray& S, double D) { return ParallelLine(S, D, ParallelMaxAngle); }

void EquidistantAdd(TLines& Lines, TDynCoordFArray Line) {
  if (Line.size() >= 2) Lines.push_back(std::move(Line));
}

TLines EquidistantElements(const Ref<IGrfObject>& Obj) {
  if (Ref<IObjLine> l = QueryInterface<IObjLine>(Obj)) return l->Elements();
  if (Ref<IObjArea> a = QueryInterface<IObjArea>(Obj)) return a->Elements();
  return {};
}

Ref<IGrfAppInterfaceEx> EquidistantApp() {
  Ref<ILayerGRF> layer = ObjLayerGrf();
  return layer ? QueryInterface<IGrfAppInterfaceEx>(layer->App()) : nullptr;
}

}  // namespace

const char* EquidistantPositionCaption(int Position) {
  return Position >= 0 && Position < EquidistantPositionCount ? EquidistantCaptions[Position] : "";
}

TEquidistantBuild BuildEquidistant(const TLines& Source, TEquidistantPosition Position, double Distance,
                                   double Width, int NumberOfCopies) {
  TEquidistantBuild b;
  const double d = Distance, w = Width;
  const int n = NumberOfCopies;
  b.Kind = w == 0 ? 2 : 3;
  for (const TDynCoordFArray& s : Source) {
    if (s.size() < 2) continue;
    if (w == 0) {
      switch (Position) {
        case epCenter: EquidistantAdd(b.Moving, s); break;
        case epLeft:
        case epRight: {
          const double sign = Position == epLeft ? 1 : -1;
          EquidistantAdd(b.Moving, EquidistantOffset(s, sign * d));
          for (int j = 1; j <= n; ++j) EquidistantAdd(b.Elements, EquidistantOffset(s, sign * j * d));
          break;
        }
        case epLeftAndRight:
          EquidistantAdd(b.Moving, EquidistantOffset(s, d));
          EquidistantAdd(b.Moving, ReverseCoords(EquidistantOffset(s, -d)));
          for (int j = 1; j <= n; ++j) {
            EquidistantAdd(b.Elements, EquidistantOffset(s, j * d));
            EquidistantAdd(b.Elements, ReverseCoords(EquidistantOffset(s, -j * d)));
          }
          break;
      }
      continue;
    }
    switch (Position) {
      case epCenter:
        EquidistantAdd(b.Elements, PolylineBand(s, -w / 2, w / 2));
        EquidistantAdd(b.Widening, ReverseCoords(EquidistantOffset(s, -w / 2)));
        EquidistantAdd(b.Widening, EquidistantOffset(s, w / 2));
        break;
      case epLeft:
      case epRight: {
        const double sign = Position == epLeft ? 1 : -1;
        EquidistantAdd(b.Moving, EquidistantOffset(s, sign * d));
        EquidistantAdd(b.Widening, EquidistantOffset(s, sign * (w + d)));
        double inner = d, outer = w + d;
        for (int j = 0; j < n; ++j) {
          EquidistantAdd(b.Elements, PolylineBand(s, sign * inner, sign * outer));
          inner = outer + d;
          outer = inner + w;
        }
        break;
      }
      case epLeftAndRight: {
        EquidistantAdd(b.Moving, EquidistantOffset(s, d));
        EquidistantAdd(b.Moving, ReverseCoords(EquidistantOffset(s, -d)));
        EquidistantAdd(b.Widening, EquidistantOffset(s, w + d));
        EquidistantAdd(b.Widening, ReverseCoords(EquidistantOffset(s, -(w + d))));
        double inner = d, outer = w + d;
        for (int j = 0; j < n; ++j) {
          EquidistantAdd(b.Elements, PolylineBand(s, inner, outer));
          EquidistantAdd(b.Elements, PolylineBand(s, -inner, -outer));
          inner = outer + d;
          outer = inner + w;
        }
        break;
      }
    }
  }
  return b;
}

void TOmEquidistantLine::DoOnCreate() {
  FMemory.assign(1, TEquidistantMemoryRec{"", FPosition, FDistance, FWidth, FNumberOfCopies});
  FMemoryIndex = 0;
}

// --- properties ---------------------------------------------------------------------------------

void TOmEquidistantLine::SetSourceObject(const Ref<IGrfObject>& Value) {
  FSourceObject = Value;
  CheckWidth();
  Rebuild();
  RedrawModes();
}

void TOmEquidistantLine::Changed(const std::string& Caption) {
  SaveToMemory(Caption);
  Rebuild();
  RedrawModes();
}

void TOmEquidistantLine::SetPosition(TEquidistantPosition Value) {
  FPosition = Value < EquidistantPositionCount ? Value : epCenter;
  Changed("změnit pozici");
}

void TOmEquidistantLine::SetDistance(double Value) {
  // The side is the position's: a distance is never negative.
  FDistance = std::isfinite(Value) ? std::fabs(Value) : 0;
  Changed("změnit odstup");
}

void TOmEquidistantLine::SetWidth(double Value) {
  FWidth = std::isfinite(Value) ? Value : 0;
  Changed("změnit šířku");
}

void TOmEquidistantLine::SetNumberOfCopies(std::uint8_t Value) {
  FNumberOfCopies = Value;
  Changed("změnit počet kopií");
}

// --- configuration ------------------------------------------------------------------------------

void TOmEquidistantLine::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TOperatingMode::LoadConfiguration(Cfg, Section);
  if (!Cfg) return;
  const int position = Cfg->ReadInteger(Section, "Position", FPosition);
  FPosition = position >= 0 && position < EquidistantPositionCount ? static_cast<TEquidistantPosition>(position) : epCenter;
  const double distance = StrToFloatDot(Cfg->ReadString(Section, "Distance", FloatToStrDot(FDistance, 6)), FDistance);
  FDistance = std::isfinite(distance) ? std::fabs(distance) : 0;
  const double width = StrToFloatDot(Cfg->ReadString(Section, "Width", FloatToStrDot(FWidth, 6)), FWidth);
  FWidth = std::isfinite(width) ? width : 0;
  const int copies = Cfg->ReadInteger(Section, "NumberOfCopies", 1);
  FNumberOfCopies = copies >= 0 && copies <= 255 ? static_cast<std::uint8_t>(copies) : 1;
  // The undo memory starts at the parameters the mode starts with.
  FMemory.assign(1, TEquidistantMemoryRec{"", FPosition, FDistance, FWidth, FNumberOfCopies});
  FMemoryIndex = 0;
}

void TOmEquidistantLine::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TOperatingMode::SaveConfiguration(Cfg, Section);
  if (!Cfg) return;
  Cfg->WriteInteger(Section, "Position", FPosition);
  Cfg->WriteString(Section, "Distance", FloatToStrDot(FDistance, 6));
  Cfg->WriteString(Section, "Width", FloatToStrDot(FWidth, 6));
  Cfg->WriteInteger(Section, "NumberOfCopies", FNumberOfCopies);
}

// --- life ---------------------------------------------------------------------------------------

void TOmEquidistantLine::SignalDeactivate(bool Finished) {
  TOperatingMode::SignalDeactivate(Finished);
  if (Finished && FCallBack) {
    // The owner is told once.
    TModeCallBack back = std::move(FCallBack);
    FCallBack = nullptr;
    back(FAction, FOK, FDestObject);
  }
}

bool TOmEquidistantLine::CanFinish() {
  if (FOK || !CanClear()) return true;
  return MapMsgConfirm("Tvorba/editace\\Přerušení tvorby ekvidistanty", "Přerušit tvorbu ekvidistanty?", false);
}

void TOmEquidistantLine::Accept() {
  if (!FAllowAcceptObject) {
    FOK = true;
    return;
  }
  std::string why;
  Ref<IGrfAppInterfaceEx> app = EquidistantApp();
  if (!app || !FDestObject || app->AcceptChanges(dbaCreate, FDestObject, why)) {
    FOK = true;
    return;
  }
  MessageWarning(why);
  FOK = false;
}

bool TOmEquidistantLine::CanClear() {
  return (FPosition != epCenter && FDistance != 0) || FWidth != 0 || FNumberOfCopies != 1;
}

void TOmEquidistantLine::Clear() {
  FPosition = epCenter;
  FDistance = 0;
  FWidth = 0;
  FNumberOfCopies = 1;
  Changed("vymazat posuny");
}

// --- undo memory --------------------------------------------------------------------------------

void TOmEquidistantLine::SaveToMemory(const std::string& Caption) {
  ++FMemoryIndex;
  FMemory.resize(FMemoryIndex + 1);
  FMemory[FMemoryIndex] = TEquidistantMemoryRec{Caption, FPosition, FDistance, FWidth, FNumberOfCopies};
}

void TOmEquidistantLine::RestoreMemory() {
  const TEquidistantMemoryRec& m = FMemory[FMemoryIndex];
  FPosition = m.Position;
  FDistance = m.Distance;
  FWidth = m.Width;
  FNumberOfCopies = m.NumberOfCopies;
  Rebuild();
  RedrawModes();
}

void TOmEquidistantLine::Undo() {
  if (!CanUndo()) return;
  --FMemoryIndex;
  RestoreMemory();
}

void TOmEquidistantLine::Redo() {
  if (!CanRedo()) return;
  ++FMemoryIndex;
  RestoreMemory();
}

std::string TOmEquidistantLine::UndoCaption() { return CanUndo() ? FMemory[FMemoryIndex].Caption : std::string(); }

std::string TOmEquidistantLine::RedoCaption() {
  return CanRedo() ? FMemory[FMemoryIndex + 1].Caption : std::string();
}

// --- the result ---------------------------------------------------------------------------------

void TOmEquidistantLine::CheckWidth() {
  Ref<IMapOMD> omd = ViewOMD();
  if (!FSourceObject || (omd && omd->GetIsRunning(omEditLine))) {
    FWidth = 0;
    return;
  }
  Ref<IGrfAppInterfaceEx> app = EquidistantApp();
  if (!app) return;
  const int index = app->GetLevelIndex(FSourceObject->Level());
  if (index < 0) return;
  // A level that names its kinds and leaves out areas takes no strips.
  const TDroKinds kinds = app->GetLevelRec(index).Kinds;
  if (kinds != 0 && !KindIn(kinds, 3)) FWidth = 0;
}

void TOmEquidistantLine::Rebuild() {
  FMoving.clear();
  FWidening.clear();
  FDestObject = nullptr;
  if (!FSourceObject) return;
  TLines source = FSourceObject->BasicContour();
  const TGrfKind sourceKind = FSourceObject->Kind();
  if ((sourceKind == 5 || sourceKind == 9) && source.size() > 1) source.resize(1);
  TEquidistantBuild b = BuildEquidistant(source, FPosition, FDistance, FWidth, FNumberOfCopies);
  Ref<IGrfObject> dest = QueryInterface<IGrfObject>(CreateMapObjectByKind(b.Kind));
  if (!dest) return;
  dest->SetLayerType(FSourceObject->LayerType());
  dest->SetTable(FSourceObject->Table());
  dest->SetLevel(FSourceObject->Level());
  dest->SetSpecif(FSourceObject->Specif());
  dest->SetNumber(FSourceObject->Number());
  for (const TGrfAttr& a : FSourceObject->GetAttributes()) dest->SetAttributeByKind(a.Kind, a.Value);
  for (int i = 0; i < FSourceObject->AppDataCount(); ++i) dest->AppDataAdd(FSourceObject->GetAppDataFromIndex(i));
  if (Ref<IObjLineDisplay> line = QueryInterface<IObjLineDisplay>(dest); line && b.Kind == 2) {
    // A copy of an area drawn without its outline would not show as a line.
    TLineDisplayRec d = line->DisplayRec();
    if (d.LineMode == dmNone) {
      d.LineMode = dmStandard;
      line->SetDisplayRec(d);
    }
  }
  if (Ref<IObjLine> l = QueryInterface<IObjLine>(dest))
    l->SetElements(b.Elements);
  else if (Ref<IObjArea> a = QueryInterface<IObjArea>(dest))
    a->SetElements(b.Elements);
  FDestObject = dest;
  FMoving = std::move(b.Moving);
  FWidening = std::move(b.Widening);
}

// --- pointer ------------------------------------------------------------------------------------

TEquidistantAction TOmEquidistantLine::HitTest(IMapWindow* MapWin, const TMapCoordF& P) {
  if (!FDestObject) return eaNone;
  const double t = ViewModeTolerance(MapWin);
  TEquidistantAction hit = eaNone;
  auto scan = [&](const TLines& Lines, TEquidistantAction Action) {
    for (const TDynCoordFArray& l : Lines)
      for (std::size_t i = 1; i < l.size(); ++i)
        if (DistanceToSegment(P, l[i - 1], l[i]) < t) {
          hit = Action;
          FSelAbscissa = TAbscissa{l[i - 1], l[i]};
        }
  };
  scan(FMoving, eaMoving);
  scan(FWidening, eaWidening);
  if (hit != eaNone) {
    FDirection = edLike;
    FStartDistance = FDistance;
    FStartWidth = FWidth;
  }
  return hit;
}

void TOmEquidistantLine::DrawPreview(IMapWindow* MapWin, const TMapCoordF& P) {
  if (!MapWin || !FDestObject) return;
  Ref<IXORCanvas> x = MapWin->GetXorCanvas();
  if (!x) return;
  const bool area = FDestObject->Kind() == 3;
  const TLines elements = EquidistantElements(FDestObject);
  for (const TDynCoordFArray& e : elements) x->DrawLine(e, area);
  // A guide from the pointer to the end of the line it runs along, when the pointer has left it.
  x->SetPenColor(0xFFFF00u);
  const double half = 0.5 * MapWin->GetProjection()->OnePixelSize();
  for (const TDynCoordFArray& e : elements) {
    const std::size_t segments = area ? e.size() : (e.empty() ? 0 : e.size() - 1);
    for (std::size_t i = 0; i < segments; ++i) {
      const TMapCoordF a = e[i], b = e[(i + 1) % e.size()];
      if (DistanceToLine(P, a, b) >= half) continue;
      if (LinesIntersection(TAbscissa{a, b}, FSelAbscissa).NotNull()) continue;
      const bool inside = P.Y >= std::min(a.Y, b.Y) - 0.0001 && P.Y <= std::max(a.Y, b.Y) + 0.0001 &&
                          P.X >= std::min(a.X, b.X) - 0.0001 && P.X <= std::max(a.X, b.X) + 0.0001;
      if (!inside) {
        const double da = std::fabs(P.Y - a.Y) + std::fabs(P.X - a.X);
        const double db = std::fabs(P.Y - b.Y) + std::fabs(P.X - b.X);
        x->DrawLine(P, da < db ? a : b);
      }
      if (QWidget* w = MapWin->Widget()) w->update();
      return;
    }
  }
  if (QWidget* w = MapWin->Widget()) w->update();
}

void TOmEquidistantLine::PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  if (FEquidistantAction != eaNone) return;
  FEquidistantAction = HitTest(MapWin, RP);
  FMemCoord = RP;
  FPreviewShown = false;
}

void TOmEquidistantLine::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  if (FEquidistantAction == eaNone) {
    switch (HitTest(MapWin, RP)) {
      case eaMoving:
        SetMapCursor(ViewModeCursor("CUR_TRANNS"), true);
        FHint = "změnit odstup";
        break;
      case eaWidening:
        SetMapCursor(ViewModeCursor("CUR_TRANWE"), true);
        FHint = "změnit šířku";
        break;
      default:
        SetMapCursor(QCursor(), true);
        FHint.clear();
        break;
    }
    return;
  }
  if (RP == FMemCoord) return;
  // The preview is drawn exclusive-or: the old one goes before the result changes.
  if (FPreviewShown) DrawPreview(MapWin, FMemCoord);
  const double d = SignedDistanceToLine(RP, FSelAbscissa.P1, FSelAbscissa.P2);
  if (FEquidistantAction == eaMoving) {
    switch (FPosition) {
      case epCenter:
        FDistance = d;
        FPosition = d >= 0 ? epLeft : epRight;
        break;
      case epLeft:
        FDistance = FStartDistance + d;
        if (FDistance < 0) {
          // The pointer crossed the source.
          FPosition = epRight;
          FStartDistance = -FStartDistance;
        }
        break;
      case epRight:
        FDistance = FStartDistance - d;
        if (FDistance < 0) {
          FPosition = epLeft;
          FStartDistance = -FStartDistance;
        }
        break;
      case epLeftAndRight: FDistance = FStartDistance + d; break;
    }
    FDistance = std::fabs(FDistance);
  } else {
    switch (FPosition) {
      case epCenter: FWidth = FStartWidth + 2 * d; break;
      case epLeft: FWidth = std::max(0.0, FStartWidth + d); break;
      case epRight: FWidth = std::max(0.0, FStartWidth - d); break;
      case epLeftAndRight: {
        const double w = FStartWidth + d;
        FWidth = (w < 0 && FStartWidth > 0) || (w > 0 && FStartWidth < 0) ? 0 : std::fabs(w);
        break;
      }
    }
  }
  Rebuild();
  DrawPreview(MapWin, RP);
  FPreviewShown = true;
  FMemCoord = RP;
}

void TOmEquidistantLine::PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF&, bool) {
  if (FEquidistantAction == eaNone) return;
  if (FPreviewShown) DrawPreview(MapWin, FMemCoord);
  FPreviewShown = false;
  const bool moving = FEquidistantAction == eaMoving;
  const double pixel = MapWin ? MapWin->GetProjection()->OnePixelSize() : 0;
  if (moving && FDistance < 0.5 * pixel) {
    FDistance = 0;
    if (FWidth == 0) FPosition = epCenter;
  }
  FEquidistantAction = eaNone;
  Changed(moving ? "změnit odstup" : "změnit šířku");
}

// --- painting -----------------------------------------------------------------------------------

void TOmEquidistantLine::WindowPaint(IMapWindow*, const Ref<IMapCanvas>& MC) {
  if (!MC || !FDestObject) return;
  TGrfDrawCfg cfg;
  if (Ref<ILayerGRF> layer = ObjLayerGrf()) {
    layer->GetDrawCfg(FDestObject->SharingName(), FDestObject->Table(), cfg);
    FDestObject->Draw(MC.get(), cfg, dmNormal);
  } else {
    FDestObject->Draw(MC.get(), dmNormal);
  }
  IMCPen* pen = MC->GetPen();
  pen->SetDashStyle(dsSolid);
  pen->SetWidth(TMapSize{0.6, muPoint});
  pen->SetColor(0xFF0000FFu);
  pen->SetStartCap(lcNone);
  pen->SetEndCap(lcNone);
  const bool area = FDestObject->Kind() == 3;
  for (const TDynCoordFArray& e : EquidistantElements(FDestObject)) {
    if (e.empty()) continue;
    if (area)
      MC->DrawPolygon(e);
    else
      MC->DrawLine(e);
    MC->DrawPoints(e, 0xFFFF0000u, ptFullRect, ps3, 0, 0);
    MC->DrawPoint(e.front(), 0xFFFF0000u, ptFullRect, ps5, 0, 0);
  }
}

void RegisterEquidistantMode(IMapOMD& Omd) {
  Omd.RegisterMode(omEquidistantLine, ModeClass<TOmEquidistantLine>("TOmEquidistantLine"));
}

}  // namespace korvi
