#include "greenery/maintenance/R_UdrzbaBrwKit.h"

#include <QAction>
#include <QToolBar>

#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/I_GrfLayerState.h"

namespace korvi {

QAction* UdrzbaBrwButton(QToolBar* Bar, const char* Name, const char* Hint, std::function<void()> Click) {
  Bar->addSeparator();
  QAction* a = Bar->addAction(QString::fromUtf8(Hint));
  a->setObjectName(Name);
  a->setToolTip(QString::fromUtf8(Hint));
  QObject::connect(a, &QAction::triggered, a, [Click = std::move(Click)] { Click(); });
  return a;
}

bool UdrzbaSyncEditable(const std::string& Database, const std::string& Table, std::string& Message) {
  const Ref<IAsc> asc = TablesASC();
  const Ref<IAscSyncNumbers> sync = GrfSyncNumbers();
  if (!asc || !sync || !asc->GetEnabledModule(22)) return true;
  bool shared = false;
  return sync->SyncTableExists(Database, Table, shared, Message) &&
         (!shared || sync->SyncTableAccess(Database, Table, false, Message));
}

void UdrzbaUnderLock(const std::string& Database, const std::string& Table, const TGrfIdt& Key, const char* Purpose,
                     const std::string& Subject, const std::function<void(const std::string&)>& Warning,
                     const std::function<void(const std::string&)>& Error, const std::function<void()>& Change) {
  const Ref<ILockMgr> locks = GrfLockMgr();
  if (locks && !locks->Acquire(Database, Table, Key, Purpose, true)) {
    Warning(Subject + " " + locks->LastMsg());
    return;
  }
  Change();
  if (locks && !locks->Release(Database, Table, Key)) Error(Subject + " " + locks->LastMsg());
}

}  // namespace korvi
