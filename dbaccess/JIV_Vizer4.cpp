// The engine back end: result codes, the temporary-table list, the session over the embedded
// server engine and the database with its table-level operations.

#include "dbaccess/JIV_Vizer4Engine.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "base/R_Files.h"
#include "base/R_Log.h"
#include "dbaccess/JIV_Vizer4Cipher.h"
#include "engine/base/nxllConvertException.h"
#include "engine/base/nxllErrors.h"
#include "engine/base/nxllException.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdLocaleDescriptors.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/mappers/nxsdTableMapperDescriptor.h"
#include "engine/remote/client/nxrcRemoteServer.h"
#include "engine/remote/host/nxrhInProcessServer.h"
#include "engine/remote/nxrmServerHandler.h"
#include "engine/remote/transport/nxtrInProcess.h"
#include "engine/remote/transport/nxtrLocalSocket.h"
#include "engine/remote/transport/nxtrSharedMemory.h"
#include "engine/remote/transport/nxtrTlsTcp.h"
#include "engine/server/nxsrServerEngine.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlrun/nxsqlEngine.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace fs = std::filesystem;

namespace {

// A host name that names this machine over the loopback: "localhost", 127.0.0.0/8, ::1.
bool VizerLoopbackHost(const std::string& aHost) {
  if (aHost == "localhost" || aHost == "::1") return true;
  in_addr a{};
  return inet_pton(AF_INET, aHost.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

std::string CurrentMessage(const std::exception_ptr& E) {
  try {
    std::rethrow_exception(E);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "neznámá chyba";
  }
}

// The error of an exception caught by an operation: the layer's own, or jivError with the text.
TJivError ErrorOf(const std::exception_ptr& E) {
  try {
    std::rethrow_exception(E);
  } catch (const EjivException& e) {
    return e.Error();
  } catch (const EnxBaseException& e) {
    return TJivError::Make(jivError, static_cast<std::int32_t>(e.ErrorCode()), e.what());
  } catch (const std::exception& e) {
    return TJivError::Make(jivError, 0, e.what());
  } catch (...) {
    return TJivError(jivError);
  }
}

// Items of a "name=value" list separated by Separator.
std::string ItemValue(const std::string& Text, char Separator, const std::string& Name, bool& Found) {
  Found = false;
  for (const std::string& raw : SplitString(Text, std::string(1, Separator))) {
    const std::size_t eq = raw.find('=');
    if (eq == std::string::npos) continue;
    if (SameText(Trim(raw.substr(0, eq)), Name)) {
      Found = true;
      return Trim(raw.substr(eq + 1));
    }
  }
  return {};
}

}  // namespace

// --- temporary tables ---

namespace {

std::mutex& TempListLock() {
  static std::mutex m;
  return m;
}
std::string& TempListOverride() {
  static std::string s;
  return s;
}

// The list file opened and locked exclusively for one read-change-write; the lock binds other
// processes of the same user too, so that two of them never lose each other's change.
class TTempListFile {
public:
  explicit TTempListFile(const std::string& FileName) {
    std::error_code ec;
    fs::create_directories(fs::path(FileName).parent_path(), ec);
    FFd = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FFd >= 0 && ::flock(FFd, LOCK_EX) != 0) {
      ::close(FFd);
      FFd = -1;
    }
  }
  ~TTempListFile() {
    if (FFd >= 0) {
      ::flock(FFd, LOCK_UN);
      ::close(FFd);
    }
  }
  bool Ok() const { return FFd >= 0; }
  std::string ReadAll() {
    std::string text;
    ::lseek(FFd, 0, SEEK_SET);
    char buf[4096];
    for (;;) {
      const ssize_t n = ::read(FFd, buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
  }
  // The text goes over the old one and the file is cut to its length after it: truncating to
  // nothing first gave the file's block back at every change (a discard on a file system mounted
  // with it, milliseconds each) and left an empty list to a crash in between. aSync: the change
  // must outlive a crash of the machine (see AddTempTable).
  bool WriteAll(const std::string& Text, bool aSync) {
    std::size_t done = 0;
    while (done < Text.size()) {
      const ssize_t n = ::pwrite(FFd, Text.data() + done, Text.size() - done, static_cast<off_t>(done));
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    if (::ftruncate(FFd, static_cast<off_t>(Text.size())) != 0) return false;
    return !aSync || ::fsync(FFd) == 0;
  }

private:
  int FFd = -1;
};

constexpr const char* kTempSection = "[TempTables]";
constexpr const char* kTempKey = "TempFiles";

// The value of TempFiles in the INI text; the other lines are kept by ChangeTempList.
std::string TempValueOf(const std::string& Ini) {
  TStringList lines;
  lines.SetText(Ini);
  bool inSection = false;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string line = Trim(lines[i]);
    if (!line.empty() && line[0] == '[') {
      inSection = SameText(line, kTempSection);
      continue;
    }
    const std::size_t eq = line.find('=');
    if (inSection && eq != std::string::npos && SameText(Trim(line.substr(0, eq)), kTempKey))
      return line.substr(eq + 1);
  }
  return {};
}

std::string WithTempValue(const std::string& Ini, const std::string& Value) {
  TStringList lines;
  lines.SetText(Ini);
  bool inSection = false;
  int sectionAt = -1;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string line = Trim(lines[i]);
    if (!line.empty() && line[0] == '[') {
      inSection = SameText(line, kTempSection);
      if (inSection) sectionAt = i;
      continue;
    }
    const std::size_t eq = line.find('=');
    if (inSection && eq != std::string::npos && SameText(Trim(line.substr(0, eq)), kTempKey)) {
      lines.SetStrings(i, std::string(kTempKey) + "=" + Value);
      return lines.Text();
    }
  }
  if (sectionAt < 0) {
    lines.Add(kTempSection);
    lines.Add(std::string(kTempKey) + "=" + Value);
  } else {
    lines.Insert(sectionAt + 1, std::string(kTempKey) + "=" + Value);
  }
  return lines.Text();
}

// Reads the list, lets Change alter it and writes it back, all under the file's lock.
template <class F>
void ChangeTempList(bool aSync, F&& Change) {
  std::lock_guard<std::mutex> guard(TempListLock());
  TTempListFile file(VizerTempTablesFile());
  if (!file.Ok()) {
    WriteLogFmt(mtWrn, "Seznam dočasných tabulek nelze otevřít: %s", VizerTempTablesFile());
    return;
  }
  const std::string ini = file.ReadAll();
  TStringList list;
  list.SetCommaText(TempValueOf(ini));
  if (!Change(list)) return;
  if (!file.WriteAll(WithTempValue(ini, list.CommaText()), aSync))
    WriteLogFmt(mtWrn, "Seznam dočasných tabulek nelze zapsat: %s", VizerTempTablesFile());
}

std::string TempItem(const std::string& S, const std::string& D, const std::string& T) {
  return S + "\\" + D + "\\" + T;
}

}  // namespace

std::string VizerTempTablesFile() {
  if (!TempListOverride().empty()) return TempListOverride();
  std::string base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) base = x;
  else if (const char* h = std::getenv("HOME"); h && *h) base = std::string(h) + "/.config";
  else base = GetAppTempDir();
  std::string app = GetAppName();
  if (app.empty()) app = "korvi";
  return base + "/korvi/" + app + ".ini";
}

void SetVizerTempTablesFile(const std::string& FileName) {
  std::lock_guard<std::mutex> guard(TempListLock());
  TempListOverride() = FileName;
}

std::vector<std::string> VizerTempTables() {
  std::vector<std::string> items;
  ChangeTempList(false, [&](TStringList& list) {
    for (int i = 0; i < list.Count(); ++i) items.push_back(list[i]);
    return false;
  });
  return items;
}

void AddTempTable(const std::string& SessionName, const std::string& DatabaseName,
                  const std::string& TableName, bool Durable) {
  ChangeTempList(Durable, [&](TStringList& list) {
    list.Add(TempItem(SessionName, DatabaseName, TableName));
    return true;
  });
}

void RemoveTempTable(const std::string& SessionName, const std::string& DatabaseName,
                     const std::string& TableName, bool Durable) {
  const std::string item = TempItem(SessionName, DatabaseName, TableName);
  ChangeTempList(Durable, [&](TStringList& list) {
    for (int i = 0; i < list.Count(); ++i)
      if (AnsiSameText(list[i], item)) {
        list.Delete(i);
        return true;
      }
    return false;
  });
}

void RetryDeleteTempTables(const Ref<IjivManager>& Manager) {
  if (!Manager) return;
  ChangeTempList(true, [&](TStringList& list) {
    for (int i = list.Count() - 1; i >= 0; --i) {
      const std::string item = list[i];
      const std::size_t a = item.find('\\');
      const std::size_t b = a == std::string::npos ? a : item.find('\\', a + 1);
      if (b == std::string::npos) {
        list.Delete(i);  // not an item of ours: nothing can be deleted by it
        continue;
      }
      const std::size_t c = item.find('\\', b + 1);
      const std::string s = item.substr(0, a), d = item.substr(a + 1, b - a - 1),
                        t = c == std::string::npos ? item.substr(b + 1) : item.substr(b + 1, c - b - 1);
      if (Manager->TableExists(s, d, t) && !Manager->TableDelete(s, d, t)) {
        WriteLogFmt(mtWrn, "Chyba při opětovném pokusu o mazání dočasné tabulky %s", item);
        continue;
      }
      list.Delete(i);
    }
    return true;
  });
}

// --- storage parameters ---

TnxBlockSize VizerBlockSize(int KB) {
  switch (KB) {
    case 4: return nxbs4k;
    case 16: return nxbs16k;
    case 32: return nxbs32k;
    case 64: return nxbs64k;
    default: return nxbs8k;
  }
}

TjivVizerTableParams ParseVizerTableParams(const std::string& Params) {
  TjivVizerTableParams p;
  TStringList list;
  list.SetCommaText(Params);
  auto value = [&](const char* name, bool& found) {
    found = false;
    for (int i = 0; i < list.Count(); ++i) {
      const std::string& item = list[i];
      const std::size_t eq = item.find('=');
      if (eq != std::string::npos && SameText(Trim(item.substr(0, eq)), name)) {
        found = true;
        return Trim(item.substr(eq + 1));
      }
    }
    return std::string();
  };
  bool found = false;
  const std::string bs = value("block-size", found);
  if (found) {
    const int k = StrToIntDef(bs, 8);
    p.BlockSizeKB = (k == 4 || k == 16 || k == 32 || k == 64) ? k : 8;
  }
  const std::string init = value("init-size", found);
  if (found) p.InitSize = std::max(1, StrToIntDef(init, 1));
  const std::string grow = value("grow-size", found);
  if (found) p.GrowSize = std::max(1, StrToIntDef(grow, 1));
  const std::string re = value("record-engine", found);
  if (SameText(re, "static")) p.RecordEngine = "static";
  else if (SameText(re, "variable")) p.RecordEngine = "variable";
  return p;
}

// --- session ---

void RegisterJivVizer4() {
  TjivSession::Register(stVizer4, [](const Ref<IjivManager>& Mgr, const std::string& Name,
                                     TjivConnectionType ConnectionType, const std::string& Host,
                                     std::uint16_t Port, const std::string& User,
                                     const std::string& Password, const std::string& TablePassword,
                                     const std::string& Params) -> Ref<TjivSession> {
    return Ref<TjivSession>(new TjivVizerSession(Mgr, Name, ConnectionType, Host, Port, User, Password,
                                                 TablePassword, Params));
  });
}

TjivVizerSession::TjivVizerSession(const Ref<IjivManager>& Mgr, const std::string& Name,
                                   TjivConnectionType ConnectionType, const std::string& Host,
                                   std::uint16_t Port, const std::string& User,
                                   const std::string& Password, const std::string& TablePassword,
                                   const std::string& Params)
    : TjivSession(Mgr, Name, ConnectionType, Host, Port, User, Password, TablePassword, Params) {
  TJivError error;
  switch (ConnectionType) {
    case ctLocalServer:
      try {
        OpenLocalServer(Params);
      } catch (...) {
        error = ErrorOf(std::current_exception());
        CloseEngine();
      }
      break;
    case ctTCP:
    case ctNamedPipe:
    case ctSharedMemory:
    case ctLocalCOM:
      try {
        OpenRemote(ConnectionType, Host, Port, User, Password, Params);
      } catch (...) {
        error = ErrorOf(std::current_exception());
        CloseEngine();
      }
      break;
    default:
      error = jivConnTypeNotSupported;
      break;
  }
  FBatchBlockSize = 65536;
  if (error.Number != jivNone) throw EjivException(error);
  FType = stVizer4;
  FTablePassword = TablePassword;
  if (!FTablePassword.empty()) FSession->PasswordAdd(FTablePassword);
}

void TjivVizerSession::OpenLocalServer(const std::string& Params) {
  // The session's thread has no engine deadline of its own: every call sets its own.
  nxSetThreadTimeout(0, true);
  // The embedded SQL engine's statements compile their texts with the front end's building pass.
  nxSqlInstallBuilder();
  if (!QE) QE = std::make_unique<TnxSqlEngine>();
  // The engine runs in the user's own process with the user's own rights: an alias may name any
  // folder the user can reach (a server never takes a folder path from a statement).
  QE->SetAllowFolderPaths(true);
  auto engine = std::make_unique<TnxServerEngine>();
  try {
    engine->SetServerName("local");
    engine->SetTableExtension("nx3");
    engine->SetSqlEngine(QE.get());
    engine->SetOptions(engine->Options() | nxOption(seoCloseInactiveFolders) | nxOption(seoCloseInactiveTables));
    bool found = false;
    const std::string maxRam = ItemValue(Params, ';', "MaxRAM", found);
    std::int32_t mb = 0;
    if (found && TryStrToInt(maxRam, mb) && mb > 0) engine->SetMaxRAM(mb);
    engine->SetActive(true);
  } catch (...) {
    throw EjivException(jivConnNotEstablished, 0, CurrentMessage(std::current_exception()));
  }
  TnxAbstractSession* session = nullptr;
  const TnxErrorCode r = engine->SessionOpen(session, "", "", "", 10000);
  if (r != 0) {
    engine->SetActive(false);
    VizerCheckResult(r);
  }
  FServerEngine = engine.release();
  FSession = session;
  FEmbedded = true;
}

void TjivVizerSession::OpenRemote(TjivConnectionType ConnectionType, const std::string& Host, std::uint16_t Port,
                                  const std::string& User, const std::string& Password, const std::string& Params) {
  const std::string host = Trim(Host);
  // Nothing is created, and no password leaves, before the parameters are known to be sound.
  if (host.empty()) throw EjivException(jivConnInvalidParams, 0, "");
  bool hashPassword = false;
  switch (ConnectionType) {
    case ctTCP: {
      // The item "HashPassword" (exactly so written) asks for the password's MD5 form; the
      // server is trusted only through its pinned certificate or a CA that signed it.
      for (const std::string& item : SplitString(Params, ";"))
        if (Trim(item) == "HashPassword") hashPassword = true;
      bool found = false;
      TnxTlsClientTrust trust;
      trust.PinnedFingerprint = ItemValue(Params, ';', "Fingerprint", found);
      trust.CAFile = ItemValue(Params, ';', "CAFile", found);
      if (trust.PinnedFingerprint.empty() && trust.CAFile.empty())
        throw EjivException(jivConnInvalidParams, 0, "Chybí otisk certifikátu serveru (Fingerprint) nebo soubor CA (CAFile).");
      FTransport = std::make_unique<TnxTlsTcpClientTransport>(host, Port ? Port : 16000, trust);
      // Bodies are compressed on the way to another machine; to a server on this one (loopback)
      // compressing costs far more than it saves, and the server answers as it was asked.
      FTransport->CompressType = VizerLoopbackHost(host) ? 0 : nxCompressZlib;
      break;
    }
    case ctNamedPipe:
      FTransport = std::make_unique<TnxLocalClientTransport>(host);
      break;
    case ctSharedMemory:
      FTransport = std::make_unique<TnxSharedMemoryClientTransport>(host);
      break;
    case ctLocalCOM: {
      // Host names a server of this process's table by its handle, never an address.
      const std::uint32_t handle = nxInProcessServerHandleOf(host);
      std::shared_ptr<TnxInProcessServerTransport> server = handle ? nxInProcessServer(handle) : nullptr;
      if (!server) throw EjivException(jivConnInvalidParams, 0, "");
      auto transport = std::make_unique<TnxInProcessClientTransport>();
      std::weak_ptr<TnxInProcessServerTransport> weak = server;
      transport->OnAttachTo = [weak](const Ref<InxInProcTransport>& Client) -> Ref<InxInProcTransport> {
        // A server stopped meanwhile: every login is then refused as a lost connection.
        std::shared_ptr<TnxInProcessServerTransport> s = weak.lock();
        if (!s || !s->Started()) return Ref<InxInProcTransport>();
        return s->AttachRemoteTransport(Client);
      };
      FTransport = std::move(transport);
      break;
    }
    default:
      throw EjivException(jivConnTypeNotSupported, 0, "");
  }
  auto engine = std::make_unique<TnxRemoteServerEngine>();
  try {
    engine->SetTransport(FTransport.get());
    engine->SetActive(true);
  } catch (...) {
    throw EjivException(jivConnNotEstablished, 0, CurrentMessage(std::current_exception()));
  }
  std::string password = Password;
  if (hashPassword)
    if (auto* pooled = dynamic_cast<TnxPooledClientTransport*>(FTransport.get()))
      password = nxMD5Hex(std::to_string(pooled->TransportMarker()) + Password);
  FServerEngine = engine.release();
  TnxAbstractSession* session = nullptr;
  VizerCheckResult(FServerEngine->SessionOpen(session, User, password, "", 10000));
  FSession = session;
}

std::int32_t TjivVizerSession::MaxRAM() const {
  auto* e = dynamic_cast<TnxServerEngine*>(FServerEngine);
  return e ? e->MaxRAM() : -1;
}

void TjivVizerSession::CloseEngine() {
  if (FSession) {
    TnxAbstractServerObject::Close(FSession);
    FSession = nullptr;
  }
  if (FServerEngine) {
    try {
      FServerEngine->SetActive(false);
    } catch (...) {
    }
    if (auto* e = dynamic_cast<TnxServerEngine*>(FServerEngine)) e->SetSqlEngine(nullptr);
  }
  if (FTransport) FTransport->Stop();
  QE.reset();
  delete FServerEngine;
  FServerEngine = nullptr;
  FTransport.reset();
}

TjivVizerSession::~TjivVizerSession() {
  TjivSession::Close();
  CloseEngine();
}

Ref<TjivDatabase> TjivVizerSession::NewDatabase(const std::string& Name) {
  return Ref<TjivDatabase>(new TjivVizerDatabase(Ref<IjivSession>(this), Name));
}

bool TjivVizerSession::DatabaseCreate(const std::string& Name, const std::vector<TVariant>& Params) {
  FLastError = EmptyJivError;
  try {
    if (Params.size() != 1) throw EjivException(jivConnInvalidParams, 0, "");
    const std::string folder = Params[0].IsString() ? VarToStr(Params[0]) : std::string();
    if (folder.empty()) throw EjivException(jivConnInvalidParams, 0, "");
    VizerCheckResult(FSession->AliasAdd(Name, folder, false));
  } catch (...) {
    FLastError = ErrorOf(std::current_exception());
  }
  return FLastError.Number == jivNone;
}

bool TjivVizerSession::DatabaseDelete(const std::string& Name) {
  FLastError = EmptyJivError;
  const TnxErrorCode r = FSession->AliasDelete(Name);
  if (r == 10014) FLastError = TJivError::Make(jivDbUnknown, r, nxErrorCodeToText(r));
  else if (r != 0) FLastError = TJivError::Make(jivError, r, nxErrorCodeToText(r));
  return FLastError.Number == jivNone;
}

void TjivVizerSession::DatabaseList(TStringList& List) {
  List.Clear();
  std::vector<TnxAliasDescriptor> aliases;
  if (FSession->AliasGetList(aliases) != 0) return;
  for (const auto& a : aliases) List.Add(AnsiUpperCase(a.adAlias));
}

bool TjivVizerSession::DatabaseExists(const std::string& Name) {
  std::string path;
  return FSession->AliasGetPath(Name, path) == 0;
}

void TjivVizerSession::DatabaseInfo(const std::string& Name, TStringList& Info) {
  Info.BeginUpdate();
  Info.Clear();
  std::string path;
  if (FSession->AliasGetPath(Name, path) == 0) Info.SetValues("PATH", path);
  Info.EndUpdate();
}

bool TjivVizerSession::ValidTableName(const std::string& TableName) {
  if (nxCheckTablePath(TableName, true, false) != 0) return false;
  return std::count(TableName.begin(), TableName.end(), '.') < 2;
}

bool TjivVizerSession::ProcessRequest(int MsgID, int Timeout, const void* RequestData, int RequestDataLen,
                                      Ref<IStream>& Reply, TJivError& Error) {
  Reply = nullptr;
  Error = EmptyJivError;
  // Only a session on a server carries requests of the application server.
  auto* remote = dynamic_cast<TnxRemoteSession*>(FSession);
  if (!remote) {
    Error = jivNotImplemented;
    return false;
  }
  std::vector<std::uint8_t> reply;
  TnxErrorCode r = 0;
  try {
    r = remote->ProcessRequest(this, static_cast<std::uint32_t>(MsgID), static_cast<std::uint32_t>(std::max(0, Timeout)),
                               RequestData, RequestDataLen > 0 ? static_cast<std::size_t>(RequestDataLen) : 0, &reply);
  } catch (const std::exception& e) {
    r = nxConvertException(e);
  }
  Ref<IStreamAdapter> stream = NewMemoryIStream();
  if (!reply.empty()) stream->Write(reply.data(), static_cast<std::uint32_t>(reply.size()), nullptr);
  stream->SetPosition(0);
  Reply = Ref<IStream>(stream);
  switch (r) {
    case 0: break;
    case 9990: Error = jivSessNotFound; break;
    case 11276: Error = jivConnLost; break;
    case 12289: Error = jivNotSupported; break;
    default: Error = TJivError::Make(jivError, r, nxErrorCodeToText(r)); break;
  }
  return Error.Number == jivNone;
}

void TjivVizerSession::ResetPasswords() {
  if (!FSession) return;
  FSession->PasswordRemoveAll();
  if (!FTablePassword.empty()) FSession->PasswordAdd(FTablePassword);
}

// --- database ---

TjivVizerDatabase::TjivVizerDatabase(const Ref<IjivSession>& Session, const std::string& Name)
    : TjivDatabase(Session, Name) {
  if (Name.empty()) throw EjivException(jivDbInvalidName, 0, "");
  FVizerSession = dynamic_cast<IjivVizerSession*>(Session.get());
  if (!FVizerSession || !FVizerSession->GetEngineSession()) throw EjivException(jivSessNotFound, 0, Name);
  TnxAbstractSession* s = FVizerSession->GetEngineSession();
  TnxErrorCode r = s->DatabaseOpen(FDatabase, "Name", Name, nullptr, omReadWrite, smShared, 10000);
  if ((r == 10014 || r == 10067) && dynamic_cast<TnxServerEngine*>(FVizerSession->GetServerEngine()))
    r = s->DatabaseOpen(FDatabase, "Path", Name, nullptr, omReadWrite, smShared, 10000);
  VizerCheckResult(r);
}

TjivVizerDatabase::~TjivVizerDatabase() {
  if (FDatabase) TnxAbstractServerObject::Free(FDatabase);
  FDatabase = nullptr;
}

Ref<TjivTable> TjivVizerDatabase::NewTable(const std::string& Name, const std::string& Password,
                                           const TjivFields& Fields, const TjivIndices& Indices,
                                           const TjivTableInfo& TableInfo, TjivTableOpenOptions OpenOptions,
                                           const TjivStoredProcedure& StoredProc,
                                           const TjivBeforeRestructureProcedure& BeforeRestructure) {
  return Ref<TjivTable>(new TjivVizerTable(Ref<IjivDatabase>(this), Name, Password, Fields, Indices,
                                           TableInfo, OpenOptions, StoredProc, BeforeRestructure));
}

Ref<TjivQuery> TjivVizerDatabase::NewQuery(const std::string& Passwords, const std::string& Query,
                                           int Timeout) {
  return Ref<TjivQuery>(new TjivVizerQuery(Ref<IjivDatabase>(this), Timeout, Query, Passwords));
}

bool TjivVizerDatabase::Finish(const std::exception_ptr& E) {
  if (E) FLastError = ErrorOf(E);
  return FLastError.Number == jivNone;
}

TnxErrorCode TjivVizerDatabase::OpenCursor(TnxAbstractCursor*& Cursor, const std::string& Name,
                                           const std::string& Password, bool ReadOnly, bool Exclusive,
                                           std::uint32_t Timeout) {
  Cursor = nullptr;
  return FDatabase->CursorOpen(Cursor, Name, Password, ReadOnly ? omReadOnly : omReadWrite,
                               Exclusive ? smExclusive : smShared, Timeout, false);
}

std::unique_ptr<TnxDataDictionary> TjivVizerDatabase::BuildDataDictionary(const TjivFields& Fields,
                                                                          const TjivIndices& Indices,
                                                                          const TjivVizerTableParams& Params) {
  auto dict = std::make_unique<TnxDataDictionary>();
  try {
    TnxFileDescriptor* file = dict->FilesDescriptor()->FileDescriptor(0);
    file->SetBlockSize(VizerBlockSize(Params.BlockSizeKB));
    file->SetInitialSize(std::max(1, Params.InitSize));
    file->SetGrowSize(std::max(1, Params.GrowSize));
    file->SetDesc("");
    // Every table of this back end is enciphered with the system's own engine; only a
    // benchmark's process makes plain ones (SetVizerPlainTables).
    if (!VizerPlainTables()) dict->SetEncryptionEngine(VizerTableEncryptionEngine);

    TnxFieldsDescriptor* fields = dict->FieldsDescriptor();
    bool blobs = false;
    for (const TjivField& f : Fields) {
      if (f.Mode != fmData) continue;
      TnxFieldType type;
      std::int32_t units = 0;
      if (!VizerEngineTypeOf(f, type, units))
        throw EjivException(jivTblInvalidFieldDef, 0, Format("Datový typ %s není podporován (%s)",
                                                             JivFieldTypeEnumName(f.DataType), f.Name));
      try {
        fields->AddField(f.Name, f.Caption, type, units, 0, false);
      } catch (const EnxBaseException& e) {
        throw EjivException(jivTblInvalidFieldDef, static_cast<std::int32_t>(e.ErrorCode()), e.what());
      }
      if (nxIsBlobFieldType(type)) blobs = true;
    }
    if (blobs) dict->AddBlobDescriptor();

    TnxMainIndicesDescriptor* indices = dict->EnsureIndicesDescriptor();
    if (!Params.SequenceIndex && !Indices.empty()) indices->RemoveIndex(0);
    for (const TjivIndex& ix : Indices) {
      TnxIndexDescriptor* id = indices->AddIndex(ix.Name, 0, ix.Unique ? idNone : idAll, ix.Caption);
      auto* key = dynamic_cast<TnxCompKeyDescriptor*>(id->KeyDescriptor());
      if (!key) throw EjivException(jivTblInvalidIndexDef, 0, "invalide index definition " + ix.Name);
      for (const std::string& part : SplitString(ix.Definition, ";")) {
        const std::string name = Trim(part);
        const std::int32_t fno = fields->GetFieldFromName(name);
        if (name.empty() || fno < 0)
          throw EjivException(jivTblInvalidIndexDef, 0, "invalide index definition " + ix.Name);
        const TnxFieldType t = fields->FieldDescriptor(fno)->FieldType();
        TnxKeyFieldDescriptor* kf = nullptr;
        if (t == nxtChar || t == nxtWideChar || t == nxtShortString || t == nxtNullString || t == nxtWideString) {
          auto* text = dynamic_cast<TnxTextKeyFieldDescriptor*>(key->Add(fno, &TnxTextKeyFieldDescriptor::ItemClass()));
          text->SetIgnoreCase(!ix.CaseSensitive);
          // Czech collation for every text key: the Czech language (5) as the full locale the
          // engine takes (1029).
          text->AddLocaleDescriptor(nullptr)->SetLocale(0x0405);
          kf = text;
        } else {
          kf = key->Add(fno);
        }
        kf->SetAscend(!ix.Descending);
      }
      if (ix.Primary) {
        if (indices->DefaultIndex() > 0) {
          WriteLogFmt(mtDbg, "TjivVizerDatabase.TableCreate: duplicate primary index [%s]", ix.Name);
          throw EjivException(jivTblInvalidIndexDef, 0, "duplicate primary index " + ix.Name);
        }
        indices->SetDefaultIndex(id->Number());
      }
    }

    if (Params.RecordEngine == "static") {
      dict->RecordDescriptor()->SetRecordEngine("Static");
    } else if (Params.RecordEngine == "variable") {
      auto* rec = dynamic_cast<TnxHeapRecordDescriptor*>(dict->AddRecordDescriptor(&TnxHeapRecordDescriptor::ItemClass()));
      rec->AddHeapDescriptor()->AddBlockHeapDescriptor();
      rec->AddRecordCompressionDescriptor();
      rec->SetRecordEngine("Variable");
    }
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "TjivVizerDatabase.BuildDataDictionary: %s", e.what());
    throw;
  }
  return dict;
}

bool TjivVizerDatabase::TableCreate(const std::string& Name, const std::string& Password,
                                    const TjivFields& Fields, const TjivIndices& Indices,
                                    const TjivTableInfo& TableInfo, bool CanOverwrite,
                                    const std::string& Params) {
  FLastError = EmptyJivError;
  std::exception_ptr failure;
  bool built = false;
  try {
    // A bracketed name is an in-memory table of the server: every client of the server sees it,
    // and it goes with the server.
    const bool inMemory = Name.size() >= 3 && Name.front() == '<' && Name.back() == '>';
    TjivVizerTableParams params = ParseVizerTableParams(Params);
    // Only a table that opens on a primary index of its own leaves the order of insertion out:
    // one without a primary is read in that order (a query's rows kept in their order).
    if (inMemory && std::any_of(Indices.begin(), Indices.end(), [](const TjivIndex& i) { return i.Primary; }))
      params.SequenceIndex = false;
    auto dict = BuildDataDictionary(Fields, Indices, params);
    VizerCheckResult(
        FDatabase->TableBuild(CanOverwrite, Name, Password, dict.get(), inMemory ? tsTempGlobal : tsPersistent, false));
    built = true;
    TnxAbstractCursor* c = nullptr;
    VizerCheckResult(OpenCursor(c, Name, Password, false, true, 5000));
    TnxServerObjectPtr<TnxAbstractCursor> hold(c);
    TjivTableInfo info = TableInfo;
    info.Created = Now();
    TnxMemoryStream ms;
    const std::string text = JivTableInfoToText(info);
    ms.Write(text.data(), static_cast<std::int64_t>(text.size()));
    ms.SetPosition(0);
    VizerCheckResult(c->TableStreamWrite("INFO", ms));
  } catch (...) {
    failure = std::current_exception();
  }
  // A table without its identity is no table of ours: it goes again.
  if (failure && built) FDatabase->TableDelete(Name, Password);
  return Finish(failure);
}

namespace {
// A cancelled task still runs until it notices: its end is awaited (a server's task too), so that
// nothing of it works on after the operation has failed. A task that cannot be asked any more
// (a lost server) has nothing left to wait for.
void AwaitCancelledTask(TnxAbstractTaskInfo* Task) {
  int sleepMs = 1;
  for (;;) {
    bool done = false;
    TnxTaskStatus st;
    if (Task->GetStatus(done, st) != 0 || done || st.tsFinished) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
    sleepMs = std::min(sleepMs * 2, 20);
  }
}
}  // namespace

TnxErrorCode TjivVizerDatabase::WaitTask(TnxAbstractTaskInfo* Task, const std::string& Caption, int PollMs) {
  TnxServerObjectPtr<TnxAbstractTaskInfo> hold(Task);
  const TJivOnProgress progress = FVizerSession->GetOnProgress();
  auto lastReport = std::chrono::steady_clock::now() - std::chrono::milliseconds(PollMs);
  int sleepMs = 1;
  for (;;) {
    bool done = false;
    TnxTaskStatus st;
    const TnxErrorCode r = Task->GetStatus(done, st);
    if (r != 0) return r;
    if (done || st.tsFinished) {
      if (st.tsErrorCode != 0 && !st.tsErrorMessage.empty())
        VizerRaiseError(VizerErrorNumber(st.tsErrorCode), st.tsErrorCode, &st.tsErrorMessage);
      return st.tsErrorCode;
    }
    const auto now = std::chrono::steady_clock::now();
    if (progress && st.tsTotalRecs != 0 && now - lastReport >= std::chrono::milliseconds(PollMs)) {
      lastReport = now;
      try {
        progress(Caption, st.tsTotalRecs, st.tsRecsRead);
      } catch (...) {
        // The caller stops waiting: the task is cancelled and its end awaited, so that nothing
        // of it runs on after this operation has failed.
        Task->Cancel();
        AwaitCancelledTask(Task);
        hold.reset();
        throw EjivException(jivError, 0, CurrentMessage(std::current_exception()));
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
    sleepMs = std::min(sleepMs * 2, 20);
  }
}

bool TjivVizerDatabase::TableRestructure(const std::string& Name, const std::string& Password,
                                         const TjivFields& NewFields, const TjivIndices& NewIndices,
                                         TVersion NewVersion, const std::string& FieldMapping) {
  FLastError = EmptyJivError;
  std::exception_ptr failure;
  try {
    TnxDataDictionary old;
    VizerCheckResult(FDatabase->TableGetDictionary(Name, Password, &old));
    TnxTableMapperDescriptor mapper;
    auto* records = dynamic_cast<TnxRecordMapperDescriptor*>(mapper.AddRecordMapper(&TnxRecordMapperDescriptor::StaticClass()));
    TStringList items;
    items.SetCommaText(FieldMapping);
    for (int i = 0; i < items.Count(); ++i) {
      const std::string& item = items[i];
      const std::size_t eq = item.find('=');
      if (eq == std::string::npos) continue;
      const std::string target = item.substr(0, eq), source = item.substr(eq + 1);
      TnxDataLossAction loss = dlaFail;
      for (const TjivField& f : NewFields)
        if (AnsiSameText(f.Name, target) && (f.DataType == jivUniText || f.DataType == jivAnsiText)) loss = dlaNull;
      records->AddMapping(source, target, loss);
    }
    TjivVizerTableParams params;
    const TnxFileDescriptor* file = old.FilesDescriptor()->FileDescriptor(0);
    params.BlockSizeKB = static_cast<int>(file->BlockSizeBytes() / 1024);
    params.InitSize = file->InitialSize();
    params.GrowSize = file->GrowSize();
    auto dict = BuildDataDictionary(NewFields, NewIndices, params);
    TnxAbstractTaskInfo* task = nullptr;
    VizerCheckResult(FDatabase->TableRestructure(Name, Password, dict.get(), &mapper, false, task));
    VizerCheckResult(WaitTask(task, Format("Restrukturalizace tabulky %s na ver. %d.%d", Name,
                                           static_cast<int>(NewVersion.Major), static_cast<int>(NewVersion.Minor)),
                              500));
    // The identity follows only a restructuring that succeeded.
    TnxAbstractCursor* c = nullptr;
    VizerCheckResult(OpenCursor(c, Name, Password, false, true, 5000));
    TnxServerObjectPtr<TnxAbstractCursor> hold(c);
    TnxMemoryStream in;
    TjivTableInfo info;
    if (c->TableStreamRead("INFO", in) == 0) {
      std::string text(static_cast<std::size_t>(in.Size()), '\0');
      in.SetPosition(0);
      if (!text.empty()) in.ReadBuffer(text.data(), static_cast<std::int64_t>(text.size()));
      JivTextToTableInfo(text, info);
    }
    info.Version = NewVersion;
    const std::string text = JivTableInfoToText(info);
    TnxMemoryStream out;
    out.Write(text.data(), static_cast<std::int64_t>(text.size()));
    out.SetPosition(0);
    VizerCheckResult(c->TableStreamWrite("INFO", out));
  } catch (...) {
    failure = std::current_exception();
  }
  return Finish(failure);
}

bool TjivVizerDatabase::TablePack(const std::string& Name, const std::string& Password) {
  FLastError = EmptyJivError;
  std::exception_ptr failure;
  try {
    TnxAbstractTaskInfo* task = nullptr;
    VizerCheckResult(FDatabase->TablePack(Name, "", task));
    VizerCheckResult(WaitTask(task, "Pakuji tabulku " + Name, 200));
  } catch (...) {
    failure = std::current_exception();
  }
  return Finish(failure);
}

bool TjivVizerDatabase::TableEmpty(const std::string& Name, const std::string& Password) {
  FLastError = EmptyJivError;
  std::exception_ptr failure;
  try {
    // The engine builds the table anew, without its side streams: they are read first and
    // written back afterwards (the identity and every stream of ours).
    std::vector<std::pair<std::string, std::unique_ptr<TnxMemoryStream>>> saved;
    {
      TnxAbstractCursor* c = nullptr;
      VizerCheckResult(OpenCursor(c, Name, "", false, false, 5000));
      TnxServerObjectPtr<TnxAbstractCursor> hold(c);
      TStringList names;
      VizerCheckResult(c->TableStreamGetList(names));
      for (int i = 0; i < names.Count(); ++i) {
        if (names[i].empty() || names[i][0] == '$') continue;
        auto ms = std::make_unique<TnxMemoryStream>();
        VizerCheckResult(c->TableStreamRead(names[i], *ms));
        saved.emplace_back(names[i], std::move(ms));
      }
    }
    VizerCheckResult(FDatabase->TableEmpty(Name, ""));
    TnxAbstractCursor* c = nullptr;
    VizerCheckResult(OpenCursor(c, Name, "", false, false, 5000));
    TnxServerObjectPtr<TnxAbstractCursor> hold(c);
    for (auto& [name, ms] : saved) {
      ms->SetPosition(0);
      VizerCheckResult(c->TableStreamWrite(name, *ms));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  return Finish(failure);
}

bool TjivVizerDatabase::TableDelete(const std::string& Name) {
  FLastError = EmptyJivError;
  const TnxErrorCode r = FDatabase->TableDelete(Name, "");
  if (r == 10024 || r == 10039) FLastError = TJivError::Make(jivTblUnknown, r, nxErrorCodeToText(r));
  else if (r == 10031) FLastError = TJivError::Make(jivTblOpened, r, nxErrorCodeToText(r));
  else if (r != 0) FLastError = TJivError::Make(jivError, r, nxErrorCodeToText(r));
  return FLastError.Number == jivNone;
}

bool TjivVizerDatabase::TableRename(const std::string& OldName, const std::string& NewName) {
  FLastError = EmptyJivError;
  const TnxErrorCode r = FDatabase->TableRename(OldName, NewName, "");
  if (r == 10024 || r == 10039) FLastError = TJivError::Make(jivTblUnknown, r, nxErrorCodeToText(r));
  else if (r == 10031) FLastError = TJivError::Make(jivTblOpened, r, nxErrorCodeToText(r));
  else if (r == 13060) FLastError = TJivError::Make(jivTblExists, r, nxErrorCodeToText(r));
  else if (r != 0) FLastError = TJivError::Make(jivError, r, nxErrorCodeToText(r));
  return FLastError.Number == jivNone;
}

void TjivVizerDatabase::TableList(TStringList& List) {
  List.Clear();
  FDatabase->TableGetList(List);
}

bool TjivVizerDatabase::TableExists(const std::string& Name) {
  bool exists = false;
  if (FDatabase->TableExists(Name, "", exists, false) != 0) return false;
  return exists;
}

bool TjivVizerDatabase::TableChangePassword(const std::string& Name, const std::string& OldPassword,
                                            const std::string& NewPassword) {
  FLastError = EmptyJivError;
  std::exception_ptr failure;
  try {
    VizerCheckResult(FDatabase->TableChangePassword(Name, OldPassword, NewPassword));
  } catch (...) {
    failure = std::current_exception();
  }
  return Finish(failure);
}

bool TjivVizerDatabase::TransactionStart(bool Snapshot) {
  // Fail-safe: the commit goes through the engine's journal, so a program killed while it writes
  // leaves each table as it was before the transaction or after it, never a mix of the two (a
  // document's head with another version's parts). Temporary tables keep no journal.
  const TnxErrorCode r = FDatabase->TransactionStart(true, Snapshot);
  FLastError = r ? TJivError::Make(jivError, r, nxErrorCodeToText(r)) : EmptyJivError;
  return r == 0;
}

bool TjivVizerDatabase::TransactionCommit() {
  const TnxErrorCode r = FDatabase->TransactionCommit();
  FLastError = r ? TJivError::Make(jivError, r, nxErrorCodeToText(r)) : EmptyJivError;
  return r == 0;
}

void TjivVizerDatabase::TransactionRollback() {
  const TnxErrorCode r = FDatabase->TransactionRollback();
  FLastError = r ? TJivError::Make(jivError, r, nxErrorCodeToText(r)) : EmptyJivError;
}

void TjivVizerDatabase::TransactionMarkCorrupted() {
  const TnxErrorCode r = FDatabase->TransactionCorrupted();
  FLastError = r ? TJivError::Make(jivError, r, nxErrorCodeToText(r)) : EmptyJivError;
}

bool TjivVizerDatabase::TransactionInProgress() {
  std::int32_t level = -1;
  const TnxErrorCode r = FDatabase->TransactionGetLevel(level);
  FLastError = EmptyJivError;
  if (r == 0) return level >= 0;
  if (r != 10257) FLastError = TJivError::Make(jivError, r, nxErrorCodeToText(r));
  return false;
}

bool TjivVizerDatabase::TableInfo(const std::string& Table, const std::string& Password, TjivTableInfo& Info) {
  Info = EmptyJivTableInfo;
  Ref<IjivTable> t = TableOpen(Table, Password, {}, {}, EmptyJivTableInfo, {}, nullptr, nullptr);
  if (!t) return false;
  Info = t->GetTableInfo();
  t->Close();
  return true;
}

bool TjivVizerDatabase::TableParams(const std::string& Table, const std::string& Password, std::string& Params) {
  Params.clear();
  Ref<IjivTable> t = TableOpen(Table, Password, {}, {}, EmptyJivTableInfo, {}, nullptr, nullptr);
  if (!t) return false;
  Params = t->GetTableParams();
  t->Close();
  return true;
}

bool TjivVizerDatabase::TableDuplicate(const std::string& OldName, const std::string& NewName,
                                       const std::string& OldPassword, const std::string& NewPassword) {
  FLastError = EmptyJivError;
  std::exception_ptr failure;
  bool built = false;
  try {
    TnxDataDictionary dict;
    VizerCheckResult(FDatabase->TableGetDictionary(OldName, OldPassword, &dict));
    VizerCheckResult(FDatabase->TableBuild(false, NewName, NewPassword, &dict, tsPersistent, false));
    built = true;
    TnxAbstractCursor* src = nullptr;
    VizerCheckResult(OpenCursor(src, OldName, OldPassword, true, false, 10000));
    TnxServerObjectPtr<TnxAbstractCursor> holdSrc(src);
    TnxAbstractCursor* dst = nullptr;
    VizerCheckResult(OpenCursor(dst, NewName, NewPassword, false, true, 10000));
    TnxServerObjectPtr<TnxAbstractCursor> holdDst(dst);
    TStringList names;
    VizerCheckResult(src->TableStreamGetList(names));
    for (int i = 0; i < names.Count(); ++i) {
      if (names[i].empty() || names[i][0] == '$') continue;
      TnxMemoryStream ms;
      VizerCheckResult(src->TableStreamRead(names[i], ms));
      ms.SetPosition(0);
      VizerCheckResult(dst->TableStreamWrite(names[i], ms));
    }
    VizerCheckResult(src->CopyRecords(dst, nxbcmCopyFull, 1000));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && built) FDatabase->TableDelete(NewName, NewPassword);
  return Finish(failure);
}

}  // namespace korvi
