#include "layers/grf/browser/Br_Grf.h"

#include <QAction>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QMenu>
#include <QShowEvent>
#include <QToolBar>

#include <cctype>

#include "base/R_Conv.h"
#include "dbaccess/I_JIV.h"
#include "rtl/SysUtils.h"
#include "dbaccess/tables/R_RecordCounter.h"
#include "layers/grf/S_GRFFile.h"
#include "ui/R_Cursor.h"
#include "ui/T_AplikRes.h"
#include "ui/T_BtnImageList.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr const char* WorkName = "Br_Grf";
constexpr int SqlTimeOutMs = 60000;

QString Q(const std::string& S) { return QString::fromStdString(S); }

std::string IdtCondition(const TGrfIdt& Idt) {
  return "(Kind=" + std::to_string(Idt.Kind) + ")and(Level=" + std::to_string(Idt.Level) +
         ")and(Specif=" + std::to_string(Idt.Specif) + ")and(Number=" + std::to_string(Idt.Number) + ")";
}

// The characters a table name of the engine may hold; the others are left out of the temporary
// table's name.
std::string TableNameChars(const std::string& Name) {
  std::string r;
  for (unsigned char c : Name)
    if (std::isalnum(c) || c == '_' || c >= 0x80) r += static_cast<char>(c);
  return r;
}

}  // namespace

TGrfBrwHooks& GrfBrwHooks() {
  static TGrfBrwHooks hooks;
  return hooks;
}

TGrfBrw::TGrfBrw(QWidget* Owner) : TBrowserDlg(Owner) {
  setObjectName("GrfBrw");
  setWindowTitle(Q("Grafické objekty"));
  QToolBar* tb = Toolbar();
  FGrf2Sep = tb->addSeparator();
  FGrf2Sep->setObjectName("Grf2Sep");
  FSelectBtn = tb->addAction(Q("Jen vybrané"));
  FSelectBtn->setObjectName("SelectBtn");
  FSelectBtn->setToolTip(Q("Zobrazovat jen vybrané"));
  FSelectBtn->setCheckable(true);
  connect(FSelectBtn, &QAction::triggered, this, [this] { SelectBtnClick(); });
  FViewBtn = tb->addAction(Q("Vyhledání objektu v mapě"));
  FViewBtn->setObjectName("ViewBtn");
  FViewBtn->setToolTip(Q("Vyhledání objektu v mapě"));
  connect(FViewBtn, &QAction::triggered, this, [this] { ViewBtnClick(); });
  FGrfNextSep = tb->addSeparator();
  FGrfNextSep->setObjectName("GrfNextSep");

  FSelectMnu = new QMenu(this);
  FSelectMnu->setObjectName("SelectMnu");
  FSelectAllMnu = FSelectMnu->addAction(Q("Vybrat vše"));
  FSelectAllMnu->setObjectName("SelectAllMnu");
  connect(FSelectAllMnu, &QAction::triggered, this, [this] { SelectAllClick(); });
  FInvertAllMnu = FSelectMnu->addAction(Q("Invertovat výběr"));
  FInvertAllMnu->setObjectName("InvertAllMnu");
  connect(FInvertAllMnu, &QAction::triggered, this, [this] { InvertAllClick(); });
  FDeselectAllMnu = FSelectMnu->addAction(Q("Vyprázdnit výběr "));
  FDeselectAllMnu->setObjectName("DeselectAllMnu");
  connect(FDeselectAllMnu, &QAction::triggered, this, [this] { DeselectAllClick(); });
  Grid()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Grid(), &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
    // Choosing one object offers no selection commands.
    if (!FSelectMode) FSelectMnu->popup(Grid()->viewport()->mapToGlobal(P));
  });

  if (TAplikRes* res = AplikRes()) Grid()->SetImages(&res->Images);
  Grid()->OnGetImageIndex = [this](TcrCustomTreeView*, PVirtualNode Node, TVTImageKind Kind, int Column, bool&,
                                   int& ImageIndex) {
    if (Kind == ikNormal || Kind == ikSelected) ImageIndex = CellImage(Node, Column);
  };
  Grid()->OnInitNode = [this](TcrCustomTreeView*, PVirtualNode Node) { ApplyCheck(Node); };
  Grid()->OnChecked = [this](TcrCustomTreeView*, PVirtualNode Node) {
    if (!FApplying) RowChecked(Node);
  };
  Grid()->OnFocusChanged = [this](TcrCustomTreeView*, PVirtualNode, int) { UpdateActions(); };
  connect(Grid(), &QAbstractItemView::doubleClicked, this, [this] {
    if (!FSelectMode) DblClick();
  });
}

TGrfBrw::~TGrfBrw() {
  // The list's own table gets its stored procedure back from the base: it must be the bound one.
  if (FSelect) {
    Grid()->Deactivate();
    FDataSource = FOwnSource;
    FSelect = nullptr;
  }
  if (FWorkActivated && GrfBrwHooks().WorkDeactivate) GrfBrwHooks().WorkDeactivate(WorkName);
}

Ref<ILayerGrfApp> TGrfBrw::Layer() const { return GrfBrwHooks().Layer ? GrfBrwHooks().Layer() : nullptr; }

Ref<IGrfAppInterfaceEx> TGrfBrw::App() const {
  Ref<ILayerGrfApp> l = Layer();
  return l ? QueryInterface<IGrfAppInterfaceEx>(l->App()) : nullptr;
}

Ref<ISelectFile> TGrfBrw::Selection() const {
  return GrfBrwHooks().SelectFile ? GrfBrwHooks().SelectFile() : nullptr;
}

TWizardFields TGrfBrw::SelectWizards(const TWizardFields& Wizards) {
  TWizardFields w = Wizards;
  for (TWizardField& f : w)
    if (f.DataType == wtLock || f.DataType == wtSelect) f.Visible = wvNever;
  return w;
}

bool TGrfBrw::Prepare(bool CanEdit, bool MakeSelect) {
  FCanEdit = CanEdit;
  FMakeSelect = MakeSelect;
  Grid()->TreeOptions().MiscOptions |= toCheckSupport;
  Ref<ILayerGrfApp> layer = Layer();
  if (!layer) return false;
  // The work of the selection follows the active file when it is asked for its values (the
  // password is one); the file's name alone is the one last taken.
  FPassword = layer->WorkPassword();
  Ref<IGrfFile> file;
  if (!layer->WorkFile(true, file) || !file) return false;
  FGrfFile = file;
  return true;
}

void TGrfBrw::Execute(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                      const std::string& BrowserName, const std::string& BrowserCaption, bool CanEdit,
                      bool MakeSelect) {
  TGrfBrw dlg(MainForm());
  if (!dlg.Prepare(CanEdit, MakeSelect)) return;
  dlg.InternalExecute(DataSource, Wizards, BrowserName, "", BrowserCaption);
  dlg.FGrfFile = nullptr;
}

bool TGrfBrw::Select(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                     const std::string& BrowserName, const std::string& BrowserCaption, void* Rec) {
  TGrfBrw dlg(MainForm());
  if (!dlg.Prepare(false, false)) return false;
  const bool ok = dlg.InternalSelect(DataSource, SelectWizards(Wizards), BrowserName, "", BrowserCaption, Rec);
  dlg.FGrfFile = nullptr;
  return ok;
}

bool TGrfBrw::Open(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                   const std::string& BrowserName, const std::string& BrowserCaption, bool CanEdit, bool MakeSelect) {
  if (!Prepare(CanEdit, MakeSelect)) return false;
  Show(DataSource, Wizards, BrowserName, "", BrowserCaption);
  return FDataSource != nullptr;
}

void TGrfBrw::Close() {
  Hide();
  FGrfFile = nullptr;
}

void TGrfBrw::showEvent(QShowEvent* Event) {
  TBrowserDlg::showEvent(Event);
  if (!Event->spontaneous()) GrfFormShow();
}

void TGrfBrw::hideEvent(QHideEvent* Event) {
  if (!Event->spontaneous()) {
    SelectOff();
    if (FWorkActivated && GrfBrwHooks().WorkDeactivate) GrfBrwHooks().WorkDeactivate(WorkName);
    FWorkActivated = false;
  }
  TBrowserDlg::hideEvent(Event);
}

void TGrfBrw::GrfFormShow() {
  if (!FSelect) FOwnSource = FDataSource;
  if (GrfBrwHooks().WorkActivate && FGrfFile) {
    GrfBrwHooks().WorkActivate(WorkName, FGrfFile->FetchTableName(), FPassword, TGrfIdt{});
    FWorkActivated = true;
  }
  CreateDbActions();
  SetupSelectColumn();
  UpdateActions();
  UpdateSelectionStatus();
  if (FMakeSelect && FSelectBtn->isEnabled() && !OnlySelected()) SelectOn();
  FitColumns();
}

void TGrfBrw::FitColumns() {
  // The table has many columns shown at once: the window widens to hold them all, as far as the
  // screen lets it.
  int need = 2 * Grid()->frameWidth() + Grid()->verticalScrollBar()->sizeHint().width();
  TcrTreeViewHeader& header = Grid()->Header();
  for (int i = 0; i < header.ColumnCount(); ++i)
    if (header.Column(i)->Visible()) need += header.Column(i)->Width();
  need += width() - Grid()->width();
  const QScreen* screen = this->screen();
  const int room = screen ? screen->availableGeometry().width() - 40 : need;
  if (width() < need) resize(std::min(need, room), height());
}

std::string TGrfBrw::Caption() const {
  const std::string table = FGrfFile ? FGrfFile->FetchTableName() : std::string();
  return FBrowserCaption + (FSelect ? " - výběr - " : " - ") + table;
}

QAction* TGrfBrw::DbAction(int Number) const {
  return Number >= 0 && Number < DbActionCount ? FDbActions[static_cast<std::size_t>(Number)] : nullptr;
}

// ---- object actions ---------------------------------------------------------------------------

void TGrfBrw::CreateDbActions() {
  // A list shown again builds its buttons again.
  for (QAction*& a : FDbActions)
    if (a) {
      Toolbar()->removeAction(a);
      delete a;
      a = nullptr;
    }
  for (QAction* sep : FGroupSeps) {
    Toolbar()->removeAction(sep);
    delete sep;
  }
  FGroupSeps.clear();
  if (FSelectMode) return;
  Ref<IGrfAppInterfaceEx> app = App();
  const auto& layerAction = GrfBrwHooks().LayerAction;
  // A group's separator shows only between buttons: groups offering none leave no run of them.
  bool anyButton = false;
  QAction* pending = nullptr;
  for (int i = 0; i < DbActionCount; ++i) {
    // The groups of the vector layer's actions and the application's own ones stay apart.
    if (i == 16 || i == 21 || i == 28 || i == 47 || i == 55) {
      QAction* sep = Toolbar()->insertSeparator(FGrfNextSep);
      sep->setObjectName(Q("GroupSep" + std::to_string(i)));
      sep->setVisible(false);
      FGroupSeps.push_back(sep);
      if (anyButton) pending = sep;
    }
    const auto action = static_cast<TDBAction>(i);
    const TDbActionRec& def = DbActionDef(action);
    if (def.Name.empty() || !(def.AddTo & atBrowser)) continue;
    if (def.FileAcces == dafReadWrite && !FCanEdit) continue;
    if (!app || !app->ActionExists(action)) continue;
    if (!layerAction || !layerAction(action)) continue;
    auto* a = new QAction(Q(def.Caption), this);
    a->setObjectName(Q("Btn" + def.Name));
    a->setToolTip(Q(def.Caption));
    a->setStatusTip(Q(def.Caption));
    a->setData(i);
    if (TAplikRes* res = AplikRes(); res && def.Icon > 0) a->setIcon(res->Images.Icon(def.Icon));
    if (!def.ShortCut.empty()) a->setShortcut(QKeySequence(Q(def.ShortCut)));
    connect(a, &QAction::triggered, this, [this, a] { DbActionExecute(a); });
    Toolbar()->insertAction(FGrfNextSep, a);
    FDbActions[static_cast<std::size_t>(i)] = a;
    if (pending) pending->setVisible(true);
    pending = nullptr;
    anyButton = true;
  }
}

void TGrfBrw::DbActionExecute(QAction* Sender) {
  if (!Sender) {
    MessageError("Chyba při volání akce");
    return;
  }
  const int number = Sender->data().toInt();
  if (Ref<IGrfAppInterfaceEx> app = App()) app->ActionExecute(static_cast<TDBAction>(number));
  TGrfIdt idt;
  if (number == dbaDelete && FSelect && FocusedIdt(idt) && FGrfFile && !FGrfFile->ObjectExists(idt)) {
    DeleteSelectRow(idt);
    if (FSelect->GetRecordCount() == 0) {
      SelectOff();
      Grid()->setFocus();
      return;
    }
  }
  if (number != dbaDbShow) {
    Grid()->RereadRecords();
    ApplyChecks();
    RestartRecordCounter();
    UpdateSelectionStatus();
    UpdateActions();
  }
  Grid()->setFocus();
}

void TGrfBrw::DblClick() {
  auto usable = [this](int n) {
    QAction* a = DbAction(n);
    return a && a->isEnabled();
  };
  for (int i = 0; i < DbActionCount; ++i)
    if (DbActionDef(static_cast<TDBAction>(i)).DefaultForDblClick && usable(i)) return DbActionExecute(DbAction(i));
  if (usable(dbaDbEdit)) return DbActionExecute(DbAction(dbaDbEdit));
  if (usable(dbaDbShow)) return DbActionExecute(DbAction(dbaDbShow));
}

int TGrfBrw::CellImage(PVirtualNode Node, int Column) {
  if (Column < 0 || Column >= static_cast<int>(FWizards.size())) return -1;
  switch (FWizards[static_cast<std::size_t>(Column)].DataType) {
    case wtGrfKind: {
      TGrfIdt idt;
      if (!NodeIdt(Node, idt)) return -1;
      static constexpr int KindImages[10] = {-1, 165, 166, 167, 168, 169, 170, 171, 563, 172};
      return idt.Kind <= 9 ? KindImages[idt.Kind] : -1;
    }
    case wtLock: {
      const std::string text = Grid()->Text(Node, Column);
      if (Trim(text).empty()) return -1;
      return text == "dočasný" ? 253 : text == "vlastní" ? 254 : 252;
    }
    case wtDocuments:
      return Trim(Grid()->Text(Node, Column)) != "0" ? 137 : 0;
    default:
      return -1;
  }
}

// ---- the check column and the selection ---------------------------------------------------------

bool TGrfBrw::NodeIdt(PVirtualNode Node, TGrfIdt& Idt) {
  const void* data = nullptr;
  if (!Node || !Grid()->GetRecordPointer(Node, data) || !data) return false;
  Idt = static_cast<const TGrfFileRecBuf*>(data)->Idt();
  return true;
}

bool TGrfBrw::FocusedIdt(TGrfIdt& Idt) { return NodeIdt(Grid()->FocusedNode(), Idt); }

void TGrfBrw::SetupSelectColumn() {
  // Columns that are never shown stay hidden also where no stored setup was applied (the check
  // and lock columns of the choice of one object).
  TcrTreeViewHeader& header = Grid()->Header();
  for (std::size_t i = 0; i < FWizards.size() && static_cast<int>(i) < header.ColumnCount(); ++i)
    if (FWizards[i].Visible == wvNever) {
      TcrTreeViewColumn* c = header.Column(static_cast<int>(i));
      c->SetOptions(c->Options() & ~coVisible);
    }
  FSelectFieldColumn = -1;
  if (!FSelectMode)
    for (std::size_t i = 0; i < FWizards.size(); ++i)
      if (FWizards[i].DataType == wtSelect && FWizards[i].Visible != wvNever) FSelectFieldColumn = static_cast<int>(i);
  if (FSelectFieldColumn >= 0) Grid()->Header().SetMainColumn(FSelectFieldColumn);
  for (int i = 0; i < header.ColumnCount(); ++i) header.Column(i)->SetCheckBox(i == FSelectFieldColumn);
  Grid()->OnHeaderCheckClick = [this](TcrCustomTreeView*, int Column) {
    if (Column == FSelectFieldColumn) HeaderCheckClick();
  };
  ApplyChecks();
  Ref<ISelectFile> sel = Selection();
  UpdateHeaderCheck(FSelect ? FSelectTotal : sel ? sel->Count() : 0);
}

void TGrfBrw::HeaderCheckClick() {
  TcrTreeViewColumn* c = FSelectFieldColumn >= 0 ? Grid()->Header().Column(FSelectFieldColumn) : nullptr;
  if (!c) return;
  if (IsChecked(c->CheckState()))
    SelectAllClick();
  else
    DeselectAllClick();
}

void TGrfBrw::UpdateHeaderCheck(int SelectedCount) {
  TcrTreeViewColumn* c = FSelectFieldColumn >= 0 ? Grid()->Header().Column(FSelectFieldColumn) : nullptr;
  if (!c) return;
  if (SelectedCount <= 0) return c->SetCheckState(csUncheckedNormal);
  if (FSelect) return c->SetCheckState(csCheckedNormal);
  if (FRecordCounterId <= 0) return;
  // The counter's text is a grouped number once it is known ("???" while counting, "err").
  std::string total, filtered;
  RecordCounterResult(FRecordCounterId, total, filtered);
  const std::string& text = filtered.empty() ? total : filtered;
  std::string digits;
  for (char ch : text)
    if (ch >= '0' && ch <= '9') digits += ch;
    else if (ch != ' ' && static_cast<unsigned char>(ch) < 0x80) return;
  if (digits.empty() || digits.size() > 9) return;
  c->SetCheckState(std::stoi(digits) == SelectedCount ? csCheckedNormal : csUncheckedNormal);
}

void TGrfBrw::ApplyCheck(PVirtualNode Node) {
  TGrfIdt idt;
  if (FSelectFieldColumn < 0 || !NodeIdt(Node, idt)) return;
  Ref<ISelectFile> sel = Selection();
  Node->CheckType = ctCheckBox;
  Node->CheckState = sel && sel->Exists(idt) ? csCheckedNormal : csUncheckedNormal;
}

void TGrfBrw::ApplyChecks() {
  for (PVirtualNode n = Grid()->GetFirst(); n; n = Grid()->GetNext(n)) ApplyCheck(n);
  Grid()->viewport()->update();
}

bool TGrfBrw::DeleteSelectRow(const TGrfIdt& Idt) {
  Ref<IjivDatabase> db = FSelect ? FSelect->GetDatabase() : nullptr;
  const std::string sql = "DELETE FROM \"" + FSelect->GetName() + "\" WHERE " + IdtCondition(Idt);
  if (!db || !db->ExecQuery("", sql, SqlTimeOutMs)) {
    MessageError("Chyba SQL při mazání záznamu");
    return false;
  }
  if (FSelectTotal > 0) --FSelectTotal;
  return true;
}

void TGrfBrw::RowChecked(PVirtualNode Node) {
  TGrfIdt idt;
  if (!NodeIdt(Node, idt)) return;
  Ref<ISelectFile> sel = Selection();
  if (sel) sel->Invert(idt);
  if (FSelect && sel) {
    DeleteSelectRow(idt);
    if (FSelect->GetRecordCount() == 0) {
      SelectOff();
    } else {
      Grid()->RereadRecords();
      ApplyChecks();
    }
  } else {
    FApplying = true;
    Grid()->RefreshNode(Node);
    ApplyCheck(Node);
    FApplying = false;
    Grid()->viewport()->update();
  }
  UpdateSelectionStatus();
  UpdateActions();
}

void TGrfBrw::SetCheckRow(const void* Rec, bool Value) {
  Ref<ISelectFile> sel = Selection();
  if (!sel || !Rec) return;
  const TGrfIdt idt = static_cast<const TGrfFileRecBuf*>(Rec)->Idt();
  if (Value)
    sel->Insert(idt, 1);
  else
    sel->Delete(idt);
  ApplyChecks();
}

std::string TGrfBrw::SelectFilter() const {
  return FFilterJiv.empty() ? std::string("Kind<128") : "(Kind<128)and(" + FFilterJiv + ")";
}

void TGrfBrw::SelectAllClick() {
  Ref<ISelectFile> sel = Selection();
  // A filter that failed lists no rows: its text is not handed to the selection.
  if (!sel || !FOwnSource || !FilterResult()) return;
  sel->InsertAll(FOwnSource->GetFullName(), SelectFilter());
  ApplyChecks();
  UpdateActions();
  UpdateSelectionStatus();
}

void TGrfBrw::InvertAllClick() {
  Ref<ISelectFile> sel = Selection();
  if (!sel || !FOwnSource || !FilterResult()) return;
  sel->InvertAll(FOwnSource->GetFullName(), SelectFilter());
  ApplyChecks();
  UpdateActions();
  UpdateSelectionStatus();
}

void TGrfBrw::DeselectAllClick() {
  if (FSelect) {
    SelectOff();
    return;
  }
  Ref<ISelectFile> sel = Selection();
  if (!sel || !FOwnSource || !FilterResult()) return;
  sel->DeleteAll(FOwnSource->GetFullName(), SelectFilter());
  ApplyChecks();
  UpdateActions();
  UpdateSelectionStatus();
}

// ---- only the selected ----------------------------------------------------------------------------

void TGrfBrw::SelectBtnClick() {
  if (FSelect)
    SelectOff();
  else
    SelectOn();
  UpdateActions();
}

void TGrfBrw::Rebind(const Ref<IjivDataSource>& Source) {
  const TTemplateCfg setup = ActiveSetup();
  std::string index = FDataSource ? FDataSource->GetActiveIndex() : std::string();
  Grid()->Deactivate();
  FDataSource = Source;
  Grid()->Activate(Source, FWizards, true);
  ApplySetup(setup);
  if (index.empty() || Source->IndexIndex(index) < 0) index = DefaultIndexName();
  Grid()->ChangeIndex(index);
  // The browser's filter follows the list onto the other table.
  if (!FFilterJiv.empty()) ApplyFilter(FFilterName, FFilterJiv, FFilterDescription);
  SetupSelectColumn();
  if (isVisible()) RestartRecordCounter();
  UpdateCountStatus();
  UpdateSelectionStatus();
  UpdateActions();
}

void TGrfBrw::SelectOn() {
  if (FSelect || !FOwnSource) return;
  Ref<ISelectFile> sel = Selection();
  Ref<IjivDatabase> db = FOwnSource->GetDatabase();
  if (!db) return;
  const std::string name = db->GetUniqueTableName("<" + TableNameChars(FOwnSource->GetName()), ">");
  Ref<IjivTable> table =
      db->TableOpen(name, "", FOwnSource->GetFields(), FOwnSource->GetIndices(), TjivTableInfo{},
                    TjivTableOpenOptions{ooInMemory, ooCanCreate, ooTemporary}, FOwnSource->GetStoredProc(), nullptr);
  if (!table) {
    MessageJivOpenError("soubor výběru", db->GetName(), name, db->LastErrorStr());
    return;
  }
  const std::string selTable = sel ? sel->TableName() : std::string();
  if (!selTable.empty()) {
    const std::string sql = "INSERT INTO \"" + name + "\" SELECT source.* FROM \"" + selTable +
                            "\" AS sel LEFT JOIN \"" + FOwnSource->GetName() +
                            "\" AS source ON (source.Kind = sel.Kind) AND (source.Level = sel.Level) AND "
                            "(source.Specif = sel.Specif) AND (source.Number = sel.Number) WHERE (not source.Kind is null)";
    SetScreenCursorValue(crSQLWait);
    const bool ok = db->ExecQuery(FOwnSource->GetPassword(), sql, SqlTimeOutMs) != nullptr;
    SetScreenCursorValue(crDefault);
    if (!ok) {
      MessageError("Chyba při vykonávání SQL");
      return;
    }
  }
  if (table->GetRecordCount() == 0) {
    MessageInfo("Není vybrán žádný objekt!");
    return;
  }
  FSelectTotal = table->GetRecordCount();
  FSelect = table;
  Rebind(FSelect);
}

void TGrfBrw::SelectOff() {
  if (!FSelect) return;
  Ref<IjivTable> table = FSelect;
  FSelect = nullptr;
  Rebind(FOwnSource);
  // The temporary table goes with its last reference.
  table = nullptr;
}

// ---- status and actions -------------------------------------------------------------------------

void TGrfBrw::RestartRecordCounter() {
  if (!FSelect) return TBrowserDlg::RestartRecordCounter();
  // The temporary table is counted by the selection status; the counter does not run on it.
  RecordCounterDeactivate(FRecordCounterId);
  FRecordCounterId = 0;
  SetStatusPanel(0, "");
}

void TGrfBrw::UpdateSelectionStatus() {
  auto number = [](int N) { return FormatNumber(N, 0, false); };
  if (FSelect) {
    // The rows of the temporary table leave it only through DeleteSelectRow, which keeps the
    // total; the table itself answers with the browser's filter applied.
    if (FSelectTotal == 0) {
      UpdateHeaderCheck(0);
      return SetStatusPanel(1, "");
    }
    const int shown = FSelect->GetRecordCount();
    UpdateHeaderCheck(FFilterJiv.empty() ? FSelectTotal : shown);
    SetStatusPanel(1, FFilterJiv.empty() ? " Vybrané: " + number(FSelectTotal) + "  "
                                         : " Vybrané: " + number(shown) + "/" + number(FSelectTotal) + "  ");
    return;
  }
  Ref<ISelectFile> sel = Selection();
  const int count = sel ? sel->Count() : 0;
  SetStatusPanel(1, count > 0 ? " Vybrané: " + number(count) + "  " : std::string());
  UpdateHeaderCheck(count);
}

void TGrfBrw::UpdateActions() {
  TBrowserDlg::UpdateActions();
  Ref<ISelectFile> sel = Selection();
  const int count = sel ? sel->Count() : 0;
  FSelectBtn->setEnabled(count > 0);
  FSelectBtn->setChecked(FSelect != nullptr);
  if (TAplikRes* res = AplikRes()) FSelectBtn->setIcon(res->Images.Icon(FSelect ? 330 : 23));
  FSelectBtn->setVisible(!FSelectMode);
  // Choosing one object offers none of the toolbar's own commands: their separators go too.
  FGrf2Sep->setVisible(!FSelectMode);
  FGrfNextSep->setVisible(!FSelectMode);
  setWindowTitle(Q(Caption()));
  FViewBtn->setVisible(!FSelectMode && GrfBrwHooks().Localize != nullptr);
  FSelectAllMnu->setEnabled(!FSelect && sel);
  FInvertAllMnu->setEnabled(!FSelect && sel);
  FDeselectAllMnu->setEnabled(count > 0);
  if (!FSelect) UpdateHeaderCheck(count);

  TGrfIdt idt;
  const bool focused = FocusedIdt(idt);
  if (FWorkActivated && GrfBrwHooks().WorkActivate && FGrfFile)
    GrfBrwHooks().WorkActivate(WorkName, FGrfFile->FetchTableName(), FPassword, focused ? idt : TGrfIdt{});
  FViewBtn->setEnabled(focused && idt.Kind >= 1 && idt.Kind <= 9 && FGrfFile && FGrfFile->ObjectExists(idt));

  Ref<IGrfAppInterfaceEx> app = App();
  for (int i = 0; i < DbActionCount; ++i) {
    QAction* a = FDbActions[static_cast<std::size_t>(i)];
    if (!a || !a->isVisible()) continue;
    std::string text;
    a->setEnabled(app && app->AcceptAction(static_cast<TDBAction>(i), text));
    a->setStatusTip(Q("%LOGTEXT:" + text + "\\" + DbActionDef(static_cast<TDBAction>(i)).Caption));
  }
}

void TGrfBrw::UpdateSetupStatus() {
  TBrowserDlg::UpdateSetupStatus();
  // The table's columns are narrow by their definition (the kind and check columns 24 px): each
  // shown column widens to its heading and its texts, so that none is cut.
  TcrTreeViewHeader& header = Grid()->Header();
  const QAbstractItemView* view = Grid();
  for (int i = 0; i < header.ColumnCount(); ++i) {
    TcrTreeViewColumn* c = header.Column(i);
    if (!c->Visible()) continue;
    const int need = std::max(Grid()->header()->sectionSizeHint(i), view->sizeHintForColumn(i));
    if (c->Width() < need) c->SetWidth(need);
  }
}

void TGrfBrw::RangeApply(const Ref<IjivDataSource>& DataSource) {
  // Listed by identity, the list holds the drawable objects only.
  if (!DataSource || !SameText(DataSource->GetActiveIndex(), "Idt")) return;
  DataSource->RangeApplyF(TjivValues{TjivValue(std::int32_t{1}), TjivValue(std::int32_t{0})},
                          TjivValues{TjivValue(std::int32_t{9}), TjivValue(std::int32_t{65535})});
}

void TGrfBrw::ViewBtnClick() {
  TGrfIdt idt;
  if (!FocusedIdt(idt) || !FGrfFile) return;
  std::string error;
  Ref<IGrfObject> obj = FGrfFile->ObjectReadGrf(idt, error);
  if (!obj) {
    MessageError(error.empty() ? std::string("Objekt nelze načíst") : error);
    return;
  }
  if (GrfBrwHooks().Localize) GrfBrwHooks().Localize(obj);
  SetModalResult(mrCancel);
}

}  // namespace korvi
