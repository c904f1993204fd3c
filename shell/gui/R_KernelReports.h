#pragma once
// What the map kernel's commands compute without a window: the report of the graphic-object
// cache's use, and how the content of a map window is written by the extension of the chosen
// file name.

#include <cstdint>
#include <string>
#include <vector>

namespace korvi {

struct TGrfCacheCounters {
  std::int64_t Objects = 0;     // objects in memory
  std::int64_t MaxObjects = 0;  // the most it keeps
  std::int64_t Hits = 0;
  std::int64_t Misses = 0;
  std::int64_t Files = 0;       // open files
  std::int64_t FileHits = 0;
  std::int64_t FileMisses = 0;
};

// The lines of the HTML report "Využití vyrovnávací paměti"; a share whose whole is 0 or less
// reads "0 %".
std::vector<std::string> GrfCacheInfoLines(const TGrfCacheCounters& Counters);

enum TMapExportKind : std::uint8_t { mekUnknown, mekPdf, mekPicture };
// ".pdf" exactly (lower case) is the PDF page; other extensions are looked up among the offered
// picture types (bmp, png, jpg, tif) without regard to case. Anything else is unknown ("Neznámý
// typ souboru!").
TMapExportKind MapExportKind(const std::string& FileName);
// The filter of the export dialog: one entry per picture type, then the PDF entry.
std::string MapExportFilter();

}  // namespace korvi
