#pragma once
// TGUID: a GUID in its in-memory layout (32-bit, two 16-bit and eight byte parts). One type for
// the whole program: the engine and the desktop side exchange it through the same streams.

#include <array>
#include <cstdint>

namespace korvi {

struct TGUID {
  std::uint32_t D1 = 0;
  std::uint16_t D2 = 0;
  std::uint16_t D3 = 0;
  std::array<std::uint8_t, 8> D4{};
  // True when every part is zero (GUID_NULL).
  bool IsNull() const {
    if (D1 || D2 || D3) return false;
    for (auto b : D4)
      if (b) return false;
    return true;
  }
  friend bool operator==(const TGUID&, const TGUID&) = default;
};

}  // namespace korvi
