// The snap and grid toolbars, offscreen with real clicks and keys: the next-snap and the lasting
// algorithm, the buttons' states while constructions and processes run, the forced snap, and the
// grid's origin, direction and cell.

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

#include "base/R_GlobalFlags.h"
#include "modes/Tb_Snap.h"
#include "modes/tests/SnapTestKit.h"
#include "shell/paint/M_Grid.h"
#include "shell/paint/M_Paint.h"

namespace korvi {
namespace {

using namespace snaptest;

class TSnapToolBars : public TSnapFixture {
protected:
  void SetUp() override {
    TSnapFixture::SetUp();
    Reg->FSnap = Snap;
    Reg->FPaint = Paint = MakeRef<TPaintMgr>();
    Bar = std::make_unique<TTbSnap>(nullptr);
    Bar->Init();
    Bar->SetProperties();
    Bar->ToolBar()->show();
    Grid = std::make_unique<TTbGrid>(nullptr);
    Grid->Init();
    Grid->SetProperties();
    Grid->ToolBar()->show();
  }
  void TearDown() override {
    Bar.reset();
    Grid.reset();
    ClearGlobalFlag(gfProcessRunning);
    TSnapFixture::TearDown();
  }
  void Click(TMapGUIToolBar* T, QAction* A) {
    QWidget* button = T->ToolBar()->widgetForAction(A);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  }
  QAction* A(const char* Name) { return Bar->Action(Name); }
  std::vector<std::string> Pressed() {
    std::vector<std::string> r;
    for (const char* n : {"A_SnapPoint", "A_SnapNearest", "A_SnapCenter", "A_SnapLine", "A_SnapCross",
                          "A_SnapOrigin", "A_SnapIntersection", "A_SnapInterpolation"})
      if (A(n)->isChecked()) r.push_back(n);
    return r;
  }

  Ref<TPaintMgr> Paint;
  std::unique_ptr<TTbSnap> Bar;
  std::unique_ptr<TTbGrid> Grid;
};

TEST_F(TSnapToolBars, OneClickChoosesTheNextSnapAndASecondOneForGood) {
  EXPECT_EQ(Bar->ToolBar()->windowTitle().toStdString(), "Příchyt");
  EXPECT_FALSE(Bar->DefaultVisible());
  EXPECT_EQ(Bar->CfgFrame(), "Modes\\Snap");
  Bar->UpdateControls();
  EXPECT_EQ(Pressed(), (std::vector<std::string>{"A_SnapPoint"}));

  Click(Bar.get(), A("A_SnapCenter"));
  EXPECT_EQ(Snap->GetSnapMode(), smPoint);
  EXPECT_EQ(Snap->GetSnapOnce(), smCenter);
  EXPECT_EQ(Pressed(), (std::vector<std::string>{"A_SnapPoint", "A_SnapCenter"}));
  EXPECT_EQ(A("A_SnapCenter")->property("ImageIndex").toInt(), 94) << "the once picture";
  EXPECT_EQ(A("A_SnapPoint")->property("ImageIndex").toInt(), 85);

  // The next successful snap takes the midpoint; afterwards only the lasting mode is pressed.
  AddObject(1, {{{1000, 2000}, {1010, 2000}}});
  TSnapInfo info;
  TMapCoordF p;
  ASSERT_TRUE(Snap->Snap(0, Window->GetProjection(), {1002, 2000.2}, info, p));
  EXPECT_EQ(p, (TMapCoordF{1005, 2000}));
  Bar->UpdateControls();
  EXPECT_EQ(Pressed(), (std::vector<std::string>{"A_SnapPoint"}));
  EXPECT_EQ(A("A_SnapCenter")->property("ImageIndex").toInt(), 87);

  Click(Bar.get(), A("A_SnapLine"));
  Click(Bar.get(), A("A_SnapLine"));
  EXPECT_EQ(Snap->GetSnapMode(), smLine);
  EXPECT_EQ(Snap->GetSnapOnce(), smLine);
  EXPECT_EQ(Pressed(), (std::vector<std::string>{"A_SnapLine"}));
  EXPECT_EQ(A("A_SnapLine")->property("Category").toString().toStdString(), "Režimy\\Příchyt");
}

TEST_F(TSnapToolBars, TheButtonsRestWhileAConstructionOrAProcessRuns) {
  Bar->UpdateControls();
  EXPECT_TRUE(A("A_SnapPoint")->isEnabled());
  EXPECT_TRUE(A("A_SnapMake")->isEnabled()) << "the working mode snaps on click";
  Omd->ModeActivate(omIntersection, ModeNoAction);
  Bar->UpdateControls();
  for (const char* n : {"A_SnapPoint", "A_SnapNearest", "A_SnapCenter", "A_SnapLine", "A_SnapCross", "A_SnapOrigin",
                        "A_SnapIntersection", "A_SnapInterpolation", "A_SnapMake"})
    EXPECT_FALSE(A(n)->isEnabled()) << n;
  Omd->ModeDeactivate(omIntersection);
  SetGlobalFlag(gfProcessRunning);
  Bar->UpdateControls();
  EXPECT_FALSE(A("A_SnapCross")->isEnabled());
  ClearGlobalFlag(gfProcessRunning);

  // A mode that does not snap on click cannot be made to snap.
  Omd->RegisterMode(omZoom, ModeClass<TOperatingMode>("TOMZoom"));
  Omd->ModeActivate(omZoom, ModeNoAction);
  Bar->UpdateControls();
  EXPECT_TRUE(A("A_SnapPoint")->isEnabled());
  EXPECT_FALSE(A("A_SnapMake")->isEnabled());
  Omd->ModeDeactivate(omZoom);
  Bar->UpdateControls();
  Click(Bar.get(), A("A_SnapMake"));
  EXPECT_EQ(Omd->MakeSnaps, 1);
}

TEST_F(TSnapToolBars, TheGridTakesTheActivePointAsOriginAndTurnsItsAxisThroughIt) {
  IGridMgr* grid = MapGridMgr();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(Grid->ToolBar()->windowTitle().toStdString(), "Mřížka");
  EXPECT_EQ(Grid->ToolBar()->allowedAreas(), Qt::TopToolBarArea | Qt::BottomToolBarArea);
  Grid->UpdateControls();
  EXPECT_FALSE(Grid->Action("A_GridOrigin")->isEnabled()) << "the mode has no working point";

  const TMapCoordF o{1000, 2000};
  Working()->Active = o;
  Grid->UpdateControls();
  EXPECT_TRUE(Grid->Action("A_GridOrigin")->isEnabled());
  Click(Grid.get(), Grid->Action("A_GridOrigin"));
  EXPECT_EQ(grid->Origin(), o);
  EXPECT_FALSE(Grid->Action("A_GridRotation")->isEnabled()) << "the point is the origin";

  // A point 10 m away in the direction 0.3 rad: after the turn it is a node of the 2 m grid.
  const TMapCoordF p{o.Y + 10 * std::sin(0.3), o.X + 10 * std::cos(0.3)};
  Working()->Active = p;
  Grid->UpdateControls();
  ASSERT_TRUE(Grid->Action("A_GridRotation")->isEnabled());
  const TMapCoordF before = grid->Snap(p);
  EXPECT_GT(std::hypot(before.Y - p.Y, before.X - p.X), 0.01);
  Click(Grid.get(), Grid->Action("A_GridRotation"));
  const TMapCoordF after = grid->Snap(p);
  EXPECT_LT(std::hypot(after.Y - p.Y, after.X - p.X), 0.001);
  EXPECT_NEAR(Grid->GridRotationEdi()->value(), grid->Rotation() * 180 / 3.14159265358979, 0.01);
  EXPECT_GE(Window->ModeRedraws, 2);
}

TEST_F(TSnapToolBars, TheSpinEditsSetTheCellAndShowTheGridsValues) {
  IGridMgr* grid = MapGridMgr();
  Grid->UpdateControls();
  EXPECT_DOUBLE_EQ(Grid->GridWidthEdi()->value(), 2);
  QTest::keyClick(Grid->GridWidthEdi(), Qt::Key_Up);
  EXPECT_NEAR(grid->Width(), 2.1, 1e-9);
  QTest::keyClick(Grid->GridHeightEdi(), Qt::Key_Down);
  EXPECT_NEAR(grid->Height(), 1.9, 1e-9);
  QTest::keyClick(Grid->GridRotationEdi(), Qt::Key_Up);
  EXPECT_NEAR(grid->Rotation(), 3.14159265358979 / 180, 1e-6);

  grid->SetWidth(5);
  grid->SetRotation(static_cast<float>(3.14159265358979 / 2));
  Grid->UpdateControls();
  EXPECT_DOUBLE_EQ(Grid->GridWidthEdi()->value(), 5);
  EXPECT_NEAR(Grid->GridRotationEdi()->value(), 90, 0.01);
  EXPECT_NEAR(grid->Rotation(), 3.14159265358979 / 2, 1e-6) << "showing the values changes nothing";
}

}  // namespace
}  // namespace korvi
