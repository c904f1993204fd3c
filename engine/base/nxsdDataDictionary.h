#pragma once
// The data dictionary: the description of a table as a tree of descriptors (files, locale,
// fields with their default values and validations, record layout, keys, indices, storage
// engines, custom descriptors, nested tables) with the dictionary stream in which every table
// file stores it and every client receives it, written for the client's version.
//
// Ownership follows the tree: every descriptor belongs to the descriptor that created it and is
// freed by it. Items that keep the number of a field, file or index listen to the list that
// numbers them and follow every insertion, move and removal.
//
// The descriptor families are declared in their own headers (nxsdDictionaryTypes.h names them
// all): nxsdDictionaryItem.h, nxsdFileDescriptors.h, nxsdLocaleDescriptors.h,
// nxsdDefaultValueDescriptors.h, nxsdFieldDescriptors.h, nxsdKeyDescriptors.h,
// nxsdIndexDescriptors.h, nxsdStorageDescriptors.h, nxsdValidationDescriptors.h,
// nxsdCustomDescriptors.h and nxsdTableDescriptors.h.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/nxsdTableDescriptors.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxDataDictionaryException, EnxDictionaryItemException)

// ---- The data dictionary ------------------------------------------------------------------------

class TnxDataDictionary : public TnxBaseTableDescriptor {
  KORVI_NX_ITEM(TnxDataDictionary, TnxBaseTableDescriptor, nullptr)
public:
  TnxDataDictionary();
  ~TnxDataDictionary() override;

  std::int32_t Version() const { return ddVersion; }
  void SetVersion(std::int32_t v) { ddVersion = v; }
  std::int32_t CurrentID() const { return diRootCurrentID; }
  const std::string& BaseName() const { return ddBaseName; }
  void _BaseName(const std::string& v) { ddBaseName = v; }
  bool ReadOnly() const { return ddReadOnly; }
  TnxFilesDescriptor* FilesDescriptor() const { return ddFilesDescriptor.get(); }
  TnxBaseStreamDescriptor* StreamDescriptor() const { return ddStreamDescriptor.get(); }
  bool UseByteOrderForWideString() const { return ddUseByteOrderForWideString; }
  void SetUseByteOrderForWideString(bool v) { ddUseByteOrderForWideString = v; }
  const std::string& HeaderSignature() const { return FHeaderSignature; }
  void SetHeaderSignature(const std::string& aValue);
  const std::string& EncryptionEngine() const { return FEncryptionEngine; }
  void SetEncryptionEngine(const std::string& v) { FEncryptionEngine = v; }

  TnxBaseStreamDescriptor* AddStreamDescriptor(const TnxItemClass* aClass = nullptr);
  void RemoveStreamDescriptor();
  std::int32_t NextID() { return ++diRootCurrentID; }
  void MakeReadOnly();
  std::int32_t GetFileFromExt(const std::string& aExt) const;
  virtual std::uint32_t UsableBlockSize(TnxBlockSize aBlockSize) { return nxBlockSizeBytes(aBlockSize); }

  void WriteToStream(TStream& aStream, std::uint32_t aClientVersion);
  void WriteToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion);
  void ReadFromStream(TStream& aStream, const std::string& aBaseName);
  void ReadFromReader(TnxReader& aReader);

  void Assign(TnxDictionaryItem* aSource) override;
  void CheckReadOnly() override;
  bool NeedsPack() override;
  bool FindRelatedDescriptorOfType(const TnxClass& aType, TnxDictionaryItem*& aDescriptor,
                                   TnxDictionaryItem* aFrom) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;
  void btdClear(bool aLeaveEmpty) override;
  std::string btdFullName() override { return ddBaseName; }
  void AssignOnlyFields(TnxBaseTableDescriptor* aSource) override;

protected:
  // For dictionaries of the storage engine, which publish and withdraw the read-only state.
  void SetReadOnlyFlag(bool aValue) { ddReadOnly = aValue; }

private:
  void WriteLegacy(TnxWriter& aWriter, std::uint32_t aClientVersion, std::int32_t aVersion);
  void ReadLegacy(TnxReader& aReader);
  std::int32_t ddVersion = 3;
  std::string ddBaseName;
  bool ddReadOnly = false;
  std::unique_ptr<TnxFilesDescriptor> ddFilesDescriptor;
  std::unique_ptr<TnxBaseStreamDescriptor> ddStreamDescriptor;
  bool ddUseByteOrderForWideString = true;
  std::string FHeaderSignature = "NX!2";
  std::string FEncryptionEngine;
};

}  // namespace korvi
