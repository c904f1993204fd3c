#include "engine/storage/nxsrSortEngineBase.h"

#include <atomic>

#include "engine/base/nxsdCustomDescriptors.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"

namespace korvi {

namespace {
std::atomic<TnxSortEngineClass> gSortEngineClass{nullptr};
}

TnxBaseSortEngine::TnxBaseSortEngine(TnxStorageServerDatabase* aDB, TnxDataDictionary* aDict, TnxIndexDescriptor* aIndexDesc)
    : bsDB(aDB) {
  if (!aDict || !aIndexDesc || !aIndexDesc->KeyDescriptor()) throw EnxBaseSortEngineException(DBIERR_INVALIDPARAM);
  bsDict = std::make_unique<TnxDataDictionary>();
  bsDict->Assign(aDict);
  // The run tables carry the fields only: the custom descriptors (full-text indices, which also
  // refuse to lose the index that locates their records) go before the indices do.
  if (TnxCustomDescsDescriptor* custom = bsDict->CustomDescsDescriptor()) custom->Clear();
  bsDict->RemoveIndicesDescriptor();
  bsDictNoIdx = std::make_unique<TnxDataDictionary>();
  bsDictNoIdx->Assign(bsDict.get());
  bsDict->EnsureIndicesDescriptor()->AddIndex(aIndexDesc);
  bsRecLen = static_cast<std::uint32_t>(aDict->FieldsDescriptor()->RecordLength());
  bsRecLenBuf = (bsRecLen + 15) & ~std::uint32_t(15);
  bsKeyEngine = TnxBaseKeyEngine::CreateFor(bsDict->IndicesDescriptor()->IndexDescriptor(0)->KeyDescriptor());
}

TnxBaseSortEngine::~TnxBaseSortEngine() {
  // The key engine refers to the dictionary's key descriptor: it goes first.
  bsKeyEngine.reset();
  bsDictNoIdx.reset();
  bsDict.reset();
}

TnxSortEngineClass nxSortEngineClass() { return gSortEngineClass.load(); }

void nxSetSortEngineClass(TnxSortEngineClass aClass) { gSortEngineClass.store(aClass); }

std::unique_ptr<TnxBaseSortEngine> nxCreateSortEngine(TnxStorageServerDatabase* aDB, TnxDataDictionary* aDict,
                                                      TnxIndexDescriptor* aIndexDesc) {
  TnxSortEngineClass cls = nxSortEngineClass();
  if (!cls) throw EnxBaseSortEngineException(DBIERR_NOTSUPPORTED);
  return cls(aDB, aDict, aIndexDesc);
}

}  // namespace korvi
