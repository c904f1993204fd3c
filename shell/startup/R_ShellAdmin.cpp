#include "shell/startup/R_ShellAdmin.h"

#include <memory>

#include "appserver/admin/F_GroupsAdmin.h"
#include "appserver/admin/F_RightsAdmin.h"
#include "appserver/admin/F_SysAdmin.h"
#include "appserver/accounts/R_UsersInfo.h"
#include "appserver/admin/F_UsersAdmin.h"
#include "appserver/admin/F_UsersInfoAdmin.h"
#include "appserver/client/M_Asc.h"
#include "appserver/client/M_AscUsersInfo.h"
#include "rtl/Exceptions.h"
#include "shell/startup/R_ShellRights.h"

namespace korvi {

namespace {
// Without the accounts (and unless aWithoutStore) the page has nothing to show: it is left out,
// silently.
TAdminContext ShellAdminContext(const TShellAdminLinks& Links, bool aWithoutStore = false) {
  TAdminContext c;
  c.Store = Links.Store ? Links.Store() : nullptr;
  if (!c.Store && !aWithoutStore) throw EAbort("");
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

// The users-info page of a server elsewhere: the table through the connection's requests, owned
// by the page. The server answers administrators only; anyone else gets no page.
class TRemoteUsersInfoFrame : public TUsersInfoAdminFrame {
public:
  TRemoteUsersInfoFrame(QWidget* Page, const TAdminContext& Context, std::unique_ptr<TAscUsersInfoFile> File,
                        std::int64_t ServerId)
      : TUsersInfoAdminFrame(Page, Context, File.get(), ServerId), FFile(std::move(File)) {}

private:
  std::unique_ptr<TAscUsersInfoFile> FFile;
};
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
    TAdminContext c = ShellAdminContext(Links, true);
    if (!c.Store) {
      TAsc* asc = Links.Asc ? Links.Asc() : nullptr;
      if (!asc || !asc->Connected()) throw EAbort("");
      return std::make_unique<TAdminFrameOf<TUsersInfoAdminFrame>>(
          new TRemoteUsersInfoFrame(Page, c, std::make_unique<TAscUsersInfoFile>(*asc), c.ServerId));
    }
    IUsersInfoFile* info = c.Store->UsersInfo();
    if (!info) throw EAbort("");
    return std::make_unique<TAdminFrameOf<TUsersInfoAdminFrame>>(new TUsersInfoAdminFrame(Page, c, info, c.ServerId));
  });
}

}  // namespace korvi
