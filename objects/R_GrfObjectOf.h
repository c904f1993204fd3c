#pragma once

#include "objects/T_GrfObject.h"
#include "rtl/CastByClass.h"

namespace korvi {

// The graphic interface of a map object, or none when the object has none: what
// QueryInterface<IGrfObject> answers, by the object's class (the reading, preview and writing of
// a moved selection ask it for every object). Only for whole objects: the interface is a virtual
// base.
inline IGrfObject* GrfObjectOf(IMapObject* M) { return CastByClass<IGrfObject>(M); }

inline Ref<IGrfObject> GrfObjectOf(const Ref<IMapObject>& M) { return Ref<IGrfObject>(GrfObjectOf(M.get())); }

}  // namespace korvi
