#pragma once
// Temporary storage: where the block cache puts images it pushes out of memory. A stored image
// is named by the number the storage hands out together with its size code. The empty storage
// stands in when none is configured and takes nothing.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/nxsdDictionaryTypes.h"
#include "engine/storage/nxsrTypes.h"
#include "rtl/StringList.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseTempStorageException, EnxServerException)

using TnxBlockTmpNum = std::uint32_t;
constexpr TnxBlockTmpNum nxNoTempNum = 0xFFFFFFFFu;

// Bytes of a block size code, 4 MiB scratch blocks included.
std::uint32_t nxBlockSizeAllBytes(TnxBlockSizeAll aSize);

class TnxBaseTempStorage : public TnxObject {
  KORVI_NX_CLASS(TnxBaseTempStorage, TnxObject)
public:
  TnxBaseTempStorage() = default;
  TnxBaseTempStorage(const TnxBaseTempStorage&) = delete;
  TnxBaseTempStorage& operator=(const TnxBaseTempStorage&) = delete;

  // Bytes the storage can hold / holds now.
  virtual std::int64_t GetSize() = 0;
  virtual std::int64_t FetchInUse() = 0;
  std::int64_t Size() { return GetSize(); }
  std::int64_t InUse() { return FetchInUse(); }

  virtual bool HasSpaceFor(TnxBlockSizeAll aBlockSize) = 0;
  // Copies the block into aBlock and frees its number.
  virtual void ReadBlock(TnxBlockTmpNum aBlockNum, TnxBlockSizeAll aBlockSize, void* aBlock) = 0;
  // Copies the block into aBlock; the number stays in use.
  virtual void PeekBlock(TnxBlockTmpNum aBlockNum, TnxBlockSizeAll aBlockSize, void* aBlock) = 0;
  virtual void ReleaseBlock(TnxBlockTmpNum aBlockNum, TnxBlockSizeAll aBlockSize) = 0;
  virtual TnxBlockTmpNum WriteBlock(const void* aBlock, TnxBlockSizeAll aBlockSize) = 0;

  // "Temporary Storage Total Size" and "Temporary Storage Used Size".
  static void GetStatsCaptions(TStringList& aList);
  virtual void GetStatsValues(TStringList& aList);
  static void GetStatsValuesStatic(TStringList& aList);
};

// No temporary storage: holds nothing, refuses every block operation with 12289.
class TnxNullTempStorage : public TnxBaseTempStorage {
  KORVI_NX_CLASS(TnxNullTempStorage, TnxBaseTempStorage)
public:
  TnxNullTempStorage() = default;
  explicit TnxNullTempStorage(const std::string&) {}
  std::int64_t GetSize() override { return 0; }
  std::int64_t FetchInUse() override { return 0; }
  bool HasSpaceFor(TnxBlockSizeAll) override { return false; }
  void ReadBlock(TnxBlockTmpNum, TnxBlockSizeAll, void*) override;
  void PeekBlock(TnxBlockTmpNum, TnxBlockSizeAll, void*) override;
  void ReleaseBlock(TnxBlockTmpNum, TnxBlockSizeAll) override;
  TnxBlockTmpNum WriteBlock(const void*, TnxBlockSizeAll) override;
};

// A temporary storage class as the engine registers it: how to make one for a folder and its
// statistics rows without an instance.
struct TnxTempStorageClass {
  const char* Name;
  std::unique_ptr<TnxBaseTempStorage> (*Create)(const std::string& aDir);
  void (*GetStatsCaptions)(TStringList& aList);
  void (*GetStatsValuesStatic)(TStringList& aList);
};

// The engine-wide registered class; empty until a storage unit registers. The chunked storage
// registers itself the first time the engine asks.
const TnxTempStorageClass* nxRegisteredTempStorageClass();
void nxSetRegisteredTempStorageClass(const TnxTempStorageClass* aClass);
// The class of the empty storage (statistics when none is registered).
const TnxTempStorageClass& nxNullTempStorageClass();

}  // namespace korvi
