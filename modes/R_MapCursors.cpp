#include "modes/R_MapCursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <functional>
#include <map>

namespace korvi {

namespace {

constexpr int CursorSize = 32;

// A figure drawn twice: a wide white stroke under a thin black one.
void CursorOutlined(QPainter& P, const QPainterPath& Path, bool Fill = false) {
  P.setBrush(Qt::NoBrush);
  P.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  P.drawPath(Path);
  P.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  if (Fill) P.setBrush(Qt::black);
  P.drawPath(Path);
}

// The cross of the drawing modes, its centre (15, 15) left open so that the point shows.
void CursorCross(QPainter& P) {
  QPainterPath path;
  path.moveTo(15.5, 1.5);
  path.lineTo(15.5, 12.5);
  path.moveTo(15.5, 18.5);
  path.lineTo(15.5, 29.5);
  path.moveTo(1.5, 15.5);
  path.lineTo(12.5, 15.5);
  path.moveTo(18.5, 15.5);
  path.lineTo(29.5, 15.5);
  CursorOutlined(P, path);
  // The centre itself, one pixel.
  P.setPen(Qt::NoPen);
  P.fillRect(QRect(14, 14, 3, 3), Qt::white);
  P.fillRect(QRect(15, 15, 1, 1), Qt::black);
}

void CursorArrow(QPainterPath& Path, QPointF From, QPointF To) {
  Path.moveTo(From);
  Path.lineTo(To);
  const QPointF d = To - From;
  const double len = std::hypot(d.x(), d.y());
  if (len <= 0) return;
  const QPointF u = d / len, n(-u.y(), u.x());
  Path.moveTo(To - 2.5 * u + 2 * n);
  Path.lineTo(To);
  Path.lineTo(To - 2.5 * u - 2 * n);
}

// The badges in the lower right quarter, beside the cross.
void CursorBadgeMove(QPainter& P) {
  QPainterPath path;
  const QPointF c(25, 25);
  CursorArrow(path, c, c + QPointF(5, 0));
  CursorArrow(path, c, c + QPointF(-5, 0));
  CursorArrow(path, c, c + QPointF(0, 5));
  CursorArrow(path, c, c + QPointF(0, -5));
  CursorOutlined(P, path);
}

void CursorBadgeRotate(QPainter& P) {
  QPainterPath path;
  path.arcMoveTo(QRectF(20, 20, 10, 10), 90);
  path.arcTo(QRectF(20, 20, 10, 10), 90, -270);
  const QPointF end = path.currentPosition();
  path.moveTo(end + QPointF(-3, -2));
  path.lineTo(end);
  path.lineTo(end + QPointF(-3, 2));
  CursorOutlined(P, path);
}

void CursorBadgePlus(QPainter& P) {
  QPainterPath path;
  path.moveTo(25.5, 20.5);
  path.lineTo(25.5, 29.5);
  path.moveTo(20.5, 25.5);
  path.lineTo(29.5, 25.5);
  CursorOutlined(P, path);
}

void CursorBadgeSquare(QPainter& P) {
  QPainterPath path;
  path.addRect(QRectF(20.5, 20.5, 8, 8));
  CursorOutlined(P, path);
}

void CursorBadgeIdent(QPainter& P) {
  QPainterPath path;
  path.moveTo(25.5, 23.5);
  path.lineTo(25.5, 29.5);
  path.moveTo(25.5, 20.5);
  path.lineTo(25.5, 20.5);
  CursorOutlined(P, path);
}

void CursorBadgeLeftRight(QPainter& P) {
  QPainterPath path;
  CursorArrow(path, QPointF(25, 25), QPointF(30, 25));
  CursorArrow(path, QPointF(25, 25), QPointF(20, 25));
  CursorOutlined(P, path);
}

// The stretch badges: a double arrow through (25, 25) along (DX, DY); the skew badges add the
// sloped side that the arrow pushes.
void CursorBadgeStretch(QPainter& P, double DX, double DY, bool Slope) {
  QPainterPath path;
  CursorArrow(path, QPointF(25, 25), QPointF(25 + DX, 25 + DY));
  CursorArrow(path, QPointF(25, 25), QPointF(25 - DX, 25 - DY));
  if (Slope) {
    path.moveTo(DX != 0 ? QPointF(22.5, 29.5) : QPointF(20.5, 27.5));
    path.lineTo(DX != 0 ? QPointF(27.5, 20.5) : QPointF(29.5, 22.5));
  }
  CursorOutlined(P, path);
}

// The lens of the zoom cursors: its centre (12, 12) is the hot spot.
void CursorLens(QPainter& P, int Sign) {
  QPainterPath path;
  path.addEllipse(QPointF(12.5, 12.5), 8, 8);
  path.moveTo(18.5, 18.5);
  path.lineTo(28.5, 28.5);
  if (Sign != 0) {
    path.moveTo(8.5, 12.5);
    path.lineTo(16.5, 12.5);
  }
  if (Sign > 0) {
    path.moveTo(12.5, 8.5);
    path.lineTo(12.5, 16.5);
  }
  P.setBrush(Qt::NoBrush);
  P.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
  P.drawPath(path);
  P.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
  P.drawPath(path);
}

// The attribute dropper: a pipette whose tip (2, 29) is the hot spot, the object taken there.
// Full, it holds the attributes it is picking up.
void CursorPipette(QPainter& P, bool Full) {
  QPainterPath tube;
  tube.moveTo(2.5, 29.5);
  tube.lineTo(5.5, 22.5);
  tube.lineTo(15.5, 12.5);
  tube.lineTo(19.5, 16.5);
  tube.lineTo(9.5, 26.5);
  tube.closeSubpath();
  CursorOutlined(P, tube, Full);
  QPainterPath bulb;
  bulb.moveTo(14.5, 10.5);
  bulb.lineTo(21.5, 17.5);
  bulb.moveTo(17.5, 13.5);
  bulb.lineTo(23.5, 7.5);
  bulb.addEllipse(QPointF(25.5, 5.5), 3, 3);
  CursorOutlined(P, bulb, true);
  // The tip itself stays black on its white edge, where the object is taken.
  P.fillRect(QRect(1, 28, 3, 3), Qt::white);
  P.fillRect(QRect(2, 29, 1, 1), Qt::black);
}

// The attribute filler: a tilted can pouring from its spout onto the object under the hot spot
// (2, 29), the end of the stream. Full, the stream runs.
void CursorCan(QPainter& P, bool Full) {
  QPainterPath can;
  can.moveTo(12.5, 6.5);
  can.lineTo(26.5, 10.5);
  can.lineTo(22.5, 24.5);
  can.lineTo(8.5, 20.5);
  can.closeSubpath();
  can.moveTo(10.5, 13.5);
  can.lineTo(4.5, 15.5);
  CursorOutlined(P, can, Full);
  QPainterPath stream;
  stream.moveTo(3.5, 17.5);
  stream.lineTo(2.5, 29.5);
  if (Full) {
    stream.moveTo(4.5, 19.5);
    stream.lineTo(4.5, 27.5);
  }
  CursorOutlined(P, stream);
  P.fillRect(QRect(1, 28, 3, 3), Qt::white);
  P.fillRect(QRect(2, 29, 1, 1), Qt::black);
}

// The object under the pointer that a click would take or pour on: a square at the bottom right.
void CursorBadgeTarget(QPainter& P) {
  QPainterPath path;
  path.addRect(QRectF(23.5, 23.5, 6, 6));
  CursorOutlined(P, path);
}

struct TCursorDef {
  QPoint HotSpot;
  std::function<void(QPainter&)> Draw;
};

const std::map<std::string, TCursorDef>& CursorDefs() {
  static const std::map<std::string, TCursorDef> defs = {
      {"CUR_CROSS", {{15, 15}, [](QPainter& p) { CursorCross(p); }}},
      {"CUR_CROSSMOVE", {{15, 15}, [](QPainter& p) { CursorCross(p), CursorBadgeMove(p); }}},
      {"CUR_CROSSROT", {{15, 15}, [](QPainter& p) { CursorCross(p), CursorBadgeRotate(p); }}},
      {"CUR_CROSSINSERT", {{15, 15}, [](QPainter& p) { CursorCross(p), CursorBadgePlus(p); }}},
      {"CUR_CROSSSELECT", {{15, 15}, [](QPainter& p) { CursorCross(p), CursorBadgeSquare(p); }}},
      {"CUR_CROSSIDENT", {{15, 15}, [](QPainter& p) { CursorCross(p), CursorBadgeIdent(p); }}},
      {"CUR_CROSSLR", {{15, 15}, [](QPainter& p) { CursorCross(p), CursorBadgeLeftRight(p); }}},
      {"CUR_TRANNESW", {{15, 15}, [](QPainter& p) { CursorCross(p), CursorBadgeStretch(p, 4, -4, false); }}},
      {"CUR_TRANNS", {{15, 15}, [](QPainter& p) { CursorCross(p), CursorBadgeStretch(p, 0, 5, false); }}},
      {"CUR_TRANNWSE", {{15, 15}, [](QPainter& p) { CursorCross(p), CursorBadgeStretch(p, 4, 4, false); }}},
      {"CUR_TRANWE", {{15, 15}, [](QPainter& p) { CursorCross(p), CursorBadgeStretch(p, 5, 0, false); }}},
      {"CUR_SLOPEWE", {{15, 15}, [](QPainter& p) { CursorCross(p), CursorBadgeStretch(p, 5, 0, true); }}},
      {"CUR_SLOPENS", {{15, 15}, [](QPainter& p) { CursorCross(p), CursorBadgeStretch(p, 0, 5, true); }}},
      {"CUR_DROPPER", {{2, 29}, [](QPainter& p) { CursorPipette(p, false); }}},
      {"CUR_DROPPERSELECT", {{2, 29}, [](QPainter& p) { CursorPipette(p, false), CursorBadgeTarget(p); }}},
      {"CUR_DROPPERDROP", {{2, 29}, [](QPainter& p) { CursorPipette(p, true), CursorBadgeTarget(p); }}},
      {"CUR_FILLER", {{2, 29}, [](QPainter& p) { CursorCan(p, false); }}},
      {"CUR_FILLERSELECT", {{2, 29}, [](QPainter& p) { CursorCan(p, false), CursorBadgeTarget(p); }}},
      {"CUR_FILLERFILL", {{2, 29}, [](QPainter& p) { CursorCan(p, true), CursorBadgeTarget(p); }}},
      {"CUR_ZOOM", {{12, 12}, [](QPainter& p) { CursorLens(p, 0); }}},
      {"CUR_ZOOMIN", {{12, 12}, [](QPainter& p) { CursorLens(p, 1); }}},
      {"CUR_ZOOMOUT", {{12, 12}, [](QPainter& p) { CursorLens(p, -1); }}},
  };
  return defs;
}

}  // namespace

const std::vector<std::string>& MapCursorNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& [name, def] : CursorDefs()) out.push_back(name);
    return out;
  }();
  return names;
}

QImage MapCursorImage(const std::string& Name) {
  auto it = CursorDefs().find(Name);
  if (it == CursorDefs().end()) return {};
  QImage img(CursorSize, CursorSize, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, Name.rfind("CUR_ZOOM", 0) == 0);
  it->second.Draw(p);
  return img;
}

QPoint MapCursorHotSpot(const std::string& Name) {
  auto it = CursorDefs().find(Name);
  return it == CursorDefs().end() ? QPoint() : it->second.HotSpot;
}

QCursor MapCursor(const std::string& Name) {
  // Drawn once per name and kept for the process.
  static std::map<std::string, QCursor> cache;
  auto it = cache.find(Name);
  if (it != cache.end()) return it->second;
  const QImage img = MapCursorImage(Name);
  if (img.isNull()) return QCursor(Qt::ArrowCursor);
  const QPoint hot = MapCursorHotSpot(Name);
  return cache.emplace(Name, QCursor(QPixmap::fromImage(img), hot.x(), hot.y())).first->second;
}

}  // namespace korvi
