// libFuzzer target: a palette file (".pal") read from arbitrary bytes never raises or crashes; a
// refused file says why and leaves the entries as they were; an accepted one holds no more
// entries than 65 535 nor than the file's lines, and written into a new store and read back it
// gives the same entries (through the store's text too, for the colours and the count).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "layers/grf/codes/R_PaletteFile.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  Ref<TCfgStorage> file = MakeRef<TCfgStorage>();
  try {
    file->LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const std::exception&) {
    return 0;  // a text the store refuses is no palette file
  }
  const TPaletteFileEntries sentinel = {{0x12345678u, "kept"}};
  TPaletteFileEntries entries = sentinel;
  std::string error;
  if (!ReadPaletteStorage(*file, entries, error)) {
    if (error.empty() || !(entries == sentinel)) std::abort();
    return 0;
  }
  if (entries.size() > static_cast<std::size_t>(PaletteFileMaxColors)) std::abort();
  if (entries.size() > static_cast<std::size_t>(file->Count())) std::abort();
  Ref<TCfgStorage> copy = MakeRef<TCfgStorage>();
  if (!WritePaletteStorage(*copy, entries)) std::abort();
  TPaletteFileEntries back;
  if (!ReadPaletteStorage(*copy, back, error) || !(back == entries)) std::abort();
  Ref<TCfgStorage> text = MakeRef<TCfgStorage>();
  text->SetText(copy->Text());
  TPaletteFileEntries fromText;
  if (!ReadPaletteStorage(*text, fromText, error) || fromText.size() != entries.size()) std::abort();
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (fromText[i].Color != entries[i].Color) std::abort();
  return 0;
}
