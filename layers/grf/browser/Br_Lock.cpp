#include "layers/grf/browser/Br_Lock.h"

#include <QAction>
#include <QMenu>
#include <QShowEvent>
#include <QToolBar>

#include "base/R_Conv.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "layers/grf/browser/Br_Grf.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

QString LockQ(const std::string& S) { return QString::fromStdString(S); }

constexpr const char* LockTableName = "Locks";
constexpr const char* FormCaption = "Zamknuté objekty";

// A text in the filter language's apostrophes: an apostrophe inside is doubled, so that no name
// can end the literal and add a condition of its own.
std::string FilterLiteral(const std::string& Text) {
  std::string r = "'";
  for (char c : Text) {
    r += c;
    if (c == '\'') r += '\'';
  }
  return r + "'";
}

}  // namespace

TLockBrw::TLockBrw(QWidget* Owner) : TBrowserDlg(Owner) {
  setObjectName("LockBrw");
  setWindowTitle(LockQ(FormCaption));
  QToolBar* tb = Toolbar();
  tb->addSeparator();
  FUnlockBtn = tb->addAction(LockQ("Odemknout"));
  FUnlockBtn->setObjectName("UnlockBtn");
  FUnlockBtn->setToolTip(LockQ("Odemknout grafický objekt"));
  connect(FUnlockBtn, &QAction::triggered, this, [this] { UnlockBtnClick(); });
  tb->addSeparator();
  FViewBtn = tb->addAction(LockQ("Vyhledat v mapě"));
  FViewBtn->setObjectName("ViewBtn");
  FViewBtn->setToolTip(LockQ("Vyhledá objekt v mapě"));
  connect(FViewBtn, &QAction::triggered, this, [this] { ViewBtnClick(); });

  FSelectMnu = new QMenu(this);
  FSelectMnu->setObjectName("SelectMnu");
  FSelectAllMnu = FSelectMnu->addAction(LockQ("Vybrat vše"));
  FSelectAllMnu->setObjectName("SelectAll");
  connect(FSelectAllMnu, &QAction::triggered, this, [this] { SelectAllClick(); });
  FInvertAllMnu = FSelectMnu->addAction(LockQ("Invertovat výběr"));
  FInvertAllMnu->setObjectName("InvertAllMnu");
  connect(FInvertAllMnu, &QAction::triggered, this, [this] { InvertAllClick(); });
  FDeselectAllMnu = FSelectMnu->addAction(LockQ("Vyprázdnit výběr "));
  FDeselectAllMnu->setObjectName("DeselectAllMnu");
  connect(FDeselectAllMnu, &QAction::triggered, this, [this] { DeselectAllClick(); });
  Grid()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Grid(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& P) { FSelectMnu->popup(Grid()->viewport()->mapToGlobal(P)); });

  Grid()->OnInitNode = [this](TcrCustomTreeView*, PVirtualNode Node) { ApplyCheck(Node); };
  Grid()->OnChecked = [this](TcrCustomTreeView*, PVirtualNode Node) {
    if (!FApplying) RowChecked(Node);
  };
  Grid()->OnFocusChanged = [this](TcrCustomTreeView*, PVirtualNode, int) { UpdateActions(); };
}

TLockBrw::~TLockBrw() { Release(); }

Ref<ILayerGrfApp> TLockBrw::Layer() const { return GrfBrwHooks().Layer ? GrfBrwHooks().Layer() : nullptr; }

Ref<ISelectFile> TLockBrw::Selection() const {
  return GrfBrwHooks().SelectFile ? GrfBrwHooks().SelectFile() : nullptr;
}

bool TLockBrw::Prepare() {
  Ref<ILayerGrfApp> layer = Layer();
  if (!layer) return false;
  FDatabaseName = layer->ActiveDatabaseName();
  FTableName = layer->ActiveTableName();
  TJivError error;
  FFile = FDatabaseName.empty() ? nullptr : TLockFile::Open(FDatabaseName, LockTableName, error);
  Ref<IjivDataSource> source = FFile ? FFile->FetchDataSource() : nullptr;
  if (!source) {
    FFile = nullptr;
    MessageError("Chyba při otevření souboru zámků");
    return false;
  }
  FFile->ClearExpired();
  // The list's own view of the table: the active table's locks by identity. The filter keeps the
  // list to that table under every other order the user picks.
  FSource = source->Duplicate();
  if (!FSource) {
    Release();
    MessageError("Chyba při otevření souboru zámků");
    return false;
  }
  FSource->SetActiveIndex("Idt");
  FGlobalFilter = "(TableName like " + FilterLiteral(FTableName) + " ignore case)";
  FSource->FilterApply("TableName", FGlobalFilter);
  Grid()->TreeOptions().MiscOptions |= toCheckSupport;
  return true;
}

void TLockBrw::Release() {
  FSource = nullptr;
  FFile = nullptr;
}

void TLockBrw::RangeApply(const Ref<IjivDataSource>& DataSource) {
  // Listed by identity, the range holds the active table's locks only (the lowest specif and
  // number of the range are one above the smallest integer, as the lock table's keys have it).
  if (!DataSource || !SameText(DataSource->GetActiveIndex(), "Idt")) return;
  DataSource->RangeApplyF(TjivValues{TjivValue(FTableName), TjivValue(std::int32_t{0}), TjivValue(std::int32_t{0}),
                                     TjivValue(std::int32_t{-2147483647}), TjivValue(std::int32_t{-2147483647})},
                          TjivValues{TjivValue(FTableName), TjivValue(std::int32_t{255}),
                                     TjivValue(std::int32_t{65535}), TjivValue(std::int32_t{2147483647}),
                                     TjivValue(std::int32_t{2147483647})});
}

void TLockBrw::Execute() {
  TLockBrw dlg(MainForm());
  if (!dlg.Prepare()) return;
  dlg.InternalExecute(dlg.FSource, LockWizardFields, "LockBrw", "", "zámky objektů");
  dlg.Release();
}

bool TLockBrw::Open() {
  if (!Prepare()) return false;
  Show(FSource, LockWizardFields, "LockBrw", "", "zámky objektů");
  return FDataSource != nullptr;
}

void TLockBrw::Close() {
  Hide();
  Release();
}

void TLockBrw::showEvent(QShowEvent* Event) {
  TBrowserDlg::showEvent(Event);
  if (!Event->spontaneous()) LockFormShow();
}

void TLockBrw::LockFormShow() {
  FSelectColumn = -1;
  for (std::size_t i = 0; i < FWizards.size(); ++i)
    if (FWizards[i].DataType == wtSelect && FWizards[i].Visible != wvNever) FSelectColumn = static_cast<int>(i);
  if (FSelectColumn >= 0) Grid()->Header().SetMainColumn(FSelectColumn);
  ApplyChecks();
  UpdateActions();
}

bool TLockBrw::NodeIdt(PVirtualNode Node, TGrfIdt& Idt) {
  const void* data = nullptr;
  if (!Node || !Grid()->GetRecordPointer(Node, data) || !data) return false;
  Idt = static_cast<const TLockRec*>(data)->Idt();
  return true;
}

bool TLockBrw::FocusedIdt(TGrfIdt& Idt) { return NodeIdt(Grid()->FocusedNode(), Idt); }

void TLockBrw::ApplyCheck(PVirtualNode Node) {
  TGrfIdt idt;
  if (FSelectColumn < 0 || !NodeIdt(Node, idt)) return;
  Ref<ISelectFile> sel = Selection();
  Node->CheckType = ctCheckBox;
  Node->CheckState = sel && sel->Exists(idt) ? csCheckedNormal : csUncheckedNormal;
}

void TLockBrw::ApplyChecks() {
  FApplying = true;
  for (PVirtualNode n = Grid()->GetFirst(); n; n = Grid()->GetNext(n)) ApplyCheck(n);
  FApplying = false;
  Grid()->viewport()->update();
}

void TLockBrw::RowChecked(PVirtualNode Node) {
  TGrfIdt idt;
  Ref<ISelectFile> sel = Selection();
  if (!sel || !NodeIdt(Node, idt)) return;
  sel->Invert(idt);
  FApplying = true;
  ApplyCheck(Node);
  FApplying = false;
  Grid()->viewport()->update();
  UpdateActions();
}

std::string TLockBrw::SelectionCondition() const {
  return FFilterJiv.empty() ? FGlobalFilter : "(" + FFilterJiv + ")and(" + FGlobalFilter + ")";
}

void TLockBrw::SelectAllClick() {
  Ref<ISelectFile> sel = Selection();
  // A filter that failed lists no rows: its text is not handed to the selection.
  if (!sel || !FFile || !FilterResult()) return;
  sel->InsertAll(FFile->FetchDataSource()->GetFullName(), SelectionCondition());
  Grid()->RefreshRecords();
  ApplyChecks();
  UpdateActions();
}

void TLockBrw::InvertAllClick() {
  Ref<ISelectFile> sel = Selection();
  if (!sel || !FFile || !FilterResult()) return;
  sel->InvertAll(FFile->FetchDataSource()->GetFullName(), SelectionCondition());
  Grid()->RefreshRecords();
  ApplyChecks();
  UpdateActions();
}

void TLockBrw::DeselectAllClick() {
  Ref<ISelectFile> sel = Selection();
  if (!sel || !FFile || !FilterResult()) return;
  sel->DeleteAll(FFile->FetchDataSource()->GetFullName(), SelectionCondition());
  Grid()->RefreshRecords();
  ApplyChecks();
  UpdateActions();
}

void TLockBrw::UpdateActions() {
  TBrowserDlg::UpdateActions();
  setWindowTitle(LockQ(std::string(FormCaption) + (FTableName.empty() ? "" : " - " + FTableName)));
  FUnlockBtn->setVisible(true);
  TGrfIdt idt;
  const bool row = FocusedIdt(idt);
  FViewBtn->setEnabled(row);
  bool unlock = false;
  if (row) {
    Ref<ILayerGrfApp> layer = Layer();
    Ref<IGrfAppInterfaceEx> app = layer ? QueryInterface<IGrfAppInterfaceEx>(layer->App()) : nullptr;
    std::string refusal;
    unlock = app && app->GetActionLevelPermited(dbaUnlock, idt.Level) &&
             app->FileAccessAction(FTableName, idt.Level, dbaUnlock, refusal);
  }
  FUnlockBtn->setEnabled(unlock);
  const bool selection = Selection() != nullptr;
  FSelectAllMnu->setEnabled(selection);
  FInvertAllMnu->setEnabled(selection);
  FDeselectAllMnu->setEnabled(selection);
}

void TLockBrw::UnlockBtnClick() {
  TGrfIdt idt;
  PVirtualNode node = Grid()->FocusedNode();
  if (!NodeIdt(node, idt) || !FUnlockBtn->isEnabled()) return;
  // The row's record, kept for the list's re-read from it after the lock is gone.
  const void* data = nullptr;
  Grid()->GetRecordPointer(node, data);
  std::vector<std::uint8_t> rec(static_cast<const std::uint8_t*>(data),
                                static_cast<const std::uint8_t*>(data) + sizeof(TLockRec));
  Ref<ILayerGrfState> state = GrfLayerState();
  const std::string name = state ? state->ObjectName(FTableName, idt) : idt.ToString();
  if (!MessageQuestion("Odemknout objekt " + name + "?")) return;
  Ref<ILockMgr> locks = GrfLockMgr();
  if (!locks) return;
  Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin("odemčení objektu", {FDatabaseName}, 0, 0);
  try {
    // Others' locks go only with the right; without it the lock manager refuses them and the
    // re-read list still shows the lock.
    const bool allUsers = HasRight(JoinPathParts({"Brw", "GrfLock", "UnlockAllUsers"}));
    locks->ReleasePermanent(FDatabaseName, FTableName, idt, allUsers);
  } catch (...) {
    if (archive) archive->MemoryEnd();
    throw;
  }
  if (archive) archive->MemoryEnd();
  Grid()->RereadFromRecord(rec.data());
  RestartRecordCounter();
  ApplyChecks();
  UpdateActions();
}

void TLockBrw::ViewBtnClick() {
  TGrfIdt idt;
  if (!FocusedIdt(idt)) return;
  Ref<ILayerGrfApp> layer = Layer();
  Ref<IGrfFile> file;
  if (!layer || !layer->ActiveFile(true, file) || !file) return;
  std::string error;
  Ref<IGrfObject> obj = file->ObjectExists(idt) ? file->ObjectReadGrf(idt, error) : nullptr;
  if (!obj) {
    MessageError("Objekt " + idt.ToString() + " nenalezen");
    return;
  }
  if (GrfBrwHooks().Localize) GrfBrwHooks().Localize(obj);
  SetModalResult(mrCancel);
}

}  // namespace korvi
