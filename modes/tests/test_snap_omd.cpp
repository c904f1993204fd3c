// The snap manager and the construction modes under the real dispatcher: right-button presses
// in a map window snap through the window's cache, the two steps of the intersection end in the
// working mode as a clicked snap, and a plain click ends the interpolation with the midpoint.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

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


TEST_F(TSnapUnderDispatcher, ThePointerShowsWhereTheRightButtonWouldSnapAVertexBeforeTheGrid) {
  // The marks of the snap target painted after a move: "type at" (0 a square, 5 a diamond).
  auto marks = [&](const TMapCoordF& P) {
    Dispatcher->PointingDeviceMove(Window, P, 0);
    auto canvas = MakeRef<TPointCanvas>();
    Dispatcher->WindowPaint(Window, canvas);
    std::set<std::string> r;
    for (const std::string& p : canvas->Points) {
      std::istringstream in(p);
      std::string colour, at;
      int type = 0, size = 0, dx = 0, dy = 0;
      in >> colour >> type >> size >> dx >> dy >> at;
      if (colour == "ffe000e0") r.insert(std::to_string(type) + " " + at);
    }
    return r;
  };
  struct TCase {
    const char* Name;
    bool Grid;
    TMapCoordF At;
    std::set<std::string> Marks;
  };
  const std::vector<TCase> cases = {
      {"near a vertex: the vertex", false, {990.3, 2000.2}, {"0 990;2000"}},
      {"far from the drawing, no grid: nothing", false, {1000.2, 1970.1}, {}},
      {"on the grid far from the drawing: the node", true, {1000.2, 1970.1}, {"5 1000;1970"}},
      {"a vertex within the radius wins over the grid's node", true, {990.3, 2000.6}, {"0 990;2000"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Grid->SetWindowSnap(0, c.Grid);
    EXPECT_EQ(marks(c.At), c.Marks);
  }
  Grid->SetWindowSnap(0, false);
  // The mark only shows; the press snaps where it showed.
  EXPECT_EQ(marks({990.3, 2000.2}), (std::set<std::string>{"0 990;2000"}));
  EXPECT_TRUE(Snaps().empty());
  EXPECT_TRUE(Sound->Beeps.empty());
  // A two-step construction is not started by the pointer's moves, nor is the next snap's mode used up.
  Mgr->SetSnapOnce(smIntersection);
  EXPECT_TRUE(marks({995, 2000.2}).empty());
  EXPECT_EQ(Dispatcher->ActiveMode(), omEditLine);
  EXPECT_EQ(Mgr->GetSnapOnce(), smIntersection);
  Mgr->SetSnapOnce(smPoint);
  // Leaving the window takes the mark away; a mode that does not snap shows none.
  EXPECT_FALSE(marks({990.3, 2000.2}).empty());
  Dispatcher->PointingDeviceLeave(Window);
  auto canvas = MakeRef<TPointCanvas>();
  Dispatcher->WindowPaint(Window, canvas);
  EXPECT_TRUE(std::none_of(canvas->Points.begin(), canvas->Points.end(),
                           [](const std::string& p) { return p.rfind("ffe000e0", 0) == 0; }));
  Behaviour()[omEditLine].Snap = 0;
  EXPECT_TRUE(marks({990.3, 2000.2}).empty());
}

}  // namespace
}  // namespace korvi
