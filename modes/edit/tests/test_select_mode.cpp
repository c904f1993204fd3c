// The selection mode through the real dispatcher over graphic files on the embedded engine and a
// real selection table: clicks, repeated clicks, rubber bands (also in a turned view), Shift,
// the automatic change of the active file, select all, invert and unselect, the hints, the
// clipboard and archive commands, the pointer's popup and the identification window's list.

#include <QApplication>
#include <QMainWindow>

#include <algorithm>
#include <numbers>

#include "modes/Tw_Ident.h"
#include "modes/edit/tests/SelectModeKit.h"
#include "modes/tests/test_ident_kit.h"
#include "objects/nonvisual/T_ObjLevels.h"

// The engine runs in process (tests/test_engine_env.cpp).

namespace korvi {
namespace {

using namespace selecttest;

using TNumbers = std::set<int>;

class SelectMode : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    ResetDbActionDefs();
    Main = std::make_unique<QMainWindow>();
    Reg = MakeRef<TRegistry>();
    Reg->SetJIV(Mgr);
    Reg->SetASC(Asc);
    Reg->SetSysAdmin(SysAdmin);
    Reg->SetArchive(Undo = MakeRef<TUndoArchive>());
    Reg->SetCfg(MakeRef<TCfgMgr>(MakeRef<TMemCfgStorage>()));
    Reg->SetGUI(MakeRef<TMapGUISlots>());
    Reg->Gui = Gui = MakeRef<TGuiDouble>(Main.get());
    Reg->Process = Process = MakeRef<viewkit::TProcessDouble>();
    Reg->IdentMgr = MakeRef<TIdentMgr>();
    Layer = MakeRef<TGrfLayer>();
    Layer->AppD = MakeRef<TAppDouble>(MakeRef<apptest::TEnvDouble>());
    auto views = MakeRef<TViewLayers>();
    views->Layer = Layer;
    Reg->ViewLayersD = views;
    auto layers = MakeRef<TLayerMgr>();
    layers->Layer = Layer;
    Reg->LayerMgr = layers;
    Reg->Omd = Dispatcher = MakeRef<TMapOMD>();
    SetMapInterface(Reg);

    AddFile("Zelen", {{1, At(0, 0)}, {2, At(0.2, 0)}, {3, At(10, 0)}, {4, At(20, 5)}, {5, At(-10, 0)},
                      {6, At(5, 4)}, {7, At(5, 6)}, {8, At(5, 9.5)}, {9, At(8, 8)}});
    AddFile("Lipy", {{11, At(0, 30)}, {12, At(3, 30)}});
    Layer->GrfCfg = MakeRef<TLayerGrfCfg>(Host);
    Host.Cfg = Layer->GrfCfg.get();
    for (const char* t : {"Zelen", "Lipy"}) Layer->GrfCfg->FileAdd(true, t, "");

    Window = MakeRef<TSelWindow>(Layer.get());
    Gui->List.W[0] = Window.get();
    RegisterSelectMode(*Dispatcher);
    ASSERT_TRUE(Dispatcher->ModeActivate(omGrfSelect));
    Mode()->Picker().Now = [this] { return Clock; };
    Mode()->Picker().Confirm = [this](const std::string& Key, const std::string& Text) {
      Questions.push_back(Key + "|" + Text);
      return Answer;
    };
  }
  void TearDown() override {
    if (Dispatcher) Dispatcher->ModesDeactivate(~TOperatingModeTypes{0});
    delete IdentWin;
    IdentWin = nullptr;
    Gui->ToolWindows.clear();
    Gui->ToolBars.clear();
    Gui->List.W[0] = nullptr;
    Layer->Sel = nullptr;
    Layer->GrfCfg = nullptr;
    Host.Files.clear();
    Files.clear();
    Reg->Omd = nullptr;
    Dispatcher = nullptr;
    SetMapInterface(nullptr);
    Main.reset();
    ResetDbActionDefs();
    for (std::uint8_t f = 0; f < 8; ++f) ClearGlobalFlag(f);
    SetSilentMode(false);
    TablesFixture::TearDown();
  }

  void AddFile(const std::string& Table, const std::vector<std::pair<int, TMapCoordF>>& Points) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", Table, "", true, e);
    ASSERT_TRUE(f) << e.ToString();
    // The file's levels: a non-visual object beside the drawings.
    auto levels = MakeRef<TObjLevels>();
    levels->AddLevel(1, "Stromy");
    ASSERT_TRUE(f->ObjectInsert(levels, true));
    for (const auto& [n, p] : Points) {
      Ref<TObjPoint> o(new TObjPoint());
      o->SetOrigin(p);
      o->SetIdt(TGrfIdt::Make(1, 1, 0, n));
      ASSERT_TRUE(f->ObjectInsert(o, true)) << n;
      Layer->Points.push_back({Table, o->Idt(), p});
    }
    f->CalcSystemInfo();
    Files.push_back(f);
    Host.Files[Table] = f;
  }

  TOMGrfSelect* Mode() { return dynamic_cast<TOMGrfSelect*>(Dispatcher->RunningActiveMode().get()); }

  void Move(TMapCoordF P, TShiftState S = 0) { Dispatcher->PointingDeviceMove(Window.get(), P, S); }
  void Click(TMapCoordF P, TShiftState S = 0) {
    Move(P, S);
    Dispatcher->PointingDeviceDown(Window.get(), P, mbLeft, S);
    Dispatcher->PointingDeviceUp(Window.get(), P, mbLeft, S);
    Dispatcher->PointingDeviceClick(Window.get(), P, mbLeft, S);
  }
  void Drag(TMapCoordF A, TMapCoordF B, TShiftState S = 0) {
    Move(A, S);
    Dispatcher->PointingDeviceDown(Window.get(), A, mbLeft, S);
    Move(TMapCoordF{(A.Y + B.Y) / 2, (A.X + B.X) / 2}, S);
    Move(B, S);
    Dispatcher->PointingDeviceUp(Window.get(), B, mbLeft, S);
  }
  // The numbers of the selected objects (of the active file).
  TNumbers Selected() {
    TNumbers r;
    if (Ref<ISelectFile> s = Layer->SelectFile())
      s->ReadIdts(pmNone, "", "", [&](const TGrfIdt& I, double) { r.insert(I.Number); });
    return r;
  }
  void Select(const TNumbers& Numbers) {
    TGrfIdts idts;
    for (int n : Numbers) idts.push_back(TGrfIdt::Make(1, 1, 0, n));
    Ref<ISelectFile> s = Layer->SelectFile();
    if (idts.empty())
      s->Clear();
    else
      s->Make(idts);
  }
  static TDateTime Seconds(double S) { return S / 86400.0; }

  std::unique_ptr<QMainWindow> Main;
  Ref<TRegistry> Reg;
  Ref<TUndoArchive> Undo;
  Ref<TGuiDouble> Gui;
  Ref<viewkit::TProcessDouble> Process;
  Ref<TGrfLayer> Layer;
  TCfgHost Host;
  std::vector<Ref<IGrfFile>> Files;
  Ref<TMapOMD> Dispatcher;
  Ref<TSelWindow> Window;
  TTWIdent* IdentWin = nullptr;
  TDateTime Clock = 46000.5;
  bool Answer = true;
  std::vector<std::string> Questions;
};

// --- picking ----------------------------------------------------------------------------------

TEST_F(SelectMode, ClicksBandsAndShiftChangeTheSelection) {
  enum TGesture { gClick, gDrag };
  struct TCase {
    const char* Name;
    TNumbers Before;
    TGesture Gesture;
    TMapCoordF A, B;
    TShiftState Shift;
    TNumbers After;
  };
  const std::vector<TCase> cases = {
      {"a click on an object selects it alone", {3, 4}, gClick, At(10, 0), {}, 0, {3}},
      {"a click on another object replaces the selection", {3}, gClick, At(20, 5), {}, 0, {4}},
      {"a click on empty map clears the selection", {3, 4}, gClick, At(0, -20), {}, 0, {}},
      {"a click on empty map with nothing selected leaves it empty", {}, gClick, At(0, -20), {}, 0, {}},
      {"Shift adds the clicked object", {3}, gClick, At(20, 5), {}, ssShift, {3, 4}},
      {"Shift on a selected object takes it out and keeps the others", {3, 4, 5}, gClick, At(20, 5), {}, ssShift,
       {3, 5}},
      {"Shift on empty map changes nothing", {3, 4}, gClick, At(0, -20), {}, ssShift, {3, 4}},
      {"a band selects exactly what lies in it", {5}, gDrag, At(-1, -1), At(25, 10), 0, {1, 2, 3, 4, 6, 7, 8, 9}},
      {"a band drawn from its other corner selects the same", {5}, gDrag, At(25, 10), At(-1, -1), 0,
       {1, 2, 3, 4, 6, 7, 8, 9}},
      {"a Shift band toggles what it catches", {1, 5}, gDrag, At(-1, -1), At(25, 10), ssShift,
       {2, 3, 4, 5, 6, 7, 8, 9}},
      {"a band over empty map clears the selection", {1, 5}, gDrag, At(-30, -30), At(-20, -20), 0, {}},
      {"a drag shorter than the sensitivity is a click", {5}, gDrag, At(10, 0), At(10.2, 0), 0, {3}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Select(c.Before);
    Clock += Seconds(60);  // every case starts a new click cycle
    if (c.Gesture == gClick)
      Click(c.A, c.Shift);
    else
      Drag(c.A, c.B, c.Shift);
    EXPECT_EQ(Selected(), c.After);
    EXPECT_TRUE(Window->Bands.empty()) << "no rubber band stays on the screen";
    EXPECT_FALSE(Mode()->Pressed());
  }
  EXPECT_TRUE(Questions.empty()) << "the active file held what was found";
}

TEST_F(SelectMode, TheStickyShiftOfTheDispatcherActsAsTheKey) {
  Select({3});
  Dispatcher->SetActiveModeShift(true);
  Move(At(20, 5));
  EXPECT_EQ(Dispatcher->Hint(), "Vybráno: Strom 3");
  Select({});
  Move(At(20, 5));
  EXPECT_EQ(Dispatcher->Hint(), "Přidat: Strom 4");
  Select({3});
  Clock += Seconds(100);
  Click(At(20, 5));
  EXPECT_EQ(Selected(), (TNumbers{3, 4}));
  Clock += Seconds(100);
  Click(At(20, 5));
  EXPECT_EQ(Selected(), TNumbers{3});
  Dispatcher->SetActiveModeShift(false);
  Clock += Seconds(100);
  Click(At(20, 5));
  EXPECT_EQ(Selected(), TNumbers{4});
}

TEST_F(SelectMode, TheRubberBandShowsOnlyBeyondTheSensitivity) {
  const double tol = TGrfSelectPicker::Tolerance(Window.get());
  ASSERT_NEAR(tol, 5 * Window->Projection->OnePixelSize(), 1e-9) << "the normal sensitivity is five pixels";
  struct TCase {
    double Along;
    bool Shown;
  };
  for (const TCase& c : std::vector<TCase>{{0, false}, {tol * 0.9, false}, {tol * 1.1, true}, {30, true}}) {
    SCOPED_TRACE(c.Along);
    Window->Bands.clear();
    Move(At(-40, -40));
    Dispatcher->PointingDeviceDown(Window.get(), At(-40, -40), mbLeft, 0);
    Move(At(-40 + c.Along, -40));
    EXPECT_EQ(Window->Bands.size(), c.Shown ? 1u : 0u);
    if (c.Shown) {
      EXPECT_EQ(Window->Bands[0].first, At(-40, -40));
      EXPECT_EQ(Window->Bands[0].second, At(-40 + c.Along, -40));
    }
    Dispatcher->PointingDeviceUp(Window.get(), At(-40 + c.Along, -40), mbLeft, 0);
    EXPECT_TRUE(Window->Bands.empty());
  }
}

TEST_F(SelectMode, InATurnedViewTheBandIsTheRectangleOnTheScreen) {
  // Corners 10 m apart along Y: in a view turned by 45° the band on the screen is the square
  // standing on that diagonal (6, 7 and 8 lie in it, 9 just beside it); the map-axis rectangle of
  // the two corners has no width at all.
  struct TCase {
    float Rotation;
    TNumbers After;
  };
  for (const TCase& c : std::vector<TCase>{{static_cast<float>(std::numbers::pi / 4), {6, 7, 8}},
                                          {static_cast<float>(-std::numbers::pi / 4), {6, 7, 8}},
                                          {0.0f, {}}}) {
    SCOPED_TRACE(c.Rotation);
    Window->Projection->SetProjection(96, Centre, 0.1 / 0.0254 * 96, c.Rotation);
    Select({5});
    Drag(At(0, 5), At(10, 5));
    EXPECT_EQ(Selected(), c.After);
  }
}

TEST_F(SelectMode, RepeatedClicksStepThroughTheObjectsAtThePlace) {
  // Points 1 and 2 lie 0.2 m apart, 2 drawn over 1; 3 lies 10 m away.
  struct TStep {
    double After;  // seconds since the previous click
    TMapCoordF At;
    int Selected;
  };
  struct TCase {
    const char* Name;
    std::vector<TStep> Steps;
  };
  const std::vector<TCase> cases = {
      {"the top object, then the others in turn, round again",
       {{0, At(0.05, 0), 2}, {1, At(0.05, 0), 1}, {1, At(0.05, 0), 2}, {1, At(0.1, 0), 1}, {1, At(0.05, 0), 2}}},
      {"a click after thirty seconds starts anew",
       {{0, At(0.05, 0), 2}, {31, At(0.05, 0), 2}, {29, At(0.05, 0), 1}}},
      {"a click elsewhere starts anew", {{0, At(0.05, 0), 2}, {1, At(10, 0), 3}, {1, At(0.05, 0), 2}, {1, At(0.05, 0), 1}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Clock += Seconds(100);
    int i = 0;
    for (const TStep& s : c.Steps) {
      SCOPED_TRACE(i++);
      Clock += Seconds(s.After);
      Click(s.At);
      EXPECT_EQ(Selected(), TNumbers{s.Selected});
    }
  }
  // After a band the next click at the cycle's place is a first click again.
  Clock += Seconds(100);
  Click(At(0.05, 0));
  Drag(At(-1, -1), At(1, 1));
  EXPECT_EQ(Selected(), (TNumbers{1, 2}));
  Clock += Seconds(1);
  Click(At(0.05, 0));
  EXPECT_EQ(Selected(), TNumbers{2});
}

TEST_F(SelectMode, ObjectsOfAnotherFileMakeItActiveWhenTheUserAgrees) {
  enum TGesture { gClick, gDrag };
  struct TCase {
    const char* Name;
    TGesture Gesture;
    bool Answer;
    std::string Question;
    std::string Active;
    TNumbers After;
  };
  const std::string click = std::string(AutoActiveFileChangeKey) + "|Nalezen objekt ze souboru Lipy.<br>Změnit aktivní soubor?";
  const std::string band = std::string(AutoActiveFileChangeKey) + "|Nalezeny objekty ze souboru Lipy.<br>Změnit aktivní soubor?";
  const std::vector<TCase> cases = {
      {"a click, yes", gClick, true, click, "Lipy", {11}},
      {"a click, no", gClick, false, click, "Zelen", {}},
      {"a band, yes", gDrag, true, band, "Lipy", {11, 12}},
      {"a band, no", gDrag, false, band, "Zelen", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Layer->GrfCfg->SetActiveFileIndex(0);
    Select({3});
    Questions.clear();
    Answer = c.Answer;
    Clock += Seconds(100);
    if (c.Gesture == gClick)
      Click(At(0, 30));
    else
      Drag(At(-1, 29), At(5, 31));
    EXPECT_EQ(Questions, std::vector<std::string>{c.Question});
    EXPECT_EQ(Layer->ActiveTableName(), c.Active);
    EXPECT_EQ(Selected(), c.After);
  }
}

TEST_F(SelectMode, AnObjectTheWindowOrTheApplicationDoesNotIdentifyIsNotPicked) {
  struct TCase {
    const char* Name;
    bool WindowRefuses, AppRefuses;
    TNumbers After;
  };
  for (const TCase& c : std::vector<TCase>{{"both identify", false, false, {3}},
                                          {"the window does not", true, false, {}},
                                          {"the application does not", false, true, {}}}) {
    SCOPED_TRACE(c.Name);
    Layer->NotIdent = c.WindowRefuses ? std::set<int>{3} : std::set<int>{};
    Layer->AppD->IdentRefused = c.AppRefuses ? std::set<int>{3} : std::set<int>{};
    Select({4});
    Clock += Seconds(100);
    Click(At(10, 0));
    EXPECT_EQ(Selected(), c.After);
  }
}

TEST_F(SelectMode, AReleaseWithoutAPressOrWithoutAnActiveFileChangesNothing) {
  Select({3, 4});
  Dispatcher->PointingDeviceUp(Window.get(), At(10, 0), mbLeft, 0);
  EXPECT_EQ(Selected(), (TNumbers{3, 4}));
  EXPECT_TRUE(Process->Titles.empty()) << "no press, no run";

  Layer->NoFile = true;
  Clock += Seconds(100);
  Click(At(10, 0));
  EXPECT_EQ(Process->Titles, std::vector<std::string>{"Výběr"}) << "the run starts and stops";
  EXPECT_EQ(Window->SelectRedraws, 1);
  Layer->NoFile = false;
  EXPECT_EQ(Selected(), (TNumbers{3, 4}));
}

TEST_F(SelectMode, TheReleaseReportsItsStepsToTheProcessControl) {
  Process->Steps.clear();
  Drag(At(-1, -1), At(25, 10), ssShift);
  ASSERT_FALSE(Process->Steps.empty());
  EXPECT_EQ(Process->Titles, std::vector<std::string>{"Výběr"});
  EXPECT_EQ(Process->Steps.front(), "Hledání objektů");
  EXPECT_EQ(Process->Steps.back(), "Zápis objektů");
  EXPECT_EQ(Process->Increments, 8) << "one step per toggled object";

  // An abort after the first toggle keeps that toggle and leaves the others.
  Select({});
  Process->Increments = 0;
  Process->FAbort = true;
  Clock += Seconds(100);
  Drag(At(-1, -1), At(25, 10), ssShift);
  Process->FAbort = false;
  EXPECT_EQ(Selected().size(), 1u);
  EXPECT_EQ(Process->Increments, 1);
}

// --- whole-selection commands -----------------------------------------------------------------

TEST_F(SelectMode, SelectAllInvertAndUnselectAct) {
  struct TCase {
    const char* Name;
    TNumbers Before;
    void (TMapOMD::*Command)();
    TNumbers After;
  };
  const std::vector<TCase> cases = {
      {"select all", {3}, &TMapOMD::SelectAll, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"invert", {1, 5}, &TMapOMD::InvertSelect, {2, 3, 4, 6, 7, 8, 9}},
      {"invert of nothing", {}, &TMapOMD::InvertSelect, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"unselect", {1, 5}, &TMapOMD::UnselectAll, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Select(c.Before);
    const int redraws = Window->SelectRedraws, refreshes = Gui->Refreshes;
    (Dispatcher.get()->*c.Command)();
    EXPECT_EQ(Selected(), c.After);
    EXPECT_GT(Window->SelectRedraws, redraws);
    EXPECT_GT(Gui->Refreshes, refreshes);
  }
  // Objects of the file that are no drawings (kinds 128 and above) are never taken.
  Ref<IGrfFile> f = Host.Files["Zelen"];
  int nonVisual = 0;
  f->ReadRecordsSQL(pmNone, "", "", 0, 60000,
                    [&](void* p) { nonVisual += static_cast<const TGrfFileRecBuf*>(p)->Kind >= 128; });
  ASSERT_GT(nonVisual, 0);
  Select({});
  Dispatcher->SelectAll();
  EXPECT_EQ(Layer->SelectFile()->Count(), 9);
  Select({1});
  Dispatcher->InvertSelect();
  EXPECT_EQ(Layer->SelectFile()->Count(), 8);
}

TEST_F(SelectMode, CommandsOfTheSelectionFollowTheFileAndTheSelection) {
  struct TCase {
    const char* Name;
    bool NoFile;
    TNumbers Selected;
    bool All, Invert, Unselect, Rect;
  };
  for (const TCase& c : std::vector<TCase>{{"a file and a selection", false, {3}, true, true, true, true},
                                          {"a file, nothing selected", false, {}, true, true, false, false},
                                          {"no file", true, {}, false, false, false, false}}) {
    SCOPED_TRACE(c.Name);
    Select(c.Selected);
    Layer->NoFile = c.NoFile;
    EXPECT_EQ(Dispatcher->CanSelectAll(), c.All);
    EXPECT_EQ(Dispatcher->CanInvertSelect(), c.Invert);
    EXPECT_EQ(Dispatcher->CanUnselectAll(), c.Unselect);
    EXPECT_EQ(Mode()->IsActiveRect(), c.Rect);
    Layer->NoFile = false;
  }
  // The view on the selection: the rectangle of the selected objects.
  Select({3, 4});
  const TMapRectF r = Dispatcher->ActiveRect(0);
  EXPECT_NEAR(std::min(r.P1.Y, r.P2.Y), At(10, 0).Y, 0.01);
  EXPECT_NEAR(std::max(r.P1.Y, r.P2.Y), At(20, 5).Y, 0.01);
}

TEST_F(SelectMode, ClipboardAndDeleteGoToTheLayerWhenTheApplicationAccepts) {
  struct TCase {
    TDBAction Action;
    bool (TMapOMD::*Can)();
    void (TMapOMD::*Run)();
    const char* LayerCall;
  };
  const std::vector<TCase> cases = {
      {dbaCopy, &TMapOMD::CanCopySelect, &TMapOMD::CopySelect, "Copy"},
      {dbaCut, &TMapOMD::CanCutSelect, &TMapOMD::CutSelect, "Cut"},
      {dbaDelete, &TMapOMD::CanDeleteSelect, &TMapOMD::DeleteSelect, "Delete"},
      {dbaAppPaste, &TMapOMD::CanPasteSelect, &TMapOMD::PasteSelect, "AppPaste"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.LayerCall);
    Layer->AppD->Refused.clear();
    EXPECT_TRUE((Dispatcher.get()->*c.Can)());
    Layer->AppD->Refused[c.Action] = "nelze";
    EXPECT_FALSE((Dispatcher.get()->*c.Can)());
    Layer->Actions.clear();
    const int refreshes = Gui->Refreshes;
    (Dispatcher.get()->*c.Run)();
    EXPECT_EQ(Layer->Actions, std::vector<std::string>{c.LayerCall});
    EXPECT_GT(Gui->Refreshes, refreshes);
  }
}

TEST_F(SelectMode, UndoAndRedoAreTheChangeArchives) {
  EXPECT_FALSE(Dispatcher->CanUndo());
  EXPECT_FALSE(Dispatcher->CanRedo());
  Undo->UndoSteps = {"Vymazání objektů", "Editace čáry"};
  EXPECT_TRUE(Dispatcher->CanUndo());
  EXPECT_EQ(Dispatcher->UndoCaption(), "Editace čáry");
  const int redraws = Window->MapRedraws;
  Dispatcher->Undo();
  // The step's objects are back as they were in the tables: the map is drawn anew, not only the
  // selection.
  EXPECT_GT(Window->MapRedraws, redraws);
  EXPECT_EQ(Dispatcher->UndoCaption(), "Vymazání objektů");
  EXPECT_TRUE(Dispatcher->CanRedo());
  EXPECT_EQ(Dispatcher->RedoCaption(), "Editace čáry");
  const int undone = Window->MapRedraws;
  Dispatcher->Redo();
  EXPECT_GT(Window->MapRedraws, undone);
  EXPECT_FALSE(Dispatcher->CanRedo());
  EXPECT_EQ(Dispatcher->UndoCaption(), "Editace čáry");
}

// --- hints ------------------------------------------------------------------------------------

TEST_F(SelectMode, TheHintNamesTheSelectionOrWhatIsUnderThePointer) {
  struct TCase {
    const char* Name;
    bool NoFile;
    TNumbers Selected;
    TMapCoordF Pointer;
    TShiftState Shift;
    std::string Hint;
  };
  const std::vector<TCase> cases = {
      {"no active file", true, {}, At(10, 0), 0, "Není aktivní soubor"},
      {"one selected", false, {4}, At(10, 0), 0, "Vybráno: Strom 4"},
      {"three selected", false, {3, 4, 5}, At(10, 0), 0, "Vybrány 3 objekty"},
      {"five selected", false, {1, 2, 3, 4, 5}, At(10, 0), 0, "Vybráno 5 objektů"},
      {"over an object", false, {}, At(10, 0), 0, "Vybrat: Strom 3"},
      {"over an object with Shift", false, {}, At(10, 0), ssShift, "Přidat: Strom 3"},
      {"over empty map", false, {}, At(0, -20), 0, "Kliknutím nebo tažením vybrat objekty"},
      {"over empty map with Shift", false, {}, At(0, -20), ssShift, "Kliknutím nebo tažením přidat objekty"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Select(c.Selected);
    Layer->NoFile = c.NoFile;
    Move(c.Pointer, c.Shift);
    EXPECT_EQ(Dispatcher->Hint(), c.Hint);
    Layer->NoFile = false;
  }
  EXPECT_EQ(Window->QuickLayers, std::vector<TLayerType>{ltGrf}) << "only the vector layer is asked";
}

TEST(SelectClickOrder, PointsThenLinesThenAreasTheSmallestFirst) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<TGrfKind, double>> Found;  // in identification's order, the topmost first
    std::vector<std::size_t> Order;
  };
  const std::vector<TCase> cases = {
      {"a tree inside a park: the tree", {{okArea, 5000}, {okPoint, 0}}, {1, 0}},
      {"a line over an area, a text beside", {{okArea, 10}, {okLine, 0}, {okText, 0}}, {2, 1, 0}},
      {"nested areas: the smallest first", {{okArea, 900}, {okEllipse, 30}, {okGroup, 400}, {okPicture, 30}},
       {1, 3, 2, 0}},
      {"one rank keeps the topmost first", {{okPoint, 0}, {okText, 0}, {okArc, 0}, {okLine, 0}}, {0, 1, 2, 3}},
      {"nothing found", {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(SelectClickOrder(c.Found), c.Order);
  }
}

TEST(SelectModeHint, CountsTakeTheirCzechForms) {
  struct TCase {
    int Count;
    std::string Hint;
  };
  for (const TCase& c : std::vector<TCase>{{1, "Vybráno: Lípa"},
                                          {2, "Vybrány 2 objekty"},
                                          {4, "Vybrány 4 objekty"},
                                          {5, "Vybráno 5 objektů"},
                                          {999, "Vybráno 999 objektů"},
                                          {1234, "Vybráno 1 234 objektů"},
                                          {1234567, "Vybráno 1 234 567 objektů"}})
    EXPECT_EQ(TOMGrfSelect::SelectedHint(c.Count, "Lípa"), c.Hint) << c.Count;
}

// --- the popup and the identification window --------------------------------------------------

TEST_F(SelectMode, TheRightButtonOpensTheObjectActionsAtThePointer) {
  auto* tools = new TTbObjectTool(Main.get());
  tools->Init();
  Gui->ToolBars.push_back(tools);
  tools->SetProperties();
  Layer->AppD->Refused = {{dbaCut, "nic"}};
  Select({3});
  Dispatcher->PointingDeviceDown(Window.get(), At(10, 0), mbRight, 0);
  Dispatcher->PointingDeviceUp(Window.get(), At(10, 0), mbRight, 0);
  EXPECT_EQ(Selected(), TNumbers{3}) << "the right button selects nothing";
  Dispatcher->PointingDeviceClick(Window.get(), At(10, 0), mbRight, 0);
  QMenu* menu = tools->ActionPopupMenu();
  EXPECT_TRUE(menu->isVisible());
  std::vector<std::string> names;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) names.push_back(a->objectName().toStdString());
  EXPECT_NE(std::find(names.begin(), names.end(), "A_GrfCopy"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "A_GrfCut"), names.end()) << "a refused action stays out";
  menu->hide();
  Gui->ToolBars.clear();
  delete tools;
}

TEST_F(SelectMode, TheIdentificationWindowListsTheSelectedObjects) {
  IdentWin = new TTWIdent(Main.get());
  IdentWin->Init();
  IdentWin->SetProperties();
  Gui->ToolWindows.push_back(IdentWin);
  IdentWin->SetLayerFrame(ltGrf, &IdentFrameClass<identkit::TRecordingFrame>);
  IdentWin->Activate();
  Main->show();
  IdentWin->ToolWin()->show();
  QApplication::processEvents();
  const auto listed = [this] {
    std::vector<int> r;
    TcrTreeView* tree = IdentWin->trvLayerElements;
    for (PVirtualNode n = tree->GetFirst(); n; n = tree->GetNext(n))
      if (const auto* d = tree->GetNodeData<TIdentNodeData>(n); d && d->Index >= 0)
        r.push_back(Mode()->GetObj(d->Index)->Idt().Number);
    std::sort(r.begin(), r.end());
    return r;
  };
  Clock += Seconds(100);
  Click(At(10, 0));
  EXPECT_EQ(listed(), std::vector<int>{3});
  Drag(At(-1, -1), At(25, 10));
  EXPECT_EQ(listed(), (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 9}));
  Dispatcher->InvertSelect();
  EXPECT_EQ(listed(), std::vector<int>{5});
  auto* frame = dynamic_cast<identkit::TRecordingFrame*>(IdentWin->LayerFrame(ltGrf));
  ASSERT_TRUE(frame);
  ASSERT_FALSE(frame->Shown.empty());
  EXPECT_EQ(frame->Shown.back()->Idt().Number, 5) << "the page shows the focused selected object";
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omGrfSelect));
  EXPECT_EQ(IdentWin->trvLayerElements->TotalCount(), 0u) << "the list goes with the mode";

  // A hidden window is not filled: the selection is not read for nobody.
  ASSERT_TRUE(Dispatcher->ModeActivate(omGrfSelect));
  IdentWin->ToolWin()->hide();
  Dispatcher->SelectAll();
  EXPECT_EQ(Mode()->ObjCount(), 0);
  IdentWin->ToolWin()->show();
  Dispatcher->InvertSelect();
  Dispatcher->InvertSelect();
  EXPECT_EQ(Mode()->ObjCount(), 9);
}

}  // namespace
}  // namespace korvi
