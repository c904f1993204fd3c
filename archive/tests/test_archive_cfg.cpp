// The archive's settings: the undo depth kept under its section, a stored value outside the
// range held to it, and the settings page registered under the section's tree path.

#include <gtest/gtest.h>

#include "archive/M_Archive.h"
#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"

namespace korvi {
namespace {

constexpr const char* Section = "Environment\\Archive";

TEST(ArchiveCfg, TheUndoDepthIsSavedLoadedAndHeldToItsRange) {
  struct TCase {
    const char* Name;
    bool Stored;
    std::int32_t Value;
    std::int32_t Loaded;
  } cases[] = {{"kept", true, 7, 7},         {"missing", false, 0, TArchiveCfg{}.UndoDepth},
               {"zero", true, 0, 1},         {"negative", true, -5, 1},
               {"too deep", true, 5000, ArchiveUndoDepthMax}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto store = MakeRef<TMapCfgStorage>();
    if (c.Stored) store->WriteInteger(Section, "UndoDepth", c.Value);
    auto mgr = MakeRef<TArchiveMgr>();
    mgr->LoadConfiguration(store, Section);
    EXPECT_EQ(mgr->Cfg().UndoDepth, c.Loaded);
    auto again = MakeRef<TMapCfgStorage>();
    mgr->SaveConfiguration(again, Section);
    EXPECT_EQ(again->ReadInteger(Section, "UndoDepth", -1), c.Loaded);
  }
  auto store = MakeRef<TMapCfgStorage>();
  auto reg = MakeRef<TCfgReg>(store);
  MakeRef<TArchiveMgr>()->RegisterConfiguration(reg, Section, "Prostředí\\Krok zpět");
  const TRegisterFrames frames = reg->RegFrames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].Section, Section);
  EXPECT_EQ(frames[0].Description, "Prostředí\\Krok zpět");
  EXPECT_EQ(frames[0].Caption, "Krok zpět");
  EXPECT_EQ(frames[0].FrameType, cftUni);
}

}  // namespace
}  // namespace korvi
