#pragma once
// The palette file (".pal") of the palette editor and the colour arithmetic its selection panel
// shows. A palette file is a text settings store with one section "Palette": "ColorCount" and, per
// entry, "Colors.<index>.Color" and "Colors.<index>.Name", as the palette object writes itself into
// a settings store. The column count is not kept in the file.
//
// The reader stands on the settings store alone (no palette object, no drawing code), so that it
// can be fed any text: a count that is no number, lies outside 0 to 65 535 or names more entries
// than the file holds refuses the whole file, and so does an entry whose colour is missing or no
// number; nothing is half read.

#include <cstdint>
#include <string>
#include <vector>

#include "base/T_CfgStorage.h"

namespace korvi {

extern const char* const PaletteFileSection;    // "Palette"
extern const char* const PaletteFileFilter;     // "Paleta barev (*.pal)|*.pal"
constexpr int PaletteFileMaxColors = 65535;

struct TPaletteFileEntry {
  std::uint32_t Color = 0;  // 0xAARRGGBB
  std::string Name;
  bool operator==(const TPaletteFileEntry& O) const { return Color == O.Color && Name == O.Name; }
};
using TPaletteFileEntries = std::vector<TPaletteFileEntry>;

// Writes the entries into the store's section "Palette" (its earlier entries are not removed).
// More than 65 535 entries cannot be written: false and nothing written.
bool WritePaletteStorage(ICfgStorage& Storage, const TPaletteFileEntries& Entries);
// Reads the section "Palette": false with the reason in Error (Czech) and Entries untouched when
// the store does not hold a whole palette.
bool ReadPaletteStorage(ICfgReadOnlyStorage& Storage, TPaletteFileEntries& Entries, std::string& Error);

// The file itself: the store written as a whole (replacing the file) and read back. The readers
// answer false with the reason; a file that is missing, too large or no regular file is refused.
bool SavePaletteFile(const std::string& FileName, const TPaletteFileEntries& Entries, std::string& Error);
bool LoadPaletteFile(const std::string& FileName, TPaletteFileEntries& Entries, std::string& Error);

// Hue, saturation and lightness of a colour by the usual conversion from red, green and blue
// (the hue in turns of the colour wheel, red at 0), each taken on a scale of 0 to 240 and rounded
// to the nearest whole number (halves away from zero).
struct THsl240 {
  int H = 0, S = 0, L = 0;
  bool operator==(const THsl240& O) const { return H == O.H && S == O.S && L == O.L; }
};
THsl240 RgbToHsl240(std::uint8_t R, std::uint8_t G, std::uint8_t B);

}  // namespace korvi
