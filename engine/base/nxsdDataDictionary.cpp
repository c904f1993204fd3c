#include "engine/base/nxsdDataDictionary.h"

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxsdCustomDescriptors.h"
#include "engine/base/nxsdDictionaryDetail.h"
#include "engine/base/nxsdDictionaryItem.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdFileDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/base/nxsdTableDescriptors.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

using namespace dictionary_detail;

// ==== The data dictionary ===========================================================================

TnxDataDictionary::TnxDataDictionary() : TnxBaseTableDescriptor(TnxRootTag{}) {
  ddFilesDescriptor = std::make_unique<TnxFilesDescriptor>(this);
  btdClear(false);
}

TnxDataDictionary::~TnxDataDictionary() {
  ddReadOnly = false;
  try {
    btdClear(true);
  } catch (...) {
  }
  TnxBaseTableDescriptor::btdClear(true);
  ddStreamDescriptor.reset();
  ddFilesDescriptor.reset();
}

void TnxDataDictionary::SetHeaderSignature(const std::string& aValue) {
  CheckReadOnly();
  if (aValue.size() != 4) throw EnxDataDictionaryException(DBIERR_INVALIDPARAM, "A header signature has 4 bytes");
  FHeaderSignature = aValue;
}

TnxBaseStreamDescriptor* TnxDataDictionary::AddStreamDescriptor(const TnxItemClass* aClass) {
  CheckReadOnly();
  ddStreamDescriptor.reset();
  ddStreamDescriptor = MakeTableChild<TnxBaseStreamDescriptor>(aClass, TnxBaseStreamDescriptor::ItemClass(), this, "Stream");
  return ddStreamDescriptor.get();
}

void TnxDataDictionary::RemoveStreamDescriptor() {
  CheckReadOnly();
  ddStreamDescriptor.reset();
}

void TnxDataDictionary::MakeReadOnly() {
  ddReadOnly = true;
  ActivateCache();
}

void TnxDataDictionary::CheckReadOnly() {
  if (ddReadOnly) throw EnxDataDictionaryException(DBIERR_NX_DICTIONARYREADONLY);
}

bool TnxDataDictionary::NeedsPack() { return TnxBaseTableDescriptor::NeedsPack() || ddVersion < 2; }

std::int32_t TnxDataDictionary::GetFileFromExt(const std::string& aExt) const {
  return ddFilesDescriptor ? ddFilesDescriptor->GetFileFromExt(aExt) : -1;
}

bool TnxDataDictionary::FindRelatedDescriptorOfType(const TnxClass& aType, TnxDictionaryItem*& aDescriptor,
                                                    TnxDictionaryItem* aFrom) {
  if (aType.InheritsFrom(TnxFilesDescriptor::StaticClass())) {
    aDescriptor = ddFilesDescriptor.get();
    return true;
  }
  if (aType.InheritsFrom(TnxBaseStreamDescriptor::StaticClass())) {
    aDescriptor = ddStreamDescriptor.get();
    return true;
  }
  return TnxBaseTableDescriptor::FindRelatedDescriptorOfType(aType, aDescriptor, aFrom);
}

void TnxDataDictionary::btdClear(bool aLeaveEmpty) {
  ddUseByteOrderForWideString = nxDefaultUseByteOrderForWideString();
  ddReadOnly = false;
  ddBaseName.clear();
  TnxBaseTableDescriptor::btdClear(aLeaveEmpty);
  DeactivateCache();
  if (ddFilesDescriptor) ddFilesDescriptor->Clear(false);
  ddVersion = 3;
  ddStreamDescriptor.reset();
  FHeaderSignature = "NX!2";
  FEncryptionEngine.clear();
  if (aLeaveEmpty) return;
  AddStreamDescriptor(nullptr);
  AddRecordDescriptor(nullptr);
  ddFilesDescriptor->AddFile("", nxbs4k, "Data/DataDict File");
  EnsureIndicesDescriptor()->AddIndex("Sequential Access Index", 0, idNone, "Sequential Access Index",
                                      &TnxRefKeyDescriptor::ItemClass());
}

void TnxDataDictionary::AssignOnlyFields(TnxBaseTableDescriptor* aSource) {
  TnxBaseTableDescriptor::AssignOnlyFields(aSource);
  RemoveIndicesDescriptor();
}

void TnxDataDictionary::Assign(TnxDictionaryItem* aSource) {
  CheckReadOnly();
  auto* src = dynamic_cast<TnxDataDictionary*>(aSource);
  if (!src) {
    TnxBaseTableDescriptor::Assign(aSource);
    return;
  }
  TnxMemoryStream ms;
  src->WriteToStream(ms, nxEngineVersion);
  ms.Seek(0, soBeginning);
  ReadFromStream(ms, src->BaseName());
}

bool TnxDataDictionary::IsEqual(TnxDictionaryItem* aItem) {
  if (!TnxBaseTableDescriptor::IsEqual(aItem)) return false;
  auto* o = dynamic_cast<TnxDataDictionary*>(aItem);
  return o && NamesEqual(FEncryptionEngine, o->FEncryptionEngine) &&
         nxDescriptorsEqual(ddStreamDescriptor.get(), o->ddStreamDescriptor.get()) &&
         nxDescriptorsEqual(ddFilesDescriptor.get(), o->ddFilesDescriptor.get());
}

void TnxDataDictionary::CheckValid(bool aForBuild) {
  if (aForBuild) {
    if (ddVersion == 1) {
      CheckReadOnly();
      ddVersion = 2;
      tdFieldsDescriptor->UpdateLogRecLenAlign();
    }
    if (ddVersion == 2) {
      CheckReadOnly();
      ddVersion = 3;
    }
    if (nxDisable30900LocaleFixes()) {
      if (ddVersion == 4) {
        CheckReadOnly();
        ddVersion = 3;
        ddUseByteOrderForWideString = false;
      }
    } else if (ddVersion == 3) {
      CheckReadOnly();
      ddVersion = 4;
      ddUseByteOrderForWideString = true;
    }
    if (FHeaderSignature == "NX!1") {
      CheckReadOnly();
      FHeaderSignature = "NX!2";
    }
  }
  if (!ddStreamDescriptor) throw EnxDataDictionaryException(10004, "A stream descriptor is required");
  ddStreamDescriptor->CheckValid(aForBuild);
  ddFilesDescriptor->CheckValid(aForBuild);
  TnxBaseTableDescriptor::CheckValid(aForBuild);
}

void TnxDataDictionary::WriteToStream(TStream& aStream, std::uint32_t aClientVersion) {
  TnxWriter w(aStream);
  WriteToWriter(w, aClientVersion);
}

void TnxDataDictionary::WriteToWriter(TnxWriter& aWriter, std::uint32_t aClientVersion) {
  std::int32_t v = ddVersion;
  if (aClientVersion < nxClientVersion20000 && v > 2) v = 2;
  if (aClientVersion < nxClientVersion30900 && v > 3) v = 3;
  aWriter.WriteIdent("Talvoka");
  aWriter.WriteInteger(v);
  aWriter.Write(FHeaderSignature.data(), 4);
  aWriter.WriteString(FEncryptionEngine);
  if (v >= 3) {
    if (v == 4) aWriter.WriteBoolean(ddUseByteOrderForWideString);
    aWriter.WriteIdent("StreamDescriptor");
    WriteOptional(aWriter, ddStreamDescriptor.get(), aClientVersion);
    aWriter.WriteIdent("FilesDescriptor");
    WriteOptional(aWriter, ddFilesDescriptor.get(), aClientVersion);
    TnxBaseTableDescriptor::SaveToWriter(aWriter, aClientVersion);
    aWriter.WriteIdent("CurrentID");
    aWriter.WriteInteger(diRootCurrentID);
  } else {
    WriteLegacy(aWriter, aClientVersion, v);
  }
  aWriter.WriteIdent("Talvoka");
}

void TnxDataDictionary::WriteLegacy(TnxWriter& aWriter, std::uint32_t aClientVersion, std::int32_t aVersion) {
  aWriter.WriteString(ddStreamDescriptor ? ddStreamDescriptor->StreamEngine() : std::string("nx1xDefault"));
  aWriter.WriteString(tdAutoIncDescriptor ? tdAutoIncDescriptor->AutoIncEngine() : std::string("nx1xDefault"));
  aWriter.WriteString(tdIndicesDescriptor ? tdIndicesDescriptor->IndicesEngine() : std::string("nx1xDefault"));
  if (ldiLocaleDescriptor) throw EnxDataDictionaryException(DBIERR_NX_INCOMPATIBLESTREAM, "Higher dictionary version required");
  aWriter.WriteIdent("RecordDescriptor");
  WriteOptional(aWriter, tdRecordDescriptor.get(), aClientVersion);
  aWriter.WriteIdent("BlobDescriptor");
  WriteOptional(aWriter, tdBlobDescriptor.get(), aClientVersion);
  aWriter.WriteIdent("FileDescriptor");
  aWriter.WriteInteger(ddFilesDescriptor->FileCount());
  for (std::int32_t i = 0; i < ddFilesDescriptor->FileCount(); ++i) {
    TnxFileDescriptor* f = ddFilesDescriptor->FileDescriptor(i);
    aWriter.WriteString(f->ClassName());
    aWriter.WriteString(f->Extension());
    std::int32_t role = i == 0 ? 0 : (tdBlobDescriptor && tdBlobDescriptor->FileNumber() == i ? 2 : 1);
    aWriter.WriteInteger(role);
    f->SaveToWriter(aWriter, aClientVersion);
  }
  aWriter.WriteIdent("FieldDescriptor");
  aWriter.WriteInteger(tdFieldsDescriptor->FieldCount());
  for (std::int32_t i = 0; i < tdFieldsDescriptor->FieldCount(); ++i) {
    TnxFieldDescriptor* f = tdFieldsDescriptor->FieldDescriptor(i);
    if (f->FieldType() == nxtGuid || f->FieldType() == nxtBCD || f->FieldType() == nxtFmtBCD)
      throw EnxDataDictionaryException(DBIERR_NX_INCOMPATIBLESTREAM, "Higher dictionary version required");
    aWriter.WriteString(f->ClassName());
    aWriter.WriteString(f->Name());
    aWriter.WriteString(f->Desc());
    aWriter.WriteString(nxFieldTypeEnumName(f->FieldType()));
    aWriter.WriteInteger(f->Units());
    aWriter.WriteInteger(f->DecPl());
    aWriter.WriteBoolean(f->Required());
    f->SaveToWriter(aWriter, aClientVersion);
  }
  aWriter.WriteIdent("IndexDescriptor");
  if (tdIndicesDescriptor) {
    aWriter.WriteInteger(tdIndicesDescriptor->IndexCount());
    for (std::int32_t i = 0; i < tdIndicesDescriptor->IndexCount(); ++i) {
      TnxIndexDescriptor* idx = tdIndicesDescriptor->IndexDescriptor(i);
      aWriter.WriteString(idx->ClassName());
      aWriter.WriteString(idx->KeyDescriptor()->ClassName());
      aWriter.WriteString(idx->Name());
      aWriter.WriteInteger(idx->FileNumber());
      idx->SaveToWriter(aWriter, aClientVersion);
    }
    aWriter.WriteInteger(tdIndicesDescriptor->DefaultIndex());
  } else {
    aWriter.WriteInteger(std::int32_t{0});
    aWriter.WriteInteger(std::int32_t{-1});
  }
  aWriter.WriteInteger(tdFieldsDescriptor->fsdLogRecLen);
  if (aVersion == 2) aWriter.WriteInteger(tdFieldsDescriptor->fsdLogRecLenAlign);
  aWriter.WriteIdent("CustomDescriptor");
  aWriter.WriteInteger(tdCustomDescsDescriptor->CustomCount());
  for (std::int32_t i = 0; i < tdCustomDescsDescriptor->CustomCount(); ++i) {
    TnxBaseCustomDescriptor* c = tdCustomDescsDescriptor->CustomDescriptor(i);
    aWriter.WriteString(c->ClassName());
    aWriter.WriteString(c->Name());
    c->SaveToWriter(aWriter, aClientVersion);
  }
}

void TnxDataDictionary::ReadFromStream(TStream& aStream, const std::string& aBaseName) {
  try {
    btdClear(true);
    ddBaseName = aBaseName;
    {
      TnxReader r(aStream);
      ReadFromReader(r);
    }
    CheckValid(false);
  } catch (...) {
    // A partly read dictionary never survives: the default one takes its place.
    btdClear(false);
    throw;
  }
}

namespace {
void ExpectDictIdent(TnxReader& aReader, const char* aIdent) {
  if (aReader.NextValue() != vaIdent || aReader.ReadIdent() != aIdent) RaiseIncompatible<EnxDataDictionaryException>();
}
}  // namespace

void TnxDataDictionary::ReadFromReader(TnxReader& aReader) {
  CheckReadOnly();
  ExpectDictIdent(aReader, "Talvoka");
  std::int32_t v = aReader.ReadInteger();
  if (v < 1 || v > 4) RaiseIncompatible<EnxDataDictionaryException>();
  ddVersion = v;
  char sig[4];
  aReader.Read(sig, 4);
  FHeaderSignature.assign(sig, 4);
  FEncryptionEngine = aReader.ReadString();
  ddStreamDescriptor.reset();
  ddUseByteOrderForWideString = false;
  if (v >= 3) {
    if (v == 4) ddUseByteOrderForWideString = aReader.ReadBoolean();
    ExpectDictIdent(aReader, "StreamDescriptor");
    if (aReader.ReadBoolean()) {
      const TnxItemClass* c = ReadItemClass<EnxDataDictionaryException, TnxBaseStreamDescriptor>(
          aReader, TnxBaseStreamDescriptor::GetList(), "StreamDescriptor");
      AddStreamDescriptor(c)->LoadFromReader(aReader);
    }
    ExpectDictIdent(aReader, "FilesDescriptor");
    if (!aReader.ReadBoolean()) RaiseIncompatible<EnxDataDictionaryException>();
    std::string name = aReader.ReadString();
    const TnxItemClass* c = nxFindItemClass(TnxFilesDescriptor::GetList(), name);
    if (!c) RaiseClassNotSupported<EnxDataDictionaryException>("FilesDescriptor", name);
    if (c->Info != &ddFilesDescriptor->ClassType()) RaiseIncompatible<EnxDataDictionaryException>();
    ddFilesDescriptor->LoadFromReader(aReader);
    TnxBaseTableDescriptor::LoadFromReader(aReader);
    ExpectDictIdent(aReader, "CurrentID");
    diRootCurrentID = aReader.ReadInteger();
  } else {
    ReadLegacy(aReader);
  }
  ExpectDictIdent(aReader, "Talvoka");
}

void TnxDataDictionary::ReadLegacy(TnxReader& aReader) {
  AddStreamDescriptor(nullptr)->SetStreamEngine(aReader.ReadString());
  AddAutoIncDescriptor(&TnxBaseAutoIncDescriptor::ItemClass())->SetAutoIncEngine(aReader.ReadString());
  AddIndicesDescriptor(nullptr)->SetIndicesEngine(aReader.ReadString());

  ExpectDictIdent(aReader, "RecordDescriptor");
  if (aReader.ReadBoolean()) {
    const TnxItemClass* c = ReadItemClass<EnxDataDictionaryException, TnxBaseRecordDescriptor>(
        aReader, TnxBaseRecordDescriptor::GetList(), "RecordDescriptor");
    AddRecordDescriptor(c)->LoadFromReader(aReader);
  } else {
    AddRecordDescriptor(&TnxBaseRecordDescriptor::ItemClass());
  }
  ExpectDictIdent(aReader, "BlobDescriptor");
  if (aReader.ReadBoolean()) {
    const TnxItemClass* c = ReadItemClass<EnxDataDictionaryException, TnxBaseBlobDescriptor>(
        aReader, TnxBaseBlobDescriptor::GetList(), "BlobDescriptor");
    AddBlobDescriptor(c)->LoadFromReader(aReader);
  } else {
    AddBlobDescriptor(&TnxHeapBlobDescriptor::ItemClass());
  }

  ExpectDictIdent(aReader, "FileDescriptor");
  std::int32_t files = CheckedCount<EnxDataDictionaryException>(aReader, aReader.ReadInteger());
  for (std::int32_t i = 0; i < files; ++i) {
    const TnxItemClass* c = ReadItemClass<EnxDataDictionaryException, TnxFileDescriptor>(
        aReader, TnxFileDescriptor::GetList(), "FileDescriptor");
    std::string ext = aReader.ReadString();
    std::uint8_t role = static_cast<std::uint8_t>(aReader.ReadInteger() & 0xFF);
    if (role == 0) {
      if (i != 0) RaiseIncompatible<EnxDataDictionaryException>();
      ext.clear();
    } else if (role == 2 && tdBlobDescriptor) {
      std::int32_t present = tdBlobDescriptor->FileNumber();
      if (present != 0 && present != i) throw EnxDataDictionaryException(10004, "A BLOB file has already been defined");
      tdBlobDescriptor->FFileNumber = i;
    }
    TnxItemArgs a;
    a.Parent = ddFilesDescriptor.get();
    a.Name = ext;
    auto f = MakeItem<TnxFileDescriptor>(*c, a);
    f->fdNumber = i;
    ddFilesDescriptor->FFiles.push_back(std::move(f));
    ddFilesDescriptor->FFiles.back()->LoadFromReader(aReader);
  }

  ExpectDictIdent(aReader, "FieldDescriptor");
  std::int32_t fields = CheckedCount<EnxDataDictionaryException>(aReader, aReader.ReadInteger());
  for (std::int32_t i = 0; i < fields; ++i) {
    auto f = ReadFieldHead(aReader, tdFieldsDescriptor.get(), "FieldDescriptor", true);
    f->fdNumber = i;
    tdFieldsDescriptor->FFields.push_back(std::move(f));
    tdFieldsDescriptor->FFields.back()->LoadFromReader(aReader);
  }

  ExpectDictIdent(aReader, "IndexDescriptor");
  std::int32_t indices = CheckedCount<EnxDataDictionaryException>(aReader, aReader.ReadInteger());
  for (std::int32_t i = 0; i < indices; ++i) {
    auto idx = ReadIndexHead<EnxDataDictionaryException>(aReader, tdIndicesDescriptor.get());
    idx->idNumber = i;
    tdIndicesDescriptor->FIndices.push_back(std::move(idx));
    tdIndicesDescriptor->FIndices.back()->LoadFromReader(aReader);
  }
  tdIndicesDescriptor->SetDefaultIndex(aReader.ReadInteger());
  if (indices == 0) RemoveIndicesDescriptor();

  tdFieldsDescriptor->fsdLogRecLen = aReader.ReadInteger();
  tdFieldsDescriptor->fsdLogRecLenAlign = ddVersion == 1 ? tdFieldsDescriptor->fsdLogRecLen : aReader.ReadInteger();

  ExpectDictIdent(aReader, "CustomDescriptor");
  std::int32_t customs = CheckedCount<EnxDataDictionaryException>(aReader, aReader.ReadInteger());
  for (std::int32_t i = 0; i < customs; ++i) {
    const TnxItemClass* c = ReadItemClass<EnxDataDictionaryException, TnxBaseCustomDescriptor>(
        aReader, TnxBaseCustomDescriptor::GetList(), "CustomDescriptor");
    TnxItemArgs a;
    a.Parent = tdCustomDescsDescriptor.get();
    a.Name = aReader.ReadString();
    tdCustomDescsDescriptor->FItems.push_back(MakeItem<TnxBaseCustomDescriptor>(*c, a));
    tdCustomDescsDescriptor->FItems.back()->LoadFromReader(aReader);
  }
}

}  // namespace korvi
