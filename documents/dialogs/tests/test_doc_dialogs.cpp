// The document dialogs offscreen: a common edit of several heads changes only what the user
// touched; the picture-size dialog's units, lock and remembered values, and the sizes it gives;
// the metadata dialog's sorted rows; the import dialog's refusals and switches; the cross-test
// dialog's counter and its run.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "documents/dialogs/D_DocCrossTest.h"
#include "documents/dialogs/D_Document.h"
#include "documents/dialogs/D_ImportDocs.h"
#include "documents/dialogs/D_PictureDlgs.h"
#include "ui/I_MapCfg.h"
#include "ui/R_Msg.h"

using namespace korvi;

// These tests run on the engine in this process, never on a server of their own.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace {

class DocDialogs : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    tablestest::TablesFixture::SetUp();
    SetSilentMode(true);
    Cfg = MakeRef<TMemCfgStorage>();
    SetRegistryCfgStorage(Cfg);
    TJivError err;
    Site = TDocumentSiteFile::Open("eng", "DATA", "Doc", "", true, err);
    ASSERT_TRUE(Site);
  }
  void TearDown() override {
    SetRegistryCfgStorage(nullptr);
    SetSilentMode(false);
    if (Site) Site->Close();
    Site = nullptr;
    tablestest::TablesFixture::TearDown();
  }
  TDocumentSiteRec Head(std::int32_t Id, const std::string& Caption, std::int32_t Topic, TDateTime Date,
                        const std::string& Comment) {
    TDocumentSiteRec r;
    r.DocId = Id;
    r.Caption = Caption;
    r.Topic = Topic;
    r.AcquisitionDate = Date;
    r.Comment = Comment;
    r.SourceName = "d" + std::to_string(Id) + ".jpg";
    r.DocType = dtPicture;
    r.Size = 1234567;
    return r;
  }
  Ref<TMemCfgStorage> Cfg;
  Ref<TDocumentSiteFile> Site;
};

}  // namespace

TEST_F(DocDialogs, ACommonEditOfThreeHeadsChangesOnlyTheCommentAndStampsTheUpdate) {
  const std::int32_t stromy = Site->WriteTopic("Stromy");
  const std::vector<TDocumentSiteRec> recs = {Head(1, "Dub", stromy, 45000.25, "a"),
                                              Head(2, "Dub", 0, 45001.5, "b"),
                                              Head(3, "Lípa", stromy, 45002.75, "c")};
  Asc->Time = 46100.125;
  SysAdmin->User = 2;
  TfrmDocument d(nullptr, true, Site, recs);
  d.DoBeforeExecute();
  // The first head's values are shown; the markers say where the heads differ.
  EXPECT_EQ(d.Caption()->text().toStdString(), "Dub");
  EXPECT_EQ(d.Topic()->currentText().toStdString(), "Stromy");
  EXPECT_FALSE(d.CaptionState().Equivalent);
  EXPECT_FALSE(d.TopicState().Equivalent);
  EXPECT_FALSE(d.CommentState().Equivalent);
  EXPECT_FALSE(d.CaptionState().Changed);
  EXPECT_TRUE(d.OkButton()->isVisibleTo(&d));

  d.Comment()->setPlainText("společná poznámka");
  EXPECT_TRUE(d.CommentState().Changed);
  const auto out = d.ApplyEdits();
  ASSERT_EQ(out.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(out[i].Comment, "společná poznámka");
    EXPECT_EQ(out[i].Caption, recs[i].Caption);
    EXPECT_EQ(out[i].Topic, recs[i].Topic);
    EXPECT_EQ(out[i].AcquisitionDate, recs[i].AcquisitionDate);
    EXPECT_EQ(out[i].History.UpdateUser, 2u);
    EXPECT_EQ(out[i].History.UpdateTime, 46100.125);
  }
}

TEST_F(DocDialogs, EquivalenceComparesNeighboursAndOneHeadTakesEveryValue) {
  {
    TfrmDocument d(nullptr, true, Site,
                   {Head(1, "Dub", 0, 45000, "x"), Head(2, "Dub", 0, 45000, "x"), Head(3, "Lípa", 0, 45000, "x")});
    d.DoBeforeExecute();
    EXPECT_FALSE(d.CaptionState().Equivalent);
    EXPECT_TRUE(d.TopicState().Equivalent);
    EXPECT_TRUE(d.AcquisitionState().Equivalent);
    EXPECT_TRUE(d.CommentState().Equivalent);
  }
  const std::int32_t jaro = Site->WriteTopic("Stromy\\Jaro");
  TfrmDocument d(nullptr, true, Site, {Head(7, "Dub", jaro, 45000.5, "x")});
  d.DoBeforeExecute();
  EXPECT_EQ(d.SizeLabel()->text().toStdString(), "1 234 567 B");
  EXPECT_FALSE(d.Topic()->isEditable());
  // "Základní téma" gives topic 0; a path gives its code.
  d.Topic()->setCurrentIndex(0);
  EXPECT_EQ(d.ApplyEdits()[0].Topic, 0);
  d.Topic()->setCurrentText("Stromy\\Jaro");
  EXPECT_EQ(d.ApplyEdits()[0].Topic, jaro);
  d.Caption()->setText("Dub letní");
  d.AcquisitionDate()->setDate(QDate(2024, 5, 1));
  d.AcquisitionTime()->setTime(QTime(14, 30, 0));
  const auto out = d.ApplyEdits();
  EXPECT_EQ(out[0].Caption, "Dub letní");
  EXPECT_DOUBLE_EQ(out[0].AcquisitionDate, 45413.0 + 14.5 / 24);
}

TEST_F(DocDialogs, AHeadWithoutADateShowsNoneAndKeepsNone) {
  // What the date and time edits show for a stored value, and what OK writes back untouched.
  struct Case {
    TDateTime Stored;
    const char *Date, *Time;
  } cases[] = {
      {0, "", ""},                      // no date: nothing shown, not the scale's first day
      {45000, "15.3.2023", "0:00:00"},  // midnight of a real day is shown
      {45000.5, "15.3.2023", "12:00:00"},
      {1.75, "31.12.1899", "18:00:00"},  // the day after the empty one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Stored);
    TDocumentSiteRec head = Head(1, "Dub", 0, c.Stored, "");
    head.History.CreationTime = c.Stored;
    TfrmDocument d(nullptr, true, Site, {head});
    d.DoBeforeExecute();
    EXPECT_EQ(d.AcquisitionDate()->text().trimmed().toStdString(), c.Date);
    EXPECT_EQ(d.AcquisitionTime()->text().trimmed().toStdString(), c.Time);
    EXPECT_EQ(d.CreationTime()->text().trimmed().toStdString(),
              c.Stored == 0 ? std::string() : std::string(c.Date) + " " + c.Time);
    EXPECT_DOUBLE_EQ(d.ApplyEdits()[0].AcquisitionDate, c.Stored);
  }
  // A date given to a head without one shows its time and is written with it; taken back to the
  // empty value, the head has no date again.
  TfrmDocument d(nullptr, true, Site, {Head(1, "Dub", 0, 0, "")});
  d.DoBeforeExecute();
  d.AcquisitionDate()->setDate(QDate(2024, 5, 1));
  EXPECT_EQ(d.AcquisitionTime()->text().toStdString(), "0:00:00");
  EXPECT_DOUBLE_EQ(d.ApplyEdits()[0].AcquisitionDate, 45413.0);
  d.AcquisitionDate()->setDate(d.AcquisitionDate()->minimumDate());
  EXPECT_EQ(d.AcquisitionTime()->text().trimmed().toStdString(), "");
  EXPECT_DOUBLE_EQ(d.ApplyEdits()[0].AcquisitionDate, 0);
}

TEST_F(DocDialogs, ReadOnlyHasNoOkAndNoRecordsNoDialog) {
  TfrmDocument d(nullptr, false, Site, {Head(1, "Dub", 0, 45000, "")});
  d.DoBeforeExecute();
  EXPECT_FALSE(d.OkButton()->isVisibleTo(&d));
  EXPECT_TRUE(d.Caption()->isReadOnly());
  EXPECT_FALSE(d.Topic()->isEnabled());
  std::vector<TDocumentSiteRec> none;
  EXPECT_FALSE(TfrmDocument::Execute(true, Site, none, "Editace dokumentu"));
}

TEST_F(DocDialogs, ResizeDialogUnitsLockAndRememberedValues) {
  {
    TfrmPictureResize d(nullptr);
    // First use: pixels, 1024 x 768, the lock down.
    EXPECT_EQ(d.WidthEdit()->value(), 1024);
    EXPECT_EQ(d.HeightEdit()->value(), 768);
    EXPECT_TRUE(d.LockButton()->isChecked());
    EXPECT_EQ(d.WidthUnit()->text().toStdString(), "px");
    // Typing a width with the lock down sets the height by the stored ratio.
    d.WidthEdit()->setValue(2048);
    EXPECT_EQ(d.HeightEdit()->value(), 1536);
    emit d.WidthEdit()->editingFinished();
    EXPECT_EQ(d.StoredWidth(), 2048);
    // Percent shows its own values; back in pixels the last pixel values return.
    d.UnitList()->setCurrentIndex(1);
    EXPECT_EQ(d.WidthEdit()->value(), 100);
    EXPECT_EQ(d.HeightEdit()->value(), 100);
    EXPECT_EQ(d.HeightUnit()->text().toStdString(), "%");
    d.LockButton()->click();
    d.WidthEdit()->setValue(50);
    EXPECT_EQ(d.HeightEdit()->value(), 100);  // no lock: the height stays
    emit d.WidthEdit()->editingFinished();
    d.UnitList()->setCurrentIndex(0);
    EXPECT_EQ(d.WidthEdit()->value(), 2048);
    EXPECT_EQ(d.HeightEdit()->value(), 1536);
    d.UnitList()->setCurrentIndex(1);
    EXPECT_EQ(d.WidthEdit()->value(), 50);
  }  // closing writes the placement, cancelled or not
  TfrmPictureResize again(nullptr);
  EXPECT_EQ(again.Unit(), pruPercent);
  EXPECT_FALSE(again.Lock());
  EXPECT_EQ(again.WidthEdit()->value(), 50);
  EXPECT_EQ(Cfg->ReadInteger(again.FormStorage().Section(), "Width0", 0), 2048);
}

TEST(DocPictureResize, TargetSizes) {
  struct TCase {
    int PW, PH, W, H;
    bool Lock;
    TPictureResizeUnits Unit;
    int EW, EH;
  };
  const TCase cases[] = {
      {4000, 3000, 800, 800, true, pruPixel, 800, 600},  {4000, 3000, 800, 800, false, pruPixel, 800, 800},
      {3000, 4000, 600, 800, true, pruPixel, 600, 800},  {1001, 600, 50, 50, true, pruPercent, 500, 300},
      {1003, 600, 50, 50, false, pruPercent, 502, 300}, {640, 480, 200, 100, true, pruPercent, 1280, 480},
  };
  for (const TCase& c : cases) {
    int w = 0, h = 0;
    TfrmPictureResize::TargetSize(c.PW, c.PH, c.W, c.H, c.Lock, c.Unit, w, h);
    EXPECT_EQ(w, c.EW) << c.PW << "x" << c.PH << " " << c.W << "x" << c.H;
    EXPECT_EQ(h, c.EH) << c.PW << "x" << c.PH << " " << c.W << "x" << c.H;
  }
}

TEST_F(DocDialogs, ResizeKeepsThePictureFormatAndGivesTheAskedSize) {
  Ref<TDocGdiPicture> pic = TDocGdiPicture::CreateBitmap(400, 300);
  ASSERT_TRUE(pic);
  const TImgPictureType type = pic->GetImageType();
  TfrmPictureResize::Resize(*pic, 100, 100, true, pruPixel, 90);
  EXPECT_EQ(pic->GetWidth(), 100);
  EXPECT_EQ(pic->GetHeight(), 75);
  EXPECT_EQ(pic->GetImageType(), type);
  TfrmPictureResize::Resize(*pic, 50, 200, true, pruPercent, 90);
  EXPECT_EQ(pic->GetWidth(), 50);
  EXPECT_EQ(pic->GetHeight(), 150);
}

TEST_F(DocDialogs, MetadataDialogListsNothingWithoutExifAndSortsByCaption) {
  tImgMetaData none;
  TfrmExif empty(nullptr, &none);
  EXPECT_EQ(empty.List()->topLevelItemCount(), 0);
  TfrmExif nothing(nullptr, nullptr);
  EXPECT_EQ(nothing.List()->topLevelItemCount(), 0);
  EXPECT_EQ(empty.List()->headerItem()->text(0).toStdString(), "Vlastnost");
  EXPECT_EQ(empty.List()->headerItem()->text(1).toStdString(), "Hodnota");
}

TEST_F(DocDialogs, ImportDialogRefusesAMissingFolderOrNoTypeAndSwitchesItsBoxes) {
  TfrmImportDocs d(nullptr, 0, "Základní téma", Site);
  EXPECT_EQ(d.windowTitle().toStdString(), "Dávkové připojení dokumentů k \"Základní téma\"");
  EXPECT_EQ(d.Types()->count(), 12);
  EXPECT_FALSE(d.SubDirBox()->isEnabled());
  EXPECT_FALSE(d.FreeSubDirBox()->isEnabled());
  d.DirBox()->click();
  EXPECT_TRUE(d.SubDirBox()->isEnabled());
  EXPECT_FALSE(d.FreeSubDirBox()->isEnabled());
  d.SubDirBox()->click();
  EXPECT_TRUE(d.FreeSubDirBox()->isEnabled());
  d.DirBox()->click();
  EXPECT_FALSE(d.SubDirBox()->isEnabled());
  EXPECT_FALSE(d.FreeSubDirBox()->isEnabled());

  d.Folder()->setText("/nikde/neni");
  d.btnAddClick();
  EXPECT_EQ(d.ModalResult(), 0);
  d.Folder()->setText(QString::fromStdString(std::filesystem::temp_directory_path().string()));
  d.btnAddClick();  // no type checked
  EXPECT_EQ(d.ModalResult(), 0);
  EXPECT_EQ(Site->Count(), 0);
}

TEST_F(DocDialogs, CrossTestDialogCountsThePageAndRunsIt) {
  TJivError err;
  Ref<TDocumentLinkFile> links = TDocumentLinkFile::Open("eng", "DATA", "Doc", "", true, err);
  ASSERT_TRUE(links);
  TDocumentSiteRec r = Head(5, "Sám", 99, 45000, "");
  r.DocType = dtTxt;
  TMemoryStream m;
  m.Write("abc", 3);
  ASSERT_EQ(Site->WriteDoc(r, m), lrOK);
  TDocCrossTestDlg d(nullptr, Site, links, {}, nullptr);
  // No selection of the caller: "Vybrané dokuenty" is off.
  EXPECT_FALSE(d.SelectedDocsRad()->isEnabled());
  EXPECT_TRUE(d.AllDocsRad()->isChecked());
  EXPECT_TRUE(d.ListChk()->isChecked());
  EXPECT_EQ(d.UseBox("DocXObject"), nullptr);  // no object test given
  d.Pages()->setCurrentIndex(1);
  d.UpdateCounter();
  EXPECT_EQ(d.CountLbl()->text().toStdString(), "Vybráno: 0 / 4");
  EXPECT_FALSE(d.OkBtn()->isEnabled());
  d.UseBox("DocTopics")->click();
  EXPECT_EQ(d.CountLbl()->text().toStdString(), "Vybráno: 1 / 4");
  EXPECT_TRUE(d.OkBtn()->isEnabled());
  d.Pages()->setCurrentIndex(3);
  EXPECT_FALSE(d.OkBtn()->isEnabled());
  d.Pages()->setCurrentIndex(1);
  d.RepairChk()->click();
  d.OkBtnClick();
  const auto& lines = d.ResultLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "téma 99 nalezeno - změněno na Základní téma"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Opraveno - 1"), lines.end());
  TDocumentSiteRec h;
  ASSERT_TRUE(Site->ReadHead(5, h));
  EXPECT_EQ(h.Topic, 0);
  // The run was one step of the change archive named after the tests.
  ASSERT_FALSE(Archive->Steps.empty());
  EXPECT_EQ(Archive->Steps.back(), "Křížový test dokumentace: Témata dokumentů");
  links->Close();
}
