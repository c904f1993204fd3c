#include "engine/storage/nxsrRecordEngineBase.h"

#include <mutex>

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdFileDescriptors.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/base/nxsdTableDescriptors.h"
#include "engine/storage/nxseStaticRecordEngine.h"
#include "engine/storage/nxseVariableRecordEngine.h"

namespace korvi {

void TnxBaseRecordEngine::AddRecords(TnxBaseTransaction* aTrans, const std::uint8_t* aRecords, std::size_t aStride,
                                     std::size_t aCount, std::int64_t* aRefNrs) {
  for (std::size_t i = 0; i < aCount; ++i) {
    std::int64_t ref = 0;
    AddRecord(aTrans, ref, aRecords + i * aStride);
    if (aRefNrs) aRefNrs[i] = ref;
  }
}

TnxErrorCode TnxBaseRecordEngine::DeleteRecordRun(TnxBaseTransaction* aTrans, const std::int64_t* aRefNrs,
                                                   std::size_t aCount, const TnxDeleteRunCheck& aCheck) {
  TempRecBuf.resize(breRecordLength);
  for (std::size_t i = 0; i < aCount; ++i) {
    bool there = true;
    try {
      ReadRecord(aTrans, aRefNrs[i], TempRecBuf.data());
    } catch (const EnxBaseException& e) {
      if (e.ErrorCode() != DBIERR_RECDELETED) throw;
      there = false;
    }
    if (const TnxErrorCode r = aCheck(aRefNrs[i], there ? TempRecBuf.data() : nullptr); r != 0) return r;
    if (there) DeleteRecord(aTrans, aRefNrs[i]);
  }
  return 0;
}

namespace {

TnxEngineRegistry<TnxRecordEngineFactory>& RecordRegistryRaw() {
  static TnxEngineRegistry<TnxRecordEngineFactory> r;
  return r;
}

std::once_flag gRecordOnce;

[[noreturn]] void RaiseUnknownRecord(const std::string& aName) {
  throw EnxBaseRecordEngineException(DBIERR_NX_SUBENGINENOTSUPPORTED, "Unknown Record engine: \"" + aName + "\"");
}

void RegisterRecordEngines() {
  std::call_once(gRecordOnce, [] {
    nxRegisterStandardSubEngines();
    nxAddSubEngineClass(TnxBaseRecordEngine::Kind());
    for (const char* name : {"nx1xDefault", "Static"}) {
      try {
        TnxBaseRecordEngine::RegisterEngine(TnxStaticRecordEngine::StaticClass(), TnxStaticRecordEngine::Factory(),
                                            name);
      } catch (const std::exception&) {
        // Another unit serves the name already.
      }
    }
    try {
      TnxBaseRecordEngine::RegisterEngine(TnxVariableRecordEngine::StaticClass(), TnxVariableRecordEngine::Factory(),
                                          "Variable");
    } catch (const std::exception&) {
    }
  });
}

// Unit start-up: the kind joins the kind list and the engines the registry.
struct TRecordStartup {
  TRecordStartup() { RegisterRecordEngines(); }
} gRecordStartup;

}  // namespace

TnxBaseRecordEngine::TnxBaseRecordEngine(TnxBlockAccess* aDataFile, std::uint16_t aRecordLength,
                                         std::uint32_t aTableVersion)
    : TnxBaseSubEngine(nullptr, aTableVersion), breDataFile(aDataFile), breRecordLength(aRecordLength),
      TempRecBuf(aRecordLength) {
  bseID = aDataFile ? aDataFile->ID() : 0;
}

TnxBaseRecordEngine::TnxBaseRecordEngine(TnxBaseRecordDescriptor* aDescriptor, TnxBlockAccess* aDataFile,
                                         std::uint16_t aRecordLength, std::uint32_t aTableVersion)
    : TnxBaseSubEngine(aDescriptor, aTableVersion), breDataFile(aDataFile), breRecordLength(aRecordLength),
      TempRecBuf(aRecordLength) {}

const TnxSubEngineKind& TnxBaseRecordEngine::Kind() {
  static const TnxSubEngineKind k{"TnxBaseRecordEngine", "Record", &TnxBaseRecordEngine::CheckValidDictionary};
  return k;
}

TnxEngineRegistry<TnxRecordEngineFactory>& TnxBaseRecordEngine::Registry() {
  RegisterRecordEngines();
  return RecordRegistryRaw();
}

void TnxBaseRecordEngine::RegisterEngine(const TnxClass& aClass, const TnxRecordEngineFactory& aFactory,
                                         const std::string& aName) {
  RecordRegistryRaw().Register(aClass, aFactory, aName);
}

void TnxBaseRecordEngine::UnregisterEngine(const TnxClass& aClass) { RecordRegistryRaw().Unregister(aClass); }

bool TnxBaseRecordEngine::FindSubEngineClass(const std::string& aName, const TnxClass*& aClass,
                                             TnxRecordEngineFactory& aFactory) {
  return Registry().Find(aName, aClass, aFactory);
}

std::uint16_t TnxBaseRecordEngine::RecordLengthOf(TnxBaseRecordDescriptor* aDescriptor) {
  if (!aDescriptor) return 0;
  TnxFieldsDescriptor* fields = aDescriptor->Related<TnxFieldsDescriptor>();
  if (!fields)
    if (auto* table = aDescriptor->FindParent<TnxBaseTableDescriptor>()) fields = table->FieldsDescriptor();
  if (!fields) return 0;
  std::int32_t l = fields->RecordLength();
  if (l < 0 || l > 0xFFFF) throw EnxBaseRecordEngineException(DBIERR_NX_RECTOOBIG);
  return static_cast<std::uint16_t>(l);
}

std::unique_ptr<TnxBaseRecordEngine> TnxBaseRecordEngine::CreateEngine(TnxBaseTableDescriptor* aTable,
                                                                       const TnxBlockAccessList& aFiles,
                                                                       TnxBaseTransaction* aTrans) {
  return CreateEngine(aTable ? aTable->RecordDescriptor() : nullptr, aFiles, aTrans);
}

std::unique_ptr<TnxBaseRecordEngine> TnxBaseRecordEngine::CreateEngine(TnxBaseRecordDescriptor* aDescriptor,
                                                                       const TnxBlockAccessList& aFiles,
                                                                       TnxBaseTransaction* aTrans) {
  if (!aDescriptor) return nullptr;
  const TnxClass* cls = nullptr;
  TnxRecordEngineFactory f{};
  if (!FindSubEngineClass(aDescriptor->RecordEngine(), cls, f) || !f.Create)
    RaiseUnknownRecord(aDescriptor->RecordEngine());
  std::int32_t n = aDescriptor->FileNumber();
  if (aFiles.empty() || n < 0 || static_cast<std::size_t>(n) >= aFiles.size() || !aFiles[static_cast<std::size_t>(n)])
    throw EnxBaseRecordEngineException(DBIERR_INVALIDPARAM, std::string("The table has no file %d"), TVarRecs{n});
  std::uint32_t version = aFiles[0] && aFiles[0]->File() ? aFiles[0]->File()->Version() : 0;
  return f.Create(aDescriptor, aFiles[static_cast<std::size_t>(n)], RecordLengthOf(aDescriptor), version, aTrans);
}

void TnxBaseRecordEngine::CheckValidDictionary(TnxBaseTableDescriptor* aTable) {
  if (!aTable || !aTable->RecordDescriptor()) return;
  const TnxClass* cls = nullptr;
  TnxRecordEngineFactory f{};
  const std::string& name = aTable->RecordDescriptor()->RecordEngine();
  if (!FindSubEngineClass(name, cls, f)) RaiseUnknownRecord(name);
  if (f.CheckValidDescriptor) f.CheckValidDescriptor(aTable);
}

void TnxBaseRecordEngine::EnsureBlockSize(TnxBaseTableDescriptor* aTable, std::uint32_t aNeeded,
                                          const std::function<void()>& aRaiseTooBig) {
  TnxDataDictionary* dict = dynamic_cast<TnxDataDictionary*>(aTable);
  if (!dict && aTable) dict = aTable->Dictionary();
  TnxBlockSize found = nxbs4k;
  bool ok = false;
  for (TnxBlockSize s : {nxbs4k, nxbs8k, nxbs16k, nxbs32k, nxbs64k}) {
    std::uint32_t usable = dict ? dict->UsableBlockSize(s) : nxBlockSizeBytes(s);
    if (usable >= aNeeded) {
      found = s;
      ok = true;
      break;
    }
  }
  if (!ok) aRaiseTooBig();
  if (!dict || !dict->FilesDescriptor() || !aTable->RecordDescriptor()) return;
  std::int32_t n = aTable->RecordDescriptor()->FileNumber();
  if (n < 0 || n >= dict->FilesDescriptor()->FileCount()) return;
  TnxFileDescriptor* fd = dict->FilesDescriptor()->FileDescriptor(n);
  if (nxBlockSizeBytes(fd->BlockSize()) < nxBlockSizeBytes(found)) fd->SetBlockSize(found);
}

}  // namespace korvi
