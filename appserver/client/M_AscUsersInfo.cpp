#include "appserver/client/M_AscUsersInfo.h"

#include "rtl/Exceptions.h"

namespace korvi {

std::vector<std::uint8_t> TAscUsersInfoFile::Call(std::uint32_t aMsg, const TAscWriter& aArgs) {
  IAscChannel* channel = FAsc.Channel();
  if (!channel) throw Exception("Spojení se serverem nenavázáno");
  std::vector<std::uint8_t> reply;
  std::string error;
  if (!channel->Request(aMsg, AscRequestTimeout, aArgs.Data, reply, error)) throw Exception(error);
  return reply;
}

std::vector<TUsersInfoRec> TAscUsersInfoFile::Records() {
  const std::vector<std::uint8_t> reply = Call(ascreq::UsersInfoList, TAscWriter());
  TAscReader r(reply);
  const std::uint32_t count = r.U32();
  std::vector<TUsersInfoRec> all;
  // A record takes at least 68 bytes (numbers, times and text counts): a count the reply cannot
  // hold is damage.
  if (count > r.Left() / 68) throw Exception("Poškozená odpověď serveru.");
  all.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) all.push_back(r.UsersInfo());
  if (r.Short() || !r.AtEnd()) throw Exception("Poškozená odpověď serveru.");
  return all;
}

bool TAscUsersInfoFile::RecordExists(std::int64_t aKind, std::int64_t aID) {
  for (const TUsersInfoRec& r : Records())
    if (r.Kind == aKind && r.ID == aID) return true;
  return false;
}

void TAscUsersInfoFile::RecordWrite(const TUsersInfoRec& aRec) {
  TAscWriter w;
  w.UsersInfo(aRec);
  Call(ascreq::UsersInfoWrite, w);
}

void TAscUsersInfoFile::RecordDelete(std::int64_t aKind, std::int64_t aID) {
  TAscWriter w;
  w.U64(static_cast<std::uint64_t>(aKind));
  w.U64(static_cast<std::uint64_t>(aID));
  Call(ascreq::UsersInfoDelete, w);
}

bool TAscUsersInfoFile::ServerUpload() {
  Call(ascreq::UsersInfoUpload, TAscWriter());
  return true;
}

}  // namespace korvi
