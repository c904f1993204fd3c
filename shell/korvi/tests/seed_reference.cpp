// Writes a reference drawing into the embedded default's map database of a local data folder,
// before the program first starts on it, so that a session on a virtual screen has a drawing to
// attach and draw: a graphic table protected by a password, with two levels, the default palette
// and a grid of lines over Y 512 to 768 km and X 1024 to 1280 km (the program's first view), one
// line every 500 m each way, so that a view at a town's scale shows several of them. With a fourth
// argument it also writes a design file there (our DGN writer): lines of one of the grid's
// directions 25 m off its lines, on DGN level 5 named "Souběžky", with the program's colours.
//
//   korvi_seed_reference <local data folder> <table> <password> [<design file>]

#include <QApplication>

#include <cstdio>
#include <string>

#include "exchange/dgn/DgnWrite.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "shell/korvi/tests/SeedKit.h"

int main(int argc, char** argv) {
  using namespace korvi;
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s <local data folder> <table> <password> [<design file>]\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::string folder = std::string(argv[1]) + "/data/data", table = argv[2], password = argv[3];
  RegisterNVObjectClasses();
  TSeedDatabase db = OpenSeedDatabase(folder);
  if (!db) return 1;
  int written = 0;
  {
    TJivError e;
    // Written with no application's mark, as reference files come from outside.
    TjivTableOpenOptions o = TGrfFile::PublicOptions(ltRef);
    o.Include(ooCanCreate);
    Ref<IGrfFile> f = TGrfFile::FreeOpen(ltRef, "seed", "DATA", table, password, 0, "", o, e);
    if (!f) {
      std::fprintf(stderr, "no table: %s\n", e.ToString().c_str());
      return 1;
    }
    Ref<TObjLevels> levels = MakeRef<TObjLevels>();
    levels->SetIdt(TGrfIdt::Make(128, 0, 0, 0));
    levels->AddLevel(1, "Sever-jih");
    levels->AddLevel(2, "Západ-východ");
    Ref<TObjPalette> palette = MakeRef<TObjPalette>();
    palette->LoadDefault();
    palette->SetIdt(TGrfIdt::Make(130, 0, 0, 0));
    if (!f->ObjectWrite(levels, true) || !f->ObjectWrite(palette, true)) {
      std::fprintf(stderr, "no definitions: %s\n", f->FetchLastErrorStr().c_str());
      return 1;
    }
    for (int i = 0; i <= 512; ++i) {
      const double d = 500.0 * i;
      for (int dir = 0; dir < 2; ++dir) {
        auto l = MakeRef<TObjLine>();
        l->SetElementCount(1);
        if (dir == 0)
          l->SetElementCoords(0, {TMapCoordF{512000 + d, 1024000}, TMapCoordF{512000 + d, 1280000}});
        else
          l->SetElementCoords(0, {TMapCoordF{512000, 1024000 + d}, TMapCoordF{768000, 1024000 + d}});
        l->SetIdt(TGrfIdt::Make(2, static_cast<std::uint16_t>(dir + 1), 0, ++written));
        if (!f->ObjectInsert(l, true)) {
          std::fprintf(stderr, "no line: %s\n", f->FetchLastErrorStr().c_str());
          return 1;
        }
      }
    }
    f->CalcSystemInfo();
  }
  if (argc == 5) {
    try {
      tDgnWriter w(argv[4]);
      w.LevelLinks.push_back({{1, "Souběžky"}, 0, 5, "Souběžky"});
      std::string e;
      TObjPalette colours;
      colours.LoadDefault();
      bool ok = w.WriteFileHdr(e) && w.WritePalette(colours.Palette(), 0xFF000000, e) && w.WriteLevels(e);
      for (int i = 0; ok && i < 512; ++i) {
        auto l = MakeRef<TObjLine>();
        l->SetLevel(1);
        const double x = 1024025.0 + 500.0 * i;
        l->ElementAdd({TMapCoordF{512000, x}, TMapCoordF{768000, x}});
        ok = w.WriteObject(Ref<IGrfObject>(l.get()), TGrfDrawCfg{}, e);
      }
      if (!w.Close() || !ok) {
        std::fprintf(stderr, "no design file: %s\n", e.c_str());
        return 1;
      }
    } catch (const std::exception& x) {
      std::fprintf(stderr, "no design file: %s\n", x.what());
      return 1;
    }
  }
  SetMapInterface(nullptr);
  db.Session = nullptr;
  std::printf("%d lines\n", written);
  return 0;
}
