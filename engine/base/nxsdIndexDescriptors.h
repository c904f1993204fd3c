#pragma once
// The indices of a table in the data dictionary: each index with its file, key and duplicates rule,
// and the numbered lists of indices (the table's main indices with their default index, and the
// indices that other descriptors keep for themselves).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxsdDictionaryItem.h"
#include "engine/base/nxsdKeyDescriptors.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxIndexDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxBaseIndicesDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxMainIndicesDescriptorException, EnxBaseIndicesDescriptorException)

// ---- Indices ------------------------------------------------------------------------------------

class TnxIndexDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxIndexDescriptor, TnxDictionaryItem,
                new TnxIndexDescriptor(a.Parent, a.Name, a.Number, a.SubClass))
public:
  static TnxClassRegistry* GetList();
  TnxIndexDescriptor(TnxDictionaryItem* aParent, const std::string& aName, std::int32_t aFileNumber,
                     const TnxItemClass* aKeyClass);
  ~TnxIndexDescriptor() override;
  static std::unique_ptr<TnxIndexDescriptor> CreateStandalone(std::int32_t aNumber, const std::string& aName,
                                                              std::int32_t aFileNumber,
                                                              const TnxItemClass* aKeyClass,
                                                              const TnxItemClass* aClass = nullptr);
  static std::unique_ptr<TnxIndexDescriptor> CreateStandaloneFromReader(TnxReader& aReader);
  void SaveStandalone(TnxWriter& aWriter, std::uint32_t aVersion);

  const std::string& Name() const { return idName; }
  const std::string& IndexEngine() const { return idIndexEngine; }
  void SetIndexEngine(const std::string& v) { idIndexEngine = v; }
  const std::string& Desc() const { return idDesc; }
  void SetDesc(const std::string& v) { idDesc = v; }
  std::int32_t FileNumber() const { return idFileNumber; }
  void SetFileNumber(std::int32_t v) { idFileNumber = v; }
  TnxBaseKeyDescriptor* KeyDescriptor() const { return idKeyDescriptor.get(); }
  TnxIndexDups Dups() const { return idDups; }
  void SetDups(TnxIndexDups v) { idDups = v; }
  std::int32_t Number() const { return idNumber; }
  TnxFileDescriptor* IndexFile();
  bool HasKeyFilter() const { return idKeyDescriptor && idKeyDescriptor->Filter(); }

  virtual bool IsValidForTable(TnxBaseTableDescriptor* aTable);
  void FileChanged(bool aBefore, std::int32_t aOld, std::int32_t aNew) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  friend class TnxBaseIndicesDescriptor;
  friend class TnxDataDictionary;
  std::string idName;
  std::string idIndexEngine;
  std::string idDesc;
  std::int32_t idFileNumber;
  std::unique_ptr<TnxBaseKeyDescriptor> idKeyDescriptor;
  TnxIndexDups idDups = idNone;
  std::int32_t idNumber = 0;
};

class TnxBaseIndicesDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxBaseIndicesDescriptor, TnxDictionaryItem, new TnxBaseIndicesDescriptor(a.Parent, a.HeaderSection))
public:
  static TnxClassRegistry* GetList();
  TnxBaseIndicesDescriptor(TnxDictionaryItem* aParent, const std::string& aHeaderSection);
  ~TnxBaseIndicesDescriptor() override;

  const std::string& HeaderSection() const { return bidHeaderSection; }
  std::int32_t IndexCount() const { return static_cast<std::int32_t>(FIndices.size()); }
  TnxIndexDescriptor* IndexDescriptor(std::int32_t i) const { return FIndices.at(static_cast<std::size_t>(i)).get(); }
  const std::string& IndicesEngine() const { return FIndicesEngine; }
  void SetIndicesEngine(const std::string& v) { FIndicesEngine = v; }

  virtual const TnxItemClass& DefaultKeyDescriptorClass() const;
  virtual const TnxItemClass& DefaultIndexDescriptorClass() const;
  virtual TnxIndexDescriptor* AddIndex(const std::string& aName, std::int32_t aFileNumber, TnxIndexDups aDups,
                                       const std::string& aDesc, const TnxItemClass* aKeyClass = nullptr,
                                       const TnxItemClass* aIndexClass = nullptr);
  TnxIndexDescriptor* AddIndex(const std::string& aName, std::int32_t aFileNumber, bool aDups,
                               const std::string& aDesc, const TnxItemClass* aKeyClass = nullptr,
                               const TnxItemClass* aIndexClass = nullptr);
  TnxIndexDescriptor* AddIndex(TnxIndexDescriptor* aIndexDescriptor);
  TnxIndexDescriptor* InsertIndexAt(std::int32_t aPos, const std::string& aName, std::int32_t aFileNumber,
                                    TnxIndexDups aDups, const std::string& aDesc,
                                    const TnxItemClass* aKeyClass = nullptr, const TnxItemClass* aIndexClass = nullptr);
  TnxIndexDescriptor* InsertIndexAt(std::int32_t aPos, const std::string& aName, std::int32_t aFileNumber, bool aDups,
                                    const std::string& aDesc, const TnxItemClass* aKeyClass = nullptr,
                                    const TnxItemClass* aIndexClass = nullptr);
  void MoveIndex(std::int32_t aFrom, std::int32_t aTo);
  void RemoveIndex(std::int32_t aNumber);
  void RemoveIndex(const std::string& aName);
  virtual void Clear(bool aNotify);
  std::int32_t GetIndexFromName(const std::string& aName) const;
  TnxIndexDescriptor* GetDescriptorFromName(const std::string& aName) const;
  void AddIndexChangeNotify(TnxDictionaryItem* aItem) { bidIndexChangeNotifies.Add(aItem); }
  void RemoveIndexChangeNotify(TnxDictionaryItem* aItem) { bidIndexChangeNotifies.Remove(aItem); }
  virtual void NotifyIndexChange(bool aBefore, std::int32_t aOld, std::int32_t aNew);

  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

protected:
  friend class TnxDataDictionary;
  void Renumber(std::size_t aFrom);
  std::string bidHeaderSection;
  TnxChangeNotifyList bidIndexChangeNotifies;
  std::vector<std::unique_ptr<TnxIndexDescriptor>> FIndices;
  std::string FIndicesEngine;
};

class TnxMainIndicesDescriptor : public TnxBaseIndicesDescriptor {
  KORVI_NX_ITEM(TnxMainIndicesDescriptor, TnxBaseIndicesDescriptor,
                new TnxMainIndicesDescriptor(a.Parent, a.HeaderSection))
public:
  static TnxClassRegistry* GetList();
  TnxMainIndicesDescriptor(TnxDictionaryItem* aParent, const std::string& aHeaderSection);

  std::int32_t DefaultIndex() const { return midDefaultIndex; }
  void SetDefaultIndex(std::int32_t aValue);
  void NotifyIndexChange(bool aBefore, std::int32_t aOld, std::int32_t aNew) override;
  void Clear(bool aNotify) override;
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  std::int32_t midDefaultIndex = -1;
};

}  // namespace korvi
