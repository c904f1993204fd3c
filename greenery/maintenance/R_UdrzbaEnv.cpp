#include "greenery/maintenance/R_UdrzbaEnv.h"

#include "base/R_Common.h"
#include "rtl/Stream.h"

namespace korvi {

TUdrzbaEnv& UdrzbaEnv() {
  static TUdrzbaEnv env;
  return env;
}

bool UdrzbaUsed() { return UdrzbaEnv().UseUdrzba && UdrzbaEnv().UseUdrzba(); }
std::string UdrzbaGrfName() { return UdrzbaEnv().UdrzbaName ? UdrzbaEnv().UdrzbaName() : std::string(); }
std::string UdrzbaWorkDatabase() {
  return UdrzbaEnv().WorkDatabaseName ? UdrzbaEnv().WorkDatabaseName() : std::string();
}
std::string UdrzbaWorkTable() { return UdrzbaEnv().WorkTableName ? UdrzbaEnv().WorkTableName() : std::string(); }
std::string UdrzbaWorkPassword() { return UdrzbaEnv().WorkPassword ? UdrzbaEnv().WorkPassword() : std::string(); }
std::string UdrzbaFilePassword(const std::string& TableName) {
  return UdrzbaEnv().FilePassword ? UdrzbaEnv().FilePassword(TableName) : std::string();
}

std::vector<tWCE_LevelRec> UdrzbaOpLevels() {
  return UdrzbaEnv().LevelTable ? UdrzbaEnv().LevelTable() : std::vector<tWCE_LevelRec>();
}
bool UdrzbaSlopePriced() { return UdrzbaEnv().SlopePriced && UdrzbaEnv().SlopePriced(); }

std::string UdrzbaStreamBytes(const Ref<IStream>& Stream) {
  std::string bytes;
  if (!Stream) return bytes;
  Stream->Seek(0, 0, nullptr);
  char buf[4096];
  for (;;) {
    std::uint32_t got = 0;
    Stream->Read(buf, sizeof buf, &got);
    if (got == 0) break;
    bytes.append(buf, got);
  }
  return bytes;
}

Ref<IStream> UdrzbaBytesStream(const std::string& Bytes) {
  auto* mem = new TMemoryStream;
  if (!Bytes.empty()) mem->Write(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  mem->Seek(0, soBeginning);
  return MakeRef<TStreamAdapter2>(mem, TStreamOwnership::soOwned);
}

}  // namespace korvi
