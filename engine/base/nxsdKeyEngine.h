#pragma once
// Key engines: the key of one index built from a record buffer, compared with another key and
// shown as values. The composite engines string together one key field engine per key field
// (with a null mark per field unless the key has none); the reference engine keys by the record's
// reference number. A key engine also serves as the fields source of key filters.
//
// Key layouts are file formats: index nodes, bookmarks and sort runs store keys byte for byte.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/nxsdDictionaryItem.h"
#include "engine/base/nxsdEngineRegistry.h"
#include "engine/base/nxsdFilterEngine.h"
#include "engine/base/nxsdFullTextTokenIndices.h"
#include "engine/base/nxsdKeyFieldEngine.h"
#include "engine/base/nxsdLocaleDescriptors.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseKeyEngineException, EnxBaseRegisterableEngineException)

// A pool of equal-sized key buffers; buffers go back to the pool, not to the heap.
class TnxKeyPool {
public:
  explicit TnxKeyPool(std::size_t aSize) : FSize(aSize) {}
  ~TnxKeyPool();
  TnxKeyPool(const TnxKeyPool&) = delete;
  TnxKeyPool& operator=(const TnxKeyPool&) = delete;
  std::uint8_t* Alloc();
  void Free(std::uint8_t* aBlock);
  std::size_t Size() const { return FSize; }
  // The process-wide pool of a size.
  static TnxKeyPool& ForSize(std::size_t aSize);

private:
  std::mutex FLock;
  std::size_t FSize;
  std::vector<std::uint8_t*> FFree;
};

class TnxBaseKeyEngine;
struct TnxKeyEngineClassRec {
  TnxBaseKeyEngine* (*Make)(TnxBaseKeyDescriptor* aDescriptor);
  void (*CheckValidDescriptor)(TnxBaseKeyDescriptor* aDescriptor);
};

class TnxBaseKeyEngine : public TnxBaseRegisterableEngine, public InxFieldsSource {
  KORVI_NX_CLASS(TnxBaseKeyEngine, TnxBaseRegisterableEngine)
public:
  static TnxEngineRegistry<TnxKeyEngineClassRec>& Registry();
  static std::unique_ptr<TnxBaseKeyEngine> CreateFor(TnxBaseKeyDescriptor* aDescriptor);
  static TnxErrorCode TryCreateFor(TnxBaseKeyDescriptor* aDescriptor, std::unique_ptr<TnxBaseKeyEngine>& aKeyEngine);
  static void CheckValidBaseFromDescriptor(TnxBaseKeyDescriptor* aDescriptor);

  explicit TnxBaseKeyEngine(TnxBaseKeyDescriptor* aDescriptor, std::uint32_t aKeyLength = 0);
  ~TnxBaseKeyEngine() override;

  TnxBaseKeyDescriptor* KeyDescriptor() const { return bkeKeyDescriptor; }
  std::uint16_t KeyLength() const { return bkeKeyLength; }
  TnxBaseFilterEngine* Filter() const { return bkeFilter.get(); }
  bool NLSVersionChanged() const { return bkeNLSVersionChanged; }
  bool ContainsExtended() const { return bkeContainsExtended; }

  virtual std::int32_t MaxFieldCount() = 0;
  virtual std::int32_t GetKeyFieldOffset(std::int32_t aIndex) { return -1; }
  virtual bool SupportsReindex() { return true; }
  std::uint8_t* AllocKey();
  void FreeKey(std::uint8_t*& aKey);
  virtual void CopyKey(const std::uint8_t* aFrom, std::uint8_t* aTo);
  virtual void ClearKey(std::uint8_t* aKey) = 0;
  // 0 built; 1 the record has no key in this index (filtered out); 9986 without a record.
  virtual TnxErrorCode BuildKey(const std::uint8_t* aRecord, std::uint8_t* aKey, bool aIgnoreFilters,
                                std::int64_t aRefNr) = 0;
  // Whether two records give the same answer of BuildKey (the same key, or both no key) for the
  // same reference number, told without building either: an update that leaves an index's key as
  // it was then builds and compares nothing. False where an engine cannot tell cheaply.
  virtual bool RecordsGiveSameKey(const std::uint8_t* aRecord1, const std::uint8_t* aRecord2) {
    (void)aRecord1;
    (void)aRecord2;
    return false;
  }
  // aFieldCount whole fields and then aPartialLen units of the next; 0 and 0 compare all.
  virtual int CompareKey(const std::uint8_t* aKey1, const std::uint8_t* aKey2, std::int32_t aFieldCount,
                         std::int32_t aPartialLen) = 0;
  int CompareKey(const std::uint8_t* aKey1, const std::uint8_t* aKey2) { return CompareKey(aKey1, aKey2, 0, 0); }
  virtual int CompareRecord(const std::uint8_t* aRecord1, const std::uint8_t* aRecord2, std::int64_t aRefNr1,
                            std::int64_t aRefNr2, std::int32_t aFieldCount, std::int32_t aPartialLen);
  int CompareRecord(const std::uint8_t* aRecord1, const std::uint8_t* aRecord2, std::int64_t aRefNr1,
                    std::int64_t aRefNr2) {
    return CompareRecord(aRecord1, aRecord2, aRefNr1, aRefNr2, 0, 0);
  }
  int CompareRecord(const std::uint8_t* aRecord1, const std::uint8_t* aRecord2) {
    return CompareRecord(aRecord1, aRecord2, 0, 0, 0, 0);
  }
  // The value of one key field (aField from 0), or of the whole key when it has one field and
  // aField is -1; 9999 for any other number.
  virtual TVariant KeyAsVariant(const std::uint8_t* aKey, std::int32_t aField) = 0;
  // One value per key field.
  virtual std::vector<TVariant> KeyAsVariants(const std::uint8_t* aKey) = 0;
  std::string KeyAsString(const std::uint8_t* aKey);
  void KeyAsExceptionData(const std::uint8_t* aKey, InxExceptionDataContainer& aContainer);
  virtual bool KeyContainsNulls(const std::uint8_t* aKey) { return false; }

  // InxFieldsSource over a key buffer.
  TVariant fsdGetFieldByIndexAsVariant(const std::uint8_t* aData, std::int32_t aField) override;
  std::int32_t GetFieldCount() override { return MaxFieldCount(); }
  void WriteDebugInfo(InxExceptionDataContainer& aContainer) override;

protected:
  // Whether the record passes the index's filter.
  bool PassesFilter(const std::uint8_t* aRecord) { return !bkeFilter || bkeFilter->MatchesBuffer(aRecord); }

  TnxBaseKeyDescriptor* bkeKeyDescriptor;
  std::uint16_t bkeKeyLength = 0;
  TnxKeyPool* bkeMemoryPool = nullptr;
  std::unique_ptr<TnxBaseFilterEngine> bkeFilter;
  bool bkeNLSVersionChanged = false;
  bool bkeContainsExtended = false;
};

class TnxCompKeyEngine : public TnxBaseKeyEngine {
  KORVI_NX_CLASS(TnxCompKeyEngine, TnxBaseKeyEngine)
public:
  static void CheckValidDescriptor(TnxBaseKeyDescriptor* aDescriptor);
  explicit TnxCompKeyEngine(TnxBaseKeyDescriptor* aDescriptor);
  ~TnxCompKeyEngine() override;

  std::int32_t KeyFieldCount() const { return ckeKeyFieldCount; }
  TnxCompositeKeyFieldEngine* KeyFieldEngine(std::int32_t i) const { return ckeKeyFieldEngines.at(static_cast<std::size_t>(i)).get(); }
  TnxFieldsDescriptor* FieldsDescriptor() const { return ckeFieldsDescriptor; }
  // Whether every key field's key form equals its record form (CompareRecord may be used).
  bool KeysSameAsRecordFormat() const;

  std::int32_t MaxFieldCount() override { return ckeKeyFieldCount; }
  std::int32_t GetKeyFieldOffset(std::int32_t aIndex) override;
  std::int32_t FieldsOffset() override { return ckeKeyOffset; }
  void ClearKey(std::uint8_t* aKey) override;
  TnxErrorCode BuildKey(const std::uint8_t* aRecord, std::uint8_t* aKey, bool aIgnoreFilters,
                        std::int64_t aRefNr) override;
  bool RecordsGiveSameKey(const std::uint8_t* aRecord1, const std::uint8_t* aRecord2) override;
  int CompareKey(const std::uint8_t* aKey1, const std::uint8_t* aKey2, std::int32_t aFieldCount,
                 std::int32_t aPartialLen) override;
  using TnxBaseKeyEngine::CompareKey;
  int CompareRecord(const std::uint8_t* aRecord1, const std::uint8_t* aRecord2, std::int64_t aRefNr1,
                    std::int64_t aRefNr2, std::int32_t aFieldCount, std::int32_t aPartialLen) override;
  using TnxBaseKeyEngine::CompareRecord;
  TVariant KeyAsVariant(const std::uint8_t* aKey, std::int32_t aField) override;
  std::vector<TVariant> KeyAsVariants(const std::uint8_t* aKey) override;
  bool KeyContainsNulls(const std::uint8_t* aKey) override;

  bool GetFieldForFilter(std::int32_t aField, const std::string& aName, const std::uint8_t* aData,
                         std::uint16_t& aType, std::uint16_t& aSize, bool& aIsNull, const std::uint8_t*& aValue,
                         std::uint16_t& aCodePage) override;
  std::int32_t GetFieldFromName(const std::string& aName) override;
  InxFieldDescriptor* GetFieldDescriptor(std::int32_t aField) override;

protected:
  // Whether key field i is null in a key (the composite key marks nulls).
  virtual bool KeyFieldIsNull(const std::uint8_t* aKey, std::int32_t i) const;
  int CompareFields(const std::uint8_t* aKey1, const std::uint8_t* aKey2, std::int32_t aFieldCount,
                    std::int32_t aPartialLen, bool aRecords);
  // Fills ckeCompare once the key field engines and their offsets are final.
  void PrepareCompare();

  // What comparing two keys needs of each key field, side by side: index searches compare keys
  // in their innermost loop.
  struct TnxKeyFieldCompare {
    TnxCKFECompare Compare;
    const TnxCompositeKeyFieldEngine* Engine;
    std::int32_t Offset;      // of the field's part in the key
    std::int32_t InvertNull;  // 1, or -1 when nulls sort last
    bool Ascend;
  };
  std::vector<TnxKeyFieldCompare> ckeCompare;
  // Where each key field lies in a record, for RecordsGiveSameKey.
  struct TnxKeyFieldBytes {
    std::int32_t Offset;
    std::int32_t Length;
    std::int32_t NullByte;  // of the field's null flag in a record
    std::uint8_t NullMask;
  };
  std::vector<TnxKeyFieldBytes> ckeFieldBytes;

  TnxFieldsDescriptor* ckeFieldsDescriptor = nullptr;
  std::vector<std::unique_ptr<TnxCompositeKeyFieldEngine>> ckeKeyFieldEngines;
  std::vector<int> ckeKeyFieldInvertNull;
  std::map<std::string, std::int32_t> ckeKeyFieldNames;
  std::int32_t ckeKeyFieldCount = 0;
  std::int32_t ckeKeyOffset = 0;
  std::vector<std::int32_t> ckeKeyFieldOffset;
  bool FMarksNulls = true;
};

class TnxNoNullCompKeyEngine : public TnxCompKeyEngine {
  KORVI_NX_CLASS(TnxNoNullCompKeyEngine, TnxCompKeyEngine)
public:
  explicit TnxNoNullCompKeyEngine(TnxBaseKeyDescriptor* aDescriptor);
  bool KeyContainsNulls(const std::uint8_t* aKey) override { return false; }

protected:
  bool KeyFieldIsNull(const std::uint8_t* aKey, std::int32_t i) const override { return false; }
};

class TnxRefKeyEngine : public TnxBaseKeyEngine, public InxFieldDescriptor {
  KORVI_NX_CLASS(TnxRefKeyEngine, TnxBaseKeyEngine)
public:
  static void CheckValidDescriptor(TnxBaseKeyDescriptor* aDescriptor);
  explicit TnxRefKeyEngine(TnxBaseKeyDescriptor* aDescriptor);

  std::int32_t MaxFieldCount() override { return 1; }
  void CopyKey(const std::uint8_t* aFrom, std::uint8_t* aTo) override;
  void ClearKey(std::uint8_t* aKey) override;
  TnxErrorCode BuildKey(const std::uint8_t* aRecord, std::uint8_t* aKey, bool aIgnoreFilters,
                        std::int64_t aRefNr) override;
  int CompareKey(const std::uint8_t* aKey1, const std::uint8_t* aKey2, std::int32_t aFieldCount,
                 std::int32_t aPartialLen) override;
  using TnxBaseKeyEngine::CompareKey;
  int CompareRecord(const std::uint8_t* aRecord1, const std::uint8_t* aRecord2, std::int64_t aRefNr1,
                    std::int64_t aRefNr2, std::int32_t aFieldCount, std::int32_t aPartialLen) override;
  using TnxBaseKeyEngine::CompareRecord;
  TVariant KeyAsVariant(const std::uint8_t* aKey, std::int32_t aField) override;
  std::vector<TVariant> KeyAsVariants(const std::uint8_t* aKey) override;

  bool GetFieldForFilter(std::int32_t aField, const std::string& aName, const std::uint8_t* aData,
                         std::uint16_t& aType, std::uint16_t& aSize, bool& aIsNull, const std::uint8_t*& aValue,
                         std::uint16_t& aCodePage) override;
  std::int32_t GetFieldFromName(const std::string& aName) override;
  InxFieldDescriptor* GetFieldDescriptor(std::int32_t aField) override { return aField == 0 ? this : nullptr; }

  std::string GetName() const override { return "RefNr"; }
  TnxFieldType GetFieldType() const override { return nxtInt64; }
  std::int32_t GetUnits() const override { return 0; }
  std::int32_t GetDecPl() const override { return 0; }
  TnxLocaleDescriptor* GetUsedLocaleDescriptor() const override { return nullptr; }
  std::uint16_t GetUsedStorageCodePage() const override { return 0; }
};

// ---- Token keys -----------------------------------------------------------------------------------

// Segment number (unsigned 16-bit), token length in UTF-16 code units (16-bit), MaxTokenSize code
// units of token (those past its length 0), then the field number (signed 16-bit) when the index
// is per field. A token longer than MaxTokenSize is cut, never inside a surrogate pair; a reverse
// key holds the token's units from the last to the first, each surrogate pair kept in its order.
class TnxBitArrayTokenKeyEngine : public TnxBaseKeyEngine {
  KORVI_NX_CLASS(TnxBitArrayTokenKeyEngine, TnxBaseKeyEngine)
public:
  static void CheckValidDescriptor(TnxBaseKeyDescriptor* aDescriptor);
  explicit TnxBitArrayTokenKeyEngine(TnxBaseKeyDescriptor* aDescriptor);
  ~TnxBitArrayTokenKeyEngine() override;

  std::int32_t MaxTokenSize() const { return batkeMaxTokenSize; }
  bool PerField() const { return batkePerField; }
  bool Reverse() const { return batkeReverse; }
  void InternalBuildKey(std::uint16_t aSegment, const char16_t* aToken, std::int32_t aLength, std::uint8_t* aKey,
                        std::int16_t aField);
  void InternalBuildKey(std::uint16_t aSegment, const TnxWideString& aToken, std::uint8_t* aKey, std::int16_t aField = 0) {
    InternalBuildKey(aSegment, aToken.data(), static_cast<std::int32_t>(aToken.size()), aKey, aField);
  }

  // The keys are no fields source.
  std::int32_t MaxFieldCount() override { return 0; }
  void ClearKey(std::uint8_t* aKey) override;
  // Not from records: 12289.
  TnxErrorCode BuildKey(const std::uint8_t* aRecord, std::uint8_t* aKey, bool aIgnoreFilters,
                        std::int64_t aRefNr) override;
  // Segment, token (with the locale's collation when there is one, else by bytes), field; the
  // field count and partial length do not apply.
  int CompareKey(const std::uint8_t* aKey1, const std::uint8_t* aKey2, std::int32_t aFieldCount,
                 std::int32_t aPartialLen) override;
  using TnxBaseKeyEngine::CompareKey;
  // 0 the segment, 1 the token (Null when empty), 2 the field number when per field.
  TVariant KeyAsVariant(const std::uint8_t* aKey, std::int32_t aField) override;
  std::vector<TVariant> KeyAsVariants(const std::uint8_t* aKey) override;

  bool GetFieldForFilter(std::int32_t, const std::string&, const std::uint8_t*, std::uint16_t&, std::uint16_t&, bool&,
                         const std::uint8_t*&, std::uint16_t&) override {
    return false;
  }
  std::int32_t GetFieldFromName(const std::string&) override { return -1; }
  InxFieldDescriptor* GetFieldDescriptor(std::int32_t) override { return nullptr; }

private:
  bool batkePerField = false;
  std::int32_t batkeMaxTokenSize = 0;
  bool batkeReverse = false;
  std::uint32_t batkeLocale = 0;
  std::uint32_t batkeFlags = 0;
  std::unique_ptr<TnxCollator> FCollator;  // with a locale
};

// The second field of a main-index token key: the location.
class InxFieldDescriptor2 : public InxFieldDescriptor {};

// Token length in code units (16-bit) and MaxTokenSize code units of token (those past its length
// 0); with the location, its record's location (unsigned 32-bit) in the last 4 bytes. Its fields
// for key filters are "Token" and "Location".
class TnxMainIndexTokenKeyEngine : public TnxBaseKeyEngine, public InxFieldDescriptor {
  KORVI_NX_CLASS(TnxMainIndexTokenKeyEngine, TnxBaseKeyEngine)
public:
  static void CheckValidDescriptor(TnxBaseKeyDescriptor* aDescriptor);
  explicit TnxMainIndexTokenKeyEngine(TnxBaseKeyDescriptor* aDescriptor);
  ~TnxMainIndexTokenKeyEngine() override;

  std::int32_t MaxTokenSize() const { return mitkeMaxTokenSize; }
  bool IncludeLocation() const { return mitkeIncludeLocation; }
  TnxLocaleDescriptor* LocaleDescriptor() const { return mitkeLocaleDescriptor.get(); }
  void InternalBuildKey(const char16_t* aToken, std::int32_t aLength, std::uint32_t aLocation, std::uint8_t* aKey);
  void InternalBuildKey(const TnxWideString& aToken, std::uint32_t aLocation, std::uint8_t* aKey) {
    InternalBuildKey(aToken.data(), static_cast<std::int32_t>(aToken.size()), aLocation, aKey);
  }

  std::int32_t MaxFieldCount() override { return mitkeIncludeLocation ? 2 : 1; }
  bool SupportsReindex() override { return false; }
  void ClearKey(std::uint8_t* aKey) override;
  // Records never get such a key directly: 1.
  TnxErrorCode BuildKey(const std::uint8_t* aRecord, std::uint8_t* aKey, bool aIgnoreFilters,
                        std::int64_t aRefNr) override;
  // The tokens (cut to aPartialLen units when it is above 0); the location is never compared.
  int CompareKey(const std::uint8_t* aKey1, const std::uint8_t* aKey2, std::int32_t aFieldCount,
                 std::int32_t aPartialLen) override;
  using TnxBaseKeyEngine::CompareKey;
  // -1 and 0 the token (Null when empty), 1 the location.
  TVariant KeyAsVariant(const std::uint8_t* aKey, std::int32_t aField) override;
  std::vector<TVariant> KeyAsVariants(const std::uint8_t* aKey) override;

  bool GetFieldForFilter(std::int32_t aField, const std::string& aName, const std::uint8_t* aData,
                         std::uint16_t& aType, std::uint16_t& aSize, bool& aIsNull, const std::uint8_t*& aValue,
                         std::uint16_t& aCodePage) override;
  std::int32_t GetFieldFromName(const std::string& aName) override;
  InxFieldDescriptor* GetFieldDescriptor(std::int32_t aField) override;

  // The token field.
  std::string GetName() const override { return "Token"; }
  TnxFieldType GetFieldType() const override { return nxtWideString; }
  std::int32_t GetUnits() const override { return mitkeMaxTokenSize; }
  std::int32_t GetDecPl() const override { return 0; }
  TnxLocaleDescriptor* GetUsedLocaleDescriptor() const override { return mitkeLocaleDescriptor.get(); }
  std::uint16_t GetUsedStorageCodePage() const override { return 0; }

private:
  class TLocationField : public InxFieldDescriptor2 {
  public:
    explicit TLocationField(TnxMainIndexTokenKeyEngine& aEngine) : FEngine(aEngine) {}
    std::string GetName() const override { return "Location"; }
    TnxFieldType GetFieldType() const override { return nxtAutoInc; }
    std::int32_t GetUnits() const override { return 4; }
    std::int32_t GetDecPl() const override { return 0; }
    TnxLocaleDescriptor* GetUsedLocaleDescriptor() const override { return FEngine.mitkeLocaleDescriptor.get(); }
    std::uint16_t GetUsedStorageCodePage() const override { return 0; }

  private:
    TnxMainIndexTokenKeyEngine& FEngine;
  };

  std::int32_t mitkeMaxTokenSize = 0;
  bool mitkeIncludeLocation = false;
  std::uint32_t mitkeLocale = 0;
  std::uint32_t mitkeFlags = 0;
  std::unique_ptr<TnxLocaleDescriptor> mitkeLocaleDescriptor;
  std::unique_ptr<TnxCollator> FCollator;  // with a locale
  TLocationField FLocationField{*this};
};

}  // namespace korvi
