// libFuzzer target: a ".cfg" file (a user's settings exported in the configuration store's text
// form) read from arbitrary bytes never raises or crashes; every key it holds is found again by
// its section and identifier (a plain-ASCII one also in another letter case); and its text,
// read again, gives the same text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/T_MapCfgStorage.h"
#include "rtl/SysUtils.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  TMapCfgStorage s;
  try {
    s.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const std::exception&) {
    return 0;  // refused as a whole is a sound answer
  }
  for (int i = 0; i < s.Count(); ++i) {
    const std::string name = s.GetNames(i);
    const std::size_t bar = name.find('|');
    if (bar == std::string::npos) std::abort();  // every key has a section
    const std::string section = name.substr(0, bar), ident = name.substr(bar + 1);
    if (!s.KeyExists(section, ident)) std::abort();
    bool plain = true;
    for (unsigned char c : name) plain = plain && c >= 0x20 && c < 0x7F;
    if (plain && !s.KeyExists(UpperCase(section), LowerCase(ident))) std::abort();
  }
  const std::string text = s.Text();
  TMapCfgStorage again;
  again.SetText(text);
  if (again.Text() != text) std::abort();
  return 0;
}
