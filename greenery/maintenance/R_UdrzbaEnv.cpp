#include "greenery/maintenance/R_UdrzbaEnv.h"

#include "base/R_Common.h"
#include "base/R_StreamBytes.h"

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

std::string UdrzbaStreamBytes(const Ref<IStream>& Stream) { return StreamToBytes(Stream); }
Ref<IStream> UdrzbaBytesStream(const std::string& Bytes) { return BytesToStream(Bytes); }

}  // namespace korvi
