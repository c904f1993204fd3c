#pragma once
// The page of draw and identify switches of the numbered members of a layer (files, levels and
// level groups, label kinds, object kinds): per member and map window whether it is drawn and
// identified, which member is the active one and in which order the members are drawn. One
// tri-state value per member is shown (on in all four windows, off in all four, mixed); setting
// a member sets all four windows, a mixed member keeps its per-window values.
// Keys of the page's section: "Draw" and "Ident" (switch lists), "Order0".."Order3" (member
// numbers in drawing order) and "Active" (the active member's number).

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "config/Fr_CfgUni.h"

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

enum TCfgDrawIdentTreeSortBy : std::uint8_t { sbNumber, sbName };

// The number of the active map window, or -1 without one (set by the GUI manager).
void SetCfgActiveMapWindow(std::function<int()> Source);
int CfgActiveMapWindow();

class TCfgDrawIdentTreeFrm : public TCfgFrame, public virtual ICfgDrawIdentTreeFrame {
public:
  explicit TCfgDrawIdentTreeFrm(QWidget* Parent = nullptr);

  std::vector<std::string>& Items() override { return FItems; }
  void SetDefaultDraw(bool Value) override { FDefaultDraw = Value; }
  void SetDefaultIdent(bool Value) override { FDefaultIdent = Value; }
  void SetActiveEnabled(bool Value) override { FActiveEnabled = Value; }
  void SetDrawEnabled(bool Value) override { FDrawEnabled = Value; }
  void SetIdentEnabled(bool Value) override { FIdentEnabled = Value; }
  void SetOrderEnabled(bool Value) override { FOrderEnabled = Value; }
  void SetDefaultSortBy(TCfgDrawIdentTreeSortBy Value) { FDefaultSortBy = Value; }
  void SetLongName(bool Value) { FLongName = Value; }
  // "letter=caption" lines, and "number=letters" of each member.
  std::vector<std::string>& FilterDef() { return FFilterDef; }
  std::vector<std::string>& Filter() { return FFilter; }

  void Activate() override;
  void Load(const Ref<IMapCfgStore>& Cfg) override;
  void Default(const Ref<IMapCfgStore>& Cfg) override;
  void Select() override;
  void Save(const Ref<IMapCfgStore>& Cfg) override;

  QTreeWidget* Tree() const { return FTree; }
  QMenu* PopupMenu() const { return FPopup; }
  // The node of a member number, or none.
  QTreeWidgetItem* NodeOf(int Number) const;
  // 0 off, 1 on, 2 mixed.
  int DrawState(QTreeWidgetItem* Node) const;
  int IdentState(QTreeWidgetItem* Node) const;
  // The image the column shows for the node (the shared image list's index), -1 none.
  int ImageIndex(QTreeWidgetItem* Node, int Column) const;
  int Active() const { return FActive; }
  std::vector<int> OrderOfTree() const;
  TValueState* DrawChk() const { return FDrawChk; }
  TValueState* IdentChk() const { return FIdentChk; }
  TValueState* OrderChg() const { return FOrderChg; }
  TValueState* ActiveChg() const { return FActiveChg; }

  void ToggleDraw(QTreeWidgetItem* Node);
  void ToggleIdent(QTreeWidgetItem* Node);
  void MakeActive(QTreeWidgetItem* Node);
  // "Setřídit podle pořadí" (by number) and "Setřídit podle názvů".
  void SortByNumber();
  void SortByName();

  struct TNode {
    int Number = 0;
    std::string Name, Path, Filter;
    int Draw = 0, Ident = 0;
    std::array<bool, 4> DrawFlags{}, IdentFlags{};
  };

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  TNode& Data(QTreeWidgetItem* Node) const;
  void SetDraw(QTreeWidgetItem* Node, int State);
  void SetIdent(QTreeWidgetItem* Node, int State);
  void ForSelected(const std::function<void(QTreeWidgetItem*)>& Action);
  void LoadFrom(const Ref<IMapCfgStore>& Cfg, bool Defaults);
  void SortTree(int Column);
  void Repaint();

  bool FEnabled = false, FActiveEnabled = false, FDrawEnabled = false, FIdentEnabled = false;
  bool FOrderEnabled = false, FLongName = false, FShift = false;
  bool FDefaultIdent = false, FDefaultDraw = false;
  TCfgDrawIdentTreeSortBy FDefaultSortBy = sbNumber;
  int FActive = 0;
  std::vector<std::string> FItems, FFilterDef, FFilter;
  std::vector<int> FOrder;
  std::vector<std::unique_ptr<TNode>> FNodes;
  QTreeWidget* FTree = nullptr;
  QMenu* FPopup = nullptr;
  TValueState *FDrawChk = nullptr, *FIdentChk = nullptr, *FOrderChg = nullptr, *FActiveChg = nullptr;
  QAction *FToggleDraw = nullptr, *FSetDraw = nullptr, *FClearDraw = nullptr;
  QAction *FToggleIdent = nullptr, *FSetIdent = nullptr, *FClearIdent = nullptr;
  QAction *FSortByNumber = nullptr, *FSortByName = nullptr, *FSelectAll = nullptr;
};

}  // namespace korvi
