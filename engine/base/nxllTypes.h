#pragma once
// Shared basic types of the database engine.

#include <array>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "rtl/Guid.h"

namespace korvi {

// The engine's own version number, the protocol version it speaks.
constexpr std::uint32_t nxEngineVersion = 45015;

using TnxErrorCode = std::uint32_t;
using TnxBytes = std::vector<std::uint8_t>;
// Text in an 8-bit code page (the stored "ANSI" forms); plain `std::string` is UTF-8.
using AnsiString = std::string;
using RawByteString = std::string;
// The COM-compatible wide string and the engine's array of UTF-16 code units (no terminator).
using WideString = std::u16string;
using TnxWideString = std::vector<char16_t>;

// A class as the engine names and walks it: its name and its parent. Registries of engines,
// descriptors and components hold these, and a stored description names them.
struct TnxClass {
  const char* Name;
  const TnxClass* Parent;
  bool InheritsFrom(const TnxClass& aOther) const {
    for (const TnxClass* c = this; c; c = c->Parent)
      if (c == &aOther) return true;
    return false;
  }
};

// The engine's plain object: a polymorphic root so that owned data of the engine's lists can be
// freed without knowing their class, and whose class can be named and walked.
class TnxObject {
public:
  TnxObject() = default;
  TnxObject(const TnxObject&) = default;
  TnxObject& operator=(const TnxObject&) = default;
  virtual ~TnxObject() = default;
  static const TnxClass& StaticClass() {
    static const TnxClass c{"TnxObject", nullptr};
    return c;
  }
  virtual const TnxClass& ClassType() const { return StaticClass(); }
  std::string ClassName() const { return ClassType().Name; }
};

// Declares the class record of an engine class: its name and parent for registries and for
// the class names shown in messages.
#define KORVI_NX_CLASS(Cls, ParentCls)                                    \
public:                                                                   \
  static const ::korvi::TnxClass& StaticClass() {                         \
    static const ::korvi::TnxClass c{#Cls, &ParentCls::StaticClass()};    \
    return c;                                                             \
  }                                                                       \
  const ::korvi::TnxClass& ClassType() const override { return StaticClass(); }

// The name of a C++ class as the engine shows it ("EnxBaseException"): the dynamic type's
// demangled name without namespaces and template arguments.
std::string nxTypeName(const std::type_info& info);
template <class T>
std::string nxClassName(const T& object) {
  return nxTypeName(typeid(object));
}

}  // namespace korvi
