#include "config/A_Cfg.h"

#include <QMenu>

#include "base/R_GlobalFlags.h"

namespace korvi {

namespace {
// The process-wide flag of a running drawing or other long process.
constexpr std::uint8_t CfgActionsProcessFlag = 2;
}  // namespace

TCfgActions::TCfgActions(QObject* Owner, Ref<IMapCfgMgr> Mgr) : TMapActionModule(Owner), FMgr(std::move(Mgr)) {
  FEditCfg = AddAction("aEditCfg", "Konfigurace ...", 72);
  FEditCfg->setProperty("category", QString::fromUtf8("Nastavení"));
  FEditCfg->setToolTip(QString::fromUtf8("Nastavení konfigurace aktivního uživatele"));
  FEditCfg->setStatusTip(FEditCfg->toolTip());
  FEditCfg->setShortcut(Qt::Key_F10);
  connect(FEditCfg, &QAction::triggered, this, [this] { aEditCfgExecute(); });
}

void TCfgActions::UpdateActions() {
  FEditCfg->setEnabled(FEditCfg->isVisible() && !TestGlobalFlag(CfgActionsProcessFlag));
}

void TCfgActions::RefreshVisibility() {
  Ref<ICfgSysAdmin> admin = FMgr && FMgr->Registry() ? FMgr->Registry()->SysAdmin() : nullptr;
  FEditCfg->setVisible(admin && admin->HasRight("Settings\\Cfg\\Edit"));
}

void TCfgActions::Activate() {
  if (PlaceInMenu) {
    PlaceInMenu(*this);
    return;
  }
  Ref<ICfgGui> gui = FMgr && FMgr->Registry() ? FMgr->Registry()->Gui() : nullptr;
  if (QMenu* menu = gui ? gui->MainMenu("SettingsMnu") : nullptr) menu->addAction(FEditCfg);
}

void TCfgActions::aEditCfgExecute() {
  if (!FMgr) return;
  Ref<ICfgSysAdmin> admin = FMgr->Registry() ? FMgr->Registry()->SysAdmin() : nullptr;
  FMgr->EditCfg(std::vector<std::uint32_t>{admin ? admin->ActiveUser() : 0}, "");
  if (Ref<ICfgGui> gui = FMgr->Registry() ? FMgr->Registry()->Gui() : nullptr) gui->RefreshControls();
}

}  // namespace korvi
