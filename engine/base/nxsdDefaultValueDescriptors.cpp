#include "engine/base/nxsdDefaultValueDescriptors.h"


#include <algorithm>

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdDictionaryDetail.h"
#include "engine/base/nxsdDictionaryItem.h"
#include "engine/base/nxsdFieldConvert.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

using namespace dictionary_detail;

// ==== Default values ===============================================================================

namespace {
[[noreturn]] void RaiseUnsupportedType(const TnxDictionaryItem& aItem, TnxFieldType aType) {
  throw EnxBaseDefaultValueDescriptorException(
      10001, "\"" + aItem.ClassName() + "\" is not supported for field type \"" + nxFieldTypeEnumName(aType) + "\"");
}
}  // namespace

TnxBaseDefaultValueDescriptor::TnxBaseDefaultValueDescriptor(TnxDictionaryItem* aParent)
    : TnxDictionaryItem(aParent) {
  TnxFieldDescriptor* f = FieldDescriptor();
  if (nxIsBlobFieldType(f->FieldType())) RaiseUnsupportedType(*this, f->FieldType());
}

TnxFieldDescriptor* TnxBaseDefaultValueDescriptor::FieldDescriptor() {
  // The field that owns the value; a default is never made outside a field.
  return dynamic_cast<TnxFieldDescriptor*>(GetRelatedDescriptorOfType(TnxFieldDescriptor::StaticClass()));
}

void TnxBaseDefaultValueDescriptor::SetApplyAt(TnxApplyAtSet v) {
  CheckReadOnly();
  bdvApplyAt = v & nxApplyAtBoth;
}
void TnxBaseDefaultValueDescriptor::SetApplyOnInsert(bool v) {
  CheckReadOnly();
  bdvApplyOnInsert = v;
}
void TnxBaseDefaultValueDescriptor::SetApplyOnModify(bool v) {
  CheckReadOnly();
  bdvApplyOnModify = v;
}
void TnxBaseDefaultValueDescriptor::SetOverwriteNonNull(bool v) {
  CheckReadOnly();
  bdvOverwriteNonNull = v;
}

void TnxBaseDefaultValueDescriptor::CheckValid(bool aForBuild) {
  TnxDictionaryItem::CheckValid(aForBuild);
  TnxFieldDescriptor* f = FieldDescriptor();
  if (nxInFieldTypes(UnsupportedFieldTypes(), f->FieldType())) RaiseUnsupportedType(*this, f->FieldType());
}

bool TnxBaseDefaultValueDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxDictionaryItem::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxBaseDefaultValueDescriptor*>(aItem);
  return o && bdvApplyOnInsert == o->bdvApplyOnInsert && bdvApplyOnModify == o->bdvApplyOnModify &&
         bdvOverwriteNonNull == o->bdvOverwriteNonNull && bdvApplyAt == o->bdvApplyAt;
}

void TnxBaseDefaultValueDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  if (aClientVersion >= nxClientVersion20000) {
    aWriter.WriteIdent("BDVD");
    aWriter.WriteInteger(std::int32_t{1});
    aWriter.WriteBoolean(bdvApplyOnInsert);
    aWriter.WriteBoolean(bdvApplyOnModify);
    aWriter.WriteBoolean(bdvOverwriteNonNull);
    aWriter.WriteBoolean(nxInApplyAt(bdvApplyAt, aaServer));
    aWriter.WriteBoolean(nxInApplyAt(bdvApplyAt, aaClient));
  } else if (!bdvApplyOnInsert || bdvApplyOnModify || bdvOverwriteNonNull || bdvApplyAt != nxApplyAtBoth) {
    RaiseServerVersion<EnxBaseDefaultValueDescriptorException>();
  }
}

void TnxBaseDefaultValueDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  if (aReader.NextValue() == vaIdent) {
    if (aReader.ReadIdent() != "BDVD" || aReader.ReadInteger() != 1)
      RaiseIncompatible<EnxBaseDefaultValueDescriptorException>();
    bdvApplyOnInsert = aReader.ReadBoolean();
    bdvApplyOnModify = aReader.ReadBoolean();
    bdvOverwriteNonNull = aReader.ReadBoolean();
    TnxApplyAtSet s = 0;
    if (aReader.ReadBoolean()) s |= nxApplyAtBit(aaServer);
    if (aReader.ReadBoolean()) s |= nxApplyAtBit(aaClient);
    bdvApplyAt = s;
  } else {
    bdvApplyOnInsert = true;
    bdvApplyOnModify = false;
    bdvOverwriteNonNull = false;
    bdvApplyAt = nxApplyAtBoth;
  }
}

TnxConstDefaultValueDescriptor::TnxConstDefaultValueDescriptor(TnxDictionaryItem* aParent)
    : TnxBaseDefaultValueDescriptor(aParent) {
  TnxFieldDescriptor* f = FieldDescriptor();
  TakeSnapshot(f);
  cdvDefaultValue.assign(static_cast<std::size_t>(std::max<std::int32_t>(0, cdvFieldLength)), 0);
}

void TnxConstDefaultValueDescriptor::TakeSnapshot(TnxFieldDescriptor* aField) {
  cdvFieldType = aField->FieldType();
  cdvFieldCodePage = aField->GetUsedStorageCodePage();
  cdvFieldUnits = aField->Units();
  cdvFieldDecPl = aField->DecPl();
  cdvFieldLength = aField->Length();
}

void TnxConstDefaultValueDescriptor::UpdateToField(bool aConvert) {
  TnxFieldDescriptor* f = FieldDescriptor();
  if (f->FieldType() == cdvFieldType && f->GetUsedStorageCodePage() == cdvFieldCodePage &&
      f->Units() == cdvFieldUnits && f->DecPl() == cdvFieldDecPl && f->Length() == cdvFieldLength)
    return;
  TnxBytes old = std::move(cdvDefaultValue);
  TnxFieldType oldType = cdvFieldType;
  std::uint16_t oldCodePage = cdvFieldCodePage;
  std::int32_t oldUnits = cdvFieldUnits, oldDecPl = cdvFieldDecPl, oldLength = cdvFieldLength;
  cdvDefaultValue.assign(static_cast<std::size_t>(std::max<std::int32_t>(0, f->Length())), 0);
  // The snapshot follows the field even when the conversion fails.
  TakeSnapshot(f);
  if (!aConvert) return;
  try {
    TVariant v;
    if (old.size() >= static_cast<std::size_t>(std::max(0, oldLength)))
      nxFieldBufferToVariant(oldType, oldCodePage, oldUnits, oldDecPl, old.data(), oldLength, v);
    else
      v = TVariant::Null();
    f->fdSetBufferAsVariant(cdvDefaultValue.data(), v);
  } catch (...) {
    std::fill(cdvDefaultValue.begin(), cdvDefaultValue.end(), 0);
    throw EnxConstDefaultValueDescriptorException(10002);
  }
}

TVariant TnxConstDefaultValueDescriptor::AsVariant() {
  UpdateToField(true);
  return FieldDescriptor()->fdGetBufferAsVariant(cdvDefaultValue.data());
}

void TnxConstDefaultValueDescriptor::SetAsVariant(const TVariant& aValue) {
  UpdateToField(false);
  FieldDescriptor()->fdSetBufferAsVariant(cdvDefaultValue.data(), aValue);
}

bool TnxConstDefaultValueDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxBaseDefaultValueDescriptor::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxConstDefaultValueDescriptor*>(aItem);
  return o && cdvDefaultValue == o->cdvDefaultValue;
}

void TnxConstDefaultValueDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseDefaultValueDescriptor::SaveToWriter(aWriter, aClientVersion);
  UpdateToField(true);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.Write(cdvDefaultValue.data(), static_cast<std::int64_t>(cdvDefaultValue.size()));
}

void TnxConstDefaultValueDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseDefaultValueDescriptor::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatible<EnxConstDefaultValueDescriptorException>();
  aReader.Read(cdvDefaultValue.data(), static_cast<std::int64_t>(cdvDefaultValue.size()));
}

}  // namespace korvi
