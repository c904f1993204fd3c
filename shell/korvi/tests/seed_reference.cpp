// Writes a reference drawing into the embedded default's map database of a local data folder,
// before the program first starts on it, so that a session on a virtual screen has a drawing to
// attach and draw: a graphic table protected by a password, with two levels, the default palette
// and a grid of lines over Y 512 to 768 km and X 1024 to 1280 km (the program's first view), one
// line every 500 m each way, so that a view at a town's scale shows several of them, and a short
// line of 2.5 m southwards from the grid's west-east line through the first view's middle, 15 m
// west of the crossing there: its end on the grid's line is a vertex to snap to. With a fourth
// argument it also writes a design file there (our DGN writer): lines of one of the grid's
// directions 25 m off its lines, on DGN level 5 named "Souběžky", with the program's colours,
// each linked to its row of "SOUBEZKY.DBF" by the catalogue "MSCATLOG.DBF" beside the file.
// With KORVI_SEED_SHARE_ROW naming a file, the stored row of the grid's west-east line through the
// first view's middle goes there (what a sharing library's search answers in a session).
//
//   korvi_seed_reference <local data folder> <table> <password> [<design file>]

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "exchange/DgnDbLink.h"
#include "exchange/dgn/DgnWrite.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "shell/korvi/tests/SeedKit.h"

namespace {
// The vertex a session snaps a new tree to: 15 m west of the crossing of the grid's lines in the
// middle of the program's first view (Y 668 km, X 1081.5 km).
constexpr korvi::TMapCoordF StubVertex{668015, 1081500};
}  // namespace

// The object's stored row (header and data) into a file.
bool WriteRow(const korvi::Ref<korvi::IMapObject>& Obj, const char* File) {
  korvi::TGrfFileRec rec;
  std::vector<std::uint8_t> bytes;
  if (!Obj->SaveToData(rec)) return false;
  korvi::GrfFileRecToBytes(rec, bytes);
  std::FILE* f = std::fopen(File, "wb");
  const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f) std::fclose(f);
  if (!ok) std::fprintf(stderr, "the row was not written to %s\n", File);
  return ok;
}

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
  const char* shareRow = std::getenv("KORVI_SEED_SHARE_ROW");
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
        // The west-east line through the first view's middle as its stored row, for a sharing
        // library that answers a search with it.
        if (dir == 1 && i == 115 && shareRow && *shareRow && !WriteRow(l, shareRow)) return 1;
      }
    }
    // The short line, in the grid's north-south level.
    auto stub = MakeRef<TObjLine>();
    stub->SetElementCount(1);
    stub->SetElementCoords(0, {StubVertex, TMapCoordF{StubVertex.Y, StubVertex.X + 2.5}});
    stub->SetIdt(TGrfIdt::Make(2, 1, 0, ++written));
    if (!f->ObjectInsert(stub, true)) {
      std::fprintf(stderr, "no short line: %s\n", f->FetchLastErrorStr().c_str());
      return 1;
    }
    f->CalcSystemInfo();
  }
  if (argc == 5) {
    try {
      // The lines' database linkage as the DGN export writes it: the catalogue "MSCATLOG.DBF"
      // and the level's table "SOUBEZKY.DBF" (entity 1) beside the design file, a row per line
      // with its name in the field "NAZEV".
      TDgnDbLink link;
      link.GetTblName = [](TGrfKind, std::uint16_t, const TMSCatlog&) { return std::string("SOUBEZKY"); };
      link.EntityNum = [](const Ref<IGrfObject>&, const TMSCatlog&) -> std::uint16_t { return 1; };
      link.AddStructTbl = [](TjivFields& Fields, TGrfKind, std::uint16_t, const std::string&) {
        Fields.push_back(TjivField::Make("NAZEV", "", jivAnsiString, 40, fmData, ""));
      };
      link.AddDbData = [](const Ref<IjivDataSource>& Table, const Ref<IGrfObject>& Obj, void* Rec) {
        Table->SetValue(Rec, "NAZEV", TjivValue(TVariant("Souběžka " + std::to_string(Obj->Number()))));
      };
      std::string e;
      std::error_code ec;
      if (!link.Start(std::filesystem::absolute(argv[4], ec).parent_path().string(), e)) {
        std::fprintf(stderr, "no catalogue: %s\n", e.c_str());
        return 1;
      }
      tDgnWriter w(argv[4]);
      w.LevelLinks.push_back({{1, "Souběžky"}, 0, 5, "Souběžky"});
      bool linked = false;
      tDbLinkParam param;
      w.GetDbLink = [&](const Ref<IGrfObject>& O, tDbLinkParam& L) {
        linked = link.Link(O, L);
        if (linked) param = L;
        return linked;
      };
      TObjPalette colours;
      colours.LoadDefault();
      bool ok = w.WriteFileHdr(e) && w.WritePalette(colours.Palette(), 0xFF000000, e) && w.WriteLevels(e);
      for (int i = 0; ok && i < 512; ++i) {
        auto l = MakeRef<TObjLine>();
        l->SetIdt(TGrfIdt::Make(2, 1, 0, i + 1));
        const double x = 1024025.0 + 500.0 * i;
        l->ElementAdd({TMapCoordF{512000, x}, TMapCoordF{768000, x}});
        linked = false;
        ok = w.WriteObject(Ref<IGrfObject>(l.get()), TGrfDrawCfg{}, e);
        if (ok && !linked) {
          e = "a line without its linkage";
          ok = false;
        }
        if (ok && !link.AddRow(Ref<IGrfObject>(l.get()), param, e)) ok = false;
      }
      link.Close();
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
