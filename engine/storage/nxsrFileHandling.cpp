#include "engine/storage/nxsrFileHandling.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace korvi {

void nxDeleteFile(const std::string& aFileName) {
  if (::unlink(aFileName.c_str()) != 0)
    throw nxCreateOSError<EnxFileManagementException>(DBIERR_NX_DELETEFAILED, "DeleteFile (\"" + aFileName + "\")",
                                                      errno);
}

void nxRenameFile(const std::string& aOldName, const std::string& aNewName) {
  // Moving onto an existing file is refused, as the engine's file layer always did.
  if (::access(aNewName.c_str(), F_OK) == 0)
    throw nxCreateOSError<EnxFileManagementException>(
        DBIERR_NX_RENAMEFAILED, "RenameFile (from \"" + aOldName + "\" to \"" + aNewName + "\")", EEXIST);
  if (std::rename(aOldName.c_str(), aNewName.c_str()) != 0)
    throw nxCreateOSError<EnxFileManagementException>(
        DBIERR_NX_RENAMEFAILED, "RenameFile (from \"" + aOldName + "\" to \"" + aNewName + "\")", errno);
}

namespace {

// 64 random bits for a file name: from the kernel, or from the standard library's device.
std::uint64_t RandomNameBits() {
  std::uint64_t v = 0;
  if (::getrandom(&v, sizeof(v), GRND_NONBLOCK) == static_cast<ssize_t>(sizeof(v))) return v;
  std::random_device rd;
  return (std::uint64_t(rd()) << 32) ^ rd();
}

}  // namespace

int nxCreateTemporaryFile(const std::string& aFolder, const std::string& aPrefix, const std::string& aWhat,
                          bool aUnnamed) {
  std::string folder = aFolder.empty() ? std::string(".") : aFolder;
  if (aUnnamed) {
    int fd = ::open(folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // File systems without unnamed files say so in one of these ways; anything else is an error
    // of the folder that the named way would meet too.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
      throw nxCreateOSError<EnxFileManagementException>(DBIERR_OSUNKNOWN, aWhat, errno);
  }
  // A name nobody can guess, made only when it is free; a bounded number of tries.
  int err = EEXIST;
  for (int attempt = 0; attempt < 64; ++attempt) {
    char hex[17];
    std::snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(RandomNameBits()));
    std::string name = nxJoinPath(folder, aPrefix + hex + ".tmp");
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::unlink(name.c_str());
      return fd;
    }
    err = errno;
    if (err != EEXIST) break;
  }
  throw nxCreateOSError<EnxFileManagementException>(DBIERR_OSUNKNOWN, aWhat, err);
}

std::string nxJoinPath(const std::string& aFolder, const std::string& aName) {
  if (aFolder.empty() || aFolder.back() == nxPathDelimiter) return aFolder + aName;
  return aFolder + nxPathDelimiter + aName;
}

std::string nxJoinExtension(const std::string& aBaseName, const std::string& aExtension) {
  return aBaseName + "." + aExtension;
}

}  // namespace korvi
