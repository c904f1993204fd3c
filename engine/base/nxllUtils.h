#pragma once
// Free routines of the engine: three-way comparisons, bit arrays, text and number conversions,
// identifier checks, safe closing of handles, system information, the handle table that stands
// for object addresses, and the catalogues of locales and code pages.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/base/nxllException.h"
#include "engine/base/nxllSync.h"
#include "engine/base/nxllTypes.h"
#include "rtl/DateTime.h"
#include "rtl/Locale.h"
#include "rtl/Variant.h"

namespace korvi {

// ---- Comparisons (-1, 0, 1) ---------------------------------------------------------------------

template <class T>
inline int nxCompareValues(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}
// The size of each part when aCount things are split into the fewest parts of at most aMost
// (aMost > 0): parts as even as can be, so that none is left much smaller than the others.
inline std::uint32_t nxEvenPartSize(std::uint32_t aCount, std::uint32_t aMost) {
  if (aCount == 0) return aMost;
  const std::uint32_t parts = (aCount + aMost - 1) / aMost;
  return (aCount + parts - 1) / parts;
}

inline int nxCompareByte(std::uint8_t a, std::uint8_t b) { return nxCompareValues(a, b); }
inline int nxCompareWord(std::uint16_t a, std::uint16_t b) { return nxCompareValues(a, b); }
inline int nxCompareCardinal(std::uint32_t a, std::uint32_t b) { return nxCompareValues(a, b); }
inline int nxComparePointer(const void* a, const void* b) {
  return nxCompareValues(reinterpret_cast<std::uintptr_t>(a), reinterpret_cast<std::uintptr_t>(b));
}
inline int nxCompareShortInt(std::int8_t a, std::int8_t b) { return nxCompareValues(a, b); }
inline int nxCompareSmallInt(std::int16_t a, std::int16_t b) { return nxCompareValues(a, b); }
inline int nxCompareInteger(std::int32_t a, std::int32_t b) { return nxCompareValues(a, b); }
inline int nxCompareInt64(std::int64_t a, std::int64_t b) { return nxCompareValues(a, b); }
inline int nxCompareInt64Ptr(const std::int64_t* a, const std::int64_t* b) { return nxCompareValues(*a, *b); }
// A NaN in either argument gives 1.
int nxCompareSingle(float a, float b);
int nxCompareDouble(double a, double b);
int nxCompareBytes(const void* a, const void* b, std::size_t n);
int nxCompareByteArrays(const TnxBytes& a, const TnxBytes& b);
// Length-prefixed 8-bit strings, each length capped at aMax.
int nxCompareShortStr(const std::uint8_t* a, const std::uint8_t* b, int aMax);
int nxCompareShortStrIC(const std::uint8_t* a, const std::uint8_t* b, int aMax);
// Texts by the collation of the system's default locale (Czech), with and without case.
int nxCompareStrLocale(const std::string& a, const std::string& b);
int nxCompareTextLocale(const std::string& a, const std::string& b);
// At most n UTF-16 units of zero-terminated texts; the difference of the first differing units.
int nxStrLComp(const char16_t* a, const char16_t* b, std::size_t n);
int nxStrLIComp(const char16_t* a, const char16_t* b, std::size_t n);

bool nxSameByteArrays(const TnxBytes& a, const TnxBytes& b);
bool nxIsEqualGuid(const TGUID& a, const TGUID& b);
bool nxHasPrefix(const std::string& s, const std::string& aPrefix);

inline std::uint16_t nxMaxWord(std::uint16_t a, std::uint16_t b) { return a > b ? a : b; }
inline std::uint32_t nxMinCardinal(std::uint32_t a, std::uint32_t b) { return a < b ? a : b; }
inline std::uint32_t nxMaxCardinal(std::uint32_t a, std::uint32_t b) { return a > b ? a : b; }
inline std::int32_t nxMinInteger(std::int32_t a, std::int32_t b) { return a < b ? a : b; }
inline std::int32_t nxMaxInteger(std::int32_t a, std::int32_t b) { return a > b ? a : b; }
inline std::int64_t nxMinInt64(std::int64_t a, std::int64_t b) { return a < b ? a : b; }
inline std::int64_t nxMaxInt64(std::int64_t a, std::int64_t b) { return a > b ? a : b; }

// ---- Bit arrays (bit i is bit i AND 31 of 32-bit word i SHR 5) ----------------------------------

void nxBitSet(std::uint32_t* aBits, std::int32_t aIndex);
void nxBitClear(std::uint32_t* aBits, std::int32_t aIndex);
bool nxBitIsSet(const std::uint32_t* aBits, std::int32_t aIndex);
void nxClearBits(void* aBits, std::int32_t aCount);
void nxSetBits(void* aBits, std::int32_t aCount);
void nxOrBits(void* aDest, const void* aSrc, std::int32_t aCount);
std::int32_t nxFindFirstClearBit(const std::uint32_t* aBits, std::int32_t aCount);

// ---- Strings and text ---------------------------------------------------------------------------

// The engine's default 8-bit code page: the stored "ANSI" forms are Windows-1250.
constexpr std::uint32_t nxDefaultCodePage = 1250;

void nxStringToWideBuffer(const std::string& s, char16_t* aBuffer, std::int32_t aMaxChars);
void nxSplitAtCharSet(const std::string& s, const std::string& aSet, std::string& aBefore, std::string& aAfter);
void nxWidenAnsiBytes(const std::uint8_t* aSrc, char16_t* aDest, std::size_t aCount);
void nxSwapWordBytes(void* p, std::size_t aCount);
// Index of the first occurrence of aSub in the zero-terminated s, or -1.
std::ptrdiff_t nxFindWideSubstring(const char16_t* s, const char16_t* aSub);
void nxLowerCaseBuffer(char16_t* aBuffer);
std::uint32_t nxElfHash(const void* aBuffer, std::size_t aCount);
std::uint32_t nxStringHash(const std::string& s);  // over the UTF-16 bytes
bool nxIsValidTableFileName(const std::string& s);
bool nxFindCmdLineSwitch(const std::string& aSwitch);

std::string nxIntToStr(std::int32_t aValue);
AnsiString nxIntToAnsiStr(std::int32_t aValue);
std::string nxInt64ToStr(std::int64_t aValue);
AnsiString nxInt64ToAnsiStr(std::int64_t aValue);
std::int32_t nxAnsiStrToIntDef(const AnsiString& s, std::int32_t aDefault);
std::string nxFloatToStr(const TFormatSettings& aSettings, double aValue);
AnsiString nxFloatToAnsiStr(const TFormatSettings& aSettings, double aValue);
std::string nxTimeToStr(const TFormatSettings& aSettings, TDateTime aValue);
AnsiString nxTimeToAnsiStr(const TFormatSettings& aSettings, TDateTime aValue);
std::string nxDateToStr(const TFormatSettings& aSettings, TDateTime aValue);
AnsiString nxDateToAnsiStr(const TFormatSettings& aSettings, TDateTime aValue);
std::string nxDateTimeToStr(const TFormatSettings& aSettings, TDateTime aValue);
AnsiString nxDateTimeToAnsiStr(const TFormatSettings& aSettings, TDateTime aValue);
std::string nxGuidToStr(const TGUID& aGuid);
AnsiString nxGuidToAnsiStr(const TGUID& aGuid);
bool nxTryStrToGuid(const std::string& s, TGUID& aGuid);
// A count with the thousands separators of the format settings and no decimals.
std::string nxFormatCount(std::int64_t aValue, const TFormatSettings& aSettings = DefaultFormatSettings());

struct TnxTimeStamp {
  std::int32_t Date = 0;  // days, 1 = 1 January of year 1
  std::int32_t Time = 0;  // milliseconds since midnight
};
void nxMakeTimeStamp(std::int32_t aDate, std::int32_t aTime, TnxTimeStamp& aTimeStamp);

using TnxStringArray = std::vector<std::string>;
TnxStringArray nxStringToStringArray(const std::string& s);
void nxStringArrayAppend(TnxStringArray& aArray, const std::string& s);
std::string nxStringArrayExtract(TnxStringArray& aArray, std::size_t aIndex);
TnxStringArray nxStringsToStringArray(const std::vector<std::string>& aList);
// The length of a one-dimensional variant array (the byte arrays of TVariant); 0 for others.
std::int32_t nxVarArrayLength(const TVariant& aValue);

// ---- Identifiers --------------------------------------------------------------------------------

constexpr int nxMaxIdentifierLength = 128;
bool nxIsIdentifierChar(char32_t c);
// 0 when the name is valid; otherwise aErrorCode with the detail left as the thread's message.
TnxErrorCode nxCheckIdentifier(const std::string& aName, TnxErrorCode aErrorCode, bool aAllowEmpty,
                               bool aAllowReserved);
std::string nxMakeValidIdentifier(const std::string& s);

// ---- Handles ------------------------------------------------------------------------------------

// File descriptors: taken out of the variable atomically so that two threads cannot close the
// same one. nxCloseHandleVar leaves 0, nxCloseFileHandleVar leaves -1; 0 and -1 are not closed.
void nxCloseHandleVar(std::atomic<int>& aHandle);
void nxCloseFileHandleVar(std::atomic<int>& aHandle);
void nxSignalAndCloseEventVar(std::atomic<TnxOSEvent*>& aEvent);
void nxUnmapViewVar(std::atomic<void*>& aView, std::size_t aLength);

// ---- System information -------------------------------------------------------------------------

struct TnxMemoryStatus {
  std::uint32_t dwMemoryLoad = 0;
  std::uint64_t ullTotalPhys = 0;
  std::uint64_t ullAvailPhys = 0;
  std::uint64_t ullTotalPageFile = 0;
  std::uint64_t ullAvailPageFile = 0;
  std::uint64_t ullTotalVirtual = 0;
  std::uint64_t ullAvailVirtual = 0;
  std::uint64_t ullAvailExtendedVirtual = 0;
};
// Where the figures come from: the system's own files unless a test gives others. The memory a
// process may use is the least of the machine's available memory and what its control groups
// (version 2, or version 1's memory controller) leave under their limits; its address space is
// bounded by RLIMIT_AS when that is set.
struct TnxMemorySources {
  std::string MemInfo = "/proc/meminfo";
  std::string SelfCGroup = "/proc/self/cgroup";
  std::string CGroupRoot = "/sys/fs/cgroup";
  std::string SelfStatm = "/proc/self/statm";
  // The address-space limit in bytes, 0 when there is none (getrlimit unless given).
  std::function<std::uint64_t()> AddressSpaceLimit;
};
void nxGetMemoryStatus(TnxMemoryStatus& aStatus);
void nxGetMemoryStatus(TnxMemoryStatus& aStatus, const TnxMemorySources& aSources);
// Privileges do not exist on this platform: always false.
bool nxEnablePrivilege(const std::string& aName, bool aEnable);

// Objects are never named to the outside by their address: a handle table maps 32-bit
// identifiers to live objects, and an unknown identifier is simply not found.
class TnxHandleTable {
public:
  std::uint32_t Register(TnxObject* aObject);
  void Unregister(std::uint32_t aID);
  TnxObject* Lookup(std::uint32_t aID) const;
  template <class T>
  T* LookupAs(std::uint32_t aID) const {
    return dynamic_cast<T*>(Lookup(aID));
  }
  std::size_t Count() const;

private:
  mutable std::mutex FLock;
  std::unordered_map<std::uint32_t, TnxObject*> FObjects;
  std::uint32_t FNext = 0;
};
TnxHandleTable& nxObjectHandles();
// Whether aID names a live engine object; returns it.
bool nxIsValidObjectPointer(std::uint32_t aID, TnxObject*& aObject);

// ---- Locales and code pages ---------------------------------------------------------------------

using TnxCatalogue = std::vector<std::pair<std::string, std::int32_t>>;  // sorted by name
const TnxCatalogue& nxSystemLocales();
const TnxCatalogue& nxSystemCodePages();
std::int32_t nxLocaleFromName(const std::string& aName);
std::string nxLocaleToName(std::int32_t aLocale);
std::int32_t nxCodePageFromName(const std::string& aName);
std::string nxCodePageToName(std::int32_t aCodePage);
bool nxIsKnownLocale(std::int32_t aLocale);
bool nxIsKnownCodePage(std::int32_t aCodePage);
// The name of a Windows locale id in the fixed table, or empty.
std::string nxFixedLocaleName(std::int32_t aLocale);
// The ICU locale of a Windows locale id ("cs_CZ"), empty when unknown.
std::string nxLocaleToIcu(std::int32_t aLocale);
// The ICU converter name of a Windows code page, empty when unknown.
std::string nxCodePageToIcu(std::int32_t aCodePage);

// The locale's default ANSI code page; -1 when it cannot be told.
std::int32_t nxLocaleCodePage(std::int32_t aLocale);
// The calling thread's locale (Czech, 1029, unless set) and its code page.
std::int32_t nxThreadLocale();
void nxSetThreadLocale(std::int32_t aLocale);
std::int32_t nxThreadLocaleCodePage();
const TFormatSettings& nxLocaleFormatSettings(std::int32_t aLocale);
const TFormatSettings& nxInvariantFormatSettings();

struct TnxNLSVersionInfo {
  std::uint32_t dwNLSVersionInfoSize = 32;
  std::uint32_t dwNLSVersion = 0;
  std::uint32_t dwDefinedVersion = 0;
  std::uint32_t dwEffectiveId = 0;
  TGUID guidCustomVersion;
};
// The version of the locale's sorting rules (the ICU collator's).
void nxLocaleNLSVersion(std::int32_t aLocale, TnxNLSVersionInfo& aInfo);

}  // namespace korvi
