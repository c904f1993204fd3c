// List setup texts of any content: the reader ends, gives each shown column once and never a
// column that is never shown, and what it gives is written and read back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "dbaccess/tables/R_TemplateData.h"

namespace {
const korvi::TjivFields& FuzzSetupFields() {
  static const korvi::TjivFields f = korvi::MakeJivFields({
      korvi::TjivField::Make("Id", "", korvi::jivInt32, 0, korvi::fmData, "Číslo"),
      korvi::TjivField::Make("Name", "", korvi::jivAnsiString, 12, korvi::fmData, ""),
      korvi::TjivField::Make("Planted", "", korvi::jivDate, 0, korvi::fmData, "Vysazeno"),
      korvi::TjivField::Make("Kind", "", korvi::jivWord16, 0, korvi::fmData, "Druh"),
      korvi::TjivField::Make("Secret", "", korvi::jivInt32, 0, korvi::fmData, "Skryté"),
      korvi::TjivField::Make("Note", "", korvi::jivAnsiText, 0, korvi::fmCalculated, "Poznámka"),
  });
  return f;
}
const korvi::TWizardFields& FuzzSetupWizards() {
  static const korvi::TWizardFields w = [] {
    korvi::TWizardFields r(6);
    const char* names[] = {"Id", "Name", "Planted", "Kind", "Secret", "Note"};
    for (int i = 0; i < 6; ++i) r[i].Name = names[i];
    r[1].Position = 1;
    r[2].Position = 1;
    r[3].Visible = korvi::wvHide;
    r[3].DataType = korvi::wtCodeBook;
    r[4].Visible = korvi::wvNever;
    r[5].Width = 33;
    return r;
  }();
  return w;
}
bool FuzzSameRows(const korvi::TBrowserSetupRows& a, const korvi::TBrowserSetupRows& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].Field != b[i].Field || a[i].Visible != b[i].Visible || a[i].Caption != b[i].Caption ||
        a[i].Width != b[i].Width || a[i].Alignment != b[i].Alignment || a[i].TrueValue != b[i].TrueValue)
      return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size > 8192) return 0;
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  korvi::TBrowserSetupRows rows;
  korvi::BrowserSetupRead(text, FuzzSetupFields(), FuzzSetupWizards(), rows);
  std::set<int> seen;
  for (const korvi::TBrowserSetupRow& r : rows) {
    if (r.Field < 0 || r.Field >= 6 || r.Field == 4 || !seen.insert(r.Field).second) std::abort();
    if (r.Alignment < korvi::bsaLeft || r.Alignment > korvi::bsaCenter) std::abort();
  }
  if (rows.size() != 5) std::abort();
  korvi::TBrowserSetupRows again;
  if (!korvi::BrowserSetupRead(korvi::BrowserSetupWrite(rows, FuzzSetupFields()), FuzzSetupFields(),
                               FuzzSetupWizards(), again) ||
      !FuzzSameRows(rows, again))
    std::abort();
  return 0;
}
