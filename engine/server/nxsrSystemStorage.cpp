// The record-at-a-time cursor wrapper the engine's own code writes its tables with.

#include "engine/server/nxsrSystemStorage.h"

#include <cstring>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdDictionaryItem.h"
#include "rtl/CodePage.h"

namespace korvi {

namespace {
constexpr TnxErrorCode kInvalidFieldName = 10038;  // "Invalid field name."
constexpr TnxErrorCode kInvalidFieldType = 10000;  // "Invalid field type."
constexpr TnxErrorCode kInvalidParam = 9986;       // "Invalid parameter."
}  // namespace

TnxHResult TnxBasewrapper::LastError(std::string& aError) {
  aError = fLastError;
  fLastError.clear();
  return 0;
}

TnxsdCursorWrapper::TnxsdCursorWrapper(TnxAbstractCursor* aCursor, const std::string& aTableName, bool aDoFirst)
    : cwCursor(aCursor), cwFieldsDescriptor(aCursor->TableDescriptor()->FieldsDescriptor()), cwTableName(aTableName) {
  cwRecordBuffer.assign(static_cast<std::size_t>(cwFieldsDescriptor->RecordLength()) + 4, 0);
  if (aDoFirst && First() != 0) {
    fOwnCursor = false;  // the caller still holds the cursor when construction fails
    throw EnxBaseException(DBIERR_NOCURRREC);
  }
}

TnxsdCursorWrapper::~TnxsdCursorWrapper() {
  if (fOwnCursor && cwCursor) {
    try {
      TnxAbstractServerObject::Free(cwCursor);
    } catch (...) {
    }
  }
}

template <class F>
TnxHResult TnxsdCursorWrapper::Safe(F&& aWork) {
  try {
    aWork();
    return 0;
  } catch (...) {
    return nxE_UNEXPECTED;
  }
}

void TnxsdCursorWrapper::cwSetState(TnxsdCursorWrapperState aState) {
  if (aState == cwState) return;
  if (cwState == nxdsEdit) cwCursor->RecordLockRelease(true);
  cwState = aState;
}

void TnxsdCursorWrapper::cwCheck(TnxErrorCode aErrorCode) {
  if (aErrorCode != 0) throw EnxBaseDictionaryException(aErrorCode);
}

void TnxsdCursorWrapper::cwCheckBrowsing() {
  if (cwState != nxdsBrowse) throw EnxBaseException(0, "Already in Insert or Edit mode");
}

void TnxsdCursorWrapper::cwCheckEditing() {
  if (cwState == nxdsBrowse) throw EnxBaseException(0, "Not in Insert or Edit mode");
}

TnxHResult TnxsdCursorWrapper::GetTableName(std::string& aName) {
  return Safe([&] { aName = cwTableName; });
}

TnxHResult TnxsdCursorWrapper::GetFieldCount(std::int32_t& aCount) {
  return Safe([&] { aCount = cwFieldsDescriptor->FieldCount(); });
}

TnxHResult TnxsdCursorWrapper::GetFieldIndex(const std::string& aFieldName, std::int32_t& aIndex) {
  return Safe([&] { aIndex = cwCursor->Dictionary()->FieldsDescriptor()->GetFieldFromName(aFieldName); });
}

TnxHResult TnxsdCursorWrapper::GetFieldName(std::int32_t aIndex, std::string& aName) {
  return Safe([&] { aName = _GetFieldName(aIndex); });
}

TnxHResult TnxsdCursorWrapper::Eof(bool& aEof) {
  aEof = cwEof;
  return 0;
}

TnxHResult TnxsdCursorWrapper::Bof(bool& aBof) {
  aBof = cwBof;
  return 0;
}

TnxHResult TnxsdCursorWrapper::First() {
  return Safe([&] {
    cwEof = false;
    cwBof = true;
    cwSetState(nxdsBrowse);
    cwCheck(cwCursor->SetToBegin());
    if (cwCursor->RecordGetNext(nxltNoLock, cwRecordBuffer.data()) != 0) cwEof = true;
  });
}

TnxHResult TnxsdCursorWrapper::Last() {
  return Safe([&] {
    cwEof = false;
    cwBof = false;
    cwSetState(nxdsBrowse);
    cwCheck(cwCursor->SetToEnd());
    if (cwCursor->RecordGetPrior(nxltNoLock, cwRecordBuffer.data()) != 0) cwBof = true;
    // The last record is in the buffer, but the wrapper stands at the end: callers that loop
    // with "while not Eof" after Last do nothing.
    cwEof = true;
  });
}

TnxHResult TnxsdCursorWrapper::Next() {
  return Safe([&] {
    cwEof = false;
    cwBof = false;
    cwSetState(nxdsBrowse);
    if (cwCursor->RecordGetNext(nxltNoLock, cwRecordBuffer.data()) != 0) cwEof = true;
  });
}

TnxHResult TnxsdCursorWrapper::Prior() {
  return Safe([&] {
    cwEof = false;
    cwBof = false;
    cwSetState(nxdsBrowse);
    if (cwCursor->RecordGetPrior(nxltNoLock, cwRecordBuffer.data()) != 0) cwBof = true;
  });
}

TnxHResult TnxsdCursorWrapper::Edit() {
  return Safe([&] {
    cwCheckBrowsing();
    cwCursor->RecordGet(nxltWriteLock, cwRecordBuffer.data());
    cwSetState(nxdsEdit);
  });
}

TnxHResult TnxsdCursorWrapper::EditBuffer() {
  return Safe([&] {
    cwCheckBrowsing();
    cwSetState(nxdsEdit);
  });
}

TnxHResult TnxsdCursorWrapper::Insert() {
  return Safe([&] {
    cwCheckBrowsing();
    std::memset(cwRecordBuffer.data(), 0, static_cast<std::size_t>(cwFieldsDescriptor->RecordLength()));
    cwCursor->Dictionary()->FieldsDescriptor()->InitRecord(cwRecordBuffer.data());
    cwSetState(nxdsInsert);
  });
}

TnxHResult TnxsdCursorWrapper::Post() {
  return Safe([&] {
    cwCheckEditing();
    if (cwState == nxdsInsert) cwCheck(cwCursor->RecordInsert(nxltNoLock, cwRecordBuffer.data()));
    else cwCheck(cwCursor->RecordModify(cwRecordBuffer.data(), true));
    cwCursor->RecordGet(nxltNoLock, cwRecordBuffer.data());
    cwSetState(nxdsBrowse);
  });
}

TnxHResult TnxsdCursorWrapper::PostBuffer() {
  return Safe([&] {
    cwCheckEditing();
    if (cwState == nxdsInsert) cwCheck(cwCursor->RecordInsert(nxltNoLock, cwRecordBuffer.data()));
    else cwCheck(cwCursor->RecordModify(cwRecordBuffer.data(), true));
    cwSetState(nxdsBrowse);
  });
}

TnxHResult TnxsdCursorWrapper::Cancel() {
  return Safe([&] {
    cwCheckEditing();
    cwSetState(nxdsBrowse);
    cwCursor->RecordGet(nxltNoLock, cwRecordBuffer.data());
  });
}

TnxHResult TnxsdCursorWrapper::Delete() {
  return Safe([&] {
    cwCheck(cwCursor->RecordDelete(nullptr));
    if (cwCursor->RecordGetPrior(nxltNoLock, cwRecordBuffer.data()) != 0) {
      cwBof = true;
      if (cwCursor->RecordGetNext(nxltNoLock, cwRecordBuffer.data()) != 0) cwEof = true;
    }
  });
}

TnxHResult TnxsdCursorWrapper::RecordCount(std::uint32_t& aCount) {
  return Safe([&] { cwCheck(cwCursor->GetRecordCount(aCount, false)); });
}

std::uint32_t TnxsdCursorWrapper::_RecordCount() {
  std::uint32_t n = 0;
  RecordCount(n);
  return n;
}

TnxHResult TnxsdCursorWrapper::EmptyTable() {
  return Safe([&] {
    cwCheck(cwCursor->DeleteRecords());
    cwCheck(First());
  });
}

std::string TnxsdCursorWrapper::_GetFieldName(std::int32_t aIndex) {
  return cwFieldsDescriptor->FieldDescriptor(aIndex)->Name();
}

TVariant TnxsdCursorWrapper::_GetFieldByName(const std::string& aFieldName) {
  return cwFieldsDescriptor->fsdGetFieldByNameAsVariant(cwRecordBuffer.data(), aFieldName);
}

TVariant TnxsdCursorWrapper::_GetFieldByIndex(std::int32_t aFieldIndex) {
  return cwFieldsDescriptor->fsdGetFieldByIndexAsVariant(cwRecordBuffer.data(), aFieldIndex);
}

void TnxsdCursorWrapper::_SetFieldByName(const std::string& aFieldName, const TVariant& aValue) {
  cwCheckEditing();
  cwFieldsDescriptor->fsdSetFieldByNameAsVariant(cwRecordBuffer.data(), aFieldName, aValue);
}

void TnxsdCursorWrapper::_SetFieldByIndex(std::int32_t aFieldIndex, const TVariant& aValue) {
  cwCheckEditing();
  cwFieldsDescriptor->fsdSetFieldByIndexAsVariant(cwRecordBuffer.data(), aFieldIndex, aValue);
}

TnxHResult TnxsdCursorWrapper::GetFieldByName(const std::string& aFieldName, TVariant& aValue) {
  return Safe([&] { aValue = _GetFieldByName(aFieldName); });
}

TnxHResult TnxsdCursorWrapper::SetFieldByName(const std::string& aFieldName, const TVariant& aValue) {
  return Safe([&] { _SetFieldByName(aFieldName, aValue); });
}

TnxHResult TnxsdCursorWrapper::GetFieldByIndex(std::int32_t aIndex, TVariant& aValue) {
  return Safe([&] { aValue = _GetFieldByIndex(aIndex); });
}

TnxHResult TnxsdCursorWrapper::SetFieldByIndex(std::int32_t aIndex, const TVariant& aValue) {
  return Safe([&] { _SetFieldByIndex(aIndex, aValue); });
}

TnxHResult TnxsdCursorWrapper::GetFieldType(std::int32_t aIndex, std::int32_t& aType) {
  return Safe([&] { aType = static_cast<std::int32_t>(cwFieldsDescriptor->FieldDescriptor(aIndex)->FieldType()) + 100; });
}

TnxHResult TnxsdCursorWrapper::GetFieldLength(std::int32_t aIndex, std::int32_t& aLength) {
  return Safe([&] { aLength = cwFieldsDescriptor->FieldDescriptor(aIndex)->Units(); });
}

TnxHResult TnxsdCursorWrapper::GetFieldRequired(std::int32_t aIndex, bool& aRequired) {
  return Safe([&] { aRequired = cwFieldsDescriptor->FieldDescriptor(aIndex)->Required(); });
}

// ---- Memo BLOBs -------------------------------------------------------------------------------------

std::int32_t TnxsdCursorWrapper::cwMemoField(const std::string& aFieldName) {
  std::int32_t f = cwFieldsDescriptor->GetFieldFromName(aFieldName);
  if (f < 0) throw EnxBaseException(kInvalidFieldName);
  TnxFieldType t = cwFieldsDescriptor->FieldDescriptor(f)->FieldType();
  if (t != nxtBlobMemo && t != nxtBlobWideMemo) throw EnxBaseException(kInvalidFieldType);
  return f;
}

std::string TnxsdCursorWrapper::GetBlob(const std::string& aFieldName) {
  std::int32_t f = cwMemoField(aFieldName);
  bool isNull = true;
  std::int64_t nr = 0;
  cwFieldsDescriptor->GetRecordField(f, cwRecordBuffer.data(), isNull, &nr);
  // A NULL memo has no BLOB to ask about.
  if (isNull || nr == 0) return std::string();
  std::uint32_t len = 0;
  nxRaiseIfError(cwCursor->BlobGetLength(f, nr, len, false));
  if (len == 0) return std::string();
  TnxMemoryStream ms;
  nxRaiseIfError(cwCursor->BlobRead(f, nr, 0, len, ms, false));
  std::string bytes(reinterpret_cast<const char*>(ms.Memory()), static_cast<std::size_t>(ms.Size()));
  if (cwFieldsDescriptor->FieldDescriptor(f)->FieldType() == nxtBlobMemo) return Cp1250ToUtf8(bytes);
  if (bytes.size() % 2) bytes.pop_back();
  return Utf16LEToUtf8(bytes);
}

void TnxsdCursorWrapper::SetBlobValue(const std::string& aFieldName, const std::string& aValue) {
  std::int32_t f = cwMemoField(aFieldName);
  std::string bytes = cwFieldsDescriptor->FieldDescriptor(f)->FieldType() == nxtBlobMemo ? Utf8ToCp1250(aValue)
                                                                                          : Utf8ToUtf16LE(aValue);
  bool isNull = true;
  std::int64_t nr = 0;
  cwFieldsDescriptor->GetRecordField(f, cwRecordBuffer.data(), isNull, &nr);
  if (isNull || nr == 0) {
    if (bytes.empty()) {
      cwFieldsDescriptor->SetRecordFieldNull(f, cwRecordBuffer.data(), true);
      return;
    }
    nxRaiseIfError(cwCursor->BlobCreate(f, nr));
    nxRaiseIfError(cwCursor->BlobWrite(f, nr, 0, static_cast<std::uint32_t>(bytes.size()), bytes.data()));
    cwFieldsDescriptor->SetRecordField(f, cwRecordBuffer.data(), &nr);
    return;
  }
  std::uint32_t len = 0;
  nxRaiseIfError(cwCursor->BlobGetLength(f, nr, len, false));
  if (bytes.size() < len) nxRaiseIfError(cwCursor->BlobTruncate(f, nr, static_cast<std::uint32_t>(bytes.size())));
  if (bytes.empty()) {
    cwFieldsDescriptor->SetRecordFieldNull(f, cwRecordBuffer.data(), true);
    return;
  }
  nxRaiseIfError(cwCursor->BlobWrite(f, nr, 0, static_cast<std::uint32_t>(bytes.size()), bytes.data()));
}

// ---- Key search -------------------------------------------------------------------------------------

bool TnxsdCursorWrapper::FindKey(const std::string& aIndexName, const std::vector<TVariant>& aValues) {
  TnxMainIndicesDescriptor* indices = cwCursor->TableDescriptor()->IndicesDescriptor();
  std::int32_t indexID = -1;
  if (aIndexName.empty()) cwCheck(cwCursor->GetIndexID(indexID));
  else if (indices) indexID = indices->GetIndexFromName(aIndexName);
  if (indexID < 0 || !indices || indexID >= indices->IndexCount()) throw EnxBaseDictionaryException(DBIERR_NOASSOCINDEX);
  auto* key = dynamic_cast<TnxCompKeyDescriptor*>(indices->IndexDescriptor(indexID)->KeyDescriptor());
  // The values fill the index's key fields in key order; a value beyond the key has no field.
  // Checked before the switch, so that a refused search leaves the cursor where it stood.
  if (!key || aValues.empty() || static_cast<std::int32_t>(aValues.size()) > key->KeyFieldCount())
    throw EnxBaseDictionaryException(kInvalidParam);
  if (!aIndexName.empty()) cwCheck(cwCursor->SwitchToIndex(aIndexName, indexID, false));
  std::vector<std::uint8_t> data(cwRecordBuffer.size(), 0);
  TnxFieldsDescriptor* fields = cwCursor->Dictionary()->FieldsDescriptor();
  fields->InitRecord(data.data());
  for (std::size_t i = 0; i < aValues.size(); ++i)
    cwCursor->acSetFieldByIndexAsVariant(data.data(), key->ckdGetKeyField(static_cast<std::int32_t>(i))->FieldNumber(),
                                         aValues[i]);
  bool found = cwCursor->SetToKey(skaEqualFirst, static_cast<std::int32_t>(aValues.size()), 0, false, data.data()) == 0;
  if (found) {
    cwSetState(nxdsBrowse);
    cwCheck(cwCursor->RecordGetNext(nxltNoLock, cwRecordBuffer.data()));
    cwBof = false;
    cwEof = false;
  }
  return found;
}

}  // namespace korvi
