#pragma once
// The conditions of the deletes of many keys in one request (RecordsDeleteForKeys): the server
// checks them on each record it finds, and a client whose server lacks the request checks them
// the same way on each record it reads itself.

#include <cstdint>
#include <cstring>

#include "engine/base/nxsdFieldDescriptors.h"

namespace korvi {

// The found record's field against the same field of the record the key came in.
enum TnxKeyDeleteOp : std::int32_t { kdEqual = 0, kdGreater = 1 };

// Whether "greater" is known for the type: numbers and date-times.
inline bool nxKeyDeleteComparable(TnxFieldType aType) {
  switch (aType) {
    case nxtByte: case nxtWord16: case nxtWord32: case nxtInt8: case nxtInt16: case nxtInt32: case nxtAutoInc:
    case nxtInt64: case nxtDouble: case nxtDateTime: return true;
    default: return false;
  }
}

// Whether the stored field compares to the given one as aOp asks. Equal compares the field's
// bytes (both null is equal); a null on either side is never greater.
inline bool nxKeyDeleteFieldMeets(TnxFieldsDescriptor* aFields, std::int32_t aField, TnxKeyDeleteOp aOp,
                                  const std::uint8_t* aStored, const std::uint8_t* aGiven) {
  const TnxFieldDescriptor* d = aFields->FieldDescriptor(aField);
  const bool storedNull = aFields->IsRecordFieldNull(aField, aStored);
  const bool givenNull = aFields->IsRecordFieldNull(aField, aGiven);
  const std::uint8_t* a = aStored + d->Offset();
  const std::uint8_t* b = aGiven + d->Offset();
  if (aOp == kdEqual)
    return storedNull == givenNull && (storedNull || std::memcmp(a, b, static_cast<std::size_t>(d->Length())) == 0);
  if (storedNull || givenNull) return false;
  auto greater = [&](auto aZero) {
    decltype(aZero) x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x > y;
  };
  switch (d->FieldType()) {
    case nxtByte: return greater(std::uint8_t{});
    case nxtWord16: return greater(std::uint16_t{});
    case nxtWord32: return greater(std::uint32_t{});
    case nxtInt8: return greater(std::int8_t{});
    case nxtInt16: return greater(std::int16_t{});
    case nxtInt32:
    case nxtAutoInc: return greater(std::int32_t{});
    case nxtInt64: return greater(std::int64_t{});
    case nxtDouble:
    case nxtDateTime: return greater(double{});
    default: return false;
  }
}

}  // namespace korvi
