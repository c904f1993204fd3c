// Writes what the company editor chooses from into the embedded default's data database of a
// local data folder, before the program first starts on it: three streets of the street
// network's register and the bank code book, which an administrator loads from outside (the
// program only reads it). With --companies it writes instead a company table of another
// application, as a sharing names it: the companies 1 to 1000 of one code book, each called
// "Správa veřejné zeleně města, úsek " and its number.
//
//   korvi_seed_company <local data folder>
//   korvi_seed_company <local data folder> --companies <table> <code book>

#include <QApplication>

#include <cstdio>
#include <string>

#include "economics/S_CompanyBankFile.h"
#include "economics/S_CompanyFile.h"
#include "layers/network/S_StreetFile.h"
#include "shell/korvi/tests/SeedKit.h"

int main(int argc, char** argv) {
  using namespace korvi;
  const bool companies = argc == 5 && std::string(argv[2]) == "--companies";
  if (argc != 2 && !companies) {
    std::fprintf(stderr, "usage: %s <local data folder> [--companies <table> <code book>]\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TSeedDatabase db = OpenSeedDatabase(std::string(argv[1]) + "/data/data");
  if (!db) return 1;
  int written = 0;
  if (companies) {
    constexpr int count = 1000;
    {
      TJivError e;
      Ref<ICompanyFile> file = TCompanyFile::Open("seed", "DATA", argv[3], "", 0, "", {ooCanCreate}, e);
      if (!file) {
        std::fprintf(stderr, "no company table: %s\n", e.ToString().c_str());
        return 1;
      }
      for (int i = 1; i <= count; ++i) {
        TCompanyRec r;
        r.Init(argv[4], static_cast<std::uint32_t>(i));
        r.CodeBookCaption = argv[4];
        r.Active = true;
        r.Name = "Správa veřejné zeleně města, úsek " + std::to_string(i);
        written += file->RecordWrite(r);
      }
      file->Close();
    }
    SetMapInterface(nullptr);
    db = TSeedDatabase{};
    std::printf("%d companies\n", written);
    return written == count ? 0 : 1;
  }
  {
    TJivError e;
    Ref<IStreetFile> streets = TStreetFile::Open("seed", "DATA", StreetTableName, 0, "", {ooCanCreate}, e);
    if (!streets) {
      std::fprintf(stderr, "no street table: %s\n", e.ToString().c_str());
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
    streets->Close();
    Ref<ICompanyBankFile> banks = TCompanyBankFile::Open("seed", "DATA", {ooCanCreate}, e);
    if (!banks) {
      std::fprintf(stderr, "no bank table: %s\n", e.ToString().c_str());
      return 1;
    }
    for (const TBankRec& b : {TBankRec{"0100", "Komerční banka, a.s.", "KOMBCZPP"},
                              TBankRec{"0800", "Česká spořitelna, a.s.", "GIBACZPX"},
                              TBankRec{"2010", "Fio banka, a.s.", "FIOBCZPP"}})
      written += banks->RecordAdd(b);
    banks->Close();
  }
  SetMapInterface(nullptr);
  db = TSeedDatabase{};
  std::printf("%d records\n", written);
  return written == 6 ? 0 : 1;
}
