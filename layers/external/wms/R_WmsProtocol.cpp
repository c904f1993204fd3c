#include "layers/external/wms/R_WmsProtocol.h"

#include <QPoint>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/R_Conv.h"
#include "base/R_Jtsk.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapProjection.h"

namespace korvi {

namespace {

// Ferro lies 17° 40' west of Greenwich.
constexpr double WmsFerroShift = 17.0 + 40.0 / 60.0;

std::string WmsNumber(double Value, int Decimals) {
  // A value that rounds to nothing would print as "-0" when negative.
  const double v = std::fabs(Value) < 0.5 * std::pow(10.0, -Decimals) ? 0.0 : Value;
  return FloatToStrDot(v, Decimals);
}

std::string WmsFour(double A, double B, double C, double D, int Decimals) {
  return WmsNumber(A, Decimals) + "," + WmsNumber(B, Decimals) + "," + WmsNumber(C, Decimals) + "," +
         WmsNumber(D, Decimals);
}

int WmsRoundEven(double V) { return static_cast<int>(std::nearbyint(V)); }

std::string WmsMapParams(TTargetID Target, IMapCanvas& Canvas, const TWmsTile& Tile, IWmsServiceCfg& Service) {
  Ref<IMapProjection> pr = Canvas.Projection();
  const int version = WmsVersionIndex(Service.Version());
  Ref<IWmsLevel> root = Service.Levels();
  std::string p = "&layers=" + WmsEncodeValue(root ? root->DrawNames(Target.WinID, Service.DrawNodeLevel()) : "");
  p += "&styles=";
  p += version == WmsVersion111 ? "&srs=" : "&crs=";
  p += WmsEncodeValue(CRSCodeIdent(Service.CRSCode()));
  const TMapRectF r = WmsTileRect(Canvas, Tile, Service);
  p += "&bbox=" + WmsEncodeValue(WmsBBoxText(r, Service.CRSCode(), version));
  const double pixel = pr ? pr->OnePixelSize() : 0;
  double w = pixel > 0 ? (r.P2.Y - r.P1.Y) / pixel : 0;
  double h = pixel > 0 ? (r.P2.X - r.P1.X) / pixel : 0;
  if (Target.Target == twPrint && pr && pr->ClientDpi() > 0) {
    const double monitor = ViewMonitorResolution();
    w = w / pr->ClientDpi() * monitor;
    h = h / pr->ClientDpi() * monitor;
  }
  p += "&width=" + std::to_string(WmsRoundEven(w));
  p += "&height=" + std::to_string(WmsRoundEven(h));
  p += "&format=" + WmsEncodeValue(PictureMimeType(Service.MapFormat()));
  p += std::string("&transparent=") + (Service.Transparent() ? "True" : "False");
  char bg[16];
  std::snprintf(bg, sizeof bg, "0x%.6X", static_cast<unsigned>(Canvas.BkColor() & 0xFFFFFFu));
  p += std::string("&bgcolor=") + bg;
  return p;
}

}  // namespace

int WmsTileWidth(IMapProjection& Pr, IWmsServiceCfg& Service) {
  return Service.MaxWidth() > 0 ? Service.MaxWidth() : std::max(1, Pr.ClientWidth());
}

int WmsTileHeight(IMapProjection& Pr, IWmsServiceCfg& Service) {
  return Service.MaxHeight() > 0 ? Service.MaxHeight() : std::max(1, Pr.ClientHeight());
}

int WmsTileCols(IMapProjection& Pr, IWmsServiceCfg& Service) {
  const int w = WmsTileWidth(Pr, Service);
  return std::max(0, (Pr.ClientWidth() + w - 1) / w);
}

int WmsTileRows(IMapProjection& Pr, IWmsServiceCfg& Service) {
  const int h = WmsTileHeight(Pr, Service);
  return std::max(0, (Pr.ClientHeight() + h - 1) / h);
}

void WmsTilePixels(IMapProjection& Pr, IWmsServiceCfg& Service, const TWmsTile& Tile, int& X0, int& Y0, int& X1,
                   int& Y1) {
  const int w = WmsTileWidth(Pr, Service), h = WmsTileHeight(Pr, Service);
  X0 = w * Tile.Col;
  Y0 = h * Tile.Row;
  // A tile of the service's size, the last ones cut at the client's edge (with no limit in one
  // direction the tile reaches the edge in that direction).
  X1 = std::min(w * (Tile.Col + 1), Pr.ClientWidth());
  Y1 = std::min(h * (Tile.Row + 1), Pr.ClientHeight());
}

TMapRectF WmsTileRect(IMapCanvas& Canvas, const TWmsTile& Tile, IWmsServiceCfg& Service) {
  TMapRectF r{};
  Ref<IMapProjection> pr = Canvas.Projection();
  if (!pr) return r;
  int x0, y0, x1, y1;
  WmsTilePixels(*pr, Service, Tile, x0, y0, x1, y1);
  const TMapCoordF c[4] = {pr->TransformW2R(QPoint(x0, y0)), pr->TransformW2R(QPoint(x1, y0)),
                           pr->TransformW2R(QPoint(x1, y1)), pr->TransformW2R(QPoint(x0, y1))};
  r.P1 = r.P2 = c[0];
  for (const TMapCoordF& p : c) {
    r.P1.Y = std::min(r.P1.Y, p.Y);
    r.P1.X = std::min(r.P1.X, p.X);
    r.P2.Y = std::max(r.P2.Y, p.Y);
    r.P2.X = std::max(r.P2.X, p.X);
  }
  r.Angle = 0;
  return r;
}

TWmsTile WmsTileOfPoint(IMapCanvas& Canvas, const TMapCoordF& Point, IWmsServiceCfg& Service) {
  Ref<IMapProjection> pr = Canvas.Projection();
  if (!pr) return {};
  const QPoint p = pr->TransformR2W(Point);
  return {p.x() / WmsTileWidth(*pr, Service), p.y() / WmsTileHeight(*pr, Service)};
}

std::string WmsBBoxText(const TMapRectF& Rect, TCRSCode Code, int Version) {
  switch (Code) {
    case ct2065:
    case ct102065:
      // Southing and westing: the grid's X then Y in the registry's order (1.3.0), the
      // traditional easting-first order in 1.1.1.
      return Version == WmsVersion111 ? WmsFour(Rect.P1.Y, Rect.P1.X, Rect.P2.Y, Rect.P2.X, 3)
                                      : WmsFour(Rect.P1.X, Rect.P1.Y, Rect.P2.X, Rect.P2.Y, 3);
    case ct4156:
    case ct4818: {
      double minLat = 1e9, minLon = 1e9, maxLat = -1e9, maxLon = -1e9;
      // The hull of the corners and edge midpoints: the grid's lines are curves in degrees.
      for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 2; ++j) {
          const TMapCoordF p{Rect.P1.Y + (Rect.P2.Y - Rect.P1.Y) * i / 2, Rect.P1.X + (Rect.P2.X - Rect.P1.X) * j / 2};
          double lat = 0, lon = 0;
          if (!JTSKToBessel(p, lat, lon)) continue;
          if (Code == ct4818) lon += WmsFerroShift;
          minLat = std::min(minLat, lat);
          maxLat = std::max(maxLat, lat);
          minLon = std::min(minLon, lon);
          maxLon = std::max(maxLon, lon);
        }
      if (minLat > maxLat) return "0,0,0,0";
      return Version == WmsVersion111 ? WmsFour(minLon, minLat, maxLon, maxLat, 9)
                                      : WmsFour(minLat, minLon, maxLat, maxLon, 9);
    }
    default:
      // The east-north forms, in both versions: easting = -Y, northing = -X.
      return WmsFour(-Rect.P2.Y, -Rect.P2.X, -Rect.P1.Y, -Rect.P1.X, 3);
  }
}

std::string WmsEncodeValue(const std::string& Value) {
  static const char* const hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : Value) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == ',' || c == ':') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string WmsBaseUrl(const std::string& Url) {
  const std::size_t q = Url.find('?');
  if (q == std::string::npos) return Url + "?";
  if (q + 1 == Url.size()) return Url;
  return Url + "&";
}

std::string WmsCapabilitiesUrl(const std::string& Url) { return WmsBaseUrl(Url) + "service=WMS&request=GetCapabilities"; }

std::string WmsGetMapUrl(TTargetID Target, IMapCanvas& Canvas, const TWmsTile& Tile, IWmsServiceCfg& Service) {
  return WmsBaseUrl(Service.Url()) + "service=WMS&request=GetMap&version=" + WmsEncodeValue(Service.Version()) +
         WmsMapParams(Target, Canvas, Tile, Service);
}

std::string WmsGetFeatureInfoUrl(TTargetID Target, IMapCanvas& Canvas, const TMapCoordF& Point,
                                 IWmsServiceCfg& Service) {
  const TWmsTile tile = WmsTileOfPoint(Canvas, Point, Service);
  std::string url = WmsBaseUrl(Service.Url()) + "service=WMS&request=GetFeatureInfo&version=" +
                    WmsEncodeValue(Service.Version()) + WmsMapParams(Target, Canvas, tile, Service);
  Ref<IWmsLevel> root = Service.Levels();
  url += "&query_layers=" + WmsEncodeValue(root ? root->IdentNames(Target.WinID) : "");
  url += "&info_format=" + WmsEncodeValue(TextMimeType(Service.InfoFormat()));
  Ref<IMapProjection> pr = Canvas.Projection();
  int i = 0, j = 0;
  if (pr) {
    const QPoint p = pr->TransformR2W(Point);
    i = p.x() - WmsTileWidth(*pr, Service) * tile.Col;
    j = p.y() - WmsTileHeight(*pr, Service) * tile.Row;
  }
  const bool v111 = WmsVersionIndex(Service.Version()) == WmsVersion111;
  url += (v111 ? "&x=" : "&i=") + std::to_string(i);
  url += (v111 ? "&y=" : "&j=") + std::to_string(j);
  return url;
}

}  // namespace korvi
