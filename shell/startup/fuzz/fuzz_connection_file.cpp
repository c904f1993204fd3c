// libFuzzer target: the connection file's reader on arbitrary texts never raises or crashes, and
// the values it reads are written into a text that reads back as the same values.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/startup/R_ShellPaths.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  std::string text(reinterpret_cast<const char*>(Data), Size);
  TConnectionCfg cfg;
  ParseConnectionText(text, cfg);
  (void)ConnectionNeedsDialog(cfg);
  TConnectionCfg back;
  if (!ParseConnectionText(ConnectionFileText(cfg), back)) std::abort();
  if (back.Address != cfg.Address || back.Port != cfg.Port || back.LogFileName != cfg.LogFileName ||
      back.ShareDllPath != cfg.ShareDllPath)
    std::abort();
  return 0;
}
