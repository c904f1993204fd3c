#include "layers/external/reference/Dlg_RefFiles.h"

#include <QFontMetrics>
#include <QHBoxLayout>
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

#include "base/R_Conv.h"
#include "base/R_GlobalFlags.h"
#include "config/Ed_CfgDlg.h"
#include "config/Ed_InputEdit.h"
#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "config/Tw_LayerDisplay.h"
#include "dbaccess/tables/F_OpenTableDlg.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/GrfSystemInfo.h"
#include "layers/grf/codes/F_ObjPalette.h"
#include "objects/I_ObjServices.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMenu.h"
#include "shell/startup/MapInterface.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

namespace {

QString RefQS(const std::string& S) { return QString::fromStdString(S); }

enum TRefColumn { rfName, rfPassword, rfConnection, rfCount, rfKinds, rfLevels, rfSize, rfVersion, rfColumnCount };
const char* const RefCaptions[rfColumnCount] = {"Soubor",  "Heslo sdílení", "Připojení", "Objektů",
                                                "Druhy",   "Vrstvy",        "Velikost",  "Verze objektů"};
const int RefWidths[rfColumnCount] = {170, 30, 120, 60, 100, 150, 100, 80};
// The newest object version this program writes: files with newer objects show it in red.
const TVersion RefWrittenVersion = TVersion(static_cast<std::uint16_t>(0x0104));

QIcon RefKeyIcon() {
  static const QIcon icon = [] {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(0x80, 0x60, 0x00), 2));
    g.drawEllipse(QRectF(2, 2, 6, 6));
    g.drawLine(QPointF(7, 7), QPointF(14, 14));
    g.drawLine(QPointF(11, 11), QPointF(13, 9));
    return QIcon(p);
  }();
  return icon;
}

// Past the items added without a position (the menu counts those from 1e6 up).
constexpr double RefToolsMenuPosition = 2e6;

bool RefModuleEnabled(const char* Name) {
  Ref<IAsc> asc = TablesASC();
  return asc && asc->GetEnabledModule(AppModuleOfName(Name));
}

// A graphic file's own name: one the session accepts, without a space and without "_" (the
// tables attached to a graphic file carry its name and "_").
bool RefValidGrfTableName(const std::string& Name) {
  if (Name.empty() || Name.find(' ') != std::string::npos || Name.find('_') != std::string::npos) return false;
  Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivSession> session = jiv ? jiv->SessionOpen(jiv->DefaultSession()) : nullptr;
  return !session || session->ValidTableName(Name);
}

}  // namespace

bool RefHasRight(const std::string& Key) {
  Ref<ISysAdminMgr> sys = TablesSysAdmin();
  Ref<IRightsMgr> rights = sys ? sys->Rights() : nullptr;
  return rights && rights->HasRight(Key);
}

TRefFilesHooks& RefFilesHooks() {
  static TRefFilesHooks hooks;
  return hooks;
}

// ---- the dialog ---------------------------------------------------------------------------------

bool TRefFilesDlg::Execute(const Ref<TLayerRefCfg>& Cfg, TLayerRef* Layer) {
  if (!RefHasRight(RefTableRight)) {
    MessageWarning("Nemáte oprávnění editovat tabulku připojených referenčních souborů!");
    return false;
  }
  if (!Cfg) return false;
  TRefFilesDlg dlg(MainForm(), Cfg);
  dlg.SetLayer(Layer);
  dlg.ShowModalEx();
  return true;
}

TRefFilesDlg::TRefFilesDlg(QWidget* Owner, const Ref<TLayerRefCfg>& Cfg) : TxForm(Owner), FCfg(Cfg), FCommands(this) {
  setObjectName("RefFilesDlg");
  FormStorage().SetSection("TRefFilesDlg");
  setWindowTitle(RefQS("Tabulka připojených referenčních souborů"));
  resize(1040, 400);
  auto* layout = new QVBoxLayout(this);
  FMenu = new QMenuBar(this);
  FMenu->setObjectName("MainMenu");
  layout->setMenuBar(FMenu);

  FCommands.AddFileTableCommands(this, {[this] { RefreshExecute(); }, [this] { InsertExecute(); },
                                        [this] { RemoveExecute(); }, [this] { ReportExecute(); },
                                        [this] { CfgExecute(); }});
  FCommands.At("A_Refresh")->setToolTip(RefQS("Vybudovat tabulku podle přítomných grafických souborů"));
  FCommands.At("A_Remove")->setToolTip(RefQS("Odpojit aplikační soubor z tabulky"));
  FCommands.At("A_Report")->setToolTip(RefQS("Sestava s tabulkou"));
  FCommands.At("A_Cfg")->setToolTip(RefQS("Konfigurovat soubor"));
  FCommands.Add("A_RenewInfo", "Přepočet informací", "Vyvolat přepočet informací o souboru",
                [this] { RenewInfoExecute(); });
  FCommands.Add("A_Palette", "Paleta barev ...", "", [this] { PaletteExecute(); });
  FCommands.Add("A_Delete", "Smazat ...", "", [this] { DeleteExecute(); });
  FCommands.Add("A_ImportShp", "ze souboru formátu Shapefile ...", "", [this] { ImportShpExecute(); });
  FCommands.Add("A_ImportGrf", "ze souboru v interním formátu ...",
                "Importovat ze souboru v interním formátu (jiný program Qeld)", [this] { ImportGrfExecute(); });
  FCommands.Add("A_ImportDgn", "ze souboru formátu DGN ...", "Importovat ze souboru DGN (Microstation CAD drawing file)",
                [this] { ImportDgnExecute(); });
  FCommands.Add("A_FileInfo", "Informace o souboru", "", [this] {
    const std::vector<std::string> sel = SelectedNames();
    if (sel.size() == 1 && FLayer) FLayer->FileInfo(sel.front());
  });
  // Made before the selection commands, which work on its rows.
  FTree = new QTreeWidget(this);
  FCommands.AddSelectionCommands(FTree, [this] { UpdateActionStates(); });
  FCommands.AddVisibilityCommands([this](int Mode) { SetVisibility(Mode); });

  QMenu* table = FMenu->addMenu(RefQS("Tabulka"));
  for (const char* n : {"A_Refresh", "A_Insert", "A_Remove", "A_Report", "A_Cfg"}) table->addAction(FCommands.At(n));
  table->addSeparator();
  table->addAction(FCommands.At("A_Close"));
  FFileMenu = FMenu->addMenu(RefQS("Soubor"));
  FImportMenu = FFileMenu->addMenu(RefQS("Importovat"));
  FImportMenu->addAction(FCommands.At("A_ImportShp"));
  FImportMenu->addAction(FCommands.At("A_ImportGrf"));
  FImportMenu->addAction(FCommands.At("A_ImportDgn"));
  FFileMenu->addAction(FCommands.At("A_Delete"));
  FFileMenu->addSeparator();
  FFileMenu->addAction(FCommands.At("A_RenewInfo"));
  FFileMenu->addAction(FCommands.At("A_FileInfo"));
  FEditMenu = FMenu->addMenu(RefQS("Editovat"));
  FEditMenu->addAction(FCommands.At("A_Palette"));

  auto* body = new QHBoxLayout();
  FTree->setObjectName("Tree");
  FTree->setColumnCount(rfColumnCount);
  QStringList headers;
  for (const char* c : RefCaptions) headers << RefQS(c);
  FTree->setHeaderLabels(headers);
  // Each column at least as wide as its caption.
  const QFontMetrics fm(FTree->font());
  for (int i = 0; i < rfColumnCount; ++i)
    FTree->setColumnWidth(i, std::max(RefWidths[i], fm.horizontalAdvance(RefQS(RefCaptions[i])) + 16));
  SetRowListBehaviour(FTree);
  FTree->setSortingEnabled(false);
  connect(FTree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& P) {
    QMenu popup(this);
    for (const char* n : {"SelectAllMnu", "InvertAllMnu", "ClearAllMnu"}) popup.addAction(FCommands.At(n));
    popup.addSeparator();
    for (const char* n : {"ToogleVisibilityMnu", "SetVisibilityMnu", "ClearVisibilityMnu"})
      popup.addAction(FCommands.At(n));
    popup.exec(FTree->viewport()->mapToGlobal(P));
  });
  connect(FTree, &QTreeWidget::currentItemChanged, this, [this] { FocusChanged(); });
  connect(FTree, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (!FLoading) UpdateActionStates();
  });
  connect(FTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* I, int Col) { ItemChanged(I, Col); });
  connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this] { CfgExecute(); });
  body->addWidget(FTree, 1);
  body->addLayout(FCommands.ButtonColumn({"A_Remove", "A_Close", "A_Insert", "A_Report", "A_Cfg", "A_Refresh"}, false));
  layout->addLayout(body, 1);
  FStatus = new QLabel(this);
  FStatus->setObjectName("Status");
  layout->addWidget(FStatus);

  FillList();
  UpdateActionStates();
}

TRefFilesDlg::~TRefFilesDlg() = default;

QAction* TRefFilesDlg::Command(const std::string& Name) const { return FCommands.Find(Name); }

const TGrfInfoRow* TRefFilesDlg::Row(const std::string& Name) const {
  auto it = FRows.find(Name);
  return it == FRows.end() ? nullptr : &it->second;
}

QTreeWidgetItem* TRefFilesDlg::Item(const std::string& Name) const { return FindTreeRow(FTree, rfName, Name); }

std::vector<std::string> TRefFilesDlg::Names() const { return TreeRowTexts(FTree, rfName); }

std::vector<std::string> TRefFilesDlg::SelectedNames() const { return SelectedTreeRowTexts(FTree, rfName); }

void TRefFilesDlg::showEvent(QShowEvent* Event) {
  TxForm::showEvent(Event);
  if (FShown) return;
  FShown = true;
  RestoreColumnWidths(FormStorage(), FTree);
  FTree->setFocus();
}

void TRefFilesDlg::hideEvent(QHideEvent* Event) {
  StoreColumnWidths(FormStorage(), FTree);
  TxForm::hideEvent(Event);
}

// ---- rows ---------------------------------------------------------------------------------------

void TRefFilesDlg::OpenRow(TGrfInfoRow& Row, const std::string& Password) {
  Row.ObjectCount = 0;
  Row.Levels.clear();
  Row.Kinds = 0;
  Row.Size = 0;
  Row.MinVersion = Row.MaxVersion = TVersion{};
  const std::string db = FCfg->DatabaseName();
  Ref<IGrfFile> f = TGrfFile::PublicOpen(ltRef, db, Row.Name, Password, Row.Error);
  Ref<IGrfSystemInfo> si = f ? f->SystemInfo() : nullptr;
  if (!si) return;
  Row.ObjectCount = si->GlobalCount();
  Row.Levels = si->IncludedLevels();
  Row.Kinds = si->IncludedKinds();
  Row.MinVersion = si->GlobalMinVersion();
  Row.MaxVersion = si->GlobalMaxVersion();
  if (RefFilesHooks().TableSize) Row.Size = RefFilesHooks().TableSize(db, Row.Name);
}

void TRefFilesDlg::ShowRow(QTreeWidgetItem* It, const TGrfInfoRow& Row) {
  const bool wasLoading = FLoading;
  FLoading = true;
  const bool ok = Row.Error.Number == jivNone;
  It->setText(rfName, RefQS(Row.Name));
  It->setForeground(rfName, Row.Added ? QBrush(Qt::blue) : QBrush());
  const bool hasPassword = !FCfg->FilePassword(Row.Name).empty();
  It->setIcon(rfPassword, hasPassword ? RefKeyIcon() : QIcon());
  It->setData(rfPassword, Qt::UserRole, hasPassword);
  ShowOpenResult(It, rfConnection, Row.Error.ToString(), ok);
  It->setText(rfCount, ok ? RefQS(FormatNumber(Row.ObjectCount, 0, false)) : QString());
  It->setTextAlignment(rfCount, Qt::AlignRight | Qt::AlignVCenter);
  It->setText(rfKinds, ok ? RefQS(GrfInfoKindsText(Row.Kinds)) : QString());
  It->setText(rfLevels, ok ? RefQS(GrfInfoLevelsText(Row.Levels)) : QString());
  It->setText(rfSize, ok ? RefQS(GrfInfoSizeText(Row.Size)) : QString());
  It->setTextAlignment(rfSize, Qt::AlignRight | Qt::AlignVCenter);
  It->setText(rfVersion, RefQS(GrfInfoVersionText(Row)));
  It->setForeground(rfVersion, Row.MaxVersion.AsWord() > RefWrittenVersion.AsWord() ? QBrush(Qt::red) : QBrush());
  FLoading = wasLoading;
}

void TRefFilesDlg::AddItem(const TGrfInfoRow& Row, bool Checked) {
  const bool wasLoading = FLoading;
  FLoading = true;
  FRows[Row.Name] = Row;
  auto* it = new QTreeWidgetItem(FTree);
  it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
  it->setCheckState(rfName, Checked ? Qt::Checked : Qt::Unchecked);
  ShowRow(it, Row);
  FLoading = wasLoading;
}

void TRefFilesDlg::SortRows() {
  const bool wasLoading = FLoading;
  FLoading = true;
  SortTreeRows(FTree, rfName);
  FLoading = wasLoading;
}

void TRefFilesDlg::FillList() {
  FLoading = true;
  FTree->clear();
  FRows.clear();
  QTreeWidgetItem* focus = nullptr;
  for (int i = 0; i < FCfg->FileCount(); ++i) {
    Ref<IGrfFileCfg> f = FCfg->GetFileCfg(i);
    if (!f) continue;
    TGrfInfoRow row;
    row.Name = f->TableName();
    OpenRow(row, f->Password());
    AddItem(row, FCfg->GetFileUse(i));
    if (row.Name == FFocusedTable) focus = FTree->topLevelItem(FTree->topLevelItemCount() - 1);
  }
  if (focus) {
    FTree->setCurrentItem(focus);
    focus->setSelected(true);
  }
  SortRows();
  FLoading = false;
}

void TRefFilesDlg::FocusChanged() {
  if (FLoading) return;
  if (QTreeWidgetItem* c = FTree->currentItem()) {
    FFocusedTable = c->text(rfName).toStdString();
    const TGrfInfoRow* row = Row(FFocusedTable);
    if (row && row->Error.Number == jivTblInvalidPassword) {
      const std::string name = FFocusedTable;
      std::string password;
      if (TInputEditDlg::Execute("Zadejte heslo k souboru " + name, "Heslo", 100, password, 0, 0, '*')) {
        // The layer's read handle opens again with it.
        FCfg->SetFilePassword(FCfg->GetFileIndex(name), password);
        FillList();
      }
    }
  }
  UpdateActionStates();
}

void TRefFilesDlg::ItemChanged(QTreeWidgetItem* It, int Column) {
  if (FLoading || Column != rfName || !It) return;
  const int i = FCfg->GetFileIndex(It->text(rfName).toStdString());
  if (i >= 0) FCfg->SetFileUse(i, It->checkState(rfName) == Qt::Checked);
}

void TRefFilesDlg::SetVisibility(int Mode) {
  FLoading = true;
  for (QTreeWidgetItem* it : FTree->selectedItems()) {
    const int i = FCfg->GetFileIndex(it->text(rfName).toStdString());
    if (i < 0) continue;
    const bool use = Mode == 0 ? !FCfg->GetFileUse(i) : Mode == 1;
    FCfg->SetFileUse(i, use);
    it->setCheckState(rfName, use ? Qt::Checked : Qt::Unchecked);
  }
  FLoading = false;
}

void TRefFilesDlg::UpdateActionStates() {
  const int rows = FTree->topLevelItemCount();
  const int selected = static_cast<int>(SelectedNames().size());
  FCommands.At("A_Remove")->setEnabled(selected >= 1);
  FCommands.At("A_Cfg")->setEnabled(selected == 1);
  for (const char* n : {"ToogleVisibilityMnu", "SetVisibilityMnu", "ClearVisibilityMnu"})
    FCommands.At(n)->setEnabled(selected >= 1);
  QAction* renew = FCommands.At("A_RenewInfo");
  renew->setVisible(RefHasRight(RefRenewInfoRight));
  renew->setEnabled(selected == 1);
  QAction* palette = FCommands.At("A_Palette");
  palette->setVisible(RefHasRight(RefPaletteRight));
  palette->setEnabled(selected == 1);
  QAction* info = FCommands.At("A_FileInfo");
  info->setVisible(FLayer != nullptr);
  info->setEnabled(selected == 1);
  QAction* del = FCommands.At("A_Delete");
  del->setVisible(FLayer && RefHasRight(RefDeleteRight));
  del->setEnabled(selected == 1);
  QAction* shp = FCommands.At("A_ImportShp");
  shp->setVisible(FLayer && RefModuleEnabled("ImportShp") && RefHasRight(RefImportShpRight));
  QAction* grf = FCommands.At("A_ImportGrf");
  grf->setVisible(FLayer && RefModuleEnabled("ImportGrf") && RefHasRight(RefImportGrfRight));
  QAction* dgn = FCommands.At("A_ImportDgn");
  dgn->setVisible(FLayer && RefModuleEnabled("ImportDgn") && RefHasRight(RefImportDgnRight));
  const bool imports = shp->isVisible() || grf->isVisible() || dgn->isVisible();
  FImportMenu->menuAction()->setVisible(imports);
  FFileMenu->menuAction()->setEnabled(renew->isVisible() || del->isVisible() || info->isVisible() || imports);
  FEditMenu->menuAction()->setEnabled(palette->isVisible());
  FStatus->setText(RefQS(" " + std::to_string(rows) + " souborů"));
}

// ---- commands -----------------------------------------------------------------------------------

void TRefFilesDlg::RefreshExecute() {
  Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return;
  FLoading = true;
  struct TEnd {
    TRefFilesDlg* Dlg;
    ~TEnd() {
      Dlg->SortRows();
      Dlg->FLoading = false;
      Dlg->UpdateActionStates();
    }
  } end{this};
  // Files whose tables were deleted outside the program leave the list; files that fail for
  // another reason stay, with their error.
  for (const std::string& n : Names()) {
    const TGrfInfoRow* row = Row(n);
    if (!row || row->Error.Number != jivTblUnknown) continue;
    FCfg->FileDelete(FCfg->GetFileIndex(n));
    delete Item(n);
    FRows.erase(n);
  }
  const std::string db = FCfg->DatabaseName();
  TStringList tables;
  jiv->TableList(jiv->DefaultSession(), db, tables);
  std::vector<std::string> unknownPassword;
  ProgressStart(pmProgress, tables.Count(), "Přenačítám soubory", "Chcete skutečně přerušit průběh?");
  for (int i = 0; i < tables.Count(); ++i) {
    ProgressIncrement(1);
    if (ProgressInterrupted()) break;
    const std::string name = tables[i];
    if (FCfg->GetFileIndex(name) >= 0 || !RefValidGrfTableName(name)) continue;
    TJivError error;
    Ref<IGrfFile> file = TGrfFile::PublicOpen(ltRef, db, name, "", error);
    if (error.Number == jivTblTestTypeFailed) continue;
    if (error.Number == jivTblInvalidPassword) {
      unknownPassword.push_back(name + " - neznámé heslo (připojte ručně)");
      continue;
    }
    file = nullptr;
    FCfg->FileAdd(false, name, "");
    TGrfInfoRow row;
    row.Name = name;
    row.Added = true;
    row.Error = error;
    AddItem(row, false);
  }
  ProgressDone();
  // One box for every table that asks for a password: the user attaches those by hand.
  if (!unknownPassword.empty()) {
    std::string text;
    for (const std::string& line : unknownPassword) text += (text.empty() ? "" : "<br>") + line;
    MessageWarning(text);
  }
  for (const std::string& n : Names()) {
    TGrfInfoRow& row = FRows[n];
    OpenRow(row, FCfg->FilePassword(n));
    if (QTreeWidgetItem* it = Item(n)) ShowRow(it, row);
  }
}

void TRefFilesDlg::InsertExecute() {
  Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return;
  std::string db = FCfg->DatabaseName(), table, password;
  TjivFileTypes types;
  types.Include(ftGrf);
  if (!TOpenTableDlg::Execute(jiv->DefaultSession(), db, table, password, true, types, true, false)) return;
  if (FCfg->GetFileIndex(table) >= 0) {
    MessageWarning("Soubor " + table + " je již připojen!");
    return;
  }
  FCfg->FileAdd(true, table, password);
  FFocusedTable = table;
  FillList();
  UpdateActionStates();
}

void TRefFilesDlg::RemoveExecute() {
  FLoading = true;
  for (const std::string& n : SelectedNames()) {
    FCfg->FileDelete(FCfg->GetFileIndex(n));
    delete Item(n);
    FRows.erase(n);
  }
  FLoading = false;
  UpdateActionStates();
}

std::vector<std::string> TRefFilesDlg::ReportLines() const {
  std::vector<std::string> r{"<h1>Referenční soubory</h1>", "<table>"};
  std::string head = "<tr>";
  for (const char* c : RefCaptions) head += std::string("<th>") + c + "</th>";
  r.push_back(head + "</tr>");
  for (int i = 0; i < FTree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = FTree->topLevelItem(i);
    std::string line = "<tr>";
    for (int c = 0; c < rfColumnCount; ++c) {
      const std::string text = c == rfPassword ? (it->data(rfPassword, Qt::UserRole).toBool() ? "*" : "")
                                               : it->text(c).toStdString();
      line += (c == rfCount || c == rfSize ? "<td align=\"right\">" : "<td>") +
              RefQS(text).toHtmlEscaped().toStdString() + "</td>";
    }
    r.push_back(line + "</tr>");
  }
  r.push_back("</table>");
  return r;
}

void TRefFilesDlg::ReportExecute() {
  THtmlReport report("Referenční soubory");
  for (const std::string& l : ReportLines()) report.Add(l);
  report.Show();
}

void TRefFilesDlg::CfgExecute() {
  const std::vector<std::string> sel = SelectedNames();
  if (sel.empty()) return;
  Ref<IGrfFileCfg> f = FCfg->GetFileCfg(FCfg->GetFileIndex(sel.front()));
  if (!f) return;
  Ref<IMapCfgStore> store = NewMapCfgStorage();
  f->SaveConfiguration(*store, "RefFile");
  Ref<ICfgReg> reg = MakeRef<TCfgReg>(store);
  f->RegisterConfiguration(reg, "RefFile", "Soubor " + sel.front());
  if (!TUniCfgDlg::Execute("Nastavení souboru", reg->RegFrames(), store)) return;
  f->LoadConfiguration(*store, "RefFile");
}

void TRefFilesDlg::RenewInfoExecute() {
  const std::vector<std::string> sel = SelectedNames();
  if (sel.size() != 1) return;
  const std::string name = sel.front();
  const std::string db = FCfg->DatabaseName();
  TJivError error;
  Ref<IGrfFile> file = TGrfFile::PublicOpen(ltRef, db, name, FCfg->FilePassword(name), error);
  if (!file) {
    MessageJivOpenError("Grafického souboru", db, name, JivErrorText(error));
    return;
  }
  file->CalcSystemInfo();
  file = nullptr;
  if (Ref<IGrfFile> cache = FCfg->GetFileReadCache(FCfg->GetFileIndex(name))) cache->LoadSystemInfo();
  TGrfInfoRow& row = FRows[name];
  OpenRow(row, FCfg->FilePassword(name));
  if (QTreeWidgetItem* it = Item(name)) ShowRow(it, row);
  UpdateActionStates();
}

void TRefFilesDlg::DeleteExecute() {
  const std::vector<std::string> sel = SelectedNames();
  if (sel.size() != 1 || !FLayer) return;
  // The layer asks, listing the tables that go with the file, and reports its own failures.
  FLayer->FileDelete(sel.front());
  FillList();
  UpdateActionStates();
}

void TRefFilesDlg::ImportShpExecute() {
  if (!FLayer) return;
  // A finished import may have made or attached a file: the list shows it.
  if (FLayer->ImportFromShp()) FillList();
  UpdateActionStates();
}

void TRefFilesDlg::ImportGrfExecute() {
  if (!FLayer) return;
  if (FLayer->ImportFromGrf()) FillList();
  UpdateActionStates();
}

void TRefFilesDlg::ImportDgnExecute() {
  if (!FLayer) return;
  if (FLayer->ImportFromDGN()) FillList();
  UpdateActionStates();
}

void TRefFilesDlg::PaletteExecute() {
  const std::vector<std::string> sel = SelectedNames();
  if (sel.size() != 1) return;
  if (!RefHasRight(RefPaletteRight)) {
    MessageWarning("Nemáte oprávnění k editaci palety");
    return;
  }
  TfrmObjPalette::Execute(ltRef, FCfg->DatabaseName(), FCfg->FilePassword(sel.front()), sel.front());
}

// ---- the action module --------------------------------------------------------------------------

TLayerRefActions::TLayerRefActions(QObject* Owner, TMapGUI* GUI, const Ref<TLayerRef>& Layer)
    : TMapActionModule(Owner), FGUI(GUI), FLayer(Layer.get()) {
  setObjectName(QString::fromLatin1(StaticClassName));
  A_RefTable = AddAction("A_RefTable", "Referenční soubory ...", 204);
  A_RefTable->setToolTip(RefQS("Tabulka připojených referenčních souborů"));
  A_RefTable->setStatusTip(A_RefTable->toolTip());
  A_RefTable->setProperty("Category", RefQS("Nástroje"));
  connect(A_RefTable, &QAction::triggered, this, [this] { RefTableExecute(); });
}

void TLayerRefActions::Activate() {
  TTbMainMenu* menu = FGUI ? FGUI->MainMenuBar() : nullptr;
  Ref<TMapMenuItem> tools = menu ? menu->GetItem("ToolsMnu") : nullptr;
  if (!tools) return;
  // Last in the menu, in its own group, whatever order the layers' modules activate in: the
  // menu puts positioned items past every item added without a position, so the commands of the
  // other modules keep their places.
  tools->Add(mikSeparator, "", RefToolsMenuPosition);
  tools->Add(mikItem, "RefTable", RefToolsMenuPosition + 1)->SetAction(A_RefTable);
  UpdateLocalizationActions(false);
}

void TLayerRefActions::UpdateLocalizationActions(bool Build) {
  TTbMainMenu* menu = FGUI ? FGUI->MainMenuBar() : nullptr;
  Ref<TMapMenuItem> loc = menu ? menu->GetItem("LocalizationMnu") : nullptr;
  if (!loc || !FLayer) return;
  // The localisation's module, activated before the layers' ones, gives every layer with a
  // browser its item in its place; the layer's own item there becomes the submenu of its files
  // (one command of the layer's browser cannot know which file to list).
  Ref<TMapMenuItem> ref = loc->GetItem("REF");
  if (!ref) ref = loc->Add(mikItem, "REF", -1);
  ref->Clear();
  ref->SetAction(nullptr);
  ref->SetCaption(LayerTypeName(ltRef, true));
  // The commands are kept once made and given the files anew: the program's lists of actions
  // may hold them, so none is deleted while the module lives.
  std::size_t used = 0;
  for (const auto& [caption, index] : FLayer->LocalizationItems()) {
    if (used == FLocActions.size()) {
      auto* a = new QAction(this);
      a->setObjectName(RefQS("A_RefLocalize_" + std::to_string(used)));
      TLayerRef* layer = FLayer;
      connect(a, &QAction::triggered, this, [layer, a] { layer->BrowseFile(a->data().toInt()); });
      FLocActions.push_back(a);
    }
    QAction* a = FLocActions[used++];
    a->setText(RefQS(caption));
    a->setData(index);
    a->setVisible(true);
    ref->Add(mikItem, a->objectName().toStdString(), -1)->SetAction(a);
  }
  for (std::size_t i = used; i < FLocActions.size(); ++i) FLocActions[i]->setVisible(false);
  // With no item the node shows nothing (a node without action and visible children is hidden).
  FLayer->DropStaleSelections();
  // The command that asked may run from a menu of the bar: the bar is rebuilt once it is done.
  if (Build)
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (TTbMainMenu* m = FGUI ? FGUI->MainMenuBar() : nullptr) m->Build();
        },
        Qt::QueuedConnection);
}

void TLayerRefActions::UpdateActions() {
  A_RefTable->setEnabled(A_RefTable->isVisible() && !TestGlobalFlag(gfProcessRunning));
}

void TLayerRefActions::RegisterRights(const Ref<IRightsReg>& Rights) {
  if (!Rights) return;
  const std::string c = "Nástroje\\Referenční soubory\\";
  Rights->RegisterRight(RefTableRight, c + "Tabulka připojených souborů", sgUsers);
  if (RefModuleEnabled("ImportGrf")) Rights->RegisterRight(RefImportGrfRight, c + "Import\\Interní formát", sgUsers);
  if (RefModuleEnabled("ImportDgn")) Rights->RegisterRight(RefImportDgnRight, c + "Import\\DGN", sgUsers);
  if (RefModuleEnabled("ImportShp")) Rights->RegisterRight(RefImportShpRight, c + "Import\\Shapefile", sgUsers);
  Rights->RegisterRight(RefDeleteRight, c + "Smazat soubor", sgUsers);
  Rights->RegisterRight(RefExternalDbRight, c + "Editovat tabulku externích databází", sgAdministrators);
  Rights->RegisterRight(RefPaletteRight, c + "Editovat paletu barev", sgAdministrators);
  Rights->RegisterRight(RefRenewInfoRight, c + "Přepočítat systémovou entitu", sgUsers);
}

void TLayerRefActions::RefreshRights(const Ref<IRightsMgr>& Rights) {
  A_RefTable->setVisible(!Rights || Rights->HasRight(RefTableRight));
}

void TLayerRefActions::RefTableExecute() {
  if (!FLayer) return;
  TRefFilesDlg::Execute(FLayer->Cfg(), FLayer);
  UpdateLocalizationActions(true);
  if (RefFilesHooks().LayerDisplayChanged) {
    RefFilesHooks().LayerDisplayChanged();
  } else if (Ref<IViewGUI> gui = ViewGUIMgr()) {
    if (auto* w = dynamic_cast<TTwLayerDisplay*>(gui->FindToolWindow(TTwLayerDisplay::StaticClassName))) w->Redefine();
  }
  // The map shows what the files' switches now say.
  if (Ref<IViewGUI> gui = ViewGUIMgr())
    if (IMapWindows* windows = gui->MapWindows())
      for (int i = 0; i < windows->Count(); ++i)
        if (IMapWindow* w = windows->Window(i)) w->RedrawMap();
}

void RegisterRefActions(TLayerRef& Layer) {
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
  if (!gui || gui->Active()) return;
  const auto& names = gui->RegisteredActionModules();
  if (std::find(names.begin(), names.end(), TLayerRefActions::StaticClassName) != names.end()) return;
  TMapGUI* g = gui.get();
  Ref<TLayerRef> layer(&Layer);
  gui->RegisterActionModule(TLayerRefActions::StaticClassName,
                            [g, layer](QObject* Owner) { return new TLayerRefActions(Owner, g, layer); });
  // The file information's time stamp and the size column ask the application server.
  if (!RefTableTimeHook())
    RefTableTimeHook() = [](const std::string& Db, const std::string& Table) {
      TAsc* asc = MapAsc();
      return asc ? asc->GetTableTime(Db, Table) : TDateTime(0);
    };
  if (!RefFilesHooks().TableSize)
    RefFilesHooks().TableSize = [](const std::string& Db, const std::string& Table) {
      TAsc* asc = MapAsc();
      return asc ? asc->GetTableSize(Db, Table) : std::int64_t(0);
    };
}

}  // namespace korvi
