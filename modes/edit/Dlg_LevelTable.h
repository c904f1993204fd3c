#pragma once
// The level-table editor "Správce grafických vrstev": the levels of a graphic file and the groups
// their names place them in, edited as a tree of groups and levels (add, rename, delete and move
// levels and groups, switch the sections of levels the application registers, print a list).
// The table is the file's levels object; the editor locks it while it is open and stores it as
// one step of the change archive when the user confirms. Confirming refuses equal names among
// siblings, and asks before it leaves objects in levels that were removed.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "objects/nonvisual/T_ObjLevels.h"
#include "ui/T_xForm.h"
#include "ui/crTreeView.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace korvi {

class IGrfFile;
class IGrfSystemInfo;
class IGrfAppInterfaceEx;


// What one node of the tree stands for: a group or a level, its own part of the path (never
// holding "\") and its number (0 for a group the table names no record for).
struct TLevelNodeData {
  TTreeLevel TreeLevel = TTreeLevel::Level;
  std::string Name;
  std::int32_t Number = 0;
};

// The tree of the editor: a drag of the selected nodes with the left button ends on a node
// (above or below it in the outer quarters of its row, on it elsewhere) or on empty space.
class TLevelTree : public TcrTreeView {
public:
  using TcrTreeView::TcrTreeView;
  std::function<bool()> OnDragAllowed;
  std::function<void(PVirtualNode Target, TDropMode Mode)> OnDragDrop;
  // Where a drop at a viewport point lands.
  TDropMode DropModeAt(const QPoint& Pos, PVirtualNode& Target) const;

protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

private:
  QPoint FPressPos;
  bool FPressOnSelected = false;
  bool FDragging = false;
};

class TObjLevelsDlg : public TxForm {
public:
  explicit TObjLevelsDlg(QWidget* Owner = nullptr);
  ~TObjLevelsDlg() override;

  // Opens the graphic file, reads (or, after the question, creates and stores) its levels object,
  // locks it, shows the dialog and on OK stores the table as one archived step. True when the
  // dialog ended with OK; false when the file does not open, no table is wanted, the lock is
  // refused or the dialog is cancelled.
  static bool Execute(const std::string& DatabaseName, const std::string& TableName, const std::string& Password);

  // The file and its levels object the dialog edits (Execute sets them before showing it).
  void SetObjects(const std::string& DatabaseName, const std::string& TableName, const Ref<IGrfFile>& File,
                  const Ref<INVLevels>& Obj);
  Ref<INVLevels> Obj() const { return FObj; }
  // The system information OK counts the objects of removed levels by; by default the file's.
  std::function<Ref<IGrfSystemInfo>()> SystemInfo;

  // One more than the largest number among the nodes of that kind; at least 1.
  std::int32_t LastNumber(TTreeLevel TreeLevel) const;
  void LoadTree();
  void UpdateCommands();

  void InsertLevelBtnClick();
  void InsertGroupeBtnClick();
  void EditBtnClick();
  void DeleteBtnClick();
  void ReportBtnClick();
  void RequiredBtnClick();
  void OkBtnClick();
  bool TreeDragAllowed() const;
  void TreeDragDrop(PVirtualNode Target, TDropMode Mode);
  void TreeHeaderClick(int Column);

  TLevelTree* Tree() const { return FTree; }
  TLevelNodeData* Data(PVirtualNode Node) const { return FTree->GetNodeData<TLevelNodeData>(Node); }
  // The full path of a node: its ancestors' names and its own joined by "\".
  std::string FullPath(PVirtualNode Node) const;
  std::string StatusText() const;
  QToolButton* InsertLevelBtn() const { return FInsertLevelBtn; }
  QToolButton* InsertGroupeBtn() const { return FInsertGroupeBtn; }
  QToolButton* EditBtn() const { return FEditBtn; }
  QToolButton* DeleteBtn() const { return FDeleteBtn; }
  QToolButton* ReportBtn() const { return FReportBtn; }
  QToolButton* RequiredBtn() const { return FRequiredBtn; }
  QPushButton* OkBtn() const { return FOkBtn; }
  QPushButton* CancelBtn() const { return FCancelBtn; }
  QAction* InsertLevelMnu() const { return FInsertLevelMnu; }
  QAction* InsertGroupeMnu() const { return FInsertGroupeMnu; }
  QAction* EditMnu() const { return FEditMnu; }
  QAction* DeleteMnu() const { return FDeleteMnu; }

protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

private:
  Ref<IGrfAppInterfaceEx> App() const;
  bool LevelSync(std::uint16_t Level) const;
  // The node among Parent's children named Name (ignoring case), none when there is none.
  PVirtualNode ChildNamed(PVirtualNode Parent, const std::string& Name) const;
  PVirtualNode AddNode(PVirtualNode Parent, TTreeLevel TreeLevel, const std::string& Name, std::int32_t Number);
  // Whether a node of that kind other than Except has the number.
  bool NumberUsed(TTreeLevel TreeLevel, std::int32_t Number, PVirtualNode Except = nullptr) const;
  // The parent of a new node: the selected group, the parent of a selected level, else the root.
  PVirtualNode InsertParent() const;
  void Resort();
  void SelectOnly(PVirtualNode Node);
  // The number and name of a group, asked with the add dialog's fields; false when cancelled or
  // refused.
  bool AskGroup(const std::string& Title, std::int32_t& Number, std::string& Name, PVirtualNode Except);
  int CompareNodes(PVirtualNode A, PVirtualNode B, int Column) const;

  std::string FDatabaseName;
  std::string FTableName;
  Ref<IGrfFile> FObjFile;
  Ref<INVLevels> FObj;
  // The level numbers of the table as the dialog found it, to tell removed levels by.
  std::vector<std::uint16_t> FOriginalLevels;

  TLevelTree* FTree = nullptr;
  QLabel* FStatus = nullptr;
  QMenu* FPopupMnu = nullptr;
  QToolButton* FInsertLevelBtn = nullptr;
  QToolButton* FInsertGroupeBtn = nullptr;
  QToolButton* FEditBtn = nullptr;
  QToolButton* FDeleteBtn = nullptr;
  QToolButton* FReportBtn = nullptr;
  QToolButton* FRequiredBtn = nullptr;
  QPushButton* FOkBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
  QAction* FInsertLevelMnu = nullptr;
  QAction* FInsertGroupeMnu = nullptr;
  QAction* FEditMnu = nullptr;
  QAction* FDeleteMnu = nullptr;
};

}  // namespace korvi
