#include "layers/cadastre/parcels/S_SelectPlot.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "base/R_DynArrays.h"
#include "base/R_Log.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "layers/cadastre/register/R_IsknTables.h"
#include "layers/cadastre/register/S_IsknParFile.h"
#include "rtl/DateTime.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

#pragma pack(push, 1)
struct TSelBuf {
  std::int32_t Id;
  std::int32_t Number;
  TjivRefSlot IsknID;
  std::int32_t CadNumber;
  std::uint32_t Tribe;
  std::uint16_t Sap;
  std::uint8_t Part;
  std::uint8_t KindNum;
  std::uint32_t RectY1;
  std::uint32_t RectX1;
  std::uint32_t RectY2;
  std::uint32_t RectX2;
};
#pragma pack(pop)
static_assert(sizeof(TSelBuf) == 40);

struct TSelHold {
  TSelBuf B{};
  TSelHold() = default;
  explicit TSelHold(const tSelectPlotRec& R) {
    B.Id = R.Id;
    B.Number = R.SelPlot.Number;
    B.IsknID.SetText(R.SelPlot.ISKNID.substr(0, 30));
    B.CadNumber = R.SelPlot.PlotID.CadNumber;
    B.Tribe = R.SelPlot.PlotID.PlotNumber.Tribe;
    B.Sap = R.SelPlot.PlotID.PlotNumber.Sap;
    B.Part = R.SelPlot.PlotID.PlotNumber.Part;
    B.KindNum = R.KindNum;
    B.RectY1 = R.Rect.P1.Y;
    B.RectX1 = R.Rect.P1.X;
    B.RectY2 = R.Rect.P2.Y;
    B.RectX2 = R.Rect.P2.X;
  }
  ~TSelHold() { B.IsknID.Clear(); }
  TSelHold(const TSelHold&) = delete;
  TSelHold& operator=(const TSelHold&) = delete;
};

tSelectPlotRec RecOf(const TSelBuf& B) {
  tSelectPlotRec r;
  r.Id = B.Id;
  r.SelPlot.Number = B.Number;
  r.SelPlot.ISKNID = B.IsknID.Text();
  r.SelPlot.PlotID.CadNumber = B.CadNumber;
  r.SelPlot.PlotID.PlotNumber.Make(B.Tribe, B.Sap, B.Part);
  r.KindNum = B.KindNum <= dcPozemkova ? static_cast<tDruhCislovaniPar>(B.KindNum) : dcNone;
  r.Rect.P1.Y = B.RectY1;
  r.Rect.P1.X = B.RectX1;
  r.Rect.P2.Y = B.RectY2;
  r.Rect.P2.X = B.RectX2;
  return r;
}

std::int64_t Milli(double V) { return static_cast<std::int64_t>(std::llround(V * 1000.0)); }

const TGrfIdt PlotAreaIdt(std::int32_t Number) { return TGrfIdt::Make(3, 3, 0, Number); }

}  // namespace

const TjivFields SelectPlotFields = MakeJivFields({
    TjivField::Make("Id", "", jivAutoInc, 0, fmData, "Pořadí"),
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo objektu"),
    TjivField::Make("IsknID", "", jivAnsiString, 30, fmData, "ID ISKN"),
    TjivField::Make("CadNumber", "", jivInt32, 0, fmData, "Číslo katastru"),
    TjivField::Make("Tribe", "", jivWord32, 0, fmData, "Kmen par.čísla"),
    TjivField::Make("Sap", "", jivWord16, 0, fmData, "Poddělení par.čísla"),
    TjivField::Make("Part", "", jivByte, 0, fmData, "Díl par.čísla"),
    TjivField::Make("KindNum", "", jivByte, 0, fmData, "Druh číslování"),
    TjivField::Make("RectY1", "", jivWord32, 0, fmData, "Mez Y1"),
    TjivField::Make("RectX1", "", jivWord32, 0, fmData, "Mez X1"),
    TjivField::Make("RectY2", "", jivWord32, 0, fmData, "Mez Y2"),
    TjivField::Make("RectX2", "", jivWord32, 0, fmData, "Mez X2"),
});

const TjivIndices SelectPlotIndices = MakeJivIndices({
    TjivIndex::Make("Number", "Number", "Číslo objektu", true, true, false, false),
    TjivIndex::Make("Id", "Id", "Pořadí", false, false, false, false),
    TjivIndex::Make("IsknId", "IsknID", "ID ISKN", false, true, false, false),
    TjivIndex::Make("Plot", "CadNumber;Tribe;Sap;Part;KindNum", "Číslo parcely", false, false, false, false),
    TjivIndex::Make("Rect", "RectY1", "Meze", false, false, false, false),
});

TjivTableInfo SelectPlotTableInfo() {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftSelect;
  info.Version.Make(1, 0);
  info.RecordSize = static_cast<std::int32_t>(sizeof(TSelBuf));
  info.Created = Now();
  if (const Ref<IAsc> asc = TablesASC()) {
    info.Owner = asc->AppOwner();
    info.AppName = asc->AppName();
  }
  return info;
}

bool ReadRegisterParcel(const std::string& IsknId, tPar& Par) {
  Par = tPar();
  const Ref<IIsknParFile> par = TIsknParFile::Open(IsknDatabase());
  if (!par) return false;
  const bool found = par->GetParRec(IsknId, Par, ikPAR);
  par->Close();
  return found;
}

bool ReadRegisterParcel(const tPlotID& Plot, tDruhCislovaniPar Kind, tPar& Par) {
  Par = tPar();
  const Ref<IIsknParFile> par = TIsknParFile::Open(IsknDatabase());
  if (!par) return false;
  const bool found = par->GetParRec(Plot, Par, static_cast<std::uint8_t>(Kind), false);
  par->Close();
  return found;
}

tSelectPlotFile::tSelectPlotFile(TSite Site) : FSite(std::move(Site)) {}

tSelectPlotFile::~tSelectPlotFile() { Close(); }

std::string tSelectPlotFile::GetTableName() { return FFile ? FFile->GetName() : std::string(); }

std::string tSelectPlotFile::GetDatabaseName() { return FFile ? FDatabase : std::string(); }

std::string tSelectPlotFile::LastErr() {
  std::string e = FLastErr;
  FLastErr.clear();
  if (e.empty() && FFile) e = FFile->LastErrorStr();
  return e;
}

bool tSelectPlotFile::Open() {
  if (FFile) return true;
  const Ref<IjivManager> jiv = TablesJIV();
  const Ref<IGrfFile> obj = FSite.ObjFile ? FSite.ObjFile() : nullptr;
  FDatabase = obj ? obj->FetchDatabaseName() : (FSite.Database ? FSite.Database() : std::string());
  if (!jiv || FDatabase.empty()) return false;
  std::string name;
  try {
    const std::string sessionName = jiv->DefaultSession();
    Ref<IjivSession> session = jiv->Session(sessionName);
    if (!session) session = jiv->SessionOpen(sessionName);
    Ref<IjivDatabase> db = session ? session->GetDatabase(FDatabase) : nullptr;
    if (!db && session) db = session->DatabaseOpen(FDatabase);
    if (db) name = db->GetUniqueTableName("<Plot", ">");
    if (!name.empty())
      FFile = jiv->TableOpen(sessionName, FDatabase, name, "", SelectPlotFields, SelectPlotIndices,
                             SelectPlotTableInfo(),
                             TjivTableOpenOptions{ooInMemory, ooCanCreate, ooTemporary, ooTestVersion, ooTestRecordSize},
                             nullptr, nullptr);
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "tSelectPlotFile.Open: %s", std::string(e.what()));
    FFile = nullptr;
  }
  if (!FFile) {
    MessageJivOpenError("soubor výběru parcel", FDatabase, name, jiv->LastErrorStr());
    return false;
  }
  // The extents of inserted parcels come from their area objects.
  if (obj && obj->GetTableExists()) {
    TJivError error;
    FParObjFile = TGrfFile::PublicOpen(ltPar, FDatabase, obj->FetchTableName(), "", error);
  }
  FLastUpdated = Now();
  return FParObjFile != nullptr;
}

void tSelectPlotFile::Close() {
  CloseAndNil(FFile);
  if (FParObjFile) FParObjFile->Close();
  FParObjFile = nullptr;
  FLastUpdated = Now();
}

void tSelectPlotFile::Clear() { Close(); }

int tSelectPlotFile::Count() {
  if (!FFile) return 0;
  const int n = FFile->GetRecordCount();
  if (n <= 0) {
    Close();
    return 0;
  }
  return n;
}

bool tSelectPlotFile::Empty() {
  if (!FFile) return Open();
  if (FFile->GetRecordCount() == 0) return true;
  const bool ok = FFile->Clear();
  FLastUpdated = Now();
  return ok;
}

TMapRectI tSelectPlotFile::ObjectRect(std::int32_t Number) {
  TMapRectI r{};
  if (!FParObjFile) return r;
  if (const Ref<IGrfObject> o = FParObjFile->ObjectReadGrf(PlotAreaIdt(Number))) {
    const TMapRectF f = o->Rect(0);
    const auto u = [](double V) { return static_cast<std::uint32_t>(std::max<std::int64_t>(0, Milli(V))); };
    r.P1.Y = u(std::min(f.P1.Y, f.P2.Y));
    r.P1.X = u(std::min(f.P1.X, f.P2.X));
    r.P2.Y = u(std::max(f.P1.Y, f.P2.Y));
    r.P2.X = u(std::max(f.P1.X, f.P2.X));
  }
  return r;
}

bool tSelectPlotFile::Insert(const tSelectPlotRec& Rec) {
  if (!FFile && !Open()) return false;
  if (!FFile) return false;
  const std::uint32_t max = FSite.MaxPlots ? FSite.MaxPlots() : 10000;
  if (static_cast<std::int64_t>(FFile->GetRecordCount()) >= static_cast<std::int64_t>(max)) {
    FLastErr = "Dosaženo max. počtu parcel výběru !";
    return false;
  }
  tSelectPlotRec r = Rec;
  r.Id = 0;
  if (r.Rect.P1.Y == 0 && r.Rect.P1.X == 0 && r.Rect.P2.Y == 0 && r.Rect.P2.X == 0) r.Rect = ObjectRect(r.SelPlot.Number);
  const TSelHold h(r);
  if (!FFile->RecordAdd(&h.B)) return false;
  FLastUpdated = Now();
  return true;
}

bool tSelectPlotFile::RegisterInsert(const tPar& Par, const std::string& IsknId, const tPlotID& Plot,
                                     tDruhCislovaniPar Kind) {
  if (Par.Id_Ent == 0) return false;
  tSelectPlotRec r;
  r.SelPlot.Number = static_cast<std::int32_t>(Par.Id_Ent);
  r.SelPlot.ISKNID = IsknId;
  r.SelPlot.PlotID = Plot;
  r.KindNum = Kind;
  return Insert(r);
}

bool tSelectPlotFile::Insert(const std::string& IsknId) {
  if (!FFile && !Open()) return false;
  tPar par;
  if (IsknId.empty() || !ReadRegisterParcel(IsknId, par)) return false;
  tPlotID plot;
  plot.CadNumber = par.Katuze_Kod;
  plot.PlotNumber.Make(static_cast<std::uint32_t>(par.Kmenove_Cislo_Par), par.Poddeleni_Cisla_Par, par.Dil_Parcely);
  return RegisterInsert(par, IsknId, plot, par.Druh_Cislovani_Par);
}

bool tSelectPlotFile::Insert(const tPlotID& Plot, tDruhCislovaniPar KindNum) {
  if (!FFile && !Open()) return false;
  tPar par;
  if (!ReadRegisterParcel(Plot, KindNum, par)) return false;
  return RegisterInsert(par, par.ID, Plot, KindNum);
}

void tSelectPlotFile::Delete(const std::string& IsknId) {
  if (!FFile) return;
  TSelHold h;
  FFile->SetActiveIndex("IsknId");
  if (FFile->RecordFindF({TjivValue(IsknId)}, &h.B, false) && FFile->RecordDelete()) FLastUpdated = Now();
}

bool tSelectPlotFile::ReadRecord(const std::string& IsknId, tSelectPlotRec& Rec) {
  Rec = tSelectPlotRec();
  if (!FFile) return false;
  TSelHold h;
  FFile->SetActiveIndex("IsknId");
  if (!FFile->RecordFindF({TjivValue(IsknId)}, &h.B, true)) return false;
  Rec = RecOf(h.B);
  return true;
}

bool tSelectPlotFile::Exists(std::int32_t Number) {
  if (!FFile) return false;
  TSelHold h;
  FFile->SetActiveIndex("Number");
  return FFile->RecordFindF({TjivValue(static_cast<std::int64_t>(Number))}, &h.B, false);
}

bool tSelectPlotFile::Exists(const std::string& IsknId) {
  if (!FFile) return false;
  TSelHold h;
  FFile->SetActiveIndex("IsknId");
  return FFile->RecordFindF({TjivValue(IsknId)}, &h.B, false);
}

bool tSelectPlotFile::Exists(const tPlotID& Plot) {
  if (!FFile) return false;
  FFile->SetActiveIndex("Plot");
  // The nearest key from the lowest kind of numbering on: the parcel number must match exactly.
  const TjivValues key{TjivValue(static_cast<std::int64_t>(Plot.CadNumber)),
                       TjivValue(static_cast<std::int64_t>(Plot.PlotNumber.Tribe)),
                       TjivValue(static_cast<std::int64_t>(Plot.PlotNumber.Sap)),
                       TjivValue(static_cast<std::int64_t>(Plot.PlotNumber.Part)), TjivValue(std::int64_t{0})};
  if (!FFile->SeekF(key, false)) return false;
  TSelHold h;
  if (!FFile->RecordRead(&h.B, false)) return false;
  return h.B.CadNumber == Plot.CadNumber && h.B.Tribe == Plot.PlotNumber.Tribe && h.B.Sap == Plot.PlotNumber.Sap &&
         h.B.Part == Plot.PlotNumber.Part;
}

int tSelectPlotFile::ReadObjectsRect(const TSelePlotReadProc& CallBack, const TMapRectF& Rect) {
  if (!CallBack || !FFile || FFile->GetRecordCount() == 0) return 0;
  FFile->SetActiveIndex("Rect");
  const bool limited = std::fabs(Rect.P1.Y) >= 0.0001 || std::fabs(Rect.P1.X) >= 0.0001 ||
                       std::fabs(Rect.P2.Y) >= 0.0001 || std::fabs(Rect.P2.X) >= 0.0001;
  bool ranged = false, filtered = false;
  int result = 0;
  if (limited) {
    // A parcel starting below the rectangle may still reach into it: the range is widened by the
    // widest parcel area.
    double width = 0;
    if (FParObjFile)
      if (const Ref<IGrfSystemInfo> info = FParObjFile->SystemInfo()) width = info->GetObjWidth(3, 3);
    const std::int64_t low = std::max<std::int64_t>(0, Milli(Rect.P1.Y - width));
    ranged = FFile->RangeApplyF({TjivValue(low)}, {TjivValue(Milli(Rect.P2.Y))});
    char filter[192];
    std::snprintf(filter, sizeof filter, "(RectY2>=%lld) and (RectY1<=%lld) and (RectX2>=%lld) and (RectX1<=%lld)",
                  static_cast<long long>(Milli(Rect.P1.Y)), static_cast<long long>(Milli(Rect.P2.Y)),
                  static_cast<long long>(Milli(Rect.P1.X)), static_cast<long long>(Milli(Rect.P2.X)));
    filtered = ranged && FFile->FilterApply("SelePlot.ReadObjectsRect", filter);
    if (!ranged || !filtered) result = 2;
  }
  if (result == 0) {
    std::vector<TSelBuf> block(1000);
    FFile->First();
    bool stop = false;
    while (!stop) {
      int read = 0;
      std::fill(block.begin(), block.end(), TSelBuf{});
      const bool ok = FFile->RecordsRead(block.data(), static_cast<int>(block.size()), read, false, rdForward);
      for (int i = 0; i < read && !stop; ++i) {
        const Ref<IGrfObject> o = FParObjFile ? FParObjFile->ObjectReadGrf(PlotAreaIdt(block[static_cast<std::size_t>(i)].Number)) : nullptr;
        if (!o) continue;
        o->SetLayerType(ltPar);
        CallBack(o, stop);
      }
      FFile->RecordsNullDynFields(block.data(), read);
      if (!ok || read == 0) break;
    }
  }
  if (filtered) FFile->FilterRemove("SelePlot.ReadObjectsRect");
  if (ranged) FFile->RangeClear();
  return result;
}

bool tSelectPlotFile::ExecSql(const std::string& Sql) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) {
    FLastErr = "Databázový správce není k dispozici.";
    return false;
  }
  try {
    const Ref<IjivQuery> q = jiv->ExecQuery(jiv->DefaultSession(), GetDatabaseName(), "", Sql, 60000);
    if (!q && jiv->LastError().Number != jivNone) {
      FLastErr = jiv->LastErrorStr();
      return false;
    }
    if (q) q->Close();
    if (jiv->LastError().Number != jivNone) {
      FLastErr = jiv->LastErrorStr();
      return false;
    }
  } catch (const std::exception& e) {
    FLastErr = e.what();
    return false;
  }
  FLastUpdated = Now();
  return true;
}

bool tSelectPlotFile::ReadNumbers(std::vector<std::int32_t>& Out) {
  Out.clear();
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || !FFile) return false;
  try {
    const Ref<IjivQuery> q =
        jiv->ExecQuery(jiv->DefaultSession(), GetDatabaseName(), "", "SELECT number FROM " + QuotedIdent(GetTableName()), 60000);
    if (!q) {
      FLastErr = jiv->LastErrorStr();
      return false;
    }
    const int n = q->GetRecordCount();
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(q->GetRecordSize()), 0);
    q->First();
    int read = 0;
    Out.reserve(static_cast<std::size_t>(std::max(0, n)));
    while (q->RecordRead(rec.data(), false)) {
      Out.push_back(static_cast<std::int32_t>(q->GetValue(rec.data(), 0).AsInteger()));
      ++read;
      if (!q->Next()) break;
    }
    q->RecordNull(rec.data());
    q->Close();
    // A count that disagrees with the rows read is no answer.
    if (read != n) Out.clear();
  } catch (const std::exception& e) {
    FLastErr = e.what();
    return false;
  }
  return true;
}

std::vector<std::int32_t> tSelectPlotFile::Numbers() {
  std::vector<std::int32_t> out;
  ReadNumbers(out);
  return out;
}

bool tSelectPlotFile::Assign(const std::string& TableName) {
  if (!Empty()) return false;
  return ExecSql("INSERT INTO " + QuotedIdent(GetTableName()) + " SELECT * FROM " + QuotedIdent(TableName));
}

bool tSelectPlotFile::Integration(const std::string& TableName) {
  if (!FFile) return false;
  const std::string self = QuotedIdent(GetTableName());
  return ExecSql("INSERT INTO " + self + " SELECT * FROM " + QuotedIdent(TableName) +
                 " WHERE isknid not in (SELECT isknid FROM " + self + ")");
}

bool tSelectPlotFile::Intersection(const std::string& TableName, std::vector<std::int32_t>& Removed) {
  Removed.clear();
  if (!FFile) return false;
  std::vector<std::int32_t> before, after;
  if (!ReadNumbers(before)) return false;
  if (!ExecSql("DELETE FROM  " + QuotedIdent(GetTableName()) + " WHERE isknid not in (SELECT isknid FROM " +
               QuotedIdent(TableName) + ")"))
    return false;
  if (!ReadNumbers(after)) return false;
  TIntegerDynArray a(before.begin(), before.end()), b(after.begin(), after.end()), r;
  ArrayDifference(a, b, r);
  Removed.assign(r.begin(), r.end());
  return true;
}

}  // namespace korvi
