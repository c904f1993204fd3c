// The document preview offscreen: the names of its temporary files (never outside its folder),
// the pending start 300 ms after the last choice, the picture's fit, centring, zoom by click and
// band, undo by the right button and pan by the middle one; calibrations through the installed
// reader as UTF-16 text; web pages without remote loads; and what goes to the desktop: programs,
// scripts and desktop entries refused by MIME type, unknown types only after a question, addresses
// only for http and https.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QAudioDevice>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTextDocument>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/R_Files.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "documents/R_DocFiles.h"
#include "documents/S_DocumentSite.h"
#include "documents/browsers/F_DocumentPreview.h"
#include "documents/browsers/R_DocShell.h"
#include "documents/browsers/R_VideoCalibration.h"
#include "rtl/CodePage.h"
#include "ui/R_Msg.h"

using namespace korvi;

// These tests run on the engine in this process, never on a server of their own.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace {

std::string Bytes(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& Name, const std::string& Data) {
  std::ofstream out(Name, std::ios::binary | std::ios::trunc);
  out << Data;
}

std::string Png(int W, int H) {
  QImage img(W, H, QImage::Format_RGB32);
  img.fill(Qt::darkGreen);
  QByteArray b;
  QBuffer buf(&b);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

std::string Double(double V) {
  std::uint64_t bits;
  std::memcpy(&bits, &V, 8);
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  return s;
}

}  // namespace

TEST(PreviewNames, FilesStayInTheFolderAndTakeTheTypesExtensionWithoutOne) {
  struct TCase {
    const char* Source;
    TDocumentType Type;
    std::int32_t Id;
    const char* Expected;
  } cases[] = {
      {"dub.jpg", dtPicture, 5, "/tmp/x/Prev_dub.jpg"},
      {"C:\\fotky\\lipa.png", dtPicture, 6, "/tmp/x/Prev_lipa.png"},
      {"../../etc/passwd.txt", dtTxt, 7, "/tmp/x/Prev_passwd.txt"},
      {"bez_pripony", dtPdf, 8, "/tmp/x/Prev_Doc8.pdf"},
      {"", dtAudio, 9, "/tmp/x/Prev_Doc9.mp3"},
      // A web address is named by its number whatever its source was called.
      {"odkaz.url", dtUrl, 10, "/tmp/x/Prev_Doc10.url"},
  };
  for (const TCase& c : cases) {
    TDocumentSiteRec r;
    r.SourceName = c.Source;
    r.DocType = c.Type;
    r.DocId = c.Id;
    EXPECT_EQ(PreviewFileName("/tmp/x/", "Prev_", r), c.Expected) << c.Source;
  }
}

TEST(PreviewPicture, ClampCentresWhatIsSmallerAndKeepsALargerPictureOverTheBox) {
  struct TCase {
    int Pos, Box, Size;
    double Zoom;
    int Expected;
  } cases[] = {
      {0, 300, 100, 1.0, 100},    // centred
      {0, 301, 100, 1.0, 100},    // the remainder dropped
      {-50, 300, 150, 2.0, 0},    // a picture as wide as the box
      {40, 300, 200, 2.0, 0},     // no gap on the left
      {-500, 300, 200, 2.0, -100},  // no gap on the right
      {-60, 300, 200, 2.0, -60},  // inside the allowed span
      {0, 100, 101, 0.5, 25},     // 50.5 rounds to the even 50: (100 - 50) / 2
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ClampPicturePos(c.Pos, c.Box, c.Size, c.Zoom), c.Expected) << c.Pos << " " << c.Box << " " << c.Size;
}

TEST(PreviewCalibration, TheStoredFormGivesTheKindAndWholeRecordsOnly) {
  TStoredCalibrationReader reader;
  EXPECT_TRUE(reader.ReadCalibrationRecs("").Recs.empty());
  EXPECT_EQ(reader.ReadCalibrationRecs("").Kind, 0);
  const std::string two = std::string(1, '\1') + Double(12.5) + Double(3.25) + Double(1000.125) + Double(61.0);
  TCalibrationRecs r = reader.ReadCalibrationRecs(two + "abc");  // a record cut short is none
  EXPECT_EQ(r.Kind, 1);
  ASSERT_EQ(r.Recs.size(), 2u);
  EXPECT_DOUBLE_EQ(r.Recs[1].Distance, 1000.125);
  EXPECT_DOUBLE_EQ(r.Recs[1].Time, 61.0);
  EXPECT_EQ(reader.ReadCalibrationRecs(std::string(1, '\7') + Double(1) + Double(2)).Kind, 0);
  EXPECT_EQ(CalibrationText(r), "proti směru úseku\r\n12,500 m = 3,250 sec\r\n1 000,125 m = 61,000 sec\r\n");
  TCalibrationRecs odd;
  odd.Kind = 2;
  EXPECT_EQ(CalibrationText(odd), "\r\n");
}

TEST(DocShell, AddressesLeaveOnlyForHttpAndHttps) {
  struct TCase {
    const char* Address;
    bool Allowed;
  } cases[] = {
      {"http://example.org/a", true},   {"https://example.org/b?x=1", true}, {"HTTPS://EXAMPLE.ORG", true},
      {"file:///etc/passwd", false},    {"javascript:alert(1)", false},      {"ftp://example.org", false},
      {"http://", false},               {"mailto:a@b.cz", false},            {"example.org", false},
  };
  std::vector<std::string> opened;
  auto old = DesktopOpenUrlHook();
  DesktopOpenUrlHook() = [&](const std::string& A) {
    opened.push_back(A);
    return true;
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(WebAddressAllowed(c.Address), c.Allowed) << c.Address;
    std::string why;
    EXPECT_EQ(OpenWebAddress(c.Address, why), c.Allowed) << c.Address;
    EXPECT_EQ(why.empty(), c.Allowed) << c.Address;
  }
  DesktopOpenUrlHook() = old;
  EXPECT_EQ(opened.size(), 3u);
}

TEST(DocShell, ProgramsScriptsAndDesktopEntriesAreRefusedUnknownTypesAsked) {
  const std::string dir = GetAppTempDir();
  struct TCase {
    const char* Name;
    std::string Data;
    TDocOpenVerdict Verdict;
  } cases[] = {
      {"strom.png", Png(4, 4), TDocOpenVerdict::Open},
      {"plan.txt", "Plán péče o stromy\n", TDocOpenVerdict::Open},
      {"zprava.pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", TDocOpenVerdict::Open},
      {"program.bin", std::string("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\x3E\0", 20), TDocOpenVerdict::Refuse},
      {"fotka.jpg", std::string("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\x3E\0", 20), TDocOpenVerdict::Refuse},
      {"poznamka.txt", "#!/bin/sh\nrm -rf ~\n", TDocOpenVerdict::Refuse},
      {"spust.sh", "echo ahoj\n", TDocOpenVerdict::Refuse},
      {"odkaz.desktop", "[Desktop Entry]\nType=Application\nExec=xterm\n", TDocOpenVerdict::Refuse},
      {"skript.py", "import os\n", TDocOpenVerdict::Refuse},
      {"setup.exe", "MZ\x90\0\x03\0\0\0", TDocOpenVerdict::Refuse},
      {"data.qqq", std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x00\xFF", 11), TDocOpenVerdict::Ask},
  };
  std::vector<std::string> opened;
  auto old = DesktopOpenFileHook();
  DesktopOpenFileHook() = [&](const std::string& F) {
    opened.push_back(F);
    return true;
  };
  for (const TCase& c : cases) {
    const std::string file = dir + c.Name;
    WriteFile(file, c.Data);
    EXPECT_EQ(DocumentOpenVerdict(file), c.Verdict) << c.Name << " " << DocumentMimeType(file);
    std::string why;
    int asked = 0;
    const bool ok = OpenDocumentFile(file, why, [&](const std::string&) {
      ++asked;
      return false;
    });
    EXPECT_EQ(ok, c.Verdict == TDocOpenVerdict::Open) << c.Name;
    EXPECT_EQ(asked, c.Verdict == TDocOpenVerdict::Ask ? 1 : 0) << c.Name;
  }
  // A file with the executable bit is a program to the desktop, whatever its content.
  const std::string exe = dir + "obrazek.png";
  WriteFile(exe, Png(2, 2));
  ::chmod(exe.c_str(), 0700);
  EXPECT_EQ(DocumentOpenVerdict(exe), TDocOpenVerdict::Refuse);
  // An unknown type the user agrees to opens.
  std::string why;
  EXPECT_TRUE(OpenDocumentFile(dir + "data.qqq", why, [](const std::string&) { return true; }));
  DesktopOpenFileHook() = old;
  ASSERT_EQ(opened.size(), 4u);
  EXPECT_EQ(opened.back(), dir + "data.qqq");
}

namespace {

class Preview : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    tablestest::TablesFixture::SetUp();
    SetSilentMode(true);
    TJivError err;
    Site = TDocumentSiteFile::Open("eng", "DATA", "Doc", "", true, err);
    ASSERT_TRUE(Site);
    Frame = new TFrmDocumentPreview(nullptr);
    Frame->NowProc = [this] { return Clock; };
    Frame->resize(420, 360);
    Frame->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    delete Frame;
    SetSilentMode(false);
    if (Site) Site->Close();
    Site = nullptr;
    tablestest::TablesFixture::TearDown();
  }
  TDocumentSiteRec Store(const std::string& Name, TDocumentType Type, const std::string& Data) {
    TDocumentSiteRec r;
    r.DocId = Site->UniqueDocId();
    r.SourceName = Name;
    r.DocType = Type;
    r.Caption = Name;
    r.AcquisitionDate = 46000.5;
    TStringStream s(Data);
    EXPECT_EQ(Site->WriteDoc(r, s), lrOK) << Site->LastErrorStr();
    EXPECT_TRUE(Site->ReadHead(r.DocId, r));
    return r;
  }
  // Hands the document over and lets the pending time pass.
  void Show(const TDocumentSiteRec& R, bool Force = false) {
    Frame->Execute("eng", Site->FullName(), R, Force);
    Clock += 301.0 / 86400000.0;
    Frame->tmrPreviewTimer();
    QApplication::processEvents();
  }
  QPoint Box() const { return QPoint(Frame->PaintBox()->width(), Frame->PaintBox()->height()); }

  Ref<TDocumentSiteFile> Site;
  TFrmDocumentPreview* Frame = nullptr;
  TDateTime Clock = 46100.0;
};

}  // namespace

TEST_F(Preview, APreviewStartsOnlyWhenThePendingTimeHasPassedAndTheSameDocumentIsNotLoadedTwice) {
  const TDocumentSiteRec a = Store("a.txt", dtTxt, "první");
  const TDocumentSiteRec b = Store("b.txt", dtTxt, "druhý");
  Frame->Execute("eng", Site->FullName(), a, false);
  Clock += 200.0 / 86400000.0;
  Frame->tmrPreviewTimer();
  EXPECT_EQ(Frame->Previewed().DocId, 0);  // still pending
  // Another choice within the 300 ms moves the start.
  Frame->Execute("eng", Site->FullName(), b, false);
  Clock += 200.0 / 86400000.0;
  Frame->tmrPreviewTimer();
  EXPECT_EQ(Frame->Previewed().DocId, 0);
  Clock += 101.0 / 86400000.0;
  Frame->tmrPreviewTimer();
  EXPECT_EQ(Frame->Previewed().DocId, b.DocId);
  EXPECT_EQ(Frame->Browser()->toPlainText().toStdString(), "druhý");
  EXPECT_EQ(Frame->Pages()->currentWidget(), Frame->WebPage());
  EXPECT_EQ(Frame->PreviewFileName(), GetAppTempDir() + "Prev_b.txt");
  // The shown document again: nothing pending; forced: loaded again.
  Frame->Execute("eng", Site->FullName(), b, false);
  EXPECT_EQ(Frame->PreviewTime(), 0);
  Frame->Execute("eng", Site->FullName(), b, true);
  EXPECT_NE(Frame->PreviewTime(), 0);
  Frame->Abort();
  EXPECT_EQ(Frame->Previewed().DocId, 0);
  EXPECT_EQ(Frame->Pages()->currentWidget(), Frame->NonePage());
}

TEST_F(Preview, ASmallPictureIsShownWholeAndCentredALargeOneFitted) {
  const TDocumentSiteRec small = Store("maly.png", dtPicture, Png(50, 40));
  Show(small);
  ASSERT_EQ(Frame->Pages()->currentWidget(), Frame->PicturePage());
  const QPoint box = Box();
  ASSERT_GT(box.x(), 100);
  EXPECT_DOUBLE_EQ(Frame->PictureZoom(), 1.0);
  EXPECT_EQ(Frame->PicturePos(), QPoint((box.x() - 50) / 2, (box.y() - 40) / 2));
  const TDocumentSiteRec large = Store("velky.png", dtPicture, Png(2000, 1000));
  Show(large);
  const double zoom = std::min(box.x() / 2000.0, box.y() / 1000.0);
  EXPECT_DOUBLE_EQ(Frame->PictureZoom(), zoom);
  const int w = static_cast<int>(std::nearbyint(2000 * zoom)), h = static_cast<int>(std::nearbyint(1000 * zoom));
  EXPECT_EQ(Frame->PicturePos(), QPoint(box.x() > 2000 * zoom ? (box.x() - w) / 2 : 0,
                                        box.y() > 1000 * zoom ? (box.y() - h) / 2 : 0));
  EXPECT_NE(Frame->PictureLabel()->text().indexOf("Png obrázek"), -1);
  EXPECT_NE(Frame->PictureLabel()->text().indexOf("2000 x 1000 px"), -1);
}

TEST_F(Preview, AClickZoomsByHalfAroundItABandFillsTheBoxTheRightButtonUndoesTheMiddleOnePans) {
  Show(Store("velky.png", dtPicture, Png(2000, 1000)));
  const QPoint box = Box();
  const double z0 = Frame->PictureZoom();
  const QPoint p0 = Frame->PicturePos();
  // Before any zoom-in the right and middle buttons start nothing.
  Frame->PictureMouseDown(Qt::RightButton, QPoint(10, 10));
  EXPECT_EQ(Frame->MovingMode(), mmNone);
  Frame->PictureMouseDown(Qt::MiddleButton, QPoint(10, 10));
  EXPECT_EQ(Frame->MovingMode(), mmNone);
  // A click (a band of 2 pixels is one) zooms by 1.5 around the clicked point.
  const QPoint c(box.x() / 3, box.y() / 2);
  Frame->PictureMouseDown(Qt::LeftButton, c);
  Frame->PictureMouseMove(c + QPoint(2, 2));
  Frame->PictureMouseUp(Qt::LeftButton, c + QPoint(2, 2));
  EXPECT_DOUBLE_EQ(Frame->PictureZoom(), z0 * 1.5);
  EXPECT_EQ(Frame->ZoomDepth(), 1u);
  const int x = ClampPicturePos(static_cast<int>(std::nearbyint(box.x() / 2.0 - (c.x() + 2 - p0.x()) * 1.5)), box.x(),
                                2000, z0 * 1.5);
  EXPECT_EQ(Frame->PicturePos().x(), x);
  // A band: the zoom grows by the smaller of the box's and the band's ratios.
  const double z1 = Frame->PictureZoom();
  Frame->PictureMouseDown(Qt::LeftButton, QPoint(20, 20));
  Frame->PictureMouseMove(QPoint(80, 50));
  EXPECT_EQ(Frame->ZoomBand(), QRect(QPoint(20, 20), QPoint(80, 50)).normalized());
  Frame->PictureMouseUp(Qt::LeftButton, QPoint(80, 50));
  EXPECT_DOUBLE_EQ(Frame->PictureZoom(), z1 * std::min(box.y() / 31.0, box.x() / 61.0));
  EXPECT_EQ(Frame->ZoomDepth(), 2u);
  // The middle button pans within the picture.
  const QPoint before = Frame->PicturePos();
  Frame->PictureMouseDown(Qt::MiddleButton, QPoint(100, 100));
  Frame->PictureMouseMove(QPoint(90, 95));
  Frame->PictureMouseUp(Qt::MiddleButton, QPoint(90, 95));
  EXPECT_EQ(Frame->PicturePos(), before + QPoint(-10, -5));
  // Each right click takes one zoom-in back.
  Frame->PictureMouseDown(Qt::RightButton, QPoint(5, 5));
  Frame->PictureMouseUp(Qt::RightButton, QPoint(5, 5));
  EXPECT_DOUBLE_EQ(Frame->PictureZoom(), z1);
  Frame->PictureMouseDown(Qt::RightButton, QPoint(5, 5));
  Frame->PictureMouseUp(Qt::RightButton, QPoint(5, 5));
  EXPECT_DOUBLE_EQ(Frame->PictureZoom(), z0);
  EXPECT_EQ(Frame->PicturePos(), p0);
  EXPECT_EQ(Frame->ZoomDepth(), 0u);
  // Leaving the box during a gesture applies nothing.
  Frame->PictureMouseDown(Qt::LeftButton, QPoint(20, 20));
  Frame->PictureMouseLeave();
  EXPECT_EQ(Frame->MovingMode(), mmNone);
  Frame->PictureMouseUp(Qt::LeftButton, QPoint(20, 20));
  EXPECT_DOUBLE_EQ(Frame->PictureZoom(), z0);
}

namespace {
class TCalibrationDouble : public IVideoCalibrationReader {
public:
  TCalibrationRecs ReadCalibrationRecs(const std::string& Data) override {
    Seen = Data;
    TCalibrationRecs r;
    r.Kind = 0;
    r.Recs = {{0.5, 0.25}, {12.0, 3.5}};
    return r;
  }
  std::string Seen;
};
}  // namespace

TEST_F(Preview, ACalibrationIsReadByTheInstalledReaderAndWrittenAsUtf16Text) {
  TCalibrationDouble reader;
  IVideoCalibrationReader* old = SetVideoCalibrationReader(&reader);
  const TDocumentSiteRec cal = Store("jizda.cal", dtCalibration, "stored bytes");
  Show(cal);
  SetVideoCalibrationReader(old);
  EXPECT_EQ(reader.Seen, "stored bytes");
  const std::string expected = "ve směru úseku\r\n0,500 m = 0,250 sec\r\n12,000 m = 3,500 sec\r\n";
  EXPECT_EQ(Bytes(GetAppTempDir() + "Prev_jizda.txt"), Utf8ToUtf16LE(expected));
  EXPECT_EQ(Frame->Browser()->toPlainText().toStdString(), "ve směru úseku\n0,500 m = 0,250 sec\n12,000 m = 3,500 sec\n");
}

TEST_F(Preview, AWebPageLoadsNothingFromOutsideAndAnAddressIsShownNotFetched) {
  Show(Store("strana.htm", dtHtml, "<html><body><p>Strom</p><img src=\"http://example.org/x.png\"></body></html>"));
  EXPECT_EQ(Frame->Pages()->currentWidget(), Frame->WebPage());
  EXPECT_NE(Frame->Browser()->toPlainText().indexOf("Strom"), -1);
  EXPECT_FALSE(Frame->Browser()->loadResource(QTextDocument::ImageResource, QUrl("http://example.org/x.png")).isValid());
  EXPECT_FALSE(Frame->Browser()->loadResource(QTextDocument::ImageResource, QUrl("https://example.org/y.png")).isValid());
  Show(Store("odkaz.url", dtUrl, MakeInternetShortcut("https://example.org/park")));
  EXPECT_NE(Frame->Browser()->toHtml().indexOf("https://example.org/park"), -1);
  Show(Store("prazdny.url", dtUrl, "[InternetShortcut]\r\n"));
  EXPECT_EQ(Frame->ErrorLabel()->text().toStdString(), "Nenalezena adresa URL");
  EXPECT_EQ(Frame->ShownKind(), 0);
}

TEST_F(Preview, ATypeWithoutAutomaticPreviewWaitsForAClickAndAMissingStoreIsNamed) {
  DocBrowserEnv().DocumentCfg = [] {
    TDocumentCfg c;
    c.AutoPreview[dtTxt] = false;
    return c;
  };
  const TDocumentSiteRec t = Store("plan.txt", dtTxt, "Plán");
  Show(t);
  EXPECT_EQ(Frame->ErrorLabel()->text().toStdString(), "Pro zobrazení náhledu klikněte zde");
  EXPECT_TRUE(Frame->PreviewFileName().empty());
  Frame->shtNoneClick();
  EXPECT_EQ(Frame->Browser()->toPlainText().toStdString(), "Plán");
  DocBrowserEnv().DocumentCfg = nullptr;
  Frame->Execute("eng", TJivFullName::Make("DATA", "NeniTu", ""), t, true);
  Clock += 301.0 / 86400000.0;
  Frame->tmrPreviewTimer();
  EXPECT_EQ(Frame->ErrorLabel()->text().toStdString().rfind("Chyba při otevření souboru NeniTu - ", 0), 0u);
  EXPECT_EQ(Frame->ShownKind(), 0);
}

// A film and a sound play in the frame and stop when the preview is given up.
TEST_F(Preview, AFilmAndASoundPlayAndStopWhenThePreviewIsGivenUp) {
  if (std::system("command -v ffmpeg > /dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string dir = GetAppTempDir();
  const std::string film = dir + "src_film.mp4", sound = dir + "src_sound.wav";
  ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i "
                         "sine=frequency=440 -t 3 -c:v libx264 -pix_fmt yuv420p -c:a aac '" + film + "'").c_str()), 0);
  ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440 -t 3 '" + sound + "'").c_str()), 0);
  DocBrowserEnv().DocumentCfg = [] {
    TDocumentCfg c;
    c.AutoPreview[dtVideo] = c.AutoPreview[dtAudio] = true;
    c.VideoAutoStart = true;
    return c;
  };
  struct TCase { const char* Name; TDocumentType Type; std::string Source; } cases[] = {
      {"jizda.mp4", dtVideo, film}, {"zvuk.wav", dtAudio, sound}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Show(Store(c.Name, c.Type, Bytes(c.Source)));
    ASSERT_EQ(Frame->Pages()->currentWidget(), Frame->MediaPage());
    ASSERT_NE(Frame->Player(), nullptr);
    // A sound's clock is its audio output's: on a machine without an output device (CI's) its
    // position may stand still however long it plays, so there its playing is what is required.
    const bool clocked = c.Type == dtVideo || !QMediaDevices::audioOutputs().isEmpty();
    const auto started = [&] {
      return clocked ? Frame->Player()->position() >= 300
                     : Frame->Player()->playbackState() == QMediaPlayer::PlayingState;
    };
    QElapsedTimer t;
    t.start();
    while (!started() && t.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(started()) << "position " << Frame->Player()->position() << " ms, state "
                           << static_cast<int>(Frame->Player()->playbackState());
    EXPECT_EQ(Frame->Player()->error(), QMediaPlayer::NoError) << Frame->Player()->errorString().toStdString();
    Frame->Abort();
    EXPECT_EQ(Frame->Player()->playbackState(), QMediaPlayer::StoppedState);
    EXPECT_EQ(Frame->Pages()->currentWidget(), Frame->NonePage());
  }
  DocBrowserEnv().DocumentCfg = nullptr;
}
