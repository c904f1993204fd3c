// The synchronisation test tells the user that the server keeps no synchronisation projects and
// reports that it tested nothing, whether repairs were allowed or not.

#include <gtest/gtest.h>

#include "archive/D_SyncTest.h"
#include "ui/R_Msg.h"
#include "ui/tests/UiTestUtils.h"

namespace korvi {
namespace {

TEST(SyncTest, SaysTheServerHasNoSynchronisationProjectsAndTestsNothing) {
  TSilentModeScope silent;
  for (const bool edit : {false, true}) {
    SCOPED_TRACE(edit);
    test::TTestLog log("archive-sync");
    EXPECT_FALSE(TSyncTestDlg::Execute(edit));
    EXPECT_NE(log.Text().find("nemá žádné projekty synchronizace"), std::string::npos) << log.Text();
  }
}

}  // namespace
}  // namespace korvi
