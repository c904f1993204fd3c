#pragma once
// The least of the framework that the map window and its family (view toolbar, overview map,
// saved views, picture hint, toolbar and tool-window bases) call: the application-server
// client's working rectangle and modules, the paint manager with its overlays, the GUI manager
// with the main window and the list of map windows, the view-control, localisation, position,
// process-control and sound managers, the layer manager with the layers and the layer display
// tree, the operating-mode dispatcher, the configuration manager's user settings and the
// saved-view templates.
//
// The central registry is the one thread-local slot of ui/I_MapInterface.h: a registry that also
// implements IMapViewMgrs offers these managers (the object model's IMapObjServices sits beside
// it in the same way). Where a name of the object model or the user-interface library would
// clash, the contract here carries the suffix "View" (IViewLayerMgr beside the object model's
// ILayerMgr); the shell's managers implement both. Until the shell registers them every getter
// gives nothing and the callers fall back as their Parts say.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/T_Coord.h"
#include "base/T_TemplateCfg.h"
#include "base/T_Xml.h"
#include "mapview/I_GrfObjects.h"
#include "mapview/I_MapServices.h"
#include "mapview/I_OperatingMode.h"
#include "mapview/I_ProcessControl.h"
#include "mapview/T_MapCanvas.h"
#include "ui/I_MapInterface.h"

class QAction;
class QMainWindow;
class QMenu;
class QDockWidget;

namespace korvi {

class IMapWindow;
class TMapGUIToolBar;
class TMapToolWindow;

// The modes during which selected objects are not drawn over the map (they edit them).
TOperatingModeTypes EditingModes();

enum TMapGesture : std::uint8_t { mgPan, mgZoom, mgRotate };
enum TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };
// Shift state bits.
enum : std::uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
using TShiftState = std::uint8_t;

// The snap radius in pixels of the five sensitivities.
int SensitivityPixels(int Sensitivity);

struct TWindowHintCfg {
  bool UseInSelect = true;
  bool UseInIdent = true;
  std::string FontName = "Tahoma";
  int FontSize = 10;
  bool ShowPicture = true;
  int MaxWidth = 400;
  bool SlideShow = true;
  double SlideShowInterval = 3;
};

// --- application-server client ------------------------------------------------------------
class IViewAsc : public virtual IInterface {
public:
  virtual TMapRectF WorkingRect() = 0;
  // Whether the application module (1 archive ... 36 panorama) is enabled.
  virtual bool ModuleEnabled(int Module) = 0;
};

// --- paint manager --------------------------------------------------------------------------
class IViewPaintMgr : public virtual IInterface {
public:
  virtual TARGB BackgroundColor() = 0;
  virtual TARGB ErrorColor() = 0;
  virtual TARGB ConflictColor() = 0;
  virtual bool ResolveConflict() = 0;
  virtual TRenderQuality RenderQuality() = 0;
  virtual double PixelZoom() = 0;
  virtual double PointZoom() = 0;
  virtual double MonitorResolution() = 0;
  // Layer kinds of the overview map, as bits 1 << TLayerType.
  virtual std::uint32_t PreviewLayers() = 0;
  virtual void DrawMap(int WinID, const Ref<IMapCanvas>& Canvas) = 0;
  virtual void DrawPreview(const Ref<IMapCanvas>& Canvas, std::uint32_t Layers) = 0;
  // The grid, own position, navigation marks and drawing report over a window, in this order.
  virtual void DrawOverlays(int WinID, const Ref<IMapCanvas>& Canvas) = 0;
};

// Gives a canvas that paints the map the paint manager's colours, zooms and quality.
void ApplyPaintSettings(IMapCanvas& Canvas, IViewPaintMgr& Paint);

// The paint manager's drawing report as the identification and the text search reach it: they
// clear it before they start and add what failed.
class IViewDrawingReport : public virtual IInterface {
public:
  virtual void DrawingReportClear() = 0;
  virtual void DrawingReportAdd(const std::string& Message) = 0;
};

// --- layers ---------------------------------------------------------------------------------
// A drawable object as the map window family handles it: identity, the contours that flashing
// draws, and the drawing of the object itself (dmNormal, or dmIdent for a highlight).
enum TViewDrawMode : std::uint8_t { vdmNormal, vdmErase, vdmIdent };
class IViewObject : public virtual IInterface {
public:
  virtual TGrfIdt Idt() = 0;
  virtual TMapCoordF Origin() = 0;
  virtual TMapRectF Rect(float Angle) = 0;
  virtual TLines Contour(const Ref<IMapProjection>& Projection) = 0;
  virtual void Draw(const Ref<IMapCanvas>& Canvas, TViewDrawMode Mode) = 0;
};

class IViewLayer : public virtual IInterface {
public:
  virtual bool IsIdent(int WinID, const TSnapInfo& Info) = 0;
  virtual std::string ObjectName(const TSnapInfo& Info) = 0;
  virtual std::string ObjectName(const Ref<IViewObject>& Obj) = 0;
  virtual Ref<IViewObject> GetObject(const TGrfIdt& Idt) = 0;
  // Render quality setting of the layer: 0 the paint manager's, 1 standard, 2 best.
  virtual int RenderQuality() = 0;
};

// The purpose of a layer call (base/T_SharedRecords.h); declared only, so that the shared records
// stay out of every file that reaches the map view's contracts.
enum TTarget : std::uint8_t;

// What a layer draws: its part of a window's map and of the overview map. Drawing layers
// offer it beside IViewLayer; the paint manager passes over a layer without it.
class IViewLayerDraw : public virtual IInterface {
public:
  virtual TReadResult Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) = 0;
  virtual TReadResult Preview(const Ref<IMapCanvas>& Canvas) = 0;
};

// The layer display tree of a window (its draw and identify switches) in the "ld-item" form.
class IViewDisplaySettings : public virtual IInterface {
public:
  virtual void SaveToXml(int WinID, const Ref<IXmlNode>& Root) = 0;
  virtual void LoadFromXmlByName(const Ref<IXmlNode>& Root, int WinID) = 0;
};

class IViewLayerMgr : public virtual IInterface {
public:
  virtual Ref<IViewLayer> GetLayer(TLayerType Layer) = 0;
  virtual std::vector<TLayerType> GetDrawOrder(int WinID) = 0;
  // Bits 1 << TLayerType.
  virtual std::uint32_t ValidActiveLayers() = 0;
  virtual Ref<IViewDisplaySettings> DisplaySettings() = 0;
  // The vector layer's work file and selection.
  virtual bool GrfIsActiveFile() = 0;
  virtual int GrfSelectionCount() = 0;
  virtual void GrfDrawSelect(int WinID, const Ref<IMapCanvas>& Canvas) = 0;
  // The graphic object of the identity written in its display text, read from the vector
  // layer's work file; none with Error (the file's text, or "Chyba při otevření grafického
  // souboru!" without a work file).
  virtual Ref<IViewObject> GrfReadObject(const std::string& IdtText, std::string& Error) = 0;
};

// Three-letter code, singular and plural Czech name of a layer kind.
std::string LayerTypeCode(TLayerType Layer);
std::string LayerTypeName(TLayerType Layer, bool Plural);

// --- view control, localisation, position, process control, sound ---------------------------
class IViewControlMgr : public virtual IInterface {
public:
  virtual double ZoomKoef() = 0;
  virtual TMapScaleRange ZoomScaleRange() = 0;
  virtual bool ZoomDestination() = 0;
  virtual void SetZoomDestination(bool Value) = 0;
  virtual int MemorySteps() = 0;
  virtual bool MemoryPictures() = 0;
  // The scales a view moved onto found objects may take.
  virtual TMapScaleRange ViewScaleRange() = 0;
  virtual void ViewActive() = 0;
};

class ILocalizationMgr : public virtual IInterface {
public:
  virtual bool HasObjects() = 0;
  virtual TMapScaleRange ScaleRange() = 0;
  virtual void Draw(int WinID, const Ref<IMapCanvas>& Canvas) = 0;
};

class ILocationMgr : public virtual IInterface {
public:
  virtual bool SensorExists() = 0;
  virtual bool SensorActive() = 0;
  virtual bool AutoFollow() = 0;
  virtual void SetAutoFollow(bool Value) = 0;
  virtual TMapCoordF Position() = 0;
  virtual bool GetWindowDraw(int WinID) = 0;
  virtual void SetWindowDraw(int WinID, bool Value) = 0;
};

enum TBeepType : std::uint8_t { btOK, btError, btWarning, btInfo, btQuestion };
class ISoundMgr : public virtual IInterface {
public:
  virtual void Beep(TBeepType Type) = 0;
  virtual void Tone(int Frequency, int Milliseconds) = 0;
};

// --- operating modes --------------------------------------------------------------------------
class IMapOMD : public virtual IInterface {
public:
  // Pointer events of a map window (mouse, pen and touch arrive as the same events), routed to
  // the top running mode; right-button presses snap for a mode that takes clicked snaps.
  virtual void PointingDeviceEnter(IMapWindow* Window) = 0;
  virtual void PointingDeviceLeave(IMapWindow* Window) = 0;
  virtual void PointingDeviceDown(IMapWindow* Window, const TMapCoordF& P, TMouseButton Button,
                                  TShiftState Shift) = 0;
  virtual void PointingDeviceDblClick(IMapWindow* Window, const TMapCoordF& P,
                                      TMouseButton Button, TShiftState Shift) = 0;
  virtual void PointingDeviceMove(IMapWindow* Window, const TMapCoordF& P, TShiftState Shift) = 0;
  virtual void PointingDeviceUp(IMapWindow* Window, const TMapCoordF& P, TMouseButton Button,
                                TShiftState Shift) = 0;
  virtual void PointingDeviceClick(IMapWindow* Window, const TMapCoordF& P,
                                   TMouseButton Button, TShiftState Shift) = 0;
  // The top mode's hint; empty with no mode running.
  virtual std::string Hint() = 0;
  // 0 to 4; see SensitivityPixels.
  virtual int Sensitivity() = 0;
  // Whether modes snap angles and sizes to their starting and whole values.
  virtual bool Trim() = 0;
  // The top mode's kind; omNone with no mode running.
  virtual TOperatingModeType ActiveMode() = 0;
  // The kinds of every running mode.
  virtual TOperatingModeTypes RunningModes() = 0;
  virtual TWindowHintCfg WindowHint() = 0;
  // Creates a mode of the registered class and puts it on top; false (with the dispatcher's
  // message) when the kind has no class.
  virtual bool ModeActivate(TOperatingModeType Mode, TDBAction Action = ModeNoAction) = 0;
  // Removes the top mode when it is of the kind and lets itself finish.
  virtual bool ModeDeactivate(TOperatingModeType Mode) = 0;
  // Removes top modes while their kinds are in the set; the last removal's result.
  virtual bool ModesDeactivate(TOperatingModeTypes Modes) = 0;
  // Paints every running mode into the window, bottom first, and marks the top mode's point.
  virtual void WindowPaint(IMapWindow* Window, const Ref<IMapCanvas>& Canvas) = 0;
  virtual bool GetGestureUse(TMapGesture Gesture) = 0;
  // The skew-view mode takes the wheel while it is the active mode.
  virtual void SkewWheel(bool Up) = 0;
  // Whether the active mode can show its objects (the view toolbar's "Výřez na vybrané objekty").
  virtual bool CanViewActive() = 0;

  // --- the stack ------------------------------------------------------------------------------
  // A later registration of the kind with another class replaces the earlier one.
  virtual void RegisterMode(TOperatingModeType Mode, const TOperatingModeClass& Class) {}
  // The bottom running mode is of the kind.
  virtual bool GetIsFirst(TOperatingModeType Mode) { return false; }
  // A mode of the kind runs anywhere in the stack.
  virtual bool GetIsRunning(TOperatingModeType Mode) { return (RunningModes() & ModeBit(Mode)) != 0; }
  // The kind directly above / beneath the lowest running mode of the kind; omNone otherwise.
  virtual TOperatingModeType GetNextMode(TOperatingModeType Mode) { return omNone; }
  virtual TOperatingModeType GetPreviousMode(TOperatingModeType Mode) { return omNone; }
  // The instance directly beneath the given one; none when it is the bottom or does not run.
  virtual Ref<IOperatingMode> GetRunningPreviousMode(IOperatingMode* Mode) { return nullptr; }
  // The topmost running instance of the kind; none when none runs.
  virtual Ref<IOperatingMode> GetRunningMode(TOperatingModeType Mode) { return nullptr; }
  // The top mode; none with an empty stack.
  virtual Ref<IOperatingMode> RunningActiveMode() { return nullptr; }
  // The action of the topmost running mode of the kind / of the topmost mode with an action.
  virtual TDBAction GetActionMode(TOperatingModeType Mode) { return ModeNoAction; }
  virtual TDBAction ActiveAction() { return ModeNoAction; }
  // The top mode's shift state (false with an empty stack).
  virtual bool ActiveModeShift() { return false; }
  virtual void SetActiveModeShift(bool Value) {}

  // --- the top mode's commands (false, empty or nothing with an empty stack) -------------------
  virtual bool CanDeleteSelect() { return false; }
  virtual bool CanCutSelect() { return false; }
  virtual bool CanCopySelect() { return false; }
  virtual bool CanPasteSelect() { return false; }
  virtual bool CanUndo() { return false; }
  virtual bool CanRedo() { return false; }
  virtual bool CanSelectAll() { return false; }
  virtual bool CanUnselectAll() { return false; }
  virtual bool CanInvertSelect() { return false; }
  virtual bool CanAccept() { return false; }
  virtual bool CanClear() { return false; }
  virtual void DeleteSelect() {}
  // Cut and copy put what the top mode gives on the clipboard; paste hands it what was there.
  virtual void CutSelect() {}
  virtual void CopySelect() {}
  virtual void PasteSelect() {}
  virtual void Undo() {}
  virtual void Redo() {}
  virtual std::string UndoCaption() { return {}; }
  virtual std::string RedoCaption() { return {}; }
  virtual void SelectAll() {}
  virtual void UnselectAll() {}
  virtual void InvertSelect() {}
  // The top mode accepts its work and ends; Clear discards its unfinished work and it stays.
  virtual void Accept() {}
  virtual void Clear() {}
  // Outlines of what the running modes construct, offered to snapping (none while it snaps itself).
  virtual TLines SnapOutline() { return {}; }
  // Snaps the top mode's working point in the active window as a right-button press would.
  virtual void MakeMouseSnap() {}
};

// What the status bar and the view control ask of the operating-mode dispatcher beside IMapOMD:
// the chain of running modes as text, and of the running mode of the active kind its reference
// point and the rectangle of its objects in the axes of a rotation (null without them).
class IViewModeStatus : public virtual IInterface {
public:
  virtual std::string RunningModesStr() = 0;
  virtual TMapCoordF ActiveCoord() = 0;
  virtual TMapRectF ActiveRect(float Angle) = 0;
};

// What the status bar asks of the layer manager beside IViewLayerMgr: the vector layer's active
// application file (empty without one).
class IViewActiveTable : public virtual IInterface {
public:
  virtual std::string ActiveTableName() = 0;
};

// --- configuration manager and users ----------------------------------------------------------
class IViewCfgMgr : public virtual IInterface {
public:
  virtual TMapAngleFormat AngleFormat() = 0;
  // Control size in percent.
  virtual int ControlSize() = 0;
  virtual void EditCfg(std::uint32_t UserID, const std::string& StartFrame) = 0;
  virtual bool HasRight(const std::string& Path) = 0;
  virtual std::uint32_t ActiveUser() = 0;
};

// --- GUI manager ------------------------------------------------------------------------------
class IMapWindows {
public:
  virtual ~IMapWindows() = default;
  virtual int Count() = 0;
  // The window of a number 0 to 3, or none.
  virtual IMapWindow* Window(int WinID) = 0;
  virtual void SetWindow(int WinID, IMapWindow* Window) = 0;
  virtual IMapWindow* Active() = 0;
  virtual void SetActive(int WinID) = 0;
  // Opens a map window with the lowest free number (none when four are open).
  virtual IMapWindow* NewWindow(bool WithView) = 0;
  virtual void RedrawModes() = 0;
};

class IViewGUI : public virtual IInterface {
public:
  virtual IMapWindows* MapWindows() = 0;
  // The main window that holds the docks and the map windows.
  virtual QMainWindow* MainWindow() = 0;
  virtual TMapGUIToolBar* FindToolBar(const char* ClassName) = 0;
  virtual TMapToolWindow* FindToolWindow(const char* ClassName) = 0;
  virtual void RefreshControls() = 0;
  virtual void UpdateControls() = 0;
  virtual void CreateMenuVisibilityItems(QMenu* Menu) = 0;
  virtual Ref<IXmlDocument> GetToolVisibility() = 0;
  virtual void SetToolVisibility(const Ref<IXmlDocument>& Tools) = 0;
  // 0 none, 1 point symbol, 2 line, 3 hatch.
  virtual int EditedDefinition() = 0;
  virtual void StatusMessage(const std::string& Text) = 0;
  virtual bool ToolHintActive() = 0;
  // The submenu of the main menu by name ("SettingsMnu", "OperatingModesMnu"), or none.
  virtual QMenu* MainMenu(const std::string& Name) = 0;
};

// --- saved-view templates ---------------------------------------------------------------------
// The chosen template is the tables' own record (TTemplateCfg, base/T_TemplateCfg.h).
// The template store of one kind of settings (saved views: "ViewManager").
class IViewTemplates : public virtual IInterface {
public:
  virtual std::vector<std::string> Names(const std::string& Kind, TTemplateAccess Access) = 0;
  virtual bool Load(const std::string& Kind, TTemplateCfg& Cfg) = 0;
  virtual void Save(const std::string& Kind, const TTemplateCfg& Cfg) = 0;
};

// --- document links of objects -------------------------------------------------------------
struct TViewDocLink {
  int Kind = 0;  // 1 picture
  std::string Name;
  double Date = 0;
  std::string Address;
};
enum TDocOpenResult : std::uint8_t { dorOk, dorMissing, dorError };
class IViewDocuments : public virtual IInterface {
public:
  // The session's check of a database and table name before the table is opened: names taken
  // from object data pass it first.
  virtual bool ValidTableName(const std::string& Database, const std::string& Table) = 0;
  // Up to Max links of the object from the table "<Table>_Doc" of the database.
  virtual TDocOpenResult ReadDocs(const std::string& Database, const std::string& Table,
                                  const TGrfIdt& Idt, int Max, std::vector<TViewDocLink>& Links) = 0;
  // The document's data; Progress returns false to abort. False with Error on failure.
  virtual bool ReadDocData(const TViewDocLink& Link, std::string& Data,
                           const std::function<bool(int)>& Progress, std::string& Error) = 0;
  // Whether the vector layer's application permits the action on the level (34: document
  // pictures in the window hint).
  virtual bool ActionLevelPermitted(int Action, std::uint16_t Level) = 0;
};

// --- the registry -----------------------------------------------------------------------------
class IMapViewMgrs : public virtual IInterface {
public:
  virtual Ref<IViewAsc> ViewAsc() = 0;
  virtual Ref<IViewPaintMgr> ViewPaint() = 0;
  virtual Ref<IViewLayerMgr> ViewLayers() = 0;
  virtual Ref<IViewGUI> ViewGUI() = 0;
  virtual Ref<IViewCfgMgr> ViewCfg() = 0;
  virtual Ref<IViewControlMgr> ViewControl() = 0;
  virtual Ref<ILocalizationMgr> Localization() = 0;
  virtual Ref<ILocationMgr> Location() = 0;
  virtual Ref<IProcessControlMgr> ProcessControl() = 0;
  virtual Ref<ISoundMgr> Sound() = 0;
  virtual Ref<IMapOMD> OMD() = 0;
  virtual Ref<IIdentMgr> Ident() = 0;
  virtual Ref<ISnapMgr> Snap() = 0;
  virtual Ref<IViewTemplates> Templates() = 0;
  virtual Ref<IViewDocuments> Documents() = 0;
};

// The registry's map-view managers, or none; and shortcuts that give none when a link is missing.
Ref<IMapViewMgrs> ViewMgrs();
Ref<IViewPaintMgr> ViewPaintMgr();
Ref<IViewGUI> ViewGUIMgr();
Ref<IViewCfgMgr> ViewCfgMgr();
Ref<IMapOMD> ViewOMD();
Ref<IProcessControlMgr> ProcessControl();
IMapWindows* ViewMapWindows();
// The paint manager's monitor resolution; 96 without one.
double ViewMonitorResolution();
// True when a process runs (flag 2) or the process control says so.
bool ViewProcessRunning();

// A registry that holds what it is given: the stand-in until the shell registers its managers,
// and the registry of the tests.
class TMapViewMgrsSlots : public TMapInterfaceSlots, public virtual IMapViewMgrs {
public:
  Ref<IViewAsc> ViewAsc() override { return FAsc; }
  Ref<IViewPaintMgr> ViewPaint() override { return FPaint; }
  Ref<IViewLayerMgr> ViewLayers() override { return FLayers; }
  Ref<IViewGUI> ViewGUI() override { return FGUIView; }
  Ref<IViewCfgMgr> ViewCfg() override { return FCfgView; }
  Ref<IViewControlMgr> ViewControl() override { return FViewControl; }
  Ref<ILocalizationMgr> Localization() override { return FLocalization; }
  Ref<ILocationMgr> Location() override { return FLocation; }
  Ref<IProcessControlMgr> ProcessControl() override { return FProcess; }
  Ref<ISoundMgr> Sound() override { return FSound; }
  Ref<IMapOMD> OMD() override { return FOMD; }
  Ref<IIdentMgr> Ident() override { return FIdent; }
  Ref<ISnapMgr> Snap() override { return FSnap; }
  Ref<IViewTemplates> Templates() override { return FTemplates; }
  Ref<IViewDocuments> Documents() override { return FDocuments; }

  Ref<IViewAsc> FAsc;
  Ref<IViewPaintMgr> FPaint;
  Ref<IViewLayerMgr> FLayers;
  Ref<IViewGUI> FGUIView;
  Ref<IViewCfgMgr> FCfgView;
  Ref<IViewControlMgr> FViewControl;
  Ref<ILocalizationMgr> FLocalization;
  Ref<ILocationMgr> FLocation;
  Ref<IProcessControlMgr> FProcess;
  Ref<ISoundMgr> FSound;
  Ref<IMapOMD> FOMD;
  Ref<IIdentMgr> FIdent;
  Ref<ISnapMgr> FSnap;
  Ref<IViewTemplates> FTemplates;
  Ref<IViewDocuments> FDocuments;
};

// Saved-view templates kept in one XML file (a stand-in for the template store of the tables
// subsystem): <templates><template kind= access= name=>data</template></templates>.
class TFileViewTemplates : public virtual IViewTemplates, public virtual TInterfacedObject {
public:
  explicit TFileViewTemplates(std::string FileName) : FFileName(std::move(FileName)) {}
  std::vector<std::string> Names(const std::string& Kind, TTemplateAccess Access) override;
  bool Load(const std::string& Kind, TTemplateCfg& Cfg) override;
  void Save(const std::string& Kind, const TTemplateCfg& Cfg) override;

private:
  Ref<IXmlDocument> Read();
  std::string FFileName;
};

}  // namespace korvi
