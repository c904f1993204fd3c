#include "layers/network/S_CrossingFile.h"

#include "base/R_Log.h"
#include "layers/network/R_StnTableOpen.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

constexpr const char* CrossingCaller = "TCrossingFile.Open";

#pragma pack(push, 1)
struct TCrossingBuf {
  std::uint8_t Kind;
  std::uint16_t Level;
  std::int32_t Specif;
  std::int32_t Number;
  std::int32_t CrossingNumber;
  TjivRefSlot Name;
  std::int32_t MainStreetNumber;
  std::int32_t SecondStreetNumber;
  std::uint8_t CrossingType;
  std::int32_t Cadaster;
  std::int32_t District;
  TjivRefSlot Comment;
  TDateTime CreationTime;
  std::uint32_t CreationUser;
  TDateTime UpdateTime;
  std::uint32_t UpdateUser;
};
#pragma pack(pop)
static_assert(sizeof(TCrossingBuf) == 64);

struct TCrossingHold {
  TCrossingBuf B{};
  TCrossingHold() = default;
  explicit TCrossingHold(const TCrossingRec& R) {
    B.Kind = R.Idt.Kind;
    B.Level = R.Idt.Level;
    B.Specif = R.Idt.Specif;
    B.Number = R.Idt.Number;
    B.CrossingNumber = R.CrossingNumber;
    B.Name.SetText(R.Name);
    B.MainStreetNumber = R.MainStreetNumber;
    B.SecondStreetNumber = R.SecondStreetNumber;
    B.CrossingType = R.CrossingType;
    B.Cadaster = R.Cadaster;
    B.District = R.District;
    B.Comment.SetText(R.Comment);
    B.CreationTime = R.History.CreationTime;
    B.CreationUser = R.History.CreationUser;
    B.UpdateTime = R.History.UpdateTime;
    B.UpdateUser = R.History.UpdateUser;
  }
  ~TCrossingHold() {
    B.Name.Clear();
    B.Comment.Clear();
  }
  TCrossingHold(const TCrossingHold&) = delete;
  TCrossingHold& operator=(const TCrossingHold&) = delete;
  TCrossingRec Rec() const {
    TCrossingRec r;
    r.Idt = TGrfIdt::Make(B.Kind, B.Level, B.Specif, B.Number);
    r.CrossingNumber = B.CrossingNumber;
    r.Name = B.Name.Text();
    r.MainStreetNumber = B.MainStreetNumber;
    r.SecondStreetNumber = B.SecondStreetNumber;
    r.CrossingType = B.CrossingType;
    r.Cadaster = B.Cadaster;
    r.District = B.District;
    r.Comment = B.Comment.Text();
    r.History = {B.CreationTime, B.CreationUser, B.UpdateTime, B.UpdateUser};
    return r;
  }
};

}  // namespace

TGrfIdt CrossingDocIdt(std::int32_t CrossingNumber) { return TGrfIdt::Make(1, 3, 0, CrossingNumber); }

const TjivFields CrossingFields = MakeJivFields({
    TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh"),
    TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
    TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
    TjivField::Make("Number", "CrossingNumber", jivInt32, 0, fmData, "Číslo objektu"),
    TjivField::Make("CrossingNumber", "", jivInt32, 0, fmData, "Číslo křižovatky"),
    TjivField::Make("Name", "", jivAnsiString, 255, fmData, "Název křižovatky"),
    TjivField::Make("MainStreetNumber", "", jivInt32, 0, fmData, "Hlavní ulice"),
    TjivField::Make("SecondStreetNumber", "", jivInt32, 0, fmData, "Vedlejší ulice"),
    TjivField::Make("CrossingType", "", jivByte, 0, fmData, "Typ křižovatky"),
    TjivField::Make("Streets", "", jivAnsiText, 0, fmCalculated, "Ramena"),
    TjivField::Make("Cadaster", "", jivInt32, 0, fmData, "Katastr"),
    TjivField::Make("District", "", jivInt32, 0, fmData, "Městská část"),
    TjivField::Make("Comment", "", jivAnsiText, 0, fmData, "Poznámky"),
    TjivField::Make("CreationTime", "", jivDateTime, 0, fmData, "Datum založení"),
    TjivField::Make("CreationUser", "", jivWord32, 0, fmData, "Založil"),
    TjivField::Make("UpdateTime", "", jivDateTime, 0, fmData, "Datum aktualizace"),
    TjivField::Make("UpdateUser", "", jivWord32, 0, fmData, "Aktualizoval"),
    TjivField::Make("Select", "", jivPicture, 0, fmCalculated, "Výběr"),
    TjivField::Make("Documents", "", jivInt32, 0, fmCalculated, "Připojené dokumenty"),
});

const TjivIndices CrossingIndices = MakeJivIndices({
    TjivIndex::Make("Idt", "Kind;Level;Specif;Number", "Číslo objektu", true, true, false, false),
    TjivIndex::Make("CrossingNumber", "CrossingNumber", "Číslo křižovatky", false, true, false, false),
    TjivIndex::Make("Name", "Name", "Název křižovatky", false, false, false, false),
});

TjivTableInfo TCrossingFile::TableInfo() {
  return StnTableInfo(ftStnCrossing, 2, 0, static_cast<std::int32_t>(sizeof(TCrossingBuf)));
}

Ref<ICrossingFile> TCrossingFile::Attach(const std::string& Database, const std::string& Table) {
  TJivError error;
  return StnMakeTable<TCrossingFile>(CrossingCaller, "", omAttach, Database, Table, TableInfo(), StnTableOptions(),
                                     CrossingFields, CrossingIndices, error);
}

Ref<ICrossingFile> TCrossingFile::Open(const std::string& Database, const std::string& Table, TJivError& Error) {
  return StnMakeTable<TCrossingFile>(CrossingCaller, "", omOpen, Database, Table, TableInfo(), StnTableOptions(),
                                     CrossingFields, CrossingIndices, Error);
}

Ref<ICrossingFile> TCrossingFile::Open(const std::string& Session, const std::string& Database,
                                       const std::string& Table, std::uint32_t Owner, const std::string& AppName,
                                       TjivTableOpenOptions OpenOptions, TJivError& Error) {
  return StnOpenOwned<TCrossingFile>(CrossingCaller, Session, Database, Table, TableInfo(), Owner, AppName, OpenOptions,
                                     CrossingFields, CrossingIndices, Error);
}

namespace {
bool ReadCrossingOf(const Ref<IjivTable>& Table, std::int32_t CrossNumber, bool WithComment, TCrossingRec& Rec) {
  Rec = TCrossingRec{};
  if (!Table) return false;
  TCrossingHold key;
  key.B.CrossingNumber = CrossNumber;
  Table->SetActiveIndex("CrossingNumber");
  if (!Table->RecordFind(&key.B, WithComment, 1)) return false;
  Rec = key.Rec();
  return true;
}
}  // namespace

bool TCrossingFile::ReadCrossing(std::int32_t CrossNumber, TCrossingRec& Rec) {
  TWork w(*this);
  return ReadCrossingOf(Table(), CrossNumber, true, Rec);
}

bool TCrossingFile::ReadCrossingHead(std::int32_t CrossNumber, TCrossingRec& Rec) {
  TWork w(*this);
  return ReadCrossingOf(Table(), CrossNumber, false, Rec);
}

bool TCrossingFile::CrossingExist(std::int32_t aCrossNumber) {
  TWork w(*this);
  if (!Table()) return false;
  TCrossingHold key;
  key.B.CrossingNumber = aCrossNumber;
  Table()->SetActiveIndex("CrossingNumber");
  const bool found = Table()->Seek(&key.B, true, 1, rdForward);
  Table()->ActivatePrimaryIndex();
  return found;
}

bool TCrossingFile::DeleteCrossing(std::int32_t CrossNumber) {
  TWork w(*this);
  if (!Table()) return false;
  TCrossingHold key;
  key.B.CrossingNumber = CrossNumber;
  return StnDeleteRecord(*Table(), "CrossingNumber", key, 1);
}

bool TCrossingFile::WriteCrossing(const TCrossingRec& Rec, bool SetHistory) {
  TWork w(*this);
  if (!Table()) return false;
  TCrossingHold key;
  key.B.Kind = Rec.Idt.Kind;
  key.B.Level = Rec.Idt.Level;
  key.B.Specif = Rec.Idt.Specif;
  key.B.Number = Rec.Idt.Number;
  return StnWriteRecord(*Table(), "", key, 4, Rec, SetHistory, "", "");
}

bool TCrossingFile::AddCrossing(const TCrossingRec& Rec, bool SetHistory) {
  TWork w(*this);
  return Table() && StnAddRecord<TCrossingHold>(*Table(), Rec, SetHistory, "");
}

bool TCrossingFile::AnyRecord() {
  TWork w(*this);
  if (!Table()) return false;
  Table()->ActivatePrimaryIndex();
  Table()->First();
  TCrossingHold rec;
  return Table()->RecordRead(&rec.B, false);
}

void TCrossingFile::StoredProcedure(const void* Rec, int, const std::string& FieldName, TjivValue& Value) {
  const auto* r = static_cast<const TCrossingBuf*>(Rec);
  if (SameText(FieldName, "MainStreetNumber") || SameText(FieldName, "SecondStreetNumber")) {
    if (const Ref<ILayerStnTexts> stn = StnLayerTexts())
      Value = TjivValue(stn->StreetName(SameText(FieldName, "MainStreetNumber") ? r->MainStreetNumber
                                                                                 : r->SecondStreetNumber,
                                        ""));
  } else if (SameText(FieldName, "CrossingType")) {
    Value = TjivValue(CodeName(CrossingTypeNames, r->CrossingType));
  } else if (SameText(FieldName, "Streets")) {
    if (const Ref<ILayerStnTexts> stn = StnLayerTexts())
      Value = TjivValue(stn->CrossingName(r->CrossingNumber, cncStreets));
  } else if (SameText(FieldName, "Cadaster") || SameText(FieldName, "District")) {
    const bool dst = SameText(FieldName, "District");
    std::string name;
    if (StnAreaName(dst, dst ? r->District : r->Cadaster, name)) Value = TjivValue(name);
  } else if (SameText(FieldName, "CreationUser") || SameText(FieldName, "UpdateUser")) {
    if (const Ref<ISysAdminMgr> sys = TablesSysAdmin())
      Value = TjivValue(sys->GetUserName(SameText(FieldName, "CreationUser") ? r->CreationUser : r->UpdateUser));
  } else if (SameText(FieldName, "Documents")) {
    Value = TjivValue(
        std::int32_t(FDocFile ? FDocFile->CountDocs(CrossingDocIdt(r->CrossingNumber), AllDocumentTypes, "*") : 0));
  }
}

}  // namespace korvi
