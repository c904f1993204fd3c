#pragma once
// The texts of address numbers: the kinds of the descriptive number, the number as a label, the
// free text a user types to find an address ("Hlavní 12/5a") and the condition of a search by
// several parts. Plain text work, no tables.

#include <cstdint>
#include <string>

namespace korvi {

enum TDNKind : std::uint8_t {
  dnkDescriptive = 0,
  dnkRegistration = 1,
  dnkDevelopment = 2,
  dnkTemporary = 3,
  dnkTerritory = 4,
};

enum TAdrDisplayFormat : std::uint8_t { adfDN = 0, adfON = 1, adfBoth = 2 };

struct TAdrNumberRec {
  std::uint16_t DescriptiveNumber = 0;
  std::string DNSpecs;          // the suffix of the descriptive number, at most 3 characters
  TDNKind DNKind = dnkDescriptive;
  std::uint16_t OrientationNumber = 0;
  char16_t ONSequence = 0;      // the letter after the orientation number, 0 for none
  friend bool operator==(const TAdrNumberRec&, const TAdrNumberRec&) = default;
};

// The word of a kind that follows "Číslo " ("popisné", ...); empty for an unknown kind.
std::string DNKindWord(int Kind);
// The list items of the kinds for a column of the browser ("0=popisné", ...).
std::string DNKindItems();
std::string AdrNumberToText(const TAdrNumberRec& Number, TAdrDisplayFormat Format);
// The letter as text (empty for none).
std::string AdrLetterText(char16_t Letter);

// The parts of a free address text ("Hlavní 12/5a"): the street, the first and second number and
// the letter. Search is false when the text asks for nothing.
struct TAdrTextQuery {
  std::string Street;
  std::int32_t N1 = 0;
  std::int32_t N2 = 0;
  char16_t Letter = 0;
  bool Search = false;
  std::string Condition;  // the filter over the numbers
};
TAdrTextQuery ParseAdrText(const std::string& Text);

// The condition of a search by several parts; empty when no part is given.
std::string AdrFindCondition(const std::string& CadName, std::uint16_t DescriptiveNumber,
                             const std::string& DNSpecs, const std::string& StreetName,
                             std::uint16_t OrientationNumber, char16_t ONSequence);

}  // namespace korvi
