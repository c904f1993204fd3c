#include "layers/grf/browser/Br_GrfTick.h"

#include <QAction>
#include <QMenu>
#include <QShowEvent>
#include <QToolBar>

#include <cctype>

#include "base/R_Conv.h"
#include "dbaccess/I_JIV.h"
#include "dbaccess/tables/R_RecordCounter.h"
#include "layers/grf/S_GRFFile.h"
#include "rtl/SysUtils.h"
#include "ui/R_Cursor.h"
#include "ui/R_Msg.h"
#include "ui/T_AplikRes.h"
#include "ui/T_BtnImageList.h"

namespace korvi {

namespace {

constexpr int SqlTimeOutMs = 60000;

QString QText(const std::string& S) { return QString::fromStdString(S); }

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

TGrfTickBrw::TGrfTickBrw(QWidget* Owner) : TBrowserDlg(Owner) {
  FSelectMnu = new QMenu(this);
  FSelectMnu->setObjectName("SelectMnu");
  FSelectAllMnu = FSelectMnu->addAction(QText("Vybrat vše"));
  FSelectAllMnu->setObjectName("SelectAllMnu");
  connect(FSelectAllMnu, &QAction::triggered, this, [this] { SelectAllClick(); });
  FInvertAllMnu = FSelectMnu->addAction(QText("Invertovat výběr"));
  FInvertAllMnu->setObjectName("InvertAllMnu");
  connect(FInvertAllMnu, &QAction::triggered, this, [this] { InvertAllClick(); });
  FDeselectAllMnu = FSelectMnu->addAction(QText("Vyprázdnit výběr "));
  FDeselectAllMnu->setObjectName("DeselectAllMnu");
  connect(FDeselectAllMnu, &QAction::triggered, this, [this] { DeselectAllClick(); });
  Grid()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Grid(), &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
    if (!FSelectMode || TicksWhenChoosing()) FSelectMnu->popup(Grid()->viewport()->mapToGlobal(P));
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
}

TGrfTickBrw::~TGrfTickBrw() {
  // The browser over this base is gone: the grid's calls must not reach it any more.
  Grid()->OnGetImageIndex = nullptr;
  Grid()->OnInitNode = nullptr;
  Grid()->OnChecked = nullptr;
  Grid()->OnFocusChanged = nullptr;
  // The list's own table gets its stored procedure back from the base: it must be the bound one.
  if (FSelect) {
    Grid()->Deactivate();
    FDataSource = FOwnSource;
    FSelect = nullptr;
  }
}

QAction* TGrfTickBrw::AddOnlySelectedBtn(const char* Name, const char* Hint) {
  FOnlySelectedBtn = Toolbar()->addAction(QText("Jen vybrané"));
  FOnlySelectedBtn->setObjectName(Name);
  FOnlySelectedBtn->setToolTip(QText(Hint));
  FOnlySelectedBtn->setCheckable(true);
  connect(FOnlySelectedBtn, &QAction::triggered, this, [this] { OnlySelectedClick(); });
  return FOnlySelectedBtn;
}

void TGrfTickBrw::showEvent(QShowEvent* Event) {
  TBrowserDlg::showEvent(Event);
  if (!Event->spontaneous() && !FSelect) FOwnSource = FDataSource;
}

void TGrfTickBrw::hideEvent(QHideEvent* Event) {
  if (!Event->spontaneous()) SelectOff();
  TBrowserDlg::hideEvent(Event);
}

bool TGrfTickBrw::NodeIdt(PVirtualNode Node, TGrfIdt& Idt) {
  const void* data = nullptr;
  if (!Node || !Grid()->GetRecordPointer(Node, data) || !data) return false;
  // Every table the browsers list begins its record with the object's key.
  Idt = static_cast<const TGrfFileRecBuf*>(data)->Idt();
  return true;
}

// ---- the check column ---------------------------------------------------------------------------

void TGrfTickBrw::SetupColumns() {
  // Columns that are never shown stay hidden also where no stored setup was applied.
  TcrTreeViewHeader& header = Grid()->Header();
  for (std::size_t i = 0; i < FWizards.size() && static_cast<int>(i) < header.ColumnCount(); ++i)
    if (FWizards[i].Visible == wvNever) {
      TcrTreeViewColumn* c = header.Column(static_cast<int>(i));
      c->SetOptions(c->Options() & ~coVisible);
    }
  FSelectFieldColumn = -1;
  if (!FSelectMode || TicksWhenChoosing())
    for (std::size_t i = 0; i < FWizards.size(); ++i)
      if (FWizards[i].DataType == wtSelect && FWizards[i].Visible != wvNever) FSelectFieldColumn = static_cast<int>(i);
  if (FSelectFieldColumn >= 0) header.SetMainColumn(FSelectFieldColumn);
  ApplyChecks();
  ColumnsSetUp();
}

void TGrfTickBrw::ApplyCheck(PVirtualNode Node) {
  // The tick is the selection's answer, also while only the selected are listed (a row whose
  // removal from the temporary table failed is no longer selected).
  TGrfIdt idt;
  if (FSelectFieldColumn < 0 || !NodeIdt(Node, idt)) return;
  Ref<ISelectFile> sel = Selection();
  Node->CheckType = ctCheckBox;
  Node->CheckState = sel && sel->Exists(idt) ? csCheckedNormal : csUncheckedNormal;
}

void TGrfTickBrw::ApplyChecks() {
  const bool applying = FApplying;
  FApplying = true;
  for (PVirtualNode n = Grid()->GetFirst(); n; n = Grid()->GetNext(n)) ApplyCheck(n);
  FApplying = applying;
  Grid()->viewport()->update();
}

void TGrfTickBrw::RowChecked(PVirtualNode Node) {
  TGrfIdt idt;
  if (!NodeIdt(Node, idt)) return;
  Ref<ISelectFile> sel = Selection();
  // The tick the user set is what is asked for; the selection may have changed under the list
  // since the row was drawn, so it is not toggled blindly.
  const bool checked = IsChecked(Node->CheckState);
  if (sel) {
    if (checked)
      sel->Insert(idt, 1);
    else
      sel->Delete(idt);
  }
  if (FSelect && sel && !checked) {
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

bool TGrfTickBrw::DeleteSelectRow(const TGrfIdt& Idt) {
  Ref<IjivDatabase> db = FSelect ? FSelect->GetDatabase() : nullptr;
  const std::string sql = "DELETE FROM \"" + (FSelect ? FSelect->GetName() : std::string()) + "\" WHERE " +
                          IdtCondition(Idt);
  SetScreenCursorValue(crSQLWait);
  const bool ok = db && db->ExecQuery("", sql, SqlTimeOutMs) != nullptr;
  SetScreenCursorValue(crDefault);
  if (!ok) {
    MessageError("Chyba SQL při mazání záznamu");
    return false;
  }
  if (FSelectTotal > 0) --FSelectTotal;
  return true;
}

// ---- the bulk commands --------------------------------------------------------------------------

std::string TGrfTickBrw::BulkCondition() const {
  return FFilterJiv.empty() ? std::string("Kind<128") : "(Kind<128)and(" + FFilterJiv + ")";
}

bool TGrfTickBrw::BulkChange(void (ISelectFile::*Change)(const TJivFullName&, const std::string&)) {
  Ref<ISelectFile> sel = Selection();
  // A filter that failed lists no rows: its text is not handed to the selection.
  if (!sel || !FOwnSource || !FilterResult()) return false;
  (sel.get()->*Change)(FOwnSource->GetFullName(), BulkCondition());
  return true;
}

void TGrfTickBrw::SelectAllClick() {
  if (!BulkChange(&ISelectFile::InsertAll)) return;
  ApplyChecks();
  UpdateSelectionStatus();
  UpdateActions();
}

void TGrfTickBrw::InvertAllClick() {
  if (!BulkChange(&ISelectFile::InvertAll)) return;
  ApplyChecks();
  UpdateSelectionStatus();
  UpdateActions();
}

void TGrfTickBrw::DeselectAllClick() {
  if (FSelect && DeselectOnlyWidens()) return SelectOff();
  SetScreenCursorValue(crHourGlass);
  if (!BulkChange(&ISelectFile::DeleteAll)) return SetScreenCursorValue(crDefault);
  SelectOff();
  ApplyChecks();
  Grid()->setFocus();
  SetScreenCursorValue(crDefault);
  UpdateSelectionStatus();
  UpdateActions();
}

// ---- only the selected --------------------------------------------------------------------------

void TGrfTickBrw::OnlySelectedClick() {
  if (FSelect)
    SelectOff();
  else if (!SelectOn() && FOnlySelectedBtn)
    FOnlySelectedBtn->setChecked(false);
  UpdateActions();
}

void TGrfTickBrw::Rebind(const Ref<IjivDataSource>& Source) {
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
  SetupColumns();
  if (isVisible()) RestartRecordCounter();
  UpdateCountStatus();
  UpdateSelectionStatus();
  UpdateActions();
}

bool TGrfTickBrw::SelectOn() {
  if (FSelect) return true;
  Ref<ISelectFile> sel = Selection();
  if (!FOwnSource || !sel) return false;
  Ref<IjivDatabase> db = FOwnSource->GetDatabase();
  if (!db) return false;
  const std::string name = db->GetUniqueTableName("<" + TableNameChars(FOwnSource->GetName()), ">");
  Ref<IjivTable> table =
      db->TableOpen(name, "", FOwnSource->GetFields(), FOwnSource->GetIndices(), TjivTableInfo{},
                    TjivTableOpenOptions{ooInMemory, ooCanCreate, ooTemporary}, FOwnSource->GetStoredProc(), nullptr);
  if (!table) {
    MessageJivOpenError("soubor výběru", db->GetName(), name, db->LastErrorStr());
    return false;
  }
  const std::string selTable = sel->TableName();
  if (!selTable.empty()) {
    // Members whose object is not in the listed table (those of another file) give no row.
    const std::string sql = "INSERT INTO \"" + name + "\" SELECT source.* FROM \"" + selTable +
                            "\" AS sel LEFT JOIN \"" + FOwnSource->GetName() +
                            "\" AS source ON (source.Kind = sel.Kind) AND (source.Level = sel.Level) AND "
                            "(source.Specif = sel.Specif) AND (source.Number = sel.Number) WHERE (not source.Kind is null)";
    SetScreenCursorValue(crSQLWait);
    const bool ok = db->ExecQuery(FOwnSource->GetPassword(), sql, SqlTimeOutMs) != nullptr;
    SetScreenCursorValue(crDefault);
    if (!ok) {
      MessageError("Chyba při vykonávání SQL");
      return false;
    }
  }
  if (table->GetRecordCount() == 0) {
    MessageInfo("Není vybrán žádný objekt!");
    return false;
  }
  FSelectTotal = table->GetRecordCount();
  FSelect = table;
  Rebind(FSelect);
  return true;
}

void TGrfTickBrw::SelectOff() {
  if (!FSelect) return;
  Ref<IjivTable> table = FSelect;
  FSelect = nullptr;
  Rebind(FOwnSource);
  // The temporary table goes with its last reference.
  table = nullptr;
}

// ---- status and actions -------------------------------------------------------------------------

void TGrfTickBrw::RestartRecordCounter() {
  if (!FSelect) return TBrowserDlg::RestartRecordCounter();
  // The temporary table is counted by the selection status; the counter does not run on it.
  RecordCounterDeactivate(FRecordCounterId);
  FRecordCounterId = 0;
  SetStatusPanel(0, "");
}

void TGrfTickBrw::UpdateSelectionStatus() {
  auto number = [](int N) { return FormatNumber(N, 0, false); };
  if (FSelect) {
    // The rows of the temporary table leave it only through DeleteSelectRow, which keeps the
    // total; the table itself answers with the browser's filter applied. A filter that failed
    // lists nothing of it: the total alone is shown.
    if (FSelectTotal == 0) {
      SetStatusPanel(1, "");
      return SelectionShown(0);
    }
    const int shown = FSelect->GetRecordCount();
    const bool filtered = !FFilterJiv.empty() && FilterResult();
    SetStatusPanel(1, filtered ? " Vybrané: " + number(shown) + "/" + number(FSelectTotal) + "  "
                               : " Vybrané: " + number(FSelectTotal) + "  ");
    return SelectionShown(FFilterJiv.empty() ? FSelectTotal : shown);
  }
  Ref<ISelectFile> sel = Selection();
  const int count = sel ? sel->Count() : 0;
  SetStatusPanel(1, count > 0 ? " Vybrané: " + number(count) + "  " : std::string());
  SelectionShown(count);
}

int TGrfTickBrw::UpdateSelectActions() {
  Ref<ISelectFile> sel = Selection();
  const int count = sel ? sel->Count() : 0;
  if (FOnlySelectedBtn) {
    FOnlySelectedBtn->setEnabled(count > 0);
    FOnlySelectedBtn->setChecked(FSelect != nullptr);
    if (TAplikRes* res = AplikRes()) FOnlySelectedBtn->setIcon(res->Images.Icon(FSelect ? 330 : 23));
  }
  FSelectAllMnu->setEnabled(!FSelect && sel);
  FInvertAllMnu->setEnabled(!FSelect && sel);
  FDeselectAllMnu->setEnabled(count > 0);
  return count;
}

void TGrfTickBrw::RangeApply(const Ref<IjivDataSource>& DataSource) {
  // Listed by identity, the list holds the drawable objects only.
  if (!DataSource || !SameText(DataSource->GetActiveIndex(), "Idt")) return;
  DataSource->RangeApplyF(TjivValues{TjivValue(std::int32_t{1}), TjivValue(std::int32_t{0})},
                          TjivValues{TjivValue(std::int32_t{9}), TjivValue(std::int32_t{65535})});
}

}  // namespace korvi
