// The embedded engine's session: aliases, passwords, closing inactive tables and folders, opening
// databases (folders shared per path, share rules between databases), transaction contexts and
// the lists of registered engine classes.

#include <filesystem>
#include <system_error>

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxllUtils.h"
#include "engine/mappers/nxsrEncryptionEngine.h"
#include "engine/base/nxsdRefIntegrityDescriptors.h"
#include "engine/server/nxsrServerEngine.h"
#include "rtl/SysUtils.h"
#include "engine/base/nxsdDefaultValueDescriptors.h"
#include "engine/base/nxsdValidationDescriptors.h"

namespace korvi {

TnxServerSession::TnxServerSession(TnxServerEngine* aServerEngine, std::uint32_t aTimeout,
                                   const std::string& aUserName, const std::string& aPassword,
                                   const std::string& aConnectedFrom, std::uint32_t aClientVersion)
    : TnxAbstractSession(aServerEngine, aTimeout, aUserName, aPassword, aConnectedFrom),
      ssClientVersion(aClientVersion) {}

TnxServerSession::~TnxServerSession() = default;

TnxErrorCode TnxServerSession::ssFramed(const std::function<TnxErrorCode()>& aWork) {
  nxSetThreadTimeout(atoTimeout);
  return atoLocked(aWork);
}

// ---- Client locale -------------------------------------------------------------------------------

TnxLocaleDescriptor* TnxServerSession::FetchClientDefaultLocale() {
  if (!ssClientDefaultLocale && !ssClientDefaultLocaleChecked) {
    ssClientDefaultLocaleChecked = true;
    ssBuildClientDefaultLocale();
  }
  return ssClientDefaultLocale.get();
}

void TnxServerSession::ssBuildClientDefaultLocale() {
  ssClientDefaultLocale.reset();
  std::string v;
  if (esoOptionGetEffective("SQL_DEFAULT_LOCALE", v) != 0 || v.empty()) return;
  std::int32_t locale = -1;
  try {
    std::size_t used = 0;
    long long n = std::stoll(v, &used);
    if (used == v.size() && n > 0 && n <= INT32_MAX) locale = static_cast<std::int32_t>(n);
  } catch (...) {
    locale = -1;
  }
  if (locale <= 0) return;
  auto d = std::make_unique<TnxLocaleDescriptor>(nullptr);
  d->SetIsDefaultStringLiteralLocale(true);
  d->SetLocale(locale);
  ssClientDefaultLocale = std::move(d);
}

// ---- Transaction contexts ------------------------------------------------------------------------

TnxErrorCode TnxServerSession::TransContextCreate(TnxAbstractTransContext*& aTransContext, std::uint32_t aTimeout) {
  aTransContext = nullptr;
  return ssFramed([&]() -> TnxErrorCode {
    aTransContext = nxCreateServerObject<TnxServerTransContext>(this, aTimeout);
    return 0;
  });
}

// ---- Aliases -------------------------------------------------------------------------------------

void TnxServerSession::ssAliasesChanged() {
  if (TnxBaseAliasHandler* h = Engine()->AliasHandler()) {
    try {
      h->nxcBroadcast(8, nullptr, {"TnxSession", "TnxDatabase", "TnxCursor"});
    } catch (...) {
    }
  }
}

namespace {
TnxErrorCode NoAliasHandler(const char* aOperation) {
  return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, "%s requires an AliasHandler", TVarRecs{aOperation});
}
TnxErrorCode PathWithNul() {
  return EnxBaseException::nxSetMessage(DBIERR_INVALIDALIASPATH, std::string("Cesta k databázi obsahuje nulový znak."));
}
}  // namespace

TnxErrorCode TnxServerSession::AliasAdd(const std::string& aAlias, const std::string& aPath, bool aEnforce) {
  return ssFramed([&]() -> TnxErrorCode {
    TnxErrorCode r = nxCheckAliasName(aAlias, false);
    if (r != 0) return r;
    if (aPath.find('\0') != std::string::npos) return PathWithNul();
    TnxBaseAliasHandler* h = Engine()->AliasHandler();
    if (!h) return NoAliasHandler("AliasAdd");
    const bool inMemory = aPath.empty() || aPath[0] == '#';
    if (inMemory && ssMemoryAliases.size() >= ssMaxMemoryAliases)
      return EnxBaseException::nxSetMessage(
          DBIERR_NOTSUPPORTED, "Relace má už " + std::to_string(ssMaxMemoryAliases) +
                                    " databází v paměti; další lze založit, až některou zruší.");
    r = NotifyExtenders(eaAliasAdd, true, {aAlias, aPath, aEnforce});
    if (r == 0) {
      r = h->Add(aAlias, aPath, aEnforce);
      if (r == 0) NotifyExtenders(eaAliasAdd, false, {aAlias, aPath, aEnforce});
    }
    if (r == 0 && inMemory) {
      std::string path;
      if (h->GetPath(aAlias, path) == 0) ssMemoryAliases.emplace_back(aAlias, path);
    }
    ssAliasesChanged();
    return r;
  });
}

void TnxServerSession::BeforeDestruction() {
  // The databases in memory this session made go with it, unless another name took the alias.
  if (TnxBaseAliasHandler* h = Engine() ? Engine()->AliasHandler() : nullptr) {
    bool changed = false;
    for (const auto& [alias, path] : ssMemoryAliases) {
      std::string now;
      try {
        if (h->GetPath(alias, now) == 0 && now == path && h->Delete(alias) == 0) changed = true;
      } catch (...) {
      }
    }
    ssMemoryAliases.clear();
    if (changed) {
      try {
        ssAliasesChanged();
      } catch (...) {
      }
    }
  }
  TnxAbstractSession::BeforeDestruction();
}

TnxErrorCode TnxServerSession::AliasDelete(const std::string& aAlias) {
  return ssFramed([&]() -> TnxErrorCode {
    TnxErrorCode r = nxCheckAliasName(aAlias, true);
    if (r != 0) return r;
    TnxBaseAliasHandler* h = Engine()->AliasHandler();
    if (!h) return NoAliasHandler("AliasDelete");
    r = NotifyExtenders(eaAliasDelete, true, {aAlias});
    if (r == 0) {
      r = h->Delete(aAlias);
      if (r == 0) NotifyExtenders(eaAliasDelete, false, {aAlias});
    }
    if (r == 0)
      std::erase_if(ssMemoryAliases, [&](const auto& m) { return nxSameText(m.first, aAlias); });
    ssAliasesChanged();
    return r;
  });
}

TnxErrorCode TnxServerSession::AliasModify(const std::string& aAlias, const std::string& aNewName,
                                           const std::string& aNewPath, bool aEnforce) {
  return ssFramed([&]() -> TnxErrorCode {
    TnxErrorCode r = nxCheckAliasName(aAlias, true);
    if (r != 0) return r;
    if (aNewPath.find('\0') != std::string::npos) return PathWithNul();
    TnxBaseAliasHandler* h = Engine()->AliasHandler();
    if (!h) return NoAliasHandler("AliasModify");
    r = NotifyExtenders(eaAliasModify, true, {aAlias, aNewName, aNewPath, aEnforce});
    if (r == 0) {
      r = h->Modify(aAlias, aNewName, aNewPath, aEnforce);
      if (r == 0) NotifyExtenders(eaAliasModify, false, {aAlias, aNewName, aNewPath, aEnforce});
    }
    ssAliasesChanged();
    return r;
  });
}

TnxErrorCode TnxServerSession::AliasGetList(std::vector<TnxAliasDescriptor>& aList) {
  return ssFramed([&]() -> TnxErrorCode {
    TnxBaseAliasHandler* h = Engine()->AliasHandler();
    if (!h) return NoAliasHandler("AliasGetList");
    TnxErrorCode r = NotifyExtenders(eaAliasGetList, true, {static_cast<const void*>(&aList)});
    if (r != 0) return r;
    r = h->GetList(aList);
    // Names that are no valid aliases never reach a client.
    for (std::size_t i = aList.size(); i-- > 0;)
      if (nxCheckIdentifier(aList[i].adAlias, DBIERR_INVALIDALIASNAME, false, true) != 0)
        aList.erase(aList.begin() + static_cast<std::ptrdiff_t>(i));
    if (r == 0) NotifyExtenders(eaAliasGetList, false, {static_cast<const void*>(&aList)});
    return r;
  });
}

TnxErrorCode TnxServerSession::AliasGetPath(const std::string& aAlias, std::string& aPath) {
  aPath.clear();
  return ssFramed([&]() -> TnxErrorCode {
    TnxErrorCode r = nxCheckAliasName(aAlias, true);
    if (r != 0) return r;
    TnxBaseAliasHandler* h = Engine()->AliasHandler();
    if (!h) return NoAliasHandler("AliasGetPath");
    r = NotifyExtenders(eaAliasGetPath, true, {aAlias, aPath});
    if (r != 0) return r;
    r = h->GetPath(aAlias, aPath);
    if (r == 0) NotifyExtenders(eaAliasGetPath, false, {aAlias, aPath});
    return r;
  });
}

// ---- Passwords -----------------------------------------------------------------------------------

TnxErrorCode TnxServerSession::ssPasswordAdd(const std::string& aPassword) {
  if (aPassword.empty()) return DBIERR_INVALIDPARAM;
  for (const std::string& p : ssPasswords)
    if (p == aPassword) return DBIERR_NAMENOTUNIQUE;
  ssPasswords.push_back(aPassword);
  return 0;
}

TnxErrorCode TnxServerSession::ssPasswordRemove(const std::string& aPassword) {
  if (aPassword.empty()) return DBIERR_INVALIDPARAM;
  for (auto it = ssPasswords.begin(); it != ssPasswords.end(); ++it)
    if (*it == aPassword) {
      ssPasswords.erase(it);
      return 0;
    }
  return DBIERR_OBJNOTFOUND;
}

TnxErrorCode TnxServerSession::PasswordAdd(const std::string& aPassword) {
  return ssFramed([&] { return ssPasswordAdd(aPassword); });
}

TnxErrorCode TnxServerSession::PasswordRemove(const std::string& aPassword) {
  return ssFramed([&] { return ssPasswordRemove(aPassword); });
}

TnxErrorCode TnxServerSession::PasswordRemoveAll() {
  return ssFramed([&]() -> TnxErrorCode {
    ssPasswordRemoveAll();
    return 0;
  });
}

void TnxServerSession::ssBuildPasswords(const std::string& aAlias, const std::string& aTableName,
                                        TnxUnicodeStrings& aList, const std::string& aPassword) {
  aList = ssPasswords;
  if (!aPassword.empty()) aList.push_back(aPassword);
  // Every table a cursor opens comes here: the extenders' arguments (copies of both names) are made
  // only when one of them listens.
  if (ExtendersWant(eaBuildPasswords))
    NotifyExtenders(eaBuildPasswords, false, {aAlias, aTableName, static_cast<const void*>(&aList)});
}

// ---- Inactive tables and folders ------------------------------------------------------------------

TnxErrorCode TnxServerSession::CloseInactiveFolders() {
  return ssFramed([&]() -> TnxErrorCode {
    TnxErrorCode r = NotifyExtenders(eaCloseInactiveFolders, true);
    if (r != 0) return r;
    r = Engine()->seCloseInactiveFolders();
    if (r == 0) NotifyExtenders(eaCloseInactiveFolders, false);
    return r;
  });
}

TnxErrorCode TnxServerSession::CloseInactiveTables() {
  return ssFramed([&]() -> TnxErrorCode {
    TnxErrorCode r = NotifyExtenders(eaCloseInactiveTables, true);
    if (r != 0) return r;
    r = Engine()->seCloseInactiveTables();
    if (r == 0) NotifyExtenders(eaCloseInactiveTables, false);
    return r;
  });
}

// ---- Databases -----------------------------------------------------------------------------------

std::string TnxServerSession::ssNormalizePath(const std::string& aPath) {
  if (aPath.empty() || aPath[0] == '#') return aPath;
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(aPath, ec);
  if (ec) p = aPath;
  std::string s = p.lexically_normal().string();
  if (s.size() > 1 && s.back() != '/') s += '/';
  return s;
}

TnxErrorCode TnxServerSession::DatabaseOpen(TnxAbstractDatabase*& aDatabase, const std::string& aAliasType,
                                            const std::string& aAlias, TnxAbstractTransContext* aTransContext,
                                            TnxOpenMode aOpenMode, TnxShareMode aShareMode, std::uint32_t aTimeout) {
  aDatabase = nullptr;
  return ssFramed([&]() -> TnxErrorCode {
    std::string path, alias;
    TnxErrorCode r = 0;
    if (nxSameText(aAliasType, "Name")) {
      r = nxCheckAliasName(aAlias, true);
      if (r != 0) return r;
      TnxBaseAliasHandler* h = Engine()->AliasHandler();
      if (!h) return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, "%s requires an AliasHandler",
                                                    TVarRecs{"AliasType = 'Name'"});
      r = h->GetPath(aAlias, path);
      if (r != 0) return r;
      alias = aAlias;
    } else if (nxSameText(aAliasType, "Path")) {
      path = aAlias;
    } else {
      return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, "AliasType '%s' not supported",
                                            TVarRecs{aAliasType});
    }
    // A NUL would cut the path short in every call of the system and open another folder than
    // the one named: refused, never cut.
    if (path.find('\0') != std::string::npos) return PathWithNul();
    path = Trim(path);
    if (!path.empty() && path[0] != '#') {
      path = ssNormalizePath(path);
      std::error_code ec;
      if (!std::filesystem::is_directory(path, ec)) return DBIERR_INVALIDALIASPATH;
    }
    TnxServerDatabase* db = nullptr;
    TnxServerEngine* engine = Engine();
    {
      TnxPadlockGuard g(engine->seFoldersPadlock);
      TnxServerFolder* folder = nullptr;
      auto it = engine->seFolders.find(path);
      if (it != engine->seFolders.end()) folder = it->second;
      else folder = nxCreateServerObject<TnxServerFolder>(engine, path);
      r = ssDatabaseOpen(db, alias, aTransContext, folder, aOpenMode, aShareMode, false, aTimeout);
    }
    if (r != 0) {
      Free(db);
      return r;
    }
    aDatabase = db;
    return 0;
  });
}

TnxErrorCode TnxServerSession::ssDatabaseOpen(TnxServerDatabase*& aDatabase, const std::string& aAlias,
                                              TnxAbstractTransContext* aTransContext, TnxServerFolder* aFolder,
                                              TnxOpenMode aOpenMode, TnxShareMode aShareMode, bool aIgnoreShare,
                                              std::uint32_t aTimeout) {
  aDatabase = nullptr;
  if (aOpenMode == omWriteOnly) aOpenMode = omReadWrite;
  if (aFolder->ReadOnly()) aOpenMode = omReadOnly;
  auto* tc = dynamic_cast<TnxServerTransContext*>(aTransContext);
  if (aTransContext && (!tc || tc->Session() != this)) return DBIERR_INVALIDHNDL;
  TnxErrorCode r = 0;
  TnxPadlockGuard g(aFolder->sfDatabasesPadlock);
  try {
    if (!aIgnoreShare && aFolder->sfDatabasesHead) {
      bool writerOpen = false, shareReadOpen = false;
      for (TnxServerDatabase* d = aFolder->sfDatabasesHead; d; d = d->sdFolderNext) {
        if (d->OpenMode() != omReadOnly) writerOpen = true;
        if (d->ShareMode() == smShareRead) shareReadOpen = true;
      }
      if (aFolder->sfDatabasesHead->ShareMode() == smExclusive || aShareMode == smExclusive)
        r = DBIERR_NEEDEXCLACCESS;
      else if (aShareMode == smShared && aOpenMode != omReadOnly && shareReadOpen)
        r = DBIERR_NEEDEXCLACCESS;
      else if (aShareMode == smShareRead && ((aOpenMode != omReadOnly && shareReadOpen) || writerOpen))
        r = DBIERR_NEEDEXCLACCESS;
    }
    if (r == 0)
      aDatabase = nxCreateServerObject<TnxServerDatabase>(this, tc, aAlias, aFolder, aTimeout, aOpenMode, aShareMode);
  } catch (const std::exception& e) {
    r = asoConvertException(e);
  }
  aFolder->sfCheckInactive();
  if (r != 0 && aDatabase) {
    Free(aDatabase);
    aDatabase = nullptr;
  }
  return r;
}

// ---- Registered classes --------------------------------------------------------------------------

TnxErrorCode TnxServerSession::GetRegisteredClassList(TnxClassListType aClassListType, TStringList& aList) {
  return ssFramed([&]() -> TnxErrorCode {
    aList.BeginUpdate();
    aList.Clear();
    TnxErrorCode r = NotifyExtenders(eaGetRegisteredClassList, true, {int(aClassListType), static_cast<const void*>(&aList)});
    if (r != 0) {
      aList.EndUpdate();
      return r;
    }
    std::vector<std::pair<std::string, const TnxClass*>> classes;
    auto fromRegistry = [&](TnxClassRegistry* aRegistry) {
      if (aRegistry) aRegistry->GetRegistered(classes, true);
    };
    switch (aClassListType) {
      case setAutoIncEngines:
        TnxBaseAutoIncEngine::Registry().GetRegistered(classes);
        break;
      case setBlobEngines:
        fromRegistry(TnxBaseBlobDescriptor::GetList());
        break;
      case setEncryptionEngines: {
        std::vector<std::string> names;
        TnxBaseEncryptionEngine::GetRegisteredEngines(names, true);
        for (const std::string& n : names) aList.Add(n);
        break;
      }
      case setDefaultDescriptors:
        fromRegistry(TnxBaseDefaultValueDescriptor::GetList());
        break;
      case setValidationDescriptors:
        fromRegistry(TnxFieldValidationsDescriptor::GetList());
        break;
      case setRecordDescriptors:
        TnxBaseRecordEngine::Registry().GetRegistered(classes);
        break;
      case setRIActionDescriptors:
        fromRegistry(TnxBaseActionDescriptor::GetList());
        break;
      default:
        r = DBIERR_OBJNOTFOUND;
        break;
    }
    for (const auto& [name, cls] : classes) aList.Add(name);
    aList.EndUpdate();
    if (r == 0) NotifyExtenders(eaGetRegisteredClassList, false, {int(aClassListType), static_cast<const void*>(&aList)});
    return r;
  });
}

}  // namespace korvi
