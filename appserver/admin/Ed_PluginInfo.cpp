#include "appserver/admin/Ed_PluginInfo.h"

#include <QShowEvent>
#include <QVBoxLayout>

#include <cctype>

#include "base/T_Xml.h"
#include "ui/T_AplikRes.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

namespace {

QString PluginQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

bool PluginBool(const Ref<IXmlNode>& aNode, const std::string& aName) {
  Ref<IXmlNode> n = aNode->Find(aName);
  if (!n) return false;
  std::string v = n->Value().AsString();
  for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return v == "true" || v == "1" || v == "ano" || v == "yes";
}

std::string PluginText(const Ref<IXmlNode>& aNode, const std::string& aName) {
  Ref<IXmlNode> n = aNode->Find(aName);
  return n ? n->Value().AsString() : std::string();
}

std::string PluginCaption(const Ref<IXmlNode>& aNode) {
  std::string c = aNode->Caption();
  return c.empty() ? aNode->Name() : c;
}

}  // namespace

bool ParsePluginList(const std::string& aXml, std::vector<TPluginRec>& aPlugins) {
  aPlugins.clear();
  Ref<TXmlDocument> doc = MakeRef<TXmlDocument>("");
  if (!doc->LoadFromXml(aXml) || !doc->DocumentElement()) return false;
  Ref<IXmlNode> root = doc->DocumentElement();
  for (int i = 0; i < root->ChildCount(); ++i) {
    Ref<IXmlNode> n = root->ChildNodes(i);
    TPluginRec p;
    p.Id = PluginText(n, "id");
    p.ModuleName = PluginText(n, "module-name");
    p.Version = TVersion::FromText(PluginText(n, "version"));
    p.AutoRun = PluginBool(n, "auto-run");
    p.Status = PluginText(n, "Status");
    p.Active = PluginBool(n, "active");
    aPlugins.push_back(std::move(p));
  }
  return true;
}

bool PluginStatisticsHtml(const std::string& aXml, std::vector<std::string>& aLines) {
  aLines.clear();
  Ref<TXmlDocument> doc = MakeRef<TXmlDocument>("plugin-statistics");
  if (!doc->LoadFromXml(aXml) || !doc->DocumentElement()) return false;
  Ref<IXmlNode> root = doc->DocumentElement();
  aLines.push_back("<h1>Statistika zásuvných modulů</h1>");
  for (int i = 0; i < root->ChildCount(); ++i) {
    Ref<IXmlNode> n = root->ChildNodes(i);
    const std::string name = n->Name();
    if (name.size() >= 2 && name[0] == 'P' && std::isdigit(static_cast<unsigned char>(name[1]))) {
      aLines.push_back("<p>");
      aLines.push_back("<u>Modul:</u>");
      aLines.push_back("<b>&nbsp;&nbsp;" + HtmlEncode(PluginCaption(n)) + "</b>");
      aLines.push_back("</p>");
      for (int k = 0; k < n->ChildCount(); ++k) {
        Ref<IXmlNode> item = n->ChildNodes(k);
        aLines.push_back("<p>");
        aLines.push_back("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;" + HtmlEncode(PluginCaption(item)) + ":");
        aLines.push_back("&nbsp;&nbsp;" + HtmlEncode(item->Value().AsString()));
        aLines.push_back("</p>");
      }
      aLines.push_back("<br>");
    } else {
      aLines.push_back("<p>");
      aLines.push_back(HtmlEncode(PluginCaption(n)) + ":");
      aLines.push_back("<b>&nbsp;&nbsp;" + HtmlEncode(n->Value().AsString()) + "</b>");
      aLines.push_back("</p>");
    }
  }
  return true;
}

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
