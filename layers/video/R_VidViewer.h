#pragma once
// What the video viewer computes on every tick and seek: the position in the film turned into the
// distance along the lap (through the film's calibration when it is in use, else linearly) with
// the speed there, the status line's texts, the position a mark distance seeks to, the steps of
// the step buttons, and the film of the same lap shot the other way (the contra view).

#include <string>
#include <vector>

#include "layers/video/R_VidCalibration.h"
#include "layers/video/S_LayerVidCfg.h"

namespace korvi {

// A playable film of a lap: where it is, when and in which lane and direction it was shot, its
// calibration; Active is the film to start with, Temporary one copied out of the table for the
// time of playing.
struct TVideoRec {
  std::string URL;
  TDateTime ProvideDate = 0;
  std::uint8_t LaneNumber = 0;
  tVideoDirect Direct = vdForward;
  TCalibrationRecs Calibration;
  bool Active = false;
  bool Temporary = false;
};
using TVideoCollection = std::vector<TVideoRec>;

// The open film as the player reports it.
struct TViewerMedia {
  double Duration = 0;  // seconds
  double FrameRate = 0;  // frames per second; 0 when the film does not say
  double LapLength = 0;  // metres of the lap line
};

struct TViewerPosition {
  double Distance = 0;
  int Speed = 0;  // whole km/h
  int Frame = 0;
};

// The position at Seconds into the film. With a calibration in use (points given and Calibrated)
// the points decide; otherwise the lap maps linearly onto the film. Position 0 is the lap's start
// unless the calibration says otherwise.
TViewerPosition ViewerPositionAt(const TViewerMedia& Media, const TCalibrationRecs& Points, bool Calibrated,
                                 double Seconds);
// The seconds into the film that a mark Distance metres along the lap stands for (the inverse).
double ViewerSeekSeconds(const TViewerMedia& Media, const TCalibrationRecs& Points, bool Calibrated,
                         double Distance);
// The seconds one step button moves by: the step count in milliseconds, or in frames where the
// film has a frame rate (a film without one steps by time).
double ViewerStepSeconds(const TViewerMedia& Media, const TVideoStep& Step);
// The number of frames of the film (frame rate × duration, halves to even).
int ViewerFrameCount(const TViewerMedia& Media);

// The status line's panels: frames, time, distance, speed.
struct TViewerStatus {
  std::string Frames, Time, Distance, Speed;
};
TViewerStatus ViewerStatusTexts(const TViewerMedia& Media, const TViewerPosition& At, double Seconds);
// Milliseconds as "hh:mm:ss:zzz".
std::string ViewerTimeText(double Milliseconds);

// The index of the film of the same lap shot the other way within Days of the active one (dates
// strictly inside), the same lane preferred; -1 when there is none.
int FindContraVideo(const TVideoCollection& Videos, int Active, int Days);
// Where the contra film starts: the same place seen from the lap's other end, moved back by Back
// metres.
double ContraDistance(double LapLength, double MarkDistance, double Back);

// Panoramas: three camera views side by side. The viewer shows one, two or all three thirds of
// the picture in its width and scrolls across it.
enum TPanoramicViewType : std::uint8_t { pvtThird = 0, pvtTwoThirds = 1, pvtFull = 2 };
enum TPanoramicShotType : std::uint8_t { pstLeft = 0, pstStraight = 1, pstRight = 2 };
// A picture 4 to 6.99 times as wide as high (the ratio cut to a whole number is 4, 5 or 6).
bool IsPanoramaPicture(int Width, int Height);
// The thirds the view type shows (1, 2, 3).
int PanoramaThirds(TPanoramicViewType View);
// The shot items the view type offers: all three with one third, left and right with two, none
// with the whole panorama.
struct TPanoramaShots {
  bool Left = false, Straight = false, Right = false;
  friend bool operator==(const TPanoramaShots&, const TPanoramaShots&) = default;
};
TPanoramaShots PanoramaShotsEnabled(TPanoramicViewType View);
// The scroll position (the left edge, pixels) that shows a shot of a picture Width wide.
int PanoramaShotPosition(TPanoramicShotType Shot, int Width);
// The shot a scroll position shows (within 3 pixels of its place); -1 for none.
int PanoramaMarkedShot(int Position, int Width, TPanoramicViewType View);

}  // namespace korvi
