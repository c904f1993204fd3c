#include "appserver/admin/Ed_SyncStart.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "appserver/admin/R_AdminForm.h"
#include "base/R_Conv.h"
#include "ui/R_Msg.h"
#include "ui/T_AplikRes.h"

namespace korvi {

namespace {

constexpr double SyncRunFresh = 1.0 / 24;  // a run newer than an hour
constexpr double SyncWarnAfter = 2;        // days
constexpr double SyncRefuseAfter = 4;      // days: editing is refused (as the table-access check)

}  // namespace

bool SyncRecentlyRun(const TSyncInfoAnswer& aInfo, TDateTime aNow) {
  return aInfo.State == psRun && aNow < aInfo.Statistics.LastSyncTime + SyncRunFresh;
}

std::string SyncOfflineWarning(const TSyncInfoAnswer& aInfo, TDateTime aNow) {
  const TDateTime last = aInfo.Statistics.LastSyncTime;
  if (last == 0) return "Nebylo provedeno sesynchronizování databáze";
  if (aNow > last + SyncRefuseAfter) return "Příliš dlouho nebyla provedena synchronizace!<br>Je zakázána tvorba a editace dat!";
  if (aNow > last + SyncWarnAfter)
    return "Již " + DurationToShortStr(aNow - last) + " nebyla provedena synchronizace<br>" + "Za " +
           DurationToShortStr(last + SyncRefuseAfter - aNow) + " bude zakázána tvorba a editace dat!";
  return {};
}

int SyncStateImage(TSyncProjectState aState) {
  switch (aState) {
    case psStop: return 200;
    case psRun: return 199;
    case psWarning: return 491;
    case psStarting: return 29;
    case psStopping: return 28;
    case psError: break;
  }
  return 202;
}

TSyncStartDlg::TSyncStartDlg(QWidget* aOwner, TSyncStartSource aSource) : TxForm(aOwner), FSource(std::move(aSource)) {
  setObjectName("SyncStartDlg");
  setWindowTitle(QString::fromUtf8("Synchronizace"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  auto* main = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  StateIco = new QLabel(this);
  StateIco->setObjectName("StateIco");
  StateMsgLbl = new QLabel(this);
  StateMsgLbl->setObjectName("StateMsgLbl");
  StateMsgLbl->setWordWrap(true);
  row->addWidget(StateIco);
  row->addWidget(StateMsgLbl, 1);
  main->addLayout(row);
  Progress = new QProgressBar(this);
  Progress->setObjectName("Progress");
  Progress->setRange(0, 0);  // a marquee
  main->addWidget(Progress);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnClose = new QPushButton(QString::fromUtf8("Zavřít"), this);
  btnClose->setObjectName("btnClose");
  InterruptBtn = new QPushButton(QString::fromUtf8("Pokračovat"), this);
  InterruptBtn->setObjectName("InterruptBtn");
  InterruptBtn->setToolTip(QString::fromUtf8(
      "Pokračovat ve startu mapy přestože některé editační funkce nebudou nejspíše dostupné"));
  buttons->addWidget(btnClose);
  buttons->addWidget(InterruptBtn);
  main->addLayout(buttons);
  connect(btnClose, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(InterruptBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  Timer = new QTimer(this);
  Timer->setInterval(1000);
  connect(Timer, &QTimer::timeout, this, [this] { TimerStep(); });
}

void TSyncStartDlg::showEvent(QShowEvent* aEvent) {
  TxForm::showEvent(aEvent);
  if (!Timer->isActive()) {
    TimerStep();
    Timer->start();
  }
}

void TSyncStartDlg::TimerStep() {
  const TSyncInfoAnswer info = FSource.SyncInfo ? FSource.SyncInfo() : TSyncInfoAnswer{};
  if (SyncRecentlyRun(info, FSource.Now())) {
    Timer->stop();
    SetModalResult(mrOk);
    return;
  }
  ShownState = info.State;
  QPixmap picture(32, 32);
  picture.fill(palette().color(QPalette::Button));
  if (TAplikRes* res = AplikRes()) {
    QPainter p(&picture);
    p.drawImage(picture.rect(), res->Images.GetBitmap(SyncStateImage(info.State)));
  }
  StateIco->setPixmap(picture);
  Progress->setVisible(info.State == psRun);
  StateMsgLbl->setText(AdminQ(info.StateMsg));
}

void TSyncStartDlg::Execute(const TSyncStartSource& aSource) {
  const TSyncInfoAnswer info = aSource.SyncInfo ? aSource.SyncInfo() : TSyncInfoAnswer{};
  const TDateTime now = aSource.Now();
  if (SyncRecentlyRun(info, now)) return;
  if (aSource.KeyMode == smOnline) {
    ExecuteInstance([&]() -> TxForm* { return new TSyncStartDlg(MainForm(), aSource); }, "TSyncStartDlg");
    return;
  }
  const std::string warning = SyncOfflineWarning(info, now);
  if (!warning.empty()) MessageWarning(warning);
}

}  // namespace korvi
