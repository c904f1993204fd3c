#pragma once
// The files of a table in the data dictionary: each with its extension, block size and growth, and
// the numbered list of them that the index, record, BLOB and auto-increment descriptors refer to.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxsdDictionaryItem.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxFileDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxFilesDescriptorException, EnxDictionaryItemException)

// ---- Files --------------------------------------------------------------------------------------

class TnxFileDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxFileDescriptor, TnxDictionaryItem, new TnxFileDescriptor(a.Parent, a.Name))
public:
  static TnxClassRegistry* GetList();
  TnxFileDescriptor(TnxDictionaryItem* aParent, const std::string& aExtension);

  const std::string& Extension() const { return fdExtension; }
  const std::string& Desc() const { return fdDesc; }
  void SetDesc(const std::string& v) { fdDesc = v; }
  TnxBlockSize BlockSize() const { return fdBlockSize; }
  void SetBlockSize(TnxBlockSize aValue);
  std::uint32_t BlockSizeBytes() const { return nxBlockSizeBytes(fdBlockSize); }
  void SetBlockSizeBytes(std::uint32_t aValue);
  std::uint32_t UsableBlockSize();
  std::int32_t InitialSize() const { return fdInitialSize; }
  void SetInitialSize(std::int32_t v) { fdInitialSize = v; }
  std::int32_t GrowSize() const { return fdGrowSize; }
  void SetGrowSize(std::int32_t v) { fdGrowSize = v; }
  std::int32_t Number() const { return fdNumber; }

  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  friend class TnxFilesDescriptor;
  friend class TnxDataDictionary;
  std::string fdExtension;
  std::string fdDesc;
  TnxBlockSize fdBlockSize = nxbs4k;
  std::int32_t fdInitialSize = 4;
  std::int32_t fdGrowSize = 1;
  std::int32_t fdNumber = 0;
};

class TnxFilesDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxFilesDescriptor, TnxDictionaryItem, new TnxFilesDescriptor(a.Parent))
public:
  static TnxClassRegistry* GetList();
  explicit TnxFilesDescriptor(TnxDictionaryItem* aParent);
  ~TnxFilesDescriptor() override;

  std::int32_t FileCount() const { return static_cast<std::int32_t>(FFiles.size()); }
  TnxFileDescriptor* FileDescriptor(std::int32_t i) const { return FFiles.at(static_cast<std::size_t>(i)).get(); }

  TnxFileDescriptor* AddFile(const std::string& aExtension, TnxBlockSize aBlockSize, const std::string& aDesc,
                             const TnxItemClass* aClass = nullptr);
  TnxFileDescriptor* InsertFileAt(std::int32_t aInx, const std::string& aExtension, TnxBlockSize aBlockSize,
                                  const std::string& aDesc, const TnxItemClass* aClass = nullptr);
  void MoveFile(std::int32_t aFrom, std::int32_t aTo);
  void RemoveFile(std::int32_t aInx);
  void RenameFile(std::int32_t aInx, const std::string& aNewExtension);
  void RenameFile(const std::string& aOldExtension, const std::string& aNewExtension);
  std::int32_t GetFileFromExt(const std::string& aFileExt) const;
  virtual void Clear(bool aNotify);

  void AddFileChangeNotify(TnxDictionaryItem* aItem) { fidFileChangeNotifies.Add(aItem); }
  void RemoveFileChangeNotify(TnxDictionaryItem* aItem) { fidFileChangeNotifies.Remove(aItem); }
  void fidFileChangeNotification(bool aBefore, std::int32_t aOld, std::int32_t aNew);

  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  friend class TnxDataDictionary;
  void CheckExtension(const std::string& aExtension, bool aFirst) const;
  void Renumber(std::size_t aFrom);
  TnxChangeNotifyList fidFileChangeNotifies;
  std::vector<std::unique_ptr<TnxFileDescriptor>> FFiles;
};

}  // namespace korvi
