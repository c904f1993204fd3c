#pragma once
// The renderer of the system's small HTML-like mark-up: measures and draws a text word by word
// into a rectangle, with word wrap, alignment, tab positions and 16-pixel icons of the shared
// button images. Tags: <b> <i> <u> <s> (and their closing forms), <br>, <font face= size= color=>
// and </font> (one level), <tab=N>, <icon=N>, <plaintext> ... </plaintext>; a line feed breaks
// the line too. Colours are names of the colour table (clNavy or navy) or #RRGGBB.

#include <string>

#include <QFont>

#include "ui/R_Graphics.h"

class QPainter;

namespace korvi {

// Flags of DrawHTMLText.
constexpr int htAlignRight = 1;    // lines aligned to the right
constexpr int htAlignCenter = 2;   // lines centred
constexpr int htMeasureOnly = 4;   // nothing is drawn
constexpr int htDotLeader = 8;     // the end of the last line filled with dots (not with 1 or 2)
constexpr int htStaticHeight = 16; // every line as high as the static line height
constexpr int htHangFirst = 32;    // the first word hangs left of Rect.Left and takes no room

// Draws (or measures) Text on Canvas with the canvas's font and pen colour at entry. Rect.Left and
// Rect.Right bound the lines; Rect.Top is the first line's baseline; on return Rect.Right is the
// largest x any line reached and Rect.Bottom the last baseline. True when the Bottom passed in is
// at least the returned Bottom (the text fits). The canvas's font and pen are restored.
bool DrawHTMLText(QPainter& Canvas, const std::string& Text, TRect& Rect, int Flags,
                  double Leading = 1.2, int FirstIndent = 0, int Indent = 0);

// Measures Text in Font as DrawHTMLText with htMeasureOnly would (on a 96 dpi raster).
bool MeasureHTMLText(const QFont& Font, const std::string& Text, TRect& Rect, int Flags,
                     double Leading = 1.2, int FirstIndent = 0, int Indent = 0);

}  // namespace korvi
