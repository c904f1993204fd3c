#include "layers/thematic/mapsheets/R_MapSheetDivision.h"

#include <cmath>

namespace korvi {

namespace {

const TMapSheetScaleInfo ScaleInfos[MapSheetScaleCount] = {
    {"1:50000 (setice)", "1:50000", 1, 25000, 20000, 160},
    {"1:5000", "1:5000", 10, 2500, 2000, 16},
    {"1:2000", "1:2000", 20, 1250, 1000, 8},
    {"1:1000", "1:1000", 40, 625, 500, 4},
    {"1:500", "1:500", 80, 312.5, 250, 2},
    {"1:250", "1:250", 160, 156.25, 125, 1},
};

// The steps of the division levels: level f splits a square of D[f-1] into halves of D[f]
// (level 1 into tenths).
constexpr int LevelStep[MapSheetScaleCount] = {160, 16, 8, 4, 2, 1};

// A cell index that stays in 0 .. N-1 also for points before the grid's origin.
int CellMod(double Value, double Size, int N) {
  const double cell = std::floor(Value / Size);
  double m = std::fmod(cell, static_cast<double>(N));
  if (m < 0) m += N;
  return static_cast<int>(m);
}

int BaseIndex(double Value, double Size) { return static_cast<int>(std::trunc(Value / Size)); }

std::string Trimmed(const std::string& S) {
  std::size_t b = 0, e = S.size();
  while (b < e && (S[b] == ' ' || S[b] == '\t')) ++b;
  while (e > b && (S[e - 1] == ' ' || S[e - 1] == '\t')) --e;
  return S.substr(b, e - b);
}

bool ValidScale(int S) { return S >= 0 && S < MapSheetScaleCount; }

}  // namespace

const TMapSheetScaleInfo& MapSheetScaleInfo(TMapSheetScale Scale) {
  return ScaleInfos[ValidScale(Scale) ? Scale : ss50000];
}

TMapRectF MapSheetRect(const TMapCoordF& BaseOrigin, TMapSheetScale Scale, std::int32_t Number) {
  const TMapSheetScaleInfo& s = MapSheetScaleInfo(Scale);
  TMapRectF r;
  r.P1 = TMapCoordF{BaseOrigin.Y + (Number / s.N) * s.SizeY, BaseOrigin.X + (Number % s.N) * s.SizeX};
  r.P2 = TMapCoordF{r.P1.Y + s.SizeY, r.P1.X + s.SizeX};
  r.Angle = 0;
  return r;
}

std::int32_t MapSheetNumber(const TMapCoordF& Point, TMapSheetScale Scale) {
  const TMapSheetScaleInfo& s = MapSheetScaleInfo(Scale);
  const int row = CellMod(Point.Y, s.SizeY, s.N);
  const int column = CellMod(Point.X, s.SizeX, s.N);
  return column + s.N * row;
}

TMapCoordF MapSheetBaseOrigin(const TMapCoordF& Point) {
  return TMapCoordF{std::floor(Point.Y / MapSheetBaseSizeY) * MapSheetBaseSizeY,
                    std::floor(Point.X / MapSheetBaseSizeX) * MapSheetBaseSizeX};
}

int MapSheetQuadrant(int HalfY, int HalfX) {
  if (HalfY == 1 && HalfX == 0) return 1;
  if (HalfY == 0 && HalfX == 0) return 2;
  if (HalfY == 1 && HalfX == 1) return 3;
  return 4;
}

std::string MapSheetName(const std::string& BaseName, TMapSheetScale Scale, std::int32_t Number) {
  if (!ValidScale(Scale) || Scale == ss50000) return BaseName;
  const TMapSheetScaleInfo& s = MapSheetScaleInfo(Scale);
  const int r = (Number / s.N) * s.D, c = (Number % s.N) * s.D;
  std::string name = BaseName;
  for (int f = 1; f <= Scale; ++f) {
    const int h = (r % LevelStep[f - 1]) / LevelStep[f];
    const int g = (c % LevelStep[f - 1]) / LevelStep[f];
    if (f == 1)
      name += " " + std::to_string(h) + "-" + std::to_string(g);
    else if (f == 2)
      name += "/" + std::to_string(MapSheetQuadrant(h, g));
    else
      name += std::to_string(MapSheetQuadrant(h, g));
  }
  return name;
}

bool ParseMapSheetNumber(const std::string& Text, TMapSheetScale& Scale, std::int32_t& Number) {
  const std::string t = Trimmed(Text);
  if (t.empty()) {
    Scale = ss50000;
    Number = 0;
    return true;
  }
  auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
  if (t.size() < 3 || !digit(t[0]) || t[1] != '-' || !digit(t[2])) return false;
  int r = (t[0] - '0') * LevelStep[1], c = (t[2] - '0') * LevelStep[1];
  int level = 1;
  if (t.size() > 3) {
    if (t[3] != '/' || t.size() == 4) return false;
    for (std::size_t i = 4; i < t.size(); ++i) {
      const char q = t[i];
      if (q < '1' || q > '4' || level == MapSheetScaleCount - 1) return false;
      ++level;
      // The halves of each quadrant digit (the inverse of MapSheetQuadrant).
      const int h = (q == '1' || q == '3') ? 1 : 0;
      const int g = (q == '3' || q == '4') ? 1 : 0;
      r += h * LevelStep[level];
      c += g * LevelStep[level];
    }
  }
  const TMapSheetScaleInfo& s = MapSheetScaleInfo(static_cast<TMapSheetScale>(level));
  Scale = static_cast<TMapSheetScale>(level);
  Number = (r / s.D) * s.N + c / s.D;
  return true;
}

std::int32_t MapSheetIdNumber(const TMapCoordF& BaseOrigin, TMapSheetScale Scale, std::int32_t Number) {
  const std::int32_t cell = BaseIndex(BaseOrigin.Y, MapSheetBaseSizeY) * 100 + BaseIndex(BaseOrigin.X, MapSheetBaseSizeX);
  const std::int32_t sheet = Scale == ss250 ? 0 : Number;
  return sheet * 100000 + static_cast<std::int32_t>(Scale) * 10000 + cell;
}

TGrfIdt MapSheetIdt(const TMapCoordF& BaseOrigin, TMapSheetScale Scale, std::int32_t Number) {
  return TGrfIdt::Make(3, static_cast<std::uint16_t>(Scale + 1), Scale == ss250 ? Number : 0,
                       MapSheetIdNumber(BaseOrigin, Scale, Number));
}

void MapSheetFromIdNumber(std::int32_t IdNumber, TMapCoordF& BaseOrigin, TMapSheetScale& Scale,
                          std::int32_t& Number) {
  Number = IdNumber / 100000;
  const int s = (IdNumber % 100000) / 10000;
  Scale = ValidScale(s) ? static_cast<TMapSheetScale>(s) : ss50000;
  BaseOrigin = TMapCoordF{((IdNumber % 10000) / 100) * MapSheetBaseSizeY, (IdNumber % 100) * MapSheetBaseSizeX};
}

bool MapSheetFromIdt(const TGrfIdt& Idt, TMapCoordF& BaseOrigin, TMapSheetScale& Scale, std::int32_t& Number) {
  if (Idt.Kind != 3 || Idt.Number < 0) return false;
  const int s = (Idt.Number % 100000) / 10000;
  if (!ValidScale(s) || Idt.Level != s + 1) return false;
  const TMapSheetScaleInfo& info = MapSheetScaleInfo(static_cast<TMapSheetScale>(s));
  std::int32_t n = Idt.Number / 100000;
  if (s == ss250) {
    if (n != 0) return false;
    n = Idt.Specif;
  } else if (Idt.Specif != 0) {
    return false;
  }
  if (n < 0 || n >= info.N * info.N) return false;
  TMapSheetScale scale;
  std::int32_t ignored;
  MapSheetFromIdNumber(Idt.Number, BaseOrigin, scale, ignored);
  Scale = static_cast<TMapSheetScale>(s);
  Number = n;
  return true;
}

}  // namespace korvi
