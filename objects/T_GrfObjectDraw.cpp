// Drawing of graphic objects (the frame of every draw call, labels, cross-outs and the helpers of
// the kinds), their information lines and the geometry that the base gives every kind.
#include <cmath>
#include <cstring>

#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "base/R_Polyline.h"
#include "base/R_Strings.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasGroup.h"
#include "mapview/T_MapCanvasOutline.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_GrfObject.h"
#include "base/R_AreaQuery.h"
#include "rtl/DateTime.h"

namespace korvi {

namespace {
const TMCLineCapZoom StdCapZoom{lcwStandard, lchStandard};

bool IsHighlightMode(TDrawMode Mode) { return Mode == dmIdent || Mode == dmLocated || Mode == dmSelect; }
}  // namespace

THighLightedCfg TGrfObject::HighLight(TDrawMode Mode) {
  Ref<IPaintMgr> paint = ObjPaint();
  if (!paint) return THighLightedCfg{};
  switch (Mode) {
    case dmIdent: return paint->DisplayIdent();
    case dmLocated: return paint->DisplayLocalization();
    case dmSelect: return paint->DisplaySelected();
    default: return THighLightedCfg{};
  }
}

void TGrfObject::GetDrawCfg(TGrfDrawCfg& Cfg) {
  Cfg = EmptyGrfDrawCfg();
  if (FLayerType == ltNone) return;
  if (Ref<ILayerMgr> layers = ObjLayerMgr())
    if (Ref<ILayerComm> layer = layers->GetLayer(FLayerType)) layer->GetDrawCfg(FSharingName, FTable, Cfg);
}

void TGrfObject::Draw(IMapCanvas* MC, TDrawMode Mode) {
  TGrfDrawCfg cfg;
  GetDrawCfg(cfg);
  Draw(MC, cfg, Mode);
}

void TGrfObject::Draw(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) {
  if (!MC || !CheckObjInterfaces("TGrfObject.Draw", cmiPaint | cmiGrfCache)) return;
  if (IsHighlightMode(Mode) && !HighLight(Mode).Use) Mode = dmNormal;
  IMapCanvasWindow* window = FDefinition == gdObject ? MC->AsWindow() : nullptr;
  if (window) {
    std::string name;
    if (FLayerType == ltSgf)
      name = JoinWithSeparator(FSharingName, FTable.TableName, "\\");
    else if (FLayerType == ltSap)
      name = JoinWithSeparator(FTable.DatabaseName, FTable.TableName, "\\");
    else
      name = FTable.TableName;
    if (Mode == dmNormal)
      window->ObjectBegin(FLayerType, name, FIdt, Origin());
    else if (Mode == dmErase)
      window->ObjectErase(FLayerType, name, FIdt);
  }
  if (FBodyDraw) {
    DrawBody(MC, Cfg, Mode);
    DrawCrossOut(MC, Cfg, Mode);
  }
  if (FLabelDraw && FDefinition == gdObject) DrawLabel(MC, Cfg, Mode);
  if (window && (Mode == dmNormal || Mode == dmErase)) window->ObjectEnd();
}

void TGrfObject::DrawLabel(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) {
  const TGrfKind k = Kind();
  if (!(k == 1 || k == 2 || k == 3 || k == 5 || k == 7 || k == 8 || k == 9)) return;
  const TGrfLabel label = LabelOf(Cfg.LabelTheme);
  if (!label.Show) return;
  std::string text = label.Text;
  if (FLayerType == ltGrf)
    if (Ref<ILayerGRF> grf = ObjLayerGrf())
      if (Ref<IGrfAppInterface> app = grf->App()) app->BeforeLabelPaint(Ref<IGrfObject>(this), Cfg, text);
  if (text.empty()) return;
  std::string styleName;
  TTextCfg t = LabelLook(Cfg, styleName);
  if (Cfg.Obj.Monostyle.Use) {
    const TOwnAttribs& own = Cfg.Obj.Monostyle.OwnAttribs;
    if (own.UseOutlineColor) t.Color = own.OutlineColor;
    if (own.UseOutlineOpacity) t.Opacity = own.OutlineOpacity;
  }
  TMapSize height;
  ResolveSize(MC, Cfg, height, 0, t.Height);
  TARGB fill = 0;
  switch (Mode) {
    case dmNormal:
    case dmPrint: fill = ResolveColour(MC, Cfg, 2, !styleName.empty(), t.Opacity, t.Color); break;
    case dmErase: fill = MC->BkColor(); break;
    case dmMask: fill = 0xFF000000u; break;
    default: fill = HighLight(Mode).OutlineColor; break;
  }
  MC->GetFont()->Assign(t.FontName, height, t.FontStyles, t.Justification, TMapSize{0, muMeter},
                        0x00FFFFFFu, fill);
  const float angle = ApplyRotationMode(MC, t.Rotation, label.Rotation);
  // An area's label not placed by the label mode stands at its representative inner point, not
  // at the centre of its extent, where an area around another would put both labels; a line's
  // label stands on the line.
  TMapCoordF p = Origin() + label.Move;
  if (label.Move.Y == 0 && label.Move.X == 0) {
    if (k == 3 || k == 5) p = AreaLabelAt();
    else if (k == 2) p = LineLabelAt();
  }
  Ref<IMapProjection> pr = MC->Projection();
  const double dy = pr->MapSize(t.MoveY, t.Height.Units);
  const double dx = pr->MapSize(t.MoveX, t.Height.Units);
  TTransformation tr;
  tr.Rotation(p, -angle);
  tr.Move(dy, dx);
  tr.Rotation(p, angle);
  TMapCoordF at = tr.T(p);
  // A label at its automatic place gives way to the labels drawn before it: it moves up or down
  // by its height to where it covers none, and is left out where it finds no room. A label the
  // user placed stays where it was put.
  auto* window = Mode == dmNormal ? MC->AsWindow() : nullptr;
  if (window && label.Move.Y == 0 && label.Move.X == 0) {
    const double w = MC->StringWidth(text), h = MC->StringHeight(text);
    const QPointF c = pr->TransformR2WF(at);
    double left = c.x(), top = c.y();
    if (t.Justification.Horz == jhCenter) left -= w / 2;
    else if (t.Justification.Horz == jhRight) left -= w;
    if (t.Justification.Vert == jvCenter) top -= h / 2;
    else if (t.Justification.Vert == jvBaseLine) top -= h * 0.8;
    else if (t.Justification.Vert == jvBottom) top -= h;
    bool placed = false;
    for (const double shift : {0.0, 1.0, -1.0, 2.0, -2.0}) {
      if (!window->LabelRoom(QRectF(left, top + shift * h, w, h))) continue;
      at = pr->TransformWF2R(QPointF(c.x(), c.y() + shift * h));
      placed = true;
      break;
    }
    if (!placed) return;
  }
  MC->DrawString(at, angle, 1.0f, 0.0f, text);
}

TMapCoordF TGrfObject::AreaLabelAt() {
  const TLines contours = BasicContour();
  if (contours.empty()) return Origin();
  TMapCoordF at;
  try {
    AreaLabelPoint(contours, 20, at);
  } catch (const std::exception&) {
    return Origin();  // contours the sweep cannot pair: the label stays where it was
  }
  return std::fabs(at.Y) < 0.0001 && std::fabs(at.X) < 0.0001 ? Origin() : at;
}

TMapCoordF TGrfObject::LineLabelAt() {
  const TLines lines = BasicContour();
  const TDynCoordFArray* longest = nullptr;
  double length = 0;
  for (const auto& l : lines) {
    const double d = l.size() < 2 ? 0 : PolylineLength(l);
    if (d > length) {
      length = d;
      longest = &l;
    }
  }
  if (!longest || !(length > 0) || !std::isfinite(length)) return Origin();
  TMapCoordF at = Origin();
  // A piece longer than the line: the whole polyline is the one piece, so one place comes back.
  LinesLabelPosition(TLines{*longest}, [&](const TMapCoordF& P, float, double) { at = P; }, 2 * length);
  return at;
}

void TGrfObject::DrawCrossOut(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) {
  TCrossOut c = FCrossOut;
  std::string styleName;
  StyleApplyCrossOut(Cfg, styleName, c);
  if (c.Kind == ckNone) return;
  IMCPen* pen = MC->GetPen();
  TMapSize width;
  ResolveSize(MC, Cfg, width, 1, c.LineWidth);
  switch (Mode) {
    case dmNormal:
    case dmPrint:
    case dmMask:
      pen->Assign(dsSolid, width, ResolveColour(MC, Cfg, 0, !styleName.empty(), c.LineOpacity, c.LineColor),
                  lcNone, lcwStandard, lchStandard, lcsCenter, lcNone, lcwStandard, lchStandard, lcsCenter,
                  dcFlat);
      break;
    case dmErase:
      pen->Assign(dsSolid, width, MC->BkColor(), lcNone, lcwStandard, lchStandard, lcsCenter, lcNone,
                  lcwStandard, lchStandard, lcsCenter, dcFlat);
      break;
    default: ModePen(pen, Mode); break;
  }
  const TMapRectF r = MapRectScale(CrossOutRect(MC->Projection(), Cfg), 1.2);
  DrawCrossOutMark(MC, c.Kind, c.LineWidth, r);
}

void TGrfObject::DrawCrossOutMark(IMapCanvas* MC, TCrossKind Kind, const TMapSize& LineWidth,
                                  const TMapRectF& R) {
  const TDynCoordFArray corners = MapRectToPolygon(R);
  if (corners.size() < 4) return;
  const TMapCoordF A = corners[0], B = corners[1], C = corners[2], D = corners[3];
  const double d = 1.5 * MC->Projection()->MapSize(LineWidth);
  auto pair = [&](const TMapCoordF& P, const TMapCoordF& Q) {
    const double len = CoordDistance(P, Q);
    MC->DrawLine(CoordAlongSegment(P, Q, 0, d), CoordAlongSegment(P, Q, len, d));
    MC->DrawLine(CoordAlongSegment(P, Q, 0, -d), CoordAlongSegment(P, Q, len, -d));
  };
  switch (Kind) {
    case ckSimpleUp: MC->DrawLine(A, C); break;
    case ckSimpleDown: MC->DrawLine(B, D); break;
    case ckCross:
      MC->DrawLine(A, C);
      MC->DrawLine(B, D);
      break;
    case ckDoubleUp: pair(A, C); break;
    case ckDoubleDown: pair(B, D); break;
    case ckDoubleCross:
      pair(A, C);
      pair(B, D);
      break;
    default: break;
  }
}

TARGB TGrfObject::ResolveColour(IMapCanvas* MC, const TGrfDrawCfg& Cfg, int ColourKind,
                                bool UseStylesPalette, TOpacity Opacity, TPaletteColor Color) {
  // The configuration holds its palettes for the whole drawing: a plain pointer picks one without
  // the reference count's two atomic steps, which every colour of every object paid.
  IObjPalette* palette;
  if (UseStylesPalette)
    palette = Cfg.StylesPalette.get();
  else if (ColourKind == 1 || ColourKind == 4)
    palette = Cfg.FillingPalette ? Cfg.FillingPalette.get() : Cfg.Palette.get();
  else if (ColourKind == 2)
    palette = Cfg.Palette.get();
  else
    palette = Cfg.OutlinePalette ? Cfg.OutlinePalette.get() : Cfg.Palette.get();
  if (Cfg.Obj.Monostyle.Use) {
    const TOwnAttribs& own = Cfg.Obj.Monostyle.OwnAttribs;
    bool filling = ColourKind == 1 || (ColourKind == 4 && own.TextAdaptation == taOutline);
    if (filling) {
      if (own.UseFillingColor) {
        palette = Cfg.Palette.get();
        Color = own.FillingColor;
      }
      if (own.UseFillingOpacity) Opacity = own.FillingOpacity;
    } else {
      if (own.UseOutlineColor) {
        palette = Cfg.Palette.get();
        Color = own.OutlineColor;
      }
      if (own.UseOutlineOpacity) Opacity = own.OutlineOpacity;
    }
  }
  if (palette && Color < palette->ColorCount()) return ColorSetAlpha(palette->GetColor(Color), Opacity);
  return MC->ErrorColor();
}

void TGrfObject::ResolveSize(IMapCanvas*, const TGrfDrawCfg& Cfg, TMapSize& Result, int SizeKind,
                             const TMapSize& Size) {
  Result = Size;
  const TGrfMonostyleRec& mono = Cfg.Obj.Monostyle;
  switch (SizeKind) {
    case 1:
      if (mono.Use && mono.OwnAttribs.UseOutlineWidth) Result = mono.OwnAttribs.OutlineWidth;
      Result.Size *= Cfg.Obj.LineZoom;
      break;
    case 2: Result.Size *= Cfg.Obj.HatchZoom; break;
    case 3:
      if (mono.Use && mono.OwnAttribs.UseOutlineWidth)
        Result = mono.OwnAttribs.TextAdaptation == taNormal ? TMapSize{0, muMeter} : mono.OwnAttribs.OutlineWidth;
      Result.Size *= Cfg.Obj.LineZoom;
      break;
    default: break;
  }
}

void TGrfObject::ModePen(IMCPen* Pen, TDrawMode Mode) {
  if (IsHighlightMode(Mode)) {
    const THighLightedCfg h = HighLight(Mode);
    Pen->Assign(h.OutlineDashStyle, h.OutlineWidth, h.OutlineColor, lcNone, lcwStandard, lchStandard,
                lcsCenter, lcNone, lcwStandard, lchStandard, lcsCenter, dcFlat);
  }
  Pen->SetDashCap(dcTriangle);
}

void TGrfObject::ModeBrush(IMCBrush* Brush, TDrawMode Mode) {
  if (IsHighlightMode(Mode)) Brush->AssignSolid(HighLight(Mode).FillingColor);
}

TMapRectF TGrfObject::DrawLimitRect(IMapCanvas* MC) {
  // Every line and area of a drawing asks for it under the same projection: the limit of the
  // last bounding rectangle is kept for the thread and made anew when the rectangle differs in
  // any bit (another view, another canvas).
  struct TKept {
    bool Valid = false;
    TMapRectF Bounds, Limit;
  };
  thread_local TKept kept;
  const TMapRectF b = MC->Projection()->BoundingRect();
  if (!kept.Valid || std::memcmp(&b.P1, &kept.Bounds.P1, sizeof b.P1) != 0 ||
      std::memcmp(&b.P2, &kept.Bounds.P2, sizeof b.P2) != 0 ||
      std::memcmp(&b.Angle, &kept.Bounds.Angle, sizeof b.Angle) != 0) {
    kept.Bounds = b;
    kept.Limit = MapRectScale(b, 2);
    kept.Valid = true;
  }
  return kept.Limit;
}

bool TGrfObject::PartsWithinLimit(const TLines& Parts, const TMapRectF& Limit, std::size_t MinPoints) {
  for (const auto& part : Parts) {
    if (part.size() < MinPoints) return false;
    for (const TMapCoordF& p : part)
      if (!(p.X >= Limit.P1.X && p.Y >= Limit.P1.Y && p.X <= Limit.P2.X && p.Y <= Limit.P2.Y)) return false;
  }
  return true;
}

std::string TGrfObject::PointText(const TMapCoordF& P) {
  TMapCoordF q = P;
  if (FDefinition == gdPointDef || FDefinition == gdLineDef || FDefinition == gdHatchDef)
    q = OffsetCoord(q, -1000000, -1000000);
  return CoordToText(q, ObjCoordFormat(), "[%s, %s]");
}

void TGrfObject::DefDrawCfg(const TGrfDrawCfg& Cfg, const TOwnAttribs& OwnAttribs, TGrfDrawCfg& DefCfg,
                            const TJivFullName& DefTable, bool UseStylesPalette) {
  DefCfg = Cfg;
  DefCfg.Table = DefTable;
  Ref<IObjPalette> own = UseStylesPalette ? Cfg.StylesPalette : Cfg.Palette;
  Ref<IObjPalette> defPalette;
  if (!OwnAttribs.UseOutlineColor || !OwnAttribs.UseFillingColor)
    if (Ref<IGRFCache> cache = ObjGrfCache())
      defPalette = QueryInterface<IObjPalette>(cache->CreateDefinition(FLayerType, DefTable, 130));
  DefCfg.OutlinePalette = OwnAttribs.UseOutlineColor ? own : defPalette;
  DefCfg.FillingPalette = OwnAttribs.UseFillingColor ? own : defPalette;
}

// ---------------------------------------------------------------------------------------------
// Information lines

void TGrfObject::HeadInfo(TStringList& Lines) {
  Lines.Add("Druh: " + GrfKindName(Kind()));
  Lines.Add("Vrstva: " + std::to_string(FIdt.Level));
  Lines.Add("Specif: " + std::to_string(FIdt.Specif));
  Lines.Add("Číslo: " + std::to_string(FIdt.Number));
  Lines.Add("");
  Lines.Add(Format("Verze: %d.%d", static_cast<int>(FVersion.Major), static_cast<int>(FVersion.Minor)));
  const TMapRectF r = Rect(0);
  const TCoordFormat cf = ObjCoordFormat();
  Lines.Add("Meze: " + CoordToText(r.P1, cf, "[%s, %s]") + " - " + CoordToText(r.P2, cf, "[%s, %s]"));
  Ref<IMapObjServices> s = ObjServices();
  Ref<ISysAdminMgr> admin = s ? s->SysAdmin() : nullptr;
  Lines.Add("Datum založení: " + DateTimeToStr(FHistory.CreationTime));
  if (admin)
    Lines.Add("Založil: " + admin->GetUserName(FHistory.CreationUser));
  else
    Lines.Add("Založil uživatel č.: " + std::to_string(FHistory.CreationUser));
  Lines.Add("Datum aktualizace: " + DateTimeToStr(FHistory.UpdateTime));
  if (admin)
    Lines.Add("Aktualizoval: " + admin->GetUserName(FHistory.UpdateUser));
  else
    Lines.Add("Aktualizoval uživatel č.: " + std::to_string(FHistory.UpdateUser));
  if (FExpireTime < GrfExpireNever) Lines.Add("Vypršení platnosti: " + DateTimeToStr(FExpireTime));
  if (FStore1 != 0) Lines.Add("Rezerva 1: " + std::to_string(FStore1));
  if (FStore2 != 0) Lines.Add("Rezerva 2: " + std::to_string(FStore2));
  // Measured without dropping the object's default labels.
  std::vector<std::uint8_t> dyn;
  TGrfWriter w(dyn);
  try {
    WriteDyn(w, false);
  } catch (const std::exception& e) {
    WriteLog(mtErr, ClassName() + ".Info: " + e.what());
  }
  Lines.Add("Velikost proměnné části: " + std::to_string(dyn.size()) + " B");
  Lines.Add("");
}

void TGrfObject::Info(TStringList& Lines, bool HeadInfoWanted) {
  Lines.BeginUpdate();
  struct TEnd {
    TStringList& L;
    ~TEnd() { L.EndUpdate(); }
  } end{Lines};
  if (FDefinition == gdStyle) {
    InfoDisplay(Lines);
    return;
  }
  if (HeadInfoWanted) HeadInfo(Lines);
  const TCoordFormat cf = ObjCoordFormat();
  (void)cf;
  for (int tag = gtStyles; tag <= gtEnd; ++tag) {
    if (!EntityExist(static_cast<std::uint8_t>(tag))) continue;
    bool section = true;
    switch (tag) {
      case gtStyles:
        Lines.Add("<b>Styly</b>");
        for (const auto& s : FStyles) Lines.Add(std::to_string(s.Theme) + ": " + s.Style);
        break;
      case gtDisplay:
        Lines.Add("<b>Zobrazovací atributy</b>");
        InfoDisplay(Lines);
        break;
      case gtDescription:
        Lines.Add("<b>Atributy tvaru</b>");
        InfoDescription(Lines);
        break;
      case gtExtDb: {
        Lines.Add("<b>Tabulka připojených databází</b>");
        Lines.Add("Počet: " + std::to_string(FTableExtDb.size()));
        int n = 0;
        for (const auto& t : FTableExtDb) Lines.Add(std::to_string(++n) + ". " + t);
        break;
      }
      case gtLabels:
        Lines.Add("<b>Popisky</b>");
        for (const auto& l : FLabels) {
          Lines.Add(std::to_string(l.Theme) + ": Text: " + l.Text);
          Lines.Add("  Posun Y: " + FloatToStrDot(l.Move.Y, 3) + " m");
          Lines.Add("  Posun X: " + FloatToStrDot(l.Move.X, 3) + " m");
          Lines.Add("  Rotace: " + AngleToStr(afDeg, 1, true, l.Rotation));
          Lines.Add("  Zobrazovat: " + BoolToText(l.Show));
        }
        break;
      case gtAppData: {
        Lines.Add("<b>Aplikační data</b>");
        int n = 0;
        for (const auto& a : FAppData) Lines.Add(std::to_string(++n) + ". " + a);
        break;
      }
      case gtGid:
        Lines.Add("<b>Grafický identifikátor</b>");
        Lines.Add(std::to_string(FGid));
        break;
      case gtLabelDisplay: {
        static const char* const rotations[] = {"podle natočení objektu",
                                                "natočené podle objektu / nenatočené vodorovně",
                                                "vodorovně podle výřezu"};
        const TTextCfg& t = FLabelDisplay;
        const TMapSize moveY{t.MoveY, t.Height.Units}, moveX{t.MoveX, t.Height.Units};
        Lines.Add("<b>Zobrazovací atributy popisky</b>");
        Lines.Add("Font: " + t.FontName);
        Lines.Add("Výška písma: " + SizeToText(t.Height));
        Lines.Add("Styl: " + FontStylesToText(t.FontStyles));
        Lines.Add("Zarovnání středu k: " + JustificationToText(t.Justification));
        Lines.Add(std::string("Natočení: ") + (t.Rotation <= srNone ? rotations[t.Rotation] : ""));
        Lines.Add("Posun doleva: " + SizeToText(moveY));
        Lines.Add("Posun dolů: " + SizeToText(moveX));
        Lines.Add("Barva: " + std::to_string(t.Color));
        Lines.Add("Krytí: " + OpacityText(t.Opacity));
        break;
      }
      case gtIdtHistory: {
        Lines.Add("");
        Lines.Add("<b>Historie identifikátoru</b>");
        std::string all;
        for (const auto& i : FIdtHistory) all = JoinWithSeparator(all, GrfIdtText(i), ", ");
        Lines.Add(all);
        break;
      }
      case gtCrossOut:
        Lines.Add("<b>Přeškrtnutí</b>");
        Lines.Add("  Druh: " + std::string(FCrossOut.Kind < CrossKindCaptions.size() ? CrossKindCaptions[FCrossOut.Kind] : ""));
        Lines.Add("  Tloušťka čáry: " + SizeToText(FCrossOut.LineWidth));
        Lines.Add("  Barva čáry: " + std::to_string(FCrossOut.LineColor));
        Lines.Add("  Krytí: " + OpacityText(FCrossOut.LineOpacity));
        break;
      default: section = false; break;
    }
    if (section) Lines.Add("");
  }
}

// ---------------------------------------------------------------------------------------------
// Geometry

void TGrfObject::Transformation(const TTransformation& Tran) {
  const TMapCoordF o = Origin();
  const TMapCoordF to = Tran.T(o);
  const float turn = Tran.Angle();
  for (auto& l : FLabels) {
    l.Move = Tran.T(o + l.Move) - to;
    if (std::fabs(l.Rotation) > 0.0001f) l.Rotation += turn;
  }
}

namespace {
Ref<TMapCanvasOutline> OutlineCanvas(const Ref<IMapProjection>& Projection) {
  Ref<TMapCanvasOutline> mc(new TMapCanvasOutline(Projection ? Projection->ClientWidth() : 0,
                                                  Projection ? Projection->ClientHeight() : 0));
  if (Projection) mc->Projection()->SetProjection(Projection);
  return mc;
}
}  // namespace

TLines TGrfObject::Contour(const Ref<IMapProjection>& Projection) {
  TGrfDrawCfg cfg;
  GetDrawCfg(cfg);
  return Contour(Projection, cfg);
}

TLines TGrfObject::Contour(const Ref<IMapProjection>& Projection, const TGrfDrawCfg& Cfg) {
  Ref<TMapCanvasOutline> mc = OutlineCanvas(Projection);
  DrawBody(mc.get(), Cfg, dmNormal);
  return mc->Lines();
}

TMapRectF TGrfObject::ContourRect(const Ref<IMapProjection>& Projection, const TGrfDrawCfg& Cfg, double Angle) {
  return LinesRect(Contour(Projection, Cfg), static_cast<float>(Angle));
}

double TGrfObject::ContourArea(const Ref<IMapProjection>& Projection) {
  TGrfDrawCfg cfg;
  GetDrawCfg(cfg);
  Ref<TMapCanvasOutline> mc = OutlineCanvas(Projection);
  DrawBody(mc.get(), cfg, dmNormal);
  return mc->Area();
}

TGrfObjectList TGrfObject::ContourObjects(const Ref<IMapProjection>& Projection, bool BodyDrawWanted,
                                          bool LabelDrawWanted) {
  TGrfDrawCfg cfg;
  GetDrawCfg(cfg);
  const TPalette palette = cfg.Palette ? cfg.Palette->Colors() : TPalette{};
  Ref<TMapCanvasGroup> mc(new TMapCanvasGroup(cfg.Table.TableName, palette, FIdt.Level, true, true,
                                              RegisteredGrfObjectFactory()));
  if (Projection) {
    mc->Projection()->SetClientWidth(Projection->ClientWidth());
    mc->Projection()->SetClientHeight(Projection->ClientHeight());
    mc->Projection()->SetProjection(Projection);
  }
  if (BodyDrawWanted) {
    DrawBody(mc.get(), cfg, dmNormal);
    DrawCrossOut(mc.get(), cfg, dmNormal);
  }
  if (LabelDrawWanted) DrawLabel(mc.get(), cfg, dmNormal);
  TGrfObjectList result;
  for (const auto& o : mc->Objects())
    if (Ref<IGrfObject> g = QueryInterface<IGrfObject>(o)) result.push_back(g);
  return result;
}

TMapRectF TGrfObject::CrossOutRect(const Ref<IMapProjection>& Projection, const TGrfDrawCfg& Cfg) {
  const TLines l = Contour(Projection, Cfg);
  double best = 1e32;
  int bestAngle = 0;
  TMapRectF result = LinesRect(l, 0);
  auto test = [&](double degrees) {
    const float angle = static_cast<float>(degrees * Pi / 180.0);
    const TMapRectF r = LinesRect(l, angle);
    const TMapRectF back = MapRectRotate(r, MapRectCentre(r), 0);
    const double width = std::fabs(back.P2.X - back.P1.X);
    if (width < best) {
      best = width;
      result = r;
      return true;
    }
    return false;
  };
  for (int i = 0; i <= 17; ++i)
    if (test(i * 10.0)) bestAngle = i * 10;
  const int coarse = bestAngle;
  for (int j = 0; j <= 18; ++j) test(coarse + j - 9.0);
  return result;
}

}  // namespace korvi
