// The viewer's link between the film and the lap: the distance and speed at a position in the
// film and the position a mark distance seeks to, with and without a calibration (duplicate
// points and a last point at the lap's end included), the step buttons' steps, the status line's
// texts and the choice of the contra film.
#include <gtest/gtest.h>

#include "layers/video/R_VidViewer.h"

namespace korvi {
namespace {

// A lap of 400 m filmed in 40 s; calibrated: slow for the first 100 m, then faster.
const TViewerMedia ViewerFilm{40, 25, 400};
const TCalibrationRecs ViewerCal = {{0, 0}, {100, 20}, {400, 40}};

TEST(VideoViewerLink, DistanceAndSpeedAtAPositionInTheFilm) {
  const struct {
    const char* Case;
    TCalibrationRecs Points;
    bool Calibrated;
    double Seconds;
    double Distance;
    int Speed;
    int Frame;
  } cases[] = {
      {"linear start", {}, false, 0, 0, 0, 0},
      {"linear", {}, false, 10, 100, 36, 250},
      {"linear end", {}, false, 40, 400, 36, 1000},
      {"calibration switched off", ViewerCal, false, 10, 100, 36, 250},
      {"calibrated slow part", ViewerCal, true, 10, 50, 18, 250},
      {"calibrated fast part", ViewerCal, true, 30, 250, 54, 750},
      {"calibrated at a point", ViewerCal, true, 20, 100, 18, 500},
      // A duplicate point and one going back in time join the points before them.
      {"duplicates merged", {{0, 0}, {100, 20}, {100, 20}, {150, 19}, {400, 40}}, true, 30, 250, 54, 750},
      // Beyond the last point the rest of the lap runs over the rest of the film.
      {"beyond the last point", {{0, 0}, {100, 20}}, true, 30, 250, 54, 750},
      // A last point at the lap's end and the film's end: no division by a rest of nothing.
      {"last point at the end", {{0, 0}, {400, 40}}, true, 40, 400, 36, 1000},
      {"past a last point at the film's end", {{0, 0}, {300, 40}}, true, 45, 300, 0, 1125},
      {"a first point past time 0", {{40, 4}, {400, 40}}, true, 2, 20, 36, 50},
  };
  for (const auto& c : cases) {
    const TViewerPosition p = ViewerPositionAt(ViewerFilm, c.Points, c.Calibrated, c.Seconds);
    EXPECT_NEAR(p.Distance, c.Distance, 1e-9) << c.Case;
    EXPECT_EQ(p.Speed, c.Speed) << c.Case;
    EXPECT_EQ(p.Frame, c.Frame) << c.Case;
  }
  // A film of no length stands at the lap's start.
  EXPECT_EQ(ViewerPositionAt(TViewerMedia{0, 0, 400}, {}, false, 5).Distance, 0);
}

TEST(VideoViewerLink, AMarkSeeksTheTimeThatShowsItsPlace) {
  const struct {
    const char* Case;
    TCalibrationRecs Points;
    bool Calibrated;
    double Distance;
    double Seconds;
  } cases[] = {
      {"linear", {}, false, 100, 10},
      {"linear end", {}, false, 400, 40},
      {"calibrated slow part", ViewerCal, true, 50, 10},
      {"calibrated fast part", ViewerCal, true, 250, 30},
      {"before a first point past 0", {{40, 4}, {400, 40}}, true, 20, 2},
      {"beyond the last point", {{0, 0}, {100, 20}}, true, 250, 30},
      {"last point at the lap's end", {{0, 0}, {400, 40}}, true, 400, 40},
  };
  for (const auto& c : cases) {
    const double s = ViewerSeekSeconds(ViewerFilm, c.Points, c.Calibrated, c.Distance);
    EXPECT_NEAR(s, c.Seconds, 1e-9) << c.Case;
    // Seeking there puts the mark back where it was.
    EXPECT_NEAR(ViewerPositionAt(ViewerFilm, c.Points, c.Calibrated, s).Distance, c.Distance, 1e-9) << c.Case;
  }
  // A lap of no length seeks the film's start.
  EXPECT_EQ(ViewerSeekSeconds(TViewerMedia{40, 25, 0}, {}, false, 10), 0);
}

TEST(VideoViewerLink, StepsStatusTextsAndTheContraFilm) {
  const struct {
    TViewerMedia Media;
    TVideoStep Step;
    double Seconds;
  } steps[] = {
      {ViewerFilm, {330, suTime}, 0.33},
      {ViewerFilm, {5, suFrame}, 0.2},
      // A film without a frame rate steps by time.
      {TViewerMedia{40, 0, 400}, {5, suFrame}, 0.005},
  };
  for (const auto& c : steps) EXPECT_NEAR(ViewerStepSeconds(c.Media, c.Step), c.Seconds, 1e-12);

  const TViewerPosition at = ViewerPositionAt(ViewerFilm, ViewerCal, true, 30);
  const TViewerStatus s = ViewerStatusTexts(ViewerFilm, at, 30);
  EXPECT_EQ(s.Frames, " 750/1000 fr  ");
  EXPECT_EQ(s.Time, " 00:00:30:000/00:00:40:000 ms  ");
  EXPECT_EQ(s.Distance, " 250,0/400,0 m  ");
  EXPECT_EQ(s.Speed, " 54 km/h  ");
  EXPECT_EQ(ViewerTimeText(3723004), "01:02:03:004");

  // The active film 0 (forward, lane 1): the backward film of the same lane within three days is
  // taken over one of another lane; one of the same direction or shot too far off never.
  TVideoCollection v(5);
  v[0] = {"a", 46113, 1, vdForward, {}, false, false};
  v[1] = {"b", 46114, 2, vdBack, {}, false, false};
  v[2] = {"c", 46115, 1, vdBack, {}, false, false};
  v[3] = {"d", 46113, 1, vdForward, {}, false, false};
  v[4] = {"e", 46116, 1, vdBack, {}, false, false};
  EXPECT_EQ(FindContraVideo(v, 0, 3), 2);
  v[2].ProvideDate = 46116;  // three days off: outside
  EXPECT_EQ(FindContraVideo(v, 0, 3), 1);
  EXPECT_EQ(FindContraVideo(v, 3, 1), -1);
  EXPECT_EQ(FindContraVideo(v, 7, 3), -1);
  EXPECT_EQ(ContraDistance(400, 100, 15), 285);
}

}  // namespace
}  // namespace korvi
