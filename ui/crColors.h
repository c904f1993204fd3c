#pragma once
// The look shared by the system's own controls: colour values in the platform's form (an RGB value
// or a system colour resolved when used), the family colour table, the state-colour rules, the
// three-ring frame painter, the height rule and the default beep.

#include <array>
#include <cstdint>
#include <functional>

#include <QColor>
#include <QFont>
#include <QRect>

#include "ui/R_Graphics.h"

class QEvent;
class QFocusEvent;
class QPainter;
class QRegion;
class QWidget;

namespace korvi {

// The family colour table.
enum TcrColorIndex {
  crcNormal, crcFocused, crcHot, crcDisabled, crcRequired, crcReadOnly, crcButtonFace,
  crcButtonDown, crcFrame, crcFrameFocused, crcFrameHot, crcFrameDisabled, crcInner,
  crcInnerFocused, crcInnerHot, crcInnerDisabled, crcInnerReadOnly, crcFace
};
constexpr int crColorCount = 18;
// A variable, filled from the built-in table when the program starts.
extern std::array<TColor, crColorCount> crColors;
// The table entry as an RGB value.
TColor crColor(TcrColorIndex index);
QColor crQColor(TcrColorIndex index);

// The state every family member hands to the colour rules.
struct TcrControlState {
  bool Focused = false;
  bool MouseOver = false;
  bool Enabled = true;
  bool ReadOnly = false;
  bool Required = false;
  bool Designing = false;
};

TColor crControlColor(bool focused, bool mouseOver, bool enabled, bool readOnly, bool required,
                      bool designing);
TColor crFrameColor(bool focused, bool mouseOver, bool enabled, bool readOnly, bool required,
                    bool designing);
TColor crMiddleFrameColor(bool focused, bool mouseOver, bool enabled, bool readOnly, bool required,
                          bool designing);
TColor crControlColor(const TcrControlState& s);
TColor crFrameColor(const TcrControlState& s);
TColor crMiddleFrameColor(const TcrControlState& s);

// Paints the three rings (outer, middle, background) on the outer three pixels of `rect`,
// clipped to `clip` when one is given.
void crPaintControlFrame(QPainter& painter, const QRect& rect, const QRegion* clip,
                         const TcrControlState& state);
// The same over the whole widget (its rectangle moved to the origin).
void crPaintWindowFrame(QPainter& painter, const QWidget* window, const QRegion* clip,
                        const TcrControlState& state);

// The family's height rule for single-line members: the font's character height plus 6.
int crFamilyHeight(const QFont& font);

// The system's default beep. Every refused key goes through here; the counter lets a caller see
// that a beep sounded.
void MessageBeep();
int crBeepCount();

// Whether the application has an active window (hovering over an inactive application's
// controls does not change their colour).
bool crApplicationActive();

// Whether a focus change enters or leaves the control in the sense of the family's OnEnter and
// OnExit: the focus moving between controls. A popup of the control taking the keyboard for a
// while, or the window being deactivated (another application, the window closing), neither
// leaves nor enters it.
bool crFocusMoves(const QFocusEvent* event);

// The font every family member starts with (it does not take its parent's font).
QFont crFamilyFont();

// Tracks what the family members share of their state: whether the mouse is over the control.
// Track answers whether the event changes the state colour (focus, mouse entering while the
// application is active or leaving, enabling, a change of the system colours).
class TcrStateTracker {
public:
  bool Track(QEvent* event);
  bool MouseInControl = false;
};

// Sets a widget's background colour (its "Color") in the palette roles a widget paints with.
void crSetWidgetColor(QWidget* widget, TColor color);
void crSetWidgetFontColor(QWidget* widget, TColor color);

}  // namespace korvi
