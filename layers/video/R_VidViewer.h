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

}  // namespace korvi
