// The import of another manager: rows and lap objects copied, identities the target holds for
// other laps renumbered with every row of the object following, a lap kept on one object, rows of
// existing keys left or replaced, and the source found in a folder or in the database.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/R_StreamBytes.h"
#include "layers/network/tests/StnTestKit.h"
#include "layers/video/Ed_VidImportMgr.h"
#include "layers/video/R_VidMerge.h"
#include "layers/video/R_VidMgrList.h"
#include "layers/video/S_LayerVid.h"
#include "objects/T_ObjLine.h"
#include "ui/R_Msg.h"

#include <QLineEdit>
#include <QRadioButton>

namespace korvi::stntest {
namespace {

namespace fs = std::filesystem;

class TTestImportVidMgr : public TfrmImportVidMgr {
public:
  using TfrmImportVidMgr::TfrmImportVidMgr;
  std::vector<std::string> Boxes;
  std::vector<std::string> Log;
  int Beeps = 0;

protected:
  void Beep() override { ++Beeps; }
  void ShowWarning(const std::string& Text) override { Boxes.push_back(Text); }
  void ShowOpenError(const std::string& What, const std::string&, const std::string& Table,
                     const std::string&) override {
    Boxes.push_back(What + ": " + Table);
  }
  void ShowLog(const std::vector<std::string>& Lines) override { Log = Lines; }
};

class VidMerge : public StnFixture {
protected:
  void SetUp() override {
    StnFixture::SetUp();
    SetSilentMode(true);
    TJivError error;
    ASSERT_TRUE(CreateVidMgr("DATA", "Jaro", "", error)) << JivErrorText(error);
    ASSERT_TRUE(CreateVidMgr("DATA", "Leto", "", error)) << JivErrorText(error);
    // The target: lap 12-34 on object 1, filmed forward.
    AddLap("DATA", "Jaro", false, 1, 12, 34, "1");
    AddRow("DATA", "Jaro", {12, 34}, 1, vdForward, 46000, "cil");
    // The source, numbered on its own: lap 56-78 both ways on object 1, lap 12-34 backward on
    // object 2, and a row whose object is missing.
    AddLap("DATA", "Leto", false, 1, 56, 78, "3");
    AddLap("DATA", "Leto", false, 2, 12, 34, "2");
    AddRow("DATA", "Leto", {56, 78}, 1, vdForward, 46000, "a");
    AddRow("DATA", "Leto", {56, 78}, 1, vdBack, 46000, "b");
    AddRow("DATA", "Leto", {12, 34}, 2, vdBack, 46001, "c");
    AddRow("DATA", "Leto", {5, 6}, 7, vdForward, 46000, "d");
    AddRow("DATA", "Leto", {12, 34}, 2, vdForward, 46000, "zdroj");
  }
  void TearDown() override {
    SetSilentMode(false);
    StnFixture::TearDown();
  }
  Ref<IVidFile> Vid(const std::string& Db, const std::string& Name) {
    TJivError error;
    return TVidFile::Open(Mgr->SessionOpen("eng"), Db, Name, "", error, false);
  }
  Ref<IVidObjFile> Obj(const std::string& Db, const std::string& Name, bool Local) {
    TJivError error;
    return TVidObjFile::Open(Db, Name + VidObjSuffix, false, error, Local);
  }
  void AddLap(const std::string& Db, const std::string& Name, bool Local, std::int32_t Number, std::int32_t S1,
              std::int32_t S2, const std::string& Dirs) {
    Ref<IVidObjFile> f = Obj(Db, Name, Local);
    ASSERT_TRUE(f);
    Ref<TObjLine> l = MakeRef<TObjLine>();
    l->SetIdt(TGrfIdt::Make(2, 1, 0, Number));
    l->ElementAdd({{1000, 2000.0 + S1}, {1000, 2100.0 + S1}});
    l->SetStore1(S1);
    l->SetStore2(S2);
    l->SetAppData(VideoDirectData, Dirs);
    ASSERT_TRUE(f->ObjectWrite(l, true));
    f->Close();
  }
  void AddRow(const std::string& Db, const std::string& Name, TStreetLap Lap, std::int32_t Number, tVideoDirect Dir,
              double Date, const std::string& Film) {
    Ref<IVidFile> vid = Vid(Db, Name);
    ASSERT_TRUE(vid);
    tVidFileRec r;
    r.StreetLap = Lap;
    r.LayerType = ltStn;
    r.Idt = TGrfIdt::Make(2, 1, 0, Number);
    r.VideoDirect = Dir;
    r.SavedVideo = svBlob;
    r.ReferVideo = Film + ".mp4";
    r.ProvideDate = Date;
    r.VideoFile = BytesToStream(Film);
    ASSERT_TRUE(vid->RecordWrite(Lap, Dir, 0, Date, r, true));
    vid->Close();
  }
  tVidFileRecs Rows(const std::string& Name) {
    Ref<IVidFile> vid = Vid("DATA", Name);
    tVidFileRecs rows;
    vid->ReadRecords(pmNone, "", "", false, rdForward, [&](const void* R) { rows.push_back(VidFileRecOf(R)); });
    for (tVidFileRec& r : rows) vid->RecordFind(r.ID, r, true);
    vid->Close();
    std::sort(rows.begin(), rows.end(), [](const tVidFileRec& A, const tVidFileRec& B) {
      return A.ReferVideo < B.ReferVideo;
    });
    return rows;
  }
  Ref<IGrfObject> Object(const std::string& Name, const TGrfIdt& Idt) {
    Ref<IVidObjFile> f = Obj("DATA", Name, false);
    Ref<IGrfObject> o = f->ObjectReadGrf(Idt);
    f->Close();
    return o;
  }
  TVidMergeResult Merge(bool Overwrite) {
    Ref<IVidFile> sv = Vid("DATA", "Leto"), tv = Vid("DATA", "Jaro");
    Ref<IVidObjFile> so = Obj("DATA", "Leto", false), to = Obj("DATA", "Jaro", false);
    TVidMergeResult r = VidMergeManagers(*sv, *so, *tv, *to, Overwrite);
    for (const Ref<IjivFile>& f : std::initializer_list<Ref<IjivFile>>{sv, tv}) f->Close();
    so->Close();
    to->Close();
    return r;
  }
};

TEST_F(VidMerge, IdentitiesOfOtherLapsAreRenumberedAndALapKeepsOneObject) {
  const TVidMergeResult r = Merge(false);
  EXPECT_TRUE(r.Imported);
  EXPECT_EQ(r.Rows, 3);
  EXPECT_EQ(r.Renumbered, 1);
  EXPECT_EQ(r.Log, std::vector<std::string>{"nenalezen gr.objekt Linie 1/0/7 uličního úseku 5 - 6"});
  const tVidFileRecs rows = Rows("Jaro");
  ASSERT_EQ(rows.size(), 4u);
  // a, b: lap 56-78 on one new identity; c: lap 12-34 on the target's object 1; cil: as it was.
  EXPECT_EQ(rows[0].ReferVideo, "a.mp4");
  EXPECT_EQ(rows[1].ReferVideo, "b.mp4");
  EXPECT_EQ(rows[0].Idt, rows[1].Idt);
  EXPECT_NE(rows[0].Idt.Number, 1);
  EXPECT_EQ(rows[0].Idt.Kind, 2);
  EXPECT_EQ(rows[2].ReferVideo, "c.mp4");
  EXPECT_EQ(rows[2].Idt, TGrfIdt::Make(2, 1, 0, 1));
  EXPECT_EQ(rows[3].ReferVideo, "cil.mp4");
  EXPECT_EQ(StreamToBytes(rows[3].VideoFile), "cil");
  EXPECT_EQ(StreamToBytes(rows[0].VideoFile), "a");
  const Ref<IGrfObject> moved = Object("Jaro", rows[0].Idt);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->Store1(), 56);
  EXPECT_EQ(moved->GetAppData(VideoDirectData), "3");
  const Ref<IGrfObject> kept = Object("Jaro", TGrfIdt::Make(2, 1, 0, 1));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->Store1(), 12);
  EXPECT_EQ(kept->Store2(), 34);
  EXPECT_EQ(kept->GetAppData(VideoDirectData), "3");
  // Two objects: no second line of lap 12-34.
  int objects = 0;
  Ref<IVidObjFile> f = Obj("DATA", "Jaro", false);
  f->ReadObjects(pmNone, "", TGrfReadProc([&](const Ref<IGrfObject>& O) { objects += O->Idt().Kind < 128; }));
  f->Close();
  EXPECT_EQ(objects, 2);

  // A second import finds every key there: nothing new without overwriting, the rows replaced
  // with it.
  EXPECT_FALSE(Merge(false).Imported);
  EXPECT_EQ(Rows("Jaro").size(), 4u);
  const TVidMergeResult again = Merge(true);
  EXPECT_EQ(again.Rows, 4);
  const tVidFileRecs after = Rows("Jaro");
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[3].ReferVideo, "zdroj.mp4");
  EXPECT_EQ(after[3].Idt, TGrfIdt::Make(2, 1, 0, 1));
}

TEST_F(VidMerge, TheDialogRefusesItselfAndTakesAFolderOfTheSameName) {
  Ref<IVidFile> tv = Vid("DATA", "Jaro");
  Ref<IVidObjFile> to = Obj("DATA", "Jaro", false);
  {
    TTestImportVidMgr dlg("DATA", "Jaro", tv, to);
    Reg->LayerMgr->Layers.erase(ltStn);
    dlg.ImportClick();
    EXPECT_EQ(dlg.Beeps, 1);
    dlg.cmbLst->setText("jaro");
    dlg.ImportClick();
    EXPECT_EQ(dlg.Boxes, std::vector<std::string>{"Nelze importovat soubor sám do sebe !"});
    dlg.cmbLst->setText("Zima");
    dlg.ImportClick();
    EXPECT_EQ(dlg.Boxes.back(), "Uliční úseky s videopasportem: Zima");
    dlg.cmbLst->setText("Leto");
    dlg.ImportClick();
    EXPECT_TRUE(dlg.Imported());
    EXPECT_EQ(dlg.Log.size(), 1u);
  }
  EXPECT_EQ(Rows("Jaro").size(), 4u);

  // A manager of the same name in a folder is another manager.
  const std::string folder = Folder + "/prenos";
  fs::create_directories(folder);
  TJivError error;
  Ref<IVidFile> local = TVidFile::Open(Mgr->SessionOpen("eng"), folder, "Jaro", "", error, true);
  ASSERT_TRUE(local) << JivErrorText(error);
  local->Close();
  Ref<IVidObjFile> localObj = TVidObjFile::Open(folder, std::string("Jaro") + VidObjSuffix, true, error, true);
  ASSERT_TRUE(localObj) << JivErrorText(error);
  localObj->Close();
  AddLap(folder, "Jaro", true, 1, 90, 91, "1");
  AddRow(folder, "Jaro", {90, 91}, 1, vdForward, 46100, "odjinud");
  {
    TTestImportVidMgr dlg("DATA", "Jaro", tv, to);
    dlg.rbtDir->setChecked(true);
    dlg.fneImport->setText(QString::fromStdString(folder + "/Jaro.nx3"));
    dlg.ImportClick();
    EXPECT_TRUE(dlg.Boxes.empty()) << dlg.Boxes[0];
    EXPECT_TRUE(dlg.Imported());
  }
  // A table in a folder without its graphic file beside it takes the database's of its name.
  const std::string bare = Folder + "/bez_objektu";
  fs::create_directories(bare);
  Ref<IVidFile> lone = TVidFile::Open(Mgr->SessionOpen("eng"), bare, "Leto", "", error, true);
  ASSERT_TRUE(lone) << JivErrorText(error);
  lone->Close();
  AddRow(bare, "Leto", {56, 78}, 1, vdForward, 46200, "bez");
  {
    TTestImportVidMgr dlg("DATA", "Jaro", tv, to);
    dlg.rbtDir->setChecked(true);
    dlg.fneImport->setText(QString::fromStdString(bare + "/Leto.nx3"));
    dlg.ImportClick();
    EXPECT_TRUE(dlg.Boxes.empty());
    EXPECT_TRUE(dlg.Imported());
  }
  tv->Close();
  to->Close();
  const tVidFileRecs all = Rows("Jaro");
  EXPECT_NE(std::find_if(all.begin(), all.end(), [](const tVidFileRec& R) { return R.ReferVideo == "bez.mp4"; }),
            all.end());
  tVidFileRecs rows;
  for (const tVidFileRec& r : all)
    if (r.ReferVideo != "bez.mp4") rows.push_back(r);
  ASSERT_EQ(rows.size(), 5u);
  const auto it = std::find_if(rows.begin(), rows.end(), [](const tVidFileRec& R) { return R.ReferVideo == "odjinud.mp4"; });
  ASSERT_NE(it, rows.end());
  // Object 1 of the target is lap 12-34: the folder's lap 90-91 gets a number of its own.
  EXPECT_NE(it->Idt.Number, 1);
  const Ref<IGrfObject> o = Object("Jaro", it->Idt);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->Store1(), 90);
}

}  // namespace
}  // namespace korvi::stntest
