#include "layers/grf/codes/R_PaletteFile.h"

#include <algorithm>
#include <cmath>

#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

namespace korvi {

const char* const PaletteFileSection = "Palette";
const char* const PaletteFileFilter = "Paleta barev (*.pal)|*.pal";

namespace {

std::string EntryKey(std::size_t Index, const char* Part) {
  return "Colors." + std::to_string(Index) + Part;
}

}  // namespace

bool WritePaletteStorage(ICfgStorage& Storage, const TPaletteFileEntries& Entries) {
  if (Entries.size() > static_cast<std::size_t>(PaletteFileMaxColors)) return false;
  for (std::size_t i = 0; i < Entries.size(); ++i) {
    Storage.WriteCardinal(PaletteFileSection, EntryKey(i, ".Color"), Entries[i].Color);
    Storage.WriteString(PaletteFileSection, EntryKey(i, ".Name"), Entries[i].Name);
  }
  Storage.WriteWord(PaletteFileSection, "ColorCount", static_cast<std::uint16_t>(Entries.size()));
  return true;
}

bool ReadPaletteStorage(ICfgReadOnlyStorage& Storage, TPaletteFileEntries& Entries, std::string& Error) {
  if (!Storage.KeyExists(PaletteFileSection, "ColorCount")) {
    Error = "soubor neobsahuje počet barev palety";
    return false;
  }
  std::int64_t count = 0;
  const std::string countText = Storage.ReadString(PaletteFileSection, "ColorCount", "");
  if (!TryStrToInt64(Trim(countText), count) || count < 0 || count > PaletteFileMaxColors) {
    Error = "neplatný počet barev palety (" + countText + ")";
    return false;
  }
  // Each entry takes at least its colour's line: a count beyond the lines is refused before the
  // entries are looked up one by one.
  if (count > Storage.Count()) {
    Error = "počet barev palety (" + std::to_string(count) + ") převyšuje údaje souboru";
    return false;
  }
  TPaletteFileEntries read(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < read.size(); ++i) {
    const std::string key = EntryKey(i, ".Color");
    std::int64_t color = 0;
    if (!Storage.KeyExists(PaletteFileSection, key) ||
        !TryStrToInt64(Trim(Storage.ReadString(PaletteFileSection, key, "")), color) ||
        color < -2147483648LL || color > 0xFFFFFFFFLL) {
      Error = "barva č. " + std::to_string(i) + " chybí nebo není číslo (počet barev " + std::to_string(count) + ")";
      return false;
    }
    read[i].Color = static_cast<std::uint32_t>(color);
    read[i].Name = Storage.ReadString(PaletteFileSection, EntryKey(i, ".Name"), "");
  }
  Entries = std::move(read);
  return true;
}

bool SavePaletteFile(const std::string& FileName, const TPaletteFileEntries& Entries, std::string& Error) {
  try {
    Ref<TCfgStorage> storage = MakeRef<TCfgStorage>();
    if (!WritePaletteStorage(*storage, Entries)) {
      Error = "paleta má více než 65535 barev";
      return false;
    }
    if (storage->SaveToFile(FileName)) return true;
    Error = "soubor nelze zapsat";
  } catch (const std::exception& e) {
    Error = e.what();
  }
  return false;
}

bool LoadPaletteFile(const std::string& FileName, TPaletteFileEntries& Entries, std::string& Error) {
  try {
    Ref<TCfgStorage> storage = MakeRef<TCfgStorage>();
    if (!storage->LoadFromFile(FileName)) {
      Error = "soubor nelze otevřít";
      return false;
    }
    return ReadPaletteStorage(*storage, Entries, Error);
  } catch (const std::exception& e) {
    Error = e.what();
  }
  return false;
}

THsl240 RgbToHsl240(std::uint8_t R, std::uint8_t G, std::uint8_t B) {
  const double r = R / 255.0, g = G / 255.0, b = B / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const double l = (mx + mn) / 2.0;
  double h = 0.0, s = 0.0;
  if (mx != mn) {
    const double d = mx - mn;
    s = l <= 0.5 ? d / (mx + mn) : d / (2.0 - mx - mn);
    const double rc = (mx - r) / d, gc = (mx - g) / d, bc = (mx - b) / d;
    if (r == mx)
      h = bc - gc;
    else if (g == mx)
      h = 2.0 + rc - bc;
    else
      h = 4.0 + gc - rc;
    h = h / 6.0;
    h -= std::floor(h);
  }
  auto scale = [](double V) { return static_cast<int>(std::lround(V * 240.0)); };
  return THsl240{scale(h), scale(s), scale(l)};
}

}  // namespace korvi
