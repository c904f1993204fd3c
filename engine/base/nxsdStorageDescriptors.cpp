#include "engine/base/nxsdStorageDescriptors.h"

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdDictionaryDetail.h"
#include "engine/base/nxsdDictionaryItem.h"
#include "engine/base/nxsdFileDescriptors.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

using namespace dictionary_detail;

// ==== Storage descriptors ==========================================================================

void TnxBaseBlockHeapDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteString(bbhdBlockHeapEngine);
}

void TnxBaseBlockHeapDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatible<EnxBaseBlockHeapDescriptorException>();
  bbhdBlockHeapEngine = aReader.ReadString();
}

bool TnxBaseBlockHeapDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxBaseBlockHeapDescriptor*>(aItem);
  return TnxDictionaryItem::IsEqual(aItem) && o && NamesEqual(bbhdBlockHeapEngine, o->bbhdBlockHeapEngine);
}

TnxBaseHeapDescriptor::~TnxBaseHeapDescriptor() { bhdBlockHeapDescriptor.reset(); }

TnxBaseBlockHeapDescriptor* TnxBaseHeapDescriptor::AddBlockHeapDescriptor(const TnxItemClass* aClass) {
  CheckReadOnly();
  bhdBlockHeapDescriptor.reset();
  const TnxItemClass& cls = ClassOr(aClass, TnxBaseBlockHeapDescriptor::ItemClass());
  CheckClassKind<TnxBaseBlockHeapDescriptor>(cls);
  TnxItemArgs a;
  a.Parent = this;
  bhdBlockHeapDescriptor = MakeItem<TnxBaseBlockHeapDescriptor>(cls, a);
  return bhdBlockHeapDescriptor.get();
}

void TnxBaseHeapDescriptor::RemoveBlockHeapDescriptor() {
  CheckReadOnly();
  bhdBlockHeapDescriptor.reset();
}

void TnxBaseHeapDescriptor::CheckValid(bool aForBuild) {
  TnxDictionaryItem::CheckValid(aForBuild);
  if (!bhdBlockHeapDescriptor) AddBlockHeapDescriptor(nullptr);
  bhdBlockHeapDescriptor->CheckValid(aForBuild);
}

bool TnxBaseHeapDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxBaseHeapDescriptor*>(aItem);
  return TnxDictionaryItem::IsEqual(aItem) && o && NamesEqual(bhdHeapEngine, o->bhdHeapEngine) &&
         nxDescriptorsEqual(bhdBlockHeapDescriptor.get(), o->bhdBlockHeapDescriptor.get());
}

void TnxBaseHeapDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{aClientVersion < nxClientVersion20000 ? 1 : 2});
  aWriter.WriteString(bhdHeapEngine);
  WriteOptional(aWriter, bhdBlockHeapDescriptor.get(), aClientVersion);
}

void TnxBaseHeapDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  if (v < 1 || v > 2) RaiseIncompatible<EnxBaseHeapDescriptorException>();
  bhdHeapEngine = aReader.ReadString();
  if (aReader.ReadBoolean()) {
    const TnxItemClass* c = ReadItemClass<EnxBaseHeapDescriptorException, TnxBaseBlockHeapDescriptor>(
        aReader, TnxBaseBlockHeapDescriptor::GetList(), "BlockHeapDescriptor");
    AddBlockHeapDescriptor(c)->LoadFromReader(aReader);
  } else if (v == 1) {
    AddBlockHeapDescriptor(nullptr);
  }
}

void TnxBaseRecordCompressionDescriptor::SetRecordCompressionEngine(const std::string& aValue) {
  CheckReadOnly();
  brcdRecordCompressionEngine = aValue;
}

void TnxBaseRecordCompressionDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteString(brcdRecordCompressionEngine);
}

void TnxBaseRecordCompressionDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatible<EnxBaseRecordCompressionDescriptorException>();
  brcdRecordCompressionEngine = aReader.ReadString();
}

bool TnxBaseRecordCompressionDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxBaseRecordCompressionDescriptor*>(aItem);
  return TnxDictionaryItem::IsEqual(aItem) && o && NamesEqual(brcdRecordCompressionEngine, o->brcdRecordCompressionEngine);
}

TnxFileBoundDescriptor::TnxFileBoundDescriptor(TnxDictionaryItem* aParent, const std::string& aHeaderSection)
    : TnxDictionaryItem(aParent), FHeaderSection(aHeaderSection) {
  RegisterFileChangeNotify();
}

TnxFileBoundDescriptor::~TnxFileBoundDescriptor() { UnregisterFileChangeNotify(); }

void TnxFileBoundDescriptor::SetFileNumber(std::int32_t aValue) {
  CheckReadOnly();
  if (auto* files = Related<TnxFilesDescriptor>())
    if (aValue < 0 || aValue >= files->FileCount()) RaiseFamily(9999, Format("Invalid file number: %d", aValue));
  FFileNumber = aValue;
}

void TnxFileBoundDescriptor::FileChanged(bool aBefore, std::int32_t aOld, std::int32_t aNew) {
  if (aBefore) {
    if (aOld == FFileNumber && aNew < 0)
      RaiseFamily(15502, Format("Cannot remove file %d because it is still referenced by %s", FFileNumber, EngineWord()));
    return;
  }
  FFileNumber = nxFollowNumber(FFileNumber, aOld, aNew);
}

void TnxFileBoundDescriptor::CheckValid(bool aForBuild) {
  TnxDictionaryItem::CheckValid(aForBuild);
  if (auto* files = Related<TnxFilesDescriptor>())
    if (FFileNumber < 0 || FFileNumber >= files->FileCount())
      RaiseFamily(9999, Format("Invalid file number: %d", FFileNumber));
}

void TnxBaseRecordDescriptor::RaiseFamily(TnxErrorCode aCode, const std::string& aMsg) const {
  throw EnxBaseRecordDescriptorException(aCode, aMsg);
}

void TnxBaseRecordDescriptor::SetRecordEngine(const std::string& aValue) {
  CheckReadOnly();
  brdRecordEngine = aValue;
}

bool TnxBaseRecordDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxBaseRecordDescriptor*>(aItem);
  return TnxDictionaryItem::IsEqual(aItem) && o && NamesEqual(brdRecordEngine, o->brdRecordEngine) &&
         FFileNumber == o->FFileNumber;
}

void TnxBaseRecordDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  std::int32_t v = aClientVersion < nxClientVersion20000 ? 1 : 2;
  aWriter.WriteInteger(v);
  aWriter.WriteString(brdRecordEngine);
  if (v == 2) aWriter.WriteInteger(FFileNumber);
}

void TnxBaseRecordDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  if (v < 1 || v > 2) RaiseIncompatible<EnxBaseRecordDescriptorException>();
  brdRecordEngine = aReader.ReadString();
  if (v == 2) FFileNumber = aReader.ReadInteger();
}

TnxHeapRecordDescriptor::~TnxHeapRecordDescriptor() {
  hrdRecordCompressionDescriptor.reset();
  hrdHeapDescriptor.reset();
}

TnxBaseHeapDescriptor* TnxHeapRecordDescriptor::AddHeapDescriptor(const TnxItemClass* aClass) {
  CheckReadOnly();
  hrdHeapDescriptor.reset();
  const TnxItemClass& cls = ClassOr(aClass, TnxBaseHeapDescriptor::ItemClass());
  CheckClassKind<TnxBaseHeapDescriptor>(cls);
  TnxItemArgs a;
  a.Parent = this;
  hrdHeapDescriptor = MakeItem<TnxBaseHeapDescriptor>(cls, a);
  return hrdHeapDescriptor.get();
}

void TnxHeapRecordDescriptor::RemoveHeapDescriptor() {
  CheckReadOnly();
  hrdHeapDescriptor.reset();
}

TnxBaseRecordCompressionDescriptor* TnxHeapRecordDescriptor::AddRecordCompressionDescriptor(const TnxItemClass* aClass) {
  CheckReadOnly();
  hrdRecordCompressionDescriptor.reset();
  const TnxItemClass& cls = ClassOr(aClass, TnxBaseRecordCompressionDescriptor::ItemClass());
  CheckClassKind<TnxBaseRecordCompressionDescriptor>(cls);
  TnxItemArgs a;
  a.Parent = this;
  hrdRecordCompressionDescriptor = MakeItem<TnxBaseRecordCompressionDescriptor>(cls, a);
  return hrdRecordCompressionDescriptor.get();
}

void TnxHeapRecordDescriptor::RemoveRecordCompressionDescriptor() {
  CheckReadOnly();
  hrdRecordCompressionDescriptor.reset();
}

void TnxHeapRecordDescriptor::CheckValid(bool aForBuild) {
  TnxBaseRecordDescriptor::CheckValid(aForBuild);
  if (!hrdHeapDescriptor) AddHeapDescriptor(nullptr);
  hrdHeapDescriptor->CheckValid(aForBuild);
  if (hrdRecordCompressionDescriptor) hrdRecordCompressionDescriptor->CheckValid(aForBuild);
}

bool TnxHeapRecordDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxHeapRecordDescriptor*>(aItem);
  return TnxBaseRecordDescriptor::IsEqual(aItem) && o &&
         nxDescriptorsEqual(hrdHeapDescriptor.get(), o->hrdHeapDescriptor.get()) &&
         nxDescriptorsEqual(hrdRecordCompressionDescriptor.get(), o->hrdRecordCompressionDescriptor.get());
}

void TnxHeapRecordDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseRecordDescriptor::SaveToWriter(aWriter, aClientVersion);
  std::int32_t v = aClientVersion < nxClientVersion20000 ? 1 : 3;
  aWriter.WriteInteger(v);
  WriteOptional(aWriter, hrdHeapDescriptor.get(), aClientVersion);
  if (v == 3) WriteOptional(aWriter, hrdRecordCompressionDescriptor.get(), aClientVersion);
}

void TnxHeapRecordDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseRecordDescriptor::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  if (v < 1 || v > 3) RaiseIncompatible<EnxBaseHeapDescriptorException>();
  if (aReader.ReadBoolean()) {
    const TnxItemClass* c = ReadItemClass<EnxHeapRecordDescriptorException, TnxBaseHeapDescriptor>(
        aReader, TnxBaseHeapDescriptor::GetList(), "HeapDescriptor");
    AddHeapDescriptor(c)->LoadFromReader(aReader);
  } else if (v == 1) {
    AddHeapDescriptor(nullptr);
  }
  if (v >= 3 && aReader.ReadBoolean()) {
    const TnxItemClass* c = ReadItemClass<EnxHeapRecordDescriptorException, TnxBaseRecordCompressionDescriptor>(
        aReader, TnxBaseRecordCompressionDescriptor::GetList(), "RecordCompressionDescriptor");
    AddRecordCompressionDescriptor(c)->LoadFromReader(aReader);
  }
}

void TnxBaseBlobDescriptor::RaiseFamily(TnxErrorCode aCode, const std::string& aMsg) const {
  throw EnxBaseBlobDescriptorException(aCode, aMsg);
}

void TnxBaseBlobDescriptor::SetBlobEngine(const std::string& aValue) {
  CheckReadOnly();
  bbdBlobEngine = aValue;
}

bool TnxBaseBlobDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxBaseBlobDescriptor*>(aItem);
  return TnxDictionaryItem::IsEqual(aItem) && o && NamesEqual(bbdBlobEngine, o->bbdBlobEngine) &&
         FFileNumber == o->FFileNumber;
}

void TnxBaseBlobDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  std::int32_t v = aClientVersion < nxClientVersion20000 ? 1 : 2;
  aWriter.WriteInteger(v);
  aWriter.WriteString(bbdBlobEngine);
  if (v == 2) aWriter.WriteInteger(FFileNumber);
}

void TnxBaseBlobDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  if (v < 1 || v > 2) RaiseIncompatible<EnxBaseBlobDescriptorException>();
  bbdBlobEngine = aReader.ReadString();
  if (v == 2) FFileNumber = aReader.ReadInteger();
}

TnxHeapBlobDescriptor::~TnxHeapBlobDescriptor() { hbdHeapDescriptor.reset(); }

TnxBaseHeapDescriptor* TnxHeapBlobDescriptor::AddHeapDescriptor(const TnxItemClass* aClass) {
  CheckReadOnly();
  hbdHeapDescriptor.reset();
  const TnxItemClass& cls = ClassOr(aClass, TnxBaseHeapDescriptor::ItemClass());
  CheckClassKind<TnxBaseHeapDescriptor>(cls);
  TnxItemArgs a;
  a.Parent = this;
  hbdHeapDescriptor = MakeItem<TnxBaseHeapDescriptor>(cls, a);
  return hbdHeapDescriptor.get();
}

void TnxHeapBlobDescriptor::RemoveHeapDescriptor() {
  CheckReadOnly();
  hbdHeapDescriptor.reset();
}

void TnxHeapBlobDescriptor::CheckValid(bool aForBuild) {
  TnxBaseBlobDescriptor::CheckValid(aForBuild);
  if (!hbdHeapDescriptor) AddHeapDescriptor(nullptr);
  hbdHeapDescriptor->CheckValid(aForBuild);
}

bool TnxHeapBlobDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxHeapBlobDescriptor*>(aItem);
  return TnxBaseBlobDescriptor::IsEqual(aItem) && o && nxDescriptorsEqual(hbdHeapDescriptor.get(), o->hbdHeapDescriptor.get());
}

void TnxHeapBlobDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseBlobDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{aClientVersion < nxClientVersion20000 ? 1 : 2});
  WriteOptional(aWriter, hbdHeapDescriptor.get(), aClientVersion);
}

void TnxHeapBlobDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseBlobDescriptor::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  if (v < 1 || v > 2) RaiseIncompatible<EnxBaseHeapDescriptorException>();
  if (aReader.ReadBoolean()) {
    const TnxItemClass* c = ReadItemClass<EnxHeapBlobDescriptorException, TnxBaseHeapDescriptor>(
        aReader, TnxBaseHeapDescriptor::GetList(), "HeapDescriptor");
    AddHeapDescriptor(c)->LoadFromReader(aReader);
  } else if (v == 1) {
    AddHeapDescriptor(nullptr);
  }
}

void TnxBaseAutoIncDescriptor::RaiseFamily(TnxErrorCode aCode, const std::string& aMsg) const {
  throw EnxBaseAutoIncDescriptorException(aCode, aMsg);
}

void TnxBaseAutoIncDescriptor::SetAutoIncEngine(const std::string& aValue) {
  CheckReadOnly();
  baidAutoIncEngine = aValue;
}

bool TnxBaseAutoIncDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxBaseAutoIncDescriptor*>(aItem);
  return TnxDictionaryItem::IsEqual(aItem) && o && NamesEqual(baidAutoIncEngine, o->baidAutoIncEngine) &&
         FFileNumber == o->FFileNumber;
}

void TnxBaseAutoIncDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteString(baidAutoIncEngine);
  aWriter.WriteInteger(FFileNumber);
}

void TnxBaseAutoIncDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatible<EnxBaseAutoIncDescriptorException>();
  baidAutoIncEngine = aReader.ReadString();
  FFileNumber = aReader.ReadInteger();
}

void TnxAdvAutoIncDescriptor::SetInitialValue(std::uint32_t aValue) {
  CheckReadOnly();
  aaidInitialValue = aValue;
}

void TnxAdvAutoIncDescriptor::SetStep(std::uint32_t aValue) {
  CheckReadOnly();
  // The step range starts at 1: a step of 0 would hand out the same value again and again.
  if (aValue == 0) throw EnxAdvAutoIncDescriptorException(9985, "The auto-increment step must be at least 1");
  aaidStep = aValue;
}

bool TnxAdvAutoIncDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxAdvAutoIncDescriptor*>(aItem);
  return TnxBaseAutoIncDescriptor::IsEqual(aItem) && o && aaidInitialValue == o->aaidInitialValue &&
         aaidStep == o->aaidStep;
}

void TnxAdvAutoIncDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxBaseAutoIncDescriptor::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{2});
  aWriter.WriteInteger(static_cast<std::int64_t>(aaidInitialValue));
  aWriter.WriteInteger(static_cast<std::int64_t>(aaidStep));
}

void TnxAdvAutoIncDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxBaseAutoIncDescriptor::LoadFromReader(aReader);
  std::int32_t v = aReader.ReadInteger();
  if (v < 1 || v > 2) RaiseIncompatible<EnxAdvAutoIncDescriptorException>();
  std::uint32_t first = static_cast<std::uint32_t>(aReader.ReadInt64());
  std::uint32_t step = static_cast<std::uint32_t>(aReader.ReadInt64());
  if (step == 0) RaiseIncompatible<EnxAdvAutoIncDescriptorException>();
  aaidStep = step;
  // Version 1 kept the value before the first one.
  aaidInitialValue = v == 1 ? first + step : first;
}

void TnxBaseStreamDescriptor::SetStreamEngine(const std::string& aValue) {
  CheckReadOnly();
  bsdStreamEngine = aValue;
}

bool TnxBaseStreamDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  auto* o = dynamic_cast<TnxBaseStreamDescriptor*>(aItem);
  return TnxDictionaryItem::IsEqual(aItem) && o && NamesEqual(bsdStreamEngine, o->bsdStreamEngine);
}

void TnxBaseStreamDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteString(bsdStreamEngine);
}

void TnxBaseStreamDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatible<EnxBaseStreamDescriptorException>();
  bsdStreamEngine = aReader.ReadString();
}

}  // namespace korvi
