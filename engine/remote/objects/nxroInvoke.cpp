#include "engine/remote/objects/nxroInvoke.h"

#include <atomic>
#include <memory>

#include <cstring>
#include <map>
#include <mutex>

namespace korvi {

// ---- Values in their stream forms ------------------------------------------------------------------------

namespace {

template <class T>
void ConstructValue(void* p) {
  new (p) T();
}
template <class T>
void DestroyValue(void* p) {
  static_cast<T*>(p)->~T();
}
template <class T>
void CopyValue(void* t, const void* s) {
  *static_cast<T*>(t) = *static_cast<const T*>(s);
}

// Bytes of the variant's simple types, little-endian.
void PutLE(std::uint8_t* p, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint64_t GetLE(const std::uint8_t* p, int n) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) v |= std::uint64_t(p[i]) << (8 * i);
  return v;
}

constexpr std::uint16_t kVarOleStr = 0x0008;
constexpr std::uint16_t kVarArray = 0x2000;
constexpr std::uint16_t kVarByRef = 0x4000;

int SimpleVariantSize(std::uint16_t aType) {
  switch (aType) {
    case varSmallint: case varBoolean: case varWord: return 2;
    case varInteger: case varSingle: case varLongWord: case 0x000A /* error */: return 4;
    case varDouble: case varCurrency: case varDate: case varInt64: case varUInt64: return 8;
    case varShortInt: case varByte: return 1;
    default: return -1;
  }
}

}  // namespace

TnxHResult nxWriteVariantValue(TnxWriter& aWriter, const TVariant& aValue) {
  TVarType t = aValue.VarType();
  if (t == varBytes) {
    TBytes b = aValue.AsBytes();
    aWriter.WriteInteger(std::int32_t(varBytes));
    aWriter.WriteInteger(std::int32_t(1));
    std::uint8_t lo[4] = {0, 0, 0, 0}, hi[4];
    PutLE(hi, static_cast<std::uint32_t>(static_cast<std::int32_t>(b.size()) - 1), 4);
    aWriter.WriteBinary(lo, 4);
    aWriter.WriteBinary(hi, 4);
    aWriter.WriteInteger(static_cast<std::int32_t>(b.size()));
    aWriter.WriteBinary(b.data(), static_cast<std::int32_t>(b.size()));
    return nxS_OK;
  }
  if (t == varString) {
    // Our text is Unicode: it travels as the OLE string, never through a code page.
    aWriter.WriteInteger(std::int32_t(kVarOleStr));
    aWriter.WriteWideString(aValue.AsString());
    return nxS_OK;
  }
  aWriter.WriteInteger(std::int32_t(t));
  std::uint8_t b[8];
  switch (t) {
    case varEmpty: case varNull: return nxS_OK;
    case varDecimal:
      // The exact decimal travels as its text: a size of nothing would lose the value.
      aWriter.WriteString(aValue.AsDecimal().Text());
      return nxS_OK;
    case varBoolean: PutLE(b, aValue.AsBoolean() ? 0xFFFF : 0, 2); break;
    case varShortInt: case varByte: PutLE(b, static_cast<std::uint64_t>(aValue.AsInt64()), 1); break;
    case varSmallint: case varWord: PutLE(b, static_cast<std::uint64_t>(aValue.AsInt64()), 2); break;
    case varInteger: case varLongWord: PutLE(b, static_cast<std::uint64_t>(aValue.AsInt64()), 4); break;
    case varInt64: PutLE(b, static_cast<std::uint64_t>(aValue.AsInt64()), 8); break;
    case varUInt64: PutLE(b, aValue.AsUInt64(), 8); break;
    case varSingle: {
      float f = static_cast<float>(aValue.AsDouble());
      std::uint32_t u;
      std::memcpy(&u, &f, 4);
      PutLE(b, u, 4);
      break;
    }
    case varDouble: case varDate: {
      double d = t == varDate ? aValue.AsDateTime() : aValue.AsDouble();
      std::uint64_t u;
      std::memcpy(&u, &d, 8);
      PutLE(b, u, 8);
      break;
    }
    case varCurrency: PutLE(b, static_cast<std::uint64_t>(aValue.AsCurrency()), 8); break;
    default: return nxRPC_E_INVALID_PARAMETER;
  }
  aWriter.WriteBinary(b, SimpleVariantSize(t));
  return nxS_OK;
}

TnxHResult nxReadVariantValue(TnxReader& aReader, TVariant& aValue) {
  aValue = TVariant();
  std::int32_t word = aReader.ReadInteger();
  std::uint16_t type = static_cast<std::uint16_t>(word) & static_cast<std::uint16_t>(~kVarByRef);
  if (word < 0 || word > 0xFFFF) return nxRPC_E_INVALID_PARAMETER;
  if (type & kVarArray) {
    // Only arrays of bytes are values of ours; they come as one block.
    if (type != varBytes) return nxRPC_E_INVALID_PARAMETER;
    if (aReader.ReadInteger() != 1) return nxRPC_E_INVALID_PARAMETER;
    std::uint8_t lo[4], hi[4];
    aReader.ReadBinary(lo, 4);
    aReader.ReadBinary(hi, 4);
    std::int64_t low = static_cast<std::int32_t>(GetLE(lo, 4)), high = static_cast<std::int32_t>(GetLE(hi, 4));
    std::int64_t count = high - low + 1;
    if (count < 0 || count > nxMaxValueBytes) return nxRPC_E_INVALID_PARAMETER;
    std::int32_t bytes = aReader.ReadInteger();
    if (bytes != count) return nxRPC_E_INVALID_PARAMETER;
    TnxBytes data = aReader.ReadBytes();
    if (static_cast<std::int64_t>(data.size()) != count) return nxRPC_E_INVALID_PARAMETER;
    aValue = TVariant(TBytes(data.begin(), data.end()));
    return nxS_OK;
  }
  switch (type) {
    case varEmpty: return nxS_OK;
    case varNull: aValue = TVariant::Null(); return nxS_OK;
    case kVarOleStr: case varString: aValue = TVariant(aReader.ReadWideString()); return nxS_OK;
    case varDecimal: {
      std::string text = aReader.ReadString();
      TDecimalText d;
      if (!TDecimalText::TryParse(text, d)) return nxRPC_E_INVALID_PARAMETER;
      aValue = TVariant(d);
      return nxS_OK;
    }
    default: break;
  }
  int size = SimpleVariantSize(type);
  if (size < 0 || type == 0x000A) return nxRPC_E_INVALID_PARAMETER;
  std::uint8_t b[8];
  aReader.ReadBinary(b, size);
  std::uint64_t u = GetLE(b, size);
  switch (type) {
    case varBoolean: aValue = TVariant(u != 0); break;
    case varShortInt: aValue = TVariant(static_cast<signed char>(u)); break;
    case varByte: aValue = TVariant(static_cast<unsigned char>(u)); break;
    case varSmallint: aValue = TVariant(static_cast<short>(u)); break;
    case varWord: aValue = TVariant(static_cast<unsigned short>(u)); break;
    case varInteger: aValue = TVariant(static_cast<int>(static_cast<std::int32_t>(u))); break;
    case varLongWord: aValue = TVariant(static_cast<unsigned int>(u)); break;
    case varInt64: aValue = TVariant(static_cast<long long>(u)); break;
    case varUInt64: aValue = TVariant(static_cast<unsigned long long>(u)); break;
    case varSingle: {
      std::uint32_t w = static_cast<std::uint32_t>(u);
      float f;
      std::memcpy(&f, &w, 4);
      aValue = TVariant(f);
      break;
    }
    case varDouble: case varDate: {
      double d;
      std::memcpy(&d, &u, 8);
      aValue = type == varDate ? TVariant::FromDate(d) : TVariant(d);
      break;
    }
    case varCurrency: aValue = TVariant::FromCurrency(static_cast<Currency>(u)); break;
    default: return nxRPC_E_INVALID_PARAMETER;
  }
  return nxS_OK;
}

namespace nxro_detail {

TnxHResult WriteInterfaceValue(TnxWriter& aWriter, const Ref<IInterface>& aValue, const TGUID& aIID) {
  if (!aValue) {
    aWriter.WriteValue(vaNil);
    return nxS_OK;
  }
  auto* iw = dynamic_cast<InxInterfaceWriter*>(&aWriter);
  if (!iw) return nxRPC_E_INVALID_PARAMETER;
  // Objects passed by value are not offered: every interface travels as a reference.
  aWriter.WriteBoolean(false);
  return iw->WriteInterface(aIID, aValue);
}

TnxHResult ReadInterfaceValue(TnxReader& aReader, Ref<IInterface>& aValue, const TGUID& aIID) {
  aValue = nullptr;
  if (aReader.NextValue() == vaNil) {
    aReader.ReadValue();
    return nxS_OK;
  }
  auto* ir = dynamic_cast<InxInterfaceReader*>(&aReader);
  if (!ir) return nxRPC_E_INVALID_PARAMETER;
  if (aReader.ReadBoolean()) return nxRPC_E_INVALID_PARAMETER;  // by value: no class of ours is
  return ir->ReadInterface(aIID, aValue);
}

const TnxValueOps OpsInt32{
    pkInt32, "Integer", 4, 4, 4, ConstructValue<std::int32_t>, DestroyValue<std::int32_t>, CopyValue<std::int32_t>,
    [](TnxWriter& w, const void* v, const TGUID&) {
      w.WriteInteger(*static_cast<const std::int32_t*>(v));
      return nxS_OK;
    },
    [](TnxReader& r, void* v, const TGUID&) {
      std::int64_t x = r.ReadInt64();
      if (x < INT32_MIN || x > INT32_MAX) return nxRPC_E_INVALID_PARAMETER;
      *static_cast<std::int32_t*>(v) = static_cast<std::int32_t>(x);
      return nxS_OK;
    }};
const TnxValueOps OpsUInt32{
    pkUInt32, "Cardinal", 4, 4, 4, ConstructValue<std::uint32_t>, DestroyValue<std::uint32_t>, CopyValue<std::uint32_t>,
    [](TnxWriter& w, const void* v, const TGUID&) {
      // Unsigned 32-bit values take the 64-bit form, so that the high half is never a sign.
      w.WriteInteger(static_cast<std::int64_t>(*static_cast<const std::uint32_t*>(v)));
      return nxS_OK;
    },
    [](TnxReader& r, void* v, const TGUID&) {
      std::int64_t x = r.ReadInt64();
      if (x < 0 || x > UINT32_MAX) return nxRPC_E_INVALID_PARAMETER;
      *static_cast<std::uint32_t*>(v) = static_cast<std::uint32_t>(x);
      return nxS_OK;
    }};
const TnxValueOps OpsInt64{
    pkInt64, "Int64", 8, 8, 8, ConstructValue<std::int64_t>, DestroyValue<std::int64_t>, CopyValue<std::int64_t>,
    [](TnxWriter& w, const void* v, const TGUID&) {
      w.WriteInteger(*static_cast<const std::int64_t*>(v));
      return nxS_OK;
    },
    [](TnxReader& r, void* v, const TGUID&) {
      *static_cast<std::int64_t*>(v) = r.ReadInt64();
      return nxS_OK;
    }};
const TnxValueOps OpsDouble{
    pkDouble, "Double", 8, 8, 8, ConstructValue<double>, DestroyValue<double>, CopyValue<double>,
    [](TnxWriter& w, const void* v, const TGUID&) {
      w.WriteFloat(*static_cast<const double*>(v));
      return nxS_OK;
    },
    [](TnxReader& r, void* v, const TGUID&) {
      *static_cast<double*>(v) = r.ReadFloat();
      return nxS_OK;
    }};
const TnxValueOps OpsSingle{
    pkSingle, "Single", 4, 4, 4, ConstructValue<float>, DestroyValue<float>, CopyValue<float>,
    [](TnxWriter& w, const void* v, const TGUID&) {
      w.WriteFloat(static_cast<double>(*static_cast<const float*>(v)));
      return nxS_OK;
    },
    [](TnxReader& r, void* v, const TGUID&) {
      *static_cast<float*>(v) = static_cast<float>(r.ReadFloat());
      return nxS_OK;
    }};
const TnxValueOps OpsBoolean{
    pkBoolean, "Boolean", 1, 1, 1, ConstructValue<bool>, DestroyValue<bool>, CopyValue<bool>,
    [](TnxWriter& w, const void* v, const TGUID&) {
      // An enumeration of one byte: one Integer.
      w.WriteInteger(std::int32_t(*static_cast<const bool*>(v) ? 1 : 0));
      return nxS_OK;
    },
    [](TnxReader& r, void* v, const TGUID&) {
      std::int32_t x = r.ReadInteger();
      if (x != 0 && x != 1) return nxRPC_E_INVALID_PARAMETER;
      *static_cast<bool*>(v) = x == 1;
      return nxS_OK;
    }};
const TnxValueOps OpsString{
    pkString, "UnicodeString", sizeof(std::string), alignof(std::string), 4, ConstructValue<std::string>,
    DestroyValue<std::string>, CopyValue<std::string>,
    [](TnxWriter& w, const void* v, const TGUID&) {
      w.WriteWideString(*static_cast<const std::string*>(v));
      return nxS_OK;
    },
    [](TnxReader& r, void* v, const TGUID&) {
      *static_cast<std::string*>(v) = r.ReadWideString();
      return nxS_OK;
    }};
const TnxValueOps OpsVariant{
    pkVariant, "Variant", sizeof(TVariant), alignof(TVariant), 16, ConstructValue<TVariant>, DestroyValue<TVariant>,
    CopyValue<TVariant>,
    [](TnxWriter& w, const void* v, const TGUID&) { return nxWriteVariantValue(w, *static_cast<const TVariant*>(v)); },
    [](TnxReader& r, void* v, const TGUID&) { return nxReadVariantValue(r, *static_cast<TVariant*>(v)); }};
const TnxValueOps OpsGuid{
    pkGuid, "TGUID", sizeof(TGUID), alignof(TGUID), 16, ConstructValue<TGUID>, DestroyValue<TGUID>, CopyValue<TGUID>,
    [](TnxWriter& w, const void* v, const TGUID&) {
      w.WriteGuid(*static_cast<const TGUID*>(v));
      return nxS_OK;
    },
    [](TnxReader& r, void* v, const TGUID&) {
      *static_cast<TGUID*>(v) = r.ReadGuid();
      return nxS_OK;
    }};
const TnxValueOps OpsBytes{
    pkBytes, "TBytes", sizeof(std::vector<std::uint8_t>), alignof(std::vector<std::uint8_t>), 4,
    ConstructValue<std::vector<std::uint8_t>>, DestroyValue<std::vector<std::uint8_t>>,
    CopyValue<std::vector<std::uint8_t>>,
    [](TnxWriter& w, const void* v, const TGUID&) {
      const auto& b = *static_cast<const std::vector<std::uint8_t>*>(v);
      if (b.empty()) {
        w.WriteValue(vaNil);
        return nxS_OK;
      }
      w.WriteInteger(static_cast<std::int32_t>(b.size()));
      w.WriteBinary(b.data(), static_cast<std::int32_t>(b.size()));
      return nxS_OK;
    },
    [](TnxReader& r, void* v, const TGUID&) {
      auto& b = *static_cast<std::vector<std::uint8_t>*>(v);
      b.clear();
      if (r.NextValue() == vaNil) {
        r.ReadValue();
        return nxS_OK;
      }
      std::int32_t n = r.ReadInteger();
      if (n < 0 || n > nxMaxValueBytes) return nxRPC_E_INVALID_PARAMETER;
      TnxBytes data = r.ReadBytes();
      if (static_cast<std::int32_t>(data.size()) != n) return nxRPC_E_INVALID_PARAMETER;
      b.assign(data.begin(), data.end());
      return nxS_OK;
    }};

// Sizes and offsets by the platform's rules, as both ends compute them from the description.
void FinishMethod(TnxIntfMethEntry& e) {
  std::uint32_t offset = 0;
  e.imeParamCount = static_cast<std::uint32_t>(e.imeParams.size());
  e.imeSizeOnStack = 0;
  e.imeByRefFlags = 0;
  for (std::size_t i = 0; i < e.imeParams.size(); ++i) {
    TnxIntfParamEntry& p = e.imeParams[i];
    p.ipePos = static_cast<std::int16_t>(i);
    p.ipeSize = p.ipeOps->WireSize;
    p.ipeAlignedSize = (p.ipeSize + 3) & ~3u;
    p.ipeByRef = (p.ipeFlags & (pfVar | pfOut)) != 0 || p.ipeOps->Kind == pkVariant || p.ipeOps->Kind == pkGuid;
    p.ipeSizeOnStack = p.ipeByRef ? 4 : p.ipeAlignedSize;
    e.imeSizeOnStack += p.ipeSizeOnStack;
    if (p.ipeByRef && i < 64) e.imeByRefFlags |= std::uint64_t(1) << i;
    std::uint32_t align = p.ipeOps->Align;
    offset = (offset + align - 1) / align * align;
    p.ipeBufferOffset = offset;
    offset += p.ipeOps->Size;
  }
  if (e.imeResult.ipeOps) {
    std::uint32_t align = e.imeResult.ipeOps->Align;
    offset = (offset + align - 1) / align * align;
    e.imeResult.ipeBufferOffset = offset;
    e.imeResult.ipePos = static_cast<std::int16_t>(e.imeParams.size());
    e.imeResult.ipeSize = e.imeResult.ipeOps->WireSize;
    e.imeResult.ipeAlignedSize = (e.imeResult.ipeSize + 3) & ~3u;
    offset += e.imeResult.ipeOps->Size;
  }
  e.imeBufferSize = offset + 12;
}

}  // namespace nxro_detail

// ---- Call frames --------------------------------------------------------------------------------------------

namespace {

class TBaseCallFrame : public InxCallFrame, public InxInvokeHasIntfMetaData {
public:
  TBaseCallFrame(const TnxIntfMetaData* aMeta, const TnxIntfMethEntry* aMethod, void** aParams,
                 Ref<IInterface> aTarget, Ref<InxInvokeDispatcher> aDispatcher)
      : bcfMetaData(aMeta), bcfMethod(aMethod), bcfParams(aParams), bcfInterface(std::move(aTarget)),
        bcfDispatcher(std::move(aDispatcher)) {}
  const TnxIntfMetaData* GetMetaData() override { return bcfMetaData; }
  const TnxIntfMethEntry* GetMethEntry() override { return bcfMethod; }
  TnxHResult CopyParams(void* const* aSource) override {
    for (std::uint32_t i = 0; i < bcfMethod->imeParamCount; ++i)
      bcfMethod->imeParams[i].ipeOps->Copy(bcfParams[i], aSource[i]);
    if (bcfMethod->imeResultIn >= riEAX && bcfMethod->imeResult.ipeOps && aSource[bcfMethod->imeParamCount])
      bcfMethod->imeResult.ipeOps->Copy(bcfParams[bcfMethod->imeParamCount], aSource[bcfMethod->imeParamCount]);
    return nxS_OK;
  }
  TnxHResult Invoke() override {
    if (bcfDispatcher) bcfDispatcher->Dispatch(*bcfMethod, bcfParams);
    else bcfMethod->imeInvoke(bcfInterface.get(), bcfParams);
    return nxS_OK;
  }

protected:
  const TnxIntfMetaData* bcfMetaData;
  const TnxIntfMethEntry* bcfMethod;
  void** bcfParams;
  Ref<IInterface> bcfInterface;
  Ref<InxInvokeDispatcher> bcfDispatcher;
};

// A frame that owns its argument values: one buffer, each value constructed in its place.
class TAllocatedCallFrame : public TBaseCallFrame {
public:
  TAllocatedCallFrame(const TnxIntfMetaData* aMeta, const TnxIntfMethEntry* aMethod, Ref<IInterface> aTarget,
                      Ref<InxInvokeDispatcher> aDispatcher)
      : TBaseCallFrame(aMeta, aMethod, nullptr, std::move(aTarget), std::move(aDispatcher)),
        acfBuffer(aMethod->imeBufferSize + 16),
        acfParams(aMethod->imeParamCount + 1, nullptr) {
    // The buffer is aligned for the largest value (std::max_align_t) by its first 16 bytes.
    std::uint8_t* base = acfBuffer.data();
    base += (16 - reinterpret_cast<std::uintptr_t>(base) % 16) % 16;
    for (std::uint32_t i = 0; i < aMethod->imeParamCount; ++i) {
      const TnxIntfParamEntry& p = aMethod->imeParams[i];
      acfParams[i] = base + p.ipeBufferOffset;
      p.ipeOps->Construct(acfParams[i]);
      acfConstructed = i + 1;
    }
    if (aMethod->imeResult.ipeOps) {
      acfParams[aMethod->imeParamCount] = base + aMethod->imeResult.ipeBufferOffset;
      aMethod->imeResult.ipeOps->Construct(acfParams[aMethod->imeParamCount]);
      acfResultConstructed = true;
    }
    bcfParams = acfParams.data();
  }
  ~TAllocatedCallFrame() override {
    for (std::uint32_t i = 0; i < acfConstructed; ++i) bcfMethod->imeParams[i].ipeOps->Destroy(acfParams[i]);
    if (acfResultConstructed) bcfMethod->imeResult.ipeOps->Destroy(acfParams[bcfMethod->imeParamCount]);
  }
  void** Params() { return acfParams.data(); }

private:
  std::vector<std::uint8_t> acfBuffer;
  std::vector<void*> acfParams;
  std::uint32_t acfConstructed = 0;
  bool acfResultConstructed = false;
};

class TDynamicInvokeProxy : public InxInvokeProxy {
public:
  TDynamicInvokeProxy(const TnxIntfMetaData* aMeta, Ref<IInterface> aTarget)
      : ipMetaData(aMeta), ipInterface(std::move(aTarget)),
        ipCastTargets(std::make_unique<std::atomic<void*>[]>(aMeta->imdMethods.size())) {
    Ref<InxInvokeDispatcher> d;
    if (nxQuery<InxInvokeDispatcher>(ipInterface.get(), d) >= 0) ipDispatcher = d;
  }
  const TnxIntfMetaData* GetMetaData() override { return ipMetaData; }
  bool Valid(const TnxIntfMethEntry* aMethod) const {
    return aMethod && aMethod->imePos >= ipMetaData->imdNumAnc && aMethod->imePos < ipMetaData->imdMethods.size() &&
           &ipMetaData->imdMethods[aMethod->imePos] == aMethod;
  }
  TnxHResult AllocCallFrame(std::uint32_t aIndex, const TnxIntfMethEntry*& aMethod, Ref<InxCallFrame>& aFrame,
                            void**& aParams) override {
    aMethod = nullptr;
    aFrame = nullptr;
    aParams = nullptr;
    if (aIndex < ipMetaData->imdNumAnc || aIndex >= ipMetaData->imdMethods.size()) return nxRPC_E_INVALIDMETHOD;
    aMethod = &ipMetaData->imdMethods[aIndex];
    auto* f = new TAllocatedCallFrame(ipMetaData, aMethod, ipInterface, ipDispatcher);
    aFrame = Ref<InxCallFrame>(f);
    aParams = f->Params();
    return nxS_OK;
  }
  void CallMethod(const TnxIntfMethEntry* aMethod, void** aParams) override {
    if (ipDispatcher) {
      ipDispatcher->Dispatch(*aMethod, aParams);
      return;
    }
    if (!aMethod->imeCastTarget || !aMethod->imeInvokeOn || !Valid(aMethod)) {
      aMethod->imeInvoke(ipInterface.get(), aParams);
      return;
    }
    // The target as each method's class is found once per proxy (a cast across the object's
    // interfaces costs more than many a call).
    std::uint32_t i = aMethod->imePos;
    void* target = ipCastTargets[i].load(std::memory_order_acquire);
    if (!target) {
      target = aMethod->imeCastTarget(ipInterface.get());
      if (!target) {
        aMethod->imeInvoke(ipInterface.get(), aParams);  // raises E_NOINTERFACE
        return;
      }
      ipCastTargets[i].store(target, std::memory_order_release);
    }
    aMethod->imeInvokeOn(target, aParams);
  }
  TnxHResult WrapCallFrame(const TnxIntfMethEntry* aMethod, void** aParams, Ref<InxCallFrame>& aFrame) override {
    aFrame = nullptr;
    if (!Valid(aMethod)) return nxRPC_E_INVALIDMETHOD;
    aFrame = Ref<InxCallFrame>(new TBaseCallFrame(ipMetaData, aMethod, aParams, ipInterface, ipDispatcher));
    return nxS_OK;
  }
  TnxHResult CloneCallFrame(const TnxIntfMethEntry* aMethod, void* const* aSource, Ref<InxCallFrame>& aFrame,
                            void**& aParams) override {
    aFrame = nullptr;
    aParams = nullptr;
    if (!Valid(aMethod)) return nxRPC_E_INVALIDMETHOD;
    auto* f = new TAllocatedCallFrame(ipMetaData, aMethod, ipInterface, ipDispatcher);
    aFrame = Ref<InxCallFrame>(f);
    aParams = f->Params();
    return f->CopyParams(aSource);
  }

private:
  const TnxIntfMetaData* ipMetaData;
  Ref<IInterface> ipInterface;
  std::unique_ptr<std::atomic<void*>[]> ipCastTargets;  // by method index, null until found
  Ref<InxInvokeDispatcher> ipDispatcher;
};

class TDynamicInvokeStubFactory : public InxInvokeStubFactory {
public:
  explicit TDynamicInvokeStubFactory(const TnxIntfMetaData* aMeta) : disfMetaData(aMeta) {}
  const TnxIntfMetaData* GetMetaData() override { return disfMetaData; }
  TnxHResult CreateStub(const Ref<InxInvokeDispatcher>& aDispatcher, Ref<InxInvokeStub>& aStub) override {
    aStub = disfMetaData->imdMakeStub ? disfMetaData->imdMakeStub(*disfMetaData, aDispatcher) : nullptr;
    return aStub ? nxS_OK : nxE_NOINTERFACE;
  }

private:
  const TnxIntfMetaData* disfMetaData;
};

class TDynamicInvokeProxyFactory : public InxInvokeProxyFactory {
public:
  explicit TDynamicInvokeProxyFactory(const TnxIntfMetaData* aMeta) : dipfMetaData(aMeta) {}
  const TnxIntfMetaData* GetMetaData() override { return dipfMetaData; }
  TnxHResult CreateProxy(const Ref<IInterface>& aInterface, Ref<InxInvokeProxy>& aProxy) override {
    aProxy = Ref<InxInvokeProxy>(new TDynamicInvokeProxy(dipfMetaData, aInterface));
    return nxS_OK;
  }

private:
  const TnxIntfMetaData* dipfMetaData;
};

// The wrapper's dispatcher: every call of a wrapped interface goes to the interceptor with a frame
// over the wrapped object.
class TInvokeWrapperDispatcher : public InxInvokeDispatcher {
public:
  TInvokeWrapperDispatcher(Ref<InxInvokeInterceptor> aInterceptor, Ref<InxInvokeProxy> aProxy)
      : iwdInterceptor(std::move(aInterceptor)), iwdProxy(std::move(aProxy)) {}
  void Dispatch(const TnxIntfMethEntry& aMethod, void** aParams) override {
    Ref<InxCallFrame> frame;
    nxCheckHResult(iwdProxy->WrapCallFrame(&aMethod, aParams, frame));
    TnxHResult r = iwdInterceptor->Intercept(aMethod, aParams, frame);
    if (r != 0) {
      if (aMethod.imeResultIn == riEAXHRESULT && aParams[aMethod.imeParamCount])
        *static_cast<std::int32_t*>(aParams[aMethod.imeParamCount]) = r;
      else
        nxCheckHResult(r);
    }
  }

private:
  Ref<InxInvokeInterceptor> iwdInterceptor;
  Ref<InxInvokeProxy> iwdProxy;
};

class TInvokeRegistry;

class TInvokeWrapper : public InxUnknown {
public:
  TInvokeWrapper(TInvokeRegistry* aRegistry, Ref<IInterface> aInterface, Ref<InxInvokeInterceptor> aInterceptor);
  TnxHResult QueryInterface(const TGUID& aIID, Ref<IInterface>& aObj) override;

private:
  Ref<IInterface> iwRegistry;
  TInvokeRegistry* iwRegistryPtr;
  Ref<IInterface> iwInterface;
  Ref<InxInvokeInterceptor> iwInterceptor;
  std::mutex iwLock;
  std::map<std::string, Ref<InxInvokeStub>> iwStubs;
};

class TInvokeRegistry : public InxInvokeRegistry {
public:
  std::size_t RegisterInterface(const TnxIntfMetaData& aMetaData) override {
    std::lock_guard<std::recursive_mutex> g(irLock);
    std::string key = Key(aMetaData);
    auto it = irInterfaceIDs.find(key);
    if (it != irInterfaceIDs.end()) return it->second;
    std::size_t index = irIntfMetaData.size();
    auto m = std::make_unique<TnxIntfMetaData>(aMetaData);
    for (TnxIntfMethEntry& e : m->imdMethods) e.imeOwner = m.get();
    Entry en;
    en.Meta = std::move(m);
    if (en.Meta->imdHasRTTI) {
      en.StubFactory = Ref<InxInvokeStubFactory>(new TDynamicInvokeStubFactory(en.Meta.get()));
      en.ProxyFactory = Ref<InxInvokeProxyFactory>(new TDynamicInvokeProxyFactory(en.Meta.get()));
    }
    irIntfMetaData.push_back(std::move(en));
    irInterfaceIDs[key] = index;
    return index;
  }
  void RegisterStubFactory(const Ref<InxInvokeStubFactory>& aFactory) override {
    std::lock_guard<std::recursive_mutex> g(irLock);
    std::size_t i = RegisterInterface(*aFactory->GetMetaData());
    irIntfMetaData[i].StubFactory = aFactory;
  }
  void RegisterProxyFactory(const Ref<InxInvokeProxyFactory>& aFactory) override {
    std::lock_guard<std::recursive_mutex> g(irLock);
    std::size_t i = RegisterInterface(*aFactory->GetMetaData());
    irIntfMetaData[i].ProxyFactory = aFactory;
  }
  TnxHResult HasRTTI(const TGUID& aIID) override {
    std::lock_guard<std::recursive_mutex> g(irLock);
    const Entry* e = FindEntry(aIID);
    return e && e->Meta->imdHasRTTI ? nxS_OK : nxS_FALSE;
  }
  TnxHResult CreateStub(const TGUID& aIID, const Ref<InxInvokeDispatcher>& aDispatcher,
                        Ref<InxInvokeStub>& aStub) override {
    aStub = nullptr;
    Ref<InxInvokeStubFactory> f;
    {
      std::lock_guard<std::recursive_mutex> g(irLock);
      const Entry* e = FindEntry(aIID);
      if (e) f = e->StubFactory;
    }
    if (!f) return nxE_NOINTERFACE;
    return f->CreateStub(aDispatcher, aStub);
  }
  TnxHResult CreateProxy(const TGUID& aIID, const Ref<IInterface>& aInterface, Ref<InxInvokeProxy>& aProxy) override {
    aProxy = nullptr;
    Ref<InxInvokeProxyFactory> f;
    {
      std::lock_guard<std::recursive_mutex> g(irLock);
      const Entry* e = FindEntry(aIID);
      if (e) f = e->ProxyFactory;
    }
    if (!f) return nxE_NOINTERFACE;
    return f->CreateProxy(aInterface, aProxy);
  }
  TnxHResult CreateWrapper(const Ref<IInterface>& aInterface, const Ref<InxInvokeInterceptor>& aInterceptor,
                           Ref<IInterface>& aWrapper) override {
    aWrapper = Ref<IInterface>(new TInvokeWrapper(this, aInterface, aInterceptor));
    return nxS_OK;
  }
  TnxHResult Iterate(const std::function<TnxHResult(const TnxIntfMetaData&)>& aCallback) override {
    std::lock_guard<std::recursive_mutex> g(irLock);
    TnxHResult r = nxS_OK;
    for (const Entry& e : irIntfMetaData) {
      r = aCallback(*e.Meta);
      if (r < 0) return r;
    }
    return r;
  }
  const TnxIntfMetaData* Find(const TGUID& aIID) override {
    std::lock_guard<std::recursive_mutex> g(irLock);
    const Entry* e = FindEntry(aIID);
    return e ? e->Meta.get() : nullptr;
  }

private:
  struct Entry {
    std::unique_ptr<TnxIntfMetaData> Meta;
    Ref<InxInvokeStubFactory> StubFactory;
    Ref<InxInvokeProxyFactory> ProxyFactory;
  };
  static std::string Key(const TnxIntfMetaData& m) {
    if (m.imdInterfaceID.IsNull()) return m.imdUnitName + "." + m.imdName;
    return nxGuidText(m.imdInterfaceID);
  }
  const Entry* FindEntry(const TGUID& aIID) {
    auto it = irInterfaceIDs.find(nxGuidText(aIID));
    return it == irInterfaceIDs.end() ? nullptr : &irIntfMetaData[it->second];
  }
  std::recursive_mutex irLock;
  std::map<std::string, std::size_t> irInterfaceIDs;
  std::vector<Entry> irIntfMetaData;
};

TInvokeWrapper::TInvokeWrapper(TInvokeRegistry* aRegistry, Ref<IInterface> aInterface,
                               Ref<InxInvokeInterceptor> aInterceptor)
    : iwRegistry(aRegistry), iwRegistryPtr(aRegistry), iwInterface(std::move(aInterface)),
      iwInterceptor(std::move(aInterceptor)) {}

TnxHResult TInvokeWrapper::QueryInterface(const TGUID& aIID, Ref<IInterface>& aObj) {
  aObj = nullptr;
  if (aIID == IID_IInterface) {
    aObj = Ref<IInterface>(this);
    return nxS_OK;
  }
  std::string key = nxGuidText(aIID);
  std::lock_guard<std::mutex> g(iwLock);
  auto it = iwStubs.find(key);
  if (it != iwStubs.end()) {
    aObj = it->second->Interface();
    return nxS_OK;
  }
  if (iwRegistryPtr->HasRTTI(aIID) != nxS_OK) return nxE_NOINTERFACE;
  Ref<IInterface> target;
  TnxHResult r = nxQueryInterface(iwInterface.get(), aIID, target);
  if (r < 0) return r;
  Ref<InxInvokeProxy> proxy;
  r = iwRegistryPtr->CreateProxy(aIID, target, proxy);
  if (r < 0) return r;
  Ref<InxInvokeStub> stub;
  r = iwRegistryPtr->CreateStub(aIID, Ref<InxInvokeDispatcher>(new TInvokeWrapperDispatcher(iwInterceptor, proxy)),
                                stub);
  if (r < 0) return r;
  iwStubs[key] = stub;
  aObj = stub->Interface();
  return nxS_OK;
}

}  // namespace

Ref<InxInvokeRegistry> GetInvokeRegistry() {
  static Ref<InxInvokeRegistry>* r = new Ref<InxInvokeRegistry>(new TInvokeRegistry());
  return *r;
}

Ref<InxInvokeRegistry> nxNewInvokeRegistry() { return Ref<InxInvokeRegistry>(new TInvokeRegistry()); }

std::size_t nxRegisterInvokable(const TnxIntfMetaData& aMetaData) {
  if (aMetaData.imdCast) nxRegisterInterfaceCaster(aMetaData.imdInterfaceID, aMetaData.imdCast);
  return GetInvokeRegistry()->RegisterInterface(aMetaData);
}

}  // namespace korvi
