#pragma once
// Sort engines: records of a table are put one by one and handed back in the order of one index,
// without that index being built. The table cursor rewrites a table in a new physical order with
// one: it puts every record, then the record engine replaces each record in place with the next
// one the sort engine gives.
//
// Calling order: construction, any number of Put, then Get, Iterate and IterateSameKey in any
// mix; the first of these ends the putting phase. The key engine of the sort index is the only
// comparer: records whose keys are equal are equal for the sort, and their order among each
// other is not defined.

#include <cstdint>
#include <memory>

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdKeyEngine.h"
#include "engine/storage/nxsrCursorBase.h"
#include "engine/storage/nxsrRecordEngineBase.h"
#include "engine/storage/nxsrTypes.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseSortEngineException, EnxServerException)

class TnxBaseSortEngine : public TnxObject {
  KORVI_NX_CLASS(TnxBaseSortEngine, TnxObject)
public:
  // aDB: where the engine's temporary run tables are made (not owned); aDict: the table's
  // dictionary; aIndexDesc: the index whose order the records come back in. Both are copied.
  TnxBaseSortEngine(TnxStorageServerDatabase* aDB, TnxDataDictionary* aDict, TnxIndexDescriptor* aIndexDesc);
  ~TnxBaseSortEngine() override;
  TnxBaseSortEngine(const TnxBaseSortEngine&) = delete;
  TnxBaseSortEngine& operator=(const TnxBaseSortEngine&) = delete;

  // Copies the next record in key order into aRecord: 0, 8706 ("At end of table.") when none is
  // left, or another error code.
  virtual TnxErrorCode Get(std::uint8_t* aRecord) = 0;
  // Adds a copy of the record: 0 or an error code.
  virtual TnxErrorCode Put(const std::uint8_t* aRecord) = 0;
  // Hands every remaining record in key order to aIterator (reference number 0). When aData
  // points at a buffer, each record is copied into it; when it points at nil, it is set to the
  // engine's own copy, valid until the next call (given back in the next call, it keeps this way). aKeyChanged (optional) tells whether the key differs
  // from that of the record handed out before. False when nothing was left or the iterator
  // stopped.
  virtual bool Iterate(std::uint8_t** aData, bool* aKeyChanged, const TnxRecordIterator& aIterator, void* aCookie) = 0;
  // As Iterate, but only as long as the key equals that of the first record handed out by this
  // call; the first record of another key stays for the next call.
  virtual bool IterateSameKey(std::uint8_t** aData, const TnxRecordIterator& aIterator, void* aCookie) = 0;

  TnxDataDictionary* Dict() const { return bsDict.get(); }
  TnxDataDictionary* DictNoIdx() const { return bsDictNoIdx.get(); }
  TnxBaseKeyEngine* KeyEngine() const { return bsKeyEngine.get(); }
  std::uint32_t RecLen() const { return bsRecLen; }
  std::uint32_t RecLenBuf() const { return bsRecLenBuf; }

protected:
  TnxStorageServerDatabase* bsDB;
  std::unique_ptr<TnxDataDictionary> bsDict;       // the table's layout; its only index is the sort index
  std::unique_ptr<TnxDataDictionary> bsDictNoIdx;  // the table's layout without indices: the run tables
  std::unique_ptr<TnxBaseKeyEngine> bsKeyEngine;
  std::uint32_t bsRecLen = 0;
  std::uint32_t bsRecLenBuf = 0;  // bsRecLen raised to a multiple of 16
};

// The engine-wide sort engine class: users create their sort engine through it. The merge sort
// unit fills it at start-up when it is empty and clears it at shutdown when it still holds the
// merge sort engine.
using TnxSortEngineClass = std::unique_ptr<TnxBaseSortEngine> (*)(TnxStorageServerDatabase* aDB, TnxDataDictionary* aDict,
                                                                  TnxIndexDescriptor* aIndexDesc);
TnxSortEngineClass nxSortEngineClass();
void nxSetSortEngineClass(TnxSortEngineClass aClass);
// A new engine of the registered class; raises EnxBaseSortEngineException 12289 when no class is
// registered.
std::unique_ptr<TnxBaseSortEngine> nxCreateSortEngine(TnxStorageServerDatabase* aDB, TnxDataDictionary* aDict,
                                                      TnxIndexDescriptor* aIndexDesc);

}  // namespace korvi
