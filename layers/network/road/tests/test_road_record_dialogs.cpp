// The record dialogs of the road network over a network written by the fixture builder: the
// junction's character check, view mode, the sheets of shoulders, street laps and road laps, and
// an edit made in the dialog the layer opens, kept in the table and the object, or not written
// without the edit right.

#include <gtest/gtest.h>

#include <QApplication>

#include <cmath>
#include <map>
#include <sstream>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/network/road/Ed_RdnRecords.h"
#include "layers/network/road/R_RdnFixture.h"
#include "layers/network/road/S_LayerRdn.h"
#include "ui/R_Msg.h"
#include "ui/tests/UiTestUtils.h"

namespace korvi {
namespace roaddlgtest {

constexpr double Y0 = 700000, X0 = 1000000;

std::string Pt(double dy, double dx) {
  std::ostringstream s;
  s.precision(12);
  s << Y0 + dy << ' ' << X0 + dx;
  return s.str();
}

// The junction dialog with its warnings caught.
class TCaughtJunctionDlg : public TJunctionDlg {
public:
  using TJunctionDlg::TJunctionDlg;
  using TJunctionDlg::OKBtnClick;
  std::vector<std::string> Warnings;

protected:
  void ShowWarning(const std::string& Text) override { Warnings.push_back(Text); }
};

class RoadRecordDialogs : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    Asc->Time = 46000.5;
    SysAdmin->User = 2;
    // Road "35" from junction 1 over 2 to 3, road "602" from 2 to 4, each lap 1 km.
    TRdnFixture n;
    n.Junctions = {{1, "POINT(" + Pt(0, 1000) + ")", jcUnicity, "35", ""},
                   {2, "POINT(" + Pt(1000, 1000) + ")", jcLevelCrossing, "35", "602"},
                   {3, "POINT(" + Pt(2000, 1000) + ")", jcUnicity, "35", ""},
                   {4, "POINT(" + Pt(1000, 2000) + ")", jcUnicity, "602", ""}};
    n.Laps = {{"35", {1, 2}, "LINESTRING(" + Pt(0, 1000) + ", " + Pt(1000, 1000) + ")", rcMotorWay1, 1},
              {"35", {2, 3}, "LINESTRING(" + Pt(1000, 1000) + ", " + Pt(2000, 1000) + ")", rcMotorWay1, 2},
              {"602", {2, 4}, "LINESTRING(" + Pt(1000, 1000) + ", " + Pt(1000, 2000) + ")", rcMotorWay3, 1}};
    std::string error;
    ASSERT_TRUE(n.Write("eng", "DATA", error)) << error;
    Layer = MakeRef<TLayerRdn>();
    Layer->SetDatabaseName("DATA");
    Layer->SetPileSession("eng");
    Layer->Activate();
  }
  void TearDown() override {
    if (Layer) Layer->Deactivate();
    Layer = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  // The next modal dialog of class T gets Action.
  template <class T>
  static void WhenShown(std::function<void(T*)> Action) {
    test::WhenModal([Action](QWidget* w) { Action(dynamic_cast<T*>(w)); }, 10000,
                    [](QWidget* w) { return dynamic_cast<T*>(w) != nullptr; });
  }
  Ref<TLayerRdn> Layer;
};

TEST_F(RoadRecordDialogs, AJunctionWithoutCharacterIsRefusedAndAnAcceptedOneIsStamped) {
  TJunctionRec rec = Layer->JunctionRec(2);
  rec.JunctionCharacter = jcUnknown;
  TCaughtJunctionDlg dlg(rec, true, Layer.get());
  EXPECT_EQ(dlg.NameEdi->text().toStdString(), "35 - 602");
  dlg.PageControl->setCurrentIndex(1);
  dlg.OKBtnClick();
  ASSERT_EQ(dlg.Warnings, std::vector<std::string>{"Charakter silničního uzlu musí být zadán!"});
  EXPECT_EQ(dlg.result(), QDialog::Rejected) << "the dialog stays open";
  EXPECT_EQ(dlg.PageControl->currentIndex(), 0) << "the main sheet is shown again";
  dlg.CharacterCmb->setCurrentIndex(jcFerry);
  dlg.CommentEdi->setPlainText(QString::fromUtf8("přívoz"));
  dlg.OKBtnClick();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.Rec().JunctionCharacter, jcFerry);
  EXPECT_EQ(dlg.Rec().Comment, "přívoz");
  EXPECT_EQ(dlg.Rec().History.UpdateUser, 2u);
  EXPECT_DOUBLE_EQ(dlg.Rec().History.UpdateTime, 46000.5);
}

TEST_F(RoadRecordDialogs, ViewModeHidesOKAndChangesNothing) {
  TCaughtJunctionDlg junction(Layer->JunctionRec(4), false, Layer.get());
  EXPECT_FALSE(junction.OKBtn->isVisibleTo(&junction));
  EXPECT_FALSE(junction.CharacterCmb->isEnabled());
  EXPECT_TRUE(junction.CommentEdi->isReadOnly());
  junction.OKBtnClick();
  EXPECT_NE(junction.result(), QDialog::Accepted);
  TRoadLapDlg lap(Layer->RoadlapRec(TRoadLap{1, 2}), false, Layer.get());
  EXPECT_FALSE(lap.OKBtn->isVisibleTo(&lap));
  EXPECT_TRUE(lap.CommentEdi->isReadOnly());
  for (QLineEdit* e : lap.findChildren<QLineEdit*>()) EXPECT_TRUE(e->isReadOnly()) << e->objectName().toStdString();
}

TEST_F(RoadRecordDialogs, SheetsListShouldersStreetLapsAndRoadLaps) {
  // The shoulders of junction 2: the laps leaving it, then the one ending there.
  const std::string shoulders = RdnShoulderLines(Layer.get(), 2);
  EXPECT_EQ(shoulders.rfind("Ramena křižovatky: ", 0), 0u) << shoulders;
  for (const char* line : {"\n  35 (2 - 3)", "\n  602 (2 - 4)", "\n  35 (1 - 2)"})
    EXPECT_NE(shoulders.find(line), std::string::npos) << line << " in " << shoulders;
  EXPECT_EQ(RdnShoulderLines(Layer.get(), 1), "Ramena křižovatky: \n  35 (1 - 2)");

  // Without the street network the road lap's sheet says so and nothing else.
  EXPECT_EQ(RdnStreetLapLines(TRoadLap{1, 2}), "Vrstva uliční sítě nenalezena!");

  // The road's laps in their order with their lengths; the short names carry no roads.
  TRoadDlg road(Layer->RoadRec("35"), true, Layer.get());
  road.PageControl->setCurrentWidget(road.LapsEdi);
  const std::string laps = road.LapsEdi->toPlainText().toStdString();
  const TRoadLapRec first = Layer->RoadlapRec(TRoadLap{1, 2});
  const std::string firstLine = "Úseky: \n1 - 2 (" + FormatNumber(std::round(first.Length), 3, false) + " m)" +
                                (first.StatInclude ? " stan" : "") + "\n    " + Layer->RoadlapName(TRoadLap{1, 2}, false);
  EXPECT_EQ(laps.rfind(firstLine, 0), 0u) << laps;
  EXPECT_LT(laps.find("\n2 - 3 ("), laps.find("\n\nDélka staničení: ")) << laps;
  EXPECT_NE(laps.find("Celková délka: " + FormatNumber(std::round(Layer->RoadLength("35", rlTotal)), 3, false) + " m"),
            std::string::npos)
      << laps;
  EXPECT_EQ(laps.find("602"), std::string::npos) << "another road's lap: " << laps;
}

// The map's area layers as the dialogs' sheet "Umístění" asks them.
class TAreas : public virtual ILayerArea, public virtual TInterfacedObject {
public:
  std::int32_t Locate(const Ref<IGrfObject>& Obj, double Share) override {
    Located.push_back(Obj ? Obj->Origin() : TMapCoordF{});
    Shares.push_back(Share);
    return Found;
  }
  TIntersections LineIntersection(const TLines& Lines) override {
    Given = Lines;
    return Parts;
  }
  std::string GetName(std::int32_t Number, const std::string& Default) override {
    const auto it = Names.find(Number);
    return it == Names.end() ? Default : it->second;
  }
  std::map<std::int32_t, std::string> Names;
  TIntersections Parts;
  std::int32_t Found = 0;
  TLines Given;
  std::vector<TMapCoordF> Located;
  std::vector<double> Shares;
};

template <class TDlg>
class TPlaced : public TDlg {
public:
  using TDlg::TDlg;
  TNetAreaLayers Areas;

protected:
  TNetAreaLayers AreaLayers() override { return Areas; }
};

TEST_F(RoadRecordDialogs, PlaceSheetsLocateTheDrawingOfTheRecordInTheAreaLayers) {
  Ref<TAreas> districts = MakeRef<TAreas>(), cadasters = MakeRef<TAreas>();
  districts->Names = {{1, "Staré Město"}, {2, "Nové Město"}};
  districts->Parts = {{1, 400.004, {}}, {2, 599.996, {}}};
  districts->Found = 2;
  cadasters->Found = 0;

  // The lap 1 - 2: its line from the road layer's drawing, the areas longest first, the sheet
  // between the laps and the comment.
  TPlaced<TRoadLapDlg> lap(Layer->RoadlapRec(TRoadLap{1, 2}), true, Layer.get());
  lap.Areas = {districts, cadasters, nullptr};
  EXPECT_EQ(lap.PageControl->indexOf(lap.IntersectionsEdi), lap.PageControl->indexOf(lap.LapsEdi) + 1);
  EXPECT_EQ(lap.PageControl->tabText(lap.PageControl->indexOf(lap.IntersectionsEdi)).toStdString(), "Umístění");
  lap.PageControl->setCurrentWidget(lap.IntersectionsEdi);
  EXPECT_EQ(lap.IntersectionsEdi->toPlainText().toStdString(),
            "Městské části:\n  Nové Město - 600 m\n  Staré Město - 400 m\n\nKatastry:\n\n");
  ASSERT_EQ(districts->Given.size(), 1u);
  ASSERT_FALSE(districts->Given[0].empty());
  EXPECT_NEAR(districts->Given[0].front().Y, Y0, 1e-3);
  EXPECT_NEAR(districts->Given[0].back().Y, Y0 + 1000, 1e-3);

  // The junction 2: a point located whole, its district named, the cadastre that misses it left out.
  TPlaced<TJunctionDlg> junction(Layer->JunctionRec(2), true, Layer.get());
  junction.Areas = {districts, cadasters, nullptr};
  junction.PageControl->setCurrentWidget(junction.IntersectionsEdi);
  EXPECT_EQ(junction.IntersectionsEdi->toPlainText().toStdString(), "Městská část:\n  Nové Město\n\n");
  ASSERT_EQ(districts->Located.size(), 1u);
  EXPECT_NEAR(districts->Located[0].Y, Y0 + 1000, 1e-3);
  EXPECT_NEAR(districts->Located[0].X, X0 + 1000, 1e-3);
  EXPECT_EQ(districts->Shares, std::vector<double>{0.5});

  // The road 35 assembled from its two laps.
  TPlaced<TRoadDlg> road(Layer->RoadRec("35"), true, Layer.get());
  road.Areas = {districts, nullptr, nullptr};
  road.PageControl->setCurrentWidget(road.IntersectionsEdi);
  EXPECT_EQ(road.IntersectionsEdi->toPlainText().toStdString(),
            "Městské části:\n  Nové Město - 600 m\n  Staré Město - 400 m\n\n");
  double along = 0;
  for (const TDynCoordFArray& l : districts->Given)
    for (std::size_t i = 1; i < l.size(); ++i) along += std::hypot(l[i].Y - l[i - 1].Y, l[i].X - l[i - 1].X);
  EXPECT_NEAR(along, 2000, 1e-3) << "the road's lines are its two laps";

  // Records without a drawing: their error lines.
  TJunctionRec nowhere = Layer->JunctionRec(2);
  nowhere.JunctionNumber = 99;
  TPlaced<TJunctionDlg> lost(nowhere, false, Layer.get());
  lost.Areas = {districts, cadasters, nullptr};
  lost.PageControl->setCurrentWidget(lost.IntersectionsEdi);
  EXPECT_EQ(lost.IntersectionsEdi->toPlainText().toStdString(), "Chyba: Neexistuje objekt křižovatky uliční sítě!");
  TRoadLapRec lostLap = Layer->RoadlapRec(TRoadLap{1, 2});
  lostLap.RoadLap = TRoadLap{7, 8};
  TPlaced<TRoadLapDlg> lostLapDlg(lostLap, false, Layer.get());
  lostLapDlg.PageControl->setCurrentWidget(lostLapDlg.IntersectionsEdi);
  EXPECT_EQ(lostLapDlg.IntersectionsEdi->toPlainText().toStdString(), "Chyba: Neexistuje objekt úseku silniční sítě!");
  TRoadRec lostRoad = Layer->RoadRec("35");
  lostRoad.RoadNumber = "999";
  TPlaced<TRoadDlg> lostRoadDlg(lostRoad, false, Layer.get());
  lostRoadDlg.PageControl->setCurrentWidget(lostRoadDlg.IntersectionsEdi);
  EXPECT_EQ(lostRoadDlg.IntersectionsEdi->toPlainText().toStdString(), "Grafický polis nenalezen!");
}

TEST_F(RoadRecordDialogs, ARoadLapShowsItsRoadClassAndExits) {
  TRoadLapRec rec = Layer->RoadlapRec(TRoadLap{2, 4});
  rec.Inter = {3, 0, -1, 12};
  rec.RoadChar = "A";
  rec.RoadDirection = 1;
  TRoadLapDlg dlg(rec, true, Layer.get());
  EXPECT_EQ(dlg.NumberEdi->text().toStdString(), "2 • 4");
  EXPECT_EQ(dlg.NameEdi->text().toStdString(), Layer->RoadlapName(TRoadLap{2, 4}, true));
  EXPECT_EQ(dlg.RoadEdi->text().toStdString(), "602 A směr směr tam");
  EXPECT_EQ(dlg.ClassEdi->text().toStdString(), RoadClassCaption(rcMotorWay3));
  EXPECT_EQ(dlg.InterEdi->text().toStdString(), "E3, E12");
}

TEST_F(RoadRecordDialogs, AnEditInTheLayersDialogIsKeptOnlyWithTheRight) {
  // Confirmed in the dialog the layer opens: the comment reaches the table, the history is stamped.
  WhenShown<TRoadLapDlg>([](TRoadLapDlg* d) {
    d->CommentEdi->setPlainText(QString::fromUtf8("opraveno v dialogu"));
    d->OKBtn->click();
  });
  Layer->EditRoadLap(TRoadLap{2, 3}, true);
  TRoadLapRec kept = Layer->RoadlapRec(TRoadLap{2, 3});
  EXPECT_EQ(kept.Comment, "opraveno v dialogu");
  EXPECT_EQ(kept.History.UpdateUser, 2u);

  // The same road's record through its dialog.
  WhenShown<TRoadDlg>([](TRoadDlg* d) {
    d->CommentEdi->setPlainText(QString::fromUtf8("silnice"));
    d->OKBtn->click();
  });
  Layer->EditRoad("35", true);
  EXPECT_EQ(Layer->RoadRec("35").Comment, "silnice");

  // Without the edit right the dialog only shows the record: no OK, nothing written.
  SysAdmin->RightsMgr->AllowAll = false;
  bool okShown = true;
  WhenShown<TRoadLapDlg>([&](TRoadLapDlg* d) {
    okShown = d->OKBtn->isVisible();
    d->CommentEdi->setPlainText(QString::fromUtf8("nesmí se zapsat"));
    d->OKBtn->click();
    d->CancelBtn->click();
  });
  Layer->EditRoadLap(TRoadLap{2, 3}, true);
  EXPECT_FALSE(okShown);
  EXPECT_EQ(Layer->RoadlapRec(TRoadLap{2, 3}).Comment, "opraveno v dialogu");

  // With the right but module 29 off, the same.
  SysAdmin->RightsMgr->AllowAll = true;
  Asc->DisabledModules[RdnModuleRdnEdit] = true;
  WhenShown<TJunctionDlg>([](TJunctionDlg* d) {
    d->CharacterCmb->setCurrentIndex(jcFerry);
    d->OKBtn->click();
    d->CancelBtn->click();
  });
  Layer->EditJunction(4, true);
  EXPECT_EQ(Layer->JunctionRec(4).JunctionCharacter, jcUnicity);
}

}  // namespace roaddlgtest
}  // namespace korvi
