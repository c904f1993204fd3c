#include "layers/video/Tw_VideoViewer.h"

#include <QAudioOutput>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <QActionGroup>
#include <QEvent>
#include <QScrollBar>
#include <QScreen>
#include <QShortcut>

#include <algorithm>
#include <cmath>

#include "base/R_Log.h"
#include "base/R_Polyline.h"
#include "layers/video/Fr_VideoPicture.h"
#include "layers/video/S_LayerVid.h"
#include "rtl/DateTime.h"
#include "shell/gui/MapGUI.h"
#include "shell/startup/MapInterface.h"
#include "ui/R_MediaStop.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

// The player of the program: Qt Multimedia's, its frames painted by the picture's widget.
class TQtVideoPlayer : public IVideoPlayer {
public:
  TQtVideoPlayer() {
    FWidget = new TVideoPicture;
    FWidget->setObjectName("pnlPlayer");
    FPlayer.setAudioOutput(&FAudio);
    FPlayer.setVideoSink(FWidget->VideoSink());
    QObject::connect(&FPlayer, &QMediaPlayer::mediaStatusChanged, &FGuard, [this](QMediaPlayer::MediaStatus s) {
      if ((s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia) && !FOpened) {
        FOpened = true;
        if (OnOpened) OnOpened();
      }
      if (OnStateChanged) OnStateChanged();
    });
    QObject::connect(&FPlayer, &QMediaPlayer::playbackStateChanged, &FGuard, [this] {
      if (OnStateChanged) OnStateChanged();
    });
    QObject::connect(&FPlayer, &QMediaPlayer::errorOccurred, &FGuard, [this](QMediaPlayer::Error, const QString& Text) {
      WriteLog(mtWrn, "Přehrávač videa: " + Text.toStdString());
      if (OnStateChanged) OnStateChanged();
    });
    // The seek kept for the film's first picture is asked from the event loop, not from the
    // frame's signal: the picture is handed over while the pipeline's streaming thread waits for
    // it, and a seek flushing that thread there ends the film with "Internal data stream error".
    QObject::connect(FWidget->VideoSink(), &QVideoSink::videoFrameChanged, &FGuard, [this](const QVideoFrame& F) {
      if (!F.isValid() || FShown) return;
      FShown = true;
      if (FPending >= 0) QTimer::singleShot(0, &FGuard, [this] { AskPendingSeek(); });
    });
  }
  ~TQtVideoPlayer() override {
    // Its owner may be going away: it hears nothing more.
    OnOpened = nullptr;
    OnStateChanged = nullptr;
    LetGo();
    // Placed in a window, the picture is the window's; otherwise it is still the player's.
    if (FWidget && !FWidget->parent()) {
      FPlayer.setVideoSink(nullptr);
      delete FWidget;
    }
  }
  QWidget* VideoWidget() override { return FWidget; }
  bool Available() override { return FPlayer.isAvailable(); }
  void SetSource(const std::string& Path) override {
    LetGo();
    FOpened = false;
    FShown = false;
    FPending = -1;
    FPlayer.setSource(Path.empty() ? QUrl() : QUrl::fromLocalFile(QString::fromStdString(Path)));
  }
  bool Opened() override { return FOpened; }
  void Play() override { FPlayer.play(); }
  void Pause() override { FPlayer.pause(); }
  void Stop() override { LetGo(); }
  TState State() override {
    switch (FPlayer.playbackState()) {
      case QMediaPlayer::PlayingState: return psPlaying;
      case QMediaPlayer::PausedState: return psPaused;
      case QMediaPlayer::StoppedState: return FOpened ? psStopped : psReady;
    }
    return psReady;
  }
  double Position() override { return (FPending >= 0 ? FPending : FPlayer.position()) / 1000.0; }
  void SetPosition(double Seconds) override {
    const qint64 ms = static_cast<qint64>(std::llround(Seconds * 1000));
    // Before the film's first picture the player drops a seek and plays from the start (the
    // contra film would open at its beginning): the place is kept until the picture is there.
    if (!FShown) {
      FPending = ms;
      return;
    }
    FPending = -1;
    FPlayer.setPosition(ms);
  }
  double Duration() override { return FPlayer.duration() / 1000.0; }
  double FrameRate() override { return FPlayer.metaData().value(QMediaMetaData::VideoFrameRate).toDouble(); }
  QSize PictureSize() override { return FPlayer.metaData().value(QMediaMetaData::Resolution).toSize(); }
  void SetMuted(bool Value) override { FAudio.setMuted(Value); }
  void SetRate(double Value) override { FPlayer.setPlaybackRate(Value); }
  void SetVolume(int Percent) override { FAudio.setVolume(static_cast<float>(Percent) / 100.0f); }
  std::string StatusText() override {
    if (FPlayer.error() != QMediaPlayer::NoError) return "Chyba: " + FPlayer.errorString().toStdString();
    switch (FPlayer.mediaStatus()) {
      case QMediaPlayer::NoMedia: return "Bez videa";
      case QMediaPlayer::LoadingMedia: return "Otevírání";
      case QMediaPlayer::StalledMedia:
      case QMediaPlayer::BufferingMedia: return "Načítání";
      case QMediaPlayer::EndOfMedia: return "Konec videa";
      case QMediaPlayer::InvalidMedia: return "Video nelze přehrát";
      default: break;
    }
    switch (FPlayer.playbackState()) {
      case QMediaPlayer::PlayingState: return "Přehrávání";
      case QMediaPlayer::PausedState: return "Pozastaveno";
      default: return "Zastaveno";
    }
  }

private:
  void AskPendingSeek() {
    if (FPending < 0) return;
    const qint64 ms = FPending;
    FPending = -1;
    FPlayer.setPosition(ms);
  }
  void LetGo() { StopMediaPlayer(FPlayer); }

  QMediaPlayer FPlayer;
  QAudioOutput FAudio;
  QPointer<TVideoPicture> FWidget;
  bool FOpened = false;
  // Whether the open film has handed over its first picture.
  bool FShown = false;
  // The place (ms) asked before that picture, -1 none.
  qint64 FPending = -1;
  // The context of the player's reports: destroyed first, so none comes to a player going away.
  QObject FGuard;
};

}  // namespace

std::unique_ptr<IVideoPlayer> MakeQtVideoPlayer() { return std::make_unique<TQtVideoPlayer>(); }

namespace {

TVideoPlayerFactory& PlayerFactory() {
  static TVideoPlayerFactory factory;
  return factory;
}

std::string ViewerFileName(const std::string& Path) {
  const std::size_t slash = Path.find_last_of("/\\");
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

QString ViewerQ(const std::string& Text) { return QString::fromStdString(Text); }

const TVideoViewer& ViewerCfg() {
  static const TVideoViewer defaults;
  TLayerVid* layer = VidLayer();
  return layer ? layer->Cfg()->Record().VideoViewer : defaults;
}

QAction* Item(QToolBar* Bar, const char* Name, const char* Caption, const char* Hint,
              QStyle::StandardPixmap Icon = QStyle::SP_CustomBase) {
  QAction* a = Bar->addAction(QString::fromUtf8(Caption));
  if (Icon != QStyle::SP_CustomBase) a->setIcon(Bar->style()->standardIcon(Icon));
  a->setObjectName(Name);
  a->setToolTip(QString::fromUtf8(Hint));
  return a;
}

}  // namespace

void SetVideoPlayerFactory(TVideoPlayerFactory Factory) { PlayerFactory() = std::move(Factory); }

TTwVideoViewer::TTwVideoViewer(QMainWindow* Owner) : TMapToolWindow(Owner) {
  FPlayer = PlayerFactory() ? PlayerFactory()() : MakeQtVideoPlayer();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(2, 2, 2, 2);
  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setObjectName("Splitter");
  pnlMedia = new QWidget(Splitter);
  pnlMedia->setObjectName("pnlMedia");
  pnlMedia->setMinimumWidth(50);
  auto* media = new QVBoxLayout(pnlMedia);
  media->setContentsMargins(0, 0, 0, 0);
  // The picture in a box of its own: any other film fills it, a panorama wider than the window is
  // moved across it by the scroll bar below. The picture stays the box's child (placed by hand),
  // so that the full screen gives it back where it was.
  sbxScroller = new QWidget(pnlMedia);
  sbxScroller->setObjectName("sbxScroller");
  sbxScroller->setMinimumSize(160, 120);
  sbxScroller->installEventFilter(this);
  QWidget* picture = FPlayer->VideoWidget();
  picture->setParent(sbxScroller);
  media->addWidget(sbxScroller, 1);
  sbxBar = new QScrollBar(Qt::Horizontal, pnlMedia);
  sbxBar->setObjectName("sbxBar");
  sbxBar->setVisible(false);
  media->addWidget(sbxBar);
  trbVideo = new QSlider(Qt::Horizontal, pnlMedia);
  trbVideo->setObjectName("trbVideo");
  trbVideo->setRange(0, 100);
  media->addWidget(trbVideo);
  tlbVideoAudioNavigation = new QToolBar(pnlMedia);
  tlbVideoAudioNavigation->setObjectName("tlbVideoAudioNavigation");
  QToolBar* t = tlbVideoAudioNavigation;
  t->setToolButtonStyle(Qt::ToolButtonIconOnly);
  t->setIconSize(QSize(20, 20));
  mniPlay_Pause = Item(t, "mniPlay_Pause", "Přehrát", "Přehrát", QStyle::SP_MediaPlay);
  mniStop = Item(t, "mniStop", "Stop", "Zastavit", QStyle::SP_MediaStop);
  mniStepBackward = Item(t, "mniStepBackward", "Krok zpět", "Krok zpět", QStyle::SP_ArrowLeft);
  mniStepForward = Item(t, "mniStepForward", "Krok vpřed", "Krok vpřed", QStyle::SP_ArrowRight);
  mniFastReverse = Item(t, "mniFastReverse", "Rychle zpět", "Rychle převinout zpět", QStyle::SP_MediaSeekBackward);
  mniFastForward = Item(t, "mniFastForward", "Rychle vpřed", "Rychle převinout vpřed", QStyle::SP_MediaSeekForward);
  mniFastForward->setCheckable(true);
  // The player cannot play backwards.
  mniFastReverse->setEnabled(false);
  mniPreviousVideo = Item(t, "mniPreviousVideo", "Předchozí video", "Předchozí video soubor", QStyle::SP_MediaSkipBackward);
  mniNextVideo = Item(t, "mniNextVideo", "Další video", "Další video soubor", QStyle::SP_MediaSkipForward);
  t->addSeparator();
  mniThirdPanoramic = Item(t, "mniThirdPanoramic", "1/3", "Jeden pohled");
  mniTwoThirdsPanoramic = Item(t, "mniTwoThirdsPanoramic", "2/3", "Dva pohledy");
  mniFullPanoramic = Item(t, "mniFullPanoramic", "3/3", "Panorama");
  auto* views = new QActionGroup(this);
  for (QAction* a : {mniThirdPanoramic, mniTwoThirdsPanoramic, mniFullPanoramic}) {
    a->setCheckable(true);
    views->addAction(a);
  }
  mniFullPanoramic->setChecked(true);
  mniLeftShot = Item(t, "mniLeftShot", "L", "Levý záběr");
  mniStraightShot = Item(t, "mniStraightShot", "S", "Přímý záběr");
  mniRightShot = Item(t, "mniRightShot", "P", "Pravý záběr");
  for (QAction* a : {mniLeftShot, mniStraightShot, mniRightShot}) a->setCheckable(true);
  for (QAction* a : {mniThirdPanoramic, mniTwoThirdsPanoramic, mniFullPanoramic, mniLeftShot, mniStraightShot,
                     mniRightShot})
    a->setVisible(false);
  t->addSeparator();
  mniContraView = Item(t, "mniContraView", "Protisměr", "Protisměrný pohled", QStyle::SP_BrowserReload);
  mniContraView->setVisible(false);
  t->addSeparator();
  mniMute = Item(t, "mniMute", "Ztlumit", "Ztlumit", QStyle::SP_MediaVolume);
  mniMute->setCheckable(true);
  trbAudio = new QSlider(Qt::Horizontal, t);
  trbAudio->setObjectName("trbAudio");
  trbAudio->setRange(0, 100);
  trbAudio->setPageStep(10);
  trbAudio->setValue(50);
  trbAudio->setMaximumWidth(80);
  trbAudio->setToolTip(QString::fromUtf8("Hlasitost 50 %"));
  t->addWidget(trbAudio);
  t->addSeparator();
  sbtFullScreen = Item(t, "sbtFullScreen", "Celá obrazovka", "Přepnout do režimu celé obrazovky",
                       QStyle::SP_TitleBarMaxButton);
  sbtFullScreen->setCheckable(true);
  sbtFullScreen->setEnabled(false);
  media->addWidget(t);

  trvMediaCollection = new QTreeWidget(Splitter);
  trvMediaCollection->setObjectName("trvMediaCollection");
  trvMediaCollection->setMinimumWidth(50);
  trvMediaCollection->setHeaderLabels({QString(), QString::fromUtf8("Pořízeno"), QString::fromUtf8("Pruh"),
                                       QString::fromUtf8("Název")});
  const int widths[] = {36, 72, 34, 130};
  for (int c = 0; c < 4; ++c) trvMediaCollection->setColumnWidth(c, widths[c]);
  Splitter->addWidget(pnlMedia);
  Splitter->addWidget(trvMediaCollection);
  Splitter->setStretchFactor(0, 1);
  Splitter->setStretchFactor(1, 0);
  Splitter->setSizes({400, 290});
  outer->addWidget(Splitter, 1);

  stbVideo = new QStatusBar(this);
  stbVideo->setObjectName("stbVideo");
  stbVideo->setSizeGripEnabled(false);
  const char* initial[] = {"  0/0 fr  ", " 00:00:00:000/00:00:00:000  ", " 0.0/0.0 m  ", " 0 km/h  ", "  Stav"};
  for (int i = 0; i < 5; ++i) {
    stbPanels[i] = new QLabel(QString::fromUtf8(initial[i]), stbVideo);
    stbPanels[i]->setObjectName(QString("stbPanel%1").arg(i));
    stbVideo->addWidget(stbPanels[i], i == 4 ? 1 : 0);
  }
  outer->addWidget(stbVideo);

  auto* pnlButtons = new QHBoxLayout;
  chbUseCalibration = new QCheckBox(QString::fromUtf8("kalibrovaný průběh"), this);
  chbUseCalibration->setObjectName("chbUseCalibration");
  chbUseCalibration->setChecked(true);
  chbUseCalibration->setVisible(false);
  sbtOK = new QPushButton(QString::fromUtf8("OK"), this);
  sbtOK->setObjectName("sbtOK");
  sbtCancel = new QPushButton(QString::fromUtf8("Návrat"), this);
  sbtCancel->setObjectName("sbtCancel");
  sbtClose = new QPushButton(QString::fromUtf8("Zavřít"), this);
  sbtClose->setObjectName("sbtClose");
  pnlButtons->addWidget(chbUseCalibration);
  pnlButtons->addStretch(1);
  pnlButtons->addWidget(sbtOK);
  pnlButtons->addWidget(sbtCancel);
  pnlButtons->addWidget(sbtClose);
  outer->addLayout(pnlButtons);

  tmrVideo = new QTimer(this);
  tmrVideo->setInterval(500);
  QObject::connect(tmrVideo, &QTimer::timeout, this, [this] { tmrVideoTimer(); });

  QObject::connect(mniPlay_Pause, &QAction::triggered, this, [this] {
    if (FPlayer->State() == IVideoPlayer::psPlaying) FPlayer->Pause();
    else FPlayer->Play();
  });
  QObject::connect(mniStop, &QAction::triggered, this, [this] { FPlayer->Stop(); });
  QObject::connect(mniStepBackward, &QAction::triggered, this, [this] { Step(-1); });
  QObject::connect(mniStepForward, &QAction::triggered, this, [this] { Step(1); });
  QObject::connect(mniFastForward, &QAction::triggered, this, [this] {
    // The player scans forward at four times the pace; the mark follows.
    FPlayer->SetRate(mniFastForward->isChecked() ? 4.0 : 1.0);
    FPlayer->Play();
  });
  QObject::connect(mniPreviousVideo, &QAction::triggered, this, [this] {
    if (FOMVideo) SelectVideo(FOMVideo->ActiveVideoIndex() - 1);
  });
  QObject::connect(mniNextVideo, &QAction::triggered, this, [this] {
    if (FOMVideo) SelectVideo(FOMVideo->ActiveVideoIndex() + 1);
  });
  QObject::connect(mniContraView, &QAction::triggered, this, [this] { ContraView(); });
  QObject::connect(sbtFullScreen, &QAction::triggered, this, [this](bool On) { FullScreen(On); });
  QObject::connect(mniThirdPanoramic, &QAction::triggered, this, [this] { SetPanoramicViewType(pvtThird); });
  QObject::connect(mniTwoThirdsPanoramic, &QAction::triggered, this, [this] { SetPanoramicViewType(pvtTwoThirds); });
  QObject::connect(mniFullPanoramic, &QAction::triggered, this, [this] { SetPanoramicViewType(pvtFull); });
  QObject::connect(mniLeftShot, &QAction::triggered, this, [this] { SetPanoramicShotType(pstLeft); });
  QObject::connect(mniStraightShot, &QAction::triggered, this, [this] { SetPanoramicShotType(pstStraight); });
  QObject::connect(mniRightShot, &QAction::triggered, this, [this] { SetPanoramicShotType(pstRight); });
  QObject::connect(sbxBar, &QScrollBar::valueChanged, this, [this](int Value) {
    if (!FArranging && sbxBar->maximum() > 0) FScrollerFraction = double(Value) / sbxBar->maximum();
    PlacePicture();
    MarkShot();
  });
  // Leaving the full screen (Esc) releases the button.
  if (auto* video = dynamic_cast<TVideoPicture*>(FPlayer->VideoWidget())) {
    // Esc leaves the full screen only while the picture is over the screen (otherwise Esc is the
    // map's).
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), video);
    esc->setContext(Qt::WidgetShortcut);
    esc->setEnabled(false);
    QObject::connect(esc, &QShortcut::activated, video, [video] { video->SetFullScreen(false); });
    video->OnFullScreenChanged = [this, esc](bool On) {
      esc->setEnabled(On);
      if (On) return;
      sbtFullScreen->setChecked(false);
      PlacePicture();
      ArrangePanorama();
    };
  }
  QObject::connect(mniMute, &QAction::toggled, this, [this](bool On) {
    FPlayer->SetMuted(On);
    mniMute->setText(QString::fromUtf8(On ? "Zvuk" : "Ztlumit"));
    mniMute->setIcon(style()->standardIcon(On ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume));
    mniMute->setToolTip(QString::fromUtf8(On ? "Zvuk" : "Ztlumit"));
  });
  QObject::connect(trbAudio, &QSlider::valueChanged, this, [this](int V) {
    FPlayer->SetVolume(V);
    trbAudio->setToolTip(QString::fromUtf8("Hlasitost %1 %").arg(V));
  });
  QObject::connect(trbVideo, &QSlider::sliderPressed, this, [this] { FVideoShifting = true; });
  QObject::connect(trbVideo, &QSlider::sliderMoved, this, [this](int V) {
    if (FVideoShifting && ViewerCfg().ContinuousVideoShifting) FPlayer->SetPosition(V / 1000.0);
  });
  QObject::connect(trbVideo, &QSlider::sliderReleased, this, [this] {
    FPlayer->SetPosition(trbVideo->value() / 1000.0);
    FVideoShifting = false;
  });
  QObject::connect(trvMediaCollection, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* Item, int) {
    if (Item && !Item->parent()) SelectVideo(trvMediaCollection->indexOfTopLevelItem(Item));
  });
  QObject::connect(sbtClose, &QPushButton::clicked, this, [this] {
    if (ToolWin()) ToolWin()->hide();
  });
  QObject::connect(sbtCancel, &QPushButton::clicked, this, [this] {
    if (ToolWin()) ToolWin()->hide();
  });
  QObject::connect(sbtOK, &QPushButton::clicked, this, [this] {
    Ref<IMapOMD> omd = ViewOMD();
    if (FOMVideo && omd && omd->ActiveMode() == omVideo) FOMVideo->Accept();
  });
}

TTwVideoViewer::~TTwVideoViewer() {
  // The film is let go while the window is whole: letting a playing film go hands over the
  // events posted to the program's thread, some of them to this window's widgets.
  if (FPlayer) {
    FPlayer->OnOpened = nullptr;
    FPlayer->OnStateChanged = nullptr;
    FPlayer->SetSource("");
  }
}

void TTwVideoViewer::DoOnCreate() {
  FPlayer->OnOpened = [this] { PlayerOpened(); };
  FPlayer->OnStateChanged = [this] { PlayerStateChanged(); };
}

void TTwVideoViewer::SetProperties() {
  TMapToolWindow::SetProperties();
  if (ToolWin()) ToolWin()->setWindowTitle(QString::fromUtf8("Prohlížení video souborů"));
  SetResizable(true);
  SetDependentModes(ModeBit(omVideo));
  SetAutoShow(true);
  SetAutoHide(true);
  SetHidden(true);
  DefaultVisible = false;
  SetImageIndex(445);
}

void TTwVideoViewer::DoOnHide() {
  TMapToolWindow::DoOnHide();
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd) return;
  const TOperatingModeTypes stacked = ModeBit(omGrfSelect) | ModeBit(omZoom) | ModeBit(omMoveView) |
                                      ModeBit(omRotateView) | ModeBit(omScaleView) | ModeBit(omSkewView) |
                                      ModeBit(omMeasureDistance) | ModeBit(omGeodetic) | ModeBit(omPrint) |
                                      ModeBit(omCutOut) | ModeBit(omStreetView) | ModeBit(omPanorama);
  if (omd->ActiveMode() != omVideo && !omd->ModesDeactivate(stacked)) return;
  if (omd->ActiveMode() == omVideo) omd->ModeDeactivate(omVideo);
}

void TTwVideoViewer::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapToolWindow::LoadConfiguration(Cfg, Section);
  if (!Cfg) return;
  const QStringList columns =
      QString::fromStdString(Cfg->ReadString(Section, "trvMediaCollection\\Columns", "")).split(',', Qt::SkipEmptyParts);
  for (int c = 0; c < std::min<int>(4, static_cast<int>(columns.size())); ++c) {
    bool ok = false;
    const int w = columns[c].toInt(&ok);
    if (ok && w > 0 && w < 2000) trvMediaCollection->setColumnWidth(c, w);
  }
  const int width = Cfg->ReadInteger(Section, "trvMediaCollection\\Width", trvMediaCollection->width());
  const QList<int> sizes = Splitter->sizes();
  if (width > 0 && sizes.size() == 2) Splitter->setSizes({std::max(50, sizes[0] + sizes[1] - width), width});
  chbUseCalibration->setChecked(Cfg->ReadBool(Section, "chbUseCalibration\\Checked", chbUseCalibration->isChecked()));
  const int view = Cfg->ReadInteger(Section, "PanoramicViewType", FPanoramicViewType);
  const int shot = Cfg->ReadInteger(Section, "PanoramicShotType", FPanoramicShotType);
  if (shot >= pstLeft && shot <= pstRight) FPanoramicShotType = static_cast<TPanoramicShotType>(shot);
  if (view >= pvtThird && view <= pvtFull) SetPanoramicViewType(static_cast<TPanoramicViewType>(view));
  UpdateShotButtons();
}

void TTwVideoViewer::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapToolWindow::SaveConfiguration(Cfg, Section);
  if (!Cfg) return;
  QStringList columns;
  for (int c = 0; c < 4; ++c) columns << QString::number(trvMediaCollection->columnWidth(c));
  Cfg->WriteString(Section, "trvMediaCollection\\Columns", columns.join(',').toStdString());
  const QList<int> sizes = Splitter->sizes();
  Cfg->WriteInteger(Section, "trvMediaCollection\\Width", sizes.size() == 2 ? sizes[1] : trvMediaCollection->width());
  Cfg->WriteBool(Section, "chbUseCalibration\\Checked", chbUseCalibration->isChecked());
  Cfg->WriteInteger(Section, "PanoramicViewType", FPanoramicViewType);
  Cfg->WriteInteger(Section, "PanoramicShotType", FPanoramicShotType);
}

void TTwVideoViewer::RefreshCfg() {
  TMapToolWindow::RefreshCfg();
  TLayerVid* layer = VidLayer();
  tmrVideo->setInterval(std::max(10, layer ? static_cast<int>(layer->Cfg()->MarkRefreshRate()) : 50));
  const TVideoViewer& v = ViewerCfg();
  trvMediaCollection->setVisible(v.ShowList);
  if (!FPlayer->Available() && !FWarned) {
    FWarned = true;
    WriteLog(mtInf, "Přehrávač videa: platforma nemá k přehrávání žádný modul.");
    MessageWarning("Přehrávač videa není zřejmě instalován.<br>Vrstva videopasportu nebude pracovat správně.");
  }
}

void TTwVideoViewer::ActivateDependentMode() {
  TMapToolWindow::ActivateDependentMode();
  Ref<IMapOMD> omd = ViewOMD();
  if (omd && omd->ActiveMode() == omVideo) {
    FOMVideo = RunningOmVideo();
    RefreshCfg();
    tmrVideo->start();
  }
  UpdateControls();
}

void TTwVideoViewer::DeactivateDependentMode() {
  tmrVideo->stop();
  FOMVideo = nullptr;
  FillMediaCollection();
  TMapToolWindow::DeactivateDependentMode();
}

void TTwVideoViewer::UpdateControls() {
  TMapToolWindow::UpdateControls();
  Ref<IMapOMD> omd = ViewOMD();
  const TOperatingModeType active = omd ? omd->ActiveMode() : omNone;
  if (active != FLastActiveMode) {
    const bool on = active == omVideo;
    FPlayer->VideoWidget()->setEnabled(on);
    trvMediaCollection->setEnabled(on);
    mniMute->setEnabled(on);
    trbAudio->setEnabled(on);
    for (QAction* a : {mniPlay_Pause, mniStop, mniStepBackward, mniStepForward, mniFastForward, mniContraView})
      a->setEnabled(on);
    trbVideo->setEnabled(on);
    if (on) {
      PlayerStateChanged();
      UpdateVideoButtons();
    } else {
      mniPreviousVideo->setEnabled(false);
      mniNextVideo->setEnabled(false);
    }
    FLastActiveMode = active;
  }
  if (active == omVideo && FOMVideo) {
    const bool calibration = FOMVideo->SubMode() == vsmCalibration;
    if (ToolWin())
      ToolWin()->setWindowTitle(QString::fromUtf8(calibration ? "Kalibrace video souboru" : "Prohlížení video souborů"));
    sbtOK->setVisible(calibration);
    sbtCancel->setVisible(calibration);
    sbtClose->setVisible(!calibration);
  }
}

void TTwVideoViewer::FillMediaCollection() {
  trvMediaCollection->clear();
  if (!FOMVideo) {
    FPlayer->SetSource("");
    return;
  }
  const TPlaylist playlist = FOMVideo->ActivePlaylist();
  for (const TVideoRec& v : playlist.VideoCollection) {
    auto* item = new QTreeWidgetItem(trvMediaCollection);
    item->setText(1, v.ProvideDate > 0 ? ViewerQ(FormatDateTime("dd.mm.yyyy", v.ProvideDate)) : QString());
    item->setText(2, QString::number(v.LaneNumber));
    item->setText(3, ViewerQ(ViewerFileName(v.URL)));
    item->setTextAlignment(1, Qt::AlignRight);
    item->setTextAlignment(2, Qt::AlignRight);
    auto* direction = new QTreeWidgetItem(item);
    direction->setText(3, QString::fromUtf8(v.Direct == vdBack ? "Směr = proti směru úseku" : "Směr = ve směru úseku"));
  }
  if (playlist.VideoCollection.empty()) {
    FOMVideo->SetActiveVideoIndex(-1);
    FPlayer->SetSource("");
    return;
  }
  int first = 0;
  for (std::size_t i = 0; i < playlist.VideoCollection.size(); ++i)
    if (playlist.VideoCollection[i].Active) {
      first = static_cast<int>(i);
      break;
    }
  SelectVideo(first);
}

void TTwVideoViewer::UpdateMediaCollection() {
  if (!FOMVideo) FOMVideo = RunningOmVideo();
  FillMediaCollection();
  UpdateVideoButtons();
}

void TTwVideoViewer::SelectVideo(int Index) {
  if (!FOMVideo) return;
  const TPlaylist playlist = FOMVideo->ActivePlaylist();
  if (Index < 0 || Index >= static_cast<int>(playlist.VideoCollection.size())) return;
  FOMVideo->SetActiveVideoIndex(Index);
  for (int i = 0; i < trvMediaCollection->topLevelItemCount(); ++i)
    trvMediaCollection->topLevelItem(i)->setText(0, i == Index ? QString::fromUtf8("▶") : QString());
  FPlayer->SetSource(playlist.VideoCollection[static_cast<std::size_t>(Index)].URL);
  UpdateVideoButtons();
}

void TTwVideoViewer::UpdateVideoButtons() {
  const int active = FOMVideo ? FOMVideo->ActiveVideoIndex() : -1;
  const int count = FOMVideo ? static_cast<int>(FOMVideo->ActivePlaylist().VideoCollection.size()) : 0;
  mniPreviousVideo->setEnabled(active > 0);
  mniNextVideo->setEnabled(active != -1 && active < count - 1);
}

TViewerMedia TTwVideoViewer::Media() {
  TViewerMedia m;
  m.Duration = FPlayer->Opened() ? FPlayer->Duration() : 0;
  m.FrameRate = FPlayer->FrameRate();
  if (FOMVideo) m.LapLength = PolylineLength(FOMVideo->ActivePlaylist().Line);
  return m;
}

TCalibrationRecs TTwVideoViewer::ActivePoints() {
  return FOMVideo && FOMVideo->HasActiveVideo() ? FOMVideo->ActiveVideo().Calibration : TCalibrationRecs{};
}

bool TTwVideoViewer::UseCalibrationChecked() const { return chbUseCalibration->isChecked(); }

bool TTwVideoViewer::CalibrationInUse() {
  if (!FOMVideo || ActivePoints().empty()) return false;
  return FOMVideo->SubMode() == vsmCalibration || chbUseCalibration->isChecked();
}

void TTwVideoViewer::PlayerOpened() {
  trbVideo->setEnabled(true);
  mniPlay_Pause->setEnabled(true);
  const TViewerMedia m = Media();
  chbUseCalibration->setVisible(FOMVideo && FOMVideo->SubMode() == vsmViewer && !ActivePoints().empty());
  if (FOMVideo) FOMVideo->SetActiveVideoDuration(m.Duration);
  trbVideo->setMaximum(static_cast<int>(std::lround(m.Duration * 1000)));
  const TVideoStep& step = ViewerCfg().Step;
  trbVideo->setPageStep(std::max(1, static_cast<int>(std::lround(ViewerStepSeconds(m, step) * 1000))));
  FContraViewIndex = -1;
  if (FOMVideo) {
    const TPlaylist playlist = FOMVideo->ActivePlaylist();
    FContraViewIndex =
        FindContraVideo(playlist.VideoCollection, FOMVideo->ActiveVideoIndex(), ViewerCfg().ContraViewDateInterval);
  }
  mniContraView->setVisible(FContraViewIndex != -1);
  const QSize size = FPlayer->PictureSize();
  FPanoramicVideo = IsPanoramaPicture(size.width(), size.height());
  for (QAction* a : {mniThirdPanoramic, mniTwoThirdsPanoramic, mniFullPanoramic, mniLeftShot, mniStraightShot,
                     mniRightShot})
    a->setVisible(FPanoramicVideo);
  UpdateShotButtons();
  // The toolbar is never cut: the picture's part is at least as wide as its buttons (a panorama
  // shows more of them).
  pnlMedia->setMinimumWidth(std::max(50, tlbVideoAudioNavigation->sizeHint().width()));
  Splitter->updateGeometry();
  sbxBar->setVisible(FPanoramicVideo);
  FitToFilm();
  ArrangePanorama();
  if (FContraDistance >= 0 && FOMVideo) {
    FPlayer->SetPosition(std::clamp(ViewerSeekSeconds(m, ActivePoints(), CalibrationInUse(), FContraDistance), 0.0,
                                    std::max(0.0, m.Duration)));
    FContraDistance = -1;
  }
  if (ViewerCfg().AutoPlay && !FContraViewPaused) FPlayer->Play();
  FContraViewPaused = false;
  tmrVideoTimer();
}

void TTwVideoViewer::PlayerStateChanged() {
  const IVideoPlayer::TState s = FPlayer->State();
  const bool playing = s == IVideoPlayer::psPlaying;
  mniPlay_Pause->setText(QString::fromUtf8(playing ? "Pozastavit" : "Přehrát"));
  mniPlay_Pause->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
  mniPlay_Pause->setToolTip(QString::fromUtf8(playing ? "Pozastavit" : "Přehrát"));
  const bool on = FOMVideo != nullptr;
  mniStop->setEnabled(on && (playing || s == IVideoPlayer::psPaused));
  mniStepBackward->setEnabled(on && s == IVideoPlayer::psPaused);
  mniStepForward->setEnabled(on && (s == IVideoPlayer::psPaused || s == IVideoPlayer::psStopped));
  mniFastForward->setEnabled(on && FPlayer->Opened());
  sbtFullScreen->setEnabled(on && FPlayer->Opened() && (playing || s == IVideoPlayer::psPaused));
  if (!playing && mniFastForward->isChecked()) {
    mniFastForward->setChecked(false);
    FPlayer->SetRate(1.0);
  }
  stbPanels[4]->setText(" " + ViewerQ(FPlayer->StatusText()));
}

void TTwVideoViewer::FullScreen(bool On) {
  auto* video = dynamic_cast<TVideoPicture*>(FPlayer->VideoWidget());
  if (!video) {
    sbtFullScreen->setChecked(false);
    if (On) ShowInfo("Funkce není podporována.");
    return;
  }
  video->SetFullScreen(On);
  // The picture over the screen takes the keys, so that Esc leaves it.
  if (On) {
    video->activateWindow();
    video->setFocus();
  }
}

void TTwVideoViewer::ShowInfo(const std::string& Text) { MessageInfo(Text); }

void TTwVideoViewer::SetPanoramicViewType(TPanoramicViewType Value) {
  FPanoramicViewType = Value;
  (Value == pvtThird ? mniThirdPanoramic : Value == pvtTwoThirds ? mniTwoThirdsPanoramic : mniFullPanoramic)
      ->setChecked(true);
  UpdateShotButtons();
  if (FPanoramicVideo) FitToFilm();
  ArrangePanorama();
}

void TTwVideoViewer::SetPanoramicShotType(TPanoramicShotType Value) {
  FPanoramicShotType = Value;
  QWidget* picture = FPlayer->VideoWidget();
  sbxBar->setValue(PanoramaShotPosition(Value, picture->width()));
  MarkShot();
}

void TTwVideoViewer::UpdateShotButtons() {
  const TPanoramaShots on = PanoramaShotsEnabled(FPanoramicViewType);
  mniLeftShot->setEnabled(on.Left);
  mniStraightShot->setEnabled(on.Straight);
  mniRightShot->setEnabled(on.Right);
}

void TTwVideoViewer::MarkShot() {
  if (!FPanoramicVideo) return;
  const int shot = PanoramaMarkedShot(sbxBar->value(), FPlayer->VideoWidget()->width(),
                                      FPanoramicViewType);
  mniLeftShot->setChecked(shot == pstLeft);
  mniStraightShot->setChecked(shot == pstStraight);
  mniRightShot->setChecked(shot == pstRight);
}

void TTwVideoViewer::ArrangePanorama() {
  sbxBar->setVisible(FPanoramicVideo);
  if (!FPanoramicVideo) {
    FPictureSize = sbxScroller->size();
    PlacePicture();
    return;
  }
  // The thirds the view shows fill the box's width; the picture keeps its proportions.
  const QSize source = FPlayer->PictureSize();
  const QSize box = sbxScroller->size();
  const int width = std::max(160, box.width() * 3 / PanoramaThirds(FPanoramicViewType));
  const int height = std::max(40, static_cast<int>(std::lround(double(width) * source.height() / source.width())));
  FPictureSize = QSize(width, height);
  // The range changes under the bar, which may move it: the share it was scrolled to is what
  // places it again.
  FArranging = true;
  const int range = std::max(0, width - box.width());
  sbxBar->setRange(0, range);
  sbxBar->setPageStep(std::max(1, box.width()));
  sbxBar->setValue(static_cast<int>(std::lround(range * FScrollerFraction)));
  FArranging = false;
  PlacePicture();
  MarkShot();
}

void TTwVideoViewer::FitToFilm() {
  if (!ViewerCfg().WindowlessVideo || !FPlayer->Opened()) return;
  const QSize film = FPlayer->PictureSize();
  QDockWidget* dock = ToolWin();
  if (!dock || film.width() <= 0 || film.height() <= 0) return;
  // The sizes of the parts about the picture are known once the window is laid out.
  if (!dock->isVisible()) {
    FFitPending = true;
    return;
  }
  FFitPending = false;
  // The box as laid out now (the panorama's scroll bar may just have come or gone below it).
  if (pnlMedia->layout()) pnlMedia->layout()->activate();
  if (layout()) layout()->activate();
  if (dock->layout()) dock->layout()->activate();
  // The window is the picture's box and what stands about it (the bars, the toolbar, the
  // buttons and the list), which keeps its size. In a window smaller than all of it, the box is
  // at its least and the rest cut: what stands about it is what the window needs beyond that.
  const QSize box = sbxScroller->size();
  const QSize least = minimumSizeHint() + (dock->size() - size());
  const int aboutHeight = std::max(dock->height() - box.height(), least.height() - sbxScroller->minimumHeight());
  // The box fills the picture's part, which is never narrower than its toolbar.
  const int width = std::max({FPanoramicVideo ? box.width() : film.width(), pnlMedia->minimumWidth(),
                              sbxScroller->minimumWidth()});
  // A panorama is as high as its picture across the box for the view chosen (one, two or three
  // thirds in the box's width), which is the height of the film itself only at one size.
  int pictureHeight = film.height();
  if (FPanoramicVideo) {
    const int across = std::max(160, width * 3 / PanoramaThirds(FPanoramicViewType));
    pictureHeight = std::max(40, static_cast<int>(std::lround(double(across) * film.height() / film.width())));
  }
  const int height = std::max(pictureHeight, sbxScroller->minimumHeight());
  // Across, the splitter's parts may stand past its edge in a window too narrow for them: the
  // window is what lies outside the splitter, the picture's part, and the list with its handle,
  // given back at least the width of its columns.
  int list = 0;
  if (trvMediaCollection->isVisible()) {
    int columns = 2 * trvMediaCollection->frameWidth();
    for (int c = 0; c < trvMediaCollection->columnCount(); ++c) columns += trvMediaCollection->columnWidth(c);
    list = std::max(trvMediaCollection->width(), columns);
  }
  QSize size(dock->width() - Splitter->width() + width + (list > 0 ? Splitter->handleWidth() + list : 0),
             height + aboutHeight);
  // A film larger than the screen: the window stays on it whole (the picture is scaled down),
  // so that its buttons can be reached.
  if (QScreen* screen = dock->screen()) size = size.boundedTo(screen->availableGeometry().size());
  if (size == dock->size()) return;
  // The splitter would share the change with the list: each part is given its width.
  if (list > 0) Splitter->setSizes({width, list});
  if (dock->isFloating()) {
    dock->resize(size);
    // Grown past the screen's edge, the window is moved back onto it.
    if (QScreen* screen = dock->screen()) {
      const QRect avail = screen->availableGeometry();
      QPoint p = dock->pos();
      p.setX(std::clamp(p.x(), avail.left(), std::max(avail.left(), avail.right() + 1 - size.width())));
      p.setY(std::clamp(p.y(), avail.top(), std::max(avail.top(), avail.bottom() + 1 - size.height())));
      if (p != dock->pos()) dock->move(p);
    }
  } else if (auto* main = qobject_cast<QMainWindow*>(dock->parentWidget())) {
    main->resizeDocks({dock}, {size.width()}, Qt::Horizontal);
    main->resizeDocks({dock}, {size.height()}, Qt::Vertical);
  }
}

void TTwVideoViewer::showEvent(QShowEvent* Event) {
  TMapToolWindow::showEvent(Event);
  if (FFitPending) QTimer::singleShot(0, this, [this] { FitToFilm(); });
}

void TTwVideoViewer::PlacePicture() {
  QWidget* picture = FPlayer->VideoWidget();
  if (picture->isFullScreen()) return;
  const QSize box = sbxScroller->size();
  if (!FPanoramicVideo) {
    picture->setGeometry(0, 0, box.width(), box.height());
    return;
  }
  picture->setGeometry(-sbxBar->value(), std::max(0, (box.height() - FPictureSize.height()) / 2), FPictureSize.width(),
                       FPictureSize.height());
}

bool TTwVideoViewer::eventFilter(QObject* Watched, QEvent* Event) {
  if (sbxScroller && Watched == sbxScroller && Event->type() == QEvent::Resize) ArrangePanorama();
  return TMapToolWindow::eventFilter(Watched, Event);
}

void TTwVideoViewer::Step(int Sign) {
  const double step = ViewerStepSeconds(Media(), ViewerCfg().Step);
  FPlayer->SetPosition(std::max(0.0, FPlayer->Position() + Sign * step));
  if (FOMVideo) FOMVideo->SetActiveVideoPosition(FPlayer->Position());
  tmrVideoTimer();
}

void TTwVideoViewer::ContraView() {
  if (!FOMVideo || FContraViewIndex < 0) return;
  const TPlaylist playlist = FOMVideo->ActivePlaylist();
  if (FContraViewIndex >= static_cast<int>(playlist.VideoCollection.size())) return;
  FContraViewPaused = FPlayer->State() == IVideoPlayer::psPaused;
  const TViewerMedia m = Media();
  const double d = ContraDistance(m.LapLength, FOMVideo->MarkDistance(), ViewerCfg().ContraViewDistance);
  // The new film's length is known once it has opened: the seek waits for it (set first, as a
  // film may open at once).
  FContraDistance = d;
  SelectVideo(FContraViewIndex);
}

void TTwVideoViewer::UpdatePosition(bool WithCalibration) {
  if (!FOMVideo) return;
  const TViewerMedia m = Media();
  const double seconds = ViewerSeekSeconds(m, ActivePoints(), WithCalibration && CalibrationInUse(),
                                           FOMVideo->MarkDistance());
  FPlayer->SetPosition(std::clamp(seconds, 0.0, std::max(0.0, m.Duration)));
  FOMVideo->SetActiveVideoPosition(FPlayer->Position());
  tmrVideoTimer();
}

QString TTwVideoViewer::StatusPanel(int Index) const {
  return Index >= 0 && Index < 5 ? stbPanels[Index]->text() : QString();
}

void TTwVideoViewer::tmrVideoTimer() {
  const TViewerMedia m = Media();
  const double seconds = FPlayer->Opened() ? FPlayer->Position() : 0;
  const int t = static_cast<int>(std::lround(seconds * 1000));
  if (!FVideoShifting) trbVideo->setValue(t);
  const bool calibrated = CalibrationInUse();
  TViewerPosition at;
  if (FOMVideo && FOMVideo->HasActiveVideo() && (seconds > 0 || calibrated))
    at = ViewerPositionAt(m, ActivePoints(), calibrated, seconds);
  const TViewerStatus s = ViewerStatusTexts(m, at, seconds);
  stbPanels[0]->setText(ViewerQ(s.Frames));
  stbPanels[1]->setText(ViewerQ(s.Time));
  stbPanels[2]->setText(ViewerQ(s.Distance));
  stbPanels[3]->setText(ViewerQ(s.Speed));
  stbPanels[4]->setText(" " + ViewerQ(FPlayer->StatusText()));
  if (FOMVideo) {
    FOMVideo->SetActiveVideoPosition(seconds);
    FOMVideo->SetMarkDistance(at.Distance);
  }
}

TTwVideoViewer* VideoViewerWindow() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  return gui ? dynamic_cast<TTwVideoViewer*>(gui->FindToolWindow(TTwVideoViewer::StaticClassName)) : nullptr;
}

void RegisterVideoViewer() {
  Ref<TMapInterface> reg = MapRegistry();
  // The layer reads its settings again whenever the settings dialog closes: the mode registered
  // at the first reading stays, and the dispatcher's refusal of the same class again is no fault
  // (escaping from the dialog's event handler, it ended the program).
  if (Ref<IMapOMD> omd = reg ? reg->OMD() : nullptr) {
    try {
      RegisterVideoMode(*omd);
    } catch (const std::exception&) {
    }
  }
  Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
  if (!gui || gui->Active()) return;
  gui->RegisterToolWindow(TTwVideoViewer::StaticClassName,
                          [](QMainWindow* o) -> TMapToolWindow* { return new TTwVideoViewer(o); });
}

}  // namespace korvi
