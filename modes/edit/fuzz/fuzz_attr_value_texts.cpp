// libFuzzer target: the stored texts of attribute values that the attribute toolbar reads from an
// object (sizes "number unit", own pen sizes with the unit "-", font style letters, any text in a
// numeric attribute) through every attribute type. Any text is read without fault; a size read is
// finite with a known unit; what an editor shows, written back and read again, shows the same
// (sizes within their three stored decimals), and an alignment button written is the checked
// one; a size shown through a definition of no size is never written.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "objects/attributes/T_GrfAttrValues.h"
#include "objects/T_GrfObject.h"

using namespace korvi;

namespace {

void Check(bool Ok) {
  if (!Ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const auto type = static_cast<TGrfAttrType>(data[0] % GrfAttrTypeCount);
  const std::uint8_t variant = data[1] % 20;
  const auto angle = static_cast<TMapAngleFormat>(data[2] % 3);
  const std::string text(reinterpret_cast<const char*>(data) + 3, size - 3);

  const TAttrMapSize s = ParseAttrMapSize(text);
  Check(std::isfinite(s.Size) && s.Unit <= muDynamic);

  TAttrContext ctx;
  ctx.Variant = variant;
  ctx.AngleFormat = angle;
  ctx.Stored = TVariant(text);
  TAttrEdit shown;
  if (!ReadAttrValue(type, ctx.Stored, ctx, shown)) return 0;

  for (TAttrItemRole role : {irEditor, irUnit}) {
    ctx.Role = role;
    TVariant written;
    if (!WriteAttrValue(type, shown, ctx, written)) {
      // Only a zoom shown as a size over a definition of no size, and font or alignment buttons
      // of another variant, are left unwritten.
      Check((type == atPercentAsSize && variant == ivAsSize) || type == atFontStyles ||
            type == atFontHorzJustification || type == atFontVertJustification);
      continue;
    }
    TAttrContext again = ctx;
    again.Stored = written;
    TAttrEdit reread;
    Check(ReadAttrValue(type, written, again, reread));
    if (type == atMapSize || type == atOwnPenSize) {
      Check(reread.Unit == shown.Unit);
      if (std::isfinite(shown.Number) && std::fabs(shown.Number) < 1e12)
        Check(std::fabs(reread.Number - shown.Number) <= 0.0005 + 1e-9 * std::fabs(shown.Number));
    } else if (type == atFontStyles) {
      Check(reread.Checked == shown.Checked);
    } else if (type == atLineCapZoom) {
      Check(reread.Index == shown.Index);
    } else if (type == atFontHorzJustification || type == atFontVertJustification) {
      // Writing an alignment button is its click: that button is the checked one afterwards.
      Check(reread.Checked);
    }
  }
  return 0;
}
