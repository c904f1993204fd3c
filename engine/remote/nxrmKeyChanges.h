#pragma once
// The changes of many records found by their keys in one request (RecordsModifyForKeys): the
// server lays each change over the record it finds, and a client whose server lacks the request
// lays it the same way over each record it reads itself.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/base/nxsdFieldDescriptors.h"

namespace korvi {

// The record a change writes: the change's bits where its mask sets them, the stored record's
// elsewhere. The caller converts its values over a record it has not read, so the BLOB numbers and
// the fields it does not reach come from the record found.
inline void nxKeyChangeLay(const std::uint8_t* aStored, const std::uint8_t* aChange, const std::uint8_t* aWritten,
                           std::uint8_t* aOut, std::size_t aLen) {
  // A word at a time: every change of a batch is laid so.
  std::size_t i = 0;
  for (; i + 8 <= aLen; i += 8) {
    std::uint64_t s, c, w;
    std::memcpy(&s, aStored + i, 8);
    std::memcpy(&c, aChange + i, 8);
    std::memcpy(&w, aWritten + i, 8);
    const std::uint64_t o = (s & ~w) | (c & w);
    std::memcpy(aOut + i, &o, 8);
  }
  for (; i < aLen; ++i)
    aOut[i] = static_cast<std::uint8_t>((aStored[i] & ~aWritten[i]) | (aChange[i] & aWritten[i]));
}

// The BLOB number a record holds in a BLOB field; 0 for none (a null field).
inline std::int64_t nxKeyChangeBlobNr(TnxFieldsDescriptor* aFields, std::int32_t aField, const std::uint8_t* aRecord) {
  if (aFields->IsRecordFieldNull(aField, aRecord)) return 0;
  std::int64_t nr = 0;
  std::memcpy(&nr, aRecord + aFields->FieldDescriptor(aField)->Offset(), 8);
  return nr;
}

// What a change does with a BLOB field of the record found: a BLOB it holds gets new contents
// (Rewrite), none and no contents stay so (Keep); a BLOB made or freed by the change is no rewrite
// of one held, and the change goes its caller's own way (Apart).
enum class TnxKeyChangeBlob { Keep, Rewrite, Apart };
inline TnxKeyChangeBlob nxKeyChangeBlobStep(std::int64_t aStoredNr, bool aContents) {
  if (aStoredNr == 0) return aContents ? TnxKeyChangeBlob::Apart : TnxKeyChangeBlob::Keep;
  return aContents ? TnxKeyChangeBlob::Rewrite : TnxKeyChangeBlob::Apart;
}

}  // namespace korvi
