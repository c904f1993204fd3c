// The sound manager's signals as WAV files measured by sox, its settings, and bitmap printing to
// PDF checked with pdfinfo, pdfimages and a rendering of the page.

#include <gtest/gtest.h>

#include <QImage>
#include <QPrinter>

#include <cmath>
#include <cstdio>
#include <regex>

#include "base/tests/BaseTestKit.h"
#include "config/M_Sound.h"
#include "config/R_PrintBitmap.h"
#include "config/T_CfgReg.h"

using namespace korvi;

namespace {

std::string RunTool(const std::string& Command) {
  std::string out;
  if (FILE* p = ::popen((Command + " 2>&1").c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

bool HaveTool(const char* Name) { return RunTool(std::string("command -v ") + Name).find('/') != std::string::npos; }

// sox's figure after the label in its "stat" report.
double SoxStat(const std::string& Report, const std::string& Label) {
  std::smatch m;
  if (!std::regex_search(Report, m, std::regex(Label + R"(:\s*([-0-9.eE]+))"))) return -1;
  return std::stod(m[1]);
}

TEST(SoundMgr, EverySignalIsWrittenWithItsFrequenciesAndDurations) {
  if (!HaveTool("sox")) GTEST_SKIP() << "sox is not installed";
  testkit::TempDir dir("korvi-sound");
  auto sink = MakeRef<TWavToneSink>((dir / "beep").string());
  auto mgr = MakeRef<TSoundMgr>(sink);
  mgr->Beep(btOK);
  EXPECT_TRUE(sink->Files().empty());  // the modes are silent by default
  mgr->SetModeSound(msBeep);
  const TBeepType kinds[] = {btOK, btError, btInsertPoint, btDeletePoint, btSnap};
  for (TBeepType bt : kinds) mgr->Beep(bt);
  mgr->Beep(static_cast<TBeepType>(9));
  ASSERT_EQ(sink->Files().size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    const TTones tones = BeepTones(kinds[i]);
    int total = 0;
    for (const TTone& t : tones) total += t.DurationMs;
    const std::string file = sink->Files()[i];
    const std::string whole = RunTool("sox " + file + " -n stat");
    EXPECT_NEAR(SoxStat(whole, "Length \\(seconds\\)"), total / 1000.0, 0.0005) << file;
    int start = 0;
    for (const TTone& t : tones) {
      if (t.Frequency > 0) {
        const std::string part = RunTool("sox " + file + " -n trim " + std::to_string(start / 1000.0) + " " +
                                         std::to_string(t.DurationMs / 1000.0) + " stat");
        EXPECT_NEAR(SoxStat(part, "Rough\\s+frequency"), t.Frequency, t.Frequency * 0.05) << file << " at " << start;
      } else {
        const std::string part = RunTool("sox " + file + " -n trim " + std::to_string(start / 1000.0) + " " +
                                         std::to_string(t.DurationMs / 1000.0) + " stat");
        EXPECT_EQ(SoxStat(part, "Maximum amplitude"), 0) << file << " pause at " << start;
      }
      start += t.DurationMs;
    }
  }
}

TEST(SoundMgr, SettingsLoadSaveAndReachTheMessageDialogs) {
  auto mgr = MakeRef<TSoundMgr>(MakeRef<TWavToneSink>("/nonexistent/never"));
  Ref<IMapCfgStore> cfg = NewMapCfgStorage();
  mgr->SetDialogSound(stBeep);
  mgr->LoadConfiguration(cfg, "Environment\\Sound");
  EXPECT_EQ(mgr->ModeSound(), msNone);
  EXPECT_EQ(mgr->DialogSound(), stNone);
  EXPECT_EQ(DialogSoundSetting(), stNone);
  cfg->WriteByte("Environment\\Sound", "DialogSound", 2);
  cfg->WriteByte("Environment\\Sound", "ModeSound", 1);
  mgr->LoadConfiguration(cfg, "Environment\\Sound");
  EXPECT_EQ(DialogSoundSetting(), stResource);
  EXPECT_EQ(mgr->ModeSound(), msBeep);
  Ref<IMapCfgStore> out = NewMapCfgStorage();
  mgr->SaveConfiguration(out, "Environment\\Sound");
  EXPECT_EQ(out->Text(), cfg->Text());
  cfg->WriteByte("Environment\\Sound", "DialogSound", 7);
  mgr->LoadConfiguration(cfg, "Environment\\Sound");
  EXPECT_EQ(mgr->DialogSound(), stNone);

  auto reg = MakeRef<TCfgReg>(NewMapCfgStorage());
  mgr->RegisterConfiguration(reg, "Environment\\Sound", "Prostředí\\Zvuky");
  ASSERT_EQ(reg->RegFrames().size(), 1u);
  EXPECT_EQ(reg->RegFrames()[0].Caption, "Zvuky");
  EXPECT_EQ(reg->RegFrames()[0].FrameType, cftUni);
  EXPECT_TRUE(MessageTones(dtERR, stNone).empty());
  EXPECT_EQ(MessageTones(dtINF, stBeep).size(), BeepTones(btOK).size());
}

TEST(PrintBitmap, LayoutOfThePage) {
  struct Case {
    QSize Bitmap, Page;
    QRect Rect;
  };
  const Case cases[] = {
      {{2000, 1000}, {4800, 6800}, {240, 2320, 4320, 2160}},
      {{480, 680}, {4800, 6800}, {240, 340, 4320, 6120}},  // as wide as the page: by the height
      {{1000, 3000}, {4800, 6800}, {1380, 340, 2040, 6120}},
      {{0, 100}, {4800, 6800}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(PrintBitmapRect(c.Bitmap, c.Page), c.Rect) << c.Bitmap.width();
  EXPECT_EQ(MapWindowPrintTitle(0), "Mapové okno č. 1");
}

TEST(PrintBitmap, PdfOfTheExamplePage) {
  if (!HaveTool("pdfinfo") || !HaveTool("pdfimages") || !HaveTool("pdftoppm")) GTEST_SKIP() << "poppler-utils missing";
  testkit::TempDir dir("korvi-print");
  const std::string pdf = (dir / "page.pdf").string();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  printer.setResolution(600);
  printer.setFullPage(true);
  printer.setPageMargins(QMarginsF(0, 0, 0, 0));
  printer.setPageSize(QPageSize(QSizeF(8.0, 6800.0 / 600.0), QPageSize::Inch));
  ASSERT_EQ(printer.width(), 4800);
  ASSERT_EQ(printer.height(), 6800);
  QImage bitmap(2000, 1000, QImage::Format_RGB32);
  bitmap.fill(QColor(255, 0, 0));
  PrintBitmap("Mapové okno č. 2", bitmap, printer);

  const std::string info = RunTool("pdfinfo " + pdf);
  EXPECT_TRUE(std::regex_search(info, std::regex(R"(Title:\s+Mapové okno č\. 2\n)"))) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex(R"(Page size:\s+576 x 816 pts)"))) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex(R"(Pages:\s+1\n)"))) << info;
  const std::string images = RunTool("pdfimages -list " + pdf);
  // The whole bitmap is in the page, at 2000 pixels over 4320 printer pixels of 1/600 inch.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(images, m, std::regex(R"(\n\s*1\s+0\s+image\s+2000\s+1000\s+\S+\s+\d+\s+\d+\s+\S+\s+\S+\s+\d+\s+\d+\s+(\d+)\s+(\d+))")))
      << images;
  EXPECT_EQ(std::stoi(m[1]), 278);  // 2000 / 7.2 in
  EXPECT_EQ(std::stoi(m[2]), 278);

  // Rendered at the printer's 600 dpi, the red box lies at 240, 2320 and is 4320 x 2160 (edges
  // within a pixel of the renderer's rounding), found along the middle row and column.
  RunTool("pdftoppm -r 600 -png " + pdf + " " + (dir / "r").string());
  QImage page(QString::fromStdString((dir / "r-1.png").string()));
  ASSERT_EQ(page.size(), QSize(4800, 6800));
  auto isRed = [&](int x, int y) {
    const QColor c = page.pixelColor(x, y);
    return c.red() > 250 && c.green() < 10;
  };
  int left = -1, right = -1, top = -1, bottom = -1;
  for (int x = 0; x < page.width(); ++x)
    if (isRed(x, 3400)) {
      if (left < 0) left = x;
      right = x;
    }
  for (int y = 0; y < page.height(); ++y)
    if (isRed(2400, y)) {
      if (top < 0) top = y;
      bottom = y;
    }
  EXPECT_NEAR(left, 240, 1);
  EXPECT_NEAR(right + 1, 240 + 4320, 1);
  EXPECT_NEAR(top, 2320, 1);
  EXPECT_NEAR(bottom + 1, 2320 + 2160, 1);
}

}  // namespace
