#include "selection/R_DrawnArea.h"

#include <cmath>

#include "rtl/Locale.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

std::string CountIdent(std::size_t Contour) { return "CoordCount" + std::to_string(Contour); }
std::string PointIdent(std::size_t Contour, std::size_t Point) {
  return "Coord" + std::to_string(Contour) + "-" + std::to_string(Point);
}

double ReadPart(const std::string& Text) {
  const double v = StrToFloatDef(Text, 0, InvariantFormatSettings());
  return std::isfinite(v) ? v : 0;
}

}  // namespace

std::string DrawnAreaCoordText(const TMapCoordF& P) {
  return FloatToStr(P.Y, InvariantFormatSettings()) + ";" + FloatToStr(P.X, InvariantFormatSettings());
}

TMapCoordF ReadDrawnAreaCoord(const std::string& Text) {
  TMapCoordF p{0, 0};
  const std::size_t semi = Text.find(';');
  if (semi == std::string::npos) return p;
  p.Y = ReadPart(Text.substr(0, semi));
  p.X = ReadPart(Text.substr(semi + 1));
  return p;
}

TLines ReadDrawnArea(const TDrawnAreaStore& Store) {
  TLines rings;
  if (!Store.Exists || !Store.Integer || !Store.Text || !Store.Exists("ElementCount")) return rings;
  const int elements = Store.Integer("ElementCount");
  for (std::size_t e = 0; elements > 0 && e < static_cast<std::size_t>(elements); ++e) {
    if (!Store.Exists(CountIdent(e))) break;
    const int n = Store.Integer(CountIdent(e));
    TDynCoordFArray ring;
    for (std::size_t i = 0; n > 0 && i < static_cast<std::size_t>(n); ++i) {
      const std::string ident = PointIdent(e, i);
      if (!Store.Exists(ident)) break;
      ring.push_back(ReadDrawnAreaCoord(Store.Text(ident)));
    }
    rings.push_back(std::move(ring));
  }
  return rings;
}

void WriteDrawnArea(const TDrawnAreaStore& Store, const TLines& Area) {
  if (!Store.WriteInteger || !Store.WriteText) return;
  Store.WriteInteger("ElementCount", static_cast<int>(Area.size()));
  for (std::size_t e = 0; e < Area.size(); ++e) {
    Store.WriteInteger(CountIdent(e), static_cast<int>(Area[e].size()));
    for (std::size_t i = 0; i < Area[e].size(); ++i) Store.WriteText(PointIdent(e, i), DrawnAreaCoordText(Area[e][i]));
  }
}

}  // namespace korvi
