#include "layers/thematic/raster/Dlg_RasFiles.h"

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
#include "base/R_CoordText.h"
#include "base/R_GlobalFlags.h"
#include "config/Ed_CfgDlg.h"
#include "config/Ed_InputEdit.h"
#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "config/Tw_LayerDisplay.h"
#include "dbaccess/tables/F_OpenTableDlg.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "objects/I_ObjServices.h"
#include "shell/gui/MapMenu.h"
#include "shell/startup/MapInterface.h"
#include "ui/R_Cursor.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"
#include "ui/T_DlgCommands.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

namespace {

QString RasQS(const std::string& S) { return QString::fromStdString(S); }

enum TRasColumn { rcName, rcPassword, rcConnection, rcResolution, rcSize, rcExtent, rcColumnCount };
const char* const RasCaptions[rcColumnCount] = {"Soubor", "Heslo sdílení", "Připojení", "Rozlišení", "Velikost", "Meze"};
const int RasWidths[rcColumnCount] = {170, 30, 120, 60, 100, 400};

QIcon RasKeyIcon() {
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

bool HasRasRight() {
  Ref<ISysAdminMgr> sys = TablesSysAdmin();
  Ref<IRightsMgr> rights = sys ? sys->Rights() : nullptr;
  return rights && rights->HasRight(RasTableRight);
}

}  // namespace

TRasFilesHooks& RasFilesHooks() {
  static TRasFilesHooks hooks;
  return hooks;
}

std::string RasFileSizeText(std::int64_t Size) {
  const double s = static_cast<double>(Size);
  if (Size < 1000000) return FormatNumber(s / 1024, 1, true) + " kB";
  if (Size < 1000000000) return FormatNumber(s / 1024 / 1024, 1, true) + " MB";
  return FormatNumber(s / 1024 / 1024 / 1024, 1, true) + " GB";
}

// ---- the dialog ---------------------------------------------------------------------------------

bool TRasFilesDlg::Execute(const Ref<TLayerRasCfg>& Cfg) {
  if (!HasRasRight()) {
    MessageWarning("Nemáte oprávnění editovat tabulku připojených rastrových snímků!");
    return false;
  }
  if (!Cfg) return false;
  TRasFilesDlg dlg(MainForm(), Cfg);
  dlg.ShowModalEx();
  return true;
}

TRasFilesDlg::TRasFilesDlg(QWidget* Owner, const Ref<TLayerRasCfg>& Cfg) : TxForm(Owner), FCfg(Cfg), FCommands(this) {
  setObjectName("RasFilesDlg");
  FormStorage().SetSection("TRasFilesDlg");
  setWindowTitle(RasQS("Tabulka připojených souborů rastrových snímků"));
  resize(960, 400);
  auto* layout = new QVBoxLayout(this);
  FMenu = new QMenuBar(this);
  layout->setMenuBar(FMenu);

  FCommands.AddFileTableCommands(this, {[this] { RefreshExecute(); }, [this] { InsertExecute(); }, [this] { RemoveExecute(); },
                                         [this] { ReportExecute(); }, [this] { CfgExecute(); }});
  // Made before the selection commands, which work on its rows.
  FTree = new QTreeWidget(this);
  FCommands.AddSelectionCommands(FTree, [this] { UpdateActions(); });
  FCommands.AddVisibilityCommands([this](int Mode) { SetVisibility(Mode); });

  QMenu* table = FMenu->addMenu(RasQS("Tabulka"));
  for (const char* n : {"A_Refresh", "A_Insert", "A_Remove", "A_Report", "A_Cfg", "A_Close"}) table->addAction(FCommands.At(n));

  auto* body = new QHBoxLayout();
  FTree->setObjectName("Tree");
  FTree->setColumnCount(rcColumnCount);
  QStringList headers;
  for (const char* c : RasCaptions) headers << RasQS(c);
  FTree->setHeaderLabels(headers);
  // Each column at least as wide as its caption, and the resolution as its usual text: the
  // narrow widths of the password mark and the resolution would cut both.
  const QFontMetrics fm(FTree->font());
  for (int i = 0; i < rcColumnCount; ++i) {
    int w = std::max(RasWidths[i], fm.horizontalAdvance(RasQS(RasCaptions[i])) + 16);
    if (i == rcResolution) w = std::max(w, fm.horizontalAdvance(RasQS("10 000,000 m/px")) + 12);
    FTree->setColumnWidth(i, w);
  }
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
    if (!FLoading) UpdateActions();
  });
  connect(FTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* I, int Col) { ItemChanged(I, Col); });
  connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this] { CfgExecute(); });
  body->addWidget(FTree, 1);
  body->addLayout(FCommands.ButtonColumn({"A_Refresh", "A_Insert", "A_Remove", "A_Report", "A_Cfg", "A_Close"}, false));
  layout->addLayout(body, 1);
  FStatus = new QLabel(this);
  FStatus->setObjectName("Status");
  layout->addWidget(FStatus);

  FillTree();
  UpdateActions();
}

TRasFilesDlg::~TRasFilesDlg() = default;

QAction* TRasFilesDlg::Command(const std::string& Name) const { return FCommands.Find(Name); }

const TRasFileRow* TRasFilesDlg::Row(const std::string& Name) const {
  auto it = FRows.find(Name);
  return it == FRows.end() ? nullptr : &it->second;
}

QTreeWidgetItem* TRasFilesDlg::Item(const std::string& Name) const { return FindTreeRow(FTree, rcName, Name); }

std::vector<std::string> TRasFilesDlg::Names() const { return TreeRowTexts(FTree, rcName); }

std::vector<std::string> TRasFilesDlg::SelectedNames() const { return SelectedTreeRowTexts(FTree, rcName); }

void TRasFilesDlg::showEvent(QShowEvent* Event) {
  TxForm::showEvent(Event);
  if (FShown) return;
  FShown = true;
  RestoreColumnWidths(FormStorage(), FTree);
  FTree->setFocus();
}

void TRasFilesDlg::hideEvent(QHideEvent* Event) {
  StoreColumnWidths(FormStorage(), FTree);
  TxForm::hideEvent(Event);
}

// ---- rows ---------------------------------------------------------------------------------------

void TRasFilesDlg::OpenRow(TRasFileRow& Row, const std::string& Password) {
  Row.PixelSize = 0;
  Row.Size = 0;
  Row.Rect = TMapRectF{};
  const std::string db = FCfg->DatabaseName();
  Ref<IRasFile> f = TRasFile::Open(TJivFullName::Make(db, Row.Name, Password), Row.Error, false);
  if (!f) return;
  Row.PixelSize = f->PixelSize();
  Row.Rect = f->Rect();
  if (RasFilesHooks().TableSize) Row.Size = RasFilesHooks().TableSize(db, Row.Name);
}

void TRasFilesDlg::ShowRow(QTreeWidgetItem* It, const TRasFileRow& Row) {
  const bool wasLoading = FLoading;
  FLoading = true;
  const bool ok = Row.Error.Number == jivNone;
  It->setText(rcName, RasQS(Row.Name));
  It->setForeground(rcName, Row.Added ? QBrush(Qt::blue) : QBrush());
  const bool hasPassword = !FCfg->FilePassword(Row.Name).empty();
  It->setIcon(rcPassword, hasPassword ? RasKeyIcon() : QIcon());
  It->setData(rcPassword, Qt::UserRole, hasPassword);
  ShowOpenResult(It, rcConnection, Row.Error.ToString(), ok);
  It->setText(rcResolution, ok ? RasQS(FormatNumber(Row.PixelSize, 3, true) + " m/px") : QString());
  It->setTextAlignment(rcResolution, Qt::AlignRight | Qt::AlignVCenter);
  It->setText(rcSize, ok ? RasQS(RasFileSizeText(Row.Size)) : QString());
  It->setText(rcExtent, ok ? RasQS(AbscissaToStr(TAbscissa{Row.Rect.P1, Row.Rect.P2}, ObjCoordFormat())) : QString());
  FLoading = wasLoading;
}

void TRasFilesDlg::AddItem(const TRasFileRow& Row, bool Checked) {
  const bool wasLoading = FLoading;
  FLoading = true;
  FRows[Row.Name] = Row;
  auto* it = new QTreeWidgetItem(FTree);
  it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
  it->setCheckState(rcName, Checked ? Qt::Checked : Qt::Unchecked);
  ShowRow(it, Row);
  FLoading = wasLoading;
}

void TRasFilesDlg::SortRows() {
  const bool wasLoading = FLoading;
  FLoading = true;
  SortTreeRows(FTree, rcName);
  FLoading = wasLoading;
}

void TRasFilesDlg::FillTree() {
  FLoading = true;
  FTree->clear();
  FRows.clear();
  QTreeWidgetItem* focus = nullptr;
  for (int i = 0; i < FCfg->FileCount(); ++i) {
    Ref<IRasFileCfg> f = FCfg->GetFileCfg(i);
    if (!f) continue;
    TRasFileRow row;
    row.Name = f->Table().TableName;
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

void TRasFilesDlg::FocusChanged() {
  if (FLoading) return;
  if (QTreeWidgetItem* c = FTree->currentItem()) {
    FFocusedTable = c->text(rcName).toStdString();
    const TRasFileRow* row = Row(FFocusedTable);
    if (row && row->Error.Number == jivTblInvalidPassword) {
      const std::string name = FFocusedTable;
      std::string password;
      if (TInputEditDlg::Execute("Zadejte heslo k souboru " + name, "Heslo", 100, password, 0, 0, '*')) {
        if (Ref<IRasFileCfg> f = FCfg->GetFileCfg(FCfg->GetFileIndex(name))) f->SetPassword(password);
        FillTree();
      }
    }
  }
  UpdateActions();
}

void TRasFilesDlg::ItemChanged(QTreeWidgetItem* It, int Column) {
  if (FLoading || Column != rcName || !It) return;
  const int i = FCfg->GetFileIndex(It->text(rcName).toStdString());
  if (i >= 0) FCfg->SetFileUse(i, It->checkState(rcName) == Qt::Checked);
}

void TRasFilesDlg::SetVisibility(int Mode) {
  FLoading = true;
  for (QTreeWidgetItem* it : FTree->selectedItems()) {
    const int i = FCfg->GetFileIndex(it->text(rcName).toStdString());
    if (i < 0) continue;
    const bool use = Mode == 0 ? !FCfg->GetFileUse(i) : Mode == 1;
    FCfg->SetFileUse(i, use);
    it->setCheckState(rcName, use ? Qt::Checked : Qt::Unchecked);
  }
  FLoading = false;
}

void TRasFilesDlg::UpdateActions() {
  const int rows = FTree->topLevelItemCount();
  const int selected = static_cast<int>(SelectedNames().size());
  FCommands.At("A_Remove")->setEnabled(selected >= 1);
  FCommands.At("A_Cfg")->setEnabled(selected == 1);
  for (const char* n : {"ToogleVisibilityMnu", "SetVisibilityMnu", "ClearVisibilityMnu"})
    FCommands.At(n)->setEnabled(selected >= 1);
  FStatus->setText(RasQS(" " + std::to_string(rows) + " souborů"));
}

// ---- commands -----------------------------------------------------------------------------------

void TRasFilesDlg::RefreshExecute() {
  Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return;
  FLoading = true;
  struct TEnd {
    TRasFilesDlg* Dlg;
    ~TEnd() {
      Dlg->SortRows();
      Dlg->FLoading = false;
      Dlg->UpdateActions();
    }
  } end{this};
  for (const std::string& n : Names()) {
    const TRasFileRow* row = Row(n);
    if (!row || row->Error.Number != jivTblUnknown) continue;
    FCfg->FileDelete(n);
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
    if (FCfg->FileExists(name)) continue;
    TJivError error;
    Ref<IRasFile> file = TRasFile::Open(TJivFullName::Make(db, name, ""), error, false);
    if (error.Number == jivTblTestTypeFailed || error.Number == jivTblUnknown) continue;
    if (error.Number == jivTblInvalidPassword) {
      unknownPassword.push_back(name + " - neznámé heslo (připojte ručně)");
      continue;
    }
    // Anything else that is not a raster table (its record or fields differ) is left out too.
    if (!file) continue;
    file = nullptr;
    FCfg->FileAdd(false, name, "");
    TRasFileRow row;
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
    TRasFileRow& row = FRows[n];
    OpenRow(row, FCfg->FilePassword(n));
    if (QTreeWidgetItem* it = Item(n)) ShowRow(it, row);
  }
}

void TRasFilesDlg::InsertExecute() {
  Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return;
  std::string db = FCfg->DatabaseName(), table, password;
  TjivFileTypes types;
  types.Include(ftRas);
  if (!TOpenTableDlg::Execute(jiv->DefaultSession(), db, table, password, true, types, true, false)) return;
  if (FCfg->FileExists(table)) {
    MessageWarning("Soubor " + table + " je již připojen!");
    return;
  }
  FCfg->FileAdd(true, table, password);
  FFocusedTable = table;
  FillTree();
  UpdateActions();
}

void TRasFilesDlg::RemoveExecute() {
  FLoading = true;
  for (const std::string& n : SelectedNames()) {
    FCfg->FileDelete(n);
    delete Item(n);
    FRows.erase(n);
  }
  FLoading = false;
  UpdateActions();
}

std::vector<std::string> TRasFilesDlg::ReportLines() const {
  std::vector<std::string> r{"<h1>Rastrové snímky</h1>", "<table>"};
  std::string head = "<tr>";
  for (const char* c : RasCaptions) head += std::string("<th>") + c + "</th>";
  r.push_back(head + "</tr>");
  for (int i = 0; i < FTree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = FTree->topLevelItem(i);
    std::string line = "<tr>";
    for (int c = 0; c < rcColumnCount; ++c) {
      const std::string text = c == rcPassword ? (it->data(rcPassword, Qt::UserRole).toBool() ? "*" : "")
                                               : it->text(c).toStdString();
      line += (c == rcResolution || c == rcSize ? "<td align=\"right\">" : "<td>") + QString(RasQS(text)).toHtmlEscaped().toStdString() + "</td>";
    }
    r.push_back(line + "</tr>");
  }
  r.push_back("</table>");
  return r;
}

void TRasFilesDlg::ReportExecute() {
  THtmlReport report("Rastrové snímky");
  for (const std::string& l : ReportLines()) report.Add(l);
  report.Show();
}

void TRasFilesDlg::CfgExecute() {
  const std::vector<std::string> sel = SelectedNames();
  if (sel.size() != 1) return;
  const int i = FCfg->GetFileIndex(sel.front());
  Ref<IRasFileCfg> f = FCfg->GetFileCfg(i);
  if (!f) return;
  Ref<IMapCfgStore> store = NewMapCfgStorage();
  f->SaveConfiguration(*store, "RasFile");
  Ref<ICfgReg> reg = MakeRef<TCfgReg>(store);
  f->RegisterConfiguration(reg, "RasFile", "Soubor " + sel.front());
  if (!TUniCfgDlg::Execute("Nastavení souboru", reg->RegFrames(), store)) return;
  f->LoadConfiguration(*store, "RasFile");
}

// ---- the action module --------------------------------------------------------------------------

TLayerRasActions::TLayerRasActions(QObject* Owner, TMapGUI* GUI, const Ref<TLayerRAS>& Layer)
    : TMapActionModule(Owner), FGUI(GUI), FLayer(Layer.get()) {
  setObjectName(QString::fromLatin1(StaticClassName));
  A_RasTable = AddAction("A_RasTable", "Rastrové snímky ...", 204);
  A_RasTable->setToolTip(RasQS("Tabulka připojených referenčních souborů"));
  A_RasTable->setStatusTip(A_RasTable->toolTip());
  A_RasTable->setProperty("Category", RasQS("Nástroje"));
  connect(A_RasTable, &QAction::triggered, this, [this] { RasTableExecute(); });
}

void TLayerRasActions::Activate() {
  TTbMainMenu* menu = FGUI ? FGUI->MainMenuBar() : nullptr;
  Ref<TMapMenuItem> tools = menu ? menu->GetItem("ToolsMnu") : nullptr;
  if (!tools) return;
  // Last in the menu, in its own group: the commands of the modules activated before keep their
  // places.
  tools->Add(mikSeparator, "", -1);
  tools->Add(mikItem, "RasTable", -1)->SetAction(A_RasTable);
}

void TLayerRasActions::UpdateActions() { A_RasTable->setEnabled(A_RasTable->isVisible() && !TestGlobalFlag(gfProcessRunning)); }

void TLayerRasActions::RegisterRights(const Ref<IRightsReg>& Rights) {
  if (Rights) Rights->RegisterRight(RasTableRight, "Nástroje\\Rastrové snímky\\Tabulka připojených souborů", sgUsers);
}

void TLayerRasActions::RefreshRights(const Ref<IRightsMgr>& Rights) {
  A_RasTable->setVisible(!Rights || Rights->HasRight(RasTableRight));
}

void TLayerRasActions::RasTableExecute() {
  if (!FLayer) return;
  TRasFilesDlg::Execute(FLayer->Cfg());
  if (RasFilesHooks().LayerDisplayChanged) {
    RasFilesHooks().LayerDisplayChanged();
  } else if (Ref<IViewGUI> gui = ViewGUIMgr()) {
    if (auto* w = dynamic_cast<TTwLayerDisplay*>(gui->FindToolWindow(TTwLayerDisplay::StaticClassName))) w->Redefine();
  }
}

void RegisterRasActions(TLayerRAS& Layer) {
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
  if (!gui || gui->Active()) return;
  const auto& names = gui->RegisteredActionModules();
  if (std::find(names.begin(), names.end(), TLayerRasActions::StaticClassName) != names.end()) return;
  TMapGUI* g = gui.get();
  Ref<TLayerRAS> layer(&Layer);
  gui->RegisterActionModule(TLayerRasActions::StaticClassName,
                            [g, layer](QObject* Owner) { return new TLayerRasActions(Owner, g, layer); });
  // The size column asks the application server.
  if (!RasFilesHooks().TableSize)
    RasFilesHooks().TableSize = [](const std::string& Db, const std::string& Table) {
      TAsc* asc = MapAsc();
      return asc ? asc->GetTableSize(Db, Table) : std::int64_t(0);
    };
}

}  // namespace korvi
