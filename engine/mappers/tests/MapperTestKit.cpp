#include "engine/mappers/tests/MapperTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace korvi::test {

TTable::TTable() { nxRegisterDictionaryClasses(); }

TnxFieldDescriptor* TTable::Add(TnxFieldType aType, std::int32_t aUnits, std::int32_t aDecPl, std::uint16_t aCodePage) {
  std::string name = "F" + std::to_string(FCount++);
  TnxFieldDescriptor* f = FDict.FieldsDescriptor()->AddField(name, "", aType, aUnits, aDecPl, false);
  if (aCodePage) {
    TnxLocaleDescriptor* l = f->AddLocaleDescriptor();
    l->SetOverrideStorageCodepage(aCodePage);
  }
  return f;
}

TBytes Ext(long double v) {
  TBytes b(10);
  std::memcpy(b.data(), &v, 10);
  return b;
}

TBytes Cur(double aValue) { return Val<std::int64_t>(static_cast<std::int64_t>(aValue * 10000.0 + (aValue < 0 ? -0.5 : 0.5))); }

TBytes Short(const std::string& aText, bool aRaw) {
  std::string a = aRaw ? aText : Utf8ToCp1250(aText);
  TBytes b(1, static_cast<std::uint8_t>(a.size()));
  b.insert(b.end(), a.begin(), a.end());
  return b;
}

TBytes Null(const std::string& aText, bool aRaw) {
  std::string a = aRaw ? aText : Utf8ToCp1250(aText);
  TBytes b(a.begin(), a.end());
  b.push_back(0);
  return b;
}

TBytes Wide(const std::string& aText) {
  std::u16string w = Utf8ToUtf16(aText);
  TBytes b(w.size() * 2 + 2, 0);
  std::memcpy(b.data(), w.data(), w.size() * 2);
  return b;
}

long double AsExt(const TBytes& b) {
  long double v = 0;
  std::memcpy(&v, b.data(), 10);
  return v;
}

std::string ShortText(const TBytes& b) { return Cp1250ToUtf8(std::string(b.begin() + 1, b.begin() + 1 + b[0])); }

std::string NullText(const TBytes& b) { return Cp1250ToUtf8(std::string(reinterpret_cast<const char*>(b.data()))); }

std::string WideText(const TBytes& b) {
  std::u16string w;
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
    char16_t u = static_cast<char16_t>(b[i] | b[i + 1] << 8);
    if (!u) break;
    w.push_back(u);
  }
  return Utf16ToUtf8(w);
}

std::string Text(TnxFieldType aType, const TBytes& b) {
  return aType == nxtShortString ? ShortText(b) : aType == nxtNullString ? NullText(b) : WideText(b);
}

TBytes TextValue(TnxFieldType aType, const std::string& aText) {
  return aType == nxtShortString ? Short(aText) : aType == nxtNullString ? Null(aText) : Wide(aText);
}

TMapRun Map(TnxFieldDescriptor* aSource, TnxFieldDescriptor* aTarget, TnxDataLossAction aAction, const TBytes& aValue,
            bool aWithDescriptor) {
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

const char* ActionName(TnxDataLossAction a) { return nxDataLossActionName(a); }

}  // namespace korvi::test
