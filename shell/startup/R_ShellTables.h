#pragma once
// The part of the central registry that answers the application tables and the map views for the
// template store: the registry reaches the database tools manager through a hook, and this unit
// alone includes the store's header.

#include "dbaccess/tables/I_TableMgrs.h"

namespace korvi {

class TDbToolsMgr;
class IViewTemplates;

// The map windows' saved-view templates kept by the template store: a kind is a template mode's
// key ("ViewManager"), the templates of a kind lie in the group without a name, and the store's
// rights decide what may be written.
Ref<IViewTemplates> StoreViewTemplates(const Ref<ITemplateMgr>& Store);

class TShellTableMgrs : public virtual ITableMgrs {
public:
  // The database tools manager's template store, while it is active with its module.
  Ref<ITemplateMgr> Template() override;
  // The saved-view templates of that store (StoreViewTemplates), while it is there.
  Ref<IViewTemplates> SavedViewTemplates();

protected:
  // The registered database tools manager, or none.
  virtual TDbToolsMgr* DbToolsManager() = 0;
};

}  // namespace korvi
