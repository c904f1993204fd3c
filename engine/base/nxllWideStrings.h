#pragma once
// Lists of wide strings (arrays of UTF-16 code units) with pluggable comparers (how two strings
// are ordered) and transformers (how a string is normalised before it is stored or compared).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/nxllComponent.h"
#include "engine/base/nxllException.h"
#include "engine/base/nxllStreams.h"
#include "engine/base/nxllWideString.h"
#include "rtl/Interfaces.h"
#include "rtl/Stream.h"
#include "rtl/StringList.h"

namespace korvi {

using TnxInterfacedObject = TInterfacedObject;

class InxWideStringComparer : public virtual IInterface {
public:
  virtual int Compare(const TnxWideString& s1, const TnxWideString& s2) = 0;
};

class InxWideStringTransformer : public virtual IInterface {
public:
  virtual void Transform(const TnxWideString& aSource, TnxWideString& aTarget) = 0;
};

// ---- Comparers ----------------------------------------------------------------------------------

// The code units as raw little-endian bytes, unsigned; a prefix sorts first.
class TnxWideStringByteComparer : public InxWideStringComparer {
public:
  int Compare(const TnxWideString& s1, const TnxWideString& s2) override;
};

// The Windows comparison flags the locale comparer understands.
constexpr std::uint32_t NORM_IGNORECASE = 0x1;
constexpr std::uint32_t NORM_IGNORENONSPACE = 0x2;
constexpr std::uint32_t NORM_IGNORESYMBOLS = 0x4;
constexpr std::uint32_t SORT_STRINGSORT = 0x1000;

class TnxBaseWideStringCompareStringComparer : public InxWideStringComparer {
public:
  TnxBaseWideStringCompareStringComparer(std::uint32_t aLocale, std::uint32_t aFlags)
      : bwscscLocale(aLocale), bwscscFlags(aFlags) {}

protected:
  std::uint32_t bwscscLocale;
  std::uint32_t bwscscFlags;
};

// The locale's collation (ICU), with the flags mapped to collation strength and alternates.
class TnxWideStringCompareStringWComparer : public TnxBaseWideStringCompareStringComparer {
public:
  TnxWideStringCompareStringWComparer(std::uint32_t aLocale, std::uint32_t aFlags);
  ~TnxWideStringCompareStringWComparer() override;
  int Compare(const TnxWideString& s1, const TnxWideString& s2) override;

private:
  void* FCollator = nullptr;
};

// ---- Transformers -------------------------------------------------------------------------------

class TnxWideStringNullTransformer : public InxWideStringTransformer {
public:
  void Transform(const TnxWideString& aSource, TnxWideString& aTarget) override { aTarget = aSource; }
};

// The Windows folding flags.
constexpr std::uint32_t MAP_FOLDCZONE = 0x10;
constexpr std::uint32_t MAP_PRECOMPOSED = 0x20;
constexpr std::uint32_t MAP_COMPOSITE = 0x40;
constexpr std::uint32_t MAP_FOLDDIGITS = 0x80;
constexpr std::uint32_t MAP_EXPAND_LIGATURES = 0x2000;

class TnxWideStringFoldStringTransformer : public InxWideStringTransformer {
public:
  explicit TnxWideStringFoldStringTransformer(std::uint32_t aFlags) : wsfstFlags(aFlags) {}
  void Transform(const TnxWideString& aSource, TnxWideString& aTarget) override;

protected:
  std::uint32_t wsfstFlags;
};

class TnxWideStringPreComposeTransformer : public TnxWideStringFoldStringTransformer {
public:
  TnxWideStringPreComposeTransformer() : TnxWideStringFoldStringTransformer(MAP_PRECOMPOSED) {}
};

KORVI_NX_EXCEPTION(EnxWideStringLocaleMappingTransformerException, EnxBaseException)

class TnxWideStringLocaleMappingTransformer : public InxWideStringTransformer {
public:
  // The sort-key mapping is refused (12289).
  TnxWideStringLocaleMappingTransformer(std::uint32_t aLocale, std::uint32_t aFlags);
  void Transform(const TnxWideString& aSource, TnxWideString& aTarget) override;

protected:
  std::uint32_t wslmtLocale;
  std::uint32_t wslmtFlags;
};

class TnxWideStringLowerCaseTransformer : public TnxWideStringLocaleMappingTransformer {
public:
  explicit TnxWideStringLowerCaseTransformer(std::uint32_t aLocale)
      : TnxWideStringLocaleMappingTransformer(aLocale, LCMAP_LOWERCASE) {}
};

class TnxWideStringUpperCaseTransformer : public TnxWideStringLocaleMappingTransformer {
public:
  explicit TnxWideStringUpperCaseTransformer(std::uint32_t aLocale)
      : TnxWideStringLocaleMappingTransformer(aLocale, LCMAP_UPPERCASE) {}
};

// Cuts to a length without splitting a surrogate pair.
class TnxWideStringTruncateTransformer : public InxWideStringTransformer {
public:
  explicit TnxWideStringTruncateTransformer(std::int32_t aMaxLength) : wsttMaxLength(aMaxLength) {}
  void Transform(const TnxWideString& aSource, TnxWideString& aTarget) override;

private:
  std::int32_t wsttMaxLength;
};

using TnxWideStringTransformers = std::vector<Ref<InxWideStringTransformer>>;

class TnxWideStringTransformerHub : public InxWideStringTransformer {
public:
  explicit TnxWideStringTransformerHub(TnxWideStringTransformers aTransformers)
      : wsthTransformers(std::move(aTransformers)) {}
  void Transform(const TnxWideString& aSource, TnxWideString& aTarget) override;

private:
  TnxWideStringTransformers wsthTransformers;
};

// ---- Lists --------------------------------------------------------------------------------------

TnxWideString nxWide(const std::string& aUtf8);
std::string nxUtf8(const TnxWideString& aWide);

constexpr std::uint16_t nxDefaultAnsiCodePage = 0xFFFF;

class TnxWideStrings : public TnxPersistent {
  KORVI_NX_CLASS(TnxWideStrings, TnxPersistent)
public:
  explicit TnxWideStrings(Ref<InxWideStringComparer> aComparer = nullptr,
                          Ref<InxWideStringTransformer> aTransformer = nullptr);

  void BeginUpdate();
  void EndUpdate();
  virtual void SetUpdateState(bool aUpdating) {}
  virtual std::int32_t FetchCapacity() { return FetchCount(); }
  virtual void PutCapacity(std::int32_t aValue) {}
  virtual std::int32_t FetchCount() const = 0;
  virtual TnxWideString wsGetString(std::int32_t aIndex) const = 0;
  virtual void wsPutString(std::int32_t aIndex, const TnxWideString& s) = 0;
  virtual void* wsGetObject(std::int32_t aIndex) const { return nullptr; }
  virtual void wsPutObject(std::int32_t aIndex, void* aObject) {}
  virtual TnxWideString FetchText() const;
  virtual void PutText(const TnxWideString& aValue);
  virtual int CompareStrings(const TnxWideString& s1, const TnxWideString& s2) const;
  virtual void TransformString(const TnxWideString& s, TnxWideString& aResult) const;
  virtual void Clear() = 0;
  virtual std::int32_t Add(const TnxWideString& s) { return AddObject(s, nullptr); }
  virtual std::int32_t AddObject(const TnxWideString& s, void* aObject);
  virtual void Insert(std::int32_t aIndex, const TnxWideString& s) = 0;
  virtual void Delete(std::int32_t aIndex) = 0;
  virtual void AddStrings(const TStringList& aStrings, std::uint16_t aCodePage);
  virtual void AddStrings(const TnxWideStrings& aStrings);
  virtual void Exchange(std::int32_t aIndex1, std::int32_t aIndex2);
  virtual void Move(std::int32_t aCurIndex, std::int32_t aNewIndex);
  virtual TnxWideString GetSeparatedText(const TnxWideString& aSeparators) const;
  virtual std::int32_t IndexOf(const TnxWideString& s) const;
  virtual void LoadFromFile(const std::string& aFileName, bool aForceUnicode, std::uint16_t aCodePage);
  virtual void LoadFromStream(TStream& aStream, bool aForceUnicode, std::uint16_t aCodePage);
  virtual void SaveToFile(const std::string& aFileName, bool aUnicode, bool aWithBOM, std::uint16_t aCodePage) const;
  virtual void SaveToStream(TStream& aStream, bool aUnicode, bool aWithBOM, std::uint16_t aCodePage) const;

  std::int32_t Count() const { return FetchCount(); }
  std::int32_t Capacity() { return FetchCapacity(); }
  void SetCapacity(std::int32_t aValue) { PutCapacity(aValue); }
  TnxWideString Strings(std::int32_t i) const { return wsGetString(i); }
  void SetStrings(std::int32_t i, const TnxWideString& s) { wsPutString(i, s); }
  void* Objects(std::int32_t i) const { return wsGetObject(i); }
  void SetObjects(std::int32_t i, void* o) { wsPutObject(i, o); }
  TnxWideString Text() const { return FetchText(); }
  void SetText(const TnxWideString& v) { PutText(v); }
  std::int32_t UpdateCount() const { return wsUpdateCount; }

  // Overloads over the other string forms (8-bit text with a code page; 0xFFFF the default).
  std::int32_t Add(const WideString& s) { return Add(TnxWideString(s.begin(), s.end())); }
  std::int32_t Add(const AnsiString& s, std::uint16_t aCodePage);
  std::int32_t Append(const TnxWideString& s) { return Add(s); }
  void InsertObject(std::int32_t aIndex, const TnxWideString& s, void* aObject);
  bool Equals(const TnxWideStrings& aStrings) const;
  std::int32_t IndexOfName(const TnxWideString& aName) const;
  std::int32_t IndexOfObject(void* aObject) const;
  TnxWideString GetSeparatedText(char16_t aSeparator) const { return GetSeparatedText(TnxWideString{aSeparator}); }
  TnxWideString wsGetName(std::int32_t aIndex) const;
  TnxWideString wsGetValue(const TnxWideString& aName) const;
  void wsSetValue(const TnxWideString& aName, const TnxWideString& aValue);
  void Assign(const TnxWideStrings& aSource);
  void Assign(const TStringList& aSource);
  void AssignTo(TStringList& aDest) const;
  // The streamed property "WideStrings": the text as one wide string.
  void WriteData(TnxWriter& aWriter) const;
  void ReadData(TnxReader& aReader);

protected:
  std::int32_t wsUpdateCount = 0;
  Ref<InxWideStringComparer> wsComparer;
  Ref<InxWideStringTransformer> wsTransformer;
};

class TnxWideStringList : public TnxWideStrings {
  KORVI_NX_CLASS(TnxWideStringList, TnxWideStrings)
public:
  using TnxWideStrings::TnxWideStrings;
  using TnxWideStrings::Add;
  ~TnxWideStringList() override;

  std::int32_t FetchCount() const override { return wslCount; }
  std::int32_t FetchCapacity() override { return static_cast<std::int32_t>(wslList.size()); }
  void PutCapacity(std::int32_t aValue) override;
  TnxWideString wsGetString(std::int32_t aIndex) const override;
  void wsPutString(std::int32_t aIndex, const TnxWideString& s) override;
  void* wsGetObject(std::int32_t aIndex) const override;
  void wsPutObject(std::int32_t aIndex, void* aObject) override;
  void Clear() override;
  std::int32_t Add(const TnxWideString& s) override;
  std::int32_t AddObject(const TnxWideString& s, void* aObject) override;
  void Insert(std::int32_t aIndex, const TnxWideString& s) override;
  void Delete(std::int32_t aIndex) override;
  void Exchange(std::int32_t aIndex1, std::int32_t aIndex2) override;
  std::int32_t IndexOf(const TnxWideString& s) const override;
  void SetUpdateState(bool aUpdating) override;

  virtual void Changed();
  virtual void Changing();
  virtual bool Find(const TnxWideString& s, std::int32_t& aIndex) const;
  virtual void Sort();

  TDuplicates Duplicates() const { return wslDuplicates; }
  void SetDuplicates(TDuplicates aValue) { wslDuplicates = aValue; }
  bool Sorted() const { return wslSorted; }
  void SetSorted(bool aValue);
  std::function<void(TnxWideStringList&)> OnChange;
  std::function<void(TnxWideStringList&)> OnChanging;

private:
  struct TnxWideStringItem {
    TnxWideString wsiString;
    void* wsiObject = nullptr;
  };
  void CheckIndex(std::int32_t aIndex) const;
  void InsertItem(std::int32_t aIndex, const TnxWideString& aTransformed, void* aObject);
  void QuickSort(std::int32_t L, std::int32_t R);

  std::vector<TnxWideStringItem> wslList;
  std::int32_t wslCount = 0;
  bool wslSorted = false;
  TDuplicates wslDuplicates = dupIgnore;
};

}  // namespace korvi
