// The active level and kind on the real dispatcher, with plain modes standing for the editing
// ones: group editing leaves the choice free, an area edit above it holds it, and its end frees
// it again; a controlled long process holds it too.
//
// Compiled on its own: the dispatcher's header names the running actions with a set of its own
// that the vector layer's application types name differently.

#include <gtest/gtest.h>

#include <functional>

#include "base/R_GlobalFlags.h"
#include "mapview/tests/ViewTestKit.h"
#include "modes/M_OMD.h"
#include "modes/T_OperatingMode.h"
#include "modes/edit/Tb_ActiveLevel.h"

namespace korvi {
namespace {

class LevelDispatcher : public viewkit::TViewFixture {};

TEST_F(LevelDispatcher, TheRealDispatcherHoldsTheChoiceWhileAnAreaIsEditedOverAGroup) {
  auto omd = MakeRef<TMapOMD>();
  omd->RegisterMode(omEditGroup, ModeClass<TOperatingMode>("TOMEditGroup"));
  omd->RegisterMode(omEditArea, ModeClass<TOperatingMode>("TOMEditArea"));
  omd->RegisterMode(omZoom, ModeClass<TOperatingMode>("TOMZoom"));
  Reg->FOMD = omd;
  struct TStep {
    const char* What;
    std::function<bool()> Do;
    bool Free;
  } steps[] = {
      {"nothing runs", [] { return true; }, true},
      {"group editing", [&] { return omd->ModeActivate(omEditGroup); }, true},
      {"an area edited over the group", [&] { return omd->ModeActivate(omEditArea); }, false},
      {"a zoom over the area edit", [&] { return omd->ModeActivate(omZoom); }, false},
      {"the zoom ended", [&] { return omd->ModeDeactivate(omZoom); }, false},
      {"the area edit ended", [&] { return omd->ModeDeactivate(omEditArea); }, true},
      {"the group edit ended", [&] { return omd->ModeDeactivate(omEditGroup); }, true},
  };
  for (auto& s : steps) {
    ASSERT_TRUE(s.Do()) << s.What;
    EXPECT_EQ(ActiveChoiceAllowed(), s.Free) << s.What;
  }
  SetGlobalFlag(gfProcessRunning);
  EXPECT_FALSE(ActiveChoiceAllowed()) << "a controlled long process";
  ClearGlobalFlag(gfProcessRunning);
  EXPECT_TRUE(ActiveChoiceAllowed());
  Reg->FOMD = Omd;
}

}  // namespace
}  // namespace korvi
