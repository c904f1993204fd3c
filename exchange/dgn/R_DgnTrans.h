#pragma once
// The placement of a cell: a 3 x 3 matrix (a 2 x 2 part and a shift row) about a reference
// point, with the rotation, scales and skew derived from the cell's own 2 x 2 matrix.

#include <cstdint>

#include "base/T_Dgn.h"

namespace korvi {

class tDgnTrans {
public:
  tDgnTrans();

  double Rotace() const { return FAngle; }
  double XZoom() const { return FKoefX; }
  double YZoom() const { return FKoefY; }
  double Skew() const { return FSkew; }
  const MATRIX& Matice() const { return fMatice; }

  // Takes a cell's matrix and origin.
  void VlozeniMatice(const tMatrix2x2& T, const tDgnPoint2d& Origin);
  // M := M x N.
  void MatrixProduct(const MATRIX& N);
  void New_Point2D(double& X, double& Y) const;
  void New_Point2D(std::int32_t& X, std::int32_t& Y) const;
  void New_Range(tDgnRange& Range) const;
  double New_OsaX(double D) const { return FKoefX == 1.0 ? D : D * FKoefX; }
  double New_OsaY(double D) const { return FKoefY == 1.0 ? D : D * FKoefY; }
  std::int32_t New_OsaX(std::int32_t D) const;
  std::int32_t New_OsaY(std::int32_t D) const;
  // A shared cell's components moved by the instance's origin.
  void Shift_SharedCell(const tDgnPoint2d& Origin);

private:
  MATRIX fMatice;
  double FAngle = 0;
  tDgnDoublePoint2d Ref;
  double FKoefX = 1.0;
  double FKoefY = 1.0;
  double FSkew = 0;
};

}  // namespace korvi
