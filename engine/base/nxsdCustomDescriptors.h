#pragma once
// The custom descriptors of a table in the data dictionary: the base of the descriptors that
// other units add to a table by name (audit log, referential integrity, full text...) and the
// list of them that the table owns.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxsdDictionaryItem.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseCustomDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxCustomDescsDescriptorException, EnxDictionaryItemException)

// ---- Custom descriptors ------------------------------------------------------------------------

class TnxBaseCustomDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxBaseCustomDescriptor, TnxDictionaryItem, new TnxBaseCustomDescriptor(a.Parent, a.Name))
public:
  static TnxClassRegistry* GetList();
  TnxBaseCustomDescriptor(TnxDictionaryItem* aParent, const std::string& aName);
  const std::string& Name() const { return bcdName; }
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  std::string bcdName;
};

class TnxCustomDescsDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxCustomDescsDescriptor, TnxDictionaryItem, new TnxCustomDescsDescriptor(a.Parent))
public:
  static TnxClassRegistry* GetList();
  explicit TnxCustomDescsDescriptor(TnxDictionaryItem* aParent) : TnxDictionaryItem(aParent) {}
  ~TnxCustomDescsDescriptor() override;

  std::int32_t CustomCount() const { return static_cast<std::int32_t>(FItems.size()); }
  TnxBaseCustomDescriptor* CustomDescriptor(std::int32_t i) const { return FItems.at(static_cast<std::size_t>(i)).get(); }
  TnxBaseCustomDescriptor* AddCustom(const std::string& aName, const TnxItemClass* aClass = nullptr);
  std::int32_t GetCustomDescriptorFromName(const std::string& aName) const;
  TnxBaseCustomDescriptor* FindCustomDescriptor(const std::string& aName) const;
  void RemoveCustom(std::int32_t aPos);
  void RemoveCustom(const std::string& aName);
  void Clear();

  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  friend class TnxDataDictionary;
  std::vector<std::unique_ptr<TnxBaseCustomDescriptor>> FItems;
};

}  // namespace korvi
