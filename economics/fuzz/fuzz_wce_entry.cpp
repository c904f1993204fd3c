// The prices, amounts, dates and record numbers of the events' editors and the batch dialog typed
// as any text: a price read is finite and below the bound, reads back from its shown form to the
// hundredth; a batch amount is not negative, has at most two decimals and reads back from its
// shown form; a date is a whole day that reads back from its shown form; an event's moment (the
// text up to a line break its date, the rest its time) is finite, its time of day below a whole day,
// and its day reads back; a number read lies between 0 and 2147483647 and reads back from its
// digits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "economics/R_WCEEntry.h"
#include "rtl/DateTime.h"
#include "rtl/Locale.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  double price = 0;
  if (korvi::WCEPriceFromText(text, price)) {
    if (!std::isfinite(price) || std::fabs(price) >= 1e12) std::abort();
    double again = 0;
    if (!korvi::WCEPriceFromText(korvi::WCEPriceText(price), again)) std::abort();
    if (std::fabs(again - price) > 0.0051) std::abort();
  }
  double amount = -1;
  if (korvi::WCEAmountFromText(text, amount)) {
    if (amount < 0 || amount >= 1e12 || std::round(amount * 100) / 100 != amount) std::abort();
    double again = -1;
    const std::string shown = korvi::WCEPriceText(amount);
    if (shown.size() <= 12 && (!korvi::WCEAmountFromText(shown, again) || again != amount)) std::abort();
  } else if (amount != 0) {
    std::abort();
  }
  double day = -1;
  if (korvi::WCEDateFromText(text, day)) {
    if (day != std::floor(day)) std::abort();
    double again = -1;
    if (!korvi::WCEDateFromText(korvi::DateToStr(day, korvi::CzechFormatSettings()), again) || again != day)
      std::abort();
  } else if (day != 0) {
    std::abort();
  }
  {
    const std::size_t cut = text.find('\n');
    const std::string date = text.substr(0, cut), clock = cut == std::string::npos ? "" : text.substr(cut + 1);
    double moment = -1;
    bool badTime = false;
    if (korvi::WCEMomentFromTexts(date, clock, moment, badTime)) {
      if (!std::isfinite(moment) || badTime) std::abort();
      const double whole = std::floor(moment);
      if (moment - whole < 0 || moment - whole >= 1) std::abort();
      if (moment != 0) {
        double again = -1;
        bool againBad = true;
        if (!korvi::WCEMomentFromTexts(korvi::DateToStr(whole, korvi::CzechFormatSettings()), "", again, againBad) ||
            again != whole)
          std::abort();
      }
    } else if (moment != 0) {
      std::abort();
    }
  }
  std::int32_t id = -1;
  if (korvi::WCEIdFromText(text, id)) {
    if (id < 0) std::abort();
    std::int32_t back = -1;
    if (!korvi::WCEIdFromText(std::to_string(id), back) || back != id) std::abort();
  } else if (id != 0) {
    std::abort();
  }
  return 0;
}
