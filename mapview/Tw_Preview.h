#pragma once
// TTwPreview: the dockable tool window "Mapový přehled": a small map of the whole working area
// on which every open map window shows where it looks (its number on a plate and its possibly
// rotated frame). A click centres the active window on the point, a dragged rectangle becomes
// its view. With an administrative layer chosen in the context menu, the object of that layer
// under the mouse is highlighted and named in the hint, and a click zooms the active window onto
// it and lets it flash there. The layers are drawn once per rebuild into a bitmap with an
// identification bitmap beside it; repaints add only the highlight and the frames.

#include <QImage>

#include "mapview/MapGUIToolWindow.h"
#include "mapview/T_MapCanvasWindow.h"

namespace korvi {

class TPreviewPaintBox;

class TTwPreview : public TMapToolWindow {
public:
  static constexpr const char* StaticClassName = "TTwPreview";
  explicit TTwPreview(QMainWindow* Owner);
  ~TTwPreview() override;
  const char* ClassName() const override { return StaticClassName; }

  // The overview of the GUI manager repaints its frames, or draws its layers again; nothing
  // without a registry, a GUI manager or an overview.
  static void Update();
  static void Redraw();

  void SetProperties() override;
  void UpdateControls() override;
  void RefreshCfg() override;
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void TWXPopupMenuPopup() override;

  // Input of the paint box (its mouse events call them).
  void PaintMouseDown(Qt::MouseButton Button, const QPoint& P);
  void PaintMouseMove(const QPoint& P);
  void PaintMouseUp(Qt::MouseButton Button, const QPoint& P);
  void PaintMouseLeave();
  // A choice in the context menu: ltNone (own selection) or a layer kind.
  void MenuMnuClick(TLayerType Layer);

  TLayerType ActiveLayer() const { return FActiveLayer; }
  Ref<IMapProjection> Projection() const { return FPr; }
  QWidget* PaintBox() const;
  // The picture of the last repaint (layers, highlight, frames).
  const QImage& Screen() const { return FScreen; }
  const QImage& Bitmap() const { return FBmp; }
  const std::string& HintText() const { return FHint; }
  std::string PaintHint() const;
  Ref<IViewObject> Highlighted() const { return FObj; }
  int QuickCount() const { return FQuickCount; }
  QRect DragRect() const { return FRect; }
  int RebuildCount() const { return FRebuilds; }
  void PaintPaint();
  void Rebuild();

protected:
  void DoOnCreate() override;
  void DoOnDestroy() override;
  void DoOnShow() override { Rebuild(); }
  void DoOnHide() override { Rebuild(); }
  void resizeEvent(QResizeEvent* Event) override;

private:
  friend class TPreviewPaintBox;
  void ClearHighlight();
  void DrawDragFrame();
  int AddPreviewQuickInfo(const TSnapInfo& Info);
  void DrawWindowFrame(IMapCanvas* Canvas, IMapWindow* W, bool Active);
  IMapWindow* OpenWindowIfNone();

  TLayerType FActiveLayer = ltNone;
  QRect FRect;
  bool FDown = false;
  Ref<IViewObject> FObj;
  std::string FHint;
  std::string FPaintHint;
  Ref<TMapProjection> FPr;
  QImage FBmp, FIdent, FCchBmp, FScreen, FBand;
  std::vector<TSnapInfo> FQuickTable;
  int FQuickCount = 0;
  int FRebuilds = 0;
  TPreviewPaintBox* FPaint = nullptr;
  std::vector<QAction*> FLayerItems;
  QAction* FSelfSelection = nullptr;
};

}  // namespace korvi
