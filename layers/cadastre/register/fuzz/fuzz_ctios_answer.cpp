// The person-data service's answer as any bytes: the reader gives one record per listed person or
// fails with a text; a filled record always names the id sent at its position.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "layers/cadastre/register/R_CtiOsSoap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string xml(reinterpret_cast<const char*>(Data), Size);
  const korvi::tLongIDs sent{"AB12CD34EF56GH78", "1234567", "", "ZZ"};
  std::vector<korvi::tOpSub> records;
  std::string error;
  const bool read = korvi::CtiOsReadAnswer(xml, sent, records, error);
  if (read != error.empty()) std::abort();
  if (!read) return 0;
  for (std::size_t k = 0; k < records.size(); ++k) {
    const korvi::tOpSub& r = records[k];
    if (!r.Id_Zdroj.empty() && (k >= sent.size() || r.Id_Zdroj != sent[k])) std::abort();
    if (r.Id_Zdroj.empty() && (!r.Id.empty() || !r.Nazev.empty() || !r.Jmeno.empty())) std::abort();
  }
  std::string checked;
  if (!korvi::CtiOsCheckAnswer(xml, checked)) std::abort();
  return 0;
}
