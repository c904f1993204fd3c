#include "layers/grf/S_DbFile.h"

#include <cstring>

#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/R_ColumnValues.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

// A record buffer of the table that gives its texts and streams back when it goes.
struct TDbRecBuf {
  const Ref<IjivTable>& T;
  std::vector<std::uint8_t> B;
  explicit TDbRecBuf(const Ref<IjivTable>& Table) : T(Table), B(static_cast<std::size_t>(Table->GetRecordSize()), 0) {}
  ~TDbRecBuf() { T->RecordNullDynFields(B.data()); }
};

}  // namespace

TGrfIdt DbRecIdt(const void* Rec) {
  TGrfReader r(Rec, TGrfIdt::StoredSize);
  return r.Idt();
}

void SetDbRecIdt(void* Rec, const TGrfIdt& Idt) {
  std::vector<std::uint8_t> b;
  TGrfWriter w(b);
  w.Idt(Idt);
  std::memcpy(Rec, b.data(), TGrfIdt::StoredSize);
}

TDbFile::TDbFile(const Ref<IjivSession>& Session, TjivTableOpenOptions Options, const TjivTableInfo& Info,
                 const TjivFields& Fields, const TjivIndices& Indices, const TJivFullName& FullName,
                 const std::string& GrfTableName, const TWizardFields& Wizards)
    : TJivFile(Session, omOpen, Options, Info, Fields, Indices, FullName),
      FGrfTableName(GrfTableName),
      FWizards(Wizards) {
  FDocFile = AttachDocumentLinkFile(Session ? Session->GetName() : std::string(), FullName.DatabaseName,
                                    FullName.Password, GrfTableName + "_Doc");
}

Ref<IDbFile> TDbFile::Open(const std::string& Database, const std::string& GrfTableName,
                           const std::string& DbTableName, const std::string& Password, const TjivFields& Fields,
                           const TjivIndices& Indices, const TWizardFields& Wizards, TVersion Version, int RecordSize,
                           bool CanCreate, TJivError& Error) {
  TjivTableOpenOptions o{ooCanRestructure, ooTestType, ooTestVersion, ooTestApp, ooTestRecordSize, ooTestFields,
                         ooTestIndices};
  if (CanCreate) o.Include(ooCanCreate);
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) {
    Error = TJivError(jivNotImplemented);
    return nullptr;
  }
  return Open(jiv->DefaultSession(), Database, GrfTableName, DbTableName, Password, Fields, Indices, Wizards, Version,
              RecordSize, o, Error);
}

Ref<IDbFile> TDbFile::Open(const std::string& SessionName, const std::string& Database,
                           const std::string& GrfTableName, const std::string& DbTableName,
                           const std::string& Password, const TjivFields& Fields, const TjivIndices& Indices,
                           const TWizardFields& Wizards, TVersion Version, int RecordSize,
                           TjivTableOpenOptions OpenOptions, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return nullptr;
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftAppDatabase;
  info.Version = Version;
  info.RecordSize = RecordSize;
  if (const Ref<IAsc> asc = TablesASC()) {
    info.Owner = asc->AppOwner();
    info.AppName = asc->AppName();
    info.Created = asc->ServerTime();
  }
  Ref<TDbFile> f = OpenAs<TDbFile>(Error, jiv->SessionOpen(SessionName), OpenOptions, info, Fields, Indices,
                                   TJivFullName::Make(Database, DbTableName, Password), GrfTableName, Wizards);
  if (!f && Error.Number == jivNone) Error = TJivError::Make(jivError, 0, "neznámá chyba");
  return f;
}

bool TDbFile::Find(const TGrfIdt& Idt, std::vector<std::uint8_t>& Buf, bool WithBlobs) {
  Table()->SetActiveIndex("Idt");
  SetDbRecIdt(Buf.data(), Idt);
  return Table()->RecordFind(Buf.data(), WithBlobs, 4);
}

bool TDbFile::Exists(const TGrfIdt& Idt) {
  TWork w(*this);
  if (!Table()) return false;
  TDbRecBuf b(Table());
  Table()->SetActiveIndex("Idt");
  SetDbRecIdt(b.B.data(), Idt);
  return Table()->Seek(b.B.data(), true, 4, rdForward);
}

bool TDbFile::Read(const TGrfIdt& Idt, void* Rec, bool WithBlobs) {
  TWork w(*this);
  if (!Table()) return false;
  std::memset(Rec, 0, static_cast<std::size_t>(Table()->GetRecordSize()));
  Table()->SetActiveIndex("Idt");
  SetDbRecIdt(Rec, Idt);
  if (Table()->RecordFind(Rec, WithBlobs, 4)) return true;
  Table()->RecordNullDynFields(Rec);
  std::memset(Rec, 0, static_cast<std::size_t>(Table()->GetRecordSize()));
  return false;
}

bool TDbFile::Write(const void* Rec) {
  TWork w(*this);
  if (!Table()) return false;
  TDbRecBuf old(Table());
  const bool exists = Find(DbRecIdt(Rec), old.B, true);
  const bool ok = exists ? Table()->RecordModify(Rec, true) : Table()->RecordAdd(Rec);
  if (ok)
    if (const Ref<IArchiveMgr> a = TablesArchive()) a->MemoryDb(Table(), DbRecIdt(Rec), exists ? old.B.data() : nullptr, Rec);
  return ok;
}

bool TDbFile::Delete(const TGrfIdt& Idt) {
  TWork w(*this);
  if (!Table()) return false;
  TDbRecBuf old(Table());
  const bool ok = Find(Idt, old.B, true) && Table()->RecordDelete();
  if (ok)
    if (const Ref<IArchiveMgr> a = TablesArchive()) a->MemoryDb(Table(), Idt, old.B.data(), nullptr);
  return ok;
}

bool TDbFile::ClearRange(const TGrfIdt& MinIdt, const TGrfIdt& MaxIdt) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->ActivatePrimaryIndex();
  TDbRecBuf lo(Table()), hi(Table());
  SetDbRecIdt(lo.B.data(), MinIdt);
  SetDbRecIdt(hi.B.data(), MaxIdt);
  if (!Table()->RangeApply(lo.B.data(), hi.B.data(), 4, 4)) return false;
  const bool ok = Table()->Clear();
  Table()->RangeClear();
  return ok;
}

std::string TDbFile::ReadXml(const TGrfIdt& Idt) {
  TWork w(*this);
  if (!Table()) return {};
  TDbRecBuf b(Table());
  if (!Read(Idt, b.B.data(), true)) return {};
  return Table()->RecordToXMLText(b.B.data(), true, false);
}

int TDbFile::RecordCountSel(const std::string& SelName) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return 0;
  Ref<IjivQuery> q = jiv->ExecQuery(FetchSessionName(), FDatabaseName, FPassword,
                                    "SELECT kind FROM " + QuotedIdent(FTableName) + " JOIN " + QuotedIdent(SelName) +
                                        " USING (Kind, Level, Specif, Number)",
                                    60000);
  if (!q) return 0;
  const int n = q->GetRecordCount();
  q->Close();
  return n;
}

std::int32_t TDbFile::RecordStreet(const void* Rec) {
  std::int32_t street = 0;
  TWork w(*this);
  if (!Table()) return 0;
  for (std::size_t i = 0; i < FWizards.size() && i < static_cast<std::size_t>(Table()->GetFieldCount()); ++i)
    if (FWizards[i].DataType == wtStreet || FWizards[i].DataType == wtStreetNumber) {
      const TjivValue v = Table()->GetTrueValue(Rec, static_cast<int>(i));
      street = v.IsNull() || v.IsEmpty() ? 0 : v.AsInteger();
    }
  return street;
}

void TDbFile::StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) {
  if (FWizards.empty() || FieldIndex < 0 || static_cast<std::size_t>(FieldIndex) >= FWizards.size()) return;
  try {
    const TWizardField& w = FWizards[static_cast<std::size_t>(FieldIndex)];
    switch (w.DataType) {
      case wtDocuments:
        Value = TjivValue(static_cast<std::int32_t>(FDocFile ? FDocFile->CountDocs(DbRecIdt(Rec)) : 0));
        break;
      case wtDocumentsName: {
        std::string names;
        if (FDocFile)
          for (const std::string& c : FDocFile->DocCaptions(DbRecIdt(Rec))) names += (names.empty() ? "" : "; ") + c;
        Value = TjivValue(names);
        break;
      }
      default:
        StoredProcedureValue(w, Value);
        break;
    }
  } catch (const std::exception& e) {
    Value = TjivValue(std::string("Error!"));
    WriteLog(mtErr, "TDbFile.StoredProcedure: Chyba při konverzi položky " + FieldName + " v souboru " + FTableName +
                        " - " + e.what());
  }
}

}  // namespace korvi
