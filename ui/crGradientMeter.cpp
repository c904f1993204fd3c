#include "ui/crGradientMeter.h"

#include <cmath>

#include <QPainter>

namespace korvi {

int crMulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const long long p = static_cast<long long>(a) * b;
  long long q = p / c, r = p % c;
  // Rounded half away from zero, as the platform's MulDiv.
  if (2 * std::llabs(r) >= std::llabs(static_cast<long long>(c))) q += ((p < 0) != (c < 0)) ? -1 : 1;
  return static_cast<int>(q);
}

void TBevelStyle::SetBevelInner(TBevelType value) {
  FBevelStyle.BevelInner = value;
  FOwner->update();
}

void TBevelStyle::SetBevelOuter(TBevelType value) {
  FBevelStyle.BevelOuter = value;
  FOwner->update();
}

void TBevelStyle::Assign(const TBevelStyle& source) {
  FBevelStyle = source.FBevelStyle;
  FOwner->update();
}

TColor TGradMeterColors::Get(int index) const {
  switch (index) {
    case 0: return FColors.Color1;
    case 1: return FColors.Color2;
    case 2: return FColors.Color3;
    case 3: return FColors.Color4;
    default: return FColors.Color5;
  }
}

void TGradMeterColors::Set(int index, TColor value) {
  switch (index) {
    case 0: FColors.Color1 = value; break;
    case 1: FColors.Color2 = value; break;
    case 2: FColors.Color3 = value; break;
    case 3: FColors.Color4 = value; break;
    default: FColors.Color5 = value; break;
  }
  FOwner->update();
}

void TGradMeterColors::Assign(const TGradMeterColors& source) {
  FColors = source.FColors;
  FOwner->update();
}

TGradientMeter::TGradientMeter(QWidget* parent)
    : QWidget(parent), FBevelStyle(this), FGMColors(this) {
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  resize(120, 20);
}

int TGradientMeter::Percent() const {
  return crMulDiv(100, FCurValue - FMinValue, FMaxValue - FMinValue);
}

void TGradientMeter::SetPercent(int value) {
  if (value == Percent() || value < 0 || value > 100) return;
  SetValue(FMinValue + crMulDiv(value, FMaxValue - FMinValue, 100));
}

void TGradientMeter::SetValue(int value) {
  value = std::clamp(value, FMinValue, FMaxValue);
  const int before = Percent();
  FCurValue = value;
  if (Percent() != before) repaint();
}

void TGradientMeter::SetMinValue(int value) {
  if (value == FMinValue || value >= FMaxValue) return;
  FMinValue = value;
  if (FCurValue < value) FCurValue = value;
  repaint();
}

void TGradientMeter::SetMaxValue(int value) {
  if (value == FMaxValue || value <= FMinValue) return;
  FMaxValue = value;
  if (FCurValue > value) FCurValue = value;
  repaint();
}

void TGradientMeter::SetOptionText(TOptionText value) {
  if (FOptionText == value) return;
  FOptionText = value;
  repaint();
}

void TGradientMeter::SetGradientOrientation(TGradientOrientation value) {
  if (FGradOrient == value) return;
  FGradOrient = value;
  repaint();
}

void TGradientMeter::SetBorderOffset(int value) {
  if (FBrdOffset == value) return;
  FBrdOffset = value;
  repaint();
}

void TGradientMeter::SetCaption(const std::string& value) {
  if (FCaption == value) return;
  FCaption = value;
  repaint();
}

std::vector<QColor> TGradientMeter::StepColors(int n) const {
  const TColor c1 = ColorToRGB(FGMColors.Color1()), c2 = ColorToRGB(FGMColors.Color2());
  std::vector<QColor> steps;
  for (int i = 0; i < n; ++i) {
    auto channel = [&](int a, int b) {
      const double d = static_cast<double>(i) * (b - a) / n;
      return static_cast<std::uint8_t>(a + static_cast<int>(std::nearbyint(d)));
    };
    steps.emplace_back(channel(GetRValue(c1), GetRValue(c2)), channel(GetGValue(c1), GetGValue(c2)),
                       channel(GetBValue(c1), GetBValue(c2)));
  }
  return steps;
}

static void Frame3D(QPainter& p, QRect& r, const QColor& topLeft, const QColor& bottomRight) {
  p.setPen(topLeft);
  p.drawLine(r.left(), r.top(), r.right(), r.top());
  p.drawLine(r.left(), r.top(), r.left(), r.bottom());
  p.setPen(bottomRight);
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  p.drawLine(r.right(), r.top(), r.right(), r.bottom());
  r.adjust(1, 1, -1, -1);
}

static void Bevel(QPainter& p, QRect& r, TBevelType type) {
  const QColor grey(128, 128, 128), white(Qt::white), black(Qt::black);
  switch (type) {
    case btNormal: Frame3D(p, r, black, black); break;
    case btLowered: Frame3D(p, r, grey, white); break;
    case btRaised: Frame3D(p, r, white, grey); break;
    case btFrameLowered:
      Frame3D(p, r, grey, white);
      Frame3D(p, r, white, grey);
      break;
    case btFrameRaised:
      Frame3D(p, r, white, grey);
      Frame3D(p, r, grey, white);
      break;
    default: break;
  }
}

QImage TGradientMeter::Render() const {
  QImage img(width(), height(), QImage::Format_RGB32);
  QPainter p(&img);
  QRect work = img.rect();
  Bevel(p, work, FBevelStyle.BevelOuter());
  Bevel(p, work, FBevelStyle.BevelInner());
  // The gradient part.
  QRect bar = work.adjusted(FBrdOffset, FBrdOffset, -FBrdOffset, -FBrdOffset);
  const int w = bar.width(), h = bar.height();
  p.fillRect(work, ColorToQColor(FHighColor ? FGMColors.BackColor() : FGMColors.SimpleBack()));
  if (w > 0 && h > 0) {
    const int n = FGradOrient == goVertical ? std::min(h, 64) : std::min(w, 64);
    QRect filled = bar;
    const int cut = crMulDiv(w, 100 - Percent(), 100);
    if (FDirectionDrift == ddLeftToRight)
      filled.setRight(filled.right() - cut);
    else
      filled.setLeft(filled.left() + cut);
    if (filled.width() > 0 && n > 1) {
      if (FHighColor) {
        const std::vector<QColor> steps = StepColors(n);
        QImage strip = FGradOrient == goVertical ? QImage(1, n - 1, QImage::Format_RGB32)
                                                 : QImage(n - 1, 1, QImage::Format_RGB32);
        for (int i = 0; i < n - 1; ++i) {
          if (FGradOrient == goVertical)
            strip.setPixelColor(0, i, steps[static_cast<std::size_t>(i)]);
          else
            strip.setPixelColor(i, 0, steps[static_cast<std::size_t>(i)]);
        }
        p.drawImage(filled, strip);
      } else {
        p.fillRect(filled, ColorToQColor(FGMColors.SimpleColor()));
      }
    }
  }
  p.end();
  // The text part, inverted over the picture.
  std::string text;
  switch (FOptionText) {
    case otCaption: text = FCaption; break;
    case otPercent: text = std::to_string(Percent()) + "%"; break;
    case otValue: text = std::to_string(FCurValue); break;
    default: break;
  }
  if (!text.empty()) {
    QImage mask(img.size(), QImage::Format_RGB32);
    mask.fill(Qt::black);
    QPainter m(&mask);
    // A two-colour mask: each pixel is either inverted or left alone.
    QFont f = font();
    f.setStyleStrategy(QFont::NoAntialias);
    m.setFont(f);
    m.setPen(Qt::white);
    const QString t = QString::fromStdString(text);
    const QFontMetrics fm(font());
    const int x = (width() - fm.horizontalAdvance(t) + 1) / 2;
    const int y = (height() - fm.height() + 1) / 2;
    m.drawText(QRect(x, y, fm.horizontalAdvance(t) + 1, fm.height()), Qt::AlignLeft | Qt::AlignTop, t);
    m.end();
    for (int yy = 0; yy < img.height(); ++yy) {
      auto* dst = reinterpret_cast<QRgb*>(img.scanLine(yy));
      const auto* src = reinterpret_cast<const QRgb*>(mask.constScanLine(yy));
      for (int xx = 0; xx < img.width(); ++xx) dst[xx] = 0xFF000000u | ((dst[xx] ^ src[xx]) & 0x00FFFFFFu);
    }
  }
  return img;
}

void TGradientMeter::paintEvent(QPaintEvent*) {
  ++FPaintCount;
  QPainter p(this);
  p.drawImage(0, 0, Render());
}

}  // namespace korvi
