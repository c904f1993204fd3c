// The vector layer's part of the program's start-up: the graphic-object cache and the change
// archive are in the registry, the settings find their pages through it, and the object classes
// the layer reads are registered.

#include <gtest/gtest.h>

#include "config/M_Cfg.h"
#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "dbaccess/tests/QtTestEnv.h"
#include "layers/grf/layer/R_GrfModule.h"
#include "layers/grf/S_GRFCache.h"
#include "objects/R_ObjFactory.h"
#include "shell/startup/MapInterface.h"

namespace korvi {
namespace {

TEST(GrfModule, TheStartUpRegistersTheCacheAndTheArchiveWithTheirSettingsPages) {
  const TMapInitFactory standardInit = MapInitClass;
  const TMapLoginFactory standardLogin = MapLoginClass;
  InstallGrfModule();
  std::unique_ptr<TMapInit> init = MapInitClass();
  ASSERT_STREQ(init->ClassName(), "TGrfMapInit");
  EXPECT_STREQ(MapLoginClass()->ClassName(), "TGrfMapLogin");
  // The definitions a graphic file holds are objects of registered classes (128 levels, 130
  // palette); without them every file would read its levels as unknown.
  EXPECT_TRUE(CreateMapObjectByKind(128));
  EXPECT_TRUE(CreateMapObjectByKind(130));

  init->Init_Interfaces();
  Ref<TMapInterface> reg = MapRegistry();
  ASSERT_TRUE(reg);
  Ref<IGrfObjectCache> cache = reg->As<IGrfObjectCache>(msGRFCache);
  ASSERT_TRUE(cache);
  EXPECT_TRUE(reg->GRFCache());
  auto cfg = reg->As<IMapCfgMgr>(msCfg);
  ASSERT_TRUE(cfg);
  // Both pages come from the registry's participants, under the sections the settings keep.
  auto pages = MakeRef<TCfgReg>(NewMapCfgStorage());
  cfg->RegisterConfiguration(pages);
  std::map<std::string, std::string> found;
  for (const TRegisterFrame& f : pages->RegFrames()) found[f.Caption] = f.Description;
  EXPECT_EQ(found["Vyrovnávací paměť"].rfind("Prostředí", 0), 0u) << found["Vyrovnávací paměť"];
  EXPECT_EQ(found["Krok zpět"], "Prostředí\\Krok zpět");
  // What the cache's page changes reaches the cache through the same participant.
  Ref<ICfgParticipant> part = cfg->Registry()->Participant(cpGRFCache);
  ASSERT_TRUE(part);
  Ref<IMapCfgStore> store = NewMapCfgStorage();
  store->WriteInteger("Cache", "MaxObjects", 700);
  part->LoadConfiguration(store, "Cache");
  EXPECT_EQ(cache->MaxObjects(), 700);
  EXPECT_TRUE(cfg->Registry()->Participant(cpArchive));

  init->Done_Interfaces();
  MapInitClass = standardInit;
  MapLoginClass = standardLogin;
}

}  // namespace
}  // namespace korvi
