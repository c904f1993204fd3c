// The shared tables of the embedded engine: one object per open table file set, with its files,
// dictionary, block accesses and storage engines, its child tables, its cursors, its place in the
// engine's inactive list, the transaction-level lock queues and the commit bracket; and the
// handler of linked BLOBs of a database.

#include <algorithm>
#include <atomic>
#include <chrono>

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxllStreams.h"
#include "engine/base/nxllUtils.h"
#include "engine/server/nxsrServerEngine.h"
#include "engine/storage/nxseHeaderAccess.h"
#include "engine/storage/nxsrFileHandling.h"
#include "rtl/DateTime.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdFileDescriptors.h"

namespace korvi {

namespace {
std::atomic<std::uint64_t> gUnnamedCounter{0};
std::atomic<std::uint64_t> gTableKeyStamps{0};
std::uint64_t nxNextTableKeyStamp() { return gTableKeyStamps.fetch_add(1, std::memory_order_relaxed) + 1; }
}

// ---- TnxServerBaseTable --------------------------------------------------------------------------

TnxServerBaseTable::TnxServerBaseTable(TnxExtendableServerObject* aParent, const std::string& aName,
                                       TnxBaseTableDescriptor* aTableDescriptor)
    : TnxLockedOptionsExtendableServerObject(aParent),
      sbtRoot(nullptr),
      sbtParent(dynamic_cast<TnxServerBaseTable*>(aParent)),
      sbtNameInScope(aName),
      sbtLocks(std::make_unique<TnxTableLockContainer>()) {
  if (sbtParent) sbtRoot = sbtParent->sbtRoot;
  sbtTableDescriptor = aTableDescriptor;
  sbtFieldsDescriptor = aTableDescriptor ? aTableDescriptor->FieldsDescriptor() : nullptr;
}

TnxServerBaseTable::~TnxServerBaseTable() {
  while (sbtCursorsTail) {
    TnxServerBaseCursor* c = sbtCursorsTail;
    try {
      Free(c);
    } catch (...) {
    }
    if (sbtCursorsTail == c) sbtDetachCursor(c);
  }
  sbtFreeChildTables();
  sbtFreeEngines();
  sbtFreeBlockAccess();
}

void TnxServerBaseTable::AfterConstruction() {
  TnxLockedOptionsExtendableServerObject::AfterConstruction();
  if (auto* e = dynamic_cast<TnxServerEngine*>(asoGetServerEngine())) e->seTableCount.fetch_add(1);
  sbtLockedIncDone = true;
}

void TnxServerBaseTable::BeforeDestruction() {
  if (sbtLockedIncDone)
    if (auto* e = dynamic_cast<TnxServerEngine*>(asoGetServerEngine())) e->seTableCount.fetch_sub(1);
  sbtLockedIncDone = false;
  TnxLockedOptionsExtendableServerObject::BeforeDestruction();
}

TnxBaseServerEngine* TnxServerBaseTable::asoGetServerEngine() {
  return sbtRoot && sbtRoot->Folder() ? sbtRoot->Folder()->Engine() : nullptr;
}

std::string TnxServerBaseTable::FullName() {
  if (sbtParent) return sbtParent->FullName() + ":" + sbtNameInScope;
  return sbtNameInScope;
}

TnxErrorCode TnxServerBaseTable::GetChild(const std::string& aChildName, TnxServerBaseTable*& aTable) {
  aTable = nullptr;
  if (aChildName.empty()) {
    aTable = this;
    return 0;
  }
  std::size_t colon = aChildName.find(':');
  std::string head = colon == std::string::npos ? aChildName : aChildName.substr(0, colon);
  std::string rest = colon == std::string::npos ? std::string() : aChildName.substr(colon + 1);
  if (head == ".") return GetChild(rest, aTable);
  if (head == "..") {
    if (!sbtParent)
      return EnxBaseException::nxSetMessage(DBIERR_NOSUCHTABLE, nxOriginalMessageMarker() + " No parent for table \"" +
                                                                    FullName() + "\"");
    return sbtParent->GetChild(rest, aTable);
  }
  auto it = sbtChildNames.find(nxTableKey(head));
  if (it == sbtChildNames.end())
    return EnxBaseException::nxSetMessage(DBIERR_NOSUCHTABLE, nxOriginalMessageMarker() + " No child table called \"" +
                                                                  head + "\" in table \"" + FullName() + "\"");
  return it->second->GetChild(rest, aTable);
}

TnxHResult TnxServerBaseTable::CreateInstanceFor(const std::string& aName, const TGUID& aClassID, IInterface* aOuter,
                                                 const TGUID& aInterfaceID, Ref<IInterface>& aInterface) {
  std::string head, rest;
  SplitNamePath(aName, head, rest);
  if (nxSameText(head, "<Table>")) return CreateInstanceFor(rest, aClassID, aOuter, aInterfaceID, aInterface);
  if (nxSameText(head, "<Root>")) return sbtRoot->CreateInstanceFor(rest, aClassID, aOuter, aInterfaceID, aInterface);
  return TnxLockedOptionsExtendableServerObject::CreateInstanceFor(aName, aClassID, aOuter, aInterfaceID, aInterface);
}

void TnxServerBaseTable::WriteDebugInfo(InxExceptionDataContainer& aContainer) {
  TnxLockedOptionsExtendableServerObject::WriteDebugInfo(aContainer);
  aContainer.AddString("FullName", FullName());
  if (sbtParent) aContainer.AddObject("Root", static_cast<TnxObject*>(sbtRoot), false);
  TnxPadlockGuard g(sbtCursorsPadlock);
  aContainer.AddString("OpenCursors", sbtCursorCount == 0 ? "None" : sbtCursorCount == 1 ? "One" : "Multiple");
}

TnxLSN TnxServerBaseTable::sbtCurrentLSN(TnxBaseTransaction* aTrans) {
  if (sbtBlockAccessList.empty()) return 0;
  sbtRoot->srtBeginRead();
  TnxLSN lsn = 0;
  try {
    lsn = sbtBlockAccessList[0]->baGetCurrentLSN(aTrans);
  } catch (...) {
    sbtRoot->srtEndRead();
    throw;
  }
  sbtRoot->srtEndRead();
  return lsn;
}

void TnxServerBaseTable::sbtSetTableDescriptor(TnxBaseTableDescriptor* aDescriptor) {
  sbtTableDescriptor = aDescriptor;
  sbtFieldsDescriptor = aDescriptor->FieldsDescriptor();
  sbtBlobFields.clear();
  sbtAutoIncField = -1;
  sbtRecRevField = -1;
  for (std::int32_t i = 0; i < sbtFieldsDescriptor->FieldCount(); ++i) {
    TnxFieldType t = sbtFieldsDescriptor->FieldDescriptor(i)->FieldType();
    if (nxIsBlobFieldType(t)) sbtBlobFields.push_back(i);
    if (t == nxtAutoInc && sbtAutoIncField < 0) sbtAutoIncField = i;
    if (t == nxtRecRev && sbtRecRevField < 0) sbtRecRevField = i;
  }
  sbtHasBlobFields = !sbtBlobFields.empty();
}

void TnxServerBaseTable::sbtCreateBlockAccess() {
  const auto& files = sbtRoot->Files();
  auto* dd = dynamic_cast<TnxDataDictionary*>(sbtTableDescriptor);
  std::int32_t id = dd || !sbtTableDescriptor ? 0 : sbtTableDescriptor->ID();
  for (std::size_t i = sbtBlockAccess.size(); i < files.size(); ++i) {
    TnxBlockAccess* main = this == sbtRoot ? nullptr : sbtRoot->sbtBlockAccess[i].get();
    sbtBlockAccess.push_back(std::make_unique<TnxBlockAccess>(files[i].get(), main, FullName(), id));
    sbtBlockAccessList.push_back(sbtBlockAccess.back().get());
  }
}

void TnxServerBaseTable::sbtCreateEngines(TnxBaseTransaction* aTrans) {
  sbtBlobEngine = TnxBaseBlobEngine::CreateEngine(sbtTableDescriptor, sbtBlockAccessList, aTrans);
  sbtRecordEngine = TnxBaseRecordEngine::CreateEngine(sbtTableDescriptor, sbtBlockAccessList, aTrans);
  sbtAutoIncEngine = TnxBaseAutoIncEngine::CreateEngine(sbtTableDescriptor, sbtBlockAccessList, aTrans);
  // A damaged table opened for recovery has no indices to trust.
  if (nxRecoveryFlag()) return;
  sbtIndicesEngine =
      TnxBaseIndicesEngine::CreateEngine(sbtTableDescriptor, sbtBlockAccessList, false, aTrans, sbtRecordEngine.get());
  sbtFulltextEngine =
      TnxBaseFulltextTableEngine::CreateFor(sbtTableDescriptor, sbtBlockAccessList, aTrans, sbtIndicesEngine.get());
}

void TnxServerBaseTable::sbtCreateChildTables(TnxBaseTransaction* aTrans) {
  TnxTablesDescriptor* tables = sbtTableDescriptor->TablesDescriptor();
  if (!tables) return;
  for (std::int32_t i = 0; i < tables->TableCount(); ++i) {
    TnxNestedTableDescriptor* d = tables->TableDescriptor(i);
    auto* child = nxCreateServerObject<TnxServerBaseTable>(this, d->Name(), d);
    sbtChilds.push_back(child);
    sbtChildNames[nxTableKey(d->Name())] = child;
    child->sbtSetTableDescriptor(d);
    child->sbtCreateBlockAccess();
    child->sbtCreateEngines(aTrans);
    child->sbtCreateChildTables(aTrans);
  }
}

void TnxServerBaseTable::sbtFreeChildTables() {
  while (!sbtChilds.empty()) {
    TnxServerBaseTable* c = sbtChilds.back();
    sbtChilds.pop_back();
    c->sbtFreeChildTables();
    c->sbtFreeEngines();
    c->sbtFreeBlockAccess();
    try {
      Free(c);
    } catch (...) {
    }
  }
  sbtChildNames.clear();
}

void TnxServerBaseTable::sbtFreeEngines() {
  // The full-text engine refers to the indices engine: it goes first.
  sbtFulltextEngine.reset();
  sbtIndicesEngine.reset();
  sbtAutoIncEngine.reset();
  sbtRecordEngine.reset();
  sbtBlobEngine.reset();
}

void TnxServerBaseTable::sbtFreeBlockAccess() {
  sbtBlockAccessList.clear();
  sbtBlockAccess.clear();
}

void TnxServerBaseTable::sbtRollbackEngines(TnxBaseTransaction* aTrans) {
  if (sbtBlobEngine) sbtBlobEngine->Rollback(aTrans);
  if (sbtRecordEngine) sbtRecordEngine->Rollback(aTrans);
  // The full-text indices keep their bit arrays in a BLOB engine of their own.
  if (sbtFulltextEngine) sbtFulltextEngine->Rollback(aTrans);
  for (TnxServerBaseTable* c : sbtChilds) c->sbtRollbackEngines(aTrans);
}

void TnxServerBaseTable::sbtEndTransactionLocks(TnxBaseTransaction* aTrans) {
  sbtLocks->EndTransaction(aTrans);
  for (TnxServerBaseTable* c : sbtChilds) c->sbtEndTransactionLocks(aTrans);
}

void TnxServerBaseTable::sbtInitRecRev(std::uint8_t* aData) {
  if (sbtRecRevField < 0 || !aData) return;
  if (sbtFieldsDescriptor->IsRecordFieldNull(sbtRecRevField, aData)) {
    std::uint32_t zero = 0;
    sbtFieldsDescriptor->SetRecordField(sbtRecRevField, aData, &zero);
  }
}

TnxErrorCode TnxServerBaseTable::sbtCheckRecRev(const std::uint8_t* aOldData, std::uint8_t* aNewData) {
  if (sbtRecRevField < 0 || !aOldData || !aNewData) return 0;
  auto revision = [&](const std::uint8_t* aData) {
    bool isNull = true;
    std::uint32_t v = 0;
    sbtFieldsDescriptor->GetRecordField(sbtRecRevField, aData, isNull, &v);
    return isNull ? 0u : v;
  };
  std::uint32_t oldRev = revision(aOldData), newRev = revision(aNewData);
  if (oldRev != newRev) return DBIERR_RECCHANGED;
  std::uint32_t next = oldRev + 1;
  sbtFieldsDescriptor->SetRecordField(sbtRecRevField, aNewData, &next);
  return 0;
}

void TnxServerBaseTable::sbtGetStats(TnxBaseTransaction* aTrans, TnxServerTableStats& aStats) {
  aStats = TnxServerTableStats();
  if (!sbtBlockAccessList.empty()) {
    std::unique_ptr<TnxBaseFileHeaderAccess> h = sbtBlockAccessList[0]->HeaderAccess(aTrans, false);
    aStats.stsUsedBlocks = h->UsedBlocks();
    aStats.stsAvailableBlocks = h->AvailableBlocks();
    aStats.stsHeaderSignature = nxSignatureText(h->Header());
  }
  if (TnxBaseFile* f = sbtRoot->MainFile()) {
    aStats.stsMainFileName = f->FileName();
    aStats.stsMainFileSize = f->IsTemporary() ? 0 : f->FileSize();
    aStats.stsFileVersion = f->Version();
  }
  std::vector<TnxObject*> dbs, sessions;
  {
    TnxPadlockGuard g(sbtCursorsPadlock);
    for (TnxServerBaseCursor* c = sbtCursorsHead; c; c = c->sbcTableCursorNext) {
      ++aStats.stsOpenCursors;
      if (std::find(dbs.begin(), dbs.end(), c->Database()) == dbs.end()) dbs.push_back(c->Database());
      if (std::find(sessions.begin(), sessions.end(), c->Session()) == sessions.end()) sessions.push_back(c->Session());
    }
  }
  aStats.stsOpenByDatabases = static_cast<std::uint32_t>(dbs.size());
  aStats.stsOpenBySessions = static_cast<std::uint32_t>(sessions.size());
  if (TnxBaseStreamEngine* s = sbtRoot->StreamEngine()) s->GetNamedStreamCount(aTrans, aStats.stsNamedStreamCount);
}

bool TnxServerBaseTable::sbtCloseCursors(bool aIgnoreKeepInMemory, bool aRequestClose, std::int32_t aExpectedPins) {
  {
    TnxPadlockGuard g(sbtCursorsPadlock);
    while (TnxServerBaseCursor* head = sbtCursorsHead) {
      if (!aRequestClose) return false;
      head->sbcRequestClose();
      if (sbtCursorsHead == head) return false;
    }
  }
  for (TnxServerBaseTable* c : sbtChilds)
    if (!c->sbtCloseCursors(aIgnoreKeepInMemory, aRequestClose, aExpectedPins)) return false;
  return true;
}

void TnxServerBaseTable::sbtAttachCursor(TnxServerBaseCursor* aCursor) {
  {
    TnxPadlockGuard g(sbtCursorsPadlock);
    nxListAppend<TnxServerBaseCursor, &TnxServerBaseCursor::sbcTableCursorPrev,
                 &TnxServerBaseCursor::sbcTableCursorNext>(sbtCursorsHead, sbtCursorsTail, aCursor);
    ++sbtCursorCount;
  }
  TnxPadlockGuard g(sbtRoot->sbtCursorsPadlock);
  sbtRoot->srtCursorAdded();
}

void TnxServerBaseTable::sbtDetachCursor(TnxServerBaseCursor* aCursor) {
  TnxServerRootTable* root = sbtRoot;
  root->sbtLockIsInactive.fetch_add(1);
  bool wasAttached = false;
  {
    TnxPadlockGuard g(sbtCursorsPadlock);
    if (aCursor->sbcTableCursorPrev || sbtCursorsHead == aCursor) {
      nxListRemove<TnxServerBaseCursor, &TnxServerBaseCursor::sbcTableCursorPrev,
                   &TnxServerBaseCursor::sbcTableCursorNext>(sbtCursorsHead, sbtCursorsTail, aCursor);
      --sbtCursorCount;
      wasAttached = true;
    }
  }
  if (wasAttached) {
    TnxPadlockGuard g(root->sbtCursorsPadlock);
    root->srtCursorRemoved();
  }
  auto* engine = dynamic_cast<TnxServerEngine*>(root->asoGetServerEngine());
  bool closeNow = wasAttached && !root->Destroying() &&
                  ((engine && engine->HasOption(seoCloseInactiveTables)) || root->TableScope() == tsTempUnnamed) &&
                  root->srtCanClose(false, false, 1);
  if (!closeNow) {
    root->sbtLockIsInactive.fetch_sub(1);
    return;
  }
  TnxServerFolder* folder = root->Folder();
  TnxPadlockGuard g(folder->sfTablesPadlock);
  root->sbtLockIsInactive.fetch_sub(1);
  if (!root->Destroying() && root->srtCanClose(false, false, 0)) {
    try {
      Free(root);
    } catch (const std::exception& e) {
      folder->asoConvertException(e);
    }
  }
}

// ---- TnxServerRootTable -------------------------------------------------------------------------

TnxServerRootTable::TnxServerRootTable(TnxServerFolder* aFolder, const std::string& aName, TnxOpenMode aOpenMode,
                                       TnxShareMode aShareMode, TnxTableScope aTableScope)
    : TnxServerBaseTable(aFolder, aName, nullptr),
      srtFolder(aFolder),
      srtTableScope(aTableScope),
      srtName(aName),
      srtKeyStamp(nxNextTableKeyStamp()),
      srtOpenMode(aOpenMode),
      srtShareMode(aShareMode),
      srtDictionary(std::make_unique<TnxServerDataDict>()) {
  sbtRoot = this;
  if (srtName.empty()) {
    // Unnamed tables are named by handle, never by address.
    srtName = " UnnamedTable_" + std::to_string(HandleID()) + "_" + std::to_string(gUnnamedCounter.fetch_add(1) + 1);
    sbtNameInScope = srtName;
  }
  sbtTableDescriptor = srtDictionary.get();
  sbtFieldsDescriptor = srtDictionary->FieldsDescriptor();
  srtRegisterInFolder();
}

TnxServerRootTable::~TnxServerRootTable() {
  srtUnregisterFromFolder();
  srtRemoveFromInactiveList();
  // Cursors go while the files and engines they use are still there.
  while (sbtCursorsTail) {
    TnxServerBaseCursor* c = sbtCursorsTail;
    try {
      Free(c);
    } catch (...) {
    }
    if (sbtCursorsTail == c) sbtDetachCursor(c);
  }
  {
    TnxPadlockGuard g(srtTransLinksPadlock);
    // Links still pointing here belong to transactions of a dead session; they forget the table.
    auto forget = [this](TnxServerTransactionLevelTableLink* aHead) {
      for (TnxServerTransactionLevelTableLink* l = aHead; l; l = l->ttlTableNext) l->ttlTableAdded = false;
    };
    forget(srtTransLinksPendingHead);
    forget(srtTransLinksGrantedHead);
    forget(srtTransLinksSnapshotGrantedHead);
    if (srtTransLinksPendingUpgrade) srtTransLinksPendingUpgrade->ttlTableAdded = false;
  }
  srtCloseFiles();
}

TnxHResult TnxServerRootTable::CreateInstanceFor(const std::string& aName, const TGUID& aClassID, IInterface* aOuter,
                                                 const TGUID& aInterfaceID, Ref<IInterface>& aInterface) {
  std::string head, rest;
  SplitNamePath(aName, head, rest);
  if (nxSameText(head, "<Folder>")) return srtFolder->CreateInstanceFor(rest, aClassID, aOuter, aInterfaceID, aInterface);
  return TnxServerBaseTable::CreateInstanceFor(aName, aClassID, aOuter, aInterfaceID, aInterface);
}

void TnxServerRootTable::WriteDebugInfo(InxExceptionDataContainer& aContainer) {
  TnxServerBaseTable::WriteDebugInfo(aContainer);
  aContainer.AddObject("Folder", static_cast<TnxObject*>(srtFolder), false);
  aContainer.AddBoolean("ForServer", srtForServer);
  static const char* const scopes[] = {"tsPersistent", "tsTempGlobal", "tsTempDatabase", "tsTempUnnamed"};
  static const char* const modes[] = {"omReadOnly", "omWriteOnly", "omReadWrite", "omNone"};
  static const char* const shares[] = {"smExclusive", "smShared", "smShareRead"};
  aContainer.AddString("TableScope", scopes[srtTableScope]);
  aContainer.AddString("OpenMode", modes[srtOpenMode]);
  aContainer.AddString("ShareMode", shares[srtShareMode]);
}

std::string TnxServerRootTable::ExtractPassword() {
  if (srtMainFile && srtMainFile->EncryptionEngine()) return srtMainFile->EncryptionEngine()->ExtractPassword();
  return std::string();
}

void TnxServerRootTable::srtRegisterInFolder() {
  TnxPadlockGuard g(srtFolder->sfTablesPadlock);
  srtFolderKey = nxTableKey(srtName);
  if (srtTableScope == tsTempDatabase)
    srtFolderKey += "\x01" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
  auto [it, added] = srtFolder->sfTables.emplace(srtFolderKey, this);
  if (!added && it->second != this)
    throw EnxServerEngineException(DBIERR_TABLEOPEN, std::string("Table \"%s\" is open already"), TVarRecs{srtName});
  if (!srtRegistered && srtTableScope != tsPersistent) srtFolder->sfInMemoryCount.fetch_add(1);
  // A table opened to be written would make its file's own watch hear each of its writes.
  if (!srtRegistered && srtTableScope == tsPersistent)
    srtFolder->sfForgetDictionary(srtName, srtOpenMode != omReadOnly);
  srtRegistered = true;
}

void TnxServerRootTable::srtUnregisterFromFolder() {
  TnxPadlockGuard g(srtFolder->sfTablesPadlock);
  auto it = srtFolder->sfTables.find(srtFolderKey.empty() ? nxTableKey(srtName) : srtFolderKey);
  if (it != srtFolder->sfTables.end() && it->second == this) srtFolder->sfTables.erase(it);
  if (srtRegistered && srtTableScope != tsPersistent) srtFolder->sfInMemoryCount.fetch_sub(1);
  srtRegistered = false;
}

void TnxServerRootTable::srtRename(const std::string& aNewName) {
  TnxPadlockGuard g(srtFolder->sfTablesPadlock);
  srtUnregisterFromFolder();
  if (sbtNameInScope == srtName) sbtNameInScope = aNewName;
  srtName = aNewName;
  srtKeyStamp.store(nxNextTableKeyStamp(), std::memory_order_relaxed);
  if (srtDictionary) {
    bool ro = srtDictionary->ReadOnly();
    srtDictionary->ForceOffReadOnly();
    srtDictionary->_BaseName(aNewName);
    if (ro) srtDictionary->ForceOnReadOnly();
  }
  srtRegisterInFolder();
}

TnxErrorCode TnxServerRootTable::srtAuthenticate(const TnxUnicodeStrings& aPasswords) {
  if (!srtMainFile || !srtMainFile->EncryptionEngine()) return 0;
  return srtMainFile->EncryptionEngine()->AuthenticatePassword(aPasswords);
}

TnxErrorCode TnxServerRootTable::srtCreateFile(std::int32_t aIndex, TnxBaseTransaction* aTrans,
                                               TnxBaseTempStorage* aTempStore, TnxFileAttributes aAttributes,
                                               bool aForServer, const TnxUnicodeStrings& aPasswords,
                                               bool aWriteThrough) {
  TnxServerEngine* engine = srtFolder->Engine();
  TnxFileDescriptor* fd = srtDictionary->FilesDescriptor()->FileDescriptor(aIndex);
  if (aIndex > 0) {
    srtFiles[aIndex] =
        TnxBaseFile::Alloc(true, srtFolder->sfFilePath(srtName, fd->Extension()), engine->BufferManager(), aAttributes);
  }
  TnxBaseFile* f = srtFiles[aIndex].get();
  f->SetSnapshotBlockCount(&srtSnapshotBlockCount);
  f->SetAttributes(aAttributes);
  f->SetForServer(aForServer);
  f->SetEncryptionEngineName(srtDictionary->EncryptionEngine());
  f->SetStreamEngineName(srtDictionary->StreamDescriptor() && !srtDictionary->StreamDescriptor()->StreamEngine().empty()
                              ? srtDictionary->StreamDescriptor()->StreamEngine()
                              : "nx1xDefault");
  f->SetTempStore(aTempStore);
  f->SetInitialSize(fd->InitialSize());
  f->SetGrowSize(fd->GrowSize());
  f->SetMaxID(srtDictionary->CurrentID());
  TnxErrorCode code = 0;
  try {
    // Written through (its commit forces it to disk) unless its maker forces it later.
    f->OpenFile(srtOpenMode, srtShareMode, aWriteThrough, true);
    if (f->OpenMode() == omReadOnly) srtOpenMode = omReadOnly;
    f->SetBlockSize(fd->BlockSize());
    f->SetVersion(nxNewTableFileVersion);
    code = f->AddHeader(aTrans, aPasswords, srtDictionary->HeaderSignature());
  } catch (const std::exception& e) {
    code = asoConvertException(e);
  }
  if (code != 0) {
    try {
      engine->BufferManager()->RemoveFile(f);
      if (f->FileIsOpen()) f->CloseFile();
    } catch (...) {
    }
    if (aIndex > 0) srtFiles[aIndex].reset();
  }
  return code;
}

void TnxServerRootTable::srtAdoptDictionary(std::unique_ptr<TnxServerDataDict> aDictionary) {
  srtDictionary = std::move(aDictionary);
  sbtTableDescriptor = srtDictionary.get();
  sbtFieldsDescriptor = srtDictionary->FieldsDescriptor();
}

std::unique_ptr<TnxServerDataDict> TnxServerRootTable::srtReleaseDictionary() {
  std::unique_ptr<TnxServerDataDict> d = std::move(srtDictionary);
  srtAdoptDictionary(std::make_unique<TnxServerDataDict>());
  return d;
}

TnxErrorCode TnxServerRootTable::srtBuildFiles(TnxBaseTransaction* aTrans, const TnxUnicodeStrings& aPasswords,
                                               const std::string& aTableName, TnxBaseTempStorage* aTempStore,
                                               TnxFileAttributes aAttributes, TnxDataDictionary* aDictionary,
                                               bool aForServer, bool aWriteThrough) {
  TnxErrorCode r = srtCloseFiles();
  if (r != 0) return r;
  srtForServer = aForServer;
  TnxServerEngine* engine = srtFolder->Engine();
  try {
    srtFiles.clear();
    srtFiles.resize(static_cast<std::size_t>(std::max(1, aDictionary->FilesDescriptor()->FileCount())));
    srtFiles[0] = TnxBaseFile::Alloc(true, srtFolder->sfFilePath(srtName, engine->TableExtension()),
                                     engine->BufferManager(), aAttributes);
    srtMainFile = srtFiles[0].get();
    srtDictionary->ForceOffReadOnly();
    if (aDictionary != srtDictionary.get()) srtDictionary->Assign(aDictionary);
    if (!aPasswords.empty() && srtDictionary->EncryptionEngine().empty()) {
      for (const char* name : {"nxsAesCcm256", "nxsAesCcm128", "nx1xDefault"})
        if (TnxBaseEncryptionEngine::HasEngine(name, aForServer)) {
          srtDictionary->SetEncryptionEngine(name);
          break;
        }
    }
    srtDictionary->CheckValid(true);
    for (std::size_t i = 0; i < srtFiles.size() && r == 0; ++i)
      r = srtCreateFile(static_cast<std::int32_t>(i), aTrans, aTempStore, aAttributes, aForServer, aPasswords,
                        aWriteThrough);
    if (r == 0) {
      sbtCreateBlockAccess();
      srtStreamEngine = TnxBaseStreamEngine::CreateEngine(srtDictionary.get(), sbtBlockAccessList[0], aTrans);
      srtStreamEngine->Initialize(srtDictionary.get());
      if (srtTableScope == tsTempUnnamed) {
        // A result set is never opened again from its file: its dictionary lives in memory only,
        // which spares every query's result the writing of a stream nobody reads.
        srtDictionary->CheckValid(false);
        srtDictionary->_BaseName(srtStreamEngine->DataFile()->BaseName());
        srtDictionary->ForceOnReadOnly();
      } else {
        srtDictionary->WriteToFile(srtStreamEngine.get(), aTrans, static_cast<std::int32_t>(nxServerVersion));
      }
      sbtSetTableDescriptor(srtDictionary.get());
      sbtCreateEngines(aTrans);
      sbtCreateChildTables(aTrans);
      if (!aTableName.empty()) {
        TnxMemoryStream ms;
        {
          TnxWriter w(ms);
          w.WriteString(aTableName);
        }
        r = srtStreamEngine->WriteNamedStream(aTrans, "$TableName", ms);
      }
    }
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  if (r != 0) {
    srtCloseFiles();
    if (srtTableScope == tsPersistent) srtDeleteFiles();
  }
  return r;
}

void TnxServerRootTable::srtOpenOneFile(std::unique_ptr<TnxBaseFile>& aFile, const TnxUnicodeStrings& aPasswords,
                                        bool aWriteThru, bool& aIsReadOnly) {
  aFile->OpenFile(srtOpenMode, srtShareMode, aWriteThru, false);
  if (aFile->OpenMode() == omReadOnly) srtOpenMode = omReadOnly;
  if (aFile->IsLink()) srtFileIsLink = true;
  NotifyExtenders(eaOpenFile, false, {static_cast<const void*>(aFile.get())});
  TnxReleaseMethod rel;
  PnxBlock header = nullptr;
  bool ro = false;
  TnxErrorCode code =
      srtFolder->Engine()->BufferManager()->AddFile(aFile.get(), nullptr, aPasswords, false, rel, header, ro);
  rel(header);
  if (ro) aIsReadOnly = true;
  if (code != 0) {
    srtFolder->Engine()->BufferManager()->RemoveFile(aFile.get());
    throw EnxServerEngineException(code);
  }
}

TnxErrorCode TnxServerRootTable::srtOpenFiles(TnxBaseTransaction* aTrans, const TnxUnicodeStrings& aPasswords,
                                              bool& aIsReadOnly, TnxFileAttributes aAttributes, bool aForServer,
                                              bool aDictionaryOnly) {
  aIsReadOnly = false;
  srtFileIsLink = false;
  TnxErrorCode r = srtCloseFiles();
  if (r != 0) return r;
  srtForServer = aForServer;
  TnxServerEngine* engine = srtFolder->Engine();
  TnxBufferManager* bm = engine->BufferManager();
  try {
    // The file is found without regard to case; the table takes the spelling of the disk.
    std::string disk;
    r = srtFolder->sfFindTableFile(srtName, disk);
    if (r == DBIERR_NOSUCHTABLE) return r;
    if (r == 0 && disk != srtName) srtRename(disk);
    r = 0;
    srtFiles.clear();
    srtFiles.resize(1);
    srtFiles[0] = TnxBaseFile::Alloc(true, srtFolder->sfFilePath(srtName, engine->TableExtension()), bm);
    srtMainFile = srtFiles[0].get();
    srtMainFile->SetSnapshotBlockCount(&srtSnapshotBlockCount);
    srtMainFile->SetAttributes(aAttributes);
    srtMainFile->SetForServer(aForServer);
    srtOpenOneFile(srtFiles[0], aPasswords, aForServer, aIsReadOnly);
    sbtCreateBlockAccess();
    srtStreamEngine = TnxBaseStreamEngine::CreateEngine(static_cast<TnxBaseStreamDescriptor*>(nullptr),
                                                        sbtBlockAccessList[0], aTrans);
    srtDictionary->ReadFromFile(srtStreamEngine.get(), aTrans);
    srtStreamEngine->Initialize(srtDictionary.get());
    TnxFilesDescriptor* files = srtDictionary->FilesDescriptor();
    TnxFileDescriptor* fd0 = files->FileDescriptor(0);
    srtMainFile->SetInitialSize(fd0->InitialSize());
    srtMainFile->SetGrowSize(fd0->GrowSize());
    srtMainFile->SetMaxID(srtDictionary->CurrentID());
    for (std::int32_t i = 1; i < files->FileCount(); ++i) {
      srtFiles.push_back(TnxBaseFile::Alloc(
          true, srtFolder->sfFilePath(srtName, files->FileDescriptor(i)->Extension()), bm));
      TnxBaseFile* f = srtFiles.back().get();
      f->SetSnapshotBlockCount(&srtSnapshotBlockCount);
      f->SetAttributes(aAttributes);
      f->SetForServer(aForServer);
      srtOpenOneFile(srtFiles.back(), aPasswords, aForServer, aIsReadOnly);
    }
    sbtCreateBlockAccess();
    sbtSetTableDescriptor(srtDictionary.get());
    if (!aDictionaryOnly) {
      sbtCreateEngines(nullptr);
      sbtCreateChildTables(nullptr);
      NotifyExtenders(eaOpenFiles, false);
    }
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  if (r == DBIERR_OPENFAILED)
    r = EnxBaseException::nxSetMessage(DBIERR_NOSUCHTABLE, nxOriginalMessageMarker() +
                                                               " Error opening files for root table \"" + FullName() +
                                                               "\"");
  if (r != 0) srtCloseFiles();
  return r;
}

TnxErrorCode TnxServerRootTable::srtCloseFiles() {
  try {
    srtStreamEngine.reset();
    sbtFreeChildTables();
    sbtFreeEngines();
    sbtFreeBlockAccess();
    TnxBufferManager* bm = srtFolder->Engine()->BufferManager();
    for (std::size_t i = srtFiles.size(); i-- > 0;) {
      TnxBaseFile* f = srtFiles[i].get();
      if (!f) continue;
      try {
        if (f->FileIsOpen()) f->CloseFile();
        if (bm) bm->RemoveFile(f);
      } catch (const std::exception& e) {
        asoConvertException(e);
      }
      srtFiles[i].reset();
    }
    srtFiles.clear();
    srtMainFile = nullptr;
    return 0;
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

void TnxServerRootTable::srtDeleteFiles() {
  TnxServerEngine* engine = srtFolder->Engine();
  auto del = [](const std::string& aName) {
    try {
      nxDeleteFile(aName);
    } catch (...) {
    }
  };
  del(srtFolder->sfFilePath(srtName, engine->TableExtension()));
  TnxFilesDescriptor* files = srtDictionary->FilesDescriptor();
  for (std::int32_t i = 1; i < files->FileCount(); ++i) del(srtFolder->sfFilePath(srtName, files->FileDescriptor(i)->Extension()));
}

TnxErrorCode TnxServerRootTable::srtChangePassword(TnxBaseTransaction* aTrans, const std::string& aNewPassword) {
  try {
    for (TnxBlockAccess* ba : sbtBlockAccessList) ba->ChangePassword(aTrans, aNewPassword);
    return 0;
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

void TnxServerRootTable::srtSyncMaxID() {
  for (auto& f : srtFiles)
    if (f) f->SetMaxID(srtDictionary->CurrentID());
}

void TnxServerRootTable::srtCursorAdded() {
  if (srtCursorCount == 0) srtRemoveFromInactiveList();
  ++srtCursorCount;
}

void TnxServerRootTable::srtCursorRemoved() {
  if (--srtCursorCount == 0 && srtTableScope == tsPersistent) srtAddToInactiveList();
}

void TnxServerRootTable::srtAddToInactiveList() {
  TnxServerEngine* e = srtFolder->Engine();
  TnxPadlockGuard g(e->seInactiveTablesPadlock);
  if (srtInServerEngineInactiveTables || Destroying()) return;
  srtInactiveSince = Now();
  nxListAppend<TnxServerRootTable, &TnxServerRootTable::srtServerEngineInactiveTablesPrev,
               &TnxServerRootTable::srtServerEngineInactiveTablesNext>(e->seInactiveTablesHead,
                                                                       e->seInactiveTablesTail, this);
  srtInServerEngineInactiveTables = true;
  e->seInactiveTablesCount++;
}

void TnxServerRootTable::srtRemoveFromInactiveList() {
  TnxServerEngine* e = srtFolder->Engine();
  TnxPadlockGuard g(e->seInactiveTablesPadlock);
  if (!srtInServerEngineInactiveTables) return;
  nxListRemove<TnxServerRootTable, &TnxServerRootTable::srtServerEngineInactiveTablesPrev,
               &TnxServerRootTable::srtServerEngineInactiveTablesNext>(e->seInactiveTablesHead,
                                                                       e->seInactiveTablesTail, this);
  srtInServerEngineInactiveTables = false;
  e->seInactiveTablesCount--;
}

bool TnxServerRootTable::srtCanClose(bool aIgnoreKeepInMemory, bool aRequestClose, std::int32_t aExpectedPins) {
  std::int32_t pins = sbtLockIsInactive.load();
  if (srtTableScope == tsTempUnnamed && sbtCursorCount == 0 && pins == aExpectedPins) {
    // An unnamed table nobody uses any more lets its transactions go.
    while (true) {
      TnxServerTransactionLevelTableLink* l;
      {
        TnxPadlockGuard g(srtTransLinksPadlock);
        l = srtTransLinksGrantedHead ? srtTransLinksGrantedHead : srtTransLinksSnapshotGrantedHead;
      }
      if (!l) break;
      delete l;
    }
  }
  {
    TnxPadlockGuard g(srtTransLinksPadlock);
    if (srtTransLinksPendingUpgrade || srtTransLinksPendingHead || srtTransLinksGrantedHead ||
        srtTransLinksSnapshotGrantedHead)
      return false;
  }
  if (srtSnapshotBlockCount.load() > 0 || pins != aExpectedPins) return false;
  if ((srtTableScope == tsTempGlobal || srtTableScope == tsTempDatabase) && !aIgnoreKeepInMemory) return false;
  if (!sbtCloseCursors(aIgnoreKeepInMemory, aRequestClose, aExpectedPins)) return false;
  if (!srtCommitPadlock.TryLock()) return false;
  srtCommitPadlock.Unlock();
  if (srtGroupFlushes.load() > 0) return false;
  return true;
}

// ---- Lock queues --------------------------------------------------------------------------------

int TnxServerRootTable::srtCheckLockConflict(TnxServerTransactionLevelTableLink* aLink) {
  if (aLink->ttlReason) aLink->ttlReason->Clear();
  if (!srtTransLinksGrantedHead) return 0;
  if (aLink->ttlInsert) {
    // Inserters go side by side: none of them has written into the table before its commit.
    // A reader's shared lock or a writer's exclusive one keeps them out (the granted links are
    // all shared, all insert locks, or one exclusive lock with the link it upgrades).
    for (TnxServerTransactionLevelTableLink* g = srtTransLinksGrantedHead; g; g = g->ttlTableNext) {
      if (g->ttlInsert) continue;
      srtBuildLockReason(aLink, g);
      return aLink->OwningSession() && g->OwningSession() == aLink->OwningSession() ? 2 : 1;
    }
    return 0;
  }
  if (!aLink->ttlExclusive) {
    // A reader inside a transaction waits for the inserters: what it reads stays as it read it.
    if (srtTransLinksGrantedHead->ttlExclusive || srtTransLinksGrantedHead->ttlInsert) {
      srtBuildLockReason(aLink, srtTransLinksGrantedHead);
      return 1;
    }
    return 0;
  }
  if (srtTransLinksGrantedHead == aLink->ttlConvertFrom && !srtTransLinksGrantedHead->ttlTableNext) return 0;
  if (!aLink->OwningSession()) return 1;
  TnxServerTransactionLevelTableLink* last = nullptr;
  for (TnxServerTransactionLevelTableLink* g = srtTransLinksGrantedHead; g; g = g->ttlTableNext) {
    if (g == aLink->ttlConvertFrom) continue;
    last = g;
    if (g->OwningSession() == aLink->OwningSession()) {
      srtBuildLockReason(aLink, g);
      return 2;
    }
  }
  if (last) srtBuildLockReason(aLink, last);
  return last ? 1 : 0;
}

void TnxServerRootTable::srtGrantLink(TnxServerTransactionLevelTableLink* aLink) {
  aLink->ttlRemoveFromTable();
  if (aLink->ttlState.load() == ttlsPendingUpgrade) {
    aLink->ttlState.store(ttlsGranted);
    aLink->ttlGrantConversion();
  } else {
    aLink->ttlState.store(ttlsGranted);
    aLink->ttlAddToTable();
  }
  if (aLink->ttlEvent) aLink->ttlEvent->SignalEvent();
}

void TnxServerRootTable::srtFailLink(TnxServerTransactionLevelTableLink* aLink) {
  aLink->ttlRemoveFromTable();
  aLink->ttlState.store(ttlsFailed);
  if (aLink->ttlEvent) aLink->ttlEvent->SignalEvent();
}

bool TnxServerRootTable::srtTryGrantLink(TnxServerTransactionLevelTableLink* aLink) {
  switch (srtCheckLockConflict(aLink)) {
    case 0:
      srtGrantLink(aLink);
      return true;
    case 2:
      srtFailLink(aLink);
      return true;
    default:
      return false;
  }
}

void TnxServerRootTable::srtProcessPendingLinks() {
  if (srtTransLinksPendingUpgrade) {
    srtTryGrantLink(srtTransLinksPendingUpgrade);
    return;
  }
  // Strictly in arrival order: the first request that must wait holds up those behind it.
  while (srtTransLinksPendingHead && srtTryGrantLink(srtTransLinksPendingHead)) {
  }
}

void TnxServerRootTable::srtBuildLockReason(TnxServerTransactionLevelTableLink* aLink,
                                            TnxServerTransactionLevelTableLink* aConflict) {
  TnxLockFailureReason* reason = aLink->ttlReason;
  if (!reason) return;
  // The list is filled once: a later refusal of the same request adds nothing.
  aLink->ttlReason = nullptr;
  const char* req = aLink->ttlExclusive ? "exclusive" : aLink->ttlInsert ? "insert" : "shared";
  const char* upg = aLink->ttlConvertFrom ? " upgrade " : " ";
  std::string line;
  bool multiple = false;
  if (aConflict) {
    for (TnxServerTransactionLevelTableLink* g = srtTransLinksGrantedHead; g; g = g->ttlTableNext)
      if (g != aConflict && g != aLink->ttlConvertFrom) multiple = true;
    const char* conf = aConflict->ttlExclusive ? "exclusive" : aConflict->ttlInsert ? "insert" : "shared";
    line = Format("The requested %s transaction lock%sfor table \"%s\" could not be granted due to ", req, upg,
                  FullName()) +
           (multiple ? Format("multiple conflicting %s locks.", conf) : Format("a conflicting %s transaction lock.", conf)) +
           nxExceptionDataTag("LockError.Type", "transaction") +
           nxExceptionDataTag("LockError.RequestExclusive", aLink->ttlExclusive ? "1" : "0") +
           nxExceptionDataTag("LockError.ConflictExclusive", aConflict->ttlExclusive ? "1" : "0") +
           nxExceptionDataTag("LockError.ConflictMultiple", multiple ? "1" : "0");
  } else {
    line = Format("The requested %s transaction lock%sfor table \"%s\" could not be granted.", req, upg, FullName()) +
           nxExceptionDataTag("LockError.Type", "transaction") +
           nxExceptionDataTag("LockError.RequestExclusive", aLink->ttlExclusive ? "1" : "0");
  }
  reason->Add(line);
  reason->Add("");
  TnxObject* other = aConflict ? aConflict->OwningSession() : nullptr;
  if (!other) {
    reason->Add("The conflict occurred with an unknown session." + nxExceptionDataTag("LockError.UnknownSession", "1"));
  } else if (other == aLink->OwningSession()) {
    reason->Add(nxExceptionDataTag("LockError.SameSession", "1"));
    reason->SetSameSession(true);
  } else {
    reason->Add(multiple ? "One of the conflicting Sessions is:" : "The conflict occurred with the following session:");
    if (auto* s = dynamic_cast<TnxAbstractSession*>(other)) s->GetUserInfo(*reason);
  }
}

// ---- The commit bracket ---------------------------------------------------------------------------

void TnxServerRootTable::srtBeginCommit() {
  srtCommitPadlock.Lock();
  srtContentPortal.BeginWrite();
}

void TnxServerRootTable::srtEndCommit(TnxBaseTransaction* aTrans) {
  try {
    sbtEndTransactionLocks(aTrans);
  } catch (...) {
    srtContentPortal.EndWrite();
    throw;
  }
  srtContentPortal.EndWrite();
}

void TnxServerRootTable::srtCommitDone() { srtCommitPadlock.Unlock(); }

// ---- Waits between transactions --------------------------------------------------------------

namespace {
struct TTransactionWait {
  const void* Table = nullptr;
  const void* Key = nullptr;
  std::vector<const void*> Owners;
};
struct TTransactionWaitsState {
  std::mutex Mutex;
  std::unordered_map<const void*, TTransactionWait> Waits;
  std::atomic<std::size_t> Count{0};
};
TTransactionWaitsState& TransactionWaits() {
  static TTransactionWaitsState s;
  return s;
}
}  // namespace

bool TnxTransactionWaits::Begin(const void* aWaiter, const void* aTable, const void* aKey,
                                const std::vector<const void*>& aOwners) {
  TTransactionWaitsState& s = TransactionWaits();
  std::lock_guard<std::mutex> g(s.Mutex);
  // Each transaction waits for one thing at a time (its session's thread): the walk follows
  // the owners' own waits until it meets the waiter or runs out.
  std::vector<const void*> next(aOwners.begin(), aOwners.end());
  std::vector<const void*> seen;
  while (!next.empty()) {
    const void* t = next.back();
    next.pop_back();
    if (t == aWaiter) return false;
    if (std::find(seen.begin(), seen.end(), t) != seen.end()) continue;
    seen.push_back(t);
    auto it = s.Waits.find(t);
    if (it != s.Waits.end()) next.insert(next.end(), it->second.Owners.begin(), it->second.Owners.end());
  }
  auto [it, added] = s.Waits.try_emplace(aWaiter);
  it->second = TTransactionWait{aTable, aKey, aOwners};
  if (added) s.Count.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void TnxTransactionWaits::End(const void* aWaiter) {
  TTransactionWaitsState& s = TransactionWaits();
  std::lock_guard<std::mutex> g(s.Mutex);
  if (s.Waits.erase(aWaiter) != 0) s.Count.fetch_sub(1, std::memory_order_relaxed);
}

bool TnxTransactionWaits::Any() { return TransactionWaits().Count.load(std::memory_order_relaxed) != 0; }
std::size_t TnxTransactionWaits::Count() { return TransactionWaits().Count.load(std::memory_order_relaxed); }

void TnxTransactionWaits::RefreshClaims(const void* aTable, const std::function<const void*(const void*)>& aOwnerOf) {
  TTransactionWaitsState& s = TransactionWaits();
  std::lock_guard<std::mutex> g(s.Mutex);
  for (auto& [waiter, w] : s.Waits) {
    if (w.Table != aTable || !w.Key) continue;
    const void* owner = aOwnerOf(w.Key);
    w.Owners.clear();
    if (owner) w.Owners.push_back(owner);
  }
}

void TnxTransactionWaits::SetOwners(const void* aWaiter, const std::vector<const void*>& aOwners) {
  TTransactionWaitsState& s = TransactionWaits();
  std::lock_guard<std::mutex> g(s.Mutex);
  auto it = s.Waits.find(aWaiter);
  if (it != s.Waits.end()) it->second.Owners = aOwners;
}

void TnxTransactionWaits::Gone(const void* aTransaction) {
  TTransactionWaitsState& s = TransactionWaits();
  if (s.Count.load(std::memory_order_relaxed) == 0) return;
  std::lock_guard<std::mutex> g(s.Mutex);
  if (s.Waits.erase(aTransaction) != 0) s.Count.fetch_sub(1, std::memory_order_relaxed);
  // Its address may come again with another transaction, which must not inherit old waits.
  for (auto& [waiter, w] : s.Waits) std::erase(w.Owners, aTransaction);
}

int TnxServerRootTable::srtClaimKey(const TClaimedKey& aKey, const void* aOwner) {
  std::unique_lock<std::mutex> g(srtInsertMutex);
  int result = 0;
  bool waited = false;
  while (true) {
    auto [it, added] = srtClaimedKeys.try_emplace(aKey, aOwner);
    if (added) break;
    if (it->second == aOwner) {
      result = 1;
      break;
    }
    // Another inserter writes this key at its commit: it is refused or free once that one ends,
    // unless that one waits for this one (then neither would end before its deadline). Asked at
    // every wake-up: the key may have another owner by then.
    if (!TnxTransactionWaits::Begin(aOwner, this, &aKey, {it->second})) {
      result = 3;
      break;
    }
    waited = true;
    const std::uint32_t remaining = nxThreadTimeoutRemaining();
    if (remaining <= 5) {
      result = 2;
      break;
    }
    srtClaimsChanged.wait_for(g, std::chrono::milliseconds(std::min<std::uint32_t>(remaining, 1000)));
  }
  if (waited) TnxTransactionWaits::End(aOwner);
  return result;
}

void TnxServerRootTable::srtReleaseKeys(const std::vector<TClaimedKey>& aKeys, const void* aOwner) {
  if (aKeys.empty()) return;
  {
    std::lock_guard<std::mutex> g(srtInsertMutex);
    for (const TClaimedKey& k : aKeys) {
      auto it = srtClaimedKeys.find(k);
      if (it != srtClaimedKeys.end() && it->second == aOwner) srtClaimedKeys.erase(it);
    }
    // A claim waiting for a key that went waits for its owner no longer (the owner may go on
    // and wait for the claimer before the claimer wakes).
    if (TnxTransactionWaits::Any())
      TnxTransactionWaits::RefreshClaims(this, [this](const void* aKey) -> const void* {
        auto it = srtClaimedKeys.find(*static_cast<const TClaimedKey*>(aKey));
        return it == srtClaimedKeys.end() ? nullptr : it->second;
      });
  }
  srtClaimsChanged.notify_all();
}

bool TnxServerRootTable::srtTakeInsertTurn(const void* aOwner) {
  std::unique_lock<std::mutex> g(srtInsertMutex);
  if (!srtInsertTurn || srtInsertTurn == aOwner) {
    srtInsertTurn = aOwner;
    return true;
  }
  TTurnWaiter w;
  w.Owner = aOwner;
  srtTurnWaiters.push_back(&w);
  while (!w.Granted) {
    const std::uint32_t remaining = nxThreadTimeoutRemaining();
    if (remaining <= 5) {
      srtTurnWaiters.erase(std::find(srtTurnWaiters.begin(), srtTurnWaiters.end(), &w));
      return false;
    }
    w.Woken.wait_for(g, std::chrono::milliseconds(std::min<std::uint32_t>(remaining, 1000)));
  }
  return true;
}

void TnxServerRootTable::srtGiveInsertTurn(const void* aOwner) {
  std::lock_guard<std::mutex> g(srtInsertMutex);
  if (srtInsertTurn != aOwner) return;
  srtInsertTurn = nullptr;
  if (srtTurnWaiters.empty()) return;
  TTurnWaiter* next = srtTurnWaiters.front();
  srtTurnWaiters.pop_front();
  srtInsertTurn = next->Owner;
  next->Granted = true;
  next->Woken.notify_one();
}

bool TnxServerRootTable::srtWritesThrough() const {
  for (const std::unique_ptr<TnxBaseFile>& f : srtFiles)
    if (f && (f->Attributes() & nxfaTransWriteThrough)) return true;
  return false;
}

// ---- Linked BLOBs --------------------------------------------------------------------------------

TnxBlobLinkHandler::TnxBlobLinkHandler(TnxServerDatabase* aDatabase)
    : TnxBaseBlobLinkHandler(aDatabase), blhDatabase(aDatabase) {
  blhRequestClose = nxCreateRequestCloseHandler([this](TnxAbstractCursor* aCursor) { blhRequestCloseCursor(aCursor); });
}

TnxBlobLinkHandler::~TnxBlobLinkHandler() {
  blhDestroying.store(true);
  blhRequestClose->Disconnect();
  blhPortal.BeginWrite();
  for (auto it = blhBlobCursors.rbegin(); it != blhBlobCursors.rend(); ++it) {
    try {
      TnxAbstractServerObject::Free(it->second);
    } catch (...) {
    }
  }
  blhBlobCursors.clear();
  blhPortal.EndWrite();
}

TnxErrorCode TnxBlobLinkHandler::blhGetCursor(const std::string& aTableName, const std::string& aPassword,
                                              TnxServerBaseCursor*& aCursor) {
  aCursor = nullptr;
  std::string key = nxTableKey(aTableName);
  {
    blhPortal.BeginRead();
    auto it = blhBlobCursors.find(key);
    if (it != blhBlobCursors.end()) aCursor = it->second;
    blhPortal.EndRead();
  }
  if (aCursor) return 0;
  blhPortal.BeginWrite();
  TnxErrorCode r = 0;
  try {
    auto it = blhBlobCursors.find(key);
    if (it != blhBlobCursors.end()) {
      aCursor = it->second;
    } else {
      TnxAbstractCursor* c = nullptr;
      r = blhDatabase->sdCursorOpen(c, aTableName, aPassword, false, omReadOnly, smShared, false,
                                    blhDatabase->Timeout(), false);
      if (r == 0) {
        auto* sc = dynamic_cast<TnxServerBaseCursor*>(c);
        if (!sc) {
          TnxAbstractServerObject::Free(c);
          r = DBIERR_NOTSUPPORTED;
        } else {
          sc->sbcSetOnRequestClose(blhRequestClose);
          blhBlobCursors[key] = sc;
          aCursor = sc;
        }
      }
    }
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  blhPortal.EndWrite();
  return r;
}

void TnxBlobLinkHandler::blhRequestCloseCursor(TnxAbstractCursor* aCursor) {
  if (blhDestroying.load()) return;
  blhPortal.BeginWrite();
  for (auto it = blhBlobCursors.begin(); it != blhBlobCursors.end(); ++it)
    if (it->second == aCursor) {
      TnxServerBaseCursor* c = it->second;
      blhBlobCursors.erase(it);
      try {
        TnxAbstractServerObject::Free(c);
      } catch (...) {
      }
      break;
    }
  blhPortal.EndWrite();
}

TnxErrorCode TnxBlobLinkHandler::BlobLinkGetLength(const std::string& aTableName, std::int64_t aBlobNr,
                                                   std::uint32_t& aLength) {
  aLength = 0;
  TnxServerBaseCursor* c = nullptr;
  TnxErrorCode r = blhGetCursor(aTableName, std::string(), c);
  if (r != 0) return r;
  blhPortal.BeginRead();
  r = c->sbcBlobGetLength(-1, aBlobNr, aLength, false);
  blhPortal.EndRead();
  return r;
}

TnxErrorCode TnxBlobLinkHandler::BlobLinkRead(const std::string& aTableName, std::int64_t aBlobNr,
                                              std::uint32_t aOffset, std::uint32_t aLen, TStream& aStream) {
  TnxServerBaseCursor* c = nullptr;
  TnxErrorCode r = blhGetCursor(aTableName, std::string(), c);
  if (r != 0) return r;
  blhPortal.BeginRead();
  r = c->sbcBlobRead(-1, aBlobNr, aOffset, aLen, aStream, false);
  blhPortal.EndRead();
  return r;
}

}  // namespace korvi
