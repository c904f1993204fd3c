#pragma once
// The embedded database engine: the server engine component with its block cache, registry of
// open folders, the inactive tables and folders it closes once they stay unused, the alias
// handler and the link to the SQL engine; its sessions; folders of table files with their
// transaction manager ("nxTrans.cfg") and file-level table operations; the shared tables with
// their files, storage engines, cursors, transaction-level lock queues and commit bracket;
// transactions with nested levels and table links; the frame every cursor operation runs in; and
// the database, a session's view of one folder.
//
// Lock order: the engine's folders padlock, then a folder's databases or tables padlock, then a
// database's table map, then a table's cursors padlock, then the root table's cursors padlock; a
// root table's transaction-links padlock is taken alone and never held across a wait. The buffer
// manager's lock comes after all of them.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/base/nxllThread.h"
#include "engine/base/nxsdDefaultValueEngine.h"
#include "engine/base/nxsdValidationEngine.h"
#include "engine/server/nxsrAbstractServer.h"
#include "engine/server/nxsrAliasHandler.h"
#include "engine/server/nxsrBaseServerEngine.h"
#include "engine/storage/nxseFullTextTableEngine.h"
#include "engine/storage/nxseJournalEngine.h"
#include "engine/storage/nxsrBlobEngineBase.h"
#include "engine/storage/nxsrBlobHandlers.h"
#include "engine/storage/nxsrBufferManager.h"
#include "engine/storage/nxsrIndexEngineBase.h"
#include "engine/storage/nxsrRecordEngineBase.h"
#include "engine/storage/nxsrServerDataDict.h"
#include "engine/storage/nxsrSqlEngineBase.h"
#include "engine/storage/nxsrSubEngines.h"
#include "engine/storage/nxsrTableLockContainer.h"

namespace korvi {

class TnxServerEngine;
class TnxServerSession;
// What the folders' change watches may take of the kernel's inotify (per user: 128 instances and
// a few thousand watches by default, shared with every other program of the user): folders
// watched at once in the process (64) and table files watched in one folder (1 024). A folder
// past them looks at its files' times per look-up instead (polling), as on a file system that
// cannot be watched. Set before folders open (tests).
void nxSetFolderWatchBounds(std::size_t aFolders, std::size_t aFilesPerFolder);
class TnxServerFolder;
class TnxServerBaseTable;
class TnxServerRootTable;
class TnxServerDatabase;
class TnxServerTransContext;
class TnxServerTransaction;
class TnxServerTransactionLevel;
class TnxServerTransactionLevelTableLink;
class TnxServerBaseCursor;

// ---- Engine options ---------------------------------------------------------------------------

enum TnxServerEngineOption : std::uint8_t {
  seoReadOnly,
  seoForceFailSafe,
  seoCloseInactiveFolders,
  seoCloseInactiveTables,
  seoInMemOnly,
  seoIsSecure,
  seoVerifyTableNames,
  seoCloseAllWhenInactive,
  seoKeepSessionStats,
};
constexpr int nxServerEngineOptionCount = 9;
using TnxServerEngineOptions = std::uint16_t;
constexpr TnxServerEngineOptions nxOption(TnxServerEngineOption aOption) {
  return static_cast<TnxServerEngineOptions>(1u << aOption);
}
const char* nxServerEngineOptionName(TnxServerEngineOption aOption);

// Registers the storage engines, header formats, journals and descriptor classes the engine
// serves (done by every engine's constructor; safe to call again).
void nxRegisterServerEngineClasses();

// The per-thread recovery flag: on only while a damaged table is opened for recovery.
bool nxRecoveryFlag();
void nxSetRecoveryFlag(bool aValue);

// Whether inserts inside a transaction keep their rows until the commit under an insert lock
// (on by default); off, every insert takes its table's exclusive lock and writes at once, as the
// tests compare. A transaction keeps up to nxKeptInsertsPerTable rows of a table so.
bool nxKeptInserts();
void nxSetKeptInserts(bool aValue);
constexpr std::size_t nxKeptInsertsPerTable = 256;

// Makes the table cursor of a database (the table cursor's unit installs its class); nil makes
// CursorOpen answer 12289.
using TnxTableCursorFactory =
    std::function<TnxServerBaseCursor*(TnxServerDatabase* aDatabase, TnxServerBaseTable* aTable,
                                       TnxShareMode aShareMode, TnxOpenMode aOpenMode, std::uint32_t aTimeout,
                                       bool aClientAtLeast20000)>;
void nxSetTableCursorFactory(TnxTableCursorFactory aFactory);
// The engine's own table cursor (what the engine uses unless another factory is set).
TnxTableCursorFactory nxDefaultTableCursorFactory();
const TnxTableCursorFactory& nxTableCursorFactory();

// ---- The server engine ------------------------------------------------------------------------

// Instance creation by the name "<Registry>" goes to the process's class factory registry. The
// registry belongs to the remoting framework, which installs this routine when it is linked into
// the program; while it is unset such a creation is not implemented (E_NOTIMPL).
using TnxRegistryCreateInstance = TnxHResult (*)(const TGUID& aClassID, IInterface* aOuter, const TGUID& aInterfaceID,
                                                 Ref<IInterface>& aInterface);
void nxSetRegistryCreateInstanceHook(TnxRegistryCreateInstance aHook);
TnxRegistryCreateInstance nxRegistryCreateInstanceHook();

class TnxServerEngine : public TnxBaseServerEngine {
  KORVI_NX_CLASS(TnxServerEngine, TnxBaseServerEngine)
public:
  explicit TnxServerEngine(TnxComponent* aOwner = nullptr);
  ~TnxServerEngine() override;

  // Properties; the writers refuse while the engine is active.
  std::int32_t MaxRAM() const { return seMaxRAM; }
  void SetMaxRAM(std::int32_t aValue);
  const std::string& TempStorePath() const { return seTempStorePath; }
  void SetTempStorePath(const std::string& aValue);
  std::int32_t TempStoreSize() const { return seTempStoreSize; }
  void SetTempStoreSize(std::int32_t aValue);
  TnxBaseSqlEngine* SqlEngine() const { return seSqlEngine; }
  void SetSqlEngine(TnxBaseSqlEngine* aValue);
  const std::string& ServerName() const { return seServerName; }
  void SetServerName(const std::string& aValue);
  TnxServerEngineOptions Options() const { return seOptions; }
  void SetOptions(TnxServerEngineOptions aValue);
  bool HasOption(TnxServerEngineOption aOption) const { return (seOptions & nxOption(aOption)) != 0; }
  const std::string& TableExtension() const { return seTableExtension; }
  void SetTableExtension(const std::string& aValue);
  TnxBaseAliasHandler* AliasHandler() const { return seAliasHandler; }
  void SetAliasHandler(TnxBaseAliasHandler* aValue);
  TnxBufferManager* BufferManager() const { return seBufferManager.get(); }
  std::int32_t FolderCount() const { return seFolderCount.load(); }
  std::int32_t TableCount() const { return seTableCount.load(); }
  // Transaction locks of tables that had to wait for another transaction, and the nanoseconds
  // they waited, summed (counters for statistics: where writers of one table queue).
  std::uint64_t TableLockWaits() const { return seTableLockWaits.load(); }
  std::uint64_t TableLockWaitNs() const { return seTableLockWaitNs.load(); }
  void CountTableLockWait(std::uint64_t aNs) {
    seTableLockWaits.fetch_add(1);
    seTableLockWaitNs.fetch_add(aNs);
  }
  std::int32_t InactiveFolderCount() const {
    TnxPadlockGuard g(seInactiveFoldersPadlock);
    return seInactiveFoldersCount;
  }
  std::int32_t InactiveTableCount() const {
    TnxPadlockGuard g(seInactiveTablesPadlock);
    return seInactiveTablesCount;
  }
  // The component name; the alias handler follows with "_AliasHandler".
  void SetComponentName(const std::string& aValue);

  // The buffer manager's size and the temporary storage's as the engine works them out.
  static std::int32_t nxAutomaticMaxRAM(std::uint64_t aTotalPhysicalBytes);
  static std::int32_t nxAutomaticTempStoreSize(std::int32_t aMaxRAM, std::int64_t aFreeBytes, std::int64_t aMaxFileSize);

  // State hooks.
  bool scDependsOn(TnxComponent* aComponent) override;
  void scInitialize() override;
  void scDeactivate() override;
  void scStart() override;
  void scStop() override;
  void nxcNotify(TnxComponent* aSender, TnxNotifyOp aOp, void* aData) override;

  // Configuration, settings stream, statistics.
  void LoadConfig(TnxBaseComponentConfiguration& aConfig) override;
  void SaveConfig(TnxBaseComponentConfiguration& aConfig) override;
  void GetConfigSettings(TnxBaseSettings& aSettings) override;
  void LoadSettingsFromStream(TnxReader& aReader) override;
  void SaveSettingsToStream(TnxWriter& aWriter) override;
  void GetStatsCaptions(std::vector<std::string>& aList) override;
  void GetStatsValues(std::vector<std::string>& aList) override;
  std::string GetDisplayOnlyValue(const std::string& aValueName) override;

  // The abstract engine's operations.
  [[noreturn]] void bseRaise(TnxErrorCode aErrorCode) override;
  TGUID FetchServerGuid() override { return seServerGuid; }
  std::string FetchServerName() override { return seServerName; }
  TnxHResult bseCreateInstanceFor(TnxAbstractSession* aSession, const std::string& aName, const TGUID& aClassID,
                                  IInterface* aOuter, const TGUID& aInterfaceID, Ref<IInterface>& aInterface) override;
  void bseLastSessionClosed() override;
  bool bseSessionStatsEnabled() override { return HasOption(seoKeepSessionStats); }
  bool IsSecureServer() override { return HasOption(seoIsSecure); }
  TnxErrorCode SessionOpenEx(TnxAbstractSession*& aSession, const std::string& aUserName, const std::string& aPassword,
                             const std::string& aConnectedFrom, std::uint32_t aTimeout,
                             std::uint32_t aClientVersion) override;

  virtual TnxBaseAliasHandler* seCreateAliasHandler();
  virtual TnxErrorCode seCreateSession(TnxAbstractSession*& aSession, const std::string& aUserName,
                                       std::uint32_t aClientVersion, std::uint32_t aTimeout,
                                       const std::string& aConnectedFrom, const std::string& aPassword);

  // Frees the folders that no database uses.
  TnxErrorCode seCloseInactiveFolders();
  // Closes the tables that no cursor uses.
  TnxErrorCode seCloseInactiveTables();
  // The cleanup of one tick (every second on the cleanup thread); aNow in days of the clock.
  void seCleanupTick(TDateTime aNow);

  // The folder registry (exact paths) and the inactive lists.
  TnxPadlock seFoldersPadlock;
  std::map<std::string, TnxServerFolder*> seFolders;
  // The inactive lists and their counts change only under their padlocks, and are read under them.
  mutable TnxPadlock seInactiveTablesPadlock;
  TnxServerRootTable* seInactiveTablesHead = nullptr;
  TnxServerRootTable* seInactiveTablesTail = nullptr;
  std::int32_t seInactiveTablesCount = 0;
  mutable TnxPadlock seInactiveFoldersPadlock;
  TnxServerFolder* seInactiveFoldersHead = nullptr;
  TnxServerFolder* seInactiveFoldersTail = nullptr;
  std::int32_t seInactiveFoldersCount = 0;
  std::atomic<std::int32_t> seFolderCount{0};
  std::atomic<std::int32_t> seTableCount{0};
  std::atomic<std::uint64_t> seTableLockWaits{0};
  std::atomic<std::uint64_t> seTableLockWaitNs{0};
  std::atomic<std::int32_t> seExecutingStatements{0};
  std::atomic<std::int32_t> seExecutedStatements{0};

private:
  std::unique_ptr<TnxBufferManager> seBufferManager;
  std::unique_ptr<TnxSimpleTimerThread> seCleanupThread;
  TGUID seServerGuid;
  std::int32_t seMaxRAM = -1;
  std::string seTempStorePath;
  std::int32_t seTempStoreSize = -1;
  std::string seTableExtension = "nx1";
  TnxBaseAliasHandler* seAliasHandler = nullptr;
  bool seOwnsAliasHandler = false;
  TnxBaseSqlEngine* seSqlEngine = nullptr;
  std::string seServerName;
  TnxServerEngineOptions seOptions = 0;
};

// ---- The session -------------------------------------------------------------------------------

class TnxServerSession : public TnxAbstractSession {
  KORVI_NX_CLASS(TnxServerSession, TnxAbstractSession)
public:
  TnxServerSession(TnxServerEngine* aServerEngine, std::uint32_t aTimeout, const std::string& aUserName,
                   const std::string& aPassword, const std::string& aConnectedFrom, std::uint32_t aClientVersion);
  ~TnxServerSession() override;

  TnxServerEngine* Engine() const { return static_cast<TnxServerEngine*>(asServerEngine); }
  std::uint32_t FetchClientVersion() override { return ssClientVersion; }
  TnxLocaleDescriptor* FetchClientDefaultLocale() override;
  // Kills the session.
  void Kick() { Failed(true); }

  TnxErrorCode TransContextCreate(TnxAbstractTransContext*& aTransContext, std::uint32_t aTimeout) override;
  TnxErrorCode AliasAdd(const std::string& aAlias, const std::string& aPath, bool aEnforce) override;
  TnxErrorCode AliasDelete(const std::string& aAlias) override;
  TnxErrorCode AliasModify(const std::string& aAlias, const std::string& aNewName, const std::string& aNewPath,
                           bool aEnforce) override;
  TnxErrorCode AliasGetList(std::vector<TnxAliasDescriptor>& aList) override;
  TnxErrorCode AliasGetPath(const std::string& aAlias, std::string& aPath) override;
  TnxErrorCode PasswordAdd(const std::string& aPassword) override;
  TnxErrorCode PasswordRemove(const std::string& aPassword) override;
  TnxErrorCode PasswordRemoveAll() override;
  TnxErrorCode CloseInactiveFolders() override;
  TnxErrorCode CloseInactiveTables() override;
  TnxErrorCode DatabaseOpen(TnxAbstractDatabase*& aDatabase, const std::string& aAliasType, const std::string& aAlias,
                            TnxAbstractTransContext* aTransContext, TnxOpenMode aOpenMode, TnxShareMode aShareMode,
                            std::uint32_t aTimeout) override;
  TnxErrorCode GetRegisteredClassList(TnxClassListType aClassListType, TStringList& aList) override;

  // Opens a database on a known folder (the folder's database padlock is taken here).
  TnxErrorCode ssDatabaseOpen(TnxServerDatabase*& aDatabase, const std::string& aAlias,
                              TnxAbstractTransContext* aTransContext, TnxServerFolder* aFolder,
                              TnxOpenMode aOpenMode, TnxShareMode aShareMode, bool aIgnoreShare,
                              std::uint32_t aTimeout);
  // The passwords to try for a table: the session's, then aPassword; extenders may add.
  void ssBuildPasswords(const std::string& aAlias, const std::string& aTableName, TnxUnicodeStrings& aList,
                        const std::string& aPassword);
  TnxErrorCode ssPasswordAdd(const std::string& aPassword);
  TnxErrorCode ssPasswordRemove(const std::string& aPassword);
  void ssPasswordRemoveAll() { ssPasswords.clear(); }
  // A folder path as the engine keys it: absolute, "/" separated, with a trailing "/"; "" and
  // "#..." (in-memory folders) stay as they are.
  static std::string ssNormalizePath(const std::string& aPath);

  // The same session operation framed: the session lock, the deadline, exceptions as codes.
  TnxErrorCode ssFramed(const std::function<TnxErrorCode()>& aWork);
  // Aliases of databases in memory one session may have made at once; they go with it.
  static constexpr std::size_t ssMaxMemoryAliases = 16;
  void BeforeDestruction() override;

private:
  void ssBuildClientDefaultLocale();
  // The aliases of databases in memory this session made and their paths: bounded, and deleted
  // when the session goes (a client's memory must not outlive it).
  std::vector<std::pair<std::string, std::string>> ssMemoryAliases;
  // The alias handler's change notice to its dependents.
  void ssAliasesChanged();

  std::uint32_t ssClientVersion;
  TnxUnicodeStrings ssPasswords;
  std::unique_ptr<TnxLocaleDescriptor> ssClientDefaultLocale;
  bool ssClientDefaultLocaleChecked = false;
};

// ---- Folders ----------------------------------------------------------------------------------

// A folder's log sequence number in "nxTrans.cfg" (8 bytes, little-endian), held open without
// sharing while the folder is open for writing; journal engines for fail-safe commits.
class TnxServerTransactionMgr : public TnxBaseTransactionMgr {
  KORVI_NX_CLASS(TnxServerTransactionMgr, TnxBaseTransactionMgr)
public:
  explicit TnxServerTransactionMgr(TnxServerFolder* aFolder);
  ~TnxServerTransactionMgr() override;
  // The journal of a commit numbered aLSN ("<LSN>.n$2" in the folder); nil for a folder in memory
  // or read only.
  std::unique_ptr<TnxBaseJournalEngine> CreateJournal(TnxLSN aLSN);
  // The largest LSN of the folder's table files plus 1.
  TnxLSN stmScanLSN();
  void stmSaveLSN(bool aClose);
  // What the folder held when it was opened (for tests and diagnostics).
  TnxLSN LoadedLSN() const { return stmLoadedLSN; }

private:
  void stmLoadLSN();
  TnxServerFolder* stmFolder;
  std::unique_ptr<TnxBaseFile> stmConfigFile;
  TnxLSN stmLoadedLSN = 0;
};

class TnxServerFolder : public TnxLockedOptionsExtendableServerObject {
  KORVI_NX_CLASS(TnxServerFolder, TnxLockedOptionsExtendableServerObject)
public:
  // Registers itself in the engine (the caller holds the engine's folders padlock).
  TnxServerFolder(TnxServerEngine* aServerEngine, const std::string& aPath);
  ~TnxServerFolder() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  TnxBaseServerEngine* asoGetServerEngine() override { return sfServerEngine; }
  void WriteDebugInfo(InxExceptionDataContainer& aContainer) override;

  TnxServerEngine* Engine() const { return sfServerEngine; }
  const std::string& Path() const { return sfPath; }
  bool InMemOnly() const { return sfInMemOnly; }
  bool ReadOnly() const { return sfReadOnly; }
  void SetReadOnly() { sfReadOnly = true; }
  bool IsCached() const { return sfIsCached; }
  void SetIsCached(bool aValue) { sfIsCached = aValue; }
  TnxServerTransactionMgr* TransManager() const { return stTransManager.get(); }
  std::int32_t StructureGeneration() const { return sfStructureGeneration.load(); }
  void RaiseStructureGeneration() { sfStructureGeneration.fetch_add(1); }

  void LockTables() { sfTablesPadlock.Lock(); }
  void UnlockTables() { sfTablesPadlock.Unlock(); }
  bool sfIsInactive(bool aIgnoreKeepInMemory, bool aRequestClose);
  void sfCheckInactive();
  void sfAddToInactiveList();
  void sfRemoveFromInactiveList();
  TnxErrorCode sfCloseInactiveTables();

  // aSyncedLater: the new table's files are not forced to disk when it is made, because its maker
  // forces them before anything points at them (a pack's or restructure's copy, marked as such).
  TnxErrorCode sfTableBuild(bool aOverWrite, const std::string& aTableName, const std::string& aPassword,
                            bool aForServer, TnxDataDictionary* aDictionary, TnxTableScope aTableScope,
                            bool aSyncedLater = false);
  TnxErrorCode sfTableCreate(const std::string& aTableName, const std::string& aPassword, TnxServerRootTable*& aTable,
                             TnxTableScope aTableScope, TnxDataDictionary* aDictionary, bool aForServer);
  // The same with a dictionary the new table takes over (no copy); a table that could not be made
  // gives it back.
  TnxErrorCode sfTableCreate(const std::string& aTableName, const std::string& aPassword, TnxServerRootTable*& aTable,
                             TnxTableScope aTableScope, std::unique_ptr<TnxServerDataDict>& aDictionary,
                             bool aForServer);
  // Both: *aOwn, when given, is aDictionary and becomes the table's own (given back on failure).
  TnxErrorCode sfTableCreateFrom(const std::string& aTableName, const std::string& aPassword,
                                 TnxServerRootTable*& aTable, TnxTableScope aTableScope, TnxDataDictionary* aDictionary,
                                 std::unique_ptr<TnxServerDataDict>* aOwn, bool aForServer,
                                 bool aSyncedLater = false);
  TnxErrorCode sfTableDelete(const std::string& aTableName, const TnxUnicodeStrings& aPasswords, bool aForServer);
  TnxErrorCode sfTableEmpty(const std::string& aTableName, const TnxUnicodeStrings& aPasswords, bool aForServer);
  TnxErrorCode sfTableRename(const std::string& aOldName, const std::string& aNewName,
                             const TnxUnicodeStrings& aPasswords, bool aForServer);
  // Forces every file of the table to disk: a table still open writes what its cache holds for
  // it first. A table written without a fail-safe commit (a pack's or restructure's copy) is on
  // disk only after this, and must be before it replaces another under that name.
  TnxErrorCode sfTableSyncFiles(const std::string& aTableName);
  // 0 when the table exists, 8712 when not.
  TnxErrorCode sfTableExists(const std::string& aTableName);
  // With aShared the dictionary comes back shared and not copied when the folder keeps it (aDict
  // may then be nil); callers only read it, since other sessions hold the same one.
  TnxErrorCode sfTableGetDictionary(const std::string& aTableName, const TnxUnicodeStrings& aPasswords,
                                    bool aForServer, TnxDataDictionary* aDict, bool* aFileIsLink = nullptr,
                                    std::string* aPassword = nullptr,
                                    std::shared_ptr<TnxDataDictionary>* aShared = nullptr);
  TnxErrorCode sfTableGetList(TStringList& aList);
  TnxErrorCode sfTableMakeUniqueName(const std::string& aBaseName, std::string& aTableName);

  // A table file's name on disk (its main file with the table extension) found without regard to
  // case: 0 with the disk spelling of the table name, 8712 when there is none, 10024 when two
  // files differ only in case.
  TnxErrorCode sfFindTableFile(const std::string& aTableName, std::string& aDiskName, bool* aIsLink = nullptr);
  // While one lives, the look-ups of its thread share one listing of the folder's table files: a
  // walk over many tables (the columns of all of them) looks up each name, and a listing taken
  // too soon after the folder's last change to be kept would otherwise be taken again for each.
  // The listing is as current as the walk's start. A pin of another thread meanwhile pins nothing.
  class TnxTableFilesPin {
  public:
    explicit TnxTableFilesPin(TnxServerFolder* aFolder);
    ~TnxTableFilesPin();
    TnxTableFilesPin(const TnxTableFilesPin&) = delete;
    TnxTableFilesPin& operator=(const TnxTableFilesPin&) = delete;

  private:
    TnxServerFolder* FFolder;
    bool FActive = false;
  };
  // Drops the kept listing of the folder's table files: the next look-up lists the folder again.
  // Called after this process made, deleted or renamed table files (a change of the folder by
  // anyone else is seen from its times). The dictionaries kept for other tables stay: each is
  // checked against its own file when used, and the tables changed here are forgotten by name.
  void sfForgetTableFiles();
  // Drops the dictionary kept for a table file of that name (any case): the table is being opened
  // for use, deleted or renamed, and what it writes may reach the file only later. aUnwatch (a
  // table opened to be written) also ends the file's own watch.
  void sfForgetDictionary(const std::string& aTableName, bool aUnwatch = false);
  // How many table files were opened to read a dictionary that was not kept (a measure for tests:
  // a look-up answered from what is kept opens none).
  std::int64_t sfDictionaryFileReads() const { return sfDictionaryFileReadCount.load(std::memory_order_relaxed); }
  // How many times a look-up of a dictionary looked at a table's file (its times and size).
  std::int64_t sfDictionaryFileStamps() const { return sfDictionaryFileStampCount.load(std::memory_order_relaxed); }
  // How many times the folder's watch was read (a measure for tests).
  std::int64_t sfWatchDrains() const { return sfWatchDrainCount.load(std::memory_order_relaxed); }
  bool sfWatched() {
    std::lock_guard<std::mutex> g(sfTableFilesMutex);
    return sfDrainWatch();
  }
  // The events the folder's watches have heard so far, what is queued included (a measure for
  // tests).
  std::uint64_t sfWatchEventsHeard() {
    std::lock_guard<std::mutex> g(sfTableFilesMutex);
    sfDrainWatch();
    return sfWatchHeard;
  }
  // Table files watched on their own now (a measure for tests).
  std::size_t sfWatchedFiles() {
    std::lock_guard<std::mutex> g(sfTableFilesMutex);
    return sfWatchFileKeys.size();
  }
  // The open root table of that name (without regard to case), nil when none; under sfTablesPadlock.
  TnxServerRootTable* sfFindTable(const std::string& aTableName);
  // The table name without a trailing "." and table extension.
  std::string sfStripExtension(const std::string& aName);
  // The path of a table file: the folder and the name with its extension.
  std::string sfFilePath(const std::string& aTableName, const std::string& aExtension);

  // Databases and tables.
  TnxPadlock sfDatabasesPadlock;
  TnxServerDatabase* sfDatabasesHead = nullptr;
  TnxServerDatabase* sfDatabasesTail = nullptr;
  TnxPadlock sfTablesPadlock;
  // Open root tables by name (compared without regard to case).
  std::map<std::string, TnxServerRootTable*> sfTables;
  std::atomic<std::int32_t> sfInMemoryCount{0};
  bool sfJournalChecked = false;
  bool sfForceFailSafe = false;
  // Membership in the engine's inactive list.
  TDateTime sfInactiveSince = 0;
  bool sfInServerEngineInactiveFolders = false;
  TnxServerFolder* sfServerEngineInactiveFoldersPrev = nullptr;
  TnxServerFolder* sfServerEngineInactiveFoldersNext = nullptr;

private:
  // The table files of the folder (regular files or links with the table extension, any case):
  // the stems of their names by upper-case key.
  struct TnxTableFileListing {
    struct TEntry {
      std::string Stem;
      std::string LinkName;  // a symbolic link's file name: whether it leads to a regular file is asked at use
    };
    std::unordered_map<std::string, std::vector<TEntry>> ByKey;
    // The folder as it was seen before the listing: identity, change times (nanoseconds), and
    // the clock when it was looked at.
    std::uint64_t Device = 0, Inode = 0;
    std::int64_t Modified = 0, Changed = 0, SeenAt = 0;
    bool CoarseTimes = false;
  };
  // The listing of the folder's table files, kept while the folder's identity and change times
  // stay the same and the listing was taken well after the last change (a change within the file
  // system's time granularity of the one before carries the same time).
  std::shared_ptr<const TnxTableFileListing> sfTableFiles();
  // The same without regard to a pin.
  std::shared_ptr<const TnxTableFileListing> sfTableFilesNow();
  static bool sfIsRegularTableFile(const std::string& aFolder, const TnxTableFileListing::TEntry& aEntry);

  // Frees an open table when nothing holds it (pins it while it asks).
  bool sfTryFreeTable(TnxServerRootTable* aTable, bool aIgnoreKeepInMemory, bool aRequestClose);
  void sfRegister();
  void sfUnregister();

  TnxServerEngine* sfServerEngine;
  std::string sfPath;
  bool sfInMemOnly;
  bool sfReadOnly;
  std::unique_ptr<TnxServerTransactionMgr> stTransManager;
  bool sfLockedIncDone = false;
  bool sfIsCached = false;
  std::atomic<std::int32_t> sfStructureGeneration{0};
  std::mutex sfTableFilesMutex;
  std::shared_ptr<const TnxTableFileListing> sfTableFilesKept;
  // The pinned listing (see TnxTableFilesPin), under sfTableFilesMutex: its thread, how many pins
  // it holds, and the listing once taken.
  std::thread::id sfTableFilesPinnedBy;
  std::int32_t sfTableFilesPinDepth = 0;
  std::shared_ptr<const TnxTableFileListing> sfTableFilesPinned;
  // Dictionaries read from the main files of tables that were not open, files without encryption, by
  // upper-case disk name: used again while the file's identity, size and times stay the same and
  // it was read well after the file's last change, so that listing the columns of many tables does
  // not open every table's files each time.
  struct TnxKeptDictionary {
    std::uint64_t Device = 0, Inode = 0;
    std::int64_t Size = 0, Modified = 0, Changed = 0, SeenAt = 0;
    bool CoarseTimes = false, ForServer = false, FileIsLink = false;
    // Of a table built here: a hash of its main file's bytes as the build left them (small files
    // only). Its stamp was taken too soon after the build to tell a later change by the times
    // alone; the bytes found again in the file tell it once, and the entry is stamped anew.
    bool HasContentHash = false;
    std::uint64_t ContentHash = 0;
    // Checked against the file while the folder's watch ran, or built here with the file watched
    // before its bytes were hashed, and no change of the file has been heard since: handed out
    // without looking at the file again.
    bool Watched = false;
    // Shared with the readers that still hold it; a change replaces the entry, never the dictionary.
    std::shared_ptr<TnxDataDictionary> Dictionary;
  };
  std::unordered_map<std::string, TnxKeptDictionary> sfDictionariesKept;  // under sfTableFilesMutex
  std::atomic<std::int64_t> sfDictionaryFileReadCount{0};
  std::atomic<std::int64_t> sfDictionaryFileStampCount{0};
  // The folder's change watch (inotify, local file systems only; -1 when there is none): every
  // change of a file in the folder by any process of this machine is heard, so that a kept
  // dictionary whose file was checked once need not be checked again per look-up. Under
  // sfTableFilesMutex; sfWatchHeard counts the events heard (an entry read while one came is not
  // marked watched).
  int sfWatchFd = -1, sfWatchDirWd = -1;
  bool sfWatchTried = false;
  // Table files watched on their own (a change through another name of the file, a hard link in
  // another folder, is heard only there): watch descriptor -> upper-case disk name.
  std::unordered_map<int, std::string> sfWatchFileKeys;
  // Watches a table's file itself before it is checked (false when it cannot be watched, or the
  // folder has its share of watches: nxSetFolderWatchBounds).
  bool sfWatchFile(const std::string& aDiskName);
  std::uint64_t sfWatchHeard = 0;
  // While a build keeps its table's dictionary: the table's upper-case disk name, and how many
  // of the events heard were only the closing of one of its files after writing (IN_CLOSE_WRITE
  // alone), which the build's own closing makes.
  std::string sfWatchBuildCloseKey;
  std::uint64_t sfWatchBuildClosesHeard = 0;
  // Reads what the watch heard and takes the mark off the entries of the files changed (all of them
  // when the watch lost events or ended). False when the folder has no watch.
  bool sfDrainWatch();
  // What a look-up of a kept dictionary hears first. A walk (a pin of this thread) hears the watch
  // once as it starts and trusts the marks as they stood then for the rest of the walk, as its
  // listing is the folder's at the start: one read of the watch per walk instead of one per
  // table. A change heard by a later drain of the walk (a table read from its file) still takes
  // its mark off. Outside a walk, every look-up hears the watch.
  bool sfDrainWatchForLookUp();
  // Under sfTableFilesMutex: the current walk has heard the watch (and it listened).
  bool sfWalkHeardWatch = false;
  std::atomic<std::int64_t> sfWatchDrainCount{0};
  void sfCloseWatch();
  // Keeps the dictionary of a table this process has just made and closed again, stamped with its
  // main file as it is now: the next look-up of its columns need not open the file to read back
  // what was written. Files with encryption and links are not kept.
  // aWatch tells whether the file was watched before its bytes were hashed, and what the watch
  // had heard then: an entry is marked watched when nothing but the build's closing of its files
  // was heard since.
  struct TnxBuildWatch {
    bool Watched = false;
    std::uint64_t Heard = 0;
  };
  void sfKeepBuiltDictionary(const std::string& aDiskName, bool aForServer, std::uint64_t aContentHash,
                             std::unique_ptr<TnxServerDataDict> aDictionary, const TnxBuildWatch& aWatch);
  // The hash of a table's main file's bytes (false when it cannot be read or is not small).
  bool sfHashTableFile(const std::string& aDiskName, std::int64_t aExpectedSize, std::uint64_t& aHash);
  // The stamp of a table's main file as it is now (false when it is no regular file).
  bool sfStampTableFile(const std::string& aDiskName, bool aForServer, TnxKeptDictionary& aStamp);
};

// Upper-case ASCII key of a table name (the folder's table list ignores case).
std::string nxTableKey(const std::string& aName);

// ---- Tables ------------------------------------------------------------------------------------

struct TnxServerTableStats {
  std::uint32_t stsUsedBlocks = 0;
  std::uint32_t stsAvailableBlocks = 0;
  std::string stsHeaderSignature;
  std::string stsMainFileName;
  std::int64_t stsMainFileSize = 0;
  std::uint32_t stsFileVersion = 0;
  std::uint32_t stsOpenCursors = 0;
  std::uint32_t stsOpenByDatabases = 0;
  std::uint32_t stsOpenBySessions = 0;
  std::uint32_t stsNamedStreamCount = 0;
};

class TnxServerBaseTable : public TnxLockedOptionsExtendableServerObject {
  KORVI_NX_CLASS(TnxServerBaseTable, TnxLockedOptionsExtendableServerObject)
public:
  TnxServerBaseTable(TnxExtendableServerObject* aParent, const std::string& aName,
                     TnxBaseTableDescriptor* aTableDescriptor);
  ~TnxServerBaseTable() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  TnxBaseServerEngine* asoGetServerEngine() override;
  TnxHResult CreateInstanceFor(const std::string& aName, const TGUID& aClassID, IInterface* aOuter,
                               const TGUID& aInterfaceID, Ref<IInterface>& aInterface) override;
  void WriteDebugInfo(InxExceptionDataContainer& aContainer) override;

  TnxServerRootTable* Root() const { return sbtRoot; }
  TnxServerBaseTable* Parent() const { return sbtParent; }
  const std::string& Name() const { return sbtNameInScope; }
  virtual std::string FullName();
  TnxBaseTableDescriptor* TableDescriptor() const { return sbtTableDescriptor; }
  TnxFieldsDescriptor* FieldsDescriptor() const { return sbtFieldsDescriptor; }
  TnxBaseAutoIncEngine* AutoIncEngine() const { return sbtAutoIncEngine.get(); }
  TnxBaseRecordEngine* RecordEngine() const { return sbtRecordEngine.get(); }
  TnxBaseBlobEngine* BlobEngine() const { return sbtBlobEngine.get(); }
  TnxBaseIndicesEngine* IndicesEngine() const { return sbtIndicesEngine.get(); }
  TnxBaseFulltextTableEngine* FulltextEngine() const { return sbtFulltextEngine.get(); }
  TnxTableLockContainer* Locks() const { return sbtLocks.get(); }
  const TnxBlockAccessList& BlockAccess() const { return sbtBlockAccessList; }
  std::int32_t AutoIncField() const { return sbtAutoIncField; }
  std::int32_t RecRevField() const { return sbtRecRevField; }
  bool HasBlobFields() const { return sbtHasBlobFields; }
  std::int32_t CursorCount() const { return sbtCursorCount; }

  // A child by path ("." this table, ".." its parent, names separated by ":").
  TnxErrorCode GetChild(const std::string& aChildName, TnxServerBaseTable*& aTable);
  // The current log sequence number of the first file as aTrans sees it.
  TnxLSN sbtCurrentLSN(TnxBaseTransaction* aTrans);
  void sbtSetTableDescriptor(TnxBaseTableDescriptor* aDescriptor);
  void sbtCreateBlockAccess();
  void sbtCreateEngines(TnxBaseTransaction* aTrans);
  void sbtCreateChildTables(TnxBaseTransaction* aTrans);
  void sbtFreeChildTables();
  void sbtFreeEngines();
  void sbtFreeBlockAccess();
  // Every engine of the tree forgets what aTrans changed (a rollback).
  void sbtRollbackEngines(TnxBaseTransaction* aTrans);
  // The tree's table and record locks of aTrans end.
  void sbtEndTransactionLocks(TnxBaseTransaction* aTrans);
  void sbtInitRecRev(std::uint8_t* aData);
  // A table cursor's index changes replace the indices engine (nil: the table has no indices).
  void sbtSetIndicesEngine(std::unique_ptr<TnxBaseIndicesEngine> aEngine) { sbtIndicesEngine = std::move(aEngine); }
  TnxErrorCode sbtCheckRecRev(const std::uint8_t* aOldData, std::uint8_t* aNewData);
  void sbtGetStats(TnxBaseTransaction* aTrans, TnxServerTableStats& aStats);
  // Whether no cursor is attached to the tree (asking owners to close theirs when aRequestClose).
  bool sbtCloseCursors(bool aIgnoreKeepInMemory, bool aRequestClose, std::int32_t aExpectedPins);

  // Cursors attach and detach here.
  void sbtAttachCursor(TnxServerBaseCursor* aCursor);
  void sbtDetachCursor(TnxServerBaseCursor* aCursor);
  TnxServerBaseCursor* CursorsHead() const { return sbtCursorsHead; }

  // Pins: threads that look at the table outside the folder's tables padlock.
  std::atomic<std::int32_t> sbtLockIsInactive{0};
  TnxPadlock sbtCursorsPadlock{true};

protected:
  friend class TnxServerRootTable;
  TnxServerRootTable* sbtRoot;
  TnxServerBaseTable* sbtParent;
  std::vector<TnxServerBaseTable*> sbtChilds;
  std::map<std::string, TnxServerBaseTable*> sbtChildNames;
  std::string sbtNameInScope;
  TnxServerBaseCursor* sbtCursorsHead = nullptr;
  TnxServerBaseCursor* sbtCursorsTail = nullptr;
  std::int32_t sbtCursorCount = 0;
  std::unique_ptr<TnxTableLockContainer> sbtLocks;
  TnxBaseTableDescriptor* sbtTableDescriptor = nullptr;
  TnxFieldsDescriptor* sbtFieldsDescriptor = nullptr;
  bool sbtHasBlobFields = false;
  std::vector<std::int32_t> sbtBlobFields;
  std::int32_t sbtAutoIncField = -1;
  std::int32_t sbtRecRevField = -1;
  std::vector<std::unique_ptr<TnxBlockAccess>> sbtBlockAccess;
  TnxBlockAccessList sbtBlockAccessList;
  std::unique_ptr<TnxBaseAutoIncEngine> sbtAutoIncEngine;
  std::unique_ptr<TnxBaseRecordEngine> sbtRecordEngine;
  std::unique_ptr<TnxBaseBlobEngine> sbtBlobEngine;
  std::unique_ptr<TnxBaseIndicesEngine> sbtIndicesEngine;
  std::unique_ptr<TnxBaseFulltextTableEngine> sbtFulltextEngine;
  bool sbtLockedIncDone = false;
};

// Who waits for whom among transactions, where a wait can close a circle that no lock queue
// sees: a claim of a unique key waits for the key's owner, and an upgrade of a table lock for the
// table's other holders (inserters among them, whose claims may wait for the upgrader in turn).
// A wait that would close a circle is refused with the engine's deadlock at once: otherwise both
// wait until the thread's deadline. Nodes are transactions; the caller holds the lock of the
// register or queue its wait is in (the table's), never the other way round.
class TnxTransactionWaits {
public:
  // Records that aWaiter waits for aOwners (a claim: aKey in aTable's register; an upgrade: aKey
  // nil); false, when one of them waits already for aWaiter, directly or through others.
  static bool Begin(const void* aWaiter, const void* aTable, const void* aKey, const std::vector<const void*>& aOwners);
  static void End(const void* aWaiter);
  // Whether any wait is recorded (a look without the lock, for callers holding their table's lock).
  static bool Any();
  // How many transactions wait so (the tests' sign that a wait has begun).
  static std::size_t Count();
  // The claims waiting in aTable's register ask aOwnerOf(key) for their keys' owners again (nil:
  // free), after the register let keys go: an owner that let its key go waits for nobody's sake.
  static void RefreshClaims(const void* aTable, const std::function<const void*(const void*)>& aOwnerOf);
  // An upgrade's wait now has these owners (a holder of the table let go).
  static void SetOwners(const void* aWaiter, const std::vector<const void*>& aOwners);
  // A transaction that ends waits for nothing and is waited for by nobody.
  static void Gone(const void* aTransaction);
};

// The count of a filtered or ranged walk of a table (TnxServerTableCursor::stcCountMemoized) and
// what it was counted under, so that the same question on unchanged content is answered without
// the walk, whichever cursor of the table asks it.
struct TnxCountMemo {
  bool WithFilters = false;
  // The filters that decide, by their content: each engine's kind, code page and expression.
  std::vector<std::uint8_t> Filters;
  const void* Index = nullptr;
  // The asking cursor's database with its structure generation, and the folder's.
  const void* Database = nullptr;
  std::int32_t Structure = 0;
  std::int32_t FolderStructure = 0;
  std::uint32_t Generation = 0;
  std::vector<std::uint8_t> Range;  // the range's bounds as bytes
  std::uint32_t Count = 0;
  bool SameQuestion(const TnxCountMemo& a) const {
    return WithFilters == a.WithFilters && Index == a.Index && Database == a.Database && Structure == a.Structure &&
           FolderStructure == a.FolderStructure && Generation == a.Generation && Filters == a.Filters &&
           Range == a.Range;
  }
};

class TnxServerRootTable : public TnxServerBaseTable {
  KORVI_NX_CLASS(TnxServerRootTable, TnxServerBaseTable)
public:
  // Registers itself in the folder. Without a name the table is named " UnnamedTable_<handle>_<n>".
  TnxServerRootTable(TnxServerFolder* aFolder, const std::string& aName, TnxOpenMode aOpenMode,
                     TnxShareMode aShareMode, TnxTableScope aTableScope);
  ~TnxServerRootTable() override;
  TnxHResult CreateInstanceFor(const std::string& aName, const TGUID& aClassID, IInterface* aOuter,
                               const TGUID& aInterfaceID, Ref<IInterface>& aInterface) override;
  void WriteDebugInfo(InxExceptionDataContainer& aContainer) override;
  std::string FullName() override { return srtName; }

  TnxServerFolder* Folder() const { return srtFolder; }
  const std::string& TableName() const { return srtName; }
  // Tells this table object under its present name apart from every other table object and name
  // the process has had: renewed by a rename, never given twice (an address can be).
  std::uint64_t KeyStamp() const { return srtKeyStamp.load(std::memory_order_relaxed); }
  TnxServerDataDict* Dictionary() const { return srtDictionary.get(); }
  TnxBaseStreamEngine* StreamEngine() const { return srtStreamEngine.get(); }
  std::string ExtractPassword();
  TnxTableScope TableScope() const { return srtTableScope; }
  TnxOpenMode OpenMode() const { return srtOpenMode; }
  TnxShareMode ShareMode() const { return srtShareMode; }
  bool FileIsLink() const { return srtFileIsLink; }
  bool ForServer() const { return srtForServer; }
  std::int32_t RootCursorCount() const { return srtCursorCount; }
  TnxBaseFile* MainFile() const { return srtMainFile; }
  const std::vector<std::unique_ptr<TnxBaseFile>>& Files() const { return srtFiles; }

  void srtRegisterInFolder();
  void srtUnregisterFromFolder();
  // Renames the table in the folder's list (the caller holds the folder's tables padlock).
  void srtRename(const std::string& aNewName);
  TnxErrorCode srtAuthenticate(const TnxUnicodeStrings& aPasswords);
  TnxErrorCode srtBuildFiles(TnxBaseTransaction* aTrans, const TnxUnicodeStrings& aPasswords,
                             const std::string& aTableName, TnxBaseTempStorage* aTempStore,
                             TnxFileAttributes aAttributes, TnxDataDictionary* aDictionary, bool aForServer,
                             bool aWriteThrough = true);
  // Makes aDictionary the table's own before its files are built (srtBuildFiles then copies nothing
  // when handed the table's own dictionary).
  void srtAdoptDictionary(std::unique_ptr<TnxServerDataDict> aDictionary);
  // Gives the table's dictionary up (an empty one takes its place): a table that could not be made
  // hands back the dictionary it adopted.
  std::unique_ptr<TnxServerDataDict> srtReleaseDictionary();
  // aDictionaryOnly opens the files for the dictionary alone: no engines and no child tables are
  // made, and the table is only good for reading its dictionary and closing.
  TnxErrorCode srtOpenFiles(TnxBaseTransaction* aTrans, const TnxUnicodeStrings& aPasswords, bool& aIsReadOnly,
                            TnxFileAttributes aAttributes, bool aForServer, bool aDictionaryOnly = false);
  TnxErrorCode srtCloseFiles();
  void srtDeleteFiles();
  TnxErrorCode srtChangePassword(TnxBaseTransaction* aTrans, const std::string& aNewPassword);
  void srtSyncMaxID();
  void srtCursorAdded();
  void srtCursorRemoved();
  bool srtCanClose(bool aIgnoreKeepInMemory, bool aRequestClose, std::int32_t aExpectedPins);
  void srtAddToInactiveList();
  void srtRemoveFromInactiveList();

  // Transaction-level lock queues (under srtTransLinksPadlock, taken by the caller).
  // 0 grant, 1 wait, 2 fail (a conflict inside the same session).
  int srtCheckLockConflict(TnxServerTransactionLevelTableLink* aLink);
  void srtGrantLink(TnxServerTransactionLevelTableLink* aLink);
  void srtFailLink(TnxServerTransactionLevelTableLink* aLink);
  bool srtTryGrantLink(TnxServerTransactionLevelTableLink* aLink);
  void srtProcessPendingLinks();
  void srtBuildLockReason(TnxServerTransactionLevelTableLink* aLink, TnxServerTransactionLevelTableLink* aConflict);
  bool srtHasPendingLinks() const { return srtTransLinksPendingUpgrade || srtTransLinksPendingHead; }
  // The commit bracket: the commit padlock, then the content portal's write side.
  void srtBeginCommit();
  void srtEndCommit(TnxBaseTransaction* aTrans);
  void srtCommitDone();
  // A group commit holds the table's files until its flush has ended: the table does not close.
  void srtGroupFlushBegun() { srtGroupFlushes.fetch_add(1); }
  void srtGroupFlushEnded() { srtGroupFlushes.fetch_sub(1); }
  // Readers of committed content outside a transaction take the read side.
  void srtBeginRead() { srtContentPortal.BeginRead(); }
  void srtEndRead() { srtContentPortal.EndRead(); }
  // Counts the commit brackets opened: equal before and after a read outside a transaction, no
  // commit changed the table in between (inside the read side it cannot change at all).
  std::uint32_t srtContentGeneration() const { return srtContentPortal.Generation(); }
  // The counts its cursors walked last (nxsrTableCursorCount.cpp): a list opened again, or its
  // copy in another cursor, asks the same question of content nobody changed.
  bool srtCountRecall(const TnxCountMemo& aQuestion, std::uint32_t& aCount);
  void srtCountKeep(TnxCountMemo aMemo);
  // Whether a file of the table takes changed blocks in before its transaction commits.
  bool srtWritesThrough() const;

  // Inserters side by side (insert locks) keep their rows to themselves until their commits.
  // Two registers keep them apart: the keys of unique indices their rows will write (so that a
  // second row with one of them waits for the owner's end instead of both writing it), and the
  // write turn, which one committing inserter holds at a time from its rows' writing until its
  // blocks are committed images (the storage lets one transaction at a time change a file).
  // Both wait up to the thread's deadline; false when it passed.
  // srtClaimKey: 0 claimed, 1 the owner holds it already, 2 no time left, 3 a deadlock (the
  // owner waits, directly or through others, for aOwner: TnxTransactionWaits).
  // A key of a unique index, compared as the index compares it (a key equal under its collation
  // is the same key whatever its bytes).
  struct TClaimedKey {
    std::int32_t Index = 0;
    TnxBaseKeyEngine* Engine = nullptr;
    std::string Bytes;
  };
  struct TClaimOrder {
    bool operator()(const TClaimedKey& a, const TClaimedKey& b) const {
      if (a.Index != b.Index) return a.Index < b.Index;
      return a.Engine->CompareKey(reinterpret_cast<const std::uint8_t*>(a.Bytes.data()),
                                  reinterpret_cast<const std::uint8_t*>(b.Bytes.data())) < 0;
    }
  };
  int srtClaimKey(const TClaimedKey& aKey, const void* aOwner);
  void srtReleaseKeys(const std::vector<TClaimedKey>& aKeys, const void* aOwner);
  bool srtTakeInsertTurn(const void* aOwner);
  void srtGiveInsertTurn(const void* aOwner);

  TnxPadlock srtTransLinksPadlock{true};
  TnxServerTransactionLevelTableLink* srtTransLinksPendingUpgrade = nullptr;
  TnxServerTransactionLevelTableLink* srtTransLinksPendingHead = nullptr;
  TnxServerTransactionLevelTableLink* srtTransLinksPendingTail = nullptr;
  TnxServerTransactionLevelTableLink* srtTransLinksGrantedHead = nullptr;
  TnxServerTransactionLevelTableLink* srtTransLinksGrantedTail = nullptr;
  TnxServerTransactionLevelTableLink* srtTransLinksSnapshotGrantedHead = nullptr;
  TnxServerTransactionLevelTableLink* srtTransLinksSnapshotGrantedTail = nullptr;
  std::atomic<std::int32_t> srtSnapshotBlockCount{0};
  // Membership in the engine's inactive list.
  TDateTime srtInactiveSince = 0;
  bool srtInServerEngineInactiveTables = false;
  TnxServerRootTable* srtServerEngineInactiveTablesPrev = nullptr;
  TnxServerRootTable* srtServerEngineInactiveTablesNext = nullptr;

private:
  TnxErrorCode srtCreateFile(std::int32_t aIndex, TnxBaseTransaction* aTrans, TnxBaseTempStorage* aTempStore,
                             TnxFileAttributes aAttributes, bool aForServer, const TnxUnicodeStrings& aPasswords,
                             bool aWriteThrough);
  // Opens and adds one existing file to the buffer manager.
  void srtOpenOneFile(std::unique_ptr<TnxBaseFile>& aFile, const TnxUnicodeStrings& aPasswords, bool aWriteThru,
                      bool& aIsReadOnly);

  TnxServerFolder* srtFolder;
  bool srtForServer = false;
  TnxTableScope srtTableScope;
  std::string srtName;
  std::atomic<std::uint64_t> srtKeyStamp;
  TnxOpenMode srtOpenMode;
  TnxShareMode srtShareMode;
  std::int32_t srtCursorCount = 0;
  TnxPadlock srtCommitPadlock{false};
  std::atomic<std::int32_t> srtGroupFlushes{0};
  TnxInternalReadWritePortal srtContentPortal;
  std::mutex srtCountMemoLock;
  std::vector<TnxCountMemo> srtCountMemos;
  std::mutex srtInsertMutex;
  std::condition_variable srtClaimsChanged;
  std::map<TClaimedKey, const void*, TClaimOrder> srtClaimedKeys;
  // The turn goes from its holder to the first waiter, which alone is woken: fifty committers
  // all woken at every hand-over spent milliseconds in wake-ups each time.
  struct TTurnWaiter {
    const void* Owner = nullptr;
    std::condition_variable Woken;
    bool Granted = false;
  };
  const void* srtInsertTurn = nullptr;
  std::deque<TTurnWaiter*> srtTurnWaiters;
  std::vector<std::unique_ptr<TnxBaseFile>> srtFiles;
  TnxBaseFile* srtMainFile = nullptr;
  bool srtFileIsLink = false;
  std::unique_ptr<TnxServerDataDict> srtDictionary;
  std::unique_ptr<TnxBaseStreamEngine> srtStreamEngine;
  bool srtRegistered = false;
  // The key under which the folder holds the table: a database's own temporary table is kept
  // apart from every name, so that only its database (through its own map) reaches it.
  std::string srtFolderKey;
};

// Reads a table file's own log sequence number (8 bytes at offset 8); 0 when it cannot be read.
TnxLSN nxReadTableFileLSN(const std::string& aFileName);

// Cursors on tables whose BLOBs other tables link to.
class TnxBlobLinkHandler : public TnxBaseBlobLinkHandler {
  KORVI_NX_CLASS(TnxBlobLinkHandler, TnxBaseBlobLinkHandler)
public:
  explicit TnxBlobLinkHandler(TnxServerDatabase* aDatabase);
  ~TnxBlobLinkHandler() override;
  TnxErrorCode BlobLinkRead(const std::string& aTableName, std::int64_t aBlobNr, std::uint32_t aOffset,
                            std::uint32_t aLen, TStream& aStream) override;
  TnxErrorCode BlobLinkGetLength(const std::string& aTableName, std::int64_t aBlobNr, std::uint32_t& aLength) override;
  TnxErrorCode blhGetCursor(const std::string& aTableName, const std::string& aPassword,
                            TnxServerBaseCursor*& aCursor);
  void blhRequestCloseCursor(TnxAbstractCursor* aCursor);

private:
  TnxInternalReadWritePortal blhPortal;
  TnxServerDatabase* blhDatabase;
  std::map<std::string, TnxServerBaseCursor*> blhBlobCursors;
  Ref<InxRequestCloseHandlerEvent> blhRequestClose;
  std::atomic<bool> blhDestroying{false};
};

// ---- Transactions ------------------------------------------------------------------------------

enum TnxServerTransactionLevelTableLinkState : std::uint8_t {
  ttlsPending,
  ttlsPendingUpgrade,
  ttlsGranted,
  ttlsFailed,
};

// A row an inserter keeps until its commit writes it; the cursor that inserted it takes its
// place on it once it is written (Written, with its record number).
struct TnxKeptInsert {
  std::vector<std::uint8_t> Data;
  std::int64_t Ref = 0;
  bool Written = false;
};

class TnxServerTransactionLevel : public TnxBaseTransactionLevel {
  KORVI_NX_CLASS(TnxServerTransactionLevel, TnxBaseTransactionLevel)
public:
  explicit TnxServerTransactionLevel(TnxBaseTransaction* aTransaction);
  ~TnxServerTransactionLevel() override;
  TnxServerTransaction* Transaction() const;
  // Releases the level's links (a rollback), first to last; then the lower levels' engines roll back.
  void stlReleaseLinks();
  void stlRollbackEngines();
  // Marks the level deadlocked and rolls back the levels from the newest down to this one.
  void stlMarkDeadlock();

  TnxServerTransactionLevelTableLink* stlTableLinksHead = nullptr;
  TnxServerTransactionLevelTableLink* stlTableLinksTail = nullptr;
};

// The table lock of one transaction level: granted, waiting or refused by the root table.
class TnxServerTransactionLevelTableLink : public TnxObject {
  KORVI_NX_CLASS(TnxServerTransactionLevelTableLink, TnxObject)
public:
  // Asks the table at once: granted, pending (wait with WaitFor) or failed.
  TnxServerTransactionLevelTableLink(TnxServerTransactionLevel* aTransactionLevel, TnxServerRootTable* aTable,
                                     bool aExclusive, TnxServerTransactionLevelTableLink* aConvertFrom,
                                     TnxLockFailureReason* aReason, bool aInsert = false);
  ~TnxServerTransactionLevelTableLink() override;
  // 0 when granted (waiting up to the thread's deadline), else 10249.
  TnxErrorCode WaitFor();
  TnxServerTransactionLevelTableLinkState State() const { return ttlState.load(); }
  bool Granted() const { return State() == ttlsGranted; }
  bool Exclusive() const { return ttlExclusive; }
  // An insert lock: granted beside other insert locks, kept out by shared and exclusive ones. Its
  // holder has written nothing into the table; anything else it does there takes the exclusive
  // lock first.
  bool Insert() const { return ttlInsert; }
  bool Snapshot() const { return ttlSnapshot; }
  TnxServerRootTable* Table() const { return ttlTable; }
  // The table's key stamp when this link's key was made.
  std::uint64_t KeyStamp() const { return ttlKeyStamp; }
  TnxServerTransactionLevel* TransactionLevel() const { return ttlTransactionLevel; }
  TnxObject* OwningSession() const;
  std::string TransactionKey() const;

  void ttlAddToTransaction();
  void ttlRemoveFromTransaction();
  void ttlAddToLevel();
  void ttlRemoveFromLevel();
  void ttlAddToTable();
  void ttlRemoveFromTable();
  void ttlGrantConversion();

  TnxLockFailureReason* ttlReason;
  bool ttlTransactionAdded = false;
  bool ttlTransactionLevelAdded = false;
  TnxServerTransactionLevel* ttlTransactionLevel;
  TnxServerTransactionLevelTableLink* ttlTransactionLevelPrev = nullptr;
  TnxServerTransactionLevelTableLink* ttlTransactionLevelNext = nullptr;
  bool ttlTableAdded = false;
  TnxServerRootTable* ttlTable;
  TnxServerTransactionLevelTableLink* ttlTablePrev = nullptr;
  TnxServerTransactionLevelTableLink* ttlTableNext = nullptr;
  std::atomic<TnxServerTransactionLevelTableLinkState> ttlState{ttlsPending};
  bool ttlExclusive;
  bool ttlInsert = false;
  bool ttlSnapshot = false;
  TnxServerTransactionLevelTableLink* ttlConvertFrom = nullptr;
  TnxServerTransactionLevelTableLink* ttlConvertTo = nullptr;
  std::unique_ptr<TnxEvent> ttlEvent;
  // Cursors that work under this link (the table cursor keeps them).
  std::vector<TnxServerBaseCursor*> ttlCursors;
  // The request was refused because another upgrade of the table waits already, or because a
  // holder it would wait for waits for its transaction: a deadlock.
  bool ttlDeadlock = false;
  // The upgrade's wait is recorded in TnxTransactionWaits (ended by the waiter).
  bool ttlWaitRecorded = false;
  // The transactions whose granted links of the table this link waits for.
  std::vector<const void*> ttlWaitedOwners() const;

private:
  enum TQueue : std::uint8_t { tqNone, tqPending, tqUpgrade, tqGranted, tqSnapshot };
  TQueue ttlQueue = tqNone;
  // Folder path, "\" and table name: the key in the transaction's list (kept, since the table may go).
  std::string ttlKey;
  // The table's key stamp when ttlKey was made (see TnxServerTransaction::stLastLinks).
  std::uint64_t ttlKeyStamp = 0;
};

class TnxServerTransaction : public TnxBaseTransaction {
  KORVI_NX_CLASS(TnxServerTransaction, TnxBaseTransaction)
public:
  TnxServerTransaction(TnxBufferManager* aBufferManager, TnxObject* aOwningSession, bool aSnapshot, bool aFailSafe);
  ~TnxServerTransaction() override;

  std::unique_ptr<TnxBaseTransactionLevel> CreateLevel() override;
  // Ends the innermost level (merging it into its parent, or writing everything when outermost).
  void Commit() override;
  void Rollback() override;
  // A transaction takes its journal from the folder of the first disk file it changes (every
  // transaction on disk is fail-safe, see TnxServerTransContextOwnedTransaction); a second disk
  // folder is refused (journals recover one folder).
  void BeforeFileJoins(TnxBaseFile* aFile) override;

  TnxServerTransactionLevel* Level() const { return static_cast<TnxServerTransactionLevel*>(TransLevel()); }
  bool Finished() const { return TransLevel() == nullptr; }
  bool FailSafe() const { return stFailSafe; }
  // The transaction's lock on a table for its current level: reuses a granted link, upgrades a
  // shared one, or asks the table and waits up to the thread's deadline. 0, 10249 (time out),
  // 10255 (a second upgrade of the same table: a deadlock), or aConflictCode for a refusal
  // (aReason tells why; its SameSession flag marks a conflict inside the session).
  TnxErrorCode stLockTable(TnxServerRootTable* aTable, bool aExclusive, bool aConditional,
                           TnxLockFailureReason* aReason, TnxErrorCode aConflictCode,
                           TnxServerTransactionLevelTableLink** aLink = nullptr);
  // The link of a table (folder path, "\" and table name), nil when none.
  TnxServerTransactionLevelTableLink* stFindLink(TnxServerRootTable* aTable);
  // Every addition to or removal from stTableLinks goes through these (the last answer of
  // stFindLink is kept until the list changes).
  void stPutLink(const std::string& aKey, TnxServerTransactionLevelTableLink* aLink);
  void stDropLink(const std::string& aKey, TnxServerTransactionLevelTableLink* aLink);

  // The insert lock of a table, waiting as stLockTable does: 0, or stLockTable's codes. The
  // caller asks only where the transaction holds no other link of the table.
  TnxErrorCode stLockTableForInsert(TnxServerRootTable* aTable, TnxLockFailureReason* aReason);
  // A row kept for its table until the commit (or until the transaction does anything else
  // there): its unique keys claimed, its bytes copied. 0, or the index's key violation.
  TnxErrorCode stKeepInsert(TnxServerRootTable* aTable, const std::uint8_t* aData,
                            std::shared_ptr<TnxKeptInsert>& aRow);
  bool stHasKeptInserts() const { return !stKept.empty(); }
  // Rows kept for a table and not written yet.
  std::size_t stKeptRows(const TnxServerRootTable* aTable);
  // A transaction that has kept many rows for a table writes them and goes on under the
  // exclusive lock (its memory stays bounded, as before): 0 when it holds that lock now; 10255
  // when another inserter waits for the exclusive lock already (this one then keeps its rows,
  // since the two would wait for each other); or the lock's refusal.
  TnxErrorCode stTrySettleKeptInserts(TnxServerRootTable* aTable, TnxLockFailureReason* aReason = nullptr);
  // Writes the rows kept for the tables (under the exclusive lock, or the tables' write turns in
  // the commit), each table's rows in the order they were inserted.
  TnxErrorCode stSettleKeptInserts();

  std::map<std::string, TnxServerTransactionLevelTableLink*> stTableLinks;
  std::int32_t stForceNested = 0;

protected:
  bool stFailSafe;
  std::string stJournalFolder;

private:
  // A row change asks for its table's link several times (content lock, lock, read, write): the
  // last tables asked for, their key stamps when their keys were made, and the answers, valid
  // while stTableLinks is as it was then. The stamp stands for the name and folder the key is
  // made of (a folder keeps its path; a rename renews the stamp) without comparing them. Two are
  // kept: a statement that writes one table row by row while it looks each row's value up in
  // another asks for the two in turn, and a run that joins a row of one table to rows of a
  // dozen others asks for each of them for every row: sixteen are kept, taken in turn by misses.
  static constexpr std::uint8_t kLastLinks = 16;
  struct TLastLink {
    const TnxServerRootTable* Table = nullptr;
    std::uint64_t Stamp = 0;
    std::uint64_t Version = 0;
    TnxServerTransactionLevelTableLink* Link = nullptr;
  } stLastLinks[kLastLinks];
  // The entry the next miss or put takes.
  std::uint8_t stLastLinkVictim = 0;
  TLastLink& stNextLastLink() {
    TLastLink& l = stLastLinks[stLastLinkVictim];
    stLastLinkVictim = static_cast<std::uint8_t>((stLastLinkVictim + 1) % kLastLinks);
    return l;
  }
  std::uint64_t stLinksVersion = 1;

  // A request refused as a deadlock (a second upgrade, or a wait that would close a circle):
  // only the rollback is left. At the outermost level the rows kept for the commit go at once
  // with their claims, so that an inserter waiting for one of the keys goes on without waiting
  // for this client's rollback (a nested level's rows are written: their claims stay).
  void stRefuseDeadlock();
  TnxErrorCode stLockTableIn(TnxServerRootTable* aTable, bool aExclusive, bool aInsert, bool aConditional,
                             TnxLockFailureReason* aReason, TnxErrorCode aConflictCode,
                             TnxServerTransactionLevelTableLink** aLink, bool aMarkDeadlock = true);
  struct TKeptTable {
    TnxServerRootTable* Table = nullptr;
    std::vector<std::shared_ptr<TnxKeptInsert>> Rows;
    std::vector<TnxServerRootTable::TClaimedKey> Keys;  // claimed in the table's register
    bool Turn = false;              // the table's write turn held
    bool Wrote = false;             // its rows are in the table's blocks (this commit writes them)
  };
  std::vector<TKeptTable> stKept;
  TKeptTable* stKeptFor(const TnxServerRootTable* aTable);
  // Adds a table's kept rows through its engines; they are gone from the list then, whatever
  // the outcome (a failure leaves the transaction to be rolled back).
  void stWriteKept(TKeptTable& aKept);
  // stWriteKept of the table's kept rows, if any; a failure marks the transaction corrupted.
  void stWriteKeptOf(const TnxServerRootTable* aTable);
  // Lets the table's claims and turn go (after its commit's blocks became committed images, or
  // after a rollback dropped them).
  void stReleaseKept(TKeptTable& aKept);
  void stReleaseKeptOf(const TnxServerRootTable* aTable);
  void stDropKept();
  // A commit that failed after writing kept rows: the transaction is left to its rollback, its
  // blocks are dropped and its tables' write turns go, so that other inserters commit meanwhile.
  void stFailKeptCommit();
  friend class TnxServerTransactionLevel;
};

class TnxServerTransContextOwnedTransaction : public TnxServerTransaction {
  KORVI_NX_CLASS(TnxServerTransContextOwnedTransaction, TnxServerTransaction)
public:
  TnxServerTransContextOwnedTransaction(TnxServerTransContext* aTransContext, bool aSnapshot, bool aFailSafe,
                                        bool aOverrideForceFailsafe);
  ~TnxServerTransContextOwnedTransaction() override;

private:
  TnxServerTransContext* stcotTransContext;
};

class TnxServerTransContext : public TnxAbstractTransContext {
  KORVI_NX_CLASS(TnxServerTransContext, TnxAbstractTransContext)
public:
  TnxServerTransContext(TnxServerSession* aSession, std::uint32_t aTimeout);
  ~TnxServerTransContext() override;

  TnxErrorCode TransactionStart(bool aFailSafe, bool aSnapShot) override;
  TnxErrorCode TransactionStartWith(bool aFailSafe, bool aSnapShot,
                                    const std::vector<TnxAbstractCursor*>& aCursors) override;
  TnxErrorCode TransactionCommit() override;
  TnxErrorCode TransactionRollback() override;
  TnxErrorCode TransactionCorrupted() override;
  TnxErrorCode TransactionGetLevel(std::int32_t& aTransLevel) override;
  void Failed() override;
  void atcForceRollback() override;

  TnxErrorCode stcTransactionStart(bool aFailSafe, bool aSnapShot, bool aOverrideForceFailsafe, bool aNoMoreNested,
                                   bool aForceNested);
  TnxErrorCode stcTransactionStartWith(bool aFailSafe, bool aSnapShot, const std::vector<TnxAbstractCursor*>& aCursors,
                                       bool aOverrideForceFailsafe, bool aNoMoreNested, bool aForceNested);
  TnxErrorCode stcTransactionCommit();
  TnxErrorCode stcTransactionRollback();
  TnxErrorCode stcTransactionMarkCorrupted();

  TnxServerTransaction* Transaction() const { return stcTransaction; }
  TnxServerTransaction** TransactionField() { return &stcTransaction; }
  TnxServerEngine* Engine() const;

  TnxPadlock stcTransactionPadlock;
  TnxServerTransaction* stcTransaction = nullptr;
  bool stcForceFailSafe = false;

private:
  // The context's public frame: deadline, session lock, exceptions as codes.
  // The work goes to the session lock's frame through a function object that holds only a
  // reference to it: a start's lambda, three references wide, made the function object
  // allocate on every transaction.
  template <class TWork>
  TnxErrorCode stcFramed(const TWork& aWork) {
    nxSetThreadTimeout(atoTimeout);
    return atoLocked([&aWork]() -> TnxErrorCode { return aWork(); });
  }
  // Frees the transaction once its last level went.
  void stcFreeIfFinished();
};

// ---- The base cursor ---------------------------------------------------------------------------

// The frame of every cursor operation of the embedded engine (the calling thread's deadline, the
// session lock, the read-only test of writing operations, the content lock where positions are
// read, exceptions as codes) around the protected primitives its subclasses implement, and the
// state every cursor kind shares: open mode, transaction, insert options, default values and
// validations, filters with their time-out, lock-failure reasons, close requests.
class TnxServerBaseCursor : public TnxSqlAbstractCursor, public InxLockingCursor, public InxCursorContext {
  KORVI_NX_CLASS(TnxServerBaseCursor, TnxSqlAbstractCursor)
public:
  TnxServerBaseCursor(TnxServerDatabase* aDatabase, std::uint32_t aTimeout, TnxOpenMode aOpenMode);
  ~TnxServerBaseCursor() override;
  void AfterConstruction() override;
  void PrepareDestroy() override;
  void esoOptionChanged(const std::string& aName, const std::string& aValue) override;
  bool esoIsMonitored() override;
  void WriteDebugInfo(InxExceptionDataContainer& aContainer) override;

  // InxLockingCursor.
  TnxObject* LockSession() const override { return Session(); }
  TnxObject* LockCursorObject() override { return this; }
  // InxCursorContext: the user the default values and validations run for.
  std::string UserName() const override;

  TnxServerTransContext* TransContext() const { return sbcTransContext; }
  TnxServerTransaction* ActiveTrans() const { return sbcTrans ? *sbcTrans : nullptr; }
  TnxDefaultValueHandler* DefaultValueHandler() const { return sbcDefaultValueHandler.get(); }
  TnxValidationsHandler* ValidationsHandler() const { return sbcValidationsHandler.get(); }
  TnxInsertOptions InsertOptions() const { return sbcInsertOptions; }
  bool IsReadOnly() const { return sbcIsReadOnly; }
  TnxBaseFilterEngine* Filter() const { return sbcFilter.get(); }
  TnxBaseFilterEngine* KeyFilter() const { return sbcKeyFilter.get(); }
  TnxLockFailureReason* LockFailureReason() { return &sbcLockFailureReason; }
  // The table a table cursor works on (nil for other cursors).
  virtual TnxServerBaseTable* sbcBaseTable() { return nullptr; }
  // Whether the SQL engine keeps the cursor in its cache (such cursors give way to exclusive use).
  virtual bool sbcInSQLCache() { return false; }
  // The share mode the cursor was opened with (the table cursor sets it).
  TnxShareMode ShareModeOf() const { return sbcShareMode; }
  void sbcSetShareMode(TnxShareMode aValue) { sbcShareMode = aValue; }

  // ---- The public operations (Parts of the abstract cursor), in the frame ----
  void RequestNestedTransactions() override { sbcUseNestedTransaction = true; }
  void RecordBufferClear(std::uint8_t* aBuffer) override;
  TnxErrorCode SetToBegin() override;
  TnxErrorCode SetToEnd() override;
  TnxErrorCode SetToCursor(TnxAbstractCursor* aCursor) override;
  TnxErrorCode SetToFilter(TnxBaseFilterDescriptor* aFilter, TnxBaseFilterDescriptor* aKeyFilter,
                           bool aForward) override;
  TnxErrorCode GetBookmark(std::uint8_t* aBookmark, std::uint32_t aSize) override;
  TnxErrorCode CompareBookmarks(const std::uint8_t* aBookmark1, const std::uint8_t* aBookmark2, std::uint32_t aSize,
                                int& aCompResult) override;
  TnxErrorCode SetToBookmark(const std::uint8_t* aBookmark, std::uint32_t aSize) override;
  TnxErrorCode BookmarkAsVariant(const std::uint8_t* aBookmark, std::uint32_t aSize, TVariant& aVariant) override;
  TnxErrorCode RecNoSupported() override { return 0; }
  TnxErrorCode RecNoGet(std::uint32_t& aRecNo, bool aFlipOrder) override;
  TnxErrorCode RecNoSet(std::uint32_t aRecNo, bool aFlipOrder) override;
  TnxErrorCode RecordGet(TnxLockType aLockType, std::uint8_t* aData) override;
  TnxErrorCode RecordGetNext(TnxLockType aLockType, std::uint8_t* aData) override;
  TnxErrorCode RecordGetPrior(TnxLockType aLockType, std::uint8_t* aData) override;
  TnxErrorCode RecordInsert(TnxLockType aLockType, std::uint8_t* aData) override;
  TnxErrorCode RecordModify(std::uint8_t* aData, bool aReleaseLock) override;
  TnxErrorCode RecordDelete(std::uint8_t* aData) override;
  TnxErrorCode RecordIsLocked(TnxLockType aLockType, TnxLockPresent& aLockPresent) override;
  TnxErrorCode RecordLockRelease(bool aAllLocks) override;
  TnxErrorCode AutoIncGet(std::uint32_t& aValue) override;
  TnxErrorCode AutoIncSet(std::uint32_t aValue) override;
  TnxErrorCode FilterAddCustom(TnxBaseFilterDescriptor* aFilter, TnxFilterID& aFilterID) override;
  TnxErrorCode FilterSetTimeout(std::uint32_t aTimeout) override;
  TnxErrorCode FilterActivate(TnxFilterID aFilterID) override;
  TnxErrorCode FilterDeactivate(TnxFilterID aFilterID) override;
  TnxErrorCode FilterRemove(TnxFilterID aFilterID) override;
  TnxErrorCode SwitchToIndex(const std::string& aIndexName, std::int32_t aIndexID, bool aPosnOnRec) override;
  TnxErrorCode GetIndexID(std::int32_t& aIndexID) override;
  TnxErrorCode SetToKey(TnxSearchKeyAction aSearchAction, std::int32_t aFieldCount, std::int32_t aPartialLen,
                        bool aDirectKey, const std::uint8_t* aKeyData) override;
  TnxErrorCode RecordGetForKey(std::int32_t aFieldCount, std::int32_t aPartialLen, bool aDirectKey,
                               const std::uint8_t* aKeyData, std::uint8_t* aData, bool aMatchFirst,
                               bool aFirstCall) override;
  TnxErrorCode RangeReset() override;
  TnxErrorCode RangeSet(std::int32_t aFieldCount1, std::int32_t aPartialLen1, bool aDirectKey1,
                        const std::uint8_t* aKeyData1, bool aKeyIncl1, std::int32_t aFieldCount2,
                        std::int32_t aPartialLen2, bool aDirectKey2, const std::uint8_t* aKeyData2,
                        bool aKeyIncl2) override;
  TnxErrorCode CompareKeys(std::int32_t aFieldCount, std::int32_t aPartialLen, bool aDirectKey1,
                           const std::uint8_t* aKeyData1, bool aDirectKey2, const std::uint8_t* aKeyData2,
                           int& aResult) override;
  TnxErrorCode KeyFilterAddCustom(TnxBaseFilterDescriptor* aFilter, TnxKeyFilterID& aFilterID) override;
  TnxErrorCode KeyFilterActivate(TnxKeyFilterID aFilterID) override;
  TnxErrorCode KeyFilterDeactivate(TnxKeyFilterID aFilterID) override;
  TnxErrorCode KeyFilterRemove(TnxKeyFilterID aFilterID) override;
  TnxErrorCode RecordGetBatch(std::int32_t aCutoffSize, TnxRecordGetBatchExOptions aOptions, TnxMemoryStream& aStream,
                              std::int32_t aMaxRecords, bool aForward) override;
  TnxErrorCode RecordInsertBatch(TnxMemoryStream& aStream) override;
  TnxErrorCode CopyRecords(TnxAbstractCursor* aDestCursor, TnxBlobCopyMode aBlobCopyMode,
                           std::int32_t aMaxTransSize) override;
  TnxErrorCode CopyRecordsEx(TnxAbstractCursor* aDestCursor, TnxBlobCopyMode aBlobCopyMode, std::int32_t aMaxTransSize,
                             bool aCheckValFields) override;
  TnxErrorCode DeleteRecords() override;
  TnxErrorCode BlobCreate(std::int32_t aFieldNo, std::int64_t& aBlobNr) override;
  TnxErrorCode BlobCreateFile(std::int32_t aFieldNo, const std::string& aFileName, std::int64_t& aBlobNr) override;
  TnxErrorCode BlobDelete(std::int32_t aFieldNo, std::int64_t aBlobNr) override;
  TnxErrorCode BlobFree(std::int32_t aFieldNo, std::int64_t aBlobNr) override;
  TnxErrorCode BlobRead(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                        TStream& aStream, bool aReadOrg) override;
  TnxErrorCode BlobWrite(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                         const void* aBlob) override;
  TnxErrorCode BlobWriteOver(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                             const void* aBlob) override;
  TnxErrorCode BlobCreateWith(std::int32_t aFieldNo, std::uint32_t aLen, const void* aBlob,
                              std::int64_t& aBlobNr) override;
  TnxErrorCode BlobTruncate(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t aBlobLength) override;
  TnxErrorCode BlobGetLength(std::int32_t aFieldNo, std::int64_t aBlobNr, std::uint32_t& aLength,
                             bool aReadOrg) override;
  TnxErrorCode BlobModified(std::int32_t aFieldNo, std::int64_t aBlobNr, bool& aModified) override;
  TnxErrorCode TableStreamGetList(TStringList& aStreams) override;
  TnxErrorCode TableStreamWrite(const std::string& aName, TStream& aStream) override;
  TnxErrorCode TableStreamRead(const std::string& aName, TStream& aStream) override;
  TnxErrorCode TableStreamDelete(const std::string& aName) override;
  TnxErrorCode TableIsLocked(TnxLockType aLockType, TnxLockPresent& aLockPresent) override;
  TnxErrorCode TableLockAcquire(TnxLockType aLockType) override;
  TnxErrorCode TableLockRelease(TnxLockType aLockType, bool aAllLocks) override;
  TnxErrorCode Duplicate(TnxOpenMode aOpenMode, TnxAbstractCursor*& aNewCursor) override;
  TnxErrorCode ChangePassword(const std::string& aNewPassword) override;
  TnxErrorCode GetRecordCount(std::uint32_t& aRecCount, bool aEstimate) override;
  TnxErrorCode GetRecordCountAsync(TnxAbstractTaskInfo*& aTaskInfo) override;
  TnxErrorCode GetRecordCountEx(TnxRecordCountOption aOption, std::uint32_t& aRecCount, bool aEstimate) override;

  // ---- Base bodies of the SQL engine's view ----
  void sbcMarkReadonly() override { sbcIsReadOnly = true; }
  TnxOpenMode sacGetOpenMode() override { return sbcOpenMode; }
  void sacSetDefault(std::uint8_t* aRecordBuffer, std::int32_t aIndex) override;
  void sacSetDefaultsInsert(std::uint8_t* aRecordBuffer) override;
  TVariant acGetFieldByIndexAsVariant(const std::uint8_t* aData, std::int32_t aField) override;

  // ---- The primitives of the subclasses ----
  virtual void sbcBeginReadOrgOverride() { ++sbcReadOrgOverride; }
  virtual void sbcEndReadOrgOverride() { --sbcReadOrgOverride; }
  virtual void sbcGetStats(TnxServerTableStats& aStats) { aStats = TnxServerTableStats(); }
  virtual TnxErrorCode sbcRenameField(std::int32_t aFieldNo, const std::string& aNewName);
  virtual TnxErrorCode sbcBeginContentLock(bool aExclusive, bool aConditional) = 0;
  virtual void sbcEndContentLock() = 0;
  // aWork under the content lock (exclusive or shared), which ends however aWork ends; a lock
  // refused is its code, aWork's exceptions go on to the caller's frame.
  template <class TWork>
  TnxErrorCode sbcUnderContentLock(bool aExclusive, TWork&& aWork) {
    TnxErrorCode r = sbcBeginContentLock(aExclusive, false);
    if (r != 0) return r;
    try {
      r = aWork();
    } catch (...) {
      sbcEndContentLock();
      throw;
    }
    sbcEndContentLock();
    return r;
  }
  virtual TnxErrorCode sbcCheckTransactionState();
  virtual TnxErrorCode sbcSetToCursor(TnxAbstractCursor* aCursor) = 0;
  virtual TnxErrorCode sbcSetToFilter(TnxBaseFilterEngine* aFilter, TnxBaseFilterEngine* aKeyFilter,
                                      bool aForward) = 0;
  virtual TnxErrorCode sbcGetBookmarkSize(std::uint32_t& aSize) = 0;
  virtual TnxErrorCode sbcGetBookmark(std::uint8_t* aBookmark, std::uint32_t aSize) = 0;
  virtual TnxErrorCode sbcCompareBookmarks(const std::uint8_t* aBookmark1, const std::uint8_t* aBookmark2,
                                           std::uint32_t aSize, int& aCompResult) = 0;
  virtual TnxErrorCode sbcSetToBookmark(const std::uint8_t* aBookmark, std::uint32_t aSize) = 0;
  virtual TnxErrorCode sbcBookmarkAsVariant(const std::uint8_t* aBookmark, std::uint32_t aSize,
                                            TVariant& aVariant) = 0;
  virtual TnxErrorCode sbcRecNoGet(std::uint32_t& aRecNo, bool aFlipOrder) = 0;
  virtual TnxErrorCode sbcRecNoSet(std::uint32_t aRecNo, bool aFlipOrder) = 0;
  virtual TnxErrorCode sbcRecordIsLocked(TnxLockType aLockType, TnxLockPresent& aLockPresent) = 0;
  virtual TnxErrorCode sbcRecordLockRelease(bool aAllLocks) = 0;
  virtual TnxErrorCode sbcAutoIncSet(std::uint32_t aAutoInc) = 0;
  virtual void sbcAutoIncSetDirect(std::uint32_t aAutoInc) = 0;
  virtual InxFieldsSource* sbcGetKeyFieldsSource() = 0;
  virtual TnxErrorCode sbcKeyFilterAddCustom(TnxBaseFilterDescriptor* aFilter, TnxKeyFilterID& aFilterID);
  virtual TnxErrorCode sbcSetToKey(TnxSearchKeyAction aSearchAction, std::int32_t aFieldCount,
                                   std::int32_t aPartialLen, bool aDirectKey, const std::uint8_t* aKeyData) = 0;
  virtual TnxErrorCode sbcRecordGetForKey(std::int32_t aFieldCount, std::int32_t aPartialLen, bool aDirectKey,
                                          const std::uint8_t* aKeyData, std::uint8_t* aData, bool aMatchFirst,
                                          bool aFirstCall) = 0;
  virtual TnxErrorCode sbcCompareKeys(std::int32_t aFieldCount, std::int32_t aPartialLen, bool aDirectKey1,
                                      const std::uint8_t* aKeyData1, bool aDirectKey2, const std::uint8_t* aKeyData2,
                                      int& aResult) = 0;
  virtual TnxErrorCode sbcBlobCreate(std::int32_t aFieldNo, std::int64_t& aBlobNr) = 0;
  // The create of BlobCreateWith: by default sbcBlobCreate, then sbcBlobWrite.
  virtual TnxErrorCode sbcBlobCreateWith(std::int32_t aFieldNo, std::uint32_t aLen, const void* aBlob,
                                         std::int64_t& aBlobNr);
  virtual TnxErrorCode sbcBlobCreateFile(std::int32_t aFieldNo, const std::string& aFileName,
                                         std::int64_t& aBlobNr) = 0;
  virtual TnxErrorCode sbcBlobFree(std::int32_t aFieldNo, std::int64_t aBlobNr) = 0;
  virtual TnxErrorCode sbcBlobModified(std::int32_t aFieldNo, std::int64_t aBlobNr, bool& aModified) = 0;
  virtual TnxErrorCode sbcTableStreamGetList(TStringList& aStreams, bool aInternal) = 0;
  virtual TnxErrorCode sbcTableStreamWrite(const std::string& aName, TStream& aStream, bool aInternal) = 0;
  virtual TnxErrorCode sbcTableStreamRead(const std::string& aName, TStream& aStream, bool aInternal) = 0;
  virtual TnxErrorCode sbcTableStreamDelete(const std::string& aName, bool aInternal) = 0;
  virtual TnxLockPresent sbcTableIsLocked(TnxLockType aLockType) = 0;
  virtual TnxErrorCode sbcTableLockAcquire(TnxLockType aLockType) = 0;
  virtual TnxErrorCode sbcTableLockRelease(TnxLockType aLockType, bool aAllLocks) = 0;
  virtual std::string sbcExtractPassword() = 0;

  // The filter time-out of a filter run (the subclass brackets its filter loops with these).
  void sbcFilterBeginTimeout(TnxErrorCode* aResult);
  bool sbcFilterCheckTimeout(TnxErrorCode& aResult);
  void sbcFilterEndTimeout();
  void sbcDisableFilterTimeout() { ++sbcFilterTimeoutLock; }
  // Takes the record and key filters off the cursor for a count, and puts them back.
  void sbcTakeFilters(std::unique_ptr<TnxBaseFilterEngine>& aFilter, std::unique_ptr<TnxBaseFilterEngine>& aKeyFilter) {
    aFilter = std::move(sbcFilter);
    aKeyFilter = std::move(sbcKeyFilter);
  }
  void sbcPutFilters(std::unique_ptr<TnxBaseFilterEngine>& aFilter, std::unique_ptr<TnxBaseFilterEngine>& aKeyFilter) {
    sbcFilter = std::move(aFilter);
    sbcKeyFilter = std::move(aKeyFilter);
  }
  void sbcEnableFilterTimeout() { --sbcFilterTimeoutLock; }
  TnxErrorCode sbcKeyFilterDeactivate(TnxKeyFilterID aFilterID);
  // Iteration callbacks of a one-off filter run; the cookie is a pair of record and key filter.
  struct TnxFilterCookie {
    TnxBaseFilterEngine* Filter;
    TnxBaseFilterEngine* KeyFilter;
  };
  static TnxRecordIteratorResult sbcSetToFilterRecIterator(void* aCookie, std::int64_t aRefNr, std::uint8_t* aRecord);
  static TnxKeyIteratorResult sbcSetToFilterKeyIterator(void* aCookie, std::int64_t aRefNr, const std::uint8_t* aKey);

  // The read-only result (and its message); the message of a refused lock.
  TnxErrorCode sbcReadOnlyError();
  TnxErrorCode sbcLockFailureError(TnxErrorCode aErrorCode);
  // Asks the owner of the cursor to close it (may run on another thread).
  void sbcRequestClose();
  void sbcSetReadOnlyResult(TnxErrorCode aCode, const std::string& aMessage) {
    sbcReadOnlyResult = aCode;
    sbcReadOnlyResultMessage = aMessage;
  }

  // Links in the table's cursor list.
  TnxServerBaseCursor* sbcTableCursorPrev = nullptr;
  TnxServerBaseCursor* sbcTableCursorNext = nullptr;

protected:
  // The frame: aWork in the session lock with the deadline; aReadOnlyTest refuses when read only
  // (before anything is locked); aContentLock brackets it with the content lock. No exception
  // leaves: it becomes the operation's code.
  // The work is the caller's callable, referred to for the call (a std::function put every
  // lambda of more than two references on the heap, three times for each record a client seeks,
  // reads and deletes).
  class TFrameWork {
  public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, TFrameWork>>>
    TFrameWork(F&& aWork)  // NOLINT: made of any callable where the frame is called
        : fwObject(const_cast<void*>(static_cast<const void*>(std::addressof(aWork)))),
          fwCall([](void* aObject) -> TnxErrorCode { return (*static_cast<std::remove_reference_t<F>*>(aObject))(); }) {}
    TnxErrorCode operator()() const { return fwCall(fwObject); }

  private:
    void* fwObject;
    TnxErrorCode (*fwCall)(void*);
  };
  TnxErrorCode sbcFrame(bool aReadOnlyTest, bool aContentLock, TFrameWork aWork);

  TnxServerTransContext* sbcTransContext;
  TnxServerTransaction** sbcTrans;
  TnxOpenMode sbcOpenMode;
  TnxShareMode sbcShareMode = smShared;
  bool sbcIsReadOnly;
  TnxErrorCode sbcReadOnlyResult = DBIERR_TABLEREADONLY;
  std::string sbcReadOnlyResultMessage;
  bool sbcIsWriteOnly = false;
  TnxLockFailureReason sbcLockFailureReason;
  TnxInsertOptions sbcInsertOptions = nxAllInsertOptions;
  std::int32_t sbcReadOrgOverride = 0;
  std::unique_ptr<TnxDefaultValueHandler> sbcDefaultValueHandler;
  bool sbcDefaultValueHandlerClientCreated = false;
  std::unique_ptr<TnxDefaultValueHandler> sbcDefaultValueHandlerClient;
  std::unique_ptr<TnxValidationsHandler> sbcValidationsHandler;
  std::vector<std::uint8_t> sbcRecordBuffer;
  TnxAbstractTaskInfo* sbcTaskInfo = nullptr;
  std::unique_ptr<TnxBaseFilterEngine> sbcFilter;
  // The last expression filter removed while it was the cursor's only one: a filter of the same
  // form added next (a map read's rectangle at new numbers) takes it re-bound instead of being
  // checked and compiled again.
  std::unique_ptr<TnxBaseFilterEngine> sbcSpareFilter;
  std::uint32_t sbcFilterTimeout = 500;
  std::uint64_t sbcFilterUntil = 0;
  std::int32_t sbcFilterTimeoutLock = 0;
  std::unique_ptr<TnxBaseFilterEngine> sbcKeyFilter;

private:
  TnxErrorCode sbcFilterAddCustomEngine(std::unique_ptr<TnxBaseFilterEngine>& aSlot,
                                        std::unique_ptr<TnxBaseFilterEngine> aEngine, TnxFilterID& aFilterID);
  // One run of a batch read (sbcRecordGetNextRun) appended to aStream as blocks of aEntrySize;
  // the number of records it added (0: the batch steps on its own); aStatus takes a failure.
  std::int32_t sbcBatchRun(TnxMemoryStream& aStream, std::int32_t aEntrySize, std::int32_t aCutoffSize,
                           std::int32_t aMaxRecords, TnxErrorCode& aStatus);
};

// ---- The database ------------------------------------------------------------------------------

// The database's temporary tables, shared with the private databases of background tasks.
class InxTableMapper : public virtual IInterface {
public:
  virtual std::map<std::string, TnxServerRootTable*>& tmLock() = 0;
  virtual void tmUnlock() = 0;
  virtual bool tmContains(const std::string& aName) = 0;
  virtual std::map<std::string, TnxServerRootTable*>& tmGetMappings() = 0;
};

class TnxTableMapper : public InxTableMapper {
public:
  TnxTableMapper() = default;
  ~TnxTableMapper() override;
  std::map<std::string, TnxServerRootTable*>& tmLock() override {
    tmPadlock.Lock();
    return tmMappings;
  }
  void tmUnlock() override { tmPadlock.Unlock(); }
  bool tmContains(const std::string& aName) override;
  std::map<std::string, TnxServerRootTable*>& tmGetMappings() override { return tmMappings; }

private:
  std::map<std::string, TnxServerRootTable*> tmMappings;
  TnxPadlock tmPadlock;
};

class TnxServerDatabaseCursorSourceContainer : public InxDatabaseCursorSourceControl {
public:
  TnxServerDatabaseCursorSourceContainer(TnxServerDatabase* aDatabase, const Ref<InxDatabaseCursorSource>& aSource);
  ~TnxServerDatabaseCursorSourceContainer() override;
  TnxErrorCode Unregister() override;
  InxDatabaseCursorSource* Source() const { return cscSource.get(); }

  TnxServerDatabaseCursorSourceContainer* cscDatabasePrev = nullptr;
  TnxServerDatabaseCursorSourceContainer* cscDatabaseNext = nullptr;

private:
  Ref<TnxSimpleLock> cscLock;
  TnxServerDatabase* cscDatabase;
  Ref<InxDatabaseCursorSource> cscSource;
};

class TnxServerDatabase : public TnxSqlAbstractDatabase {
  KORVI_NX_CLASS(TnxServerDatabase, TnxSqlAbstractDatabase)
public:
  TnxServerDatabase(TnxServerSession* aSession, TnxServerTransContext* aTransContext, const std::string& aAlias,
                    TnxServerFolder* aFolder, std::uint32_t aTimeout, TnxOpenMode aOpenMode, TnxShareMode aShareMode);
  ~TnxServerDatabase() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  TnxHResult asoCreateInstance(const TGUID& aClassID, IInterface* aOuter, const TGUID& aInterfaceID,
                               Ref<IInterface>& aInterface) override;
  TnxHResult CreateInstanceFor(const std::string& aName, const TGUID& aClassID, IInterface* aOuter,
                               const TGUID& aInterfaceID, Ref<IInterface>& aInterface) override;
  TnxErrorCode esoOptionGetParent(const std::string& aName, std::string& aValue) override;
  TnxErrorCode esoOptionListParent(TStringList& aList) override;
  void WriteDebugInfo(InxExceptionDataContainer& aContainer) override;

  TnxServerSession* ServerSession() const { return static_cast<TnxServerSession*>(Session()); }
  TnxServerEngine* Engine() const;
  TnxServerFolder* Folder() const { return sdFolder; }
  TnxServerTransContext* ServerTransContext() const { return static_cast<TnxServerTransContext*>(TransContext()); }
  std::string FetchAlias() override { return sdAlias; }
  std::int32_t StructureGeneration();
  void sdStructureChanged(bool aAlsoFolder);
  const Ref<InxTableMapper>& TableMapper() const { return sdTables; }
  TnxBlobLinkHandler* BlobLinkHandler() const { return sdBlobLinkHandler; }

  TnxErrorCode RegisterCursorSource(const Ref<InxDatabaseCursorSource>& aSource,
                                    Ref<InxDatabaseCursorSourceControl>& aControl) override;
  TnxErrorCode TableBuild(bool aOverWrite, const std::string& aTableName, const std::string& aPassword,
                          TnxDataDictionary* aDictionary, TnxTableScope aTableScope, bool aAllowSystem) override;
  TnxErrorCode TablePack(const std::string& aTableName, const std::string& aPassword,
                         TnxAbstractTaskInfo*& aTaskInfo) override;
  TnxErrorCode TableBackup(const std::string& aTableName, const std::string& aPassword,
                           TnxAbstractDatabase* aTargetDatabase, TnxAbstractTaskInfo*& aTaskInfo) override;
  TnxErrorCode TableRebuildIndex(const std::string& aTableName, const std::string& aPassword,
                                 const std::string& aIndexName, std::int32_t aIndexID,
                                 TnxAbstractTaskInfo*& aTaskInfo) override;
  TnxErrorCode TableRestructure(const std::string& aTableName, const std::string& aPassword,
                                TnxDataDictionary* aDictionary, TnxBaseTableMapperDescriptor* aMapperDesc,
                                bool aAllowSystem, TnxAbstractTaskInfo*& aTaskInfo) override;
  TnxErrorCode TableAddIndex(const std::string& aTableName, const std::string& aPassword,
                             TnxIndexDescriptor* aIndexDesc, bool aNewDefault) override;
  TnxErrorCode TableDropIndex(const std::string& aTableName, const std::string& aPassword,
                              const std::string& aIndexName, std::int32_t aIndexID) override;
  TnxErrorCode TableRename(const std::string& aOldName, const std::string& aNewName,
                           const std::string& aPassword) override;
  TnxErrorCode TableRecover(const std::string& aTableName, const std::string& aPassword,
                            TnxAbstractTaskInfo*& aTaskInfo) override;
  TnxErrorCode TableVerifyChecksum(const std::string& aTableName, const std::string& aPassword, bool aRaw,
                                   bool aForceRecheck, TnxAbstractTaskInfo*& aTaskInfo) override;
  TnxErrorCode TableDelete(const std::string& aTableName, const std::string& aPassword) override;
  TnxErrorCode TableEmpty(const std::string& aTableName, const std::string& aPassword) override;
  TnxErrorCode TableChangePassword(const std::string& aTableName, const std::string& aOldPassword,
                                   const std::string& aNewPassword) override;
  TnxErrorCode TableExists(const std::string& aTableName, const std::string& aPassword, bool& aExists,
                           bool aAllowSystem) override;
  TnxErrorCode TableGetDictionary(const std::string& aTableName, const std::string& aPassword,
                                  TnxDataDictionary* aDictionary) override;
  // The same for readers that only look: the dictionary the folder keeps for a closed table is
  // handed out shared rather than copied (listing the columns of many tables copied each one).
  TnxErrorCode TableGetSharedDictionary(const std::string& aTableName, const std::string& aPassword,
                                        std::shared_ptr<TnxDataDictionary>& aDictionary);
  // The same for many tables at once, one listing of the folder for all: aDictionaries[i] is the
  // dictionary of aTableNames[i], nil where it cannot be had (TableGetSharedDictionary tells why).
  void TableGetSharedDictionaries(const std::vector<std::string>& aTableNames, const std::string& aPassword,
                                  std::vector<std::shared_ptr<TnxDataDictionary>>& aDictionaries);
  TnxErrorCode TableGetList(TStringList& aList) override;
  TnxErrorCode TableAutoIncGet(const std::string& aTableName, const std::string& aPassword,
                               std::uint32_t& aValue) override;
  TnxErrorCode GetChangedTables(TStringList& aTables) override;
  TnxErrorCode CursorOpen(TnxAbstractCursor*& aCursor, const std::string& aTableName, const std::string& aPassword,
                          TnxOpenMode aOpenMode, TnxShareMode aShareMode, std::uint32_t aTimeout,
                          bool aAllowSystem) override;
  TnxErrorCode StatementAlloc(TnxAbstractStatement*& aStatement, std::uint32_t aTimeout) override;
  TnxErrorCode StatementExecDirect(std::uint32_t aTimeout, TnxStatementType aStatementType,
                                   const std::u16string& aQueryText, TStream* aPrepareStream,
                                   const TnxSqlParamList* aParams, TStream* aSetParamsStream,
                                   TnxAbstractCursor*& aCursor, TnxOpenMode aOpenMode, TStream* aExecStream,
                                   TStream* aGetParamsStream, TnxStatementExecDirectPhase& aPhase) override;
  TnxErrorCode GetFreespace(std::int64_t& aFreeSpace) override;
  TnxErrorCode GetPath(std::string& aPath) override;

  TnxErrorCode sdTableRebuildIndex(const std::string& aTableName, const std::string& aPassword,
                                   const std::string& aIndexName, std::int32_t aIndexID,
                                   TnxAbstractTaskInfo*& aTaskInfo) override;
  TnxErrorCode sdTableRestructure(const std::string& aTableName, const std::string& aPassword,
                                  TnxDataDictionary* aDictionary, TnxBaseTableMapperDescriptor* aMapperDesc,
                                  TnxAbstractTaskInfo*& aTaskInfo) override;
  TnxSqlAbstractCursor* sadCreateResultSet(TnxDataDictionary* aDictionary, std::uint32_t aTimeout) override;
  TnxSqlAbstractCursor* sadCreateResultSet(std::unique_ptr<TnxServerDataDict>& aDictionary,
                                           std::uint32_t aTimeout) override;
  TnxIteratorResult sdIterateDictionaries(const TnxDictionaryIterator& aIterator, bool aAllowSystem,
                                          bool aIgnoreError, void* aCookie) override;
  void sadLockTables() override;
  void sadUnlockTables() override;
  // The names of the tables whose dictionaries need a pack.
  TnxErrorCode GetTablesRequiringPack(TStringList& aList);

  // A table of the database for a cursor or a table operation (the root's child for a path).
  TnxErrorCode sdGetTable(TnxServerBaseTable*& aTable, const std::string& aTableName, const std::string& aPassword,
                          bool aForServer, bool& aIsReadOnly, bool aInternal);
  TnxErrorCode sdCursorOpen(TnxAbstractCursor*& aCursor, const std::string& aTableName, const std::string& aPassword,
                            bool aForServer, TnxOpenMode aOpenMode, TnxShareMode aShareMode, bool aIgnoreExcl,
                            std::uint32_t aTimeout, bool aInternal);
  TnxErrorCode sdStatementAlloc(TnxAbstractStatement*& aStatement, std::uint32_t aTimeout);
  TnxErrorCode sdTableGetList(TStringList& aList, bool aAllowSystem);
  // The table of that name this database has mapped, if any.
  TnxServerRootTable* sdMappedTable(const std::string& aTableName);
  TnxErrorCode sdTableGetDictionary(const std::string& aTableName, const std::string& aPassword,
                                    TnxDataDictionary* aDictionary);
  // The cursors, new table and task of a pack (no dictionary) or a restructure.
  TnxErrorCode sdPrepareRestructure(const std::string& aTableName, const std::string& aPassword,
                                    TnxDataDictionary* aDictionary, TnxBaseTableMapperDescriptor* aMapperDesc,
                                    const char* aPrefix, class TnxServerTaskInfo*& aTask);

  // The cursor sources (changed by the containers).
  TnxServerDatabaseCursorSourceContainer* sdCursorSourceHead = nullptr;
  TnxServerDatabaseCursorSourceContainer* sdCursorSourceTail = nullptr;
  TnxServerDatabase* sdFolderPrev = nullptr;
  TnxServerDatabase* sdFolderNext = nullptr;

protected:
  // The public frame: deadline, database lock, exceptions as codes.
  TnxErrorCode sdFramed(std::uint32_t aTimeout, const std::function<TnxErrorCode()>& aWork);

private:
  void sdAddToFolder();
  void sdRemoveFromFolder();
  TnxErrorCode sdNotBuilt(const char* aOperation);
  // Whether the share rules let a cursor open beside the table's others.
  TnxErrorCode sdCheckCursorShare(TnxServerBaseTable* aTable, TnxOpenMode aOpenMode, TnxShareMode aShareMode);

  std::string sdAlias;
  TnxServerFolder* sdFolder;
  Ref<InxTableMapper> sdTables;
  bool sdForceFailSafe = false;
  TnxBlobLinkHandler* sdBlobLinkHandler = nullptr;
  TnxLSN sdLastCheckLSN = 0;
  std::int32_t sdStructureGeneration = 0;
  std::int32_t sdFolderStructureGeneration = 0;
};

}  // namespace korvi
