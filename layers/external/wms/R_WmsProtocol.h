#pragma once
// The requests of the Web Map Service protocol (1.3.0 and 1.1.1) built from a service's settings
// and the current map view: GetCapabilities, GetMap of one tile and GetFeatureInfo of a point,
// and the cutting of a map window into tiles no larger than the service accepts.
//
// Map coordinates are the national grid's (Y first, then X, metres, growing to the west and the
// south). The east-north forms (EPSG:5514, 102066, 102067) are asked with the negated values;
// the south-west forms (EPSG:2065, 102065) with the grid's own values, and the geographic ones
// (EPSG:4156, 4818) in Bessel degrees, each in its version's axis order.

#include <string>

#include "base/T_SharedRecords.h"
#include "layers/external/wms/S_WmsServiceCfg.h"
#include "mapview/T_MapCanvas.h"

namespace korvi {

struct TWmsTile {
  int Col = 0;
  int Row = 0;
  friend bool operator==(const TWmsTile&, const TWmsTile&) = default;
};

// The tile size in pixels: the service's maximum, or the client size where it sets none.
int WmsTileWidth(IMapProjection& Pr, IWmsServiceCfg& Service);
int WmsTileHeight(IMapProjection& Pr, IWmsServiceCfg& Service);
// The number of columns and rows that cover the client area.
int WmsTileCols(IMapProjection& Pr, IWmsServiceCfg& Service);
int WmsTileRows(IMapProjection& Pr, IWmsServiceCfg& Service);
// The tile's pixel rectangle [X0, X1) × [Y0, Y1), clipped to the client area.
void WmsTilePixels(IMapProjection& Pr, IWmsServiceCfg& Service, const TWmsTile& Tile, int& X0, int& Y0, int& X1,
                   int& Y1);

// The service's URL made ready for parameters: "?" added when it has none, "&" when its query
// already has something after the "?".
std::string WmsBaseUrl(const std::string& Url);
std::string WmsCapabilitiesUrl(const std::string& Url);
std::string WmsGetMapUrl(TTargetID Target, IMapCanvas& Canvas, const TWmsTile& Tile, IWmsServiceCfg& Service);
std::string WmsGetFeatureInfoUrl(TTargetID Target, IMapCanvas& Canvas, const TMapCoordF& Point,
                                 IWmsServiceCfg& Service);
// The map rectangle (angle 0) a tile covers: the axis-parallel hull of its corners.
TMapRectF WmsTileRect(IMapCanvas& Canvas, const TWmsTile& Tile, IWmsServiceCfg& Service);
TWmsTile WmsTileOfPoint(IMapCanvas& Canvas, const TMapCoordF& Point, IWmsServiceCfg& Service);

// The "bbox" value of a map rectangle in a reference system and version.
std::string WmsBBoxText(const TMapRectF& Rect, TCRSCode Code, int Version);
// A parameter value percent-encoded: letters, digits, "-", ".", "_", "~", "," and ":" stay.
std::string WmsEncodeValue(const std::string& Value);

}  // namespace korvi
