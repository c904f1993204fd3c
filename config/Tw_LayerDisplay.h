#pragma once
// The dockable tool window "Zobrazení a identifikace": the layer display items of one map window
// as a tree. The first state image of a node is its draw switch, the second its identify switch,
// a narrow second column marks the active member of a group. Clicks and the space bar toggle
// (Shift: the whole subtree; "Aplikovat na všechna okna": all four windows), the settings of the
// selected items are copied from or to another window, an order goes back to the default, and
// "Vlastnosti" opens the settings page of a node. The window follows the active map window.

#include <functional>
#include <string>
#include <vector>

#include "config/M_Cfg.h"
#include "config/T_ldItem.h"
#include "mapview/MapGUIToolWindow.h"

class QAction;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

class TTwLayerDisplay : public TMapToolWindow {
public:
  static constexpr const char* StaticClassName = "TTwLayerDisplay";
  explicit TTwLayerDisplay(QMainWindow* Owner);
  const char* ClassName() const override { return StaticClassName; }

  // The layer manager's tree for a window (until the shell's layer manager is registered the
  // builder is handed in), whether a drawing runs, and the configuration manager.
  std::function<Ref<IldItem>(int WinID)> BuildDisplaySettings;
  std::function<bool()> DrawingRunning;
  // A switch, an active item or an order changed by the user: the window's map (or, with
  // AllWindows, every map) shows it.
  std::function<void(int WinID, bool AllWindows)> OnSwitched;
  void SetCfgMgr(Ref<IMapCfgMgr> Mgr) { FCfgMgr = std::move(Mgr); }

  int WinID() const { return FWinID; }
  void SetWinId(int Value);
  // Rebuilds the tree from a new item tree (expanded nodes stay expanded).
  void Redefine();
  // Reloads the switches of the tree's items.
  void UpdateData();

  void SetProperties() override;
  void UpdateControls() override;
  void RefreshCfg() override;
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void TWXPopupMenuPopup() override;

  QTreeWidget* Tree() const { return FTree; }
  QTreeWidgetItem* NodeOf(IldItem* Item) const;
  IldItem* ItemOf(QTreeWidgetItem* Node) const;
  // The image index a node shows: Kind 0 draw, 1 identify (column 0), 2 the active marker.
  int ImageIndex(QTreeWidgetItem* Node, int Kind) const;
  // Where a node's state image lies in the tree's viewport (Image 0 draw, 1 identify).
  QRect StateImageRect(QTreeWidgetItem* Node, int Image) const;
  // Moves the selected nodes before or after Target (a sibling) and stores the new order.
  void DropOn(QTreeWidgetItem* Target, bool Above);
  // The pointer is over this node (what "Vlastnosti" and "Nastavit výchozí pořadí" act on).
  void HoverOver(QTreeWidgetItem* Node);

  QAction* SelectAll() const { return FSelectAll; }
  QAction* LoadFrom(int Win) const { return FLoadFrom[static_cast<std::size_t>(Win)]; }
  QAction* SaveTo(int Win) const { return FSaveTo[static_cast<std::size_t>(Win)]; }
  QAction* ApplyToAllWnd() const { return FApplyToAll; }
  QAction* SortDefaultBtn() const { return FSortDefault; }
  QAction* CfgBtn() const { return FCfgBtn; }

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void AddNodes(QTreeWidgetItem* Parent, IldItem* Item);
  void Repaint();
  void SortSiblings(QTreeWidgetItem* Parent);
  std::string NodeName(IldItem* Item) const;

  int FWinID = 0;
  Ref<IldItem> FRoot;
  Ref<IMapCfgMgr> FCfgMgr;
  std::vector<Ref<IldItem>> FNodeItems;
  std::string FActiveCfgFrame, FActiveCfgNode;
  Ref<IldItem> FActiveSortItem;
  QTreeWidget* FTree = nullptr;
  QAction* FSelectAll = nullptr;
  std::array<QAction*, 4> FLoadFrom{}, FSaveTo{};
  QAction* FApplyToAll = nullptr;
  QAction* FSortDefault = nullptr;
  QAction* FCfgBtn = nullptr;
};

}  // namespace korvi
