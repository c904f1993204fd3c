#include "dbaccess/tables/S_CodeFile.h"

#include <limits>
#include <random>

#include "dbaccess/tables/I_TableMgrs.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

#pragma pack(push, 1)
struct TCodeFileBuf {
  TjivRefSlot CodeName;
  TjivRefSlot CodeCaption;
  std::int32_t Number;
  TjivRefSlot Name;
};
#pragma pack(pop)
static_assert(sizeof(TCodeFileBuf) == 16);

struct TCodeFileHold {
  TCodeFileBuf B{};
  TCodeFileHold() = default;
  TCodeFileHold(const std::string& Code, std::int32_t Number, const std::string& Name = "", const std::string& Caption = "") {
    B.CodeName.SetText(Code);
    B.CodeCaption.SetText(Caption);
    B.Number = Number;
    B.Name.SetText(Name);
  }
  ~TCodeFileHold() {
    B.CodeName.Clear();
    B.CodeCaption.Clear();
    B.Name.Clear();
  }
  TCodeFileRec Rec() const { return {B.CodeName.Text(), B.CodeCaption.Text(), B.Number, B.Name.Text()}; }
};

TjivTableOpenOptions CodeFileOptions(bool CanCreate) {
  TjivTableOpenOptions o{ooCanRestructure, ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices};
  if (CanCreate) o.Include(ooCanCreate);
  return o;
}

TjivTableInfo CodeFileInfo(TjivFileType FileType, bool WithApp) {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = FileType;
  info.Version = TVersion(0x0102);
  info.RecordSize = static_cast<std::int32_t>(sizeof(TCodeFileBuf));
  if (WithApp)
    if (Ref<IAsc> asc = TablesASC()) {
      info.Owner = asc->AppOwner();
      info.AppName = asc->AppName();
    }
  return info;
}

}  // namespace

const TjivFields CodeFileFields = MakeJivFields({
    TjivField::Make("CodeName", "", jivAnsiString, 32, fmData, "Název číselníku"),
    TjivField::Make("CodeCaption", "", jivAnsiString, 64, fmData, "Popis číselníku"),
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo"),
    TjivField::Make("Name", "", jivAnsiString, 64, fmData, "Název"),
    TjivField::Make("Select", "", jivBoolean, 0, fmCalculated, "Výběr"),
});

const TjivIndices CodeFileIndices = MakeJivIndices({
    TjivIndex::Make("Number", "CodeName;Number", "Číslo", true, true, false, false),
    TjivIndex::Make("Name", "CodeName;Name", "Název", false, true, false, false),
});

Ref<ICodeFile> TCodeFile::Attach(TjivFileType FileType, const std::string& DatabaseName, const std::string& TableName,
                                 bool CanCreate) {
  if (!CheckTableInterfaces("TCodeFile.Attach", cmiAsc | cmiJiv)) return nullptr;
  const Ref<IjivManager> jiv = TablesJIV();
  return AttachAs<TCodeFile>(jiv->SessionOpen(jiv->DefaultSession()), omAttach, CodeFileOptions(CanCreate),
                             CodeFileInfo(FileType, true), CodeFileFields, CodeFileIndices,
                             TJivFullName::Make(DatabaseName, TableName, ""));
}

Ref<ICodeFile> TCodeFile::Open(TjivFileType FileType, const std::string& DatabaseName, const std::string& TableName,
                               bool CanCreate, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TCodeFile.Open", cmiJiv)) return nullptr;
  const Ref<IjivManager> jiv = TablesJIV();
  return OpenAs<TCodeFile>(Error, jiv->SessionOpen(jiv->DefaultSession()), omOpen, CodeFileOptions(CanCreate),
                           CodeFileInfo(FileType, false), CodeFileFields, CodeFileIndices,
                           TJivFullName::Make(DatabaseName, TableName, ""));
}

Ref<ICodeFile> TCodeFile::OpenTemp(TjivFileType FileType, const std::string& DatabaseName,
                                   const std::string& TablePrefix, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TCodeFile.OpenTemp", cmiJiv)) return nullptr;
  const Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivSession> session;
  std::string name;
  try {
    session = jiv->SessionOpen(jiv->DefaultSession());
    const Ref<IjivDatabase> db = session ? session->DatabaseOpen(DatabaseName) : nullptr;
    if (!db) return nullptr;
    name = db->GetUniqueTableName("<" + TablePrefix, ">");
  } catch (...) {
    Error = ErrorOfException(std::current_exception());
    return nullptr;
  }
  const TjivTableOpenOptions options{ooInMemory,    ooCanCreate,       ooTemporary,  ooTestType,
                                     ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices};
  return OpenAs<TCodeFile>(Error, session, omOpen, options, CodeFileInfo(FileType, false), CodeFileFields,
                           CodeFileIndices, TJivFullName::Make(DatabaseName, name, ""));
}

bool TCodeFile::ApplyCodeRange(const std::string& aCodeName) {
  Table()->ActivatePrimaryIndex();
  return Table()->RangeApplyF({aCodeName, std::numeric_limits<std::int32_t>::min()},
                              {aCodeName, std::numeric_limits<std::int32_t>::max()});
}

void TCodeFile::CacheAdd(const TCodeFileRec& Rec) {
  if (FCache.size() < 100) {
    FCache.insert(FCache.begin(), Rec);
  } else {
    static thread_local std::mt19937 random{std::random_device{}()};
    FCache[std::uniform_int_distribution<std::size_t>(0, 98)(random)] = FCache.front();
    FCache.front() = Rec;
  }
}

bool TCodeFile::Exists(const std::string& aCodeName, std::int32_t aNumber) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->ActivatePrimaryIndex();
  TCodeFileHold key(aCodeName, aNumber);
  return Table()->Seek(&key.B, true, 2, rdForward);
}

bool TCodeFile::Exists(const std::string& aCodeName, const std::string& aName) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Name");
  TCodeFileHold key(aCodeName, 0, aName);
  const bool found = Table()->Seek(&key.B, true, 2, rdForward);
  Table()->ActivatePrimaryIndex();
  return found;
}

std::string TCodeFile::Name(const std::string& aCodeName, std::int32_t aNumber, const std::string& aDefault) {
  for (const TCodeFileRec& c : FCache)
    if (c.Number == aNumber && SameText(c.CodeName, aCodeName)) return c.Name;
  TWork w(*this);
  if (!Table()) return "soubor neotevřen";
  Table()->ActivatePrimaryIndex();
  TCodeFileHold key(aCodeName, aNumber);
  ++FTableReads;
  const std::string name = Table()->RecordFind(&key.B, false, 2) ? key.B.Name.Text() : aDefault;
  CacheAdd({aCodeName, std::string(), aNumber, name});
  return name;
}

std::int32_t TCodeFile::Number(const std::string& aCodeName, const std::string& aName) {
  for (const TCodeFileRec& c : FCache)
    if (SameText(c.CodeName, aCodeName) && AnsiSameText(c.Name, aName)) return c.Number;
  TWork w(*this);
  if (!Table()) return 0;
  Table()->SetActiveIndex("Name");
  TCodeFileHold key(aCodeName, 0, aName);
  ++FTableReads;
  const std::int32_t n = Table()->RecordFind(&key.B, false, 2) ? key.B.Number : 0;
  Table()->ActivatePrimaryIndex();
  CacheAdd({aCodeName, std::string(), n, aName});
  return n;
}

int TCodeFile::Count(const std::string& aCodeName) {
  TWork w(*this);
  if (!Table() || !ApplyCodeRange(aCodeName)) return Table() ? -1 : 0;
  const int n = Table()->GetRecordCount();
  Table()->RangeClear();
  return n;
}

bool TCodeFile::ReadAll(const std::string& aCodeName, TCodeFileRecs& Recs) {
  Recs.clear();
  TWork w(*this);
  if (!Table() || !ApplyCodeRange(aCodeName)) return false;
  const int n = Table()->GetRecordCount();
  bool ok = true;
  if (n > 0) {
    std::vector<TCodeFileBuf> bufs(static_cast<std::size_t>(n));
    std::fill(reinterpret_cast<std::uint8_t*>(bufs.data()), reinterpret_cast<std::uint8_t*>(bufs.data() + n), 0);
    Table()->First();
    ok = Table()->RecordsReadAll(bufs.data(), n, true, rdForward);
    for (TCodeFileBuf& b : bufs) {
      if (ok) Recs.push_back({b.CodeName.Text(), b.CodeCaption.Text(), b.Number, b.Name.Text()});
      Table()->RecordNull(&b);
    }
  }
  Table()->RangeClear();
  return ok;
}

void TCodeFile::List(const std::string& aCodeName, TStringList& Items, bool WithNumbers) {
  Items.Clear();
  TCodeFileRecs recs;
  if (!ReadAll(aCodeName, recs)) return;
  for (const TCodeFileRec& r : recs) Items.Add(WithNumbers ? Format("%d=%s", r.Number, r.Name) : r.Name);
}

bool TCodeFile::Read(const std::string& aCodeName, std::int32_t aNumber, TCodeFileRec& Rec) {
  Rec = TCodeFileRec();
  TWork w(*this);
  if (!Table()) return false;
  Table()->ActivatePrimaryIndex();
  TCodeFileHold key(aCodeName, aNumber);
  if (!Table()->RecordFind(&key.B, true, 2)) return false;
  Rec = key.Rec();
  return true;
}

bool TCodeFile::Store(const TCodeFileRec& aRec, bool AddOnly, bool ModifyOnly) {
  TWork w(*this);
  ClearCache();
  if (!Table()) return false;
  Table()->ActivatePrimaryIndex();
  TCodeFileHold rec(aRec.CodeName, aRec.Number, aRec.Name, aRec.CodeCaption);
  if (AddOnly) return Table()->RecordAdd(&rec.B);
  TCodeFileHold key(aRec.CodeName, aRec.Number);
  const bool exists = Table()->RecordFind(&key.B, false, 2);
  if (!exists) return ModifyOnly ? true : Table()->RecordAdd(&rec.B);
  return Table()->RecordModify(&rec.B, true);
}

bool TCodeFile::Add(const std::string& aCodeName, const std::string& aCodeCaption, std::int32_t aNumber,
                    const std::string& aName) {
  return Store({aCodeName, aCodeCaption, aNumber, aName}, true, false);
}

bool TCodeFile::Replace(const std::string& aCodeName, const std::string& aCodeCaption, std::int32_t aNumber,
                        const std::string& aName) {
  return Store({aCodeName, aCodeCaption, aNumber, aName}, false, false);
}

bool TCodeFile::Write(const TCodeFileRec& aRec) { return Store(aRec, false, false); }

bool TCodeFile::Modify(const TCodeFileRec& aRec) { return Store(aRec, false, true); }

bool TCodeFile::Delete(const std::string& aCodeName, std::int32_t Number) {
  TWork w(*this);
  ClearCache();
  if (!Table()) return false;
  Table()->ActivatePrimaryIndex();
  TCodeFileHold key(aCodeName, Number);
  return Table()->Seek(&key.B, true, 2, rdForward) && Table()->RecordDelete();
}

std::int32_t TCodeFile::GetLastNumber(const std::string& aCodeName) {
  TWork w(*this);
  if (!Table() || !ApplyCodeRange(aCodeName)) return 0;
  Table()->Last();
  TCodeFileHold last;
  const std::int32_t n = Table()->RecordRead(&last.B, false) ? last.B.Number + 1 : 1;
  Table()->RangeClear();
  Table()->ActivatePrimaryIndex();
  return n;
}

std::string TCodeFile::CodeCaption(const std::string& aCodeName) {
  // The caption every code of the list carries: the first code's (no statement is built from
  // the name).
  TWork w(*this);
  if (!Table() || !ApplyCodeRange(aCodeName)) return {};
  Table()->First();
  TCodeFileHold first;
  const std::string caption = Table()->RecordRead(&first.B, false) ? first.B.CodeCaption.Text() : std::string();
  Table()->RangeClear();
  return caption;
}

bool TCodeFile::ClearCode(const std::string& aCodeName) {
  TWork w(*this);
  ClearCache();
  if (!Table() || !ApplyCodeRange(aCodeName)) return false;
  const bool ok = Table()->Clear();
  Table()->RangeClear();
  return ok;
}

bool TCodeFile::Clear() {
  ClearCache();
  return TJivFile::Clear();
}

}  // namespace korvi
