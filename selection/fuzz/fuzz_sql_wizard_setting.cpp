// "sql-query" templates of any text: the reader refuses what is no such template with its one
// error and nothing else, and what it reads is a fixed point of writing out and reading back from
// the first writing on; the query, its database and the passwords come through the first writing.

#include <cstddef>
#include <cstdint>
#include <string>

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
  if (second.Query != first.Query || second.DatabaseName != first.DatabaseName ||
      second.Passwords != first.Passwords || second.Changed != first.Changed)
    __builtin_trap();
  const korvi::TSqlWizardSetting third = korvi::SqlWizardSettingFromXml(korvi::SqlWizardSettingToXml(second));
  if (!(third == second)) __builtin_trap();
  return 0;
}
