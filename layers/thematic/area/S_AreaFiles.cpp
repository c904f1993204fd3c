#include "layers/thematic/area/S_AreaFiles.h"

#include <algorithm>
#include <exception>

#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/thematic/area/S_LayerArea.h"
#include "base/R_Conv.h"
#include "dbaccess/tables/F_Browser.h"
#include "mapview/I_MapViewMgrs.h"
#include "rtl/SysUtils.h"

#include <cmath>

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
struct TTwsBuf {
  std::int32_t RegionNumber;
  std::int32_t Number;
  TjivRefSlot Name;
};
struct TVlgBuf {
  std::int32_t TownshipNumber;
  std::int32_t Number;
  TjivRefSlot Name;
  std::uint8_t Town;
  std::uint8_t EC;
  std::uint8_t EMO;
};
struct TDstBuf {
  std::int32_t Number;
  TjivRefSlot Name;
  std::int16_t Ward;
};
#pragma pack(pop)
static_assert(sizeof(TWtrBuf) == 9);
static_assert(sizeof(TCadBuf) == 16);
static_assert(sizeof(TTwsBuf) == 12);
static_assert(sizeof(TVlgBuf) == 15);
static_assert(sizeof(TDstBuf) == 10);

// A record buffer of any of the tables that gives its text back when it goes.
struct TAreaHold {
  TAreaTableKind Kind;
  TWtrBuf W{};
  TCadBuf C{};
  TTwsBuf T{};
  TVlgBuf V{};
  TDstBuf D{};
  explicit TAreaHold(TAreaTableKind K) : Kind(K) {}
  TAreaHold(TAreaTableKind K, const TAreaRec& R) : Kind(K) {
    switch (Kind) {
      case atkCad:
        C.VillageNumber = R.VillageNumber;
        C.Number = R.Number;
        C.Name.SetText(R.Name);
        C.OldNumber = R.OldNumber;
        break;
      case atkTws:
        T.RegionNumber = R.UpperNumber;
        T.Number = R.Number;
        T.Name.SetText(R.Name);
        break;
      case atkVlg:
        V.TownshipNumber = R.UpperNumber;
        V.Number = R.Number;
        V.Name.SetText(R.Name);
        V.Town = R.Town;
        V.EC = R.EC;
        V.EMO = R.EMO;
        break;
      case atkDst:
        D.Number = R.Number;
        D.Name.SetText(R.Name);
        D.Ward = R.Ward;
        break;
      default:
        W.Number = R.Number;
        W.Name.SetText(R.Name);
        W.LevelType = R.LevelType;
        break;
    }
  }
  ~TAreaHold() {
    W.Name.Clear();
    C.Name.Clear();
    T.Name.Clear();
    V.Name.Clear();
    D.Name.Clear();
  }
  TAreaHold(const TAreaHold&) = delete;
  TAreaHold& operator=(const TAreaHold&) = delete;
  void* Data() {
    switch (Kind) {
      case atkCad: return &C;
      case atkTws: return &T;
      case atkVlg: return &V;
      case atkDst: return &D;
      default: return &W;
    }
  }
};

TAreaRec RecOf(TAreaTableKind Kind, const void* Data) {
  TAreaRec r;
  switch (Kind) {
    case atkCad: {
      const auto* b = static_cast<const TCadBuf*>(Data);
      r.VillageNumber = b->VillageNumber;
      r.Number = b->Number;
      r.Name = b->Name.Text();
      r.OldNumber = b->OldNumber;
      break;
    }
    case atkTws: {
      const auto* b = static_cast<const TTwsBuf*>(Data);
      r.UpperNumber = b->RegionNumber;
      r.Number = b->Number;
      r.Name = b->Name.Text();
      break;
    }
    case atkVlg: {
      const auto* b = static_cast<const TVlgBuf*>(Data);
      r.UpperNumber = b->TownshipNumber;
      r.Number = b->Number;
      r.Name = b->Name.Text();
      r.Town = b->Town != 0;
      r.EC = b->EC != 0;
      r.EMO = b->EMO != 0;
      break;
    }
    case atkDst: {
      const auto* b = static_cast<const TDstBuf*>(Data);
      r.Number = b->Number;
      r.Name = b->Name.Text();
      r.Ward = b->Ward;
      break;
    }
    default: {
      const auto* b = static_cast<const TWtrBuf*>(Data);
      r.Number = b->Number;
      r.Name = b->Name.Text();
      r.LevelType = b->LevelType;
      break;
    }
  }
  return r;
}

TjivTableInfo TableInfo(TjivFileType Type, std::uint16_t Version, std::size_t RecordSize) {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = Type;
  info.Version = TVersion(Version);
  info.RecordSize = static_cast<std::int32_t>(RecordSize);
  if (Ref<IAsc> asc = TablesASC()) {
    info.Owner = asc->AppOwner();
    info.AppName = asc->AppName();
    info.Created = asc->ServerTime();
  }
  return info;
}

class TWtrFile : public TAreaTable {
public:
  TWtrFile(const Ref<IjivSession>& Session, TJivOpenMode Mode, TjivTableOpenOptions Options,
           const TJivFullName& FullName)
      : TAreaTable(atkWtr, Session, Mode, Options, Info(), WtrFileFields, WtrFileIndices, FullName) {}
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
      : TAreaTable(atkCad, Session, Mode, Options, Info(), CadFileFields, CadFileIndices, FullName) {}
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

// The districts (version 1.0), the municipalities (1.2) and the city districts (2.1).
class TTwsFile : public TAreaTable {
public:
  TTwsFile(const Ref<IjivSession>& Session, TJivOpenMode Mode, TjivTableOpenOptions Options,
           const TJivFullName& FullName)
      : TAreaTable(atkTws, Session, Mode, Options, TableInfo(ftTownship, 0x0100, sizeof(TTwsBuf)), TwsFileFields,
                   TwsFileIndices, FullName) {}
};

class TVlgFile : public TAreaTable {
public:
  TVlgFile(const Ref<IjivSession>& Session, TJivOpenMode Mode, TjivTableOpenOptions Options,
           const TJivFullName& FullName)
      : TAreaTable(atkVlg, Session, Mode, Options, TableInfo(ftVillage, 0x0102, sizeof(TVlgBuf)), VlgFileFields,
                   VlgFileIndices, FullName) {}
};

class TDstFile : public TAreaTable {
public:
  TDstFile(const Ref<IjivSession>& Session, TJivOpenMode Mode, TjivTableOpenOptions Options,
           const TJivFullName& FullName)
      : TAreaTable(atkDst, Session, Mode, Options, TableInfo(ftDst, 0x0201, sizeof(TDstBuf)), DstFileFields,
                   DstFileIndices, FullName) {}
};

TjivTableOpenOptions Options(bool CanCreate) {
  TjivTableOpenOptions o{ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices};
  if (CanCreate)
    o.Include(ooCanCreate);
  else
    o.Include(ooReadOnly);
  return o;
}

// The green areas', the regions' and the areas of influence's names are the codes of these lists.
const char* CodeName(const TAreaMember& M) {
  return M.Kind == ltReg ? "Region" : M.Kind == ltSec ? "Sector" : "Green";
}
const char* CodeCaption(const TAreaMember& M) {
  return M.Kind == ltReg ? "Kraje" : M.Kind == ltSec ? "Oblasti vlivu" : "Plochy zeleně";
}
TjivFileType CodeFileType(const TAreaMember& M) {
  return M.Kind == ltReg ? ftRegion : M.Kind == ltSec ? ftSec : ftGrn;
}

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
    TjivField::Make("Area", "", jivInt32, 0, fmCalculated, "Výměra [m2]"),
    TjivField::Make("Select", "", jivBoolean, 0, fmCalculated, "Výběr"),
});
const TjivIndices CadFileIndices = MakeJivIndices({
    TjivIndex::Make("Number", "Number", "Číslo katastru", true, true, false, false),
    TjivIndex::Make("Name", "Name", "Název katastru", false, true, false, false),
    TjivIndex::Make("OldNumber", "OldNumber", "Původní číslo katastru", false, false, false, false),
});

const TjivFields TwsFileFields = MakeJivFields({
    TjivField::Make("RegionNumber", "", jivInt32, 0, fmData, "Kraj"),
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo okresu"),
    TjivField::Make("Name", "", jivAnsiString, 50, fmData, "Název okresu"),
    TjivField::Make("Area", "", jivInt32, 0, fmCalculated, "Výměra [km2]"),
    TjivField::Make("Select", "", jivBoolean, 0, fmCalculated, "Výběr"),
});
const TjivIndices TwsFileIndices = MakeJivIndices({
    TjivIndex::Make("Number", "Number", "Číslo okresu", false, true, false, false),
    TjivIndex::Make("Name", "Name", "Název okresu", true, true, false, false),
});
const TjivFields VlgFileFields = MakeJivFields({
    TjivField::Make("TownshipNumber", "", jivInt32, 0, fmData, "Okres"),
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo obce"),
    TjivField::Make("Name", "", jivAnsiString, 50, fmData, "Název obce"),
    TjivField::Make("Town", "", jivBoolean, 0, fmData, "Město"),
    TjivField::Make("EC", "", jivBoolean, 0, fmData, "Obec s rozšířenou působností"),
    TjivField::Make("EMO", "", jivBoolean, 0, fmData, "Obec s pověřeným obecním úřadem"),
    TjivField::Make("Area", "", jivInt32, 0, fmCalculated, "Výměra [km2]"),
    TjivField::Make("Select", "", jivBoolean, 0, fmCalculated, "Výběr"),
});
const TjivIndices VlgFileIndices = MakeJivIndices({
    TjivIndex::Make("Number", "Number", "Číslo obce", true, true, false, false),
    TjivIndex::Make("Name", "Name", "Název obce", false, false, false, false),
    TjivIndex::Make("EC", "EC;Name", "Obec s rozšířenou působností", false, false, false, false),
});
const TjivFields DstFileFields = MakeJivFields({
    TjivField::Make("Object", "", jivInt32, 0, fmData, "Číslo objektu"),
    TjivField::Make("Name", "", jivAnsiString, 30, fmData, "Název"),
    TjivField::Make("Ward", "", jivInt16, 0, fmData, "Obvod"),
    TjivField::Make("Area", "", jivInt32, 0, fmCalculated, "Výměra [m2]"),
    TjivField::Make("Select", "", jivBoolean, 0, fmCalculated, "Výběr"),
});
const TjivIndices DstFileIndices = MakeJivIndices({
    TjivIndex::Make("Object", "Object", "Číslo gr. objektu", true, true, false, false),
    TjivIndex::Make("Name", "Name", "Název městské části", false, true, false, false),
});

Ref<TAreaTable> TAreaTable::Make(TAreaTableKind Kind, const Ref<IjivSession>& Session, bool CanCreate,
                                 const TJivFullName& Name, TJivError* Error) {
  const TJivOpenMode mode = Error ? omOpen : omAttach;
  if (!Error) {
    switch (Kind) {
      case atkCad: return AttachAs<TCadFile>(Session, mode, Options(false), Name);
      case atkTws: return AttachAs<TTwsFile>(Session, mode, Options(false), Name);
      case atkVlg: return AttachAs<TVlgFile>(Session, mode, Options(false), Name);
      case atkDst: return AttachAs<TDstFile>(Session, mode, Options(false), Name);
      default: return AttachAs<TWtrFile>(Session, mode, Options(false), Name);
    }
  }
  switch (Kind) {
    case atkCad: return OpenAs<TCadFile>(*Error, Session, mode, Options(CanCreate), Name);
    case atkTws: return OpenAs<TTwsFile>(*Error, Session, mode, Options(CanCreate), Name);
    case atkVlg: return OpenAs<TVlgFile>(*Error, Session, mode, Options(CanCreate), Name);
    case atkDst: return OpenAs<TDstFile>(*Error, Session, mode, Options(CanCreate), Name);
    default: return OpenAs<TWtrFile>(*Error, Session, mode, Options(CanCreate), Name);
  }
}

namespace {
Ref<TLayerArea> LayerOfKind(TLayerType Kind) {
  Ref<IMapViewMgrs> mgrs = ViewMgrs();
  Ref<IViewLayerMgr> layers = mgrs ? mgrs->ViewLayers() : nullptr;
  return layers ? QueryInterface<TLayerArea>(layers->GetLayer(Kind)) : nullptr;
}
}  // namespace

// The browsers show the upper area's name instead of its number, and each area's size.
void TAreaTable::StoredProcedure(const void* Rec, int, const std::string& FieldName, TjivValue& Value) {
  if (!Rec) return;
  const std::string f = AnsiUpperCase(FieldName);
  const TAreaRec r = RecOf(FKind, Rec);
  if (f == "REGIONNUMBER" && FKind == atkTws) {
    if (Ref<TLayerArea> reg = LayerOfKind(ltReg)) Value = TjivValue(reg->GetName(r.UpperNumber, ""));
  } else if (f == "TOWNSHIPNUMBER" && FKind == atkVlg) {
    if (Ref<TLayerArea> tws = LayerOfKind(ltTws)) Value = TjivValue(tws->GetName(r.UpperNumber, ""));
  } else if (f == "WARD" && FKind == atkDst) {
    if (Ref<TLayerArea> dst = LayerOfKind(ltDst)) Value = TjivValue(dst->GetWardName(r.Ward, ""));
  } else if (f == "AREA" && (FKind == atkTws || FKind == atkVlg || FKind == atkDst || FKind == atkCad)) {
    const TLayerType kind = FKind == atkTws ? ltTws : FKind == atkVlg ? ltVlg : FKind == atkCad ? ltCad : ltDst;
    Ref<TLayerArea> layer = LayerOfKind(kind);
    Ref<IGrfObject> o = layer ? layer->GetAreaObject(r.Number) : nullptr;
    // The cadastral areas and city districts in square metres, the larger areas in square kilometres.
    if (FKind == atkDst || FKind == atkCad) {
      if (o) Value = TjivValue(FormatNumber(std::round(o->AreaSize()), 3, false));
    } else if (o) {
      Value = TjivValue(FormatFloat("0.00", o->AreaSize() / 1000000));
    } else {
      Value = TjivValue(std::int32_t{0});
    }
  }
}

bool TAreaTable::Find(std::int32_t Number, TAreaRec& Rec) {
  Rec = TAreaRec{};
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex(NumberIndex());
  TAreaRec key;
  key.Number = Number;
  TAreaHold hold(FKind, key);
  if (!Table()->RecordFind(hold.Data(), true, 1)) return false;
  Rec = RecOf(FKind, hold.Data());
  return true;
}

bool TAreaTable::ReadAll(TAreaRecs& Recs, bool ByName) {
  Recs.clear();
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex(ByName ? "Name" : NumberIndex());
  const TReadResult r = ReadRecords(pmNone, "", Table(), "", true, rdForward,
                                    [&](void* Data) { Recs.push_back(RecOf(FKind, Data)); });
  return r == lrOK;
}

bool TAreaTable::SeekName(const std::string& Name, TAreaRec& Rec) {
  Rec = TAreaRec{};
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Name");
  TAreaRec key;
  key.Name = Name;
  TAreaHold hold(FKind, key);
  // Not an equality search: the record at or after the name in the index's order.
  if (!Table()->Seek(hold.Data(), false, 1, rdForward)) return false;
  TAreaHold found(FKind);
  if (!Table()->RecordRead(found.Data(), true)) return false;
  Rec = RecOf(FKind, found.Data());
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
  TAreaHold hold(FKind, key);
  if (!Table()->Seek(hold.Data(), false, 1, rdForward)) return true;
  // The names with the prefix follow one another from the first at or after it; the first name
  // without it ends the search.
  do {
    TAreaHold rec(FKind);
    if (!Table()->RecordRead(rec.Data(), true)) break;
    TAreaRec r = RecOf(FKind, rec.Data());
    if (!StartsWithUpper(r.Name, u)) break;
    Recs.push_back(std::move(r));
  } while (static_cast<int>(Recs.size()) < Max && Table()->Next());
  return true;
}

bool TAreaTable::WriteRec(const TAreaRec& Rec) {
  TAreaHold hold(FKind, Rec);
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex(NumberIndex());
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
    if (Member.TableKind == atkCodes) {
      Ref<ICodeFile> c = TCodeFile::Attach(CodeFileType(Member), DatabaseName, Member.DataTable, false);
      return c ? Ref<TAreaDataFile>(new TAreaDataFile(Member, nullptr, c)) : nullptr;
    }
    const Ref<IjivManager> jiv = TablesJIV();
    Ref<TAreaTable> t = TAreaTable::Make(Member.TableKind, jiv->SessionOpen(jiv->DefaultSession()), false,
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
  if (Member.TableKind == atkCodes) {
    Ref<ICodeFile> c = TCodeFile::Open(CodeFileType(Member), DatabaseName, Member.DataTable, CanCreate, Error);
    return c ? Ref<TAreaDataFile>(new TAreaDataFile(Member, nullptr, c)) : nullptr;
  }
  try {
    const Ref<IjivManager> jiv = TablesJIV();
    Ref<TAreaTable> t = TAreaTable::Make(Member.TableKind, jiv->SessionOpen(jiv->DefaultSession()), CanCreate,
                                         TJivFullName::Make(DatabaseName, Member.DataTable, ""), &Error);
    return t ? Ref<TAreaDataFile>(new TAreaDataFile(Member, t, nullptr)) : nullptr;
  } catch (const std::exception& e) {
    Error = TJivError(jivNotImplemented);
    WriteLog(mtErr, std::string("TAreaDataFile.Open: ") + e.what());
    return nullptr;
  }
}

Ref<TAreaDataFile> TAreaDataFile::OpenTemp(const TAreaMember& Member, const std::string& DatabaseName,
                                           std::string& TableName, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  TableName.clear();
  if (!*Member.DataTable || Member.TableKind == atkCodes || Member.TableKind == atkNone ||
      !CheckTableInterfaces("TAreaDataFile.OpenTemp", cmiJiv))
    return nullptr;
  try {
    const Ref<IjivManager> jiv = TablesJIV();
    const Ref<IjivSession> session = jiv->SessionOpen(jiv->DefaultSession());
    const Ref<IjivDatabase> db = session ? session->DatabaseOpen(DatabaseName) : nullptr;
    if (!db) return nullptr;
    TableName = db->GetUniqueTableName("<" + std::string(Member.DataTable), ">");
    const TjivTableOpenOptions options{ooInMemory,    ooCanCreate,       ooTemporary,  ooTestType,
                                       ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices};
    const TJivFullName name = TJivFullName::Make(DatabaseName, TableName, "");
    Ref<TAreaTable> t;
    switch (Member.TableKind) {
      case atkCad: t = TJivFile::OpenAs<TCadFile>(Error, session, omOpen, options, name); break;
      case atkTws: t = TJivFile::OpenAs<TTwsFile>(Error, session, omOpen, options, name); break;
      case atkVlg: t = TJivFile::OpenAs<TVlgFile>(Error, session, omOpen, options, name); break;
      case atkDst: t = TJivFile::OpenAs<TDstFile>(Error, session, omOpen, options, name); break;
      default: t = TJivFile::OpenAs<TWtrFile>(Error, session, omOpen, options, name); break;
    }
    return t ? Ref<TAreaDataFile>(new TAreaDataFile(Member, t, nullptr)) : nullptr;
  } catch (...) {
    Error = TJivFile::ErrorOfException(std::current_exception());
    WriteLog(mtErr, "TAreaDataFile.OpenTemp: " + Error.ToString());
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
    if (!FCodes->Exists(CodeName(FMember), Number)) return false;
    Rec.Number = Number;
    Rec.Name = FCodes->Name(CodeName(FMember), Number, "");
    return true;
  }
  return FTable && FTable->Find(Number, Rec);
}

bool TAreaDataFile::ReadAll(TAreaRecs& Recs, bool ByName) {
  Recs.clear();
  if (FCodes) {
    TCodeFileRecs codes;
    if (!FCodes->ReadAll(CodeName(FMember), codes)) return false;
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
    if (FCodes->Exists(CodeName(FMember), Rec.Number))
      return FCodes->Replace(CodeName(FMember), CodeCaption(FMember), Rec.Number, Rec.Name);
    return FCodes->Add(CodeName(FMember), CodeCaption(FMember), Rec.Number, Rec.Name);
  }
  return FTable && FTable->WriteRec(Rec);
}

bool TAreaDataFile::Clear() {
  if (FCodes) return FCodes->ClearCode(CodeName(FMember));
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
  if (FMember.Kind == ltVlg) return GetVillageList(Pattern);
  if (FMember.Kind == ltDst) return GetDistrictList(Pattern, Mode);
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

// The municipalities whose names begin with the filter (letter case ignored), in name order; the
// filter is matched as text and never becomes part of a statement.
Ref<IXmlDocument> TAreaDataFile::GetVillageList(const std::string& Filter) {
  Ref<IXmlDocument> doc = MakeRef<TXmlDocument>("village-list");
  TAreaRecs all;
  if (!Exists() || !ReadAll(all, true)) return doc;
  const std::string p = AnsiUpperCase(Filter);
  Ref<IXmlNode> root = doc->DocumentElement();
  for (const TAreaRec& r : all) {
    if (!p.empty() && !StartsWithUpper(r.Name, p)) continue;
    Ref<IXmlNode> v = root->WriteStr("village", "");
    v->WriteStr("name", r.Name);
    v->WriteInteger("number", r.Number);
    v->WriteInteger("townshipnumber", r.UpperNumber);
    v->WriteBoolean("town", r.Town);
    v->WriteBoolean("ec", r.EC);
    v->WriteBoolean("emo", r.EMO);
  }
  return doc;
}

Ref<IXmlDocument> TAreaDataFile::GetDistrictList(const std::string& Filter, TMatchMode Mode) {
  Ref<IXmlDocument> doc = MakeRef<TXmlDocument>("district-list");
  TAreaRecs all;
  if (!Exists() || !ReadAll(all, true)) return doc;
  const std::string p = AnsiUpperCase(Filter);
  Ref<IXmlNode> root = doc->DocumentElement();
  for (const TAreaRec& r : all) {
    const std::string n = AnsiUpperCase(r.Name);
    if (!p.empty() && !(Mode == mmStartsWith ? n.rfind(p, 0) == 0 : n.find(p) != std::string::npos)) continue;
    Ref<IXmlNode> d = root->WriteStr("district", "");
    d->WriteStr("name", r.Name);
    d->WriteInteger("obj-number", r.Number);
    d->WriteInteger("ward", r.Ward);
  }
  return doc;
}

namespace {
TWizardField Column(const char* Name, TWizardVisible Visible, const char* Index, int Width, TWizardAlignment Align,
                    TWizardFind Find = wfNone, TWizardDataType Type = wtUnchanged) {
  TWizardField f;
  f.Name = Name;
  f.Visible = Visible;
  f.LinkIndex = Index;
  f.Width = Width;
  f.Alignment = Align;
  f.Find = Find;
  f.DataType = Type;
  return f;
}
}  // namespace

TWizardFields AreaListWizards(const TAreaMember& Member) {
  TWizardFields w;
  switch (Member.TableKind) {
    case atkCad:
      w.push_back(Column("VillageNumber", wvHide, "", 0, waDefault, wfNone, wtVillage));
      w.push_back(Column("Number", wvShow, "Number", 100, waRightJustify, wfEqualNumber));
      w.push_back(Column("Name", wvShow, "Name", 200, waLeftJustify, wfStartText));
      w.push_back(Column("OldNumber", wvHide, "OldNumber", 100, waRightJustify));
      break;
    case atkDst:
      w.push_back(Column("Object", wvHide, "Object", 80, waRightJustify, wfEqualNumber));
      w.push_back(Column("Name", wvShow, "Name", 200, waLeftJustify, wfStartText));
      w.push_back(Column("Ward", wvShow, "", 100, waLeftJustify, wfNone, wtWard));
      break;
    case atkTws:
    case atkVlg:
      w.push_back(Column(Member.TableKind == atkTws ? "RegionNumber" : "TownshipNumber", wvHide, "", 150,
                         waLeftJustify, wfNone, Member.TableKind == atkTws ? wtRegion : wtTownship));
      w.push_back(Column("Number", wvShow, "Number", 100, waRightJustify, wfEqualNumber));
      w.push_back(Column("Name", wvShow, "Name", 200, waLeftJustify, wfStartText));
      if (Member.TableKind == atkVlg) {
        w.push_back(Column("Town", wvHide, "", 0, waLeftJustify));
        w.push_back(Column("EC", wvShow, "EC", 0, waLeftJustify));
        w.back().SearchConst = "True";
        w.push_back(Column("EMO", wvHide, "", 0, waLeftJustify));
      }
      break;
    default:
      return w;
  }
  for (TWizardField& f : w)
    if (f.Name == "Name") f.DefaultIndex = true;
  {
    w.push_back(Column("Area", wvHide, "", Member.TableKind == atkDst || Member.TableKind == atkCad ? 100 : 150,
                       waRightJustify));
    w.back().Agregation = agSum;
    w.push_back(Column("Select", wvNever, "", 20, waDefault, wfNone, wtSelect));
    w.back().Position = 1;
    w.back().ReadOnly = true;
  }
  return w;
}

bool TAreaDataFile::Browse(std::int32_t& Number, const std::string& Caption, const std::string& Sign) {
  Ref<IjivDataSource> source = FTable ? FTable->FetchDataSource() : nullptr;
  if (!source) return false;
  Ref<IjivDataSource> list = source->Duplicate();
  if (!list) return false;
  const TAreaTableKind kind = FTable->Kind();
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(std::max(list->GetRecordSize(), 16)), 0);
  {
    // The list opens at the area chosen before.
    TAreaRec start;
    start.Number = Number;
    TAreaHold key(kind, start);
    list->SetActiveIndex(kind == atkDst ? "Object" : "Number");
    // Its record is where the list opens.
    if (list->RecordFind(key.Data(), false, 1)) list->RecordRead(rec.data(), false);
  }
  list->SetActiveIndex("Name");
  const bool chosen = TBrowserDlg::Select(list, AreaListWizards(FMember), Sign, "", Caption, rec.data());
  if (chosen) Number = RecOf(kind, rec.data()).Number;
  list->RecordNull(rec.data());
  return chosen;
}

}  // namespace korvi
