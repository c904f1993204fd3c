#include "base/R_Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "rtl/CodePage.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

std::string ExePath() {
  std::vector<char> buf(PATH_MAX + 1);
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

std::string OSErrorText(int code) { return std::strerror(code); }

// Random numbers for file names: seeded from the system's entropy and the clock at each call.
std::mt19937 NameRandom() {
  std::random_device rd;
  const auto ticks = static_cast<std::uint32_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  std::seed_seq seq{rd(), rd(), ticks, static_cast<std::uint32_t>(getpid())};
  return std::mt19937(seq);
}

std::string WithDelim(std::string folder) {
  if (!folder.empty() && folder.back() != PathDelim) folder += PathDelim;
  return folder;
}

[[noreturn]] void TempDirError(const std::string& folder, int code) {
  throw EOSError(Format("Chyba při zakládání dočasného adresáře %s: %s", folder, OSErrorText(code)),
                 code);
}

// Makes `path` a folder of this user closed to everybody else: creates it (mode 0700) when
// missing, refuses a symbolic link, a non-folder or another user's folder, and takes group and
// other rights away from a folder of ours.
void MakePrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) TempDirError(path, errno);
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) TempDirError(path, errno);
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) TempDirError(path, EPERM);
  if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) TempDirError(path, errno);
}

// Creates the missing levels of `path` (mode 0700 for the ones made here).
void MakeFolders(const std::string& path) {
  for (std::size_t p = 1; p <= path.size(); ++p) {
    if (p != path.size() && path[p] != PathDelim) continue;
    const std::string level = path.substr(0, p);
    if (mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) TempDirError(level, errno);
  }
}

bool IsPrivateFolder(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & 077) == 0;
}

std::string UserBaseFolder() {
  if (const char* rt = std::getenv("XDG_RUNTIME_DIR"); rt && rt[0] == '/' && IsPrivateFolder(rt))
    return rt;
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') {
    MakeFolders(cache);
    return cache;
  }
  std::string home;
  if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
    home = h;
  } else if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  }
  if (home.empty()) TempDirError("~/.cache", ENOENT);
  const std::string cache = home + "/.cache";
  MakeFolders(cache);
  return cache;
}

bool IsDelim(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::string GetAppName() {
  std::string name = ExePath();
  const std::size_t slash = name.rfind(PathDelim);
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

std::string GetAppPath() {
  const std::string exe = ExePath();
  const std::size_t slash = exe.rfind(PathDelim);
  return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

std::string GetAppTempRoot() {
  std::string app = GetAppName();
  if (app.empty()) app = "korvi";
  const std::string folder = UserBaseFolder() + PathDelim + app;
  MakePrivateFolder(folder);
  return folder + PathDelim;
}

std::string GetAppTempDir() {
  // One folder per running program: a second copy of the program (or a test process of the same
  // name) must not lose its files when this one logs out and removes its folder.
  const std::string folder = GetAppTempRoot() + std::to_string(getpid());
  MakePrivateFolder(folder);
  return folder + PathDelim;
}

std::string GetUniqueTempFolder(const std::string& Folder, const std::string& Prefix) {
  std::string name = WithDelim(Folder) + Prefix + "XXXXXX";
  if (!mkdtemp(name.data())) TempDirError(name, errno);
  return name + PathDelim;
}

std::string GetUniqueTempFileName(const std::string& Folder, const std::string& Prefix,
                                  const std::string& Extension) {
  const std::string folder = WithDelim(Folder);
  const std::string ext = Extension.empty() ? std::string(".tmp") : Extension;
  auto rnd = NameRandom();
  std::uniform_int_distribution<int> dist(0, 9999);
  auto tryName = [&](int number, std::string& name) {
    name = folder + Prefix + Format("%.4d", number) + ext;
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      return true;
    }
    if (errno != EEXIST)
      throw EOSError(Format("Dočasný soubor %s nelze vytvořit: %s", name, OSErrorText(errno)),
                     errno);
    return false;
  };
  std::string name;
  // Random draws first; when the folder is crowded, every remaining number once.
  for (int i = 0; i < 100; ++i)
    if (tryName(dist(rnd), name)) return name;
  const int start = dist(rnd);
  for (int i = 0; i < 10000; ++i)
    if (tryName((start + i) % 10000, name)) return name;
  throw EOSError(Format("Ve složce %s nejsou volná jména dočasných souborů %s####%s", folder,
                        Prefix, ext),
                 EEXIST);
}

std::string MinimizePath(const std::string& FileName, int MaxLength) {
  if (FileName.empty()) return {};
  std::size_t last = std::string::npos;
  for (std::size_t i = FileName.size(); i-- > 0;)
    if (IsDelim(FileName[i])) {
      last = i;
      break;
    }
  const std::string F = last == std::string::npos ? std::string() : FileName.substr(0, last + 1);
  auto len = [](const std::string& s) { return static_cast<long long>(Utf8Length(s)); };
  if (F.empty() || len(F) <= MaxLength) return F;
  const char delim = F.back();
  std::string root;
  std::string rest;
  if (IsDelim(F[0])) {
    root = F.substr(0, 1);
    rest = F.substr(1);
  } else {
    root = F.substr(0, std::min<std::size_t>(3, F.size()));
    rest = F.substr(root.size());
  }
  // Nothing but the root: there is no level to replace by "..".
  if (rest.empty()) return F;
  const std::string dots = std::string("..") + delim;
  do {
    std::size_t next = std::string::npos;
    for (std::size_t i = 0; i < rest.size(); ++i)
      if (IsDelim(rest[i])) {
        next = i;
        break;
      }
    rest = next == std::string::npos ? std::string() : rest.substr(next + 1);
  } while (!rest.empty() && len(root + dots + rest) > MaxLength);
  return root + dots + rest;
}

std::string MinimizeFileName(const std::string& FileName, int MaxLength) {
  if (FileName.empty()) return {};
  std::size_t last = std::string::npos;
  for (std::size_t i = FileName.size(); i-- > 0;)
    if (IsDelim(FileName[i])) {
      last = i;
      break;
    }
  // A bare name has no folder to shorten (and must not gain a root it does not have).
  if (last == std::string::npos) return FileName;
  const std::string name = FileName.substr(last + 1);
  std::string path =
      MinimizePath(FileName, MaxLength - static_cast<int>(Utf8Length(name)) - 1);
  if (path.empty() || !IsDelim(path.back()))
    path += FileName[last];
  return path + name;
}

// ---------------------------------------------------------------------------------------------
// File search

namespace {

TDateTime UnixToLocalDateTime(std::time_t t) {
  std::tm tm {};
  localtime_r(&t, &tm);
  TDateTime d;
  TDateTime tt;
  if (!TryEncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, d)) return 0;
  if (!TryEncodeTime(tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59), 0, tt)) return d;
  return d + tt;
}

bool Scan(const std::string& folder, const std::string& pattern, const std::string& namePart,
          bool recurse, const TScanFilesCallback& callback, bool callForFolders, bool& abort) {
  if (abort) return false;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return false;
  std::vector<std::string> names;
  while (const dirent* e = readdir(dir)) {
    if (fnmatch(pattern.c_str(), e->d_name, FNM_CASEFOLD) == 0) names.emplace_back(e->d_name);
  }
  closedir(dir);
  if (names.empty()) return false;
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    if (abort) break;
    if (name == "." || name == "..") continue;
    const std::string full = folder + name;
    struct stat lst {};
    if (lstat(full.c_str(), &lst) != 0) continue;
    struct stat st = lst;
    const bool link = S_ISLNK(lst.st_mode);
    if (link && stat(full.c_str(), &st) != 0) st = lst;  // a dangling link is a file
    TSearchRec rec;
    rec.Name = name;
    rec.Size = S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
    rec.Time = UnixToLocalDateTime(st.st_mtime);
    if (access(full.c_str(), W_OK) != 0) rec.Attr |= faReadOnly;
    if (name[0] == '.') rec.Attr |= faHidden;
    if (link) rec.Attr |= faSymLink;
    if (S_ISDIR(st.st_mode)) {
      rec.Attr |= faDirectory;
      if (!recurse) continue;
      const std::string subMask = full + PathDelim + namePart;
      if (callForFolders) callback(subMask, rec, abort);
      // A link to a folder could lead back up the tree: it is reported, not entered.
      if (!link && !abort)
        Scan(full + PathDelim, pattern, namePart, recurse, callback, callForFolders, abort);
    } else {
      callback(folder, rec, abort);
    }
  }
  return true;
}

}  // namespace

bool ScanFiles(const std::string& Mask, bool Recurse, const TScanFilesCallback& Callback,
               bool CallForFolders) {
  const std::size_t slash = Mask.rfind(PathDelim);
  const std::string folder = slash == std::string::npos ? std::string() : Mask.substr(0, slash + 1);
  const std::string namePart = slash == std::string::npos ? Mask : Mask.substr(slash + 1);
  // "*.*" is the Windows mask for every name, dotted or not.
  const std::string pattern = namePart == "*.*" ? std::string("*") : namePart;
  bool abort = false;
  return Scan(folder, pattern, namePart, Recurse, Callback, CallForFolders, abort);
}

std::string ExcludeNameSuffix(const std::string& Name) {
  const std::size_t p = Name.find('_');
  if (p == std::string::npos) return Name;
  std::string result = Name.substr(0, p);
  if (Name.size() >= 2 && Name.front() == '<' && Name.back() == '>') result += '>';
  return result;
}

std::string ExtractNameSuffix(const std::string& Name) {
  const std::size_t p = Name.find('_');
  return p == std::string::npos ? std::string() : Name.substr(p);
}

// ---------------------------------------------------------------------------------------------
// Safe replacement of a file

void WriteFileAtomically(const std::string& FileName, std::string_view Data) {
  std::string target = FileName;
  struct stat st {};
  if (lstat(FileName.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(FileName.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  const bool existed = stat(target.c_str(), &st) == 0;
  const std::size_t slash = target.rfind(PathDelim);
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

  auto rnd = NameRandom();
  std::string temp;
  int fd = -1;
  for (int i = 0; i < 100 && fd < 0; ++i) {
    temp = folder + "." + base + Format(".%.8x", static_cast<unsigned>(rnd()));
    // 0666 lets the umask decide, as for any new file of the user.
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int code = errno;
    throw EFCreateError(Format("Soubor %s nelze vytvořit: %s", FileName, OSErrorText(code)));
  }
  auto fail = [&](int code) {
    close(fd);
    unlink(temp.c_str());
    throw EWriteError(Format("Do souboru %s nelze zapsat: %s", FileName, OSErrorText(code)));
  };
  const char* p = Data.data();
  std::size_t left = Data.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (existed && fchmod(fd, st.st_mode & 07777) != 0) fail(errno);
  if (fsync(fd) != 0) fail(errno);
  if (close(fd) != 0) {
    const int code = errno;
    unlink(temp.c_str());
    throw EWriteError(Format("Do souboru %s nelze zapsat: %s", FileName, OSErrorText(code)));
  }
  if (rename(temp.c_str(), target.c_str()) != 0) {
    const int code = errno;
    unlink(temp.c_str());
    throw EWriteError(Format("Do souboru %s nelze zapsat: %s", FileName, OSErrorText(code)));
  }
  // Make the rename itself durable.
  const int dfd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
}

bool WritableByOthers(const std::string& Path) {
  struct stat st {};
  return ::stat(Path.c_str(), &st) != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace korvi
