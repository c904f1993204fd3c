#include "modes/T_StreetView.h"

#include <cmath>
#include <limits>

#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "base/R_MapImagery.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

// The mark's limits: the odd multiples of pi / 16 as three decimals.
constexpr double MarkLimits[16] = {0.196, 0.589, 0.982, 1.374, 1.767, 2.16,  2.553, 2.945,
                                   3.338, 3.731, 4.123, 4.516, 4.909, 5.301, 5.694, 6.087};

std::string AttributeEscaped(const std::string& Text) {
  std::string out;
  for (char c : Text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The page talks to the service through a small interface the service's script (or an adapter
// of the installation loaded as that script) offers as window.KorviPanoramaService: a scene in
// an element, the best panorama within a radius of a position given longitude first, its showing
// at a yaw, and the report of every change of the place or the camera.
const char* const PanoramaTemplateText = R"PAGE(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.1//EN" "http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd">
<html xmlns="http://www.w3.org/1999/xhtml" xml:lang="cs">
<head>
<meta http-equiv="Content-Type" content="application/xhtml+xml; charset=UTF-8" />
<meta http-equiv="X-UA-Compatible" content="IE=11" />
<title>Panorama</title>
<style type="text/css">
html, body { margin: 0; padding: 0; width: 100%; height: 100%; overflow: hidden; font-family: sans-serif; }
#panorama { position: absolute; left: 0; top: 0; width: 100%; height: 100%; }
#message { position: absolute; left: 50%; top: -120px; width: 400px; margin-left: -200px; padding: 10px;
  background: #34A1F5; color: #FFFFFF; text-align: center; z-index: 10; transition: top 1s; }
#message.show { top: 20px; }
</style>
<script type="text/javascript" src="%script%"></script>
</head>
<body>
<div id="panorama"></div>
<div id="message"></div>
<form id="fields" action="#"><div>
<input type="hidden" id="infoCoord" name="infoCoord" value="" />
<input type="hidden" id="infoAngle" name="infoAngle" value="" />
</div></form>
<script type="text/javascript">
//<![CDATA[
(function () {
  var latitude = %latitude%, longitude = %longitude%, rotation = %rotation%;
  function message(text, ms) {
    var box = document.getElementById("message");
    box.textContent = text;
    box.className = "show";
    window.setTimeout(function () { box.className = ""; }, ms);
  }
  function report(place, yaw) {
    if (place) document.getElementById("infoCoord").value = place.latitude + ", " + place.longitude;
    document.getElementById("infoAngle").value = String(yaw);
  }
  var service = window.KorviPanoramaService;
  if (!service) {
    message("Panorama nebylo nenalezeno! Vyberte prosím jiné umístění.", 4000);
    return;
  }
  service.load("panorama", function () {
    var scene = service.createScene(document.getElementById("panorama"), { navigation: true });
    window.addEventListener("resize", function () { scene.syncPort(); });
    service.findNearest(service.position(longitude, latitude), 50, function (found) {
      if (!found) {
        message("Panorama nebylo nenalezeno! Vyberte prosím jiné umístění.", 4000);
        return;
      }
      scene.show(found, { yaw: rotation });
      scene.onChange(function (place, yaw) { report(place, yaw); });
    });
  });
})();
//]]>
</script>
</body>
</html>
)PAGE";

}  // namespace

bool StreetViewNullPoint(const TMapCoordF& P) { return std::fabs(P.Y) < 0.0001 && std::fabs(P.X) < 0.0001; }

float StreetViewDirection(const TLines& Elements, TTrafficDirection Direction, const TMapCoordF& P) {
  TMapCoordF a, b;
  if (!Elements.empty()) {
    const TDynCoordFArray& line = Elements.front();
    double best = 2147483647.0;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
      const double d = DistanceToLine(P, line[i], line[i + 1]);
      if (d < best) {
        best = d;
        if (Direction == tdBackward) {
          a = line[i];
          b = line[i + 1];
        } else {
          a = line[i + 1];
          b = line[i];
        }
      }
    }
  }
  return SegmentAzimuth(MakeAbscissa(a, b), true);
}

int StreetViewMarkIndex(double Angle) {
  for (int k = 0; k < 16; ++k)
    if (Angle <= MarkLimits[k]) return k;
  return 0;
}

int StreetViewHeading(double Angle) {
  double degrees = AngleFromRad(afDeg, Angle);
  if (!std::isfinite(degrees)) return 0;
  // A whole turn is north again: the imagery takes headings from 0 up to, not including, 360
  // (a street drawn northward comes as a full turn).
  degrees = std::fmod(degrees, 360.0);
  if (degrees < 0) degrees += 360.0;
  // Half to even, whatever the rounding mode of the moment. The angle comes in radians (a float
  // from the map), so a half degree may arrive a few units of the last place off: those count
  // as the half.
  const double floor = std::floor(degrees);
  const double rest = degrees - floor;
  const bool half = std::fabs(rest - 0.5) < 1e-4;
  const double r = half ? (std::fmod(floor, 2.0) == 0 ? floor : floor + 1) : rest < 0.5 ? floor : floor + 1;
  const int heading = static_cast<int>(r);
  // Rounded up from just under a whole turn.
  return heading >= 360 ? heading - 360 : heading;
}

const std::string& PanoramaPageTemplate() {
  static const std::string page = PanoramaTemplateText;
  return page;
}

std::string PanoramaPage(const std::string& ScriptUrl, double Latitude, double Longitude, double Rotation) {
  // Only finite numbers reach the script as numbers.
  const auto number = [](double v, int decimals) { return FloatToStrDot(std::isfinite(v) ? v : 0.0, decimals); };
  std::string page = ReplaceTextNoCase(PanoramaPageTemplate(), "%latitude%", number(Latitude, 7));
  page = ReplaceTextNoCase(page, "%longitude%", number(Longitude, 7));
  page = ReplaceTextNoCase(page, "%rotation%", number(Rotation, 3));
  return ReplaceTextNoCase(page, "%script%", AttributeEscaped(ScriptUrl));
}

bool ReadPanoramaCoord(const std::string& Text, double& Latitude, double& Longitude) {
  const std::vector<std::string> pieces = SplitString(Text, ",");
  if (pieces.size() != 2) return false;
  double v[2];
  for (int i = 0; i < 2; ++i) {
    const std::string piece = Trim(pieces[i]);
    if (piece.empty() || !TryStrToFloat(piece, v[i], InvariantFormatSettings()) || !std::isfinite(v[i])) return false;
  }
  Latitude = v[0];
  Longitude = v[1];
  return true;
}

double ReadPanoramaAngle(const std::string& Text) {
  const double v = StrToFloatDot(Trim(Text), 0);
  return std::isfinite(v) ? NormalizeAngle(v) : 0.0;
}

}  // namespace korvi
