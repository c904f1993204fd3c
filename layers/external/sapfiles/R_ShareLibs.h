#pragma once
// The sharing libraries of other applications. An application that lets others show its
// graphic files provides a library named after it ("<application>Share.dll") through which the
// shared application files layer asks what only that application knows: whether a level may be
// offered, its attribute form of an object, its own choice of an object, its search lists and
// its names of objects.
//
// A library is one of two kinds, both known before anything runs: one built into the program and
// entered in the registry below under its file name, or a file the installation wrote down in its
// list of installed libraries ("share-dlls.lst" beside the program: lines "<file name> <SHA-256>")
// with the C interface of docs/sharing-libraries.md. Either "loads" from a search folder only
// when its file lies there; a file neither knows is never run, and an installed file runs only
// with the digest the list gives. The bare name (the empty folder) takes the built-in ones alone.
//
// An application name that could lead out of a search folder (a separator or "..") is refused,
// and so is a library file that it or its folder lets others than its owner write.
//
// The cache keeps one entry per application identifier (letter case ignored); a failure is
// remembered until the cache is cleared, a loaded library is released a minute after its last
// use unless a call into it is in progress.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "objects/T_MapObject.h"
#include "rtl/DateTime.h"
#include "rtl/Interfaces.h"

namespace korvi {


// The entry points of one sharing library; an unset entry is one the library does not export.
struct TShareLibrary {
  std::function<std::uint16_t()> ShareVersion;
  std::function<bool(const std::string& AppIdent, const std::string& Address, std::uint16_t Port,
                     const std::string& Caller, std::uint32_t User)>
      ShareInit;
  std::function<void()> ShareDone;
  std::function<void(std::string& Version)> ShareAppVersion;
  std::function<bool(const std::string& Table, const std::string& Password, std::uint16_t Level)> ShareAllowLevel;
  std::function<void(const std::string& Table, const std::string& Password, const TGrfIdt& Idt)> ShareDbShow;
  std::function<bool(const std::string& Table, const std::string& Password, std::uint16_t Level, TGrfIdt& Idt)>
      ShareDbSelect;
  std::function<bool(const std::string& Table, const std::string& Password, TGrfIdt& Idt)> ShareGrfSelect;
  std::function<void(std::string& List, const std::string& Table, const std::string& Password)> ShareAllowLocalize;
  std::function<void(Ref<IMapObject>& Found, const std::string& Table, const std::string& Password, int Index)>
      ShareLocalize;
  std::function<void(std::string& Name, const Ref<IMapObject>& Obj)> ShareObjectName;
};

using TShareLibraryFactory = std::function<std::shared_ptr<TShareLibrary>()>;

// The object a library file's search answered as its stored row (docs/sharing-libraries.md): a new
// object of the row's kind read from it. Throws std::runtime_error with a Czech reason when the row
// is shorter than its header, names no drawable kind or does not read as that kind.
Ref<IMapObject> ObjectOfSharedRow(const std::uint8_t* Row, std::size_t Size);

// The libraries built into the program, by file name (letter case ignored). Registering a name
// again replaces its factory; an empty factory removes the name.
void RegisterShareLibrary(const std::string& FileName, TShareLibraryFactory Factory);
bool ShareLibraryRegistered(const std::string& FileName);

// The interface version this program speaks: major in the high byte, minor in the low one.
constexpr std::uint16_t ShareInterfaceVersion = 0x0100;
std::string ShareVersionText(std::uint16_t Version);

// What the cache asks of the application server and the session; unset members give empty
// answers. The default wiring takes the tables' application-server client.
struct TShareServer {
  std::function<std::string(const std::string& AppIdent)> AppNameOf;
  std::function<std::string()> ServerAddress;
  std::function<std::uint16_t()> ServerPort;
  std::function<std::string()> AppName;
  std::function<std::uint32_t()> ActiveUser;
};
TShareServer DefaultShareServer();

// The folders the libraries are looked for in, ";"-separated ("share-dll-path" of the
// connection file, as the log-in took it); relative folders lie below the executable's folder.
std::string& ShareDllSearchPath();

// The list of installed library files and their digests: base/R_SharedObject.h.

struct TSharingCacheRec {
  std::string AppIdent;
  bool Result = false;
  std::shared_ptr<TShareLibrary> Handle;
  std::string ErrorMsg;
  TDateTime LastUse = 0;
  bool Lock = false;
};

class TSharingCache {
public:
  TSharingCache();
  ~TSharingCache();

  void SetServer(TShareServer Value) { FServer = std::move(Value); }
  // The clock of the idle release (the tests move it); unset, Now.
  void SetClock(std::function<TDateTime()> Value) { FClock = std::move(Value); }
  // Error boxes of the wrappers and of the release; unset, MessageError.
  void SetErrorSink(std::function<void(const std::string&)> Value) { FError = std::move(Value); }
  // The status line; unset, the GUI manager's when registered.
  void SetStatusSink(std::function<void(const std::string&)> Value) { FStatus = std::move(Value); }

  // The folders in search order: the path's folders, the executable's, the bare name ("").
  std::vector<std::string> SearchFolders() const;
  bool ExistsShareDll(const std::string& AppIdent, std::string& ErrorMsg);
  bool FindShareDll(const std::string& AppIdent, std::shared_ptr<TShareLibrary>& Handle, std::string& ErrorMsg);
  void LockShareDll(const std::string& AppIdent);
  void UnlockShareDll(const std::string& AppIdent);
  void ClearCache();
  void ReleaseIdleShareDlls();

  std::string AppVersion(const std::string& AppIdent);
  bool AllowLevel(const std::string& AppIdent, const std::string& GrfTableName, const std::string& Password,
                  std::uint16_t Level, bool& Allow, std::string& ErrorMsg);
  void DbShow(const std::string& AppIdent, const std::string& GrfTableName, const std::string& Password,
              const TGrfIdt& Idt);
  bool DbSelect(const std::string& AppIdent, const std::string& GrfTableName, const std::string& Password,
                std::uint16_t Level, TGrfIdt& Idt);
  bool GrfSelect(const std::string& AppIdent, const std::string& GrfTableName, const std::string& Password,
                 TGrfIdt& Idt);
  std::string AllowLocalize(const std::string& AppIdent, const std::string& GrfTableName, const std::string& Password);
  Ref<IMapObject> Localize(const std::string& AppIdent, const std::string& GrfTableName, const std::string& Password,
                           int Index);
  // The library's name of an object; every failure leaves Name as it was.
  void ObjectName(const std::string& AppIdent, std::string& Name, const Ref<IMapObject>& Obj);

  const std::vector<TSharingCacheRec>& Entries() const { return FCache; }

private:
  TDateTime NowTime() const;
  void Error(const std::string& Text) const;
  void Status(const std::string& Text) const;
  std::string AppNameOf(const std::string& AppIdent) const;
  // The library of the file name; Refused gets why a file found on the way may not be used.
  std::shared_ptr<TShareLibrary> LoadLibrary(const std::string& FileName, std::string& Refused) const;
  void Release(TSharingCacheRec& Rec, bool Idle);
  bool Found(const std::string& AppIdent, std::shared_ptr<TShareLibrary>& Lib);

  std::vector<TSharingCacheRec> FCache;
  TShareServer FServer;
  std::function<TDateTime()> FClock;
  std::function<void(const std::string&)> FError;
  std::function<void(const std::string&)> FStatus;
};

}  // namespace korvi
