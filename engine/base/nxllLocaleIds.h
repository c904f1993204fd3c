#pragma once
// The Windows locale id of an ICU locale name, as ICU's uloc_getLCID gives it. The catalogue of the
// system's locales asks it for every locale ICU has (some 800), and ICU parses each name and
// searches its tables anew (about 8 000 instructions a name, most of a process's first listing of
// the dictionaries): the answers of the ICU the engine is built with are a table of our own,
// which speaks only for that ICU version; any other version, and any name not in the table, is
// asked of ICU.

#include <cstdint>

namespace korvi {

// The locale id uloc_getLCID(aLocale) gives (0 when ICU knows none).
std::uint32_t nxIcuLocaleLCID(const char* aLocale);

// Whether the table holds ICU's answers for the ICU of aVersion (major, minor, milli, micro).
bool nxIcuLocaleTableFits(const std::uint8_t (&aVersion)[4]);

// The table's id for aLocale; false when the name is not in it (whatever ICU runs).
bool nxIcuLocaleTableLCID(const char* aLocale, std::uint32_t& aId);

}  // namespace korvi
