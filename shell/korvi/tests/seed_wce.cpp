// Writes the operations of the trees' events into the application's code books (the settings'
// database NASTAVENI) of a local data folder, before the program first starts on it: the price
// list of the events can then name an operation of the level 30 "Solitérní strom" and one of the
// level 80 "Trávník".
//
//   korvi_seed_wce <local data folder>

#include <QApplication>

#include <cstdio>
#include <string>

#include "dbaccess/tables/M_CodeBook.h"
#include "shell/korvi/tests/SeedKit.h"

int main(int argc, char** argv) {
  using namespace korvi;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <local data folder>\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TSeedDatabase db = OpenSeedDatabase(std::string(argv[1]) + "/data/nastaveni", "NASTAVENI");
  if (!db) return 1;
  int written = 0;
  {
    TJivError e;
    Ref<ICodeBookTableMgr> books = TCodeBookMgr::Open("NASTAVENI", "CodeBook", "", true, e);
    if (!books) {
      std::fprintf(stderr, "no code books: %s\n", e.ToString().c_str());
      return 1;
    }
    const struct {
      const char* Book;
      std::int64_t Code;
      const char* Text;
    } operations[] = {{"PRO_30", 1, "Řez stromu"}, {"PRO_30", 2, "Zálivka"}, {"PRO_80", 1, "Seč trávníku"}};
    std::int32_t order = 0;
    for (const auto& o : operations) {
      TCodeBookRec r;
      r.CodeBookName = o.Book;
      r.Code = o.Code;
      r.Text = o.Text;
      r.Order = order++;
      written += books->Write(r);
    }
    books->Close();
  }
  std::printf("%d operations written\n", written);
  return written == 3 ? 0 : 1;
}
