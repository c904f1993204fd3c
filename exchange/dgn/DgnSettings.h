#pragma once
// The coordinate settings of one design file: units of resolution, master and sub units, the
// global origin and the quadrant, with the shift and zoom of an import, the four text
// coefficients and the switch for building point definitions. Every element converts its
// geometry through the settings of its file. Design-file X is map Y and design-file Y is map X.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/T_Coord.h"
#include "base/T_Dgn.h"
#include "rtl/Exceptions.h"

namespace korvi {

// A design file or element that cannot be read or written as it stands.
class EDgnError : public Exception {
  using Exception::Exception;
};

class ERangeError : public Exception {
  using Exception::Exception;
};

// Round to the nearest integer, halves to the even neighbour; a value that a signed 32-bit
// design-file value cannot hold is refused (nothing is wrapped).
std::int32_t DgnRound(double Value);

// The centre about which point definitions are drawn.
inline constexpr TMapCoordF DgnPointDefCentre{1000000, 1000000};

class tDgnSettings {
public:
  tDgnSettings() = default;

  bool Threedimensional() const { return f3d; }
  void SetThreedimensional(bool Value) { f3d = Value; }
  const tDgnUnits& Units() const { return fUnits; }
  // Stores the units and computes the multiplier; a zero sub-unit count is refused (EDgnError)
  // after the record is stored, and the multiplier keeps its value.
  void PutUnits(const tDgnUnits& Value);
  const tDgnDoublePoint3d& GlobalOrigin() const { return fGlobalOrigin; }
  void SetGlobalOrigin(const tDgnDoublePoint3d& Value) { fGlobalOrigin = Value; }
  double UnitsMultipilier() const { return fUnitsMultipilier; }
  void SetUnitsMultipilier(double Value) { fUnitsMultipilier = Value; }
  TCoordKind CoordKind() const { return FCoordKind; }
  void SetCoordKind(TCoordKind Value) { FCoordKind = Value; }
  std::uint16_t AttrLinkageSize() const { return FAttrLinkageSize; }
  void SetAttrLinkageSize(std::uint16_t Value) { FAttrLinkageSize = Value; }
  bool IsDefineCell() const { return FIsDefineCell; }
  void SetIsDefineCell(bool Value) { FIsDefineCell = Value; }
  const TMapCoordF& ImportMove() const { return FImportMove; }
  void SetImportMove(const TMapCoordF& Value) { FImportMove = Value; }
  double ImportZoom() const { return FImportZoom; }
  void SetImportZoom(double Value) { FImportZoom = Value; }
  double HeightKoefTxt() const { return FHeightKoefTxt; }
  void SetHeightKoefTxt(double Value) { FHeightKoefTxt = Value; }
  double WidthKoefTxt() const { return FWidthKoefTxt; }
  void SetWidthKoefTxt(double Value) { FWidthKoefTxt = Value; }
  double MoveYKoefTxt() const { return FMoveYKoefTxt; }
  void SetMoveYKoefTxt(double Value) { FMoveYKoefTxt = Value; }
  double MoveXKoefTxt() const { return FMoveXKoefTxt; }
  void SetMoveXKoefTxt(double Value) { FMoveXKoefTxt = Value; }
  // The code table of the file's texts as the imports name it: 2 Windows-1250 (what the writer
  // writes), 4 ISO 8859-2. Any other value reads as Windows-1250.
  int TextEncoding() const { return FTextEncoding; }
  void SetTextEncoding(int Value) { FTextEncoding = Value; }
  // Eight-bit text of the file as UTF-8, by the text encoding.
  std::string DecodeText(std::string_view Bytes) const;

  TMapCoordF ConvertToMapCoord(const tDgnPoint2d& P) const;
  TMapCoordF ConvertToMapCoord(const tDgnDoublePoint2d& P) const;
  tDgnPoint2d ConvertFromMapCoord(const TMapCoordF& M) const;
  tDgnDoublePoint2d ConvertFromMapCoordD(const TMapCoordF& M) const;
  double ConvertToMapDist(double D) const { return D * fUnitsMultipilier; }
  double ConvertFromMapDist(double D) const { return D / fUnitsMultipilier; }
  static double ConvertToAngle(std::int32_t A);
  static std::int32_t ConvertFromAngle(double Theta);
  double ConvertToMapAngle(std::int32_t A) const;
  std::int32_t ConvertFromMapAngle(double Theta) const;
  // A stored sweep: bit 31 the sign, bits 0 to 30 the magnitude.
  static double ConvertSweepAngleToMap(std::int32_t V);

private:
  double Sign() const { return FCoordKind == ckPositive ? 1.0 : -1.0; }
  double AngleOffset() const;

  bool f3d = false;
  tDgnUnits fUnits;
  tDgnDoublePoint3d fGlobalOrigin;
  double fUnitsMultipilier = 0;
  TCoordKind FCoordKind = ckPositive;
  std::uint16_t FAttrLinkageSize = 0;
  bool FIsDefineCell = false;
  TMapCoordF FImportMove;
  double FImportZoom = 1.0;
  double FHeightKoefTxt = 0.75;
  double FWidthKoefTxt = 0.5;
  double FMoveYKoefTxt = 0.1;
  double FMoveXKoefTxt = 0.1;
  int FTextEncoding = 2;
};

}  // namespace korvi
