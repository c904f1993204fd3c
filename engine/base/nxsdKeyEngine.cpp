#include "engine/base/nxsdKeyEngine.h"

#include <algorithm>
#include <cstring>

#include "engine/base/nxllExceptionData.h"
#include "engine/base/nxllWideStrings.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

// ==== Key pools ====================================================================================

TnxKeyPool::~TnxKeyPool() {
  for (std::uint8_t* b : FFree) delete[] b;
}

std::uint8_t* TnxKeyPool::Alloc() {
  {
    std::lock_guard<std::mutex> g(FLock);
    if (!FFree.empty()) {
      std::uint8_t* b = FFree.back();
      FFree.pop_back();
      return b;
    }
  }
  return new std::uint8_t[FSize ? FSize : 1];
}

void TnxKeyPool::Free(std::uint8_t* aBlock) {
  if (!aBlock) return;
  std::lock_guard<std::mutex> g(FLock);
  FFree.push_back(aBlock);
}

TnxKeyPool& TnxKeyPool::ForSize(std::size_t aSize) {
  static std::mutex lock;
  static std::map<std::size_t, std::unique_ptr<TnxKeyPool>> pools;
  std::lock_guard<std::mutex> g(lock);
  auto& p = pools[aSize];
  if (!p) p = std::make_unique<TnxKeyPool>(aSize);
  return *p;
}

// ==== The base engine ================================================================================

namespace {

template <class T>
TnxBaseKeyEngine* MakeKeyEngine(TnxBaseKeyDescriptor* d) {
  return new T(d);
}

struct TKeyEngineRegistration {
  TKeyEngineRegistration() {
    auto& r = TnxBaseKeyEngine::Registry();
    r.Register(TnxRefKeyEngine::StaticClass(), {&MakeKeyEngine<TnxRefKeyEngine>, &TnxRefKeyEngine::CheckValidDescriptor});
    r.Register(TnxCompKeyEngine::StaticClass(), {&MakeKeyEngine<TnxCompKeyEngine>, &TnxCompKeyEngine::CheckValidDescriptor});
    r.Register(TnxNoNullCompKeyEngine::StaticClass(),
               {&MakeKeyEngine<TnxNoNullCompKeyEngine>, &TnxCompKeyEngine::CheckValidDescriptor});
    r.Register(TnxBitArrayTokenKeyEngine::StaticClass(),
               {&MakeKeyEngine<TnxBitArrayTokenKeyEngine>, &TnxBitArrayTokenKeyEngine::CheckValidDescriptor});
    r.Register(TnxMainIndexTokenKeyEngine::StaticClass(),
               {&MakeKeyEngine<TnxMainIndexTokenKeyEngine>, &TnxMainIndexTokenKeyEngine::CheckValidDescriptor});
  }
};
const TKeyEngineRegistration gKeyEngineRegistration;

bool FindKeyEngineClass(TnxBaseKeyDescriptor* aDescriptor, std::string& aName, TnxKeyEngineClassRec& aRec) {
  (void)gKeyEngineRegistration;
  aName = nxEngineNameForDescriptor(aDescriptor->ClassName());
  const TnxClass* cls = nullptr;
  return TnxBaseKeyEngine::Registry().Find(aName, cls, aRec);
}

std::string UnknownKeyEngine(const std::string& aName) { return std::string("Unknown ") + "Key" + " engine: \"" + aName + "\""; }

}  // namespace

TnxEngineRegistry<TnxKeyEngineClassRec>& TnxBaseKeyEngine::Registry() {
  static TnxEngineRegistry<TnxKeyEngineClassRec> r;
  return r;
}

std::unique_ptr<TnxBaseKeyEngine> TnxBaseKeyEngine::CreateFor(TnxBaseKeyDescriptor* aDescriptor) {
  std::string name;
  TnxKeyEngineClassRec rec{};
  if (!aDescriptor || !FindKeyEngineClass(aDescriptor, name, rec))
    throw EnxBaseKeyEngineException(DBIERR_NX_SUBENGINENOTSUPPORTED, UnknownKeyEngine(name));
  return std::unique_ptr<TnxBaseKeyEngine>(rec.Make(aDescriptor));
}

TnxErrorCode TnxBaseKeyEngine::TryCreateFor(TnxBaseKeyDescriptor* aDescriptor, std::unique_ptr<TnxBaseKeyEngine>& aKeyEngine) {
  aKeyEngine.reset();
  std::string name;
  TnxKeyEngineClassRec rec{};
  if (!aDescriptor || !FindKeyEngineClass(aDescriptor, name, rec))
    return EnxBaseException::nxSetMessage(DBIERR_NX_SUBENGINENOTSUPPORTED, UnknownKeyEngine(name));
  aKeyEngine.reset(rec.Make(aDescriptor));
  return 0;
}

void TnxBaseKeyEngine::CheckValidBaseFromDescriptor(TnxBaseKeyDescriptor* aDescriptor) {
  std::string name;
  TnxKeyEngineClassRec rec{};
  if (!aDescriptor || !FindKeyEngineClass(aDescriptor, name, rec))
    throw EnxBaseKeyEngineException(DBIERR_NX_SUBENGINENOTSUPPORTED, UnknownKeyEngine(name));
  rec.CheckValidDescriptor(aDescriptor);
}

TnxBaseKeyEngine::TnxBaseKeyEngine(TnxBaseKeyDescriptor* aDescriptor, std::uint32_t aKeyLength)
    : bkeKeyDescriptor(aDescriptor) {
  std::uint32_t len = aKeyLength ? aKeyLength : aDescriptor->KeyLen();
  if (len == 0 || len > 0xFFFF) throw EnxBaseKeyEngineException(10004, Format("Key length %d is not possible", len));
  bkeKeyLength = static_cast<std::uint16_t>(len);
  bkeMemoryPool = &TnxKeyPool::ForSize(bkeKeyLength);
  if (TnxBaseFilterDescriptor* f = aDescriptor->Filter()) {
    auto* fields = aDescriptor->Related<TnxFieldsDescriptor>();
    bkeFilter = TnxBaseFilterEngine::CreateFor(f, fields);
    bkeFilter->ActivateFilter(0);
  }
}

TnxBaseKeyEngine::~TnxBaseKeyEngine() = default;

std::uint8_t* TnxBaseKeyEngine::AllocKey() {
  std::uint8_t* k = bkeMemoryPool->Alloc();
  ClearKey(k);
  return k;
}

void TnxBaseKeyEngine::FreeKey(std::uint8_t*& aKey) {
  bkeMemoryPool->Free(aKey);
  aKey = nullptr;
}

void TnxBaseKeyEngine::CopyKey(const std::uint8_t* aFrom, std::uint8_t* aTo) { std::memcpy(aTo, aFrom, bkeKeyLength); }

int TnxBaseKeyEngine::CompareRecord(const std::uint8_t* aRecord1, const std::uint8_t* aRecord2, std::int64_t aRefNr1,
                                    std::int64_t aRefNr2, std::int32_t aFieldCount, std::int32_t aPartialLen) {
  struct TKeys {
    TnxBaseKeyEngine& e;
    std::uint8_t* k1;
    std::uint8_t* k2;
    ~TKeys() {
      e.FreeKey(k1);
      e.FreeKey(k2);
    }
  } keys{*this, AllocKey(), AllocKey()};
  TnxErrorCode r = BuildKey(aRecord1, keys.k1, true, aRefNr1);
  if (r == 0) r = BuildKey(aRecord2, keys.k2, true, aRefNr2);
  if (r != 0) throw EnxBaseKeyEngineException(r);
  return CompareKey(keys.k1, keys.k2, aFieldCount, aPartialLen);
}

std::string TnxBaseKeyEngine::KeyAsString(const std::uint8_t* aKey) {
  try {
    std::vector<TVariant> values = KeyAsVariants(aKey);
    std::string s;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i) s += ", ";
      const TVariant& v = values[i];
      try {
        if (v.IsNull())
          s += "NULL";
        else if (v.IsEmpty())
          s += "EMPTY";
        else if (v.IsString())
          s += QuotedStr(v.AsString());
        else
          s += VarToStr(v);
      } catch (const Exception& e) {
        s += "[Error: " + e.Message() + "]";
      }
    }
    return s;
  } catch (...) {
    return std::string();
  }
}

void TnxBaseKeyEngine::KeyAsExceptionData(const std::uint8_t* aKey, InxExceptionDataContainer& aContainer) {
  try {
    std::vector<TVariant> values = KeyAsVariants(aKey);
    std::int32_t fields = MaxFieldCount();
    for (std::size_t i = 0; i < values.size(); ++i) {
      std::string name;
      InxFieldDescriptor* fd = static_cast<std::int32_t>(i) < fields ? GetFieldDescriptor(static_cast<std::int32_t>(i)) : nullptr;
      name = fd ? fd->GetName() : "Field" + std::to_string(i);
      aContainer.AddVariant(name, values[i]);
    }
  } catch (...) {
    // Describing a key for an error message never makes a new error.
  }
}

TVariant TnxBaseKeyEngine::fsdGetFieldByIndexAsVariant(const std::uint8_t* aData, std::int32_t aField) {
  if (!aData) return TVariant::Null();
  return KeyAsVariant(aData, aField);
}

void TnxBaseKeyEngine::WriteDebugInfo(InxExceptionDataContainer& aContainer) {
  TnxBaseRegisterableEngine::WriteDebugInfo(aContainer);
  aContainer.AddInteger("KeyLength", bkeKeyLength);
  if (MaxFieldCount() > 0) {
    Ref<InxExceptionDataContainer> fields = aContainer.AddContainer("Fields");
    for (std::int32_t i = 0; i < MaxFieldCount(); ++i)
      if (InxFieldDescriptor* fd = GetFieldDescriptor(i)) fields->AddString(fd->GetName(), nxFieldTypeEnumName(fd->GetFieldType()));
  }
  if (bkeFilter) {
    Ref<InxExceptionDataContainer> f = aContainer.AddContainer("Filter");
    bkeFilter->WriteDebugInfo(*f);
  }
}

// ==== Composite keys ================================================================================

void TnxCompKeyEngine::CheckValidDescriptor(TnxBaseKeyDescriptor* aDescriptor) {
  auto* comp = dynamic_cast<TnxCompKeyDescriptor*>(aDescriptor);
  if (!comp) throw EConvertError("Invalid class typecast");
  for (std::int32_t i = 0; i < comp->KeyFieldCount(); ++i) TnxCompositeKeyFieldEngine::CheckValidBase(comp->ckdGetKeyField(i));
}

TnxCompKeyEngine::TnxCompKeyEngine(TnxBaseKeyDescriptor* aDescriptor) : TnxBaseKeyEngine(aDescriptor) {
  auto* comp = dynamic_cast<TnxCompKeyDescriptor*>(aDescriptor);
  if (!comp) throw EConvertError("Invalid class typecast");
  ckeFieldsDescriptor = aDescriptor->Related<TnxFieldsDescriptor>();
  if (!ckeFieldsDescriptor)
    throw EnxBaseKeyEngineException(8712, Format("No related Descriptor of type %s could be found", "TnxFieldsDescriptor"));
  ckeKeyFieldCount = comp->KeyFieldCount();
  // A key without null marks (its descriptor's length has no bytes for them) lays its fields out
  // from byte 0; checked against the marked layout, no such engine could be made at all.
  FMarksNulls = dynamic_cast<TnxNoNullCompKeyDescriptor*>(aDescriptor) == nullptr;
  ckeKeyOffset = FMarksNulls ? (ckeKeyFieldCount + 7) / 8 : 0;
  std::int32_t offset = ckeKeyOffset;
  for (std::int32_t i = 0; i < ckeKeyFieldCount; ++i) {
    TnxKeyFieldDescriptor* kf = comp->ckdGetKeyField(i);
    auto engine = TnxCompositeKeyFieldEngine::CreateEngine(kf);
    if (engine->NLSVersionChanged()) bkeNLSVersionChanged = true;
    if (engine->FieldType() == nxtExtended) bkeContainsExtended = true;
    std::string name = engine->FieldName();
    if (!kf->KeyFieldEngine().empty()) name += "_" + kf->KeyFieldEngine();
    ckeKeyFieldNames.emplace(AnsiLowerCase(name), i);  // the first of equal names stays
    ckeKeyFieldInvertNull.push_back(engine->InvertNull ? -1 : 1);
    ckeKeyFieldOffset.push_back(offset);
    offset += engine->KeyLength();
    ckeKeyFieldEngines.push_back(std::move(engine));
  }
  // A key whose parts do not fill it exactly would be read past its end.
  if (offset != bkeKeyLength)
    throw EnxBaseKeyEngineException(10004, Format("Key length %d does not match its fields (%d)", bkeKeyLength, offset));
  PrepareCompare();
}

void TnxCompKeyEngine::PrepareCompare() {
  ckeCompare.clear();
  ckeCompare.reserve(ckeKeyFieldEngines.size());
  for (std::size_t i = 0; i < ckeKeyFieldEngines.size(); ++i) {
    const TnxCompositeKeyFieldEngine& e = *ckeKeyFieldEngines[i];
    ckeCompare.push_back({e.CompareKeyRoutine(), &e, ckeKeyFieldOffset[i], ckeKeyFieldInvertNull[i], e.Ascend()});
  }
  ckeFieldBytes.clear();
  ckeFieldBytes.reserve(ckeKeyFieldEngines.size());
  for (const auto& p : ckeKeyFieldEngines)
    ckeFieldBytes.push_back({p->FieldOffset(), p->FieldLength(), ckeFieldsDescriptor->NullFlagByte(p->FieldNumber()),
                             TnxFieldsDescriptor::NullFlagMask(p->FieldNumber())});
}

TnxCompKeyEngine::~TnxCompKeyEngine() = default;

TnxNoNullCompKeyEngine::TnxNoNullCompKeyEngine(TnxBaseKeyDescriptor* aDescriptor) : TnxCompKeyEngine(aDescriptor) {
  // The fields from byte 0, without null marks: laid out so by the composite engine for this
  // descriptor class.
  if (FMarksNulls) throw EConvertError("Invalid class typecast");
}

bool TnxCompKeyEngine::KeysSameAsRecordFormat() const {
  for (auto& e : ckeKeyFieldEngines)
    if (!e->KeySameAsRecordFormat()) return false;
  return true;
}

std::int32_t TnxCompKeyEngine::GetKeyFieldOffset(std::int32_t aIndex) {
  if (aIndex < 0 || aIndex >= ckeKeyFieldCount) return -1;
  return ckeKeyFieldOffset[static_cast<std::size_t>(aIndex)];
}

bool TnxCompKeyEngine::KeyFieldIsNull(const std::uint8_t* aKey, std::int32_t i) const {
  return (aKey[i >> 3] >> (i & 7)) & 1;
}

void TnxCompKeyEngine::ClearKey(std::uint8_t* aKey) {
  std::memset(aKey, 0, bkeKeyLength);
  if (FMarksNulls) std::memset(aKey, 0xFF, static_cast<std::size_t>(ckeKeyOffset));
}

TnxErrorCode TnxCompKeyEngine::BuildKey(const std::uint8_t* aRecord, std::uint8_t* aKey, bool aIgnoreFilters,
                                        std::int64_t aRefNr) {
  (void)aRefNr;
  if (!aRecord) return DBIERR_INVALIDPARAM;
  if (!aIgnoreFilters && !PassesFilter(aRecord)) return 1;
  ClearKey(aKey);
  for (std::int32_t i = 0; i < ckeKeyFieldCount; ++i) {
    const TnxCompositeKeyFieldEngine& e = *ckeKeyFieldEngines[static_cast<std::size_t>(i)];
    std::uint8_t* part = aKey + ckeKeyFieldOffset[static_cast<std::size_t>(i)];
    bool isNull = FMarksNulls && ckeFieldsDescriptor->IsRecordFieldNullFast(e.FieldNumber(), aRecord);
    if (isNull) {
      if (e.FilterNull && !aIgnoreFilters) return 1;
      continue;
    }
    if (FMarksNulls && e.FilterNonNull && !aIgnoreFilters) return 1;
    e.BuildKey(aRecord + e.FieldOffset(), part);
    if (FMarksNulls) aKey[i >> 3] = static_cast<std::uint8_t>(aKey[i >> 3] & ~(1u << (i & 7)));
  }
  return 0;
}

bool TnxCompKeyEngine::RecordsGiveSameKey(const std::uint8_t* aRecord1, const std::uint8_t* aRecord2) {
  // A key part is built from its field's bytes alone, and a null mark from the field's null
  // flag, so records alike in both for every key field give the same key; the filters on nulls
  // read the same flags. An index filter may read any field: such an index builds its keys.
  if (!aRecord1 || !aRecord2 || bkeFilter) return false;
  for (const TnxKeyFieldBytes& f : ckeFieldBytes) {
    if (FMarksNulls) {
      const std::uint8_t n1 = aRecord1[f.NullByte] & f.NullMask;
      if (n1 != (aRecord2[f.NullByte] & f.NullMask)) return false;
      if (n1) continue;
    }
    const std::uint8_t* a = aRecord1 + f.Offset;
    const std::uint8_t* b = aRecord2 + f.Offset;
    // Most key fields are numbers: their bytes compared as one word, without a call.
    const auto word = [a, b](auto aWord) {
      decltype(aWord) x, y;
      std::memcpy(&x, a, sizeof x);
      std::memcpy(&y, b, sizeof y);
      return x == y;
    };
    bool same;
    switch (f.Length) {
      case 1: same = *a == *b; break;
      case 2: same = word(std::uint16_t{}); break;
      case 4: same = word(std::uint32_t{}); break;
      case 8: same = word(std::uint64_t{}); break;
      default: same = std::memcmp(a, b, static_cast<std::size_t>(f.Length)) == 0; break;
    }
    if (!same) return false;
  }
  return true;
}

int TnxCompKeyEngine::CompareFields(const std::uint8_t* a, const std::uint8_t* b, std::int32_t aFieldCount,
                                    std::int32_t aPartialLen, bool aRecords) {
  std::int32_t n;
  if (aFieldCount != 0)
    n = std::min(aFieldCount, aPartialLen != 0 ? ckeKeyFieldCount - 1 : ckeKeyFieldCount);
  else
    n = aPartialLen == 0 ? ckeKeyFieldCount : 0;
  auto nullOf = [&](const std::uint8_t* p, std::int32_t i) {
    if (aRecords)
      return FMarksNulls && ckeFieldsDescriptor->IsRecordFieldNullFast(ckeKeyFieldEngines[static_cast<std::size_t>(i)]->FieldNumber(), p);
    return KeyFieldIsNull(p, i);
  };
  auto area = [&](const std::uint8_t* p, std::int32_t i) {
    return aRecords ? p + ckeKeyFieldEngines[static_cast<std::size_t>(i)]->FieldOffset()
                    : p + ckeKeyFieldOffset[static_cast<std::size_t>(i)];
  };
  auto nullRule = [&](bool n1, bool n2, std::int32_t i) {
    if (n1 && n2) return 0;
    return n1 ? -ckeKeyFieldInvertNull[static_cast<std::size_t>(i)] : ckeKeyFieldInvertNull[static_cast<std::size_t>(i)];
  };
  for (std::int32_t i = 0; i < n; ++i) {
    bool n1 = nullOf(a, i), n2 = nullOf(b, i);
    int r;
    if (n1 || n2) {
      r = nullRule(n1, n2, i);
    } else {
      const TnxCompositeKeyFieldEngine& e = *ckeKeyFieldEngines[static_cast<std::size_t>(i)];
      r = aRecords ? e.CompareFieldDirect(area(a, i), area(b, i)) : e.CompareKey(area(a, i), area(b, i));
    }
    if (r != 0) return r;
  }
  if (aPartialLen > 0 && n < ckeKeyFieldCount) {
    bool n1 = nullOf(a, n), n2 = nullOf(b, n);
    if (n1 || n2) return nullRule(n1, n2, n);
    const TnxCompositeKeyFieldEngine& e = *ckeKeyFieldEngines[static_cast<std::size_t>(n)];
    if (aRecords)
      return e.HasPartialCompare() ? e.PartialCompareFieldDirect(area(a, n), area(b, n), aPartialLen)
                                   : e.CompareFieldDirect(area(a, n), area(b, n));
    return e.HasPartialCompare() ? e.PartialCompareKey(area(a, n), area(b, n), aPartialLen)
                                 : e.CompareKey(area(a, n), area(b, n));
  }
  return 0;
}

int TnxCompKeyEngine::CompareKey(const std::uint8_t* aKey1, const std::uint8_t* aKey2, std::int32_t aFieldCount,
                                 std::int32_t aPartialLen) {
  // The whole fields straight from the prepared table (null marks read inline: a key of this
  // engine marks them exactly when FMarksNulls); a partly compared last field goes the long way.
  std::int32_t n;
  if (aFieldCount != 0)
    n = std::min(aFieldCount, aPartialLen != 0 ? ckeKeyFieldCount - 1 : ckeKeyFieldCount);
  else
    n = aPartialLen == 0 ? ckeKeyFieldCount : 0;
  const TnxKeyFieldCompare* f = ckeCompare.data();
  // Most keys hold no null at all: when neither key marks one among the compared fields, the
  // fields are compared without looking at each mark (a key's spare bits are set, so only the
  // compared fields' bits are looked at).
  bool marks = false;
  if (FMarksNulls)
    for (std::int32_t b = 0; b * 8 < n && !marks; ++b) {
      const unsigned mask = n - b * 8 >= 8 ? 0xFFu : (1u << (n - b * 8)) - 1u;
      marks = ((aKey1[b] | aKey2[b]) & mask) != 0;
    }
  for (std::int32_t i = 0; i < n; ++i, ++f) {
    if (marks) {
      const bool n1 = (aKey1[i >> 3] >> (i & 7)) & 1, n2 = (aKey2[i >> 3] >> (i & 7)) & 1;
      if (n1 || n2) {
        if (n1 && n2) continue;
        return n1 ? -f->InvertNull : f->InvertNull;
      }
    }
    const int r = f->Compare(*f->Engine, aKey1 + f->Offset, aKey2 + f->Offset);
    if (r != 0) return f->Ascend ? r : -r;
  }
  if (aPartialLen > 0 && n < ckeKeyFieldCount) return CompareFields(aKey1, aKey2, aFieldCount, aPartialLen, false);
  return 0;
}

int TnxCompKeyEngine::CompareRecord(const std::uint8_t* aRecord1, const std::uint8_t* aRecord2, std::int64_t aRefNr1,
                                    std::int64_t aRefNr2, std::int32_t aFieldCount, std::int32_t aPartialLen) {
  (void)aRefNr1;
  (void)aRefNr2;
  return CompareFields(aRecord1, aRecord2, aFieldCount, aPartialLen, true);
}

std::vector<TVariant> TnxCompKeyEngine::KeyAsVariants(const std::uint8_t* aKey) {
  std::vector<TVariant> values;
  for (std::int32_t i = 0; i < ckeKeyFieldCount; ++i) {
    if (KeyFieldIsNull(aKey, i))
      values.push_back(TVariant::Null());
    else
      values.push_back(ckeKeyFieldEngines[static_cast<std::size_t>(i)]->KeyAsVariant(aKey + ckeKeyFieldOffset[static_cast<std::size_t>(i)]));
  }
  return values;
}

TVariant TnxCompKeyEngine::KeyAsVariant(const std::uint8_t* aKey, std::int32_t aField) {
  if (aField == -1 && ckeKeyFieldCount == 1) aField = 0;
  if (aField < 0 || aField >= ckeKeyFieldCount) throw EnxBaseException(9999);
  if (KeyFieldIsNull(aKey, aField)) return TVariant::Null();
  return ckeKeyFieldEngines[static_cast<std::size_t>(aField)]->KeyAsVariant(aKey + ckeKeyFieldOffset[static_cast<std::size_t>(aField)]);
}

bool TnxCompKeyEngine::KeyContainsNulls(const std::uint8_t* aKey) {
  for (std::int32_t i = 0; i < ckeKeyFieldCount; ++i)
    if (KeyFieldIsNull(aKey, i)) return true;
  return false;
}

bool TnxCompKeyEngine::GetFieldForFilter(std::int32_t aField, const std::string& aName, const std::uint8_t* aData,
                                         std::uint16_t& aType, std::uint16_t& aSize, bool& aIsNull,
                                         const std::uint8_t*& aValue, std::uint16_t& aCodePage) {
  if (!aName.empty()) aField = GetFieldFromName(aName);
  if (aField < 0 || aField >= ckeKeyFieldCount) return false;
  const TnxCompositeKeyFieldEngine& e = *ckeKeyFieldEngines[static_cast<std::size_t>(aField)];
  aType = static_cast<std::uint16_t>(e.GetFieldType() & 0x7F);
  aSize = static_cast<std::uint16_t>(e.GetUnits());
  aCodePage = e.GetUsedStorageCodePage();
  aIsNull = !aData || KeyFieldIsNull(aData, aField);
  aValue = aIsNull ? nullptr : aData + ckeKeyFieldOffset[static_cast<std::size_t>(aField)];
  if (aValue && e.GetFieldType() == nxtShortString) {
    aSize = std::min<std::uint16_t>(aValue[0], static_cast<std::uint16_t>(std::max(0, e.KeyLength() - 1)));
    aValue = aValue + 1;
  }
  return true;
}

std::int32_t TnxCompKeyEngine::GetFieldFromName(const std::string& aName) {
  auto it = ckeKeyFieldNames.find(AnsiLowerCase(aName));
  return it == ckeKeyFieldNames.end() ? -1 : it->second;
}

InxFieldDescriptor* TnxCompKeyEngine::GetFieldDescriptor(std::int32_t aField) {
  if (aField < 0 || aField >= ckeKeyFieldCount) return nullptr;
  return ckeKeyFieldEngines[static_cast<std::size_t>(aField)].get();
}

// ==== Reference keys ================================================================================

void TnxRefKeyEngine::CheckValidDescriptor(TnxBaseKeyDescriptor* aDescriptor) {
  if (!dynamic_cast<TnxRefKeyDescriptor*>(aDescriptor)) throw EConvertError("Invalid class typecast");
}

TnxRefKeyEngine::TnxRefKeyEngine(TnxBaseKeyDescriptor* aDescriptor) : TnxBaseKeyEngine(aDescriptor, 8) {
  CheckValidDescriptor(aDescriptor);
}

void TnxRefKeyEngine::CopyKey(const std::uint8_t* aFrom, std::uint8_t* aTo) { std::memcpy(aTo, aFrom, 8); }
void TnxRefKeyEngine::ClearKey(std::uint8_t* aKey) { std::memset(aKey, 0, 8); }

TnxErrorCode TnxRefKeyEngine::BuildKey(const std::uint8_t* aRecord, std::uint8_t* aKey, bool aIgnoreFilters,
                                       std::int64_t aRefNr) {
  if (!aRecord) return DBIERR_INVALIDPARAM;
  if (!aIgnoreFilters && !PassesFilter(aRecord)) return 1;
  std::memcpy(aKey, &aRefNr, 8);
  return 0;
}

int TnxRefKeyEngine::CompareKey(const std::uint8_t* aKey1, const std::uint8_t* aKey2, std::int32_t, std::int32_t) {
  std::int64_t a, b;
  std::memcpy(&a, aKey1, 8);
  std::memcpy(&b, aKey2, 8);
  return a < b ? -1 : (b < a ? 1 : 0);
}

int TnxRefKeyEngine::CompareRecord(const std::uint8_t*, const std::uint8_t*, std::int64_t aRefNr1, std::int64_t aRefNr2,
                                   std::int32_t, std::int32_t) {
  return aRefNr1 < aRefNr2 ? -1 : (aRefNr2 < aRefNr1 ? 1 : 0);
}

TVariant TnxRefKeyEngine::KeyAsVariant(const std::uint8_t* aKey, std::int32_t aField) {
  if (aField != -1 && aField != 0) throw EnxBaseException(9999);
  std::int64_t v;
  std::memcpy(&v, aKey, 8);
  return TVariant(static_cast<long long>(v));
}

std::vector<TVariant> TnxRefKeyEngine::KeyAsVariants(const std::uint8_t* aKey) { return {KeyAsVariant(aKey, 0)}; }

bool TnxRefKeyEngine::GetFieldForFilter(std::int32_t aField, const std::string& aName, const std::uint8_t* aData,
                                        std::uint16_t& aType, std::uint16_t& aSize, bool& aIsNull,
                                        const std::uint8_t*& aValue, std::uint16_t& aCodePage) {
  if (!aName.empty()) aField = GetFieldFromName(aName);
  if (aField != 0) return false;
  aType = nxtInt64;
  aSize = 0;
  aCodePage = 0;
  aIsNull = aData == nullptr;
  aValue = aData;
  return true;
}

std::int32_t TnxRefKeyEngine::GetFieldFromName(const std::string& aName) { return SameText(aName, "RefNr") ? 0 : -1; }

// ==== Token keys ====================================================================================

namespace {

std::uint16_t GetWord(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

void PutWord(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The units of a token that a key of aMax units keeps: a surrogate pair is never split.
std::int32_t KeptTokenLength(const char16_t* aToken, std::int32_t aLength, std::int32_t aMax) {
  std::int32_t n = std::max(0, std::min(aLength, aMax));
  if (n > 0 && IsHighSurrogate(aToken[n - 1])) --n;
  return n;
}

// Writes the kept units of a token at aTo (little-endian), in order or reversed with every
// surrogate pair kept in its order; the units up to aMax after them are 0.
void PutTokenUnits(std::uint8_t* aTo, const char16_t* aToken, std::int32_t aLength, std::int32_t aMax, bool aReverse) {
  std::memset(aTo, 0, 2 * static_cast<std::size_t>(aMax));
  if (!aReverse) {
    for (std::int32_t i = 0; i < aLength; ++i) PutWord(aTo + 2 * i, aToken[i]);
    return;
  }
  std::int32_t out = 0;
  for (std::int32_t i = aLength - 1; i >= 0;) {
    if (i > 0 && IsLowSurrogate(aToken[i]) && IsHighSurrogate(aToken[i - 1])) {
      PutWord(aTo + 2 * out++, aToken[i - 1]);
      PutWord(aTo + 2 * out++, aToken[i]);
      i -= 2;
    } else {
      PutWord(aTo + 2 * out++, aToken[i--]);
    }
  }
}

std::u16string TokenUnits(const std::uint8_t* aFrom, std::int32_t aLength) {
  std::u16string s(static_cast<std::size_t>(aLength), u'\0');
  for (std::int32_t i = 0; i < aLength; ++i) s[static_cast<std::size_t>(i)] = GetWord(aFrom + 2 * i);
  return s;
}

// The code units of a stored token, for the collation: short tokens need no heap.
class TTokenUnits {
public:
  TTokenUnits(const std::uint8_t* aFrom, std::int32_t aLength) {
    char16_t* to = FInline;
    if (aLength > kInline) {
      FHeap.resize(static_cast<std::size_t>(aLength));
      to = FHeap.data();
    }
    for (std::int32_t i = 0; i < aLength; ++i) to[i] = GetWord(aFrom + 2 * i);
    FData = to;
  }
  TTokenUnits(const TTokenUnits&) = delete;
  TTokenUnits& operator=(const TTokenUnits&) = delete;
  const char16_t* Data() const { return FData; }

private:
  static constexpr std::int32_t kInline = 64;
  char16_t FInline[kInline];
  std::vector<char16_t> FHeap;
  const char16_t* FData = nullptr;
};

// The length stored in a key, never more than the key holds (a damaged key cannot make a
// comparison read past it).
std::int32_t StoredLength(const std::uint8_t* aLengthWord, std::int32_t aMax) {
  return std::min<std::int32_t>(GetWord(aLengthWord), aMax);
}

// An empty token sorts first; then the locale's collation, or the bytes of the shorter length
// and the shorter token first.
int CompareTokens(const TnxCollator* aCollator, const std::uint8_t* a, std::int32_t aLen, const std::uint8_t* b,
                  std::int32_t bLen) {
  if (aLen == 0 || bLen == 0) return aLen == bLen ? 0 : (aLen == 0 ? -1 : 1);
  if (aCollator) {
    TTokenUnits s1(a, aLen), s2(b, bLen);
    return aCollator->Compare(s1.Data(), aLen, s2.Data(), bLen);
  }
  int r = std::memcmp(a, b, 2 * static_cast<std::size_t>(std::min(aLen, bLen)));
  if (r != 0) return r < 0 ? -1 : 1;
  return aLen < bLen ? -1 : (aLen > bLen ? 1 : 0);
}

TVariant TokenAsVariant(const std::uint8_t* aUnits, std::int32_t aLength) {
  if (aLength == 0) return TVariant::Null();
  std::u16string s = TokenUnits(aUnits, aLength);
  return TVariant(nxUtf8(TnxWideString(s.begin(), s.end())));
}

}  // namespace

void TnxBitArrayTokenKeyEngine::CheckValidDescriptor(TnxBaseKeyDescriptor* aDescriptor) {
  if (!dynamic_cast<TnxBitArrayTokenKeyDescriptor*>(aDescriptor)) throw EConvertError("Invalid class typecast");
}

TnxBitArrayTokenKeyEngine::TnxBitArrayTokenKeyEngine(TnxBaseKeyDescriptor* aDescriptor) : TnxBaseKeyEngine(aDescriptor) {
  CheckValidDescriptor(aDescriptor);
  auto* d = static_cast<TnxBitArrayTokenKeyDescriptor*>(aDescriptor);
  batkePerField = d->PerFieldIndex();
  batkeMaxTokenSize = d->MaxTokenSize();
  batkeReverse = d->Reverse();
  batkeLocale = d->Locale();
  batkeFlags = d->Flags();
  if (batkeLocale != 0) FCollator = std::make_unique<TnxCollator>(batkeLocale, batkeFlags);
}

TnxBitArrayTokenKeyEngine::~TnxBitArrayTokenKeyEngine() = default;

void TnxBitArrayTokenKeyEngine::ClearKey(std::uint8_t* aKey) { std::memset(aKey, 0, bkeKeyLength); }

TnxErrorCode TnxBitArrayTokenKeyEngine::BuildKey(const std::uint8_t*, std::uint8_t*, bool, std::int64_t) {
  return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, "BuildKey is not supported by TnxBitArrayTokenKeyEngine");
}

void TnxBitArrayTokenKeyEngine::InternalBuildKey(std::uint16_t aSegment, const char16_t* aToken, std::int32_t aLength,
                                                 std::uint8_t* aKey, std::int16_t aField) {
  std::int32_t n = aToken ? KeptTokenLength(aToken, aLength, batkeMaxTokenSize) : 0;
  PutWord(aKey, aSegment);
  PutWord(aKey + 2, static_cast<std::uint16_t>(n));
  PutTokenUnits(aKey + 4, aToken, n, batkeMaxTokenSize, batkeReverse);
  if (batkePerField) PutWord(aKey + 4 + 2 * batkeMaxTokenSize, static_cast<std::uint16_t>(aField));
}

int TnxBitArrayTokenKeyEngine::CompareKey(const std::uint8_t* aKey1, const std::uint8_t* aKey2, std::int32_t,
                                          std::int32_t) {
  std::uint16_t s1 = GetWord(aKey1), s2 = GetWord(aKey2);
  if (s1 != s2) return s1 < s2 ? -1 : 1;
  int r = CompareTokens(FCollator.get(), aKey1 + 4, StoredLength(aKey1 + 2, batkeMaxTokenSize), aKey2 + 4,
                        StoredLength(aKey2 + 2, batkeMaxTokenSize));
  if (r != 0 || !batkePerField) return r;
  std::size_t at = 4 + 2 * static_cast<std::size_t>(batkeMaxTokenSize);
  auto f1 = static_cast<std::int16_t>(GetWord(aKey1 + at)), f2 = static_cast<std::int16_t>(GetWord(aKey2 + at));
  return f1 < f2 ? -1 : (f1 > f2 ? 1 : 0);
}

TVariant TnxBitArrayTokenKeyEngine::KeyAsVariant(const std::uint8_t* aKey, std::int32_t aField) {
  switch (aField) {
    case 0:
      return TVariant(GetWord(aKey));
    case 1:
      return TokenAsVariant(aKey + 4, StoredLength(aKey + 2, batkeMaxTokenSize));
    case 2:
      if (batkePerField) return TVariant(static_cast<short>(GetWord(aKey + 4 + 2 * batkeMaxTokenSize)));
      break;
    default:
      break;
  }
  throw EnxBaseException(9999);
}

std::vector<TVariant> TnxBitArrayTokenKeyEngine::KeyAsVariants(const std::uint8_t* aKey) {
  std::vector<TVariant> v{KeyAsVariant(aKey, 0), KeyAsVariant(aKey, 1)};
  if (batkePerField) v.push_back(KeyAsVariant(aKey, 2));
  return v;
}

void TnxMainIndexTokenKeyEngine::CheckValidDescriptor(TnxBaseKeyDescriptor* aDescriptor) {
  if (!dynamic_cast<TnxMainIndexTokenKeyDescriptor*>(aDescriptor)) throw EConvertError("Invalid class typecast");
}

TnxMainIndexTokenKeyEngine::TnxMainIndexTokenKeyEngine(TnxBaseKeyDescriptor* aDescriptor)
    : TnxBaseKeyEngine(aDescriptor) {
  CheckValidDescriptor(aDescriptor);
  auto* d = static_cast<TnxMainIndexTokenKeyDescriptor*>(aDescriptor);
  mitkeMaxTokenSize = d->MaxTokenSize();
  mitkeIncludeLocation = d->IncludeLocation();
  mitkeLocale = d->Locale();
  mitkeFlags = d->Flags();
  if (mitkeLocale != 0) {
    mitkeLocaleDescriptor = std::make_unique<TnxLocaleDescriptor>(nullptr);
    mitkeLocaleDescriptor->SetLocale(mitkeLocale);
    mitkeLocaleDescriptor->SetFlags(mitkeFlags);
    FCollator = std::make_unique<TnxCollator>(mitkeLocale, mitkeFlags);
  }
}

TnxMainIndexTokenKeyEngine::~TnxMainIndexTokenKeyEngine() = default;

void TnxMainIndexTokenKeyEngine::ClearKey(std::uint8_t* aKey) { std::memset(aKey, 0, bkeKeyLength); }

TnxErrorCode TnxMainIndexTokenKeyEngine::BuildKey(const std::uint8_t*, std::uint8_t*, bool, std::int64_t) { return 1; }

void TnxMainIndexTokenKeyEngine::InternalBuildKey(const char16_t* aToken, std::int32_t aLength, std::uint32_t aLocation,
                                                  std::uint8_t* aKey) {
  if (mitkeIncludeLocation) {
    std::uint8_t* at = aKey + bkeKeyLength - 4;
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(aLocation >> (8 * i));
  }
  std::int32_t n = aToken ? KeptTokenLength(aToken, aLength, mitkeMaxTokenSize) : 0;
  PutWord(aKey, static_cast<std::uint16_t>(n));
  PutTokenUnits(aKey + 2, aToken, n, mitkeMaxTokenSize, false);
}

int TnxMainIndexTokenKeyEngine::CompareKey(const std::uint8_t* aKey1, const std::uint8_t* aKey2, std::int32_t,
                                           std::int32_t aPartialLen) {
  std::int32_t l1 = StoredLength(aKey1, mitkeMaxTokenSize), l2 = StoredLength(aKey2, mitkeMaxTokenSize);
  if (aPartialLen > 0) {
    l1 = std::min(l1, aPartialLen);
    l2 = std::min(l2, aPartialLen);
  }
  return CompareTokens(FCollator.get(), aKey1 + 2, l1, aKey2 + 2, l2);
}

TVariant TnxMainIndexTokenKeyEngine::KeyAsVariant(const std::uint8_t* aKey, std::int32_t aField) {
  if (aField < -1 || aField > MaxFieldCount() - 1) throw EnxBaseException(9999);
  if (aField <= 0) return TokenAsVariant(aKey + 2, StoredLength(aKey, mitkeMaxTokenSize));
  const std::uint8_t* at = aKey + bkeKeyLength - 4;
  return TVariant(static_cast<unsigned int>(at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<std::uint32_t>(at[3]) << 24)));
}

std::vector<TVariant> TnxMainIndexTokenKeyEngine::KeyAsVariants(const std::uint8_t* aKey) {
  std::vector<TVariant> v{KeyAsVariant(aKey, 0)};
  if (mitkeIncludeLocation) v.push_back(KeyAsVariant(aKey, 1));
  return v;
}

bool TnxMainIndexTokenKeyEngine::GetFieldForFilter(std::int32_t aField, const std::string& aName, const std::uint8_t* aData,
                                                   std::uint16_t& aType, std::uint16_t& aSize, bool& aIsNull,
                                                   const std::uint8_t*& aValue, std::uint16_t& aCodePage) {
  if (!aName.empty()) aField = GetFieldFromName(aName);
  if (aField < 0 || aField >= MaxFieldCount()) return false;
  aCodePage = 0;
  if (aField == 0) {
    aType = nxtWideString;
    if (!aData) {
      aIsNull = true;
      aSize = static_cast<std::uint16_t>(mitkeMaxTokenSize);
      aValue = nullptr;
      return true;
    }
    std::int32_t n = StoredLength(aData, mitkeMaxTokenSize);
    aSize = static_cast<std::uint16_t>(n);
    aIsNull = n == 0;
    aValue = aIsNull ? nullptr : aData + 2;
    return true;
  }
  aType = nxtAutoInc;
  aSize = 4;
  aIsNull = aData == nullptr;
  aValue = aData ? aData + bkeKeyLength - 4 : nullptr;
  return true;
}

std::int32_t TnxMainIndexTokenKeyEngine::GetFieldFromName(const std::string& aName) {
  if (SameText(aName, "Token")) return 0;
  if (mitkeIncludeLocation && SameText(aName, "Location")) return 1;
  return -1;
}

InxFieldDescriptor* TnxMainIndexTokenKeyEngine::GetFieldDescriptor(std::int32_t aField) {
  if (aField == 0) return this;
  if (aField == 1 && mitkeIncludeLocation) return &FLocationField;
  return nullptr;
}

}  // namespace korvi
