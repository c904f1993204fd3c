// The server's reply of a record history (request 4168) on any bytes: no read goes past the
// reply, a count never makes the reader believe more lines than the bytes can hold, a reply that
// reads whole ends with its bytes, and the lines once read encode to a reply that reads back to
// the same lines, result and message.
//
// Input: the reply's bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "appserver/client/T_ASC.h"

using namespace korvi;

namespace {

[[noreturn]] void FuzzHistoryFail(const char* aWhat) {
  std::fprintf(stderr, "fuzz_db_history_reply: %s\n", aWhat);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  TAscReader r(aData, aSize);
  TAscDbHistoryReply reply;
  const bool whole = r.DbHistoryReply(reply);
  if (reply.Lines.size() > aSize / AscDbHistoryLineMinSize) FuzzHistoryFail("more lines than the reply can hold");
  if (whole && (!r.AtEnd() || r.Short())) FuzzHistoryFail("a whole reply that does not end with its bytes");
  TAscWriter w;
  w.DbHistoryReply(reply);
  TAscReader back(w.Data);
  TAscDbHistoryReply again;
  if (!back.DbHistoryReply(again)) FuzzHistoryFail("the lines read do not encode to a whole reply");
  if (again.Result != reply.Result || again.MsgType != reply.MsgType || again.Msg != reply.Msg ||
      again.Lines != reply.Lines)
    FuzzHistoryFail("the reply does not read back alike");
  return 0;
}
