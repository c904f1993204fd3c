// Writes the levels of the construction actions into the embedded default's map database of a
// local data folder, before the program first starts on it: the layer draws and identifies only
// the levels its code table names, and a session has no other way to make them yet.
//
//   korvi_seed_zudu <local data folder> <level number> <level name>

#include <QApplication>

#include <cstdio>
#include <string>

#include "layers/external/zudu/S_LayerDsp.h"
#include "shell/korvi/tests/SeedKit.h"

int main(int argc, char** argv) {
  using namespace korvi;
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <local data folder> <level number> <level name>\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::string folder = std::string(argv[1]) + "/data/data";
  TSeedDatabase db = OpenSeedDatabase(folder);
  if (!db) return 1;
  bool ok = false;
  {
    TJivError e;
    Ref<ICodeFile> code = TCodeFile::Open(ftDspCodeFile, "DATA", ZuduCodeTable, true, e);
    ok = code && code->Add(ZuduLevelsCode, "Vrstvy ZUDU", std::stoi(argv[2]), argv[3]);
    if (!ok) std::fprintf(stderr, "no level: %s\n", code ? code->FetchLastErrorStr().c_str() : e.ToString().c_str());
    if (code) code->Close();
  }
  SetMapInterface(nullptr);
  db.Session = nullptr;
  return ok ? 0 : 1;
}
