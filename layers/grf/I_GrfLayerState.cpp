#include "layers/grf/I_GrfLayerState.h"

#include "base/R_Strings.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_LockFile.h"
#include "objects/I_ObjServices.h"

namespace korvi {

Ref<ILayerGrfState> GrfLayerState() { return QueryInterface<ILayerGrfState>(ObjLayerGrf()); }

Ref<ILockMgr> GrfLockMgr() {
  const Ref<IMapInterface> registry = MapInterface();
  const Ref<IDbToolsLocks> tools = registry ? QueryInterface<IDbToolsLocks>(registry->DbTools()) : nullptr;
  return tools ? tools->LockMgr() : nullptr;
}

Ref<IAscSyncNumbers> GrfSyncNumbers() { return QueryInterface<IAscSyncNumbers>(TablesASC()); }

bool GrfLockText(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt,
                 std::string& Text) {
  const Ref<ILockMgr> locks = GrfLockMgr();
  if (!locks) return false;
  TLockRec rec{};
  // The record's text slots belong to this call, whatever the manager put into them.
  struct TRelease {
    TLockRec& R;
    ~TRelease() {
      R.TableName.Clear();
      R.Description.Clear();
    }
  } release{rec};
  switch (locks->Info(DatabaseName, TableName, Idt, rec)) {
    case ltTemporary:
      Text = "dočasný";
      return true;
    case ltPermanent: {
      std::string owner;
      const Ref<ISysAdminMgr> admin = TablesSysAdmin();
      if (admin && rec.LockUser == admin->ActiveUser())
        owner = "vlastní";
      else if (admin)
        owner = admin->GetUserName(rec.LockUser);
      Text = JoinWithSeparator(owner, rec.Description.Text(), ": ");
      return true;
    }
    default:
      return false;
  }
}

}  // namespace korvi
