// The client's reply decoders on any bytes: the handshake reply, the client table, a poll reply,
// the log-in reply and the plug-in stream reply. No read goes past the reply, a count never makes
// the reader believe more than the reply holds, and a client table once decoded encodes to bytes
// that decode to the same records.
//
// Input: the reply's bytes; the first byte chooses the decoder.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "appserver/client/T_ASC.h"

using namespace korvi;

namespace {

[[noreturn]] void FuzzRepliesFail(const char* aWhat) {
  std::fprintf(stderr, "fuzz_asc_replies: %s\n", aWhat);
  std::abort();
}

bool FuzzRepliesSame(const TClientData& a, const TClientData& b) {
  return a.CID == b.CID && a.ClientVersion == b.ClientVersion && a.AppName == b.AppName &&
         a.AppPlatform == b.AppPlatform && a.BindingIp == b.BindingIp && a.DeviceName == b.DeviceName &&
         a.VersionInfo == b.VersionInfo && a.BuildTime == b.BuildTime && a.ConnectTime == b.ConnectTime &&
         a.LoginTime == b.LoginTime && a.LastReceive == b.LastReceive && a.UserID == b.UserID &&
         a.UserName == b.UserName;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  if (aSize == 0) return 0;
  TAscReader r(aData + 1, aSize - 1);
  switch (aData[0] % 5) {
    case 0:
      if (r.U32()) {
        r.Version();
        r.Utf16();
        r.I32();
        r.Utf16();
        r.Utf16();
      } else {
        r.Ansi();
      }
      break;
    case 1: {
      std::uint32_t n = r.U32();
      std::vector<TClientData> table;
      for (std::uint32_t i = 0; i < n && !r.Short() && r.Left() >= 55; ++i) {
        TClientData c = r.ClientData();
        if (r.Short()) break;
        table.push_back(c);
      }
      if (table.size() > (aSize - 1) / 55) FuzzRepliesFail("more records than the reply can hold");
      TAscWriter w;
      for (const TClientData& c : table) w.ClientData(c);
      TAscReader back(w.Data);
      for (const TClientData& c : table)
        if (!FuzzRepliesSame(back.ClientData(), c)) FuzzRepliesFail("a record does not read back alike");
      if (!back.AtEnd() || back.Short()) FuzzRepliesFail("the records' bytes do not end together");
      break;
    }
    case 2:
      r.U8();
      r.Ansi();
      r.U32();
      break;
    case 3:
      r.U32();
      r.U8();
      r.Utf16();
      r.Bool();
      r.Ansi();
      break;
    default: {
      r.U8();
      std::uint64_t n = r.U64();
      if (n > 0 && n <= r.Left() && r.Bytes(static_cast<std::size_t>(n)).size() != n) FuzzRepliesFail("short bytes");
      r.IsoDateTime();
      break;
    }
  }
  if (r.Left() > aSize) FuzzRepliesFail("the reader's position left the reply");
  return 0;
}
