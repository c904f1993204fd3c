#pragma once
// Helpers shared by the units of the data dictionary (nxsdDictionaryItem.cpp, the descriptor
// families and nxsdDataDictionary.cpp) and by nothing else: the errors of a refused stream, the
// checked reading of counts and class names, the making of items from class references, the
// optional children of the stream form, and the heads of the field and index entries that the
// current and the legacy layout of the dictionary share.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdDictionaryItem.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {
namespace dictionary_detail {

// Depth of dictionary assignments running on this thread: a copy keeps its own identifiers.
inline thread_local int tlAssignDepth = 0;

struct TAssignDepthScope {
  TAssignDepthScope() { ++tlAssignDepth; }
  ~TAssignDepthScope() { --tlAssignDepth; }
};

template <class E>
[[noreturn]] void RaiseCode(TnxErrorCode aCode) {
  throw E(aCode);
}

template <class E>
[[noreturn]] void RaiseMsg(TnxErrorCode aCode, const std::string& aMsg) {
  throw E(aCode, aMsg);
}

template <class E>
[[noreturn]] void RaiseIncompatible() {
  throw E(DBIERR_NX_INCOMPATIBLESTREAM);
}

template <class E>
[[noreturn]] void RaiseClassNotSupported(const std::string& aSection, const std::string& aName) {
  throw E(DBIERR_NX_UNSUPPORTEDDESCRIPTOR, Format("%s class is not supported: %s", aSection, aName));
}

template <class E>
[[noreturn]] void RaiseServerVersion() {
  throw E(DBIERR_SERVERVERSION);
}

// The identifier check of the dictionary; a refused name raises E with the check's message.
template <class E>
void CheckIdent(const std::string& aName, TnxErrorCode aCode, bool aAllowEmpty, bool aAllowDollar) {
  if (nxCheckIdentifier(aName, aCode, aAllowEmpty, aAllowDollar) != 0) throw E(aCode);
}

inline bool NamesEqual(const std::string& a, const std::string& b) { return AnsiSameText(a, b); }

// A count read from a stream: refused when negative or larger than what the stream still holds,
// so that a damaged stream never makes the reader allocate from it.
template <class E>
std::int32_t CheckedCount(TnxReader& aReader, std::int32_t aCount) {
  if (aCount < 0 || aCount > aReader.Available()) RaiseIncompatible<E>();
  return aCount;
}

// Reads a class name and finds it in the family's registry; E with 15499 when it is missing or
// not of the expected kind.
template <class E, class T>
const TnxItemClass* ReadItemClass(TnxReader& aReader, TnxClassRegistry* aList, const std::string& aSection) {
  std::string name = aReader.ReadString();
  const TnxItemClass* c = nxFindItemClass(aList, name);
  if (!c || !c->Info->InheritsFrom(T::StaticClass()) || !c->Make) RaiseClassNotSupported<E>(aSection, name);
  return c;
}

// Makes an item of a class reference and checks its kind.
template <class T>
std::unique_ptr<T> MakeItem(const TnxItemClass& aClass, const TnxItemArgs& aArgs) {
  std::unique_ptr<TnxDictionaryItem> item(aClass.Create(aArgs));
  T* t = dynamic_cast<T*>(item.get());
  if (!t)
    throw EnxDictionaryItemException(DBIERR_INVALIDPARAM,
                                     Format("%s is not a %s", aClass.Name(), T::StaticClass().Name));
  item.release();
  return std::unique_ptr<T>(t);
}

inline const TnxItemClass& ClassOr(const TnxItemClass* aClass, const TnxItemClass& aDefault) {
  return aClass ? *aClass : aDefault;
}

// Checks that a class reference given by a caller is of the expected kind.
template <class T>
void CheckClassKind(const TnxItemClass& aClass) {
  if (!aClass.Info->InheritsFrom(T::StaticClass()) || !aClass.Make)
    throw EnxDictionaryItemException(DBIERR_INVALIDPARAM,
                                     Format("%s is not a %s", aClass.Name(), T::StaticClass().Name));
}

// Writes "present", the class name and the stream form of an optional child.
inline void WriteOptional(TnxWriter& aWriter, TnxDictionaryItem* aItem, std::uint32_t aClientVersion) {
  aWriter.WriteBoolean(aItem != nullptr);
  if (aItem) {
    aWriter.WriteString(aItem->ClassName());
    aItem->SaveToWriter(aWriter, aClientVersion);
  }
}

// Reads the head of a field entry (class, name, description, type, units, decimals, required)
// and makes the field; the shared part of the current and the legacy layout.
inline std::unique_ptr<TnxFieldDescriptor> ReadFieldHead(TnxReader& aReader, TnxDictionaryItem* aParent,
                                                         const std::string& aSection, bool aLegacy) {
  const TnxItemClass* c =
      aLegacy ? ReadItemClass<EnxDataDictionaryException, TnxFieldDescriptor>(aReader, TnxFieldDescriptor::GetList(), aSection)
              : ReadItemClass<EnxFieldsDescriptorException, TnxFieldDescriptor>(aReader, TnxFieldDescriptor::GetList(), aSection);
  TnxItemArgs a;
  a.Parent = aParent;
  a.Name = aReader.ReadString();
  a.Desc = aReader.ReadString();
  std::string typeName = aReader.ReadString();
  if (!nxFieldTypeFromEnumName(typeName, a.FieldType)) {
    // A type this engine does not know cannot be laid out: the stream is refused.
    if (aLegacy) RaiseIncompatible<EnxDataDictionaryException>();
    RaiseIncompatible<EnxFieldsDescriptorException>();
  }
  a.Units = aReader.ReadInteger();
  a.DecPl = aReader.ReadInteger();
  a.Required = aReader.ReadBoolean();
  return MakeItem<TnxFieldDescriptor>(*c, a);
}

// Reads the head of an index entry (classes, name, file number) and makes the index.
template <class E>
std::unique_ptr<TnxIndexDescriptor> ReadIndexHead(TnxReader& aReader, TnxDictionaryItem* aParent) {
  const TnxItemClass* c =
      ReadItemClass<E, TnxIndexDescriptor>(aReader, TnxIndexDescriptor::GetList(), "IndexDescriptor");
  const TnxItemClass* kc =
      ReadItemClass<E, TnxBaseKeyDescriptor>(aReader, TnxBaseKeyDescriptor::GetList(), "KeyDescriptor");
  TnxItemArgs a;
  a.Parent = aParent;
  a.Name = aReader.ReadString();
  a.Number = aReader.ReadInteger();
  a.SubClass = kc;
  return MakeItem<TnxIndexDescriptor>(*c, a);
}

template <class T>
std::unique_ptr<T> MakeTableChild(const TnxItemClass* aClass, const TnxItemClass& aDefault, TnxDictionaryItem* aParent,
                                  const std::string& aHeaderSection) {
  const TnxItemClass& cls = ClassOr(aClass, aDefault);
  CheckClassKind<T>(cls);
  TnxItemArgs a;
  a.Parent = aParent;
  a.HeaderSection = aHeaderSection;
  return MakeItem<T>(cls, a);
}

}  // namespace dictionary_detail
}  // namespace korvi
