// The measuring toolbar offscreen, driven by clicks on its buttons: starting and ending the mode
// over a view mode, deleting the last point, the info drop-down with its figures, the label sizes,
// and the hand-over of the measured line while a component waits for it.

#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "ViewModeKit.h"
#include "config/M_Sound.h"
#include "modes/O_Measure.h"
#include "modes/O_View.h"
#include "modes/Tb_Measure.h"

namespace korvi {
namespace {

using namespace modekit;

class MeasureToolBar : public TModeFixture {
protected:
  void SetUp() override {
    TModeFixture::SetUp();
    RegisterViewModes(*Modes);
    Tb = new TtbMeasureDistance(Main.get());
    Tb->Init();
    Gui->ToolBars.push_back(Tb);
    Tb->SetProperties();
    Tb->LoadConfiguration(nullptr, "ToolBars\\TtbMeasureDistance");
    Tb->Activate();
    Tb->ToolBar()->show();
    Main->show();
    W = OpenWindow(400, 300);
    Tb->UpdateControls();
  }
  void TearDown() override {
    Gui->ToolBars.clear();
    TModeFixture::TearDown();
  }
  // A click on the toolbar's button of the action, as the user gives it.
  void ClickButton(const char* Name) {
    Tb->UpdateControls();
    // The toolbar lays out an item that became visible when it next handles its events.
    QApplication::processEvents();
    QWidget* button = Tb->ToolBar()->widgetForAction(Tb->Action(Name));
    ASSERT_TRUE(button) << Name;
    ASSERT_TRUE(button->isVisible()) << Name;
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
  }
  TOmMeasureDistance* Mode() {
    return dynamic_cast<TOmMeasureDistance*>(Modes->GetRunningMode(omMeasureDistance).get());
  }
  TtbMeasureDistance* Tb = nullptr;
  TMapWindow* W = nullptr;
};

TEST_F(MeasureToolBar, TheModeButtonEndsViewModesStartsMeasuringAndEndsIt) {
  EXPECT_EQ(Tb->ToolBar()->windowTitle().toStdString(), "Měření vzdáleností");
  EXPECT_EQ(Tb->DependentModes(), ModeBit(omMeasureDistance));
  EXPECT_EQ(Tb->DockableTo(), 0x3u) << "the top and the bottom edge";
  EXPECT_TRUE(Gui->MainMenu("OperatingModesMnu")->actions().contains(Tb->Action("A_MeasureDistance")));
  ASSERT_TRUE(Modes->ModeActivate(omZoom));
  ClickButton("A_MeasureDistance");
  EXPECT_EQ(Modes->ActiveMode(), omMeasureDistance);
  EXPECT_FALSE(Modes->GetIsRunning(omZoom)) << "the zoom ended first";
  EXPECT_TRUE(Tb->Action("A_MeasureDistance")->isChecked());
  ClickButton("A_MeasureDistance");
  EXPECT_EQ(Modes->ActiveMode(), omNone);
  Tb->UpdateControls();
  EXPECT_FALSE(Tb->Action("A_MeasureDistance")->isChecked());
}

TEST_F(MeasureToolBar, DeleteAndInfoWorkOnTheActiveMeasurement) {
  ClickButton("A_MeasureDistance");
  Tb->UpdateControls();
  EXPECT_FALSE(Tb->Action("A_MDDelete")->isEnabled()) << "nothing measured yet";
  // A 30-40-50 m triangle and a fourth point that the delete button takes back.
  const TMapCoordF a{737500, 1042500};
  Mode()->SetPoints({a, {a.Y + 30, a.X}, {a.Y + 30, a.X + 40}, {a.Y + 10, a.X + 10}});
  ClickButton("A_MDDelete");
  ASSERT_EQ(Mode()->GetPoints().size(), 3u);
  EXPECT_EQ(Sound->Beeps.back(), btDeletePoint);
  ClickButton("A_MDInfo");
  EXPECT_EQ(Tb->Action("tbiV1")->text().toStdString(), "Počet bodů měření: 3");
  EXPECT_EQ(Tb->Action("tbiV2")->text().toStdString(), "Délka poslední úsečky: 40,000 m");
  EXPECT_EQ(Tb->Action("tbiV3")->text().toStdString(), "Délka celého měření: 70,000 m");
  EXPECT_EQ(Tb->Action("tbiV4")->text().toStdString(), "Velikost plochy: 600,000 m2");
  EXPECT_EQ(Tb->Action("tbiV5")->text().toStdString(), "Obvod plochy: 120,000 m");
  EXPECT_TRUE(Tb->Action("ShowSize2")->isChecked()) << "medium labels by default";
  ClickButton("A_MDDelete");
  ClickButton("A_MDInfo");
  EXPECT_TRUE(Tb->Action("tbiV3")->isVisible());
  EXPECT_FALSE(Tb->Action("tbiV2")->isVisible()) << "two points: no last segment, area or perimeter";
  EXPECT_FALSE(Tb->Action("tbiV4")->isVisible());
  EXPECT_FALSE(Tb->Action("tbiV5")->isVisible());
  Tb->Action("ShowSize0")->trigger();
  EXPECT_EQ(Mode()->GetShowSize(), ssNone);
  EXPECT_TRUE(Tb->Action("ShowSize0")->isChecked());
  EXPECT_FALSE(Tb->Action("ShowSize2")->isChecked());
  ClickButton("tbiDeleteAll");
  EXPECT_TRUE(Mode()->GetPoints().empty());
  EXPECT_EQ(Mode()->UndoCaption(), "vymazat celou čáru");
}

// "Vymazat vše" stands for the kernel's "A_ClearMode", which holds Ctrl+Backspace: with the
// toolbar shown beside it, the key must still reach one command, not two that cancel each other.
TEST_F(MeasureToolBar, CtrlBackspaceReachesTheKernelsClearWhileTheToolbarShows) {
  int cleared = 0;
  auto* kernel = new QAction(QString::fromUtf8("Vyčistit režim"), Main.get());
  kernel->setObjectName("A_ClearMode");
  kernel->setShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Backspace)));
  QObject::connect(kernel, &QAction::triggered, [&cleared] { ++cleared; });
  Main->addAction(kernel);
  MapActions()->RegisterAction(kernel);
  Tb->Activate();
  ClickButton("A_MeasureDistance");
  ASSERT_EQ(Modes->ActiveMode(), omMeasureDistance);
  ASSERT_TRUE(Tb->ToolBar()->isVisible());
  QApplication::setActiveWindow(Main.get());
  W->setFocus();
  QTest::keyClick(W, Qt::Key_Backspace, Qt::ControlModifier);
  EXPECT_EQ(cleared, 1) << "the key went to no command or to two";
  EXPECT_TRUE(Tb->Action("tbiDeleteAll")->shortcut().isEmpty()) << "the item keeps a key of its own";
}

TEST_F(MeasureToolBar, AcceptAndCancelShowOnlyWhileAComponentWaitsForTheLine) {
  ClickButton("A_MeasureDistance");
  Tb->UpdateControls();
  EXPECT_FALSE(Tb->Action("tbiAccept")->isVisible());
  bool ok = false;
  size_t points = 0;
  Mode()->SetCallBack([&](TDBAction, bool Ok, const Ref<IGrfObject>&) {
    ok = Ok;
    points = Mode() ? Mode()->GetPoints().size() : 0;
  });
  Mode()->SetAllowAccept(true);
  Mode()->SetPoints({{737500, 1042500}, {737510, 1042505}});
  ClickButton("tbiAccept");
  EXPECT_TRUE(ok);
  EXPECT_EQ(Modes->ActiveMode(), omNone) << "accepting ends the mode";

  ClickButton("A_MeasureDistance");
  ok = true;
  Mode()->SetCallBack([&](TDBAction, bool Ok, const Ref<IGrfObject>&) { ok = Ok; });
  Mode()->SetAllowAccept(true);
  ClickButton("tbiCancel");
  EXPECT_FALSE(ok);
  EXPECT_EQ(Modes->ActiveMode(), omNone);
}

}  // namespace
}  // namespace korvi
