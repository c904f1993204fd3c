// Reads back an application file written on this computer (a folder and a table name, as the
// export into an application file writes it) with the local engine, apart from the program:
//   objects <drawing objects>
//   kind <kind> <records>       for each kind of record the table holds, in kind order
//   table <name> <records>      for each other table of the folder whose name starts with the
//                               table's name (the levels' records, the document links)
//
//   korvi_grf_count <folder> <table>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dbaccess/JIV.h"
#include "dbaccess/JIV_Vizer4.h"

namespace {

using namespace korvi;

Ref<IjivTable> OpenTable(TjivManager& Jiv, const std::string& Folder, const std::string& Table) {
  return Jiv.TableOpen("count", Folder, Table, "", {}, {}, EmptyJivTableInfo, TjivTableOpenOptions{}, nullptr, nullptr);
}

// The records of a table; with DrawingOnly, only those whose "Kind" is a drawing object's (1 to 9);
// Kinds, when given, counts the records of each kind.
int Count(const Ref<IjivTable>& T, bool DrawingOnly, std::map<int, int>* Kinds = nullptr) {
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(T->GetRecordSize()), 0);
  int n = 0;
  T->First();
  for (;;) {
    int read = 0;
    if (!T->RecordsRead(rec.data(), 1, read, false, rdForward) || read <= 0) break;
    if (!DrawingOnly) {
      ++n;
    } else {
      const int kind = T->GetValue(rec.data(), "Kind").AsInteger();
      if (kind >= 1 && kind <= 9) ++n;
      if (Kinds) ++(*Kinds)[kind];
    }
    T->RecordNull(rec.data());
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <folder> <table>\n", argv[0]);
    return 2;
  }
  const std::string folder = std::filesystem::absolute(argv[1]).string();
  const std::string table = argv[2];
  RegisterJivVizer4();
  Ref<TjivManager> jiv = MakeRef<TjivManager>();
  TjivSessionConfig cfg;
  cfg.Name = "count";
  cfg.DBType = stVizer4;
  cfg.ConnType = ctLocalServer;
  if (!jiv->SessionAdd(cfg) || !jiv->SessionOpen("count")) {
    std::fprintf(stderr, "no session: %s\n", jiv->LastErrorStr().c_str());
    return 1;
  }
  Ref<IjivTable> grf = OpenTable(*jiv, folder, table);
  if (!grf) {
    std::fprintf(stderr, "%s does not open: %s\n", table.c_str(), jiv->LastErrorStr().c_str());
    return 1;
  }
  std::map<int, int> kinds;
  std::printf("objects %d\n", Count(grf, true, &kinds));
  for (const auto& [kind, n] : kinds) std::printf("kind %d %d\n", kind, n);
  grf = nullptr;
  std::vector<std::string> others;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string stem = e.path().stem().string();
    if (e.path().extension() == ".nx3" && stem.size() > table.size() && stem.compare(0, table.size(), table) == 0)
      others.push_back(stem);
  }
  std::sort(others.begin(), others.end());
  for (const std::string& name : others) {
    Ref<IjivTable> t = OpenTable(*jiv, folder, name);
    if (t) std::printf("table %s %d\n", name.c_str(), Count(t, false));
  }
  return 0;
}
