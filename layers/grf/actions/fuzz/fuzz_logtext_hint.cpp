// libFuzzer target: a command's hint and a refusal's reason of any text (split at the first zero
// byte). The hint with its reason begins with "%LOGTEXT:" followed by the reason, and giving the
// same reason again changes nothing, so repeated passes keep one prefix.

#include <cstddef>
#include <cstdint>
#include <string>

#include "layers/grf/actions/R_SqlQueryDoc.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = in.find('\0');
  const std::string hint = in.substr(0, cut);
  const std::string reason = cut == std::string::npos ? std::string() : in.substr(cut + 1);
  const std::string once = HintWithReason(hint, reason);
  if (once.rfind("%LOGTEXT:" + reason + "\\", 0) != 0) __builtin_trap();
  if (HintWithReason(once, reason) != once) __builtin_trap();
  return 0;
}
