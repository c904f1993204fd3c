// libFuzzer target: the filter expressions of dBase tables on arbitrary text. Reading a text
// either gives an expression or refuses it with the filter error (never another exception,
// never a crash, however deep the text nests); an expression that was read tests every record
// of a small table without raising, and tests each record the same way every time.
//
// Needs only the filter unit and the run-time layer: dbaccess/T_DbfFilter.cpp and the rtl
// library.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "dbaccess/T_DbfFilter.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"

using namespace korvi;

namespace {

// A table of five fields; a record is its row number in one byte.
class TFields : public IDbfFilterFields {
public:
  int FilterFieldIndex(std::string_view Name) const override {
    static const char* names[] = {"NAZEV", "POCET", "DEN", "PLATNY", "POZN", "CENA"};
    for (int i = 0; i < 6; ++i)
      if (SameText(Name, names[i])) return i;
    return -1;
  }
  TVariant FilterFieldValue(int Field, const std::uint8_t* Record) override {
    const int row = Record[0];
    switch (Field) {
      case 0: {
        static const char* texts[] = {"Lípa srdčitá", "", "dub  ", "Žluťoučký kůň", "\xFF\xFE bad", "a*b$c"};
        return TVariant(std::string(texts[row % 6]));
      }
      case 1: return row == 2 ? TVariant::Null() : TVariant(static_cast<long long>(row) * 1000000007LL - 3);
      case 2: return row == 1 ? TVariant::Null() : TVariant::FromDate(EncodeDate(1990 + row, 1 + row % 12, 1 + row));
      case 3: return row == 3 ? TVariant::Null() : TVariant(row % 2 == 0);
      case 4: return TVariant(TBytes{0x41, 0x00, 0xC3, 0xA1, static_cast<std::uint8_t>(row)});
      case 5: {
        static const double values[] = {0.0, -1.5, 1e308, std::numeric_limits<double>::quiet_NaN(), 3.25,
                                        -std::numeric_limits<double>::infinity()};
        return TVariant(values[row % 6]);
      }
      default: return TVariant::Null();
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the case rule; the rest is the filter's text.
  const bool caseInsensitive = (data[0] & 1) != 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  TFields fields;
  std::unique_ptr<TDbfExpression> expr;
  try {
    expr = std::make_unique<TDbfExpression>(text, fields, caseInsensitive);
  } catch (const EDbfError& e) {
    if (std::string_view(e.what()).rfind("Chybný filtr", 0) != 0) __builtin_trap();
    return 0;
  }
  std::vector<bool> first;
  for (std::uint8_t row = 0; row < 6; ++row) first.push_back(expr->Matches(&row));
  for (std::uint8_t row = 0; row < 6; ++row)
    if (expr->Matches(&row) != first[row]) __builtin_trap();
  return 0;
}
