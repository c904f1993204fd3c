#pragma once
// TTwVideoViewer: the tool window that plays a lap's films in step with the map. It works only
// while the video mode runs: on every tick it turns the film's position into the distance along
// the lap and hands it to the mode, which moves the mark; when the user drags the mark the mode
// asks it to seek. The window lists the playlist's films, shows frame, time, distance, speed and
// the player's state, and offers play, stop, steps, previous/next film, the contra film and mute.

#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "layers/video/O_OmVideo.h"
#include "mapview/MapGUIToolWindow.h"

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QSlider;
class QSplitter;
class QStatusBar;
class QToolBar;
class QTreeWidget;

namespace korvi {

// What the viewer asks of a player. The program's is Qt Multimedia's; the tests give a fake.
class IVideoPlayer {
public:
  enum TState { psReady, psStopped, psPaused, psPlaying };
  virtual ~IVideoPlayer() = default;
  // The widget that shows the picture (owned by the window once placed).
  virtual QWidget* VideoWidget() = 0;
  // Whether the platform has a back end to play with.
  virtual bool Available() = 0;
  // An empty path closes the film.
  virtual void SetSource(const std::string& Path) = 0;
  // Whether the film is open (its length and size known).
  virtual bool Opened() = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void Stop() = 0;
  virtual TState State() = 0;
  // Seconds.
  virtual double Position() = 0;
  virtual void SetPosition(double Seconds) = 0;
  virtual double Duration() = 0;
  // 0 when the film does not say.
  virtual double FrameRate() = 0;
  virtual QSize PictureSize() = 0;
  virtual void SetMuted(bool Value) = 0;
  // 1 the normal pace.
  virtual void SetRate(double Value) = 0;
  virtual void SetVolume(int Percent) = 0;
  // The player's own state for people; an error names itself.
  virtual std::string StatusText() = 0;
  // The player's reports.
  std::function<void()> OnOpened;
  std::function<void()> OnStateChanged;
};
using TVideoPlayerFactory = std::function<std::unique_ptr<IVideoPlayer>()>;
// The player the windows made from now on take; none gives Qt Multimedia's.
void SetVideoPlayerFactory(TVideoPlayerFactory Factory);
// Qt Multimedia's player, the program's; its picture widget is a TVideoPicture. A place asked
// before the film's first picture is sought once the picture is there.
std::unique_ptr<IVideoPlayer> MakeQtVideoPlayer();

class TTwVideoViewer : public TMapToolWindow {
public:
  static constexpr const char* StaticClassName = "TTwVideoViewer";
  explicit TTwVideoViewer(QMainWindow* Owner);
  ~TTwVideoViewer() override;
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  void UpdateControls() override;
  void RefreshCfg() override;
  void ActivateDependentMode() override;
  void DeactivateDependentMode() override;
  // The list's width and columns and the calibration box, in the window's section.
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

  // The mode's playlist changed: the list again, and the film to start with.
  void UpdateMediaCollection();
  // Seeks the player to the mode's mark distance.
  void UpdatePosition(bool WithCalibration);
  // One tick: the status line and the mode's mark distance from the player's position.
  void tmrVideoTimer();
  // Whether the calibration is in use: the calibration sub-mode or the box, and points there.
  bool CalibrationInUse();

  IVideoPlayer* Player() const { return FPlayer.get(); }
  QString StatusPanel(int Index) const;
  bool UseCalibrationChecked() const;

  QTreeWidget* trvMediaCollection = nullptr;
  QSlider* trbVideo = nullptr;
  QToolBar* tlbVideoAudioNavigation = nullptr;
  QAction *mniPlay_Pause = nullptr, *mniStop = nullptr, *mniStepBackward = nullptr, *mniStepForward = nullptr;
  QAction *mniFastReverse = nullptr, *mniFastForward = nullptr, *mniPreviousVideo = nullptr, *mniNextVideo = nullptr;
  QAction *mniContraView = nullptr, *mniMute = nullptr;
  // The picture over the whole screen; the user leaves it with Esc.
  QAction* sbtFullScreen = nullptr;
  // A panorama's view (one, two or three thirds in the window's width) and its shot (which
  // third stands at the left edge); shown only while a panorama is open.
  QAction *mniThirdPanoramic = nullptr, *mniTwoThirdsPanoramic = nullptr, *mniFullPanoramic = nullptr;
  QAction *mniLeftShot = nullptr, *mniStraightShot = nullptr, *mniRightShot = nullptr;
  QWidget* sbxScroller = nullptr;
  QScrollBar* sbxBar = nullptr;
  bool PanoramicVideo() const { return FPanoramicVideo; }
  TPanoramicViewType PanoramicViewType() const { return FPanoramicViewType; }
  void SetPanoramicViewType(TPanoramicViewType Value);
  void SetPanoramicShotType(TPanoramicShotType Value);
  // The picture's size and scroll position for the panorama's view (nothing for another film).
  void ArrangePanorama();
  // The window fitted to the open film (the setting "Přizpůsobit okno velikosti videa"): the
  // picture's box takes the film's size; a panorama keeps the box's width and takes the height
  // of its picture for the view chosen. The list, the bars and the buttons keep their sizes, the
  // toolbar is never cut and the window stays on the screen. A window not yet shown is fitted
  // as it shows.
  void FitToFilm();
  QSlider* trbAudio = nullptr;
  QStatusBar* stbVideo = nullptr;
  QLabel* stbPanels[5] = {};
  QCheckBox* chbUseCalibration = nullptr;
  QPushButton *sbtClose = nullptr, *sbtOK = nullptr, *sbtCancel = nullptr;

protected:
  void DoOnCreate() override;
  void DoOnHide() override;
  void showEvent(QShowEvent* Event) override;
  // The boxes (the tests answer them).
  virtual void ShowInfo(const std::string& Text);

private:
  void FillMediaCollection();
  void SelectVideo(int Index);
  void UpdateVideoButtons();
  void PlayerOpened();
  void PlayerStateChanged();
  void Step(int Sign);
  void ContraView();
  void FullScreen(bool On);
  void UpdateShotButtons();
  void PlacePicture();
  void MarkShot();
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  TViewerMedia Media();
  TCalibrationRecs ActivePoints();

  std::unique_ptr<IVideoPlayer> FPlayer;
  QTimer* tmrVideo = nullptr;
  QSplitter* Splitter = nullptr;
  Ref<IOmVideo> FOMVideo;
  TOperatingModeType FLastActiveMode = omNone;
  bool FVideoShifting = false;
  int FContraViewIndex = -1;
  bool FContraViewPaused = false;
  bool FWarned = false;
  double FContraDistance = -1;  // the mark distance the contra film seeks to once it has opened
  bool FPanoramicVideo = false;
  TPanoramicViewType FPanoramicViewType = pvtFull;
  TPanoramicShotType FPanoramicShotType = pstLeft;
  QSize FPictureSize;  // the panorama's picture as placed in its box
  // Where the panorama is scrolled, as a share of the scroll range, kept while the picture is
  // placed anew (a resize, another view), so that the same part of the panorama stays in view.
  double FScrollerFraction = 0;
  bool FArranging = false;
  bool FFitPending = false;
  QWidget* pnlMedia = nullptr;
};

TTwVideoViewer* VideoViewerWindow();
// The mode and the window of the video layer, with the log-in's dispatcher and GUI manager.
void RegisterVideoViewer();

}  // namespace korvi
