#include "layers/external/wms/Dlg_WmsConfig.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <random>

#include "base/R_GlobalFlags.h"
#include "config/Ed_CfgDlg.h"
#include "config/Ed_InputEdit.h"
#include "config/T_CfgReg.h"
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
  auto* split = new QSplitter(Qt::Vertical, this);
  trvServices = new QTreeWidget(split);
  trvServices->setObjectName("trvServices");
  trvServices->setColumnCount(scColumnCount);
  trvServices->setHeaderLabels({"Název", "Popis", "Verze", "URL", "Souřadnicový systém", "Maximální velikost výřezu",
                                "Formát mapy", "Formát informace", "Kreslení uzlových vrstev", "Chybový kód",
                                "Popis chyby"});
  trvServices->setRootIsDecorated(false);
  trvServices->setSelectionMode(QAbstractItemView::ExtendedSelection);
  trvServices->setSelectionBehavior(QAbstractItemView::SelectRows);
  trvServices->setEditTriggers(QAbstractItemView::NoEditTriggers);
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
  buttons->addStretch(1);
  FOkBtn = button("btnOK", "OK");
  FCancelBtn = button("btnCancel", "Návrat");
  main->addLayout(buttons);
  connect(FConnectBtn, &QPushButton::clicked, this, [this] { ConnectExecute(); });
  connect(FDisconnectBtn, &QPushButton::clicked, this, [this] { DisconnectExecute(); });
  connect(FSettingsBtn, &QPushButton::clicked, this, [this] { SettingsExecute(); });
  connect(FReportBtn, &QPushButton::clicked, this, [this] { ReportExecute(); });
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

void TfrmWmsConfig::FillServices() {
  FNodeCopying = true;
  trvServices->clear();
  for (const TWmsServiceNode& n : FNodes) {
    auto* item = new QTreeWidgetItem(trvServices);
    item->setText(scCaption, WmsQS(n.Caption));
    item->setText(scDescription, WmsQS(n.Description));
    item->setText(scVersion, WmsQS(n.Version));
    item->setText(scUrl, WmsQS(n.Url));
    item->setText(scCRS, WmsQS(WmsCrsText(n.CRSCode)));
    item->setText(scMaxSize, WmsQS(std::to_string(n.MaxWidth) + "x" + std::to_string(n.MaxHeight) + " [px]"));
    item->setText(scMapFormat, WmsQS(PictureTypeName(MimeToPictureType(n.MapFormat))));
    item->setText(scInfoFormat, WmsQS(TextTypeName(MimeToTextType(n.InfoFormat))));
    if (!n.EnabledInfoFormat) item->setForeground(scInfoFormat, QBrush(Qt::gray));
    item->setText(scErrorCode, WmsQS(n.ExceptionReport.Code));
    item->setText(scErrorText, WmsQS(n.ExceptionReport.Description));
    Qt::ItemFlags flags = item->flags() | Qt::ItemIsUserCheckable;
    if (n.Enabled) flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    item->setCheckState(scCaption, n.Checked ? Qt::Checked : Qt::Unchecked);
    if (n.EnabledDrawNodeLevel) item->setCheckState(scDrawNodeLevel, n.DrawNodeLevel ? Qt::Checked : Qt::Unchecked);
    if (!n.Enabled)
      for (int c = 0; c < scColumnCount; ++c) item->setForeground(c, QBrush(Qt::gray));
  }
  // Every column as wide as its caption and values: nothing of them is cut (the list scrolls).
  for (int c = 0; c < scColumnCount; ++c) trvServices->resizeColumnToContents(c);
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
  for (int c = 0; c < trvLevels->columnCount(); ++c) trvLevels->resizeColumnToContents(c);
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

bool TfrmWmsConfig::ChooseValue(int Column, const std::string& Value) {
  if (FFocused < 0) return false;
  TWmsServiceNode& n = FNodes[static_cast<std::size_t>(FFocused)];
  if (!n.Enabled) return false;
  const std::vector<std::string>* list = Column == scCRS ? &n.CRSCodes : Column == scMapFormat ? &n.MapFormats
                                         : Column == scInfoFormat && n.EnabledInfoFormat ? &n.InfoFormats
                                                                                           : nullptr;
  if (!list || list->size() < 2 || std::find(list->begin(), list->end(), Value) == list->end()) return false;
  (Column == scCRS ? n.CRSCode : Column == scMapFormat ? n.MapFormat : n.InfoFormat) = Value;
  FillServices();
  return true;
}

void TfrmWmsConfig::ServiceDoubleClicked(QTreeWidgetItem* Item, int Column) {
  const int i = Item ? trvServices->indexOfTopLevelItem(Item) : -1;
  if (i < 0) return;
  SetFocused(i);
  TWmsServiceNode& n = FNodes[static_cast<std::size_t>(i)];
  if (Column == scCaption) {
    if (n.Enabled) trvServices->editItem(Item, scCaption);
    return;
  }
  const std::vector<std::string>* list = Column == scCRS ? &n.CRSCodes : Column == scMapFormat ? &n.MapFormats
                                         : Column == scInfoFormat && n.EnabledInfoFormat ? &n.InfoFormats
                                                                                           : nullptr;
  if (!n.Enabled || !list || list->size() < 2) return;
  QStringList items;
  const std::string& current = Column == scCRS ? n.CRSCode : Column == scMapFormat ? n.MapFormat : n.InfoFormat;
  int at = 0;
  for (std::size_t k = 0; k < list->size(); ++k) {
    const std::string& v = (*list)[k];
    items << WmsQS(Column == scCRS ? WmsCrsText(v) : Column == scMapFormat ? PictureTypeName(MimeToPictureType(v))
                                                                         : TextTypeName(MimeToTextType(v)));
    if (v == current) at = static_cast<int>(k);
  }
  bool ok = false;
  const QString picked = QInputDialog::getItem(this, "WMS", trvServices->headerItem()->text(Column), items, at, false, &ok);
  if (!ok) return;
  const int k = static_cast<int>(items.indexOf(picked));
  if (k >= 0) ChooseValue(Column, (*list)[static_cast<std::size_t>(k)]);
}

void TfrmWmsConfig::UpdateButtons() { FDisconnectBtn->setEnabled(FFocused >= 0); }

void TfrmWmsConfig::ConnectExecute() {
  std::string url, user, password;
  for (;;) {
    bool entered = false;
    if (WmsDialogHooks().AskService) {
      entered = WmsDialogHooks().AskService(url, user, password);
    } else {
      TInputEditDlg input(this);
      input.AddString("URL", 450, url, 0, 0, "", ipRequired | ipFocused);
      input.AddString("Uživatelské jméno", 150, user, 255, 0, "", 0);
      input.AddString("Heslo", 150, password, 255, '*', "", 0);
      entered = input.Execute("Nová WMS");
    }
    if (!entered) return;
    std::string document;
    {
      TWmsWaitCursor wait;
      const TWmsFetch fetch = WmsDialogHooks().Fetcher ? WmsDialogHooks().Fetcher(*FCfg) : WmsCapabilitiesFetcher(*FCfg);
      document = fetch(url, user, password);
    }
    TWmsXmlDocument doc;
    std::string error;
    TExceptionReportRec report;
    if (WmsParseXml(document, doc, error) && WmsReadExceptionReport(doc, report)) {
      MessageError("Chyba připojované WMS!<BR>Chybový kód: %s<BR>Popis chyby: %s", {report.Code, report.Description});
      continue;
    }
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
  WmsSaveNodes(*FCfg, FNodes);
  Ref<IMapCfgStore> store = NewMapCfgStorage();
  const std::string section = FCfg->LayerSection();
  FCfg->SaveConfiguration(*store, section);
  Ref<ICfgReg> reg = MakeRef<TCfgReg>(store);
  FCfg->RegisterConfiguration(reg, section, "WMS");
  if (!TUniCfgDlg::Execute("Nastavení připojení", reg->RegFrames(), store)) return;
  FCfg->LoadConfiguration(*store, section);
  BuildTrees();
}

void TfrmWmsConfig::ReportExecute() {
  THtmlReport report("WMS");
  report.Add(WmsNodesReport(FNodes));
  report.Show();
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
