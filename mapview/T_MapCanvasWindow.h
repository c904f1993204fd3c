#pragma once
// TMapCanvasWindow: the canvas through which a map window and the overview map are painted. It
// paints like the painting canvas into the window's map bitmap and, in the same pass, paints
// every object a second time into a parallel identification bitmap, in an opaque colour that
// encodes the object's entry in the owner's quick-info table (drawn without antialiasing, so a
// single pixel tells which object lies under it); for a map window on the screen it hands the
// outlines of the drawn geometry to the snap manager; on request it marks vertices.
//
// Layers and objects bracket each object with ObjectBegin (or ObjectErase) and ObjectEnd, user
// definitions with CustomBegin and CustomEnd, vertex marking with VerticesBegin and VerticesEnd.
// Nothing drawn outside such a bracket marks an object in the identification bitmap.

#include <functional>
#include <vector>

#include <QRectF>

#include "base/T_SharedRecords.h"
#include "mapview/I_MapServices.h"
#include "mapview/T_MapCanvasGdi.h"

namespace korvi {

// TTarget and TTargetID (what a canvas paints for) are the base library's shared records.
using TWinID = int;

// Stores the object in the owner's quick-info table and gives its index (0 and up), or a
// negative value when it is not stored.
using TAddQuickProc = std::function<int(const TSnapInfo& Info)>;

struct TVertices {
  bool Draw = false;
  TPointType Symbol = ptRect;
  TPointSize Size = ps1;
  TARGB Color = 0;
};

// The identification colour of quick-info entry Index, and back: -1 for "no object".
inline TARGB IdentColor(int Index) { return 0xFF000000u + ((static_cast<TARGB>(Index) + 1) & 0xFFFFFFu); }
inline int IdentIndex(TARGB Pixel) { return static_cast<int>(Pixel & 0xFFFFFFu) - 1; }

class IMapCanvasWindow : public virtual IMapCanvas {
public:
  IMapCanvasWindow* AsWindow() override { return this; }
  virtual void ObjectBegin(TLayerType Layer, const std::string& TableName, const TGrfIdt& Idt,
                           const TMapCoordF& Origin) = 0;
  virtual void ObjectEnd() = 0;
  virtual void ObjectErase(TLayerType Layer, const std::string& TableName, const TGrfIdt& Idt) = 0;
  virtual void CustomBegin(std::uint8_t Kind) = 0;
  virtual void CustomEnd() = 0;
  virtual void SnapPoint(const TMapCoordI& Point) = 0;
  virtual void Flush() = 0;
  virtual void VerticesBegin(TPointType Symbol, TPointSize Size, TARGB Color) = 0;
  virtual void VerticesEnd() = 0;
  // Labels placed automatically must not cover one another: a label asks for its box in window
  // pixels and gets it when no label placed before in this drawing covers it (the box is then
  // kept). A box lower than MinLabelPixels gets no room either: letters that small are specks on
  // the screen, not text. A canvas that keeps no labels always has room.
  static constexpr double MinLabelPixels = 4.0;
  virtual bool LabelRoom(const QRectF&) { return true; }
};

class TIdentQueue;

class TMapCanvasWindow : public TMapCanvasGdi, public virtual IMapCanvasWindow {
public:
  static constexpr int MaxDefDepth = 6;

  // Bmp and Ident: the owner's bitmaps of one size, 32-bit ARGB; they must outlive the canvas.
  // SnapMgr and IdentMgr may be empty (no snapping, every object offered to the table).
  TMapCanvasWindow(TTargetID TargetId, QImage& Bmp, QImage& Ident, TAddQuickProc AddQuick,
                   Ref<ISnapMgr> SnapMgr = nullptr, Ref<IIdentMgr> IdentMgr = nullptr);
  ~TMapCanvasWindow() override;

  void ObjectBegin(TLayerType Layer, const std::string& TableName, const TGrfIdt& Idt,
                   const TMapCoordF& Origin) override;
  void ObjectEnd() override;
  void ObjectErase(TLayerType Layer, const std::string& TableName, const TGrfIdt& Idt) override;
  // A seventh level is refused with a log line; its CustomEnd is then ignored as well.
  void CustomBegin(std::uint8_t Kind) override;
  void CustomEnd() override;
  void SnapPoint(const TMapCoordI& Point) override;
  // Everything drawn so far is in the identification bitmap when it returns.
  void Flush() override;
  void VerticesBegin(TPointType Symbol, TPointSize Size, TARGB Color) override;
  void VerticesEnd() override { FVertices.Draw = false; }
  bool LabelRoom(const QRectF& Box) override;

  using TMapCanvasGdi::DrawLine;
  void DrawLine(const TDynCoordFArray& Line) override;
  void DrawLine(const TDynCoordIArray& Line) override;
  void DrawPolygon(const TDynCoordFArray& Line) override;
  using TMapCanvasGdi::FillPolygons;
  void FillPolygons(const TLines& Lines) override;
  // The painting canvas paints circles straight; here they also mark the identification bitmap.
  void DrawCircle(const TMapCoordF& Origin, double Radius) override;
  void FillCircle(const TMapCoordF& Origin, double Radius) override;
  void DrawStringInternal(const TMapCoordF& P, const std::string& Text, float Rotation,
                          float Proportion, float Skew) override;
  void DrawImageInternal(const QImage& Image, const TMapCoordF& P1, const TMapCoordF& P2,
                         const TMapCoordF& P3, double Opacity) override;

  TARGB InfoColor() const { return FInfoColor; }
  int DefCount() const { return FDefCount; }

  // A drawing that has posted this many shapes for the identification bitmap hands the rest of
  // them to a thread that paints them beside the map's own painting (a negative value: never).
  static int IdentThreadFrom() { return GIdentThreadFrom; }
  static void SetIdentThreadFrom(int Shapes) { GIdentThreadFrom = Shapes; }

private:
  bool IdentActive() const { return FBegin && FInfoColor != 0x00FFFFFFu; }
  bool SnapPermitted();
  void Outline(const TDynCoordFArray& Line, bool AutoClose);
  void SetInfoColor(TARGB Color);
  // The identification of the line just painted (its points in FLC).
  void IdentStroke(bool Closed);
  // Whether the identification letters can be the map's shaped glyphs in the face without
  // smoothing (the map painted them from glyph pictures).
  bool IdentFromShaped(TShapedLine& Line);

  bool FBegin = false;
  std::uint8_t FDef[MaxDefDepth + 1] = {};
  int FDefCount = 0;
  int FRefusedDefs = 0;
  TTargetID FTargetId;
  TARGB FInfoColor = 0x00FFFFFF;
  std::unique_ptr<QPainter> FIdentGraphics;
  // The colour of FInfoColor for the identification painter, made on demand.
  const QColor& IdentBrush() {
    if (FIdentBrushOf != FInfoColor) {
      FIdentBrush = QColor::fromRgba(FInfoColor);
      FIdentBrushOf = FInfoColor;
    }
    return FIdentBrush;
  }
  QColor FIdentBrush{Qt::black};
  TARGB FIdentBrushOf = 0xFF000000u;
  QPen FIdentPen{Qt::NoPen};
  // Paints the identification bitmap, at once or on its thread.
  std::unique_ptr<TIdentQueue> FIdentQ;
  QPolygon FRingPoints;
  std::vector<int> FRingStarts;
  // The entry of the object being begun, reused from object to object (its table name keeps its
  // memory).
  TSnapInfo FBeginInfo;
  // The canvas font without smoothing, for the letters of the identification bitmap.
  QFont FIdentFontSource, FIdentFont;
  TAddQuickProc FAddQuick;
  TVertices FVertices;
  Ref<ISnapMgr> FSnapMgr;
  Ref<IIdentMgr> FIdentMgr;
  // The boxes of the labels this drawing placed.
  std::vector<QRectF> FLabels;
  inline static int GIdentThreadFrom = 256;
};

}  // namespace korvi
