#include "layers/external/wms/Dlg_WmsConfig.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <random>

#include "base/R_Files.h"
#include "base/R_GlobalFlags.h"
#include "config/M_Cfg.h"
#include "config/Ed_InputEdit.h"
#include "config/Tw_LayerDisplay.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/external/wms/S_LayerWMS.h"
#include "shell/gui/MapMenu.h"
#include "shell/startup/MapInterface.h"
#include "ui/R_Msg.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

namespace {

QString WmsQS(const std::string& Text) { return QString::fromStdString(Text); }

bool WmsHasConfigRight() {
  Ref<ISysAdminMgr> sys = TablesSysAdmin();
  Ref<IRightsMgr> rights = sys ? sys->Rights() : nullptr;
  return !rights || rights->HasRight(WmsConfigRight);
}

// Keeps the wait cursor while the services are asked, one after another.
struct TWmsWaitCursor {
  TWmsWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWmsWaitCursor() { QApplication::restoreOverrideCursor(); }
};

std::string WmsCrsText(const std::string& Ident) {
  const TCRSCode c = StrToCRSCode(Ident);
  return c != ctUnknown ? std::string(CRSCodeName(c)) + " (" + Ident + ")" : Ident;
}

std::string WmsScaleText(const TMapScaleRange& R) {
  auto one = [](double v) { return v > 0 ? "1:" + std::to_string(static_cast<long long>(std::llround(v))) : std::string(); };
  if (R.Min <= 0 && R.Max <= 0) return {};
  return one(R.Min) + " - " + one(R.Max);
}

Qt::CheckState WmsQtCheck(TWmsCheck C) {
  return C == wcChecked ? Qt::Checked : C == wcPartly ? Qt::PartiallyChecked : Qt::Unchecked;
}

void WmsAddLevelItem(QTreeWidgetItem* Parent, QTreeWidget* Tree, const TWmsLevelNode& N) {
  auto* item = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(Tree);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate | Qt::ItemIsEditable);
  item->setText(0, WmsQS(N.Caption));
  item->setText(1, WmsQS(N.Description));
  item->setText(2, WmsQS(WmsScaleText(N.ScaleRange)));
  item->setText(3, N.Opaque ? "Ne" : "Ano");
  item->setData(0, Qt::UserRole, WmsQS(N.Tag));
  item->setToolTip(0, WmsQS(N.Name));
  for (const TWmsLevelNode& c : N.Children) WmsAddLevelItem(item, Tree, c);
  if (N.Children.empty()) item->setCheckState(0, WmsQtCheck(N.Check));
  item->setExpanded(N.Expanded);
}

// The leaves' states and the texts of the tree written back into the nodes.
void WmsReadLevelItem(QTreeWidgetItem* Item, TWmsLevelNode& N) {
  N.Caption = Item->text(0).toStdString();
  N.Description = Item->text(1).toStdString();
  N.Expanded = Item->isExpanded();
  if (N.Children.empty()) {
    const Qt::CheckState s = Item->checkState(0);
    N.Check = s == Qt::Checked ? wcChecked : s == Qt::PartiallyChecked ? wcPartly : wcUnchecked;
  }
  for (int i = 0; i < Item->childCount() && i < static_cast<int>(N.Children.size()); ++i)
    WmsReadLevelItem(Item->child(i), N.Children[static_cast<std::size_t>(i)]);
}

// The name a value of column 4, 6 or 7 is shown by.
std::string WmsValueName(int Column, const std::string& Value) {
  if (Column == scCRS) return WmsCrsText(Value);
  if (Column == scMapFormat) return PictureTypeName(MimeToPictureType(Value));
  return TextTypeName(MimeToTextType(Value));
}

// The in-place list of a cell of column 4, 6 or 7: its entries are drawn with the values' names,
// while the box itself shows the value being edited (the identifier or the MIME type).
class TWmsValueCombo : public QComboBox {
public:
  explicit TWmsValueCombo(QWidget* Parent) : QComboBox(Parent) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = currentData().toString();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
  }
};

// The services tree's cells: the caption edited as text, columns 4, 6 and 7 picked from the
// values the service offers, and the check box of column 8 shown disabled (and left alone) where
// the service has no named layer with children.
class TWmsServicesDelegate : public QStyledItemDelegate {
public:
  explicit TWmsServicesDelegate(TfrmWmsConfig* Dialog) : QStyledItemDelegate(Dialog), FDialog(Dialog) {}

  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    if (Index.parent().isValid()) return nullptr;
    if (Index.column() == scCaption) return QStyledItemDelegate::createEditor(Parent, Option, Index);
    const std::vector<std::string> values = FDialog->ColumnValues(Index.row(), Index.column());
    if (values.empty()) return nullptr;
    auto* combo = new TWmsValueCombo(Parent);
    combo->setObjectName("cmbWmsValue");
    for (const std::string& v : values) combo->addItem(WmsQS(WmsValueName(Index.column(), v)), WmsQS(v));
    auto* self = const_cast<TWmsServicesDelegate*>(this);
    // A value picked in the list is taken at once and the cell's editing ends.
    connect(combo, &QComboBox::activated, self, [self, combo](int) {
      emit self->commitData(combo);
      emit self->closeEditor(combo);
    });
    // The list opens with the editor: one double click shows the values to pick from.
    QTimer::singleShot(0, combo, [combo] {
      if (combo->isVisible()) combo->showPopup();
    });
    return combo;
  }

  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override {
    if (auto* combo = qobject_cast<QComboBox*>(Editor)) {
      combo->setCurrentIndex(std::max(0, combo->findData(WmsQS(FDialog->ColumnValue(Index.row(), Index.column())))));
      return;
    }
    QStyledItemDelegate::setEditorData(Editor, Index);
  }

  void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override {
    if (auto* combo = qobject_cast<QComboBox*>(Editor)) {
      FDialog->ChooseValue(Index.row(), Index.column(), combo->currentData().toString().toStdString());
      return;
    }
    QStyledItemDelegate::setModelData(Editor, Model, Index);
  }

protected:
  void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override {
    QStyledItemDelegate::initStyleOption(Option, Index);
    if (Index.column() == scDrawNodeLevel && !FDialog->DrawNodeLevelEditable(Index.row()))
      Option->state &= ~QStyle::State_Enabled;
  }

  bool editorEvent(QEvent* Event, QAbstractItemModel* Model, const QStyleOptionViewItem& Option,
                   const QModelIndex& Index) override {
    if (Index.column() == scDrawNodeLevel && !FDialog->DrawNodeLevelEditable(Index.row())) return false;
    return QStyledItemDelegate::editorEvent(Event, Model, Option, Index);
  }

private:
  TfrmWmsConfig* FDialog;
};

}  // namespace

TWmsDialogHooks& WmsDialogHooks() {
  static TWmsDialogHooks hooks;
  return hooks;
}

bool TfrmWmsConfig::Execute(const Ref<TLayerWmsCfg>& Cfg) {
  if (!WmsHasConfigRight()) {
    MessageWarning("Nemáte oprávnění konfigurovat WMS!");
    return false;
  }
  if (!Cfg) return false;
  TfrmWmsConfig dlg(MainForm(), Cfg);
  dlg.BuildTrees();
  return dlg.ShowModalEx();
}

TfrmWmsConfig::TfrmWmsConfig(QWidget* Owner, const Ref<TLayerWmsCfg>& Cfg) : TxForm(Owner), FCfg(Cfg) {
  setObjectName("frmWmsConfig");
  setWindowTitle("WMS");
  resize(776, 435);
  auto* main = new QHBoxLayout(this);
  auto* split = FSplit = new QSplitter(Qt::Vertical, this);
  split->setObjectName("splLevels");
  split->setChildrenCollapsible(false);
  trvServices = new QTreeWidget(split);
  trvServices->setObjectName("trvServices");
  trvServices->setColumnCount(scColumnCount);
  trvServices->setHeaderLabels({"Název", "Popis", "Verze", "URL", "Souřadnicový systém", "Maximální velikost výřezu",
                                "Formát mapy", "Formát informace", "Kreslení uzlových vrstev", "Chybový kód",
                                "Popis chyby"});
  trvServices->setRootIsDecorated(false);
  trvServices->setSelectionMode(QAbstractItemView::ExtendedSelection);
  trvServices->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Cells are edited on a double click only (the handler picks the editor for the column).
  trvServices->setEditTriggers(QAbstractItemView::NoEditTriggers);
  trvServices->setItemDelegate(new TWmsServicesDelegate(this));
  trvServices->header()->resizeSection(scCaption, 160);
  trvLevels = new QTreeWidget(split);
  trvLevels->setObjectName("trvLevels");
  trvLevels->setColumnCount(4);
  trvLevels->setHeaderLabels({"Vrstva", "Popis", "Zobrazovací rozsah", "Průhlednost"});
  trvLevels->setMinimumHeight(68);
  trvLevels->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  trvLevels->header()->resizeSection(0, 220);
  split->addWidget(trvServices);
  split->addWidget(trvLevels);
  split->setSizes({220, 215});
  // A taller or shorter dialog changes the services tree; the levels tree keeps its height.
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 0);
  main->addWidget(split, 1);
  auto* buttons = new QVBoxLayout;
  auto button = [&](const char* Name, const char* Caption) {
    auto* b = new QPushButton(QString::fromUtf8(Caption), this);
    b->setObjectName(Name);
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  FConnectBtn = button("btnConnect", "Připojit ...");
  FDisconnectBtn = button("btnDisconnect", "Odpojit");
  FSettingsBtn = button("btnSettings", "Nastavit ...");
  FReportBtn = button("btnReport", "Sestava");
  sbtShowCapabilities = button("sbtShowCapabilities", "Show \r\ncapabilities");
  sbtAddCapabilities = button("sbtAddCapabilities", "Add \r\ncapabilities");
  sbtGetCapabilities = button("sbtGetCapabilities", "Get\r\nCapabilities");
  for (QPushButton* b : {sbtShowCapabilities, sbtAddCapabilities, sbtGetCapabilities}) b->setVisible(false);
  buttons->addStretch(1);
  FOkBtn = button("btnOK", "OK");
  FCancelBtn = button("btnCancel", "Návrat");
  main->addLayout(buttons);
  connect(FConnectBtn, &QPushButton::clicked, this, [this] { ConnectExecute(); });
  connect(FDisconnectBtn, &QPushButton::clicked, this, [this] { DisconnectExecute(); });
  connect(FSettingsBtn, &QPushButton::clicked, this, [this] { SettingsExecute(); });
  connect(FReportBtn, &QPushButton::clicked, this, [this] { ReportExecute(); });
  connect(sbtShowCapabilities, &QPushButton::clicked, this, [this] { ShowCapabilitiesExecute(); });
  connect(sbtAddCapabilities, &QPushButton::clicked, this, [this] { AddCapabilitiesExecute(); });
  connect(sbtGetCapabilities, &QPushButton::clicked, this, [this] { GetCapabilitiesExecute(); });
  connect(FOkBtn, &QPushButton::clicked, this, [this] {
    if (OkExecute()) SetModalResult(mrOk);
  });
  connect(FCancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(trvServices, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* Item, QTreeWidgetItem*) {
    if (FNodeCopying) return;
    SetFocused(Item ? trvServices->indexOfTopLevelItem(Item) : -1);
  });
  connect(trvServices, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* I, int C) { ServiceChanged(I, C); });
  connect(trvServices, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* I, int C) { ServiceDoubleClicked(I, C); });
  connect(trvLevels, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* I, int C) { LevelChanged(I, C); });
  connect(trvLevels, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* I) { LevelChanged(I, 0); });
  connect(trvLevels, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* I) { LevelChanged(I, 0); });
  UpdateButtons();
}

void TfrmWmsConfig::BuildTrees() {
  std::vector<std::string> warnings;
  {
    TWmsWaitCursor wait;
    const TWmsFetch fetch = WmsDialogHooks().Fetcher ? WmsDialogHooks().Fetcher(*FCfg) : WmsCapabilitiesFetcher(*FCfg);
    FNodes = WmsBuildNodes(*FCfg, fetch, &warnings);
  }
  for (const std::string& w : warnings)
    MessageWarning("Konfigurace WMS \"%s\" nenalezena!<BR>Načítám standardní údaje.", {w});
  FFocused = -1;
  FillServices();
  if (!FNodes.empty()) SetFocused(0);
}

void TfrmWmsConfig::FillServiceRow(QTreeWidgetItem* Item, const TWmsServiceNode& n) {
  Item->setText(scCaption, WmsQS(n.Caption));
  Item->setText(scDescription, WmsQS(n.Description));
  Item->setText(scVersion, WmsQS(n.Version));
  Item->setText(scUrl, WmsQS(n.Url));
  Item->setText(scCRS, WmsQS(WmsCrsText(n.CRSCode)));
  Item->setText(scMaxSize, WmsQS(std::to_string(n.MaxWidth) + "x" + std::to_string(n.MaxHeight) + " [px]"));
  Item->setText(scMapFormat, WmsQS(PictureTypeName(MimeToPictureType(n.MapFormat))));
  Item->setText(scInfoFormat, WmsQS(TextTypeName(MimeToTextType(n.InfoFormat))));
  Item->setText(scErrorCode, WmsQS(n.ExceptionReport.Code));
  Item->setText(scErrorText, WmsQS(n.ExceptionReport.Description));
  Qt::ItemFlags flags = Item->flags() | Qt::ItemIsUserCheckable;
  if (n.Enabled) flags |= Qt::ItemIsEditable;
  Item->setFlags(flags);
  Item->setCheckState(scCaption, n.Checked ? Qt::Checked : Qt::Unchecked);
  // Shown for every service; it can be switched only where a named layer has children.
  Item->setCheckState(scDrawNodeLevel, n.DrawNodeLevel ? Qt::Checked : Qt::Unchecked);
  // Grey: a service that could not be read, or an information format nothing can be asked in.
  for (int c = 0; c < scColumnCount; ++c) {
    if (!n.Enabled || (c == scInfoFormat && !n.EnabledInfoFormat))
      Item->setForeground(c, QBrush(Qt::gray));
    else
      Item->setData(c, Qt::ForegroundRole, QVariant());
  }
}

void TfrmWmsConfig::FitColumns(QTreeWidget* Tree) {
  for (int c = 0; c < Tree->columnCount(); ++c) {
    const int before = Tree->columnWidth(c);
    Tree->resizeColumnToContents(c);
    if (FKeepWidths && Tree->columnWidth(c) < before) Tree->setColumnWidth(c, before);
  }
}

void TfrmWmsConfig::FillServices() {
  FNodeCopying = true;
  trvServices->clear();
  for (const TWmsServiceNode& n : FNodes) FillServiceRow(new QTreeWidgetItem(trvServices), n);
  // Every column as wide as its caption and values: nothing of them is cut (the list scrolls).
  FitColumns(trvServices);
  FNodeCopying = false;
  if (FFocused >= 0 && FFocused < trvServices->topLevelItemCount()) {
    FNodeCopying = true;
    trvServices->setCurrentItem(trvServices->topLevelItem(FFocused));
    FNodeCopying = false;
  }
  UpdateButtons();
}

void TfrmWmsConfig::SetFocused(int Index) {
  FFocused = Index >= 0 && Index < static_cast<int>(FNodes.size()) ? Index : -1;
  if (FFocused >= 0 && trvServices->currentItem() != trvServices->topLevelItem(FFocused)) {
    FNodeCopying = true;
    trvServices->setCurrentItem(trvServices->topLevelItem(FFocused));
    FNodeCopying = false;
  }
  FillLevels();
  UpdateButtons();
}

void TfrmWmsConfig::FillLevels() {
  FNodeCopying = true;
  trvLevels->clear();
  if (FFocused >= 0) {
    const TWmsServiceNode& n = FNodes[static_cast<std::size_t>(FFocused)];
    if (n.HasLayers) WmsAddLevelItem(nullptr, trvLevels, n.Top);
  }
  FitColumns(trvLevels);
  FNodeCopying = false;
}

void TfrmWmsConfig::LevelChanged(QTreeWidgetItem*, int) {
  if (FNodeCopying || FFocused < 0) return;
  TWmsServiceNode& n = FNodes[static_cast<std::size_t>(FFocused)];
  if (n.HasLayers && trvLevels->topLevelItemCount() > 0) WmsReadLevelItem(trvLevels->topLevelItem(0), n.Top);
}

void TfrmWmsConfig::ServiceChanged(QTreeWidgetItem* Item, int Column) {
  if (FNodeCopying || !Item) return;
  const int i = trvServices->indexOfTopLevelItem(Item);
  if (i < 0 || i >= static_cast<int>(FNodes.size())) return;
  TWmsServiceNode& n = FNodes[static_cast<std::size_t>(i)];
  if (Column == scCaption) {
    n.Checked = Item->checkState(scCaption) == Qt::Checked;
    if (n.Enabled) n.Caption = Item->text(scCaption).toStdString();
  } else if (Column == scDrawNodeLevel && n.EnabledDrawNodeLevel) {
    n.DrawNodeLevel = Item->checkState(scDrawNodeLevel) == Qt::Checked;
  }
}

std::vector<std::string> TfrmWmsConfig::ColumnValues(int Service, int Column) const {
  if (Service < 0 || Service >= static_cast<int>(FNodes.size())) return {};
  const TWmsServiceNode& n = FNodes[static_cast<std::size_t>(Service)];
  if (!n.Enabled) return {};
  const std::vector<std::string>* list = Column == scCRS ? &n.CRSCodes : Column == scMapFormat ? &n.MapFormats
                                         : Column == scInfoFormat && n.EnabledInfoFormat ? &n.InfoFormats
                                                                                           : nullptr;
  // A single value leaves nothing to pick.
  return list && list->size() > 1 ? *list : std::vector<std::string>{};
}

std::string TfrmWmsConfig::ColumnValue(int Service, int Column) const {
  if (Service < 0 || Service >= static_cast<int>(FNodes.size())) return {};
  const TWmsServiceNode& n = FNodes[static_cast<std::size_t>(Service)];
  return Column == scCRS ? n.CRSCode : Column == scMapFormat ? n.MapFormat : Column == scInfoFormat ? n.InfoFormat : "";
}

bool TfrmWmsConfig::DrawNodeLevelEditable(int Service) const {
  return Service >= 0 && Service < static_cast<int>(FNodes.size()) &&
         FNodes[static_cast<std::size_t>(Service)].Enabled &&
         FNodes[static_cast<std::size_t>(Service)].EnabledDrawNodeLevel;
}

bool TfrmWmsConfig::ChooseValue(int Column, const std::string& Value) { return ChooseValue(FFocused, Column, Value); }

bool TfrmWmsConfig::ChooseValue(int Service, int Column, const std::string& Value) {
  const std::vector<std::string> values = ColumnValues(Service, Column);
  if (std::find(values.begin(), values.end(), Value) == values.end()) return false;
  TWmsServiceNode& n = FNodes[static_cast<std::size_t>(Service)];
  (Column == scCRS ? n.CRSCode : Column == scMapFormat ? n.MapFormat : n.InfoFormat) = Value;
  // The row is written again in place: its editor may still stand in the tree.
  if (QTreeWidgetItem* item = trvServices->topLevelItem(Service)) {
    FNodeCopying = true;
    FillServiceRow(item, n);
    FNodeCopying = false;
    const bool keep = FKeepWidths;
    FKeepWidths = true;
    FitColumns(trvServices);
    FKeepWidths = keep;
  }
  return true;
}

void TfrmWmsConfig::ServiceDoubleClicked(QTreeWidgetItem* Item, int Column) {
  const int i = Item ? trvServices->indexOfTopLevelItem(Item) : -1;
  if (i < 0) return;
  SetFocused(i);
  const TWmsServiceNode& n = FNodes[static_cast<std::size_t>(i)];
  if ((Column == scCaption && n.Enabled) || !ColumnValues(i, Column).empty()) trvServices->editItem(Item, Column);
}

void TfrmWmsConfig::UpdateButtons() { FDisconnectBtn->setEnabled(FFocused >= 0); }

bool TfrmWmsConfig::AskService(std::string& Url, std::string& UserName, std::string& Password) {
  if (WmsDialogHooks().AskService) return WmsDialogHooks().AskService(Url, UserName, Password);
  TInputEditDlg input(this);
  input.AddString("URL", 450, Url, 0, 0, "", ipRequired | ipFocused);
  input.AddString("Uživatelské jméno", 150, UserName, 255, 0, "", 0);
  input.AddString("Heslo", 150, Password, 255, '*', "", 0);
  return input.Execute("Nová WMS");
}

std::string TfrmWmsConfig::FetchCapabilities(const std::string& Url, const std::string& UserName,
                                             const std::string& Password) {
  TWmsWaitCursor wait;
  const TWmsFetch fetch = WmsDialogHooks().Fetcher ? WmsDialogHooks().Fetcher(*FCfg) : WmsCapabilitiesFetcher(*FCfg);
  return fetch(Url, UserName, Password);
}

bool TfrmWmsConfig::ShowServiceException(const std::string& Document) {
  TWmsXmlDocument doc;
  std::string error;
  TExceptionReportRec report;
  if (!WmsParseXml(Document, doc, error) || !WmsReadExceptionReport(doc, report)) return false;
  MessageError("Chyba připojované WMS!<BR>Chybový kód: %s<BR>Popis chyby: %s", {report.Code, report.Description});
  return true;
}

void TfrmWmsConfig::ConnectExecute() {
  std::string url, user, password;
  for (;;) {
    if (!AskService(url, user, password)) return;
    const std::string document = FetchCapabilities(url, user, password);
    if (ShowServiceException(document)) continue;
    static std::mt19937 random{std::random_device{}()};
    const std::string name = WmsNewServiceName(FNodes, [] { return static_cast<int>(random() % 10000); });
    const TWmsNodeOutcome o = WmsMakeServiceNode(FNodes, name, url, document, password, user);
    if (o == wnRefused) {
      MessageError(WmsRefusedText);
      return;
    }
    if (o == wnNoService) {
      MessageError("Připojovaný dokument nepopisuje službu WMS!<BR>Služba nebude připojena.");
      return;
    }
    if (o == wnAdded) {
      FNodes.back().Top.SetAll(wcChecked);
      FNodes.back().Top.Expanded = true;
    }
    FFocused = static_cast<int>(FNodes.size()) - 1;
    FillServices();
    SetFocused(FFocused);
    return;
  }
}

void TfrmWmsConfig::DisconnectExecute() {
  if (FFocused < 0) return;
  FNodes.erase(FNodes.begin() + FFocused);
  FFocused = FNodes.empty() ? -1 : std::min(FFocused, static_cast<int>(FNodes.size()) - 1);
  FillServices();
  SetFocused(FFocused);
}

void TfrmWmsConfig::SettingsExecute() {
  if (!MessageQuestion("Před otevřením konfigurace připojení musíte uložit nastavení WMS.<BR> Chcete nastavení uložit nyní?"))
    return;
  FormStorage().SaveFormPlacement();
  SaveLayout();
  WmsSaveNodes(*FCfg, FNodes);
  // The user's settings editor at the layer's connection page; it writes the settings in effect
  // (the services just saved among them) before it shows them, and loads them again after OK.
  const std::string page = FCfg->LayerSection() + "\\Connection";
  bool confirmed = false;
  if (WmsDialogHooks().EditSettings) {
    confirmed = WmsDialogHooks().EditSettings(page);
  } else {
    Ref<TMapInterface> reg = MapRegistry();
    Ref<IMapCfgMgr> mgr = reg ? reg->As<IMapCfgMgr>(msCfg) : nullptr;
    Ref<ICfgSysAdmin> admin = mgr && mgr->Registry() ? mgr->Registry()->SysAdmin() : nullptr;
    if (mgr) confirmed = mgr->EditCfg(admin ? admin->ActiveUser() : 0, page);
  }
  if (!confirmed) return;
  BuildTrees();
  FormStorage().RestoreFormPlacement();
  RestoreLayout();
}

void TfrmWmsConfig::ReportExecute() {
  THtmlReport report("WMS");
  report.Add(WmsNodesReport(FNodes));
  report.Show();
}

void TfrmWmsConfig::ShowCapabilities(const std::string& Document) {
  const std::string file = GetAppTempDir() + "Capabilities.xml";
  QFile f(QString::fromStdString(file));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw std::runtime_error("Soubor " + file + " nelze zapsat: " + f.errorString().toStdString());
  f.write(Document.data(), static_cast<qint64>(Document.size()));
  f.close();
  // The document as its text: the report window lays out HTML, never a received document's tags.
  THtmlReport report("Capabilities");
  report.Add("<pre>" + HtmlEncode(Document) + "</pre>");
  report.Show();
}

void TfrmWmsConfig::ShowCapabilitiesExecute() {
  if (FFocused < 0) return;
  const TWmsServiceNode& n = FNodes[static_cast<std::size_t>(FFocused)];
  ShowCapabilities(FetchCapabilities(n.Url, n.UserName, n.Password));
}

void TfrmWmsConfig::GetCapabilitiesExecute() {
  std::string url, user, password;
  if (!AskService(url, user, password)) return;
  const std::string document = FetchCapabilities(url, user, password);
  if (ShowServiceException(document)) return;
  ShowCapabilities(document);
}

void TfrmWmsConfig::AddCapabilitiesExecute() {
  std::string file;
  if (WmsDialogHooks().AskXmlFile) {
    file = WmsDialogHooks().AskXmlFile();
  } else {
    file = QFileDialog::getOpenFileName(this, QString(), QString(), QString::fromUtf8("Soubory XML (*.xml)")).toStdString();
  }
  if (file.empty()) return;
  QFile f(QString::fromStdString(file));
  if (!f.open(QIODevice::ReadOnly)) {
    MessageError("Soubor %s nelze otevřít: %s", {file, f.errorString().toStdString()});
    return;
  }
  const QByteArray bytes = f.readAll();
  const TWmsNodeOutcome o = WmsMakeServiceNode(FNodes, "Pokus", "URL", bytes.toStdString(), "", "");
  if (o == wnRefused) {
    MessageError(WmsRefusedText);
    return;
  }
  if (o == wnNoService) {
    MessageError("Připojovaný dokument nepopisuje službu WMS!<BR>Služba nebude připojena.");
    return;
  }
  FFocused = static_cast<int>(FNodes.size()) - 1;
  FillServices();
  SetFocused(FFocused);
}

void TfrmWmsConfig::SaveLayout() {
  Ref<IMapCfgStorage> cfg = FormStorage().Storage();
  if (!cfg || !FormStorage().Active()) return;
  const std::string s = FormStorage().Section();
  cfg->WriteString(s, "ServicesColumns", trvServices->header()->saveState().toBase64().toStdString());
  cfg->WriteString(s, "LevelsColumns", trvLevels->header()->saveState().toBase64().toStdString());
  if (const QList<int> sizes = FSplit->sizes(); sizes.size() == 2 && sizes[1] > 0)
    cfg->WriteInteger(s, "LevelsHeight", sizes[1]);
}

void TfrmWmsConfig::RestoreLayout() {
  Ref<IMapCfgStorage> cfg = FormStorage().Storage();
  if (!cfg || !FormStorage().Active()) return;
  const std::string s = FormStorage().Section();
  bool restored = false;
  for (QTreeWidget* tree : {trvServices, trvLevels}) {
    const std::string state = cfg->ReadString(s, tree == trvServices ? "ServicesColumns" : "LevelsColumns", "");
    if (!state.empty() && tree->header()->restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state))))
      restored = true;
  }
  // The columns are the user's from now on; later fillings only widen the ones that would cut.
  if (restored) FKeepWidths = true;
  const int height = cfg->ReadInteger(s, "LevelsHeight", 0);
  const QList<int> sizes = FSplit->sizes();
  if (height > 0 && sizes.size() == 2) {
    const int total = sizes[0] + sizes[1];
    const int minimum = trvLevels->minimumHeight();
    // Both trees stay usable in a dialog smaller than the one the height was kept in.
    const int h = std::max(minimum, std::min(height, total - minimum));
    if (total > 2 * minimum) FSplit->setSizes({total - h, h});
  }
}

void TfrmWmsConfig::AfterShow() { RestoreLayout(); }

void TfrmWmsConfig::done(int Result) {
  SaveLayout();
  TxForm::done(Result);
}

bool TfrmWmsConfig::OkExecute() {
  for (;;) {
    const int i = WmsServiceWithoutLayers(FNodes);
    if (i < 0) break;
    TWmsServiceNode& n = FNodes[static_cast<std::size_t>(i)];
    if (!MessageQuestion("WMS \"%s\" nemá nastavenou žádnou vrstvu pro zobrazení.<BR>Chcete tuto WMS vypnout?",
                         {n.Caption})) {
      SetFocused(i);
      return false;
    }
    n.Checked = false;
    FillServices();
  }
  WmsSaveNodes(*FCfg, FNodes);
  return true;
}

// ---- the action module --------------------------------------------------------------------------

TLayerWmsActions::TLayerWmsActions(QObject* Owner, TMapGUI* GUI, const Ref<TLayerWMS>& Layer)
    : TMapActionModule(Owner), FGUI(GUI), FLayer(Layer.get()) {
  setObjectName(QString::fromLatin1(StaticClassName));
  actWmsConfig = AddAction("actWmsConfig", "WMS ...", -1);
  actWmsConfig->setToolTip(QString::fromUtf8("Připojení a nastavení WMS služeb"));
  actWmsConfig->setStatusTip(actWmsConfig->toolTip());
  actWmsConfig->setProperty("Category", QString::fromUtf8("Nástroje"));
  connect(actWmsConfig, &QAction::triggered, this, [this] { WmsConfigExecute(); });
}

void TLayerWmsActions::Activate() {
  TTbMainMenu* menu = FGUI ? FGUI->MainMenuBar() : nullptr;
  Ref<TMapMenuItem> tools = menu ? menu->GetItem("ToolsMnu") : nullptr;
  if (!tools) return;
  // Last in the menu: the commands of the modules activated before keep their places.
  tools->Add(mikItem, "WmsConfig", -1)->SetAction(actWmsConfig);
}

void TLayerWmsActions::UpdateActions() {
  actWmsConfig->setEnabled(actWmsConfig->isVisible() && !TestGlobalFlag(gfProcessRunning));
}

void TLayerWmsActions::RegisterRights(const Ref<IRightsReg>& Rights) {
  if (Rights) Rights->RegisterRight(WmsConfigRight, "Nástroje\\WMS\\Konfigurace", sgUsers);
}

void TLayerWmsActions::RefreshRights(const Ref<IRightsMgr>& Rights) {
  actWmsConfig->setVisible(!Rights || Rights->HasRight(WmsConfigRight));
}

void TLayerWmsActions::WmsConfigExecute() {
  if (!FLayer) return;
  TfrmWmsConfig::Execute(FLayer->WmsCfg());
  // Whatever the dialog's end, the display tree shows the services as they are now.
  if (WmsDialogHooks().LayerDisplayChanged) {
    WmsDialogHooks().LayerDisplayChanged();
  } else if (Ref<IViewGUI> gui = ViewGUIMgr()) {
    if (auto* w = dynamic_cast<TTwLayerDisplay*>(gui->FindToolWindow(TTwLayerDisplay::StaticClassName))) w->Redefine();
  }
}

void RegisterWmsActions(TLayerWMS& Layer) {
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
  if (!gui || gui->Active()) return;
  const auto& names = gui->RegisteredActionModules();
  if (std::find(names.begin(), names.end(), TLayerWmsActions::StaticClassName) != names.end()) return;
  TMapGUI* g = gui.get();
  Ref<TLayerWMS> layer(&Layer);
  gui->RegisterActionModule(TLayerWmsActions::StaticClassName,
                            [g, layer](QObject* Owner) { return new TLayerWmsActions(Owner, g, layer); });
}

}  // namespace korvi
