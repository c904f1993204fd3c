#pragma once
#include <memory>
// The preset editor: the dialog in which the user builds the creation-preset tree of one
// template (groups, creation modes and separators, each mode with its template object's kind and
// level, its creation type and an optional icon). It is a template dialog of the mode
// "preset-create", so choosing, saving, importing and exporting templates come with its base;
// the preset toolbar opens it on the setting it shows.

#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <functional>

#include <cstdint>
#include <string>
#include <vector>

#include "base/T_TemplateCfg.h"
#include "dbaccess/tables/F_TemplateDlg.h"
#include "modes/edit/T_PresetCreate.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QStatusBar;
class QToolBar;

namespace korvi {

class IDefAttrFrame;

// A row of the preset tree: the item's data (its children are the row's children).
class TPresetTreeItem : public QTreeWidgetItem {
public:
  TPresetCreateNode Data;
};

// The file name an icon is saved under inside the chosen folder: the caption (or the running
// number of captionless icons) without path separators and without "..", so that no caption
// writes outside the folder, followed by the extension of the picture's type.
std::string PresetIconFileName(const std::string& Caption, int Number, const std::string& PictureData);

// Where dropped rows go relative to the row under the mouse.
enum TPresetDropMode { pdmAbove, pdmBelow, pdmOnto, pdmNowhere };

// The preset tree: rows move by drag and drop inside it, so that only groups take children.
class TPresetTree : public QTreeWidget {
public:
  explicit TPresetTree(QWidget* Parent);
  // Moves the selected rows (a selected group brings its rows) in tree order to the target: onto
  // a group as its last children, above or below any row as its siblings, onto a mode or a
  // separator below it, to the end of the top level without a target. A selected target is
  // refused (false).
  bool MoveSelection(QTreeWidgetItem* Target, TPresetDropMode Mode);
  std::function<void()> OnMoved;

protected:
  void dropEvent(QDropEvent* Event) override;
};

class TfrmPresetCreate : public TTemplateDlg {
  Q_OBJECT
public:
  explicit TfrmPresetCreate(QWidget* Owner = nullptr);
  ~TfrmPresetCreate() override;

  // The dialog on a setting: true when confirmed (the setting then holds the edited access,
  // name and text).
  static bool Execute(TTemplateCfg& Template);

  // The template base's editor: the tree from a text (an empty one gives an empty tree) and the
  // whole tree as a text.
  void SetTemplateData(const std::string& Data) override;
  std::string GetTemplateData() override;
  void UpdateCaption() override;
  void LoadTemplates() override;

  // "Počet režimů tvorby: " with the number of modes in the whole tree.
  void UpdateStatus();
  // Enabling of the editors and commands for the focused and selected rows.
  void RefreshControls();

  // The commands.
  void AddClick(int Tag);  // 0 group, 1 mode, 2 separator; also remembered for mniAdd
  void DeleteClick();
  void LoadIconClick();
  void DeleteIconClick();
  void SaveIconsClick();
  void CopyClick();
  void PasteClick();

  TPresetTree* Tree() const { return FTree; }
  QLineEdit* CaptionEdit() const { return FCaptionEdit; }
  QComboBox* KindCombo() const { return FKindCombo; }
  QComboBox* LevelCombo() const { return FLevelCombo; }
  QRadioButton* GrfCreateRadio() const { return FGrfCreate; }
  QRadioButton* ByStnRadio() const { return FByStn; }
  QToolBar* Tools() const { return FTools; }
  QLabel* StatusText() const { return FStatusText; }
  QAction* AddAct() const { return FAdd; }
  QAction* AddModeAct() const { return FAddMode; }
  QAction* AddSeparatorAct() const { return FAddSeparator; }
  QAction* AddFolderAct() const { return FAddFolder; }
  QAction* DeleteAct() const { return FDelete; }
  QAction* LoadIconAct() const { return FLoadIcon; }
  QAction* DeleteIconAct() const { return FDeleteIcon; }
  QAction* SaveIconsAct() const { return FSaveIcons; }
  QAction* CopyAct() const { return FCopy; }
  QAction* PasteAct() const { return FPaste; }
  // The graphic attributes of the focused mode, when the program carries the attributes frame.
  IDefAttrFrame* AttrFrame() const { return FAttr.get(); }
  std::uint8_t ActiveKind() const { return FActiveKind; }
  std::uint16_t ActiveLevel() const { return FActiveLevel; }
  TPresetTreeItem* Focused() const;
  // The tree as items (shared objects and icons), for writing.
  TPresetNodes Nodes() const;

protected:
  // The picture file of an icon and the folder the icons go to; false when cancelled.
  virtual bool AskIconFile(std::string& FileName);
  virtual bool AskIconFolder(std::string& Folder);
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // The tree's open groups and the attributes frame's settings are kept with the placement.
  void FormShow() override;
  void hideEvent(QHideEvent* Event) override;

private:
  void FocusChanged(QTreeWidgetItem* Current);
  // The attributes edited in the frame written into the row's template object, and the row's
  // object shown in the frame.
  void CommitAttributes(TPresetTreeItem* Item);
  void LoadAttributes(TPresetTreeItem* Item);
  // The open groups as the paths of their rows' indices among their siblings ("0/2;1").
  std::string TreeState() const;
  void SetTreeState(const std::string& State);
  void CaptionChanged(const QString& Text);
  void KindChanged();
  void LevelChanged();
  void FillKinds(std::uint16_t Level);
  TPresetTreeItem* NewItem(std::unique_ptr<TPresetCreateNode> Node);
  // Inserts rows made from the nodes by the focus rule (the first one placed by the focus, each
  // further one after it) under the shared progress, counted or not.
  void InsertNodes(TPresetNodes Nodes, bool Counted);
  void PlaceItem(TPresetTreeItem* Item, TPresetTreeItem*& After);
  void Repaint(TPresetTreeItem* Item);
  std::vector<TPresetTreeItem*> SelectedItems() const;
  std::uint8_t CreateTypeOfLevel(std::uint16_t Level) const;

  TPresetTree* FTree = nullptr;
  QLineEdit* FCaptionEdit = nullptr;
  QComboBox* FKindCombo = nullptr;
  QComboBox* FLevelCombo = nullptr;
  QRadioButton* FGrfCreate = nullptr;
  QRadioButton* FByStn = nullptr;
  QToolBar* FTools = nullptr;
  QStatusBar* FStatus = nullptr;
  QLabel* FStatusText = nullptr;
  QAction* FAdd = nullptr;
  QAction* FAddMode = nullptr;
  QAction* FAddSeparator = nullptr;
  QAction* FAddFolder = nullptr;
  QAction* FDelete = nullptr;
  QAction* FLoadIcon = nullptr;
  QAction* FDeleteIcon = nullptr;
  QAction* FSaveIcons = nullptr;
  QAction* FCopy = nullptr;
  QAction* FPaste = nullptr;
  std::uint8_t FActiveKind = 0;
  std::uint16_t FActiveLevel = 0;
  bool FFilling = false;
  std::unique_ptr<IDefAttrFrame> FAttr;
};

}  // namespace korvi
