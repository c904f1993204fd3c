// The geodetic toolbar offscreen, driven by clicks on its buttons and keys typed into its fields:
// starting each construction over the measuring mode (the view modes end first, the same button
// again ends the mode), the fields' captions and hints per construction, typed values taken or
// ignored (Enter stays in the field), the buttons' enabled states, accepting and clearing, the
// construction started last kept in the user's store, and the main tools toolbar's button that
// stands for it.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "ViewModeKit.h"
#include "base/R_Geom.h"
#include "modes/O_Geodetic.h"
#include "modes/O_Measure.h"
#include "modes/O_View.h"
#include "modes/Tb_Geodetic.h"

namespace korvi {
namespace {

using namespace modekit;

// The main tools toolbar as far as the geodetic toolbar meets it: a button "BtnGeodetic".
class TMainToolsDouble : public TMapGUIToolBar {
public:
  explicit TMainToolsDouble(QWidget* Owner) : TMapGUIToolBar(Owner) {}
  const char* ClassName() const override { return "TTbMain"; }

protected:
  void DoOnCreate() override {
    TMapGUIToolBar::DoOnCreate();
    Button = new QToolButton(ToolBar());
    Button->setObjectName("BtnGeodetic");
    ToolBar()->addWidget(Button);
  }

public:
  QToolButton* Button = nullptr;
};

class GeodeticToolBar : public TModeFixture {
protected:
  void SetUp() override {
    TModeFixture::SetUp();
    RegisterViewModes(*Modes);
    RegisterGeodeticMode(*Modes);
    Tb = NewToolBar();
    // Wide enough for every item in one row.
    Main->resize(2400, 700);
    Main->show();
    W = OpenWindow(400, 300);
    ASSERT_TRUE(Modes->ModeActivate(omMeasureDistance));
    Tb->UpdateControls();
  }
  void TearDown() override {
    Gui->ToolBars.clear();
    TModeFixture::TearDown();
  }
  TtbGeodetic* NewToolBar() {
    auto* tb = new TtbGeodetic(Main.get());
    tb->Init();
    Gui->ToolBars.push_back(tb);
    tb->SetProperties();
    tb->LoadConfiguration(nullptr, Section);
    tb->Activate();
    Main->addToolBar(tb->ToolBar());
    tb->ToolBar()->show();
    return tb;
  }
  void ClickButton(const char* Name) {
    Tb->UpdateControls();
    QApplication::processEvents();
    QWidget* button = Tb->ToolBar()->widgetForAction(Tb->Action(Name));
    ASSERT_TRUE(button) << Name;
    ASSERT_TRUE(button->isVisible()) << Name;
    ASSERT_TRUE(button->isEnabled()) << Name;
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
  }
  void Type(QLineEdit* Edit, const char* Text) {
    Edit->setFocus();
    Edit->selectAll();
    QTest::keyClicks(Edit, QString::fromUtf8(Text));
    QTest::keyClick(Edit, Qt::Key_Return);
  }
  TOMGeodetic* Mode() { return dynamic_cast<TOMGeodetic*>(Modes->GetRunningMode(omGeodetic).get()); }
  void Click(QPoint P) {
    Press(W, P);
    Release(W, P);
  }

  const std::string Section = "ToolBars\\TtbGeodetic";
  TtbGeodetic* Tb = nullptr;
  TMapWindow* W = nullptr;
};

TEST_F(GeodeticToolBar, TheButtonsStartEachConstructionOverTheMeasuringAndTheSameOneEndsIt) {
  EXPECT_EQ(Tb->ToolBar()->windowTitle().toStdString(), "Geodetické funkce");
  EXPECT_EQ(Tb->DependentModes(), ModeBit(omGeodetic));
  EXPECT_EQ(Tb->DockableTo(), 0x3u) << "the top and the bottom edge";
  const auto items = Gui->MainMenu("OperatingModesMnu")->actions();
  EXPECT_TRUE(items.contains(Tb->Action("Geodetic")));
  EXPECT_TRUE(items.contains(Tb->Action("GeodeticDone")));
  // Over a view mode the buttons rest (it takes no constructed points); the command itself ends
  // the view mode and starts the construction over the measuring.
  ASSERT_TRUE(Modes->ModeActivate(omZoom));
  Tb->UpdateControls();
  EXPECT_FALSE(Tb->Action("A_Geodetic1")->isEnabled());
  Tb->A_GeodeticExecute(2);
  EXPECT_FALSE(Modes->GetIsRunning(omZoom));
  ASSERT_EQ(Modes->ActiveMode(), omGeodetic);
  EXPECT_EQ(Modes->GetRunningPreviousMode(Modes->Top().get())->GetModeType(), omMeasureDistance);
  ClickButton("A_Geodetic2");
  EXPECT_EQ(Modes->ActiveMode(), omMeasureDistance);
  struct TCase {
    const char* Button;
    TGeodeticMode Mode;
    const char* CaptionA;
    const char* CaptionB;
    const char* HintA;
    const char* HintB;
  };
  const TCase cases[] = {
      {"A_Geodetic1", gmCirclesIntersection, "Ra", "Rb", "Poloměr první kružnice", "Poloměr druhékružnice"},
      {"A_Geodetic2", gmCircleLineIntersection, "R", "V", "Poloměr kružnice", "Vzdálenost od přímky"},
      {"A_Geodetic3", gmVerticalLine, "S", "V", "Staničení na přímce", "Vzdálenost od přímky"},
      {"A_Geodetic4", gmParalelLinesIntersection, "V1", "V2", "Vzdálenost od první přímky", "Vzdálenost od druhé přímky"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Button);
    ClickButton(c.Button);
    ASSERT_EQ(Modes->ActiveMode(), omGeodetic);
    ASSERT_TRUE(Mode());
    EXPECT_EQ(Mode()->GetGeodeticMode(), c.Mode);
    Tb->UpdateControls();
    EXPECT_TRUE(Tb->Action(c.Button)->isChecked());
    EXPECT_EQ(Tb->EdRACaption()->text().toStdString(), c.CaptionA);
    EXPECT_EQ(Tb->EdRBCaption()->text().toStdString(), c.CaptionB);
    EXPECT_EQ(Tb->EdRA()->toolTip().toStdString(), c.HintA);
    EXPECT_EQ(Tb->EdRB()->toolTip().toStdString(), c.HintB);
    EXPECT_TRUE(Tb->EdRA()->isEnabled());
    EXPECT_EQ(Tb->Mode(), c.Mode);
    EXPECT_EQ(Tb->Action("Geodetic")->text(), Tb->Action(c.Button)->text()) << "the menu item follows";
    // Pressed again, the same construction ends the mode.
    ClickButton(c.Button);
    EXPECT_EQ(Modes->ActiveMode(), omMeasureDistance);
    Tb->UpdateControls();
    EXPECT_FALSE(Tb->Action(c.Button)->isChecked());
    EXPECT_TRUE(Tb->EdRACaption()->text().isEmpty());
    EXPECT_FALSE(Tb->EdRA()->isEnabled());
  }
  // Another construction's button switches the running one, which starts empty.
  ClickButton("A_Geodetic1");
  Click({100, 100});
  ASSERT_TRUE(Mode()->Data().A.NotNull());
  ClickButton("A_Geodetic3");
  EXPECT_EQ(Mode()->GetGeodeticMode(), gmVerticalLine);
  EXPECT_TRUE(Mode()->Data().A.IsNull());
}

TEST_F(GeodeticToolBar, TypedValuesReachTheConstructionAndEnterStaysInTheField) {
  // The window's Enter, as the kernel's accept command has it.
  int accepted = 0;
  auto* enter = new QAction(Main.get());
  enter->setShortcut(QKeySequence(Qt::Key_Return));
  Main->addAction(enter);
  QObject::connect(enter, &QAction::triggered, [&accepted] { ++accepted; });

  ClickButton("A_Geodetic1");
  Tb->UpdateControls();
  Click({150, 150});
  Type(Tb->EdRA(), "0");
  EXPECT_FALSE(Mode()->GetIA()) << "a radius of 0 is ignored";
  Type(Tb->EdRA(), "12,5 m");
  EXPECT_TRUE(Mode()->GetIA());
  EXPECT_DOUBLE_EQ(Mode()->GetRA(), 12.5);
  EXPECT_EQ(Mode()->UndoCaption(), "zadání prvního poloměru");
  const int steps = Mode()->MemoryIndex();
  // Leaving the field after Enter gives no second step.
  Tb->EdRB()->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(Mode()->MemoryIndex(), steps);
  Type(Tb->EdRA(), "abc");
  EXPECT_DOUBLE_EQ(Mode()->GetRA(), 12.5) << "no number, no change";
  EXPECT_EQ(accepted, 0) << "Enter in a field is the field's";
  EXPECT_EQ(Modes->ActiveMode(), omGeodetic);

  // The traced point takes a negative chainage and an offset of 0; the field shows the value.
  ClickButton("A_Geodetic3");
  Click({100, 150});
  Click({300, 150});
  Type(Tb->EdRA(), "-7.25");
  Type(Tb->EdRB(), "0");
  EXPECT_DOUBLE_EQ(Mode()->GetRA(), -7.25);
  EXPECT_TRUE(Mode()->GetIB());
  Tb->EdRA()->clearFocus();
  Tb->EdRB()->clearFocus();
  Tb->UpdateControls();
  EXPECT_EQ(Tb->EdRA()->text().toStdString(), "-7,25");
  EXPECT_EQ(Tb->EdRB()->text().toStdString(), "0");
  const TMapCoordF a = W->GetProjection()->TransformW2R({100, 150});
  EXPECT_NEAR(CoordDistance(Mode()->GetSolution(), a), 7.25, 1e-9) << "behind A on the line";
}

TEST_F(GeodeticToolBar, AcceptHandsTheSolutionToTheMeasuringAndClearStartsTheConstructionAgain) {
  ClickButton("A_Geodetic3");
  Tb->UpdateControls();
  EXPECT_FALSE(Tb->Action("AcceptBtn")->isEnabled()) << "no solution yet";
  EXPECT_FALSE(Tb->Action("ClearBtn")->isEnabled());
  EXPECT_TRUE(Tb->Action("CancelBtn")->isEnabled());
  Click({100, 150});
  Click({300, 150});
  Type(Tb->EdRA(), "10");
  Type(Tb->EdRB(), "5");
  ClickButton("ClearBtn");
  EXPECT_TRUE(Mode()->Data().A.IsNull());
  EXPECT_EQ(Mode()->GetGeodeticMode(), gmVerticalLine);
  Click({100, 150});
  Click({300, 150});
  Type(Tb->EdRA(), "10");
  Type(Tb->EdRB(), "5");
  const TMapCoordF solution = Mode()->GetSolution();
  ASSERT_TRUE(solution.NotNull());
  // The distances' switch.
  EXPECT_TRUE(Tb->Action("A_GeodeticShow")->isChecked());
  ClickButton("A_GeodeticShow");
  EXPECT_FALSE(Mode()->GetShowDistances());
  ClickButton("AcceptBtn");
  EXPECT_EQ(Modes->ActiveMode(), omMeasureDistance);
  auto* measure = dynamic_cast<TOmMeasureDistance*>(Modes->Top().get());
  ASSERT_EQ(measure->GetPoints().size(), 1u);
  EXPECT_LT(CoordDistance(measure->GetPoints()[0], solution), 1e-9);
  EXPECT_EQ(measure->UndoCaption(), "Geodetická funkce");
  // Cancel ends a construction without handing anything over.
  ClickButton("A_Geodetic2");
  ClickButton("CancelBtn");
  EXPECT_EQ(Modes->ActiveMode(), omMeasureDistance);
  EXPECT_EQ(measure->GetPoints().size(), 1u);
}

TEST_F(GeodeticToolBar, AHiddenToolBarComesWithTheModeFromTheMenuAndGoesWithIt) {
  Tb->ToolBar()->hide();
  Tb->UpdateControls();
  QAction* item = Tb->Action("Geodetic");
  ASSERT_TRUE(item->isEnabled());
  item->trigger();
  ASSERT_EQ(Modes->ActiveMode(), omGeodetic);
  EXPECT_EQ(Mode()->GetGeodeticMode(), gmCirclesIntersection) << "the construction started last";
  EXPECT_FALSE(Tb->ToolBar()->isHidden());
  ClickButton("CancelBtn");
  Tb->UpdateControls();
  EXPECT_TRUE(Tb->ToolBar()->isHidden());
  // A toolbar the user keeps shown stays when the mode ends.
  Tb->ToolBar()->show();
  item->trigger();
  ClickButton("CancelBtn");
  Tb->UpdateControls();
  EXPECT_FALSE(Tb->ToolBar()->isHidden());
}

TEST_F(GeodeticToolBar, TheConstructionStartedLastIsKeptAndTheMainToolsButtonStandsForIt) {
  auto* main = new TMainToolsDouble(Main.get());
  main->Init();
  Gui->ToolBars.insert(Gui->ToolBars.begin(), main);
  ClickButton("A_Geodetic4");
  ClickButton("A_Geodetic4");  // ended again
  Tb->SaveConfiguration(nullptr, Section);
  EXPECT_EQ(Cfg->ReadInteger(Section, "GeodeticMode", 0), gmParalelLinesIntersection);
  // A toolbar of the next session reads it.
  TtbGeodetic* next = NewToolBar();
  EXPECT_EQ(next->Mode(), gmParalelLinesIntersection);
  next->UpdateControls();
  ASSERT_TRUE(main->Button->defaultAction());
  EXPECT_EQ(main->Button->defaultAction()->text().toStdString(), "Průnik dvou přímek");
  // The button starts that construction.
  QTest::mouseClick(main->Button, Qt::LeftButton);
  ASSERT_TRUE(Mode());
  EXPECT_EQ(Mode()->GetGeodeticMode(), gmParalelLinesIntersection);
}

}  // namespace
}  // namespace korvi
