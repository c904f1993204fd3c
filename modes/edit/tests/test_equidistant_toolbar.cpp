// The offset-line toolbar over the real dispatcher and offset-line mode: what its boxes show of
// the running mode and which of them may be used, what choosing and typing (real key events)
// writes into the mode as its undo steps, a refresh that writes nothing back, and its buttons.
#include <QComboBox>
#include <QLocale>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>

#include "base/R_GlobalFlags.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"
#include "modes/edit/O_EquidistantLine.h"
#include "modes/edit/R_EditModes.h"
#include "modes/edit/Tb_EquidistantLine.h"
#include "modes/edit/tests/EditTestKit.h"
#include "objects/T_ObjLine.h"

namespace korvi {
namespace {

using namespace edittest;

class EquidistantToolbarTest : public TEditFixture {
protected:
  void SetUp() override {
    TEditFixture::SetUp();
    RegisterEditModes(*Dispatcher);
    Bar = new TTbEquidistantLine(Main.get());
    Bar->Init();
    Gui->ToolBars.push_back(Bar);
    Bar->SetProperties();
    Main->show();
    Bar->ToolBar()->show();
  }
  void TearDown() override {
    Gui->ToolBars.clear();
    delete Bar;
    TEditFixture::TearDown();
  }
  Ref<TOmEquidistantLine> Start() {
    EXPECT_TRUE(Dispatcher->ModeActivate(omEquidistantLine, dbaEquidistant));
    auto mode = Running<TOmEquidistantLine>(omEquidistantLine);
    auto line = MakeRef<TObjLine>();
    line->SetIdt(TGrfIdt::Make(2, 80, 0, 1));
    line->SetElementCount(1);
    line->SetElementCoords(0, {TMapCoordF{737500, 1042470}, TMapCoordF{737500, 1042530}});
    mode->SetSourceObject(line);
    mode->SetCallBack(CallBack());
    Bar->ActivateDependentMode();
    Bar->UpdateControls();
    return mode;
  }
  // The number with the user's decimal separator.
  static void TypeInto(QWidget* W, const char* Text) {
    W->setFocus();
    QTest::keyClick(W, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(W, QString::fromUtf8(Text).replace(QLatin1Char('.'), QLocale().decimalPoint()));
    QTest::keyClick(W, Qt::Key_Return);
  }
  TTbEquidistantLine* Bar = nullptr;
};

TEST_F(EquidistantToolbarTest, TheBoxesShowTheModeAndOnlyWhatThePositionUsesIsOpen) {
  Bar->UpdateControls();
  // Without the mode every box rests at its start.
  EXPECT_FALSE(Bar->PositionBox()->isEnabled());
  EXPECT_FALSE(Bar->WidthBox()->isEnabled());
  EXPECT_EQ(Bar->CopiesBox()->value(), 1);
  ASSERT_EQ(Bar->PositionBox()->count(), 4);
  EXPECT_EQ(Bar->PositionBox()->itemText(3).toStdString(), "vlevo a vpravo");
  auto mode = Start();
  ASSERT_TRUE(mode);
  EXPECT_TRUE(Bar->PositionBox()->isEnabled());
  EXPECT_TRUE(Bar->WidthBox()->isEnabled());
  // Centred: no distance and no copies.
  EXPECT_FALSE(Bar->DistanceBox()->isEnabled());
  EXPECT_FALSE(Bar->CopiesBox()->isEnabled());
  mode->SetPosition(epRight);
  mode->SetDistance(1.25);
  mode->SetNumberOfCopies(3);
  const int steps = mode->MemoryCount();
  Bar->UpdateControls();
  Bar->UpdateControls();
  EXPECT_EQ(Bar->PositionBox()->currentIndex(), epRight);
  EXPECT_DOUBLE_EQ(Bar->DistanceBox()->value(), 1.25);
  EXPECT_EQ(Bar->CopiesBox()->value(), 3);
  EXPECT_TRUE(Bar->DistanceBox()->isEnabled());
  EXPECT_TRUE(Bar->CopiesBox()->isEnabled());
  EXPECT_EQ(mode->MemoryCount(), steps) << "the refresh wrote nothing back";
  // A long process running: nothing may be changed.
  SetGlobalFlag(2);
  Bar->UpdateControls();
  EXPECT_FALSE(Bar->PositionBox()->isEnabled());
  EXPECT_FALSE(Bar->DistanceBox()->isEnabled());
  ClearGlobalFlag(2);
}

TEST_F(EquidistantToolbarTest, ChoosingAndTypingWriteIntoTheModeAsUndoSteps) {
  auto mode = Start();
  ASSERT_TRUE(mode);
  Bar->PositionBox()->setCurrentIndex(epLeftAndRight);
  EXPECT_EQ(mode->GetPosition(), epLeftAndRight);
  EXPECT_EQ(mode->UndoCaption(), "změnit pozici");
  TypeInto(Bar->DistanceBox(), "2.5");
  EXPECT_DOUBLE_EQ(mode->GetDistance(), 2.5);
  EXPECT_EQ(mode->UndoCaption(), "změnit odstup");
  TypeInto(Bar->WidthBox(), "1.5");
  EXPECT_DOUBLE_EQ(mode->GetWidth(), 1.5);
  EXPECT_EQ(mode->UndoCaption(), "změnit šířku");
  TypeInto(Bar->CopiesBox(), "2");
  EXPECT_EQ(mode->GetNumberOfCopies(), 2);
  EXPECT_EQ(mode->UndoCaption(), "změnit počet kopií");
  // Two copies of strips on both sides.
  Ref<IObjArea> area = QueryInterface<IObjArea>(mode->DestObject());
  ASSERT_TRUE(area);
  EXPECT_EQ(area->Elements().size(), 4u);
  // The mode's undo shows in the boxes.
  mode->Undo();
  Bar->UpdateControls();
  EXPECT_EQ(Bar->CopiesBox()->value(), 1);
  EXPECT_DOUBLE_EQ(Bar->WidthBox()->value(), 1.5);
}

TEST_F(EquidistantToolbarTest, ALevelOfLinesOnlyTakesNoWidthAndTheButtonsActOnTheMode) {
  App->RegisterLevelSections({{"Zelen", "Zeleň", "applic\\lawns"}});
  TGrfAppLevelRec rec;
  rec.Section = "Zelen";
  rec.Number = 80;
  rec.Kinds = DroKinds({2});
  App->RegisterLevel(rec);
  auto mode = Start();
  ASSERT_TRUE(mode);
  // The mode refuses a width for the source's level.
  mode->SetWidth(2);
  EXPECT_DOUBLE_EQ(mode->GetWidth(), 2);
  mode->SetSourceObject(mode->GetSourceObject());
  EXPECT_DOUBLE_EQ(mode->GetWidth(), 0);
  // Unbound, the toolbar's own buttons act on the mode.
  mode->SetPosition(epLeft);
  mode->SetDistance(3);
  Bar->UpdateControls();
  QAction* clear = Bar->Item("ClearBtn");
  ASSERT_TRUE(clear);
  EXPECT_TRUE(clear->isEnabled());
  clear->trigger();
  EXPECT_EQ(mode->GetPosition(), epCenter);
  EXPECT_DOUBLE_EQ(mode->GetDistance(), 0);
  mode->SetPosition(epLeft);
  mode->SetDistance(3);
  Bar->Item("AcceptBtn")->trigger();
  EXPECT_FALSE(Dispatcher->GetRunningMode(omEquidistantLine));
  ASSERT_EQ(CallBacks.size(), 1u);
  EXPECT_TRUE(CallBacks[0].Ok);
  Bar->UpdateControls();
  EXPECT_FALSE(Bar->Item("AcceptBtn")->isEnabled());
  EXPECT_FALSE(Bar->Item("CancelBtn")->isEnabled());
}

}  // namespace
}  // namespace korvi
