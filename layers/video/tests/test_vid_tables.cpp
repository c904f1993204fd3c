// The video table of a manager and the calibration file on the engine: creation and identity,
// the look-ups and writes by key, object and row number, the reads of a lap by direction, the
// calibration BLOB, the display values, the conversion of a table of the older structure, and
// the calibration file with its "VideoParam" stream.
#include <gtest/gtest.h>

#include <algorithm>

#include "dbaccess/tables/R_ColumnValues.h"
#include "layers/network/tests/StnTestKit.h"
#include "layers/video/R_VidCalibration.h"
#include "layers/video/S_CalibrationFile.h"
#include "layers/video/S_VidFile.h"
#include "layers/video/S_VidObjFile.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjLinkTable.h"

// The fixture's engine stays in this process: no server program is started.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi::stntest {
namespace {

Ref<IStream> Bytes(const std::string& Text) {
  Ref<IStreamAdapter> s = NewMemoryIStream();
  std::uint32_t written = 0;
  s->Write(Text.data(), std::uint32_t(Text.size()), &written);
  s->Seek(0, 0, nullptr);
  return s;
}

std::string Text(const Ref<IStream>& S) {
  if (!S) return "<none>";
  const std::int64_t size = GetStreamSize(S);
  std::string out(std::size_t(size), '\0');
  S->Seek(0, 0, nullptr);
  std::uint32_t read = 0;
  S->Read(out.data(), std::uint32_t(size), &read);
  out.resize(read);
  return out;
}

tVidFileRec StreetRow(std::int32_t C1, std::int32_t C2, tVideoDirect D, std::uint8_t Lane, TDateTime Date,
                      std::int32_t Number, const std::string& Film = "") {
  tVidFileRec r;
  r.Idt = TGrfIdt::Make(2, 1, 0, Number);
  r.StreetLap = {C1, C2};
  r.LayerType = ltStn;
  r.LapLength = 123.456;
  r.SavedVideo = svBlob;
  r.ReferVideo = "film.avi";
  if (!Film.empty()) r.VideoFile = Bytes(Film);
  r.VideoDirect = D;
  r.LaneNumber = Lane;
  r.ProvideDate = Date;
  return r;
}

tVidFileRec RoadRow(std::int32_t J1, std::int32_t J2, tVideoDirect D, TDateTime Date, std::int32_t Number) {
  tVidFileRec r;
  r.Idt = TGrfIdt::Make(2, 1, 0, Number);
  r.RoadLap = {J1, J2};
  r.LayerType = ltRdn;
  r.VideoDirect = D;
  r.ProvideDate = Date;
  return r;
}

class VidTables : public StnFixture {
protected:
  Ref<IjivSession> Session() { return Mgr->SessionOpen("eng"); }
  Ref<IVidFile> Create(const std::string& Name = "Jaro2026") {
    TJivError error;
    Ref<IVidFile> f = TVidFile::Open(Session(), "DATA", Name, "Jarní jízdy", error, true);
    EXPECT_TRUE(f) << JivErrorText(error);
    return f;
  }
  void TearDown() override {
    if (Vid) Vid->Close();
    Vid = nullptr;
    StnFixture::TearDown();
  }
  Ref<IVidFile> Vid;
};

TEST_F(VidTables, OpensOnlyAnExistingTableUnlessAskedToCreateIt) {
  TJivError error;
  EXPECT_FALSE(TVidFile::Open(Session(), "DATA", "Chybi", "", error, false));
  EXPECT_EQ(error, jivTblOpened);
  EXPECT_FALSE(TVidFile::Open(nullptr, "DATA", "Chybi", "", error, true));
  EXPECT_EQ(error, jivSessNotFound);

  Vid = Create();
  ASSERT_TRUE(Vid);
  TjivTableInfo stored;
  ASSERT_TRUE(Session()->DatabaseOpen("DATA")->TableInfo("Jaro2026", "", stored));
  EXPECT_EQ(stored.FileType, ftVidMgr);
  EXPECT_EQ(stored.Version.Major, 1);
  EXPECT_EQ(stored.Version.Minor, 5);
  EXPECT_EQ(stored.Comment, "Jarní jízdy");
  EXPECT_EQ(stored.Owner, 77u);
  EXPECT_EQ(int(Vid->RecordSize()), 107);
  EXPECT_EQ(Vid->FetchDataSource()->GetFieldCount(), 28);
  Vid->Close();
  // Opened again, nothing is converted.
  Ref<IVidFile> again = TVidFile::Open(Session(), "DATA", "Jaro2026", "", error, false);
  ASSERT_TRUE(again) << JivErrorText(error);
  EXPECT_FALSE(dynamic_cast<TVidFile&>(*again).Converted());
}

TEST_F(VidTables, BrowserColumnsFollowTheFieldsAndDecodeTheirItems) {
  ASSERT_EQ(VidFileWizards.size(), VidFileFields.size());
  for (std::size_t i = 0; i < VidFileFields.size(); ++i) EXPECT_EQ(VidFileWizards[i].Name, VidFileFields[i].Name);
  // Every link index is an index of the table.
  for (const TWizardField& w : VidFileWizards) {
    if (w.LinkIndex.empty()) continue;
    EXPECT_TRUE(std::any_of(VidFileIndices.begin(), VidFileIndices.end(),
                            [&](const TjivIndex& x) { return x.Name == w.LinkIndex; }))
        << w.Name;
  }
  const struct {
    const char* Column;
    int Value;
    const char* Shown;
  } items[] = {{"LayerType", 4, "uliční síť"},        {"LayerType", 5, "silniční síť"},
               {"SavedVideo", 1, "BLOB s odkazem"},   {"SavedVideo", 2, "odkaz na soubor"},
               {"VideoDirect", 1, "proti směru úseku"}};
  for (const auto& c : items) {
    const auto w = std::find_if(VidFileWizards.begin(), VidFileWizards.end(),
                                [&](const TWizardField& x) { return x.Name == c.Column; });
    ASSERT_NE(w, VidFileWizards.end());
    TjivValue v(c.Value);
    StoredProcedureValue(*w, v);
    EXPECT_EQ(v.Variant().AsString(), c.Shown) << c.Column << " " << c.Value;
  }
}

TEST_F(VidTables, WritesByKeyReplaceWithBlobsAndKeepTheFilmWithout) {
  Vid = Create();
  ASSERT_TRUE(Vid);
  const TStreetLap lap{10, 11};
  ASSERT_TRUE(Vid->RecordWrite(lap, vdForward, 1, 46000.25, StreetRow(10, 11, vdForward, 1, 46000.25, 5, "AAAA"), true));
  EXPECT_TRUE(Vid->RecordExist(lap, vdForward, 1, 46000.25));
  EXPECT_FALSE(Vid->RecordExist(lap, vdForward, 2, 46000.25));
  EXPECT_FALSE(Vid->RecordExist(lap, vdBack, 1, 46000.25));

  tVidFileRec first;
  ASSERT_TRUE(Vid->RecordFind(lap, vdForward, 1, 46000.25, first, true));
  EXPECT_EQ(Text(first.VideoFile), "AAAA");
  EXPECT_EQ(first.ReferVideo, "film.avi");
  EXPECT_NE(first.ID, 0u);

  // Without BLOBs: the row is modified, its film stays.
  tVidFileRec changed = StreetRow(10, 11, vdForward, 1, 46000.25, 5, "BBBB");
  changed.ReferVideo = "jiny.avi";
  ASSERT_TRUE(Vid->RecordWrite(lap, vdForward, 1, 46000.25, changed, false));
  tVidFileRec kept;
  ASSERT_TRUE(Vid->RecordFind(lap, vdForward, 1, 46000.25, kept, true));
  EXPECT_EQ(kept.ReferVideo, "jiny.avi");
  EXPECT_EQ(Text(kept.VideoFile), "AAAA");
  EXPECT_EQ(Vid->VidRecordCount(), 1);

  // With BLOBs: the old row goes, one row with the key and the new film remains.
  ASSERT_TRUE(Vid->RecordWrite(lap, vdForward, 1, 46000.25, changed, true));
  EXPECT_EQ(Vid->VidRecordCount(), 1);
  tVidFileRec replaced;
  ASSERT_TRUE(Vid->RecordFind(lap, vdForward, 1, 46000.25, replaced, true));
  EXPECT_EQ(Text(replaced.VideoFile), "BBBB");
  EXPECT_FALSE(Vid->RecordExist(first.ID));

  // Without BLOBs the film is not read.
  tVidFileRec light;
  ASSERT_TRUE(Vid->RecordFind(replaced.ID, light, false));
  EXPECT_FALSE(light.VideoFile);
  tVidFileRec only;
  ASSERT_TRUE(Vid->RecordFind(replaced.ID, only, std::vector<std::string>{"Calibration"}));
  EXPECT_FALSE(only.VideoFile);

  EXPECT_TRUE(Vid->RecordDelete(lap, vdForward, 1, 46000.25));
  EXPECT_FALSE(Vid->RecordDelete(lap, vdForward, 1, 46000.25));
  EXPECT_EQ(Vid->VidRecordCount(), 0);
}

TEST_F(VidTables, WriteByObjectWithBlobsLeavesOneRow) {
  Vid = Create();
  ASSERT_TRUE(Vid);
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(Vid->RecordWrite(0, StreetRow(20, 21, vdForward, std::uint8_t(i), 46000 + i, 8), true));
  ASSERT_TRUE(Vid->RecordWrite(0, StreetRow(30, 31, vdForward, 0, 46000, 9), true));
  EXPECT_TRUE(Vid->RecordExist(TGrfIdt::Make(2, 1, 0, 8)));
  EXPECT_EQ(Vid->RecordsRead(TGrfIdt::Make(2, 1, 0, 8), "", false).size(), 3u);

  ASSERT_TRUE(Vid->RecordWrite(TGrfIdt::Make(2, 1, 0, 8), StreetRow(20, 21, vdBack, 4, 46010, 8, "F"), true));
  const tVidFileRecs left = Vid->RecordsRead(TGrfIdt::Make(2, 1, 0, 8), "", true);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].VideoDirect, vdBack);
  EXPECT_EQ(Text(left[0].VideoFile), "F");
  EXPECT_EQ(Vid->VidRecordCount(), 2);  // the other object's row stays

  // Inside the caller's transaction the replacement goes back with it.
  const Ref<IjivDatabase> db = Session()->DatabaseOpen("DATA");
  ASSERT_TRUE(db->TransactionStart(false));
  ASSERT_TRUE(Vid->RecordWrite(TGrfIdt::Make(2, 1, 0, 8), StreetRow(20, 21, vdForward, 9, 46020, 8, "G"), true));
  db->TransactionRollback();
  const tVidFileRecs restored = Vid->RecordsRead(TGrfIdt::Make(2, 1, 0, 8), "", true);
  ASSERT_EQ(restored.size(), 1u);
  EXPECT_EQ(Text(restored[0].VideoFile), "F");
  EXPECT_FALSE(db->TransactionInProgress());

  EXPECT_TRUE(Vid->RecordDelete(TGrfIdt::Make(2, 1, 0, 8)));
  EXPECT_FALSE(Vid->RecordExist(TGrfIdt::Make(2, 1, 0, 8)));
  EXPECT_TRUE(Vid->RecordExist(TGrfIdt::Make(2, 1, 0, 9)));
}

TEST_F(VidTables, ReadsALapInTheAskedDirections) {
  Vid = Create();
  ASSERT_TRUE(Vid);
  ASSERT_TRUE(Vid->RecordWrite(0, StreetRow(10, 11, vdForward, 0, 46000, 1), true));
  ASSERT_TRUE(Vid->RecordWrite(0, StreetRow(10, 11, vdForward, 2, 46001, 1), true));
  ASSERT_TRUE(Vid->RecordWrite(0, StreetRow(10, 11, vdBack, 0, 46002, 1), true));
  ASSERT_TRUE(Vid->RecordWrite(0, StreetRow(10, 12, vdBack, 0, 46003, 2), true));
  ASSERT_TRUE(Vid->RecordWrite(0, RoadRow(10, 11, vdBack, 46004, 3), true));

  const struct {
    std::uint8_t Layer;
    tVideoDirects Dir;
    std::size_t Count;
  } cases[] = {
      {ltStn, tVideoDirects::Of(vdBack), 1},    {ltStn, tVideoDirects::Of(vdForward), 2},
      {ltStn, tVideoDirects::Both(), 3},        {ltStn, tVideoDirects{}, 3},
      {ltRdn, tVideoDirects{}, 1},              {ltRdn, tVideoDirects::Of(vdForward), 0},
      {std::uint8_t(ltGrf), tVideoDirects{}, 0},
  };
  for (const auto& c : cases) {
    const tVidFileRecs recs = Vid->RecordsRead({10, 11}, c.Layer, c.Dir, "", false);
    EXPECT_EQ(recs.size(), c.Count) << int(c.Layer) << " " << int(c.Dir.Bits);
    for (const tVidFileRec& r : recs) {
      if (c.Dir.Bits == 1 || c.Dir.Bits == 2) {
        EXPECT_TRUE(c.Dir.Has(r.VideoDirect));
      }
      EXPECT_EQ(r.LayerType, c.Layer);
    }
  }
  EXPECT_EQ(Vid->RecordsRead({10, 11}, ltStn, tVideoDirects{}, "LaneNumber=2", false).size(), 1u);
  EXPECT_EQ(Vid->RecordsRead({10, 11}, ltStn, tVideoDirects{}, "", false).size(), 3u);  // the filter went

  EXPECT_EQ(Vid->GetLapDir({10, 11}, ltStn), tVideoDirects::Both());
  EXPECT_EQ(Vid->GetLapDir({10, 12}, ltStn), tVideoDirects::Of(vdBack));
  EXPECT_EQ(Vid->GetLapDir({10, 11}, ltRdn), tVideoDirects::Of(vdBack));
  EXPECT_TRUE(Vid->GetLapDir({9, 9}, ltStn).Empty());

  EXPECT_EQ(Vid->GetLapIdt({10, 12}, ltStn), TGrfIdt::Make(2, 1, 0, 2));
  EXPECT_EQ(Vid->GetLapIdt({10, 11}, ltRdn), TGrfIdt::Make(2, 1, 0, 3));
  // A lap without rows has none, although another lap follows in the index.
  EXPECT_TRUE(Vid->GetLapIdt({10, 10}, ltStn).IsNull());
  EXPECT_TRUE(Vid->ExistLap({10, 12}, ltStn));
  EXPECT_FALSE(Vid->ExistLap({10, 12}, ltStn, vdForward));
  EXPECT_TRUE(Vid->ExistLap({10, 12}, ltStn, vdBack));
  EXPECT_FALSE(Vid->ExistLap({10, 10}, ltStn));
  EXPECT_FALSE(Vid->ExistLap({10, 11}, std::uint8_t(ltGrf)));
}

TEST_F(VidTables, CalibrationIsWrittenClearedAndShown) {
  Vid = Create();
  ASSERT_TRUE(Vid);
  ASSERT_TRUE(Vid->RecordWrite(0, StreetRow(10, 11, vdForward, 0, 46000, 1, "FILM"), true));
  tVidFileRec row;
  ASSERT_TRUE(Vid->RecordFind(TGrfIdt::Make(2, 1, 0, 1), row, false));

  const TCalibrationRecs points{{0, 0}, {61.5, 12.25}, {123.456, 30}};
  ASSERT_TRUE(Vid->CalibrationWrite(row, points));
  tVidFileRec back;
  ASSERT_TRUE(Vid->RecordFind(row.ID, back, true));
  EXPECT_EQ(GetStreamSize(back.Calibration), 48);
  EXPECT_EQ(ReadCalibrationBlob(back.Calibration), points);
  EXPECT_EQ(Text(back.VideoFile), "FILM");  // the film is kept

  const Ref<IjivDataSource> ds = Vid->FetchDataSource();
  std::vector<std::uint8_t> buf(std::size_t(ds->GetRecordSize()), 0);
  ds->SetActiveIndex("ID");
  ds->First();
  ASSERT_TRUE(ds->RecordRead(buf.data(), false));
  EXPECT_TRUE(ds->GetValue(buf.data(), "IsCalibration").Variant().AsBoolean());
  EXPECT_EQ(ds->GetValueAsString(buf.data(), "VideoDirect"), "ve směru úseku");
  EXPECT_EQ(ds->GetValueAsString(buf.data(), "LayerType"), "Uliční síť");
  EXPECT_DOUBLE_EQ(ds->GetValue(buf.data(), "LapLength").Variant().AsDouble(), 123.46);
  ds->RecordNull(buf.data());

  ASSERT_TRUE(Vid->CalibrationWrite(row, {}));
  ASSERT_TRUE(Vid->RecordFind(row.ID, back, true));
  EXPECT_TRUE(ReadCalibrationBlob(back.Calibration).empty());
  ds->First();
  ASSERT_TRUE(ds->RecordRead(buf.data(), false));
  EXPECT_FALSE(ds->GetValue(buf.data(), "IsCalibration").Variant().AsBoolean());
  ds->RecordNull(buf.data());

  // Asking the calculated column keeps the cursor where the browser has it.
  ASSERT_TRUE(Vid->RecordWrite(0, StreetRow(10, 12, vdForward, 0, 46001, 2), true));
  ASSERT_TRUE(Vid->CalibrationWrite(row, points));
  ds->SetActiveIndex("ID");
  ds->Last();
  ASSERT_TRUE(ds->RecordRead(buf.data(), false));
  const std::uint32_t second = ds->GetValue(buf.data(), "ID").Variant().AsInteger();
  EXPECT_NE(second, row.ID);
  EXPECT_FALSE(ds->GetValue(buf.data(), "IsCalibration").Variant().AsBoolean());
  ds->First();
  ASSERT_TRUE(ds->RecordRead(buf.data(), false));
  EXPECT_TRUE(ds->GetValue(buf.data(), "IsCalibration").Variant().AsBoolean());
  ASSERT_TRUE(ds->RecordRead(buf.data(), false));
  EXPECT_EQ(std::uint32_t(ds->GetValue(buf.data(), "ID").Variant().AsInteger()), row.ID);
  ds->RecordNull(buf.data());

  tVidFileRec missing;
  missing.ID = 999;
  EXPECT_FALSE(Vid->CalibrationWrite(missing, points));
}

// The structure of the older tables: street laps only, without the names.
const TjivFields OlderFields = MakeJivFields({
    TjivField::Make("ID", "", jivAutoInc, 0, fmData, "ID"),
    TjivField::Make("Kind", "", jivByte, 0, fmData, ""),
    TjivField::Make("Level", "", jivWord16, 0, fmData, ""),
    TjivField::Make("Specif", "", jivInt32, 0, fmData, ""),
    TjivField::Make("Number", "", jivInt32, 0, fmData, ""),
    TjivField::Make("Lap1", "", jivInt32, 0, fmData, ""),
    TjivField::Make("Lap2", "", jivInt32, 0, fmData, ""),
    TjivField::Make("StreetNumber", "", jivInt32, 0, fmData, ""),
    TjivField::Make("VideoDirect", "", jivByte, 0, fmData, ""),
    TjivField::Make("LaneNumber", "", jivByte, 0, fmData, ""),
    TjivField::Make("ProvideDate", "", jivDateTime, 0, fmData, ""),
});
const TjivIndices OlderIndices = MakeJivIndices({
    TjivIndex::Make("ID", "ID", "ID", true, true, false, false),
});

TEST_F(VidTables, OlderTableIsConvertedOnce) {
  const Ref<IjivDatabase> db = Session()->DatabaseOpen("DATA");
  const TjivFields streetFields = MakeJivFields({
      TjivField::Make("StreetNumber", "", jivInt32, 0, fmData, ""),
      TjivField::Make("Name", "", jivAnsiString, 64, fmData, ""),
  });
  const TjivIndices streetIndices = MakeJivIndices({
      TjivIndex::Make("StreetNumber", "StreetNumber", "", true, true, false, false),
  });
  ASSERT_TRUE(db->TableCreate("StreetNet_Str", "", streetFields, streetIndices, EmptyJivTableInfo, false, ""));
  {
    Ref<IjivTable> streets = db->TableOpen("StreetNet_Str", "", streetFields, streetIndices, EmptyJivTableInfo,
                                           TjivTableOpenOptions{}, nullptr, nullptr);
    ASSERT_TRUE(streets);
    for (auto [n, name] : {std::pair{7, "Husova"}, std::pair{8, "Nádražní"}}) {
      std::vector<std::uint8_t> buf(std::size_t(streets->GetRecordSize()), 0);
      streets->SetValue(buf.data(), "StreetNumber", TjivValue(std::int32_t(n)));
      streets->SetValue(buf.data(), "Name", TjivValue(std::string(name)));
      ASSERT_TRUE(streets->RecordAdd(buf.data()));
      streets->RecordNull(buf.data());
    }
  }
  TjivTableInfo older = EmptyJivTableInfo;
  older.FileType = ftVidMgr;
  older.Version.Make(1, 2);
  ASSERT_TRUE(db->TableCreate("Stary", "", OlderFields, OlderIndices, older, false, ""));
  {
    Ref<IjivTable> t =
        db->TableOpen("Stary", "", OlderFields, OlderIndices, older, TjivTableOpenOptions{}, nullptr, nullptr);
    ASSERT_TRUE(t);
    for (auto [c1, street] : {std::pair{1, 7}, std::pair{2, 8}, std::pair{3, 9}}) {
      std::vector<std::uint8_t> buf(std::size_t(t->GetRecordSize()), 0);
      t->SetValue(buf.data(), "Lap1", TjivValue(std::int32_t(c1)));
      t->SetValue(buf.data(), "Lap2", TjivValue(std::int32_t(c1 + 1)));
      t->SetValue(buf.data(), "StreetNumber", TjivValue(std::int32_t(street)));
      ASSERT_TRUE(t->RecordAdd(buf.data()));
    }
  }
  Stn->LapStreets[{1, 2}] = 7;
  Stn->Streets[7] = "Husova";
  Stn->Tails[{7, 1}] = "Zámecká";
  Stn->Tails[{7, 2}] = "Polní";

  TJivError error;
  Vid = TVidFile::Open(Session(), "DATA", "Stary", "", error, false);
  ASSERT_TRUE(Vid) << JivErrorText(error);
  EXPECT_TRUE(dynamic_cast<TVidFile&>(*Vid).Converted());
  const struct {
    std::int32_t C1;
    const char* StreetName;
    const char* LapName;
  } rows[] = {{1, "Husova", "Zámecká - Polní"}, {2, "Nádražní", ""}, {3, "", ""}};
  for (const auto& r : rows) {
    tVidFileRec rec;
    ASSERT_TRUE(Vid->RecordFind(TStreetLap{r.C1, r.C1 + 1}, vdForward, 0, 0, rec, false)) << r.C1;
    EXPECT_EQ(rec.StreetName, r.StreetName) << r.C1;
    EXPECT_EQ(rec.StreetLapName, r.LapName) << r.C1;
    EXPECT_EQ(rec.LayerType, ltStn) << r.C1;
  }
  Vid->Close();
  TjivTableInfo stored;
  ASSERT_TRUE(db->TableInfo("Stary", "", stored));
  EXPECT_EQ(stored.Version.Minor, 5);
  Ref<IVidFile> again = TVidFile::Open(Session(), "DATA", "Stary", "", error, false);
  ASSERT_TRUE(again);
  EXPECT_FALSE(dynamic_cast<TVidFile&>(*again).Converted());
  again->Close();

  // A table without a readable version is not taken for an older one: nothing converts it, and
  // the version test refuses it.
  TjivTableInfo unversioned = older;
  unversioned.Version = TVersion();
  ASSERT_TRUE(db->TableCreate("Bez_verze", "", OlderFields, OlderIndices, unversioned, false, ""));
  EXPECT_FALSE(TVidFile::Open(Session(), "DATA", "Bez_verze", "", error, false));
  EXPECT_EQ(error, jivTblTestVersionProgramFailed);
  ASSERT_TRUE(db->TableInfo("Bez_verze", "", stored));
  EXPECT_EQ(stored.Version.Major, 0);
}

TEST_F(VidTables, CalibrationFileKeepsUniquePointsAndItsLengths) {
  TJivError error;
  EXPECT_FALSE(TCalibrationFile::Open(Session(), "DATA", "Nic", true, error));
  Ref<ICalibrationFile> cal = TCalibrationFile::Open(Session(), "DATA", "Film_01", false, error);
  ASSERT_TRUE(cal) << JivErrorText(error);
  EXPECT_EQ(error, jivNone);
  TCalibrationRecs read{{9, 9}};
  EXPECT_TRUE(cal->RecordsRead(read));
  EXPECT_TRUE(read.empty());
  TVideoParam param;
  EXPECT_FALSE(cal->ReadVideoParam(param));

  // The index is unique: the pair's second point is refused and the first stays.
  EXPECT_FALSE(cal->RecordsAdd({{10, 2}, {10, 2}}));
  EXPECT_TRUE(cal->RecordExist({10, 2}));
  ASSERT_TRUE(cal->RecordsAdd({{50, 9}, {0, 0}}, 250.5, 42));
  ASSERT_TRUE(cal->RecordsRead(read));
  EXPECT_EQ(read, (TCalibrationRecs{{0, 0}, {10, 2}, {50, 9}}));
  ASSERT_TRUE(cal->ReadVideoParam(param));
  EXPECT_EQ(param.LapLength, 250.5);
  EXPECT_EQ(param.VideoTime, 42);

  EXPECT_TRUE(cal->RecordDelete({10, 2}));
  EXPECT_FALSE(cal->RecordDelete({10, 2}));
  EXPECT_TRUE(cal->Clear());
  ASSERT_TRUE(cal->RecordsRead(read));
  EXPECT_TRUE(read.empty());
  cal->Close();
  // Once there, it opens read-only.
  EXPECT_TRUE(TCalibrationFile::Open(Session(), "DATA", "Film_01", true, error)) << JivErrorText(error);
}

}  // namespace
}  // namespace korvi::stntest

namespace korvi::stntest {
namespace {

int Links(const Ref<IVidObjFile>& File) {
  const Ref<INVLinkTable> links = QueryInterface<INVLinkTable>(File->ObjectRead(TGrfIdt::Make(133, 0, 0, 0)));
  return links ? links->LinkCount() : -1;
}

TEST_F(VidTables, GraphicFileIsEquippedOnceAndLinksTheDefinitionFileWhenThere) {
  RegisterNVObjectClasses();
  TJivError error;
  EXPECT_FALSE(TVidObjFile::Open("DATA", "Jaro_OBJ", false, error, false));
  Ref<IVidObjFile> file = TVidObjFile::Open("DATA", "Jaro_OBJ", true, error, false);
  ASSERT_TRUE(file) << JivErrorText(error);
  const Ref<INVLevels> levels = QueryInterface<INVLevels>(file->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
  ASSERT_TRUE(levels);
  EXPECT_EQ(levels->GetLevelShortName(1, "?"), "Uliční úseky s videopasportem");
  EXPECT_TRUE(file->ObjectExists(130, 0, 0, 0));
  EXPECT_EQ(Links(file), -1);  // no definition file yet
  const int objects = file->NvoCount();
  file->Close();

  // The definition file appears: the next open adds the link, a further one changes nothing.
  TJivError e2;
  Ref<IGrfFile> def = TGrfFile::Open("DATA", "VIDEO_DEF", "", true, e2);
  ASSERT_TRUE(def) << JivErrorText(e2);
  def->Close();
  file = TVidObjFile::Open("DATA", "Jaro_OBJ", false, error, false);
  ASSERT_TRUE(file) << JivErrorText(error);
  ASSERT_EQ(Links(file), 1);
  const Ref<INVLinkTable> links = QueryInterface<INVLinkTable>(file->ObjectRead(TGrfIdt::Make(133, 0, 0, 0)));
  EXPECT_EQ(links->GetLinkName(0), "VIDEO");
  EXPECT_EQ(links->GetLinkTableName(0), "VIDEO_DEF");
  EXPECT_EQ(links->GetLinkDatabaseName(0), "DATA");
  EXPECT_EQ(file->NvoCount(), objects + 1);
  file->Close();
  file = TVidObjFile::Open("DATA", "Jaro_OBJ", false, error, false);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->NvoCount(), objects + 1);
  file->Close();
}

}  // namespace
}  // namespace korvi::stntest
