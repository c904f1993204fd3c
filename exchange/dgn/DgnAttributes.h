#pragma once
// The attribute linkages of design-file elements as they are read (fill colour, database links,
// line style and text kind), the linkage words as written, and the mapping of line styles,
// weights and text justification between design files and the map.

#include <array>
#include <cstdint>
#include <memory>

#include "base/T_Coord.h"
#include "base/T_Dgn.h"
#include "mapview/T_MapTypes.h"

namespace korvi {

using PFillDBase = TFillDBase*;
using PDataBase = TDataBase*;

class tAttributeLinkage {
public:
  tAttributeLinkage() = default;
  virtual ~tAttributeLinkage() = default;

  PFillDBase FillDBase() { return &FFillDBase; }
  PDataBase DBase() { return &FDBase; }
  const TFillDBase& FillDBaseRec() const { return FFillDBase; }
  const TDataBase& DBaseRec() const { return FDBase; }
  std::uint16_t StyleLine() const { return FStyleLine; }
  void SetStyleLine(std::uint16_t Value) { FStyleLine = Value; }
  std::uint8_t TypeText() const { return FTypeText; }
  void SetTypeText(std::uint8_t Value) { FTypeText = Value; }
  std::uint8_t FillColor() const { return FFillDBase.Color; }

  void ClearAttrLinkage();
  // A fill linkage was read.
  bool FillArea() const { return (FFillDBase.Status & 1) != 0; }
  // A database linkage entry; ten at most, the tenth overwritten by any further one.
  void AddDataBaseEntry(std::uint16_t EntityNumber, std::uint32_t LinkNumber);

private:
  TFillDBase FFillDBase;
  TDataBase FDBase;
  std::uint16_t FStyleLine = 0;
  std::uint8_t FTypeText = 0;
};

// The linkages as written, words as stored.
inline constexpr std::array<std::uint16_t, 4> DgnFeatureLinkageTemplate{0x1003, 0x4725, 4, 29};
inline constexpr TLink8 DgnDbLinkageTemplate{0x9007, 0x1971, 0x0F81, 0xEE5E, 0x005A, 0, 0, 0};
inline constexpr TLink8 DgnFillLinkageTemplate{0x1007, 0x0041, 0x0802, 0x0001, 0, 0, 0, 0};
// The fill linkage with its colour.
TLink8 DgnFillLinkage(std::uint8_t Color);

TMCDashStyle GetGrfLineStyle(std::uint8_t DgnStyle);
std::uint8_t GetDGNLineStyle(TMCDashStyle Style);
TMapSize GetGrfLineWidth(std::uint8_t Weight);
// The size value alone, its unit ignored.
std::uint8_t GetDGNLineWidth(const TMapSize& Width);
std::uint8_t GetDgnJustification(const TJustification& J);
TJustification GetGrfJustification(std::uint8_t DgnJustification);

}  // namespace korvi
