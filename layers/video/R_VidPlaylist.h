#pragma once
// What the video mode keeps and decides without a window: its playlists (a lap line with the
// lap's films) and the active playlist and film, the lap followed in the active film's
// direction, and the rules of dragging along it: where a dragged mark or calibration point may go,
// where a new calibration point is inserted and on which stretch of the lap one may be inserted.

#include <string>
#include <vector>

#include "base/R_Common.h"
#include "layers/video/R_VidViewer.h"

namespace korvi {

enum TVideoSubMode : std::uint8_t { vsmViewer = 0, vsmCalibration = 1 };
enum TVideoAction : std::uint8_t { vaNone = 0, vaVideoShifting, vaCalibrationShifting, vaCalibrationCreate };

struct TPlaylist {
  TDynCoordFArray Line;  // the lap line as stored (the forward direction)
  TVideoCollection VideoCollection;
};

// The lap followed in a film's direction: the stored line, reversed for a backward film.
TDynCoordFArray LapCoords(const TPlaylist& Playlist, tVideoDirect Direct);

class TVideoPlaylists {
public:
  // Appends a playlist (a copy: edits of its calibrations never reach the caller's) and makes it
  // the active one; its index.
  int PlaylistAdd(const TPlaylist& Playlist);
  // A bad index changes nothing and is logged.
  void PlaylistDelete(int Index);
  // The new film's index; -1 (logged) on a bad playlist index.
  int VideoAdd(int PlaylistIndex, const TVideoRec& Video);
  void VideoDelete(int PlaylistIndex, int VideoIndex);

  int Count() const { return static_cast<int>(FPlaylists.size()); }
  const TPlaylist& Playlist(int Index) const { return FPlaylists[static_cast<std::size_t>(Index)]; }
  int ActivePlaylistIndex() const { return FActivePlaylist; }
  int ActiveVideoIndex() const { return FActiveVideo; }
  void SetActiveVideoIndex(int Value) { FActiveVideo = Value; }
  // The active playlist and film; none (nullptr) when the indices name none.
  TPlaylist* ActivePlaylist();
  TVideoRec* ActiveVideo();
  // The active lap in the active film's direction; empty without one.
  TDynCoordFArray ActiveLap();

private:
  // The newest playlist and its last film become the active ones; -1 where there is none.
  void NormalizeIndexes();
  std::vector<TPlaylist> FPlaylists;
  int FActivePlaylist = -1;
  int FActiveVideo = -1;
};

// Where a dragged distance X may go. Only with a calibration in use (the calibration sub-mode or
// the viewer's check box) and points: dragging the mark stops at the point where the film ends
// and before a first point at time 0, and leaves the stretch between two points of one time (the
// film has no pictures there) for the nearer of them (the earlier on a tie); a dragged point stays
// between its neighbours (reaching them is allowed). Anything else keeps X.
double ConstrainDistance(double X, TVideoAction Action, const TCalibrationRecs& Points, int Selected,
                         double Duration, bool CalibrationInUse);
// The place of a new point at X in points ordered by distance: after every point at or before X.
int CalibrationInsertIndex(const TCalibrationRecs& Points, double X);
// Whether a point may be inserted at X while the mark stands at Mark: both on the same stretch of
// the calibration (before the first point, between two neighbours or after the last), so that
// the points' times keep the order of their distances.
bool CalibrationCanInsert(const TCalibrationRecs& Points, double X, double Mark);

}  // namespace korvi
