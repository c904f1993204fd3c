#include "layers/external/sapfiles/Dlg_SapFiles.h"
#include "layers/external/sapfiles/R_ShareTexts.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>

#include "appserver/client/M_Asc.h"
#include "base/R_Conv.h"
#include "base/R_GlobalFlags.h"
#include "config/Ed_CfgDlg.h"
#include "config/Ed_InputEdit.h"
#include "mapview/MapGUIToolWindow.h"
#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "config/Tw_LayerDisplay.h"
#include "dbaccess/tables/F_OpenTableDlg.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/GrfSystemInfo.h"
#include "layers/grf/admin/Ed_GrfInfoDlg.h"
#include "layers/grf/browser/Br_Grf.h"
#include "objects/I_ObjServices.h"
#include "objects/R_GrfAttr.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/SysUtils.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMenu.h"
#include "shell/startup/MapInterface.h"
#include "ui/R_Msg.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

namespace {

QString SapQS(const std::string& S) { return QString::fromStdString(S); }

enum TSapColumn { scApp, scTable, scPassword, scConnection, scCount, scKinds, scLevels, scSize, scVersion, scColumnCount };
const char* const SapCaptions[scColumnCount] = {"Aplikace", "Soubor",  "Heslo sdílení", "Připojení",    "Objektů",
                                                "Druhy",    "Vrstvy",  "Velikost",      "Verze objektů"};
const int SapWidths[scColumnCount] = {150, 170, 30, 120, 60, 100, 150, 100, 80};
// The newest object version this program writes: files with newer objects show it in red.
const TVersion SapWrittenVersion = TVersion(static_cast<std::uint16_t>(0x0104));
// At the end of "Nástroje", after the shared graphic files' command.
constexpr double SapToolsMenuPosition = 2e6 + 20;
constexpr int SapRowIndexRole = Qt::UserRole + 1;
// The application server keeps an application's vector-layer database under this layer number.
constexpr std::uint8_t SapGrfDbLayer = 5;

QIcon SapLockIcon() {
  static const QIcon icon = [] {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(0x60, 0x60, 0x60), 2));
    g.drawArc(QRectF(4, 1, 8, 9), 0, 180 * 16);
    g.fillRect(QRectF(3, 7, 10, 8), QColor(0xC0, 0x90, 0x00));
    return QIcon(p);
  }();
  return icon;
}

TAsc* SapAsc() { return MapAsc(); }


// The generated items follow the configured control size (in percent of the usual font).
void SetMenuFont(QMenu* Menu) {
  const int size = ConfiguredControlSize();
  if (size == 100 || size <= 0 || !Menu) return;
  QFont f = Menu->font();
  f.setPointSizeF(std::max(1.0, QApplication::font().pointSizeF() * size / 100.0));
  Menu->setFont(f);
}

}  // namespace

bool SapHasRight(const std::string& Key) {
  Ref<ISysAdminMgr> sys = TablesSysAdmin();
  Ref<IRightsMgr> rights = sys ? sys->Rights() : nullptr;
  return rights && rights->HasRight(Key);
}

TSapServerHooks& SapServerHooks() {
  static TSapServerHooks hooks;
  return hooks;
}

std::string SapAppTitleOf(const std::string& AppIdent) {
  if (SapServerHooks().AppTitleOf) return SapServerHooks().AppTitleOf(AppIdent);
  TAsc* asc = SapAsc();
  return asc ? asc->AppTitleOf(AppIdent) : std::string();
}

// ---- the dialog ---------------------------------------------------------------------------------

bool TSapFilesDlg::Execute(TLayerSap& Layer) {
  if (!SapHasRight(SapTableRight)) {
    MessageWarning("Nemáte oprávnění editovat tabulku sdílených aplikačních souborů!");
    return false;
  }
  if (!Layer.Cfg()) return false;
  TSapFilesDlg dlg(MainForm(), Layer);
  dlg.ShowModalEx();
  return true;
}

TSapFilesDlg::TSapFilesDlg(QWidget* Owner, TLayerSap& Layer)
    : TxForm(Owner), FLayer(Layer), FCfg(Layer.Cfg()), FCommands(this) {
  setObjectName("SapFilesDlg");
  FormStorage().SetSection("TSapFilesDlg");
  setWindowTitle(SapQS("Tabulka připojených sdílených aplikací"));
  resize(1180, 400);
  auto* layout = new QVBoxLayout(this);
  FMenu = new QMenuBar(this);
  FMenu->setObjectName("MainMenu");
  layout->setMenuBar(FMenu);

  FCommands.AddFileTableCommands(this, {nullptr, [this] { InsertExecute(); }, [this] { RemoveExecute(); },
                                        [this] { ReportExecute(); }, [this] { CfgExecute(); }});
  FCommands.At("A_Insert")->setText(SapQS("Připojit"));
  FCommands.At("A_Remove")->setText(SapQS("Odpojit"));
  FCommands.At("A_Remove")->setToolTip(SapQS("Odpojit aplikační soubor z tabulky"));
  FCommands.At("A_Report")->setText(SapQS("Report"));
  FCommands.At("A_Report")->setToolTip(SapQS("Sestava s tabulkou"));
  FCommands.At("A_Cfg")->setText(SapQS("Nastavit"));
  FCommands.At("A_Cfg")->setToolTip(SapQS("Konfigurovat soubor"));
  FCommands.At("A_Close")->setText(SapQS("Zavřít"));
  FCommands.At("A_Refresh")->setVisible(false);
  FCommands.Add("A_TestDll", "Testovat", "Testovat dynamickou knihovnu pro sdílení dat aplikace",
                [this] { TestDllExecute(); });
  FTree = new QTreeWidget(this);
  FCommands.AddSelectionCommands(FTree, [this] { UpdateActionStates(); });
  FCommands.AddVisibilityCommands([this](int Mode) { SetVisibility(Mode); });
  FCommands.At("ToogleVisibilityMnu")->setText(SapQS("Přepnout zobrazení "));
  FCommands.At("ToogleVisibilityMnu")->setToolTip(SapQS("Přepnout příznak zobrazování  u vybraných souborů"));
  FCommands.At("SetVisibilityMnu")->setText(SapQS("Nastavit zobrazení"));
  FCommands.At("SetVisibilityMnu")->setToolTip(SapQS("Nastavit příznak zobrazení u vybraných položek"));
  FCommands.At("ClearVisibilityMnu")->setText(SapQS("Zrušit zobrazení"));
  FCommands.At("ClearVisibilityMnu")->setToolTip(SapQS("Zrušit příznak zobrazení u vybraných položek"));

  QMenu* table = FMenu->addMenu(SapQS("Tabulka"));
  for (const char* n : {"A_Insert", "A_Remove", "A_Report", "A_Cfg"}) table->addAction(FCommands.At(n));
  table->addSeparator();
  table->addAction(FCommands.At("A_Close"));

  auto* body = new QHBoxLayout();
  FTree->setObjectName("Tree");
  FTree->setColumnCount(scColumnCount);
  QStringList headers;
  for (const char* c : SapCaptions) headers << SapQS(c);
  FTree->setHeaderLabels(headers);
  const QFontMetrics fm(FTree->font());
  for (int i = 0; i < scColumnCount; ++i)
    FTree->setColumnWidth(i, std::max(SapWidths[i], fm.horizontalAdvance(SapQS(SapCaptions[i])) + (i == scPassword ? 36 : 16)));
  FTree->headerItem()->setIcon(scPassword, SapLockIcon());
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
  body->addLayout(FCommands.ButtonColumn({"A_Insert", "A_Remove", "A_Report", "A_Cfg", "A_TestDll", "A_Close"}, false));
  layout->addLayout(body, 1);
  FStatus = new QLabel(this);
  FStatus->setObjectName("Status");
  layout->addWidget(FStatus);

  FillList();
  UpdateActionStates();
}

TSapFilesDlg::~TSapFilesDlg() = default;

QAction* TSapFilesDlg::Command(const std::string& Name) const { return FCommands.Find(Name); }

const TSapFileRow* TSapFilesDlg::ItemRow(const QTreeWidgetItem* It) const {
  if (!It) return nullptr;
  const int i = It->data(scApp, SapRowIndexRole).toInt();
  return i >= 0 && i < static_cast<int>(FRows.size()) ? &FRows[static_cast<std::size_t>(i)] : nullptr;
}

int TSapFilesDlg::ItemFileIndex(const QTreeWidgetItem* It) const {
  const TSapFileRow* row = ItemRow(It);
  return row ? FCfg->GetFileIndex(row->DatabaseName, row->TableName) : -1;
}

const TSapFileRow* TSapFilesDlg::Row(const std::string& Database, const std::string& Table) const {
  return ItemRow(Item(Database, Table));
}

QTreeWidgetItem* TSapFilesDlg::Item(const std::string& Database, const std::string& Table) const {
  for (int i = 0; i < FTree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = FTree->topLevelItem(i);
    const TSapFileRow* row = ItemRow(it);
    if (row && AnsiSameText(row->DatabaseName, Database) && AnsiSameText(row->TableName, Table)) return it;
  }
  return nullptr;
}

void TSapFilesDlg::showEvent(QShowEvent* Event) {
  TxForm::showEvent(Event);
  if (FShown) return;
  FShown = true;
  RestoreColumnWidths(FormStorage(), FTree);
  FTree->setFocus();
}

void TSapFilesDlg::hideEvent(QHideEvent* Event) {
  StoreColumnWidths(FormStorage(), FTree);
  TxForm::hideEvent(Event);
}

// ---- rows ---------------------------------------------------------------------------------------

void TSapFilesDlg::OpenRow(TSapFileRow& Row, const std::string& Password) {
  Row.ObjectCount = 0;
  Row.Levels.clear();
  Row.Kinds = 0;
  Row.Size = 0;
  Row.MinVersion = Row.MaxVersion = TVersion{};
  Row.HasPassword = !Password.empty();
  const std::string app = TLayerSap::AppIdentOfDatabase(Row.DatabaseName);
  Row.AppTitle = app.empty() ? std::string() : SapAppTitleOf(app);
  Ref<IGrfFile> f = TGrfFile::PublicOpen(ltSap, Row.DatabaseName, Row.TableName, Password, Row.Error);
  Ref<IGrfSystemInfo> si = f ? f->SystemInfo() : nullptr;
  if (!si) return;
  Row.ObjectCount = si->GlobalCount();
  Row.Levels = si->IncludedLevels();
  Row.Kinds = si->IncludedKinds();
  Row.MinVersion = si->GlobalMinVersion();
  Row.MaxVersion = si->GlobalMaxVersion();
  if (SapServerHooks().TableSize) {
    Row.Size = SapServerHooks().TableSize(Row.DatabaseName, Row.TableName);
  } else if (TAsc* asc = SapAsc()) {
    Row.Size = asc->GetTableSize(Row.DatabaseName, Row.TableName);
  }
}

void TSapFilesDlg::ShowRow(QTreeWidgetItem* It, const TSapFileRow& Row) {
  const bool wasLoading = FLoading;
  FLoading = true;
  const bool ok = Row.Error.Number == jivNone;
  const bool claimed = !Row.AppTitle.empty();
  It->setText(scApp, SapQS(claimed ? Row.AppTitle : Row.DatabaseName));
  It->setForeground(scApp, claimed ? QBrush() : QBrush(Qt::red));
  It->setText(scTable, SapQS(Row.TableName));
  It->setIcon(scPassword, Row.HasPassword ? SapLockIcon() : QIcon());
  It->setData(scPassword, Qt::UserRole, Row.HasPassword);
  ShowOpenResult(It, scConnection, Row.Error.ToString(), ok);
  It->setText(scCount, ok ? SapQS(FormatNumber(Row.ObjectCount, 0, false)) : QString());
  It->setTextAlignment(scCount, Qt::AlignRight | Qt::AlignVCenter);
  It->setText(scKinds, ok ? SapQS(GrfInfoKindsText(Row.Kinds)) : QString());
  It->setText(scLevels, ok ? SapQS(GrfInfoLevelsText(Row.Levels)) : QString());
  It->setText(scSize, SapQS(GrfInfoSizeText(Row.Size)));
  It->setTextAlignment(scSize, Qt::AlignRight | Qt::AlignVCenter);
  TGrfInfoRow info;
  info.ObjectCount = Row.ObjectCount;
  info.MinVersion = Row.MinVersion;
  info.MaxVersion = Row.MaxVersion;
  It->setText(scVersion, SapQS(GrfInfoVersionText(info)));
  It->setForeground(scVersion, Row.MaxVersion.AsWord() > SapWrittenVersion.AsWord() ? QBrush(Qt::red) : QBrush());
  FLoading = wasLoading;
}

void TSapFilesDlg::FillList() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FLoading = true;
  FTree->clear();
  FRows.clear();
  QTreeWidgetItem* focus = nullptr;
  for (int i = 0; i < FCfg->FileCount(); ++i) {
    Ref<IGrfFileCfg> f = FCfg->GetFileCfg(i);
    if (!f) continue;
    TSapFileRow row;
    row.DatabaseName = f->DatabaseName();
    row.TableName = f->TableName();
    OpenRow(row, f->Password());
    FRows.push_back(row);
    auto* it = new QTreeWidgetItem(FTree);
    it->setData(scApp, SapRowIndexRole, static_cast<int>(FRows.size() - 1));
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(scApp, FCfg->GetFileUse(i) ? Qt::Checked : Qt::Unchecked);
    ShowRow(it, FRows.back());
    if (AnsiSameText(row.DatabaseName, FFocusedDatabase) && AnsiSameText(row.TableName, FFocusedTable)) focus = it;
  }
  // By database, then table, letter case aside.
  QList<QTreeWidgetItem*> items = FTree->invisibleRootItem()->takeChildren();
  std::stable_sort(items.begin(), items.end(), [this](QTreeWidgetItem* A, QTreeWidgetItem* B) {
    const TSapFileRow* a = ItemRow(A);
    const TSapFileRow* b = ItemRow(B);
    const int d = AnsiCompareText(a->DatabaseName, b->DatabaseName);
    return d != 0 ? d < 0 : AnsiCompareText(a->TableName, b->TableName) < 0;
  });
  FTree->invisibleRootItem()->addChildren(items);
  if (focus) {
    FTree->setCurrentItem(focus);
    focus->setSelected(true);
  }
  FLoading = false;
  QApplication::restoreOverrideCursor();
  FTree->setFocus();
  UpdateActionStates();
}

void TSapFilesDlg::FocusChanged() {
  if (FLoading) return;
  if (QTreeWidgetItem* c = FTree->currentItem()) {
    if (const TSapFileRow* row = ItemRow(c)) {
      FFocusedDatabase = row->DatabaseName;
      FFocusedTable = row->TableName;
      if (row->Error.Number == jivTblInvalidPassword) {
        std::string password;
        const int i = FCfg->GetFileIndex(row->DatabaseName, row->TableName);
        if (i >= 0 && AskPassword(row->TableName, password)) {
          FCfg->SetFilePassword(i, password);
          FillList();
        }
      }
    }
  }
  UpdateActionStates();
}

void TSapFilesDlg::ItemChanged(QTreeWidgetItem* It, int Column) {
  if (FLoading || Column != scApp || !It) return;
  const int i = ItemFileIndex(It);
  if (i >= 0) FCfg->SetFileUse(i, It->checkState(scApp) == Qt::Checked);
}

void TSapFilesDlg::SetVisibility(int Mode) {
  FLoading = true;
  for (QTreeWidgetItem* it : FTree->selectedItems()) {
    const int i = ItemFileIndex(it);
    if (i < 0) continue;
    const bool use = Mode == 0 ? !FCfg->GetFileUse(i) : Mode == 1;
    FCfg->SetFileUse(i, use);
    it->setCheckState(scApp, use ? Qt::Checked : Qt::Unchecked);
  }
  FLoading = false;
}

void TSapFilesDlg::UpdateActionStates() {
  const int rows = FTree->topLevelItemCount();
  const int selected = static_cast<int>(FTree->selectedItems().size());
  FCommands.At("A_Remove")->setEnabled(selected >= 1);
  FCommands.At("A_Cfg")->setEnabled(selected == 1);
  FCommands.At("A_TestDll")->setEnabled(selected == 1);
  for (const char* n : {"ToogleVisibilityMnu", "SetVisibilityMnu", "ClearVisibilityMnu"})
    FCommands.At(n)->setEnabled(selected >= 1);
  FStatus->setText(SapQS(" " + std::to_string(rows) + " souborů"));
}

// ---- commands -----------------------------------------------------------------------------------

std::string TSapFilesDlg::ChooseApp(const std::vector<std::string>& Idents) {
  QStringList items;
  for (const std::string& i : Idents) items << SapQS(i);
  bool ok = false;
  const QString chosen = QInputDialog::getItem(this, SapQS("Připojit sdílenou aplikaci"), SapQS("Aplikace:"), items,
                                               0, false, &ok);
  return ok ? chosen.toStdString() : std::string();
}

bool TSapFilesDlg::ChooseTable(const std::string& Database, std::string& Table, std::string& Password) {
  Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return false;
  std::string db = Database;
  TjivFileTypes types;
  types.Include(ftGrf);
  return TOpenTableDlg::Execute(jiv->DefaultSession(), db, Table, Password, true, types, true, false);
}

bool TSapFilesDlg::AskPassword(const std::string& Table, std::string& Password) {
  return TInputEditDlg::Execute("Zadejte heslo k souboru " + Table, "Heslo", 100, Password, 0, ipRequired, '*');
}

bool TSapFilesDlg::EditSettings(const Ref<IGrfFileCfg>& File) {
  Ref<IMapCfgStore> store = NewMapCfgStorage();
  File->SaveConfiguration(*store, "SapFile");
  Ref<ICfgReg> reg = MakeRef<TCfgReg>(store);
  File->RegisterConfiguration(reg, "SapFile", "Soubor " + File->TableName());
  if (!TUniCfgDlg::Execute("Nastavení souboru", reg->RegFrames(), store)) return false;
  File->LoadConfiguration(*store, "SapFile");
  return true;
}

void TSapFilesDlg::Info(const std::string& Text) { MessageInfo(Text); }

void TSapFilesDlg::InsertExecute() {
  TAsc* asc = SapAsc();
  const std::string list = SapServerHooks().AppIdentList ? SapServerHooks().AppIdentList()
                           : asc                         ? asc->AppIdentList()
                                                         : std::string();
  const std::string own = SapServerHooks().OwnAppIdent ? SapServerHooks().OwnAppIdent()
                          : asc                        ? asc->AppName()
                                                       : std::string();
  std::vector<std::string> idents;
  for (const std::string& i : ShareSplitText(list, ','))
    if (!AnsiSameText(i, own)) idents.push_back(i);
  // An empty choice would only puzzle: the user learns why there is nothing to attach.
  if (idents.empty()) {
    MessageWarning("Na aplikačním serveru není nastavena žádná jiná aplikace, jejíž soubory lze připojit.");
    return;
  }
  const std::string app = ChooseApp(idents);
  if (app.empty()) return;
  const std::string db = SapServerHooks().AppDatabaseOf ? SapServerHooks().AppDatabaseOf(app)
                         : asc                          ? asc->AppDbProxy(app, SapGrfDbLayer)
                                                        : std::string();
  std::string table, password;
  if (!ChooseTable(db, table, password)) return;
  if (FCfg->GetFileIndex(db, table) >= 0) {
    MessageWarning("Soubor " + db + "\\" + table + " je již připojen!");
    return;
  }
  FCfg->FileAdd(true, db, table, password);
  FFocusedDatabase = db;
  FFocusedTable = table;
  FillList();
}

void TSapFilesDlg::RemoveExecute() {
  FLoading = true;
  for (QTreeWidgetItem* it : FTree->selectedItems()) {
    const int i = ItemFileIndex(it);
    if (i >= 0) FCfg->FileDelete(i);
    delete it;
  }
  FLoading = false;
  UpdateActionStates();
}

std::vector<std::string> TSapFilesDlg::ReportLines() const {
  std::vector<std::string> r{"<h1>Sdílené aplikační soubory</h1>", "<table>"};
  std::string head = "<tr>";
  for (const char* c : SapCaptions) head += std::string("<th>") + c + "</th>";
  r.push_back(head + "</tr>");
  for (int i = 0; i < FTree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = FTree->topLevelItem(i);
    std::string line = "<tr>";
    for (int c = 0; c < scColumnCount; ++c) {
      const std::string text = c == scPassword ? (it->data(scPassword, Qt::UserRole).toBool() ? "*" : "")
                                               : it->text(c).toStdString();
      line += (c == scCount || c == scSize ? "<td align=\"right\">" : "<td>") +
              SapQS(text).toHtmlEscaped().toStdString() + "</td>";
    }
    r.push_back(line + "</tr>");
  }
  r.push_back("</table>");
  return r;
}

void TSapFilesDlg::ReportExecute() {
  THtmlReport report("Sdílené aplikační soubory");
  for (const std::string& l : ReportLines()) report.Add(l);
  report.Show();
}

void TSapFilesDlg::CfgExecute() {
  const QList<QTreeWidgetItem*> sel = FTree->selectedItems();
  if (sel.isEmpty()) return;
  Ref<IGrfFileCfg> f = FCfg->GetFileCfg(ItemFileIndex(sel.front()));
  if (f) EditSettings(f);
}

void TSapFilesDlg::TestDllExecute() {
  const QList<QTreeWidgetItem*> sel = FTree->selectedItems();
  if (sel.isEmpty()) return;
  const TSapFileRow* row = ItemRow(sel.front());
  if (!row) return;
  const std::string app = TLayerSap::AppIdentOfDatabase(row->DatabaseName);
  if (app.empty()) {
    MessageWarning("Pro databázi " + row->DatabaseName +
                   " není na aplikačním serveru nastavena žádná aplikace, která ji používá!");
    return;
  }
  FLayer.Sharing().ClearCache();
  Info(FLayer.Sharing().AppVersion(app));
}

// ---- the action module --------------------------------------------------------------------------

std::function<void(const Ref<IMapObject>&)>& TLayerSapActions::LocalizeHook() {
  static std::function<void(const Ref<IMapObject>&)> hook;
  return hook;
}

TLayerSapActions::TLayerSapActions(QObject* Owner, TMapGUI* GUI, TLayerSap* Layer)
    : TMapActionModule(Owner), FGUI(GUI), FLayer(Layer) {
  setObjectName(QString::fromLatin1(StaticClassName));
  A_SapTable = AddAction("A_SapTable", "Sdílené aplikace ...", -1);
  A_SapTable->setToolTip(SapQS("Tabulka sdílených aplikačních souborů"));
  A_SapTable->setStatusTip(A_SapTable->toolTip());
  A_SapTable->setProperty("Category", SapQS("Nástroje"));
  connect(A_SapTable, &QAction::triggered, this, [this] { SapTableExecute(); });
  A_SapLocalize = AddAction("A_SapLocalize", "Sdílené aplikace", -1);
  A_SapLocalize->setProperty("Category", SapQS("Vyhledat"));
}

void TLayerSapActions::Activate() {
  TTbMainMenu* menu = FGUI ? FGUI->MainMenuBar() : nullptr;
  if (!menu) return;
  if (Ref<TMapMenuItem> tools = menu->GetItem("ToolsMnu"))
    tools->Add(mikItem, "SapTable", SapToolsMenuPosition)->SetAction(A_SapTable);
  if (Ref<TMapMenuItem> loc = menu->GetItem("LocalizationMnu")) {
    Ref<TMapMenuItem> sap = loc->GetItem("SAP");
    if (!sap) sap = loc->Add(mikItem, "SAP", -1);
    sap->Clear();
    sap->SetAction(nullptr);
    sap->SetCaption(A_SapLocalize->text().toStdString());
    sap->SetOnPopup([this](QMenu* Menu) { BuildLocalizeMenu(Menu); });
    sap->SetOnVisible([this] { return A_SapLocalize->isVisible(); });
  }
}

void TLayerSapActions::UpdateActions() {
  A_SapTable->setEnabled(A_SapTable->isVisible() && !TestGlobalFlag(gfProcessRunning));
  A_SapLocalize->setEnabled(A_SapLocalize->isVisible());
}

void TLayerSapActions::RegisterRights(const Ref<IRightsReg>& Rights) {
  if (!Rights) return;
  Rights->RegisterRight(SapTableRight, "Nástroje\\Sdílené aplikace\\Tabulka připojených souborů", sgUsers);
  Rights->RegisterRight(SapLocalizeRight, "Vyhledat\\Sdílené aplikace", sgUsers);
}

void TLayerSapActions::RefreshRights(const Ref<IRightsMgr>& Rights) {
  A_SapTable->setVisible(Rights && Rights->HasRight(SapTableRight));
  A_SapLocalize->setVisible(Rights && Rights->HasRight(SapLocalizeRight));
}

void TLayerSapActions::SapTableExecute() {
  if (!FLayer) return;
  TSapFilesDlg::Execute(*FLayer);
  if (Ref<IViewGUI> gui = ViewGUIMgr())
    if (auto* w = dynamic_cast<TTwLayerDisplay*>(gui->FindToolWindow(TTwLayerDisplay::StaticClassName))) w->Redefine();
}

void TLayerSapActions::BuildLocalizeMenu(QMenu* Menu) {
  Menu->clear();
  SetMenuFont(Menu);
  Ref<TLayerSapCfg> cfg = FLayer ? FLayer->Cfg() : nullptr;
  if (!cfg || cfg->FileUseCount() == 0) {
    Menu->addAction(SapQS("Nejsou připojeny žádné soubory"))->setEnabled(false);
    return;
  }
  for (int i = 0; i < cfg->FileCount(); ++i) {
    if (!cfg->GetFileUse(i)) continue;
    Ref<IGrfFileCfg> f = cfg->GetFileCfg(i);
    if (!f) continue;
    QMenu* sub = Menu->addMenu(SapQS(f->TableName()));
    sub->menuAction()->setData(i);
    connect(sub, &QMenu::aboutToShow, sub, [this, sub, i] { BuildFileMenu(sub, i); });
  }
}

std::string TLayerSapActions::OwnerOf(const Ref<IGrfFileCfg>& File) {
  if (!File) return {};
  const std::string app = TLayerSap::AppIdentOfDatabase(File->DatabaseName());
  if (app.empty()) MessageWarning("Na serveru nenalezena aplikace pro databázi " + File->DatabaseName());
  return app;
}

void TLayerSapActions::BuildFileMenu(QMenu* Menu, int FileIndex) {
  Ref<TLayerSapCfg> cfg = FLayer ? FLayer->Cfg() : nullptr;
  Ref<IGrfFileCfg> f = cfg ? cfg->GetFileCfg(FileIndex) : nullptr;
  const std::string app = OwnerOf(f);
  if (app.empty()) return;
  Menu->clear();
  SetMenuFont(Menu);
  const std::string table = f->TableName(), password = f->Password();
  TSharingCache& sharing = FLayer->Sharing();
  bool allow = false;
  std::string error;
  if (!sharing.AllowLevel(app, table, password, 0, allow, error)) {
    // The library's reason, in red, in place of the file's items.
    auto* a = new QWidgetAction(Menu);
    auto* label = new QLabel(SapQS(error), Menu);
    label->setStyleSheet("color: red; padding: 3px 24px;");
    a->setDefaultWidget(label);
    a->setText(SapQS(error));
    a->setEnabled(false);
    Menu->addAction(a);
    return;
  }
  QAction* grf = Menu->addAction(SapQS("Grafické objekty ..."));
  grf->setData(FileIndex);
  grf->setEnabled(allow);
  connect(grf, &QAction::triggered, this, [this, FileIndex] { GrfSelectExecute(FileIndex); });
  Menu->addSeparator();
  const std::vector<std::string> entries = ShareSplitText(sharing.AllowLocalize(app, table, password), ';');
  for (std::size_t p = 0; p < entries.size(); ++p) {
    const int tag = SapEntryTag(FileIndex, static_cast<int>(p));
    QAction* a = Menu->addAction(SapQS(entries[p]));
    a->setData(tag);
    connect(a, &QAction::triggered, this, [this, tag] { EntryExecute(tag); });
  }
  if (!entries.empty()) Menu->addSeparator();
  Ref<INVLevels> levels = cfg->LevelsObject(ltSap, f->Table(), false);
  if (!levels) return;
  for (int i = 0; i < levels->LevelCount(); ++i) {
    const tGrfLevelRec rec = levels->GetLevelRec(i);
    bool levelAllowed = false;
    std::string why;
    if (!sharing.AllowLevel(app, table, password, rec.Number, levelAllowed, why) || !levelAllowed) continue;
    // The parts before the last "\" are nested submenus shared by the levels that name them.
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (true) {
      const std::size_t bs = rec.Name.find('\\', at);
      if (bs == std::string::npos) break;
      parts.push_back(rec.Name.substr(at, bs - at));
      at = bs + 1;
    }
    const std::string last = rec.Name.substr(at);
    QMenu* parent = Menu;
    for (const std::string& part : parts) {
      QMenu* found = nullptr;
      for (QAction* a : parent->actions())
        if (a->menu() && AnsiSameText(a->text().toStdString(), part)) found = a->menu();
      if (!found) {
        found = parent->addMenu(SapQS(part));
        found->menuAction()->setData(FileIndex);
        SetMenuFont(found);
      }
      parent = found;
    }
    const int tag = SapEntryTag(FileIndex, rec.Number);
    QAction* a = parent->addAction(SapQS(last + "..."));
    a->setData(tag);
    connect(a, &QAction::triggered, this, [this, tag] { LevelExecute(tag); });
  }
}

void TLayerSapActions::Show(const Ref<IMapObject>& Obj) {
  if (LocalizeHook()) {
    LocalizeHook()(Obj);
    return;
  }
  if (Ref<IGrfObject> g = QueryInterface<IGrfObject>(Obj); g && GrfBrwHooks().Localize) GrfBrwHooks().Localize(g);
}

void TLayerSapActions::ShowChosen(int FileIndex, const TGrfIdt& Idt) {
  Ref<IGrfFileCfg> f = FLayer->Cfg()->GetFileCfg(FileIndex);
  TJivError error;
  Ref<IGrfFile> file = TGrfFile::PublicOpen(ltSap, f->DatabaseName(), f->TableName(), f->Password(), error);
  if (!file) {
    MessageJivTableError(f->DatabaseName(), f->TableName(), JivErrorText(error));
    return;
  }
  Ref<IGrfObject> obj = file->ObjectReadGrf(Idt);
  if (!obj) {
    MessageError("Objekt " + GrfIdtText(Idt) + " nenalezen");
    return;
  }
  obj->SetLayerType(ltSap);
  obj->SetTable(f->Table());
  Show(obj);
}

void TLayerSapActions::GrfSelectExecute(int FileIndex) {
  Ref<IGrfFileCfg> f = FLayer && FLayer->Cfg() ? FLayer->Cfg()->GetFileCfg(FileIndex) : nullptr;
  const std::string app = OwnerOf(f);
  if (app.empty()) return;
  TGrfIdt idt{};
  if (FLayer->Sharing().GrfSelect(app, f->TableName(), f->Password(), idt)) ShowChosen(FileIndex, idt);
}

void TLayerSapActions::LevelExecute(int Tag) {
  const int index = Tag / SapTagFactor;
  Ref<IGrfFileCfg> f = FLayer && FLayer->Cfg() ? FLayer->Cfg()->GetFileCfg(index) : nullptr;
  const std::string app = OwnerOf(f);
  if (app.empty()) return;
  TGrfIdt idt{};
  if (FLayer->Sharing().DbSelect(app, f->TableName(), f->Password(), static_cast<std::uint16_t>(Tag % SapTagFactor),
                                 idt))
    ShowChosen(index, idt);
}

void TLayerSapActions::EntryExecute(int Tag) {
  const int index = Tag / SapTagFactor;
  Ref<IGrfFileCfg> f = FLayer && FLayer->Cfg() ? FLayer->Cfg()->GetFileCfg(index) : nullptr;
  const std::string app = OwnerOf(f);
  if (app.empty()) return;
  if (Ref<IMapObject> obj = FLayer->Sharing().Localize(app, f->TableName(), f->Password(), Tag % SapTagFactor))
    Show(obj);
}

void RegisterSapActions(TLayerSap& Layer) {
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
  if (!gui || gui->Active()) return;
  const auto& names = gui->RegisteredActionModules();
  if (std::find(names.begin(), names.end(), TLayerSapActions::StaticClassName) != names.end()) return;
  TMapGUI* g = gui.get();
  Ref<TLayerSap> layer(&Layer);
  gui->RegisterActionModule(TLayerSapActions::StaticClassName,
                            [g, layer](QObject* Owner) { return new TLayerSapActions(Owner, g, layer.get()); });
}

}  // namespace korvi
