#pragma once
// The value types in which the system speaks about positions, extents, sizes and point sequences
// on the map, and the affine transformation of map coordinates.
//
// Map coordinates are metres of the national grid S-JTSK, always Y first and X second (X grows to
// the south, Y to the west). The point (0, 0) is the null point ("no point"); two points are equal
// when each coordinate differs by less than 0.0001 (a tenth of a millimetre). Angles are radians;
// a direction angle runs from +X towards +Y, and so do rotations by a positive angle. Angle fields
// of records are single precision; coordinates and lengths are double precision.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvi {

// Equality and null tolerance of map coordinates (metres).
inline constexpr double CoordTolerance = 0.0001;

// A single-precision screen-style point (x = map X, y = map Y), for handing points to drawing
// calls.
struct TGPPointF {
  float X = 0;
  float Y = 0;
};

// A map point in metres.
struct TMapCoordF {
  double Y = 0;
  double X = 0;

  static constexpr TMapCoordF Of(double Y, double X) { return TMapCoordF{Y, X}; }

  friend TMapCoordF operator+(const TMapCoordF& A, const TMapCoordF& B) { return {A.Y + B.Y, A.X + B.X}; }
  friend TMapCoordF operator-(const TMapCoordF& A, const TMapCoordF& B) { return {A.Y - B.Y, A.X - B.X}; }
  TMapCoordF operator-() const { return {-Y, -X}; }
  // Equal within CoordTolerance in both coordinates.
  friend bool operator==(const TMapCoordF& A, const TMapCoordF& B);
  friend bool operator!=(const TMapCoordF& A, const TMapCoordF& B) { return !(A == B); }

  bool IsNull() const;
  bool NotNull() const { return !IsNull(); }
  void Null() { Y = 0; X = 0; }
  void Make(double AY, double AX) { Y = AY; X = AX; }
  TGPPointF asPointF() const { return {static_cast<float>(X), static_cast<float>(Y)}; }
  TMapCoordF Scale(double K) const { return {Y * K, X * K}; }
};

// A map point in thousandths of a metre, compared as unsigned numbers wherever a minimum or
// maximum is taken.
struct TMapCoordI {
  std::uint32_t Y = 0;
  std::uint32_t X = 0;

  // Component-wise with 32-bit wrap-around.
  friend TMapCoordI operator+(const TMapCoordI& A, const TMapCoordI& B) { return {A.Y + B.Y, A.X + B.X}; }
  friend TMapCoordI operator-(const TMapCoordI& A, const TMapCoordI& B) { return {A.Y - B.Y, A.X - B.X}; }
  TMapCoordI operator-() const { return {0u - Y, 0u - X}; }
  friend bool operator==(const TMapCoordI& A, const TMapCoordI& B) { return A.Y == B.Y && A.X == B.X; }
  friend bool operator!=(const TMapCoordI& A, const TMapCoordI& B) { return !(A == B); }

  bool IsNull() const { return Y == 0 && X == 0; }
  bool NotNull() const { return !IsNull(); }
  void Null() { Y = 0; X = 0; }
  void Make(std::uint32_t AY, std::uint32_t AX) { Y = AY; X = AX; }
};

// A rectangle whose sides run along the direction Angle and across it. Turned by minus Angle it
// becomes axis-parallel with P1 its corner of smaller Y and X and P2 its corner of larger Y and X.
struct TMapRectF {
  TMapCoordF P1;
  TMapCoordF P2;
  float Angle = 0;
};

// An axis-parallel integer rectangle (thousandths of a metre).
struct TMapRectI {
  TMapCoordI P1;
  TMapCoordI P2;
};

// A segment from P1 to P2.
struct TAbscissa {
  TMapCoordF P1;
  TMapCoordF P2;
};

enum TMapUnit : std::uint8_t { muMeter, muPoint, muPixel, muDynamic };
enum TMapAngleFormat : std::uint8_t { afDeg, afRad, afGrad };
// safCommon: the common setting applies.
enum TSettingMapAngleFormat : std::uint8_t { safCommon, safDeg, safRad, safGrad };
enum TCoordFormat : std::uint8_t {
  cfJTSKmm, cfJTSKcm, cfJTSKdm, cfJTSKm, cfWGSdeg, cfWGSmin, cfWGSsec
};

// Names shown in lists and signs shown after numbers, indexed by the enumerations.
inline constexpr std::array<std::string_view, 4> MapUnitNames = {"metry", "body", "pixely", "dynamic"};
inline constexpr std::array<std::string_view, 4> MapUnitSigns = {"m", "pt", "px", "dn"};
inline constexpr std::array<std::string_view, 3> MapAngleFormatNames = {
    "ve stupních", "v radiánech", "v gradech"};
inline constexpr std::array<std::string_view, 3> MapAngleFormatSigns = {"°", "rad", "g"};
inline constexpr std::array<std::string_view, 4> SettingMapAngleFormatNames = {
    "společný", "ve stupních", "v radiánech", "v gradech"};
inline constexpr std::array<std::string_view, 7> CoordFormatNames = {
    "JTSK na milimetry", "JTSK na centimetry", "JTSK na decimetry", "JTSK na metry",
    "WGS84 ve stupních", "WGS84 v minutách", "WGS84 ve vteřinách"};

#pragma pack(push, 1)
// A size with its unit; embedded in stored display attributes as the 8-byte double directly
// followed by the 1-byte unit.
struct TMapSize {
  double Size = 0;
  TMapUnit Units = muMeter;

  friend TMapSize operator*(const TMapSize& S, double Factor) { return {S.Size * Factor, S.Units}; }
  friend TMapSize operator/(const TMapSize& S, double Factor) { return {S.Size / Factor, S.Units}; }
};

struct TMapSizeI {
  std::uint16_t Size = 0;
  TMapUnit Units = muMeter;
};

// Station values at a line's first and last point; Swap places the marks on the reversed line.
struct TStationing {
  bool Swap = false;
  float Stat1 = 0;
  float Stat2 = 0;
};
#pragma pack(pop)
static_assert(sizeof(TMapSize) == 9, "TMapSize is stored as 9 bytes");
static_assert(sizeof(TMapSizeI) == 3, "TMapSizeI is stored as 3 bytes");
static_assert(sizeof(TStationing) == 9, "TStationing is a packed record");

// Spreads (sizes) for points, texts and line styles.
struct TMapSpread {
  double Point = 0;
  double Text = 0;
  double LineStyle = 0;
};

// A polyline (segments join consecutive points) or a contour (the closing segment from the last
// point back to the first is implied).
using TDynCoordFArray = std::vector<TMapCoordF>;
using TDynCoordIArray = std::vector<TMapCoordI>;
// Several polylines, or the contours of one area (outlines and holes alike, even-odd rule).
using TLines = std::vector<TDynCoordFArray>;
using TLinesI = std::vector<TDynCoordIArray>;
using TAbscisses = std::vector<TAbscissa>;
// A raw contiguous run of points, handed to drawing calls without copying.
using pCoordArray = const TMapCoordF*;

// Thousandths to metres.
TMapCoordF CoordIToCoordF(const TMapCoordI& Point);
// Metres to thousandths, rounded to the nearest integer (ties to even) and kept in 32 bits (a
// value outside the 32-bit range wraps around; one that is not a number gives 0).
TMapCoordI CoordFToCoordI(const TMapCoordF& Point);
TDynCoordFArray CoordsOf(const TMapCoordF& Point);
TDynCoordFArray CoordsOf(const TMapCoordF& A, const TMapCoordF& B);
TDynCoordIArray CoordsIOf(const TMapCoordI& Point);
TAbscissa MakeAbscissa(const TMapCoordF& A, const TMapCoordF& B);
void SwapCoords(TMapCoordF& A, TMapCoordF& B);
// All four corner coordinates within CoordTolerance of 0; the angle is not looked at.
bool MapRectIsNull(const TMapRectF& Rect);
bool MapRectNotNull(const TMapRectF& Rect);
bool MapRectIIsNull(const TMapRectI& Rect);
// The unit whose sign equals Text ignoring case; muMeter for any other text.
TMapUnit StrToMapUnit(std::string_view Text);

// The affine transformation of map coordinates, on the pair (X, Y), X first:
//   X' = K[0][0]·X + K[0][1]·Y + B[0],  Y' = K[1][0]·X + K[1][1]·Y + B[1].
// Every method that builds a step appends it: the new step is applied after what the
// transformation already does.
struct TTransformation {
  double K[2][2] = {{1, 0}, {0, 1}};
  double B[2] = {0, 0};

  void Null();
  bool IsNull() const;
  // All six numbers exactly equal.
  bool Same(const TTransformation& Tran) const;
  // The identity, then Move(Origin), Zoom, Skew and Rotation about Origin: a local system whose
  // origin lands on Origin, scaled, skewed and turned about it.
  void Make(const TMapCoordF& Origin, double ZoomY, double ZoomX, double SkewK, double Angle);
  // The transformation taking A1, A2, A3 onto B1, B2, B3; left unchanged when A1, A2, A3 lie on
  // one line.
  void Match(const TMapCoordF& A1, const TMapCoordF& A2, const TMapCoordF& A3,
             const TMapCoordF& B1, const TMapCoordF& B2, const TMapCoordF& B3);
  void Product(const TTransformation& Tran);
  // The inverse; a singular transformation keeps its K and only gets the shift -K·B.
  void Inversion();
  void Zoom(const TMapCoordF& Origin, double ZoomY, double ZoomX);
  void Skew(const TMapCoordF& Origin, double SkewK);
  void Rotation(const TMapCoordF& Origin, double Angle);
  void Move(double MoveY, double MoveX);
  void Move(const TMapCoordF& Move);
  TMapCoordF T(const TMapCoordF& Point) const;
  TMapCoordF T(double Y, double X) const;
  double TY(const TMapCoordF& Point) const;
  double TY(double Y, double X) const;
  double TX(const TMapCoordF& Point) const;
  double TX(double Y, double X) const;
  // The turning angle (0 .. 2 pi, single precision), the skew coefficient and the scale factors
  // of the transformation.
  float Angle() const;
  double Skewed() const;
  double ZoomY() const;
  double ZoomX() const;
  double ZoomXY() const;
};

}  // namespace korvi
