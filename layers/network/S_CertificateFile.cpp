#include "layers/network/S_CertificateFile.h"

#include <exception>

#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/network/R_StnTableOpen.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

#pragma pack(push, 1)
struct TCertificateBuf {
  std::uint8_t CertificateType;
  std::uint32_t Id;
  TjivRefSlot ReferenceNumber;
  std::int32_t Authority;
  std::int32_t Division;
  TjivRefSlot Description;
  TjivRefSlot Place;
  TDateTime Date;
  TjivRefSlot Comment;
  TDateTime CreationTime;
  std::uint32_t CreationUser;
  TDateTime UpdateTime;
  std::uint32_t UpdateUser;
};
#pragma pack(pop)
static_assert(sizeof(TCertificateBuf) == 61);

struct TCertificateHold {
  TCertificateBuf B{};
  TCertificateHold() = default;
  explicit TCertificateHold(const TCertificateRec& R) {
    B.CertificateType = R.CertificateType;
    B.Id = R.Id;
    B.ReferenceNumber.SetText(R.ReferenceNumber);
    B.Authority = R.Authority;
    B.Division = R.Division;
    B.Description.SetText(R.Description);
    B.Place.SetText(R.Place);
    B.Date = R.Date;
    B.Comment.SetText(R.Comment);
    B.CreationTime = R.History.CreationTime;
    B.CreationUser = R.History.CreationUser;
    B.UpdateTime = R.History.UpdateTime;
    B.UpdateUser = R.History.UpdateUser;
  }
  ~TCertificateHold() {
    B.ReferenceNumber.Clear();
    B.Description.Clear();
    B.Place.Clear();
    B.Comment.Clear();
  }
  TCertificateHold(const TCertificateHold&) = delete;
  TCertificateHold& operator=(const TCertificateHold&) = delete;
  TCertificateRec Rec() const {
    TCertificateRec r;
    r.CertificateType = B.CertificateType;
    r.Id = B.Id;
    r.ReferenceNumber = B.ReferenceNumber.Text();
    r.Authority = B.Authority;
    r.Division = B.Division;
    r.Description = B.Description.Text();
    r.Place = B.Place.Text();
    r.Date = B.Date;
    r.Comment = B.Comment.Text();
    r.History = {B.CreationTime, B.CreationUser, B.UpdateTime, B.UpdateUser};
    return r;
  }
};

TWizardField Column(const char* Name, TWizardDataType Type = wtUnchanged, TWizardVisible Visible = wvShow,
                    bool ReadOnly = false) {
  TWizardField f;
  f.Name = Name;
  f.DataType = Type;
  f.Visible = Visible;
  f.ReadOnly = ReadOnly;
  return f;
}

TWizardFields MakeCertificateWizards() {
  TWizardFields w;
  TWizardField type = Column("CertificateType", wtItems, wvNever, true);
  type.Params = "\"0=Rozhodnutí\",\"1=Kolaudace\"";
  w.push_back(type);
  w.push_back(Column("Id", wtUnchanged, wvNever, true));
  TWizardField reference = Column("ReferenceNumber");
  reference.LinkIndex = "ReferenceNumber";
  w.push_back(reference);
  w.push_back(Column("Authority", wtStnAuthority));
  w.push_back(Column("Division", wtStnDivision));
  w.push_back(Column("Description"));
  w.push_back(Column("Place"));
  w.push_back(Column("Date"));
  w.push_back(Column("Comment", wtUnchanged, wvHide));
  TWizardField created = Column("CreationTime", wtCreationTime, wvHide);
  created.Agregation = agInterval;
  w.push_back(created);
  TWizardField creator = Column("CreationUser", wtCreationUser, wvHide);
  creator.Agregation = agCase;
  w.push_back(creator);
  TWizardField updated = Column("UpdateTime", wtUpdateTime, wvHide);
  updated.Agregation = agInterval;
  w.push_back(updated);
  TWizardField updater = Column("UpdateUser", wtUpdateUser, wvHide);
  updater.Agregation = agCase;
  w.push_back(updater);
  TWizardField docs = Column("Documents", wtDocuments, wvShow, true);
  docs.Width = 20;
  docs.Agregation = agSum;
  docs.Position = 1;
  w.push_back(docs);
  return w;
}

}  // namespace

const std::array<const char*, 2> CertificateTypeNames = {"Decree", "Approval"};
const std::array<const char*, 2> CertificateTypeNominative = {"rozhodnutí", "kolaudace"};
const std::array<const char*, 2> CertificateTypeGenitive = {"rozhodnutí", "kolaudací"};

TGrfIdt CertificateDocIdt(std::uint8_t CertificateType, std::uint32_t Id) {
  return TGrfIdt::Make(0, 0, CertificateType, std::int32_t(Id));
}

const TjivFields CertificateFields = MakeJivFields({
    TjivField::Make("CertificateType", "", jivByte, 0, fmData, "Typ dokumentu"),
    TjivField::Make("Id", "", jivWord32, 0, fmData, "Identifikátor"),
    TjivField::Make("ReferenceNumber", "", jivAnsiString, 40, fmData, "Číslo jednací"),
    TjivField::Make("Authority", "", jivInt32, 0, fmData, "Název úřadu"),
    TjivField::Make("Division", "", jivInt32, 0, fmData, "Odbor"),
    TjivField::Make("Description", "", jivAnsiString, 100, fmData, "Popis listiny"),
    TjivField::Make("Place", "", jivAnsiString, 100, fmData, "Místo"),
    TjivField::Make("Date", "", jivDate, 0, fmData, "Datum vydání"),
    TjivField::Make("Comment", "", jivAnsiText, 0, fmData, "Poznámka"),
    TjivField::Make("CreationTime", "", jivDateTime, 0, fmData, "Datum založení"),
    TjivField::Make("CreationUser", "", jivWord32, 0, fmData, "Založil"),
    TjivField::Make("UpdateTime", "", jivDateTime, 0, fmData, "Datum změny"),
    TjivField::Make("UpdateUser", "", jivWord32, 0, fmData, "Změnil"),
    TjivField::Make("Documents", "", jivInt32, 0, fmCalculated, "Připojené dokumenty"),
});

const TjivIndices CertificateIndices = MakeJivIndices({
    TjivIndex::Make("Id", "CertificateType;Id", "Identifikátor", false, true, false, false),
    TjivIndex::Make("ReferenceNumber", "CertificateType;ReferenceNumber", "Číslo jednací", true, true, false, false),
    TjivIndex::Make("Place", "CertificateType;Place", "Místo", false, false, false, false),
});

const TWizardFields CertificateWizards = MakeCertificateWizards();

TjivTableInfo TCertificateFile::TableInfo() { return StnTableInfo(ftStnCertificate, 2, 1, sizeof(TCertificateBuf)); }

Ref<ICertificateFile> TCertificateFile::Open(const std::string& aDatabaseName, const std::string& aTableName,
                                             TJivError& aError) {
  const TjivTableOpenOptions options{ooCanCreate, ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields,
                                     ooTestIndices};
  return StnMakeTable<TCertificateFile>("TCertificateFile.Open", "", omOpen, aDatabaseName, aTableName, TableInfo(),
                                        options, CertificateFields, CertificateIndices, aError, aTableName + "_Doc");
}

Ref<ICertificateFile> TCertificateFile::Open(const std::string& aSession, const std::string& aDatabaseName,
                                             const std::string& aTableName, std::uint32_t Owner,
                                             const std::string& AppName, TjivTableOpenOptions Options,
                                             TJivError& aError) {
  TjivTableInfo info = TableInfo();
  info.Owner = Owner;
  info.AppName = AppName;
  Options.Include(ooCanRestructure);
  return StnMakeTable<TCertificateFile>("TCertificateFile.Open", aSession, omOpen, aDatabaseName, aTableName, info,
                                        Options, CertificateFields, CertificateIndices, aError, aTableName + "_Doc");
}

std::int32_t TCertificateFile::GetLastId(TCertificateType aCertificateType) {
  TWork w(*this);
  if (!Table()) return 0;
  Table()->SetActiveIndex("Id");
  if (!Table()->RangeApplyF({TjivValue(int(aCertificateType)), TjivValue(std::int64_t(1))},
                            {TjivValue(int(aCertificateType)), TjivValue(std::int64_t(4294967295u))}))
    return 0;
  struct TClear {
    IjivTable& T;
    ~TClear() { T.RangeClear(); }
  } clear{*Table()};
  Table()->Last();
  TCertificateHold rec;
  if (Table()->GetRecordCount() <= 0 || !Table()->RecordRead(&rec.B, false)) return 1;
  return std::int32_t(rec.B.Id + 1);
}

bool TCertificateFile::RecordRead(TCertificateType aCertificateType, std::uint32_t aId, TCertificateRec& aRec) {
  aRec = TCertificateRec{};
  TWork w(*this);
  if (!Table()) return false;
  TCertificateHold key;
  key.B.CertificateType = aCertificateType;
  key.B.Id = aId;
  Table()->SetActiveIndex("Id");
  if (!Table()->RecordFind(&key.B, true, 2)) return false;
  aRec = key.Rec();
  return true;
}

bool TCertificateFile::RecordRead(TCertificateType aCertificateType, const std::string& aReferenceNumber,
                                  TCertificateRec& aRec) {
  aRec = TCertificateRec{};
  TWork w(*this);
  if (!Table()) return false;
  TCertificateHold key;
  key.B.CertificateType = aCertificateType;
  key.B.ReferenceNumber.SetText(aReferenceNumber);
  Table()->SetActiveIndex("ReferenceNumber");
  if (!Table()->RecordFind(&key.B, true, 2)) return false;
  aRec = key.Rec();
  return true;
}

bool TCertificateFile::RecordWrite(const TCertificateRec& aRec) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Id");
  TCertificateHold hold(aRec);
  if (Table()->Seek(&hold.B, true, 2, rdForward)) return Table()->RecordModify(&hold.B, true);
  return Table()->RecordAdd(&hold.B);
}

bool TCertificateFile::RecordDelete(TCertificateType aCertificateType, std::uint32_t aId) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Id");
  if (!Table()->SeekF({TjivValue(int(aCertificateType)), TjivValue(std::int64_t(aId))}, true)) return false;
  return Table()->RecordDelete();
}

std::int32_t TCertificateFile::DocumentsCount(TCertificateType aCertificateType, std::uint32_t aId) {
  return FDocFile ? FDocFile->CountDocs(CertificateDocIdt(aCertificateType, aId), AllDocumentTypes, "*") : 0;
}

bool TCertificateFile::RecordExists(TCertificateType aCertificateType, std::uint32_t aId) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Id");
  return Table()->SeekF({TjivValue(int(aCertificateType)), TjivValue(std::int64_t(aId))}, true);
}

bool TCertificateFile::RecordExists(TCertificateType aCertificateType, const std::string& aReferenceNumber) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("ReferenceNumber");
  return Table()->SeekF({TjivValue(int(aCertificateType)), TjivValue(aReferenceNumber)}, true);
}

bool TCertificateFile::RecordsRead(TCertificateType aCertificateType, const std::vector<std::uint32_t>& aIds,
                                   std::vector<TCertificateRec>& aRecs) {
  aRecs.assign(aIds.size(), TCertificateRec{});
  for (std::size_t i = 0; i < aIds.size(); ++i)
    if (!RecordRead(aCertificateType, aIds[i], aRecs[i])) {
      aRecs[i] = TCertificateRec{};
      aRecs[i].CertificateType = aCertificateType;
      aRecs[i].Id = aIds[i];
    }
  return true;
}

bool TCertificateFile::Clear(TCertificateTypes aCertificateTypes) {
  if (aCertificateTypes.Contains(ctDecree) && aCertificateTypes.Contains(ctApproval)) return TJivFile::Clear();
  if (!aCertificateTypes.Contains(ctDecree) && !aCertificateTypes.Contains(ctApproval)) return true;
  TWork w(*this);
  if (!Table()) return false;
  const int type = aCertificateTypes.Contains(ctDecree) ? ctDecree : ctApproval;
  if (!Table()->FilterApply("TCertificateFile.Clear", "CertificateType = " + std::to_string(type))) return false;
  const bool done = Table()->Clear();
  Table()->FilterRemove("TCertificateFile.Clear");
  return done;
}

void TCertificateFile::Close() {
  TJivFile::Close();
  if (FDocFile) FDocFile->Close();
  FDocFile = nullptr;
}

void TCertificateFile::StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName,
                                       TjivValue& Value) {
  if (FieldIndex < 0 || std::size_t(FieldIndex) >= CertificateWizards.size()) return;
  const auto* r = static_cast<const TCertificateBuf*>(Rec);
  try {
    switch (CertificateWizards[std::size_t(FieldIndex)].DataType) {
      case wtUnchanged:
      case wtCreationTime:
      case wtUpdateTime:
        break;
      case wtItems: {
        TStringList items;
        items.SetCommaText(CertificateWizards[std::size_t(FieldIndex)].Params);
        const int i = items.IndexOfName(Value.AsString());
        Value = TjivValue(i >= 0 ? items.ValueFromIndex(i) : std::string("???"));
        break;
      }
      case wtCreationUser:
      case wtUpdateUser:
        if (const Ref<ISysAdminMgr> sys = TablesSysAdmin())
          Value = TjivValue(
              sys->GetUserName(CertificateWizards[std::size_t(FieldIndex)].DataType == wtCreationUser
                                   ? r->CreationUser
                                   : r->UpdateUser));
        break;
      case wtStnAuthority:
        if (const Ref<ILayerStnTexts> stn = StnLayerTexts()) Value = TjivValue(stn->GetNameAuthority(r->Authority));
        break;
      case wtStnDivision:
        if (const Ref<ILayerStnTexts> stn = StnLayerTexts()) Value = TjivValue(stn->GetNameDivision(r->Division));
        break;
      case wtDocuments:
        Value = TjivValue(std::int32_t(
            FDocFile ? FDocFile->CountDocs(CertificateDocIdt(r->CertificateType, r->Id), AllDocumentTypes, "*")
                     : 0));
        break;
      default:
        Value = TjivValue(std::string("not implemented"));
        break;
    }
  } catch (const std::exception& e) {
    Value = TjivValue(std::string("Error!"));
    WriteLog(mtErr, "TCertificateFile.StoredProcedure: Chyba při konverzi položky " + FieldName + " v souboru " +
                        FetchTableName() + " - " + e.what());
  }
}

}  // namespace korvi
