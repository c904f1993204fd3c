// Draws the pictures of the user interface into the resource folder given on the command line:
// the button image strips (16- and 32-pixel cells), the animation strips of the message dialog
// (32-pixel frames) and a cursor. Everything is drawn from shapes here, so the pictures belong to
// the project and need no outside files. A cell without a drawing stays transparent.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cstdio>
#include <functional>
#include <map>

namespace {

constexpr int CellCount = 640;

// Drawings in a 16 x 16 unit box; the painter is scaled to the cell.
using TDrawing = std::function<void(QPainter&)>;

void Disc(QPainter& p, QColor fill, QColor edge) {
  QRadialGradient g(QPointF(6, 5), 10);
  g.setColorAt(0, fill.lighter(150));
  g.setColorAt(1, fill);
  p.setBrush(g);
  p.setPen(QPen(edge, 0.8));
  p.drawEllipse(QRectF(1, 1, 14, 14));
}

void Cross(QPainter& p, QColor c, double w, QRectF r) {
  p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(r.topLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomLeft());
}

void Check(QPainter& p, QColor c, double w) {
  p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  QPainterPath path;
  path.moveTo(3, 8.5);
  path.lineTo(6.5, 12);
  path.lineTo(13, 4);
  p.drawPath(path);
}

// "i": a dot above a bar.
void LetterI(QPainter& p, QColor c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawEllipse(QRectF(7, 3.2, 2, 2));
  p.drawRoundedRect(QRectF(7, 6.5, 2, 6.5), 0.6, 0.6);
}

// "!": a bar above a dot.
void Exclamation(QPainter& p, QColor c, double top = 3.5) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawRoundedRect(QRectF(7, top, 2, 7.5 - (top - 3.5)), 0.8, 0.8);
  p.drawEllipse(QRectF(7, 11.6, 2, 2));
}

void Question(QPainter& p, QColor c) {
  QPainterPath path;
  path.moveTo(5.5, 6);
  path.arcTo(QRectF(5.5, 3, 5, 5), 180, -250);
  path.lineTo(8, 9.5);
  p.setPen(QPen(c, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawEllipse(QRectF(7, 11.6, 2, 2));
}

void Triangle(QPainter& p, QColor fill, QColor edge) {
  QPainterPath t;
  t.moveTo(8, 1);
  t.lineTo(15.2, 14.5);
  t.lineTo(0.8, 14.5);
  t.closeSubpath();
  QLinearGradient g(0, 1, 0, 15);
  g.setColorAt(0, fill.lighter(130));
  g.setColorAt(1, fill);
  p.setBrush(g);
  p.setPen(QPen(edge, 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(t);
}

void Lines(QPainter& p, const double starts[4], const double ends[4]) {
  p.setPen(QPen(QColor(40, 40, 40), 1.2, Qt::SolidLine, Qt::FlatCap));
  for (int i = 0; i < 4; ++i) p.drawLine(QPointF(starts[i], 3.5 + i * 3), QPointF(ends[i], 3.5 + i * 3));
}

std::map<int, TDrawing> Drawings() {
  std::map<int, TDrawing> d;
  d[0] = [](QPainter& p) {  // align left
    const double s[4] = {2, 2, 2, 2}, e[4] = {14, 10, 14, 9};
    Lines(p, s, e);
  };
  d[1] = [](QPainter& p) { Check(p, QColor(20, 140, 40), 2.2); };            // ok
  d[2] = [](QPainter& p) { Cross(p, QColor(200, 30, 30), 2.2, QRectF(4, 4, 8, 8)); };  // cancel
  d[3] = [](QPainter& p) {  // ok of the message boxes
    Disc(p, QColor(40, 150, 60), QColor(20, 90, 30));
    p.save();
    p.translate(1.6, 1.6);
    p.scale(0.8, 0.8);
    Check(p, Qt::white, 2.4);
    p.restore();
  };
  d[40] = [](QPainter& p) {  // information
    Disc(p, QColor(40, 100, 200), QColor(20, 50, 120));
    LetterI(p, Qt::white);
  };
  d[157] = [](QPainter& p) {  // error
    Disc(p, QColor(210, 40, 40), QColor(120, 20, 20));
    Cross(p, Qt::white, 2, QRectF(5, 5, 6, 6));
  };
  d[491] = [](QPainter& p) {  // warning
    Triangle(p, QColor(250, 200, 30), QColor(150, 110, 0));
    Exclamation(p, QColor(40, 30, 0), 5);
  };
  d[638] = [](QPainter& p) {  // no
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(200, 30, 30), 2));
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    p.drawLine(QPointF(4.6, 11.4), QPointF(11.4, 4.6));
  };
  return d;
}

bool Save(const QImage& img, const QString& file) {
  QDir().mkpath(QFileInfo(file).path());
  QFile f(file);
  if (!f.open(QIODevice::WriteOnly) || !img.save(&f, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
  }
  return true;
}

QImage Strip(int size) {
  QImage img(size * CellCount, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  for (auto& [index, draw] : Drawings()) {
    p.save();
    p.translate(index * size, 0);
    p.scale(size / 16.0, size / 16.0);
    draw(p);
    p.restore();
  }
  return img;
}

// An animation strip of 32-pixel frames: the symbol on a disc whose halo breathes.
QImage Animation(int frames, const std::function<void(QPainter&, double)>& draw) {
  QImage img(32 * frames, 32, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < frames; ++i) {
    double phase = 0.5 - 0.5 * qCos(2 * M_PI * i / frames);  // 0 .. 1 .. 0
    p.save();
    p.translate(i * 32, 0);
    p.scale(2, 2);
    draw(p, phase);
    p.restore();
  }
  return img;
}

void Halo(QPainter& p, QColor c, double phase) {
  QColor h = c;
  h.setAlphaF(0.15 + 0.35 * phase);
  p.setPen(Qt::NoPen);
  p.setBrush(h);
  double r = 7 + 1 * phase;
  p.drawEllipse(QPointF(8, 8), r, r);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ui_resgen <folder>\n");
    return 2;
  }
  QString dir = QString::fromLocal8Bit(argv[1]);
  bool ok = Save(Strip(16), dir + "/RCDATA/BMPIMGLIST") && Save(Strip(32), dir + "/RCDATA/BMPIMGLIST32");

  auto scaled = [](QPainter& p, double f, const std::function<void()>& body) {
    p.save();
    p.translate(8, 8);
    p.scale(f, f);
    p.translate(-8, -8);
    body();
    p.restore();
  };
  ok = ok && Save(Animation(8, [&](QPainter& p, double ph) {
    Halo(p, QColor(230, 40, 40), ph);
    scaled(p, 0.85, [&] { Disc(p, QColor(210, 40, 40), QColor(120, 20, 20)); Cross(p, Qt::white, 2, QRectF(5, 5, 6, 6)); });
  }), dir + "/BITMAP/ANIDLG_ERR");
  ok = ok && Save(Animation(8, [&](QPainter& p, double ph) {
    scaled(p, 0.85 + 0.1 * ph, [&] { Triangle(p, QColor(250, 200, 30), QColor(150, 110, 0)); Exclamation(p, QColor(40, 30, 0), 5); });
  }), dir + "/BITMAP/ANIDLG_WRN");
  ok = ok && Save(Animation(8, [&](QPainter& p, double ph) {
    Halo(p, QColor(40, 100, 220), ph);
    scaled(p, 0.85, [&] { Disc(p, QColor(40, 100, 200), QColor(20, 50, 120)); LetterI(p, Qt::white); });
  }), dir + "/BITMAP/ANIDLG_INF");
  ok = ok && Save(Animation(8, [&](QPainter& p, double ph) {
    Halo(p, QColor(240, 140, 20), ph);
    scaled(p, 0.85, [&] { Disc(p, QColor(240, 140, 20), QColor(140, 70, 0)); Exclamation(p, Qt::white); });
  }), dir + "/BITMAP/ANIDLG_ATT");
  ok = ok && Save(Animation(8, [&](QPainter& p, double ph) {
    Halo(p, QColor(40, 140, 90), ph);
    scaled(p, 0.85, [&] { Disc(p, QColor(40, 140, 90), QColor(20, 80, 50)); Question(p, Qt::white); });
  }), dir + "/BITMAP/ANIDLG_QST");

  // A grabbing-hand cursor of the map window's panning (hot spot in the centre).
  QImage cur(32, 32, QImage::Format_ARGB32_Premultiplied);
  cur.fill(Qt::transparent);
  {
    QPainter p(&cur);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2, 2);
    p.setPen(QPen(Qt::black, 0.7));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(3.5, 6, 9, 7.5), 2.5, 2.5);
    for (int i = 0; i < 4; ++i) p.drawRoundedRect(QRectF(3.6 + i * 2.2, 4, 2, 4), 1, 1);
  }
  ok = ok && Save(cur, dir + "/RCDATA/CUR_HANDGRAB");
  return ok ? 0 : 1;
}
