// The transformations of a frame dragged by one of its eight grips. Both work in the frame's own
// unit coordinates: the unit square centred on the origin, whose (Y, X) corners (-0.5, -0.5),
// (+0.5, -0.5), (+0.5, +0.5) and (-0.5, +0.5) are the frame's corners 0 to 3. The new shape is
// found there and taken back to map coordinates, so a turned or sheared frame behaves as a
// rectangle would.
#include <cmath>

#include "modes/T_OperatingMode.h"

namespace korvi {

namespace {

constexpr TMapCoordF GripUnitCorner[4] = {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}};

struct GripTUnitFrame {
  TTransformation U;  // unit square -> frame
  TTransformation V;  // frame -> unit square
  double TolY = 0;    // the tolerance along unit Y (side 0-1)
  double TolX = 0;    // the tolerance along unit X (side 1-2)
};

double GripSideLength(const TMapCoordF& A, const TMapCoordF& B) { return std::hypot(A.Y - B.Y, A.X - B.X); }

// The foot of the perpendicular from P onto the line through A and B (A itself when they meet).
TMapCoordF GripFootOnLine(const TMapCoordF& P, const TMapCoordF& A, const TMapCoordF& B) {
  const double dy = B.Y - A.Y, dx = B.X - A.X, len2 = dy * dy + dx * dx;
  if (len2 == 0) return A;
  const double t = ((P.Y - A.Y) * dy + (P.X - A.X) * dx) / len2;
  return TMapCoordF{A.Y + t * dy, A.X + t * dx};
}

// A side shorter than 0.0001 has no usable length: nothing is trimmed along it.
double GripUnitTolerance(double Tolerance, double Side) { return Side < 0.0001 ? 0 : std::fabs(Tolerance) / Side; }

GripTUnitFrame GripMakeUnitFrame(const TGripFrame& Frame, double Tolerance) {
  GripTUnitFrame f;
  f.U.Match(GripUnitCorner[0], GripUnitCorner[1], GripUnitCorner[3], Frame[0], Frame[1], Frame[3]);
  f.V = f.U;
  f.V.Inversion();
  f.TolY = GripUnitTolerance(Tolerance, GripSideLength(Frame[0], Frame[1]));
  f.TolX = GripUnitTolerance(Tolerance, GripSideLength(Frame[1], Frame[2]));
  return f;
}

// The transformation that takes the frame's corners 0, 1 and 3 to their new unit positions.
TTransformation GripReshape(const TGripFrame& Frame, const GripTUnitFrame& F, const TMapCoordF& New0, const TMapCoordF& New1,
                        const TMapCoordF& New3) {
  TTransformation t;
  t.Match(Frame[0], Frame[1], Frame[3], F.U.T(New0), F.U.T(New1), F.U.T(New3));
  return t;
}

// A coordinate drawn to the reference when it lies closer than the tolerance.
void GripDrawTo(double& Value, double GripReference, double Tolerance) {
  if (std::fabs(Value - GripReference) < Tolerance) Value = GripReference;
}

// The reference coordinate at 1 / Factor from the fixed one towards the grabbed one.
double GripReference(double Fixed, double Factor) {
  const double size = Factor == 0 ? 1 : 1 / Factor;
  return Fixed < 0 ? Fixed + size : Fixed - size;
}

}  // namespace

TTransformation TOperatingMode::GripFrameTransform(int Grip, const TGripFrame& Frame, const TMapCoordF& Pivot,
                                                   const TMapCoordF& Start, const TMapCoordF& Current,
                                                   double Tolerance, bool Trim) {
  TTransformation t;
  if (Grip < 0 || Grip > 7) return t;
  const GripTUnitFrame f = GripMakeUnitFrame(Frame, Tolerance);
  const TMapCoordF s = f.V.T(Start), c = f.V.T(Current);
  if (Grip % 2 == 0) {
    // A uniform scaling about the pivot by the ratio of the larger unit distances.
    const TMapCoordF p = f.V.T(Pivot);
    const double from = std::fmax(std::fabs(s.X - p.X), std::fabs(s.Y - p.Y));
    const double to = std::fmax(std::fabs(c.X - p.X), std::fabs(c.Y - p.Y));
    if (from < 1e-12) return t;  // a drag from the pivot itself has no ratio
    t.Zoom(Pivot, to / from, to / from);
    return t;
  }
  // The grabbed side slides along itself; the neighbouring fixed corner whose right angle the
  // trim restores, and the line the grabbed side lies on.
  const bool alongY = Grip == 1 || Grip == 5;
  double delta = alongY ? c.Y - s.Y : c.X - s.X;
  if (Trim) {
    int from = 0, a = 0, b = 1;
    switch (Grip) {
      case 1: from = 3, a = 0, b = 1; break;
      case 3: from = 0, a = 1, b = 2; break;
      case 5: from = 0, a = 2, b = 3; break;
      default: from = 1, a = 3, b = 0; break;
    }
    const TMapCoordF foot = f.V.T(GripFootOnLine(Frame[from], Frame[a], Frame[b]));
    GripDrawTo(delta, (alongY ? foot.Y : foot.X) + 0.5, alongY ? f.TolY : f.TolX);
  }
  TMapCoordF n0 = GripUnitCorner[0], n1 = GripUnitCorner[1], n3 = GripUnitCorner[3];
  switch (Grip) {
    case 1: n0.Y += delta, n1.Y += delta; break;
    case 3: n1.X += delta; break;
    case 5: n3.Y += delta; break;
    default: n0.X += delta, n3.X += delta; break;
  }
  return GripReshape(Frame, f, n0, n1, n3);
}

TTransformation TOperatingMode::GripDragTransform(int Grip, bool Flag, double FactorY, double FactorX,
                                                  const TGripFrame& Frame, const TMapCoordF& Start,
                                                  const TMapCoordF& Current, double Tolerance, bool Trim) {
  (void)Start;  // resizing follows the pointer, not the way it came
  TTransformation t;
  if (Grip < 0 || Grip > 7) return t;
  const GripTUnitFrame f = GripMakeUnitFrame(Frame, Tolerance);
  TMapCoordF c = f.V.T(Current);
  TMapCoordF n[4] = {GripUnitCorner[0], GripUnitCorner[1], GripUnitCorner[2], GripUnitCorner[3]};
  if (Grip % 2 == 0) {
    const int k = Grip / 2, o = (k + 2) % 4;
    const TMapCoordF& fixed = GripUnitCorner[o];
    if (Trim) {
      GripDrawTo(c.X, GripReference(fixed.X, FactorX), f.TolX);
      GripDrawTo(c.Y, GripReference(fixed.Y, FactorY), f.TolY);
    }
    // The extents from the fixed corner towards the grabbed one, the present ones being 1.
    const double eY = (c.Y - fixed.Y) * (GripUnitCorner[k].Y - fixed.Y);
    const double eX = (c.X - fixed.X) * (GripUnitCorner[k].X - fixed.X);
    const double e = std::fmax(eY, eX);
    for (TMapCoordF& p : n) p = TMapCoordF{fixed.Y + e * (p.Y - fixed.Y), fixed.X + e * (p.X - fixed.X)};
    return GripReshape(Frame, f, n[0], n[1], n[3]);
  }
  // Side grips: 1 (side 0-1) and 5 (side 2-3) move across X, 3 (side 1-2) and 7 (side 3-0) across Y.
  const bool acrossX = Grip == 1 || Grip == 5;
  const double grabbed = Grip == 1 || Grip == 7 ? -0.5 : 0.5;
  const double fixed = -grabbed;
  double& moved = acrossX ? c.X : c.Y;
  if (Trim) GripDrawTo(moved, GripReference(fixed, acrossX ? FactorX : FactorY), acrossX ? f.TolX : f.TolY);
  const double ratio = (moved - fixed) / (grabbed - fixed);
  for (TMapCoordF& p : n) {
    double& across = acrossX ? p.X : p.Y;
    double& along = acrossX ? p.Y : p.X;
    if (across == grabbed) across = moved;
    // Proportional: the extent along the side follows, about the frame's middle line.
    if (Flag) along *= ratio;
  }
  return GripReshape(Frame, f, n[0], n[1], n[3]);
}

}  // namespace korvi
