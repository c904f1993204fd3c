// The invoke registry on its own: descriptions made from C++ signatures, call frames that call an
// object from argument pointers, dynamic implementations that hand every call to a dispatcher, the
// wrapper with its interceptor, and the stream forms of variants.

#include <gtest/gtest.h>

#include "engine/remote/tests/ObjectsKit.h"
#include "engine/remote/transport/nxtrMessage.h"

using namespace korvi;
using namespace korvi::test;

namespace {

Ref<ITreeRegister> LocalRegister() {
  RegisterTreeRegisterClass();
  Ref<IInterface> o;
  EXPECT_EQ(GetClassFactoryRegistry()->CreateInstance(CLSID_TreeRegister, nullptr, ITreeRegister::IID, o), nxS_OK);
  return Ref<ITreeRegister>(dynamic_cast<ITreeRegister*>(o.get()));
}

// Lets calls through, counts them, and refuses Fail with its own result.
class TCountingInterceptor : public InxInvokeInterceptor {
public:
  TnxHResult Intercept(const TnxIntfMethEntry& aMethod, void**, const Ref<InxCallFrame>& aFrame) override {
    ++Calls;
    if (aMethod.imeName == "Fail") return nxE_FAIL;
    return aFrame->Invoke();
  }
  int Calls = 0;
};

}  // namespace

TEST(RemoteObjectsInvoke, DescriptionsFollowTheSignatures) {
  RegisterTreeInterfaces();
  Ref<InxInvokeRegistry> reg = GetInvokeRegistry();
  const TnxIntfMetaData* m = reg->Find(ITreeRegister::IID);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(reg->HasRTTI(ITreeRegister::IID), nxS_OK);
  EXPECT_EQ(reg->HasRTTI(CLSID_TreeRegister), nxS_FALSE);
  // Registering again keeps the first registration.
  std::size_t before = 0;
  reg->Iterate([&](const TnxIntfMetaData&) {
    ++before;
    return nxS_OK;
  });
  nxRegisterInvokable(*m);
  std::size_t after = 0;
  reg->Iterate([&](const TnxIntfMetaData&) {
    ++after;
    return nxS_OK;
  });
  EXPECT_EQ(before, after);
  EXPECT_EQ(reg->Find(ITreeRegister::IID), m);

  const TnxIntfMethEntry& add = m->imdMethods[5];
  EXPECT_EQ(add.imeName, "AddTree");
  EXPECT_EQ(add.imePos, 5u);
  ASSERT_EQ(add.imeParamCount, 4u);
  struct Expect {
    const char* Name;
    std::uint8_t Flags;
    TnxParamKind Kind;
  } params[] = {{"aSpecies", pfConst, pkString}, {"aHeight", pfConst, pkDouble}, {"aAge", pfConst, pkInt32},
                {"aId", pfOut, pkInt32}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(add.imeParams[i].ipeName, params[i].Name);
    EXPECT_EQ(add.imeParams[i].ipeFlags, params[i].Flags) << params[i].Name;
    EXPECT_EQ(add.imeParams[i].ipeOps->Kind, params[i].Kind) << params[i].Name;
  }
  EXPECT_EQ(m->imdMethods[6].imeParams[1].ipeFlags, pfVar) << "Grow's height goes in and out";
  EXPECT_EQ(add.imeResultIn, riEAXHRESULT);
  EXPECT_EQ(m->imdMethods[3 + 11].imeResultIn, riST0) << "Height";
  EXPECT_EQ(m->imdMethods[3 + 5].imeResultIn, riEAXEDX) << "Count";
  EXPECT_EQ(m->imdMethods[3 + 12].imeResultIn, riNone) << "Counts";
  EXPECT_EQ(m->imdMethods[3 + 8].imeParams[1].ipeIID, ITree::IID) << "OpenTree's tree";
}

TEST(RemoteObjectsInvoke, CallFramesCallTheObject) {
  Ref<ITreeRegister> local = LocalRegister();
  Ref<InxInvokeProxy> proxy;
  ASSERT_EQ(GetInvokeRegistry()->CreateProxy(ITreeRegister::IID, Ref<IInterface>(local.get()), proxy), nxS_OK);
  const TnxIntfMethEntry* m = nullptr;
  Ref<InxCallFrame> frame;
  void** p = nullptr;
  for (std::uint32_t bad : {0u, 1u, 2u, 3u + 15u})  // the three of IInterface, one past the last
    EXPECT_EQ(proxy->AllocCallFrame(bad, m, frame, p), nxRPC_E_INVALIDMETHOD) << bad;
  ASSERT_EQ(proxy->AllocCallFrame(5, m, frame, p), nxS_OK);
  *static_cast<std::string*>(p[0]) = "Tis červený";
  *static_cast<double*>(p[1]) = 4;
  *static_cast<std::int32_t*>(p[2]) = 300;
  ASSERT_EQ(frame->Invoke(), nxS_OK);
  EXPECT_EQ(*static_cast<std::int32_t*>(p[3]), 1);
  EXPECT_EQ(*static_cast<std::int32_t*>(p[4]), 0) << "the method's result";
  EXPECT_EQ(local->Describe(1), "Tis červený, věk 300 let");
  // A frame over the caller's own arguments.
  std::int32_t id = 1;
  std::string text;
  void* args[] = {&id, &text};
  const TnxIntfMetaData* meta = proxy->GetMetaData();
  ASSERT_EQ(proxy->WrapCallFrame(&meta->imdMethods[3 + 4], args, frame), nxS_OK);
  frame->Invoke();
  EXPECT_EQ(text, "Tis červený, věk 300 let");
  // A method entry of another description is refused.
  const TnxIntfMetaData* tree = GetInvokeRegistry()->Find(ITree::IID);
  EXPECT_EQ(proxy->WrapCallFrame(&tree->imdMethods[3], args, frame), nxRPC_E_INVALIDMETHOD);
  // An exception of the method passes through the frame.
  ASSERT_EQ(proxy->AllocCallFrame(3 + 10, m, frame, p), nxS_OK);
  *static_cast<std::string*>(p[0]) = "ne";
  EXPECT_THROW(frame->Invoke(), Exception);
}

TEST(RemoteObjectsInvoke, TheWrapperPutsAnInterceptorInFrontOfAnObject) {
  Ref<ITreeRegister> local = LocalRegister();
  Ref<TCountingInterceptor> interceptor(new TCountingInterceptor());
  Ref<IInterface> wrapper;
  ASSERT_EQ(GetInvokeRegistry()->CreateWrapper(Ref<IInterface>(local.get()),
                                               Ref<InxInvokeInterceptor>(interceptor.get()), wrapper),
            nxS_OK);
  Ref<ITreeRegister> wrapped, again;
  ASSERT_EQ(nxQuery<ITreeRegister>(wrapper.get(), wrapped), nxS_OK);
  ASSERT_EQ(nxQuery<ITreeRegister>(wrapper.get(), again), nxS_OK);
  EXPECT_EQ(wrapped.get(), again.get()) << "one implementation per interface";
  EXPECT_NE(static_cast<ITreeRegister*>(wrapped.get()), local.get());
  std::int32_t id = 0;
  EXPECT_EQ(wrapped->AddTree("Smrk", 15, 40, id), 0);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(local->Describe(1), "Smrk, věk 40 let") << "the call reached the object";
  EXPECT_EQ(wrapped->Fail("x"), nxE_FAIL) << "the interceptor's answer";
  EXPECT_EQ(interceptor->Calls, 2);
  // The object is no tree: asking for one fails and leaves nothing behind.
  Ref<ITree> tree;
  EXPECT_EQ(nxQuery<ITree>(wrapper.get(), tree), nxE_NOINTERFACE);
  EXPECT_EQ(nxQuery<ITree>(wrapper.get(), tree), nxE_NOINTERFACE);
}

TEST(RemoteObjectsInvoke, VariantsHaveTheirStreamForms) {
  TBytesStream s;
  {
    TnxWriter w(s);
    nxWriteVariantValue(w, TVariant(TBytes{7, 8, 9}));
    nxWriteVariantValue(w, TVariant("Bříza"));
    nxWriteVariantValue(w, TVariant(std::int32_t(-2)));
  }
  std::vector<std::uint8_t> b = s.Bytes();
  s.Seek(0, soBeginning);
  TnxReader r(s);
  // An array of bytes: type, one dimension, its bounds, the byte count and one block.
  EXPECT_EQ(r.ReadInteger(), 0x2011);
  EXPECT_EQ(r.ReadInteger(), 1);
  std::uint8_t lo[4], hi[4];
  r.ReadBinary(lo, 4);
  r.ReadBinary(hi, 4);
  EXPECT_EQ(nxGetLe32(lo), 0u);
  EXPECT_EQ(nxGetLe32(hi), 2u);
  EXPECT_EQ(r.ReadInteger(), 3);
  EXPECT_EQ(r.ReadBytes(), (TnxBytes{7, 8, 9}));
  EXPECT_EQ(r.ReadInteger(), 8) << "text travels as the OLE string";
  EXPECT_EQ(r.ReadWideString(), "Bříza");
  TVariant v;
  ASSERT_EQ(nxReadVariantValue(r, v), nxS_OK);
  EXPECT_EQ(v.VarType(), varInteger);
  EXPECT_EQ(v.AsInteger(), -2);

  struct Bad {
    const char* What;
    std::function<void(TnxWriter&)> Write;
  } bad[] = {
      {"a type above the simple ones", [](TnxWriter& w) { w.WriteInteger(std::int32_t(0x0024)); }},
      {"an array of another element type", [](TnxWriter& w) { w.WriteInteger(std::int32_t(0x2003)); }},
      {"a byte count that does not fit the bounds",
       [](TnxWriter& w) {
         std::uint8_t lo0[4] = {0, 0, 0, 0}, hi1[4] = {1, 0, 0, 0};
         w.WriteInteger(std::int32_t(0x2011));
         w.WriteInteger(std::int32_t(1));
         w.WriteBinary(lo0, 4);
         w.WriteBinary(hi1, 4);
         w.WriteInteger(std::int32_t(3));
       }},
  };
  for (const Bad& c : bad) {
    TBytesStream bs;
    {
      TnxWriter w(bs);
      c.Write(w);
    }
    bs.Seek(0, soBeginning);
    TnxReader br(bs);
    TVariant out;
    EXPECT_EQ(nxReadVariantValue(br, out), nxRPC_E_INVALID_PARAMETER) << c.What;
  }
}
