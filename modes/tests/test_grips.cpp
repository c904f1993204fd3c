// The transformations of a frame dragged by one of its eight grips: resizing (the grabbed corner or
// side follows the pointer), scaling about a pivot and shearing, with and without trimming, on an
// upright frame whose corners are easy to state, and the same on the frame turned.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "modes/T_OperatingMode.h"

namespace korvi {
namespace {

// Side 0-1 (unit Y) 4 m long, side 1-2 (unit X) 6 m: a unit point (uY, uX) is (102 + 4 uY, 203 + 6 uX).
const TGripFrame Upright = {TMapCoordF{100, 200}, TMapCoordF{104, 200}, TMapCoordF{104, 206}, TMapCoordF{100, 206}};
TMapCoordF Unit(double UY, double UX) { return TMapCoordF{102 + 4 * UY, 203 + 6 * UX}; }

// The frame's corners after the transformation.
TGripFrame Moved(const TTransformation& T, const TGripFrame& F) {
  return {T.T(F[0]), T.T(F[1]), T.T(F[2]), T.T(F[3])};
}

void ExpectFrame(const TGripFrame& Got, const TGripFrame& Want) {
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(Got[i].Y, Want[i].Y, 1e-9) << "corner " << i;
    EXPECT_NEAR(Got[i].X, Want[i].X, 1e-9) << "corner " << i;
  }
}

struct TDragCase {
  const char* Name;
  int Grip;
  bool Flag;
  double FactorY, FactorX;
  TMapCoordF Current;
  bool Trim;
  TGripFrame Want;
};

const TDragCase DragCases[] = {
    {"grip 1 one width outwards", 1, false, 1, 1, Unit(0, -1.5), false,
     {TMapCoordF{100, 194}, {104, 194}, {104, 206}, {100, 206}}},
    {"grip 1 proportional: the side doubles about the middle", 1, true, 1, 1, Unit(0, -1.5), false,
     {TMapCoordF{98, 194}, {106, 194}, {106, 206}, {98, 206}}},
    {"grip 3 across unit Y", 3, false, 1, 1, Unit(1, 0.3), false,
     {TMapCoordF{100, 200}, {106, 200}, {106, 206}, {100, 206}}},
    {"grip 5 across unit X", 5, false, 1, 1, Unit(0.2, 1), false,
     {TMapCoordF{100, 200}, {104, 200}, {104, 209}, {100, 209}}},
    {"grip 7 proportional, half the height", 7, true, 1, 1, Unit(0, 0), false,
     {TMapCoordF{102, 201.5}, {104, 201.5}, {104, 204.5}, {102, 204.5}}},
    {"corner 2 (grip 4): twice and 1.5 times: by 2 about corner 0", 4, false, 1, 1, Unit(1.5, 1.0), false,
     {TMapCoordF{100, 200}, {108, 200}, {108, 212}, {100, 212}}},
    {"corner 0 (grip 0) about corner 2", 0, false, 1, 1, Unit(-1.5, -0.5), false,
     {TMapCoordF{96, 194}, {104, 194}, {104, 206}, {96, 206}}},
    {"corner 1 (grip 2) about corner 3, the larger extent wins", 2, false, 1, 1, Unit(0.6, -1.0), false,
     {TMapCoordF{100, 197}, {106, 197}, {106, 206}, {100, 206}}},
    {"corner 2 dragged over corner 0 mirrors", 4, false, 1, 1, Unit(-1.5, -1.5), false,
     {TMapCoordF{100, 200}, {96, 200}, {96, 194}, {100, 194}}},
    {"trim: grip 1 near the present size stays", 1, false, 1, 1, Unit(0, -0.4), true, Upright},
    {"no trim: the same pointer moves the side", 1, false, 1, 1, Unit(0, -0.4), false,
     {TMapCoordF{100, 200.6}, {104, 200.6}, {104, 206}, {100, 206}}},
    {"trim beyond the tolerance moves", 1, false, 1, 1, Unit(0, -0.2), true,
     {TMapCoordF{100, 201.8}, {104, 201.8}, {104, 206}, {100, 206}}},
    {"trim to the natural size of a picture at zoom 2", 1, false, 1, 2, Unit(0, 0.05), true,
     {TMapCoordF{100, 203}, {104, 203}, {104, 206}, {100, 206}}},
    {"trim: a corner near the present size stays", 4, false, 1, 1, Unit(0.55, 0.45), true, Upright},
    {"trim: corner 3 to the natural size of a picture at zoom 2", 6, false, 2, 2, Unit(0.05, -0.05), true,
     {TMapCoordF{102, 200}, {104, 200}, {104, 203}, {102, 203}}},
    {"grip 8 is no grip", 8, true, 1, 1, Unit(3, 3), true, Upright},
    {"grip -1 is no grip", -1, false, 1, 1, Unit(3, 3), false, Upright},
};

TEST(GripDragTransform, TheGrabbedCornerOrSideFollowsThePointer) {
  for (const TDragCase& c : DragCases) {
    SCOPED_TRACE(c.Name);
    const TTransformation t = TOperatingMode::GripDragTransform(c.Grip, c.Flag, c.FactorY, c.FactorX, Upright,
                                                                Unit(9, 9), c.Current, 1.0, c.Trim);
    ExpectFrame(Moved(t, Upright), c.Want);
  }
}

struct TFrameCase {
  const char* Name;
  int Grip;
  TGripFrame Frame;
  TMapCoordF Pivot, Start, Current;
  bool Trim;
  TGripFrame Want;
};

// The upright frame sheared: corner 1 three metres along X.
const TGripFrame Sheared = {TMapCoordF{100, 200}, TMapCoordF{104, 203}, TMapCoordF{104, 209}, TMapCoordF{100, 206}};

const TFrameCase FrameCases[] = {
    {"corner grip 4 scales about the pivot", 4, Upright, Unit(0, 0), Unit(0.5, 0.5), Unit(1, 0.75), false,
     {TMapCoordF{98, 197}, {106, 197}, {106, 209}, {98, 209}}},
    {"corner grip 0, a pivot in the corner 2", 0, Upright, Upright[2], Upright[0], Unit(-1, -1), false,
     {TMapCoordF{98, 197}, {104, 197}, {104, 206}, {98, 206}}},
    {"corner grips never trim", 6, Upright, Unit(0, 0), Unit(-0.5, 0.5), Unit(-0.52, 0.52), true,
     {Unit(-0.52, -0.52), Unit(0.52, -0.52), Unit(0.52, 0.52), Unit(-0.52, 0.52)}},
    {"grip 3 half a side along 1-2 shears", 3, Upright, {}, Unit(0.5, 0), Unit(0.5, 0.5), false,
     {TMapCoordF{100, 200}, {104, 203}, {104, 209}, {100, 206}}},
    {"grip 1 slides corners 0 and 1", 1, Upright, {}, Unit(0, -0.5), Unit(0.25, -0.5), false,
     {TMapCoordF{101, 200}, {105, 200}, {104, 206}, {100, 206}}},
    {"grip 5 slides corner 3", 5, Upright, {}, Unit(0, 0.5), Unit(0.5, 0.7), false,
     {TMapCoordF{100, 200}, {104, 200}, {106, 206}, {102, 206}}},
    {"grip 7 slides corners 0 and 3", 7, Upright, {}, Unit(-0.5, 0), Unit(-0.5, 0.5), false,
     {TMapCoordF{100, 203}, {104, 200}, {104, 206}, {100, 209}}},
    {"trim: a small slide keeps the right angle", 3, Upright, {}, Unit(0.5, 0), Unit(0.5, 0.1), true, Upright},
    {"trim: a sheared frame drawn back to a rectangle", 3, Sheared, {}, TMapCoordF{104, 206},
     TMapCoordF{104, 203.3}, true, {TMapCoordF{100, 200}, {104, 200}, {104, 206}, {100, 206}}},
    {"no trim: the sheared frame keeps a little of its slant", 3, Sheared, {}, TMapCoordF{104, 206},
     TMapCoordF{104, 203.3}, false, {TMapCoordF{100, 200}, {104, 200.3}, {104, 206.3}, {100, 206}}},
    {"a drag that starts on the pivot has no ratio", 2, Upright, Unit(0, 0), Unit(0, 0), Unit(1, 1), false, Upright},
    {"grip 9 is no grip", 9, Upright, {}, Unit(0, 0), Unit(1, 1), true, Upright},
};

TEST(GripFrameTransform, CornersScaleAboutThePivotAndSidesShear) {
  for (const TFrameCase& c : FrameCases) {
    SCOPED_TRACE(c.Name);
    const TTransformation t = TOperatingMode::GripFrameTransform(c.Grip, c.Frame, c.Pivot, c.Start, c.Current, 1.0, c.Trim);
    ExpectFrame(Moved(t, c.Frame), c.Want);
  }
}

// Turning the frame, the pointer and the pivot turns the result alike: the grips work in the
// frame's own axes, not in the map's.
TEST(GripTransforms, ATurnedFrameBehavesAsTheUprightOne) {
  TTransformation turn;
  turn.Rotation(TMapCoordF{150, 250}, std::numbers::pi / 6);
  auto turned = [&](const TGripFrame& F) { return Moved(turn, F); };
  for (const TDragCase& c : DragCases) {
    SCOPED_TRACE(c.Name);
    const TTransformation t = TOperatingMode::GripDragTransform(c.Grip, c.Flag, c.FactorY, c.FactorX, turned(Upright),
                                                                turn.T(Unit(9, 9)), turn.T(c.Current), 1.0, c.Trim);
    ExpectFrame(Moved(t, turned(Upright)), turned(c.Want));
  }
  for (const TFrameCase& c : FrameCases) {
    SCOPED_TRACE(c.Name);
    const TTransformation t = TOperatingMode::GripFrameTransform(c.Grip, turned(c.Frame), turn.T(c.Pivot),
                                                                 turn.T(c.Start), turn.T(c.Current), 1.0, c.Trim);
    ExpectFrame(Moved(t, turned(c.Frame)), turned(c.Want));
  }
}

}  // namespace
}  // namespace korvi
