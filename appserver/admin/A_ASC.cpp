#include "appserver/admin/A_ASC.h"

#include <QAction>

#include "appserver/admin/Ed_ConnectedClients.h"
#include "base/R_GlobalFlags.h"

namespace korvi {

TASCActions::TASCActions(QObject* Owner) : TMapActionModule(Owner) {
  setObjectName(QString::fromLatin1(StaticClassName));
  struct TRec {
    const char* Name;
    const char* Caption;
    const char* Hint;
  };
  static const TRec recs[] = {
      {"actConnectedClients", "Aktivní relace ...", "Aktivní relace"},
      {"actPluginInfo", "Moduly serveru ...", "Informace o zásuvných modulech běžících na serveru"},
  };
  for (const TRec& r : recs) {
    QAction* a = AddAction(r.Name, r.Caption);
    a->setProperty("Category", QStringLiteral("Systém"));
    a->setToolTip(QString::fromUtf8(r.Hint));
    a->setVisible(false);
    FByName[r.Name] = a;
  }
  connect(FByName["actConnectedClients"], &QAction::triggered, this, [this] {
    if (Hooks.ConnectedClients && Hooks.HasRight && Hooks.HasRight(AscRightShowClients.KeyPath))
      Hooks.ConnectedClients();
  });
  connect(FByName["actPluginInfo"], &QAction::triggered, this, [this] {
    if (Hooks.PluginInfo && Hooks.HasRight && Hooks.HasRight(AscRightPluginInfo.KeyPath)) Hooks.PluginInfo();
  });
}

QAction* TASCActions::Action(const std::string& Name) const {
  auto it = FByName.find(Name);
  return it == FByName.end() ? nullptr : it->second;
}

void TASCActions::Activate() {
  if (Hooks.PlaceInMenu) Hooks.PlaceInMenu(*this);
}

void TASCActions::RefreshRights(const Ref<IRightsMgr>&) {
  auto has = [this](const TAscRightDef& r) { return Hooks.HasRight && Hooks.HasRight(r.KeyPath); };
  FByName["actConnectedClients"]->setVisible(has(AscRightShowClients));
  FByName["actPluginInfo"]->setVisible(has(AscRightPluginInfo));
}

void TASCActions::UpdateActions() {
  const bool busy = Hooks.Busy ? Hooks.Busy() : TestGlobalFlag(gfProcessRunning);
  for (auto& [name, a] : FByName) a->setEnabled(a->isVisible() && !busy);
}

}  // namespace korvi
