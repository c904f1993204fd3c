#pragma once
// What the mappers need of the two cursors of a conversion run: the table each one is open on,
// its name for messages and, on the server's cursors, BLOB access and the table's
// auto-increment value. The server's cursors implement it; a cursor without BLOB storage
// answers "Capability not supported." to the BLOB operations.

#include <cstdint>
#include <string>

#include "engine/base/nxllErrors.h"
#include "engine/base/nxsdDefaultValueEngine.h"
#include "engine/base/nxsdDictionaryTypes.h"
#include "rtl/Stream.h"

namespace korvi {

// The default-value engines of a run learn the session's user through InxCursorContext.
class InxMapperCursor : public InxCursorContext {
public:
  ~InxMapperCursor() override = default;

  // The table the cursor is open on: fields, nested tables and indices.
  virtual TnxBaseTableDescriptor* TableDescriptor() = 0;
  // The table's full name, for messages.
  virtual std::string FullName() = 0;

  // BLOB operations of the cursor's table, in its transaction. Every one answers 0 or an engine
  // error code; aReadOrg is always false here.
  virtual TnxErrorCode sbcBlobGetLength(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t& aLength,
                                        bool aReadOrg) {
    return DBIERR_NOTSUPPORTED;
  }
  // Appends up to aLen bytes from aOffset to aStream.
  virtual TnxErrorCode sbcBlobRead(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset,
                                   std::uint32_t aLen, TStream& aStream, bool aReadOrg) {
    return DBIERR_NOTSUPPORTED;
  }
  virtual TnxErrorCode sbcBlobCreate(std::int32_t aFieldNo, std::int64_t& aBlobNr) { return DBIERR_NOTSUPPORTED; }
  virtual TnxErrorCode sbcBlobWrite(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset,
                                    std::uint32_t aLen, const void* aBlob) {
    return DBIERR_NOTSUPPORTED;
  }
  virtual TnxErrorCode sbcBlobDelete(std::int32_t aFieldNo, std::int64_t aBlobNr) { return DBIERR_NOTSUPPORTED; }
  // A new BLOB in this cursor's field aDestFieldNo with at most aMaxLength bytes (4294967295: all)
  // of BLOB aBlobNr of aSrcCursor's field aSrcFieldNo.
  virtual TnxErrorCode sbcBlobCopyPrim(InxMapperCursor* aSrcCursor, std::int32_t aSrcFieldNo, std::int64_t aBlobNr,
                                       std::int32_t aDestFieldNo, std::int64_t& aDestBlobNr,
                                       std::uint32_t aMaxLength) {
    return DBIERR_NOTSUPPORTED;
  }

  // The table's auto-increment value in the cursor's transaction (0 without an auto-increment
  // engine), and setting it.
  virtual std::uint32_t sbcAutoIncGet() { return 0; }
  virtual void sbcAutoIncSetDirect(std::uint32_t aValue) {}
  // The user name of the session that owns the cursor (a current-user default writes it).
  std::string UserName() const override { return std::string(); }
  // Whether the cursor is one of the server's (BLOB and auto-increment access are real).
  virtual bool IsServerCursor() const { return false; }
};

using TnxAbstractCursorRef = InxMapperCursor*;

}  // namespace korvi
