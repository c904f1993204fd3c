#include "documents/S_DocumentSite.h"
#include "documents/R_DocRow.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <random>

#include "base/R_Common.h"
#include "base/R_Log.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "documents/R_DocRoutines.h"
#include "documents/R_DocFiles.h"
#include "documents/S_DocumentLink.h"
#include "rtl/Format.h"
#include "ui/T_CollisionDlg.h"

namespace korvi {

const TVersion DocumentSiteVersion = TVersion(0x0300);

const TjivFields DocumentSiteFields = MakeJivFields({
    TjivField::Make("DocId", "Order", jivInt32, 0, fmData, "Číslo dokumentu"),
    TjivField::Make("Topic", "", jivInt32, 0, fmData, "Téma"),
    TjivField::Make("SourceName", "Link", jivAnsiString, 64, fmData, "Jméno souboru"),
    TjivField::Make("DocType", "", jivByte, 0, fmData, "Typ dokumentu"),
    TjivField::Make("Caption", "Name", jivAnsiString, 100, fmData, "Popis"),
    TjivField::Make("AcquisitionDate", "ConversionDate", jivDateTime, 0, fmData, "Datum zpracování"),
    TjivField::Make("Size", "", jivInt64, 0, fmData, "Velikost [B]"),
    TjivField::Make("Crc", "", jivWord32, 0, fmData, "CRC"),
    TjivField::Make("Comment", "", jivAnsiText, 0, fmData, "Poznámka"),
    TjivField::Make("CreationTime", "", jivDateTime, 0, fmData, "Datum založení"),
    TjivField::Make("CreationUser", "", jivWord32, 0, fmData, "Založil"),
    TjivField::Make("UpdateTime", "", jivDateTime, 0, fmData, "Datum aktualizace"),
    TjivField::Make("UpdateUser", "", jivWord32, 0, fmData, "Aktualizoval"),
    TjivField::Make("FullName", "", jivAnsiString, 0, fmCalculated, "Plné jméno"),
    TjivField::Make("ObjectCount", "", jivWord32, 0, fmCalculated, "Připojené objekty"),
    TjivField::Make("Select", "", jivBoolean, 0, fmCalculated, "Výběr"),
    TjivField::Make("Picture", "", jivPicture, 0, fmCalculated, "Obrázek"),
});

const TjivIndices DocumentSiteIndices = MakeJivIndices({
    TjivIndex::Make("DocId", "DocId", "Číslo", true, true, false, false),
    TjivIndex::Make("Crc", "Crc", "Kontrolní součet", false, false, false, false),
    TjivIndex::Make("SourceName", "Topic;SourceName", "Jméno souboru", false, false, false, false),
    TjivIndex::Make("Caption", "Caption;DocId", "Popis", false, true, false, false),
    TjivIndex::Make("Type", "DocType;DocId", "Typ dokumentu", false, true, false, false),
    TjivIndex::Make("Date", "AcquisitionDate;DocId", "Zpracování dokumentu", false, true, false, true),
    TjivIndex::Make("TopicCaption", "Topic;Caption;DocId", "Popis", false, true, false, false),
    TjivIndex::Make("TopicType", "Topic;DocType;DocId", "Typ dokumentu", false, true, false, false),
    TjivIndex::Make("TopicDate", "Topic;AcquisitionDate;DocId", "Zpracování dokumentu", false, true, false, true),
});

const TjivFields DocumentPartFields = MakeJivFields({
    TjivField::Make("DocId", "Order", jivInt32, 0, fmData, "Dokument"),
    TjivField::Make("Part", "", jivInt32, 0, fmData, "Část"),
    TjivField::Make("Compress", "", jivBoolean, 0, fmData, "Komprimováno"),
    TjivField::Make("Crc", "", jivWord32, 0, fmData, "CRC"),
    TjivField::Make("Data", "", jivBlob, 0, fmData, "Data"),
});

const TjivIndices DocumentPartIndices =
    MakeJivIndices({TjivIndex::Make("DocId", "DocId;Part", "Pořadí", true, true, false, false)});

const TjivFields DocumentTopicFields = MakeJivFields({
    TjivField::Make("Code", "", jivInt32, 0, fmData, "Číslo"),
    TjivField::Make("Text", "", jivAnsiString, 255, fmData, "Název"),
});

const TjivIndices DocumentTopicIndices = MakeJivIndices({
    TjivIndex::Make("Code", "Code", "Kód", true, true, false, false),
    TjivIndex::Make("Text", "Text", "Text", false, true, false, false),
});

using namespace docrow;

TjivTableInfo docrow::DocumentTableInfo(TjivFileType Type, std::int32_t RecordSize) {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = Type;
  info.Version = DocumentSiteVersion;
  if (Ref<IAsc> asc = TablesASC()) {
    info.Owner = asc->AppOwner();
    info.AppName = asc->AppName();
  }
  info.RecordSize = RecordSize;
  return info;
}

namespace {

// The archive's object kind of documents.
constexpr std::uint8_t DocumentArchiveKind = 143;


void HeadToRow(const TDocumentSiteRec& R, TRow& Row) {
  Row.Set("DocId", IntValue(R.DocId));
  Row.Set("Topic", IntValue(R.Topic));
  Row.Set("SourceName", TjivValue(R.SourceName));
  Row.Set("DocType", IntValue(R.DocType));
  Row.Set("Caption", TjivValue(R.Caption));
  Row.Set("AcquisitionDate", TjivValue::FromDate(R.AcquisitionDate));
  Row.Set("Size", IntValue(R.Size));
  Row.Set("Crc", IntValue(R.Crc));
  Row.Set("Comment", TjivValue(R.Comment));
  Row.Set("CreationTime", TjivValue::FromDate(R.History.CreationTime));
  Row.Set("CreationUser", IntValue(R.History.CreationUser));
  Row.Set("UpdateTime", TjivValue::FromDate(R.History.UpdateTime));
  Row.Set("UpdateUser", IntValue(R.History.UpdateUser));
}

// A head from the values of any record of the heads' fields (a table's row or a query's).
template <class TGet>
TDocumentSiteRec HeadFromValues(TGet&& Get) {
  TDocumentSiteRec r;
  r.DocId = static_cast<std::int32_t>(AsInt(Get("DocId")));
  r.Topic = static_cast<std::int32_t>(AsInt(Get("Topic")));
  r.SourceName = AsText(Get("SourceName"));
  const std::int64_t type = AsInt(Get("DocType"));
  r.DocType = type >= 0 && type < DocumentTypeCount ? static_cast<TDocumentType>(type) : dtUnknown;
  r.Caption = AsText(Get("Caption"));
  r.AcquisitionDate = AsDate(Get("AcquisitionDate"));
  r.Size = AsInt(Get("Size"));
  r.Crc = static_cast<std::uint32_t>(AsInt(Get("Crc")));
  r.Comment = AsText(Get("Comment"));
  r.History.CreationTime = AsDate(Get("CreationTime"));
  r.History.CreationUser = static_cast<std::uint32_t>(AsInt(Get("CreationUser")));
  r.History.UpdateTime = AsDate(Get("UpdateTime"));
  r.History.UpdateUser = static_cast<std::uint32_t>(AsInt(Get("UpdateUser")));
  return r;
}

TDocumentSiteRec HeadFromRow(TRow& Row) {
  return HeadFromValues([&](const char* Field) { return Row.Get(Field); });
}

void PartToRow(const TDocumentPartRec& P, TRow& Row) {
  Row.Set("DocId", IntValue(P.DocId));
  Row.Set("Part", IntValue(P.Part));
  Row.Set("Compress", TjivValue(P.Compress));
  Row.Set("Crc", IntValue(P.Crc));
  Row.Set("Data", TjivValue(BytesStream(P.Data)));
}

template <class TGet>
TDocumentPartRec PartFromValues(TGet&& Get, bool WithData) {
  TDocumentPartRec p;
  p.DocId = static_cast<std::int32_t>(AsInt(Get("DocId")));
  p.Part = static_cast<std::int32_t>(AsInt(Get("Part")));
  const TjivValue c = Get("Compress");
  p.Compress = !c.IsNull() && !c.IsEmpty() && c.AsBoolean();
  p.Crc = static_cast<std::uint32_t>(AsInt(Get("Crc")));
  if (WithData) p.Data = StreamBytes(Get("Data"));
  return p;
}

TDocumentPartRec PartFromRow(TRow& Row, bool WithData) {
  return PartFromValues([&](const char* Field) { return Row.Get(Field); }, WithData);
}


// Reads up to Max bytes of Data into Out; the count read.
std::size_t ReadChunk(TStream& Data, std::string& Out, std::size_t Max) {
  Out.resize(Max);
  std::size_t got = 0;
  while (got < Max) {
    const std::int64_t n = Data.Read(Out.data() + got, static_cast<std::int64_t>(Max - got));
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  Out.resize(got);
  return got;
}

}  // namespace

// --- opening ---

namespace {
std::mutex ConvertOptionsLock;
TDocumentConvertOptions& ConvertOptionsSlot() {
  static TDocumentConvertOptions options;
  return options;
}
}  // namespace

void SetDocumentConvertOptions(const TDocumentConvertOptions& Options) {
  std::lock_guard<std::mutex> guard(ConvertOptionsLock);
  ConvertOptionsSlot() = Options;
}

TDocumentConvertOptions DocumentConvertOptions() {
  std::lock_guard<std::mutex> guard(ConvertOptionsLock);
  return ConvertOptionsSlot();
}

Ref<TDocumentSiteFile> TDocumentSiteFile::Open(const std::string& SessionName, const std::string& DatabaseName,
                                               const std::string& TableName, const std::string& Password,
                                               bool CanCreate, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return nullptr;
  Error = EmptyJivError;
  if (TableName.empty()) return nullptr;
  TjivTableOpenOptions opt{ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices};
  if (CanCreate) opt.Include(ooCanCreate);
  // A store of the application database is restructured only where the server lets this
  // client change it (its own proxy); a local store always.
  bool restructure = true;
  if (Ref<IAsc> asc = TablesASC())
    if (SameText(SessionName, "applic") && asc->GetDbProxy(altGrf) != DatabaseName) restructure = false;
  if (restructure) opt.Include(ooCanRestructure);
  // The three tables share one handle of the database, so that the statements and record
  // changes of one replacement fall into one transaction.
  const Ref<IjivSession> session = jiv->SessionOpen(SessionName);
  const Ref<IjivDatabase> db = session ? session->DatabaseOpen(DatabaseName) : nullptr;
  if (!db) {
    Error = session ? session->LastError() : jiv->LastError();
    return nullptr;
  }
  auto open = [&](const std::string& Name, const TjivFields& F, const TjivIndices& I, TjivFileType Type,
                  std::int32_t Size) {
    Ref<IjivTable> t = db->TableOpen(Name, Password, F, I, DocumentTableInfo(Type, Size), opt, nullptr, nullptr);
    if (!t) Error = db->LastError();
    return t;
  };
  // A conversion killed while renaming its tables is finished before anything is opened.
  if (restructure) FinishDocumentStoreV27Renames(SessionName, DatabaseName, TableName);
  Ref<TDocumentSiteFile> f = MakeRef<TDocumentSiteFile>();
  f->FDb = db;
  f->FSessionName = SessionName;
  f->FDatabaseName = DatabaseName;
  f->FTableName = TableName;
  f->FPassword = Password;
  f->FTable = open(TableName, DocumentSiteFields, DocumentSiteIndices, ftDocumentSite, 65);
  // A heads table of an older version (2.7) is converted where the store may be restructured,
  // then opened again.
  if (!f->FTable && restructure &&
      (Error.Number == jivTblTestVersionProgramFailed || Error.Number == jivTblTestVersionDataFailed)) {
    std::string message;
    TDocumentConvertOptions options = DocumentConvertOptions();
    if (!ConvertDocumentStoreV27(SessionName, DatabaseName, TableName, Password, message, options)) {
      if (!message.empty())
        WriteLogFmt(mtErr, "Restrukturalizace dokumentace %s/%s: %s", DatabaseName, TableName, message);
      Error = TJivError::Make(jivTblTestVersionDataFailed, 0, message);
      return nullptr;
    }
    f->FTable = open(TableName, DocumentSiteFields, DocumentSiteIndices, ftDocumentSite, 65);
  }
  if (!f->FTable) return nullptr;
  if (!(f->FPartTable = open(SuffixedTableName(TableName, "P"), DocumentPartFields, DocumentPartIndices, ftDocumentPart, 17)))
    return nullptr;
  if (!(f->FTopicTable = open(SuffixedTableName(TableName, "T"), DocumentTopicFields, DocumentTopicIndices, ftDocumentTopic, 8)))
    return nullptr;
  // Attached, not opened: a store whose links were never made opens all the same, and the link
  // table's own opening (with creation, conversion) stays with its owners.
  f->FDocLinkFile = TDocumentLinkFile::Attach(SessionName, DatabaseName, TableName, Password);
  return f;
}

TDocumentSiteFile::~TDocumentSiteFile() = default;

bool TDocumentSiteFile::TableDelete(const std::string& SessionName, const std::string& DatabaseName,
                                    const std::string& TableName) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return false;
  return DeleteSuffixedTables(*jiv, SessionName, DatabaseName, TableName, {"", "P", "T"});
}

void TDocumentSiteFile::Close() {
  for (Ref<IjivTable>* t : {&FTable, &FPartTable, &FTopicTable})
    if (*t) (*t)->Close();
  // The attached link table lets its table go too (it would hold T + "X" open against a deletion
  // or a rename); it opens it again if it is used.
  if (FDocLinkFile) FDocLinkFile->Close();
  FDb = nullptr;
}

TReadResult TDocumentSiteFile::Fail(const char* Operation, const std::string& Why, TMsgType Level) {
  FLastErrorStr = Why;
  WriteLog(Level, std::string("TDocumentSiteFile.") + Operation + ": " + Why);
  return lrError;
}

// --- the change archive ---

void TDocumentSiteFile::Archive(const Ref<IjivTable>& Table, std::int32_t DocId, const void* OldRec,
                                const void* NewRec) {
  if (!FArchived) return;
  if (Ref<IArchiveMgr> a = TablesArchive())
    a->MemoryDb(Table, DocId ? TGrfIdt::Make(DocumentArchiveKind, 0, 0, DocId) : TGrfIdt{}, OldRec, NewRec);
}

void TDocumentSiteFile::ArchiveHead(const TDocumentSiteRec* OldRec, const TDocumentSiteRec* NewRec) {
  if (!FArchived || !TablesArchive()) return;
  TRow o(FTable), n(FTable);
  if (OldRec) HeadToRow(*OldRec, o);
  if (NewRec) HeadToRow(*NewRec, n);
  Archive(FTable, (NewRec ? NewRec : OldRec)->DocId, OldRec ? o.Rec() : nullptr, NewRec ? n.Rec() : nullptr);
}

void TDocumentSiteFile::ArchivePart(const TDocumentPartRec* OldRec, const TDocumentPartRec* NewRec) {
  if (!FArchived || !TablesArchive()) return;
  TRow o(FPartTable), n(FPartTable);
  if (OldRec) PartToRow(*OldRec, o);
  if (NewRec) PartToRow(*NewRec, n);
  Archive(FPartTable, (NewRec ? NewRec : OldRec)->DocId, OldRec ? o.Rec() : nullptr, NewRec ? n.Rec() : nullptr);
}

void TDocumentSiteFile::ArchiveMark() {
  if (!FArchived) return;
  if (Ref<IArchiveMgr> a = TablesArchive()) a->MemoryMark();
}

void TDocumentSiteFile::ArchiveBack() {
  if (!FArchived) return;
  if (Ref<IArchiveMgr> a = TablesArchive()) a->MemoryBackToMark();
}

// --- heads and parts ---

bool TDocumentSiteFile::ReadHead(std::int32_t DocId, TDocumentSiteRec& Rec) {
  std::string why;
  if (ReadHeadStrict(DocId, Rec, why)) return true;
  Fail("ReadHead", why, mtWrn);
  return false;
}

bool TDocumentSiteFile::ReadHeadStrict(std::int32_t DocId, TDocumentSiteRec& Rec, std::string& Why) {
  if (!FTable) {
    Why = "úložiště není otevřeno";
    return false;
  }
  TRow row(FTable);
  FTable->ActivatePrimaryIndex();
  if (!FTable->RecordFindF({IntValue(DocId)}, row.Rec(), true)) {
    Why = Format("Nenalezena hlavička dokumentu %d", DocId);
    return false;
  }
  Rec = HeadFromRow(row);
  return true;
}

bool TDocumentSiteFile::Exists(std::int32_t DocId) {
  if (!FTable) return false;
  TRow row(FTable);
  FTable->ActivatePrimaryIndex();
  return FTable->RecordFindF({IntValue(DocId)}, row.Rec(), false);
}

std::int32_t TDocumentSiteFile::Count() { return FTable ? FTable->GetRecordCount() : 0; }

bool TDocumentSiteFile::AddHead(const TDocumentSiteRec& Rec) {
  TRow row(FTable);
  HeadToRow(Rec, row);
  TDocStoreJournalledWrite write(FDb);
  if (!write.End(FTable->RecordAdd(row.Rec()))) {
    FLastErrorStr = WriteError(FTable);
    return false;
  }
  Archive(FTable, Rec.DocId, nullptr, row.Rec());
  return true;
}

bool TDocumentSiteFile::ModifyHead(const TDocumentSiteRec& Rec) {
  TRow old(FTable);
  FTable->ActivatePrimaryIndex();
  if (!FTable->RecordFindF({IntValue(Rec.DocId)}, old.Rec(), true)) return false;
  TRow row(FTable);
  HeadToRow(Rec, row);
  TDocStoreJournalledWrite write(FDb);
  if (!write.End(FTable->RecordModify(row.Rec(), true))) {
    FLastErrorStr = WriteError(FTable);
    return false;
  }
  Archive(FTable, Rec.DocId, old.Rec(), row.Rec());
  return true;
}

bool TDocumentSiteFile::AddPart(const TDocumentPartRec& Part) {
  TRow row(FPartTable);
  PartToRow(Part, row);
  TDocStoreJournalledWrite write(FDb);
  if (!write.End(FPartTable->RecordAdd(row.Rec()))) {
    FLastErrorStr = Format("záznam nelze přidat (%s)", WriteError(FPartTable));
    return false;
  }
  return true;
}

bool TDocumentSiteFile::ReadPartLocal(std::int32_t DocId, std::int32_t PartNo, TDocumentPartRec& Part) {
  TRow row(FPartTable);
  FPartTable->ActivatePrimaryIndex();
  if (!FPartTable->RecordFindF({IntValue(DocId), IntValue(PartNo)}, row.Rec(), true)) return false;
  Part = PartFromRow(row, true);
  return true;
}

bool TDocumentSiteFile::ReadStoredPartLocal(std::int32_t DocId, std::int32_t PartNo, TStoredPart& Part) {
  TRow row(FPartTable);
  FPartTable->ActivatePrimaryIndex();
  if (!FPartTable->RecordFindF({IntValue(DocId), IntValue(PartNo)}, row.Rec(), true)) return false;
  Part.Head = PartFromRow(row, false);
  // The value's stream outlives the row's buffer, which lets it go: its bytes are read where they lie.
  const TjivValue data = row.Get("Data");
  Part.Own.clear();
  Part.Bytes = StreamView(data, Part.Own);
  Part.Blob = data.IsStream() ? data.Stream() : nullptr;
  return true;
}

bool TDocumentSiteFile::ReadPart(std::int32_t DocId, std::int32_t PartNo, TDocumentPartRec& Part) {
  FPartError = Format("Chyba pří čtení dílu dokumentu %d", DocId);
  if (ReadPartLocal(DocId, PartNo, Part)) return true;
  return FetchPart(DocId, PartNo) && ReadPartLocal(DocId, PartNo, Part);
}

bool TDocumentSiteFile::ReadStoredPart(std::int32_t DocId, std::int32_t PartNo, TStoredPart& Part) {
  FPartError = Format("Chyba pří čtení dílu dokumentu %d", DocId);
  if (ReadStoredPartLocal(DocId, PartNo, Part)) return true;
  return FetchPart(DocId, PartNo) && ReadStoredPartLocal(DocId, PartNo, Part);
}

bool TDocumentSiteFile::FetchPart(std::int32_t DocId, std::int32_t PartNo) {
  if (!SyncDownloadDocPart) return false;
  // A synchronised copy may hold heads without content: the server puts the part into the local
  // table. The asking is bounded, so a server that never answers cannot hold the reader forever.
  bool fetched = false;
  for (int attempt = 0; attempt < SyncMaxAttempts && !fetched; ++attempt) {
    std::uint8_t status = 0;
    std::string msg;
    fetched = SyncDownloadDocPart(FDatabaseName, SuffixedTableName(FTableName, "P"), DocId, PartNo, status, msg);
    if (fetched) break;
    if (status == 1 || status == 2) {
      FPartError = "Synchronizace: " + msg;
      return false;
    }
    if (status == 4) {
      // The server is busy: wait, polling, and let the user interrupt.
      for (int waited = 0; waited < SyncBusyWaitMs; waited += 100) {
        bool abort = false;
        if (SyncWaitProc) SyncWaitProc(abort);
        if (abort) {
          FPartError = "Čekání na server přerušeno uživatelem";
          return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(100, SyncBusyWaitMs - waited)));
      }
    }
  }
  if (!fetched) {
    FPartError = Format("Synchronizace: server nedodal díl %d dokumentu %d", PartNo, DocId);
    return false;
  }
  return true;
}

bool TDocumentSiteFile::DeletePart(std::int32_t DocId, std::int32_t Part) {
  TRow row(FPartTable);
  FPartTable->ActivatePrimaryIndex();
  if (!FPartTable->RecordFindF({IntValue(DocId), IntValue(Part)}, row.Rec(), false)) return false;
  TDocStoreJournalledWrite write(FDb);
  return write.End(FPartTable->RecordDelete());
}

void TDocumentSiteFile::ClearDoc(std::int32_t DocId) {
  if (!FTable || !FPartTable) return;
  // Record by record on the store's handle, so that the head and the parts go in one journalled
  // transaction (a statement of the query engine would commit on its own).
  TDocStoreJournalledWrite write(FDb);
  if (!write.End(DeleteDocRows(DocId))) WriteLogFmt(mtWrn, "TDocumentSiteFile.ClearDoc: %s", WriteError(FPartTable));
}

bool TDocumentSiteFile::DeleteDocRows(std::int32_t DocId) {
  // Leftover parts may have gaps, so every part of the number's key range goes.
  std::vector<std::int32_t> parts;
  FPartTable->ActivatePrimaryIndex();
  FPartTable->RangeApplyF({IntValue(DocId)}, {IntValue(DocId)});
  TJivFile::ReadRecords(pmNone, "", FPartTable, "", false, rdForward, [&](void* Buf) {
    parts.push_back(static_cast<std::int32_t>(AsInt(FPartTable->GetTrueValue(Buf, "Part"))));
  });
  FPartTable->RangeClear();
  FPartTable->ActivatePrimaryIndex();
  {
    TRow row(FTable);
    FTable->ActivatePrimaryIndex();
    if (FTable->RecordFindF({IntValue(DocId)}, row.Rec(), false) && !FTable->RecordDelete()) return false;
  }
  for (const std::int32_t p : parts) {
    TRow row(FPartTable);
    if (FPartTable->RecordFindF({IntValue(DocId), IntValue(p)}, row.Rec(), false) && !FPartTable->RecordDelete())
      return false;
  }
  return true;
}

bool TDocumentSiteFile::SwapInParts(std::int32_t DocId, std::int32_t Temp, std::int32_t Parts,
                                    const TDocumentSiteRec& Head, std::string& Why) {
  // The old document goes and the new one takes its number in one transaction: a process killed
  // on the way leaves the old document or the new one, never a head without its parts.
  const Ref<IjivDatabase>& db = FDb;
  const bool own = db && !db->TransactionInProgress() && db->TransactionStart(false);
  auto fail = [&](const std::string& Text) {
    if (own) db->TransactionRollback();
    ClearDoc(Temp);
    Why = Text;
    return false;
  };
  // Record by record on the shared handle: a statement of the query engine would commit on its
  // own, outside the transaction.
  if (!DeleteDocRows(DocId)) return fail(Format("chyba SQL při přesouvání částí dokumentu %s", Head.SourceName));
  for (std::int32_t i = 0; i < Parts; ++i) {
    TRow row(FPartTable);
    FPartTable->ActivatePrimaryIndex();
    if (!FPartTable->RecordFindF({IntValue(Temp), IntValue(i)}, row.Rec(), true))
      return fail(Format("chyba SQL při přesouvání částí dokumentu %s", Head.SourceName));
    row.Set("DocId", IntValue(DocId));
    if (!FPartTable->RecordModify(row.Rec(), true))
      return fail(Format("chyba SQL při přesouvání částí dokumentu %s", Head.SourceName));
  }
  {
    TRow row(FTable);
    HeadToRow(Head, row);
    row.Set("DocId", IntValue(DocId));
    if (!FTable->RecordAdd(row.Rec())) return fail(Format("chyba při zápisu hlavičky dokumentu %s", Head.SourceName));
  }
  if (own && !db->TransactionCommit()) {
    ClearDoc(Temp);
    Why = Format("chyba při zápisu hlavičky dokumentu %s", Head.SourceName);
    return false;
  }
  return true;
}

std::string TDocumentSiteFile::WriteError(const Ref<IjivTable>& Table) const {
  std::string why = Table ? Table->LastErrorStr() : std::string();
  if (why.empty() && FDb) why = FDb->LastErrorStr();
  return why;
}

// --- content ---

bool TDocumentSiteFile::WriteParts(std::int32_t DocId, std::int32_t ArchiveAs, TDocumentType Type, TStream& Data,
                                   std::int64_t Size, std::uint32_t& Crc, const TDocumentProgressProc& Progress,
                                   int StepBase, int Steps, bool& Aborted, std::string& Why,
                                   const std::string& InsertError) {
  Crc = 0;
  Aborted = false;
  const std::int32_t parts = DocumentPartCount(Size);
  const bool compress = DocumentTypeCompressed(Type);
  // Read into in place part after part: a part stored as it is lends the chunk its bytes and
  // gives them back, so the next part neither allocates nor clears 512 KiB before it is read.
  std::string chunk;
  // The parts commit through the journal a few at a time: a commit's syncs cost more than its
  // bytes, and a group of a few parts keeps the transaction's blocks small. A failure or an
  // interruption rolls back the open group; the caller removes the groups committed before.
  std::optional<TDocStoreJournalledWrite> group;
  for (std::int32_t i = 0; i < parts; ++i) {
    if (!group) group.emplace(FDb);
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(DocumentPartSize, Size - i * DocumentPartSize));
    if (ReadChunk(Data, chunk, want) != want) {
      Why = "obsah dokumentu se nepodařilo přečíst";
      return false;
    }
    TDocumentPartRec part;
    part.DocId = DocId;
    part.Part = i;
    Crc = DocumentChecksum(Crc, chunk);
    part.Crc = Crc;
    part.Compress = compress && CompressDocumentPart(chunk, part.Data);
    if (!part.Compress) part.Data.swap(chunk);
    if (!AddPart(part)) {
      // The engine's reason stays beside the caller's text: without it a refused write cannot be told apart.
      Why = InsertError.empty() ? FLastErrorStr : InsertError + " - " + FLastErrorStr;
      return false;
    }
    if ((i + 1) % DocumentPartsPerCommit == 0 || i + 1 == parts) {
      const bool committed = group->End(true);
      group.reset();
      if (!committed) {
        Why = InsertError.empty() ? WriteError(FPartTable) : InsertError + " - " + WriteError(FPartTable);
        return false;
      }
    }
    part.DocId = ArchiveAs;
    ArchivePart(nullptr, &part);
    if (!part.Compress) chunk.swap(part.Data);
    if (Progress) Progress(StepBase + i + 1, Steps, Aborted);
    if (Aborted) return false;
  }
  return true;
}

TReadResult TDocumentSiteFile::WriteDoc(TDocumentSiteRec Rec, TStream& Data, const TDocumentProgressProc& Progress) {
  FLastErrorStr.clear();
  if (!FTable) return Fail("WriteInternal", "úložiště není otevřeno", mtWrn);
  if (Exists(Rec.DocId)) return Fail("WriteInternal", Format("dokument %d je již obsazen", Rec.DocId), mtWrn);
  const std::int64_t size = Data.Size();
  if (size <= 0) return Fail("WriteInternal", Format("obsah dokumentu %d je prázdný", Rec.DocId), mtWrn);
  Data.Seek(0, TSeekOrigin::soBeginning);
  ArchiveMark();
  ClearDoc(Rec.DocId);
  Rec.Size = 0;
  Rec.Crc = 0;
  if (!AddHead(Rec)) return Fail("WriteInternal", Format("chyba při zápisu hlavičky dokumentu %d ", Rec.DocId), mtWrn);
  std::uint32_t crc = 0;
  bool aborted = false;
  std::string why;
  const int parts = DocumentPartCount(size);
  if (!WriteParts(Rec.DocId, Rec.DocId, Rec.DocType, Data, size, crc, Progress, 0, parts, aborted, why, {})) {
    ClearDoc(Rec.DocId);
    ArchiveBack();
    if (aborted) return lrAbort;
    return Fail("WriteInternal", Format("chyba při zápisu obsahu dokumentu %d ", Rec.DocId), mtWrn);
  }
  Rec.Size = size;
  Rec.Crc = crc;
  if (!ModifyHead(Rec)) return Fail("WriteInternal", Format("chyba při změně hlavičky dokumentu %d ", Rec.DocId), mtWrn);
  return lrOK;
}

void TDocumentSiteFile::ReserveForContent(TStream& Data, std::int32_t DocId, std::int32_t Parts, std::int64_t Size) {
  // A memory stream grown part by part doubles and copies what it holds at every step (for
  // 100 MB some 128 MB copied and 256 MB of fresh memory faulted in); grown once it takes the
  // content in place. Only where the last part is there: a damaged head's size then stands on
  // stored parts, and a head of a synchronised copy whose parts are fetched one by one reserves
  // nothing. Room that cannot be had is no error: the stream grows as it did.
  auto* mem = dynamic_cast<TMemoryStream*>(&Data);
  if (!mem || !FPartTable || Parts <= 0) return;
  TRow row(FPartTable);
  FPartTable->ActivatePrimaryIndex();
  if (!FPartTable->RecordFindF({IntValue(DocId), IntValue(Parts - 1)}, row.Rec(), false)) return;
  try {
    mem->Reserve(mem->Position() + Size);
  } catch (const EStreamError&) {
  }
}

TReadResult TDocumentSiteFile::ReadDocData(std::int32_t DocId, TStream& Data, const TDocumentProgressProc& Progress) {
  FLastErrorStr.clear();
  TDocumentSiteRec head;
  std::string why;
  if (!ReadHeadStrict(DocId, head, why)) return Fail("Read", why, mtWrn);
  if (head.Size <= 0) return Fail("Read", Format("Dokument %d je prázdný", DocId), mtWrn);
  const std::int32_t parts = DocumentPartCount(head.Size);
  ReserveForContent(Data, DocId, parts, head.Size);
  std::uint32_t crc = 0;
  std::string unpacked;
  TStoredPart part;
  for (std::int32_t i = 0; i < parts; ++i) {
    // The stored bytes are read where the part's BLOB holds them: a part stored as it is goes
    // into Data from there, without a copy of its own first.
    if (!ReadStoredPart(DocId, i, part)) return Fail("Read", FPartError, mtWrn);
    if (part.Bytes.empty()) return Fail("Read", Format("Chyba při čtení obsahu dokumentu  %d", DocId), mtWrn);
    // A part holds at most a part's bytes, and the last one the rest of the size.
    const std::size_t expect =
        static_cast<std::size_t>(std::min<std::int64_t>(DocumentPartSize, head.Size - i * DocumentPartSize));
    std::string_view plain = part.Bytes;
    if (part.Head.Compress) {
      if (!InflateDocumentPart(part.Bytes, expect, unpacked))
        return Fail("Read", Format("Chyba při dekompresi části dokumentu  %d", DocId), mtWrn);
      plain = unpacked;
    }
    crc = DocumentChecksum(crc, plain);
    Data.Write(plain.data(), static_cast<std::int64_t>(plain.size()));
    if (part.Head.Crc != 0 && part.Head.Crc != crc)
      return Fail("Read", Format("Chyba kontrolního součtu dokumentu %d", DocId), mtWrn);
    bool abort = false;
    if (Progress) Progress(i + 1, parts, abort);
    if (abort) return lrAbort;
  }
  return lrOK;
}

TReadResult TDocumentSiteFile::ModifyDoc(const TDocumentSiteRec& Head, TStream& Data,
                                         const TDocumentProgressProc& Progress) {
  FLastErrorStr.clear();
  const std::int64_t size = Data.Size();
  if (size <= 0) return Fail("ModifyDoc", Format("obsah dokumentu %s je prázdný", Head.SourceName), mtWrn);
  TDocumentSiteRec old;
  std::string why;
  if (!ReadHeadStrict(Head.DocId, old, why)) return Fail("ModifyDoc", why, mtWrn);
  const std::int32_t temp = UniqueDocId();
  ClearDoc(temp);
  const int oldParts = DocumentPartCount(old.Size);
  const int newParts = DocumentPartCount(size);
  const int steps = oldParts + newParts;
  ArchiveMark();
  TDocumentSiteRec zeroed = old;
  zeroed.Size = 0;
  zeroed.Crc = 0;
  ArchiveHead(&old, &zeroed);
  for (int i = 0; i < oldParts; ++i) {
    TDocumentPartRec part;
    if (ReadPart(old.DocId, i, part)) ArchivePart(&part, nullptr);
    bool abort = false;
    if (Progress) Progress(i + 1, steps, abort);
    if (abort) {
      ArchiveBack();
      return lrAbort;
    }
  }
  Data.Seek(0, TSeekOrigin::soBeginning);
  std::uint32_t crc = 0;
  bool aborted = false;
  if (!WriteParts(temp, old.DocId, old.DocType, Data, size, crc, Progress, oldParts, steps, aborted, why,
                  Format("chyba při zápisu části dokumentu %s", old.SourceName))) {
    ClearDoc(temp);
    ArchiveBack();
    if (aborted) return lrAbort;
    return Fail("ModifyDoc", why, mtWrn);
  }
  if (OnPartsWritten) OnPartsWritten();
  TDocumentSiteRec now = Head;
  now.DocId = old.DocId;
  now.Size = size;
  now.Crc = crc;
  if (Ref<IAsc> asc = TablesASC()) now.History.UpdateTime = asc->ServerTime();
  if (Ref<ISysAdminMgr> admin = TablesSysAdmin()) now.History.UpdateUser = admin->ActiveUser();
  if (!SwapInParts(old.DocId, temp, newParts, now, why)) {
    ArchiveBack();
    return Fail("ModifyDoc", why, mtWrn);
  }
  ArchiveHead(&zeroed, &now);
  return lrOK;
}

std::vector<TDocumentSiteRec> TDocumentSiteFile::ReadHeadsOf(const std::vector<std::int32_t>& Docs, int& Parts) {
  std::vector<TDocumentSiteRec> heads;
  Parts = 0;
  for (const std::int32_t id : Docs) {
    TDocumentSiteRec h;
    std::string why;
    if (!ReadHeadStrict(id, h, why)) continue;
    Parts += DocumentPartCount(h.Size);
    heads.push_back(h);
  }
  return heads;
}

TReadResult TDocumentSiteFile::DeleteDocs(const std::vector<std::int32_t>& Docs, const TDocumentProgressProc& Progress) {
  FLastErrorStr.clear();
  int steps = 0, step = 0;
  const std::vector<TDocumentSiteRec> heads = ReadHeadsOf(Docs, steps);
  for (const auto& h : heads) {
    ArchiveMark();
    TDocumentSiteRec zero = h;
    zero.Size = 0;
    ArchiveHead(&h, &zero);
    for (int i = 0; i < DocumentPartCount(h.Size); ++i) {
      TDocumentPartRec part;
      if (ReadPart(h.DocId, i, part)) ArchivePart(&part, nullptr);
      bool abort = false;
      if (Progress) Progress(++step, steps, abort);
      if (abort) {
        ArchiveBack();
        return lrAbort;
      }
    }
    ArchiveHead(&zero, nullptr);
    ClearDoc(h.DocId);
  }
  return lrOK;
}

bool TDocumentSiteFile::SameStoredParts(TDocumentSiteFile& Other, std::int32_t DocId, std::int32_t Parts) {
  for (std::int32_t i = 0; i < Parts; ++i) {
    TDocumentPartRec a, b;
    if (!ReadPartLocal(DocId, i, a) || !Other.ReadPartLocal(DocId, i, b)) return false;
    if (a.Compress != b.Compress || a.Crc != b.Crc || a.Data != b.Data) return false;
  }
  return true;
}

bool TDocumentSiteFile::SameContentAs(TDocumentSiteFile& Other, std::int32_t DocId) {
  TDocumentSiteRec mine, theirs;
  std::string why;
  if (!ReadHeadStrict(DocId, mine, why) || !Other.ReadHeadStrict(DocId, theirs, why)) return false;
  return mine.Size > 0 && mine.Size == theirs.Size && mine.Crc == theirs.Crc &&
         SameStoredParts(Other, DocId, DocumentPartCount(mine.Size));
}

TReadResult TDocumentSiteFile::CopyDocsTo(TDocumentSiteFile& Dest, const std::string& DestTopic,
                                          const std::vector<std::int32_t>& Docs, int Existing,
                                          const TDocumentProgressProc& Progress) {
  FLastErrorStr.clear();
  if (!FTable || !Dest.FTable) return Fail("CopyTo", "úložiště není otevřeno", mtWrn);
  int steps = 0, step = 0;
  const std::vector<TDocumentSiteRec> heads = ReadHeadsOf(Docs, steps);
  auto advance = [&](int By) {
    step += By;
    bool abort = false;
    if (Progress) Progress(step, steps, abort);
    return !abort;
  };
  for (const auto& h : heads) {
    const std::int32_t parts = DocumentPartCount(h.Size);
    TDocumentSiteRec rec = h;
    rec.Topic = Dest.WriteTopic(DestTopic == "*" ? ReadTopic(h.Topic, "") : DestTopic);
    if (rec.Topic < 0) return Fail("CopyTo", Format("chyba při zápisu tématu dokumentu %d", h.DocId), mtWrn);
    TDocumentSiteRec there;
    std::string why;
    const bool exists = Dest.ReadHeadStrict(h.DocId, there, why);
    if (exists) {
      if (Existing == csAbort) return lrAbort;
      // The same head, or the same stored content (checksum, size and the stored bytes of every
      // part: a checksum alone is too weak) under another head: no part is copied.
      const bool skip = Existing == csSkip || rec == there;
      if (skip || (rec.Size == there.Size && rec.Crc == there.Crc && SameStoredParts(Dest, h.DocId, parts))) {
        if (!skip && !Dest.ModifyHead(rec))
          return Fail("CopyTo", Format("chyba při modifikaci hlavičky dokumentu %d", h.DocId), mtWrn);
        if (!advance(parts)) return lrAbort;
        continue;
      }
    }
    // The parts go beside the destination's document under a temporary number and take its place
    // in one transaction once all are in: an interruption or a failure leaves it as it was.
    // A new document is written as WriteDoc writes one: its head of size 0 first.
    const std::int32_t target = exists ? Dest.UniqueDocId() : h.DocId;
    Dest.ClearDoc(target);
    Dest.ArchiveMark();
    TDocumentSiteRec zeroed = exists ? there : rec;
    zeroed.Size = 0;
    zeroed.Crc = 0;
    if (exists) {
      Dest.ArchiveHead(&there, &zeroed);
    } else if (!Dest.AddHead(zeroed)) {
      return Fail("CopyTo", Format("chyba při zápisu hlavičky dokumentu %d", h.DocId), mtWrn);
    }
    auto undo = [&]() {
      Dest.ClearDoc(target);
      Dest.ArchiveBack();
    };
    for (std::int32_t i = 0; i < parts; ++i) {
      TDocumentPartRec part;
      if (!ReadPart(h.DocId, i, part)) {
        undo();
        return Fail("CopyTo", FPartError, mtWrn);
      }
      part.DocId = target;
      if (!Dest.AddPart(part)) {
        undo();
        return Fail("CopyTo", Format("chyba při zápisu těla dokumentu %d", h.DocId), mtWrn);
      }
      part.DocId = h.DocId;
      if (exists) {
        TDocumentPartRec old;
        if (Dest.ReadPartLocal(h.DocId, i, old)) Dest.ArchivePart(&old, nullptr);
      }
      Dest.ArchivePart(nullptr, &part);
      if (!advance(1)) {
        undo();
        return lrAbort;
      }
    }
    if (exists) {
      if (!Dest.SwapInParts(h.DocId, target, parts, rec, why)) {
        Dest.ArchiveBack();
        return Fail("CopyTo", why, mtWrn);
      }
      Dest.ArchiveHead(&zeroed, &rec);
    } else if (!Dest.ModifyHead(rec)) {
      undo();
      return Fail("CopyTo", Format("chyba při přepisu hlavičky dokumentu %d", h.DocId), mtWrn);
    }
  }
  return lrOK;
}

// --- numbers and names ---

std::int32_t TDocumentSiteFile::UniqueDocId() {
  static thread_local std::mt19937 rng{std::random_device{}()};
  std::uniform_int_distribution<std::int32_t> draw(1, 2147483647);
  std::int32_t id;
  do id = draw(rng);
  while (Exists(id));
  return id;
}

bool TDocumentSiteFile::FindDoc(std::int32_t Topic, const std::string& SourceName, TDocumentSiteRec& Rec) {
  if (!FTable) return false;
  TRow row(FTable);
  FTable->SetActiveIndex("SourceName");
  const bool found = FTable->RecordFindF({IntValue(Topic), TjivValue(SourceName)}, row.Rec(), true);
  FTable->ActivatePrimaryIndex();
  if (found) Rec = HeadFromRow(row);
  return found;
}

std::string TDocumentSiteFile::UniqueDocName(std::int32_t Topic, const std::string& SourceName) {
  const std::size_t dot = SourceName.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : SourceName.substr(dot);
  const std::string base = SourceName.substr(0, SourceName.size() - ext.size());
  std::string name = SourceName;
  TDocumentSiteRec rec;
  const std::size_t room = ext.size() < 64 ? 64 - ext.size() : 0;
  for (int n = 2; FindDoc(Topic, name, rec); ++n) {
    const std::string suffix = " (" + std::to_string(n) + ")";
    const std::string b = base.substr(0, room > suffix.size() ? std::min(base.size(), room - suffix.size()) : 0);
    name = b + suffix + ext;
  }
  return name;
}

bool TDocumentSiteFile::FindDuplicate(std::int32_t DocId, std::uint32_t Crc, std::int64_t Size, TStream& Data,
                                      TDocumentSiteRec& Rec) {
  if (!FTable) return false;
  std::vector<TDocumentSiteRec> candidates;
  FTable->SetActiveIndex("Crc");
  FTable->RangeApplyF({IntValue(Crc)}, {IntValue(Crc)});
  TJivFile::ReadRecords(pmNone, "", FTable, "", false, rdForward, [&](void* Buf) {
    TDocumentSiteRec r;
    r.DocId = static_cast<std::int32_t>(AsInt(FTable->GetTrueValue(Buf, "DocId")));
    r.Size = AsInt(FTable->GetTrueValue(Buf, "Size"));
    r.Crc = static_cast<std::uint32_t>(AsInt(FTable->GetTrueValue(Buf, "Crc")));
    if (r.DocId != DocId && r.Crc == Crc && r.Size == Size) candidates.push_back(r);
  });
  FTable->RangeClear();
  FTable->ActivatePrimaryIndex();
  for (const auto& c : candidates) {
    // Compared part by part: never more than one part of each in memory.
    bool same = true;
    Data.Seek(0, TSeekOrigin::soBeginning);
    std::string mine, stored;
    for (std::int32_t i = 0; same && i < DocumentPartCount(Size); ++i) {
      TDocumentPartRec part;
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::int64_t>(DocumentPartSize, Size - i * DocumentPartSize));
      if (!ReadPart(c.DocId, i, part) || ReadChunk(Data, mine, want) != want) {
        same = false;
        break;
      }
      if (part.Compress) {
        if (!InflateDocumentPart(part.Data, want, stored)) same = false;
      } else {
        stored = std::move(part.Data);
      }
      same = same && stored == mine;
    }
    if (same) {
      std::string why;
      return ReadHeadStrict(c.DocId, Rec, why);
    }
  }
  return false;
}

namespace {

// The content of a stored document read part after part from the store's parts.
class TStoredDocStream : public docrow::TPartedContentStream {
public:
  TStoredDocStream(TDocumentSiteFile& Site, const TDocumentSiteRec& Head)
      : TPartedContentStream(Head.Size), FSite(Site), FDocId(Head.DocId) {}

protected:
  bool ReadStoredPart(std::int32_t Part, std::string& Data, bool& Packed) override {
    TDocumentPartRec p;
    if (!FSite.ReadPart(FDocId, Part, p)) return false;
    Data = std::move(p.Data);
    Packed = p.Compress;
    return true;
  }

private:
  TDocumentSiteFile& FSite;
  std::int32_t FDocId;
};

}  // namespace

bool TDocumentSiteFile::FindStoredDuplicate(const TDocumentSiteRec& Head, TDocumentSiteRec& Rec) {
  if (Head.Size <= 0) return false;
  TStoredDocStream content(*this, Head);
  return FindDuplicate(Head.DocId, Head.Crc, Head.Size, content, Rec);
}

std::vector<TDocumentSiteRec> TDocumentSiteFile::ReadHeads(const std::vector<std::int32_t>& Docs) {
  int parts = 0;
  return ReadHeadsOf(Docs, parts);
}

std::int64_t TDocumentSiteFile::PartCountTotal(const std::vector<TDocumentSiteRec>& Heads) {
  std::int64_t n = 0;
  for (const TDocumentSiteRec& h : Heads) n += h.Size > 0 ? (h.Size - 1) / DocumentPartSize + 1 : 0;
  return n;
}

std::vector<TDocumentSiteRec> TDocumentSiteFile::ReadHeads() {
  std::vector<TDocumentSiteRec> out;
  if (!FTable) return out;
  std::vector<std::int32_t> ids;
  FTable->ActivatePrimaryIndex();
  TJivFile::ReadRecords(pmNone, "", FTable, "", false, rdForward, [&](void* Buf) {
    ids.push_back(static_cast<std::int32_t>(AsInt(FTable->GetTrueValue(Buf, "DocId"))));
  });
  for (const std::int32_t id : ids) {
    TDocumentSiteRec r;
    std::string why;
    if (ReadHeadStrict(id, r, why)) out.push_back(std::move(r));
  }
  return out;
}

std::vector<TDocumentPartRec> TDocumentSiteFile::ReadPartKeys() {
  std::vector<TDocumentPartRec> out;
  if (!FPartTable) return out;
  FPartTable->ActivatePrimaryIndex();
  TJivFile::ReadRecords(pmNone, "", FPartTable, "", false, rdForward, [&](void* Buf) {
    TDocumentPartRec p;
    p.DocId = static_cast<std::int32_t>(AsInt(FPartTable->GetTrueValue(Buf, "DocId")));
    p.Part = static_cast<std::int32_t>(AsInt(FPartTable->GetTrueValue(Buf, "Part")));
    const TjivValue c = FPartTable->GetTrueValue(Buf, "Compress");
    p.Compress = !c.IsNull() && !c.IsEmpty() && c.AsBoolean();
    p.Crc = static_cast<std::uint32_t>(AsInt(FPartTable->GetTrueValue(Buf, "Crc")));
    out.push_back(p);
  });
  return out;
}

// --- topics ---

bool TDocumentSiteFile::ExistsTopic(std::int32_t Topic) {
  if (!FTopicTable) return false;
  TRow row(FTopicTable);
  FTopicTable->ActivatePrimaryIndex();
  return FTopicTable->RecordFindF({IntValue(Topic)}, row.Rec(), false);
}

bool TDocumentSiteFile::ExistsTopic(const std::string& Name) {
  if (!FTopicTable || Name.empty()) return false;
  TDocumentTopicRec rec;
  return ReadTopicRow(Name, rec);
}

bool TDocumentSiteFile::ReadTopicRow(const std::string& Name, TDocumentTopicRec& Rec) {
  TRow row(FTopicTable);
  FTopicTable->SetActiveIndex("Text");
  const bool found = FTopicTable->RecordFindF({TjivValue(Name)}, row.Rec(), false);
  FTopicTable->ActivatePrimaryIndex();
  if (found) {
    Rec.Code = static_cast<std::int32_t>(AsInt(row.Get("Code")));
    Rec.Name = AsText(row.Get("Text"));
  }
  return found;
}

std::int32_t TDocumentSiteFile::WriteTopic(const std::string& Name) {
  if (Name.empty() || !FTopicTable) return 0;
  std::int32_t code = 0;
  std::size_t pos = 0;
  while (true) {
    const std::size_t sep = Name.find('\\', pos);
    const std::string prefix = Name.substr(0, sep);
    TDocumentTopicRec rec;
    if (ReadTopicRow(prefix, rec)) {
      code = rec.Code;
    } else {
      std::int32_t high = 0;
      {
        TRow last(FTopicTable);
        FTopicTable->ActivatePrimaryIndex();
        FTopicTable->Last();
        if (FTopicTable->RecordRead(last.Rec(), false)) high = static_cast<std::int32_t>(AsInt(last.Get("Code")));
      }
      TRow row(FTopicTable);
      row.Set("Code", IntValue(high + 1));
      row.Set("Text", TjivValue(prefix));
      TDocStoreJournalledWrite write(FDb);
      if (!write.End(FTopicTable->RecordAdd(row.Rec()))) {
        FLastErrorStr = WriteError(FTopicTable);
        return -1;
      }
      Archive(FTopicTable, 0, nullptr, row.Rec());
      code = high + 1;
    }
    if (sep == std::string::npos) break;
    pos = sep + 1;
  }
  return code;
}

std::string TDocumentSiteFile::ReadTopic(std::int32_t Topic, const std::string& DefaultName) {
  if (Topic == 0 || !FTopicTable) return {};
  TRow row(FTopicTable);
  FTopicTable->ActivatePrimaryIndex();
  if (!FTopicTable->RecordFindF({IntValue(Topic)}, row.Rec(), false)) return DefaultName;
  return AsText(row.Get("Text"));
}

std::int32_t TDocumentSiteFile::FindTopic(const std::string& Name) {
  if (Name.empty()) return 0;
  TDocumentTopicRec rec;
  return ReadTopicRow(Name, rec) ? rec.Code : -1;
}

bool TDocumentSiteFile::ModifyTopic(std::int32_t Topic, const std::string& NewName) {
  TRow old(FTopicTable);
  FTopicTable->ActivatePrimaryIndex();
  if (!FTopicTable->RecordFindF({IntValue(Topic)}, old.Rec(), false)) return false;
  TRow row(FTopicTable);
  row.Set("Code", IntValue(Topic));
  row.Set("Text", TjivValue(NewName));
  TDocStoreJournalledWrite write(FDb);
  if (!write.End(FTopicTable->RecordModify(row.Rec(), false))) return false;
  Archive(FTopicTable, 0, old.Rec(), row.Rec());
  return true;
}

bool TDocumentSiteFile::DeleteTopic(std::int32_t Topic) {
  TRow old(FTopicTable);
  FTopicTable->ActivatePrimaryIndex();
  if (!FTopicTable->RecordFindF({IntValue(Topic)}, old.Rec(), false)) return false;
  TDocStoreJournalledWrite write(FDb);
  if (!write.End(FTopicTable->RecordDelete())) return false;
  Archive(FTopicTable, 0, old.Rec(), nullptr);
  return true;
}

std::vector<TDocumentTopicRec> TDocumentSiteFile::ReadTopics() {
  std::vector<TDocumentTopicRec> out;
  if (!FTopicTable) return out;
  FTopicTable->SetActiveIndex("Text");
  TJivFile::ReadRecords(pmNone, "", FTopicTable, "", false, rdForward, [&](void* Buf) {
    out.push_back({static_cast<std::int32_t>(AsInt(FTopicTable->GetTrueValue(Buf, "Code"))),
                   AsText(FTopicTable->GetTrueValue(Buf, "Text"))});
  });
  FTopicTable->ActivatePrimaryIndex();
  return out;
}

// --- the store as a whole ---

namespace {

const char* const StoreSuffixes[] = {"", "P", "T"};

}  // namespace

bool TDocumentSiteFile::TableRename(const std::string& SessionName, const std::string& DatabaseName,
                                    const std::string& TableName, const std::string& NewName) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || TableName.empty() || NewName.empty()) return false;
  for (const char* suffix : StoreSuffixes)
    if (jiv->TableExists(SessionName, DatabaseName, SuffixedTableName(NewName, suffix))) return false;
  // A store split between two names would lose its content for both: what was renamed goes back.
  int done = 0;
  for (const char* suffix : StoreSuffixes) {
    if (!jiv->TableRename(SessionName, DatabaseName, SuffixedTableName(TableName, suffix),
                          SuffixedTableName(NewName, suffix))) {
      while (done-- > 0)
        jiv->TableRename(SessionName, DatabaseName, SuffixedTableName(NewName, StoreSuffixes[done]),
                         SuffixedTableName(TableName, StoreSuffixes[done]));
      WriteLogFmt(mtWrn, "TDocumentSiteFile.TableRename: %s/%s -> %s", DatabaseName, TableName, NewName);
      return false;
    }
    ++done;
  }
  return true;
}

bool TDocumentSiteFile::ChangePassword(const std::string& SessionName, const std::string& DatabaseName,
                                       const std::string& TableName, const std::string& OldPassword,
                                       const std::string& NewPassword) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || TableName.empty()) return false;
  // Three tables under two passwords could no longer be opened as one store: a failure changes
  // the tables done back.
  int done = 0;
  for (const char* suffix : StoreSuffixes) {
    if (!jiv->TableChangePassword(SessionName, DatabaseName, SuffixedTableName(TableName, suffix), OldPassword,
                                  NewPassword)) {
      while (done-- > 0)
        jiv->TableChangePassword(SessionName, DatabaseName, SuffixedTableName(TableName, StoreSuffixes[done]),
                                 NewPassword, OldPassword);
      WriteLogFmt(mtWrn, "TDocumentSiteFile.ChangePassword: %s/%s", DatabaseName, TableName);
      return false;
    }
    ++done;
  }
  return true;
}

Ref<TDocumentSiteFile> TDocumentSiteFile::Duplicate() {
  TJivError error;
  Ref<TDocumentSiteFile> f = Open(FSessionName, FDatabaseName, FTableName, FPassword, false, error);
  if (!f) FLastErrorStr = Format("úložiště %s/%s nelze otevřít: %s", FDatabaseName, FTableName, JivErrorText(error));
  return f;
}

std::string TDocumentSiteFile::AppName() const { return FTable ? FTable->GetTableInfo().AppName : std::string(); }

void TDocumentSiteFile::Clear() {
  for (const Ref<IjivTable>* t : {&FTable, &FPartTable, &FTopicTable}) {
    if (!*t) continue;
    TDocStoreJournalledWrite write(FDb);
    if (!write.End((*t)->Clear())) WriteLogFmt(mtWrn, "TDocumentSiteFile.Clear: %s", WriteError(*t));
  }
}

// --- batch readings ---

namespace {

// Applies a named filter for the time of one reading.
class TDocFilterScope {
public:
  TDocFilterScope(const Ref<IjivTable>& Table, const char* Name) : FTable(Table), FName(Name) {}
  ~TDocFilterScope() {
    if (FApplied) FTable->FilterRemove(FName);
  }
  TDocFilterScope(const TDocFilterScope&) = delete;
  TDocFilterScope& operator=(const TDocFilterScope&) = delete;
  bool Apply(const std::string& Filter) {
    if (Filter.empty()) return true;
    FApplied = FTable->FilterApply(FName, Filter);
    return FApplied;
  }

private:
  const Ref<IjivTable>& FTable;
  const char* FName;
  bool FApplied = false;
};

}  // namespace

TReadResult TDocumentSiteFile::ReadDocs(TProgressMode Mode, const std::string& Caption, const std::string& Filter,
                                        const TDocumentSiteProc& Proc) {
  FLastErrorStr.clear();
  if (!FTable) return Fail("ReadDocs", "úložiště není otevřeno", mtErr);
  FTable->ActivatePrimaryIndex();
  TDocFilterScope filter(FTable, "Filter");
  if (!filter.Apply(Filter)) return Fail("ReadDocs", Format("chyba při použítí filtru %s", Filter), mtErr);
  const TReadResult r = TJivFile::ReadRecords(Mode, Caption, FTable, "", false, rdForward, [&](void* Buf) {
    const TDocumentSiteRec head = HeadFromValues([&](const char* F) { return FTable->GetTrueValue(Buf, F); });
    if (Proc) Proc(head);
  });
  if (r == lrError) return Fail("ReadDocs", Format("chyba při čtení hlaviček úložiště %s", FTableName), mtErr);
  return r;
}

TReadResult TDocumentSiteFile::ReadParts(TProgressMode Mode, const std::string& Caption, const std::string& Filter,
                                         const TDocumentPartProc& Proc) {
  FLastErrorStr.clear();
  if (!FPartTable) return Fail("ReadParts", "úložiště není otevřeno", mtErr);
  FPartTable->ActivatePrimaryIndex();
  TDocFilterScope filter(FPartTable, "filter");
  if (!filter.Apply(Filter)) return Fail("ReadParts", Format("chyba při použítí filtru %s", Filter), mtErr);
  const TReadResult r = TJivFile::ReadRecords(Mode, Caption, FPartTable, "", true, rdForward, [&](void* Buf) {
    const TDocumentPartRec part =
        PartFromValues([&](const char* F) { return FPartTable->GetTrueValue(Buf, F); }, true);
    if (Proc) Proc(part);
  });
  if (r == lrError) return Fail("ReadParts", Format("chyba při čtení částí úložiště %s", FTableName), mtErr);
  return r;
}

TReadResult TDocumentSiteFile::ReadTopics(TProgressMode Mode, const std::string& Caption, const std::string& Filter,
                                          const TDocumentTopicProc& Proc) {
  FLastErrorStr.clear();
  if (!FTopicTable) return Fail("ReadTopic", "úložiště není otevřeno", mtErr);
  FTopicTable->SetActiveIndex("Text");
  TReadResult r = lrOK;
  {
    TDocFilterScope filter(FTopicTable, "Filter");
    if (!filter.Apply(Filter)) {
      FTopicTable->ActivatePrimaryIndex();
      return Fail("ReadTopic", Format("chyba při použítí filtru %s", Filter), mtErr);
    }
    r = TJivFile::ReadRecords(Mode, Caption, FTopicTable, "", false, rdForward, [&](void* Buf) {
      const TDocumentTopicRec t{static_cast<std::int32_t>(AsInt(FTopicTable->GetTrueValue(Buf, "Code"))),
                                AsText(FTopicTable->GetTrueValue(Buf, "Text"))};
      if (Proc) Proc(t);
    });
  }
  FTopicTable->ActivatePrimaryIndex();
  if (r == lrError) return Fail("ReadTopic", Format("chyba při čtení témat úložiště %s", FTableName), mtErr);
  return r;
}

TReadResult TDocumentSiteFile::ReadDocsSel(TProgressMode Mode, const std::string& Caption,
                                           const std::string& SelectFileName, const TDocHeadCondition& Filter,
                                           const TDocumentSiteProc& Proc) {
  FLastErrorStr.clear();
  if (!FDb) return Fail("ReadDocsSel", "úložiště není otevřeno", mtErr);
  // Table names are quoted as identifiers; the filter is made of typed parts over the heads.
  const std::string sql = Format(
      "SELECT source.* FROM %s AS source WHERE (%s) AND (source.DocId IN (SELECT link.DocId FROM %s AS sel "
      "LEFT JOIN %s AS link ON (sel.Kind = link.Kind) AND (sel.Level = link.Level) AND (sel.Specif = link.Specif) "
      "AND (sel.Number = link.Number) AND (link.DocSite = '')))",
      QuotedIdent(FTableName), Filter.Sql("source"), QuotedIdent(SelectFileName),
      QuotedIdent(SuffixedTableName(FTableName, "X")));
  Ref<IjivQuery> query;
  try {
    query = FDb->ExecQuery(FPassword, sql, 60000);
  } catch (const std::exception& e) {
    return Fail("ReadDocsSel", e.what(), mtErr);
  }
  if (!query) {
    const std::string why = FDb->LastErrorStr();
    return Fail("ReadDocsSel", why.empty() ? std::string("Chyba v sestavení SQL!") : "Chyba v sestavení SQL! " + why,
                mtErr);
  }
  const Ref<IjivDataSource> source = query;
  const TReadResult r = TJivFile::ReadRecords(Mode, Caption, source, "", false, rdForward, [&](void* Buf) {
    const TDocumentSiteRec head = HeadFromValues([&](const char* F) { return query->GetTrueValue(Buf, F); });
    if (Proc) Proc(head);
  });
  query->Close();
  if (r == lrError) return Fail("ReadDocsSel", "chyba při čtení výsledku dotazu", mtErr);
  return r;
}

TReadResult TDocumentSiteFile::LoadDocs(std::int32_t Topic, const std::string& Caption, const std::string& Comment,
                                        TDateTime AcquisitionDate, const std::vector<std::string>& Files,
                                        std::vector<std::int32_t>& DocIds, TDocumentTypes DocTypes,
                                        const TDocumentLoadOptions& Options, std::vector<std::string>* Messages,
                                        const TDocumentProgressProc& Progress) {
  DocIds.clear();
  const int count = static_cast<int>(Files.size());
  for (int i = 0; i < count; ++i) {
    const std::string& file = Files[static_cast<std::size_t>(i)];
    if ((DocumentTypeBit(DocumentTypeOfFile(file)) & DocTypes) == 0) {
      if (Messages) Messages->push_back("Nepodporovaný typ dokumentu " + file);
    } else {
      std::int32_t id = 0;
      const TReadResult r = LoadDoc(Topic, Caption, Comment, AcquisitionDate, file, id, Options, Messages);
      if (r == lrAbort) return lrAbort;
      if (r == lrOK && id != 0) DocIds.push_back(id);
    }
    bool abort = false;
    if (Progress) Progress(i + 1, count, abort);
    if (abort) return lrAbort;
  }
  return lrOK;
}

}  // namespace korvi
