// The follow-contour toolbar over the real dispatcher: the two variants started and switched, the
// second press of the running variant ending the mode and handing the line back, the shortcut of
// the other variant while the mode runs, and the start refused while a long process runs.
#include <QToolBar>

#include "base/R_GlobalFlags.h"
#include "modes/M_Snap.h"
#include "modes/O_Measure.h"
#include "modes/edit/O_FollowContour.h"
#include "modes/edit/R_EditModes.h"
#include "modes/edit/Tb_FollowContour.h"
#include "modes/edit/tests/EditTestKit.h"

namespace korvi {
namespace {

using namespace edittest;

class FollowToolbarTest : public TEditFixture {
protected:
  void SetUp() override {
    TEditFixture::SetUp();
    Reg->FSnap = MakeRef<TSnapMgr>();
    RegisterEditModes(*Dispatcher);
    Dispatcher->RegisterMode(omMeasureDistance, ModeClass<TOmMeasureDistance>("TOmMeasureDistance"));
    Bar = new TTbFollowContour(Main.get());
    Bar->Init();
    Gui->ToolBars.push_back(Bar);
    Bar->SetProperties();
    Main->show();
    Bar->ToolBar()->show();
  }
  void TearDown() override {
    Gui->ToolBars.clear();
    delete Bar;
    Reg->FSnap = nullptr;
    TEditFixture::TearDown();
  }
  Ref<TOMFollowContour> Follow() { return Running<TOMFollowContour>(omFollowContour); }
  TTbFollowContour* Bar = nullptr;
};

TEST_F(FollowToolbarTest, EachVariantStartsTheModeAndItsSecondPressEndsIt) {
  ASSERT_TRUE(Dispatcher->ModeActivate(omMeasureDistance));
  Ref<TOmMeasureDistance> measure = Running<TOmMeasureDistance>(omMeasureDistance);
  measure->SetPoints({TMapCoordF{737490, 1042490}, TMapCoordF{737500, 1042495}});
  Bar->UpdateControls();
  QAction* far = Bar->Action("A_FollowGoFar");
  QAction* select = Bar->Action("A_FollowSelect");
  ASSERT_TRUE(far && select);
  EXPECT_TRUE(far->isEnabled());
  EXPECT_FALSE(far->isChecked());
  Bar->A_FollowSelectExecute();
  ASSERT_TRUE(Follow());
  EXPECT_FALSE(Follow()->GetGoFar());
  EXPECT_EQ(Follow()->GetLineCount(), 2) << "the measured line is taken over";
  Bar->UpdateControls();
  EXPECT_TRUE(select->isChecked());
  EXPECT_FALSE(far->isChecked());
  // While the mode runs the other variant takes Ctrl+Space; the menu's item is the one chosen.
  EXPECT_EQ(far->shortcut(), QKeySequence(QStringLiteral("Ctrl+Space")));
  EXPECT_TRUE(select->shortcut().isEmpty());
  EXPECT_EQ(Bar->Action("FollowContour")->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
  // The other variant switches the running mode.
  Bar->A_FollowGoFarExecute();
  ASSERT_TRUE(Follow());
  EXPECT_TRUE(Follow()->GetGoFar());
  EXPECT_TRUE(Bar->GoFar());
  // The menu's item now runs the go-far variant: pressed, it ends the mode and the measuring mode
  // holds the line again as one step.
  const int before = measure->MemoryCount();
  Bar->Action("FollowContour")->trigger();
  EXPECT_FALSE(Follow());
  EXPECT_EQ(Dispatcher->ActiveMode(), omMeasureDistance);
  EXPECT_EQ(measure->MemoryCount(), before + 1);
  EXPECT_EQ(measure->GetPoints().size(), 2u);
  Bar->UpdateControls();
  EXPECT_FALSE(far->isChecked());
  EXPECT_TRUE(far->shortcut().isEmpty());
  // A long process: no start.
  SetGlobalFlag(2);
  Bar->UpdateControls();
  EXPECT_FALSE(far->isEnabled());
  EXPECT_FALSE(select->isEnabled());
  ClearGlobalFlag(2);
}

}  // namespace
}  // namespace korvi
