#pragma once
// The application-server client: the program's only way to the application server. It connects
// in-process ("<dll>", the server library linked into the program), over the Unix socket of a
// server on this machine ("unix:" followed by the socket's path) or over TLS to a server by host
// and port; every question is a numbered request on the engine session of that connection. It
// keeps the server's identity, the application record and the table of connected clients, logs
// users in and out, and polls the server for messages on a timer of the user-interface thread.

#include <QObject>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "appserver/client/T_ASC.h"
#include "appserver/client/asmAppData.h"

namespace korvi {

// What carries the requests. Login travels only over the protected kinds (in-process, the Unix
// socket of our own user, TLS); another kind may carry the rest.
enum TAscChannelKind { ckInProcess, ckLocalSocket, ckTls, ckUnprotected };

class IAscChannel {
public:
  virtual ~IAscChannel() = default;
  virtual TAscChannelKind Kind() const = 0;
  // False with the error's text when the request failed; aReply holds the reply's body.
  virtual bool Request(std::uint32_t aMsg, std::uint32_t aTimeout, const std::vector<std::uint8_t>& aArgs,
                       std::vector<std::uint8_t>& aReply, std::string& aError) = 0;
};

// The entries of the in-process server library. The program that carries the server registers
// them (InstallAppServerLibrary of appserver/server); a client without them reports the library
// as missing.
struct TAscServerLibrary {
  std::uint16_t (*Version)() = nullptr;
  bool (*Init)() = nullptr;
  // The in-process transport's handle as a decimal text, at most aSize - 1 characters.
  bool (*GetTransportHandler)(char* aText, int aSize) = nullptr;
  // The engine account of the in-process connection (made fresh by Init: no fixed password).
  bool (*GetEngineAccount)(char* aUser, int aUserSize, char* aPassword, int aPasswordSize) = nullptr;
  void (*Done)() = nullptr;
};
void AscRegisterServerLibrary(const TAscServerLibrary* aLibrary);
// The library's use count (the tests watch the library's lifetime by it).
int AscServerLibraryUseCount();

// Connectors of in-process transports by handle: the server library registers its own.
using TAscInProcConnector = std::function<int()>;  // a connected socket of the client's end, or -1
std::uint32_t AscRegisterInProcConnector(TAscInProcConnector aConnector);
void AscUnregisterInProcConnector(std::uint32_t aHandle);

// How a remote server is trusted and which engine account the connection uses: settings of the
// installation (no built-in password).
struct TAscRemoteSettings {
  std::string Fingerprint;  // SHA-256 of the server's certificate, or
  std::string CAFile;       // a CA that signed it
  std::string EngineUser = "$bpu21$";
  std::string EnginePassword;
};

// Synchronisation information of a database (the server's project).
enum TSyncInfoState : std::uint8_t { sisError = 0, sisProjectOk = 1, sisProjectNotFound = 2 };
enum TSyncProjectState : std::uint8_t { psStop = 0, psRun = 1, psError = 2, psWarning = 3, psStarting = 4, psStopping = 5 };
enum TSyncKeyMode : std::uint8_t { smOnline = 0, smOffline = 1 };
struct TSyncProjectTable {
  std::string Name, Password;
  bool Access = false, Controll = false, CompleteDoc = false, CompleteArchive = false;
};
struct TSyncOnlineInfo {
  std::uint32_t Parent = 0, Id = 0;
};
struct TSyncProjectStat {
  std::int32_t ActionCount = 0, ActionPartCount = 0, RequestWaitingCount = 0, RequestWaitingPartCount = 0,
               RequestSendCount = 0, RequestSendPartCount = 0, MsgCount = 0;
  std::int64_t Income = 0, Outcome = 0;
  TDateTime LastTime = 0, StartTime = 0, LastSyncTime = 0;
};
struct TSyncInfoAnswer {
  TSyncInfoState Result = sisError;
  TSyncProjectState State = psError;
  std::string StateMsg;
  std::vector<TSyncProjectTable> Tables;
  std::vector<TSyncOnlineInfo> OnlineInfo;
  TSyncProjectStat Statistics;
};

// The stored rights sets of the logged-in user as the server keeps them (request 4228).
struct TAscRightsSets {
  bool Administrator = false;
  bool AutoGainRights = false;
  bool HasOwn = false;  // whether the user has a stored set of its own
  std::string Own;
  struct TGroupSet {
    std::uint32_t ID = 0;
    bool Stored = false;
    std::string Text;
  };
  std::vector<TGroupSet> Groups;  // the user's groups
};

using TReceiveMessageEvent = std::function<void(std::uint32_t aSender, const std::string& aMsgData)>;
using TConnectionLostEvent = std::function<void(const std::string& aReason)>;

class TAsc {
public:
  TAsc();
  ~TAsc();
  TAsc(const TAsc&) = delete;
  TAsc& operator=(const TAsc&) = delete;

  TAscRemoteSettings RemoteSettings;
  // Shows a failed request's message (the program's error box); the log when not set.
  std::function<void(const std::string&)> OnMessageError;

  bool Connect(TAppPlatform aAppPlatform, const std::string& aAppSessionName, const std::string& aLocSessionName,
               const std::string& aAddress, std::uint16_t aPort, const std::string& aAppName,
               const std::string& aClientIp, std::string& aError);
  // The same over a channel the caller made (another medium, or the tests' scripted server).
  bool ConnectOver(std::unique_ptr<IAscChannel> aChannel, TAppPlatform aAppPlatform, const std::string& aAppName,
                   const std::string& aClientIp, std::string& aError);
  void Disconnect();
  bool Login(const std::string& aUserName, const std::string& aPassword, const std::string& aNewPassword,
             std::uint32_t& aUserId, std::uint8_t& aStateType, std::string& aStateMsg, bool& aChangePassword);
  void Logout();

  // One tick of the poll timer: fetches every waiting message.
  void PollMessages();
  void SetReceiveMessage(std::uint8_t aMsgType, TReceiveMessageEvent aValue);
  TReceiveMessageEvent GetReceiveMessage(std::uint8_t aMsgType) const;
  TConnectionLostEvent OnConnectionLost;
  QTimer& MsgTimer() { return FMsgTimer; }

  void PostMessage(TCID aRecipient, std::uint8_t aMsgType, const std::string& aMsgData);
  TDateTime ServerTime();
  TDateTime GetTableTime(const std::string& aDatabaseName, const std::string& aTableName);
  std::int64_t GetTableSize(const std::string& aDatabaseName, const std::string& aTableName);
  void UpdateClients();
  const TClientDataTable& ClientDataTable() const { return FClientDataTable; }
  TClientData ClientInfo(TCID aCID) const;
  TClientData FindClient(std::uint32_t aUser) const;
  std::string GetKeyValue(const std::string& aKey);
  void SetKeyValue(const std::string& aKey, const std::string& aValue);
  // The same without a message box: false with the error's text (a caller that reads often, or
  // one that reports a refused write itself).
  bool TryGetKeyValue(const std::string& aKey, std::string& aValue, std::string& aError);
  bool TrySetKeyValue(const std::string& aKey, const std::string& aValue, std::string& aError);
  std::string AppList();
  std::string AppDbProxy(const std::string& aAppName, std::uint8_t aLayer);
  std::string AppIdentList();
  std::string AppNameOf(const std::string& aIdent);
  std::string AppTitleOf(const std::string& aIdent);
  std::string AppIdentOfDatabase(const std::string& aDatabase);
  bool PluginExists(const std::string& aPluginId);
  std::string PluginInfo(const std::string& aPluginId);
  std::string PluginList();
  std::string PluginStatistics();
  // The logged-in user's stored rights sets; false with the error's text when the server refused.
  bool UserRightsSets(TAscRightsSets& aSets, std::string& aError);
  // The password an engine session of this client presents to work on the server's data: the
  // engine account's password with the session key of the log-in (AscEngineLoginPassword).
  std::string EngineLoginPassword() const;
  // Result code of the plug-in (0 "OK" ... 7); aMsg is the code's text when it is not 0.
  bool PluginMessage(const std::string& aPluginId, std::int32_t aActionId, const std::vector<std::uint8_t>& aRequest,
                     std::vector<std::uint8_t>& aReply, std::string& aMsg);
  std::string UpdateVersion();

  // Synchronisation information, answered from a one-second cache per database (failures too).
  TSyncInfoAnswer SyncInfo(const std::string& aDatabaseName);
  bool SyncTableExists(const std::string& aDatabaseName, const std::string& aTableName, bool& aExists,
                       std::string& aError);
  // Whether the user may change the table now.
  bool SyncTableAccess(const std::string& aDatabaseName, const std::string& aTableName, std::string& aError,
                       bool aWithControll);
  bool SyncServerExists(const std::string& aDatabaseName, std::uint32_t aServerId, bool& aExists,
                        std::string& aError);
  // The archived changes of records (their identities in a table, the name compared without
  // regard to case) from the server's archive (request 4168): true with the lines when the server
  // gives them; false with the server's words (aMsgType 1 for an error) or the request's failure,
  // and false with every output empty without a session. The lines of a reply that does not
  // decode whole are not believed.
  bool SyncDbHistory(const std::vector<TGrfIdt>& aIdts, const std::string& aTableName,
                     std::vector<TAscDbHistoryLine>& aHistory, std::uint8_t& aMsgType, std::string& aMsg);
  TSyncKeyMode SyncKeyMode = smOnline;
  // The clock of the cache and of the synchronisation checks (the tests move it).
  std::function<TDateTime()> Clock = [] { return Now(); };
  // Whether a database is the proxy of the vector layer.
  bool IsGrfProxy(const std::string& aDatabaseName) const;

  TCID OwnCID() const { return FCID; }
  TVersion ServerVersion() const { return FServerVersion; }
  std::string ServerVersionInfo() const { return FServerVersionInfo; }
  std::int32_t ServerId() const { return FServerId; }
  std::string ServerName() const { return FServerName; }
  std::string ServerAddress() const { return FAddress; }
  std::uint16_t ServerPort() const { return FPort; }
  std::string AppName() const { return FAppName; }
  std::string ClientIp() const { return FClientIp; }
  TAppPlatform AppPlatform() const { return FAppPlatform; }
  bool ServerIsDLL() const;
  // The record read at the last successful log-in; none before.
  TApplicationData* App() const { return FApp.get(); }
  bool GetEnabledModule(TAppModule aModule) const { return FApp && FApp->GetEnabledAppModule(aModule); }
  std::string GetAppvar(const std::string& aName) const { return FApp ? FApp->GetAppVar(aName) : std::string(); }
  // The name under which this installation is known to the server, and the server installation's
  // identifier (both from the handshake's reply).
  std::string InstallationName() const { return FAppName; }
  std::string ServerInstallationId() const { return FServerInstallationId; }
  // The session key the server gave at log-in: engine sessions that present it work on the
  // server's data (the record counter also joins its user with it).
  std::string LoginToken() const { return FLoginToken; }
  bool LoggedIn() const { return FLoggedIn; }
  std::string VersionInfo() const;
  bool Connected() const { return FChannel != nullptr && FCID != 0; }
  // The channel, for the tests and the benchmarks.
  IAscChannel* Channel() const { return FChannel.get(); }

private:
  // Sends a request on the connection; false without a channel (aNoSession) or on failure.
  bool Send(std::uint32_t aMsg, const TAscWriter& aArgs, std::vector<std::uint8_t>& aReply, std::string& aError,
            bool& aNoSession);
  // A request whose failure is shown with a prefix; false without a session or on failure.
  bool SendShown(std::uint32_t aMsg, const TAscWriter& aArgs, std::vector<std::uint8_t>& aReply,
                 const std::string& aPrefix);
  void ShowError(const std::string& aText);
  void ConnectionLost(const std::string& aReason);
  bool ReadAppRecord(std::string& aError);
  // Reads the clients' table; a refusal is shown only when aShown.
  void RefreshClients(bool aShown);

  std::string FAppSessionName, FLocSessionName, FAddress, FAppName, FClientIp;
  std::uint16_t FPort = 0;
  TAppPlatform FAppPlatform = apMap;
  TCID FCID = 0;
  TVersion FServerVersion;
  std::string FServerVersionInfo;
  std::int32_t FServerId = 0;
  std::string FServerName, FServerInstallationId, FLoginToken;
  bool FLoggedIn = false;
  std::unique_ptr<TApplicationData> FApp;
  std::unique_ptr<IAscChannel> FChannel;
  bool FUsesLibrary = false;
  struct TSyncInfoEntry {
    TDateTime Time = 0;
    std::string DatabaseName;
    TSyncInfoAnswer Answer;
  };
  std::vector<TSyncInfoEntry> FSyncInfo;
  bool Handshake(TAppPlatform aAppPlatform, const std::string& aAppName, std::string& aError);
  QTimer FMsgTimer;
  std::array<TReceiveMessageEvent, AscMsgTypeCount> FReceiveMessage;
  TClientDataTable FClientDataTable;
};

// Identity of this workstation for the handshake.
std::string GetWorkstationName();
std::string GetWorkstationAddress();
std::string GetWorkstationId();
std::string GetProcessUserName();

}  // namespace korvi
