#include "engine/mappers/nxsrRecordCompressionEngine.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

constexpr TnxErrorCode DBIERR_FILECORRUPT_RECORDCOMPRESSIONENGINE = 8962;

std::unique_ptr<TnxBaseRecordCompressionEngine> MakeNull(TnxBaseRecordCompressionDescriptor* aDescriptor,
                                                         std::uint32_t aTableVersion) {
  return std::make_unique<TnxNullRecordCompressionEngine>(aDescriptor, aTableVersion);
}

std::unique_ptr<TnxBaseRecordCompressionEngine> MakeSmart(TnxBaseRecordCompressionDescriptor* aDescriptor,
                                                          std::uint32_t aTableVersion) {
  return std::make_unique<TnxSmartRecordCompressionEngine>(aDescriptor, aTableVersion);
}

struct TEngineRegistry {
  std::mutex Lock;
  std::map<std::string, TnxRecordCompressionEngineFactory> Engines;  // by upper-case name
  TEngineRegistry() {
    Engines["NULL"] = &MakeNull;
    Engines["SMART"] = &MakeSmart;
  }
};

TEngineRegistry& Registry() {
  static TEngineRegistry r;
  return r;
}

TnxRecordCompressionEngineFactory FindFactory(const std::string& aName) {
  TEngineRegistry& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  auto it = r.Engines.find(UpperCase(aName));
  return it == r.Engines.end() ? nullptr : it->second;
}

[[noreturn]] void RaiseUnknown(const std::string& aName) {
  throw EnxBaseRecordCompressionEngineException(DBIERR_NX_SUBENGINENOTSUPPORTED,
                                                "Unknown RecordCompression engine: \"" + aName + "\"");
}

[[noreturn]] void RaiseDamaged(const char* aWhat, std::int32_t aField) {
  throw EnxSmartRecordCompressionEngineException(DBIERR_FILECORRUPT_RECORDCOMPRESSIONENGINE,
                                                 std::string(nxOrgMarker) + " Compressed record damaged: %s (field %d)",
                                                 TVarRecs{aWhat, aField});
}

}  // namespace

// ---- TnxBaseRecordCompressionEngine -------------------------------------------------------------

TnxBaseRecordCompressionEngine::TnxBaseRecordCompressionEngine(TnxBaseRecordCompressionDescriptor* aDescriptor,
                                                               std::uint32_t aTableVersion)
    : brceDescriptor(aDescriptor), brceDescriptorID(aDescriptor ? aDescriptor->ID() : 0),
      brceTableVersion(aTableVersion) {}

std::unique_ptr<TnxBaseRecordCompressionEngine> TnxBaseRecordCompressionEngine::CreateEngine(
    TnxBaseRecordCompressionDescriptor* aDescriptor, std::uint32_t aTableVersion) {
  if (!aDescriptor) return std::make_unique<TnxNullRecordCompressionEngine>(nullptr, aTableVersion);
  TnxRecordCompressionEngineFactory f = FindFactory(aDescriptor->RecordCompressionEngine());
  if (!f) RaiseUnknown(aDescriptor->RecordCompressionEngine());
  return f(aDescriptor, aTableVersion);
}

void TnxBaseRecordCompressionEngine::CheckValidBaseFromDescriptor(TnxBaseRecordCompressionDescriptor* aDescriptor) {
  if (aDescriptor && !FindFactory(aDescriptor->RecordCompressionEngine()))
    RaiseUnknown(aDescriptor->RecordCompressionEngine());
}

void TnxBaseRecordCompressionEngine::RegisterEngine(const std::string& aName,
                                                    TnxRecordCompressionEngineFactory aFactory) {
  TEngineRegistry& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  auto [it, added] = r.Engines.emplace(UpperCase(aName), aFactory);
  if (!added)
    throw EnxBaseRecordCompressionEngineException(std::string("RecordCompression engine already registered: %s"),
                                                  TVarRecs{aName});
}

void TnxBaseRecordCompressionEngine::UnregisterEngine(const std::string& aName) {
  TEngineRegistry& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  r.Engines.erase(UpperCase(aName));
}

bool TnxBaseRecordCompressionEngine::HasEngine(const std::string& aName) { return FindFactory(aName) != nullptr; }

// ---- TnxNullRecordCompressionEngine -------------------------------------------------------------

void TnxNullRecordCompressionEngine::DecompressRecord(const std::uint8_t*, std::uint16_t, std::uint8_t*) {
  throw EnxNullRecordCompressionEngineException(
      DBIERR_NOTSUPPORTED, std::string("DecompressRecord is not supported by TnxNullRecordCompressionEngine"));
}

// ---- TnxSmartRecordCompressionEngine ------------------------------------------------------------

TnxCompressionLayout TnxCompressionLayout::FromFields(const TnxFieldsDescriptor& aFields) {
  TnxCompressionLayout l;
  l.Fields.reserve(static_cast<std::size_t>(aFields.FieldCount()));
  for (std::int32_t i = 0; i < aFields.FieldCount(); ++i) {
    const TnxFieldDescriptor* f = aFields.FieldDescriptor(i);
    l.Fields.push_back(TField{f->FieldType(), f->Length()});
  }
  l.LogicalLength = aFields.LogicalRecordLength();
  return l;
}

TnxSmartRecordCompressionEngine::TnxSmartRecordCompressionEngine(TnxBaseRecordCompressionDescriptor* aDescriptor,
                                                                 std::uint32_t aTableVersion)
    : TnxBaseRecordCompressionEngine(aDescriptor, aTableVersion) {
  if (aDescriptor) srceFieldsDescriptor = aDescriptor->Related<TnxFieldsDescriptor>();
  if (!srceFieldsDescriptor)
    throw EnxSmartRecordCompressionEngineException(DBIERR_INVALIDPARAM,
                                                   std::string("The record compression has no fields to work on"));
  FLayout = TnxCompressionLayout::FromFields(*srceFieldsDescriptor);
}

TnxSmartRecordCompressionEngine::TnxSmartRecordCompressionEngine(TnxFieldsDescriptor& aFields)
    : TnxBaseRecordCompressionEngine(nullptr, 0), srceFieldsDescriptor(&aFields),
      FLayout(TnxCompressionLayout::FromFields(aFields)) {}

TnxSmartRecordCompressionEngine::TnxSmartRecordCompressionEngine(const TnxCompressionLayout& aLayout)
    : TnxBaseRecordCompressionEngine(nullptr, 0), FLayout(aLayout) {}

std::uint16_t TnxSmartRecordCompressionEngine::CompressRecord(const std::uint8_t* aSource, std::uint8_t* aTarget) {
  const std::int32_t bitmapLen = FLayout.BitmapLength();
  const std::uint8_t* bitmap = aSource + FLayout.LogicalLength;
  std::memcpy(aTarget, bitmap, static_cast<std::size_t>(bitmapLen));
  std::size_t out = static_cast<std::size_t>(bitmapLen);
  std::size_t p = 0;
  const std::int32_t n = static_cast<std::int32_t>(FLayout.Fields.size());
  for (std::int32_t i = 0; i < n; ++i) {
    const TnxCompressionLayout::TField& f = FLayout.Fields[static_cast<std::size_t>(i)];
    const std::size_t len = static_cast<std::size_t>(f.Length);
    if (!((bitmap[i >> 3] >> (i & 7)) & 1) && len > 0) {
      const std::uint8_t* src = aSource + p;
      switch (f.Type) {
        case nxtShortString: {
          std::size_t b = std::min<std::size_t>(src[0], len - 1);
          aTarget[out] = static_cast<std::uint8_t>(b);
          std::memcpy(aTarget + out + 1, src + 1, b);
          out += b + 1;
          break;
        }
        case nxtNullString: {
          const void* z = std::memchr(src, 0, len - 1);
          std::size_t b = z ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(z) - src) : len - 1;
          std::memcpy(aTarget + out, src, b);
          aTarget[out + b] = 0;
          out += b + 1;
          break;
        }
        case nxtWideString: {
          const std::size_t units = len / 2 - 1;
          std::size_t b = 0;
          while (b < units && (src[2 * b] | src[2 * b + 1]) != 0) ++b;
          std::memcpy(aTarget + out, src, 2 * b);
          aTarget[out + 2 * b] = 0;
          aTarget[out + 2 * b + 1] = 0;
          out += 2 * b + 2;
          break;
        }
        default:
          std::memcpy(aTarget + out, src, len);
          out += len;
      }
    }
    p += len;
  }
  if (out > 0xFFFF)
    throw EnxSmartRecordCompressionEngineException(DBIERR_INVALIDPARAM,
                                                   std::string("A compressed record of %d bytes is too long"),
                                                   TVarRecs{static_cast<std::int64_t>(out)});
  return static_cast<std::uint16_t>(out);
}

void TnxSmartRecordCompressionEngine::DecompressRecord(const std::uint8_t* aSource, std::uint16_t aSize,
                                                       std::uint8_t* aTarget) {
  const std::size_t size = aSize;
  const std::size_t bitmapLen = static_cast<std::size_t>(FLayout.BitmapLength());
  if (size < bitmapLen) RaiseDamaged("shorter than its null flags", -1);
  const std::uint8_t* bitmap = aSource;
  // Checked before anything is written: every field's encoding lies inside the input and fits
  // its field.
  std::size_t in = bitmapLen;
  const std::int32_t n = static_cast<std::int32_t>(FLayout.Fields.size());
  for (std::int32_t i = 0; i < n; ++i) {
    const TnxCompressionLayout::TField& f = FLayout.Fields[static_cast<std::size_t>(i)];
    const std::size_t len = static_cast<std::size_t>(f.Length);
    if (((bitmap[i >> 3] >> (i & 7)) & 1) || len == 0) continue;
    const std::size_t left = size - in;
    switch (f.Type) {
      case nxtShortString: {
        if (left < 1) RaiseDamaged("cut short", i);
        std::size_t b = aSource[in];
        if (b > len - 1) RaiseDamaged("text longer than its field", i);
        if (left < b + 1) RaiseDamaged("cut short", i);
        in += b + 1;
        break;
      }
      case nxtNullString: {
        const std::size_t window = std::min(left, len);
        const void* z = std::memchr(aSource + in, 0, window);
        if (!z) RaiseDamaged(left < len ? "cut short" : "text longer than its field", i);
        in += static_cast<std::size_t>(static_cast<const std::uint8_t*>(z) - (aSource + in)) + 1;
        break;
      }
      case nxtWideString: {
        const std::size_t window = std::min(left / 2, len / 2);
        std::size_t b = 0;
        while (b < window && (aSource[in + 2 * b] | aSource[in + 2 * b + 1]) != 0) ++b;
        if (b == window) RaiseDamaged(left / 2 < len / 2 ? "cut short" : "text longer than its field", i);
        in += 2 * b + 2;
        break;
      }
      default:
        if (left < len) RaiseDamaged("cut short", i);
        in += len;
    }
  }
  if (in != size) RaiseDamaged("longer than its fields", -1);

  if (srceFieldsDescriptor)
    srceFieldsDescriptor->InitRecord(aTarget);
  else
    std::memset(aTarget, 0, static_cast<std::size_t>(FLayout.RecordLength()));
  std::memcpy(aTarget + FLayout.LogicalLength, bitmap, bitmapLen);
  in = bitmapLen;
  std::size_t p = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const TnxCompressionLayout::TField& f = FLayout.Fields[static_cast<std::size_t>(i)];
    const std::size_t len = static_cast<std::size_t>(f.Length);
    if (!((bitmap[i >> 3] >> (i & 7)) & 1) && len > 0) {
      std::uint8_t* dst = aTarget + p;
      const std::uint8_t* src = aSource + in;
      switch (f.Type) {
        case nxtShortString: {
          std::size_t b = src[0];
          std::memcpy(dst, src, b + 1);
          in += b + 1;
          break;
        }
        case nxtNullString: {
          std::size_t b = std::strlen(reinterpret_cast<const char*>(src));
          std::memcpy(dst, src, b + 1);
          in += b + 1;
          break;
        }
        case nxtWideString: {
          std::size_t b = 0;
          while ((src[2 * b] | src[2 * b + 1]) != 0) ++b;
          std::memcpy(dst, src, 2 * b + 2);
          in += 2 * b + 2;
          break;
        }
        default:
          std::memcpy(dst, src, len);
          in += len;
      }
    }
    p += len;
  }
}

}  // namespace korvi
