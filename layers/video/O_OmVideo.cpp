#include "layers/video/O_OmVideo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "base/R_Geom.h"
#include "base/R_GlobalFlags.h"
#include "base/R_Polyline.h"
#include "layers/video/S_LayerVid.h"
#include "layers/video/Tw_VideoViewer.h"
#include "mapview/T_MapCanvas.h"
#include "mapview/T_MapWindow.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

double MarkPixelOf(IMapWindow* MapWin) {
  Ref<IMapProjection> pr = MapWin ? MapWin->GetProjection() : nullptr;
  return pr ? pr->OnePixelSize() : 0;
}

bool MarkSameValue(double A, double B) { return std::fabs(A - B) <= 1e-7 * std::max(std::fabs(A), std::fabs(B)); }

void MarkPen(const Ref<IMapCanvas>& MC, TARGB Colour, double Width) {
  IMCPen* pen = MC->GetPen();
  pen->SetDashStyle(dsSolid);
  pen->SetWidth(TMapSize{Width, muPixel});
  pen->SetColor(Colour);
  pen->SetStartCap(lcNone);
  pen->SetEndCap(lcNone);
}

void MarkBrush(const Ref<IMapCanvas>& MC, TARGB Colour) {
  IMCBrush* brush = MC->GetBrush();
  brush->SetHatchStyle(hsSolid);
  brush->SetFgColor(Colour);
  brush->SetBgColor(Colour);
}

// The mark: an arrow pointing along the lap about its origin, a fixed size on the screen. The
// direction is taken from the lap itself around the distance (a unit vector in map coordinates).
TDynCoordFArray MarkOutline(const TDynCoordFArray& Lap, double Distance, double px) {
  const double length = PolylineLength(Lap);
  const double a = std::clamp(Distance - 0.5, 0.0, length), b = std::clamp(Distance + 0.5, 0.0, length);
  const TMapCoordF at = PolylinePointAt(Lap, Distance, 0);
  const TMapCoordF p = PolylinePointAt(Lap, a, 0), q = PolylinePointAt(Lap, b, 0);
  double uy = q.Y - p.Y, ux = q.X - p.X;
  const double n = std::hypot(uy, ux);
  if (n <= 0) uy = 1, ux = 0;
  else uy /= n, ux /= n;
  // Along the lap by A pixels, across it by C pixels.
  const auto pt = [&](double A, double C) { return OffsetCoord(at, (A * uy - C * ux) * px, (A * ux + C * uy) * px); };
  return {pt(18, 0), pt(-9, 9), pt(-3, 0), pt(-9, -9), pt(18, 0)};
}

constexpr TARGB MarkColour = 0xFFE0301E;

}  // namespace

TPlaylist TOmVideo::ActivePlaylist() {
  TPlaylist* p = FPlaylists.ActivePlaylist();
  return p ? *p : TPlaylist{};
}

TVideoRec TOmVideo::ActiveVideo() {
  TVideoRec* v = FPlaylists.ActiveVideo();
  return v ? *v : TVideoRec{};
}

int TOmVideo::PlaylistAdd(const TPlaylist& Playlist) {
  BeginUpdate();
  const int i = FPlaylists.PlaylistAdd(Playlist);
  EndUpdate();
  return i;
}

void TOmVideo::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  if (FUpdateCount == 0)
    if (TTwVideoViewer* w = VideoViewerWindow()) w->UpdateMediaCollection();
}

void TOmVideo::SetActiveVideoPosition(double Seconds) {
  if (FVideoAction == vaCalibrationCreate) {
    FActiveVideoPosition = Seconds;
    return;
  }
  if (FVideoAction != vaNone) return;
  TVideoRec* v = FPlaylists.ActiveVideo();
  if (FSubMode == vsmCalibration && v && FCurrentCalibration >= 0 &&
      FCurrentCalibration < static_cast<int>(v->Calibration.size())) {
    // A selected point takes the film's time as its own while the mark stands on it.
    TCalibrationRec& p = v->Calibration[static_cast<std::size_t>(FCurrentCalibration)];
    if (MarkSameValue(FMarkDistance, p.Distance)) {
      p.Time = Seconds;
      RedrawModes();
    }
    return;
  }
  FActiveVideoPosition = Seconds;
}

void TOmVideo::SetMarkDistance(double Metres) {
  if (FVideoAction != vaNone) return;
  TVideoRec* v = FPlaylists.ActiveVideo();
  if (FSubMode == vsmCalibration && v && FCurrentCalibration >= 0 &&
      FCurrentCalibration < static_cast<int>(v->Calibration.size()) &&
      !MarkSameValue(Metres, v->Calibration[static_cast<std::size_t>(FCurrentCalibration)].Distance)) {
    FCurrentCalibration = -1;
    RedrawModes();
  }
  if (Metres == FMarkDistance) return;
  FMarkDistance = Metres;
  TLayerVid* layer = VidLayer();
  if ((layer ? layer->Cfg()->AutoShiftView() : FAutoShiftView) && !TestGlobalFlag(gfViewChanging)) ShiftView();
  Ref<IMapOMD> omd = ViewOMD();
  if (omd && omd->ActiveMode() == omVideo && !TestGlobalFlag(gfViewChanging)) RedrawActiveWindowModes();
}

void TOmVideo::ShiftView() {
  IMapWindows* windows = ViewMapWindows();
  IMapWindow* w = windows ? windows->Active() : nullptr;
  Ref<IMapProjection> pr = w ? w->GetProjection() : nullptr;
  const TDynCoordFArray lap = FPlaylists.ActiveLap();
  if (!pr || lap.size() < 2 || pr->ClientWidth() <= 0 || pr->ClientHeight() <= 0) return;
  const double px = pr->OnePixelSize();
  const double w95 = 0.95 * pr->ClientWidth(), h95 = 0.95 * pr->ClientHeight();
  const QPoint c(pr->ClientWidth() / 2, pr->ClientHeight() / 2);
  const auto inside = [&](const QPoint& P) {
    return std::abs(P.x() - c.x()) <= w95 / 2 && std::abs(P.y() - c.y()) <= h95 / 2;
  };
  const double length = PolylineLength(lap);
  TMapCoordF at = PolylinePointAt(lap, FMarkDistance, 0);
  if (inside(pr->TransformR2W(at)) || px <= 0) return;
  // The stretch of the lap ahead of the mark that fits into the view's inner part: its middle
  // becomes the view's centre, so that the mark runs into the view rather than along its edge.
  QPoint p = pr->TransformR2W(at);
  int left = p.x(), right = p.x(), top = p.y(), bottom = p.y();
  double minY = at.Y, maxY = at.Y, minX = at.X, maxX = at.X;
  for (double d = FMarkDistance + 10 * px; d <= length; d += 10 * px) {
    const TMapCoordF q = PolylinePointAt(lap, d, 0);
    const QPoint s = pr->TransformR2W(q);
    if (std::max(right, s.x()) - std::min(left, s.x()) > 0.95 * w95 ||
        std::max(bottom, s.y()) - std::min(top, s.y()) > 0.95 * h95)
      break;
    left = std::min(left, s.x()), right = std::max(right, s.x());
    top = std::min(top, s.y()), bottom = std::max(bottom, s.y());
    minY = std::min(minY, q.Y), maxY = std::max(maxY, q.Y), minX = std::min(minX, q.X), maxX = std::max(maxX, q.X);
  }
  SetGlobalFlag(gfViewChanging);
  try {
    pr->SetProjection(pr->ClientDpi(), TMapCoordF{(minY + maxY) / 2, (minX + maxX) / 2}, pr->Scale(), pr->Rotation());
  } catch (...) {
    ClearGlobalFlag(gfViewChanging);
    throw;
  }
  ClearGlobalFlag(gfViewChanging);
  w->RedrawMap();
}

bool TOmVideo::CalibrationInUse() {
  TVideoRec* v = FPlaylists.ActiveVideo();
  if (!v || v->Calibration.empty()) return false;
  if (FSubMode == vsmCalibration) return true;
  TTwVideoViewer* w = VideoViewerWindow();
  return w && w->UseCalibrationChecked();
}

double TOmVideo::Constrain(double X) {
  TVideoRec* v = FPlaylists.ActiveVideo();
  if (!v) return X;
  return ConstrainDistance(X, FVideoAction, v->Calibration, FCurrentCalibration, FActiveVideoDuration,
                           CalibrationInUse());
}

void TOmVideo::SeekViewer() {
  if (TTwVideoViewer* w = VideoViewerWindow()) w->UpdatePosition(true);
}

TVideoAction TOmVideo::HitTest(IMapWindow* MapWin, const TMapCoordF& RP, int& Index) {
  Index = -1;
  TVideoRec* v = FPlaylists.ActiveVideo();
  const TDynCoordFArray lap = FPlaylists.ActiveLap();
  const double px = MarkPixelOf(MapWin);
  if (!v || lap.size() < 2 || px <= 0) return vaNone;
  Ref<IMapOMD> omd = ViewOMD();
  const double tolerance = SensitivityPixels(omd ? omd->Sensitivity() : 2) * px;
  if (FSubMode == vsmViewer) {
    const TMapCoordF at = PolylinePointAt(lap, FMarkDistance, 0);
    // The mark's arrow reaches 18 pixels from its origin.
    return CoordDistance(at, RP) <= 18 * px + tolerance ? vaVideoShifting : vaNone;
  }
  for (std::size_t i = 0; i < v->Calibration.size(); ++i) {
    double d = CoordDistance(PolylinePointAt(lap, v->Calibration[i].Distance, 0), RP);
    if (d < 0.0001) d = 0;
    if (d < tolerance) {
      Index = static_cast<int>(i);
      return vaCalibrationShifting;
    }
  }
  if (DistanceToPolyline(RP, lap) <= tolerance &&
      CalibrationCanInsert(v->Calibration, StationingOnPolyline(RP, lap), FMarkDistance))
    return vaCalibrationCreate;
  return vaNone;
}

void TOmVideo::PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  int index = -1;
  FVideoAction = HitTest(MapWin, RP, index);
  TVideoRec* v = FPlaylists.ActiveVideo();
  if (!v) return;
  if (FVideoAction == vaCalibrationShifting) {
    FCurrentCalibration = index;
    FMarkDistance = v->Calibration[static_cast<std::size_t>(index)].Distance;
    SeekViewer();
    RedrawModes();
  } else if (FVideoAction == vaCalibrationCreate) {
    const double x = StationingOnPolyline(RP, FPlaylists.ActiveLap());
    SeekViewer();
    const int at = CalibrationInsertIndex(v->Calibration, x);
    v->Calibration.insert(v->Calibration.begin() + at, TCalibrationRec{x, FActiveVideoPosition});
    FCurrentCalibration = at;
  }
}

void TOmVideo::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  TVideoRec* v = FPlaylists.ActiveVideo();
  switch (FVideoAction) {
    case vaNone: {
      int index = -1;
      switch (HitTest(MapWin, RP, index)) {
        case vaNone: FHint.clear(); break;
        case vaVideoShifting: FHint = "posunout video značku"; break;
        case vaCalibrationShifting:
          FHint = index == FCurrentCalibration ? "posunout kalibrační bod" : "vybrat kalibrační bod";
          break;
        case vaCalibrationCreate: FHint = "vložit nový kalibrační bod"; break;
      }
      break;
    }
    case vaVideoShifting: {
      FMarkDistance = Constrain(StationingOnPolyline(RP, FPlaylists.ActiveLap()));
      TTwVideoViewer* w = VideoViewerWindow();
      TLayerVid* layer = VidLayer();
      if (w && (!layer || layer->Cfg()->Record().VideoViewer.ContinuousVideoShifting)) w->UpdatePosition(true);
      RedrawModes();
      break;
    }
    case vaCalibrationShifting:
      if (v && FCurrentCalibration >= 0 && FCurrentCalibration < static_cast<int>(v->Calibration.size())) {
        v->Calibration[static_cast<std::size_t>(FCurrentCalibration)].Distance =
            Constrain(StationingOnPolyline(RP, FPlaylists.ActiveLap()));
        RedrawModes();
      }
      break;
    case vaCalibrationCreate: break;
  }
}

void TOmVideo::PointingDeviceUp(IMapWindow*, const TMapCoordF& RP, bool) {
  TVideoRec* v = FPlaylists.ActiveVideo();
  const double x = StationingOnPolyline(RP, FPlaylists.ActiveLap());
  switch (FVideoAction) {
    case vaVideoShifting:
      FMarkDistance = Constrain(x);
      FVideoAction = vaNone;
      SeekViewer();
      RedrawModes();
      break;
    case vaCalibrationShifting:
      if (v && FCurrentCalibration >= 0 && FCurrentCalibration < static_cast<int>(v->Calibration.size()))
        v->Calibration[static_cast<std::size_t>(FCurrentCalibration)].Distance = Constrain(x);
      FVideoAction = vaNone;
      RedrawModes();
      break;
    case vaCalibrationCreate:
      FMarkDistance = x;
      SeekViewer();
      if (v && FCurrentCalibration >= 0 && FCurrentCalibration < static_cast<int>(v->Calibration.size()))
        v->Calibration[static_cast<std::size_t>(FCurrentCalibration)].Time = FActiveVideoPosition;
      RedrawModes();
      FVideoAction = vaNone;
      break;
    case vaNone: break;
  }
}

void TOmVideo::PointingDeviceDblClick(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  if (FSubMode != vsmCalibration) return;
  int index = -1;
  if (HitTest(MapWin, RP, index) != vaCalibrationShifting) return;
  TVideoRec* v = FPlaylists.ActiveVideo();
  if (!v || index < 0 || index >= static_cast<int>(v->Calibration.size())) return;
  v->Calibration.erase(v->Calibration.begin() + index);
  FCurrentCalibration = -1;
  RedrawModes();
}

void TOmVideo::WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) {
  TVideoRec* v = FPlaylists.ActiveVideo();
  const TDynCoordFArray lap = FPlaylists.ActiveLap();
  const double px = MarkPixelOf(MapWin);
  if (!MC || !v || lap.size() < 2 || px <= 0) return;
  const TDynCoordFArray mark = MarkOutline(lap, FMarkDistance, px);
  MarkBrush(MC, MarkColour);
  MC->FillPolygon(mark);
  MarkPen(MC, 0xFF000000, 1.5);
  MC->DrawLine(mark);
  if (FSubMode != vsmCalibration) return;
  Ref<IMapProjection> pr = MapWin->GetProjection();
  for (std::size_t i = 0; i < v->Calibration.size(); ++i) {
    if (static_cast<int>(i) == FCurrentCalibration) continue;
    const TCalibrationRec& p = v->Calibration[i];
    const TMapCoordF c = PolylinePointAt(lap, p.Distance, 0);
    // A white ring keeps a point visible where the mark stands on it.
    MarkBrush(MC, 0xFFFFFFFF);
    MC->FillCircle(c, 6.5 * px);
    MarkBrush(MC, 0xFF0000FF);
    MarkPen(MC, 0xFF0000FF, 1);
    MC->FillCircle(c, 4.5 * px);
    IMCFont* font = MC->GetFont();
    font->SetHeight(TMapSize{12, muPixel});
    font->SetFillingColor(0xFF0000FF);
    char distance[32];
    std::snprintf(distance, sizeof distance, "%.1f", p.Distance);
    const std::string label =
        std::string(distance) + " m (" + ViewerTimeText(std::max(1.0, p.Time * 1000)) + " s)";
    MC->DrawString(OffsetCoord(c, 6 * px, 6 * px), pr ? -static_cast<float>(pr->Rotation()) : 0.f, 1, 0, label);
  }
  if (FCurrentCalibration >= 0 && FCurrentCalibration < static_cast<int>(v->Calibration.size())) {
    const TMapCoordF c = PolylinePointAt(lap, v->Calibration[static_cast<std::size_t>(FCurrentCalibration)].Distance, 0);
    MarkBrush(MC, 0xFFFFFFFF);
    MC->FillCircle(c, 6.5 * px);
    MarkBrush(MC, 0xFFFF0000);
    MarkPen(MC, 0xFFFF0000, 1);
    MC->FillCircle(c, 4.5 * px);
  }
}

bool TOmVideo::ConfirmAbort() { return MessageQuestion("Přerušit kalibraci video souboru?"); }

bool TOmVideo::CanFinish() {
  if (FSubMode != vsmCalibration || FOK) return true;
  if (ConfirmAbort()) return true;
  if (TTwVideoViewer* w = VideoViewerWindow(); w && w->ToolWin()) w->ToolWin()->show();
  return false;
}

void TOmVideo::Accept() {
  FOK = true;
  if (Ref<IMapOMD> omd = ViewOMD()) omd->ModeDeactivate(omVideo);
}

void TOmVideo::SignalDeactivate(bool Finished) {
  TOperatingMode::SignalDeactivate(Finished);
  if (!Finished) return;
  for (int p = 0; p < FPlaylists.Count(); ++p)
    for (const TVideoRec& v : FPlaylists.Playlist(p).VideoCollection)
      if (v.Temporary) {
        std::error_code ec;
        std::filesystem::remove(v.URL, ec);
      }
  if (FCallBack) FCallBack(FOK, ActivePlaylist(), FActiveVideoDuration);
}

Ref<IOmVideo> RunningOmVideo() {
  Ref<IMapOMD> omd = ViewOMD();
  return omd ? QueryInterface<IOmVideo>(omd->GetRunningMode(omVideo)) : nullptr;
}

void RegisterVideoMode(IMapOMD& Omd) { Omd.RegisterMode(omVideo, ModeClass<TOmVideo>("TOmVideo")); }

}  // namespace korvi
