#include "engine/base/nxsdFieldDescriptors.h"

#include <algorithm>
#include <cstring>

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdDefaultValueDescriptors.h"
#include "engine/base/nxsdDictionaryDetail.h"
#include "engine/base/nxsdDictionaryItem.h"
#include "engine/base/nxsdFieldConvert.h"
#include "engine/base/nxsdValidationDescriptors.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

using namespace dictionary_detail;

// ==== Field descriptor ==============================================================================

TnxFieldDescriptor::TnxFieldDescriptor(TnxDictionaryItem* aParent, const std::string& aName, const std::string& aDesc,
                                       TnxFieldType aType, std::int32_t aUnits, std::int32_t aDecPl, bool aRequired)
    : TnxLocalizedDictionaryItem(aParent),
      fdName(aName),
      fdNameLowerCase(AnsiLowerCase(aName)),
      fdDesc(aDesc),
      fdType(aType),
      fdUnits(aUnits),
      fdDecPl(aDecPl),
      fdRequired(aRequired) {
  CheckIdent<EnxFieldDescriptorException>(aName, 10038, false, true);
  SetupField(fdType, fdUnits, fdDecPl, fdRequired, fdLength);
}

TnxFieldDescriptor::~TnxFieldDescriptor() {
  fdDefaultValue.reset();
  fdValidations.reset();
}

void TnxFieldDescriptor::SetupField(TnxFieldType aType, std::int32_t& aUnits, std::int32_t& aDecPl, bool& aRequired,
                                    std::int32_t& aLength) {
  if (aType == nxtAutoInc || aType == nxtRecRev) aRequired = false;
  auto keep = [](std::int32_t v, std::int32_t hi) { return v >= 1 && v <= hi ? v : hi; };
  switch (aType) {
    case nxtBoolean: aUnits = 0; aDecPl = 0; aLength = 1; break;
    case nxtChar: aUnits = 1; aDecPl = 0; aLength = 1; break;
    case nxtWideChar: aUnits = 1; aDecPl = 0; aLength = 2; break;
    case nxtByte: case nxtInt8: aUnits = keep(aUnits, 3); aDecPl = 0; aLength = 1; break;
    case nxtWord16: case nxtInt16: aUnits = keep(aUnits, 5); aDecPl = 0; aLength = 2; break;
    case nxtWord32: case nxtInt32: aUnits = keep(aUnits, 10); aDecPl = 0; aLength = 4; break;
    case nxtInt64: aUnits = keep(aUnits, 20); aDecPl = 0; aLength = 8; break;
    case nxtAutoInc: case nxtRecRev: aUnits = 10; aDecPl = 0; aLength = 4; break;
    case nxtSingle: aLength = 4; break;
    case nxtDouble: aLength = 8; break;
    case nxtExtended: aLength = 10; break;
    case nxtCurrency: case nxtBCD: {
      if (aDecPl < 0 || aDecPl > 4) aDecPl = 4;
      if (aUnits <= 0 || aUnits > 16 + aDecPl) aUnits = 16 + aDecPl;
      if (aUnits <= aDecPl) aUnits = aDecPl + 1;
      aLength = 8;
      break;
    }
    case nxtDate: case nxtTime: aUnits = 0; aDecPl = 0; aLength = 4; break;
    case nxtDateTime: case nxtInterval: aUnits = 0; aDecPl = 0; aLength = 8; break;
    case nxtBlob: case nxtBlobMemo: case nxtBlobGraphic: case nxtBlobWideMemo:
      aUnits = 0; aDecPl = 0; aLength = 8; break;
    case nxtByteArray: aDecPl = 0; aLength = aUnits; break;
    case nxtShortString:
      if (aUnits > 255) aUnits = 255;
      if (aDecPl > 0) aDecPl = aUnits;
      aLength = aUnits + 1;
      break;
    case nxtNullString:
      if (aDecPl > 0) aDecPl = aUnits;
      aLength = aUnits < INT32_MAX ? aUnits + 1 : INT32_MAX;
      break;
    case nxtWideString:
      if (aDecPl > 0) aDecPl = aUnits;
      aLength = aUnits < INT32_MAX / 2 - 1 ? (aUnits + 1) * 2 : INT32_MAX;
      break;
    case nxtGuid: aUnits = 0; aDecPl = 0; aLength = 16; break;
    case nxtFmtBCD: {
      if (aDecPl < 0) aDecPl = 0;
      if (aDecPl > 63) aDecPl = 63;
      if (aUnits <= aDecPl)
        aUnits = aDecPl + 1;
      else if (aUnits > 64)
        aUnits = 64;
      aLength = (aUnits + 1) / 2 + 2;
      break;
    }
    default: break;  // a type beyond the last leaves everything as it is
  }
}

void TnxFieldDescriptor::UpdateSetup() { SetupField(fdType, fdUnits, fdDecPl, fdRequired, fdLength); }

void TnxFieldDescriptor::SetFieldType(TnxFieldType aType) {
  CheckReadOnly();
  fdType = aType;
  UpdateSetup();
}

void TnxFieldDescriptor::SetUnits(std::int32_t aUnits) {
  CheckReadOnly();
  fdUnits = aUnits;
  UpdateSetup();
}

void TnxFieldDescriptor::SetDecPl(std::int32_t aDecPl) {
  CheckReadOnly();
  fdDecPl = aDecPl;
  UpdateSetup();
}

void TnxFieldDescriptor::SetRequired(bool aRequired) {
  CheckReadOnly();
  fdRequired = aRequired;
  UpdateSetup();
}

void TnxFieldDescriptor::ChangeName(const std::string& aNewName) {
  CheckReadOnly();
  CheckIdent<EnxFieldDescriptorException>(aNewName, 10038, false, true);
  auto* fields = dynamic_cast<TnxFieldsDescriptor*>(GetParentOfType(TnxFieldsDescriptor::StaticClass()));
  if (fields->GetFieldFromName(aNewName) >= 0) throw EnxFieldDescriptorException(10009);
  fdName = aNewName;
  fdNameLowerCase = AnsiLowerCase(aNewName);
}

TnxBaseDefaultValueDescriptor* TnxFieldDescriptor::AddDefaultValue(const TnxItemClass* aClass) {
  CheckReadOnly();
  RemoveDefaultValue();
  const TnxItemClass& cls = ClassOr(aClass, TnxConstDefaultValueDescriptor::ItemClass());
  CheckClassKind<TnxBaseDefaultValueDescriptor>(cls);
  // No kind of default value can be made for a BLOB field; the message names the kind asked for.
  if (nxIsBlobFieldType(fdType))
    throw EnxBaseDefaultValueDescriptorException(10001, std::string("\"") + cls.Name() +
                                                            "\" is not supported for field type \"" +
                                                            nxFieldTypeEnumName(fdType) + "\"");
  TnxItemArgs a;
  a.Parent = this;
  fdDefaultValue = MakeItem<TnxBaseDefaultValueDescriptor>(cls, a);
  return fdDefaultValue.get();
}

void TnxFieldDescriptor::RemoveDefaultValue() {
  CheckReadOnly();
  fdDefaultValue.reset();
}

TnxFieldValidationsDescriptor* TnxFieldDescriptor::AddValidations(const TnxItemClass* aClass) {
  CheckReadOnly();
  RemoveValidations();
  const TnxItemClass& cls = ClassOr(aClass, TnxFieldValidationsDescriptor::ItemClass());
  CheckClassKind<TnxFieldValidationsDescriptor>(cls);
  TnxItemArgs a;
  a.Parent = this;
  fdValidations = MakeItem<TnxFieldValidationsDescriptor>(cls, a);
  return fdValidations.get();
}

TnxFieldValidationsDescriptor* TnxFieldDescriptor::EnsureValidations() {
  return fdValidations ? fdValidations.get() : AddValidations(nullptr);
}

void TnxFieldDescriptor::RemoveValidations() {
  CheckReadOnly();
  fdValidations.reset();
}

TnxLocaleDescriptor* TnxFieldDescriptor::GetUsedLocaleDescriptor() const {
  return const_cast<TnxFieldDescriptor*>(this)->UsedLocaleDescriptor();
}

std::uint16_t TnxFieldDescriptor::GetUsedStorageCodePage() const {
  return const_cast<TnxFieldDescriptor*>(this)->UsedStorageCodePage();
}

bool TnxFieldDescriptor::FindRelatedDescriptorOfType(const TnxClass& aType, TnxDictionaryItem*& aDescriptor,
                                                     TnxDictionaryItem* aFrom) {
  if (aType.InheritsFrom(TnxBaseDefaultValueDescriptor::StaticClass())) {
    aDescriptor = fdDefaultValue.get();
    return true;
  }
  if (aType.InheritsFrom(TnxFieldValidationsDescriptor::StaticClass())) {
    aDescriptor = fdValidations.get();
    return true;
  }
  return TnxLocalizedDictionaryItem::FindRelatedDescriptorOfType(aType, aDescriptor, aFrom);
}

TVariant TnxFieldDescriptor::fdGetBufferAsVariant(const std::uint8_t* aFieldBuffer) {
  if (!aFieldBuffer) return TVariant::Null();
  TVariant v;
  nxFieldBufferToVariant(fdType, GetUsedStorageCodePage(), fdUnits, fdDecPl, aFieldBuffer, fdLength, v);
  return v;
}

void TnxFieldDescriptor::fdSetBufferAsVariant(std::uint8_t* aFieldBuffer, const TVariant& aValue) {
  if (!aFieldBuffer || fdLength <= 0) return;
  if (nxVarIsNullOrEmpty(aValue)) {
    std::memset(aFieldBuffer, 0, static_cast<std::size_t>(fdLength));
    return;
  }
  try {
    nxVariantToFieldBuffer(fdType, GetUsedStorageCodePage(), fdUnits, fdDecPl, aValue, aFieldBuffer, fdLength);
  } catch (...) {
    std::memset(aFieldBuffer, 0, static_cast<std::size_t>(fdLength));
    throw;
  }
}

std::string TnxFieldDescriptor::ToString() const {
  std::string s = "[" + IntToStr(fdNumber) + "] " + fdName + " - " + (nxFieldTypeEnumName(fdType) + 3);
  if (fdType == nxtByteArray || nxIsStringFieldType(fdType))
    s += "(" + IntToStr(fdUnits) + ")";
  else if (fdType == nxtFmtBCD)
    s += "(" + IntToStr(fdUnits) + "," + IntToStr(fdDecPl) + ")";
  return s;
}

bool TnxFieldDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxLocalizedDictionaryItem::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxFieldDescriptor*>(aItem);
  return o && fdName == o->fdName && fdDesc == o->fdDesc && nxFieldTypesCompatible(fdType, o->fdType) &&
         fdUnits == o->fdUnits && fdDecPl == o->fdDecPl && fdOffset == o->fdOffset && fdLength == o->fdLength &&
         fdRequired == o->fdRequired && nxDescriptorsEqual(fdDefaultValue.get(), o->fdDefaultValue.get()) &&
         nxDescriptorsEqual(fdValidations.get(), o->fdValidations.get()) && fdNoClientAccess == o->fdNoClientAccess;
}

void TnxFieldDescriptor::CheckValid(bool aForBuild) {
  TnxLocalizedDictionaryItem::CheckValid(aForBuild);
  CheckIdent<EnxFieldDescriptorException>(fdName, 10038, false, true);
  std::int32_t units = fdUnits, decPl = fdDecPl, length = fdLength;
  bool required = fdRequired;
  SetupField(fdType, units, decPl, required, length);
  if (units != fdUnits)
    throw EnxFieldDescriptorException(10003, Format("fdUnits is wrong for field %d (%s). Expected %d found %d.",
                                                    fdNumber, fdName, units, fdUnits));
  if (decPl != fdDecPl)
    throw EnxFieldDescriptorException(10003, Format("fdDecPl is wrong for field %d (%s). Expected %d found %d.",
                                                    fdNumber, fdName, decPl, fdDecPl));
  if (required != fdRequired)
    throw EnxFieldDescriptorException(10003, Format("fdRequired is wrong for field %d (%s). Expected %s found %s.",
                                                    fdNumber, fdName, required ? "True" : "False",
                                                    fdRequired ? "True" : "False"));
  if (length != fdLength)
    throw EnxFieldDescriptorException(10003, Format("fdLength is wrong for field %d (%s). Expected %d found %d.",
                                                    fdNumber, fdName, length, fdLength));
  if (fdDefaultValue) fdDefaultValue->CheckValid(aForBuild);
  if (fdValidations) fdValidations->CheckValid(aForBuild);
  switch (fdType) {
    case nxtAutoInc:
      if (auto* t = FindParent<TnxBaseTableDescriptor>())
        if (!t->AutoIncDescriptor()) t->AddAutoIncDescriptor(nullptr);
      break;
    case nxtInterval:
      throw EnxFieldDescriptorException(10001, "Interval is not supported as a field type");
    case nxtBlob: case nxtBlobMemo: case nxtBlobGraphic: case nxtBlobWideMemo:
      if (auto* t = FindParent<TnxBaseTableDescriptor>())
        if (!t->BlobDescriptor()) t->AddBlobDescriptor(nullptr);
      break;
    case nxtByteArray: case nxtShortString: case nxtNullString: case nxtWideString:
      if (fdUnits <= 0) throw EnxFieldDescriptorException(10001, "Units must be > 0");
      break;
    default: break;
  }
}

void TnxFieldDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxLocalizedDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  std::int32_t v = 3;
  if (aClientVersion < nxClientVersion20000) {
    if (ldiLocaleDescriptor || fdValidations) RaiseServerVersion<EnxFieldDescriptorException>();
    v = 1;
  }
  aWriter.WriteInteger(v);
  aWriter.WriteInteger(fdOffset);
  aWriter.WriteInteger(fdLength);
  aWriter.WriteBoolean(fdDefaultValue != nullptr);
  if (fdDefaultValue) {
    aWriter.WriteString(fdDefaultValue->ClassName());
    fdDefaultValue->SaveToWriter(aWriter, aClientVersion);
  }
  aWriter.WriteBoolean(fdNoClientAccess);
  if (v >= 2) SaveLocaleToWriter(aWriter, aClientVersion);
  if (v == 3) {
    aWriter.WriteBoolean(fdValidations != nullptr);
    if (fdValidations) {
      aWriter.WriteString(fdValidations->ClassName());
      fdValidations->SaveToWriter(aWriter, aClientVersion);
    }
  }
}

void TnxFieldDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxLocalizedDictionaryItem::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  if (v < 1 || v > 3) RaiseIncompatible<EnxFieldDescriptorException>();
  fdOffset = aReader.ReadInteger();
  fdLength = aReader.ReadInteger();
  if (aReader.ReadBoolean()) {
    const TnxItemClass* c = ReadItemClass<EnxFieldDescriptorException, TnxBaseDefaultValueDescriptor>(
        aReader, TnxBaseDefaultValueDescriptor::GetList(), "DefaultValueDescriptor");
    // The constant's bytes follow the field's stored length: a length the stream cannot hold
    // is damage, not a value to allocate.
    if (fdLength < 0 || fdLength > aReader.Available()) RaiseIncompatible<EnxFieldDescriptorException>();
    AddDefaultValue(c)->LoadFromReader(aReader);
  }
  fdNoClientAccess = aReader.ReadBoolean();
  if (v >= 2) LoadLocaleFromReader(aReader);
  if (v == 3 && aReader.ReadBoolean()) {
    const TnxItemClass* c = ReadItemClass<EnxFieldDescriptorException, TnxFieldValidationsDescriptor>(
        aReader, TnxFieldValidationsDescriptor::GetList(), "ValidationsDescriptor");
    AddValidations(c)->LoadFromReader(aReader);
  }
}

// ==== Fields descriptor and record layout ==========================================================

TnxFieldsDescriptor::TnxFieldsDescriptor(TnxDictionaryItem* aParent) : TnxDictionaryItem(aParent) {}

TnxFieldsDescriptor::~TnxFieldsDescriptor() {
  fsdFieldHashList.clear();
  fsdValidations.reset();
  FFields.clear();
  fsdFieldChangeNotifies.Detach(this);
}

void TnxFieldsDescriptor::UpdateAlign() {
  TnxDataDictionary* dd = Dictionary();
  if (dd && dd->Version() == 1)
    fsdLogRecLenAlign = fsdLogRecLen;
  else
    UpdateLogRecLenAlign();
}

void TnxFieldsDescriptor::UpdateLogRecLenAlign() { fsdLogRecLenAlign = (fsdLogRecLen + 3) & ~3; }

std::int32_t TnxFieldsDescriptor::RecordLength() const {
  if (diCacheActive) return fsdCachedGetRecordLength;
  std::int32_t nullWords = 4 * ((FieldCount() + 31) / 32);
  TnxDataDictionary* dd = Dictionary();
  if (dd && dd->Version() == 1) return ((fsdLogRecLen + 3) & ~3) + nullWords;
  return fsdLogRecLenAlign + nullWords;
}

void TnxFieldsDescriptor::RecomputeFrom(std::size_t aFrom) {
  std::int64_t offset = aFrom > 0 ? static_cast<std::int64_t>(FFields[aFrom - 1]->fdOffset) + FFields[aFrom - 1]->fdLength : 0;
  for (std::size_t i = aFrom; i < FFields.size(); ++i) {
    FFields[i]->fdNumber = static_cast<std::int32_t>(i);
    FFields[i]->fdOffset = static_cast<std::int32_t>(offset);
    offset += FFields[i]->fdLength;
  }
  std::int64_t total = 0;
  for (auto& f : FFields) total += f->fdLength;
  if (total > INT32_MAX - 64) throw EnxFieldsDescriptorException(10003, "The record is too long");
  fsdLogRecLen = static_cast<std::int32_t>(total);
  UpdateAlign();
}

TnxFieldDescriptor* TnxFieldsDescriptor::AddField(const std::string& aName, const std::string& aDesc,
                                                  TnxFieldType aType, std::int32_t aUnits, std::int32_t aDecPl,
                                                  bool aRequired, const TnxItemClass* aClass) {
  CheckReadOnly();
  CheckIdent<EnxFieldsDescriptorException>(aName, 10038, false, true);
  if (GetFieldFromName(aName) >= 0) throw EnxFieldsDescriptorException(10009, Format("Duplicated field name: %s", aName));
  const TnxItemClass& cls = ClassOr(aClass, TnxFieldDescriptor::ItemClass());
  CheckClassKind<TnxFieldDescriptor>(cls);
  TnxItemArgs a;
  a.Parent = this;
  a.Name = aName;
  a.Desc = aDesc;
  a.FieldType = aType;
  a.Units = aUnits;
  a.DecPl = aDecPl;
  a.Required = aRequired;
  auto f = MakeItem<TnxFieldDescriptor>(cls, a);
  if (f->fdLength < 0 || static_cast<std::int64_t>(fsdLogRecLen) + f->fdLength > INT32_MAX - 64)
    throw EnxFieldsDescriptorException(10003, "The record is too long");
  f->fdNumber = FieldCount();
  f->fdOffset = fsdLogRecLen;
  fsdLogRecLen += f->fdLength;
  FFields.push_back(std::move(f));
  UpdateAlign();
  return FFields.back().get();
}

TnxFieldDescriptor* TnxFieldsDescriptor::InsertFieldAt(std::int32_t aInx, const std::string& aName,
                                                       const std::string& aDesc, TnxFieldType aType,
                                                       std::int32_t aUnits, std::int32_t aDecPl, bool aRequired,
                                                       const TnxItemClass* aClass) {
  CheckReadOnly();
  CheckIdent<EnxFieldsDescriptorException>(aName, 10038, false, true);
  if (aInx < 0 || aInx > FieldCount()) throw EnxFieldsDescriptorException(9999, Format("Index out of bounds: %d", aInx));
  fsdFieldChangeNotification(true, -1, aInx);
  TnxFieldDescriptor* f = AddField(aName, aDesc, aType, aUnits, aDecPl, aRequired, aClass);
  if (f->fdNumber == aInx) return f;
  std::unique_ptr<TnxFieldDescriptor> moved = std::move(FFields.back());
  FFields.pop_back();
  FFields.insert(FFields.begin() + aInx, std::move(moved));
  RecomputeFrom(static_cast<std::size_t>(aInx));
  fsdFieldChangeNotification(false, -1, aInx);
  return f;
}

void TnxFieldsDescriptor::MoveField(std::int32_t aFrom, std::int32_t aTo) {
  CheckReadOnly();
  if (aFrom < 0 || aFrom >= FieldCount()) throw EnxFieldsDescriptorException(9999, Format("Index out of bounds: %d", aFrom));
  if (aTo < 0 || aTo >= FieldCount()) throw EnxFieldsDescriptorException(9999, Format("Index out of bounds: %d", aTo));
  if (aFrom == aTo) return;
  fsdFieldChangeNotification(true, aFrom, aTo);
  std::unique_ptr<TnxFieldDescriptor> f = std::move(FFields[static_cast<std::size_t>(aFrom)]);
  FFields.erase(FFields.begin() + aFrom);
  FFields.insert(FFields.begin() + aTo, std::move(f));
  RecomputeFrom(static_cast<std::size_t>(std::min(aFrom, aTo)));
  fsdFieldChangeNotification(false, aFrom, aTo);
}

void TnxFieldsDescriptor::RemoveField(std::int32_t aInx) {
  CheckReadOnly();
  if (aInx < 0 || aInx >= FieldCount()) return;
  fsdFieldChangeNotification(true, aInx, -1);
  bool hadLater = aInx < FieldCount() - 1;
  std::unique_ptr<TnxFieldDescriptor> f = std::move(FFields[static_cast<std::size_t>(aInx)]);
  FFields.erase(FFields.begin() + aInx);
  if (hadLater) fsdFieldChangeNotification(false, aInx, -1);
  RecomputeFrom(static_cast<std::size_t>(aInx));
}

void TnxFieldsDescriptor::Clear(bool aNotify) {
  CheckReadOnly();
  RemoveValidations();
  std::int32_t n = FieldCount();
  if (aNotify)
    for (std::int32_t i = n - 1; i >= 0; --i) fsdFieldChangeNotification(true, i, -1);
  fsdLogRecLen = 0;
  fsdLogRecLenAlign = 0;
  fsdFieldHashList.clear();
  while (!FFields.empty()) FFields.pop_back();
  if (aNotify)
    for (std::int32_t i = n - 1; i >= 0; --i) fsdFieldChangeNotification(false, i, -1);
}

TnxFieldsValidationsDescriptor* TnxFieldsDescriptor::AddValidations(const TnxItemClass* aClass) {
  CheckReadOnly();
  RemoveValidations();
  const TnxItemClass& cls = ClassOr(aClass, TnxFieldsValidationsDescriptor::ItemClass());
  CheckClassKind<TnxFieldsValidationsDescriptor>(cls);
  TnxItemArgs a;
  a.Parent = this;
  fsdValidations = MakeItem<TnxFieldsValidationsDescriptor>(cls, a);
  return fsdValidations.get();
}

TnxFieldsValidationsDescriptor* TnxFieldsDescriptor::EnsureValidations() {
  return fsdValidations ? fsdValidations.get() : AddValidations(nullptr);
}

void TnxFieldsDescriptor::RemoveValidations() {
  CheckReadOnly();
  fsdValidations.reset();
}

void TnxFieldsDescriptor::UpdateSetupAndOffsets() {
  std::int64_t sum = 0;
  for (auto& f : FFields) {
    f->fdOffset = static_cast<std::int32_t>(sum);
    f->UpdateSetup();
    sum += f->fdLength;
    if (sum > INT32_MAX - 64) throw EnxFieldsDescriptorException(10003, "The record is too long");
  }
  fsdLogRecLen = static_cast<std::int32_t>(sum);
  UpdateLogRecLenAlign();
}

void TnxFieldsDescriptor::GetFields(TStringList& aStrings) const {
  aStrings.Clear();
  for (auto& f : FFields) aStrings.AddObject(f->fdName, f.get());
}

std::int32_t TnxFieldsDescriptor::GetFieldFromName(const std::string& aFieldName) {
  return GetFieldFromNameFast(AnsiLowerCase(aFieldName));
}

std::int32_t TnxFieldsDescriptor::GetFieldFromNameFast(const std::string& aLowerName) const {
  if (!fsdFieldHashList.empty()) {
    std::size_t b = nxStringHash(aLowerName) % fsdFieldHashList.size();
    for (TnxFieldDescriptor* f = fsdFieldHashList[b]; f; f = f->fdSameHashNext)
      if (f->fdNameLowerCase == aLowerName) return f->fdNumber;
    return -1;
  }
  for (std::size_t i = 0; i < FFields.size(); ++i)
    if (FFields[i]->fdNameLowerCase == aLowerName) return static_cast<std::int32_t>(i);
  return -1;
}

bool TnxFieldsDescriptor::HasAutoIncField(std::int32_t& aField) const {
  for (std::size_t i = 0; i < FFields.size(); ++i)
    if (FFields[i]->fdType == nxtAutoInc) {
      aField = static_cast<std::int32_t>(i);
      return true;
    }
  return false;
}

bool TnxFieldsDescriptor::HasRecRevField(std::int32_t& aField) const {
  for (std::size_t i = 0; i < FFields.size(); ++i)
    if (FFields[i]->fdType == nxtRecRev) {
      aField = static_cast<std::int32_t>(i);
      return true;
    }
  return false;
}

bool TnxFieldsDescriptor::HasBlobFields(std::vector<std::int32_t>* aBlobFields) const {
  if (aBlobFields) aBlobFields->clear();
  for (std::size_t i = 0; i < FFields.size(); ++i)
    if (nxIsBlobFieldType(FFields[i]->fdType)) {
      if (!aBlobFields) return true;
      aBlobFields->push_back(static_cast<std::int32_t>(i));
    }
  return aBlobFields && !aBlobFields->empty();
}

bool TnxFieldsDescriptor::HasSameFields(const TnxFieldsDescriptor& aSource, std::vector<std::int32_t>* aBlobFields) const {
  if (FieldCount() != aSource.FieldCount()) return false;
  if (aBlobFields) aBlobFields->clear();
  if (FFields.empty()) return false;
  for (std::size_t i = 0; i < FFields.size(); ++i) {
    const TnxFieldDescriptor& a = *FFields[i];
    const TnxFieldDescriptor& b = *aSource.FFields[i];
    if (a.fdLength != b.fdLength || !nxFieldTypesCompatible(a.fdType, b.fdType)) return false;
    if (aBlobFields && nxIsBlobFieldType(a.fdType)) aBlobFields->push_back(static_cast<std::int32_t>(i));
  }
  return true;
}

void TnxFieldsDescriptor::fsdFieldChangeNotification(bool aBefore, std::int32_t aOldField, std::int32_t aNewField) {
  std::vector<TnxDictionaryItem*> items = fsdFieldChangeNotifies.Items();
  for (TnxDictionaryItem* i : items) i->FieldChanged(aBefore, aOldField, aNewField);
}

void TnxFieldsDescriptor::CheckIndex(std::int32_t aField) const {
  if (aField < 0 || aField >= FieldCount())
    throw EnxFieldsDescriptorException(9999, Format("Index out of bounds: %d", aField));
}

void TnxFieldsDescriptor::InitRecord(std::uint8_t* aData) const {
  if (!aData || FFields.empty()) return;
  std::memset(aData, 0, static_cast<std::size_t>(RecordLength()));
  std::memset(aData + fsdLogRecLenAlign, 0xFF, static_cast<std::size_t>((FieldCount() + 7) / 8));
}

bool TnxFieldsDescriptor::IsRecordFieldNull(std::int32_t aField, const std::uint8_t* aData) const {
  CheckIndex(aField);
  return !aData || IsRecordFieldNullFast(aField, aData);
}

void TnxFieldsDescriptor::GetRecordField(std::int32_t aField, const std::uint8_t* aData, bool& aIsNull,
                                         void* aValue) const {
  aIsNull = IsRecordFieldNull(aField, aData);
  if (!aIsNull && aValue) {
    const TnxFieldDescriptor& f = *FFields[static_cast<std::size_t>(aField)];
    std::memcpy(aValue, aData + f.fdOffset, static_cast<std::size_t>(f.fdLength));
  }
}

void TnxFieldsDescriptor::SetRecordField(std::int32_t aField, std::uint8_t* aData, const void* aValue) const {
  CheckIndex(aField);
  const TnxFieldDescriptor& f = *FFields[static_cast<std::size_t>(aField)];
  std::uint8_t& bits = aData[fsdLogRecLenAlign + (aField >> 3)];
  if (aValue) {
    bits = static_cast<std::uint8_t>(bits & ~(1u << (aField & 7)));
    std::memcpy(aData + f.fdOffset, aValue, static_cast<std::size_t>(f.fdLength));
  } else {
    bits = static_cast<std::uint8_t>(bits | (1u << (aField & 7)));
    std::memset(aData + f.fdOffset, 0, static_cast<std::size_t>(f.fdLength));
  }
}

void TnxFieldsDescriptor::SetRecordFieldNull(std::int32_t aField, std::uint8_t* aData, bool aIsNull) const {
  CheckIndex(aField);
  const TnxFieldDescriptor& f = *FFields[static_cast<std::size_t>(aField)];
  std::uint8_t& bits = aData[fsdLogRecLenAlign + (aField >> 3)];
  if (aIsNull) {
    bits = static_cast<std::uint8_t>(bits | (1u << (aField & 7)));
    std::memset(aData + f.fdOffset, 0, static_cast<std::size_t>(f.fdLength));
  } else {
    bits = static_cast<std::uint8_t>(bits & ~(1u << (aField & 7)));
  }
}

bool TnxFieldsDescriptor::GetRecordFieldForFilter(std::int32_t aField, const std::uint8_t* aData, TnxFieldType& aType,
                                                  std::uint16_t& aSize, const std::uint8_t*& aValue) const {
  if (aField < 0 || aField >= FieldCount()) return false;
  const TnxFieldDescriptor& f = *FFields[static_cast<std::size_t>(aField)];
  aType = f.fdType;
  aSize = static_cast<std::uint16_t>(f.fdLength);
  bool has = aData && !IsRecordFieldNullFast(aField, aData);
  aValue = has ? aData + f.fdOffset : nullptr;
  return has;
}

const std::uint8_t* TnxFieldsDescriptor::GetRecordFieldForFilter(std::int32_t aField, const std::uint8_t* aData) const {
  if (!aData || IsRecordFieldNullFast(aField, aData)) return nullptr;
  return aData + FFields[static_cast<std::size_t>(aField)]->fdOffset;
}

bool TnxFieldsDescriptor::GetFieldForFilter(std::int32_t aField, const std::string& aName, const std::uint8_t* aData,
                                            std::uint16_t& aType, std::uint16_t& aSize, bool& aIsNull,
                                            const std::uint8_t*& aValue, std::uint16_t& aCodePage) {
  (void)aName;
  if (aField < 0 || aField >= FieldCount()) return false;
  TnxFieldDescriptor& f = *FFields[static_cast<std::size_t>(aField)];
  aIsNull = !aData || IsRecordFieldNullFast(aField, aData);
  aType = f.fdType;
  aSize = static_cast<std::uint16_t>(f.fdUnits);
  aValue = aData ? aData + f.fdOffset : nullptr;
  aCodePage = f.GetUsedStorageCodePage();
  if (f.fdType == nxtShortString && aValue) {
    // A length byte beyond the field's room is damage; the text never reaches past the field.
    aSize = std::min<std::uint16_t>(aValue[0], static_cast<std::uint16_t>(std::max(0, f.fdLength - 1)));
    aValue = aValue + 1;
  }
  return true;
}

TVariant TnxFieldsDescriptor::fsdGetFieldByIndexAsVariant(const std::uint8_t* aData, std::int32_t aField) {
  CheckIndex(aField);
  if (!aData || IsRecordFieldNullFast(aField, aData)) return TVariant::Null();
  TnxFieldDescriptor& f = *FFields[static_cast<std::size_t>(aField)];
  return f.fdGetBufferAsVariant(aData + f.fdOffset);
}

TVariant TnxFieldsDescriptor::fsdGetFieldByNameAsVariant(const std::uint8_t* aRecordBuffer, const std::string& aName) {
  return fsdGetFieldByIndexAsVariant(aRecordBuffer, GetFieldFromName(aName));
}

void TnxFieldsDescriptor::fsdSetFieldByIndexAsVariant(std::uint8_t* aRecordBuffer, std::int32_t aIndex,
                                                      const TVariant& aValue) {
  CheckIndex(aIndex);
  if (nxVarIsNullOrEmpty(aValue)) {
    SetRecordFieldNull(aIndex, aRecordBuffer, true);
    return;
  }
  SetRecordFieldNull(aIndex, aRecordBuffer, false);
  TnxFieldDescriptor& f = *FFields[static_cast<std::size_t>(aIndex)];
  f.fdSetBufferAsVariant(aRecordBuffer + f.fdOffset, aValue);
}

void TnxFieldsDescriptor::fsdSetFieldByNameAsVariant(std::uint8_t* aRecordBuffer, const std::string& aName,
                                                     const TVariant& aValue) {
  fsdSetFieldByIndexAsVariant(aRecordBuffer, GetFieldFromName(aName), aValue);
}

std::string TnxFieldsDescriptor::RecordBufferToString(const std::uint8_t* aRecordBuffer) {
  std::string s;
  for (std::int32_t i = 0; i < FieldCount(); ++i) {
    TVariant v = fsdGetFieldByIndexAsVariant(aRecordBuffer, i);
    s += FFields[static_cast<std::size_t>(i)]->fdName + ": " + (v.IsNull() ? std::string("<?>") : VarToStr(v)) + "\r\n";
  }
  return s;
}

void TnxFieldsDescriptor::ActivateCache() {
  if (diCacheActive) return;
  fsdCachedGetRecordLength = RecordLength();
  TnxDictionaryItem::ActivateCache();
  fsdFieldHashList.assign(FFields.size(), nullptr);
  for (auto& f : FFields) {
    std::size_t b = nxStringHash(f->fdNameLowerCase) % fsdFieldHashList.size();
    f->fdSameHashNext = fsdFieldHashList[b];
    fsdFieldHashList[b] = f.get();
  }
}

void TnxFieldsDescriptor::DeactivateCache() {
  if (!diCacheActive) return;
  fsdFieldHashList.clear();
  for (auto& f : FFields) f->fdSameHashNext = nullptr;
  TnxDictionaryItem::DeactivateCache();
}

void TnxFieldsDescriptor::CheckValid(bool aForBuild) {
  TnxDictionaryItem::CheckValid(aForBuild);
  if (FieldCount() <= 0) throw EnxFieldsDescriptorException(10003, "FieldsDescriptor requires a minimum of one field");
  std::int64_t sum = 0;
  bool autoInc = false, recRev = false;
  for (std::size_t i = 0; i < FFields.size(); ++i) {
    TnxFieldDescriptor& f = *FFields[i];
    if (f.fdOffset != sum)
      throw EnxFieldsDescriptorException(10003, Format("fdOffset is wrong for field %d (%s). Expected %d found %d.",
                                                       static_cast<std::int64_t>(i), f.fdName, sum, f.fdOffset));
    for (std::size_t j = 0; j < i; ++j)
      if (FFields[j]->fdNameLowerCase == f.fdNameLowerCase)
        throw EnxFieldsDescriptorException(10009, Format("Duplicated field name: %s", f.fdName));
    f.fdNumber = static_cast<std::int32_t>(i);
    f.CheckValid(aForBuild);
    if (f.fdType == nxtAutoInc) {
      if (autoInc) throw EnxFieldsDescriptorException(15501);
      autoInc = true;
    } else if (f.fdType == nxtRecRev) {
      if (recRev) throw EnxFieldsDescriptorException(15506);
      recRev = true;
    }
    sum += f.fdLength;
    if (sum > INT32_MAX - 64) throw EnxFieldsDescriptorException(10003, "The record is too long");
  }
  // The null flags must lie behind the field data, where every record buffer has room for them.
  if (fsdLogRecLen != sum || (fsdLogRecLenAlign != sum && fsdLogRecLenAlign != ((sum + 3) & ~3)))
    throw EnxFieldsDescriptorException(
        10003, Format("The record length is wrong. Expected %d found %d.", sum, fsdLogRecLen));
}

bool TnxFieldsDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxDictionaryItem::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxFieldsDescriptor*>(aItem);
  if (!o || o->FieldCount() != FieldCount() || fsdLogRecLen != o->fsdLogRecLen ||
      fsdLogRecLenAlign != o->fsdLogRecLenAlign || !nxDescriptorsEqual(fsdValidations.get(), o->fsdValidations.get()))
    return false;
  for (std::size_t i = 0; i < FFields.size(); ++i)
    if (!FFields[i]->IsEqual(o->FFields[i].get())) return false;
  return true;
}

void TnxFieldsDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  if (aClientVersion < nxClientVersion20000) RaiseServerVersion<EnxFieldsDescriptorException>();
  aWriter.WriteInteger(std::int32_t{2});
  aWriter.WriteInteger(FieldCount());
  for (auto& f : FFields) {
    aWriter.WriteString(f->ClassName());
    aWriter.WriteString(f->fdName);
    aWriter.WriteString(f->fdDesc);
    aWriter.WriteString(nxFieldTypeEnumName(f->fdType));
    aWriter.WriteInteger(f->fdUnits);
    aWriter.WriteInteger(f->fdDecPl);
    aWriter.WriteBoolean(f->fdRequired);
    f->SaveToWriter(aWriter, aClientVersion);
  }
  aWriter.WriteInteger(fsdLogRecLen);
  aWriter.WriteInteger(fsdLogRecLenAlign);
  aWriter.WriteBoolean(fsdValidations != nullptr);
  if (fsdValidations) {
    aWriter.WriteString(fsdValidations->ClassName());
    fsdValidations->SaveToWriter(aWriter, aClientVersion);
  }
}

void TnxFieldsDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  if (v < 1 || v > 2) RaiseIncompatible<EnxFieldsDescriptorException>();
  Clear(false);
  std::int32_t n = CheckedCount<EnxFieldsDescriptorException>(aReader, aReader.ReadInteger());
  for (std::int32_t i = 0; i < n; ++i) {
    auto f = ReadFieldHead(aReader, this, "FieldDescriptor", false);
    f->fdNumber = i;
    FFields.push_back(std::move(f));
    FFields.back()->LoadFromReader(aReader);
  }
  fsdLogRecLen = aReader.ReadInteger();
  fsdLogRecLenAlign = aReader.ReadInteger();
  if (v == 2 && aReader.ReadBoolean()) {
    const TnxItemClass* c = ReadItemClass<EnxFieldsDescriptorException, TnxFieldsValidationsDescriptor>(
        aReader, TnxFieldValidationsDescriptor::GetList(), "ValidationsDescriptor");
    AddValidations(c)->LoadFromReader(aReader);
  }
}

}  // namespace korvi
