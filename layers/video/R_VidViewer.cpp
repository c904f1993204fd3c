#include "layers/video/R_VidViewer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

int Whole(double V) { return std::isfinite(V) ? static_cast<int>(std::nearbyint(V)) : 0; }

bool UseCurve(const TCalibrationRecs& Points, bool Calibrated) { return Calibrated && !Points.empty(); }

}  // namespace

TViewerPosition ViewerPositionAt(const TViewerMedia& Media, const TCalibrationRecs& Points, bool Calibrated,
                                 double Seconds) {
  TViewerPosition out;
  out.Frame = Seconds > 0 ? Whole(Media.FrameRate * Seconds) : 0;
  if (UseCurve(Points, Calibrated)) {
    const TLapPosition p = TCalibrationCurve(Points, Media.LapLength, Media.Duration).TimeToDistance(Seconds);
    out.Distance = p.Distance;
    out.Speed = p.Speed;
    return out;
  }
  // Without a calibration the car is taken to drive at one speed; a film of no length stands
  // at the lap's start.
  if (Seconds <= 0 || Media.Duration <= 0) return out;
  out.Distance = Media.LapLength * Seconds / Media.Duration;
  out.Speed = Whole(Media.LapLength / Media.Duration * 3.6);
  return out;
}

double ViewerSeekSeconds(const TViewerMedia& Media, const TCalibrationRecs& Points, bool Calibrated,
                         double Distance) {
  if (UseCurve(Points, Calibrated))
    return TCalibrationCurve(Points, Media.LapLength, Media.Duration).DistanceToTime(Distance);
  if (Media.LapLength <= 0) return 0;
  return Distance * Media.Duration / Media.LapLength;
}

double ViewerStepSeconds(const TViewerMedia& Media, const TVideoStep& Step) {
  if (Step.Units == suFrame && Media.FrameRate > 0) return Step.Count / Media.FrameRate;
  return Step.Count / 1000.0;
}

int ViewerFrameCount(const TViewerMedia& Media) { return Whole(Media.FrameRate * Media.Duration); }

std::string ViewerTimeText(double Milliseconds) {
  long long ms = Milliseconds > 0 && std::isfinite(Milliseconds) ? std::llround(Milliseconds) : 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld:%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                ms % 1000);
  return buf;
}

TViewerStatus ViewerStatusTexts(const TViewerMedia& Media, const TViewerPosition& At, double Seconds) {
  TViewerStatus s;
  s.Frames = " " + std::to_string(At.Frame) + "/" + std::to_string(ViewerFrameCount(Media)) + " fr  ";
  s.Time = " " + ViewerTimeText(Seconds * 1000) + "/" + ViewerTimeText(Media.Duration * 1000) + " ms  ";
  s.Distance = " " + FormatFloat("0.0", At.Distance) + "/" + FormatFloat("0.0", Media.LapLength) + " m  ";
  s.Speed = " " + std::to_string(At.Speed) + " km/h  ";
  return s;
}

int FindContraVideo(const TVideoCollection& Videos, int Active, int Days) {
  if (Active < 0 || Active >= static_cast<int>(Videos.size())) return -1;
  const TVideoRec& a = Videos[static_cast<std::size_t>(Active)];
  int other = -1;
  for (int i = 0; i < static_cast<int>(Videos.size()); ++i) {
    if (i == Active) continue;
    const TVideoRec& v = Videos[static_cast<std::size_t>(i)];
    if (v.Direct == a.Direct || !(v.ProvideDate > a.ProvideDate - Days && v.ProvideDate < a.ProvideDate + Days)) continue;
    if (v.LaneNumber == a.LaneNumber) return i;
    if (other < 0) other = i;
  }
  return other;
}

double ContraDistance(double LapLength, double MarkDistance, double Back) { return LapLength - MarkDistance - Back; }

bool IsPanoramaPicture(int Width, int Height) {
  if (Width <= 0 || Height <= 0) return false;
  const int ratio = Width / Height;
  return ratio >= 4 && ratio <= 6;
}

int PanoramaThirds(TPanoramicViewType View) { return View == pvtThird ? 1 : View == pvtTwoThirds ? 2 : 3; }

TPanoramaShots PanoramaShotsEnabled(TPanoramicViewType View) {
  switch (View) {
    case pvtThird: return {true, true, true};
    case pvtTwoThirds: return {true, false, true};
    default: return {};
  }
}

int PanoramaShotPosition(TPanoramicShotType Shot, int Width) {
  const int third = Width / 3;
  return Shot == pstLeft ? 0 : Shot == pstStraight ? third : 2 * third;
}

int PanoramaMarkedShot(int Position, int Width, TPanoramicViewType View) {
  if (Position < 4) return pstLeft;
  const int e = Width / 3;
  if (std::abs(Position - e) <= 3) {
    if (View == pvtThird) return pstStraight;
    if (View == pvtTwoThirds) return pstRight;
    return -1;
  }
  if (std::abs(Position - 2 * e) <= 3) return pstRight;
  return -1;
}

}  // namespace korvi
