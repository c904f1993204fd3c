#pragma once
// TOMSkewView ("Naklopení výřezu do prostoru"): the active window's map picture, taken when the
// mode starts, shown tilted away from the viewer, turned and enlarged, with grey side faces below
// its near edges: a pseudo-perspective preview that never changes the real view. Each time the
// mode becomes the top one the picture tilts from flat in ten steps of 50 ms to 30°, 70° and
// 85 %; dragging turns (sideways) and tilts (up and down) it, with the right button or Shift it
// enlarges, and the wheel over a map window enlarges or reduces it by 1.2.

#include <QImage>
#include <QTimer>

#include <memory>

#include "modes/T_OperatingMode.h"

class QPainter;
class QTransform;

namespace korvi {

// What the map window's wheel reaches while the skew mode is the active one (through the
// dispatcher's SkewWheel).
class IOMSkewView : public virtual IInterface {
public:
  virtual void WheelUp() = 0;
  virtual void WheelDown() = 0;
};

// The transformation that lays the picture onto the window's Width × Height pixels turned by
// -Angle about the middle, shortened by cos(Zenit) vertically and enlarged by Scale, its corners
// on whole pixels.
QTransform SkewPictureTransform(const QImage& Picture, int Width, int Height, double Angle, double Zenit,
                                double Scale);

// One frame of the tilted picture on a painter whose device is Width × Height pixels: the
// background, the side faces below the near edges, the picture turned by -Angle about the middle
// and shortened by cos(Zenit) vertically, all at Scale, and its outline.
void PaintSkewFrame(QPainter& Painter, const QImage& Picture, int Width, int Height, TARGB Background,
                    double Angle, double Zenit, double Scale);

class TOMSkewView : public TOperatingMode, public virtual IOMSkewView {
public:
  static constexpr int AnimationInterval = 50;

  using TOperatingMode::TOperatingMode;
  ~TOMSkewView() override;

  void SignalActivate(bool Started) override;
  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  void PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) override;
  // Covers the whole window with the frame.
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;
  void WheelUp() override;
  void WheelDown() override;

  // One step of the opening animation (the timer's handler; tests call it instead of waiting).
  void Animate();
  QTimer& Timer() { return *FTimer; }
  int AnimationStep() const { return FAnimation; }
  double Angle() const { return FAngle; }
  double Zenit() const { return FZenit; }
  double Magnification() const { return FScale; }
  const QImage& Picture() const { return FBmp; }
  // The frame as the general path paints it: a picture of the size, laid over the
  // canvas afterwards.
  QImage RenderFrame(int Width, int Height, TARGB Background) const;

protected:
  void DoOnCreate() override;

private:
  QImage FBmp;
  bool FDown = false;
  TMapCoordF FP;
  double FAngle = 0;
  double FZenit = 0;
  double FScale = 1;
  std::unique_ptr<QTimer> FTimer;
  int FAnimation = 0;
  // The frame of the general path, kept so that a paint reuses its memory.
  QImage FFrame;
};

}  // namespace korvi
