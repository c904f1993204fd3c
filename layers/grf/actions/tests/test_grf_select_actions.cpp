// The selection mode's command: its menu place, when it is checked and enabled, which default
// mode an idle pass starts, and how running it treats the view modes, against a dispatcher
// double that records what it was asked.
#include <gtest/gtest.h>

#include <QAction>

#include "base/R_GlobalFlags.h"
#include "dbaccess/tests/QtTestEnv.h"
#include "layers/grf/actions/A_GrfSelect.h"
#include "shell/gui/MapMenu.h"
#include "ui/R_Msg.h"

using namespace korvi;

namespace {

class TOMDDouble : public virtual IMapOMD, public virtual TInterfacedObject {
public:
  TOperatingModeType Active = omNone;
  TOperatingModeTypes Running = 0;
  bool AcceptStart = true;  // false: no class for the mode (the program's dispatcher today)
  bool AcceptEnd = true;
  std::vector<TOperatingModeType> Started;
  std::vector<bool> StartedSilently;
  std::vector<TOperatingModeTypes> EndAsked;

  void PointingDeviceEnter(IMapWindow*) override {}
  void PointingDeviceLeave(IMapWindow*) override {}
  void PointingDeviceDown(IMapWindow*, const TMapCoordF&, TMouseButton, TShiftState) override {}
  void PointingDeviceDblClick(IMapWindow*, const TMapCoordF&, TMouseButton, TShiftState) override {}
  void PointingDeviceMove(IMapWindow*, const TMapCoordF&, TShiftState) override {}
  void PointingDeviceUp(IMapWindow*, const TMapCoordF&, TMouseButton, TShiftState) override {}
  void PointingDeviceClick(IMapWindow*, const TMapCoordF&, TMouseButton, TShiftState) override {}
  std::string Hint() override { return {}; }
  int Sensitivity() override { return 2; }
  bool Trim() override { return false; }
  TOperatingModeType ActiveMode() override { return Active; }
  TOperatingModeTypes RunningModes() override { return Running; }
  TWindowHintCfg WindowHint() override { return {}; }
  bool ModeActivate(TOperatingModeType Mode, TDBAction) override {
    Started.push_back(Mode);
    StartedSilently.push_back(SilentMode());
    if (!AcceptStart) return false;
    Active = Mode;
    Running |= ModeBit(Mode);
    return true;
  }
  bool ModeDeactivate(TOperatingModeType) override { return AcceptEnd; }
  bool ModesDeactivate(TOperatingModeTypes Modes) override {
    EndAsked.push_back(Modes);
    if (!AcceptEnd) return false;
    if (Running & Modes & ModeBit(Active)) Active = omNone;
    Running &= ~Modes;
    return true;
  }
  void WindowPaint(IMapWindow*, const Ref<IMapCanvas>&) override {}
  bool GetGestureUse(TMapGesture) override { return true; }
  void SkewWheel(bool) override {}
  bool CanViewActive() override { return false; }
  // A mode the user started and ended by other means.
  void Run(TOperatingModeType Mode) {
    Active = Mode;
    Running = ModeBit(Mode);
  }
  void End() {
    Active = omNone;
    Running = 0;
  }
};

struct GrfSelectActions : ::testing::Test {
  Ref<TOMDDouble> Omd = MakeRef<TOMDDouble>();
  Ref<TMapMenuItem> Root = NewMainMenuRoot();
  bool ActiveFile = false, Process = false, Controlled = false;
  int Definition = 0;
  std::unique_ptr<TGrfSelectActions> M;

  GrfSelectActions() {
    qttest::EnsureApp();
    M = std::make_unique<TGrfSelectActions>();
    M->Hooks.OMD = [this] { return Ref<IMapOMD>(Omd); };
    M->Hooks.ActiveFile = [this] { return ActiveFile; };
    M->Hooks.DefinitionKind = [this] { return Definition; };
    M->Hooks.ProcessRunning = [this] { return Process; };
    M->Hooks.ControlledProcess = [this] { return Controlled; };
    M->Hooks.MainMenu = [this] { return Root; };
    M->Hooks.SelectModeAvailable = [] { return true; };
  }
  QAction* A() { return M->SelectModeAction(); }
};

TEST_F(GrfSelectActions, ActivatePutsTheCommandFirstInTheModesMenuOnce) {
  M->Activate();
  M->Activate();
  Ref<TMapMenuItem> modes = Root->GetItem("OperatingModesMnu");
  ASSERT_TRUE(modes);
  ASSERT_EQ(modes->ItemCount(), 1);
  Ref<TMapMenuItem> item = modes->GetItem("GrfSelectMode");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->Action(), A());
  EXPECT_EQ(A()->objectName().toStdString(), "A_GrfSelectMode");
  EXPECT_EQ(A()->text().toStdString(), "Výběr grafických objektů");
  EXPECT_EQ(A()->property("Category").toString().toStdString(), "Režimy\\Výběr");
  // Without a modes menu nothing is added and nothing fails.
  M->Hooks.MainMenu = nullptr;
  M->Activate();
}

TEST_F(GrfSelectActions, CheckedAndEnabledFollowTheDispatcherTheMapAndTheProcesses) {
  struct TCase {
    const char* Name;
    bool ActiveFile;
    int Definition;
    bool Controlled;
    TOperatingModeType Running;
    bool Checked, Enabled;
  } const cases[] = {
      {"usable file, selection runs", true, 0, false, omGrfSelect, true, true},
      {"usable file, zoom runs", true, 0, false, omZoom, false, true},
      {"definition editor only", false, 2, false, omIdent, false, true},
      {"neither file nor editor", false, 0, false, omIdent, false, false},
      {"a controlled process", true, 0, true, omGrfSelect, true, false},
      {"line editing", true, 0, false, omEditLine, false, false},
      {"group editing", true, 0, false, omEditGroup, false, false},
      {"dropper", true, 0, false, omDropper, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ActiveFile = c.ActiveFile;
    Definition = c.Definition;
    Controlled = c.Controlled;
    Omd->Run(c.Running);
    M->UpdateActions();
    EXPECT_EQ(A()->isChecked(), c.Checked);
    EXPECT_EQ(A()->isEnabled(), c.Enabled);
    // A mode runs: the update starts none.
    EXPECT_TRUE(Omd->Started.empty());
  }
}

// The log-out and the program's end end the running modes and refresh the controls: the update
// then starts no mode again, which would outlive its dispatcher.
TEST_F(GrfSelectActions, NoDefaultModeStartsWhileTheProgramLogsInLogsOutOrEnds) {
  for (std::uint8_t flag : {gfClosing, gfLoggingOut, gfStarting}) {
    SetGlobalFlag(flag);
    M->UpdateActions();
    ClearGlobalFlag(flag);
    EXPECT_TRUE(Omd->Started.empty()) << int(flag);
  }
  M->UpdateActions();
  EXPECT_EQ(Omd->Started, std::vector<TOperatingModeType>{omIdent});
}

TEST_F(GrfSelectActions, WithNoModeTheUpdateStartsIdentificationThenSelectionOnceAFileIsUsable) {
  M->UpdateActions();
  ASSERT_EQ(Omd->Started, std::vector<TOperatingModeType>{omIdent});
  EXPECT_EQ(Omd->Active, omIdent);
  // The file becomes usable while identification runs: nothing changes until the mode ends.
  ActiveFile = true;
  M->UpdateActions();
  EXPECT_EQ(Omd->Started.size(), 1u);
  Omd->End();
  M->UpdateActions();
  EXPECT_EQ(Omd->Started, (std::vector<TOperatingModeType>{omIdent, omGrfSelect}));
  // The check follows on the next pass, which starts nothing more.
  EXPECT_FALSE(A()->isChecked());
  M->UpdateActions();
  EXPECT_TRUE(A()->isChecked());
  EXPECT_EQ(Omd->Started.size(), 2u);
  // The definition editor's map is selectable as well.
  ActiveFile = false;
  Definition = 1;
  Omd->End();
  M->UpdateActions();
  EXPECT_EQ(Omd->Started.back(), omGrfSelect);
}

TEST_F(GrfSelectActions, ARunningProcessKeepsTheMapWithoutADefaultMode) {
  ActiveFile = true;
  Process = true;
  M->UpdateActions();
  EXPECT_TRUE(Omd->Started.empty());
  Process = false;
  M->UpdateActions();
  EXPECT_EQ(Omd->Started, std::vector<TOperatingModeType>{omGrfSelect});
}

TEST_F(GrfSelectActions, ADispatcherWithoutTheModeIsNotAskedAgainOnEveryIdlePass) {
  // The program's dispatcher has no class for either mode yet.
  Omd->AcceptStart = false;
  ActiveFile = true;
  for (int i = 0; i < 50; ++i) M->UpdateActions();
  EXPECT_EQ(Omd->Started, std::vector<TOperatingModeType>{omGrfSelect});
  // Another default is wanted: asked once.
  ActiveFile = false;
  for (int i = 0; i < 50; ++i) M->UpdateActions();
  EXPECT_EQ(Omd->Started, (std::vector<TOperatingModeType>{omGrfSelect, omIdent}));
  // Nobody asked for these starts: the dispatcher's refusal shows no box.
  EXPECT_EQ(Omd->StartedSilently, (std::vector<bool>{true, true}));
  EXPECT_FALSE(SilentMode());
  // A mode ran in between: the next idle pass with no mode asks again.
  Omd->Run(omZoom);
  M->UpdateActions();
  Omd->End();
  M->UpdateActions();
  M->UpdateActions();
  EXPECT_EQ(Omd->Started, (std::vector<TOperatingModeType>{omGrfSelect, omIdent, omIdent}));
  // Once the dispatcher can, the default starts.
  Omd->AcceptStart = true;
  Omd->Run(omZoom);
  M->UpdateActions();
  Omd->End();
  M->UpdateActions();
  EXPECT_EQ(Omd->Active, omIdent);
}

TEST_F(GrfSelectActions, RunningTheCommandEndsTheViewModesFirstAndStartsSelectionOnlyWhenItMay) {
  ActiveFile = true;
  // Zoom is active: it is ended, then selection starts.
  Omd->Run(omZoom);
  A()->trigger();
  ASSERT_EQ(Omd->EndAsked.size(), 1u);
  EXPECT_EQ(Omd->EndAsked[0], GrfSelectViewModes());
  EXPECT_TRUE(Omd->EndAsked[0] & ModeBit(omZoom));
  EXPECT_TRUE(Omd->EndAsked[0] & ModeBit(omIdent));
  EXPECT_FALSE(Omd->EndAsked[0] & ModeBit(omGrfSelect));
  EXPECT_EQ(Omd->Started, std::vector<TOperatingModeType>{omGrfSelect});
  EXPECT_TRUE(A()->isChecked());

  // The dispatcher refuses to end zoom: zoom stays, nothing starts.
  Omd->Started.clear();
  Omd->Run(omZoom);
  Omd->AcceptEnd = false;
  A()->trigger();
  EXPECT_TRUE(Omd->Started.empty());
  EXPECT_EQ(Omd->Active, omZoom);
  EXPECT_FALSE(A()->isChecked());

  // Selection is already the active mode: nothing is started again.
  Omd->AcceptEnd = true;
  Omd->Run(omGrfSelect);
  A()->trigger();
  EXPECT_TRUE(Omd->Started.empty());
  EXPECT_EQ(Omd->Active, omGrfSelect);
  EXPECT_TRUE(A()->isChecked());
}

TEST_F(GrfSelectActions, WithoutTheSelectionModeTheCommandIsHiddenButTheDefaultModeIsStillAskedFor) {
  M->Hooks.SelectModeAvailable = nullptr;
  ActiveFile = true;
  M->UpdateActions();
  EXPECT_FALSE(A()->isVisible());
  EXPECT_EQ(Omd->Started, std::vector<TOperatingModeType>{omGrfSelect});
  M->Hooks.SelectModeAvailable = [] { return false; };
  M->UpdateActions();
  EXPECT_FALSE(A()->isVisible());
  M->Hooks.SelectModeAvailable = [] { return true; };
  M->UpdateActions();
  EXPECT_TRUE(A()->isVisible());
}

TEST_F(GrfSelectActions, WithoutADispatcherNothingStartsAndNothingFails) {
  M->Hooks.OMD = [] { return Ref<IMapOMD>(); };
  ActiveFile = true;
  M->UpdateActions();
  A()->trigger();
  EXPECT_FALSE(A()->isChecked());
  EXPECT_TRUE(A()->isEnabled());
}

}  // namespace

namespace korvi {
namespace {

// The program refreshes the controls inside the dispatcher's operations: a command that ends the
// selection and then starts another mode must not see the default started between its steps.
TEST_F(GrfSelectActions, TheDefaultStartsWhenIdleNotBetweenTheStepsOfACommand) {
  std::vector<std::function<void()>> idle;
  M->Hooks.Defer = [&](std::function<void()> Start) { idle.push_back(std::move(Start)); };
  ActiveFile = true;
  M->UpdateActions();
  M->UpdateActions();
  EXPECT_TRUE(Omd->Started.empty());
  ASSERT_EQ(idle.size(), 1u) << "one start is owed, however many passes ask";
  auto runIdle = [&] {
    auto pending = std::move(idle);
    idle.clear();
    for (auto& f : pending) f();
  };
  runIdle();
  EXPECT_EQ(Omd->Started, std::vector<TOperatingModeType>{omGrfSelect});
  // A command ends the selection (the refresh inside asks for the default) and starts the
  // identification: once idle, the identification runs and nothing else was started.
  ASSERT_TRUE(Omd->ModesDeactivate(ModeBit(omGrfSelect)));
  M->UpdateActions();
  ASSERT_TRUE(Omd->ModeActivate(omIdent, ModeNoAction));
  runIdle();
  EXPECT_EQ(Omd->Started, (std::vector<TOperatingModeType>{omGrfSelect, omIdent}));
  EXPECT_EQ(Omd->Active, omIdent);
}

// The first start: the log-in asks whether to create the default file while the idle start of
// the default mode is owed. Nothing starts while the question waits (identification would have
// started for want of a file and stayed); once it is answered and the file is usable, the next
// pass starts selection.
TEST_F(GrfSelectActions, NoDefaultStartsWhileAModalQuestionWaits) {
  std::vector<std::function<void()>> idle;
  bool modal = true;
  M->Hooks.Defer = [&](std::function<void()> Start) { idle.push_back(std::move(Start)); };
  M->Hooks.ModalShown = [&] { return modal; };
  auto runIdle = [&] {
    auto pending = std::move(idle);
    idle.clear();
    for (auto& f : pending) f();
  };
  M->UpdateActions();
  runIdle();
  EXPECT_TRUE(Omd->Started.empty()) << "the question is not answered yet";
  modal = false;
  ActiveFile = true;  // the answer made the file
  M->UpdateActions();
  runIdle();
  EXPECT_EQ(Omd->Started, std::vector<TOperatingModeType>{omGrfSelect});
}

}  // namespace
}  // namespace korvi
