// The engine back end's query: one SQL statement on a database of the engine; a statement with
// result rows is a read-only data source over them.

#include <cstring>

#include "base/R_Common.h"
#include "dbaccess/JIV_Vizer4Engine.h"
#include "dbaccess/JIV_Vizer4Kit.h"
#include "engine/base/nxllException.h"
#include "engine/base/nxsdSqlFilter.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

std::vector<std::string> SplitPasswords(const std::string& Passwords) {
  std::vector<std::string> list;
  for (const std::string& p : SplitString(Passwords, ","))
    if (!p.empty()) list.push_back(p);
  return list;
}

}  // namespace

TjivVizerQuery::TjivVizerQuery(const Ref<IjivDatabase>& Database, int Timeout, const std::string& Query,
                               const std::string& Passwords)
    : TjivQuery(Database, Passwords, Query) {
  FPassword = Passwords;
  FDict = std::make_unique<TnxDataDictionary>();
  try {
    TjivVizerDatabase* db = VizerDb();
    if (!db) throw EjivException(jivDbUnknown, 0, "");
    TnxAbstractDatabase* edb = db->GetEngineDatabase();
    TnxErrorCode r = edb->StatementAlloc(FStatement, static_cast<std::uint32_t>(std::max(0, Timeout)));
    if (r != 0) VizerRaiseError(jivSqlCannotAlloc, r);
    TnxMemoryStream ms;
    // The statement's passwords are in force from its preparation, which opens its tables, to
    // the end of its execution; then the session's own are again, whatever happened.
    IjivVizerSession* session = db->VizerSession();
    struct TPasswordsBack {
      IjivVizerSession* S;
      ~TPasswordsBack() { S->ResetPasswords(); }
    } back{session};
    for (const std::string& p : SplitPasswords(Passwords)) session->GetEngineSession()->PasswordAdd(p);
    r = FStatement->Prepare(stQuery, Utf8ToUtf16(Query), &ms);
    if (r != 0) VizerRaiseError(jivSqlCannotPrepare, r);
    ms.Clear();
    r = FStatement->Exec(FCursor, omReadOnly, &ms);
    if (r != 0) VizerRaiseError(jivSqlCannotExec, r);
    ms.SetPosition(0);
    if (ms.Size() < 4) throw EjivException(jivError, 0, "Poškozený výstup příkazu");
    ms.ReadUInt32();
    if (FCursor) {
      FDict->ReadFromStream(ms, "");
      if (ms.Size() - ms.Position() < 1) throw EjivException(jivError, 0, "Poškozený výstup příkazu");
      FCanModify = ms.ReadUInt8() != 0;
      std::uint32_t count = 0;
      FRowsReaded = FCursor->GetRecordCount(count, false) == 0 ? static_cast<int>(count) : -1;
      FCanModify = false;
      Prepare();
    } else {
      FRowsReaded = -1;
      if (ms.Size() - ms.Position() < 4) throw EjivException(jivError, 0, "Poškozený výstup příkazu");
      FRowsAffected = static_cast<int>(ms.ReadUInt32());
      FDict->Clear();
    }
  } catch (...) {
    if (FCursor) TnxAbstractServerObject::Free(FCursor);
    if (FStatement) TnxAbstractServerObject::Free(FStatement);
    FCursor = nullptr;
    FStatement = nullptr;
    throw;
  }
}

TjivVizerQuery::TjivVizerQuery(TjivVizerQuery* From)
    : TjivQuery(From->FDatabase, From->FPassword, From->FQuery) {
  TjivVizerQuery& Source = *From;
  FDict = std::make_unique<TnxDataDictionary>();
  try {
    if (!Source.FCursor) throw EjivException(jivTblUnknown, 0, "dotaz nemá výsledek");
    VizerCheckResult(Source.FCursor->Duplicate(omReadOnly, FCursor));
    FDict->Assign(FCursor->Dictionary());
    FRowsAffected = Source.FRowsAffected;
    FRowsReaded = Source.FRowsReaded;
    FCanModify = Source.FCanModify;
    Prepare();
  } catch (...) {
    Source.FLastError = ExceptionToJivError(std::current_exception());
    if (FCursor) TnxAbstractServerObject::Free(FCursor);
    FCursor = nullptr;
    throw;
  }
}

void TjivVizerQuery::Prepare() {
  FFields = VizerFieldInfos(FDict.get());
  FIndices.clear();
  FHasBlobs = HasBlobFields();
  FRecBuf.assign(static_cast<std::size_t>(FDict->FieldsDescriptor()->RecordLength()) + 4, 0);
  FBatch = std::make_unique<TnxMemoryStream>();
  FCursor->FilterSetTimeout(60000);
  First();
}

TjivVizerQuery::~TjivVizerQuery() { TjivVizerQuery::Close(); }

void TjivVizerQuery::Close() {
  TjivQuery::Close();
  if (FCursor) TnxAbstractServerObject::Free(FCursor);
  if (FStatement) TnxAbstractServerObject::Free(FStatement);
  FCursor = nullptr;
  FStatement = nullptr;
}

TjivVizerDatabase* TjivVizerQuery::VizerDb() const { return dynamic_cast<TjivVizerDatabase*>(FDatabase.get()); }

bool TjivVizerQuery::Caught(const std::exception_ptr& E) {
  FLastError = ExceptionToJivError(E);
  try {
    std::rethrow_exception(E);
  } catch (const EjivException&) {
  } catch (const std::exception& e) {
    FLastError.Info = e.what();
  } catch (...) {
  }
  return OperationResult();
}

bool TjivVizerQuery::NeedCursor() {
  if (FCursor) return true;
  FLastError = jivTblUnknown;
  return false;
}

void TjivVizerQuery::Adjust() {
  if (FStatusPos.Adjusted || !FCursor) return;
  if (FStatusPos.Direction == rdForward) FCursor->RecordGetNext(nxltNoLock, nullptr);
  else FCursor->RecordGetPrior(nxltNoLock, nullptr);
  FStatusPos.Adjusted = true;
}

int TjivVizerQuery::GetTimeout() { return FCursor ? static_cast<int>(FCursor->Timeout()) : 0; }
void TjivVizerQuery::SetTimeout(int Value) {
  if (FCursor) FCursor->PutTimeout(static_cast<std::uint32_t>(std::max(0, Value)));
}

void TjivVizerQuery::SetActiveIndex(const std::string& Name) {
  if (Name.empty()) return;
  throw Exception(Format("TjivVizerQuery.SetActiveIndex: No such index (%s)", Name));
}

int TjivVizerQuery::GetRecordCount() {
  if (!FCursor) return 0;
  std::uint32_t count = 0;
  return FCursor->GetRecordCount(count, false) == 0 ? static_cast<int>(count) : -1;
}

int TjivVizerQuery::GetBookmarkSize() {
  if (!FCursor) return 0;
  std::int32_t id = 0;
  if (FCursor->GetIndexID(id) != 0) return 0;
  return static_cast<int>(FCursor->Dictionary()->tdGetBookmarkSize(id));
}

TjivDataSet* TjivVizerQuery::GetDataSet() {
  if (!FCursor) {
    FLastError = jivTblEmpty;
    return nullptr;
  }
  return TjivQuery::GetDataSet();
}

Ref<IjivDataSource> TjivVizerQuery::Duplicate() {
  FLastError = EmptyJivError;
  try {
    return Ref<IjivDataSource>(new TjivVizerQuery(this));
  } catch (...) {
    Caught(std::current_exception());
    return nullptr;
  }
}

void TjivVizerQuery::First() {
  FLastError = EmptyJivError;
  if (!NeedCursor()) return;
  const TnxErrorCode r = FCursor->SetToBegin();
  FStatusPos.Adjusted = false;
  FStatusPos.Direction = rdForward;
  FReadRecsStop = false;
  if (r != 0) FLastError = TJivError::Make(jivTblEmpty, r, nxErrorCodeToText(r));
}

void TjivVizerQuery::Last() {
  FLastError = EmptyJivError;
  if (!NeedCursor()) return;
  const TnxErrorCode r = FCursor->SetToEnd();
  FStatusPos.Adjusted = false;
  FStatusPos.Direction = rdBackward;
  FReadRecsStop = false;
  if (r != 0) FLastError = TJivError::Make(jivTblEmpty, r, nxErrorCodeToText(r));
}

bool TjivVizerQuery::Next() {
  FLastError = EmptyJivError;
  if (!NeedCursor()) return false;
  Adjust();
  const TnxErrorCode r = FCursor->RecordGetNext(nxltNoLock, nullptr);
  if (r != 0) FLastError = TJivError::Make(jivTblEof, r, nxErrorCodeToText(r));
  return OperationResult();
}

bool TjivVizerQuery::Prior() {
  FLastError = EmptyJivError;
  if (!NeedCursor()) return false;
  Adjust();
  const TnxErrorCode r = FCursor->RecordGetPrior(nxltNoLock, nullptr);
  if (r != 0) FLastError = TJivError::Make(jivTblBof, r, nxErrorCodeToText(r));
  return OperationResult();
}

bool TjivVizerQuery::Move(int Count) {
  FLastError = EmptyJivError;
  if (!NeedCursor()) return false;
  Adjust();
  for (int i = 0; i < std::abs(Count); ++i)
    if ((Count > 0 ? FCursor->RecordGetNext(nxltNoLock, nullptr) : FCursor->RecordGetPrior(nxltNoLock, nullptr)) != 0)
      return false;
  return true;
}

bool TjivVizerQuery::Seek(const void*, bool, int, TjivTableReadingDirection) { return Fail(jivTblNoRecord); }
bool TjivVizerQuery::SeekF(const TjivValues&, bool) { return Fail(jivTblNoRecord); }
bool TjivVizerQuery::RecordFind(void*, bool, int) { return Fail(jivTblNoRecord); }
bool TjivVizerQuery::RecordFindF(const TjivValues&, void*, bool) { return Fail(jivTblNoRecord); }

bool TjivVizerQuery::RecordRead(void* Rec, bool WithBlobs) {
  FLastError = EmptyJivError;
  if (!NeedCursor()) return OperationResult();
  try {
    Adjust();
    const TnxErrorCode r = FCursor->RecordGet(nxltNoLock, FRecBuf.data());
    if (r != 0) VizerRaiseError(jivTblNoRecord, r);
    TnxFieldsDescriptor* fields = FCursor->FieldsDescriptor();
    TVizerBlobStreams blobs;
    const bool withBlobs = FHasBlobs && WithBlobs;
    if (withBlobs) {
      IjivVizerSession* session = VizerDb()->VizerSession();
      for (const std::string& p : SplitPasswords(FPassword)) session->GetEngineSession()->PasswordAdd(p);
      try {
        TjivVizerRecordKit::ReadBlobStreams(FCursor, fields, FFields, FRecBuf.data(), blobs, nullptr);
      } catch (...) {
        session->ResetPasswords();
        throw;
      }
      session->ResetPasswords();
    }
    VizerPhysicalToLogical(fields, FFields, FRecBuf.data(), Rec, withBlobs ? &blobs : nullptr);
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerQuery::RecordReadBlobs(void* Rec, const std::vector<std::string>& BlobFields) {
  FLastError = EmptyJivError;
  if (!NeedCursor()) return OperationResult();
  try {
    Adjust();
    const TnxErrorCode r = FCursor->RecordGet(nxltNoLock, FRecBuf.data());
    if (r != 0) VizerRaiseError(jivTblNoRecord, r);
    TnxFieldsDescriptor* fields = FCursor->FieldsDescriptor();
    TVizerBlobStreams blobs;
    const bool withBlobs = FHasBlobs && !BlobFields.empty();
    if (withBlobs) TjivVizerRecordKit::ReadBlobStreams(FCursor, fields, FFields, FRecBuf.data(), blobs, &BlobFields);
    VizerPhysicalToLogical(fields, FFields, FRecBuf.data(), Rec, withBlobs ? &blobs : nullptr);
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerQuery::RecordsRead(void* Recs, int RecCount, int& RecRead, bool WithBlobs,
                                 TjivTableReadingDirection Direction) {
  RecRead = 0;
  FLastError = EmptyJivError;
  if (FReadRecsStop) return false;
  if (!NeedCursor()) return OperationResult();
  TJivError end;
  try {
    if (FStatusPos.Adjusted) {
      if (Direction == rdForward) FCursor->RecordGetPrior(nxltNoLock, nullptr);
      else FCursor->RecordGetNext(nxltNoLock, nullptr);
      FStatusPos.Adjusted = false;
    }
    const bool remote = !VizerDb()->VizerSession()->GetServerEngine() ||
                        dynamic_cast<TjivVizerSession*>(VizerDb()->VizerSession()) == nullptr ||
                        !dynamic_cast<TjivVizerSession*>(VizerDb()->VizerSession())->IsEmbedded();
    const TVizerBatch batch = TjivVizerRecordKit::ReadBatch(FCursor, FFields, FHasBlobs && WithBlobs,
                                                            Direction == rdForward, RecCount, remote, Recs,
                                                            GetRecordSize(), *FBatch);
    RecRead = batch.Count;
    if (batch.Status == 8705 || batch.Status == 8706) {
      if (batch.Count > 0) FReadRecsStop = true;
      else end = VizerEndOfRecords(batch.Status);
    } else if (batch.Status != 0) {
      VizerRaiseError(jivError, batch.Status);
    }
    if (end.Number == jivNone) FStatusPos.Direction = Direction;
  } catch (...) {
    return Caught(std::current_exception());
  }
  // The end of the records is an error that is reported, not raised (see the table's batch read).
  if (end.Number != jivNone) FLastError = std::move(end);
  return OperationResult();
}

bool TjivVizerQuery::GetBookmark(TBytes& Bookmark) {
  FLastError = EmptyJivError;
  Bookmark.clear();
  const int size = GetBookmarkSize();
  if (size < 1 || !FCursor) return false;
  Adjust();
  Bookmark.assign(static_cast<std::size_t>(size), 0);
  if (FCursor->GetBookmark(Bookmark.data(), static_cast<std::uint32_t>(size)) != 0) {
    Bookmark.clear();
    return false;
  }
  return true;
}

bool TjivVizerQuery::SetToBookmark(const TBytes& Bookmark) {
  FLastError = EmptyJivError;
  if (!FCursor || Bookmark.empty()) return false;
  if (FCursor->SetToBookmark(Bookmark.data(), static_cast<std::uint32_t>(Bookmark.size())) != 0) return false;
  if (FCursor->RecordGet(nxltNoLock, FRecBuf.data()) != 0) return false;
  FStatusPos.Adjusted = true;
  FReadRecsStop = false;
  return true;
}

bool TjivVizerQuery::RangeApply(const void*, const void*, int, int) {
  throw Exception("TjivVizerQuery.RangeApply: no active index");
}
bool TjivVizerQuery::RangeApplyF(const TjivValues&, const TjivValues&) {
  throw Exception("TjivVizerQuery.RangeApplyF: no active index");
}
void TjivVizerQuery::RangeClear() { FLastError = EmptyJivError; }

bool TjivVizerQuery::FilterApply(const std::string& Name, const std::string& Definition) {
  FLastError = EmptyJivError;
  if (!NeedCursor()) return OperationResult();
  try {
    if (const TjivFilterInfo* old = FindFilterInfo(Name)) {
      VizerCheckResult(FCursor->FilterRemove(old->FilterID));
      FilterInfoRemove(Name);
    }
    if (Definition.empty()) return true;
    const TnxFilterID id = VizerFilterAdd(FCursor, Definition);
    FilterInfoAdd(TjivFilterInfo{Name, static_cast<std::uint32_t>(id), ""});
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerQuery::FilterRemove(const std::string& Name) {
  FLastError = EmptyJivError;
  if (!NeedCursor()) return OperationResult();
  try {
    if (Name == "*") {
      VizerCheckResult(FCursor->FilterRemove(0));
      FilterInfoRemove("*");
      return OperationResult();
    }
    const TjivFilterInfo* f = FindFilterInfo(Name);
    if (!f) return true;
    VizerCheckResult(FCursor->FilterRemove(f->FilterID));
    FilterInfoRemove(Name);
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

bool TjivVizerQuery::CopyToTable(const Ref<IjivSession>&, const Ref<IjivDatabase>& Database,
                                 const std::string& Table, const TjivIndices& Indices,
                                 const TjivTableInfo& TableInfo) {
  FLastError = EmptyJivError;
  if (!NeedCursor() || !Database) return OperationResult();
  try {
    const TjivFields fields = GetFields();
    if (!Database->TableCreate(Table, "", fields, Indices, TableInfo, true, "")) CheckJivError(Database->LastError());
    Ref<IjivTable> dest = Database->TableOpen(Table, "", fields, Indices, TableInfo, {}, nullptr, nullptr);
    if (!dest) CheckJivError(Database->LastError());
    const int size = GetRecordSize();
    constexpr int kBatch = 256;
    std::vector<std::uint8_t> recs(static_cast<std::size_t>(size) * kBatch, 0);
    First();
    for (;;) {
      int got = 0;
      if (!RecordsRead(recs.data(), kBatch, got, true, rdForward) || got <= 0) break;
      const bool ok = dest->RecordsAdd(recs.data(), got);
      for (int i = 0; i < got; ++i) RecordNull(recs.data() + static_cast<std::size_t>(i) * size);
      if (!ok) CheckJivError(dest->LastError());
    }
    if (FLastError.Number == jivTblEof) FLastError = EmptyJivError;
    dest->Close();
  } catch (...) {
    return Caught(std::current_exception());
  }
  return OperationResult();
}

}  // namespace korvi
