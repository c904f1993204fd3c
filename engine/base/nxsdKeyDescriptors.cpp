#include "engine/base/nxsdKeyDescriptors.h"

#include <algorithm>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdDictionaryDetail.h"
#include "engine/base/nxsdDictionaryItem.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdTableDescriptors.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

using namespace dictionary_detail;

// ==== Keys =========================================================================================

TnxBaseKeyDescriptor::~TnxBaseKeyDescriptor() { FFilter.reset(); }

void TnxBaseKeyDescriptor::SetFilter(std::unique_ptr<TnxBaseFilterDescriptor> aFilter) {
  CheckReadOnly();
  FFilter = std::move(aFilter);
}

bool TnxBaseKeyDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxDictionaryItem::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxBaseKeyDescriptor*>(aItem);
  return o && (FFilter != nullptr) == (o->FFilter != nullptr);
}

void TnxBaseKeyDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  if (aClientVersion >= nxClientVersion20000) {
    aWriter.WriteIdent("BKD");
    aWriter.WriteInteger(std::int32_t{1});
    aWriter.WriteBoolean(FFilter != nullptr);
    if (FFilter) {
      TnxMemoryStream ms;
      TnxErrorCode code = FFilter->WriteToStream(ms, aClientVersion);
      if (code != 0) throw EnxBaseKeyDescriptorException(code);
      aWriter.WriteInteger(static_cast<std::int64_t>(ms.Size()));
      aWriter.Write(ms.Memory(), ms.Size());
    }
  } else if (FFilter) {
    RaiseServerVersion<EnxBaseKeyDescriptorException>();
  }
}

void TnxBaseKeyDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  FFilter.reset();
  if (aReader.NextValue() != vaIdent) return;
  if (aReader.ReadIdent() != "BKD" || aReader.ReadInteger() != 1) RaiseIncompatible<EnxBaseKeyDescriptorException>();
  if (!aReader.ReadBoolean()) return;
  std::int64_t n = aReader.ReadInt64();
  if (n < 0 || n > aReader.Available()) RaiseIncompatible<EnxBaseKeyDescriptorException>();
  TnxMemoryStream ms;
  ms.SetSize(n);
  aReader.Read(ms.Memory(), n);
  ms.Seek(0, soBeginning);
  std::unique_ptr<TnxBaseFilterDescriptor> filter;
  TnxErrorCode code = TnxBaseFilterDescriptor::CreateFromStream(ms, filter);
  if (code != 0) throw EnxBaseKeyDescriptorException(code);
  FFilter = std::move(filter);
}

void TnxRefKeyDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseKeyDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
}

void TnxRefKeyDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseKeyDescriptor::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatible<EnxRefKeyDescriptorException>();
}

TnxCompKeyDescriptor::~TnxCompKeyDescriptor() { ckdKeyFields.clear(); }

TnxKeyFieldDescriptor* TnxCompKeyDescriptor::ckdGetKeyField(std::int32_t aInx) const {
  if (aInx < 0 || aInx >= KeyFieldCount())
    throw EnxCompKeyDescriptorException(9999, Format("Index out of bounds: %d", aInx));
  return ckdKeyFields[static_cast<std::size_t>(aInx)].get();
}

const TnxItemClass& TnxCompKeyDescriptor::KeyFieldClass() const { return TnxKeyFieldDescriptor::ItemClass(); }

TnxKeyFieldDescriptor* TnxCompKeyDescriptor::Add(std::int32_t aFieldNumber, const TnxItemClass* aClass) {
  return Insert(KeyFieldCount(), aFieldNumber, aClass);
}

TnxKeyFieldDescriptor* TnxCompKeyDescriptor::Add(const std::string& aFieldName, const TnxItemClass* aClass) {
  auto* fields = Related<TnxFieldsDescriptor>();
  return Add(fields ? fields->GetFieldFromName(aFieldName) : -1, aClass);
}

TnxKeyFieldDescriptor* TnxCompKeyDescriptor::Insert(std::int32_t aInx, std::int32_t aFieldNumber,
                                                    const TnxItemClass* aClass) {
  CheckReadOnly();
  if (aInx < 0 || aInx > KeyFieldCount())
    throw EnxCompKeyDescriptorException(9999, Format("Index out of bounds: %d", aInx));
  const TnxItemClass& cls = ClassOr(aClass, KeyFieldClass());
  CheckClassKind<TnxKeyFieldDescriptor>(cls);
  TnxItemArgs a;
  a.Parent = this;
  a.Number = aFieldNumber;
  auto kf = MakeItem<TnxKeyFieldDescriptor>(cls, a);
  TnxKeyFieldDescriptor* result = kf.get();
  ckdKeyFields.insert(ckdKeyFields.begin() + aInx, std::move(kf));
  ckdKeyLen = -1;
  return result;
}

TnxKeyFieldDescriptor* TnxCompKeyDescriptor::Insert(std::int32_t aInx, const std::string& aFieldName,
                                                    const TnxItemClass* aClass) {
  auto* fields = Related<TnxFieldsDescriptor>();
  return Insert(aInx, fields ? fields->GetFieldFromName(aFieldName) : -1, aClass);
}

void TnxCompKeyDescriptor::Delete(std::int32_t aInx) {
  CheckReadOnly();
  ckdGetKeyField(aInx);
  ckdKeyFields.erase(ckdKeyFields.begin() + aInx);
  ckdKeyLen = -1;
}

void TnxCompKeyDescriptor::Move(std::int32_t aFrom, std::int32_t aTo) {
  CheckReadOnly();
  ckdGetKeyField(aFrom);
  ckdGetKeyField(aTo);
  std::unique_ptr<TnxKeyFieldDescriptor> kf = std::move(ckdKeyFields[static_cast<std::size_t>(aFrom)]);
  ckdKeyFields.erase(ckdKeyFields.begin() + aFrom);
  ckdKeyFields.insert(ckdKeyFields.begin() + aTo, std::move(kf));
}

void TnxCompKeyDescriptor::Clear() {
  CheckReadOnly();
  ckdKeyFields.clear();
  ckdKeyLen = -1;
}

std::uint32_t TnxCompKeyDescriptor::GetKeyLen() {
  if (ckdKeyLen >= 0) return static_cast<std::uint32_t>(ckdKeyLen);
  std::int64_t sum = NullIndicatorBytes();
  for (auto& kf : ckdKeyFields) sum += std::max<std::int32_t>(0, kf->KeyLength());
  // A key longer than an index node could ever hold is no key.
  if (sum > 0xFFFF) throw EnxCompKeyDescriptorException(10004, Format("Key length %d is too large", sum));
  ckdKeyLen = static_cast<std::int32_t>(sum);
  return static_cast<std::uint32_t>(ckdKeyLen);
}

bool TnxCompKeyDescriptor::CanContainNulls() {
  for (auto& kf : ckdKeyFields)
    if (kf->CanContainNulls()) return true;
  return false;
}

bool TnxCompKeyDescriptor::IsValidForTable(TnxBaseTableDescriptor* aTable) {
  if (ckdKeyFields.empty()) return false;
  for (auto& kf : ckdKeyFields)
    if (!kf->IsValidForTable(aTable)) return false;
  return true;
}

bool TnxCompKeyDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxBaseKeyDescriptor::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxCompKeyDescriptor*>(aItem);
  if (!o || o->KeyFieldCount() != KeyFieldCount()) return false;
  for (std::size_t i = 0; i < ckdKeyFields.size(); ++i)
    if (!ckdKeyFields[i]->IsEqual(o->ckdKeyFields[i].get())) return false;
  return true;
}

void TnxCompKeyDescriptor::CheckValid(bool aForBuild) {
  TnxBaseKeyDescriptor::CheckValid(aForBuild);
  ckdKeyLen = -1;
  if (ckdKeyFields.empty()) throw EnxCompKeyDescriptorException(10004, "Composite key requires a minimum of one field");
  for (auto& kf : ckdKeyFields) kf->CheckValid(aForBuild);
  GetKeyLen();
}

void TnxCompKeyDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseKeyDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteInteger(KeyFieldCount());
  for (auto& kf : ckdKeyFields) {
    aWriter.WriteString(kf->ClassName());
    aWriter.WriteInteger(kf->FieldNumber());
    kf->SaveToWriter(aWriter, aClientVersion);
  }
}

void TnxCompKeyDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseKeyDescriptor::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatible<EnxCompKeyDescriptorException>();
  ckdKeyFields.clear();
  ckdKeyLen = -1;
  std::int32_t n = CheckedCount<EnxCompKeyDescriptorException>(aReader, aReader.ReadInteger());
  for (std::int32_t i = 0; i < n; ++i) {
    const TnxItemClass* c = ReadItemClass<EnxCompKeyDescriptorException, TnxKeyFieldDescriptor>(
        aReader, TnxKeyFieldDescriptor::GetList(), "KeyFieldDescriptor");
    std::int32_t number = aReader.ReadInteger();
    Add(number, c)->LoadFromReader(aReader);
  }
}

void TnxNoNullCompKeyDescriptor::CheckValid(bool aForBuild) {
  TnxCompKeyDescriptor::CheckValid(aForBuild);
  for (auto& kf : ckdKeyFields) {
    TnxFieldDescriptor* f = kf->Field();
    if (f && !f->Required())
      throw EnxNoNullCompKeyDescriptorException(10004, "Field \"" + f->Name() + "\" is not marked as required");
  }
}

void TnxNoNullCompKeyDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxCompKeyDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
}

void TnxNoNullCompKeyDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxCompKeyDescriptor::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatible<EnxNoNullCompKeyDescriptorException>();
}

TnxKeyFieldDescriptor::TnxKeyFieldDescriptor(TnxDictionaryItem* aParent, std::int32_t aFieldNumber)
    : TnxLocalizedDictionaryItem(aParent), kfdFieldNumber(aFieldNumber) {
  if (kfdFieldNumber != nxOwningFieldNumber) RegisterFieldChangeNotify();
}

TnxKeyFieldDescriptor::~TnxKeyFieldDescriptor() { UnregisterFieldChangeNotify(); }

void TnxKeyFieldDescriptor::InvalidateOwnerKeyLen() {
  if (auto* k = dynamic_cast<TnxCompKeyDescriptor*>(diParent)) k->InvalidateKeyLen();
}

void TnxKeyFieldDescriptor::SetFieldNumber(std::int32_t aValue) {
  CheckReadOnly();
  kfdFieldNumber = aValue;
  InvalidateOwnerKeyLen();
}

void TnxKeyFieldDescriptor::SetOverrideLengthBytes(std::int32_t aValue) {
  if (aValue == kfdOverrideLengthBytes) return;
  CheckReadOnly();
  InvalidateOwnerKeyLen();
  kfdOverrideLengthBytes = aValue;
}

void TnxKeyFieldDescriptor::SetOverrideLengthChars(std::int32_t aValue) {
  if (aValue == kfdOverrideLengthChars) return;
  CheckReadOnly();
  InvalidateOwnerKeyLen();
  kfdOverrideLengthChars = aValue;
}

TnxFieldDescriptor* TnxKeyFieldDescriptor::Field() {
  if (kfdFieldNumber == nxOwningFieldNumber) return Related<TnxFieldDescriptor>();
  auto* fields = Related<TnxFieldsDescriptor>();
  if (!fields || kfdFieldNumber < 0 || kfdFieldNumber >= fields->FieldCount()) return nullptr;
  return fields->FieldDescriptor(kfdFieldNumber);
}

std::int32_t TnxKeyFieldDescriptor::KeyChars() {
  TnxFieldDescriptor* f = Field();
  if (!f || !nxIsStringFieldType(f->FieldType())) return 0;
  return kfdOverrideLengthChars > 0 && kfdOverrideLengthChars < f->Units() ? kfdOverrideLengthChars : f->Units();
}

std::int32_t TnxKeyFieldDescriptor::KeyLength() {
  TnxFieldDescriptor* f = Field();
  if (!f) return 0;
  std::int32_t l = f->Length();
  switch (f->FieldType()) {
    case nxtByteArray:
      return kfdOverrideLengthBytes > 0 && kfdOverrideLengthBytes < l ? kfdOverrideLengthBytes : l;
    case nxtShortString: case nxtNullString: case nxtWideString:
      if (kfdOverrideLengthChars > 0 && kfdOverrideLengthChars < f->Units()) {
        l = kfdOverrideLengthChars + 1;
        if (f->FieldType() == nxtWideString) l *= 2;
      }
      if (f->FieldType() == nxtWideString) return l;
      return l < kfdOverrideLengthBytes ? kfdOverrideLengthBytes : l;
    default:
      return l;
  }
}

bool TnxKeyFieldDescriptor::CanContainNulls() {
  if (kfdNullBehaviour == nbFilterNull) return false;
  TnxFieldDescriptor* f = Field();
  return !f || !f->Required();
}

bool TnxKeyFieldDescriptor::IsValidForTable(TnxBaseTableDescriptor* aTable) {
  return aTable && kfdFieldNumber >= 0 && kfdFieldNumber < aTable->FieldsDescriptor()->FieldCount();
}

TnxLocaleDescriptor* TnxKeyFieldDescriptor::FetchInheritedLocaleDescriptor() {
  if (TnxFieldDescriptor* f = Field())
    if (TnxLocaleDescriptor* l = f->UsedLocaleDescriptor()) return l;
  return TnxLocalizedDictionaryItem::FetchInheritedLocaleDescriptor();
}

bool TnxKeyFieldDescriptor::NeedsPack() {
  if (TnxLocalizedDictionaryItem::NeedsPack()) return true;
  TnxLocaleDescriptor* l = UsedLocaleDescriptor();
  TnxFieldDescriptor* f = Field();
  if (!l || !f) return false;
  switch (f->FieldType()) {
    case nxtChar: case nxtWideChar: case nxtBlobMemo: case nxtShortString: case nxtNullString: case nxtWideString:
    case nxtBlobWideMemo:
      return !l->CurrentLocaleVersionEqualToBuildVersion();
    default:
      return false;
  }
}

void TnxKeyFieldDescriptor::FieldChanged(bool aBefore, std::int32_t aOldField, std::int32_t aNewField) {
  if (kfdFieldNumber == nxOwningFieldNumber) return;
  if (aBefore) {
    if (aOldField == kfdFieldNumber && aNewField < 0) {
      TnxFieldDescriptor* f = Field();
      throw EnxKeyFieldDescriptorException(
          15502, Format("Cannot remove field %s because it is still referenced by an index",
                        f ? f->Name() : IntToStr(kfdFieldNumber)));
    }
    return;
  }
  std::int32_t n = nxFollowNumber(kfdFieldNumber, aOldField, aNewField);
  if (n != kfdFieldNumber) {
    kfdFieldNumber = n;
    InvalidateOwnerKeyLen();
  }
}

void TnxKeyFieldDescriptor::CheckValid(bool aForBuild) {
  TnxLocalizedDictionaryItem::CheckValid(aForBuild);
  if (kfdFieldNumber == nxOwningFieldNumber) {
    if (!Related<TnxFieldDescriptor>())
      throw EnxKeyFieldDescriptorException(9999, Format("Invalid field number: %d", kfdFieldNumber));
    return;
  }
  if (auto* fields = Related<TnxFieldsDescriptor>())
    if (kfdFieldNumber < 0 || kfdFieldNumber >= fields->FieldCount())
      throw EnxKeyFieldDescriptorException(9999, Format("Invalid field number: %d", kfdFieldNumber));
}

bool TnxKeyFieldDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxLocalizedDictionaryItem::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxKeyFieldDescriptor*>(aItem);
  return o && kfdFieldNumber == o->kfdFieldNumber && kfdDesc == o->kfdDesc &&
         NamesEqual(kfdKeyFieldEngine, o->kfdKeyFieldEngine) && kfdAscend == o->kfdAscend &&
         kfdOverrideLengthBytes == o->kfdOverrideLengthBytes && kfdOverrideLengthChars == o->kfdOverrideLengthChars &&
         kfdNullBehaviour == o->kfdNullBehaviour;
}

void TnxKeyFieldDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxLocalizedDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  std::int32_t v = 2;
  if (aClientVersion < nxClientVersion20000) {
    if (ldiLocaleDescriptor && !dynamic_cast<TnxExtTextKeyFieldDescriptor*>(this))
      RaiseServerVersion<EnxKeyFieldDescriptorException>();
    v = 1;
  }
  aWriter.WriteInteger(v);
  aWriter.WriteString(kfdDesc);
  aWriter.WriteString(kfdKeyFieldEngine);
  aWriter.WriteBoolean(kfdAscend);
  if (v == 2) {
    SaveLocaleToWriter(aWriter, aClientVersion);
    aWriter.WriteInteger(kfdOverrideLengthBytes);
    aWriter.WriteInteger(kfdOverrideLengthChars);
    aWriter.WriteString(nxNullBehaviourName(kfdNullBehaviour));
  } else if (kfdOverrideLengthBytes > 0 || kfdOverrideLengthChars > 0) {
    RaiseServerVersion<EnxKeyFieldDescriptorException>();
  }
}

void TnxKeyFieldDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxLocalizedDictionaryItem::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  if (v < 1 || v > 2) RaiseIncompatible<EnxKeyFieldDescriptorException>();
  kfdDesc = aReader.ReadString();
  kfdKeyFieldEngine = aReader.ReadString();
  kfdAscend = aReader.ReadBoolean();
  if (v == 2) {
    LoadLocaleFromReader(aReader);
    kfdOverrideLengthBytes = aReader.ReadInteger();
    kfdOverrideLengthChars = aReader.ReadInteger();
    std::string nb = aReader.ReadString();
    // An unknown null behaviour would leave the key engine without a rule for nulls.
    if (!nxNullBehaviourFromName(nb, kfdNullBehaviour)) RaiseIncompatible<EnxKeyFieldDescriptorException>();
    InvalidateOwnerKeyLen();
  }
}

void TnxTextKeyFieldDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxKeyFieldDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteBoolean(tkfIgnoreCase);
}

void TnxTextKeyFieldDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxKeyFieldDescriptor::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatible<EnxTextKeyFieldDescriptorException>();
  tkfIgnoreCase = aReader.ReadBoolean();
}

bool TnxTextKeyFieldDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxKeyFieldDescriptor::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxTextKeyFieldDescriptor*>(aItem);
  return o && tkfIgnoreCase == o->tkfIgnoreCase;
}

void TnxExtTextKeyFieldDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxTextKeyFieldDescriptor::SaveToWriter(aWriter, aClientVersion);
  if (aClientVersion >= nxClientVersion20000) {
    aWriter.WriteInteger(std::int32_t{2});
    SaveLocaleToWriter(aWriter, aClientVersion);
    return;
  }
  aWriter.WriteInteger(std::int32_t{1});
  if (TnxLocaleDescriptor* l = ldiLocaleDescriptor.get()) {
    if (l->OverrideStorageCodepage() != 0) RaiseServerVersion<EnxExtTextKeyFieldDescriptorException>();
    aWriter.WriteInteger(static_cast<std::int64_t>(l->Locale()));
    aWriter.WriteBoolean(l->IgnoreKanaType());
    aWriter.WriteBoolean(l->IgnoreNonSpace());
    aWriter.WriteBoolean(l->IgnoreSymbols());
    aWriter.WriteBoolean(l->IgnoreWidth());
    aWriter.WriteBoolean(l->UseStringSort());
  } else {
    aWriter.WriteInteger(std::int32_t{0});
    for (int i = 0; i < 5; ++i) aWriter.WriteBoolean(false);
  }
}

void TnxExtTextKeyFieldDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxTextKeyFieldDescriptor::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  if (v < 1 || v > 2) RaiseIncompatible<EnxExtTextKeyFieldDescriptorException>();
  if (v == 2) {
    LoadLocaleFromReader(aReader);
    return;
  }
  RemoveLocaleDescriptor();
  std::uint32_t locale = static_cast<std::uint32_t>(aReader.ReadInt64());
  if (locale != 0) {
    TnxLocaleDescriptor* l = AddLocaleDescriptor(nullptr);
    l->SetLocale(locale);
    l->SetIgnoreKanaType(aReader.ReadBoolean());
    l->SetIgnoreNonSpace(aReader.ReadBoolean());
    l->SetIgnoreSymbols(aReader.ReadBoolean());
    l->SetIgnoreWidth(aReader.ReadBoolean());
    l->SetUseStringSort(aReader.ReadBoolean());
  } else {
    for (int i = 0; i < 5; ++i) aReader.ReadBoolean();
  }
}

}  // namespace korvi
