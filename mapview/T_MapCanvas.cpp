#include "mapview/T_MapCanvas.h"

#include "base/R_Curves.h"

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

TDynCoordFArray TMapCanvas::ArcPoints(const TMapCoordF& Origin, double AxisB, double AxisA,
                                      double Rotation, double StartAngle, double EndAngle,
                                      int Density) {
  return ArcCoords(Origin, AxisB, AxisA, Rotation, StartAngle, EndAngle, FPr->OnePixelSize(),
                   Density);
}

TDynCoordFArray TMapCanvas::EllipsePoints(const TMapCoordF& Origin, double AxisB, double AxisA,
                                          double Rotation, double StartAngle, double EndAngle,
                                          int Density) {
  TDynCoordFArray r = ArcPoints(Origin, AxisB, AxisA, Rotation, StartAngle, EndAngle, Density);
  if (r.size() >= 3 && r.front() != r.back()) r.push_back(r.front());
  return r;
}

void TMapCanvas::DrawArc(const TMapCoordF& Origin, double AxisB, double AxisA, double Rotation,
                         double StartAngle, double EndAngle, int Density) {
  DrawLine(ArcPoints(Origin, AxisB, AxisA, Rotation, StartAngle, EndAngle, Density));
}

void TMapCanvas::DrawEllipse(const TMapCoordF& Origin, double AxisB, double AxisA, double Rotation,
                             double StartAngle, double EndAngle, int Density) {
  DrawPolygon(EllipsePoints(Origin, AxisB, AxisA, Rotation, StartAngle, EndAngle, Density));
}

void TMapCanvas::FillEllipse(const TMapCoordF& Origin, double AxisB, double AxisA, double Rotation,
                             double StartAngle, double EndAngle, int Density) {
  FillPolygon(EllipsePoints(Origin, AxisB, AxisA, Rotation, StartAngle, EndAngle, Density));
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
