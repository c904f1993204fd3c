#pragma once
// Decades and terms of the maintenance operations. The year has 36 decades, three a month; a
// decade is written month * 10 + decade (11 the first of January, 123 the last of December), so
// that the numbers' order is the year's. A term is a range of decades with its state, and the
// terms of one operation are stored as a mark (the 16-bit value 1), a 32-bit count and 5 bytes a
// term (first decade, last decade, state), little-endian and unpadded.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvi {

struct TTerminRec {
  std::uint16_t DekadaPocatek = 0;
  std::uint16_t DekadaKonec = 0;
  std::uint8_t Stav = 0;  // 0 planned, 1 carried out
  friend bool operator==(const TTerminRec&, const TTerminRec&) = default;
};
using TTerminyArr = std::vector<TTerminRec>;

// Whether a number is a decade: its tens a month 1 to 12, its units a decade 1 to 3.
bool IsDekada(int Value);

// What a stored terms value holds.
enum TTerminyForm : std::uint8_t {
  tfNone,     // nothing stored, or the mark followed by a count of 0: no terms
  tfTerms,    // terms in the stored form
  tfUnknown,  // a value of another form (another mark, a count the bytes do not hold, a cut
              // term): not ours to overwrite
};

// The terms of a stored value. Terms are read only as far as the bytes hold them: a count above
// the bytes left is an unknown form, never a reason to read on.
TTerminyForm NactiTerminy(std::string_view Data, TTerminyArr& Terminy);
TTerminyArr NactiTerminy(std::string_view Data);
// The stored form of the terms; empty for no terms.
std::string ZapisTerminy(const TTerminyArr& Terminy);

// The decade values of one operation: 0 none, 1 planned, 2 carried out, indexed by month 1..12
// and decade 1..3 (index 0 unused).
using TDekadyEvUdrzby = std::array<std::array<std::uint8_t, 4>, 13>;

// The decades the terms mark, term by term in stored order (a later term overwrites an earlier
// one): a term's first and last decades and every decade between them; a term whose first decade
// lies after its last marks only those two; a term with a number that is no decade is skipped.
TDekadyEvUdrzby ZpracovaniTerminu(const TTerminyArr& Terminy);

// The decade of a decade field's name "DEK_<month><decade>" (compared without letter case),
// 0 for any other name.
int DekadaOfFieldName(std::string_view FieldName);

// The text of an operation's key: "5/2" for the area 5 and the order 2.
std::string UdrzbaOpKeyText(std::int32_t Id, std::int32_t Order);

}  // namespace korvi
