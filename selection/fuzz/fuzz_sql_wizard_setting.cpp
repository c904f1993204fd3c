// "sql-query" templates of any text: the reader refuses what is no such template with its one
// error and nothing else, and what it reads is a fixed point of writing out and reading back from
// the first writing on; the query and its database come through the first writing, the passwords
// as their stored form carries them (enciphered Windows-1250: a character it has no place for, or a
// byte that is no UTF-8, becomes '?', as it does for the engine's own table passwords).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rtl/CodePage.h"
#include "rtl/Exceptions.h"
#include "selection/R_SqlWizardSetting.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  korvi::TSqlWizardSetting first;
  try {
    first = korvi::SqlWizardSettingFromXml(text);
  } catch (const korvi::Exception& e) {
    if (std::string(e.what()) != "Invalid XML structure!") __builtin_trap();
    return 0;
  }
  const korvi::TSqlWizardSetting second = korvi::SqlWizardSettingFromXml(korvi::SqlWizardSettingToXml(first));
  std::vector<std::string> stored;
  for (const std::string& p : first.Passwords) stored.push_back(korvi::Cp1250ToUtf8(korvi::Utf8ToCp1250(p)));
  if (second.Query != first.Query || second.DatabaseName != first.DatabaseName ||
      second.Passwords != stored || second.Changed != first.Changed)
    __builtin_trap();
  const korvi::TSqlWizardSetting third = korvi::SqlWizardSettingFromXml(korvi::SqlWizardSettingToXml(second));
  if (!(third == second)) __builtin_trap();
  return 0;
}
