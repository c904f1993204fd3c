#include "config/R_WindowCheck.h"

#include <cstdio>
#include <utility>

#include "base/R_HeapSort.h"
#include "base/R_Log.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

namespace korvi {

std::string WindowCheckToStr(const TWindowCheckArray& Checks) {
  std::string text = "0";
  text.reserve(1 + 12 * Checks.size());
  int skipped = 0;
  for (const TWindowCheckItem& item : Checks) {
    if (item.Id < 0 || item.Id > MaxWindowCheckId) {
      ++skipped;
      continue;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, ",%06d=", static_cast<int>(item.Id));
    text += buf;
    for (int w = 0; w < 4; ++w) text += item.Check[static_cast<std::size_t>(w)] ? static_cast<char>('1' + w) : '0';
  }
  if (skipped > 0)
    WriteLogFmt(mtErr, "WindowCheckToStr: %d entries with an Id outside 0 to 999999 left out", skipped);
  return text;
}

void SortWindowChecks(TWindowCheckArray& Checks) {
  HeapSort(
      static_cast<int>(Checks.size()),
      [&](int a, int b) {
        const auto ia = Checks[static_cast<std::size_t>(a)].Id, ib = Checks[static_cast<std::size_t>(b)].Id;
        return ia < ib ? -1 : ia > ib ? 1 : 0;
      },
      [&](int a, int b) { std::swap(Checks[static_cast<std::size_t>(a)], Checks[static_cast<std::size_t>(b)]); });
}

void StrToWindowChecks(const std::string& Text, bool Sorted, TWindowCheckArray& Checks) {
  Checks.clear();
  try {
    if (!Text.empty()) {
      if (Text[0] != '0') throw Exception("Neznámý formát");
      const std::size_t count = (Text.size() - 1) / 12;
      Checks.resize(count);
      if (Text.size() != 1 + 12 * count) throw Exception("Chybná délka textu");
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t base = 12 * i;
        if (Text[base + 1] != ',') throw Exception("Chybný znak v textu");
        const std::string digits = Text.substr(base + 2, 6);
        for (char c : digits)
          if (c < '0' || c > '9') throw EConvertError("'" + digits + "' není platné celé číslo");
        Checks[i].Id = StrToInt(digits);
        if (Text[base + 8] != '=') throw Exception("Chybný znak v textu");
        for (std::size_t w = 0; w < 4; ++w) Checks[i].Check[w] = Text[base + 9 + w] == static_cast<char>('1' + w);
      }
    }
  } catch (const Exception& e) {
    WriteLogFmt(mtErr, "StrToWindowChecks: %s (%s)", std::string(e.what()), Text);
  }
  if (Sorted) SortWindowChecks(Checks);
}

TWindowCheck WindowCheckValue(const TWindowCheckArray& Checks, std::int32_t Id, bool Default) {
  const int i = SortedIndexOf(static_cast<int>(Checks.size()), [&](int k) {
    const auto v = Checks[static_cast<std::size_t>(k)].Id;
    return v < Id ? -1 : v > Id ? 1 : 0;
  });
  if (i >= 0) return Checks[static_cast<std::size_t>(i)].Check;
  return {Default, Default, Default, Default};
}

}  // namespace korvi
