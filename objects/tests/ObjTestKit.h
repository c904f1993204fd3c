#pragma once
// Shared pieces of the drawing and geometry tests: a projection of one metre per pixel, the map
// point of a pixel, the registry's doubles and GEOS's geosop as the outside truth.

#include <QImage>

#include <cstdio>
#include <map>
#include <vector>
#include <string>

#include "mapview/MapCanvasVcl.h"
#include "objects/I_ObjServices.h"
#include "objects/T_GrfObject.h"

namespace korvi::objtestkit {

inline constexpr double MetrePerPixelScale = 96.0 / 0.0254;
inline const TMapCoordF Centre{10000, 20000};

inline QImage NewImage(int W = 200, int H = 200, QRgb Fill = 0) {
  QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
  img.fill(Fill);
  return img;
}

inline void SetMetreProjection(IMapProjection* P) { P->SetProjection(96, Centre, MetrePerPixelScale, 0); }

// The map point at the centre of pixel (x, y) of a W x H client.
inline TMapCoordF At(double x, double y, int W = 200, int H = 200) {
  return TMapCoordF{Centre.Y + W / 2.0 - 0.5 - x, Centre.X + y - H / 2.0 + 0.5};
}

class TPaintDouble : public virtual IPaintMgr, public virtual TInterfacedObject {
public:
  THighLightedCfg DisplaySelected() override { return Selected; }
  THighLightedCfg DisplayIdent() override { return Ident; }
  THighLightedCfg DisplayLocalization() override { return Located; }
  THighLightedCfg Selected, Ident, Located;
};

class TCacheDouble : public virtual IGRFCache, public virtual TInterfacedObject {
public:
  Ref<IInterface> CreateDefinition(TLayerType, const TJivFullName&, TGrfKind Kind) override {
    return Kind == 130 ? Ref<IInterface>(Palette) : Ref<IInterface>(Levels);
  }
  Ref<IInterface> CreateNumberedDefinition(TLayerType, const TJivFullName& Table, std::int32_t Number,
                                           TGrfKind Kind) override {
    Asked.push_back(Table.TableName + "/" + std::to_string(Kind) + "/" + std::to_string(Number));
    const auto it = Defs.find({Kind, Number});
    return it == Defs.end() ? nullptr : it->second;
  }
  Ref<IObjPalette> Palette;
  Ref<IObjLevels> Levels;
  // Numbered user definitions by kind and number, and what was asked for.
  std::map<std::pair<int, int>, Ref<IInterface>> Defs;
  std::vector<std::string> Asked;
};

// Installs a registry with a paint manager and a graphic-object cache for the test's duration.
class TRegistry {
public:
  TRegistry() {
    Slots = MakeRef<TObjServicesSlots>();
    Paint = MakeRef<TPaintDouble>();
    Cache = MakeRef<TCacheDouble>();
    Slots->SetPaint(Ref<IPaintMgr>(Paint));
    Slots->SetGRFCache(Ref<IGRFCache>(Cache));
    SetMapInterface(Ref<IMapInterface>(Slots));
  }
  ~TRegistry() { SetMapInterface(nullptr); }
  Ref<TObjServicesSlots> Slots;
  Ref<TPaintDouble> Paint;
  Ref<TCacheDouble> Cache;
};

// The output of geosop for the operation, trimmed; empty when the tool is missing.
inline std::string Geosop(const std::string& Args) {
  if (std::system("command -v geosop > /dev/null 2>&1") != 0) return {};
  std::string out;
  if (FILE* p = ::popen(("geosop " + Args + " 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return out;
}

// Well-known text of a polygon of rings (X as the first ordinate).
inline std::string PolygonWkt(const TLines& Rings) {
  std::string s = "POLYGON(";
  for (std::size_t r = 0; r < Rings.size(); ++r) {
    s += r ? ",(" : "(";
    for (std::size_t i = 0; i <= Rings[r].size(); ++i) {
      const TMapCoordF& p = Rings[r][i % Rings[r].size()];
      s += (i ? "," : "") + std::to_string(p.X) + " " + std::to_string(p.Y);
    }
    s += ")";
  }
  return s + ")";
}

inline int DifferentPixels(const QImage& A, const QImage& B) {
  int n = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x)
      if (A.pixel(x, y) != B.pixel(x, y)) ++n;
  return n;
}

inline int CountColour(const QImage& A, QRgb C) {
  int n = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) n += A.pixel(x, y) == C;
  return n;
}

// A drawing configuration with the default palette.
inline TGrfDrawCfg PaletteDrawCfg() {
  TGrfDrawCfg cfg = EmptyGrfDrawCfg();
  TPalette p;
  DefaultPalette(p);
  cfg.Palette = MakeRef<TObjPaletteTable>(p);
  return cfg;
}

inline std::string LineWkt(const TDynCoordFArray& L) {
  std::string s = "LINESTRING(";
  for (std::size_t i = 0; i < L.size(); ++i) s += (i ? "," : "") + std::to_string(L[i].X) + " " + std::to_string(L[i].Y);
  return s + ")";
}

}  // namespace korvi::objtestkit
