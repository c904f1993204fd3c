#include "layers/video/S_VidFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/network/T_StreetNet.h"
#include "mapview/I_MapServices.h"
#include "layers/video/R_VidCalibration.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

#pragma pack(push, 1)
struct TVidBuf {
  std::uint32_t ID;
  std::uint8_t Kind;
  std::uint16_t Level;
  std::int32_t Specif;
  std::int32_t Number;
  std::int32_t Lap1;
  std::int32_t Lap2;
  TjivRefSlot StreetLapName;
  std::int32_t StreetNumber;
  TjivRefSlot StreetName;
  std::int32_t Junction1;
  std::int32_t Junction2;
  TjivRefSlot RoadLapName;
  TjivRefSlot RoadNumber;
  std::uint8_t LayerType;
  double LapLength;
  std::uint8_t SavedVideo;
  TjivRefSlot ReferVideo;
  TjivRefSlot VideoFile;
  std::uint8_t VideoDirect;
  std::uint8_t LaneNumber;
  TDateTime ProvideDate;
  TjivRefSlot Calibration;
  TDateTime CreationTime;
  std::uint32_t CreationUser;
  TDateTime UpdateTime;
  std::uint32_t UpdateUser;
};
#pragma pack(pop)
static_assert(sizeof(TVidBuf) == 107);

// A record buffer whose texts and streams go back to the reference table when it goes.
struct TVidHold {
  TVidBuf B{};
  TVidHold() = default;
  TVidHold(const tVidFileRec& R, bool WithBlobs) {
    B.ID = R.ID;
    B.Kind = R.Idt.Kind;
    B.Level = R.Idt.Level;
    B.Specif = R.Idt.Specif;
    B.Number = R.Idt.Number;
    B.Lap1 = R.StreetLap.Crossing1;
    B.Lap2 = R.StreetLap.Crossing2;
    B.StreetLapName.SetText(R.StreetLapName);
    B.StreetNumber = R.StreetNumber;
    B.StreetName.SetText(R.StreetName);
    B.Junction1 = R.RoadLap.Junction1;
    B.Junction2 = R.RoadLap.Junction2;
    B.RoadLapName.SetText(R.RoadLapName);
    B.RoadNumber.SetText(R.RoadNumber);
    B.LayerType = R.LayerType;
    B.LapLength = R.LapLength;
    B.SavedVideo = R.SavedVideo;
    B.ReferVideo.SetText(R.ReferVideo);
    if (WithBlobs && R.VideoFile) B.VideoFile.SetStream(R.VideoFile);
    B.VideoDirect = R.VideoDirect;
    B.LaneNumber = R.LaneNumber;
    B.ProvideDate = R.ProvideDate;
    if (WithBlobs && R.Calibration) B.Calibration.SetStream(R.Calibration);
    B.CreationTime = R.History.CreationTime;
    B.CreationUser = R.History.CreationUser;
    B.UpdateTime = R.History.UpdateTime;
    B.UpdateUser = R.History.UpdateUser;
  }
  ~TVidHold() { Release(); }
  void Release() {
    for (TjivRefSlot* s : {&B.StreetLapName, &B.StreetName, &B.RoadLapName, &B.RoadNumber, &B.ReferVideo,
                           &B.VideoFile, &B.Calibration})
      s->Clear();
  }
  TVidHold(const TVidHold&) = delete;
  TVidHold& operator=(const TVidHold&) = delete;
};

tVidFileRec RecOf(const TVidBuf& B) {
  tVidFileRec r;
  r.ID = B.ID;
  r.Idt = TGrfIdt::Make(B.Kind, B.Level, B.Specif, B.Number);
  r.StreetLap = {B.Lap1, B.Lap2};
  r.StreetLapName = B.StreetLapName.Text();
  r.StreetNumber = B.StreetNumber;
  r.StreetName = B.StreetName.Text();
  r.RoadLap = {B.Junction1, B.Junction2};
  r.RoadLapName = B.RoadLapName.Text();
  r.RoadNumber = B.RoadNumber.Text();
  r.LayerType = B.LayerType;
  r.LapLength = B.LapLength;
  r.SavedVideo = B.SavedVideo <= svRefer ? tSavedVideo(B.SavedVideo) : svBlob;
  r.ReferVideo = B.ReferVideo.Text();
  r.VideoFile = B.VideoFile.Stream();
  r.VideoDirect = B.VideoDirect == vdBack ? vdBack : vdForward;
  r.LaneNumber = B.LaneNumber;
  r.ProvideDate = B.ProvideDate;
  r.Calibration = B.Calibration.Stream();
  r.History = {B.CreationTime, B.CreationUser, B.UpdateTime, B.UpdateUser};
  return r;
}

// The lap's two numbers in the key fields of the layer kind's index.
void PutLap(TVidBuf& B, const TStreetLap& Lap, std::uint8_t Layer) {
  if (Layer == ltRdn) {
    B.Junction1 = Lap.Crossing1;
    B.Junction2 = Lap.Crossing2;
  } else {
    B.Lap1 = Lap.Crossing1;
    B.Lap2 = Lap.Crossing2;
  }
}
bool SameLap(const TVidBuf& B, const TStreetLap& Lap, std::uint8_t Layer) {
  return Layer == ltRdn ? B.Junction1 == Lap.Crossing1 && B.Junction2 == Lap.Crossing2
                        : B.Lap1 == Lap.Crossing1 && B.Lap2 == Lap.Crossing2;
}
const char* LapIndex(std::uint8_t Layer) { return Layer == ltRdn ? "ROADLAP" : "STREETLAP"; }

// The range of the active index lives only within one operation.
struct TRangeGuard {
  IjivTable& T;
  bool Filtered = false;
  ~TRangeGuard() {
    if (Filtered) T.FilterRemove("VidFilter");
    T.RangeClear();
  }
};

}  // namespace

const TjivFields VidFileFields = MakeJivFields({
    TjivField::Make("ID", "", jivAutoInc, 0, fmData, "ID"),
    TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh"),
    TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
    TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo objektu"),
    TjivField::Make("Lap1", "", jivInt32, 0, fmData, "Číslo ul.úseku I"),
    TjivField::Make("Lap2", "", jivInt32, 0, fmData, "Číslo ul.úseku II"),
    TjivField::Make("StreetLapName", "", jivAnsiString, 100, fmData, "Název uličního úseku"),
    TjivField::Make("StreetNumber", "", jivInt32, 0, fmData, "Číslo ulice"),
    TjivField::Make("StreetName", "", jivAnsiString, 64, fmData, "Název ulice"),
    TjivField::Make("Junction1", "", jivInt32, 0, fmData, "Číslo sil.úseku I"),
    TjivField::Make("Junction2", "", jivInt32, 0, fmData, "Číslo sil.úseku II"),
    TjivField::Make("RoadLapName", "", jivAnsiString, 17, fmData, "Název silničního úseku"),
    TjivField::Make("RoadNumber", "", jivAnsiString, 7, fmData, "Číslo silnice"),
    TjivField::Make("LayerType", "", jivByte, 0, fmData, "Typ sítě"),
    TjivField::Make("LapLength", "", jivDouble, 0, fmData, "Délka úseku [m]"),
    TjivField::Make("SavedVideo", "", jivByte, 0, fmData, "Způsob uložení"),
    TjivField::Make("ReferVideo", "", jivAnsiString, 150, fmData, "Soubor"),
    TjivField::Make("VideoFile", "", jivBlob, 0, fmData, "Video soubor"),
    TjivField::Make("VideoDirect", "", jivByte, 0, fmData, "Směr videa"),
    TjivField::Make("LaneNumber", "", jivByte, 0, fmData, "Číslo pruhu"),
    TjivField::Make("ProvideDate", "", jivDateTime, 0, fmData, "Datum pořízení"),
    TjivField::Make("Calibration", "", jivBlob, 0, fmData, "Kalibrační data"),
    TjivField::Make("IsCalibration", "", jivBoolean, 0, fmCalculated, "Kalibrace"),
    TjivField::Make("CreationTime", "", jivDateTime, 0, fmData, "Datum založení"),
    TjivField::Make("CreationUser", "", jivWord32, 0, fmData, "Založil"),
    TjivField::Make("UpdateTime", "", jivDateTime, 0, fmData, "Datum aktualizace"),
    TjivField::Make("UpdateUser", "", jivWord32, 0, fmData, "Aktualizoval"),
});

const TjivIndices VidFileIndices = MakeJivIndices({
    TjivIndex::Make("ID", "ID", "ID", false, true, false, false),
    TjivIndex::Make("Idt", "Kind;Level;Specif;Number", "Číslo objektu", false, false, false, false),
    TjivIndex::Make("StreetLap", "Lap1;Lap2;VideoDirect;LaneNumber;ProvideDate", "Číslo ul.úseku", true, false, false,
                    false),
    TjivIndex::Make("RoadLap", "Junction1;Junction2;VideoDirect;LaneNumber;ProvideDate", "Číslo sil.úseku", false,
                    false, false, false),
    TjivIndex::Make("StreetName", "StreetName", "Název ulice", false, false, false, false),
    TjivIndex::Make("StreetNumber", "StreetNumber", " ulice", false, false, false, false),
    TjivIndex::Make("RoadNumber", "RoadNumber", "Číslo silnice", false, false, false, false),
    TjivIndex::Make("ReferVideo", "ReferVideo", "Odkaz na soubor", false, false, false, false),
});

namespace {

TWizardField Column(const char* Name, TWizardDataType Type = wtUnchanged, const char* Params = "",
                    TWizardVisible Visible = wvShow, const char* LinkIndex = "", std::int32_t Width = 0,
                    TWizardAlignment Alignment = waDefault, TAgregationType Agregation = agList,
                    bool ReadOnly = false) {
  TWizardField w;
  w.Name = Name;
  w.DataType = Type;
  w.Params = Params;
  w.Visible = Visible;
  w.LinkIndex = LinkIndex;
  w.Width = Width;
  w.Alignment = Alignment;
  w.Agregation = Agregation;
  w.ReadOnly = ReadOnly;
  return w;
}

}  // namespace

const TWizardFields VidFileWizards = MakeWizardFields({
    Column("ID", wtUnchanged, "", wvHide, "ID"),
    Column("Kind", wtGrfKind, "", wvNever, "", 0, waDefault, agCase),
    Column("Level", wtGrfLevel, "", wvNever, "", 0, waDefault, agCase),
    Column("Specif", wtGrfSpecif, "", wvNever),
    Column("Number", wtGrfNumber, "", wvHide, "Idt"),
    Column("Lap1", wtUnchanged, "", wvHide, "StreetLap"),
    Column("Lap2", wtUnchanged, "", wvHide),
    Column("StreetLapName", wtUnchanged, "", wvShow, "", 340, waLeftJustify),
    Column("StreetNumber", wtStreetNumber, "", wvShow, "StreetNumber"),
    Column("StreetName", wtStreetName, "", wvShow, "StreetName", 170, waLeftJustify),
    Column("Junction1", wtUnchanged, "", wvHide, "RoadLap"),
    Column("Junction2", wtUnchanged, "", wvHide),
    Column("RoadLapName", wtUnchanged, "", wvShow, "", 50, waLeftJustify),
    Column("RoadNumber", wtRoad, "", wvShow, "RoadNumber"),
    Column("LayerType", wtItems, "\"4=uliční síť\",\"5=silniční síť\"", wvHide, "", 70, waLeftJustify),
    Column("LapLength", wtUnchanged, "", wvHide, "", 60, waRightJustify, agSum, true),
    Column("SavedVideo", wtItems, "\"0=BLOB\",\"1=BLOB s odkazem\",\"2=odkaz na soubor\"", wvHide, "", 100,
           waLeftJustify),
    Column("ReferVideo", wtUnchanged, "", wvHide, "ReferVideo"),
    Column("VideoFile", wtUnchanged, "", wvNever),
    Column("VideoDirect", wtItems, "\"0=ve směru úseku\",\"1=proti směru úseku\"", wvShow, "", 110,
           waLeftJustify),
    Column("LaneNumber", wtUnchanged, "", wvHide),
    Column("ProvideDate", wtUnchanged, "", wvShow, "", 120),
    Column("Calibration", wtUnchanged, "", wvNever),
    Column("IsCalibration", wtUnchanged, "", wvHide, "", 0, waCenter),
    Column("CreationTime", wtCreationTime, "", wvHide, "", 120),
    Column("CreationUser", wtCreationUser, "", wvHide, "", 100, waLeftJustify),
    Column("UpdateTime", wtUpdateTime, "", wvHide, "", 120),
    Column("UpdateUser", wtUpdateUser, "", wvHide, "", 100, waLeftJustify),
});

struct TVidFile::TKey {
  TVidHold H;
};

TVidFile::~TVidFile() { FTmpTable = nullptr; }

TjivTableInfo TVidFile::TableInfo(const std::string& Desc) {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftVidMgr;
  info.Version.Make(1, 5);
  info.Created = Now();
  info.Comment = Desc;
  info.RecordSize = 107;
  if (const Ref<IAsc> asc = TablesASC()) {
    info.Owner = asc->AppOwner();
    info.AppName = asc->AppName();
  }
  return info;
}

Ref<IVidFile> TVidFile::Open(const Ref<IjivSession>& Session, const std::string& Database, const std::string& Table,
                             const std::string& Desc, TJivError& Error, bool CanCreate) {
  if (!Session) {
    WriteLogFmt(mtWrn, "TVidFile.Open failed (%s->%s; session is nil)", Database, Table);
    Error = TJivError(jivSessNotFound);
    return nullptr;
  }
  Error = EmptyJivError;
  const TjivTableInfo info = TableInfo(Desc);
  try {
    const Ref<IjivDatabase> db = Session->DatabaseOpen(Database);
    if (!db) {
      Error = TJivError(jivDbUnknown);
      return nullptr;
    }
    const TjivTableOpenOptions tests{ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices};
    if (db->TableExists(Table)) {
      TjivTableInfo stored;
      TVersion version;
      if (db->TableInfo(Table, "", stored)) version = stored.Version;
      TjivTableOpenOptions options = tests;
      options.Include(ooCanRestructure);
      Ref<TVidFile> file = OpenAs<TVidFile>(Error, Session, omOpen, options, info, VidFileFields, VidFileIndices,
                                            TJivFullName::Make(Database, Table, ""));
      if (file && !(version.Major == 0 && version.Minor == 0) && version.Major == 1 && version.Minor < 5)
        file->Convert(db);
      return file;
    }
    if (!CanCreate) {
      Error = TJivError(jivTblOpened);
      return nullptr;
    }
    if (!db->TableCreate(Table, "", VidFileFields, VidFileIndices, info, false, VidEngineOptions)) {
      Error = TJivError(jivTblCreate);
      return nullptr;
    }
    return OpenAs<TVidFile>(Error, Session, omOpen, tests, info, VidFileFields, VidFileIndices,
                            TJivFullName::Make(Database, Table, ""));
  } catch (...) {
    Error = ErrorOfException(std::current_exception());
    WriteLogFmt(mtWrn, "TVidFile.Open failed (%s:%s->%s; %s)", Session->GetName(), Database, Table,
                JivErrorText(Error));
    return nullptr;
  }
}

void TVidFile::Convert(const Ref<IjivDatabase>& Db) {
  // Older tables held street laps only: the street names come from the street table, every row
  // becomes a street-lap row.
  const Ref<IAsc> asc = TablesASC();
  const std::string streetDb = asc ? asc->GetDbProxy(altGrf) : FetchDatabaseName();
  const std::string sql = "UPDATE \"" + FetchTableName() +
                          "\" as a SET a.streetname=(SELECT b.name FROM \"" + streetDb +
                          "\".StreetNet_Str as b WHERE (a.streetnumber=b.streetnumber)), a.layertype=4, "
                          "a.junction1=0, a.junction2=0, a.roadnumber='', a.roadlapname=''";
  try {
    Db->ExecQuery("", sql, 60000);
  } catch (...) {
    WriteLogFmt(mtWrn, "TVidFile conversion of %s failed (%s)", FetchTableName(),
                JivErrorText(ErrorOfException(std::current_exception())));
    return;
  }
  FConverted = true;
  // The table comes back with its present identity on the next use.
  TJivFile::Close();
  const Ref<ILayerStnTexts> stn = StnLayerTexts();
  if (!stn) return;
  TWork w(*this);
  if (!Table()) return;
  Table()->SetActiveIndex("ID");
  std::vector<tVidFileRec> rows;
  Table()->First();
  TVidHold h;
  while (Table()->RecordRead(&h.B, false)) {
    rows.push_back(RecOf(h.B));
    h.Release();
    if (!Table()->Next()) break;
  }
  for (tVidFileRec& r : rows) {
    const std::string name = stn->StreetLapName(r.StreetLap, false);
    if (name.empty()) continue;
    r.StreetLapName = name;
    RecordWrite(r.ID, r, false);
  }
}

bool TVidFile::Seek(const char* Index, const TKey& Key, int FieldCount) {
  TVidHold found;
  std::memcpy(&found.B, &Key.H.B, sizeof found.B);
  // The copy shares no slots: only the key's numbers matter for the seek.
  for (TjivRefSlot* s : {&found.B.StreetLapName, &found.B.StreetName, &found.B.RoadLapName, &found.B.RoadNumber,
                         &found.B.ReferVideo, &found.B.VideoFile, &found.B.Calibration})
    s->Handle = 0;
  Table()->SetActiveIndex(Index);
  return Table()->RecordFind(&found.B, false, FieldCount);
}

bool TVidFile::WriteAt(bool Found, const tVidFileRec& aRec, bool WithBlobs, bool DeleteRange) {
  TVidHold h(aRec, true);
  if (!Found) {
    h.B.ID = 0;
    return Table()->RecordAdd(&h.B);
  }
  if (!WithBlobs) {
    TVidHold cur;
    if (!Table()->RecordRead(&cur.B, false)) return false;
    TVidHold mod(aRec, false);
    mod.B.ID = cur.B.ID;
    return Table()->RecordModify(&mod.B, false);
  }
  return Replaced([&] {
    if (DeleteRange) {
      if (!RecordDelete(aRec.Idt)) return false;
    } else if (!Table()->RecordDelete()) {
      return false;
    }
    h.B.ID = 0;
    return Table()->RecordAdd(&h.B);
  });
}

bool TVidFile::Replaced(const std::function<bool()>& Body) {
  // Within the caller's transaction the caller decides; otherwise the deletion and the addition
  // stand or fall together, so that a failed write leaves the old row.
  Ref<IjivDatabase> db;
  try {
    if (const Ref<IjivManager> jiv = TablesJIV())
      if (const Ref<IjivSession> session = jiv->SessionOpen(FetchSessionName()))
        db = session->DatabaseOpen(FetchDatabaseName());
  } catch (...) {
    db = nullptr;
  }
  if (db && db->TransactionInProgress()) return Body();
  if (!db || !db->TransactionStart(false)) return false;
  bool ok = false;
  try {
    ok = Body();
  } catch (...) {
    db->TransactionRollback();
    throw;
  }
  if (ok && db->TransactionCommit()) return true;
  db->TransactionRollback();
  return false;
}

bool TVidFile::RecordWrite(std::uint32_t Id, const tVidFileRec& aRec, bool WithBlobs) {
  TWork w(*this);
  if (!Table()) return false;
  TKey k;
  k.H.B.ID = Id;
  return WriteAt(Seek("ID", k, 1), aRec, WithBlobs, false);
}

bool TVidFile::RecordWrite(const TStreetLap& Lap, tVideoDirect VideoDirect, std::uint8_t LaneNumber, TDateTime aDate,
                           const tVidFileRec& aRec, bool WithBlobs) {
  TWork w(*this);
  if (!Table()) return false;
  TKey k;
  PutLap(k.H.B, Lap, ltStn);
  k.H.B.VideoDirect = VideoDirect;
  k.H.B.LaneNumber = LaneNumber;
  k.H.B.ProvideDate = aDate;
  return WriteAt(Seek("STREETLAP", k, 5), aRec, WithBlobs, false);
}

bool TVidFile::RecordWrite(const TRoadLap& Lap, tVideoDirect VideoDirect, std::uint8_t LaneNumber, TDateTime aDate,
                           const tVidFileRec& aRec, bool WithBlobs) {
  TWork w(*this);
  if (!Table()) return false;
  TKey k;
  PutLap(k.H.B, {Lap.Junction1, Lap.Junction2}, ltRdn);
  k.H.B.VideoDirect = VideoDirect;
  k.H.B.LaneNumber = LaneNumber;
  k.H.B.ProvideDate = aDate;
  return WriteAt(Seek("ROADLAP", k, 5), aRec, WithBlobs, false);
}

bool TVidFile::RecordWrite(const TGrfIdt& Idt, const tVidFileRec& aRec, bool WithBlobs) {
  TWork w(*this);
  if (!Table()) return false;
  TKey k;
  k.H.B.Kind = Idt.Kind;
  k.H.B.Level = Idt.Level;
  k.H.B.Specif = Idt.Specif;
  k.H.B.Number = Idt.Number;
  const bool found = Seek("Idt", k, 4);
  if (found && WithBlobs) {
    // Every row of the object goes; the row written replaces them.
    return Replaced([&] {
      if (!RecordDelete(Idt)) return false;
      TVidHold h(aRec, true);
      h.B.ID = 0;
      return Table()->RecordAdd(&h.B);
    });
  }
  return WriteAt(found, aRec, WithBlobs, false);
}

bool TVidFile::RecordExist(const TGrfIdt& Idt) {
  TWork w(*this);
  if (!Table()) return false;
  TKey k;
  k.H.B.Kind = Idt.Kind;
  k.H.B.Level = Idt.Level;
  k.H.B.Specif = Idt.Specif;
  k.H.B.Number = Idt.Number;
  return Seek("Idt", k, 4);
}

bool TVidFile::RecordExist(std::uint32_t Id) {
  TWork w(*this);
  if (!Table()) return false;
  TKey k;
  k.H.B.ID = Id;
  return Seek("ID", k, 1);
}

bool TVidFile::RecordExist(const TStreetLap& Lap, tVideoDirect VideoDirect, std::uint8_t LaneNumber,
                           TDateTime aDate) {
  TWork w(*this);
  if (!Table()) return false;
  TKey k;
  PutLap(k.H.B, Lap, ltStn);
  k.H.B.VideoDirect = VideoDirect;
  k.H.B.LaneNumber = LaneNumber;
  k.H.B.ProvideDate = aDate;
  return Seek("STREETLAP", k, 5);
}

bool TVidFile::RecordExist(const TRoadLap& Lap, tVideoDirect VideoDirect, std::uint8_t LaneNumber, TDateTime aDate) {
  TWork w(*this);
  if (!Table()) return false;
  TKey k;
  PutLap(k.H.B, {Lap.Junction1, Lap.Junction2}, ltRdn);
  k.H.B.VideoDirect = VideoDirect;
  k.H.B.LaneNumber = LaneNumber;
  k.H.B.ProvideDate = aDate;
  return Seek("ROADLAP", k, 5);
}

bool TVidFile::ReadCurrent(tVidFileRec& aRec, bool WithBlobs) {
  TVidHold h;
  if (!Table()->RecordRead(&h.B, WithBlobs)) return false;
  aRec = RecOf(h.B);
  return true;
}

bool TVidFile::RecordFind(const TStreetLap& Lap, tVideoDirect VideoDirect, std::uint8_t LaneNumber, TDateTime aDate,
                          tVidFileRec& aRec, bool WithBlobs) {
  return RecordExist(Lap, VideoDirect, LaneNumber, aDate) && ([&] {
           TWork w(*this);
           return Table() && ReadCurrent(aRec, WithBlobs);
         })();
}

bool TVidFile::RecordFind(const TRoadLap& Lap, tVideoDirect VideoDirect, std::uint8_t LaneNumber, TDateTime aDate,
                          tVidFileRec& aRec, bool WithBlobs) {
  return RecordExist(Lap, VideoDirect, LaneNumber, aDate) && ([&] {
           TWork w(*this);
           return Table() && ReadCurrent(aRec, WithBlobs);
         })();
}

bool TVidFile::RecordFind(const TGrfIdt& Idt, tVidFileRec& aRec, bool WithBlobs) {
  return RecordExist(Idt) && ([&] {
           TWork w(*this);
           return Table() && ReadCurrent(aRec, WithBlobs);
         })();
}

bool TVidFile::RecordFind(std::uint32_t Id, tVidFileRec& aRec, bool WithBlobs) {
  return RecordExist(Id) && ([&] {
           TWork w(*this);
           return Table() && ReadCurrent(aRec, WithBlobs);
         })();
}

bool TVidFile::RecordFind(std::uint32_t Id, tVidFileRec& aRec, const std::vector<std::string>& BlobFields) {
  if (!RecordExist(Id)) return false;
  TWork w(*this);
  if (!Table()) return false;
  TVidHold h;
  if (!Table()->RecordReadBlobs(&h.B, BlobFields)) return false;
  aRec = RecOf(h.B);
  return true;
}

bool TVidFile::RecordDelete(const TGrfIdt& Idt) {
  TWork w(*this);
  if (!Table()) return false;
  TVidHold k;
  k.B.Kind = Idt.Kind;
  k.B.Level = Idt.Level;
  k.B.Specif = Idt.Specif;
  k.B.Number = Idt.Number;
  Table()->SetActiveIndex("Idt");
  TRangeGuard guard{*Table()};
  if (!Table()->RangeApply(&k.B, &k.B, 4, 4)) return false;
  bool ok = true;
  Table()->First();
  while (ok && Table()->GetRecordCount() > 0) {
    ok = Table()->RecordDelete();
    Table()->First();
  }
  return ok;
}

bool TVidFile::RecordDelete(std::uint32_t Id) {
  if (!RecordExist(Id)) return false;
  TWork w(*this);
  return Table() && Table()->RecordDelete();
}

bool TVidFile::RecordDelete(const TStreetLap& Lap, tVideoDirect VideoDirect, std::uint8_t LaneNumber,
                            TDateTime aDate) {
  if (!RecordExist(Lap, VideoDirect, LaneNumber, aDate)) return false;
  TWork w(*this);
  return Table() && Table()->RecordDelete();
}

tVidFileRecs TVidFile::RecordsRead(const TStreetLap& Lap, std::uint8_t aLayer, tVideoDirects aDir,
                                   const std::string& aFilter, bool WithBlobs) {
  tVidFileRecs result;
  if (aLayer != ltStn && aLayer != ltRdn) return result;
  TWork w(*this);
  if (!Table()) return result;
  IjivTable& t = *Table();
  t.SetActiveIndex(LapIndex(aLayer));
  TVidHold k;
  PutLap(k.B, Lap, aLayer);
  // One direction: the lap and that direction; none or both: the lap.
  int fields = 2;
  if (aDir.Has(vdForward) != aDir.Has(vdBack)) {
    k.B.VideoDirect = aDir.Has(vdBack) ? vdBack : vdForward;
    fields = 3;
  }
  TRangeGuard guard{t};
  if (!t.RangeApply(&k.B, &k.B, fields, fields)) return result;
  if (!aFilter.empty()) guard.Filtered = t.FilterApply("VidFilter", aFilter);
  if (!aFilter.empty() && !guard.Filtered) return result;
  const int count = t.GetRecordCount();
  if (count <= 0) return result;
  t.First();
  TVidHold h;
  for (int i = 0; i < count; ++i) {
    if (!t.RecordRead(&h.B, WithBlobs)) return {};
    result.push_back(RecOf(h.B));
    h.Release();
    if (!t.Next()) break;
  }
  if (int(result.size()) != count) return {};
  return result;
}

tVidFileRecs TVidFile::RecordsRead(const TGrfIdt& Idt, const std::string& aFilter, bool WithBlobs) {
  tVidFileRecs result;
  TWork w(*this);
  if (!Table()) return result;
  IjivTable& t = *Table();
  t.SetActiveIndex("Idt");
  TVidHold k;
  k.B.Kind = Idt.Kind;
  k.B.Level = Idt.Level;
  k.B.Specif = Idt.Specif;
  k.B.Number = Idt.Number;
  TRangeGuard guard{t};
  if (!t.RangeApply(&k.B, &k.B, 4, 4)) return result;
  if (!aFilter.empty()) guard.Filtered = t.FilterApply("VidFilter", aFilter);
  if (!aFilter.empty() && !guard.Filtered) return result;
  const int count = t.GetRecordCount();
  if (count <= 0) return result;
  t.First();
  TVidHold h;
  for (int i = 0; i < count; ++i) {
    if (!t.RecordRead(&h.B, WithBlobs)) return {};
    result.push_back(RecOf(h.B));
    h.Release();
    if (!t.Next()) break;
  }
  if (int(result.size()) != count) return {};
  return result;
}

bool TVidFile::CalibrationWrite(const tVidFileRec& aRec, const TCalibrationRecs& Cal) {
  if (!RecordExist(aRec.ID)) return false;
  TWork w(*this);
  if (!Table()) return false;
  TVidHold h;
  if (!Table()->RecordRead(&h.B, true)) return false;
  if (Cal.empty()) {
    h.B.Calibration.Clear();
  } else {
    const Ref<IStream> blob = CalibrationBlob(Cal);
    if (!blob || GetStreamSize(blob) != std::int64_t(Cal.size() * CalibrationRecSize)) return false;
    h.B.Calibration.SetStream(blob);
  }
  return Table()->RecordModify(&h.B, true);
}

tVideoDirects TVidFile::GetLapDir(const TStreetLap& Lap, std::uint8_t aLayer) {
  tVideoDirects dirs;
  for (const tVidFileRec& r : RecordsRead(Lap, aLayer, tVideoDirects{}, "", false)) dirs.Include(r.VideoDirect);
  return dirs;
}

TGrfIdt TVidFile::GetLapIdt(const TStreetLap& Lap, std::uint8_t aLayer) {
  if (aLayer != ltStn && aLayer != ltRdn) return {};
  TWork w(*this);
  if (!Table()) return {};
  Table()->SetActiveIndex(LapIndex(aLayer));
  TVidHold k;
  PutLap(k.B, Lap, aLayer);
  if (!Table()->Seek(&k.B, false, 5, rdForward)) return {};
  TVidHold h;
  if (!Table()->RecordRead(&h.B, false) || !SameLap(h.B, Lap, aLayer)) return {};
  return TGrfIdt::Make(h.B.Kind, h.B.Level, h.B.Specif, h.B.Number);
}

bool TVidFile::ExistLap(const TStreetLap& Lap, std::uint8_t aLayer, tVideoDirect aDir) {
  if (aLayer != ltStn && aLayer != ltRdn) return false;
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex(LapIndex(aLayer));
  TVidHold k;
  PutLap(k.B, Lap, aLayer);
  k.B.VideoDirect = aDir;
  if (!Table()->Seek(&k.B, false, 5, rdForward)) return false;
  TVidHold h;
  return Table()->RecordRead(&h.B, false) && SameLap(h.B, Lap, aLayer) && h.B.VideoDirect == aDir;
}

bool TVidFile::ExistLap(const TStreetLap& Lap, std::uint8_t aLayer) {
  if (aLayer != ltStn && aLayer != ltRdn) return false;
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex(LapIndex(aLayer));
  TVidHold k;
  PutLap(k.B, Lap, aLayer);
  if (!Table()->Seek(&k.B, false, 5, rdForward)) return false;
  TVidHold h;
  return Table()->RecordRead(&h.B, false) && SameLap(h.B, Lap, aLayer);
}

int TVidFile::VidRecordCount() {
  TWork w(*this);
  return Table() ? Table()->GetRecordCount() : -1;
}

void TVidFile::Close() {
  FTmpTable = nullptr;
  FTmpFailed = false;
  TJivFile::Close();
}

bool TVidFile::CalibrationPresent(std::uint32_t Id) {
  if (!FTmpTable && !FTmpFailed) {
    try {
      const Ref<IjivManager> jiv = TablesJIV();
      if (jiv)
        FTmpTable = jiv->TableOpen(jiv->DefaultSession(), FetchDatabaseName(), FetchTableName(), FetchPassword(),
                                   VidFileFields, VidFileIndices, FetchTableInfo(),
                                   TjivTableOpenOptions{ooTestType, ooTestVersion, ooTestApp, ooTestRecordSize,
                                                        ooTestFields, ooTestIndices},
                                   nullptr, nullptr);
    } catch (...) {
      FTmpTable = nullptr;
    }
    FTmpFailed = !FTmpTable;
  }
  if (!FTmpTable) return false;
  TVidHold k;
  k.B.ID = Id;
  FTmpTable->SetActiveIndex("ID");
  if (!FTmpTable->RecordFind(&k.B, false, 1)) return false;
  TVidHold h;
  if (!FTmpTable->RecordReadBlobs(&h.B, {"Calibration"})) return false;
  return GetStreamSize(h.B.Calibration.Stream()) > 0;
}

void TVidFile::StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) {
  const TVidBuf& b = *static_cast<const TVidBuf*>(Rec);
  if (SameText(FieldName, "LayerType")) {
    Value = TjivValue(std::string(b.LayerType == ltRdn ? "Silniční síť" : b.LayerType == ltStn ? "Uliční síť" : ""));
  } else if (SameText(FieldName, "VideoDirect")) {
    Value = TjivValue(std::string(b.VideoDirect == vdBack ? "proti směru úseku" : "ve směru úseku"));
  } else if (SameText(FieldName, "CreationUser") || SameText(FieldName, "UpdateUser")) {
    if (const Ref<ISysAdminMgr> sys = TablesSysAdmin())
      Value = TjivValue(sys->GetUserName(SameText(FieldName, "CreationUser") ? b.CreationUser : b.UpdateUser));
  } else if (SameText(FieldName, "LapLength")) {
    Value = TjivValue(std::round(b.LapLength * 100) / 100);
  } else if (SameText(FieldName, "IsCalibration")) {
    Value = TjivValue(CalibrationPresent(b.ID));
  }
}

tVidFileRec VidFileRecOf(const void* Rec) {
  return Rec ? RecOf(*static_cast<const TVidBuf*>(Rec)) : tVidFileRec{};
}

bool VidDataSourceRead(const Ref<IjivDataSource>& Source, tVidFileRec& aRec) {
  if (!Source) return false;
  TVidHold h;
  try {
    if (!Source->RecordRead(&h.B, false)) return false;
  } catch (...) {
    return false;
  }
  aRec = RecOf(h.B);
  aRec.VideoFile = nullptr;
  aRec.Calibration = nullptr;
  return true;
}

}  // namespace korvi
