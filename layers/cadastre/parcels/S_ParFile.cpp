#include "layers/cadastre/parcels/S_ParFile.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "dbaccess/tables/I_TableMgrs.h"

namespace korvi {

namespace {

#pragma pack(push, 1)
struct TPlotBuf {
  std::int32_t CadNumber;
  std::uint32_t Tribe;
  std::uint16_t Sap;
  std::uint8_t Part;
  TjivRefSlot ISKN_ID;
  std::uint32_t Y;
  std::uint32_t X;
  std::int32_t CharAscent;
  float Rotation;
  std::uint8_t FontStyle;
  std::uint8_t FontType;
  std::uint16_t Justify;
};
#pragma pack(pop)
static_assert(sizeof(TPlotBuf) == 35);

// A record buffer that gives its text back when it goes.
struct TPlotHold {
  TPlotBuf B{};
  TPlotHold() = default;
  explicit TPlotHold(const tPlotRec& R) {
    B.CadNumber = R.PlotID.CadNumber;
    B.Tribe = R.PlotID.PlotNumber.Tribe;
    B.Sap = R.PlotID.PlotNumber.Sap;
    B.Part = R.PlotID.PlotNumber.Part;
    B.ISKN_ID.SetText(R.ISKN_ID.substr(0, 30));
    B.Y = R.Point.Y;
    B.X = R.Point.X;
    B.CharAscent = R.CharAscent;
    B.Rotation = R.Rotation;
    B.FontStyle = R.FontStyle;
    B.FontType = R.FontType;
    B.Justify = R.Justify;
  }
  ~TPlotHold() { B.ISKN_ID.Clear(); }
  TPlotHold(const TPlotHold&) = delete;
  TPlotHold& operator=(const TPlotHold&) = delete;
};

tPlotRec RecOf(const TPlotBuf& B) {
  tPlotRec r;
  r.PlotID.CadNumber = B.CadNumber;
  r.PlotID.PlotNumber.Make(B.Tribe, B.Sap, B.Part);
  r.ISKN_ID = B.ISKN_ID.Text();
  r.Point.Y = B.Y;
  r.Point.X = B.X;
  r.CharAscent = B.CharAscent;
  r.Rotation = B.Rotation;
  r.FontStyle = B.FontStyle;
  r.FontType = B.FontType;
  r.Justify = B.Justify;
  return r;
}

TjivValues KeyOf(const tPlotID& ID) {
  return {TjivValue(static_cast<std::int64_t>(ID.CadNumber)), TjivValue(static_cast<std::int64_t>(ID.PlotNumber.Tribe)),
          TjivValue(static_cast<std::int64_t>(ID.PlotNumber.Sap)), TjivValue(static_cast<std::int64_t>(ID.PlotNumber.Part))};
}

TjivTableOpenOptions PlotLstOptions() {
  return TjivTableOpenOptions{ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices};
}

Ref<IjivSession> DefaultSession(const char* Caller) {
  if (!CheckTableInterfaces(Caller, cmiJiv)) return nullptr;
  const Ref<IjivManager> jiv = TablesJIV();
  return jiv->SessionOpen(jiv->DefaultSession());
}

}  // namespace

const TjivFields PlotLstFields = MakeJivFields({
    TjivField::Make("CadNumber", "", jivWord32, 0, fmData, "Číslo katastru"),
    TjivField::Make("Tribe", "", jivWord32, 0, fmData, "Parcelní číslo - kmen"),
    TjivField::Make("Sap", "", jivWord16, 0, fmData, "Parcelní číslo - podlomení"),
    TjivField::Make("Part", "", jivByte, 0, fmData, "Parcelní číslo - díl"),
    TjivField::Make("ISKN_ID", "", jivAnsiString, 30, fmData, "Parcelní číslo evidence ISKN"),
    TjivField::Make("Y", "", jivWord32, 0, fmData, "Y - JTSK"),
    TjivField::Make("X", "", jivWord32, 0, fmData, "X - JTSK"),
    TjivField::Make("CharAscent", "", jivInt32, 0, fmData, "Výška znaku v [mm]"),
    TjivField::Make("Rotation", "", jivSingle, 0, fmData, "Rotace textu v radiánech"),
    TjivField::Make("FontStyle", "", jivByte, 0, fmData, "Styl fontu"),
    TjivField::Make("FontType", "", jivByte, 0, fmData, "Typ fontu"),
    TjivField::Make("Justify", "", jivWord16, 0, fmData, "Justifikace textu"),
});

const TjivIndices PlotLstIndices = MakeJivIndices({
    TjivIndex::Make("ID", "CADNUMBER;TRIBE;SAP;PART", "", true, false, false, false),
    TjivIndex::Make("ISKNID", "ISKN_ID", "", false, false, false, false),
    TjivIndex::Make("Y", "Y", "", false, false, false, false),
});

TjivTableInfo TParFile::TableInfo() {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftPar;
  info.Version.Make(1, 1);
  info.RecordSize = static_cast<std::int32_t>(sizeof(TPlotBuf));
  if (const Ref<IAsc> asc = TablesASC()) {
    info.Owner = asc->AppOwner();
    info.AppName = asc->AppName();
  }
  return info;
}

Ref<IPARFile> TParFile::Attach(const std::string& Database, const std::string& Table) {
  const Ref<IjivSession> session = DefaultSession("TParFile.Attach");
  if (!session) return nullptr;
  return TJivFile::AttachAs<TParFile>(session, omAttach, PlotLstOptions(), TableInfo(), PlotLstFields, PlotLstIndices,
                                      TJivFullName::Make(Database, Table, ""));
}

Ref<IPARFile> TParFile::Open(const std::string& Database, const std::string& Table, TjivTableOpenOptions Options,
                             TJivError& Error) {
  Error = TJivError(jivError);
  Ref<IjivSession> session;
  try {
    session = DefaultSession("TParFile.Open");
  } catch (...) {
    Error = ErrorOfException(std::current_exception());
    return nullptr;
  }
  if (!session) return nullptr;
  const Ref<TParFile> file = TJivFile::OpenAs<TParFile>(Error, session, omOpen, Options, TableInfo(), PlotLstFields,
                                                        PlotLstIndices, TJivFullName::Make(Database, Table, ""));
  if (file) Error = EmptyJivError;
  return file;
}

bool TParFile::RecordRead(const tPlotID& ID, tPlotRec& Rec) {
  Rec = tPlotRec();
  TWork work(*this);
  if (!Table()) return false;
  TPlotHold h;
  Table()->SetActiveIndex("ID");
  if (!Table()->RecordFindF(KeyOf(ID), &h.B, true)) return false;
  Rec = RecOf(h.B);
  return true;
}

bool TParFile::RecordRead(tPlotRec& Rec) {
  Rec = tPlotRec();
  TWork work(*this);
  if (!Table()) return false;
  TPlotHold h;
  if (!Table()->RecordRead(&h.B, true)) return false;
  Rec = RecOf(h.B);
  return true;
}

bool TParFile::RecordRead(const std::string& IsknId, tPlotRec& Rec) {
  Rec = tPlotRec();
  TWork work(*this);
  if (!Table()) return false;
  TPlotHold h;
  Table()->SetActiveIndex("ISKNID");
  if (!Table()->RecordFindF({TjivValue(IsknId)}, &h.B, true)) return false;
  Rec = RecOf(h.B);
  return true;
}

bool TParFile::RecordWrite(const tPlotRec& Rec) {
  TWork work(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("ID");
  TPlotHold found;
  const TPlotHold h(Rec);
  if (Table()->RecordFindF(KeyOf(Rec.PlotID), &found.B, false)) return Table()->RecordModify(&h.B, true);
  return Table()->RecordAdd(&h.B);
}

bool TParFile::RecordDelete(const tPlotID& ID) {
  TWork work(*this);
  if (!Table()) return false;
  TPlotHold h;
  Table()->SetActiveIndex("ID");
  return Table()->RecordFindF(KeyOf(ID), &h.B, false) && Table()->RecordDelete();
}

bool TParFile::RecordDelete(const std::string& IsknId) {
  TWork work(*this);
  if (!Table()) return false;
  TPlotHold h;
  Table()->SetActiveIndex("ISKNID");
  return Table()->RecordFindF({TjivValue(IsknId)}, &h.B, false) && Table()->RecordDelete();
}

bool TParFile::RecordExist(const tPlotID& ID) {
  TWork work(*this);
  if (!Table()) return false;
  TPlotHold h;
  Table()->SetActiveIndex("ID");
  return Table()->RecordFindF(KeyOf(ID), &h.B, false);
}

bool TParFile::Next() {
  TWork work(*this);
  if (!Table()) return false;
  Table()->Next();
  return true;
}

bool TParFile::First() {
  TWork work(*this);
  if (!Table()) return false;
  Table()->First();
  return true;
}

std::string TParFile::GetISKNID(const tPlotID& ID) {
  TWork work(*this);
  if (!Table()) return {};
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(Table()->GetRecordSize()), 0);
  Table()->SetActiveIndex("ID");
  std::string id;
  if (Table()->RecordFindF(KeyOf(ID), rec.data(), false)) {
    const TjivValue v = Table()->GetValue(rec.data(), "ISKN_ID");
    if (!v.IsNull() && !v.IsEmpty()) id = v.AsString();
  }
  Table()->RecordNull(rec.data());
  return id;
}

int TParFile::ReadRecords(bool ShowProgress, const std::string& ProgressCaption, const TPlotRecProc& Proc,
                          const TMapRectF& Rect) {
  TWork work(*this);
  if (!Table()) return 2;
  const auto milli = [](double V) { return static_cast<std::int64_t>(std::llround(V * 1000.0)); };
  Table()->SetActiveIndex("Y");
  const bool ranged = Table()->RangeApplyF({TjivValue(milli(Rect.P1.Y))}, {TjivValue(milli(Rect.P2.Y))});
  int result = 2;
  if (ranged) {
    char filter[96];
    std::snprintf(filter, sizeof filter, "(X>=%lld) and (X<=%lld)", static_cast<long long>(milli(Rect.P1.X)),
                  static_cast<long long>(milli(Rect.P2.X)));
    // The batch reader applies the X filter within the Y range, reads blocks of records into one
    // reused buffer and removes its filter in every case.
    const TReadResult r = TJivFile::ReadRecords(ShowProgress ? pmProgress : pmNone, ProgressCaption, FetchDataSource(),
                                                filter, false, rdForward, [&](void* Buf) {
                                                  if (Proc) Proc(RecOf(*static_cast<const TPlotBuf*>(Buf)));
                                                });
    result = r == lrOK ? 0 : r == lrAbort ? 1 : 2;
  }
  Table()->RangeClear();
  return result;
}

}  // namespace korvi
