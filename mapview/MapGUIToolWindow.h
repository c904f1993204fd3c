#pragma once
// TMapToolWindow: the base of every dockable tool window of the map client (the overview map,
// the layer display, identification, coordinate input and the like). The tool window is a frame
// hosted in a dock widget of the main window, from which the user docks it at an edge or leaves
// it floating. The base supplies the hosting window and its stored placement, the context menu
// (show tools, automatic showing and hiding with the window's operating modes, the edges it may
// dock at, its own angle format, its settings page), scaling by the user's control size and the
// hooks through which the GUI manager drives it; descendants override the hooks.

#include <QDockWidget>
#include <QPointer>
#include <QWidget>

#include <string>

#include "base/T_Coord.h"
#include "mapview/I_MapViewMgrs.h"
#include "ui/I_MapCfg.h"

class QAction;
class QMainWindow;
class QMenu;

namespace korvi {

// The four dock positions of the main window: 0 top, 1 bottom, 2 left, 3 right.
Qt::DockWidgetArea DockAreaOfPosition(int Position);
int DockPositionOfArea(Qt::DockWidgetArea Area);
// The main window that tools dock to: the GUI manager's, else the user-interface library's.
QMainWindow* ViewMainWindow();

class TMapToolWindow : public QWidget {
public:
  // The window's own commands, as the GUI manager offers them to the key and toolbar editors.
  const std::vector<QAction*>& WindowActions() const { return TWActions; }
  // Builds the frame into a hidden floating dock widget owned by Owner (the main window).
  explicit TMapToolWindow(QMainWindow* Owner);
  ~TMapToolWindow() override;
  // Completes the creation: calls DoOnCreate and registers the actions. The GUI manager (and a
  // descendant's creator) calls it once, after the descendant's constructor has run, so that
  // the hooks reach the descendant.
  void Init();

  // The frame's name: its class name, which names its configuration section.
  virtual const char* ClassName() const { return "TMapToolWindow"; }

  QDockWidget* ToolWin() const { return FToolWin; }
  QMenu* PopupMenu() const { return FPopup; }
  TOperatingModeTypes DependentModes() const { return FDependentModes; }
  void SetDependentModes(TOperatingModeTypes Value) { FDependentModes = Value; }
  bool AutoShow() const { return FAutoShow; }
  void SetAutoShow(bool Value) { FAutoShow = Value; }
  bool AutoHide() const { return FAutoHide; }
  void SetAutoHide(bool Value) { FAutoHide = Value; }
  const std::string& CfgFrame() const { return FCfgFrame; }
  void SetCfgFrame(const std::string& Value) { FCfgFrame = Value; }
  bool Hidden() const { return FHidden; }
  // Whether the window shows at the first start, before the user's own choice is stored.
  bool IsDefaultVisible() const { return DefaultVisible; }
  void SetHidden(bool Value) { FHidden = Value; }
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value) { FImageIndex = Value; }
  TMapAngleFormat AngleFormat() const { return FAngleFormat; }
  TSettingMapAngleFormat SettingAngleFormat() const { return FSettingAngleFormat; }
  int ControlSize() const { return CurrentControlSize; }
  QSize OrigSize() const { return FOrigSize; }
  // Whether the host may be resized by the user (the base may not).
  bool Resizable() const { return FResizable; }
  void SetResizable(bool Value) { FResizable = Value; }
  bool Stretch() const { return FStretch; }
  void SetStretch(bool Value) { FStretch = Value; }
  // Dock positions the host may dock at, as bits 1 << position.
  unsigned DockableTo() const { return FDockableTo; }
  void SetDockableTo(unsigned Value);
  // The current dock position, -1 when floating.
  int CurrentDock() const;
  void SetCurrentDock(int Position);
  int LastDock() const { return FLastDock; }

  void SetAngleFormat(TSettingMapAngleFormat Value);
  virtual void UpdateControls();
  virtual void RefreshCfg();
  virtual void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section);
  virtual void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section);
  virtual void SetProperties() {}
  virtual void Activate() {}
  virtual void ActivateDependentMode() {}
  virtual void Deactivate() {}
  virtual void DeactivateDependentMode() {}

  // The context menu as it opens (check marks, visibility); public for the GUI manager and tests.
  virtual void TWXPopupMenuPopup();
  // A click on one of the four dockable items (tag = position); tags above 7 change nothing.
  void DockableClick(int Tag, bool Checked);
  QAction* AutoShowMnu() const { return FAutoShowMnu; }
  QAction* AutoHideMnu() const { return FAutoHideMnu; }
  QAction* CfgMnu() const { return FCfgMnu; }
  QMenu* AngleFormatMnu() const { return FAngleFormatMnu; }
  QAction* DockableMnu(int Position) const { return FDockable[Position]; }

protected:
  virtual void DoOnCreate() {}
  virtual void DoOnDestroy() {}
  virtual void DoOnShow() {}
  virtual void DoOnHide() {}
  virtual void ApplyAngleFormat(TMapAngleFormat, TMapAngleFormat) {}
  void VisibleChanged(bool Visible);

  bool DefaultVisible = false;
  int CurrentControlSize = 0;
  // The tool window's actions; registered with the GUI manager's action registry by Init.
  std::vector<QAction*> TWActions;

private:
  void MoveOnScreen();

  TSettingMapAngleFormat FSettingAngleFormat = safCommon;
  QPointer<QDockWidget> FToolWin;
  // The same host seen as a plain object: the destructor reaches it through this one, as the host
  // may be in its own destructor (no longer a dock) when it frees the frame.
  QPointer<QObject> FToolWinObject;
  QSize FOrigSize;
  QPointer<QMainWindow> FOrigParent;
  TOperatingModeTypes FDependentModes = 0;
  bool FAutoShow = true;
  bool FAutoHide = true;
  TMapAngleFormat FAngleFormat = afDeg;
  std::string FCfgFrame;
  bool FHidden = false;
  int FImageIndex = -1;
  bool FResizable = false;
  // Shown at least once in this session: a window never shown has no size of the user's to keep.
  bool FEverShown = false;
  bool FStretch = false;
  unsigned FDockableTo = 0;
  int FLastDock = -1;
  bool FInitDone = false;
  QMenu* FPopup = nullptr;
  QAction* FAutoShowMnu = nullptr;
  QAction* FAutoHideMnu = nullptr;
  QAction* FStretchMnu = nullptr;
  QAction* FCfgMnu = nullptr;
  QAction* FDockable[4] = {};
  QMenu* FAngleFormatMnu = nullptr;
  QMenu* FShowToolsMnu = nullptr;
};

// Point text of the stored placements: "x,y".
std::string PointToCfgText(const QPoint& P);
QPoint CfgTextToPoint(const std::string& Text, const QPoint& Default);
// The angle-format setting read and written as its number 0 to 3 (a number out of range gives
// the default).
TSettingMapAngleFormat ReadSettingAngleFormat(const Ref<IMapCfgStorage>& Cfg, const std::string& Section,
                                              const std::string& Ident, TSettingMapAngleFormat Default);
// The common angle format (the configuration manager's, degrees without one).
TMapAngleFormat CommonAngleFormat();
// The configuration manager's control size in percent, 100 without one.
int ConfiguredControlSize();

}  // namespace korvi
