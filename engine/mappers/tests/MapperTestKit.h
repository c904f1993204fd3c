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
  TTable() { nxRegisterDictionaryClasses(); }
  // aCodePage 0: the field has no locale descriptor.
  TnxFieldDescriptor* Add(TnxFieldType aType, std::int32_t aUnits = 0, std::int32_t aDecPl = 0,
                          std::uint16_t aCodePage = 0) {
    std::string name = "F" + std::to_string(FCount++);
    TnxFieldDescriptor* f = FDict.FieldsDescriptor()->AddField(name, "", aType, aUnits, aDecPl, false);
    if (aCodePage) {
      TnxLocaleDescriptor* l = f->AddLocaleDescriptor();
      l->SetOverrideStorageCodepage(aCodePage);
    }
    return f;
  }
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
inline TBytes Ext(long double v) {
  TBytes b(10);
  std::memcpy(b.data(), &v, 10);
  return b;
}
inline TBytes Cur(double aValue) { return Val<std::int64_t>(static_cast<std::int64_t>(aValue * 10000.0 + (aValue < 0 ? -0.5 : 0.5))); }
// 8-bit texts are given in UTF-8 and stored in Windows-1250 unless raw.
inline TBytes Short(const std::string& aText, bool aRaw = false) {
  std::string a = aRaw ? aText : Utf8ToCp1250(aText);
  TBytes b(1, static_cast<std::uint8_t>(a.size()));
  b.insert(b.end(), a.begin(), a.end());
  return b;
}
inline TBytes Null(const std::string& aText, bool aRaw = false) {
  std::string a = aRaw ? aText : Utf8ToCp1250(aText);
  TBytes b(a.begin(), a.end());
  b.push_back(0);
  return b;
}
inline TBytes Wide(const std::string& aText) {
  std::u16string w = Utf8ToUtf16(aText);
  TBytes b(w.size() * 2 + 2, 0);
  std::memcpy(b.data(), w.data(), w.size() * 2);
  return b;
}

template <class T>
T As(const TBytes& b) {
  T v{};
  std::memcpy(&v, b.data(), sizeof(T));
  return v;
}
inline long double AsExt(const TBytes& b) {
  long double v = 0;
  std::memcpy(&v, b.data(), 10);
  return v;
}
inline std::string ShortText(const TBytes& b) { return Cp1250ToUtf8(std::string(b.begin() + 1, b.begin() + 1 + b[0])); }
inline std::string NullText(const TBytes& b) { return Cp1250ToUtf8(std::string(reinterpret_cast<const char*>(b.data()))); }
inline std::string WideText(const TBytes& b) {
  std::u16string w;
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
    char16_t u = static_cast<char16_t>(b[i] | b[i + 1] << 8);
    if (!u) break;
    w.push_back(u);
  }
  return Utf16ToUtf8(w);
}
// The text of any text field.
inline std::string Text(TnxFieldType aType, const TBytes& b) {
  return aType == nxtShortString ? ShortText(b) : aType == nxtNullString ? NullText(b) : WideText(b);
}
inline TBytes TextValue(TnxFieldType aType, const std::string& aText) {
  return aType == nxtShortString ? Short(aText) : aType == nxtNullString ? Null(aText) : Wide(aText);
}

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
inline TMapRun Map(TnxFieldDescriptor* aSource, TnxFieldDescriptor* aTarget, TnxDataLossAction aAction,
                   const TBytes& aValue, bool aWithDescriptor = true) {
  TMapRun r;
  TnxFieldMapperDescriptor desc(aSource->Name(), aTarget->Name(), aAction);
  TnxMappingMethod m;
  auto inst = TnxBaseFieldMapper::CreateMapper(aSource, nullptr, aTarget, nullptr, aWithDescriptor ? &desc : nullptr, m);
  r.ReturnedInstance = inst != nullptr;
  if (!m.Assigned()) return r;
  r.Found = true;
  r.Routine = m.Name ? m.Name : "";
  r.Instance = m.Object != nullptr;
  EXPECT_TRUE(m.Object == nullptr || m.Object == inst.get()) << "the routine's object is not the instance";
  TBytes source(static_cast<std::size_t>(aSource->Length()) + kGuard, 0);
  std::memcpy(source.data(), aValue.data(), std::min(aValue.size(), source.size()));
  TBytes target(static_cast<std::size_t>(aTarget->Length()) + kGuard, 0);
  for (std::size_t i = static_cast<std::size_t>(aTarget->Length()); i < target.size(); ++i) target[i] = 0xCD;
  r.Code = m(source.data(), target.data());
  for (std::size_t i = static_cast<std::size_t>(aTarget->Length()); i < target.size(); ++i)
    if (target[i] != 0xCD) {
      ADD_FAILURE() << "routine " << r.Routine << " wrote past its target field";
      break;
    }
  target.resize(static_cast<std::size_t>(aTarget->Length()));
  r.Target = std::move(target);
  return r;
}

inline const char* ActionName(TnxDataLossAction a) { return nxDataLossActionName(a); }

}  // namespace korvi::test
