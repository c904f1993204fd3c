// The factory registries: registration by ID and its lifetime, the preference order in which a
// client lists the factories it can use, the server's choice among them, and the stream form of
// routing paths.

#include <gtest/gtest.h>

#include <thread>

#include "engine/remote/objects/nxroProxies.h"
#include "engine/remote/objects/nxroRegistries.h"

using namespace korvi;

namespace {

constexpr TGUID kClassA = nxGuid("{11111111-0000-0000-0000-00000000000A}");
constexpr TGUID kClassB = nxGuid("{11111111-0000-0000-0000-00000000000B}");
constexpr TGUID kIntfX = nxGuid("{22222222-0000-0000-0000-00000000000C}");
constexpr TGUID kIntfY = nxGuid("{22222222-0000-0000-0000-00000000000D}");
constexpr TGUID kStub1 = nxGuid("{33333333-0000-0000-0000-000000000001}");
constexpr TGUID kStub2 = nxGuid("{33333333-0000-0000-0000-000000000002}");
constexpr TGUID kStub3 = nxGuid("{33333333-0000-0000-0000-000000000003}");
constexpr TGUID kUnknown = nxGuid("{33333333-0000-0000-0000-0000000000FF}");

// A class stub factory that counts how often it is asked and declines the classes it is told to.
class TCountingStubFactory : public InxClassStubFactory {
public:
  explicit TCountingStubFactory(TGUID aDecline = TGUID{}) : Decline(aDecline) {}
  TnxHResult AcceptsClass(const TGUID& aClassID) override {
    ++Asked;
    return aClassID == Decline ? nxS_FALSE : nxS_OK;
  }
  TnxHResult GetClassStub(const TGUID&, const Ref<IInterface>&, Ref<InxClassStub>&) override {
    ++Created;
    return nxE_NOTIMPL;  // a marker that the factory itself answered
  }
  TnxHResult ResolveInstance(const TGUID&, Ref<InxClassStub>&) override { return nxRPC_E_INVALID_OBJREF; }
  TnxHResult FindClassStub(const Ref<IInterface>&, Ref<InxClassStub>&) override { return nxCO_E_OBJNOTREG; }
  TGUID Decline;
  int Asked = 0;
  int Created = 0;
};

class TAnyInterfaceStubFactory : public InxInterfaceStubFactory {
public:
  TnxHResult AcceptsInterface(const TGUID&, const TGUID&) override { return nxS_OK; }
  TnxHResult CreateInterfaceStub(const TGUID&, const TGUID&, const Ref<IInterface>&, Ref<InxInterfaceStub>&) override {
    return nxE_NOTIMPL;
  }
};

class TPlainObject : public virtual IInterface {};

std::vector<TGUID> Listed(InxClassStubFactoryRegistry& aReg, const TGUID& aClass) {
  TGUID ids[8];
  std::int32_t n = 0;
  aReg.GetClassStubIDs(aClass, ids, 8, n);
  return std::vector<TGUID>(ids, ids + n);
}

}  // namespace

TEST(RemoteObjectsRegistries, ARegistrationLivesAsLongAsItsControl) {
  Ref<InxClassStubFactoryRegistry> reg = nxNewClassStubFactoryRegistry();
  Ref<TCountingStubFactory> f1(new TCountingStubFactory());
  Ref<InxClassStubFactoryControl> c1, c2;
  ASSERT_EQ(reg->RegisterClassStubFactory(kStub1, Ref<InxClassStubFactory>(f1.get()), c1), nxS_OK);
  EXPECT_EQ(reg->RegisterClassStubFactory(kStub1, Ref<InxClassStubFactory>(new TCountingStubFactory()), c2),
            nxCO_E_OBJISREG);
  EXPECT_FALSE(c2);
  EXPECT_EQ(reg->RegisterClassStubFactory(kStub2, nullptr, c2), nxE_INVALIDARG);
  // Registered by ID only: reachable by ID, offered to nobody.
  std::int32_t n = -1;
  EXPECT_EQ(reg->GetClassStubIDs(kClassA, nullptr, 0, n), nxE_NOINTERFACE);
  EXPECT_EQ(n, 0);
  Ref<InxClassStub> stub;
  Ref<IInterface> obj(new TPlainObject());
  EXPECT_EQ(reg->CreateClassStub(kStub1, kClassA, obj, stub), nxE_NOTIMPL);
  EXPECT_EQ(reg->CreateClassStub(kStub1, kClassA, nullptr, stub), nxE_INVALIDARG);
  EXPECT_EQ(reg->CreateClassStub(kUnknown, kClassA, obj, stub), nxCO_E_OBJNOTREG);
  ASSERT_EQ(c1->RegisterGeneric(0), nxS_OK);
  EXPECT_EQ(c1->RegisterGeneric(1), nxCO_E_OBJISREG);
  ASSERT_EQ(c1->RegisterForClass(2, kClassA), nxS_OK);
  EXPECT_EQ(c1->RegisterForClass(3, kClassA), nxCO_E_OBJISREG) << "one key once, whatever level";
  EXPECT_EQ(Listed(*reg, kClassA), std::vector<TGUID>{kStub1});
  // Revoked: offered no more, still reachable by ID; released: gone.
  EXPECT_EQ(c1->Revoke(), nxS_OK);
  EXPECT_TRUE(Listed(*reg, kClassA).empty());
  EXPECT_EQ(reg->CreateClassStub(kStub1, kClassA, obj, stub), nxE_NOTIMPL);
  c1 = nullptr;
  EXPECT_EQ(reg->CreateClassStub(kStub1, kClassA, obj, stub), nxCO_E_OBJNOTREG);
  EXPECT_EQ(reg->RegisterClassStubFactory(kStub1, Ref<InxClassStubFactory>(f1.get()), c1), nxS_OK) << "the ID is free";
}

TEST(RemoteObjectsRegistries, PreferenceOrderIsByLevelThenKindAndEachFactoryIsAskedOnce) {
  Ref<InxClassStubFactoryRegistry> reg = nxNewClassStubFactoryRegistry();
  Ref<TCountingStubFactory> f1(new TCountingStubFactory()), f2(new TCountingStubFactory()),
      f3(new TCountingStubFactory(kClassA));
  Ref<InxClassStubFactoryControl> c1, c2, c3;
  ASSERT_EQ(reg->RegisterClassStubFactory(kStub1, Ref<InxClassStubFactory>(f1.get()), c1), nxS_OK);
  ASSERT_EQ(reg->RegisterClassStubFactory(kStub2, Ref<InxClassStubFactory>(f2.get()), c2), nxS_OK);
  ASSERT_EQ(reg->RegisterClassStubFactory(kStub3, Ref<InxClassStubFactory>(f3.get()), c3), nxS_OK);
  // Stub 1 for class A at level 2 and generically at -1: listed once, at -1's place.
  c1->RegisterForClass(2, kClassA);
  c1->RegisterGeneric(-1);
  c2->RegisterGeneric(0);
  // Stub 3 declines class A: asked at level -5, not again at level 4.
  c3->RegisterForClass(-5, kClassA);
  c3->RegisterGeneric(4);
  EXPECT_EQ(Listed(*reg, kClassA), (std::vector<TGUID>{kStub1, kStub2}));
  EXPECT_EQ(f3->Asked, 1);
  EXPECT_EQ(Listed(*reg, kClassB), (std::vector<TGUID>{kStub1, kStub2, kStub3}));

  TGUID one;
  std::int32_t n = 0;
  EXPECT_EQ(reg->GetClassStubIDs(kClassA, &one, 1, n), nxS_FALSE);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(one, kStub1);
  EXPECT_EQ(reg->GetClassStubIDs(kClassA, nullptr, 0, n), nxS_OK);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(reg->GetClassStubIDs(kClassA, &one, 0, n), nxE_INVALIDARG);
  EXPECT_EQ(reg->GetClassStubIDs(kClassA, nullptr, 3, n), nxE_INVALIDARG);
}

TEST(RemoteObjectsRegistries, TheFirstRegisteredCandidateDecides) {
  Ref<InxInterfaceStubFactoryRegistry> reg = nxNewInterfaceStubFactoryRegistry();
  Ref<InxInterfaceStubFactoryControl> pairOnly, forY, generic;
  reg->RegisterInterfaceStubFactory(kStub1, Ref<InxInterfaceStubFactory>(new TAnyInterfaceStubFactory()), pairOnly);
  reg->RegisterInterfaceStubFactory(kStub2, Ref<InxInterfaceStubFactory>(new TAnyInterfaceStubFactory()), forY);
  reg->RegisterInterfaceStubFactory(kStub3, Ref<InxInterfaceStubFactory>(new TAnyInterfaceStubFactory()), generic);
  pairOnly->RegisterForClassInterface(0, kClassA, kIntfX);
  forY->RegisterForInterface(0, kIntfY);
  generic->RegisterGeneric(0);

  struct Case {
    const char* What;
    TGUID Class, Intf;
    std::vector<TGUID> Candidates;
    TnxHResult Result;
    TGUID Chosen;
  } cases[] = {
      {"pair registration for its pair", kClassA, kIntfX, {kStub1, kStub3}, nxS_OK, kStub1},
      {"pair registration for another class", kClassB, kIntfX, {kStub1, kStub3}, nxS_FALSE, TGUID{}},
      {"unregistered, then not for this interface, then acceptable", kClassA, kIntfX, {kUnknown, kStub2, kStub3},
       nxS_FALSE, TGUID{}},
      {"unregistered is skipped", kClassB, kIntfY, {kUnknown, kStub2}, nxS_OK, kStub2},
      {"none registered", kClassA, kIntfX, {kUnknown}, nxE_NOINTERFACE, TGUID{}},
  };
  for (const Case& c : cases) {
    TGUID chosen = kUnknown;
    EXPECT_EQ(reg->SelectInterfaceStubID(c.Class, c.Intf, c.Candidates.data(),
                                         static_cast<std::int32_t>(c.Candidates.size()), chosen),
              c.Result)
        << c.What;
    EXPECT_EQ(chosen, c.Chosen) << c.What;
  }
  TGUID chosen;
  EXPECT_EQ(reg->SelectInterfaceStubID(kClassA, kIntfX, nullptr, 2, chosen), nxE_INVALIDARG);
  // The pair registration is found by enumeration for its pair and for no other class.
  TGUID ids[4];
  std::int32_t n = 0;
  reg->GetInterfaceStubIDs(kClassA, kIntfX, ids, 4, n);
  EXPECT_EQ(std::vector<TGUID>(ids, ids + n), (std::vector<TGUID>{kStub1, kStub3}));
  reg->GetInterfaceStubIDs(kClassB, kIntfX, ids, 4, n);
  EXPECT_EQ(std::vector<TGUID>(ids, ids + n), (std::vector<TGUID>{kStub3}));
}

TEST(RemoteObjectsRegistries, ClassFactoriesCreateOnlyWhatIsRegistered) {
  Ref<InxClassFactoryRegistry> reg = nxNewClassFactoryRegistry();
  Ref<IInterface> obj;
  EXPECT_EQ(reg->CreateInstance(kClassA, nullptr, IID_IInterface, obj), nxCO_E_OBJNOTREG);
  Ref<InxClassFactoryControl> c;
  EXPECT_EQ(reg->RegisterClassFactory(kClassA, nullptr, c), nxE_INVALIDARG);
  class TFactory : public InxClassFactory {
  public:
    TnxHResult CreateInstance(const Ref<IInterface>&, const TGUID&, Ref<IInterface>& aOut) override {
      aOut = Ref<IInterface>(new TPlainObject());
      return nxS_OK;
    }
  };
  ASSERT_EQ(reg->RegisterClassFactory(kClassA, Ref<InxClassFactory>(new TFactory()), c), nxS_OK);
  Ref<InxClassFactoryControl> c2;
  EXPECT_EQ(reg->RegisterClassFactory(kClassA, Ref<InxClassFactory>(new TFactory()), c2), nxCO_E_OBJISREG);
  EXPECT_EQ(reg->CreateInstance(kClassA, nullptr, IID_IInterface, obj), nxS_OK);
  EXPECT_TRUE(obj);
  EXPECT_EQ(c->NotifyClassFactory(), nxE_NOINTERFACE);
  EXPECT_EQ(c->Revoke(), nxS_OK);
  EXPECT_EQ(c->Revoke(), nxS_FALSE);
  EXPECT_EQ(reg->CreateInstance(kClassA, nullptr, IID_IInterface, obj), nxCO_E_OBJNOTREG);
}

TEST(RemoteObjectsRegistries, RoutingPathsHaveTheirStreamForm) {
  TBytesStream s;
  {
    TnxWriter w(s);
    WriteRoutingPath(w, {});
    WriteRoutingPath(w, {TnxObjectIdentity{kClassA, kClassB}, TnxObjectIdentity{kIntfX, kIntfY}});
  }
  const std::vector<std::uint8_t>& b = s.Bytes();
  ASSERT_GE(b.size(), 1u + 1 + 2 + 4 * 21 + 1);
  EXPECT_EQ(b[0], vaNil);
  EXPECT_EQ(b[1], vaList);
  EXPECT_EQ(b[2], vaInt8);
  EXPECT_EQ(b[3], 2);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(b[4 + 21 * i], vaBinary) << i;
    EXPECT_EQ(b[5 + 21 * i], 16) << i;
  }
  EXPECT_EQ(b[4 + 84], vaNull);
  EXPECT_EQ(b.size(), 4u + 84 + 1);
  s.Seek(0, soBeginning);
  TnxReader r(s);
  TnxRoutingPath p;
  ReadRoutingPath(r, p);
  EXPECT_TRUE(p.empty());
  ReadRoutingPath(r, p);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[1].oiInstanceID, kIntfY);
}

TEST(RemoteObjectsRegistries, TwoThreadsGetTheSameProcessRegistry) {
  InxClassStubFactoryRegistry* seen[2] = {nullptr, nullptr};
  std::thread a([&] { seen[0] = GetClassStubFactoryRegistry().get(); });
  std::thread b([&] { seen[1] = GetClassStubFactoryRegistry().get(); });
  a.join();
  b.join();
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_NE(seen[0], nullptr);
}
