#pragma once
// TMapGUIToolBar: the base of every toolbar of the map client (view control, saved views, snap,
// grid, measuring, editing and the user's own). It extends the user-interface library's toolbar
// stand-in TMapToolBar, whose name it cannot take, with what every map toolbar shares: stored
// placement, docking and shrinking, the context menu (show tools, automatic showing and hiding
// with its operating modes, the edges it may dock at, the multi-row mode, its own angle format,
// its settings page), scaling by the user's control size, the right to open its settings, the
// Escape key that stops a running process, and items bound to registered actions.

#include <QToolBar>

#include <functional>
#include <string>

#include "base/I_SysAdmin.h"
#include "mapview/I_MapViewMgrs.h"
#include "ui/I_MapCfg.h"
#include "ui/I_MapToolBar.h"

class QAction;
class QMenu;

namespace korvi {

enum TShrinkMode : std::uint8_t { tbsmNone, tbsmWrap, tbsmChevron };

class TMapGUIToolBar : public TMapToolBar {
public:
  explicit TMapGUIToolBar(QWidget* Owner);
  ~TMapGUIToolBar() override;
  // Completes the creation: DoOnCreate, registration of the actions and the toolbar's set-up.
  // Called once after the descendant's constructor, so that the hooks reach the descendant.
  void Init();

  virtual const char* ClassName() const { return "TMapGUIToolBar"; }

  QMenu* PopupMenu() const { return FPopup; }
  bool AutoShow() const { return FAutoShow; }
  void SetAutoShow(bool Value) { FAutoShow = Value; }
  bool AutoHide() const { return FAutoHide; }
  void SetAutoHide(bool Value) { FAutoHide = Value; }
  const std::string& CfgFrame() const { return FCfgFrame; }
  void PutCfgFrame(const std::string& Value);
  bool Hidden() const { return FHidden; }
  void SetHidden(bool Value) { FHidden = Value; }
  TMapAngleFormat AngleFormat() const { return FAngleFormat; }
  TSettingMapAngleFormat SettingAngleFormat() const { return FSettingAngleFormat; }
  int ControlSize() const { return CurrentControlSize; }
  TShrinkMode ShrinkMode() const { return FShrinkMode; }
  void SetShrinkMode(TShrinkMode Value) { FShrinkMode = Value; }
  unsigned DockableTo() const { return FDockableTo; }
  void SetDockableTo(unsigned Value);
  int CurrentDock() const;
  void SetCurrentDock(int Position);
  int LastDock() const { return FLastDock; }
  int FloatingWidth() const { return FFloatingWidth; }

  void SetAngleFormat(TSettingMapAngleFormat Value);
  void SetProperties() override;
  virtual void UpdateControls();
  virtual void RefreshRights();
  virtual void RefreshCfg();
  virtual void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section);
  virtual void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section);
  // One right for the rights registry: key path, caption path, the least system group holding it.
  using TRightAdder = std::function<void(const std::string& Key, const std::string& Caption, TSystemGroup Group)>;
  virtual void RegisterRights(const TRightAdder& Add) {}
  virtual void Activate() {}
  virtual void ActivateDependentMode() {}
  virtual void Deactivate() {}
  virtual void DeactivateDependentMode() {}

  // The toolbar of exactly that class registered last with the GUI manager updates its controls.
  static void UpdateControlls(const char* ClassName);

  // A button bound to the registered action of that name, appended to the items; none (and
  // nothing added) when no action bears the name.
  QAction* AddActionItem(const std::string& Name);
  void AddSeparator();
  // A drop-down button bound to the action, whose menu OnPopup fills as it opens.
  QAction* AddActionSubmenu(const std::string& Name, std::function<void(QMenu*)> OnPopup);
  // Escape stops a running process; answers whether the key was handled.
  bool ToolBarShortCut(int Key);

  virtual void TBXPopupMenuPopup();
  void DockableClick(int Tag, bool Checked);
  void ShrinkModeClick();
  QAction* AutoShowMnu() const { return FAutoShowMnu; }
  QAction* AutoHideMnu() const { return FAutoHideMnu; }
  QAction* CfgMnu() const { return FCfgMnu; }
  QMenu* AngleFormatMnu() const { return FAngleFormatMnu; }

protected:
  virtual void DoOnCreate() { CurrentControlSize = 100; }
  virtual void DoOnDestroy() {}
  virtual void ApplyAngleFormat(TMapAngleFormat, TMapAngleFormat) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // For a toolbar that comes with its mode (which commands elsewhere start too): shown while the
  // mode runs when it was hidden, and hidden again when the mode ends if it was shown so.
  void FollowMode(bool ModeRuns);
  // For a toolbar that builds its buttons anew: Command run as one of its buttons' commands.
  // A button taken out of a toolbar is deleted at the next pass of the event loop, which a
  // command may run before its click is over (a redraw refreshes the display): while such a
  // command runs, RebuildLater puts the rebuild off.
  template <class F>
  auto OwnCommand(F Command) {
    return [this, Command] {
      ++FOwnCommands;
      struct TEnd {
        int& N;
        ~TEnd() { --N; }
      } end{FOwnCommands};
      Command();
    };
  }
  // True when one of the toolbar's own commands runs: Rebuild is then called once it has ended
  // (checked again every 50 ms), and the caller builds nothing now.
  bool RebuildLater(std::function<void()> Rebuild);

  int CurrentControlSize = 0;
  std::vector<QAction*> TBActions;
  bool FCfgHasRight = false;

private:
  void MoveOnScreen();
  void RunPendingRebuild();

  bool FShownByMode = false;
  int FOwnCommands = 0;
  std::function<void()> FPendingRebuild;
  TSettingMapAngleFormat FSettingAngleFormat = safCommon;
  bool FAutoShow = true;
  bool FAutoHide = true;
  TMapAngleFormat FAngleFormat = afDeg;
  std::string FCfgFrame;
  bool FHidden = false;
  TShrinkMode FShrinkMode = tbsmChevron;
  unsigned FDockableTo = 0xF;
  int FLastDock = 0;
  int FFloatingWidth = 0;
  bool FInitDone = false;
  QMenu* FPopup = nullptr;
  QAction* FAutoShowMnu = nullptr;
  QAction* FAutoHideMnu = nullptr;
  QAction* FCfgMnu = nullptr;
  QAction* FDockable[4] = {};
  QMenu* FAngleFormatMnu = nullptr;
  QMenu* FShowToolsMnu = nullptr;
};

}  // namespace korvi
