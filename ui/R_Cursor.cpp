#include "ui/R_Cursor.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <chrono>
#include <map>

namespace korvi {

namespace {

TCursor ScreenCursorValue = crDefault;
// The cursor remembered by SetScreenCursor: one slot, the default cursor at the start.
TCursor RememberedCursor = crDefault;
// The last pump of ProcessMessagesThrottled; none at the start, so the first call pumps.
bool Pumped = false;
std::chrono::steady_clock::time_point LastPump;

std::map<TCursor, QCursor>& CursorTable() {
  static std::map<TCursor, QCursor> table;
  return table;
}

}  // namespace

QCursor CursorFromId(TCursor Id) {
  switch (Id) {
    case crNone: return QCursor(Qt::BlankCursor);
    case crArrow: return QCursor(Qt::ArrowCursor);
    case crCross: return QCursor(Qt::CrossCursor);
    case crIBeam: return QCursor(Qt::IBeamCursor);
    case crSizeNESW: return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS: return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE: return QCursor(Qt::SizeHorCursor);
    case crUpArrow: return QCursor(Qt::UpArrowCursor);
    case crHourGlass: return QCursor(Qt::WaitCursor);
    case crDrag: return QCursor(Qt::DragCopyCursor);
    case crNoDrop: return QCursor(Qt::ForbiddenCursor);
    case crHSplit: return QCursor(Qt::SplitHCursor);
    case crVSplit: return QCursor(Qt::SplitVCursor);
    case crMultiDrag: return QCursor(Qt::DragCopyCursor);
    case crSQLWait: return QCursor(Qt::BusyCursor);
    case crNo: return QCursor(Qt::ForbiddenCursor);
    case crAppStart: return QCursor(Qt::BusyCursor);
    case crHelp: return QCursor(Qt::WhatsThisCursor);
    case crHandPoint: return QCursor(Qt::PointingHandCursor);
    case crSizeAll: return QCursor(Qt::SizeAllCursor);
    default: break;
  }
  auto it = CursorTable().find(Id);
  return it == CursorTable().end() ? QCursor(Qt::ArrowCursor) : it->second;
}

bool CursorTableHas(TCursor Id) { return CursorTable().count(Id) != 0; }

void SetCursorTableEntry(TCursor Id, const QCursor& Cursor) { CursorTable()[Id] = Cursor; }

TCursor ScreenCursor() { return ScreenCursorValue; }

void SetScreenCursorValue(TCursor Value) {
  if (Value == ScreenCursorValue) return;
  bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
  if (gui) {
    if (ScreenCursorValue == crDefault)
      QGuiApplication::setOverrideCursor(CursorFromId(Value));
    else if (Value == crDefault)
      QGuiApplication::restoreOverrideCursor();
    else
      QGuiApplication::changeOverrideCursor(CursorFromId(Value));
  }
  ScreenCursorValue = Value;
}

void SetScreenCursor(TCursor Value) {
  if (Value == -1) {
    SetScreenCursorValue(RememberedCursor);
  } else {
    RememberedCursor = ScreenCursorValue;
    SetScreenCursorValue(Value);
  }
}

void ProcessMessagesThrottled(int Milliseconds) {
  auto now = std::chrono::steady_clock::now();
  if (Pumped && now - LastPump <= std::chrono::milliseconds(Milliseconds)) return;
  Pumped = true;
  LastPump = now;
  QCoreApplication::processEvents();
}

void EnableChildControls(QWidget* Control, bool Enabled, bool Recursive) {
  if (!Control) return;
  for (QObject* child : Control->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (!w) continue;
    w->setEnabled(Enabled);
    if (Recursive) EnableChildControls(w, Enabled, true);
  }
}

}  // namespace korvi
