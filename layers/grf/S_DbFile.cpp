#include "layers/grf/S_DbFile.h"

#include <algorithm>
#include <cstring>

#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/R_ColumnValues.h"
#include "objects/I_ObjServices.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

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

TjivTableInfo TDbFile::AppDatabaseInfo(TVersion Version, int RecordSize) {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftAppDatabase;
  info.Version = Version;
  info.RecordSize = RecordSize;
  if (const Ref<IAsc> asc = TablesASC()) {
    info.Owner = asc->AppOwner();
    info.AppName = asc->AppName();
    info.Created = asc->ServerTime();
  }
  return info;
}

Ref<IDbFile> TDbFile::Open(const std::string& SessionName, const std::string& Database,
                           const std::string& GrfTableName, const std::string& DbTableName,
                           const std::string& Password, const TjivFields& Fields, const TjivIndices& Indices,
                           const TWizardFields& Wizards, TVersion Version, int RecordSize,
                           TjivTableOpenOptions OpenOptions, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return nullptr;
  const TjivTableInfo info = AppDatabaseInfo(Version, RecordSize);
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

TReadResult TDbFile::ReadRecordsSel(TProgressMode Progress, const std::string& ProgressCaption,
                                    const Ref<ISelectFile>& SeleF, const std::string& Filter, bool WithBlobs,
                                    const TRecReadProc& ReadProc) {
  TWork w(*this);
  if (!Table() || !SeleF) return lrError;
  Table()->ActivatePrimaryIndex();
  TDbRecBuf b(Table());
  return SeleF->ReadIdts(Progress, ProgressCaption, Filter, [&](const TGrfIdt& Idt, double) {
    // The buffer is reused: what the last record's texts and streams hold goes back first.
    Table()->RecordNullDynFields(b.B.data());
    std::fill(b.B.begin(), b.B.end(), std::uint8_t{0});
    SetDbRecIdt(b.B.data(), Idt);
    if (Table()->RecordFind(b.B.data(), WithBlobs, 4) && ReadProc) ReadProc(b.B.data());
  });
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
    const TGrfIdt idt = DbRecIdt(Rec);
    switch (w.DataType) {
      case wtGrfLevel: {
        const Ref<IMapObjServices> services = ObjServices();
        const Ref<IGRFCache> cache = services ? services->GRFCache() : nullptr;
        if (!cache) break;
        const Ref<IInterface> def =
            cache->CreateDefinition(ltGrf, TJivFullName::Make(FDatabaseName, FGrfTableName, FPassword), 128);
        const auto level = static_cast<std::uint16_t>(Value.AsInteger());
        if (const Ref<INVLevels> levels = QueryInterface<INVLevels>(def))
          Value = TjivValue(levels->GetLevelShortName(level, "", false));
        else if (const Ref<IObjLevels> plain = QueryInterface<IObjLevels>(def))
          Value = TjivValue(plain->GetLevelShortName(level, ""));
        break;
      }
      case wtDocuments:
        Value = TjivValue(static_cast<std::int32_t>(FDocFile ? FDocFile->CountDocs(idt) : 0));
        break;
      case wtLock: {
        std::string text;
        if (GrfLockText(FDatabaseName, FGrfTableName, idt, text)) Value = TjivValue(text);
        break;
      }
      case wtSelect: {
        const Ref<ILayerGrfState> layer = GrfLayerState();
        const Ref<ISelectFile> sel = layer && SameText(layer->ActiveTableName(), FGrfTableName) ? layer->SelectFile()
                                                                                                : nullptr;
        Value = TjivValue(sel ? sel->Exists(idt) : false);
        break;
      }
      case wtObjectName:
        if (const Ref<ILayerGrfState> layer = GrfLayerState()) Value = TjivValue(layer->ObjectName(FGrfTableName, idt));
        break;
      case wtDocumentsName: {
        std::string names;
        if (FDocFile)
          for (const std::string& c : FDocFile->DocCaptions(idt)) names += (names.empty() ? "" : "; ") + c;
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
