#pragma once
// TfrmObjStyles, "Editor stylů": the styles of one style theme from the standard style file (a
// graphic file, normally "Styles" of the vector layer's database) and the private style file
// ("PrivateStyles" of the configuration database, one styles object per user and theme), with
// the styles the application registers for the theme. A private definition overrides the
// standard one of the same name and kind. The user edits a style's attributes in the graphic
// attributes frame, adds, renames and removes styles, returns private styles to the standard
// ones, and "OK" writes both files; "Návrat" discards everything.
//
// Only a user with the right to save standard styles (and write access to the synchronised
// table) may change the standard file; that user holds the lock on the standard styles object
// from opening to closing, and nothing is written to the standard file (its default palette
// included) before the lock is held.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "layers/grf/S_GRFFile.h"
#include "objects/nonvisual/T_ObjStyles.h"
#include "ui/crTreeView.h"
#include "ui/T_xForm.h"

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;

namespace korvi {

class TGrfAttributesFrame;

// One row of the style table: a group (a component of "\"-separated names) or a style.
struct TStyleRow {
  bool Group = false;
  bool Registered = false;
  std::uint8_t Source = 0;  // 0 no definition, 1 standard, 2 private
  std::string Name;
  std::string Description;
  std::vector<Ref<IGrfObject>> Objects;
  std::string OwnName;
  std::string OwnCaption;
  std::uint8_t SaveMark = 0;
  // The sample of the kind, none when the style has none.
  Ref<IGrfObject> Sample(TGrfKind Kind) const;
};

// The right to write the standard styles.
inline constexpr const char* StylesSaveToDefaultRight = "Tools\\Grf\\Styles\\EditObjStyles\\SaveToDefault";

class TfrmObjStyles : public TxForm {
  Q_OBJECT
public:
  explicit TfrmObjStyles(QWidget* Owner = nullptr);
  ~TfrmObjStyles() override;

  // Opens the editor on the theme of the standard file; true when it closed with "OK".
  static bool Execute(std::int32_t aTheme, const std::string& aDatabaseName, const std::string& aTableName,
                      const std::string& aPassword);

  // Opening: the files, the styles objects, the right, the lock, the palette and the rows. Raises
  // EMsg for a file or object that fails, EAbort after a refused lock (its message shown).
  void Open(std::int32_t aTheme, const std::string& aDatabaseName, const std::string& aTableName,
            const std::string& aPassword);
  // Releases the lock on the standard styles object (either button closes through it).
  void CloseEditor();

  // The commands.
  void AddStyleClick();
  void RemoveStyleClick();
  void RenameStyleClick();
  void LoadDefaultClick();
  // "OK": writes both files; a raised message leaves the dialog open.
  void OKClick();
  void UpdateActions();

  // The row of a tree node, none for none or the root; the node of a style by its full name.
  TStyleRow* Row(PVirtualNode Item) const;
  PVirtualNode FindStyleItem(const std::string& Name) const;
  // The node's parent row node, none for a top-level node.
  PVirtualNode ParentItem(PVirtualNode Item) const;
  // Selects exactly these nodes (the frame then shows them).
  void SelectItems(const std::vector<PVirtualNode>& Items);
  // Flips the save mark of the node (a group: all its styles) and reloads the frame.
  void ToggleSaveMark(PVirtualNode Item);

  bool RightSAD() const { return FRightSAD; }
  int StyleCount() const { return FStyleCount; }
  const Ref<INVStyles>& DefObjStyles() const { return FDefObjStyles; }
  const Ref<INVStyles>& ObjStyles() const { return FObjStyles; }
  std::string StatusCountText() const;

  TcrTreeView* trvStyles = nullptr;
  TGrfAttributesFrame* frmAttributes = nullptr;
  QAction* actAddStyle = nullptr;
  QAction* actRemoveStyle = nullptr;
  QAction* actRenameStyle = nullptr;
  QAction* actLoadDefault = nullptr;
  QCheckBox* chbSaveAsDefault = nullptr;
  QPushButton* sbtOK = nullptr;
  QPushButton* sbtCancel = nullptr;
  QLabel* StatusCount = nullptr;
  QLabel* StatusText = nullptr;

protected:
  void done(int Result) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void LoadRows();
  PVirtualNode InsertStyle(PVirtualNode Parent, const std::string& Name, const std::string& Description,
                           const Ref<IGrfObject>& Obj, bool Registered, std::uint8_t Source);
  PVirtualNode Child(PVirtualNode Parent, const std::string& OwnName) const;
  // The check box follows the styles' save marks; the texts are asked anew when painted.
  void RefreshItem(PVirtualNode Item);
  void RefreshAll();
  // The selected styles: selected leaves and the leaves below selected groups.
  std::vector<PVirtualNode> SelectedLeaves() const;
  void Leaves(PVirtualNode Item, std::vector<PVirtualNode>& Out) const;
  // The kinds of the node's styles ("Druh"), sorted for a group.
  std::string KindsText(PVirtualNode Item) const;
  // Some style below the node has a definition (the others are drawn grey).
  bool Defined(PVirtualNode Item) const;
  // The in-place editor's (or the rename command's) new caption of a style.
  void StyleRenamed(PVirtualNode Item, const std::string& Text);
  void SortRows();
  // Writes the frame's attributes into the shown styles' samples (an edited style turns private).
  void KeepEdits();
  // Loads the selected styles into the frame.
  void SelectionChanged();
  bool Removable(const TStyleRow& R) const;
  void UpdateStatus();
  std::string OwnPath(PVirtualNode Item) const;

  std::int32_t FTheme = 0;
  std::string FDatabaseName, FTableName, FPassword;
  Ref<IGrfFile> FGrfFile, FPrivateGrfFile;
  Ref<INVStyles> FDefObjStyles, FObjStyles, FOldDefObjStyles, FOldObjStyles;
  int FStyleCount = 0;
  bool FRightSAD = false;
  bool FLocked = false;
  bool FLoadingFrame = false;
  std::vector<std::unique_ptr<TStyleRow>> FRows;
  // The styles whose samples the frame shows now.
  std::vector<PVirtualNode> FShown;
};

}  // namespace korvi
