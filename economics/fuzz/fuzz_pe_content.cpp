// A code-list row as any bytes (the list's name up to the first line end, the row after it): its
// columns and the dialogs' text of it never read past the row, every column is a part of the row,
// and the columns joined by ";" give the row back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "economics/R_PEContent.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string all(reinterpret_cast<const char*>(Data), Size);
  const std::size_t eol = all.find('\n');
  const std::string list = eol == std::string::npos ? std::string() : all.substr(0, eol);
  const std::string row = eol == std::string::npos ? all : all.substr(eol + 1);
  std::string joined;
  std::size_t columns = 1;
  for (char c : row)
    if (c == ';') ++columns;
  for (std::size_t i = 0; i < columns; ++i) {
    const std::string col = korvi::PEContentColumn(row, i);
    if (row.find(col) == std::string::npos) std::abort();
    joined += (i ? ";" : "") + col;
  }
  if (joined != row) std::abort();
  if (!korvi::PEContentColumn(row, columns).empty()) std::abort();
  const std::string after = korvi::PEContentAfterFirst(row);
  if (after.size() >= row.size() && !row.empty()) std::abort();
  for (const char* name : {"KodPohybu", "TypDokl", "DruhMaj", "SkupMaj", "CzCC", "EvidStred", "TypOdpisu"}) {
    const std::string text = korvi::PECodeComboText(name, row);
    if (text.size() > row.size() + 3) std::abort();
  }
  if (!list.empty()) (void)korvi::PECodeComboText(list, row);
  return 0;
}
