#include "exchange/R_DbfSession.h"

#include "dbaccess/JIV_DBF.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"

namespace korvi {

std::string DbfSessionName() {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return {};
  std::string name = jiv->SessionFindByType(stBDE);
  if (name.empty()) name = jiv->SessionFindByType(stDBF);
  if (!name.empty()) return name;
  RegisterJivDBF();
  TjivSessionConfig cfg;
  cfg.Name = "BDE";
  cfg.DBType = stDBF;
  cfg.AutoStart = true;
  if (!jiv->SessionAdd(cfg) || !jiv->SessionOpen(cfg.Name)) return {};
  return cfg.Name;
}

}  // namespace korvi
