#pragma once
// TPictureHint: the hint window of the whole program. A hint text that begins with one of the
// prefixes "%CODEBOOK:", "%VIEWTO:", "%VIEW:", "%GRFSAMPLE:", "%TOOLHINT:", "%WINDOWHINT:" or
// "%LOGTEXT:" names something (a code-book value, a step of a map window's view history, a saved
// view, a graphic object, a random tip, a map window's object hint, the reason why an action is
// unavailable) and the window renders a picture, a text or both for it; any other text is an
// ordinary tooltip. Outside text (the reason of "%LOGTEXT:", object names) is escaped before it
// goes into the mark-up.

#include <QWidget>

#include <string>

#include "mapview/I_Picture.h"

namespace korvi {

class TPictureHint : public QWidget {
public:
  explicit TPictureHint(QWidget* Owner = nullptr);
  ~TPictureHint() override;

  // Rect: the screen rectangle computed for the raw text (its top left is where the hint goes).
  void ActivateHintData(const QRect& Rect, const std::string& AHint);

  // What the last activation showed (for the status of tests and tools).
  const std::string& Text() const { return FText; }
  Ref<IGdiPicture> Picture() const { return FPicture; }
  int PictureLeft() const { return Left; }
  int PictureTop() const { return Top; }
  int HidePause() const { return FHidePause; }
  bool Shown() const { return FShown; }
  // Renders the window as it would be painted.
  QImage Render();

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  void ActivateHint(const QRect& R, const std::string& T);
  void LayoutWithPicture(const QRect& Rect, const std::string& T);
  void LayoutTextOnly(const QRect& Rect, const std::string& T);
  int TextWidth(const std::string& T);
  int TextHeight(const std::string& T);
  bool CodeBookHint(const QRect& Rect, const std::string& Rest);
  bool ViewToHint(const QRect& Rect, const std::string& Rest);
  bool ViewHint(const QRect& Rect, const std::string& Rest);
  bool GrfSampleHint(const QRect& Rect, const std::string& Rest);
  bool ToolHint(const std::string& Rest);
  bool WindowHint(const QRect& Rect, const std::string& Rest);
  bool LogTextHint(const QRect& Rect, const std::string& Rest);

  Ref<IGdiPicture> FPicture;
  int Left = 0;
  int Top = 0;
  std::string FText;
  int FHidePause = 5000;
  bool FShown = false;
};

// The shortened form of a hint line that must fit Width pixels: the longest start that, trimmed
// and followed by " ..", fits; never cut below 3 characters (counted in letters).
std::string FitHintLine(const std::string& Line, int Width, const std::function<int(const std::string&)>& TextWidth);

}  // namespace korvi
