// The identification page of the video passport: the direction images by the lap's angle, the
// lap's numbers, names and films (only those of the object's directions, latest read first), the
// note that the lap's network layer is missing, and the deletion of a film's calibration under
// its right.
#include <gtest/gtest.h>

#include <set>

#include "layers/network/tests/StnTestKit.h"
#include "layers/video/Fr_VidIdent.h"
#include "layers/video/R_VidCalibration.h"
#include "layers/video/R_VidMgrList.h"
#include "layers/video/S_LayerVid.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "ui/R_Msg.h"

namespace korvi::stntest {
namespace {

TEST(VidDirectImages, ByTheLapsAngleAndTheFilmsDirection) {
  const struct {
    int Degrees, Forward, Back;
  } cases[] = {{0, 3, 1},    {5, 3, 1},    {10, 3, 1},   {11, 4, 6},   {79, 4, 6},   {80, 0, 2},
               {110, 0, 2},  {111, 5, 7},  {169, 5, 7},  {170, 1, 3},  {180, 1, 3},  {190, 1, 3},
               {191, 6, 4},  {259, 6, 4},  {260, 2, 0},  {280, 2, 0},  {281, 7, 5},  {349, 7, 5},
               {350, 3, 1},  {359, 3, 1},  {360, -1, -1}, {-1, -1, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(VidDirectImage(c.Degrees, vdForward), c.Forward) << c.Degrees;
    EXPECT_EQ(VidDirectImage(c.Degrees, vdBack), c.Back) << c.Degrees;
  }
}

class TTestVidIdent : public TfrmVidIdent {
public:
  bool Answer = true;
  int Asked = 0;

protected:
  bool Confirm(const std::string&) override {
    ++Asked;
    return Answer;
  }
};

class VidIdent : public StnFixture {
protected:
  void SetUp() override {
    StnFixture::SetUp();
    RegisterNVObjectClasses();
    SetSilentMode(true);
    TJivError error;
    ASSERT_TRUE(CreateVidMgr("DATA", "Jaro", "", error)) << JivErrorText(error);
    Ref<IVidFile> vid = TVidFile::Open(Mgr->SessionOpen("eng"), "DATA", "Jaro", "", error, false);
    ASSERT_TRUE(vid);
    tVidFileRec r;
    r.StreetLap = {1, 2};
    r.LayerType = ltStn;
    r.StreetLapName = "Dlouhá - Krátká";
    r.StreetNumber = 12;
    r.StreetName = "Dlouhá";
    r.Idt = TGrfIdt::Make(2, 1, 0, 1);
    r.ReferVideo = "/data/videa/jaro_1_2.mp4";
    r.ProvideDate = 46100;  // 2026
    r.VideoDirect = vdForward;
    ASSERT_TRUE(vid->RecordWrite(0, r, true));
    r.VideoDirect = vdBack;
    r.ReferVideo = "/data/videa/jaro_2_1.mp4";
    ASSERT_TRUE(vid->RecordWrite(0, r, true));
    tVidFileRec saved;
    ASSERT_TRUE(vid->RecordFind(TStreetLap{1, 2}, vdBack, 0, r.ProvideDate, saved, true));
    ASSERT_TRUE(vid->CalibrationWrite(saved, {{0, 0}, {100, 20}}));
    vid->Close();
    Layer = MakeRef<TLayerVid>();
    Layer->SetDatabaseName("DATA");
    Layer->Activate();
    Layer->Cfg()->SetActVidMgrName("Jaro");
    Reg->LayerMgr->Layers[ltVid] = Layer;
  }
  void TearDown() override {
    Layer->Deactivate();
    Reg->LayerMgr->Layers.erase(ltVid);
    Layer = nullptr;
    SetSilentMode(false);
    StnFixture::TearDown();
  }
  // The lap's object as the layer hands it out: the street lap 1.2 drawn along X.
  static Ref<IGrfObject> Lap(const std::string& Dirs, std::int32_t S1 = 1, std::int32_t S2 = 2) {
    Ref<TObjLine> l = MakeRef<TObjLine>();
    l->SetIdt(TGrfIdt::Make(2, 1, 0, 1));
    l->ElementAdd({{700000, 1000000}, {700000, 1000100}});
    l->SetStore1(S1);
    l->SetStore2(S2);
    l->SetAppData(VideoDirectData, Dirs);
    return l;
  }
  Ref<TLayerVid> Layer;
};

TEST_F(VidIdent, ShowsTheLapAndItsFilmsOfTheObjectsDirections) {
  TTestVidIdent f;
  f.Update(Lap("3"));
  EXPECT_EQ(f.HeadPnl->text().toStdString(), "Úsek s videopasportem");
  EXPECT_EQ(f.Lap1Edi->text(), "1");
  EXPECT_EQ(f.Lap2Edi->text(), "2");
  EXPECT_EQ(f.edtNazUs->text().toStdString(), "Dlouhá - Krátká");
  EXPECT_EQ(f.edtCisUl->text(), "12");
  EXPECT_EQ(f.edtNazUl->text().toStdString(), "Dlouhá");
  EXPECT_EQ(f.pgcLayer->currentWidget(), f.tshLst);
  // The street layer is the fixture's double: no note.
  EXPECT_TRUE(f.NoNetworkLbl->isHidden());
  ASSERT_EQ(f.trvVideo->topLevelItemCount(), 2);
  // The list is in reverse of the reading order; the row's texts and direction images.
  std::set<std::string> dirs, files;
  for (int i = 0; i < 2; ++i) {
    QTreeWidgetItem* it = f.trvVideo->topLevelItem(i);
    dirs.insert(it->text(1).toStdString());
    files.insert(it->text(3).toStdString());
    EXPECT_EQ(it->text(0).toStdString().substr(6), "2026");
    EXPECT_EQ(it->text(2), "0");
    // A lap along X is at 0 degrees.
    EXPECT_EQ(it->data(1, Qt::UserRole).toInt(),
              VidDirectImage(0, it->text(1).startsWith(QString::fromUtf8("ve")) ? vdForward : vdBack));
  }
  EXPECT_EQ(dirs, (std::set<std::string>{"ve směru úseku", "proti směru úseku"}));
  EXPECT_EQ(files, (std::set<std::string>{"jaro_1_2.mp4", "jaro_2_1.mp4"}));

  f.Update(Lap("1"));
  ASSERT_EQ(f.trvVideo->topLevelItemCount(), 1);
  EXPECT_EQ(f.trvVideo->topLevelItem(0)->text(1).toStdString(), "ve směru úseku");
}

TEST_F(VidIdent, ARoadLapWithoutTheRoadLayerSaysSo) {
  TTestVidIdent f;
  f.Update(Lap("3", -7, -8));
  EXPECT_EQ(f.pgcLayer->currentWidget(), f.tshRdn);
  EXPECT_EQ(f.Lap1Edi->text(), "7");
  EXPECT_EQ(f.trvVideo->topLevelItemCount(), 0);
  EXPECT_FALSE(f.NoNetworkLbl->isHidden());
  EXPECT_TRUE(f.NoNetworkLbl->text().contains(QString::fromUtf8("silniční sítě")));
}

TEST_F(VidIdent, ACalibrationIsDeletedOnlyUnderTheRightAndAfterTheQuestion) {
  SysAdmin->RightsMgr->AllowAll = false;
  TTestVidIdent f;
  f.Update(Lap("3"));
  EXPECT_FALSE(f.mniEraseCal->isVisible());
  EXPECT_FALSE(f.mniEraseCal->isEnabled());
  SysAdmin->RightsMgr->Granted[VidEraseCalibrationRight] = true;
  f.Update(Lap("3"));
  EXPECT_TRUE(f.mniEraseCal->isVisible());
  int calibrated = -1;
  for (int i = 0; i < 2; ++i)
    if (f.trvVideo->topLevelItem(i)->text(1).startsWith(QString::fromUtf8("proti"))) calibrated = i;
  ASSERT_GE(calibrated, 0);
  f.trvVideo->setCurrentItem(f.trvVideo->topLevelItem(1 - calibrated));
  EXPECT_FALSE(f.mniEraseCal->isEnabled());
  f.trvVideo->setCurrentItem(f.trvVideo->topLevelItem(calibrated));
  ASSERT_TRUE(f.mniEraseCal->isEnabled());
  f.Answer = false;
  f.mniEraseCal->trigger();
  EXPECT_EQ(f.Asked, 1);
  const auto stored = [&] {
    const tVidFileRecs recs = Layer->VidLapRead({1, 2}, ltStn, tVideoDirects::Of(vdBack), "", true);
    return recs.size() == 1 && recs[0].Calibration && !ReadCalibrationBlob(recs[0].Calibration).empty();
  };
  EXPECT_TRUE(stored());
  f.Answer = true;
  f.mniEraseCal->trigger();
  EXPECT_EQ(f.Asked, 2);
  EXPECT_FALSE(stored());
  EXPECT_FALSE(f.mniEraseCal->isEnabled());
}

}  // namespace
}  // namespace korvi::stntest
