#pragma once
// A record-at-a-time view of a table for engine code (the SQL engine's statement log): a current
// record in the wrapper's own buffer, Bof and Eof flags, browse, insert and edit states with Post
// and Cancel, fields by name or number as variants, memo BLOBs as strings.
//
// The interface operations never raise: they answer a status (0, or nxE_UNEXPECTED for any
// failure inside) and deliver their value through an out parameter, as callers across a binary
// boundary expect. The direct operations (with a leading "_") raise.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/server/nxsrServerTableCursor.h"

namespace korvi {

// The status of an interface call that failed inside (the system's "unexpected failure").
constexpr TnxHResult nxE_UNEXPECTED = static_cast<TnxHResult>(0x8000FFFFu);

class InxErrorInt : public virtual IInterface {
public:
  virtual TnxHResult LastError(std::string& aError) = 0;
};

// Engine objects a client may extend; no operations of its own.
class InxExtendableServerObject : public virtual IInterface {};

class InxCursor : public virtual IInterface {
public:
  virtual TnxHResult GetTableName(std::string& aName) = 0;
  virtual TnxHResult GetFieldCount(std::int32_t& aCount) = 0;
  virtual TnxHResult GetFieldIndex(const std::string& aFieldName, std::int32_t& aIndex) = 0;
  virtual TnxHResult GetFieldName(std::int32_t aIndex, std::string& aName) = 0;
  virtual TnxHResult Eof(bool& aEof) = 0;
  virtual TnxHResult Bof(bool& aBof) = 0;
  virtual TnxHResult First() = 0;
  virtual TnxHResult Last() = 0;
  virtual TnxHResult Next() = 0;
  virtual TnxHResult Prior() = 0;
  virtual TnxHResult Edit() = 0;
  virtual TnxHResult EditBuffer() = 0;
  virtual TnxHResult Insert() = 0;
  virtual TnxHResult Post() = 0;
  virtual TnxHResult PostBuffer() = 0;
  virtual TnxHResult Cancel() = 0;
  virtual TnxHResult Delete() = 0;
  virtual TnxHResult RecordCount(std::uint32_t& aCount) = 0;
  virtual TnxHResult EmptyTable() = 0;
  virtual TnxHResult GetFieldByName(const std::string& aFieldName, TVariant& aValue) = 0;
  virtual TnxHResult SetFieldByName(const std::string& aFieldName, const TVariant& aValue) = 0;
  virtual TnxHResult GetFieldByIndex(std::int32_t aIndex, TVariant& aValue) = 0;
  virtual TnxHResult SetFieldByIndex(std::int32_t aIndex, const TVariant& aValue) = 0;
  virtual TnxHResult GetFieldType(std::int32_t aIndex, std::int32_t& aType) = 0;
  virtual TnxHResult GetFieldLength(std::int32_t aIndex, std::int32_t& aLength) = 0;
  virtual TnxHResult GetFieldRequired(std::int32_t aIndex, bool& aRequired) = 0;
};

class TnxBasewrapper : public InxErrorInt {
public:
  TnxHResult LastError(std::string& aError) override;

protected:
  std::string fLastError;
};

enum TnxsdCursorWrapperState : std::uint8_t { nxdsBrowse, nxdsInsert, nxdsEdit };

class TnxsdCursorWrapper : public TnxBasewrapper, public InxCursor, public InxExtendableServerObject {
public:
  // Takes the cursor (freed with the wrapper while OwnCursor is set); aDoFirst reads the first
  // record and raises when that fails.
  TnxsdCursorWrapper(TnxAbstractCursor* aCursor, const std::string& aTableName, bool aDoFirst);
  ~TnxsdCursorWrapper() override;

  bool OwnCursor() const { return fOwnCursor; }
  void SetOwnCursor(bool aValue) { fOwnCursor = aValue; }
  TnxAbstractCursor* Cursor() const { return cwCursor; }
  std::uint8_t* RecordBuffer() { return cwRecordBuffer.data(); }
  TnxsdCursorWrapperState State() const { return cwState; }

  // InxCursor
  TnxHResult GetTableName(std::string& aName) override;
  TnxHResult GetFieldCount(std::int32_t& aCount) override;
  TnxHResult GetFieldIndex(const std::string& aFieldName, std::int32_t& aIndex) override;
  TnxHResult GetFieldName(std::int32_t aIndex, std::string& aName) override;
  TnxHResult Eof(bool& aEof) override;
  TnxHResult Bof(bool& aBof) override;
  TnxHResult First() override;
  TnxHResult Last() override;
  TnxHResult Next() override;
  TnxHResult Prior() override;
  TnxHResult Edit() override;
  TnxHResult EditBuffer() override;
  TnxHResult Insert() override;
  TnxHResult Post() override;
  TnxHResult PostBuffer() override;
  TnxHResult Cancel() override;
  TnxHResult Delete() override;
  TnxHResult RecordCount(std::uint32_t& aCount) override;
  TnxHResult EmptyTable() override;
  TnxHResult GetFieldByName(const std::string& aFieldName, TVariant& aValue) override;
  TnxHResult SetFieldByName(const std::string& aFieldName, const TVariant& aValue) override;
  TnxHResult GetFieldByIndex(std::int32_t aIndex, TVariant& aValue) override;
  TnxHResult SetFieldByIndex(std::int32_t aIndex, const TVariant& aValue) override;
  TnxHResult GetFieldType(std::int32_t aIndex, std::int32_t& aType) override;
  TnxHResult GetFieldLength(std::int32_t aIndex, std::int32_t& aLength) override;
  TnxHResult GetFieldRequired(std::int32_t aIndex, bool& aRequired) override;

  // Direct operations: moves and state changes ignore the status; field access raises.
  void _First() { First(); }
  void _Last() { Last(); }
  void _Next() { Next(); }
  void _Prior() { Prior(); }
  void _Edit() { Edit(); }
  void _EditBuffer() { EditBuffer(); }
  void _Insert() { Insert(); }
  void _Post() { Post(); }
  void _PostBuffer() { PostBuffer(); }
  void _Cancel() { Cancel(); }
  void _Delete() { Delete(); }
  void _EmptyTable() { EmptyTable(); }
  std::uint32_t _RecordCount();
  bool _Eof() const { return cwEof; }
  bool _Bof() const { return cwBof; }
  std::string _GetFieldName(std::int32_t aIndex);
  TVariant _GetFieldByName(const std::string& aFieldName);
  TVariant _GetFieldByIndex(std::int32_t aFieldIndex);
  void _SetFieldByName(const std::string& aFieldName, const TVariant& aValue);
  void _SetFieldByIndex(std::int32_t aFieldIndex, const TVariant& aValue);

  // Memo BLOBs as text (UTF-8 here; stored as Windows-1250 or UTF-16LE by the field's type).
  std::string GetBlob(const std::string& aFieldName);
  void SetBlobValue(const std::string& aFieldName, const std::string& aValue);

  // Finds the first record whose key in the named index (the current one when the name is
  // empty) equals the values given, as many key fields as values; reads it into the buffer.
  bool FindKey(const std::string& aIndexName, const std::vector<TVariant>& aValues);

private:
  void cwSetState(TnxsdCursorWrapperState aState);
  static void cwCheck(TnxErrorCode aErrorCode);
  void cwCheckEditing();
  void cwCheckBrowsing();
  // The BLOB field by name, refused when unknown or not a memo.
  std::int32_t cwMemoField(const std::string& aFieldName);
  template <class F>
  TnxHResult Safe(F&& aWork);

  bool fOwnCursor = true;
  TnxAbstractCursor* cwCursor;
  TnxFieldsDescriptor* cwFieldsDescriptor;
  std::vector<std::uint8_t> cwRecordBuffer;
  std::string cwTableName;
  TnxsdCursorWrapperState cwState = nxdsBrowse;
  bool cwBof = false;
  bool cwEof = false;
};

}  // namespace korvi
