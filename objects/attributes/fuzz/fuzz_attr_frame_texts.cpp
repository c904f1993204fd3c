// libFuzzer target: the text forms in which the graphic attributes frame receives attribute
// values (sizes with units, own pen sizes, angles, palette indices, opacities, percentages and any
// text in a numeric attribute) shown by every type whose text needs only the value. Any text is
// shown without fault; a size read is finite with a known unit and its stored text reads back the
// same within the three stored decimals; an angle typed in any format is stored within one turn;
// an opacity shows a per cent from 0 to 100 (-1 only for an own one) and every per cent stored
// shows itself again; a percentage typed is stored as the fraction that shows it.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <string>

#include "objects/T_GrfObject.h"
#include "objects/attributes/R_GrfAttrKinds.h"
#include "rtl/SysUtils.h"

using namespace korvi;

namespace {

void Check(bool Ok) {
  if (!Ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto angles = static_cast<TMapAngleFormat>(data[0] % 3);
  const std::uint8_t pick = data[1];
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  const TVariant value(text);

  // Every type's texts.
  for (int t = 0; t < GrfAttrTypeCount; ++t) {
    std::string shown, unit;
    GrfAttrPlainValueText(static_cast<TGrfAttrType>(t), value, angles, shown);
    GrfAttrPlainStaticText(static_cast<TGrfAttrType>(t), value, angles, unit);
  }

  // Map sizes.
  const TAttrMapSize s = ParseAttrMapSize(text);
  Check(std::isfinite(s.Size) && s.Unit <= muDynamic);
  if (std::fabs(s.Size) < 1e12) {
    const TAttrMapSize again = ParseAttrMapSize(AttrMapSizeText(s.Size, s.Unit));
    Check(again.Unit == s.Unit);
    Check(std::fabs(again.Size - s.Size) <= 0.0005 + 1e-9 * std::fabs(s.Size));
  }

  // Angles typed in any format.
  const double typed = AttrToFloat(value);
  for (TMapAngleFormat f : {afDeg, afRad, afGrad}) {
    const double stored = GrfAttrAngleToStored(f, typed);
    Check(stored >= 0 && stored < 2 * std::numbers::pi);
  }

  // Opacities: what any stored value shows, and every per cent stored and shown again.
  std::string shown;
  GrfAttrPlainValueText(atOpacity, value, angles, shown);
  const int percent = std::stoi(shown);
  Check(percent >= 0 && percent <= 100);
  GrfAttrPlainValueText(atOwnOpacity, value, angles, shown);
  const int own = std::stoi(shown);
  Check(own >= -1 && own <= 100);
  const int p = pick % 102 - 1;
  const int stored = PercentToOpacity(p, true);
  Check(stored >= -1 && stored <= 255);
  Check(OpacityToPercent(stored, true) == p);

  // Colours: a palette index text reads as a number (the frame clamps it to the palette).
  (void)AttrToInt(value, -1);

  // Percentages: the edit shows 100 x the fraction and stores what it shows divided by 100.
  if (std::isfinite(typed) && std::fabs(typed) < 1e9) {
    TAttrContext ctx;
    TAttrEdit edit;
    Check(ReadAttrValue(atPercent, value, ctx, edit));
    TVariant back;
    Check(WriteAttrValue(atPercent, edit, ctx, back));
    Check(std::fabs(AttrToFloat(back) - typed) <= 1e-12 * std::max(1.0, std::fabs(typed)));
  }
  return 0;
}
