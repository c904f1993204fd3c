#include "layers/grf/admin/Ed_GrfInfoDlg.h"

#include <QAction>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "base/R_Conv.h"
#include "base/R_Hash.h"
#include "config/Ed_InputEdit.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/F_OpenTableDlg.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/GrfSystemInfo.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_GRFCache.h"
#include "objects/I_ObjServices.h"
#include "ui/R_Cursor.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Progress.h"
#include "ui/T_DlgCommands.h"
#include "ui/T_HtmlReport.h"
#include "ui/T_xForm.h"

namespace korvi {

namespace {

QString QS(const std::string& S) { return QString::fromStdString(S); }

enum TColumn { colName, colPassword, colError, colCount, colKinds, colLevels, colSize, colVersion, colCountAll };

const char* const Captions[colCountAll] = {"Soubor",  "Heslo", "Připojení", "Objektů",
                                           "Druhy",   "Vrstvy", "Velikost", "Verze objektů"};
const int Widths[colCountAll] = {164, 32, 120, 60, 100, 150, 100, 80};

// The items of "Editovat": command, caption, right word, refusal, file-access tool (fanNone: none).
struct TEditorRec {
  const char* Name;
  const char* Caption;
  const char* Right;
  const char* Refusal;
  TFileAccessTools Tool;
};
const TEditorRec Editors[] = {
    {"FileAccessMnu", "Přístup k souboru ...", "EditObjFileAccess",
     "Nemáte oprávnění k editaci přístupových práv aplikačního souboru", fanNone},
    {"LevelsMnu", "Grafické vrstvy ...", "EditObjLevels", "Nemáte oprávnění k editaci vrstev aplikačního souboru",
     fanLevels},
    {"PaletteMnu", "Paleta barev ...", "EditObjPalette", "Nemáte oprávnění k editaci palety aplikačního souboru",
     fanPalette},
    {"DefLinkMnu", "Definiční soubory ...", "EditObjLinkTable", "Nemáte oprávnění k editaci tabulky připojených souborů",
     fanLinkTable},
    {"ExternalDbMnu", "Externí databáze ...", "EditObjLinkDbTable",
     "Nemáte oprávnění k editaci tabulky externích databází", fanLinkDbTable},
    {"DocSiteMnu", "Úložiště dokumentů ...", "EditObjLinkDocSite",
     "Nemáte oprávnění k editaci tabulky úložišť dokumentů", fanLinkDocSite},
    {"DefEditMnu", "Editor definic ...", "EditDefs", "Nemáte oprávnění k editaci definic", fanDef},
    {"FastDeleteMnu", "Rychle odstranit objekty ...", "FastDelete", "Nemáte oprávnění k rychlému odebírání objektů",
     fanNone},
};

// The file items of "Soubor" with their right word and how many selected rows enable them
// (1 exactly one, 2 at least one, 0 always).
struct TFileItemRec {
  const char* Name;
  const char* Right;  // empty: always visible
  int Need;
};
const TFileItemRec FileItems[] = {
    {"CreateMnu", "New", 0},          {"DeleteMnu", "Delete", 1},         {"RenameMnu", "Rename", 1},
    {"DuplicateMnu", "Duplicate", 1}, {"ChangePasswordMnu", "ChangePassword", 1}, {"AdoptMnu", "Adopt", 1},
    {"DbMnu", "Db", 2},               {"CodeChangesMnu", "CodeChanges", 1}, {"PackMnu", "Pack", 1},
    {"RenewInfoMnu", "RenewFileInfo", 1}, {"InfoMnu", "", 1},
};

constexpr const char* RepeatWarning = "Heslo není správně zopakováno!";
constexpr int SynchronizationModule = 22;
// The key picture of a file whose password the configuration holds.
QIcon KeyIcon() {
  static const QIcon icon = [] {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(0x80, 0x60, 0x00), 2));
    g.drawEllipse(QRectF(2, 2, 6, 6));
    g.drawLine(QPointF(7, 7), QPointF(14, 14));
    g.drawLine(QPointF(11, 11), QPointF(13, 9));
    g.drawLine(QPointF(13, 13), QPointF(15, 11));
    return QIcon(p);
  }();
  return icon;
}

// The version of graphic objects this program writes.
const TVersion WrittenVersion = TVersion(static_cast<std::uint16_t>(0x0104));

}  // namespace

// ---- column texts -------------------------------------------------------------------------------

std::string GrfInfoKindsText(TDroKinds Kinds) {
  static const char Letters[] = "BLPTEKOSA";
  std::string r;
  for (int k = 1; k <= 9; ++k)
    if (Kinds & (1u << k)) r += Letters[k - 1];
  return r;
}

std::string GrfInfoLevelsText(const std::vector<std::uint16_t>& Levels) {
  std::vector<std::uint16_t> l = Levels;
  std::sort(l.begin(), l.end());
  l.erase(std::unique(l.begin(), l.end()), l.end());
  std::string r;
  for (std::size_t i = 0; i < l.size();) {
    std::size_t j = i;
    while (j + 1 < l.size() && l[j + 1] == l[j] + 1) ++j;
    if (!r.empty()) r += ",";
    r += std::to_string(l[i]);
    if (j > i) r += ".." + std::to_string(l[j]);
    i = j + 1;
  }
  return r;
}

std::string GrfInfoSizeText(std::int64_t Size) {
  const double s = static_cast<double>(Size);
  if (Size < 1000000) return FormatNumber(s / 1024, 1, false) + " kB";
  if (Size < 1000000000) return FormatNumber(s / 1024 / 1024, 1, false) + " MB";
  return FormatNumber(s / 1024 / 1024 / 1024, 1, false) + " GB";
}

std::string GrfInfoVersionText(const TGrfInfoRow& Row) {
  if (Row.ObjectCount <= 0) return {};
  if (Row.MinVersion.AsWord() < Row.MaxVersion.AsWord())
    return GrfVersionText(Row.MinVersion) + " - " + GrfVersionText(Row.MaxVersion);
  return GrfVersionText(Row.MinVersion);
}

// ---- the dialog ---------------------------------------------------------------------------------

namespace {

bool ShowInfoTable() {
  Ref<ISysAdminMgr> sys = TablesSysAdmin();
  Ref<IRightsMgr> rights = sys ? sys->Rights() : nullptr;
  if (!rights || !rights->HasRight(GrfFilesRight("InfoTable"))) {
    MessageWarning("Nemáte oprávnění editovat tabulku připojených aplikačních souborů!");
    return false;
  }
  TGrfInfoDlg dlg(MainForm());
  dlg.ShowModalEx();
  return true;
}

// Definitions and objects read from a file that the dialog renamed or deleted must not outlive it.
void ClearObjectCache() {
  Ref<IMapObjServices> services = ObjServices();
  if (Ref<IGrfObjectCache> cache = services ? QueryInterface<IGrfObjectCache>(services->GRFCache()) : nullptr)
    cache->Clear();
}

}  // namespace

void TGrfInfoDlg::Execute() {
  if (ShowInfoTable() && GrfAdminHooks().RefreshControls) GrfAdminHooks().RefreshControls();
}

void TGrfInfoDlg::Browse() {
  TGrfAdminHooks& h = GrfAdminHooks();
  if (h.ReleaseTransactionFiles) h.ReleaseTransactionFiles();
  ClearObjectCache();
  if (!ShowInfoTable()) return;
  ClearObjectCache();
  // The active file may have been detached, deleted or switched off.
  if (Ref<ILayerGrfCfgEx> cfg = AdminLayerCfg()) cfg->UpdateActiveFile();
  if (h.LayerDisplayChanged) h.LayerDisplayChanged();
  if (h.RefreshControls) h.RefreshControls();
}

TGrfInfoDlg::TGrfInfoDlg(QWidget* Owner) : TxForm(Owner), FCommands(this) {
  setObjectName("GrfInfoDlg");
  // The class has no meta-object of its own: its placement gets its own section by name.
  FormStorage().SetSection("TGrfInfoDlg");
  setWindowTitle(QS("Tabulka připojených aplikačních souborů"));
  resize(1000, 440);
  auto* layout = new QVBoxLayout(this);
  FMenu = new QMenuBar(this);
  layout->setMenuBar(FMenu);

  FCommands.AddFileTableCommands(this, {[this] { RefreshExecute(); }, [this] { InsertExecute(); }, [this] { RemoveExecute(); },
                                         [this] { ReportExecute(); }, [this] { CfgExecute(); }});
  FCommands.Add("CreateMnu", "Založit", "", [this] { CreateExecute(); });
  FCommands.Add("DeleteMnu", "Smazat", "", [this] { DeleteExecute(); });
  FCommands.Add("RenameMnu", "Přejmenovat", "", [this] { RenameExecute(); });
  FCommands.Add("DuplicateMnu", "Zkopírovat", "", [this] { DuplicateExecute(); });
  FCommands.Add("ChangePasswordMnu", "Změnit heslo", "", [this] { ChangePasswordExecute(); });
  FCommands.Add("AdoptMnu", "Přisvojit", "", [this] { AdoptExecute(); });
  FCommands.Add("PackMnu", "Stlačit", "", [this] { PackExecute(); });
  FCommands.Add("DbMnu", "Interní databáze", "Zkontrolovat verze a správnost připojených tabulek", [this] { DbExecute(); });
  FCommands.Add("CodeChangesMnu", "Aplikovat číselníkové změny", "", [this] { CodeChangesExecute(); });
  FCommands.Add("RenewInfoMnu", "Přepočet informací ", "Vyvolat přepočet informací o souboru", [this] { RenewInfoExecute(); });
  FCommands.Add("InfoMnu", "Informace o souboru", "", [this] { InfoExecute(); });
  for (const TEditorRec& e : Editors) {
    FCommands.Add(e.Name, e.Caption, "", [this, n = std::string(e.Name)] { EditorExecute(n); });
  }
  // Made before the selection commands, which work on its rows.
  FTree = new QTreeWidget(this);
  FCommands.AddSelectionCommands(FTree, [this] { UpdateControls(); });
  FCommands.AddVisibilityCommands([this](int Mode) { SetVisibility(Mode); });

  auto C = [this](const char* n) { return FCommands.At(n); };
  QMenu* table = FMenu->addMenu(QS("Tabulka"));
  for (const char* n : {"A_Refresh", "A_Insert", "A_Remove", "A_Report", "A_Cfg"}) table->addAction(C(n));
  table->addSeparator();
  for (const char* n : {"SelectAllMnu", "InvertAllMnu", "ClearAllMnu"}) table->addAction(C(n));
  table->addSeparator();
  for (const char* n : {"ToogleVisibilityMnu", "SetVisibilityMnu", "ClearVisibilityMnu"}) table->addAction(C(n));
  table->addSeparator();
  table->addAction(C("A_Close"));
  QMenu* file = FMenu->addMenu(QS("Soubor"));
  for (const TFileItemRec& f : FileItems) file->addAction(C(f.Name));
  FEditMenu = FMenu->addMenu(QS("Editovat"));
  for (const TEditorRec& e : Editors) FEditMenu->addAction(C(e.Name));

  auto* body = new QHBoxLayout();
  FTree->setObjectName("Tree");
  FTree->setColumnCount(colCountAll);
  QStringList headers;
  for (const char* c : Captions) headers << QS(c);
  FTree->setHeaderLabels(headers);
  // A column is never narrower than its caption (the "Heslo" column is only a key picture wide).
  const QFontMetrics metrics(FTree->header()->font());
  for (int i = 0; i < colCountAll; ++i)
    FTree->setColumnWidth(i, std::max(Widths[i], metrics.horizontalAdvance(QS(Captions[i])) + 24));
  SetRowListBehaviour(FTree);
  connect(FTree, &QTreeWidget::customContextMenuRequested, this, [this, file](const QPoint& P) {
    QMenu popup(this);
    for (const char* n : {"A_Insert", "A_Remove", "A_Cfg"}) popup.addAction(FCommands.At(n));
    popup.addSeparator();
    popup.addActions(file->actions());
    popup.addMenu(FEditMenu);
    popup.exec(FTree->viewport()->mapToGlobal(P));
  });
  connect(FTree, &QTreeWidget::currentItemChanged, this, [this] { FocusChanged(); });
  connect(FTree, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (!FLoading) UpdateControls();
  });
  connect(FTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* I, int Col) { ItemChanged(I, Col); });
  connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this] { CfgExecute(); });
  body->addWidget(FTree, 1);
  body->addLayout(FCommands.ButtonColumn({"A_Refresh", "A_Insert", "A_Remove", "A_Report", "A_Cfg", "A_Close"}, true));
  layout->addLayout(body, 1);
  FStatus = new QLabel(this);
  FStatus->setObjectName("Status");
  layout->addWidget(FStatus);

  LoadFiles();
  UpdateControls();
}

TGrfInfoDlg::~TGrfInfoDlg() = default;

QAction* TGrfInfoDlg::Command(const std::string& Name) const { return FCommands.Find(Name); }

const TGrfInfoRow* TGrfInfoDlg::Row(const std::string& Name) const {
  auto it = FRows.find(Name);
  return it == FRows.end() ? nullptr : &it->second;
}

QTreeWidgetItem* TGrfInfoDlg::Item(const std::string& Name) const { return FindTreeRow(FTree, colName, Name); }

std::vector<std::string> TGrfInfoDlg::Names() const { return TreeRowTexts(FTree, colName); }

void TGrfInfoDlg::showEvent(QShowEvent* Event) {
  TxForm::showEvent(Event);
  if (FShown) return;
  FShown = true;
  QHeaderView* header = FTree->header();
  RestoreColumnWidths(FormStorage(), FTree);
  // The columns take their places from the leftmost place on, so a later move keeps the earlier.
  std::vector<std::pair<int, int>> places;  // (place, column)
  for (int i = 0; i < colCountAll; ++i) {
    const int visual = FormStorage().StoredValue("ColumnPlace" + std::to_string(i), -1);
    if (visual >= 0 && visual < colCountAll) places.emplace_back(visual, i);
  }
  std::sort(places.begin(), places.end());
  for (const auto& [visual, column] : places) header->moveSection(header->visualIndex(column), visual);
  FTree->setFocus();
}

void TGrfInfoDlg::hideEvent(QHideEvent* Event) {
  QHeaderView* header = FTree->header();
  StoreColumnWidths(FormStorage(), FTree);
  for (int i = 0; i < colCountAll; ++i)
    FormStorage().SetStoredValue("ColumnPlace" + std::to_string(i), header->visualIndex(i));
  TxForm::hideEvent(Event);
}

std::string TGrfInfoDlg::LayerDatabase() const {
  Ref<IAsc> asc = TablesASC();
  return asc ? asc->GetDbProxy(altGrf) : std::string();
}

bool TGrfInfoDlg::HasRight(const std::string& Path) const {
  Ref<ISysAdminMgr> sys = TablesSysAdmin();
  Ref<IRightsMgr> rights = sys ? sys->Rights() : nullptr;
  return rights && rights->HasRight(Path);
}

std::string TGrfInfoDlg::FocusedName() const {
  if (QTreeWidgetItem* c = FTree->currentItem()) return c->text(colName).toStdString();
  const QList<QTreeWidgetItem*> sel = FTree->selectedItems();
  return sel.isEmpty() ? std::string() : sel.front()->text(colName).toStdString();
}

std::vector<std::string> TGrfInfoDlg::SelectedNames() const { return SelectedTreeRowTexts(FTree, colName); }

// ---- rows ---------------------------------------------------------------------------------------

void TGrfInfoDlg::FillRow(TGrfInfoRow& Row, const Ref<IGrfFile>& File) {
  Row.ObjectCount = 0;
  Row.Levels.clear();
  Row.Kinds = 0;
  Row.Size = 0;
  Row.MinVersion = Row.MaxVersion = TVersion{};
  Ref<IGrfSystemInfo> si = File ? File->SystemInfo() : nullptr;
  if (!si) return;
  Row.ObjectCount = si->GlobalCount();
  Row.Levels = si->IncludedLevels();
  Row.Kinds = si->IncludedKinds();
  Row.MinVersion = si->GlobalMinVersion();
  Row.MaxVersion = si->GlobalMaxVersion();
  if (GrfAdminHooks().TableSize) Row.Size = GrfAdminHooks().TableSize(File->FetchDatabaseName(), Row.Name);
}

void TGrfInfoDlg::ShowRow(QTreeWidgetItem* It, const TGrfInfoRow& Row) {
  const bool wasLoading = FLoading;
  FLoading = true;
  const bool ok = Row.Error.Number == jivNone;
  It->setText(colName, QS(Row.Name));
  It->setForeground(colName, Row.Added ? QBrush(Qt::blue) : QBrush());
  const bool hasPassword = !AdminFilePassword(Row.Name).empty();
  It->setIcon(colPassword, hasPassword ? KeyIcon() : QIcon());
  It->setData(colPassword, Qt::UserRole, hasPassword);
  ShowOpenResult(It, colError, Row.Error.ToString(), ok);
  It->setText(colCount, ok ? QS(FormatNumber(Row.ObjectCount, 0, false)) : QString());
  It->setTextAlignment(colCount, Qt::AlignRight | Qt::AlignVCenter);
  It->setText(colKinds, ok ? QS(GrfInfoKindsText(Row.Kinds)) : QString());
  It->setText(colLevels, ok ? QS(GrfInfoLevelsText(Row.Levels)) : QString());
  It->setText(colSize, QS(GrfInfoSizeText(Row.Size)));
  It->setTextAlignment(colSize, Qt::AlignRight | Qt::AlignVCenter);
  It->setText(colVersion, QS(GrfInfoVersionText(Row)));
  It->setForeground(colVersion,
                    Row.MaxVersion.AsWord() > WrittenVersion.AsWord() ? QBrush(Qt::red) : QBrush());
  FLoading = wasLoading;
}

void TGrfInfoDlg::AddItem(const TGrfInfoRow& Row, bool Checked) {
  const bool wasLoading = FLoading;
  FLoading = true;
  FRows[Row.Name] = Row;
  auto* it = new QTreeWidgetItem(FTree);
  it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
  it->setCheckState(colName, Checked ? Qt::Checked : Qt::Unchecked);
  ShowRow(it, Row);
  FLoading = wasLoading;
}

void TGrfInfoDlg::SortRows() {
  const bool wasLoading = FLoading;
  FLoading = true;
  SortTreeRows(FTree, colName);
  FLoading = wasLoading;
}

void TGrfInfoDlg::LoadFiles() {
  const TCursor oldCursor = ScreenCursor();
  SetScreenCursorValue(crHourGlass);
  struct TRestore {
    TCursor Old;
    ~TRestore() { SetScreenCursorValue(Old); }
  } restore{oldCursor};
  FLoading = true;
  FTree->clear();
  FRows.clear();
  Ref<ILayerGrfCfgEx> cfg = AdminLayerCfg();
  QTreeWidgetItem* focus = nullptr;
  for (int i = 0, n = cfg ? cfg->FileCount() : 0; i < n; ++i) {
    Ref<IGrfFileCfg> f = cfg->GetFileCfg(i);
    if (!f) continue;
    TGrfInfoRow row;
    row.Name = f->TableName();
    Ref<IGrfFile> file = TGrfFile::Open(f->DatabaseName(), row.Name, f->Password(), false, row.Error);
    if (file) FillRow(row, file);
    AddItem(row, cfg->GetFileUse(i));
    if (row.Name == FFocusedTable) focus = FTree->topLevelItem(FTree->topLevelItemCount() - 1);
  }
  if (focus) {
    FTree->setCurrentItem(focus);
    focus->setSelected(true);
  }
  SortRows();
  FLoading = false;
  FTree->setFocus();
}

void TGrfInfoDlg::FocusChanged() {
  if (FLoading) return;
  QTreeWidgetItem* c = FTree->currentItem();
  if (c) {
    FFocusedTable = c->text(colName).toStdString();
    const TGrfInfoRow* row = Row(FFocusedTable);
    if (row && row->Error.Number == jivTblInvalidPassword) {
      std::string password;
      const std::string name = FFocusedTable;
      if (TInputEditDlg::Execute("Zadejte heslo k souboru " + name, "Heslo", 100, password, 0, ipRequired, '*')) {
        Ref<ILayerGrfCfgEx> cfg = AdminLayerCfg();
        if (Ref<IGrfFileCfg> f = cfg ? cfg->GetFileCfg(cfg->GetFileIndex(name)) : nullptr) f->SetPassword(password);
        LoadFiles();
      }
    }
  }
  UpdateControls();
}

void TGrfInfoDlg::ItemChanged(QTreeWidgetItem* It, int Column) {
  if (FLoading || Column != colName || !It) return;
  Ref<ILayerGrfCfgEx> cfg = AdminLayerCfg();
  const int i = cfg ? cfg->GetFileIndex(It->text(colName).toStdString()) : -1;
  if (i >= 0) cfg->SetFileUse(i, It->checkState(colName) == Qt::Checked);
}

void TGrfInfoDlg::SetVisibility(int Mode) {
  Ref<ILayerGrfCfgEx> cfg = AdminLayerCfg();
  if (!cfg) return;
  FLoading = true;
  for (QTreeWidgetItem* it : FTree->selectedItems()) {
    const int i = cfg->GetFileIndex(it->text(colName).toStdString());
    if (i < 0) continue;
    const bool use = Mode == 0 ? !cfg->GetFileUse(i) : Mode == 1;
    cfg->SetFileUse(i, use);
    it->setCheckState(colName, use ? Qt::Checked : Qt::Unchecked);
  }
  FLoading = false;
}

// ---- enabled states -----------------------------------------------------------------------------

void TGrfInfoDlg::UpdateControls() {
  const int rows = FTree->topLevelItemCount();
  const int selected = static_cast<int>(SelectedNames().size());
  auto C = [this](const char* n) { return FCommands.At(n); };
  C("SelectAllMnu")->setEnabled(rows > 0);
  C("InvertAllMnu")->setEnabled(rows > 0);
  for (const char* n : {"ToogleVisibilityMnu", "SetVisibilityMnu", "ClearVisibilityMnu", "A_Remove"})
    C(n)->setEnabled(selected >= 1);
  C("A_Cfg")->setEnabled(selected == 1 && GrfAdminHooks().Editors.count("A_Cfg") > 0);
  C("A_Cfg")->setVisible(GrfAdminHooks().Editors.count("A_Cfg") > 0);

  Ref<IGrfAppInterfaceEx> app = AdminApp();
  const bool databases = app && app->DatabaseCount() >= 1;
  for (const TFileItemRec& f : FileItems) {
    bool visible = !*f.Right || HasRight(GrfFilesRight(f.Right));
    if (std::string(f.Name) == "DbMnu" || std::string(f.Name) == "CodeChangesMnu") visible = visible && databases;
    if (std::string(f.Name) == "CodeChangesMnu") visible = visible && GrfAdminHooks().FileCodeChanges != nullptr;
    QAction* a = C(f.Name);
    a->setVisible(visible);
    a->setEnabled(visible && (f.Need == 0 || (f.Need == 1 ? selected == 1 : selected >= 1)));
  }

  Ref<IAsc> asc = TablesASC();
  const bool synchronization = asc && asc->GetEnabledModule(SynchronizationModule);
  bool anyEditor = false;
  bool access = false, notShared = false;
  std::string name;
  if (selected == 1) {
    name = SelectedNames().front();
    std::string msg;
    Ref<IAscSyncNumbers> sync = GrfSyncNumbers();
    access = !sync || sync->SyncTableAccess(LayerDatabase(), name, false, msg);
    bool exists = false;
    notShared = !sync || (sync->SyncTableExists(LayerDatabase(), name, exists, msg) && !exists);
  }
  for (const TEditorRec& e : Editors) {
    QAction* a = C(e.Name);
    const bool fastDelete = std::string(e.Name) == "FastDeleteMnu";
    bool visible = HasRight(std::string("Tools\\Grf\\ActiveFile\\") + e.Right) &&
                   GrfAdminHooks().Editors.count(e.Name) > 0 && !(fastDelete && synchronization);
    a->setVisible(visible);
    anyEditor = anyEditor || visible;
    bool enabled = visible && selected == 1;
    std::string why;
    if (enabled && fastDelete)
      enabled = notShared && app && app->FileAccessAnyAction(name, dbaDelete, why);
    else if (enabled && e.Tool != fanNone)
      enabled = access && app && app->FileAccessTool(name, e.Tool, why);
    else if (enabled)
      enabled = access;
    a->setEnabled(enabled);
  }
  FEditMenu->setEnabled(anyEditor);
  FStatus->setText(QS(" " + std::to_string(rows) + " souborů"));
}

// ---- commands of the table ----------------------------------------------------------------------

void TGrfInfoDlg::RefreshExecute() {
  Ref<ILayerGrfCfgEx> cfg = AdminLayerCfg();
  Ref<IjivManager> jiv = TablesJIV();
  if (!cfg || !jiv) return;
  FLoading = true;
  struct TEnd {
    TGrfInfoDlg* Dlg;
    ~TEnd() {
      Dlg->SortRows();
      Dlg->FLoading = false;
      Dlg->UpdateControls();
    }
  } end{this};
  // Files whose table no longer exists leave the configuration.
  for (const std::string& n : Names()) {
    const TGrfInfoRow* row = Row(n);
    if (!row || row->Error.Number != jivTblUnknown) continue;
    cfg->FileDelete(n);
    delete Item(n);
    FRows.erase(n);
  }
  const std::string db = LayerDatabase();
  TStringList tables;
  jiv->TableList(jiv->DefaultSession(), db, tables);
  {
    TAdminProgress progress(tables.Count(), "Přenačítám soubory");
    for (int i = 0; i < tables.Count(); ++i) {
      ProgressIncrement(1);
      if (ProgressInterrupted()) break;
      const std::string name = tables[i];
      std::string reason;
      if (cfg->FileExists(name)) continue;
      if (!GrfAdminHooks().ValidName || !GrfAdminHooks().ValidName(name, reason)) continue;
      TJivError error;
      Ref<IGrfFile> file = TGrfFile::Open(db, name, "", false, error);
      if (error.Number == jivTblTestTypeFailed) continue;
      if (error.Number == jivTblInvalidPassword) {
        FAdmin.ProgressLine(dtWRN, name + " - neznámé heslo (připojte ručně)");
        continue;
      }
      if (file) file = nullptr;
      cfg->FileAdd(false, name, "");
      TGrfInfoRow row;
      row.Name = name;
      row.Added = true;
      row.Error = error;
      AddItem(row, false);
    }
  }
  for (const std::string& n : Names()) {
    TGrfInfoRow& row = FRows[n];
    TJivError error;
    Ref<IGrfFile> file = TGrfFile::PublicOpen(ltGrf, db, n, cfg->FilePassword(n), error);
    row.Error = error;
    FillRow(row, file);
    if (QTreeWidgetItem* it = Item(n)) ShowRow(it, row);
  }
}

void TGrfInfoDlg::InsertExecute() {
  Ref<ILayerGrfCfgEx> cfg = AdminLayerCfg();
  Ref<IjivManager> jiv = TablesJIV();
  if (!cfg || !jiv) return;
  std::string db = LayerDatabase(), table, password;
  TjivFileTypes types;
  types.Include(ftGrf);
  if (!TOpenTableDlg::Execute(jiv->DefaultSession(), db, table, password, true, types, true, false)) return;
  if (cfg->FileExists(table)) {
    MessageWarning("Soubor " + table + " je již připojen!");
    return;
  }
  cfg->FileAdd(true, table, password);
  LoadFiles();
  UpdateControls();
}

void TGrfInfoDlg::RemoveExecute() {
  Ref<ILayerGrfCfgEx> cfg = AdminLayerCfg();
  if (!cfg) return;
  for (const std::string& n : SelectedNames()) {
    if (!cfg->FilePassword(n).empty() &&
        !MessageQuestion("Odpojit zaheslovaný soubor " + n +
                         "?<br>Ztráta hesla může vést ke ZTÁTĚ VŠECH DAT v souboru bez možnosti obnovení!"))
      continue;
    cfg->FileDelete(n);
    FLoading = true;
    delete Item(n);
    FRows.erase(n);
    FLoading = false;
  }
  cfg->UpdateActiveFile();
  UpdateControls();
}

std::vector<std::string> TGrfInfoDlg::ReportLines() const {
  std::vector<std::string> r{"<h1>Soubory Mapového podkladu</h1>", "<table>"};
  std::string head = "<tr>";
  for (const char* c : Captions) head += std::string("<th>") + c + "</th>";
  r.push_back(head + "</tr>");
  for (int i = 0; i < FTree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = FTree->topLevelItem(i);
    std::string line = "<tr>";
    for (int c = 0; c < colCountAll; ++c) {
      const std::string text = c == colPassword ? (it->data(colPassword, Qt::UserRole).toBool() ? "*" : "")
                                                : it->text(c).toStdString();
      line += (c == colCount || c == colSize ? "<td align=\"right\">" : "<td>") + text + "</td>";
    }
    r.push_back(line + "</tr>");
  }
  r.push_back("</table>");
  return r;
}

void TGrfInfoDlg::ReportExecute() { FAdmin.ShowReport("Soubory Mapového podkladu", ReportLines()); }

void TGrfInfoDlg::CfgExecute() {
  const std::vector<std::string> sel = SelectedNames();
  auto it = GrfAdminHooks().Editors.find("A_Cfg");
  Ref<ILayerGrfCfgEx> cfg = AdminLayerCfg();
  if (sel.empty() || it == GrfAdminHooks().Editors.end() || !cfg || !cfg->FileExists(sel.front())) return;
  it->second(TJivFullName{LayerDatabase(), sel.front(), cfg->FilePassword(sel.front())});
}

// ---- commands of the files ----------------------------------------------------------------------

void TGrfInfoDlg::CreateExecute() {
  const std::string tpl = FTree->currentItem() ? FTree->currentItem()->text(colName).toStdString() : std::string();
  std::string name, password, repeat;
  bool levels = true, palette = true, linkTable = true, pointDefs = true;
  Ref<IGrfAppInterfaceEx> app = AdminApp();
  const TGrfAppLevelSectionRecs sections = app ? app->LevelSections() : TGrfAppLevelSectionRecs{};
  TInputEditDlg dlg(this);
  dlg.setObjectName("CreateDlg");
  dlg.AddString("Název", 250, name, 56, 0, "", ipRequired);
  dlg.AddString("Heslo", 100, password, 0, '*', "", 0);
  dlg.AddString("Zopakovat", 100, repeat, 0, '*', "", 0);
  std::unique_ptr<bool[]> flags(new bool[sections.size() + 1]());
  if (!tpl.empty()) {
    dlg.AddCheck("Doplnit vrstvy", levels, 0);
    dlg.AddCheck("Doplnit paletu", palette, 0);
    dlg.AddCheck("Doplnit tabulku definičních souborů", linkTable, 0);
    dlg.AddCheck("Doplnit definice bodových objektů", pointDefs, 0);
  } else {
    for (std::size_t i = 0; i < sections.size(); ++i) dlg.AddCheck(sections[i].Name, flags[i], 0);
  }
  if (!dlg.Execute("Vytvořit nový aplikační soubor" + (tpl.empty() ? std::string() : " (podle souboru " + tpl + ")")))
    return;
  if (password != repeat) {
    MessageWarning(RepeatWarning);
    return;
  }
  std::vector<std::string> chosen;
  if (tpl.empty())
    for (std::size_t i = 0; i < sections.size(); ++i)
      if (flags[i]) chosen.push_back(sections[i].Section);
  FAdmin.FileCreate(tpl, name, password, chosen, !tpl.empty() && levels, !tpl.empty() && palette,
                    !tpl.empty() && linkTable, !tpl.empty() && pointDefs);
  FFocusedTable = name;
  LoadFiles();
  UpdateControls();
}

void TGrfInfoDlg::DeleteExecute() {
  const std::string n = FocusedName();
  if (n.empty()) return;
  if (!MessageQuestion("Skutečně odstranit aplikační soubor " + n +
                       "?<Br>Grafické objekty i interní databáze budou ztraceny!"))
    return;
  FAdmin.FileDelete(n);
  LoadFiles();
  UpdateControls();
}

void TGrfInfoDlg::RenameExecute() {
  const std::string n = FocusedName();
  if (n.empty()) return;
  std::string name;
  if (!TInputEditDlg::Execute("Přejmenovat aplikační soubor " + n, "Nový název", 250, name, 56, ipRequired)) return;
  FAdmin.FileRename(n, name);
  Ref<ILayerGrfCfgEx> cfg = AdminLayerCfg();
  if (cfg && cfg->FileExists(name) && !cfg->FileExists(n)) FFocusedTable = name;
  LoadFiles();
  UpdateControls();
}

bool TGrfInfoDlg::AcceptOldPassword(const std::string& Name, std::string& Password) {
  const std::string db = LayerDatabase();
  TJivError error;
  if (TGrfFile::Open(db, Name, Password, false, error)) return true;
  // Files that hold the MD5 digest of their password open with the digest of what was typed.
  const std::string digest = StrToMD5(Password);
  if (TGrfFile::Open(db, Name, digest, false, error)) {
    Password = digest;
    return true;
  }
  MessageJivOpenError("aplikační soubor", db, Name, JivErrorText(error));
  return false;
}

void TGrfInfoDlg::DuplicateExecute() {
  const std::string n = FocusedName();
  if (n.empty()) return;
  std::string name, oldPassword, newPassword, repeat;
  TInputEditDlg dlg(this);
  dlg.setObjectName("DuplicateDlg");
  dlg.AddString("Nový název", 200, name, 250, 0, "", ipRequired);
  dlg.AddString("Staré heslo", 100, oldPassword, 0, '*', "", 0);
  dlg.AddString("Nové heslo", 100, newPassword, 0, '*', "", 0);
  dlg.AddString("Zopakovat", 100, repeat, 0, '*', "", 0);
  if (!dlg.Execute("Zkopírovat aplikační soubor " + n)) return;
  if (!AcceptOldPassword(n, oldPassword)) return;
  if (newPassword != repeat) {
    MessageWarning(RepeatWarning);
    return;
  }
  FAdmin.FileDuplicate(n, oldPassword, name, newPassword);
  LoadFiles();
  UpdateControls();
}

void TGrfInfoDlg::ChangePasswordExecute() {
  const std::string n = FocusedName();
  if (n.empty()) return;
  MapMsgWarning("GrfFilePassword",
                "Zaheslování souboru znemožní jakýkoliv přístup k obsahu souboru bez znalosti hesla<br>Ztráta hesla "
                "vede ke ZTRÁTĚ VŠECH DAT v souboru bez možnosti obnovení!");
  std::string oldPassword, newPassword, repeat;
  TInputEditDlg dlg(this);
  dlg.setObjectName("ChangePasswordDlg");
  dlg.AddString("Staré heslo", 100, oldPassword, 0, '*', "", 0);
  dlg.AddString("Nové heslo", 100, newPassword, 0, '*', "", 0);
  dlg.AddString("Zopakovat", 100, repeat, 0, '*', "", 0);
  if (!dlg.Execute("Změnit heslo souboru " + n)) return;
  if (!AcceptOldPassword(n, oldPassword)) return;
  if (newPassword != repeat) {
    MessageWarning(RepeatWarning);
    return;
  }
  FAdmin.FileChangePassword(n, oldPassword, newPassword);
  LoadFiles();
  UpdateControls();
}

void TGrfInfoDlg::AdoptExecute() {
  const std::string n = FocusedName();
  if (n.empty() || !MessageQuestion("Změnit aplikaci a vlastníka souboru " + n + "?")) return;
  FAdmin.FileAdopt(n);
  LoadFiles();
  UpdateControls();
}

void TGrfInfoDlg::PackExecute() {
  const std::string n = FocusedName();
  if (n.empty() || SelectedNames().empty()) return;
  if (!MessageQuestion("Stlačit volné místo v souboru " + n + "?<br>(musí být exkluzivní přístup)")) return;
  FAdmin.FilePack(n);
  LoadFiles();
  UpdateControls();
}

void TGrfInfoDlg::DbExecute() {
  const std::vector<std::string> sel = SelectedNames();
  if (sel.empty()) return;
  bool create = false, restructure = false;
  TInputEditDlg dlg(this);
  dlg.setObjectName("DbDlg");
  dlg.AddCheck("Založit neexistující", create, 0);
  dlg.AddCheck("Restrukturalizovat", restructure, 0);
  if (!dlg.Execute("Správa interních databází (" + std::to_string(sel.size()) + ")")) return;
  Ref<IGrfAppInterfaceEx> app = AdminApp();
  {
    TAdminProgress progress(static_cast<int>(sel.size()), "Primární databáze");
    for (const std::string& n : sel) {
      FAdmin.ProgressLine(dtINF, n);
      try {
        FAdmin.FilePrimaryDb(n, create, restructure);
        if (app) app->ManageApplicationDb(n, create, restructure);
      } catch (const std::exception& e) {
        FAdmin.ProgressLine(dtERR, e.what());
      }
      ProgressIncrement(1);
      if (ProgressInterrupted()) break;
    }
  }
  LoadFiles();
  UpdateControls();
}

void TGrfInfoDlg::CodeChangesExecute() {
  const std::vector<std::string> sel = SelectedNames();
  if (!sel.empty() && GrfAdminHooks().FileCodeChanges) GrfAdminHooks().FileCodeChanges(sel.front());
}

void TGrfInfoDlg::RenewInfoExecute() {
  const std::string n = FocusedName();
  if (n.empty()) return;
  // The file lies in the layer's database whether or not the layer has an active file.
  const std::string db = LayerDatabase();
  TJivError error;
  Ref<IGrfFile> file = TGrfFile::Open(db, n, AdminFilePassword(n), false, error);
  if (!file) {
    MessageJivOpenError("Grafického souboru", db, n, JivErrorText(error));
    return;
  }
  file->CalcSystemInfo();
  TGrfInfoRow& row = FRows[n];
  row.Name = n;
  row.Error = TJivError{};
  FillRow(row, file);
  if (QTreeWidgetItem* it = Item(n)) ShowRow(it, row);
  Ref<ILayerGrfCfgEx> cfg = AdminLayerCfg();
  if (Ref<IGrfFile> cache = cfg ? cfg->GetFileReadCache(cfg->GetFileIndex(n)) : nullptr) cache->LoadSystemInfo();
  UpdateControls();
}

void TGrfInfoDlg::InfoExecute() {
  const std::vector<std::string> sel = SelectedNames();
  if (!sel.empty()) FAdmin.FileInfo(sel.front());
}

void TGrfInfoDlg::EditorExecute(const std::string& Item) {
  const TEditorRec* e = nullptr;
  for (const TEditorRec& r : Editors)
    if (Item == r.Name) e = &r;
  const std::vector<std::string> sel = SelectedNames();
  if (!e || sel.empty()) return;
  const std::string n = sel.front();
  if (!HasRight(std::string("Tools\\Grf\\ActiveFile\\") + e->Right)) {
    MessageWarning(e->Refusal);
    return;
  }
  if (e->Tool != fanNone) {
    Ref<IGrfAppInterfaceEx> app = AdminApp();
    std::string why;
    if (!app || !app->FileAccessTool(n, e->Tool, why)) {
      MessageWarning(why);
      return;
    }
  }
  auto it = GrfAdminHooks().Editors.find(Item);
  if (it == GrfAdminHooks().Editors.end() || !it->second) return;
  // Every editor works in the layer's database, also without an active file.
  const bool confirmed = it->second(TJivFullName{LayerDatabase(), n, AdminFilePassword(n)});
  if (confirmed && Item == "LevelsMnu")
    if (Ref<ILayerGrfCfgEx> cfg = AdminLayerCfg())
      if (Ref<IGrfFileCfg> active = cfg->ActiveFileCfg()) active->Update();
}

}  // namespace korvi
