#include "modes/T_Geodetic.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/R_Geom.h"

namespace korvi {

namespace {

using GM = TGMovingMode;

// A distance under 0.0001 m counts as 0.
double GeodeticLength(const TMapCoordF& A, const TMapCoordF& B) {
  const double d = std::hypot(A.Y - B.Y, A.X - B.X);
  return d < CoordTolerance ? 0 : d;
}

bool GeodeticNear(double Distance, double Tolerance) {
  const double d = std::fabs(Distance);
  return (d < CoordTolerance ? 0 : d) < Tolerance;
}

// With Trim on, a value within the tolerance of Target becomes Target.
double GeodeticTrimTo(double Value, double Target, double Tolerance, bool Trim) {
  return Trim && std::fabs(Value - Target) < Tolerance ? Target : Value;
}

TMapCoordF GeodeticSolve(const TGeodeticRec& R, bool SC) {
  switch (R.GeodeticMode) {
    case gmCirclesIntersection:
      if (R.A.IsNull() || R.B.IsNull()) return {};
      return CircleCircleIntersection(R.A, R.B, SC, R.Ra, R.Rb);
    case gmCircleLineIntersection:
      if (R.A.IsNull() || R.B.IsNull() || R.C.IsNull()) return {};
      return CircleLineIntersection(R.A, GeodeticShiftedLine(R.B, R.C, R.Rb), SC, R.Ra);
    case gmVerticalLine:
      if (R.A.IsNull() || R.B.IsNull()) return {};
      // A line of coinciding points has no direction to trace along.
      if (GeodeticLength(R.A, R.B) == 0) return {};
      return CoordAlongSegment(R.A, R.B, R.Ra, R.Rb);
    case gmParalelLinesIntersection:
      if (R.A.IsNull() || R.B.IsNull() || R.C.IsNull() || R.D.IsNull()) return {};
      return LinesIntersection(GeodeticShiftedLine(R.A, R.B, R.Ra), GeodeticShiftedLine(R.C, R.D, R.Rb));
    default:
      return {};
  }
}

bool GeodeticTwoSolutions(TGeodeticMode Mode) { return Mode == gmCirclesIntersection || Mode == gmCircleLineIntersection; }

bool GeodeticFinite(double V) { return std::isfinite(V); }

}  // namespace

const char* GeodeticModeName(TGeodeticMode Mode) {
  switch (Mode) {
    case gmCirclesIntersection: return "průnik kružnic";
    case gmCircleLineIntersection: return "průnik kužnice a přímky";
    case gmVerticalLine: return "trasování po přímce";
    case gmParalelLinesIntersection: return "průnik posunutých přímek";
    default: return "";
  }
}

TAbscissa GeodeticShiftedLine(const TMapCoordF& A, const TMapCoordF& B, double Offset) {
  return TAbscissa{CoordAlongSegment(A, B, -GeodeticLineReach, Offset),
                   CoordAlongSegment(A, B, GeodeticLineReach, Offset)};
}

TMapCoordF GeodeticSolution(const TGeodeticRec& Rec) { return GeodeticSolve(Rec, Rec.SC); }

TMapCoordF GeodeticOtherSolution(const TGeodeticRec& Rec) {
  return GeodeticTwoSolutions(Rec.GeodeticMode) ? GeodeticSolve(Rec, !Rec.SC) : TMapCoordF{};
}

std::string GeodeticSetRA(TGeodeticRec& Rec, double Value) {
  if (!GeodeticFinite(Value)) return {};
  const TGeodeticMode m = Rec.GeodeticMode;
  if ((m == gmCirclesIntersection || m == gmCircleLineIntersection) && !(Value > 0)) return {};
  static constexpr const char* Captions[GeodeticModeCount] = {
      "", "zadání prvního poloměru", "zadání poloměru", "zadání posunu po přímce",
      "zadání vzdálenosti od první přímky"};
  if (m == gmNone) return {};
  Rec.Ra = Value;
  Rec.Ia = true;
  return Captions[m];
}

std::string GeodeticSetRB(TGeodeticRec& Rec, double Value) {
  if (!GeodeticFinite(Value)) return {};
  const TGeodeticMode m = Rec.GeodeticMode;
  if (m == gmCirclesIntersection && !(Value > 0)) return {};
  static constexpr const char* Captions[GeodeticModeCount] = {
      "", "zadání druhého poloměru", "zadání vzdálenosti od přímky", "zadání vzdálenosti od přímky",
      "zadání vzdálenosti od druhé přímky"};
  if (m == gmNone) return {};
  Rec.Rb = Value;
  Rec.Ib = true;
  return Captions[m];
}

void GeodeticReset(TGeodeticRec& Rec) {
  const TGeodeticMode m = Rec.GeodeticMode;
  Rec = TGeodeticRec{};
  Rec.GeodeticMode = m;
}

TGMovingMode GeodeticHitTest(const TGeodeticRec& R, const TMapCoordF& P, double Tol, std::string& Hint) {
  GM result = GM::mmNone;
  Hint.clear();
  const auto hit = [&](GM Mode, const char* Text) {
    result = Mode;
    Hint = Text;
  };
  const auto nearPoint = [&](const TMapCoordF& Q) { return Q.NotNull() && GeodeticNear(GeodeticLength(P, Q), Tol); };
  switch (R.GeodeticMode) {
    case gmCirclesIntersection:
      if (R.A.IsNull()) hit(GM::mmCreation, "umístění prvního středu");
      else if (R.Ra <= 0) hit(GM::mmCreation, "zadání prvního poloměru");
      else if (R.B.IsNull()) hit(GM::mmCreation, "umístění druhého středu");
      else if (R.Rb <= 0) hit(GM::mmCreation, "zadání druhého poloměru");
      else {
        if (GeodeticNear(GeodeticLength(P, R.A) - R.Ra, Tol)) hit(GM::mmRA, "změna prvního poloměru");
        if (GeodeticNear(GeodeticLength(P, R.B) - R.Rb, Tol)) hit(GM::mmRB, "změna druhého poloměru");
        if (nearPoint(R.A)) hit(GM::mmA, "posun prvního středu");
        if (nearPoint(R.B)) hit(GM::mmB, "posun druhého středu");
        if (nearPoint(GeodeticOtherSolution(R))) hit(GM::mmSolution2, "druhé řešení");
      }
      break;
    case gmCircleLineIntersection:
      if (R.A.IsNull()) hit(GM::mmCreation, "umístění středu kružnice");
      else if (R.Ra <= 0) hit(GM::mmCreation, "zadání poloměru kružnice");
      else if (R.B.IsNull()) hit(GM::mmCreation, "umístění prvního bodu přímky");
      else if (R.C.IsNull()) hit(GM::mmCreation, "umístění druhého bodu přímky");
      else if (!R.Ib) hit(GM::mmCreation, "zadáná vzdálenost od přímky");
      else {
        if (GeodeticNear(GeodeticLength(P, R.A) - R.Ra, Tol)) hit(GM::mmRA, "změna poloměru");
        if (GeodeticNear(SignedDistanceToLine(P, R.B, R.C) - R.Rb, Tol)) hit(GM::mmRB, "změna zdálenosti od první přímky");
        if (nearPoint(R.A)) hit(GM::mmA, "posun středu kružnice");
        if (nearPoint(R.B)) hit(GM::mmB, "posun prvního bodu přímky");
        if (nearPoint(R.C)) hit(GM::mmC, "posun druhého bodu přímky");
        if (nearPoint(GeodeticOtherSolution(R))) hit(GM::mmSolution2, "druhé řešení");
      }
      break;
    case gmVerticalLine:
      if (R.A.IsNull()) hit(GM::mmCreation, "umístění prvního bodu přímky");
      else if (R.B.IsNull()) hit(GM::mmCreation, "umístění druhého bodu přímky");
      else if (!R.Ia) hit(GM::mmCreation, "zadání posunu po přímce");
      else if (!R.Ib) hit(GM::mmCreation, "zadání vzdálenosti od přímky");
      else {
        const TMapCoordF q1 = CoordAlongSegment(R.A, R.B, R.Ra, -GeodeticLineReach);
        const TMapCoordF q2 = CoordAlongSegment(R.A, R.B, R.Ra, GeodeticLineReach);
        if (GeodeticNear(DistanceToLine(P, q1, q2), Tol)) hit(GM::mmRA, "změna posunu po přímce");
        if (GeodeticNear(SignedDistanceToLine(P, R.A, R.B) - R.Rb, Tol)) hit(GM::mmRB, "změna vzdálenosti od přímky");
        if (nearPoint(R.A)) hit(GM::mmA, "posun prvního bodu přímky");
        if (nearPoint(R.B)) hit(GM::mmB, "posun druhého bodu přímky");
      }
      break;
    case gmParalelLinesIntersection:
      if (R.A.IsNull()) hit(GM::mmCreation, "umístění prvního bodu první přímky");
      else if (R.B.IsNull()) hit(GM::mmCreation, "umístění druhého bodu první přímky");
      else if (!R.Ia) hit(GM::mmCreation, "zadání vzdálenosti od první přímky");
      else if (R.C.IsNull()) hit(GM::mmCreation, "umístění prvního bodu druhé přímky");
      else if (R.D.IsNull()) hit(GM::mmCreation, "umístění druhého bodu druhé přímky");
      else if (!R.Ib) hit(GM::mmCreation, "zadání vzdálenosti od druhé přímky");
      else {
        if (GeodeticNear(SignedDistanceToLine(P, R.A, R.B) - R.Ra, Tol)) hit(GM::mmRA, "změna vzdálenosti od první přímky");
        if (GeodeticNear(SignedDistanceToLine(P, R.C, R.D) - R.Rb, Tol)) hit(GM::mmRB, "změna vzdálenosti od druhé přímky");
        if (nearPoint(R.A)) hit(GM::mmA, "posun prvního bodu první přímky");
        if (nearPoint(R.B)) hit(GM::mmB, "posun druhého bodu první přímky");
        if (nearPoint(R.C)) hit(GM::mmC, "posun prvního bodu druhé přímky");
        if (nearPoint(R.D)) hit(GM::mmD, "posun druhého bodu druhé přímky");
      }
      break;
    default:
      break;
  }
  if (nearPoint(GeodeticSolution(R))) hit(GM::mmSolution, "přijmout řešení");
  return result;
}

bool GeodeticFinished(const TGeodeticRec& Rec) {
  std::string hint;
  return GeodeticHitTest(Rec, TMapCoordF{}, 0, hint) != GM::mmCreation;
}

void GeodeticCreationInput(TGeodeticRec& R, const TMapCoordF& P) {
  switch (R.GeodeticMode) {
    case gmCirclesIntersection:
      if (R.A.IsNull()) R.A = P;
      else if (R.Ra <= 0) {
        R.C = P;
        R.Ra = GeodeticLength(P, R.A);
        R.Ia = true;
      } else if (R.B.IsNull()) R.B = P;
      else if (R.Rb <= 0) {
        R.D = P;
        R.Rb = GeodeticLength(P, R.B);
        R.Ib = true;
      }
      break;
    case gmCircleLineIntersection:
      if (R.A.IsNull()) R.A = P;
      else if (R.Ra <= 0) {
        R.D = P;
        R.Ra = GeodeticLength(P, R.A);
        R.Ia = true;
      } else if (R.B.IsNull()) R.B = P;
      else if (R.C.IsNull()) R.C = P;
      else if (!R.Ib) {
        R.Rb = SignedDistanceToLine(P, R.B, R.C);
        R.Ib = true;
      }
      break;
    case gmVerticalLine:
      if (R.A.IsNull()) R.A = P;
      else if (R.B.IsNull()) R.B = P;
      else if (!R.Ia) {
        R.Ra = StationOnLine(P, R.A, R.B);
        R.Ia = true;
      } else if (!R.Ib) {
        R.Rb = SignedDistanceToLine(P, R.A, R.B);
        R.Ib = true;
      }
      break;
    case gmParalelLinesIntersection:
      if (R.A.IsNull()) R.A = P;
      else if (R.B.IsNull()) R.B = P;
      else if (!R.Ia) {
        R.Ra = SignedDistanceToLine(P, R.A, R.B);
        R.Ia = true;
      } else if (R.C.IsNull()) R.C = P;
      else if (R.D.IsNull()) R.D = P;
      else if (!R.Ib) {
        R.Rb = SignedDistanceToLine(P, R.C, R.D);
        R.Ib = true;
      }
      break;
    default:
      return;
  }
  R.ActiveCoord = P;
  R.ActiveMode = GM::mmCreation;
  if (GeodeticFinished(R)) {
    switch (R.GeodeticMode) {
      case gmCircleLineIntersection: R.ActiveMode = GM::mmC; break;
      case gmParalelLinesIntersection: R.ActiveMode = GM::mmD; break;
      default: R.ActiveMode = GM::mmB; break;
    }
  }
}

bool GeodeticDragIsRadius(const TGeodeticRec& R, TGMovingMode Moving) {
  if (Moving == GM::mmRA) return R.GeodeticMode == gmCirclesIntersection || R.GeodeticMode == gmCircleLineIntersection;
  if (Moving == GM::mmRB) return R.GeodeticMode == gmCirclesIntersection;
  return false;
}

double GeodeticDragValue(const TGeodeticRec& R, TGMovingMode Moving, const TMapCoordF& P, double Tol, bool Trim) {
  if (GeodeticDragIsRadius(R, Moving)) return GeodeticLength(P, Moving == GM::mmRA ? R.A : R.B);
  if (Moving == GM::mmRA) {
    if (R.GeodeticMode == gmVerticalLine) {
      const double s = StationOnLine(P, R.A, R.B);
      const double length = GeodeticLength(R.A, R.B);
      if (Trim && std::fabs(s) < Tol) return 0;
      return GeodeticTrimTo(s, length, Tol, Trim);
    }
    if (R.GeodeticMode == gmParalelLinesIntersection) return GeodeticTrimTo(SignedDistanceToLine(P, R.A, R.B), 0, Tol, Trim);
    return 0;
  }
  if (Moving == GM::mmRB) {
    switch (R.GeodeticMode) {
      case gmCircleLineIntersection: return GeodeticTrimTo(SignedDistanceToLine(P, R.B, R.C), 0, Tol, Trim);
      case gmVerticalLine: return GeodeticTrimTo(SignedDistanceToLine(P, R.A, R.B), 0, Tol, Trim);
      case gmParalelLinesIntersection: return GeodeticTrimTo(SignedDistanceToLine(P, R.C, R.D), 0, Tol, Trim);
      default: return 0;
    }
  }
  return 0;
}

TMapCoordF GeodeticElementPoint(const TGeodeticRec& R, TGMovingMode Moving) {
  switch (Moving) {
    case GM::mmA: return R.A;
    case GM::mmB: return R.B;
    case GM::mmC: return R.C;
    case GM::mmD: return R.D;
    default: return {};
  }
}

void GeodeticApplyDrag(TGeodeticRec& R) {
  switch (R.MovingMode) {
    case GM::mmA: R.A = R.MP2; break;
    case GM::mmB: R.B = R.MP2; break;
    case GM::mmC: R.C = R.MP2; break;
    case GM::mmD: R.D = R.MP2; break;
    case GM::mmRA:
      R.Ra = R.MR2;
      if (R.GeodeticMode == gmCirclesIntersection) R.C = R.MP2;
      if (R.GeodeticMode == gmCircleLineIntersection) R.D = R.MP2;
      break;
    case GM::mmRB:
      R.Rb = R.MR2;
      if (R.GeodeticMode == gmCirclesIntersection) R.D = R.MP2;
      break;
    default:
      break;
  }
}

int GeodeticValueDecimals(double OnePixelSize) {
  if (!(OnePixelSize > 0) || !std::isfinite(OnePixelSize)) return 0;
  const double n = -std::nearbyint(std::log10(OnePixelSize));
  return static_cast<int>(std::clamp(n, 0.0, 3.0));
}

std::string GeodeticValueText(double Value, int Decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%0.*f m", std::clamp(Decimals, 0, 3), Value);
  return buf;
}

bool ReadGeodeticValue(const std::string& Text, double& Value) {
  // Blanks (also the no-break ones of the Czech number format) go; the unit may end the text.
  std::string s;
  s.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(Text[i]);
    if (c == ' ' || c == '\t') continue;
    if (c == 0xC2 && i + 1 < Text.size() && static_cast<unsigned char>(Text[i + 1]) == 0xA0) {
      ++i;
      continue;
    }
    if (c == 0xE2 && i + 2 < Text.size() && static_cast<unsigned char>(Text[i + 1]) == 0x80 &&
        static_cast<unsigned char>(Text[i + 2]) == 0xAF) {
      i += 2;
      continue;
    }
    s += static_cast<char>(c);
  }
  if (!s.empty() && (s.back() == 'm' || s.back() == 'M')) s.pop_back();
  if (s.empty()) return false;
  std::replace(s.begin(), s.end(), ',', '.');
  // Only a plain decimal number: a sign, digits and at most one separator with digits around it.
  size_t i = 0;
  if (s[0] == '+' || s[0] == '-') i = 1;
  int digits = 0, separators = 0;
  for (size_t k = i; k < s.size(); ++k) {
    if (s[k] >= '0' && s[k] <= '9') ++digits;
    else if (s[k] == '.') ++separators;
    else return false;
  }
  if (digits == 0 || separators > 1) return false;
  const char* first = s.data() + (s[0] == '+' ? 1 : 0);
  double v = 0;
  const auto [end, ec] = std::from_chars(first, s.data() + s.size(), v, std::chars_format::fixed);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

}  // namespace korvi
