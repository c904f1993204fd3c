// Writes a small street network register into the embedded default's map database of a local data
// folder, before the program first starts on it: three streets, five crossings and five laps
// between them, in two city districts, so that a session has streets to tick, laps to list and a
// crossing to edit.
//
//   korvi_seed_streets <local data folder>

#include <QApplication>

#include <cstdio>
#include <string>

#include "layers/network/S_CrossingFile.h"
#include "layers/network/S_StreetFile.h"
#include "layers/network/S_StreetLapFile.h"
#include "shell/korvi/tests/SeedKit.h"

int main(int argc, char** argv) {
  using namespace korvi;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <local data folder>\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TSeedDatabase db = OpenSeedDatabase(std::string(argv[1]) + "/data/data");
  if (!db) return 1;
  int written = 0;
  {
    TJivError e;
    const TjivTableOpenOptions create{ooCanCreate};
    Ref<IStreetFile> streets = TStreetFile::Open("seed", "DATA", StreetTableName, 0, "", create, e);
    Ref<ICrossingFile> crossings = TCrossingFile::Open("seed", "DATA", CrossingTableName, 0, "", create, e);
    Ref<IStreetLapFile> laps = TStreetLapFile::Open("seed", "DATA", StreetLapTableName, 0, "", create, e);
    if (!streets || !crossings || !laps) {
      std::fprintf(stderr, "no table: %s\n", e.ToString().c_str());
      return 1;
    }
    const struct {
      std::int32_t Number;
      const char* Name;
    } streetRows[] = {{1, "Hlavní"}, {2, "Polní"}, {3, "Lesní"}};
    for (const auto& r : streetRows) {
      TStreetRec rec;
      rec.StreetNumber = r.Number;
      rec.Name = r.Name;
      written += streets->AddStreet(rec, false);
    }
    const struct {
      std::int32_t Number, Main, Second, District;
      const char* Name;
    } crossingRows[] = {{10, 1, 2, 1, "U kašny"}, {11, 1, 0, 1, ""}, {12, 2, 1, 2, ""}, {13, 3, 2, 2, "Na rohu"},
                        {14, 3, 0, 2, ""}};
    for (const auto& r : crossingRows) {
      TCrossingRec rec;
      rec.Idt = TGrfIdt::Make(1, 11, 0, r.Number);
      rec.CrossingNumber = r.Number;
      rec.Name = r.Name;
      rec.MainStreetNumber = r.Main;
      rec.SecondStreetNumber = r.Second;
      rec.District = r.District;
      written += crossings->AddCrossing(rec, false);
    }
    const struct {
      std::int32_t Street, C1, C2, District;
      float Length;
    } lapRows[] = {{1, 10, 11, 1, 120}, {1, 11, 12, 1, 95}, {2, 10, 12, 1, 210}, {2, 12, 13, 2, 150}, {3, 13, 14, 2, 80}};
    for (const auto& r : lapRows) {
      TStreetLapRec rec;
      rec.Idt = TGrfIdt::Make(2, 10, 0, r.C1 * 100 + r.C2);
      rec.StreetNumber = r.Street;
      rec.StreetLap = {r.C1, r.C2};
      rec.District = r.District;
      rec.Length = r.Length;
      written += laps->AddStreetlap(rec, false);
    }
    for (Ref<IjivFile> f : {Ref<IjivFile>(streets), Ref<IjivFile>(crossings), Ref<IjivFile>(laps)}) f->Close();
  }
  SetMapInterface(nullptr);
  db = TSeedDatabase{};
  std::printf("%d records\n", written);
  return written == 13 ? 0 : 1;
}
