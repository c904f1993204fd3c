// Report templates of any content: the reader ends, what it accepts passes the template check,
// and its XML reads back equal.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "printing/R_ReportTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  korvi::TReportTemplate t;
  std::string error;
  if (!korvi::ReportTemplateFromXml(text, t, error)) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  if (!korvi::CheckReportTemplate(t, error)) std::abort();
  korvi::TReportTemplate back;
  if (!korvi::ReportTemplateFromXml(korvi::ReportTemplateToXml(t), back, error) || !(back == t)) std::abort();
  return 0;
}
