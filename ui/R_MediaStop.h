#pragma once
// Stopping a Qt media player without the wait its GStreamer back end puts on it. Header only: the
// user interface library links no multimedia, the players' owners do.

#include <QCoreApplication>
#include <QMediaPlayer>
#include <QThread>

namespace korvi {

// Stops Player. Stopping a playing film while its streaming thread waits for the program's thread
// to take a picture blocks both until the picture's wait runs out (about 300 ms, on every change of
// film): paused first, the pictures still on their way handed over (a few rounds a millisecond
// apart, as the one being decoded comes after the first round), the film stops at once.
inline void StopMediaPlayer(QMediaPlayer& Player) {
  if (Player.playbackState() == QMediaPlayer::PlayingState) {
    Player.pause();
    for (int round = 0; round < 3; ++round) {
      QCoreApplication::sendPostedEvents();
      QThread::msleep(1);
    }
    QCoreApplication::sendPostedEvents();
  }
  if (Player.playbackState() != QMediaPlayer::StoppedState) Player.stop();
}

}  // namespace korvi
