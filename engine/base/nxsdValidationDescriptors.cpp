#include "engine/base/nxsdValidationDescriptors.h"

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

// ==== Validations ==================================================================================

TnxBaseFieldValidationDescriptor::TnxBaseFieldValidationDescriptor(TnxDictionaryItem* aParent, const std::string& aName)
    : TnxDictionaryItem((CheckIdent<EnxBaseFieldValidationDescriptorException>(aName, 10068, false, true), aParent)),
      bvdName(aName) {}

void TnxBaseFieldValidationDescriptor::PutApplyAt(TnxApplyAtSet aValue) {
  CheckReadOnly();
  bvdApplyAt = aValue & nxApplyAtBoth;
}

TnxFieldDescriptor* TnxBaseFieldValidationDescriptor::OwningField() {
  return dynamic_cast<TnxFieldDescriptor*>(GetRelatedDescriptorOfType(TnxFieldDescriptor::StaticClass()));
}

void TnxBaseFieldValidationDescriptor::CheckValid(bool aForBuild) {
  TnxDictionaryItem::CheckValid(aForBuild);
  CheckIdent<EnxBaseFieldValidationDescriptorException>(bvdName, 10068, false, true);
}

bool TnxBaseFieldValidationDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxBaseFieldValidationDescriptor*>(aItem);
  return TnxDictionaryItem::IsEqual(aItem) && o && FetchApplyAt() == o->FetchApplyAt();
}

void TnxBaseFieldValidationDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  if (aClientVersion < nxClientVersion20000) RaiseServerVersion<EnxBaseFieldValidationDescriptorException>();
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteBoolean(nxInApplyAt(bvdApplyAt, aaServer));
  aWriter.WriteBoolean(nxInApplyAt(bvdApplyAt, aaClient));
}

void TnxBaseFieldValidationDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatible<EnxBaseFieldValidationDescriptorException>();
  TnxApplyAtSet s = 0;
  if (aReader.ReadBoolean()) s |= nxApplyAtBit(aaServer);
  if (aReader.ReadBoolean()) s |= nxApplyAtBit(aaClient);
  bvdApplyAt = s;
}

TnxKeyFieldValidationDescriptor::~TnxKeyFieldValidationDescriptor() { FKeyField.reset(); }

TnxKeyFieldDescriptor* TnxKeyFieldValidationDescriptor::AddKeyField(const TnxItemClass* aClass) {
  CheckReadOnly();
  FKeyField.reset();
  const TnxItemClass& cls = ClassOr(aClass, TnxKeyFieldDescriptor::ItemClass());
  CheckClassKind<TnxKeyFieldDescriptor>(cls);
  TnxItemArgs a;
  a.Parent = this;
  a.Number = nxOwningFieldNumber;
  FKeyField = MakeItem<TnxKeyFieldDescriptor>(cls, a);
  return FKeyField.get();
}

void TnxKeyFieldValidationDescriptor::RemoveKeyField() {
  CheckReadOnly();
  FKeyField.reset();
}

void TnxKeyFieldValidationDescriptor::CheckValid(bool aForBuild) {
  TnxBaseFieldValidationDescriptor::CheckValid(aForBuild);
  TnxFieldDescriptor* f = OwningField();
  if (nxInFieldTypes(UnsupportedFieldTypes(), f->FieldType()))
    RaiseFamily(10001, "\"" + ClassName() + "\" is not supported for field type \"" +
                           nxFieldTypeEnumName(f->FieldType()) + "\"");
  if (!FKeyField) AddKeyField(nullptr);
  FKeyField->CheckValid(aForBuild);
}

void TnxKeyFieldValidationDescriptor::WriteKeyField(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  WriteOptional(aWriter, FKeyField.get(), aClientVersion);
}

void TnxKeyFieldValidationDescriptor::ReadKeyField(TnxReader& aReader) {
  FKeyField.reset();
  if (!aReader.ReadBoolean()) return;
  std::string name = aReader.ReadString();
  const TnxItemClass* c = nxFindItemClass(TnxKeyFieldDescriptor::GetList(), name);
  if (!c || !c->Info->InheritsFrom(TnxKeyFieldDescriptor::StaticClass()))
    RaiseFamily(DBIERR_NX_UNSUPPORTEDDESCRIPTOR, Format("%s class is not supported: %s", "KeyFieldDescriptor", name));
  AddKeyField(c)->LoadFromReader(aReader);
}

void TnxMinMaxValidationDescriptor::RaiseFamily(TnxErrorCode aCode, const std::string& aMsg) const {
  throw EnxMinMaxValidationDescriptorException(aCode, aMsg);
}

TVariant TnxMinMaxValidationDescriptor::BoundAsVariant(const TnxBytes& aBound) {
  if (aBound.empty()) return TVariant::Null();
  TnxFieldDescriptor* f = OwningField();
  if (static_cast<std::int32_t>(aBound.size()) != f->Length()) return TVariant::Null();
  return f->fdGetBufferAsVariant(aBound.data());
}

void TnxMinMaxValidationDescriptor::SetBound(TnxBytes& aBound, const TVariant& aValue) {
  aBound.clear();
  if (nxVarIsNullOrEmpty(aValue)) return;
  TnxFieldDescriptor* f = OwningField();
  TnxBytes b(static_cast<std::size_t>(std::max<std::int32_t>(0, f->Length())), 0);
  f->fdSetBufferAsVariant(b.data(), aValue);
  aBound = std::move(b);
}

TVariant TnxMinMaxValidationDescriptor::MinAsVariant() { return BoundAsVariant(mmvdMin); }
void TnxMinMaxValidationDescriptor::SetMinAsVariant(const TVariant& aValue) { SetBound(mmvdMin, aValue); }
TVariant TnxMinMaxValidationDescriptor::MaxAsVariant() { return BoundAsVariant(mmvdMax); }
void TnxMinMaxValidationDescriptor::SetMaxAsVariant(const TVariant& aValue) { SetBound(mmvdMax, aValue); }

bool TnxMinMaxValidationDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxMinMaxValidationDescriptor*>(aItem);
  return TnxBaseFieldValidationDescriptor::IsEqual(aItem) && o && mmvdMin == o->mmvdMin && mmvdMax == o->mmvdMax &&
         nxDescriptorsEqual(FKeyField.get(), o->FKeyField.get());
}

void TnxMinMaxValidationDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseFieldValidationDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteBoolean(!mmvdMin.empty());
  aWriter.Write(mmvdMin.data(), static_cast<std::int64_t>(mmvdMin.size()));
  aWriter.WriteBoolean(!mmvdMax.empty());
  aWriter.Write(mmvdMax.data(), static_cast<std::int64_t>(mmvdMax.size()));
  WriteKeyField(aWriter, aClientVersion);
}

void TnxMinMaxValidationDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseFieldValidationDescriptor::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatible<EnxMinMaxValidationDescriptorException>();
  std::int32_t len = OwningField()->Length();
  for (TnxBytes* bound : {&mmvdMin, &mmvdMax}) {
    bound->clear();
    if (aReader.ReadBoolean()) {
      if (len < 0 || len > aReader.Available()) RaiseIncompatible<EnxMinMaxValidationDescriptorException>();
      bound->resize(static_cast<std::size_t>(len));
      aReader.Read(bound->data(), len);
    }
  }
  ReadKeyField(aReader);
}

void TnxNoChangeValidationDescriptor::RaiseFamily(TnxErrorCode aCode, const std::string& aMsg) const {
  throw EnxNoChangeValidationDescriptorException(aCode, aMsg);
}

bool TnxNoChangeValidationDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxNoChangeValidationDescriptor*>(aItem);
  return TnxBaseFieldValidationDescriptor::IsEqual(aItem) && o && nxDescriptorsEqual(FKeyField.get(), o->FKeyField.get());
}

void TnxNoChangeValidationDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseFieldValidationDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  WriteKeyField(aWriter, aClientVersion);
}

void TnxNoChangeValidationDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseFieldValidationDescriptor::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatible<EnxNoChangeValidationDescriptorException>();
  ReadKeyField(aReader);
}

void TnxSqlCheckValidationDescriptor::PutApplyAt(TnxApplyAtSet aValue) {
  CheckReadOnly();
  bvdApplyAt = aValue & nxApplyAtBit(aaServer);
}

void TnxSqlCheckValidationDescriptor::SetConstraint(const WideString& aValue) {
  CheckReadOnly();
  scvdConstraint = aValue;
}

void TnxSqlCheckValidationDescriptor::SetErrorMessage(const std::string& aValue) {
  CheckReadOnly();
  scvdErrorMessage = aValue;
}

bool TnxSqlCheckValidationDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxSqlCheckValidationDescriptor*>(aItem);
  return TnxBaseFieldValidationDescriptor::IsEqual(aItem) && o && scvdConstraint == o->scvdConstraint;
}

void TnxSqlCheckValidationDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseFieldValidationDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteWideString(scvdConstraint);
  aWriter.WriteString(scvdErrorMessage);
}

void TnxSqlCheckValidationDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseFieldValidationDescriptor::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatible<EnxSqlCheckValidationDescriptorException>();
  scvdConstraint = aReader.ReadWideStringUtf16();
  scvdErrorMessage = aReader.ReadString();
}

TnxFieldValidationsDescriptor::~TnxFieldValidationsDescriptor() { Clear(); }

const TnxItemClass& TnxFieldValidationsDescriptor::ValidationDescriptorClass() const {
  return TnxBaseFieldValidationDescriptor::ItemClass();
}

const TnxItemClass& TnxFieldsValidationsDescriptor::ValidationDescriptorClass() const {
  return TnxBaseFieldsValidationDescriptor::ItemClass();
}

TnxBaseFieldValidationDescriptor* TnxFieldValidationsDescriptor::AddValidation(const std::string& aName,
                                                                               const TnxItemClass* aClass) {
  CheckReadOnly();
  CheckIdent<EnxBaseFieldValidationDescriptorException>(aName, 10068, false, true);
  if (GetValidationDescriptorFromName(aName) >= 0)
    throw EnxFieldValidationsDescriptorException(10009, Format("Duplicated validation descriptor name: %s", aName));
  const TnxItemClass& required = ValidationDescriptorClass();
  const TnxItemClass& cls = ClassOr(aClass, required);
  if (!cls.InheritsFrom(required) || !cls.Make)
    throw EnxFieldValidationsDescriptorException(
        DBIERR_INVALIDPARAM, Format("%s.AddValidation: aClass must be of type %s but is of type %s", ClassName(),
                                    required.Name(), cls.Name()));
  TnxItemArgs a;
  a.Parent = this;
  a.Name = aName;
  FValidations.push_back(MakeItem<TnxBaseFieldValidationDescriptor>(cls, a));
  return FValidations.back().get();
}

std::int32_t TnxFieldValidationsDescriptor::GetValidationDescriptorFromName(const std::string& aName) const {
  for (std::size_t i = 0; i < FValidations.size(); ++i)
    if (NamesEqual(FValidations[i]->bvdName, aName)) return static_cast<std::int32_t>(i);
  return -1;
}

void TnxFieldValidationsDescriptor::RemoveValidation(std::int32_t aPos) {
  CheckReadOnly();
  if (aPos < 0 || aPos >= ValidationCount()) return;
  FValidations.erase(FValidations.begin() + aPos);
}

void TnxFieldValidationsDescriptor::RemoveValidation(const std::string& aName) {
  CheckReadOnly();
  RemoveValidation(GetValidationDescriptorFromName(aName));
}

void TnxFieldValidationsDescriptor::Clear() {
  while (!FValidations.empty()) FValidations.pop_back();
}

void TnxFieldValidationsDescriptor::CheckValid(bool aForBuild) {
  TnxDictionaryItem::CheckValid(aForBuild);
  for (std::size_t i = 0; i < FValidations.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j)
      if (NamesEqual(FValidations[j]->bvdName, FValidations[i]->bvdName))
        throw EnxFieldValidationsDescriptorException(
            10009, Format("Duplicated validation descriptor name: %s", FValidations[i]->bvdName));
    FValidations[i]->CheckValid(aForBuild);
  }
}

bool TnxFieldValidationsDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxDictionaryItem::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxFieldValidationsDescriptor*>(aItem);
  if (!o || o->ValidationCount() != ValidationCount()) return false;
  for (std::size_t i = 0; i < FValidations.size(); ++i)
    if (!FValidations[i]->IsEqual(o->FValidations[i].get())) return false;
  return true;
}

void TnxFieldValidationsDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  if (aClientVersion < nxClientVersion20000) RaiseServerVersion<EnxFieldValidationsDescriptorException>();
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteInteger(ValidationCount());
  for (auto& v : FValidations) {
    aWriter.WriteString(v->ClassName());
    aWriter.WriteString(v->bvdName);
    v->SaveToWriter(aWriter, aClientVersion);
  }
}

void TnxFieldValidationsDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatible<EnxFieldValidationsDescriptorException>();
  Clear();
  std::int32_t n = CheckedCount<EnxFieldValidationsDescriptorException>(aReader, aReader.ReadInteger());
  const TnxItemClass& required = ValidationDescriptorClass();
  for (std::int32_t i = 0; i < n; ++i) {
    std::string className = aReader.ReadString();
    const TnxItemClass* c = nxFindItemClass(TnxBaseFieldValidationDescriptor::GetList(), className);
    if (!c || !c->InheritsFrom(required) || !c->Make)
      RaiseClassNotSupported<EnxFieldValidationsDescriptorException>("ValidationDescriptor", className);
    TnxItemArgs a;
    a.Parent = this;
    a.Name = aReader.ReadString();
    FValidations.push_back(MakeItem<TnxBaseFieldValidationDescriptor>(*c, a));
    FValidations.back()->LoadFromReader(aReader);
  }
}

}  // namespace korvi
