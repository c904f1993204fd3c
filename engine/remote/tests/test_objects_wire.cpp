// The serving side of the remoting as a peer sees it: requests written by hand, byte for byte as a
// client of another make would send them, and the answers to every malformed or unexpected part.

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "engine/remote/tests/ObjectsKit.h"
#include "engine/remote/transport/nxtrTransport.h"

using namespace korvi;
using namespace korvi::test;

namespace {

using TBodyWriter = std::function<void(TnxWriter&)>;

std::vector<std::uint8_t> WireBody(const TBodyWriter& aBody, const TGUID& aContext = InxCallContext::IID,
                                   std::int32_t aVersion = 1) {
  TBytesStream s;
  {
    TnxWriter w(s);
    w.WriteGuid(aContext);
    w.WriteInteger(aVersion);
    w.WriteValue(vaNil);  // the client's routing path: empty
    aBody(w);
  }
  return s.Bytes();
}

struct TWireReply {
  TnxErrorCode Error = 0;
  TnxHResult Result = 0;
  std::vector<std::uint8_t> Bytes;
};

// The serving side of one session of the tests, without a transport.
class TWirePeer {
public:
  TWirePeer() : Session(++sNextSession) {
    RegisterTreeRegisterClass();
    nxInstallRemoting();
  }
  ~TWirePeer() { nxNotifySessionEnded(nullptr, Session); }

  TWireReply Serve(std::uint32_t aMsg, const std::vector<std::uint8_t>& aBody) {
    TWireReply r;
    EXPECT_TRUE(nxServeRemotingMessage(nullptr, Session, aMsg, aBody, r.Error, r.Bytes));
    if (r.Error == 0 && r.Bytes.size() >= 5 && r.Bytes[0] == vaInt32)
      r.Result = static_cast<TnxHResult>(nxGetLe32(r.Bytes.data() + 1));
    return r;
  }

  // Creates a register; its channel and identity are kept for the requests that follow.
  void Create() {
    TWireReply r = Serve(nxmsgRemotingCreateInstance, WireBody([](TnxWriter& w) {
                           std::uint8_t id[16];
                           nxGuidToBytes(nxClassPairID, id);
                           w.WriteInteger(std::int32_t(1));
                           w.WriteBinary(id, 16);
                           w.WriteGuid(CLSID_TreeRegister);
                           w.WriteGuid(ITreeRegister::IID);
                           w.WriteGuid(TGUID{});
                         }));
    ASSERT_EQ(r.Error, 0u);
    ASSERT_EQ(r.Result, nxS_OK);
    TBytesStream s(r.Bytes);
    TnxReader rd(s);
    rd.ReadInteger();
    EXPECT_EQ(rd.ReadGuid(), LocalServerID());
    Channel = rd.ReadGuid();
    EXPECT_EQ(rd.ReadGuid(), nxClassPairID);
    TnxRoutingPath path;
    ReadRoutingPath(rd, path);
    ASSERT_EQ(path.size(), 1u);
    Target = path.back();
    EXPECT_EQ(rd.ReadInteger(), 1) << "the class stub's version";
  }

  // A channel request: the server, the channel, the operation, then the class stub's part.
  std::vector<std::uint8_t> ChannelBody(const TBodyWriter& aRest, std::int32_t aOp = 1, const TGUID* aChannel = nullptr,
                                        const TGUID* aServer = nullptr) {
    return WireBody([&](TnxWriter& w) {
      w.WriteGuid(aServer ? *aServer : LocalServerID());
      w.WriteGuid(aChannel ? *aChannel : Channel);
      w.WriteInteger(aOp);
      aRest(w);
    });
  }
  void ClassHeader(TnxWriter& w, std::int32_t aKind, std::int32_t aVersion = 1) {
    w.WriteInteger(aVersion);
    WriteObjectIdentity(w, Target);
    w.WriteInteger(aKind);
  }
  // Asks for the register's interface with the invokable pair; its interface stub serves calls.
  void QueryRegister() {
    TWireReply r = Serve(nxmsgRemotingChannelRequest, ChannelBody([&](TnxWriter& w) {
                           ClassHeader(w, 0);
                           w.WriteGuid(ITreeRegister::IID);
                           std::uint8_t id[16];
                           nxGuidToBytes(nxInvokablePairID, id);
                           w.WriteInteger(std::int32_t(1));
                           w.WriteBinary(id, 16);
                         }));
    ASSERT_EQ(r.Result, nxS_OK);
  }
  // A call of the register: interface, stub ID, call version, call kind, method index, the rest.
  TWireReply Call(std::int32_t aVersion, std::int32_t aKind, std::int32_t aMethod, const TBodyWriter& aRest) {
    return Serve(nxmsgRemotingChannelRequest, ChannelBody([&](TnxWriter& w) {
                   ClassHeader(w, 1);
                   w.WriteGuid(ITreeRegister::IID);
                   w.WriteGuid(nxInvokablePairID);
                   w.WriteInteger(aVersion);
                   w.WriteInteger(aKind);
                   w.WriteInteger(aMethod);
                   aRest(w);
                 }));
  }
  // The register's tree count through the named form.
  std::int64_t Trees() {
    TWireReply r = Call(3, 0, 3 + 5, [](TnxWriter& w) {
      w.WriteIdent("Count");
      w.WriteInteger(std::int32_t(0));
    });
    EXPECT_EQ(r.Result, nxS_OK);
    TBytesStream s(r.Bytes);
    TnxReader rd(s);
    rd.ReadInteger();
    EXPECT_EQ(rd.ReadIdent(), "__Result__");
    return rd.ReadInt64() - (std::int64_t(1) << 40);
  }

  std::uint32_t Session;
  TGUID Channel;
  TnxObjectIdentity Target;
  static inline std::uint32_t sNextSession = 0x7000;
};

}  // namespace

TEST(RemoteObjectsWire, CreationAnswersWithTheResultFirst) {
  TWirePeer peer;
  peer.Create();
  TWireReply unknown = peer.Serve(nxmsgRemotingCreateInstance, WireBody([](TnxWriter& w) {
                                    w.WriteInteger(std::int32_t(0));
                                    w.WriteBinary(nullptr, 0);
                                    w.WriteGuid(ITree::IID);  // no class of that ID
                                    w.WriteGuid(IID_IInterface);
                                    w.WriteGuid(TGUID{});
                                  }));
  EXPECT_EQ(unknown.Error, 0u);
  EXPECT_EQ(static_cast<std::uint32_t>(unknown.Result), 0x800401FBu);
  EXPECT_EQ(unknown.Bytes.size(), 5u) << "nothing after a failure";
  TWireReply tooMany = peer.Serve(nxmsgRemotingCreateInstance,
                                  WireBody([](TnxWriter& w) { w.WriteInteger(std::int32_t(129)); }));
  EXPECT_EQ(tooMany.Result, nxRPC_E_INVALID_DATAPACKET);
}

TEST(RemoteObjectsWire, ContextHeaderAndChannelAreChecked) {
  TWirePeer peer;
  peer.Create();
  TGUID other = ITree::IID;
  std::uint32_t w[4];
  nxGuidWords(peer.Channel, w);
  TGUID badCheck = nxGuidFromWords(w[0], w[1], w[2], w[3] ^ 1);
  TGUID gone = nxGuidFromWords(w[0] + 1, w[1], w[2], (w[0] + 1) ^ w[1] ^ w[2]);
  auto ping = [&](TnxWriter& wr) { peer.ClassHeader(wr, 7); };
  struct Case {
    const char* What;
    std::vector<std::uint8_t> Body;
    TnxHResult Result;
  } cases[] = {
      {"another context GUID", WireBody([](TnxWriter&) {}, other), nxRPC_E_INVALID_HEADER},
      {"context version 2", WireBody([](TnxWriter&) {}, InxCallContext::IID, 2), nxRPC_E_VERSION_MISMATCH},
      {"channel ID with a wrong check word", peer.ChannelBody(ping, 1, &badCheck), nxRPC_E_INVALID_HEADER},
      {"well-formed ID of no exit", peer.ChannelBody(ping, 1, &gone), nxRPC_E_DISCONNECTED},
      {"another server's ID", peer.ChannelBody(ping, 1, nullptr, &other), nxRPC_E_INVALID_DATAPACKET},
      {"unknown channel operation", peer.ChannelBody(ping, 2), nxRPC_E_INVALID_DATAPACKET},
      {"unknown request kind", peer.ChannelBody(ping), nxRPC_E_INVALID_DATAPACKET},
      {"class protocol version 2",
       peer.ChannelBody([&](TnxWriter& wr) { peer.ClassHeader(wr, 0, 2); }), nxRPC_E_INVALID_DATAPACKET},
      {"another target identity", peer.ChannelBody([&](TnxWriter& wr) {
         wr.WriteInteger(std::int32_t(1));
         WriteObjectIdentity(wr, TnxObjectIdentity{LocalServerID(), other});
         wr.WriteInteger(std::int32_t(0));
       }),
       nxRPC_E_INVALID_DATAPACKET},
      {"a query without candidates", peer.ChannelBody([&](TnxWriter& wr) {
         peer.ClassHeader(wr, 0);
         wr.WriteGuid(ITreeRegister::IID);
         wr.WriteInteger(std::int32_t(0));
       }),
       nxE_NOINTERFACE},
      {"a call to an interface stub never made", peer.ChannelBody([&](TnxWriter& wr) {
         peer.ClassHeader(wr, 1);
         wr.WriteGuid(ITree::IID);
         wr.WriteGuid(nxInvokablePairID);
       }),
       nxRPC_E_INVALID_DATAPACKET},
  };
  for (const Case& c : cases) {
    TWireReply r = peer.Serve(nxmsgRemotingChannelRequest, c.Body);
    EXPECT_EQ(r.Error, 0u) << c.What;
    EXPECT_EQ(r.Result, c.Result) << c.What;
  }
  // Version 0 of the context is accepted; a release closes the exit and later requests find none.
  EXPECT_EQ(peer.Serve(nxmsgRemotingChannelRequest,
                       WireBody([&](TnxWriter& wr) {
                         wr.WriteGuid(LocalServerID());
                         wr.WriteGuid(peer.Channel);
                         wr.WriteInteger(std::int32_t(0));
                       },
                                InxCallContext::IID, 0))
                .Result,
            nxS_OK);
  EXPECT_EQ(peer.Serve(nxmsgRemotingChannelRequest, peer.ChannelBody(ping)).Result, nxRPC_E_DISCONNECTED);
  // A stream cut short is answered with an engine error by the transport, never read past its end.
  std::vector<std::uint8_t> cut = peer.ChannelBody(ping);
  cut.resize(cut.size() / 2);
  EXPECT_NE(peer.Serve(nxmsgRemotingChannelRequest, cut).Error, 0u);
}

TEST(RemoteObjectsWire, CallsByNameAndByPositionAreCheckedBeforeTheMethodRuns) {
  TWirePeer peer;
  peer.Create();
  peer.QueryRegister();
  auto addNamed = [](const char* aMethod, const char* aFirst) {
    return [=](TnxWriter& w) {
      w.WriteIdent(aMethod);
      w.WriteInteger(std::int32_t(4));
      w.WriteIdent(aFirst);
      w.WriteWideString(std::string("Jírovec"));
      w.WriteIdent("aHeight");
      w.WriteFloat(7.5);
      w.WriteIdent("aAge");
      w.WriteInteger(std::int32_t(30));
    };
  };
  const TnxIntfMetaData* meta = GetInvokeRegistry()->Find(ITreeRegister::IID);
  ASSERT_NE(meta, nullptr);
  const TnxIntfMethEntry& add = meta->imdMethods[3 + 2];
  auto addPositional = [&](std::int32_t aStack) {
    return [=](TnxWriter& w) {
      w.WriteInteger(std::int32_t(4));
      w.WriteInteger(aStack);
      w.WriteWideString(std::string("Jírovec"));
      w.WriteFloat(7.5);
      w.WriteInteger(std::int32_t(30));
    };
  };
  struct Case {
    const char* What;
    std::int32_t Version, Kind;
    TBodyWriter Rest;
    TnxHResult Result;
    std::int64_t TreesAfter;
  } cases[] = {
      {"named", 3, 0, addNamed("AddTree", "aSpecies"), nxS_OK, 1},
      {"names differ in case only", 3, 0, addNamed("ADDTREE", "ASPECIES"), nxS_OK, 2},
      {"another parameter name", 3, 0, addNamed("AddTree", "aSpecie"), nxRPC_E_INVALID_PARAMETER, 2},
      {"another method name", 3, 0, addNamed("AddTrees", "aSpecies"), nxRPC_E_INVALID_DATAPACKET, 2},
      {"positional", 2, 0, addPositional(static_cast<std::int32_t>(add.imeSizeOnStack)), nxS_OK, 3},
      {"positional, wrong stack size", 1, 0, addPositional(static_cast<std::int32_t>(add.imeSizeOnStack) + 4),
       nxRPC_E_INVALID_DATAPACKET, 3},
      {"call version 0", 0, 0, addPositional(0), nxRPC_E_VERSION_MISMATCH, 3},
      {"call kind 1", 2, 1, addPositional(0), nxRPC_E_INVALIDMETHOD, 3},
  };
  for (const Case& c : cases) {
    TWireReply r = peer.Call(c.Version, c.Kind, 3 + 2, c.Rest);
    EXPECT_EQ(r.Result, c.Result) << c.What;
    EXPECT_EQ(peer.Trees(), c.TreesAfter) << c.What;
  }
  // Method indices of IInterface and beyond the interface are refused.
  for (std::int32_t index : {0, 2, 3 + 15, -1})
    EXPECT_EQ(peer.Call(2, 0, index, [](TnxWriter&) {}).Result, nxRPC_E_INVALIDMETHOD) << index;
  // Out parameters come back in the order of the request's parameters, the result after them.
  TWireReply r = peer.Call(3, 0, 3 + 2, addNamed("AddTree", "aSpecies"));
  ASSERT_EQ(r.Result, nxS_OK);
  TBytesStream s(r.Bytes);
  TnxReader rd(s);
  rd.ReadInteger();
  EXPECT_EQ(rd.ReadIdent(), "aId");
  EXPECT_EQ(rd.ReadInteger(), 4);
  EXPECT_EQ(rd.ReadIdent(), "__Result__");
  EXPECT_EQ(rd.ReadInteger(), 0);
  EXPECT_EQ(rd.ReadValue(), vaNil) << "no error information";
}

TEST(RemoteObjectsWire, SeveralInterfacesAreAskedForInOneRequest) {
  TWirePeer peer;
  peer.Create();
  TWireReply r = peer.Serve(nxmsgRemotingChannelRequest, peer.ChannelBody([&](TnxWriter& w) {
                              peer.ClassHeader(w, 2);
                              std::uint8_t id[16];
                              nxGuidToBytes(nxInvokablePairID, id);
                              w.WriteListBegin();
                              for (const TGUID& iid : {ITreeRegister::IID, ITree::IID, InxClassActivator::IID}) {
                                w.WriteGuid(iid);
                                w.WriteInteger(std::int32_t(1));
                                w.WriteBinary(id, 16);
                              }
                              w.WriteListEnd();
                            }));
  EXPECT_EQ(r.Result, nxS_FALSE);
  TBytesStream s(r.Bytes);
  TnxReader rd(s);
  rd.ReadInteger();
  EXPECT_EQ(rd.ReadInteger(), nxS_OK);
  EXPECT_EQ(rd.ReadGuid(), nxInvokablePairID);
  EXPECT_EQ(rd.ReadInteger(), 3);
  EXPECT_LT(rd.ReadInteger(), 0) << "a register is no tree";
  // The activator is not described for the invokable pair: that candidate is not acceptable.
  EXPECT_LT(rd.ReadInteger(), 0);
}

TEST(RemoteObjectsWire, StubsAreOnePerObjectAndGoWithTheirObject) {
  TWirePeer peer;
  peer.Create();
  peer.QueryRegister();
  Ref<InxClassStubFactoryRegistry> stubs = GetClassStubFactoryRegistry();
  Ref<InxClassStub> stub, same;
  ASSERT_EQ(stubs->ResolveClassStub(nxClassPairID, peer.Target.oiInstanceID, stub), nxS_OK);
  Ref<IInterface> obj;
  ASSERT_EQ(stub->QueryObject(IID_IInterface, obj), nxS_OK);
  ASSERT_EQ(stubs->FindClassStub(obj, same), nxS_OK);
  EXPECT_EQ(same.get(), stub.get()) << "one stub per object";
  // A wrong check word is refused before anything is looked up.
  std::uint32_t w[4];
  nxGuidWords(peer.Target.oiInstanceID, w);
  EXPECT_EQ(stubs->ResolveClassStub(nxClassPairID, nxGuidFromWords(w[0], w[1], w[2], w[3] ^ 4), same),
            nxRPC_E_INVALID_OBJREF);
  EXPECT_EQ(stubs->ResolveClassStub(nxClassPairID, nxGuidFromWords(w[0] + 1, w[1], w[2], (w[0] + 1) ^ w[1] ^ w[2]),
                                    same),
            nxRPC_E_INVALID_OBJREF);
  same = nullptr;
  stub = nullptr;
  // The server cuts its clients off the object: it is released and calls on it are refused.
  std::int64_t live = LiveTreeObjects();
  EXPECT_EQ(DisconnectRemoteObject(obj), nxS_OK);
  obj = nullptr;
  EXPECT_EQ(LiveTreeObjects(), live - 1);
  EXPECT_LT(peer.Call(3, 0, 3 + 0, [](TnxWriter& wr) {
                  wr.WriteIdent("Ping");
                  wr.WriteInteger(std::int32_t(0));
                }).Result,
            0);
  EXPECT_EQ(stubs->ResolveClassStub(nxClassPairID, peer.Target.oiInstanceID, stub), nxRPC_E_INVALID_OBJREF)
      << "a stub that is gone no longer resolves";
}

TEST(RemoteObjectsWire, AChannelIsServedToItsOwnSessionOnly) {
  TWirePeer owner, other;
  owner.Create();
  auto ping = [&](TnxWriter& wr) { owner.ClassHeader(wr, 7); };
  // Another session that learnt the channel's ID finds no channel, for a call and for a release.
  EXPECT_EQ(other.Serve(nxmsgRemotingChannelRequest, owner.ChannelBody(ping)).Result, nxRPC_E_DISCONNECTED);
  EXPECT_EQ(other.Serve(nxmsgRemotingChannelRequest, owner.ChannelBody([](TnxWriter&) {}, 0)).Result,
            nxRPC_E_DISCONNECTED);
  // The owner's channel is untouched.
  owner.QueryRegister();
  EXPECT_EQ(owner.Serve(nxmsgRemotingChannelRequest, owner.ChannelBody(ping)).Result, nxRPC_E_INVALID_DATAPACKET)
      << "served: an unknown request kind";
}

// A request's serving context is current only while the request is served, also when the served
// code keeps it: afterwards the thread's calls go out with the thread's own context again, and
// the kept one may end on another thread without the first thread still pointing at it.
TEST(RemoteObjectsWire, AServingContextKeptElsewhereStopsBeingCurrent) {
  Ref<InxCallContext> root = GetCallContext();
  for (bool keep : {false, true}) {
    std::vector<std::uint8_t> body = WireBody([](TnxWriter&) {});
    TnxStaticMemoryStream s(body.data(), static_cast<std::int32_t>(body.size()));
    TnxReader r(s);
    Ref<InxCallContext> serving;
    ASSERT_EQ(ReadCallContext(r, serving), nxS_OK);
    EXPECT_EQ(GetCallContext().get(), serving.get());
    Ref<InxCallContext> kept = keep ? GetCallContext() : nullptr;
    ReleaseCallContext(serving);
    EXPECT_EQ(GetCallContext().get(), root.get()) << (keep ? "kept" : "not kept");
    std::thread([k = std::move(kept)]() mutable { k = nullptr; }).join();
    EXPECT_EQ(GetCallContext().get(), root.get());
  }
}
