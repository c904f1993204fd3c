#pragma once
// The data dictionary as the storage layer keeps it: read from and written to a table file's
// "DICT" stream, checked against the registered storage engines and the file header format, and
// read-only while it belongs to an open table.

#include <cstdint>

#include "engine/base/nxsdDataDictionary.h"
#include "engine/storage/nxsrSubEngines.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxServerDataDictException, EnxDataDictionaryException)

class TnxServerDataDict : public TnxDataDictionary {
  KORVI_NX_ITEM(TnxServerDataDict, TnxDataDictionary, new TnxServerDataDict())
public:
  TnxServerDataDict() = default;

  // The dictionary's own check, the header format's, then every storage engine kind's.
  void CheckValid(bool aForBuild) override;
  // The bytes of a block the engines may use: less the encryption engine's and the header
  // format's reserved space.
  std::uint32_t UsableBlockSize(TnxBlockSize aBlockSize) override;
  void ReadFromFile(TnxBaseStreamEngine* aStreamEngine, TnxBaseTransaction* aTrans);
  void WriteToFile(TnxBaseStreamEngine* aStreamEngine, TnxBaseTransaction* aTrans, std::int32_t aVersion);
  void ForceOffReadOnly();
  void ForceOnReadOnly();
  bool SameClassAs(const TnxDictionaryItem& aItem) const override;
};

}  // namespace korvi
