#pragma once
// Format in the Pascal style: "%" [index ":"] ["-"] [width] ["." precision] type, with the types
// d u x e f g n m p s, "*" for index, width or precision taken from the arguments, and "%%".
// A malformed format or an argument of the wrong kind raises EConvertError. The format is parsed
// by our own code: outside text passed as an argument is data, never a format.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "rtl/Locale.h"
#include "rtl/SysUtils.h"

namespace korvi {

// One argument of Format (the Pascal "array of const" element).
class TVarRec {
public:
  enum class Kind { Integer, Unsigned, Float, Currency, String, Pointer, Boolean, Char };

  TVarRec(int v) : FKind(Kind::Integer), FInt(v) {}
  TVarRec(long v) : FKind(Kind::Integer), FInt(v) {}
  TVarRec(long long v) : FKind(Kind::Integer), FInt(v) {}
  TVarRec(unsigned v) : FKind(Kind::Unsigned), FUInt(v) {}
  TVarRec(unsigned long v) : FKind(Kind::Unsigned), FUInt(v) {}
  TVarRec(unsigned long long v) : FKind(Kind::Unsigned), FUInt(v) {}
  TVarRec(short v) : FKind(Kind::Integer), FInt(v) {}
  TVarRec(unsigned short v) : FKind(Kind::Unsigned), FUInt(v) {}
  TVarRec(signed char v) : FKind(Kind::Integer), FInt(v) {}
  TVarRec(unsigned char v) : FKind(Kind::Unsigned), FUInt(v) {}
  TVarRec(double v) : FKind(Kind::Float), FFloat(v) {}
  TVarRec(float v) : FKind(Kind::Float), FFloat(v) {}
  TVarRec(bool v) : FKind(Kind::Boolean), FInt(v ? 1 : 0) {}
  TVarRec(char v) : FKind(Kind::Char), FStr(1, v) {}
  TVarRec(const char* v) : FKind(Kind::String), FStr(v ? v : "") {}
  TVarRec(std::string v) : FKind(Kind::String), FStr(std::move(v)) {}
  TVarRec(std::string_view v) : FKind(Kind::String), FStr(v) {}
  TVarRec(const void* v) : FKind(Kind::Pointer), FUInt(reinterpret_cast<std::uintptr_t>(v)) {}
  // Currency is an int64 too: wrap it to pass it as money.
  static TVarRec FromCurrency(Currency v) { TVarRec r(0); r.FKind = Kind::Currency; r.FInt = v; return r; }

  Kind VKind() const { return FKind; }
  std::int64_t AsInt() const { return FInt; }
  std::uint64_t AsUInt() const { return FUInt; }
  double AsFloat() const { return FFloat; }
  const std::string& AsString() const { return FStr; }

private:
  Kind FKind;
  std::int64_t FInt = 0;
  std::uint64_t FUInt = 0;
  double FFloat = 0;
  std::string FStr;
};

using TVarRecs = std::vector<TVarRec>;

std::string FormatV(const std::string& format, const TVarRecs& args,
                    const TFormatSettings& fs = DefaultFormatSettings());

template <class... Args>
std::string Format(const std::string& format, Args&&... args) {
  return FormatV(format, TVarRecs{TVarRec(std::forward<Args>(args))...});
}

}  // namespace korvi
