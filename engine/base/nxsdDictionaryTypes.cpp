#include "engine/base/nxsdDictionaryTypes.h"

#include <atomic>

#include "engine/base/nxllUtils.h"
#include "rtl/SysUtils.h"

namespace korvi {

// ==== Versions, switches, block sizes ==============================================================

namespace {

std::atomic<int> gDisableLocaleFixes{-1};  // -1: not yet taken from the command line

}  // namespace

bool nxDisable30900LocaleFixes() {
  int v = gDisableLocaleFixes.load();
  if (v < 0) {
    v = nxFindCmdLineSwitch("Disable30900LocaleFixes") ? 1 : 0;
    int expected = -1;
    gDisableLocaleFixes.compare_exchange_strong(expected, v);
    v = gDisableLocaleFixes.load();
  }
  return v == 1;
}

void nxSetDisable30900LocaleFixes(bool aValue) { gDisableLocaleFixes.store(aValue ? 1 : 0); }

bool nxDefaultUseByteOrderForWideString() { return !nxDisable30900LocaleFixes(); }

std::uint32_t nxConvertDefaultLocale(std::uint32_t aLocale) {
  switch (aLocale) {
    case 0x0000:  // LANG_NEUTRAL
    case 0x0400:  // LOCALE_USER_DEFAULT
    case 0x0800:  // LOCALE_SYSTEM_DEFAULT
    case 0x0C00:  // LOCALE_CUSTOM_DEFAULT
    case 0x1000:  // LOCALE_CUSTOM_UNSPECIFIED
    case 0x1400:  // LOCALE_CUSTOM_UI_DEFAULT
      return nxSystemDefaultLocale;
    default:
      return aLocale;
  }
}

std::uint32_t nxBlockSizeBytes(TnxBlockSize aBlockSize) {
  switch (aBlockSize) {
    case nxbs4k: return 4096;
    case nxbs8k: return 8192;
    case nxbs16k: return 16384;
    case nxbs32k: return 32768;
    case nxbs64k: return 65536;
    case nxbs4M: return 4u * 1024u * 1024u;
  }
  return 4096;
}

namespace {
const char* const kNullBehaviourNames[] = {"nbTop", "nbBottom", "nbAsAscend", "nbFilterNull", "nbFilterNonNull"};
}

const char* nxNullBehaviourName(TnxNullBehaviour a) {
  return a <= nbFilterNonNull ? kNullBehaviourNames[a] : "";
}

bool nxNullBehaviourFromName(const std::string& aName, TnxNullBehaviour& aValue) {
  for (int i = 0; i <= nbFilterNonNull; ++i)
    if (SameText(aName, kNullBehaviourNames[i])) {
      aValue = static_cast<TnxNullBehaviour>(i);
      return true;
    }
  return false;
}

}  // namespace korvi
