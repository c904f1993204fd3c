// Stored "BPassword" texts of any content: reading one never raises and never gives up the
// layer's load, and a password read back is written to a text that reads back to it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "layers/grf/R_GrfCfgText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size > 1 << 16) return 0;
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  const std::string key = korvi::FilePasswordKey("k7R", "Stromy", "novak");
  const std::string password = korvi::DecryptFilePassword(key, text, "Stromy");
  const std::string again = korvi::EncryptFilePassword(key, password);
  if (korvi::DecryptFilePassword(key, again, "Stromy") != password) std::abort();
  if (password.empty() != again.empty()) std::abort();
  return 0;
}
