#pragma once
// TGrfPreviewFrame: one sample map object drawn in a small paint box. The dialogs of definitions
// show a point, line or area that uses the focused definition; the graphic attributes frame shows
// an object with the attributes being edited. The frame takes the drawing configuration the
// object would have in its layer, applies the object's style, fits the scale, draws a duplicate
// of the object with its vertices marked and adds a scale bar. When something needed is missing
// it shows a short grey message instead ("bez náhledu", "styl nenalezen", "definice nenalezena").
//
// The sample is drawn around PreviewCentre rather than the map origin: (0, 0) is the null point
// of the map's geometry, and a point or an ellipse placed there would vanish from its own
// contour and extent.

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <string>

#include "objects/T_GrfObject.h"
#include "ui/I_MapCfg.h"
#include "ui/T_xForm.h"

class QAction;
class QMenu;

namespace korvi {

class TGrfPreviewFrame;

// The paint box: the whole frame, painted by the frame in its paint event.
class TGrfPreviewBox : public QWidget {
  Q_OBJECT
public:
  explicit TGrfPreviewBox(TGrfPreviewFrame* Owner, QWidget* Parent);

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  TGrfPreviewFrame* FOwner;
};

class TGrfPreviewFrame : public TxFrame {
  Q_OBJECT
public:
  // The map point the sample is centred on.
  static constexpr TMapCoordF PreviewCentre{1000, 1000};
  // The messages drawn instead of a sample.
  static constexpr const char* MsgNoPreview = "bez náhledu";
  static constexpr const char* MsgNoStyle = "styl nenalezen";
  static constexpr const char* MsgNoDefinition = "definice nenalezena";

  explicit TGrfPreviewFrame(QWidget* Parent = nullptr);
  ~TGrfPreviewFrame() override;

  // "ShowScale", "ShowLabel" (only with AllowShowLabel), "Scale", "AutoScale", "ViewScale".
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section);
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section);

  // The object to preview (none shows "bez náhledu"); the frame draws a duplicate of it.
  void Preview(const Ref<IGrfObject>& Obj);
  Ref<IGrfObject> Obj() const { return FObj; }
  // Draws the preview at once.
  void Repaint();

  // Draws the preview on a painter whose device is Width x Height pixels: the paint event's work.
  void PaintPreview(QPainter& Painter, int Width, int Height);
  // The preview as the box of that size shows it.
  QImage PreviewImage(int Width, int Height);

  bool AllowShowLabel() const { return FAllowShowLabel; }
  void SetAllowShowLabel(bool Value);
  std::int32_t Scale() const { return FScale; }

  // The message of the last paint, empty when a sample was drawn.
  const std::string& Message() const { return FMessage; }
  // The scale denominator and the unit of the scale bar of the last drawn sample.
  double LastScale() const { return FLastScale; }
  TMapUnit LastScaleUnit() const { return FLastUnit; }

  TGrfPreviewBox* Paint = nullptr;
  QMenu* PreviewMnu = nullptr;
  QAction* ShowScaleMnu = nullptr;
  QAction* ShowLabelMnu = nullptr;
  QAction* AutoScaleMnu = nullptr;
  QAction* ViewScaleMnu = nullptr;
  // The bitmap of picture samples that hold no image of their own (145 x 97).
  QImage PreviewPic;

private:
  // Ticks one item of the scale group and unticks the others.
  void TickMode(QAction* Item);
  QAction* FindScaleItem(int Denominator) const;
  void DrawMessage(QPainter& Painter, int Width, int Height, const char* Text);

  Ref<IGrfObject> FObj;
  std::int32_t FScale = 200;
  bool FAllowShowLabel = false;
  std::string FMessage;
  double FLastScale = 0;
  TMapUnit FLastUnit = muMeter;
  std::vector<QAction*> FModeItems;
};

class TGrfAttributesFrame;

// Puts a new preview frame into the attributes frame's preview panel: it shows the frame's focused
// kind with the frame's values and keeps its settings with the frame's. Returns the preview.
TGrfPreviewFrame* AttachPreviewFrame(TGrfAttributesFrame* Frame);

}  // namespace korvi
