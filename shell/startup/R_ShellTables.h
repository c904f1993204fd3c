#pragma once
// The part of the central registry that answers the application tables for the template store:
// its unit speaks the tables' template names, which the map view's contract also declares, so it
// is compiled on its own and the registry reaches the database tools manager through a hook.

#include "dbaccess/tables/I_TableMgrs.h"

namespace korvi {

class TDbToolsMgr;

class TShellTableMgrs : public virtual ITableMgrs {
public:
  // The database tools manager's template store, while it is active with its module.
  Ref<ITemplateMgr> Template() override;

protected:
  // The registered database tools manager, or none.
  virtual TDbToolsMgr* DbToolsManager() = 0;
};

}  // namespace korvi
