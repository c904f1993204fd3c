// The idle update of the commands runs after what the user does and now and then, never at every
// tick of an idle program.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimerEvent>
#include <QWidget>

#include "shell/startup/MapInit.h"
#include "shell/startup/R_IdleGate.h"

namespace korvi {
namespace {

TEST(IdleGate, PassesRunAfterInputOnceMoreAndThenOnlyByTheHeartbeat) {
  int passes = 0;
  TIdleGate gate([&] { ++passes; }, 200, 3000);
  gate.Start();
  // Ticks are made by hand: the gate's own timer is stopped, its event filter stays.
  QWidget w;
  const auto tick = [&](int N) {
    for (int i = 0; i < N; ++i) gate.Tick();
  };
  tick(1);
  EXPECT_EQ(passes, 1) << "the first tick after the start updates";
  tick(1);
  EXPECT_EQ(passes, 2) << "and the one after it, for what the first pass started";
  tick(14);
  EXPECT_EQ(passes, 2) << "an idle program runs no pass before the heartbeat";
  tick(1);
  EXPECT_EQ(passes, 3) << "the heartbeat after 3 s";

  // Timers and repaints of an idle program do not wake it.
  QTimerEvent timer(12345);
  QApplication::sendEvent(&w, &timer);
  QEvent paint(QEvent::UpdateRequest);
  QApplication::sendEvent(&w, &paint);
  EXPECT_FALSE(gate.Pending());
  tick(3);
  EXPECT_EQ(passes, 3);

  // A key, a click or a dialog closing does.
  for (QEvent::Type t : {QEvent::KeyPress, QEvent::MouseButtonRelease, QEvent::Hide}) {
    const int before = passes;
    if (t == QEvent::KeyPress) {
      QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
      QApplication::sendEvent(&w, &key);
    } else if (t == QEvent::MouseButtonRelease) {
      QMouseEvent click(t, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(&w, &click);
    } else {
      QEvent e(t);
      QApplication::sendEvent(&w, &e);
    }
    EXPECT_TRUE(gate.Pending()) << int(t);
    tick(2);
    EXPECT_EQ(passes, before + 2) << int(t);
    tick(2);
    EXPECT_EQ(passes, before + 2) << int(t);
  }

  // A stopped gate neither listens nor runs.
  gate.Stop();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
  QApplication::sendEvent(&w, &key);
  EXPECT_FALSE(gate.Pending());
}

TEST(IdleGate, WakingEventsAreWhatTheUserAndTheWindowsDo) {
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::Wheel, QEvent::KeyRelease, QEvent::FocusIn,
                         QEvent::WindowActivate, QEvent::Show, QEvent::Close})
    EXPECT_TRUE(TIdleGate::Wakes(t)) << int(t);
  for (QEvent::Type t : {QEvent::Timer, QEvent::Paint, QEvent::UpdateRequest, QEvent::MetaCall, QEvent::SockAct,
                         QEvent::DeferredDelete, QEvent::HoverMove})
    EXPECT_FALSE(TIdleGate::Wakes(t)) << int(t);
}

// The status bar's hint names the modes running now, not the one that ran at the pointer's last
// move: with no mode left, only the place remains.
TEST(StatusHint, TheModePartIsTheRunningModesOnly) {
  EXPECT_EQ(CurrentModeHint("v prvku č. 1 přidat nový bod č. 4%COORD:668013.759;1081513.048"),
            "%COORD:668013.759;1081513.048");
  EXPECT_EQ(CurrentModeHint("Tažením posunout mapový výřez"), "Tažením posunout mapový výřez");
  EXPECT_EQ(CurrentModeHint(""), "");
}

}  // namespace
}  // namespace korvi
