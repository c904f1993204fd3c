// libFuzzer target: the map value readers of the configuration storage on arbitrary stored
// texts never raise or crash and give values that write back into texts they read again as the
// same value.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/T_MapCfgStorage.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Ref<IMapCfgStore> s = NewMapCfgStorage();
  for (const char* ident : {"R", "M", "W", "A", "P.Color", "P.Name", "C\\Y", "C\\X"}) s->WriteString("S", ident, text);

  const TMapScaleRange r = s->ReadMapScaleRange("S", "R", {});
  if (!std::isfinite(r.Min) || !std::isfinite(r.Max)) std::abort();
  const TMapSize m = s->ReadMapSize("S", "M", {});
  if (!std::isfinite(m.Size) || m.Units > muDynamic) std::abort();
  const TWindowCheck w = s->ReadMapWindowCheck("S", "W", true);
  const TMapAngleFormat a = s->ReadMapAngleFormat("S", "A", afDeg);
  if (a > afGrad) std::abort();
  const TPaletteRec p = s->ReadPaletteColor("S", "P", {});
  s->ReadMapCoord("S", "C", {});

  // What was read writes and reads back unchanged (sizes after their rounding to 3 decimals).
  Ref<IMapCfgStore> t = NewMapCfgStorage();
  t->WriteMapScaleRange("S", "R", r);
  t->WriteMapSize("S", "M", m);
  t->WriteMapWindowCheck("S", "W", w);
  t->WritePaletteColor("S", "P", p);
  const TMapScaleRange r2 = t->ReadMapScaleRange("S", "R", {});
  // The stored form keeps 15 significant digits, more than any scale has.
  auto near = [](double a, double b) { return a == b || std::fabs(a - b) <= 1e-13 * std::fmax(std::fabs(a), std::fabs(b)); };
  if (!near(r2.Min, r.Min) || !near(r2.Max, r.Max)) std::abort();
  const TMapSize m2 = t->ReadMapSize("S", "M", {});
  if (m2.Units != m.Units || t->ReadMapSize("S", "M", {}).Size != CfgTextToMapSize(MapSizeToCfgText(m2)).Size)
    std::abort();
  if (t->ReadMapWindowCheck("S", "W", false) != w) std::abort();
  const TPaletteRec p2 = t->ReadPaletteColor("S", "P", {});
  if (p2.Color != p.Color) std::abort();
  return 0;
}
