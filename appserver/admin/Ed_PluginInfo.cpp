#include "appserver/admin/Ed_PluginInfo.h"

#include <QShowEvent>
#include <QVBoxLayout>

#include "ui/T_AplikRes.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

namespace {
QString PluginQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
}  // namespace

TPluginInfoDlg::TPluginInfoDlg(QWidget* aOwner, TAsc& aAsc) : TxForm(aOwner), FAsc(aAsc) {
  setObjectName("PluginInfoDlg");
  FormStorage().SetSection("TPluginInfoDlg");
  FormStorage().SetUseCfg(true);
  setWindowTitle(QString::fromUtf8("Zásuvné moduly serveru"));
  auto* main = new QVBoxLayout(this);
  Splitter = new QSplitter(Qt::Vertical, this);
  tvPlugins = new QTreeWidget(Splitter);
  tvPlugins->setObjectName("tvPlugins");
  tvPlugins->setRootIsDecorated(false);
  tvPlugins->setHeaderLabels({QString::fromUtf8("Jméno"), QString::fromUtf8("Verze"), QString::fromUtf8("Stav")});
  tvPlugins->setColumnWidth(0, 240);
  mmoInfo = new QPlainTextEdit(Splitter);
  mmoInfo->setObjectName("mmoInfo");
  mmoInfo->setReadOnly(true);
  main->addWidget(Splitter, 1);
  auto* bottom = new QHBoxLayout;
  stbPlugins = new QStatusBar(this);
  stbPlugins->setSizeGripEnabled(false);
  stbPanel = new QLabel(stbPlugins);
  stbPlugins->addWidget(stbPanel, 1);
  btnStatistics = new QPushButton(QString::fromUtf8("Statistické údaje modulů"), this);
  btnStatistics->setObjectName("btnStatistics");
  btnStatistics->setEnabled(false);
  bottom->addWidget(stbPlugins, 1);
  bottom->addWidget(btnStatistics);
  main->addLayout(bottom);
  resize(520, 420);
  const int treeHeight = FormStorage().StoredValue("TreeHeight", 200);
  Splitter->setSizes({treeHeight, 420 - treeHeight});
  connect(tvPlugins, &QTreeWidget::currentItemChanged, this, [this] { ShowInfo(); });
  connect(btnStatistics, &QPushButton::clicked, this, [this] { StatisticsClick(); });
}

TPluginInfoDlg::~TPluginInfoDlg() {
  const QList<int> sizes = Splitter->sizes();
  if (!sizes.isEmpty()) FormStorage().SetStoredValue("TreeHeight", sizes[0]);
}

bool TPluginInfoDlg::Execute(TAsc& aAsc) {
  return ExecuteInstance([&]() -> TxForm* { return new TPluginInfoDlg(MainForm(), aAsc); }, "TPluginInfoDlg");
}

void TPluginInfoDlg::showEvent(QShowEvent* aEvent) {
  TxForm::showEvent(aEvent);
  if (!FLoaded) {
    FLoaded = true;
    LoadList();
  }
}

void TPluginInfoDlg::LoadList() {
  tvPlugins->clear();
  mmoInfo->clear();
  FPlugins.clear();
  // A failed request has shown the client's error box and answers empty: the dialog stays empty.
  const std::string text = FAsc.PluginList();
  if (!text.empty() && !ParsePluginList(text, FPlugins)) FPlugins.clear();
  TAplikRes* res = AplikRes();
  for (std::size_t i = 0; i < FPlugins.size(); ++i) {
    const TPluginRec& p = FPlugins[i];
    auto* item = new QTreeWidgetItem(tvPlugins);
    item->setText(0, PluginQ(p.ModuleName));
    item->setText(1, PluginQ(std::to_string(p.Version.Major) + "." + std::to_string(p.Version.Minor)));
    item->setText(2, PluginQ(p.Status));
    item->setData(0, Qt::UserRole, static_cast<int>(i));
    if (res) item->setIcon(0, res->Images.Icon(p.Active ? 199 : 202));
  }
  stbPanel->setText(QString::fromUtf8(" Počet modulů: ") + QString::number(FPlugins.size()));
  btnStatistics->setEnabled(!FPlugins.empty());
}

void TPluginInfoDlg::ShowInfo() {
  QTreeWidgetItem* item = tvPlugins->currentItem();
  if (!item) {
    mmoInfo->clear();
    return;
  }
  const TPluginRec& p = FPlugins[static_cast<std::size_t>(item->data(0, Qt::UserRole).toInt())];
  mmoInfo->setPlainText(PluginQ(FAsc.PluginInfo(p.Id)));
}

void TPluginInfoDlg::StatisticsClick() {
  const std::string text = FAsc.PluginStatistics();
  if (text.empty()) return;
  std::vector<std::string> lines;
  if (!PluginStatisticsHtml(text, lines)) {
    MessageError("Chybný formát statistických údajů !");
    return;
  }
  const std::string title = "Statistika zásuvných modulů";
  if (OnReport) {
    OnReport(title, lines);
    return;
  }
  Ref<THtmlReport> report = MakeRef<THtmlReport>(title);
  for (const std::string& l : lines) report->Add(l);
  report->Show();
}

}  // namespace korvi
