#pragma once
// Small members of the family for laying out dialogs: a panel with a one-pixel frame and a bold
// caption set into its top line, a horizontal separator line, and the platform's track bar with
// the family's compact settings.

#include <string>

#include <QSlider>
#include <QWidget>

#include "ui/crColors.h"

namespace korvi {

class TcrPanel : public QWidget {
public:
  explicit TcrPanel(QWidget* parent = nullptr);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& value);
  const QFont& CaptionFont() const { return FCaptionFont; }
  // Copies the font and repaints.
  void SetCaptionFont(const QFont& value);
  // The frame's rectangle: the client area, its top line lowered to half the caption's height.
  QRect FrameRect() const;
  QRect CaptionRect() const;

protected:
  void paintEvent(QPaintEvent* e) override;

private:
  std::string FCaption;
  QFont FCaptionFont;
};

class TcrSeparator : public QWidget {
public:
  explicit TcrSeparator(QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* e) override;
};

class TcrCustomTrackBar : public QSlider {
public:
  explicit TcrCustomTrackBar(QWidget* parent = nullptr);
  int ThumbLength() const { return 12; }
};

class TcrTrackBar : public TcrCustomTrackBar {
public:
  using TcrCustomTrackBar::TcrCustomTrackBar;
};

}  // namespace korvi
