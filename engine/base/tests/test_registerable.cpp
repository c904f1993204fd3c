#include <gtest/gtest.h>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxllRegisterable.h"

using namespace korvi;

namespace {

// Two engine families with their own registries.
class TFamilyA : public TnxBaseRegisterableEngine {
  KORVI_NX_CLASS(TFamilyA, TnxBaseRegisterableEngine)
public:
  static TnxClassRegistry* GetList() {
    static TnxClassRegistry r;
    return &r;
  }
};
class TEngineX : public TFamilyA {
  KORVI_NX_CLASS(TEngineX, TFamilyA)
};
class TFamilyB : public TnxBaseRegisterableEngine {
  KORVI_NX_CLASS(TFamilyB, TnxBaseRegisterableEngine)
public:
  static TnxClassRegistry* GetList() {
    static TnxClassRegistry r;
    return &r;
  }
};
class TEngineY : public TFamilyB {
  KORVI_NX_CLASS(TEngineY, TFamilyB)
};

// A filter descriptor with one byte of data of its own.
class TMaskDescriptor : public TnxBaseFilterDescriptor {
  KORVI_NX_CLASS(TMaskDescriptor, TnxBaseFilterDescriptor)
public:
  std::uint8_t Mask = 0;
  TMaskDescriptor() = default;
  explicit TMaskDescriptor(TStream& s) {
    if (s.Read(&Mask, 1) != 1) throw EnxBaseException(9986, "short mask");
  }
  TnxErrorCode WriteToStream(TStream& s, std::uint32_t) override {
    WriteHeader(s);
    s.WriteBuffer(&Mask, 1);
    return 0;
  }
};

class TCounter : public InxSessionNotifier {
public:
  std::vector<int>* Order;
  int Id;
  bool Throw = false;
  TnxSessionNotifications* RemoveFrom = nullptr;
  TnxNotifierID ToRemove;
  TCounter(std::vector<int>* o, int id) : Order(o), Id(id) {}
  void SessionDisconnected() override {
    Order->push_back(Id);
    if (RemoveFrom) RemoveFrom->NotifierRemove(ToRemove);
    if (Throw) throw EnxBaseException("party failed");
  }
};

}  // namespace

TEST(Registries, AliasesFamiliesAndRemoval) {
  TnxBaseRegisterableEngine::RegisterEngine<TEngineX>();
  TnxBaseRegisterableEngine::RegisterEngine<TEngineX>("Default");
  EXPECT_THROW(TnxBaseRegisterableEngine::RegisterEngine<TEngineX>("default"), EStringListError);
  TnxBaseRegisterableEngine::RegisterEngine<TEngineY>("Default");  // another family: allowed
  const TnxRegistryEntry* e = TnxBaseRegisterableEngine::FindEngineClass<TFamilyA>("DEFAULT");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Class, &TEngineX::StaticClass());
  std::unique_ptr<TnxObject> made(e->Create());
  EXPECT_EQ(made->ClassName(), "TEngineX");
  std::vector<std::pair<std::string, const TnxClass*>> list;
  TnxBaseRegisterableEngine::GetRegisteredEngines<TFamilyA>(list, false);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].first, "TEngineX");
  TnxBaseRegisterableEngine::GetRegisteredEngines<TFamilyA>(list, true);
  EXPECT_EQ(list.size(), 2u);
  TnxBaseRegisterableEngine::UnregisterEngine<TEngineX>();
  EXPECT_FALSE(TFamilyA::GetList()->Exists());
  EXPECT_EQ(TnxBaseRegisterableEngine::FindEngineClass<TFamilyA>("Default"), nullptr);
  EXPECT_NE(TnxBaseRegisterableEngine::FindEngineClass<TFamilyB>("Default"), nullptr);
  TnxBaseRegisterableEngine::UnregisterEngine<TEngineY>();
}

TEST(FilterDescriptors, StreamHeaderAndLookup) {
  TnxBaseRegisterableDescriptor::RegisterDescriptor<TMaskDescriptor>();
  TMaskDescriptor d;
  d.Mask = 7;
  TnxMemoryStream s(-1);
  ASSERT_EQ(d.WriteToStream(s, 45015), 0u);
  EXPECT_EQ(s.Size(), 1 + 15 + 1);
  EXPECT_EQ(s.Memory()[0], 15);
  s.SetPosition(0);
  std::unique_ptr<TnxBaseFilterDescriptor> f;
  ASSERT_EQ(TnxBaseFilterDescriptor::CreateFromStream(s, f), 0u);
  EXPECT_EQ(static_cast<TMaskDescriptor*>(f.get())->Mask, 7);
  // "TMask" finds "TMaskDescriptor".
  TnxMemoryStream shortName(-1);
  shortName.Write("\x05TMask\x03", 7);
  shortName.SetPosition(0);
  ASSERT_EQ(TnxBaseFilterDescriptor::CreateFromStream(shortName, f), 0u);
  EXPECT_EQ(static_cast<TMaskDescriptor*>(f.get())->Mask, 3);
  // Truncated header, unknown class, failing constructor.
  TnxMemoryStream cut(-1);
  cut.Write("\x09TMa", 4);
  cut.SetPosition(0);
  EXPECT_EQ(TnxBaseFilterDescriptor::CreateFromStream(cut, f), 9986u);
  TnxMemoryStream empty(-1);
  EXPECT_EQ(TnxBaseFilterDescriptor::CreateFromStream(empty, f), 9986u);
  TnxMemoryStream unknown(-1);
  unknown.Write("\x03XYZ", 4);
  unknown.SetPosition(0);
  EXPECT_EQ(TnxBaseFilterDescriptor::CreateFromStream(unknown, f), 12289u);
  TnxErrorCode code;
  std::string msg;
  EnxBaseException::GetLastConvertedException(code, msg);
  EXPECT_EQ(msg, "Filter descriptor not supported: XYZ");
  TnxMemoryStream noData(-1);
  noData.Write("\x0FTMaskDescriptor", 16);
  noData.SetPosition(0);
  EXPECT_EQ(TnxBaseFilterDescriptor::CreateFromStream(noData, f), 9986u);  // the converted code
  EXPECT_EQ(f, nullptr);
  TnxBaseFilterDescriptor base;
  EXPECT_EQ(base.WriteToStream(s, 45015), 12289u);
  EnxBaseException::GetLastConvertedException(code, msg);
  EXPECT_EQ(msg, "WriteToStream is not supported by TnxBaseFilterDescriptor");
  EXPECT_THROW(TnxBaseFilterDescriptor{s}, EnxBaseFilterDescriptorException);
  TnxBaseRegisterableDescriptor::UnregisterDescriptor<TMaskDescriptor>();
}

TEST(SessionNotifications, IdentifiersAndDisconnect) {
  Ref<TnxSessionNotifications> list(new TnxSessionNotifications), other(new TnxSessionNotifications);
  std::vector<int> order;
  auto* a = new TCounter(&order, 1);
  auto* b = new TCounter(&order, 2);
  auto* c = new TCounter(&order, 3);
  Ref<InxSessionNotifier> ra(a), rb(b), rc(c);
  EXPECT_TRUE(list->NotifierAdd(nullptr).IsNull());
  TnxNotifierID ia = list->NotifierAdd(ra);
  TnxNotifierID ib = list->NotifierAdd(rb);
  TnxNotifierID ic = list->NotifierAdd(rc);
  EXPECT_EQ(ia.Words[3], ia.Words[0] ^ ia.Words[1] ^ ia.Words[2]);
  other->NotifierRemove(ia);  // another list's identifier
  TnxNotifierID changed = ib;
  changed.Words[2] ^= 1;
  list->NotifierRemove(changed);
  EXPECT_EQ(list->Count(), 3);
  b->Throw = true;  // a failing party does not stop the others
  a->RemoveFrom = list.get();
  a->ToRemove = ic;  // a party removes another while being told
  list->Disconnected();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(list->Count(), 0);
  list->NotifierRemove(ia);  // after the disconnection: nothing
  EXPECT_EQ(ra->RefCount(), 1);
}
