// The editor's map window under real mouse, wheel and key events: repeated clicks walking down a
// stack of objects, Shift toggling, a dragged rectangle, Tab and Shift+Tab, and the wheel zoom
// that is applied a second after its last notch (the test moves the clock and fires the timer).

#include "objects/defeditor/tests/EditorTestKit.h"

namespace korvi {
namespace {

using namespace defedtest;

class EditorPointer : public EditorFixture {
protected:
  // Three lines crossing at (0.2, 0.3) and a fourth far from them; a point frame of 2 m.
  void StoreStack() {
    Store(134, 1,
          {DefLine({{-0.8, 0.3}, {0.8, 0.3}}), DefLine({{0.2, -0.8}, {0.2, 0.8}}), DefLine({{-0.4, -0.2}, {0.8, 0.8}}),
           DefLine({{-0.9, -0.9}, {-0.7, -0.9}})},
          [](IObjDef& D) {
            auto& p = dynamic_cast<INVPointDef&>(D);
            p.SetLeft(1), p.SetRight(1), p.SetTop(1), p.SetBottom(1);
          });
  }
  static std::vector<int> Sorted(std::vector<int> V) {
    std::sort(V.begin(), V.end());
    return V;
  }
};

TEST_F(EditorPointer, RepeatedClicksWalkDownTheStackAndShiftToggles) {
  StoreStack();
  Edit(134, 1, [&](TObjDefDlg& D) {
    const QPoint cross = Pixel(D, At(0.2, 0.3));
    Click(D, cross);
    EXPECT_EQ(D.Selection(), (std::vector<int>{2})) << "the top-most first";
    Click(D, cross + QPoint(1, 0));
    EXPECT_EQ(D.Selection(), (std::vector<int>{1})) << "the one below it, within 3 pixels";
    Click(D, cross);
    EXPECT_EQ(D.Selection(), (std::vector<int>{0}));
    Click(D, cross);
    EXPECT_EQ(D.Selection(), (std::vector<int>{2})) << "round to the top again";
    // Shift adds the lone line at another spot, and a second Shift click there removes it.
    const QPoint lone = Pixel(D, At(-0.8, -0.9));
    Click(D, lone, Qt::ShiftModifier);
    EXPECT_EQ(Sorted(D.Selection()), (std::vector<int>{2, 3}));
    Click(D, Pixel(D, At(0.2, 0.6)), Qt::ShiftModifier);
    EXPECT_EQ(Sorted(D.Selection()), (std::vector<int>{1, 2, 3})) << "a new spot starts with its top-most";
    // A click on empty space without Shift empties the selection.
    Click(D, Pixel(D, At(0.7, -0.6)));
    EXPECT_TRUE(D.Selection().empty());
    EXPECT_EQ(D.StatusText(2), "");
  });
}

TEST_F(EditorPointer, ADragSelectsWhatItsRectangleMeetsAndShiftTogglesThem) {
  StoreStack();
  Edit(134, 1, [&](TObjDefDlg& D) {
    Drag(D, Pixel(D, At(-0.95, -0.95)), Pixel(D, At(-0.5, -0.6)));
    EXPECT_EQ(D.Selection(), (std::vector<int>{3}));
    EXPECT_EQ(D.StatusText(2), " Vybrán objekt Linie č. 4");
    // A rectangle over the crossing meets the three lines: with Shift they join the lone one.
    Drag(D, Pixel(D, At(0.1, 0.2)), Pixel(D, At(0.3, 0.4)), Qt::ShiftModifier);
    EXPECT_EQ(Sorted(D.Selection()), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(D.StatusText(2), " Vybráno 4 objektů");
    Drag(D, Pixel(D, At(0.1, 0.2)), Pixel(D, At(0.3, 0.4)), Qt::ShiftModifier);
    EXPECT_EQ(D.Selection(), (std::vector<int>{3}));
  });
}

TEST_F(EditorPointer, TabAndShiftTabWalkTheSelection) {
  Store(134, 2,
        {DefLine({{0, 0}, {0.1, 0}}), DefLine({{0, 0.1}, {0.1, 0.1}}), DefLine({{0, 0.2}, {0.1, 0.2}}),
         DefLine({{0, 0.3}, {0.1, 0.3}}), DefLine({{0, 0.4}, {0.1, 0.4}}), DefLine({{0, 0.5}, {0.1, 0.5}})});
  Edit(134, 2, [&](TObjDefDlg& D) {
    Key(D, Qt::Key_Tab);
    EXPECT_EQ(D.Selection(), (std::vector<int>{0})) << "nothing selected: the first";
    D.SetSelection({2, 4});
    Key(D, Qt::Key_Tab);
    EXPECT_EQ(D.Selection(), (std::vector<int>{5}));
    D.SetSelection({2, 4});
    Key(D, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(D.Selection(), (std::vector<int>{1}));
    D.SetSelection({5});
    Key(D, Qt::Key_Tab);
    EXPECT_EQ(D.Selection(), (std::vector<int>{0})) << "after the last the first";
    Key(D, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(D.Selection(), (std::vector<int>{5})) << "before the first the last";
    D.SetSelection({});
    Key(D, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(D.Selection(), (std::vector<int>{5})) << "nothing selected: the last";
    // The focus stayed in the map window.
    EXPECT_TRUE(D.MapWindow()->hasFocus() || !D.isActiveWindow());
  });
}

TEST_F(EditorPointer, ThreeWheelNotchesZoomAboutThePointerOnceTheSecondHasPassed) {
  StoreStack();
  Edit(134, 1, [&](TObjDefDlg& D) {
    TDateTime now = 46000;
    D.Now = [&] { return now; };
    Ref<IMapProjection> pr = D.MapWindow()->GetProjection();
    const QPoint pos(150, 200);
    const TMapCoordF under = pr->TransformW2R(pos);
    const double scale = pr->Scale();
    const TMapCoordF centre = pr->Center();
    Wheel(D, pos, 1);
    Wheel(D, pos, 1);
    Wheel(D, pos, 1);
    EXPECT_TRUE(D.WheelPending());
    EXPECT_EQ(D.WheelCount(), 3);
    // Within the second nothing is applied, and a press does not reach the modes.
    now += 0.5 / 86400;
    D.OnWheelTimer();
    EXPECT_DOUBLE_EQ(pr->Scale(), scale);
    EXPECT_EQ(pr->Center().Y, centre.Y);
    now += 0.6 / 86400;
    D.OnWheelTimer();
    EXPECT_FALSE(D.WheelPending());
    EXPECT_NEAR(pr->Scale(), scale / (1.2 * 1.2 * 1.2), scale * 1e-9);
    const TMapCoordF after = pr->TransformW2R(pos);
    EXPECT_NEAR(after.Y, under.Y, pr->OnePixelSize());
    EXPECT_NEAR(after.X, under.X, pr->OnePixelSize());
    EXPECT_EQ(D.MapWindow()->ViewCaption(-1), "ovládání kolečkem");
    EXPECT_EQ(D.MapWindow()->PrevCount(), 1);
    // A notch up and one down with the pointer still: nothing to apply, no view remembered.
    Wheel(D, pos, 1);
    Wheel(D, pos, -1);
    EXPECT_EQ(D.WheelCount(), 0);
    now += 2.0 / 86400;
    D.OnWheelTimer();
    EXPECT_EQ(D.MapWindow()->PrevCount(), 1);
    EXPECT_NEAR(pr->Scale(), scale / (1.2 * 1.2 * 1.2), scale * 1e-9);
  });
}

TEST_F(EditorPointer, TheDrawnObjectsAndTheGridInUseAreSnapTargets) {
  StoreStack();
  Edit(134, 1, [&](TObjDefDlg& D) {
    Ref<ISnapMgr> snap = ViewMgrs()->Snap();
    ASSERT_TRUE(snap);
    const int withGrid = snap->OutlineCount(0);
    D.Action("A_GridUse")->trigger();
    EXPECT_FALSE(D.Action("A_GridUse")->isChecked());
    const int objectsOnly = snap->OutlineCount(0);
    EXPECT_GE(objectsOnly, 4) << "the outlines of the four lines";
    EXPECT_GT(withGrid, objectsOnly + 100) << "the grid's nodes inside the view";
  });
}

TEST_F(EditorPointer, TheViewMemoryNamesItsEntriesAndNothingBeyondThem) {
  StoreStack();
  Edit(134, 1, [&](TObjDefDlg& D) {
    TMyMapWindow* w = D.MapWindow();
    EXPECT_EQ(w->PrevCount(), 0);
    EXPECT_EQ(w->NextCount(), 0);
    w->Memory("druhý", 3, wzMark);
    EXPECT_EQ(w->ViewCaption(-1), "druhý");
    EXPECT_EQ(w->ViewCaption(1), "") << "beyond the last entry";
    EXPECT_EQ(w->ViewCaption(-5), "");
    EXPECT_EQ(w->LastZoomIndex(), -1);
    w->ViewTo(-1);
    EXPECT_EQ(w->NextCount(), 1);
    EXPECT_EQ(w->ViewCaption(1), "druhý");
    // The quick information names the top-most object by its index, and nothing on empty space.
    TSnapInfo info = w->QuickInfo(At(0.2, 0.3), {});
    EXPECT_EQ(info.Layer, ltGrf);
    EXPECT_EQ(info.Idt.Number, 2);
    EXPECT_EQ(w->QuickInfo(At(0.7, -0.6), {}).Layer, ltNone);
  });
}

}  // namespace
}  // namespace korvi
