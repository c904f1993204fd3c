#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <chrono>
#include <signal.h>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

#include "rtl/Stream.h"
#include "ui/R_Cursor.h"
#include "ui/R_Res.h"
#include "ui/T_AplikRes.h"
#include "ui/T_BtnImageList.h"
#include "ui/tests/UiTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

std::string ResText(const std::string& name) {
  std::string bytes;
  return LoadResourceBytes(name, RT_RCDATA, bytes) ? bytes : "<none>";
}

TEST(Resources, SearchOrderExeLibraryThenCommLibraryThenProgram) {
  LoadResourceLibraries(BesideTestProgram(KORVI_UI_TEST_RCC_EXE), BesideTestProgram(KORVI_UI_TEST_RCC_COMM));
  EXPECT_TRUE(ResourceModuleLoaded(TResourceModule::rmExeLibrary));
  EXPECT_TRUE(ResourceModuleLoaded(TResourceModule::rmCommLibrary));
  std::string info;
  EXPECT_EQ(FindResourceModule("TESTRES", RT_RCDATA, info), TResourceModule::rmExeLibrary);
  EXPECT_EQ(ResText("TESTRES"), "exe");
  EXPECT_EQ(ResText("testres"), "exe") << "names are not case-sensitive";
  EXPECT_EQ(FindResourceModule("COMMONLY", RT_RCDATA, info), TResourceModule::rmCommLibrary);
  EXPECT_EQ(ResText("COMMONLY"), "comm only");
  EXPECT_EQ(FindResourceModule("BMPIMGLIST", RT_RCDATA, info), TResourceModule::rmExecutable);
  EXPECT_EQ(FindResourceModule("NOTHERE", RT_RCDATA, info), TResourceModule::rmNone);
  EXPECT_TRUE(info.empty());
  EXPECT_EQ(FindResourceModule("TESTRES", RT_BITMAP, info), TResourceModule::rmNone) << "the type counts";

  TMemoryStream stream;
  stream.WriteUInt32(7);
  EXPECT_TRUE(LoadResourceStream("COMMONLY", stream));
  EXPECT_EQ(stream.Size(), 9);
  EXPECT_EQ(stream.Position(), 0);
  EXPECT_FALSE(LoadResourceStream("NOTHERE", stream));
  EXPECT_EQ(stream.Size(), 0) << "the stream is emptied first";

  FreeResourceLibraries();
  EXPECT_FALSE(ResourceModuleLoaded(TResourceModule::rmExeLibrary));
  EXPECT_EQ(ResText("TESTRES"), "<none>");
  // Missing files are no error.
  LoadResourceLibraries("/nonexistent/a.rcc", "/nonexistent/b.rcc");
  EXPECT_FALSE(ResourceModuleLoaded(TResourceModule::rmCommLibrary));
  EXPECT_EQ(FindResourceModule("BMPIMGLIST", RT_RCDATA, info), TResourceModule::rmExecutable);
  FreeResourceLibraries();
}

TEST(Resources, BitmapsAndAnimations) {
  QImage img;
  ASSERT_TRUE(LoadResourceBitmap("ANIDLG_ERR", img));
  EXPECT_EQ(img.height(), 32);
  EXPECT_EQ(img.width() % 32, 0);
  EXPECT_GE(img.width() / 32, 2) << "an animation has frames";
  for (const char* name : {"ANIDLG_WRN", "ANIDLG_INF", "ANIDLG_ATT", "ANIDLG_QST"}) EXPECT_TRUE(LoadResourceBitmap(name, img)) << name;
  ASSERT_TRUE(LoadResourceBitmap("BMPIMGLIST", img)) << "an RCDATA picture";
  EXPECT_EQ(img.height(), 16);
  EXPECT_FALSE(LoadResourceBitmap("NOTHERE", img));
}

TEST(Resources, CursorsGetFreeIdsFromHundred) {
  LoadResourceLibraries(BesideTestProgram(KORVI_UI_TEST_RCC_EXE), BesideTestProgram(KORVI_UI_TEST_RCC_COMM));
  const int a = LoadCursorFile("TESTCUR");
  const int b = LoadCursorFile("CUR_HANDGRAB");
  FreeResourceLibraries();
  EXPECT_GE(a, 100);
  EXPECT_EQ(b, a + 1);
  EXPECT_TRUE(CursorTableHas(a));
  EXPECT_EQ(CursorFromId(a).pixmap().width(), 8);
  EXPECT_EQ(CursorFromId(b).hotSpot(), QPoint(16, 16));
  EXPECT_EQ(LoadCursorFile("NOTHERE"), 0);
}

TEST(ImageLists, SharedModuleLoadsTheStrips) {
  CreateAplikRes();
  TAplikRes* res = AplikRes();
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(res->Images.DllName(), "QeldComm3.dll");
  EXPECT_EQ(res->Images.Id(), "BMPIMGLIST");
  EXPECT_EQ(res->Images.LoadedResName(), "BMPIMGLIST");
  EXPECT_GE(res->Images.ImageCount(), 639);
  EXPECT_EQ(res->Images.EnImages().height(), 16);
  // A list of 24 pixels reads the large strip and scales its cells.
  res->ImagesGUI.Resize(24);
  EXPECT_EQ(res->ImagesGUI.LoadedResName(), "BMPIMGLIST32");
  EXPECT_EQ(res->ImagesGUI.EnImages().height(), 24);
  EXPECT_EQ(res->ImagesGUI.ImageCount(), res->Images.ImageCount());
  // Cells drawn: the message images exist, a PNG of one cell, a bitmap on white.
  for (int i : {1, 2, 3, 40, 157, 491, 638}) EXPECT_NE(res->Images.Cell(i), res->Images.Cell(600)) << i;
  Ref<IStream> png = res->Images.GetImage(40);
  ASSERT_TRUE(png);
  char head[4] = {};
  std::uint32_t n = 0;
  png->Read(head, 4, &n);
  EXPECT_EQ(std::string(head + 1, 3), "PNG");
  QImage bmp = res->Images.GetBitmap(600);
  EXPECT_EQ(bmp.pixel(8, 8), qRgb(255, 255, 255));
  EXPECT_EQ(res->OpenPictureDialogFilter.rfind("Všechny obrázky (", 0), 0u);
  EXPECT_EQ(res->SavePictureDialogFilter.rfind("Bitmaps (*.bmp)|*.bmp|", 0), 0u);
  FreeAplikRes();
  EXPECT_EQ(AplikRes(), nullptr);
}

TEST(ImageLists, Colourings) {
  QImage px(1, 1, QImage::Format_ARGB32);
  px.setPixel(0, 0, qRgba(255, 0, 0, 255));
  QRgb dis = ApplyColorMatrix(px, CmDisabled).convertToFormat(QImage::Format_ARGB32).pixel(0, 0);
  const int grey = static_cast<int>((0.0759862 + 0.564706) * 255 + 0.5);
  EXPECT_EQ(qRed(dis), grey);
  EXPECT_EQ(qGreen(dis), grey);
  EXPECT_EQ(qBlue(dis), grey);
  EXPECT_EQ(qAlpha(dis), 255);
  QRgb hv = ApplyColorMatrix(px, CmHighlighted).convertToFormat(QImage::Format_ARGB32).pixel(0, 0);
  EXPECT_EQ(qRed(hv), 255);
  EXPECT_EQ(qGreen(hv), 38);
  EXPECT_EQ(qBlue(hv), 18);

  CreateAplikRes();
  TBtnImageList& images = AplikRes()->Images;
  QImage normal(16, 16, QImage::Format_ARGB32_Premultiplied), selected = normal, disabled = normal;
  for (QImage* img : {&normal, &selected, &disabled}) img->fill(Qt::transparent);
  {
    QPainter p(&normal);
    images.Draw(p, 157, 0, 0, dsNormal, true);
  }
  {
    QPainter p(&selected);
    images.Draw(p, 157, 0, 0, dsSelected, true);
  }
  {
    QPainter p(&disabled);
    images.Draw(p, 157, 0, 0, dsSelected, false);
  }
  EXPECT_NE(normal, selected);
  EXPECT_NE(selected, disabled);
  const QRgb d = disabled.convertToFormat(QImage::Format_ARGB32).pixel(8, 8);
  EXPECT_EQ(qRed(d), qGreen(d)) << "the disabled strip is grey";
  FreeAplikRes();
}

TEST(ImageLists, MissingLibraryOrStripIsReportedOncePerLoad) {
  std::vector<std::string> boxes;
  auto answer = [&] {
    WhenDialog<QMessageBox>([&](QMessageBox* b) {
      boxes.push_back(b->windowTitle().toStdString() + "|" + b->text().toStdString());
      b->accept();
    });
  };
  TBtnImageList list;
  answer();
  list.SetDllName("C:\\Program\\Chybi.exe");
  EXPECT_EQ(list.DllName(), "Chybi.dll");
  EXPECT_EQ(boxes.size(), 0u) << "no Id yet: nothing is loaded";
  list.SetId("BMPIMGLIST");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Chyba|Chybi.dll nelze nalézt !");
  EXPECT_EQ(list.ImageCount(), 0);
  QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  QImage before = img;
  {
    QPainter p(&img);
    list.Draw(p, 1, 0, 0);
  }
  EXPECT_EQ(img, before) << "draws nothing";
  answer();
  list.SetDllName("QeldComm3.dll");
  list.SetId("NEEXISTUJE");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "Chyba|NEEXISTUJE \"NEEXISTUJE\" nelze nalézt v dll !");
}

TEST(PictureTypes, ExtensionsMimeAndFilters) {
  EXPECT_EQ(PictureTypeFromExt(".JPG"), itJpeg);
  EXPECT_EQ(PictureTypeFromExt(".jpeg"), itUnknown);
  EXPECT_EQ(PictureTypeFromExt(".Png"), itPng);
  EXPECT_EQ(PictureTypeFromMime("image/tiff"), itTiff);
  EXPECT_EQ(PictureTypeFromMime("IMAGE/TIFF"), itUnknown);
  EXPECT_TRUE(IsPictureMimeType("image/icon"));
  EXPECT_FALSE(IsPictureMimeType("text/html"));
  const TImagePictureTypes five = PictureTypeBit(itBmp) | PictureTypeBit(itPng) | PictureTypeBit(itGif) |
                                  PictureTypeBit(itJpeg) | PictureTypeBit(itTiff);
  const std::string list = "*.bmp;*.png;*.gif;*.jpg;*.jpeg;*.jpe;*.jfif;*.tif;*.tiff";
  const std::string filter = PictureTypesFilter(five, true, false);
  EXPECT_EQ(filter.rfind("Všechny obrázky (" + list + ")|" + list + "|", 0), 0u) << filter;
  EXPECT_EQ(PictureTypesFilter(PictureTypeBit(itUnknown) | PictureTypeBit(itIcon), true, true),
            "Všechny obrázky (*.ico)|*.ico|Unknown| *.*|Icons (*.ico)|*.ico|Všechny soubory (*.*)|*.*|");
  EXPECT_EQ(PictureTypesFilter(PictureTypeBit(itUnknown), true, false), "Unknown| *.*|");
  EXPECT_EQ(FilterIndexOfExt(filter, "*.png"), 1);
  EXPECT_EQ(FilterIndexOfExt(PictureTypesFilter(five, false, false), "*.gif"), 3);
  EXPECT_EQ(FilterIndexOfExt(filter, "*.wmf"), -1);
  EXPECT_EQ(FilterIndexOfExt("A|*.a|B|*.b", "*.b"), -1) << "a rest without its second bar is no pair";
  EXPECT_EQ(FilterIndexOfExt("", "*.b"), -1);
  EXPECT_EQ(FilterToQt("Soubor Adobe PDF (*.pdf)|*.pdf|HTML dokument(*.htm;*.html)|*.htm;*.html"),
            "Soubor Adobe PDF (*.pdf);;HTML dokument (*.htm *.html)");
}

// Run alone in a fresh process by the test below: nothing has set a cursor before.
TEST(ScreenCursorFresh, DISABLED_RestoreWithoutEarlierCall) {
  SetScreenCursor(-1);
  EXPECT_EQ(ScreenCursor(), crDefault) << "the remembered cursor starts as the default one";
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ScreenCursor, RestoreWithoutEarlierCallGivesTheDefault) {
  QProcess fresh;
  fresh.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=ScreenCursorFresh.DISABLED_RestoreWithoutEarlierCall", "--gtest_also_run_disabled_tests"});
  ASSERT_TRUE(fresh.waitForFinished(60000));
  EXPECT_EQ(fresh.exitCode(), 0) << fresh.readAll().toStdString();
  EXPECT_NE(fresh.readAllStandardOutput().indexOf("[  PASSED  ] 1 test"), -1);
}

TEST(ScreenCursor, OneRememberedSlot) {
  SetScreenCursor(crHourGlass);
  EXPECT_EQ(ScreenCursor(), crHourGlass);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  SetScreenCursor(crCross);  // remembers the hourglass, not the default
  SetScreenCursor(-1);
  EXPECT_EQ(ScreenCursor(), crHourGlass);
  SetScreenCursorValue(crDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

class TEventCounter : public QObject {
public:
  int Count = 0;
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) {
      ++Count;
      return true;
    }
    return QObject::event(e);
  }
};

TEST(MessagePump, ThrottledToTheInterval) {
  // The interval is 300 ms. The call that must return at once can only be judged when the test
  // saw it come within the interval of the pump; a loaded machine that held the test back longer
  // makes the round undecided, and it is run again.
  using TClock = std::chrono::steady_clock;
  TEventCounter counter;
  auto postAndPump = [&](int waitMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    ProcessMessagesThrottled(300);
  };
  bool judged = false;
  for (int round = 0; round < 20 && !judged; ++round) {
    QCoreApplication::processEvents();  // what an undecided round left waiting
    const int base = counter.Count;
    std::this_thread::sleep_for(std::chrono::milliseconds(310));  // any earlier pump is long enough ago
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    const TClock::time_point pumped = TClock::now();  // no later than the pump's own time
    ProcessMessagesThrottled(300);
    ASSERT_EQ(counter.Count, base + 1) << round;
    postAndPump(100);  // 100 ms later: returns at once
    if (TClock::now() - pumped > std::chrono::milliseconds(300)) continue;
    EXPECT_EQ(counter.Count, base + 1) << round;
    judged = true;
    postAndPump(300);  // 400 ms after the pump: pumps both waiting events
    EXPECT_EQ(counter.Count, base + 3) << round;
  }
  EXPECT_TRUE(judged) << "no round came within the interval";
}

TEST(ChildControls, EnableRecursiveOrNot) {
  QWidget panel;
  auto* group = new QGroupBox(&panel);
  auto* edit = new QLineEdit(group);
  auto* label = new QWidget(&panel);
  EnableChildControls(&panel, false, false);
  EXPECT_TRUE(panel.isEnabled()) << "the control itself is not changed";
  EXPECT_FALSE(group->isEnabled());
  EXPECT_FALSE(label->isEnabled());
  EXPECT_FALSE(edit->testAttribute(Qt::WA_ForceDisabled)) << "without Recursive the edit keeps its own value";
  EnableChildControls(&panel, true, false);
  EnableChildControls(&panel, false, true);
  EXPECT_TRUE(edit->testAttribute(Qt::WA_ForceDisabled));
  EnableChildControls(&panel, true, true);
  EXPECT_TRUE(edit->isEnabled());
}

TEST(Processes, InstancesOfTheSameProgram) {
  const pid_t child = ::fork();
  if (child == 0) {
    for (;;) ::pause();  // another instance of this program
  }
  ASSERT_GT(child, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto others = OtherInstanceIds();
  EXPECT_NE(std::find(others.begin(), others.end(), child), others.end());
  EXPECT_EQ(std::find(others.begin(), others.end(), ::getpid()), others.end()) << "never the current process";
  const std::string exe = MainModuleName();
  const std::string name = exe.substr(exe.find_last_of('/') + 1);
  EXPECT_TRUE(ProcessRunning(name));
  EXPECT_FALSE(ProcessRunning(name + ".exe")) << "with an extension the whole name is compared";
  TProcessList list;
  ListProcesses(list, name + ".EXE");
  EXPECT_GE(list.size(), 2u);
  for (const auto& [n, pid] : list) EXPECT_EQ(n, name);
  EXPECT_NE(FindProcessByExeName(name), 0);
  EXPECT_EQ(FindProcessByExeName("surely-no-such-program"), 0);
  EXPECT_TRUE(TerminateProcessById(child));
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(TerminateProcessById(::getpid())) << "not the current process";
  EXPECT_FALSE(TerminateProcessById(child)) << "gone";
  EXPECT_EQ(MainModuleNameExt(".rcc"), exe + ".rcc");
  EXPECT_FALSE(GetWindowsUserName().empty());
  EXPECT_EQ(GetTempDir().back(), '/');
  const auto v = GetFileVersionNumbers("/etc/hostname");
  EXPECT_EQ(v.Major + v.Minor + v.Release + v.Build, 0);
}

TEST(Keys, StrokesGoToTheFocusedWidget) {
  QLineEdit edit;
  edit.show();
  QApplication::setActiveWindow(&edit);
  edit.setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &edit; }, 30000))
      << "the edit did not get the focus";
  SendKeyStroke(75, -1, true);   // K
  SendKeyStroke(-1, 23, true);   // I by its scan code
  SendKeyStroke(-1, -1, true);   // neither: ignored
  SendKeyStroke(37, -1, true);   // left arrow
  SendKeyStroke(65, -1, true);   // A
  QCoreApplication::processEvents();
  EXPECT_EQ(edit.text().toStdString(), "kai");
  TypeTextToStartMenu("foto", 0);  // no start screen here: nothing typed
  QCoreApplication::processEvents();
  EXPECT_EQ(edit.text().toStdString(), "kai");
}

}  // namespace
