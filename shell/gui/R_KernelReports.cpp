#include "shell/gui/R_KernelReports.h"

#include <cctype>
#include <cmath>

namespace korvi {

namespace {

struct TExportPictureType {
  const char* Ext;
  const char* Name;
};
// The types this platform has writers for: GIF and the two metafile kinds have none, so they are
// not offered (a file named so is an unknown type).
const TExportPictureType ExportPictureTypes[] = {
    {"bmp", "Bitmapa"}, {"png", "Obrázek PNG"}, {"jpg", "Obrázek JPEG"}, {"tif", "Obrázek TIFF"}};

std::string CachePercent(std::int64_t Part, std::int64_t Whole) {
  if (Whole <= 0) return "  <td align=\"right\">0 %</td>";
  long long p = std::llround(static_cast<double>(Part) / static_cast<double>(Whole) * 100.0);
  return "  <td align=\"right\">" + std::to_string(p) + " %</td>";
}

void CacheRow(std::vector<std::string>& L, const std::string& Label, const std::string& ValueCell) {
  L.push_back("<tr>");
  L.push_back("  <td>" + Label + "</td>");
  L.push_back(ValueCell);
  L.push_back("</tr>");
}

std::string CacheNumber(std::int64_t V) { return "  <td align=\"right\">" + std::to_string(V) + "</td>"; }

}  // namespace

std::vector<std::string> GrfCacheInfoLines(const TGrfCacheCounters& C) {
  std::vector<std::string> l = {"<h1>Využití vyrovnávací paměti</h1>", "<table align=\"center\">"};
  l.insert(l.end(), {"<tr>", "  <th colspan=\"2\">Objekty</th>", "</tr>"});
  CacheRow(l, "Počet objektů v paměti", CacheNumber(C.Objects));
  CacheRow(l, "Využití paměti", CachePercent(C.Objects, C.MaxObjects));
  CacheRow(l, "Ušetřené čtení", CacheNumber(C.Hits));
  CacheRow(l, "Fyzické čtení", CacheNumber(C.Misses));
  CacheRow(l, "Výkonnost", CachePercent(C.Hits, C.Hits + C.Misses));
  l.insert(l.end(), {"<tr>", "  <th colspan=\"2\">Soubory</th>", "</tr>"});
  CacheRow(l, "Počet otevřených souborů", CacheNumber(C.Files));
  CacheRow(l, "Ušetřené otevření", CacheNumber(C.FileHits));
  CacheRow(l, "Fyzické otevření", CacheNumber(C.FileMisses));
  CacheRow(l, "Výkonnost", CachePercent(C.FileHits, C.FileHits + C.FileMisses));
  l.push_back("</table>");
  return l;
}

TMapExportKind MapExportKind(const std::string& FileName) {
  std::size_t dot = FileName.find_last_of('.');
  std::size_t slash = FileName.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return mekUnknown;
  std::string ext = FileName.substr(dot + 1);
  if (ext == "pdf") return mekPdf;
  std::string lower;
  for (char c : ext) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const TExportPictureType& t : ExportPictureTypes)
    if (lower == t.Ext) return mekPicture;
  return mekUnknown;
}

std::string MapExportFilter() {
  std::string out;
  for (const TExportPictureType& t : ExportPictureTypes)
    out += std::string(t.Name) + " (*." + t.Ext + ")|*." + t.Ext + "|";
  return out + "Soubor Adobe PDF (*.pdf)|*.pdf|";
}

}  // namespace korvi
