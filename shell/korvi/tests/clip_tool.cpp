// A second program on a session's screen, for what reaches the program from other programs: it
// offers files or a text on the clipboard, hands on what the clipboard holds in a format as its
// own (so that the next paste reads it from this process), or drags files out of its own window.
//
//   korvi_clip_tool files FILE...   offers the files (a list of file addresses)
//   korvi_clip_tool text TEXT       offers the text
//   korvi_clip_tool relay FORMAT    reads FORMAT from the clipboard's owner, prints "relay <size>
//                                   <first bytes in hex>" and offers the same bytes itself
//   korvi_clip_tool drag FILE...    shows the window "korvi-drag" at (0, 900), 200x80; a press of
//                                   the left button in it drags the files
//
// It prints "ready" once its offer stands (or its window is shown) and ends when another program
// takes the clipboard, after a drag, or after two minutes.

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class TDragSource : public QWidget {
public:
  explicit TDragSource(QList<QUrl> Urls) : FUrls(std::move(Urls)) {
    setWindowTitle("korvi-drag");
    setGeometry(0, 900, 200, 80);
    setStyleSheet("background: rgb(255, 0, 255)");
  }

protected:
  void mousePressEvent(QMouseEvent* Event) override {
    if (Event->button() != Qt::LeftButton) return;
    auto* data = new QMimeData;
    data->setUrls(FUrls);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropAction done = drag->exec(Qt::CopyAction);
    std::printf("dropped %d\n", done == Qt::CopyAction ? 1 : 0);
    std::fflush(stdout);
    QTimer::singleShot(500, qApp, &QApplication::quit);
  }

private:
  QList<QUrl> FUrls;
};

int Usage() {
  std::fprintf(stderr, "usage: korvi_clip_tool files FILE... | text TEXT | relay FORMAT | drag FILE...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3) return Usage();
  const QString mode = args[1];
  QClipboard* clip = QApplication::clipboard();
  QList<QUrl> urls;
  for (int i = 2; i < args.size(); ++i) urls << QUrl::fromLocalFile(args[i]);
  TDragSource* source = nullptr;
  if (mode == "files") {
    auto* data = new QMimeData;
    data->setUrls(urls);
    clip->setMimeData(data);
  } else if (mode == "text") {
    clip->setText(args[2]);
  } else if (mode == "relay") {
    const QMimeData* held = clip->mimeData();
    const QByteArray bytes = held ? held->data(args[2]) : QByteArray();
    std::printf("relay %lld %s\n", static_cast<long long>(bytes.size()), bytes.left(16).toHex().constData());
    if (bytes.isEmpty()) return 1;
    auto* data = new QMimeData;
    data->setData(args[2], bytes);
    clip->setMimeData(data);
  } else if (mode == "drag") {
    source = new TDragSource(urls);
    source->show();
  } else {
    return Usage();
  }
  if (!source) {
    // Another owner of the clipboard ends the offer.
    QObject::connect(clip, &QClipboard::dataChanged, &app, [clip] {
      if (!clip->ownsClipboard()) QApplication::quit();
    });
  }
  QTimer::singleShot(120000, &app, &QApplication::quit);
  QTimer::singleShot(200, [] {
    std::printf("ready\n");
    std::fflush(stdout);
  });
  const int rc = app.exec();
  delete source;
  return rc;
}
