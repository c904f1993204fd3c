#include "layers/network/Br_StnBase.h"

#include <QShowEvent>
#include <QToolBar>

#include "base/R_Conv.h"
#include "dbaccess/I_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/R_FilterConditions.h"
#include "dbaccess/tables/R_RecordCounter.h"
#include "layers/network/R_StnSelectSql.h"
#include "rtl/SysUtils.h"
#include "ui/R_Cursor.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"
#include "ui/T_AplikRes.h"

namespace korvi {

namespace {
constexpr int SqlTimeOutMs = 60000;
constexpr int InvertBlock = 200;
// The records an inversion changes in one transaction of the selection's database. Each commit
// codes every block the transaction changed, and the blocks of a selection's data and keys are
// changed again by each next run of records: commits of 200 records coded them some 250 times
// over an inversion of 50 000 laps, most of its time. A bound still keeps what one transaction
// holds in the cache small.
constexpr int InvertCommit = 10000;
int OpenStnBrowsers = 0;
QString BaseQ(const std::string& S) { return QString::fromStdString(S); }

// The hourglass while a statement runs, back to the plain cursor however it ends.
struct TSqlWaitCursor {
  TSqlWaitCursor() { SetScreenCursorValue(crSQLWait); }
  ~TSqlWaitCursor() { SetScreenCursorValue(crDefault); }
};
}  // namespace

TStnBrowserCount::TStnBrowserCount() { ++OpenStnBrowsers; }
TStnBrowserCount::~TStnBrowserCount() { --OpenStnBrowsers; }
int TStnBrowserCount::Open() { return OpenStnBrowsers; }

TStnBrowser::TStnBrowser(QWidget* Owner) : TBrowserDlg(Owner) {
  QToolBar* tb = Toolbar();
  tb->addSeparator();
  FSelectBtn = tb->addAction(BaseQ("Jen vybrané"));
  FSelectBtn->setObjectName("SelectBtn");
  FSelectBtn->setCheckable(true);
  connect(FSelectBtn, &QAction::triggered, this, [this] { SelectBtnClick(); });

  FSelectMnu = new QMenu(this);
  FSelectMnu->setObjectName("SelectMnu");
  FSelectAllMnu = FSelectMnu->addAction(BaseQ("Vybrat vše"));
  FSelectAllMnu->setObjectName("SelectAllMnu");
  connect(FSelectAllMnu, &QAction::triggered, this, [this] { SelectAllClick(); });
  FInvertAllMnu = FSelectMnu->addAction(BaseQ("Invertovat výběr"));
  FInvertAllMnu->setObjectName("InvertAllMnu");
  connect(FInvertAllMnu, &QAction::triggered, this, [this] { InvertAllClick(); });
  FDeselectAllMnu = FSelectMnu->addAction(BaseQ("Vyprázdnit výběr"));
  FDeselectAllMnu->setObjectName("DeselectAllMnu");
  connect(FDeselectAllMnu, &QAction::triggered, this, [this] { DeselectAllClick(); });
  FBulkSep = FSelectMnu->addSeparator();

  Grid()->TreeOptions().MiscOptions |= toCheckSupport;
  Grid()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Grid(), &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
    UpdateActions();
    FSelectMnu->popup(Grid()->viewport()->mapToGlobal(P));
  });
  if (TAplikRes* res = AplikRes()) Grid()->SetImages(&res->Images);
  Grid()->OnGetImageIndex = [this](TcrCustomTreeView*, PVirtualNode Node, TVTImageKind Kind, int Column, bool&,
                                   int& ImageIndex) {
    if ((Kind != ikNormal && Kind != ikSelected) || Column < 0 || Column >= int(FWizards.size())) return;
    if (FWizards[std::size_t(Column)].Name == "Documents")
      // Index 0 is a picture too: a row without documents gets none.
      ImageIndex = Trim(Grid()->Text(Node, Column)) != "0" && !Trim(Grid()->Text(Node, Column)).empty() ? 137 : -1;
  };
  Grid()->OnInitNode = [this](TcrCustomTreeView*, PVirtualNode Node) { ApplyCheck(Node); };
  Grid()->OnChecked = [this](TcrCustomTreeView*, PVirtualNode Node) {
    if (!FApplying) RowChecked(Node);
  };
  Grid()->OnFocusChanged = [this](TcrCustomTreeView*, PVirtualNode, int) { UpdateActions(); };
}

TStnBrowser::~TStnBrowser() {
  // The base gives the bound data source its stored procedure back: it must be the table's own.
  if (FOnlySelected && FTable) {
    Grid()->Deactivate();
    FDataSource = FTable->FetchDataSource();
  }
}

void TStnBrowser::SetTables(const Ref<IjivFile>& Table, const Ref<IjivFile>& Selection) {
  FTable = Table;
  FSelection = Selection;
}

int TStnBrowser::OpenBrowsers() const { return TStnBrowserCount::Open(); }

QAction* TStnBrowser::AddSelectCommand(const char* Name, const char* Caption) {
  QAction* a = FSelectMnu->addAction(BaseQ(Caption));
  a->setObjectName(Name);
  return a;
}

QAction* TStnBrowser::AddToolCommand(const char* Name, const char* Caption) {
  QAction* a = Toolbar()->addAction(BaseQ(Caption));
  a->setObjectName(Name);
  a->setToolTip(BaseQ(Caption));
  a->setStatusTip(BaseQ(Caption));
  return a;
}

bool TStnBrowser::FocusedRecord(std::vector<std::uint8_t>& Rec) {
  if (!FDataSource) return false;
  Rec.assign(std::size_t(FDataSource->GetRecordSize()), 0);
  return Grid()->GetRecord(Grid()->FocusedNode(), Rec.data());
}

// ---- the check column ---------------------------------------------------------------------------

void TStnBrowser::FindSpecialColumns() {
  FSelectColumn = -1;
  for (std::size_t i = 0; i < FWizards.size(); ++i)
    if (FWizards[i].DataType == wtSelect) FSelectColumn = int(i);
  if (FSelectColumn >= 0) Grid()->Header().SetMainColumn(FSelectColumn);
  ApplyChecks();
}

bool TStnBrowser::IsSelected(const void* Rec) {
  if (!FSelection || !Rec) return false;
  if (FOnlySelected) return true;
  return FSelection->RecordExists(Rec);
}

int TStnBrowser::SelectedCount() {
  const Ref<IjivDataSource> ds = FSelection ? FSelection->FetchDataSource() : nullptr;
  return ds ? ds->GetRecordCount() : 0;
}

void TStnBrowser::ApplyCheck(PVirtualNode Node) {
  const void* data = nullptr;
  if (FSelectColumn < 0 || !Node) return;
  Node->CheckType = ctCheckBox;
  const bool on = Grid()->GetRecordPointer(Node, data) && data && IsSelected(data);
  Node->CheckState = on ? csCheckedNormal : csUncheckedNormal;
}

void TStnBrowser::ApplyChecks() {
  FApplying = true;
  for (PVirtualNode n = Grid()->GetFirst(); n; n = Grid()->GetNext(n)) ApplyCheck(n);
  FApplying = false;
  Grid()->viewport()->update();
}

void TStnBrowser::RowChecked(PVirtualNode Node) {
  std::vector<std::uint8_t> rec(FDataSource ? std::size_t(FDataSource->GetRecordSize()) : 0, 0);
  if (!FDataSource || !Grid()->GetRecord(Node, rec.data())) {
    UpdateActions();
    UpdateSelectionStatus();
    return;
  }
  const bool on = IsChecked(Node->CheckState);
  if (on) {
    RunSql(CheckOnSql(rec.data()), "Chyba SQL při přidávání do výběru");
  } else if (RunSql(CheckOffSql(rec.data()), "Chyba SQL při mazání z výběru") && FOnlySelected) {
    // The last selected record gone, the whole table is listed again.
    if (SelectedCount() == 0) {
      SwitchTo(false);
      return;
    }
    Grid()->RereadRecords();
  }
  ApplyChecks();
  UpdateActions();
  UpdateSelectionStatus();
}

// ---- statements ---------------------------------------------------------------------------------

bool TStnBrowser::RunSql(const std::string& Sql, const std::string& Error) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || !FSelection) return false;
  TSqlWaitCursor wait;
  const Ref<IjivQuery> q =
      jiv->ExecQuery(FSelection->FetchSessionName(), FSelection->FetchDatabaseName(), "", Sql, SqlTimeOutMs);
  if (!q || jiv->LastError().Number != EmptyJivError.Number) {
    MessageError(Error);
    return false;
  }
  return true;
}

bool TStnBrowser::BulkFilter(std::string& Filter) const {
  Filter.clear();
  if (FFilterJiv.empty()) return true;
  if (!FFilterResult) return false;
  const TFilterPrecompiled pre = FilterPrecompile(FFilterJiv);
  if (!pre.Ok) return false;
  Filter = Trim(pre.Text).empty() ? std::string() : "(" + pre.Text + ")";
  return true;
}

void TStnBrowser::Refresh() {
  Grid()->RereadRecords();
  ApplyChecks();
  UpdateSelectionStatus();
  UpdateActions();
}

void TStnBrowser::SelectAllClick() {
  std::string filter;
  if (FOnlySelected || !FTable || !FSelection || !BulkFilter(filter)) return;
  // Each statement stands alone: a failed filling leaves the filtered records deselected.
  if (RunSql(StnDeleteSelectedSql(FSelection->FetchTableName(), filter), "Chyba při mazacím dotazu SQL"))
    RunSql(StnInsertAllSql(FSelection->FetchTableName(), FTable->FetchTableName(), filter), "Chyba při plnícím dotazu SQL");
  Refresh();
}

void TStnBrowser::DeselectAllClick() {
  std::string filter;
  if (!FSelection || !BulkFilter(filter)) return;
  RunSql(StnDeleteSelectedSql(FSelection->FetchTableName(), filter), "Chyba při mazacím dotazu SQL");
  if (FOnlySelected) return SwitchTo(false);
  Refresh();
}

void TStnBrowser::InvertAllClick() {
  std::string filter;
  if (FOnlySelected || !FTable || !FSelection || !BulkFilter(filter)) return;
  const Ref<IjivDataSource> cursor = FTable->FetchDataSource()->Duplicate();
  if (!cursor) return;
  if (!filter.empty() && !cursor->FilterApply("Filter", filter)) return;
  const int count = cursor->GetRecordCount();
  if (count > 0) {
    const std::size_t size = std::size_t(cursor->GetRecordSize());
    std::vector<std::uint8_t> block(size * InvertBlock, 0);
    // A block of records is inverted in one transaction of the selection's database: one at a
    // time, each change was a commit of its own (the block's coding and sync each time, most of
    // an inversion of many laps). An interruption still keeps the blocks done.
    const Ref<IjivDataSource> selection = FSelection->FetchDataSource();
    const Ref<IjivDatabase> db = selection ? selection->GetDatabase() : nullptr;
    // The selection's own table, sought once a record: asking the file whether a record is there
    // and then to delete it sought the same key twice, and looked up the key's index by its name
    // each time (together half of an inversion's reading).
    const Ref<IjivTable> target = selection ? QueryInterface<IjivTable>(selection) : nullptr;
    if (!target) return;
    std::string index = target->GetActiveIndex();
    if (index.empty()) index = target->GetPrimaryIndex();
    const int keyIndex = target->IndexIndex(index);
    const int keyFields = keyIndex < 0 ? 0 : target->GetIndexFieldCount(keyIndex);
    bool own = false;
    int pending = 0;
    // The open transaction's records committed; false (rolled back, reported) when that fails.
    const auto commit = [&]() -> bool {
      if (!own) return true;
      own = false;
      pending = 0;
      if (db->TransactionCommit()) return true;
      db->TransactionRollback();
      MessageError("Výběr nelze zapsat, inverze výběru byla přerušena");
      return false;
    };
    ProgressStart(pmProgress, count, FInvertCaption, "Chcete skutečně přerušit průběh?");
    try {
      cursor->First();
      int read = 0;
      bool written = true;
      while (cursor->RecordsRead(block.data(), InvertBlock, read, true, rdForward) && read > 0) {
        if (!own) own = db && !db->TransactionInProgress() && db->TransactionStart(false);
        for (int i = 0; i < read; ++i) {
          const std::uint8_t* rec = block.data() + size * std::size_t(i);
          // Not found by its whole key: a write would seek the same key again before adding.
          if (target->Seek(rec, true, keyFields, rdForward))
            target->RecordDelete();
          else
            target->RecordAdd(rec);
        }
        pending += read;
        if (pending >= InvertCommit && !(written = commit())) break;
        ProgressIncrement(read);
        // An interruption keeps the records inverted so far.
        if (ProgressInterrupted()) break;
      }
      if (written) commit();
    } catch (...) {
      if (own) db->TransactionRollback();
      ProgressDone();
      throw;
    }
    ProgressDone();
  }
  Refresh();
}

// ---- only the selected --------------------------------------------------------------------------

void TStnBrowser::SelectBtnClick() { SwitchTo(!FOnlySelected); }

void TStnBrowser::SwitchTo(bool OnlySelected) {
  if (!FTable || !FSelection) return;
  if (OnlySelected && SelectedCount() == 0) OnlySelected = false;
  FOnlySelected = OnlySelected;
  const Ref<IjivDataSource> source = OnlySelected ? FSelection->FetchDataSource() : FTable->FetchDataSource();
  if (source != FDataSource) {
    // The setup, the sort and the filter carry over onto the other table.
    const TTemplateCfg setup = ActiveSetup();
    std::string index = FDataSource ? FDataSource->GetActiveIndex() : std::string();
    source->SetStoredProc(FDataSource ? FDataSource->GetStoredProc() : source->GetStoredProc());
    Grid()->Deactivate();
    FDataSource = source;
    Grid()->Activate(source, FWizards, true);
    ApplySetup(setup);
    if (index.empty() || source->IndexIndex(index) < 0) index = DefaultIndexName();
    Grid()->ChangeIndex(index);
    if (!FFilterJiv.empty()) ApplyFilter(FFilterName, FFilterJiv, FFilterDescription);
  }
  FindSpecialColumns();
  if (isVisible()) RestartRecordCounter();
  UpdateCountStatus();
  UpdateSelectionStatus();
  UpdateActions();
}

void TStnBrowser::LoadConfiguration(IMapCfgStorage& Cfg, const std::string& Section) {
  TBrowserDlg::LoadConfiguration(Cfg, Section);
  FRestoreSelected = Cfg.ReadBool(Section, "Selected", false);
}

void TStnBrowser::SaveConfiguration(IMapCfgStorage& Cfg, const std::string& Section) {
  TBrowserDlg::SaveConfiguration(Cfg, Section);
  Cfg.WriteBool(Section, "Selected", FOnlySelected);
}

void TStnBrowser::showEvent(QShowEvent* Event) {
  TBrowserDlg::showEvent(Event);
  if (Event->spontaneous()) return;
  FSelectBtn->setToolTip(BaseQ(FSelectHint));
  FSelectBtn->setStatusTip(BaseQ(FSelectHint));
  FindSpecialColumns();
  if (FRestoreSelected && SelectedCount() > 0) SwitchTo(true);
  UpdateActions();
  UpdateSelectionStatus();
}

// ---- status and actions -------------------------------------------------------------------------

void TStnBrowser::RestartRecordCounter() {
  if (!FOnlySelected) return TBrowserDlg::RestartRecordCounter();
  // The selection is counted by the selection status; no counter runs on it.
  RecordCounterDeactivate(FRecordCounterId);
  FRecordCounterId = 0;
  SetStatusPanel(0, "");
}

void TStnBrowser::UpdateCountStatus() {
  if (FOnlySelected) return SetStatusPanel(0, "");
  TBrowserDlg::UpdateCountStatus();
}

void TStnBrowser::UpdateSelectionStatus() {
  auto number = [](int N) { return FormatNumber(N, 0, false); };
  const int total = SelectedCount();
  if (total == 0) return SetStatusPanel(1, "");
  std::string filter;
  if (!FFilterJiv.empty() && BulkFilter(filter) && !filter.empty()) {
    const Ref<IjivDataSource> cursor = FSelection->FetchDataSource()->Duplicate();
    if (cursor && cursor->FilterApply("BrBase", filter)) {
      SetStatusPanel(1, " Vybrané: " + number(cursor->GetRecordCount()) + "/" + number(total) + "  ");
      return;
    }
  }
  SetStatusPanel(1, " Vybrané: " + number(total) + "  ");
}

void TStnBrowser::UpdateActions() {
  TBrowserDlg::UpdateActions();
  const int count = SelectedCount();
  FSelectBtn->setEnabled(count > 0);
  FSelectBtn->setChecked(FOnlySelected);
  if (TAplikRes* res = AplikRes()) FSelectBtn->setIcon(res->Images.Icon(FOnlySelected ? 330 : 23));
  std::string filter;
  const bool usable = BulkFilter(filter);
  FSelectAllMnu->setEnabled(!FOnlySelected && usable);
  FInvertAllMnu->setEnabled(!FOnlySelected && usable);
  FDeselectAllMnu->setEnabled(count > 0 && usable);
}

}  // namespace korvi

namespace korvi {

TWizardFields StnColumns(std::initializer_list<TStnColumn> Columns) {
  TWizardFields fields;
  for (const TStnColumn& c : Columns) {
    TWizardField f;
    f.Make(c.Name, c.Type, c.Params, c.Visible, c.Link, c.Default, "", c.Width, c.Align, c.Agg, c.Position, c.ReadOnly,
           c.Find, false, "");
    fields.push_back(f);
  }
  return fields;
}

std::int32_t StnFieldInt(const Ref<IjivDataSource>& Source, const void* Rec, const char* Field) {
  if (!Source || !Rec) return 0;
  try {
    return Source->GetValue(Rec, Field).AsInteger();
  } catch (...) {
    return 0;
  }
}

}  // namespace korvi
