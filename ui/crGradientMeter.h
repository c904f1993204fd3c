#pragma once
// The progress bar of the progress dialog and the document preview: a value between a minimum and
// a maximum shown as a filled part painted with a colour gradient, framed by up to two bevels and
// labelled with a caption, the percentage or the value. It paints through an off-screen bitmap.

#include <cstdint>
#include <string>

#include <QWidget>

#include "ui/crColors.h"

namespace korvi {

enum TGradientOrientation { goVertical, goHorizontal };
enum TOptionText { otNone, otCaption, otPercent, otValue };
enum TBevelType : std::uint8_t { btNone, btNormal, btLowered, btRaised, btFrameLowered, btFrameRaised };
enum TDirectionDrift { ddLeftToRight, ddRightToLeft };

struct TBevelStyleRec {
  TBevelType BevelInner = btNone;
  TBevelType BevelOuter = btLowered;
};

struct TGradMeterColorsRec {
  TColor Color1 = RGBToColor(54, 95, 169);
  TColor Color2 = RGBToColor(0, 0, 128);
  TColor Color3 = RGBToColor(0, 0, 128);  // SimpleColor
  TColor Color4 = RGBToColor(239, 233, 224);  // BackColor
  TColor Color5 = clBtnFace;  // SimpleBack
};

class TGradientMeter;

class TBevelStyle {
public:
  explicit TBevelStyle(TGradientMeter* owner) : FOwner(owner) {}
  TBevelType BevelInner() const { return FBevelStyle.BevelInner; }
  void SetBevelInner(TBevelType value);
  TBevelType BevelOuter() const { return FBevelStyle.BevelOuter; }
  void SetBevelOuter(TBevelType value);
  void Assign(const TBevelStyle& source);

private:
  TGradientMeter* FOwner;
  TBevelStyleRec FBevelStyle;
};

class TGradMeterColors {
public:
  explicit TGradMeterColors(TGradientMeter* owner) : FOwner(owner) {}
  // By index: 0 Color1, 1 Color2, 2 SimpleColor, 3 BackColor, 4 SimpleBack.
  TColor Get(int index) const;
  void Set(int index, TColor value);
  TColor Color1() const { return Get(0); }
  TColor Color2() const { return Get(1); }
  TColor SimpleColor() const { return Get(2); }
  TColor BackColor() const { return Get(3); }
  TColor SimpleBack() const { return Get(4); }
  void Assign(const TGradMeterColors& source);

private:
  TGradientMeter* FOwner;
  TGradMeterColorsRec FColors;
};

class TGradientMeter : public QWidget {
public:
  explicit TGradientMeter(QWidget* parent = nullptr);

  int MinValue() const { return FMinValue; }
  void SetMinValue(int value);
  int MaxValue() const { return FMaxValue; }
  void SetMaxValue(int value);
  int Value() const { return FCurValue; }
  void SetValue(int value);
  int Percent() const;
  void SetPercent(int value);
  void AddProgress(int n) { SetValue(FCurValue + n); }
  TOptionText OptionText() const { return FOptionText; }
  void SetOptionText(TOptionText value);
  TGradientOrientation GradientOrientation() const { return FGradOrient; }
  void SetGradientOrientation(TGradientOrientation value);
  TDirectionDrift DirectionDrift() const { return FDirectionDrift; }
  void SetDirectionDrift(TDirectionDrift value) { FDirectionDrift = value; }
  int BorderOffset() const { return FBrdOffset; }
  void SetBorderOffset(int value);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& value);
  TBevelStyle& BevelStyle() { return FBevelStyle; }
  void SetBevelStyle(const TBevelStyle& value) { FBevelStyle.Assign(value); }
  TGradMeterColors& Colors() { return FGMColors; }
  void SetColors(const TGradMeterColors& value) { FGMColors.Assign(value); }

  // The meter's picture (what painting copies to the screen).
  QImage Render() const;
  // The step colours of a gradient of n steps.
  std::vector<QColor> StepColors(int n) const;
  // Whether drawing uses the gradient (a display with more than 256 colours).
  bool HighColor() const { return FHighColor; }
  void SetHighColor(bool value) {
    FHighColor = value;
    update();
  }
  int PaintCount() const { return FPaintCount; }

protected:
  void paintEvent(QPaintEvent* e) override;

private:
  int FMinValue = 0;
  int FMaxValue = 100;
  int FCurValue = 50;
  TOptionText FOptionText = otPercent;
  TBevelStyle FBevelStyle;
  TGradientOrientation FGradOrient = goVertical;
  TGradMeterColors FGMColors;
  int FBrdOffset = 1;
  TDirectionDrift FDirectionDrift = ddLeftToRight;
  std::string FCaption;
  bool FHighColor = true;
  int FPaintCount = 0;
};

// MulDiv: a * b / c rounded to the nearest integer.
int crMulDiv(int a, int b, int c);

}  // namespace korvi
