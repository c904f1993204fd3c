#pragma once
// TDefsDlg "Správce definic": the point, line and hatch definitions of one graphic file, one kind
// per tab, with the focused one previewed and described. Definitions are added, copied, deleted,
// renumbered and renamed, their graphic attributes set in bulk, resized, turned and mirrored
// whole, listed in a report, exported to an XML definitions file and imported from one. Every
// command that changes the file is one step of the change archive; problems with single
// definitions go into the progress log and the command goes on with the next.
//
// Renumbering writes the definition under its new number before the old one is deleted, so a
// failed write keeps the definition where it was. The definition editor and the picker by look
// belong to libraries above this one: they come in through hooks the program sets, and their
// commands stay hidden while a hook is unset. Without the editor, a new definition is stored
// empty under its number and name.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "layers/grf/S_GRFFile.h"
#include "objects/dialogs/R_DefsCommon.h"
#include "ui/T_xForm.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QSplitter;
class QTabWidget;
class QToolBar;

namespace korvi {

// The definition editor: opens (Kind, Number) of the file, a new definition when NewName is not
// empty; true when it stored the definition.
using TDefEditorHook = std::function<bool(const std::string& DatabaseName, const std::string& TableName,
                                          const std::string& Password, std::uint8_t Kind, std::int32_t Number,
                                          const std::string& NewName)>;
// The picker of a definition by its look; true with the picked number.
using TDefPickerHook =
    std::function<bool(const TJivFullName& Table, std::uint8_t Kind, std::int32_t& Number)>;

class TDefsDlg : public TxForm {
  Q_OBJECT
public:
  explicit TDefsDlg(QWidget* Owner = nullptr);
  ~TDefsDlg() override;

  // Opens the dialog for one graphic table (created after the user agrees when it is missing).
  static void Execute(const std::string& DatabaseName, const std::string& TableName, const std::string& Password);

  // Set by the program that carries them.
  static TDefEditorHook& EditorHook();
  static TDefPickerHook& PickerHook();

  // The caption for a table: "Správce definic - " and the table's name, the style file (the
  // table "Styles") by its Czech name as the graphic attributes call it.
  static std::string CaptionFor(const std::string& TableName);

  // Opens (creating when allowed) the table; false after the open error.
  bool OpenTable(const std::string& DatabaseName, const std::string& TableName, const std::string& Password);

  void SetKindTab(int Tab);
  void UpdateTree();
  void UpdatePreview();
  void UpdateActions();

  void DoFind();
  void DoInsert();
  void DoEdit();
  void DoCopy();
  void DoDelete();
  void DoRename();
  void DoGrfAttribsEdit();
  void DoResize();
  void DoRotate(int Angle);
  void DoFlip(int Direction);  // 0 horizontal, 1 vertical
  void DoReport();
  void DoImport();
  void DoExport(bool Selected);

  // The numbers handed to the graphic-attribute dialog: FFirstSelected first, then the other
  // selected rows in list order.
  std::vector<std::int32_t> AttribsNumbers() const;

  // The questions the dialog asks through other dialogs; the tests may answer them.
  std::function<bool(const std::string& Title, std::int32_t& Number, std::string& Name)> AskNumberName;
  std::function<bool(std::uint8_t Kind, double& FirstFactor, double& SecondFactor)> AskResize;
  std::function<bool(std::string& FileName)> AskSaveFile;
  std::function<bool(std::string& FileName)> AskOpenFile;

  std::uint8_t DefKind() const { return FDefKind; }
  std::int32_t DefNumber() const { return FDefNumber; }
  std::int32_t FirstSelected() const { return FFirstSelected; }
  const Ref<IGrfFile>& ObjFile() const { return FObjFile; }
  TDefListTree* Tree() const { return FTree; }
  QTabBar* TabControl() const { return FTabs; }
  TDefPreview* Preview() const { return FPreview; }
  QPlainTextEdit* Memo() const { return FMemo; }
  QLabel* StatusPanel() const { return FStatus; }
  QToolBar* ToolBar() const { return FToolBar; }
  QMenu* PopupMenu() const { return FPopup; }
  QPushButton* CloseBtn() const { return FCloseBtn; }
  QSplitter* Splitter() const { return FSplitter; }
  QTabWidget* PageControl() const { return FPages; }
  // The action of a name ("A_Insert", ...), none when there is none.
  QAction* Action(const std::string& Name) const;

protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

private:
  QAction* NewAction(const char* Name, const char* Caption, const char* Hint, QKeySequence Key,
                     std::function<void()> Run);
  TJivFullName FullName() const;
  TGrfIdt Idt(std::int32_t Number) const { return TGrfIdt::Make(FDefKind, 0, 0, Number); }
  bool LockedByOther(std::int32_t Number) const;
  void Refresh(std::int32_t Number);
  // The loop of resize, rotate and mirror over the selected rows.
  void TransformSelected(const std::string& ProgressCaption, const std::string& ArchiveCaption,
                         const std::function<void(IObjDef&)>& Change);
  const TDefRow* FocusedRow() const { return FTree->Row(FTree->FocusedNode()); }

  Ref<IGrfFile> FObjFile;
  std::string FDatabaseName, FTableName, FPassword;
  std::uint8_t FDefKind = 134;
  std::int32_t FDefNumber = 0;
  std::int32_t FFirstSelected = 0;
  bool FRebuilding = false;
  QTabBar* FTabs = nullptr;
  QToolBar* FToolBar = nullptr;
  TDefListTree* FTree = nullptr;
  QTabWidget* FPages = nullptr;
  QSplitter* FSplitter = nullptr;
  TDefPreview* FPreview = nullptr;
  QPlainTextEdit* FMemo = nullptr;
  QLabel* FStatus = nullptr;
  QPushButton* FCloseBtn = nullptr;
  QMenu* FPopup = nullptr;
  std::vector<QAction*> FActions;
  QMenu* FExportMenu = nullptr;
};

}  // namespace korvi
