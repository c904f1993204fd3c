// The graphic editing of a stored object by the vector layer with the real line editing mode, the
// real lock manager and change archive: the object reopened, changed and stored as one archive
// step that undo takes back; left unchanged or with "Ne" nothing is written; refused, locked by
// another or unable to start, the command leaves no lock behind.
#include "layers/grf/layer/tests/LayerPlaceKit.h"

#include "modes/edit/T_OMEdit.h"

namespace korvi::placetest {
namespace {

class LayerGrfEdit : public LayerPlace {
protected:
  Ref<TOMEdit> EditMode() {
    return Ref<TOMEdit>(dynamic_cast<TOMEdit*>(Reg->Dispatcher->GetRunningMode(omEditLine).get()));
  }
  // The mode's object gets a new first vertex, recorded as one undo step of the mode.
  void MoveStart(const Ref<TOMEdit>& Mode, const TMapCoordF& To) {
    Ref<IGrfLine> line = QueryInterface<IGrfLine>(Mode->FetchGrfObject());
    ASSERT_TRUE(line);
    std::vector<TMapCoordF> c = line->GetElementCoords(0);
    c[0] = To;
    line->SetElementCoords(0, c);
    Mode->Memory("posunout");
  }
  // Only the selection's entry is left on the work stack.
  bool WorkStackClean() { return Layer->Work().Works().size() == 1 && Layer->Work().Works()[0].Name == "select"; }
};

TEST_F(LayerGrfEdit, AnEditedLineIsStoredAsOneArchiveStepThatUndoRestores) {
  Layer->GrfEditation();
  Ref<TOMEdit> mode = EditMode();
  ASSERT_TRUE(mode) << (Lines.empty() ? "" : Lines[0]);
  EXPECT_EQ(Reg->Dispatcher->ActiveMode(), omEditLine);
  // The object is locked, the application sees it as the work object, the windows leave it out.
  EXPECT_EQ(LockKind(*Tools->Locks, LineIdt(1)), ltTemporary);
  EXPECT_EQ(Layer->Work().Works().back().Name, "GrfEditation");
  EXPECT_TRUE(SameGrfIdt(Layer->WorkFirstIdt(), LineIdt(1)));
  EXPECT_TRUE(Layer->IsJustEditedObject(LineIdt(1)));
  EXPECT_TRUE(mode->GetAllowAcceptObject());
  EXPECT_TRUE(mode->GetAllowEditAttributes());
  const TMapCoordF to{Y0 + 2, X0 - 3};
  MoveStart(mode, to);
  ASSERT_TRUE(Reg->Dispatcher->CanAccept());
  Reg->Dispatcher->Accept();
  EXPECT_FALSE(EditMode());
  EXPECT_NEAR(StoredStart(1).Y, to.Y, 0.002);
  EXPECT_NEAR(StoredStart(1).X, to.X, 0.002);
  EXPECT_TRUE(Unlocked(1));
  EXPECT_TRUE(WorkStackClean());
  EXPECT_FALSE(Layer->IsJustEditedObject(LineIdt(1)));
  EXPECT_EQ(App->Log, (std::vector<std::string>{"begin 6", "admin 6 1", "end 6"}));
  EXPECT_TRUE(Lines.empty()) << Lines[0];
  ASSERT_TRUE(Archive_->CanUndo());
  EXPECT_EQ(Archive_->UndoCaption(), "editace grafiky objektu");
  ASSERT_TRUE(Archive_->Undo()) << Archive_->LastError();
  EXPECT_NEAR(StoredStart(1).Y, Y0 + 10, 1e-6);
  EXPECT_NEAR(StoredStart(1).X, X0, 1e-6);
  EXPECT_FALSE(Archive_->CanUndo());
}

TEST_F(LayerGrfEdit, LeftUnchangedOrWithNoNothingIsWrittenAndTheLockGoes) {
  struct TCase {
    const char* Name;
    bool Change;
    const char* Answer;
    std::size_t Asked;
  };
  const TCase cases[] = {
      {"left unchanged", false, "", 0},
      {"changed, saving declined", true, "Ne", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    App->Log.clear();
    Layer->GrfEditation();
    Ref<TOMEdit> mode = EditMode();
    ASSERT_TRUE(mode);
    if (c.Change) MoveStart(mode, TMapCoordF{Y0 + 1, X0 + 1});
    TBoxAnswers boxes;
    if (*c.Answer) boxes.Push(c.Answer);
    SetSilentMode(false);
    EXPECT_TRUE(Reg->Dispatcher->ModeDeactivate(omEditLine));
    SetSilentMode(true);
    EXPECT_EQ(boxes.Texts.size(), c.Asked);
    if (c.Asked) {
      EXPECT_EQ(boxes.Texts[0], "Chcete uložit změny v objektu objekt 1?");
    }
    EXPECT_FALSE(EditMode());
    EXPECT_NEAR(StoredStart(1).Y, Y0 + 10, 1e-6);
    EXPECT_TRUE(Unlocked(1));
    EXPECT_TRUE(WorkStackClean());
    EXPECT_TRUE(App->Log.empty()) << App->Log[0];
    EXPECT_FALSE(Archive_->CanUndo());
  }
}

// A view mode the test may keep from ending.
class TStubbornView : public TOperatingMode {
public:
  using TOperatingMode::TOperatingMode;
  bool CanFinish() override { return MayFinish; }
  static inline bool MayFinish = true;
};

TEST_F(LayerGrfEdit, ACommandThatCannotStartTheModeLeavesNoLockAndSaysWhy) {
  Reg->Dispatcher->RegisterMode(omZoom, ModeClass<TStubbornView>("TStubbornView"));
  struct TCase {
    const char* Name;
    std::function<void()> Arrange;
    std::string Line;  // the box shown; empty: none
    TLockType Lock;    // the object's lock afterwards
  };
  const TCase cases[] = {
      {"no active map window", [this] { Reg->Gui->Windows.Open = false; }, "box: Není aktivní mapové okno pro tvorbu!",
       ltUnlocked},
      {"refused by the application", [this] { App->PrepareRefusal = "akce není povolena"; }, "box: akce není povolena",
       ltUnlocked},
      {"object refused", [this] { App->NotAccepted = {1}; }, "box: objekt 1 nelze použít", ltUnlocked},
      {"locked by another",
       [this] {
         ASSERT_TRUE(Tools->Locks->AcquirePermanent("DATA", "Park", LineIdt(1), "cizí", LockNeverExpires, 2));
       },
       "lock", ltPermanent},
      {"view mode will not end",
       [this] {
         TStubbornView::MayFinish = false;
         ASSERT_TRUE(Reg->Dispatcher->ModeActivate(omZoom));
       },
       "", ltUnlocked},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Lines.clear();
    c.Arrange();
    Layer->GrfEditation();
    EXPECT_FALSE(EditMode());
    EXPECT_EQ(LockKind(*Tools->Locks, LineIdt(1)), c.Lock);
    EXPECT_TRUE(WorkStackClean());
    EXPECT_FALSE(Layer->IsJustEditedObject(LineIdt(1)));
    if (c.Line == "lock") {
      ASSERT_EQ(Lines.size(), 1u);
      // The layer's name of the object and the lock manager's own text.
      EXPECT_EQ(Lines[0], "box: objekt 1 " + Tools->Locks->LastMsg());
      EXPECT_NE(Lines[0].find("uzamčeno"), std::string::npos) << Lines[0];
    } else if (c.Line.empty()) {
      EXPECT_TRUE(Lines.empty()) << Lines[0];
    } else {
      EXPECT_EQ(Lines, std::vector<std::string>{c.Line});
    }
    // Back to the fixture's state.
    Reg->Gui->Windows.Open = true;
    App->PrepareRefusal.clear();
    App->NotAccepted.clear();
    if (LockKind(*Tools->Locks, LineIdt(1)) == ltPermanent) Tools->Locks->ReleasePermanent("DATA", "Park", LineIdt(1), true);
    TStubbornView::MayFinish = true;
    Reg->Dispatcher->ModesDeactivate(ModeBit(omZoom));
  }
  // Afterwards the command works as ever.
  Layer->GrfEditation();
  EXPECT_TRUE(EditMode());
}

TEST_F(LayerGrfEdit, ARefusedRecordReadsTheObjectBackAndReleasesTheLock) {
  App->Refused = {1};
  Layer->GrfEditation();
  Ref<TOMEdit> mode = EditMode();
  ASSERT_TRUE(mode);
  MoveStart(mode, TMapCoordF{Y0 + 3, X0 + 3});
  Reg->Dispatcher->Accept();
  EXPECT_FALSE(EditMode());
  EXPECT_NEAR(StoredStart(1).Y, Y0 + 10, 1e-6);
  EXPECT_TRUE(Unlocked(1));
  EXPECT_TRUE(WorkStackClean());
  EXPECT_EQ(Lines, std::vector<std::string>{"box: objekt 1 nelze změnit"});
}

}  // namespace
}  // namespace korvi::placetest
