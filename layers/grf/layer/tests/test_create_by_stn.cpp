// The creation along the street network end to end: the vector layer's command starts the real
// mode, clicks on the map reach it, the layer stores and deletes in the work file on the embedded
// engine, and the mode finds the objects again by its own statements. A street layer double holds
// two streets (street 12: laps 1-2, 2-3, 3-4 along +Y; street 13: lap 4-5), a district layer
// double two districts whose border crosses the lap 2-3. The split and deletion dialogs are
// answered with real mouse and key events; the clicks on the map go through the dispatcher's
// pointer entry points, as a map window hands them over.
#include "layers/grf/layer/tests/LayerPlaceKit.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <map>

#include "base/R_Polyline.h"
#include "layers/grf/I_NetworkLayers.h"
#include "layers/grf/layer/S_LayerGRFNetwork.h"
#include "mapview/T_MapCanvasOutline.h"
#include "mapview/T_MapProjection.h"
#include "modes/edit/Dlg_SelectDeletingCBS.h"
#include "modes/edit/Dlg_SeparationCBR.h"
#include "modes/edit/O_CreateByStn.h"
#include "objects/T_ObjPoint.h"

namespace korvi::placetest {
namespace {

constexpr double LapX = X0 + 50;
constexpr double BorderY = Y0 + 113;

TDynCoordFArray LapLine(int C1) {
  // Lap C1 - C1+1 runs from Y0 + 90 + 10 * C1 to 10 m further, with a bend in its middle.
  const double y = Y0 + 90 + 10 * C1;
  return {TMapCoordF{y, LapX}, TMapCoordF{y + 5, LapX + 1}, TMapCoordF{y + 10, LapX}};
}

class TCbsStreets : public TLayerComm, public virtual ILayerStn {
public:
  TCbsStreets() : TLayerComm(ltStn) {}
  bool AutoConnect() override { return false; }
  bool FindLocation(const Ref<IGrfObject>&, bool, TStnLocation&) override { return false; }
  bool NearCrossing(const TMapCoordF& At, double Distance, TStnLocation& L) override {
    for (int c = 1; c <= 5; ++c)
      if (std::hypot(At.Y - (Y0 + 90 + 10 * c), At.X - LapX) <= Distance) {
        L = TStnLocation{c < 5 ? 12 : 13, {0, c}, 0};
        return true;
      }
    return false;
  }
  bool NearStreetLap(const TMapCoordF& At, double Distance, TStnLocation& L) override {
    for (int c = 1; c <= 4; ++c) {
      const TDynCoordFArray l = LapLine(c);
      if (At.Y > l.front().Y && At.Y < l.back().Y && std::fabs(At.X - LapX) <= Distance + 1) {
        L = TStnLocation{StreetNumber({c, c + 1}), {c, c + 1}, 1000 + c};
        return true;
      }
    }
    return false;
  }
  bool NearStreetLapObj(const Ref<IGrfObject>&, double, TStnLocation&) override { return false; }
  Ref<IGrfObject> StreetLapObj(const TStreetLap& L) override {
    if (L.Crossing1 < 1 || L.Crossing1 > 4 || L.Crossing2 != L.Crossing1 + 1 || L.Crossing1 == NoLine) return nullptr;
    auto line = MakeRef<TObjLine>();
    line->SetElements({LapLine(L.Crossing1)});
    return line;
  }
  Ref<IGrfObject> CrossingObj(std::int32_t Number) override {
    auto p = MakeRef<TObjPoint>();
    p->SetOrigin(TMapCoordF{Y0 + 90 + 10.0 * Number, LapX});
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
  bool StreetLapRec(const TStreetLap&, TStreetLapRec& Rec) override {
    Rec.Length = 10.04;
    return true;
  }
  // A lap whose line the network does not find (0: none).
  int NoLine = 0;
};

// Districts in bands of the northing: 1 "Střed" below the first border, 2 "Sever" above it (and
// below the second border, when there is one), 3 "Východ" above the second. Lines are cut at the
// borders.
class TCbsDistricts : public TLayerComm, public virtual ILayerArea {
public:
  TCbsDistricts() : TLayerComm(ltDst) {}
  std::int32_t District(double Y) const {
    std::int32_t n = 1;
    for (double b : Borders)
      if (Y >= b) ++n;
    return n;
  }
  std::int32_t Locate(const Ref<IGrfObject>& Obj, double) override { return Obj ? District(Obj->Origin().Y) : 0; }
  TIntersections LineIntersection(const TLines& Lines) override {
    std::map<std::int32_t, TIntersection> stretches;
    for (const TDynCoordFArray& l : Lines) {
      TDynCoordFArray run;
      for (std::size_t i = 0; i < l.size(); ++i) {
        run.push_back(l[i]);
        if (i + 1 == l.size()) break;
        for (double b : Borders)
          if ((l[i].Y < b) != (l[i + 1].Y < b)) {
            const double t = (b - l[i].Y) / (l[i + 1].Y - l[i].Y);
            const TMapCoordF cut{b, l[i].X + t * (l[i + 1].X - l[i].X)};
            run.push_back(cut);
            const std::int32_t n = District((run.front().Y + cut.Y) / 2);
            stretches[n].Number = n;
            stretches[n].Lines.push_back(run);
            run = {cut};
          }
      }
      if (run.size() >= 2) {
        const std::int32_t n = District((run.front().Y + run.back().Y) / 2);
        stretches[n].Number = n;
        stretches[n].Lines.push_back(run);
      }
    }
    TIntersections out;
    for (auto& [n, p] : stretches) {
      for (const TDynCoordFArray& l : p.Lines) p.Size += PolylineLength(l);
      out.push_back(p);
    }
    return out;
  }
  std::string GetName(std::int32_t Number, const std::string& Default) override {
    return Number == 1 ? "Střed" : Number == 2 ? "Sever" : Number == 3 ? "Východ" : Default;
  }
  std::vector<double> Borders{BorderY};
};

class TCbsLayers : public TLayerMgrDouble {
public:
  Ref<ILayerComm> GetLayer(TLayerType Type) override {
    if (Type == ltStn) return Streets;
    if (Type == ltDst) return Districts;
    return TLayerMgrDouble::GetLayer(Type);
  }
  Ref<TCbsStreets> Streets = MakeRef<TCbsStreets>();
  Ref<TCbsDistricts> Districts = MakeRef<TCbsDistricts>();
};

// The application as a test application may set it up: more objects per lap, the deletion
// choice; it records the application data each object brings to its database record.
class TCbsApp : public TPlaceApp {
public:
  using TPlaceApp::TPlaceApp;
  std::uint8_t ObjectCountForCBS() override { return ObjectCount; }
  bool GetUseSelectDeletingCBS(const std::vector<TGrfIdt>&) override { return SelectDeleting; }
  bool DbAdmin(TDBAction Action, Ref<IGrfObject>& Obj, std::string& LogText) override {
    std::string line;
    for (const char* key : {"StreetNumber", "Crossing1", "Crossing2", "GID", "Locate.District", "LastObject", "ObjectModified"})
      line += std::string(key) + "=" + Obj->GetAppData(key) + " ";
    Carried.push_back(line);
    return TPlaceApp::DbAdmin(Action, Obj, LogText);
  }
  std::uint8_t ObjectCount = 1;
  bool SelectDeleting = false;
  std::vector<std::string> Carried;
};

class TCbsWindow : public TWindowDouble {
public:
  TCbsWindow() {
    Pr->SetProjection(96, TMapCoordF{Y0 + 115, LapX}, 500, 0);
  }
  Ref<IMapProjection> GetProjection() override { return Pr; }
  Ref<TMapProjection> Pr = MakeRef<TMapProjection>(800, 600);
};

// Records the lines and points drawn on it with the pen of the moment.
class TCbsCanvas : public TMapCanvasOutline {
public:
  TCbsCanvas() : TMapCanvasOutline(800, 600) {}
  void DrawLines(const TLines& Lines) override {
    Drawn.push_back("lines " + std::to_string(Lines.size()) + " pen " + std::to_string(GetPen()->Color()) + " " +
                    AppDataFloatText(GetPen()->Width().Size));
    TMapCanvasOutline::DrawLines(Lines);
  }
  void DrawPoints(const TDynCoordFArray& Points, TARGB Color, TPointType, TPointSize, int, int) override {
    Drawn.push_back("points " + std::to_string(Points.size()) + " " + std::to_string(Color));
  }
  std::vector<std::string> Drawn;
};

// Runs Answer on the dialog of class D as soon as it is shown modally.
template <class D>
void AnswerDialog(std::function<void(D&)> Answer) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, Answer] {
    auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    Answer(*d);
  });
  timer->start();
}

class LayerCreateByStn : public LayerPlace {
protected:
  void SetUp() override {
    LayerPlace::SetUp();
    Layers->Layer = Layer;
    Reg->LayerMgr = Layers;
    Reg->Gui->Windows.Win = MakeRef<TCbsWindow>();
    CbsApp = MakeRef<TCbsApp>(Layer->NewAppEnv());
    App = CbsApp;
    Layer->SetApp(CbsApp);
    Layer->GrfCfg()->GetFileCfg(0)->SetActiveKind(2);
    RegisterCreateByStnMode(*Reg->Dispatcher);
    Layer->CreationByStn();
    Mode = QueryInterface<TOMCreateByStn>(Reg->Dispatcher->GetRunningMode(omCreateByStn));
    ASSERT_TRUE(Mode);
  }
  // The mode started again for the active kind given.
  void Restart(std::uint8_t Kind) {
    Reg->Dispatcher->ModeDeactivate(omCreateByStn);
    Layer->GrfCfg()->GetFileCfg(0)->SetActiveKind(Kind);
    Layer->CreationByStn();
    Mode = QueryInterface<TOMCreateByStn>(Reg->Dispatcher->GetRunningMode(omCreateByStn));
    ASSERT_TRUE(Mode);
  }
  void ClickAt(const TMapCoordF& At) {
    Reg->Dispatcher->PointingDeviceMove(Reg->Gui->Windows.Win.get(), At, 0);
    Reg->Dispatcher->PointingDeviceDown(Reg->Gui->Windows.Win.get(), At, mbLeft, 0);
    Reg->Dispatcher->PointingDeviceUp(Reg->Gui->Windows.Win.get(), At, mbLeft, 0);
    Reg->Dispatcher->PointingDeviceClick(Reg->Gui->Windows.Win.get(), At, mbLeft, 0);
  }
  void Click(int Crossing1) {
    const TMapCoordF at{Y0 + 90 + 10 * Crossing1 + 2.5, LapX + 0.5};
    // The dispatcher's entry points, as a map window calls them for a click.
    Reg->Dispatcher->PointingDeviceMove(Reg->Gui->Windows.Win.get(), at, 0);
    Reg->Dispatcher->PointingDeviceDown(Reg->Gui->Windows.Win.get(), at, mbLeft, 0);
    Reg->Dispatcher->PointingDeviceUp(Reg->Gui->Windows.Win.get(), at, mbLeft, 0);
    Reg->Dispatcher->PointingDeviceClick(Reg->Gui->Windows.Win.get(), at, mbLeft, 0);
  }
  // The laps that carry an object now ("1-2"), sorted.
  std::vector<std::string> Laps() {
    std::vector<std::string> out;
    for (const Ref<IGrfObject>& o : Stored())
      if (o->Number() > 3 || o->Store1() != 0) out.push_back(std::to_string(o->Store1()) + "-" + std::to_string(o->Store2()));
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<Ref<IGrfObject>> OfLap(int C1) {
    std::vector<Ref<IGrfObject>> out;
    for (const Ref<IGrfObject>& o : Stored())
      if (o->Store1() == C1) out.push_back(o);
    return out;
  }
  Ref<TCbsLayers> Layers = MakeRef<TCbsLayers>();
  Ref<TCbsApp> CbsApp;
  Ref<TOMCreateByStn> Mode;
};

TEST_F(LayerCreateByStn, EveryClickTogglesTheLapAndTheWholeStreetFollowsTheClickedLapOrFlipsEachLap) {
  // One lap: the object takes the lap's line vertex by vertex and its crossings in Store1/Store2.
  Click(2);
  ASSERT_EQ(Laps(), std::vector<std::string>{"2-3"});
  Ref<IGrfLine> made = QueryInterface<IGrfLine>(OfLap(2).at(0));
  ASSERT_TRUE(made);
  ASSERT_EQ(made->ElementCount(), 1);
  const TDynCoordFArray want = LapLine(2), got = made->GetElementCoords(0);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].Y, want[i].Y, 1e-6) << i;
    EXPECT_NEAR(got[i].X, want[i].X, 1e-6) << i;
  }
  ASSERT_EQ(CbsApp->Carried.size(), 1u);
  EXPECT_EQ(CbsApp->Carried[0],
            "StreetNumber=12 Crossing1=2 Crossing2=3 GID=1002 Locate.District=2 LastObject=True ObjectModified= ");
  EXPECT_EQ(Mode->DrawObj(), cbsaNone);

  struct TCase {
    const char* Name;
    bool AtOnce, Inversion;
    int Lap;
    std::vector<std::string> After;
  };
  const TCase cases[] = {
      // The street's missing laps only; the other street stays as it was.
      {"missing laps of the street", true, false, 1, {"1-2", "2-3", "3-4"}},
      // A click on an existing lap deletes the street's existing laps.
      {"existing laps of the street", true, false, 3, {}},
      {"single lap again", false, false, 2, {"2-3"}},
      // With inversion each lap of the street flips.
      {"inversion", true, true, 1, {"1-2", "3-4"}},
      {"inversion back", true, true, 3, {"2-3"}},
      {"single lap deleted", false, false, 2, {}},
  };
  for (const TCase& c : cases) {
    Mode->SetStreetAtOnce(c.AtOnce);
    Mode->SetInversionStreetLaps(c.Inversion);
    Click(c.Lap);
    EXPECT_EQ(Laps(), c.After) << c.Name;
  }
  // A miss only beeps.
  Reg->Dispatcher->PointingDeviceDown(Reg->Gui->Windows.Win.get(), TMapCoordF{Y0 + 500, LapX}, mbLeft, 0);
  EXPECT_EQ(Laps(), std::vector<std::string>{});
}

TEST_F(LayerCreateByStn, ASplitAtTheDistrictBorderGoesThroughTheSplitDialog) {
  CbsApp->ObjectCount = 2;
  Mode->SetSeparationType(TSeparationType::stDistrict);
  // A lap inside one district makes one object without a dialog.
  Click(1);
  ASSERT_EQ(Laps(), std::vector<std::string>{"1-2"});
  EXPECT_EQ(CbsApp->Carried.back().find("Locate.District=1 "), CbsApp->Carried.back().find("Locate.District=")) << CbsApp->Carried.back();

  using TAnswer = std::function<void(TfrmSeparationCBR&)>;
  auto tick = [](TfrmSeparationCBR& D, int Row) {
    D.trvSeparationCBR->setCurrentItem(D.trvSeparationCBR->topLevelItem(Row));
    QTest::keyClick(D.trvSeparationCBR, Qt::Key_Space);
  };
  auto ok = [](TfrmSeparationCBR& D) { QTest::mouseClick(D.btnOK, Qt::LeftButton); };
  struct TCase {
    const char* Name;
    TAnswer Answer;
    // The districts of the objects made, in order, and their element counts.
    std::vector<std::string> Made;
  };
  const TCase cases[] = {
      {"both areas as offered", ok, {"1:1", "2:1"}},
      {"one area unticked",
       [&](TfrmSeparationCBR& D) {
         tick(D, 0);
         ok(D);
       },
       {"1:1"}},
      {"the other area's element moved to the first",
       [&](TfrmSeparationCBR& D) {
         // The first row is the longer stretch; its area takes the other's element, which leaves
         // the other without elements and without its box.
         D.trvSeparationCBR->setCurrentItem(D.trvSeparationCBR->topLevelItem(0));
         D.trvOtherElements->topLevelItem(0)->setSelected(true);
         QTest::mouseClick(D.sbtAddElement, Qt::LeftButton);
         EXPECT_FALSE(D.trvSeparationCBR->topLevelItem(1)->data(0, Qt::CheckStateRole).isValid());
         ok(D);
       },
       {"2:2"}},
      {"cancelled", [](TfrmSeparationCBR& D) { QTest::mouseClick(D.btnCancel, Qt::LeftButton); }, {}},
      {"nothing ticked is refused until cancelled",
       [&](TfrmSeparationCBR& D) {
         tick(D, 0);
         tick(D, 1);
         ok(D);
         EXPECT_TRUE(D.isVisible());
         QTest::mouseClick(D.btnCancel, Qt::LeftButton);
       },
       {}},
  };
  for (const TCase& c : cases) {
    CbsApp->Carried.clear();
    std::vector<std::string> captions;
    AnswerDialog<TfrmSeparationCBR>([&](TfrmSeparationCBR& D) {
      captions.push_back(D.windowTitle().toStdString());
      EXPECT_EQ(D.edtStreetLapName->text().toStdString(), "Lipová 2 - 3");
      EXPECT_EQ(D.trvSeparationCBR->topLevelItemCount(), 2);
      c.Answer(D);
    });
    Click(2);
    EXPECT_EQ(captions, std::vector<std::string>{"Rozdělení úseku podle městských částí"}) << c.Name;
    std::vector<std::string> made;
    for (const Ref<IGrfObject>& o : OfLap(2)) {
      Ref<IGrfLine> l = QueryInterface<IGrfLine>(o);
      const TMapCoordF first = l->GetElementCoords(0).front();
      made.push_back(std::to_string(first.Y < BorderY - 1e-6 ? 1 : 2) + ":" + std::to_string(l->ElementCount()));
    }
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, c.Made) << c.Name;
    ASSERT_EQ(CbsApp->Carried.size(), c.Made.size()) << c.Name;
    for (const std::string& line : CbsApp->Carried) {
      // Each object carries its district's number; a changed split is marked.
      EXPECT_NE(line.find("Crossing1=2 Crossing2=3 "), std::string::npos) << line;
      if (std::string(c.Name).find("moved") != std::string::npos) {
        EXPECT_NE(line.find("ObjectModified=True"), std::string::npos) << line;
      }
    }
    if (c.Made.size() == 2) {
      EXPECT_NE(CbsApp->Carried[0].find("LastObject=False"), std::string::npos) << CbsApp->Carried[0];
      EXPECT_NE(CbsApp->Carried[1].find("LastObject=True"), std::string::npos) << CbsApp->Carried[1];
    }
    // Take the lap back for the next case.
    if (!OfLap(2).empty()) Click(2);
    ASSERT_TRUE(OfLap(2).empty()) << c.Name;
  }
  // The stretches of the lap together are its line: cut at the border, nothing lost.
  AnswerDialog<TfrmSeparationCBR>([&](TfrmSeparationCBR& D) { ok(D); });
  Click(2);
  double length = 0;
  for (const Ref<IGrfObject>& o : OfLap(2)) length += PolylineLength(QueryInterface<IGrfLine>(o)->GetElementCoords(0));
  EXPECT_NEAR(length, PolylineLength(LapLine(2)), 1e-6);
}

TEST_F(LayerCreateByStn, TheDeletionChoiceDeletesOnlyTheTickedObjects) {
  CbsApp->SelectDeleting = true;
  Mode->SetStreetAtOnce(true);
  using TAnswer = std::function<void(TfrmSelectDeletingCBS&)>;
  auto ok = [](TfrmSelectDeletingCBS& D) { QTest::mouseClick(D.btnOK, Qt::LeftButton); };
  struct TCase {
    const char* Name;
    TAnswer Answer;
    std::size_t Left;
  };
  const TCase cases[] = {
      {"all ticked", ok, 0},
      {"the first unticked",
       [&](TfrmSelectDeletingCBS& D) {
         D.trvDeleting->setCurrentItem(D.trvDeleting->topLevelItem(0));
         QTest::keyClick(D.trvDeleting, Qt::Key_Space);
         EXPECT_EQ(D.Header->State(), Qt::Checked);
         ok(D);
       },
       1},
      {"all unticked by the header: an empty list deletes nothing",
       [&](TfrmSelectDeletingCBS& D) {
         QTest::mouseClick(D.Header->viewport(), Qt::LeftButton, {}, D.Header->BoxRect().center());
         EXPECT_TRUE(D.Ticked().empty());
         EXPECT_EQ(D.Header->State(), Qt::Unchecked);
         ok(D);
       },
       3},
      {"cancelled", [](TfrmSelectDeletingCBS& D) { QTest::mouseClick(D.btnCancel, Qt::LeftButton); }, 3},
  };
  for (const TCase& c : cases) {
    if (Laps().empty()) Click(1);
    ASSERT_EQ(Laps(), (std::vector<std::string>{"1-2", "2-3", "3-4"})) << c.Name;
    std::vector<std::string> rows;
    std::vector<TGrfIdt> ticked;
    AnswerDialog<TfrmSelectDeletingCBS>([&](TfrmSelectDeletingCBS& D) {
      for (int i = 0; i < D.trvDeleting->topLevelItemCount(); ++i) rows.push_back(D.trvDeleting->topLevelItem(i)->text(0).toStdString());
      c.Answer(D);
      ticked = D.Ticked();
    });
    Click(1);
    // One row per object found, named by the layer.
    ASSERT_EQ(rows.size(), 3u) << c.Name;
    EXPECT_EQ(rows[0].rfind("objekt ", 0), 0u) << rows[0];
    EXPECT_EQ(Laps().size(), c.Left) << c.Name;
    // What is left is exactly what the user unticked (or everything after a cancel).
    for (const Ref<IGrfObject>& o : Stored()) {
      if (o->Store1() != 0) {
        EXPECT_TRUE(std::find(ticked.begin(), ticked.end(), o->Idt()) == ticked.end() || c.Left == 3) << c.Name;
      }
    }
    // Take what is left back without the choice.
    CbsApp->SelectDeleting = false;
    if (!Laps().empty()) Click(1);
    CbsApp->SelectDeleting = true;
  }
}

TEST_F(LayerCreateByStn, APointTemplateTogglesTheObjectOnTheClickedCrossing) {
  Restart(1);
  const TMapCoordF crossing3{Y0 + 120, LapX};
  ClickAt(TMapCoordF{crossing3.Y + 0.2, crossing3.X});
  EXPECT_EQ(Reg->Dispatcher->Hint(), "vybrat křižovatku uliční sítě");
  std::vector<Ref<IGrfObject>> points;
  for (const Ref<IGrfObject>& o : Stored())
    if (o->Kind() == 1) points.push_back(o);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0]->Store1(), 0);
  EXPECT_EQ(points[0]->Store2(), 3);
  EXPECT_NEAR(points[0]->Origin().Y, crossing3.Y, 1e-6);
  EXPECT_NEAR(points[0]->Origin().X, crossing3.X, 1e-6);
  ASSERT_EQ(CbsApp->Carried.size(), 1u);
  EXPECT_EQ(CbsApp->Carried[0], "StreetNumber=12 Crossing1=0 Crossing2=3 GID=0 Locate.District=2 LastObject=True ObjectModified= ");
  // Again on the crossing: deleted; beside every crossing: nothing.
  ClickAt(crossing3);
  ClickAt(TMapCoordF{crossing3.Y + 5, crossing3.X});
  for (const Ref<IGrfObject>& o : Stored()) EXPECT_NE(o->Kind(), 1);
}

TEST_F(LayerCreateByStn, TheWholeStreetMarksItsLastObjectShowsEachAndStopsWhenTheApplicationAborts) {
  Mode->SetStreetAtOnce(true);
  TCreateByStnInsertObject store = Mode->GetOnDatabaseCreation();
  std::vector<std::string> seen;
  std::vector<std::string> painted;
  int abortAt = -1;
  Mode->PutOnDatabaseCreation([&, store](const Ref<IGrfObject>& O, std::string& Text) {
    // While an object is being stored the mode shows it with its elements and their vertices.
    auto mc = MakeRef<TCbsCanvas>();
    mc->Projection()->SetProjection(Reg->Gui->Windows.Win->GetProjection());
    Reg->Dispatcher->WindowPaint(Reg->Gui->Windows.Win.get(), mc);
    painted.insert(painted.end(), mc->Drawn.begin(), mc->Drawn.end());
    seen.push_back(O->GetAppData("Crossing1") + " " + O->GetAppData("LastObject") + (Mode->GetPermitSaveToAll() ? " all" : ""));
    if (static_cast<int>(seen.size()) == abortAt) O->SetAppData("Aborted", "True");
    return store(O, Text);
  });
  Click(2);
  EXPECT_EQ(seen, (std::vector<std::string>{"2 False all", "1 False all", "3 True"}));
  EXPECT_EQ(Laps(), (std::vector<std::string>{"1-2", "2-3", "3-4"}));
  ASSERT_FALSE(painted.empty());
  EXPECT_EQ(painted[0], "lines 1 pen " + std::to_string(0xFF0000FFu) + " 0.6");
  EXPECT_EQ(painted[1], "points 3 " + std::to_string(0xFFFF0000u));
  EXPECT_EQ(Mode->DrawObj(), cbsaNone);
  // Nothing is shown between the stores.
  auto idle = MakeRef<TCbsCanvas>();
  Reg->Dispatcher->WindowPaint(Reg->Gui->Windows.Win.get(), idle);
  EXPECT_TRUE(idle->Drawn.empty());

  // Deleted as a street, then made again with the application aborting after the first object.
  Click(2);
  ASSERT_TRUE(Laps().empty());
  seen.clear();
  abortAt = 1;
  Click(3);
  EXPECT_EQ(seen, std::vector<std::string>{"3 False all"});
  EXPECT_EQ(Laps(), std::vector<std::string>{"3-4"});
}

TEST_F(LayerCreateByStn, MoreAreasThanAllowedAreOfferedUntickedAndOkWaitsForAnAllowedChoice) {
  CbsApp->ObjectCount = 2;
  Layers->Districts->Borders = {Y0 + 113, Y0 + 117};
  Mode->SetSeparationType(TSeparationType::stDistrict);
  std::vector<std::string> steps;
  AnswerDialog<TfrmSeparationCBR>([&](TfrmSeparationCBR& D) {
    QTreeWidget* t = D.trvSeparationCBR;
    ASSERT_EQ(t->topLevelItemCount(), 3);
    auto ticks = [&] {
      std::string out;
      for (int i = 0; i < 3; ++i) out += t->topLevelItem(i)->checkState(0) == Qt::Checked ? "x" : "-";
      return out;
    };
    steps.push_back(ticks());
    QTest::mouseClick(D.btnOK, Qt::LeftButton);
    steps.push_back(D.isVisible() ? "open" : "closed");
    for (int i = 0; i < 3; ++i) {
      t->setCurrentItem(t->topLevelItem(i));
      QTest::keyClick(t, Qt::Key_Space);
    }
    steps.push_back(ticks());
    QTest::mouseClick(D.btnOK, Qt::LeftButton);
    steps.push_back(D.isVisible() ? "open" : "closed");
    t->setCurrentItem(t->topLevelItem(2));
    QTest::keyClick(t, Qt::Key_Space);
    steps.push_back(ticks());
    QTest::mouseClick(D.btnOK, Qt::LeftButton);
  });
  Click(2);
  EXPECT_EQ(steps, (std::vector<std::string>{"---", "open", "xxx", "open", "xx-"}));
  EXPECT_EQ(OfLap(2).size(), 2u);
}

TEST_F(LayerCreateByStn, TheSplitKeepsTheTreesOrderAndAnElementGoesBackToItsHomeArea) {
  // The user's own store keeps the dialog's placement and columns.
  SetRegistryCfgStorage(MakeRef<TMemCfgStorage>());
  struct TDropStore {
    ~TDropStore() { SetRegistryCfgStorage(nullptr); }
  } dropStore;
  CbsApp->ObjectCount = 2;
  Mode->SetSeparationType(TSeparationType::stDistrict);
  auto districtsStored = [&] {
    std::string out;
    for (const std::string& line : CbsApp->Carried) {
      const std::size_t at = line.find("Locate.District=");
      out += line.substr(at + 16, 1);
    }
    return out;
  };
  struct TCase {
    const char* Name;
    std::function<void(TfrmSeparationCBR&)> Answer;
    std::string Stored;
  };
  const TCase cases[] = {
      // Longest first as offered: Sever (2) before Střed (1).
      {"as offered",
       [](TfrmSeparationCBR& D) {
         // A column widened by the user stays so for the next lap.
         D.trvSeparationCBR->setColumnWidth(0, 201);
         QTest::mouseClick(D.btnOK, Qt::LeftButton);
       },
       "21"},
      {"the sort column's header reverses the order",
       [](TfrmSeparationCBR& D) {
         EXPECT_EQ(D.trvSeparationCBR->columnWidth(0), 201);
         QHeaderView* h = D.trvSeparationCBR->header();
         QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 10, h->height() / 2));
         EXPECT_EQ(h->sortIndicatorOrder(), Qt::AscendingOrder);
         QTest::mouseClick(D.btnOK, Qt::LeftButton);
       },
       "12"},
      {"another column keeps the direction",
       [](TfrmSeparationCBR& D) {
         // By name, descending as the lengths were: Střed before Sever.
         QHeaderView* h = D.trvSeparationCBR->header();
         QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(0) + 10, h->height() / 2));
         EXPECT_EQ(h->sortIndicatorSection(), 0);
         EXPECT_EQ(h->sortIndicatorOrder(), Qt::DescendingOrder);
         QTest::mouseClick(D.btnOK, Qt::LeftButton);
       },
       "12"},
      {"an element moved and moved back",
       [](TfrmSeparationCBR& D) {
         QTreeWidget* t = D.trvSeparationCBR;
         t->setCurrentItem(t->topLevelItem(0));
         D.trvOtherElements->topLevelItem(0)->setSelected(true);
         QTest::mouseClick(D.sbtAddElement, Qt::LeftButton);
         ASSERT_EQ(D.trvSelectedElements->topLevelItemCount(), 2);
         EXPECT_FALSE(t->topLevelItem(1)->data(0, Qt::CheckStateRole).isValid());
         // The focused area's own element cannot leave it; the moved one can go home.
         D.trvSelectedElements->clearSelection();
         D.trvSelectedElements->topLevelItem(0)->setSelected(true);
         EXPECT_FALSE(D.sbtRemoveElement->isEnabled());
         D.trvSelectedElements->clearSelection();
         D.trvSelectedElements->topLevelItem(1)->setSelected(true);
         ASSERT_TRUE(D.sbtRemoveElement->isEnabled());
         QTest::mouseClick(D.sbtRemoveElement, Qt::LeftButton);
         EXPECT_EQ(D.trvSelectedElements->topLevelItemCount(), 1);
         // Back home the area has its box again, unticked.
         ASSERT_TRUE(t->topLevelItem(1)->data(0, Qt::CheckStateRole).isValid());
         EXPECT_EQ(t->topLevelItem(1)->checkState(0), Qt::Unchecked);
         QTest::mouseClick(D.btnOK, Qt::LeftButton);
       },
       "2"},
  };
  for (const TCase& c : cases) {
    CbsApp->Carried.clear();
    AnswerDialog<TfrmSeparationCBR>(c.Answer);
    Click(2);
    EXPECT_EQ(districtsStored(), c.Stored) << c.Name;
    if (!OfLap(2).empty()) Click(2);
    ASSERT_TRUE(OfLap(2).empty()) << c.Name;
  }
}

TEST_F(LayerCreateByStn, ALapWhoseLineIsNotFoundMakesNoObject) {
  Layers->Streets->NoLine = 2;
  Click(2);
  EXPECT_TRUE(CbsApp->Carried.empty());
  EXPECT_TRUE(Laps().empty());
  // The street's other laps are made as a whole street takes them.
  Mode->SetStreetAtOnce(true);
  Click(2);
  EXPECT_EQ(Laps(), (std::vector<std::string>{"1-2", "3-4"}));
}

TEST(CreateByStnStatements, TheWorkTableEntersAsAQuotedIdentifier) {
  const TGrfIdt idt = TGrfIdt::Make(2, 7, 3, 0);
  struct TCase {
    std::string Table, Quoted;
  } cases[] = {{"Park", "\"Park\""}, {"Pa'rk", "\"Pa'rk\""}, {"Pa\"rk", "\"Pa\"\"rk\""}, {"a'\"; DROP", "\"a'\"\"; DROP\""}};
  for (const TCase& c : cases) {
    EXPECT_EQ(CreateByStnStateQuery(c.Table, {2, 3}, idt),
              "SELECT * FROM " + c.Quoted +
                  " WHERE (Store1 = 2) AND (Store2 = 3) AND (Kind = 2) AND (Level = 7) AND (Specif = 3)")
        << c.Table;
    EXPECT_EQ(CreateByStnDeleteQuery(c.Table, {{1, 2}, {0, 5}}, idt),
              "SELECT Kind, Level, Specif, Number FROM " + c.Quoted +
                  " WHERE ((Store1 = 1) AND (Store2 = 2) AND (Kind = 2) AND (Level = 7) AND (Specif = 3)) OR "
                  "((Store1 = 0) AND (Store2 = 5) AND (Kind = 2) AND (Level = 7) AND (Specif = 3))")
        << c.Table;
  }
  EXPECT_EQ(CreateByStnDeleteQuery("Park", {}, idt), "");
}

}  // namespace
}  // namespace korvi::placetest
