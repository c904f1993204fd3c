#include "engine/mappers/nxsdTableMapperDescriptor.h"

#include <algorithm>
#include <mutex>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdTableDescriptors.h"
#include "rtl/Exceptions.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

constexpr TnxErrorCode DBIERR_NAMENOTUNIQUE = 10009;
constexpr TnxErrorCode DBIERR_NOSUCHTABLE = 10024;
constexpr TnxErrorCode DBIERR_INVALIDFIELDNAME_TABLEMAPPERDESCRIPTOR = 10038;

// The three families' registries, filled with their classes on first use.
struct TFamilies {
  TnxClassRegistry Tables;
  TnxClassRegistry Records;
  TnxClassRegistry Fields;
  TFamilies() {
    Tables.Register("TnxBaseTableMapperDescriptor", nxRegistryEntryOf<TnxBaseTableMapperDescriptor>());
    Tables.Register("TnxTableMapperDescriptor", nxRegistryEntryOf<TnxTableMapperDescriptor>());
    Records.Register("TnxBaseRecordMapperDescriptor", nxRegistryEntryOf<TnxBaseRecordMapperDescriptor>());
    Records.Register("TnxRecordMapperDescriptor", nxRegistryEntryOf<TnxRecordMapperDescriptor>());
    Fields.Register("TnxFieldMapperDescriptor", nxRegistryEntryOf<TnxFieldMapperDescriptor>());
  }
};

TFamilies& Families() {
  static TFamilies f;
  return f;
}

template <class Exc>
[[noreturn]] void RaiseIncompatible(const std::string& aDetail) {
  throw Exc(DBIERR_NX_INCOMPATIBLESTREAM, std::string(nxOrgMarker) + " (" + aDetail + ")");
}

template <class Exc>
void CheckVersion(TnxReader& aReader) {
  std::int32_t v = aReader.ReadInteger();
  if (v != 1) RaiseIncompatible<Exc>("version " + IntToStr(v));
}

// Makes an instance of the class read from a stream; stream faults of the reader become the
// family's 15498 so that a damaged request is refused with the engine's error.
template <class Base, class Exc, class Prepare>
std::unique_ptr<Base> CreateFromFamily(TnxReader& aReader, TnxClassRegistry* aRegistry, const char* aWord,
                                       Prepare aPrepare) {
  try {
    std::string name = aReader.ReadIdent();
    const TnxRegistryEntry* e = aRegistry->Find(name);
    if (!e || !e->Create)
      throw Exc(DBIERR_NX_UNSUPPORTEDDESCRIPTOR, std::string("%s class is not supported: %s"), TVarRecs{aWord, name});
    std::unique_ptr<TnxObject> obj(e->Create());
    auto* typed = dynamic_cast<Base*>(obj.get());
    if (!typed)
      throw Exc(DBIERR_NX_UNSUPPORTEDDESCRIPTOR, std::string("%s class is not supported: %s"), TVarRecs{aWord, name});
    obj.release();
    std::unique_ptr<Base> result(typed);
    aPrepare(aReader, *result);
    result->ReadContents(aReader);
    return result;
  } catch (const EnxBaseException&) {
    throw;
  } catch (const EStreamError& e) {
    RaiseIncompatible<Exc>(e.Message());
  }
}

const TnxRegistryEntry& MustFindClass(TnxClassRegistry* aRegistry, const TnxClass* aClass, const char* aWord) {
  const TnxRegistryEntry* e = aRegistry->Find(aClass->Name);
  if (!e || !e->Create || e->Class != aClass)
    throw EnxBaseRegisterableDescriptorException(DBIERR_NX_UNSUPPORTEDDESCRIPTOR,
                                                 std::string("%s class is not supported: %s"),
                                                 TVarRecs{aWord, std::string(aClass->Name)});
  return *e;
}

template <class T>
std::unique_ptr<T> MakeOf(TnxClassRegistry* aRegistry, const TnxClass* aClass, const char* aWord) {
  const TnxRegistryEntry& e = MustFindClass(aRegistry, aClass, aWord);
  std::unique_ptr<TnxObject> obj(e.Create());
  auto* typed = dynamic_cast<T*>(obj.get());
  if (!typed)
    throw EnxBaseRegisterableDescriptorException(DBIERR_NX_UNSUPPORTEDDESCRIPTOR,
                                                 std::string("%s class is not supported: %s"),
                                                 TVarRecs{aWord, std::string(aClass->Name)});
  obj.release();
  return std::unique_ptr<T>(typed);
}

// Nesting of table mappers being read on this thread.
thread_local int tReadNesting = 0;

struct TNestingGuard {
  TNestingGuard() {
    if (++tReadNesting > nxMaxMapperNesting) {
      --tReadNesting;
      RaiseIncompatible<EnxBaseTableMapperDescriptorException>("nested too deeply");
    }
  }
  ~TNestingGuard() { --tReadNesting; }
};

// Names sorted without regard to ASCII case.
std::vector<std::string> SortedNames(const TStringList& aList) {
  std::vector<std::string> r;
  for (int i = 0; i < aList.Count(); ++i) r.push_back(aList[i]);
  std::stable_sort(r.begin(), r.end(), [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
  return r;
}

// Walks two sorted name lists in step, calling aBoth for each name that both hold.
template <class F>
void WalkInStep(const std::vector<std::string>& aOld, const std::vector<std::string>& aNew, F aBoth) {
  std::size_t i = 0, j = 0;
  while (i < aOld.size() && j < aNew.size()) {
    int c = CompareText(aOld[i], aNew[j]);
    if (c < 0) {
      ++i;
    } else if (c == 0) {
      aBoth(aOld[i], aNew[j]);
      ++i;
      ++j;
    } else {
      ++j;
    }
  }
}

}  // namespace

void nxRegisterMapperDescriptors() { Families(); }

const char* nxDataLossActionName(TnxDataLossAction aAction) {
  switch (aAction) {
    case dlaFail: return "dlaFail";
    case dlaNull: return "dlaNull";
    case dlaBestFit: return "dlaBestFit";
  }
  return "";
}

bool nxDataLossActionFromName(const std::string& aName, TnxDataLossAction& aAction) {
  for (TnxDataLossAction a : {dlaFail, dlaNull, dlaBestFit})
    if (SameText(aName, nxDataLossActionName(a))) {
      aAction = a;
      return true;
    }
  return false;
}

// ---- TnxFieldMapperDescriptor -------------------------------------------------------------------

TnxClassRegistry* TnxFieldMapperDescriptor::GetList() { return &Families().Fields; }

TnxFieldMapperDescriptor::TnxFieldMapperDescriptor(const std::string& aSourceName, const std::string& aTargetName,
                                                   TnxDataLossAction aDataLossAction)
    : bfcdSourceName(aSourceName), bfcdTargetName(aTargetName), bfcdDataLossAction(aDataLossAction) {}

std::unique_ptr<TnxFieldMapperDescriptor> TnxFieldMapperDescriptor::CreateFromReader(TnxReader& aReader) {
  return CreateFromFamily<TnxFieldMapperDescriptor, EnxFieldMapperDescriptorException>(
      aReader, GetList(), "FieldMapperDescriptor", [](TnxReader& r, TnxFieldMapperDescriptor& d) {
        d.bfcdSourceName = r.ReadString();
        d.bfcdTargetName = r.ReadString();
        std::string action = r.ReadString();
        if (!nxDataLossActionFromName(action, d.bfcdDataLossAction))
          RaiseIncompatible<EnxFieldMapperDescriptorException>("data loss action " + action);
      });
}

void TnxFieldMapperDescriptor::WriteToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  aWriter.WriteIdent(ClassName());
  aWriter.WriteString(bfcdSourceName);
  aWriter.WriteString(bfcdTargetName);
  aWriter.WriteString(nxDataLossActionName(bfcdDataLossAction));
  WriteContents(aWriter, aClientVersion);
}

void TnxFieldMapperDescriptor::WriteContents(TnxWriter& aWriter, std::uint32_t) {
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteBoolean(bfcdApplyDefault);
}

void TnxFieldMapperDescriptor::ReadContents(TnxReader& aReader) {
  CheckVersion<EnxFieldMapperDescriptorException>(aReader);
  bfcdApplyDefault = aReader.ReadBoolean();
}

// ---- TnxBaseRecordMapperDescriptor --------------------------------------------------------------

TnxClassRegistry* TnxBaseRecordMapperDescriptor::GetList() { return &Families().Records; }

std::unique_ptr<TnxBaseRecordMapperDescriptor> TnxBaseRecordMapperDescriptor::CreateFromReader(TnxReader& aReader) {
  return CreateFromFamily<TnxBaseRecordMapperDescriptor, EnxBaseRecordMapperDescriptorException>(
      aReader, GetList(), "RecordMapperDescriptor", [](TnxReader&, TnxBaseRecordMapperDescriptor&) {});
}

void TnxBaseRecordMapperDescriptor::WriteToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  aWriter.WriteIdent(ClassName());
  WriteContents(aWriter, aClientVersion);
}

void TnxBaseRecordMapperDescriptor::WriteContents(TnxWriter& aWriter, std::uint32_t) {
  aWriter.WriteInteger(std::int32_t{1});
}

void TnxBaseRecordMapperDescriptor::ReadContents(TnxReader& aReader) {
  CheckVersion<EnxBaseRecordMapperDescriptorException>(aReader);
}

std::unique_ptr<TnxBaseRecordMapperDescriptor> TnxBaseRecordMapperDescriptor::Duplicate() {
  TnxMemoryStream stream;
  {
    TnxWriter w(stream);
    WriteContents(w, nxEngineVersion);
  }
  stream.SetPosition(0);
  auto copy = MakeOf<TnxBaseRecordMapperDescriptor>(GetList(), &ClassType(), "RecordMapperDescriptor");
  TnxReader r(stream);
  copy->ReadContents(r);
  return copy;
}

// ---- TnxRecordMapperDescriptor ------------------------------------------------------------------

void TnxRecordMapperDescriptor::WriteContents(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseRecordMapperDescriptor::WriteContents(aWriter, aClientVersion);
  aWriter.WriteListBegin();
  for (auto& d : rmdFieldMapperDescriptors) d->WriteToWriter(aWriter, aClientVersion);
  aWriter.WriteListEnd();
  aWriter.WriteBoolean(rmdApplyDefaultForUnmapped);
}

void TnxRecordMapperDescriptor::ReadContents(TnxReader& aReader) {
  TnxBaseRecordMapperDescriptor::ReadContents(aReader);
  rmdFieldMapperDescriptors.clear();
  aReader.ReadListBegin();
  while (!aReader.EndOfList()) InsertSorted(TnxFieldMapperDescriptor::CreateFromReader(aReader));
  aReader.ReadListEnd();
  rmdApplyDefaultForUnmapped = aReader.ReadBoolean();
}

void TnxRecordMapperDescriptor::InsertSorted(std::unique_ptr<TnxFieldMapperDescriptor> aDescriptor) {
  const std::string& name = aDescriptor->bfcdTargetName;
  auto pos = std::lower_bound(rmdFieldMapperDescriptors.begin(), rmdFieldMapperDescriptors.end(), name,
                              [](const std::unique_ptr<TnxFieldMapperDescriptor>& d, const std::string& n) {
                                return CompareText(d->bfcdTargetName, n) < 0;
                              });
  if (pos != rmdFieldMapperDescriptors.end() && CompareText((*pos)->bfcdTargetName, name) == 0)
    throw EnxRecordMapperDescriptorException(DBIERR_NAMENOTUNIQUE, std::string("Duplicated target field name: %s"),
                                             TVarRecs{name});
  rmdFieldMapperDescriptors.insert(pos, std::move(aDescriptor));
}

std::int32_t TnxRecordMapperDescriptor::FieldMapperIndexOf(const std::string& aTargetName) const {
  auto pos = std::lower_bound(rmdFieldMapperDescriptors.begin(), rmdFieldMapperDescriptors.end(), aTargetName,
                              [](const std::unique_ptr<TnxFieldMapperDescriptor>& d, const std::string& n) {
                                return CompareText(d->bfcdTargetName, n) < 0;
                              });
  if (pos != rmdFieldMapperDescriptors.end() && CompareText((*pos)->bfcdTargetName, aTargetName) == 0)
    return static_cast<std::int32_t>(pos - rmdFieldMapperDescriptors.begin());
  return -1;
}

std::int32_t TnxRecordMapperDescriptor::MustIndexOf(const std::string& aTargetName) const {
  std::int32_t i = FieldMapperIndexOf(aTargetName);
  if (i < 0)
    throw EnxRecordMapperDescriptorException(DBIERR_INVALIDFIELDNAME_TABLEMAPPERDESCRIPTOR, std::string("No mapping for target field %s"),
                                             TVarRecs{aTargetName});
  return i;
}

TnxFieldMapperDescriptor* TnxRecordMapperDescriptor::rmdGetMapper(std::int32_t aInx) const {
  return rmdFieldMapperDescriptors.at(static_cast<std::size_t>(aInx)).get();
}

TnxFieldMapperDescriptor* TnxRecordMapperDescriptor::AddMapping(const std::string& aSourceName,
                                                                const std::string& aTargetName,
                                                                TnxDataLossAction aDataLossAction,
                                                                const TnxClass* aDescriptorClass) {
  auto d = MakeOf<TnxFieldMapperDescriptor>(TnxFieldMapperDescriptor::GetList(),
                                            aDescriptorClass ? aDescriptorClass : &TnxFieldMapperDescriptor::StaticClass(),
                                            "FieldMapperDescriptor");
  d->bfcdSourceName = aSourceName;
  d->bfcdTargetName = aTargetName;
  d->bfcdDataLossAction = aDataLossAction;
  d->bfcdApplyDefault = false;
  TnxFieldMapperDescriptor* result = d.get();
  InsertSorted(std::move(d));
  return result;
}

void TnxRecordMapperDescriptor::DeleteMapping(const std::string& aTargetName) {
  rmdFieldMapperDescriptors.erase(rmdFieldMapperDescriptors.begin() + MustIndexOf(aTargetName));
}

TnxFieldMapperDescriptor* TnxRecordMapperDescriptor::UpdateSourceName(const std::string& aTargetName,
                                                                      const std::string& aNewSourceName) {
  TnxFieldMapperDescriptor* d = rmdGetMapper(MustIndexOf(aTargetName));
  d->bfcdSourceName = aNewSourceName;
  return d;
}

TnxFieldMapperDescriptor* TnxRecordMapperDescriptor::UpdateTargetName(const std::string& aOldTargetName,
                                                                      const std::string& aNewTargetName) {
  std::int32_t i = MustIndexOf(aOldTargetName);
  if (CompareText(aOldTargetName, aNewTargetName) != 0) {
    if (FieldMapperIndexOf(aNewTargetName) >= 0)
      throw EnxRecordMapperDescriptorException(DBIERR_NAMENOTUNIQUE, std::string("Duplicated target field name: %s"),
                                               TVarRecs{aNewTargetName});
    std::unique_ptr<TnxFieldMapperDescriptor> d = std::move(rmdFieldMapperDescriptors[static_cast<std::size_t>(i)]);
    rmdFieldMapperDescriptors.erase(rmdFieldMapperDescriptors.begin() + i);
    d->bfcdTargetName = aNewTargetName;
    TnxFieldMapperDescriptor* result = d.get();
    InsertSorted(std::move(d));
    return result;
  }
  TnxFieldMapperDescriptor* d = rmdGetMapper(i);
  d->bfcdTargetName = aNewTargetName;  // only the letter case changes: the position stays
  return d;
}

void TnxRecordMapperDescriptor::MapAllFieldsByName(TnxFieldsDescriptor* aOldFields, TnxFieldsDescriptor* aNewFields,
                                                   TnxDataLossAction aDataLossAction) {
  if (!aOldFields || !aNewFields) return;
  TStringList oldList, newList;
  aOldFields->GetFields(oldList);
  aNewFields->GetFields(newList);
  WalkInStep(SortedNames(oldList), SortedNames(newList),
             [&](const std::string& o, const std::string& n) { AddMapping(o, n, aDataLossAction); });
}

void TnxRecordMapperDescriptor::MapAllFieldsByPosition(TnxFieldsDescriptor* aOldFields,
                                                       TnxFieldsDescriptor* aNewFields,
                                                       TnxDataLossAction aDataLossAction) {
  if (!aOldFields || !aNewFields) return;
  for (std::int32_t i = 0; i < aOldFields->FieldCount() && i < aNewFields->FieldCount(); ++i)
    AddMapping(aOldFields->FieldDescriptor(i)->Name(), aNewFields->FieldDescriptor(i)->Name(), aDataLossAction);
}

// ---- TnxBaseTableMapperDescriptor ---------------------------------------------------------------

TnxClassRegistry* TnxBaseTableMapperDescriptor::GetList() { return &Families().Tables; }

TnxBaseTableMapperDescriptor::~TnxBaseTableMapperDescriptor() { Clear(); }

std::unique_ptr<TnxBaseTableMapperDescriptor> TnxBaseTableMapperDescriptor::CreateFromReader(TnxReader& aReader) {
  TNestingGuard nesting;
  return CreateFromFamily<TnxBaseTableMapperDescriptor, EnxBaseTableMapperDescriptorException>(
      aReader, GetList(), "TableMapperDescriptor", [](TnxReader&, TnxBaseTableMapperDescriptor&) {});
}

void TnxBaseTableMapperDescriptor::WriteToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  aWriter.WriteIdent(ClassName());
  WriteContents(aWriter, aClientVersion);
}

void TnxBaseTableMapperDescriptor::WriteContents(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteString(btmdName);
  aWriter.WriteString(btmdMapTo);
  aWriter.WriteBoolean(FRecordMapper != nullptr);
  if (FRecordMapper) FRecordMapper->WriteToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(static_cast<std::int32_t>(TableDescriptor.size()));
  for (auto& t : TableDescriptor) t->WriteToWriter(aWriter, aClientVersion);
}

void TnxBaseTableMapperDescriptor::ReadContents(TnxReader& aReader) {
  CheckVersion<EnxBaseTableMapperDescriptorException>(aReader);
  btmdName = aReader.ReadString();
  btmdMapTo = aReader.ReadString();
  FRecordMapper.reset();
  if (aReader.ReadBoolean()) FRecordMapper = TnxBaseRecordMapperDescriptor::CreateFromReader(aReader);
  std::int32_t count = aReader.ReadInteger();
  // Every nested mapper takes bytes of the stream: a count beyond them is damage, not a size.
  if (count < 0 || count > aReader.Available())
    RaiseIncompatible<EnxBaseTableMapperDescriptorException>("table count " + IntToStr(count));
  for (auto it = TableDescriptor.rbegin(); it != TableDescriptor.rend(); ++it) it->reset();
  TableDescriptor.clear();
  for (std::int32_t i = 0; i < count; ++i) {
    auto t = CreateFromReader(aReader);
    t->btmdParent = this;
    TableDescriptor.push_back(std::move(t));
  }
}

std::unique_ptr<TnxBaseTableMapperDescriptor> TnxBaseTableMapperDescriptor::Duplicate() {
  TnxMemoryStream stream;
  {
    TnxWriter w(stream);
    WriteContents(w, nxEngineVersion);
  }
  stream.SetPosition(0);
  auto copy = MakeOf<TnxBaseTableMapperDescriptor>(GetList(), &ClassType(), "TableMapperDescriptor");
  TnxReader r(stream);
  copy->ReadContents(r);
  return copy;
}

TnxBaseTableMapperDescriptor* TnxBaseTableMapperDescriptor::AddTable(const std::string& aName, const TnxClass* aClass) {
  if (GetTableIndexFromName(aName) >= 0)
    throw EnxBaseTableMapperDescriptorException(DBIERR_NAMENOTUNIQUE, std::string("Duplicated table name: %s"),
                                                TVarRecs{aName});
  auto t = MakeOf<TnxBaseTableMapperDescriptor>(
      GetList(), aClass ? aClass : &TnxBaseTableMapperDescriptor::StaticClass(), "TableMapperDescriptor");
  t->btmdParent = this;
  t->btmdName = aName;
  TnxBaseTableMapperDescriptor* result = t.get();
  TableDescriptor.push_back(std::move(t));
  return result;
}

void TnxBaseTableMapperDescriptor::RemoveTable(std::int32_t aInx) {
  if (aInx < 0 || aInx >= TableCount()) return;
  TableDescriptor.erase(TableDescriptor.begin() + aInx);
}

void TnxBaseTableMapperDescriptor::RemoveTable(const std::string& aName) { RemoveTable(GetTableIndexFromName(aName)); }

void TnxBaseTableMapperDescriptor::Clear() {
  FRecordMapper.reset();
  while (!TableDescriptor.empty()) TableDescriptor.pop_back();
}

std::int32_t TnxBaseTableMapperDescriptor::GetTableIndexFromName(const std::string& aName) const {
  for (std::size_t i = 0; i < TableDescriptor.size(); ++i)
    if (CompareText(TableDescriptor[i]->btmdName, aName) == 0) return static_cast<std::int32_t>(i);
  return -1;
}

TnxBaseTableMapperDescriptor* TnxBaseTableMapperDescriptor::GetTableDescriptorFromName(const std::string& aName) const {
  std::int32_t i = GetTableIndexFromName(aName);
  if (i < 0) throw EnxBaseTableMapperDescriptorException(DBIERR_NOSUCHTABLE);
  return TableDescriptor[static_cast<std::size_t>(i)].get();
}

TnxBaseRecordMapperDescriptor* TnxBaseTableMapperDescriptor::AddRecordMapper(const TnxClass* aClass) {
  FRecordMapper.reset();
  FRecordMapper = MakeOf<TnxBaseRecordMapperDescriptor>(
      TnxBaseRecordMapperDescriptor::GetList(), aClass ? aClass : &TnxBaseRecordMapperDescriptor::StaticClass(),
      "RecordMapperDescriptor");
  return FRecordMapper.get();
}

void TnxBaseTableMapperDescriptor::RemoveRecordMapper() { FRecordMapper.reset(); }

// ---- TnxTableMapperDescriptor -------------------------------------------------------------------

void TnxTableMapperDescriptor::WriteContents(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseTableMapperDescriptor::WriteContents(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
}

void TnxTableMapperDescriptor::ReadContents(TnxReader& aReader) {
  TnxBaseTableMapperDescriptor::ReadContents(aReader);
  CheckVersion<EnxTableMapperDescriptorException>(aReader);
}

void TnxTableMapperDescriptor::MapAllTablesAndFieldsByName(TnxBaseTableDescriptor* aOldTable,
                                                           TnxBaseTableDescriptor* aNewTable,
                                                           TnxDataLossAction aDataLossAction) {
  auto* rm = static_cast<TnxRecordMapperDescriptor*>(AddRecordMapper(&TnxRecordMapperDescriptor::StaticClass()));
  rm->MapAllFieldsByName(aOldTable->FieldsDescriptor(), aNewTable->FieldsDescriptor(), aDataLossAction);
  TStringList oldList, newList;
  if (aOldTable->TablesDescriptor()) aOldTable->TablesDescriptor()->GetTables(oldList);
  if (aNewTable->TablesDescriptor()) aNewTable->TablesDescriptor()->GetTables(newList);
  WalkInStep(SortedNames(oldList), SortedNames(newList), [&](const std::string& o, const std::string& n) {
    auto* nested = static_cast<TnxTableMapperDescriptor*>(AddTable(o, &TnxTableMapperDescriptor::StaticClass()));
    nested->MapAllTablesAndFieldsByName(aOldTable->TablesDescriptor()->GetTableDescriptorFromName(o),
                                        aNewTable->TablesDescriptor()->GetTableDescriptorFromName(n),
                                        aDataLossAction);
  });
}

}  // namespace korvi
