#pragma once
// The synchronisation start check of the log-in: when the application's data are synchronised
// with other servers, it tells the user how long ago they were last synchronised (working
// offline), warns before editing is refused for staleness, or (working online) shows the state
// of the synchronisation until it has run or the user goes on.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <string>

#include "appserver/client/M_Asc.h"
#include "ui/T_xForm.h"

namespace korvi {

// What the check asks: the synchronisation state of the vector layer's database (the client's
// SyncInfo, cached by it for a second), the client's key mode and the present time.
struct TSyncStartSource {
  std::function<TSyncInfoAnswer()> SyncInfo;
  TSyncKeyMode KeyMode = smOnline;
  std::function<TDateTime()> Now = [] { return korvi::Now(); };
};

// A running synchronisation whose last run is less than an hour old: nothing to say.
bool SyncRecentlyRun(const TSyncInfoAnswer& aInfo, TDateTime aNow);
// The warning of the offline mode (mark-up), empty when there is none.
std::string SyncOfflineWarning(const TSyncInfoAnswer& aInfo, TDateTime aNow);
// The picture of the shared image list for a state.
int SyncStateImage(TSyncProjectState aState);

class TSyncStartDlg : public TxForm {
public:
  TSyncStartDlg(QWidget* aOwner, TSyncStartSource aSource);
  // The whole check: returns at once, shows a warning, or runs the dialog modally.
  static void Execute(const TSyncStartSource& aSource);

  QLabel *StateIco, *StateMsgLbl;
  QProgressBar* Progress;
  QPushButton *btnClose, *InterruptBtn;
  QTimer* Timer;
  // The state the dialog shows now.
  TSyncProjectState ShownState = psError;

protected:
  void showEvent(QShowEvent* aEvent) override;

private:
  void TimerStep();
  TSyncStartSource FSource;
};

}  // namespace korvi
