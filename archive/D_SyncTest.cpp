#include "archive/D_SyncTest.h"

#include "ui/R_Msg.h"

namespace korvi {

bool TSyncTestDlg::Execute(bool Edit) {
  // Repairs or not, there is no shared table to look at.
  (void)Edit;
  MessageInfo(SyncTestNoProjects);
  return false;
}

}  // namespace korvi
