// The base of the operating modes: the hand-over of edit commands to the mode beneath, the
// defaults a mode keeps, and the trimming of rotation angles.

#include <gtest/gtest.h>

#include <cmath>

#include "base/R_Geom.h"
#include "modes/T_OperatingMode.h"

namespace korvi {
namespace {

// A dispatcher that only knows which mode lies beneath which.
class TStackOMD : public virtual IMapOMD, public virtual TInterfacedObject {
public:
  std::vector<Ref<IOperatingMode>> Chain;
  bool TrimOn = true;
  void PointingDeviceEnter(IMapWindow*) override {}
  void PointingDeviceLeave(IMapWindow*) override {}
  void PointingDeviceDown(IMapWindow*, const TMapCoordF&, TMouseButton, TShiftState) override {}
  void PointingDeviceDblClick(IMapWindow*, const TMapCoordF&, TMouseButton, TShiftState) override {}
  void PointingDeviceMove(IMapWindow*, const TMapCoordF&, TShiftState) override {}
  void PointingDeviceUp(IMapWindow*, const TMapCoordF&, TMouseButton, TShiftState) override {}
  void PointingDeviceClick(IMapWindow*, const TMapCoordF&, TMouseButton, TShiftState) override {}
  std::string Hint() override { return {}; }
  int Sensitivity() override { return 2; }
  bool Trim() override { return TrimOn; }
  TOperatingModeType ActiveMode() override { return omNone; }
  TOperatingModeTypes RunningModes() override { return 0; }
  TWindowHintCfg WindowHint() override { return {}; }
  bool ModeActivate(TOperatingModeType, TDBAction) override { return false; }
  bool ModeDeactivate(TOperatingModeType) override { return false; }
  bool ModesDeactivate(TOperatingModeTypes) override { return true; }
  void WindowPaint(IMapWindow*, const Ref<IMapCanvas>&) override {}
  bool GetGestureUse(TMapGesture) override { return true; }
  void SkewWheel(bool) override {}
  bool CanViewActive() override { return false; }
  Ref<IOperatingMode> GetRunningPreviousMode(IOperatingMode* Mode) override {
    for (size_t i = Chain.size(); i-- > 1;)
      if (Chain[i].get() == Mode) return Chain[i - 1];
    return nullptr;
  }
};

// An editing mode beneath that can undo and names its step.
class TUndoingMode : public TOperatingMode {
public:
  using TOperatingMode::TOperatingMode;
  int Undone = 0;
  bool CanUndo() override { return true; }
  void Undo() override { ++Undone; }
  std::string UndoCaption() override { return "Zpět: posun bodu"; }
  bool IsActiveRect() override { return true; }
  TMapRectF ActiveRect(float Angle) override { return {{1, 2}, {3, 4}, Angle}; }
};

class TModeBase : public ::testing::Test {
protected:
  void SetUp() override {
    Registry = MakeRef<TMapViewMgrsSlots>();
    Omd = MakeRef<TStackOMD>();
    Registry->FOMD = Omd;
    Saved = MapInterface();
    SetMapInterface(Registry);
  }
  void TearDown() override { SetMapInterface(Saved); }
  Ref<TMapViewMgrsSlots> Registry;
  Ref<TStackOMD> Omd;
  Ref<IMapInterface> Saved;
};

TEST_F(TModeBase, EditCommandsGoToTheModeBeneathOnlyWhenInherited) {
  auto edit = MakeRef<TUndoingMode>(omEditLine, ModeNoAction);
  auto zoom = MakeRef<TOperatingMode>(omZoom, ModeNoAction);
  Omd->Chain = {edit, zoom};

  EXPECT_FALSE(zoom->CanUndo()) << "not inherited: false even though the mode beneath can undo";
  zoom->Undo();
  EXPECT_EQ(edit->Undone, 0);
  EXPECT_EQ(zoom->UndoCaption(), "");

  zoom->SetInheritedActions(true);
  EXPECT_TRUE(zoom->CanUndo());
  zoom->Undo();
  EXPECT_EQ(edit->Undone, 1);
  EXPECT_EQ(zoom->UndoCaption(), "Zpět: posun bodu");
  EXPECT_FALSE(zoom->CanRedo());

  // Whatever InheritedActions says, the rectangle comes from beneath.
  EXPECT_TRUE(zoom->IsActiveRect());
  EXPECT_DOUBLE_EQ(zoom->ActiveRect(0.5f).P2.X, 4);
}

TEST_F(TModeBase, AModeWithNothingBeneathAnswersNoAndHasANullRectangle) {
  auto zoom = MakeRef<TOperatingMode>(omZoom, ModeNoAction);
  Omd->Chain = {zoom};
  zoom->SetInheritedActions(true);
  EXPECT_FALSE(zoom->CanUndo());
  EXPECT_FALSE(zoom->CanPasteSelect());
  EXPECT_EQ(zoom->RedoCaption(), "");
  zoom->Undo();  // nothing beneath: nothing happens
  EXPECT_FALSE(zoom->IsActiveRect());
  const TMapRectF r = zoom->ActiveRect(1.25f);
  EXPECT_EQ(r.P1.X, 0);
  EXPECT_EQ(r.P2.Y, 0);
  EXPECT_FLOAT_EQ(r.Angle, 1.25f);
  EXPECT_EQ(zoom->CanSnap(), 0);
  EXPECT_TRUE(zoom->CanFinish());
}

class TCreatedMode : public TOperatingMode {
public:
  using TOperatingMode::TOperatingMode;
  void DoOnCreate() override { FHint = "vytvořen"; }
};

TEST_F(TModeBase, TheClassReferenceCreatesThroughDoOnCreateWithKindAndAction) {
  TOperatingModeClass c = ModeClass<TCreatedMode>("TCreatedMode");
  Ref<IOperatingMode> m = c.Create(omMeasureDistance, static_cast<TDBAction>(7));
  EXPECT_EQ(c.ClassName, "TCreatedMode");
  EXPECT_EQ(m->GetModeType(), omMeasureDistance);
  EXPECT_EQ(static_cast<int>(m->GetAction()), 7);
  EXPECT_EQ(m->Hint(), "vytvořen");
}

TEST(ModeKinds, NamesFollowTheFixedNumbers) {
  EXPECT_STREQ(OperatingModeName(omNone), "žádný");
  EXPECT_STREQ(OperatingModeName(omZoom), "Lupa");
  EXPECT_STREQ(OperatingModeName(omEditLine), "Editace čáry");
  EXPECT_EQ(static_cast<int>(omEditLine), 10);
  EXPECT_EQ(static_cast<int>(omViewCurve), 48);
  EXPECT_STREQ(OperatingModeName(OmSetLocation), "Volba souřadnice");
  EXPECT_EQ(OperatingModeCount, 53);
  EXPECT_STREQ(OperatingModeName(static_cast<TOperatingModeType>(53)), "");
  EXPECT_STREQ(SnapTypeCaption(stPrecissionInput), "přesné zadání");
}

// Points about P2 = (0, 0): P1 on the +X axis, P3 at the angle a counter-clockwise, at distance d.
TMapCoordF At(double Angle, double D) { return {D * std::sin(Angle), D * std::cos(Angle)}; }

TEST(TrimAngle, NormalisesAndSticksWithinTheToleranceOfTheStartAndOfRightAngles) {
  const TMapCoordF p1{0, 10}, p2{0, 0};
  const double d = 100, tol = 1;  // the tolerance subtends atan(1/100) ≈ 0.0100 rad
  struct TCase {
    const char* Name;
    double Angle;   // of P3
    double Angle0;
    bool Trim;
    double Expected;
  };
  const TCase cases[] = {
      {"plain, trim off", 0.3, 0, false, 0.3},
      {"plus the start angle, normalised", 1.5 * Pi, Pi, false, 0.5 * Pi},
      {"near 90° without trim stays", Pi / 2 + 0.005, 0, false, Pi / 2 + 0.005},
      {"near 90° with trim snaps", Pi / 2 + 0.005, 0, true, Pi / 2},
      {"beyond the tolerance stays", Pi / 2 + 0.02, 0, true, Pi / 2 + 0.02},
      {"near 360° with trim is 0", 2 * Pi - 0.005, 0, true, 0},
      {"within the tolerance of the start keeps the start", 0.004, 0.3, true, 0.3},
      {"clockwise gives the complement", -0.3, 0, false, 2 * Pi - 0.3},
  };
  for (const TCase& c : cases)
    EXPECT_NEAR(TOperatingMode::TrimAngle(p1, p2, c.Angle0, At(c.Angle, d), tol, c.Trim), c.Expected, 1e-9)
        << c.Name;
}

TEST(TrimAngle, APointOnTheVertexGivesTheStartAngleNormalised) {
  const TMapCoordF p1{0, 10}, p2{5, 5};
  EXPECT_NEAR(TOperatingMode::TrimAngle(p1, p2, 2 * Pi + 0.25, p2, 3, true), 0.25, 1e-12);
  EXPECT_NEAR(TOperatingMode::TrimAngle(p1, p2, -0.25, p2, 3, false), 2 * Pi - 0.25, 1e-12);
}

}  // namespace
}  // namespace korvi
