#include "dbaccess/tables/R_LocalEngineSession.h"

#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tables/I_TableMgrs.h"

namespace korvi {

namespace {

bool IsLocalEngineSession(const Ref<IjivManager>& Jiv, const std::string& Name) {
  if (Name.empty() || !Jiv->SessionExists(Name)) return false;
  const Ref<IjivSession> s = Jiv->SessionOpen(Name);
  return s && s->GetSessionType() == stVizer4 && s->GetConnectionType() == ctLocalServer;
}

}  // namespace

std::string LocalEngineSessionName() {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return {};
  if (IsLocalEngineSession(jiv, jiv->DefaultSession())) return jiv->DefaultSession();
  for (int i = 0; i < jiv->SessionCount(); ++i) {
    const std::string name = jiv->GetSessionConfig(i).Name;
    if (IsLocalEngineSession(jiv, name)) return name;
  }
  // A server elsewhere and no local engine yet: one of our own for the files on this computer.
  RegisterJivVizer4();
  TjivSessionConfig cfg;
  cfg.Name = "local";
  cfg.DBType = stVizer4;
  cfg.ConnType = ctLocalServer;
  cfg.AutoStart = true;
  if (!jiv->SessionExists(cfg.Name) && !jiv->SessionAdd(cfg)) return {};
  return cfg.Name;
}

}  // namespace korvi
