// The creation along the street network in the running program, offscreen on a fresh data folder,
// with real mouse and key events. The program has no street network or district layer of its own
// yet: the sitting registers a test layer of street laps (street 12: laps 1-2, 2-3, 3-4 along the
// view's northing; street 13: lap 4-5) and a test district layer (two districts whose border
// crosses the lap 2-3) with the layer manager before the log-in, and names both in the
// application record, so the log-in registers the mode and its toolbar as it will for the real
// layers. No level of the greenery permits the creation along the street network: the sitting's
// application interface is the greenery's own with that action permitted, up to two objects per
// lap and the choice of the objects to delete. Each step checks what the file holds afterwards:
// - a lap clicked is created with the lap's vertices, clicked again deleted;
// - "Celá komunikace najednou" creates the street's missing laps, "Inverze úseků komunikace"
//   flips each lap, and the deletion dialog keeps the object the user unticks;
// - split at the district border, the split dialog stores one object per district.
// The walk runs on the embedded default and once more on a korvi-server --app KORVI that the
// sitting starts, whose application record names the two layers. The pictures of the split
// dialog and the map stay in create_by_stn/ beside the program, named by the route.
#include <algorithm>
#include <cmath>
#include <fstream>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "base/R_Polyline.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_MapLogin.h"
#include "layers/grf/I_NetworkLayers.h"
#include "layers/grf/S_LayerComm.h"
#include "modes/edit/Dlg_SelectDeletingCBS.h"
#include "modes/edit/Dlg_SeparationCBR.h"
#include "modes/edit/O_CreateByStn.h"
#include "modes/edit/Tb_CreateByStn.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "shell/korvi/tests/ServerProcessKit.h"
#include "shell/korvi/tests/SittingKit.h"
#include "shell/layers/MapLayerMgr.h"
#include "shell/startup/MapInterface.h"

namespace korvi {
namespace {

using namespace sittingtest;

constexpr std::uint16_t FreeLevel = 160;  // "Pomocná kresba": every kind
constexpr double BaseY = CY - 25;
constexpr double BorderY = BaseY + 23;

TDynCoordFArray LapLine(int C1) {
  const double y = BaseY + 10 * C1;
  return {TMapCoordF{y, CX}, TMapCoordF{y + 5, CX + 1}, TMapCoordF{y + 10, CX}};
}

class TSitStreets : public TLayerComm, public virtual ILayerStn {
public:
  TSitStreets() : TLayerComm(ltStn) {}
  // The laps in grey, wide enough to be seen under the objects made of them.
  TReadResult Draw(TTarget, int, const Ref<IMapCanvas>& Canvas) override {
    IMCPen* pen = Canvas->GetPen();
    pen->SetDashStyle(dsSolid);
    pen->SetWidth(TMapSize{3, muPixel});
    pen->SetColor(0xFFB0B0B0u);
    for (int c = 1; c <= 4; ++c) Canvas->DrawLine(LapLine(c));
    return lrOK;
  }
  bool AutoConnect() override { return false; }
  bool FindLocation(const Ref<IGrfObject>&, bool, TStnLocation&) override { return false; }
  bool NearCrossing(const TMapCoordF& At, double Distance, TStnLocation& L) override {
    for (int c = 1; c <= 5; ++c)
      if (std::hypot(At.Y - (BaseY + 10 * c), At.X - CX) <= Distance) {
        L = TStnLocation{c < 5 ? 12 : 13, {0, c}, 0};
        return true;
      }
    return false;
  }
  bool NearStreetLap(const TMapCoordF& At, double Distance, TStnLocation& L) override {
    for (int c = 1; c <= 4; ++c) {
      const TDynCoordFArray l = LapLine(c);
      if (At.Y > l.front().Y && At.Y < l.back().Y && std::fabs(At.X - CX) <= Distance + 1) {
        L = TStnLocation{StreetNumber({c, c + 1}), {c, c + 1}, 1000 + c};
        return true;
      }
    }
    return false;
  }
  bool NearStreetLapObj(const Ref<IGrfObject>&, double, TStnLocation&) override { return false; }
  Ref<IGrfObject> StreetLapObj(const TStreetLap& L) override {
    if (L.Crossing1 < 1 || L.Crossing1 > 4 || L.Crossing2 != L.Crossing1 + 1) return nullptr;
    auto line = MakeRef<TObjLine>();
    line->SetElements({LapLine(L.Crossing1)});
    return line;
  }
  Ref<IGrfObject> CrossingObj(std::int32_t Number) override {
    auto p = MakeRef<TObjPoint>();
    p->SetOrigin(TMapCoordF{BaseY + 10.0 * Number, CX});
    return p;
  }
  float CrossingDisplaySize(std::int32_t) override { return 1; }
  TStreetLapsInfo StreetLaps(std::int32_t Street) override {
    if (Street == 13) return {MakeStreetLapInfo(13, {4, 5}, 1004)};
    return {MakeStreetLapInfo(12, {1, 2}, 1001), MakeStreetLapInfo(12, {2, 3}, 1002), MakeStreetLapInfo(12, {3, 4}, 1003)};
  }
  std::int32_t StreetNumber(const TStreetLap& L) override { return L.Crossing1 == 4 ? 13 : 12; }
  std::string StreetLapName(const TStreetLap& L) override { return "Lipová " + L.ToString(); }
  std::string StreetName(std::int32_t Street) override { return Street == 12 ? "Lipová" : "Dubová"; }
  bool StreetLapRec(const TStreetLap& L, TStreetLapRec& Rec) override {
    Rec.Length = PolylineLength(LapLine(L.Crossing1));
    return L.Crossing1 >= 1 && L.Crossing1 <= 4;
  }
};

// District 1 "Střed" south of the border, 2 "Sever" north of it; lines are cut at the border.
class TSitDistricts : public TLayerComm, public virtual ILayerArea {
public:
  TSitDistricts() : TLayerComm(ltDst) {}
  std::int32_t Locate(const Ref<IGrfObject>& Obj, double) override {
    return Obj && Obj->Origin().Y < BorderY ? 1 : 2;
  }
  TIntersections LineIntersection(const TLines& Lines) override {
    TIntersection below{1, 0, {}}, above{2, 0, {}};
    for (const TDynCoordFArray& l : Lines) {
      TDynCoordFArray a, b;
      for (std::size_t i = 0; i < l.size(); ++i) {
        (l[i].Y < BorderY ? a : b).push_back(l[i]);
        if (i + 1 < l.size() && (l[i].Y < BorderY) != (l[i + 1].Y < BorderY)) {
          const double t = (BorderY - l[i].Y) / (l[i + 1].Y - l[i].Y);
          const TMapCoordF cut{BorderY, l[i].X + t * (l[i + 1].X - l[i].X)};
          (l[i].Y < BorderY ? a : b).push_back(cut);
          (l[i].Y < BorderY ? b : a).push_back(cut);
        }
      }
      if (a.size() >= 2) below.Lines.push_back(a);
      if (b.size() >= 2) above.Lines.push_back(b);
    }
    TIntersections out;
    for (TIntersection* p : {&below, &above}) {
      for (const TDynCoordFArray& l : p->Lines) p->Size += PolylineLength(l);
      if (!p->Lines.empty()) out.push_back(*p);
    }
    return out;
  }
  std::string GetName(std::int32_t Number, const std::string& Default) override {
    return Number == 1 ? "Střed" : Number == 2 ? "Sever" : Default;
  }
};

// The greenery's application interface with the creation along the street network permitted on
// every level, two objects per lap and the choice of the objects to delete.
class TCbsKorviApp : public TKorviGrfAppInterface {
public:
  using TKorviGrfAppInterface::TKorviGrfAppInterface;
  TGrfAppLevelRec GetLevel(std::uint16_t Level) override {
    TGrfAppLevelRec r = TKorviGrfAppInterface::GetLevel(Level);
    r.PermitActions.set(dbaCreateByStn);
    return r;
  }
  bool ActionExists(TDBAction Action) override {
    return Action == dbaCreateByStn || TKorviGrfAppInterface::ActionExists(Action);
  }
  std::uint8_t ObjectCountForCBS() override { return 2; }
  bool GetUseSelectDeletingCBS(const std::vector<TGrfIdt>&) override { return true; }
};

// Runs Step once on the first modal dialog of class T that shows while it lives.
template <class T>
class TOnModal {
public:
  explicit TOnModal(std::function<void(T*)> Step) : FStep(std::move(Step)) {
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      auto* d = dynamic_cast<T*>(QApplication::activeModalWidget());
      if (!d || !d->isVisible() || FDone) return;
      FDone = true;
      FStep(d);
    });
    FTimer.start(20);
  }
  bool Done() const { return FDone; }

private:
  std::function<void(T*)> FStep;
  QTimer FTimer;
  bool FDone = false;
};

// The application record of both routes: the greenery's modules, the street network and the
// districts among the layers.
const char* const AppRecord =
    "[application]\n"
    "modules=Archive,Documents,Locks,FastReport,AutoCreate,Themes,LabelThemes,SQLQuery,Codebook,"
    "Template,ReportGrf,ExportShp,DbHistory,ExportDGN\n"
    "layers=GRF,MSH,STN,DST\ngrf-database=DATA\ncfg-database=NASTAVENI\n"
    "database.Codebook=NASTAVENI\ndatabase.Template=NASTAVENI\n";

class CreateByStnSitting : public TSitting {
protected:
  // Where the program logs in: the embedded default of the fresh data folder, whose application
  // record the sitting writes.
  virtual void Connect() {
    const fs::path data = fs::path(FRoot) / "data" / "korvi";
    fs::create_directories(data);
    fs::permissions(data, fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(data / "korvi-app.ini") << AppRecord;
    ::chmod((data / "korvi-app.ini").c_str(), 0600);
  }
  void SetUp() override {
    programtest::TFreshProgram::SetUp();
    Connect();
    if (HasFatalFailure() || IsSkipped()) return;
    RegisterLayerClass(ltStn, [] { return Ref<IViewLayer>(MakeRef<TSitStreets>()); });
    RegisterLayerClass(ltDst, [] { return Ref<IViewLayer>(MakeRef<TSitDistricts>()); });
    KorviAppInterfaceClass() = [](const Ref<IGrfAppEnv>& Env) -> Ref<TKorviGrfAppInterface> {
      return MakeRef<TCbsKorviApp>(Env);
    };
    fs::create_directories(fs::path(KORVI_ARTIFACTS));
    InstallKorviModule();
    programtest::TAnswerYes answer;
    TMapInit::MapInitialization();
    Main = MapMainForm();
    ASSERT_NE(Main, nullptr);
    ASSERT_TRUE(programtest::RunUntil([&] { return Main->LoggedIn(); }, 120000)) << OpenDialogs();
    answer.Stop();
    Reg = MapRegistry();
    Gui = Reg->As<TMapGUI>(msGUI);
    ASSERT_TRUE(Gui);
    Layer = dynamic_cast<TLayerGRF*>(Reg->As<TLayerMgr>(msLayers)->GetLayer(ltGrf).get());
    ASSERT_NE(Layer, nullptr);
    WriteFixtures({{FreeLevel, "Pomocná kresba"}}, {});
    if (HasFatalFailure()) return;
    ShowMap();
  }
  void TearDown() override {
    TSitting::TearDown();
    KorviAppInterfaceClass() = nullptr;
    UnregisterLayerClass(ltStn);
    UnregisterLayerClass(ltDst);
  }
  // A real click on the middle of the lap C1 - C1+1.
  void ClickLap(int C1) { Click(Map, At({BaseY + 10 * C1 + 2.5, CX + 0.5})); }
  std::vector<Ref<IGrfObject>> Lines() {
    std::vector<Ref<IGrfObject>> out;
    Ref<IGrfFile> f = Layer->ActiveFile(false);
    if (!f) return out;
    for (std::int32_t n = 1; n <= 40; ++n)
      if (Ref<IGrfObject> o = f->ObjectReadGrf(TGrfIdt::Make(2, FreeLevel, 0, n))) out.push_back(o);
    return out;
  }
  // The laps that carry a line now ("1-2"), sorted; a lap split in two is named twice.
  std::vector<std::string> Laps() {
    std::vector<std::string> out;
    for (const Ref<IGrfObject>& o : Lines()) out.push_back(std::to_string(o->Store1()) + "-" + std::to_string(o->Store2()));
    std::sort(out.begin(), out.end());
    return out;
  }
  void Walk(const std::string& Route);
};

void CreateByStnSitting::Walk(const std::string& Route) {
  const auto picture = [&](const char* Name) {
    return QString::fromStdString((fs::path(KORVI_ARTIFACTS) / (Route + "-" + Name)).string());
  };
  TBoxAnswers boxes(std::vector<TBoxAnswers::TRule>{{"Vymazat", {"Ano"}}});
  boxes.Leave("Rozdělení úseku");
  boxes.Leave("Výběr objektů pro smazání");
  ChooseLevelAndKind(FreeLevel, 2);

  // The toolbar comes with the street network; its first button is the layer's command.
  auto* tb = dynamic_cast<TTbCreateByStn*>(Gui->FindToolBar(TTbCreateByStn::StaticClassName));
  ASSERT_NE(tb, nullptr) << "the toolbar is registered with the street network";
  QToolBar* bar = Bar(TTbCreateByStn::StaticClassName);
  ASSERT_EQ(tb->mniCreateByStn, Gui->FindAction("A_CreateByStn"));
  Gui->UpdateControls();
  ASSERT_TRUE(tb->mniCreateByStn->isEnabled()) << "the command is offered on the free level";
  ClickToolButton(bar, tb->mniCreateByStn);
  ASSERT_EQ(Omd->ActiveMode(), omCreateByStn) << boxes.SeenText();
  Gui->UpdateControls();
  tb->UpdateControls();
  // Two objects per lap and two splits offered: the split's choice shows.
  ASSERT_TRUE(tb->cbiSeparationTypeItem->isVisible());
  EXPECT_EQ(tb->cbiSeparationType->count(), 2);

  // One lap, then the same lap again.
  ClickLap(2);
  ASSERT_EQ(Laps(), std::vector<std::string>{"2-3"}) << boxes.SeenText();
  {
    Ref<IGrfLine> l = QueryInterface<IGrfLine>(Lines().at(0));
    ASSERT_TRUE(l);
    const TDynCoordFArray got = l->GetElementCoords(0), want = LapLine(2);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_NEAR(got[i].Y, want[i].Y, 1e-6);
      EXPECT_NEAR(got[i].X, want[i].X, 1e-6);
    }
  }
  ClickLap(2);
  EXPECT_EQ(Laps(), std::vector<std::string>{}) << boxes.SeenText();

  // The whole street: a click on lap 1-2 creates the street's laps (the other street's stays).
  ClickLap(2);
  Gui->UpdateControls();
  ASSERT_TRUE(tb->actStreetAtOnce->isEnabled());
  EXPECT_FALSE(tb->actInversionStreetLaps->isEnabled()) << "the inversion needs the whole street";
  ClickToolButton(bar, tb->actStreetAtOnce);
  ASSERT_TRUE(QueryInterface<IOmCreateByStn>(Omd->GetRunningMode(omCreateByStn))->GetStreetAtOnce());
  ClickLap(1);
  EXPECT_EQ(Laps(), (std::vector<std::string>{"1-2", "2-3", "3-4"})) << boxes.SeenText();

  // Inversion: every lap of the street flips; all three exist, so all three are offered for
  // deletion and the first one is unticked with Space.
  Gui->UpdateControls();
  ASSERT_TRUE(tb->actInversionStreetLaps->isEnabled());
  ClickToolButton(bar, tb->actInversionStreetLaps);
  std::vector<TGrfIdt> kept;
  TOnModal<TfrmSelectDeletingCBS> choose([&](TfrmSelectDeletingCBS* D) {
    EXPECT_EQ(D->trvDeleting->topLevelItemCount(), 3);
    D->grab().save(picture("create_by_stn_choice.png"));
    D->trvDeleting->setFocus();
    D->trvDeleting->setCurrentItem(D->trvDeleting->topLevelItem(0));
    QTest::keyClick(D->trvDeleting, Qt::Key_Space);
    const std::vector<TGrfIdt> ticked = D->Ticked();
    EXPECT_EQ(ticked.size(), 2u);
    for (const Ref<IGrfObject>& o : Lines())
      if (std::find(ticked.begin(), ticked.end(), o->Idt()) == ticked.end()) kept.push_back(o->Idt());
    Main->grab().save(picture("create_by_stn_deletion.png"));
    QTest::mouseClick(D->btnOK, Qt::LeftButton);
  });
  ClickLap(3);
  ASSERT_TRUE(choose.Done()) << boxes.SeenText();
  ASSERT_EQ(kept.size(), 1u);
  ASSERT_EQ(Lines().size(), 1u) << boxes.SeenText();
  EXPECT_EQ(Lines()[0]->Idt(), kept[0]);
  EXPECT_EQ(boxes.Count("Vymazat vybrané objekty (2)?"), 1) << boxes.SeenText();

  // The rest taken back one by one, the street options off.
  ClickToolButton(bar, tb->actStreetAtOnce);
  for (int lap = 1; lap <= 3; ++lap) {
    const std::vector<std::string> now = Laps();
    if (std::find(now.begin(), now.end(), std::to_string(lap) + "-" + std::to_string(lap + 1)) != now.end()) ClickLap(lap);
  }
  {
    const auto left = Laps();
    ASSERT_TRUE(left.empty()) << left.size();
  }

  // The split at the district border, chosen in the combo by keys; both districts stored.
  tb->cbiSeparationType->setFocus();
  QTest::keyClick(tb->cbiSeparationType, Qt::Key_Down);
  ASSERT_EQ(QueryInterface<IOmCreateByStn>(Omd->GetRunningMode(omCreateByStn))->GetSeparationType(),
            TSeparationType::stDistrict);
  std::vector<std::string> areas;
  TOnModal<TfrmSeparationCBR> split([&](TfrmSeparationCBR* D) {
    EXPECT_EQ(D->windowTitle().toStdString(), "Rozdělení úseku podle městských částí");
    for (int i = 0; i < D->trvSeparationCBR->topLevelItemCount(); ++i)
      areas.push_back(D->trvSeparationCBR->topLevelItem(i)->text(0).toStdString() + " " +
                      D->trvSeparationCBR->topLevelItem(i)->text(1).toStdString());
    D->grab().save(picture("create_by_stn_split.png"));
    QTest::mouseClick(D->btnOK, Qt::LeftButton);
  });
  ClickLap(2);
  ASSERT_TRUE(split.Done()) << boxes.SeenText();
  EXPECT_EQ(areas, (std::vector<std::string>{"Sever 7,14", "Střed 3,06"}));
  ASSERT_EQ(Laps(), (std::vector<std::string>{"2-3", "2-3"})) << boxes.SeenText();
  double length = 0;
  for (const Ref<IGrfObject>& o : Lines()) length += PolylineLength(QueryInterface<IGrfLine>(o)->GetElementCoords(0));
  EXPECT_NEAR(length, PolylineLength(LapLine(2)), 1e-6);
  W->RedrawMap();
  SavePicture((Route + "-create_by_stn_map.png").c_str());
  // The lap's objects are drawn over the network's grey: dark at the bend of the lap 2-3, grey
  // on the lap 1-2, which carries no object.
  const QImage map = MapPicture();
  auto darkest = [&](const TMapCoordF& P) {
    const QPoint c = At(P);
    int best = 255;
    for (int dx = -2; dx <= 2; ++dx)
      for (int dy = -2; dy <= 2; ++dy) best = std::min(best, qGray(map.pixel(c.x() + dx, c.y() + dy)));
    return best;
  };
  EXPECT_LT(darkest(LapLine(2)[1]), 100);
  const int grey = darkest(LapLine(1)[1]);
  EXPECT_GT(grey, 120);
  EXPECT_LT(grey, 220);
  EXPECT_EQ(boxes.Unexpected(), 0) << boxes.SeenText();
}

TEST_F(CreateByStnSitting, LinesAlongLapsWholeStreetInversionSplitAtTheDistrictBorderAndDeletionByChoice) {
  Walk("embedded");
}

// The same on a korvi-server --app KORVI the sitting starts: its settings carry the application
// record and the two databases it names.
class CreateByStnSittingOnKorviServer : public CreateByStnSitting {
protected:
  void Connect() override {
#ifndef KORVI_SERVER_PROGRAM
    GTEST_SKIP() << "this build has no korvi-server";
#else
    Server = std::make_unique<programtest::TKorviServerProcess>();
    for (const char* folder : {"data", "nastaveni"}) {
      const fs::path db = fs::path(Server->Folder) / "data" / folder;
      fs::create_directories(db);
      fs::permissions(db, fs::perms::owner_all, fs::perm_options::replace);
    }
    std::ofstream(Server->Settings, std::ios::app) << AppRecord << "[databases]\nDATA=data\nNASTAVENI=nastaveni\n";
    ASSERT_TRUE(Server->Start()) << Server->StdErr();
    programtest::ConnectToServer(*Server, FRoot);
#endif
  }
  void TearDown() override {
    CreateByStnSitting::TearDown();
    Server.reset();
  }
  std::unique_ptr<programtest::TKorviServerProcess> Server;
};

TEST_F(CreateByStnSittingOnKorviServer, LinesAlongLapsWholeStreetInversionSplitAtTheDistrictBorderAndDeletionByChoice) {
  Walk("server");
  // The program worked on the server: its application file lies in the server's DATA database.
  EXPECT_FALSE(fs::is_empty(fs::path(Server->Folder) / "data" / "data"));
  EXPECT_FALSE(fs::exists(fs::path(FRoot) / "data" / "korvi" / "korvi-app.ini")) << "no embedded record";
}

}  // namespace
}  // namespace korvi
