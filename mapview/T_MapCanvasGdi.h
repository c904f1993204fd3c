#pragma once
// TMapCanvasGdi: the map canvas that really paints, with QPainter, onto a bitmap (QImage), a
// window, a printer or a recorded picture (QPicture, the metafile of this system). It serves the
// screen (through the map window canvas, which derives from it), printing and previews, exports
// to pictures, samples in dialogs and the identification test of objects.
//
// Geometry arrives in map coordinates and is projected to whole pixels before it is painted.
// Plain solid pens are QPainter's own pens; dashes (the dash pattern table), the dash caps, the
// nineteen line caps and the hatches are our own geometry, so that every surface paints them
// alike and the recording canvas can turn them into the same objects.

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QLine>
#include <QPainterPath>
#include <QPen>
#include <QPolygon>
#include <QRawFont>
#include <QTransform>

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "mapview/T_MapCanvas.h"

class QImage;
class QPainter;
class QPaintDevice;
class QPicture;

namespace korvi {

// QColor of an ARGB value.
inline QColor ArgbColor(TARGB C) { return QColor::fromRgba(C); }

// The cap path of a line cap in cap units: x across the line, y along it pointing away from the
// line beyond its end; "polygon" figures closed, "lines" open. Zoom and shift are applied.
QPainterPath LineCapPath(TMCLineCapStyle Cap, TMCLineCapZoom Zoom, TMcLineCapShift Shift);

class TMapCanvasGdi : public TMapCanvas {
public:
  // On a bitmap (CreateFromBitmap): the client is the bitmap's size; the bitmap stays the
  // caller's and must outlive the canvas; TestIdent scans it.
  explicit TMapCanvasGdi(QImage& Bmp);
  // On any paint device (a widget, a printer, a QPicture standing for a metafile), Width ×
  // Height pixels.
  TMapCanvasGdi(QPaintDevice* Device, int Width, int Height);
  // On a painter that stays the caller's (CreateFromGraphics).
  TMapCanvasGdi(QPainter* Painter, int Width, int Height);
  // On a painter that stays the caller's, sharing the given projection.
  TMapCanvasGdi(QPainter* Painter, const Ref<IMapProjection>& Projection);
  // On a recorded picture: Round(Width) × Round(Height).
  static Ref<TMapCanvasGdi> CreateFromMetafile(QPicture& Emf, double Width, double Height);
  ~TMapCanvasGdi() override;

  bool IsRasterCanvas() override { return true; }
  void Clear() override { TMapCanvas::Clear(); }
  // Fills the client with Color; a new picture begins, so the stamps of the last one go.
  void Clear(TARGB Color) override;
  // The rings kept for their stamps, the bytes of the stamps painted, and the rings painted from
  // a stamp since the canvas was made.
  std::size_t StampCount() const { return FStamps.size(); }
  std::size_t StampBytes() const { return FStampBytes; }
  std::size_t StampedRings() const { return FStampedRings; }
  void ClipArea(const TLines& Area) override;
  void ClipRestore() override;
  using TMapCanvas::DrawLine;
  void DrawLine(const TDynCoordFArray& Line) override;
  void DrawLine(const TDynCoordIArray& Line) override;
  void DrawPolygon(const TDynCoordFArray& Line) override;
  using TMapCanvas::FillPolygons;
  void FillPolygons(const TLines& Lines) override;
  void DrawCircle(const TMapCoordF& Origin, double Radius) override;
  void FillCircle(const TMapCoordF& Origin, double Radius) override;
  // The ellipse as the base canvas draws it, its ring painted from a stamp where it may be (see
  // PaintStamped).
  void DrawEllipse(const TMapCoordF& Origin, double AxisB, double AxisA, double Rotation,
                   double StartAngle, double EndAngle, int Density) override;
  void FillEllipse(const TMapCoordF& Origin, double AxisB, double AxisA, double Rotation,
                   double StartAngle, double EndAngle, int Density) override;
  void DrawString(const TMapCoordF& P, float Rotation, float Proportion, float Skew,
                  const std::string& Text) override;
  TDynCoordFArray StringBoundPolygon(const TMapCoordF& P, float Rotation, float Proportion,
                                     float Skew, const std::string& Text) override;
  float StringWidth(const std::string& Text) override;
  float StringHeight(const std::string& Text) override;
  float StringAscent() override;
  void DrawPoint(const TMapCoordF& P, TARGB Color, TPointType PointType, TPointSize PointSize,
                 int DX, int DY) override;
  // Points of one pixel in one call of the painter (a grid has hundreds of thousands of them);
  // larger marks one by one.
  void DrawPoints(const TDynCoordFArray& Points, TARGB Color, TPointType PointType, TPointSize PointSize, int DX,
                  int DY) override;
  // The device pixels a screen pixel of a point mark takes (1 on the screen): a printer at 600 dpi
  // gives 600 / 96, so that a mark measures on paper the millimetres it measures on the screen.
  void SetMarkZoom(double Value) { FMarkZoom = Value > 0 ? Value : 1.0; }
  double MarkZoom() const { return FMarkZoom; }
  using TMapCanvas::DrawImage;
  void DrawImage(const Ref<IPicture>& Picture, const TMapCoordF& P1, const TMapCoordF& P2,
                 const TMapCoordF& P3, TARGB MonoColor, float Brightness, float Contrast,
                 float Gamma, std::uint8_t Alpha) override;
  void DrawImage(const Ref<IPicture>& Picture, const TMapCoordF& S) override;
  bool TestIdent(const TMapRectF& Rect) override;

  // One line of text anchored at P (the top left of its line box before turning).
  virtual void DrawStringInternal(const TMapCoordF& P, const std::string& Text, float Rotation,
                                  float Proportion, float Skew);
  // The image onto the parallelogram of its upper left, upper right and lower left corners.
  virtual void DrawImageInternal(const QImage& Image, const TMapCoordF& P1, const TMapCoordF& P2,
                                 const TMapCoordF& P3, double Opacity);

  QPainter* Graphics() { return FGraphics; }
  // The depth of the clip stack.
  int ClipDepth() const { return static_cast<int>(FClip.size()); }
  // The pen as applied at the last stroke: width in pixels, the QPainter pen and the dash
  // pattern in pen widths (empty for a solid pen).
  const QPen& CurrentPen() { UpdatePen(); return FGPPen; }
  const QFont& CurrentFont() { UpdateFont(); return FGpFont; }

  // The lines of text the canvas shaped, by font (see ShapedLine). A canvas makes its own at its
  // first text; a canvas that paints the same kind of surface anew (a map window's next redraw)
  // takes its predecessor's, so that the labels it paints again are not shaped again. Used on
  // one thread only.
  struct TShapedFonts;
  // Null until the canvas shaped a line.
  const std::shared_ptr<TShapedFonts>& ShapedFonts() const { return FShapedFonts; }
  void SetShapedFonts(std::shared_ptr<TShapedFonts> Fonts);

protected:
  void PutQuality(TRenderQuality Value) override;

  // Projects into the reused point buffer.
  const QPolygon& Project(const TDynCoordFArray& Line);
  const QPolygon& ProjectI(const TDynCoordIArray& Line);
  // Strokes the pixel points with the canvas pen (dashes, dash caps, line caps) in Color on the
  // painter; Closed adds the closing side and leaves out the line caps.
  void StrokePoints(QPainter& Painter, const QPolygon& Points, bool Closed, const QColor& Color);
  // The path of a text line in its own frame (anchor at 0, 0), for the outlined letters.
  QPainterPath TextPath(const std::string& Text, double PixelHeight);
  // Draws Path (a text's outlines) with the painter's pen and brush as drawPath does, in the
  // groups of TextPathGroups: the same pixels, without the painter's cost of one wide path.
  static void DrawTextPath(QPainter& Painter, const QPainterPath& Path);
  // Path's outlines in groups whose pixels, stroked with Pen under Transform and filled, never
  // meet another group's (a letter's outlines stay together); a short path is one group.
  static std::vector<QPainterPath> TextPathGroups(const QPainterPath& Path, const QTransform& Transform, const QPen& Pen);
  // The text frame on the client: anchor, turning, proportion and skew.
  QTransform TextTransform(const TMapCoordF& P, float Rotation, float Proportion, float Skew);
  // The current pen and font objects, rebuilt when their data changed.
  void UpdatePen();
  void UpdateFont();
  // The joined rings of an area as one path for the even-odd filling, in pixels.
  QPainterPath AreaPath(const TLines& Lines);
  // Paints the closed ring Points with Pen and Brush on the canvas's own bitmap from a stamp, as
  // drawPolygon would: true when it did, false when the caller paints it itself. The crowns of
  // trees of one definition at one scale are rings of the same pixel offsets at many places,
  // and the smoothed stroke and filling of such a ring are the same pixels wherever it lies:
  // the rasterizer's coverage moves with the ring by whole pixels, and a
  // stamp painted on a transparent bitmap holds the colour times the coverage, which the
  // painter's blending lays over the pixels below with the very arithmetic of the direct
  // painting. A ring met once is painted directly (most rings of a map are met once: a stamp
  // costs a painter of its own), at its second use in a picture it paints its stamp, and from
  // then on the stamp is blended. Only on
  // a bitmap in the painter's premultiplied format, smoothed, unclipped, untransformed, opaque
  // painting in SourceOver, with solid pens wider than a pixel (the painter's one-pixel lines
  // blend the pixel two segments share twice) and solid brushes, a stamp of at most 96 pixels
  // a side; only while FStamping (inside DrawEllipse and FillEllipse).
  bool PaintStamped(QPainter& Painter, const QPolygon& Points, const QPen& Pen, const QBrush& Brush,
                    Qt::FillRule Rule);
  bool FStamping = false;

  // One line of text shaped in the canvas font. Shaping is the dearest part of painting letters
  // and a map repeats its labels (numbers, kinds, street names), so a line is shaped once while
  // the canvas lives and its glyphs go to the painter as they stand.
  struct TShapedLine {
    // Laid out (a line is laid out on its second use; see ShapedLine).
    bool Shaped = false;
    QList<QGlyphRun> Runs;
    // Where the runs are drawn in the text frame: the baseline at the font's ascent.
    QPointF Offset;
    // Every run is in the canvas font's own face (no letter taken from a fallback font).
    bool OwnFace = false;
    // The identification bitmap's form: 0 not decided yet, 1 the same glyphs at the same places
    // in the face without smoothing, -1 its letters are shaped in that font anew.
    int IdentState = 0;
  };
  // The shaped line of Text in the current font, or null when the letters go to the painter as
  // text: the line's first use, not a raster surface (a printer or a recorded picture keeps text as text), underlined
  // or struck-out letters, control characters.
  TShapedLine* ShapedLine(const std::string& Text);
  // Whether letters of the current font under the text frame are painted from the painter's
  // glyph pictures: only there do shaped lines give the pixels of the painter's text.
  bool GlyphPictures(const QTransform& Frame) const;
  // The line the last DrawStringInternal painted from its glyphs (so from glyph pictures), null
  // when it painted otherwise.
  TShapedLine* FLastShaped = nullptr;

  QPainter* FGraphics = nullptr;
  double FMarkZoom = 1.0;
  QImage* FAssocBmp = nullptr;
  QPolygon FLC;
  // The line whose points the last Project left in FLC, while it lives; null after another
  // projection into FLC. Only a caller that keeps the line alive from the projection on may
  // compare it (a freed line's place may come back as another line's).
  const TMapCoordF* FLCFrom = nullptr;
  std::size_t FLCCount = 0;
  // The vertices of the last ProjectI in metres, kept for the next call.
  TDynCoordFArray FLF;
  // The centres of the last DrawPoints, kept for the next call.
  std::vector<QPoint> FPointBuf;
  std::vector<QPointF> FPointFBuf;
  // The cut pieces of a hatch's lattice lines, kept from area to area.
  std::vector<std::pair<double, double>> FHatchParts;
  std::vector<QLine> FHatchLines;
  QPen FGPPen;
  TMCPenData FPenData;
  bool FPenValid = false;
  // FGPPen's colour: FPenData's as the colour rules made it.
  TARGB FPenAdjusted = 0;
  // The pens of the current shape in the colours met since it was set, by the adjusted colour.
  std::unordered_map<TARGB, QPen> FPenColours;
  // In front of FPenColours, a slot per few colours holding the pen of the last of them looked up
  // (null: none): a layer drawing its levels in turn changes colour at nearly every line, and
  // the hash table's division and walk cost more than the rest of the change on our side.
  struct TPenSlot {
    TARGB Colour = 0;
    const QPen* Pen = nullptr;
  };
  std::array<TPenSlot, 256> FPenSlots{};
  // Empties FPenColours and its slots.
  void ForgetPenColours();
  // The current pen in another colour, kept in FPenColours.
  const QPen& PenInColour(TARGB Adjusted);
  // Pixel sizes of metres, points and pixels when the pen and font were last built: a new scale
  // or zoom rebuilds their widths and heights.
  double FPenSizeKey[3] = {0, 0, 0};
  double FFontSizeKey[3] = {0, 0, 0};
  bool SizeKeyChanged(double (&Key)[3]);
  QPainterPath FStartCapPath, FEndCapPath;
  // A dashed line's points as floats, one dash's points and the dashes of the line as one path,
  // kept from line to line.
  TDynCoordFArray FDashLine;
  QPolygonF FDashPoints;
  QPainterPath FDashPath;
  QFont FGpFont;
  // FGpFont is the font of the canvas's own painter (only the letters set fonts on it).
  bool FPainterFontSet = false;
  // Metrics of FGpFont and the height of "M", kept with the font.
  std::unique_ptr<QFontMetricsF> FMetrics;
  double FLineHeight = 0;
  TMCFontData FFontData;
  // FGpFontPen's and FGpFontBrush's colours: FFontData's outline and filling as the colour rules
  // made them.
  TARGB FFontOutlineAdjusted = 0, FFontHatchAdjusted = 0;
  bool FFontValid = false;
  QPen FGpFontPen;
  QColor FGpFontBrush;
  int FClientWidth = 0;
  int FClientHeight = 0;

private:
  void Init();
  // The shaped lines of one font; a few fonts are kept, as layers alternate their labels' fonts.
  struct TShapedFont {
    QFont Font;
    QRawFont Face;
    std::unordered_map<std::string, TShapedLine> Lines;
  };
  static constexpr std::size_t ShapedFontsKept = 8, ShapedLinesKept = 4096;
  std::shared_ptr<TShapedFonts> FShapedFonts;
  // The entry of FGpFont, found again after the font is rebuilt.
  TShapedFont* FShapedCur = nullptr;
  std::unique_ptr<QPainter> FOwnGraphics;
  struct TClipEntry {
    bool HadClip = false;
    QPainterPath Saved;
    bool HasArea = false;
  };
  std::vector<TClipEntry> FClip;
  // A ring's stamp by its key (the fill rule, the pen, the brush and the points less the
  // stamp's corner), null while the ring was met once.
  std::unordered_map<std::string, QImage> FStamps;
  // At most this many rings and bytes of stamps are kept; beyond, they start anew.
  static constexpr std::size_t StampsKept = 4096, StampBytesKept = 8 << 20;
  std::size_t FStampBytes = 0;
  std::string FStampKey;
  // A symbol's ring: larger shapes are seldom repeated and their stamps would be large.
  static constexpr int MaxSide = 96;
  // Where stamps are painted, with its painter.
  QImage FStampScratch;
  std::unique_ptr<QPainter> FStampPainter;
  void ForgetStamps();
  std::size_t FStampedRings = 0;
};

}  // namespace korvi
