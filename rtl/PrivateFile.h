#pragma once
// Files that hold settings or secrets only their owner may see (a server's settings, the
// application record, an engine account's password): read through one descriptor, so that a file
// put in the name's place between a check and the reading is never what is read.

#include <cstddef>
#include <string>

namespace korvi {

enum class TPrivateFileRead { Ok, Missing, CannotOpen, NotPrivate, TooLarge, CannotRead };

// Reads the regular file (never through a link, never a pipe in its place) when it is the
// process's user's and closed to everyone else (mode 0600 or stricter), up to MaxSize bytes.
// After Missing and CannotOpen errno is the opening's.
TPrivateFileRead ReadPrivateFile(const std::string& FileName, std::size_t MaxSize, std::string& Text);

}  // namespace korvi
