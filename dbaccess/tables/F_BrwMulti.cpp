#include "dbaccess/tables/F_BrwMulti.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>

#include <vector>

#include "dbaccess/tables/R_FilterConditions.h"
#include "dbaccess/tables/R_RecordCounter.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {
const char* const MultiBrowserFilterName = "BrBase";
const char* const MultiClearFilterName = "Filter";
const char* const MultiTempSection = "Temp";
// Whole-list passes read this many records per call.
constexpr int MultiBatchRecords = 500;

QString MultiQ(const std::string& S) { return QString::fromStdString(S); }

std::string MultiCount(long long N) { return FormatFloat("#,##0", static_cast<double>(N)); }

// Digits of a counter's text ("1 234" gives 1234); -1 without any.
long long MultiParseCount(const std::string& Text) {
  long long n = 0;
  bool any = false;
  for (char c : Text)
    if (c >= '0' && c <= '9') {
      n = n * 10 + (c - '0');
      any = true;
    }
  return any ? n : -1;
}

struct TMultiCursor {
  explicit TMultiCursor(QWidget* W) : Widget(W) { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TMultiCursor() { QApplication::restoreOverrideCursor(); }
  QWidget* Widget;
};
}  // namespace

TbrwMulti::TbrwMulti(QWidget* Owner) : TBrowserDlg(Owner), FMultiSelf(std::make_shared<TbrwMulti*>(this)) {
  setObjectName("brwMulti");
  setMinimumSize(262, 196);
  FSelectAction = new QAction(MultiQ("Zobrazovat jen vybrané záznamy"), this);
  FSelectAction->setObjectName("mniSelect");
  FSelectAction->setCheckable(true);
  FSelectAction->setToolTip(MultiQ("Zobrazovat jen vybrané záznamy"));
  connect(FSelectAction, &QAction::triggered, this, [this] { SelectClick(); });
  QToolBar* bar = Toolbar();
  QAction* first = bar->actions().isEmpty() ? nullptr : bar->actions().first();
  bar->insertAction(first, FSelectAction);
  bar->insertSeparator(first);

  FSelectMenu = new QMenu(this);
  FSelectMenu->setObjectName("pmnSelect");
  FSelectAllAction = FSelectMenu->addAction(MultiQ("Vybrat vše"));
  FSelectAllAction->setObjectName("mniSelectAll");
  FSelectAllAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  FInvertAllAction = FSelectMenu->addAction(MultiQ("Invertovat výběr"));
  FInvertAllAction->setObjectName("mniInvertAll");
  FInvertAllAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
  FDeselectAllAction = FSelectMenu->addAction(MultiQ("Vyprázdnit výběr"));
  FDeselectAllAction->setObjectName("mniDeselectAll");
  FDeselectAllAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  for (QAction* a : {FSelectAllAction, FInvertAllAction, FDeselectAllAction}) {
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    a->setEnabled(false);
  }
  connect(FSelectAllAction, &QAction::triggered, this, [this] { SelectAllClick(); });
  connect(FInvertAllAction, &QAction::triggered, this, [this] { InvertAllClick(); });
  connect(FDeselectAllAction, &QAction::triggered, this, [this] { DeselectAllClick(); });

  TjivBrowser* grid = Grid();
  grid->viewport()->installEventFilter(this);
  // Marking a row rereads the grid from inside the tree's check handling: no tri-state walk
  // may touch the node afterwards.
  grid->TreeOptions().AutoOptions &= ~toAutoTristateTracking;
  const std::weak_ptr<TbrwMulti*> self = FMultiSelf;
  auto prevInit = grid->OnInitNode;
  grid->OnInitNode = [self, prevInit](TcrCustomTreeView* Sender, PVirtualNode Node) {
    if (prevInit) prevInit(Sender, Node);
    const auto p = self.lock();
    if (p && *p && (*p)->FMultiMode && Node) Node->CheckType = ctCheckBox;
  };
  auto prevText = grid->OnGetText;
  grid->OnGetText = [self, prevText](TcrCustomTreeView* Sender, PVirtualNode Node, int Column, TVSTTextType Type,
                                     std::string& Text) {
    if (prevText) prevText(Sender, Node, Column, Type, Text);
    const auto p = self.lock();
    if (!p || !*p) return;
    TbrwMulti* d = *p;
    // The check state is looked up whenever the main column's text is asked: marks made
    // elsewhere (another window, the whole-list commands) show without a reread.
    if (!d->FMultiMode || Column != d->FSelectFieldColumn || !Node) return;
    Node->CheckType = ctCheckBox;
    Node->CheckState = d->IsNodeSelected(Node) ? csCheckedNormal : csUncheckedNormal;
  };
  auto prevChecked = grid->OnChecked;
  grid->OnChecked = [self, prevChecked](TcrCustomTreeView* Sender, PVirtualNode Node) {
    if (prevChecked) prevChecked(Sender, Node);
    const auto p = self.lock();
    if (!p || !*p || !(*p)->FMultiMode) return;
    TbrwMulti* d = *p;
    TjivBrowser* g = d->Grid();
    const void* rec = nullptr;
    if (!g->GetRecordPointer(Node, rec) || !rec) return;
    if (IsChecked(Node->CheckState)) {
      d->SelectRecord(rec);
    } else {
      std::vector<std::uint8_t> copy(static_cast<std::size_t>(g->DataSource()->GetRecordSize()), 0);
      g->DataSource()->RecordCopy(rec, copy.data(), false);
      d->DeselectRecord(copy.data());
      if (d->ShowingSelected()) {
        if (g->RootNodeCount() <= 1) {
          d->SetShowingSelected(false);
          d->ChangeDataSource(d->FListSource);
          g->DataSource()->RecordNull(copy.data());
          return;
        }
        g->RereadFromRecord(copy.data());
      }
      g->DataSource()->RecordNull(copy.data());
    }
    d->AfterMarksChanged();
  };
  auto prevHeader = grid->OnHeaderClick;
  grid->OnHeaderClick = [self, prevHeader](TcrCustomTreeView* Sender, int Column) {
    const auto p = self.lock();
    if (p && *p && (*p)->FMultiMode && Column == (*p)->FSelectFieldColumn) {
      // The header's box: checking it marks the whole list, unchecking empties the selection.
      if ((*p)->HeaderChecked())
        (*p)->DeselectAllClick();
      else
        (*p)->SelectAllClick();
      return;
    }
    if (prevHeader) prevHeader(Sender, Column);
  };
}

TbrwMulti::~TbrwMulti() {
  *FMultiSelf = nullptr;
  RestoreListSource();
}

// --- modes ---

TWizardFields TbrwMulti::ModeWizards(const TWizardFields& Wizards) const {
  TWizardFields w = Wizards;
  for (TWizardField& f : w)
    if (f.DataType == wtSelect) {
      f.Visible = FMultiMode ? wvShow : wvNever;
      break;
    }
  return w;
}

bool TbrwMulti::CheckWizardFields(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards) {
  if (!TBrowserDlg::CheckWizardFields(DataSource, Wizards)) return false;
  for (const TWizardField& f : Wizards)
    if (f.DataType == wtSelect) return true;
  if (!FMultiMode) return true;
  MessageError("Definice položek tabulky neobsahuje povinnou položku \"výběr\"!");
  return false;
}

void TbrwMulti::InternalExecute(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                                const std::string& BrowserName, const std::string& ConfigName,
                                const std::string& BrowserCaption) {
  FListSource = DataSource;
  TBrowserDlg::InternalExecute(DataSource, ModeWizards(Wizards), BrowserName, ConfigName, BrowserCaption);
}

bool TbrwMulti::InternalSelect(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                               const std::string& BrowserName, const std::string& ConfigName,
                               const std::string& BrowserCaption, void* Rec) {
  FListSource = DataSource;
  return TBrowserDlg::InternalSelect(DataSource, ModeWizards(Wizards), BrowserName, ConfigName, BrowserCaption, Rec);
}

template <class F>
auto TbrwMulti::WithSelection(const Ref<IjivDataSource>& DataSource, const Ref<IjivDataSource>& SelectDataSource,
                              F Body) {
  struct TEnd {
    TbrwMulti* D;
    ~TEnd() {
      D->RestoreListSource();
      if (D->FSelectHooked && D->FSelectDataSource) D->FSelectDataSource->SetStoredProc(D->FOldSelectStoredProc);
      D->FSelectHooked = false;
      D->FOldSelectStoredProc = nullptr;
      D->FSelectDataSource = nullptr;
      D->FSelectTable = nullptr;
      D->FMultiMode = false;
    }
  } end{this};
  FListSource = DataSource;
  FSelectDataSource = SelectDataSource;
  if (SelectDataSource) {
    FSelectTable = QueryInterface<IjivTable>(SelectDataSource->Duplicate());
    if (FSelectTable) FSelectTable->ActivatePrimaryIndex();
    // Selected records decode like the list's.
    FOldSelectStoredProc = SelectDataSource->GetStoredProc();
    FSelectHooked = true;
    const std::weak_ptr<TbrwMulti*> self = FMultiSelf;
    SelectDataSource->SetStoredProc([self](const void* R, int FieldIndex, TjivValue& Value, const std::string& Name) {
      const auto p = self.lock();
      if (p && *p) (*p)->StoredProcedure(R, FieldIndex, Name, Value);
    });
  }
  FMultiMode = true;
  return Body();
}

void TbrwMulti::InternalMultiExecute(const Ref<IjivDataSource>& DataSource, const Ref<IjivDataSource>& SelectDataSource,
                                     const TWizardFields& Wizards, const std::string& BrowserName,
                                     const std::string& ConfigName, const std::string& BrowserCaption) {
  WithSelection(DataSource, SelectDataSource, [&] {
    if (!FSelectTable) return;
    TBrowserDlg::InternalExecute(DataSource, ModeWizards(Wizards), BrowserName, ConfigName, BrowserCaption);
  });
}

bool TbrwMulti::InternalMultiSelect(const Ref<IjivDataSource>& DataSource, const Ref<IjivDataSource>& SelectDataSource,
                                    const TWizardFields& Wizards, const std::string& BrowserName,
                                    const std::string& ConfigName, const std::string& BrowserCaption) {
  return WithSelection(DataSource, SelectDataSource, [&] {
    if (!FSelectTable || !DataSource) return false;
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(DataSource->GetRecordSize()), 0);
    struct TRelease {
      const Ref<IjivDataSource>& S;
      std::vector<std::uint8_t>& R;
      ~TRelease() { S->RecordNull(R.data()); }
    } release{DataSource, rec};
    if (!TBrowserDlg::InternalSelect(DataSource, ModeWizards(Wizards), BrowserName, ConfigName, BrowserCaption,
                                     rec.data()))
      return false;
    // Confirming without marks chooses the focused record.
    if (FSelectTable->GetRecordCount() == 0) FSelectTable->RecordAdd(rec.data());
    return true;
  });
}

// --- showing ---

void TbrwMulti::showEvent(QShowEvent* Event) {
  TBrowserDlg::showEvent(Event);
  if (!Event->spontaneous()) MultiShow();
}

void TbrwMulti::MultiShow() {
  TjivBrowser* grid = Grid();
  if (!FMultiMode) {
    FSelectAction->setVisible(false);
    grid->setContextMenuPolicy(Qt::DefaultContextMenu);
    for (QAction* a : {FSelectAllAction, FInvertAllAction, FDeselectAllAction}) grid->removeAction(a);
    return;
  }
  SetupSelectColumn();
  FSelectAction->setVisible(true);
  if (FSelectAction->isChecked()) {
    int n = FilteredSelectionCount();
    if (n < 0) n = FSelectDataSource->GetRecordCount();
    if (n <= 0) {
      SetShowingSelected(false);
      RestartRecordCounter();
      UpdateActions();
    } else {
      ChangeDataSource(FSelectDataSource);
    }
  }
  grid->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (QAction* a : {FSelectAllAction, FInvertAllAction, FDeselectAllAction}) grid->addAction(a);
  UpdateSelectionStatus();
  UpdateActions();
}

void TbrwMulti::hideEvent(QHideEvent* Event) {
  TBrowserDlg::hideEvent(Event);
  // The base unbinds the list: it must be the bound source again.
  if (!Event->spontaneous()) RestoreListSource();
}

void TbrwMulti::RestoreListSource() {
  if (!FListSource || !FDataSource || FDataSource.get() == FListSource.get()) return;
  try {
    FDataSource->FilterRemove(MultiBrowserFilterName);
  } catch (...) {
  }
  FDataSource = FListSource;
}

void TbrwMulti::SetupSelectColumn() {
  FSelectFieldColumn = -1;
  for (int i = 0; i < static_cast<int>(FWizards.size()); ++i)
    if (FWizards[i].DataType == wtSelect) {
      FSelectFieldColumn = i;
      break;
    }
  if (FSelectFieldColumn < 0) return;
  TjivBrowser* grid = Grid();
  grid->TreeOptions().MiscOptions |= toCheckSupport;
  grid->Header().SetMainColumn(FSelectFieldColumn);
  if (TcrTreeViewColumn* c = grid->Header().Column(FSelectFieldColumn)) {
    c->SetCheckBox(true);
    c->SetOptions(c->Options() | coAllowClick);
  }
  for (PVirtualNode n = grid->GetFirst(); n; n = grid->GetNext(n)) n->CheckType = ctCheckBox;
  grid->RefreshRecords();
}

void TbrwMulti::ChangeDataSource(const Ref<IjivDataSource>& DataSource) {
  if (!DataSource) return;
  // The setup, filter, sort and focused record move to the new binding through a scratch store.
  Ref<TMemCfgStorage> temp = MakeRef<TMemCfgStorage>();
  SaveConfiguration(*temp, MultiTempSection);
  if (FDataSource && FDataSource.get() != DataSource.get()) {
    try {
      FDataSource->FilterRemove(MultiBrowserFilterName);
    } catch (...) {
    }
  }
  FDataSource = DataSource;
  Grid()->Activate(DataSource, FWizards, true);
  LoadConfiguration(*temp, MultiTempSection);
  SetupSelectColumn();
  RestartRecordCounter();
  UpdateSelectionStatus();
  UpdateActions();
}

bool TbrwMulti::ShowingSelected() const { return FMultiMode && FSelectAction->isChecked(); }

void TbrwMulti::SetShowingSelected(bool Value) { FSelectAction->setChecked(Value); }

void TbrwMulti::SelectClick() {
  if (!FMultiMode) return;
  ChangeDataSource(FSelectAction->isChecked() ? FSelectDataSource : FListSource);
}

// --- configuration ---

void TbrwMulti::LoadConfiguration(IMapCfgStorage& Cfg, const std::string& Section) {
  TBrowserDlg::LoadConfiguration(Cfg, Section);
  FSelectAction->setChecked(Cfg.ReadBool(Section, "Select", FSelectAction->isChecked()));
}

void TbrwMulti::SaveConfiguration(IMapCfgStorage& Cfg, const std::string& Section) {
  TBrowserDlg::SaveConfiguration(Cfg, Section);
  Cfg.WriteBool(Section, "Select", FSelectAction->isChecked());
}

// --- marks ---

bool TbrwMulti::RecordSelected(const void* Rec) {
  if (!FSelectTable || !Rec) return false;
  const int fields = FSelectTable->GetIndexFieldCount(FSelectTable->IndexIndex(FSelectTable->GetPrimaryIndex()));
  return FSelectTable->Seek(Rec, true, fields, rdForward);
}

bool TbrwMulti::SelectRecord(const void* Rec) { return FSelectTable && FSelectTable->RecordAdd(Rec); }

bool TbrwMulti::DeselectRecord(const void* Rec) { return RecordSelected(Rec) && FSelectTable->RecordDelete(); }

bool TbrwMulti::IsNodeSelected(PVirtualNode Node) {
  if (ShowingSelected()) return true;
  const void* rec = nullptr;
  return Grid()->GetRecordPointer(Node, rec) && RecordSelected(rec);
}

void TbrwMulti::SetNodeSelected(PVirtualNode Node, bool Selected) {
  if (!FMultiMode || !Node) return;
  // The node shows its stored state first, so that the change below is the user's change.
  Node->CheckType = ctCheckBox;
  Node->CheckState = IsNodeSelected(Node) ? csCheckedNormal : csUncheckedNormal;
  Grid()->SetCheckState(Node, Selected ? csCheckedNormal : csUncheckedNormal);
}

void TbrwMulti::AfterMarksChanged() {
  Grid()->RefreshRecords();
  UpdateSelectionStatus();
  UpdateActions();
}

void TbrwMulti::AfterListMarksChanged() {
  if (ShowingSelected()) {
    // The grid lists the marks: an empty selection returns to the whole list.
    if (FSelectDataSource->GetRecordCount() <= 0) {
      SetShowingSelected(false);
      ChangeDataSource(FListSource);
      return;
    }
    Grid()->RereadRecords();
  }
  AfterMarksChanged();
}

void TbrwMulti::WholeListPass(bool Invert) {
  if (!FMultiMode || !FListSource || !FSelectTable) return;
  TMultiCursor wait(this);
  const Ref<IjivDataSource> list = FListSource->Duplicate();
  // The duplicate reads what the list shows: its index, range and the browser's filter.
  for (const TjivFilter& f : FListSource->GetFilters()) list->FilterApply(f.Name, f.Definition);
  list->SetActiveIndex(FListSource->GetActiveIndex());
  RangeApply(list);
  const int size = list->GetRecordSize();
  std::vector<std::uint8_t> recs(static_cast<std::size_t>(size) * MultiBatchRecords, 0);
  // An interrupted pass leaves the records done so far.
  ProgressStart(pmProgress, list->GetRecordCount(), "Výběr", "Chcete skutečně přerušit průběh?");
  struct TDone {
    ~TDone() { ProgressDone(); }
  } done;
  list->First();
  while (!ProgressInterrupted()) {
    int read = 0;
    if (!list->RecordsRead(recs.data(), MultiBatchRecords, read, true, rdForward) && read <= 0) break;
    if (read <= 0) break;
    for (int i = 0; i < read; ++i) {
      std::uint8_t* r = recs.data() + static_cast<std::size_t>(i) * size;
      if (Invert && RecordSelected(r))
        FSelectTable->RecordDelete();
      else if (!RecordSelected(r))
        FSelectTable->RecordAdd(r);
      list->RecordNull(r);
    }
    ProgressIncrement(read);
    if (read < MultiBatchRecords) break;
  }
  AfterMarksChanged();
}

void TbrwMulti::SelectAllClick() { WholeListPass(false); }

void TbrwMulti::InvertAllClick() { WholeListPass(true); }

void TbrwMulti::DeselectAllClick() {
  if (!FMultiMode || !FSelectDataSource || !FSelectTable) return;
  {
    TMultiCursor wait(this);
    // Only the marks the filter lets through go: the hidden ones stay.
    const Ref<IjivDataSource> sel = FSelectTable->Duplicate();
    auto* table = dynamic_cast<IjivTable*>(sel.get());
    bool filtered = false;
    if (!FilterJiv().empty()) {
      const TFilterPrecompiled pre = FilterPrecompile(FilterJiv());
      if (!pre.Ok) return;
      if (!Trim(pre.Text).empty()) {
        filtered = sel->FilterApply(MultiClearFilterName, pre.Text);
        if (!filtered) return;
      }
    }
    if (table) table->Clear();
    if (filtered) sel->FilterRemove(MultiClearFilterName);
  }
  if (ShowingSelected()) {
    SetShowingSelected(false);
    ChangeDataSource(FListSource);
    return;
  }
  AfterMarksChanged();
}

// --- status and actions ---

int TbrwMulti::FilteredSelectionCount() {
  if (!FSelectDataSource) return -1;
  if (FilterJiv().empty()) return FSelectDataSource->GetRecordCount();
  const TFilterPrecompiled pre = FilterPrecompile(FilterJiv());
  if (!pre.Ok) return -1;
  if (Trim(pre.Text).empty()) return FSelectDataSource->GetRecordCount();
  const Ref<IjivDataSource> sel = FSelectDataSource->Duplicate();
  if (!sel->FilterApply(MultiBrowserFilterName, pre.Text)) return -1;
  const int n = sel->GetRecordCount();
  sel->FilterRemove(MultiBrowserFilterName);
  return n;
}

long long TbrwMulti::CounterListCount() {
  if (RecordCounterId() <= 0) return -1;
  std::string total, filtered;
  RecordCounterResult(RecordCounterId(), total, filtered);
  return MultiParseCount(!filtered.empty() ? filtered : total);
}

bool TbrwMulti::HeaderChecked() const {
  const TcrTreeViewColumn* c =
      FSelectFieldColumn >= 0 ? Grid()->Header().Column(FSelectFieldColumn) : nullptr;
  return c && IsChecked(c->CheckState());
}

void TbrwMulti::SetHeaderChecked(bool Checked) {
  if (TcrTreeViewColumn* c = FSelectFieldColumn >= 0 ? Grid()->Header().Column(FSelectFieldColumn) : nullptr)
    c->SetCheckState(Checked ? csCheckedNormal : csUncheckedNormal);
}

void TbrwMulti::UpdateSelectionStatus() {
  if (!FMultiMode || !FSelectDataSource) {
    TBrowserDlg::UpdateSelectionStatus();
    return;
  }
  const int n = FSelectDataSource->GetRecordCount();
  if (n < 1) {
    SetHeaderChecked(false);
    SetStatusPanel(1, "");
    return;
  }
  int c = n;
  const int f = FilterJiv().empty() ? -1 : FilteredSelectionCount();
  if (f >= 0) {
    SetStatusPanel(1, " Vybrané: " + MultiCount(f) + "/" + MultiCount(n) + "  ");
    c = f;
  } else {
    SetStatusPanel(1, " Vybrané: " + MultiCount(n) + "  ");
  }
  if (c < 1) {
    SetHeaderChecked(false);
    return;
  }
  if (ShowingSelected()) {
    SetHeaderChecked(true);
    return;
  }
  // The counter's figure when it has one; until then the list's cursor counts (a refused
  // filter lists nothing, and the box keeps its state).
  long long list = CounterListCount();
  if (list < 0 && FListSource && FilterResult()) list = FListSource->GetRecordCount();
  if (list >= 0 && list == c) SetHeaderChecked(true);
}

void TbrwMulti::RestartRecordCounter() {
  if (ShowingSelected()) {
    RecordCounterDeactivate(FRecordCounterId);
    FRecordCounterId = 0;
    SetStatusPanel(0, "");
    return;
  }
  TBrowserDlg::RestartRecordCounter();
}

void TbrwMulti::UpdateActions() {
  TBrowserDlg::UpdateActions();
  if (!FMultiMode) return;
  const bool showing = ShowingSelected();
  const bool any = FSelectDataSource && FSelectDataSource->GetRecordCount() > 0;
  FSelectAction->setEnabled(showing || any);
  FSelectAllAction->setEnabled(!showing);
  FInvertAllAction->setEnabled(!showing);
  FDeselectAllAction->setEnabled(showing || any);
}

// --- input ---

bool TbrwMulti::eventFilter(QObject* Watched, QEvent* Event) {
  TjivBrowser* grid = Grid();
  if (FMultiMode && Watched == grid && Event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(Event);
    // Space marks the focused row unless it continues a typed search.
    if (k->key() == Qt::Key_Space && k->modifiers() == Qt::NoModifier && grid->AutoSearchBuffer().empty()) {
      if (PVirtualNode n = grid->FocusedNode()) SetNodeSelected(n, !IsNodeSelected(n));
      return true;
    }
    // The grid's menu commands by their keys (the menu is not open while the grid has the focus).
    if (k->modifiers() == Qt::ControlModifier) {
      for (QAction* a : {FSelectAllAction, FInvertAllAction, FDeselectAllAction})
        if (a->shortcut() == QKeySequence(k->keyCombination())) {
          if (a->isEnabled()) a->trigger();
          return true;
        }
    }
  }
  if (FMultiMode && Watched == grid->viewport() && Event->type() == QEvent::MouseButtonPress) {
    auto* m = static_cast<QMouseEvent*>(Event);
    const Qt::KeyboardModifiers mods = m->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    PVirtualNode hit = grid->GetNodeAt(m->position().toPoint());
    PVirtualNode focused = grid->FocusedNode();
    if (hit && focused && mods) {
      // Before the grid moves the focus: Shift marks the rows from the focused one to the hit
      // one (with Ctrl toggling them), Ctrl alone toggles the hit row.
      auto toggleOrAdd = [this](PVirtualNode n, bool Toggle) {
        const void* rec = nullptr;
        if (!Grid()->GetRecordPointer(n, rec)) return;
        if (Toggle && RecordSelected(rec))
          FSelectTable->RecordDelete();
        else if (!RecordSelected(rec))
          SelectRecord(rec);
      };
      if (mods & Qt::ShiftModifier) {
        bool inside = false;
        for (PVirtualNode n = grid->GetFirst(); n; n = grid->GetNext(n)) {
          const bool edge = n == focused || n == hit;
          if (edge && !inside) {
            inside = true;
            toggleOrAdd(n, (mods & Qt::ControlModifier) != 0);
            if (focused == hit) break;
            continue;
          }
          if (inside) toggleOrAdd(n, (mods & Qt::ControlModifier) != 0);
          if (inside && edge) break;
        }
      } else {
        toggleOrAdd(hit, true);
      }
      AfterListMarksChanged();
      return true;
    }
  }
  return TBrowserDlg::eventFilter(Watched, Event);
}

}  // namespace korvi
