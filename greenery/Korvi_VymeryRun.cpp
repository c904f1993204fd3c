#include "greenery/Korvi_VymeryRun.h"

#include <algorithm>
#include <cmath>

#include "base/R_AreaQuery.h"
#include "rtl/SysUtils.h"
#include "ui/R_Cursor.h"

namespace korvi {

namespace {

constexpr std::uint16_t SlopeLevel = 20;

// The cursor the caller had, back when a class method ends (also on an exception).
struct TCursorKeeper {
  TCursor Old = ScreenCursor();
  ~TCursorKeeper() { SetScreenCursorValue(Old); }
};

TWCE_CountUnitsMeasure& operator+=(TWCE_CountUnitsMeasure& A, const TWCE_CountUnitsMeasure& B) {
  for (int i = 0; i < 3; ++i) A[i] += B[i];
  return A;
}

TWCE_CountUnitsMeasure operator-(TWCE_CountUnitsMeasure A, const TWCE_CountUnitsMeasure& B) {
  for (int i = 0; i < 3; ++i) A[i] -= B[i];
  return A;
}

TWCE_CountUnitsMeasure Clamped(TWCE_CountUnitsMeasure A) {
  for (double& v : A)
    if (v < 0) v = 0;
  return A;
}

// The split of a part of area A whose classes 1 and 2 the slope step gave: negatives of those
// become 0 and class 0 takes the rest (never below 0).
void CompleteSplit(double A, TWCE_CountUnitsMeasure& Split) {
  Split[1] = std::max(Split[1], 0.0);
  Split[2] = std::max(Split[2], 0.0);
  Split[0] = std::max(A - (Split[1] + Split[2]), 0.0);
}

bool IsAreaObject(const Ref<IGrfObject>& Obj) { return Obj && Obj->Kind() == 3; }

}  // namespace

int SklonOfText(const std::string& Text) {
  int v = 0;
  return TryStrToInt(Text, v) ? v : 0;
}

TMapRectF OutlineRect(const TLines& Outline) {
  TMapRectF r;
  bool any = false;
  for (const TDynCoordFArray& c : Outline)
    for (const TMapCoordF& p : c) {
      if (!any) {
        r.P1 = r.P2 = p;
        any = true;
        continue;
      }
      r.P1.X = std::min(r.P1.X, p.X);
      r.P1.Y = std::min(r.P1.Y, p.Y);
      r.P2.X = std::max(r.P2.X, p.X);
      r.P2.Y = std::max(r.P2.Y, p.Y);
    }
  return r;
}

bool RectsMeet(const TMapRectF& A, const TMapRectF& B) {
  return A.P1.X <= B.P2.X && B.P1.X <= A.P2.X && A.P1.Y <= B.P2.Y && B.P1.Y <= A.P2.Y;
}

void AddSlopeSplit(const TLines& Outline, double AreaSize, const TMapRectF& Rect,
                   const std::vector<TSlopeArea>& SlopeAreas, TWCE_CountUnitsMeasure& Split) {
  // The fraction of the outline inside a slope area is 0 for an outline of no area.
  if (AreaSize <= 0.0001) return;
  for (const TSlopeArea& q : SlopeAreas) {
    // Only classes 1 and 2 are counted, so the others are not even cut.
    if ((q.Sklon != 1 && q.Sklon != 2) || !RectsMeet(Rect, q.Rect)) continue;
    const double a = AreasCrossingSize(q.Outline, Outline, iaoIntersection);
    if (a > 0) Split[static_cast<std::size_t>(q.Sklon)] += a;
  }
}

double RoundArea(double Value, bool HalvesToEven) {
  if (!(Value >= 0.01)) return 0;  // also a value that is no number
  const double scaled = Value * 100;
  const double low = std::floor(scaled);
  const double frac = scaled - low;
  double n;
  if (std::fabs(frac - 0.5) <= 1e-9 * std::max(1.0, scaled))
    n = HalvesToEven ? (std::fmod(low, 2.0) == 0 ? low : low + 1) : low + 1;
  else
    n = std::round(scaled);
  return n / 100;
}

void RoundSplit(TWCE_CountUnitsMeasure& Split, bool HalvesToEven) {
  for (double& v : Split) v = RoundArea(v, HalvesToEven);
}

bool TVymeryRun::MeasuredLevel(std::uint16_t Level) {
  switch (Level) {
    case 40: case 60: case 61: case 62: case 70: case 73: case 80: case 90: case 141: case 161: return true;
    default: return false;
  }
}

bool TVymeryRun::OverlapLevel(std::uint16_t Level) {
  return Level == 40 || Level == 60 || Level == 80 || Level == 161;
}

bool TVymeryRun::ReadAreas(std::uint16_t Level, const TMapRectF& Rect, std::vector<TSlopeArea>& Areas) {
  Areas.clear();
  Ref<IGrfFile> file = FWorkFile ? FWorkFile() : nullptr;
  if (!file) {
    FFailed = true;
    return false;
  }
  TMapRectF r = Rect;
  r.Angle = 0;
  // A read that fails midway keeps what it gave.
  file->ReadObjectsRect(pmNone, "", TGrfKinds{3}, {Level}, roLevel, r, "", TMapSpread{},
                        [&](const Ref<IGrfObject>& Q) {
                          if (!IsAreaObject(Q)) return;
                          TSlopeArea a;
                          a.Outline = Q->BasicContour();
                          a.Rect = OutlineRect(a.Outline);
                          if (Level == SlopeLevel) a.Sklon = SklonOfText(Q->GetAppData("Sklon"));
                          Areas.push_back(std::move(a));
                        });
  return true;
}

bool TVymeryRun::SlopeSplit(const TLines& Area, TWCE_CountUnitsMeasure& Split) {
  const TMapRectF rect = OutlineRect(Area);
  std::vector<TSlopeArea> slopes;
  if (!ReadAreas(SlopeLevel, rect, slopes)) return false;
  FSvz = {};
  AddSlopeSplit(Area, LinesAreaSize(Area), rect, slopes, FSvz);
  Split = FSvz;
  return true;
}

bool TVymeryRun::Intersections(const TLines& Area, std::uint16_t Level, std::vector<TLines>& Parts) {
  Parts.clear();
  const TMapRectF rect = OutlineRect(Area);
  std::vector<TSlopeArea> areas;
  if (!ReadAreas(Level, rect, areas)) return false;
  // No area holds a fraction of an outline of no area.
  if (LinesAreaSize(Area) <= 0.0001) return true;
  for (const TSlopeArea& q : areas) {
    if (!RectsMeet(rect, q.Rect)) continue;
    TLines i = AreasCrossing(q.Outline, Area, iaoIntersection);
    if (i.empty() || !(LinesAreaSize(i) > 0)) continue;
    Parts.push_back(std::move(i));
  }
  return true;
}

bool TVymeryRun::OverlapSplit(const TLines& Area, std::uint16_t Level, TWCE_CountUnitsMeasure& Split) {
  std::vector<TLines> parts;
  const bool read = Intersections(Area, Level, parts);
  FSvz1 = Split;
  for (const TLines& i : parts) {
    TWCE_CountUnitsMeasure t{};
    if (!SlopeSplit(i, t)) continue;
    CompleteSplit(LinesAreaSize(i), t);
    FSvz1 += t;
  }
  Split = FSvz1;
  return read;
}

bool TVymeryRun::DoubleOverlapSplit(const TLines& Area, std::uint16_t Level1, std::uint16_t Level2,
                                    TWCE_CountUnitsMeasure& Split) {
  std::vector<TLines> parts;
  const bool read = Intersections(Area, Level1, parts);
  FSvz2 = Split;
  FLevel = Level2;
  for (const TLines& i : parts) {
    TWCE_CountUnitsMeasure t{};
    OverlapSplit(i, FLevel, t);
    FSvz2 += t;
  }
  Split = FSvz2;
  return read;
}

bool TVymeryRun::VymeryDleSvazitosti(const Ref<IGrfObject>& Obj, TWCE_CountUnitsMeasure& Svz,
                                     const TVymeryWorkFile& WorkFile) {
  Svz = {};
  if (!IsAreaObject(Obj) || !MeasuredLevel(Obj->Level())) return true;
  TCursorKeeper cursor;
  TVymeryRun run(WorkFile);
  const TLines outline = Obj->BasicContour();
  TWCE_CountUnitsMeasure l{};
  if (!run.SlopeSplit(outline, l)) return false;
  CompleteSplit(Obj->AreaSize(), l);
  Svz = l;
  return true;
}

bool TVymeryRun::VymeryPrunikuDleSvazitosti(const Ref<IGrfObject>& Obj, TWCE_CountUnitsMeasure& Svz,
                                            TWCE_CountUnitsMeasure& First, TWCE_CountUnitsMeasure& Second,
                                            const TVymeryWorkFile& WorkFile) {
  if (!IsAreaObject(Obj) || !OverlapLevel(Obj->Level())) return true;
  TCursorKeeper cursor;
  TVymeryRun run(WorkFile);
  const TLines p = Obj->BasicContour();
  First = {};
  Second = {};
  TWCE_CountUnitsMeasure extra{};
  const auto overlap = [&](std::uint16_t Level) {
    TWCE_CountUnitsMeasure s{};
    run.OverlapSplit(p, Level, s);
    return s;
  };
  const auto doubleOverlap = [&](std::uint16_t Level1, std::uint16_t Level2) {
    TWCE_CountUnitsMeasure s{};
    run.DoubleOverlapSplit(p, Level1, Level2, s);
    return s;
  };
  switch (Obj->Level()) {
    case 40:
      // Over shrub groups and shaped hedges; over lawn that is not also under shrubs.
      First = overlap(60);
      First += overlap(61);
      Second = Clamped(overlap(80) - doubleOverlap(80, 60) - doubleOverlap(80, 61));
      break;
    case 60: First = overlap(40); break;
    default:
      // Lawn and leaves: under woody plants, a place under both a tree group and shrubs once.
      First = overlap(60);
      First += overlap(40);
      First += overlap(61);
      First = Clamped(First - doubleOverlap(40, 60) - doubleOverlap(40, 61));
      extra = overlap(70);
      break;
  }
  Svz = Clamped(Svz - First - extra - Second);
  return !run.FFailed;
}

}  // namespace korvi
