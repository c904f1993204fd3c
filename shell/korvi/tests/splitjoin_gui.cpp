// Split and join of greenery objects in the running program, offscreen, with real mouse and key
// events: a lawn with its record selected by a click, "Rozdělit objekt na více dílů" from the
// object tools starting the area mode with the knife, a cut dragged across it and Enter: two lawns
// with a record each, whose areas are those of their own geometry; then both selected (a click
// and a Shift click), "Sloučit objekty", Enter: one lawn again, the second's record gone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>

#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_T_Db.h"
#include "layers/grf/I_SelectFile.h"
#include "modes/edit/O_EditArea.h"
#include "modes/edit/Tb_ObjectTools.h"
#include "objects/T_ObjArea.h"
#include "shell/korvi/tests/SittingKit.h"

namespace korvi {
namespace {

using namespace sittingtest;

constexpr std::uint16_t Lawn = 80;

class SplitJoinInProgram : public TSitting {
protected:
  void SetUp() override {
    TSitting::SetUp();
    if (HasFatalFailure()) return;
    // A greenery area to the north and a lawn of 20 m x 40 m, each with its record.
    Area = AreaObj(10, 1, Box(100, -50, 100, 100));
    First = AreaObj(Lawn, 1, Box(-10, -20, 20, 40));
    WriteFixtures({{10, "Oblast"}, {Lawn, "Trávník"}}, {Area, First});
    if (HasFatalFailure()) return;
    ShowMap();
    View(250);
    WriteRecord(Area, 1200);
    WriteRecord(First, 800);
  }
  void TearDown() override {
    Area = nullptr;
    First = nullptr;
    TSitting::TearDown();
  }
  void WriteRecord(const Ref<IGrfObject>& O, double Vymera) {
    Ref<IDbFile> db = Layer->AppEx()->PrimaryWorkDatabase(O->Level(), true, false);
    ASSERT_TRUE(db) << O->Level();
    std::vector<std::uint8_t> rec(db->RecordSize(), 0);
    db->RecordNull(rec.data());
    SetDbRecIdt(rec.data(), O->Idt());
    if (O->Level() == Lawn) {
      KorviSetRecDouble(rec.data(), Lawn, "Vymera", Vymera);
      KorviSetRecDouble(rec.data(), Lawn, "Svaz1", Vymera);
    }
    ASSERT_TRUE(db->Write(rec.data())) << GrfIdtText(O->Idt());
  }
  // The lawns of the file: each object's area and whether its record is there, with its "Vymera".
  struct TStoredLawn {
    TGrfIdt Idt;
    double Area = 0;
    bool Record = false;
    double Vymera = 0;
  };
  std::vector<TStoredLawn> Lawns() {
    std::vector<TStoredLawn> out;
    Ref<IGrfFile> f = Layer->ActiveFile(false);
    if (!f) return out;
    Ref<IDbFile> db = Layer->AppEx()->PrimaryWorkDatabase(Lawn, false, false);
    for (std::int32_t n = 1; n <= 10; ++n) {
      const TGrfIdt idt = TGrfIdt::Make(3, Lawn, 0, n);
      Ref<IGrfObject> o = f->ObjectReadGrf(idt);
      if (!o) continue;
      TStoredLawn l{idt, o->AreaSize()};
      if (db) {
        std::vector<std::uint8_t> rec(db->RecordSize(), 0);
        l.Record = db->Read(idt, rec.data(), false);
        if (l.Record) l.Vymera = KorviRecDouble(rec.data(), Lawn, "Vymera");
      }
      out.push_back(l);
    }
    return out;
  }
  // An object action as the user starts it: its entry in the main menu's object actions, the
  // menu opened and the entry clicked.
  void Run(TDBAction Action) {
    auto* tools = dynamic_cast<TTbObjectTool*>(Gui->FindToolBar(TTbObjectTool::StaticClassName));
    ASSERT_NE(tools, nullptr);
    Gui->UpdateControls();
    QAction* a = tools->DbAction(Action);
    ASSERT_NE(a, nullptr) << DbActionDef(Action).Name;
    ASSERT_TRUE(programtest::RunUntil([&] { Gui->UpdateControls(); return a->isEnabled(); }))
        << DbActionDef(Action).Name << " stays disabled";
    QMenu* menu = Gui->MainMenu("ObjectActionsMnu");
    ASSERT_NE(menu, nullptr);
    menu->popup(Main->mapToGlobal(QPoint(100, 60)));
    ASSERT_TRUE(programtest::RunUntil([&] { return menu->isVisible(); }));
    ASSERT_TRUE(menu->actions().contains(a)) << DbActionDef(Action).Name << " is not in the menu";
    ASSERT_TRUE(a->isVisible()) << DbActionDef(Action).Name;
    EXPECT_EQ(a->text().toStdString(), DbActionDef(Action).Caption);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    QApplication::processEvents();
  }
  Ref<TOMEditArea> AreaMode() { return QueryInterface<TOMEditArea>(Omd->GetRunningMode(omEditArea)); }

  Ref<IGrfObject> Area, First;
};

TEST_F(SplitJoinInProgram, ALawnSplitByACutAndJoinedAgainKeepsItsRecordsAndAreas) {
  TBoxAnswers boxes({TBoxAnswers::TRule{"Automaticky sloučit a redukovat", {"Ne"}}});
  SelectMode();
  // The lawn selected by a click inside it.
  Click(Map, At({CY + 5, CX - 15}));
  ASSERT_EQ(Layer->SelectFile()->Count(), 1) << boxes.SeenText();

  Run(dbaApp1);
  ASSERT_EQ(Omd->ActiveMode(), omEditArea) << boxes.SeenText() << OpenDialogs();
  EXPECT_EQ(Omd->ActiveAction(), dbaApp1);
  Ref<TOMEditArea> mode = AreaMode();
  ASSERT_TRUE(mode);
  ASSERT_EQ(mode->FetchMode(), eamCut) << "the split does not start with the knife";
  // The ring made current by a click on its edge, then the cut dragged from edge to edge 10 m from
  // its west side.
  Click(Map, At({CY - 10, CX}));
  Drag(Map, At({CY - 10, CX - 10}), At({CY + 10, CX - 10}));
  ASSERT_EQ(mode->ElementCount(), 2) << mode->Hint();
  SavePicture("split.png");
  Key(Qt::Key_Return);
  ASSERT_TRUE(programtest::RunUntil([&] { return !Omd->GetIsRunning(omEditArea); }))
      << boxes.SeenText() << OpenDialogs();

  std::vector<TStoredLawn> lawns = Lawns();
  ASSERT_EQ(lawns.size(), 2u) << boxes.SeenText();
  double total = 0;
  for (const TStoredLawn& l : lawns) {
    SCOPED_TRACE(GrfIdtText(l.Idt));
    EXPECT_TRUE(l.Record) << "a part without its record";
    // The record's area is the part's own, not the whole lawn's.
    EXPECT_NEAR(l.Vymera, l.Area, 0.01);
    total += l.Area;
  }
  EXPECT_NEAR(total, 800, 0.05);
  // The cut lies where the pointer's pixels put it: within a pixel of 10 m along the 20 m side.
  EXPECT_NEAR(std::min(lawns[0].Area, lawns[1].Area), 200, 20 * Pr->OnePixelSize());
  // The new part is the selection after the split.
  ASSERT_EQ(Layer->SelectFile()->Count(), 1);

  // Both parts selected: a click in the east one, a Shift click in the west one.
  Click(Map, At({CY + 5, CX + 10}));
  Click(Map, At({CY + 5, CX - 15}), Qt::LeftButton, Qt::ShiftModifier);
  ASSERT_EQ(Layer->SelectFile()->Count(), 2) << boxes.SeenText();
  Run(dbaApp7);
  ASSERT_EQ(Omd->ActiveMode(), omEditArea) << boxes.SeenText() << OpenDialogs();
  EXPECT_EQ(Omd->ActiveAction(), dbaApp7);
  mode = AreaMode();
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->ElementCount(), 2);
  SavePicture("join.png");
  Key(Qt::Key_Return);
  ASSERT_TRUE(programtest::RunUntil([&] { return !Omd->GetIsRunning(omEditArea); }))
      << boxes.SeenText() << OpenDialogs();

  lawns = Lawns();
  ASSERT_EQ(lawns.size(), 1u) << boxes.SeenText();
  EXPECT_TRUE(lawns[0].Record);
  EXPECT_NEAR(lawns[0].Area, 800, 0.05);
  EXPECT_NEAR(lawns[0].Vymera, 800, 0.05);
  Ref<IDbFile> db = Layer->AppEx()->PrimaryWorkDatabase(Lawn, false, false);
  ASSERT_TRUE(db);
  int records = 0;
  db->ReadRecords(pmNone, "", "", false, rdForward, [&](void*) { ++records; });
  EXPECT_EQ(records, 1) << "the joined part's record stays";
  EXPECT_EQ(boxes.Unexpected(), 0) << boxes.SeenText();
}

}  // namespace
}  // namespace korvi
