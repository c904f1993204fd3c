#include "engine/storage/nxsrTemporaryStorageBase.h"

#include <atomic>

#include "engine/base/nxllUtils.h"
#include "engine/storage/nxseTemporaryStorageChunked.h"

namespace korvi {

std::uint32_t nxBlockSizeAllBytes(TnxBlockSizeAll aSize) {
  switch (aSize) {
    case nxbs4k: return 4096;
    case nxbs8k: return 8192;
    case nxbs16k: return 16384;
    case nxbs32k: return 32768;
    case nxbs64k: return 65536;
    case nxbs4M: return 4194304;
  }
  throw EnxBaseTempStorageException(DBIERR_INVALIDPARAM, std::string("Invalid block size code"));
}

void TnxBaseTempStorage::GetStatsCaptions(TStringList& aList) {
  aList.Add("Temporary Storage Total Size");
  aList.Add("Temporary Storage Used Size");
}

void TnxBaseTempStorage::GetStatsValues(TStringList& aList) {
  aList.Add(nxFormatCount(Size() / 1024) + " kbyte");
  aList.Add(nxFormatCount(InUse() / 1024) + " kbyte");
}

void TnxBaseTempStorage::GetStatsValuesStatic(TStringList& aList) {
  aList.Add("0 kbyte");
  aList.Add("0 kbyte");
}

namespace {
[[noreturn]] void NotSupported(const char* aOperation) {
  throw EnxServerException(DBIERR_NOTSUPPORTED, std::string("%s is not supported by %s"),
                           TVarRecs{aOperation, "TnxNullTempStorage"});
}
}  // namespace

void TnxNullTempStorage::ReadBlock(TnxBlockTmpNum, TnxBlockSizeAll, void*) { NotSupported("ReadBlock"); }
void TnxNullTempStorage::PeekBlock(TnxBlockTmpNum, TnxBlockSizeAll, void*) { NotSupported("PeekBlock"); }
void TnxNullTempStorage::ReleaseBlock(TnxBlockTmpNum, TnxBlockSizeAll) { NotSupported("ReleaseBlock"); }
TnxBlockTmpNum TnxNullTempStorage::WriteBlock(const void*, TnxBlockSizeAll) { NotSupported("WriteBlock"); }

namespace {
std::atomic<const TnxTempStorageClass*> gRegisteredClass{nullptr};
std::atomic<bool> gDefaultRegistered{false};

std::unique_ptr<TnxBaseTempStorage> CreateNull(const std::string& aDir) {
  return std::make_unique<TnxNullTempStorage>(aDir);
}
}  // namespace

const TnxTempStorageClass& nxNullTempStorageClass() {
  static const TnxTempStorageClass c{"TnxNullTempStorage", &CreateNull, &TnxBaseTempStorage::GetStatsCaptions,
                                     &TnxBaseTempStorage::GetStatsValuesStatic};
  return c;
}

const TnxTempStorageClass* nxRegisteredTempStorageClass() {
  // The chunked storage registers itself once, and only when nothing else has registered.
  if (!gDefaultRegistered.exchange(true)) {
    const TnxTempStorageClass* expected = nullptr;
    gRegisteredClass.compare_exchange_strong(expected, &TnxChunkedTempStorage::Class());
  }
  return gRegisteredClass.load();
}

void nxSetRegisteredTempStorageClass(const TnxTempStorageClass* aClass) {
  gDefaultRegistered = true;
  gRegisteredClass = aClass;
}

}  // namespace korvi
