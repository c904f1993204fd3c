// The lap list, its record dialog and the calibration points list: the points as listed and
// exported, the record dialog's checks and what it stores, the lap objects kept in step with the
// rows deleted, and the existence test of the rows' laps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "layers/grf/I_NetworkLayers.h"
#include "layers/network/tests/StnTestKit.h"
#include "layers/video/Br_LapVid.h"
#include "layers/video/Ed_VidCalibration.h"
#include "layers/video/Ed_VidExportCal.h"
#include "layers/video/Ed_VidLap.h"
#include "layers/video/R_VidCalibration.h"
#include "layers/video/S_CalibrationFile.h"
#include "layers/video/S_LayerVid.h"
#include "objects/T_ObjLine.h"
#include "ui/R_Msg.h"

#include <QComboBox>
#include <QTimer>
#include <QDateEdit>
#include <QLineEdit>
#include <QTreeWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace korvi::stntest {
namespace {

TEST(VidCalibrationList, PointsAreListedFromTheStartWithTheirTexts) {
  struct TCase {
    TCalibrationRecs In;
    std::vector<std::pair<std::string, std::string>> Lines;
  };
  const TCase cases[] = {
      // The distance with the Czech decimal comma.
      {{{12.5, 3.2}, {80, 9}}, {{"0,0", "00:00:00:000"}, {"12,5", "00:00:03:200"}, {"80,0", "00:00:09:000"}}},
      // A first point at the start in one of its values gets nothing before it.
      {{{0, 4}, {50, 10}}, {{"0,0", "00:00:04:000"}, {"50,0", "00:00:10:000"}}},
      {{{7, 0}}, {{"7,0", "00:00:00:000"}}},
      // A day and more wraps around to the time of day.
      {{{0, 90061.5}}, {{"0,0", "01:01:01:500"}}},
      {{}, {}},
  };
  for (const TCase& c : cases) {
    std::vector<std::pair<std::string, std::string>> lines;
    for (const TCalibrationRec& r : CalibrationWithStart(c.In))
      lines.emplace_back(CalibrationDistanceText(r.Distance), CalibrationTimeText(r.Time));
    EXPECT_EQ(lines, c.Lines);
  }
}

TEST(VidCalibrationList, DuplicatesGoTheFirstStaysAndTheTargetFollowsTheStorage) {
  TCalibrationRecs recs{{0, 0}, {0, 0}, {40, 8}, {10, 2}, {40, 8}};
  RemoveDuplicateCalibrations(recs);
  EXPECT_EQ(recs, (TCalibrationRecs{{0, 0}, {40, 8}, {10, 2}}));

  tVidFileRec rec;
  rec.SavedVideo = svRefer;
  rec.ReferVideo = "/data/Video/L12.avi";
  TCalibrationTarget t = CalibrationProposedTarget(rec);
  EXPECT_EQ(t.Folder, "/data/Video/");
  EXPECT_EQ(t.Name, "L12");
  rec.SavedVideo = svBlob;
  rec.ReferVideo = "L12.avi";
  t = CalibrationProposedTarget(rec);
  EXPECT_EQ(t.Folder, "");
  EXPECT_EQ(t.Name, "L12.avi");
}

// The street network as far as the video passport asks it: the laps it knows.
class TVidStnDouble : public virtual ILayerComm, public virtual ILayerStn, public virtual TInterfacedObject {
public:
  std::string ObjectName(const Ref<IGrfObject>&) override { return {}; }
  void GetDrawCfg(const std::string&, const TJivFullName&, TGrfDrawCfg&) override {}
  bool AutoConnect() override { return false; }
  bool FindLocation(const Ref<IGrfObject>&, bool, TStnLocation&) override { return false; }
  bool NearCrossing(const TMapCoordF&, double, TStnLocation&) override { return false; }
  bool NearStreetLap(const TMapCoordF&, double, TStnLocation&) override { return false; }
  bool NearStreetLapObj(const Ref<IGrfObject>&, double, TStnLocation&) override { return false; }
  Ref<IGrfObject> StreetLapObj(const TStreetLap&) override { return nullptr; }
  Ref<IGrfObject> CrossingObj(std::int32_t) override { return nullptr; }
  float CrossingDisplaySize(std::int32_t) override { return 0; }
  TStreetLapsInfo StreetLaps(std::int32_t) override { return {}; }
  std::int32_t StreetNumber(const TStreetLap& Lap) override { return Known(Lap) ? 10 : 0; }
  std::string StreetLapName(const TStreetLap&) override { return {}; }
  std::string StreetName(std::int32_t N) override { return N == 10 ? "Dlouhá" : ""; }
  bool StreetLapRec(const TStreetLap& Lap, TStreetLapRec& Rec) override {
    if (!Known(Lap)) return false;
    Rec.StreetLap = Lap;
    Rec.StreetNumber = 10;
    return true;
  }
  bool Known(const TStreetLap& Lap) const {
    for (const TStreetLap& l : Laps)
      if (l.Crossing1 == Lap.Crossing1 && l.Crossing2 == Lap.Crossing2) return true;
    return false;
  }
  std::vector<TStreetLap> Laps{{1, 2}};
};

class TTestCalibration : public TfrmCalibration {
public:
  using TfrmCalibration::TfrmCalibration;
  std::vector<std::string> Errors;

protected:
  void ShowError(const std::string& Text) override { Errors.push_back(Text); }
  void ShowOpenError(const std::string&, const std::string& Table, const std::string&) override {
    Errors.push_back("open " + Table);
  }
};

class TTestVidLap : public TfrmVidLap {
public:
  using TfrmVidLap::TfrmVidLap;
  std::vector<std::string> Boxes;
  int TableOpened = 0;
  std::vector<std::string> Opened;

protected:
  void ShowInfo(const std::string& Text) override { Boxes.push_back(Text); }
  void ShowWarning(const std::string& Text) override { Boxes.push_back(Text); }
  void ShowError(const std::string& Text) override { Boxes.push_back(Text); }
  bool OpenInShell(const std::string& Path) override {
    Opened.push_back(Path);
    return true;
  }
  Ref<IVidFile> OpenVidTable(std::string& Error) override {
    ++TableOpened;
    return TfrmVidLap::OpenVidTable(Error);
  }
};

class TTestBrLapVid : public TfrmBrLapVid {
public:
  using TfrmBrLapVid::TfrmBrLapVid;
  bool Confirm = true, AskAnswer = true;
  int Listed = -1;
  std::vector<std::string> Boxes;
  // The record dialog's answer: the edit applied to the record, or cancelled without one.
  std::function<void(tVidFileRec&)> Edit;

protected:
  bool EditRecord(tVidFileRec& Rec, TModifyMode) override {
    if (!Edit) return false;
    Edit(Rec);
    return true;
  }
  void ViewRecord(tVidFileRec&) override {}
  bool ConfirmMissing(const Ref<IjivDataSource>& Missing) override {
    Listed = Missing->GetRecordCount();
    return Confirm;
  }
  bool Ask(const std::string& Text) override {
    Boxes.push_back(Text);
    return AskAnswer;
  }
  void ShowError(const std::string& Text) override { Boxes.push_back(Text); }
  void ShowInfo(const std::string& Text) override { Boxes.push_back(Text); }
  void ShowOpenError(const std::string& What, const std::string&, const std::string&) override {
    Boxes.push_back("open " + What);
  }
  bool HasBrwRight(const char*) override { return true; }
};

class VidLapBrowser : public StnFixture {
protected:
  void SetUp() override {
    StnFixture::SetUp();
    SetSilentMode(true);
    Reg->LayerMgr->Layers[ltStn] = Net;
    TJivError error;
    ASSERT_TRUE(CreateVidMgr("DATA", "Jaro", "", error)) << JivErrorText(error);
    Ref<IGrfFile> f = TVidObjFile::Open("DATA", "Jaro_OBJ", false, error, false);
    ASSERT_TRUE(f);
    // Lap 1.2 with films both ways, lap 5.6 (gone from the network) forward only.
    AddLap(f, 1, 1, 2, "3");
    AddLap(f, 2, 5, 6, "1");
    f->Close();
    Ref<IVidFile> vid = Vid();
    ASSERT_TRUE(vid);
    AddRow(*vid, {1, 2}, 1, vdForward, svBlob, "a.mp4");
    AddRow(*vid, {1, 2}, 1, vdBack, svRefer, "/nikde/b.mp4");
    AddRow(*vid, {5, 6}, 2, vdForward, svRefer, "/nikde/c.mp4");
    vid->Close();
    Layer = MakeRef<TLayerVid>();
    Layer->SetDatabaseName("DATA");
    Layer->Cfg()->SetActVidMgrName("Jaro");
  }
  void TearDown() override {
    List.reset();
    if (Table) Table->Close();
    Table = nullptr;
    Layer = nullptr;
    SetSilentMode(false);
    StnFixture::TearDown();
  }
  Ref<IVidFile> Vid() {
    TJivError error;
    return TVidFile::Open(Mgr->SessionOpen("eng"), "DATA", "Jaro", "", error, false);
  }
  static void AddLap(const Ref<IGrfFile>& F, std::int32_t Number, std::int32_t S1, std::int32_t S2,
                     const std::string& Dirs) {
    Ref<TObjLine> l = MakeRef<TObjLine>();
    l->SetIdt(TGrfIdt::Make(2, 1, 0, Number));
    l->ElementAdd({{1000, 2000}, {1000, 2100}});
    l->SetStore1(S1);
    l->SetStore2(S2);
    l->SetAppData(VideoDirectData, Dirs);
    ASSERT_TRUE(F->ObjectWrite(l, true));
  }
  static void AddRow(IVidFile& Vid, TStreetLap Lap, std::int32_t Number, tVideoDirect Dir, tSavedVideo Saved,
                     const std::string& Film) {
    tVidFileRec r;
    r.StreetLap = Lap;
    r.StreetNumber = 10;
    r.LayerType = ltStn;
    r.Idt = TGrfIdt::Make(2, 1, 0, Number);
    r.VideoDirect = Dir;
    r.SavedVideo = Saved;
    r.ReferVideo = Film;
    r.ProvideDate = 46000;
    if (Saved == svBlob) r.VideoFile = BytesToStreamForTest("film");
    r.Calibration = CalibrationBlob({{10, 1}, {90, 9}});
    ASSERT_TRUE(Vid.RecordWrite(0, r, true));
  }
  static Ref<IStream> BytesToStreamForTest(const std::string& Bytes);
  void Open() {
    Table = Vid();
    ASSERT_TRUE(Table);
    List = std::make_unique<TTestBrLapVid>(Layer.get());
    List->Show(Table->FetchDataSource(), VidFileWizards, "LapVid", "", "Úseky s videopasportem");
  }
  bool Focus(std::uint32_t Id) {
    for (PVirtualNode n = List->Grid()->GetFirst(); n; n = List->Grid()->GetNext(n)) {
      const void* data = nullptr;
      if (List->Grid()->GetRecordPointer(n, data) && VidFileRecOf(data).ID == Id) {
        List->Grid()->SetFocusedNode(n);
        List->Grid()->SetSelected(n, true);
        List->UpdateActions();
        return true;
      }
    }
    return false;
  }
  tVidFileRecs Rows() {
    Ref<IVidFile> vid = Vid();
    tVidFileRecs rows;
    // A write with BLOBs gives the row a new identity: the rows in the order of their identities.
    for (std::uint32_t id = 1; id <= 10; ++id) {
      tVidFileRec r;
      if (vid->RecordFind(id, r, true)) rows.push_back(r);
    }
    vid->Close();
    return rows;
  }
  // The lap object's direction text, "gone" without the object.
  std::string LapText(std::int32_t Number) {
    TJivError error;
    Ref<IGrfFile> f = TVidObjFile::Open("DATA", "Jaro_OBJ", false, error, false);
    Ref<IGrfObject> o = f ? QueryInterface<IGrfObject>(f->ObjectRead(TGrfIdt::Make(2, 1, 0, Number))) : nullptr;
    const std::string text = o ? o->GetAppData(VideoDirectData) : std::string("gone");
    if (f) f->Close();
    return text;
  }
  Ref<TVidStnDouble> Net = MakeRef<TVidStnDouble>();
  Ref<TLayerVid> Layer;
  Ref<IVidFile> Table;
  std::unique_ptr<TTestBrLapVid> List;
};

}  // namespace
}  // namespace korvi::stntest

#include "base/R_StreamBytes.h"

namespace korvi::stntest {
namespace {

Ref<IStream> VidLapBrowser::BytesToStreamForTest(const std::string& Bytes) { return BytesToStream(Bytes); }

TEST_F(VidLapBrowser, TheExportWritesTheCleanedPointsAndRefusesAnotherExtension) {
  TTestCalibration dlg;
  dlg.SessionName = "eng";
  tVidFileRec rec;
  dlg.Fill(rec, {{0, 0}, {0, 0}, {40, 8}});
  EXPECT_EQ(dlg.trvCalibration->topLevelItemCount(), 3);
  dlg.ExportTo("DATA/L12.NX3");
  EXPECT_EQ(dlg.Errors, std::vector<std::string>{"Nepodporovaný formát souboru"});
  EXPECT_FALSE(Mgr->TableExists("eng", "DATA", "L12"));
  dlg.Errors.clear();
  dlg.ExportTo("DATA/L12.nx3");
  EXPECT_TRUE(dlg.Errors.empty());
  TJivError error;
  Ref<ICalibrationFile> cal = TCalibrationFile::Open(Mgr->SessionOpen("eng"), "DATA", "L12", true, error);
  ASSERT_TRUE(cal);
  TCalibrationRecs read;
  ASSERT_TRUE(cal->RecordsRead(read));
  cal->Close();
  EXPECT_EQ(read, (TCalibrationRecs{{0, 0}, {40, 8}}));
  EXPECT_EQ(dlg.Calibration(), read);
}

TEST_F(VidLapBrowser, TheRecordDialogChecksTheFileAndTheLapAndStoresWhatItShows) {
  // Viewing: everything read only, the calibration table by the row's calibration.
  tVidFileRec rec = Rows().at(0);
  {
    TTestVidLap view(&rec, false, dmEDIT);
    view.Layer = Layer.get();
    EXPECT_FALSE(view.OKBtn->isVisibleTo(&view));
    EXPECT_FALSE(view.cmbSit->isEnabled());
    EXPECT_FALSE(view.rbtRef->isEnabled());
    EXPECT_TRUE(view.edtLane->isReadOnly());
    EXPECT_TRUE(view.sbtCal->isEnabled());
    EXPECT_EQ(view.edtSoubor->text().toStdString(), "a.mp4");
  }
  tVidFileRec bare;
  bare.LayerType = ltStn;
  {
    TTestVidLap view(&bare, false, dmEDIT);
    EXPECT_FALSE(view.sbtCal->isEnabled());
  }
  // A new row: the file first, then the lap.
  tVidFileRec fresh;
  fresh.LayerType = ltStn;
  fresh.SavedVideo = svRefer;
  TTestVidLap add(&fresh, true, dmNEW);
  EXPECT_TRUE(add.sbtUsek->isVisibleTo(&add));
  add.OKBtnClick();
  add.SetFile("/films/n.mp4");
  add.OKBtnClick();
  fresh.StreetLap = {7, 8};
  add.OKBtnClick();
  EXPECT_EQ(add.Boxes, (std::vector<std::string>{"Video soubor nebyl zadán !", "Úsek nebyl zadán !",
                                                 "Úsek nebyl nalezen !"}));
  // An existing row keeps its key when only the date changes: no table is asked for a duplicate.
  TTestVidLap edit(&rec, true, dmEDIT);
  edit.Layer = Layer.get();
  EXPECT_FALSE(edit.sbtUsek->isVisibleTo(&edit));
  edit.dedPorizeni->setDate(edit.dedPorizeni->date().addDays(3));
  edit.OKBtnClick();
  EXPECT_TRUE(edit.Boxes.empty());
  EXPECT_EQ(edit.TableOpened, 0);
  EXPECT_EQ(edit.ModalResult(), mrOk);
  EXPECT_EQ(rec.ProvideDate, 46003);
  EXPECT_EQ(rec.SavedVideo, svBlob);
  EXPECT_FALSE(rec.VideoFile);
  // The other direction with the same lane and date is a row that exists.
  tVidFileRec second = Rows().at(0);
  TTestVidLap dup(&second, true, dmEDIT);
  dup.Layer = Layer.get();
  dup.rbtProti->setChecked(true);
  dup.OKBtnClick();
  EXPECT_EQ(dup.TableOpened, 1);
  EXPECT_EQ(dup.Boxes, std::vector<std::string>{"Záznam se zadanými parametry již existuje !"});
  // A stored film switched to a reference needs the file.
  dup.Boxes.clear();
  dup.rbtSmer->setChecked(true);
  dup.rbtRef->setChecked(true);
  dup.OKBtnClick();
  EXPECT_EQ(dup.Boxes, std::vector<std::string>{"Změnil se způsob uložení a video soubor nebyl zadán !"});
}

TEST_F(VidLapBrowser, PlayingAReferenceNeedsItsFileAndAStoredFilmGoesThroughACopy) {
  tVidFileRec ref = Rows().at(1);
  TTestVidLap dlg(&ref, false, dmEDIT);
  dlg.VideoClick();
  EXPECT_EQ(dlg.Boxes, std::vector<std::string>{"Videosoubor /nikde/b.mp4 nebyl nalezen !"});
  EXPECT_TRUE(dlg.Opened.empty());
  // The stored film, its row read with the film when the dialog has none.
  tVidFileRec blob = Rows().at(0);
  blob.VideoFile = nullptr;
  TTestVidLap play(&blob, false, dmEDIT);
  play.Layer = Layer.get();
  play.VideoClick();
  ASSERT_EQ(play.Opened.size(), 1u);
  EXPECT_TRUE(play.Boxes.empty());
  EXPECT_EQ(std::filesystem::path(play.Opened[0]).filename(), "a.mp4");
  std::ifstream in(play.Opened[0], std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "film");
  std::filesystem::remove(play.Opened[0]);
}

TEST_F(VidLapBrowser, DeletingKeepsTheLapObjectInStepWithTheDirectionsLeft) {
  Open();
  ASSERT_TRUE(Focus(2));
  List->DelClick();
  EXPECT_EQ(List->Boxes, std::vector<std::string>{"Smazat záznam úseku s videem ?"});
  EXPECT_EQ(Rows().size(), 2u);
  EXPECT_EQ(LapText(1), "1");
  ASSERT_TRUE(Focus(1));
  List->DelClick();
  EXPECT_EQ(LapText(1), "gone");
  // Answered no: nothing goes.
  List->AskAnswer = false;
  ASSERT_TRUE(Focus(3));
  List->DelClick();
  EXPECT_EQ(Rows().size(), 1u);
  EXPECT_EQ(LapText(2), "1");
}

TEST_F(VidLapBrowser, AnEditOfTheLaneKeepsTheStoredFilm) {
  Open();
  ASSERT_TRUE(Focus(1));
  List->Edit = [](tVidFileRec& R) {
    R.LaneNumber = 4;
    R.VideoFile = nullptr;
  };
  List->EditClick();
  EXPECT_TRUE(List->Boxes.empty());
  const tVidFileRecs rows = Rows();
  ASSERT_EQ(rows.size(), 3u);
  const tVidFileRec r = rows.back();
  EXPECT_EQ(r.VideoDirect, vdForward);
  EXPECT_EQ(r.LaneNumber, 4);
  EXPECT_EQ(StreamToBytes(r.VideoFile), "film");
  EXPECT_EQ(ReadCalibrationBlob(r.Calibration).size(), 2u);
}

TEST_F(VidLapBrowser, TheExistenceTestDeletesTheRowsOfGoneLapsOnlyWhenConfirmed) {
  Open();
  ASSERT_TRUE(Focus(1));
  List->Confirm = false;
  List->CheckClick();
  EXPECT_EQ(List->Listed, 1);
  EXPECT_EQ(Rows().size(), 3u);
  List->Confirm = true;
  List->AskAnswer = false;
  List->CheckClick();
  EXPECT_EQ(List->Boxes, std::vector<std::string>{"Se záznamy úseků odstranit i odkazované videosoubory ?"});
  const tVidFileRecs rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  for (const tVidFileRec& r : rows) EXPECT_EQ(r.StreetLap.Crossing1, 1);
  EXPECT_EQ(LapText(2), "gone");
  EXPECT_EQ(LapText(1), "3");
  // Every lap there: nothing listed, nothing deleted.
  List->Boxes.clear();
  List->Listed = -1;
  ASSERT_TRUE(Focus(1));
  List->CheckClick();
  EXPECT_EQ(List->Listed, -1);
  EXPECT_EQ(List->Boxes, std::vector<std::string>{"Neexistující úseky videopasportu nebyly nalezeny."});
  EXPECT_EQ(Rows().size(), 2u);
}

TEST_F(VidLapBrowser, TheBatchExportPlacesEachCalibrationAndSkipsWhatExists) {
  // Rows: a film stored in the table (a.mp4), references DATA/b.mp4 and DATA/c.mp4, whose
  // calibration starts at (0 m, 7 s).
  {
    Ref<IVidFile> vid = Vid();
    tVidFileRecs rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    rows[1].ReferVideo = "DATA/b.mp4";
    rows[2].ReferVideo = "DATA/c.mp4";
    ASSERT_TRUE(vid->RecordWrite(rows[1].ID, rows[1], true));
    ASSERT_TRUE(vid->RecordWrite(rows[2].ID, rows[2], true));
    bool calibrated = false;
    for (const tVidFileRec& r : Rows())
      if (r.ReferVideo == "DATA/c.mp4") calibrated = vid->CalibrationWrite(r, {{0, 7}, {50, 12}});
    ASSERT_TRUE(calibrated);
    vid->Close();
  }
  const auto points = [&](const std::string& Table) {
    TJivError error;
    Ref<ICalibrationFile> cal = TCalibrationFile::Open(Mgr->SessionOpen("eng"), "DATA", Table, true, error);
    TCalibrationRecs read;
    if (cal) {
      cal->RecordsRead(read);
      cal->Close();
    }
    return read;
  };
  TCalExportOptions beside;
  beside.Session = "eng";
  std::vector<std::string> log;
  Ref<IVidFile> vid = Vid();
  EXPECT_EQ(ExportVidCalibrations(*vid, beside, log), 2);
  EXPECT_EQ(log, std::vector<std::string>{"Kalibraci videa a nelze exportovat: neznámé umístění"});
  EXPECT_EQ(points("b"), (TCalibrationRecs{{0, 0}, {10, 1}, {90, 9}}));
  EXPECT_EQ(points("c"), (TCalibrationRecs{{0, 7}, {50, 12}}));
  EXPECT_FALSE(Mgr->TableExists("eng", "DATA", "a"));
  // Again, skipping what exists: nothing; into one folder, the stored film too.
  log.clear();
  EXPECT_EQ(ExportVidCalibrations(*vid, beside, log), 0);
  EXPECT_EQ(log.size(), 1u);
  TCalExportOptions folder = beside;
  folder.ToFolder = true;
  folder.Folder = "DATA";
  folder.Overwrite = true;
  log.clear();
  EXPECT_EQ(ExportVidCalibrations(*vid, folder, log), 3);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(points("a"), (TCalibrationRecs{{0, 0}, {10, 1}, {90, 9}}));
  // A filter admits only the rows it passes.
  ASSERT_TRUE(vid->FetchDataSource()->FilterApply("LapVid", "VideoDirect = 1"));
  log.clear();
  EXPECT_EQ(ExportVidCalibrations(*vid, folder, log), 1);
  vid->Close();
}

// Choosing: "Vše" gives the lap identity of every row, a lap's once per row; a row chosen gives
// its own; with no network layer the list does not open.
TEST_F(VidLapBrowser, TheChoiceGivesTheLapsOfOneOrOfAllRows) {
  Table = Vid();
  ASSERT_TRUE(Table);
  const auto choose = [&](bool All, TGrfIdts& Idts) {
    TTestBrLapVid dlg(Layer.get());
    QTimer::singleShot(300, &dlg, [&] {
      PVirtualNode last = nullptr;
      for (PVirtualNode n = dlg.Grid()->GetFirst(); n; n = dlg.Grid()->GetNext(n)) last = n;
      dlg.Grid()->SetFocusedNode(last);
      dlg.Grid()->SetSelected(last, true);
      dlg.UpdateActions();
      EXPECT_TRUE(dlg.sbtAll->isVisibleTo(&dlg));
      EXPECT_FALSE(dlg.sbtAdd->isVisible());
      if (All)
        dlg.AllClick();
      else
        dlg.OkBtnClick();
    });
    return dlg.RunSelect(Table->FetchDataSource(), Idts);
  };
  TGrfIdts idts;
  ASSERT_TRUE(choose(true, idts));
  std::vector<std::int32_t> numbers;
  for (const TGrfIdt& i : idts) numbers.push_back(i.Number);
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, (std::vector<std::int32_t>{1, 1, 2}));
  ASSERT_TRUE(choose(false, idts));
  EXPECT_EQ(idts.size(), 1u);
  Reg->LayerMgr->Layers.erase(ltStn);
  EXPECT_FALSE(TfrmBrLapVid::Select(Layer.get(), Table->FetchDataSource(), idts));
  EXPECT_TRUE(idts.empty());
}

}  // namespace
}  // namespace korvi::stntest
