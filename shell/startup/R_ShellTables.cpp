#include "shell/startup/R_ShellTables.h"

#include "dbaccess/tables/S_Template.h"
#include "shell/managers/M_DbTools.h"

namespace korvi {

Ref<ITemplateMgr> TShellTableMgrs::Template() {
  TDbToolsMgr* tools = DbToolsManager();
  return tools ? tools->Template() : nullptr;
}

}  // namespace korvi
