#pragma once
// Integer columns read and written in a record's own bytes, for the paths that decide a
// comparison or store a number without a value in between (filters, CHECKs, UPDATE SET). Each
// reads and writes exactly what the field's general conversion does for an integer in range.

#include <cstdint>
#include <cstring>

#include "engine/base/nxsdFieldTypes.h"
#include "engine/sqleval/nxsqlCondExpValues.h"

namespace korvi {

// The bytes an integer column of this type takes; 0 for every other type.
inline std::int32_t nxSqlRecordIntSize(TnxFieldType t) { return nxIntegerFieldSize(t); }

// Whether an integer column of this type holds v.
inline bool nxSqlRecordIntFits(TnxFieldType t, std::int64_t v) {
  switch (t) {
    case nxtByte: return v >= 0 && v <= UINT8_MAX;
    case nxtInt8: return v >= INT8_MIN && v <= INT8_MAX;
    case nxtWord16: return v >= 0 && v <= UINT16_MAX;
    case nxtInt16: return v >= INT16_MIN && v <= INT16_MAX;
    case nxtWord32: return v >= 0 && v <= UINT32_MAX;
    case nxtInt32: return v >= INT32_MIN && v <= INT32_MAX;
    case nxtInt64: return true;
    default: return false;
  }
}

// The integer in the bytes of a column of this type (nxSqlRecordIntSize(t) > 0).
inline std::int64_t nxSqlRecordInt(TnxFieldType t, const std::uint8_t* b) {
  auto get = [b](auto x) {
    std::memcpy(&x, b, sizeof x);
    return static_cast<std::int64_t>(x);
  };
  switch (t) {
    case nxtByte: return get(std::uint8_t{});
    case nxtInt8: return get(std::int8_t{});
    case nxtWord16: return get(std::uint16_t{});
    case nxtInt16: return get(std::int16_t{});
    case nxtWord32: return get(std::uint32_t{});
    case nxtInt32: return get(std::int32_t{});
    default: return get(std::int64_t{});
  }
}

// Writes v, which the column holds (nxSqlRecordIntFits), into its bytes.
inline void nxSqlStoreRecordInt(TnxFieldType t, std::int64_t v, std::uint8_t* b) {
  auto put = [&](auto x) {
    x = static_cast<decltype(x)>(v);
    std::memcpy(b, &x, sizeof x);
  };
  switch (t) {
    case nxtByte: put(std::uint8_t{}); break;
    case nxtInt8: put(std::int8_t{}); break;
    case nxtWord16: put(std::uint16_t{}); break;
    case nxtInt16: put(std::int16_t{}); break;
    case nxtWord32: put(std::uint32_t{}); break;
    case nxtInt32: put(std::int32_t{}); break;
    default: put(std::int64_t{}); break;
  }
}

// a op b for the six relations.
inline bool nxSqlIntRelationHolds(TnxSqlRelOp aOp, std::int64_t a, std::int64_t b) {
  switch (aOp) {
    case roEQ: return a == b;
    case roNE: return a != b;
    case roL: return a < b;
    case roLE: return a <= b;
    case roG: return a > b;
    default: return a >= b;
  }
}

}  // namespace korvi
