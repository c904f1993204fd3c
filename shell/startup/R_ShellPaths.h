#pragma once
// Where the program's files lie: the connection and log files beside the executable, or in the
// user's configuration and state folders when the executable's folder is not writable; the
// local data folder of the embedded server ($XDG_DATA_HOME/korvi, mode 0700).

#include <cstdint>
#include <string>

namespace korvi {

// The running executable's full name (/proc/self/exe).
std::string ExeFileName();
// The executable's folder and its name without extension.
std::string ExeDir(const std::string& Exe);
std::string ExeStem(const std::string& Exe);
// Whether the process may create files in the folder.
bool FolderWritable(const std::string& Folder);

// "<folder>/<stem>.asc": beside the executable when a file is there or the folder is
// writable, else in the user's configuration folder.
std::string ConnectionFileName(const std::string& Exe);
// "<folder>/<stem>.log": beside the executable when writable, else in the user's state folder.
std::string DefaultLogFileName(const std::string& Exe);

// The local data folder: KORVI_DATA_HOME, else $XDG_DATA_HOME/korvi, else ~/.local/share/korvi.
std::string LocalDataHome();
// Makes the folder with mode 0700 when it is missing (true in Created); refuses (raises) a
// folder that is a link, not a folder or owned by another user.
void EnsurePrivateFolder(const std::string& Folder, bool& Created);

// The connection file's values.
struct TConnectionCfg {
  std::string Address;
  std::int32_t Port = 8403;
  std::string LogFileName;
  std::string ShareDllPath = "../ShareDll/";
  // The trust of a server reached over TCP: the SHA-256 fingerprint of its certificate
  // ("Fingerprint=") or a file of the authorities that signed it ("CAFile="); one of them is
  // required there. The engine account of the server ("EngineUser=", by default "$bpu21$") and
  // the file that holds its password ("EnginePasswordFile=", the user's alone): never the
  // password itself in a file that lies beside the program. Written only when set.
  std::string Fingerprint;
  std::string CAFile;
  std::string EngineUser;
  std::string EnginePasswordFile;
};
constexpr std::int32_t DefaultAppPort = 8403;
constexpr std::int32_t ServicePort = 8404;
extern const char* const DllAddress;  // "<dll>"
bool IsDllAddress(const std::string& Address);

// Reads the section "Connection" of the file into Cfg (missing keys keep Cfg's values, the
// port defaults to 8403); false when the file does not exist. Raises on an unreadable file;
// the values read before stay.
bool ReadConnectionFile(const std::string& FileName, TConnectionCfg& Cfg);
// Writes the four keys and the trust keys that are set (raises on a file-system error).
void WriteConnectionFile(const std::string& FileName, const TConnectionCfg& Cfg);
// The connection file's text of the values (the stored form).
std::string ConnectionFileText(const TConnectionCfg& Cfg);
// Reads the stored form from text; false when it is no connection file.
bool ParseConnectionText(const std::string& Text, TConnectionCfg& Cfg);
// Whether the log-in must ask for the connection: no address, or the service port of a server
// that is not the in-process one.
bool ConnectionNeedsDialog(const TConnectionCfg& Cfg);
// The folders of the other applications' sharing libraries of this run ("share-dll-path" of the
// connection file, taken at log-in; the default until then).
std::string& ActiveShareDllPath();
// Whether the address names a server's Unix-domain socket ("unix:<path>").
bool IsLocalSocketAddress(const std::string& Address);
// The password of the engine account from the file the connection file names (relative to the
// connection file's folder): its first line. Raises with a Czech reason for a file that others
// may read, that is a link or that cannot be read.
std::string ReadEnginePasswordFile(const std::string& ConnectionFile, const std::string& PasswordFile);

// This computer's name as the system gives it, whole (empty when the system gives none).
std::string ThisComputerName();
// The first IPv4 address, as text, that the host name resolves to; empty when it does not.
std::string ComputerIpv4(const std::string& HostName);

// Removes a folder with its content, never following links (a link is removed, not its target).
void RemoveTreeNoFollow(const std::string& Folder);

// Removes the temporary folders in Root that are named by the number of a process no longer
// running (the folders of copies of the program that ended without logging out); the folders of
// running processes and every other entry stay.
void RemoveTempDirsOfEndedPrograms(const std::string& Root);

}  // namespace korvi
