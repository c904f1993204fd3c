// The register of a running program filled for a measured redraw: the program's own start-up on
// the data folder its environment names (XDG_DATA_HOME, XDG_CONFIG_HOME, as tools/run's program
// finds them), offscreen, answering its first start's questions as a new user does (the
// application file made, its levels written); then N objects of a town district's register written
// into the active file, and the first map window's view set on them at the scale given, which the
// log-out stores, so that the program started next on the folder opens on the same view.
//
//   korvi_register_fill --objects N --scale S [--connection FILE]
//
// The objects are the redraw benchmark's scene (bench_layer_grf: four lines, three areas, two
// trees and a label in every ten) on the register's own levels with their styles: fences and
// avenues, lawns, hedges and paths, solitary trees, a label on the auxiliary drawing. They lie
// inside 1 600 x 800 pixels about the benchmark's centre, their sizes scaled with the scale so
// that the picture in pixels is the benchmark's at 1:5 000 whatever the scale.
// Not a benchmark of its own: tools/program-redraw runs it before it starts the program.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "archive/crosstest/D_CrossTest.h"
#include "base/R_Log.h"
#include "dbaccess/JIV.h"
#include "documents/dialogs/R_DocDialogsInstall.h"
#include "dbaccess/tests/QtTestEnv.h"
#include "greenery/Korvi_MapLogin.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "mapview/I_MapViewMgrs.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_ObjText.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "printing/M_Print.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMain.h"
#include "shell/layers/MapLayerMgr.h"
#include "shell/startup/MapInit.h"
#include "shell/startup/MapInterface.h"
#include "shell/startup/R_ShellPaths.h"

using namespace korvi;

namespace {

constexpr int kBatch = 1000;
constexpr double kDpi = 96;
// The spread of the scene in pixels of the view, and its centre (the benchmark's).
constexpr double kSpreadW = 1600, kSpreadH = 800;
const TMapCoordF kCentre{740000, 1045000};

// The levels of each kind of the scene (the register's own), their kinds of object.
constexpr std::uint16_t kLineLevels[] = {116, 140};
constexpr std::uint16_t kAreaLevels[] = {80, 61, 111};
constexpr std::uint16_t kTreeLevel = 30, kLabelLevel = 160;

[[noreturn]] void Fail(const std::string& Why) {
  std::fprintf(stderr, "korvi_register_fill: %s\n", Why.c_str());
  std::exit(1);
}

// Answers "Ano" to every question that shows, as a new user agrees to what the first log-in asks.
class TAnswerYes {
public:
  TAnswerYes() {
    FTimer.setInterval(50);
    QObject::connect(&FTimer, &QTimer::timeout, [] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !qobject_cast<QDialog*>(w)) continue;
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
          if (b->isVisible() && b->text().remove(QLatin1Char('&')) == QStringLiteral("Ano")) {
            b->click();
            return;
          }
      }
    });
    FTimer.start();
  }
  void Stop() { FTimer.stop(); }

private:
  QTimer FTimer;
};

// The object I of the scene, its first vertex at P; Unit is metres per pixel over the benchmark's
// (1 at 1:5 000).
Ref<IGrfObject> SceneObject(int I, TMapCoordF P, double Unit, std::mt19937& Rng) {
  std::uniform_real_distribution<double> step(-12 * Unit, 12 * Unit), radius(5 * Unit, 18 * Unit), turn(0.6, 1.4);
  static const char* const names[] = {"Lípa", "Javor", "Dub", "Jírovec", "Bříza", "Buk", "Habr", "Jasan"};
  const int k = I % 10;
  const std::int32_t number = I + 1;
  Ref<IGrfObject> o;
  std::uint16_t level = 0;
  if (k < 4) {
    level = kLineLevels[k % 2];
    auto l = MakeRef<TObjLine>();
    TDynCoordFArray pts;
    for (int j = 0; j < 5; ++j) {
      pts.push_back(P);
      P = TMapCoordF{P.Y + step(Rng), P.X + step(Rng)};
    }
    l->SetElementCount(1);
    l->SetElementCoords(0, pts);
    o = l;
    o->SetIdt(TGrfIdt::Make(2, level, 0, number));
  } else if (k < 7) {
    level = kAreaLevels[k - 4];
    auto a = MakeRef<tObjArea>();
    TDynCoordFArray ring;
    double angle = 0;
    for (int j = 0; j < 6; ++j) {
      const double r = radius(Rng);
      ring.push_back(TMapCoordF{P.Y + r * std::cos(angle), P.X + r * std::sin(angle)});
      angle += turn(Rng);
    }
    a->SetElementCount(1);
    a->SetElementCoords(0, ring);
    o = a;
    o->SetIdt(TGrfIdt::Make(3, level, 0, number));
  } else if (k < 9) {
    level = kTreeLevel;
    auto p = MakeRef<TObjPoint>();
    p->SetOrigin(P);
    o = p;
    o->SetIdt(TGrfIdt::Make(1, level, 0, number));
  } else {
    level = kLabelLevel;
    auto t = MakeRef<TObjText>();
    TTextDisplay d = t->TextDisplay();
    d.Height = TMapSize{12 * Unit, muMeter};
    d.FillingColor = 0;
    t->SetTextDisplay(d);
    t->SetOrigin(P);
    t->SetText(std::string(names[I % 8]) + " " + std::to_string(I % 10000));
    o = t;
    o->SetIdt(TGrfIdt::Make(4, level, 0, number));
  }
  // The level's own style, as the register's masks give a new object of the level.
  if (level != kLabelLevel) o->SetStyle(0, std::to_string(level));
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  int objects = 0;
  double scale = 0;
  std::string connection;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--objects") objects = std::atoi(argv[i + 1]);
    else if (a == "--scale") scale = std::atof(argv[i + 1]);
    else if (a == "--connection") connection = argv[i + 1];
    else Fail("unknown argument " + a);
  }
  if (objects <= 0 || !(scale > 0)) Fail("usage: korvi_register_fill --objects N --scale S [--connection FILE]");
  if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The modules the program installs (shell/korvi/main.cpp), so that its first start makes what the
  // program's own would.
  InstallKorviModule();
  InstallCrossTest();
  InstallDocumentDialogs();
  const Ref<TPrintMgr> print = MakeRef<TPrintMgr>();
  InstallPrinting(print);
  MapLoginClass = [login = MapLoginClass, print] {
    if (auto reg = MapRegistry(); reg && !reg->Get(msPrint)) reg->Set(msPrint, print);
    return login();
  };
  if (!connection.empty()) SetConnectionFileOverride(connection);
  SetNewsAfterLogin(false);

  TAnswerYes answer;
  TMapInit::MapInitialization();
  TMapMainForm* main = MapMainForm();
  if (!main || !qttest::RunUntil([&] { return main->LoggedIn(); }, 180000)) Fail("the program did not log in");
  answer.Stop();
  {
    Ref<TMapInterface> reg = MapRegistry();
    auto* layer = dynamic_cast<TLayerGRF*>(reg->As<TLayerMgr>(msLayers)->GetLayer(ltGrf).get());
    if (!layer) Fail("the program has no vector layer");
    Ref<TMapGUI> gui = reg->As<TMapGUI>(msGUI);
    IMapWindow* window = gui ? gui->MapWindows()->Active() : nullptr;
    if (!window) Fail("the program has no map window");
    Ref<IMapProjection> pr = window->GetProjection();
    const TMapCoordF centre = kCentre;
    const double pixel = scale * 0.0254 / kDpi;
    const double unit = scale / 5000;
    const double halfY = kSpreadW / 2 * pixel, halfX = kSpreadH / 2 * pixel;
    {
      Ref<IGrfFile> file = layer->ActiveFile(false);
      if (!file) Fail("the program has no active application file");
      Ref<INVLevels> levels = QueryInterface<INVLevels>(file->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
      if (!levels || !levels->GetLevelExists(kTreeLevel)) Fail("the application file has no register levels");
      Ref<IjivTable> table = QueryInterface<IjivTable>(file->FetchDataSource());
      if (!table) Fail("the application file has no table");
      std::mt19937 rng(20261217);
      // A margin of 60 m at 1:5 000, as the benchmark's, so that no object leaves the spread.
      std::uniform_real_distribution<double> py(-halfY + 60 * unit, halfY - 60 * unit),
          px(-halfX + 60 * unit, halfX - 60 * unit);
      std::vector<TGrfFileRecBuf> recs;
      recs.reserve(kBatch);
      for (int i = 0; i < objects; ++i) {
        const double y = py(rng);
        const TMapCoordF at{centre.Y + y, centre.X + px(rng)};
        TGrfFileRec r;
        if (!SceneObject(i, at, unit, rng)->SaveToData(r)) Fail("an object did not save");
        r.ExpireTime = GrfExpireNever;
        recs.emplace_back();
        GrfRecToBuf(r, recs.back());
        if (static_cast<int>(recs.size()) == kBatch || i + 1 == objects) {
          if (!table->RecordsAdd(recs.data(), static_cast<int>(recs.size()))) Fail("the records were not added");
          recs.clear();
        }
      }
      file->CalcSystemInfo();
    }
    pr->SetProjection(pr->ClientDpi(), centre, scale, 0);
    std::printf("centre %.3f %.3f scale %.0f objects %d\n", centre.Y, centre.X, scale, objects);
    std::fflush(stdout);
  }
  if (main) {
    main->OnCloseQuery = [] { return true; };
    main->close();
  }
  TMapInit::MapFinalization();
  return 0;
}
