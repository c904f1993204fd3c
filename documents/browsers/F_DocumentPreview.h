#pragma once
// TFrmDocumentPreview: the preview the document browsers embed beside their lists. When the user
// moves to a document, the browser hands over its head; 300 ms later, unless another document was
// chosen meanwhile, the frame writes the document from its store into the program's private
// temporary folder and shows it as suits its type: a picture that zooms and pans, a text, a web
// page without scripts or remote loads, a web address, a calibration as text, a video or a sound
// in the player; what cannot be shown inside goes to the desktop's program for its type, never a
// program or a script.

#include <QPoint>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "base/T_SharedRecords.h"
#include "config/M_Cfg.h"
#include "dbaccess/T_JIV.h"
#include "documents/T_DocPicture.h"
#include "ui/T_xForm.h"

class QLabel;
class QMediaPlayer;
class QAudioOutput;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTextBrowser;
class QTimer;
class QVideoWidget;

namespace korvi {

class TFrmDocumentPreview;

// What the preview and the browsers read of the program: the document settings and the
// coordinate format (the configuration manager's), and the settings dialog at a page. The
// factory settings stand while nothing is installed.
struct TDocBrowserEnv {
  std::function<TDocumentCfg()> DocumentCfg;
  std::function<TCoordFormat()> CoordFormat;
  std::function<void(const std::string& Page)> EditCfg;
};
TDocBrowserEnv& DocBrowserEnv();
TDocumentCfg CurrentDocumentCfg();

enum TDocumentMovingMode { mmNone, mmZoomIn, mmZoomOut, mmMove };

// The paint box of the picture page.
class TDocPreviewPaintBox : public QWidget {
public:
  explicit TDocPreviewPaintBox(TFrmDocumentPreview* Owner);

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;

private:
  TFrmDocumentPreview* FOwner;
};

// The file name of a document in the preview's folder: Prefix plus the source name's base name
// when it has an extension (and the document is no web address), else Prefix + "Doc" + the
// number + the type's default extension.
std::string PreviewFileName(const std::string& Folder, const std::string& Prefix, const TDocumentSiteRec& Rec);
// The picture's place on a box: centred along a side the scaled picture does not fill, else kept
// so that the picture covers the box.
int ClampPicturePos(int Pos, int BoxSize, int PictureSize, double Zoom);
// "Typ: ...   Rozměry: W x H px   Lupa: Z %".
std::string PictureInfoText(TImgPictureType Type, int Width, int Height, double Zoom);
// The line under the picture before it is read: type, size in KB, acquisition date, comment.
std::string PreviewHeadText(const TDocumentSiteRec& Rec);

class TFrmDocumentPreview : public TxFrame {
  Q_OBJECT
public:
  explicit TFrmDocumentPreview(QWidget* Parent = nullptr);
  ~TFrmDocumentPreview() override;

  void DoOnCreate() override;

  // The document the browser focused: shown 300 ms later unless another one follows; the same
  // document again is passed over unless Force.
  void Execute(const std::string& SessionName, const TJivFullName& SiteName, const TDocumentSiteRec& Rec, bool Force);
  // Stops a transfer, ends a gesture and shows nothing.
  void Abort();
  // Opens the document in the desktop's program for its type (from the program's temporary
  // folder); refusals and failures are error boxes.
  static void Shell(const std::string& SessionName, const TJivFullName& SiteName, const TDocumentSiteRec& Rec);

  // The timer's step (every 100 ms), public so that the browsers forward it and tests call it.
  void tmrPreviewTimer();
  // Shows FPreview now.
  void RunPreview();
  void ExifBtnClick();
  void shtNoneClick();

  // The clock the pending preview is measured by (the local time unless a test sets it).
  std::function<TDateTime()> NowProc;

  // State for the browsers and the tests.
  const TDocumentSiteRec& Selected() const { return FSelect; }
  const TDocumentSiteRec& Previewed() const { return FPreview; }
  TDateTime PreviewTime() const { return FPreviewTime; }
  const std::string& PreviewFileName() const { return FPreviewFileName; }
  QPoint PicturePos() const { return FPicturePos; }
  double PictureZoom() const { return FPictureZoom; }
  std::size_t ZoomDepth() const { return FZoomMemory.size(); }
  TDocumentMovingMode MovingMode() const { return FMovingMode; }
  QRect ZoomBand() const;
  const Ref<IDocGdiPicture>& Picture() const { return FPrevPicture; }
  QStackedWidget* Pages() const { return pgcDocument; }
  QWidget* NonePage() const { return shtNone; }
  QWidget* PicturePage() const { return shtPicture; }
  QWidget* WebPage() const { return shtWebBrw; }
  QWidget* MediaPage() const { return shtMedia; }
  QWidget* PaintBox() const { return PaintBoxCtl; }
  QLabel* NameLabel() const { return sttName; }
  QLabel* ErrorLabel() const { return lblError; }
  QLabel* PictureLabel() const { return PictureLabelCtl; }
  QTextBrowser* Browser() const { return wbrDocument; }
  QMediaPlayer* Player() const { return FPlayer; }
  int ShownKind() const { return FNoteKind; }

  // The picture page's gestures (the paint box forwards its events).
  void PictureMouseDown(Qt::MouseButton Button, QPoint P);
  void PictureMouseMove(QPoint P);
  void PictureMouseUp(Qt::MouseButton Button, QPoint P);
  void PictureMouseLeave();
  void PaintPicture(QPainter& Painter);

protected:
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void ShowNote(int Kind, const std::string& Text);
  void ShowPicture();
  void ShowMedia();
  void ShowUrl();
  void ShowCalibration();
  void ShowText(bool Html);
  void ShowExternal();
  void StopBrowser();
  void EndGesture();
  void Clamp();
  void PreviewProgress(int Step, int Count, bool& Abort);
  void pgcDocumentResize();

  std::string FSessionName;
  TJivFullName FSiteName;
  TDocumentSiteRec FSelect;
  TDocumentSiteRec FPreview;
  bool FAbort = false;
  Ref<IDocGdiPicture> FPrevPicture;
  TDateTime FPreviewTime = 0;
  std::string FPreviewFileName;
  bool FForce = false;
  QPoint FPicturePos;
  double FPictureZoom = 1;
  TDocumentMovingMode FMovingMode = mmNone;
  QPoint FMovingP1, FMovingP2;
  struct TZoomMemory {
    double Zoom;
    QPoint Pos;
  };
  std::vector<TZoomMemory> FZoomMemory;
  int FNoteKind = 3;
  bool FCreated = false;

  QLabel* sttName = nullptr;
  QStackedWidget* pgcDocument = nullptr;
  QWidget* shtNone = nullptr;
  QLabel* imgPreview = nullptr;
  QLabel* lblError = nullptr;
  QWidget* PnlProgress = nullptr;
  QProgressBar* gmtMeter = nullptr;
  QWidget* shtPicture = nullptr;
  TDocPreviewPaintBox* PaintBoxCtl = nullptr;
  QLabel* PictureLabelCtl = nullptr;
  QPushButton* ExifBtn = nullptr;
  QWidget* shtWebBrw = nullptr;
  QTextBrowser* wbrDocument = nullptr;
  QWidget* shtMedia = nullptr;
  QVideoWidget* FVideo = nullptr;
  QMediaPlayer* FPlayer = nullptr;
  QAudioOutput* FAudio = nullptr;
  QTimer* tmrPreview = nullptr;
};

}  // namespace korvi
