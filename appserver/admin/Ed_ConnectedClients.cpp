#include "appserver/admin/Ed_ConnectedClients.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "appserver/client/T_ASC.h"
#include "rtl/DateTime.h"
#include "ui/T_AplikRes.h"
#include "ui/R_InputQuery.h"

namespace korvi {

const TAscRightDef AscRightShowClients{"SystemMnu\\ConnectedClients\\Show", "Systém\\Aktivní relace\\Zobrazit"};
const TAscRightDef AscRightSendMessage{"SystemMnu\\ConnectedClients\\SendMessage",
                                       "Systém\\Aktivní relace\\Poslat zprávu"};
const TAscRightDef AscRightHaltRelation{"SystemMnu\\ConnectedClients\\HaltRelation",
                                        "Systém\\Aktivní relace\\Ukončit relace"};
const TAscRightDef AscRightPluginInfo{"SystemMnu\\PluginInfo", "Systém\\Moduly serveru"};

const std::vector<TAscRightDef>& AscActionRights() {
  static const std::vector<TAscRightDef> all{AscRightShowClients, AscRightSendMessage, AscRightHaltRelation,
                                             AscRightPluginInfo};
  return all;
}

namespace {

enum TClientsColumn {
  ccActive,
  ccDevice,
  ccIp,
  ccConnected,
  ccUser,
  ccLoggedIn,
  ccApp,
  ccPlatform,
  ccVersion,
  ccCount
};

constexpr int ClientRowRole = Qt::UserRole;       // the row's index in the copied table
constexpr int ClientTimeRole = Qt::UserRole + 1;  // the date-time of the date columns

QString ClientsQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

QString ClientsTime(TDateTime t) { return t > 0 ? ClientsQ(FormatDateTime("dd.mm.yyyy hh:nn:ss", t)) : QString(); }

// A row that sorts by the rules of its column: texts without regard to case, date-times equal
// within a second, the other columns keep the server's order.
class TClientItem : public QTreeWidgetItem {
public:
  using QTreeWidgetItem::QTreeWidgetItem;
  bool operator<(const QTreeWidgetItem& aOther) const override {
    const int c = treeWidget() ? treeWidget()->sortColumn() : ccDevice;
    switch (c) {
      case ccDevice:
      case ccIp:
      case ccUser:
      case ccApp: {
        int r = QString::compare(text(c), aOther.text(c), Qt::CaseInsensitive);
        if (r != 0) return r < 0;
        break;
      }
      case ccConnected:
      case ccLoggedIn: {
        double a = data(c, ClientTimeRole).toDouble(), b = aOther.data(c, ClientTimeRole).toDouble();
        if (std::fabs(a - b) * 86400.0 >= 1.0) return a < b;
        break;
      }
      default:
        break;
    }
    return data(ccActive, ClientRowRole).toInt() < aOther.data(ccActive, ClientRowRole).toInt();
  }
};

// What the window manager's frame and the screen's edges take beside a window.
constexpr int ScreenFrameRoom = 40;

}  // namespace

TfrmConnectedClients::TfrmConnectedClients(QWidget* aOwner, TAsc& aAsc,
                                           std::function<bool(const std::string&)> aHasRight)
    : TxForm(aOwner), FAsc(aAsc), FHasRight(std::move(aHasRight)) {
  setObjectName("frmConnectedClients");
  // Placement and columns live in the session's configuration store.
  FormStorage().SetSection("TfrmConnectedClients");
  FormStorage().SetUseCfg(true);
  setWindowTitle(ClientsQ("Aktivní relace aplikace " + FAsc.AppName()));
  auto* main = new QVBoxLayout(this);
  ToolBar = new QToolBar(this);
  main->addWidget(ToolBar);
  actSendMessage = new QAction(QString::fromUtf8("Poslat zprávu vybraným klientům..."), this);
  actSendMessage->setObjectName("actSendMessage");
  actSendMessage->setToolTip(QString::fromUtf8("Pošle zprávu vybraným uživatelům mimo aktivního"));
  actHaltRelation = new QAction(QString::fromUtf8("Ukončit vybrané relace"), this);
  actHaltRelation->setObjectName("actHaltRelation");
  actHaltRelation->setToolTip(QString::fromUtf8("Ukončí vybrané relace mimo aktivní"));
  ToolBar->addAction(actSendMessage);
  ToolBar->addAction(actHaltRelation);

  tvClients = new QTreeWidget(this);
  tvClients->setObjectName("tvClients");
  tvClients->setRootIsDecorated(false);
  tvClients->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tvClients->setColumnCount(ccCount);
  tvClients->setHeaderLabels({QString::fromUtf8("Aktivní uživatel"), QString::fromUtf8("Jméno zařízení"),
                              QString::fromUtf8("IP adresa"), QString::fromUtf8("Datum a čas připojení"),
                              QString::fromUtf8("Jméno uživatele"), QString::fromUtf8("Datum a čas přihlášení"),
                              QString::fromUtf8("Aplikace"), QString::fromUtf8("Typ aplikace"),
                              QString::fromUtf8("Verze")});
  tvClients->setSortingEnabled(true);
  tvClients->sortByColumn(ccDevice, Qt::AscendingOrder);
  tvClients->setContextMenuPolicy(Qt::ActionsContextMenu);
  tvClients->addAction(actSendMessage);
  tvClients->addAction(actHaltRelation);
  QHeaderView* header = tvClients->header();
  header->setSectionsClickable(true);
  header->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(header, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { ShowHeaderMenu(at); });
  main->addWidget(tvClients, 1);
  stbClients = new QStatusBar(this);
  stbClients->setSizeGripEnabled(false);
  stbPanel = new QLabel(stbClients);
  stbClients->addWidget(stbPanel, 1);
  main->addWidget(stbClients);
  resize(1000, 380);

  connect(actSendMessage, &QAction::triggered, this, [this] { SendMessageClick(); });
  connect(actHaltRelation, &QAction::triggered, this, [this] { HaltRelationClick(); });
  connect(tvClients, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });

  // The list follows the server's notices: the client's own handler first, then ours.
  FOldReceiveMessage = FAsc.GetReceiveMessage(mtUpdateClients);
  FAsc.SetReceiveMessage(mtUpdateClients, [this](std::uint32_t aSender, const std::string& aData) {
    if (FOldReceiveMessage) FOldReceiveMessage(aSender, aData);
    RefreshList();
  });
  if (FAsc.Connected()) FAsc.UpdateClients();
  const bool restored = RestoreColumns();
  RefreshList();
  // Without a layout of the user's the columns take their contents' width, and the window widens
  // to show them all, as far as the screen lets it (the window manager's frame beside).
  if (!restored) {
    for (int c = 0; c < ccCount; ++c) tvClients->resizeColumnToContents(c);
    const QMargins m = main->contentsMargins();
    int want = tvClients->header()->length() + 2 * tvClients->frameWidth() + m.left() + m.right() +
               tvClients->verticalScrollBar()->sizeHint().width();
    if (const QScreen* s = aOwner ? aOwner->screen() : QGuiApplication::primaryScreen())
      want = std::min(want, s->availableGeometry().width() - ScreenFrameRoom);
    if (want > width()) resize(want, height());
  }
}

TfrmConnectedClients::~TfrmConnectedClients() {
  SaveColumns();
  FAsc.SetReceiveMessage(mtUpdateClients, FOldReceiveMessage);
}

bool TfrmConnectedClients::Execute(TAsc& aAsc, std::function<bool(const std::string&)> aHasRight) {
  return ExecuteInstance([&]() -> TxForm* { return new TfrmConnectedClients(MainForm(), aAsc, aHasRight); },
                         "TfrmConnectedClients");
}

void TfrmConnectedClients::RefreshList() {
  FClients = FAsc.ClientDataTable();
  const std::vector<TCID> keep = Selected();
  tvClients->setUpdatesEnabled(false);
  tvClients->setSortingEnabled(false);
  tvClients->clear();
  TAplikRes* res = AplikRes();
  for (std::size_t i = 0; i < FClients.size(); ++i) {
    const TClientData& c = FClients[i];
    auto* item = new TClientItem(tvClients);
    item->setData(ccActive, ClientRowRole, static_cast<int>(i));
    if (c.CID == FAsc.OwnCID() && res) item->setIcon(ccActive, res->Images.Icon(70));
    item->setText(ccDevice, ClientsQ(c.DeviceName));
    item->setText(ccIp, ClientsQ(c.BindingIp));
    item->setText(ccConnected, ClientsTime(c.ConnectTime));
    item->setData(ccConnected, ClientTimeRole, c.ConnectTime);
    if (c.LoginTime > 0)
      item->setText(ccUser, ClientsQ(c.UserName));
    else if (c.AppPlatform == apMap)
      item->setText(ccUser, QString::fromUtf8("Uživatel nepřihlášen"));
    item->setText(ccLoggedIn, ClientsTime(c.LoginTime));
    item->setData(ccLoggedIn, ClientTimeRole, c.LoginTime);
    item->setText(ccApp, ClientsQ(c.AppName));
    item->setText(ccPlatform, ClientsQ(AppPlatformName(c.AppPlatform)));
    item->setText(ccVersion, ClientsQ(c.VersionInfo));
    if (std::find(keep.begin(), keep.end(), c.CID) != keep.end()) item->setSelected(true);
  }
  tvClients->setSortingEnabled(true);
  tvClients->setUpdatesEnabled(true);
  stbPanel->setText(QString::fromUtf8(" Počet aktivních relací : ") + QString::number(FClients.size()));
  UpdateActions();
}

std::vector<TCID> TfrmConnectedClients::Selected() const {
  std::vector<TCID> r;
  for (QTreeWidgetItem* item : tvClients->selectedItems()) {
    int i = item->data(ccActive, ClientRowRole).toInt();
    if (i >= 0 && static_cast<std::size_t>(i) < FClients.size()) r.push_back(FClients[static_cast<std::size_t>(i)].CID);
  }
  return r;
}

void TfrmConnectedClients::UpdateActions() {
  const QList<QTreeWidgetItem*> rows = tvClients->selectedItems();
  auto allowed = [&](const char* aRight) {
    if (rows.isEmpty() || !FHasRight || !FHasRight(aRight)) return false;
    if (rows.size() > 1) return true;
    // One row: only another desktop map client.
    const TClientData& c = FClients[static_cast<std::size_t>(rows[0]->data(ccActive, ClientRowRole).toInt())];
    return c.CID != FAsc.OwnCID() && c.AppPlatform == apMap;
  };
  actSendMessage->setEnabled(allowed(AscRightSendMessage.KeyPath));
  actHaltRelation->setEnabled(allowed(AscRightHaltRelation.KeyPath));
}

void TfrmConnectedClients::PostToSelected(std::uint8_t aKind, const std::string& aText) {
  for (TCID cid : Selected())
    if (cid != FAsc.OwnCID()) FAsc.PostMessage(cid, aKind, aText);
}

void TfrmConnectedClients::SendMessageClick() {
  UpdateActions();
  if (!actSendMessage->isEnabled()) return;
  std::string text;
  bool ok;
  if (OnAskText) {
    ok = OnAskText(text);
  } else {
    QString t = InputMultiLineText(this, QString::fromUtf8("Poslat zprávu"), QStringLiteral("Text"),
                                               QString(), &ok);
    text = t.toUtf8().toStdString();
  }
  if (!ok || text.empty()) return;
  PostToSelected(mtDialog, text);
}

void TfrmConnectedClients::HaltRelationClick() {
  UpdateActions();
  if (!actHaltRelation->isEnabled()) return;
  if (!MessageQuestion("Chcete vybrané relace skutečně ukončit?")) return;
  PostToSelected(mtHalt, std::string());
}

void TfrmConnectedClients::ShowHeaderMenu(const QPoint& aAt) {
  QMenu menu(this);
  QTreeWidgetItem* labels = tvClients->headerItem();
  for (int c = 0; c < ccCount; ++c) {
    QAction* a = menu.addAction(labels->text(c));
    a->setCheckable(true);
    a->setChecked(!tvClients->isColumnHidden(c));
    connect(a, &QAction::toggled, this, [this, c](bool aOn) { tvClients->setColumnHidden(c, !aOn); });
  }
  menu.exec(tvClients->header()->mapToGlobal(aAt));
}

bool TfrmConnectedClients::RestoreColumns() {
  Ref<IMapCfgStorage> cfg = FormStorage().Storage();
  if (!cfg) return false;
  std::string state = cfg->ReadString(FormStorage().Section(), "Columns", "");
  return !state.empty() && tvClients->header()->restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
}

void TfrmConnectedClients::SaveColumns() {
  Ref<IMapCfgStorage> cfg = FormStorage().Storage();
  if (cfg) cfg->WriteString(FormStorage().Section(), "Columns", tvClients->header()->saveState().toBase64().toStdString());
}

}  // namespace korvi
