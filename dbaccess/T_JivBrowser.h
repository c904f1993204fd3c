#pragma once
// The record browser grid: the tree view with columns whose nodes are the records of a data
// source, one column per field. It never reads a whole table: it holds one window of records,
// about as many as fit in the client area, each node owning a copy of its record and the data
// source's bookmark of it, and reads further records when the user moves past the first or last
// row. Sorting switches the data source's active index; the incremental search types the values
// of the active index's fields one after another (Tab moves to the next field) and positions the
// data source with a key search. Columns are set up from the column definitions (TWizardField)
// handed over with the data source.

#include <QMenu>
#include <QScrollBar>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/T_Wizard.h"
#include "dbaccess/JIV.h"
#include "ui/crTreeView.h"

namespace korvi {

class TjivBrowser;

// The record of one node.
struct TjivBrowserNode {
  bool HasNext = false;   // the data source has a record after this one
  bool HasPrior = false;  // and one before it
  std::vector<std::uint8_t> Rec;  // owned; its texts and streams are released with the node
  TBytes Bookmark;
  std::vector<std::string> Texts;  // cell texts, filled on demand
};
using PjivBrowserNode = std::shared_ptr<TjivBrowserNode>;

using TOnGetDefaultSearchTextEvent = std::function<void(std::string& Text)>;
using TOnChangeIndexEvent = std::function<void(const std::string& NewIndex)>;
enum TibrChangeFor { cfSearch, cfHint };
using TibrChangeValueBeforeSearchEvent =
    std::function<void(TjivBrowser* Sender, const std::string& FieldName, TibrChangeFor ChangeFor,
                       TjivValue& Value)>;

class TjivBrowserHeaderMenu : public QMenu {
public:
  explicit TjivBrowserHeaderMenu(TjivBrowser* Browser);
  // Builds the column submenus, the sort submenu and the default-layout item.
  void BuildItems();
  // Checks the items by the columns' visibility and alignment and the active index.
  void UpdateChecks();
  QMenu* SortMenuItem() const { return FSortMenuItem; }

private:
  TjivBrowser* FBrowser;
  QMenu* FSortMenuItem = nullptr;
};

class TjivBrowser : public TcrCustomTreeView {
public:
  // The width that shows a column title whole, with room for the sort mark.
  int TitleWidth(const std::string& Caption) const;
  // The same with the header's height already known (HeaderHeight: header()->sizeHint().height()).
  int TitleWidth(const std::string& Caption, int HeaderHeight) const;
  explicit TjivBrowser(QWidget* parent = nullptr);
  ~TjivBrowser() override;

  // Binds a data source and its column setup (one entry per field, or none). Records are read
  // by the next ChangeIndex or RereadRecords.
  void Activate(const Ref<IjivDataSource>& Source, const TWizardFields& Wizards, bool AutoCreateColumns);
  void Deactivate();

  void RereadRecords();
  void RereadFromRecord(const void* Rec);
  void RereadNode(PVirtualNode Node);
  void RefreshNode(PVirtualNode Node);
  void RefreshRecords();

  void ChangeIndex(const std::string& NewIndex);
  std::string GetDefaultIndex();
  bool FilterApply(const std::string& Name, const std::string& Condition);

  bool IsSelected();
  bool GetSelected(void* Rec);
  bool GetSelectedPointer(const void*& Data);
  bool GetSelectedBookmark(TBytes& Bookmark);
  bool GetRecord(PVirtualNode Node, void* Rec);
  bool GetRecordPointer(PVirtualNode Node, const void*& Data);
  // The number of rows when the window holds the whole data source, else -1.
  int RecordCount();

  const Ref<IjivDataSource>& DataSource() const { return FDataSource; }
  const TWizardFields& Wizards() const { return FWizards; }
  bool WithBlobs() const { return FWithBlobs; }
  void SetWithBlobs(bool Value) { FWithBlobs = Value; }
  // The record node of a tree node.
  TjivBrowserNode* NodeRecord(PVirtualNode Node) const;

  TOnGetDefaultSearchTextEvent OnGetDefaultSearchText;
  TOnChangeIndexEvent OnChangeIndex;
  TibrChangeValueBeforeSearchEvent OnChangeValueBeforeSearch;

  // Column layout.
  void LoadHeaderLayout(IMapCfgStorage& Ini, const std::string& Section) override;
  void SaveHeaderLayout(IMapCfgStorage& Ini, const std::string& Section) override;
  void RestoreDefaultHeaderLayout() override;
  void LoadBodyLayout(IMapCfgStorage& Ini, const std::string& Section, bool LoadCheckState) override;
  void SaveBodyLayout(IMapCfgStorage& Ini, const std::string& Section, bool SaveCheckState) override;

  // Incremental search over the active index (replaces the tree view's).
  void HandleIncrementalSearch(char16_t CharCode);
  void RunIncrementalSearch();
  TjivValues BuildSearchValues();
  std::string BuildSearchHint();
  const std::vector<std::string>& AutoSearchBuffer() const { return FAutoSearchBuffer; }
  // The search timer (started 200 ms after the last key).
  QTimer& SearchTimer() { return FSearchTimer; }
  // The three-position substitute of the vertical scroll bar.
  QScrollBar* RecordScrollBar() const { return FScrollBar; }
  // Number of rows the client area holds.
  int WindowRows() const;

  std::string DoGetText(PVirtualNode Node, int Column, TVSTTextType TextType) const override;
  void DoFreeNode(PVirtualNode Node) override;

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool focusNextPrevChild(bool next) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
  friend class TjivBrowserHeaderMenu;
  void CreateColumns();
  void ReadRecordWindow();
  // A node for the data source's current record, at Where (nullptr: a new first node).
  PVirtualNode ReadNode(PVirtualNode Where, TVTNodeAttachMode Mode);
  int NodesHeight() const;
  void UpdateScrollBar();
  void PlaceScrollBar();
  // Moving past the edges; true when the key was handled here.
  void EdgeKey(int Key, Qt::KeyboardModifiers Modifiers);
  const TWizardField* WizardOf(int Field) const;
  static bool IsIntegerKind(TjivFieldType t);
  static bool IsStringKind(TjivFieldType t);
  static bool IsDateKind(TjivFieldType t);
  const TjivIndexInfo* ActiveIndexInfo() const;
  void ReleaseNodes();

  bool FUpdating = false;
  // A re-reading after a resize waits for the event loop.
  bool FRereadPending = false;
  Ref<IjivDataSource> FDataSource;
  int FRecordSize = 0;
  bool FWithBlobs = true;
  TWizardFields FWizards;
  std::vector<std::string> FAutoSearchBuffer;
  QTimer FSearchTimer;  // timer 18 of the search
  QScrollBar* FScrollBar = nullptr;
  TjivBrowserHeaderMenu* FOwnHeaderMenu = nullptr;
};

}  // namespace korvi
