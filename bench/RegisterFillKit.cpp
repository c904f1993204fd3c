#include "bench/RegisterFillKit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <cmath>
#include <random>
#include <vector>

#include "archive/crosstest/D_CrossTest.h"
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

namespace korvi::registerfill {

namespace {

constexpr int kBatch = 1000;
// The spread of the scene in pixels of the view.
constexpr double kSpreadW = 1600, kSpreadH = 800;

// The levels of each kind of the scene (the register's own), their kinds of object.
constexpr std::uint16_t kLineLevels[] = {116, 140};
constexpr std::uint16_t kAreaLevels[] = {80, 61, 111};
constexpr std::uint16_t kTreeLevel = 30, kLabelLevel = 160;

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

// The object I of the scene with the identity number Number, its first vertex at P; Unit is
// metres per pixel over the benchmark's (1 at 1:5 000).
Ref<IGrfObject> SceneObject(int I, std::int32_t Number, TMapCoordF P, double Unit, std::mt19937& Rng) {
  std::uniform_real_distribution<double> step(-12 * Unit, 12 * Unit), radius(5 * Unit, 18 * Unit), turn(0.6, 1.4);
  static const char* const names[] = {"Lípa", "Javor", "Dub", "Jírovec", "Bříza", "Buk", "Habr", "Jasan"};
  const int k = I % 10;
  const std::int32_t number = Number;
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

TLayerGRF* VectorLayer() {
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TLayerMgr> layers = reg ? reg->As<TLayerMgr>(msLayers) : nullptr;
  return layers ? dynamic_cast<TLayerGRF*>(layers->GetLayer(ltGrf).get()) : nullptr;
}

}  // namespace

TMapMainForm* StartProgram(const std::string& Connection, std::string& Error) {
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
  if (!Connection.empty()) SetConnectionFileOverride(Connection);
  SetNewsAfterLogin(false);

  TAnswerYes answer;
  TMapInit::MapInitialization();
  TMapMainForm* main = MapMainForm();
  if (!main || !qttest::RunUntil([&] { return main->LoggedIn(); }, 180000)) {
    Error = "the program did not log in";
    return nullptr;
  }
  answer.Stop();
  return main;
}

bool FillScene(int Objects, double Scale, const TMapCoordF& Centre, std::int32_t FirstNumber, std::string& Error) {
  TLayerGRF* layer = VectorLayer();
  if (!layer) {
    Error = "the program has no vector layer";
    return false;
  }
  const double pixel = Scale * 0.0254 / SceneDpi;
  const double unit = Scale / 5000;
  const double halfY = kSpreadW / 2 * pixel, halfX = kSpreadH / 2 * pixel;
  Ref<IGrfFile> file = layer->ActiveFile(false);
  if (!file) {
    Error = "the program has no active application file";
    return false;
  }
  Ref<INVLevels> levels = QueryInterface<INVLevels>(file->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
  if (!levels || !levels->GetLevelExists(kTreeLevel)) {
    Error = "the application file has no register levels";
    return false;
  }
  Ref<IjivTable> table = QueryInterface<IjivTable>(file->FetchDataSource());
  if (!table) {
    Error = "the application file has no table";
    return false;
  }
  std::mt19937 rng(20261217);
  // A margin of 60 m at 1:5 000, as the benchmark's, so that no object leaves the spread.
  std::uniform_real_distribution<double> py(-halfY + 60 * unit, halfY - 60 * unit),
      px(-halfX + 60 * unit, halfX - 60 * unit);
  std::vector<TGrfFileRecBuf> recs;
  recs.reserve(kBatch);
  for (int i = 0; i < Objects; ++i) {
    const double y = py(rng);
    const TMapCoordF at{Centre.Y + y, Centre.X + px(rng)};
    TGrfFileRec r;
    if (!SceneObject(i, FirstNumber + i, at, unit, rng)->SaveToData(r)) {
      Error = "an object did not save";
      return false;
    }
    r.ExpireTime = GrfExpireNever;
    recs.emplace_back();
    GrfRecToBuf(r, recs.back());
    if (static_cast<int>(recs.size()) == kBatch || i + 1 == Objects) {
      if (!table->RecordsAdd(recs.data(), static_cast<int>(recs.size()))) {
        Error = "the records were not added";
        return false;
      }
      recs.clear();
    }
  }
  file->CalcSystemInfo();
  return true;
}

bool SetWindowView(const TMapCoordF& Centre, double Scale) {
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
  IMapWindow* window = gui ? gui->MapWindows()->Active() : nullptr;
  if (!window) return false;
  Ref<IMapProjection> pr = window->GetProjection();
  pr->SetProjection(pr->ClientDpi(), Centre, Scale, 0);
  return true;
}

void StopProgram(TMapMainForm* Main) {
  if (Main) {
    Main->OnCloseQuery = [] { return true; };
    Main->close();
  }
  TMapInit::MapFinalization();
}

}  // namespace korvi::registerfill
