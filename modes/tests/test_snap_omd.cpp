// The snap manager and the construction modes under the real dispatcher: right-button presses
// in a map window snap through the window's cache, the two steps of the intersection end in the
// working mode as a clicked snap, and a plain click ends the interpolation with the midpoint.

#include <gtest/gtest.h>

#include "config/M_Sound.h"
#include "config/T_MapCfgStorage.h"
#include "modes/M_Snap.h"
#include "modes/O_Intersection.h"
#include "modes/tests/OmdTestKit.h"

namespace korvi {
namespace {

using namespace omdtest;

class TSnapUnderDispatcher : public TOmdFixture {
protected:
  void SetUp() override {
    TOmdFixture::SetUp();
    Mgr = MakeRef<TSnapMgr>();
    Mgr->LoadConfiguration(MakeRef<TMapCfgStorage>(), "Modes\\Snap");
    Reg->FSnap = Mgr;
    Layers->Layers[ltGrf] = MakeRef<viewkit::TLayerDouble>();
    RegisterConstructionModes(*Dispatcher);
    Register(omEditLine, "TEditLine");
    Behaviour()[omEditLine].Snap = SnapBit(stClick);
    Window = OpenWindow();
    // Coordinates of few digits, so that the recorded points read exactly.
    Window->GetProjection()->SetProjection(96, TMapCoordF{1000, 2000}, 1000, 0);
    Dispatcher->ModeActivate(omEditLine, ModeNoAction);
    // Around the window's centre: a line along Y and a short one along X whose straight line
    // crosses the first beyond its end.
    Mgr->OutlineClear(0);
    Mgr->ObjectAdd(0, TSnapInfo{ltGrf, "data.grf", TGrfIdt::Make(2, 1, 0, 1), {}});
    Mgr->OutlineAdd(0, TDynCoordIArray{{990000, 2000000}, {1010000, 2000000}}, false);
    Mgr->ObjectAdd(0, TSnapInfo{ltGrf, "data.grf", TGrfIdt::Make(2, 1, 0, 2), {}});
    Mgr->OutlineAdd(0, TDynCoordIArray{{1005000, 1990000}, {1005000, 1995000}}, false);
    Take();
    Sound->Beeps.clear();
  }
  void Right(const TMapCoordF& P) { Dispatcher->PointingDeviceDown(Window, P, mbRight, ssRight); }
  std::vector<std::string> Snaps() {
    std::vector<std::string> r;
    for (const std::string& l : Take())
      if (l.find(": snap ") != std::string::npos) r.push_back(l);
    return r;
  }

  Ref<TSnapMgr> Mgr;
  TMapWindow* Window = nullptr;
};

TEST_F(TSnapUnderDispatcher, ARightPressSnapsToTheCacheAndTheIntersectionTakesTwo) {
  Right({990.3, 2000.2});
  EXPECT_EQ(Snaps(), (std::vector<std::string>{"Editace čáry: snap kliknutím w0 990;2000 data.grf"}));
  ASSERT_EQ(Sound->Beeps.size(), 1u);
  EXPECT_EQ(Sound->Beeps[0], btSnap);

  Mgr->SetSnapOnce(smIntersection);
  Right({995, 2000.2});
  EXPECT_EQ(Dispatcher->ActiveMode(), omIntersection);
  EXPECT_TRUE(Snaps().empty());
  Right({1005.2, 1992});
  EXPECT_EQ(Dispatcher->ActiveMode(), omEditLine);
  EXPECT_EQ(Snaps(), (std::vector<std::string>{"Editace čáry: snap kliknutím w0 1005;2000 data.grf"}));
  EXPECT_EQ(Mgr->GetSnapOnce(), smPoint);
}

TEST_F(TSnapUnderDispatcher, APlainClickEndsTheInterpolationWithTheMidpoint) {
  Mgr->SetSnapOnce(smInterpolation);
  Right({990.2, 2000.1});
  ASSERT_EQ(Dispatcher->ActiveMode(), omInterpolation);
  Dispatcher->PointingDeviceDown(Window, {994, 2004}, mbLeft, ssLeft);
  EXPECT_EQ(Dispatcher->ActiveMode(), omEditLine);
  EXPECT_EQ(Snaps(), (std::vector<std::string>{"Editace čáry: snap kliknutím w0 992;2002"}));
}

}  // namespace
}  // namespace korvi
