// The table cursor's operations on the table as a whole: duplicates, the password, result-set
// field names, adding and dropping indices, sorting every record, bulk builders, and the copy of
// one record recovered from a damaged table.

#include <cstring>

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/server/nxsrServerTableCursor.h"
#include "engine/server/nxsrTableCursorViews.h"
#include "engine/storage/nxsrSortEngineBase.h"

namespace korvi {

TnxErrorCode TnxServerTableCursor::sbcDuplicate(TnxOpenMode aOpenMode, TnxAbstractCursor*& aNewCursor,
                                                bool aForceWrite) {
  aNewCursor = nullptr;
  if (TnxErrorCode r = stcSettleKeptPosition()) return r;
  std::int32_t index = stcIndexEngine ? stcIndexEngine->IndexNumber() : -1;
  TnxOpenMode mode = (!aForceWrite && sbcOpenMode == omReadOnly) ? omReadOnly : aOpenMode;
  TnxAbstractCursor* made = nullptr;
  TnxErrorCode r = 0;
  try {
    auto* db = static_cast<TnxServerDatabase*>(Database());
    r = db->sdCursorOpen(made, stcTable->FullName(), Root()->ExtractPassword(), Root()->ForServer(), mode, smShared,
                         true, atoTimeout, false);
    auto* c = dynamic_cast<TnxServerTableCursor*>(made);
    if (r == 0 && !c) r = DBIERR_INVALIDHNDL;
    if (r == 0) r = c->sbcSwitchToIndex(std::string(), index, false);
    if (r == 0) {
      c->stcIndexPath->Assign(*stcIndexPath);
      auto copy = [&](const TnxCursorRange& aFrom, TnxCursorRange& aTo) {
        aTo.riFieldCount = aFrom.riFieldCount;
        aTo.riPartitial = aFrom.riPartitial;
        aTo.riExclusive = aFrom.riExclusive;
        aTo.riValid = aFrom.riValid;
        if (c->KeyEngine() && aTo.riKey) {
          if (aFrom.riValid) c->KeyEngine()->CopyKey(aFrom.riKey, aTo.riKey);
          else c->KeyEngine()->ClearKey(aTo.riKey);
        }
      };
      copy(stcRangeStart, c->stcRangeStart);
      copy(stcRangeEnd, c->stcRangeEnd);
      if (sbcFilter) {
        std::unique_ptr<TnxBaseFilterEngine> f = sbcFilter->Duplicate(c);
        if (f) c->sbcFilter = std::move(f);
      }
    }
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  if (r != 0) {
    if (made) {
      try {
        Free(made);
      } catch (...) {
      }
    }
    return r;
  }
  aNewCursor = made;
  return 0;
}

TnxErrorCode TnxServerTableCursor::sbcChangePassword(const std::string& aNewPassword) {
  if (sbcIsReadOnly) return sbcReadOnlyError();
  return stcWriteFrame([&] { return Root()->srtChangePassword(Trans(), aNewPassword); });
}

TnxErrorCode TnxServerTableCursor::sbcRenameField(std::int32_t aFieldNo, const std::string& aNewName) {
  bool alone = false;
  {
    TnxPadlockGuard g(stcTable->sbtCursorsPadlock);
    alone = stcTable->CursorsHead() == this && stcTable->CursorCount() == 1;
  }
  if (Root()->TableScope() != tsTempUnnamed || !alone) return TnxServerBaseCursor::sbcRenameField(aFieldNo, aNewName);
  TnxFieldsDescriptor* fields = FieldsDescriptor();
  if (aFieldNo < 0 || aFieldNo >= fields->FieldCount()) return DBIERR_INVALIDDESCNUM;
  if (fields->GetFieldFromName(aNewName) >= 0) return DBIERR_NAMENOTUNIQUE;
  TnxServerDataDict* dict = Root()->Dictionary();
  dict->ForceOffReadOnly();
  try {
    fields->FieldDescriptor(aFieldNo)->ChangeName(aNewName);
  } catch (const std::exception& e) {
    dict->ForceOnReadOnly();
    return asoConvertException(e);
  }
  dict->ForceOnReadOnly();
  return 0;
}

void TnxServerTableCursor::stcStructureChanged() {
  auto* db = dynamic_cast<TnxServerDatabase*>(Database());
  if (!db) return;
  TnxTableScope s = Root()->TableScope();
  if (s == tsTempUnnamed) return;
  db->sdStructureChanged(s == tsPersistent || s == tsTempGlobal);
}

TnxErrorCode TnxServerTableCursor::stcWriteDictionary() {
  TnxServerDataDict* dict = Root()->Dictionary();
  if (!Root()->StreamEngine()) return 0;
  dict->WriteToFile(Root()->StreamEngine(), Trans(), 45015);
  return 0;
}

TnxErrorCode TnxServerTableCursor::stcAddIndex(TnxIndexDescriptor* aIndexDesc, bool aIsNewDefault) {
  // The caller's rollback would take back the index's files but not the dictionary in memory,
  // which would go on naming an index without keys.
  if (ActiveTrans())
    return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, "An index is not added to a table inside a transaction");
  TnxErrorCode r = 0;
  TnxServerDataDict* dict = Root()->Dictionary();
  TnxBaseTableDescriptor* td = stcTable->TableDescriptor();
  if (dict->Version() < 3) return DBIERR_TABLELEVEL;
  if (!aIndexDesc || !td->IsIndexDescValid(aIndexDesc)) return DBIERR_INVALIDINDEXDESC;
  TnxMainIndicesDescriptor* id = td->IndicesDescriptor();
  if (id && id->GetIndexFromName(aIndexDesc->Name()) >= 0) return DBIERR_INDEXEXISTS;
  if (id && id->IndexCount() >= 256) return DBIERR_TOOMANYINDEXES;
  bool started = false;
  bool contentLocked = false;
  r = sbcTransContext->stcTransactionStart(false, false, false, true, false);
  started = r == 0;
  try {
    if (r == 0) {
      r = sbcBeginContentLock(true, false);
      contentLocked = r == 0;
    }
    if (r == 0) {
      dict->ForceOffReadOnly();
      bool hadIndices = td->IndicesDescriptor() != nullptr;
      TnxMainIndicesDescriptor* indices = td->EnsureIndicesDescriptor();
      std::int32_t oldDefault = indices->DefaultIndex();
      TnxIndexDescriptor* added = indices->AddIndex(aIndexDesc);
      std::int32_t number = added->Number();
      if (aIsNewDefault) indices->SetDefaultIndex(number);
      try {
        dict->ForceOnReadOnly();
        Root()->srtSyncMaxID();
        stcWriteDictionary();
      } catch (...) {
        dict->ForceOffReadOnly();
        indices->SetDefaultIndex(oldDefault);
        indices->RemoveIndex(number);
        if (!hadIndices) td->RemoveIndicesDescriptor();
        dict->ForceOnReadOnly();
        throw;
      }
      if (stcTable->IndicesEngine()) {
        stcTable->IndicesEngine()->AddIndex(Trans(), number);
      } else {
        stcTable->sbtSetIndicesEngine(TnxBaseIndicesEngine::CreateEngine(td, stcTable->BlockAccess(), true, Trans(),
                                                                         stcTable->RecordEngine()));
      }
      // The new index holds every record's key before anyone can use it, in the same level: a
      // duplicate key (9729) or any failure rolls the whole addition back. The keys are sorted
      // and the tree built bottom-up, each node written once; inserting key by key walked the
      // tree and split its nodes for every record.
      TnxBaseIndexEngine* index = stcTable->IndicesEngine()->Index(number);
      std::int64_t ref = 0;
      std::vector<std::uint8_t> buf(sbcRecordBuffer.size());
      std::uint8_t* data = buf.data();
      std::uint32_t n = 0;
      try {
        std::unique_ptr<TnxBaseBulkBuilder> bulk = index->CreateBulkBuilder(Trans());
        if (auto* ib = dynamic_cast<TnxBaseIndexBulkBuilder*>(bulk.get())) ib->SetKeyErrorType(etInsert);
        stcTable->RecordEngine()->Iterate(
            Trans(), ref, &data,
            [&](void*, std::int64_t aRef, std::uint8_t* aRecord) -> TnxRecordIteratorResult {
              r = bulk->InsertKey(aRef, aRecord, Trans());
              if (++n % 500 == 0) nxCheckThreadTimeout();
              return r == 0 ? rirContinue : rirStop;
            },
            nullptr, nullptr);
        if (r == 0) r = bulk->Finalize(Trans());
      } catch (const std::exception& e) {
        // Converted here, so that the dictionary below goes back with the level.
        r = asoConvertException(e);
        if (r == 0) r = DBIERR_NX_UNKNOWNEXCEPTIONCODE;
      }
      if (r != 0) {
        // The level's rollback undoes the files; the dictionary in memory goes back by hand.
        dict->ForceOffReadOnly();
        indices->SetDefaultIndex(oldDefault);
        stcTable->IndicesEngine()->Index(number);
        indices->RemoveIndex(number);
        stcTable->IndicesEngine()->RemoveIndex(Trans(), number);
        if (!hadIndices) {
          stcTable->sbtSetIndicesEngine(nullptr);
          td->RemoveIndicesDescriptor();
        }
        dict->ForceOnReadOnly();
      }
    }
    if (contentLocked) {
      sbcEndContentLock();
      contentLocked = false;
    }
    if (r == 0) r = sbcTransContext->stcTransactionCommit();
    if (r == 0) started = false;
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  if (contentLocked) sbcEndContentLock();
  if (started && ActiveTrans()) {
    try {
      sbcTransContext->stcTransactionRollback();
    } catch (...) {
    }
  }
  if (r == 0) stcStructureChanged();
  return r;
}

TnxErrorCode TnxServerTableCursor::stcDropIndex(const std::string& aIndexName, std::int32_t aIndexID) {
  // The caller's rollback would bring the index's keys back but not its place in the dictionary.
  if (ActiveTrans())
    return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, "An index is not dropped from a table inside a transaction");
  TnxErrorCode r = 0;
  TnxServerDataDict* dict = Root()->Dictionary();
  TnxBaseTableDescriptor* td = stcTable->TableDescriptor();
  TnxMainIndicesDescriptor* id = td->IndicesDescriptor();
  std::int32_t number = aIndexID;
  if (!aIndexName.empty()) number = id ? id->GetIndexFromName(aIndexName) : -1;
  if (dict->Version() < 3) return DBIERR_TABLELEVEL;
  if (!id) return DBIERR_NOTINDEXED;
  if (number < 0 || number >= id->IndexCount()) return DBIERR_NOSUCHINDEX;
  bool started = false;
  bool contentLocked = false;
  r = sbcTransContext->stcTransactionStart(false, false, false, true, false);
  started = r == 0;
  try {
    if (r == 0) {
      r = sbcBeginContentLock(true, false);
      contentLocked = r == 0;
    }
    if (r == 0) r = sbcSwitchToIndex(std::string(), -1, false);
    if (r == 0) {
      // Other cursors of the table must leave the index first: their paths point into it.
      {
        TnxPadlockGuard g(stcTable->sbtCursorsPadlock);
        for (TnxServerBaseCursor* c = stcTable->CursorsHead(); c; c = c->sbcTableCursorNext) {
          auto* tc = dynamic_cast<TnxServerTableCursor*>(c);
          if (tc && tc != this && tc->stcIndexEngine) {
            r = DBIERR_TABLEOPEN;
            break;
          }
        }
      }
    }
    if (r == 0) {
      dict->ForceOffReadOnly();
      try {
        id->RemoveIndex(number);
        stcTable->IndicesEngine()->RemoveIndex(Trans(), number);
        if (id->IndexCount() == 0) {
          stcTable->sbtSetIndicesEngine(nullptr);
          td->RemoveIndicesDescriptor();
        }
      } catch (...) {
        dict->ForceOnReadOnly();
        throw;
      }
      dict->ForceOnReadOnly();
      stcWriteDictionary();
    }
    if (contentLocked) {
      sbcEndContentLock();
      contentLocked = false;
    }
    if (r == 0) r = sbcTransContext->stcTransactionCommit();
    if (r == 0) started = false;
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  if (contentLocked) sbcEndContentLock();
  if (started && ActiveTrans()) {
    try {
      sbcTransContext->stcTransactionRollback();
    } catch (...) {
    }
  }
  if (r == 0) {
    stcStructureChanged();
    if (TnxMainIndicesDescriptor* left = td->IndicesDescriptor())
      sbcSwitchToIndex(std::string(), left->DefaultIndex(), false);
  }
  return r;
}

TnxErrorCode TnxServerTableCursor::stcSortRecords(TnxIndexDescriptor* aIndexDesc) {
  // Every record of the table is sorted, whatever the cursor's range and filters: records left
  // out would be lost by the replacement below.
  auto* db = static_cast<TnxServerDatabase*>(Database());
  TnxServerStorageDatabaseView view(db);
  std::unique_ptr<TnxBaseSortEngine> sorter;
  try {
    if (TnxSortEngineClass make = nxSortEngineClass()) sorter = make(&view, Root()->Dictionary(), aIndexDesc);
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
  if (!sorter) return DBIERR_NOTSUPPORTED;
  TnxErrorCode r = sbcTransContext->stcTransactionStart(false, false, Root()->TableScope() != tsPersistent, true, false);
  if (r != 0) return r;
  bool started = true;
  bool contentLocked = false;
  try {
    r = sbcBeginContentLock(true, false);
    contentLocked = r == 0;
    if (r == 0) {
      std::int64_t ref = 0;
      std::uint8_t* data = sbcRecordBuffer.data();
      TnxErrorCode putError = 0;
      stcTable->RecordEngine()->Iterate(
          Trans(), ref, &data,
          [&](void*, std::int64_t, std::uint8_t* aRecord) -> TnxRecordIteratorResult {
            putError = sorter->Put(aRecord);
            return putError == 0 ? rirContinue : rirStop;
          },
          nullptr, nullptr);
      r = putError;
    }
    // The full-text index forgets the records under their old references first.
    auto eachRecord = [&](const std::function<TnxErrorCode(std::int64_t, std::uint8_t*)>& aStep) -> TnxErrorCode {
      std::int64_t ref = 0;
      std::uint8_t* data = sbcRecordBuffer.data();
      TnxErrorCode e = 0;
      stcTable->RecordEngine()->Iterate(
          Trans(), ref, &data,
          [&](void*, std::int64_t aRef, std::uint8_t* aRecord) -> TnxRecordIteratorResult {
            e = aStep(aRef, aRecord);
            return e == 0 ? rirContinue : rirStop;
          },
          nullptr, nullptr);
      return e;
    };
    if (r == 0 && stcFulltextEngine)
      r = eachRecord([&](std::int64_t aRef, std::uint8_t* aRec) { return stcFulltextUpdate(aRec, aRef, nullptr, 0); });
    if (r == 0) {
      std::uint32_t extra = 0;
      stcTable->RecordEngine()->ReplaceAllRecords(Trans(), [&](std::uint8_t* aRecord) -> std::uint32_t {
        return sorter->Get(aRecord);
      });
      std::vector<std::uint8_t> probe(sbcRecordBuffer.size());
      extra = sorter->Get(probe.data());
      if (extra != DBIERR_EOF) r = DBIERR_NX_UNKNOWNEXCEPTIONCODE;
    }
    // Every index and the full-text index are built again over the records in their new places.
    if (r == 0 && stcTable->IndicesEngine()) {
      TnxBaseIndicesEngine* ie = stcTable->IndicesEngine();
      for (std::int32_t i = 0; i < ie->IndexCount(); ++i) ie->Index(i)->DeleteAllKeys(Trans());
      std::unique_ptr<TnxBaseBulkBuilder> bulk = ie->CreateBulkBuilder(Trans());
      std::int64_t ref = 0;
      std::uint8_t* data = sbcRecordBuffer.data();
      TnxErrorCode e = 0;
      stcTable->RecordEngine()->Iterate(
          Trans(), ref, &data,
          [&](void*, std::int64_t aRef, std::uint8_t* aRecord) -> TnxRecordIteratorResult {
            if (bulk) e = bulk->InsertKey(aRef, aRecord, Trans());
            return e == 0 ? rirContinue : rirStop;
          },
          nullptr, nullptr);
      if (e == 0 && bulk) e = bulk->Finalize(Trans());
      r = e;
    }
    if (r == 0 && stcFulltextEngine)
      r = eachRecord([&](std::int64_t aRef, std::uint8_t* aRec) { return stcFulltextUpdate(nullptr, 0, aRec, aRef); });
    if (contentLocked) {
      sbcEndContentLock();
      contentLocked = false;
    }
    if (r == 0) {
      r = sbcTransContext->stcTransactionCommit();
      if (r == 0) started = false;
    }
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  if (contentLocked) sbcEndContentLock();
  if (started && ActiveTrans()) {
    try {
      sbcTransContext->stcTransactionRollback();
    } catch (...) {
    }
  }
  if (r == 0) stcIndexPath->SetToBof();
  return r;
}

TnxErrorCode TnxServerTableCursor::stcCreateBulkBuilder(std::unique_ptr<TnxBaseBulkBuilder>& aBulkBuilder) {
  aBulkBuilder.reset();
  if (!stcTable->IndicesEngine()) return 0;
  try {
    aBulkBuilder = stcTable->IndicesEngine()->CreateBulkBuilder(Trans());
    return 0;
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

bool TnxServerTableCursor::stcRecoverRecord(TnxRecoverCookie& aCookie, const std::uint8_t* aRecord) {
  TnxServerTableCursor* target = aCookie.Target;
  TnxServerTableCursor* failed = aCookie.Failed;
  const std::size_t recLen = static_cast<std::size_t>(FieldsDescriptor()->RecordLength());
  auto copyBlobs = [&](TnxServerTableCursor* aDest, bool aStopAtFirst, std::vector<std::int32_t>& aFailed) {
    TnxFieldsDescriptor* df = aDest->FieldsDescriptor();
    for (std::int32_t f : aCookie.BlobFields) {
      if (df->IsRecordFieldNull(f, aDest->sbcRecordBuffer.data())) continue;
      bool isNull = false;
      std::int64_t nr = 0;
      df->GetRecordField(f, aDest->sbcRecordBuffer.data(), isNull, &nr);
      TnxErrorCode e = aDest->sbcTransContext->stcTransactionStart(false, false, false, false, false);
      std::int64_t newNr = 0;
      if (e == 0) {
        try {
          e = aDest->sbcBlobCopyPrim(this, f, nr, f, newNr, 4294967295u);
        } catch (const std::exception& ex) {
          e = asoConvertException(ex);
        }
        if (e == 0) e = aDest->sbcTransContext->stcTransactionCommit();
        else aDest->sbcTransContext->stcTransactionRollback();
      }
      if (e == 0) {
        df->SetRecordField(f, aDest->sbcRecordBuffer.data(), &newNr);
      } else {
        aFailed.push_back(f);
        df->SetRecordFieldNull(f, aDest->sbcRecordBuffer.data(), true);
        if (aStopAtFirst) break;
      }
    }
  };
  try {
    TnxErrorCode e = target->sbcTransContext->stcTransactionStart(false, false, false, false, false);
    if (e != 0) {
      aCookie.Error = e;
      return true;
    }
    ++aCookie.TransCount;
    std::memcpy(target->sbcRecordBuffer.data(), aRecord, recLen);
    std::vector<std::int32_t> failedFields;
    copyBlobs(target, true, failedFields);
    if (failedFields.empty()) aCookie.Error = target->sbcRecordInsert(nxltNoLock, ioValidate, target->sbcRecordBuffer.data());
    if (aCookie.Error != 0 || !failedFields.empty()) {
      target->sbcTransContext->stcTransactionRollback();
      --aCookie.TransCount;
      if (target->sbcTransContext->stcTransactionStart(false, false, false, false, false) == 0) ++aCookie.TransCount;
      std::memcpy(failed->sbcRecordBuffer.data(), aRecord, recLen);
      std::vector<std::int32_t> ignored;
      copyBlobs(failed, false, ignored);
      TnxErrorCode fe = failed->sbcRecordInsert(nxltNoLock, 0, failed->sbcRecordBuffer.data());
      // A record that lands in the failures table is handled: the walk goes on.
      aCookie.Error = fe;
    }
  } catch (const std::exception& ex) {
    aCookie.Error = asoConvertException(ex);
  }
  if (aCookie.TransCount == 2) {
    if (aCookie.Error != 0) {
      target->sbcTransContext->stcTransactionRollback();
      --aCookie.TransCount;
    } else if (target->sbcTransContext->stcTransactionCommit() == 0) {
      --aCookie.TransCount;
    }
  }
  return aCookie.Error != 0;
}

}  // namespace korvi
