#pragma once
// TVideoPicture: the viewer's picture, a plain widget that paints the player's frames itself. The
// player hands its frames to the widget's video sink; the widget keeps the last one and paints it
// scaled to its own size, its proportions kept, in black bands. Painted like any other widget, the
// picture is clipped by the box it stands in: a panorama's view is a picture three times as wide
// as its box, moved across it, and a native video surface (a platform window of its own) drew all
// of it, over the list beside the box and past the window's edge.

#include <QImage>
#include <QRect>
#include <QVideoFrame>
#include <QWidget>

#include <functional>

class QVideoSink;

namespace korvi {

class TVideoPicture : public QWidget {
public:
  explicit TVideoPicture(QWidget* Parent = nullptr);
  ~TVideoPicture() override;

  // Where the player puts its frames.
  QVideoSink* VideoSink() const { return FSink; }
  // The frame shown (null before the first frame and after the film is closed).
  const QImage& Frame() const;
  void SetFrame(const QVideoFrame& Frame);
  // Where the frame stands in the widget: scaled to it with its proportions kept, centred.
  QRect FrameRect() const;

  // The picture over the whole screen, and back where it stood in its box.
  void SetFullScreen(bool On);
  // Called when the picture has come over the screen or left it (also when the window manager
  // took it off the screen).
  std::function<void(bool On)> OnFullScreenChanged;

protected:
  void paintEvent(QPaintEvent* Event) override;
  bool event(QEvent* Event) override;

private:
  QVideoSink* FSink = nullptr;
  // The last frame the player gave, turned into a picture only when it is painted: the player
  // may give more frames than the screen shows, and none while the viewer is hidden.
  QVideoFrame FVideoFrame;
  mutable QImage FFrame;
  mutable bool FConverted = true;
  bool FFullScreen = false;
  bool FSwitching = false;
  Qt::WindowFlags FNormalFlags;
  QRect FNormalGeometry;
};

}  // namespace korvi
