#include "server/ServerLayout.h"

#include <filesystem>

namespace korvi {

namespace {
namespace fs = std::filesystem;

std::string RealPlace(const std::string& aPath) {
  std::error_code ec;
  fs::path p = fs::absolute(aPath, ec);
  if (ec) p = aPath;
  fs::path c = fs::weakly_canonical(p, ec);
  std::string s = (ec ? p : c).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}
}  // namespace

std::string DefaultServerConfigFolder(const std::string& aDataFolder) {
  std::string d = aDataFolder;
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  return d + ".korvi-server";
}

bool PathLiesInFolder(const std::string& aPath, const std::string& aFolder) {
  const std::string p = RealPlace(aPath), f = RealPlace(aFolder);
  if (p == f) return true;
  if (f == "/") return true;
  return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/';
}

bool CheckFilesOutsideDataFolder(const std::string& aDataFolder,
                                 const std::vector<std::pair<std::string, std::string>>& aFiles,
                                 std::string& aError) {
  for (const auto& [what, path] : aFiles)
    if (!path.empty() && PathLiesInFolder(path, aDataFolder)) {
      aError = what + " " + path + " leží v datové složce " + aDataFolder +
               ", kam sahají klienti serveru; musí ležet mimo ni (výchozí místo je složka " +
               DefaultServerConfigFolder(aDataFolder) + ").";
      return false;
    }
  return true;
}

}  // namespace korvi
