#include "layers/video/Fr_VideoPicture.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <cmath>

namespace korvi {

TVideoPicture::TVideoPicture(QWidget* Parent) : QWidget(Parent) {
  // Every pixel is painted (the frame or its bands): nothing below needs painting first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
  FSink = new QVideoSink(this);
  // The player may hand its frames over from its own thread: the connection's context queues
  // them to this widget's thread, where the frame is converted and painted.
  QObject::connect(FSink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& Frame) { SetFrame(Frame); });
}

TVideoPicture::~TVideoPicture() = default;

void TVideoPicture::SetFrame(const QVideoFrame& Frame) {
  FVideoFrame = Frame.isValid() ? Frame : QVideoFrame();
  FConverted = false;
  update();
}

const QImage& TVideoPicture::Frame() const {
  if (!FConverted) {
    FFrame = FVideoFrame.isValid() ? FVideoFrame.toImage() : QImage();
    FConverted = true;
  }
  return FFrame;
}

QRect TVideoPicture::FrameRect() const {
  const QRect area = rect();
  const QImage& frame = Frame();
  if (frame.isNull() || area.isEmpty()) return {};
  QSize size = frame.size();
  size.scale(area.size(), Qt::KeepAspectRatio);
  return QRect(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2,
               size.width(), size.height());
}

void TVideoPicture::paintEvent(QPaintEvent* Event) {
  QPainter painter(this);
  const QRect exposed = Event->rect();
  const QImage& frame = Frame();
  const QRect target = FrameRect();
  if (target.isEmpty()) {
    painter.fillRect(exposed, Qt::black);
    return;
  }
  // The bands beside the frame.
  const QRegion bands = QRegion(exposed).subtracted(target);
  for (const QRect& r : bands) painter.fillRect(r, Qt::black);
  // Only the exposed part of the frame is scaled: a panorama's view is three times as wide as
  // the box it is seen through, and most of it lies outside.
  const QRect part = target.intersected(exposed);
  if (part.isEmpty()) return;
  const double sx = double(frame.width()) / target.width();
  const double sy = double(frame.height()) / target.height();
  const QRectF source((part.x() - target.x()) * sx, (part.y() - target.y()) * sy, part.width() * sx,
                      part.height() * sy);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(part), frame, source);
}

void TVideoPicture::SetFullScreen(bool On) {
  if (On == FFullScreen) return;
  FSwitching = true;
  if (On) {
    FNormalFlags = windowFlags() & (Qt::Window | Qt::SubWindow);
    FNormalGeometry = geometry();
    // Over the screen the picture stands on: a window of its own, first where it stood.
    const QPoint at = mapToGlobal(QPoint(0, 0));
    setWindowFlags((windowFlags() | Qt::Window) & ~Qt::SubWindow);
    move(at);
    showFullScreen();
  } else {
    setWindowFlags((windowFlags() & ~(Qt::Window | Qt::SubWindow)) | FNormalFlags);
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    setGeometry(FNormalGeometry);
    show();
  }
  FSwitching = false;
  FFullScreen = On;
  if (OnFullScreenChanged) OnFullScreenChanged(On);
}

bool TVideoPicture::event(QEvent* Event) {
  // The window manager took the picture off the screen (another window over the screen, a key
  // of its own): it goes back into its box, as if the user had left the full screen.
  if (Event->type() == QEvent::WindowStateChange && FFullScreen && !FSwitching && isWindow() &&
      !(windowState() & Qt::WindowFullScreen))
    QTimer::singleShot(0, this, [this] {
      if (FFullScreen && !(windowState() & Qt::WindowFullScreen)) SetFullScreen(false);
    });
  return QWidget::event(Event);
}

}  // namespace korvi
