// The table cursor's record writes (insert, batch insert, modify, delete, delete all, copy into
// another table), record locks held across operations and the automatic-increment counter; its
// BLOBs, named table streams and table locks.

#include <algorithm>
#include <cstring>
#include <exception>
#include <typeinfo>

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxllUtils.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdKeyEngine.h"
#include "engine/server/nxsrServerObjects.h"
#include "engine/server/nxsrServerTableCursor.h"
#include "engine/storage/nxseBTreeIndexEngine.h"
#include "engine/storage/nxseStreamEngine.h"
#include "engine/storage/nxsrIndexEngineBase.h"

namespace korvi {


namespace {
constexpr std::uint32_t nxAllBlob = 4294967295u;
constexpr std::uint32_t nxBlobChunk = 1048576u;

TnxErrorCode RefusedInsert(const char* aText) {
  return EnxBaseException::nxSetMessage(DBIERR_RECLOCKFAILED, nxOriginalMessageMarker() + aText);
}
}  // namespace

// ---- Inserting ------------------------------------------------------------------------------------------

TnxErrorCode TnxServerTableCursor::RecordInsert(const std::uint8_t* aData) {
  std::vector<std::uint8_t> copy(aData, aData + FieldsDescriptor()->RecordLength());
  copy.resize(copy.size() + 4, 0);
  return sbcFrame(false, false, [&] { return sbcRecordInsert(nxltNoLock, sbcInsertOptions, copy.data()); });
}

TnxErrorCode TnxServerTableCursor::sbcRecordInsert(TnxLockType aLockType, TnxInsertOptions aInsertOptions,
                                                   std::uint8_t* aData) {
  if (sbcIsReadOnly) return sbcReadOnlyError();
  TnxErrorCode r = sbcCheckTransactionState();
  if (r != 0) return r;
  bool selfNew = false;
  r = stcLockSelf(selfNew);
  if (r != 0) return r;
  TnxErrorCode refusal = 0;
  if (stcKeepsInsert(aLockType, refusal) || refusal != 0) {
    r = refusal != 0 ? refusal : stcKeepInsert(aInsertOptions, aData);
    stcUnlockSelf(selfNew);
    return r;
  }
  bool started = false;
  bool contentLocked = false;
  bool assigned = false;
  std::uint32_t assignedValue = 0;
  bool recordAdded = false;
  bool committed = false;
  bool changeFailed = false;
  std::int64_t ref = 0;
  TnxBaseIndexPath* saved = nullptr;
  TSavedPath savedPath;
  TnxFieldsDescriptor* fields = FieldsDescriptor();
  const std::int32_t autoField = stcTable->AutoIncField();
  r = stcChooseTransaction(true, started);
  try {
    if (r == 0) {
      r = sbcBeginContentLock(true, false);
      contentLocked = r == 0;
    }
    if (r == 0 && (aInsertOptions & ioSetDefault) && sbcDefaultValueHandler)
      sbcDefaultValueHandler->SetDefaultValuesInsert(aData);
    if (r == 0 && (aInsertOptions & ioSetAutoInc) && autoField >= 0 && stcTable->AutoIncEngine()) {
      bool isNull = false;
      std::uint32_t v = 0;
      fields->GetRecordField(autoField, aData, isNull, &v);
      if (isNull || v == 0) {
        assignedValue = stcTable->AutoIncEngine()->NextAutoIncValue(Trans());
        fields->SetRecordField(autoField, aData, &assignedValue);
        assigned = true;
      }
    }
    if (r == 0) r = stcNotifyRecord(eaRecordInsert, true, TnxEngineActionArgs::Insert(aLockType, aData, 0));
    if (r == 0) r = stcBlobHandler->BeforeInsert(Trans(), aData);
    if (r == 0) {
      if (stcTable->RecRevField() >= 0) stcTable->sbtInitRecRev(aData);
      if ((aInsertOptions & ioValidate) && sbcValidationsHandler) sbcValidationsHandler->ValidateRecord(nullptr, aData);
    }
    if (r == 0 && aLockType != nxltNoLock) {
      // The cursor will stand on the new record: it must stay visible through it.
      int pos = 0;
      TnxErrorCode b = stcRecordRangePosition(aData, pos);
      if (b == 1) r = RefusedInsert(" Record does not match filter on conditional index. Record not inserted");
      else if (b != 0) r = b;
      else if (pos != 0) r = RefusedInsert(" Record outside current range. Record not inserted");
      else if (!RecordPassesFilter(aData)) r = RefusedInsert(" Record does not match active filter. Record not inserted");
      else if (!stcRecordMatchesKeyFilter(aData, 0))
        r = RefusedInsert(" Record does not match active key filter. Record not inserted");
    }
    if (r == 0) {
      stcTable->RecordEngine()->AddRecord(Trans(), ref, aData);
      recordAdded = true;
      changeFailed = true;
      saved = stcSavePathFor(savedPath);
      if (stcTable->IndicesEngine()) r = stcTable->IndicesEngine()->InsertKeys(Trans(), aData, ref, stcIndexPath.get());
      if (r == 0 && !stcIndexEngine) stcIndexPath->SetToRecord(nullptr, ref);
      if (r == 0 && stcIndexEngine && !stcIndexPath->IsOnKey()) stcIndexPath->SetToRecord(aData, ref);
      if (r == 0) r = stcFulltextUpdate(nullptr, 0, aData, ref);
      if (r == 0) changeFailed = false;
    }
    if (r == 0) {
      if (aLockType != nxltNoLock) {
        bool lockNew = false;
        if (!stcIndexPath->IsOnKey()) r = sbcLockFailureError(DBIERR_RECLOCKFAILED);
        else r = stcLockRecord(ref, true, DBIERR_RECLOCKFAILED, lockNew);
        if (r != 0 && ActiveTrans()) ActiveTrans()->MarkCorrupted();
      }
      if (r == 0) {
        r = stcNotifyRecord(eaRecordInsert, false, TnxEngineActionArgs::Insert(aLockType, aData, ref));
        if (r != 0 && ActiveTrans()) ActiveTrans()->MarkCorrupted();
      }
      if (r == 0 && started) {
        r = sbcTransContext->stcTransactionCommit();
        if (r == 0) committed = true;
      }
      if (r == 0 && stcIndexPath->KeyValid) stcRangeClamp();
    }
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  if (contentLocked) sbcEndContentLock();
  if (r != 0) {
    if (changeFailed && recordAdded && !started) {
      // The caller's transaction keeps running: the record goes again and its number comes back.
      try {
        stcTable->RecordEngine()->DeleteRecord(Trans(), ref);
        if (assigned) sbcAutoIncSetDirect(assignedValue - 1);
      } catch (...) {
        if (ActiveTrans()) ActiveTrans()->MarkCorrupted();
      }
    }
    if (started && !committed && ActiveTrans()) {
      try {
        sbcTransContext->stcTransactionRollback();
      } catch (...) {
      }
    }
    if (saved) stcIndexPath->Assign(*saved);
    if (assigned) fields->SetRecordFieldNull(autoField, aData, true);
  }
  stcUnlockSelf(selfNew);
  return r;
}

bool TnxServerTableCursor::stcKeepsInsert(TnxLockType aLockType, TnxErrorCode& aRefusal) {
  aRefusal = 0;
  // Only an insert that touches nothing but its row and its keys, into a table of one file set
  // that other sessions share, at the caller's outermost level: its row waits for the commit
  // without anything else depending on it meanwhile (no number drawn, no BLOB, no full text, no
  // reference checked, no extender told, no lock on the new record asked for).
  if (aLockType != nxltNoLock || stcShareMode == smExclusive || !nxKeptInserts()) return false;
  TnxServerTransaction* t = ActiveTrans();
  if (!t || t->IsSnapshot() || t->Nested() || t->CheckState() != 0) return false;
  TnxServerRootTable* root = stcTable->Root();
  if (stcTable != root || root->TableScope() != tsPersistent || stcTable->AutoIncField() >= 0 ||
      !stcTable->RecordEngine() || !stcBatchAppends(stcTable->HasBlobFields()) || root->srtWritesThrough())
    return false;
  TnxServerTransactionLevelTableLink* existing = t->stFindLink(root);
  if (existing && !(existing->Granted() && existing->Insert())) return false;
  if (existing && t->stKeptRows(root) >= nxKeptInsertsPerTable) {
    // Enough kept: the rows go in and this insert takes the ordinary way under the exclusive
    // lock, unless another inserter waits for that lock already (then both would wait).
    TnxErrorCode r = 0;
    try {
      r = t->stTrySettleKeptInserts(root, &sbcLockFailureReason);
    } catch (...) {
      return false;  // the ordinary way meets the transaction's state and answers for it
    }
    if (r == DBIERR_DEADLOCK) {
      sbcLockFailureReason.Clear();
      return true;
    }
    // The lock the ordinary way would ask for again: its first refusal is the insert's.
    if (r != 0) aRefusal = sbcLockFailureError(r);
    return false;
  }
  return true;
}

TnxErrorCode TnxServerTableCursor::stcKeepInsert(TnxInsertOptions aInsertOptions, std::uint8_t* aData) {
  TnxServerTransaction* t = ActiveTrans();
  TnxServerRootTable* root = stcTable->Root();
  try {
    TnxErrorCode r = t->stLockTableForInsert(root, &sbcLockFailureReason);
    if (r == DBIERR_DEADLOCK) {
      sbcLockFailureReason.Clear();
      return r;
    }
    if (r != 0) return sbcLockFailureError(r);
    if ((aInsertOptions & ioSetDefault) && sbcDefaultValueHandler) sbcDefaultValueHandler->SetDefaultValuesInsert(aData);
    if (stcTable->RecRevField() >= 0) stcTable->sbtInitRecRev(aData);
    if ((aInsertOptions & ioValidate) && sbcValidationsHandler) sbcValidationsHandler->ValidateRecord(nullptr, aData);
    std::shared_ptr<TnxKeptInsert> row;
    r = t->stKeepInsert(root, aData, row);
    if (r != 0) return r;
    stcKeptPosition = std::move(row);
    return 0;
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

void TnxServerTableCursor::stcTakeKeptPosition() {
  std::shared_ptr<TnxKeptInsert> row = std::move(stcKeptPosition);
  stcKeptPosition.reset();
  if (!row->Written) return;
  try {
    // Where an insert that wrote at once leaves the cursor: on the new record.
    if (!stcIndexEngine) stcIndexPath->SetToRecord(nullptr, row->Ref);
    else stcIndexPath->SetToRecord(row->Data.data(), row->Ref);
    if (stcIndexPath->KeyValid) stcRangeClamp();
  } catch (...) {
    // The position is the cursor's convenience: a read that cannot find the row leaves it.
  }
}

TnxBaseIndexPath* TnxServerTableCursor::stcSaveIndexPath() {
  // A copy made and freed for every record (its key allocated and cleared) cost a fifth of a
  // single-row insertion; the kept one is only assigned.
  TnxBaseIndexPath* p = stcIndexPath.get();
  // Of the same class over the same index, checked here: the position is copied without an
  // assignment's two class checks (dynamic casts on every record).
  if (stcSavedIndexPath && stcSavedIndexPath->IndexEngine() == p->IndexEngine() &&
      typeid(*stcSavedIndexPath) == typeid(*p))
    stcSavedIndexPath->AssignPosition(*p);
  else
    stcSavedIndexPath = p->Duplicate();
  return stcSavedIndexPath.get();
}

TnxBaseIndexPath* TnxServerTableCursor::stcSavePathFor(TSavedPath& aSaved) {
  if (stcSavedIndexPathBusy) {
    aSaved.spOwn = stcIndexPath->Duplicate();
    aSaved.spPath = aSaved.spOwn.get();
  } else {
    aSaved.spPath = stcSaveIndexPath();
    stcSavedIndexPathBusy = true;
    aSaved.spBusy = &stcSavedIndexPathBusy;
  }
  return aSaved.spPath;
}

TnxErrorCode TnxServerTableCursor::stcInsertNoMove(std::uint8_t* aData, std::int64_t& aRefNr, bool& aChanged) {
  aRefNr = 0;
  TnxErrorCode r = stcBlobHandler->BeforeInsert(Trans(), aData);
  if (r == 0) r = stcNotifyRecord(eaRecordInsert, true, TnxEngineActionArgs::Insert(nxltNoLock, aData, 0));
  if (r != 0) return r;
  if (stcTable->RecRevField() >= 0) stcTable->sbtInitRecRev(aData);
  if ((sbcInsertOptions & ioValidate) && sbcValidationsHandler) sbcValidationsHandler->ValidateRecord(nullptr, aData);
  const bool changedBefore = aChanged;
  stcTable->RecordEngine()->AddRecord(Trans(), aRefNr, aData);
  aChanged = true;
  if (stcTable->IndicesEngine()) r = stcTable->IndicesEngine()->InsertKeys(Trans(), aData, aRefNr, nullptr);
  if (r != 0) {
    // A refused key takes the record out again, as a single insert's does (the record's other
    // keys went with the refusal): a caller's transaction would otherwise commit it without keys.
    stcTable->RecordEngine()->DeleteRecord(Trans(), aRefNr);
    aChanged = changedBefore;
    return r;
  }
  r = stcFulltextUpdate(nullptr, 0, aData, aRefNr);
  if (r == 0) r = stcNotifyRecord(eaRecordInsert, false, TnxEngineActionArgs::Insert(nxltNoLock, aData, aRefNr));
  return r;
}

TnxErrorCode TnxServerTableCursor::stcCheckBatchStream(const std::uint8_t* aBase, std::int64_t aSize,
                                                       const std::vector<std::int32_t>& aBlobFields) {
  TnxFieldsDescriptor* fields = FieldsDescriptor();
  const std::int64_t recLen = fields->RecordLength();
  if (aSize < 8 || !aBase) return DBIERR_INVALIDPARAM;
  const std::int64_t count = static_cast<std::int32_t>(nxGetCardinal(aBase + 4));
  if (count < 0) return DBIERR_INVALIDPARAM;
  std::int64_t pos = 8;
  for (std::int64_t i = 0; i < count; ++i) {
    if (pos + 4 > aSize) return DBIERR_INVALIDPARAM;
    const std::int64_t len = static_cast<std::int32_t>(nxGetCardinal(aBase + pos));
    const std::int64_t start = pos + 4;
    if (len < recLen || start + len > aSize) return DBIERR_INVALIDPARAM;
    const std::uint8_t* rec = aBase + start;
    for (std::int32_t f : aBlobFields) {
      if (fields->IsRecordFieldNull(f, rec)) continue;
      bool isNull = false;
      std::int64_t offset = 0;
      fields->GetRecordField(f, rec, isNull, &offset);
      // The offset comes from the caller's bytes: compare without adding to it.
      if (offset < start + recLen || offset > start + len - 4) return DBIERR_INVALIDPARAM;
      if (offset + 4 + static_cast<std::int64_t>(nxGetCardinal(aBase + offset)) > start + len) return DBIERR_INVALIDPARAM;
    }
    pos = start + len;
  }
  return 0;
}

namespace {
// Whether every index of the table keys its records by their number alone (no filter decides
// which records it holds): a change in place keeps the number, so no such key can change and the
// keys need not be built and compared per record.
bool KeysFollowNumberOnly(TnxBaseIndicesEngine* aIndices) {
  for (std::int32_t i = 0; i < aIndices->IndexCount(); ++i) {
    TnxBaseKeyEngine* k = aIndices->Index(i)->KeyEngine();
    if (!k || &k->ClassType() != &TnxRefKeyEngine::StaticClass() || k->Filter()) return false;
  }
  return true;
}

// Whether an index can refuse a new record's key: unique on the record's values (a key on the
// record number is unique by the new number; duplicates, where allowed, are told apart by it).
bool MayRefuseNewKeys(const TnxBaseIndexEngine* aIndex) {
  return !aIndex->KeysAreRefs() && (!aIndex->Dups() || aIndex->DupsNullOnly());
}
}  // namespace

bool TnxServerTableCursor::stcBatchAppends(bool aHasBlobFields, bool aBlobsNullOnly) const {
  return (!aHasBlobFields || aBlobsNullOnly) && !stcRefIntEngine && !stcFulltextEngine &&
         !ExtendersWant(eaRecordInsert);
}

TnxErrorCode TnxServerTableCursor::stcAppendBatch(const std::uint8_t* aBase, std::int32_t aCount,
                                                  const std::vector<std::int32_t>& aBlobFields, bool& aWrote,
                                                  std::int32_t& aTaken) {
  // The stream was checked whole before: every length lies inside it.
  TnxFieldsDescriptor* fields = FieldsDescriptor();
  const std::size_t recLen = static_cast<std::size_t>(fields->RecordLength());
  const std::int32_t autoField = stcTable->AutoIncField();
  const bool setsDefaults = (sbcInsertOptions & ioSetDefault) && sbcDefaultValueHandler;
  const bool drawsNumbers = (sbcInsertOptions & ioSetAutoInc) && autoField >= 0 && stcTable->AutoIncEngine();
  TnxBaseIndicesEngine* indices = stcTable->IndicesEngine();
  const std::int32_t indexCount = indices ? indices->IndexCount() : 0;
  // Where nothing is written into a record before it goes in (no defaults, automatic numbers or
  // revision) and every record of the stream is as long as the table's, the records are taken
  // where they lie in the stream, one length field apart, without a copy of each.
  bool inPlace = !setsDefaults && !drawsNumbers && stcTable->RecRevField() < 0;
  for (std::int32_t i = 0; inPlace && i < aCount; ++i)
    inPlace = nxGetCardinal(aBase + 8 + static_cast<std::size_t>(i) * (recLen + 4)) == recLen;
  const std::size_t stride = inPlace ? recLen + 4 : recLen;
  std::vector<std::uint8_t> copied(inPlace ? 0 : recLen * static_cast<std::size_t>(aCount));
  const std::uint8_t* recs = inPlace ? aBase + 12 : copied.data();
  // The indices that may refuse a key (unique on the records' values), each with the greatest key
  // it holds or the batch has given it so far. A record whose key in every one of them lies
  // beyond that key (or that has no key there to refuse) is refused by none: such records go in
  // as one run. The first record not known so (a key not beyond, or one that cannot be built)
  // ends the run; it and the records after it go one by one, so that a refusal ends the batch
  // exactly where and as single inserts end it.
  // A composite key does not hold the record number: the keys built here serve the index's
  // insertion too, unless a record of the run has none there.
  struct TUniqueEdge {
    TnxBaseIndexEngine* Index;
    std::size_t KeyLen;
    std::vector<std::uint8_t> Last, Keys;
    const std::uint8_t* Greatest = nullptr;  // Last, or the run's last key in Keys
    bool KeysServe;
    bool Ascending = true;  // every record of the run has its key compared: the keys ascend
  };
  std::vector<TUniqueEdge> edges;
  edges.reserve(static_cast<std::size_t>(indexCount));  // Greatest points into an edge's own buffers
  std::int32_t prepared = 0;
  TnxErrorCode r = 0;
  try {
    for (std::int32_t x = 0; x < indexCount; ++x) {
      TnxBaseIndexEngine* e = indices->Index(x);
      if (!MayRefuseNewKeys(e)) continue;
      const std::size_t keyLen = std::max<std::size_t>(e->KeyEngine()->KeyLength(), 8);
      TUniqueEdge& u = edges.emplace_back(TUniqueEdge{e, keyLen, std::vector<std::uint8_t>(keyLen),
                                                      std::vector<std::uint8_t>(keyLen * static_cast<std::size_t>(aCount)),
                                                      nullptr, dynamic_cast<TnxCompKeyEngine*>(e->KeyEngine()) != nullptr});
      std::unique_ptr<TnxBaseIndexPath> path = e->CreateIndexPath();
      path->SetToEof();
      if (e->PrevKey(Trans(), path.get(), nullptr) && path->KeyValid) {
        e->KeyEngine()->CopyKey(path->Key, u.Last.data());
        u.Greatest = u.Last.data();
      }
    }
    // Each drawn automatic number follows the one before: the counter as it stood before a record
    // that goes one by one after all is given back, so that it draws the same number again.
    std::uint32_t counter = drawsNumbers ? stcTable->AutoIncEngine()->ReadAutoIncValue(Trans()) : 0;
    std::int64_t pos = 8;
    for (; prepared < aCount; ++prepared) {
      const std::int64_t len = static_cast<std::int32_t>(nxGetCardinal(aBase + pos));
      // A record whose BLOB fields are all null is a record like any other: no BLOB handler does
      // anything to it before it goes in (only a BLOB field that holds a number or bytes is
      // stored, freed or made null). The first one that holds any ends the run; it goes one by
      // one with the records after it, its BLOBs stored as a single insert stores them.
      bool blobless = true;
      for (std::size_t f = 0; blobless && f < aBlobFields.size(); ++f)
        blobless = fields->IsRecordFieldNull(aBlobFields[f], aBase + pos + 4);
      if (!blobless) break;
      const std::uint8_t* rec = recs + static_cast<std::size_t>(prepared) * stride;
      bool drew = false;
      const std::uint32_t counterBefore = counter;
      if (!inPlace) {
        std::uint8_t* own = copied.data() + static_cast<std::size_t>(prepared) * recLen;
        std::memcpy(own, aBase + pos + 4, recLen);
        if (setsDefaults) sbcDefaultValueHandler->SetDefaultValuesInsert(own);
        if (drawsNumbers) {
          bool isNull = false;
          std::uint32_t v = 0;
          fields->GetRecordField(autoField, own, isNull, &v);
          if (isNull || v == 0) {
            v = stcTable->AutoIncEngine()->NextAutoIncValue(Trans());
            fields->SetRecordField(autoField, own, &v);
            counter = v;
            drew = true;
          }
        }
        if (stcTable->RecRevField() >= 0) stcTable->sbtInitRecRev(own);
      }
      if ((sbcInsertOptions & ioValidate) && sbcValidationsHandler) sbcValidationsHandler->ValidateRecord(nullptr, rec);
      bool beyond = true;
      for (TUniqueEdge& u : edges) {
        TnxBaseKeyEngine* k = u.Index->KeyEngine();
        std::uint8_t* key = u.Keys.data() + static_cast<std::size_t>(prepared) * u.KeyLen;
        const TnxErrorCode built = k->BuildKey(rec, key, false, 0);
        // No key (filtered out), or one with nulls where only nulls may repeat: nothing to refuse.
        const bool none = built == 1 || (built == 0 && u.Index->DupsNullOnly() && k->KeyContainsNulls(key));
        beyond = none || (built == 0 && (!u.Greatest || k->CompareKey(key, u.Greatest) > 0));
        if (!beyond) break;
        if (built != 0) u.KeysServe = false;
        if (none) u.Ascending = false;
        else u.Greatest = key;
      }
      if (!beyond) {
        if (drew) stcTable->AutoIncEngine()->SetAutoIncValue(Trans(), counterBefore);
        break;
      }
      pos += 4 + len;
      if ((aCount - prepared) % 100 == 0) nxCheckThreadTimeout();
    }
  } catch (const std::exception& e) {
    // The records before the refused one go in, as they would have one by one.
    r = asoConvertException(e);
  }
  aTaken = prepared;
  if (prepared > 0) {
    try {
      aWrote = true;
      // The keys go in after the records, index by index, as ascending runs where they ascend
      // (always on the record number; on other keys where the records come in their order).
      // None can be refused (see above); one that fails anyway (no memory, a broken file)
      // leaves the transaction to be rolled back, as any failure of a batch whose records are
      // written does (sbcRecordInsertBatch).
      // Each index takes its keys straight: what the indices engine adds per record (its undo
      // of a refused record's other keys, the header blocks shared between several indices)
      // serves no key that cannot be refused, in a run that holds the headers already.
      std::vector<std::int64_t> refs(indexCount > 0 ? static_cast<std::size_t>(prepared) : 0);
      stcTable->RecordEngine()->AddRecords(Trans(), recs, stride, static_cast<std::size_t>(prepared),
                                           indexCount > 0 ? refs.data() : nullptr);
      std::vector<std::uint8_t> key, keys;
      TnxErrorCode failed = 0;
      for (std::int32_t x = 0; x < indexCount && failed == 0; ++x) {
        TnxBaseIndexEngine* e = indices->Index(x);
        const std::size_t keyLen = std::max<std::size_t>(e->KeyEngine()->KeyLength(), 8);
        // A B*-tree takes the batch's keys as one ascending run (see AppendKeys).
        if (auto* tree = dynamic_cast<TnxStaticKeyBstarTreeIndexEngine*>(e)) {
          const std::uint8_t* built = nullptr;
          // Keys on the number ascend where the numbers do (none reused out of order); keys
          // of a unique index where the run compared every one of them.
          bool ascending = e->KeysAreRefs() &&
                           std::adjacent_find(refs.begin(), refs.end(),
                                              [](std::int64_t a, std::int64_t b) { return a >= b; }) == refs.end();
          for (const TUniqueEdge& u : edges)
            if (u.Index == e && u.KeysServe) {
              built = u.Keys.data();
              ascending = u.Ascending;
            }
          bool every = true;
          if (!built) {
            keys.assign(keyLen * refs.size(), 0);
            for (std::size_t i = 0; i < refs.size() && every; ++i)
              every = e->KeyEngine()->BuildKey(recs + i * stride, keys.data() + i * keyLen, false, refs[i]) == 0;
            built = keys.data();
          }
          if (every) {
            const std::size_t taken = tree->AppendKeys(Trans(), built, keyLen, refs.data(), refs.size(), ascending);
            if (taken < refs.size()) failed = e->GetKeyError(etInsert, built + taken * keyLen, refs[taken]);
            continue;
          }
        }
        key.assign(keyLen, 0);
        for (std::size_t i = 0; i < refs.size(); ++i) {
          const std::uint8_t* rec = recs + i * stride;
          TnxErrorCode k = e->KeyEngine()->BuildKey(rec, key.data(), false, refs[i]);
          if (k == 1) continue;
          if (k == 0 && !e->InsertKey(Trans(), key.data(), nullptr, refs[i])) k = e->GetKeyError(etInsert, key.data(), refs[i]);
          if (k != 0) {
            failed = k;
            break;
          }
        }
      }
      if (r == 0) r = failed;
    } catch (const std::exception& e) {
      if (r == 0) r = asoConvertException(e);
    }
  }
  return r;
}

// The records of a batch go in as one run of changes (sacChangeRun) where the cursor is not in one
// already: the index and file header blocks are fetched once for the batch, a key that follows the
// one before on its leaf (the next of an ascending run) goes to that leaf without a descent from
// the root, and a record to the data block the one before went to. The run ends before the
// content lock and the transaction do; one the caller began (a statement's) is the caller's to end.
class TnxServerTableCursor::TBatchInsertRun {
 public:
  explicit TBatchInsertRun(TnxServerTableCursor* aCursor) : FCursor(aCursor) {}
  ~TBatchInsertRun() { End(); }
  TBatchInsertRun(const TBatchInsertRun&) = delete;
  TBatchInsertRun& operator=(const TBatchInsertRun&) = delete;
  void Begin() {
    if (FOwn || FCursor->stcChangeRun) return;
    FCursor->sacChangeRun(true);
    FOwn = FCursor->stcChangeRun != nullptr;
  }
  void End() {
    if (FOwn) FCursor->sacChangeRun(false);
    FOwn = false;
  }

 private:
  TnxServerTableCursor* FCursor;
  bool FOwn = false;
};

TnxErrorCode TnxServerTableCursor::sbcRecordInsertBatch(TnxMemoryStream& aStream) {
  TnxErrorCode r = sbcCheckTransactionState();
  if (r != 0) return r;
  bool selfNew = false;
  r = stcLockSelf(selfNew);
  if (r != 0) return r;
  bool started = false;
  bool contentLocked = false;
  bool wrote = false;
  r = stcChooseTransaction(false, started);
  TnxFieldsDescriptor* fields = FieldsDescriptor();
  const std::int64_t recLen = fields->RecordLength();
  const std::int64_t size = aStream.Size();
  const std::uint8_t* base = aStream.Memory();
  std::vector<std::int32_t> blobFields;
  if (stcTable->HasBlobFields())
    for (std::int32_t f = 0; f < fields->FieldCount(); ++f)
      if (nxIsBlobFieldType(fields->FieldDescriptor(f)->FieldType())) blobFields.push_back(f);
  TBatchInsertRun run(this);
  try {
    if (r == 0) {
      r = sbcBeginContentLock(true, false);
      contentLocked = r == 0;
    }
    // Every count, length and offset of the stream is checked against the stream before use:
    // the whole stream first, so that a malformed one is refused before anything is written
    // (the caller's transaction stays usable), then again as each record goes in.
    if (r == 0) r = stcCheckBatchStream(base, size, blobFields);
    if (r == 0 && size < 8) r = DBIERR_INVALIDPARAM;
    std::int32_t count = r == 0 ? static_cast<std::int32_t>(nxGetCardinal(base + 4)) : 0;
    if (r == 0 && count < 0) r = DBIERR_INVALIDPARAM;
    std::int64_t pos = 8;
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(recLen) + 4);
    std::int32_t first = 0;
    if (r == 0 && stcBatchAppends(!blobFields.empty(), true)) {
      // Keys of the batch go in as one run: the index's header and right-edge leaf once.
      if (count > 1 && stcTable->IndicesEngine() && stcTable->IndicesEngine()->IndexCount() > 0) run.Begin();
      r = stcAppendBatch(base, count, blobFields, wrote, first);
      // What the run did not take goes one by one, from the first record it left.
      for (std::int32_t i = 0; r == 0 && i < first; ++i) pos += 4 + static_cast<std::int32_t>(nxGetCardinal(base + pos));
    }
    if (r == 0 && count - first > 1) run.Begin();
    for (std::int32_t i = first; r == 0 && i < count; ++i) {
      if (pos + 4 > size) {
        r = DBIERR_INVALIDPARAM;
        break;
      }
      std::int64_t len = static_cast<std::int32_t>(nxGetCardinal(base + pos));
      std::int64_t start = pos + 4;
      if (len < recLen || start + len > size) {
        r = DBIERR_INVALIDPARAM;
        break;
      }
      std::memcpy(rec.data(), base + start, static_cast<std::size_t>(recLen));
      for (std::int32_t f : blobFields) {
        if (r != 0) break;
        if (fields->IsRecordFieldNull(f, rec.data())) continue;
        bool isNull = false;
        std::int64_t offset = 0;
        fields->GetRecordField(f, rec.data(), isNull, &offset);
        // The content must lie inside this record's part of the stream.
        if (offset < start + recLen || offset > start + len - 4) {
          r = DBIERR_INVALIDPARAM;
          break;
        }
        std::int64_t n = nxGetCardinal(base + offset);
        if (offset + 4 + n > start + len) {
          r = DBIERR_INVALIDPARAM;
          break;
        }
        if (n == 0) {
          fields->SetRecordFieldNull(f, rec.data(), true);
          continue;
        }
        try {
          std::int64_t blobNr = 0;
          wrote = true;
          stcTable->BlobEngine()->AddBlobWith(Trans(), blobNr, static_cast<std::uint32_t>(n), base + offset + 4);
          fields->SetRecordField(f, rec.data(), &blobNr);
        } catch (const std::exception& e) {
          r = asoConvertException(e);
        }
      }
      if (r != 0) break;
      if ((sbcInsertOptions & ioSetDefault) && sbcDefaultValueHandler)
        sbcDefaultValueHandler->SetDefaultValuesInsert(rec.data());
      const std::int32_t autoField = stcTable->AutoIncField();
      if ((sbcInsertOptions & ioSetAutoInc) && autoField >= 0 && stcTable->AutoIncEngine()) {
        bool isNull = false;
        std::uint32_t v = 0;
        fields->GetRecordField(autoField, rec.data(), isNull, &v);
        if (isNull || v == 0) {
          v = stcTable->AutoIncEngine()->NextAutoIncValue(Trans());
          fields->SetRecordField(autoField, rec.data(), &v);
        }
      }
      std::int64_t ref = 0;
      r = stcInsertNoMove(rec.data(), ref, wrote);
      pos = start + len;
      if ((count - i) % 100 == 0) nxCheckThreadTimeout();
    }
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  run.End();
  if (contentLocked) sbcEndContentLock();
  if (started) {
    stcEndTransaction(true, r);
  } else if (r != 0 && wrote && ActiveTrans()) {
    // Records of the batch are in the caller's transaction already: it cannot commit.
    ActiveTrans()->MarkCorrupted();
  }
  stcUnlockSelf(selfNew);
  return r;
}

// ---- Modifying --------------------------------------------------------------------------------------------

TnxErrorCode TnxServerTableCursor::sbcRecordModify(std::uint8_t* aData, bool aReleaseLock) {
  return stcModifyRecord(-1, aData, aReleaseLock);
}

TnxErrorCode TnxServerTableCursor::sacRecordModifyAt(std::int64_t aRefNr, std::uint8_t* aData) {
  if (!stcSeesEveryRecord() || aRefNr < 0) return TnxSqlAbstractCursor::sacRecordModifyAt(aRefNr, aData);
  return stcModifyRecord(aRefNr, aData, true);
}

TnxErrorCode TnxServerTableCursor::sacRecordModifyAtFrom(std::int64_t aRefNr, std::uint8_t* aData,
                                                          const std::uint8_t* aOld) {
  if (!aOld || !stcSeesEveryRecord() || aRefNr < 0) return sacRecordModifyAt(aRefNr, aData);
  return stcModifyRecord(aRefNr, aData, true, aOld);
}

TnxErrorCode TnxServerTableCursor::sacRecordChangeAt(std::int64_t aRefNr, std::uint8_t* aData, std::uint8_t* aOld,
                                                      std::size_t aLength, const std::function<void()>& aChange) {
  if (!stcSeesEveryRecord() || aRefNr < 0)
    return TnxSqlAbstractCursor::sacRecordChangeAt(aRefNr, aData, aOld, aLength, aChange);
  if (sbcIsWriteOnly) return DBIERR_NOCURRREC;
  // As a read for change leaves it: on the record, to be placed by number at the next move.
  TnxErrorCode r = stcIndexPath->SetToRecord(nullptr, aRefNr);
  if (r != 0) return r;
  return stcModifyRecord(aRefNr, aData, true, nullptr, &aChange);
}

bool TnxServerTableCursor::stcSeesEveryRecord() const {
  return !FilterOn() && !KeyFilterOn() && !stcRangeStart.riValid && !stcRangeEnd.riValid;
}

TnxErrorCode TnxServerTableCursor::sacRecordGetForChange(std::int64_t aRefNr, std::uint8_t* aData) {
  if (!stcSeesEveryRecord()) return TnxSqlAbstractCursor::sacRecordGetForChange(aRefNr, aData);
  if (sbcIsWriteOnly) return DBIERR_NOCURRREC;
  // The path is left on the record without walking the index to it: the next move places it.
  TnxErrorCode r = stcIndexPath->SetToRecord(nullptr, aRefNr);
  if (r != 0) return r;
  bool lockNew = false;
  r = stcLockRecord(aRefNr, false, DBIERR_LOCKED, lockNew);
  if (r != 0) return r;
  r = sbcBeginContentLock(false, false);
  if (r == 0) {
    try {
      std::uint8_t* buf = aData ? aData : sbcRecordBuffer.data();
      stcTable->RecordEngine()->ReadRecord(Trans(), aRefNr, buf);
      stcNotifyRecord(eaRecordGet, false, TnxEngineActionArgs::Insert(nxltWriteLock, buf, aRefNr));
    } catch (const std::exception& e) {
      r = asoConvertException(e);
    }
    sbcEndContentLock();
  }
  if (r != 0 && lockNew) stcUnlockRecord(aRefNr, nullptr);
  return r;
}

// aByNumber < 0 changes the current record; else that record, which the cursor sees whatever its
// position (no filter, key filter or range), without placing the index path on it first.
TnxErrorCode TnxServerTableCursor::stcModifyRecord(std::int64_t aByNumber, std::uint8_t* aData, bool aReleaseLock,
                                                   const std::uint8_t* aOld, const std::function<void()>* aChange) {
  const bool byNumber = aByNumber >= 0;
  if (aChange && (!byNumber || !aReleaseLock || aOld)) return DBIERR_INVALIDPARAM;
  if (sbcIsWriteOnly) return DBIERR_NOCURRREC;
  if (sbcIsReadOnly) return sbcReadOnlyError();
  TnxErrorCode r = sbcCheckTransactionState();
  if (r != 0) return r;
  try {
    // A change made here gets its defaults once it is made.
    if (sbcDefaultValueHandler && !aChange) sbcDefaultValueHandler->SetDefaultValuesModify(aData);
    if (!aReleaseLock) {
      int pos = 0;
      TnxErrorCode b = stcRecordRangePosition(aData, pos);
      if (b == 1 || (b == 0 && pos != 0)) return sbcLockFailureError(DBIERR_RECLOCKFAILED);
      if (b != 0) return b;
      if (!RecordPassesFilter(aData) || !stcRecordMatchesKeyFilter(aData, stcIndexPath->RefNr))
        return sbcLockFailureError(DBIERR_RECLOCKFAILED);
    }
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
  if (!byNumber) {
    r = stcIndexPath->CheckCurrentState();
    if (r != 0) return r;
  }
  const std::int64_t ref = byNumber ? aByNumber : stcIndexPath->RefNr;
  bool lockNew = false, lockImplied = false;
  // A caller that hands the record over read it under this cursor's record lock and still holds
  // it: asking again would only be granted as existing, through the table's lock gate.
  // The lock of a change made here is the read's, and refused as a read for change refuses it.
  // Only a change that lets the lock go at its end may take it without an entry.
  const TnxErrorCode refused = aChange ? DBIERR_LOCKED : DBIERR_RECLOCKFAILED;
  if (aOld && byNumber)
    r = 0;
  else if (aReleaseLock)
    r = stcLockRecordForChange(ref, refused, lockNew, lockImplied);
  else
    r = stcLockRecord(ref, false, refused, lockNew);
  if (r != 0) return r;
  bool started = false;
  bool contentLocked = false;
  bool written = false;
  // For a change made here: whether the record was read, and what its change threw.
  bool read = false;
  std::exception_ptr thrown;
  bool committed = false;
  bool rolledBack = false;
  // The path as it stood, for a change that fails or leaves the cursor's view (a copy made and
  // freed for every record cost a modification as much as it had cost a deletion).
  TnxBaseIndexPath* saved = nullptr;
  TSavedPath savedPath;
  std::vector<std::uint8_t>& old = sbcRecordBuffer;
  bool oldFromWrite = false;
  r = stcChooseTransaction(true, started);
  try {
    if (r == 0 && aOld && byNumber) {
      // The caller read the record under the lock it still holds and vouches that it is unchanged.
      r = sbcBeginContentLock(true, false);
      contentLocked = r == 0;
      if (r == 0) std::memcpy(old.data(), aOld, static_cast<std::size_t>(FieldsDescriptor()->RecordLength()));
    } else if (r == 0 && aChange) {
      r = sbcBeginContentLock(true, false);
      contentLocked = r == 0;
      if (r == 0) {
        // The record engine refuses a record deleted since (8708).
        stcTable->RecordEngine()->ReadRecord(Trans(), ref, aData);
        read = true;
        // From here on the lock is the read's, as a read for change leaves it: kept when the
        // change fails, let go with the change's transaction when it is written.
        lockNew = false;
        stcNotifyRecord(eaRecordGet, false, TnxEngineActionArgs::Insert(nxltWriteLock, aData, ref));
        std::memcpy(old.data(), aData, static_cast<std::size_t>(FieldsDescriptor()->RecordLength()));
        try {
          (*aChange)();
        } catch (...) {
          thrown = std::current_exception();
          r = DBIERR_NOTSUPPORTED;
        }
        if (r == 0 && sbcDefaultValueHandler) sbcDefaultValueHandler->SetDefaultValuesModify(aData);
      }
    } else if (r == 0 && byNumber && aData != old.data() && stcOldFromWrite()) {
      // The record as it stands is needed only from the write on: the write hands it over, and a
      // record deleted since is refused there (8708) as the read refuses it.
      r = sbcBeginContentLock(true, false);
      contentLocked = r == 0;
      oldFromWrite = r == 0;
    } else if (r == 0) {
      r = stcReadCurrentForChange(ref, old.data(), contentLocked, byNumber);
    }
    if (r == 0 && stcTable->RecRevField() >= 0) r = stcTable->sbtCheckRecRev(old.data(), aData);
    if (r == 0) r = stcNotifyRecord(eaRecordModify, true, TnxEngineActionArgs::Modify(aData, old.data(), aReleaseLock, ref));
    if (r == 0) r = stcBlobHandler->BeforeModify(Trans(), aData);
    if (r == 0) {
      stcTable->RecordEngine()->UpdateRecord(Trans(), ref, aData, oldFromWrite ? old.data() : nullptr);
      written = true;
      if (sbcValidationsHandler) sbcValidationsHandler->ValidateRecord(old.data(), aData);
      // By number the path is placed afresh on success and needs no copy to go back to.
      if (!byNumber) saved = stcSavePathFor(savedPath);
      if (stcTable->IndicesEngine() && !KeysFollowNumberOnly(stcTable->IndicesEngine()))
        r = stcTable->IndicesEngine()->UpdateKeys(Trans(), old.data(), aData, ref, ref,
                                                  byNumber ? nullptr : stcIndexPath.get());
      if (r == 0) r = stcFulltextUpdate(old.data(), ref, aData, ref);
      if (r == 0) written = false;
    }
    // The cursor is left on the changed record, as sacSetRefNr leaves it (a key that cannot be
    // built leaves the path without one, to be placed by number).
    if (r == 0 && byNumber) (void)stcIndexPath->SetToRecord(aData, ref);
    if (r == 0) {
      bool left = false;
      if (stcIndexEngine && !byNumber) {
        if (!stcIndexPath->IsOnKey()) stcIndexPath->SetToRecord(aData, ref);
        if (stcIndexPath->KeyValid && stcKeyRangePosition(stcIndexPath->Key) != 0) left = true;
        if (KeyFilterOn() && (!stcIndexPath->KeyValid || !sbcKeyFilter->MatchesBuffer(stcIndexPath->Key))) left = true;
      }
      if (!RecordPassesFilter(aData)) left = true;
      if (left) {
        stcIndexPath->Assign(*saved);
        stcIndexPath->SetToDeleted();
      }
      if (!aReleaseLock) {
        bool again = false;
        if (!stcIndexPath->IsOnKey()) r = sbcLockFailureError(DBIERR_RECLOCKFAILED);
        else r = stcLockRecord(ref, true, DBIERR_RECLOCKFAILED, again);
        if (r != 0 && ActiveTrans()) ActiveTrans()->MarkCorrupted();
      }
      if (r == 0) {
        r = stcNotifyRecord(eaRecordModify, false, TnxEngineActionArgs::Modify(aData, old.data(), aReleaseLock, ref));
        if (r == 0) r = stcBlobHandler->AfterModify(Trans(), old.data(), aData);
        if (r != 0 && ActiveTrans()) ActiveTrans()->MarkCorrupted();
      }
      if (r == 0 && started) {
        r = sbcTransContext->stcTransactionCommit();
        committed = r == 0;
      }
    }
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  if (contentLocked) sbcEndContentLock();
  if (r != 0) {
    if (written && !started) {
      try {
        stcTable->RecordEngine()->UpdateRecord(Trans(), ref, old.data(), nullptr);
      } catch (...) {
        if (ActiveTrans()) ActiveTrans()->MarkCorrupted();
      }
    }
    if (started && !committed && ActiveTrans()) {
      try {
        sbcTransContext->stcTransactionRollback();
      } catch (...) {
      }
      rolledBack = true;
    }
    if (saved) stcIndexPath->Assign(*saved);
  }
  if (lockImplied) {
    // A lock without an entry: nothing to let go.
  } else if (aChange && !read) {
    // Nothing was read, so nothing changed: a new lock goes as a failed read for change lets it go.
    if (lockNew) stcUnlockRecord(ref, nullptr);
  } else if (lockNew || (r == 0 && aReleaseLock)) {
    bool noTrans = !contentLocked || rolledBack || (started && committed && !ActiveTrans());
    stcUnlockRecord(ref, noTrans ? nullptr : Trans());
  }
  if (thrown) std::rethrow_exception(thrown);
  return r;
}

// The first step of a change to the current record, in the change's transaction: the content lock,
// then the position checked again under it and the record read into aOld; a record that the key
// filter or the filter no longer sees is no current record.
TnxErrorCode TnxServerTableCursor::stcReadCurrentForChange(std::int64_t aRef, std::uint8_t* aOld,
                                                           bool& aContentLocked, bool aByNumber, TnxBlockHold* aLeaf,
                                                           TnxBlockHold* aBlock) {
  TnxErrorCode r = sbcBeginContentLock(true, false);
  aContentLocked = r == 0;
  if (r != 0) return r;
  auto read = [&] {
    if (aBlock)
      stcTable->RecordEngine()->ReadRecordHolding(Trans(), aRef, aOld, *aBlock);
    else
      stcTable->RecordEngine()->ReadRecord(Trans(), aRef, aOld);
  };
  if (aByNumber) {
    // The record engine refuses a record deleted since (8708).
    read();
    return 0;
  }
  if (stcIndexEngine) {
    if (aLeaf)
      stcIndexEngine->ValidateIndexPathLending(Trans(), stcIndexPath.get(), *aLeaf);
    else
      stcIndexEngine->ValidateIndexPath(Trans(), stcIndexPath.get());
  }
  r = stcIndexPath->CheckCurrentState();
  if (r != 0) return r;
  if (KeyFilterOn() && (!stcIndexPath->KeyValid || !sbcKeyFilter->MatchesBuffer(stcIndexPath->Key)))
    return DBIERR_NOCURRREC;
  read();
  return RecordPassesFilter(aOld) ? 0 : DBIERR_NOCURRREC;
}

// ---- Deleting ------------------------------------------------------------------------------------------

TnxErrorCode TnxServerTableCursor::sbcRecordDelete(std::uint8_t* aData) {
  (void)aData;
  return stcDeleteRecord(-1);
}

// The header blocks of the table's indices are fetched once for the run, not once per key. Only
// where every change of the run stays in the transaction level the run began in: no record
// operation starts a level of its own (which could roll back under the kept blocks), and no
// referential action changes other tables along the way.
void TnxServerTableCursor::sacChangeRun(bool aBegin) {
  if (!aBegin) {
    stcChangeRun.reset();
    return;
  }
  if (stcChangeRun || stcRefIntEngine || !stcTable->IndicesEngine()) return;
  TnxServerTransaction* t = ActiveTrans();
  if (!t || sbcUseNestedTransaction || t->stForceNested >= 1 || stcBlobHandler->NeedNested()) return;
  stcChangeRun = std::make_unique<TnxSharedIndexHeaders>(stcTable->IndicesEngine(), t);
}

TnxErrorCode TnxServerTableCursor::sacRecordDeleteAt(std::int64_t aRefNr) {
  if (!stcSeesEveryRecord() || aRefNr < 0) return TnxSqlAbstractCursor::sacRecordDeleteAt(aRefNr);
  return stcDeleteRecord(aRefNr);
}

bool TnxServerTableCursor::stcOldFromWrite() const {
  // The BLOB handlers of this cursor and the referential actions before a change look at the new
  // record alone; the record revision is checked against the old one, and extenders are handed it.
  return stcTable->RecRevField() < 0 && !ExtendersWant(eaRecordModify);
}

bool TnxServerTableCursor::stcDeletesAsRun() const {
  if (!stcChangeRun || !stcSeesEveryRecord() || sbcIsWriteOnly || sbcIsReadOnly) return false;
  if (stcRefIntEngine || stcFulltextEngine || ExtendersWant(eaRecordDelete)) return false;
  // A table with BLOB fields frees a deleted record's BLOBs after the run (see sacRecordDeleteRun).
  if (!dynamic_cast<const TnxNullBlobHandler*>(stcBlobHandler.get()) &&
      !dynamic_cast<const TnxPassthroughBlobHandler*>(stcBlobHandler.get()))
    return false;
  const TnxServerTransaction* t = ActiveTrans();
  return t && !sbcUseNestedTransaction && t->stForceNested < 1;
}

// What stcDeleteRecord does for each record by number, with what the records share done once:
// the transaction's state checked, the content lock taken, the header and each block fetched for
// the run (by the record engine), the index path placed after the last record. Each record is
// still locked for the change and checked to be there. Its keys are built as it goes and removed
// index by index for a batch of records (a B*-tree takes a batch's keys as one stretch, see
// RemoveKeys; key by key, record by record, the lookups of each removal were half of a DELETE of
// many rows). Nothing reads the indices or the records between a record's removal and its keys'
// (the content lock is held, no referential action, full text or extender is told), and a key
// that cannot be removed leaves the transaction only to be rolled back, as it did record by
// record; the keys of the records deleted before a refused lock go before the refusal returns.
TnxErrorCode TnxServerTableCursor::sacRecordDeleteRun(const std::int64_t* aRefNrs, std::size_t aCount,
                                                      std::int32_t& aDeleted) {
  if (aCount == 0) return 0;
  if (!stcDeletesAsRun()) return TnxSqlAbstractCursor::sacRecordDeleteRun(aRefNrs, aCount, aDeleted);
  TnxErrorCode r = sbcCheckTransactionState();
  if (r != 0) return r;
  r = sbcBeginContentLock(true, false);
  if (r != 0) return r;
  TnxBaseTransaction* trans = Trans();
  TnxBaseIndicesEngine* indices = stcTable->IndicesEngine();
  // The path's key is built from the record when the cursor is on an index of record values.
  TnxBaseKeyEngine* pathKey = stcIndexEngine ? KeyEngine() : nullptr;
  const bool keepRecord = pathKey && &pathKey->ClassType() != &TnxRefKeyEngine::StaticClass();
  const std::size_t length = static_cast<std::size_t>(FieldsDescriptor()->RecordLength());
  TnxTableLockContainer* locks = stcTable->Locks();
  std::int64_t last = 0;
  // The keys of the records deleted since the last batch went, per index.
  struct TKeyBatch {
    TnxBaseIndexEngine* Engine;
    TnxStaticKeyBstarTreeIndexEngine* Tree;
    std::size_t Length;
    std::vector<std::uint8_t> Keys;  // room for a whole batch
    std::vector<std::int64_t> Refs;
    std::size_t Count = 0;
  };
  std::vector<TKeyBatch> batches;
  // The records of the run whose BLOB fields name BLOBs, copied as they went: their BLOBs are
  // freed once the run is over, as a single deletion frees them once the record is gone. The
  // record engine holds its blocks through the run, so nothing else writes to the table's files
  // inside it. Most records of a run (a selection's ticks with empty notes) hold none.
  auto* blobs = dynamic_cast<TnxPassthroughBlobHandler*>(stcBlobHandler.get());
  std::vector<std::uint8_t> withBlobs;
  const std::int32_t indexCount = indices ? indices->IndexCount() : 0;
  // A batch's room is made once for the call: up to 256 records, fewer for a shorter run, and
  // no more than about a MiB of keys where the keys are long.
  std::size_t keyBytes = 0;
  for (std::int32_t x = 0; x < indexCount; ++x)
    keyBytes += std::max<std::size_t>(indices->Index(x)->KeyEngine()->KeyLength(), 8);
  const std::size_t room =
      std::max<std::size_t>(1, std::min<std::size_t>({256, aCount, (std::size_t(1) << 20) / std::max<std::size_t>(keyBytes, 1)}));
  batches.reserve(static_cast<std::size_t>(indexCount));
  for (std::int32_t x = 0; x < indexCount; ++x) {
    TnxBaseIndexEngine* e = indices->Index(x);
    TKeyBatch b{e, dynamic_cast<TnxStaticKeyBstarTreeIndexEngine*>(e),
                std::max<std::size_t>(e->KeyEngine()->KeyLength(), 8), {}, {}, 0};
    b.Keys.resize(b.Length * room);
    b.Refs.resize(room);
    batches.push_back(std::move(b));
  }
  std::size_t gathered = 0;
  auto removeKeys = [&]() -> TnxErrorCode {
    gathered = 0;
    for (TKeyBatch& b : batches) {
      const std::size_t n = b.Count;
      b.Count = 0;
      std::size_t done = 0;
      try {
        if (b.Tree) {
          done = b.Tree->RemoveKeys(trans, b.Keys.data(), b.Length, b.Refs.data(), n);
        } else {
          while (done < n && b.Engine->DeleteKey(trans, b.Keys.data() + done * b.Length, nullptr, b.Refs[done])) ++done;
        }
      } catch (...) {
        trans->MarkCorrupted();
        throw;
      }
      if (done < n) {
        trans->MarkCorrupted();
        return b.Engine->GetKeyError(etDelete, b.Keys.data() + done * b.Length, b.Refs[done]);
      }
    }
    return 0;
  };
  try {
    // A key that could not be built: the transaction is left to be rolled back, nothing more.
    bool broken = false;
    r = stcTable->RecordEngine()->DeleteRecordRun(
        trans, aRefNrs, aCount, [&](std::int64_t aRef, const std::uint8_t* aRecord) -> TnxErrorCode {
          // Once the first change has bound the table's records to the transaction, every
          // further lock is implied: asked without a call.
          bool lockNew = false, lockImplied = !locks || locks->ChangeLockImplied(trans);
          TnxErrorCode c = lockImplied ? 0 : stcLockRecordForChange(aRef, DBIERR_LOCKED, lockNew, lockImplied);
          if (c != 0) return c;
          if (!aRecord) {
            // Deleted since it was collected: nothing changed, so a new lock goes as it came.
            if (lockNew) stcUnlockRecord(aRef, nullptr);
            return 0;
          }
          if (keepRecord) std::memcpy(sbcRecordBuffer.data(), aRecord, length);
          for (TKeyBatch& b : batches) {
            const TnxErrorCode k =
                b.Engine->KeyEngine()->BuildKey(aRecord, b.Keys.data() + b.Count * b.Length, false, aRef);
            if (k == 1) continue;
            if (k != 0) {
              broken = true;
              trans->MarkCorrupted();
              if (lockNew) stcUnlockRecord(aRef, trans);
              return k;
            }
            b.Refs[b.Count++] = aRef;
          }
          if (++gathered == room) {
            c = removeKeys();
            if (c != 0) {
              broken = true;
              if (lockNew) stcUnlockRecord(aRef, trans);
              return c;
            }
          }
          if (blobs && blobs->HoldsBlobs(aRecord)) withBlobs.insert(withBlobs.end(), aRecord, aRecord + length);
          // The record goes as soon as this returns; its lock passes to the transaction.
          if (!lockImplied) stcUnlockRecord(aRef, trans);
          last = aRef;
          ++aDeleted;
          return 0;
        });
    if (!broken && gathered > 0) {
      const TnxErrorCode k = removeKeys();
      if (k != 0) r = k;
    }
    // Also after a refused lock: the records deleted before it are gone with their BLOBs. A
    // BLOB that cannot be freed leaves the transaction to be rolled back (AfterDelete marks it).
    for (std::size_t at = 0; !broken && at < withBlobs.size(); at += length) {
      const TnxErrorCode b = stcBlobHandler->AfterDelete(trans, withBlobs.data() + at);
      if (b != 0) {
        if (r == 0) r = b;
        break;
      }
    }
  } catch (const std::exception& e) {
    r = asoConvertException(e);
    if (ActiveTrans()) ActiveTrans()->MarkCorrupted();
  }
  sbcEndContentLock();
  if (last != 0) {
    // As a single deletion by number leaves it: on the place of the last record deleted.
    (void)stcIndexPath->SetToRecord(sbcRecordBuffer.data(), last);
    stcIndexPath->SetToDeleted();
  }
  return r;
}

// The table emptied whole: the record engine frees every slot in one pass over its blocks and
// every index gives its nodes back to the file (DeleteAllKeys), where a deletion record by record
// removed each record's key from each index. Taken only where a deletion of every record would
// do nothing else: no referential action, full text, extender or BLOB to free, no filter or range
// of the cursor, no transaction level of its own, and the table's lock container free of every
// entry and bound to this transaction (no cursor holds a lock on it, nobody else can take one
// until the transaction ends). The blocks change in the transaction as the deletions' would, so
// a rollback or a crash before the commit brings every record back.
TnxErrorCode TnxServerTableCursor::sacRecordDeleteAll(std::int32_t& aDeleted, bool& aDone) {
  aDone = false;
  if (stcChangeRun || !stcSeesEveryRecord() || sbcIsWriteOnly || sbcIsReadOnly) return 0;
  if (stcRefIntEngine || stcFulltextEngine || ExtendersWant(eaRecordDelete)) return 0;
  auto* blobs = dynamic_cast<TnxPassthroughBlobHandler*>(stcBlobHandler.get());
  if (!blobs && !dynamic_cast<const TnxNullBlobHandler*>(stcBlobHandler.get())) return 0;
  const TnxServerTransaction* t = ActiveTrans();
  if (!t || sbcUseNestedTransaction || t->stForceNested >= 1) return 0;
  TnxErrorCode r = sbcCheckTransactionState();
  if (r != 0) return r;
  r = sbcBeginContentLock(true, false);
  if (r != 0) return r;
  TnxBaseTransaction* trans = Trans();
  TnxBaseRecordEngine* records = stcTable->RecordEngine();
  TnxTableLockContainer* locks = stcTable->Locks();
  bool changing = false;
  try {
    std::int64_t first = 0;
    records->ReadNextRecord(trans, 0, first, sbcRecordBuffer.data());
    // No record, no key: nothing to change (and no block of the table taken for change).
    if (first == 0) aDone = true;
    bool whole = first != 0;
    if (whole && locks && !locks->ChangeLockImplied(trans)) {
      // The first record's lock, passed to the transaction as its deletion would pass it, binds
      // the table to the transaction; the container then tells whether any entry is left.
      bool lockNew = false, implied = false;
      r = stcLockRecordForChange(first, DBIERR_LOCKED, lockNew, implied);
      if (r == 0 && lockNew) stcUnlockRecord(first, trans);
      whole = r == 0 && locks->ChangeLockImplied(trans);
    }
    if (r == 0 && whole && blobs) {
      // A record naming a BLOB needs it freed with it: such a table is emptied record by record.
      std::int64_t ref = 0;
      std::uint8_t* data = sbcRecordBuffer.data();
      records->Iterate(
          trans, ref, &data,
          [&](void*, std::int64_t, std::uint8_t* aRecord) -> TnxRecordIteratorResult {
            if (!blobs->HoldsBlobs(aRecord)) return rirContinue;
            whole = false;
            return rirStop;
          },
          nullptr, nullptr);
    }
    std::uint32_t count = 0;
    if (r == 0 && whole) {
      changing = true;
      if (records->ClearRecords(trans, count)) {
        if (TnxBaseIndicesEngine* indices = stcTable->IndicesEngine())
          for (std::int32_t i = 0; i < indices->IndexCount(); ++i) indices->Index(i)->DeleteAllKeys(trans);
        aDeleted += static_cast<std::int32_t>(count);
        aDone = true;
        stcIndexPath->SetToBof();
      }
    }
  } catch (const std::exception& e) {
    r = asoConvertException(e);
    if (changing && ActiveTrans()) ActiveTrans()->MarkCorrupted();
  }
  sbcEndContentLock();
  return r;
}

// aByNumber as for stcModifyRecord.
TnxErrorCode TnxServerTableCursor::stcDeleteRecord(std::int64_t aByNumber) {
  const bool byNumber = aByNumber >= 0;
  if (sbcIsWriteOnly) return DBIERR_NOCURRREC;
  if (sbcIsReadOnly) return sbcReadOnlyError();
  TnxErrorCode r = sbcCheckTransactionState();
  if (r != 0) return r;
  if (!byNumber) {
    r = stcIndexPath->CheckCurrentState();
    if (r != 0) return r;
  }
  const std::int64_t ref = byNumber ? aByNumber : stcIndexPath->RefNr;
  bool lockNew = false, lockImplied = false;
  r = stcLockRecordForChange(ref, DBIERR_LOCKED, lockNew, lockImplied);
  if (r != 0) return r;
  bool started = false;
  bool contentLocked = false;
  bool committed = false;
  bool rolledBack = false;
  // Whether the keys or the record may have begun to change: a failure before (a record deleted
  // since, refused by the read) leaves the transaction as it was.
  bool changing = false;
  // The path as it stood, for a failed deletion (a copy made and freed for every record was a
  // twentieth of a deletion).
  TnxBaseIndexPath* saved = nullptr;
  TSavedPath savedPath;
  std::vector<std::uint8_t>& old = sbcRecordBuffer;
  r = stcChooseTransaction(false, started);
  try {
    // The path's leaf, held from the validation to the removal of the path's own key, and the
    // record's block, held from the read to the record's removal: each taken by its removal
    // instead of being fetched once more. Only where nothing runs in between that could change
    // them (no referential action, no extender told of the deletion, no full-text index); the
    // holds go before the rest of the change, and before a commit or rollback.
    const bool hold = !stcRefIntEngine && !stcFulltextEngine && !ExtendersWant(eaRecordDelete);
    struct THolds {
      TnxBaseIndexEngine* Engine;
      TnxBaseIndexPath* Path;
      TnxBlockHold Leaf;
      TnxBlockHold Block;
      void EndLoan() {
        if (Engine) Engine->EndNodeLoan(Path);
        Engine = nullptr;
        Leaf.Release();
      }
      ~THolds() {
        EndLoan();
        Block.Release();
      }
    } holds{hold && !byNumber ? stcIndexEngine : nullptr, stcIndexPath.get(), {}, {}};
    if (r == 0)
      r = stcReadCurrentForChange(ref, old.data(), contentLocked, byNumber, holds.Engine ? &holds.Leaf : nullptr,
                                  hold ? &holds.Block : nullptr);
    if (r != 0) {
      holds.EndLoan();
      holds.Block.Release();
    }
    if (r == 0) r = stcNotifyRecord(eaRecordDelete, true, TnxEngineActionArgs::Delete(old.data(), ref));
    if (r == 0) {
      changing = true;
      if (byNumber) (void)stcIndexPath->SetToRecord(old.data(), ref);
      else saved = stcSavePathFor(savedPath);
      if (stcTable->IndicesEngine())
        r = stcTable->IndicesEngine()->DeleteKeys(Trans(), old.data(), ref, byNumber ? nullptr : stcIndexPath.get());
      holds.EndLoan();
      if (r != 0) holds.Block.Release();
      if (r == 0) {
        r = stcFulltextUpdate(old.data(), ref, nullptr, 0);
        if (r != 0 && ActiveTrans()) ActiveTrans()->MarkCorrupted();
      }
      if (r == 0) {
        stcTable->RecordEngine()->DeleteRecordHeld(Trans(), ref, holds.Block);
        holds.Block.Release();
        if (!stcIndexEngine) stcIndexPath->SetToDeleted();
        else if (stcIndexPath->IsOnKey()) stcIndexPath->SetToDeleted();
        r = stcNotifyRecord(eaRecordDelete, false, TnxEngineActionArgs::Delete(old.data(), ref));
        if (r == 0) r = stcBlobHandler->AfterDelete(Trans(), old.data());
        if (r != 0 && ActiveTrans()) ActiveTrans()->MarkCorrupted();
      }
    }
    holds.EndLoan();
    holds.Block.Release();
    if (r == 0 && started) {
      r = sbcTransContext->stcTransactionCommit();
      committed = r == 0;
    }
  } catch (const std::exception& e) {
    r = asoConvertException(e);
    if (ActiveTrans() && !started && changing) ActiveTrans()->MarkCorrupted();
  }
  if (contentLocked) sbcEndContentLock();
  if (r != 0) {
    if (started && !committed && ActiveTrans()) {
      try {
        sbcTransContext->stcTransactionRollback();
      } catch (...) {
      }
      rolledBack = true;
    }
    if (saved) stcIndexPath->Assign(*saved);
  }
  if (!lockImplied && (lockNew || r == 0)) {
    bool noTrans = !contentLocked || rolledBack || (started && committed && !ActiveTrans());
    stcUnlockRecord(ref, noTrans ? nullptr : Trans());
  }
  return r;
}

TnxErrorCode TnxServerTableCursor::sbcDeleteRecords() {
  if (sbcIsWriteOnly) return 0;
  if (sbcIsReadOnly) return sbcReadOnlyError();
  TnxErrorCode r = sbcCheckTransactionState();
  if (r != 0) return r;
  bool started = false;
  bool contentLocked = false;
  r = stcChooseTransaction(false, started);
  std::vector<std::uint8_t> rec(sbcRecordBuffer.size());
  try {
    if (r == 0) {
      r = sbcBeginContentLock(true, false);
      contentLocked = r == 0;
    }
    if (r == 0) {
      stcIndexPath->SetToBof();
      sbcDisableFilterTimeout();
      std::uint32_t n = 0;
      try {
        while (r == 0) {
          r = stcMove(true, nxltNoLock, rec.data());
          if (r != 0) break;
          if (n++ % 500 == 0) nxCheckThreadTimeout();
          const std::int64_t ref = stcIndexPath->RefNr;
          bool lockNew = false;
          r = stcLockRecord(ref, false, DBIERR_LOCKED, lockNew);
          if (r != 0) break;
          r = stcNotifyRecord(eaRecordDelete, true, TnxEngineActionArgs::Delete(rec.data(), ref));
          if (r == 0 && stcTable->IndicesEngine())
            r = stcTable->IndicesEngine()->DeleteKeys(Trans(), rec.data(), ref, stcIndexPath.get());
          if (r == 0) r = stcFulltextUpdate(rec.data(), ref, nullptr, 0);
          if (r == 0) {
            // In record order the next reference is fixed before the record goes: a variable
            // record engine gives its emptied block back.
            std::int64_t next = 0;
            if (!stcIndexEngine) {
              std::vector<std::uint8_t> tmp(rec.size());
              stcTable->RecordEngine()->ReadNextRecord(Trans(), ref, next, tmp.data());
            }
            stcTable->RecordEngine()->DeleteRecord(Trans(), ref);
            if (!stcIndexEngine) {
              if (next == 0) {
                stcIndexPath->SetToEof();
              } else {
                stcIndexPath->SetToRecord(nullptr, next);
                stcIndexPath->SetToCrackBefore();
              }
            } else if (stcIndexPath->IsOnKey()) {
              stcIndexPath->SetToDeleted();
            }
            r = stcNotifyRecord(eaRecordDelete, false, TnxEngineActionArgs::Delete(rec.data(), ref));
            if (r == 0) r = stcBlobHandler->AfterDelete(Trans(), rec.data());
            if (r != 0 && ActiveTrans()) ActiveTrans()->MarkCorrupted();
          }
          if (lockNew) stcUnlockRecord(ref, Trans());
        }
      } catch (...) {
        sbcEnableFilterTimeout();
        throw;
      }
      sbcEnableFilterTimeout();
      if (r == DBIERR_EOF) r = 0;
    }
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  if (contentLocked) sbcEndContentLock();
  if (started) stcEndTransaction(true, r);
  else if (r != 0 && ActiveTrans()) ActiveTrans()->MarkCorrupted();
  return r;
}

// ---- Copying into another table ------------------------------------------------------------------------

TnxErrorCode TnxServerTableCursor::sbcCopyRecords(TnxAbstractCursor* aDestCursor, TnxBlobCopyMode aBlobCopyMode,
                                                  std::int32_t aMaxTransSize, bool aCheckValFields) {
  auto* dest = dynamic_cast<TnxServerTableCursor*>(aDestCursor);
  if (!dest) return DBIERR_INVALIDHNDL;
  if (dest->SessionLock() != SessionLock()) return DBIERR_NOTSAMESESSION;
  if (dest->stcTable == stcTable || dest->Root() == Root()) return DBIERR_NX_SAMETABLE;
  TnxFieldsDescriptor* fields = FieldsDescriptor();
  std::vector<std::int32_t> blobFields;
  if (!fields->HasSameFields(*dest->FieldsDescriptor(), &blobFields)) return DBIERR_NX_INCOMPATIBLECURSORS;
  std::unique_ptr<TnxBaseIndexPath> srcSaved = stcIndexPath->Duplicate();
  std::unique_ptr<TnxBaseIndexPath> dstSaved = dest->stcIndexPath->Duplicate();
  auto restore = [&] {
    stcIndexPath->Assign(*srcSaved);
    dest->stcIndexPath->Assign(*dstSaved);
  };
  if (dest->sbcIsReadOnly) {
    restore();
    return dest->sbcReadOnlyError();
  }
  TnxErrorCode r = dest->sbcCheckTransactionState();
  if (r == 0 && dest->Dictionary()->Version() == 1) r = DBIERR_TABLELEVEL;
  if (r != 0) {
    restore();
    return r;
  }
  bool selfNew = false;
  if (dest->stcShareMode != smExclusive && dest->stcTable->Locks()) {
    TnxLockResult lr = dest->stcTable->Locks()->GetRecordLock(dest->Trans(), this, dest->stcSelfRefNr, false,
                                                              &dest->sbcLockFailureReason);
    if (!nxLockGranted(lr)) {
      restore();
      return dest->sbcLockFailureError(DBIERR_FILELOCKED);
    }
    selfNew = lr == lrGrantedNew;
  }
  bool started = false;
  bool destLocked = false;
  bool srcLocked = false;
  r = dest->sbcTransContext->stcTransactionStart(false, false, false, true, false);
  if (r == 0) started = true;
  std::vector<std::uint8_t> rec(sbcRecordBuffer.size());
  try {
    if (r == 0) {
      r = dest->sbcBeginContentLock(true, false);
      destLocked = r == 0;
    }
    if (r == 0) {
      r = sbcBeginContentLock(false, false);
      srcLocked = r == 0;
    }
    if (r == 0) {
      stcIndexPath->SetToBof();
      sbcDisableFilterTimeout();
      const std::int32_t autoField = dest->stcTable->AutoIncField();
      TnxBaseAutoIncEngine* autoInc = dest->stcTable->AutoIncEngine();
      std::uint32_t maxAuto = autoField >= 0 && autoInc ? autoInc->ReadAutoIncValue(dest->Trans()) : 0;
      try {
        while (r == 0) {
          r = stcMove(true, nxltNoLock, rec.data());
          if (r != 0) break;
          if (aCheckValFields && dest->sbcValidationsHandler) dest->sbcValidationsHandler->ValidateRecord(nullptr, rec.data());
          for (std::int32_t f : blobFields) {
            if (r != 0) break;
            if (fields->IsRecordFieldNull(f, rec.data())) continue;
            bool isNull = false;
            std::int64_t nr = 0;
            fields->GetRecordField(f, rec.data(), isNull, &nr);
            std::int64_t newNr = 0;
            switch (aBlobCopyMode) {
              case nxbcmNoCopy:
                fields->SetRecordFieldNull(f, rec.data(), true);
                continue;
              case nxbcmCopyFull:
                r = dest->sbcBlobCopyPrim(this, f, nr, f, newNr, nxAllBlob);
                break;
              case nxbcmCreateLink:
                dest->stcTable->BlobEngine()->AddBlobLink(dest->Trans(), FullName(), nr, newNr);
                break;
            }
            if (r == 0) fields->SetRecordField(f, rec.data(), &newNr);
          }
          if (r != 0) break;
          r = dest->stcNotifyRecord(eaRecordInsert, true, TnxEngineActionArgs::Insert(nxltNoLock, rec.data(), 0));
          if (r != 0) break;
          if (dest->stcTable->RecRevField() >= 0) dest->stcTable->sbtInitRecRev(rec.data());
          std::int64_t ref = 0;
          dest->stcTable->RecordEngine()->AddRecord(dest->Trans(), ref, rec.data());
          if (dest->stcTable->IndicesEngine())
            r = dest->stcTable->IndicesEngine()->InsertKeys(dest->Trans(), rec.data(), ref, nullptr);
          if (r == 0) r = dest->stcFulltextUpdate(nullptr, 0, rec.data(), ref);
          if (r == 0)
            r = dest->stcNotifyRecord(eaRecordInsert, false, TnxEngineActionArgs::Insert(nxltNoLock, rec.data(), ref));
          if (r != 0) break;
          if (autoField >= 0 && !fields->IsRecordFieldNull(autoField, rec.data())) {
            bool isNull = false;
            std::uint32_t v = 0;
            dest->FieldsDescriptor()->GetRecordField(autoField, rec.data(), isNull, &v);
            maxAuto = std::max(maxAuto, v);
          }
          if (aMaxTransSize > 0 && dest->Trans()->TransLevel() &&
              dest->Trans()->BlockCount() > static_cast<std::uint32_t>(aMaxTransSize)) {
            if (autoInc) autoInc->SetAutoIncValue(dest->Trans(), maxAuto);
            dest->sbcEndContentLock();
            destLocked = false;
            r = dest->sbcTransContext->stcTransactionCommit();
            started = false;
            if (r == 0) {
              r = dest->sbcTransContext->stcTransactionStart(false, false, false, true, false);
              if (r == 0) started = true;
            }
            if (r == 0) {
              r = dest->sbcBeginContentLock(true, false);
              destLocked = r == 0;
            }
            if (r == 0 && autoInc) maxAuto = autoInc->ReadAutoIncValue(dest->Trans());
          }
        }
      } catch (...) {
        sbcEnableFilterTimeout();
        throw;
      }
      sbcEnableFilterTimeout();
      if (r == DBIERR_EOF) r = 0;
      if (r == 0 && autoInc && autoField >= 0) autoInc->SetAutoIncValue(dest->Trans(), maxAuto);
    }
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  if (srcLocked) sbcEndContentLock();
  if (destLocked) dest->sbcEndContentLock();
  if (started) {
    if (r == 0) {
      try {
        r = dest->sbcTransContext->stcTransactionCommit();
      } catch (const std::exception& e) {
        r = asoConvertException(e);
      }
    }
    if (r != 0 && dest->ActiveTrans()) {
      try {
        dest->sbcTransContext->stcTransactionRollback();
      } catch (...) {
      }
    }
  } else if (r != 0 && dest->ActiveTrans()) {
    dest->ActiveTrans()->MarkCorrupted();
  }
  if (selfNew) dest->stcTable->Locks()->ReleaseRecordLock(this, dest->stcSelfRefNr, nullptr);
  restore();
  return r;
}

// ---- Record locks and the counter -------------------------------------------------------------------------

TnxErrorCode TnxServerTableCursor::sbcRecordIsLocked(TnxLockType aLockType, TnxLockPresent& aLockPresent) {
  aLockPresent = lpNotAtAll;
  TnxErrorCode r = stcIndexPath->CheckCurrentState();
  if (r == 0 && stcTable->Locks()) aLockPresent = stcTable->Locks()->IsRecordLocked(this, stcIndexPath->RefNr);
  return r;
}

TnxErrorCode TnxServerTableCursor::sbcRecordLockRelease(bool aAllLocks) {
  if (aAllLocks) {
    if (stcTable->Locks()) stcTable->Locks()->ClearRecordLocks(this);
    return 0;
  }
  TnxErrorCode r = stcIndexPath->CheckCurrentState();
  if (r == 0) stcUnlockRecord(stcIndexPath->RefNr, nullptr);
  return r;
}

std::uint32_t TnxServerTableCursor::sbcAutoIncGet() {
  return stcTable->AutoIncEngine() ? stcTable->AutoIncEngine()->ReadAutoIncValue(Trans()) : 0;
}

TnxErrorCode TnxServerTableCursor::sbcAutoIncSet(std::uint32_t aAutoInc) {
  return stcWriteFrame([&]() -> TnxErrorCode {
    if (!stcTable->AutoIncEngine())
      return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED,
                                            "AutoIncSet is only supported for tables with autoinc engines");
    stcTable->AutoIncEngine()->SetAutoIncValue(Trans(), aAutoInc);
    return 0;
  });
}

void TnxServerTableCursor::sbcAutoIncSetDirect(std::uint32_t aAutoInc) {
  if (stcTable->AutoIncEngine()) stcTable->AutoIncEngine()->SetAutoIncValue(Trans(), aAutoInc);
}

// ---- BLOBs ----------------------------------------------------------------------------------------------

TnxErrorCode TnxServerTableCursor::sbcBlobCreate(std::int32_t aFieldNo, std::int64_t& aBlobNr) {
  return stcWriteFrame([&] { return stcBlobHandler->BlobCreate(Trans(), aFieldNo, aBlobNr); });
}

TnxErrorCode TnxServerTableCursor::sbcBlobCreateWith(std::int32_t aFieldNo, std::uint32_t aLen, const void* aBlob,
                                                     std::int64_t& aBlobNr) {
  // Where a record write gets a level of its own (outside a transaction, nested levels asked for,
  // a handler that keeps its BLOBs' state apart) so does the create. Otherwise the caller deletes
  // the BLOB when what follows is refused, and the create goes at the caller's level: a level of
  // its own copied the heap's blocks it touched and merged them back at its commit, and the
  // contents written after it went through the heap's management again.
  TnxErrorCode r = sbcCheckTransactionState();
  if (r != 0) return r;
  bool selfNew = false;
  r = stcLockSelf(selfNew);
  if (r != 0) return r;
  bool started = false;
  r = stcChooseTransaction(true, started);
  try {
    if (r == 0)
      r = sbcUnderContentLock(true, [&] { return stcBlobHandler->BlobCreateWith(Trans(), aFieldNo, aLen, aBlob, aBlobNr); });
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  if (r != 0 && !started && aBlobNr != 0) {
    // Made, but its contents refused: no level of its own takes it back.
    try {
      stcBlobHandler->BlobDelete(Trans(), aFieldNo, aBlobNr);
    } catch (...) {
      if (ActiveTrans()) ActiveTrans()->MarkCorrupted();
    }
  }
  stcEndTransaction(started, r);
  if (r != 0) aBlobNr = 0;
  stcUnlockSelf(selfNew);
  return r;
}

TnxErrorCode TnxServerTableCursor::sbcBlobCreateFile(std::int32_t aFieldNo, const std::string& aFileName,
                                                     std::int64_t& aBlobNr) {
  return stcWriteFrame([&] { return stcBlobHandler->BlobCreateFile(Trans(), aFieldNo, aFileName, aBlobNr); });
}

TnxErrorCode TnxServerTableCursor::sbcBlobCreateLink(std::int32_t aFieldNo, const std::string& aTableName,
                                                     std::int64_t aTableBlobNr, std::int64_t& aBlobNr) {
  if (sbcIsReadOnly) return sbcReadOnlyError();
  TnxErrorCode r = sbcCheckTransactionState();
  if (r != 0) return r;
  r = sbcBeginContentLock(true, false);
  if (r != 0) return r;
  try {
    r = stcBlobHandler->BlobCreateLink(Trans(), aFieldNo, aTableName, aTableBlobNr, aBlobNr);
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  sbcEndContentLock();
  return r;
}

TnxErrorCode TnxServerTableCursor::sbcBlobDelete(std::int32_t aFieldNo, std::int64_t aBlobNr) {
  return stcWriteFrame([&] { return stcBlobHandler->BlobDelete(Trans(), aFieldNo, aBlobNr); });
}

TnxErrorCode TnxServerTableCursor::sbcBlobFree(std::int32_t aFieldNo, std::int64_t aBlobNr) {
  bool deleted = false;
  TnxErrorCode r = stcWriteFrame([&] { return stcBlobHandler->BlobFree(Trans(), aFieldNo, aBlobNr, deleted); });
  if (r == 0 && deleted) r = DBIERR_BLOBMODIFIED;
  return r;
}

TnxErrorCode TnxServerTableCursor::sbcBlobTruncate(std::int32_t aFieldNo, std::int64_t aBlobNr,
                                                   std::uint32_t aLength) {
  return stcWriteFrame([&] { return stcBlobHandler->BlobTruncate(Trans(), aFieldNo, aBlobNr, aLength); });
}

TnxErrorCode TnxServerTableCursor::sbcBlobWrite(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset,
                                                std::uint32_t aLen, const void* aBlob) {
  return stcWriteFrame([&] { return stcBlobHandler->BlobWrite(Trans(), aFieldNo, aBlobNr, aOffset, aLen, aBlob); });
}

TnxErrorCode TnxServerTableCursor::sbcBlobWriteOver(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset,
                                                    std::uint32_t aLen, const void* aBlob) {
  // Outside a transaction, or for a handler that keeps its BLOBs' state apart, the write is one
  // of its own. Inside one the caller takes back what a refusal leaves: a level of the write's
  // own copied each block it touched only to take back a refusal that hardly ever comes.
  if (!ActiveTrans() || stcBlobHandler->NeedNested()) return sbcBlobWrite(aFieldNo, aBlobNr, aOffset, aLen, aBlob);
  TnxErrorCode r = sbcCheckTransactionState();
  if (r != 0) return r;
  bool selfNew = false;
  r = stcLockSelf(selfNew);
  if (r != 0) return r;
  try {
    r = sbcUnderContentLock(true, [&] { return stcBlobHandler->BlobWrite(Trans(), aFieldNo, aBlobNr, aOffset, aLen, aBlob); });
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  stcUnlockSelf(selfNew);
  return r;
}

TnxErrorCode TnxServerTableCursor::sbcBlobGetLength(std::int32_t aFieldNo, std::int64_t aBlobNr,
                                                    std::uint32_t& aLength, bool aReadOrg) {
  aLength = 0;
  return stcReadFrame([&] {
    return stcBlobHandler->BlobGetLength(Trans(), aFieldNo, aReadOrg || sbcReadOrgOverride > 0, aBlobNr, aLength);
  });
}

TnxErrorCode TnxServerTableCursor::sbcBlobRead(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset,
                                               std::uint32_t aLen, TStream& aStream, bool aReadOrg) {
  return stcReadFrame([&] {
    return stcBlobHandler->BlobRead(Trans(), aFieldNo, aReadOrg || sbcReadOrgOverride > 0, aBlobNr, aOffset, aLen,
                                    aStream);
  });
}

TnxErrorCode TnxServerTableCursor::sbcBlobReadWithLength(std::int32_t aFieldNo, std::int64_t aBlobNr,
                                                         TStream& aStream, std::uint32_t& aLength) {
  aLength = 0;
  return stcReadFrame([&] {
    return stcBlobHandler->BlobReadWithLength(Trans(), aFieldNo, sbcReadOrgOverride > 0, aBlobNr, aStream, aLength);
  });
}

TnxErrorCode TnxServerTableCursor::sbcBlobModified(std::int32_t aFieldNo, std::int64_t aBlobNr, bool& aModified) {
  aModified = false;
  return stcReadFrame([&] { return stcBlobHandler->BlobModified(Trans(), aFieldNo, aBlobNr, aModified); });
}

bool TnxServerTableCursor::sbcBlobIsLink(std::int32_t aFieldNo, std::int64_t aBlobNr, std::string& aSrcTableName,
                                         std::int64_t& aSrcTableBlobNr) {
  aSrcTableName.clear();
  return stcBlobHandler->BlobIsLink(Trans(), aFieldNo, aBlobNr, aSrcTableName, aSrcTableBlobNr);
}

TnxErrorCode TnxServerTableCursor::sbcBlobIsLink(std::int32_t aFieldNo, std::int64_t aBlobNr,
                                                 std::string& aSrcTableName, std::int64_t& aSrcTableBlobNr,
                                                 bool& aIsLink) {
  try {
    aIsLink = sbcBlobIsLink(aFieldNo, aBlobNr, aSrcTableName, aSrcTableBlobNr);
    return 0;
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

TnxErrorCode TnxServerTableCursor::sbcBlobCopyPrim(TnxBlobHandlerCursor* aSrcCursor, std::int32_t aSrcFieldNo,
                                                   std::int64_t aBlobNr, std::int32_t aDestFieldNo,
                                                   std::int64_t& aDestBlobNr, std::uint32_t aMaxLength) {
  (void)aDestFieldNo;
  auto* src = dynamic_cast<TnxServerTableCursor*>(aSrcCursor);
  if (!src) throw EnxServerEngineException(DBIERR_INVALIDHNDL, std::string("Invalid class typecast"));
  TnxBaseBlobEngine* srcEngine = src->stcTable->BlobEngine();
  TnxBaseBlobEngine* dstEngine = stcTable->BlobEngine();
  if (!srcEngine || !dstEngine) return DBIERR_NOTSUPPORTED;
  TnxBaseBlobLinkHandler* links = static_cast<TnxServerDatabase*>(src->Database())->BlobLinkHandler();
  std::string fileName;
  if (srcEngine->IsFileBlob(src->Trans(), aBlobNr, fileName)) {
    if (aMaxLength == 0) {
      dstEngine->AddBlob(Trans(), aDestBlobNr);
      return 0;
    }
    if (aMaxLength == nxAllBlob) {
      dstEngine->AddFileBlob(Trans(), fileName, aDestBlobNr);
      return 0;
    }
    throw EnxServerEngineException(DBIERR_READONLYFLD);
  }
  std::uint32_t length = 0;
  TnxErrorCode r = srcEngine->GetBlobLength(src->Trans(), aBlobNr, links ? links->LengthMethod() : TnxBlobLinkGetLength(), length);
  if (r != 0) return r;
  std::uint32_t chunk = std::min({aMaxLength, length, nxBlobChunk});
  TnxMemoryStream ms;
  ms.SetCapacity(chunk);
  dstEngine->AddBlob(Trans(), aDestBlobNr);
  std::uint32_t offset = 0;
  std::uint32_t left = aMaxLength;
  while (true) {
    ms.SetSize(0);
    ms.SetPosition(0);
    std::uint32_t want = std::min(left, chunk);
    r = srcEngine->Read(src->Trans(), aBlobNr, offset, want, links ? links->ReadMethod() : TnxBlobLinkRead(), ms);
    if (r != 0) return r;
    std::uint32_t got = static_cast<std::uint32_t>(ms.Size());
    if (got == 0) break;
    dstEngine->Write(Trans(), aDestBlobNr, offset, got, ms.Memory());
    offset += got;
    left -= got;
  }
  return 0;
}

TnxErrorCode TnxServerTableCursor::sbcBlobCopyContentPrim(TnxBlobHandlerCursor* aSrcCursor, std::int32_t aSrcFieldNo,
                                                          std::int64_t aBlobNr, std::int32_t aDestFieldNo,
                                                          std::int64_t aDestBlobNr, std::uint32_t aMaxLength) {
  (void)aSrcFieldNo;
  (void)aDestFieldNo;
  auto* src = dynamic_cast<TnxServerTableCursor*>(aSrcCursor);
  if (!src) throw EnxServerEngineException(DBIERR_INVALIDHNDL, std::string("Invalid class typecast"));
  TnxBaseBlobEngine* srcEngine = src->stcTable->BlobEngine();
  TnxBaseBlobEngine* dstEngine = stcTable->BlobEngine();
  if (!srcEngine || !dstEngine) return DBIERR_NOTSUPPORTED;
  TnxBaseBlobLinkHandler* links = static_cast<TnxServerDatabase*>(src->Database())->BlobLinkHandler();
  std::uint32_t length = 0;
  TnxErrorCode r = srcEngine->GetBlobLength(src->Trans(), aBlobNr, links ? links->LengthMethod() : TnxBlobLinkGetLength(), length);
  if (r != 0) return r;
  std::uint32_t chunk = std::max<std::uint32_t>(1, std::min({aMaxLength, length, nxBlobChunk}));
  TnxMemoryStream ms;
  ms.SetCapacity(chunk);
  std::uint32_t offset = 0;
  std::uint32_t left = aMaxLength;
  while (left > 0) {
    ms.SetSize(0);
    ms.SetPosition(0);
    r = srcEngine->Read(src->Trans(), aBlobNr, offset, std::min(left, chunk), links ? links->ReadMethod() : TnxBlobLinkRead(), ms);
    if (r != 0) return r;
    std::uint32_t got = static_cast<std::uint32_t>(ms.Size());
    if (got == 0) break;
    dstEngine->Write(Trans(), aDestBlobNr, offset, got, ms.Memory());
    offset += got;
    left -= got;
  }
  dstEngine->Truncate(Trans(), aDestBlobNr, offset);
  return 0;
}

TnxErrorCode TnxServerTableCursor::CreateResultSet(TnxDataDictionary* aDictionary,
                                                   std::unique_ptr<TnxBlobHandlerCursor>& aCursor) {
  aCursor.reset();
  return DBIERR_NOTSUPPORTED;
}

// ---- Named streams --------------------------------------------------------------------------------------

namespace {

// A result set's dictionary is not written into its file (nothing opens a result set again from
// it); whoever lists or reads the result's streams still finds the dictionary's stream, made from
// the dictionary in memory, as in any other table.
bool DictionaryInMemoryOnly(TnxServerRootTable* aRoot) {
  return aRoot->TableScope() == tsTempUnnamed && aRoot->Dictionary() != nullptr;
}

}  // namespace

TnxErrorCode TnxServerTableCursor::sbcTableStreamGetList(TStringList& aStreams, bool aInternal) {
  return stcReadFrame([&]() -> TnxErrorCode {
    TStringList list;
    TnxBaseStreamEngine* se = Root()->StreamEngine();
    TnxErrorCode r = se ? se->GetNamedStreamList(Trans(), list) : DBIERR_NOTSUPPORTED;
    if (r != 0) {
      aStreams.Clear();
      return r;
    }
    if (DictionaryInMemoryOnly(Root()) && list.IndexOf(nxDictStreamName) < 0) list.Add(nxDictStreamName);
    for (int i = list.Count() - 1; i >= 0; --i)
      if (nxCheckIdentifier(list.Strings(i), DBIERR_INVALIDNAME, false, aInternal) != 0) list.Delete(i);
    EnxBaseException::SetLastConvertedException(0, std::string());
    aStreams.Assign(list);
    return 0;
  });
}

TnxErrorCode TnxServerTableCursor::sbcTableStreamWrite(const std::string& aName, TStream& aStream, bool aInternal) {
  TnxErrorCode r = nxCheckIdentifier(aName, DBIERR_INVALIDNAME, false, aInternal);
  if (r != 0) return r;
  return stcWriteFrame([&]() -> TnxErrorCode {
    TnxBaseStreamEngine* se = Root()->StreamEngine();
    return se ? se->WriteNamedStream(Trans(), aName, aStream) : DBIERR_NOTSUPPORTED;
  });
}

TnxErrorCode TnxServerTableCursor::sbcTableStreamRead(const std::string& aName, TStream& aStream, bool aInternal) {
  TnxErrorCode r = nxCheckIdentifier(aName, DBIERR_INVALIDNAME, false, aInternal);
  if (r != 0) return r;
  return stcReadFrame([&]() -> TnxErrorCode {
    TnxBaseStreamEngine* se = Root()->StreamEngine();
    if (!se) return DBIERR_NOTSUPPORTED;
    const TnxErrorCode read = se->ReadNamedStream(Trans(), aName, aStream);
    if (read == DBIERR_NOSUCHFILE && nxSameText(aName, nxDictStreamName) && DictionaryInMemoryOnly(Root())) {
      Root()->Dictionary()->WriteToStream(aStream, nxServerVersion);
      return 0;
    }
    return read;
  });
}

TnxErrorCode TnxServerTableCursor::sbcTableStreamDelete(const std::string& aName, bool aInternal) {
  TnxErrorCode r = nxCheckIdentifier(aName, DBIERR_INVALIDNAME, false, aInternal);
  if (r != 0) return r;
  return stcWriteFrame([&]() -> TnxErrorCode {
    TnxBaseStreamEngine* se = Root()->StreamEngine();
    return se ? se->DeleteNamedStream(Trans(), aName) : DBIERR_NOTSUPPORTED;
  });
}

// ---- Table locks ------------------------------------------------------------------------------------------

TnxLockPresent TnxServerTableCursor::sbcTableIsLocked(TnxLockType aLockType) {
  if (!stcTable->Locks()) return lpNotAtAll;
  if (aLockType == nxltReadLock) return stcTable->Locks()->IsReadLocked(this);
  if (aLockType == nxltWriteLock) return stcTable->Locks()->IsWriteLocked(this);
  return lpNotAtAll;
}

TnxErrorCode TnxServerTableCursor::sbcTableLockAcquire(TnxLockType aLockType) {
  try {
    TnxLockResult lr = lrConflictUnknown;
    if (stcTable->Locks()) {
      if (aLockType == nxltReadLock)
        lr = stcTable->Locks()->GetReadLock(Trans(), this, false, &sbcLockFailureReason);
      else if (aLockType == nxltWriteLock)
        lr = stcTable->Locks()->GetWriteLock(Trans(), this, false, &sbcLockFailureReason);
    }
    if (!nxLockGranted(lr)) return sbcLockFailureError(DBIERR_FILELOCKED);
    return 0;
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

TnxErrorCode TnxServerTableCursor::sbcTableLockRelease(TnxLockType aLockType, bool aAllLocks) {
  try {
    if (!stcTable->Locks()) return 0;
    if (aAllLocks) stcTable->Locks()->ClearCursorLocks(this);
    else if (aLockType == nxltReadLock) stcTable->Locks()->ReleaseReadLock(this);
    else if (aLockType == nxltWriteLock) stcTable->Locks()->ReleaseWriteLock(this);
    return 0;
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

}  // namespace korvi
