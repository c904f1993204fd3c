#pragma once
// TCodeBookBrw: the administration window of the application's database code books ("Správce
// databázových číselníků"). On the left the tree of the registered code books in their folders,
// on the right the items of the chosen code book at one level of its hierarchy, in the list
// browser of the system. Items are added, edited and deleted (TCodeBookEditor: the item's lock,
// the checks, the archive step, the code-change table), moved in their order, given pictures,
// descended into and climbed out of, imported from an older code-book table, and exported as
// CSV. Every read, check and write goes through the shared code-book manager; the list reads the
// table through a second manager of its own.
//
// The questions of the actions (the item dialog, the substitute code, the code-change table, the
// picture files, the older table) come in through hooks whose defaults are the program's dialogs.

#include <QTreeWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "dbaccess/tables/F_Browser.h"
#include "dbaccess/tables/M_CodeBook.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "layers/grf/codes/S_CodeBookEditor.h"

class QAction;
class QMenu;

namespace korvi {

class ILockMgr;

// The list's columns: the code-book table's sixteen fields, the order, code and text sortable.
extern const TWizardFields CodeBookWizardFields;

class TCodeBookBrw : public TBrowserDlg {
public:
  TCodeBookBrw(QWidget* Owner, Ref<IGrfAppInterfaceEx> App, Ref<ICodeBookTableMgr> Shared, Ref<ILockMgr> Locks);
  ~TCodeBookBrw() override;

  // The modal window over the vector layer's application and the registry's code-book manager;
  // nothing without them, an error box when the list's table does not open.
  static void Execute();

  // The window without a modal loop on the list's own manager (it stays until Close).
  bool Open(const Ref<ICodeBookTableMgr>& List);
  void Close();

  // --- the tree
  QTreeWidget* Tree() const { return FTree; }
  // The focused node, none without one.
  const TCodeBookNode* FocusedNode() const;
  // Focuses the node of the text path ("A\B\Cecko"); false when there is none.
  bool FocusPath(const std::string& Path);
  // The text path of the focused node.
  std::string FocusedPath() const;

  // --- the list
  // The selected item as stored; false without one.
  bool SelectedItem(TCodeBookRec& Rec);
  // Focuses the listed item of that code; false when it is not listed.
  bool FocusCode(std::int64_t Code);
  std::vector<std::int64_t> ListedCodes();
  std::int32_t Level() const { return FLevel; }
  std::int64_t ParentCode() const { return FParentCode; }

  // --- the commands ("InsertBtn", "EditBtn", ... "ExportOneCsvBtn", "ExportAllCsvBtn", "mniImport")
  QAction* Action(const std::string& Name) const;
  QMenu* PopupMenu() const { return FMenu; }
  void InsertClick();
  void EditClick();
  void DeleteClick();
  void DataEditClick();
  void PicLoadClick();
  void PicSaveClick();
  void PicDeleteClick();
  void LevelUpClick();
  void LevelBackClick();
  void MoveClick(bool Up, bool ToEnd);
  void ExportAllClick();
  void ImportClick();
  // The import of every registered code book from an older code-book table.
  void ImportFrom(const Ref<ICodeBookTableMgr>& Old);
  void UpdateActions() override;
  // The store's sort order chosen by the list's index (as the window closes).
  void StoreSortOrder();

  // --- questions
  TCodeBookEditorHooks Hooks;
  // The further data of an item (code-book name, code, the data); true when changed. Unset: the
  // command is hidden.
  std::function<bool(const std::string& CodeBookName, std::int64_t Code, std::string& Data)> DataEdit;
  std::function<bool(std::string& FileName)> AskOpenPicture;
  std::function<bool(const std::string& Text, const std::string& Extension, std::string& FileName)> AskSavePicture;
  // "Obrázek je příliš veliký - zmenšit jej?"
  std::function<bool()> AskReduce;
  std::function<bool(std::string& Question)> AskQuestion;
  // The older code-book table.
  std::function<bool(TJivFullName& Table)> ChooseOldTable;
  // The CSV file of all code books.
  std::function<bool(std::string& FileName)> AskCsvFile;

  const TCodeBookEditor& Editor() const { return *FEditor; }

protected:
  TReportVariables GetReportVariables(const Ref<IjivDataSource>& DataSource) override;
  void LoadConfiguration(IMapCfgStorage& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStorage& Cfg, const std::string& Section) override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

private:
  void BuildTree();
  void AddNodes(QTreeWidgetItem* Parent, const TCodeBookNode& Node);
  void NodeFocused();
  void ApplyLevel();
  void SetSearchConstants(const std::string& Name, const std::string& Parent);
  void Refresh(std::int64_t Code);
  bool EditRight() const;
  QAction* NewAction(const char* Name, const char* Caption, const char* Hint, std::function<void()> Run);
  std::string NodeLockMsg(std::int64_t Code, const char* Sep) const;
  void WriteInBlock(const std::string& Caption, const std::vector<TCodeBookRec>& Items);

  Ref<IGrfAppInterfaceEx> FApp;
  Ref<ICodeBookTableMgr> FShared;
  Ref<ICodeBookTableMgr> FList;
  Ref<ILockMgr> FLocks;
  std::unique_ptr<TCodeBookEditor> FEditor;
  std::unique_ptr<TCodeBookNode> FRoot;
  QTreeWidget* FTree = nullptr;
  QMenu* FMenu = nullptr;
  QMenu* FExportMenu = nullptr;
  QAction* FExportMnu = nullptr;
  std::map<std::string, QAction*> FActions;
  std::int32_t FLevel = 0;
  std::int64_t FParentCode = 0;
  std::string FSavedPath;
  bool FShown = false;
};

}  // namespace korvi
