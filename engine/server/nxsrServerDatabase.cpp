// A session's view of one folder: tables found or opened for cursors (shared per engine, share
// rules between cursors, cursor sources for names that are no tables), the database's temporary
// tables, changed tables, dictionaries, statements, the file-level table operations and the
// journal recovery of a folder's first database.

#include <sys/statvfs.h>

#include <algorithm>

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxllStreams.h"
#include "engine/server/nxsrServerEngine.h"
#include "engine/server/nxsrServerStatement.h"
#include "engine/server/nxsrObjectDisconnect.h"
#include "engine/server/nxsrServerTasks.h"
#include "engine/mappers/nxsdTableMapperDescriptor.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxllUtils.h"

namespace korvi {

// {5C00AAC9-F6CE-4ECB-BE82-FBED01C2CCE6}
constexpr TGUID nxDatabaseClassID{0x5C00AAC9, 0xF6CE, 0x4ECB, {0xBE, 0x82, 0xFB, 0xED, 0x01, 0xC2, 0xCC, 0xE6}};

namespace {
std::string NotFoundMessage(const std::string& aName) {
  return nxOriginalMessageMarker() + " Root table \"" + aName + "\" not found";
}
}  // namespace

// ---- The table map ------------------------------------------------------------------------------

TnxTableMapper::~TnxTableMapper() {
  TnxPadlockGuard g(tmPadlock);
  while (!tmMappings.empty()) {
    TnxServerRootTable* t = std::prev(tmMappings.end())->second;
    tmMappings.erase(std::prev(tmMappings.end()));
    try {
      TnxAbstractServerObject::Free(t);
    } catch (...) {
    }
  }
}

bool TnxTableMapper::tmContains(const std::string& aName) {
  TnxPadlockGuard g(tmPadlock);
  return tmMappings.count(nxTableKey(aName)) > 0;
}

// ---- Cursor sources ------------------------------------------------------------------------------

TnxServerDatabaseCursorSourceContainer::TnxServerDatabaseCursorSourceContainer(
    TnxServerDatabase* aDatabase, const Ref<InxDatabaseCursorSource>& aSource)
    : cscLock(aDatabase->SessionLockRef()), cscDatabase(aDatabase), cscSource(aSource) {
  nxListAppend<TnxServerDatabaseCursorSourceContainer, &TnxServerDatabaseCursorSourceContainer::cscDatabasePrev,
               &TnxServerDatabaseCursorSourceContainer::cscDatabaseNext>(aDatabase->sdCursorSourceHead,
                                                                         aDatabase->sdCursorSourceTail, this);
  // The database's list holds the container until it is unregistered.
  _AddRef();
}

TnxServerDatabaseCursorSourceContainer::~TnxServerDatabaseCursorSourceContainer() = default;

TnxErrorCode TnxServerDatabaseCursorSourceContainer::Unregister() {
  if (!cscDatabase) return 0;
  Ref<TnxSimpleLock> lock = cscLock;
  Ref<TnxServerDatabaseCursorSourceContainer> self(this);
  TnxSessionLockScope scope(lock && !lock->IsFailedPermanent() ? lock.get() : nullptr);
  nxListRemove<TnxServerDatabaseCursorSourceContainer, &TnxServerDatabaseCursorSourceContainer::cscDatabasePrev,
               &TnxServerDatabaseCursorSourceContainer::cscDatabaseNext>(cscDatabase->sdCursorSourceHead,
                                                                         cscDatabase->sdCursorSourceTail, this);
  cscDatabase = nullptr;
  cscSource = nullptr;
  cscLock = nullptr;
  _Release();
  return 0;
}

// ---- Construction ---------------------------------------------------------------------------------

TnxServerDatabase::TnxServerDatabase(TnxServerSession* aSession, TnxServerTransContext* aTransContext,
                                     const std::string& aAlias, TnxServerFolder* aFolder, std::uint32_t aTimeout,
                                     TnxOpenMode aOpenMode, TnxShareMode aShareMode)
    : TnxSqlAbstractDatabase(aSession, aTransContext, aTimeout, aOpenMode, aShareMode),
      sdAlias(aAlias),
      sdFolder(aFolder),
      sdTables(Ref<InxTableMapper>(new TnxTableMapper())) {
  sdLastCheckLSN = aFolder->Engine()->BufferManager()->CurrentLSN();
  sdFolderStructureGeneration = aFolder->StructureGeneration();
  sdBlobLinkHandler = new TnxBlobLinkHandler(this);
  try {
    sdAddToFolder();
  } catch (...) {
    delete sdBlobLinkHandler;
    sdBlobLinkHandler = nullptr;
    throw;
  }
}

TnxServerDatabase::~TnxServerDatabase() {
  delete sdBlobLinkHandler;
  sdBlobLinkHandler = nullptr;
  // Cursors and statements go while the database is whole.
  adFreeChildren();
  while (TnxServerDatabaseCursorSourceContainer* c = sdCursorSourceHead) c->Unregister();
  sdTables = nullptr;
  sdRemoveFromFolder();
}

void TnxServerDatabase::AfterConstruction() { TnxSqlAbstractDatabase::AfterConstruction(); }

void TnxServerDatabase::BeforeDestruction() {
  TnxSqlAbstractDatabase::BeforeDestruction();
}

TnxServerEngine* TnxServerDatabase::Engine() const { return sdFolder->Engine(); }

void TnxServerDatabase::sdAddToFolder() {
  // The journals of interrupted fail-safe commits are applied before anything of the folder opens.
  if (!sdFolder->sfJournalChecked && !sdFolder->InMemOnly() && !sdFolder->ReadOnly()) {
    if (const TnxJournalEngineClass* cls = nxJournalEngineClass()) {
      cls->Check(sdAlias, sdFolder->Path());
      // A journal that put newer blocks back raises the folder's number above them.
      if (!nxLastJournalRecovery().Applied.empty())
        Engine()->BufferManager()->SetNextLSN(sdFolder->TransManager()->stmScanLSN());
    }
    // A restructure that stopped between its renames is finished or undone.
    nxRepairRestructureSwap(sdFolder->Path(), Engine()->TableExtension());
    sdFolder->sfJournalChecked = true;
  }
  {
    TnxPadlockGuard g(sdFolder->sfDatabasesPadlock);
    nxListAppend<TnxServerDatabase, &TnxServerDatabase::sdFolderPrev, &TnxServerDatabase::sdFolderNext>(
        sdFolder->sfDatabasesHead, sdFolder->sfDatabasesTail, this);
  }
  sdFolder->sfCheckInactive();
}

void TnxServerDatabase::sdRemoveFromFolder() {
  TnxServerFolder* folder = sdFolder;
  if (!folder) return;
  TnxServerEngine* engine = folder->Engine();
  bool freeFolder = false;
  {
    TnxPadlockGuard g(folder->sfDatabasesPadlock);
    nxListRemove<TnxServerDatabase, &TnxServerDatabase::sdFolderPrev, &TnxServerDatabase::sdFolderNext>(
        folder->sfDatabasesHead, folder->sfDatabasesTail, this);
    freeFolder = engine->HasOption(seoCloseInactiveFolders) && folder->sfIsInactive(false, false);
    folder->sfCheckInactive();
  }
  sdFolder = nullptr;
  if (!freeFolder) return;
  TnxPadlockGuard g(engine->seFoldersPadlock);
  auto it = engine->seFolders.find(folder->Path());
  if (it == engine->seFolders.end() || it->second != folder) return;
  if (folder->sfIsInactive(false, false)) {
    try {
      Free(folder);
    } catch (...) {
    }
  }
}

TnxHResult TnxServerDatabase::asoCreateInstance(const TGUID& aClassID, IInterface* aOuter, const TGUID& aInterfaceID,
                                                Ref<IInterface>& aInterface) {
  if (aClassID == nxDatabaseClassID) {
    aInterface = nxServerObjectInstance(this, aInterfaceID);
    return nxS_OK;
  }
  return TnxSqlAbstractDatabase::asoCreateInstance(aClassID, aOuter, aInterfaceID, aInterface);
}

TnxHResult TnxServerDatabase::CreateInstanceFor(const std::string& aName, const TGUID& aClassID, IInterface* aOuter,
                                                const TGUID& aInterfaceID, Ref<IInterface>& aInterface) {
  std::string head, rest;
  SplitNamePath(aName, head, rest);
  if (nxSameText(head, "<Folder>") && sdFolder)
    return sdFolder->CreateInstanceFor(rest, aClassID, aOuter, aInterfaceID, aInterface);
  return TnxSqlAbstractDatabase::CreateInstanceFor(aName, aClassID, aOuter, aInterfaceID, aInterface);
}

TnxErrorCode TnxServerDatabase::esoOptionGetParent(const std::string& aName, std::string& aValue) {
  if (sdFolder) {
    TnxErrorCode r = sdFolder->esoOptionGetEffective(aName, aValue);
    if (r != DBIERR_OBJNOTFOUND) return r;
  }
  return TnxSqlAbstractDatabase::esoOptionGetParent(aName, aValue);
}

TnxErrorCode TnxServerDatabase::esoOptionListParent(TStringList& aList) {
  aList.Clear();
  if (sdFolder) sdFolder->esoOptionList(aList);
  TStringList inherited;
  TnxErrorCode r = TnxSqlAbstractDatabase::esoOptionListParent(inherited);
  if (r != 0) return r;
  return esoOptionListMerge(aList, inherited);
}

void TnxServerDatabase::WriteDebugInfo(InxExceptionDataContainer& aContainer) {
  TnxSqlAbstractDatabase::WriteDebugInfo(aContainer);
  aContainer.AddString("Alias", sdAlias);
  aContainer.AddObject("Folder", static_cast<TnxObject*>(sdFolder), false);
  static const char* const modes[] = {"omReadOnly", "omWriteOnly", "omReadWrite", "omNone"};
  static const char* const shares[] = {"smExclusive", "smShared", "smShareRead"};
  aContainer.AddString("OpenMode", modes[sdOpenMode]);
  aContainer.AddString("ShareMode", shares[sdShareMode]);
}

std::int32_t TnxServerDatabase::StructureGeneration() {
  std::int32_t f = sdFolder ? sdFolder->StructureGeneration() : sdFolderStructureGeneration;
  if (f != sdFolderStructureGeneration) {
    sdFolderStructureGeneration = f;
    ++sdStructureGeneration;
  }
  return sdStructureGeneration;
}

void TnxServerDatabase::sdStructureChanged(bool aAlsoFolder) {
  ++sdStructureGeneration;
  if (aAlsoFolder && sdFolder) sdFolder->RaiseStructureGeneration();
  if (sdFolder) sdFolderStructureGeneration = sdFolder->StructureGeneration();
}

TnxErrorCode TnxServerDatabase::sdFramed(std::uint32_t aTimeout, const std::function<TnxErrorCode()>& aWork) {
  nxSetThreadTimeout(aTimeout);
  return atoLocked(aWork);
}

TnxErrorCode TnxServerDatabase::sdNotBuilt(const char* aOperation) {
  return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, "%s needs the server's background tasks",
                                        TVarRecs{aOperation});
}

// ---- Tables for cursors --------------------------------------------------------------------------

TnxErrorCode TnxServerDatabase::sdGetTable(TnxServerBaseTable*& aTable, const std::string& aTableName,
                                           const std::string& aPassword, bool aForServer, bool& aIsReadOnly,
                                           bool aInternal) {
  aTable = nullptr;
  aIsReadOnly = false;
  TnxUnicodeStrings passwords;
  ServerSession()->ssBuildPasswords(sdAlias, aTableName, passwords, aPassword);
  std::size_t colon = aTableName.find(':');
  std::string rootName = colon == std::string::npos ? aTableName : aTableName.substr(0, colon);
  std::string childPath = colon == std::string::npos ? std::string() : aTableName.substr(colon + 1);
  TnxPadlockGuard tables(sdFolder->sfTablesPadlock);
  auto& map = sdTables->tmLock();
  struct TUnlock {
    InxTableMapper* M;
    ~TUnlock() { M->tmUnlock(); }
  } unlock{sdTables.get()};
  TnxServerRootTable* root = nullptr;
  auto it = map.find(nxTableKey(rootName));
  if (it != map.end()) root = it->second;
  if (!root) root = sdFolder->sfFindTable(rootName);
  TnxErrorCode r = 0;
  if (root) {
    r = root->srtAuthenticate(passwords);
    if (r == DBIERR_TABLEREADONLY) {
      aIsReadOnly = true;
      r = 0;
    }
    if (r != 0) return r;
  } else {
    if (sdFolder->InMemOnly() || sdFolder->sfTableExists(rootName) != 0)
      return EnxBaseException::nxSetMessage(DBIERR_NOSUCHTABLE, NotFoundMessage(rootName));
    auto open = [&](TnxOpenMode aMode, TnxShareMode aShare) -> TnxErrorCode {
      root = nxCreateServerObject<TnxServerRootTable>(sdFolder, rootName, aMode, aShare, tsPersistent);
      TnxErrorCode code = root->srtOpenFiles(nullptr, passwords, aIsReadOnly, 0, aForServer);
      if (code != 0) {
        Free(root);
        root = nullptr;
      }
      return code;
    };
    if (sdFolder->ReadOnly()) {
      r = open(omReadOnly, smShareRead);
    } else {
      r = open(omReadWrite, smExclusive);
      if (r == DBIERR_NOSUCHTABLE) r = open(omReadOnly, smShareRead);
    }
    if (r != 0) {
      if (r == DBIERR_NOSUCHTABLE) return EnxBaseException::nxSetMessage(DBIERR_NOSUCHTABLE, NotFoundMessage(rootName));
      return r;
    }
    if (!aInternal && Engine()->HasOption(seoVerifyTableNames)) {
      TnxMemoryStream ms;
      if (root->StreamEngine() && root->StreamEngine()->ReadNamedStream(nullptr, "$TableName", ms) == 0) {
        ms.SetPosition(0);
        // A stored name that cannot be read matches no name.
        std::string stored;
        bool readable = true;
        try {
          TnxReader reader(ms);
          stored = reader.ReadString();
        } catch (const std::exception&) {
          readable = false;
        }
        if (!readable) {
          Free(root);
          return EnxBaseException::nxSetMessage(
              DBIERR_INVALIDTABLENAME, "Table file name (\"%s\") does not match the stored table name, which cannot be read",
              TVarRecs{rootName});
        }
        if (!nxSameText(stored, rootName)) {
          Free(root);
          return EnxBaseException::nxSetMessage(
              DBIERR_INVALIDTABLENAME, "Table file name (\"%s\") does not match actual table name (\"%s\")",
              TVarRecs{rootName, stored});
        }
      }
    }
  }
  return root->GetChild(childPath, aTable);
}

TnxErrorCode TnxServerDatabase::sdCheckCursorShare(TnxServerBaseTable* aTable, TnxOpenMode aOpenMode,
                                                   TnxShareMode aShareMode) {
  TnxPadlockGuard g(aTable->sbtCursorsPadlock);
  TnxServerBaseCursor* first = aTable->CursorsHead();
  if (!first) return 0;
  if (first->ShareModeOf() == smExclusive) return DBIERR_NEEDEXCLACCESS;
  for (TnxServerBaseCursor* c = first; c;) {
    TnxServerBaseCursor* next = c->sbcTableCursorNext;
    bool writes = c->sacGetOpenMode() != omReadOnly;
    if (aShareMode == smExclusive) {
      // Cursors the SQL engine keeps for itself give way.
      if (c->sbcInSQLCache()) Free(c);
      else return DBIERR_NEEDEXCLACCESS;
    } else if (aShareMode == smShared && aOpenMode != omReadOnly) {
      if (c->ShareModeOf() == smShareRead) return DBIERR_NEEDEXCLACCESS;
      if (c->ShareModeOf() == smShared && writes) break;
    } else if (aShareMode == smShareRead) {
      if ((c->ShareModeOf() == smShareRead && aOpenMode != omReadOnly) || writes) return DBIERR_NEEDEXCLACCESS;
    }
    c = next;
  }
  return 0;
}

TnxErrorCode TnxServerDatabase::sdCursorOpen(TnxAbstractCursor*& aCursor, const std::string& aTableName,
                                             const std::string& aPassword, bool aForServer, TnxOpenMode aOpenMode,
                                             TnxShareMode aShareMode, bool aIgnoreExcl, std::uint32_t aTimeout,
                                             bool aInternal) {
  aCursor = nullptr;
  if (aOpenMode == omWriteOnly) aOpenMode = omReadWrite;
  if (sdOpenMode == omReadOnly && aOpenMode != omReadOnly) return DBIERR_READONLYDB;
  TnxServerBaseTable* table = nullptr;
  TnxServerBaseCursor* cursor = nullptr;
  TnxErrorCode r = 0;
  try {
    TnxPadlockGuard tables(sdFolder->sfTablesPadlock);
    bool readOnly = false;
    r = sdGetTable(table, aTableName, aPassword, aForServer, readOnly, aInternal);
    if (r != 0) {
      TnxErrorCode original = r;
      for (TnxServerDatabaseCursorSourceContainer* c = sdCursorSourceHead; c; c = c->cscDatabaseNext) {
        if (TnxAbstractCursor* found = c->Source() ? c->Source()->CursorFor(aTableName) : nullptr) {
          aCursor = found;
          return 0;
        }
      }
      return original;
    }
    if (readOnly) aOpenMode = omReadOnly;
    if (!aIgnoreExcl) {
      r = sdCheckCursorShare(table, aOpenMode, aShareMode);
      if (r != 0) {
        TnxServerRootTable* root = table->Root();
        root->sbtLockIsInactive.fetch_add(1);
        root->srtCanClose(true, true, 1);
        root->sbtLockIsInactive.fetch_sub(1);
        r = sdCheckCursorShare(table, aOpenMode, aShareMode);
      }
    }
    if (r == 0 && table->Root()->OpenMode() == omReadOnly && aOpenMode != omReadOnly) r = DBIERR_TABLEREADONLY;
    if (r == 0) {
      const TnxTableCursorFactory& factory = nxTableCursorFactory();
      if (!factory)
        r = EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, "No table cursor class is installed in the engine");
      else
        cursor = factory(this, table, aShareMode, aOpenMode, aTimeout, ServerSession()->ClientVersion() >= 20000);
    }
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  if (r != 0) {
    if (cursor) Free(cursor);
    if (table && Engine()->HasOption(seoCloseInactiveTables)) {
      TnxPadlockGuard tables(sdFolder->sfTablesPadlock);
      TnxServerRootTable* root = table->Root();
      if (root->srtCanClose(false, false, 0)) Free(root);
    }
    return r;
  }
  aCursor = cursor;
  return 0;
}

TnxErrorCode TnxServerDatabase::CursorOpen(TnxAbstractCursor*& aCursor, const std::string& aTableName,
                                           const std::string& aPassword, TnxOpenMode aOpenMode,
                                           TnxShareMode aShareMode, std::uint32_t aTimeout, bool aAllowSystem) {
  aCursor = nullptr;
  TnxErrorCode r = nxCheckTablePath(aTableName, true, aAllowSystem);
  if (r != 0) return r;
  return sdFramed(atoTimeout, [&] {
    return sdCursorOpen(aCursor, aTableName, aPassword, false, aOpenMode, aShareMode, false, aTimeout, false);
  });
}

TnxErrorCode TnxServerDatabase::RegisterCursorSource(const Ref<InxDatabaseCursorSource>& aSource,
                                                     Ref<InxDatabaseCursorSourceControl>& aControl) {
  aControl = nullptr;
  return sdFramed(atoTimeout, [&]() -> TnxErrorCode {
    aControl = Ref<InxDatabaseCursorSourceControl>(new TnxServerDatabaseCursorSourceContainer(this, aSource));
    return 0;
  });
}

TnxSqlAbstractCursor* TnxServerDatabase::sadCreateResultSet(TnxDataDictionary* aDictionary, std::uint32_t aTimeout) {
  if (!aDictionary) return nullptr;
  // The table keeps a copy of its own: the one way a result table is made takes it over.
  auto own = std::make_unique<TnxServerDataDict>();
  own->Assign(aDictionary);
  return sadCreateResultSet(own, aTimeout);
}

TnxSqlAbstractCursor* TnxServerDatabase::sadCreateResultSet(std::unique_ptr<TnxServerDataDict>& aDictionary,
                                                            std::uint32_t aTimeout) {
  const TnxTableCursorFactory& factory = nxTableCursorFactory();
  if (!factory || !aDictionary) return nullptr;
  TnxServerRootTable* table = nullptr;
  TnxErrorCode r = sdFolder->sfTableCreate(std::string(), std::string(), table, tsTempUnnamed, aDictionary, false);
  if (r != 0) return nullptr;
  TnxServerBaseCursor* c = factory(this, table, smExclusive, omReadWrite, aTimeout, true);
  if (!c) {
    aDictionary = table->srtReleaseDictionary();
    Free(table);
    return nullptr;
  }
  c->IsResultSet = true;
  c->IsUnnamed = true;
  return c;
}

// ---- Changed tables, dictionaries, locks ----------------------------------------------------------

TnxErrorCode TnxServerDatabase::GetChangedTables(TStringList& aTables) {
  return sdFramed(atoTimeout, [&]() -> TnxErrorCode {
    TnxErrorCode r = NotifyExtenders(eaGetChangedTables, true, {static_cast<const void*>(&aTables)});
    if (r != 0) return r;
    TnxServerTransaction* trans = ServerTransContext() ? ServerTransContext()->Transaction() : nullptr;
    TnxLSN reference = trans ? trans->LSN() - 1 : Engine()->BufferManager()->CurrentLSN();
    aTables.BeginUpdate();
    {
      TnxPadlockGuard g(adCursorsPadlock);
      for (TnxAbstractCursor* c = adCursorsHead; c; c = c->acDatabaseNext) {
        auto* sc = dynamic_cast<TnxServerBaseCursor*>(c);
        TnxServerBaseTable* t = sc ? sc->sbcBaseTable() : nullptr;
        if (!t) continue;
        std::string name = c->FullName();
        if (aTables.IndexOf(name) >= 0) continue;
        if (t->sbtCurrentLSN(trans) > sdLastCheckLSN) aTables.Add(name);
      }
    }
    aTables.EndUpdate();
    NotifyExtenders(eaGetChangedTables, false, {static_cast<const void*>(&aTables)});
    sdLastCheckLSN = reference;
    return 0;
  });
}

TnxIteratorResult TnxServerDatabase::sdIterateDictionaries(const TnxDictionaryIterator& aIterator, bool aAllowSystem,
                                                           bool aIgnoreError, void* aCookie) {
  TnxPadlockGuard tables(sdFolder->sfTablesPadlock);
  auto& map = sdTables->tmLock();
  struct TUnlock {
    InxTableMapper* M;
    ~TUnlock() { M->tmUnlock(); }
  } unlock{sdTables.get()};
  TStringList names;
  TnxErrorCode r = sdTableGetList(names, aAllowSystem);
  if (r != 0) throw EnxServerEngineException(r);
  TnxIteratorResult result = irContinue;
  for (int i = 0; i < names.Count() && result != irStop; ++i) {
    const std::string& name = names.Strings(i);
    TnxServerRootTable* open = nullptr;
    auto it = map.find(nxTableKey(name));
    if (it != map.end()) open = it->second;
    if (!open) open = sdFolder->sfFindTable(name);
    if (open) {
      result = aIterator(open->Dictionary(), aCookie);
      continue;
    }
    TnxDataDictionary dict;
    r = sdTableGetDictionary(name, std::string(), &dict);
    if (r != 0) {
      if (aIgnoreError) continue;
      throw EnxServerEngineException(r);
    }
    result = aIterator(&dict, aCookie);
  }
  return result;
}

TnxErrorCode TnxServerDatabase::GetTablesRequiringPack(TStringList& aList) {
  try {
    sdIterateDictionaries(
        [&aList](TnxDataDictionary* aDict, void*) {
          if (aDict->NeedsPack()) aList.Add(aDict->BaseName());
          return irContinue;
        },
        ExplicitAllowSystem(), true, nullptr);
    return 0;
  } catch (const std::exception& e) {
    return asoConvertException(e);
  }
}

void TnxServerDatabase::sadLockTables() { sdFolder->LockTables(); }
void TnxServerDatabase::sadUnlockTables() { sdFolder->UnlockTables(); }

// ---- Statements -----------------------------------------------------------------------------------

TnxErrorCode TnxServerDatabase::sdStatementAlloc(TnxAbstractStatement*& aStatement, std::uint32_t aTimeout) {
  aStatement = nullptr;
  TnxBaseSqlEngine* sql = Engine()->SqlEngine();
  if (!sql) return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, "An SQL Engine is required");
  TnxErrorCode r = sql->ServerStatementAlloc(this, aStatement, aTimeout);
  if (r != 0 && aStatement) {
    Free(aStatement);
    aStatement = nullptr;
  }
  return r;
}

TnxErrorCode TnxServerDatabase::StatementAlloc(TnxAbstractStatement*& aStatement, std::uint32_t aTimeout) {
  aStatement = nullptr;
  return sdFramed(atoTimeout, [&] { return sdStatementAlloc(aStatement, aTimeout); });
}

TnxErrorCode TnxServerDatabase::StatementExecDirect(std::uint32_t aTimeout, TnxStatementType aStatementType,
                                                    const std::u16string& aQueryText, TStream* aPrepareStream,
                                                    const TnxSqlParamList* aParams, TStream* aSetParamsStream,
                                                    TnxAbstractCursor*& aCursor, TnxOpenMode aOpenMode,
                                                    TStream* aExecStream, TStream* aGetParamsStream,
                                                    TnxStatementExecDirectPhase& aPhase) {
  aCursor = nullptr;
  aPhase = sedAlloc;
  return sdFramed(aTimeout, [&]() -> TnxErrorCode {
    nxTimeoutNestingEnter();
    struct TLeave {
      ~TLeave() { nxTimeoutNestingLeave(); }
    } leave;
    TnxAbstractStatement* st = nullptr;
    TnxErrorCode r = sdStatementAlloc(st, aTimeout);
    if (r != 0) return r;
    TnxServerObjectPtr<TnxAbstractStatement> hold(st);
    st->asExecDirect = true;
    // A server statement's primitives run here directly: this frame already holds the deadline and
    // the session lock, and the count below must not be made twice by the statement's own Exec.
    auto* ss = dynamic_cast<TnxServerStatement*>(st);
    aPhase = sedPrepare;
    r = ss ? ss->ssPrepare(aStatementType, aQueryText, aPrepareStream)
           : st->Prepare(aStatementType, aQueryText, aPrepareStream);
    if (r != 0) return r;
    aPhase = sedSetParams;
    r = ss ? ss->ssSetParams(aParams, aSetParamsStream) : st->SetParams(aParams, aSetParamsStream);
    if (r != 0) return r;
    aPhase = sedExec;
    TnxSessionStats::Count(sscStatements);
    Engine()->seExecutingStatements.fetch_add(1);
    try {
      r = ss ? ss->ssExec(aCursor, aOpenMode, aExecStream) : st->Exec(aCursor, aOpenMode, aExecStream);
    } catch (...) {
      Engine()->seExecutingStatements.fetch_sub(1);
      throw;
    }
    Engine()->seExecutingStatements.fetch_sub(1);
    Engine()->seExecutedStatements.fetch_add(1);
    if (r != 0) {
      Free(aCursor);
      aCursor = nullptr;
      return r;
    }
    aPhase = sedGetParams;
    if (aGetParamsStream) r = ss ? ss->ssGetParams(aParams, aGetParamsStream) : st->GetParams(aParams, aGetParamsStream);
    if (r != 0) {
      Free(aCursor);
      aCursor = nullptr;
      return r;
    }
    aPhase = sedFree;
    return 0;
  });
}

// ---- Table operations -----------------------------------------------------------------------------

TnxErrorCode TnxServerDatabase::TableBuild(bool aOverWrite, const std::string& aTableName, const std::string& aPassword,
                                           TnxDataDictionary* aDictionary, TnxTableScope aTableScope,
                                           bool aAllowSystem) {
  TnxErrorCode r = nxCheckTableName(aTableName, true, aAllowSystem || ExplicitAllowSystem());
  if (r != 0) return r;
  return sdFramed(atoTimeout, [&]() -> TnxErrorCode {
    if (sdOpenMode == omReadOnly) return DBIERR_READONLYDB;
    r = NotifyExtenders(eaTableBuild, true, {aOverWrite, aTableName, static_cast<const void*>(aDictionary)});
    if (r != 0) return r;
    if (aTableScope == tsTempDatabase) {
      // A database's own temporary table lives in its table map.
      TnxPadlockGuard tables(sdFolder->sfTablesPadlock);
      auto& map = sdTables->tmLock();
      struct TUnlock {
        InxTableMapper* M;
        ~TUnlock() { M->tmUnlock(); }
      } unlock{sdTables.get()};
      if (map.count(nxTableKey(aTableName))) {
        if (!aOverWrite) return DBIERR_TABLEEXISTS;
        TnxServerRootTable* old = map[nxTableKey(aTableName)];
        if (!old->srtCanClose(true, true, 0)) return DBIERR_TABLEOPEN;
        map.erase(nxTableKey(aTableName));
        Free(old);
      }
      TnxServerRootTable* table = nullptr;
      r = sdFolder->sfTableCreate(aTableName, aPassword, table, tsTempDatabase, aDictionary, false);
      if (r != 0) return r;
      map[nxTableKey(aTableName)] = table;
    } else {
      r = sdFolder->sfTableBuild(aOverWrite, aTableName, aPassword, false, aDictionary, aTableScope);
      if (r != 0) return r;
    }
    sdStructureChanged(false);
    NotifyExtenders(eaTableBuild, false, {aOverWrite, aTableName, static_cast<const void*>(aDictionary)});
    return 0;
  });
}

TnxErrorCode TnxServerDatabase::TableDelete(const std::string& aTableName, const std::string& aPassword) {
  TnxErrorCode r = nxCheckTableName(aTableName, true, ExplicitAllowSystem());
  if (r != 0) return r;
  return sdFramed(atoTimeout, [&]() -> TnxErrorCode {
    if (sdOpenMode == omReadOnly) return DBIERR_READONLYDB;
    {
      TnxPadlockGuard tables(sdFolder->sfTablesPadlock);
      auto& map = sdTables->tmLock();
      auto it = map.find(nxTableKey(aTableName));
      if (it != map.end()) {
        TnxServerRootTable* t = it->second;
        if (!t->srtCanClose(true, true, 0)) {
          sdTables->tmUnlock();
          return DBIERR_TABLEOPEN;
        }
        map.erase(it);
        sdTables->tmUnlock();
        Free(t);
        sdStructureChanged(false);
        return 0;
      }
      sdTables->tmUnlock();
    }
    TnxUnicodeStrings passwords;
    ServerSession()->ssBuildPasswords(sdAlias, aTableName, passwords, aPassword);
    r = sdFolder->sfTableDelete(aTableName, passwords, false);
    if (r == 0) sdStructureChanged(false);
    return r;
  });
}

TnxErrorCode TnxServerDatabase::TableEmpty(const std::string& aTableName, const std::string& aPassword) {
  TnxErrorCode r = nxCheckTableName(aTableName, true, ExplicitAllowSystem());
  if (r != 0) return r;
  return sdFramed(atoTimeout, [&]() -> TnxErrorCode {
    if (sdOpenMode == omReadOnly) return DBIERR_READONLYDB;
    TnxUnicodeStrings passwords;
    ServerSession()->ssBuildPasswords(sdAlias, aTableName, passwords, aPassword);
    r = sdFolder->sfTableEmpty(aTableName, passwords, false);
    if (r == 0) sdStructureChanged(false);
    return r;
  });
}

TnxErrorCode TnxServerDatabase::TableRename(const std::string& aOldName, const std::string& aNewName,
                                            const std::string& aPassword) {
  TnxErrorCode r = nxCheckTableName(aOldName, true, ExplicitAllowSystem());
  if (r == 0) r = nxCheckTableName(aNewName, true, ExplicitAllowSystem());
  if (r != 0) return r;
  return sdFramed(atoTimeout, [&]() -> TnxErrorCode {
    if (sdOpenMode == omReadOnly) return DBIERR_READONLYDB;
    TnxUnicodeStrings passwords;
    ServerSession()->ssBuildPasswords(sdAlias, aOldName, passwords, aPassword);
    r = sdFolder->sfTableRename(aOldName, aNewName, passwords, false);
    if (r != 0) return r;
    // The stored name follows, so that the check of stored names accepts the file under its
    // new name.
    TnxAbstractCursor* c = nullptr;
    r = sdCursorOpen(c, aNewName, aPassword, false, omReadWrite, smExclusive, false, 10000, true);
    if (r == 0) {
      TnxServerObjectPtr<TnxAbstractCursor> hold(c);
      TnxMemoryStream ms;
      {
        TnxWriter w(ms);
        w.WriteString(aNewName);
      }
      ms.SetPosition(0);
      auto* tc = dynamic_cast<TnxServerBaseCursor*>(c);
      r = tc ? tc->sbcTableStreamWrite("$TableName", ms, true) : DBIERR_INVALIDHNDL;
    }
    if (r == 0) sdStructureChanged(false);
    return r;
  });
}

TnxErrorCode TnxServerDatabase::TableExists(const std::string& aTableName, const std::string& aPassword, bool& aExists,
                                            bool aAllowSystem) {
  aExists = false;
  TnxErrorCode r = nxCheckTableName(aTableName, true, aAllowSystem || ExplicitAllowSystem());
  if (r != 0) return r;
  return sdFramed(atoTimeout, [&]() -> TnxErrorCode {
    r = NotifyExtenders(eaTableExists, true, {aTableName});
    if (r != 0) return r;
    if (sdTables->tmContains(aTableName)) {
      aExists = true;
    } else {
      r = sdFolder->sfTableExists(aTableName);
      if (r != 0 && r != DBIERR_OBJNOTFOUND) return r;
      aExists = r == 0;
    }
    NotifyExtenders(eaTableExists, false, {aTableName, aExists});
    return 0;
  });
}

TnxServerRootTable* TnxServerDatabase::sdMappedTable(const std::string& aTableName) {
  TnxServerRootTable* mapped = nullptr;
  auto& map = sdTables->tmLock();
  auto it = map.find(nxTableKey(aTableName));
  if (it != map.end()) mapped = it->second;
  sdTables->tmUnlock();
  return mapped;
}

TnxErrorCode TnxServerDatabase::sdTableGetDictionary(const std::string& aTableName, const std::string& aPassword,
                                                     TnxDataDictionary* aDictionary) {
  if (TnxServerRootTable* mapped = sdMappedTable(aTableName)) {
    aDictionary->Assign(mapped->Dictionary());
    return 0;
  }
  TnxUnicodeStrings passwords;
  ServerSession()->ssBuildPasswords(sdAlias, aTableName, passwords, aPassword);
  return sdFolder->sfTableGetDictionary(aTableName, passwords, false, aDictionary);
}

TnxErrorCode TnxServerDatabase::TableGetDictionary(const std::string& aTableName, const std::string& aPassword,
                                                   TnxDataDictionary* aDictionary) {
  TnxErrorCode r = nxCheckTableName(aTableName, true, ExplicitAllowSystem());
  if (r != 0) return r;
  return sdFramed(atoTimeout, [&]() -> TnxErrorCode {
    r = NotifyExtenders(eaTableGetDictionary, true, {aTableName, static_cast<const void*>(aDictionary)});
    if (r != 0) return r;
    r = sdTableGetDictionary(aTableName, aPassword, aDictionary);
    if (r == 0) NotifyExtenders(eaTableGetDictionary, false, {aTableName, static_cast<const void*>(aDictionary)});
    return r;
  });
}

TnxErrorCode TnxServerDatabase::TableGetSharedDictionary(const std::string& aTableName, const std::string& aPassword,
                                                         std::shared_ptr<TnxDataDictionary>& aDictionary) {
  aDictionary.reset();
  // Extenders are handed a dictionary they may change: they get a copy of their own.
  if (ExtendersWant(eaTableGetDictionary)) {
    auto d = std::make_shared<TnxDataDictionary>();
    TnxErrorCode r = TableGetDictionary(aTableName, aPassword, d.get());
    if (r == 0) aDictionary = std::move(d);
    return r;
  }
  TnxErrorCode r = nxCheckTableName(aTableName, true, ExplicitAllowSystem());
  if (r != 0) return r;
  return sdFramed(atoTimeout, [&]() -> TnxErrorCode {
    if (TnxServerRootTable* mapped = sdMappedTable(aTableName)) {
      auto d = std::make_shared<TnxDataDictionary>();
      d->Assign(mapped->Dictionary());
      aDictionary = std::move(d);
      return 0;
    }
    TnxUnicodeStrings passwords;
    ServerSession()->ssBuildPasswords(sdAlias, aTableName, passwords, aPassword);
    return sdFolder->sfTableGetDictionary(aTableName, passwords, false, nullptr, nullptr, nullptr, &aDictionary);
  });
}

void TnxServerDatabase::TableGetSharedDictionaries(const std::vector<std::string>& aTableNames,
                                                   const std::string& aPassword,
                                                   std::vector<std::shared_ptr<TnxDataDictionary>>& aDictionaries) {
  aDictionaries.assign(aTableNames.size(), nullptr);
  if (ExtendersWant(eaTableGetDictionary)) {
    for (std::size_t i = 0; i < aTableNames.size(); ++i)
      (void)TableGetSharedDictionary(aTableNames[i], aPassword, aDictionaries[i]);
    return;
  }
  (void)sdFramed(atoTimeout, [&]() -> TnxErrorCode {
    TnxServerFolder::TnxTableFilesPin pin(sdFolder);
    // A walk asks for hundreds of tables: the option and, where no extender adds to them per
    // table, the session's passwords are the same for each, so they are taken once.
    const bool allowSystem = ExplicitAllowSystem();
    TnxServerSession* session = ServerSession();
    const bool passwordsPerTable = session->ExtendersWant(eaBuildPasswords);
    TnxUnicodeStrings passwords;
    bool passwordsBuilt = false;
    for (std::size_t i = 0; i < aTableNames.size(); ++i) {
      const std::string& name = aTableNames[i];
      if (nxCheckTableName(name, true, allowSystem) != 0) continue;
      if (TnxServerRootTable* mapped = sdMappedTable(name)) {
        auto d = std::make_shared<TnxDataDictionary>();
        d->Assign(mapped->Dictionary());
        aDictionaries[i] = std::move(d);
        continue;
      }
      if (passwordsPerTable || !passwordsBuilt) {
        passwords.clear();
        session->ssBuildPasswords(sdAlias, name, passwords, aPassword);
        passwordsBuilt = true;
      }
      if (sdFolder->sfTableGetDictionary(name, passwords, false, nullptr, nullptr, nullptr, &aDictionaries[i]) != 0)
        aDictionaries[i].reset();
    }
    return 0;
  });
}

TnxErrorCode TnxServerDatabase::sdTableGetList(TStringList& aList, bool aAllowSystem) {
  TnxErrorCode r = sdFolder->sfTableGetList(aList);
  if (r != 0) return r;
  // The database's own temporary tables belong to its list; names reserved for the engine only
  // when asked for.
  {
    auto& map = sdTables->tmLock();
    for (auto& [k, t] : map)
      if (aList.IndexOf(t->TableName()) < 0) aList.Add(t->TableName());
    sdTables->tmUnlock();
  }
  if (!aAllowSystem)
    for (int i = aList.Count() - 1; i >= 0; --i)
      if (!aList.Strings(i).empty() && aList.Strings(i)[0] == '$') aList.Delete(i);
  return 0;
}

TnxErrorCode TnxServerDatabase::TableGetList(TStringList& aList) {
  return sdFramed(atoTimeout, [&]() -> TnxErrorCode {
    TnxErrorCode r = NotifyExtenders(eaTableGetList, true, {static_cast<const void*>(&aList)});
    if (r != 0) return r;
    r = sdTableGetList(aList, ExplicitAllowSystem());
    if (r == 0) NotifyExtenders(eaTableGetList, false, {static_cast<const void*>(&aList)});
    return r;
  });
}

TnxErrorCode TnxServerDatabase::TableAutoIncGet(const std::string& aTableName, const std::string& aPassword,
                                                std::uint32_t& aValue) {
  aValue = 0;
  TnxErrorCode r = nxCheckTablePath(aTableName, true, ExplicitAllowSystem());
  if (r != 0) return r;
  return sdFramed(atoTimeout, [&]() -> TnxErrorCode {
    TnxServerBaseTable* table = nullptr;
    bool ro = false;
    TnxPadlockGuard tables(sdFolder->sfTablesPadlock);
    r = sdGetTable(table, aTableName, aPassword, false, ro, false);
    if (r != 0) return r;
    if (TnxBaseAutoIncEngine* e = table->AutoIncEngine()) {
      TnxServerTransaction* trans = ServerTransContext() ? ServerTransContext()->Transaction() : nullptr;
      aValue = e->ReadAutoIncValue(trans);
    }
    if (Engine()->HasOption(seoCloseInactiveTables) && table->Root()->srtCanClose(false, false, 0)) Free(table->Root());
    return 0;
  });
}

namespace {
// Opens a private database of the same session and folder for a long operation.
TnxErrorCode PrivateDatabase(TnxServerDatabase* aDb, TnxServerDatabase*& aPrivate) {
  aPrivate = nullptr;
  return aDb->ServerSession()->ssDatabaseOpen(aPrivate, aDb->FetchAlias(), nullptr, aDb->Folder(), aDb->OpenMode(),
                                              aDb->ShareMode(), true, aDb->Timeout());
}
TnxServerTableCursor* AsTableCursor(TnxAbstractCursor* aCursor) { return dynamic_cast<TnxServerTableCursor*>(aCursor); }
}  // namespace

TnxErrorCode TnxServerDatabase::sdPrepareRestructure(const std::string& aTableName, const std::string& aPassword,
                                                     TnxDataDictionary* aDictionary,
                                                     TnxBaseTableMapperDescriptor* aMapperDesc,
                                                     const char* aPrefix, TnxServerTaskInfo*& aTask) {
  aTask = nullptr;
  if (aTableName.find(':') != std::string::npos) return DBIERR_INVALIDPARAM;
  if (sdOpenMode == omReadOnly) return DBIERR_READONLYDB;
  TnxServerDatabase* priv = nullptr;
  TnxErrorCode r = PrivateDatabase(this, priv);
  if (r != 0) return r;
  TnxAbstractCursor* src = nullptr;
  TnxAbstractCursor* dst = nullptr;
  std::string target;
  std::string password;
  bool built = false;
  bool copyMarked = false;
  try {
    r = priv->sdCursorOpen(src, aTableName, aPassword, false, omReadOnly, smExclusive, false, atoTimeout, true);
    TnxServerTableCursor* s = r == 0 ? AsTableCursor(src) : nullptr;
    if (r == 0 && !s) r = DBIERR_INVALIDHNDL;
    if (r == 0) {
      r = NotifyExtenders(aDictionary ? eaTableRestructure : eaTablePack, true,
                          {aTableName, static_cast<int>(s->Root()->TableScope())});
    }
    if (r == 0 && s->Root()->srtSnapshotBlockCount.load() > 0) r = DBIERR_TABLEOPEN;
    if (r == 0 && s->Root()->FileIsLink()) r = DBIERR_TABLEREADONLY;
    std::unique_ptr<TnxDataDictionary> copy;
    if (r == 0) {
      password = s->Root()->ExtractPassword();
      copy = std::make_unique<TnxDataDictionary>();
      copy->Assign(aDictionary ? aDictionary : s->Root()->Dictionary());
      if (aDictionary && !copy->EncryptionEngine().empty()) {
        // The new table keeps the source's password only when it is encrypted.
      } else if (aDictionary) {
        password.clear();
      }
      TnxPadlockGuard g(sdFolder->sfTablesPadlock);
      r = sdFolder->sfTableMakeUniqueName(aPrefix, target);
      // The marker comes first, so that no crash can leave the new table behind unmarked.
      copyMarked = r == 0 && !sdFolder->InMemOnly() && s->Root()->TableScope() == tsPersistent;
      if (copyMarked && !TnxRestructureMarker::SaveCopy(sdFolder->Path(), target)) r = DBIERR_OSUNKNOWN;
      // The copy is forced to disk before the swap points at it (and goes by its marker if a crash
      // comes first): a sync of its own when it is made would be one more for nothing.
      if (r == 0)
        r = sdFolder->sfTableBuild(false, target, password, false, copy.get(), s->Root()->TableScope(), copyMarked);
      built = r == 0;
      if (r == 0) r = priv->sdCursorOpen(dst, target, password, false, omReadWrite, smExclusive, false, atoTimeout, true);
    }
    if (r == 0) {
      auto* d = AsTableCursor(dst);
      std::unique_ptr<TnxBaseTableMapperDescriptor> mapper;
      if (aMapperDesc) {
        mapper = aMapperDesc->Duplicate();
      } else {
        auto m = std::make_unique<TnxTableMapperDescriptor>();
        m->MapAllTablesAndFieldsByName(s->TableDescriptor(), d->TableDescriptor(), dlaFail);
        mapper = std::move(m);
      }
      aTask = nxCreateServerObject<TnxServerRestructureTaskInfo>(s, d, std::move(mapper), true, priv, priv);
      return 0;
    }
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  if (dst) Free(dst);
  if (src) Free(src);
  if (built) {
    TnxPadlockGuard g(sdFolder->sfTablesPadlock);
    sdFolder->sfTableDelete(target, TnxUnicodeStrings{password}, false);
  }
  if (copyMarked) TnxRestructureMarker::RemoveCopy(sdFolder->Path(), target);
  Free(priv);
  return r;
}

TnxErrorCode TnxServerDatabase::TablePack(const std::string& aTableName, const std::string& aPassword,
                                          TnxAbstractTaskInfo*& aTaskInfo) {
  aTaskInfo = nullptr;
  TnxErrorCode r = nxCheckTableName(aTableName, true, ExplicitAllowSystem());
  if (r != 0) return r;
  TnxServerTaskInfo* task = nullptr;
  r = sdFramed(atoTimeout, [&] { return sdPrepareRestructure(aTableName, aPassword, nullptr, nullptr, "_PACK", task); });
  if (r == 0 && task) {
    task->Start();
    aTaskInfo = task;
  }
  return r;
}

TnxErrorCode TnxServerDatabase::TableBackup(const std::string& aTableName, const std::string& aPassword,
                                            TnxAbstractDatabase* aTargetDatabase, TnxAbstractTaskInfo*& aTaskInfo) {
  aTaskInfo = nullptr;
  TnxErrorCode r = nxCheckTableName(aTableName, true, ExplicitAllowSystem());
  if (r != 0) return r;
  auto* target = dynamic_cast<TnxServerDatabase*>(aTargetDatabase);
  if (!target) return DBIERR_INVALIDPARAM;
  if (target->Session() != Session()) return DBIERR_NOTSAMESESSION;
  if (target->Folder() == sdFolder) return DBIERR_NX_SAMETABLE;
  if (target->OpenMode() == omReadOnly) return DBIERR_READONLYDB;
  TnxServerTaskInfo* task = nullptr;
  r = sdFramed(atoTimeout, [&]() -> TnxErrorCode {
    TnxErrorCode e = NotifyExtenders(eaTableBackup, true, {aTableName, static_cast<const void*>(aTargetDatabase)});
    if (e != 0) return e;
    // The source is read in this database's transaction context, beside the client's work.
    TnxServerDatabase* srcDb = nullptr;
    e = ServerSession()->ssDatabaseOpen(srcDb, FetchAlias(), ServerTransContext(), sdFolder, sdOpenMode, sdShareMode, true,
                                        atoTimeout);
    if (e != 0) return e;
    TnxServerDatabase* dstDb = nullptr;
    e = ServerSession()->ssDatabaseOpen(dstDb, target->FetchAlias(), nullptr, target->Folder(), target->OpenMode(),
                                        target->ShareMode(), true, target->Timeout());
    if (e != 0) {
      Free(srcDb);
      return e;
    }
    TnxAbstractCursor* src = nullptr;
    TnxAbstractCursor* dst = nullptr;
    std::string name, password;
    bool built = false;
    try {
      e = srcDb->sdCursorOpen(src, aTableName, aPassword, false, omReadOnly, smShared, false, atoTimeout, true);
      TnxServerTableCursor* s = e == 0 ? AsTableCursor(src) : nullptr;
      if (e == 0 && !s) e = DBIERR_INVALIDHNDL;
      if (e == 0) {
        password = s->Root()->ExtractPassword();
        name = s->sbcGetRootName();
        TnxServerFolder* folder = target->Folder();
        TnxPadlockGuard g(folder->sfTablesPadlock);
        TnxDataDictionary fields;
        fields.AssignOnlyFields(s->Root()->Dictionary());
        if (fields.FieldsDescriptor()->HasBlobFields(nullptr)) fields.AddBlobDescriptor();
        fields.CheckValid(true);
        e = folder->sfTableBuild(false, name, password, false, &fields, s->Root()->TableScope());
        built = e == 0;
        if (e == 0) e = dstDb->sdCursorOpen(dst, name, password, false, omReadWrite, smExclusive, false, atoTimeout, true);
      }
      if (e == 0) {
        auto* d = AsTableCursor(dst);
        auto m = std::make_unique<TnxTableMapperDescriptor>();
        m->MapAllTablesAndFieldsByName(s->TableDescriptor(), d->TableDescriptor(), dlaFail);
        task = nxCreateServerObject<TnxServerRestructureTaskInfo>(s, d, std::move(m), false, srcDb, dstDb);
        return 0;
      }
    } catch (const std::exception& ex) {
      e = asoConvertException(ex);
    }
    if (dst) Free(dst);
    if (src) Free(src);
    if (built) {
      TnxPadlockGuard g(target->Folder()->sfTablesPadlock);
      target->Folder()->sfTableDelete(name, TnxUnicodeStrings{password}, false);
    }
    Free(dstDb);
    Free(srcDb);
    return e;
  });
  if (r == 0 && task) {
    task->Start();
    aTaskInfo = task;
  }
  return r;
}

TnxErrorCode TnxServerDatabase::sdTableRebuildIndex(const std::string& aTableName, const std::string& aPassword,
                                                    const std::string& aIndexName, std::int32_t aIndexID,
                                                    TnxAbstractTaskInfo*& aTaskInfo) {
  aTaskInfo = nullptr;
  if (sdOpenMode == omReadOnly) return DBIERR_READONLYDB;
  TnxServerDatabase* priv = nullptr;
  TnxErrorCode r = PrivateDatabase(this, priv);
  if (r != 0) return r;
  TnxAbstractCursor* c = nullptr;
  r = priv->sdCursorOpen(c, aTableName, aPassword, false, omReadWrite, smExclusive, false, atoTimeout, true);
  TnxServerTableCursor* tc = r == 0 ? AsTableCursor(c) : nullptr;
  if (r == 0 && !tc) r = DBIERR_INVALIDHNDL;
  std::int32_t number = aIndexID;
  if (r == 0) {
    TnxMainIndicesDescriptor* id = tc->TableDescriptor()->IndicesDescriptor();
    if (id && !aIndexName.empty()) number = id->GetIndexFromName(aIndexName);
    if (!id || number < 0 || number >= id->IndexCount() || !tc->Table()->IndicesEngine()) r = DBIERR_NOSUCHINDEX;
    else if (!tc->Table()->IndicesEngine()->Index(number)->KeyEngine()->SupportsReindex())
      r = EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, "Rebuilding is not supported for this index");
  }
  if (r == 0) r = NotifyExtenders(eaTableRebuildIndex, true, {aTableName, number});
  if (r == 0) {
    try {
      aTaskInfo = nxCreateServerObject<TnxServerRebuildIndexTaskInfo>(tc, number, true, priv);
      return 0;
    } catch (const std::exception& e) {
      r = asoConvertException(e);
    }
  }
  if (c) Free(c);
  Free(priv);
  return r;
}

TnxErrorCode TnxServerDatabase::TableRebuildIndex(const std::string& aTableName, const std::string& aPassword,
                                                  const std::string& aIndexName, std::int32_t aIndexID,
                                                  TnxAbstractTaskInfo*& aTaskInfo) {
  aTaskInfo = nullptr;
  TnxErrorCode r = nxCheckTablePath(aTableName, true, ExplicitAllowSystem());
  if (r == 0 && !aIndexName.empty()) r = nxCheckIdentifier(aIndexName, DBIERR_INVALIDINDEXNAME, true, false);
  if (r != 0) return r;
  r = sdFramed(atoTimeout, [&] { return sdTableRebuildIndex(aTableName, aPassword, aIndexName, aIndexID, aTaskInfo); });
  if (r == 0 && aTaskInfo) static_cast<TnxServerTaskInfo*>(aTaskInfo)->Start();
  return r;
}

TnxErrorCode TnxServerDatabase::sdTableRestructure(const std::string& aTableName, const std::string& aPassword,
                                                   TnxDataDictionary* aDictionary,
                                                   TnxBaseTableMapperDescriptor* aMapperDesc,
                                                   TnxAbstractTaskInfo*& aTaskInfo) {
  aTaskInfo = nullptr;
  TnxServerTaskInfo* task = nullptr;
  TnxErrorCode r = sdPrepareRestructure(aTableName, aPassword, aDictionary, aMapperDesc, "_REST", task);
  aTaskInfo = task;
  return r;
}

TnxErrorCode TnxServerDatabase::TableRestructure(const std::string& aTableName, const std::string& aPassword,
                                                 TnxDataDictionary* aDictionary,
                                                 TnxBaseTableMapperDescriptor* aMapperDesc, bool aAllowSystem,
                                                 TnxAbstractTaskInfo*& aTaskInfo) {
  aTaskInfo = nullptr;
  TnxErrorCode r = nxCheckTableName(aTableName, true, aAllowSystem || ExplicitAllowSystem());
  if (r != 0) return r;
  if (!aDictionary) return DBIERR_INVALIDPARAM;
  r = sdFramed(atoTimeout, [&] { return sdTableRestructure(aTableName, aPassword, aDictionary, aMapperDesc, aTaskInfo); });
  if (r == 0 && aTaskInfo) static_cast<TnxServerTaskInfo*>(aTaskInfo)->Start();
  return r;
}

TnxErrorCode TnxServerDatabase::TableAddIndex(const std::string& aTableName, const std::string& aPassword,
                                              TnxIndexDescriptor* aIndexDesc, bool aNewDefault) {
  TnxErrorCode r = nxCheckTablePath(aTableName, true, ExplicitAllowSystem());
  if (r != 0) return r;
  return sdFramed(atoTimeout, [&]() -> TnxErrorCode {
    if (sdOpenMode == omReadOnly) return DBIERR_READONLYDB;
    TnxAbstractCursor* c = nullptr;
    r = sdCursorOpen(c, aTableName, aPassword, false, omReadWrite, smExclusive, false, atoTimeout, false);
    if (r != 0) return r;
    TnxServerObjectPtr<TnxAbstractCursor> hold(c);
    r = NotifyExtenders(eaTableAddIndex, true, {aTableName, static_cast<const void*>(aIndexDesc), aNewDefault});
    if (r != 0) return r;
    r = AsTableCursor(c)->stcAddIndex(aIndexDesc, aNewDefault);
    if (r == 0) NotifyExtenders(eaTableAddIndex, false, {aTableName, static_cast<const void*>(aIndexDesc), aNewDefault});
    return r;
  });
}

TnxErrorCode TnxServerDatabase::TableDropIndex(const std::string& aTableName, const std::string& aPassword,
                                               const std::string& aIndexName, std::int32_t aIndexID) {
  TnxErrorCode r = nxCheckTablePath(aTableName, true, ExplicitAllowSystem());
  if (r == 0 && !aIndexName.empty()) r = nxCheckIdentifier(aIndexName, DBIERR_INVALIDINDEXNAME, true, false);
  if (r != 0) return r;
  return sdFramed(atoTimeout, [&]() -> TnxErrorCode {
    if (sdOpenMode == omReadOnly) return DBIERR_READONLYDB;
    TnxAbstractCursor* c = nullptr;
    r = sdCursorOpen(c, aTableName, aPassword, false, omReadWrite, smExclusive, false, atoTimeout, false);
    if (r != 0) return r;
    TnxServerObjectPtr<TnxAbstractCursor> hold(c);
    r = NotifyExtenders(eaTableDropIndex, true, {aTableName, aIndexName, aIndexID});
    if (r != 0) return r;
    r = AsTableCursor(c)->stcDropIndex(aIndexName, aIndexID);
    if (r == 0) NotifyExtenders(eaTableDropIndex, false, {aTableName, aIndexName, aIndexID});
    return r;
  });
}

TnxErrorCode TnxServerDatabase::TableRecover(const std::string& aTableName, const std::string& aPassword,
                                             TnxAbstractTaskInfo*& aTaskInfo) {
  aTaskInfo = nullptr;
  TnxErrorCode r = nxCheckTableName(aTableName, true, ExplicitAllowSystem());
  if (r != 0) return r;
  TnxServerRecoverTaskInfo* task = nullptr;
  r = sdFramed(atoTimeout, [&]() -> TnxErrorCode {
    if (aTableName.find(':') != std::string::npos) return DBIERR_INVALIDPARAM;
    if (sdOpenMode == omReadOnly) return DBIERR_READONLYDB;
    TnxErrorCode e = NotifyExtenders(eaTableRecover, true, {aTableName});
    if (e != 0) return e;
    // A table open in the normal way is let go first, so that the damaged one comes up in
    // recovery mode (no indices, no full text).
    {
      TnxPadlockGuard g(sdFolder->sfTablesPadlock);
      TnxServerRootTable* open = sdFolder->sfFindTable(aTableName);
      if (open && open->srtCanClose(false, false, 0)) Free(open);
    }
    TnxServerDatabase* priv = nullptr;
    e = PrivateDatabase(this, priv);
    if (e != 0) return e;
    TnxAbstractCursor* src = nullptr;
    TnxAbstractCursor* dst = nullptr;
    TnxAbstractCursor* bad = nullptr;
    const std::string recovered = aTableName + "_Recovered", failed = aTableName + "_Failed";
    std::string password;
    bool builtRecovered = false, builtFailed = false;
    try {
      nxSetRecoveryFlag(true);
      try {
        e = priv->sdCursorOpen(src, aTableName, aPassword, false, omReadOnly, smExclusive, false, atoTimeout, true);
      } catch (...) {
        nxSetRecoveryFlag(false);
        throw;
      }
      nxSetRecoveryFlag(false);
      TnxServerTableCursor* s = e == 0 ? AsTableCursor(src) : nullptr;
      if (e == 0 && !s) e = DBIERR_INVALIDHNDL;
      if (e == 0 && s->Root()->srtSnapshotBlockCount.load() > 0) e = DBIERR_TABLEOPEN;
      if (e == 0) {
        TnxPadlockGuard g(sdFolder->sfTablesPadlock);
        password = s->Root()->ExtractPassword();
        TnxDataDictionary whole;
        whole.Assign(s->Root()->Dictionary());
        e = sdFolder->sfTableBuild(true, recovered, password, false, &whole, s->Root()->TableScope());
        builtRecovered = e == 0;
        if (e == 0) e = priv->sdCursorOpen(dst, recovered, password, false, omReadWrite, smExclusive, false, atoTimeout, true);
        if (e == 0) {
          // The failures keep every field and nothing that could refuse them.
          TnxDataDictionary fields;
          fields.AssignOnlyFields(s->Root()->Dictionary());
          if (fields.FieldsDescriptor()->HasBlobFields(nullptr)) fields.AddBlobDescriptor();
          fields.CheckValid(true);
          e = sdFolder->sfTableBuild(true, failed, password, false, &fields, s->Root()->TableScope());
          builtFailed = e == 0;
        }
        if (e == 0) e = priv->sdCursorOpen(bad, failed, password, false, omReadWrite, smExclusive, false, atoTimeout, true);
      }
      if (e == 0) {
        task = nxCreateServerObject<TnxServerRecoverTaskInfo>(s, AsTableCursor(dst), AsTableCursor(bad), priv);
        return 0;
      }
    } catch (const std::exception& ex) {
      e = asoConvertException(ex);
    }
    for (TnxAbstractCursor* c : {bad, dst, src})
      if (c) Free(c);
    {
      TnxPadlockGuard g(sdFolder->sfTablesPadlock);
      if (builtFailed) sdFolder->sfTableDelete(failed, TnxUnicodeStrings{password}, false);
      if (builtRecovered) sdFolder->sfTableDelete(recovered, TnxUnicodeStrings{password}, false);
      // The damaged table must not stay open without its indices.
      TnxServerRootTable* open = sdFolder->sfFindTable(aTableName);
      if (open && open->srtCanClose(false, false, 0)) Free(open);
    }
    Free(priv);
    return e;
  });
  if (r == 0 && task) {
    task->Start();
    aTaskInfo = task;
  }
  return r;
}

TnxErrorCode TnxServerDatabase::TableVerifyChecksum(const std::string& aTableName, const std::string& aPassword,
                                                    bool aRaw, bool aForceRecheck, TnxAbstractTaskInfo*& aTaskInfo) {
  aTaskInfo = nullptr;
  TnxErrorCode r = nxCheckTableName(aTableName, true, ExplicitAllowSystem());
  if (r != 0) return r;
  return sdFramed(atoTimeout, [&]() -> TnxErrorCode {
    if (aTableName.find(':') != std::string::npos) return DBIERR_INVALIDPARAM;
    TnxErrorCode e = NotifyExtenders(eaTableVerifyChecksum, true, {aTableName, aRaw, aForceRecheck});
    if (e != 0) return e;
    TnxServerDatabase* priv = nullptr;
    e = PrivateDatabase(this, priv);
    if (e != 0) return e;
    TnxServerObjectPtr<TnxServerDatabase> holdDb(priv);
    TnxAbstractCursor* c = nullptr;
    e = priv->sdCursorOpen(c, aTableName, aPassword, false, omReadOnly, smExclusive, false, atoTimeout, true);
    if (e != 0) return e;
    TnxServerObjectPtr<TnxAbstractCursor> hold(c);
    TnxServerTableCursor* tc = AsTableCursor(c);
    if (!tc) return DBIERR_INVALIDHNDL;
    // Only an encryption engine that keeps block checksums gives something to verify; none of
    // the engines this server carries does.
    TnxBaseFile* main = tc->Root()->MainFile();
    if (!main || main->CheckSumSize() == 0)
      return EnxBaseException::nxSetMessage(
          DBIERR_NOTSUPPORTED, "Table %s is not using an encryption engine that supports file checksums.",
          TVarRecs{aTableName});
    return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, "%s is not supported by %s",
                                          TVarRecs{"TableVerifyChecksum", std::string(ClassName())});
  });
}

TnxErrorCode TnxServerDatabase::TableChangePassword(const std::string& aTableName, const std::string& aOldPassword,
                                                    const std::string& aNewPassword) {
  TnxErrorCode r = nxCheckTableName(aTableName, true, ExplicitAllowSystem());
  if (r != 0) return r;
  return sdFramed(atoTimeout, [&]() -> TnxErrorCode {
    TnxAbstractCursor* c = nullptr;
    r = sdCursorOpen(c, aTableName, aOldPassword, false, omReadWrite, smShared, false, atoTimeout, false);
    if (r != 0) return r;
    TnxServerObjectPtr<TnxAbstractCursor> hold(c);
    return AsTableCursor(c)->sbcChangePassword(aNewPassword);
  });
}

// ---- Space and path ---------------------------------------------------------------------------------

TnxErrorCode TnxServerDatabase::GetFreespace(std::int64_t& aFreeSpace) {
  aFreeSpace = 0;
  return sdFramed(atoTimeout, [&]() -> TnxErrorCode {
    struct statvfs vfs {};
    if (sdFolder->InMemOnly() || ::statvfs(sdFolder->Path().c_str(), &vfs) != 0) return DBIERR_OSUNKNOWN;
    aFreeSpace = static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize) / 1024;
    return 0;
  });
}

TnxErrorCode TnxServerDatabase::GetPath(std::string& aPath) {
  aPath.clear();
  return sdFramed(atoTimeout, [&]() -> TnxErrorCode {
    aPath = sdFolder->Path();
    return 0;
  });
}

}  // namespace korvi
