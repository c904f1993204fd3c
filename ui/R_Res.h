#pragma once
// Resources of the user interface (pictures, animations, cursors, font tables) and a few process
// helpers. Resources are searched, by name and type, in three places in this order:
//   1. an optional resource file named like the executable ("<exe>.rcc" beside it),
//   2. the communication library's resource file ("QeldComm3.rcc" beside the executable),
//   3. the resources compiled into the program.
// Missing resource files are no error: the search goes on to the next place. A resource is the
// Qt resource "<root>/<Type>/<Name>".

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "rtl/Exceptions.h"
#include "rtl/Interfaces.h"
#include "rtl/Stream.h"

class QImage;

namespace korvi {

class IStream;

// Resource types.
inline constexpr const char* RT_RCDATA = "RCDATA";
inline constexpr const char* RT_BITMAP = "BITMAP";

enum class TResourceModule { rmNone, rmExeLibrary, rmCommLibrary, rmExecutable };

// The communication library's name.
inline constexpr const char* CommLibraryName = "QeldComm3.dll";

// Loads the two resource files (when present) at start; FreeResourceLibraries releases them.
// LoadResourceLibraries takes the folder and base names of the files, for tests and tools; the
// program passes nothing and the executable's folder and name are used.
void LoadResourceLibraries(const std::string& ExeLibraryFile = {}, const std::string& CommLibraryFile = {});
void FreeResourceLibraries();
// Whether the resource file of that module is loaded (the executable's own is always there).
bool ResourceModuleLoaded(TResourceModule Module);

// The module holding the resource, with the resource's Qt path in ResInfo; rmNone when missing.
TResourceModule FindResourceModule(const std::string& Name, const std::string& Type, std::string& ResInfo);
// The bytes of a resource; false when it is missing.
bool LoadResourceBytes(const std::string& Name, const std::string& Type, std::string& Bytes);
// Empties Stream, copies the RCDATA resource into it and rewinds it; true when it is not empty.
bool LoadResourceStream(const std::string& Name, TStream& Stream);
bool LoadResourceStream(const std::string& Name, const Ref<IStream>& Stream);
// A BITMAP resource, else an RCDATA resource decoded as a picture; false when none.
bool LoadResourceBitmap(const std::string& ResName, QImage& Bitmap);
// The RCDATA resource Name as a cursor (a .cur file with its hot spot, or a picture with the hot
// spot in its centre) stored in the cursor table at the first free id from 100; 0 when missing.
// Raises EOutOfResources "Nelze zavést kursor" when the table is full.
int LoadCursorFile(const std::string& Name);

// The system's temporary folder with a trailing "/", empty on failure.
std::string GetTempDir();
// The full file name of the program; with its extension replaced by Ext.
std::string MainModuleName();
std::string MainModuleNameExt(const std::string& Ext);
// Major, minor, release and build of a file's version (the program's own from its application
// version); zeros for a file without version information.
struct TFileVersionNumbers {
  std::uint16_t Major = 0, Minor = 0, Release = 0, Build = 0;
};
TFileVersionNumbers GetFileVersionNumbers(const std::string& FileName);
// The logon name of the user (at most 255 characters).
std::string GetWindowsUserName();

// Process helpers. They see only the processes of the calling user; the instance helpers only
// processes of the same executable file.
using TProcessList = std::vector<std::pair<std::string, int>>;  // (executable name, process id)
// Every process of the user once, with its executable's file name; with ExeName only those whose
// name equals ExeName without its extension (ignoring case).
void ListProcesses(TProcessList& List, const std::string& ExeName = {});
std::vector<int> OtherInstanceIds();
bool TerminateOtherInstances();
// ExeName with an extension is compared with the whole name, without one with the name without
// its extension, ignoring case; the first match counts.
bool ProcessRunning(const std::string& ExeName);
int FindProcessByExeName(const std::string& ExeName);
void TerminateProcessByExeName(const std::string& ExeName);
// Ends a process of the user (SIGTERM, then SIGKILL when it has not ended within a second);
// false when it is not the user's or cannot be signalled.
bool TerminateProcessById(int ProcessId);

// Typed keys: posted to the focused widget as key events (virtual-key codes of the original
// platform; a missing code, -1, is completed from the other where the table knows it).
void SendKeyStroke(int VirtualKey, int ScanCode, bool Down);
// Starts a program through the Windows 8 start screen; there is no such screen here, so nothing
// is typed.
void TypeTextToStartMenu(const std::string& Text, int DelayMs);

}  // namespace korvi
