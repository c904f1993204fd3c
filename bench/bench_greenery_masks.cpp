// Opening the solitary tree's mask on a stored record: the dialog made for the greenery
// application, the record read from its table on the embedded engine, every control filled
// (the code books decoded, the taxon named), the dialog shown and closed at once. The aim is a
// wait under 100 ms as the user sees it: the time from the command to the filled dialog on screen.
// Ours alone: no peer does this work.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/EngineBenchKit.h"
#include "bench/QtBenchMain.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_S_DbFile.h"
#include "greenery/Korvi_StromDlg.h"
#include "greenery/Korvi_T_Db.h"
#include "greenery/Korvi_T_GrfAppInterface.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/appinterface/tests/AppTestKit.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "ui/R_Msg.h"
#include "ui/crNumericEdit.h"
#include "ui/tests/crTestCodeBook.h"

using namespace korvi;
namespace fs = std::filesystem;

namespace {

// The register's code books as a town fills them (a few items each).
Ref<test::TTestCodeBookMgr> BenchBooks() {
  auto m = MakeRef<test::TTestCodeBookMgr>();
  m->Item("TYPSTROMU", 1, "listnatý").Item("TYPSTROMU", 2, "jehličnatý");
  m->Item("FYZIO", 1, "mladý").Item("FYZIO", 2, "dospělý");
  m->Item("TVAROVANI", 2, "volně rostoucí");
  m->Item("UMISTENISTROMU", 1, "v trávníku");
  m->Item("VSTUPKEKORENUM", 1, "volný");
  m->Item("PRISLUSNOSTSTROMU", 0, "nepřísluší");
  return m;
}

// The engine in a folder of its own, the greenery application over a graphic file with one tree
// and its record.
struct TMaskSide {
  std::string Folder = (fs::temp_directory_path() / ("korvi_bench_masks_" + std::to_string(::getpid()))).string();
  Ref<TjivManager> Mgr = MakeRef<TjivManager>();
  Ref<TTableMgrsSlots> Registry = MakeRef<TTableMgrsSlots>();
  Ref<apptest::TEnvDouble> Env = MakeRef<apptest::TEnvDouble>();
  Ref<TKorviGrfAppInterface> App;
  Ref<IGrfFile> File;
  Ref<IGrfObject> Tree;

  TMaskSide() {
    SetSilentMode(true);
    RegisterNVObjectClasses();
    fs::create_directories(Folder);
    benchkit::OpenBenchEngine(*Mgr, Folder, 256);
    Registry->SetJIV(Mgr);
    Registry->SetASC(MakeRef<benchkit::TBenchAsc>());
    SetMapInterface(Registry);
    TJivError e;
    File = TGrfFile::Open("DATA", "PARK", "", true, e);
    if (!File) throw std::runtime_error("the graphic file: " + e.ToString());
    Env->Layer->File = File;
    Env->Layer->WorkDb = "DATA";
    App = MakeRef<TKorviGrfAppInterface>(Env);
    App->RegisterLevelSections(KorviSections());
    App->RegisterLevels(KorviLevels());
    App->RegisterDatabases();
    App->CDbFile = &TKorviGrfDbFile::Open;
    SetCurrentCodeBookMgr(BenchBooks());
    auto p = MakeRef<TObjPoint>();
    p->SetIdt(TGrfIdt::Make(1, 30, 0, 1));
    p->SetOrigin(TMapCoordF{742000, 1045000});
    if (!File->ObjectInsert(Ref<IMapObject>(p), true)) throw std::runtime_error("the tree");
    Tree = p;
    Ref<IDbFile> db = App->PrimaryWorkDatabase(30, true, true);
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(KorviDatabase(30)->Rec.RecordSize), 0);
    SetDbRecIdt(rec.data(), TGrfIdt::Make(1, 30, 0, 1));
    KorviSetRecInt32(rec.data(), 30, "Typ", 2);
    KorviSetRecInt32(rec.data(), 30, "Fyzio", 1);
    KorviSetRecDouble(rec.data(), 30, "Vyska", 12.5);
    KorviSetRecDouble(rec.data(), 30, "ObvodKmene", 140);
    if (!db || !db->Write(rec.data())) throw std::runtime_error("the tree's record");
  }
  ~TMaskSide() {
    SetCurrentCodeBookMgr(nullptr);
    Tree = nullptr;
    App = nullptr;
    Env->Layer->File = nullptr;
    File = nullptr;
    SetMapInterface(nullptr);
    Registry = nullptr;
    Mgr = nullptr;
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
};

void BM_TreeMaskOpen(benchmark::State& state) {
  TMaskSide side;
  int shown = 0;
  bool filled = true;
  for (auto _ : state) {
    // The dialog is closed as soon as it stands on screen filled.
    QTimer close;
    close.setInterval(0);
    QObject::connect(&close, &QTimer::timeout, [&] {
      if (auto* d = dynamic_cast<TStromDlg*>(QApplication::activeModalWidget()); d && d->isVisible()) {
        ++shown;
        // The stored record is what the mask shows (the height of the fixture's tree).
        if (d->edtVyska->Text() != "12,50") filled = false;
        d->close();
      }
    });
    close.start();
    TStromDlg dlg(side.App.get());
    Ref<IGrfObject> obj = side.Tree;
    dlg.Execute(matShow, obj, TCarryRec{});
    close.stop();
  }
  if (shown != static_cast<int>(state.iterations())) state.SkipWithError("the mask did not open every time");
  if (!filled) state.SkipWithError("the mask did not show the stored record");
}
BENCHMARK(BM_TreeMaskOpen)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) { return korvi::RunQtBenchmarks(argc, argv); }
