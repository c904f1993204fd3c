#include "engine/base/nxsdDefaultValueEngine.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>

#include "engine/base/nxsdDefaultValueDescriptors.h"
#include "engine/base/nxsdFieldConvert.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

template <class T>
TnxBaseDefaultValueEngine* MakeDefaultEngine(TnxBaseDefaultValueDescriptor* d, InxCursorContext* c) {
  return new T(d, c);
}

struct TDefaultValueRegistration {
  TDefaultValueRegistration() {
    auto& r = TnxBaseDefaultValueEngine::Registry();
    r.Register(TnxConstDefaultValueEngine::StaticClass(), &MakeDefaultEngine<TnxConstDefaultValueEngine>);
    r.Register(TnxCurrentDateTimeDefaultValueEngine::StaticClass(), &MakeDefaultEngine<TnxCurrentDateTimeDefaultValueEngine>);
    r.Register(TnxCurrentUserDefaultValueEngine::StaticClass(), &MakeDefaultEngine<TnxCurrentUserDefaultValueEngine>);
    r.Register(TnxAutoGuidDefaultValueEngine::StaticClass(), &MakeDefaultEngine<TnxAutoGuidDefaultValueEngine>);
    r.Register(TnxEmptyDefaultValueEngine::StaticClass(), &MakeDefaultEngine<TnxEmptyDefaultValueEngine>);
  }
};
const TDefaultValueRegistration gDefaultValueRegistration;

TDateTime LocalNow() { return korvi::Now(); }

}  // namespace

TDateTime (*TnxCurrentDateTimeDefaultValueEngine::Now)() = &LocalNow;

TnxEngineRegistry<TnxDefaultValueEngineFactory>& TnxBaseDefaultValueEngine::Registry() {
  static TnxEngineRegistry<TnxDefaultValueEngineFactory> r;
  return r;
}

std::unique_ptr<TnxBaseDefaultValueEngine> TnxBaseDefaultValueEngine::CreateFor(TnxBaseDefaultValueDescriptor* aDescriptor,
                                                                                InxCursorContext* aCursor) {
  (void)gDefaultValueRegistration;
  auto factory = reinterpret_cast<TnxDefaultValueEngineFactory>(const_cast<void*>(aDescriptor->CachedEngineClass()));
  if (!factory) {
    std::string name = nxEngineNameForDescriptor(aDescriptor->ClassName());
    const TnxClass* cls = nullptr;
    if (!Registry().Find(name, cls, factory))
      throw EnxBaseDefaultValueEngineException(DBIERR_NX_SUBENGINENOTSUPPORTED,
                                               std::string("Unknown ") + "DefaultValue" + " engine: \"" + name + "\"");
    aDescriptor->SetCachedEngineClass(reinterpret_cast<const void*>(factory));
  }
  return std::unique_ptr<TnxBaseDefaultValueEngine>(factory(aDescriptor, aCursor));
}

TnxBaseDefaultValueEngine::TnxBaseDefaultValueEngine(TnxBaseDefaultValueDescriptor* aDescriptor, InxCursorContext* aCursor)
    : bdceDescriptor(aDescriptor), bdceFieldDescriptor(aDescriptor->FieldDescriptor()) {
  (void)aCursor;
}

TnxConstDefaultValueEngine::TnxConstDefaultValueEngine(TnxBaseDefaultValueDescriptor* aDescriptor, InxCursorContext* aCursor)
    : TnxBaseDefaultValueEngine(aDescriptor, aCursor) {
  auto* c = dynamic_cast<TnxConstDefaultValueDescriptor*>(aDescriptor);
  if (!c) throw EConvertError("Invalid class typecast");
  FValue = c->DefaultValue();
}

bool TnxConstDefaultValueEngine::SetDefaultValue(std::uint8_t* aFieldValue) {
  // The constant fills the field and never more: a constant kept for an older, longer field
  // definition is cut to the field.
  std::size_t len = static_cast<std::size_t>(std::max(0, bdceFieldDescriptor->Length()));
  std::size_t n = std::min(len, FValue.size());
  if (n) std::memcpy(aFieldValue, FValue.data(), n);
  if (len > n) std::memset(aFieldValue + n, 0, len - n);
  return true;
}

bool TnxCurrentDateTimeDefaultValueEngine::SetDefaultValue(std::uint8_t* aFieldValue) {
  TDateTime now = Now();
  double day = std::floor(now);
  double ms = std::round((now - day) * nxMSecsPerDay);
  if (ms >= nxMSecsPerDay) ms = nxMSecsPerDay - 1;
  switch (bdceFieldDescriptor->FieldType()) {
    case nxtDate: {
      std::int32_t d = static_cast<std::int32_t>(day) + nxDateDelta;
      std::memcpy(aFieldValue, &d, 4);
      break;
    }
    case nxtTime: {
      std::int32_t t = static_cast<std::int32_t>(ms);
      std::memcpy(aFieldValue, &t, 4);
      break;
    }
    case nxtDateTime: {
      double v = (day + nxDateDelta) * nxMSecsPerDay + ms;
      std::memcpy(aFieldValue, &v, 8);
      break;
    }
    default: break;
  }
  return true;
}

TnxCurrentUserDefaultValueEngine::TnxCurrentUserDefaultValueEngine(TnxBaseDefaultValueDescriptor* aDescriptor,
                                                                   InxCursorContext* aCursor)
    : TnxBaseDefaultValueEngine(aDescriptor, aCursor) {
  TnxFieldDescriptor* f = bdceFieldDescriptor;
  cudveUserName.assign(static_cast<std::size_t>(std::max(0, f->Length())), 0);
  std::string user = aCursor ? aCursor->UserName() : std::string();
  // A name longer than the field is cut to it: the default never keeps a cursor from opening.
  nxVariantToFieldBufferFmt(nxLocaleFormatSettings(nxThreadLocale()), f->FieldType(), f->GetUsedStorageCodePage(),
                            f->Units(), f->DecPl(), TVariant(user), cudveUserName.data(), f->Length(), true);
}

bool TnxCurrentUserDefaultValueEngine::SetDefaultValue(std::uint8_t* aFieldValue) {
  if (!cudveUserName.empty()) std::memcpy(aFieldValue, cudveUserName.data(), cudveUserName.size());
  return true;
}

bool nxCreateGuid(TGUID& aGuid) {
  std::uint8_t b[16];
  std::ifstream urandom("/dev/urandom", std::ios::binary);
  if (!urandom.read(reinterpret_cast<char*>(b), 16)) {
    try {
      std::random_device rd;
      for (int i = 0; i < 16; i += 4) {
        std::uint32_t v = rd();
        std::memcpy(b + i, &v, 4);
      }
    } catch (...) {
      return false;
    }
  }
  b[7] = static_cast<std::uint8_t>((b[7] & 0x0F) | 0x40);  // version 4 in D3
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // the variant
  std::memcpy(&aGuid.D1, b, 4);
  std::memcpy(&aGuid.D2, b + 4, 2);
  std::memcpy(&aGuid.D3, b + 6, 2);
  std::memcpy(aGuid.D4.data(), b + 8, 8);
  return true;
}

bool TnxAutoGuidDefaultValueEngine::SetDefaultValue(std::uint8_t* aFieldValue) {
  TGUID g;
  if (!nxCreateGuid(g)) return false;
  std::memcpy(aFieldValue, &g.D1, 4);
  std::memcpy(aFieldValue + 4, &g.D2, 2);
  std::memcpy(aFieldValue + 6, &g.D3, 2);
  std::memcpy(aFieldValue + 8, g.D4.data(), 8);
  return true;
}

bool TnxEmptyDefaultValueEngine::SetDefaultValue(std::uint8_t* aFieldValue) {
  std::memset(aFieldValue, 0, static_cast<std::size_t>(std::max(0, bdceFieldDescriptor->Length())));
  return true;
}

// ---- The handler ----------------------------------------------------------------------------------

std::unique_ptr<TnxDefaultValueHandler> TnxDefaultValueHandler::CreateFor(TnxFieldsDescriptor* aFieldsDescriptor,
                                                                          TnxApplyAt aApplyAt, InxCursorContext* aCursor) {
  auto h = std::make_unique<TnxDefaultValueHandler>(aFieldsDescriptor, aApplyAt, aCursor);
  if (h->EngineCount() == 0) h.reset();
  return h;
}

TnxDefaultValueHandler::TnxDefaultValueHandler(TnxFieldsDescriptor* aFieldsDescriptor, TnxApplyAt aApplyAt,
                                               InxCursorContext* aCursor)
    : dvhFieldsDescriptor(aFieldsDescriptor) {
  dvhEnginesByIndex.assign(static_cast<std::size_t>(aFieldsDescriptor->FieldCount()), nullptr);
  for (std::int32_t i = 0; i < aFieldsDescriptor->FieldCount(); ++i) {
    TnxBaseDefaultValueDescriptor* d = aFieldsDescriptor->FieldDescriptor(i)->DefaultValue();
    if (!d || !nxInApplyAt(d->ApplyAt(), aApplyAt)) continue;
    dvhEngines.push_back(TnxBaseDefaultValueEngine::CreateFor(d, aCursor));
    TnxBaseDefaultValueEngine* e = dvhEngines.back().get();
    if (d->ApplyOnInsert()) dvhEnginesInsert[d->OverwriteNonNull() ? 1 : 0].push_back(e);
    if (d->ApplyOnModify()) dvhEnginesModify[d->OverwriteNonNull() ? 1 : 0].push_back(e);
    dvhEnginesByIndex[static_cast<std::size_t>(i)] = e;
  }
}

TnxDefaultValueHandler::~TnxDefaultValueHandler() = default;

void TnxDefaultValueHandler::Apply(const std::vector<TnxBaseDefaultValueEngine*>& aEngines, std::uint8_t* aRecord,
                                   bool aOnlyNull) {
  for (TnxBaseDefaultValueEngine* e : aEngines) {
    TnxFieldDescriptor* f = e->FieldDescriptor();
    if (aOnlyNull && !dvhFieldsDescriptor->IsRecordFieldNull(f->Number(), aRecord)) continue;
    bool written = e->SetDefaultValue(aRecord + f->Offset());
    dvhFieldsDescriptor->SetRecordFieldNull(f->Number(), aRecord, !written);
  }
}

void TnxDefaultValueHandler::SetDefaultValuesInsert(std::uint8_t* aRecord) {
  Apply(dvhEnginesInsert[0], aRecord, true);
  Apply(dvhEnginesInsert[1], aRecord, false);
}

void TnxDefaultValueHandler::SetDefaultValuesModify(std::uint8_t* aRecord) {
  Apply(dvhEnginesModify[0], aRecord, true);
  Apply(dvhEnginesModify[1], aRecord, false);
}

bool TnxDefaultValueHandler::SetDefaultValue(std::uint8_t* aRecord, std::int32_t aField) {
  if (aField < 0 || aField >= static_cast<std::int32_t>(dvhEnginesByIndex.size())) return false;
  TnxBaseDefaultValueEngine* e = dvhEnginesByIndex[static_cast<std::size_t>(aField)];
  if (!e) return false;
  bool written = e->SetDefaultValue(aRecord + e->FieldDescriptor()->Offset());
  dvhFieldsDescriptor->SetRecordFieldNull(aField, aRecord, !written);
  return written;
}

}  // namespace korvi
