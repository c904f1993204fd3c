#include "mapview/T_MapCanvas.h"

#include <algorithm>
#include <cmath>

#include "base/R_Curves.h"
#include "base/R_Geom.h"

namespace korvi {

void TMCPen::Assign(TMCDashStyle aDashStyle, const TMapSize& aWidth, TARGB aColor,
                    TMCLineCapStyle aStartCap, TMCLineCapWidth aStartCapWidth,
                    TMCLineCapHeight aStartCapHeight, TMcLineCapShift aStartCapShift,
                    TMCLineCapStyle aEndCap, TMCLineCapWidth aEndCapWidth,
                    TMCLineCapHeight aEndCapHeight, TMcLineCapShift aEndCapShift,
                    TMCDashCapStyle aDashCap) {
  FData.DashStyle = aDashStyle;
  FData.Width = aWidth;
  FData.Color = aColor;
  FData.StartCap = aStartCap;
  FData.StartCapZoom = TMCLineCapZoom{aStartCapWidth, aStartCapHeight};
  FData.StartCapShift = aStartCapShift;
  FData.EndCap = aEndCap;
  FData.EndCapZoom = TMCLineCapZoom{aEndCapWidth, aEndCapHeight};
  FData.EndCapShift = aEndCapShift;
  FData.DashCap = aDashCap;
}

void TMCBrush::Assign(TMCHatchStyle aHatchStyle, const TMapSize& aSizeY, const TMapSize& aSizeX,
                      const TMapSize& aMoveY, const TMapSize& aMoveX, float aAngle,
                      TARGB aFgColor, TARGB aBgColor) {
  FData.HatchStyle = aHatchStyle;
  FData.SizeY = aSizeY;
  FData.SizeX = aSizeX;
  FData.MoveY = aMoveY;
  FData.MoveX = aMoveX;
  FData.Angle = aAngle;
  FData.FgColor = aFgColor;
  FData.BgColor = aBgColor;
}

void TMCBrush::AssignSolid(TARGB aFgColor) {
  Assign(hsSolid, TMapSize{0, muMeter}, TMapSize{0, muMeter}, TMapSize{0, muMeter},
         TMapSize{0, muMeter}, 0, aFgColor, 0x00FFFFFF);
}

void TMCFont::Assign(const std::string& aName, const TMapSize& aHeight, TMapFontStyles aFontStyles,
                     TJustification aJustification, const TMapSize& aOutlineWidth,
                     TARGB aOutlineColor, TARGB aFillingColor) {
  FData.Name = aName;
  FData.Height = aHeight;
  FData.FontStyles = aFontStyles;
  FData.Justify = aJustification;
  FData.OutlineWidth = aOutlineWidth;
  FData.OutlineColor = aOutlineColor;
  FData.HatchColor = aFillingColor;
}

void TMCFont::Assign(const std::string& aName, const TMapSize& aHeight, TMapFontStyles aFontStyles,
                     TJustification aJustification, TARGB aFillingColor) {
  Assign(aName, aHeight, aFontStyles, aJustification, TMapSize{0, muMeter}, 0x00FFFFFF,
         aFillingColor);
}

TMapCanvas::TMapCanvas(int ClientWidth, int ClientHeight)
    : FPr(MakeRef<TMapProjection>(ClientWidth, ClientHeight)),
      FPen(this),
      FBrush(this),
      FFont(this) {}

TMapCanvas::~TMapCanvas() = default;

TARGB TMapCanvas::AdjustColor(TARGB Color) {
  TARGB c = Color;
  if (FResolveConflict && (c & 0xFFFFFF) == (FBkColor & 0xFFFFFF))
    c = (FConflictColor & 0xFFFFFF) | (c & 0xFF000000u);
  if (FSaturated) c = (c & 0xFFFFFF) | ((c >> 24) > 32 ? 0xFF000000u : 0u);
  if (FMonochrome) {
    if ((c & 0xFFFFFF) == (FBkColor & 0xFFFFFF))
      c = FBkColor;
    else if ((c >> 24) > 32)
      c = 0xFF000000u;
    else
      c = 0x00FFFFFFu;
  }
  return c;
}

double TMapCanvas::SizeToPixels(const TMapSize& Size) {
  double result = FPr->PixelSize(Size);
  if (Size.Units == muPoint) result *= FPointZoom;
  if (Size.Units == muPixel) result *= FPixelZoom;
  return result;
}

void TMapCanvas::DrawLine(const TMapCoordF& P1, const TMapCoordF& P2) {
  DrawLine(TDynCoordFArray{P1, P2});
}

void TMapCanvas::DrawLine(const TDynCoordIArray& Line) {
  TDynCoordFArray l;
  l.reserve(Line.size());
  for (const auto& p : Line) l.push_back(TMapCoordF{p.Y / 1000.0, p.X / 1000.0});
  DrawLine(l);
}

void TMapCanvas::DrawLines(const TLines& Lines) {
  for (const auto& l : Lines) DrawLine(l);
}

void TMapCanvas::DrawPolygons(const TLines& Lines) {
  for (const auto& l : Lines) DrawPolygon(l);
}

void TMapCanvas::FillPolygon(const TDynCoordFArray& Line) {
  if (Line.size() <= 2) return;
  if (FFillBusy) {
    FillPolygons(TLines{Line});
    return;
  }
  struct TBusy {
    bool& B;
    ~TBusy() { B = false; }
  } busy{FFillBusy = true};
  FFillRing.resize(1);
  FFillRing[0].assign(Line.begin(), Line.end());
  FillPolygons(FFillRing);
}

void TMapCanvas::FillPolygon(const TDynCoordIArray& Line) {
  if (Line.size() > 2) FillPolygons(TLinesI{Line});
}

void TMapCanvas::FillPolygons(const TLinesI& Lines) {
  TLines ls;
  ls.reserve(Lines.size());
  for (const auto& l : Lines) {
    TDynCoordFArray f;
    f.reserve(l.size());
    for (const auto& p : l) f.push_back(TMapCoordF{p.Y / 1000.0, p.X / 1000.0});
    ls.push_back(std::move(f));
  }
  FillPolygons(ls);
}

void TMapCanvas::DrawCircle(const TMapCoordF& Origin, double Radius) {
  DrawArc(Origin, Radius, Radius, 0, 0, 0, 0);
}

void TMapCanvas::FillCircle(const TMapCoordF& Origin, double Radius) {
  FillEllipse(Origin, Radius, Radius, 0, 0, 0, 0);
}

void TMapCanvas::ArcPointsInto(const TMapCoordF& Origin, double AxisB, double AxisA, double Rotation,
                               double StartAngle, double EndAngle, int Density, TDynCoordFArray& Out) {
  const double px = FPr->OnePixelSize();
  const TArcShape* shape = nullptr;
  for (const TArcShape& a : FArcShapes)
    if (a.AxisB == AxisB && a.AxisA == AxisA && a.Rotation == Rotation && a.StartAngle == StartAngle &&
        a.EndAngle == EndAngle && a.PixelSize == px && a.Density == Density) {
      shape = &a;
      break;
    }
  if (!shape) {
    // The steps of ArcCoords, each point's terms kept apart.
    double s = NormalizeAngle(StartAngle), e = NormalizeAngle(EndAngle);
    if (std::fabs(s) < 0.0001 && std::fabs(e) < 0.0001) {
      s = 0;
      e = TwoPi;
    }
    if (s >= e) e += TwoPi;
    int count = Density == 0 ? ArcSegmentCountForPixel(AxisB, AxisA, px) : Density;
    count = std::clamp(count, 6, 3600);
    int n = static_cast<int>(std::nearbyint(count * (e - s) / TwoPi));
    if (n < 3) n = 2;
    const double sr = std::sin(Rotation), cr = std::cos(Rotation);
    constexpr std::size_t Kept = 8;
    TArcShape* slot;
    if (FArcShapes.size() < Kept) {
      slot = &FArcShapes.emplace_back();
    } else {
      slot = &FArcShapes[FArcNext];
      FArcNext = (FArcNext + 1) % Kept;
    }
    TArcShape& a = *slot;
    a = TArcShape{AxisB, AxisA, Rotation, StartAngle, EndAngle, px, Density, {}};
    a.Terms.resize(static_cast<std::size_t>(n) * 4);
    for (int i = 0; i < n; ++i) {
      const double t = s + (e - s) * i / (n - 1);
      const double ct = std::cos(t), st = std::sin(t);
      double* k = &a.Terms[static_cast<std::size_t>(i) * 4];
      k[0] = sr * AxisA * ct;
      k[1] = cr * AxisB * st;
      k[2] = cr * AxisA * ct;
      k[3] = sr * AxisB * st;
    }
    shape = &a;
  }
  const std::size_t n = shape->Terms.size() / 4;
  Out.resize(n);
  const double* k = shape->Terms.data();
  for (std::size_t i = 0; i < n; ++i, k += 4) Out[i] = TMapCoordF{Origin.Y + k[0] + k[1], Origin.X + k[2] - k[3]};
}

void TMapCanvas::EllipsePointsInto(const TMapCoordF& Origin, double AxisB, double AxisA, double Rotation,
                                   double StartAngle, double EndAngle, int Density, TDynCoordFArray& Out) {
  ArcPointsInto(Origin, AxisB, AxisA, Rotation, StartAngle, EndAngle, Density, Out);
  if (Out.size() >= 3 && Out.front() != Out.back()) Out.push_back(Out.front());
}

TDynCoordFArray TMapCanvas::ArcPoints(const TMapCoordF& Origin, double AxisB, double AxisA,
                                      double Rotation, double StartAngle, double EndAngle,
                                      int Density) {
  TDynCoordFArray r;
  ArcPointsInto(Origin, AxisB, AxisA, Rotation, StartAngle, EndAngle, Density, r);
  return r;
}

TDynCoordFArray TMapCanvas::EllipsePoints(const TMapCoordF& Origin, double AxisB, double AxisA,
                                          double Rotation, double StartAngle, double EndAngle,
                                          int Density) {
  TDynCoordFArray r;
  EllipsePointsInto(Origin, AxisB, AxisA, Rotation, StartAngle, EndAngle, Density, r);
  return r;
}

namespace {
// The canvas's own buffer of arc points, or a list of its own while the buffer is in use.
struct TArcBuffer {
  TDynCoordFArray Own;
  TDynCoordFArray& Line;
  bool* Busy;
  TArcBuffer(TDynCoordFArray& Kept, bool& KeptBusy) : Line(KeptBusy ? Own : Kept), Busy(KeptBusy ? nullptr : &KeptBusy) {
    if (Busy) *Busy = true;
  }
  ~TArcBuffer() {
    if (Busy) *Busy = false;
  }
  TArcBuffer(const TArcBuffer&) = delete;
  TArcBuffer& operator=(const TArcBuffer&) = delete;
};
}  // namespace

void TMapCanvas::DrawArc(const TMapCoordF& Origin, double AxisB, double AxisA, double Rotation,
                         double StartAngle, double EndAngle, int Density) {
  TArcBuffer b(FArcLine, FArcBusy);
  ArcPointsInto(Origin, AxisB, AxisA, Rotation, StartAngle, EndAngle, Density, b.Line);
  DrawLine(b.Line);
}

void TMapCanvas::DrawEllipse(const TMapCoordF& Origin, double AxisB, double AxisA, double Rotation,
                             double StartAngle, double EndAngle, int Density) {
  TArcBuffer b(FArcLine, FArcBusy);
  EllipsePointsInto(Origin, AxisB, AxisA, Rotation, StartAngle, EndAngle, Density, b.Line);
  DrawPolygon(b.Line);
}

void TMapCanvas::FillEllipse(const TMapCoordF& Origin, double AxisB, double AxisA, double Rotation,
                             double StartAngle, double EndAngle, int Density) {
  TArcBuffer b(FArcLine, FArcBusy);
  EllipsePointsInto(Origin, AxisB, AxisA, Rotation, StartAngle, EndAngle, Density, b.Line);
  FillPolygon(b.Line);
}

void TMapCanvas::DrawPoints(const TDynCoordFArray& Points, TARGB Color, TPointType PointType,
                            TPointSize PointSize, int DX, int DY) {
  for (const auto& p : Points) DrawPoint(p, Color, PointType, PointSize, DX, DY);
}

void TMapCanvas::DrawPicture(const Ref<IPicture>& Picture, const TMapCoordF& Origin, double Width,
                             double Height, double Skew, double Rotation, TARGB MonoColor,
                             float Brightness, float Contrast, float Gamma, std::uint8_t Alpha) {
  TTransformation t;
  t.Make(Origin, Width, Height, Skew, Rotation);
  // The unit square centred at 0: upper left, upper right and lower left corner on the client.
  TMapCoordF p1 = t.T(0.5, -0.5), p2 = t.T(-0.5, -0.5), p3 = t.T(0.5, 0.5);
  DrawImage(Picture, p1, p2, p3, MonoColor, Brightness, Contrast, Gamma, Alpha);
}

}  // namespace korvi
