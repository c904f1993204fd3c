#pragma once
// The non-visual kinds the fuzz targets pick from by one byte of their input.

#include <array>
#include <cstdint>

#include "objects/R_ObjFactory.h"
#include "objects/nonvisual/R_NVClasses.h"

namespace korvi::nvfuzz {

inline constexpr std::array<std::uint8_t, 13> Kinds = {128, 129, 130, 132, 133, 134, 135,
                                                        136, 137, 138, 140, 141, 142};

inline Ref<IMapObject> NewObject(std::uint8_t Selector) {
  static const bool registered = [] {
    RegisterNVObjectClasses();
    return true;
  }();
  (void)registered;
  return CreateMapObjectByKind(Kinds[Selector % Kinds.size()]);
}

}  // namespace korvi::nvfuzz
