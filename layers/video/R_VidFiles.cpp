#include "layers/video/R_VidFiles.h"

#include <algorithm>

namespace korvi {

namespace {

std::string Lower(std::string S) {
  std::transform(S.begin(), S.end(), S.begin(), [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return S;
}

// The parts of an absolute path; false for a relative one or one with an empty, "." or ".." part
// (a single trailing separator is allowed).
bool PathParts(const std::string& Path, std::vector<std::string>& Parts) {
  Parts.clear();
  if (Path.empty() || Path[0] != '/') return false;
  std::size_t at = 1;
  while (at < Path.size()) {
    const std::size_t end = std::min(Path.find('/', at), Path.size());
    const std::string part = Path.substr(at, end - at);
    if (part.empty() || part == "." || part == "..") return false;
    Parts.push_back(part);
    at = end + 1;
    if (end == Path.size() - 1) break;  // a trailing separator
  }
  return Path.find('\0') == std::string::npos;
}

}  // namespace

const std::vector<std::string>& VideoFileTypes() {
  static const std::vector<std::string> types{"avi", "mp4", "m4v", "mov", "mkv", "mpg",  "mpeg",
                                              "wmv", "asf", "webm", "ogv", "3gp", "flv", "ts"};
  return types;
}

std::string VideoFileType(const std::string& StoredName) {
  const std::size_t dot = StoredName.find_last_of('.');
  const std::size_t sep = StoredName.find_last_of("/\\");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep) || dot + 1 >= StoredName.size()) return {};
  const std::string ext = Lower(StoredName.substr(dot + 1));
  const std::vector<std::string>& types = VideoFileTypes();
  return std::find(types.begin(), types.end(), ext) != types.end() ? ext : std::string();
}

std::string VideoTempFileName(std::uint32_t Id, const std::string& StoredName) {
  const std::string type = VideoFileType(StoredName);
  return type.empty() ? std::string() : "video_" + std::to_string(Id) + "." + type;
}

bool FileLinkPathAllowed(const std::string& Path, const std::vector<std::string>& Folders) {
  std::vector<std::string> path, folder;
  if (!PathParts(Path, path)) return false;
  for (const std::string& f : Folders) {
    if (!PathParts(f, folder) || folder.size() >= path.size()) continue;
    if (std::equal(folder.begin(), folder.end(), path.begin())) return true;
  }
  return false;
}

}  // namespace korvi
