#pragma once
// What the remoting's fuzz targets share: a served class whose interface takes every kind of
// value, a serving session without a transport, and the check that a session's end leaves no
// object, class stub or channel exit behind.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "engine/remote/objects/nxroChannel.h"
#include "engine/remote/objects/nxroProxies.h"
#include "engine/remote/transport/nxtrTransport.h"

namespace korvi::fuzz {

constexpr TGUID CLSID_Probe = nxGuid("{5E0F1A2B-7C3D-4E5F-8A9B-0C1D2E3F4A50}");

inline std::int64_t& LiveProbes() {
  static std::int64_t n = 0;
  return n;
}

class IProbe : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{5E0F1A2B-7C3D-4E5F-8A9B-0C1D2E3F4A51}");
  virtual std::int32_t Take(const std::string& aText, double aValue, const TVariant& aVariant,
                            const std::vector<std::uint8_t>& aBytes, TGUID& aTag, std::int64_t& aBig) = 0;
  virtual std::int32_t Self(Ref<IProbe>& aProbe) = 0;
  virtual std::int32_t Back(const Ref<IProbe>& aProbe, bool& aSame) = 0;
  virtual std::string Raise(const std::string& aText) = 0;
};

class TProbeStub : public TnxInvokeStubOf<IProbe> {
public:
  using TnxInvokeStubOf<IProbe>::TnxInvokeStubOf;
  std::int32_t Take(const std::string& aText, double aValue, const TVariant& aVariant,
                    const std::vector<std::uint8_t>& aBytes, TGUID& aTag, std::int64_t& aBig) override {
    return Call<0, std::int32_t>(aText, aValue, aVariant, aBytes, aTag, aBig);
  }
  std::int32_t Self(Ref<IProbe>& aProbe) override { return Call<1, std::int32_t>(aProbe); }
  std::int32_t Back(const Ref<IProbe>& aProbe, bool& aSame) override { return Call<2, std::int32_t>(aProbe, aSame); }
  std::string Raise(const std::string& aText) override { return Call<3, std::string>(aText); }
};

class TProbe : public IProbe {
public:
  TProbe() { ++LiveProbes(); }
  ~TProbe() override { --LiveProbes(); }
  std::int32_t Take(const std::string& aText, double aValue, const TVariant& aVariant,
                    const std::vector<std::uint8_t>& aBytes, TGUID& aTag, std::int64_t& aBig) override {
    aTag.D1 += static_cast<std::uint32_t>(aText.size() + aBytes.size());
    aBig += aVariant.IsEmpty() ? 0 : 1;
    return aValue > 0 ? 0 : 1;
  }
  std::int32_t Self(Ref<IProbe>& aProbe) override {
    aProbe = Ref<IProbe>(this);
    return 0;
  }
  std::int32_t Back(const Ref<IProbe>& aProbe, bool& aSame) override {
    aSame = aProbe.get() == static_cast<IProbe*>(this);
    return 0;
  }
  std::string Raise(const std::string& aText) override { throw Exception(aText); }
};

inline void RegisterProbe() {
  static std::once_flag once;
  std::call_once(once, [] {
    nxInstallRemoting();
    nxRegisterInvokable(TnxInterfaceDescriber<IProbe, TProbeStub>("IProbe", "fuzz")
                            .Method<&IProbe::Take>("Take", {"aText", "aValue", "aVariant", "aBytes", "aTag", "aBig"})
                            .Method<&IProbe::Self>("Self", {nxOut("aProbe")})
                            .Method<&IProbe::Back>("Back", {"aProbe", nxOut("aSame")})
                            .Method<&IProbe::Raise>("Raise", {"aText"})
                            .MetaData());
    static Ref<InxClassFactoryControl>* control = new Ref<InxClassFactoryControl>();
    nxRegisterClass(
        CLSID_Probe,
        [](const Ref<IInterface>&, const TGUID& aIID, Ref<IInterface>& aOut) -> TnxHResult {
          Ref<TProbe> p(new TProbe());
          return nxQueryInterface(static_cast<IProbe*>(p.get()), aIID, aOut);
        },
        *control);
  });
}

// A request body: the call context header (empty path), then the rest.
template <class F>
std::vector<std::uint8_t> RequestBody(F aRest) {
  TBytesStream s;
  {
    TnxWriter w(s);
    w.WriteGuid(InxCallContext::IID);
    w.WriteInteger(std::int32_t(1));
    w.WriteValue(vaNil);
    aRest(w);
  }
  return s.Bytes();
}

// One serving session: a created probe with its channel, and its interface stub made.
struct TProbeSession {
  explicit TProbeSession(std::uint32_t aSession) : Session(aSession) {
    RegisterProbe();
    std::vector<std::uint8_t> reply;
    TnxErrorCode e;
    nxServeRemotingMessage(nullptr, Session, nxmsgRemotingCreateInstance, RequestBody([](TnxWriter& w) {
                             std::uint8_t id[16];
                             nxGuidToBytes(nxClassPairID, id);
                             w.WriteInteger(std::int32_t(1));
                             w.WriteBinary(id, 16);
                             w.WriteGuid(CLSID_Probe);
                             w.WriteGuid(IProbe::IID);
                             w.WriteGuid(TGUID{});
                           }),
                           e, reply);
    TBytesStream s(reply);
    TnxReader r(s);
    if (r.ReadInteger() != 0) std::abort();
    r.ReadGuid();
    Channel = r.ReadGuid();
    r.ReadGuid();
    TnxRoutingPath path;
    ReadRoutingPath(r, path);
    Target = path.back();
    Serve(nxmsgRemotingChannelRequest, Channel0([&](TnxWriter& w) {
            Header(w, 0);
            w.WriteGuid(IProbe::IID);
            std::uint8_t id[16];
            nxGuidToBytes(nxInvokablePairID, id);
            w.WriteInteger(std::int32_t(1));
            w.WriteBinary(id, 16);
          }));
  }
  // The session's end: everything served for it must be gone.
  ~TProbeSession() {
    nxNotifySessionEnded(nullptr, Session);
    if (LiveProbes() != 0 || nxClassStubCount() != 0 || nxChannelExitCount() != 0) {
      std::fprintf(stderr, "left behind: %lld probes, %zu stubs, %zu exits\n", static_cast<long long>(LiveProbes()),
                   nxClassStubCount(), nxChannelExitCount());
      std::abort();
    }
  }
  template <class F>
  std::vector<std::uint8_t> Channel0(F aRest) {
    return RequestBody([&](TnxWriter& w) {
      w.WriteGuid(LocalServerID());
      w.WriteGuid(Channel);
      w.WriteInteger(std::int32_t(1));
      aRest(w);
    });
  }
  void Header(TnxWriter& w, std::int32_t aKind) {
    w.WriteInteger(std::int32_t(1));
    WriteObjectIdentity(w, Target);
    w.WriteInteger(aKind);
  }
  TnxErrorCode Serve(std::uint32_t aMsg, const std::vector<std::uint8_t>& aBody) {
    std::vector<std::uint8_t> reply;
    TnxErrorCode e = 0;
    nxServeRemotingMessage(nullptr, Session, aMsg, aBody, e, reply);
    Replies += reply.size();
    return e;
  }

  std::uint32_t Session;
  TGUID Channel;
  TnxObjectIdentity Target;
  std::size_t Replies = 0;
};

}  // namespace korvi::fuzz
