#include "appserver/client/M_Asc.h"

#include <netdb.h>
#include <arpa/inet.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "base/R_Hash.h"
#include "base/R_Log.h"
#include "engine/base/nxllErrors.h"
#include "engine/remote/client/nxrcRemoteServer.h"
#include "engine/remote/transport/nxtrLocalSocket.h"
#include "engine/remote/transport/nxtrTlsTcp.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

std::mutex& AscLibraryLock() {
  static std::mutex m;
  return m;
}
const TAscServerLibrary* gAscLibrary = nullptr;
int gAscLibraryUses = 0;
bool gAscLibraryInitialised = false;

std::mutex& AscConnectorLock() {
  static std::mutex m;
  return m;
}
std::map<std::uint32_t, TAscInProcConnector>& AscConnectors() {
  static std::map<std::uint32_t, TAscInProcConnector> m;
  return m;
}
std::uint32_t gAscNextConnector = 1;

// The client end of an in-process connection: a socket pair whose other end the server library
// serves on a thread of its own.
class TAscInProcClientTransport : public TnxPooledClientTransport {
public:
  explicit TAscInProcClientTransport(std::uint32_t aHandle) : FHandle(aHandle) {}
  ~TAscInProcClientTransport() override { Stop(); }
  std::unique_ptr<TnxChannel> Connect(std::uint32_t) override {
    TAscInProcConnector c;
    {
      std::lock_guard<std::mutex> g(AscConnectorLock());
      auto it = AscConnectors().find(FHandle);
      if (it != AscConnectors().end()) c = it->second;
    }
    int fd = c ? c() : -1;
    if (fd < 0) throw EnxTransportException(DBIERR_NX_CANNOTCONNECT);
    return nxLocalChannel(fd, "in-process");
  }

private:
  std::uint32_t FHandle;
};

// Requests on an engine session of the remoting.
class TAscEngineChannel : public IAscChannel {
public:
  TAscEngineChannel(TAscChannelKind aKind, std::unique_ptr<TnxPooledClientTransport> aTransport)
      : FKind(aKind), FTransport(std::move(aTransport)) {
    FTransport->CompressType = nxCompressZlib;
    FEngine = std::make_unique<TnxRemoteServerEngine>();
    FEngine->SetTransport(FTransport.get());
  }
  ~TAscEngineChannel() override {
    if (FSession) TnxAbstractServerObject::Free(FSession);
    FEngine->SetActive(false);
    FTransport->Stop();
  }
  bool Open(const std::string& aUser, const std::string& aPassword, std::string& aError) {
    TnxErrorCode r = 0;
    try {
      r = FEngine->SessionOpen(FSession, aUser, aPassword, "", AscRequestTimeout);
    } catch (const std::exception& e) {
      aError = e.what();
      return false;
    }
    if (r != 0) {
      // The transport's own reason where it left one (a certificate not trusted), else the code's.
      TnxErrorCode last = 0;
      std::string why;
      EnxBaseException::GetLastConvertedException(last, why);
      aError = last == r && !why.empty() ? why : nxErrorCodeToText(r);
      FSession = nullptr;
      return false;
    }
    return true;
  }
  TAscChannelKind Kind() const override { return FKind; }
  bool Request(std::uint32_t aMsg, std::uint32_t aTimeout, const std::vector<std::uint8_t>& aArgs,
               std::vector<std::uint8_t>& aReply, std::string& aError) override {
    aReply.clear();
    auto* s = dynamic_cast<TnxRemoteSession*>(FSession);
    if (!s) {
      aError = nxErrorCodeToText(DBIERR_NX_CANNOTCONNECT);
      return false;
    }
    TnxErrorCode r = s->ProcessRequest(nullptr, aMsg, aTimeout, aArgs.data(), aArgs.size(), &aReply);
    if (r != 0) {
      aError = nxErrorCodeToText(r);
      aReply.clear();
      return false;
    }
    return true;
  }

private:
  TAscChannelKind FKind;
  std::unique_ptr<TnxPooledClientTransport> FTransport;
  std::unique_ptr<TnxRemoteServerEngine> FEngine;
  TnxAbstractSession* FSession = nullptr;
};

// The build's date and time as people here write them ("16.12.2026 20:41:05"); the compiler's
// __DATE__ is "Dec 16 2026", which the server's sessions dialog would show as it stands.
std::string AscBuildTimeText() {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::string date = __DATE__;  // "Mmm dd yyyy", the day padded with a blank
  int month = 0;
  for (int m = 0; m < 12; ++m)
    if (date.compare(0, 3, kMonths[m]) == 0) month = m + 1;
  const int day = std::atoi(date.c_str() + 4);
  return Format("%.2d.%.2d.%s %s", day, month, date.substr(7), std::string(__TIME__));
}

std::string OperatingSystemText() {
  utsname u{};
  if (uname(&u) != 0) return "Linux";
  return std::string(u.sysname) + " " + u.release + " " + u.version + " " + u.machine;
}

}  // namespace

void AscRegisterServerLibrary(const TAscServerLibrary* aLibrary) {
  std::lock_guard<std::mutex> g(AscLibraryLock());
  gAscLibrary = aLibrary;
}

int AscServerLibraryUseCount() {
  std::lock_guard<std::mutex> g(AscLibraryLock());
  return gAscLibraryUses;
}

std::uint32_t AscRegisterInProcConnector(TAscInProcConnector aConnector) {
  std::lock_guard<std::mutex> g(AscConnectorLock());
  std::uint32_t h = gAscNextConnector++;
  AscConnectors()[h] = std::move(aConnector);
  return h;
}

void AscUnregisterInProcConnector(std::uint32_t aHandle) {
  std::lock_guard<std::mutex> g(AscConnectorLock());
  AscConnectors().erase(aHandle);
}

std::string GetWorkstationName() {
  char buf[256] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return std::string();
  return std::string(buf).substr(0, 16);
}

std::string GetWorkstationAddress() {
  std::string host = GetWorkstationName();
  char full[256] = {};
  if (gethostname(full, sizeof full - 1) == 0 && host.empty()) host = full;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* res = nullptr;
  if (host.empty() || getaddrinfo(full[0] ? full : host.c_str(), nullptr, &hints, &res) != 0 || !res) return std::string();
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr, text, sizeof text);
  freeaddrinfo(res);
  return text;
}

std::string GetWorkstationId() {
  // The machine's identity of the system in place of a volume's serial number.
  std::string id;
  std::ifstream f("/etc/machine-id");
  std::getline(f, id);
  return Format("MW-%.10d", static_cast<std::int64_t>(StrElfHash(id)));
}

std::string GetProcessUserName() {
  passwd pw{};
  passwd* out = nullptr;
  char buf[4096];
  if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &out) == 0 && out) return out->pw_name;
  return std::string();
}

TAsc::TAsc() {
  FMsgTimer.setInterval(5000);
  QObject::connect(&FMsgTimer, &QTimer::timeout, [this] { PollMessages(); });
  // The client's own table of connected clients follows every change on the server.
  FReceiveMessage[mtUpdateClients] = [this](std::uint32_t, const std::string&) { RefreshClients(false); };
}

TAsc::~TAsc() {
  FMsgTimer.stop();
  if (FChannel) Disconnect();
}

bool TAsc::ServerIsDLL() const { return SameText(FAddress, "<dll>"); }

std::string TAsc::VersionInfo() const {
  return Format("KORVI: %s / AppClient: %d.%d / VizerDb: 4.50",
                AscBuildTimeText(), AppClientVersion >> 8, AppClientVersion & 0xFF);
}

void TAsc::ShowError(const std::string& aText) {
  if (OnMessageError)
    OnMessageError(aText);
  else
    WriteLog(mtErr, aText);
}

bool TAsc::Connect(TAppPlatform aAppPlatform, const std::string& aAppSessionName, const std::string& aLocSessionName,
                   const std::string& aAddress, std::uint16_t aPort, const std::string& aAppName,
                   const std::string& aClientIp, std::string& aError) {
  aError.clear();
  if (FChannel) Disconnect();
  FAppSessionName = aAppSessionName;
  FLocSessionName = aLocSessionName;
  FAppPlatform = aAppPlatform;
  FAddress = aAddress;
  FPort = aPort;
  FAppName = aAppName;
  FClientIp = aClientIp.empty() ? GetWorkstationAddress() : aClientIp;

  std::unique_ptr<TAscEngineChannel> channel;
  std::string user, password, hostText;
  if (ServerIsDLL()) {
    const TAscServerLibrary* lib;
    {
      std::lock_guard<std::mutex> g(AscLibraryLock());
      lib = gAscLibrary;
      if (!lib || !lib->Init || !lib->GetTransportHandler || !lib->GetEngineAccount) {
        aError = "Nenalezena knihovna serveru.";
        return false;
      }
      if (!gAscLibraryInitialised) {
        std::uint16_t v = lib->Version ? lib->Version() : 0;
        if (v != AppClientVersion) {
          aError = Format("Knihovna serveru (v. %d.%d) není stejné verze s aplikací (v. %d.%d)",
                          v >> 8, v & 0xFF, AppClientVersion >> 8, AppClientVersion & 0xFF);
          return false;
        }
        if (!lib->Init()) throw EAbort("");
        gAscLibraryInitialised = true;
        gAscLibraryUses = 0;
      }
      char handle[256] = {}, u[256] = {}, p[256] = {};
      if (!lib->GetTransportHandler(handle, sizeof handle) || !lib->GetEngineAccount(u, sizeof u, p, sizeof p)) {
        aError = "Nenalezena knihovna serveru.";
        return false;
      }
      ++gAscLibraryUses;
      FUsesLibrary = true;
      hostText = handle;
      user = u;
      password = p;
      std::fill(std::begin(p), std::end(p), '\0');
    }
    channel = std::make_unique<TAscEngineChannel>(
        ckInProcess, std::make_unique<TAscInProcClientTransport>(static_cast<std::uint32_t>(std::stoul(hostText))));
  } else if (aAddress.rfind("unix:", 0) == 0) {
    hostText = aAddress;
    channel = std::make_unique<TAscEngineChannel>(ckLocalSocket,
                                                  std::make_unique<TnxLocalClientTransport>(aAddress.substr(5)));
    user = RemoteSettings.EngineUser;
    password = RemoteSettings.EnginePassword;
  } else {
    hostText = aAddress;
    channel = std::make_unique<TAscEngineChannel>(
        ckTls, std::make_unique<TnxTlsTcpClientTransport>(
                   aAddress, aPort, TnxTlsClientTrust{RemoteSettings.CAFile, RemoteSettings.Fingerprint}));
    user = RemoteSettings.EngineUser;
    password = RemoteSettings.EnginePassword;
  }
  std::string openError;
  bool opened = channel->Open(user, password, openError);
  std::fill(password.begin(), password.end(), '\0');
  if (!opened) {
    if (openError.find(nxTlsCertificateRefusedText) != std::string::npos)
      aError = std::string(nxTlsCertificateRefusedText) + " (server " + hostText + ":" + std::to_string(aPort) + ").";
    else
      aError = "Aplikační server nenalezen na adrese " + hostText + ":" + std::to_string(aPort);
    if (!openError.empty()) WriteLog(mtErr, aError + " (" + openError + ")");
    if (FUsesLibrary) {
      std::lock_guard<std::mutex> g(AscLibraryLock());
      --gAscLibraryUses;
      FUsesLibrary = false;
    }
    return false;
  }
  FChannel = std::move(channel);
  return Handshake(aAppPlatform, aAppName, aError);
}

bool TAsc::ConnectOver(std::unique_ptr<IAscChannel> aChannel, TAppPlatform aAppPlatform, const std::string& aAppName,
                       const std::string& aClientIp, std::string& aError) {
  aError.clear();
  if (FChannel) Disconnect();
  FAppPlatform = aAppPlatform;
  FAddress.clear();
  FPort = 0;
  FAppName = aAppName;
  FClientIp = aClientIp.empty() ? GetWorkstationAddress() : aClientIp;
  FChannel = std::move(aChannel);
  return Handshake(aAppPlatform, aAppName, aError);
}

bool TAsc::Handshake(TAppPlatform aAppPlatform, const std::string& aAppName, std::string& aError) {
  TAscWriter w;
  w.Version(TVersion(AppClientVersion));
  w.U8(aAppPlatform);
  w.Version(TVersion(AppClientVersion));
  w.Utf16("");
  w.Utf16(aAppName);
  w.Utf16(GetWorkstationId());
  w.Utf16(FClientIp);
  w.Utf16(GetWorkstationName());
  w.Utf16(VersionInfo());
  w.DateTime(Now());
  w.Utf16(OperatingSystemText());
  w.Utf16("PC");
  std::vector<std::uint8_t> reply;
  bool noSession = false;
  std::string error;
  if (!Send(ascreq::Handshake, w, reply, error, noSession)) {
    aError = "MapConnect: " + error;
    return false;
  }
  TAscReader r(reply);
  FCID = r.U32();
  if (FCID == 0) {
    aError = r.Ansi();
    return false;
  }
  FServerVersion = r.Version();
  FServerVersionInfo = r.Utf16();
  FServerId = r.I32();
  FServerName = r.Utf16();
  FServerInstallationId = r.Utf16();
  // The server tells nothing more before a log-in: the record, the clients and the messages
  // come once a user has logged in.
  FMsgTimer.setInterval(ServerIsDLL() ? 1000 : 5000);
  return true;
}

bool TAsc::ReadAppRecord(std::string& aError) {
  std::vector<std::uint8_t> reply;
  std::string error;
  bool noSession = false;
  if (!Send(ascreq::AppRecord, TAscWriter(), reply, error, noSession)) {
    aError = "AppSettings: " + error;
    return false;
  }
  auto app = std::make_unique<TApplicationData>();
  if (!app->LoadDocumentText(std::string(reply.begin(), reply.end()))) {
    aError = "AppSettings: záznam aplikace není platný dokument XML";
    return false;
  }
  FApp = std::move(app);
  return true;
}

void TAsc::Disconnect() {
  FMsgTimer.stop();
  if (FChannel) {
    std::vector<std::uint8_t> reply;
    std::string error;
    if (!FChannel->Request(ascreq::Disconnect, AscRequestTimeout, {}, reply, error)) ShowError("Disconnect: " + error);
  }
  FCID = 0;
  FServerId = 0;
  FServerName.clear();
  FLoginToken.clear();
  FLoggedIn = false;
  FChannel.reset();
  if (FUsesLibrary) {
    FUsesLibrary = false;
    std::lock_guard<std::mutex> g(AscLibraryLock());
    if (--gAscLibraryUses <= 0 && gAscLibraryInitialised) {
      gAscLibraryUses = 0;
      gAscLibraryInitialised = false;
      if (gAscLibrary && gAscLibrary->Done) gAscLibrary->Done();
    }
  }
}

bool TAsc::Send(std::uint32_t aMsg, const TAscWriter& aArgs, std::vector<std::uint8_t>& aReply, std::string& aError,
                bool& aNoSession) {
  aReply.clear();
  aNoSession = !FChannel;
  if (aNoSession) {
    aError = "Spojení se serverem nenavázáno";
    return false;
  }
  return FChannel->Request(aMsg, AscRequestTimeout, aArgs.Data, aReply, aError);
}

bool TAsc::SendShown(std::uint32_t aMsg, const TAscWriter& aArgs, std::vector<std::uint8_t>& aReply,
                     const std::string& aPrefix) {
  std::string error;
  bool noSession = false;
  if (Send(aMsg, aArgs, aReply, error, noSession)) return true;
  if (!noSession) ShowError(aPrefix + error);
  return false;
}

bool TAsc::Login(const std::string& aUserName, const std::string& aPassword, const std::string& aNewPassword,
                 std::uint32_t& aUserId, std::uint8_t& aStateType, std::string& aStateMsg, bool& aChangePassword) {
  aUserId = 0;
  // Passwords travel only where nobody else can read them.
  if (FChannel && FChannel->Kind() == ckUnprotected) {
    aStateType = 1;
    aStateMsg = "Chyba: přihlášení je možné jen přes chráněné spojení";
    return false;
  }
  TAscWriter w;
  w.Utf16(GetProcessUserName());
  w.Utf16(aUserName);
  w.Utf16(aPassword);
  w.Utf16(aNewPassword);
  w.Bool(aChangePassword);
  std::vector<std::uint8_t> reply;
  std::string error;
  bool noSession = false;
  bool ok = Send(ascreq::Login, w, reply, error, noSession);
  std::fill(w.Data.begin(), w.Data.end(), 0);
  if (!ok) {
    aStateType = 1;
    aStateMsg = "Chyba: " + error;
    return false;
  }
  TAscReader r(reply);
  aUserId = r.U32();
  aStateType = r.U8();
  aStateMsg = r.Utf16();
  aChangePassword = r.Bool();
  std::string token = r.Ansi();
  if (aUserId == 0) return false;
  FLoginToken = token;
  FLoggedIn = true;
  // What the server tells a logged-in user only: the application record, the clients' table
  // (for holders of its right) and the messages.
  std::string recordError;
  if (!ReadAppRecord(recordError)) WriteLog(mtErr, recordError);
  RefreshClients(false);
  FMsgTimer.start();
  return true;
}

void TAsc::Logout() {
  FMsgTimer.stop();
  std::vector<std::uint8_t> reply;
  SendShown(ascreq::Logout, TAscWriter(), reply, "UserLogout: ");
  FLoginToken.clear();
  FLoggedIn = false;
}

std::string TAsc::EngineLoginPassword() const {
  return AscEngineLoginPassword(RemoteSettings.EnginePassword, FLoginToken);
}

bool TAsc::UserRightsSets(TAscRightsSets& aSets, std::string& aError) {
  aSets = TAscRightsSets();
  std::vector<std::uint8_t> reply;
  bool noSession = false;
  if (!Send(ascreq::UserRightsSets, TAscWriter(), reply, aError, noSession)) return false;
  TAscReader r(reply);
  aSets.Administrator = r.Bool();
  aSets.AutoGainRights = r.Bool();
  aSets.HasOwn = r.Bool();
  aSets.Own = r.Utf16();
  std::uint32_t n = r.U32();
  // A group takes at least nine bytes: a count past what the reply holds is not believed.
  for (std::uint32_t i = 0; i < n && !r.Short() && r.Left() >= 9; ++i) {
    TAscRightsSets::TGroupSet g;
    g.ID = r.U32();
    g.Stored = r.Bool();
    g.Text = r.Utf16();
    aSets.Groups.push_back(std::move(g));
  }
  if (r.Short()) {
    aError = "Odpověď serveru s právy není úplná.";
    return false;
  }
  return true;
}

void TAsc::SetReceiveMessage(std::uint8_t aMsgType, TReceiveMessageEvent aValue) {
  if (aMsgType < AscMsgTypeCount) FReceiveMessage[aMsgType] = std::move(aValue);
}

TReceiveMessageEvent TAsc::GetReceiveMessage(std::uint8_t aMsgType) const {
  return aMsgType < AscMsgTypeCount ? FReceiveMessage[aMsgType] : TReceiveMessageEvent();
}

void TAsc::ConnectionLost(const std::string& aReason) {
  FMsgTimer.stop();
  if (OnConnectionLost) OnConnectionLost(aReason);
}

void TAsc::PollMessages() {
  if (!FChannel || !FLoggedIn) return;
  // A bound keeps a server that never answers kind 0 from holding the thread for ever.
  for (int i = 0; i < 100000; ++i) {
    std::vector<std::uint8_t> reply;
    std::string error;
    bool noSession = false;
    if (!Send(ascreq::Poll, TAscWriter(), reply, error, noSession)) {
      ConnectionLost(error);
      return;
    }
    TAscReader r(reply);
    std::uint8_t kind = r.U8();
    std::string text = r.Ansi();
    std::uint32_t sender = r.U32();
    // Kinds past the table have no handler: read and dropped.
    if (kind < AscMsgTypeCount && FReceiveMessage[kind]) {
      TReceiveMessageEvent h = FReceiveMessage[kind];
      h(sender, text);
    }
    if (kind == mtNone || !FChannel) return;
  }
}

void TAsc::PostMessage(TCID aRecipient, std::uint8_t aMsgType, const std::string& aMsgData) {
  TAscWriter w;
  w.U32(aRecipient);
  w.U8(aMsgType);
  w.Ansi(aMsgData);
  std::vector<std::uint8_t> reply;
  SendShown(ascreq::PostMessage, w, reply, "PostMessage: ");
}

TDateTime TAsc::ServerTime() {
  std::vector<std::uint8_t> reply;
  if (!SendShown(ascreq::ServerTime, TAscWriter(), reply, "TAsc.ServerTime: ")) return 0;
  TAscReader r(reply);
  return r.IsoDateTime();
}

TDateTime TAsc::GetTableTime(const std::string& aDatabaseName, const std::string& aTableName) {
  TAscWriter w;
  w.Ansi(aDatabaseName);
  w.Ansi(aTableName);
  std::vector<std::uint8_t> reply;
  if (!SendShown(ascreq::TableTime, w, reply, "GetTableTime: ")) return 0;
  TAscReader r(reply);
  return r.IsoDateTime();
}

std::int64_t TAsc::GetTableSize(const std::string& aDatabaseName, const std::string& aTableName) {
  TAscWriter w;
  w.Ansi(aDatabaseName);
  w.Ansi(aTableName);
  std::vector<std::uint8_t> reply;
  if (!SendShown(ascreq::TableSize, w, reply, "GetTableSize: ")) return 0;
  TAscReader r(reply);
  return static_cast<std::int64_t>(r.U64());
}

void TAsc::UpdateClients() { RefreshClients(true); }

void TAsc::RefreshClients(bool aShown) {
  FClientDataTable.clear();
  std::vector<std::uint8_t> reply;
  if (aShown) {
    if (!SendShown(ascreq::UpdateClients, TAscWriter(), reply, "UpdateClients: ")) return;
  } else {
    // The table is for holders of its right: a refusal of the client's own refresh is no fault.
    std::string error;
    bool noSession = false;
    if (!Send(ascreq::UpdateClients, TAscWriter(), reply, error, noSession)) return;
  }
  TAscReader r(reply);
  std::uint32_t n = r.U32();
  // Each record takes at least 55 bytes: a count past what the reply holds is not believed.
  for (std::uint32_t i = 0; i < n && !r.Short() && r.Left() >= 55; ++i) {
    TClientData c = r.ClientData();
    if (r.Short()) break;
    FClientDataTable.push_back(std::move(c));
  }
}

TClientData TAsc::ClientInfo(TCID aCID) const {
  for (const TClientData& c : FClientDataTable)
    if (c.CID == aCID) return c;
  TClientData none;
  none.CID = aCID;
  return none;
}

TClientData TAsc::FindClient(std::uint32_t aUser) const {
  for (const TClientData& c : FClientDataTable)
    if (c.UserID == aUser) return c;
  return TClientData();
}

std::string TAsc::GetKeyValue(const std::string& aKey) {
  TAscWriter w;
  w.Ansi(aKey);
  std::vector<std::uint8_t> reply;
  if (!SendShown(ascreq::GetKeyValue, w, reply, "GetKeyValue: ")) return std::string();
  TAscReader r(reply);
  return r.Ansi();
}

bool TAsc::TryGetKeyValue(const std::string& aKey, std::string& aValue, std::string& aError) {
  TAscWriter w;
  w.Ansi(aKey);
  std::vector<std::uint8_t> reply;
  bool noSession = false;
  aError.clear();
  if (!Send(ascreq::GetKeyValue, w, reply, aError, noSession)) {
    if (noSession && aError.empty()) aError = "aplikační server není připojen";
    return false;
  }
  TAscReader r(reply);
  aValue = r.Ansi();
  return true;
}

bool TAsc::TrySetKeyValue(const std::string& aKey, const std::string& aValue, std::string& aError) {
  TAscWriter w;
  w.Ansi(aKey);
  w.Ansi(aValue);
  std::vector<std::uint8_t> reply;
  bool noSession = false;
  aError.clear();
  if (Send(ascreq::SetKeyValue, w, reply, aError, noSession)) return true;
  if (noSession && aError.empty()) aError = "aplikační server není připojen";
  return false;
}

void TAsc::SetKeyValue(const std::string& aKey, const std::string& aValue) {
  TAscWriter w;
  w.Ansi(aKey);
  w.Ansi(aValue);
  std::vector<std::uint8_t> reply;
  SendShown(ascreq::SetKeyValue, w, reply, "SetKeyValue: ");
}

std::string TAsc::AppList() {
  std::vector<std::uint8_t> reply;
  if (!SendShown(ascreq::AppList, TAscWriter(), reply, "TAsc.AppList: ")) return std::string();
  TAscReader r(reply);
  std::string text = r.Ansi(), out;
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t at = text.find(',', from);
    std::string item = Trim(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (!item.empty()) out += (out.empty() ? "" : ",") + item;
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return out;
}

std::string TAsc::AppDbProxy(const std::string& aAppName, std::uint8_t aLayer) {
  TAscWriter w;
  w.Ansi(aAppName);
  w.U8(aLayer);
  std::vector<std::uint8_t> reply;
  if (!SendShown(ascreq::AppDbProxy, w, reply, "TAsc.AppDbProxy: ")) return std::string();
  TAscReader r(reply);
  return r.Ansi();
}

std::string TAsc::AppIdentList() {
  std::vector<std::uint8_t> reply;
  if (!SendShown(ascreq::AppIdentList, TAscWriter(), reply, "AppIdentList: ")) return std::string();
  TAscReader r(reply);
  return r.Ansi();
}

std::string TAsc::AppNameOf(const std::string& aIdent) {
  TAscWriter w;
  w.Ansi(aIdent);
  std::vector<std::uint8_t> reply;
  if (!SendShown(ascreq::AppNameOf, w, reply, "AppNameOf: ")) return std::string();
  TAscReader r(reply);
  return r.Ansi();
}

std::string TAsc::AppTitleOf(const std::string& aIdent) {
  TAscWriter w;
  w.Ansi(aIdent);
  std::vector<std::uint8_t> reply;
  if (!SendShown(ascreq::AppTitleOf, w, reply, "AppTitleOf: ")) return std::string();
  TAscReader r(reply);
  return r.Ansi();
}

std::string TAsc::AppIdentOfDatabase(const std::string& aDatabase) {
  TAscWriter w;
  w.Ansi(aDatabase);
  std::vector<std::uint8_t> reply;
  if (!SendShown(ascreq::AppIdentOfDatabase, w, reply, "AppIdentOfDatabase: ")) return std::string();
  TAscReader r(reply);
  return r.Ansi();
}

bool TAsc::PluginExists(const std::string& aPluginId) {
  TAscWriter w;
  w.Ansi(aPluginId);
  std::vector<std::uint8_t> reply;
  if (!SendShown(ascreq::PluginExists, w, reply, "PluginExists: ")) return false;
  TAscReader r(reply);
  return r.Bool();
}

std::string TAsc::PluginInfo(const std::string& aPluginId) {
  TAscWriter w;
  w.Ansi(aPluginId);
  std::vector<std::uint8_t> reply;
  if (!SendShown(ascreq::PluginInfo, w, reply, "PluginInfo: ")) return std::string();
  TAscReader r(reply);
  return r.Ansi();
}

std::string TAsc::PluginList() {
  std::vector<std::uint8_t> reply;
  if (!SendShown(ascreq::PluginList, TAscWriter(), reply, "PluginList: ")) return std::string();
  TAscReader r(reply);
  return r.Ansi();
}

std::string TAsc::PluginStatistics() {
  std::vector<std::uint8_t> reply;
  if (!SendShown(ascreq::PluginStatistics, TAscWriter(), reply, "PluginStatistics: ")) return std::string();
  TAscReader r(reply);
  return r.Ansi();
}

bool TAsc::PluginMessage(const std::string& aPluginId, std::int32_t aActionId,
                         const std::vector<std::uint8_t>& aRequest, std::vector<std::uint8_t>& aReply,
                         std::string& aMsg) {
  static const char* const texts[] = {"OK",
                                      "Chyba v pluginu při obsluze požadavku",
                                      "Spojení se serverem nenavázáno",
                                      "Chyba spojení se serverem",
                                      "Plugin není aktivní",
                                      "Obslužná rutina pluginu nebyla nalezena",
                                      "Výjimka při obsluze požadavku",
                                      "Neočekávaná chyba"};
  aReply.clear();
  TAscWriter w;
  w.Ansi(aPluginId);
  w.I32(aActionId);
  w.U64(aRequest.size());
  w.Bytes(aRequest.data(), aRequest.size());
  std::vector<std::uint8_t> reply;
  bool noSession = false;
  if (!Send(ascreq::PluginMessageStream, w, reply, aMsg, noSession)) return false;
  TAscReader r(reply);
  std::uint8_t code = r.U8();
  std::uint64_t size = r.U64();
  if (size > 0 && size <= r.Left()) aReply = r.Bytes(static_cast<std::size_t>(size));
  if (code == 0) return true;
  aMsg = code < 8 ? texts[code] : texts[7];
  return false;
}

bool TAsc::IsGrfProxy(const std::string& aDatabaseName) const {
  return FApp && SameText(aDatabaseName, FApp->GrfProxy());
}

TSyncInfoAnswer TAsc::SyncInfo(const std::string& aDatabaseName) {
  TDateTime now = Clock();
  const double second = 1.0 / 86400;
  for (std::size_t i = 0; i < FSyncInfo.size();) {
    if (now - FSyncInfo[i].Time > second) {
      FSyncInfo[i] = std::move(FSyncInfo.back());
      FSyncInfo.pop_back();
    } else {
      ++i;
    }
  }
  for (const TSyncInfoEntry& e : FSyncInfo)
    if (AnsiCompareText(e.DatabaseName, aDatabaseName) == 0) return e.Answer;
  TSyncInfoAnswer a;
  TAscWriter w;
  w.Ansi(aDatabaseName);
  std::vector<std::uint8_t> reply;
  std::string error;
  bool noSession = false;
  if (!Send(ascreq::SyncInfo, w, reply, error, noSession)) {
    a.StateMsg = noSession ? "Spojení se serverem nenavázáno" : "Chyba dotazu SyncInfoUpdate";
  } else {
    TAscReader r(reply);
    a.Result = r.U8() ? sisProjectOk : sisProjectNotFound;
    a.StateMsg = r.Ansi();
    std::uint8_t state = r.U8();
    a.State = state <= psStopping ? static_cast<TSyncProjectState>(state) : psError;
    std::uint32_t n = r.U32();
    // A table takes at least 12 bytes: a count past what the reply holds is not believed.
    for (std::uint32_t i = 0; i < n && r.Left() >= 12; ++i) {
      TSyncProjectTable t;
      t.Name = r.Utf16();
      t.Password = r.Utf16();
      t.Access = r.Bool();
      t.Controll = r.Bool();
      t.CompleteDoc = r.Bool();
      t.CompleteArchive = r.Bool();
      if (r.Short()) break;
      a.Tables.push_back(std::move(t));
    }
    n = r.U32();
    for (std::uint32_t i = 0; i < n && r.Left() >= 8; ++i) a.OnlineInfo.push_back({r.U32(), r.U32()});
    TSyncProjectStat& st = a.Statistics;
    for (std::int32_t* c : {&st.ActionCount, &st.ActionPartCount, &st.RequestWaitingCount, &st.RequestWaitingPartCount,
                            &st.RequestSendCount, &st.RequestSendPartCount, &st.MsgCount})
      *c = r.I32();
    st.Income = static_cast<std::int64_t>(r.U64());
    st.Outcome = static_cast<std::int64_t>(r.U64());
    st.LastTime = r.DateTime();
    st.StartTime = r.DateTime();
    st.LastSyncTime = r.DateTime();
  }
  FSyncInfo.push_back({now, aDatabaseName, a});
  return a;
}

bool TAsc::SyncTableExists(const std::string& aDatabaseName, const std::string& aTableName, bool& aExists,
                           std::string& aError) {
  aExists = false;
  if (IsGrfProxy(aDatabaseName) && !GetEnabledModule(amSynchronization)) return true;
  TSyncInfoAnswer a = SyncInfo(aDatabaseName);
  if (a.Result == sisError) {
    aError = "Synchronizace: " + a.StateMsg;
    return false;
  }
  if (a.Result == sisProjectOk)
    for (const TSyncProjectTable& t : a.Tables)
      if (AnsiCompareText(t.Name, aTableName) == 0) aExists = true;
  return true;
}

bool TAsc::SyncTableAccess(const std::string& aDatabaseName, const std::string& aTableName, std::string& aError,
                           bool aWithControll) {
  if (IsGrfProxy(aDatabaseName) && !GetEnabledModule(amSynchronization)) return true;
  TSyncInfoAnswer a = SyncInfo(aDatabaseName);
  if (a.Result == sisError) {
    aError = "Synchronizace: " + a.StateMsg;
    return false;
  }
  if (a.Result == sisProjectNotFound) return true;
  const TSyncProjectTable* found = nullptr;
  for (const TSyncProjectTable& t : a.Tables)
    if (AnsiCompareText(t.Name, aTableName) == 0) {
      found = &t;
      break;
    }
  if (!found) return true;
  if (!found->Access) {
    aError = "Synchronizace: nemáte aktivní přístup k souboru <b>" + aTableName + "</b>";
    return false;
  }
  if (aWithControll && !found->Controll) {
    aError = "Synchronizace: nemáte povoleno kontrolovat soubor<b>" + aTableName + "</b>";
    return false;
  }
  if (a.State == psStop || (a.State != psRun && SyncKeyMode == smOnline)) {
    aError = "Synchronizace neběží: " + a.StateMsg;
    return false;
  }
  if (Clock() <= a.Statistics.LastSyncTime + 4) return true;
  aError = a.State == psRun ? "Probíhá synchronizace dat" : "Příliš dlouho bez spojení. Proveďte synchronizaci dat";
  return false;
}

bool TAsc::SyncServerExists(const std::string& aDatabaseName, std::uint32_t aServerId, bool& aExists,
                            std::string& aError) {
  aExists = false;
  TSyncInfoAnswer a = SyncInfo(aDatabaseName);
  if (a.Result == sisProjectNotFound) return true;
  if (a.Result == sisProjectOk && a.State == psRun) {
    for (const TSyncOnlineInfo& o : a.OnlineInfo)
      if (o.Parent == 0 && o.Id == aServerId) aExists = true;
    return true;
  }
  aError = "Synchronizace: " + a.StateMsg;
  return false;
}

bool TAsc::SyncDbHistory(const std::vector<TGrfIdt>& aIdts, const std::string& aTableName,
                         std::vector<TAscDbHistoryLine>& aHistory, std::uint8_t& aMsgType, std::string& aMsg) {
  aHistory.clear();
  aMsgType = 0;
  aMsg.clear();
  TAscWriter w;
  w.U32(static_cast<std::uint32_t>(aIdts.size()));
  for (const TGrfIdt& i : aIdts) w.GrfIdt(i);
  w.Ansi(aTableName);
  std::vector<std::uint8_t> reply;
  std::string error;
  bool noSession = false;
  if (!Send(ascreq::SyncDbHistory, w, reply, error, noSession)) {
    if (!noSession) {
      aMsgType = 1;
      aMsg = error;
    }
    return false;
  }
  TAscReader r(reply);
  TAscDbHistoryReply answer;
  if (!r.DbHistoryReply(answer)) {
    aMsgType = 1;
    aMsg = "Historie záznamů: odpověď serveru je poškozená";
    return false;
  }
  aMsgType = answer.MsgType;
  aMsg = std::move(answer.Msg);
  if (!answer.Result) return false;
  aHistory = std::move(answer.Lines);
  return true;
}

std::string TAsc::UpdateVersion() {
  std::vector<std::uint8_t> reply;
  std::string error;
  bool noSession = false;
  if (!Send(ascreq::UpdateVersion, TAscWriter(), reply, error, noSession))
    return noSession ? std::string("Spojení se servrem nenavázáno") : error;
  TAscReader r(reply);
  return r.Ansi();
}

}  // namespace korvi
