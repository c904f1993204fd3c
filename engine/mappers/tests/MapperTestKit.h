#pragma once
// Test kit of the field mappers: a table with fields of chosen types and code pages, field values
// in their stored forms, and one mapping run over guarded buffers that catches a routine writing
// past its target field.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdLocaleDescriptors.h"
#include "engine/mappers/nxsdFieldMapper.h"
#include "rtl/CodePage.h"

namespace korvi::test {

using TBytes = std::vector<std::uint8_t>;

// A table whose fields the mappers convert between.
class TTable {
public:
  TTable();
  // aCodePage 0: the field has no locale descriptor.
  TnxFieldDescriptor* Add(TnxFieldType aType, std::int32_t aUnits = 0, std::int32_t aDecPl = 0,
                          std::uint16_t aCodePage = 0);
  TnxDataDictionary& Dict() { return FDict; }
  TnxFieldsDescriptor& Fields() { return *FDict.FieldsDescriptor(); }

private:
  TnxDataDictionary FDict;
  int FCount = 0;
};

template <class T>
TBytes Val(T v) {
  TBytes b(sizeof(T));
  std::memcpy(b.data(), &v, sizeof(T));
  return b;
}
TBytes Ext(long double v);
TBytes Cur(double aValue);
// 8-bit texts are given in UTF-8 and stored in Windows-1250 unless raw.
TBytes Short(const std::string& aText, bool aRaw = false);
TBytes Null(const std::string& aText, bool aRaw = false);
TBytes Wide(const std::string& aText);

template <class T>
T As(const TBytes& b) {
  T v{};
  std::memcpy(&v, b.data(), sizeof(T));
  return v;
}
long double AsExt(const TBytes& b);
std::string ShortText(const TBytes& b);
std::string NullText(const TBytes& b);
std::string WideText(const TBytes& b);
// The text of any text field.
std::string Text(TnxFieldType aType, const TBytes& b);
TBytes TextValue(TnxFieldType aType, const std::string& aText);

struct TMapRun {
  bool Found = false;     // a routine was assigned
  TnxErrorCode Code = 0;  // the routine's answer
  TBytes Target;          // the target field's bytes afterwards (zero-filled before)
  std::string Routine;    // the routine's name
  bool Instance = false;  // the routine belongs to an instance
  bool ReturnedInstance = false;
};

constexpr std::size_t kGuard = 16;

// Runs the mapper of a pair once over a fresh, zero-filled target.
TMapRun Map(TnxFieldDescriptor* aSource, TnxFieldDescriptor* aTarget, TnxDataLossAction aAction,
            const TBytes& aValue, bool aWithDescriptor = true);

const char* ActionName(TnxDataLossAction a);

}  // namespace korvi::test
