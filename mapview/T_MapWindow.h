#pragma once
// TMapWindow: the window in which the user sees and handles the map. The main window holds up to
// four of them (numbers 0 to 3, users see 1 to 4), each with its own projection and bitmaps. The
// window does not draw layers itself: it prepares the map and identification bitmaps and a map
// window canvas, asks the paint manager to draw the map into them, draws the selection and the
// overlays over a copy, and paints the screen from the finished picture. It keeps the quick-info
// table of the drawn objects (the object under any pixel is one pixel read), the history of its
// views, its stored view, flashing of an object, and hands every pointing-device event to the
// operating-mode dispatcher. Its own gestures work in every mode: dragging the view with Ctrl and
// the left button or with the middle button, zooming about the mouse with the wheel, and touch
// pan, zoom and rotate; each previews the transformed picture and sets one new view at its end.
// The rest of the system reaches a window only through IMapWindow.

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/T_XorCanvas.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapCanvasWindow.h"
#include "rtl/DateTime.h"
#include "ui/I_MapCfg.h"

class QMainWindow;

namespace korvi {

class TPictureHint;

// How Memory treats the zoom mark: the new entry is marked, not marked, or all marks are cleared
// first and the new entry is not marked.
enum TWindowZoom : std::uint8_t { wzMark, wzIgnore, wzClear };

struct TViewMemoryItem {
  std::string Caption;
  TMapCoordF Center;
  double Scale = 0;
  float Rotation = 0;
  int IconIndex = 0;
  Ref<IGdiPicture> Picture;
  bool Zoom = false;
};

struct TWindowHintLine {
  TARGB Color = 0;
  std::string Text;
};

struct TWindowHintDoc {
  std::string Link;
  std::string Name;
  TDateTime Date = 0;
};

struct TWindowHint {
  bool MouseIn = false;
  TMapCoordF LastPos;
  TDateTime LastMove = 0;
  TSnapInfo Info;
  std::vector<TWindowHintLine> Text;
  int DocIndex = 0;
  std::vector<TWindowHintDoc> Docs;
  Ref<IGdiPicture> Picture;
  bool SlideShow = false;
  TDateTime ShowTime = 0;
};

// A touch gesture as the window handles it (the platform's recognisers fill it in).
struct TGestureEventInfo {
  TMapGesture Gesture = mgPan;
  int ID = 0;          // 0: a gesture without identifier, ignored
  bool Begin = false;
  bool End = false;
  QPoint Location;     // client pixels
  double Distance = 0; // finger distance, pixels
  double Angle = 0;    // radians, counter-clockwise positive
};

class IMapWindow : public virtual IInterface {
public:
  virtual int FetchWinID() = 0;
  virtual std::string GetCaption() = 0;
  // A new XOR canvas over the window's overlay for rubber bands; none without a projection.
  virtual Ref<IXORCanvas> GetXorCanvas() = 0;
  virtual bool GetEnabled() = 0;
  virtual void SetEnabled(bool Value) = 0;
  virtual Ref<IMapProjection> GetProjection() = 0;
  virtual TWindowHint FetchWindowHint() = 0;
  virtual void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, bool SetProjection,
                                 const TMapRectF* InitRect) = 0;
  virtual void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg) = 0;
  virtual void RefreshCfg() = 0;
  virtual void SetFocus() = 0;
  virtual void SetCursor(const QCursor& Value, bool Now) = 0;
  virtual void Refresh() = 0;
  virtual void StretchRefresh(double Zoom, double Rotation, const TMapCoordF& Move) = 0;
  virtual void RedrawMap() = 0;
  virtual void RedrawSelect() = 0;
  virtual void RedrawModes() = 0;
  virtual void Close() = 0;
  virtual void FocusWindow() = 0;
  virtual void DrawObject(const Ref<IViewObject>& Obj, TViewDrawMode Mode, bool Refresh) = 0;
  virtual void StartFlashing(const Ref<IViewObject>& Obj, int Count, int Interval) = 0;
  virtual void StopFlashing() = 0;
  virtual void CopyCacheToBmp(QImage& Bmp) = 0;
  virtual QImage CreateCachedBitmap() = 0;
  virtual QPoint ClientToScreen(const QPoint& P) = 0;
  virtual void Memory(const std::string& Caption, int IconIndex, TWindowZoom Zoom) = 0;
  virtual int PrevCount() = 0;
  virtual int NextCount() = 0;
  virtual std::string ViewCaption(int Index) = 0;
  virtual Ref<IGdiPicture> ViewPicture(int Index) = 0;
  virtual int ViewIconIndex(int Index) = 0;
  virtual int LastZoomIndex() = 0;
  virtual void ViewTo(int Index) = 0;
  virtual TSnapInfo QuickInfo(const TMapCoordF& Coord, const std::vector<TLayerType>& Layers) = 0;
  // The window as a widget (for placement, grabbing and synthetic input).
  virtual QWidget* Widget() = 0;
};

class TMapWindow : public QWidget, public virtual IMapWindow, public virtual TInterfacedObject {
public:
  static constexpr double WheelStep = 1.2;
  static constexpr int QuickInfoLimit = 1000000;

  TMapWindow(int WinID, QWidget* Parent = nullptr);
  ~TMapWindow() override;

  int WinID() const { return FWinID; }
  const TWindowHint& WindowHint() const { return FHint; }

  // IMapWindow
  int FetchWinID() override { return FWinID; }
  std::string GetCaption() override;
  Ref<IXORCanvas> GetXorCanvas() override;
  bool GetEnabled() override { return isEnabled(); }
  void SetEnabled(bool Value) override { setEnabled(Value); }
  Ref<IMapProjection> GetProjection() override { return FPr; }
  TWindowHint FetchWindowHint() override { return FHint; }
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, bool SetProjection,
                         const TMapRectF* InitRect) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg) override;
  void RefreshCfg() override;
  void SetFocus() override { setFocus(); }
  void SetCursor(const QCursor& Value, bool Now) override;
  void Refresh() override { repaint(); }
  void StretchRefresh(double Zoom, double Rotation, const TMapCoordF& Move) override;
  void RedrawMap() override;
  void RedrawSelect() override;
  void RedrawModes() override;
  void Close() override;
  void FocusWindow() override;
  void DrawObject(const Ref<IViewObject>& Obj, TViewDrawMode Mode, bool Refresh) override;
  void StartFlashing(const Ref<IViewObject>& Obj, int Count, int Interval) override;
  void StopFlashing() override;
  void CopyCacheToBmp(QImage& Bmp) override;
  QImage CreateCachedBitmap() override;
  QPoint ClientToScreen(const QPoint& P) override { return mapToGlobal(P); }
  void Memory(const std::string& Caption, int IconIndex, TWindowZoom Zoom) override;
  int PrevCount() override { return FIndex; }
  int NextCount() override { return static_cast<int>(FMemory.size()) - FIndex - 1; }
  std::string ViewCaption(int Index) override;
  Ref<IGdiPicture> ViewPicture(int Index) override;
  int ViewIconIndex(int Index) override;
  int LastZoomIndex() override;
  void ViewTo(int Index) override;
  TSnapInfo QuickInfo(const TMapCoordF& Coord, const std::vector<TLayerType>& Layers) override;
  QWidget* Widget() override { return this; }

  void StartAutoRefresh(int msRate);
  void StopRefresh() { FRefreshTimer.stop(); }

  // The handlers of input, public so that the platform's gesture recognisers and the tests reach
  // them; the mouse, wheel and key events of the widget call them.
  void FormMouseDown(TMouseButton Button, TShiftState Shift, const QPoint& Pos, bool Double);
  void FormMouseMove(TShiftState Shift, const QPoint& Pos);
  void FormMouseUp(TMouseButton Button, TShiftState Shift, const QPoint& Pos);
  void FormMouseWheel(bool Up, const QPoint& Pos);
  void FormKeyDown(int Key, TShiftState Shift);
  void FormGesture(const TGestureEventInfo& Info);
  void PaintMouseEnter();
  void PaintMouseLeave();
  void OnWheelTimer();
  void OnGestureTimer();
  void HintTimerTimer();
  void HintHide();
  void HintReload();

  // State for the view toolbar, the overview and tests.
  const QImage& MapBmp() const { return FMapBmp; }
  const QImage& IdentBmp() const { return FIdentBmp; }
  const QImage& CachePicture() const { return FCacheBmp; }
  const QImage& StretchPicture() const { return FStretchBmp; }
  int QuickCount() const { return FQuickCount; }
  const std::vector<TViewMemoryItem>& MemoryItems() const { return FMemory; }
  int MemoryIndex() const { return FIndex; }
  bool WheelActive() const { return FWheel; }
  int WheelCount() const { return FWheelCount; }
  TMapCoordF WheelMove() const { return FWheelMove; }
  QTimer& WheelTimer() { return FWheelTimer; }
  QTimer& GestureTimer() { return FGestureTimer; }
  QTimer& FlashingTimer() { return FFlashingTimer; }
  int FlashingCounter() const { return FFlashCounter; }
  // The window's status and hint texts (the main window's status line and the map hint).
  const std::string& HintText() const { return FHintText; }
  const std::string& StatusText() const { return FStatusText; }
  TPictureHint* ToolHint() const { return FToolHint; }
  // The click-time clock; tests replace it to make quick and slow clicks.
  std::function<TDateTime()> Now;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  bool event(QEvent* Event) override;

private:
  int AddQuickInfo(const TSnapInfo& Info);
  void FreeBitmaps();
  // Drops the composed picture; its memory waits in FSpareCacheBmp for the next composition
  // when nothing else holds it.
  void SpareCache();
  QPoint CacheOffset() const;
  TMapCoordF MouseCoord(const QPoint& Pos) { return FPr->TransformW2R(Pos); }
  void SetHint(const TMapCoordF& P);
  void Status(const std::string& Text);
  void WheelRepaint(const std::string& Caption);
  void GestureRepaint(const std::string& Caption);
  void TrimToAxes(TMapCoordF& P, const TMapCoordF& Origin);
  void HintTrack(const TMapCoordF& P);
  void TimerOnAutoRefresh();
  void TimerOnFlashing();
  void SetViewFromMemory();
  template <class F>
  void Guard(const char* Handler, F&& Body);

  int FWinID;
  TMapCoordF FClickCoord;
  TDateTime FClickTime = 0;
  Ref<IViewObject> FFlashingObj;
  int FFlashCounter = 0;
  TShiftState FShift = 0;
  bool FWheel = false;
  int FWheelCount = 0;
  QTimer FWheelTimer;
  TMapCoordF FWheelMove;
  TMapCoordF FWheelDown;
  bool FGesture = false;
  // A size the window got while the program was starting (the windows laid out as the user left
  // them), applied once the start is over: else the view and its corner marks keep the old size.
  bool FResizePending = false;
  void ApplyClientSize();
  void ApplyPendingResize();
  QTimer FGestureTimer;
  TMapCoordF FGestureMove;
  double FGestureZoom = 1;
  double FGestureRotate = 0;
  TMapCoordF FGestureDown;
  double FGestureDistance = 0;
  Ref<TMapProjection> FPr;
  QImage FMapBmp, FIdentBmp, FSelectBmp, FCacheBmp, FStretchBmp, FOverlay;
  QImage FSpareCacheBmp;
  // The labels' lines shaped by the redraws so far: the next redraw's canvas paints the labels it
  // meets again from them instead of shaping their letters anew, for the map and the
  // identification bitmap.
  std::shared_ptr<TMapCanvasGdi::TShapedFonts> FShapedText;
  std::vector<TViewMemoryItem> FMemory;
  int FIndex = -1;
  // The quick-info table of the last redraw. A redraw writes an entry for every object it draws,
  // a hundred thousand on a full map, so an entry is small (a third of the object's record: its
  // table name is a number into FQuickNames) and the table keeps its memory from redraw to redraw.
  struct TQuickEntry {
    TMapCoordF Origin;
    TGrfIdt Idt;
    std::uint32_t Name : 24;
    std::uint32_t Layer : 8;
  };
  TSnapInfo QuickEntry(const TQuickEntry& E) const {
    return TSnapInfo{static_cast<TLayerType>(E.Layer), FQuickNames[E.Name], E.Idt, E.Origin};
  }
  static_assert(QuickInfoLimit < (1 << 24), "an entry's name number has 24 bits");
  std::vector<TQuickEntry> FQuickTable;
  int FQuickCount = 0;
  std::vector<std::string> FQuickNames;
  std::unordered_map<std::string, std::uint32_t> FQuickNameIndex;
  // The name of the entry before: the objects of a layer follow one another.
  std::uint32_t FQuickLastName = 0;
  TWindowHint FHint;
  TPictureHint* FToolHint = nullptr;
  QTimer FRefreshTimer, FFlashingTimer, FHintTimer;
  std::string FHintText, FStatusText;
  QPoint FPanStart;
  // The canvas of the drawing under way: what reads the identification bitmap in the middle of it
  // (a message processed by the drawing) lets it finish the shapes it still paints first.
  TMapCanvasWindow* FDrawing = nullptr;
  TMapCoordF FLastDrawnCenter;
  double FLastDrawnScale = 0;
  float FLastDrawnRotation = 0;
};

// The list of the map windows (numbers 0 to 3) of the GUI manager: the stand-in until the shell's
// GUI manager holds it, and the list of the tests. New windows are children of Parent.
class TMapWindows : public IMapWindows {
public:
  static constexpr int MaxWindows = 4;
  explicit TMapWindows(QWidget* Parent = nullptr, Ref<IMapCfgStorage> Cfg = nullptr)
      : FParent(Parent), FCfg(std::move(Cfg)) {}
  ~TMapWindows() override;
  int Count() override;
  IMapWindow* Window(int WinID) override;
  void SetWindow(int WinID, IMapWindow* Window) override;
  IMapWindow* Active() override;
  void SetActive(int WinID) override;
  IMapWindow* NewWindow(bool WithView) override;
  void RedrawModes() override;
  int ActiveID() const { return FActive; }

private:
  QPointer<QWidget> FParent;
  Ref<IMapCfgStorage> FCfg;
  std::array<QPointer<TMapWindow>, MaxWindows> FWindows;
  std::array<IMapWindow*, MaxWindows> FForeign{};
  int FActive = -1;
};

// Stored forms of a map point and a number in the configuration: "Y;X" and "." decimals.
std::string CoordToCfgText(const TMapCoordF& P);
TMapCoordF CfgTextToCoord(const std::string& Text, const TMapCoordF& Default);
std::string FloatToCfgText(double V);
// A stored scale: Default unless the text is a number above zero (a scale of 0 leaves the
// projection unusable, a negative one mirrors the map).
double CfgTextToScale(const std::string& Text, double Default);

}  // namespace korvi
