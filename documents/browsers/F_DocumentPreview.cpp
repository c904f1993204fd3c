#include "documents/browsers/F_DocumentPreview.h"

#include <QApplication>
#include <QAudioOutput>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>

#include <cmath>
#include <exception>
#include <fstream>
#include <sstream>

#include "base/R_Conv.h"
#include "base/R_Files.h"
#include "dbaccess/R_JIV.h"
#include "documents/R_DocContent.h"
#include "documents/R_DocFiles.h"
#include "documents/S_DocumentSite.h"
#include "documents/T_ImgMetaData.h"
#include "documents/browsers/R_DocShell.h"
#include "documents/browsers/R_VideoCalibration.h"
#include "documents/dialogs/D_PictureDlgs.h"
#include "rtl/CodePage.h"
#include "rtl/DateTime.h"
#include "rtl/Locale.h"
#include "ui/R_Cursor.h"
#include "ui/R_MediaStop.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

constexpr double PendingDays = 300.0 / 86400000.0;

QString Q(const std::string& S) { return QString::fromStdString(S); }

const char* const PictureFormatNames[] = {"neznámý",          "Rastrový obrázek", "Png obrázek",
                                          "Gif obrázek",      "Jpeg obrázek",     "Tiff obrázek",
                                          "Windows metafile", "Rozšířený windows metafile",
                                          "Soubor formátu Exif", "Ikona"};

// Half to the even neighbour, as the preview's arithmetic rounds.
int RoundEven(double V) { return static_cast<int>(std::nearbyint(V)); }

std::string ReadWholeFile(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A text as the stores keep them: today's UTF-8 where it is well formed, else the stored code page.
QString DecodeText(const std::string& Bytes) {
  if (Bytes.size() >= 3 && static_cast<unsigned char>(Bytes[0]) == 0xEF && static_cast<unsigned char>(Bytes[1]) == 0xBB &&
      static_cast<unsigned char>(Bytes[2]) == 0xBF)
    return QString::fromUtf8(Bytes.data() + 3, static_cast<qsizetype>(Bytes.size() - 3));
  if (IsValidUtf8(Bytes)) return QString::fromUtf8(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
  return Q(Cp1250ToUtf8(Bytes));
}

// The web page of the preview: no scripts (the text browser runs none) and nothing loaded from
// outside the page's own folder; links go to the desktop only for http and https.
class TPreviewBrowser : public QTextBrowser {
public:
  using QTextBrowser::QTextBrowser;
  QVariant loadResource(int Type, const QUrl& Name) override {
    if (Name.isRelative() || Name.isLocalFile()) return QTextBrowser::loadResource(Type, Name);
    return {};
  }
};

}  // namespace

// --- environment ---

TDocBrowserEnv& DocBrowserEnv() {
  static TDocBrowserEnv env;
  return env;
}

TDocumentCfg CurrentDocumentCfg() {
  const TDocBrowserEnv& e = DocBrowserEnv();
  return e.DocumentCfg ? e.DocumentCfg() : FactoryDocumentCfg;
}

// --- pure parts ---

std::string PreviewFileName(const std::string& Folder, const std::string& Prefix, const TDocumentSiteRec& Rec) {
  // The stored name may carry a path or "..": only its base name may name a file of the folder.
  const std::string base = DocBaseName(Rec.SourceName);
  const std::string ext = QFileInfo(Q(base)).suffix().toStdString();
  if (!base.empty() && !ext.empty() && Rec.DocType != dtUrl) return Folder + Prefix + base;
  const TDocumentType type = Rec.DocType < DocumentTypeCount ? static_cast<TDocumentType>(Rec.DocType) : dtUnknown;
  return Folder + Prefix + "Doc" + std::to_string(Rec.DocId) + DocumentTypeInfo(type).DefaultExt;
}

int ClampPicturePos(int Pos, int BoxSize, int PictureSize, double Zoom) {
  const double s = PictureSize * Zoom;
  const int S = RoundEven(s);
  if (BoxSize > s) return (BoxSize - S) / 2;
  if (Pos > 0) Pos = 0;
  if (Pos < BoxSize - S) Pos = BoxSize - S;
  return Pos;
}

std::string PictureInfoText(TImgPictureType Type, int Width, int Height, double Zoom) {
  const int t = static_cast<int>(Type);
  const char* name = t >= 0 && t < 10 ? PictureFormatNames[t] : PictureFormatNames[0];
  return std::string("Typ: ") + name + "   Rozměry: " + std::to_string(Width) + " x " + std::to_string(Height) +
         " px   Lupa: " + std::to_string(RoundEven(Zoom * 100)) + " %";
}

std::string PreviewHeadText(const TDocumentSiteRec& Rec) {
  const TDocumentType type = Rec.DocType < DocumentTypeCount ? static_cast<TDocumentType>(Rec.DocType) : dtUnknown;
  return std::string(DocumentTypeInfo(type).Name) + " ( " + FormatNumber(Rec.Size / 1024.0, 1, true) + " KB) " +
         DateTimeToStr(Rec.AcquisitionDate, CzechFormatSettings()) + " " + Rec.Comment;
}

// --- paint box ---

TDocPreviewPaintBox::TDocPreviewPaintBox(TFrmDocumentPreview* Owner) : QWidget(Owner), FOwner(Owner) {
  setObjectName("PaintBox");
  setToolTip(QString::fromUtf8("levá myš: zvětšit, pravá myš:  zmenšit, prostřední: posun výřezu "));
  setMouseTracking(true);
}

void TDocPreviewPaintBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  FOwner->PaintPicture(p);
}

void TDocPreviewPaintBox::mousePressEvent(QMouseEvent* E) { FOwner->PictureMouseDown(E->button(), E->position().toPoint()); }
void TDocPreviewPaintBox::mouseMoveEvent(QMouseEvent* E) { FOwner->PictureMouseMove(E->position().toPoint()); }
void TDocPreviewPaintBox::mouseReleaseEvent(QMouseEvent* E) { FOwner->PictureMouseUp(E->button(), E->position().toPoint()); }
void TDocPreviewPaintBox::leaveEvent(QEvent*) { FOwner->PictureMouseLeave(); }

// --- the frame ---

TFrmDocumentPreview::TFrmDocumentPreview(QWidget* Parent) : TxFrame(Parent) {
  setObjectName("Preview");
  NowProc = [] { return Now(); };
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  sttName = new QLabel(QString::fromUtf8("Bez náhledu"), this);
  sttName->setObjectName("sttName");
  sttName->setAlignment(Qt::AlignCenter);
  lay->addWidget(sttName);
  pgcDocument = new QStackedWidget(this);
  pgcDocument->setObjectName("pgcDocument");
  lay->addWidget(pgcDocument, 1);

  shtNone = new QWidget(pgcDocument);
  shtNone->setObjectName("shtNone");
  auto* none = new QVBoxLayout(shtNone);
  imgPreview = new QLabel(shtNone);
  imgPreview->setObjectName("imgPreview");
  imgPreview->hide();
  lblError = new QLabel(shtNone);
  lblError->setObjectName("lblError");
  lblError->setWordWrap(true);
  lblError->setAlignment(Qt::AlignCenter);
  lblError->hide();
  PnlProgress = new QWidget(shtNone);
  PnlProgress->setObjectName("PnlProgress");
  auto* prog = new QHBoxLayout(PnlProgress);
  gmtMeter = new QProgressBar(PnlProgress);
  gmtMeter->setObjectName("gmtMeter");
  gmtMeter->setRange(0, 100);
  prog->addWidget(gmtMeter);
  PnlProgress->hide();
  none->addStretch();
  none->addWidget(imgPreview, 0, Qt::AlignCenter);
  none->addWidget(lblError);
  none->addWidget(PnlProgress);
  none->addStretch();
  shtNone->installEventFilter(this);
  pgcDocument->addWidget(shtNone);

  shtPicture = new QWidget(pgcDocument);
  shtPicture->setObjectName("shtPicture");
  auto* pic = new QVBoxLayout(shtPicture);
  pic->setContentsMargins(0, 0, 0, 0);
  PaintBoxCtl = new TDocPreviewPaintBox(this);
  PaintBoxCtl->setParent(shtPicture);
  pic->addWidget(PaintBoxCtl, 1);
  auto* bottom = new QHBoxLayout;
  PictureLabelCtl = new QLabel(shtPicture);
  PictureLabelCtl->setObjectName("PictureLabel");
  ExifBtn = new QPushButton("Exif", shtPicture);
  ExifBtn->setObjectName("ExifBtn");
  ExifBtn->setToolTip(QString::fromUtf8("Vnitřní informace obrázku"));
  connect(ExifBtn, &QPushButton::clicked, this, [this] { ExifBtnClick(); });
  bottom->addWidget(PictureLabelCtl, 1);
  bottom->addWidget(ExifBtn);
  pic->addLayout(bottom);
  pgcDocument->addWidget(shtPicture);

  shtWebBrw = new QWidget(pgcDocument);
  shtWebBrw->setObjectName("shtWebBrw");
  auto* web = new QVBoxLayout(shtWebBrw);
  web->setContentsMargins(0, 0, 0, 0);
  wbrDocument = new TPreviewBrowser(shtWebBrw);
  wbrDocument->setObjectName("wbrDocument");
  wbrDocument->setOpenLinks(false);
  wbrDocument->setOpenExternalLinks(false);
  connect(wbrDocument, &QTextBrowser::anchorClicked, this, [](const QUrl& Url) {
    std::string why;
    if (!OpenWebAddress(Url.toString().toStdString(), why)) MessageWarning(why);
  });
  web->addWidget(wbrDocument);
  pgcDocument->addWidget(shtWebBrw);

  // Video and sound play in the frame through Qt Multimedia (the player pages of old are gone).
  shtMedia = new QWidget(pgcDocument);
  shtMedia->setObjectName("shtMedia");
  auto* media = new QVBoxLayout(shtMedia);
  media->setContentsMargins(0, 0, 0, 0);
  FVideo = new QVideoWidget(shtMedia);
  FVideo->setObjectName("vidDocument");
  media->addWidget(FVideo, 1);
  pgcDocument->addWidget(shtMedia);

  tmrPreview = new QTimer(this);
  tmrPreview->setObjectName("tmrPreview");
  tmrPreview->setInterval(100);
  connect(tmrPreview, &QTimer::timeout, this, [this] { tmrPreviewTimer(); });
  tmrPreview->start();
  DoOnCreate();
}

TFrmDocumentPreview::~TFrmDocumentPreview() {
  FAbort = true;
  if (FPlayer) StopMediaPlayer(*FPlayer);
}

void TFrmDocumentPreview::DoOnCreate() {
  if (FCreated) return;
  FCreated = true;
  pgcDocument->setCurrentWidget(shtNone);
}

void TFrmDocumentPreview::Execute(const std::string& SessionName, const TJivFullName& SiteName,
                                  const TDocumentSiteRec& Rec, bool Force) {
  if (!Force && Rec.DocId == FPreview.DocId) return;
  FAbort = true;
  FSelect = Rec;
  FSessionName = SessionName;
  FSiteName = SiteName;
  FPreviewTime = NowProc() + PendingDays;
  FForce = false;
}

void TFrmDocumentPreview::Abort() {
  FAbort = true;
  EndGesture();
  FPreview.DocId = 0;
  FPreviewTime = 0;
  StopBrowser();
  sttName->clear();
  PictureLabelCtl->clear();
  ShowNote(3, "");
}

void TFrmDocumentPreview::tmrPreviewTimer() {
  if (!isVisible() || FPreviewTime == 0 || NowProc() < FPreviewTime) return;
  FPreviewTime = 0;
  FPreview = FSelect;
  RunPreview();
}

void TFrmDocumentPreview::shtNoneClick() {
  if (FPreview.DocId == 0) return;
  FForce = true;
  RunPreview();
}

bool TFrmDocumentPreview::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::MouseButtonRelease &&
      (Watched == shtNone || Watched == imgPreview || Watched == lblError)) {
    shtNoneClick();
    return true;
  }
  return TxFrame::eventFilter(Watched, Event);
}

void TFrmDocumentPreview::ShowNote(int Kind, const std::string& Text) {
  FNoteKind = Kind;
  const char* colour = Kind <= 1 ? "red" : Kind == 2 ? "blue" : "black";
  lblError->setStyleSheet(QString("color: %1").arg(colour));
  lblError->setText(Q(Text));
  lblError->setVisible(!Text.empty());
  PnlProgress->hide();
  imgPreview->setVisible(FPreview.DocId != 0);
  pgcDocument->setCurrentWidget(shtNone);
}

void TFrmDocumentPreview::StopBrowser() {
  if (FPlayer) {
    StopMediaPlayer(*FPlayer);
    FPlayer->setSource(QUrl());
  }
  wbrDocument->clear();
}

void TFrmDocumentPreview::EndGesture() {
  FMovingMode = mmNone;
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

void TFrmDocumentPreview::RunPreview() {
  FPreviewFileName.clear();
  EndGesture();
  StopBrowser();
  sttName->setText(Q(FPreview.Caption));
  PictureLabelCtl->setText(Q(PreviewHeadText(FPreview)));
  if (FPreview.DocId == 0) {
    ShowNote(3, "");
    return;
  }
  const TDocumentType type =
      FPreview.DocType < DocumentTypeCount ? static_cast<TDocumentType>(FPreview.DocType) : dtUnknown;
  const TDocumentCfg cfg = CurrentDocumentCfg();
  if (!FForce && !cfg.AutoPreview[type]) {
    const bool external = type == dtUnknown || type == dtDoc || type == dtXls;
    ShowNote(3, std::string("Pro zobrazení ") + (external ? "v externím prohlížeči" : "náhledu") + " klikněte zde");
    return;
  }
  PnlProgress->show();
  imgPreview->hide();
  TJivError err;
  Ref<TDocumentSiteFile> site =
      TDocumentSiteFile::Open(FSessionName, FSiteName.DatabaseName, FSiteName.TableName, FSiteName.Password, false, err);
  if (!site) {
    ShowNote(0, "Chyba při otevření souboru " + FSiteName.TableName + " - " + JivErrorText(err));
    return;
  }
  std::string file;
  try {
    file = korvi::PreviewFileName(GetAppTempDir(), "Prev_", FPreview);
  } catch (const std::exception& e) {
    site->Close();
    ShowNote(0, e.what());
    return;
  }
  FAbort = false;
  const std::int32_t shown = FPreview.DocId;
  const TReadResult r = site->SaveDoc(FPreview.DocId, file, csOverwrite,
                                      [this](int Step, int Count, bool& Abort) { PreviewProgress(Step, Count, Abort); });
  PnlProgress->hide();
  const std::string lastError = site->LastErrorStr();
  site->Close();
  // Another document was chosen while this one loaded: it follows from the timer.
  if (FPreview.DocId != shown) return;
  if (r == lrAbort) {
    ShowNote(2, "Přerušeno uživatalem");
    FPreviewFileName.clear();
    return;
  }
  if (r == lrError) {
    FPreviewFileName.clear();
    ShowNote(0, lastError);
    return;
  }
  FPreviewFileName = file;
  switch (type) {
    case dtUnknown:
    case dtDoc:
    case dtXls:
    case dtPdf:
    case dtRtf:
      // Shown by the desktop's program: the frame has no viewer of these.
      ShowExternal();
      break;
    case dtPicture:
      ShowPicture();
      break;
    case dtVideo:
    case dtAudio:
      ShowMedia();
      break;
    case dtCalibration:
      ShowCalibration();
      break;
    case dtUrl:
      ShowUrl();
      break;
    case dtHtml:
      ShowText(true);
      break;
    default:
      ShowText(false);
      break;
  }
}

void TFrmDocumentPreview::ShowExternal() {
  std::string why;
  if (!OpenDocumentFile(FPreviewFileName, why))
    ShowNote(0, why);
  else
    ShowNote(3, "Spuštěno v externím prohlížeči");
}

void TFrmDocumentPreview::PreviewProgress(int Step, int Count, bool& Abort) {
  if (IntervalElapsed(100)) {
    PnlProgress->show();
    lblError->setStyleSheet("color: black");
    lblError->setText(Q("nahrávám " + FormatNumber(FPreview.Size / 1024.0, 1, true) + " KB"));
    lblError->show();
    gmtMeter->setValue(Count > 0 ? RoundEven(Step * 100.0 / Count) : 0);
    pgcDocument->setCurrentWidget(shtNone);
    QCoreApplication::processEvents();
  }
  Abort = FAbort;
}

void TFrmDocumentPreview::ShowPicture() {
  auto pic = MakeRef<TDocGdiPicture>();
  try {
    pic->LoadFromFile(FPreviewFileName);
  } catch (const std::exception& e) {
    ShowNote(0, e.what());
    return;
  }
  if (pic->IsEmpty() || pic->GetWidth() <= 0 || pic->GetHeight() <= 0) {
    ShowNote(0, "Obrázek nelze zobrazit");
    return;
  }
  FPrevPicture = pic;
  pgcDocument->setCurrentWidget(shtPicture);
  if (QLayout* l = shtPicture->layout()) l->activate();
  // The box takes the page's area once the page is shown; before the first layout it is the page.
  const QSize box = PaintBoxCtl->size().isEmpty() ? pgcDocument->size() : PaintBoxCtl->size();
  FPictureZoom = std::min({static_cast<double>(box.width()) / pic->GetWidth(),
                           static_cast<double>(box.height()) / pic->GetHeight(), 1.0});
  Clamp();
  FZoomMemory.clear();
  PaintBoxCtl->setCursor(Qt::CrossCursor);
  PaintBoxCtl->update();
}

void TFrmDocumentPreview::Clamp() {
  if (!FPrevPicture) return;
  FPicturePos.setX(ClampPicturePos(FPicturePos.x(), PaintBoxCtl->width(), FPrevPicture->GetWidth(), FPictureZoom));
  FPicturePos.setY(ClampPicturePos(FPicturePos.y(), PaintBoxCtl->height(), FPrevPicture->GetHeight(), FPictureZoom));
}

void TFrmDocumentPreview::PaintPicture(QPainter& P) {
  P.fillRect(PaintBoxCtl->rect(), palette().window());
  if (!FPrevPicture) return;
  const int w = RoundEven(FPrevPicture->GetWidth() * FPictureZoom);
  const int h = RoundEven(FPrevPicture->GetHeight() * FPictureZoom);
  P.setRenderHint(QPainter::SmoothPixmapTransform, true);
  FPrevPicture->Draw(P, FPicturePos.x(), FPicturePos.y(), w, h);
  PictureLabelCtl->setText(Q(PictureInfoText(FPrevPicture->GetImageType(), FPrevPicture->GetWidth(),
                                              FPrevPicture->GetHeight(), FPictureZoom)));
  if (FMovingMode == mmZoomIn) {
    P.setPen(QPen(Qt::red, 2));
    P.setBrush(Qt::NoBrush);
    P.drawRect(ZoomBand());
  }
}

QRect TFrmDocumentPreview::ZoomBand() const { return QRect(FMovingP1, FMovingP2).normalized(); }

void TFrmDocumentPreview::PictureMouseDown(Qt::MouseButton Button, QPoint P) {
  if (FMovingMode != mmNone || !FPrevPicture) return;
  if (Button == Qt::LeftButton) {
    FMovingMode = mmZoomIn;
    QApplication::setOverrideCursor(Qt::CrossCursor);
    FMovingP1 = FMovingP2 = P;
  } else if (Button == Qt::RightButton && !FZoomMemory.empty()) {
    FMovingMode = mmZoomOut;
    QApplication::setOverrideCursor(Qt::SizeBDiagCursor);
  } else if (Button == Qt::MiddleButton && !FZoomMemory.empty()) {
    FMovingMode = mmMove;
    QApplication::setOverrideCursor(Qt::PointingHandCursor);
    FMovingP1 = P;
    FMovingP2 = FPicturePos;
  }
}

void TFrmDocumentPreview::PictureMouseMove(QPoint P) {
  if (FMovingMode == mmZoomIn) {
    FMovingP2 = P;
    PaintBoxCtl->update();
  } else if (FMovingMode == mmMove) {
    FPicturePos = P + FMovingP2 - FMovingP1;
    Clamp();
    PaintBoxCtl->update();
  }
}

void TFrmDocumentPreview::PictureMouseUp(Qt::MouseButton, QPoint P) {
  if (FMovingMode == mmNone) return;
  const double bw = PaintBoxCtl->width(), bh = PaintBoxCtl->height();
  if (FMovingMode == mmZoomIn) {
    FMovingP2 = P;
    FZoomMemory.push_back({FPictureZoom, FPicturePos});
    const int bandW = std::abs(FMovingP2.x() - FMovingP1.x());
    const int bandH = std::abs(FMovingP2.y() - FMovingP1.y());
    if (bandW > 2 || bandH > 2) {
      const double factor = std::min(bh / (bandH + 1), bw / (bandW + 1));
      const double cx = (FMovingP1.x() + FMovingP2.x()) / 2.0;
      const double cy = (FMovingP1.y() + FMovingP2.y()) / 2.0;
      FPictureZoom *= factor;
      FPicturePos = QPoint(RoundEven(bw / 2 - factor * (cx - FPicturePos.x())),
                           RoundEven(bh / 2 - factor * (cy - FPicturePos.y())));
    } else {
      FPictureZoom *= 1.5;
      FPicturePos = QPoint(RoundEven(bw / 2 - (P.x() - FPicturePos.x()) * 1.5),
                           RoundEven(bh / 2 - (P.y() - FPicturePos.y()) * 1.5));
    }
    Clamp();
  } else if (FMovingMode == mmZoomOut && !FZoomMemory.empty()) {
    FPictureZoom = FZoomMemory.back().Zoom;
    FPicturePos = FZoomMemory.back().Pos;
    FZoomMemory.pop_back();
  }
  EndGesture();
  PaintBoxCtl->update();
}

void TFrmDocumentPreview::PictureMouseLeave() {
  if (FMovingMode == mmNone) return;
  EndGesture();
  PaintBoxCtl->update();
}

void TFrmDocumentPreview::ShowMedia() {
  // The player is made at the first video or sound. It plays through the back end Qt chose when the
  // frame's picture widget was made (GStreamer unless QT_MEDIA_BACKEND says otherwise): Qt's FFmpeg
  // back end of this Qt version ends the program when it plays sound on a machine without an audio
  // device.
  if (!FPlayer) {
    FPlayer = new QMediaPlayer(this);
    FAudio = new QAudioOutput(this);
    FPlayer->setAudioOutput(FAudio);
    FPlayer->setVideoOutput(FVideo);
  }
  FPlayer->setSource(QUrl::fromLocalFile(Q(FPreviewFileName)));
  FVideo->setVisible(FPreview.DocType == dtVideo);
  pgcDocument->setCurrentWidget(shtMedia);
  if (CurrentDocumentCfg().VideoAutoStart) FPlayer->play();
}

void TFrmDocumentPreview::ShowUrl() {
  const std::string address = ReadInternetShortcut(ReadWholeFile(FPreviewFileName));
  if (address.empty()) {
    ShowNote(0, "Nenalezena adresa URL");
    return;
  }
  // The page is not loaded here (no remote loads): the address is shown, and a click on it goes
  // to the desktop's browser when it is http or https.
  const QString esc = Q(address).toHtmlEscaped();
  if (WebAddressAllowed(address))
    wbrDocument->setHtml(QString("<p><a href=\"%1\">%1</a></p>").arg(esc));
  else
    wbrDocument->setHtml(QString::fromUtf8("<p>%1</p><p style=\"color:red\">Adresa není http ani https.</p>").arg(esc));
  pgcDocument->setCurrentWidget(shtWebBrw);
}

void TFrmDocumentPreview::ShowCalibration() {
  const TCalibrationRecs recs = VideoCalibrationReader().ReadCalibrationRecs(ReadWholeFile(FPreviewFileName));
  const std::string text = CalibrationText(recs);
  const QFileInfo info(Q(FPreviewFileName));
  const std::string txt = (info.path() + "/" + info.completeBaseName() + ".txt").toStdString();
  {
    std::ofstream out(txt, std::ios::binary | std::ios::trunc);
    out << Utf8ToUtf16LE(text);
  }
  wbrDocument->setPlainText(Q(text));
  pgcDocument->setCurrentWidget(shtWebBrw);
}

void TFrmDocumentPreview::ShowText(bool Html) {
  const QString text = DecodeText(ReadWholeFile(FPreviewFileName));
  wbrDocument->setSearchPaths({QFileInfo(Q(FPreviewFileName)).path()});
  if (Html)
    wbrDocument->setHtml(text);
  else
    wbrDocument->setPlainText(text);
  pgcDocument->setCurrentWidget(shtWebBrw);
}

void TFrmDocumentPreview::ExifBtnClick() {
  if (FPreviewFileName.empty()) return;
  const TCoordFormat cf = DocBrowserEnv().CoordFormat ? DocBrowserEnv().CoordFormat() : cfJTSKcm;
  tImgMetaData meta;
  meta.SetGpsFormat(cf == cfWGSdeg ? gf_DD : cf == cfWGSmin ? gf_DM : gf_DMS);
  if (meta.ProcessFile(FPreviewFileName) && meta.ExistMetaData())
    TfrmExif::Execute(&meta);
  else
    MessageWarning("Exif informace nenalezena");
}

void TFrmDocumentPreview::pgcDocumentResize() {
  if (FPreviewFileName.empty()) return;
  if (FPreview.DocType == dtPicture && FPrevPicture && pgcDocument->currentWidget() == shtPicture) ShowPicture();
}

void TFrmDocumentPreview::resizeEvent(QResizeEvent* Event) {
  TxFrame::resizeEvent(Event);
  pgcDocumentResize();
}

void TFrmDocumentPreview::Shell(const std::string& SessionName, const TJivFullName& SiteName,
                                const TDocumentSiteRec& Rec) {
  TJivError err;
  Ref<TDocumentSiteFile> site =
      TDocumentSiteFile::Open(SessionName, SiteName.DatabaseName, SiteName.TableName, SiteName.Password, false, err);
  if (!site) {
    MessageJivTableError(SiteName.DatabaseName, SiteName.TableName, JivErrorText(err));
    return;
  }
  std::string file = korvi::PreviewFileName(GetAppTempDir(), "", Rec);
  ProgressStart(pmProgress, 0, "Načítání " + Rec.SourceName);
  TReadResult r = lrError;
  try {
    r = site->SaveDoc(Rec.DocId, file, csOverwrite, [](int, int, bool& Abort) { Abort = ProgressInterrupted(); });
  } catch (...) {
    ProgressDone();
    site->Close();
    throw;
  }
  ProgressDone();
  const std::string lastError = site->LastErrorStr();
  site->Close();
  if (r == lrAbort) return;
  if (r == lrError) {
    MessageError(lastError);
    return;
  }
  std::string why;
  if (!OpenDocumentFile(file, why)) MessageError(why);
}

}  // namespace korvi
