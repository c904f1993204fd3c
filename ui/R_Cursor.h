#pragma once
// The screen cursor of the application and three small routines used all over the user interface:
// switching the screen cursor for the length of an operation and back, letting the interface
// breathe in a long loop without paying for it on every pass, and enabling or disabling a group of
// controls at once.

#include <QCursor>

class QWidget;

namespace korvi {

// Cursor ids: the predefined ones are negative; LoadCursorFile (ui/R_Res.h) adds its own from 100.
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

// The screen cursor: crDefault lets every widget show its own cursor; any other id overrides
// them all (QGuiApplication's override cursor).
TCursor ScreenCursor();
void SetScreenCursorValue(TCursor Value);

// The cursor table: predefined ids map to Qt's shapes, ids from 100 to the cursors stored here.
QCursor CursorFromId(TCursor Id);
bool CursorTableHas(TCursor Id);
void SetCursorTableEntry(TCursor Id, const QCursor& Cursor);

// Value -1 restores the remembered cursor; any other value remembers the current screen cursor
// (one slot, not a stack) and sets Value.
void SetScreenCursor(TCursor Value);

// Processes pending events unless at most Milliseconds have passed since it last did.
void ProcessMessagesThrottled(int Milliseconds);

// Sets Enabled on every direct child widget of Control (not on Control itself); with Recursive
// also on their children, all the way down.
void EnableChildControls(QWidget* Control, bool Enabled, bool Recursive);

}  // namespace korvi
