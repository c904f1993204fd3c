// The video mode's playlists and dragging rules: the newest playlist becomes the active one, bad
// indices change nothing, a backward film follows the lap reversed, a dragged mark stops where
// the film ends or starts and leaves a stretch without pictures, a dragged point stays between
// its neighbours, a new point goes after points of its distance and only on the mark's stretch.
#include <gtest/gtest.h>

#include "layers/video/R_VidPlaylist.h"

namespace korvi {
namespace {

TVideoRec PlaylistFilm(const char* Url, tVideoDirect Direct) {
  TVideoRec v;
  v.URL = Url;
  v.Direct = Direct;
  return v;
}

TEST(VideoPlaylists, TheNewestPlaylistIsActiveAndBadIndicesChangeNothing) {
  TVideoPlaylists p;
  EXPECT_FALSE(p.ActiveVideo());
  EXPECT_EQ(p.ActivePlaylistIndex(), -1);
  TPlaylist a;
  a.Line = {{700000, 1000000}, {700100, 1000000}};
  a.VideoCollection = {PlaylistFilm("tam.mp4", vdForward), PlaylistFilm("zpet.mp4", vdBack)};
  EXPECT_EQ(p.PlaylistAdd(a), 0);
  EXPECT_EQ(p.ActivePlaylistIndex(), 0);
  EXPECT_EQ(p.ActiveVideoIndex(), 0);
  // The copy is the mode's: editing its calibration leaves the caller's playlist alone.
  p.ActiveVideo()->Calibration.push_back({10, 1});
  EXPECT_TRUE(a.VideoCollection[0].Calibration.empty());
  EXPECT_EQ(p.ActiveLap().front().Y, 700000);
  p.SetActiveVideoIndex(1);
  EXPECT_EQ(p.ActiveLap().front().Y, 700100) << "a backward film follows the lap reversed";

  // A second playlist, even one without films, becomes the active one.
  TPlaylist b;
  b.Line = a.Line;
  EXPECT_EQ(p.PlaylistAdd(b), 1);
  EXPECT_EQ(p.ActivePlaylistIndex(), 1);
  EXPECT_EQ(p.ActiveVideoIndex(), -1);
  EXPECT_EQ(p.VideoAdd(1, PlaylistFilm("dalsi.mp4", vdForward)), 0);
  EXPECT_EQ(p.ActiveVideoIndex(), 0);
  // Bad indices are logged and change nothing.
  EXPECT_EQ(p.VideoAdd(5, PlaylistFilm("x", vdForward)), -1);
  p.VideoDelete(1, 3);
  p.PlaylistDelete(-1);
  EXPECT_EQ(p.Count(), 2);
  EXPECT_EQ(p.Playlist(1).VideoCollection.size(), 1u);
  p.PlaylistDelete(1);
  p.PlaylistDelete(0);
  EXPECT_EQ(p.ActivePlaylistIndex(), -1);
  EXPECT_EQ(p.ActiveVideoIndex(), -1);
}

TEST(VideoPlaylists, DraggedDistancesKeepToTheCalibration) {
  // The film (40 s) starts at 20 m and ends at 380 m; it has no pictures between 200 and 260 m.
  const TCalibrationRecs pts = {{20, 0}, {200, 20}, {260, 20}, {380, 40}};
  const struct {
    const char* Case;
    double X;
    TVideoAction Action;
    int Selected;
    bool InUse;
    double Result;
  } cases[] = {
      {"within the film", 100, vaVideoShifting, -1, true, 100},
      {"past the film's end", 395, vaVideoShifting, -1, true, 380},
      {"before the film's start", 5, vaVideoShifting, -1, true, 20},
      {"no pictures, nearer the first", 220, vaVideoShifting, -1, true, 200},
      {"no pictures, nearer the second", 250, vaVideoShifting, -1, true, 260},
      {"no pictures, a tie", 230, vaVideoShifting, -1, true, 200},
      {"calibration not in use", 395, vaVideoShifting, -1, false, 395},
      {"a point past its next neighbour", 300, vaCalibrationShifting, 1, true, 260},
      {"a point before its previous neighbour", 10, vaCalibrationShifting, 1, true, 20},
      {"a point onto its neighbour", 260, vaCalibrationShifting, 1, true, 260},
      {"the last point has no next", 500, vaCalibrationShifting, 3, true, 500},
      {"inserting keeps the distance", 395, vaCalibrationCreate, -1, true, 395},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(ConstrainDistance(c.X, c.Action, pts, c.Selected, 40, c.InUse), c.Result) << c.Case;
  EXPECT_EQ(ConstrainDistance(395, vaVideoShifting, {}, -1, 40, true), 395);

  // A new point goes after every point of its distance or before.
  EXPECT_EQ(CalibrationInsertIndex(pts, 200), 2);
  EXPECT_EQ(CalibrationInsertIndex(pts, 10), 0);
  EXPECT_EQ(CalibrationInsertIndex(pts, 500), 4);
  // Only on the mark's stretch of the calibration.
  const struct {
    double X, Mark;
    bool Can;
  } inserts[] = {{100, 150, true}, {100, 230, false}, {10, 15, true}, {10, 100, false},
                 {390, 385, true}, {390, 300, false}, {200, 100, true}};
  for (const auto& c : inserts) EXPECT_EQ(CalibrationCanInsert(pts, c.X, c.Mark), c.Can) << c.X << " " << c.Mark;
  EXPECT_TRUE(CalibrationCanInsert({}, 5, 300));
}

}  // namespace
}  // namespace korvi
