// The editor's commands with the undo memory, the object actions' refusals, the reorder rules,
// and the three checks of OK with their fixes (answered by clicking the boxes' buttons).

#include "objects/defeditor/tests/EditorTestKit.h"

namespace korvi {
namespace {

using namespace defedtest;

class EditorCommands : public EditorFixture {
protected:
  void StorePoint(std::int32_t Number, std::vector<Ref<IGrfObject>> Objects, float Half = 1) {
    Store(134, Number, Objects, [Half](IObjDef& D) {
      auto& p = dynamic_cast<INVPointDef&>(D);
      p.SetLeft(Half), p.SetRight(Half), p.SetTop(Half), p.SetBottom(Half);
    });
  }
  static std::string Text(const Ref<IMapObject>& D) { return PayloadText(D); }
};

TEST_F(EditorCommands, EveryCommandUndoesAndRedoesWithItsCaption) {
  struct TCase {
    const char* Action;
    const char* Caption;
    std::vector<int> Selection;
  };
  const std::vector<TCase> cases = {
      {"A_Rotate90", "natočit o 90°", {}},
      {"A_Rotate180", "natočit o 180°", {}},
      {"A_Rotate270", "natočit o 270°", {}},
      {"A_FlipHorizontal", "zrcadlit horizontálně", {}},
      {"A_FlipVertical", "zrcadlit vertikálně", {}},
      {"A_BringFront", "zařadit navrch", {0}},
      {"A_BringUp", "zařadit nahoru", {0}},
      {"A_BringDown", "zařadit dolů", {2}},
      {"A_BringBottom", "zařadit dospod", {2}},
  };
  StorePoint(1, {DefLine({{0.1, 0.2}, {0.5, 0.2}}), DefLine({{-0.3, 0.1}, {0.2, 0.7}}), DefLine({{0, -0.5}, {0.4, -0.5}})});
  Edit(134, 1, [&](TObjDefDlg& D) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Action);
      const std::string before = Text(Ref<IMapObject>(D.Obj()));
      D.SetSelection(c.Selection);
      D.UpdateActionStates();
      ASSERT_TRUE(D.Action(c.Action)->isEnabled());
      D.Action(c.Action)->trigger();
      const std::string after = Text(Ref<IMapObject>(D.Obj()));
      EXPECT_NE(after, before);
      EXPECT_EQ(D.UndoCaption(), c.Caption);
      D.Undo();
      EXPECT_EQ(Text(Ref<IMapObject>(D.Obj())), before);
      EXPECT_EQ(D.RedoCaption(), c.Caption);
      EXPECT_TRUE(D.Selection().empty());
      D.Redo();
      EXPECT_EQ(Text(Ref<IMapObject>(D.Obj())), after);
      D.Undo();
    }
    // Undo after three commands, then a new command: the redo steps are gone.
    D.Action("A_Rotate90")->trigger();
    D.Action("A_Rotate90")->trigger();
    D.Action("A_Rotate90")->trigger();
    D.Undo();
    D.Undo();
    EXPECT_TRUE(D.CanRedo());
    D.Action("A_FlipVertical")->trigger();
    EXPECT_FALSE(D.CanRedo());
    EXPECT_EQ(D.UndoCaption(), "zrcadlit vertikálně");
    D.Undo();
    EXPECT_EQ(D.UndoCaption(), "natočit o 90°");
  });
}

TEST_F(EditorCommands, ReorderingFollowsTheObjectAndIsDisabledAtTheEnds) {
  StorePoint(2, {DefLine({{0, 0}, {0.1, 0}}), DefLine({{0, 0.1}, {0.1, 0.1}}), DefLine({{0, 0.2}, {0.1, 0.2}})});
  Edit(134, 2, [&](TObjDefDlg& D) {
    const std::string last = Text(Ref<IMapObject>(D.Obj()->GetObjects(2)));
    D.SetSelection({2});
    D.UpdateActionStates();
    EXPECT_FALSE(D.Action("A_BringUp")->isEnabled());
    EXPECT_FALSE(D.Action("A_BringFront")->isEnabled());
    EXPECT_TRUE(D.Action("A_BringDown")->isEnabled());
    D.Action("A_BringBottom")->trigger();
    EXPECT_EQ(D.Selection(), (std::vector<int>{0}));
    EXPECT_EQ(Text(Ref<IMapObject>(D.Obj()->GetObjects(0))), last);
    D.UpdateActionStates();
    EXPECT_FALSE(D.Action("A_BringBottom")->isEnabled());
    EXPECT_FALSE(D.Action("A_BringDown")->isEnabled());
    D.Action("A_BringUp")->trigger();
    EXPECT_EQ(D.Selection(), (std::vector<int>{1}));
    EXPECT_EQ(Text(Ref<IMapObject>(D.Obj()->GetObjects(1))), last);
    // Two selected: no reordering.
    D.SetSelection({0, 1});
    D.UpdateActionStates();
    EXPECT_FALSE(D.Action("A_BringUp")->isEnabled());
  });
}

TEST_F(EditorCommands, ObjectActionsAreRefusedWithTheWrongSelection) {
  StorePoint(3, {DefLine({{0, 0}, {0.1, 0}}), DefLine({{0, 0.1}, {0.1, 0.1}})});
  Edit(134, 3, [&](TObjDefDlg& D) {
    struct TCase {
      TDBAction Action;
      std::vector<int> Selection;
      std::string Refusal;
    };
    const std::vector<TCase> cases = {
        {dbaGrfEdit, {}, "Musí být vybrán právě jeden objekt!"},
        {dbaGrfEdit, {0, 1}, "Musí být vybrán právě jeden objekt!"},
        {dbaGrfEdit, {1}, ""},
        {dbaDuplicate, {}, "Musí být vybrán alespoň jeden objekt!"},
        {dbaTran, {}, "Musí být vybrán alespoň jeden objekt!"},
        {dbaTran, {0}, ""},
        {dbaAlign, {0}, "Musí být vybrán alespoň dva objekty!"},
        {dbaAlign, {0, 1}, ""},
        {dbaCreate, {}, ""},
    };
    for (const TCase& c : cases) {
      D.SetSelection(c.Selection);
      std::string why = "x";
      EXPECT_EQ(D.AcceptAction(c.Action, why), c.Refusal.empty()) << static_cast<int>(c.Action);
      EXPECT_EQ(why, c.Refusal);
    }
    // While the dropper runs, no action starts.
    D.ExecuteAction(dbaDropper);
    EXPECT_EQ(D.OMD()->ActiveMode(), omDropper);
    std::string why;
    EXPECT_FALSE(D.AcceptAction(dbaCreate, why));
    EXPECT_NE(why.find("nelze zahájit v tomto operačním módu!"), std::string::npos);
  });
}

TEST_F(EditorCommands, TheDropperTakesAndGivesAttributesOnTheSameObjectOnly) {
  Ref<IGrfObject> red = DefLine({{-0.5, 0}, {0.5, 0}});
  red->SetAttributeByKind(akLineColor, TVariant(12));
  StorePoint(4, {red, DefLine({{-0.5, 0.5}, {0.5, 0.5}})});
  Edit(134, 4, [&](TObjDefDlg& D) {
    auto colour = [&](int I) { return D.Obj()->GetObjects(I)->GetAttributeByKind(akLineColor).AsInteger(); };
    D.ExecuteAction(dbaDropper);
    // Nothing taken yet: giving changes nothing and records nothing.
    const int steps = D.MemoryCount();
    D.ApplyAttributes(1);
    EXPECT_EQ(D.MemoryCount(), steps);
    // Pressed on one object and released on another: nothing moves.
    Mouse(D, QEvent::MouseButtonPress, Pixel(D, At(0, 0)), Qt::LeftButton, Qt::LeftButton);
    Mouse(D, QEvent::MouseButtonRelease, Pixel(D, At(0, 0.5)), Qt::LeftButton, Qt::NoButton);
    Click(D, Pixel(D, At(0, 0.5)), Qt::ShiftModifier);
    EXPECT_EQ(colour(1), 1);
    EXPECT_EQ(D.MemoryCount(), steps);
    // Taken from the red line, given to the other one.
    Click(D, Pixel(D, At(0, 0)));
    EXPECT_EQ(D.MemoryCount(), steps) << "taking changes nothing";
    Click(D, Pixel(D, At(0, 0.5)), Qt::ShiftModifier);
    EXPECT_EQ(colour(1), 12);
    EXPECT_EQ(D.UndoCaption(), "přenos atributů");
    EXPECT_EQ(D.OMD()->ActiveMode(), omDropper) << "the dropper stays for the next object";
  });
}

TEST_F(EditorCommands, NegativeCoordinatesOfALineAreMovedForAllZonesWhenAccepted) {
  Store(135, 5, {DefLine({{-0.3, 0}, {0.2, 0}}), DefLine({{0.5, 0.1}, {0.8, 0.1}})}, [](IObjDef& D) {
    auto& l = dynamic_cast<INVLineDef&>(D);
    l.SetWidth(1), l.SetLength(2), l.SetStartLength(1);
    l.SetObjectPlacement(0, lopStart);
  });
  TSilentModeScope loud(false);
  TBoxAnswers boxes({"Ano"});
  const bool ok = Edit(135, 5, [&](TObjDefDlg& D) { D.OkBtnClick(); });
  EXPECT_TRUE(ok);
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_NE(boxes.Texts[0].find("Objekty (1) obsahují zápornou souřadnici!"), std::string::npos);
  Ref<INVLineDef> l = QueryInterface<INVLineDef>(Stored(135, 5));
  ASSERT_TRUE(l);
  auto y0 = [&](int I) { return QueryInterface<IGrfLine>(l->GetObjects(I))->GetCoord(0, 0).Y - DefinitionOrigin.Y; };
  EXPECT_NEAR(y0(0), 0, 1e-3);
  EXPECT_NEAR(y0(1), 0.8, 1e-3) << "every object of every zone moves by the same amount";
}

TEST_F(EditorCommands, DecliningAFixKeepsTheDialogOpenWithTheOffendersSelected) {
  Store(136, 6, {DefLine({{0.1, 0.1}, {0.3, 0.2}}), DefLine({{0.2, 0.2}, {0.4, 1.5}})}, [](IObjDef& D) {
    auto& h = dynamic_cast<INVHatchDef&>(D);
    h.SetWidth(1), h.SetHeight(1);
  });
  TSilentModeScope loud(false);
  TBoxAnswers boxes({"Ne", "Ano"});
  const bool ok = Edit(136, 6, [&](TObjDefDlg& D) {
    D.OkBtnClick();
    EXPECT_TRUE(D.isVisible());
    EXPECT_EQ(D.Selection(), (std::vector<int>{1}));
    D.OkBtnClick();
  });
  EXPECT_TRUE(ok);
  ASSERT_EQ(boxes.Texts.size(), 2u);
  EXPECT_NE(boxes.Texts[0].find("přesahují rozměry definice"), std::string::npos);
  Ref<INVHatchDef> h = QueryInterface<INVHatchDef>(Stored(136, 6));
  ASSERT_TRUE(h);
  EXPECT_NEAR(h->GetHeight(), 1.5, 1e-3) << "the height grows to the object";
  EXPECT_NEAR(h->GetWidth(), 1, 1e-3) << "the width no object needs stays";
  EXPECT_EQ(h->GetObjects(0)->Definition(), gdHatchDef);
}

TEST_F(EditorCommands, ALargerPointFrameMayShrinkAndDecliningStillCloses) {
  StorePoint(7, {DefLine({{-0.2, -0.1}, {0.3, 0.2}})}, 2);
  TSilentModeScope loud(false);
  {
    TBoxAnswers boxes({"Ne"});
    EXPECT_TRUE(Edit(134, 7, [&](TObjDefDlg& D) { D.OkBtnClick(); }));
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_NE(boxes.Texts[0].find("nevyplňují rozměry definice"), std::string::npos);
    EXPECT_NEAR(QueryInterface<INVPointDef>(Stored(134, 7))->GetLeft(), 2, 1e-3);
  }
  TBoxAnswers yes({"Ano"});
  EXPECT_TRUE(Edit(134, 7, [&](TObjDefDlg& D) { D.OkBtnClick(); }));
  ASSERT_EQ(yes.Texts.size(), 1u);
  Ref<INVPointDef> p = QueryInterface<INVPointDef>(Stored(134, 7));
  EXPECT_LT(p->GetLeft() + p->GetRight(), 1);
}

}  // namespace
}  // namespace korvi
