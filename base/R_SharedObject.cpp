#include "base/R_SharedObject.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/R_Files.h"
#include "base/R_Log.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

std::string ListFile() {
  if (!InstalledSharedObjectsList().empty()) return InstalledSharedObjectsList();
  std::string app = GetAppPath();
  if (!app.empty() && app.back() != '/') app += '/';
  return app + "share-dlls.lst";
}

std::string FolderOf(const std::string& Path) {
  const std::size_t slash = Path.rfind('/');
  return slash == std::string::npos ? std::string(".") : Path.substr(0, slash + 1);
}

}  // namespace

std::string& InstalledSharedObjectsList() {
  static std::string file;
  return file;
}

bool InstalledSharedObjectDigest(const std::string& FileName, std::string& Digest) {
  Digest.clear();
  const std::string list = ListFile();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::path(list), ec)) return false;
  // The list says what may run; a list others could write says nothing.
  if (WritableByOthers(list) || WritableByOthers(std::filesystem::path(list).parent_path().string())) {
    WriteLog(mtErr, "Seznam knihoven sdílení " + list + " je zapisovatelný i jinými uživateli než vlastníkem, nepoužije se");
    return false;
  }
  std::ifstream in(list);
  for (std::string line; std::getline(in, line);) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string name, hex, rest;
    words >> name >> hex >> rest;
    if (!rest.empty() || hex.size() != 64 || !AnsiSameText(name, FileName)) continue;
    bool isHex = true;
    for (char& c : hex) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      isHex = isHex && std::isxdigit(static_cast<unsigned char>(c));
    }
    if (!isHex) continue;
    Digest = hex;
    return true;
  }
  return false;
}

std::string FdSha256(int Fd) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (!ctx) return std::string();
  std::string hex;
  if (EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1) {
    char buffer[65536];
    bool ok = true;
    for (;;) {
      const ssize_t n = ::read(Fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = ok && n == 0;
        break;
      }
      ok = EVP_DigestUpdate(ctx, buffer, static_cast<std::size_t>(n)) == 1;
      if (!ok) break;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (ok && EVP_DigestFinal_ex(ctx, digest, &n) == 1) {
      static const char* const digits = "0123456789abcdef";
      for (unsigned int i = 0; i < n; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
      }
    }
  }
  EVP_MD_CTX_free(ctx);
  return hex;
}

void* LoadVerifiedSharedObject(const std::string& Path, const std::string& Digest, std::string& Refused) {
  Refused.clear();
  const auto refuse = [&Refused](std::string Text) -> void* {
    Refused = std::move(Text);
    WriteLog(mtErr, Refused);
    return nullptr;
  };
  // A library that someone else may have put or changed there is not run.
  if (WritableByOthers(Path) || WritableByOthers(FolderOf(Path)))
    return refuse("Knihovna sdílení " + Path + " nebo její složka je zapisovatelná i jinými uživateli než vlastníkem, nezavádí se");
  // The file that was checked is the one loaded: read and loaded through the same open file, so a
  // file put in its place after the check is not run.
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || Digest.empty() || FdSha256(fd) != Digest) {
    if (fd >= 0) ::close(fd);
    return refuse("Knihovna sdílení " + Path + " se neshoduje se záznamem instalace, nezavádí se");
  }
  ::dlerror();
  void* raw = ::dlopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), RTLD_NOW | RTLD_LOCAL);
  ::close(fd);
  if (!raw) {
    const char* why = ::dlerror();
    return refuse("Knihovnu sdílení " + Path + " nelze zavést: " + (why ? why : "neznámá chyba"));
  }
  return raw;
}

}  // namespace korvi
