#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <typeinfo>

namespace korvi {

// What dynamic_cast<To*>(aObject) answers, found by the object's class. A cast through classes of
// many bases, virtual ones above all, costs some 500 to 2 600 instructions; paths that cast every
// object of a large run (the objects of a moved selection, every request's handle) pay that each
// time. In whole objects of one most-derived class the target lies at one distance from the whole
// object, so the first object of each class (per thread) is cast and the others get that distance
// added. The object must be whole (built and not being destroyed) unless To is no virtual base of
// it: a part still being built reports the class of that part, whose virtual bases lie elsewhere
// in the whole.
template <class To, class From>
To* CastByClass(From* aObject) {
  if (!aObject) return nullptr;
  struct TSeen {
    const std::type_info* Type = nullptr;
    std::ptrdiff_t Distance = 0;
    bool Has = false;
  };
  // A few classes at a time: a run mixes a handful (lines, areas, points and texts; the handle kinds).
  thread_local std::array<TSeen, 16> seen{};
  const std::type_info* type = &typeid(*aObject);
  char* whole = static_cast<char*>(dynamic_cast<void*>(aObject));
  TSeen& e = seen[(reinterpret_cast<std::uintptr_t>(type) >> 4) % seen.size()];
  if (e.Type != type) {
    To* to = dynamic_cast<To*>(aObject);
    e.Type = type;
    e.Has = to != nullptr;
    e.Distance = to ? reinterpret_cast<char*>(to) - whole : 0;
    return to;
  }
  return e.Has ? reinterpret_cast<To*>(whole + e.Distance) : nullptr;
}

}  // namespace korvi
