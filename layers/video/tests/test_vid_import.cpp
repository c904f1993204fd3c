// The batch fill of a manager from a folder of films: the names read, the laps found either way,
// the films stored in each form, the calibration files beside them, the rows of the same lap and
// day from one source or from two, the lap objects written once per direction, the run in one
// transaction, and the parameter file that another INI reader reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/R_StreamBytes.h"
#include "layers/grf/I_NetworkLayers.h"
#include "layers/network/road/R_RdnFixture.h"
#include "layers/network/road/S_LayerRdn.h"
#include "layers/network/tests/StnTestKit.h"
#include "layers/video/Ed_VidCalibration.h"
#include "layers/video/Ed_VidImport.h"
#include "layers/video/R_VidCalibration.h"
#include "layers/video/R_VidImport.h"
#include "layers/video/S_CalibrationFile.h"
#include "layers/video/S_LayerVid.h"
#include "objects/T_ObjLine.h"
#include "rtl/DateTime.h"
#include "ui/R_Msg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace korvi::stntest {
namespace {

namespace fs = std::filesystem;

TEST(VidImportName, NamesAreReadByTheirLength) {
  struct TCase {
    std::string Name;
    int Code;
    std::int32_t Lap1, Lap2;
    int Day;
    int Lane;
  };
  const TCase cases[] = {
      {"AB0000001200000034201505", 0, 12, 34, 1, 0},
      {"AB00000012000000342015053", 0, 12, 34, 1, 3},
      {"AB000000120000003420150516", 0, 12, 34, 1, 0},
      {"AB0000001200000034201505163", 0, 12, 34, 16, 3},
      // A lane that is no digit is lane 0.
      {"AB0000001200000034201505x", 0, 12, 34, 1, 0},
      {"AB00000012000000342015051", 0, 12, 34, 1, 1},
      {"AB000000120000003420150", 1, 0, 0, 1, 0},
      {"AB00000012000000342015051634", 1, 0, 0, 1, 0},
      {"", 1, 0, 0, 1, 0},
      {"AB0000000000000034201505", 2, 0, 0, 1, 0},
      {"AB00000012000000002015053", 2, 12, 0, 1, 0},
      {"AB00000x1200000034201505", 2, 0, 0, 1, 0},
      {"AB 0000001200000034201505", 2, 0, 0, 1, 0},
      // A negative number would pass for a road lap in the graphic file.
      {"AB-000001200000034201505", 2, 0, 0, 1, 0},
  };
  for (const TCase& c : cases) {
    TVidNameParts p;
    EXPECT_EQ(ParseVidFileName(c.Name, p), c.Code) << c.Name;
    if (c.Code != 0) continue;
    EXPECT_EQ(p.Source, "AB");
    EXPECT_EQ(p.Lap1, c.Lap1) << c.Name;
    EXPECT_EQ(p.Lap2, c.Lap2) << c.Name;
    EXPECT_EQ(p.Day, c.Day) << c.Name;
    EXPECT_EQ(p.Lane, c.Lane) << c.Name;
  }
  // The date is asked for apart: a month 13, a day 31 of April, letters.
  struct TDate {
    std::string Name;
    bool Valid;
  };
  for (const TDate& d : {TDate{"AB0000001200000034201505", true}, TDate{"AB0000001200000034201513", false},
                         TDate{"AB0000001200000034201504313", false}, TDate{"AB000000120000003420x505", false},
                         TDate{"AB0000001200000034201500", false}}) {
    TVidNameParts p;
    ASSERT_EQ(ParseVidFileName(d.Name, p), 0) << d.Name;
    double date = 0;
    EXPECT_EQ(VidNameDate(p, date), d.Valid) << d.Name;
    if (d.Valid) {
      EXPECT_EQ(date, EncodeDate(2015, 5, 1));
    }
  }
}

TEST(VidImportName, ExtensionsOfTheEntry) {
  EXPECT_EQ(VidImportExtensions(" mpg ; AVI"), (std::vector<std::string>{"mpg", "AVI"}));
  EXPECT_EQ(VidImportExtensions("MPG"), std::vector<std::string>{"MPG"});
  EXPECT_TRUE(VidImportExtensions("").empty());
  EXPECT_TRUE(VidImportExtensions("mpg;;avi").empty());
  EXPECT_TRUE(VidImportExtensions("mpg;").empty());
}

TEST(VidImportParams, TheFileKeepsOtherSectionsAndReadsBackInAnotherReader) {
  TVidImportParams p;
  p.Path = "/data/Videa z jara";
  p.Ext = "mpg;avi";
  p.Sub = false;
  p.Cal = true;
  p.Clear = false;
  p.Blob = true;
  p.BlobRef = false;
  p.Ref = false;
  p.Unc = false;
  p.Map = true;
  p.TypeNet = 1;
  const std::string before = "[JINE]\nKLIC=1\n\n[IMPORTVIDEO]\nPATH=/stara\nNEZNAMY=5\n";
  const std::string text = WriteVidImportParams(before, p);
  EXPECT_EQ(text,
            "[JINE]\nKLIC=1\n\n[IMPORTVIDEO]\nPATH=/data/Videa z jara\nSUB=0\nCAL=1\nCLEAR=0\nEXT=mpg;avi\nBLOB=1\n"
            "BLOBREF=0\nREF=0\nUNC=0\nMAP=1\nTYPENET=1\n");
  EXPECT_EQ(ReadVidImportParams(text), p);

  // Missing keys take the file's defaults, which differ from the dialog's in BLOBREF and REF.
  TVidImportParams d = ReadVidImportParams("[importvideo]\r\nPATH = /x \r\nSUB=nevim\r\n[JINE]\r\nEXT=avi\r\n");
  EXPECT_EQ(d.Path, "/x");
  EXPECT_TRUE(d.Sub);
  EXPECT_EQ(d.Ext, "MPG");
  EXPECT_TRUE(d.BlobRef);
  EXPECT_FALSE(d.Ref);
  EXPECT_EQ(d.TypeNet, 0);
  // A number beyond 64 bits is no number: the value is left as it was (it wrapped before).
  EXPECT_EQ(ReadVidImportParams("[IMPORTVIDEO]\r\nTYPENET=55555555555555555551\r\nBLOB=99999999999999999999\r\n").TypeNet, 0);
  EXPECT_EQ(ReadVidImportParams("[IMPORTVIDEO]\r\nTYPENET=-2147483648\r\n").TypeNet, INT32_MIN);
  // A folder with a line break stays one value.
  p.Path = "/a\nEXT=exe";
  EXPECT_EQ(ReadVidImportParams(WriteVidImportParams("", p)).Ext, "mpg;avi");

  if (std::system("command -v crudini >/dev/null 2>&1") != 0) GTEST_SKIP() << "crudini missing";
  p.Path = "/data/Videa z jara";
  const fs::path file = fs::temp_directory_path() / ("vid_params_" + std::to_string(::getpid()) + ".ini");
  std::ofstream(file, std::ios::binary) << WriteVidImportParams(before, p);
  auto get = [&](const std::string& Key) {
    std::string out;
    const std::string cmd = "crudini --get '" + file.string() + "' IMPORTVIDEO " + Key + " 2>/dev/null";
    if (FILE* f = ::popen(cmd.c_str(), "r")) {
      char buf[256];
      while (std::fgets(buf, sizeof buf, f)) out += buf;
      ::pclose(f);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  };
  EXPECT_EQ(get("PATH"), "/data/Videa z jara");
  EXPECT_EQ(get("EXT"), "mpg;avi");
  EXPECT_EQ(get("BLOB"), "1");
  EXPECT_EQ(get("SUB"), "0");
  EXPECT_EQ(get("TYPENET"), "1");
  EXPECT_EQ(get("NEZNAMY"), "");
  fs::remove(file);
}

// The street network as the fill asks it: the laps it knows, with their lines.
class TFillStn : public virtual ILayerComm, public virtual ILayerStn, public virtual TInterfacedObject {
public:
  std::string ObjectName(const Ref<IGrfObject>&) override { return {}; }
  void GetDrawCfg(const std::string&, const TJivFullName&, TGrfDrawCfg&) override {}
  bool AutoConnect() override { return false; }
  bool FindLocation(const Ref<IGrfObject>&, bool, TStnLocation&) override { return false; }
  bool NearCrossing(const TMapCoordF&, double, TStnLocation&) override { return false; }
  bool NearStreetLap(const TMapCoordF&, double, TStnLocation&) override { return false; }
  bool NearStreetLapObj(const Ref<IGrfObject>&, double, TStnLocation&) override { return false; }
  Ref<IGrfObject> StreetLapObj(const TStreetLap& Lap) override {
    if (!Known(Lap) || NoLine) return nullptr;
    Ref<TObjLine> l = MakeRef<TObjLine>();
    l->SetIdt(TGrfIdt::Make(2, 5, 0, 900));
    l->ElementAdd({{1000, 2000}, {1000, 2030}, {1040, 2030}});
    return l;
  }
  Ref<IGrfObject> CrossingObj(std::int32_t) override { return nullptr; }
  float CrossingDisplaySize(std::int32_t) override { return 0; }
  TStreetLapsInfo StreetLaps(std::int32_t) override { return {}; }
  std::int32_t StreetNumber(const TStreetLap& Lap) override { return Known(Lap) ? 10 : 0; }
  std::string StreetLapName(const TStreetLap& Lap) override {
    return Known(Lap) ? std::to_string(Lap.Crossing1) + "-" + std::to_string(Lap.Crossing2) : "";
  }
  std::string StreetName(std::int32_t N) override { return N == 10 ? "Dlouhá" : ""; }
  bool StreetLapRec(const TStreetLap& Lap, TStreetLapRec& Rec) override {
    Rec.StreetLap = Lap;
    return Known(Lap);
  }
  bool Known(const TStreetLap& Lap) const {
    for (const TStreetLap& l : Laps)
      if (l.Crossing1 == Lap.Crossing1 && l.Crossing2 == Lap.Crossing2) return true;
    return false;
  }
  std::vector<TStreetLap> Laps{{12, 34}, {56, 78}};
  bool NoLine = false;
};

class TTestImportVid : public TfrmImportVid {
public:
  using TfrmImportVid::TfrmImportVid;
  using TfrmImportVid::done;
  std::vector<std::string> Boxes;
  std::vector<std::pair<std::string, std::size_t>> Reports;
  bool AskAnswer = true;
  std::string ParamFile;

protected:
  void ShowInfo(const std::string& Text) override { Boxes.push_back(Text); }
  void ShowError(const std::string& Text) override { Boxes.push_back(Text); }
  bool Ask(const std::string& Text) override {
    Boxes.push_back(Text);
    return AskAnswer;
  }
  void ShowReport(const std::string& Title, const std::vector<TVidRejected>& Rejected) override {
    Reports.emplace_back(Title, Rejected.size());
  }
  std::string ChooseParamFile(bool) override { return ParamFile; }
};

// A film's name: source, laps, year, month and the rest (day, lane).
std::string Film(const std::string& Source, int A, int B, const std::string& Rest = "") {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%08d%08d", A, B);
  return Source + buf + "201505" + Rest;
}

class VidImport : public StnFixture {
protected:
  void SetUp() override {
    StnFixture::SetUp();
    SetSilentMode(true);
    Reg->LayerMgr->Layers[ltStn] = Net;
    TJivError error;
    ASSERT_TRUE(CreateVidMgr("DATA", "Jaro", "jarní", error)) << JivErrorText(error);
    Films = Folder + "/filmy";
    fs::create_directories(Films);
    Fill.Params.Path = Films;
    Fill.Params.Ext = "mp4;avi";
    Fill.Params.Sub = true;
  }
  void TearDown() override {
    SetSilentMode(false);
    StnFixture::TearDown();
  }
  std::string Put(const std::string& Rel, const std::string& Bytes = "film") {
    const fs::path p = fs::path(Films) / Rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << Bytes;
    return p.string();
  }
  void PutCalibration(const std::string& Folder, const std::string& Name, const TCalibrationRecs& Points) {
    TJivError error;
    Ref<ICalibrationFile> cal = TCalibrationFile::Open(Mgr->SessionOpen("eng"), Folder, Name, false, error);
    ASSERT_TRUE(cal) << JivErrorText(error);
    ASSERT_TRUE(cal->RecordsAdd(Points));
    cal->Close();
  }
  bool Run(std::string* Error = nullptr) {
    std::string error;
    const bool ok = VidFillManager(Fill, "DATA", "Jaro", "", error, Count);
    if (Error) *Error = error;
    return ok;
  }
  tVidFileRecs Rows() {
    TJivError error;
    Ref<IVidFile> vid = TVidFile::Open(Mgr->SessionOpen("eng"), "DATA", "Jaro", "", error, false);
    tVidFileRecs rows;
    if (!vid) return rows;
    vid->ReadRecords(pmNone, "", "", false, rdForward, [&](const void* R) { rows.push_back(VidFileRecOf(R)); });
    for (tVidFileRec& r : rows) {
      tVidFileRec full;
      if (vid->RecordFind(r.ID, full, true)) r = full;
    }
    vid->Close();
    return rows;
  }
  std::vector<Ref<IGrfObject>> Objects() {
    TJivError error;
    Ref<IGrfFile> f = TVidObjFile::Open("DATA", "Jaro_OBJ", false, error, false);
    std::vector<Ref<IGrfObject>> out;
    if (!f) return out;
    f->ReadObjects(pmNone, "", TGrfReadProc([&](const Ref<IGrfObject>& O) {
                     if (O->Idt().Kind < 128) out.push_back(O);
                   }));
    f->Close();
    return out;
  }
  std::vector<int> Codes() const {
    std::vector<int> c;
    for (const TVidRejected& r : Fill.Rejected) c.push_back(r.Code);
    return c;
  }
  Ref<TFillStn> Net = MakeRef<TFillStn>();
  TVidBatchFill Fill;
  std::string Films;
  int Count = 0;
};

TEST_F(VidImport, TheLapIsFoundAsReadOrReversedAndTheDateAfterIt) {
  struct TCase {
    std::string Name;
    int Code;
    TStreetLap Lap;
    tVideoDirect Dir;
  };
  const TCase cases[] = {
      {Film("AB", 12, 34), 0, {12, 34}, vdForward},
      {Film("AB", 34, 12), 0, {12, 34}, vdBack},
      {Film("AB", 12, 99), 3, {12, 99}, vdForward},
      // The lap comes first: a missing lap with a bad month is code 3, a present one code 4.
      {Film("AB", 12, 99).substr(0, 22) + "13", 3, {12, 99}, vdForward},
      {Film("AB", 34, 12).substr(0, 22) + "13", 4, {12, 34}, vdBack},
  };
  for (const TCase& c : cases) {
    tVidFileRec rec;
    EXPECT_EQ(Fill.ParseName(c.Name, rec), c.Code) << c.Name;
    EXPECT_EQ(rec.StreetLap.Crossing1, c.Lap.Crossing1) << c.Name;
    EXPECT_EQ(rec.StreetLap.Crossing2, c.Lap.Crossing2) << c.Name;
    EXPECT_EQ(rec.VideoDirect, c.Dir) << c.Name;
    if (c.Code == 0) {
      EXPECT_EQ(rec.ProvideDate, EncodeDate(2015, 5, 1));
      EXPECT_EQ(rec.History.CreationTime, rec.ProvideDate);
      EXPECT_EQ(rec.LayerType, ltStn);
      EXPECT_EQ(rec.StreetNumber, 10);
    }
  }
  // Without the network's layer no lap exists: the road network here, then the street network.
  tVidFileRec rec;
  Fill.Net = ltRdn;
  EXPECT_EQ(Fill.ParseName(Film("AB", 12, 34), rec), 3);
  EXPECT_EQ(rec.LayerType, ltRdn);
  EXPECT_EQ(rec.RoadLap.Junction1, 12);
  Fill.Net = ltStn;
  Reg->LayerMgr->Layers.erase(ltStn);
  EXPECT_EQ(Fill.ParseName(Film("AB", 12, 34), rec), 3);
}

// The road network's laps as the fill meets them: road "35" from junction 1 over 2 to 3.
TEST_F(VidImport, OnTheRoadNetworkTheFilmsAreFiledUnderTheRoadLapsAndTheirRoad) {
  const auto pt = [](double Dy, double Dx) {
    return std::to_string(700000 + Dy) + " " + std::to_string(1000000 + Dx);
  };
  TRdnFixture net;
  net.Junctions = {{1, "POINT(" + pt(0, 0) + ")", jcUnicity, "35", ""},
                   {2, "POINT(" + pt(1000, 0) + ")", jcLevelCrossing, "35", ""},
                   {3, "POINT(" + pt(2000, 0) + ")", jcUnicity, "35", ""}};
  net.Laps = {{"35", {1, 2}, "LINESTRING(" + pt(0, 0) + ", " + pt(1000, 0) + ")", rcMotorWay1, 1},
              {"35", {2, 3}, "LINESTRING(" + pt(1000, 0) + ", " + pt(2000, 0) + ")", rcMotorWay1, 2}};
  std::string error;
  ASSERT_TRUE(net.Write("eng", "DATA", error)) << error;
  Ref<TLayerRdn> road = MakeRef<TLayerRdn>();
  road->SetDatabaseName("DATA");
  road->SetPileSession("eng");
  road->Activate();
  Reg->LayerMgr->Layers[ltRdn] = road;
  Fill.Net = ltRdn;
  Put(Film("AB", 1, 2) + ".mp4");
  // Read against the lap's direction: the lap 2-3 filmed backwards.
  Put(Film("AB", 3, 2) + ".mp4");
  // Junctions the network joins by no lap.
  Put(Film("AB", 1, 3) + ".mp4");
  ASSERT_TRUE(Run(&error)) << error;
  EXPECT_EQ(Count, 2);
  EXPECT_EQ(Codes(), std::vector<int>{3});
  tVidFileRecs rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  std::sort(rows.begin(), rows.end(), [](const tVidFileRec& A, const tVidFileRec& B) {
    return A.RoadLap.Junction1 < B.RoadLap.Junction1;
  });
  struct TWant {
    TRoadLap Lap;
    tVideoDirect Dir;
  };
  const TWant want[] = {{{1, 2}, vdForward}, {{2, 3}, vdBack}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].LayerType, ltRdn);
    EXPECT_EQ(rows[i].RoadLap.Junction1, want[i].Lap.Junction1);
    EXPECT_EQ(rows[i].RoadLap.Junction2, want[i].Lap.Junction2);
    EXPECT_EQ(rows[i].VideoDirect, want[i].Dir);
    EXPECT_EQ(rows[i].RoadNumber, "35");
  }
  // One line per lap, its road lap kept as negative stores (a street lap's are positive).
  std::vector<std::pair<std::int32_t, std::int32_t>> stores;
  for (const Ref<IGrfObject>& o : Objects()) stores.emplace_back(o->Store1(), o->Store2());
  std::sort(stores.begin(), stores.end());
  EXPECT_EQ(stores, (std::vector<std::pair<std::int32_t, std::int32_t>>{{-2, -3}, {-1, -2}}));
  Reg->LayerMgr->Layers.erase(ltRdn);
  road->Deactivate();
}

TEST_F(VidImport, EachStorageFormKeepsTheFilmAsItSays) {
  const std::string a = Put(Film("AB", 12, 34) + ".mp4", "obsah A");
  Put("pod/" + Film("AB", 78, 56, "3") + ".AVI", "obsah B");
  for (tSavedVideo form : {svBlob, svFileBlob, svRefer}) {
    SCOPED_TRACE(int(form));
    Fill.Params.Blob = form == svBlob;
    Fill.Params.BlobRef = form == svFileBlob;
    Fill.Params.Ref = form == svRefer;
    ASSERT_TRUE(Run());
    EXPECT_EQ(Count, 2);
    tVidFileRecs rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    std::sort(rows.begin(), rows.end(), [](auto& x, auto& y) { return x.StreetLap.Crossing1 < y.StreetLap.Crossing1; });
    const tVidFileRec& r = rows[0];
    EXPECT_EQ(r.SavedVideo, form);
    EXPECT_EQ(r.StreetLap.Crossing1, 12);
    EXPECT_EQ(r.VideoDirect, vdForward);
    EXPECT_EQ(rows[1].VideoDirect, vdBack);
    EXPECT_EQ(rows[1].LaneNumber, 3);
    EXPECT_EQ(r.StreetName, "Dlouhá");
    EXPECT_EQ(r.StreetLapName, "12-34");
    EXPECT_DOUBLE_EQ(r.LapLength, 70);
    if (form == svRefer) {
      EXPECT_EQ(r.ReferVideo, fs::weakly_canonical(a).string());
      EXPECT_FALSE(r.VideoFile);
    } else {
      EXPECT_EQ(r.ReferVideo, fs::path(a).filename().string());
      EXPECT_EQ(StreamToBytes(r.VideoFile), "obsah A");
      EXPECT_EQ(StreamToBytes(rows[1].VideoFile), "obsah B");
    }
  }
  // A reference that the field cannot hold whole is refused, not cut.
  Fill.Params.Blob = Fill.Params.BlobRef = false;
  Fill.Params.Ref = true;
  Put(std::string(140, 'd') + "/" + Film("CD", 12, 34) + ".mp4");
  ASSERT_TRUE(Run());
  EXPECT_EQ(Codes(), std::vector<int>{vrcFilmStore});
  EXPECT_EQ(Count, 2);
}

TEST_F(VidImport, SameSourceReplacesAndAnotherSourceComesAMinuteLater) {
  Fill.Params.Cal = false;
  Put("a/" + Film("AB", 12, 34) + ".mp4", "prvni");
  Put("b/" + Film("ab", 12, 34) + ".mp4", "druhy");
  Put("c/" + Film("XY", 12, 34) + ".mp4", "jiny");
  Put("d/" + Film("ZZ", 12, 34) + ".mp4", "treti");
  Fill.Params.Blob = true;
  Fill.Params.Ref = false;
  ASSERT_TRUE(Run());
  tVidFileRecs rows = Rows();
  ASSERT_EQ(rows.size(), 3u);
  std::sort(rows.begin(), rows.end(), [](auto& x, auto& y) { return x.ProvideDate < y.ProvideDate; });
  const double day = EncodeDate(2015, 5, 1), minute = 1.0 / 1440;
  EXPECT_EQ(StreamToBytes(rows[0].VideoFile), "druhy");
  EXPECT_DOUBLE_EQ(rows[0].ProvideDate, day);
  EXPECT_EQ(StreamToBytes(rows[1].VideoFile), "jiny");
  EXPECT_NEAR(rows[1].ProvideDate, day + minute, 1e-9);
  EXPECT_NEAR(rows[1].History.CreationTime, day + minute, 1e-9);
  EXPECT_EQ(StreamToBytes(rows[2].VideoFile), "treti");
  EXPECT_NEAR(rows[2].ProvideDate, day + 2 * minute, 1e-9);
  // One lap object serves all the rows.
  const auto objects = Objects();
  ASSERT_EQ(objects.size(), 1u);
  for (const tVidFileRec& r : rows) EXPECT_EQ(r.Idt, objects[0]->Idt());
}

TEST_F(VidImport, TheLapObjectIsWrittenOncePerDirectionAndKeptWithoutEmptying) {
  Put(Film("AB", 12, 34) + ".mp4");
  ASSERT_TRUE(Run());
  auto objects = Objects();
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]->GetAppData(VideoDirectData), "1");
  EXPECT_EQ(objects[0]->Store1(), 12);
  EXPECT_EQ(objects[0]->Store2(), 34);
  EXPECT_EQ(objects[0]->Idt().Level, 1);
  EXPECT_EQ(objects[0]->Idt().Specif, 0);
  const TGrfIdt idt = objects[0]->Idt();

  // Without emptying, the next run finds the object: another film forward does not write it
  // (the network's line has moved meanwhile and the stored one stays), one backward adds the
  // direction.
  Fill.Params.Clear = false;
  Put(Film("CD", 12, 34, "2") + ".mp4");
  ASSERT_TRUE(Run());
  EXPECT_EQ(Count, 2);
  objects = Objects();
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]->GetAppData(VideoDirectData), "1");
  Put(Film("CD", 34, 12, "1") + ".mp4");
  ASSERT_TRUE(Run());
  EXPECT_EQ(Count, 3);
  objects = Objects();
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]->GetAppData(VideoDirectData), "3");
  EXPECT_EQ(objects[0]->Idt(), idt);

  // Emptying first leaves only this run's rows and objects.
  Fill.Params.Clear = true;
  fs::remove_all(Films);
  Put(Film("AB", 56, 78) + ".mp4");
  ASSERT_TRUE(Run());
  EXPECT_EQ(Count, 1);
  objects = Objects();
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]->Store1(), 56);
}

// A film is taken by its extension as the file system's paths split it, whatever the letters'
// case, and its name is read up to its last dot: a hidden name's leading dot starts no extension.
TEST_F(VidImport, AFilmIsTakenByTheExtensionItsPathHasAndReadUpToItsLastDot) {
  const std::string good = Film("AB", 12, 34);
  const std::vector<std::string> names = {
      good + ".mp4", "d1/" + Film("AB", 12, 34, "2") + ".MP4", "d2/" + Film("CD", 12, 34) + ".Avi",
      good + ".bak.mp4", "d4/..mp4",  // taken, but their names read up to the last dot are no films'
      good + ".mp4.txt", ".mp4", ".avi.", "d3/x.", good + "mp4", good};
  int taken = 0;
  for (const std::string& n : names) {
    Put(n);
    // The file system's own split of the same name agrees.
    std::string ext = fs::path(n).extension().string();
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    taken += ext == ".MP4" || ext == ".AVI";
  }
  EXPECT_EQ(taken, 5);
  Fill.Walk(vfmTest, nullptr, nullptr);
  EXPECT_EQ(Fill.NumOK, 5);
  EXPECT_EQ(Fill.NumErr, 2);
}

TEST_F(VidImport, RejectedFilmsAreReportedAndATestWritesNothing) {
  Put(Film("AB", 12, 34) + ".mp4");
  Put(Film("AB", 12, 99) + ".mp4");
  Put("AB000000120000003420150.mp4");
  Put(Film("AB", 12, 34).substr(0, 22) + "13.mp4");
  Put("AB0000000000000034201505.mp4");
  Put("jiny.txt");
  Fill.Params.Sub = false;
  Fill.Walk(vfmTest, nullptr, nullptr);
  EXPECT_EQ(Fill.NumOK, 5);
  EXPECT_EQ(Fill.NumErr, 4);
  std::vector<int> codes = Codes();
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(Objects().empty());

  const auto rows = VidRejectedRows(Fill.Rejected);
  ASSERT_EQ(rows.size(), 4u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TVidRejected& r = Fill.Rejected[i];
    EXPECT_EQ(rows[i][0], r.Rec.ReferVideo);
    EXPECT_EQ(fs::path(rows[i][0]).parent_path(), fs::path(Films));
    EXPECT_EQ(rows[i][1], VidRejectText(r.Code));
    if (r.Code == vrcDate) {
      EXPECT_EQ(rows[i][2], "12 - 34");
      EXPECT_EQ(rows[i][3], "uliční");
      EXPECT_EQ(rows[i][4], "ve směru úseku");
    } else if (r.Code == vrcNoLap) {
      EXPECT_EQ(rows[i][2], "12 - 99");
      EXPECT_EQ(rows[i][4], "--");
    } else {
      EXPECT_EQ(rows[i][2], "--");
    }
    EXPECT_EQ(rows[i][5], "??");
  }
  // A lap without its line is refused and leaves no row.
  Net->NoLine = true;
  ASSERT_TRUE(Run());
  const std::vector<int> after = Codes();
  EXPECT_EQ(std::count(after.begin(), after.end(), int(vrcNoLapObject)), 1);
  EXPECT_TRUE(Rows().empty());
}

TEST_F(VidImport, CalibrationFilesBesideTheFilmsAreRead) {
  Fill.CalSession = "eng";
  const std::string a = Film("AB", 12, 34), b = Film("AB", 56, 78), c = Film("AB", 34, 12);
  Put(a + ".mp4");
  Put(b + ".mp4");
  Put(c + ".mp4");
  PutCalibration(Films, a, {{0, 0}, {35, 4}, {70, 9.5}});
  PutCalibration(Films, b, {});
  ASSERT_TRUE(Run());
  EXPECT_EQ(Fill.NumCal, 1);
  EXPECT_TRUE(Fill.Rejected.empty());
  int with = 0;
  for (const tVidFileRec& r : Rows()) {
    if (r.StreetLap.Crossing1 == 12 && r.VideoDirect == vdForward) {
      EXPECT_EQ(ReadCalibrationBlob(r.Calibration), (TCalibrationRecs{{0, 0}, {35, 4}, {70, 9.5}}));
      ++with;
    } else {
      EXPECT_EQ(GetStreamSize(r.Calibration), 0) << r.StreetLap.Crossing1;
    }
  }
  EXPECT_EQ(with, 1);
  // Off, nothing is read.
  Fill.Params.Cal = false;
  ASSERT_TRUE(Run());
  EXPECT_EQ(Fill.NumCal, 0);
}

TEST_F(VidImport, TheDialogsInterruptionIsAskedAtTheNextFilmAndKeepsWhatWasWritten) {
  Put(Film("AB", 12, 34) + ".mp4");
  Put(Film("AB", 34, 12) + ".mp4");
  Put(Film("AB", 56, 78) + ".mp4");
  tVidMgrRec rec;
  rec.VidMgrName = "Jaro";
  TTestImportVid dlg(rec, "DATA");
  dlg.dreVideo->setText(QString::fromStdString(Films));
  dlg.edtExt->setText("mp4");
  const auto status = dlg.Fill().OnFile;
  dlg.Fill().OnFile = [&](const std::string& File) {
    status(File);
    // While the run goes, the dialog does not close and "Přerušit" is the way out.
    EXPECT_TRUE(dlg.Running());
    EXPECT_TRUE(dlg.sbtPrerus->isEnabled());
    EXPECT_FALSE(dlg.sbtStart->isEnabled());
    dlg.done(QDialog::Rejected);
    EXPECT_EQ(dlg.ModalResult(), 0);
    dlg.PrerusClick();
  };
  dlg.StartClick();
  EXPECT_EQ(dlg.Boxes, std::vector<std::string>{"Přerušit zpracování video souborů ?"});
  EXPECT_EQ(dlg.lblOK->text().toStdString(), "1");
  EXPECT_TRUE(dlg.Result());
  EXPECT_EQ(dlg.Rec().RecordCount, 1);
  EXPECT_FALSE(dlg.Running());
  // Answered no, the run goes on to the end.
  dlg.Boxes.clear();
  dlg.AskAnswer = false;
  dlg.StartClick();
  EXPECT_EQ(dlg.lblOK->text().toStdString(), "3");
  EXPECT_EQ(dlg.Rec().RecordCount, 3);
}

TEST_F(VidImport, TablesOfAFolderAreOpenedWithoutASessionCalledLocal) {
  // The program has no session "local": the local engine of the default session serves.
  EXPECT_FALSE(Mgr->SessionExists("local"));
  EXPECT_EQ(VidLocalSessionName(), "eng");
  EXPECT_EQ(VidFolderSession("local"), "eng");
  EXPECT_EQ(VidFolderSession("eng"), "eng");
  TCalibrationRecs points{{0, 0}, {20, 2}};
  std::string error;
  EXPECT_EQ(ExportCalibrationNX(Films, "L12", points, error, "local"), TCalExportResult::Written) << error;
  TJivError e;
  Ref<ICalibrationFile> cal = TCalibrationFile::Open(Mgr->SessionOpen("eng"), Films, "L12", true, e);
  ASSERT_TRUE(cal);
  TCalibrationRecs read;
  EXPECT_TRUE(cal->RecordsRead(read));
  cal->Close();
  EXPECT_EQ(read, points);
}

TEST_F(VidImport, AFailedRunLeavesTheManagerAsItWas) {
  Put(Film("AB", 12, 34) + ".mp4");
  ASSERT_TRUE(Run());
  ASSERT_EQ(Rows().size(), 1u);
  const auto before = Objects();
  ASSERT_EQ(before.size(), 1u);

  // The emptying and the first new row are in when the second film fails the run.
  fs::remove_all(Films);
  Put(Film("AB", 56, 78) + ".mp4");
  Put(Film("AB", 78, 56) + ".mp4");
  int seen = 0;
  Fill.OnFile = [&](const std::string&) {
    if (++seen == 2) throw Exception("disk gone");
  };
  std::string error;
  EXPECT_FALSE(Run(&error));
  EXPECT_FALSE(error.empty());
  const tVidFileRecs rows = Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].StreetLap.Crossing1, 12);
  const auto after = Objects();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0]->Store1(), 12);

  // An interruption keeps what was written before it.
  Fill.OnFile = [&](const std::string&) { Fill.Interrupt = 1; };
  Fill.ConfirmInterrupt = [] { return true; };
  EXPECT_TRUE(Run());
  EXPECT_EQ(Count, 1);
  EXPECT_EQ(Rows()[0].StreetLap.Crossing1, 56);
}

TEST_F(VidImport, TheDialogChecksItsEntriesFillsAndDeletesFilmsWithoutLap) {
  Put(Film("AB", 12, 34) + ".mp4");
  const std::string orphan = Put(Film("AB", 12, 99) + ".mp4");
  tVidMgrRec rec;
  rec.VidMgrName = "Jaro";
  TTestImportVid dlg(rec, "DATA");
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Naplnění správce videopasportu:    Jaro");
  ASSERT_EQ(dlg.cmbLevel->count(), 1);
  EXPECT_EQ(dlg.cmbLevel->itemText(0).toStdString(), "uliční síť");
  EXPECT_EQ(dlg.lblNumCal->text().toStdString(), "0");
  dlg.chbKal->setChecked(false);
  EXPECT_EQ(dlg.lblNumCal->text().toStdString(), "--");

  dlg.dreVideo->setText(QString::fromStdString(Folder + "/nic"));
  dlg.StartClick();
  dlg.dreVideo->setText(QString::fromStdString(Films));
  dlg.edtExt->setText("mp4; ");
  dlg.TestClick();
  EXPECT_EQ(dlg.Boxes, (std::vector<std::string>{"Neplatná cesta k video souborům.", "Neplatná přípona video souborů."}));
  dlg.Boxes.clear();

  // The parameter file keeps what the controls say and brings it back.
  dlg.edtExt->setText("mp4");
  dlg.rbtBlobRef->setChecked(true);
  EXPECT_FALSE(dlg.rbtUnc->isEnabled());
  dlg.ParamFile = Folder + "/parametry.ini";
  dlg.SaveClick();
  dlg.rbtRef->setChecked(true);
  EXPECT_TRUE(dlg.rbtUnc->isEnabled());
  dlg.edtExt->setText("avi");
  dlg.LoadClick();
  EXPECT_EQ(dlg.edtExt->text().toStdString(), "mp4");
  EXPECT_TRUE(dlg.rbtBlobRef->isChecked());
  EXPECT_EQ(dlg.dreVideo->text().toStdString(), Films);
  dlg.ParamFile = Folder + "/neni/zadny.ini";
  dlg.LoadClick();
  EXPECT_EQ(dlg.Boxes, std::vector<std::string>{"Chyba otevření INI souboru !"});
  dlg.Boxes.clear();

  dlg.StartClick();
  EXPECT_TRUE(dlg.Result());
  EXPECT_EQ(dlg.Rec().RecordCount, 1);
  EXPECT_EQ(dlg.lblOK->text().toStdString(), "2");
  EXPECT_EQ(dlg.lblErr->text().toStdString(), "1");
  EXPECT_EQ(dlg.Reports, (std::vector<std::pair<std::string, std::size_t>>{{"Chyby ve video souborech", 1}}));
  EXPECT_FALSE(dlg.Running());
  EXPECT_TRUE(dlg.sbtStart->isEnabled());
  EXPECT_FALSE(dlg.sbtPrerus->isEnabled());

  // The deletion asks, then removes only the films whose lap does not exist.
  dlg.AskAnswer = false;
  dlg.DelVidClick();
  EXPECT_TRUE(fs::exists(orphan));
  dlg.AskAnswer = true;
  dlg.DelVidClick();
  EXPECT_FALSE(fs::exists(orphan));
  EXPECT_TRUE(fs::exists(fs::path(Films) / (Film("AB", 12, 34) + ".mp4")));
  dlg.Boxes.clear();
  dlg.DelVidClick();
  EXPECT_EQ(dlg.Boxes, std::vector<std::string>{"Video soubory bez vazby na úseky nebyly nalezeny."});
}

}  // namespace
}  // namespace korvi::stntest
