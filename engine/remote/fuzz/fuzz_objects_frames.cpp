// The remoting's two messages from a peer that sends anything: creation requests and channel
// requests, either whole or behind a valid prefix (context, channel, class stub header, call
// header), so that every stage of the serving side sees arbitrary bytes. Nothing may crash or read
// past its input, and the end of the session must free every object, class stub and channel exit
// that the input made.
//
// Input: one byte choosing the stage, then the bytes that follow it.

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/remote/fuzz/ObjectsFuzzKit.h"

using namespace korvi;
using namespace korvi::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  if (aSize < 1) return 0;
  std::uint8_t stage = aData[0] % 6;
  std::vector<std::uint8_t> rest(aData + 1, aData + aSize);
  TProbeSession session(0xF000);
  auto raw = [&](TnxWriter& w) { w.Write(rest.data(), static_cast<std::int64_t>(rest.size())); };
  switch (stage) {
    case 0:  // a whole creation request
      session.Serve(nxmsgRemotingCreateInstance, rest);
      break;
    case 1:  // a whole channel request
      session.Serve(nxmsgRemotingChannelRequest, rest);
      break;
    case 2:  // behind the context
      session.Serve(nxmsgRemotingChannelRequest, RequestBody(raw));
      break;
    case 3:  // behind the channel's operation
      session.Serve(nxmsgRemotingChannelRequest, session.Channel0(raw));
      break;
    case 4:  // behind the class stub's header of a call, with the interface and its stub named
      session.Serve(nxmsgRemotingChannelRequest, session.Channel0([&](TnxWriter& w) {
                      session.Header(w, 1);
                      w.WriteGuid(IProbe::IID);
                      w.WriteGuid(nxInvokablePairID);
                      raw(w);
                    }));
      break;
    default: {  // behind the call header: the method's index and its arguments
      std::uint8_t version = rest.empty() ? 3 : static_cast<std::uint8_t>(1 + rest[0] % 3);
      session.Serve(nxmsgRemotingChannelRequest, session.Channel0([&](TnxWriter& w) {
                      session.Header(w, 1);
                      w.WriteGuid(IProbe::IID);
                      w.WriteGuid(nxInvokablePairID);
                      w.WriteInteger(std::int32_t(version));
                      w.WriteInteger(std::int32_t(0));
                      if (rest.size() > 1) w.Write(rest.data() + 1, static_cast<std::int64_t>(rest.size() - 1));
                    }));
      break;
    }
  }
  return 0;
}
