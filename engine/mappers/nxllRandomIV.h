#pragma once

#include <cstddef>

namespace korvi {

// Fills the buffer with random bytes for initialisation vectors, which are stored beside the
// data they start: taken from a per-thread reserve of the operating system's random bytes, so
// that a commit of many blocks makes one system call for hundreds of them. Every byte is handed
// out once; a child of fork starts with an empty reserve. Not for keys or salts, which never
// wait in memory before they are used (those take nxGetRandomBytes).
void nxGetRandomIV(void* aBuffer, std::size_t aCount);

}  // namespace korvi
