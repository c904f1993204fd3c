#include "appserver/server/S_AppServer.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "appserver/accounts/R_Password.h"
#include "appserver/accounts/R_UsersInfo.h"
#include "appserver/rights/T_Rights.h"
#include "base/R_Log.h"
#include "base/T_Xml.h"
#include "engine/base/nxllErrors.h"
#include "engine/base/nxllConvertException.h"
#include "engine/mappers/nxllCipher.h"
#include "engine/remote/nxrmLoginGuard.h"
#include "engine/server/nxsrServerObjects.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

// "Insufficient rights for the operation".
constexpr TnxErrorCode AppServerNoRight = 10498;

}  // namespace

std::string AppServerRandomHex(std::size_t aBytes) {
  std::vector<std::uint8_t> b(aBytes);
  nxGetRandomBytes(b.data(), b.size());
  static const char* d = "0123456789abcdef";
  std::string r;
  for (std::uint8_t c : b) {
    r += d[c >> 4];
    r += d[c & 15];
  }
  return r;
}

const char* const AppRightSendMessage = "SystemMnu\\ConnectedClients\\SendMessage";
const char* const AppRightHaltRelation = "SystemMnu\\ConnectedClients\\HaltRelation";
const char* const AppRightShowClients = "SystemMnu\\ConnectedClients\\Show";
const char* const AppRightPluginInfo = "SystemMnu\\PluginInfo";
const char* const AppPluginMessagesId = "{3F6C2A81-5D0E-4B7A-9C13-7E2B4D8A1F01}";
const char* const AppPluginLoginsId = "{3F6C2A81-5D0E-4B7A-9C13-7E2B4D8A1F02}";
const char* const AppPluginSyncId = "{3F6C2A81-5D0E-4B7A-9C13-7E2B4D8A1F03}";

std::string OsUserOfUid(unsigned aUid) {
  passwd pw{};
  passwd* out = nullptr;
  char buf[4096];
  if (getpwuid_r(aUid, &pw, buf, sizeof buf, &out) == 0 && out) return out->pw_name;
  return std::string();
}

TAppServer::TAppServer(TAppServerSettings aSettings, IAccountStore& aStore)
    : FSettings(std::move(aSettings)), FStore(aStore), FLogin(aStore, FSettings.AppOwner, FSettings.AppName) {
  FLogin.Settings = FSettings.Login;
  FThrottle.FreePerName = std::max<std::uint32_t>(1, FSettings.Login.MaxWrongLogins);
  if (FSettings.InstallationId.empty()) FSettings.InstallationId = AppServerRandomHex(16);
  // The administrator's title in the record wins over the server's default.
  if (!FSettings.Record.Title.empty()) FSettings.AppTitle = FSettings.Record.Title;
  FApp.SetAppName(FSettings.AppName);
  FApp.SetAppTitle(FSettings.AppTitle);
  FApp.SetWndTitle(FSettings.AppTitle);
  FApp.SetDefaultAppTableName(FSettings.AppName);
  FApp.SetOwner(FSettings.AppOwner, FSettings.AppTitle);
  ApplyAppRecord(FSettings.Record, FApp);
  FStarted = Now();
  RegisterOwnPlugins();
}

bool TAppServer::AddSession(std::uint32_t aSessionID, TAscChannelKind aKind, const std::string& aPeer,
                            const std::string& aKey) {
  if (!aKey.empty()) {
    std::unique_lock<std::shared_mutex> g(FGateLock);
    auto k = FKeys.find(aKey);
    if (k == FKeys.end()) return false;
    FEngineSessions[aSessionID] = k->second;
  }
  TSessionState s;
  s.ID = aSessionID;
  s.Kind = aKind;
  if (aKind == ckInProcess)
    s.OsUser = OsUserOfUid(::geteuid());
  else if (aKind == ckLocalSocket && aPeer.rfind("uid:", 0) == 0)
    s.OsUser = OsUserOfUid(static_cast<unsigned>(std::strtoul(aPeer.c_str() + 4, nullptr, 10)));
  s.Client.BindingIp = aPeer;
  s.Peer = nxThrottleAddress(aPeer);
  std::lock_guard<std::mutex> g(FLock);
  FSessions[aSessionID] = std::move(s);
  return true;
}

bool TAppServer::EngineAllowed(std::uint32_t aSessionID) {
  std::shared_lock<std::shared_mutex> g(FGateLock);
  return FEngineSessions.count(aSessionID) != 0;
}

std::string TAppServer::GrantKey(TSessionState& S) {
  if (S.SessionKey.empty()) {
    S.SessionKey = AppServerRandomHex(16);
    std::unique_lock<std::shared_mutex> g(FGateLock);
    FKeys[S.SessionKey] = S.ID;
  }
  return S.SessionKey;
}

void TAppServer::RevokeKey(TSessionState& S) {
  if (S.SessionKey.empty()) return;
  std::unique_lock<std::shared_mutex> g(FGateLock);
  FKeys.erase(S.SessionKey);
  S.SessionKey.clear();
  // The data sessions of that log-in are refused from now on; their client ends them.
  for (auto it = FEngineSessions.begin(); it != FEngineSessions.end();)
    it = it->second == S.ID ? FEngineSessions.erase(it) : std::next(it);
}

void TAppServer::RemoveSession(std::uint32_t aSessionID) {
  bool had;
  {
    std::lock_guard<std::mutex> g(FLock);
    auto it = FSessions.find(aSessionID);
    had = it != FSessions.end() && it->second.Client.CID != 0;
    if (it != FSessions.end()) {
      RevokeKey(it->second);
      FSessions.erase(it);
    }
  }
  {
    std::unique_lock<std::shared_mutex> g(FGateLock);
    FEngineSessions.erase(aSessionID);
  }
  if (had) {
    std::lock_guard<std::mutex> g(FLock);
    BroadcastClientsChanged(0);
  }
}

std::size_t TAppServer::ClientCount() {
  std::lock_guard<std::mutex> g(FLock);
  std::size_t n = 0;
  for (auto& [id, s] : FSessions)
    if (s.Client.CID) ++n;
  return n;
}

std::size_t TAppServer::Waiting(TCID aCID) {
  std::lock_guard<std::mutex> g(FLock);
  for (auto& [id, s] : FSessions)
    if (s.Client.CID == aCID) return s.Queue.size();
  return 0;
}

void TAppServer::BroadcastClientsChanged(std::uint32_t aExceptSession) {
  for (auto& [id, s] : FSessions)
    if (id != aExceptSession && s.Client.CID && s.ShowClients) {
      // One pending notice is enough: the client reads the whole table when it comes.
      bool pending = false;
      for (const TQueued& q : s.Queue) pending |= q.Kind == mtUpdateClients;
      if (!pending) s.Queue.push_back({mtUpdateClients, std::string(), 0});
    }
}

void TAppServer::Post(TSessionState& aFrom, TCID aRecipient, std::uint8_t aKind, const std::string& aText) {
  TQueued m{aKind, aText, aFrom.Client.UserID};
  std::uint32_t recipientUser = 0;
  if (aKind == mtUpdateRights && aRecipient != 0)
    for (auto& [id, s] : FSessions)
      if (s.Client.CID == aRecipient) recipientUser = s.Client.UserID;
  for (auto& [id, s] : FSessions) {
    if (!s.Client.CID || !s.Client.UserID || &s == &aFrom) continue;
    bool to = aRecipient == 0 || s.Client.CID == aRecipient ||
              (recipientUser != 0 && s.Client.UserID == recipientUser);
    // A queue that nobody reads does not grow without end: the oldest message goes.
    if (to) {
      if (s.Queue.size() >= 10000) {
        s.Queue.pop_front();
        ++FDropped;
      }
      s.Queue.push_back(m);
    }
  }
}

bool TAppServer::UserHasRight(const TSessionState& S, const std::string& aRight) {
  if (!S.Client.UserID) return false;
  TRightsMgr mgr(FSettings.AppOwner, FSettings.AppName);
  mgr.OnRegister = [](IRightsRegistry& r) {
    r.RegisterRight(AppRightSendMessage, "Systém\\Aktivní relace\\Poslat zprávu", sgAdministrators);
    r.RegisterRight(AppRightHaltRelation, "Systém\\Aktivní relace\\Ukončit relace", sgAdministrators);
    r.RegisterRight(AppRightShowClients, "Systém\\Aktivní relace\\Zobrazit", sgAdministrators);
    r.RegisterRight(AppRightPluginInfo, "Systém\\Moduly serveru", sgAdministrators);
  };
  mgr.DoRegisterRights();
  TStoreRightsSource source(FStore);
  try {
    // The stored choice as it is now: the administration writes it into the store directly too.
    mgr.AutoGainRights = StoredAutoGainRights(FStore, FSettings.AppName);
    mgr.Update(S.Client.UserID, source, Now());
  } catch (const std::exception& e) {
    WriteLogFmt(mtWrn, "Práva uživatele %u nelze přečíst: %s", S.Client.UserID, std::string(e.what()));
    return false;
  }
  return mgr.HasRight(aRight);
}

void TAppServer::RegisterPlugin(TAppServerPlugin aPlugin) {
  for (TAppServerPlugin& p : FPlugins)
    if (SameText(p.Id, aPlugin.Id)) {
      p = std::move(aPlugin);
      return;
    }
  FPlugins.push_back(std::move(aPlugin));
}

const TAppServerPlugin* TAppServer::FindPlugin(const std::string& aId) const {
  for (const TAppServerPlugin& p : FPlugins)
    if (SameText(p.Id, aId)) return &p;
  return nullptr;
}

void TAppServer::RegisterOwnPlugins() {
  auto count = [](std::uint64_t n) { return std::to_string(n); };
  TAppServerPlugin messages;
  messages.Id = AppPluginMessagesId;
  messages.ModuleName = "Zprávy klientů";
  messages.Version.Make(1, 0);
  messages.Active = [] { return true; };
  messages.Status = [] { return std::string("Běží"); };
  messages.Info = [] {
    return std::string("Předává zprávy mezi klienty aplikace (texty, ukončení relací, oznámení o změnách) a hlásí "
                       "klientům změny seznamu připojených klientů. Zprávy čekají ve frontě klienta, dokud si je "
                       "klient nevyzvedne; z fronty delší než 10 000 zpráv odpadá nejstarší.");
  };
  messages.Statistics = [this, count] {
    std::uint64_t waiting = 0;
    for (auto& [id, s] : FSessions) waiting += s.Queue.size();
    return std::vector<TAppPluginFigure>{{"Posted", "Odeslané zprávy", count(FPosted)},
                                         {"Delivered", "Doručené zprávy", count(FDelivered)},
                                         {"Waiting", "Čekající zprávy", count(waiting)},
                                         {"Dropped", "Zahozené zprávy", count(FDropped)}};
  };
  RegisterPlugin(std::move(messages));

  TAppServerPlugin logins;
  logins.Id = AppPluginLoginsId;
  logins.ModuleName = "Přihlašování uživatelů";
  logins.Version.Make(1, 0);
  logins.Active = [] { return true; };
  logins.Status = [] { return std::string("Běží"); };
  logins.Info = [this] {
    return "Ověřuje přihlášení uživatelů aplikace " + FSettings.AppName +
           " (hesla, heslo systémového účtu, zablokování účtu po opakovaných chybných přihlášeních) a zapisuje "
           "je do deníku uživatelů.";
  };
  logins.Statistics = [this, count] {
    std::uint64_t now = 0;
    for (auto& [id, s] : FSessions)
      if (s.Client.UserID) ++now;
    return std::vector<TAppPluginFigure>{{"Succeeded", "Úspěšná přihlášení", count(FLoginsOk)},
                                         {"Failed", "Odmítnutá přihlášení", count(FLoginsFailed)},
                                         {"LoggedIn", "Přihlášení uživatelé", count(now)}};
  };
  RegisterPlugin(std::move(logins));

  // Synchronisation projects are not served here: the module is listed, inactive, so that the
  // administrator sees why synchronisation answers "project not found".
  TAppServerPlugin sync;
  sync.Id = AppPluginSyncId;
  sync.ModuleName = "Synchronizace";
  sync.Version.Make(1, 0);
  sync.AutoRun = false;
  sync.Active = [] { return false; };
  sync.Status = [] { return std::string("Neaktivní"); };
  sync.Info = [] {
    return std::string("Synchronizace databází není na tomto serveru nastavena: žádost o projekt synchronizace "
                       "odpovídá, že projekt nebyl nalezen.");
  };
  RegisterPlugin(std::move(sync));
}

std::string TAppServer::PluginListXml() {
  Ref<IXmlDocument> doc = MakeRef<TXmlDocument>("plugins");
  Ref<IXmlNode> root = doc->DocumentElement();
  for (const TAppServerPlugin& p : FPlugins) {
    Ref<IXmlNode> n = MakeRef<TXmlNode>("plugin");
    root->Add(n);
    n->WriteStr("id", p.Id);
    n->WriteUniStr("module-name", p.ModuleName);
    n->WriteStr("version", std::to_string(p.Version.Major) + "." + std::to_string(p.Version.Minor));
    n->WriteBoolean("auto-run", p.AutoRun);
    n->WriteUniStr("Status", p.Status ? p.Status() : std::string());
    n->WriteBoolean("active", p.Active && p.Active());
  }
  std::string text;
  doc->SaveToXml(text);
  return text;
}

std::string TAppServer::PluginStatisticsXml() {
  Ref<IXmlDocument> doc = MakeRef<TXmlDocument>("plugin-statistics");
  Ref<IXmlNode> root = doc->DocumentElement();
  std::uint64_t clients = 0;
  for (auto& [id, s] : FSessions)
    if (s.Client.CID) ++clients;
  root->WriteStr("Clients", std::to_string(clients), "Připojení klienti");
  root->WriteStr("Started", FormatDateTime("dd.mm.yyyy hh:nn:ss", FStarted), "Server spuštěn");
  int i = 0;
  for (const TAppServerPlugin& p : FPlugins) {
    if (!p.Statistics) continue;
    Ref<IXmlNode> n = MakeRef<TXmlNode>("P" + std::to_string(++i));
    n->SetCaption(p.ModuleName);
    root->Add(n);
    for (const TAppPluginFigure& f : p.Statistics()) n->WriteUniStr(f.Name, f.Value, f.Caption);
  }
  std::string text;
  doc->SaveToXml(text);
  return text;
}

std::string TAppServer::PluginInfoText(const std::string& aId) {
  const TAppServerPlugin* p = FindPlugin(aId);
  if (!p) return std::string();
  return p->ModuleName + " " + std::to_string(p->Version.Major) + "." + std::to_string(p->Version.Minor) + "\r\n" +
         (p->Status ? p->Status() : std::string()) + "\r\n\r\n" + (p->Info ? p->Info() : std::string());
}

bool TAppServer::TableFile(const std::string& aDatabase, const std::string& aTable, std::string& aPath) {
  // Names only, never paths: a client learns nothing about files outside the data folder.
  auto plain = [](const std::string& n) {
    return !n.empty() && n.find('/') == std::string::npos && n.find('\\') == std::string::npos && n != "." &&
           n != ".." && n.find('\0') == std::string::npos;
  };
  if (FSettings.DataFolder.empty() || !plain(aTable) || !(aDatabase.empty() || plain(aDatabase))) return false;
  // A database's folder is named by the database in small letters as the server and the
  // embedded default make them (an older folder may carry the name as given); the engine names
  // its table files ".nx1" on the server and ".nx3" in the embedded default.
  std::error_code ec;
  for (const std::string& db : {aDatabase, AnsiLowerCase(aDatabase)}) {
    std::filesystem::path p(FSettings.DataFolder);
    if (!db.empty()) p /= db;
    for (const char* ext : {"", ".nx1", ".nx3", ".dbf"}) {
      std::filesystem::path f = p / (aTable + ext);
      if (std::filesystem::is_regular_file(f, ec)) {
        aPath = f.string();
        return true;
      }
    }
  }
  return false;
}

const TAppRecordSettings::TSharedApp* TAppServer::SharedApp(const std::string& aIdent) const {
  if (aIdent.empty() || SameText(aIdent, FSettings.AppName)) return nullptr;
  for (const auto& a : FSettings.Record.SharedApps)
    if (SameText(a.Ident, aIdent)) return &a;
  return nullptr;
}

TnxErrorCode TAppServer::Serve(std::uint32_t aSessionID, std::uint32_t aMsg, const std::vector<std::uint8_t>& aBody,
                               std::vector<std::uint8_t>& aReply) {
  aReply.clear();
  TAscReader r(aBody);
  TAscWriter w;
  TnxErrorCode code;
  if (aMsg == ascreq::Login) {
    // The log-in hashes outside FLock, which every application request of every session takes.
    try {
      code = ServeLogin(aSessionID, r, w);
    } catch (...) {
      code = nxConvertCurrentException();
    }
  } else {
    std::unique_lock<std::mutex> g(FLock);
    auto it = FSessions.find(aSessionID);
    if (it == FSessions.end()) return DBIERR_INVALIDHNDL;
    it->second.Client.LastReceive = Now();
    try {
      code = Dispatch(it->second, aMsg, r, w);
    } catch (...) {
      code = nxConvertCurrentException();
    }
  }
  // Every request is read whole: a body shorter or longer than its request is refused.
  if (code == 0 && (r.Short() || !r.AtEnd())) return DBIERR_INVALIDPARAM;
  if (code == 0) aReply = std::move(w.Data);
  return code;
}

TnxErrorCode TAppServer::ServeLogin(std::uint32_t aSessionID, TAscReader& r, TAscWriter& w) {
  TLoginRequest q;
  r.Utf16();  // the user name the client claims for its process: never believed
  q.UserName = r.Utf16();
  q.Password = r.Utf16();
  q.NewPassword = r.Utf16();
  q.ChangePassword = r.Bool();
  struct TWipe {
    TLoginRequest& Q;
    ~TWipe() {
      std::fill(Q.Password.begin(), Q.Password.end(), '\0');
      std::fill(Q.NewPassword.begin(), Q.NewPassword.end(), '\0');
    }
  } wipe{q};
  if (r.Short() || !r.AtEnd()) return DBIERR_INVALIDPARAM;
  TAscChannelKind kind;
  std::string peer;
  {
    std::lock_guard<std::mutex> g(FLock);
    auto it = FSessions.find(aSessionID);
    if (it == FSessions.end()) return DBIERR_INVALIDHNDL;
    TSessionState& S = it->second;
    S.Client.LastReceive = Now();
    if (TnxErrorCode refused = Admitted(S, ascreq::Login)) return refused;
    kind = S.Kind;
    peer = S.Peer;
    q.OsUser = S.OsUser;
    q.OsUserVerified = S.Kind == ckInProcess || S.Kind == ckLocalSocket;
    q.Platform = S.Client.AppPlatform;
  }
  TLoginResult res;
  if (kind == ckUnprotected) {
    res.StateMsg = "Přihlášení je možné jen přes chráněné spojení.";
  } else if (std::uint64_t wait = FGuard.Begin(AnsiUpperCase(q.UserName), peer)) {
    // Refused at once, without hashing: the name from this address, the address, or the name
    // from everywhere while many addresses fail it.
    res.StateMsg = TnxLoginGuard::WaitText(wait);
  } else {
    bool checked = false;
    try {
      TnxHashTurn turn(peer, HashWaitMs);
      if (turn.Held()) {
        checked = true;
        res = FLogin.Login(q, Now());
      }
    } catch (...) {
      FGuard.End(AnsiUpperCase(q.UserName), peer, false);
      throw;
    }
    if (checked) FGuard.End(AnsiUpperCase(q.UserName), peer, res.Verified);
    else {
      FGuard.Release(AnsiUpperCase(q.UserName), peer);
      res.StateMsg = nxHashPoolBusyText;
    }
  }
  const bool changed = !q.NewPassword.empty();
  std::lock_guard<std::mutex> g(FLock);
  auto it = FSessions.find(aSessionID);
  // The session ended while its password was checked: nothing to answer.
  if (it == FSessions.end()) return DBIERR_INVALIDHNDL;
  TSessionState& S = it->second;
  // The account journal: who, from where; never what was typed as a password.
  TUsersLogRec line;
  line.DateTime = Now();
  line.IpAddress = S.Client.BindingIp;
  line.ComputerName = S.Client.DeviceName;
  if (res.UserId) {
    TUserAccount u;
    FStore.FindUser(res.UserId, u);
    line.UserId = res.UserId;
    line.Msg = (changed ? "změna hesla a přihlášení uživatele " : "přihlášení uživatele ") + u.LoginName;
    // Another user's log-in on the session ends what the previous one's key opened.
    if (S.Client.UserID != res.UserId) RevokeKey(S);
    S.Client.UserID = res.UserId;
    S.Client.UserName = u.LoginName;
    S.Client.LoginTime = Now();
    S.Administrator = u.Administrator;
    S.ShowClients = UserHasRight(S, AppRightShowClients);
    ++FLoginsOk;
    WriteLogFmt(mtInf, "Přihlášen uživatel %s (klient %u)", u.LoginName, S.Client.CID);
    BroadcastClientsChanged(0);
  } else {
    ++FLoginsFailed;
    // The name as it was typed: escaped, so that it cannot break or forge a line of either log.
    WriteLogFmt(mtWrn, "Nepřihlášen uživatel %s (klient %u): %s", LogEscapedText(q.UserName), S.Client.CID,
                res.StateMsg);
    line.Msg = "neúspěšné přihlášení uživatele " + LogEscapedText(q.UserName) + ": " + res.StateMsg;
  }
  try {
    FStore.AppendLog(line);
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("Deník uživatelů nelze zapsat: ") + e.what());
  }
  w.U32(res.UserId);
  w.U8(res.StateType);
  w.Utf16(res.StateMsg);
  w.Bool(res.ChangePassword);
  // The session key: the engine sessions of this log-in present it when they open.
  w.Ansi(res.UserId ? GrantKey(S) : std::string());
  return 0;
}

namespace {

// What a request needs of its session, judged in one place before it is served: nothing (the
// handshake), a client past its handshake, a logged-in user, and for some a right of the user or
// the administrator. (Where the need depends on what the request carries, as a message's kind or
// the key a value is set for, the request's own code judges that part too.)
enum class TAppNeed { Connected, LoggedIn, Right, Administrator, Handshake };
struct TAppRoute {
  std::uint32_t Msg;
  TAppNeed Need;
  const char* Right;    // TAppNeed::Right
  const char* Refusal;  // TAppNeed::Right and Administrator
};

const TAppRoute* AppRouteOf(std::uint32_t aMsg) {
  using namespace ascreq;
  using N = TAppNeed;
  static const TAppRoute routes[] = {
      {Handshake, N::Handshake, nullptr, nullptr},
      {Disconnect, N::Connected, nullptr, nullptr},
      {Logout, N::Connected, nullptr, nullptr},
      {Login, N::Connected, nullptr, nullptr},
      {AppRecord, N::LoggedIn, nullptr, nullptr},
      {Poll, N::LoggedIn, nullptr, nullptr},
      {PostMessage, N::LoggedIn, nullptr, nullptr},
      {ServerTime, N::LoggedIn, nullptr, nullptr},
      {TableTime, N::LoggedIn, nullptr, nullptr},
      {TableSize, N::LoggedIn, nullptr, nullptr},
      // The table names every client's user, address and computer.
      {UpdateClients, N::Right, AppRightShowClients, "Nemáte právo zobrazit aktivní relace."},
      // What the plug-ins are and what they count is for holders of the right to see them.
      {PluginInfo, N::Right, AppRightPluginInfo, "Nemáte právo zobrazit moduly serveru."},
      {PluginList, N::Right, AppRightPluginInfo, "Nemáte právo zobrazit moduly serveru."},
      {PluginStatistics, N::Right, AppRightPluginInfo, "Nemáte právo zobrazit moduly serveru."},
      {PluginExists, N::LoggedIn, nullptr, nullptr},
      {PluginMessageXml, N::LoggedIn, nullptr, nullptr},
      {PluginMessageStream, N::LoggedIn, nullptr, nullptr},
      {GetKeyValue, N::LoggedIn, nullptr, nullptr},
      {SetKeyValue, N::LoggedIn, nullptr, nullptr},
      // The table names every account: administrators only, as for the account tables.
      {UsersInfoList, N::Administrator, nullptr, "Informační soubor smí spravovat jen správce."},
      {UsersInfoWrite, N::Administrator, nullptr, "Informační soubor smí spravovat jen správce."},
      {UsersInfoDelete, N::Administrator, nullptr, "Informační soubor smí spravovat jen správce."},
      {UsersInfoUpload, N::Administrator, nullptr, "Informační soubor smí spravovat jen správce."},
      {UserRightsSets, N::LoggedIn, nullptr, nullptr},
      {AppList, N::LoggedIn, nullptr, nullptr},
      {AppIdentList, N::LoggedIn, nullptr, nullptr},
      {AppNameOf, N::LoggedIn, nullptr, nullptr},
      {AppTitleOf, N::LoggedIn, nullptr, nullptr},
      {AppIdentOfDatabase, N::LoggedIn, nullptr, nullptr},
      {AppDbProxy, N::LoggedIn, nullptr, nullptr},
      {UpdateVersion, N::LoggedIn, nullptr, nullptr},
      {SyncInfo, N::LoggedIn, nullptr, nullptr},
      {SyncDownloadTableHead, N::LoggedIn, nullptr, nullptr},
      {SyncDownloadTableRecs, N::LoggedIn, nullptr, nullptr},
      {SyncSendMsg, N::LoggedIn, nullptr, nullptr},
      {SyncDbHistory, N::LoggedIn, nullptr, nullptr},
      {SyncUserInfoUpdate, N::LoggedIn, nullptr, nullptr},
      {SyncDownloadDocPart, N::LoggedIn, nullptr, nullptr},
      {SyncArchiveUpdate, N::LoggedIn, nullptr, nullptr},
      {SyncUniqueNumber, N::LoggedIn, nullptr, nullptr},
  };
  for (const TAppRoute& r : routes)
    if (r.Msg == aMsg) return &r;
  return nullptr;
}

}  // namespace

TnxErrorCode TAppServer::Admitted(TSessionState& S, std::uint32_t aMsg) {
  const TAppRoute* route = AppRouteOf(aMsg);
  if (!route) return DBIERR_NX_MSGUNKNOWN;
  if (route->Need == TAppNeed::Handshake) return 0;
  // Nothing but the handshake before the handshake.
  if (S.Client.CID == 0)
    return EnxBaseException::nxSetMessage(DBIERR_NX_NOTAPPLICABLE, std::string("Klient není připojen."));
  if (route->Need == TAppNeed::Connected) return 0;
  // Before a log-in a session learns nothing: the handshake, the log-in itself and the end of the
  // log-in or of the connection are all it may ask for.
  if (S.Client.UserID == 0) return EnxBaseException::nxSetMessage(AppServerNoRight, std::string("Uživatel není přihlášen."));
  if ((route->Need == TAppNeed::Right && !UserHasRight(S, route->Right)) ||
      (route->Need == TAppNeed::Administrator && !S.Administrator))
    return EnxBaseException::nxSetMessage(AppServerNoRight, std::string(route->Refusal));
  return 0;
}

TnxErrorCode TAppServer::Dispatch(TSessionState& S, std::uint32_t aMsg, TAscReader& r, TAscWriter& w) {
  using namespace ascreq;
  // A disconnect before the handshake has nothing to end.
  if (aMsg == Disconnect && S.Client.CID == 0) return 0;
  if (TnxErrorCode refused = Admitted(S, aMsg)) return refused;
  const bool connected = S.Client.CID != 0;
  const bool loggedIn = S.Client.UserID != 0;
  switch (aMsg) {
    case Handshake: {
      TVersion clientVersion = r.Version();
      std::uint8_t platform = r.U8();
      TVersion appVersion = r.Version();
      r.Utf16();
      std::string appName = r.Utf16();
      std::string deviceId = r.Utf16();
      std::string clientIp = r.Utf16();
      std::string deviceName = r.Utf16();
      std::string versionInfo = r.Utf16();
      TDateTime buildTime = r.DateTime();
      r.Utf16();
      r.Utf16();
      if (r.Short() || !r.AtEnd()) return DBIERR_INVALIDPARAM;
      if (connected) {
        w.U32(0);
        w.Ansi("Klient je už připojen.");
        return 0;
      }
      if (clientVersion.Major != (AppClientVersion >> 8)) {
        w.U32(0);
        w.Ansi("Klient verze " + clientVersion.ToString() + " není se serverem kompatibilní (" +
               TVersion(AppClientVersion).ToString() + ").");
        return 0;
      }
      if (!SameText(appName, FSettings.AppName)) {
        w.U32(0);
        w.Ansi("Aplikace " + appName + " není na serveru nastavena.");
        return 0;
      }
      if (platform > apService) {
        w.U32(0);
        w.Ansi("Neznámá platforma klienta.");
        return 0;
      }
      S.Client.CID = FNextCID++;
      if (FNextCID == 0) FNextCID = 1;
      S.Client.ClientVersion = clientVersion;
      S.Client.AppName = appName;
      S.Client.AppPlatform = platform;
      S.Client.AppVersion = appVersion;
      S.Client.DeviceId = deviceId;
      // The address the server saw wins over the one the client claims, when there is one.
      if (S.Kind != ckTls || S.Client.BindingIp.empty()) S.Client.BindingIp = clientIp;
      S.Client.DeviceName = deviceName;
      S.Client.VersionInfo = versionInfo;
      S.Client.BuildTime = buildTime;
      S.Client.ConnectTime = Now();
      w.U32(S.Client.CID);
      w.Version(TVersion(AppClientVersion));
      w.Utf16("korvi-server " + TVersion(AppClientVersion).ToString());
      w.I32(static_cast<std::int32_t>(FSettings.AppOwner));
      w.Utf16(FSettings.ServerName);
      w.Utf16(FSettings.InstallationId);
      BroadcastClientsChanged(0);
      return 0;
    }
    case AppRecord: {
      std::string text = FApp.DocumentText();
      w.Bytes(text.data(), text.size());
      return 0;
    }
    case Logout:
      RevokeKey(S);
      if (loggedIn) {
        S.Client.UserID = 0;
        S.Client.UserName.clear();
        S.Administrator = false;
        S.ShowClients = false;
        BroadcastClientsChanged(0);
      }
      return 0;
    case Disconnect:
      RevokeKey(S);
      S.Client.CID = 0;
      S.Client.UserID = 0;
      S.Queue.clear();
      BroadcastClientsChanged(0);
      return 0;
    case Poll: {
      if (S.Queue.empty()) {
        w.U8(mtNone);
        w.Ansi("");
        w.U32(0);
        return 0;
      }
      TQueued m = std::move(S.Queue.front());
      S.Queue.pop_front();
      ++FDelivered;
      w.U8(m.Kind);
      w.Ansi(m.Text);
      w.U32(m.Sender);
      return 0;
    }
    case PostMessage: {
      TCID to = r.U32();
      std::uint8_t kind = r.U8();
      std::string text = r.Ansi();
      if (r.Short() || !r.AtEnd()) return DBIERR_INVALIDPARAM;
      // A halt or a text to other users needs its right.
      if ((kind == mtHalt && !UserHasRight(S, AppRightHaltRelation)) ||
          (kind == mtDialog && !UserHasRight(S, AppRightSendMessage)))
        return EnxBaseException::nxSetMessage(AppServerNoRight,
                                              std::string("Nemáte právo posílat zprávy jiným klientům."));
      if (kind >= AscMsgTypeCount || kind == mtNone)
        return EnxBaseException::nxSetMessage(DBIERR_INVALIDPARAM, std::string("Neznámý druh zprávy."));
      Post(S, to, kind, text);
      ++FPosted;
      return 0;
    }
    case ServerTime:
      w.Ansi(AscIsoText(Now()));
      return 0;
    case TableTime:
    case TableSize: {
      std::string db = r.Ansi(), table = r.Ansi();
      if (r.Short() || !r.AtEnd()) return DBIERR_INVALIDPARAM;
      std::string path;
      struct stat st{};
      bool found = loggedIn && TableFile(db, table, path) && ::stat(path.c_str(), &st) == 0;
      if (aMsg == TableSize) {
        w.U64(found ? static_cast<std::uint64_t>(st.st_size) : 0);
      } else {
        TDateTime t = 0;
        if (found) {
          // Local time of the file's change.
          std::time_t secs = st.st_mtime;
          std::tm tm{};
          localtime_r(&secs, &tm);
          t = EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0);
        }
        w.Ansi(found ? AscIsoText(t) : std::string());
      }
      return 0;
    }
    case UpdateClients: {
      std::vector<const TClientData*> all;
      for (auto& [id, s] : FSessions)
        if (s.Client.CID) all.push_back(&s.Client);
      w.U32(static_cast<std::uint32_t>(all.size()));
      for (const TClientData* c : all) w.ClientData(*c);
      return 0;
    }
    case GetKeyValue: {
      std::string key = r.Ansi();
      if (r.Short() || !r.AtEnd()) return DBIERR_INVALIDPARAM;
      // Read from the store each time: the administration of the in-process server writes there.
      const std::map<std::string, std::string> values = FStore.KeyValues();
      auto it = values.find(AnsiUpperCase(key));
      w.Ansi(it == values.end() ? std::string() : it->second);
      return 0;
    }
    case SetKeyValue: {
      std::string key = r.Ansi(), value = r.Ansi();
      if (r.Short() || !r.AtEnd()) return DBIERR_INVALIDPARAM;
      // The map service's key common to the server (and its default key), and the choice of that
      // key by an installation (mode 1), are the administrators' as the rights' automatic gain is.
      const auto endsWith = [&key](const std::string& Tail) {
        return key.size() >= Tail.size() && SameText(key.substr(key.size() - Tail.size()), Tail);
      };
      // (The mode as the clients read it: a decimal number, so "+01" is the server's key too.)
      std::string mode = Trim(value);
      if (!mode.empty() && mode[0] == '+') mode.erase(0, 1);
      while (mode.size() > 1 && mode[0] == '0') mode.erase(0, 1);
      const bool administrators = SameText(key, AutoGainRightsKey(FSettings.AppName)) ||
                                  SameText(key, FSettings.InstallationId + "\\ApiKey") ||
                                  SameText(key, FSettings.InstallationId + "\\ApiKeyDefault") ||
                                  (endsWith("\\ApiKeyMode") && mode == "1");
      if (administrators && !S.Administrator)
        return EnxBaseException::nxSetMessage(AppServerNoRight,
                                              std::string("Tuto hodnotu smí měnit jen správce."));
      try {
        FStore.PutKeyValue(AnsiUpperCase(key), value);
      } catch (const std::exception& e) {
        return EnxBaseException::nxSetMessage(DBIERR_INVALIDPARAM, std::string(e.what()));
      }
      return 0;
    }
    case UsersInfoList:
    case UsersInfoWrite:
    case UsersInfoDelete:
    case UsersInfoUpload: {
      TUsersInfoRec rec;
      if (aMsg == UsersInfoWrite) rec = r.UsersInfo();
      if (aMsg == UsersInfoDelete) {
        rec.Kind = static_cast<std::int64_t>(r.U64());
        rec.ID = static_cast<std::int64_t>(r.U64());
      }
      if (r.Short() || !r.AtEnd()) return DBIERR_INVALIDPARAM;
      IUsersInfoFile* info = FStore.UsersInfo();
      if (!info)
        return EnxBaseException::nxSetMessage(DBIERR_NX_NOTAPPLICABLE, std::string("Server nevede informační soubor."));
      try {
        switch (aMsg) {
          case UsersInfoList: {
            const std::vector<TUsersInfoRec> all = info->Records();
            w.U32(static_cast<std::uint32_t>(all.size()));
            for (const TUsersInfoRec& x : all) w.UsersInfo(x);
            break;
          }
          case UsersInfoWrite: info->RecordWrite(rec); break;
          case UsersInfoDelete: info->RecordDelete(rec.Kind, rec.ID); break;
          default:
            // The server's own identifier is its owner's, as the handshake tells it.
            UploadInfo(*info, FStore, static_cast<std::int64_t>(FSettings.AppOwner), FSettings.AppOwner,
                       FSettings.AppName, Now());
            break;
        }
      } catch (const std::exception& e) {
        return EnxBaseException::nxSetMessage(DBIERR_INVALIDPARAM, std::string(e.what()));
      }
      return 0;
    }
    case UserRightsSets: {
      // The user's own sets only, as the rights manager reads them from a store in reach.
      TUserAccount u;
      if (!FStore.FindUser(S.Client.UserID, u))
        return EnxBaseException::nxSetMessage(AppServerNoRight, std::string("Uživatel neexistuje."));
      auto set = [&](std::uint32_t aID) {
        std::string text;
        bool stored = FStore.ReadRights(aID, text);
        w.Bool(stored);
        w.Utf16(stored ? text : std::string());
      };
      w.Bool(u.Administrator);
      w.Bool(StoredAutoGainRights(FStore, FSettings.AppName));
      set(u.UserID);
      const std::vector<std::uint32_t> groups = FStore.GroupsOf(u.UserID);
      w.U32(static_cast<std::uint32_t>(groups.size()));
      for (std::uint32_t g : groups) {
        w.U32(g);
        set(g);
      }
      return 0;
    }
    case AppList:
    case AppIdentList: {
      std::string list = FSettings.AppName;
      // A line naming the server's own application names nothing besides it.
      for (const auto& a : FSettings.Record.SharedApps)
        if (!SameText(a.Ident, FSettings.AppName)) list += "," + a.Ident;
      w.Ansi(list);
      return 0;
    }
    case AppNameOf:
    case AppTitleOf: {
      std::string ident = r.Ansi();
      std::string answer;
      if (SameText(ident, FSettings.AppName)) {
        answer = aMsg == AppNameOf ? FSettings.AppName : FSettings.AppTitle;
      } else if (const TAppRecordSettings::TSharedApp* a = SharedApp(ident)) {
        answer = aMsg == AppNameOf ? a->Ident : a->Title;
      }
      w.Ansi(answer);
      return 0;
    }
    case AppIdentOfDatabase: {
      std::string db = r.Ansi();
      std::string answer;
      if (!db.empty() && SameText(db, FApp.GrfProxy())) {
        answer = FSettings.AppName;
      } else if (!db.empty()) {
        for (const auto& a : FSettings.Record.SharedApps)
          if (SameText(db, a.GrfDatabase) && !SameText(a.Ident, FSettings.AppName)) {
            answer = a.Ident;
            break;
          }
      }
      w.Ansi(answer);
      return 0;
    }
    case AppDbProxy: {
      std::string app = r.Ansi();
      std::uint8_t layer = r.U8();
      // Only the vector layer's database is kept, for the own application and the shared ones.
      std::string answer;
      if (layer == 5 && SameText(app, FSettings.AppName)) {
        answer = FApp.GrfProxy();
      } else if (const TAppRecordSettings::TSharedApp* a = layer == 5 ? SharedApp(app) : nullptr) {
        answer = a->GrfDatabase;
      }
      w.Ansi(answer);
      return 0;
    }
    case PluginExists: {
      std::string id = r.Ansi();
      w.Bool(FindPlugin(id) != nullptr);
      return 0;
    }
    case PluginInfo:
    case PluginList:
    case PluginStatistics: {
      std::string id = aMsg == PluginInfo ? r.Ansi() : std::string();
      if (r.Short() || !r.AtEnd()) return DBIERR_INVALIDPARAM;
      w.Ansi(aMsg == PluginInfo ? PluginInfoText(id) : aMsg == PluginList ? PluginListXml() : PluginStatisticsXml());
      return 0;
    }
    case PluginMessageXml:
      r.Ansi();
      r.I32();
      r.Ansi();
      w.U8(5);
      w.Ansi("<PluginMessage><error>Obslužná rutina pluginu nebyla nalezena</error></PluginMessage>");
      return 0;
    case PluginMessageStream: {
      r.Ansi();
      r.I32();
      std::uint64_t n = r.U64();
      if (n > r.Left()) return DBIERR_INVALIDPARAM;
      r.Bytes(static_cast<std::size_t>(n));
      w.U8(5);
      w.U64(0);
      return 0;
    }
    case UpdateVersion:
      w.Ansi("");
      return 0;
    case SyncInfo: {
      // No synchronisation project is served here: no table password ever leaves the server.
      r.Ansi();
      w.U8(0);
      w.Ansi("Projekt synchronizace nenalezen");
      w.U8(0);
      w.U32(0);
      w.U32(0);
      for (int i = 0; i < 7; ++i) w.U32(0);
      for (int i = 0; i < 5; ++i) w.U64(0);
      return 0;
    }
    case SyncDbHistory: {
      // The history of records from the archive of a synchronisation project: the identities (11
      // bytes each) and the table. No project is served here, so the answer is the failure in the
      // reply's own layout (result 0, no lines, an error and its text) that the client reads.
      const std::uint32_t n = r.U32();
      if (r.Short() || n > r.Left() / TGrfIdt::StoredSize) return DBIERR_INVALIDPARAM;
      for (std::uint32_t i = 0; i < n; ++i) r.GrfIdt();
      r.Ansi();
      if (r.Short() || !r.AtEnd()) return DBIERR_INVALIDPARAM;
      TAscDbHistoryReply none;
      none.MsgType = 1;
      none.Msg = "Projekt synchronizace nenalezen";
      w.DbHistoryReply(none);
      return 0;
    }
    case SyncDownloadTableHead:
    case SyncDownloadTableRecs:
    case SyncSendMsg:
    case SyncUserInfoUpdate:
    case SyncDownloadDocPart:
    case SyncArchiveUpdate:
    case SyncUniqueNumber:
      // Arguments are not looked at: every synchronisation request answers "project not found".
      while (r.Left()) r.U8();
      w.U8(1);
      w.Ansi("Projekt synchronizace nenalezen");
      return 0;
    default:
      return DBIERR_NX_MSGUNKNOWN;
  }
}

TnxErrorCode TAppCommandHandler::bchAddSession(const TnxLoginInfo& aLogin, std::uint32_t& aSessionID,
                                               std::uint32_t& aServerVersion) {
  // The engine account opens the session; the key of an application log-in, carried behind its
  // password, lets it work on the data.
  TnxLoginInfo login = aLogin;
  std::string key;
  AscSplitEngineLoginPassword(aLogin.Password, login.Password, key);
  TnxErrorCode r = FInner->bchAddSession(login, aSessionID, aServerVersion);
  std::fill(login.Password.begin(), login.Password.end(), '\0');
  if (r == 0 && !FServer->AddSession(aSessionID, FKind, aLogin.ConnectedFrom, key)) {
    FInner->bchRemoveSession(aSessionID);
    aSessionID = 0;
    WriteLogFmt(mtWrn, "Odmítnuta databázová relace z %s: klíč relace neplatí.", aLogin.ConnectedFrom);
    return EnxBaseException::nxSetMessage(
        DBIERR_INVALIDUSRPASS, std::string("Databázová relace se otevře jen klientovi přihlášenému do aplikace."));
  }
  return r;
}

TnxErrorCode TAppCommandHandler::bchRemoveSession(std::uint32_t aSessionID) {
  FServer->RemoveSession(aSessionID);
  return FInner->bchRemoveSession(aSessionID);
}

void TAppCommandHandler::bchSessionFailed(std::uint32_t aSessionID) { FInner->bchSessionFailed(aSessionID); }

TnxErrorCode TAppCommandHandler::bchAdmit(const TnxDataMessage& aMessage) {
  if (ascreq::IsAppRequest(aMessage.dmMsg) || FServer->EngineAllowed(aMessage.dmSessionID)) return 0;
  return EnxBaseException::nxSetMessage(AppServerNoRight,
                                        std::string("Relace není přihlášena do aplikace: k datům nemá přístup."));
}

void TAppCommandHandler::bchProcessMessage(const TnxDataMessage& aMessage) {
  // Admitted already (bchAdmit): what is not the application's goes to the engine.
  if (!ascreq::IsAppRequest(aMessage.dmMsg)) {
    FInner->bchProcessMessage(aMessage);
    return;
  }
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = FServer->Serve(aMessage.dmSessionID, aMessage.dmMsg, aMessage.dmData, reply);
  nxTransportReply(aMessage.dmMsg, r, reply.data(), reply.size());
}

}  // namespace korvi
