#pragma once
// Composite key field engines: how one field of a record becomes its part of an index key and
// how two such parts compare, by the field's type, the direction, case and the locale's collation
// (ICU, so that Czech text keys sort as Czech readers expect). Named engines transform the value
// first: digits only, or the date alone (its day, week, month or year).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxllComponent.h"
#include "engine/base/nxllUtils.h"
#include "engine/base/nxsdDictionaryItem.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxCompositeKeyFieldEngineException, EnxBaseException)

// Partial lengths that stand for the length of the second or the first text.
constexpr std::int32_t nxPartialLenOfB = 2147483645;
constexpr std::int32_t nxPartialLenOfA = 2147483646;

// A collator of a Windows locale with the comparison flags of the engine (ignore case 1, ignore
// non-space 2, ignore symbols 4, string sort 0x1000); compares UTF-16 texts into -1, 0, 1.
class TnxCollator {
public:
  TnxCollator(std::uint32_t aLocale, std::uint32_t aFlags);
  ~TnxCollator();
  TnxCollator(const TnxCollator&) = delete;
  TnxCollator& operator=(const TnxCollator&) = delete;
  int Compare(const char16_t* a, std::int32_t aLen, const char16_t* b, std::int32_t aLenB) const;
  // Whether texts of ASCII digits alone collate as their bytes compare (the digits in their own
  // order, a text before its longer ones, no numeric collation): checked once as it is made.
  bool DigitsInByteOrder() const { return FDigitsInByteOrder; }

private:
  void* FCollator = nullptr;
  bool FDigitsInByteOrder = false;
};

// Whether 8-bit text of a code page may take more than one byte a character.
bool nxIsMultiByteCodePage(std::uint32_t aCodePage);

class TnxCompositeKeyFieldEngine;
using TnxCKFECompare = int (*)(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* a, const std::uint8_t* b);
using TnxCKFEPartialCompare = int (*)(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* a,
                                      const std::uint8_t* b, std::int32_t n);
using TnxCKFEBuildKey = void (*)(const TnxCompositeKeyFieldEngine& e, const std::uint8_t* aField, std::uint8_t* aKey);

class TnxCompositeKeyFieldEngine : public TnxPersistent, public InxFieldDescriptor {
  KORVI_NX_CLASS(TnxCompositeKeyFieldEngine, TnxPersistent)
public:
  using Factory = TnxCompositeKeyFieldEngine* (*)(TnxKeyFieldDescriptor* aKeyField);
  using Supports = bool (*)(TnxFieldType aType);

  // The registry of named engines (the empty name is this base engine).
  static void Register(const std::string& aName, const TnxClass& aClass, Factory aFactory, Supports aSupports);
  // Removes every entry of this class or of a class derived from it.
  static void Unregister(const TnxClass& aClass);
  static std::unique_ptr<TnxCompositeKeyFieldEngine> CreateEngine(TnxKeyFieldDescriptor* aKeyField);
  static void CheckValidBase(TnxKeyFieldDescriptor* aKeyField);
  static bool CheckSupportsFieldType(const std::string& aEngineName, TnxFieldType aType);
  static std::string RegisteredEngines();
  static bool SupportsFieldType(TnxFieldType aType);

  explicit TnxCompositeKeyFieldEngine(TnxKeyFieldDescriptor* aKeyField);
  ~TnxCompositeKeyFieldEngine() override;

  // Two key parts of this field: -1, 0 or 1 in the key's order (direction included).
  int CompareKey(const std::uint8_t* a, const std::uint8_t* b) const {
    int r = FCompareKey(*this, a, b);
    return ckfeAscend ? r : -r;
  }
  // The routine behind CompareKey, before the direction is applied (for callers that compare
  // many keys and keep the routines of every key field at hand).
  TnxCKFECompare CompareKeyRoutine() const { return FCompareKey; }
  bool HasPartialCompare() const { return FPartialCompareKey != nullptr; }
  int PartialCompareKey(const std::uint8_t* a, const std::uint8_t* b, std::int32_t n) const {
    int r = FPartialCompareKey(*this, a, b, n);
    return ckfeAscend ? r : -r;
  }
  // Two field values as they lie in records.
  int CompareFieldDirect(const std::uint8_t* a, const std::uint8_t* b) const;
  int PartialCompareFieldDirect(const std::uint8_t* a, const std::uint8_t* b, std::int32_t n) const;
  void BuildKey(const std::uint8_t* aField, std::uint8_t* aKey) const { FBuildKey(*this, aField, aKey); }
  TVariant KeyAsVariant(const std::uint8_t* aKey) const;

  const std::string& FieldName() const { return ckfeFieldName; }
  TnxFieldType FieldType() const { return ckfeFieldType; }
  std::int32_t FieldOffset() const { return ckfeFieldOffset; }
  std::int32_t FieldNumber() const { return ckfeFieldNumber; }
  std::int32_t FieldLength() const { return ckfeFieldLength; }
  std::int32_t KeyLength() const { return ckfeKeyLength; }
  std::int32_t BuildKeyLength() const { return ckfeBuildKeyLength; }
  std::int32_t KeyChars() const { return ckfeKeyChars; }
  bool NLSVersionChanged() const { return ckfeNLSVersionChanged; }
  bool UseByteOrder() const { return ckfeUseByteOrder; }
  bool IgnoreCase() const { return FIgnoreCase; }
  bool Ascend() const { return ckfeAscend; }
  std::uint16_t StorageCodepage() const { return ckfeStorageCodepage; }
  std::uint16_t CompareCodepage() const { return ckfeCompareCodepage; }
  bool KeySameAsRecordFormat() const { return FKeySameAsRecordFormat; }
  const TnxCollator* Collator() const { return FCollator.get(); }
  const TnxCollator* GuidCollator() const { return FGuidCollator.get(); }

  bool InvertNull = false;
  bool FilterNull = false;
  bool FilterNonNull = false;

  // InxFieldDescriptor: the key part standing for a field.
  std::string GetName() const override { return ckfeFieldName; }
  TnxFieldType GetFieldType() const override { return ckfeFieldType; }
  std::int32_t GetUnits() const override { return ckfeKeyUnits; }
  std::int32_t GetDecPl() const override { return ckfeFieldDecPl; }
  TnxLocaleDescriptor* GetUsedLocaleDescriptor() const override { return ckfeLocaleDescriptor; }
  std::uint16_t GetUsedStorageCodePage() const override { return ckfeCompareCodepage; }

protected:
  // The routines that turn the field into its key part; the transforming engines replace them.
  void UseBuildKey(TnxCKFEBuildKey aBuildKey, bool aSameAsRecordFormat);
  void RefuseFieldType(const char* aEngine) const;

  std::string ckfeFieldName;
  TnxFieldType ckfeFieldType = nxtBoolean;
  std::int32_t ckfeFieldDecPl = 0;
  std::int32_t ckfeFieldLength = 0;
  std::int32_t ckfeFieldOffset = 0;
  std::int32_t ckfeFieldNumber = 0;
  std::int32_t ckfeKeyChars = 0;
  std::int32_t ckfeKeyLength = 0;
  std::int32_t ckfeBuildKeyLength = 0;
  std::int32_t ckfeKeyUnits = 0;
  std::uint32_t ckfeLocale = 0;
  bool ckfeUseByteOrder = true;
  std::uint32_t ckfeCompareFlags = 0;
  TnxLocaleDescriptor* ckfeLocaleDescriptor = nullptr;
  std::uint16_t ckfeStorageCodepage = 0;
  std::uint16_t ckfeCompareCodepage = 0;
  bool ckfeNLSVersionChanged = false;
  bool ckfeAscend = true;
  bool FIgnoreCase = false;
  bool FStorageMBCS = false;
  bool FCompareMBCS = false;
  bool FKeySameAsRecordFormat = true;
  bool FDirectIsKey = false;
  TnxCKFECompare FCompareKey = nullptr;
  TnxCKFEPartialCompare FPartialCompareKey = nullptr;
  TnxCKFEBuildKey FBuildKey = nullptr;
  std::unique_ptr<TnxCollator> FCollator;
  std::unique_ptr<TnxCollator> FGuidCollator;
};

// The decimal digits of a text field only (telephone numbers, codes).
class TnxNumbersOnlyCKFE : public TnxCompositeKeyFieldEngine {
  KORVI_NX_CLASS(TnxNumbersOnlyCKFE, TnxCompositeKeyFieldEngine)
public:
  explicit TnxNumbersOnlyCKFE(TnxKeyFieldDescriptor* aKeyField);
  static bool SupportsFieldType(TnxFieldType aType) { return nxIsStringFieldType(aType); }
};

// The date of a date-time field, at midnight.
class TnxDateOnlyCKFE : public TnxCompositeKeyFieldEngine {
  KORVI_NX_CLASS(TnxDateOnlyCKFE, TnxCompositeKeyFieldEngine)
public:
  explicit TnxDateOnlyCKFE(TnxKeyFieldDescriptor* aKeyField);
  static bool SupportsFieldType(TnxFieldType aType) { return aType == nxtDateTime; }
  // The day number (1 = 1 January of year 1) the key keeps for a day.
  virtual std::int32_t ProcessDay(std::int32_t aDay) const { return aDay; }
};

class TnxDateOnlyProcessCKFE : public TnxDateOnlyCKFE {
  KORVI_NX_CLASS(TnxDateOnlyProcessCKFE, TnxDateOnlyCKFE)
public:
  using TnxDateOnlyCKFE::TnxDateOnlyCKFE;
};

class TnxDateOnlyWeekCKFE : public TnxDateOnlyProcessCKFE {
  KORVI_NX_CLASS(TnxDateOnlyWeekCKFE, TnxDateOnlyProcessCKFE)
public:
  using TnxDateOnlyProcessCKFE::TnxDateOnlyProcessCKFE;
  std::int32_t ProcessDay(std::int32_t aDay) const override;
};

class TnxDateOnlyMonthCKFE : public TnxDateOnlyProcessCKFE {
  KORVI_NX_CLASS(TnxDateOnlyMonthCKFE, TnxDateOnlyProcessCKFE)
public:
  using TnxDateOnlyProcessCKFE::TnxDateOnlyProcessCKFE;
  std::int32_t ProcessDay(std::int32_t aDay) const override;
};

class TnxDateOnlyYearCKFE : public TnxDateOnlyProcessCKFE {
  KORVI_NX_CLASS(TnxDateOnlyYearCKFE, TnxDateOnlyProcessCKFE)
public:
  using TnxDateOnlyProcessCKFE::TnxDateOnlyProcessCKFE;
  std::int32_t ProcessDay(std::int32_t aDay) const override;
};

}  // namespace korvi
