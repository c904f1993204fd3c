// The video mode on the real dispatcher over a map window of 0.1 m pixels: dragging the mark
// along the lap, and in the calibration sub-mode picking, inserting, dragging and deleting points
// (inserted only on the mark's stretch, dragged no further than the neighbours); the end of the
// mode (the question before a calibration is given up, the accepted result handed back, the
// temporary copies deleted). Also where the films of a lap's rows are played from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <vector>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QCheckBox>
#include <QMainWindow>
#include <QPushButton>
#include <QAction>
#include <QScrollArea>
#include <QScrollBar>
#include <QMoveEvent>
#include <QScreen>
#include <QToolBar>
#include <QTreeWidget>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include "base/R_Common.h"
#include "base/R_GlobalFlags.h"
#include "layers/grf/tests/LayerRegistryKit.h"
#include "layers/video/Fr_VideoPicture.h"
#include "layers/video/O_OmVideo.h"
#include "layers/video/Tw_VideoViewer.h"
#include "layers/video/R_VidCalibration.h"
#include "layers/video/R_VidCollection.h"
#include "mapview/T_MapProjection.h"
#include "mapview/T_MapWindow.h"
#include "modes/M_OMD.h"
#include "shell/startup/MapInterface.h"

namespace korvi {
namespace {

// A map window whose pixel is 0.1 m, the GUI with it as its only window, and the registry with
// a real dispatcher over them (no layers).
class TWindowDouble : public virtual IMapWindow, public virtual TInterfacedObject {
public:
  int FetchWinID() override { return 0; }
  std::string GetCaption() override { return {}; }
  Ref<IXORCanvas> GetXorCanvas() override { return nullptr; }
  bool GetEnabled() override { return true; }
  void SetEnabled(bool) override {}
  // One pixel is 0.1 m.
  Ref<IMapProjection> GetProjection() override { return Pr; }
  Ref<TMapProjection> Pr = [] {
    auto p = MakeRef<TMapProjection>(800, 600);
    p->SetProjection(96, TMapCoordF{50, 0}, 377.952755905, 0);
    return p;
  }();
  TWindowHint FetchWindowHint() override { return {}; }
  void LoadConfiguration(const Ref<IMapCfgStorage>&, bool, const TMapRectF*) override {}
  void SaveConfiguration(const Ref<IMapCfgStorage>&) override {}
  void RefreshCfg() override {}
  void SetFocus() override {}
  void SetCursor(const QCursor&, bool) override {}
  void Refresh() override {}
  void StretchRefresh(double, double, const TMapCoordF&) override {}
  void RedrawMap() override { ++MapRedraws; }
  void RedrawSelect() override {}
  void RedrawModes() override {}
  void Close() override {}
  void FocusWindow() override {}
  void DrawObject(const Ref<IViewObject>&, TViewDrawMode, bool) override {}
  void StartFlashing(const Ref<IViewObject>&, int, int) override {}
  void StopFlashing() override {}
  void CopyCacheToBmp(QImage&) override {}
  QImage CreateCachedBitmap() override { return {}; }
  QPoint ClientToScreen(const QPoint& P) override { return P; }
  void Memory(const std::string&, int, TWindowZoom) override {}
  int PrevCount() override { return 0; }
  int NextCount() override { return 0; }
  std::string ViewCaption(int) override { return {}; }
  Ref<IGdiPicture> ViewPicture(int) override { return nullptr; }
  int ViewIconIndex(int) override { return 0; }
  int LastZoomIndex() override { return 0; }
  void ViewTo(int) override {}
  TSnapInfo QuickInfo(const TMapCoordF&, const std::vector<TLayerType>&) override { return {}; }
  QWidget* Widget() override { return nullptr; }
  int MapRedraws = 0;
};

class TWindowsDouble : public IMapWindows {
public:
  int Count() override { return Open ? 1 : 0; }
  IMapWindow* Window(int WinID) override { return Open && WinID == 0 ? Win.get() : nullptr; }
  void SetWindow(int, IMapWindow*) override {}
  IMapWindow* Active() override { return Open ? Win.get() : nullptr; }
  void SetActive(int) override {}
  IMapWindow* NewWindow(bool) override { return nullptr; }
  void RedrawModes() override {}
  Ref<TWindowDouble> Win = MakeRef<TWindowDouble>();
  bool Open = true;
};

class TGuiDouble : public virtual IViewGUI, public virtual TInterfacedObject {
public:
  IMapWindows* MapWindows() override { return &Windows; }
  QMainWindow* MainWindow() override { return nullptr; }
  TMapGUIToolBar* FindToolBar(const char*) override { return nullptr; }
  TMapToolWindow* FindToolWindow(const char*) override { return Tool; }
  TMapToolWindow* Tool = nullptr;
  void RefreshControls() override {}
  void UpdateControls() override {}
  void CreateMenuVisibilityItems(QMenu*) override {}
  Ref<IXmlDocument> GetToolVisibility() override { return nullptr; }
  void SetToolVisibility(const Ref<IXmlDocument>&) override {}
  int EditedDefinition() override { return 0; }
  void StatusMessage(const std::string&) override {}
  bool ToolHintActive() override { return false; }
  QMenu* MainMenu(const std::string&) override { return nullptr; }
  TWindowsDouble Windows;
};

class TModeRegistry : public layertest::TLayerTestRegistry {
public:
  Ref<ILayerMgr> Layers() override { return LayerMgr; }
  Ref<IMapOMD> OMD() override { return Dispatcher; }
  Ref<IViewGUI> ViewGUI() override { return Gui; }
  Ref<ILayerMgr> LayerMgr;
  Ref<TMapOMD> Dispatcher = MakeRef<TMapOMD>();
  Ref<TGuiDouble> Gui = MakeRef<TGuiDouble>();
};

class TTestOmVideo : public TOmVideo {
public:
  using TOmVideo::TOmVideo;
  static inline bool Answer = false;
  static inline int Asked = 0;

protected:
  bool ConfirmAbort() override {
    ++Asked;
    return Answer;
  }
};

struct TResult {
  int Calls = 0;
  bool Ok = false;
  TPlaylist Playlist;
  double Duration = 0;
};

class VidMode : public ::testing::Test {
protected:
  void SetUp() override {
    Reg = MakeRef<TModeRegistry>();
    SetMapInterface(Reg);
    Reg->Dispatcher->RegisterMode(omVideo, ModeClass<TTestOmVideo>("TOmVideo"));
    TTestOmVideo::Asked = 0;
    TTestOmVideo::Answer = false;
  }
  void TearDown() override {
    TTestOmVideo::Answer = true;
    Reg->Dispatcher->ModesDeactivate(~TOperatingModeTypes{0});
    SetMapInterface(nullptr);
    Reg = nullptr;
  }
  // The mode started with a lap 100 m along Y from the origin (visible in the window) and one
  // film of 20 s.
  Ref<IOmVideo> Start(TVideoSubMode Sub, TCalibrationRecs Points, bool Temporary = false,
                      const std::string& Url = "film.mp4", TVideoCollection More = {}) {
    EXPECT_TRUE(Reg->Dispatcher->ModeActivate(omVideo));
    Ref<IOmVideo> mode = RunningOmVideo();
    EXPECT_TRUE(mode);
    if (!mode) return nullptr;
    mode->SetSubMode(Sub);
    mode->SetCallBack([this](bool Ok, const TPlaylist& P, double D) {
      ++Result.Calls;
      Result.Ok = Ok;
      Result.Playlist = P;
      Result.Duration = D;
    });
    TPlaylist p;
    p.Line = {{0, 0}, {100, 0}};
    TVideoRec v;
    v.URL = Url;
    v.Temporary = Temporary;
    v.Calibration = std::move(Points);
    p.VideoCollection = {v};
    p.VideoCollection.insert(p.VideoCollection.end(), More.begin(), More.end());
    if (Started) Started();
    mode->SetActiveVideoDuration(20);
    mode->PlaylistAdd(p);
    return mode;
  }
  // The point Metres along the lap, and a press, moves and a release through the dispatcher.
  static TMapCoordF At(double Metres) { return {Metres, 0}; }
  void Drag(double From, std::initializer_list<double> Through) {
    Reg->Dispatcher->PointingDeviceMove(Window(), At(From), 0);
    Reg->Dispatcher->PointingDeviceDown(Window(), At(From), mbLeft, 0);
    double last = From;
    for (double m : Through) {
      Reg->Dispatcher->PointingDeviceMove(Window(), At(m), 0);
      last = m;
    }
    Reg->Dispatcher->PointingDeviceUp(Window(), At(last), mbLeft, 0);
  }

  std::function<void()> Started;
  Ref<TModeRegistry> Reg;
  IMapWindow* Window() { return Reg->Gui->Windows.Win.get(); }
  TResult Result;
};

TEST_F(VidMode, TheMarkIsDraggedAlongTheLapAndNotGrabbedAwayFromIt) {
  Ref<IOmVideo> mode = Start(vsmViewer, {});
  ASSERT_TRUE(mode);
  mode->SetMarkDistance(20);
  Drag(20, {30, 45});
  EXPECT_DOUBLE_EQ(mode->MarkDistance(), 45);
  EXPECT_EQ(mode->VideoAction(), vaNone);
  // A press 10 m (100 pixels) from the mark grabs nothing: the mark stays.
  Drag(55, {70});
  EXPECT_DOUBLE_EQ(mode->MarkDistance(), 45);
  // Without an active film there is nothing to hit.
  int index = 0;
  auto* m = dynamic_cast<TOmVideo*>(mode.get());
  mode->SetActiveVideoIndex(-1);
  EXPECT_EQ(m->HitTest(Window(), At(45), index), vaNone);
  EXPECT_EQ(index, -1);
}

TEST_F(VidMode, AMarkLeavingTheViewRecentresItOnTheLapAheadAndOneInsideDoesNot) {
  Ref<IOmVideo> mode = Start(vsmViewer, {});
  ASSERT_TRUE(mode);
  dynamic_cast<TOmVideo*>(mode.get())->SetAutoShiftView(true);
  Ref<IMapProjection> pr = Window()->GetProjection();
  auto* win = Reg->Gui->Windows.Win.get();
  // The view shows 80 m of the lap about 50 m; its inner 95 % reaches 12 to 88 m.
  mode->SetMarkDistance(15);
  EXPECT_DOUBLE_EQ(pr->Center().Y, 50);
  EXPECT_EQ(win->MapRedraws, 0);
  // At 5 m: the view takes the 72 m ahead of the mark (95 % of the inner part), centred about 41 m.
  mode->SetMarkDistance(5);
  EXPECT_NEAR(pr->Center().Y, 41, 1);
  EXPECT_DOUBLE_EQ(pr->Center().X, 0);
  EXPECT_EQ(win->MapRedraws, 1);
  EXPECT_FALSE(TestGlobalFlag(gfViewChanging));
  // Near the lap's end only the rest of it is ahead.
  mode->SetMarkDistance(95);
  EXPECT_NEAR(pr->Center().Y, 97.5, 0.6);
  EXPECT_EQ(win->MapRedraws, 2);
}

TEST_F(VidMode, CalibrationPointsAreInsertedOnTheMarksStretchDraggedWithinTheirNeighboursAndDeleted) {
  Ref<IOmVideo> mode = Start(vsmCalibration, {{10, 2}, {60, 12}});
  ASSERT_TRUE(mode);
  mode->SetMarkDistance(30);
  mode->SetActiveVideoPosition(6);
  // A press on the lap at 40 m (the mark's stretch, between the two points) inserts a point there
  // with the film's time; it becomes the selected one.
  Drag(40, {});
  TCalibrationRecs points = mode->ActiveVideo().Calibration;
  ASSERT_EQ(points.size(), 3u);
  EXPECT_DOUBLE_EQ(points[1].Distance, 40);
  EXPECT_DOUBLE_EQ(points[1].Time, 6);
  EXPECT_EQ(mode->CurrentCalibrationIndex(), 1);
  // After the last point while the mark stands before it: no insertion.
  Drag(90, {});
  EXPECT_EQ(mode->ActiveVideo().Calibration.size(), 3u);
  // The new point dragged past its neighbour stops on the neighbour's distance.
  Drag(40, {50, 80});
  points = mode->ActiveVideo().Calibration;
  ASSERT_EQ(points.size(), 3u);
  EXPECT_DOUBLE_EQ(points[1].Distance, 60);
  EXPECT_DOUBLE_EQ(points[1].Time, 6);
  // And back before the first one: stops on it.
  Drag(60, {0});
  EXPECT_DOUBLE_EQ(mode->ActiveVideo().Calibration[1].Distance, 10);
  // A double click on the first point (both it and the dragged one stand at 10 m: the first
  // found is deleted) removes it and drops the selection.
  Reg->Dispatcher->PointingDeviceDblClick(Window(), At(10), mbLeft, 0);
  points = mode->ActiveVideo().Calibration;
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0], (TCalibrationRec{10, 6}));
  EXPECT_EQ(points[1], (TCalibrationRec{60, 12}));
  EXPECT_EQ(mode->CurrentCalibrationIndex(), -1);
}

TEST_F(VidMode, AnUnacceptedCalibrationAsksBeforeItEndsAndAnAcceptedOneIsHandedBack) {
  Ref<IOmVideo> mode = Start(vsmCalibration, {{10, 2}});
  ASSERT_TRUE(mode);
  mode->SetMarkDistance(50);
  mode->SetActiveVideoPosition(9);
  Drag(50, {});
  // Refused: the mode keeps running and reports nothing.
  EXPECT_FALSE(Reg->Dispatcher->ModeDeactivate(omVideo));
  EXPECT_EQ(TTestOmVideo::Asked, 1);
  EXPECT_TRUE(Reg->Dispatcher->GetIsRunning(omVideo));
  EXPECT_EQ(Result.Calls, 0);
  mode->Accept();
  EXPECT_FALSE(Reg->Dispatcher->GetIsRunning(omVideo));
  EXPECT_EQ(TTestOmVideo::Asked, 1);
  ASSERT_EQ(Result.Calls, 1);
  EXPECT_TRUE(Result.Ok);
  EXPECT_DOUBLE_EQ(Result.Duration, 20);
  ASSERT_EQ(Result.Playlist.VideoCollection.size(), 1u);
  EXPECT_EQ(Result.Playlist.VideoCollection[0].Calibration, (TCalibrationRecs{{10, 2}, {50, 9}}));
}

TEST_F(VidMode, TheEndOfPlayingDeletesTheTemporaryCopiesOnly) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("korvi-vidmode-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string copy = (dir / "video_7.mp4").string();
  std::ofstream(copy) << "film";
  Ref<IOmVideo> mode = Start(vsmViewer, {}, true, copy);
  ASSERT_TRUE(mode);
  // The viewer sub-mode ends without a question, not accepted.
  EXPECT_TRUE(Reg->Dispatcher->ModeDeactivate(omVideo));
  EXPECT_EQ(TTestOmVideo::Asked, 0);
  ASSERT_EQ(Result.Calls, 1);
  EXPECT_FALSE(Result.Ok);
  EXPECT_FALSE(std::filesystem::exists(copy));
  const std::string kept = (dir / "film.mp4").string();
  std::ofstream(kept) << "film";
  mode = Start(vsmViewer, {}, false, kept);
  EXPECT_TRUE(Reg->Dispatcher->ModeDeactivate(omVideo));
  EXPECT_TRUE(std::filesystem::exists(kept));
  std::filesystem::remove_all(dir);
}

// A player that opens any film at once: 40 s at 10 frames a second.
class TFakePlayer : public IVideoPlayer {
public:
  QWidget* VideoWidget() override { return Shown; }
  bool Available() override { return true; }
  void SetSource(const std::string& Path) override {
    Source = Path;
    FPosition = 0;
    FOpened = !Path.empty();
    if (FOpened && OnOpened) OnOpened();
  }
  bool Opened() override { return FOpened; }
  void Play() override { FState = psPlaying; }
  void Pause() override { FState = psPaused; }
  void Stop() override { FState = psStopped; }
  TState State() override { return FState; }
  double Position() override { return FPosition; }
  void SetPosition(double Seconds) override { FPosition = Seconds; }
  double Duration() override { return 40; }
  double FrameRate() override { return 10; }
  QSize PictureSize() override { return Size; }
  QSize Size{320, 240};
  void SetMuted(bool) override {}
  void SetRate(double) override {}
  void SetVolume(int) override {}
  std::string StatusText() override { return FState == psPlaying ? "Přehrávání" : "Pozastaveno"; }
  std::string Source;
  // The program's own picture, or a plain widget standing for another player's.
  TVideoPicture Picture;
  QWidget Plain;
  QWidget* Shown = &Picture;

private:
  bool FOpened = false;
  double FPosition = 0;
  TState FState = psReady;
};

class VidViewer : public VidMode {
protected:
  void SetUp() override {
    if (!QApplication::instance()) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
      static int argc = 1;
      static char name[] = "layers_video_tests";
      static char* argv[] = {name, nullptr};
      new QApplication(argc, argv);
    }
    VidMode::SetUp();
    SetVideoPlayerFactory([this] {
      auto p = std::make_unique<TFakePlayer>();
      if (PlainPicture) p->Shown = &p->Plain;
      Player = p.get();
      return p;
    });
    Main = std::make_unique<QMainWindow>();
    Viewer = new TTwVideoViewer(Main.get());
    Viewer->Init();
    Reg->Gui->Tool = Viewer;
    // The GUI manager lets its windows join a mode as it starts.
    Started = [this] { Viewer->ActivateDependentMode(); };
  }
  void TearDown() override {
    VidMode::TearDown();
    SetVideoPlayerFactory(nullptr);
    Main.reset();
  }
  std::unique_ptr<QMainWindow> Main;
  TTwVideoViewer* Viewer = nullptr;
  TFakePlayer* Player = nullptr;
  bool PlainPicture = false;
};

TEST_F(VidViewer, TheTickPutsTheMarkWhereThePositionIsAndShowsItInTheStatusLine) {
  Ref<IOmVideo> mode = Start(vsmViewer, {});
  ASSERT_TRUE(mode);
  EXPECT_EQ(Player->Source, "film.mp4");
  // Without a calibration the lap maps linearly onto the film: 10 s of 40 are 25 m of 100.
  Player->SetPosition(10);
  Viewer->tmrVideoTimer();
  EXPECT_DOUBLE_EQ(mode->MarkDistance(), 25);
  EXPECT_DOUBLE_EQ(mode->ActiveVideoDuration(), 40);
  EXPECT_EQ(Viewer->StatusPanel(0).toStdString(), " 100/400 fr  ");
  EXPECT_EQ(Viewer->StatusPanel(1).toStdString(), " 00:00:10:000/00:00:40:000 ms  ");
  EXPECT_EQ(Viewer->StatusPanel(2).toStdString(), " 25,0/100,0 m  ");
  EXPECT_EQ(Viewer->StatusPanel(3).toStdString(), " 9 km/h  ");
  // A mark dragged to 75 m seeks the film to 30 s.
  Drag(25, {50, 75});
  EXPECT_DOUBLE_EQ(Player->Position(), 30);
  EXPECT_DOUBLE_EQ(mode->ActiveVideoPosition(), 30);
  EXPECT_FALSE(Viewer->sbtClose->isHidden());
  EXPECT_TRUE(Viewer->sbtOK->isHidden());
}

class TInfoViewer : public TTwVideoViewer {
public:
  using TTwVideoViewer::TTwVideoViewer;
  std::vector<std::string> Boxes;

protected:
  void ShowInfo(const std::string& Text) override { Boxes.push_back(Text); }
};

TEST_F(VidViewer, AFullScreenThePlayerCannotGiveIsRefusedAndReleased) {
  // Another player's picture (a plain widget): nothing the viewer can show over the screen.
  PlainPicture = true;
  auto* viewer = new TInfoViewer(Main.get());
  viewer->Init();
  EXPECT_FALSE(viewer->sbtFullScreen->isEnabled());
  EXPECT_EQ(viewer->sbtFullScreen->toolTip().toStdString(), "Přepnout do režimu celé obrazovky");
  viewer->sbtFullScreen->setEnabled(true);
  viewer->sbtFullScreen->trigger();
  EXPECT_EQ(viewer->Boxes, std::vector<std::string>{"Funkce není podporována."});
  EXPECT_FALSE(viewer->sbtFullScreen->isChecked());
  EXPECT_FALSE(Player->Plain.isFullScreen());
}

// A frame of the player's kind whose thirds (left to right) are the given colours.
QVideoFrame ThirdsFrame(QSize Size, const QColor (&Thirds)[3]) {
  QImage image(Size, QImage::Format_ARGB32);
  for (int x = 0; x < Size.width(); ++x) {
    const QRgb c = Thirds[std::min(2, x * 3 / Size.width())].rgb();
    for (int y = 0; y < Size.height(); ++y) image.setPixel(x, y, c);
  }
  QVideoFrame frame(QVideoFrameFormat(Size, QVideoFrameFormat::Format_BGRA8888));
  EXPECT_TRUE(frame.map(QVideoFrame::WriteOnly));
  for (int y = 0; y < Size.height(); ++y)
    std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), image.constScanLine(y), std::size_t(Size.width()) * 4);
  frame.unmap();
  return frame;
}

bool Near(QRgb Pixel, const QColor& Colour) {
  return std::abs(qRed(Pixel) - Colour.red()) < 24 && std::abs(qGreen(Pixel) - Colour.green()) < 24 &&
         std::abs(qBlue(Pixel) - Colour.blue()) < 24;
}

// Whether a widget or one under it draws on a platform window of its own (which its parents do
// not clip).
bool DrawsNatively(const QWidget* Widget) {
  if (Widget->internalWinId()) return true;
  for (const QObject* c : Widget->children())
    if (auto* w = qobject_cast<const QWidget*>(c); w && DrawsNatively(w)) return true;
  return false;
}

TEST_F(VidViewer, APanoramaSeenAThirdAtATimeIsDrawnOnlyInsideItsBox) {
  Main->resize(1000, 700);
  Main->show();
  Viewer->ToolWin()->show();
  Player->Size = {1500, 300};
  Ref<IOmVideo> mode = Start(vsmViewer, {});
  ASSERT_TRUE(mode);
  QApplication::processEvents();
  ASSERT_TRUE(Viewer->PanoramicVideo());
  QWidget* dock = Viewer->ToolWin();
  const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);
  const QColor thirds[3] = {red, green, blue};
  Viewer->SetPanoramicViewType(pvtThird);
  QApplication::processEvents();
  ASSERT_EQ(Player->Picture.width(), 3 * Viewer->sbxScroller->width());
  EXPECT_FALSE(DrawsNatively(&Player->Picture));
  const struct {
    TPanoramicShotType Shot;
    QColor Seen;
  } shots[] = {{pstLeft, red}, {pstStraight, green}, {pstRight, blue}};
  for (const auto& s : shots) {
    Viewer->SetPanoramicShotType(s.Shot);
    // The window with the picture black (no frame yet): all of it but the box stays so.
    Player->Picture.VideoSink()->setVideoFrame(QVideoFrame());
    QApplication::processEvents();
    const QImage before = dock->grab().toImage();
    Player->Picture.VideoSink()->setVideoFrame(ThirdsFrame(Player->Size, thirds));
    ASSERT_FALSE(Player->Picture.Frame().isNull());
    QApplication::processEvents();
    const QImage shot = dock->grab().toImage();
    ASSERT_EQ(shot.size(), before.size());
    const QRect box(Viewer->sbxScroller->mapTo(dock, QPoint(0, 0)), Viewer->sbxScroller->size());
    // The picture's part in view lies within the box.
    const QRect visible = Player->Picture.visibleRegion().boundingRect().translated(Player->Picture.pos());
    EXPECT_TRUE(QRect(QPoint(0, 0), box.size()).contains(visible)) << s.Shot;
    const QRect frame = Player->Picture.FrameRect().translated(Player->Picture.pos() + box.topLeft())
                            .intersected(box);
    ASSERT_FALSE(frame.isEmpty());
    // The box shows the shot's third across its width (its edges a pixel in, as the scaling
    // blends them)...
    int wrong = 0, outside = 0;
    for (int x = frame.left() + 2; x <= frame.right() - 2; x += 7)
      for (int y = frame.top() + 2; y <= frame.bottom() - 2; y += 7)
        if (!Near(shot.pixel(x, y), s.Seen)) ++wrong;
    EXPECT_EQ(wrong, 0) << s.Shot;
    // ...and nothing about it changed: the list beside it, the bars, the window's edge.
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        if (!box.contains(x, y) && shot.pixel(x, y) != before.pixel(x, y)) ++outside;
    EXPECT_EQ(outside, 0) << s.Shot;
  }
}

TEST_F(VidViewer, ThePictureOverTheScreenIsDrawnAcrossItAndGoesBackIntoItsBox) {
  Main->resize(1000, 700);
  Main->show();
  Viewer->ToolWin()->show();
  Player->Size = {400, 300};
  Ref<IOmVideo> mode = Start(vsmViewer, {});
  ASSERT_TRUE(mode);
  QApplication::processEvents();
  const QColor thirds[3] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
  Player->Picture.VideoSink()->setVideoFrame(ThirdsFrame(Player->Size, thirds));
  // Left by the user (Esc), or taken off the screen by the window manager.
  const std::function<void()> leave[] = {
      [this] { Player->Picture.SetFullScreen(false); },
      [this] { Player->Picture.setWindowState(Player->Picture.windowState() & ~Qt::WindowFullScreen); }};
  for (int way = 0; way < 2; ++way) {
    Viewer->sbtFullScreen->setEnabled(true);
    Viewer->sbtFullScreen->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(Player->Picture.isFullScreen()) << way;
    ASSERT_TRUE(Viewer->sbtFullScreen->isChecked()) << way;
    const QSize screen = Player->Picture.screen()->size();
    EXPECT_EQ(Player->Picture.size(), screen);
    // The frame scaled across the screen (its proportions kept): its far end stands at the far
    // end of the screen, not at the film's own size in the near corner.
    const QImage shown = Player->Picture.grab().toImage();
    const QRect frame = Player->Picture.FrameRect();
    EXPECT_TRUE(frame.width() == screen.width() || frame.height() == screen.height());
    EXPECT_TRUE(Near(shown.pixel(frame.right() - 2, frame.bottom() - 2), thirds[2]));
    EXPECT_TRUE(Near(shown.pixel(frame.left() + 2, frame.top() + 2), thirds[0]));
    // Back in the viewer: the box's child again, over the box, drawn by the window (no platform
    // window of its own left over from the full screen), the button released.
    leave[way]();
    QApplication::processEvents();
    EXPECT_FALSE(Player->Picture.isFullScreen()) << way;
    EXPECT_FALSE(Player->Picture.isWindow()) << way;
    EXPECT_EQ(Player->Picture.parentWidget(), Viewer->sbxScroller);
    EXPECT_EQ(Player->Picture.geometry(), Viewer->sbxScroller->rect()) << way;
    EXPECT_FALSE(Viewer->sbtFullScreen->isChecked()) << way;
    EXPECT_FALSE(DrawsNatively(&Player->Picture)) << way;
  }
}

TEST(VidPanorama, APanoramaIsFourToSixTimesAsWideAsHighAndItsShotsFollowTheView) {
  const struct {
    int W, H;
    bool Panorama;
  } pictures[] = {{1280, 320, true},  {1600, 320, true},  {1920, 320, true}, {2239, 320, true},
                  {1277, 320, false}, {2240, 320, false}, {320, 240, false}, {0, 0, false}};
  for (const auto& p : pictures) EXPECT_EQ(IsPanoramaPicture(p.W, p.H), p.Panorama) << p.W << "x" << p.H;
  EXPECT_EQ(PanoramaShotsEnabled(pvtThird), (TPanoramaShots{true, true, true}));
  EXPECT_EQ(PanoramaShotsEnabled(pvtTwoThirds), (TPanoramaShots{true, false, true}));
  EXPECT_EQ(PanoramaShotsEnabled(pvtFull), (TPanoramaShots{}));
  EXPECT_EQ(PanoramaShotPosition(pstLeft, 1500), 0);
  EXPECT_EQ(PanoramaShotPosition(pstStraight, 1500), 500);
  EXPECT_EQ(PanoramaShotPosition(pstRight, 1501), 1000);
  const struct {
    int Position;
    TPanoramicViewType View;
    int Shot;
  } marks[] = {{0, pvtThird, pstLeft},      {3, pvtFull, pstLeft},         {497, pvtThird, pstStraight},
               {503, pvtTwoThirds, pstRight}, {500, pvtFull, -1},          {1002, pvtThird, pstRight},
               {504, pvtThird, -1},          {750, pvtTwoThirds, -1}};
  for (const auto& m : marks) EXPECT_EQ(PanoramaMarkedShot(m.Position, 1500, m.View), m.Shot) << m.Position;
}

TEST_F(VidViewer, APanoramaShowsItsThirdsAcrossTheWindowAndScrollsToAShot) {
  Main->resize(1000, 700);
  Main->show();
  Viewer->ToolWin()->show();
  Player->Size = {1600, 320};
  Ref<IOmVideo> mode = Start(vsmViewer, {});
  ASSERT_TRUE(mode);
  QApplication::processEvents();
  ASSERT_TRUE(Viewer->PanoramicVideo());
  EXPECT_TRUE(Viewer->mniThirdPanoramic->isVisible());
  EXPECT_TRUE(Viewer->mniFullPanoramic->isChecked());
  const int port = Viewer->sbxScroller->width();
  ASSERT_GT(port, 100);
  EXPECT_EQ(Player->Picture.width(), port);
  EXPECT_FALSE(Viewer->mniLeftShot->isEnabled());
  Viewer->SetPanoramicViewType(pvtThird);
  EXPECT_EQ(Player->Picture.width(), port * 3);
  EXPECT_EQ(Player->Picture.height(), port * 3 / 5);
  EXPECT_TRUE(Viewer->mniStraightShot->isEnabled());
  Viewer->SetPanoramicShotType(pstRight);
  EXPECT_EQ(Viewer->sbxBar->value(), 2 * (port * 3 / 3));
  EXPECT_TRUE(Viewer->mniRightShot->isChecked());
  // Scrolled by hand between the shots, none is marked.
  Viewer->sbxBar->setValue(port / 2);
  EXPECT_FALSE(Viewer->mniLeftShot->isChecked() || Viewer->mniStraightShot->isChecked() ||
               Viewer->mniRightShot->isChecked());
  // Two views: the straight shot is not offered; the panorama stays scrolled to the same share of
  // its range (a quarter), and so it does when the window is resized.
  const int range3 = Viewer->sbxBar->maximum();
  const double share = double(port / 2) / range3;
  Viewer->SetPanoramicViewType(pvtTwoThirds);
  EXPECT_EQ(Player->Picture.width(), port * 3 / 2);
  EXPECT_FALSE(Viewer->mniStraightShot->isEnabled());
  EXPECT_NEAR(Viewer->sbxBar->value(), share * Viewer->sbxBar->maximum(), 1.0);
  Viewer->SetPanoramicViewType(pvtThird);
  EXPECT_NEAR(Viewer->sbxBar->value(), port / 2, 1.0);
  const QSize kept = Viewer->ToolWin()->size();
  Viewer->ToolWin()->resize(kept.width() + 500, kept.height() + 100);
  QApplication::processEvents();
  ASSERT_NE(Viewer->sbxBar->maximum(), range3);
  EXPECT_NEAR(Viewer->sbxBar->value(), share * Viewer->sbxBar->maximum(), 1.0);
  // A shot chosen places the panorama at its third, and a resize keeps it there.
  Viewer->SetPanoramicShotType(pstStraight);
  Viewer->ToolWin()->resize(kept);
  QApplication::processEvents();
  EXPECT_EQ(Viewer->sbxBar->value(), Viewer->sbxBar->maximum() / 2);
  EXPECT_TRUE(Viewer->mniStraightShot->isChecked());
  Viewer->SetPanoramicViewType(pvtTwoThirds);

  // A film of 7:1 is no panorama: the picture fills its box again, the items go.
  Player->Size = {700, 100};
  Player->SetSource("jiny.mp4");
  QApplication::processEvents();
  EXPECT_FALSE(Viewer->PanoramicVideo());
  EXPECT_FALSE(Viewer->mniThirdPanoramic->isVisible());
  EXPECT_TRUE(Viewer->sbxBar->isHidden());
  EXPECT_EQ(Player->Picture.size(), Viewer->sbxScroller->size());
}

TEST_F(VidViewer, TheWindowIsFittedToEachFilmAPanoramaOnlyInHeight) {
  Main->resize(1000, 700);
  Main->show();
  QApplication::processEvents();
  TVideoRec second, small, panorama;
  second.URL = "druhy.mp4";
  small.URL = "maly.mp4";
  panorama.URL = "panorama.mp4";
  // The first film opens before the window is shown: it is fitted as it shows.
  // (The test's screen is 800 wide: with the list, films up to about 490 wide fit on it.)
  Player->Size = {480, 360};
  Ref<IOmVideo> mode = Start(vsmViewer, {}, false, "film.mp4", {second, small, panorama});
  ASSERT_TRUE(mode);
  QApplication::processEvents();
  Viewer->ToolWin()->show();
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(Viewer->sbxScroller->size(), QSize(480, 360));
  // What stands about the picture keeps its size: the list its width.
  const QSize about = Viewer->ToolWin()->size() - Viewer->sbxScroller->size();
  const int list = Viewer->trvMediaCollection->width();
  // A smaller film shrinks the window.
  Player->Size = {440, 330};
  Viewer->mniNextVideo->trigger();
  QApplication::processEvents();
  EXPECT_EQ(Viewer->sbxScroller->size(), QSize(440, 330));
  EXPECT_EQ(Viewer->ToolWin()->size() - Viewer->sbxScroller->size(), about);
  EXPECT_EQ(Viewer->trvMediaCollection->width(), list);
  // A film narrower than the toolbar: the film's height, and the toolbar stays whole.
  Player->Size = {160, 120};
  Viewer->mniNextVideo->trigger();
  QApplication::processEvents();
  EXPECT_EQ(Viewer->sbxScroller->height(), 120);
  EXPECT_GE(Viewer->tlbVideoAudioNavigation->width(), Viewer->tlbVideoAudioNavigation->sizeHint().width());
  const int width = Viewer->ToolWin()->width();
  // A panorama keeps the window's width (at least the toolbar's with the views' items) and takes
  // the height of its picture across it, for each view chosen (its scroll bar stands below it).
  Player->Size = {1600, 320};
  Viewer->mniNextVideo->trigger();
  // (The window also grows to the wider toolbar: two rounds of layout.)
  QApplication::processEvents();
  QApplication::processEvents();
  ASSERT_TRUE(Viewer->PanoramicVideo());
  EXPECT_GE(Viewer->ToolWin()->width(), width);
  EXPECT_EQ(Player->Picture.width(), Viewer->sbxScroller->width());
  EXPECT_EQ(Viewer->sbxScroller->height(), std::max(120, Player->Picture.height()));
  Viewer->mniThirdPanoramic->trigger();
  QApplication::processEvents();
  EXPECT_EQ(Player->Picture.width(), 3 * Viewer->sbxScroller->width());
  EXPECT_EQ(Viewer->sbxScroller->height(), Player->Picture.height());
  Viewer->mniFullPanoramic->trigger();
  QApplication::processEvents();
  // A film larger than the screen leaves the window on it.
  Player->Size = {4000, 3000};
  Player->SetSource("velky.mp4");
  QApplication::processEvents();
  const QSize screen = Viewer->ToolWin()->screen()->availableGeometry().size();
  EXPECT_LE(Viewer->ToolWin()->width(), screen.width());
  EXPECT_LE(Viewer->ToolWin()->height(), screen.height());
}

TEST_F(VidViewer, TheCalibrationDecidesInItsSubModeWithOKAndReturnInPlaceOfClose) {
  Ref<IOmVideo> mode = Start(vsmCalibration, {{0, 0}, {50, 30}, {100, 40}});
  ASSERT_TRUE(mode);
  Viewer->UpdateControls();
  EXPECT_TRUE(Viewer->sbtClose->isHidden());
  EXPECT_FALSE(Viewer->sbtOK->isHidden());
  EXPECT_FALSE(Viewer->sbtCancel->isHidden());
  EXPECT_EQ(Viewer->ToolWin()->windowTitle().toStdString(), "Kalibrace video souboru");
  Player->SetPosition(15);
  Viewer->tmrVideoTimer();
  EXPECT_DOUBLE_EQ(mode->MarkDistance(), 25);
  // 50 m in 30 s: 6 km/h.
  EXPECT_EQ(Viewer->StatusPanel(3).toStdString(), " 6 km/h  ");
  mode->SetMarkDistance(75);
  Viewer->UpdatePosition(true);
  EXPECT_DOUBLE_EQ(Player->Position(), 35);
  // "OK" accepts: the mode ends.
  Viewer->sbtOK->click();
  EXPECT_FALSE(Reg->Dispatcher->GetIsRunning(omVideo));
  EXPECT_EQ(Result.Calls, 1);
  EXPECT_TRUE(Result.Ok);
}

TEST_F(VidViewer, TheContraFilmStartsAtTheSamePlaceSeenFromTheOtherEnd) {
  TVideoRec back;
  back.URL = "zpet.mp4";
  back.Direct = vdBack;
  TVideoRec later = back;
  later.URL = "pozdeji.mp4";
  later.ProvideDate = 10;  // beyond the three days of the default
  Ref<IOmVideo> mode = Start(vsmViewer, {}, false, "tam.mp4", {later, back});
  ASSERT_TRUE(mode);
  EXPECT_TRUE(Viewer->mniContraView->isVisible());
  EXPECT_FALSE(Viewer->mniPreviousVideo->isEnabled());
  EXPECT_TRUE(Viewer->mniNextVideo->isEnabled());
  Player->SetPosition(10);
  Viewer->tmrVideoTimer();
  ASSERT_DOUBLE_EQ(mode->MarkDistance(), 25);
  Viewer->mniContraView->trigger();
  // The film shot back (not the one of another week) from 100 - 25 - 15 = 60 m: 24 s.
  EXPECT_EQ(mode->ActiveVideoIndex(), 2);
  EXPECT_EQ(Player->Source, "zpet.mp4");
  EXPECT_DOUBLE_EQ(Player->Position(), 24);
  EXPECT_TRUE(Viewer->mniPreviousVideo->isEnabled());
  EXPECT_FALSE(Viewer->mniNextVideo->isEnabled());
}

TEST_F(VidViewer, TheListsColumnsAndTheCalibrationBoxAreKept) {
  Viewer->trvMediaCollection->setColumnWidth(3, 222);
  Viewer->chbUseCalibration->setChecked(false);
  auto cfg = MakeRef<TMemCfgStorage>();
  Viewer->SaveConfiguration(cfg, "TTwVideoViewer");
  EXPECT_EQ(cfg->ReadString("TTwVideoViewer", "chbUseCalibration\\Checked", ""), "False");
  auto* other = new TTwVideoViewer(Main.get());
  other->Init();
  EXPECT_TRUE(other->chbUseCalibration->isChecked());
  other->LoadConfiguration(cfg, "TTwVideoViewer");
  EXPECT_FALSE(other->chbUseCalibration->isChecked());
  EXPECT_EQ(other->trvMediaCollection->columnWidth(3), 222);
  // A damaged layout keeps the widths there were.
  cfg->WriteString("TTwVideoViewer", "trvMediaCollection\\Columns", "x,-5");
  other->LoadConfiguration(cfg, "TTwVideoViewer");
  EXPECT_EQ(other->trvMediaCollection->columnWidth(0), 36);
  EXPECT_EQ(other->trvMediaCollection->columnWidth(1), 72);
}

TEST(VidCollection, AReferenceIsPlayedOnlyFromBelowTheVideoFolder) {
  const struct {
    const char* Reference;
    const char* Path;
  } cases[] = {
      {"jaro-1-tam.mp4", "/v/video/jaro-1-tam.mp4"},
      {"2026\\jaro.mp4", "/v/video/2026/jaro.mp4"},
      {"/v/video/a/b.mp4", "/v/video/a/b.mp4"},
      {"../secret.mp4", ""},
      {"a/../../b.mp4", ""},
      {"a//b.mp4", ""},
      {"/etc/passwd", ""},
      {"/v/videos/b.mp4", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(VideoReferencePath(c.Reference, "/v/video"), c.Path) << c.Reference;
  EXPECT_EQ(VideoReferencePath("a.mp4", ""), "");
}

TEST(VidCollection, FilmsOfTheTableAreCopiedUnderTheRowsNumberAndUnreachableOnesLeftOut) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("korvi-vidcoll-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto stream = [](const std::string& Bytes) {
    Ref<IStream> s = CalibrationBlob({{1, 1}});  // an in-memory stream, rewritten below
    s->SetSize(0);
    s->Seek(0, 0, nullptr);
    std::uint32_t written = 0;
    s->Write(Bytes.data(), static_cast<std::uint32_t>(Bytes.size()), &written);
    return s;
  };
  tVidFileRecs rows(5);
  rows[0].SavedVideo = svRefer;
  rows[0].ReferVideo = "a.mp4";
  rows[0].VideoDirect = vdBack;
  rows[0].LaneNumber = 2;
  rows[0].Calibration = CalibrationBlob({{0, 0}, {50, 10}});
  rows[1].SavedVideo = svBlob;
  rows[1].ID = 12;
  rows[1].ReferVideo = "../../x/Jízda.AVI";
  rows[1].VideoFile = stream("RIFF film bytes");
  rows[2].SavedVideo = svBlob;
  rows[2].ID = 13;
  rows[2].ReferVideo = "script.sh";  // not a video type: never written out
  rows[2].VideoFile = stream("#!/bin/sh");
  rows[3].SavedVideo = svRefer;
  rows[3].ReferVideo = "../b.mp4";
  rows[4].SavedVideo = svBlob;
  rows[4].ID = 14;
  rows[4].ReferVideo = "c.mp4";  // no film in the row
  const TVideoCollection films = BuildVideoCollection(rows, "/v/video", dir.string());
  ASSERT_EQ(films.size(), 2u);
  EXPECT_EQ(films[0].URL, "/v/video/a.mp4");
  EXPECT_FALSE(films[0].Temporary);
  EXPECT_EQ(films[0].Direct, vdBack);
  EXPECT_EQ(films[0].LaneNumber, 2);
  EXPECT_EQ(films[0].Calibration, (TCalibrationRecs{{0, 0}, {50, 10}}));
  EXPECT_EQ(films[1].URL, (dir / "video_12.avi").string());
  EXPECT_TRUE(films[1].Temporary);
  std::ifstream in(films[1].URL, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "RIFF film bytes");
  EXPECT_FALSE(std::filesystem::exists(dir / "video_13.sh"));
  EXPECT_FALSE(std::filesystem::exists(dir / "video_14.mp4"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

// The layer reads its settings at every close of the settings dialog, and each reading registers
// the viewer: the second registration must neither throw (it ended the program from the dialog's
// handler) nor lose the mode.
TEST(VideoViewerRegistration, ReadingTheSettingsAgainKeepsTheModeAndThrowsNothing) {
  auto reg = MakeRef<TMapInterface>();
  auto omd = MakeRef<TMapOMD>();
  reg->Set(msOMD, omd);
  SetMapInterface(reg);
  EXPECT_NO_THROW(RegisterVideoViewer());
  EXPECT_NO_THROW(RegisterVideoViewer());
  // The dispatcher still holds the class: registering it by hand is refused as a repeat.
  EXPECT_THROW(RegisterVideoMode(*omd), std::exception);
  SetMapInterface(nullptr);
}

// The program's own player on a film made by ffmpeg (key frames every 2 s): the viewer asks the
// place as soon as the film has opened (the contra film does), before its first picture.
TEST(VidQtPlayer, AFilmOpenedAtAPlaceShowsThePictureThereAndNoneBetween) {
  if (!QApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "layers_video_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "korvi-vid-qtplayer";
  std::filesystem::create_directories(folder);
  const std::string film = (folder / "film.mp4").string();
  const std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i testsrc=duration=12:size=320x240:rate=25 "
                          "-pix_fmt yuv420p -c:v libx264 -g 50 '" + film + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "no ffmpeg to make the film";
  if (!MakeQtVideoPlayer()->Available()) GTEST_SKIP() << "no player back end";
  // Places past the 4 s waited: a film playing on from its start never gets there. Several
  // openings, as a seek asked while the picture is handed over ends the film only now and then.
  for (const double place : {5.3, 7.3, 10.6, 9.1, 6.7, 8.5}) {
    SCOPED_TRACE(place);
    std::unique_ptr<IVideoPlayer> player = MakeQtVideoPlayer();
    auto* picture = dynamic_cast<TVideoPicture*>(player->VideoWidget());
    ASSERT_TRUE(picture);
    QEventLoop loop;
    // The pictures' times count from the film's first picture: GStreamer stamps them with the
    // film's composition offset, which the film's own time (ffprobe's) leaves out.
    qint64 origin = -1, reached = -1;
    std::vector<qint64> between;
    player->OnOpened = [&] {
      player->SetPosition(place);
      EXPECT_DOUBLE_EQ(player->Position(), place);
      player->Play();
    };
    QObject::connect(picture->VideoSink(), &QVideoSink::videoFrameChanged, &loop, [&](const QVideoFrame& F) {
      if (!F.isValid() || reached >= 0) return;
      if (origin < 0) origin = F.startTime();
      const qint64 t = F.startTime() - origin;
      if (t >= static_cast<qint64>(place * 1e6) - 20000) {
        reached = t;
        loop.quit();
      } else if (t > 1000000) {
        // A seek to the key frame before the place would show these.
        between.push_back(t);
      }
    });
    QTimer::singleShot(4000, &loop, &QEventLoop::quit);
    player->SetSource(film);
    loop.exec();
    ASSERT_GE(reached, 0) << player->StatusText();
    EXPECT_NEAR(reached / 1e6, place, 0.02);
    EXPECT_TRUE(between.empty()) << between.size() << " pictures before the place, the first at " << between[0];
    EXPECT_EQ(player->StatusText().rfind("Chyba", 0), std::string::npos) << player->StatusText();
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

}  // namespace
}  // namespace korvi
