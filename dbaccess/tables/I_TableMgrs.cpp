#include "dbaccess/tables/I_TableMgrs.h"

#include "base/R_Log.h"
#include "dbaccess/tables/S_Template.h"

namespace korvi {

TTableMgrsSlots::TTableMgrsSlots() = default;
TTableMgrsSlots::~TTableMgrsSlots() = default;
Ref<ITemplateMgr> TTableMgrsSlots::Template() { return FTemplate; }
void TTableMgrsSlots::SetTemplate(Ref<ITemplateMgr> v) { FTemplate = std::move(v); }

// Asked several times for every object a command writes or locks: the registry's cast is made
// once per registry and thread.
Ref<ITableMgrs> TableMgrs() { return MapInterfaceAs<ITableMgrs>(); }

Ref<IjivManager> TablesJIV() {
  const Ref<ITableMgrs> m = TableMgrs();
  return m ? m->JIV() : nullptr;
}
Ref<IAsc> TablesASC() {
  const Ref<ITableMgrs> m = TableMgrs();
  return m ? m->ASC() : nullptr;
}
Ref<ISysAdminMgr> TablesSysAdmin() {
  const Ref<ITableMgrs> m = TableMgrs();
  return m ? m->SysAdmin() : nullptr;
}
Ref<IArchiveMgr> TablesArchive() {
  const Ref<ITableMgrs> m = TableMgrs();
  return m ? m->Archive() : nullptr;
}

Ref<IGrfAppCodeBooks> TablesGrfApp() {
  const Ref<ITableMgrs> m = TableMgrs();
  return m ? m->GrfApp() : nullptr;
}

bool CheckTableInterfaces(const std::string& Caller, int Flags) {
  const Ref<ITableMgrs> m = TableMgrs();
  if (!m) {
    WriteLog(mtErr, Caller + ": není naalokováno globální rozhraní Map!");
    return false;
  }
  if ((Flags & cmiAsc) && !m->ASC()) {
    WriteLog(mtErr, Caller + ": není naalokováno rozhraní Map.Asc!");
    return false;
  }
  if ((Flags & cmiJiv) && !m->JIV()) {
    WriteLog(mtErr, Caller + ": není naalokováno rozhraní Map.Jiv!");
    return false;
  }
  return true;
}

}  // namespace korvi
