#include "rtl/Exceptions.h"

#include <cstring>

namespace korvi {

void RaiseLastOSError(int code, const std::string& context) {
  char buf[256];
  // GNU strerror_r may return a static string instead of filling buf.
  const char* text = strerror_r(code, buf, sizeof buf);
  std::string msg = "Chyba systému " + std::to_string(code) + ": " + text;
  if (!context.empty()) msg = context + ": " + msg;
  throw EOSError(msg, code);
}

void Abort() { throw EAbort(); }

}  // namespace korvi
