#pragma once
// Our application server: it answers the application requests of the client (handshake,
// application record, log-in, messages, clients, key values, the lists of applications and
// plug-ins) on the engine sessions of korvi-server or of the in-process server. Each engine
// session carries one client; the server knows by which channel it came (in-process, the Unix
// socket of our own user, TLS), so that passwords travel only on protected channels and a log-in
// by the operating-system account counts only where the server itself knows the peer's user.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "appserver/accounts/T_Accounts.h"
#include "appserver/client/M_Asc.h"
#include "appserver/client/T_ASC.h"
#include "appserver/client/asmAppData.h"
#include "appserver/server/S_AppRecord.h"
#include "engine/remote/nxrmLoginGuard.h"
#include "engine/remote/transport/nxtrTransport.h"

namespace korvi {

// One figure of a plug-in's statistics: the element's name, its caption and its value.
struct TAppPluginFigure {
  std::string Name, Caption, Value;
};

// A plug-in of the server: a part of it that the administrators see by name, with its state, a
// text about it and its figures. The callbacks run under the server's lock: they read, never
// call the server back.
struct TAppServerPlugin {
  std::string Id;  // a GUID in braces
  std::string ModuleName;
  TVersion Version;
  bool AutoRun = true;
  std::function<bool()> Active;
  std::function<std::string()> Status, Info;
  std::function<std::vector<TAppPluginFigure>()> Statistics;
};

struct TAppServerSettings {
  std::string AppName = "KORVI";
  std::uint32_t AppOwner = 1;
  std::string AppTitle = "Korvi";
  std::string ServerName = "korvi-server";
  std::string InstallationId;  // made at random when empty
  std::string DataFolder;      // table times and sizes are answered for files below it only
  // What the application record offers: modules, layer kinds, databases, the working area (none
  // of them unless the server's settings give them).
  TAppRecordSettings Record;
  TLoginSettings Login;
};

class TAppServer {
public:
  TAppServer(TAppServerSettings aSettings, IAccountStore& aStore);

  const TAppServerSettings& Settings() const { return FSettings; }
  TApplicationData& App() { return FApp; }
  IAccountStore& Store() { return FStore; }
  TLoginService& LoginService() { return FLogin; }
  // The back-off of refused log-ins (per name and address, per address, per name while many
  // addresses fail it); set before log-ins run. FreePerName comes from the settings' MaxWrongLogins.
  TnxLoginThrottle& Throttle() { return FThrottle; }
  // How long a log-in waits for a place among the password hashes that run at once.
  std::uint32_t HashWaitMs = 3000;

  // aPeer: the channel's remote address ("uid:<n>" for the Unix socket). aKey: the session key
  // that the engine log-in presented (AscSplitEngineLoginPassword), empty for none. A session
  // without a key carries application requests only; one with the key of a logged-in
  // application session may also work on the data until that application session logs out or
  // ends. False (nothing added) for a key that no logged-in application session holds.
  bool AddSession(std::uint32_t aSessionID, TAscChannelKind aKind, const std::string& aPeer,
                  const std::string& aKey = std::string());
  void RemoveSession(std::uint32_t aSessionID);
  // Whether the session may send engine requests (it opened with a key that still holds).
  bool EngineAllowed(std::uint32_t aSessionID);
  // Answers one application request; DBIERR_NX_MSGUNKNOWN for a number it does not know,
  // DBIERR_INVALIDPARAM for a body that is too short or too long.
  TnxErrorCode Serve(std::uint32_t aSessionID, std::uint32_t aMsg, const std::vector<std::uint8_t>& aBody,
                     std::vector<std::uint8_t>& aReply);
  std::size_t ClientCount();
  // Adds a plug-in (one of an identifier that is there replaces it).
  void RegisterPlugin(TAppServerPlugin aPlugin);
  // The documents of requests 4130 and 4131 and the text of 4128 (empty for an unknown plug-in).
  std::string PluginListXml();
  std::string PluginStatisticsXml();
  std::string PluginInfoText(const std::string& aId);
  // Messages waiting for a client (the tests look at the queues).
  std::size_t Waiting(TCID aCID);

private:
  struct TQueued {
    std::uint8_t Kind = 0;
    std::string Text;
    std::uint32_t Sender = 0;
  };
  struct TSessionState {
    std::uint32_t ID = 0;
    TAscChannelKind Kind = ckUnprotected;
    // The key the log-in handed out; sessions that present it work on the data.
    std::string SessionKey;
    std::string OsUser;  // known to the server, empty when it is not
    std::string Peer;    // the channel's address without its port (the log-in back-off's)
    TClientData Client;  // CID 0 until the handshake
    bool Administrator = false;
    // Whether the user held the right to see the clients' table at the log-in (its notices).
    bool ShowClients = false;
    std::deque<TQueued> Queue;
  };
  TnxErrorCode Dispatch(TSessionState& S, std::uint32_t aMsg, TAscReader& r, TAscWriter& w);
  // The one check of what a request needs of its session (the table of requests in the .cpp):
  // 0, or its refusal; an unknown request is DBIERR_NX_MSGUNKNOWN.
  TnxErrorCode Admitted(TSessionState& S, std::uint32_t aMsg);
  // The log-in request: the session's state read and written under FLock, the back-off and the
  // password check outside it.
  TnxErrorCode ServeLogin(std::uint32_t aSessionID, TAscReader& r, TAscWriter& w);
  // Another application of the server's settings by its identifier (letter case ignored).
  const TAppRecordSettings::TSharedApp* SharedApp(const std::string& aIdent) const;
  void Post(TSessionState& aFrom, TCID aRecipient, std::uint8_t aKind, const std::string& aText);
  void BroadcastClientsChanged(std::uint32_t aExceptSession);
  // Hands the session a key of its log-in, or drops it with every engine session opened with it.
  std::string GrantKey(TSessionState& S);
  void RevokeKey(TSessionState& S);
  // Whether the session's user holds a right, judged as the client judges it: the user's set and
  // the sets of the user's groups rebuilt against the rights the server checks.
  bool UserHasRight(const TSessionState& S, const std::string& aRight);
  bool TableFile(const std::string& aDatabase, const std::string& aTable, std::string& aPath);
  void RegisterOwnPlugins();
  const TAppServerPlugin* FindPlugin(const std::string& aId) const;

  TAppServerSettings FSettings;
  IAccountStore& FStore;
  TLoginService FLogin;
  TnxLoginThrottle FThrottle;
  TnxLoginGuard FGuard{FThrottle};
  TApplicationData FApp;
  std::mutex FLock;
  std::map<std::uint32_t, TSessionState> FSessions;
  // The gate of the engine requests, apart from FLock (held through a log-in's hashing): the keys
  // of logged-in application sessions and the engine sessions opened with each.
  std::shared_mutex FGateLock;
  std::unordered_map<std::string, std::uint32_t> FKeys;
  std::unordered_map<std::uint32_t, std::uint32_t> FEngineSessions;  // engine session -> its application session
  TCID FNextCID = 1;
  std::vector<TAppServerPlugin> FPlugins;
  TDateTime FStarted = 0;
  // What the server's own plug-ins count.
  std::uint64_t FPosted = 0, FDelivered = 0, FDropped = 0, FLoginsOk = 0, FLoginsFailed = 0;
};

// The rights the server itself checks (their key paths).
extern const char* const AppRightSendMessage;   // "SystemMnu\ConnectedClients\SendMessage"
extern const char* const AppRightHaltRelation;  // "SystemMnu\ConnectedClients\HaltRelation"
extern const char* const AppRightShowClients;   // "SystemMnu\ConnectedClients\Show"
extern const char* const AppRightPluginInfo;    // "SystemMnu\PluginInfo"
// The identifiers of the server's own plug-ins: messages, log-ins, synchronisation (inactive).
extern const char* const AppPluginMessagesId;
extern const char* const AppPluginLoginsId;
extern const char* const AppPluginSyncId;

// The command handler korvi-server (or the in-process server) gives one channel: application
// requests go to the application server, everything else to the engine's handler.
class TAppCommandHandler : public TnxBaseCommandHandler {
public:
  TAppCommandHandler(TnxBaseCommandHandler* aInner, TAppServer* aServer, TAscChannelKind aKind)
      : FInner(aInner), FServer(aServer), FKind(aKind) {}
  TnxErrorCode bchAddSession(const TnxLoginInfo& aLogin, std::uint32_t& aSessionID,
                             std::uint32_t& aServerVersion) override;
  TnxErrorCode bchRemoveSession(std::uint32_t aSessionID) override;
  void bchSessionFailed(std::uint32_t aSessionID) override;
  // The data only for sessions of a logged-in application user: every request that is not an
  // application request (the remote objects' too) of another session is refused here.
  TnxErrorCode bchAdmit(const TnxDataMessage& aMessage) override;
  void bchProcessMessage(const TnxDataMessage& aMessage) override;

private:
  TnxBaseCommandHandler* FInner;
  TAppServer* FServer;
  TAscChannelKind FKind;
};

// The in-process server (S_AppInProc.cpp, apart from the request handling above).
// The in-process library's entries over a server on aDataFolder: registered with the client,
// so that the address "<dll>" reaches it. The store is made by aMakeStore at Init; without it,
// the engine's account tables in aDataFolder + ".korvi-app".
void InstallAppServerLibrary(const std::string& aDataFolder, TAppServerSettings aSettings,
                             std::function<std::unique_ptr<IAccountStore>()> aMakeStore);
// The in-process server while the library is initialised (the tests reach its state).
TAppServer* InProcessAppServer();

// The user name of a uid; empty when it has none.
std::string OsUserOfUid(unsigned aUid);
// aBytes random bytes in lower-case hexadecimal (installation identifiers, session keys, the
// in-process server's engine password).
std::string AppServerRandomHex(std::size_t aBytes);

}  // namespace korvi
