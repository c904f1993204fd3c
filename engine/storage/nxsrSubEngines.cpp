#include "engine/storage/nxsrSubEngines.h"

#include <algorithm>
#include <mutex>

#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/base/nxsdTableDescriptors.h"
#include "engine/storage/nxseAutoIncEngine.h"
#include "engine/storage/nxseStreamEngine.h"

namespace korvi {

namespace {

std::mutex gKindLock;
std::unique_ptr<std::vector<const TnxSubEngineKind*>> gKinds;

TnxEngineRegistry<TnxStreamEngineFactory>& StreamRegistryRaw() {
  static TnxEngineRegistry<TnxStreamEngineFactory> r;
  return r;
}

TnxEngineRegistry<TnxAutoIncEngineFactory>& AutoIncRegistryRaw() {
  static TnxEngineRegistry<TnxAutoIncEngineFactory> r;
  return r;
}

void RegisterStandardSubEngines();
std::once_flag gStandardSubEnginesOnce;
void EnsureStandard() { std::call_once(gStandardSubEnginesOnce, [] { RegisterStandardSubEngines(); }); }

[[noreturn]] void RaiseUnknownStream(const std::string& aName) {
  throw EnxStreamEngineException(DBIERR_NX_SUBENGINENOTSUPPORTED, "Unknown stream engine: \"" + aName + "\"");
}

[[noreturn]] void RaiseUnknownAutoInc(const std::string& aName) {
  throw EnxBaseAutoIncEngineException(DBIERR_NX_SUBENGINENOTSUPPORTED, "Unknown autoinc engine: \"" + aName + "\"");
}

}  // namespace

// ---- Base and kinds ----------------------------------------------------------------------------------

TnxBaseSubEngine::TnxBaseSubEngine(TnxDictionaryItem* aDescriptor, std::uint32_t aTableVersion)
    : bseID(aDescriptor ? aDescriptor->ID() : 0), bseTableVersion(aTableVersion) {}

void nxAddSubEngineClass(const TnxSubEngineKind& aKind) {
  std::lock_guard<std::mutex> g(gKindLock);
  if (!gKinds) gKinds = std::make_unique<std::vector<const TnxSubEngineKind*>>();
  gKinds->push_back(&aKind);
}

void nxRemoveSubEngineClass(const TnxSubEngineKind& aKind) {
  std::lock_guard<std::mutex> g(gKindLock);
  if (!gKinds) return;
  for (std::size_t i = gKinds->size(); i-- > 0;)
    if ((*gKinds)[i] == &aKind) gKinds->erase(gKinds->begin() + static_cast<std::ptrdiff_t>(i));
  if (gKinds->empty()) gKinds.reset();
}

std::vector<const TnxSubEngineKind*> nxSubEngineKinds() {
  EnsureStandard();
  std::lock_guard<std::mutex> g(gKindLock);
  return gKinds ? *gKinds : std::vector<const TnxSubEngineKind*>();
}

void TnxBaseSubEngine::CheckValidAll(TnxBaseTableDescriptor* aDictionary) {
  if (!aDictionary) return;
  for (const TnxSubEngineKind* k : nxSubEngineKinds())
    if (k->CheckValidDictionary) k->CheckValidDictionary(aDictionary);
  if (TnxTablesDescriptor* t = aDictionary->TablesDescriptor())
    for (std::int32_t i = 0; i < t->TableCount(); ++i) CheckValidAll(t->TableDescriptor(i));
}

void nxRegisterStandardSubEngines() { EnsureStandard(); }

namespace {
void RegisterStandardSubEngines() {
  nxAddSubEngineClass(TnxBaseStreamEngine::Kind());
  nxAddSubEngineClass(TnxBaseAutoIncEngine::Kind());
  try {
    TnxBaseStreamEngine::RegisterEngine(TnxSimpleStreamEngine::StaticClass(), TnxSimpleStreamEngine::Factory(),
                                        "nx1xDefault");
  } catch (const std::exception&) {
    // Another unit serves the name already.
  }
  try {
    TnxBaseAutoIncEngine::RegisterEngine(TnxSimpleAutoIncEngine::StaticClass(), TnxSimpleAutoIncEngine::Factory(),
                                         "nx1xDefault");
  } catch (const std::exception&) {
  }
}
}  // namespace

// ---- Stream engines ---------------------------------------------------------------------------------

TnxBaseStreamEngine::TnxBaseStreamEngine(TnxBaseStreamDescriptor* aDescriptor, TnxBlockAccess* aDataFile)
    : TnxBaseSubEngine(aDescriptor, aDataFile && aDataFile->File() ? aDataFile->File()->Version() : 0),
      bseDataFile(aDataFile) {}

const TnxSubEngineKind& TnxBaseStreamEngine::Kind() {
  static const TnxSubEngineKind k{"TnxBaseStreamEngine", "stream", &TnxBaseStreamEngine::CheckValidDictionary};
  return k;
}

TnxEngineRegistry<TnxStreamEngineFactory>& TnxBaseStreamEngine::Registry() {
  EnsureStandard();
  return StreamRegistryRaw();
}

void TnxBaseStreamEngine::RegisterEngine(const TnxClass& aClass, const TnxStreamEngineFactory& aFactory,
                                         const std::string& aName) {
  StreamRegistryRaw().Register(aClass, aFactory, aName);
}

void TnxBaseStreamEngine::UnregisterEngine(const TnxClass& aClass) { StreamRegistryRaw().Unregister(aClass); }

bool TnxBaseStreamEngine::FindSubEngineClass(const std::string& aName, const TnxClass*& aClass,
                                             TnxStreamEngineFactory& aFactory) {
  return Registry().Find(aName, aClass, aFactory);
}

void TnxBaseStreamEngine::Initialize(TnxBaseStreamDescriptor* aDescriptor) {
  bseID = aDescriptor ? aDescriptor->ID() : 0;
}

std::unique_ptr<TnxBaseStreamEngine> TnxBaseStreamEngine::CreateEngine(TnxDataDictionary* aDictionary,
                                                                       TnxBlockAccess* aDataFile,
                                                                       TnxBaseTransaction* aTrans) {
  return CreateEngine(aDictionary ? aDictionary->StreamDescriptor() : nullptr, aDataFile, aTrans);
}

std::unique_ptr<TnxBaseStreamEngine> TnxBaseStreamEngine::CreateEngine(TnxBaseStreamDescriptor* aDescriptor,
                                                                       TnxBlockAccess* aDataFile,
                                                                       TnxBaseTransaction* aTrans) {
  // The file's header names the engine its streams were written with.
  std::string name = aDataFile->File()->StreamEngineName();
  const TnxClass* cls = nullptr;
  TnxStreamEngineFactory f{};
  if (!FindSubEngineClass(name, cls, f) || !f.Create) RaiseUnknownStream(name);
  return f.Create(aDescriptor, aDataFile, aTrans);
}

void TnxBaseStreamEngine::CheckValidFromDescriptor(TnxBaseStreamDescriptor* aDescriptor) {
  if (!aDescriptor) return;
  const TnxClass* cls = nullptr;
  TnxStreamEngineFactory f{};
  if (!FindSubEngineClass(aDescriptor->StreamEngine(), cls, f)) RaiseUnknownStream(aDescriptor->StreamEngine());
  if (f.CheckValidDescriptor) f.CheckValidDescriptor(aDescriptor);
}

void TnxBaseStreamEngine::CheckValidDictionary(TnxBaseTableDescriptor* aTable) {
  if (auto* d = dynamic_cast<TnxDataDictionary*>(aTable)) CheckValidFromDescriptor(d->StreamDescriptor());
}

// ---- Auto-increment engines ------------------------------------------------------------------------

TnxBaseAutoIncEngine::TnxBaseAutoIncEngine(TnxBaseAutoIncDescriptor* aDescriptor, TnxBlockAccess* aDataFile,
                                           std::uint32_t aTableVersion)
    : TnxBaseSubEngine(aDescriptor, aTableVersion), baieDataFile(aDataFile) {}

const TnxSubEngineKind& TnxBaseAutoIncEngine::Kind() {
  static const TnxSubEngineKind k{"TnxBaseAutoIncEngine", "autoinc", &TnxBaseAutoIncEngine::CheckValidDictionary};
  return k;
}

TnxEngineRegistry<TnxAutoIncEngineFactory>& TnxBaseAutoIncEngine::Registry() {
  EnsureStandard();
  return AutoIncRegistryRaw();
}

void TnxBaseAutoIncEngine::RegisterEngine(const TnxClass& aClass, const TnxAutoIncEngineFactory& aFactory,
                                          const std::string& aName) {
  AutoIncRegistryRaw().Register(aClass, aFactory, aName);
}

void TnxBaseAutoIncEngine::UnregisterEngine(const TnxClass& aClass) { AutoIncRegistryRaw().Unregister(aClass); }

bool TnxBaseAutoIncEngine::FindSubEngineClass(const std::string& aName, const TnxClass*& aClass,
                                              TnxAutoIncEngineFactory& aFactory) {
  return Registry().Find(aName, aClass, aFactory);
}

std::unique_ptr<TnxBaseAutoIncEngine> TnxBaseAutoIncEngine::CreateEngine(TnxBaseTableDescriptor* aTable,
                                                                         const TnxBlockAccessList& aFiles,
                                                                         TnxBaseTransaction* aTrans) {
  return CreateEngine(aTable ? aTable->AutoIncDescriptor() : nullptr, aFiles, aTrans);
}

std::unique_ptr<TnxBaseAutoIncEngine> TnxBaseAutoIncEngine::CreateEngine(TnxBaseAutoIncDescriptor* aDescriptor,
                                                                         const TnxBlockAccessList& aFiles,
                                                                         TnxBaseTransaction* aTrans) {
  if (!aDescriptor) return nullptr;
  const TnxClass* cls = nullptr;
  TnxAutoIncEngineFactory f{};
  if (!FindSubEngineClass(aDescriptor->AutoIncEngine(), cls, f) || !f.Create)
    RaiseUnknownAutoInc(aDescriptor->AutoIncEngine());
  std::int32_t n = aDescriptor->FileNumber();
  if (n < 0 || static_cast<std::size_t>(n) >= aFiles.size() || aFiles.empty())
    throw EnxBaseAutoIncEngineException(DBIERR_INVALIDPARAM, std::string("The table has no file %d"), TVarRecs{n});
  std::uint32_t version = aFiles[0]->File() ? aFiles[0]->File()->Version() : 0;
  return f.Create(aDescriptor, aFiles[static_cast<std::size_t>(n)], version, aTrans);
}

void TnxBaseAutoIncEngine::CheckValidFromDescriptor(TnxBaseAutoIncDescriptor* aDescriptor) {
  if (!aDescriptor) return;
  const TnxClass* cls = nullptr;
  TnxAutoIncEngineFactory f{};
  if (!FindSubEngineClass(aDescriptor->AutoIncEngine(), cls, f)) RaiseUnknownAutoInc(aDescriptor->AutoIncEngine());
  if (f.CheckValidDescriptor) f.CheckValidDescriptor(aDescriptor);
}

void TnxBaseAutoIncEngine::CheckValidDictionary(TnxBaseTableDescriptor* aTable) {
  CheckValidFromDescriptor(aTable->AutoIncDescriptor());
}

}  // namespace korvi
