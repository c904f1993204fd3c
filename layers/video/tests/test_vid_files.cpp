// The names of films copied out of their rows and the folders file-link BLOBs may be read from.
#include <gtest/gtest.h>

#include "layers/video/R_VidFiles.h"

namespace korvi {
namespace {

TEST(VidFiles, CopiesAreNamedByTheRowAndAListedType) {
  const struct {
    std::uint32_t Id;
    const char* Stored;
    const char* Name;
  } cases[] = {
      {7, "P1234_20260101_1.avi", "video_7.avi"},
      {8, "Jízda.MP4", "video_8.mp4"},
      {9, "../../etc/passwd.avi", "video_9.avi"},  // the stored path is never used
      {10, "C:\\filmy\\a.wmv", "video_10.wmv"},
      {11, "skript.sh", ""},
      {12, "bez_pripony", ""},
      {13, "tecka.", ""},
      {14, "slozka.avi/soubor", ""},
      {15, "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(VideoTempFileName(c.Id, c.Stored), c.Name) << c.Stored;
}

TEST(VidFiles, FileLinksAreReadOnlyBelowListedFolders) {
  const std::vector<std::string> folders{"/srv/korvi/video", "/data/filmy/"};
  const struct {
    const char* Path;
    bool Allowed;
  } cases[] = {
      {"/srv/korvi/video/a.avi", true},
      {"/srv/korvi/video/2026/jaro/a.avi", true},
      {"/data/filmy/b.mp4", true},
      {"/srv/korvi/video", false},               // the folder itself
      {"/srv/korvi/videos/a.avi", false},        // a neighbour whose name starts alike
      {"/srv/korvi/video/../secret", false},
      {"/srv/korvi/video/./a.avi", false},
      {"/srv/korvi//video/a.avi", false},
      {"srv/korvi/video/a.avi", false},          // relative
      {"\\\\server\\share\\a.avi", false},       // no UNC paths here
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FileLinkPathAllowed(c.Path, folders), c.Allowed) << c.Path;
  EXPECT_FALSE(FileLinkPathAllowed("/srv/korvi/video/a.avi", {}));
}

}  // namespace
}  // namespace korvi
