// The business register's answer as any bytes: the reader either gives its subjects (no more than
// it caps, each with its texts) or fails with a text, and never reads past the answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "economics/R_AresData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string xml(reinterpret_cast<const char*>(Data), Size);
  korvi::TAresSubjects subjects;
  std::string error;
  const bool read = korvi::AresReadAnswer(xml, subjects, error);
  // A reading gives no error text; a failure always one.
  if (read != error.empty()) std::abort();
  if (subjects.size() > 10000) std::abort();
  for (const korvi::tSubData& s : subjects) {
    const std::string address = s.Adresa();
    if (s.Ulice.empty() && s.CisloDomovni.empty() && s.CisloOrient.empty() && s.Obec.empty() && s.CastObce.empty() &&
        s.PSC.empty() && !address.empty())
      std::abort();
    (void)s.PopisPravniFormy();
  }
  return 0;
}
