#pragma once
// TObjDefDlg: the modal editor of one point (134), line (135) or hatch (136) definition of a
// graphic file. The definition's objects are edited as an ordinary drawing in a map window of the
// dialog's own, with the framework's toolbars and operating modes: for the dialog's whole life
// the registry's GUI manager, operating-mode dispatcher and snap manager are the editor's own
// (TMyMapGUI knows only the editor's one window), and the previous ones are put back on every
// way out of the dialog, an exception included. The definition's identity is locked for the
// active user ("editace") from before the dialog shows until after it is gone; a lock refused
// (another client edits it) shows the lock manager's message and nothing opens.
//
// OK checks the objects (negative coordinates of line and hatch definitions, objects beyond the
// frame, a point frame larger than its objects), offers the fixes, and the definition is written;
// a failed write says so and Execute answers false. Every change is one step of the editor's undo
// memory, a whole copy of the definition with a Czech caption.

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mapview/T_MapProjection.h"
#include "mapview/T_MapWindow.h"
#include "modes/T_OperatingMode.h"
#include "objects/defeditor/R_DefClip.h"
#include "objects/dialogs/I_DefEditor.h"
#include "objects/nonvisual/T_ObjHatchDef.h"
#include "objects/nonvisual/T_ObjLineDef.h"
#include "objects/nonvisual/T_ObjPointDef.h"
#include "rtl/DateTime.h"
#include "shell/gui/MapGUI.h"
#include "shell/startup/MapInterface.h"
#include "ui/T_xForm.h"

class QAction;
class QLabel;
class QPushButton;
class QTimer;

namespace korvi {

class TObjDefDlg;
class TMapMainForm;
class TMapOMD;
class TSnapMgr;
class TtbLineDef;

// --- the registry's managers that the editor replaces ---------------------------------------------

// A registry whose GUI manager, dispatcher and snap manager can be replaced (the program's
// registry is reached through its slots; others implement this).
class IMapManagerSlots : public virtual IInterface {
public:
  virtual Ref<IInterface> ManagerSlot(TMapSlot Slot) = 0;
  virtual void SetManagerSlot(TMapSlot Slot, const Ref<IInterface>& Value) = 0;
};

// The GUI manager, the dispatcher and the snap manager of the registry of this thread, taken
// when the object is made and put back when it goes (on every way out).
class TMapManagersSwap {
public:
  TMapManagersSwap();
  ~TMapManagersSwap();
  TMapManagersSwap(const TMapManagersSwap&) = delete;
  TMapManagersSwap& operator=(const TMapManagersSwap&) = delete;
  void Install(const Ref<IInterface>& GUI, const Ref<IInterface>& OMD, const Ref<IInterface>& Snap);
  const Ref<IInterface>& OldGUI() const { return FOld[0]; }

private:
  Ref<IMapInterface> FRegistry;
  Ref<IInterface> FOld[3];
  bool FInstalled = false;
};

// The slot of a registry, whichever kind of registry it is; none when it has no such slot.
Ref<IInterface> RegistryManager(const Ref<IMapInterface>& Registry, TMapSlot Slot);
void SetRegistryManager(const Ref<IMapInterface>& Registry, TMapSlot Slot, const Ref<IInterface>& Value);

// --- the editor's map window ------------------------------------------------------------------------

struct TDefViewMemoryItem {
  std::string Caption;
  TMapCoordF Center;
  double Scale = 0;
  float Rotation = 0;
  int IconIndex = 0;
  bool Zoom = false;
};

// The panel that shows the definition: the editor's one map window. Its picture is drawn by the
// editor; its pointer, wheel and resize events go to the editor's handlers.
class TMyMapWindow : public QWidget, public virtual IMapWindow, public virtual TInterfacedObject {
public:
  TMyMapWindow(TObjDefDlg* Editor, QWidget* Parent);
  ~TMyMapWindow() override;

  int FetchWinID() override { return 0; }
  std::string GetCaption() override { return "editor definic"; }
  Ref<IXORCanvas> GetXorCanvas() override;
  bool GetEnabled() override;
  void SetEnabled(bool Value) override;
  Ref<IMapProjection> GetProjection() override { return FPr; }
  TWindowHint FetchWindowHint() override { return {}; }
  void LoadConfiguration(const Ref<IMapCfgStorage>&, bool, const TMapRectF*) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>&) override;
  void RefreshCfg() override {}
  void SetFocus() override;
  // The panel takes the cursor at once (the modes force every change of theirs).
  void SetCursor(const QCursor& Cursor, bool) override { setCursor(Cursor); }
  void Refresh() override { repaint(); }
  void StretchRefresh(double Zoom, double Rotation, const TMapCoordF& Move) override;
  void RedrawMap() override;
  void RedrawSelect() override { RedrawMap(); }
  void RedrawModes() override { RedrawMap(); }
  void Close() override;
  void FocusWindow() override {}
  void DrawObject(const Ref<IViewObject>&, TViewDrawMode, bool) override {}
  void StartFlashing(const Ref<IViewObject>&, int, int) override;
  void StopFlashing() override;
  void CopyCacheToBmp(QImage&) override;
  QImage CreateCachedBitmap() override;
  QPoint ClientToScreen(const QPoint& P) override { return mapToGlobal(P); }
  void Memory(const std::string& Caption, int IconIndex, TWindowZoom Zoom) override;
  int PrevCount() override { return FIndex; }
  int NextCount() override { return static_cast<int>(FMemory.size()) - FIndex - 1; }
  // Beyond the memory (or before it) the caption is empty.
  std::string ViewCaption(int Index) override;
  Ref<IGdiPicture> ViewPicture(int) override { return nullptr; }
  int ViewIconIndex(int Index) override;
  int LastZoomIndex() override;
  void ViewTo(int Index) override;
  // The top-most definition object at the point: layer ltGrf, its index as the Number.
  TSnapInfo QuickInfo(const TMapCoordF& Coord, const std::vector<TLayerType>& Layers) override;
  QWidget* Widget() override { return this; }

  // Draws the picture again with a temporary projection whose centre and scale are given (the
  // pending wheel zoom or pan); the window's own projection stays.
  void StretchTo(const TMapCoordF& Center, double Scale);
  const QImage& Picture() const { return FBmp; }
  const std::vector<TDefViewMemoryItem>& MemoryItems() const { return FMemory; }
  int MemoryIndex() const { return FIndex; }

protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  // Tab and Shift+Tab step through the objects here instead of moving the focus.
  bool event(QEvent* Event) override;
  bool focusNextPrevChild(bool) override { return false; }

private:
  void Draw(const Ref<IMapProjection>& Projection);
  TObjDefDlg* FEditor;
  Ref<TMapProjection> FPr;
  QImage FBmp;
  QImage FOverlay;
  std::vector<TDefViewMemoryItem> FMemory;
  int FIndex = -1;
};

// --- the editor's GUI manager ----------------------------------------------------------------------

// The framework's GUI manager over the editor's inner main window: toolbars, tool windows and
// the main menu work as in the main window, but the map windows are the editor's one window, the
// GUI kind names the edited definition and the status messages go to the editor's status line.
class TMyMapGUI : public TMapGUI {
public:
  TMyMapGUI(TMapMainForm* Main, TObjDefDlg* Editor);
  ~TMyMapGUI() override;

  // 1 point, 2 line, 3 hatch definition.
  int EditedDefinition() override;
  void StatusMessage(const std::string& Text) override;
  // Marks that the next UpdateControls works.
  void RefreshControls() override;
  // Only after a RefreshControls: the toolbars, tool windows and the editor's own commands.
  void UpdateControls() override;
  bool ToolHintActive() override { return false; }

  int Count() override { return 1; }
  IMapWindow* Window(int WinID) override;
  void SetWindow(int, IMapWindow*) override {}
  IMapWindow* Active() override;
  void SetActive(int) override {}
  IMapWindow* NewWindow(bool) override;
  void RedrawModes() override;

  // The section name of the GUI kind ("Map", "PointDef", "LineDef", "HatchDef").
  std::string SectionName();
  // The snap settings and every toolbar and tool window under the kind's own keys.
  void LoadEditorConfiguration(const Ref<IMapCfgStorage>& Cfg);
  void SaveEditorConfiguration(const Ref<IMapCfgStorage>& Cfg);
  // The editor's entries in the main menu (after Activate).
  void AddEditorMenu();
  bool RefreshPending() const { return FRefreshControls; }

private:
  TObjDefDlg* FEditor;
  bool FRefreshControls = false;
};

// The section name of a GUI kind: 0 "Map", 1 "PointDef", 2 "LineDef", 3 "HatchDef".
std::string GUIKindSection(int Kind);

// --- the editor's own operating modes --------------------------------------------------------------

// Selection on the edited definition: a click selects the top-most object there and repeated
// clicks at one spot walk down the stack; a drag selects what its rectangle meets; Shift toggles
// within the selection. The clipboard, selection and undo commands work on the editor.
class TOMMyGrfSelect : public TOperatingMode {
public:
  TOMMyGrfSelect(TOperatingModeType Mode, TDBAction Action) : TOperatingMode(Mode, Action) {}

  void PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& P, bool Shift) override;
  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& P, bool Shift) override;
  void PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& P, bool Shift) override;
  void WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) override;

  TMapRectF ActiveRect(float Angle) override;
  bool IsActiveRect() override;
  bool CanDeleteSelect() override;
  bool CanCutSelect() override { return CanDeleteSelect(); }
  bool CanCopySelect() override { return CanDeleteSelect(); }
  bool CanPasteSelect() override;
  bool CanUndo() override;
  bool CanRedo() override;
  bool CanSelectAll() override { return IsActiveRect(); }
  bool CanUnselectAll() override { return CanDeleteSelect(); }
  bool CanInvertSelect() override { return IsActiveRect(); }
  void DeleteSelect() override;
  void CutSelect(const Ref<IMapObjects>& ClipBoard) override;
  void CopySelect(const Ref<IMapObjects>& ClipBoard) override;
  void PasteSelect(const Ref<IMapObjects>& ClipBoard) override;
  void Undo() override;
  void Redo() override;
  std::string UndoCaption() override;
  std::string RedoCaption() override;
  void SelectAll() override;
  void UnselectAll() override;
  void InvertSelect() override;

  const TMapCoordF& MemoryCoord() const { return FMemoryCoord; }

private:
  void RemoveSelected(const std::string& Caption);
  TMapCoordF M1, M2;
  bool FDown = false;
  bool FShift = false;
  TMapCoordF FMemoryCoord;
  int FMemoryIndex = 0;
};

enum TDefDropperMode : std::uint8_t { ddmNone, ddmDrop, ddmFill };

// Attribute transfer between the definition's objects: pressed and released on one object it
// takes its attributes, with Shift it gives the last taken ones to it.
class TOmMyDropper : public TOperatingMode {
public:
  TOmMyDropper(TOperatingModeType Mode, TDBAction Action) : TOperatingMode(Mode, Action) {}
  void PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& P, bool Shift) override;
  void PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& P, bool Shift) override;
  void PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& P, bool Shift) override;
  // 0 nothing under the pointer, 1 an object, 2 an object with Shift.
  int HitTest(IMapWindow* MapWin, const TMapCoordF& P, bool Shift, TSnapInfo& Info);
  static bool SameTarget(const TSnapInfo& A, const TSnapInfo& B);
  TDefDropperMode MovingMode() const { return FMovingMode; }
  // The name of the cursor the mode set last.
  const std::string& CursorName() const { return FCursor; }
  void SignalActivate(bool Started) override;
  void SignalDeactivate(bool Finished) override;

protected:
  void DoOnCreate() override;

private:
  void Cursor(const char* Name);
  std::string FCursor;
  TDefDropperMode FMovingMode = ddmNone;
  bool FOldShift = false;
  TSnapInfo FInfo;
};

// The pasted objects placed by T go into the edited definition (the zone of the line toolbar,
// the values their application data carry) and become the selection; one undo step "vložit".
void PasteObjects(TObjDefDlg& Dlg, const Ref<IMapObjects>& List, const TTransformation& T);

// --- the dialog ------------------------------------------------------------------------------------

struct TDefMemoryItem {
  Ref<IObjDef> Obj;
  std::string Caption;
};

class TObjDefDlg : public TxForm, public IDefEditor {
  Q_OBJECT
public:
  // The definition kinds the editor opens.
  static bool KindSupported(std::uint8_t Kind) { return Kind >= 134 && Kind <= 136; }

  // Edits definition Number of kind Kind in the graphic file; Name, when given, becomes its name
  // first (a new definition). True when the user confirmed and the definition was written.
  static bool Execute(const std::string& DatabaseName, const std::string& TableName, const std::string& Password,
                      std::uint8_t Kind, std::int32_t Number, const std::string& Name = "");
  // Runs with every dialog the editor opens (the tests drive it from here; the program leaves it
  // empty and the dialog runs modally).
  static std::function<void(TObjDefDlg& Dlg)>& RunHook();

  TObjDefDlg(std::uint8_t Kind, QWidget* Owner = nullptr);
  ~TObjDefDlg() override;

  // --- IDefEditor
  Ref<IObjDef> EditedObj() override { return FObj; }
  std::uint8_t EditedKind() override { return FDefKind; }
  int OneSelectIndex() override;
  bool GetSelected(int Index) override;
  void SetSelected(int Index, bool Value) override;
  void Memory(const std::string& Caption) override;
  void RedrawMap() override;
  void UpdateToolWindows() override;
  void Preview(const Ref<IMapCanvas>& Canvas, bool ShowVertices, float AreaAngle, std::uint8_t LineLayout,
               double XZoom, double YZoom) override;
  bool SelectModeActive() override;

  // --- the definition and the file
  void SetFile(const std::string& DatabaseName, const std::string& TableName, const std::string& Password);
  // Takes the definition to edit (the dialog edits this very object) and its copy as read.
  void SetObj(const Ref<IObjDef>& Obj);
  const Ref<IObjDef>& Obj() const { return FObj; }
  Ref<INVPointDef> PointObj() const { return QueryInterface<INVPointDef>(FObj); }
  Ref<INVLineDef> LineObj() const { return QueryInterface<INVLineDef>(FObj); }
  Ref<INVHatchDef> HatchObj() const { return QueryInterface<INVHatchDef>(FObj); }
  const std::string& DatabaseName() const { return FDatabaseName; }
  const std::string& TableName() const { return FTableName; }
  const std::string& Password() const { return FPassword; }
  TJivFullName FullName() const;
  std::uint8_t DefKind() const { return FDefKind; }
  const TGrfDrawCfg& DrawCfg() const { return FDrawCfg; }

  // --- selection
  const std::vector<int>& Selection() const { return FSelect; }
  void SetSelection(std::vector<int> Value);
  void SelectNext();
  void SelectPrev();
  // Objects an editing mode shows itself, left out of the drawing.
  const std::vector<int>& JustEdited() const { return FJustEdited; }

  // --- line zones: the zone the line toolbar shows (the regular segment without the toolbar)
  TLineObjPlacement LinePlacement();
  void SetLinePlacement(TLineObjPlacement Value);
  // The length of a zone of the line definition.
  double ZoneLength(TLineObjPlacement Placement);
  // Whether the object of that index is drawn, found and checked (a line definition shows one
  // zone at a time).
  bool ObjectShown(int Index);
  // The frame of the definition (for a line definition the zone's), axis-parallel.
  TMapRectF DefFrame(TLineObjPlacement Placement);

  // --- drawing and finding
  void DrawDefinition(const Ref<IMapCanvas>& Canvas);
  // Object indices at the point (C1 = C2, grown by the dispatcher's sensitivity) or in the
  // rectangle C1-C2 when they are more than 3 pixels apart; the top-most first.
  std::vector<int> FindObjectsAt(const Ref<IMapProjection>& Projection, const TMapCoordF& C1, const TMapCoordF& C2);
  std::vector<int> FindObjectsInRect(const Ref<IMapProjection>& Projection, const TMapRectF& Rect);
  void ViewDefault();

  // --- pointer and wheel (the window's events come here)
  void PaintMouseDown(TMouseButton Button, TShiftState Shift, const QPoint& Pos, bool Double);
  void PaintMouseMove(TShiftState Shift, const QPoint& Pos, Qt::MouseButtons Buttons);
  void PaintMouseUp(TMouseButton Button, TShiftState Shift, const QPoint& Pos);
  void MouseWheel(bool Up, const QPoint& Pos);
  // Applies a pending wheel zoom or pan 1 s after its last step.
  void OnWheelTimer();
  void PanelResized();
  bool WheelPending() const { return FWheel; }
  int WheelCount() const { return FWheelCount; }
  // The centre and scale the pending picture shows.
  TMapCoordF PendingCenter() const { return FPendingCenter; }
  double PendingScale() const { return FPendingScale; }
  // The clock of the wheel's delay; tests move it.
  std::function<TDateTime()> Now;

  // --- undo memory and commands
  void StartMemory();
  bool CanUndo() const { return FMemoryIndex > 0; }
  bool CanRedo() const { return FMemoryIndex < static_cast<int>(FMemory.size()) - 1; }
  void Undo();
  void Redo();
  std::string UndoCaption() const;
  std::string RedoCaption() const;
  int MemoryCount() const { return static_cast<int>(FMemory.size()); }
  bool AcceptAction(TDBAction Action, std::string& LogText);
  void ExecuteAction(TDBAction Action);
  void TakeAttributes(int Index);
  void ApplyAttributes(int Index);
  // The action of the editor by its name ("A_BringFront", "A_GridShow", ...), none for another.
  QAction* Action(const std::string& Name) const;
  // The enabled states of the reorder and stepping actions and of OK.
  void UpdateActionStates();
  // The creation attribute section of a kind ("GrfCreationAttribs\PointDef\čára").
  std::string CreationSection() const;

  // Questions of the dimension, resize and grid dialogs; the tests answer them.
  std::function<bool(TObjDefDlg& Dlg)> AskDimensions;
  std::function<bool(double& First, double& Second)> AskResize;
  std::function<bool(double& Size)> AskGridSize;

  // --- OK
  // The three checks with their fixes; false keeps the dialog open.
  bool CheckOnOk();
  void OkBtnClick();
  void CancelBtnClick();

  // --- status line
  void ShowMessage(const std::string& Text);
  void AppHint(const std::string& Hint);
  std::string StatusText(int Panel) const;
  void MsgTimerTimer();

  TMyMapWindow* MapWindow() const { return FWindow; }
  // The dialog is being freed: nothing is drawn any more.
  bool Closing() const { return FClosing; }
  TMyMapGUI* GUI() const { return FGUI.get(); }
  const Ref<TMapOMD>& OMD() const { return FOMD; }
  TMapMainForm* InnerForm() const { return FInner; }
  QPushButton* OkBtn() const { return FOkBtn; }
  QPushButton* CancelBtn() const { return FCancelBtn; }
  double GridSize() const { return FGridSize; }
  void SetGridSize(double Value) { FGridSize = Value; }
  QTimer* WheelTimer() const { return FWheelTimer; }

  // Shows the dialog: the GUI activated, the settings read and the first view set.
  void FormShow();
  // The GUI deactivated and its settings saved.
  void FormHide();

protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  bool event(QEvent* Event) override;

public:
  // Closing: OK runs the checks, anything else asks about unsaved changes.
  void done(int Result) override;

private:
  void CreateActions();
  QAction* NewAction(const char* Name, const char* Caption, const char* Hint, const QKeySequence& Key,
                     std::function<void()> Run, bool Checkable = false);
  void ChangeWhole(const std::string& Caption, const std::function<void()>& Change);
  void ToolsChanged();
  void DoDimensions();
  void DoResize();
  void DoGridSize();
  void DoParameters();
  void DoGrfEditAttr();
  void GrfCreate();
  void GrfEdit();
  void GrfTransformation(bool Duplicate);
  void GrfAlignment();
  std::string FormSection() const;
  void LoadFormSettings();
  void SaveFormSettings();
  int ActiveKindSetting();
  void SetStatus(int Panel, const std::string& Text);

  std::uint8_t FDefKind;
  std::string FDatabaseName, FTableName, FPassword;
  Ref<IObjDef> FObj, FOldObj;
  TGrfDrawCfg FDrawCfg;
  std::vector<int> FSelect, FJustEdited;
  std::vector<TDefMemoryItem> FMemory;
  int FMemoryIndex = -1;
  double FGridSize = 0.1;
  std::string FMsgText, FHint;
  bool FShown = false;
  bool FClosing = false;
  TLineObjPlacement FPlacementFallback = lopNormal;

  // Pending view change.
  bool FWheel = false;
  int FWheelCount = 0;
  TDateTime FWheelTime = 0;
  TMapCoordF FPendingCenter;
  double FPendingScale = 0;
  QPoint FPanPixel;
  bool FPanning = false;
  TMapCoordF FClickCoord;
  bool FClickDown = false;

  // The registry swap goes last of the members: it puts the old managers back after the editor's
  // own have let go of the window.
  std::unique_ptr<TMapManagersSwap> FSwap;
  TMapMainForm* FInner = nullptr;
  TMyMapWindow* FWindow = nullptr;
  Ref<TMyMapGUI> FGUI;
  Ref<TMapOMD> FOMD;
  Ref<TSnapMgr> FSnap;
  QPushButton* FOkBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
  QLabel* FStatus[3] = {nullptr, nullptr, nullptr};
  QTimer* FWheelTimer = nullptr;
  QTimer* FMsgTimer = nullptr;
  std::vector<QAction*> FActions;
};

// The open editor, or none (one at a time).
TObjDefDlg* ObjDefDlg();

// The transformation and alignment modes and toolbars of the framework for the editor (their unit
// stands apart from the measuring mode's, whose names it shares), and the end of their reports
// to an editor that is going.
TOperatingModeClass EditorTransformModeClass(TOperatingModeType Mode);
void AddEditorTransformToolBars(std::map<std::string, TToolBarFactory>& ToolBars);
void DropTransformCallBack(const Ref<IOperatingMode>& Mode);

// Installs the editor as the definitions table's editor (the program does at start-up).
void InstallDefinitionEditor();

}  // namespace korvi
