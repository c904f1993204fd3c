// A users-info file of any text: it is read or refused, and what is read is written and read
// again to the same records (the form is stable after one round).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "appserver/accounts/R_UsersInfo.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  std::vector<TUsersInfoRec> a, b, c;
  std::string error;
  if (!UsersInfoFromXml(std::string(reinterpret_cast<const char*>(aData), aSize), a, error)) return 0;
  std::string once = UsersInfoToXml(a);
  if (!UsersInfoFromXml(once, b, error)) {
    std::fprintf(stderr, "fuzz_users_info: a written file does not read back\n");
    std::abort();
  }
  std::string twice = UsersInfoToXml(b);
  if (!UsersInfoFromXml(twice, c, error) || UsersInfoToXml(c) != twice) {
    std::fprintf(stderr, "fuzz_users_info: the file changed on a second round\n");
    std::abort();
  }
  return 0;
}
