// libFuzzer target: the point parameters as comma text (the attribute form) and their markers.
// A list set from a text and read back as text sets the same list again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "objects/T_ObjPoint.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Ref<TObjPoint> p(new TObjPoint());
  p->SetOrigin(TMapCoordF{1000, 2000});
  p->SetAttributeByKind(akPointParams, TVariant(text));
  const std::string once = AttrToText(p->GetAttributeByKind(akPointParams));
  Ref<TObjPoint> q(new TObjPoint());
  q->SetAttributeByKind(akPointParams, TVariant(once));
  if (AttrToText(q->GetAttributeByKind(akPointParams)) != once) __builtin_trap();
  for (int i = 0; i < p->ParameterCount(); ++i) p->ExpandParameter(p->GetParameter(p->GetParameterName(i)));
  p->ExpandParameter(text);
  return 0;
}
