#pragma once
// The map canvas: everything that draws map content takes geometry in map coordinates, projects
// it through the canvas's own projection and renders it with the canvas's current pen, brush and
// font. TMapCanvas is the abstract base of every canvas (the painting canvas on QPainter, the
// outline canvas, the recording canvas and the map window canvas); drawing code holds a canvas
// only as IMapCanvas. The base turns the composite calls (two-point lines, line sets, integer
// coordinates, circles, arcs, ellipses, pictures) into the few primitives each canvas implements,
// and holds the colour rules for output (conflict with the background, saturation, monochrome).

#include <string>

#include "base/T_Coord.h"
#include "mapview/I_Picture.h"
#include "mapview/T_MapProjection.h"
#include "mapview/T_MapTypes.h"

namespace korvi {

struct TMCPenData {
  TMCDashStyle DashStyle = dsSolid;
  TMapSize Width;
  TARGB Color = 0;
  TMCLineCapStyle StartCap = lcNone;
  TMCLineCapZoom StartCapZoom;
  TMcLineCapShift StartCapShift = lcsInner;
  TMCLineCapStyle EndCap = lcNone;
  TMCLineCapZoom EndCapZoom;
  TMcLineCapShift EndCapShift = lcsInner;
  TMCDashCapStyle DashCap = dcFlat;
};

struct TMCBrushData {
  TMCHatchStyle HatchStyle = hsSolid;
  TMapSize SizeY;
  TMapSize SizeX;
  TMapSize MoveY;
  TMapSize MoveX;
  float Angle = 0;
  TARGB FgColor = 0;
  TARGB BgColor = 0;
};

struct TMCFontData {
  std::string Name;
  TMapSize Height;
  TMapFontStyles FontStyles = 0;
  TJustification Justify;
  TARGB OutlineColor = 0;
  TMapSize OutlineWidth;
  TARGB HatchColor = 0;  // the filling of the letters (FillingColor)
};

// Pen, brush and font belong to their canvas: the pointers handed out stay valid while the
// canvas lives. Every writer only stores its value; canvases notice changes when they draw.
class IMCPen {
public:
  virtual ~IMCPen() = default;
  virtual const TMCPenData& Data() const = 0;
  virtual void SetData(const TMCPenData& Value) = 0;
  virtual TMCDashStyle DashStyle() const = 0;
  virtual void SetDashStyle(TMCDashStyle Value) = 0;
  virtual TMapSize Width() const = 0;
  virtual void SetWidth(const TMapSize& Value) = 0;
  virtual TARGB Color() const = 0;
  virtual void SetColor(TARGB Value) = 0;
  virtual TMCDashCapStyle DashCap() const = 0;
  virtual void SetDashCap(TMCDashCapStyle Value) = 0;
  virtual TMCLineCapStyle StartCap() const = 0;
  virtual void SetStartCap(TMCLineCapStyle Value) = 0;
  virtual TMCLineCapStyle EndCap() const = 0;
  virtual void SetEndCap(TMCLineCapStyle Value) = 0;
  virtual TMcLineCapShift EndCapShift() const = 0;
  virtual TMCLineCapZoom EndCapZoom() const = 0;
  virtual TMcLineCapShift StartCapShift() const = 0;
  virtual TMCLineCapZoom StartCapZoom() const = 0;
  virtual void SetEndCapShift(TMcLineCapShift Value) = 0;
  virtual void SetEndCapZoom(TMCLineCapZoom Value) = 0;
  virtual void SetStartCapShift(TMcLineCapShift Value) = 0;
  virtual void SetStartCapZoom(TMCLineCapZoom Value) = 0;
  virtual void Assign(TMCDashStyle aDashStyle, const TMapSize& aWidth, TARGB aColor,
                      TMCLineCapStyle aStartCap, TMCLineCapWidth aStartCapWidth,
                      TMCLineCapHeight aStartCapHeight, TMcLineCapShift aStartCapShift,
                      TMCLineCapStyle aEndCap, TMCLineCapWidth aEndCapWidth,
                      TMCLineCapHeight aEndCapHeight, TMcLineCapShift aEndCapShift,
                      TMCDashCapStyle aDashCap) = 0;
};

class IMCBrush {
public:
  virtual ~IMCBrush() = default;
  virtual const TMCBrushData& Data() const = 0;
  virtual void SetData(const TMCBrushData& Value) = 0;
  virtual TMCHatchStyle HatchStyle() const = 0;
  virtual void SetHatchStyle(TMCHatchStyle Value) = 0;
  virtual TMapSize SizeY() const = 0;
  virtual void SetSizeY(const TMapSize& Value) = 0;
  virtual TMapSize SizeX() const = 0;
  virtual void SetSizeX(const TMapSize& Value) = 0;
  virtual TMapSize MoveY() const = 0;
  virtual void SetMoveY(const TMapSize& Value) = 0;
  virtual TMapSize MoveX() const = 0;
  virtual void SetMoveX(const TMapSize& Value) = 0;
  virtual float Angle() const = 0;
  virtual void SetAngle(float Value) = 0;
  virtual TARGB FgColor() const = 0;
  virtual void SetFgColor(TARGB Value) = 0;
  virtual TARGB BgColor() const = 0;
  virtual void SetBgColor(TARGB Value) = 0;
  virtual void Assign(TMCHatchStyle aHatchStyle, const TMapSize& aSizeY, const TMapSize& aSizeX,
                      const TMapSize& aMoveY, const TMapSize& aMoveX, float aAngle,
                      TARGB aFgColor, TARGB aBgColor) = 0;
  // A solid filling of that colour over a transparent background.
  virtual void AssignSolid(TARGB aFgColor) = 0;
};

class IMCFont {
public:
  virtual ~IMCFont() = default;
  virtual const TMCFontData& Data() const = 0;
  virtual void SetData(const TMCFontData& Value) = 0;
  virtual std::string Name() const = 0;
  virtual TARGB FillingColor() const = 0;
  virtual TMapFontStyles FontStyles() const = 0;
  virtual TMapSize Height() const = 0;
  virtual TJustification Justify() const = 0;
  virtual TARGB OutlineColor() const = 0;
  virtual TMapSize OutlineWidth() const = 0;
  virtual void SetName(const std::string& Value) = 0;
  virtual void SetFillingColor(TARGB Value) = 0;
  virtual void SetFontStyles(TMapFontStyles Value) = 0;
  virtual void SetHeight(const TMapSize& Value) = 0;
  virtual void SetJustify(TJustification Value) = 0;
  virtual void SetOutlineColor(TARGB Value) = 0;
  virtual void SetOutlineWidth(const TMapSize& Value) = 0;
  virtual void Assign(const std::string& aName, const TMapSize& aHeight, TMapFontStyles aFontStyles,
                      TJustification aJustification, const TMapSize& aOutlineWidth,
                      TARGB aOutlineColor, TARGB aFillingColor) = 0;
  // Without an outline: width 0 m, colour transparent white.
  virtual void Assign(const std::string& aName, const TMapSize& aHeight, TMapFontStyles aFontStyles,
                      TJustification aJustification, TARGB aFillingColor) = 0;
};

class IMapCanvasWindow;

class IMapCanvas : public virtual IInterface {
public:
  virtual Ref<IMapProjection> Projection() = 0;
  // The map window's side of this canvas (its identification bitmap, snap outlines, labels'
  // room), none on any other canvas. Every object drawn asks it: a cross-cast to it that fails
  // cost more than the rest of the object's frame.
  virtual IMapCanvasWindow* AsWindow() { return nullptr; }
  virtual IMCFont* GetFont() = 0;
  virtual IMCBrush* GetBrush() = 0;
  virtual IMCPen* GetPen() = 0;
  virtual TARGB BkColor() = 0;
  virtual bool TestIdent(const TMapRectF& Rect) = 0;
  virtual bool Saturated() = 0;
  virtual TARGB ErrorColor() = 0;
  virtual TARGB ConflictColor() = 0;
  virtual bool Monochrome() = 0;
  virtual bool ResolveConflict() = 0;
  virtual void SetBkColor(TARGB Value) = 0;
  virtual void SetSaturated(bool Value) = 0;
  virtual void SetErrorColor(TARGB Value) = 0;
  virtual void SetConflictColor(TARGB Value) = 0;
  virtual void SetMonochrome(bool Value) = 0;
  virtual void SetResolveConflict(bool Value) = 0;
  virtual TRenderQuality Quality() = 0;
  virtual void SetQuality(TRenderQuality Value) = 0;
  virtual double PixelZoom() = 0;
  virtual void SetPixelZoom(double Value) = 0;
  virtual double PointZoom() = 0;
  virtual void SetPointZoom(double Value) = 0;
  virtual bool IsRasterCanvas() = 0;
  virtual void Clear() = 0;
  virtual void Clear(TARGB Color) = 0;
  virtual void ClipArea(const TLines& Area) = 0;
  virtual void ClipRestore() = 0;
  virtual void DrawLine(const TMapCoordF& P1, const TMapCoordF& P2) = 0;
  virtual void DrawLine(const TDynCoordFArray& Line) = 0;
  virtual void DrawLine(const TDynCoordIArray& Line) = 0;
  virtual void DrawLines(const TLines& Lines) = 0;
  virtual void DrawPolygon(const TDynCoordFArray& Line) = 0;
  virtual void DrawPolygons(const TLines& Lines) = 0;
  virtual void FillPolygon(const TDynCoordFArray& Line) = 0;
  virtual void FillPolygon(const TDynCoordIArray& Line) = 0;
  virtual void FillPolygons(const TLines& Lines) = 0;
  virtual void FillPolygons(const TLinesI& Lines) = 0;
  virtual void DrawCircle(const TMapCoordF& Origin, double Radius) = 0;
  virtual void FillCircle(const TMapCoordF& Origin, double Radius) = 0;
  virtual void DrawArc(const TMapCoordF& Origin, double AxisB, double AxisA, double Rotation,
                       double StartAngle, double EndAngle, int Density) = 0;
  virtual void DrawEllipse(const TMapCoordF& Origin, double AxisB, double AxisA, double Rotation,
                           double StartAngle, double EndAngle, int Density) = 0;
  virtual void FillEllipse(const TMapCoordF& Origin, double AxisB, double AxisA, double Rotation,
                           double StartAngle, double EndAngle, int Density) = 0;
  virtual void DrawString(const TMapCoordF& P, float Rotation, float Proportion, float Skew,
                          const std::string& Text) = 0;
  virtual TDynCoordFArray StringBoundPolygon(const TMapCoordF& P, float Rotation,
                                             float Proportion, float Skew,
                                             const std::string& Text) = 0;
  virtual float StringWidth(const std::string& Text) = 0;
  virtual float StringHeight(const std::string& Text) = 0;
  virtual float StringAscent() = 0;
  virtual void DrawPoint(const TMapCoordF& P, TARGB Color, TPointType PointType,
                         TPointSize PointSize, int DX, int DY) = 0;
  virtual void DrawPoints(const TDynCoordFArray& Points, TARGB Color, TPointType PointType,
                          TPointSize PointSize, int DX, int DY) = 0;
  virtual void DrawPicture(const Ref<IPicture>& Picture, const TMapCoordF& Origin, double Width,
                           double Height, double Skew, double Rotation, TARGB MonoColor,
                           float Brightness, float Contrast, float Gamma,
                           std::uint8_t Alpha) = 0;
  virtual void DrawImage(const Ref<IPicture>& Picture, const TMapCoordF& P1,
                         const TMapCoordF& P2, const TMapCoordF& P3, TARGB MonoColor,
                         float Brightness, float Contrast, float Gamma, std::uint8_t Alpha) = 0;
  virtual void DrawImage(const Ref<IPicture>& Picture, const TMapCoordF& S) = 0;
};

class TMapCanvas;

class TMCPen : public IMCPen {
public:
  explicit TMCPen(TMapCanvas* Parent) : FParent(Parent) {}
  const TMCPenData& Data() const override { return FData; }
  void SetData(const TMCPenData& Value) override { FData = Value; }
  TMCDashStyle DashStyle() const override { return FData.DashStyle; }
  void SetDashStyle(TMCDashStyle Value) override { FData.DashStyle = Value; }
  TMapSize Width() const override { return FData.Width; }
  void SetWidth(const TMapSize& Value) override { FData.Width = Value; }
  TARGB Color() const override { return FData.Color; }
  void SetColor(TARGB Value) override { FData.Color = Value; }
  TMCDashCapStyle DashCap() const override { return FData.DashCap; }
  void SetDashCap(TMCDashCapStyle Value) override { FData.DashCap = Value; }
  TMCLineCapStyle StartCap() const override { return FData.StartCap; }
  void SetStartCap(TMCLineCapStyle Value) override { FData.StartCap = Value; }
  TMCLineCapStyle EndCap() const override { return FData.EndCap; }
  void SetEndCap(TMCLineCapStyle Value) override { FData.EndCap = Value; }
  TMcLineCapShift EndCapShift() const override { return FData.EndCapShift; }
  TMCLineCapZoom EndCapZoom() const override { return FData.EndCapZoom; }
  TMcLineCapShift StartCapShift() const override { return FData.StartCapShift; }
  TMCLineCapZoom StartCapZoom() const override { return FData.StartCapZoom; }
  void SetEndCapShift(TMcLineCapShift Value) override { FData.EndCapShift = Value; }
  void SetEndCapZoom(TMCLineCapZoom Value) override { FData.EndCapZoom = Value; }
  void SetStartCapShift(TMcLineCapShift Value) override { FData.StartCapShift = Value; }
  void SetStartCapZoom(TMCLineCapZoom Value) override { FData.StartCapZoom = Value; }
  void Assign(TMCDashStyle aDashStyle, const TMapSize& aWidth, TARGB aColor,
              TMCLineCapStyle aStartCap, TMCLineCapWidth aStartCapWidth,
              TMCLineCapHeight aStartCapHeight, TMcLineCapShift aStartCapShift,
              TMCLineCapStyle aEndCap, TMCLineCapWidth aEndCapWidth,
              TMCLineCapHeight aEndCapHeight, TMcLineCapShift aEndCapShift,
              TMCDashCapStyle aDashCap) override;

private:
  TMCPenData FData;
  TMapCanvas* FParent;
};

class TMCBrush : public IMCBrush {
public:
  explicit TMCBrush(TMapCanvas* Parent) : FParent(Parent) {}
  const TMCBrushData& Data() const override { return FData; }
  void SetData(const TMCBrushData& Value) override { FData = Value; }
  TMCHatchStyle HatchStyle() const override { return FData.HatchStyle; }
  void SetHatchStyle(TMCHatchStyle Value) override { FData.HatchStyle = Value; }
  TMapSize SizeY() const override { return FData.SizeY; }
  void SetSizeY(const TMapSize& Value) override { FData.SizeY = Value; }
  TMapSize SizeX() const override { return FData.SizeX; }
  void SetSizeX(const TMapSize& Value) override { FData.SizeX = Value; }
  TMapSize MoveY() const override { return FData.MoveY; }
  void SetMoveY(const TMapSize& Value) override { FData.MoveY = Value; }
  TMapSize MoveX() const override { return FData.MoveX; }
  void SetMoveX(const TMapSize& Value) override { FData.MoveX = Value; }
  float Angle() const override { return FData.Angle; }
  void SetAngle(float Value) override { FData.Angle = Value; }
  TARGB FgColor() const override { return FData.FgColor; }
  void SetFgColor(TARGB Value) override { FData.FgColor = Value; }
  TARGB BgColor() const override { return FData.BgColor; }
  void SetBgColor(TARGB Value) override { FData.BgColor = Value; }
  void Assign(TMCHatchStyle aHatchStyle, const TMapSize& aSizeY, const TMapSize& aSizeX,
              const TMapSize& aMoveY, const TMapSize& aMoveX, float aAngle, TARGB aFgColor,
              TARGB aBgColor) override;
  void AssignSolid(TARGB aFgColor) override;

private:
  TMCBrushData FData;
  TMapCanvas* FParent;
};

class TMCFont : public IMCFont {
public:
  explicit TMCFont(TMapCanvas* Parent) : FParent(Parent) {}
  const TMCFontData& Data() const override { return FData; }
  void SetData(const TMCFontData& Value) override { FData = Value; }
  std::string Name() const override { return FData.Name; }
  TARGB FillingColor() const override { return FData.HatchColor; }
  TMapFontStyles FontStyles() const override { return FData.FontStyles; }
  TMapSize Height() const override { return FData.Height; }
  TJustification Justify() const override { return FData.Justify; }
  TARGB OutlineColor() const override { return FData.OutlineColor; }
  TMapSize OutlineWidth() const override { return FData.OutlineWidth; }
  void SetName(const std::string& Value) override { FData.Name = Value; }
  void SetFillingColor(TARGB Value) override { FData.HatchColor = Value; }
  void SetFontStyles(TMapFontStyles Value) override { FData.FontStyles = Value; }
  void SetHeight(const TMapSize& Value) override { FData.Height = Value; }
  void SetJustify(TJustification Value) override { FData.Justify = Value; }
  void SetOutlineColor(TARGB Value) override { FData.OutlineColor = Value; }
  void SetOutlineWidth(const TMapSize& Value) override { FData.OutlineWidth = Value; }
  void Assign(const std::string& aName, const TMapSize& aHeight, TMapFontStyles aFontStyles,
              TJustification aJustification, const TMapSize& aOutlineWidth, TARGB aOutlineColor,
              TARGB aFillingColor) override;
  void Assign(const std::string& aName, const TMapSize& aHeight, TMapFontStyles aFontStyles,
              TJustification aJustification, TARGB aFillingColor) override;

private:
  TMCFontData FData;
  TMapCanvas* FParent;
};

class TMapCanvas : public virtual IMapCanvas, public virtual TInterfacedObject {
public:
  TMapCanvas(int ClientWidth, int ClientHeight);
  ~TMapCanvas() override;
  TMapCanvas(const TMapCanvas&) = delete;
  TMapCanvas& operator=(const TMapCanvas&) = delete;

  Ref<IMapProjection> Projection() override { return FPr; }
  IMCFont* GetFont() override { return &FFont; }
  IMCBrush* GetBrush() override { return &FBrush; }
  IMCPen* GetPen() override { return &FPen; }
  TARGB BkColor() override { return FBkColor; }
  bool Saturated() override { return FSaturated; }
  TARGB ErrorColor() override { return FErrorColor; }
  TARGB ConflictColor() override { return FConflictColor; }
  bool Monochrome() override { return FMonochrome; }
  bool ResolveConflict() override { return FResolveConflict; }
  void SetBkColor(TARGB Value) override { PutBkColor(Value); }
  void SetSaturated(bool Value) override { PutSaturated(Value); }
  void SetErrorColor(TARGB Value) override { PutErrorColor(Value); }
  void SetConflictColor(TARGB Value) override { PutConflictColor(Value); }
  void SetMonochrome(bool Value) override { PutMonochrome(Value); }
  void SetResolveConflict(bool Value) override { PutResolveConflict(Value); }
  TRenderQuality Quality() override { return FQuality; }
  void SetQuality(TRenderQuality Value) override { PutQuality(Value); }
  double PixelZoom() override { return FPixelZoom; }
  void SetPixelZoom(double Value) override { PutPixelZoom(Value); }
  double PointZoom() override { return FPointZoom; }
  void SetPointZoom(double Value) override { PutPointZoom(Value); }

  bool IsRasterCanvas() override { return false; }
  // Background, saturation and monochrome rules, in this order, for pen, point and font colours.
  virtual TARGB AdjustColor(TARGB Color);
  // Pixels on the client; sizes in points and pixels grow by their zoom factors.
  virtual double SizeToPixels(const TMapSize& Size);

  void Clear() override { Clear(FBkColor); }
  void Clear(TARGB) override {}
  void ClipArea(const TLines&) override {}
  void ClipRestore() override {}
  void DrawLine(const TMapCoordF& P1, const TMapCoordF& P2) override;
  void DrawLine(const TDynCoordFArray& Line) override = 0;
  void DrawLine(const TDynCoordIArray& Line) override;
  void DrawLines(const TLines& Lines) override;
  void DrawPolygon(const TDynCoordFArray& Line) override = 0;
  void DrawPolygons(const TLines& Lines) override;
  void FillPolygon(const TDynCoordFArray& Line) override;
  void FillPolygon(const TDynCoordIArray& Line) override;
  void FillPolygons(const TLines& Lines) override = 0;
  void FillPolygons(const TLinesI& Lines) override;
  void DrawCircle(const TMapCoordF& Origin, double Radius) override;
  void FillCircle(const TMapCoordF& Origin, double Radius) override;
  void DrawArc(const TMapCoordF& Origin, double AxisB, double AxisA, double Rotation,
               double StartAngle, double EndAngle, int Density) override;
  void DrawEllipse(const TMapCoordF& Origin, double AxisB, double AxisA, double Rotation,
                   double StartAngle, double EndAngle, int Density) override;
  void FillEllipse(const TMapCoordF& Origin, double AxisB, double AxisA, double Rotation,
                   double StartAngle, double EndAngle, int Density) override;
  void DrawString(const TMapCoordF& P, float Rotation, float Proportion, float Skew,
                  const std::string& Text) override = 0;
  TDynCoordFArray StringBoundPolygon(const TMapCoordF&, float, float, float,
                                     const std::string&) override {
    return {};
  }
  float StringWidth(const std::string&) override { return 0; }
  float StringHeight(const std::string&) override { return 0; }
  float StringAscent() override { return 1; }
  void DrawPoint(const TMapCoordF&, TARGB, TPointType, TPointSize, int, int) override {}
  void DrawPoints(const TDynCoordFArray& Points, TARGB Color, TPointType PointType,
                  TPointSize PointSize, int DX, int DY) override;
  void DrawPicture(const Ref<IPicture>& Picture, const TMapCoordF& Origin, double Width,
                   double Height, double Skew, double Rotation, TARGB MonoColor,
                   float Brightness, float Contrast, float Gamma, std::uint8_t Alpha) override;
  void DrawImage(const Ref<IPicture>& Picture, const TMapCoordF& P1, const TMapCoordF& P2,
                 const TMapCoordF& P3, TARGB MonoColor, float Brightness, float Contrast,
                 float Gamma, std::uint8_t Alpha) override = 0;
  void DrawImage(const Ref<IPicture>& Picture, const TMapCoordF& S) override = 0;
  bool TestIdent(const TMapRectF&) override { return false; }

  // Points of the arc and of the closed ellipse as the composite calls draw them.
  TDynCoordFArray ArcPoints(const TMapCoordF& Origin, double AxisB, double AxisA,
                            double Rotation, double StartAngle, double EndAngle, int Density);
  TDynCoordFArray EllipsePoints(const TMapCoordF& Origin, double AxisB, double AxisA,
                                double Rotation, double StartAngle, double EndAngle, int Density);

protected:
  virtual void PutBkColor(TARGB Value) { FBkColor = Value; }
  virtual void PutSaturated(bool Value) { FSaturated = Value; }
  virtual void PutErrorColor(TARGB Value) { FErrorColor = Value; }
  virtual void PutConflictColor(TARGB Value) { FConflictColor = Value; }
  virtual void PutMonochrome(bool Value) { FMonochrome = Value; }
  virtual void PutResolveConflict(bool Value) { FResolveConflict = Value; }
  virtual void PutQuality(TRenderQuality Value) { FQuality = Value; }
  virtual void PutPixelZoom(double Value) { FPixelZoom = Value; }
  virtual void PutPointZoom(double Value) { FPointZoom = Value; }
  // Shares another projection instead of the canvas's own.
  void ReplaceProjection(const Ref<IMapProjection>& Projection) { FPr = Projection; }

  TARGB FBkColor = 0xFFFFFFFF;
  TARGB FErrorColor = 0xFFFF0000;
  TARGB FConflictColor = 0xFFFFFFFF;
  bool FResolveConflict = false;
  bool FMonochrome = false;
  bool FSaturated = false;
  double FPixelZoom = 1.0;
  double FPointZoom = 1.0;
  TRenderQuality FQuality = rqStandard;
  Ref<IMapProjection> FPr;
  TMCPen FPen;
  TMCBrush FBrush;
  TMCFont FFont;

private:
  // An arc's points less its centre: the two terms of each coordinate as the point of the
  // ellipse adds them to the centre, so that adding a centre gives the very numbers of ArcCoords.
  // The trees of one definition at one scale share their crowns' shape and differ in the centre.
  struct TArcShape {
    double AxisB, AxisA, Rotation, StartAngle, EndAngle, PixelSize;
    int Density;
    std::vector<double> Terms;  // Y1, Y2, X1, X2 for every point
  };
  // The points of the arc into Out, from a kept shape where one matches.
  void ArcPointsInto(const TMapCoordF& Origin, double AxisB, double AxisA, double Rotation, double StartAngle,
                     double EndAngle, int Density, TDynCoordFArray& Out);
  // Out closed as EllipsePoints closes it.
  void EllipsePointsInto(const TMapCoordF& Origin, double AxisB, double AxisA, double Rotation, double StartAngle,
                         double EndAngle, int Density, TDynCoordFArray& Out);

  // The one ring of FillPolygon as an area, kept from call to call; a filling that fills
  // another polygon on the way (FFillBusy) gets a list of its own.
  TLines FFillRing;
  bool FFillBusy = false;
  // A few shapes, replaced in turn: a map has a handful of crown sizes at a scale.
  std::vector<TArcShape> FArcShapes;
  std::size_t FArcNext = 0;
  // The points of the arc being drawn; an arc drawn while they are in use (the vertices of an
  // outline drawn as circles) gets points of its own.
  TDynCoordFArray FArcLine;
  bool FArcBusy = false;
};

}  // namespace korvi
