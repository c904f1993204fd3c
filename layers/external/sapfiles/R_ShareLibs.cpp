#include "layers/external/sapfiles/R_ShareLibs.h"
#include "layers/external/sapfiles/R_ShareTexts.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <exception>
#include <stdexcept>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "base/R_Files.h"
#include "base/R_SharedObject.h"
#include "base/R_Log.h"
#include "appserver/client/M_Asc.h"
#include "mapview/I_MapViewMgrs.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_MapObject.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "shell/startup/MapInterface.h"
#include "shell/startup/R_ShellPaths.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

std::map<std::string, TShareLibraryFactory>& Registry() {
  static std::map<std::string, TShareLibraryFactory> registry;
  return registry;
}

const std::string LibSuffix = "Share.dll";

std::string WithSlash(std::string Folder) {
  for (char& c : Folder)
    if (c == '\\') c = '/';
  if (!Folder.empty() && Folder.back() != '/') Folder += '/';
  return Folder;
}

std::string ExText(const std::exception& e) { return e.what(); }

// ---- libraries installed as files ---------------------------------------------------------------

std::u16string Wide(const std::string& Text) { return Utf8ToUtf16(Text); }

// A text the library wrote into the caller's buffer: read up to its NUL, never past the buffer.
std::string FromBuffer(const std::vector<char16_t>& Buffer) { return ShareTextFromBuffer(Buffer.data(), Buffer.size()); }

constexpr int ShareTextSize = 4096;
// The buffer a search's row is first asked into, and the largest row taken at a second asking.
constexpr std::size_t ShareRowSize = 64 * 1024;
constexpr std::int32_t ShareRowLimit = 64 * 1024 * 1024;

// The entry points of a library file (the C interface of docs/sharing-libraries.md) bound to the
// members of a library record; each member keeps the loaded file, so the file stays loaded while
// anything can still call into it.
std::shared_ptr<TShareLibrary> BindLibraryFile(void* Raw) {
  std::shared_ptr<void> handle(Raw, [](void* h) { ::dlclose(h); });
  const auto sym = [&](const char* Name) { return ::dlsym(handle.get(), Name); };
  auto lib = std::make_shared<TShareLibrary>();
  using FVersion = std::uint16_t (*)();
  using FInit = std::int32_t (*)(const char16_t*, const char16_t*, std::uint16_t, const char16_t*, std::uint32_t);
  using FDone = void (*)();
  using FText = void (*)(char16_t*, std::int32_t);
  using FAllow = std::int32_t (*)(const char16_t*, const char16_t*, std::uint16_t);
  using FShow = void (*)(const char16_t*, const char16_t*, const std::uint8_t*);
  using FDbSelect = std::int32_t (*)(const char16_t*, const char16_t*, std::uint16_t, std::uint8_t*);
  using FGrfSelect = std::int32_t (*)(const char16_t*, const char16_t*, std::uint8_t*);
  using FLocalizeList = void (*)(char16_t*, std::int32_t, const char16_t*, const char16_t*);
  using FName = void (*)(char16_t*, std::int32_t, const std::uint8_t*);
  using FLocalize = std::int32_t (*)(std::uint8_t*, std::int32_t, const char16_t*, const char16_t*, std::int32_t);
  if (auto f = reinterpret_cast<FVersion>(sym("ShareVersion")))
    lib->ShareVersion = [f, handle] { return f(); };
  if (auto f = reinterpret_cast<FInit>(sym("ShareInit")))
    lib->ShareInit = [f, handle](const std::string& App, const std::string& Address, std::uint16_t Port,
                                 const std::string& Caller, std::uint32_t User) {
      return f(Wide(App).c_str(), Wide(Address).c_str(), Port, Wide(Caller).c_str(), User) != 0;
    };
  if (auto f = reinterpret_cast<FDone>(sym("ShareDone"))) lib->ShareDone = [f, handle] { f(); };
  if (auto f = reinterpret_cast<FText>(sym("ShareAppVersion")))
    lib->ShareAppVersion = [f, handle](std::string& Version) {
      std::vector<char16_t> buffer(ShareTextSize, 0);
      f(buffer.data(), ShareTextSize);
      Version = FromBuffer(buffer);
    };
  if (auto f = reinterpret_cast<FAllow>(sym("ShareAllowLevel")))
    lib->ShareAllowLevel = [f, handle](const std::string& Table, const std::string& Password, std::uint16_t Level) {
      return f(Wide(Table).c_str(), Wide(Password).c_str(), Level) != 0;
    };
  if (auto f = reinterpret_cast<FShow>(sym("ShareDbShow")))
    lib->ShareDbShow = [f, handle](const std::string& Table, const std::string& Password, const TGrfIdt& Idt) {
      std::uint8_t idt[TGrfIdt::StoredSize];
      Idt.WriteTo(idt);
      f(Wide(Table).c_str(), Wide(Password).c_str(), idt);
    };
  if (auto f = reinterpret_cast<FDbSelect>(sym("ShareDbSelect")))
    lib->ShareDbSelect = [f, handle](const std::string& Table, const std::string& Password, std::uint16_t Level,
                                     TGrfIdt& Idt) {
      std::uint8_t idt[TGrfIdt::StoredSize];
      Idt.WriteTo(idt);
      const bool chosen = f(Wide(Table).c_str(), Wide(Password).c_str(), Level, idt) != 0;
      if (chosen) Idt = TGrfIdt::ReadFrom(idt);
      return chosen;
    };
  if (auto f = reinterpret_cast<FGrfSelect>(sym("ShareGrfSelect")))
    lib->ShareGrfSelect = [f, handle](const std::string& Table, const std::string& Password, TGrfIdt& Idt) {
      std::uint8_t idt[TGrfIdt::StoredSize];
      Idt.WriteTo(idt);
      const bool chosen = f(Wide(Table).c_str(), Wide(Password).c_str(), idt) != 0;
      if (chosen) Idt = TGrfIdt::ReadFrom(idt);
      return chosen;
    };
  if (auto f = reinterpret_cast<FLocalizeList>(sym("ShareAllowLocalize")))
    lib->ShareAllowLocalize = [f, handle](std::string& List, const std::string& Table, const std::string& Password) {
      std::vector<char16_t> buffer(ShareTextSize, 0);
      f(buffer.data(), ShareTextSize, Wide(Table).c_str(), Wide(Password).c_str());
      List = FromBuffer(buffer);
    };
  if (auto f = reinterpret_cast<FName>(sym("ShareObjectName")))
    lib->ShareObjectName = [f, handle](std::string& Name, const Ref<IMapObject>& Obj) {
      std::vector<char16_t> buffer(ShareTextSize, 0);
      const std::u16string ours = Wide(Name);
      std::copy_n(ours.begin(), std::min<std::size_t>(ours.size(), ShareTextSize - 1), buffer.begin());
      std::uint8_t idt[TGrfIdt::StoredSize];
      (Obj ? Obj->Idt() : TGrfIdt{}).WriteTo(idt);
      f(buffer.data(), ShareTextSize, idt);
      Name = FromBuffer(buffer);
    };
  if (auto f = reinterpret_cast<FLocalize>(sym("ShareLocalize")))
    lib->ShareLocalize = [f, handle](Ref<IMapObject>& Found, const std::string& Table, const std::string& Password,
                                     int Index) {
      Found = nullptr;
      const std::u16string table = Wide(Table), password = Wide(Password);
      std::vector<std::uint8_t> row(ShareRowSize);
      std::int32_t n = f(row.data(), static_cast<std::int32_t>(row.size()), table.c_str(), password.c_str(), Index);
      // A row larger than the buffer: the library said how large, and answers again into that much.
      if (n > static_cast<std::int32_t>(row.size()) && n <= ShareRowLimit) {
        row.assign(static_cast<std::size_t>(n), 0);
        n = f(row.data(), static_cast<std::int32_t>(row.size()), table.c_str(), password.c_str(), Index);
      }
      if (n == 0) return;
      if (n < 0 || n > static_cast<std::int32_t>(row.size()))
        throw std::runtime_error("knihovna vrátila záznam objektu neplatné délky " + std::to_string(n));
      Found = ObjectOfSharedRow(row.data(), static_cast<std::size_t>(n));
    };
  return lib;
}

// A name that stays inside the folder it is looked for in.
bool SafeAppName(const std::string& Name) {
  return Name.find_first_of("/\\") == std::string::npos && Name.find("..") == std::string::npos;
}

std::string UnsafeNameText(const std::string& Name) { return "Neplatné jméno aplikace pro knihovnu sdílení: " + Name; }

}  // namespace

void RegisterShareLibrary(const std::string& FileName, TShareLibraryFactory Factory) {
  const std::string key = AnsiUpperCase(FileName);
  if (Factory)
    Registry()[key] = std::move(Factory);
  else
    Registry().erase(key);
}

bool ShareLibraryRegistered(const std::string& FileName) { return Registry().count(AnsiUpperCase(FileName)) != 0; }

std::string ShareVersionText(std::uint16_t Version) {
  return std::to_string(Version >> 8) + "." + std::to_string(Version & 0xFF);
}

TShareServer DefaultShareServer() {
  TShareServer s;
  s.AppNameOf = [](const std::string& Ident) {
    TAsc* asc = MapAsc();
    return asc ? asc->AppNameOf(Ident) : std::string();
  };
  s.ServerAddress = [] {
    TAsc* asc = MapAsc();
    return asc ? asc->ServerAddress() : std::string();
  };
  s.ServerPort = []() -> std::uint16_t {
    TAsc* asc = MapAsc();
    return asc ? asc->ServerPort() : 0;
  };
  s.AppName = [] {
    TAsc* asc = MapAsc();
    return asc ? asc->AppName() : std::string();
  };
  s.ActiveUser = []() -> std::uint32_t {
    Ref<TMapInterface> reg = MapRegistry();
    Ref<ISysAdminMgr> admin = reg ? reg->SysAdmin() : nullptr;
    return admin ? admin->ActiveUser() : 0;
  };
  return s;
}

std::string& ShareDllSearchPath() { return ActiveShareDllPath(); }

TSharingCache::TSharingCache() : FServer(DefaultShareServer()) {}
TSharingCache::~TSharingCache() = default;

TDateTime TSharingCache::NowTime() const { return FClock ? FClock() : Now(); }

void TSharingCache::Error(const std::string& Text) const {
  if (FError)
    FError(Text);
  else
    MessageError(Text);
}

void TSharingCache::Status(const std::string& Text) const {
  if (FStatus) {
    FStatus(Text);
  } else if (Ref<IViewGUI> gui = ViewGUIMgr()) {
    gui->StatusMessage(Text);
  }
}

std::string TSharingCache::AppNameOf(const std::string& AppIdent) const {
  return FServer.AppNameOf ? FServer.AppNameOf(AppIdent) : std::string();
}

std::vector<std::string> TSharingCache::SearchFolders() const {
  std::vector<std::string> out;
  const auto include = [&out](const std::string& F) {
    for (const std::string& o : out)
      if (o == F) return;
    out.push_back(F);
  };
  const std::string app = WithSlash(GetAppPath());
  std::string rest = ShareDllSearchPath();
  std::size_t start = 0;
  while (start <= rest.size()) {
    const std::size_t semi = rest.find(';', start);
    std::string part = rest.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
    start = semi == std::string::npos ? rest.size() + 1 : semi + 1;
    part = Trim(part);
    if (part.empty()) continue;
    std::string folder = WithSlash(part);
    if (folder.front() != '/') folder = app + folder;
    std::error_code ec;
    const std::filesystem::path abs = std::filesystem::weakly_canonical(std::filesystem::path(folder), ec);
    if (!ec) folder = WithSlash(abs.string());
    include(folder);
  }
  include(app);
  include(std::string());
  return out;
}

bool TSharingCache::ExistsShareDll(const std::string& AppIdent, std::string& ErrorMsg) {
  ErrorMsg.clear();
  const std::string name = AppNameOf(AppIdent);
  if (name.empty()) {
    ErrorMsg = "Aplikace " + AppIdent + " není na aplikačním serveru nastavena";
    return false;
  }
  if (!SafeAppName(name)) {
    ErrorMsg = UnsafeNameText(name);
    return false;
  }
  const std::string file = name + LibSuffix;
  std::error_code ec;
  for (const std::string& folder : SearchFolders()) {
    // The bare name stands for the built-in libraries, never for a file of the working folder.
    if (folder.empty()) {
      if (ShareLibraryRegistered(file)) return true;
      continue;
    }
    if (std::filesystem::exists(std::filesystem::path(folder + file), ec)) return true;
  }
  ErrorMsg = "Dynamická knihovna " + file + " nenalezena";
  return false;
}

std::shared_ptr<TShareLibrary> TSharingCache::LoadLibrary(const std::string& FileName, std::string& Refused) const {
  Refused.clear();
  auto it = Registry().find(AnsiUpperCase(FileName));
  const bool builtIn = it != Registry().end() && it->second;
  std::string digest;
  const bool installed = !builtIn && InstalledSharedObjectDigest(FileName, digest);
  std::error_code ec;
  for (const std::string& folder : SearchFolders()) {
    // A library file is never looked for under its bare name (that would let the loader's own
    // search path choose it); the bare name takes the libraries built into the program alone.
    if (folder.empty() && !builtIn) continue;
    if (!folder.empty() && !std::filesystem::is_regular_file(std::filesystem::path(folder + FileName), ec)) continue;
    if (!builtIn && !installed) {
      // A file nobody built into the program nor installed: never run, only noted.
      WriteLog(mtErr, "Knihovna sdílení " + folder + FileName + " není známa, nezavádí se");
      continue;
    }
    // A library that someone else may have put there stops the search: the folders after it
    // must not stand in for it.
    if (!folder.empty() && (WritableByOthers(folder) || WritableByOthers(folder + FileName))) {
      Refused = "Knihovna sdílení " + folder + FileName +
                " nebo její složka je zapisovatelná i jinými uživateli než vlastníkem, nezavádí se";
      WriteLog(mtErr, Refused);
      return nullptr;
    }
    if (builtIn) {
      if (std::shared_ptr<TShareLibrary> lib = it->second()) return lib;
      continue;
    }
    // An installed file runs only as the installation wrote it down: another file under its
    // name (a changed or swapped one) is refused.
    void* raw = LoadVerifiedSharedObject(folder + FileName, digest, Refused);
    if (!raw) return nullptr;
    return BindLibraryFile(raw);
  }
  return nullptr;
}

bool TSharingCache::FindShareDll(const std::string& AppIdent, std::shared_ptr<TShareLibrary>& Handle,
                                 std::string& ErrorMsg) {
  ErrorMsg.clear();
  Handle.reset();
  for (TSharingCacheRec& r : FCache) {
    if (!AnsiSameText(r.AppIdent, AppIdent)) continue;
    Handle = r.Handle;
    ErrorMsg = r.ErrorMsg;
    r.LastUse = NowTime();
    return r.Result;
  }
  FCache.push_back({AppIdent, false, nullptr, std::string(), NowTime(), false});
  const std::size_t index = FCache.size() - 1;
  Status(AppIdent + ": zavádím dynamickou knihovnu sdílení");
  struct Restore {
    const TSharingCache* Self;
    ~Restore() { Self->Status(std::string()); }
  } restore{this};
  const auto fail = [&](const std::string& Text) {
    ErrorMsg = Text;
    FCache[index].ErrorMsg = Text;
    return false;
  };
  std::string file;
  try {
    const std::string name = AppNameOf(AppIdent);
    if (name.empty()) return fail("Aplikace " + AppIdent + " není na aplikačním serveru nastavena");
    if (!SafeAppName(name)) return fail(UnsafeNameText(name));
    file = name + LibSuffix;
    std::string refused;
    std::shared_ptr<TShareLibrary> lib = LoadLibrary(file, refused);
    FCache[index].Handle = lib;
    if (!refused.empty()) return fail(refused);
    if (!lib) return fail("Dynamická knihovna sdílení " + file + " nenalezena");
    if (!lib->ShareVersion) return fail("V dynamické knihovně sdílení " + file + " nenalezena procedura ShareVersion");
    const std::uint16_t v = lib->ShareVersion();
    const int major = v >> 8, minor = v & 0xFF;
    const int ourMajor = ShareInterfaceVersion >> 8, ourMinor = ShareInterfaceVersion & 0xFF;
    if (major > ourMajor)
      return fail(Format("Dynamická knihovna sdílení %s je novější verze (%s) než spouštěná aplikace (%s)!",
                         file, ShareVersionText(v), ShareVersionText(ShareInterfaceVersion)));
    if (major < ourMajor || minor < ourMinor)
      return fail(Format("Dynamická knihovna sdílení %s starší verze (%s) než spouštěná aplikace (%s)!",
                         file, ShareVersionText(v), ShareVersionText(ShareInterfaceVersion)));
    if (!lib->ShareInit) return fail("V dynamické knihovně sdílení " + file + " nenalezena procedura ShareInit");
    bool accepted = false;
    try {
      accepted = lib->ShareInit(AppIdent, FServer.ServerAddress ? FServer.ServerAddress() : std::string(),
                                FServer.ServerPort ? FServer.ServerPort() : 0,
                                FServer.AppName ? FServer.AppName() : std::string(),
                                FServer.ActiveUser ? FServer.ActiveUser() : 0);
    } catch (const std::exception& e) {
      return fail(Format("V dynamické knihovně sdílení %s nastala chyba inicializace: %s", AppIdent, ExText(e)));
    }
    if (!accepted) return fail("Odmítnuto sdílení " + AppIdent);
    FCache[index].Result = true;
    Handle = lib;
    return true;
  } catch (const std::exception& e) {
    return fail(Format("V dynamické knihovně sdílení %s nastala chyba: %s", file, ExText(e)));
  }
}

void TSharingCache::LockShareDll(const std::string& AppIdent) {
  for (TSharingCacheRec& r : FCache)
    if (AnsiSameText(r.AppIdent, AppIdent)) r.Lock = true;
}

void TSharingCache::UnlockShareDll(const std::string& AppIdent) {
  for (TSharingCacheRec& r : FCache)
    if (AnsiSameText(r.AppIdent, AppIdent)) {
      r.Lock = false;
      r.LastUse = NowTime();
    }
}

void TSharingCache::Release(TSharingCacheRec& Rec, bool Idle) {
  Status(Rec.AppIdent + ": uvolňuji dynamickou knihovnu sdílení");
  if (Rec.Handle && Rec.Handle->ShareDone) {
    try {
      Rec.Handle->ShareDone();
    } catch (const std::exception& e) {
      Error(Rec.AppIdent + ": chyba metody Done: " + ExText(e));
    }
  } else {
    Error(Rec.AppIdent + (Idle ? ": v dynamické knihovně sdílení nenalezena procedura ShareDone"
                               : ": v dynamické knihovně sdílení nenalezena proceura ShareDone"));
  }
  Rec.Handle.reset();
}

void TSharingCache::ReleaseIdleShareDlls() {
  bool any = false;
  const TDateTime now = NowTime();
  for (std::size_t i = FCache.size(); i-- > 0;) {
    TSharingCacheRec& r = FCache[i];
    if (!r.Handle || r.Lock || !(now > r.LastUse + 1.0 / 1440)) continue;
    any = true;
    Release(r, true);
    // The last entry takes the released one's place.
    if (i != FCache.size() - 1) FCache[i] = std::move(FCache.back());
    FCache.pop_back();
  }
  if (any) Status(std::string());
}

void TSharingCache::ClearCache() {
  bool any = false;
  for (TSharingCacheRec& r : FCache)
    if (r.Handle) {
      any = true;
      Release(r, false);
    }
  if (any) Status(std::string());
  FCache.clear();
}

bool TSharingCache::Found(const std::string& AppIdent, std::shared_ptr<TShareLibrary>& Lib) {
  std::string why;
  if (FindShareDll(AppIdent, Lib, why)) return true;
  Error(why);
  return false;
}

std::string TSharingCache::AppVersion(const std::string& AppIdent) {
  std::shared_ptr<TShareLibrary> lib;
  std::string out;
  if (!Found(AppIdent, lib)) return out;
  if (!lib->ShareAppVersion) {
    Error(AppIdent + ": v dynamické knihovně sdílení nenalezena proceura ShareAppVersion");
    return out;
  }
  try {
    lib->ShareAppVersion(out);
  } catch (const std::exception& e) {
    Error(AppIdent + ": chyba metody AppVersion: " + ExText(e));
    out.clear();
  }
  return out;
}

bool TSharingCache::AllowLevel(const std::string& AppIdent, const std::string& GrfTableName,
                               const std::string& Password, std::uint16_t Level, bool& Allow, std::string& ErrorMsg) {
  ErrorMsg.clear();
  Allow = false;
  std::shared_ptr<TShareLibrary> lib;
  if (!FindShareDll(AppIdent, lib, ErrorMsg)) return false;
  if (!lib->ShareAllowLevel) {
    ErrorMsg = AppIdent + ": v dynamické knihovně sdílení nenalezena proceura ShareAllowLevel";
    return false;
  }
  try {
    Allow = lib->ShareAllowLevel(GrfTableName, Password, Level);
    return true;
  } catch (const std::exception& e) {
    Allow = false;
    ErrorMsg = Format("%s: chyba metody AllowLevel: %s", AppIdent, ExText(e));
    return false;
  }
}

namespace {
// Keeps the idle release away from a library while a call into it runs.
struct TShareLock {
  TSharingCache& Cache;
  std::string Ident;
  TShareLock(TSharingCache& C, const std::string& I) : Cache(C), Ident(I) { Cache.LockShareDll(Ident); }
  ~TShareLock() { Cache.UnlockShareDll(Ident); }
};
}  // namespace

void TSharingCache::DbShow(const std::string& AppIdent, const std::string& GrfTableName, const std::string& Password,
                           const TGrfIdt& Idt) {
  std::shared_ptr<TShareLibrary> lib;
  if (!Found(AppIdent, lib)) return;
  TShareLock lock(*this, AppIdent);
  if (!lib->ShareDbShow) {
    Error("V dynamické knihovně sdílení nenalezena proceura ShareDbShow");
    return;
  }
  try {
    lib->ShareDbShow(GrfTableName, Password, Idt);
  } catch (const std::exception& e) {
    Error(ExText(e));
  }
}

bool TSharingCache::DbSelect(const std::string& AppIdent, const std::string& GrfTableName,
                             const std::string& Password, std::uint16_t Level, TGrfIdt& Idt) {
  std::shared_ptr<TShareLibrary> lib;
  if (!Found(AppIdent, lib)) return false;
  TShareLock lock(*this, AppIdent);
  if (!lib->ShareDbSelect) {
    Error("V dynamické knihovně sdílení nenalezena proceura ShareDbSelect");
    return false;
  }
  try {
    return lib->ShareDbSelect(GrfTableName, Password, Level, Idt);
  } catch (const std::exception& e) {
    Error(ExText(e));
    return false;
  }
}

bool TSharingCache::GrfSelect(const std::string& AppIdent, const std::string& GrfTableName,
                              const std::string& Password, TGrfIdt& Idt) {
  std::shared_ptr<TShareLibrary> lib;
  if (!Found(AppIdent, lib)) return false;
  TShareLock lock(*this, AppIdent);
  if (!lib->ShareGrfSelect) {
    Error("V dynamické knihovně sdílení nenalezena proceura ShareGrfSelect");
    return false;
  }
  try {
    return lib->ShareGrfSelect(GrfTableName, Password, Idt);
  } catch (const std::exception& e) {
    Error(ExText(e));
    return false;
  }
}

std::string TSharingCache::AllowLocalize(const std::string& AppIdent, const std::string& GrfTableName,
                                         const std::string& Password) {
  std::shared_ptr<TShareLibrary> lib;
  std::string out;
  if (!Found(AppIdent, lib)) return out;
  if (!lib->ShareAllowLocalize) {
    Error(AppIdent + ": v dynamické knihovně sdílení nenalezena proceura ShareAllowLocalize");
    return out;
  }
  try {
    lib->ShareAllowLocalize(out, GrfTableName, Password);
  } catch (const std::exception& e) {
    Error(AppIdent + ": chyba metody AllowLocalize: " + ExText(e));
    out.clear();
  }
  return out;
}

Ref<IMapObject> TSharingCache::Localize(const std::string& AppIdent, const std::string& GrfTableName,
                                        const std::string& Password, int Index) {
  std::shared_ptr<TShareLibrary> lib;
  if (!Found(AppIdent, lib)) return nullptr;
  TShareLock lock(*this, AppIdent);
  if (!lib->ShareLocalize) {
    Error(AppIdent + ": v dynamické knihovně sdílení nenalezena proceura ShareLocalize");
    return nullptr;
  }
  Ref<IMapObject> theirs;
  try {
    lib->ShareLocalize(theirs, GrfTableName, Password, Index);
  } catch (const std::exception& e) {
    Error(AppIdent + ": chyba metody Localize: " + ExText(e));
    return nullptr;
  }
  if (!theirs) return nullptr;
  // The library's object is copied into one of ours and released while the library is loaded.
  Ref<IMapObject> ours = CreateMapObjectByKind(theirs->Kind());
  if (ours) ours->Assign(theirs);
  theirs = nullptr;
  return ours;
}

void TSharingCache::ObjectName(const std::string& AppIdent, std::string& Name, const Ref<IMapObject>& Obj) {
  std::shared_ptr<TShareLibrary> lib;
  std::string why;
  if (!FindShareDll(AppIdent, lib, why) || !lib || !lib->ShareObjectName) return;
  std::string name = Name;
  try {
    lib->ShareObjectName(name, Obj);
    Name = name;
  } catch (const std::exception&) {
  }
}

Ref<IMapObject> ObjectOfSharedRow(const std::uint8_t* Row, std::size_t Size) {
  TGrfFileRec rec;
  if (!Row || !GrfFileRecFromBytes(Row, Size, rec))
    throw std::runtime_error("záznam objektu je kratší než jeho hlavička (" + std::to_string(Size) + " B)");
  // A search finds something to show on the map: the drawable kinds alone.
  const TGrfKind kind = rec.Idt.Kind;
  Ref<IMapObject> obj = kind >= 1 && kind <= 9 ? CreateMapObjectByKind(kind) : nullptr;
  if (!obj) throw std::runtime_error("záznam objektu nezobrazitelného druhu " + std::to_string(kind));
  std::string why;
  if (!obj->LoadFromData(rec, why)) throw std::runtime_error("záznam objektu nelze přečíst: " + why);
  return obj;
}

}  // namespace korvi
