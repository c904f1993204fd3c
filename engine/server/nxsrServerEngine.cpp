// The embedded server engine component: properties, states, the cleanup of inactive tables and
// folders, configuration, settings stream, statistics and opening sessions.

#include "engine/server/nxsrServerEngine.h"
#include "engine/server/nxsrServerTableCursor.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxllUtils.h"
#include "engine/base/nxsdDefaultValueEngine.h"
#include "engine/base/nxsdSimpleExpressionFilter.h"
#include "engine/storage/nxseBlockHeapEngine.h"
#include "engine/storage/nxseFullTextCursorEngine.h"
#include "engine/storage/nxseFullTextMaintenance.h"
#include "engine/storage/nxseHeapEngine.h"
#include "engine/storage/nxseSortEngineMerge.h"
#include "engine/storage/nxsrFileImplWin32.h"
#include "engine/storage/nxsrRefIntegrityEngine.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {
const char* const OptionNames[nxServerEngineOptionCount] = {
    "seoReadOnly",         "seoForceFailSafe",   "seoCloseInactiveFolders", "seoCloseInactiveTables",
    "seoInMemOnly",        "seoIsSecure",        "seoVerifyTableNames",     "seoCloseAllWhenInactive",
    "seoKeepSessionStats",
};

thread_local bool tlRecoveryFlag = false;

TnxTableCursorFactory& CursorFactory() {
  static TnxTableCursorFactory f = TnxServerTableCursor::Factory();
  return f;
}

// Ages of the inactive lists are compared in days of the date-time clock.
constexpr double FolderMaxAge = 2.0 / 3.0;  // 16 hours
constexpr double TableMaxAge = 5.0 / 6.0;   // 20 hours
constexpr std::int32_t FolderMaxInactive = 16;
constexpr std::int32_t TableMaxInactive = 256;
}  // namespace

void nxRegisterServerEngineClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    nxRegisterDictionaryClasses();
    nxRegisterFilterEngineClasses();
    nxRegisterSimpleExpressionFilterClasses();
    nxRegisterStandardSubEngines();
    nxRegisterStandardBlobEngines();
    nxRegisterStandardIndexEngines();
    nxRegisterHeapEngines();
    nxRegisterBlockHeapEngines();
    nxRegisterFulltextTableEngines();
    nxRegisterFulltextCursorEngines();
    nxRegisterFulltextTokenIndexCursorEngines();
    nxRegisterMergeSortEngine();
    nxRegisterRefIntegrityEngines();
    nxRegisterStandardJournalEngines();
  });
}

const char* nxServerEngineOptionName(TnxServerEngineOption aOption) {
  return aOption < nxServerEngineOptionCount ? OptionNames[aOption] : "";
}

bool nxRecoveryFlag() { return tlRecoveryFlag; }
void nxSetRecoveryFlag(bool aValue) { tlRecoveryFlag = aValue; }

namespace {
std::atomic<bool> gKeptInserts{true};
}
bool nxKeptInserts() { return gKeptInserts.load(std::memory_order_relaxed); }
void nxSetKeptInserts(bool aValue) { gKeptInserts.store(aValue); }

void nxSetTableCursorFactory(TnxTableCursorFactory aFactory) { CursorFactory() = std::move(aFactory); }
const TnxTableCursorFactory& nxTableCursorFactory() { return CursorFactory(); }
TnxTableCursorFactory nxDefaultTableCursorFactory() { return TnxServerTableCursor::Factory(); }

// ---- Construction and properties ----------------------------------------------------------------

TnxServerEngine::TnxServerEngine(TnxComponent* aOwner) : TnxBaseServerEngine(aOwner) {
  nxRegisterServerEngineClasses();
  if (!nxCreateGuid(seServerGuid)) seServerGuid = TGUID{};
  TnxBaseAliasHandler* h = seCreateAliasHandler();
  seOwnsAliasHandler = true;
  SetAliasHandler(h);
}

TnxServerEngine::~TnxServerEngine() {
  try {
    SetActive(false);
  } catch (...) {
  }
  TnxBaseAliasHandler* h = seAliasHandler;
  if (h) {
    nxcUnlinkMutually(h);
    seAliasHandler = nullptr;
    if (seOwnsAliasHandler) delete h;
  }
  if (seSqlEngine) nxcUnlinkMutually(seSqlEngine);
  seSqlEngine = nullptr;
  seBufferManager.reset();
}

TnxBaseAliasHandler* TnxServerEngine::seCreateAliasHandler() { return new TnxSimpleAliasHandler(nullptr); }

void TnxServerEngine::SetMaxRAM(std::int32_t aValue) {
  if (aValue == seMaxRAM) return;
  scCheckInactive();
  seMaxRAM = aValue;
}

void TnxServerEngine::SetTempStorePath(const std::string& aValue) {
  if (aValue == seTempStorePath) return;
  scCheckInactive();
  seTempStorePath = aValue;
}

void TnxServerEngine::SetTempStoreSize(std::int32_t aValue) {
  if (aValue == seTempStoreSize) return;
  scCheckInactive();
  seTempStoreSize = aValue;
}

void TnxServerEngine::SetServerName(const std::string& aValue) {
  scCheckInactive();
  seServerName = aValue;
}

void TnxServerEngine::SetOptions(TnxServerEngineOptions aValue) {
  scCheckInactive();
  seOptions = aValue;
}

void TnxServerEngine::SetTableExtension(const std::string& aValue) {
  if (aValue == seTableExtension) return;
  scCheckInactive();
  if (nxCheckIdentifier(aValue, DBIERR_INVALIDFILEEXTN, false, true) != 0)
    throw EnxServerEngineException(DBIERR_INVALIDFILEEXTN);
  seTableExtension = aValue;
}

void TnxServerEngine::SetSqlEngine(TnxBaseSqlEngine* aValue) {
  if (aValue == seSqlEngine) return;
  scCheckInactive();
  if (seSqlEngine) nxcUnlinkMutually(seSqlEngine);
  seSqlEngine = aValue;
  if (seSqlEngine) nxcLinkMutually(seSqlEngine);
}

void TnxServerEngine::SetAliasHandler(TnxBaseAliasHandler* aValue) {
  if (aValue == seAliasHandler) return;
  scCheckInactive();
  if (seAliasHandler) {
    nxcUnlinkMutually(seAliasHandler);
    if (seOwnsAliasHandler) delete seAliasHandler;
    seOwnsAliasHandler = false;
  }
  seAliasHandler = aValue;
  if (seAliasHandler) {
    nxcLinkMutually(seAliasHandler);
    seAliasHandler->SetDisplayName("Aliases");
    if (!Name().empty()) seAliasHandler->SetName(Name() + "_AliasHandler");
  }
}

void TnxServerEngine::SetComponentName(const std::string& aValue) {
  SetName(aValue);
  if (seAliasHandler) seAliasHandler->SetName(aValue.empty() ? std::string() : aValue + "_AliasHandler");
}

void TnxServerEngine::nxcNotify(TnxComponent* aSender, TnxNotifyOp aOp, void* aData) {
  TnxBaseServerEngine::nxcNotify(aSender, aOp, aData);
  if (aOp != nxnDestroying || !aSender) return;
  if (aSender == seAliasHandler || aSender == seSqlEngine) {
    try {
      SetActive(false);
    } catch (...) {
    }
    if (aSender == seAliasHandler) {
      seAliasHandler = nullptr;
      seOwnsAliasHandler = false;
    } else {
      seSqlEngine = nullptr;
    }
  }
}

bool TnxServerEngine::scDependsOn(TnxComponent* aComponent) {
  return (seSqlEngine && aComponent == seSqlEngine) || TnxBaseServerEngine::scDependsOn(aComponent);
}

// ---- States ---------------------------------------------------------------------------------------

std::int32_t TnxServerEngine::nxAutomaticMaxRAM(std::uint64_t aTotalPhysicalBytes) {
  std::int64_t t = static_cast<std::int64_t>(aTotalPhysicalBytes / 1048576);
  std::int64_t mb = t - std::max<std::int64_t>(t * 2 / 10, 2048);
  if (mb < t / 2) mb = t / 2;
  return static_cast<std::int32_t>(std::min<std::int64_t>(mb, INT32_MAX));
}

std::int32_t TnxServerEngine::nxAutomaticTempStoreSize(std::int32_t aMaxRAM, std::int64_t aFreeBytes,
                                                       std::int64_t aMaxFileSize) {
  if (aFreeBytes < 0) return 0;
  std::int64_t size = std::int64_t(aMaxRAM) * 10;
  size = std::min<std::int64_t>(size, aFreeBytes / 3145728);
  size = std::min<std::int64_t>(size, aMaxFileSize / 3145728);
  return static_cast<std::int32_t>(std::max<std::int64_t>(0, std::min<std::int64_t>(size, INT32_MAX)));
}

void TnxServerEngine::scInitialize() {
  std::string tempDir = Trim(seTempStorePath);
  if (tempDir.empty()) {
    std::error_code ec;
    tempDir = std::filesystem::temp_directory_path(ec).string();
    if (tempDir.empty()) tempDir = "/tmp";
  }
  std::int32_t maxRAM = seMaxRAM;
  if (maxRAM <= 0) {
    TnxMemoryStatus st;
    nxGetMemoryStatus(st);
    maxRAM = nxAutomaticMaxRAM(st.ullTotalPhys);
  }
  std::int32_t tempSize = seTempStoreSize;
  if (tempSize < 0) {
    struct statvfs vfs {};
    if (::statvfs(tempDir.c_str(), &vfs) == 0)
      tempSize = nxAutomaticTempStoreSize(maxRAM, std::int64_t(vfs.f_bavail) * std::int64_t(vfs.f_frsize),
                                          TnxBaseWin32File::nxMaxFileSizeForPath(tempDir));
    else
      tempSize = 0;
  }
  auto bm = std::make_unique<TnxBufferManager>(tempDir);
  bm->SetMaxRAM(maxRAM);
  bm->SetTempStoreSize(tempSize);
  seBufferManager = std::move(bm);
  TnxBaseServerEngine::scInitialize();
}

void TnxServerEngine::scDeactivate() {
  TnxBaseServerEngine::scDeactivate();
  seBufferManager.reset();
  seExecutedStatements.store(0);
}

void TnxServerEngine::scStart() {
  TnxBaseServerEngine::scStart();
  seCleanupThread = nxNewThread<TnxSimpleTimerThread>(1000, nxtpHighest, [this](TnxSimpleTimerThread&) {
    // The cleanup thread has no deadline of its own: it never waits for a busy padlock.
    nxSetThreadTimeout(0, true);
    try {
      seCleanupTick(Now());
    } catch (...) {
    }
  });
}

void TnxServerEngine::scStop() {
  seCleanupThread.reset();
  if (seSqlEngine) {
    try {
      seSqlEngine->PrepareShutdown();
    } catch (...) {
    }
  }
  TnxBaseServerEngine::scStop();
  TnxPadlockGuard g(seFoldersPadlock);
  while (!seFolders.empty()) {
    TnxServerFolder* f = std::prev(seFolders.end())->second;
    try {
      TnxAbstractServerObject::Free(f);
    } catch (...) {
    }
    // A folder whose destruction failed still leaves the registry.
    for (auto it = seFolders.begin(); it != seFolders.end(); ++it)
      if (it->second == f) {
        seFolders.erase(it);
        break;
      }
  }
  seExecutedStatements.store(0);
}

// ---- The cleanup ---------------------------------------------------------------------------------

void TnxServerEngine::seCleanupTick(TDateTime aNow) {
  // Folders: the oldest goes when more than 16 wait or it has waited for 16 hours. The list and
  // its count change under their padlock as folders come and go, so they are read under it. That
  // padlock is the innermost one (a folder's database padlock is held when a folder joins the
  // list), so it is held only to read the list and never while a folder is looked at or freed;
  // the registry's padlock keeps the head folder alive meanwhile.
  bool due;
  {
    TnxPadlockGuard inactive(seInactiveFoldersPadlock);
    due = seInactiveFoldersCount > 0;
  }
  while (true) {
    {
      TnxPadlockGuard inactive(seInactiveFoldersPadlock);
      if (!due && seInactiveFoldersCount <= FolderMaxInactive) break;
    }
    if (!seFoldersPadlock.TryLock()) return;
    TnxServerFolder* head = nullptr;
    bool act = false;
    {
      TnxPadlockGuard inactive(seInactiveFoldersPadlock);
      head = seInactiveFoldersHead;
      if (due) due = seInactiveFoldersCount > 0;
      if ((due || seInactiveFoldersCount > FolderMaxInactive) && head) {
        if (seInactiveFoldersCount > FolderMaxInactive || aNow - head->sfInactiveSince > FolderMaxAge)
          act = true;
        else
          due = false;
      }
    }
    if (act) {
      if (head->sfIsInactive(false, false)) {
        try {
          TnxAbstractServerObject::Free(head);
        } catch (const std::exception& e) {
          bseConvertException(e, nullptr);
        }
      } else {
        head->sfRemoveFromInactiveList();
      }
    }
    {
      TnxPadlockGuard inactive(seInactiveFoldersPadlock);
      due = seInactiveFoldersHead && aNow - seInactiveFoldersHead->sfInactiveSince > FolderMaxAge;
    }
    seFoldersPadlock.Unlock();
    if (!head) break;
  }
  // Tables: the oldest goes when more than 256 wait or it has waited for 20 hours.
  {
    TnxPadlockGuard inactive(seInactiveTablesPadlock);
    due = seInactiveTablesCount > 0;
  }
  while (true) {
    TnxPadlockGuard inactive(seInactiveTablesPadlock);
    if (seInactiveTablesCount <= TableMaxInactive && !due) break;
    if (!seFoldersPadlock.TryLock()) return;
    if (due) due = seInactiveTablesCount > 0;
    TnxServerRootTable* head = seInactiveTablesHead;
    if (!head || !(due || seInactiveTablesCount > TableMaxInactive)) {
      seFoldersPadlock.Unlock();
      break;
    }
    TnxServerFolder* folder = head->Folder();
    if (!folder->sfTablesPadlock.TryLock()) {
      seFoldersPadlock.Unlock();
      return;
    }
    if (seInactiveTablesCount > TableMaxInactive || aNow - head->srtInactiveSince > TableMaxAge) {
      head->sbtLockIsInactive.fetch_add(1);
      bool canClose = head->srtCanClose(false, false, 1);
      head->sbtLockIsInactive.fetch_sub(1);
      std::int32_t zero = 0;
      if (canClose && head->sbtLockIsInactive.compare_exchange_strong(zero, 0)) {
        try {
          TnxAbstractServerObject::Free(head);
        } catch (const std::exception& e) {
          bseConvertException(e, nullptr);
        }
      } else {
        head->srtRemoveFromInactiveList();
      }
    } else {
      due = false;
    }
    folder->sfTablesPadlock.Unlock();
    due = seInactiveTablesHead && aNow - seInactiveTablesHead->srtInactiveSince > TableMaxAge;
    seFoldersPadlock.Unlock();
  }
}

TnxErrorCode TnxServerEngine::seCloseInactiveFolders() {
  try {
    TnxPadlockGuard g(seFoldersPadlock);
    bool freed = true;
    while (freed) {
      freed = false;
      std::vector<TnxServerFolder*> folders;
      for (auto& [path, f] : seFolders) folders.push_back(f);
      for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        TnxServerFolder* f = *it;
        if (!f->sfIsInactive(false, true)) continue;
        try {
          TnxAbstractServerObject::Free(f);
          freed = true;
        } catch (const std::exception& e) {
          bseConvertException(e, nullptr);
        }
      }
    }
    return 0;
  } catch (const std::exception& e) {
    return bseConvertException(e, nullptr);
  }
}

TnxErrorCode TnxServerEngine::seCloseInactiveTables() {
  TnxErrorCode result = 0;
  for (int attempt = 0; attempt < 21; ++attempt) {
    bool unfinished = false;
    if (seFoldersPadlock.TryLock()) {
      std::vector<TnxServerFolder*> folders;
      for (auto& [path, f] : seFolders) folders.push_back(f);
      result = 0;
      for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        result = (*it)->sfCloseInactiveTables();
        if (result != 0) break;
      }
      seFoldersPadlock.Unlock();
      unfinished = result == DBIERR_LOCKED;
    } else {
      unfinished = true;
    }
    if (!unfinished) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return result == DBIERR_LOCKED ? 0 : result;
}

void TnxServerEngine::bseLastSessionClosed() {
  if (!HasOption(seoCloseAllWhenInactive)) return;
  seCloseInactiveTables();
  seCloseInactiveFolders();
}

// ---- Sessions ---------------------------------------------------------------------------------

void TnxServerEngine::bseRaise(TnxErrorCode aErrorCode) { throw EnxServerEngineException(aErrorCode); }

TnxErrorCode TnxServerEngine::seCreateSession(TnxAbstractSession*& aSession, const std::string& aUserName,
                                              std::uint32_t aClientVersion, std::uint32_t aTimeout,
                                              const std::string& aConnectedFrom, const std::string& aPassword) {
  aSession = nxCreateServerObject<TnxServerSession>(this, aTimeout, aUserName, aPassword, aConnectedFrom,
                                                    aClientVersion);
  return 0;
}

TnxErrorCode TnxServerEngine::SessionOpenEx(TnxAbstractSession*& aSession, const std::string& aUserName,
                                            const std::string& aPassword, const std::string& aConnectedFrom,
                                            std::uint32_t aTimeout, std::uint32_t aClientVersion) {
  aSession = nullptr;
  try {
    scCheckStarted();
    nxSetThreadTimeout(aTimeout);
    TnxErrorCode r = seCreateSession(aSession, aUserName, aClientVersion, aTimeout, aConnectedFrom, aPassword);
    if (r == 0 && HasOption(seoIsSecure) && aSession && !aSession->Authenticated()) {
      // Nothing of a refused log-in stays behind.
      TnxAbstractServerObject::Free(aSession);
      aSession = nullptr;
      r = EnxBaseException::nxSetMessage(DBIERR_INVALIDUSRPASS, nxOriginalMessageMarker());
    }
    return r;
  } catch (const std::exception& e) {
    aSession = nullptr;
    return bseConvertException(e, nullptr);
  }
}

namespace {
std::atomic<TnxRegistryCreateInstance> gServerRegistryCreate{nullptr};
}  // namespace

void nxSetRegistryCreateInstanceHook(TnxRegistryCreateInstance aHook) { gServerRegistryCreate.store(aHook); }
TnxRegistryCreateInstance nxRegistryCreateInstanceHook() { return gServerRegistryCreate.load(); }

TnxHResult TnxServerEngine::bseCreateInstanceFor(TnxAbstractSession* aSession, const std::string& aName,
                                                 const TGUID& aClassID, IInterface* aOuter, const TGUID& aInterfaceID,
                                                 Ref<IInterface>& aInterface) {
  aInterface = nullptr;
  if (nxSameText(aName, "<AliasHandler>")) {
    if (!seAliasHandler) return nxE_NOTIMPL;
    return seAliasHandler->nxcCreateInstance(aSession, aClassID, aOuter, aInterface);
  }
  if (nxSameText(aName, "<Registry>")) {
    TnxRegistryCreateInstance create = nxRegistryCreateInstanceHook();
    if (!create) return nxE_NOTIMPL;
    return create(aClassID, aOuter, aInterfaceID, aInterface);
  }
  return TnxBaseServerEngine::bseCreateInstanceFor(aSession, aName, aClassID, aOuter, aInterfaceID, aInterface);
}

// ---- Configuration ------------------------------------------------------------------------------

void TnxServerEngine::SaveConfig(TnxBaseComponentConfiguration& aConfig) {
  TnxBaseServerEngine::SaveConfig(aConfig);
  aConfig.SetValue("ServerName", TVariant(seServerName));
  aConfig.SetValue("MaxRAM", TVariant(seMaxRAM));
  aConfig.SetValue("TempStorePath", TVariant(seTempStorePath));
  aConfig.SetValue("TempStoreSize", TVariant(seTempStoreSize));
  aConfig.SetValue("JournalEngineClass", TVariant(std::string(nxJournalEngineClass()->Name)));
  TVariant oldCount = aConfig.GetValue("OptionsCount", TVariant(0));
  std::int32_t old = oldCount.IsNull() || oldCount.IsEmpty() ? 0 : oldCount.AsInteger();
  for (std::int32_t i = 1; i <= old; ++i) aConfig.SetValue("Options" + std::to_string(i), TVariant(std::string()));
  std::int32_t n = 0;
  std::int32_t mask = 0;
  for (int o = 0; o < nxServerEngineOptionCount; ++o) {
    if (!HasOption(static_cast<TnxServerEngineOption>(o))) continue;
    aConfig.SetValue("Options" + std::to_string(++n), TVariant(std::string(OptionNames[o])));
    mask |= 1 << o;
  }
  aConfig.SetValue("OptionsCount", TVariant(n));
  aConfig.SetValue("Options", TVariant(mask));
  aConfig.SetValue("NewOptionsLogic", TVariant(1));
  aConfig.SetValue("ServerEngine Version", TVariant(Version()));
}

void TnxServerEngine::LoadConfig(TnxBaseComponentConfiguration& aConfig) {
  TnxBaseServerEngine::LoadConfig(aConfig);
  auto text = [&](const char* aKey, const std::string& aDefault) {
    TVariant v = aConfig.GetValue(aKey, TVariant(aDefault));
    return v.IsNull() || v.IsEmpty() ? aDefault : v.AsString();
  };
  auto number = [&](const char* aKey, std::int32_t aDefault) {
    TVariant v = aConfig.GetValue(aKey, TVariant(aDefault));
    return v.IsNull() || v.IsEmpty() ? aDefault : v.AsInteger();
  };
  SetServerName(text("ServerName", seServerName));
  SetMaxRAM(number("MaxRAM", seMaxRAM));
  SetTempStorePath(text("TempStorePath", seTempStorePath));
  SetTempStoreSize(number("TempStoreSize", seTempStoreSize));
  if (const TnxJournalEngineClass* c = nxFindJournalEngineClass(text("JournalEngineClass", nxJournalEngineClass()->Name)))
    nxSetJournalEngineClass(c);
  TnxServerEngineOptions opts = 0;
  if (number("NewOptionsLogic", 0) == 1) {
    std::int32_t mask = number("Options", 0);
    for (int o = 0; o < nxServerEngineOptionCount; ++o)
      if (mask & (1 << o)) opts |= nxOption(static_cast<TnxServerEngineOption>(o));
  } else {
    std::int32_t count = number("OptionsCount", 0);
    for (std::int32_t i = 1; i <= count; ++i) {
      std::string name = text(("Options" + std::to_string(i)).c_str(), "");
      for (int o = 0; o < nxServerEngineOptionCount; ++o)
        if (nxSameText(name, OptionNames[o])) opts |= nxOption(static_cast<TnxServerEngineOption>(o));
    }
  }
  SetOptions(opts);
}

void TnxServerEngine::GetConfigSettings(TnxBaseSettings& aSettings) {
  TnxBaseServerEngine::GetConfigSettings(aSettings);
  auto add = [&](const std::string& aName, TnxSettingType aType, const TVariant& aDefault) {
    auto s = std::make_unique<TnxSetting>();
    s->SetName(aName);
    s->SetSettingType(aType);
    s->SetDefaultValue(aDefault);
    return aSettings.AddSetting(std::move(s));
  };
  add("ServerName", nxstString, TVariant("Talvoka"))->SetPropertyName("ServerName");
  TnxBaseSetting* maxRam = add("MaxRam", nxstInteger, TVariant(-1));
  maxRam->SetMin(TVariant(-1));
  maxRam->SetMax(TVariant(131072));
  add("TempStoreSize", nxstInteger, TVariant(-1))->SetMin(TVariant(-1));
  add("TempStorePath", nxstString, TVariant(std::string()));
  TnxBaseSetting* journal = add("JournalEngineClass", nxstString, TVariant(std::string()));
  journal->SetEnforceValues(true);
  journal->SetValueList("Tnx1xRollbackJournalEngine,Tnx1xJournalEngine,Tnx1xCommitJournalEngine");
  add("Options", nxstMultiOption, TVariant(std::string()))
      ->SetValueList(
          "ReadOnly,ForceFailSafe,CloseInactiveFolders,CloseInactiveTables,InMemOnly,IsSecure,VerifyTableNames,"
          "CloseAllWhenInactive,KeepSessionStats");
  add("ActiveOptions", nxstCaption, TVariant(std::string()))->SetLabel("Active Options");
  add("ServerEngine Version", nxstCaption, TVariant(Version()));
}

void TnxServerEngine::SaveSettingsToStream(TnxWriter& aWriter) {
  TnxBaseServerEngine::SaveSettingsToStream(aWriter);
  aWriter.WriteInteger(1);
  aWriter.WriteString(seServerName);
  aWriter.WriteInteger(seMaxRAM);
  aWriter.WriteInteger(seTempStoreSize);
  aWriter.WriteString(seTempStorePath);
  aWriter.WriteString(nxJournalEngineClass()->Name);
  aWriter.WriteListBegin();
  for (int o = 0; o < nxServerEngineOptionCount; ++o)
    if (HasOption(static_cast<TnxServerEngineOption>(o))) aWriter.WriteString(OptionNames[o]);
  aWriter.WriteListEnd();
}

void TnxServerEngine::LoadSettingsFromStream(TnxReader& aReader) {
  TnxBaseServerEngine::LoadSettingsFromStream(aReader);
  if (aReader.ReadInteger() != 1) throw EnxComponentException(this, DBIERR_NX_INCOMPATIBLESTREAM);
  std::string name = aReader.ReadString();
  std::int32_t maxRAM = aReader.ReadInteger();
  std::int32_t tempSize = aReader.ReadInteger();
  std::string tempPath = aReader.ReadString();
  std::string journal = aReader.ReadString();
  const TnxJournalEngineClass* cls = nxFindJournalEngineClass(journal);
  if (!cls) throw EnxComponentException(this, std::string("Class %s not found"), TVarRecs{journal});
  TnxServerEngineOptions opts = 0;
  aReader.ReadListBegin();
  while (!aReader.EndOfList()) {
    std::string o = aReader.ReadString();
    for (int i = 0; i < nxServerEngineOptionCount; ++i)
      if (o == OptionNames[i]) opts |= nxOption(static_cast<TnxServerEngineOption>(i));
  }
  aReader.ReadListEnd();
  // Nothing changes until the whole stream was read.
  SetServerName(name);
  SetMaxRAM(maxRAM);
  SetTempStoreSize(tempSize);
  SetTempStorePath(tempPath);
  nxSetJournalEngineClass(cls);
  SetOptions(opts);
}

// ---- Statistics ---------------------------------------------------------------------------------

void TnxServerEngine::GetStatsCaptions(std::vector<std::string>& aList) {
  TnxBaseServerEngine::GetStatsCaptions(aList);
  for (const char* c : {"Executing Statements", "Executed Statements", "Active Folders", "Inactive Folders",
                        "Active Tables", "Inactive Tables"})
    aList.push_back(c);
  // The block cache's lines exist while it does.
  TStringList bm;
  if (seBufferManager) seBufferManager->GetStatsCaptions(bm);
  for (int i = 0; i < bm.Count(); ++i) aList.push_back(bm.Strings(i));
}

void TnxServerEngine::GetStatsValues(std::vector<std::string>& aList) {
  TnxBaseServerEngine::GetStatsValues(aList);
  std::int32_t inactiveFolders, inactiveTables;
  {
    TnxPadlockGuard g(seInactiveFoldersPadlock);
    inactiveFolders = seInactiveFoldersCount;
  }
  {
    TnxPadlockGuard g(seInactiveTablesPadlock);
    inactiveTables = seInactiveTablesCount;
  }
  for (std::int64_t v : {std::int64_t(seExecutingStatements.load()), std::int64_t(seExecutedStatements.load()),
                         std::int64_t(seFolderCount.load() - inactiveFolders), std::int64_t(inactiveFolders),
                         std::int64_t(seTableCount.load() - inactiveTables), std::int64_t(inactiveTables)})
    aList.push_back(nxFormatCount(v));
  TStringList bm;
  if (seBufferManager) seBufferManager->GetStatsValues(bm);
  for (int i = 0; i < bm.Count(); ++i) aList.push_back(bm.Strings(i));
}

std::string TnxServerEngine::GetDisplayOnlyValue(const std::string& aValueName) {
  if (aValueName == "ActiveOptions") return "SecureServer";
  if (aValueName == "ServerEngine Version") return Version();
  return TnxBaseServerEngine::GetDisplayOnlyValue(aValueName);
}

}  // namespace korvi
