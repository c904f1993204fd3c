#include "layers/video/R_VidPlaylist.h"

#include <algorithm>
#include <cmath>

#include "base/R_Log.h"
#include "base/R_Polyline.h"

namespace korvi {

namespace {

bool SameValue(double A, double B) { return std::fabs(A - B) <= 1e-7 * std::max(std::fabs(A), std::fabs(B)); }

void LogBadIndex(const char* Method, int Index) {
  WriteLogFmtV(mtErr, "Metod: %s." + std::string(Method) + ", Msg: Index out of bounds - Index: %s",
               {std::string("TOmVideo"), std::to_string(Index)});
}

}  // namespace

TDynCoordFArray LapCoords(const TPlaylist& Playlist, tVideoDirect Direct) {
  return Direct == vdBack ? ReverseCoords(Playlist.Line) : Playlist.Line;
}

int TVideoPlaylists::PlaylistAdd(const TPlaylist& Playlist) {
  FPlaylists.push_back(Playlist);
  NormalizeIndexes();
  return Count() - 1;
}

void TVideoPlaylists::PlaylistDelete(int Index) {
  if (Index < 0 || Index >= Count()) return LogBadIndex("PlaylistDelete", Index);
  FPlaylists.erase(FPlaylists.begin() + Index);
  NormalizeIndexes();
}

int TVideoPlaylists::VideoAdd(int PlaylistIndex, const TVideoRec& Video) {
  if (PlaylistIndex < 0 || PlaylistIndex >= Count()) {
    LogBadIndex("VideoAdd", PlaylistIndex);
    return -1;
  }
  TVideoCollection& v = FPlaylists[static_cast<std::size_t>(PlaylistIndex)].VideoCollection;
  v.push_back(Video);
  NormalizeIndexes();
  return static_cast<int>(v.size()) - 1;
}

void TVideoPlaylists::VideoDelete(int PlaylistIndex, int VideoIndex) {
  if (PlaylistIndex < 0 || PlaylistIndex >= Count()) return LogBadIndex("VideoDelete", PlaylistIndex);
  TVideoCollection& v = FPlaylists[static_cast<std::size_t>(PlaylistIndex)].VideoCollection;
  if (VideoIndex < 0 || VideoIndex >= static_cast<int>(v.size())) return LogBadIndex("VideoDelete", VideoIndex);
  v.erase(v.begin() + VideoIndex);
  NormalizeIndexes();
}

void TVideoPlaylists::NormalizeIndexes() {
  if (FPlaylists.empty()) {
    FActivePlaylist = FActiveVideo = -1;
    return;
  }
  FActivePlaylist = FActivePlaylist < 0 ? 0 : Count() - 1;
  const int videos = static_cast<int>(FPlaylists[static_cast<std::size_t>(FActivePlaylist)].VideoCollection.size());
  if (videos == 0)
    FActiveVideo = -1;
  else
    FActiveVideo = FActiveVideo < 0 ? 0 : videos - 1;
}

TPlaylist* TVideoPlaylists::ActivePlaylist() {
  return FActivePlaylist >= 0 && FActivePlaylist < Count() ? &FPlaylists[static_cast<std::size_t>(FActivePlaylist)]
                                                            : nullptr;
}

TVideoRec* TVideoPlaylists::ActiveVideo() {
  TPlaylist* p = ActivePlaylist();
  if (!p || FActiveVideo < 0 || FActiveVideo >= static_cast<int>(p->VideoCollection.size())) return nullptr;
  return &p->VideoCollection[static_cast<std::size_t>(FActiveVideo)];
}

TDynCoordFArray TVideoPlaylists::ActiveLap() {
  TPlaylist* p = ActivePlaylist();
  TVideoRec* v = ActiveVideo();
  return p && v ? LapCoords(*p, v->Direct) : TDynCoordFArray{};
}

double ConstrainDistance(double X, TVideoAction Action, const TCalibrationRecs& Points, int Selected,
                         double Duration, bool CalibrationInUse) {
  if (!CalibrationInUse || Points.empty()) return X;
  if (Action == vaVideoShifting) {
    for (std::size_t i = 0; i < Points.size(); ++i) {
      const TCalibrationRec& p = Points[i];
      if (p.Distance < X && SameValue(p.Time, Duration)) X = p.Distance;
      if (i == 0) {
        if (X <= p.Distance && p.Time == 0) X = p.Distance;
        continue;
      }
      const TCalibrationRec& q = Points[i - 1];
      if (SameValue(p.Time, q.Time) && X > q.Distance && X < p.Distance)
        X = X - q.Distance <= p.Distance - X ? q.Distance : p.Distance;
    }
    return X;
  }
  if (Action == vaCalibrationShifting && Selected >= 0 && Selected < static_cast<int>(Points.size())) {
    const std::size_t s = static_cast<std::size_t>(Selected);
    if (s + 1 < Points.size()) X = std::min(X, Points[s + 1].Distance);
    if (s > 0) X = std::max(X, Points[s - 1].Distance);
  }
  return X;
}

int CalibrationInsertIndex(const TCalibrationRecs& Points, double X) {
  int i = 0;
  while (i < static_cast<int>(Points.size()) && Points[static_cast<std::size_t>(i)].Distance <= X) ++i;
  return i;
}

bool CalibrationCanInsert(const TCalibrationRecs& Points, double X, double Mark) {
  if (Points.empty()) return true;
  if (X <= Points.front().Distance && Mark <= Points.front().Distance) return true;
  if (X >= Points.back().Distance && Mark >= Points.back().Distance) return true;
  for (std::size_t i = 1; i < Points.size(); ++i) {
    const double a = Points[i - 1].Distance, b = Points[i].Distance;
    if (X >= a && X <= b && Mark >= a && Mark <= b) return true;
  }
  return false;
}

}  // namespace korvi
