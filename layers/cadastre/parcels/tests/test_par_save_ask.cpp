// Saving the parcel selection as a graphic file over an existing one asks first: a declined
// question leaves the old file as it was.

#include <gtest/gtest.h>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/cadastre/parcels/Dlg_ParSeleSave.h"
#include "layers/grf/S_GRFFile.h"

namespace korvi {
namespace {

class ParSaveAsk : public tablestest::TablesFixture {};

TEST_F(ParSaveAsk, AnExistingTargetIsReplacedOnlyWhenTheUserAgrees) {
  const std::string session = TablesJIV()->DefaultSession();
  int asked = 0;
  bool answer = false;
  const auto ask = [&] {
    ++asked;
    return answer;
  };
  // Nothing of that name: free without a question.
  EXPECT_TRUE(SeleGrfTargetFree(session, "DATA", "Vystup", ask));
  EXPECT_EQ(asked, 0);
  TJivError error;
  const Ref<IGrfFile> f = TGrfFile::FreeOpen(ltGrf, session, "DATA", "Vystup", "", 0, "",
                                             TjivTableOpenOptions{ooCanCreate, ooTestType}, error);
  ASSERT_TRUE(f) << JivErrorText(error);
  f->Close();
  EXPECT_FALSE(SeleGrfTargetFree(session, "DATA", "Vystup", ask));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(Mgr->TableExists(session, "DATA", "Vystup"));
  answer = true;
  EXPECT_TRUE(SeleGrfTargetFree(session, "DATA", "Vystup", ask));
  EXPECT_EQ(asked, 2);
  // Without anyone to ask, an existing file is kept.
  EXPECT_FALSE(SeleGrfTargetFree(session, "DATA", "Vystup", nullptr));
}

}  // namespace
}  // namespace korvi
