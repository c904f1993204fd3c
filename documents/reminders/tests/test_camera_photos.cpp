// The photo road of the camera-photo toolbar, with a script for the camera program that writes a
// JPEG into the photo folder: the new photos are stored and linked to the object, older files and
// other types are not taken, a clashing name gets four digits, a photo attached already is left
// alone, and a program still running when the user returns is ended by its own process id only.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <chrono>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "documents/S_DocumentLink.h"
#include "documents/S_DocumentSite.h"
#include "documents/reminders/Tb_MgrDoc.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace cameratest {

namespace fs = std::filesystem;

class CameraPhotos : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    Dir = fs::temp_directory_path() / ("korvi_camera_" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir / "photos");
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(qRgb(30, 120, 40));
    ASSERT_TRUE(img.save(QString::fromStdString((Dir / "source.jpg").string()), "JPG"));
    Host.WorkFirstIdt = [this] { return Object; };
    Host.WorkTable = [] { return TJivFullName::Make("DATA", "Park", ""); };
    Host.Error = [this](const std::string& T) { Messages.push_back("E:" + T); };
    Host.Warning = [this](const std::string& T) { Messages.push_back("W:" + T); };
    Host.Notification = [this](const std::string& K, const std::string& T) { Messages.push_back("N:" + K + ":" + T); };
    Cfg.PhotosDir = (Dir / "photos").string();
    Cfg.PhotosDelay = 0;
    Cfg.PhotosDel = true;
  }
  void TearDown() override {
    fs::remove_all(Dir);
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  // The camera program: a script that runs Body (with $D the photo folder and $S the source JPEG).
  std::string Camera(const std::string& Name, const std::string& Body) {
    const fs::path p = Dir / Name;
    std::ofstream(p) << "#!/bin/sh\nD='" << (Dir / "photos").string() << "'\nS='" << (Dir / "source.jpg").string()
                     << "'\n" << Body << "\n";
    fs::permissions(p, fs::perms::owner_all);
    return p.string();
  }
  std::vector<TDocumentSiteRec> Stored() {
    TJivError err;
    Ref<TDocumentLinkFile> links = TDocumentLinkFile::Open("eng", "DATA", "Park_Doc", "", false, err);
    Ref<TDocumentSiteFile> store = TDocumentSiteFile::Open("eng", "DATA", "Park_Doc", "", false, err);
    std::vector<TDocumentSiteRec> out;
    if (!links || !store) return out;
    for (const TDocumentLinkRec& l : links->ReadLinks(Object)) {
      TDocumentSiteRec head;
      if (store->ReadHead(l.Doc.Id, head)) out.push_back(head);
    }
    return out;
  }
  std::vector<std::string> Files() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(Dir / "photos")) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path Dir;
  tMgrDocCfg Cfg;
  TPhotoRoadHost Host;
  TGrfIdt Object = TGrfIdt::Make(2, 126, 0, 7);
  std::vector<std::string> Messages;
};

TEST_F(CameraPhotos, TheNewPhotosOfTheFolderAreStoredAndLinkedToTheObject) {
  // Before the run: an older photo.
  fs::copy_file(Dir / "source.jpg", Dir / "photos" / "stary.jpg");
  const std::time_t old = std::time(nullptr) - 3600;
  struct timespec t[2] = {{old, 0}, {old, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (Dir / "photos" / "stary.jpg").c_str(), t, 0), 0);
  // Two photos of different content (one content is one document of the store).
  Cfg.PhotosExe = Camera("camera.sh", "sleep 1.2\ncp \"$S\" \"$D/strom.jpg\"\ncp \"$S\" \"$D/kmen.JPEG\"\n"
                                      "echo k >> \"$D/kmen.JPEG\"\necho raw > \"$D/surovy.raw\"\n");
  TPhotoRoad road(Cfg, Host);
  EXPECT_EQ(road.Run(), 2) << ::testing::PrintToString(Messages);
  std::vector<std::string> names;
  for (const TDocumentSiteRec& h : Stored()) {
    names.push_back(h.SourceName);
    EXPECT_EQ(h.DocType, dtPicture) << h.SourceName;
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"kmen.JPEG", "strom.jpg"}));
  // The stored photos are gone from the folder; the old one and the other type stay.
  EXPECT_EQ(Files(), (std::vector<std::string>{"stary.jpg", "surovy.raw"}));
  EXPECT_EQ(Messages, (std::vector<std::string>{"N:Tvorba\\Fotodokumentace:Počet připojených fotek: 2"}));

  // A second photo named strom.jpg: the store holds one in its root, so it gets four digits,
  // on disk as well (kept there: it is not deleted this time).
  Messages.clear();
  Cfg.PhotosDel = false;
  Cfg.PhotosExe = Camera("camera2.sh", "sleep 1.2\ncp \"$S\" \"$D/strom.jpg\"\necho x >> \"$D/strom.jpg\"\n");
  TPhotoRoad second(Cfg, Host);
  EXPECT_EQ(second.Run(), 1) << ::testing::PrintToString(Messages);
  const std::regex renamed("strom[1-9][0-9]{3}\\.jpg");
  int matched = 0;
  for (const TDocumentSiteRec& h : Stored()) matched += std::regex_match(h.SourceName, renamed) ? 1 : 0;
  EXPECT_EQ(matched, 1);
  const std::vector<std::string> files = Files();
  EXPECT_EQ(files.size(), 3u);
  EXPECT_EQ(std::count_if(files.begin(), files.end(), [&](const std::string& F) { return std::regex_match(F, renamed); }), 1)
      << ::testing::PrintToString(files);
}

// A photo attached already (same name, size and time) is neither stored again nor deleted.
TEST_F(CameraPhotos, APhotoAttachedAlreadyIsLeftAlone) {
  const std::string at = std::to_string(std::time(nullptr) + 7200);
  Cfg.PhotosExe = Camera("camera.sh", "sleep 1.2\ncp \"$S\" \"$D/lipa.jpg\"\ntouch -d @" + at + " \"$D/lipa.jpg\"\n");
  Cfg.PhotosDel = false;
  TPhotoRoad first(Cfg, Host);
  ASSERT_EQ(first.Run(), 1) << ::testing::PrintToString(Messages);
  Cfg.PhotosDel = true;
  TPhotoRoad again(Cfg, Host);
  EXPECT_EQ(again.Run(), 0);
  EXPECT_EQ(again.Fotos().size(), 1u) << "taken as a candidate, then found attached";
  EXPECT_EQ(Stored().size(), 1u);
  EXPECT_EQ(Files(), (std::vector<std::string>{"lipa.jpg"}));
}

// The user comes back while the program still runs: that child ends, by its process id; another
// process of the same program name stays.
TEST_F(CameraPhotos, TheProgramStillRunningWhenTheUserReturnsIsEndedByItsOwnProcessId) {
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  Cfg.PhotosExe = Camera("camera.sh", "sleep 1.2\ncp \"$S\" \"$D/dub.jpg\"\nexec sleep 60\n");
  TPhotoRoad road(Cfg, Host);
  // The user comes back no sooner than 3.5 s after leaving and once the photo is whole: on a
  // loaded machine the camera may take longer than that to make it.
  const fs::path photo = Dir / "photos" / "dub.jpg";
  const std::uintmax_t whole = fs::file_size(Dir / "source.jpg");
  bool returned = false;
  QElapsedTimer away;
  QTimer back;
  QObject::connect(&back, &QTimer::timeout, [&] {
    std::error_code ec;
    if (returned || away.elapsed() < 3500 || fs::file_size(photo, ec) != whole || ec) return;
    returned = true;
    back.stop();
    road.Activated();
  });
  away.start();
  back.start(50);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(road.Run(), 1) << ::testing::PrintToString(Messages);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  ASSERT_GT(road.ProgramPid(), 0);
  EXPECT_NE(::kill(static_cast<pid_t>(road.ProgramPid()), 0), 0) << "the program is gone";
  EXPECT_EQ(::kill(other, 0), 0) << "the other process stays";
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
}

TEST_F(CameraPhotos, TheRoadStopsWithItsMessageWhereSomethingIsMissing) {
  struct TCase {
    const char* What;
    std::function<void(tMgrDocCfg&, TGrfIdt&)> Change;
    std::string Expected;
  };
  const std::string camera = Camera("camera.sh", "exit 0");
  const TCase cases[] = {
      {"no program", [](tMgrDocCfg& C, TGrfIdt&) { C.PhotosExe.clear(); },
       "E:Není zadán program na pořizování fotodokumentace"},
      {"a missing program", [&](tMgrDocCfg& C, TGrfIdt&) { C.PhotosExe = (Dir / "nic.sh").string(); },
       "E:Program na pořizování fotodokumentace nebyl nalezen"},
      {"no folder", [](tMgrDocCfg& C, TGrfIdt&) { C.PhotosDir.clear(); },
       "E:Není zadáno umístění nově pořízené fotodokumentace"},
      {"a missing folder", [&](tMgrDocCfg& C, TGrfIdt&) { C.PhotosDir = (Dir / "nikde").string(); },
       "E:Zadané umístění pořízených fotografií není platné"},
      {"no object", [](tMgrDocCfg&, TGrfIdt& I) { I = TGrfIdt{}; }, "W:Objekt není vybrán !"},
  };
  for (const TCase& c : cases) {
    Messages.clear();
    tMgrDocCfg cfg = Cfg;
    cfg.PhotosExe = camera;
    TGrfIdt idt = Object;
    c.Change(cfg, idt);
    TPhotoRoadHost host = Host;
    host.WorkFirstIdt = [idt] { return idt; };
    TPhotoRoad road(cfg, host);
    EXPECT_EQ(road.Run(), -1) << c.What;
    EXPECT_EQ(Messages, (std::vector<std::string>{c.Expected})) << c.What;
    EXPECT_EQ(road.ProgramPid(), 0) << c.What << ": nothing started";
  }
  // The application refuses the command: its reason is the warning.
  Messages.clear();
  Cfg.PhotosExe = camera;
  TPhotoRoadHost host = Host;
  host.AcceptAction = [](std::string& Why) {
    Why = "Objekt je uzamčen";
    return false;
  };
  TPhotoRoad refused(Cfg, host);
  EXPECT_EQ(refused.Run(), -1);
  EXPECT_EQ(Messages, (std::vector<std::string>{"W:Objekt je uzamčen"}));
}

}  // namespace cameratest
}  // namespace korvi
