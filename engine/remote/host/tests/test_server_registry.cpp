// Instances created by the name "<Registry>" on a server engine: the process's class factory
// registry answers, so only a registered class is made, and nothing is made while no registry is
// installed.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/remote/host/nxrhServerHost.h"
#include "engine/remote/objects/nxroRegistries.h"

using namespace korvi;

namespace {

constexpr TGUID kRegistryHedgeClass = nxGuid("{7C4E2A91-5D3B-4E8F-A1C6-0B9D8E7F6A51}");
constexpr TGUID kRegistryUnknownClass = nxGuid("{7C4E2A91-5D3B-4E8F-A1C6-0B9D8E7F6A52}");

class TRegistryHedge : public TInterfacedObject {
public:
  std::string Kind = "živý plot";
};

struct TRegistryFolder {
  TRegistryFolder() {
    char tmpl[] = "/tmp/korvi-registry-XXXXXX";
    Root = mkdtemp(tmpl);
  }
  ~TRegistryFolder() {
    std::error_code ec;
    std::filesystem::remove_all(Root, ec);
  }
  std::string Root;
};

TEST(ServerRegistry, CreatesRegisteredClassesOnlyAndNothingWithoutARegistry) {
  TRegistryFolder f;
  TnxServerHost host(f.Root);
  Ref<InxClassFactoryControl> control;
  ASSERT_EQ(nxRegisterClass(kRegistryHedgeClass,
                            [](const Ref<IInterface>&, const TGUID&, Ref<IInterface>& aOut) {
                              aOut = Ref<IInterface>(new TRegistryHedge());
                              return nxS_OK;
                            },
                            control),
            nxS_OK);
  struct TCase {
    const char* Name;
    TGUID Class;
    TnxHResult Expected;
  } cases[] = {
      {"<Registry>", kRegistryHedgeClass, nxS_OK},
      {"<registry>", kRegistryHedgeClass, nxS_OK},  // names of providers ignore case
      {"<Registry>", kRegistryUnknownClass, nxCO_E_OBJNOTREG},
  };
  for (const TCase& c : cases) {
    Ref<IInterface> made;
    EXPECT_EQ(host.Engine().bseCreateInstanceFor(nullptr, c.Name, c.Class, nullptr, IID_IInterface, made), c.Expected)
        << c.Name;
    EXPECT_EQ(made != nullptr, c.Expected == nxS_OK) << c.Name;
    if (made) {
      EXPECT_EQ(dynamic_cast<TRegistryHedge*>(made.get())->Kind, "živý plot");
    }
  }
  // A revoked class is no longer made.
  ASSERT_EQ(control->Revoke(), nxS_OK);
  Ref<IInterface> made;
  EXPECT_EQ(host.Engine().bseCreateInstanceFor(nullptr, "<Registry>", kRegistryHedgeClass, nullptr, IID_IInterface, made),
            nxCO_E_OBJNOTREG);
  // Without the registry's routine the engine does not implement the name.
  nxSetRegistryCreateInstanceHook(nullptr);
  EXPECT_EQ(host.Engine().bseCreateInstanceFor(nullptr, "<Registry>", kRegistryHedgeClass, nullptr, IID_IInterface, made),
            nxE_NOTIMPL);
  EXPECT_FALSE(made);
  nxInstallRegistryHooks();
}

}  // namespace
