// The label mode through the real dispatcher: the label of a tree placed by dragging its anchor,
// its body and its turning handle, the property writers the label toolbar uses, the undo list,
// ending the mode and painting on a recording canvas.

#include <cmath>
#include <functional>

#include "base/R_CoordText.h"
#include "base/R_Polyline.h"
#include "modes/edit/O_GrfLabel.h"
#include "modes/edit/R_EditModes.h"
#include "modes/edit/tests/EditTestKit.h"

namespace korvi {
namespace {

using namespace edittest;

constexpr double Pi = 3.14159265358979323846;

double Dist(const TMapCoordF& A, const TMapCoordF& B) { return std::hypot(A.Y - B.Y, A.X - B.X); }

class LabelModeTest : public TEditFixture {
protected:
  void SetUp() override {
    TEditFixture::SetUp();
    RegisterEditModes(*Dispatcher);
    O = OnScreen(TMapCoordF{737500, 1042500});
    Tree = TreePoint(O);
    Tree->SetLabelText(0, "Lípa srdčitá");
  }
  Ref<TOMGrfLabel> Start(bool AllowEditText = true) {
    EXPECT_TRUE(Dispatcher->ModeActivate(omGrfLabel, static_cast<TDBAction>(11)));
    auto mode = Running<TOMGrfLabel>(omGrfLabel);
    mode->SetGrfObject(Tree);
    mode->PutCallBack(CallBack());
    mode->SetAllowEditText(AllowEditText);
    PaintModes();
    return mode;
  }
  TMapCoordF O;
  Ref<IGrfObject> Tree;
};

TEST_F(LabelModeTest, WritersRecordNamedStepsOnlyForNewValuesAndUndoRedoWalkThem) {
  struct Case {
    const char* Name;
    std::function<void(IOMGrfLabelEdit&)> Write;
    std::function<std::string(IOMGrfLabelEdit&)> Read;
    std::string Before, After, Caption;
  };
  auto move = [](IOMGrfLabelEdit& m) { return MapPointText(TMapCoordF{m.GetMoveY(), m.GetMoveX()}); };
  const std::vector<Case> cases = {
      {"text", [](IOMGrfLabelEdit& m) { m.SetText("Javor"); }, [](IOMGrfLabelEdit& m) { return m.GetText(); },
       "Lípa srdčitá", "Javor", "změnit text na Javor"},
      {"move x", [](IOMGrfLabelEdit& m) { m.SetMoveX(1.25); }, move, "0;0", "0;1.25", "posunout X na 1,25"},
      {"move y", [](IOMGrfLabelEdit& m) { m.SetMoveY(-3.5); }, move, "0;0", "-3.5;0", "posunout Y na -3,5"},
      {"rotation", [](IOMGrfLabelEdit& m) { m.SetRotation(0.785398f); },
       [](IOMGrfLabelEdit& m) { return std::to_string(std::lround(m.GetRotation() * 1e6)); }, "0", "785398",
       "natočit na 45 °"},
      {"hide", [](IOMGrfLabelEdit& m) { m.SetShow(false); },
       [](IOMGrfLabelEdit& m) { return std::string(m.GetShow() ? "shown" : "hidden"); }, "shown", "hidden",
       "skrýt popisku"},
  };
  ViewCfg->Angle = afGrad;  // the caption names degrees whatever the user's unit
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto mode = Start();
    c.Write(*mode);
    EXPECT_EQ(c.Read(*mode), c.After);
    EXPECT_EQ(mode->UndoCaption(), c.Caption);
    EXPECT_EQ(mode->MemoryCount(), 2);
    c.Write(*mode);  // the same value again: no step
    EXPECT_EQ(mode->MemoryCount(), 2);
    EXPECT_EQ(Tree->GetLabelText(0), "Lípa srdčitá") << "the handed object is never changed";
    mode->Undo();
    EXPECT_EQ(c.Read(*mode), c.Before);
    EXPECT_FALSE(mode->CanUndo());
    EXPECT_EQ(mode->RedoCaption(), c.Caption);
    mode->Redo();
    EXPECT_EQ(c.Read(*mode), c.After);
    mode->Undo();
    ASSERT_TRUE(Dispatcher->ModeDeactivate(omGrfLabel)) << "all undone: no question";
  }
}

TEST_F(LabelModeTest, ANewStepDropsTheRedoTailAndShowingBackNamesItsStep) {
  auto mode = Start();
  mode->SetShow(false);
  mode->SetMoveX(2);
  mode->Undo();
  mode->Undo();
  EXPECT_TRUE(mode->CanRedo());
  mode->SetText("Buk");
  EXPECT_FALSE(mode->CanRedo());
  EXPECT_EQ(mode->MemoryCount(), 2);
  mode->SetShow(false);
  mode->SetShow(true);
  EXPECT_EQ(mode->UndoCaption(), "zobrazit popisku");
}

TEST_F(LabelModeTest, APressOnTheAnchorDragsItSoThatItLiesUnderThePointer) {
  auto mode = Start();
  const TMapCoordF anchor = mode->ActiveCoord();
  ASSERT_GT(Dist(anchor, O), 0.0) << "the default display puts the label below the point";
  // Grab the anchor one pixel off: it still follows the pointer exactly.
  const TMapCoordF grab{anchor.Y + PixelSize(), anchor.X};
  MoveTo(grab, Qt::NoButton);
  EXPECT_EQ(mode->Hint(), "posunout výchozí bod popisky");
  const TMapCoordF to = OnScreen(TMapCoordF{anchor.Y + 40 * PixelSize(), anchor.X - 25 * PixelSize()});
  Drag(grab, to);
  EXPECT_EQ(mode->UndoCaption(), "posunout výchozí bod popisky");
  PaintModes();
  EXPECT_NEAR(mode->ActiveCoord().Y, to.Y, 1e-6);
  EXPECT_NEAR(mode->ActiveCoord().X, to.X, 1e-6);
  mode->Undo();
  PaintModes();
  EXPECT_NEAR(Dist(mode->ActiveCoord(), anchor), 0, 1e-6);
}

TEST_F(LabelModeTest, APressInsideTheLabelMovesItAndOneOutsideTurnsItAboutTheAnchor) {
  Dispatcher->SetCfg([&] {
    TOMDCfg c = Dispatcher->Cfg();
    c.Trim = false;
    return c;
  }());
  auto mode = Start();
  const TDynCoordFArray outline = mode->PaintedOutline();
  ASSERT_GE(outline.size(), 4u);
  // Inside the label along its length, away from the anchor in the middle of its top edge.
  const TMapRectF box = CoordsRect(outline, 0);
  const TMapCoordF inside =
      OnScreen(TMapCoordF{box.P1.Y + 0.2 * (box.P2.Y - box.P1.Y), (box.P1.X + box.P2.X) / 2});
  const TMapCoordF anchor = mode->ActiveCoord();
  ASSERT_GT(Dist(inside, anchor), 6 * PixelSize());
  MoveTo(inside, Qt::NoButton);
  EXPECT_EQ(mode->Hint(), "posunout popisku");
  const TMapCoordF to = OnScreen(TMapCoordF{inside.Y + 30 * PixelSize(), inside.X + 20 * PixelSize()});
  Drag(inside, to);
  EXPECT_EQ(mode->UndoCaption(), "posunout popisku");
  EXPECT_NEAR(mode->GetMoveY(), to.Y - inside.Y, 1e-6);
  EXPECT_NEAR(mode->GetMoveX(), to.X - inside.X, 1e-6);

  // Turning: a quarter turn about the anchor from a point due +Y of it to one due +X of it.
  PaintModes();
  const TMapCoordF a = mode->ActiveCoord();
  const double far = 200 * PixelSize();
  const TMapCoordF from = OnScreen(TMapCoordF{a.Y + far, a.X});
  MoveTo(from, Qt::NoButton);
  EXPECT_EQ(mode->Hint(), "natočit popisku");
  Gui->Status.clear();
  Drag(from, OnScreen(TMapCoordF{a.Y, a.X + far}));
  EXPECT_EQ(mode->UndoCaption(), "natočit popisku");
  const double r = mode->GetRotation();
  EXPECT_TRUE(std::fabs(r - Pi / 2) < 0.02 || std::fabs(r - 3 * Pi / 2) < 0.02) << r;
  EXPECT_EQ(Gui->Status.rfind("natočit na ", 0), 0u) << Gui->Status;
  EXPECT_NEAR(mode->GetMoveY(), to.Y - inside.Y, 1e-6) << "a turn keeps the offset";
}

TEST_F(LabelModeTest, WithTrimASmallOffsetSticksToZeroAlongEachAxis) {
  auto mode = Start();
  mode->SetMoveY(50 * PixelSize());
  PaintModes();
  const TMapCoordF anchor = mode->ActiveCoord();
  // Back towards the point's origin, stopping two pixels short along Y and far along X.
  const TMapCoordF to = OnScreen(TMapCoordF{anchor.Y - 48 * PixelSize(), anchor.X + 30 * PixelSize()});
  Drag(anchor, to);
  EXPECT_EQ(mode->GetMoveY(), 0.0);
  EXPECT_NE(mode->GetMoveX(), 0.0);
  EXPECT_EQ(Gui->Status, "posunout o " + CoordToMetresText(TMapCoordF{0, mode->GetMoveX()}, "dY=%s, dX=%s"));
}

TEST_F(LabelModeTest, APressWithoutMovementStillRecordsAStep) {
  auto mode = Start();
  const TMapCoordF anchor = mode->ActiveCoord();
  Click(anchor);
  EXPECT_EQ(mode->MemoryCount(), 2);
  EXPECT_EQ(mode->UndoCaption(), "posunout výchozí bod popisky");
  EXPECT_NEAR(mode->GetMoveY(), 0, 1e-9);
  EXPECT_NEAR(mode->GetMoveX(), 0, 1e-9);
}

TEST_F(LabelModeTest, ASnapWithoutADragPutsTheAnchorOnTheSnappedPointAndKeepsTheTurn) {
  auto mode = Start();
  mode->SetRotation(0.5f);
  PaintModes();
  const TMapCoordF target{O.Y + 12.5, O.X - 7.25};
  mode->SnapTo(Window, target, stPrecissionInput, TSnapInfo{});
  EXPECT_FLOAT_EQ(mode->GetRotation(), 0.5f);
  EXPECT_EQ(mode->MovingMode(), TGLMovingMode::mmNone);
  EXPECT_EQ(mode->UndoCaption(), "posunout výchozí bod popisky");
  PaintModes();
  EXPECT_NEAR(mode->ActiveCoord().Y, target.Y, 1e-6);
  EXPECT_NEAR(mode->ActiveCoord().X, target.X, 1e-6);
}

TEST_F(LabelModeTest, ClearPutsTheLabelBackAndKeepsTheTextWhereItMayNotBeEdited) {
  for (bool allowText : {true, false}) {
    SCOPED_TRACE(allowText);
    auto mode = Start(allowText);
    EXPECT_EQ(mode->CanClear(), allowText) << "only the text is there to clear";
    mode->SetMoveX(3);
    mode->SetRotation(1);
    mode->SetShow(false);
    TTextCfg big = mode->FetchGrfObject()->LabelDisplay();
    big.FontName = "Tahoma";
    mode->FetchGrfObject()->SetLabelDisplay(big);
    mode->Memory("písmo");
    EXPECT_TRUE(mode->CanClear());
    mode->Clear();
    EXPECT_EQ(mode->UndoCaption(), "výchozí nastavení");
    EXPECT_EQ(mode->GetText(), allowText ? "" : "Lípa srdčitá");
    EXPECT_EQ(mode->GetMoveX(), 0.0);
    EXPECT_EQ(mode->GetRotation(), 0.0f);
    EXPECT_TRUE(mode->GetShow());
    EXPECT_TRUE(SameTextCfg(mode->FetchGrfObject()->LabelDisplay(), DefaultLabelDisplay()));
    EXPECT_FALSE(mode->CanClear());
    mode->Undo();  // the attribute toolbar's step comes back with its display
    EXPECT_EQ(mode->FetchGrfObject()->LabelDisplay().FontName, "Tahoma");
    mode->Accept();
    ASSERT_TRUE(Dispatcher->ModeDeactivate(omGrfLabel));
  }
}

TEST_F(LabelModeTest, EndingAsksOnlyAboutUnacceptedStepsAndCallsBackWithTheEditedCopy) {
  SetSilentMode(false);
  TMessageAnswers answers;
  auto mode = Start(false);
  mode->SetMoveX(4);
  answers.Push("Zrušit");
  EXPECT_FALSE(Dispatcher->ModeDeactivate(omGrfLabel));
  QApplication::processEvents();
  ASSERT_EQ(answers.Texts.size(), 1u);
  EXPECT_NE(answers.Texts[0].find("Přerušit umisťování popisky?"), std::string::npos);
  EXPECT_TRUE(CallBacks.empty());
  mode->Accept();
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omGrfLabel));
  EXPECT_EQ(answers.Texts.size(), 1u) << "accepted: no second question";
  ASSERT_EQ(CallBacks.size(), 1u);
  EXPECT_EQ(CallBacks[0].Action, 11);
  EXPECT_TRUE(CallBacks[0].Ok);
  EXPECT_TRUE(CallBacks[0].LabelDraw);
  EXPECT_EQ(CallBacks[0].Obj->GetAppData("AllowEditLabelText"), "0");
  EXPECT_EQ(CallBacks[0].Obj->GetLabelMove(0).X, 4.0);
  EXPECT_EQ(Tree->GetLabelMove(0).X, 0.0);
}

TEST_F(LabelModeTest, TheLabelOfTheActiveThemeIsEdited) {
  Tree->SetLabelText(3, "Dub");
  Layer->Host.Cfg = Layer->LayerCfg.get();
  Layer->Host.LabelThemes = {0, 3};
  Layer->LayerCfg->FileAdd(true, Layer->Table, "");
  Layer->LayerCfg->SetActiveFileIndex(0);
  Layer->LayerCfg->SetActiveLabelTheme(3);
  ASSERT_EQ(Layer->LayerCfg->ActiveLabelTheme(), 3);
  struct Unhook {
    TEditLayerDouble* L;
    ~Unhook() { L->Host.Cfg = nullptr; }
  } unhook{Layer.get()};
  auto mode = Start();
  EXPECT_EQ(mode->GetText(), "Dub");
  mode->SetText("Dub letní");
  EXPECT_EQ(mode->FetchGrfObject()->GetLabelText(3), "Dub letní");
  EXPECT_EQ(mode->FetchGrfObject()->GetLabelText(0), "Lípa srdčitá");
  mode->Accept();
  EXPECT_EQ(mode->FetchGrfObject()->GetAppData("AllowEditLabelText"), "-1");
}

TEST_F(LabelModeTest, PaintingOutlinesTheLabelDashedAndAHiddenOneFaintly) {
  auto mode = Start();
  auto mc = PaintModes();
  std::vector<TDrawn> dashed;
  for (const auto& d : mc->Of("line"))
    if (d.Dash == dsDash && d.Color == 0xFF2F4F4Fu) dashed.push_back(d);
  ASSERT_EQ(dashed.size(), 1u);
  EXPECT_EQ(dashed[0].Width.Size, 0.6);
  EXPECT_EQ(dashed[0].Lines[0], mode->PaintedOutline());
  EXPECT_TRUE(mode->IsActiveRect());
  const TMapRectF r = mode->ActiveRect(0);
  EXPECT_NE(r.P1.Y, r.P2.Y);
  mode->SetShow(false);
  auto hidden = PaintModes();
  bool outlined = false;
  for (const auto& d : hidden->Of("line")) outlined |= d.Dash == dsDash && d.Color == 0xFF2F4F4Fu;
  EXPECT_TRUE(outlined) << "a hidden label keeps its outline";
  EXPECT_FALSE(mode->FetchGrfObject()->LabelDraw()) << "the body is drawn without its own label";
}

}  // namespace
}  // namespace korvi
