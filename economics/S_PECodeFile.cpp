#include "economics/S_PECodeFile.h"

#include <limits>
#include <random>

#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

#pragma pack(push, 1)
struct TPECodeFileBuf {
  TjivRefSlot Name;
  TjivRefSlot Caption;
  std::int32_t Number;
  TjivRefSlot Code;
  TjivRefSlot Content;
};
#pragma pack(pop)
static_assert(sizeof(TPECodeFileBuf) == 20);

struct TPECodeFileHold {
  TPECodeFileBuf B{};
  TPECodeFileHold() = default;
  explicit TPECodeFileHold(const TPECodeFileRec& R) {
    B.Name.SetText(R.Name);
    B.Caption.SetText(R.Caption);
    B.Number = R.Number;
    B.Code.SetText(R.Code);
    B.Content.SetText(R.Content);
  }
  ~TPECodeFileHold() {
    B.Name.Clear();
    B.Caption.Clear();
    B.Code.Clear();
    B.Content.Clear();
  }
  TPECodeFileHold(const TPECodeFileHold&) = delete;
  TPECodeFileHold& operator=(const TPECodeFileHold&) = delete;
  TPECodeFileRec Rec() const { return {B.Name.Text(), B.Caption.Text(), B.Number, B.Code.Text(), B.Content.Text()}; }
};

TPECodeFileRec PEKey(const std::string& aName, std::int32_t aNumber) {
  TPECodeFileRec r;
  r.Name = aName;
  r.Number = aNumber;
  return r;
}

TPECodeFileRec PECodeKey(const std::string& aName, const std::string& aCode) {
  TPECodeFileRec r;
  r.Name = aName;
  r.Code = aCode;
  return r;
}

}  // namespace

const TPECodeList PECodeLists[7] = {
    {"TypDokl", "Typ dokladu"},   {"SkupMaj", "Skupina majetku"},         {"TypOdpisu", "Typ odpisu"},
    {"DruhMaj", "Druh majetku"},  {"EvidStred", "Evidenční středisko"}, {"KodPohybu", "Kód pohybu"},
    {"CzCC", "Klasifikace CZ"},
};

const TjivFields PECodeFileFields = MakeJivFields({
    TjivField::Make("Name", "", jivAnsiString, 32, fmData, "Název číselníku"),
    TjivField::Make("Caption", "", jivAnsiString, 64, fmData, "Popis číselníku"),
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo"),
    TjivField::Make("Code", "", jivAnsiString, 15, fmData, "Kódová položka"),
    TjivField::Make("Content", "", jivAnsiString, 255, fmData, "Obsah"),
    TjivField::Make("Select", "", jivBoolean, 0, fmCalculated, "Výběr"),
});

const TjivIndices PECodeFileIndices = MakeJivIndices({
    TjivIndex::Make("Number", "Name;Number", "Dle kódu", true, true, false, false),
    TjivIndex::Make("Code", "Name;Code", "Dle kódové položky", false, false, false, false),
});

TWizardFields PECodeFileWizardFields() {
  auto F = [](const char* Name, TWizardDataType Type, TWizardVisible Visible, const char* Link, int Width,
              int Position, bool ReadOnly) {
    TWizardField f;
    f.Name = Name;
    f.DataType = Type;
    f.Visible = Visible;
    f.LinkIndex = Link;
    f.Width = Width;
    f.Position = Position;
    f.ReadOnly = ReadOnly;
    return f;
  };
  return {F("Name", wtUnchanged, wvNever, "", 0, 0, false),      F("Caption", wtUnchanged, wvNever, "", 0, 0, false),
          F("Number", wtUnchanged, wvHide, "Number", 80, 2, false), F("Code", wtUnchanged, wvShow, "Code", 80, 3, false),
          F("Content", wtUnchanged, wvShow, "", 300, 0, false),   F("Select", wtSelect, wvNever, "", 20, 1, true)};
}

TjivTableOpenOptions PECodeFileReadOptions() {
  return TjivTableOpenOptions{ooCanRestructure, ooTestType,   ooTestVersion,
                              ooTestRecordSize, ooTestFields, ooTestIndices};
}

Ref<IPECodeFile> TPECodeFile::Open(TjivFileType FileType, const std::string& Database, const std::string& Table,
                                   TJivError& Error) {
  return Open(FileType, Database, Table,
              TjivTableOpenOptions{ooCanCreate, ooCanRestructure, ooTestType, ooTestVersion, ooTestRecordSize,
                                   ooTestFields, ooTestIndices},
              Error);
}

Ref<IPECodeFile> TPECodeFile::Open(TjivFileType FileType, const std::string& Database, const std::string& Table,
                                   TjivTableOpenOptions Options, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TPECodeFile.Open", cmiAsc | cmiJiv)) return nullptr;
  const Ref<IAsc> asc = TablesASC();
  return Open(FileType, TablesJIV()->DefaultSession(), Database, Table, asc->AppOwner(), asc->AppName(), Options,
              Error);
}

Ref<IPECodeFile> TPECodeFile::Open(TjivFileType FileType, const std::string& Session, const std::string& Database,
                                   const std::string& Table, std::uint32_t Owner, const std::string& AppName,
                                   TjivTableOpenOptions Options, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TPECodeFile.Open", cmiJiv)) return nullptr;
  Ref<IjivSession> session;
  try {
    session = TablesJIV()->SessionOpen(Session);
  } catch (...) {
    Error = ErrorOfException(std::current_exception());
    return nullptr;
  }
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = FileType;
  info.Version = TVersion(0x0100);
  info.Owner = Owner;
  info.AppName = AppName;
  info.RecordSize = static_cast<std::int32_t>(sizeof(TPECodeFileBuf));
  return OpenAs<TPECodeFile>(Error, session, omOpen, Options, info, PECodeFileFields, PECodeFileIndices,
                             TJivFullName::Make(Database, Table, ""));
}

bool TPECodeFile::ApplyListRange(const std::string& aName, const char* Index) {
  Table()->SetActiveIndex(Index);
  if (SameText(Index, "Number"))
    return Table()->RangeApplyF({aName, std::numeric_limits<std::int32_t>::min()},
                                {aName, std::numeric_limits<std::int32_t>::max()});
  return Table()->RangeApplyF({aName}, {aName});
}

void TPECodeFile::CacheAdd(const TPECodeFileRec& Rec) {
  if (FCache.size() < CacheLimit) {
    FCache.push_back(TPECodeFileRec{});
    FCache.back() = FCache.front();
  } else {
    // A random slot of the first 99 gives way: the front entry moves there, the new one takes the front.
    static thread_local std::mt19937 random{std::random_device{}()};
    FCache[std::uniform_int_distribution<std::size_t>(0, CacheLimit - 2)(random)] = FCache.front();
  }
  FCache.front() = Rec;
}

bool TPECodeFile::Exists(const std::string& aName, std::int32_t aNumber) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Number");
  TPECodeFileHold key(PEKey(aName, aNumber));
  return Table()->RecordFind(&key.B, false, 2);
}

std::string TPECodeFile::Content(const std::string& aName, std::int32_t aNumber, const std::string& aDefault) {
  for (const TPECodeFileRec& c : FCache)
    if (c.Number == aNumber && SameText(c.Name, aName)) return c.Content;
  TPECodeFileRec rec;
  // A missing code is not cached: a later caller's own default must come back, not this one's.
  if (!Read(aName, aNumber, rec)) return aDefault;
  CacheAdd(rec);
  return rec.Content;
}

std::string TPECodeFile::Content(const std::string& aName, const std::string& aCode, const std::string& aDefault) {
  for (const TPECodeFileRec& c : FCache)
    if (c.Code == aCode && SameText(c.Name, aName)) return c.Content;
  TPECodeFileRec rec;
  if (!Read(aName, aCode, rec)) return aDefault;
  CacheAdd(rec);
  return rec.Content;
}

bool TPECodeFile::ReadAll(const std::string& aName, TPECodeFileRecs& Recs) {
  Recs.clear();
  TWork w(*this);
  if (!Table() || !ApplyListRange(aName, "Number")) return false;
  bool ok = true;
  Table()->First();
  for (;;) {
    TPECodeFileHold rec;
    if (!Table()->RecordRead(&rec.B, false)) break;
    Recs.push_back(rec.Rec());
    if (!Table()->Next()) break;
  }
  Table()->RangeClear();
  Table()->ActivatePrimaryIndex();
  return ok;
}

void TPECodeFile::List(const std::string& aName, TStringList& Items, bool WithNumbers) {
  Items.Clear();
  TPECodeFileRecs recs;
  if (!ReadAll(aName, recs)) return;
  for (const TPECodeFileRec& r : recs) Items.Add(WithNumbers ? Format("%d=%s", r.Number, r.Content) : r.Content);
}

bool TPECodeFile::Read(const std::string& aName, std::int32_t aNumber, TPECodeFileRec& Rec) {
  Rec = TPECodeFileRec();
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Number");
  TPECodeFileHold key(PEKey(aName, aNumber));
  if (!Table()->RecordFind(&key.B, false, 2)) return false;
  Rec = key.Rec();
  return true;
}

bool TPECodeFile::Read(const std::string& aName, const std::string& aCode, TPECodeFileRec& Rec) {
  Rec = TPECodeFileRec();
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Code");
  TPECodeFileHold key(PECodeKey(aName, aCode));
  const bool found = Table()->RecordFind(&key.B, false, 2);
  Table()->ActivatePrimaryIndex();
  if (!found) return false;
  Rec = key.Rec();
  return true;
}

bool TPECodeFile::Store(const TPECodeFileRec& Rec, bool ModifyOnly) {
  TWork w(*this);
  ClearCache();
  if (!Table()) return false;
  Table()->SetActiveIndex("Number");
  TPECodeFileHold rec(Rec);
  TPECodeFileHold key(PEKey(Rec.Name, Rec.Number));
  if (!Table()->RecordFind(&key.B, false, 2)) return ModifyOnly ? true : Table()->RecordAdd(&rec.B);
  return Table()->RecordModify(&rec.B, true);
}

bool TPECodeFile::Add(const std::string& aName, const std::string& aCaption, std::int32_t aNumber,
                      const std::string& aCode, const std::string& aContent) {
  TWork w(*this);
  ClearCache();
  if (!Table()) return false;
  Table()->SetActiveIndex("Number");
  TPECodeFileHold rec(TPECodeFileRec{aName, aCaption, aNumber, aCode, aContent});
  return Table()->RecordAdd(&rec.B);
}

bool TPECodeFile::Replace(const std::string& aName, const std::string& aCaption, std::int32_t aNumber,
                          const std::string& aContent) {
  return Write(TPECodeFileRec{aName, aCaption, aNumber, std::string(), aContent});
}

bool TPECodeFile::Write(const TPECodeFileRec& Rec) { return Store(Rec, false); }

bool TPECodeFile::Modify(const TPECodeFileRec& Rec) { return Store(Rec, true); }

bool TPECodeFile::Delete(const std::string& aName, std::int32_t aNumber) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Number");
  TPECodeFileHold key(PEKey(aName, aNumber));
  if (!Table()->Seek(&key.B, true, 2, rdForward)) return false;
  if (!Table()->RecordDelete()) return false;
  ClearCache();
  return true;
}

std::int32_t TPECodeFile::GetLastNumber(const std::string& aName) {
  TWork w(*this);
  if (!Table() || !ApplyListRange(aName, "Number")) return 0;
  Table()->Last();
  TPECodeFileHold last;
  const std::int32_t n = Table()->RecordRead(&last.B, false) ? last.B.Number + 1 : 1;
  Table()->RangeClear();
  Table()->ActivatePrimaryIndex();
  return n;
}

std::string TPECodeFile::CodeCaption(const std::string& aName) {
  TWork w(*this);
  if (!Table()) return {};
  try {
    const Ref<IjivDatabase> db = Table()->GetDatabase();
    if (!db) return {};
    // The list's name enters the statement only as a quoted literal.
    const Ref<IjivQuery> q = db->ExecQuery(
        FetchPassword(),
        Format("SELECT Name, Caption FROM %s WHERE Name = %s GROUP BY Name, Caption", QuotedIdent(FetchTableName()),
               QuotedStr(aName)),
        60000);
    if (!q) return {};
    q->First();
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(q->GetRecordSize()), 0);
    std::string caption;
    if (q->RecordRead(buf.data(), false)) caption = q->GetValueAsString(buf.data(), 1);
    q->RecordNull(buf.data());
    return caption;
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TPECodeFile.CodeCaption: ") + e.what());
    return {};
  }
}

bool TPECodeFile::Clear(const std::string& aName) {
  TWork w(*this);
  ClearCache();
  if (!Table() || !ApplyListRange(aName, "Number")) return false;
  const bool ok = Table()->Clear();
  Table()->RangeClear();
  Table()->ActivatePrimaryIndex();
  return ok;
}

bool TPECodeFile::Clear() {
  ClearCache();
  return TJivFile::Clear();
}

bool TPECodeFile::Lock() {
  if (FLocked) return true;
  BeginWork();
  if (!Table() || !Table()->TableLockAcquire()) {
    EndWork();
    return false;
  }
  FLocked = true;
  return true;
}

void TPECodeFile::Unlock() {
  if (!FLocked) return;
  FLocked = false;
  if (Table()) Table()->TableLockRelease();
  EndWork();
}

std::function<bool(TPEWorkFile& File)>& PEWorkFileHook() {
  static std::function<bool(TPEWorkFile& File)> Hook;
  return Hook;
}

bool PEWorkFile(TPEWorkFile& File) {
  File = TPEWorkFile{};
  return PEWorkFileHook() && PEWorkFileHook()(File) && !File.DatabaseName.empty();
}

std::string PEDatabaseName() {
  TPEWorkFile f;
  return PEWorkFile(f) ? f.DatabaseName : std::string();
}

}  // namespace korvi
