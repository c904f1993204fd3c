// libFuzzer target: a projection set from arbitrary numbers and sizes never crashes, transforms
// points both ways, and its XML form is a well-formed document that reads back.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "mapview/T_MapProjection.h"

using namespace korvi;

namespace {
template <class T>
T Take(const std::uint8_t*& p, std::size_t& n) {
  T v{};
  if (n >= sizeof(T)) {
    std::memcpy(&v, p, sizeof(T));
    p += sizeof(T);
    n -= sizeof(T);
  }
  return v;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t* p = data;
  std::size_t n = size;
  const int w = Take<std::uint16_t>(p, n) % 5000, h = Take<std::uint16_t>(p, n) % 5000;
  auto pr = MakeRef<TMapProjection>(w, h);
  const double dpi = Take<double>(p, n), y = Take<double>(p, n), x = Take<double>(p, n);
  const double scale = Take<double>(p, n);
  const float rot = Take<float>(p, n);
  if (Take<std::uint8_t>(p, n) & 1) {
    pr->SetProjection(dpi, TMapCoordF{y, x}, scale, rot);
  } else {
    const double y2 = Take<double>(p, n), x2 = Take<double>(p, n);
    pr->SetProjection(dpi, TMapRectF{TMapCoordF{y, x}, TMapCoordF{y2, x2}, rot},
                      TMapScaleRange{Take<double>(p, n), Take<double>(p, n)});
  }
  const QPoint px(Take<std::int16_t>(p, n), Take<std::int16_t>(p, n));
  const TMapCoordF m = pr->TransformW2R(px);
  pr->TransformR2WF(m);
  pr->MapSize(TMapSize{Take<double>(p, n), static_cast<TMapUnit>(Take<std::uint8_t>(p, n) % 4)});
  pr->BoundingRect();
  auto doc = pr->SaveAsXML();
  if (doc) {
    std::string text;
    doc->SaveToXml(text);
    auto back = MakeRef<TXmlDocument>("");
    back->LoadFromXml(text);
  }
  return 0;
}
