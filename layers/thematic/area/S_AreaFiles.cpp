#include "layers/thematic/area/S_AreaFiles.h"

#include <algorithm>
#include <exception>

#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/thematic/area/S_LayerArea.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

#pragma pack(push, 1)
struct TWtrBuf {
  std::int32_t Number;
  TjivRefSlot Name;
  std::uint8_t LevelType;
};
struct TCadBuf {
  std::int32_t VillageNumber;
  std::int32_t Number;
  TjivRefSlot Name;
  std::int32_t OldNumber;
};
#pragma pack(pop)
static_assert(sizeof(TWtrBuf) == 9);
static_assert(sizeof(TCadBuf) == 16);

// A record buffer of either table that gives its text back when it goes.
struct TAreaHold {
  bool Cad;
  TWtrBuf W{};
  TCadBuf C{};
  explicit TAreaHold(bool IsCad) : Cad(IsCad) {}
  TAreaHold(bool IsCad, const TAreaRec& R) : Cad(IsCad) {
    if (Cad) {
      C.VillageNumber = R.VillageNumber;
      C.Number = R.Number;
      C.Name.SetText(R.Name);
      C.OldNumber = R.OldNumber;
    } else {
      W.Number = R.Number;
      W.Name.SetText(R.Name);
      W.LevelType = R.LevelType;
    }
  }
  ~TAreaHold() {
    W.Name.Clear();
    C.Name.Clear();
  }
  TAreaHold(const TAreaHold&) = delete;
  TAreaHold& operator=(const TAreaHold&) = delete;
  void* Data() { return Cad ? static_cast<void*>(&C) : static_cast<void*>(&W); }
};

TAreaRec RecOf(bool Cad, const void* Data) {
  TAreaRec r;
  if (Cad) {
    const auto* b = static_cast<const TCadBuf*>(Data);
    r.VillageNumber = b->VillageNumber;
    r.Number = b->Number;
    r.Name = b->Name.Text();
    r.OldNumber = b->OldNumber;
  } else {
    const auto* b = static_cast<const TWtrBuf*>(Data);
    r.Number = b->Number;
    r.Name = b->Name.Text();
    r.LevelType = b->LevelType;
  }
  return r;
}

class TWtrFile : public TAreaTable {
public:
  TWtrFile(const Ref<IjivSession>& Session, TJivOpenMode Mode, TjivTableOpenOptions Options,
           const TJivFullName& FullName)
      : TAreaTable(false, Session, Mode, Options, Info(), WtrFileFields, WtrFileIndices, FullName) {}
  static TjivTableInfo Info() {
    TjivTableInfo info = EmptyJivTableInfo;
    info.FileType = ftWtr;
    info.Version = TVersion(0x0103);
    info.RecordSize = static_cast<std::int32_t>(sizeof(TWtrBuf));
    if (Ref<IAsc> asc = TablesASC()) {
      info.Owner = asc->AppOwner();
      info.AppName = asc->AppName();
      info.Created = asc->ServerTime();
    }
    return info;
  }
};

class TCadFile : public TAreaTable {
public:
  TCadFile(const Ref<IjivSession>& Session, TJivOpenMode Mode, TjivTableOpenOptions Options,
           const TJivFullName& FullName)
      : TAreaTable(true, Session, Mode, Options, Info(), CadFileFields, CadFileIndices, FullName) {}
  static TjivTableInfo Info() {
    TjivTableInfo info = EmptyJivTableInfo;
    info.FileType = ftCad;
    info.Version = TVersion(0x0301);
    info.RecordSize = static_cast<std::int32_t>(sizeof(TCadBuf));
    if (Ref<IAsc> asc = TablesASC()) {
      info.Owner = asc->AppOwner();
      info.AppName = asc->AppName();
      info.Created = asc->ServerTime();
    }
    return info;
  }
};

TjivTableOpenOptions Options(bool CanCreate) {
  TjivTableOpenOptions o{ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices};
  if (CanCreate)
    o.Include(ooCanCreate);
  else
    o.Include(ooReadOnly);
  return o;
}

// The green areas' names are the codes of this list.
const char* const GreenCode = "Green";

bool StartsWithUpper(const std::string& Name, const std::string& UpperPrefix) {
  return AnsiUpperCase(Name).rfind(UpperPrefix, 0) == 0;
}

}  // namespace

const TjivFields WtrFileFields = MakeJivFields({
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo"),
    TjivField::Make("Name", "", jivUniString, 80, fmData, "Název"),
    TjivField::Make("LevelType", "", jivByte, 0, fmData, "Typ"),
});
const TjivIndices WtrFileIndices = MakeJivIndices({
    TjivIndex::Make("Number", "Number", "Číslo", true, true, false, false),
    TjivIndex::Make("Name", "Name", "Název", false, true, false, false),
});
const TjivFields CadFileFields = MakeJivFields({
    TjivField::Make("VillageNumber", "", jivInt32, 0, fmData, "Číslo obce"),
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo katastru"),
    TjivField::Make("Name", "", jivAnsiString, 50, fmData, "Název katastru"),
    TjivField::Make("OldNumber", "", jivInt32, 0, fmData, "Původní číslo katastru"),
});
const TjivIndices CadFileIndices = MakeJivIndices({
    TjivIndex::Make("Number", "Number", "Číslo katastru", true, true, false, false),
    TjivIndex::Make("Name", "Name", "Název katastru", false, true, false, false),
    TjivIndex::Make("OldNumber", "OldNumber", "Původní číslo katastru", false, false, false, false),
});

Ref<TAreaTable> TAreaTable::Make(bool Cad, const Ref<IjivSession>& Session, bool CanCreate, const TJivFullName& Name,
                                 TJivError* Error) {
  const TJivOpenMode mode = Error ? omOpen : omAttach;
  if (!Error) {
    if (Cad) return AttachAs<TCadFile>(Session, mode, Options(false), Name);
    return AttachAs<TWtrFile>(Session, mode, Options(false), Name);
  }
  if (Cad) return OpenAs<TCadFile>(*Error, Session, mode, Options(CanCreate), Name);
  return OpenAs<TWtrFile>(*Error, Session, mode, Options(CanCreate), Name);
}

bool TAreaTable::Find(std::int32_t Number, TAreaRec& Rec) {
  Rec = TAreaRec{};
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Number");
  TAreaRec key;
  key.Number = Number;
  TAreaHold hold(FCad, key);
  if (!Table()->RecordFind(hold.Data(), true, 1)) return false;
  Rec = RecOf(FCad, hold.Data());
  return true;
}

bool TAreaTable::ReadAll(TAreaRecs& Recs, bool ByName) {
  Recs.clear();
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex(ByName ? "Name" : "Number");
  const TReadResult r = ReadRecords(pmNone, "", Table(), "", true, rdForward,
                                    [&](void* Data) { Recs.push_back(RecOf(FCad, Data)); });
  return r == lrOK;
}

bool TAreaTable::SeekName(const std::string& Name, TAreaRec& Rec) {
  Rec = TAreaRec{};
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Name");
  TAreaRec key;
  key.Name = Name;
  TAreaHold hold(FCad, key);
  // Not an equality search: the record at or after the name in the index's order.
  if (!Table()->Seek(hold.Data(), false, 1, rdForward)) return false;
  TAreaHold found(FCad);
  if (!Table()->RecordRead(found.Data(), true)) return false;
  Rec = RecOf(FCad, found.Data());
  return true;
}

bool TAreaTable::FindPrefix(const std::string& Prefix, int Max, TAreaRecs& Recs) {
  Recs.clear();
  if (Max <= 0) return true;
  const std::string u = AnsiUpperCase(Prefix);
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Name");
  TAreaRec key;
  key.Name = Prefix;
  TAreaHold hold(FCad, key);
  if (!Table()->Seek(hold.Data(), false, 1, rdForward)) return true;
  // The names with the prefix follow one another from the first at or after it; the first name
  // without it ends the search.
  do {
    TAreaHold rec(FCad);
    if (!Table()->RecordRead(rec.Data(), true)) break;
    TAreaRec r = RecOf(FCad, rec.Data());
    if (!StartsWithUpper(r.Name, u)) break;
    Recs.push_back(std::move(r));
  } while (static_cast<int>(Recs.size()) < Max && Table()->Next());
  return true;
}

bool TAreaTable::WriteRec(const TAreaRec& Rec) {
  TAreaHold hold(FCad, Rec);
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Number");
  return Table()->RecordWrite(hold.Data());
}

bool TAreaTable::ClearAll() {
  TWork w(*this);
  return Table() && Table()->Clear();
}

TAreaDataFile::TAreaDataFile(const TAreaMember& Member, Ref<TAreaTable> Table, Ref<ICodeFile> Codes)
    : FMember(Member), FTable(std::move(Table)), FCodes(std::move(Codes)) {}

Ref<TAreaDataFile> TAreaDataFile::Attach(const TAreaMember& Member, const std::string& DatabaseName) {
  if (!*Member.DataTable || !CheckTableInterfaces("TAreaDataFile.Attach", cmiJiv)) return nullptr;
  try {
    if (Member.Kind == ltGrn) {
      Ref<ICodeFile> c = TCodeFile::Attach(ftGrn, DatabaseName, Member.DataTable, false);
      return c ? Ref<TAreaDataFile>(new TAreaDataFile(Member, nullptr, c)) : nullptr;
    }
    const Ref<IjivManager> jiv = TablesJIV();
    Ref<TAreaTable> t = TAreaTable::Make(Member.Kind == ltCad, jiv->SessionOpen(jiv->DefaultSession()), false,
                                         TJivFullName::Make(DatabaseName, Member.DataTable, ""), nullptr);
    return t ? Ref<TAreaDataFile>(new TAreaDataFile(Member, t, nullptr)) : nullptr;
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TAreaDataFile.Attach: ") + e.what());
    return nullptr;
  }
}

Ref<TAreaDataFile> TAreaDataFile::Open(const TAreaMember& Member, const std::string& DatabaseName, bool CanCreate,
                                       TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!*Member.DataTable || !CheckTableInterfaces("TAreaDataFile.Open", cmiJiv)) return nullptr;
  if (Member.Kind == ltGrn) {
    Ref<ICodeFile> c = TCodeFile::Open(ftGrn, DatabaseName, Member.DataTable, CanCreate, Error);
    return c ? Ref<TAreaDataFile>(new TAreaDataFile(Member, nullptr, c)) : nullptr;
  }
  try {
    const Ref<IjivManager> jiv = TablesJIV();
    Ref<TAreaTable> t = TAreaTable::Make(Member.Kind == ltCad, jiv->SessionOpen(jiv->DefaultSession()), CanCreate,
                                         TJivFullName::Make(DatabaseName, Member.DataTable, ""), &Error);
    return t ? Ref<TAreaDataFile>(new TAreaDataFile(Member, t, nullptr)) : nullptr;
  } catch (const std::exception& e) {
    Error = TJivError(jivNotImplemented);
    WriteLog(mtErr, std::string("TAreaDataFile.Open: ") + e.what());
    return nullptr;
  }
}

bool TAreaDataFile::Exists() {
  if (FCodes) return FCodes->GetTableExists();
  return FTable && FTable->GetTableExists();
}

bool TAreaDataFile::GetData(std::int32_t Number, TAreaRec& Rec) {
  Rec = TAreaRec{};
  if (FCodes) {
    if (!FCodes->Exists(GreenCode, Number)) return false;
    Rec.Number = Number;
    Rec.Name = FCodes->Name(GreenCode, Number, "");
    return true;
  }
  return FTable && FTable->Find(Number, Rec);
}

bool TAreaDataFile::ReadAll(TAreaRecs& Recs, bool ByName) {
  Recs.clear();
  if (FCodes) {
    TCodeFileRecs codes;
    if (!FCodes->ReadAll(GreenCode, codes)) return false;
    for (const TCodeFileRec& c : codes) {
      TAreaRec r;
      r.Number = c.Number;
      r.Name = c.Name;
      Recs.push_back(r);
    }
    if (ByName)
      std::stable_sort(Recs.begin(), Recs.end(), [](const TAreaRec& A, const TAreaRec& B) {
        return AnsiUpperCase(A.Name) < AnsiUpperCase(B.Name);
      });
    return true;
  }
  return FTable && FTable->ReadAll(Recs, ByName);
}

bool TAreaDataFile::GetByName(const std::string& Name, TAreaRec& Rec) {
  if (SearchName(Name, Rec) && AnsiUpperCase(Rec.Name) == AnsiUpperCase(Name)) return true;
  Rec = TAreaRec{};
  return false;
}

bool TAreaDataFile::SearchName(const std::string& Name, TAreaRec& Rec) {
  Rec = TAreaRec{};
  if (FTable) return FTable->SeekName(Name, Rec);
  TAreaRecs all;
  if (!ReadAll(all, true)) return false;
  const std::string u = AnsiUpperCase(Name);
  for (const TAreaRec& r : all)
    if (AnsiUpperCase(r.Name) >= u) {
      Rec = r;
      return true;
    }
  return false;
}

bool TAreaDataFile::FindPrefix(const std::string& Prefix, int Max, TAreaRecs& Recs) {
  Recs.clear();
  if (FTable) return FTable->FindPrefix(Prefix, Max, Recs);
  TAreaRecs all;
  if (!ReadAll(all, true)) return false;
  const std::string u = AnsiUpperCase(Prefix);
  for (const TAreaRec& r : all)
    if (StartsWithUpper(r.Name, u) && static_cast<int>(Recs.size()) < Max) Recs.push_back(r);
  return true;
}

bool TAreaDataFile::Write(const TAreaRec& Rec) {
  if (FCodes) {
    if (FCodes->Exists(GreenCode, Rec.Number)) return FCodes->Replace(GreenCode, "Plochy zeleně", Rec.Number, Rec.Name);
    return FCodes->Add(GreenCode, "Plochy zeleně", Rec.Number, Rec.Name);
  }
  return FTable && FTable->WriteRec(Rec);
}

bool TAreaDataFile::Clear() {
  if (FCodes) return FCodes->ClearCode(GreenCode);
  return FTable && FTable->ClearAll();
}

std::string TAreaDataFile::AppInfo() { return FTable ? FTable->GetAppData("Info") : std::string(); }

void TAreaDataFile::Close() {
  if (FTable) FTable->Close();
  if (FCodes) FCodes->Close();
}

void TAreaDataFile::GetNames(TStringList& Items, bool WithNumbers) {
  Items.Clear();
  TAreaRecs all;
  ReadAll(all, true);
  Items.BeginUpdate();
  for (const TAreaRec& r : all) Items.Add(WithNumbers ? std::to_string(r.Number) + "=" + r.Name : r.Name);
  Items.EndUpdate();
}

Ref<IXmlDocument> TAreaDataFile::GetList(const std::string& Pattern, TMatchMode Mode) {
  Ref<IXmlDocument> doc = MakeRef<TXmlDocument>("cadaster-list");
  TAreaRecs all;
  if (!Exists() || !ReadAll(all, true)) return doc;
  const std::string p = AnsiUpperCase(Pattern);
  Ref<IXmlNode> root = doc->DocumentElement();
  for (const TAreaRec& r : all) {
    const std::string n = AnsiUpperCase(r.Name);
    const bool take = p.empty() || (Mode == mmStartsWith ? n.rfind(p, 0) == 0 : n.find(p) != std::string::npos);
    if (!take) continue;
    Ref<IXmlNode> c = root->WriteStr("cadaster", "");
    c->WriteInteger("village-number", r.VillageNumber);
    c->WriteStr("name", r.Name);
    c->WriteInteger("number", r.Number);
    c->WriteInteger("old-number", r.OldNumber);
  }
  return doc;
}

}  // namespace korvi
