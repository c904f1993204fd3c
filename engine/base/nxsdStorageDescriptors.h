#pragma once
// The storage engines of a table in the data dictionary: the record, BLOB and auto-increment
// descriptors bound to a file of the table, the heaps, block heaps and record compression below
// them, and the stream descriptor of the dictionary.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxsdDictionaryItem.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseBlockHeapDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxBaseHeapDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxBaseRecordDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxHeapRecordDescriptorException, EnxBaseRecordDescriptorException)
KORVI_NX_EXCEPTION(EnxBaseRecordCompressionDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxBaseBlobDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxHeapBlobDescriptorException, EnxBaseBlobDescriptorException)
KORVI_NX_EXCEPTION(EnxBaseAutoIncDescriptorException, EnxDictionaryItemException)
KORVI_NX_EXCEPTION(EnxAdvAutoIncDescriptorException, EnxBaseAutoIncDescriptorException)
KORVI_NX_EXCEPTION(EnxBaseStreamDescriptorException, EnxDictionaryItemException)

// ---- Storage descriptors ------------------------------------------------------------------------

class TnxBaseBlockHeapDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxBaseBlockHeapDescriptor, TnxDictionaryItem, new TnxBaseBlockHeapDescriptor(a.Parent))
public:
  static TnxClassRegistry* GetList();
  explicit TnxBaseBlockHeapDescriptor(TnxDictionaryItem* aParent) : TnxDictionaryItem(aParent) {}
  const std::string& BlockHeapEngine() const { return bbhdBlockHeapEngine; }
  void SetBlockHeapEngine(const std::string& v) { bbhdBlockHeapEngine = v; }
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  std::string bbhdBlockHeapEngine = "nx1xDefault";
};

class TnxBaseHeapDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxBaseHeapDescriptor, TnxDictionaryItem, new TnxBaseHeapDescriptor(a.Parent))
public:
  static TnxClassRegistry* GetList();
  explicit TnxBaseHeapDescriptor(TnxDictionaryItem* aParent) : TnxDictionaryItem(aParent) {}
  ~TnxBaseHeapDescriptor() override;
  const std::string& HeapEngine() const { return bhdHeapEngine; }
  void SetHeapEngine(const std::string& v) { bhdHeapEngine = v; }
  TnxBaseBlockHeapDescriptor* BlockHeapDescriptor() const { return bhdBlockHeapDescriptor.get(); }
  TnxBaseBlockHeapDescriptor* AddBlockHeapDescriptor(const TnxItemClass* aClass = nullptr);
  void RemoveBlockHeapDescriptor();
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  std::string bhdHeapEngine = "nx1xDefault";
  std::unique_ptr<TnxBaseBlockHeapDescriptor> bhdBlockHeapDescriptor;
};

class TnxBaseRecordCompressionDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxBaseRecordCompressionDescriptor, TnxDictionaryItem,
                new TnxBaseRecordCompressionDescriptor(a.Parent))
public:
  static TnxClassRegistry* GetList();
  explicit TnxBaseRecordCompressionDescriptor(TnxDictionaryItem* aParent) : TnxDictionaryItem(aParent) {}
  const std::string& RecordCompressionEngine() const { return brcdRecordCompressionEngine; }
  void SetRecordCompressionEngine(const std::string& aValue);
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  std::string brcdRecordCompressionEngine = "Smart";
};

// The record, BLOB and auto-increment descriptors share the file-number handling.
class TnxFileBoundDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxFileBoundDescriptor, TnxDictionaryItem, nullptr)
public:
  TnxFileBoundDescriptor(TnxDictionaryItem* aParent, const std::string& aHeaderSection);
  ~TnxFileBoundDescriptor() override;
  std::int32_t FileNumber() const { return FFileNumber; }
  void SetFileNumber(std::int32_t aValue);
  const std::string& HeaderSection() const { return FHeaderSection; }
  void FileChanged(bool aBefore, std::int32_t aOld, std::int32_t aNew) override;
  void CheckValid(bool aForBuild) override;

protected:
  friend class TnxDataDictionary;
  [[noreturn]] virtual void RaiseFamily(TnxErrorCode aCode, const std::string& aMsg) const = 0;
  virtual const char* EngineWord() const = 0;
  std::int32_t FFileNumber = 0;
  std::string FHeaderSection;
};

class TnxBaseRecordDescriptor : public TnxFileBoundDescriptor {
  KORVI_NX_ITEM(TnxBaseRecordDescriptor, TnxFileBoundDescriptor,
                new TnxBaseRecordDescriptor(a.Parent, a.HeaderSection))
public:
  static TnxClassRegistry* GetList();
  TnxBaseRecordDescriptor(TnxDictionaryItem* aParent, const std::string& aHeaderSection)
      : TnxFileBoundDescriptor(aParent, aHeaderSection) {}
  const std::string& RecordEngine() const { return brdRecordEngine; }
  void SetRecordEngine(const std::string& aValue);
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

protected:
  [[noreturn]] void RaiseFamily(TnxErrorCode aCode, const std::string& aMsg) const override;
  const char* EngineWord() const override { return "a record engine"; }

private:
  std::string brdRecordEngine = "nx1xDefault";
};

class TnxHeapRecordDescriptor : public TnxBaseRecordDescriptor {
  KORVI_NX_ITEM(TnxHeapRecordDescriptor, TnxBaseRecordDescriptor,
                new TnxHeapRecordDescriptor(a.Parent, a.HeaderSection))
public:
  TnxHeapRecordDescriptor(TnxDictionaryItem* aParent, const std::string& aHeaderSection)
      : TnxBaseRecordDescriptor(aParent, aHeaderSection) {}
  ~TnxHeapRecordDescriptor() override;
  TnxBaseHeapDescriptor* HeapDescriptor() const { return hrdHeapDescriptor.get(); }
  TnxBaseRecordCompressionDescriptor* RecordCompressionDescriptor() const { return hrdRecordCompressionDescriptor.get(); }
  TnxBaseHeapDescriptor* AddHeapDescriptor(const TnxItemClass* aClass = nullptr);
  void RemoveHeapDescriptor();
  TnxBaseRecordCompressionDescriptor* AddRecordCompressionDescriptor(const TnxItemClass* aClass = nullptr);
  void RemoveRecordCompressionDescriptor();
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  std::unique_ptr<TnxBaseHeapDescriptor> hrdHeapDescriptor;
  std::unique_ptr<TnxBaseRecordCompressionDescriptor> hrdRecordCompressionDescriptor;
};

class TnxBaseBlobDescriptor : public TnxFileBoundDescriptor {
  KORVI_NX_ITEM(TnxBaseBlobDescriptor, TnxFileBoundDescriptor, new TnxBaseBlobDescriptor(a.Parent, a.HeaderSection))
public:
  static TnxClassRegistry* GetList();
  TnxBaseBlobDescriptor(TnxDictionaryItem* aParent, const std::string& aHeaderSection)
      : TnxFileBoundDescriptor(aParent, aHeaderSection) {}
  const std::string& BlobEngine() const { return bbdBlobEngine; }
  void SetBlobEngine(const std::string& aValue);
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

protected:
  [[noreturn]] void RaiseFamily(TnxErrorCode aCode, const std::string& aMsg) const override;
  const char* EngineWord() const override { return "a blob engine"; }

private:
  std::string bbdBlobEngine = "nx1xDefault";
};

class TnxHeapBlobDescriptor : public TnxBaseBlobDescriptor {
  KORVI_NX_ITEM(TnxHeapBlobDescriptor, TnxBaseBlobDescriptor, new TnxHeapBlobDescriptor(a.Parent, a.HeaderSection))
public:
  TnxHeapBlobDescriptor(TnxDictionaryItem* aParent, const std::string& aHeaderSection)
      : TnxBaseBlobDescriptor(aParent, aHeaderSection) {}
  ~TnxHeapBlobDescriptor() override;
  TnxBaseHeapDescriptor* HeapDescriptor() const { return hbdHeapDescriptor.get(); }
  TnxBaseHeapDescriptor* AddHeapDescriptor(const TnxItemClass* aClass = nullptr);
  void RemoveHeapDescriptor();
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  void CheckValid(bool aForBuild) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  std::unique_ptr<TnxBaseHeapDescriptor> hbdHeapDescriptor;
};

class TnxBaseAutoIncDescriptor : public TnxFileBoundDescriptor {
  KORVI_NX_ITEM(TnxBaseAutoIncDescriptor, TnxFileBoundDescriptor,
                new TnxBaseAutoIncDescriptor(a.Parent, a.HeaderSection))
public:
  static TnxClassRegistry* GetList();
  TnxBaseAutoIncDescriptor(TnxDictionaryItem* aParent, const std::string& aHeaderSection)
      : TnxFileBoundDescriptor(aParent, aHeaderSection) {}
  const std::string& AutoIncEngine() const { return baidAutoIncEngine; }
  void SetAutoIncEngine(const std::string& aValue);
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

protected:
  [[noreturn]] void RaiseFamily(TnxErrorCode aCode, const std::string& aMsg) const override;
  const char* EngineWord() const override { return "an autoinc engine"; }

private:
  std::string baidAutoIncEngine = "nx1xDefault";
};

class TnxAdvAutoIncDescriptor : public TnxBaseAutoIncDescriptor {
  KORVI_NX_ITEM(TnxAdvAutoIncDescriptor, TnxBaseAutoIncDescriptor,
                new TnxAdvAutoIncDescriptor(a.Parent, a.HeaderSection))
public:
  TnxAdvAutoIncDescriptor(TnxDictionaryItem* aParent, const std::string& aHeaderSection)
      : TnxBaseAutoIncDescriptor(aParent, aHeaderSection) {}
  std::uint32_t InitialValue() const { return aaidInitialValue; }
  void SetInitialValue(std::uint32_t aValue);
  std::uint32_t Step() const { return aaidStep; }
  void SetStep(std::uint32_t aValue);
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  std::uint32_t aaidInitialValue = 1;
  std::uint32_t aaidStep = 1;
};

class TnxBaseStreamDescriptor : public TnxDictionaryItem {
  KORVI_NX_ITEM(TnxBaseStreamDescriptor, TnxDictionaryItem, new TnxBaseStreamDescriptor(a.Parent, a.HeaderSection))
public:
  static TnxClassRegistry* GetList();
  TnxBaseStreamDescriptor(TnxDictionaryItem* aParent, const std::string& aHeaderSection)
      : TnxDictionaryItem(aParent), bsdHeaderSection(aHeaderSection) {}
  const std::string& StreamEngine() const { return bsdStreamEngine; }
  void SetStreamEngine(const std::string& aValue);
  const std::string& HeaderSection() const { return bsdHeaderSection; }
  void SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) override;
  void LoadFromReader(TnxReader& aReader) override;
  bool IsEqual(TnxDictionaryItem* aItem) override;

private:
  std::string bsdStreamEngine = "nx1xDefault";
  std::string bsdHeaderSection;
};

}  // namespace korvi
