// A stored value of the service's account as any text: read back or refused, never raising; what
// reads is bound to the installation, and written again it reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "layers/cadastre/register/R_CtiOsSoap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string stored(reinterpret_cast<const char*>(Data), Size);
  const std::string server = "SRV-7";
  korvi::tCtiOsAccount account;
  bool legacy = false;
  if (!korvi::CtiOsDecodeAccount(server, stored, account, legacy)) {
    if (legacy || !account.UserName.empty() || !account.Password.empty()) std::abort();
    return 0;
  }
  if (account.UserName.empty() || account.UserName.find('|') != std::string::npos ||
      account.Password.find('|') != std::string::npos)
    std::abort();
  korvi::tCtiOsAccount again;
  bool againLegacy = true;
  if (!korvi::CtiOsDecodeAccount(server, korvi::CtiOsEncodeAccount(server, account), again, againLegacy) ||
      againLegacy || again.UserName != account.UserName || again.Password != account.Password)
    std::abort();
  return 0;
}
