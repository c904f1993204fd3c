#include "economics/R_WCEConfirm.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QWidget>

#include "base/I_SysAdmin.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "economics/R_WCEEntry.h"
#include "rtl/DateTime.h"

namespace korvi {

namespace {

// The page that holds the control; the first page when none does (or the dialog has no pages).
void WCEConfirmShow(const TWCEConfirmSite& Site, QWidget* Control) {
  if (Site.Pages && Site.Pages->count() > 0) {
    QWidget* page = Site.Pages->widget(0);
    for (int i = 0; Control && i < Site.Pages->count(); ++i)
      if (Site.Pages->widget(i)->isAncestorOf(Control)) {
        page = Site.Pages->widget(i);
        break;
      }
    Site.Pages->setCurrentWidget(page);
  }
  if (Control) Control->setFocus();
}

}  // namespace

bool WCEConfirmRefuse(const TWCEConfirmSite& Site, const std::string& Text, QWidget* Control) {
  if (Site.Warning) Site.Warning(Text);
  WCEConfirmShow(Site, Control);
  return false;
}

bool WCEConfirmNumbers(const TWCEConfirmSite& Site, std::initializer_list<QLineEdit*> Fields,
                       const std::string& Prefix) {
  for (QLineEdit* e : Fields) {
    double v = 0;
    const std::string text = e->text().toStdString();
    if (!WCEPriceFromText(text, v)) return WCEConfirmRefuse(Site, Prefix + text, e);
  }
  return true;
}

bool WCEConfirmChecks(const TWCEConfirmSite& Site,
                      const std::function<TWCEConfirmResult(bool Confirmed, TWCEConfirmFailure& Failure)>& Check) {
  bool confirmed = false;
  for (;;) {
    TWCEConfirmFailure failure;
    const TWCEConfirmResult r = Check(confirmed, failure);
    if (r == wcrOk) return true;
    if (r == wcrAsk && Site.Question && Site.Question(failure.Text)) {
      confirmed = true;
      continue;
    }
    QWidget* control = Site.Dialog && !failure.Field.empty()
                           ? Site.Dialog->findChild<QWidget*>(QString::fromStdString(failure.Field))
                           : nullptr;
    // A question answered no is no refusal: nothing more is said.
    if (r == wcrRefused) return WCEConfirmRefuse(Site, failure.Text, control);
    WCEConfirmShow(Site, control);
    return false;
  }
}

void WCEConfirmStamp(THistoryRec& History) {
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  History.UpdateUser = sys ? sys->ActiveUser() : 0;
  History.UpdateTime = Now();
  if (History.CreationTime == 0) {
    History.CreationUser = History.UpdateUser;
    History.CreationTime = History.UpdateTime;
  }
}

}  // namespace korvi
