#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <typeinfo>

#include "objects/T_GrfObject.h"

namespace korvi {

// The graphic interface of a map object, or none when the object has none: what
// QueryInterface<IGrfObject> answers. The interface cast through the objects' many virtual bases
// costs some 2 600 instructions, and the reading, preview and writing of a moved selection asked
// it for every object. Both interfaces are virtual bases, so an object has one of each, and in
// objects of one most-derived class the graphic interface lies at one distance from the map
// interface: the cast is made for the first object of each class (per thread) and the distance
// it found is added for the others.
inline IGrfObject* GrfObjectOf(IMapObject* M) {
  if (!M) return nullptr;
  struct TSeen {
    const std::type_info* Type = nullptr;
    std::ptrdiff_t Distance = 0;
    bool Has = false;
  };
  // A few classes at a time: a selection mixes lines, areas, points and texts.
  thread_local std::array<TSeen, 16> seen{};
  const std::type_info* type = &typeid(*M);
  TSeen& e = seen[(reinterpret_cast<std::uintptr_t>(type) >> 4) % seen.size()];
  if (e.Type != type) {
    IGrfObject* g = dynamic_cast<IGrfObject*>(M);
    e.Type = type;
    e.Has = g != nullptr;
    e.Distance = g ? reinterpret_cast<char*>(g) - reinterpret_cast<char*>(M) : 0;
    return g;
  }
  return e.Has ? reinterpret_cast<IGrfObject*>(reinterpret_cast<char*>(M) + e.Distance) : nullptr;
}

inline Ref<IGrfObject> GrfObjectOf(const Ref<IMapObject>& M) { return Ref<IGrfObject>(GrfObjectOf(M.get())); }

}  // namespace korvi
