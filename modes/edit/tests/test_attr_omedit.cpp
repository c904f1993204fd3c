// The attribute toolbar over the real editing-mode base and dispatcher: an edit typed into the
// toolbar is one undo step of the mode under its Czech caption, and the dispatcher's undo and redo
// put the object back and make the toolbar show it again.

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QTest>

#include "modes/edit/Tb_GrfAttributes.h"
#include "modes/edit/tests/EditTestKit.h"

namespace korvi {
namespace {

using namespace edittest;

class AttrOverEditBase : public TEditFixture {
protected:
  void SetUp() override {
    TEditFixture::SetUp();
    RegisterProbe(*Dispatcher, omEditPoint, "TOMEditProbe");
    Tb = new TTbGrfAttributes(Main.get());
    Tb->Init();
    Gui->ToolBars.push_back(Tb);
    Tb->SetProperties();
    Tb->Activate();
    Tb->ToolBar()->show();
  }
  void TearDown() override {
    Gui->ToolBars.clear();
    delete Tb;
    Tb = nullptr;
    TEditFixture::TearDown();
  }
  QDoubleSpinBox* OpacitySpin() { return Tb->FindItem(akPointOwnOutlineOpacity, irEditor, ivOnly)->Spin; }
  TTbGrfAttributes* Tb = nullptr;
};

TEST_F(AttrOverEditBase, AnEditIsOneUndoStepAndUndoShowsTheObjectAgain) {
  ASSERT_TRUE(Dispatcher->ModeActivate(omEditPoint));
  Ref<IOMEdit> mode = Running(omEditPoint);
  mode->SetGrfObject(TreePoint(TMapCoordF{737500, 1042500}));
  mode->SetAllowEditAttributes(true);
  Tb->ActivateDependentMode();
  Tb->UpdateControls();
  ASSERT_EQ(Tb->LastObjKind(), 1);
  EXPECT_DOUBLE_EQ(OpacitySpin()->value(), -1) << "the definition's own opacity";
  EXPECT_FALSE(Dispatcher->CanUndo());

  QDoubleSpinBox* spin = OpacitySpin();
  spin->setFocus();
  QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(spin, "40");
  QTest::keyClick(spin, Qt::Key_Return);
  EXPECT_EQ(AttrToInt(mode->FetchGrfObject()->GetAttributeByKind(akPointOwnOutlineOpacity)), 102);
  ASSERT_TRUE(Dispatcher->CanUndo());
  EXPECT_EQ(Dispatcher->UndoCaption(), "změna atributu Krytí pera");

  Dispatcher->Undo();
  EXPECT_EQ(AttrToInt(mode->FetchGrfObject()->GetAttributeByKind(akPointOwnOutlineOpacity)), -1);
  EXPECT_DOUBLE_EQ(OpacitySpin()->value(), -1) << "the mode had the toolbar read the object again";
  EXPECT_FALSE(Dispatcher->CanUndo());
  Dispatcher->Redo();
  EXPECT_DOUBLE_EQ(OpacitySpin()->value(), 40);
}

}  // namespace
}  // namespace korvi
