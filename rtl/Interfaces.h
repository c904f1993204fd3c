#pragma once
// Reference-counted interfaces. An object derives from TInterfacedObject (virtually, so that
// several interfaces share one count) and is held through Ref<T>. An object can hand out
// itself as an interface: Ref<IFoo>(this) inside a method is safe once the object is held by a Ref.

#include <atomic>
#include <cstddef>
#include <utility>

namespace korvi {

class TInterfacedObject {
public:
  TInterfacedObject() = default;
  TInterfacedObject(const TInterfacedObject&) : FRefCount(0) {}
  TInterfacedObject& operator=(const TInterfacedObject&) { return *this; }
  virtual ~TInterfacedObject() = default;

  void _AddRef() const noexcept { FRefCount.fetch_add(1, std::memory_order_relaxed); }
  void _Release() const noexcept {
    if (FRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  int RefCount() const noexcept { return FRefCount.load(std::memory_order_relaxed); }

private:
  mutable std::atomic<int> FRefCount{0};
};

// Interfaces are abstract classes deriving virtually from IInterface.
using IInterface = TInterfacedObject;

template <class T>
class Ref {
public:
  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}
  Ref(T* p) noexcept : FPtr(p) { if (FPtr) FPtr->_AddRef(); }
  Ref(const Ref& o) noexcept : FPtr(o.FPtr) { if (FPtr) FPtr->_AddRef(); }
  Ref(Ref&& o) noexcept : FPtr(std::exchange(o.FPtr, nullptr)) {}
  template <class U>
  Ref(const Ref<U>& o) noexcept : FPtr(o.get()) { if (FPtr) FPtr->_AddRef(); }
  ~Ref() { if (FPtr) FPtr->_Release(); }

  Ref& operator=(const Ref& o) noexcept { Ref(o).swap(*this); return *this; }
  Ref& operator=(Ref&& o) noexcept { Ref(std::move(o)).swap(*this); return *this; }
  Ref& operator=(std::nullptr_t) noexcept { Ref().swap(*this); return *this; }

  T* get() const noexcept { return FPtr; }
  T* operator->() const noexcept { return FPtr; }
  T& operator*() const noexcept { return *FPtr; }
  explicit operator bool() const noexcept { return FPtr != nullptr; }
  void swap(Ref& o) noexcept { std::swap(FPtr, o.FPtr); }
  void reset() noexcept { Ref().swap(*this); }

  friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.FPtr == b.FPtr; }
  friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.FPtr == nullptr; }

private:
  T* FPtr = nullptr;
};

template <class T, class... Args>
Ref<T> MakeRef(Args&&... args) {
  return Ref<T>(new T(std::forward<Args>(args)...));
}

// Supports: asks an object for another of its interfaces.
template <class I, class T>
bool Supports(const Ref<T>& obj, Ref<I>& out) {
  out = Ref<I>(dynamic_cast<I*>(obj.get()));
  return static_cast<bool>(out);
}

template <class I, class T>
bool Supports(const Ref<T>& obj) {
  return dynamic_cast<I*>(obj.get()) != nullptr;
}

template <class I, class T>
Ref<I> QueryInterface(const Ref<T>& obj) {
  return Ref<I>(dynamic_cast<I*>(obj.get()));
}

}  // namespace korvi
