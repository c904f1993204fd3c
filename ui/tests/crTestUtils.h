#pragma once
// Helpers of the control-family tests: a shown, active host window, typing with real key events,
// clicking, and reading pixels of a control's rendering.

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>

#include "ui/R_Graphics.h"

namespace korvi::test {

// A top-level window that is shown and active, so that its controls can take the focus.
class THost {
public:
  THost(int w = 400, int h = 300) : FWindow(std::make_unique<QWidget>()) {
    FWindow->resize(w, h);
    FWindow->show();
    FWindow->activateWindow();
    (void)QTest::qWaitForWindowActive(FWindow.get(), 2000);
  }
  QWidget* get() const { return FWindow.get(); }
  operator QWidget*() const { return FWindow.get(); }
  // Gives a control of the window the focus and waits for it to arrive.
  static void Focus(QWidget* w) {
    w->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
  }

private:
  std::unique_ptr<QWidget> FWindow;
};

// Types a text with one key press and release per character (characters outside Latin-1 with the
// key code unknown, as an input method would deliver them).
inline void Type(QWidget* w, const QString& text) {
  for (QChar c : text) {
    Qt::Key key = Qt::Key_unknown;
    if (c.unicode() < 128 && c.isLetterOrNumber()) key = Qt::Key(c.toUpper().unicode());
    else if (c == u' ') key = Qt::Key_Space;
    else if (c == u',') key = Qt::Key_Comma;
    else if (c == u'.') key = Qt::Key_Period;
    else if (c == u'-') key = Qt::Key_Minus;
    else if (c == u'+') key = Qt::Key_Plus;
    else if (c == u':') key = Qt::Key_Colon;
    QTest::sendKeyEvent(QTest::Click, w, key, QString(c), Qt::NoModifier);
  }
}
inline void Type(QWidget* w, const char* utf8) { Type(w, QString::fromUtf8(utf8)); }

inline void Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyClick(w, key, mods);
}

inline QColor Pixel(QWidget* w, int x, int y) { return w->grab().toImage().pixelColor(x, y); }
inline QColor Rgb(int r, int g, int b) { return QColor(r, g, b); }
inline QColor Of(TColor c) { return ColorToQColor(c); }

// Sends the mouse-enter and mouse-leave notifications the platform sends on hovering.
inline void Hover(QWidget* w, bool enter) {
  if (enter) {
    QEnterEvent e(QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), w->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(w, &e);
  } else {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
  }
}

}  // namespace korvi::test
