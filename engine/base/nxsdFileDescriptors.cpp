#include "engine/base/nxsdFileDescriptors.h"

#include <algorithm>

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdDictionaryDetail.h"
#include "engine/base/nxsdDictionaryItem.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

using namespace dictionary_detail;

// ==== Files ========================================================================================

TnxFileDescriptor::TnxFileDescriptor(TnxDictionaryItem* aParent, const std::string& aExtension)
    : TnxDictionaryItem(aParent), fdExtension(aExtension) {}

void TnxFileDescriptor::SetBlockSize(TnxBlockSize aValue) {
  if (aValue == fdBlockSize) return;
  CheckReadOnly();
  fdBlockSize = aValue;
}

void TnxFileDescriptor::SetBlockSizeBytes(std::uint32_t aValue) {
  switch (aValue) {
    case 4096: SetBlockSize(nxbs4k); break;
    case 8192: SetBlockSize(nxbs8k); break;
    case 16384: SetBlockSize(nxbs16k); break;
    case 32768: SetBlockSize(nxbs32k); break;
    case 65536: SetBlockSize(nxbs64k); break;
    default:
      throw EnxFileDescriptorException(10004, Format("%d is not a valid BlockSize", aValue));
  }
}

std::uint32_t TnxFileDescriptor::UsableBlockSize() {
  TnxDataDictionary* dd = Dictionary();
  if (!dd)
    throw EnxDictionaryItemException(8712, Format("No Parent of type %s could be found", "TnxDataDictionary"));
  return dd->UsableBlockSize(fdBlockSize);
}

void TnxFileDescriptor::CheckValid(bool aForBuild) {
  TnxDictionaryItem::CheckValid(aForBuild);
  if (fdNumber != 0) {
    CheckIdent<EnxFileDescriptorException>(fdExtension, 10042, false, true);
  } else if (!fdExtension.empty()) {
    throw EnxFileDescriptorException(10042);
  }
}

bool TnxFileDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxDictionaryItem::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxFileDescriptor*>(aItem);
  return o && fdExtension == o->fdExtension && fdDesc == o->fdDesc && fdBlockSize == o->fdBlockSize &&
         fdInitialSize == o->fdInitialSize && fdGrowSize == o->fdGrowSize;
}

void TnxFileDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteString(fdDesc);
  aWriter.WriteInteger(static_cast<std::int64_t>(BlockSizeBytes()));
  aWriter.WriteInteger(fdInitialSize);
  aWriter.WriteInteger(fdGrowSize);
}

void TnxFileDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatible<EnxFileDescriptorException>();
  fdDesc = aReader.ReadString();
  std::int64_t bytes = aReader.ReadInt64();
  if (bytes < 0 || bytes > UINT32_MAX) throw EnxFileDescriptorException(10004, Format("%d is not a valid BlockSize", bytes));
  SetBlockSizeBytes(static_cast<std::uint32_t>(bytes));
  fdInitialSize = aReader.ReadInteger();
  fdGrowSize = aReader.ReadInteger();
}

TnxFilesDescriptor::TnxFilesDescriptor(TnxDictionaryItem* aParent) : TnxDictionaryItem(aParent) {}

TnxFilesDescriptor::~TnxFilesDescriptor() {
  try {
    Clear(false);
  } catch (...) {
  }
  FFiles.clear();
  fidFileChangeNotifies.Detach(this);
}

void TnxFilesDescriptor::CheckExtension(const std::string& aExtension, bool aFirst) const {
  bool bad = aFirst ? !aExtension.empty() : nxCheckIdentifier(aExtension, 10042, false, true) != 0;
  if (bad) throw EnxFilesDescriptorException(10042, "Invalid file extension: \"" + aExtension + "\"");
}

void TnxFilesDescriptor::Renumber(std::size_t aFrom) {
  for (std::size_t i = aFrom; i < FFiles.size(); ++i) FFiles[i]->fdNumber = static_cast<std::int32_t>(i);
}

TnxFileDescriptor* TnxFilesDescriptor::AddFile(const std::string& aExtension, TnxBlockSize aBlockSize,
                                               const std::string& aDesc, const TnxItemClass* aClass) {
  CheckReadOnly();
  CheckExtension(aExtension, FFiles.empty());
  if (GetFileFromExt(aExtension) >= 0)
    throw EnxFilesDescriptorException(10009, "Duplicated file extension: \"" + aExtension + "\"");
  const TnxItemClass& cls = ClassOr(aClass, TnxFileDescriptor::ItemClass());
  CheckClassKind<TnxFileDescriptor>(cls);
  TnxItemArgs a;
  a.Parent = this;
  a.Name = aExtension;
  auto f = MakeItem<TnxFileDescriptor>(cls, a);
  f->fdDesc = aDesc;
  f->fdBlockSize = aBlockSize;
  f->fdNumber = FileCount();
  FFiles.push_back(std::move(f));
  return FFiles.back().get();
}

TnxFileDescriptor* TnxFilesDescriptor::InsertFileAt(std::int32_t aInx, const std::string& aExtension,
                                                    TnxBlockSize aBlockSize, const std::string& aDesc,
                                                    const TnxItemClass* aClass) {
  CheckReadOnly();
  if (aInx < 0 || aInx > FileCount()) throw EnxFilesDescriptorException(9999, Format("Index out of bounds: %d", aInx));
  fidFileChangeNotification(true, -1, aInx);
  TnxFileDescriptor* f = AddFile(aExtension, aBlockSize, aDesc, aClass);
  if (f->fdNumber == aInx) return f;
  std::unique_ptr<TnxFileDescriptor> moved = std::move(FFiles.back());
  FFiles.pop_back();
  FFiles.insert(FFiles.begin() + aInx, std::move(moved));
  Renumber(static_cast<std::size_t>(aInx));
  fidFileChangeNotification(false, -1, aInx);
  return f;
}

void TnxFilesDescriptor::MoveFile(std::int32_t aFrom, std::int32_t aTo) {
  CheckReadOnly();
  if (aFrom < 1 || aFrom >= FileCount()) throw EnxFilesDescriptorException(9999, Format("Index out of bounds: %d", aFrom));
  if (aTo < 1 || aTo >= FileCount()) throw EnxFilesDescriptorException(9999, Format("Index out of bounds: %d", aTo));
  if (aFrom == aTo) return;
  fidFileChangeNotification(true, aFrom, aTo);
  std::unique_ptr<TnxFileDescriptor> f = std::move(FFiles[static_cast<std::size_t>(aFrom)]);
  FFiles.erase(FFiles.begin() + aFrom);
  FFiles.insert(FFiles.begin() + aTo, std::move(f));
  Renumber(static_cast<std::size_t>(std::min(aFrom, aTo)));
  fidFileChangeNotification(false, aFrom, aTo);
}

void TnxFilesDescriptor::RemoveFile(std::int32_t aInx) {
  CheckReadOnly();
  if (aInx == 0) throw EnxFilesDescriptorException(15502, "Cannot remove the base file descriptor");
  if (aInx < 0 || aInx >= FileCount()) return;
  fidFileChangeNotification(true, aInx, -1);
  std::unique_ptr<TnxFileDescriptor> f = std::move(FFiles[static_cast<std::size_t>(aInx)]);
  FFiles.erase(FFiles.begin() + aInx);
  fidFileChangeNotification(false, aInx, -1);
  Renumber(static_cast<std::size_t>(aInx));
}

void TnxFilesDescriptor::RenameFile(std::int32_t aInx, const std::string& aNewExtension) {
  CheckReadOnly();
  if (aInx < 1 || aInx >= FileCount()) throw EnxFilesDescriptorException(9999, Format("Index out of bounds: %d", aInx));
  CheckExtension(aNewExtension, false);
  TnxFileDescriptor* f = FFiles[static_cast<std::size_t>(aInx)].get();
  if (!NamesEqual(f->fdExtension, aNewExtension) && GetFileFromExt(aNewExtension) >= 0)
    throw EnxFilesDescriptorException(10009, "Duplicated file extension: \"" + aNewExtension + "\"");
  f->fdExtension = aNewExtension;
}

void TnxFilesDescriptor::RenameFile(const std::string& aOldExtension, const std::string& aNewExtension) {
  RenameFile(GetFileFromExt(aOldExtension), aNewExtension);
}

std::int32_t TnxFilesDescriptor::GetFileFromExt(const std::string& aFileExt) const {
  for (std::size_t i = 0; i < FFiles.size(); ++i)
    if (NamesEqual(FFiles[i]->fdExtension, aFileExt)) return static_cast<std::int32_t>(i);
  return -1;
}

void TnxFilesDescriptor::Clear(bool aNotify) {
  CheckReadOnly();
  std::int32_t n = FileCount();
  if (aNotify)
    for (std::int32_t i = n - 1; i >= 0; --i) fidFileChangeNotification(true, i, -1);
  while (!FFiles.empty()) FFiles.pop_back();
  if (aNotify)
    for (std::int32_t i = n - 1; i >= 0; --i) fidFileChangeNotification(false, i, -1);
}

void TnxFilesDescriptor::fidFileChangeNotification(bool aBefore, std::int32_t aOld, std::int32_t aNew) {
  std::vector<TnxDictionaryItem*> items = fidFileChangeNotifies.Items();
  for (TnxDictionaryItem* i : items) i->FileChanged(aBefore, aOld, aNew);
}

void TnxFilesDescriptor::CheckValid(bool aForBuild) {
  TnxDictionaryItem::CheckValid(aForBuild);
  if (FileCount() <= 0) throw EnxFilesDescriptorException(10003, "FilesDescriptor requires a minimum of one file");
  for (std::size_t i = 0; i < FFiles.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j)
      if (NamesEqual(FFiles[j]->fdExtension, FFiles[i]->fdExtension))
        throw EnxFilesDescriptorException(10009, "Duplicated file extension: \"" + FFiles[i]->fdExtension + "\"");
    FFiles[i]->fdNumber = static_cast<std::int32_t>(i);
    FFiles[i]->CheckValid(aForBuild);
  }
}

bool TnxFilesDescriptor::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxDictionaryItem::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxFilesDescriptor*>(aItem);
  if (!o || o->FileCount() != FileCount()) return false;
  for (std::size_t i = 0; i < FFiles.size(); ++i)
    if (!FFiles[i]->IsEqual(o->FFiles[i].get())) return false;
  return true;
}

void TnxFilesDescriptor::SaveToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  TnxDictionaryItem::SaveToWriter(aWriter, aClientVersion);
  if (aClientVersion < nxClientVersion20000) RaiseServerVersion<EnxFilesDescriptorException>();
  aWriter.WriteInteger(std::int32_t{1});
  aWriter.WriteInteger(FileCount());
  for (auto& f : FFiles) {
    aWriter.WriteString(f->ClassName());
    aWriter.WriteString(f->fdExtension);
    f->SaveToWriter(aWriter, aClientVersion);
  }
}

void TnxFilesDescriptor::LoadFromReader(TnxReader& aReader) {
  TnxDictionaryItem::LoadFromReader(aReader);
  if (aReader.ReadInteger() != 1) RaiseIncompatible<EnxFilesDescriptorException>();
  Clear(false);
  std::int32_t n = CheckedCount<EnxFilesDescriptorException>(aReader, aReader.ReadInteger());
  for (std::int32_t i = 0; i < n; ++i) {
    const TnxItemClass* c =
        ReadItemClass<EnxFilesDescriptorException, TnxFileDescriptor>(aReader, TnxFileDescriptor::GetList(), "FileDescriptor");
    std::string ext = aReader.ReadString();
    if (i == 0) ext.clear();
    TnxItemArgs a;
    a.Parent = this;
    a.Name = ext;
    auto f = MakeItem<TnxFileDescriptor>(*c, a);
    f->fdNumber = i;
    FFiles.push_back(std::move(f));
    FFiles.back()->LoadFromReader(aReader);
  }
}

}  // namespace korvi
