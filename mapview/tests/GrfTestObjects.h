#pragma once
// Plain graphic objects for the tests of the canvases and user definitions: they hold what they
// are given, transform their geometry and report their rectangles, as the object model will.

#include <algorithm>
#include <map>

#include "base/R_Curves.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "mapview/I_GrfObjects.h"
#include "mapview/T_MapProjection.h"

namespace korvi::testobj {

template <class I>
class TBase : public virtual I, public virtual TInterfacedObject {
public:
  TGrfDefinition Definition() override { return FDef; }
  void SetDefinition(TGrfDefinition v) override { FDef = v; }
  void SetLevel(std::uint16_t v) override { Level = v; }
  void SetTableName(const std::string& v) override { Table = v; }
  void SetAppData(const std::string& n, const std::string& v) override { AppData[n] = v; }
  void ZoomDisplayAttribs(double z) override { Zoom *= z; }

  TGrfDefinition FDef = gdNone;
  std::uint16_t Level = 0;
  std::string Table;
  std::map<std::string, std::string> AppData;
  double Zoom = 1;
};

inline TMapRectF RectOf(const TLines& L) {
  bool any = false;
  for (const auto& l : L) any = any || !l.empty();
  return any ? LinesRect(L, 0) : TMapRectF{};
}

class TLine : public TBase<IObjLine> {
public:
  TGrfKind Kind() override { return okLine; }
  Ref<IGrfObjectCore> DuplicateCore() override { return Ref<IGrfObjectCore>(new TLine(*this)); }
  void Transformation(const TTransformation& t) override { E = TransformLines(E, t); }
  TMapCoordF Origin() override { return MapRectCentre(Rect(0)); }
  TMapRectF Rect(float) override { return RectOf(E); }
  TLines Elements() override { return E; }
  void SetElements(const TLines& v) override { E = v; }
  TLineDisplay LineDisplay() override { return D; }
  void SetLineDisplay(const TLineDisplay& v) override { D = v; }
  TLines E;
  TLineDisplay D;
};

class TArea : public TBase<IObjArea> {
public:
  TGrfKind Kind() override { return okArea; }
  Ref<IGrfObjectCore> DuplicateCore() override { return Ref<IGrfObjectCore>(new TArea(*this)); }
  void Transformation(const TTransformation& t) override { E = TransformLines(E, t); }
  TMapCoordF Origin() override { return MapRectCentre(Rect(0)); }
  TMapRectF Rect(float) override { return RectOf(E); }
  TLines Elements() override { return E; }
  void SetElements(const TLines& v) override { E = v; }
  TAreaDisplay Display() override { return D; }
  void SetDisplay(const TAreaDisplay& v) override { D = v; }
  TLines E;
  TAreaDisplay D;
};

class TText : public TBase<IObjText> {
public:
  TGrfKind Kind() override { return okText; }
  Ref<IGrfObjectCore> DuplicateCore() override { return Ref<IGrfObjectCore>(new TText(*this)); }
  void Transformation(const TTransformation& t) override { S.Origin = t.T(S.Origin); }
  TMapCoordF Origin() override { return S.Origin; }
  TMapRectF Rect(float) override { return TMapRectF{S.Origin, S.Origin, 0}; }
  TTextDisplay TextDisplay() override { return D; }
  void SetTextDisplay(const TTextDisplay& v) override { D = v; }
  TTextDescription Description() override { return S; }
  void SetDescription(const TTextDescription& v) override { S = v; }
  TTextDisplay D;
  TTextDescription S;
};

class TEllipse : public TBase<IObjEllipse> {
public:
  TGrfKind Kind() override { return okEllipse; }
  Ref<IGrfObjectCore> DuplicateCore() override { return Ref<IGrfObjectCore>(new TEllipse(*this)); }
  void Transformation(const TTransformation& t) override { G.Origin = t.T(G.Origin); }
  TMapCoordF Origin() override { return G.Origin; }
  TMapRectF Rect(float) override {
    return TMapRectF{{G.Origin.Y - G.AxisB, G.Origin.X - G.AxisA}, {G.Origin.Y + G.AxisB, G.Origin.X + G.AxisA}, 0};
  }
  TEllipseGeometry Geometry() override { return G; }
  void SetGeometry(const TEllipseGeometry& v) override { G = v; }
  TAreaDisplay Display() override { return D; }
  void SetDisplay(const TAreaDisplay& v) override { D = v; }
  Ref<IObjArea> AsArea(const Ref<IMapProjection>& P) override {
    auto a = MakeRef<TArea>();
    a->E = {CloseContour(ArcCoords(G.Origin, G.AxisB, G.AxisA, G.Rotation, 0, 0, P->OnePixelSize(), 36))};
    a->D = D;
    return a;
  }
  TEllipseGeometry G;
  TAreaDisplay D;
};

class TArc : public TBase<IObjArc> {
public:
  TGrfKind Kind() override { return okArc; }
  Ref<IGrfObjectCore> DuplicateCore() override { return Ref<IGrfObjectCore>(new TArc(*this)); }
  void Transformation(const TTransformation& t) override { G.Origin = t.T(G.Origin); }
  TMapCoordF Origin() override { return G.Origin; }
  TMapRectF Rect(float) override {
    return TMapRectF{{G.Origin.Y - G.AxisB, G.Origin.X - G.AxisA}, {G.Origin.Y + G.AxisB, G.Origin.X + G.AxisA}, 0};
  }
  TEllipseGeometry Geometry() override { return G; }
  void SetGeometry(const TEllipseGeometry& v) override { G = v; }
  TLineDisplay LineDisplay() override { return D; }
  void SetLineDisplay(const TLineDisplay& v) override { D = v; }
  Ref<IObjLine> AsLine(const Ref<IMapProjection>& P) override {
    auto l = MakeRef<TLine>();
    l->E = {ArcCoords(G.Origin, G.AxisB, G.AxisA, G.Rotation, G.StartAngle, G.EndAngle, P->OnePixelSize(), 36)};
    l->D = D;
    return l;
  }
  TEllipseGeometry G;
  TLineDisplay D;
};

class TPictureObj : public TBase<IObjPicture> {
public:
  TGrfKind Kind() override { return okPicture; }
  Ref<IGrfObjectCore> DuplicateCore() override { return Ref<IGrfObjectCore>(new TPictureObj(*this)); }
  void Transformation(const TTransformation& t) override { S.Origin = t.T(S.Origin); }
  TMapCoordF Origin() override { return S.Origin; }
  TMapRectF Rect(float) override { return TMapRectF{S.Origin, S.Origin, 0}; }
  Ref<IPicture> Picture() override { return P; }
  TPictureDescription PictureDescription() override { return S; }
  void SetPictureDescription(const TPictureDescription& v) override { S = v; }
  Ref<IPicture> P = MakeRef<TGdiPicture>();
  TPictureDescription S;
};

class TFactory : public virtual IGrfObjectFactory, public virtual TInterfacedObject {
public:
  Ref<IObjLine> CreateLine() override { return MakeRef<TLine>(); }
  Ref<IObjArea> CreateArea() override { return MakeRef<TArea>(); }
  Ref<IObjArc> CreateArc() override { return MakeRef<TArc>(); }
  Ref<IObjEllipse> CreateEllipse() override { return MakeRef<TEllipse>(); }
  Ref<IObjText> CreateText() override { return MakeRef<TText>(); }
  Ref<IObjPicture> CreatePicture() override { return MakeRef<TPictureObj>(); }
};

}  // namespace korvi::testobj
