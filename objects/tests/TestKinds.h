#pragma once
// Small graphic object kinds for the tests of the object bases: a line, an area, a text, an arc,
// a point and a group that keep their display and geometry, store the line's parts 240 and 241
// and draw plainly. The tests of the object bases make them directly; the factory gives the
// model's own kinds.

#include <cmath>

#include "base/R_AreaQuery.h"
#include "base/R_Curves.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "objects/I_ObjKinds.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_GrfObject.h"
#include "objects/T_PileElement.h"

namespace korvi::testkinds {

inline TMapRectF RectOfLines(const TLines& L, float Angle) {
  bool any = false;
  for (const auto& l : L) any = any || !l.empty();
  return any ? LinesRect(L, Angle) : TMapRectF{TMapCoordF{}, TMapCoordF{}, Angle};
}

template <TGrfKind K>
class TTestKind : public TGrfObject {
public:
  void Clear() override {
    TGrfObject::Clear();
    FIdt.Kind = K;
  }
  TGrfAttrKinds AttrKinds() override { return AttrKindsOfKind(K); }
  void DrawSample(IMapCanvas*) override {}
  double Overlap(const Ref<IGrfObject>& Obj) override { return Obj && LinesEqual(Obj->BasicContour(), BasicContour()) ? 1 : 0; }
  TPileElements AsPileElements() override { return {}; }
  double InArea(const TLines& Area) override {
    const TLines l = BasicContour();
    const double all = LinesLength(l);
    return all > 0 ? LinesLength(LinesAreaCrossing(l, Area, iloIntersection)) / all : 0;
  }

protected:
  bool ExistDisplay() override { return false; }
  bool ExistDescription() override { return false; }
};

// Line: display version 1 (dash, width, colour, opacity), description version 1 (polylines).
class TTestLine : public TTestKind<2>, public virtual IObjLine {
public:
  TTestLine() { Clear(); }
  std::string ClassName() override { return "TObjLine"; }
  void ClearDisplay() override { D = TLineDisplay{}; }
  void ClearDescription() override { E.clear(); }
  void Assign(const Ref<IMapObject>& Source) override {
    TGrfObject::Assign(Source);
    if (Ref<IObjLine> l = QueryInterface<IObjLine>(Source)) {
      D = l->LineDisplay();
      E = l->Elements();
    }
  }
  TLines Elements() override { return E; }
  void SetElements(const TLines& v) override { E = v; }
  TLineDisplay LineDisplay() override { return D; }
  void SetLineDisplay(const TLineDisplay& v) override { D = v; }
  TMapRectF Rect(float Angle) override { return RectOfLines(E, Angle); }
  TLines BasicContour() override { return E; }
  double LineLength() override { return LinesLength(E); }
  void Transformation(const TTransformation& T) override {
    TGrfObject::Transformation(T);
    E = TransformLines(E, T);
  }
  TPileElements AsPileElements() override {
    TPileElements r;
    for (const auto& l : E) {
      Ref<IPileLine> p = QueryInterface<IPileLine>(CreatePileElement(pkLine));
      p->SetDescription(l);
      r.push_back(Ref<IPileElement>(p));
    }
    return r;
  }
  TVariant GetAttributeByKind(TGrfAttrKind Kind) override {
    switch (Kind) {
      case akLineDashStyle: return TVariant(static_cast<std::uint8_t>(D.DashStyle));
      case akLineWidth: return TVariant(SizeToText(D.Width));
      case akLineColor: return TVariant(static_cast<std::uint16_t>(D.Color));
      case akLineOpacity: return TVariant(static_cast<std::uint8_t>(D.Opacity));
      default: return TGrfObject::GetAttributeByKind(Kind);
    }
  }
  void SetAttributeByKind(TGrfAttrKind Kind, const TVariant& V) override {
    switch (Kind) {
      case akLineDashStyle: D.DashStyle = static_cast<TMCDashStyle>(AttrToInt(V)); break;
      case akLineWidth: D.Width = TextToSize(AttrToText(V)); break;
      case akLineColor: D.Color = static_cast<TPaletteColor>(AttrToInt(V)); break;
      case akLineOpacity: D.Opacity = static_cast<TOpacity>(AttrToInt(V)); break;
      default: TGrfObject::SetAttributeByKind(Kind, V);
    }
  }
  void DrawBody(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) override {
    TMapSize w;
    ResolveSize(MC, Cfg, w, 1, D.Width);
    IMCPen* pen = MC->GetPen();
    if (Mode == dmIdent || Mode == dmLocated || Mode == dmSelect)
      ModePen(pen, Mode);
    else
      pen->Assign(D.DashStyle, w, Mode == dmErase ? MC->BkColor() : ResolveColour(MC, Cfg, 0, false, D.Opacity, D.Color),
                  lcNone, lcwStandard, lchStandard, lcsCenter, lcNone, lcwStandard, lchStandard, lcsCenter, dcFlat);
    MC->DrawLines(E);
  }
  void LoadDisplay(TGrfReader& R) override {
    const int v = ReadPartVersion(R);
    if (v > 1) throw EGrfDataError("neznámá verze zobrazovacích atributů (" + std::to_string(v) + ")");
    D.DashStyle = static_cast<TMCDashStyle>(R.U8());
    D.Width = R.MapSize();
    D.Color = R.U16();
    D.Opacity = R.U8();
  }
  void SaveDisplay(TGrfWriter& W) override {
    W.U8(1);
    W.U8(D.DashStyle);
    W.MapSize(D.Width);
    W.U16(D.Color);
    W.U8(D.Opacity);
  }
  void LoadDescription(TGrfReader& R) override {
    const int v = ReadPartVersion(R);
    if (v > 1) throw EGrfDataError("neznámá verze popisu tvaru (" + std::to_string(v) + ")");
    const std::size_t n = R.Count(R.U16(), 2, "linie");
    TLines e(n);
    for (auto& l : e) {
      l.resize(R.Count(R.U16(), 8, "body"));
      for (auto& p : l) p = ReadCoord(R);
    }
    E = std::move(e);
  }
  void SaveDescription(TGrfWriter& W) override {
    W.U8(1);
    W.U16(static_cast<std::uint16_t>(E.size()));
    for (const auto& l : E) {
      W.U16(static_cast<std::uint16_t>(l.size()));
      for (const auto& p : l) WriteCoord(W, p);
    }
  }

  TLineDisplay D;
  TLines E;

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TTestLine()); }
  bool ExistDisplay() override {
    const TLineDisplay d;
    return D.DashStyle != d.DashStyle || !SameMapSize(D.Width, d.Width) || D.Color != d.Color || D.Opacity != d.Opacity;
  }
  bool ExistDescription() override { return !E.empty(); }
};

class TTestArea : public TTestKind<3>, public virtual IObjArea {
public:
  TTestArea() { Clear(); }
  std::string ClassName() override { return "TObjArea"; }
  void ClearDisplay() override { D = TAreaDisplay{}; }
  void ClearDescription() override { E.clear(); }
  void Assign(const Ref<IMapObject>& Source) override {
    TGrfObject::Assign(Source);
    if (Ref<IObjArea> a = QueryInterface<IObjArea>(Source)) {
      D = a->Display();
      E = a->Elements();
    }
  }
  TLines Elements() override { return E; }
  void SetElements(const TLines& v) override { E = v; }
  TAreaDisplay Display() override { return D; }
  void SetDisplay(const TAreaDisplay& v) override { D = v; }
  TMapRectF Rect(float Angle) override { return RectOfLines(E, Angle); }
  TLines BasicContour() override { return E; }
  double AreaSize() override { return LinesAreaSize(E); }
  void Transformation(const TTransformation& T) override {
    TGrfObject::Transformation(T);
    E = TransformLines(E, T);
  }
  void DrawBody(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) override {
    if (Mode == dmIdent || Mode == dmLocated || Mode == dmSelect)
      ModeBrush(MC->GetBrush(), Mode);
    else if (Mode == dmErase)
      MC->GetBrush()->AssignSolid(MC->BkColor());
    else
      MC->GetBrush()->AssignSolid(ResolveColour(MC, Cfg, 1, false, D.FgOpacity, D.FgColor));
    MC->FillPolygons(E);
  }
  TAreaDisplay D;
  TLines E;

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TTestArea()); }
};

class TTestText : public TTestKind<4>, public virtual IObjText {
public:
  TTestText() { Clear(); }
  std::string ClassName() override { return "TObjText"; }
  void ClearDisplay() override { D = TTextDisplay{}; }
  void ClearDescription() override { S = TTextDescription{}; }
  TTextDisplay TextDisplay() override { return D; }
  void SetTextDisplay(const TTextDisplay& v) override { D = v; }
  TTextDescription Description() override { return S; }
  void SetDescription(const TTextDescription& v) override { S = v; }
  TMapRectF Rect(float Angle) override { return TMapRectF{S.Origin, S.Origin, Angle}; }
  TMapCoordF FetchOrigin() override { return S.Origin; }
  TLines BasicContour() override { return TLines{TDynCoordFArray{S.Origin}}; }
  void Transformation(const TTransformation& T) override { S.Origin = T.T(S.Origin); }
  void DrawBody(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode) override {
    MC->GetFont()->Assign(D.FontName, D.Height, D.FontStyles, D.Justification,
                          ResolveColour(MC, Cfg, 4, false, D.FillingOpacity, D.FillingColor));
    MC->DrawString(S.Origin, S.Rotation, D.Proportion, D.Skew, S.Text);
  }
  TTextDisplay D;
  TTextDescription S;

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TTestText()); }
};

class TTestArc : public TTestKind<9>, public virtual IObjArc {
public:
  TTestArc() { Clear(); }
  std::string ClassName() override { return "TObjArc"; }
  void ClearDisplay() override { D = TLineDisplay{}; }
  void ClearDescription() override { G = TEllipseGeometry{}; }
  TEllipseGeometry Geometry() override { return G; }
  void SetGeometry(const TEllipseGeometry& v) override { G = v; }
  TLineDisplay LineDisplay() override { return D; }
  void SetLineDisplay(const TLineDisplay& v) override { D = v; }
  Ref<IObjLine> AsLine(const Ref<IMapProjection>&) override { return nullptr; }
  TDynCoordFArray Points() {
    return ArcCoords(G.Origin, G.AxisB, G.LockAxes ? G.AxisB : G.AxisA, G.Rotation, G.StartAngle, G.EndAngle, 0, 360);
  }
  TMapRectF Rect(float Angle) override { return RectOfLines(TLines{Points()}, Angle); }
  TLines BasicContour() override { return TLines{Points()}; }
  void DrawBody(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode) override {
    MC->GetPen()->Assign(D.DashStyle, D.Width, ResolveColour(MC, Cfg, 0, false, D.Opacity, D.Color), lcNone,
                         lcwStandard, lchStandard, lcsCenter, lcNone, lcwStandard, lchStandard, lcsCenter, dcFlat);
    MC->DrawLine(Points());
  }
  TLineDisplay D;
  TEllipseGeometry G;

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TTestArc()); }
};

class TTestPoint : public TTestKind<1>, public virtual IObjPoint {
public:
  TTestPoint() { Clear(); }
  std::string ClassName() override { return "TObjPoint"; }
  std::int32_t DefNumber() override { return Def; }
  void SetDefNumber(std::int32_t v) override { Def = v; }
  float YZoom() override { return ZY; }
  void SetYZoom(float v) override { ZY = v; }
  float XZoom() override { return ZX; }
  void SetXZoom(float v) override { ZX = v; }
  float Skew() override { return Sk; }
  void SetSkew(float v) override { Sk = v; }
  void SetOrigin(const TMapCoordF& v) override { O = v; }
  float Rotation() override { return Rot; }
  void SetRotation(float v) override { Rot = v; }
  TMapCoordF FetchOrigin() override { return O; }
  TMapRectF Rect(float Angle) override { return TMapRectF{O, O, Angle}; }
  TLines BasicContour() override { return TLines{TDynCoordFArray{O}}; }
  void DrawBody(IMapCanvas* MC, const TGrfDrawCfg&, TDrawMode) override {
    MC->DrawPoint(O, 0xFF000000u, ptCross, ps5, 0, 0);
  }
  std::int32_t Def = 0;
  float ZY = 1, ZX = 1, Sk = 0, Rot = 0;
  TMapCoordF O;

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TTestPoint()); }
};

class TTestGroup : public TTestKind<8>, public virtual IObjGroup {
public:
  TTestGroup() { Clear(); }
  std::string ClassName() override { return "TObjGroup"; }
  void ObjectAdd(const Ref<IGrfObjectCore>& Obj) override { Items.push_back(Obj); }
  int ObjectCount() override { return static_cast<int>(Items.size()); }
  Ref<IGrfObjectCore> Objects(int Index) override { return Items[static_cast<std::size_t>(Index)]; }
  TMapRectF Rect(float Angle) override {
    TMapRectF r{TMapCoordF{}, TMapCoordF{}, Angle};
    for (const auto& i : Items) {
      const TMapRectF ir = i->Rect(Angle);
      r = MapRectIsNull(r) ? ir : MapRectUnion(r, ir);
    }
    return r;
  }
  TLines BasicContour() override { return {}; }
  void DrawBody(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) override {
    for (const auto& i : Items)
      if (Ref<IGrfObject> g = QueryInterface<IGrfObject>(i)) g->DrawBody(MC, Cfg, Mode);
  }
  std::vector<Ref<IGrfObjectCore>> Items;

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TTestGroup()); }
};

// Nothing any more: the model's kinds are registered by the factory.
void RegisterTestKinds();

}  // namespace korvi::testkinds
