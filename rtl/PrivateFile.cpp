#include "rtl/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace korvi {

TPrivateFileRead ReadPrivateFile(const std::string& FileName, std::size_t MaxSize, std::string& Text) {
  Text.clear();
  // O_NONBLOCK: a pipe in the file's place must not hold the caller; the check refuses it.
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? TPrivateFileRead::Missing : TPrivateFileRead::CannotOpen;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 077) != 0 || st.st_uid != ::geteuid()) {
    ::close(fd);
    return TPrivateFileRead::NotPrivate;
  }
  TPrivateFileRead result = TPrivateFileRead::Ok;
  char buf[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) result = TPrivateFileRead::CannotRead;
    if (got <= 0) break;
    Text.append(buf, static_cast<std::size_t>(got));
    if (Text.size() > MaxSize) {
      result = TPrivateFileRead::TooLarge;
      break;
    }
  }
  ::close(fd);
  // What may be a secret leaves no copy on the stack.
  std::fill(std::begin(buf), std::end(buf), '\0');
  if (result != TPrivateFileRead::Ok) Text.clear();
  return result;
}

}  // namespace korvi
