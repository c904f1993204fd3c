// The graphic-object cache's report and the choice of how a map window's content is written.
#include <gtest/gtest.h>

#include "shell/gui/R_KernelReports.h"

using namespace korvi;

namespace {

// The value cell of the row whose label is Label (the first such row).
std::string CacheCell(const std::vector<std::string>& Lines, const std::string& Label) {
  for (std::size_t i = 0; i + 1 < Lines.size(); ++i)
    if (Lines[i] == "  <td>" + Label + "</td>") return Lines[i + 1];
  return "missing";
}

TEST(KernelReports, CacheReportRoundsSharesAndShowsZeroForAnEmptyWhole) {
  TGrfCacheCounters c;
  c.Objects = 2;
  c.MaxObjects = 3;  // 66.7 % rounds to 67
  c.Hits = 1;
  c.Misses = 7;      // 12.5 % rounds to 13
  auto l = GrfCacheInfoLines(c);
  EXPECT_EQ(l.front(), "<h1>Využití vyrovnávací paměti</h1>");
  EXPECT_EQ(l[1], "<table align=\"center\">");
  EXPECT_EQ(l[3], "  <th colspan=\"2\">Objekty</th>");
  EXPECT_EQ(l.back(), "</table>");
  EXPECT_EQ(CacheCell(l, "Počet objektů v paměti"), "  <td align=\"right\">2</td>");
  EXPECT_EQ(CacheCell(l, "Využití paměti"), "  <td align=\"right\">67 %</td>");
  EXPECT_EQ(CacheCell(l, "Výkonnost"), "  <td align=\"right\">13 %</td>");
  // No maximum and no file reads: "0 %", never a division by zero.
  TGrfCacheCounters empty;
  empty.Objects = 5;
  auto e = GrfCacheInfoLines(empty);
  EXPECT_EQ(CacheCell(e, "Využití paměti"), "  <td align=\"right\">0 %</td>");
  EXPECT_EQ(e[e.size() - 3], "  <td align=\"right\">0 %</td>");  // the files' share
}

TEST(KernelReports, ExportKindByExtension) {
  struct TCase {
    const char* File;
    TMapExportKind Kind;
  };
  const TCase cases[] = {{"mapa.pdf", mekPdf},      {"mapa.PDF", mekUnknown},   {"mapa.Png", mekPicture},
                         {"mapa.JPG", mekPicture},  {"mapa.tif", mekPicture},  {"mapa.Bmp", mekPicture},
                         // no writer for these on this platform: not offered
                         {"mapa.emf", mekUnknown},  {"mapa.WMF", mekUnknown},  {"mapa.gif", mekUnknown},
                         {"mapa.jpeg", mekUnknown}, {"mapa", mekUnknown},      {"slozka.pdf/mapa", mekUnknown}};
  for (const TCase& c : cases) EXPECT_EQ(MapExportKind(c.File), c.Kind) << c.File;
  std::string filter = MapExportFilter();
  EXPECT_EQ(filter.substr(filter.size() - 31), "Soubor Adobe PDF (*.pdf)|*.pdf|");
  EXPECT_NE(filter.find("(*.tif)|*.tif|"), std::string::npos);
  for (const char* absent : {"*.gif", "*.wmf", "*.emf"}) EXPECT_EQ(filter.find(absent), std::string::npos) << absent;
}

}  // namespace
