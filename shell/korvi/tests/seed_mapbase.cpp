// Writes a map base into the embedded default's map database of a local data folder, before the
// program first starts on it, so that a session on a virtual screen has files to attach, levels
// to switch and a palette to recolour: two pile tables of lines over Y 666.5 to 669.5 km and X
// 1080 to 1083 km (round the view the program shows at a town's scale), one line every 30 m; the
// level and level-group code lists of "DigCodeFile" with groups nested two deep; the palette
// "DigPalette" with the default colours. The list of attached files ("DigInfo") is left for the
// session to build in the file table dialog.
//
// "Podklad_A": north-south lines in level 1, west-east lines in level 2 (both in the group
// "Sítě\Voda"); "Podklad_B": the same grid shifted by 15 m, north-south lines in level 3 (group
// "Sítě") and west-east lines in level 4 (no group).
//
//   korvi_seed_mapbase <local data folder>

#include <cstdio>
#include <string>

#include "dbaccess/tables/S_CodeFile.h"
#include "layers/grf/S_PileFile.h"
#include "mapview/MapCanvasVcl.h"
#include "objects/T_PileElement.h"
#include "shell/korvi/tests/SeedKit.h"

namespace {

using namespace korvi;

// The south-west corner of the grid: 3 by 3 km round the view of a town's scale.
constexpr double Y0 = 666500, X0 = 1080000, Step = 30;

bool WriteGrid(const Ref<IjivSession>& Session, const std::string& Table, double Shift, std::uint16_t LevelNS,
               std::uint16_t LevelWE, int& Written) {
  TJivError e;
  Ref<IPileFile> f = TPileFile::Open(Session, "DATA", Table, "", true, e);
  if (!f) {
    std::fprintf(stderr, "no table %s: %s\n", Table.c_str(), e.ToString().c_str());
    return false;
  }
  std::int32_t n = 0;
  for (int i = 0; i <= 100; ++i) {
    const double d = Step * i + Shift;
    for (int dir = 0; dir < 2; ++dir) {
      Ref<IPileElement> el = CreatePileElement(pkLine);
      Ref<IPileLine> l = QueryInterface<IPileLine>(el);
      if (!l) return false;
      if (dir == 0)
        l->SetDescription({TMapCoordF{Y0 + d, X0}, TMapCoordF{Y0 + d, X0 + 100 * Step}});
      else
        l->SetDescription({TMapCoordF{Y0, X0 + d}, TMapCoordF{Y0 + 100 * Step, X0 + d}});
      const std::uint16_t level = dir == 0 ? LevelNS : LevelWE;
      el->SetIdt(TGrfIdt::Make(pkLine, level, 0, ++n));
      el->SetLevel(level);
      if (!f->Write(el)) {
        std::fprintf(stderr, "no line in %s: %s\n", Table.c_str(), f->FetchLastErrorStr().c_str());
        return false;
      }
      ++Written;
    }
  }
  const bool ok = f->Flush();
  f->Close();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <local data folder>\n", argv[0]);
    return 2;
  }
  TSeedDatabase db = OpenSeedDatabase(std::string(argv[1]) + "/data/data");
  if (!db) return 1;
  Ref<IjivSession> s = db.Session;
  int written = 0;
  if (!WriteGrid(s, "Podklad_A", 0, 1, 2, written) || !WriteGrid(s, "Podklad_B", Step / 2, 3, 4, written)) return 1;
  {
    // The map base's palette, the program's default colours, for the palette editor to change.
    TJivError e;
    Ref<IPileFile> p = TPileFile::Open(s, "DATA", "DigPalette", "", true, e);
    TPalette colours;
    DefaultPalette(colours);
    if (!p || !p->SetPalette(colours)) {
      std::fprintf(stderr, "no palette: %s\n", e.ToString().c_str());
      return 1;
    }
    p->Close();
  }
  {
    TJivError e;
    Ref<ICodeFile> c = TCodeFile::Open(ftDigCodeFile, "DATA", "DigCodeFile", true, e);
    if (!c) {
      std::fprintf(stderr, "no level codes: %s\n", e.ToString().c_str());
      return 1;
    }
    const char* levels = "Vrstvy mapového podkladu";
    const char* groups = "Skupiny vrstev mapového podkladu";
    bool ok = c->Add("DigLevels", levels, 1, "Sítě\\Voda\\Vodovod") &&
              c->Add("DigLevels", levels, 2, "Sítě\\Voda\\Kanalizace") && c->Add("DigLevels", levels, 3, "Sítě\\Plyn") &&
              c->Add("DigLevels", levels, 4, "Hranice") && c->Add("DigGroups", groups, 1, "Sítě") &&
              c->Add("DigGroups", groups, 2, "Sítě\\Voda");
    c->Close();
    if (!ok) {
      std::fprintf(stderr, "the level codes were not written\n");
      return 1;
    }
  }
  SetMapInterface(nullptr);
  s = nullptr;
  db = TSeedDatabase{};
  std::printf("%d lines\n", written);
  return 0;
}
