#include "modes/T_CutOut.h"

#include <QString>

#include <cmath>

#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "mapview/T_MapProjection.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

std::string CutOutTrimmed(const std::string& Text) { return QString::fromStdString(Text).trimmed().toStdString(); }

}  // namespace

TMapRectF CutOutRect(const tOMCutOutRec& Frame, double PageWidth, double PageHeight) {
  const double w = PageWidth * Frame.Scale, h = PageHeight * Frame.Scale;
  const TMapRectF upright{OffsetCoord(Frame.Origin, -w / 2, -h / 2), OffsetCoord(Frame.Origin, w / 2, h / 2), 0};
  return MapRectRotate(upright, Frame.Origin, Frame.Rotation);
}

TDynCoordFArray CutOutContour(const tOMCutOutRec& Frame, double PageWidth, double PageHeight) {
  TDynCoordFArray c = MapRectToPolygon(CutOutRect(Frame, PageWidth, PageHeight));
  c.push_back(c.front());
  return c;
}

bool CutOutScaleOfExtent(double Value, double Page, double& Scale) {
  if (Page == 0) return false;
  Scale = Value / Page;
  return true;
}

bool CutOutScaleValue(const std::string& Text, const TMapScaleRange& Range, double& Scale) {
  double v = 0;
  if (!TryStrToFloat(CutOutTrimmed(Text), v) || !std::isfinite(v)) return false;
  v = ScaleRangeLimit(Range, v);
  // A frame at no scale has no extent: such a scale is no scale to print at.
  if (!(v > 0)) return false;
  Scale = v;
  return true;
}

bool CutOutAngleValue(const std::string& Text, TMapAngleFormat Format, double& Radians) {
  double v = 0;
  if (!TryStrToFloat(CutOutTrimmed(Text), v) || !std::isfinite(v)) return false;
  const double r = NormalizeAngle(AngleToRad(Format, v));
  if (!std::isfinite(r)) return false;
  Radians = r;
  return true;
}

int CutOutAngleDecimals(TMapAngleFormat Format) { return Format == afRad ? 3 : 1; }

}  // namespace korvi
