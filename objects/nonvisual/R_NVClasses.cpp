#include "objects/nonvisual/R_NVClasses.h"

#include "objects/R_ObjFactory.h"
#include "objects/nonvisual/T_ObjFileAccess.h"
#include "objects/nonvisual/T_ObjHatchDef.h"
#include "objects/nonvisual/T_ObjIdtLock.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjLineDef.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "objects/nonvisual/T_ObjPointDef.h"
#include "objects/nonvisual/T_ObjStyles.h"
#include "objects/nonvisual/T_ObjThemes.h"

namespace korvi {

namespace {
template <class T>
Ref<IMapObject> Make() {
  return Ref<IMapObject>(new T());
}
}  // namespace

void RegisterNVObjectClasses() {
  RegisterMapObjectClass(128, &Make<TObjLevels>);
  RegisterMapObjectClass(129, &Make<TObjIdtLock>);
  RegisterMapObjectClass(130, &Make<TObjPalette>);
  RegisterMapObjectClass(132, &Make<tObjStyles>);
  RegisterMapObjectClass(133, &Make<tObjLinkTable>);
  RegisterMapObjectClass(134, &Make<tObjPointDef>);
  RegisterMapObjectClass(135, &Make<TObjLineDef>);
  RegisterMapObjectClass(136, &Make<TObjHatchDef>);
  RegisterMapObjectClass(137, &Make<TObjLinkDbTable>);
  RegisterMapObjectClass(138, &Make<TObjFileAccess>);
  RegisterMapObjectClass(140, &Make<TObjStyleThemes>);
  RegisterMapObjectClass(141, &Make<TObjLabelThemes>);
  RegisterMapObjectClass(142, &Make<TObjLinkDocSite>);
}

}  // namespace korvi
