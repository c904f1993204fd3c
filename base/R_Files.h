#pragma once
// The running program's own files and file names: where the executable lies and what it is
// called, the application's private temporary folder, unique temporary files, shortening of
// long paths for display, a recursive file search with a callback, the splitting of names at
// their first underscore, and the safe replacement of a file's content.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "rtl/DateTime.h"

namespace korvi {

constexpr char PathDelim = '/';

// The file name of the running executable without its extension.
std::string GetAppName();
// The folder of the running executable with a trailing delimiter.
std::string GetAppPath();

// The folder of the application's temporary folders with a trailing delimiter: a folder named
// after the application inside a folder of the user's own ($XDG_RUNTIME_DIR, else the user's
// cache folder), created with mode 0700 and checked to belong to the user and to be closed to
// others. Raises EOSError ("Chyba při zakládání dočasného adresáře ...") when it cannot be made safe.
std::string GetAppTempRoot();

// The running program's private temporary folder with a trailing delimiter: the folder named by
// the process number inside GetAppTempRoot(), made and checked the same way; the log-out removes
// it, so each running copy of the program has its own. Raises EOSError as GetAppTempRoot().
std::string GetAppTempDir();

// Creates a new empty file named Prefix + four random digits + Extension (".tmp" when empty) in
// Folder, atomically (O_CREAT | O_EXCL, mode 0600), and returns its full name. Raises EOSError
// when the folder refuses the file, or when all 10 000 names of that form are taken.
std::string GetUniqueTempFileName(const std::string& Folder, const std::string& Prefix,
                                  const std::string& Extension);

// Creates a new empty folder named Prefix + six random characters in Folder, atomically and
// with mode 0700, and returns its full name with a trailing delimiter. Raises EOSError when the
// folder refuses it.
std::string GetUniqueTempFolder(const std::string& Folder, const std::string& Prefix);

// The folder part of FileName shortened for display to at most MaxLength characters by
// replacing leading folder levels with "..". "/" and "\" both count as delimiters, so stored
// Windows paths shorten too.
std::string MinimizePath(const std::string& FileName, int MaxLength);
std::string MinimizeFileName(const std::string& FileName, int MaxLength);

// Whether others than the owner may write the file or folder (group or others write bit); one
// that cannot be asked counts as writable. Code that loads a library from a folder refuses such.
bool WritableByOthers(const std::string& Path);

// Attributes of a found entry.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faDirectory = 0x10;
constexpr int faSymLink = 0x400;

struct TSearchRec {
  std::string Name;
  int Attr = 0;
  std::int64_t Size = 0;
  TDateTime Time = 0;  // last modification, local time
};

// Path: the folder of the entry (with a trailing delimiter) for a file; the sub-mask for a
// folder. Setting Abort stops the whole walk.
using TScanFilesCallback =
    std::function<void(const std::string& Path, const TSearchRec& Entry, bool& Abort)>;

// Walks the entries matching Mask (a path whose name part has the wildcards "*" and "?"; "*.*"
// matches every name, as on Windows). Files go to Callback; with Recurse, matching folders are
// searched with the same name part, and with CallForFolders, Callback first gets each such
// folder. Entries come in name order; symbolic links to folders are not descended into.
// Returns true when anything at all matched. Unreadable folders count as empty.
bool ScanFiles(const std::string& Mask, bool Recurse, const TScanFilesCallback& Callback,
               bool CallForFolders);

// The part of Name before its first "_" ("<Layer_2>" gives "<Layer>"); Name when it has none.
std::string ExcludeNameSuffix(const std::string& Name);
// The part of Name from its first "_" on; empty when it has none.
std::string ExtractNameSuffix(const std::string& Name);

// Replaces the content of FileName by Data so that a failure never leaves half a file: the data
// go to a new file in the same folder, which is flushed and then renamed over the old one. An
// existing file's permissions are kept; a symbolic link is followed. Raises EFCreateError or
// EWriteError naming the file.
void WriteFileAtomically(const std::string& FileName, std::string_view Data);

}  // namespace korvi
