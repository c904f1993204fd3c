// The reminders and the camera photos in the running program, offscreen and logged in with the
// reminders' module on in the application record, driven by mouse clicks and key presses: a
// general reminder entered from the reminder toolbar and confirmed, the toolbar's label counting
// it; a photo taken by a camera program (a script writing a JPEG into the photo folder) attached
// to the one selected object. The pictures stay in reminders/ beside the program.
#include <sys/stat.h>

#include <QDateEdit>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <fstream>

#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/S_DocumentLink.h"
#include "documents/reminders/D_Reminder.h"
#include "documents/reminders/S_Reminders.h"
#include "documents/reminders/Tb_MgrDoc.h"
#include "documents/reminders/Tb_Reminder.h"
#include "layers/grf/I_SelectFile.h"
#include "shell/korvi/tests/SittingKit.h"
#include "config/M_Cfg.h"
#include "ui/I_MapInterface.h"

namespace korvi {
namespace {

using namespace sittingtest;

constexpr std::uint16_t PhotoLevel = 40;  // "Skupina stromů": areas with their documents

void Save(QWidget* W, const std::string& Name) {
  const fs::path dir = fs::path(KORVI_ARTIFACTS);
  fs::create_directories(dir);
  EXPECT_TRUE(W->grab().save(QString::fromStdString((dir / Name).string()))) << Name;
}

void TypeText(QWidget* W, const QString& Text) {
  for (const QChar c : Text) {
    if (c.unicode() < 128) {
      QTest::keyClick(W, c.toLatin1());
      continue;
    }
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(W, &press);
    QApplication::sendEvent(W, &release);
  }
}

// The button of an action on a toolbar, clicked with the mouse.
void ClickAction(QToolBar* Bar, QAction* A) {
  auto* b = qobject_cast<QToolButton*>(Bar->widgetForAction(A));
  ASSERT_NE(b, nullptr) << A->objectName().toStdString();
  ASSERT_TRUE(b->isEnabled()) << A->objectName().toStdString();
  QTest::mouseClick(b, Qt::LeftButton);
}

class RemindersInProgram : public TSitting {
protected:
  // The log-in of the sitting, with the reminders' module on in the embedded default's record.
  void SetUp() override {
    programtest::TFreshProgram::SetUp();
    const fs::path data = fs::path(FRoot) / "data" / "korvi";
    fs::create_directories(data);
    fs::permissions(data, fs::perms::owner_all, fs::perm_options::replace);
    {
      std::ofstream app(data / "korvi-app.ini");
      app << "[application]\n"
             "modules=Archive,Documents,Locks,FastReport,AutoCreate,Themes,LabelThemes,SQLQuery,Codebook,"
             "Template,ReportGrf,ExportShp,DbHistory,ExportDGN,REM\n"
             "layers=GRF,MSH\ngrf-database=DATA\ncfg-database=NASTAVENI\n"
             "database.Codebook=NASTAVENI\ndatabase.Template=NASTAVENI\n";
    }
    ::chmod((data / "korvi-app.ini").c_str(), 0600);
    fs::create_directories(fs::path(KORVI_ARTIFACTS));
    InstallKorviModule();
    programtest::TAnswerYes answer;
    TMapInit::MapInitialization();
    Main = MapMainForm();
    ASSERT_NE(Main, nullptr);
    ASSERT_TRUE(programtest::RunUntil([&] { return Main->LoggedIn(); }, 120000)) << OpenDialogs();
    answer.Stop();
    Reg = MapRegistry();
    Gui = Reg->As<TMapGUI>(msGUI);
    ASSERT_TRUE(Gui);
    Layer = dynamic_cast<TLayerGRF*>(Reg->As<TLayerMgr>(msLayers)->GetLayer(ltGrf).get());
    ASSERT_NE(Layer, nullptr);
  }
};

TEST_F(RemindersInProgram, AGeneralReminderIsEnteredFromTheToolbarAndConfirmed) {
  ShowMap();
  auto* tb = dynamic_cast<TTbReminder*>(Gui->FindToolBar(TTbReminder::StaticClassName));
  ASSERT_NE(tb, nullptr) << "the reminder toolbar is registered at log-in with its module";
  QToolBar* bar = Bar(TTbReminder::StaticClassName);
  ASSERT_NE(bar, nullptr);
  Gui->UpdateControls();
  tb->tmrRefreshTimer();
  EXPECT_EQ(tb->InfoLabel()->text(), QString::fromUtf8("Dnes nejsou připomínky"));
  bool filled = false;
  // With the document link list in the program, a new reminder offers its documents at once, and
  // to a user who manages all users' reminders it offers the further addressees first: both
  // declined here.
  TBoxAnswers boxes(std::vector<TBoxAnswers::TRule>{{"Požadujete přidat připomínku dalším uživatelům?", {"Ne"}},
                                                    {"Požadujete nyní přidat k připomínce dokumenty?", {"Ne"}}});
  boxes.Leave("Založení nové připomínky");
  QTimer watch;
  watch.setInterval(50);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TReminderDlg*>(w); d && d->isVisible() && !filled) {
        filled = true;
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Založení nové připomínky"));
        QTest::mouseClick(d->ContentEdit(), Qt::LeftButton);
        TypeText(d->ContentEdit(), QString::fromUtf8("Kontrola vazby koruny u školy"));
        Save(d, "reminder-dialog.png");
        QTest::mouseClick(d->OkButton(), Qt::LeftButton);
      }
  });
  watch.start();
  ClickAction(bar, tb->AddUniversalReminderAction());
  watch.stop();
  ASSERT_TRUE(filled) << OpenDialogs();
  EXPECT_EQ(boxes.Count("Požadujete přidat připomínku dalším uživatelům?"), 1) << boxes.SeenText();
  EXPECT_EQ(boxes.Count("Požadujete nyní přidat k připomínce dokumenty?"), 1) << boxes.SeenText();
  EXPECT_EQ(boxes.Unexpected(), 0) << boxes.SeenText();

  TJivError err;
  Ref<TReminderFile> reminders = TReminderFile::Open(ReminderDatabaseName(), ReminderTableName, "", err);
  ASSERT_TRUE(reminders) << JivErrorText(err);
  TReminderRec rec;
  ASSERT_TRUE(reminders->RecordRead(1, rec));
  EXPECT_EQ(rec.Content, "Kontrola vazby koruny u školy");
  EXPECT_DOUBLE_EQ(rec.Date, Date()) << "a new reminder is for today";
  reminders->Close();
  // The label counts it at once: today's reminder of the active user.
  EXPECT_EQ(tb->InfoLabel()->text(), QString::fromUtf8("Dnes připomínek: 1"));
  Save(Main, "reminder-toolbar.png");
}

TEST_F(RemindersInProgram, APhotoOfTheCameraProgramIsAttachedToTheSelectedObject) {
  const TGrfIdt idt = TGrfIdt::Make(3, PhotoLevel, 0, 1);
  WriteFixtures({{PhotoLevel, "Biologické\\Skupina stromů"}}, {AreaObj(PhotoLevel, 1, Box(-5, -5, 10, 10))});
  ShowMap();
  auto* tb = dynamic_cast<TTbMgrDoc*>(Gui->FindToolBar(TTbMgrDoc::StaticClassName));
  ASSERT_NE(tb, nullptr) << "the camera-photo toolbar is registered at log-in with the documents";
  // The camera program: a script writing a JPEG into the photo folder a second after its start.
  const fs::path photos = fs::path(FRoot) / "Fotky";
  fs::create_directories(photos);
  QImage img(80, 60, QImage::Format_RGB32);
  img.fill(qRgb(40, 140, 60));
  const fs::path source = fs::path(FRoot) / "zdroj.jpg";
  ASSERT_TRUE(img.save(QString::fromStdString(source.string()), "JPG"));
  const fs::path camera = fs::path(FRoot) / "kamera.sh";
  std::ofstream(camera) << "#!/bin/sh\nsleep 1.2\ncp '" << source.string() << "' '" << (photos / "foto_1.jpg").string()
                        << "'\n";
  fs::permissions(camera, fs::perms::owner_all);
  tMgrDocCfg cfg;
  cfg.PhotosExe = camera.string();
  cfg.PhotosDir = photos.string();
  cfg.PhotosDelay = 0;
  // As the configuration manager hands them over from the user's settings (the page's keys).
  Ref<IMapCfgStore> settings = NewMapCfgStorage();
  settings->BeginWrite();
  SaveMgrDocCfg(Ref<IMapCfgStorage>(settings), cfg);
  settings->EndWrite(false);
  Ref<IMapCfgMgr> cfgMgr = Reg->As<IMapCfgMgr>(msCfg);
  ASSERT_TRUE(cfgMgr);
  Ref<ICfgParticipant> photoSettings = cfgMgr->Registry()->Participant(cpDocToolbar);
  ASSERT_TRUE(photoSettings) << "the photo settings take part in the configuration where the toolbar is on";
  photoSettings->LoadConfiguration(settings, "");

  Ref<ISelectFile> sel = Layer->SelectFile();
  ASSERT_TRUE(sel);
  sel->Insert(idt, 1.0);
  QToolBar* bar = Bar(TTbMgrDoc::StaticClassName);
  ASSERT_NE(bar, nullptr);
  tb->RefreshRights();
  Gui->UpdateControls();
  tb->UpdateControls();
  Save(Main, "camera-toolbar.png");
  ASSERT_TRUE(tb->NewPhotoAction()->isEnabled()) << "one object selected";
  // "Fotky" opens its menu; "Nová" is clicked in it.
  bool clicked = false;
  QTimer watch;
  watch.setInterval(50);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QMenu* menu = tb->PhotosMenu();
    if (clicked || !menu->isVisible()) return;
    clicked = true;
    Save(menu, "camera-menu.png");
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(tb->NewPhotoItem()).center());
  });
  watch.start();
  // The run's notification of the count is answered; any other box is reported.
  TBoxAnswers boxes(std::vector<TBoxAnswers::TRule>{{"Počet připojených fotek: 1", {"OK"}}});
  ClickAction(bar, tb->PhotosSubmenu());
  ASSERT_TRUE(programtest::RunUntil([&] { return clicked && !tb->Road(); }, 60000)) << OpenDialogs();
  watch.stop();
  QApplication::processEvents();
  EXPECT_EQ(boxes.Unexpected(), 0) << boxes.SeenText();
  EXPECT_EQ(boxes.Count("Počet připojených fotek: 1"), 1) << boxes.SeenText();

  TJivError err;
  Ref<TDocumentLinkFile> links =
      TDocumentLinkFile::Open(TablesJIV()->DefaultSession(), Layer->WorkDatabaseName(),
                              Layer->WorkTableName() + "_Doc", Layer->WorkPassword(), false, err);
  ASSERT_TRUE(links) << JivErrorText(err);
  const TDocumentObjectRecs docs = links->ReadDocs(idt, AllDocumentTypes, "*");
  ASSERT_EQ(docs.size(), 1u) << OpenDialogs();
  EXPECT_FALSE(fs::exists(photos / "foto_1.jpg")) << "the stored photo goes from the folder";
}

}  // namespace
}  // namespace korvi
