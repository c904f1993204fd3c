#include "engine/base/nxsdRefIntegrityDescriptors.h"

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdTableDescriptors.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

#define KORVI_RI_REGISTRY(Cls)       \
  TnxClassRegistry* Cls::GetList() { \
    static TnxClassRegistry r;       \
    return &r;                       \
  }
KORVI_RI_REGISTRY(TnxBaseTargetCursorDescriptor)
KORVI_RI_REGISTRY(TnxBaseSourceDescriptor)
KORVI_RI_REGISTRY(TnxBaseActionDescriptor)
KORVI_RI_REGISTRY(TnxReferenceDescriptor)
#undef KORVI_RI_REGISTRY

namespace {

struct TRIRegistration {
  TRIRegistration() {
    nxRegisterItemClass(TnxBaseCustomDescriptor::GetList(), TnxRefIntegrityDescriptor::ItemClass());
    nxRegisterItemClass(TnxReferenceDescriptor::GetList(), TnxReferenceDescriptor::ItemClass());
    auto* t = TnxBaseTargetCursorDescriptor::GetList();
    nxRegisterItemClass(t, TnxCloneTargetCursorDescriptor::ItemClass());
    nxRegisterItemClass(t, TnxTableTargetCursorDescriptor::ItemClass());
    nxRegisterItemClass(t, TnxRelativeTargetCursorDescriptor::ItemClass());
    nxRegisterItemClass(TnxBaseSourceDescriptor::GetList(), TnxFieldSourceDescriptor::ItemClass());
    auto* a = TnxBaseActionDescriptor::GetList();
    nxRegisterItemClass(a, TnxCascadeDeleteActionDescriptor::ItemClass());
    nxRegisterItemClass(a, TnxClearDeleteActionDescriptor::ItemClass());
    nxRegisterItemClass(a, TnxSetDefaultDeleteActionDescriptor::ItemClass());
    nxRegisterItemClass(a, TnxBlockDeleteActionDescriptor::ItemClass());
    nxRegisterItemClass(a, TnxCascadeModifyActionDescriptor::ItemClass());
    nxRegisterItemClass(a, TnxClearModifyActionDescriptor::ItemClass());
    nxRegisterItemClass(a, TnxSetDefaultModifyActionDescriptor::ItemClass());
    nxRegisterItemClass(a, TnxBlockModifyActionDescriptor::ItemClass());
    nxRegisterItemClass(a, TnxTargetRequiredActionDescriptor::ItemClass());
  }
};

}  // namespace

void nxRegisterRefIntegrityClasses() { static TRIRegistration r; }

namespace {
const bool gRIRegistration = (nxRegisterRefIntegrityClasses(), true);

// Names compared without regard to case in the ASCII letters only.
bool SameAscii(const std::string& a, const std::string& b) { return CompareText(a, b) == 0; }

template <class E>
[[noreturn]] void Incompatible() {
  throw E(DBIERR_NX_INCOMPATIBLESTREAM);
}

template <class E>
void CheckVersion(std::int32_t aVersion, std::int32_t aMax) {
  if (aVersion < 1 || aVersion > aMax) Incompatible<E>();
}

// Reads a class name of a list entry and finds it among the classes of its kind.
template <class E, class T>
const TnxItemClass& ReadEntryClass(TnxReader& aReader, TnxClassRegistry* aList, const char* aSection) {
  std::string name = aReader.ReadString();
  const TnxItemClass* c = nxFindItemClass(aList, name);
  if (!c || !c->Make || !c->Info->InheritsFrom(T::StaticClass()))
    throw E(DBIERR_NX_UNSUPPORTEDDESCRIPTOR, Format("%s class is not supported: %s", aSection, name));
  return *c;
}

}  // namespace

TnxErrorCode nxCheckTablePath(const std::string& aPath, bool aAllowEmpty) {
  if (aPath.empty()) return aAllowEmpty ? 0 : 10024;
  for (const std::string& part : SplitString(aPath, ":"))
    if (nxCheckIdentifier(part, 10039, false, true) != 0) return 10039;
  return 0;
}

TnxErrorCode nxCheckChildNames(const std::string& aPath, bool aAllowEmpty) {
  if (aPath.empty()) return aAllowEmpty ? 0 : 10039;
  for (const std::string& part : SplitString(aPath, ":"))
    if (part != "." && part != ".." && nxCheckIdentifier(part, 10039, false, true) != 0) return 10039;
  return 0;
}

// ==== Target cursors ===================================================================================

TnxBaseTableDescriptor* TnxBaseTargetCursorDescriptor::OwningTable() const {
  (void)gRIRegistration;
  return FindParent<TnxBaseTableDescriptor>();
}

bool TnxBaseTargetCursorDescriptor::References(TnxDictionaryItem* aItem) {
  if (TnxDictionaryItem::References(aItem)) return true;
  auto* t = dynamic_cast<TnxBaseTableDescriptor*>(aItem);
  if (!t) return false;
  try {
    return SameAscii(t->btdFullName(), ReferencedTableName());
  } catch (const EnxBaseException&) {
    return false;
  }
}

void TnxBaseTargetCursorDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
}

void TnxBaseTargetCursorDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  CheckVersion<EnxBaseTargetCursorDescriptorException>(aReader.ReadInteger(), 1);
}

std::string TnxCloneTargetCursorDescriptor::ReferencedTableName() {
  TnxBaseTableDescriptor* t = OwningTable();
  return t ? t->btdFullName() : std::string();
}

void TnxCloneTargetCursorDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseTargetCursorDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
}

void TnxCloneTargetCursorDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseTargetCursorDescriptor::LoadFromReader(aReader);
  CheckVersion<EnxCloneTargetCursorDescriptorException>(aReader.ReadInteger(), 1);
}

void TnxTableTargetCursorDescriptor::SetTableName(const std::string& aValue) {
  CheckReadOnly();
  if (TnxErrorCode code = nxCheckTablePath(aValue, false)) throw EnxTableTargetCursorDescriptorException(code);
  ttcTableName = aValue;
}

void TnxTableTargetCursorDescriptor::SetPassword(const std::string& aValue) {
  CheckReadOnly();
  ttcPassword = aValue;
}

void TnxTableTargetCursorDescriptor::CheckValid(bool aForBuild) {
  TnxBaseTargetCursorDescriptor::CheckValid(aForBuild);
  if (TnxErrorCode code = nxCheckTablePath(ttcTableName, false))
    throw EnxTableTargetCursorDescriptorException(
        code, "Referential Integrity Target Table Name " +
                  (ttcTableName.empty() ? std::string("must be set") : Format("Invalid [%s]", ttcTableName)));
}

bool TnxTableTargetCursorDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxTableTargetCursorDescriptor*>(aItem);
  return TnxBaseTargetCursorDescriptor::IsEqual(aItem) && o && SameAscii(ttcTableName, o->ttcTableName);
}

void TnxTableTargetCursorDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseTargetCursorDescriptor::SaveToWriter(aWriter, aClientVersion);
  std::int32_t v = aClientVersion < nxClientVersion20000 ? 1 : 2;
  if (v == 1 && !ttcPassword.empty()) throw EnxTableTargetCursorDescriptorException(DBIERR_SERVERVERSION);
  aWriter.WriteInteger(v);
  aWriter.WriteString(ttcTableName);
  if (v == 2) aWriter.WriteWideString(ttcPassword);
}

void TnxTableTargetCursorDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseTargetCursorDescriptor::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  CheckVersion<EnxTableTargetCursorDescriptorException>(v, 2);
  ttcTableName = aReader.ReadString();
  ttcPassword = v == 2 ? aReader.ReadWideString() : std::string();
}

void TnxRelativeTargetCursorDescriptor::SetTableName(const std::string& aValue) {
  CheckReadOnly();
  if (nxCheckChildNames(aValue, false) != 0) throw EnxRelativeTargetCursorDescriptorException(10039);
  rtcTableName = aValue;
}

TnxBaseTableDescriptor* TnxRelativeTargetCursorDescriptor::ResolvedTable() {
  TnxBaseTableDescriptor* from = nullptr;
  if (!rtcTableName.empty() && rtcTableName[0] == '.')
    from = OwningTable();
  else
    from = Dictionary();
  if (!from) throw EnxRelativeTargetCursorDescriptorException(10024);
  return from->GetChild(rtcTableName);
}

std::string TnxRelativeTargetCursorDescriptor::ReferencedTableName() { return ResolvedTable()->btdFullName(); }

void TnxRelativeTargetCursorDescriptor::CheckValid(bool aForBuild) {
  TnxBaseTargetCursorDescriptor::CheckValid(aForBuild);
  if (nxCheckChildNames(rtcTableName, false) != 0)
    throw EnxRelativeTargetCursorDescriptorException(
        10039, "Referential Integrity Target Table " +
                   (rtcTableName.empty() ? std::string("must be set") : Format("Invalid [%s]", rtcTableName)));
  ResolvedTable();
}

bool TnxRelativeTargetCursorDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxRelativeTargetCursorDescriptor*>(aItem);
  return TnxBaseTargetCursorDescriptor::IsEqual(aItem) && o && SameAscii(rtcTableName, o->rtcTableName);
}

void TnxRelativeTargetCursorDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseTargetCursorDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteString(rtcTableName);
}

void TnxRelativeTargetCursorDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseTargetCursorDescriptor::LoadFromReader(aReader);
  CheckVersion<EnxRelativeTargetCursorDescriptorException>(aReader.ReadInteger(), 1);
  rtcTableName = aReader.ReadString();
}

// ==== Sources ============================================================================================

void TnxBaseSourceDescriptor::SetSkipOnNull(bool aValue) {
  CheckReadOnly();
  bsdSkipOnNull = aValue;
}

void TnxBaseSourceDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  std::int32_t v = aClientVersion < nxClientVersion20000 ? 1 : 2;
  if (v == 1 && bsdSkipOnNull) throw EnxBaseSourceDescriptorException(DBIERR_SERVERVERSION);
  aWriter.WriteInteger(v);
  if (v == 2) aWriter.WriteBoolean(bsdSkipOnNull);
}

void TnxBaseSourceDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  CheckVersion<EnxBaseSourceDescriptorException>(v, 2);
  bsdSkipOnNull = v == 2 ? aReader.ReadBoolean() : false;
}

TnxFieldSourceDescriptor::TnxFieldSourceDescriptor(TnxDictionaryItem* aParent) : TnxBaseSourceDescriptor(aParent) {
  RegisterFieldChangeNotify();
}

TnxFieldSourceDescriptor::~TnxFieldSourceDescriptor() { UnregisterFieldChangeNotify(); }

TnxFieldDescriptor* TnxFieldSourceDescriptor::Field() {
  auto* fields = Related<TnxFieldsDescriptor>();
  if (!fields || fsdFieldNumber < 0 || fsdFieldNumber >= fields->FieldCount()) return nullptr;
  return fields->FieldDescriptor(fsdFieldNumber);
}

void TnxFieldSourceDescriptor::FieldChanged(bool aBefore, std::int32_t aOldField, std::int32_t aNewField) {
  if (aBefore) {
    if (aOldField == fsdFieldNumber && aNewField < 0) {
      TnxFieldDescriptor* f = Field();
      throw EnxFieldSourceDescriptorException(15502, Format("Cannot remove field %s because it is still referenced by an index",
                                                            f ? f->Name() : IntToStr(fsdFieldNumber)));
    }
    return;
  }
  fsdFieldNumber = nxFollowNumber(fsdFieldNumber, aOldField, aNewField);
}

void TnxFieldSourceDescriptor::CheckValid(bool aForBuild) {
  TnxBaseSourceDescriptor::CheckValid(aForBuild);
  if (auto* fields = Related<TnxFieldsDescriptor>())
    if (fsdFieldNumber < 0 || fsdFieldNumber >= fields->FieldCount())
      throw EnxFieldSourceDescriptorException(10004, Format("Invalid field number: %d", fsdFieldNumber));
}

bool TnxFieldSourceDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxFieldSourceDescriptor*>(aItem);
  return TnxBaseSourceDescriptor::IsEqual(aItem) && o && fsdFieldNumber == o->fsdFieldNumber;
}

void TnxFieldSourceDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseSourceDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteInteger(fsdFieldNumber);
}

void TnxFieldSourceDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseSourceDescriptor::LoadFromReader(aReader);
  CheckVersion<EnxFieldSourceDescriptorException>(aReader.ReadInteger(), 1);
  fsdFieldNumber = aReader.ReadInteger();
}

// ==== Actions ============================================================================================

void TnxBaseActionDescriptor::SetSkipOnNull(bool aValue) {
  CheckReadOnly();
  badSkipOnNull = aValue;
}

void TnxBaseActionDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  std::int32_t v = aClientVersion < nxClientVersion20000 ? 1 : 2;
  if (v == 1 && badSkipOnNull) throw EnxBaseActionDescriptorException(DBIERR_SERVERVERSION);
  aWriter.WriteInteger(v);
  if (v == 2) aWriter.WriteBoolean(badSkipOnNull);
}

void TnxBaseActionDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  CheckVersion<EnxBaseActionDescriptorException>(v, 2);
  badSkipOnNull = v == 2 ? aReader.ReadBoolean() : false;
}

#define KORVI_RI_ACTION_STREAM(Cls, Exc)                                            \
  void Cls::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {        \
    TnxBaseActionDescriptor::SaveToWriter(aWriter, aClientVersion);                 \
    aWriter.WriteInteger(std::int32_t{1});                                          \
  }                                                                                 \
  void Cls::LoadFromReader(TnxReader& aReader) {                                    \
    TnxBaseActionDescriptor::LoadFromReader(aReader);                               \
    CheckVersion<Exc>(aReader.ReadInteger(), 1);                                    \
  }
KORVI_RI_ACTION_STREAM(TnxCascadeDeleteActionDescriptor, EnxBaseDeleteActionDescriptorException)
KORVI_RI_ACTION_STREAM(TnxClearDeleteActionDescriptor, EnxBaseDeleteActionDescriptorException)
KORVI_RI_ACTION_STREAM(TnxSetDefaultDeleteActionDescriptor, EnxBaseDeleteActionDescriptorException)
KORVI_RI_ACTION_STREAM(TnxBlockDeleteActionDescriptor, EnxBaseDeleteActionDescriptorException)
KORVI_RI_ACTION_STREAM(TnxCascadeModifyActionDescriptor, EnxBaseModifyActionDescriptorException)
KORVI_RI_ACTION_STREAM(TnxClearModifyActionDescriptor, EnxBaseModifyActionDescriptorException)
KORVI_RI_ACTION_STREAM(TnxSetDefaultModifyActionDescriptor, EnxBaseModifyActionDescriptorException)
KORVI_RI_ACTION_STREAM(TnxBlockModifyActionDescriptor, EnxBaseModifyActionDescriptorException)
KORVI_RI_ACTION_STREAM(TnxTargetRequiredActionDescriptor, EnxTargetRequiredActionDescriptorException)
#undef KORVI_RI_ACTION_STREAM

// ==== References ==========================================================================================

TnxReferenceDescriptor::TnxReferenceDescriptor(TnxDictionaryItem* aParent, const TnxItemClass* aTargetCursorClass)
    : TnxDictionaryItem(aParent) {
  const TnxItemClass& cls = aTargetCursorClass ? *aTargetCursorClass : TnxTableTargetCursorDescriptor::ItemClass();
  if (!cls.Make || !cls.Info->InheritsFrom(TnxBaseTargetCursorDescriptor::StaticClass()))
    throw EnxReferenceDescriptorException(DBIERR_INVALIDPARAM, Format("%s is not a target cursor", cls.Name()));
  TnxItemArgs a;
  a.Parent = this;
  rdTargetCursor.reset(dynamic_cast<TnxBaseTargetCursorDescriptor*>(cls.Create(a)));
}

TnxReferenceDescriptor::~TnxReferenceDescriptor() {
  while (!rdSources.empty()) rdSources.pop_back();
  while (!rdActions.empty()) rdActions.pop_back();
  rdTargetCursor.reset();
}

TnxBaseSourceDescriptor* TnxReferenceDescriptor::AddSource(const TnxItemClass* aClass) {
  const TnxItemClass& cls = aClass ? *aClass : TnxFieldSourceDescriptor::ItemClass();
  if (!cls.Make || !cls.Info->InheritsFrom(TnxBaseSourceDescriptor::StaticClass()))
    throw EnxReferenceDescriptorException(DBIERR_INVALIDPARAM, Format("%s is not a source", cls.Name()));
  TnxItemArgs a;
  a.Parent = this;
  rdSources.emplace_back(dynamic_cast<TnxBaseSourceDescriptor*>(cls.Create(a)));
  return rdSources.back().get();
}

TnxBaseActionDescriptor* TnxReferenceDescriptor::AddAction(const TnxItemClass* aClass) {
  const TnxItemClass& cls = aClass ? *aClass : TnxBlockDeleteActionDescriptor::ItemClass();
  if (!cls.Make || !cls.Info->InheritsFrom(TnxBaseActionDescriptor::StaticClass()))
    throw EnxReferenceDescriptorException(DBIERR_INVALIDPARAM, Format("%s is not an action", cls.Name()));
  TnxItemArgs a;
  a.Parent = this;
  rdActions.emplace_back(dynamic_cast<TnxBaseActionDescriptor*>(cls.Create(a)));
  return rdActions.back().get();
}

void TnxReferenceDescriptor::RemoveSource(std::int32_t aIndex) {
  if (aIndex >= 0 && aIndex < SourceCount()) rdSources.erase(rdSources.begin() + aIndex);
}

void TnxReferenceDescriptor::RemoveSource(TnxBaseSourceDescriptor* aSource) {
  for (std::size_t i = 0; i < rdSources.size(); ++i)
    if (rdSources[i].get() == aSource) {
      rdSources.erase(rdSources.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

void TnxReferenceDescriptor::RemoveAction(std::int32_t aIndex) {
  if (aIndex >= 0 && aIndex < ActionCount()) rdActions.erase(rdActions.begin() + aIndex);
}

void TnxReferenceDescriptor::RemoveAction(TnxBaseActionDescriptor* aAction) {
  for (std::size_t i = 0; i < rdActions.size(); ++i)
    if (rdActions[i].get() == aAction) {
      rdActions.erase(rdActions.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

bool TnxReferenceDescriptor::References(TnxDictionaryItem* aItem) {
  if (TnxDictionaryItem::References(aItem)) return true;
  auto* idx = dynamic_cast<TnxIndexDescriptor*>(aItem);
  if (!idx || !SameAscii(idx->Name(), rdTargetIndex)) return false;
  auto* table = idx->FindParent<TnxBaseTableDescriptor>();
  return table && rdTargetCursor->References(table);
}

void TnxReferenceDescriptor::CheckValid(bool aForBuild) {
  TnxDictionaryItem::CheckValid(aForBuild);
  std::string p;
  if (TnxDataDictionary* d = Dictionary()) p = "TableName: " + d->BaseName() + " - ";
  rdTargetCursor->CheckValid(aForBuild);
  if (aForBuild && rdSources.empty())
    throw EnxReferenceDescriptorException(p + "Referential Integrity Descriptor - No Referencing Fields");
  for (auto& s : rdSources) s->CheckValid(aForBuild);
  if (aForBuild && rdTargetIndex.empty())
    throw EnxReferenceDescriptorException(p + "Referential Integrity Descriptor - Target Index Missing");
  if (aForBuild && rdActions.empty())
    throw EnxReferenceDescriptorException(p + "Referential Integrity Descriptor - No Actions Selected");
  for (auto& a : rdActions) a->CheckValid(aForBuild);
}

bool TnxReferenceDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxReferenceDescriptor*>(aItem);
  if (!TnxDictionaryItem::IsEqual(aItem) || !o || !rdTargetCursor->IsEqual(o->rdTargetCursor.get()) ||
      !SameAscii(rdTargetIndex, o->rdTargetIndex) || o->SourceCount() != SourceCount() ||
      o->ActionCount() != ActionCount())
    return false;
  for (std::size_t i = 0; i < rdSources.size(); ++i)
    if (!rdSources[i]->IsEqual(o->rdSources[i].get())) return false;
  for (std::size_t i = 0; i < rdActions.size(); ++i)
    if (!rdActions[i]->IsEqual(o->rdActions[i].get())) return false;
  return true;
}

void TnxReferenceDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  rdTargetCursor->SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteString(rdTargetIndex);
  aWriter.WriteListBegin();
  for (auto& s : rdSources) {
    aWriter.WriteString(s->ClassName());
    s->SaveToWriter(aWriter, aClientVersion);
  }
  aWriter.WriteListEnd();
  aWriter.WriteListBegin();
  for (auto& a : rdActions) {
    aWriter.WriteString(a->ClassName());
    a->SaveToWriter(aWriter, aClientVersion);
  }
  aWriter.WriteListEnd();
}

void TnxReferenceDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  CheckVersion<EnxReferenceDescriptorException>(aReader.ReadInteger(), 1);
  rdTargetCursor->LoadFromReader(aReader);
  rdTargetIndex = aReader.ReadString();
  aReader.ReadListBegin();
  while (!aReader.EndOfList()) {
    const TnxItemClass& c = ReadEntryClass<EnxReferenceDescriptorException, TnxBaseSourceDescriptor>(
        aReader, TnxBaseSourceDescriptor::GetList(), "SourceDescriptor");
    AddSource(&c)->LoadFromReader(aReader);
  }
  aReader.ReadListEnd();
  aReader.ReadListBegin();
  while (!aReader.EndOfList()) {
    const TnxItemClass& c = ReadEntryClass<EnxReferenceDescriptorException, TnxBaseActionDescriptor>(
        aReader, TnxBaseActionDescriptor::GetList(), "ActionDescriptor");
    AddAction(&c)->LoadFromReader(aReader);
  }
  aReader.ReadListEnd();
}

// ==== The container ========================================================================================

TnxRefIntegrityDescriptor::~TnxRefIntegrityDescriptor() {
  while (!ridReferences.empty()) ridReferences.pop_back();
}

TnxReferenceDescriptor* TnxRefIntegrityDescriptor::AddReference(const TnxItemClass* aReferenceClass,
                                                                const TnxItemClass* aTargetCursorClass) {
  const TnxItemClass& cls = aReferenceClass ? *aReferenceClass : TnxReferenceDescriptor::ItemClass();
  if (!cls.Make || !cls.Info->InheritsFrom(TnxReferenceDescriptor::StaticClass()))
    throw EnxRefIntegrityDescriptorException(DBIERR_INVALIDPARAM, Format("%s is not a reference", cls.Name()));
  TnxItemArgs a;
  a.Parent = this;
  a.SubClass = aTargetCursorClass;
  ridReferences.emplace_back(dynamic_cast<TnxReferenceDescriptor*>(cls.Create(a)));
  return ridReferences.back().get();
}

void TnxRefIntegrityDescriptor::RemoveReference(std::int32_t aIndex) {
  if (aIndex >= 0 && aIndex < ReferenceCount()) ridReferences.erase(ridReferences.begin() + aIndex);
}

void TnxRefIntegrityDescriptor::RemoveReference(TnxReferenceDescriptor* aReference) {
  for (std::size_t i = 0; i < ridReferences.size(); ++i)
    if (ridReferences[i].get() == aReference) {
      ridReferences.erase(ridReferences.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

void TnxRefIntegrityDescriptor::CheckValid(bool aForBuild) {
  TnxBaseCustomDescriptor::CheckValid(aForBuild);
  for (auto& r : ridReferences) r->CheckValid(aForBuild);
}

bool TnxRefIntegrityDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxRefIntegrityDescriptor*>(aItem);
  if (!TnxBaseCustomDescriptor::IsEqual(aItem) || !o || o->ReferenceCount() != ReferenceCount()) return false;
  for (std::size_t i = 0; i < ridReferences.size(); ++i)
    if (!ridReferences[i]->IsEqual(o->ridReferences[i].get())) return false;
  return true;
}

void TnxRefIntegrityDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseCustomDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteListBegin();
  for (auto& r : ridReferences) {
    aWriter.WriteString(r->ClassName());
    aWriter.WriteString(r->TargetCursor()->ClassName());
    r->SaveToWriter(aWriter, aClientVersion);
  }
  aWriter.WriteListEnd();
}

void TnxRefIntegrityDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseCustomDescriptor::LoadFromReader(aReader);
  CheckVersion<EnxRefIntegrityDescriptorException>(aReader.ReadInteger(), 1);
  aReader.ReadListBegin();
  while (!aReader.EndOfList()) {
    const TnxItemClass& rc = ReadEntryClass<EnxRefIntegrityDescriptorException, TnxReferenceDescriptor>(
        aReader, TnxReferenceDescriptor::GetList(), "ReferenceDescriptor");
    const TnxItemClass& tc = ReadEntryClass<EnxRefIntegrityDescriptorException, TnxBaseTargetCursorDescriptor>(
        aReader, TnxBaseTargetCursorDescriptor::GetList(), "TargetCursorDescriptor");
    AddReference(&rc, &tc)->LoadFromReader(aReader);
  }
  aReader.ReadListEnd();
}

TnxRefIntegrityDescriptor* nxEnsureRefIntegrityDescriptor(TnxDataDictionary* aDictionary) {
  if (auto* r = nxFindRefIntegrityDescriptor(aDictionary)) return r;
  return dynamic_cast<TnxRefIntegrityDescriptor*>(aDictionary->CustomDescsDescriptor()->AddCustom(
      TnxRefIntegrityDescriptor::DescriptorName, &TnxRefIntegrityDescriptor::ItemClass()));
}

TnxRefIntegrityDescriptor* nxFindRefIntegrityDescriptor(TnxBaseTableDescriptor* aTable) {
  TnxBaseCustomDescriptor* c = aTable->CustomDescsDescriptor()->FindCustomDescriptor(TnxRefIntegrityDescriptor::DescriptorName);
  return dynamic_cast<TnxRefIntegrityDescriptor*>(c);
}

}  // namespace korvi
