#include "economics/R_WCECodeBookKit.h"

#include <QAction>
#include <QToolBar>

#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_LockFile.h"
#include "base/R_Log.h"
#include "layers/grf/I_GrfLayerState.h"
#include "ui/R_Msg.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {
constexpr int SyncModule = 22;
}  // namespace

TWCECodeBookHooks& WCECodeBookHooks() {
  static TWCECodeBookHooks hooks;
  return hooks;
}

std::vector<TWCELevelItem> WCEEventLevels() {
  return WCECodeBookHooks().Levels ? WCECodeBookHooks().Levels() : std::vector<TWCELevelItem>{};
}

bool WCESlopeLevel(std::uint16_t Level) {
  // The slope classes are known for the levels 0 to 255 only.
  return Level < 256 && WCECodeBookHooks().SlopeLevel && WCECodeBookHooks().SlopeLevel(Level);
}

std::vector<std::string> WCELinkedCodeBookNames(std::uint16_t Level) {
  return WCECodeBookHooks().LinkedCodeBooks ? WCECodeBookHooks().LinkedCodeBooks(Level) : std::vector<std::string>{};
}

bool WCELevelHasCodeBook(std::uint16_t Level, const std::string& CodeBook) {
  for (const std::string& b : WCELinkedCodeBookNames(Level))
    if (SameText(b, CodeBook)) return true;
  return false;
}

bool WCECodeValueMatches(std::uint16_t Level, const std::string& CodeBook, std::int32_t Code,
                         const std::array<std::int32_t, 4>& Values) {
  const std::vector<std::string> names = WCELinkedCodeBookNames(Level);
  for (std::size_t j = 0; j < names.size(); ++j)
    if (SameText(names[j], CodeBook)) return j < Values.size() && Values[j] == Code;
  return false;
}

bool WCEHasRight(const std::string& KeyPath) {
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  const Ref<IRightsMgr> rights = sys ? sys->Rights() : nullptr;
  return rights && rights->HasRight(KeyPath);
}

std::string WCEGrfDatabase() {
  const Ref<IAsc> asc = TablesASC();
  return asc ? asc->GetDbProxy(altGrf) : std::string();
}

bool WCESyncEditable(const std::string& Database, const std::string& Table, std::string& Message) {
  const Ref<IAsc> asc = TablesASC();
  const Ref<IAscSyncNumbers> sync = GrfSyncNumbers();
  if (!asc || !sync || !asc->GetEnabledModule(SyncModule)) return true;
  bool shared = false;
  return sync->SyncTableExists(Database, Table, shared, Message) &&
         (!shared || sync->SyncTableAccess(Database, Table, false, Message));
}

bool WCESyncShared(const std::string& Database, const std::string& Table) {
  const Ref<IAsc> asc = TablesASC();
  const Ref<IAscSyncNumbers> sync = GrfSyncNumbers();
  if (!asc || !sync || !asc->GetEnabledModule(SyncModule)) return false;
  bool shared = false;
  std::string message;
  return !sync->SyncTableExists(Database, Table, shared, message) || shared;
}

void WCEUnderLock(const std::string& Database, const std::string& Table, const TGrfIdt& Key, const std::string& Subject,
                  const std::function<void(const std::string&)>& Warning,
                  const std::function<void(const std::string&)>& Error, const std::function<void()>& Change) {
  const Ref<ILockMgr> locks = GrfLockMgr();
  if (locks && !locks->Acquire(Database, Table, Key, "editace", true)) {
    Warning(Subject + " " + locks->LastMsg());
    return;
  }
  Change();
  if (locks && !locks->Release(Database, Table, Key)) Error(Subject + " " + locks->LastMsg());
}

bool WCEUnlocked(const std::string& Database, const std::string& Table, const TGrfIdt& Key, std::string& Message) {
  const Ref<ILockMgr> locks = GrfLockMgr();
  if (!locks || locks->Unlocked(Database, Table, Key, true)) return true;
  Message = locks->LastMsg();
  return false;
}

void WCEGuarded(const char* Where, const std::function<void()>& Body) {
  try {
    Body();
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string(Where) + ": " + e.what());
    MessageError(e.what());
  }
}

QAction* WCEBrwButton(QToolBar* Bar, const char* Name, const char* Hint, std::function<void()> Click) {
  QAction* a = Bar->addAction(QString::fromUtf8(Hint));
  a->setObjectName(Name);
  a->setToolTip(QString::fromUtf8(Hint));
  QObject::connect(a, &QAction::triggered, a, [Name, Click = std::move(Click)] { WCEGuarded(Name, Click); });
  return a;
}

}  // namespace korvi
