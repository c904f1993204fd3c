#include "documents/S_DocumentLink.h"

#include <chrono>
#include <set>

#include <QCoreApplication>

#include "base/R_Cipher.h"
#include "base/R_Hash.h"
#include "base/R_Log.h"
#include "base/R_Timers.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "documents/R_DocRoutines.h"
#include "documents/R_DocRow.h"
#include "documents/S_DocumentSite.h"

namespace korvi {

const TjivFields DocumentLinkFields = MakeJivFields({
    TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh"),
    TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
    TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Objekt"),
    TjivField::Make("DocSite", "", jivAnsiString, 16, fmData, "Úložište"),
    TjivField::Make("DocId", "", jivInt32, 0, fmData, "Dokument"),
    TjivField::Make("CreationTime", "", jivDateTime, 0, fmData, "Datum založení"),
    TjivField::Make("CreationUser", "", jivWord32, 0, fmData, "Založil"),
    TjivField::Make("UpdateTime", "", jivDateTime, 0, fmData, "Datum aktualizace"),
    TjivField::Make("UpdateUser", "", jivWord32, 0, fmData, "Aktualizoval"),
});

const TjivIndices DocumentLinkIndices = MakeJivIndices({
    TjivIndex::Make("Idt", "Kind;Level;Specif;Number;DocSite;DocId", "Objekt", true, true, false, false),
    TjivIndex::Make("Doc", "DocSite;DocId;Kind;Level;Specif;Number", "Dokumenty", false, true, false, false),
});

const TjivFields DocumentLinkSiteFields = MakeJivFields({
    TjivField::Make("Name", "", jivAnsiString, 16, fmData, "Úložiště"),
    TjivField::Make("DatabaseName", "", jivAnsiString, 64, fmData, "Databáze"),
    TjivField::Make("TableName", "", jivAnsiString, 250, fmData, "Tabulka"),
    TjivField::Make("Password", "", jivAnsiString, 64, fmData, "Heslo"),
});

const TjivIndices DocumentLinkSiteIndices =
    MakeJivIndices({TjivIndex::Make("Name", "Name", "Úložiště", true, true, false, false)});

namespace {

const char* const EncipheredMark = "{E}";

std::string SiteKey(const std::string& SiteTable) { return StrToMD5("KorviDocSites" + SiteTable); }

std::string Text(const TjivValue& V) { return V.IsNull() || V.IsEmpty() ? std::string() : V.AsString(); }

}  // namespace

std::string EncodeLinkSitePassword(const std::string& SiteTable, const std::string& Password) {
  if (Password.empty()) return {};
  return EncipheredMark + EncryptText(SiteKey(SiteTable), Password);
}

std::string DecodeLinkSitePassword(const std::string& SiteTable, const std::string& Stored) {
  if (Stored.rfind(EncipheredMark, 0) != 0) return Stored;  // an older table's clear value
  try {
    return DecryptText(SiteKey(SiteTable), Stored.substr(3));
  } catch (const std::exception&) {
    // Never the stored text in the log.
    WriteLogFmt(mtErr, "Heslo úložiště v tabulce %s nelze přečíst", SiteTable);
    return {};
  }
}

namespace {

std::int64_t Num(const TjivValue& V) { return V.IsNull() || V.IsEmpty() ? 0 : V.AsInt64(); }
TjivValue I(std::int64_t V) { return TjivValue(V); }

TjivValues IdtKey(const TGrfIdt& Idt) { return {I(Idt.Kind), I(Idt.Level), I(Idt.Specif), I(Idt.Number)}; }


// What an attached table is opened with: the tests alone, never creation nor restructuring; a
// table in memory is looked for there.
TjivTableOpenOptions AttachOptions(const std::string& TableName) {
  TjivTableOpenOptions opt{ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices};
  if (TableName.rfind('<', 0) == 0) {
    opt.Include(ooTemporary);
    opt.Include(ooInMemory);
  }
  return opt;
}

}  // namespace

TDocumentLinkFile::TDocumentLinkFile() = default;

TDocumentLinkFile::~TDocumentLinkFile() {
  // The timer goes before the tables it would close.
  FIdleTimer.reset();
}

TDocumentLinkFile::TWork::TWork(TDocumentLinkFile& F) : FFile(F) {
  if (FFile.FInWork++ == 0) FFile.SetIdleTimer(false);
}

TDocumentLinkFile::TWork::~TWork() {
  if (--FFile.FInWork == 0) FFile.SetIdleTimer(FFile.FAttached && FFile.FTable);
}

void TDocumentLinkFile::SetIdleTimer(bool Enabled) {
  // Without an event loop (a tool without a Qt application) no idle close happens.
  if (!FIdleTimer || !QCoreApplication::instance()) return;
  try {
    // Switched off and on again, so that the interval counts from the end of the last use.
    FIdleTimer->SetEnabled(false);
    if (Enabled) FIdleTimer->SetEnabled(true);
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TDocumentLinkFile: ") + e.what());
  }
}

void TDocumentLinkFile::OnIdle() {
  if (!FAttached) return;
  if (FInWork > 0) {
    WriteLog(mtErr, "TDocumentLinkFile.OnIdle: FInWork > 0 in table " + SuffixedTableName(FTableName, "X"));
    return;
  }
  SetIdleTimer(false);
  for (Ref<IjivTable>* t : {&FTable, &FSiteTable})
    if (*t) {
      (*t)->Close();
      *t = nullptr;
    }
  FDb = nullptr;
}

Ref<TDocumentLinkFile> TDocumentLinkFile::Attach(const std::string& SessionName, const std::string& DatabaseName,
                                                 const std::string& TableName, const std::string& Password) {
  if (!TablesJIV() || TableName.empty()) return nullptr;
  Ref<TDocumentLinkFile> f = MakeRef<TDocumentLinkFile>();
  f->FAttached = true;
  f->FSessionName = SessionName;
  f->FDatabaseName = DatabaseName;
  f->FTableName = TableName;
  f->FPassword = Password;
  // The own store of an attached table is never created by it.
  f->FCanCreate = false;
  TDocumentLinkFile* raw = f.get();
  f->FIdleTimer = std::make_unique<TTimerEx>(JivFileIdleInterval, nullptr, false);
  f->FIdleTimer->SetOnTimer([raw](void*) { raw->OnIdle(); });
  return f;
}

bool TDocumentLinkFile::Ready() {
  if (FTable) return true;
  if (!FAttached || FOpenResult.Number != jivNone) return false;
  const Ref<IjivManager> jiv = TablesJIV();
  const std::string name = SuffixedTableName(FTableName, "X");
  auto refuse = [&](const TJivError& E, const std::string& Why) {
    FOpenResult = E.Number == jivNone ? TJivError(jivError) : E;
    FLastErrorStr = Why;
    WriteLog(mtErr, "TDocumentLinkFile.Attach: " + Why);
    return false;
  };
  if (!jiv) return refuse(TJivError(jivNotImplemented), "chybí správce databází");
  // Checked first, so that a missing table is named as missing rather than as some failure of
  // the opening; the opening itself could not create it either.
  if (!jiv->TableExists(FSessionName, FDatabaseName, name))
    return refuse(TJivError(jivTblUnknown),
                  Format("tabulka odkazů na dokumenty %s/%s neexistuje", FDatabaseName, name));
  Ref<IjivTable> t = jiv->TableOpen(FSessionName, FDatabaseName, name, FPassword, DocumentLinkFields,
                                    DocumentLinkIndices, docrow::DocumentTableInfo(ftDocumentLink, 43), AttachOptions(FTableName),
                                    nullptr, nullptr);
  if (!t)
    return refuse(jiv->LastError(), Format("tabulku odkazů na dokumenty %s/%s nelze otevřít - %s", FDatabaseName, name,
                                           JivErrorText(jiv->LastError())));
  FTable = t;
  FDb = t->GetDatabase();
  return true;
}

bool TDocumentLinkFile::SitesReady() {
  if (FSiteTable) return true;
  if (!FAttached || FSitesFailed || !Ready()) return false;
  const Ref<IjivManager> jiv = TablesJIV();
  const std::string name = SuffixedTableName(FTableName, "L");
  if (jiv->TableExists(FSessionName, FDatabaseName, name))
    FSiteTable = jiv->TableOpen(FSessionName, FDatabaseName, name, FPassword, DocumentLinkSiteFields,
                                DocumentLinkSiteIndices, docrow::DocumentTableInfo(ftDocumentLinkTable, 16),
                                AttachOptions(FTableName), nullptr, nullptr);
  if (FSiteTable) return true;
  // The links stay usable: they then name no other store.
  FSitesFailed = true;
  FLastErrorStr = Format("tabulku úložišť odkazů %s/%s nelze otevřít", FDatabaseName, name);
  WriteLog(mtWrn, "TDocumentLinkFile.Attach: " + FLastErrorStr);
  return false;
}

Ref<TDocumentLinkFile> TDocumentLinkFile::Open(const std::string& SessionName, const std::string& DatabaseName,
                                               const std::string& TableName, const std::string& Password,
                                               bool CanCreate, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return nullptr;
  Error = EmptyJivError;
  if (TableName.empty()) return nullptr;
  // Restructured, and converted from version 2.7, only where the store may be changed: never a
  // table in memory, and a store of the application database only through this client's own proxy.
  const bool inMemory = TableName.rfind('<', 0) == 0;
  bool restructure = TableName.find('<') == std::string::npos;
  if (Ref<IAsc> asc = TablesASC())
    if (SameText(SessionName, "applic") && asc->GetDbProxy(altGrf) != DatabaseName) restructure = false;
  if (restructure) {
    // A conversion killed while renaming is finished first: a link table created here before that
    // would stand where the converted links are to be renamed.
    FinishDocumentStoreV27Renames(SessionName, DatabaseName, TableName);
    // A heads table without a link table is a store of version 2.7 (the conversion finds out and
    // does nothing for a store of version 3.0 whose links were never made).
    if (!jiv->TableExists(SessionName, DatabaseName, SuffixedTableName(TableName, "X")) &&
        jiv->TableExists(SessionName, DatabaseName, TableName)) {
      std::string message;
      if (!ConvertDocumentStoreV27(SessionName, DatabaseName, TableName, Password, message,
                                   DocumentConvertOptions())) {
        if (!message.empty())
          WriteLogFmt(mtErr, "Restrukturalizace dokumentace %s/%s: %s", DatabaseName, TableName, message);
        Error = TJivError::Make(jivTblTestVersionDataFailed, 0, message);
        return nullptr;
      }
    }
  }
  TjivTableOpenOptions opt{ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices};
  if (CanCreate) opt.Include(ooCanCreate);
  if (restructure) opt.Include(ooCanRestructure);
  if (inMemory) {
    opt.Include(ooTemporary);
    opt.Include(ooInMemory);
  }
  const TjivTableInfo info = docrow::DocumentTableInfo(ftDocumentLink, 43);
  Ref<IjivTable> t = jiv->TableOpen(SessionName, DatabaseName, SuffixedTableName(TableName, "X"), Password, DocumentLinkFields,
                                    DocumentLinkIndices, info, opt, nullptr, nullptr);
  if (!t) {
    Error = jiv->LastError();
    return nullptr;
  }
  Ref<IjivTable> sites = jiv->TableOpen(SessionName, DatabaseName, SuffixedTableName(TableName, "L"), Password, DocumentLinkSiteFields,
                                        DocumentLinkSiteIndices, docrow::DocumentTableInfo(ftDocumentLinkTable, 16), opt, nullptr, nullptr);
  if (!sites) {
    Error = jiv->LastError();
    return nullptr;
  }
  Ref<TDocumentLinkFile> f = MakeRef<TDocumentLinkFile>();
  f->FTable = t;
  f->FSiteTable = sites;
  f->FDb = t->GetDatabase();
  f->FSessionName = SessionName;
  f->FDatabaseName = DatabaseName;
  f->FTableName = TableName;
  f->FPassword = Password;
  f->FCanCreate = CanCreate;
  return f;
}

void TDocumentLinkFile::Close() {
  TWork work(*this);
  if (FTable) FTable->Close();
  if (FSiteTable) FSiteTable->Close();
  if (FDocFile) FDocFile->Close();
  for (auto& [name, entry] : FSiteCache)
    if (entry.Store) entry.Store->Close();
  FDb = nullptr;
  // An attached table lets its tables go and opens them again at the next use.
  if (FAttached) {
    FTable = nullptr;
    FSiteTable = nullptr;
  }
}

bool TDocumentLinkFile::WriteSite(const TDocumentLinkTableRec& Rec) {
  TWork work(*this);
  if (!SitesReady()) return false;
  // The enciphered password must fit its field whole: a cut one could never be read back.
  const std::string password = EncodeLinkSitePassword(FSiteTable->GetName(), Rec.Password);
  if (password.size() > 64) {
    FLastErrorStr = "heslo úložiště " + Rec.Name + " je příliš dlouhé";
    return false;
  }
  std::vector<std::uint8_t> old(static_cast<std::size_t>(FSiteTable->GetRecordSize()), 0);
  std::vector<std::uint8_t> rec(old.size(), 0);
  FSiteTable->ActivatePrimaryIndex();
  const bool exists = FSiteTable->RecordFindF({TjivValue(Rec.Name)}, old.data(), false);
  void* r = rec.data();
  FSiteTable->SetValue(r, "Name", TjivValue(Rec.Name));
  FSiteTable->SetValue(r, "DatabaseName", TjivValue(Rec.DatabaseName));
  FSiteTable->SetValue(r, "TableName", TjivValue(Rec.TableName));
  FSiteTable->SetValue(r, "Password", TjivValue(password));
  docrow::TDocStoreJournalledWrite write(FDb);
  const bool ok = write.End(exists ? FSiteTable->RecordModify(r, false) : FSiteTable->RecordAdd(r));
  if (ok) {
    if (Ref<IArchiveMgr> a = TablesArchive()) a->MemoryDb(FSiteTable, TGrfIdt{}, exists ? old.data() : nullptr, r);
  } else {
    FLastErrorStr = FSiteTable->LastErrorStr();
  }
  FSiteTable->RecordNull(old.data());
  FSiteTable->RecordNull(r);
  return ok;
}

bool TDocumentLinkFile::ReadSite(const std::string& Name, TDocumentLinkTableRec& Rec) {
  TWork work(*this);
  if (!SitesReady()) return false;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(FSiteTable->GetRecordSize()), 0);
  FSiteTable->ActivatePrimaryIndex();
  const bool found = FSiteTable->RecordFindF({TjivValue(Name)}, rec.data(), false);
  if (found) {
    Rec.Name = Text(FSiteTable->GetTrueValue(rec.data(), "Name"));
    Rec.DatabaseName = Text(FSiteTable->GetTrueValue(rec.data(), "DatabaseName"));
    Rec.TableName = Text(FSiteTable->GetTrueValue(rec.data(), "TableName"));
    Rec.Password =
        DecodeLinkSitePassword(FSiteTable->GetName(), Text(FSiteTable->GetTrueValue(rec.data(), "Password")));
  }
  FSiteTable->RecordNull(rec.data());
  return found;
}

bool TDocumentLinkFile::DeleteSite(const std::string& Name) {
  TWork work(*this);
  if (!SitesReady()) return false;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(FSiteTable->GetRecordSize()), 0);
  FSiteTable->ActivatePrimaryIndex();
  bool ok = FSiteTable->RecordFindF({TjivValue(Name)}, rec.data(), false);
  if (ok) {
    docrow::TDocStoreJournalledWrite write(FDb);
    ok = write.End(FSiteTable->RecordDelete());
  }
  if (ok)
    if (Ref<IArchiveMgr> a = TablesArchive()) a->MemoryDb(FSiteTable, TGrfIdt{}, rec.data(), nullptr);
  FSiteTable->RecordNull(rec.data());
  return ok;
}

bool TDocumentLinkFile::WriteLinkTable(const std::vector<TDocumentLinkTableRec>& Sites) {
  TWork work(*this);
  FLastErrorStr.clear();
  std::set<std::string> names;
  for (const auto& s : Sites) {
    if (s.Name.empty()) {
      FLastErrorStr = "úložiště bez jména";
      return false;
    }
    if (!names.insert(AnsiUpperCase(s.Name)).second) {
      FLastErrorStr = "úložiště " + s.Name + " je uvedeno dvakrát";
      return false;
    }
  }
  if (!SitesReady()) {
    if (FLastErrorStr.empty()) FLastErrorStr = "tabulka úložišť odkazů není otevřena";
    return false;
  }
  Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryMark();
  // The rows' own writes join this transaction: the table is replaced whole or not at all.
  docrow::TDocStoreJournalledWrite write(FDb);
  bool ok = true;
  for (const auto& old : ReadSites())
    if (!names.count(AnsiUpperCase(old.Name)) && !DeleteSite(old.Name)) {
      if (FLastErrorStr.empty()) FLastErrorStr = "úložiště " + old.Name + " nelze odstranit";
      ok = false;
      break;
    }
  for (std::size_t i = 0; ok && i < Sites.size(); ++i) ok = WriteSite(Sites[i]);
  if (!write.End(ok) && ok) {
    FLastErrorStr = FSiteTable->LastErrorStr();
    ok = false;
  }
  if (!ok && archive) archive->MemoryBackToMark();
  return ok;
}

std::vector<TDocumentLinkTableRec> TDocumentLinkFile::ReadSites() {
  TWork work(*this);
  std::vector<std::string> names;
  if (!SitesReady()) return {};
  FSiteTable->ActivatePrimaryIndex();
  TJivFile::ReadRecords(pmNone, "", FSiteTable, "", false, rdForward,
                        [&](void* B) { names.push_back(Text(FSiteTable->GetTrueValue(B, "Name"))); });
  std::vector<TDocumentLinkTableRec> out;
  for (const auto& n : names) {
    TDocumentLinkTableRec r;
    if (ReadSite(n, r)) out.push_back(r);
  }
  return out;
}

std::int32_t TDocumentLinkFile::Count() {
  TWork work(*this);
  return Ready() ? FTable->GetRecordCount() : 0;
}

void TDocumentLinkFile::Archive(const TGrfIdt& Idt, const void* OldRec, const void* NewRec) {
  TWork work(*this);
  if (Ref<IArchiveMgr> a = TablesArchive()) a->MemoryDb(FTable, Idt, OldRec, NewRec);
}

bool TDocumentLinkFile::Exists(const TGrfIdt& Idt, const TDocumentLink& Doc) {
  TWork work(*this);
  if (!Ready()) return false;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(FTable->GetRecordSize()), 0);
  TjivValues key = IdtKey(Idt);
  key.push_back(TjivValue(Doc.Site));
  key.push_back(I(Doc.Id));
  FTable->ActivatePrimaryIndex();
  const bool found = FTable->RecordFindF(key, rec.data(), false);
  FTable->RecordNull(rec.data());
  return found;
}

bool TDocumentLinkFile::AddLink(const TGrfIdt& Idt, const TDocumentLink& Doc) {
  TWork work(*this);
  return AddLinkRec(Idt, Doc, nullptr);
}

bool TDocumentLinkFile::AddLink(const TGrfIdt& Idt, const TDocumentLink& Doc, const THistoryRec& History) {
  TWork work(*this);
  return AddLinkRec(Idt, Doc, &History);
}

bool TDocumentLinkFile::AddLinkRec(const TGrfIdt& Idt, const TDocumentLink& Doc, const THistoryRec* History) {
  TWork work(*this);
  FLastErrorStr.clear();
  if (!Ready() || Exists(Idt, Doc)) return false;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(FTable->GetRecordSize()), 0);
  void* r = rec.data();
  FTable->SetValue(r, "Kind", I(Idt.Kind));
  FTable->SetValue(r, "Level", I(Idt.Level));
  FTable->SetValue(r, "Specif", I(Idt.Specif));
  FTable->SetValue(r, "Number", I(Idt.Number));
  FTable->SetValue(r, "DocSite", TjivValue(Doc.Site));
  FTable->SetValue(r, "DocId", I(Doc.Id));
  // The server's time, the local time without a client.
  const TDateTime now = TablesASC() ? TablesASC()->ServerTime() : Now();
  const std::uint32_t user = TablesSysAdmin() ? TablesSysAdmin()->ActiveUser() : 0;
  // Stamps of a given history are kept where they name a user.
  const bool created = History && History->CreationUser != 0;
  const bool updated = History && History->UpdateUser != 0;
  FTable->SetValue(r, "CreationTime", TjivValue::FromDate(created ? History->CreationTime : now));
  FTable->SetValue(r, "CreationUser", I(created ? History->CreationUser : user));
  FTable->SetValue(r, "UpdateTime", TjivValue::FromDate(updated ? History->UpdateTime : now));
  FTable->SetValue(r, "UpdateUser", I(updated ? History->UpdateUser : user));
  docrow::TDocStoreJournalledWrite write(FDb);
  const bool ok = write.End(FTable->RecordAdd(r));
  if (ok)
    Archive(Idt, nullptr, r);
  else
    FLastErrorStr = FTable->LastErrorStr();
  FTable->RecordNull(r);
  return ok;
}

bool TDocumentLinkFile::DeleteLink(const TGrfIdt& Idt, const TDocumentLink& Doc) {
  TWork work(*this);
  if (!Ready()) return false;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(FTable->GetRecordSize()), 0);
  TjivValues key = IdtKey(Idt);
  key.push_back(TjivValue(Doc.Site));
  key.push_back(I(Doc.Id));
  FTable->ActivatePrimaryIndex();
  bool ok = FTable->RecordFindF(key, rec.data(), false);
  if (ok) {
    docrow::TDocStoreJournalledWrite write(FDb);
    ok = write.End(FTable->RecordDelete());
  }
  if (ok) Archive(Idt, rec.data(), nullptr);
  FTable->RecordNull(rec.data());
  return ok;
}

namespace {

// A link row from the values of a record of the link fields (a table's row or a query's).
template <class TGet>
TDocumentLinkRec LinkFromValues(TGet&& Get) {
  TDocumentLinkRec l;
  l.Idt = TGrfIdt::Make(static_cast<TGrfKind>(Num(Get("Kind"))), static_cast<std::uint16_t>(Num(Get("Level"))),
                        static_cast<std::int32_t>(Num(Get("Specif"))), static_cast<std::int32_t>(Num(Get("Number"))));
  l.Doc.Site = Text(Get("DocSite"));
  l.Doc.Id = static_cast<std::int32_t>(Num(Get("DocId")));
  const TjivValue created = Get("CreationTime"), updated = Get("UpdateTime");
  l.CreationTime = created.IsNull() || created.IsEmpty() ? 0 : created.AsDateTime();
  l.CreationUser = static_cast<std::uint32_t>(Num(Get("CreationUser")));
  l.UpdateTime = updated.IsNull() || updated.IsEmpty() ? 0 : updated.AsDateTime();
  l.UpdateUser = static_cast<std::uint32_t>(Num(Get("UpdateUser")));
  return l;
}

}  // namespace

// The rows whose key begins with Prefix: a range over the key's leading fields alone, so no
// guessed highest text or smallest number can leave a row out.
std::vector<TDocumentLinkRec> TDocumentLinkFile::ReadRange(const char* Index, const TjivValues& Prefix) {
  TWork work(*this);
  std::vector<TDocumentLinkRec> out;
  if (!Ready()) return out;
  FTable->SetActiveIndex(Index);
  FTable->RangeApplyF(Prefix, Prefix);
  TJivFile::ReadRecords(pmNone, "", FTable, "", false, rdForward, [&](void* B) {
    out.push_back(LinkFromValues([&](const char* F) { return FTable->GetTrueValue(B, F); }));
  });
  FTable->RangeClear();
  FTable->ActivatePrimaryIndex();
  return out;
}

std::vector<TDocumentLinkRec> TDocumentLinkFile::ReadLinks(const TGrfIdt& Idt) {
  TWork work(*this);
  return ReadRange("Idt", IdtKey(Idt));
}

std::vector<TGrfIdt> TDocumentLinkFile::ReadObjects(const TDocumentLink& Doc) {
  TWork work(*this);
  std::vector<TGrfIdt> out;
  for (const auto& l : ReadRange("Doc", {TjivValue(Doc.Site), I(Doc.Id)})) out.push_back(l.Idt);
  return out;
}

int TDocumentLinkFile::DeleteDocLinks(const TDocumentLink& Doc) {
  TWork work(*this);
  int n = 0;
  for (const auto& l : ReadRange("Doc", {TjivValue(Doc.Site), I(Doc.Id)})) n += DeleteLink(l.Idt, l.Doc);
  return n;
}

int TDocumentLinkFile::DeleteObjLinks(const TGrfIdt& Idt) {
  TWork work(*this);
  int n = 0;
  for (const auto& l : ReadLinks(Idt)) n += DeleteLink(l.Idt, l.Doc);
  return n;
}

std::vector<TDocumentLink> TDocumentLinkFile::ReadDocLinks(const TGrfIdt& Idt) {
  TWork work(*this);
  std::vector<TDocumentLink> out;
  for (const auto& l : ReadLinks(Idt)) out.push_back(l.Doc);
  return out;
}

bool TDocumentLinkFile::DeleteRows(const std::vector<TDocumentLinkRec>& Rows,
                                   const std::function<void(const std::uint8_t* Old, std::size_t Size)>& Deleted) {
  TWork work(*this);
  const std::size_t size = static_cast<std::size_t>(FTable->GetRecordSize());
  std::vector<std::uint8_t> Old(size * Rows.size(), 0);
  std::vector<std::uint8_t> rec(size, 0);
  docrow::TDocStoreJournalledWrite write(FDb);
  bool ok = true;
  FTable->ActivatePrimaryIndex();
  for (std::size_t i = 0; ok && i < Rows.size(); ++i) {
    TjivValues key = IdtKey(Rows[i].Idt);
    key.push_back(TjivValue(Rows[i].Doc.Site));
    key.push_back(I(Rows[i].Doc.Id));
    ok = FTable->RecordFindF(key, rec.data(), false);
    if (ok) {
      FTable->RecordCopy(rec.data(), Old.data() + i * size, false);
      ok = FTable->RecordDelete();
    }
    if (!ok) FLastErrorStr = FTable->LastErrorStr();
    FTable->RecordNull(rec.data());
  }
  if (!write.End(ok) && ok) {
    FLastErrorStr = FDb->LastErrorStr();
    ok = false;
  }
  if (ok && Deleted) Deleted(Old.data(), size);
  // The copies hold references of their texts like any record.
  for (std::size_t i = 0; i < Rows.size(); ++i) FTable->RecordNull(Old.data() + i * size);
  return ok;
}

bool TDocumentLinkFile::DeleteDocLinks(const TGrfIdt& Idt) {
  TWork work(*this);
  FLastErrorStr.clear();
  if (!Ready()) return false;
  const std::vector<TDocumentLinkRec> rows = ReadLinks(Idt);
  if (rows.empty()) return true;
  return DeleteRows(rows, [&](const std::uint8_t* Old, std::size_t) {
    if (Ref<IArchiveMgr> a = TablesArchive())
      a->MemoryDbArray(FTable, Idt, Old, static_cast<int>(rows.size()), nullptr, 0);
  });
}

bool TDocumentLinkFile::DeleteObjectLinks(const TDocumentLink& Doc) {
  TWork work(*this);
  FLastErrorStr.clear();
  if (!Ready()) return false;
  const std::vector<TDocumentLinkRec> rows = ReadRange("Doc", {TjivValue(Doc.Site), I(Doc.Id)});
  if (rows.empty()) return true;
  return DeleteRows(rows, [&](const std::uint8_t* Old, std::size_t Size) {
    for (std::size_t i = 0; i < rows.size(); ++i) Archive(rows[i].Idt, Old + i * Size, nullptr);
  });
}

// Ends a journalled write that the archive recorded since its mark: committed when Ok, else rolled
// back with the archive's records withdrawn; whether the write stands.
bool TDocumentLinkFile::EndArchivedWrite(docrow::TDocStoreJournalledWrite& Write, bool Ok) {
  if (!Write.End(Ok) && Ok) {
    FLastErrorStr = FDb->LastErrorStr();
    Ok = false;
  }
  if (!Ok)
    if (Ref<IArchiveMgr> a = TablesArchive()) a->MemoryBackToMark();
  return Ok;
}

bool TDocumentLinkFile::CopyDocLinks(const TGrfIdt& OldIdt, const TGrfIdt& NewIdt) {
  TWork work(*this);
  FLastErrorStr.clear();
  if (!Ready()) return false;
  const std::vector<TDocumentLinkRec> rows = ReadLinks(OldIdt);
  if (Ref<IArchiveMgr> a = TablesArchive()) a->MemoryMark();
  // The rows' own writes join this transaction: the copy is whole or none.
  docrow::TDocStoreJournalledWrite write(FDb);
  bool ok = true;
  for (const TDocumentLinkRec& l : rows) {
    if (Exists(NewIdt, l.Doc)) continue;
    const THistoryRec h{l.CreationTime, l.CreationUser, l.UpdateTime, l.UpdateUser};
    if (!AddLink(NewIdt, l.Doc, h)) {
      if (FLastErrorStr.empty()) FLastErrorStr = Format("odkaz na dokument %d nelze zapsat", l.Doc.Id);
      ok = false;
      break;
    }
  }
  return EndArchivedWrite(write, ok);
}

bool TDocumentLinkFile::MoveDocLinks(const TGrfIdt& OldIdt, const TGrfIdt& NewIdt) {
  TWork work(*this);
  FLastErrorStr.clear();
  if (!Ready()) return false;
  if (Ref<IArchiveMgr> a = TablesArchive()) a->MemoryMark();
  docrow::TDocStoreJournalledWrite write(FDb);
  bool ok = MoveObjLinks(OldIdt, NewIdt);
  return EndArchivedWrite(write, ok);
}

bool TDocumentLinkFile::MoveObjLinks(const TGrfIdt& From, const TGrfIdt& To) {
  TWork work(*this);
  FLastErrorStr.clear();
  if (!Ready()) return false;
  std::vector<std::uint8_t> old(static_cast<std::size_t>(FTable->GetRecordSize()), 0);
  std::vector<std::uint8_t> rec(old.size(), 0);
  bool ok = true;
  for (const auto& l : ReadLinks(From)) {
    TjivValues key = IdtKey(From);
    key.push_back(TjivValue(l.Doc.Site));
    key.push_back(I(l.Doc.Id));
    FTable->ActivatePrimaryIndex();
    if (!FTable->RecordFindF(key, old.data(), false)) {
      FLastErrorStr = FTable->LastErrorStr();
      ok = false;
      break;
    }
    FTable->RecordCopy(old.data(), rec.data(), true);
    FTable->SetValue(rec.data(), "Kind", I(To.Kind));
    FTable->SetValue(rec.data(), "Level", I(To.Level));
    FTable->SetValue(rec.data(), "Specif", I(To.Specif));
    FTable->SetValue(rec.data(), "Number", I(To.Number));
    {
      docrow::TDocStoreJournalledWrite write(FDb);
      ok = write.End(FTable->RecordModify(rec.data(), false));
    }
    if (ok) {
      Archive(From, old.data(), nullptr);
      Archive(To, nullptr, rec.data());
    } else {
      FLastErrorStr = FTable->LastErrorStr();
    }
    FTable->RecordNull(old.data());
    FTable->RecordNull(rec.data());
    if (!ok) break;
  }
  return ok;
}

bool TDocumentLinkFile::TableDelete(const std::string& SessionName, const std::string& DatabaseName,
                                    const std::string& TableName) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || TableName.empty()) return false;
  return DeleteSuffixedTables(*jiv, SessionName, DatabaseName, TableName, {"X", "L"});
}

TReadResult TDocumentLinkFile::ForLinks(TProgressMode Mode, const std::string& Caption, const TDocumentLinkProc& Proc) {
  TWork work(*this);
  if (!Ready()) return lrError;
  FTable->ActivatePrimaryIndex();
  return TJivFile::ReadRecords(Mode, Caption, FTable, "", false, rdForward, [&](void* B) {
    const TDocumentLinkRec l = LinkFromValues([&](const char* F) { return FTable->GetTrueValue(B, F); });
    if (Proc) Proc(l);
  });
}

TReadResult TDocumentLinkFile::ForQuery(const char* Operation, TProgressMode Mode, const std::string& Caption,
                                        const std::string& Sql, const TDocumentLinkProc& Proc) {
  TWork work(*this);
  FLastErrorStr.clear();
  if (!Ready() || !FDb) return lrError;
  Ref<IjivQuery> query;
  try {
    query = FDb->ExecQuery(FPassword, Sql, 60000);
  } catch (const std::exception& e) {
    FLastErrorStr = e.what();
  }
  if (!query) {
    if (FLastErrorStr.empty()) FLastErrorStr = "Chyba v sestavení SQL! " + FDb->LastErrorStr();
    WriteLog(mtErr, std::string("TDocumentLinkFile.") + Operation + ": " + FLastErrorStr);
    return lrError;
  }
  const Ref<IjivDataSource> source = query;
  const TReadResult r = TJivFile::ReadRecords(Mode, Caption, source, "", false, rdForward, [&](void* B) {
    const TDocumentLinkRec l = LinkFromValues([&](const char* F) { return query->GetTrueValue(B, F); });
    if (Proc) Proc(l);
  });
  query->Close();
  if (r == lrError) {
    FLastErrorStr = "chyba při čtení výsledku dotazu";
    WriteLog(mtErr, std::string("TDocumentLinkFile.") + Operation + ": " + FLastErrorStr);
  }
  return r;
}

TReadResult TDocumentLinkFile::ForLinksSel(TProgressMode Mode, const std::string& Caption,
                                           const std::string& SelectFileName, const TDocumentLinkProc& Proc) {
  TWork work(*this);
  // The outer join gives a selected object without links a row of empty link fields, which
  // would read as a link of document 0: such rows are left out.
  return ForQuery("ForLinksSel", Mode, Caption,
                  Format("SELECT source.* FROM %s AS sel LEFT JOIN %s AS source ON (sel.Kind = source.Kind) AND "
                         "(sel.Level = source.Level) AND (sel.Specif = source.Specif) AND (sel.Number = source.Number) "
                         "WHERE (source.DocId IS NOT NULL)",
                         QuotedIdent(SelectFileName), QuotedIdent(SuffixedTableName(FTableName, "X"))),
                  Proc);
}

TReadResult TDocumentLinkFile::ForLinksDoc(TProgressMode Mode, const std::string& Caption,
                                           const std::string& SelectDocName, const TDocumentLinkProc& Proc) {
  TWork work(*this);
  return ForQuery("ForLinksDoc", Mode, Caption,
                  Format("SELECT source.* FROM %s AS sel LEFT JOIN %s AS source ON (sel.DocId = source.DocId) "
                         "WHERE (source.DocSite = '')",
                         QuotedIdent(SelectDocName), QuotedIdent(SuffixedTableName(FTableName, "X"))),
                  Proc);
}

bool TDocumentLinkFile::WriteDocLinks(const TGrfIdt& Idt, const std::vector<TDocumentLink>& Docs) {
  TWork work(*this);
  bool any = false;
  for (const TDocumentLink& d : Docs)
    if (!Exists(Idt, d) && AddLink(Idt, d)) any = true;
  return any;
}

bool TDocumentLinkFile::WriteDocLinks(const TGrfIdt& Idt, const std::string& DocSite,
                                      const std::vector<std::int32_t>& Docs) {
  TWork work(*this);
  std::vector<TDocumentLink> links;
  for (const std::int32_t id : Docs) links.push_back({DocSite, id});
  return WriteDocLinks(Idt, links);
}

bool TDocumentLinkFile::WriteObjectLinks(const TDocumentLink& Doc, const std::vector<TGrfIdt>& Idts) {
  TWork work(*this);
  for (const TGrfIdt& i : Idts)
    if (!Exists(i, Doc)) AddLink(i, Doc);
  return true;
}

bool TDocumentLinkFile::EditLink(const TGrfIdt& Idt, const TDocumentLink& OldDoc, const TDocumentLink& NewDoc) {
  TWork work(*this);
  FLastErrorStr.clear();
  if (!Ready() || Exists(Idt, NewDoc)) return false;
  std::vector<std::uint8_t> old(static_cast<std::size_t>(FTable->GetRecordSize()), 0);
  std::vector<std::uint8_t> rec(old.size(), 0);
  TjivValues key = IdtKey(Idt);
  key.push_back(TjivValue(OldDoc.Site));
  key.push_back(I(OldDoc.Id));
  FTable->ActivatePrimaryIndex();
  bool ok = FTable->RecordFindF(key, old.data(), false);
  if (ok) {
    FTable->RecordCopy(old.data(), rec.data(), true);
    FTable->SetValue(rec.data(), "DocSite", TjivValue(NewDoc.Site));
    FTable->SetValue(rec.data(), "DocId", I(NewDoc.Id));
    FTable->SetValue(rec.data(), "UpdateTime", TjivValue::FromDate(TablesASC() ? TablesASC()->ServerTime() : Now()));
    FTable->SetValue(rec.data(), "UpdateUser", I(TablesSysAdmin() ? TablesSysAdmin()->ActiveUser() : 0));
    docrow::TDocStoreJournalledWrite write(FDb);
    ok = write.End(FTable->RecordModify(rec.data(), false));
    if (ok)
      Archive(Idt, old.data(), rec.data());
    else
      FLastErrorStr = FTable->LastErrorStr();
  }
  FTable->RecordNull(old.data());
  FTable->RecordNull(rec.data());
  return ok;
}

bool TDocumentLinkFile::Clear(const TGrfIdt& MinIdt, const TGrfIdt& MaxIdt) {
  TWork work(*this);
  if (!Ready()) return false;
  FTable->ActivatePrimaryIndex();
  if (!FTable->RangeApplyF(IdtKey(MinIdt), IdtKey(MaxIdt))) return false;
  // Record by record in one journalled transaction (a bulk clear would commit on its own).
  std::vector<TDocumentLinkRec> rows;
  TJivFile::ReadRecords(pmNone, "", FTable, "", false, rdForward, [&](void* B) {
    rows.push_back(LinkFromValues([&](const char* F) { return FTable->GetTrueValue(B, F); }));
  });
  FTable->RangeClear();
  docrow::TDocStoreJournalledWrite write(FDb);
  bool ok = true;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(FTable->GetRecordSize()), 0);
  for (const TDocumentLinkRec& l : rows) {
    TjivValues key = IdtKey(l.Idt);
    key.push_back(TjivValue(l.Doc.Site));
    key.push_back(I(l.Doc.Id));
    ok = FTable->RecordFindF(key, rec.data(), false) && FTable->RecordDelete();
    FTable->RecordNull(rec.data());
    if (!ok) break;
  }
  return write.End(ok);
}

}  // namespace korvi
