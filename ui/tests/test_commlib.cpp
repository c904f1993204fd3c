#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QTest>

#include "ui/R_CommLib.h"
#include "ui/R_Msg.h"
#include "ui/R_Res.h"
#include "ui/tests/UiTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

TVersion V(int major, int minor) {
  TVersion v;
  v.Make(static_cast<std::uint8_t>(major), static_cast<std::uint8_t>(minor));
  return v;
}

class CommLibTest : public ::testing::Test {
protected:
  void SetUp() override { SetApplicationTitle("Korvi"); }
  void TearDown() override {
    FreeResourceLibraries();
    SetSilentMode(false);
  }
  TTestLog Log{"commlib"};
};

TEST_F(CommLibTest, VersionMessagesNameTheLibraryCorrectly) {
  TSilentModeScope silent;  // the boxes go to the log
  EXPECT_EQ(ExpectedCommLibraryVersion().ToString(), "0.3");
  struct TCase {
    int Major, Minor;
    bool Result;
    const char* Line;  // the log line, empty for none
  } cases[] = {
      {0, 3, true, ""},
      {0, 4, true, "WRN: Dynamická knihovna QeldComm3.dll je novější verze (0.4) než spouštěná aplikace (0.3)!"},
      {0, 2, true, "WRN: Dynamická knihovna QeldComm3.dll je starší verze (0.2) než spouštěná aplikace (0.3)!"},
      {1, 3, false, "ERR: Dynamická knihovna QeldComm3.dll je novější verze (1.3) než spouštěná aplikace (0.3)!"},
  };
  for (const auto& c : cases) {
    Log.Clear();
    EXPECT_EQ(CheckCommLibraryVersion(V(c.Major, c.Minor)), c.Result) << c.Major << "." << c.Minor;
    if (*c.Line)
      EXPECT_NE(Log.Text().find(c.Line), std::string::npos) << Log.Text();
    else
      EXPECT_EQ(Log.Text(), "");
  }
}

TEST_F(CommLibTest, PlatformFontsMapToFreeFontsWithoutAsking) {
  bool asked = false;
  QTimer* watch = WhenModal([&](QWidget* w) {
    asked = true;
    QTest::keyClick(w, Qt::Key_Escape);
  });
  EXPECT_TRUE(InstallRequiredFonts("Tahoma,Verdana"));
  QTest::qWait(20);
  delete watch;
  EXPECT_FALSE(asked);
  EXPECT_TRUE(FontInstalled("Tahoma"));
  EXPECT_TRUE(FontInstalled("Verdana"));
  EXPECT_FALSE(FontInstalled("Zcela Neznámé Písmo"));
  // The mapped family is what Qt draws with.
  QFontInfo info(QFont("Tahoma", 8));
  EXPECT_EQ(info.family().toStdString(), "DejaVu Sans");
}

TEST_F(CommLibTest, MissingFontsComeFromTheLibrarysFontTable) {
  LoadResourceLibraries(BesideTestProgram(KORVI_UI_TEST_RCC_EXE), BesideTestProgram(KORVI_UI_TEST_RCC_COMM));
  std::string question;
  WhenDialog<TAniDialog>([&](TAniDialog* d) {
    question = d->windowTitle().toStdString();
    QTest::keyClick(d, Qt::Key_N);
  });
  EXPECT_FALSE(InstallRequiredFonts("Korvi Test Font"));
  EXPECT_EQ(question, "  Korvi - Potvrzení");
  EXPECT_FALSE(FontInstalled("Korvi Test Font"));

  // After "Ano" the font is loaded for this run and the information box follows.
  WhenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_A); }, 10000,
            [](QWidget* w) { return w->windowTitle().contains("Potvrzení"); });
  std::string info;
  WhenModal(
      [&](QWidget* w) {
        info = w->windowTitle().toStdString();
        QTest::keyClick(w, Qt::Key_Return);
      },
      10000, [](QWidget* w) { return w->windowTitle().contains("Informace"); });
  EXPECT_TRUE(InstallRequiredFonts("Tahoma,Korvi Test Font"));
  EXPECT_EQ(info, "  Korvi - Informace");
  EXPECT_TRUE(FontInstalled("Korvi Test Font"));
  EXPECT_NE(Log.Text().find("INF: Písma byla úspěšně nainstalována."), std::string::npos);
  FreeRunFonts();
  EXPECT_FALSE(FontInstalled("Korvi Test Font")) << "the run's fonts are removed at the end";
}

TEST_F(CommLibTest, FontsWithoutFilesAreReported) {
  LoadResourceLibraries(BesideTestProgram(KORVI_UI_TEST_RCC_EXE), BesideTestProgram(KORVI_UI_TEST_RCC_COMM));
  WhenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_A); }, 10000,
            [](QWidget* w) { return w->windowTitle().contains("Potvrzení"); });
  std::string error;
  WhenModal(
      [&](QWidget* w) {
        error = w->windowTitle().toStdString();
        QTest::keyClick(w, Qt::Key_Return);
      },
      10000, [](QWidget* w) { return w->windowTitle().contains("Chyba"); });
  EXPECT_FALSE(InstallRequiredFonts("Korvi Broken Font, Nikde Není"));
  EXPECT_EQ(error, "  Korvi - Chyba");
  EXPECT_NE(Log.Text().find("ERR: Některá požadovaná písma (<font color=clNavy><b>Korvi Broken Font, Nikde Není</b>"
                            "</font>) nejsou dostupná a nelze je proto nainstalovat.<BR><BR>Vyžádejte si aktuální "
                            "verzi knihovny QeldComm3.dll."),
            std::string::npos)
      << Log.Text();
}

}  // namespace
