#include "shell/startup/R_ShellAdmin.h"

#include <memory>

#include "appserver/admin/F_GroupsAdmin.h"
#include "appserver/admin/F_RightsAdmin.h"
#include "appserver/admin/F_SysAdmin.h"
#include "appserver/accounts/R_UsersInfo.h"
#include "appserver/admin/F_UsersAdmin.h"
#include "appserver/admin/F_UsersInfoAdmin.h"
#include "appserver/client/M_Asc.h"
#include "rtl/Exceptions.h"
#include "shell/startup/R_ShellRights.h"

namespace korvi {

namespace {
TAdminContext ShellAdminContext(const TShellAdminLinks& Links) {
  TAdminContext c;
  c.Store = Links.Store ? Links.Store() : nullptr;
  // Without the accounts the page has nothing to show: it is left out, silently.
  if (!c.Store) throw EAbort("");
  TShellRightsMgr* rights = Links.Rights ? Links.Rights() : nullptr;
  c.Rights = rights ? rights->Registry() : nullptr;
  c.AppOwner = Links.AppOwner;
  c.AppName = Links.AppName;
  c.ActiveUser = Links.ActiveUser ? Links.ActiveUser() : 0;
  c.ServerId = Links.ServerId ? Links.ServerId() : 0;
  if (Links.ServerTime) c.ServerTime = Links.ServerTime;
  c.EditUsersCfg = Links.EditUsersCfg;
  c.IpAddress = GetWorkstationAddress();
  c.ComputerName = GetWorkstationName();
  return c;
}
}  // namespace

void RegisterShellAdminFrames(TShellAdminLinks Links) {
  ClearAdminFrames();
  RegisterAdminFrame([Links](QWidget* Page) {
    return std::make_unique<TAdminFrameOf<TUsersAdminFrame>>(new TUsersAdminFrame(Page, ShellAdminContext(Links)));
  });
  RegisterAdminFrame([Links](QWidget* Page) {
    return std::make_unique<TAdminFrameOf<TGroupsAdminFrame>>(new TGroupsAdminFrame(Page, ShellAdminContext(Links)));
  });
  RegisterAdminFrame([Links](QWidget* Page) -> std::unique_ptr<IAdminFrame> {
    TAdminContext c = ShellAdminContext(Links);
    if (!c.Rights) throw EAbort("");
    TRightsMgr* registry = c.Rights;
    return std::make_unique<TAdminFrameOf<TRightsAdminFrame>>(new TRightsAdminFrame(Page, c, registry));
  });
  RegisterAdminFrame([Links](QWidget* Page) -> std::unique_ptr<IAdminFrame> {
    TAdminContext c = ShellAdminContext(Links);
    IUsersInfoFile* info = c.Store->UsersInfo();
    if (!info) throw EAbort("");
    return std::make_unique<TAdminFrameOf<TUsersInfoAdminFrame>>(new TUsersInfoAdminFrame(Page, c, info, c.ServerId));
  });
}

}  // namespace korvi
