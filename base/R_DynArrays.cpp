#include "base/R_DynArrays.h"

#include <limits>

#include "base/R_Collation.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace dynarray_detail {

namespace {
template <class T>
T Ranged(const TVariant& v, const char* typeName) {
  const std::int64_t x = v.AsInt64();
  if (x < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
      x > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
    throw EVariantError(Format("Hodnota %d je mimo rozsah typu %s", x, typeName));
  return static_cast<T>(x);
}
}  // namespace

void FromVariant(const TVariant& v, std::int16_t& out) { out = Ranged<std::int16_t>(v, "SmallInt"); }
void FromVariant(const TVariant& v, std::int32_t& out) { out = v.AsInteger(); }
void FromVariant(const TVariant& v, std::int64_t& out) { out = v.AsInt64(); }
void FromVariant(const TVariant& v, std::uint8_t& out) { out = Ranged<std::uint8_t>(v, "Byte"); }
void FromVariant(const TVariant& v, std::uint16_t& out) { out = Ranged<std::uint16_t>(v, "Word"); }
void FromVariant(const TVariant& v, std::uint32_t& out) { out = Ranged<std::uint32_t>(v, "Cardinal"); }
void FromVariant(const TVariant& v, double& out) { out = v.AsDouble(); }
void FromVariant(const TVariant& v, std::string& out) { out = v.AsString(); }
void FromVariant(const TVariant& v, bool& out) { out = v.AsBoolean(); }

bool SameElement(const std::string& a, const std::string& b) { return SameText(a, b); }

int CompareElement(const std::string& a, const std::string& b) {
  EnsureCzechCollation();
  return CzechCompare(a, b, true);
}

std::vector<std::string> SplitPieces(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  if (text.empty()) return pieces;
  for (;;) {
    const std::size_t p = separator.empty() ? std::string_view::npos : text.find(separator);
    if (p == std::string_view::npos) {
      pieces.push_back(Trim(text));
      return pieces;
    }
    pieces.push_back(Trim(text.substr(0, p)));
    text.remove_prefix(p + separator.size());
  }
}

}  // namespace dynarray_detail

TStringDynArray MakeStringArray(std::initializer_list<std::string> Items) {
  return TStringDynArray(Items.begin(), Items.end());
}

}  // namespace korvi
