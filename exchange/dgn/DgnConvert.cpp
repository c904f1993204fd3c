#include "exchange/dgn/DgnConvert.h"

#include <cmath>
#include <numbers>

#include "base/R_Curves.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "exchange/dgn/DgnElements2d.h"
#include "objects/T_ObjArc.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjEllipse.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_ObjText.h"
#include "objects/nonvisual/T_ObjPointDef.h"
#include "objects/T_PileElement.h"
#include "mapview/T_MapProjection.h"

namespace korvi {

namespace {

struct tSymbology {
  TMCDashStyle Style;
  TMapSize Width;
  std::uint8_t Color;
};

tSymbology SymbologyOf(const tDgnDisplayElement& E) {
  const tDisplaySymbology& s = E.DisplayHdr().Symbology;
  return {GetGrfLineStyle(s.LineStyle), GetGrfLineWidth(s.LineWidth), s.Color};
}

TDynCoordFArray MapCoords(const tDgnSettings& S, const tDgnPoints& Points) {
  TDynCoordFArray r;
  r.reserve(Points.size());
  for (const auto& p : Points) r.push_back(S.ConvertToMapCoord(p));
  return r;
}

// Lines of every kind take the element's style, weight and colour: what the file shows.
Ref<IGrfObject> LineOf(const tDgnDisplayElement& E, const TDynCoordFArray& Coords, bool Check) {
  auto* l = new TObjLine();
  Ref<IGrfObject> r(l);
  l->SetLevel(E.Level());
  TLineDisplayRec d = l->DisplayRec();
  const tSymbology s = SymbologyOf(E);
  d.LineDashStyle = s.Style;
  d.LineWidth = s.Width;
  d.LineColor = s.Color;
  d.LineMode = dmStandard;
  d.LineOpacity = 255;
  l->SetDisplayRec(d);
  l->ElementAdd(Coords);
  if (Check && !l->Correct()) return nullptr;
  return r;
}

// The outline from the symbology; a fill linkage fills it, and a solid outline in the filling's
// colour is left out.
TAreaDisplayRec AreaDisplayOf(const tDgnDisplayElement& E, TAreaDisplayRec d) {
  const tSymbology s = SymbologyOf(E);
  d.OutlineDashStyle = s.Style;
  d.OutlineWidth = s.Width;
  d.OutlineColor = s.Color;
  if (E.Attributes().FillArea()) {
    d.FillingMode = dmStandard;
    d.FillingFgColor = E.Attributes().FillColor();
    if (d.OutlineDashStyle == dsSolid && d.OutlineColor == d.FillingFgColor) d.OutlineMode = dmNone;
  }
  return d;
}

Ref<IGrfObject> AreaOf(const tDgnDisplayElement& E, const TDynCoordFArray& Ring) {
  if (Ring.size() < 3) return nullptr;
  auto* a = new tObjArea();
  Ref<IGrfObject> r(a);
  a->SetLevel(E.Level());
  a->SetAreaDisplay(AreaDisplayOf(E, a->AreaDisplay()));
  a->ElementAdd(Ring);
  return r;
}

TDynCoordFArray Densified(const tDgnSettings& S, const tDgnStringElement2d& E) {
  const TDynCoordFArray map = MapCoords(S, E.Points());
  const std::size_t n = map.size();
  const double d = n <= 4 ? 10.0 : (static_cast<double>(n) - 4) * 10.0;
  const double step = PolylineLength(map) / d;
  return E.GetElementType() == 21 ? BSplineToCoords(map, step) : CurveToCoords(map, step);
}

TDynCoordFArray ChainCoords(const tDgnSettings& S, const tDgnComplexChains2d& C) {
  TDynCoordFArray r;
  for (const auto& chain : C.ElmLines())
    for (const auto& p : chain) r.push_back(S.ConvertToMapCoord(p));
  return r;
}

// A cell of one outline and its holes: the header is marked as a hole cell, or (as GDAL writes a
// polygon with holes) its shapes after the first are marked as holes.
bool HoleCell(tDgnCellHdr2d& C) {
  if (C.ComponentCount() == 0 || !C.AllComponentsShapes()) return false;
  if (C.Hole()) return true;
  for (int i = 1; i < C.ComponentCount(); ++i)
    if (C.GetComponent(i)->Hole()) return true;
  return false;
}

Ref<IGrfObject> CellOf(tDgnCellHdr2d& C) {
  if (HoleCell(C)) {
    Ref<IGrfObject> result;
    tObjArea* area = nullptr;
    for (int i = 0; i < C.ComponentCount(); ++i) {
      Ref<IGrfObject> part = ConvertVesk(*C.GetComponent(i));
      auto* a = dynamic_cast<tObjArea*>(part.get());
      if (!a || a->ElementCount() == 0) continue;
      if (!area) {
        // The first ring's display is the whole area's.
        area = new tObjArea();
        result = Ref<IGrfObject>(area);
        area->SetLevel(C.Level());
        area->SetAreaDisplay(a->AreaDisplay());
      }
      area->ElementAdd(a->GetElement(0));
    }
    return result;
  }
  auto* g = new tObjGroup();
  Ref<IGrfObject> r(g);
  g->SetLevel(C.Level());
  for (int i = 0; i < C.ComponentCount(); ++i) {
    tDgnDisplayElement* c = C.GetComponent(i);
    switch (c->GetElementType()) {
      case 2: case 3: case 4: case 6: case 12: case 14: case 15: case 16: case 17: case 35:
        if (Ref<IGrfObject> o = ConvertVesk(*c)) g->ObjectAdd(o);
        break;
      default:
        break;  // curves, B-splines and multi-lines inside cells are left out
    }
  }
  if (g->ObjectCount() == 0) return nullptr;
  return r;
}

// A design-file text stands by the lower left of its characters with sizes as multipliers; the
// map's text has a height in metres, a proportion and an origin by its justification.
Ref<IGrfObject> TextOf(const tDgnSettings& S, tDgnText2d& E) {
  auto* t = new TObjText();
  Ref<IGrfObject> r(t);
  t->SetLevel(E.Level());
  t->SetOrigin(S.ConvertToMapCoord(E.Origin()));
  t->SetRotation(static_cast<float>(S.ConvertToMapAngle(E.Rotation())));
  t->SetText(E.Text());
  const double h = S.ConvertToMapDist(E.HeightMultiplier()) / S.HeightKoefTxt() / 1000 * 6;
  const double w = S.ConvertToMapDist(E.LengthMultiplier()) / S.WidthKoefTxt() / 1000 * 6;
  TTextDisplay d = t->TextDisplay();
  d.FillingColor = E.DisplayHdr().Symbology.Color;
  d.Height = {h, muMeter};
  d.Proportion = h != 0 ? static_cast<float>(w / h) : 1.0f;
  d.Justification = TJustification{jhLeft, jvBaseLine};
  t->SetTextDisplay(d);
  TTransformation tr;
  tr.Make(t->Origin(), d.Proportion * h, h, 0, t->Rotation());
  t->SetOrigin(tr.T(S.MoveYKoefTxt(), S.MoveXKoefTxt()));
  const TJustification j = GetGrfJustification(E.Justification());
  const TGrfDrawCfg cfg;
  t->SetOrigin(t->OriginForJustification(j, DgnTextProjection(), cfg));
  d = t->TextDisplay();
  d.Justification = j;
  t->SetTextDisplay(d);
  return r;
}

}  // namespace

namespace {

template <class I>
Ref<I> NewPile(TPileKind Kind, const tDgnDisplayElement& E, Ref<IPileElement>& Base) {
  Base = CreatePileElement(Kind);
  Base->SetLevel(E.Level());
  Base->SetDgnKind(E.GetElementType());
  return Ref<I>(dynamic_cast<I*>(Base.get()));
}

void PileDraw(IPileDraw& P, const tDgnDisplayElement& E, bool Width) {
  const tSymbology s = SymbologyOf(E);
  P.SetDashStyle(s.Style);
  if (Width) P.SetWidth(s.Width);
  P.SetColor(s.Color);
  P.SetOpacity(255);
}

void AddPileLine(TPileElements& R, const tDgnDisplayElement& E, const TDynCoordFArray& C, bool Width) {
  Ref<IPileElement> base;
  Ref<IPileLine> l = NewPile<IPileLine>(pkLine, E, base);
  PileDraw(*l, E, Width);
  l->SetDescription(C);
  R.push_back(base);
}

// A filled element's area; with Alone, the outline is dropped when it is solid in the fill colour.
void AddPileArea(TPileElements& R, const tDgnDisplayElement& E, const TDynCoordFArray& Ring, bool Alone) {
  if (!E.Attributes().FillArea()) return;
  Ref<IPileElement> base;
  Ref<IPileArea> a = NewPile<IPileArea>(pkArea, E, base);
  a->SetFgColor(E.Attributes().FillColor());
  a->SetDescription({NormalizeContour(Ring)});
  if (Alone && !R.empty()) {
    auto* line = dynamic_cast<IPileLine*>(R.back().get());
    if (line && line->DashStyle() == dsSolid && line->Color() == a->FgColor()) R.pop_back();
  }
  R.push_back(base);
}

}  // namespace

TPileElements ConvertPile(tDgnDisplayElement& Element) {
  TPileElements r;
  tDgnSettings fallback;
  const tDgnSettings& s = Element.Settings() ? *Element.Settings() : fallback;
  switch (Element.GetElementType()) {
    case 3: {
      auto& l = dynamic_cast<tDgnLine2d&>(Element);
      AddPileLine(r, l, {s.ConvertToMapCoord(l.StartPoint()), s.ConvertToMapCoord(l.EndPoint())}, false);
      break;
    }
    case 36:
      AddPileLine(r, Element, MapCoords(s, dynamic_cast<tDgnMultiLine2d&>(Element).Points()), false);
      break;
    case 4:
      AddPileLine(r, Element, MapCoords(s, dynamic_cast<tDgnStringElement2d&>(Element).Points()), true);
      break;
    case 11: case 21:
      AddPileLine(r, Element, Densified(s, dynamic_cast<tDgnStringElement2d&>(Element)), true);
      break;
    case 12: {
      const TDynCoordFArray c = RemoveDuplicateCoords(ChainCoords(s, dynamic_cast<tDgnComplexChains2d&>(Element)));
      if (c.size() > 1) AddPileLine(r, Element, c, true);
      break;
    }
    case 6: {
      const TDynCoordFArray c = MapCoords(s, dynamic_cast<tDgnStringElement2d&>(Element).Points());
      AddPileLine(r, Element, RemoveDuplicateCoords(c), true);
      AddPileArea(r, Element, c, false);
      break;
    }
    case 14: {
      const TDynCoordFArray c = NormalizeContour(ChainCoords(s, dynamic_cast<tDgnComplexChains2d&>(Element)));
      if (c.size() <= 2) break;
      AddPileLine(r, Element, c, true);
      AddPileArea(r, Element, c, true);
      break;
    }
    case 15: {
      auto& e = dynamic_cast<tDgnEllipse2d&>(Element);
      const double b = s.ConvertToMapDist(e.Primary());
      const double a = s.ConvertToMapDist(e.Secondary());
      Ref<IPileElement> base;
      if (std::fabs(b - a) < 0.0001) {
        Ref<IPileCircle> c = NewPile<IPileCircle>(pkCircle, e, base);
        PileDraw(*c, e, true);
        c->SetOrigin(s.ConvertToMapCoord(e.Origin()));
        c->SetRadius(b);
        r.push_back(base);
        if (e.Attributes().FillArea()) r.push_back(Ref<IPileElement>(c->AsArea().get()));
      } else {
        Ref<IPileArc> c = NewPile<IPileArc>(pkArc, e, base);
        PileDraw(*c, e, true);
        c->SetOrigin(s.ConvertToMapCoord(e.Origin()));
        c->SetAxisB(b);
        c->SetAxisA(a);
        c->SetRotation(s.ConvertToMapAngle(e.Rotation()));
        c->SetStartAngle(0);
        c->SetEndAngle(2 * std::numbers::pi);
        r.push_back(base);
        if (e.Attributes().FillArea()) r.push_back(Ref<IPileElement>(c->AsArea().get()));
      }
      if (r.size() == 2) {
        r[1]->SetLevel(e.Level());
        r[1]->SetDgnKind(15);
        if (auto* area = dynamic_cast<IPileArea*>(r[1].get())) area->SetFgColor(e.Attributes().FillColor());
      }
      break;
    }
    case 16: {
      auto& a = dynamic_cast<tDgnArc2d&>(Element);
      Ref<IPileElement> base;
      Ref<IPileArc> c = NewPile<IPileArc>(pkArc, a, base);
      PileDraw(*c, a, true);
      c->SetOrigin(s.ConvertToMapCoord(a.Origin()));
      c->SetAxisB(s.ConvertToMapDist(a.Primary()));
      c->SetAxisA(s.ConvertToMapDist(a.Secondary()));
      c->SetRotation(s.ConvertToMapAngle(a.Rotation()));
      double start = 0;
      double end = 0;
      a.MapAngles(start, end);
      c->SetStartAngle(start);
      c->SetEndAngle(end);
      r.push_back(base);
      break;
    }
    case 17: {
      // The text's own conversion places it; the pile keeps the base-line left justification.
      auto& t = dynamic_cast<tDgnText2d&>(Element);
      Ref<IPileElement> base;
      Ref<IPileText> p = NewPile<IPileText>(pkText, t, base);
      const double h = s.ConvertToMapDist(t.HeightMultiplier()) / s.HeightKoefTxt() / 1000 * 6;
      const double w = s.ConvertToMapDist(t.LengthMultiplier()) / s.WidthKoefTxt() / 1000 * 6;
      const double rotation = s.ConvertToMapAngle(t.Rotation());
      p->SetColor(t.DisplayHdr().Symbology.Color);
      p->SetRotation(static_cast<float>(rotation));
      p->SetText(t.Text());
      p->SetHeight({h, muMeter});
      p->SetProportion(h != 0 ? w / h : 1.0);
      TTransformation tr;
      tr.Make(s.ConvertToMapCoord(t.Origin()), (h != 0 ? w / h : 1.0) * h, h, 0, rotation);
      p->SetOrigin(tr.T(s.MoveYKoefTxt(), s.MoveXKoefTxt()));
      p->SetJustification(TJustification{jhLeft, jvBaseLine});
      r.push_back(base);
      break;
    }
    case 35: {
      auto& c = dynamic_cast<tDgnCell2d&>(Element);
      Ref<IPileElement> base;
      Ref<IPilePoint> p = NewPile<IPilePoint>(pkPoint, c, base);
      p->SetDefNumber(c.NameCode());
      p->SetOrigin(s.ConvertToMapCoord(c.Org()));
      tDgnTrans t;
      t.VlozeniMatice(c.TransMat(), c.Org());
      p->SetRotation(static_cast<float>(t.Rotace()));
      p->SetXZoom(t.XZoom());
      p->SetYZoom(t.YZoom());
      p->SetSkew(t.Skew());
      r.push_back(base);
      break;
    }
    case 2: case 34: {
      auto& cell = dynamic_cast<tDgnCellHdr2d&>(Element);
      if (cell.ComponentCount() == 0) break;
      if (cell.Hole() && cell.AllComponentsShapes()) {
        if (Ref<IGrfObject> o = CellOf(cell)) {
          if (auto* g = dynamic_cast<TGrfObject*>(o.get())) r = g->AsPileElements();
          for (auto& p : r) p->SetDgnKind(cell.GetElementType());
        }
        break;
      }
      for (int i = 0; i < cell.ComponentCount(); ++i) {
        TPileElements c = ConvertPile(*cell.GetComponent(i));
        r.insert(r.end(), c.begin(), c.end());
      }
      break;
    }
    default:
      break;
  }
  return r;
}

void AtribFromGrf(const Ref<IGrfObject>& GrfObj, const TGrfDrawCfg& DrawCfg) {
  if (!GrfObj) return;
  const std::string style = GrfObj->GetStyle(DrawCfg.StyleTheme);
  if (style.empty() || (!DrawCfg.Styles && !DrawCfg.DefaultStyles)) return;
  if (DrawCfg.Styles && DrawCfg.Styles->StyleApply(style, GrfObj)) return;
  if (DrawCfg.DefaultStyles) DrawCfg.DefaultStyles->StyleApply(style, GrfObj);
}

Ref<IObjPointDef> ConvertToObjPointDef(tDgnCellHdr2d& Cell) {
  if (Cell.ComponentCount() == 0 || !Cell.Settings()) return nullptr;
  tDgnSettings& s = *Cell.Settings();
  // Coordinates about the definition centre while the cell converts, and never after.
  struct tDefineCell {
    tDgnSettings& S;
    explicit tDefineCell(tDgnSettings& Settings) : S(Settings) { S.SetIsDefineCell(true); }
    ~tDefineCell() { S.SetIsDefineCell(false); }
  } define(s);
  Ref<IGrfObject> o = ConvertVesk(Cell);
  if (!o) return nullptr;
  Ref<IGrfObject> groupRef = o;
  auto* group = dynamic_cast<tObjGroup*>(o.get());
  if (!group) {
    group = new tObjGroup();
    groupRef = Ref<IGrfObject>(group);
    group->ObjectAdd(o);
  }
  if (group->ObjectCount() == 0) return nullptr;
  auto* def = new tObjPointDef();
  Ref<IObjPointDef> r(def);
  def->SetLayerType(static_cast<TLayerType>(6));
  for (int i = 0; i < group->ObjectCount(); ++i)
    if (Ref<IGrfObject> m = Ref<IGrfObject>(dynamic_cast<IGrfObject*>(group->Objects(i).get()))) def->ObjectAdd(m);
  def->CalcBounds();
  def->PutName(Cell.CellName());
  def->SetNumber(Cell.NameCode());
  return r;
}

Ref<IMapProjection> DgnTextProjection() {
  Ref<TMapProjection> p(new TMapProjection(100, 100));
  p->SetProjection(96, TMapCoordF{0, 0}, 100, 0);
  return Ref<IMapProjection>(p.get());
}

Ref<IGrfObject> ConvertVesk(tDgnDisplayElement& Element) {
  tDgnSettings fallback;
  const tDgnSettings& s = Element.Settings() ? *Element.Settings() : fallback;
  switch (Element.GetElementType()) {
    case 3: {
      auto& l = dynamic_cast<tDgnLine2d&>(Element);
      return LineOf(l, {s.ConvertToMapCoord(l.StartPoint()), s.ConvertToMapCoord(l.EndPoint())}, true);
    }
    case 36:
      return LineOf(Element, MapCoords(s, dynamic_cast<tDgnMultiLine2d&>(Element).Points()), true);
    case 4:
      return LineOf(Element, MapCoords(s, dynamic_cast<tDgnStringElement2d&>(Element).Points()), true);
    case 11: case 21:
      return LineOf(Element, Densified(s, dynamic_cast<tDgnStringElement2d&>(Element)), false);
    case 12:
      return LineOf(Element, ChainCoords(s, dynamic_cast<tDgnComplexChains2d&>(Element)), true);
    case 6: {
      TDynCoordFArray c = MapCoords(s, dynamic_cast<tDgnStringElement2d&>(Element).Points());
      if (c.empty()) return nullptr;
      c.pop_back();  // the closing vertex
      return AreaOf(Element, RemoveDuplicateCoords(c));
    }
    case 14:
      return AreaOf(Element, NormalizeContour(ChainCoords(s, dynamic_cast<tDgnComplexChains2d&>(Element))));
    case 15: {
      auto& e = dynamic_cast<tDgnEllipse2d&>(Element);
      auto* o = new tObjEllipse();
      Ref<IGrfObject> r(o);
      o->SetLevel(e.Level());
      o->SetAreaDisplay(AreaDisplayOf(e, o->AreaDisplay()));
      o->SetOrigin(s.ConvertToMapCoord(e.Origin()));
      o->SetLockAxes(false);
      o->SetAxisB(s.ConvertToMapDist(e.Primary()));
      o->SetAxisA(s.ConvertToMapDist(e.Secondary()));
      o->SetRotation(s.ConvertToMapAngle(e.Rotation()));
      o->SetStartAngle(0);
      o->SetEndAngle(2 * std::numbers::pi);
      return r;
    }
    case 16: {
      auto& a = dynamic_cast<tDgnArc2d&>(Element);
      auto* o = new tObjArc();
      Ref<IGrfObject> r(o);
      o->SetLevel(a.Level());
      TLineDisplayRec d = o->DisplayRec();
      const tSymbology sy = SymbologyOf(a);
      d.LineDashStyle = sy.Style;
      d.LineWidth = sy.Width;
      d.LineColor = sy.Color;
      o->SetDisplayRec(d);
      o->SetOrigin(s.ConvertToMapCoord(a.Origin()));
      o->SetLockAxes(false);
      o->SetAxisB(s.ConvertToMapDist(a.Primary()));
      o->SetAxisA(s.ConvertToMapDist(a.Secondary()));
      o->SetRotation(s.ConvertToMapAngle(a.Rotation()));
      double start = 0;
      double end = 0;
      a.MapAngles(start, end);
      o->SetStartAngle(start);
      o->SetEndAngle(end);
      return r;
    }
    case 35: {
      auto& c = dynamic_cast<tDgnCell2d&>(Element);
      auto* p = new TObjPoint();
      Ref<IGrfObject> r(p);
      p->SetLevel(c.Level());
      p->SetDefLink("");
      p->SetDefNumber(c.NameCode());
      p->SetOrigin(s.ConvertToMapCoord(c.Org()));
      tDgnTrans t;
      t.VlozeniMatice(c.TransMat(), c.Org());
      p->SetRotation(static_cast<float>(t.Rotace()));
      p->SetXZoom(static_cast<float>(t.XZoom()));
      p->SetYZoom(static_cast<float>(t.YZoom()));
      p->SetSkew(static_cast<float>(t.Skew()));
      return r;
    }
    case 2: case 34:
      return CellOf(dynamic_cast<tDgnCellHdr2d&>(Element));
    case 17:
      return TextOf(s, dynamic_cast<tDgnText2d&>(Element));
    default:
      return nullptr;
  }
}

// --- elements from graphic objects ------------------------------------------------------------

namespace {

tDgnPoints DesignPoints(const tDgnSettings& S, const TDynCoordFArray& Coords) {
  tDgnPoints r;
  r.reserve(Coords.size());
  for (const auto& c : Coords) r.push_back(S.ConvertFromMapCoord(c));
  return r;
}

const tDgnSettings& SettingsOf(const tDgnElement& E) {
  if (!E.Settings()) throw EDgnError("Element nemá nastavení souboru DGN");
  return *E.Settings();
}

void StartLoad(tDgnDisplayElement& E, bool KeepComplex) {
  E.SetLinkAttrs(0);
  E.SetDeleted(false);
  if (!KeepComplex) E.PutComplex(false);
  E.ResetDisplayHdr();
}

void LineSymbology(tDgnDisplayElement& E, const TLineDisplayRec& D) {
  tDisplaySymbology& s = E.DisplayHdrRef().Symbology;
  s.LineStyle = GetDGNLineStyle(D.LineDashStyle);
  s.LineWidth = GetDGNLineWidth(D.LineWidth);
  s.Color = static_cast<std::uint8_t>(D.LineColor);
}

// A filled area writes a fill linkage; without an outline it is drawn in the filling's colour.
void AreaSymbology(tDgnDisplayElement& E, const TAreaDisplayRec& D) {
  if (D.FillingMode == dmStandard) E.AddFill(static_cast<std::uint8_t>(D.FillingFgColor));
  tDisplaySymbology& s = E.DisplayHdrRef().Symbology;
  if (D.OutlineMode != dmNone) {
    s.LineStyle = GetDGNLineStyle(D.OutlineDashStyle);
    s.LineWidth = GetDGNLineWidth(D.OutlineWidth);
    s.Color = static_cast<std::uint8_t>(D.OutlineColor);
  } else {
    s.LineStyle = 0;
    s.LineWidth = 0;
    s.Color = static_cast<std::uint8_t>(D.FillingFgColor);
  }
}

void FinishLoad(tDgnDisplayElement& E) { E.DisplayHdrRef().Properties.AttributesExists = E.LinkAttrs() != 0; }

}  // namespace

bool LoadGrfObject(tDgnLineString2d& E, IGrfLine& Line, int IndElm) {
  if (IndElm < 0 || IndElm >= Line.ElementCount()) return false;
  const tDgnPoints pts = DesignPoints(SettingsOf(E), Line.GetElement(IndElm));
  if (pts.empty()) return false;
  StartLoad(E, false);
  E.PutPoints(pts);
  E.SetRangeFromPoints(pts);
  LineSymbology(E, Line.DisplayRec());
  FinishLoad(E);
  return true;
}

bool LoadGrfObject(tDgnComplexChains2d& E, IGrfLine& Line, int IndElm) {
  if (IndElm < 0 || IndElm >= Line.ElementCount()) return false;
  const tDgnPoints pts = DesignPoints(SettingsOf(E), Line.GetElement(IndElm));
  if (pts.size() < 2) return false;
  StartLoad(E, true);
  E.SetElmLines(tDgnComplexChains2d::SplitIntoChains(pts));
  E.SetRangeFromChains(E.ElmLines());
  LineSymbology(E, Line.DisplayRec());
  FinishLoad(E);
  return true;
}

bool LoadGrfObject(tDgnShape2d& E, IGrfArea& Area, int IndElm) {
  if (IndElm < 0 || IndElm >= Area.ElementCount()) return false;
  const tDgnPoints pts = DesignPoints(SettingsOf(E), NormalizeContour(Area.GetElement(IndElm)));
  if (pts.size() < 3) return false;
  StartLoad(E, false);
  E.PutPoints(pts);
  E.SetRangeFromPoints(pts);
  AreaSymbology(E, Area.AreaDisplay());
  FinishLoad(E);
  return true;
}

bool LoadGrfObject(tDgnComplexShapes2d& E, IGrfArea& Area, int IndElm) {
  if (IndElm < 0 || IndElm >= Area.ElementCount()) return false;
  const tDgnPoints pts = DesignPoints(SettingsOf(E), NormalizeContour(Area.GetElement(IndElm)));
  if (pts.size() < 3) return false;
  StartLoad(E, true);
  E.SetElmLines(tDgnComplexChains2d::SplitIntoChains(pts));
  E.SetRangeFromChains(E.ElmLines());
  AreaSymbology(E, Area.AreaDisplay());
  FinishLoad(E);
  return true;
}

bool LoadGrfObject(tDgnEllipse2d& E, IGrfEllipse& Ellipse) {
  const tDgnSettings& s = SettingsOf(E);
  StartLoad(E, false);
  const double b = Ellipse.AxisB();
  const double a = Ellipse.LockAxes() ? b : Ellipse.AxisA();
  E.SetGeometry(s.ConvertFromMapDist(b), s.ConvertFromMapDist(a), s.ConvertFromMapAngle(Ellipse.Rotation()),
                s.ConvertFromMapCoordD(Ellipse.Origin()));
  E.SetRangeFromRect(Ellipse.Rect(0));
  AreaSymbology(E, Ellipse.AreaDisplay());
  FinishLoad(E);
  return true;
}

bool LoadGrfObject(tDgnArc2d& E, IGrfArc& Arc) {
  const tDgnSettings& s = SettingsOf(E);
  StartLoad(E, false);
  std::int32_t start = 0;
  std::int32_t sweep = 0;
  tDgnArc2d::AnglesFromMap(NormalizeAngle(Arc.StartAngle()), NormalizeAngle(Arc.EndAngle()), start, sweep);
  E.SetAngles(start, sweep);
  const double b = Arc.AxisB();
  const double a = Arc.LockAxes() ? b : Arc.AxisA();
  E.SetGeometry(s.ConvertFromMapDist(b), s.ConvertFromMapDist(a), s.ConvertFromMapAngle(Arc.Rotation()),
                s.ConvertFromMapCoordD(Arc.Origin()));
  E.SetRangeFromRect(Arc.Rect(0));
  LineSymbology(E, Arc.DisplayRec());
  FinishLoad(E);
  return true;
}

bool LoadGrfObject(tDgnCell2d& E, IGrfPoint& Point, const TMapRectF& Rect, double DefHeight, double DefWidth) {
  const tDgnSettings& s = SettingsOf(E);
  StartLoad(E, false);
  E.SetRangeFromRect(Rect);
  E.SetOrg(s.ConvertFromMapCoord(Point.PointDescription().Origin));
  const std::int32_t w = DgnRound(DefWidth * 1000) / 2;
  const std::int32_t h = DgnRound(DefHeight * 1000) / 2;
  E.SetRangeDiag({-w, -h, 0, w, h, 0});
  const TPointDescriptionRec d = Point.PointDescription();
  E.SetPlacement(d.Rotation, d.XZoom, d.YZoom, d.Skew);
  FinishLoad(E);
  return true;
}

bool LoadGrfObject(tDgnText2d& E, IGrfText& Text, const TDynCoordFArray& Contour) {
  const tDgnSettings& s = SettingsOf(E);
  StartLoad(E, false);
  E.SetRangeFromRect(CoordsRect(Contour, 0));
  Text.SetLabelDraw(false);
  const TTextDisplay d = Text.TextDisplay();
  const TGrfDrawCfg cfg;
  const TMapCoordF o = Text.OriginForJustification(TJustification{jhLeft, jvBaseLine}, DgnTextProjection(), cfg);
  TTransformation tr;
  tr.Make(o, d.Proportion * d.Height.Size, d.Height.Size, 0, Text.Rotation());
  E.SetOrigin(s.ConvertFromMapCoord(tr.T(-s.MoveYKoefTxt(), -s.MoveXKoefTxt())));
  E.SetJustification(GetDgnJustification(d.Justification));
  E.SetText(Text.Text());
  E.SetRotation(s.ConvertFromMapAngle(Text.Rotation()));
  const double m = s.ConvertFromMapDist(d.Height.Size) * 1000 / 6;
  E.SetMultipliers(DgnRound(d.Proportion * (m * s.WidthKoefTxt())), DgnRound(m * s.HeightKoefTxt()));
  E.DisplayHdrRef().Symbology.Color = static_cast<std::uint8_t>(d.FillingColor);
  FinishLoad(E);
  return true;
}

}  // namespace korvi
