#pragma once
// Printing a finished bitmap (such as the picture of a map window) as one page: the bitmap keeps
// its proportions, takes 9/10 of the page's width or height, whichever limits it, and stands in
// the middle of the page.

#include <string>

#include <QImage>
#include <QRect>

class QPainter;
class QPrinter;
class QWidget;

namespace korvi {

// The rectangle (printer pixels) the bitmap takes on a page; empty for an empty bitmap or page.
QRect PrintBitmapRect(QSize Bitmap, QSize Page);
// Copies the whole bitmap into Rect, stretched, through a device-independent RGB copy.
void DrawBitmapStretched(QPainter& Canvas, const QRect& Rect, const QImage& Bitmap);
// Prints the bitmap as one page whose job title is Title. A bitmap without pixels prints
// nothing. A printer that cannot start raises; the cursor is restored in every case.
void PrintBitmap(const std::string& Title, const QImage& Bitmap, QPrinter& Printer);
// The job title of a map window's picture ("Mapové okno č. 1" for window 0).
std::string MapWindowPrintTitle(int WinID);
// Asks for the printer and prints the map window's picture; false when the user cancelled.
bool PrintMapWindowBitmap(int WinID, const QImage& Picture, QWidget* Parent);

}  // namespace korvi
