// Transactions of the embedded engine: the transaction context clients start, commit and roll back
// on; transactions with nested levels; the table links by which a level holds a table (granted,
// waiting or refused by the root table); and the order in which commit and rollback release them
// around the buffer manager's commit and rollback. A fail-safe transaction takes its journal from
// the folder of the first table file it changes.

#include <algorithm>
#include <chrono>
#include <functional>

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/server/nxsrServerEngine.h"
#include "engine/storage/nxsrFileHandling.h"
#include "engine/storage/nxsrIndexPath.h"

namespace korvi {

// ---- Levels -------------------------------------------------------------------------------------

TnxServerTransactionLevel::TnxServerTransactionLevel(TnxBaseTransaction* aTransaction)
    : TnxBaseTransactionLevel(aTransaction) {}

TnxServerTransactionLevel::~TnxServerTransactionLevel() {
  // Links still held go with their level (a transaction dropped without commit or rollback).
  while (stlTableLinksTail) delete stlTableLinksTail;
}

TnxServerTransaction* TnxServerTransactionLevel::Transaction() const {
  return static_cast<TnxServerTransaction*>(TnxBaseTransactionLevel::Transaction());
}

void TnxServerTransactionLevel::stlReleaseLinks() {
  TnxServerTransaction* trans = Transaction();
  // Rows kept under insert locks belong to the outermost level: they go with it, and with them
  // their claims and a write turn a failed commit held (its blocks rolled back before).
  if (!Prev()) trans->stDropKept();
  while (TnxServerTransactionLevelTableLink* l = stlTableLinksHead) {
    TnxServerRootTable* table = l->Table();
    if (TnxServerTransactionLevelTableLink* older = l->ttlConvertFrom) {
      // An upgrade gives way to the link it upgraded, which holds the table again.
      l->ttlRemoveFromTransaction();
      older->ttlAddToTransaction();
      older->ttlConvertTo = nullptr;
      l->ttlConvertFrom = nullptr;
      {
        TnxPadlockGuard g(table->srtTransLinksPadlock);
        l->ttlRemoveFromTable();
        if (older->Granted()) older->ttlAddToTable();
        table->srtProcessPendingLinks();
      }
      for (TnxServerBaseCursor* c : l->ttlCursors) older->ttlCursors.push_back(c);
      l->ttlCursors.clear();
    } else {
      table->sbtRollbackEngines(trans);
      TnxPadlockGuard g(table->srtTransLinksPadlock);
      table->sbtEndTransactionLocks(trans);
      l->ttlRemoveFromTable();
      table->srtProcessPendingLinks();
    }
    delete l;
  }
  stlRollbackEngines();
}

void TnxServerTransactionLevel::stlRollbackEngines() {
  TnxServerTransaction* trans = Transaction();
  for (TnxBaseTransactionLevel* lvl = Prev(); lvl; lvl = lvl->Prev()) {
    auto* s = static_cast<TnxServerTransactionLevel*>(lvl);
    for (TnxServerTransactionLevelTableLink* l = s->stlTableLinksHead; l; l = l->ttlTransactionLevelNext)
      l->Table()->sbtRollbackEngines(trans);
  }
}

void TnxServerTransactionLevel::stlMarkDeadlock() {
  MarkDeadlock();
  TnxServerTransaction* trans = Transaction();
  for (TnxBaseTransactionLevel* lvl = trans->TransLevel(); lvl; lvl = lvl->Prev()) {
    trans->TransBufferManager()->RollbackTransactionLevel(lvl);
    static_cast<TnxServerTransactionLevel*>(lvl)->stlReleaseLinks();
    if (lvl == this) break;
  }
}

// ---- Table links ------------------------------------------------------------------------------------

TnxServerTransactionLevelTableLink::TnxServerTransactionLevelTableLink(TnxServerTransactionLevel* aTransactionLevel,
                                                                       TnxServerRootTable* aTable, bool aExclusive,
                                                                       TnxServerTransactionLevelTableLink* aConvertFrom,
                                                                       TnxLockFailureReason* aReason, bool aInsert)
    : ttlReason(aReason),
      ttlTransactionLevel(aTransactionLevel),
      ttlTable(aTable),
      ttlExclusive(aExclusive),
      ttlInsert(aInsert && !aExclusive) {
  // The stamp before the key: should a rename come while the key is made, the stamp kept is
  // older than the table's, and the link is never the answer kept for the renamed table.
  ttlKeyStamp = aTable->KeyStamp();
  ttlKey = aTable->Folder()->Path() + "\\" + nxTableKey(aTable->TableName());
  TnxServerTransaction* trans = aTransactionLevel->Transaction();
  TnxPadlockGuard g(aTable->srtTransLinksPadlock);
  if (trans->IsSnapshot() && aTable->TableScope() != tsTempUnnamed) {
    // A snapshot reads what was committed when it began: nothing to wait for.
    ttlSnapshot = true;
    ttlState.store(ttlsGranted);
    ttlAddToTransaction();
    ttlAddToLevel();
    ttlAddToTable();
    return;
  }
  if (aConvertFrom) {
    ttlConvertFrom = aConvertFrom;
    aConvertFrom->ttlConvertTo = this;
    ttlState.store(ttlsPendingUpgrade);
    if (aTable->srtTransLinksPendingUpgrade) {
      // Two holders each waiting for the other to let go of its shared lock.
      ttlDeadlock = true;
      ttlState.store(ttlsFailed);
      return;
    }
    switch (aTable->srtCheckLockConflict(this)) {
      case 0:
        ttlState.store(ttlsGranted);
        ttlGrantConversion();
        break;
      case 1:
        // The holders it waits for may wait for this transaction already (an inserter's claim
        // of a key this one keeps): then neither ends before its deadline.
        if (!TnxTransactionWaits::Begin(trans, aTable, nullptr, ttlWaitedOwners())) {
          ttlDeadlock = true;
          ttlState.store(ttlsFailed);
          return;
        }
        ttlWaitRecorded = true;
        ttlEvent = std::make_unique<TnxEvent>();
        ttlAddToTable();
        break;
      default:
        ttlState.store(ttlsFailed);
        break;
    }
    return;
  }
  int decision = aTable->srtCheckLockConflict(this);
  // A new request does not overtake the ones already waiting: the queue is served in arrival
  // order, so that a waiting exclusive request is not starved by a stream of shared ones.
  if (decision == 0 && aTable->srtHasPendingLinks()) decision = 1;
  switch (decision) {
    case 0:
      ttlState.store(ttlsGranted);
      ttlAddToTransaction();
      ttlAddToLevel();
      ttlAddToTable();
      break;
    case 1:
      ttlState.store(ttlsPending);
      ttlEvent = std::make_unique<TnxEvent>();
      ttlAddToTransaction();
      ttlAddToLevel();
      ttlAddToTable();
      break;
    default:
      ttlState.store(ttlsFailed);
      break;
  }
}

TnxServerTransactionLevelTableLink::~TnxServerTransactionLevelTableLink() {
  if (ttlWaitRecorded) TnxTransactionWaits::End(ttlTransactionLevel->Transaction());
  ttlCursors.clear();
  if (ttlConvertFrom) ttlConvertFrom->ttlConvertTo = nullptr;
  if (ttlConvertTo) ttlConvertTo->ttlConvertFrom = nullptr;
  ttlConvertFrom = nullptr;
  ttlConvertTo = nullptr;
  ttlRemoveFromTransaction();
  ttlRemoveFromLevel();
  if (ttlTableAdded) {
    TnxPadlockGuard g(ttlTable->srtTransLinksPadlock);
    ttlRemoveFromTable();
  }
}

std::vector<const void*> TnxServerTransactionLevelTableLink::ttlWaitedOwners() const {
  std::vector<const void*> owners;
  const TnxServerTransaction* own = ttlTransactionLevel->Transaction();
  for (TnxServerTransactionLevelTableLink* g = ttlTable->srtTransLinksGrantedHead; g; g = g->ttlTableNext) {
    const TnxServerTransaction* t = g->ttlTransactionLevel->Transaction();
    if (g != ttlConvertFrom && t != own && std::find(owners.begin(), owners.end(), t) == owners.end())
      owners.push_back(t);
  }
  return owners;
}

TnxObject* TnxServerTransactionLevelTableLink::OwningSession() const {
  return ttlTransactionLevel->Transaction()->OwningSession();
}

std::string TnxServerTransactionLevelTableLink::TransactionKey() const { return ttlKey; }

TnxErrorCode TnxServerTransactionLevelTableLink::WaitFor() {
  while (State() == ttlsPending || State() == ttlsPendingUpgrade) {
    std::uint32_t remaining = nxThreadTimeoutRemaining();
    if (remaining <= 5) break;
    ttlEvent->WaitForQuietly(remaining);
  }
  return Granted() ? 0 : DBIERR_LOCKTIMEOUT;
}

void TnxServerTransactionLevelTableLink::ttlAddToTransaction() {
  if (ttlTransactionAdded) return;
  ttlTransactionLevel->Transaction()->stPutLink(ttlKey, this);
  ttlTransactionAdded = true;
}

void TnxServerTransactionLevelTableLink::ttlRemoveFromTransaction() {
  if (!ttlTransactionAdded) return;
  ttlTransactionLevel->Transaction()->stDropLink(ttlKey, this);
  ttlTransactionAdded = false;
}

void TnxServerTransactionLevelTableLink::ttlAddToLevel() {
  if (ttlTransactionLevelAdded) return;
  nxListAppend<TnxServerTransactionLevelTableLink, &TnxServerTransactionLevelTableLink::ttlTransactionLevelPrev,
               &TnxServerTransactionLevelTableLink::ttlTransactionLevelNext>(
      ttlTransactionLevel->stlTableLinksHead, ttlTransactionLevel->stlTableLinksTail, this);
  ttlTransactionLevelAdded = true;
}

void TnxServerTransactionLevelTableLink::ttlRemoveFromLevel() {
  if (!ttlTransactionLevelAdded) return;
  nxListRemove<TnxServerTransactionLevelTableLink, &TnxServerTransactionLevelTableLink::ttlTransactionLevelPrev,
               &TnxServerTransactionLevelTableLink::ttlTransactionLevelNext>(
      ttlTransactionLevel->stlTableLinksHead, ttlTransactionLevel->stlTableLinksTail, this);
  ttlTransactionLevelAdded = false;
}

void TnxServerTransactionLevelTableLink::ttlAddToTable() {
  if (ttlTableAdded) return;
  TnxServerRootTable* t = ttlTable;
  using L = TnxServerTransactionLevelTableLink;
  switch (State()) {
    case ttlsPending:
      nxListAppend<L, &L::ttlTablePrev, &L::ttlTableNext>(t->srtTransLinksPendingHead, t->srtTransLinksPendingTail,
                                                          this);
      ttlQueue = tqPending;
      break;
    case ttlsPendingUpgrade:
      t->srtTransLinksPendingUpgrade = this;
      ttlQueue = tqUpgrade;
      break;
    case ttlsGranted:
      if (ttlSnapshot) {
        nxListAppend<L, &L::ttlTablePrev, &L::ttlTableNext>(t->srtTransLinksSnapshotGrantedHead,
                                                            t->srtTransLinksSnapshotGrantedTail, this);
        ttlQueue = tqSnapshot;
      } else {
        nxListAppend<L, &L::ttlTablePrev, &L::ttlTableNext>(t->srtTransLinksGrantedHead, t->srtTransLinksGrantedTail,
                                                            this);
        ttlQueue = tqGranted;
      }
      break;
    default:
      return;
  }
  ttlTableAdded = true;
}

void TnxServerTransactionLevelTableLink::ttlRemoveFromTable() {
  if (!ttlTableAdded) return;
  TnxServerRootTable* t = ttlTable;
  using L = TnxServerTransactionLevelTableLink;
  switch (ttlQueue) {
    case tqPending:
      nxListRemove<L, &L::ttlTablePrev, &L::ttlTableNext>(t->srtTransLinksPendingHead, t->srtTransLinksPendingTail,
                                                          this);
      break;
    case tqUpgrade:
      if (t->srtTransLinksPendingUpgrade == this) t->srtTransLinksPendingUpgrade = nullptr;
      break;
    case tqGranted:
      nxListRemove<L, &L::ttlTablePrev, &L::ttlTableNext>(t->srtTransLinksGrantedHead, t->srtTransLinksGrantedTail,
                                                          this);
      // A waiting upgrade waits for this holder no longer (its transaction may go on and wait
      // for the upgrader before the upgrade is granted).
      if (L* u = t->srtTransLinksPendingUpgrade; u && u->ttlWaitRecorded)
        TnxTransactionWaits::SetOwners(u->ttlTransactionLevel->Transaction(), u->ttlWaitedOwners());
      break;
    case tqSnapshot:
      nxListRemove<L, &L::ttlTablePrev, &L::ttlTableNext>(t->srtTransLinksSnapshotGrantedHead,
                                                          t->srtTransLinksSnapshotGrantedTail, this);
      break;
    default:
      break;
  }
  ttlQueue = tqNone;
  ttlTableAdded = false;
}

void TnxServerTransactionLevelTableLink::ttlGrantConversion() {
  TnxServerTransactionLevelTableLink* older = ttlConvertFrom;
  if (older) {
    older->ttlRemoveFromTransaction();
    older->ttlRemoveFromTable();
    if (older->ttlTransactionLevel == ttlTransactionLevel) {
      older->ttlRemoveFromLevel();
      for (TnxServerBaseCursor* c : older->ttlCursors) ttlCursors.push_back(c);
      older->ttlCursors.clear();
      ttlConvertFrom = nullptr;
      older->ttlConvertTo = nullptr;
      delete older;
    }
  }
  ttlAddToTransaction();
  ttlAddToLevel();
  ttlAddToTable();
}

// ---- Transactions ---------------------------------------------------------------------------------

TnxServerTransaction::TnxServerTransaction(TnxBufferManager* aBufferManager, TnxObject* aOwningSession, bool aSnapshot,
                                           bool aFailSafe)
    : TnxBaseTransaction(aBufferManager, aOwningSession, aSnapshot, aFailSafe, false), stFailSafe(aFailSafe) {
  // The first level is one of the server's, with its table links.
  btLevels.push_back(CreateLevel());
}

TnxServerTransaction::~TnxServerTransaction() {
  // Levels left (a transaction dropped unfinished) release their links first.
  try {
    while (TransLevel()) {
      auto* l = static_cast<TnxServerTransactionLevel*>(TransLevel());
      btBufferManager->RollbackTransactionLevel(l);
      l->stlReleaseLinks();
      btLevels.pop_back();
    }
  } catch (...) {
  }
  TnxTransactionWaits::Gone(this);
}

std::unique_ptr<TnxBaseTransactionLevel> TnxServerTransaction::CreateLevel() {
  return std::make_unique<TnxServerTransactionLevel>(this);
}

void TnxServerTransaction::BeforeFileJoins(TnxBaseFile* aFile) {
  if (!stFailSafe || aFile->IsTemporary()) return;
  if (!btJournal) {
    const TnxJournalEngineClass* cls = nxJournalEngineClass();
    if (!cls) return;
    stJournalFolder = aFile->Path();
    SetJournal(cls->Create(nxJoinPath(aFile->Path(), std::to_string(btLSN) + "." + nxJournalExtension)));
    return;
  }
  // A journal repairs the files of one folder: a fail-safe change in a second folder is refused.
  if (aFile->Path() != stJournalFolder)
    throw EnxServerEngineException(DBIERR_NOTSUPPORTED,
                                   std::string("A fail-safe transaction changes the tables of one folder only "
                                               "(\"%s\" and \"%s\")"),
                                   TVarRecs{stJournalFolder, aFile->Path()});
}

TnxServerTransactionLevelTableLink* TnxServerTransaction::stFindLink(TnxServerRootTable* aTable) {
  const std::uint64_t stamp = aTable->KeyStamp();
  for (const TLastLink& l : stLastLinks)
    if (l.Table == aTable && l.Version == stLinksVersion && l.Stamp == stamp) return l.Link;
  // A transaction's first lock finds no link: no key needs making for that.
  if (stTableLinks.empty()) return nullptr;
  auto it = stTableLinks.find(aTable->Folder()->Path() + "\\" + nxTableKey(aTable->TableName()));
  TLastLink& last = stNextLastLink();
  last.Table = aTable;
  last.Stamp = stamp;
  last.Version = stLinksVersion;
  last.Link = it == stTableLinks.end() ? nullptr : it->second;
  return last.Link;
}

void TnxServerTransaction::stPutLink(const std::string& aKey, TnxServerTransactionLevelTableLink* aLink) {
  stTableLinks[aKey] = aLink;
  ++stLinksVersion;
  // The link just put is what its table's next look-up finds: answered from here, that look-up
  // makes no key and searches no list.
  TLastLink& last = stNextLastLink();
  last.Table = aLink->Table();
  last.Stamp = aLink->KeyStamp();
  last.Version = stLinksVersion;
  last.Link = aLink;
}

void TnxServerTransaction::stDropLink(const std::string& aKey, TnxServerTransactionLevelTableLink* aLink) {
  auto it = stTableLinks.find(aKey);
  if (it != stTableLinks.end() && it->second == aLink) stTableLinks.erase(it);
  ++stLinksVersion;
}

TnxErrorCode TnxServerTransaction::stLockTable(TnxServerRootTable* aTable, bool aExclusive, bool aConditional,
                                               TnxLockFailureReason* aReason, TnxErrorCode aConflictCode,
                                               TnxServerTransactionLevelTableLink** aLink) {
  TnxServerTransactionLevelTableLink* existing = stFindLink(aTable);
  if (existing && existing->Granted() && !existing->Insert() &&
      (existing->Exclusive() || !aExclusive || existing->Snapshot())) {
    if (aLink) *aLink = existing;
    return 0;
  }
  if (existing && existing->Granted() && existing->Insert()) {
    // Anything but an insert, a read included, needs the rows kept so far in the table: the
    // exclusive lock first (the other inserters end before it is granted), then the rows.
    TnxErrorCode r = stLockTableIn(aTable, true, false, aConditional, aReason, aConflictCode, aLink);
    if (r != 0) return r;
    stWriteKeptOf(aTable);
    return 0;
  }
  return stLockTableIn(aTable, aExclusive, false, aConditional, aReason, aConflictCode, aLink);
}

TnxErrorCode TnxServerTransaction::stLockTableForInsert(TnxServerRootTable* aTable, TnxLockFailureReason* aReason) {
  return stLockTableIn(aTable, false, true, false, aReason, DBIERR_LOCKTIMEOUT, nullptr);
}

TnxErrorCode TnxServerTransaction::stLockTableIn(TnxServerRootTable* aTable, bool aExclusive, bool aInsert,
                                                 bool aConditional, TnxLockFailureReason* aReason,
                                                 TnxErrorCode aConflictCode,
                                                 TnxServerTransactionLevelTableLink** aLink, bool aMarkDeadlock) {
  if (aLink) *aLink = nullptr;
  TnxServerTransactionLevelTableLink* existing = stFindLink(aTable);
  if (existing && existing->Granted() &&
      (aInsert ? existing->Insert()
               : !existing->Insert() && (existing->Exclusive() || !aExclusive || existing->Snapshot()))) {
    if (aLink) *aLink = existing;
    return 0;
  }
  if (existing && !existing->Granted()) {
    // A request that was left waiting goes before a new one is made.
    delete existing;
    existing = nullptr;
  }
  auto* link = new TnxServerTransactionLevelTableLink(Level(), aTable, aExclusive, existing, aReason, aInsert);
  TnxErrorCode r = 0;
  if (link->State() == ttlsFailed) {
    r = link->ttlDeadlock ? DBIERR_DEADLOCK : aConflictCode;
  } else if (!link->Granted()) {
    if (!aConditional) {
      const auto start = std::chrono::steady_clock::now();
      link->WaitFor();
      if (TnxServerEngine* e = aTable->Folder() ? aTable->Folder()->Engine() : nullptr)
        e->CountTableLockWait(std::uint64_t(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count()));
    }
    TnxPadlockGuard g(aTable->srtTransLinksPadlock);
    if (link->ttlWaitRecorded) {
      link->ttlWaitRecorded = false;
      TnxTransactionWaits::End(this);
    }
    if (link->Granted()) {
      r = 0;
    } else if (link->State() == ttlsFailed) {
      r = aConflictCode;
    } else {
      link->ttlRemoveFromTable();
      aTable->srtProcessPendingLinks();
      r = aConditional ? aConflictCode : DBIERR_LOCKTIMEOUT;
    }
  }
  if (r != 0) {
    delete link;
    if (r == DBIERR_DEADLOCK && aMarkDeadlock) stRefuseDeadlock();
    return r;
  }
  if (aLink) *aLink = link;
  return 0;
}

void TnxServerTransaction::stRefuseDeadlock() {
  Level()->MarkDeadlock();
  if (!Nested()) stDropKept();
}

// ---- Rows kept by inserters ------------------------------------------------------------------------

namespace {
// Whether an index can refuse a new row's key: unique on the row's values (a key on the record
// number is unique by the new number; duplicates, where allowed, are told apart by it).
bool KeptRowKeyMayClash(const TnxBaseIndexEngine* aIndex) {
  return !aIndex->KeysAreRefs() && (!aIndex->Dups() || aIndex->DupsNullOnly());
}
}  // namespace

TnxServerTransaction::TKeptTable* TnxServerTransaction::stKeptFor(const TnxServerRootTable* aTable) {
  for (TKeptTable& k : stKept)
    if (k.Table == aTable) return &k;
  return nullptr;
}

TnxErrorCode TnxServerTransaction::stKeepInsert(TnxServerRootTable* aTable, const std::uint8_t* aData,
                                                std::shared_ptr<TnxKeptInsert>& aRow) {
  TKeptTable* kept = stKeptFor(aTable);
  if (!kept) kept = &stKept.emplace_back(TKeptTable{aTable, {}, {}, false, false});
  // The keys of the unique indices are claimed before the committed tree is asked: a key is
  // always either claimed by an inserter or in the tree (the claim goes after the commit made
  // the tree's blocks committed images), so two inserters never both find it free.
  std::vector<TnxServerRootTable::TClaimedKey> claimed;
  TnxErrorCode r = 0;
  TnxBaseIndicesEngine* indices = aTable->IndicesEngine();
  const std::int32_t count = indices ? indices->IndexCount() : 0;
  try {
    for (std::int32_t x = 0; x < count && r == 0; ++x) {
      TnxBaseIndexEngine* e = indices->Index(x);
      if (!KeptRowKeyMayClash(e)) continue;
      TnxBaseKeyEngine* k = e->KeyEngine();
      const std::size_t keyLen = std::max<std::size_t>(k->KeyLength(), 8);
      TnxServerRootTable::TClaimedKey key{x, k, std::string(keyLen, '\0')};
      std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(key.Bytes.data());
      const TnxErrorCode built = k->BuildKey(aData, bytes, false, 0);
      // No key (filtered out), or one with nulls where only nulls may repeat: nothing to refuse.
      if (built == 1 || (built == 0 && e->DupsNullOnly() && k->KeyContainsNulls(bytes))) continue;
      if (built != 0) {
        r = built;
        break;
      }
      switch (aTable->srtClaimKey(key, this)) {
        case 0:
          claimed.push_back(key);
          break;
        case 1:
          // A row this transaction keeps already.
          r = e->GetKeyError(etInsert, bytes, 0);
          continue;
        case 2:
          r = DBIERR_LOCKTIMEOUT;
          continue;
        default:
          r = DBIERR_DEADLOCK;
          continue;
      }
      // Read as a reader outside a transaction reads: the committed tree, which another
      // inserter's commit changes only inside its bracket.
      std::unique_ptr<TnxBaseIndexPath> path = e->CreateIndexPath();
      aTable->srtBeginRead();
      bool found = false;
      try {
        found = e->FindKey(nullptr, bytes, 0, 0, 0, path.get(), skaAnyEqual, nullptr);
      } catch (...) {
        aTable->srtEndRead();
        throw;
      }
      aTable->srtEndRead();
      if (found) r = e->GetKeyError(etInsert, bytes, 0);
    }
  } catch (...) {
    aTable->srtReleaseKeys(claimed, this);
    throw;
  }
  if (r != 0) {
    aTable->srtReleaseKeys(claimed, this);
    if (r == DBIERR_DEADLOCK) stRefuseDeadlock();
    return r;
  }
  auto row = std::make_shared<TnxKeptInsert>();
  row->Data.assign(aData, aData + aTable->FieldsDescriptor()->RecordLength());
  kept->Rows.push_back(row);
  kept->Keys.insert(kept->Keys.end(), claimed.begin(), claimed.end());
  aRow = std::move(row);
  return 0;
}

void TnxServerTransaction::stWriteKept(TKeptTable& aKept) {
  std::vector<std::shared_ptr<TnxKeptInsert>> rows = std::move(aKept.Rows);
  aKept.Rows.clear();
  if (rows.empty()) return;
  aKept.Wrote = true;
  TnxServerRootTable* table = aKept.Table;
  for (const std::shared_ptr<TnxKeptInsert>& row : rows) {
    std::int64_t ref = 0;
    table->RecordEngine()->AddRecord(this, ref, row->Data.data());
    if (TnxBaseIndicesEngine* indices = table->IndicesEngine()) {
      // The claims kept every unique key free: a refusal here is a fault of the file.
      TnxErrorCode r = indices->InsertKeys(this, row->Data.data(), ref, nullptr);
      if (r != 0) throw EnxServerEngineException(r);
    }
    row->Ref = ref;
    row->Written = true;
  }
}

void TnxServerTransaction::stWriteKeptOf(const TnxServerRootTable* aTable) {
  TKeptTable* k = stKeptFor(aTable);
  if (!k) return;
  try {
    stWriteKept(*k);
  } catch (...) {
    // Rows half written under the exclusive lock: only the rollback may follow.
    Level()->MarkCorrupted();
    throw;
  }
}

std::size_t TnxServerTransaction::stKeptRows(const TnxServerRootTable* aTable) {
  const TKeptTable* k = stKeptFor(aTable);
  return k ? k->Rows.size() : 0;
}

TnxErrorCode TnxServerTransaction::stTrySettleKeptInserts(TnxServerRootTable* aTable, TnxLockFailureReason* aReason) {
  TnxServerTransactionLevelTableLink* existing = stFindLink(aTable);
  if (!existing || !existing->Granted() || !existing->Insert()) return 0;
  TnxErrorCode r = stLockTableIn(aTable, true, false, false, aReason, DBIERR_LOCKTIMEOUT, nullptr, false);
  if (r != 0) return r;
  stWriteKeptOf(aTable);
  return 0;
}

TnxErrorCode TnxServerTransaction::stSettleKeptInserts() {
  // By address, as the commit brackets are taken: two transactions settling the same tables in
  // the orders they inserted would wait on each other.
  std::vector<TnxServerRootTable*> tables;
  for (const TKeptTable& k : stKept)
    if (!k.Rows.empty()) tables.push_back(k.Table);
  std::sort(tables.begin(), tables.end(), std::less<TnxServerRootTable*>());
  for (TnxServerRootTable* t : tables) {
    TnxErrorCode r = stLockTable(t, true, false, nullptr, DBIERR_LOCKTIMEOUT);
    if (r != 0) return r;
  }
  return 0;
}

void TnxServerTransaction::stReleaseKept(TKeptTable& aKept) {
  aKept.Table->srtReleaseKeys(aKept.Keys, this);
  aKept.Keys.clear();
  if (aKept.Turn) aKept.Table->srtGiveInsertTurn(this);
  aKept.Turn = false;
  aKept.Rows.clear();
}

void TnxServerTransaction::stReleaseKeptOf(const TnxServerRootTable* aTable) {
  for (auto it = stKept.begin(); it != stKept.end(); ++it)
    if (it->Table == aTable) {
      stReleaseKept(*it);
      stKept.erase(it);
      return;
    }
}

void TnxServerTransaction::stFailKeptCommit() {
  // The rows went into the tables' blocks under this transaction: they go again before the turns
  // do, since the next holder of a turn changes the same blocks (the storage lets one transaction
  // at a time change a file). The claims stay until the rollback, which is all that is left.
  auto* level = Level();
  level->MarkCorrupted();
  try {
    btBufferManager->RollbackTransactionLevel(level);
  } catch (...) {
    // The blocks stay this transaction's until its rollback: so do the turns.
    return;
  }
  for (TKeptTable& k : stKept) {
    if (k.Turn) k.Table->srtGiveInsertTurn(this);
    k.Turn = false;
  }
}

void TnxServerTransaction::stDropKept() {
  for (TKeptTable& k : stKept) stReleaseKept(k);
  stKept.clear();
}

namespace {
// The links a commit holds until its files are written: one or two tables for most commits, kept
// in place (a vector allocated on every commit).
class TKeptLinks {
public:
  using TLink = TnxServerTransactionLevelTableLink;
  void push_back(TLink* aLink) {
    if (klCount < kInline) {
      klInline[klCount] = aLink;
    } else {
      if (klMore.empty()) klMore.assign(klInline, klInline + kInline);
      klMore.push_back(aLink);
    }
    ++klCount;
  }
  TLink** begin() { return klCount <= kInline ? klInline : klMore.data(); }
  TLink** end() { return begin() + klCount; }

private:
  static constexpr std::size_t kInline = 8;
  TLink* klInline[kInline] = {};
  std::vector<TLink*> klMore;
  std::size_t klCount = 0;
};
}  // namespace

void TnxServerTransaction::Commit() {
  TnxErrorCode state = CheckState();
  if (state != 0) throw EnxServerEngineException(state);
  auto* level = Level();
  if (Nested()) {
    if (!level->StopNested()) return;
    btBufferManager->CommitTransaction(this, nullptr, false);
    auto* prev = static_cast<TnxServerTransactionLevel*>(level->Prev());
    while (TnxServerTransactionLevelTableLink* l = level->stlTableLinksHead) {
      l->ttlRemoveFromLevel();
      l->ttlTransactionLevel = prev;
      l->ttlAddToLevel();
      if (TnxServerTransactionLevelTableLink* older = l->ttlConvertFrom) {
        if (older->ttlTransactionLevel == prev) {
          // The upgrade now lies in the level of the link it replaced: that one goes.
          older->ttlRemoveFromLevel();
          for (TnxServerBaseCursor* c : older->ttlCursors) l->ttlCursors.push_back(c);
          older->ttlCursors.clear();
          l->ttlConvertFrom = nullptr;
          older->ttlConvertTo = nullptr;
          delete older;
        }
      }
    }
    TnxSessionStats::Count(sscTransNestedCommit);
    FreeLevel();
    if (!Nested() && btWriteThroughCommit) {
      btWriteThroughCommit = false;
      btBufferManager->CommitTransaction(this, nullptr, true);
    }
    return;
  }
  // The outermost level. Rows kept under insert locks go into their tables first, one committing
  // inserter of a table at a time (its write turn, held until the commit's blocks are committed
  // images); a failure there leaves the transaction to be rolled back.
  if (!stKept.empty()) {
    std::vector<TKeptTable*> order;
    for (TKeptTable& k : stKept)
      if (!k.Rows.empty()) order.push_back(&k);
    std::sort(order.begin(), order.end(), [](const TKeptTable* a, const TKeptTable* b) {
      return std::less<TnxServerRootTable*>()(a->Table, b->Table);
    });
    for (TKeptTable* k : order) {
      if (!k->Table->srtTakeInsertTurn(this)) {
        // Another table's rows may be written already: then this commit cannot be asked again.
        if (std::any_of(order.begin(), order.end(), [](const TKeptTable* w) { return w->Wrote; }))
          stFailKeptCommit();
        throw EnxServerEngineException(DBIERR_LOCKTIMEOUT);
      }
      k->Turn = true;
      try {
        stWriteKept(*k);
      } catch (...) {
        stFailKeptCommit();
        throw;
      }
    }
  }
  // Shared links go now; exclusive ones, and insert locks whose rows were written, hold their
  // table's commit bracket until the files are on disk.
  TnxFlushList flush;
  TKeptLinks kept;
  for (TnxServerTransactionLevelTableLink *l = level->stlTableLinksHead, *next = nullptr; l; l = next) {
    // A link deleted here leaves the level's list: its successor is taken first.
    next = l->ttlTransactionLevelNext;
    const TKeptTable* k = l->Insert() ? stKeptFor(l->Table()) : nullptr;
    if (l->Granted() && (l->Exclusive() || (k && k->Wrote)) && !l->Snapshot()) {
      kept.push_back(l);
      continue;
    }
    // An insert lock whose rows were all refused holds nothing: its claims go with it.
    if (k) stReleaseKeptOf(l->Table());
    {
      // Record locks the transaction took under a shared lock end with it as well.
      TnxPadlockGuard g(l->Table()->srtTransLinksPadlock);
      l->Table()->sbtEndTransactionLocks(this);
      l->ttlRemoveFromTable();
      l->Table()->srtProcessPendingLinks();
    }
    delete l;
  }
  // A fail-safe commit's journal is written and synced before the tables' commit brackets open:
  // readers outside transactions wait for the committed blocks to be written, never for a disk.
  // A commit that joins a group commit has its records gathered inside the brackets instead, and
  // the group's flush writes and syncs the journal after them.
  std::exception_ptr failure;
  bool grouped = false;
  try {
    grouped = btBufferManager->ReadyForGroupCommit(this);
    if (!grouped) btBufferManager->JournalTransaction(this);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // As a failed commit: the exclusive links go (no bracket was opened), the level stays; rows
    // written under write turns leave only the rollback, and the turns go now.
    if (std::any_of(stKept.begin(), stKept.end(), [](const TKeptTable& k) { return k.Turn; })) stFailKeptCommit();
    for (TnxServerTransactionLevelTableLink* l : kept) {
      {
        TnxPadlockGuard g(l->Table()->srtTransLinksPadlock);
        l->Table()->sbtEndTransactionLocks(this);
        l->ttlRemoveFromTable();
        l->Table()->srtProcessPendingLinks();
      }
      delete l;
    }
    std::rethrow_exception(failure);
  }
  // Every commit takes its tables' commit locks in one order (by address): two transactions
  // committing the same tables in the orders they joined them would wait on each other.
  std::sort(kept.begin(), kept.end(), [](TnxServerTransactionLevelTableLink* a, TnxServerTransactionLevelTableLink* b) {
    return std::less<TnxServerRootTable*>()(a->Table(), b->Table());
  });
  for (TnxServerTransactionLevelTableLink* l : kept) l->Table()->srtBeginCommit();
  TnxGroupCommitTicket ticket;
  try {
    if (grouped)
      btBufferManager->JoinGroupCommit(this, ticket);
    else
      btBufferManager->CommitTransaction(this, &flush, false);
  } catch (...) {
    failure = std::current_exception();
  }
  for (TnxServerTransactionLevelTableLink* l : kept) {
    try {
      l->Table()->srtEndCommit(this);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    // The rows' blocks are committed images now (or the commit failed): the next inserter
    // writes, and the keys are the tree's to refuse.
    if (!stKept.empty()) stReleaseKeptOf(l->Table());
    TnxPadlockGuard g(l->Table()->srtTransLinksPadlock);
    l->ttlRemoveFromTable();
    l->Table()->srtProcessPendingLinks();
  }
  if (grouped) {
    // The tables' next commits go into the cache while this group is written: the group's
    // leader writes only the blocks of its members, and each member returns once they are on
    // disk. The tables stay open until then.
    const bool joined = ticket.Joined();
    for (TnxServerTransactionLevelTableLink* l : kept) {
      if (joined) l->Table()->srtGroupFlushBegun();
      l->Table()->srtCommitDone();
    }
    if (joined) {
      try {
        btBufferManager->AwaitGroupCommit(ticket);
      } catch (...) {
        if (!failure) failure = std::current_exception();
        // The blocks became the committed images before the group's flush failed: asked again,
        // the commit would find nothing left to write and answer 0. Only the rollback is left.
        level->MarkCorrupted();
      }
    }
    for (TnxServerTransactionLevelTableLink* l : kept) {
      if (joined) l->Table()->srtGroupFlushEnded();
      delete l;
    }
    if (failure) std::rethrow_exception(failure);
    if (!stKept.empty()) stDropKept();
    TnxSessionStats::Count(sscTransCommit);
    FreeLevel();
    nxMarkCallFinal();
    return;
  }
  if (!failure) {
    try {
      flush.Flush(false);
    } catch (...) {
      failure = std::current_exception();
      // As a group's failed flush: the blocks are the committed images already.
      level->MarkCorrupted();
    }
  }
  for (TnxServerTransactionLevelTableLink* l : kept) {
    l->Table()->srtCommitDone();
    delete l;
  }
  if (failure) std::rethrow_exception(failure);
  if (!stKept.empty()) stDropKept();
  TnxSessionStats::Count(sscTransCommit);
  FreeLevel();
  nxMarkCallFinal();
}

void TnxServerTransaction::Rollback() {
  auto* level = Level();
  if (level->NestingCount() > 0) {
    // A part of a flattened nested transaction cannot be undone alone.
    level->StopNested();
    level->MarkCorrupted();
    TnxSessionStats::Count(sscTransCorrupted);
    return;
  }
  bool nested = level->BaseLevel() > 0;
  btBufferManager->RollbackTransaction(this);
  level->stlReleaseLinks();
  TnxSessionStats::Count(nested ? sscTransNestedRollback : sscTransRollback);
  FreeLevel();
}

TnxServerTransContextOwnedTransaction::TnxServerTransContextOwnedTransaction(TnxServerTransContext* aTransContext,
                                                                             bool aSnapshot, bool aFailSafe,
                                                                             bool aOverrideForceFailsafe)
    // Every transaction that changes a table on disk goes through its folder's journal, whether its
    // caller asked for a fail-safe one or not (an autocommitted write included): without one, a
    // process killed or a power cut while the table files were written left a table torn, and
    // every later write of it refused. Only the frames of temporary tables (aOverrideForceFailsafe)
    // keep none; their files take no journal anyway.
    : TnxServerTransaction(aTransContext->Engine()->BufferManager(), aTransContext->Session(), aSnapshot,
                           aFailSafe || !aOverrideForceFailsafe),
      stcotTransContext(aTransContext) {}

TnxServerTransContextOwnedTransaction::~TnxServerTransContextOwnedTransaction() {
  TnxPadlockGuard g(stcotTransContext->stcTransactionPadlock);
  if (stcotTransContext->stcTransaction == this) stcotTransContext->stcTransaction = nullptr;
}

// ---- The transaction context ------------------------------------------------------------------------

TnxServerTransContext::TnxServerTransContext(TnxServerSession* aSession, std::uint32_t aTimeout)
    : TnxAbstractTransContext(aSession, aTimeout) {}

TnxServerTransContext::~TnxServerTransContext() {
  try {
    atcForceRollback();
  } catch (...) {
  }
}

TnxServerEngine* TnxServerTransContext::Engine() const {
  return static_cast<TnxServerEngine*>(static_cast<TnxAbstractSession*>(Session())->ServerEngine());
}

void TnxServerTransContext::stcFreeIfFinished() {
  TnxServerTransaction* t;
  {
    TnxPadlockGuard g(stcTransactionPadlock);
    t = stcTransaction;
    if (!t || !t->Finished()) return;
    stcTransaction = nullptr;
  }
  delete t;
}

TnxErrorCode TnxServerTransContext::TransactionStart(bool aFailSafe, bool aSnapShot) {
  return stcFramed([&] { return stcTransactionStart(aFailSafe, aSnapShot, false, false, false); });
}

TnxErrorCode TnxServerTransContext::TransactionStartWith(bool aFailSafe, bool aSnapShot,
                                                         const std::vector<TnxAbstractCursor*>& aCursors) {
  return stcFramed([&] { return stcTransactionStartWith(aFailSafe, aSnapShot, aCursors, false, false, false); });
}

TnxErrorCode TnxServerTransContext::TransactionCommit() {
  return stcFramed([&] { return stcTransactionCommit(); });
}

TnxErrorCode TnxServerTransContext::TransactionRollback() {
  return stcFramed([&] { return stcTransactionRollback(); });
}

TnxErrorCode TnxServerTransContext::TransactionCorrupted() {
  return stcFramed([&] { return stcTransactionMarkCorrupted(); });
}

TnxErrorCode TnxServerTransContext::TransactionGetLevel(std::int32_t& aTransLevel) {
  aTransLevel = 0;
  return stcFramed([&]() -> TnxErrorCode {
    if (!stcTransaction) return DBIERR_NOACTIVETRAN;
    aTransLevel = stcTransaction->TransLevel()->Level();
    return 0;
  });
}

TnxErrorCode TnxServerTransContext::stcTransactionStart(bool aFailSafe, bool aSnapShot, bool aOverrideForceFailsafe,
                                                        bool aNoMoreNested, bool aForceNested) {
  // The extenders' arguments are built only when one asked for the start: a small transaction
  // otherwise paid for two argument lists it never handed to anybody.
  const bool notify = ExtendersWant(eaTransactionStart);
  auto tell = [&](bool aBefore, const void* aTransaction) -> TnxErrorCode {
    if (!notify) return 0;
    return NotifyExtenders(eaTransactionStart, aBefore, {aFailSafe, aSnapShot, aTransaction, aForceNested});
  };
  if (TnxServerTransaction* t = stcTransaction) {
    if (IsFailed()) t->MarkCorrupted();
    TnxErrorCode r = t->CheckState();
    if (r != 0) return r;
    // A nested level's rollback takes back only its own changes: rows kept for the outer level
    // are written at that level first.
    if (t->stHasKeptInserts()) {
      r = t->stSettleKeptInserts();
      if (r != 0) return r;
    }
    r = tell(true, static_cast<const void*>(t));
    if (r != 0) return r;
    t->StartNested(aForceNested);
    tell(false, static_cast<const void*>(t));
  } else {
    if (IsFailed()) return DBIERR_NX_TRANSCORRUPTED;
    TnxErrorCode r = tell(true, static_cast<const void*>(nullptr));
    if (r != 0) return r;
    {
      TnxPadlockGuard g(stcTransactionPadlock);
      if (IsFailed()) return DBIERR_NX_TRANSCORRUPTED;
      stcTransaction = new TnxServerTransContextOwnedTransaction(this, aSnapShot, aFailSafe, aOverrideForceFailsafe);
    }
    tell(false, static_cast<const void*>(stcTransaction));
  }
  if (aNoMoreNested && stcTransaction) stcTransaction->MarkNoMoreNested();
  return 0;
}

TnxErrorCode TnxServerTransContext::stcTransactionStartWith(bool aFailSafe, bool aSnapShot,
                                                            const std::vector<TnxAbstractCursor*>& aCursors,
                                                            bool aOverrideForceFailsafe, bool aNoMoreNested,
                                                            bool aForceNested) {
  for (TnxAbstractCursor* c : aCursors) {
    auto* sc = dynamic_cast<TnxServerBaseCursor*>(c);
    if (!sc || sc->TransContext() != this) return DBIERR_INVALIDHNDL;
  }
  TnxErrorCode r = stcTransactionStart(aFailSafe, aSnapShot, aOverrideForceFailsafe, false, aForceNested);
  if (r != 0) return r;
  for (TnxAbstractCursor* c : aCursors) {
    auto* sc = static_cast<TnxServerBaseCursor*>(c);
    if (!sc->sbcBaseTable()) r = DBIERR_INVALIDHNDL;
    else r = sc->sbcBeginContentLock(!aSnapShot, false);
    if (r != 0) break;
  }
  if (r != 0) {
    // The new level goes again with what it locked.
    try {
      if (stcTransaction) {
        stcTransaction->Rollback();
        stcFreeIfFinished();
      }
    } catch (...) {
    }
    return r;
  }
  if (aNoMoreNested && stcTransaction) stcTransaction->MarkNoMoreNested();
  NotifyExtenders(eaTransactionStart, false, {aFailSafe, aSnapShot, static_cast<const void*>(stcTransaction), aForceNested});
  return 0;
}

TnxErrorCode TnxServerTransContext::stcTransactionCommit() {
  TnxServerTransaction* t = stcTransaction;
  if (!t) return DBIERR_NOACTIVETRAN;
  if (t->IsLocked())
    throw EnxServerEngineException(DBIERR_REENTERED,
                                   std::string("The current transaction level is in use. Can't commit or rollback"));
  if (IsFailed()) t->MarkCorrupted();
  TnxErrorCode r = t->CheckState();
  if (r != 0) return r;
  r = NotifyExtenders(eaTransactionCommit, true);
  if (r != 0) return r;
  t->Commit();
  stcFreeIfFinished();
  NotifyExtenders(eaTransactionCommit, false);
  return 0;
}

TnxErrorCode TnxServerTransContext::stcTransactionRollback() {
  TnxServerTransaction* t = stcTransaction;
  if (!t) return DBIERR_NOACTIVETRAN;
  if (t->IsLocked())
    throw EnxServerEngineException(DBIERR_REENTERED,
                                   std::string("The current transaction level is in use. Can't commit or rollback"));
  NotifyExtenders(eaTransactionRollback, true);
  t->Rollback();
  stcFreeIfFinished();
  NotifyExtenders(eaTransactionRollback, false);
  return 0;
}

TnxErrorCode TnxServerTransContext::stcTransactionMarkCorrupted() {
  if (!stcTransaction) return DBIERR_NOACTIVETRAN;
  stcTransaction->MarkCorrupted();
  return 0;
}

void TnxServerTransContext::Failed() {
  TnxPadlockGuard g(stcTransactionPadlock);
  TnxAbstractTransContext::Failed();
  if (stcTransaction) stcTransaction->Failed();
}

void TnxServerTransContext::atcForceRollback() {
  TnxAbstractTransContext::atcForceRollback();
  while (true) {
    TnxServerTransaction* t;
    {
      TnxPadlockGuard g(stcTransactionPadlock);
      t = stcTransaction;
    }
    if (!t) break;
    try {
      t->Rollback();
    } catch (...) {
      // A rollback that fails still ends the level, so that the loop ends.
      t->FreeLevel();
    }
    stcFreeIfFinished();
  }
}

}  // namespace korvi
