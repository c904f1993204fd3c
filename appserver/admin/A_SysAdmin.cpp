#include "appserver/admin/A_SysAdmin.h"

#include <QAction>

#include "base/R_GlobalFlags.h"

namespace korvi {

const char* const SysAdminUsersLogRight = "SystemMnu\\UsersLog";
const char* const SysAdminUsersLogRightCaption = "Systém\\Deník uživatelů";

TSysAdminActions::TSysAdminActions(QObject* Owner) : TMapActionModule(Owner) {
  setObjectName(QString::fromLatin1(StaticClassName));
  struct TRec {
    const char* Name;
    const char* Caption;
    const char* Hint;
    int Image;
  };
  static const TRec recs[] = {
      {"actShowSysAdmin", "Administrace ...", "Administrace uživatelských účtů", 128},
      {"actChangePassword", "Změna hesla ...", "Změnit heslo aktivního uživatele", 129},
      {"actUsersLog", "Deník uživatelů  ...", "", -1},
  };
  for (const TRec& r : recs) {
    QAction* a = AddAction(r.Name, r.Caption, r.Image);
    a->setProperty("Category", QStringLiteral("Systém"));
    if (*r.Hint) a->setToolTip(QString::fromUtf8(r.Hint));
    FByName[r.Name] = a;
  }
  connect(FByName["actShowSysAdmin"], &QAction::triggered, this, [this] { ShowSysAdminExecute(); });
  connect(FByName["actChangePassword"], &QAction::triggered, this, [this] {
    if (Hooks.ChangePassword) Hooks.ChangePassword();
  });
  connect(FByName["actUsersLog"], &QAction::triggered, this, [this] {
    if (Hooks.UsersLog) Hooks.UsersLog();
  });
}

QAction* TSysAdminActions::Action(const std::string& Name) const {
  auto it = FByName.find(Name);
  return it == FByName.end() ? nullptr : it->second;
}

void TSysAdminActions::Activate() {
  if (Hooks.PlaceInMenu) Hooks.PlaceInMenu(*this);
}

void TSysAdminActions::RefreshRights(const Ref<IRightsMgr>&) {
  FByName["actShowSysAdmin"]->setVisible(Hooks.Administrator && Hooks.Administrator());
  FByName["actChangePassword"]->setVisible(!(Hooks.SystemLogin && Hooks.SystemLogin()));
  FByName["actUsersLog"]->setVisible(Hooks.UsersLog && Hooks.HasRight && Hooks.HasRight(SysAdminUsersLogRight));
}

void TSysAdminActions::UpdateActions() {
  const bool busy = Hooks.Busy ? Hooks.Busy() : TestGlobalFlag(gfProcessRunning);
  for (auto& [name, a] : FByName) a->setEnabled(a->isVisible() && !busy);
}

void TSysAdminActions::ShowSysAdminExecute() {
  // The record may have changed since the menu was built: the check is made again.
  if (!Hooks.Administrator || !Hooks.Administrator() || !Hooks.ShowSysAdmin) return;
  Hooks.ShowSysAdmin();
  if (Hooks.AfterSysAdmin) Hooks.AfterSysAdmin();
}

}  // namespace korvi
