// The placement of the work objects' label by the vector layer on the embedded engine, with the
// real dispatcher and label mode: the refusals before the mode starts, the locks and the set-up of
// the mode, and the mode's end, which writes the placed label of the active theme into every
// locked object in one archive step, or only releases the locks; no lock of the command is left
// behind on any way out.
#include "layers/grf/layer/tests/WorkObjectsKit.h"

namespace korvi::workobjectstest {
namespace {

using PlaceLabel = TWorkObjectsFixture;

TEST_F(PlaceLabel, ConfirmingWritesThePlacedLabelOfTheActiveThemeIntoEveryLockedObject) {
  Layer->PlaceLabel();
  Ref<TOMGrfLabel> mode = Running();
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->GetAction(), dbaPlaceLabel);
  EXPECT_FALSE(mode->GetAllowEditText()) << "one text is not typed for three objects";
  for (int n : {1, 2, 3}) EXPECT_EQ(Lock(n), ltTemporary) << n;
  ASSERT_TRUE(Layer->ModeObjects());
  EXPECT_EQ(Layer->ModeObjects()->Count(), 3);
  // The mode edits the last object locked; only that one is left out of the normal drawing.
  const TGrfIdt edited = mode->FetchGrfObject()->Idt();
  int justEdited = 0;
  for (int n : {1, 2, 3}) justEdited += Layer->IsJustEditedObject(Idt(n)) ? 1 : 0;
  EXPECT_EQ(justEdited, 1);
  EXPECT_TRUE(Layer->IsJustEditedObject(edited));

  mode->SetMoveX(4.5);
  mode->SetMoveY(-2);
  mode->SetRotation(0.75f);
  mode->SetShow(false);
  Reg->Dispatcher->Accept();
  EXPECT_FALSE(Running());
  EXPECT_FALSE(Layer->ModeObjects());
  for (int n : {1, 2, 3}) {
    SCOPED_TRACE(n);
    Ref<IGrfObject> o = Stored(n);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->GetLabelText(0), "strom " + std::to_string(n)) << "each keeps its own text";
    EXPECT_EQ(o->GetLabelMove(0).X, 4.5);
    EXPECT_EQ(o->GetLabelMove(0).Y, -2.0);
    EXPECT_FLOAT_EQ(o->GetLabelRotation(0), 0.75f);
    EXPECT_FALSE(o->GetLabelShow(0));
    EXPECT_EQ(LabelOf(o, 1), "jiný " + std::to_string(n) + " -3.000000,-4.000000 0.000000 shown");
    EXPECT_EQ(Lock(n), ltUnlocked);
    EXPECT_FALSE(Layer->IsJustEditedObject(Idt(n)));
  }
  ASSERT_EQ(App->Log.size(), 5u);
  EXPECT_EQ(App->Log.front(), "begin 11");
  EXPECT_EQ(App->Log.back(), "end 11");
  EXPECT_EQ(Archive->Steps, std::vector<std::string>{"editace textové popisky"});
  EXPECT_TRUE(Lines.empty()) << Lines[0];
}

TEST_F(PlaceLabel, TheTextIsTypedOnlyForOneObjectOfALevelThatAllowsItUnderATheUsersTheme) {
  struct TCase {
    const char* Name;
    std::initializer_list<int> Objects;
    bool LevelAllows, OwnTheme, Allowed;
  } cases[] = {
      {"one object, level forbids", {2}, false, false, false},
      {"one object, the application's theme", {2}, true, true, false},
      {"two objects", {1, 2}, true, false, false},
      {"one object, level allows", {1}, true, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    App->AllowText = c.LevelAllows;
    App->OwnTheme = c.OwnTheme;
    Select(c.Objects);
    std::vector<std::string> before;
    for (int n : c.Objects) before.push_back(Stored(n)->GetLabelText(0));
    Layer->PlaceLabel();
    Ref<TOMGrfLabel> mode = Running();
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->GetAllowEditText(), c.Allowed);
    // The mode lets the text be typed only where allowed; the layer takes it only then too.
    mode->SetText("nový text");
    mode->SetMoveX(7);
    Reg->Dispatcher->Accept();
    std::size_t i = 0;
    for (int n : c.Objects) {
      Ref<IGrfObject> o = Stored(n);
      ASSERT_TRUE(o);
      EXPECT_EQ(o->GetLabelText(0), c.Allowed ? std::string("nový text") : before[i]) << n;
      ++i;
      EXPECT_EQ(o->GetLabelMove(0).X, 7.0) << n;
      EXPECT_EQ(Lock(n), ltUnlocked) << n;
    }
    EXPECT_EQ(Stored(3)->GetLabelMove(0).X, 1.0) << "an object not at work is not touched";
  }
}

TEST_F(PlaceLabel, RefusalsBeforeTheModeStopWithTheirWarningAndLeaveNoLock) {
  struct TCase {
    const char* Name;
    std::function<void(PlaceLabel&)> Arrange;
    std::string Box;
  } cases[] = {
      {"action refused", [](PlaceLabel& T) { T.App->RefuseAction = true; }, "box: akce 11 nyní nelze"},
      {"no map window", [](PlaceLabel& T) { T.Reg->Gui->Windows.Open = false; }, "box: Není aktivní mapové okno!"},
      {"turned view, labels not turned with objects",
       [](PlaceLabel& T) {
         T.Reg->Gui->Windows.Win->Projection->SetProjection(96, TMapCoordF{Y0 + 20, X0}, 500, 0.5f);
         Ref<IGrfFileCfg> cfg = T.Layer->GrfCfg()->GetFileCfg(0);
         TGrfObjectCfg o = cfg->ObjectCfg();
         o.SymbolRotation = srNone;
         cfg->SetObjectCfg(o);
       },
       "box: Nelze editovat popisku v natočeném výřezu, když je změněn způsob natáčení popisek!"},
      {"the single object locked by another",
       [](PlaceLabel& T) {
         T.Select({2});
         ASSERT_TRUE(T.Tools->Locks->AcquirePermanent("DATA", "Park", Idt(2), "cizí", LockNeverExpires));
       },
       ""},
      {"every object refused by the application", [](PlaceLabel& T) { T.App->NotAccepted = {1, 2, 3}; }, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case on a fresh database, layer and lock table.
    TearDown();
    SetUp();
    if (HasFatalFailure()) return;
    c.Arrange(*this);
    Lines.clear();
    Layer->PlaceLabel();
    EXPECT_FALSE(Running());
    EXPECT_FALSE(Layer->ModeObjects());
    ASSERT_FALSE(Lines.empty());
    if (!c.Box.empty()) {
      EXPECT_EQ(Lines, std::vector<std::string>{c.Box});
    }
    for (int n : {1, 3}) EXPECT_EQ(Lock(n), ltUnlocked) << n;
    EXPECT_TRUE(App->Log.empty()) << App->Log[0];
    EXPECT_TRUE(Archive->Steps.empty());
  }
}

TEST_F(PlaceLabel, ATurnedViewWhereLabelsTurnWithTheirObjectsStartsTheMode) {
  Reg->Gui->Windows.Win->Projection->SetProjection(96, TMapCoordF{Y0 + 20, X0}, 500, 0.5f);
  Layer->PlaceLabel();
  EXPECT_TRUE(Running());
  EXPECT_TRUE(Lines.empty()) << Lines[0];
}

TEST_F(PlaceLabel, CancelRefusalsAndOthersLocksLeaveTheirObjectsAsStoredAndNoLockOfTheCommand) {
  // Object 1 is locked by another user: left out with a line, its lock kept.
  ASSERT_TRUE(Tools->Locks->AcquirePermanent("DATA", "Park", Idt(1), "cizí", LockNeverExpires));
  App->Refused = {2};
  Layer->PlaceLabel();
  Ref<TOMGrfLabel> mode = Running();
  ASSERT_TRUE(mode);
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0].rfind("W: ", 0), 0u) << Lines[0];
  EXPECT_EQ(Layer->ModeObjects()->Count(), 2);
  mode->SetMoveX(9);
  Reg->Dispatcher->Accept();
  EXPECT_EQ(Lines.back(), "E: záznam 2 nelze změnit");
  EXPECT_EQ(Stored(1)->GetLabelMove(0).X, 1.0);
  EXPECT_EQ(Stored(2)->GetLabelMove(0).X, 1.0) << "the refused record keeps its old label";
  EXPECT_EQ(Stored(3)->GetLabelMove(0).X, 9.0);
  EXPECT_EQ(Lock(1), ltPermanent);
  EXPECT_EQ(Lock(2), ltUnlocked);
  EXPECT_EQ(Lock(3), ltUnlocked);

  // Cancelled after a change (the question answered yes): nothing written, every lock goes.
  App->Log.clear();
  Archive->Steps.clear();
  App->Refused.clear();
  Select({2, 3});
  Layer->PlaceLabel();
  mode = Running();
  ASSERT_TRUE(mode);
  EXPECT_EQ(Lock(2), ltTemporary);
  mode->SetMoveX(-5);
  mode->Undo();
  mode = nullptr;
  ASSERT_TRUE(Reg->Dispatcher->ModeDeactivate(omGrfLabel));
  EXPECT_TRUE(App->Log.empty()) << App->Log[0];
  EXPECT_TRUE(Archive->Steps.empty());
  EXPECT_EQ(Stored(3)->GetLabelMove(0).X, 9.0);
  EXPECT_EQ(Lock(2), ltUnlocked);
  EXPECT_EQ(Lock(3), ltUnlocked);
  EXPECT_FALSE(Layer->IsJustEditedObject(Idt(3)));
  EXPECT_FALSE(Layer->ModeObjects());
}

}  // namespace
}  // namespace korvi::workobjectstest
