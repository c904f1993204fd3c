#pragma once
// The invoke registry: interfaces described precisely enough to be called and implemented without
// code written for each call. An interface is described in C++: its identifier, and for each method
// its wire index, its name and the names and kinds of its parameters (in, out, in-out), deduced
// from the method's C++ signature at compile time together with a typed invoker that calls the
// method on an object from an array of argument pointers. A dynamic implementation of the
// interface (the client's stand-in for a remote object) is a small class whose every method hands
// its argument pointers to a dispatcher; it is compiled too, never generated at run time, so no
// memory is ever made writable and executable.
//
// The metadata, the argument-pointer arrays (one pointer per parameter in the method's order, then
// one to the result) and the dispatcher contract are what the invokable proxies and stubs use to
// carry calls of any described interface.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/remote/objects/nxroBase.h"
#include "rtl/Variant.h"

namespace korvi {

enum TCallConv : std::uint8_t { ccReg, ccCdecl, ccPascal, ccStdCall, ccSafeCall };
enum TnxResultIn : std::uint8_t { riNone, riInParam, riEAX, riEAXHRESULT, riEAXEDX, riST0 };

constexpr std::uint8_t pfVar = 0x01;
constexpr std::uint8_t pfConst = 0x02;
constexpr std::uint8_t pfOut = 0x20;

// The kinds of values a described method may take and return.
enum TnxParamKind : std::uint8_t {
  pkInt32,
  pkUInt32,
  pkInt64,
  pkDouble,
  pkSingle,
  pkBoolean,
  pkString,
  pkVariant,
  pkInterface,
  pkGuid,
  pkBytes,
};

// Writers and readers that carry interface references (the channel's request and reply forms).
class InxInterfaceWriter {
public:
  virtual ~InxInterfaceWriter() = default;
  virtual TnxHResult WriteInterface(const TGUID& aIID, const Ref<IInterface>& aInterface) = 0;
};
class InxInterfaceReader {
public:
  virtual ~InxInterfaceReader() = default;
  virtual TnxHResult ReadInterface(const TGUID& aIID, Ref<IInterface>& aInterface) = 0;
};

// What the frames and the stream forms need of a value kind.
struct TnxValueOps {
  TnxParamKind Kind;
  const char* TypeName;
  std::uint32_t Size;       // size of the C++ value in a frame's buffer
  std::uint32_t Align;
  std::uint32_t WireSize;   // size of the value in the platform's argument layout (4 for references)
  void (*Construct)(void* aPlace);
  void (*Destroy)(void* aPlace);
  void (*Copy)(void* aTarget, const void* aSource);
  TnxHResult (*Write)(TnxWriter& aWriter, const void* aValue, const TGUID& aIID);
  TnxHResult (*Read)(TnxReader& aReader, void* aValue, const TGUID& aIID);
};

// Variants and byte arrays in their stream forms.
TnxHResult nxWriteVariantValue(TnxWriter& aWriter, const TVariant& aValue);
TnxHResult nxReadVariantValue(TnxReader& aReader, TVariant& aValue);

// The largest array or text a reader accepts from a peer in one value.
constexpr std::int64_t nxMaxValueBytes = 64ll << 20;

namespace nxro_detail {
// Interface values travel as references: the writer or reader must carry them.
TnxHResult WriteInterfaceValue(TnxWriter& aWriter, const Ref<IInterface>& aValue, const TGUID& aIID);
TnxHResult ReadInterfaceValue(TnxReader& aReader, Ref<IInterface>& aValue, const TGUID& aIID);
extern const TnxValueOps OpsInt32, OpsUInt32, OpsInt64, OpsDouble, OpsSingle, OpsBoolean, OpsString, OpsVariant,
    OpsGuid, OpsBytes;
}  // namespace nxro_detail

template <class T>
struct TnxValueKind;  // a C++ type the framework cannot carry has no kind
template <> struct TnxValueKind<std::int32_t> { static const TnxValueOps& Ops() { return nxro_detail::OpsInt32; } };
template <> struct TnxValueKind<std::uint32_t> { static const TnxValueOps& Ops() { return nxro_detail::OpsUInt32; } };
template <> struct TnxValueKind<std::int64_t> { static const TnxValueOps& Ops() { return nxro_detail::OpsInt64; } };
template <> struct TnxValueKind<double> { static const TnxValueOps& Ops() { return nxro_detail::OpsDouble; } };
template <> struct TnxValueKind<float> { static const TnxValueOps& Ops() { return nxro_detail::OpsSingle; } };
template <> struct TnxValueKind<bool> { static const TnxValueOps& Ops() { return nxro_detail::OpsBoolean; } };
template <> struct TnxValueKind<std::string> { static const TnxValueOps& Ops() { return nxro_detail::OpsString; } };
template <> struct TnxValueKind<TVariant> { static const TnxValueOps& Ops() { return nxro_detail::OpsVariant; } };
template <> struct TnxValueKind<TGUID> { static const TnxValueOps& Ops() { return nxro_detail::OpsGuid; } };
template <> struct TnxValueKind<std::vector<std::uint8_t>> {
  static const TnxValueOps& Ops() { return nxro_detail::OpsBytes; }
};
// An interface of a described type: Ref<I>, I with its IID.
template <class I>
struct TnxValueKind<Ref<I>> {
  static const TnxValueOps& Ops() {
    static const TnxValueOps ops{
        pkInterface, "interface", sizeof(Ref<I>), alignof(Ref<I>), 4,
        [](void* p) { new (p) Ref<I>(); },
        [](void* p) { static_cast<Ref<I>*>(p)->~Ref<I>(); },
        [](void* t, const void* s) { *static_cast<Ref<I>*>(t) = *static_cast<const Ref<I>*>(s); },
        [](TnxWriter& w, const void* v, const TGUID& iid) {
          return nxro_detail::WriteInterfaceValue(w, Ref<IInterface>(static_cast<const Ref<I>*>(v)->get()), iid);
        },
        [](TnxReader& r, void* v, const TGUID& iid) {
          Ref<IInterface> o;
          TnxHResult res = nxro_detail::ReadInterfaceValue(r, o, iid);
          if (res < 0) return res;
          *static_cast<Ref<I>*>(v) = Ref<I>(dynamic_cast<I*>(o.get()));
          if (o && !*static_cast<Ref<I>*>(v)) return nxE_NOINTERFACE;
          return nxS_OK;
        }};
    return ops;
  }
};
template <class T>
struct TnxIIDOf {
  static TGUID Get() { return TGUID{}; }
};
template <class I>
struct TnxIIDOf<Ref<I>> {
  static TGUID Get() { return I::IID; }
};

struct TnxIntfMetaData;

struct TnxIntfParamEntry {
  std::string ipeName;
  std::string ipeTypeName;
  std::int16_t ipeOrgPos = 0;  // declared position; -2 for a function's result
  std::int16_t ipePos = 0;     // index in the method's argument-pointer array
  const TnxValueOps* ipeOps = nullptr;
  TGUID ipeIID;                // the interface of an interface value
  std::uint32_t ipeSize = 0;
  std::uint32_t ipeAlignedSize = 0;
  std::uint32_t ipeSizeOnStack = 0;
  std::uint32_t ipeBufferOffset = 0;
  std::uint8_t ipeFlags = 0;
  bool ipeByRef = false;
};

class InxInvokeDispatcher;

struct TnxIntfMethEntry {
  std::string imeName;
  std::uint32_t imePos = 0;  // the method's wire index: its slot after the three of IInterface
  std::vector<TnxIntfParamEntry> imeParams;
  TnxIntfParamEntry imeResult;
  std::uint32_t imeSizeOnStack = 0;
  std::uint32_t imeParamCount = 0;
  std::uint64_t imeByRefFlags = 0;
  std::uint32_t imeBufferSize = 0;
  TnxResultIn imeResultIn = riNone;
  bool imeHasRTTI = false;
  TCallConv imeCC = ccSafeCall;
  // Calls the method of an object from the argument pointers (the result into the last one);
  // exceptions of the method pass through.
  void (*imeInvoke)(IInterface* aTarget, void** aParams) = nullptr;
  // The same in two steps, for a caller that calls one object many times: the object as the
  // method's class (null when it is none), once; then the call on what that gave.
  void* (*imeCastTarget)(IInterface* aTarget) = nullptr;
  void (*imeInvokeOn)(void* aCastTarget, void** aParams) = nullptr;
  const TnxIntfMetaData* imeOwner = nullptr;
};

class InxInvokeStub;
using TnxMakeInvokeStub = Ref<InxInvokeStub> (*)(const TnxIntfMetaData& aMetaData,
                                                 const Ref<InxInvokeDispatcher>& aDispatcher);

struct TnxIntfMetaData {
  std::string imdName;
  std::string imdUnitName;
  bool imdHasRTTI = false;
  std::vector<TnxIntfMethEntry> imdMethods;  // the three of IInterface first (empty entries)
  TGUID imdInterfaceID;
  std::uint32_t imdNumAnc = 3;
  bool imdContainsSafeCall = false;
  TnxMakeInvokeStub imdMakeStub = nullptr;
  TnxInterfaceCaster imdCast = nullptr;
};

class InxInvokeHasIntfMetaData : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{D87768F0-3B63-40A8-9617-B558EC7E598D}");
  virtual const TnxIntfMetaData* GetMetaData() = 0;
};

class InxCallFrame : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{6DABF6D0-4419-4074-9CF4-75145AC8A34B}");
  virtual const TnxIntfMethEntry* GetMethEntry() = 0;
  virtual TnxHResult CopyParams(void* const* aSource) = 0;
  // Calls the target (or the frame's dispatcher); exceptions of the method pass through.
  virtual TnxHResult Invoke() = 0;
};

// A dynamic implementation of a described interface: Interface() is the object that implements it,
// every call of which reaches the dispatcher.
class InxInvokeStub : public InxInvokeHasIntfMetaData {
public:
  static constexpr TGUID IID = nxGuid("{56DB88BE-4047-4EBA-AEE6-056C9789F2AE}");
  virtual Ref<IInterface> Interface() = 0;
  // What the implementation keeps alive while the client holds it (the remote object's proxy).
  virtual void SetKeepAlive(const Ref<IInterface>& aOwner) = 0;
};

class InxInvokeProxy : public InxInvokeHasIntfMetaData {
public:
  static constexpr TGUID IID = nxGuid("{2947B3EE-7205-417C-BF1D-0F247E43FAB4}");
  virtual TnxHResult AllocCallFrame(std::uint32_t aIndex, const TnxIntfMethEntry*& aMethod, Ref<InxCallFrame>& aFrame,
                                    void**& aParams) = 0;
  virtual TnxHResult WrapCallFrame(const TnxIntfMethEntry* aMethod, void** aParams, Ref<InxCallFrame>& aFrame) = 0;
  virtual TnxHResult CloneCallFrame(const TnxIntfMethEntry* aMethod, void* const* aSource, Ref<InxCallFrame>& aFrame,
                                    void**& aParams) = 0;
  // Calls the target with argument pointers the caller owns (a frame without a frame object);
  // exceptions of the method pass through. aMethod must be one of this proxy's descriptions.
  virtual void CallMethod(const TnxIntfMethEntry* aMethod, void** aParams) = 0;
};

class InxInvokeDispatcher : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{C3F2D6CD-5F5F-4347-9235-5A19DEED195E}");
  virtual void Dispatch(const TnxIntfMethEntry& aMethod, void** aParams) = 0;
};

class InxInvokeInterceptor : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{7DC415F5-B252-457E-A57C-393CD326275C}");
  virtual TnxHResult Intercept(const TnxIntfMethEntry& aMethod, void** aParams, const Ref<InxCallFrame>& aFrame) = 0;
};

class InxInvokeStubFactory : public InxInvokeHasIntfMetaData {
public:
  static constexpr TGUID IID = nxGuid("{F42EA706-AF05-49D6-AA18-F33A7CB0D1E5}");
  virtual TnxHResult CreateStub(const Ref<InxInvokeDispatcher>& aDispatcher, Ref<InxInvokeStub>& aStub) = 0;
};

class InxInvokeProxyFactory : public InxInvokeHasIntfMetaData {
public:
  static constexpr TGUID IID = nxGuid("{0E6E1831-4B1A-4AE4-AF4B-DD2AFB538F79}");
  virtual TnxHResult CreateProxy(const Ref<IInterface>& aInterface, Ref<InxInvokeProxy>& aProxy) = 0;
};

class InxInvokeRegistry : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{0EA94687-68AF-4112-8B0A-EC27E250F3EB}");
  // Registers a description; a known interface keeps its first registration. Returns the index.
  virtual std::size_t RegisterInterface(const TnxIntfMetaData& aMetaData) = 0;
  virtual void RegisterStubFactory(const Ref<InxInvokeStubFactory>& aFactory) = 0;
  virtual void RegisterProxyFactory(const Ref<InxInvokeProxyFactory>& aFactory) = 0;
  virtual TnxHResult HasRTTI(const TGUID& aIID) = 0;
  virtual TnxHResult CreateStub(const TGUID& aIID, const Ref<InxInvokeDispatcher>& aDispatcher,
                                Ref<InxInvokeStub>& aStub) = 0;
  virtual TnxHResult CreateProxy(const TGUID& aIID, const Ref<IInterface>& aInterface, Ref<InxInvokeProxy>& aProxy) = 0;
  virtual TnxHResult CreateWrapper(const Ref<IInterface>& aInterface, const Ref<InxInvokeInterceptor>& aInterceptor,
                                   Ref<IInterface>& aWrapper) = 0;
  // Calls aCallback with each description in registration order, stopping at the first failure.
  virtual TnxHResult Iterate(const std::function<TnxHResult(const TnxIntfMetaData&)>& aCallback) = 0;
  // The description of a registered interface (null when unknown); it lives as long as the registry.
  virtual const TnxIntfMetaData* Find(const TGUID& aIID) = 0;
};

Ref<InxInvokeRegistry> GetInvokeRegistry();
Ref<InxInvokeRegistry> nxNewInvokeRegistry();

// ---- Describing an interface in C++ -------------------------------------------------------------------

// The base of a dynamic implementation of interface I: derive, and implement every method of I
// by `return Call<index>(arguments...)` (index: the method's place in the description, from 0).
template <class I>
class TnxInvokeStubOf : public I, public InxInvokeStub, public InxUnknown {
public:
  TnxInvokeStubOf(const TnxIntfMetaData& aMetaData, const Ref<InxInvokeDispatcher>& aDispatcher)
      : isMeta(&aMetaData), isDispatcher(aDispatcher) {}
  const TnxIntfMetaData* GetMetaData() override { return isMeta; }
  Ref<IInterface> Interface() override { return Ref<IInterface>(static_cast<I*>(this)); }
  void SetKeepAlive(const Ref<IInterface>& aOwner) override { isKeepAlive = aOwner; }
  TnxHResult QueryInterface(const TGUID& aIID, Ref<IInterface>& aObj) override {
    aObj = nullptr;
    if (aIID == I::IID || aIID == InxInvokeStub::IID) {
      aObj = Ref<IInterface>(static_cast<I*>(this));
      return nxS_OK;
    }
    if (aIID == InxInvokeDispatcher::IID) {
      aObj = Ref<IInterface>(isDispatcher.get());
      return nxS_OK;
    }
    // Everything else is the dispatcher's: a remote object's other interfaces come from its proxy.
    return nxQueryInterface(isDispatcher.get(), aIID, aObj);
  }
  // The dispatcher (the interface proxy that carries the calls).
  const Ref<InxInvokeDispatcher>& Dispatcher() const { return isDispatcher; }

protected:
  template <std::size_t M, class R, class... A>
  R Call(A&&... aArgs) {
    const TnxIntfMethEntry& m = isMeta->imdMethods[isMeta->imdNumAnc + M];
    if constexpr (std::is_void_v<R>) {
      void* p[sizeof...(A) + 1] = {const_cast<void*>(static_cast<const void*>(&aArgs))..., nullptr};
      isDispatcher->Dispatch(m, p);
    } else {
      R result{};
      void* p[sizeof...(A) + 1] = {const_cast<void*>(static_cast<const void*>(&aArgs))..., &result};
      isDispatcher->Dispatch(m, p);
      return result;
    }
  }

private:
  const TnxIntfMetaData* isMeta;
  Ref<InxInvokeDispatcher> isDispatcher;
  Ref<IInterface> isKeepAlive;
};

// A parameter's name in a description; nxOut marks a reference parameter that only returns a value.
struct TnxParamName {
  TnxParamName(const char* aName) : Name(aName) {}
  TnxParamName(const char* aName, bool aOut) : Name(aName), Out(aOut) {}
  const char* Name;
  bool Out = false;
};
inline TnxParamName nxOut(const char* aName) { return TnxParamName(aName, true); }

namespace nxro_detail {
template <class M>
struct TSig;
template <class C, class R, class... A>
struct TSig<R (C::*)(A...)> {
  using Class = C;
  using Result = R;
  using Args = std::tuple<A...>;
  static constexpr std::size_t Count = sizeof...(A);
};

template <class A>
decltype(auto) ArgOf(void* p) {
  using T = std::remove_cv_t<std::remove_reference_t<A>>;
  return *static_cast<T*>(p);
}

template <auto M, std::size_t... Is>
void InvokeMethodOn(void* aCastTarget, void** aParams, std::index_sequence<Is...>) {
  using S = TSig<decltype(M)>;
  using C = typename S::Class;
  using R = typename S::Result;
  C* obj = static_cast<C*>(aCastTarget);
  if (!obj) throw EnxRemotingError(nxE_NOINTERFACE, "Objekt nemá volané rozhraní.");
  if constexpr (std::is_void_v<R>) {
    (obj->*M)(ArgOf<std::tuple_element_t<Is, typename S::Args>>(aParams[Is])...);
  } else {
    *static_cast<R*>(aParams[S::Count]) = (obj->*M)(ArgOf<std::tuple_element_t<Is, typename S::Args>>(aParams[Is])...);
  }
}

template <auto M>
void* CastTargetOf(IInterface* aTarget) {
  return dynamic_cast<typename TSig<decltype(M)>::Class*>(aTarget);
}

template <auto M>
void InvokeOnOf(void* aCastTarget, void** aParams) {
  InvokeMethodOn<M>(aCastTarget, aParams, std::make_index_sequence<TSig<decltype(M)>::Count>{});
}

template <auto M>
void InvokeOf(IInterface* aTarget, void** aParams) {
  InvokeOnOf<M>(CastTargetOf<M>(aTarget), aParams);
}

void FinishMethod(TnxIntfMethEntry& aMethod);

template <class A>
TnxIntfParamEntry ParamOf(const TnxParamName& aName, std::int16_t aPos) {
  using T = std::remove_cv_t<std::remove_reference_t<A>>;
  TnxIntfParamEntry p;
  p.ipeName = aName.Name;
  p.ipeOps = &TnxValueKind<T>::Ops();
  p.ipeTypeName = p.ipeOps->TypeName;
  p.ipeIID = TnxIIDOf<T>::Get();
  p.ipeOrgPos = aPos;
  p.ipePos = aPos;
  if constexpr (std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>)
    p.ipeFlags = aName.Out ? pfOut : pfVar;
  else
    p.ipeFlags = pfConst;
  return p;
}

template <class Args, std::size_t... Is>
void ParamsOf(std::vector<TnxIntfParamEntry>& aOut, const std::vector<TnxParamName>& aNames,
              std::index_sequence<Is...>) {
  (aOut.push_back(ParamOf<std::tuple_element_t<Is, Args>>(aNames[Is], static_cast<std::int16_t>(Is))), ...);
}
}  // namespace nxro_detail

// Builds the description of interface I whose dynamic implementation is Stub (a TnxInvokeStubOf<I>).
template <class I, class Stub>
class TnxInterfaceDescriber {
public:
  explicit TnxInterfaceDescriber(const char* aName, const char* aUnitName = "") {
    m.imdName = aName;
    m.imdUnitName = aUnitName;
    m.imdInterfaceID = I::IID;
    m.imdHasRTTI = true;
    m.imdNumAnc = 3;
    m.imdMethods.resize(3);
    m.imdMakeStub = [](const TnxIntfMetaData& aMeta, const Ref<InxInvokeDispatcher>& aDispatcher) {
      return Ref<InxInvokeStub>(new Stub(aMeta, aDispatcher));
    };
    m.imdCast = &nxCastTo<I>;
  }
  // The next method (its index in Stub's Call<index>), with the names of its parameters in order.
  template <auto M>
  TnxInterfaceDescriber& Method(const char* aName, std::initializer_list<TnxParamName> aParams = {}) {
    using S = nxro_detail::TSig<decltype(M)>;
    static_assert(std::is_base_of_v<typename S::Class, I> || std::is_same_v<typename S::Class, I>,
                  "a method of the described interface");
    std::vector<TnxParamName> names(aParams);
    if (names.size() != S::Count) throw Exception(std::string("Popis metody ") + aName + ": počet jmen parametrů nesouhlasí.");
    TnxIntfMethEntry e;
    e.imeName = aName;
    e.imePos = static_cast<std::uint32_t>(m.imdMethods.size());
    e.imeHasRTTI = true;
    e.imeCC = ccSafeCall;
    e.imeInvoke = &nxro_detail::InvokeOf<M>;
    e.imeCastTarget = &nxro_detail::CastTargetOf<M>;
    e.imeInvokeOn = &nxro_detail::InvokeOnOf<M>;
    nxro_detail::ParamsOf<typename S::Args>(e.imeParams, names, std::make_index_sequence<S::Count>{});
    using R = typename S::Result;
    if constexpr (!std::is_void_v<R>) {
      e.imeResult.ipeName = "__Result__";
      e.imeResult.ipeOrgPos = -2;
      e.imeResult.ipeOps = &TnxValueKind<R>::Ops();
      e.imeResult.ipeTypeName = e.imeResult.ipeOps->TypeName;
      e.imeResult.ipeIID = TnxIIDOf<R>::Get();
      e.imeResult.ipeFlags = pfOut;
      // A 32-bit integer result is the method's HRESULT: a failure of the call lands there.
      e.imeResultIn = std::is_same_v<R, std::int32_t> ? riEAXHRESULT
                      : (std::is_same_v<R, double> || std::is_same_v<R, float>) ? riST0
                      : std::is_same_v<R, std::int64_t>                          ? riEAXEDX
                      : (e.imeResult.ipeOps->WireSize > 4 || !std::is_trivially_copyable_v<R>) ? riInParam
                                                                                               : riEAX;
      // A managed result comes back like an out parameter in the reply all the same.
      if (e.imeResultIn == riInParam) e.imeResultIn = riEAX;
    }
    nxro_detail::FinishMethod(e);
    m.imdContainsSafeCall = true;
    m.imdMethods.push_back(std::move(e));
    return *this;
  }
  const TnxIntfMetaData& MetaData() const { return m; }

private:
  TnxIntfMetaData m;
};

// Registers a description with the process's invoke registry and its interface for queries by
// identifier.
std::size_t nxRegisterInvokable(const TnxIntfMetaData& aMetaData);

}  // namespace korvi
