#pragma once
// The one way the program runs code from a shared object that it did not build in (the sharing
// libraries of other applications): only a file that the installation wrote down with its SHA-256
// in the list "share-dlls.lst" beside the program, whose file and folder only their owner may
// write, and whose content, read through the same open file that is then loaded, has that digest.
// Where the file is looked for is the caller's business; a bare name is never handed to the loader.

#include <string>

namespace korvi {

// The installation's list; empty means "share-dlls.lst" in the program's folder (tests set a file).
std::string& InstalledSharedObjectsList();

// The digest (lower-case hex) the list gives for FileName, its name compared without regard to
// case; false when there is no list, the list or its folder may be written by others, or no line
// of "<file name> <64 hex digits>" names the file.
bool InstalledSharedObjectDigest(const std::string& FileName, std::string& Digest);

// The SHA-256 of what an open file holds from its position on, lower-case hex; empty on a read error.
std::string FdSha256(int Fd);

// Loads Path (RTLD_NOW, local symbols) when neither it nor its folder may be written by others and
// its content has Digest; otherwise, or when the loader refuses it, nullptr with a Czech text in
// Refused (also logged). The handle is dlclose'd by the caller.
void* LoadVerifiedSharedObject(const std::string& Path, const std::string& Digest, std::string& Refused);

}  // namespace korvi
