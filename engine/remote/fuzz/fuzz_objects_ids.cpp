// Class, interface, instance and channel identifiers from a peer that sends anything: creation by
// any class ID, choices among any candidate IDs, instance IDs and channel IDs near the live ones
// (one bit off) and arbitrary. Only what is registered or live may be found, and a near miss of a
// live ID never reaches another object.
//
// Input: groups of 17 bytes, each one operation byte and one identifier.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/remote/fuzz/ObjectsFuzzKit.h"

using namespace korvi;
using namespace korvi::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  RegisterProbe();
  TProbeSession session(0xF200);
  // The live identifiers of this session's probe.
  Ref<InxChannelExit> live;
  if (FindChannelExit(session.Channel, live) < 0) std::abort();
  Ref<InxClassStub> liveStub;
  if (GetClassStubFactoryRegistry()->ResolveClassStub(nxClassPairID, session.Target.oiInstanceID, liveStub) < 0)
    std::abort();
  std::vector<TGUID> candidates;
  for (std::size_t at = 0; at + 17 <= aSize; at += 17) {
    std::uint8_t op = aData[at];
    TGUID id = nxGuidFromBytes(aData + at + 1);
    // Half the identifiers are the live ones with one bit turned.
    auto near = [&](const TGUID& aLive) {
      std::uint8_t b[16];
      nxGuidToBytes(aLive, b);
      b[aData[at + 1] % 16] ^= static_cast<std::uint8_t>(1u << (aData[at + 2] % 8));
      return nxGuidFromBytes(b);
    };
    switch (op % 6) {
      case 0: {
        Ref<IInterface> obj;
        TnxHResult r = GetClassFactoryRegistry()->CreateInstance(id, nullptr, IProbe::IID, obj);
        if (id != CLSID_Probe && r != nxCO_E_OBJNOTREG) std::abort();
        break;
      }
      case 1: {
        Ref<InxChannelExit> e;
        TGUID probe = (op & 0x80) ? near(session.Channel) : id;
        if (FindChannelExit(probe, e) >= 0 && (probe != session.Channel || e.get() != live.get())) std::abort();
        break;
      }
      case 2: {
        Ref<InxClassStub> s;
        TGUID probe = (op & 0x80) ? near(session.Target.oiInstanceID) : id;
        if (GetClassStubFactoryRegistry()->ResolveClassStub(nxClassPairID, probe, s) >= 0 &&
            (probe != session.Target.oiInstanceID || s.get() != liveStub.get()))
          std::abort();
        GetClassStubFactoryRegistry()->ResolveClassStub(id, probe, s);
        break;
      }
      case 3: {
        candidates.push_back(id);
        TGUID chosen;
        TnxHResult r = GetClassStubFactoryRegistry()->SelectClassStubID(
            id, candidates.data(), static_cast<std::int32_t>(candidates.size()), chosen);
        if (r == nxS_OK && chosen != nxClassPairID) std::abort();
        break;
      }
      case 4: {
        TGUID chosen;
        TnxHResult r = GetInterfaceStubFactoryRegistry()->SelectInterfaceStubID(
            CLSID_Probe, id, candidates.empty() ? &id : candidates.data(),
            candidates.empty() ? 1 : static_cast<std::int32_t>(candidates.size()), chosen);
        if (r == nxS_OK && chosen != nxInvokablePairID && chosen != nxClassActivatorPairID) std::abort();
        break;
      }
      default: {
        // A creation request naming the class by this ID, over the serving side.
        session.Serve(nxmsgRemotingCreateInstance, RequestBody([&](TnxWriter& w) {
                        std::uint8_t b[16];
                        nxGuidToBytes(id, b);
                        w.WriteInteger(std::int32_t(1));
                        w.WriteBinary(b, 16);
                        w.WriteGuid((op & 0x80) ? CLSID_Probe : id);
                        w.WriteGuid(IProbe::IID);
                        w.WriteGuid(TGUID{});
                      }));
        break;
      }
    }
  }
  live = nullptr;
  liveStub = nullptr;
  return 0;
}
