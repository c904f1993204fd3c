#include "engine/storage/nxsrRecordEngineBase.h"

namespace korvi {

TnxBaseRecordEngine::TnxBaseRecordEngine(TnxBlockAccess* aDataFile, std::uint16_t aRecordLength,
                                         std::uint32_t aTableVersion)
    : TnxBaseSubEngine(nullptr, aTableVersion), breDataFile(aDataFile), breRecordLength(aRecordLength),
      TempRecBuf(aRecordLength) {
  bseID = aDataFile ? aDataFile->ID() : 0;
}

}  // namespace korvi
