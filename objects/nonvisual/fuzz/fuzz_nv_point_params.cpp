// libFuzzer target: the parameters of a point definition. The first byte is the number of
// objects (0 to 7), the rest one parameter line. Parsing reports and skips bad items; every
// accepted item names an existing object; moving and deleting objects keeps every item within the
// list; writing the accepted items and parsing them again gives the same items.

#include <cstddef>
#include <cstdint>
#include <string>

#include "objects/nonvisual/fuzz/NVFuzzKinds.h"
#include "objects/nonvisual/T_ObjPointDef.h"
#include "objects/T_ObjLine.h"
#include "ui/R_Msg.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  SetSilentMode(true);
  nvfuzz::NewObject(0);  // registers the classes
  Ref<tObjPointDef> d(new tObjPointDef());
  const int objects = data[0] % 8;
  for (int i = 0; i < objects; ++i) {
    Ref<IGrfObject> o = QueryInterface<IGrfObject>(CreateMapObjectByKind(2));
    QueryInterface<IGrfLine>(o)->ElementAdd(TDynCoordFArray{{1000000, 1000000}, {1000001, 1000001}});
    d->ObjectAdd(o);
  }
  const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);
  d->AddParameterLine("P=" + line);
  const TPointParamDef items = d->GetParameter("P");
  for (const TPointParamItem& i : items)
    if (i.ObjIndex < 0 || i.ObjIndex >= objects) __builtin_trap();
  d->SetParameter("Q", items);
  if (d->GetParameter("Q") != items) __builtin_trap();
  d->ParameterApply("Q", line);
  if (objects >= 2) {
    d->ObjectSwap(0, objects - 1);
    d->ObjectDelete(objects / 2);
    for (const TPointParamItem& i : d->GetParameter("Q"))
      if (i.ObjIndex < 0 || i.ObjIndex >= objects - 1) __builtin_trap();
  }
  TGrfFileRec rec;
  d->SaveToData(rec);
  return 0;
}
