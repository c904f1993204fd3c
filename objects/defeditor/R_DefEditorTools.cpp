#include "objects/defeditor/R_DefEditorTools.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace korvi {

TDefEditorTools& DefEditorTools() {
  static TDefEditorTools tools;
  return tools;
}

const std::vector<std::string>& DefEditorToolBarOrder() {
  static const std::vector<std::string> order = {
      "TTbMainMenu", "TTbMain",          "TTBView",      "TTbSnap",       "TtbMeasureDistance",
      "TTBGrfTran",  "TTBGrfAlign",      "TtbGrfEdit",   "TTbGrfAttributes", "TtbGeodetic",
      "TTbActiveKind", "TTbObjectTool", "TTbEquidistantLine"};
  return order;
}

namespace {

constexpr int CursorSize = 32;

// A figure drawn twice, a wide white stroke under a thin black one, so that it shows on any
// colour of the drawing.
void Outlined(QPainter& P, const QPainterPath& Path, bool Fill) {
  P.setBrush(Qt::NoBrush);
  P.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  P.drawPath(Path);
  P.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  P.setBrush(Fill ? QBrush(Qt::black) : QBrush(Qt::white));
  P.drawPath(Path);
}

// The pipette lying from the upper right down to its tip at the lower left (1, 30).
void Pipette(QPainter& P, bool Pressed) {
  QPainterPath body;
  body.moveTo(1.5, 30.5);
  body.lineTo(4.5, 23.5);
  body.lineTo(17.5, 10.5);
  body.lineTo(21.5, 14.5);
  body.lineTo(8.5, 27.5);
  body.closeSubpath();
  Outlined(P, body, Pressed);
  QPainterPath bulb;
  bulb.addEllipse(QPointF(23, 9), 5, 5);
  Outlined(P, bulb, true);
}

// The tilted can pouring a drop that falls at the lower left (2, 29).
void Filler(QPainter& P, bool Pressed) {
  QPainterPath can;
  can.moveTo(9.5, 13.5);
  can.lineTo(19.5, 3.5);
  can.lineTo(29.5, 13.5);
  can.lineTo(19.5, 23.5);
  can.closeSubpath();
  Outlined(P, can, false);
  QPainterPath drop;
  drop.moveTo(2.5, 21.5);
  drop.cubicTo(0.5, 26.5, 1.5, 29.5, 3.5, 29.5);
  drop.cubicTo(5.5, 29.5, 6.5, 26.5, 4.5, 21.5);
  drop.lineTo(9.5, 13.5);
  Outlined(P, drop, Pressed);
}

// The pointer is over an object: a small square beside the tool.
void SelectBadge(QPainter& P) {
  QPainterPath square;
  square.addRect(QRectF(22.5, 22.5, 7, 7));
  Outlined(P, square, false);
}

struct TCursorDef {
  QPoint HotSpot;
  bool Filler = false;
  bool Pressed = false;
  bool Over = false;
};

const std::map<std::string, TCursorDef>& Defs() {
  static const std::map<std::string, TCursorDef> defs = {
      {"CUR_DROPPER", {{1, 30}, false, false, false}},    {"CUR_DROPPERSELECT", {{1, 30}, false, false, true}},
      {"CUR_DROPPERDROP", {{1, 30}, false, true, true}},  {"CUR_FILLER", {{2, 29}, true, false, false}},
      {"CUR_FILLERSELECT", {{2, 29}, true, false, true}}, {"CUR_FILLERFILL", {{2, 29}, true, true, true}},
  };
  return defs;
}

}  // namespace

const std::vector<std::string>& DropperCursorNames() {
  static const std::vector<std::string> names = {"CUR_DROPPER", "CUR_DROPPERSELECT", "CUR_DROPPERDROP",
                                                 "CUR_FILLER",  "CUR_FILLERSELECT",  "CUR_FILLERFILL"};
  return names;
}

QImage DropperCursorImage(const std::string& Name) {
  auto it = Defs().find(Name);
  if (it == Defs().end()) return {};
  QImage img(CursorSize, CursorSize, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  if (it->second.Filler)
    Filler(p, it->second.Pressed);
  else
    Pipette(p, it->second.Pressed);
  if (it->second.Over) SelectBadge(p);
  return img;
}

QCursor DropperCursor(const std::string& Name) {
  // Drawn once per name and kept for the process (the user interface's thread only).
  static std::map<std::string, QCursor> cache;
  auto it = cache.find(Name);
  if (it != cache.end()) return it->second;
  auto def = Defs().find(Name);
  if (def == Defs().end()) return QCursor(Qt::ArrowCursor);
  const QPoint hot = def->second.HotSpot;
  return cache.emplace(Name, QCursor(QPixmap::fromImage(DropperCursorImage(Name)), hot.x(), hot.y())).first->second;
}

}  // namespace korvi
