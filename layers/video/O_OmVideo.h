#pragma once
// TOmVideo: the map mode in which a lap's films play. It draws a mark on the lap at the distance
// the viewer reports, lets the user drag the mark (the viewer then seeks the film) and, in the
// calibration sub-mode, shows the active film's calibration points and lets the user pick, move,
// insert and delete them. When it ends it deletes its temporary film copies and reports to the
// starter: accepted or not, the active playlist with its edited calibration, the film's length.

#include <functional>

#include "layers/video/R_VidPlaylist.h"
#include "modes/T_OperatingMode.h"

namespace korvi {

using TVideoModeCallBack = std::function<void(bool Ok, const TPlaylist& Playlist, double ActiveVideoDuration)>;

class IOmVideo : public virtual IOperatingMode {
public:
  virtual TVideoSubMode SubMode() = 0;
  virtual void SetSubMode(TVideoSubMode Value) = 0;
  virtual int ActivePlaylistIndex() = 0;
  // Copies; an empty record when there is none.
  virtual TPlaylist ActivePlaylist() = 0;
  virtual int ActiveVideoIndex() = 0;
  virtual void SetActiveVideoIndex(int Value) = 0;
  virtual TVideoRec ActiveVideo() = 0;
  virtual bool HasActiveVideo() = 0;
  virtual double ActiveVideoDuration() = 0;
  virtual void SetActiveVideoDuration(double Seconds) = 0;
  virtual double ActiveVideoPosition() = 0;
  virtual void SetActiveVideoPosition(double Seconds) = 0;
  virtual double MarkDistance() = 0;
  virtual void SetMarkDistance(double Metres) = 0;
  virtual void SetCallBack(TVideoModeCallBack Value) = 0;
  virtual void BeginUpdate() = 0;
  // At the outermost end the viewer fills its list from the playlist.
  virtual void EndUpdate() = 0;
  virtual int PlaylistAdd(const TPlaylist& Playlist) = 0;
  virtual TVideoAction VideoAction() = 0;
  virtual int CurrentCalibrationIndex() = 0;
};

class TOmVideo : public TOperatingMode, public virtual IOmVideo {
public:
  TOmVideo(TOperatingModeType ModeType, TDBAction Action) : TOperatingMode(ModeType, Action) {}

  TVideoSubMode SubMode() override { return FSubMode; }
  void SetSubMode(TVideoSubMode Value) override { FSubMode = Value; }
  int ActivePlaylistIndex() override { return FPlaylists.ActivePlaylistIndex(); }
  TPlaylist ActivePlaylist() override;
  int ActiveVideoIndex() override { return FPlaylists.ActiveVideoIndex(); }
  void SetActiveVideoIndex(int Value) override { FPlaylists.SetActiveVideoIndex(Value); }
  TVideoRec ActiveVideo() override;
  bool HasActiveVideo() override { return FPlaylists.ActiveVideo() != nullptr; }
  double ActiveVideoDuration() override { return FActiveVideoDuration; }
  void SetActiveVideoDuration(double Seconds) override { FActiveVideoDuration = Seconds; }
  double ActiveVideoPosition() override { return FActiveVideoPosition; }
  void SetActiveVideoPosition(double Seconds) override;
  double MarkDistance() override { return FMarkDistance; }
  void SetMarkDistance(double Metres) override;
  void SetCallBack(TVideoModeCallBack Value) override { FCallBack = std::move(Value); }
  void BeginUpdate() override { ++FUpdateCount; }
  void EndUpdate() override;
  int PlaylistAdd(const TPlaylist& Playlist) override;
  TVideoAction VideoAction() override { return FVideoAction; }
  int CurrentCalibrationIndex() override { return FCurrentCalibration; }

  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDblClick(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;
  bool CanFinish() override;
  void Accept() override;
  void SignalDeactivate(bool Finished) override;

  // Without the video layer (the tests) the view follows the mark when this is set.
  void SetAutoShiftView(bool Value) { FAutoShiftView = Value; }
  // What a press at RP would do, with the calibration point it hits (-1 for none).
  TVideoAction HitTest(IMapWindow* MapWin, const TMapCoordF& RP, int& Index);

protected:
  // The question before a calibration is given up; a test answers.
  virtual bool ConfirmAbort();

private:
  bool CalibrationInUse();
  double Constrain(double X);
  // The viewer seeks to the mark.
  void SeekViewer();
  // With the layer's AutoShiftView: a mark outside the inner 95 % of the active window's view
  // re-centres it on the stretch of the lap ahead of the mark, at the same scale and rotation.
  void ShiftView();

  TVideoPlaylists FPlaylists;
  int FUpdateCount = 0;
  TVideoAction FVideoAction = vaNone;
  bool FOK = false;
  TVideoSubMode FSubMode = vsmViewer;
  int FCurrentCalibration = -1;
  double FActiveVideoDuration = 0;
  double FActiveVideoPosition = 0;
  double FMarkDistance = 0;
  TVideoModeCallBack FCallBack;
  bool FAutoShiftView = false;
};

// The running video mode, when omVideo is the active mode.
Ref<IOmVideo> RunningOmVideo();
void RegisterVideoMode(IMapOMD& Omd);

}  // namespace korvi
