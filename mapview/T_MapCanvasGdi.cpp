#include "mapview/T_MapCanvasGdi.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPicture>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "base/R_Polyline.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/R_HatchDash.h"

namespace korvi {

namespace {

// A mark of PointSize above one pixel with its centre at (x, y); b is its half size in pixels.
void GdiPointMark(QPainter& G, int x, int y, int b, TPointType PointType, const QColor& c) {
  G.setPen(QPen(c, 1));
  G.setBrush(Qt::NoBrush);
  switch (PointType) {
    case ptRect: G.drawRect(QRect(x - b, y - b, 2 * b, 2 * b)); break;
    case ptFullRect: G.fillRect(QRect(x - b, y - b, 2 * b + 1, 2 * b + 1), c); break;
    case ptCross:
      G.drawLine(x - b, y, x + b, y);
      G.drawLine(x, y - b, x, y + b);
      break;
    case ptStar:
      G.drawLine(x - b, y - b, x + b, y + b);
      G.drawLine(x + b, y - b, x - b, y + b);
      break;
    case ptRhomb: {
      QPoint r[5] = {{x - b, y}, {x, y + b}, {x + b, y}, {x, y - b}, {x - b, y}};
      G.drawPolyline(r, 5);
      break;
    }
    case ptDiamond: {
      QPoint r[4] = {{x - b, y}, {x, y + b}, {x + b, y}, {x, y - b}};
      G.setBrush(c);
      G.drawPolygon(r, 4);
      break;
    }
    case ptCircle: G.drawEllipse(QRect(x - b, y - b, 2 * b, 2 * b)); break;
    case ptFullCircle:
      G.setBrush(c);
      G.drawEllipse(QRect(x - b, y - b, 2 * b, 2 * b));
      break;
  }
}

// The mark of GdiPointMark enlarged by Zoom device pixels to a screen pixel, about the centre of
// the pixel at (x, y): its outer edge (2 b + 1) screen pixels across and its lines one screen
// pixel wide, as the screen's mark is.
void GdiPointMarkZoomed(QPainter& G, int x, int y, int b, double Zoom, TPointType PointType, const QColor& c) {
  const double cx = x + 0.5, cy = y + 0.5, r = b * Zoom, half = (b + 0.5) * Zoom;
  QPen pen(c, Zoom);
  pen.setCapStyle(Qt::SquareCap);
  pen.setJoinStyle(Qt::MiterJoin);
  G.save();
  G.setPen(pen);
  G.setBrush(Qt::NoBrush);
  switch (PointType) {
    case ptRect: G.drawRect(QRectF(cx - r, cy - r, 2 * r, 2 * r)); break;
    case ptFullRect:
      G.setPen(Qt::NoPen);
      G.fillRect(QRectF(cx - half, cy - half, 2 * half, 2 * half), c);
      break;
    case ptCross:
      G.drawLine(QPointF(cx - r, cy), QPointF(cx + r, cy));
      G.drawLine(QPointF(cx, cy - r), QPointF(cx, cy + r));
      break;
    case ptStar: {
      // Cut square across its diagonal ends, so that it reaches the screen mark's corners.
      const double e = half - Zoom * 0.35355339;
      pen.setCapStyle(Qt::FlatCap);
      G.setPen(pen);
      G.drawLine(QPointF(cx - e, cy - e), QPointF(cx + e, cy + e));
      G.drawLine(QPointF(cx + e, cy - e), QPointF(cx - e, cy + e));
      break;
    }
    case ptRhomb:
    case ptDiamond: {
      // Round corners: a mitred one would stick out beyond the screen mark's tips.
      pen.setJoinStyle(Qt::RoundJoin);
      G.setPen(pen);
      const QPointF d[4] = {{cx - r, cy}, {cx, cy + r}, {cx + r, cy}, {cx, cy - r}};
      if (PointType == ptDiamond) G.setBrush(c);
      G.drawPolygon(d, 4);
      break;
    }
    case ptCircle:
    case ptFullCircle:
      if (PointType == ptFullCircle) G.setBrush(c);
      G.drawEllipse(QPointF(cx, cy), r, r);
      break;
  }
  G.restore();
}

constexpr double RadToDeg = 57.295779513082320877;

QPointF CapPoint(double W, double H, double S, double x, double y) { return QPointF(W * x, H * (S + y)); }

// The cap outline in unit cap coordinates, before zoom and shift.
struct TCapBuilder {
  double W, H, S;
  QPainterPath Path;
  QPointF P(double x, double y) const { return CapPoint(W, H, S, x, y); }
  void Polygon(std::initializer_list<std::pair<double, double>> pts, double k = 1) {
    bool first = true;
    for (auto [x, y] : pts) {
      if (first) Path.moveTo(P(x * k, y * k)); else Path.lineTo(P(x * k, y * k));
      first = false;
    }
    Path.closeSubpath();
  }
  void Lines(std::initializer_list<std::pair<double, double>> pts) {
    bool first = true;
    for (auto [x, y] : pts) {
      if (first) Path.moveTo(P(x, y)); else Path.lineTo(P(x, y));
      first = false;
    }
  }
  void Ellipse(double k) {
    QPointF c = P(-k, -k);
    Path.addEllipse(QRectF(c.x(), c.y(), 2 * k * W, 2 * k * H));
  }
};

// Number of points JoinContours would give, without building it.
std::size_t JoinedCount(const TLines& Lines) {
  if (Lines.empty()) return 0;
  if (Lines.size() == 1) return Lines[0].size();
  std::size_t n = 0;
  for (const auto& l : Lines)
    if (l.size() > 2) n += l.size() + 2;
  return n;
}

QImage ApplyColorMatrix(const QImage& Source, const double M[5][5], double GammaExp) {
  QImage img = Source.convertToFormat(QImage::Format_ARGB32);
  const bool gamma = GammaExp != 1.0 && std::isfinite(GammaExp) && GammaExp > 0;
  for (int y = 0; y < img.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      double in[5] = {qRed(row[x]) / 255.0, qGreen(row[x]) / 255.0, qBlue(row[x]) / 255.0,
                      qAlpha(row[x]) / 255.0, 1.0};
      double out[4];
      for (int c = 0; c < 4; ++c) {
        double v = 0;
        for (int r = 0; r < 5; ++r) v += in[r] * M[r][c];
        v = std::clamp(v, 0.0, 1.0);
        if (gamma && c < 3) v = std::pow(v, GammaExp);
        out[c] = v;
      }
      row[x] = qRgba(static_cast<int>(std::lround(out[0] * 255)),
                     static_cast<int>(std::lround(out[1] * 255)),
                     static_cast<int>(std::lround(out[2] * 255)),
                     static_cast<int>(std::lround(out[3] * 255)));
    }
  }
  return img;
}

}  // namespace

QPainterPath LineCapPath(TMCLineCapStyle Cap, TMCLineCapZoom Zoom, TMcLineCapShift Shift) {
  static const double sizes[3] = {1, 2, 4};
  static const double shifts[3] = {-1, 0, 1};
  TCapBuilder b{sizes[std::min<int>(Zoom.Width, 2)], sizes[std::min<int>(Zoom.Height, 2)],
                shifts[std::min<int>(Shift, 2)], QPainterPath()};
  switch (Cap) {
    case lcNone: break;
    case lcArrow: b.Lines({{-1, -1}, {0, 1}, {1, -1}}); break;
    case lcBackArrow: b.Lines({{-1, 1}, {0, -1}, {1, 1}}); break;
    case lcFillArrow:
      b.Polygon({{-1, -1}, {0, 1}, {1, -1}, {0, 0}});
      b.Polygon({{-0.5, -0.25}, {0, 0.25}, {0.5, -0.25}, {0, 0.75}});
      break;
    case lcBackFillArrow:
      b.Polygon({{-1, 1}, {0, -1}, {1, 1}, {0, 0}});
      b.Polygon({{-0.5, 0.25}, {0, -0.25}, {0.5, 0.25}, {0, -0.75}});
      break;
    case lcTriangleArrow:
      b.Polygon({{-1, -1}, {0, 1}, {1, -1}});
      b.Polygon({{-0.7, -0.8}, {0, 0.6}, {0.7, -0.8}});
      b.Polygon({{-0.4, -0.6}, {0, 0.2}, {0.4, -0.6}});
      b.Polygon({{-0.1, -0.4}, {0, -0.2}, {0.1, -0.4}});
      break;
    case lcBackTriangleArrow:
      b.Polygon({{-1, 1}, {0, -1}, {1, 1}});
      b.Polygon({{-0.7, 0.8}, {0, -0.6}, {0.7, 0.8}});
      b.Polygon({{-0.4, 0.6}, {0, -0.2}, {0.4, 0.6}});
      b.Polygon({{-0.1, 0.4}, {0, 0.2}, {0.1, 0.4}});
      break;
    case lcDoubleArrow:
      b.Polygon({{-1, -1}, {0, 0}, {1, -1}, {0, 0}});
      b.Polygon({{-1, 0}, {0, 1}, {1, 0}, {0, 1}});
      break;
    case lcBackDoubleArrow:
      b.Polygon({{-1, 1}, {0, 0}, {1, 1}, {0, 0}});
      b.Polygon({{-1, 0}, {0, -1}, {1, 0}, {0, -1}});
      break;
    case lcCircle: b.Ellipse(1); break;
    case lcFillCircle:
      for (double k : {1.0, 0.8, 0.6, 0.4, 0.2}) b.Ellipse(k);
      b.Lines({{0, -0.5}, {0, 0.5}});
      break;
    case lcBar: b.Polygon({{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}); break;
    case lcFillBar:
      for (double k : {1.0, 0.75, 0.5, 0.25}) b.Polygon({{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}, k);
      b.Lines({{0, -0.5}, {0, 0.5}});
      break;
    case lcDiamond: b.Polygon({{-1, 0}, {0, 1}, {1, 0}, {0, -1}}); break;
    case lcFillDiamond:
      for (double k : {1.0, 0.65, 0.3}) b.Polygon({{-1, 0}, {0, 1}, {1, 0}, {0, -1}}, k);
      b.Lines({{0, -0.5}, {0, 0.5}});
      break;
    case lcLeftFlag: b.Polygon({{-1, 0}, {0, 1}, {0, -1}}); break;
    case lcFillLeftFlag:
      for (double k : {1.0, 0.65, 0.3}) b.Polygon({{-1, 0}, {0, 1}, {0, -1}}, k);
      break;
    case lcRightFlag: b.Polygon({{1, 0}, {0, 1}, {0, -1}}); break;
    case lcFillRightFlag:
      for (double k : {1.0, 0.65, 0.3}) b.Polygon({{1, 0}, {0, 1}, {0, -1}}, k);
      break;
  }
  return b.Path;
}

TMapCanvasGdi::TMapCanvasGdi(QImage& Bmp) : TMapCanvas(Bmp.width(), Bmp.height()) {
  FOwnGraphics = std::make_unique<QPainter>(&Bmp);
  FGraphics = FOwnGraphics.get();
  FAssocBmp = &Bmp;
  FClientWidth = Bmp.width();
  FClientHeight = Bmp.height();
  Init();
}

TMapCanvasGdi::TMapCanvasGdi(QPaintDevice* Device, int Width, int Height)
    : TMapCanvas(Width, Height) {
  FOwnGraphics = std::make_unique<QPainter>(Device);
  FGraphics = FOwnGraphics.get();
  FClientWidth = Width;
  FClientHeight = Height;
  Init();
}

TMapCanvasGdi::TMapCanvasGdi(QPainter* Painter, int Width, int Height) : TMapCanvas(Width, Height) {
  FGraphics = Painter;
  FClientWidth = Width;
  FClientHeight = Height;
  Init();
}

TMapCanvasGdi::TMapCanvasGdi(QPainter* Painter, const Ref<IMapProjection>& Projection)
    : TMapCanvas(100, 100) {
  FGraphics = Painter;
  ReplaceProjection(Projection);
  FClientWidth = Projection ? Projection->ClientWidth() : 100;
  FClientHeight = Projection ? Projection->ClientHeight() : 100;
  Init();
}

Ref<TMapCanvasGdi> TMapCanvasGdi::CreateFromMetafile(QPicture& Emf, double Width, double Height) {
  return MakeRef<TMapCanvasGdi>(static_cast<QPaintDevice*>(&Emf),
                                static_cast<int>(std::lround(Width)),
                                static_cast<int>(std::lround(Height)));
}

TMapCanvasGdi::~TMapCanvasGdi() {
  FStampPainter.reset();
  if (FOwnGraphics && FOwnGraphics->isActive()) FOwnGraphics->end();
}

void TMapCanvasGdi::Init() {
  // A surface that cannot be painted (a null bitmap) leaves the canvas drawing nothing.
  if (FGraphics && !FGraphics->isActive()) FGraphics = nullptr;
  TMCPenData pen;
  pen.DashStyle = dsSolid;
  pen.Width = TMapSize{1.0, muPixel};
  pen.Color = 0xFF000000;
  FPen.SetData(pen);
  TMCBrushData brush;
  brush.HatchStyle = hsSolid;
  brush.SizeY = brush.SizeX = TMapSize{6.0, muPoint};
  brush.MoveY = brush.MoveX = TMapSize{0, muMeter};
  brush.FgColor = 0xFF000000;
  brush.BgColor = 0xFFFFFFFF;
  FBrush.SetData(brush);
  TMCFontData font;
  font.Name = "Arial";
  font.Height = TMapSize{8.0, muPixel};
  font.Justify.SetBoth(2);
  font.OutlineColor = 0xFF000000;
  font.OutlineWidth = TMapSize{0, muMeter};
  font.HatchColor = 0xFF000000;
  FFont.SetData(font);
  FGPPen = QPen(Qt::black, 1);
  // One prototype for every canvas: a font made from its family's name splits and looks up the
  // name, which costs a redraw of a small preview as much as its vertex marks. Kept for the
  // process (a font freed after the application would reach the font cache it no longer has).
  static const QFont* const defaultFont = [] {
    auto* f = new QFont(QStringLiteral("Arial"));
    f->setPixelSize(8);
    return f;
  }();
  FGpFont = *defaultFont;
  FGpFontPen = QPen(Qt::black, 1);
  FGpFontBrush = Qt::black;
}

void TMapCanvasGdi::PutQuality(TRenderQuality Value) {
  TMapCanvas::PutQuality(Value);
  if (!FGraphics) return;
  bool best = !FMonochrome && Value == rqBest;
  FGraphics->setRenderHint(QPainter::Antialiasing, best);
  FGraphics->setRenderHint(QPainter::TextAntialiasing, best);
}

void TMapCanvasGdi::Clear(TARGB Color) {
  ForgetStamps();
  if (!FGraphics) return;
  FGraphics->save();
  FGraphics->resetTransform();
  FGraphics->setClipping(false);
  FGraphics->setCompositionMode(QPainter::CompositionMode_Source);
  FGraphics->fillRect(QRect(0, 0, FClientWidth, FClientHeight), ArgbColor(Color));
  FGraphics->restore();
}

// --- pen ---------------------------------------------------------------------------------------

bool TMapCanvasGdi::SizeKeyChanged(double (&Key)[3]) {
  const double now[3] = {FPr->OnePixelSize(), FPixelZoom, FPointZoom};
  bool changed = now[0] != Key[0] || now[1] != Key[1] || now[2] != Key[2];
  for (int i = 0; i < 3; ++i) Key[i] = now[i];
  return changed;
}

void TMapCanvasGdi::UpdatePen() {
  const TMCPenData& d = FPen.Data();
  const bool rescaled = SizeKeyChanged(FPenSizeKey);
  const bool sameShape = FPenValid && !rescaled && d.DashStyle == FPenData.DashStyle &&
                         SameMapSize(d.Width, FPenData.Width) && d.StartCap == FPenData.StartCap &&
                         d.StartCapZoom == FPenData.StartCapZoom && d.StartCapShift == FPenData.StartCapShift &&
                         d.EndCap == FPenData.EndCap && d.EndCapZoom == FPenData.EndCapZoom &&
                         d.EndCapShift == FPenData.EndCapShift && d.DashCap == FPenData.DashCap;
  if (sameShape) {
    // A layer that draws its levels in turn changes the colour alone, once per level of every
    // tile: the rest of the pen and its end paths stay as they are. The pens of the colours met
    // are kept, so that a change of colour shares one of them instead of making a new pen (the
    // painter holds the last one, so a pen changed in place would be copied first). The colour
    // is compared as the canvas's colour rules make it now: a rule switched on or off between
    // two lines of one colour changes the pen too.
    const TARGB adjusted = AdjustColor(d.Color);
    if (adjusted != FPenAdjusted) {
      FGPPen = PenInColour(adjusted);
      FPenAdjusted = adjusted;
    }
    FPenData.Color = d.Color;
    return;
  }
  ForgetPenColours();
  if (const TARGB adjusted = AdjustColor(d.Color); !FPenValid || adjusted != FPenAdjusted) {
    FGPPen.setColor(ArgbColor(adjusted));
    FPenAdjusted = adjusted;
  }
  if (!FPenValid || rescaled || !SameMapSize(d.Width, FPenData.Width))
    FGPPen.setWidthF(SizeToPixels(d.Width));
  FGPPen.setStyle(Qt::SolidLine);
  FGPPen.setMiterLimit(5.0);
  switch (d.DashCap) {
    case dcRound:
      FGPPen.setCapStyle(Qt::RoundCap);
      FGPPen.setJoinStyle(Qt::RoundJoin);
      break;
    case dcTriangle:
      FGPPen.setCapStyle(Qt::FlatCap);
      FGPPen.setJoinStyle(Qt::BevelJoin);
      break;
    default:
      FGPPen.setCapStyle(Qt::FlatCap);
      FGPPen.setJoinStyle(Qt::MiterJoin);
      break;
  }
  FStartCapPath = d.StartCap != lcNone ? LineCapPath(d.StartCap, d.StartCapZoom, d.StartCapShift)
                                       : QPainterPath();
  FEndCapPath = d.EndCap != lcNone ? LineCapPath(d.EndCap, d.EndCapZoom, d.EndCapShift)
                                   : QPainterPath();
  FPenData = d;
  FPenValid = true;
}

namespace {
// A colour's slot in front of the pens' table: its bits mixed into the slot's number (Fibonacci
// hashing), since the palette's neighbours differ in a few low bits of one channel.
std::size_t PenSlotOf(TARGB Colour) { return (Colour * 0x9E3779B1u) >> 24; }
}  // namespace

void TMapCanvasGdi::ForgetPenColours() {
  // Every change of the pen's shape comes here (a tree's two crown rings, an area's outline and
  // its neighbour's), mostly with no colour kept since the last: only the slots of the colours in
  // the table can hold a pen, so they alone are emptied, not all of them every time.
  if (FPenColours.empty()) return;
  for (const auto& kept : FPenColours) FPenSlots[PenSlotOf(kept.first)] = TPenSlot{};
  FPenColours.clear();
}

const QPen& TMapCanvasGdi::PenInColour(TARGB Adjusted) {
  TPenSlot& slot = FPenSlots[PenSlotOf(Adjusted)];
  if (slot.Pen && slot.Colour == Adjusted) return *slot.Pen;
  const QPen* pen = nullptr;
  if (const auto it = FPenColours.find(Adjusted); it != FPenColours.end()) {
    pen = &it->second;
  } else {
    // A map of many colours makes pens of them all again after this many.
    if (FPenColours.size() >= 1024) ForgetPenColours();
    QPen made = FGPPen;
    made.setColor(ArgbColor(Adjusted));
    pen = &FPenColours.emplace(Adjusted, std::move(made)).first->second;
  }
  // The table's nodes stay where they are until it is emptied, which empties the slots too.
  slot = TPenSlot{Adjusted, pen};
  return *pen;
}

const QPolygon& TMapCanvasGdi::Project(const TDynCoordFArray& Line) {
  // The buffer keeps its largest size; only the used part is handed on.
  FLC.resize(static_cast<int>(Line.size()));
  FPr->TransformR2W(Line.data(), Line.size(), FLC.data());
  FLCFrom = Line.data();
  FLCCount = Line.size();
  return FLC;
}

const QPolygon& TMapCanvasGdi::ProjectI(const TDynCoordIArray& Line) {
  // The thousandths in metres, then the projection's batch: the same numbers as point by point,
  // without a call through the interface for every vertex.
  FLF.resize(Line.size());
  for (std::size_t i = 0; i < Line.size(); ++i) FLF[i] = TMapCoordF{Line[i].Y / 1000.0, Line[i].X / 1000.0};
  FLC.resize(static_cast<int>(Line.size()));
  FPr->TransformR2W(FLF.data(), FLF.size(), FLC.data());
  FLCFrom = nullptr;
  return FLC;
}

// Every caller has brought the pen up to date (UpdatePen) before it projected the points.
void TMapCanvasGdi::StrokePoints(QPainter& Painter, const QPolygon& Points, bool Closed,
                                 const QColor& Color) {
  if (Points.size() < 2) return;
  const double w = FGPPen.widthF();
  const TDashPatternRec& pattern = DashPatternTable[std::min<int>(FPenData.DashStyle, DashStyleCount - 1)];
  const bool hasCaps = !Closed && (!FStartCapPath.isEmpty() || !FEndCapPath.isEmpty());
  const bool triangle = FPenData.DashCap == dcTriangle;
  if (pattern.Flag == 1 && !hasCaps && !triangle && Color == FGPPen.color()) {
    // The plain pen as it is: most lines of a map. An open line fills nothing, so the brush is
    // left as it is (setting it costs a brush made and compared for every line).
    Painter.setPen(FGPPen);
    if (Closed) {
      Painter.setBrush(Qt::NoBrush);
      if (!FStamping || !PaintStamped(Painter, Points, FGPPen, Qt::NoBrush, Qt::OddEvenFill)) Painter.drawPolygon(Points);
    } else {
      Painter.drawPolyline(Points);
    }
    return;
  }
  // The copy shares the canvas's pen while nothing of it changes: the painter and its stroker
  // then take it as the pen they already hold (a fence's dashes in the pen's own colour), instead
  // of setting up an equal pen again for every line.
  QPen pen = FGPPen;
  if (Color != FGPPen.color()) pen.setColor(Color);
  // Where a line cap or a triangle sits, the pen ends flat and the end is drawn by us.
  if (hasCaps || triangle) pen.setCapStyle(Qt::FlatCap);
  Painter.setBrush(Qt::NoBrush);
  Painter.setPen(pen);
  const double unit = std::max(w, 1.0);
  auto endMark = [&](const QPointF& End, const QPointF& From) {
    double dx = End.x() - From.x(), dy = End.y() - From.y(), len = std::hypot(dx, dy);
    if (len <= 0) return;
    dx /= len;
    dy /= len;
    if (triangle) {
      QPointF n(-dy * w / 2, dx * w / 2);
      QPolygonF tri;
      tri << End + n << End + QPointF(dx * w / 2, dy * w / 2) << End - n;
      Painter.save();
      Painter.setPen(Qt::NoPen);
      Painter.setBrush(Color);
      Painter.drawPolygon(tri);
      Painter.restore();
    } else if (FPenData.DashCap == dcRound && hasCaps) {
      Painter.save();
      Painter.setPen(Qt::NoPen);
      Painter.setBrush(Color);
      Painter.drawEllipse(End, w / 2, w / 2);
      Painter.restore();
    }
  };
  if (pattern.Flag == 1) {
    if (Closed)
      Painter.drawPolygon(Points);
    else
      Painter.drawPolyline(Points);
    if (!Closed && (triangle || hasCaps)) {
      if (FStartCapPath.isEmpty()) endMark(Points.first(), Points[1]);
      if (FEndCapPath.isEmpty()) endMark(Points.last(), Points[Points.size() - 2]);
    }
  } else {
    TDynCoordFArray& line = FDashLine;
    line.clear();
    for (const QPoint& p : Points) line.push_back(TMapCoordF{static_cast<double>(p.x()), static_cast<double>(p.y())});
    if (Closed) line.push_back(line.front());
    // The dashes of a line are stroked together as one path: one pass of the painter's stroker
    // and rasterizer for the line instead of one per dash (a fence has dozens of them). Dashes
    // with triangle ends get their marks one by one.
    FDashPath.clear();
    SplitDashes(TLines{line}, FPenData.DashStyle,
                [&](const TDynCoordFArray& dash) {
                  QPolygonF& q = FDashPoints;
                  q.clear();
                  for (const auto& p : dash) {
                    QPointF pt(p.Y, p.X);
                    if (q.isEmpty() || q.last() != pt) q << pt;
                  }
                  if (q.size() < 2) {
                    // A dash shorter than the rounding still shows as a dot.
                    if (q.size() == 1 && FPenData.DashCap == dcRound) {
                      Painter.save();
                      Painter.setPen(Qt::NoPen);
                      Painter.setBrush(Color);
                      Painter.drawEllipse(q.first(), w / 2, w / 2);
                      Painter.restore();
                    }
                    return;
                  }
                  if (!triangle) {
                    FDashPath.addPolygon(q);
                    return;
                  }
                  Painter.drawPolyline(q);
                  endMark(q.first(), q[1]);
                  endMark(q.last(), q[q.size() - 2]);
                },
                unit);
    if (!FDashPath.isEmpty()) Painter.drawPath(FDashPath);
  }
  if (hasCaps) {
    QPen capPen = pen;
    capPen.setCapStyle(Qt::FlatCap);
    capPen.setStyle(Qt::SolidLine);
    auto drawCap = [&](const QPainterPath& Cap, int EndIndex, int Step) {
      if (Cap.isEmpty()) return;
      QPointF end = Points[EndIndex];
      // The first point that differs from the end gives the direction.
      int k = EndIndex + Step;
      while (k >= 0 && k < Points.size() && Points[k] == Points[EndIndex]) k += Step;
      if (k < 0 || k >= Points.size()) return;
      QPointF from = Points[k];
      double dx = end.x() - from.x(), dy = end.y() - from.y(), len = std::hypot(dx, dy);
      dx /= len;
      dy /= len;
      // x runs across the line (to the right looking outwards), y outwards along it.
      QTransform t(-dy * w, dx * w, dx * w, dy * w, end.x(), end.y());
      Painter.save();
      Painter.setPen(capPen);
      Painter.setBrush(Qt::NoBrush);
      Painter.drawPath(t.map(Cap));
      Painter.restore();
    };
    drawCap(FStartCapPath, 0, 1);
    drawCap(FEndCapPath, static_cast<int>(Points.size()) - 1, -1);
  }
}

void TMapCanvasGdi::DrawLine(const TDynCoordFArray& Line) {
  if (Line.size() < 2 || !FGraphics) return;
  UpdatePen();
  StrokePoints(*FGraphics, Project(Line), false, FGPPen.color());
}

void TMapCanvasGdi::DrawLine(const TDynCoordIArray& Line) {
  if (Line.size() < 2 || !FGraphics) return;
  UpdatePen();
  StrokePoints(*FGraphics, ProjectI(Line), false, FGPPen.color());
}

void TMapCanvasGdi::DrawPolygon(const TDynCoordFArray& Line) {
  if (Line.size() < 2 || !FGraphics) return;
  UpdatePen();
  StrokePoints(*FGraphics, Project(Line), true, FGPPen.color());
}

void TMapCanvasGdi::DrawCircle(const TMapCoordF& Origin, double Radius) {
  if (!FGraphics) return;
  UpdatePen();
  const double r = Radius / FPr->OnePixelSize();
  const QPoint c = FPr->TransformR2W(Origin);
  if (DashPatternTable[std::min<int>(FPenData.DashStyle, DashStyleCount - 1)].Flag == 1) {
    FGraphics->setPen(FGPPen);
    FGraphics->setBrush(Qt::NoBrush);
    FGraphics->drawEllipse(QPointF(c), r, r);
    return;
  }
  QPainterPath path;
  path.addEllipse(QPointF(c), r, r);
  for (const QPolygonF& poly : path.toSubpathPolygons()) {
    QPolygon q = poly.toPolygon();
    StrokePoints(*FGraphics, q, true, FGPPen.color());
  }
}

void TMapCanvasGdi::FillCircle(const TMapCoordF& Origin, double Radius) {
  if (!FGraphics) return;
  const double r = Radius / FPr->OnePixelSize();
  const QPoint c = FPr->TransformR2W(Origin);
  FGraphics->setPen(Qt::NoPen);
  FGraphics->setBrush(ArgbColor(FBrush.FgColor()));
  FGraphics->drawEllipse(QPointF(c), r, r);
}

namespace {
// Sets a flag for a scope and puts back what it was.
struct TFlagScope {
  bool& Flag;
  bool Was;
  explicit TFlagScope(bool& F) : Flag(F), Was(F) { Flag = true; }
  ~TFlagScope() { Flag = Was; }
};
}  // namespace

void TMapCanvasGdi::DrawEllipse(const TMapCoordF& Origin, double AxisB, double AxisA, double Rotation,
                                double StartAngle, double EndAngle, int Density) {
  TFlagScope s(FStamping);
  TMapCanvas::DrawEllipse(Origin, AxisB, AxisA, Rotation, StartAngle, EndAngle, Density);
}

void TMapCanvasGdi::FillEllipse(const TMapCoordF& Origin, double AxisB, double AxisA, double Rotation,
                                double StartAngle, double EndAngle, int Density) {
  TFlagScope s(FStamping);
  TMapCanvas::FillEllipse(Origin, AxisB, AxisA, Rotation, StartAngle, EndAngle, Density);
}

bool TMapCanvasGdi::PaintStamped(QPainter& Painter, const QPolygon& Points, const QPen& Pen, const QBrush& Brush,
                                 Qt::FillRule Rule) {
  if (&Painter != FGraphics || !FAssocBmp || Points.size() < 3) return false;
  if (FAssocBmp->format() != QImage::Format_ARGB32_Premultiplied || FAssocBmp->devicePixelRatio() != 1.0) return false;
  if (!Painter.testRenderHint(QPainter::Antialiasing) || Painter.hasClipping() ||
      Painter.compositionMode() != QPainter::CompositionMode_SourceOver || Painter.opacity() != 1.0 ||
      !Painter.worldTransform().isIdentity() || !Painter.deviceTransform().isIdentity())
    return false;
  const bool stroked = Pen.style() != Qt::NoPen;
  // A pen of a pixel or less is the painter's quick line, which blends each segment on its own:
  // a pixel two segments share is blended twice there and would be blended once from a stamp.
  if (stroked && (Pen.style() != Qt::SolidLine || Pen.brush().style() != Qt::SolidPattern ||
                  !Pen.brush().transform().isIdentity() || Pen.isCosmetic() || !(Pen.widthF() > 1.0)))
    return false;
  const bool filled = Brush.style() != Qt::NoBrush;
  if (filled && (Brush.style() != Qt::SolidPattern || !Brush.transform().isIdentity())) return false;
  // The stamp's room: the stroke reaches half the pen beyond the ring, a mitred corner of a sharp
  // turn up to the miter limit times the pen's width (a tiny crown's ring turns back on itself),
  // the smoothing a pixel more.
  const QRect box = Points.boundingRect();
  const double reach = stroked ? Pen.widthF() * std::max(1.0, Pen.miterLimit()) : 0.0;
  const int m = static_cast<int>(std::ceil(reach)) + 2;
  const QRect r = box.adjusted(-m, -m, m, m);
  // A ring across the bitmap's edge gives the pixels inside as a whole one does: the painter
  // cuts the direct painting's spans and the stamp's blending at the same edge.
  if (r.width() > MaxSide || r.height() > MaxSide) return false;
  // The key: the fill rule, the pen, the brush, then the points less the stamp's corner.
  struct THead {
    std::uint8_t Rule, Stroked, Join, Cap, Filled, Pad[3];
    double Width, Miter;
    QRgba64 PenColor, BrushColor;
  } head{};
  head.Rule = static_cast<std::uint8_t>(Rule);
  head.Stroked = stroked;
  head.Filled = filled;
  if (stroked) {
    head.Join = static_cast<std::uint8_t>(Pen.joinStyle());
    head.Cap = static_cast<std::uint8_t>(Pen.capStyle());
    head.Width = Pen.widthF();
    head.Miter = Pen.miterLimit();
    head.PenColor = Pen.color().rgba64();
  }
  if (filled) head.BrushColor = Brush.color().rgba64();
  std::string& key = FStampKey;
  key.resize(sizeof(head) + static_cast<std::size_t>(Points.size()) * 4);
  char* k = key.data();
  std::memcpy(k, &head, sizeof(head));
  k += sizeof(head);
  for (const QPoint& p : Points) {
    // Within the stamp's side, so each offset fits in 16 bits.
    const std::int16_t xy[2] = {static_cast<std::int16_t>(p.x() - r.left()), static_cast<std::int16_t>(p.y() - r.top())};
    std::memcpy(k, xy, sizeof(xy));
    k += sizeof(xy);
  }
  auto it = FStamps.find(key);
  if (it == FStamps.end()) {
    if (FStamps.size() >= StampsKept) ForgetStamps();
    FStamps.emplace(key, QImage());
    return false;
  }
  QImage& stamp = it->second;
  if (stamp.isNull()) {
    const std::size_t bytes = static_cast<std::size_t>(r.width()) * r.height() * 4;
    if (FStampBytes + bytes > StampBytesKept) {
      // Only the painted stamps go: the rings met once stay waiting for their second use.
      for (auto& entry : FStamps) entry.second = QImage();
      FStampBytes = 0;
    }
    FStampBytes += bytes;
    // Painted in the corner of the canvas's scratch bitmap, whose painter stays (beginning a
    // painter costs as much as a small ring's painting), cleared there first, then copied out.
    if (!FStampPainter) {
      FStampScratch = QImage(MaxSide, MaxSide, QImage::Format_ARGB32_Premultiplied);
      FStampScratch.fill(0);
      FStampPainter = std::make_unique<QPainter>(&FStampScratch);
      FStampPainter->setRenderHint(QPainter::Antialiasing, true);
    }
    uchar* bits = FStampScratch.bits();
    const qsizetype line = FStampScratch.bytesPerLine();
    for (int y = 0; y < r.height(); ++y) std::memset(bits + y * line, 0, static_cast<std::size_t>(r.width()) * 4);
    FStampPainter->setPen(Pen);
    FStampPainter->setBrush(Brush);
    FStampPainter->drawPolygon(Points.translated(-r.topLeft()), Rule);
    stamp = FStampScratch.copy(0, 0, r.width(), r.height());
  }
  ++FStampedRings;
  Painter.drawImage(r.topLeft(), stamp);
  return true;
}

void TMapCanvasGdi::ForgetStamps() {
  FStamps.clear();
  FStampBytes = 0;
}

// --- areas -------------------------------------------------------------------------------------

QPainterPath TMapCanvasGdi::AreaPath(const TLines& Lines) {
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  for (const auto& ring : Lines) {
    if (Lines.size() > 1 && ring.size() <= 2) continue;
    path.addPolygon(QPolygonF(Project(ring)));
    path.closeSubpath();
  }
  return path;
}

void TMapCanvasGdi::FillPolygons(const TLines& Lines) {
  if (!FGraphics) return;
  const TMCBrushData& b = FBrush.Data();
  // Brush colours are used as stored: a filling is no line that must stay visible.
  if (JoinedCount(Lines) < 3) return;
  const bool solid = b.HatchStyle == hsSolid || b.HatchStyle >= HatchStyleCount;
  const QColor fg = ArgbColor(b.FgColor);
  if (Lines.size() == 1) {
    // One ring needs no path: the even-odd polygon gives the same pixels.
    const QPolygon& q = Project(Lines[0]);
    FGraphics->setPen(Qt::NoPen);
    auto fill = [&](const QColor& Color) {
      FGraphics->setBrush(Color);
      if (!FStamping || !PaintStamped(*FGraphics, q, Qt::NoPen, Color, Qt::OddEvenFill))
        FGraphics->drawPolygon(q, Qt::OddEvenFill);
    };
    if ((b.BgColor >> 24) != 0) fill(ArgbColor(b.BgColor));
    if (solid) {
      fill(fg);
      return;
    }
  }
  bool bands = false;
  if (!solid)
    for (const THatchPrimitive& pr : HatchStyleTable[b.HatchStyle]) bands = bands || pr.Kind == 1 || pr.Kind == 2;
  QPainterPath path;
  if (Lines.size() > 1 || bands) path = AreaPath(Lines);
  if (Lines.size() > 1 && (b.BgColor >> 24) != 0) {
    FGraphics->setPen(Qt::NoPen);
    FGraphics->setBrush(ArgbColor(b.BgColor));
    FGraphics->drawPath(path);
  }
  if (solid) {
    FGraphics->setPen(Qt::NoPen);
    FGraphics->setBrush(fg);
    FGraphics->drawPath(path);
    return;
  }
  const double ps = FPr->OnePixelSize();
  double sy = SizeToPixels(b.SizeY), sx = SizeToPixels(b.SizeX);
  if (sy <= 4) sy = 4;
  if (sx <= 4) sx = 4;
  const double cy = sy * ps, cx = sx * ps, my = SizeToPixels(b.MoveY) * ps, mx = SizeToPixels(b.MoveX) * ps;
  if (!bands) {
    // Lines and dashes only: each lattice line cut to the area exactly, no clip mask.
    // The pieces go to the painter in one call, which draws them one by one as it would one call
    // each.
    FGraphics->setPen(QPen(fg, 1));
    FHatchParts.clear();
    FHatchLines.clear();
    LayHatchSegments(
        Lines, b.HatchStyle,
        [&](const TMapCoordF& A, const TMapCoordF& B) {
          ClipSegmentToAreas(A, B, Lines, FHatchParts);
          for (auto [t0, t1] : FHatchParts)
            FHatchLines.emplace_back(FPr->TransformR2W(InterpolateCoord(A, B, t0)),
                                     FPr->TransformR2W(InterpolateCoord(A, B, t1)));
        },
        cy, cx, my, mx, b.Angle, FPr->BoundingRect());
    if (!FHatchLines.empty()) FGraphics->drawLines(FHatchLines.data(), static_cast<int>(FHatchLines.size()));
    return;
  }
  FGraphics->save();
  FGraphics->setClipPath(path, Qt::IntersectClip);
  FGraphics->setPen(QPen(fg, 1));
  FGraphics->setBrush(fg);
  LayHatchLattice(
      Lines, b.HatchStyle,
      [&](const TLines& ls) {
        FGraphics->setPen(QPen(fg, 1));
        for (const auto& l : ls)
          if (l.size() > 1) FGraphics->drawPolyline(Project(l));
      },
      cy, cx, my, mx, b.Angle,
      [&](const TLines& ls) {
        FGraphics->setPen(Qt::NoPen);
        FGraphics->setBrush(fg);
        FGraphics->drawPath(AreaPath(ls));
      },
      FPr->BoundingRect());
  FGraphics->restore();
}

// --- clipping ----------------------------------------------------------------------------------

void TMapCanvasGdi::ClipArea(const TLines& Area) {
  TClipEntry e;
  if (FGraphics && !Area.empty()) {
    QPainterPath path;
    path.setFillRule(Area.size() == 1 ? Qt::WindingFill : Qt::OddEvenFill);
    for (std::size_t i = 0; i < Area.size(); ++i) {
      if (i > 0 && Area[i].size() <= 1) continue;
      path.addPolygon(QPolygonF(Project(Area[i])));
      path.closeSubpath();
    }
    e.HasArea = true;
    e.HadClip = FGraphics->hasClipping();
    if (e.HadClip) e.Saved = FGraphics->clipPath();
    FGraphics->setClipPath(path, e.HadClip ? Qt::IntersectClip : Qt::ReplaceClip);
  }
  FClip.push_back(std::move(e));
}

void TMapCanvasGdi::ClipRestore() {
  if (FClip.empty()) {
    WriteLogFmt(mtErr, "%s: Neodpovídá počet ClipArea a ClipRestore", std::string("TMapCanvasGdi"));
    return;
  }
  TClipEntry e = std::move(FClip.back());
  FClip.pop_back();
  if (!e.HasArea || !FGraphics) return;
  if (e.HadClip)
    FGraphics->setClipPath(e.Saved, Qt::ReplaceClip);
  else
    FGraphics->setClipping(false);
}

// --- text --------------------------------------------------------------------------------------

void TMapCanvasGdi::UpdateFont() {
  const TMCFontData& d = FFont.Data();
  const bool rescaled = SizeKeyChanged(FFontSizeKey);
  if (!FFontValid || rescaled || d.Name != FFontData.Name || !SameMapSize(d.Height, FFontData.Height) ||
      d.FontStyles != FFontData.FontStyles) {
    FGpFont = QFont(QString::fromStdString(d.Name));
    FGpFont.setPixelSize(std::max(1, static_cast<int>(std::lround(SizeToPixels(d.Height)))));
    FGpFont.setBold(d.FontStyles & FontStyleBit(fsBold));
    FGpFont.setItalic(d.FontStyles & FontStyleBit(fsItalic));
    FGpFont.setUnderline(d.FontStyles & FontStyleBit(fsUnderline));
    FGpFont.setStrikeOut(d.FontStyles & FontStyleBit(fsStrikeOut));
    FMetrics = std::make_unique<QFontMetricsF>(FGpFont);
    FPainterFontSet = false;
    FShapedCur = nullptr;
    FLineHeight = FMetrics->height();
  }
  // The colours as the canvas's colour rules make them now, as the pen's: a rule switched on or
  // off between two texts of one colour changes them too.
  const TARGB outline = AdjustColor(d.OutlineColor), hatch = AdjustColor(d.HatchColor);
  if (!FFontValid || rescaled || outline != FFontOutlineAdjusted ||
      !SameMapSize(d.OutlineWidth, FFontData.OutlineWidth)) {
    FGpFontPen = QPen(ArgbColor(outline), SizeToPixels(d.OutlineWidth));
    FGpFontPen.setJoinStyle(Qt::RoundJoin);
    FFontOutlineAdjusted = outline;
  }
  if (!FFontValid || hatch != FFontHatchAdjusted) {
    FGpFontBrush = ArgbColor(hatch);
    FFontHatchAdjusted = hatch;
  }
  FFontData = d;
  FFontValid = true;
}

QTransform TMapCanvasGdi::TextTransform(const TMapCoordF& P, float Rotation, float Proportion,
                                        float Skew) {
  const QPoint a = FPr->TransformR2W(P);
  QTransform t;
  t.translate(a.x(), a.y());
  t.rotate((static_cast<double>(FPr->Rotation()) + Rotation) * RadToDeg);
  return QTransform(Proportion, 0, -Skew, 1, 0, 0) * t;
}

QPainterPath TMapCanvasGdi::TextPath(const std::string& Text, double PixelHeight) {
  UpdateFont();
  QFont f(FGpFont);
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(PixelHeight))));
  QFontMetricsF fm(f);
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  path.addText(QPointF(0, fm.ascent()), f, QString::fromStdString(Text));
  return path;
}

std::vector<QPainterPath> TMapCanvasGdi::TextPathGroups(const QPainterPath& Path, const QTransform& Transform, const QPen& Pen) {
  // The smoothing rasterizer keeps each scan line's cells in a list it walks for every new cell,
  // so one path as wide as a window's line of outlined text costs it some 200 ms where its words
  // drawn one by one take some 10: the path goes in groups of outlines (a letter's outer and inner
  // ones always together) whose pixels cannot meet those of another group. Two groups lie apart
  // along the line by more than the pen reaches and two pixels, in device pixels under the
  // painter's transform, so each pixel is covered by one group alone and gets the colour the
  // whole path would give it (the fill and the stroke of a group go before the next group's).
  const int n = Path.elementCount();
  const QPen& pen = Pen;
  if (n < 256 || pen.joinStyle() == Qt::MiterJoin || pen.joinStyle() == Qt::SvgMiterJoin) {
    // Short texts gain nothing; mitres' spikes may reach further than the pen's width.
    return {Path};
  }
  const QTransform& t = Transform;
  // Two points of the path whose x are D apart lie at least D * apart pixels apart on the device,
  // whatever their y (the distance of the image of the x axis's unit from the line of the y axis's).
  const qreal yLength = std::hypot(t.m21(), t.m22());
  const qreal apart = yLength > 0 ? std::fabs(t.m11() * t.m22() - t.m12() * t.m21()) / yLength : 0;
  if (!(apart > 1e-6) || t.type() == QTransform::TxProject) return {Path};
  // The pen reaches half its width from the outline, a square cap's corner 0.71 of it: groups
  // apart by more than that on either side and two pixels of smoothed edge share no pixel.
  const qreal width = pen.widthF();
  const qreal gap = pen.style() == Qt::NoPen ? 2 / apart
                    : pen.isCosmetic() || width == 0 ? (1.5 * std::max<qreal>(1, width) + 2) / apart
                                                     : 1.5 * width + 2 / apart;

  struct TOutline {
    int From, To;       // its elements [From, To)
    qreal Left, Right;  // of its points and control points: a curve lies within their hull
  };
  std::vector<TOutline> outlines;
  for (int i = 0; i < n; ++i) {
    const QPainterPath::Element e = Path.elementAt(i);
    if (e.isMoveTo() || outlines.empty()) outlines.push_back({i, i, e.x, e.x});
    TOutline& o = outlines.back();
    o.To = i + 1;
    o.Left = std::min(o.Left, e.x);
    o.Right = std::max(o.Right, e.x);
  }
  std::vector<int> byLeft(outlines.size());
  for (std::size_t i = 0; i < byLeft.size(); ++i) byLeft[i] = static_cast<int>(i);
  std::sort(byLeft.begin(), byLeft.end(), [&](int x, int y) { return outlines[static_cast<std::size_t>(x)].Left < outlines[static_cast<std::size_t>(y)].Left; });
  std::vector<QPainterPath> groups;
  std::vector<int> group;
  const auto draw = [&] {
    if (group.empty()) return;
    std::sort(group.begin(), group.end());  // in the path's own order
    QPainterPath piece;
    piece.setFillRule(Path.fillRule());
    for (const int m : group) {
      const TOutline& o = outlines[static_cast<std::size_t>(m)];
      for (int i = o.From; i < o.To; ++i) {
        const QPainterPath::Element e = Path.elementAt(i);
        if (e.isMoveTo()) {
          piece.moveTo(e.x, e.y);
        } else if (e.isLineTo()) {
          piece.lineTo(e.x, e.y);
        } else if (e.isCurveTo() && i + 2 < o.To) {
          const QPainterPath::Element c2 = Path.elementAt(i + 1), end = Path.elementAt(i + 2);
          piece.cubicTo(e.x, e.y, c2.x, c2.y, end.x, end.y);
          i += 2;
        }
      }
    }
    groups.push_back(std::move(piece));
    group.clear();
  };
  qreal right = -std::numeric_limits<qreal>::infinity();
  for (const int k : byLeft) {
    const TOutline& o = outlines[static_cast<std::size_t>(k)];
    if (o.Left > right + gap) draw();
    group.push_back(k);
    right = std::max(right, o.Right);
  }
  draw();
  return groups;
}

void TMapCanvasGdi::DrawTextPath(QPainter& Painter, const QPainterPath& Path) {
  for (const QPainterPath& g : TextPathGroups(Path, Painter.combinedTransform(), Painter.pen())) Painter.drawPath(g);
}

bool TMapCanvasGdi::GlyphPictures(const QTransform& Frame) const {
  // The painter keeps the pictures of glyphs up to 64 pixels under the frame's stretch; larger
  // letters it fills as outlines, where its text and its glyph runs differ at the edges (letters
  // without smoothing).
  const double stretch =
      std::max(std::sqrt(std::fabs(Frame.determinant())),
               std::sqrt((Frame.m11() * Frame.m11() + Frame.m12() * Frame.m12() + Frame.m21() * Frame.m21() +
                          Frame.m22() * Frame.m22()) / 2));
  return FGpFont.pixelSize() * stretch < 56;
}

struct TMapCanvasGdi::TShapedFonts {
  std::vector<std::unique_ptr<TShapedFont>> Fonts;
};

void TMapCanvasGdi::SetShapedFonts(std::shared_ptr<TShapedFonts> Fonts) {
  FShapedFonts = std::move(Fonts);
  FShapedCur = nullptr;
  FLastShaped = nullptr;
}

TMapCanvasGdi::TShapedLine* TMapCanvasGdi::ShapedLine(const std::string& Text) {
  // Only the raster engine paints glyph runs as it paints text; other engines record the text.
  if (!FGraphics || !FGraphics->paintEngine() || FGraphics->paintEngine()->type() != QPaintEngine::Raster)
    return nullptr;
  // The painter lays lines, tabs and decorations out in its own way.
  if (FGpFont.underline() || FGpFont.strikeOut() || FGpFont.overline()) return nullptr;
  for (const char c : Text)
    if (static_cast<unsigned char>(c) < 0x20) return nullptr;
  if (!FShapedCur) {
    if (!FShapedFonts) FShapedFonts = std::make_shared<TShapedFonts>();
    auto& fonts = FShapedFonts->Fonts;
    for (const auto& f : fonts)
      if (f->Font == FGpFont) {
        FShapedCur = f.get();
        break;
      }
    if (!FShapedCur) {
      if (fonts.size() >= ShapedFontsKept) fonts.erase(fonts.begin());
      auto f = std::make_unique<TShapedFont>();
      f->Font = FGpFont;
      f->Face = QRawFont::fromFont(FGpFont);
      FShapedCur = f.get();
      fonts.push_back(std::move(f));
    }
  }
  auto& lines = FShapedCur->Lines;
  auto it = lines.find(Text);
  if (it == lines.end()) {
    // A line met for the first time goes to the painter as text: laying it out apart costs more
    // than the painter's own shaping, which pays only when the line comes again.
    if (lines.size() >= ShapedLinesKept) lines.clear();
    lines.emplace(Text, TShapedLine{});
    return nullptr;
  }
  TShapedLine& s = it->second;
  if (s.Shaped) return &s;
  s.Shaped = true;
  QTextLayout layout(QString::fromStdString(Text), FGpFont);
  // The painter's direction, as its text drawing has it.
  QTextOption option;
  option.setTextDirection(FGraphics->layoutDirection());
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  if (!line.isValid()) return &s;
  s.Runs = layout.glyphRuns();
  s.Offset = QPointF(0, FMetrics->ascent() - line.ascent());
  s.OwnFace = std::all_of(s.Runs.cbegin(), s.Runs.cend(),
                          [&](const QGlyphRun& r) { return r.rawFont() == FShapedCur->Face; });
  return &s;
}

void TMapCanvasGdi::DrawString(const TMapCoordF& P, float Rotation, float Proportion, float Skew,
                               const std::string& Text) {
  LayoutTextLines(this, P, Text, Rotation, Proportion, Skew,
                  [&](const TMapCoordF& Anchor, const std::string& Line) {
                    DrawStringInternal(Anchor, Line, Rotation, Proportion, Skew);
                  });
}

void TMapCanvasGdi::DrawStringInternal(const TMapCoordF& P, const std::string& Text,
                                       float Rotation, float Proportion, float Skew) {
  FLastShaped = nullptr;
  if (!FGraphics) return;
  UpdateFont();
  const double h = FPr->PixelSize(FFont.Height());
  const bool plainLetters = !(h < 4) && !(FFont.OutlineWidth().Size > 0);
  // The painter resolves a font anew at every setFont; the canvas's own painter, on which only
  // this routine sets fonts, is given the letters' font before the state is saved, so that it
  // keeps it from text to text. A caller's painter gets it inside, as its state is the caller's.
  if (plainLetters && FOwnGraphics && !FPainterFontSet) {
    FGraphics->setFont(FGpFont);
    FPainterFontSet = true;
  }
  FGraphics->save();
  const QTransform frame = TextTransform(P, Rotation, Proportion, Skew);
  FGraphics->setTransform(frame);
  if (h < 4) {
    // Letters this small cannot be read: a translucent bar shows where the text lies.
    TARGB c = FFont.OutlineWidth().Size != 0 ? FFont.OutlineColor() : FFont.FillingColor();
    c = (c & 0xFFFFFF) | 0x40000000u;
    QPen bar(ArgbColor(c), h);
    bar.setCapStyle(Qt::FlatCap);
    FGraphics->setPen(bar);
    FGraphics->drawLine(QPointF(0, 0), QPointF(StringWidth(Text), 0));
  } else if (FFont.OutlineWidth().Size > 0) {
    FGraphics->setPen(FGpFontPen);
    FGraphics->setBrush(FGpFontBrush);
    DrawTextPath(*FGraphics, TextPath(Text, h));
  } else if (TShapedLine* s = GlyphPictures(frame) ? ShapedLine(Text) : nullptr) {
    // The same pixels as the painter's text: the painter shapes the same way and places the
    // same glyphs at the same positions.
    FGraphics->setPen(FGpFontBrush);
    for (const QGlyphRun& r : s->Runs) FGraphics->drawGlyphRun(s->Offset, r);
    FLastShaped = s;
  } else {
    if (!FOwnGraphics) FGraphics->setFont(FGpFont);
    FGraphics->setPen(FGpFontBrush);
    FGraphics->drawText(QPointF(0, FMetrics->ascent()), QString::fromStdString(Text));
  }
  FGraphics->restore();
}

float TMapCanvasGdi::StringWidth(const std::string& Text) {
  UpdateFont();
  return static_cast<float>(FMetrics->horizontalAdvance(QString::fromStdString(Text)));
}

float TMapCanvasGdi::StringHeight(const std::string&) {
  UpdateFont();
  return static_cast<float>(FLineHeight);
}

float TMapCanvasGdi::StringAscent() {
  UpdateFont();
  double sum = FMetrics->ascent() + FMetrics->descent();
  return sum > 0 ? static_cast<float>(FMetrics->ascent() / sum) : 1.0f;
}

TDynCoordFArray TMapCanvasGdi::StringBoundPolygon(const TMapCoordF& P, float Rotation,
                                                  float Proportion, float Skew,
                                                  const std::string& Text) {
  std::vector<std::string> lines = SplitTextLines(Text);
  if (lines.empty()) lines.push_back("");
  const double n = static_cast<double>(lines.size());
  const double ps = FPr->OnePixelSize();
  double W = 0;
  for (const auto& l : lines) W = std::max(W, static_cast<double>(StringWidth(l)));
  W *= ps;
  const double s = StringHeight("M") * ps;
  const TJustification j = FFont.Justify();
  const double hx = j.Horz == jhCenter ? W / 2 : j.Horz == jhRight ? W : 0;
  double ty = 0;
  switch (j.Vert) {
    case jvTop: ty = n * s; break;
    case jvCenter: ty = n * s / 2; break;
    case jvBaseLine: ty = lines.size() == 1 ? s * (1 - StringAscent()) : n * s / 2; break;
    case jvBottom: ty = 0; break;
  }
  TTransformation t;
  t.Make(P, Proportion, 1, Skew, Rotation);
  return {t.T(hx - W, ty - n * s), t.T(hx, ty - n * s), t.T(hx, ty), t.T(hx - W, ty)};
}

// --- points and pictures -----------------------------------------------------------------------

namespace {

// The pixels of the picture the painter draws on, when setting a pixel to an opaque colour there
// is what the painter would do for a one-pixel pen: an image of 32-bit pixels (opaque colours
// are stored the same in all three such formats), no smoothing, transformation, clip, opacity
// or composition other than drawing over, and a device pixel ratio of 1. The pixels are the
// memory the painter itself writes to (taken without a detach, which would leave the painter
// on the old copy). Null otherwise.
std::uint32_t* GdiDirectPixels(QPainter& Painter, int& Width, int& Height, qsizetype& Stride) {
  if (!Painter.isActive() || !Painter.device() || Painter.device()->devType() != QInternal::Image) return nullptr;
  auto* img = static_cast<QImage*>(Painter.device());
  const QImage::Format f = img->format();
  if (f != QImage::Format_ARGB32_Premultiplied && f != QImage::Format_RGB32 && f != QImage::Format_ARGB32)
    return nullptr;
  if (img->devicePixelRatio() != 1.0 || Painter.testRenderHint(QPainter::Antialiasing) ||
      !Painter.combinedTransform().isIdentity() || Painter.hasClipping() ||
      Painter.compositionMode() != QPainter::CompositionMode_SourceOver || Painter.opacity() != 1.0)
    return nullptr;
  Width = img->width();
  Height = img->height();
  Stride = img->bytesPerLine() / 4;
  return const_cast<std::uint32_t*>(reinterpret_cast<const std::uint32_t*>(img->constBits()));
}

}  // namespace

void TMapCanvasGdi::DrawPoints(const TDynCoordFArray& Points, TARGB Color, TPointType PointType,
                               TPointSize PointSize, int DX, int DY) {
  if (!FGraphics) return;
  if (FMarkZoom != 1.0) {
    // Enlarged marks are shapes of their own, one by one.
    TMapCanvas::DrawPoints(Points, Color, PointType, PointSize, DX, DY);
    return;
  }
  const QColor c = ArgbColor(AdjustColor(Color));
  const int b = std::min<int>(PointSize, 9);
  int w = 0, h = 0;
  qsizetype stride = 0;
  std::uint32_t* pixels = c.alpha() == 255 ? GdiDirectPixels(*FGraphics, w, h, stride) : nullptr;
  const std::uint32_t value = c.rgba();
  // Larger marks become their pixels once: without smoothing, in an opaque colour, on a bitmap
  // with no transformation or clip of the painter every mark sets the same pixels around its
  // centre to the same colour (a pixel painted twice stays as it is), so the marks of all points
  // are one call of one-pixel points. Anything else (blending that would count a pixel twice,
  // smoothed edges, printers and recorded pictures that keep shapes) goes one by one.
  std::vector<QPoint> offsets;
  if (b == 0) {
    offsets.emplace_back(0, 0);
  } else if (c.alpha() == 255 && !FGraphics->testRenderHint(QPainter::Antialiasing) &&
             FGraphics->worldTransform().isIdentity() && !FGraphics->hasClipping() &&
             FGraphics->compositionMode() == QPainter::CompositionMode_SourceOver && FGraphics->device() &&
             FGraphics->device()->devType() == QInternal::Image) {
    const int side = 4 * b + 9, mid = 2 * b + 4;
    QImage stencil(side, side, QImage::Format_ARGB32_Premultiplied);
    stencil.fill(0u);
    {
      QPainter g(&stencil);
      GdiPointMark(g, mid, mid, b, PointType, QColor(Qt::black));
    }
    for (int y = 0; y < side; ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(stencil.constScanLine(y));
      for (int x = 0; x < side; ++x)
        if (qAlpha(line[x]) != 0) offsets.emplace_back(x - mid, y - mid);
    }
  } else {
    TMapCanvas::DrawPoints(Points, Color, PointType, PointSize, DX, DY);
    return;
  }
  if (b == 0) {
    // One-pixel points: projected a block at a time, then set straight in the picture's pixels
    // where the painter allows it, else handed on as QPointF (the raster engine's QPoint form
    // costs more per point than its QPointF form, and a whole coordinate lands on the same
    // pixel either way).
    constexpr std::size_t Block = 512;
    QPoint block[Block];
    if (pixels) {
      for (std::size_t from = 0; from < Points.size(); from += Block) {
        const std::size_t n = std::min(Block, Points.size() - from);
        FPr->TransformR2W(Points.data() + from, n, block);
        for (std::size_t i = 0; i < n; ++i) {
          const int x = block[i].x() + DX, y = block[i].y() + DY;
          // One unsigned comparison per axis is also false for a negative coordinate.
          if (static_cast<unsigned>(x) < static_cast<unsigned>(w) && static_cast<unsigned>(y) < static_cast<unsigned>(h))
            pixels[y * stride + x] = value;
        }
      }
      return;
    }
    FPointFBuf.resize(Points.size());
    for (std::size_t from = 0; from < Points.size(); from += Block) {
      const std::size_t n = std::min(Block, Points.size() - from);
      FPr->TransformR2W(Points.data() + from, n, block);
      QPointF* out = FPointFBuf.data() + from;
      for (std::size_t i = 0; i < n; ++i) out[i] = QPointF(block[i].x() + DX, block[i].y() + DY);
    }
    FGraphics->save();
    FGraphics->setRenderHint(QPainter::Antialiasing, false);
    FGraphics->setPen(QPen(c, 1));
    FGraphics->drawPoints(FPointFBuf.data(), static_cast<int>(FPointFBuf.size()));
    FGraphics->restore();
    return;
  }
  // All centres in one call of the projection.
  std::vector<QPoint>& centres = FPointBuf;
  centres.resize(Points.size());
  FPr->TransformR2W(Points.data(), Points.size(), centres.data());
  if (DX != 0 || DY != 0)
    for (QPoint& q : centres) q += QPoint(DX, DY);
  // The painter cuts a mark at the picture's edge differently (a corner pixel comes and goes):
  // marks that reach the edge are drawn one by one after the others.
  std::vector<QPoint> marked;
  std::vector<QPoint> edge;
  {
    const int reach = 2 * b + 4;
    const int dw = FGraphics->device()->width(), dh = FGraphics->device()->height();
    if (!pixels) marked.reserve(centres.size() * offsets.size());
    for (const QPoint& q : centres) {
      const int x = q.x(), y = q.y();
      if (x < reach || y < reach || x >= dw - reach || y >= dh - reach) {
        edge.emplace_back(x, y);
        continue;
      }
      if (pixels) {
        // Inside the picture by the reach of the mark: every pixel of it is there.
        std::uint32_t* at = pixels + y * stride + x;
        for (const QPoint& o : offsets) at[o.y() * stride + o.x()] = value;
      } else {
        for (const QPoint& o : offsets) marked.emplace_back(x + o.x(), y + o.y());
      }
    }
  }
  if (!pixels) {
    // A one-pixel pen without smoothing sets exactly the pixels a 1 × 1 filling of each would.
    FGraphics->save();
    FGraphics->setRenderHint(QPainter::Antialiasing, false);
    FGraphics->setPen(QPen(c, 1));
    // Whole pixels handed on as QPointF, as above.
    FPointFBuf.resize(marked.size());
    for (std::size_t i = 0; i < marked.size(); ++i) FPointFBuf[i] = QPointF(marked[i].x(), marked[i].y());
    FGraphics->drawPoints(FPointFBuf.data(), static_cast<int>(FPointFBuf.size()));
    FGraphics->restore();
  }
  for (const QPoint& e : edge) GdiPointMark(*FGraphics, e.x(), e.y(), b, PointType, c);
}

void TMapCanvasGdi::DrawPoint(const TMapCoordF& P, TARGB Color, TPointType PointType,
                              TPointSize PointSize, int DX, int DY) {
  if (!FGraphics) return;
  QPoint p = FPr->TransformR2W(P);
  const int x = p.x() + DX, y = p.y() + DY;
  const QColor c = ArgbColor(AdjustColor(Color));
  const int b = std::min<int>(PointSize, 9);
  if (FMarkZoom != 1.0) {
    if (b == 0)
      FGraphics->fillRect(QRectF(x + 0.5 - FMarkZoom / 2, y + 0.5 - FMarkZoom / 2, FMarkZoom, FMarkZoom), c);
    else
      GdiPointMarkZoomed(*FGraphics, x, y, b, FMarkZoom, PointType, c);
    return;
  }
  if (b == 0) {
    FGraphics->fillRect(QRect(x, y, 1, 1), c);
    return;
  }
  GdiPointMark(*FGraphics, x, y, b, PointType, c);
}

void TMapCanvasGdi::DrawImage(const Ref<IPicture>& Picture, const TMapCoordF& P1,
                              const TMapCoordF& P2, const TMapCoordF& P3, TARGB MonoColor,
                              float Brightness, float Contrast, float Gamma, std::uint8_t Alpha) {
  Ref<IGdiPicture> gdi;
  if (!Picture || !Supports(Picture, gdi) || gdi->Image().isNull()) return;
  if (FSaturated) {
    Alpha = Alpha > 32 ? 255 : 0;
    MonoColor = (MonoColor & 0xFFFFFF) | ((MonoColor >> 24) < 33 ? 0u : 0xFF000000u);
  }
  if (Alpha == 0) return;
  double m[5][5] = {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0},
                    {0, 0, 0, 0, 1}};
  const bool mono = MonoColor != 0xFFFFFFFF;
  if (mono) {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) m[r][c] = 0.33;
    m[4][0] = ColorRed(MonoColor) / 255.0;
    m[4][1] = ColorGreen(MonoColor) / 255.0;
    m[4][2] = ColorBlue(MonoColor) / 255.0;
  }
  for (int i = 0; i < 3; ++i) m[i][i] += Contrast;
  const double shift = std::min(1.0, std::max(-1.0, static_cast<double>(Brightness) - Contrast / 2.0)) + 0.0001;
  for (int c = 0; c < 3; ++c) m[3][c] += shift;
  const double gammaExp = Gamma > 0 ? 1.0 / Gamma : 1.0;
  // The alpha scale goes to the painter's opacity; the rest of the matrix only when it changes
  // a pixel (the added 0.0001 never does).
  const bool plain = !mono && Contrast == 0 && std::fabs(shift) < 0.5 / 255 && gammaExp == 1.0;
  if (plain)
    DrawImageInternal(gdi->Image(), P1, P2, P3, Alpha / 255.0);
  else
    DrawImageInternal(ApplyColorMatrix(gdi->Image(), m, gammaExp), P1, P2, P3, Alpha / 255.0);
}

void TMapCanvasGdi::DrawImageInternal(const QImage& Image, const TMapCoordF& P1,
                                      const TMapCoordF& P2, const TMapCoordF& P3, double Opacity) {
  if (!FGraphics || Image.isNull()) return;
  const QPointF a = FPr->TransformR2W(P1), b = FPr->TransformR2W(P2), c = FPr->TransformR2W(P3);
  const double w = Image.width(), h = Image.height();
  QTransform t((b.x() - a.x()) / w, (b.y() - a.y()) / w, (c.x() - a.x()) / h, (c.y() - a.y()) / h,
               a.x(), a.y());
  FGraphics->save();
  FGraphics->setTransform(t);
  FGraphics->setOpacity(Opacity);
  FGraphics->drawImage(QPointF(0, 0), Image);
  FGraphics->restore();
}

void TMapCanvasGdi::DrawImage(const Ref<IPicture>& Picture, const TMapCoordF& S) {
  Ref<IGdiPicture> gdi;
  if (!FGraphics || !Picture || !Supports(Picture, gdi) || gdi->Image().isNull()) return;
  QPoint p = FPr->TransformR2W(S);
  FGraphics->drawImage(QPoint(p.x() - gdi->Width() / 2, p.y() - gdi->Height() / 2), gdi->Image());
}

bool TMapCanvasGdi::TestIdent(const TMapRectF& Rect) {
  if (!FAssocBmp || FAssocBmp->isNull()) return false;
  QPoint a = FPr->TransformR2W(Rect.P1), b = FPr->TransformR2W(Rect.P2);
  const int x1 = std::max(0, std::min(a.x(), b.x())), x2 = std::min(FAssocBmp->width() - 1, std::max(a.x(), b.x()));
  const int y1 = std::max(0, std::min(a.y(), b.y())), y2 = std::min(FAssocBmp->height() - 1, std::max(a.y(), b.y()));
  const bool argb32 = FAssocBmp->depth() == 32;
  for (int y = y1; y <= y2; ++y) {
    if (!argb32) {
      for (int x = x1; x <= x2; ++x)
        if (qAlpha(FAssocBmp->pixel(x, y)) != 0) return true;
      continue;
    }
    const QRgb* row = reinterpret_cast<const QRgb*>(FAssocBmp->constScanLine(y));
    for (int x = x1; x <= x2; ++x)
      if (qAlpha(row[x]) != 0) return true;
  }
  return false;
}

}  // namespace korvi
