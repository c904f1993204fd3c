#include "engine/mappers/nxsdFieldMapperBase.h"

#include <algorithm>
#include <mutex>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdTableDescriptors.h"

namespace korvi {

namespace {

constexpr TnxErrorCode DBIERR_INVALIDFIELDNAME = 10038;

using TPairLists = std::array<std::array<std::vector<const TnxFieldMapperClass*>, nxFieldTypeCount>, nxFieldTypeCount>;

TPairLists& Storage() {
  static TPairLists lists;
  return lists;
}

// Set while this thread fills the registry with the engine's converters.
thread_local bool tFilling = false;

// Filled once with the engine's converters, in unit order; read without locks afterwards.
TPairLists& Lists() {
  static std::once_flag once;
  std::call_once(once, [] {
    tFilling = true;
    nxRegisterEngineFieldMappers();
    nxRegisterBlobFieldMappers();
    tFilling = false;
  });
  return Storage();
}

}  // namespace

const char* nxRoutineName(TnxFieldType aTarget, bool aCheck) {
  static const char* const names[nxFieldTypeCount][2] = {
      {"ToBoolean", "ToBooleanCheck"},   {"ToChar", "ToCharCheck"},
      {"ToWideChar", "ToWideCharCheck"}, {"ToByte", "ToByteCheck"},
      {"ToWord16", "ToWord16Check"},     {"ToWord32", "ToWord32Check"},
      {"ToInt8", "ToInt8Check"},         {"ToInt16", "ToInt16Check"},
      {"ToInt32", "ToInt32Check"},       {"ToInt64", "ToInt64Check"},
      {"ToAutoInc", "ToAutoIncCheck"},   {"ToSingle", "ToSingleCheck"},
      {"ToDouble", "ToDoubleCheck"},     {"ToExtended", "ToExtendedCheck"},
      {"ToCurrency", "ToCurrencyCheck"}, {"ToDate", "ToDateCheck"},
      {"ToTime", "ToTimeCheck"},         {"ToDateTime", "ToDateTimeCheck"},
      {"ToInterval", "ToIntervalCheck"}, {"ToBlob", "ToBlobCheck"},
      {"ToBlobMemo", "ToBlobMemoCheck"}, {"ToBlobGraphic", "ToBlobGraphicCheck"},
      {"ToByteArray", "ToByteArrayCheck"}, {"ToShortString", "ToShortStringCheck"},
      {"ToNullString", "ToNullStringCheck"}, {"ToWideString", "ToWideStringCheck"},
      {"ToRecRev", "ToRecRevCheck"},     {"ToGuid", "ToGuidCheck"},
      {"ToBcd", "ToBcdCheck"},           {"ToBlobWideMemo", "ToBlobWideMemoCheck"},
      {"ToFmtBcd", "ToFmtBcdCheck"}};
  return aTarget < nxFieldTypeCount ? names[aTarget][aCheck ? 1 : 0] : "";
}

void nxSetClassRoutine(TnxMappingMethod& aMapper, const TnxClass& aClass, const char* aName,
                       TnxErrorCode (*aRoutine)(const std::uint8_t*, std::uint8_t*)) {
  aMapper.Code = aRoutine;
  aMapper.Name = aName;
  aMapper.Object = nullptr;
  aMapper.Class = &aClass;
}

void nxRegisterFieldMapper(const TnxFieldMapperClass& aClass, TnxFieldType aSourceType, TnxFieldType aTargetType) {
  // Classes registered by others come after the engine's own, so that they are asked first.
  (tFilling ? Storage() : Lists())[aSourceType][aTargetType].push_back(&aClass);
}

const std::vector<const TnxFieldMapperClass*>& nxFieldMappers(TnxFieldType aSourceType, TnxFieldType aTargetType) {
  return Lists()[aSourceType][aTargetType];
}

void nxUnregisterFieldMapper(const TnxFieldMapperClass& aClass) {
  for (auto& row : Lists())
    for (auto& list : row) list.erase(std::remove(list.begin(), list.end(), &aClass), list.end());
}

std::unique_ptr<TnxBaseFieldMapper> TnxBaseFieldMapper::TryCreateMapper(TnxFieldDescriptor*, InxMapperCursor*,
                                                                        TnxFieldDescriptor*, InxMapperCursor*,
                                                                        TnxFieldMapperDescriptor*, TnxMappingMethod&) {
  return nullptr;
}

std::unique_ptr<TnxBaseFieldMapper> TnxBaseFieldMapper::CreateMapper(TnxFieldDescriptor* aSourceField,
                                                                     InxMapperCursor* aSourceCursor,
                                                                     TnxFieldDescriptor* aTargetField,
                                                                     InxMapperCursor* aTargetCursor,
                                                                     TnxFieldMapperDescriptor* aMapperDesc,
                                                                     TnxMappingMethod& aMapper) {
  aMapper.Clear();
  std::unique_ptr<TnxBaseFieldMapper> result;
  const auto& list = nxFieldMappers(aSourceField->FieldType(), aTargetField->FieldType());
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    result = (*it)->TryCreateMapper(aSourceField, aSourceCursor, aTargetField, aTargetCursor, aMapperDesc, aMapper);
    if (aMapper.Assigned()) break;
  }
  return result;
}

std::unique_ptr<TnxBaseFieldMapper> TnxBaseFieldMapper::CreateMapper(InxMapperCursor* aSourceCursor,
                                                                     InxMapperCursor* aTargetCursor,
                                                                     TnxFieldMapperDescriptor* aMapperDesc,
                                                                     TnxMappingMethod& aMapper) {
  aMapper.Clear();
  TnxFieldsDescriptor* sf = aSourceCursor->TableDescriptor()->FieldsDescriptor();
  TnxFieldsDescriptor* tf = aTargetCursor->TableDescriptor()->FieldsDescriptor();
  std::int32_t s = sf->GetFieldFromName(aMapperDesc->SourceName());
  std::int32_t t = tf->GetFieldFromName(aMapperDesc->TargetName());
  if (s < 0 || t < 0) throw EnxBaseFieldMapperException(DBIERR_INVALIDFIELDNAME);
  return CreateMapper(sf->FieldDescriptor(s), aSourceCursor, tf->FieldDescriptor(t), aTargetCursor, aMapperDesc,
                      aMapper);
}

}  // namespace korvi
