#pragma once
// Names and small formats of documents that meet the file system: the base name a stored or
// pasted name may take inside a chosen folder, and web-address documents (internet shortcuts).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvi {

// The file name Name may take inside a folder the user chose: its last path element (after "/"
// or "\"), without control characters and characters Windows refuses, without leading dots and
// blanks and without "..". Empty when nothing is left: the caller then refuses the name.
std::string DocBaseName(std::string_view Name);

// The name under which a file (with its path) is stored as a document's SourceName, whose field
// holds 64 characters: its base name (DocBaseName), and one longer than that shortened to the
// first 56 characters of its base less the extension's length, "(", the hash of the whole
// argument (StrElfHash, path included, modulo 1 000 000) and ")" before the extension, so that
// the extension stays and long names of one file name in two folders stay apart.
std::string DocSourceName(std::string_view FileName);

// A name for saving FileName beside a file of that name: its base name (DocBaseName) with "(",
// a random number from 0 to 999 999 and ")" before the extension, the base cut to its first
// 56 characters less the extension's length. Empty when the name leaves no base name.
std::string RandomFileName(std::string_view FileName);

// The local files of a dropped or pasted list of files: "text/uri-list" (one address a line, lines
// ending in CR LF or LF, lines beginning with "#" comments) or a file manager's copied files (the
// same after a first line "copy" or "cut"). Each "file:" address of this machine (no host, or
// "localhost") is percent-decoded into its path; other schemes and hosts, paths that are not
// absolute, a malformed escape, a decoded NUL or line break, and a path whose last element leaves
// no base name are passed over, and so is a path listed already. At most MaxDroppedFiles paths of
// at most MaxDroppedFileName bytes each are taken: a forged list cannot make the loading run on.
constexpr std::size_t MaxDroppedFiles = 10000;
constexpr std::size_t MaxDroppedFileName = 4096;
std::vector<std::string> DroppedFileNames(std::string_view List);

// The content of a web-address document: "[InternetShortcut]\r\nURL=" and the address.
std::string MakeInternetShortcut(std::string_view Url);
// The address of such a content: the value of the first "URL=" line of the section
// "[InternetShortcut]" (lines end in CR LF or LF; names compare without regard to case; at most
// 2 083 characters, as browsers take). Empty when there is none.
std::string ReadInternetShortcut(std::string_view Content);

}  // namespace korvi
