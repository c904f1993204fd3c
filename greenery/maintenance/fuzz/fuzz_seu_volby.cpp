// The stored conditions of a maintenance record table ("SEU-VOLBY") and the terms they filter: any
// bytes are either exactly the five of the conditions, which write back byte for byte, or no
// conditions at all; the conditions' text, the term test and the calendar of any terms the rest
// of the bytes hold stay within what they can be.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "greenery/maintenance/T_SestEvUdr.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  korvi::TSEUVolby volby;
  const bool read = korvi::SEUVolbyFromBytes(bytes.substr(0, 5), volby);
  if (read != (Size >= 5)) std::abort();
  if (read && korvi::SEUVolbyBytes(volby) != bytes.substr(0, 5)) std::abort();
  if (!read && !(volby == korvi::TSEUVolby{})) std::abort();
  const std::string text = korvi::SEUPodminky(volby);
  if (text.empty() != ((volby.Stavy & 7) == 0)) std::abort();
  const korvi::TTerminyArr terms = korvi::NactiTerminy(bytes.size() > 5 ? bytes.substr(5) : std::string_view());
  std::uint16_t cetnost = 7;
  const bool takes = korvi::SEUTermTest(terms, volby, cetnost);
  if ((volby.Stavy & 3) == 0 ? (!takes || cetnost != 7) : (takes != (cetnost > 0) || cetnost > terms.size()))
    std::abort();
  for (std::uint8_t cell : korvi::SEUDekady(terms, volby))
    if (cell > 2) std::abort();
  return 0;
}
