// The access log of the street view: the table "StreetViewAccess" is made on first use in the
// street view's module database and gets one record per shown place, for the active user at the
// server's time.

#include <gtest/gtest.h>

#include <cmath>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "modes/S_StreetViewAccess.h"

// The engine runs in the test process here; no server program is started.
const char* const korvi::vizertest::kVizerServerProgram = "";

using namespace korvi;

namespace {

class StreetViewAccess : public tablestest::TablesFixture {};

}  // namespace

TEST_F(StreetViewAccess, RecordsTheUserAndTheServersTime) {
  Asc->ModuleDb[StreetViewModule] = "DATA";
  TJivError error;
  Ref<IStreetViewAccessFile> log = TStreetViewAccessFile::Open(error);
  ASSERT_TRUE(log) << JivErrorText(error);
  EXPECT_EQ(log->FetchTableName(), "StreetViewAccess");
  EXPECT_EQ(log->RecordSize(), 24u);
  struct Visit {
    std::uint32_t User;
    TDateTime When;
  } visits[] = {{1, 46000.25}, {2, 46000.75}, {1, 46001.5}};
  for (const Visit& v : visits) {
    SysAdmin->User = v.User;
    Asc->Time = v.When;
    EXPECT_TRUE(log->RecordAdd());
  }
  const std::vector<TStreetViewAccessRec> recs = log->Records();
  ASSERT_EQ(recs.size(), 3u);
  // The primary index orders by application, user, date and time.
  const Visit order[] = {visits[0], visits[2], visits[1]};
  for (std::size_t i = 0; i < recs.size(); ++i) {
    EXPECT_EQ(recs[i].AppName, "Zeleň");
    EXPECT_EQ(recs[i].User, order[i].User);
    EXPECT_EQ(recs[i].Date, std::floor(order[i].When));
    EXPECT_DOUBLE_EQ(recs[i].Time, order[i].When - std::floor(order[i].When));
  }
  log->Close();
  // Opened again, the table is the one made before.
  Ref<IStreetViewAccessFile> again = TStreetViewAccessFile::Open(error);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->RecordCount(), 3u);
  EXPECT_EQ(StreetViewAccessWizardFields.size(), 4u);
  EXPECT_EQ(StreetViewAccessWizardFields[1].DataType, wtUser);
}

TEST_F(StreetViewAccess, WithoutTheDatabaseManagerThereIsNoLog) {
  SetMapInterface(nullptr);
  TJivError error;
  EXPECT_FALSE(TStreetViewAccessFile::Open(error));
  EXPECT_NE(error.Number, jivNone);
  SetMapInterface(Registry);
}
