#include "layers/network/S_StreetFile.h"

#include <cmath>

#include "base/R_Log.h"
#include "layers/network/R_StnTableOpen.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

constexpr const char* StreetCaller = "TStreetFile.Open";
constexpr const char* FindNamesFilter = "FindNames";
constexpr int NamesBatch = 1000;

#pragma pack(push, 1)
struct TStreetBuf {
  std::int32_t StreetNumber;
  TjivRefSlot Name;
  TDateTime RiseDate;
  TjivRefSlot Comment;
  TDateTime CreationTime;
  std::uint32_t CreationUser;
  TDateTime UpdateTime;
  std::uint32_t UpdateUser;
};
#pragma pack(pop)
static_assert(sizeof(TStreetBuf) == 44);

struct TStreetHold {
  TStreetBuf B{};
  TStreetHold() = default;
  explicit TStreetHold(const TStreetRec& R) {
    B.StreetNumber = R.StreetNumber;
    B.Name.SetText(R.Name);
    B.RiseDate = R.RiseDate;
    B.Comment.SetText(R.Comment);
    B.CreationTime = R.History.CreationTime;
    B.CreationUser = R.History.CreationUser;
    B.UpdateTime = R.History.UpdateTime;
    B.UpdateUser = R.History.UpdateUser;
  }
  ~TStreetHold() {
    B.Name.Clear();
    B.Comment.Clear();
  }
  TStreetHold(const TStreetHold&) = delete;
  TStreetHold& operator=(const TStreetHold&) = delete;
  TStreetRec Rec() const {
    TStreetRec r;
    r.StreetNumber = B.StreetNumber;
    r.Name = B.Name.Text();
    r.RiseDate = B.RiseDate;
    r.Comment = B.Comment.Text();
    r.History = {B.CreationTime, B.CreationUser, B.UpdateTime, B.UpdateUser};
    return r;
  }
};

struct TStreetBatch {
  IjivDataSource& Source;
  std::vector<TStreetBuf> Recs;
  ~TStreetBatch() { Source.RecordsNullDynFields(Recs.data(), int(Recs.size())); }
};

}  // namespace

TGrfIdt StreetDocIdt(std::int32_t StreetNumber) { return TGrfIdt::Make(2, 2, 0, StreetNumber); }

const TjivFields StreetFields = MakeJivFields({
    TjivField::Make("StreetNumber", "Number", jivInt32, 0, fmData, "Číslo ulice"),
    TjivField::Make("Name", "", jivAnsiString, 64, fmData, "Název ulice"),
    TjivField::Make("RiseDate", "", jivDate, 0, fmData, "Datum vzniku ulice"),
    TjivField::Make("Comment", "", jivAnsiText, 0, fmData, "Poznámky"),
    TjivField::Make("CreationTime", "", jivDateTime, 0, fmData, "Datum založení"),
    TjivField::Make("CreationUser", "", jivWord32, 0, fmData, "Založil"),
    TjivField::Make("UpdateTime", "", jivDateTime, 0, fmData, "Datum aktualizace"),
    TjivField::Make("UpdateUser", "", jivWord32, 0, fmData, "Aktualizoval"),
    TjivField::Make("LapLengthInv", "", jivDouble, 0, fmCalculated, "Inventární délka ulice"),
    TjivField::Make("LapLengthTotal", "", jivDouble, 0, fmCalculated, "Celková délka ulice"),
    TjivField::Make("LapLengthMap", "", jivDouble, 0, fmCalculated, "Mapová délka ulice"),
    TjivField::Make("Select", "", jivPicture, 0, fmCalculated, "Výběr"),
    TjivField::Make("Documents", "", jivInt32, 0, fmCalculated, "Připojené dokumenty"),
});

const TjivIndices StreetIndices = MakeJivIndices({
    TjivIndex::Make("StreetNumber", "StreetNumber", "Číslo ulice", true, true, false, false),
    TjivIndex::Make("Name", "Name", "Název ulice", false, true, false, false),
});

TjivTableInfo TStreetFile::TableInfo() {
  return StnTableInfo(ftStnStreet, 1, 1, static_cast<std::int32_t>(sizeof(TStreetBuf)));
}

Ref<IStreetFile> TStreetFile::Attach(const std::string& Database, const std::string& Table) {
  TJivError error;
  return StnMakeTable<TStreetFile>(StreetCaller, "", omAttach, Database, Table, TableInfo(), StnTableOptions(),
                                   StreetFields, StreetIndices, error);
}

Ref<IStreetFile> TStreetFile::Open(const std::string& Database, const std::string& Table, TJivError& Error) {
  return StnMakeTable<TStreetFile>(StreetCaller, "", omOpen, Database, Table, TableInfo(), StnTableOptions(),
                                   StreetFields, StreetIndices, Error);
}

Ref<IStreetFile> TStreetFile::Open(const std::string& Session, const std::string& Database, const std::string& Table,
                                   std::uint32_t Owner, const std::string& AppName, TjivTableOpenOptions OpenOptions,
                                   TJivError& Error) {
  return StnOpenOwned<TStreetFile>(StreetCaller, Session, Database, Table, TableInfo(), Owner, AppName, OpenOptions,
                                   StreetFields, StreetIndices, Error);
}

namespace {
bool ReadStreetOf(const Ref<IjivTable>& Table, std::int32_t StreetNumber, bool WithComment, TStreetRec& Rec) {
  Rec = TStreetRec{};
  if (!Table) return false;
  TStreetHold key;
  key.B.StreetNumber = StreetNumber;
  Table->SetActiveIndex("StreetNumber");
  if (!Table->RecordFind(&key.B, WithComment, 1)) return false;
  Rec = key.Rec();
  return true;
}
}  // namespace

bool TStreetFile::ReadStreet(std::int32_t StreetNumber, TStreetRec& Rec) {
  TWork w(*this);
  return ReadStreetOf(Table(), StreetNumber, true, Rec);
}

bool TStreetFile::ReadStreetHead(std::int32_t StreetNumber, TStreetRec& Rec) {
  TWork w(*this);
  return ReadStreetOf(Table(), StreetNumber, false, Rec);
}

std::int32_t TStreetFile::FindNumber(const std::string& Name) {
  TWork w(*this);
  if (!Table()) return 0;
  TStreetHold key;
  key.B.Name.SetText(Name);
  Table()->SetActiveIndex("Name");
  const bool found = Table()->RecordFind(&key.B, false, 1);
  Table()->ActivatePrimaryIndex();
  return found ? key.B.StreetNumber : 0;
}

bool TStreetFile::SearchStreetNumber(const std::string& aStreetName, std::int32_t& aStreetNumber) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Name");
  if (!Table()->SeekF(TjivValues{TjivValue(aStreetName)}, true)) return false;
  TStreetHold rec;
  if (!Table()->RecordRead(&rec.B, false)) return false;
  aStreetNumber = rec.B.StreetNumber;
  return true;
}

bool TStreetFile::DeleteStreet(std::int32_t StreetNumber) {
  TWork w(*this);
  if (!Table()) return false;
  TStreetHold key;
  key.B.StreetNumber = StreetNumber;
  return StnDeleteRecord(*Table(), "", key, 1);
}

bool TStreetFile::WriteStreet(const TStreetRec& Rec, bool SetHistory) {
  TWork w(*this);
  if (!Table()) return false;
  TStreetHold key;
  key.B.StreetNumber = Rec.StreetNumber;
  return StnWriteRecord(*Table(), "", key, 1, Rec, SetHistory, "TStreetFile: Chyba při změně ulic uliční sítě",
                        "TStreetFile: Chyba při přidávání ulic uliční sítě");
}

bool TStreetFile::AddStreet(const TStreetRec& Rec, bool SetHistory) {
  TWork w(*this);
  return Table() && StnAddRecord<TStreetHold>(*Table(), Rec, SetHistory, "TStreetFile: Chyba při přidávání ulic uliční sítě");
}

bool TStreetFile::AnyRecord() {
  TWork w(*this);
  if (!Table()) return false;
  Table()->ActivatePrimaryIndex();
  Table()->First();
  TStreetHold rec;
  return Table()->RecordRead(&rec.B, false);
}

void TStreetFile::ForNames(const std::string& Pattern, TMatchMode FindMode, bool IgnoreNegativeness,
                           const std::function<void(std::int32_t, const std::string&)>& Proc) {
  TWork w(*this);
  if (!Table()) return;
  IjivTable& t = *Table();
  t.SetActiveIndex("Name");
  const bool ranged = !Pattern.empty() && FindMode == mmStartsWith;
  const bool filtered = !Pattern.empty() && FindMode == mmContains;
  struct TUndo {
    IjivTable& T;
    bool Ranged, Filtered;
    ~TUndo() {
      if (Ranged) T.RangeClear();
      if (Filtered) T.FilterRemove(FindNamesFilter);
    }
  } undo{t, ranged, filtered};
  if (ranged) {
    TStreetHold from, to;
    from.B.Name.SetText(Pattern);
    to.B.Name.SetText(Pattern + "ŽŽŽ");
    if (!t.RangeApply(&from.B, &to.B, 1, 1)) return;
  }
  // The pattern is the user's text: it enters the condition only as a quoted literal.
  if (filtered && !t.FilterApply(FindNamesFilter, "name like " + QuotedStr("%" + Pattern + "%"))) return;
  // The index compares without regard to accents as well, so its range also holds names that
  // only sort among the pattern's ("Lesnická" for "Lesní"): those are not taken.
  const std::string prefix = AnsiLowerCase(Pattern);
  TStreetBatch batch{t, std::vector<TStreetBuf>(NamesBatch, TStreetBuf{})};
  t.First();
  for (;;) {
    int read = 0;
    const bool more = t.RecordsRead(batch.Recs.data(), NamesBatch, read, false, rdForward);
    for (int i = 0; i < read; ++i) {
      const TStreetBuf& b = batch.Recs[std::size_t(i)];
      if (IgnoreNegativeness && b.StreetNumber <= 0) continue;
      const std::string name = b.Name.Text();
      if (ranged && !AnsiLowerCase(name).starts_with(prefix)) continue;
      Proc(b.StreetNumber, name);
    }
    if (!more || read < NamesBatch) break;
  }
}

void TStreetFile::FindNames(const std::string& Pattern, TMatchMode FindMode, std::vector<std::string>& Names,
                            bool WithNumbers, bool IgnoreNegativeness) {
  Names.clear();
  ForNames(Pattern, FindMode, IgnoreNegativeness, [&](std::int32_t Number, const std::string& Name) {
    Names.push_back(WithNumbers ? std::to_string(Number) + "=" + Name : Name);
  });
}

void TStreetFile::FindNames(const std::string& Pattern, TMatchMode FindMode, const Ref<IXmlNode>& Node,
                            const std::string& KeyName, bool IgnoreNegativeness) {
  if (!Node) return;
  ForNames(Pattern, FindMode, IgnoreNegativeness, [&](std::int32_t Number, const std::string& Name) {
    const Ref<IXmlNode> item = Node->WriteStr(KeyName, "");
    if (!item) return;
    item->WriteInteger("id", Number);
    item->WriteStr("name", Name);
  });
}

void TStreetFile::Close() {
  TJivFile::Close();
  if (FDocFile) FDocFile->Close();
  FDocFile = nullptr;
}

void TStreetFile::StoredProcedure(const void* Rec, int, const std::string& FieldName, TjivValue& Value) {
  const auto* r = static_cast<const TStreetBuf*>(Rec);
  if (SameText(FieldName, "CreationUser") || SameText(FieldName, "UpdateUser")) {
    if (const Ref<ISysAdminMgr> sys = TablesSysAdmin())
      Value = TjivValue(sys->GetUserName(SameText(FieldName, "CreationUser") ? r->CreationUser : r->UpdateUser));
  } else if (SameText(FieldName, "LapLengthInv") || SameText(FieldName, "LapLengthTotal") ||
             SameText(FieldName, "LapLengthMap")) {
    const TStreetLengthType type = SameText(FieldName, "LapLengthInv")     ? slInventory
                                   : SameText(FieldName, "LapLengthTotal") ? slTotal
                                                                           : slMap;
    if (const Ref<ILayerStnTexts> stn = StnLayerTexts())
      Value = TjivValue(double(std::llround(stn->StreetLength(r->StreetNumber, type))));
  } else if (SameText(FieldName, "Documents")) {
    Value = TjivValue(
        std::int32_t(FDocFile ? FDocFile->CountDocs(StreetDocIdt(r->StreetNumber), AllDocumentTypes, "*") : 0));
  }
}

}  // namespace korvi
