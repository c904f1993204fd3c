#include "objects/nonvisual/R_NVClasses.h"

#include "objects/R_ObjFactory.h"
#include "objects/nonvisual/T_ObjIdtLock.h"

namespace korvi {

namespace {
template <class T>
Ref<IMapObject> Make() {
  return Ref<IMapObject>(new T());
}
}  // namespace

void RegisterNVObjectClasses() {
  RegisterMapObjectClass(129, &Make<TObjIdtLock>);
}

}  // namespace korvi
