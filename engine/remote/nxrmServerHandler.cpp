#include "engine/remote/nxrmServerHandler.h"

#include "engine/remote/nxrmSqlParams.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <initializer_list>
#include <unordered_map>

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxllSync.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/mappers/nxllCipher.h"
#include "engine/mappers/nxsdTableMapperDescriptor.h"
#include "engine/remote/nxrmCatalogue.h"
#include "engine/remote/nxrmOwnTransaction.h"
#include "engine/remote/nxrmKeyChanges.h"
#include "engine/remote/nxrmKeyDeletes.h"
#include "engine/remote/objects/nxroChannel.h"
#include "engine/storage/nxsrTypes.h"
#include "rtl/CodePage.h"
#include "rtl/Hex.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

std::function<void(int)>& PasswordHashHook() {
  static std::function<void(int)> hook;
  return hook;
}

bool Pbkdf2(const std::string& aPassword, const std::vector<unsigned char>& aSalt, int aIter, unsigned char* aOut) {
  if (const auto& hook = PasswordHashHook()) hook(aIter);
  return PKCS5_PBKDF2_HMAC(aPassword.data(), static_cast<int>(aPassword.size()), aSalt.data(),
                           static_cast<int>(aSalt.size()), aIter, EVP_sha256(), 32, aOut) == 1;
}

bool SameSecret(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

[[noreturn]] void BadHandle() { throw EnxTransportException(DBIERR_INVALIDHNDL); }
[[noreturn]] void BadParam() { throw EnxTransportException(DBIERR_INVALIDPARAM); }

template <class T>
T* Lookup(std::uint32_t aSessionID, std::uint32_t aID) {
  T* o = nullptr;
  if (TnxAbstractServerObject::LookupByID<T>(aSessionID, aID, o) != 0 || !o) BadHandle();
  return o;
}

// Writes a typed reply.
template <class F>
void TypedReply(std::vector<std::uint8_t>& aReply, F&& aWrite) {
  TnxMemoryStream ms;
  {
    TnxWriter w(ms);
    aWrite(w);
    w.FlushBuffer();
  }
  aReply.assign(ms.Memory(), ms.Memory() + ms.Size());
}

// A statement's result set as it travels: the length of a typed section (0: no result set)
// with the cursor's handle, its index and its dictionary, which the client opens as a remote
// cursor; the cursor stays the session's until the client frees it.
void ResultCursorSection(TnxBlockWriter& aOut, TnxAbstractCursor* aCursor, std::uint32_t aVersion) {
  if (!aCursor) {
    aOut.U32(0);
    return;
  }
  std::vector<std::uint8_t> section;
  TypedReply(section, [&](TnxWriter& w) {
    std::int32_t index = 0;
    aCursor->GetIndexID(index);
    w.WriteInteger(static_cast<std::int64_t>(aCursor->HandleID()));
    w.WriteInteger(index);
    aCursor->Dictionary()->WriteToWriter(w, aVersion);
  });
  aOut.U32(static_cast<std::uint32_t>(section.size())).Raw(section.data(), section.size());
}

void U32Reply(std::vector<std::uint8_t>& aReply, std::uint32_t v) {
  TnxBlockWriter b;
  b.U32(v);
  aReply = std::move(b.b);
}

// A marked byte block of exactly aLen bytes (list-begin, bytes, list-end).
void ReadMarked(TnxReader& r, std::uint8_t* aOut, std::size_t aLen) {
  r.ReadListBegin();
  if (static_cast<std::uint64_t>(r.Available()) < aLen + 1) BadParam();
  if (aLen) r.Read(aOut, static_cast<std::int64_t>(aLen));
  r.ReadListEnd();
}

std::uint32_t ReadID(TnxReader& r) { return static_cast<std::uint32_t>(r.ReadInt64()); }

}  // namespace

std::string nxMD5Hex(const std::string& aText) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  EVP_Digest(aText.data(), aText.size(), md, &n, EVP_md5(), nullptr);
  return BytesToHex(md, n);
}

std::string nxHashPassword(const std::string& aPassword, int aIterations) {
  std::vector<unsigned char> salt(16);
  nxGetRandomBytes(salt.data(), salt.size());
  unsigned char out[32];
  if (!Pbkdf2(aPassword, salt, aIterations, out)) throw EnxTransportException(DBIERR_NX_CAPABILITY);
  return "pbkdf2-sha256$" + std::to_string(aIterations) + "$" + BytesToHex(salt.data(), salt.size()) + "$" + BytesToHex(out, 32);
}

namespace {

// The parts of a stored hash; false when it is not one this server can check.
bool ParseStoredHash(const std::string& aStored, int& aRounds, std::vector<unsigned char>& aSalt,
                     std::vector<unsigned char>& aWant) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (true) {
    std::size_t at = aStored.find('$', from);
    parts.push_back(aStored.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  if (parts.size() != 4 || parts[0] != "pbkdf2-sha256") return false;
  char* end = nullptr;
  long iter = std::strtol(parts[1].c_str(), &end, 10);
  if (!end || *end || iter < 1000 || iter > 10000000) return false;
  if (!HexToBytes(parts[2], aSalt) || !HexToBytes(parts[3], aWant) || aWant.size() != 32) return false;
  aRounds = static_cast<int>(iter);
  return true;
}

// A hash of aRounds that no password matches: checking a password against it costs what a
// real check costs.
std::string DummyHash(int aRounds) {
  unsigned char salt[16], hash[32];
  nxGetRandomBytes(salt, sizeof salt);
  nxGetRandomBytes(hash, sizeof hash);
  return "pbkdf2-sha256$" + std::to_string(aRounds) + "$" + BytesToHex(salt, sizeof salt) + "$" +
         BytesToHex(hash, sizeof hash);
}

}  // namespace

void nxSetPasswordHashHook(std::function<void(int aRounds)> aHook) { PasswordHashHook() = std::move(aHook); }

int nxPasswordHashRoundsOf(const std::string& aStored) {
  int rounds = 0;
  std::vector<unsigned char> salt, want;
  return ParseStoredHash(aStored, rounds, salt, want) ? rounds : 0;
}

bool nxVerifyPassword(const std::string& aStored, const std::string& aPassword) {
  int rounds = 0;
  std::vector<unsigned char> salt, want;
  if (!ParseStoredHash(aStored, rounds, salt, want)) return false;
  unsigned char got[32];
  if (!Pbkdf2(aPassword, salt, rounds, got)) return false;
  return CRYPTO_memcmp(got, want.data(), 32) == 0;
}

TnxEngineCommandHandler::TnxEngineCommandHandler(TnxServerEngine* aEngine, std::string aDataFolder)
    : ehEngine(aEngine) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(aDataFolder, ec);
  ehDataFolder = (ec ? std::filesystem::path(aDataFolder) : p).string();
  ehDummyHash = DummyHash(nxPasswordHashRounds);
}

TnxEngineCommandHandler::~TnxEngineCommandHandler() {
  std::map<std::uint32_t, std::shared_ptr<TSession>> all;
  {
    std::lock_guard<std::mutex> g(ehLock);
    all.swap(ehSessions);
  }
  // A request still running is cancelled and frees its session when it ends.
  for (auto& [id, s] : all) Retire(*s, true);
}

void TnxEngineCommandHandler::SetUsers(std::vector<TnxServerUser> aUsers) {
  // The dummy takes the rounds most users have (the larger on a tie), so that an unknown name
  // cannot be told from a known one by the time its refusal takes.
  std::map<int, std::size_t> seen;
  for (const TnxServerUser& u : aUsers) {
    int rounds = 0;
    std::vector<unsigned char> salt, want;
    if (ParseStoredHash(u.Hash, rounds, salt, want)) ++seen[rounds];
  }
  int rounds = nxPasswordHashRounds;
  std::size_t most = 0;
  for (const auto& [r, n] : seen)
    if (n >= most) {
      most = n;
      rounds = r;
    }
  std::string dummy = DummyHash(rounds);
  std::lock_guard<std::mutex> g(ehLock);
  ehUsers = std::move(aUsers);
  ehDummyHash = std::move(dummy);
}

void TnxEngineCommandHandler::AdmitProcessAccount(std::string aName) {
  std::lock_guard<std::mutex> g(ehLock);
  ehProcessAccount = std::move(aName);
}

TnxErrorCode TnxEngineCommandHandler::AddAlias(const std::string& aAlias, const std::string& aPath) {
  std::string full;
  if (TnxErrorCode r = CheckPath(aPath, full)) return r;
  TnxAbstractSession* s = nullptr;
  if (TnxErrorCode r = ehEngine->SessionOpen(s, "", "", "", 10000)) return r;
  TnxErrorCode r = s->AliasAdd(aAlias, full, false);
  TnxAbstractServerObject::Close(s);
  return r;
}

std::size_t TnxEngineCommandHandler::SessionCount() {
  std::lock_guard<std::mutex> g(ehLock);
  return ehSessions.size();
}

std::string TnxEngineCommandHandler::ClientPath(const std::string& aPath) const {
  if (ClientAliases || aPath.empty()) return aPath;
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(aPath, ec);
  if (ec) p = std::filesystem::path(aPath).lexically_normal();
  std::filesystem::path rel = p.lexically_relative(ehDataFolder);
  // The server's absolute paths tell a client where the server keeps its files: never answered.
  if (rel.empty() || rel.is_absolute() || *rel.begin() == "..") return std::string();
  std::string r = rel.generic_string();
  if (r != "." && !aPath.empty() && aPath.back() == '/' && r.back() != '/') r.push_back('/');
  return r;
}

TnxErrorCode TnxEngineCommandHandler::bchAddSession(const TnxLoginInfo& aLogin, std::uint32_t& aSessionID,
                                                    std::uint32_t& aServerVersion) {
  aSessionID = 0;
  aServerVersion = nxServerVersion;
  if (ehStopping.load()) return EnxBaseException::nxSetMessage(DBIERR_NX_LOSTCONNECTION, std::string("Server se ukončuje."));
  bool ok = false, known = false;
  std::string hash, secret;
  {
    // Only the user's stored hash is looked up under the lock: the hashing itself (a large part
    // of a second by design) must not stop the requests of everyone else.
    std::lock_guard<std::mutex> g(ehLock);
    if (!ehProcessAccount.empty() && (aLogin.UserName.empty() || aLogin.UserName == ehProcessAccount)) ok = true;
    for (const TnxServerUser& u : ehUsers) {
      if (ok) break;
      if (u.Name != aLogin.UserName) continue;
      known = true;
      hash = u.Hash;
      secret = u.HashLoginSecret;
      break;
    }
    int rounds = 0;
    std::vector<unsigned char> salt, want;
    if (!ok && (!known || !ParseStoredHash(hash, rounds, salt, want))) hash = ehDummyHash;
  }
  if (!ok) {
    const std::string address = nxThrottleAddress(aLogin.ConnectedFrom);
    if (std::uint64_t wait = ehGuard.Begin(aLogin.UserName, address))
      return EnxBaseException::nxSetMessage(DBIERR_INVALIDUSRPASS, TnxLoginGuard::WaitText(wait));
    bool checked = false;
    try {
      // A place among the hashes that run at once, fairly shared between addresses, within the
      // part of the client's time that the hash leaves over.
      TnxHashTurn turn(address, HashWaitMs);
      if (turn.Held()) {
        checked = true;
        // An unknown name, or a user whose stored hash cannot be read, is checked against the dummy.
        ok = nxVerifyPassword(hash, aLogin.Password) && known;
        if (!ok && known && !secret.empty())
          ok = SameSecret(nxMD5Hex(std::to_string(aLogin.Marker) + secret), aLogin.Password);
      }
    } catch (...) {
      ehGuard.End(aLogin.UserName, address, false);
      throw;
    }
    // A try that was never checked is no failure of the name or the address.
    if (checked) ehGuard.End(aLogin.UserName, address, ok);
    else ehGuard.Release(aLogin.UserName, address);
    if (!checked) return EnxBaseException::nxSetMessage(DBIERR_NX_TIMEOUT, std::string(nxHashPoolBusyText));
  }
  if (!ok) return EnxBaseException::nxSetMessage(DBIERR_INVALIDUSRPASS, std::string("Neznámý uživatel nebo chybné heslo."));
  // The hash took its time: the server may have begun to stop meanwhile.
  if (ehStopping.load()) return EnxBaseException::nxSetMessage(DBIERR_NX_LOSTCONNECTION, std::string("Server se ukončuje."));
  TnxAbstractSession* s = nullptr;
  // The engine's own sessions carry no password: the server has checked it already.
  TnxErrorCode r = ehEngine->SessionOpenEx(s, aLogin.UserName, std::string(), aLogin.ConnectedFrom,
                                           aLogin.Timeout ? aLogin.Timeout : 10000, aLogin.ClientVersion);
  if (r != 0) return r;
  auto entry = std::make_shared<TSession>();
  entry->Session = static_cast<TnxServerSession*>(s);
  aSessionID = s->HandleID();
  std::lock_guard<std::mutex> g(ehLock);
  ehSessions[aSessionID] = entry;
  return 0;
}


std::shared_ptr<TnxEngineCommandHandler::TSession> TnxEngineCommandHandler::Find(std::uint32_t aSessionID) {
  std::lock_guard<std::mutex> g(ehLock);
  auto it = ehSessions.find(aSessionID);
  return it == ehSessions.end() ? nullptr : it->second;
}

TnxErrorCode TnxEngineCommandHandler::bchRemoveSession(std::uint32_t aSessionID) {
  std::shared_ptr<TSession> s;
  {
    std::lock_guard<std::mutex> g(ehLock);
    auto it = ehSessions.find(aSessionID);
    if (it == ehSessions.end()) return DBIERR_INVALIDHNDL;
    s = it->second;
    ehSessions.erase(it);
  }
  // Never waits for a request still running in the session (the watchdog calls this for every
  // vanished client in turn): that request is cancelled and frees the session at its end.
  // Freeing rolls back what the session left open.
  Retire(*s, false);
  return 0;
}

void TnxEngineCommandHandler::Retire(TSession& aEntry, bool aWait) {
  TnxServerSession* session = nullptr;
  {
    std::unique_lock<std::mutex> g(aEntry.StateLock);
    aEntry.Doomed = true;
    if (aEntry.Busy) {
      CancelLocked(aEntry);
      if (aWait) aEntry.Idle.wait(g, [&] { return !aEntry.Busy; });
      return;
    }
    session = std::exchange(aEntry.Session, nullptr);
  }
  if (session) {
    try {
      TnxAbstractServerObject::Free(session);
    } catch (...) {
    }
  }
}

void TnxEngineCommandHandler::CancelRunning(TSession& aEntry) {
  std::lock_guard<std::mutex> g(aEntry.StateLock);
  CancelLocked(aEntry);
}

void TnxEngineCommandHandler::CancelLocked(TSession& aEntry) {
  if (!aEntry.Busy) return;
  // The serving thread's flag stops the statement's loops; the session's lock refuses every
  // further call of the session (and takes the cancel to a call inside it).
  if (aEntry.CancelFlag) aEntry.CancelFlag->store(true);
  if (aEntry.Session) aEntry.Session->Failed(false);
}

void TnxEngineCommandHandler::bchSessionFailed(std::uint32_t aSessionID) {
  // The client is gone: what it still has running is of no use to anyone.
  if (std::shared_ptr<TSession> s = Find(aSessionID)) CancelRunning(*s);
}

void TnxEngineCommandHandler::Shutdown() {
  ehStopping = true;
  std::vector<std::shared_ptr<TSession>> all;
  {
    std::lock_guard<std::mutex> g(ehLock);
    for (auto& [id, s] : ehSessions) all.push_back(s);
  }
  for (auto& s : all) CancelRunning(*s);
}

namespace {

// What the request served on this thread holds of the handler's memory, until its reply is sent.
struct TRequestMemory {
  explicit TRequestMemory(std::shared_ptr<TnxMessageMemory> aMemory) : Lease(std::move(aMemory)) {}
  TnxMessageMemoryLease Lease;
  std::uint64_t Held = 0;
};
thread_local TRequestMemory* tlRequestMemory = nullptr;

// Sets the thread's request memory for a scope, unless an outer scope set it already.
struct TRequestMemoryScope {
  explicit TRequestMemoryScope(const std::shared_ptr<TnxMessageMemory>& aMemory) : Own(aMemory) {
    if (!tlRequestMemory) {
      tlRequestMemory = &Own;
      Set = true;
    }
  }
  ~TRequestMemoryScope() {
    if (Set) tlRequestMemory = nullptr;
  }
  TRequestMemoryScope(const TRequestMemoryScope&) = delete;
  TRequestMemoryScope& operator=(const TRequestMemoryScope&) = delete;
  TRequestMemory Own;
  bool Set = false;
};

// A request that held this much is followed by a trim of the allocator: what it freed goes back
// to the system instead of staying in the arenas of the threads that served it.
constexpr std::uint64_t kTrimAfterBytes = 16u << 20;

}  // namespace

namespace {

// The refusal of a request that would pass the server's memory.
TnxErrorCode MemoryRefused(const TnxMessageMemory& aMemory, std::uint64_t aBytes, const char* aWhat) {
  const std::uint64_t limit = aMemory.Limit(), free = limit - std::min(limit, aMemory.Used());
  return EnxBaseException::nxSetMessage(DBIERR_NOMEMORY, std::string("Požadavek by přesáhl paměť serveru (") +
                                                             aWhat + ": " + std::to_string(aBytes >> 10) +
                                                             " KiB, volných " + std::to_string(free >> 10) +
                                                             " KiB z " + std::to_string(limit >> 10) + " KiB).");
}

}  // namespace

TnxErrorCode TnxEngineCommandHandler::Reserve(std::uint64_t aBytes, const char* aWhat) {
  TRequestMemory* m = tlRequestMemory;
  if (!m || !m->Lease.Memory() || aBytes == 0) return 0;
  const std::uint64_t want = m->Held + aBytes;
  if (want < m->Held || want > SIZE_MAX || !m->Lease.Hold(static_cast<std::size_t>(want)))
    return MemoryRefused(*m->Lease.Memory(), aBytes, aWhat);
  m->Held = want;
  return 0;
}

void TnxEngineCommandHandler::bchProcessMessage(const TnxDataMessage& aMessage) {
  std::vector<std::uint8_t> reply;
  // The reply is held against the memory until it is sent.
  TRequestMemoryScope memory(Memory);
  TnxErrorCode r = Serve(aMessage.dmSessionID, aMessage.dmMsg, aMessage.dmData, reply);
  nxTransportReply(aMessage.dmMsg, r, reply.data(), reply.size());
}

TnxErrorCode TnxEngineCommandHandler::Serve(std::uint32_t aSessionID, std::uint32_t aMsgID,
                                            const std::vector<std::uint8_t>& aBody, std::vector<std::uint8_t>& aReply) {
  aReply.clear();
  std::shared_ptr<TSession> s = Find(aSessionID);
  if (!s) return DBIERR_INVALIDHNDL;
  std::lock_guard<std::mutex> g(s->Lock);
  {
    std::lock_guard<std::mutex> st(s->StateLock);
    if (!s->Session || s->Doomed) return DBIERR_INVALIDHNDL;
    // Looked at under the state lock: a stop either finds this request busy and cancels it, or
    // the request finds the stop.
    if (ehStopping.load()) return EnxBaseException::nxSetMessage(DBIERR_NX_LOSTCONNECTION, std::string("Server se ukončuje."));
    s->Busy = true;
    s->CancelFlag = nxThreadCancelFlagHook();
  }
  ++ehRunning;
  TRequestMemoryScope memory(Memory);
  TnxErrorCode r;
  try {
    r = Dispatch(*s, aMsgID, aBody, aReply);
  } catch (...) {
    aReply.clear();
    r = nxConvertCurrentException();
  }
  if (TRequestMemory* m = tlRequestMemory; m && m->Lease.Memory()) {
    // What the request reserved while it ran is gone but for its reply, which stays held until
    // it is sent; a reply nothing reserved for (a batch of records) that does not fit is refused.
    const std::uint64_t peak = std::max<std::uint64_t>(m->Held, aReply.size());
    if (m->Lease.Hold(aReply.size())) {
      m->Held = aReply.size();
    } else {
      const std::size_t size = aReply.size();
      std::vector<std::uint8_t>().swap(aReply);
      m->Held = 0;
      m->Lease.Hold(0);
      r = MemoryRefused(*m->Lease.Memory(), size, "odpověď");
    }
    if (peak >= kTrimAfterBytes) ::malloc_trim(0);
  }
  // A session ended while this request ran is freed here, by the request that kept it; it stays
  // busy until then, so that whoever waits for it (the handler's end) does not go on meanwhile.
  TnxServerSession* doomed = nullptr;
  {
    std::lock_guard<std::mutex> st(s->StateLock);
    // The thread's next request, and the freeing below (which rolls back), must not be cancelled.
    if (s->CancelFlag) s->CancelFlag->store(false);
    s->CancelFlag = nullptr;
    if (s->Doomed) doomed = std::exchange(s->Session, nullptr);
    if (!doomed) s->Busy = false;
  }
  if (doomed) {
    try {
      TnxAbstractServerObject::Free(doomed);
    } catch (...) {
    }
    std::lock_guard<std::mutex> st(s->StateLock);
    s->Busy = false;
  }
  --ehRunning;
  s->Idle.notify_all();
  return r;
}

TnxErrorCode TnxEngineCommandHandler::CheckPath(const std::string& aPath, std::string& aFull) {
  // A client names folders inside the data folder only: relative paths below it, or absolute
  // ones that resolve into it. The data folder itself is no database: the server's own files may
  // lie beside the databases, and a table there could name them.
  namespace fs = std::filesystem;
  auto refuse = [](const char* aText) { return EnxBaseException::nxSetMessage(DBIERR_UNKNOWNDB, std::string(aText)); };
  // A NUL would cut the path short in the calls of the system: another folder than the checked one.
  if (aPath.find('\0') != std::string::npos) return refuse("Cesta k databázi obsahuje nulový znak.");
  // Judged as the session will take it: without the blanks around it.
  const std::string path = Trim(aPath);
  const char* kRoot = "Datová složka serveru sama není databáze; zadejte složku v ní.";
  if (path.empty()) return refuse(kRoot);
  fs::path p(path);
  if (p.is_relative()) p = fs::path(ehDataFolder) / p;
  std::error_code ec;
  fs::path c = fs::weakly_canonical(p, ec);
  if (ec) return DBIERR_UNKNOWNDB;
  std::string cs = c.lexically_normal().string(), base = ehDataFolder;
  while (cs.size() > 1 && cs.back() == '/') cs.pop_back();
  if (cs == base) return refuse(kRoot);
  if (!(cs.size() > base.size() && cs.compare(0, base.size(), base) == 0 && cs[base.size()] == '/'))
    return refuse("Složka leží mimo datovou složku serveru.");
  // The session trims the path again: a last folder of blanks would become the data folder.
  if (Trim(cs) != cs) return refuse("Jméno složky databáze nesmí končit mezerou ani řídicím znakem.");
  aFull = cs;
  return 0;
}

// ---- The request catalogue ----------------------------------------------------------------------
//
// Every request number names one small function below (a family of alike requests shares one);
// the table at the end maps the numbers to them. A function reads its arguments through the
// request (TRequest: the object look-up and the argument checks) and answers through its reply
// helpers, which write only for a call that succeeded.

// The catalogue's names live in a namespace of their own: the message numbers are used unqualified
// here without reaching the other files of a unity batch.
namespace nxserve {
namespace {

using namespace nxmsg;

// The request's body as a stream for the typed readers: read in place, never written.
class TRequestStream final : public TStream {
public:
  TRequestStream(const std::uint8_t* aData, std::size_t aSize)
      : rsData(aData), rsSize(static_cast<std::int64_t>(aSize)) {}
  std::int64_t Read(void* aBuffer, std::int64_t aCount) override {
    if (rsPosition < 0 || aCount <= 0 || rsPosition >= rsSize) return 0;
    const std::int64_t n = std::min(aCount, rsSize - rsPosition);
    std::memcpy(aBuffer, rsData + rsPosition, static_cast<std::size_t>(n));
    rsPosition += n;
    return n;
  }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t aOffset, TSeekOrigin aOrigin) override {
    rsPosition = aOrigin == soBeginning ? aOffset : aOrigin == soCurrent ? rsPosition + aOffset : rsSize + aOffset;
    return rsPosition;
  }
  std::int64_t Size() override { return rsSize; }

private:
  const std::uint8_t* rsData;
  std::int64_t rsSize;
  std::int64_t rsPosition = 0;
};

// How a request carries the ID of the object it names: a typed integer, or four fixed bytes.
enum class TIdForm { Typed, Fixed };

// The reply of a request: the forms its answers take, written into the reply that goes back.
struct TReply {
  TReply(std::vector<std::uint8_t>& aOut, std::uint32_t aVersion) : Out(aOut), Version(aVersion) {}
  // aWrite fills the reply only when the call succeeded; the call's code is the request's.
  template <class F>
  static TnxErrorCode Answer(TnxErrorCode aResult, F&& aWrite) {
    if (aResult == 0) aWrite();
    return aResult;
  }
  void U32(std::uint32_t aValue) { U32Reply(Out, aValue); }
  void I64(std::int64_t aValue) {
    TnxBlockWriter o;
    o.I64(aValue);
    Out = std::move(o.b);
  }
  void Byte(std::uint8_t aValue) { Out.assign(1, aValue); }
  // A comparison's sign as one signed byte.
  void Sign(int aCompared) {
    Byte(static_cast<std::uint8_t>(static_cast<std::int8_t>(aCompared < 0 ? -1 : aCompared > 0 ? 1 : 0)));
  }
  void Bytes(const std::uint8_t* aData, std::size_t aLen) { Out.assign(aData, aData + aLen); }
  void Bytes(TnxCustomMemoryStream& aStream) { Bytes(aStream.Memory(), static_cast<std::size_t>(aStream.Size())); }
  void Blocks(TnxBlockWriter& aWriter) { Out = std::move(aWriter.b); }
  // A reply made whole elsewhere.
  void Take(std::vector<std::uint8_t> aWhole) { Out = std::move(aWhole); }
  template <class F>
  void Typed(F&& aWrite) {
    TypedReply(Out, std::forward<F>(aWrite));
  }
  void String(const std::string& aValue) {
    Typed([&](TnxWriter& w) { w.WriteString(aValue); });
  }
  // A string list in the strings' own form.
  void Strings(TStringList& aList) {
    Typed([&](TnxWriter& w) { w.WriteStrings(aList); });
  }
  // A string list as a marked list of strings.
  void StringList(const TStringList& aList) {
    Typed([&](TnxWriter& w) {
      w.WriteListBegin();
      for (int i = 0; i < aList.Count(); ++i) w.WriteString(aList[i]);
      w.WriteListEnd();
    });
  }
  // A cursor just opened: its handle, its index and its dictionary, which the client opens as a
  // remote cursor.
  void OpenedCursor(TnxAbstractCursor* aCursor) {
    std::int32_t index = 0;
    aCursor->GetIndexID(index);
    Typed([&](TnxWriter& w) {
      w.WriteInteger(static_cast<std::int64_t>(aCursor->HandleID()));
      w.WriteInteger(index);
      aCursor->Dictionary()->WriteToWriter(w, Version);
    });
  }

  std::vector<std::uint8_t>& Out;
  // The dictionaries' form the client reads.
  const std::uint32_t Version;
};

// One request as its function sees it: the session, the body with its two readers (typed values
// and fixed-size fields; each request reads the form its client writes), the look-up of the
// objects it names with the checks of its arguments, and its reply (Out).
struct TRequest {
  TRequest(TnxEngineCommandHandler& aHandler, TnxServerSession* aSession, std::uint32_t aMsg,
           const std::vector<std::uint8_t>& aBody, TnxMemoryStream& aBatch, std::vector<std::uint8_t>& aReply)
      : Handler(aHandler),
        S(aSession),
        Sid(aSession->HandleID()),
        Version(aSession->MinVersion()),
        Msg(aMsg),
        Body(aBody),
        Batch(aBatch),
        Out(aReply, Version),
        Stream(aBody.data(), aBody.size()),
        R(Stream),
        B(aBody) {}

  // ---- Objects and arguments ----
  // An object of this session of that kind, or the invalid handle (never a probe of memory).
  template <class T>
  T* Object(TIdForm aForm) {
    return Lookup<T>(Sid, aForm == TIdForm::Typed ? ReadID(R) : B.U32());
  }
  // A value the engine takes only within [aLow, aHigh]: anything else is the invalid parameter.
  template <class E>
  static E InRange(std::int64_t aValue, std::int64_t aLow, std::int64_t aHigh) {
    if (aValue < aLow || aValue > aHigh) BadParam();
    return static_cast<E>(aValue);
  }
  static void Require(bool aCondition) {
    if (!aCondition) BadParam();
  }
  // An open and a share mode of the typed form.
  TnxOpenMode OpenMode() { return InRange<TnxOpenMode>(R.ReadInteger(), omReadOnly, omNotOpen); }
  TnxShareMode ShareMode() { return InRange<TnxShareMode>(R.ReadInteger(), smExclusive, smShareRead); }
  // A lock type of the fixed form.
  TnxLockType LockType() { return InRange<TnxLockType>(B.U8(), nxltNoLock, nxltWriteLock); }

  TnxEngineCommandHandler& Handler;
  TnxServerSession* S;
  const std::uint32_t Sid;
  const std::uint32_t Version;
  const std::uint32_t Msg;
  const std::vector<std::uint8_t>& Body;
  // The session's batch stream (reads and inserts), kept from request to request.
  TnxMemoryStream& Batch;
  TReply Out;
  TRequestStream Stream;
  TnxReader R;
  TnxBlockReader B;
};

using TServe = TnxErrorCode (*)(TRequest&);

// ---- Options, time-outs and the end of every kind of object ----

TnxErrorCode ServeOption(TRequest& q, TnxExtendableServerObject* o, std::uint32_t aOffset) {
  switch (aOffset) {
    case OptClear: return o->OptionClear(q.R.ReadString());
    case OptSet: {
      std::string n = q.R.ReadString();
      return o->OptionSet(n, q.R.ReadString());
    }
    case OptGet:
    case OptGetEffective: {
      std::string v, n = q.R.ReadString();
      return q.Out.Answer(aOffset == OptGet ? o->OptionGet(n, v) : o->OptionGetEffective(n, v),
                          [&] { q.Out.String(v); });
    }
    case OptList:
    case OptListEffective: {
      TStringList l;
      return q.Out.Answer(aOffset == OptList ? o->OptionList(l) : o->OptionListEffective(l),
                          [&] { q.Out.Strings(l); });
    }
    default: return DBIERR_NX_MSGUNKNOWN;
  }
}

// The family of a database, cursor, statement, task or transaction context (its block's offsets
// 0xF0 to 0xFF): the object first, so that a handle naming none is refused as such.
TnxErrorCode ServeObjectFamily(TRequest& q) {
  const std::uint32_t block = q.Msg & ~0xFFu, offset = (q.Msg & 0xFFu) - 0xF0;
  const TIdForm form = offset >= OptClear && offset <= OptListEffective ? TIdForm::Typed : TIdForm::Fixed;
  TnxExtendableServerObject* o = nullptr;
  switch (block) {
    case DatabaseBlock: o = q.Object<TnxAbstractDatabase>(form); break;
    case CursorBlock: o = q.Object<TnxAbstractCursor>(form); break;
    case StatementBlock: o = q.Object<TnxAbstractStatement>(form); break;
    case TaskBlock: o = q.Object<TnxAbstractTaskInfo>(form); break;
    default: o = q.Object<TnxAbstractTransContext>(form); break;
  }
  if (offset == 0) {
    if (auto* t = dynamic_cast<TnxAbstractTimeoutObject*>(o)) t->SetTimeout(q.B.U32());
    return 0;
  }
  if (offset == FreeOffset) {
    TnxAbstractServerObject::Free(o);
    return 0;
  }
  return ServeOption(q, o, offset);
}

// ---- Session ----

TnxErrorCode ServeSessionTimeout(TRequest& q) {
  q.S->SetTimeout(q.B.U32());
  return 0;
}

TnxErrorCode ServeSessionOption(TRequest& q) { return ServeOption(q, q.S, q.Msg - Timeout(SessionBlock)); }

// The client gave up a call; nothing of it runs here any more.
TnxErrorCode ServeSessionFailed(TRequest&) { return 0; }

TnxErrorCode ServeAliasGetList(TRequest& q) {
  std::vector<TnxAliasDescriptor> l;
  return q.Out.Answer(q.S->AliasGetList(l), [&] {
    q.Out.Typed([&](TnxWriter& w) {
      w.WriteListBegin();
      for (auto& d : l) {
        w.WriteString(d.adAlias);
        w.WriteString(q.Handler.ClientPath(d.adPath));
      }
      w.WriteListEnd();
    });
  });
}

TnxErrorCode ServeAliasChange(TRequest& q) {
  // Aliases name folders of the server: only its administrator sets them, or the process that
  // runs an in-process server.
  if (!q.Handler.ClientAliases)
    return EnxBaseException::nxSetMessage(DBIERR_NX_CAPABILITY,
                                          std::string("Aliasy serveru nastavuje jen jeho správce."));
  std::string alias = q.R.ReadString();
  if (q.Msg == AliasDelete) return q.S->AliasDelete(alias);
  std::string newName = q.Msg == AliasModify ? q.R.ReadString() : std::string();
  std::string path = q.R.ReadString(), full;
  bool enforce = q.R.ReadBoolean();
  if (q.Msg == AliasModify && path.empty()) return q.S->AliasModify(alias, newName, path, enforce);
  if (TnxErrorCode rr = q.Handler.CheckPath(path, full)) return rr;
  return q.Msg == AliasAdd ? q.S->AliasAdd(alias, full, enforce) : q.S->AliasModify(alias, newName, full, enforce);
}

TnxErrorCode ServeAliasGetPath(TRequest& q) {
  std::string p;
  return q.Out.Answer(q.S->AliasGetPath(q.R.ReadString(), p), [&] { q.Out.String(q.Handler.ClientPath(p)); });
}

TnxErrorCode ServeCloseInactiveFolders(TRequest& q) { return q.S->CloseInactiveFolders(); }
TnxErrorCode ServeCloseInactiveTables(TRequest& q) { return q.S->CloseInactiveTables(); }
TnxErrorCode ServePasswordAdd(TRequest& q) { return q.S->PasswordAdd(q.R.ReadString()); }
TnxErrorCode ServePasswordRemove(TRequest& q) { return q.S->PasswordRemove(q.R.ReadString()); }
TnxErrorCode ServePasswordRemoveAll(TRequest& q) { return q.S->PasswordRemoveAll(); }

TnxErrorCode ServeGetRegisteredClassList(TRequest& q) {
  auto type = TRequest::InRange<TnxClassListType>(q.B.U8(), 0, setRIActionDescriptors);
  TStringList l;
  return q.Out.Answer(q.S->GetRegisteredClassList(type, l), [&] { q.Out.StringList(l); });
}

// Objects made by server objects: the session's and those of each kind (their remote objects go
// when the server object goes).
TnxErrorCode ServeCreateInstance(TRequest& q) {
  const bool ownID = q.Msg != SessionCreateInstance;
  q.Out.Take(nxServeCreateInstanceFor(
      &q.Handler, q.Sid, ownID, q.Body,
      [&q](std::uint32_t aID, const std::string& aName, const TGUID& aClassID, const TGUID& aIID,
           Ref<IInterface>& aObject) -> TnxHResult {
        // The alias handler changes what names which folder: only for clients allowed to.
        if (!q.Handler.ClientAliases && AnsiUpperCase(aName).find("<ALIASHANDLER>") != std::string::npos)
          return nxE_ACCESSDENIED;
        TnxAbstractServerObject* o = q.S;
        switch (q.Msg) {
          case DatabaseCreateInstance: o = Lookup<TnxAbstractDatabase>(q.Sid, aID); break;
          case CursorCreateInstance: o = Lookup<TnxAbstractCursor>(q.Sid, aID); break;
          case StatementCreateInstance: o = Lookup<TnxAbstractStatement>(q.Sid, aID); break;
          case TaskCreateInstance: o = Lookup<TnxAbstractTaskInfo>(q.Sid, aID); break;
          case TransContextCreateInstance: o = Lookup<TnxAbstractTransContext>(q.Sid, aID); break;
          default: break;
        }
        return o->CreateInstanceFor(aName, aClassID, nullptr, aIID, aObject);
      }));
  return 0;
}

TnxErrorCode ServeTransContextCreate(TRequest& q) {
  TnxAbstractTransContext* c = nullptr;
  return q.Out.Answer(q.S->TransContextCreate(c, q.B.U32()), [&] { q.Out.U32(c->HandleID()); });
}

TnxErrorCode ServeDatabaseOpen(TRequest& q) {
  std::string type = q.R.ReadString(), alias = q.R.ReadString();
  std::uint32_t ctxID = ReadID(q.R);
  std::int32_t open = q.R.ReadInteger(), share = q.R.ReadInteger();
  std::uint32_t timeout = static_cast<std::uint32_t>(q.R.ReadInt64());
  auto openMode = TRequest::InRange<TnxOpenMode>(open, omReadOnly, omNotOpen);
  auto shareMode = TRequest::InRange<TnxShareMode>(share, smExclusive, smShareRead);
  TnxAbstractTransContext* ctx = ctxID ? Lookup<TnxAbstractTransContext>(q.Sid, ctxID) : nullptr;
  if (type == "Path") {
    std::string full;
    if (TnxErrorCode rr = q.Handler.CheckPath(alias, full)) return rr;
    alias = full;
  } else {
    TRequest::Require(type == "Name");
  }
  TnxAbstractDatabase* db = nullptr;
  return q.Out.Answer(q.S->DatabaseOpen(db, type, alias, ctx, openMode, shareMode, timeout), [&] {
    q.Out.Typed([&](TnxWriter& w) {
      w.WriteBoolean(ctx == nullptr);
      if (!ctx) w.WriteInteger(static_cast<std::int64_t>(db->TransContext()->HandleID()));
      w.WriteInteger(static_cast<std::int64_t>(db->HandleID()));
    });
  });
}

// ---- Transaction context ----

TnxErrorCode ServeTransStartWith(TRequest& q) {
  auto* c = q.Object<TnxAbstractTransContext>(TIdForm::Typed);
  bool failSafe = q.R.ReadBoolean(), snapshot = q.R.ReadBoolean();
  const auto n = TRequest::InRange<std::int32_t>(q.R.ReadInteger(), 0, 4096);
  std::vector<TnxAbstractCursor*> cursors;
  for (std::int32_t i = 0; i < n; ++i) cursors.push_back(q.Object<TnxAbstractCursor>(TIdForm::Typed));
  return c->TransactionStartWith(failSafe, snapshot, cursors);
}

TnxErrorCode ServeTransStart(TRequest& q) {
  auto* c = q.Object<TnxAbstractTransContext>(TIdForm::Fixed);
  bool failSafe = q.B.Bool();
  return c->TransactionStart(failSafe, q.B.Bool());
}

TnxErrorCode ServeTransEnd(TRequest& q) {
  auto* c = q.Object<TnxAbstractTransContext>(TIdForm::Fixed);
  switch (q.Msg) {
    case TransCommit: return c->TransactionCommit();
    case TransRollback: return c->TransactionRollback();
    default: return c->TransactionCorrupted();
  }
}

TnxErrorCode ServeTransGetLevel(TRequest& q) {
  auto* c = q.Object<TnxAbstractTransContext>(TIdForm::Fixed);
  std::int32_t level = 0;
  return q.Out.Answer(c->TransactionGetLevel(level), [&] { q.Out.U32(static_cast<std::uint32_t>(level)); });
}

// ---- Database ----

TnxErrorCode ServeTableBuild(TRequest& q) {
  auto* db = q.Object<TnxAbstractDatabase>(TIdForm::Typed);
  bool overwrite = q.R.ReadBoolean();
  auto scope = TRequest::InRange<TnxTableScope>(q.R.ReadInteger(), tsPersistent, tsTempUnnamed);
  std::string pwd = q.R.ReadString(), name = q.R.ReadString();
  const std::size_t at = static_cast<std::size_t>(q.R.Position());
  auto dict = std::make_unique<TnxDataDictionary>();
  TRequestStream ds(q.Body.data() + at, q.Body.size() - at);
  dict->ReadFromStream(ds, name);
  return db->TableBuild(overwrite, name, pwd, dict.get(), scope, false);
}

TnxErrorCode ServeTableGetList(TRequest& q) {
  auto* db = q.Object<TnxAbstractDatabase>(TIdForm::Fixed);
  TStringList l;
  return q.Out.Answer(q.Msg == TableGetList ? db->TableGetList(l) : db->GetChangedTables(l),
                      [&] { q.Out.StringList(l); });
}

TnxErrorCode ServeTableAutoIncGet(TRequest& q) {
  // The password comes before the database here.
  std::string pwd = q.R.ReadString();
  auto* db = q.Object<TnxAbstractDatabase>(TIdForm::Typed);
  std::uint32_t v = 0;
  return q.Out.Answer(db->TableAutoIncGet(q.R.ReadString(), pwd, v), [&] { q.Out.U32(v); });
}

TnxErrorCode ServeTableChangePassword(TRequest& q) {
  auto* db = q.Object<TnxAbstractDatabase>(TIdForm::Typed);
  std::string name = q.R.ReadString(), oldp = q.R.ReadString();
  return db->TableChangePassword(name, oldp, q.R.ReadString());
}

TnxErrorCode ServeCursorOpen(TRequest& q) {
  auto* db = q.Object<TnxAbstractDatabase>(TIdForm::Typed);
  std::string name = q.R.ReadString(), pwd = q.R.ReadString();
  std::int32_t open = q.R.ReadInteger(), share = q.R.ReadInteger();
  std::uint32_t timeout = static_cast<std::uint32_t>(q.R.ReadInt64());
  auto openMode = TRequest::InRange<TnxOpenMode>(open, omReadOnly, omNotOpen);
  auto shareMode = TRequest::InRange<TnxShareMode>(share, smExclusive, smShareRead);
  TnxAbstractCursor* c = nullptr;
  return q.Out.Answer(db->CursorOpen(c, name, pwd, openMode, shareMode, timeout, false),
                      [&] { q.Out.OpenedCursor(c); });
}

TnxErrorCode ServeStatementAlloc(TRequest& q) {
  auto* db = q.Object<TnxAbstractDatabase>(TIdForm::Fixed);
  TnxAbstractStatement* st = nullptr;
  return q.Out.Answer(db->StatementAlloc(st, q.B.U32()), [&] { q.Out.U32(st->HandleID()); });
}

// The reply carries the phases the statement reached, an error's too.
TnxErrorCode ServeStatementExecDirect(TRequest& q) {
  auto* db = q.Object<TnxAbstractDatabase>(TIdForm::Typed);
  std::uint32_t timeout = static_cast<std::uint32_t>(q.R.ReadInt64());
  std::int32_t type = q.R.ReadInteger();
  TRequest::Require(type == stQuery || type == stStoredProcedure);
  const std::string text8 = q.R.ReadString();
  // The text, its parse and its plan are held against the server's memory while it runs: one
  // past it is refused before it is parsed, with no phase reached.
  if (TnxErrorCode m = q.Handler.Reserve(text8.size() * TnxEngineCommandHandler::StatementCharge, "příkaz SQL")) {
    TnxBlockWriter none;
    none.U8(static_cast<std::uint8_t>(sedAlloc));
    q.Out.Blocks(none);
    return m;
  }
  std::u16string text = Utf8ToUtf16(text8);
  TnxSqlParamList params;
  nxReadSqlParams(q.R, params);
  TnxOpenMode open = q.OpenMode();
  TnxMemoryStream prep, setp, exec, getp;
  TnxAbstractCursor* cursor = nullptr;
  TnxStatementExecDirectPhase phase = sedAlloc;
  TnxErrorCode rr = db->StatementExecDirect(timeout, static_cast<TnxStatementType>(type), text, &prep,
                                            params.empty() ? nullptr : &params, &setp, cursor, open, &exec, &getp,
                                            phase);
  if (rr != 0 && cursor) TnxAbstractServerObject::Free(std::exchange(cursor, nullptr));
  TnxBlockWriter out;
  out.U8(static_cast<std::uint8_t>(phase));
  TnxMemoryStream* sections[] = {&prep, &setp, &exec, &getp};
  for (int p = sedPrepare; p <= sedGetParams && p <= phase; ++p) {
    TnxMemoryStream* sct = sections[p - sedPrepare];
    if (p == sedExec) {
      // The exec section: the result set (see ResultCursorSection), then the exec stream.
      TnxBlockWriter cs;
      ResultCursorSection(cs, cursor, q.Version);
      cs.Raw(sct->Memory(), static_cast<std::size_t>(sct->Size()));
      out.U32(static_cast<std::uint32_t>(cs.b.size())).Raw(cs.b.data(), cs.b.size());
      continue;
    }
    out.U32(static_cast<std::uint32_t>(sct->Size())).Raw(sct->Memory(), static_cast<std::size_t>(sct->Size()));
  }
  // The parameters' values after the execution.
  if (rr == 0 && !params.empty()) {
    std::vector<std::uint8_t> back;
    TypedReply(back, [&](TnxWriter& w) { nxWriteSqlParams(w, &params); });
    out.Raw(back.data(), back.size());
  }
  q.Out.Blocks(out);
  return rr;
}

TnxErrorCode ServeGetFreespace(TRequest& q) {
  auto* db = q.Object<TnxAbstractDatabase>(TIdForm::Fixed);
  std::int64_t v = 0;
  return q.Out.Answer(db->GetFreespace(v), [&] { q.Out.I64(v); });
}

TnxErrorCode ServeGetPath(TRequest& q) {
  auto* db = q.Object<TnxAbstractDatabase>(TIdForm::Fixed);
  std::string p;
  return q.Out.Answer(db->GetPath(p), [&] {
    std::string u = Utf8ToUtf16LE(q.Handler.ClientPath(p));
    q.Out.Bytes(reinterpret_cast<const std::uint8_t*>(u.data()), u.size());
  });
}

// The requests about one table of a database, named with its password.
struct TTableNamed {
  explicit TTableNamed(TRequest& q)
      : Db(q.Object<TnxAbstractDatabase>(TIdForm::Typed)), Name(q.R.ReadString()), Password(q.R.ReadString()) {}
  TnxAbstractDatabase* Db;
  std::string Name, Password;
};

TnxErrorCode ServeTableDelete(TRequest& q) {
  TTableNamed t(q);
  return q.Msg == TableDelete ? t.Db->TableDelete(t.Name, t.Password) : t.Db->TableEmpty(t.Name, t.Password);
}

TnxErrorCode ServeTableExists(TRequest& q) {
  TTableNamed t(q);
  bool exists = false;
  return q.Out.Answer(t.Db->TableExists(t.Name, t.Password, exists, false), [&] { q.Out.Byte(exists ? 1 : 0); });
}

TnxErrorCode ServeTablePack(TRequest& q) {
  TTableNamed t(q);
  TnxAbstractTaskInfo* task = nullptr;
  return q.Out.Answer(t.Db->TablePack(t.Name, t.Password, task), [&] { q.Out.U32(task->HandleID()); });
}

TnxErrorCode ServeTableGetDictionary(TRequest& q) {
  TTableNamed t(q);
  TnxDataDictionary d;
  return q.Out.Answer(t.Db->TableGetDictionary(t.Name, t.Password, &d),
                  [&] { q.Out.Typed([&](TnxWriter& w) { d.WriteToWriter(w, q.Version); }); });
}

TnxErrorCode ServeTableRename(TRequest& q) {
  auto* db = q.Object<TnxAbstractDatabase>(TIdForm::Typed);
  std::string oldn = q.R.ReadString(), newn = q.R.ReadString();
  return db->TableRename(oldn, newn, q.R.ReadString());
}

TnxErrorCode ServeTableRestructure(TRequest& q) {
  TTableNamed t(q);
  auto dict = std::make_unique<TnxDataDictionary>();
  dict->ReadFromReader(q.R);
  dict->CheckValid(false);
  std::unique_ptr<TnxBaseTableMapperDescriptor> mapper;
  if (q.R.NextValue() == vaNil) q.R.ReadValue();
  else mapper = TnxBaseTableMapperDescriptor::CreateFromReader(q.R);
  // A client never restructures the system's own tables.
  TnxAbstractTaskInfo* task = nullptr;
  return q.Out.Answer(t.Db->TableRestructure(t.Name, t.Password, dict.get(), mapper.get(), false, task),
                  [&] { q.Out.U32(task->HandleID()); });
}

TnxErrorCode ServeTableIndex(TRequest& q) {
  TTableNamed t(q);
  std::string index = q.R.ReadString();
  std::int32_t id = q.R.ReadInteger();
  if (q.Msg == TableDropIndex) return t.Db->TableDropIndex(t.Name, t.Password, index, id);
  TnxAbstractTaskInfo* task = nullptr;
  return q.Out.Answer(t.Db->TableRebuildIndex(t.Name, t.Password, index, id, task),
                      [&] { q.Out.U32(task->HandleID()); });
}

// ---- Statement and task ----

// The reply carries what the preparation wrote, an error's too.
TnxErrorCode ServeStmtPrepare(TRequest& q) {
  auto* st = q.Object<TnxAbstractStatement>(TIdForm::Typed);
  std::int32_t type = q.R.ReadInteger();
  TRequest::Require(type == stQuery || type == stStoredProcedure);
  const std::string text8 = q.R.ReadString();
  if (TnxErrorCode m = q.Handler.Reserve(text8.size() * TnxEngineCommandHandler::StatementCharge, "příkaz SQL"))
    return m;
  TnxMemoryStream out;
  TnxErrorCode rr = st->Prepare(static_cast<TnxStatementType>(type), Utf8ToUtf16(text8), &out);
  q.Out.Bytes(out);
  return rr;
}

TnxErrorCode ServeStmtExec(TRequest& q) {
  auto* st = q.Object<TnxAbstractStatement>(TIdForm::Fixed);
  auto open = TRequest::InRange<TnxOpenMode>(q.B.U8(), 0, omNotOpen);
  TnxAbstractCursor* c = nullptr;
  TnxMemoryStream out;
  TnxErrorCode rr = st->Exec(c, open, &out);
  if (rr != 0) {
    if (c) TnxAbstractServerObject::Free(c);
    return rr;
  }
  // The result set, then the exec stream.
  TnxBlockWriter o;
  ResultCursorSection(o, c, q.Version);
  o.Raw(out.Memory(), static_cast<std::size_t>(out.Size()));
  q.Out.Blocks(o);
  return 0;
}

TnxErrorCode ServeStmtParams(TRequest& q) {
  auto* st = q.Object<TnxAbstractStatement>(TIdForm::Typed);
  TnxSqlParamList params;
  nxReadSqlParams(q.R, params);
  const TnxSqlParamList* given = params.empty() ? nullptr : &params;
  TnxMemoryStream out;
  if (q.Msg == StmtSetParams) return q.Out.Answer(st->SetParams(given, &out), [&] { q.Out.Bytes(out); });
  return q.Out.Answer(st->GetParams(given, &out), [&] {
    // The values (a 32-bit length and the list), then the statement's stream.
    std::vector<std::uint8_t> values;
    if (given) TypedReply(values, [&](TnxWriter& w) { nxWriteSqlParams(w, given); });
    TnxBlockWriter o;
    o.U32(static_cast<std::uint32_t>(values.size())).Raw(values.data(), values.size());
    o.Raw(out.Memory(), static_cast<std::size_t>(out.Size()));
    q.Out.Blocks(o);
  });
}

TnxErrorCode ServeTaskGetStatus(TRequest& q) {
  auto* t = q.Object<TnxAbstractTaskInfo>(TIdForm::Typed);
  bool done = false;
  TnxTaskStatus st;
  return q.Out.Answer(t->GetStatus(done, st), [&] {
    q.Out.Typed([&](TnxWriter& w) {
      for (std::int64_t v : {std::int64_t(st.tsStartTime), std::int64_t(st.tsSnapshotTime),
                             std::int64_t(st.tsTotalRecs), std::int64_t(st.tsRecsRead), std::int64_t(st.tsRecsWritten),
                             std::int64_t(st.tsErrorCode), std::int64_t(st.tsPercentDone)})
        w.WriteInteger(v);
      w.WriteBoolean(st.tsFinished || done);
      w.WriteString(st.tsErrorMessage);
    });
  });
}

TnxErrorCode ServeTaskCancel(TRequest& q) { return q.Object<TnxAbstractTaskInfo>(TIdForm::Fixed)->Cancel(); }

// ---- Cursor ----

// A cursor with what its record and key requests need: its record's length and the key length of
// its index as the request found it.
struct TCursorRecords {
  explicit TCursorRecords(TnxAbstractCursor* aCursor)
      : C(aCursor), RecLen(static_cast<std::uint32_t>(aCursor->FieldsDescriptor()->RecordLength())) {
    C->GetIndexID(IndexID);
  }
  std::uint32_t KeyLen(bool aDirect) const { return aDirect ? C->Dictionary()->tdGetKeyLen(IndexID) : RecLen; }
  // A key as the engine reads it: its full length, from what the client sent (padded with zeros).
  std::vector<std::uint8_t> Key(const std::uint8_t* aData, std::uint32_t aGiven, bool aDirect) const {
    std::vector<std::uint8_t> k(std::max<std::uint32_t>(KeyLen(aDirect), aGiven) + 4, 0);
    if (aGiven) std::memcpy(k.data(), aData, aGiven);
    return k;
  }
  // A key of at most the key's length, the rest of the request.
  std::vector<std::uint8_t> RestAsKey(TnxBlockReader& b, bool aDirect) const {
    std::uint32_t given = static_cast<std::uint32_t>(std::min<std::size_t>(b.Left(), KeyLen(aDirect)));
    return Key(b.Take(given), given, aDirect);
  }
  // A key of a stated length, which the key's length bounds.
  std::vector<std::uint8_t> SizedKey(TnxBlockReader& b, std::uint32_t aLen, bool aDirect) const {
    return Key(b.Take(aLen), aLen, aDirect);
  }
  // The first aWanted bytes of a record read into aBuf.
  void RecordReply(TReply& aOut, std::uint32_t aWanted, const std::vector<std::uint8_t>& aBuf) const {
    aOut.Bytes(aBuf.data(), std::min<std::uint32_t>(aWanted, RecLen));
  }
  TnxAbstractCursor* C;
  std::uint32_t RecLen;
  std::int32_t IndexID = 0;
};

TnxAbstractCursor* FixedCursor(TRequest& q) { return q.Object<TnxAbstractCursor>(TIdForm::Fixed); }
TnxAbstractCursor* TypedCursor(TRequest& q) { return q.Object<TnxAbstractCursor>(TIdForm::Typed); }

TnxErrorCode ServeSetToBegin(TRequest& q) { return FixedCursor(q)->SetToBegin(); }
TnxErrorCode ServeSetToEnd(TRequest& q) { return FixedCursor(q)->SetToEnd(); }

TnxErrorCode ServeSetToCursor(TRequest& q) {
  auto* c = FixedCursor(q);
  return c->SetToCursor(FixedCursor(q));
}

// Bookmarks are at most 4096 bytes.
constexpr std::int64_t kMaxBookmark = 4096;

TnxErrorCode ServeGetBookmark(TRequest& q) {
  auto* c = FixedCursor(q);
  auto size = TRequest::InRange<std::uint32_t>(q.B.U32(), 0, kMaxBookmark);
  std::vector<std::uint8_t> bm(size + 16);
  return q.Out.Answer(c->GetBookmark(bm.data(), size), [&] { q.Out.Bytes(bm.data(), size); });
}

TnxErrorCode ServeCompareBookmarks(TRequest& q) {
  auto* c = TypedCursor(q);
  auto size = TRequest::InRange<std::size_t>(q.R.ReadInt64(), 0, kMaxBookmark);
  std::vector<std::uint8_t> b1(size + 16), b2(size + 16);
  ReadMarked(q.R, b1.data(), size);
  ReadMarked(q.R, b2.data(), size);
  int cmp = 0;
  return q.Out.Answer(c->CompareBookmarks(b1.data(), b2.data(), static_cast<std::uint32_t>(size), cmp),
                      [&] { q.Out.Sign(cmp); });
}

TnxErrorCode ServeSetToBookmark(TRequest& q) {
  auto* c = TypedCursor(q);
  auto size = TRequest::InRange<std::size_t>(q.R.ReadInt64(), 0, kMaxBookmark);
  std::vector<std::uint8_t> bm(size + 16);
  ReadMarked(q.R, bm.data(), size);
  return c->SetToBookmark(bm.data(), static_cast<std::uint32_t>(size));
}

TnxErrorCode ServeRecNoGet(TRequest& q) {
  auto* c = FixedCursor(q);
  bool flip = q.B.U8() != 0;
  std::uint32_t n = 0;
  return q.Out.Answer(c->RecNoGet(n, flip), [&] { q.Out.U32(n); });
}

TnxErrorCode ServeRecNoSet(TRequest& q) {
  auto* c = FixedCursor(q);
  std::uint32_t n = q.B.U32();
  return c->RecNoSet(n, q.B.U8() != 0);
}

TnxErrorCode ServeRecordGet(TRequest& q) {
  TCursorRecords c(FixedCursor(q));
  TnxLockType lock = q.LockType();
  std::uint16_t wanted = q.B.U16();
  std::vector<std::uint8_t> buf(c.RecLen + 4);
  TnxErrorCode rr = q.Msg == RecordGet       ? c.C->RecordGet(lock, buf.data())
                    : q.Msg == RecordGetNext ? c.C->RecordGetNext(lock, buf.data())
                                             : c.C->RecordGetPrior(lock, buf.data());
  return q.Out.Answer(rr, [&] { c.RecordReply(q.Out, wanted, buf); });
}

TnxErrorCode ServeRecordWrite(TRequest& q) {
  TCursorRecords c(TypedCursor(q));
  const bool insert = q.Msg == RecordInsert;
  std::int32_t lockOrRelease = insert ? q.R.ReadInteger() : (q.R.ReadBoolean() ? 1 : 0);
  std::int32_t len = q.R.ReadInteger();
  TRequest::Require(len >= 0 && static_cast<std::uint32_t>(len) == c.RecLen);
  if (insert) TRequest::InRange<TnxLockType>(lockOrRelease, nxltNoLock, nxltWriteLock);
  std::vector<std::uint8_t> buf(c.RecLen + 4, 0);
  ReadMarked(q.R, buf.data(), c.RecLen);
  if (insert) return c.C->RecordInsert(static_cast<TnxLockType>(lockOrRelease), buf.data());
  return c.C->RecordModify(buf.data(), lockOrRelease != 0);
}

// New contents of a BLOB the record holds already, inside the caller's transaction level.
TnxErrorCode RewriteBlob(TnxAbstractCursor* aCursor, std::int32_t aField, std::int64_t aNr, const std::uint8_t* aData,
                         std::uint32_t size) {
  // New contents as long as the old ones (a moved object keeps its vertices) are written over
  // them: cut to nothing first, the BLOB's segment shrank and then grew back, and the growth
  // rebuilt its whole block. A write that fails (a file or a link, which only a cut turns into
  // contents) took back only its own level, and the BLOB goes the general way.
  std::uint32_t have = 0;
  if (size != 0 && aCursor->BlobGetLength(aField, aNr, have, false) == 0 && have == size &&
      aCursor->BlobWrite(aField, aNr, 0, size, aData) == 0)
    return 0;
  TnxErrorCode rr = aCursor->BlobTruncate(aField, aNr, 0);
  if (rr == 0 && size != 0) rr = aCursor->BlobWrite(aField, aNr, 0, size, aData);
  return rr;
}

// A change of the record with the new contents of BLOBs it holds already, in a transaction level
// of its own: what a client does with a start, a truncate and a write per BLOB, the change and a
// commit, in one round trip. The whole request is read before anything is written, so a request
// cut short changes nothing; a refused BLOB or change is rolled back with the rest.
TnxErrorCode ServeRecordModifyWithBlobs(TRequest& q) {
  TCursorRecords c(TypedCursor(q));
  const bool release = q.R.ReadBoolean();
  std::int32_t len = q.R.ReadInteger();
  TRequest::Require(len >= 0 && static_cast<std::uint32_t>(len) == c.RecLen);
  std::vector<std::uint8_t> buf(c.RecLen + 4, 0);
  ReadMarked(q.R, buf.data(), c.RecLen);
  const std::int64_t count = q.R.ReadInt64();
  TRequest::Require(count >= 0 && count <= c.C->FieldsDescriptor()->FieldCount());
  struct TBlob {
    std::int32_t Field;
    std::int64_t Nr;
    std::vector<std::uint8_t> Data;
  };
  std::vector<TBlob> blobs(static_cast<std::size_t>(count));
  for (TBlob& b : blobs) {
    b.Field = q.R.ReadInteger();
    b.Nr = q.R.ReadInt64();
    const std::int64_t n = q.R.ReadInt64();
    TRequest::Require(n >= 0 && n <= UINT32_MAX && n <= q.R.Available());
    b.Data.resize(static_cast<std::size_t>(n));
    if (n) q.R.Read(b.Data.data(), n);
  }
  return nxStepsInOwnTransaction(c.C->Database(), [&] {
    for (const TBlob& b : blobs)
      if (TnxErrorCode rr = RewriteBlob(c.C, b.Field, b.Nr, b.Data.data(), static_cast<std::uint32_t>(b.Data.size())))
        return rr;
    return c.C->RecordModify(buf.data(), release);
  });
}

// The embedded engine gives no image of the deleted record: the reply carries none, and the
// client's buffer stays as it was, as with the embedded engine.
TnxErrorCode ServeRecordDelete(TRequest& q) { return FixedCursor(q)->RecordDelete(nullptr); }

TnxErrorCode ServeIsLocked(TRequest& q) {
  auto* c = FixedCursor(q);
  TnxLockType lock = q.LockType();
  TnxLockPresent lp = lpNotAtAll;
  TnxErrorCode rr = q.Msg == RecordIsLocked ? c->RecordIsLocked(lock, lp) : c->TableIsLocked(lock, lp);
  return q.Out.Answer(rr, [&] { q.Out.Byte(static_cast<std::uint8_t>(lp)); });
}

TnxErrorCode ServeRecordLockRelease(TRequest& q) {
  auto* c = FixedCursor(q);
  return c->RecordLockRelease(q.B.U8() != 0);
}

TnxErrorCode ServeTableLock(TRequest& q) {
  auto* c = FixedCursor(q);
  TnxLockType lock = q.LockType();
  if (q.Msg == TableLockAcquire) return c->TableLockAcquire(lock);
  return c->TableLockRelease(lock, q.B.U8() != 0);
}

TnxErrorCode ServeAutoIncGet(TRequest& q) {
  auto* c = FixedCursor(q);
  std::uint32_t v = 0;
  return q.Out.Answer(c->AutoIncGet(v), [&] { q.Out.U32(v); });
}

TnxErrorCode ServeAutoIncSet(TRequest& q) {
  auto* c = FixedCursor(q);
  return c->AutoIncSet(q.B.U32());
}

TnxErrorCode ServeFilterAdd(TRequest& q) {
  auto* c = FixedCursor(q);
  const std::size_t at = q.B.Position();
  TRequestStream fs(q.Body.data() + at, q.Body.size() - at);
  std::unique_ptr<TnxBaseFilterDescriptor> f;
  if (TnxErrorCode rr = TnxBaseFilterDescriptor::CreateFromStream(fs, f)) return rr;
  if (q.Msg == SetToFilter) {
    // The direction follows the filter.
    std::int64_t pos = fs.Position();
    TRequest::Require(pos < fs.Size());
    return c->SetToFilter(f.get(), nullptr, q.Body[at + static_cast<std::size_t>(pos)] != 0);
  }
  TnxFilterID id = 0;
  return q.Out.Answer(q.Msg == FilterAddCustom ? c->FilterAddCustom(f.get(), id) : c->KeyFilterAddCustom(f.get(), id),
                  [&] { q.Out.U32(id); });
}

// The requests that name a filter of the cursor (or a time-out) in four bytes.
TnxErrorCode ServeFilter(TRequest& q) {
  auto* c = FixedCursor(q);
  const std::uint32_t v = q.B.U32();
  switch (q.Msg) {
    case FilterSetTimeout: return c->FilterSetTimeout(v);
    case FilterActivate: return c->FilterActivate(v);
    case FilterDeactivate: return c->FilterDeactivate(v);
    case FilterRemove: return c->FilterRemove(v);
    case KeyFilterActivate: return c->KeyFilterActivate(v);
    case KeyFilterDeactivate: return c->KeyFilterDeactivate(v);
    default: return c->KeyFilterRemove(v);
  }
}

TnxErrorCode ServeSetToKey(TRequest& q) {
  TCursorRecords c(FixedCursor(q));
  std::int32_t fc = q.B.I32(), pl = q.B.I32();
  auto action = TRequest::InRange<TnxSearchKeyAction>(q.B.U8(), 0, skaAnySmaller);
  bool direct = q.B.U8() != 0;
  std::vector<std::uint8_t> k = c.RestAsKey(q.B, direct);
  return c.C->SetToKey(action, fc, pl, direct, k.data());
}

TnxErrorCode ServeRecordGetForKey(TRequest& q) {
  TCursorRecords c(FixedCursor(q));
  std::int32_t fc = q.B.I32(), pl = q.B.I32();
  bool matchFirst = q.B.U8() != 0, firstCall = q.B.U8() != 0;
  std::uint16_t wanted = q.B.U16();
  q.B.U16();
  bool direct = q.B.U8() != 0;
  std::vector<std::uint8_t> k = c.RestAsKey(q.B, direct);
  std::vector<std::uint8_t> buf(c.RecLen + 4);
  return q.Out.Answer(c.C->RecordGetForKey(fc, pl, direct, k.data(), buf.data(), matchFirst, firstCall),
                  [&] { c.RecordReply(q.Out, wanted, buf); });
}

// The records of a request's keys, each of the record's length and its four spare bytes (zeros),
// in one block: a vector per key cost an allocation and a release per key of requests of
// thousands. An entry holds aRecords records one after another; the records themselves are left
// for the request's bytes to fill (each is read whole).
class TKeyRecords {
public:
  TKeyRecords(std::size_t aCount, std::size_t aRecLen, std::size_t aRecords = 1)
      : krStride(aRecords * (aRecLen + 4)), krSize(aCount * krStride), krBytes(new std::uint8_t[krSize]) {
    for (std::size_t at = aRecLen; at < krSize; at += aRecLen + 4) std::memset(krBytes.get() + at, 0, 4);
  }
  // The number of entries.
  std::size_t size() const { return krSize / krStride; }
  // Entry aIndex.
  std::uint8_t* operator[](std::size_t aIndex) { return krBytes.get() + aIndex * krStride; }

  class iterator {
  public:
    iterator(std::uint8_t* aAt, std::size_t aStride) : At(aAt), Stride(aStride) {}
    std::uint8_t* operator*() const { return At; }
    iterator& operator++() {
      At += Stride;
      return *this;
    }
    bool operator!=(const iterator& o) const { return At != o.At; }

  private:
    std::uint8_t* At;
    std::size_t Stride;
  };
  iterator begin() { return {krBytes.get(), krStride}; }
  iterator end() { return {krBytes.get() + krSize, krStride}; }

private:
  std::size_t krStride, krSize;
  std::unique_ptr<std::uint8_t[]> krBytes;
};

// The keys of a request for many keys: their record length (the cursor's), their count and each
// key as a record with its list marks, read whole before any is searched.
TKeyRecords ReadKeyRecords(TRequest& q, const TCursorRecords& c) {
  const std::int32_t len = q.R.ReadInteger();
  TRequest::Require(len >= 0 && static_cast<std::uint32_t>(len) == c.RecLen);
  const std::int64_t count = q.R.ReadInt64();
  // Each key takes its record's length and its list marks.
  TRequest::Require(count > 0 && count <= q.R.Available() / (static_cast<std::int64_t>(c.RecLen) + 2));
  TKeyRecords keys(static_cast<std::size_t>(count), c.RecLen);
  for (std::uint8_t* k : keys) ReadMarked(q.R, k, c.RecLen);
  return keys;
}

// Equal key searches for many keys, each with the BLOBs of the asked fields the found record
// holds, answered in order: what a client does with a search and a BLOB read per key, in one round
// trip. Each key has its own answer (a key not found is one, as any refusal of its search); the
// reply stops before the key whose answer would take it over the reply's size limit, and the
// client asks for the rest again (reading a record that fits no reply on its own).
TnxErrorCode ServeRecordsGetForKeys(TRequest& q) {
  TCursorRecords c(TypedCursor(q));
  TnxFieldsDescriptor* fields = c.C->FieldsDescriptor();
  const std::int32_t fc = q.R.ReadInteger();
  TKeyRecords keys = ReadKeyRecords(q, c);
  const std::int64_t blobCount = q.R.ReadInt64();
  TRequest::Require(blobCount >= 0 && blobCount <= fields->FieldCount());
  std::vector<std::int32_t> blobFields(static_cast<std::size_t>(blobCount));
  for (std::int32_t& f : blobFields) {
    f = q.R.ReadInteger();
    TRequest::Require(f >= 0 && f < fields->FieldCount() && nxIsBlobFieldType(fields->FieldDescriptor(f)->FieldType()));
  }
  TnxMemoryStream answers;
  std::int64_t answered = 0;
  std::vector<std::uint8_t> buf(c.RecLen + 4);
  // Room for the answers below the reply's size limit; a BLOB's length is asked before it is read,
  // so that an answer which cannot fit is never read whole.
  const std::int64_t room = static_cast<std::int64_t>(q.Handler.MaxReply) - 64;
  // One stream for each key's answer and one per asked BLOB field, emptied for the next key: a
  // memory stream made and freed per key cost more than the key's search.
  TnxMemoryStream one;
  std::vector<std::unique_ptr<TnxMemoryStream>> blobStreams;
  for (const std::uint8_t* k : keys) {
    one.SetSize(0);
    one.SetPosition(0);
    bool fits = true;
    {
      TnxWriter w(one);
      TnxErrorCode rr = c.C->RecordGetForKey(fc, 0, false, k, buf.data(), true, true);
      std::vector<std::pair<std::int32_t, TnxMemoryStream*>> blobs;
      std::int64_t blobBytes = 0;
      for (std::size_t i = 0; rr == 0 && fits && i < blobFields.size(); ++i) {
        const std::int32_t f = blobFields[i];
        if (fields->IsRecordFieldNull(f, buf.data())) continue;
        std::int64_t nr = 0;
        std::memcpy(&nr, buf.data() + fields->FieldDescriptor(f)->Offset(), 8);
        if (nr == 0) continue;
        std::uint32_t blobLen = 0;
        rr = c.C->BlobGetLength(f, nr, blobLen, false);
        if (rr != 0) break;
        blobBytes += blobLen;
        if (answers.Size() + static_cast<std::int64_t>(c.RecLen) + blobBytes + 64 > room) {
          fits = false;
          break;
        }
        const std::size_t slot = blobs.size();
        if (blobStreams.size() <= slot) blobStreams.push_back(std::make_unique<TnxMemoryStream>());
        TnxMemoryStream& data = *blobStreams[slot];
        data.SetSize(0);
        data.SetPosition(0);
        blobs.emplace_back(f, &data);
        rr = c.C->BlobReadWhole(f, nr, blobLen, data);
      }
      w.WriteInteger(static_cast<std::int64_t>(rr));
      if (rr == 0 && fits) {
        w.Write(buf.data(), c.RecLen);
        w.WriteInteger(static_cast<std::int64_t>(blobs.size()));
        for (const auto& [f, data] : blobs) {
          w.WriteInteger(f);
          w.WriteInteger(static_cast<std::int64_t>(data->Size()));
          if (data->Size()) w.Write(data->Memory(), data->Size());
        }
      }
    }
    // The rest is asked for again; a record too large for any reply alone is left to the
    // client's own reads, which go piece by piece.
    if (!fits || answers.Size() + one.Size() > room) break;
    answers.Write(one.Memory(), one.Size());
    ++answered;
  }
  q.Out.Typed([&](TnxWriter& w) {
    w.WriteInteger(answered);
    if (answers.Size()) w.Write(answers.Memory(), answers.Size());
  });
  return 0;
}

// Equal key searches for many keys, each found record deleted when its fields meet the
// conditions against the record the key came in: what a client does with a search, its check
// and a delete per key, in one round trip. Each key has its own answer, in order: 0 deleted,
// 1 not deleted (not found, its search refused, or a condition not met), 2 and the engine's code
// when the delete itself was refused. The deletes go in the caller's transaction; the whole
// request is read before anything is deleted.
TnxErrorCode ServeRecordsDeleteForKeys(TRequest& q) {
  TCursorRecords c(TypedCursor(q));
  TnxFieldsDescriptor* fields = c.C->FieldsDescriptor();
  const std::int32_t fc = q.R.ReadInteger();
  TKeyRecords keys = ReadKeyRecords(q, c);
  const auto count = static_cast<std::int64_t>(keys.size());
  const std::int64_t condCount = q.R.ReadInt64();
  TRequest::Require(condCount >= 0 && condCount <= fields->FieldCount());
  std::vector<std::pair<std::int32_t, TnxKeyDeleteOp>> conds(static_cast<std::size_t>(condCount));
  for (auto& [f, op] : conds) {
    f = q.R.ReadInteger();
    const std::int32_t o = q.R.ReadInteger();
    TRequest::Require(f >= 0 && f < fields->FieldCount() && (o == kdEqual || o == kdGreater));
    op = static_cast<TnxKeyDeleteOp>(o);
    TRequest::Require(op == kdEqual || nxKeyDeleteComparable(fields->FieldDescriptor(f)->FieldType()));
  }
  std::vector<std::uint8_t> buf(c.RecLen + 4);
  TnxMemoryStream answers;
  {
    TnxWriter w(answers);
    for (const std::uint8_t* k : keys) {
      bool meets = c.C->RecordGetForKey(fc, 0, false, k, buf.data(), true, true) == 0;
      for (std::size_t i = 0; meets && i < conds.size(); ++i)
        meets = nxKeyDeleteFieldMeets(fields, conds[i].first, conds[i].second, buf.data(), k);
      if (!meets) {
        w.WriteInteger(std::int64_t{1});
        continue;
      }
      const TnxErrorCode rr = c.C->RecordDelete(nullptr);
      w.WriteInteger(std::int64_t{rr == 0 ? 0 : 2});
      if (rr != 0) w.WriteInteger(static_cast<std::int64_t>(rr));
    }
  }
  q.Out.Typed([&](TnxWriter& w) {
    w.WriteInteger(count);
    w.Write(answers.Memory(), answers.Size());
  });
  return 0;
}

// Inserts of many records without a lock, each on its own in the caller's transaction, each
// with its own answer in order: 0 added, else the engine's refusal (a key the unique index holds
// already among them); a refused record leaves the others to go on. What a client does with an
// insert per record, in one round trip; the whole request is read before anything is inserted.
TnxErrorCode ServeRecordsInsertEach(TRequest& q) {
  TCursorRecords c(TypedCursor(q));
  TKeyRecords recs = ReadKeyRecords(q, c);
  TnxMemoryStream answers;
  {
    TnxWriter w(answers);
    for (std::uint8_t* r : recs) w.WriteInteger(static_cast<std::int64_t>(c.C->RecordInsert(nxltNoLock, r)));
  }
  q.Out.Typed([&](TnxWriter& w) {
    w.WriteInteger(static_cast<std::int64_t>(recs.size()));
    w.Write(answers.Memory(), answers.Size());
  });
  return 0;
}

// Changes of many records found by their keys, each laid over the record found (the bits its
// mask sets) with the new contents of the BLOBs that record holds, in a transaction level of its
// own as RecordModifyWithBlobs: what a client does with a search and a change carrying its BLOBs
// per record, in one round trip. Each change has its own answer in order: 0 and the change's code
// (0 or its refusal, which took back that change alone), 1 and the search's code when its key
// found nothing, or 2 when the record holds no BLOB where the change brings contents or one where
// it brings none, after which nothing more is done: the client makes that change its own way and
// sends the rest again. The whole request is read before anything is changed.
//
// In the caller's transaction a change whose BLOBs keep their lengths goes without a level of its
// own: the old contents are read, the new ones written over them and the record changed, and a
// refused change gets the old contents written back over the new ones. A level per change copied
// every block the change touched (for a moved object its record's, its shape's and its extent's
// index leaf, 8 KB each) to take back a refusal that hardly ever comes. The record's change takes
// itself back when refused, as it does for any client in a transaction; contents that cannot be
// put back mark the transaction failed, so that nothing half done is committed.
TnxErrorCode ServeRecordsModifyForKeys(TRequest& q) {
  TCursorRecords c(TypedCursor(q));
  TnxFieldsDescriptor* fields = c.C->FieldsDescriptor();
  const std::int32_t fc = q.R.ReadInteger();
  const bool release = q.R.ReadBoolean();
  const std::int32_t len = q.R.ReadInteger();
  TRequest::Require(len >= 0 && static_cast<std::uint32_t>(len) == c.RecLen);
  const std::int64_t count = q.R.ReadInt64();
  // Each change takes its record and its mask with their list marks.
  TRequest::Require(count > 0 && count <= q.R.Available() / (2 * static_cast<std::int64_t>(c.RecLen) + 4));
  // The changes' records and masks, their BLOBs and the BLOBs' contents each in one block: vectors
  // per change cost allocations and releases by the thousand per request.
  struct TBlob {
    std::int32_t Field;
    bool Present;
    std::size_t At;
    std::uint32_t Size;
  };
  struct TChange {
    std::size_t FirstBlob = 0, BlobCount = 0;
  };
  const std::size_t recBytes = c.RecLen + 4;
  std::vector<TChange> changes(static_cast<std::size_t>(count));
  TKeyRecords records(changes.size(), c.RecLen, 2);
  std::vector<TBlob> blobs;
  std::vector<std::uint8_t> blobBytes;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    TChange& ch = changes[i];
    ReadMarked(q.R, records[i], c.RecLen);
    ReadMarked(q.R, records[i] + recBytes, c.RecLen);
    const std::int64_t blobCount = q.R.ReadInt64();
    TRequest::Require(blobCount >= 0 && blobCount <= fields->FieldCount());
    ch.FirstBlob = blobs.size();
    ch.BlobCount = static_cast<std::size_t>(blobCount);
    for (std::int64_t k = 0; k < blobCount; ++k) {
      TBlob b{};
      b.Field = q.R.ReadInteger();
      TRequest::Require(b.Field >= 0 && b.Field < fields->FieldCount() &&
                        nxIsBlobFieldType(fields->FieldDescriptor(b.Field)->FieldType()));
      b.Present = q.R.ReadBoolean();
      const std::int64_t n = q.R.ReadInt64();
      TRequest::Require(n >= 0 && n <= UINT32_MAX && n <= q.R.Available() && (b.Present || n == 0));
      b.At = blobBytes.size();
      b.Size = static_cast<std::uint32_t>(n);
      blobBytes.resize(b.At + b.Size);
      if (n) q.R.Read(blobBytes.data() + b.At, n);
      blobs.push_back(b);
    }
  }
  const auto dataOf = [&](const TBlob* b) { return blobBytes.data() + b->At; };
  std::vector<std::uint8_t> stored(c.RecLen + 4), changed(c.RecLen + 4, 0);
  std::vector<std::pair<const TBlob*, std::int64_t>> rewrites;
  TnxAbstractDatabase* db = c.C->Database();
  std::int32_t level = 0;
  const bool inTransaction = db && db->TransactionGetLevel(level) == 0;
  std::vector<std::unique_ptr<TnxMemoryStream>> olds;
  // Writes each BLOB's old contents back over the new ones, from the last written down to the
  // first; false when one cannot be put back (the transaction is marked failed then).
  const auto putBack = [&](std::size_t aWritten) {
    for (std::size_t i = aWritten; i-- > 0;) {
      const auto& [b, nr] = rewrites[i];
      TnxMemoryStream& old = *olds[i];
      if (c.C->BlobWriteOver(b->Field, nr, 0, static_cast<std::uint32_t>(old.Size()), old.Memory()) != 0) {
        db->TransactionCorrupted();
        return false;
      }
    }
    return true;
  };
  // Whether the BLOB of rewrite aIndex holds its old contents.
  TnxMemoryStream check;
  const auto readsAsOld = [&](std::size_t aIndex) {
    const auto& [b, nr] = rewrites[aIndex];
    TnxMemoryStream& old = *olds[aIndex];
    check.SetSize(0);
    check.SetPosition(0);
    return c.C->BlobReadWhole(b->Field, nr, static_cast<std::uint32_t>(old.Size()), check) == 0 &&
           check.Size() == old.Size() && std::memcmp(check.Memory(), old.Memory(), old.Size()) == 0;
  };
  // The change over BLOBs of the same lengths, without a level of its own. False when it cannot
  // go so (a length differs, the old contents cannot be read, or contents cannot be written over
  // them, as for a file or a link) and nothing is left changed.
  const auto changeInPlace = [&](TnxErrorCode& aResult) {
    while (olds.size() < rewrites.size()) olds.push_back(std::make_unique<TnxMemoryStream>());
    for (std::size_t i = 0; i < rewrites.size(); ++i) {
      const auto& [b, nr] = rewrites[i];
      const std::uint32_t size = b->Size;
      std::uint32_t have = 0;
      if (size == 0 || c.C->BlobGetLength(b->Field, nr, have, false) != 0 || have != size) return false;
      TnxMemoryStream& old = *olds[i];
      old.SetSize(0);
      old.SetPosition(0);
      if (c.C->BlobReadWhole(b->Field, nr, size, old) != 0 || old.Size() != size) return false;
    }
    for (std::size_t i = 0; i < rewrites.size(); ++i) {
      const auto& [b, nr] = rewrites[i];
      if (c.C->BlobWriteOver(b->Field, nr, 0, b->Size, dataOf(b)) != 0) {
        // A refused write may have written part of its BLOB: that goes back too, with the ones
        // before it, unless it reads as it was (a file or a link refuses before it writes).
        if (!putBack(readsAsOld(i) ? i : i + 1)) {
          aResult = DBIERR_NX_TRANSCORRUPTED;
          return true;
        }
        return false;
      }
    }
    aResult = c.C->RecordModify(changed.data(), release);
    if (aResult != 0) putBack(rewrites.size());
    return true;
  };
  TnxMemoryStream answers;
  std::int64_t answered = 0;
  {
    TnxWriter w(answers);
    for (std::size_t i = 0; i < changes.size(); ++i) {
      const TChange& ch = changes[i];
      const std::uint8_t* record = records[i];
      const std::uint8_t* written = records[i] + recBytes;
      ++answered;
      if (const TnxErrorCode rr = c.C->RecordGetForKey(fc, 0, false, record, stored.data(), true, true)) {
        w.WriteInteger(std::int32_t{1});
        w.WriteInteger(static_cast<std::int64_t>(rr));
        continue;
      }
      rewrites.clear();
      bool apart = false;
      for (std::size_t k = ch.FirstBlob; k < ch.FirstBlob + ch.BlobCount; ++k) {
        const TBlob& b = blobs[k];
        const std::int64_t nr = nxKeyChangeBlobNr(fields, b.Field, stored.data());
        const TnxKeyChangeBlob step = nxKeyChangeBlobStep(nr, b.Present);
        if (step == TnxKeyChangeBlob::Rewrite) rewrites.emplace_back(&b, nr);
        apart = apart || step == TnxKeyChangeBlob::Apart;
      }
      if (apart) {
        w.WriteInteger(std::int32_t{2});
        break;
      }
      nxKeyChangeLay(stored.data(), record, written, changed.data(), c.RecLen);
      TnxErrorCode m = 0;
      if (!inTransaction || !changeInPlace(m))
        m = nxStepsInOwnTransaction(db, [&] {
          for (const auto& [b, nr] : rewrites)
            if (TnxErrorCode rr = RewriteBlob(c.C, b->Field, nr, dataOf(b), b->Size)) return rr;
          return c.C->RecordModify(changed.data(), release);
        });
      w.WriteInteger(std::int32_t{0});
      w.WriteInteger(static_cast<std::int64_t>(m));
    }
  }
  q.Out.Typed([&](TnxWriter& w) {
    w.WriteInteger(answered);
    w.Write(answers.Memory(), answers.Size());
  });
  return 0;
}

TnxErrorCode ServeRangeReset(TRequest& q) { return FixedCursor(q)->RangeReset(); }

TnxErrorCode ServeRangeSet(TRequest& q) {
  TCursorRecords c(FixedCursor(q));
  std::int32_t fc1 = q.B.I32(), pl1 = q.B.I32();
  std::uint32_t l1 = q.B.U32();
  bool incl1 = q.B.U8() != 0, direct1 = q.B.U8() != 0;
  std::int32_t fc2 = q.B.I32(), pl2 = q.B.I32();
  std::uint32_t l2 = q.B.U32();
  bool incl2 = q.B.U8() != 0, direct2 = q.B.U8() != 0;
  TRequest::Require(l1 <= c.KeyLen(direct1) && l2 <= c.KeyLen(direct2));
  std::vector<std::uint8_t> k1 = c.SizedKey(q.B, l1, direct1);
  std::vector<std::uint8_t> k2 = c.SizedKey(q.B, l2, direct2);
  return c.C->RangeSet(fc1, pl1, direct1, l1 ? k1.data() : nullptr, incl1, fc2, pl2, direct2, l2 ? k2.data() : nullptr,
                       incl2);
}

TnxErrorCode ServeCompareKeys(TRequest& q) {
  TCursorRecords c(FixedCursor(q));
  std::int32_t fc = q.B.I32(), pl = q.B.I32();
  std::uint32_t l1 = q.B.U32();
  bool direct1 = q.B.U8() != 0;
  std::uint32_t l2 = q.B.U32();
  bool direct2 = q.B.U8() != 0;
  TRequest::Require(l1 <= c.KeyLen(direct1) && l2 <= c.KeyLen(direct2));
  std::vector<std::uint8_t> k1 = c.SizedKey(q.B, l1, direct1);
  std::vector<std::uint8_t> k2 = c.SizedKey(q.B, l2, direct2);
  int cmp = 0;
  return q.Out.Answer(c.C->CompareKeys(fc, pl, direct1, k1.data(), direct2, k2.data(), cmp),
                      [&] { q.Out.Sign(cmp); });
}

TnxErrorCode ServeSwitchToIndex(TRequest& q) {
  auto* c = TypedCursor(q);
  std::string name = q.R.ReadString();
  std::int32_t id = q.R.ReadInteger();
  return q.Out.Answer(c->SwitchToIndex(name, id, q.R.ReadBoolean()), [&] {
    std::int32_t now = 0;
    c->GetIndexID(now);
    q.Out.Typed([&](TnxWriter& w) { w.WriteInteger(now); });
  });
}

// A batch stream that grew past 4 MiB (BLOBs) does not stay mapped for the rest of the session.
void TrimBatch(TnxMemoryStream& aBatch) {
  if (aBatch.Size() > static_cast<std::int64_t>(4 * 1048576)) aBatch.Clear();
}

TnxErrorCode ServeRecordGetBatch(TRequest& q) {
  auto* c = FixedCursor(q);
  std::int32_t cutoff = q.B.I32();
  std::int32_t max = q.Msg == RecordGetBatchMax ? q.B.I32() : 0;
  std::uint8_t opts = q.B.U8();
  const std::uint32_t maxReply = q.Handler.MaxReply;
  if (cutoff <= 0 || static_cast<std::uint32_t>(cutoff) > maxReply) cutoff = static_cast<std::int32_t>(maxReply);
  // The engine makes room for the whole cut-off at once: a batch of a known number of records
  // without BLOBs or bookmarks takes no more than those records (it ends at the count either way).
  if (max > 0 && (opts & (gboBlobs | gboBookmarks)) == 0)
    cutoff = static_cast<std::int32_t>(std::min<std::int64_t>(
        cutoff, 8 + (4 + static_cast<std::int64_t>(c->FieldsDescriptor()->RecordLength())) * max));
  TnxMemoryStream& out = q.Batch;
  TnxErrorCode rr = c->RecordGetBatch(cutoff, opts, out, max, (opts & gboBackwards) == 0);
  q.Out.Bytes(out);
  TrimBatch(out);
  return rr;
}

TnxErrorCode ServeRecordInsertBatch(TRequest& q) {
  auto* c = FixedCursor(q);
  // The session's batch stream, as for the reads: its memory stays mapped from batch to batch.
  TnxMemoryStream& in = q.Batch;
  struct TLetGo {
    TnxMemoryStream& Stream;
    ~TLetGo() { TrimBatch(Stream); }
  } letGo{in};
  in.SetSize(0);
  in.SetPosition(0);
  in.Write(q.Body.data(), static_cast<std::int64_t>(q.Body.size()));
  in.Seek(0, soBeginning);
  if (q.Msg == RecordInsertBatch) return c->RecordInsertBatch(in);
  // The batch in a transaction level of its own on the cursor's database, begun and ended here:
  // what a client does around a batch with a start and a commit, in one round trip instead of
  // three. A refused batch leaves nothing of itself behind.
  return nxStepsInOwnTransaction(c->Database(), [&] { return c->RecordInsertBatch(in); });
}

TnxErrorCode ServeCopyRecords(TRequest& q) {
  auto* c = FixedCursor(q);
  auto* dest = FixedCursor(q);
  // Links are made by the engine itself only.
  auto mode = TRequest::InRange<TnxBlobCopyMode>(q.B.U8(), 0, nxbcmCopyFull);
  std::int32_t maxTrans = q.B.I32();
  bool check = q.Msg == CopyRecordsEx && q.B.U8() != 0;
  return c->CopyRecordsEx(dest, mode, maxTrans, check);
}

TnxErrorCode ServeDeleteRecords(TRequest& q) { return FixedCursor(q)->DeleteRecords(); }

TnxErrorCode ServeTableStreamWrite(TRequest& q) {
  auto* c = TypedCursor(q);
  std::string name = q.R.ReadString();
  std::int64_t size = q.R.ReadInt64();
  TRequest::Require(size >= 0 && size <= q.R.Available());
  // The body's bytes are copied twice on their way (a buffer, then the stream).
  if (TnxErrorCode m = q.Handler.Reserve(static_cast<std::uint64_t>(size) * 2, "zápis proudu tabulky")) return m;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
  if (size) q.R.Read(data.data(), size);
  TnxMemoryStream ms;
  if (size) ms.Write(data.data(), size);
  ms.Seek(0, soBeginning);
  return c->TableStreamWrite(name, ms);
}

TnxErrorCode ServeTableStreamDelete(TRequest& q) {
  auto* c = TypedCursor(q);
  return c->TableStreamDelete(q.R.ReadString());
}

TnxErrorCode ServeTableStreamRead(TRequest& q) {
  auto* c = TypedCursor(q);
  TnxMemoryStream ms;
  TnxErrorCode r = c->TableStreamRead(q.R.ReadString(), ms);
  if (r != 0) return r;
  // A stream larger than a reply may carry is refused as such (the transport would refuse to
  // send it), and its copy into the reply is held against the server's memory.
  if (ms.Size() > static_cast<std::int64_t>(q.Handler.MaxReply))
    return EnxBaseException::nxSetMessage(DBIERR_NOMEMORY,
                                          "Proud tabulky (" + std::to_string(ms.Size() >> 10) +
                                              " KiB) je větší, než co odpověď serveru unese.");
  if (TnxErrorCode m = q.Handler.Reserve(static_cast<std::uint64_t>(ms.Size()) * 2, "čtení proudu tabulky")) return m;
  q.Out.Bytes(ms);
  return 0;
}

TnxErrorCode ServeTableStreamGetList(TRequest& q) {
  auto* c = FixedCursor(q);
  TStringList l;
  return q.Out.Answer(c->TableStreamGetList(l), [&] { q.Out.Strings(l); });
}

TnxErrorCode ServeDuplicate(TRequest& q) {
  auto* c = FixedCursor(q);
  auto open = TRequest::InRange<TnxOpenMode>(q.B.U8(), 0, omNotOpen);
  TnxAbstractCursor* nc = nullptr;
  return q.Out.Answer(c->Duplicate(open, nc), [&] {
    std::int32_t idx = 0;
    nc->GetIndexID(idx);
    TnxBlockWriter o;
    o.U32(nc->HandleID()).I32(idx);
    q.Out.Blocks(o);
  });
}

TnxErrorCode ServeChangePassword(TRequest& q) {
  auto* c = TypedCursor(q);
  return c->ChangePassword(q.R.ReadString());
}

TnxErrorCode ServeGetRecordCount(TRequest& q) {
  auto* c = FixedCursor(q);
  std::uint32_t n = 0;
  return q.Out.Answer(c->GetRecordCount(n, false), [&] { q.Out.U32(n); });
}

TnxErrorCode ServeGetRecordCountEx(TRequest& q) {
  auto* c = FixedCursor(q);
  std::uint8_t opt = q.B.U8();
  bool estimate = (opt & 0x80) != 0;
  auto option = TRequest::InRange<TnxRecordCountOption>(opt & 0x7F, 0, rcoClientFilteredKeyCount);
  std::uint32_t n = 0;
  return q.Out.Answer(c->GetRecordCountEx(option, n, estimate), [&] { q.Out.U32(n); });
}

TnxErrorCode ServeGetRecordCountAsync(TRequest& q) {
  auto* c = FixedCursor(q);
  TnxAbstractTaskInfo* t = nullptr;
  TnxErrorCode rr;
  if (q.B.Left() >= 1)
    rr = c->GetRecordCountExAsync(TRequest::InRange<TnxRecordCountOption>(q.B.U8(), 0, rcoClientFilteredKeyCount), t);
  else
    rr = c->GetRecordCountAsync(t);
  return q.Out.Answer(rr, [&] { q.Out.U32(t->HandleID()); });
}

// ---- BLOBs (of a cursor's record) ----

TnxErrorCode ServeBlobCreate(TRequest& q) {
  auto* c = TypedCursor(q);
  std::int64_t nr = 0;
  return q.Out.Answer(c->BlobCreate(q.R.ReadInteger(), nr), [&] { q.Out.I64(nr); });
}

TnxErrorCode ServeBlobCreateFile(TRequest& q) {
  // The name reaches no file outside the table's own database folder: the BLOB engine refuses
  // ".." parts and every name that does not resolve inside that folder, and a client's database
  // folders lie inside the server's data folder.
  auto* c = TypedCursor(q);
  std::int32_t field = q.R.ReadInteger();
  std::string name = q.R.ReadString();
  TRequest::Require(name.find('\0') == std::string::npos);
  std::int64_t nr = 0;
  return q.Out.Answer(c->BlobCreateFile(field, name, nr), [&] { q.Out.I64(nr); });
}

TnxErrorCode ServeBlobDelete(TRequest& q) {
  auto* c = TypedCursor(q);
  std::int32_t field = q.R.ReadInteger();
  std::int64_t nr = q.R.ReadInt64();
  return q.Msg == BlobDelete ? c->BlobDelete(field, nr) : c->BlobFree(field, nr);
}

TnxErrorCode ServeBlobRead(TRequest& q) {
  auto* c = TypedCursor(q);
  std::int32_t field = q.R.ReadInteger();
  std::int64_t nr = q.R.ReadInt64();
  std::int64_t offset = q.R.ReadInt64(), len = q.R.ReadInt64();
  bool org = q.R.ReadBoolean();
  TRequest::Require(offset >= 0 && offset <= UINT32_MAX && len >= 0);
  len = std::min<std::int64_t>(len, q.Handler.MaxReply);
  // The piece is held against the server's memory before it is read: a large read is first cut
  // to what the BLOB holds past the offset, so that asking for "all of it" holds only that.
  if (len > static_cast<std::int64_t>(nxMessageMemoryAllowance)) {
    std::uint32_t total = 0;
    if (c->BlobGetLength(field, nr, total, org) == 0) len = std::min<std::int64_t>(len, std::max<std::int64_t>(0, std::int64_t(total) - offset));
  }
  // Read into the stream and copied into the reply: both are held while they live side by side.
  if (TnxErrorCode m = q.Handler.Reserve(static_cast<std::uint64_t>(len) * 2, "čtení BLOBu")) return m;
  TnxMemoryStream out;
  return q.Out.Answer(
      c->BlobRead(field, nr, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(len), out, org),
      [&] { q.Out.Bytes(out); });
}

TnxErrorCode ServeBlobWrite(TRequest& q) {
  auto* c = TypedCursor(q);
  std::int32_t field = q.R.ReadInteger();
  std::int64_t nr = q.R.ReadInt64();
  std::int64_t offset = q.R.ReadInt64(), len = q.R.ReadInt64();
  TRequest::Require(offset >= 0 && offset <= UINT32_MAX && len >= 0 && len <= q.R.Available());
  if (TnxErrorCode m = q.Handler.Reserve(static_cast<std::uint64_t>(len), "zápis BLOBu")) return m;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(len));
  if (len) q.R.Read(data.data(), len);
  return c->BlobWrite(field, nr, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(len), data.data());
}

TnxErrorCode ServeBlobTruncate(TRequest& q) {
  auto* c = TypedCursor(q);
  std::int32_t field = q.R.ReadInteger();
  std::int64_t nr = q.R.ReadInt64();
  auto len = TRequest::InRange<std::uint32_t>(q.R.ReadInt64(), 0, UINT32_MAX);
  return c->BlobTruncate(field, nr, len);
}

TnxErrorCode ServeBlobGetLength(TRequest& q) {
  auto* c = TypedCursor(q);
  std::int32_t field = q.R.ReadInteger();
  std::int64_t nr = q.R.ReadInt64();
  std::uint32_t len = 0;
  return q.Out.Answer(c->BlobGetLength(field, nr, len, q.R.ReadBoolean()), [&] { q.Out.U32(len); });
}

// A number the catalogue has no function for. One in a cursor's block, or among the BLOBs', still
// names its cursor: a handle that names none of the session's is refused as such first.
TnxErrorCode ServeUnknown(TRequest& q) {
  if ((q.Msg & ~0xFFu) == CursorBlock) FixedCursor(q);
  else if (q.Msg >= BlobCreate && q.Msg <= BlobGetLength) TypedCursor(q);
  return DBIERR_NX_MSGUNKNOWN;
}

// ---- The table ----

struct TCatalogueEntry {
  TServe Serve = nullptr;
  // The reply of a failed call still goes to the client (what the statement wrote up to its
  // error); every other failure answers with an empty reply.
  bool ReplyOnError = false;
};

const std::unordered_map<std::uint32_t, TCatalogueEntry>& Catalogue() {
  static const std::unordered_map<std::uint32_t, TCatalogueEntry> table = [] {
    std::unordered_map<std::uint32_t, TCatalogueEntry> t;
    auto add = [&t](std::initializer_list<std::uint32_t> aMsgs, TServe aServe, bool aReplyOnError = false) {
      for (std::uint32_t m : aMsgs)
        if (!t.emplace(m, TCatalogueEntry{aServe, aReplyOnError}).second) std::abort();  // a number twice
    };
    // Session.
    add({SessionTimeout}, ServeSessionTimeout);
    add({Option(SessionBlock, OptClear), Option(SessionBlock, OptSet), Option(SessionBlock, OptGet),
         Option(SessionBlock, OptGetEffective), Option(SessionBlock, OptList), Option(SessionBlock, OptListEffective)},
        ServeSessionOption);
    add({SessionFailed, SessionFailedPermanent}, ServeSessionFailed);
    add({AliasGetList}, ServeAliasGetList);
    add({AliasAdd, AliasDelete, AliasModify}, ServeAliasChange);
    add({AliasGetPath}, ServeAliasGetPath);
    add({CloseInactiveFolders}, ServeCloseInactiveFolders);
    add({CloseInactiveTables}, ServeCloseInactiveTables);
    add({PasswordAdd}, ServePasswordAdd);
    add({PasswordRemove}, ServePasswordRemove);
    add({PasswordRemoveAll}, ServePasswordRemoveAll);
    add({GetRegisteredClassList}, ServeGetRegisteredClassList);
    add({TransContextCreate}, ServeTransContextCreate);
    add({DatabaseOpen}, ServeDatabaseOpen);
    add({SessionCreateInstance, DatabaseCreateInstance, CursorCreateInstance, StatementCreateInstance,
         TaskCreateInstance, TransContextCreateInstance},
        ServeCreateInstance);
    // The time-out, options and end of every other kind of object: the whole family block, so
    // that a number of it that is not served still looks at its object first.
    for (std::uint32_t block : {DatabaseBlock, CursorBlock, StatementBlock, TaskBlock, TransContextBlock})
      for (std::uint32_t offset = 0; offset <= FreeOffset; ++offset)
        add({Timeout(block) + offset}, ServeObjectFamily);
    // Transaction context.
    add({TransStartWith}, ServeTransStartWith);
    add({TransStart}, ServeTransStart);
    add({TransCommit, TransRollback, TransCorrupted}, ServeTransEnd);
    add({TransGetLevel}, ServeTransGetLevel);
    // Database.
    add({TableBuild}, ServeTableBuild);
    add({TableGetList, GetChangedTables}, ServeTableGetList);
    add({TableAutoIncGet}, ServeTableAutoIncGet);
    add({TableChangePassword}, ServeTableChangePassword);
    add({CursorOpen}, ServeCursorOpen);
    add({StatementAlloc}, ServeStatementAlloc);
    add({StatementExecDirect}, ServeStatementExecDirect, true);
    add({GetFreespace}, ServeGetFreespace);
    add({GetPath}, ServeGetPath);
    add({TableDelete, TableEmpty}, ServeTableDelete);
    add({TableExists}, ServeTableExists);
    add({TablePack}, ServeTablePack);
    add({TableGetDictionary}, ServeTableGetDictionary);
    add({TableRename}, ServeTableRename);
    add({TableRestructure}, ServeTableRestructure);
    add({TableDropIndex, TableRebuildIndex}, ServeTableIndex);
    // Statement and task.
    add({StmtPrepare}, ServeStmtPrepare, true);
    add({StmtExec}, ServeStmtExec);
    add({StmtSetParams, StmtGetParams}, ServeStmtParams);
    add({TaskGetStatus}, ServeTaskGetStatus);
    add({TaskCancel}, ServeTaskCancel);
    // Cursor.
    add({SetToBegin}, ServeSetToBegin);
    add({SetToEnd}, ServeSetToEnd);
    add({SetToCursor}, ServeSetToCursor);
    add({GetBookmark}, ServeGetBookmark);
    add({CompareBookmarks}, ServeCompareBookmarks);
    add({SetToBookmark}, ServeSetToBookmark);
    add({RecNoGet}, ServeRecNoGet);
    add({RecNoSet}, ServeRecNoSet);
    add({RecordGet, RecordGetNext, RecordGetPrior}, ServeRecordGet);
    add({RecordInsert, RecordModify}, ServeRecordWrite);
    add({RecordDelete}, ServeRecordDelete);
    add({RecordModifyWithBlobs}, ServeRecordModifyWithBlobs);
    add({RecordIsLocked, TableIsLocked}, ServeIsLocked);
    add({RecordLockRelease}, ServeRecordLockRelease);
    add({TableLockAcquire, TableLockRelease}, ServeTableLock);
    add({AutoIncGet}, ServeAutoIncGet);
    add({AutoIncSet}, ServeAutoIncSet);
    add({FilterAddCustom, KeyFilterAddCustom, SetToFilter}, ServeFilterAdd);
    add({FilterSetTimeout, FilterActivate, FilterDeactivate, FilterRemove, KeyFilterActivate, KeyFilterDeactivate,
         KeyFilterRemove},
        ServeFilter);
    add({SetToKey}, ServeSetToKey);
    add({RecordGetForKey}, ServeRecordGetForKey);
    add({RecordsGetForKeys}, ServeRecordsGetForKeys);
    add({RecordsDeleteForKeys}, ServeRecordsDeleteForKeys);
    add({RecordsInsertEach}, ServeRecordsInsertEach);
    add({RecordsModifyForKeys}, ServeRecordsModifyForKeys);
    add({RangeReset}, ServeRangeReset);
    add({RangeSet}, ServeRangeSet);
    add({CompareKeys}, ServeCompareKeys);
    add({SwitchToIndex}, ServeSwitchToIndex);
    add({RecordGetBatch, RecordGetBatchMax}, ServeRecordGetBatch);
    add({RecordInsertBatch, RecordInsertBatchInTrans}, ServeRecordInsertBatch);
    add({CopyRecords, CopyRecordsEx}, ServeCopyRecords);
    add({DeleteRecords}, ServeDeleteRecords);
    add({TableStreamWrite}, ServeTableStreamWrite);
    add({TableStreamDelete}, ServeTableStreamDelete);
    add({TableStreamRead}, ServeTableStreamRead);
    add({TableStreamGetList}, ServeTableStreamGetList);
    add({Duplicate}, ServeDuplicate);
    add({ChangePassword}, ServeChangePassword);
    add({GetRecordCount}, ServeGetRecordCount);
    add({GetRecordCountEx}, ServeGetRecordCountEx);
    add({GetRecordCountAsync}, ServeGetRecordCountAsync);
    // BLOBs.
    add({BlobCreate}, ServeBlobCreate);
    add({BlobCreateFile}, ServeBlobCreateFile);
    add({BlobDelete, BlobFree}, ServeBlobDelete);
    add({BlobRead}, ServeBlobRead);
    add({BlobWrite}, ServeBlobWrite);
    add({BlobTruncate}, ServeBlobTruncate);
    add({BlobGetLength}, ServeBlobGetLength);
    return t;
  }();
  return table;
}

}  // namespace
}  // namespace nxserve

TnxErrorCode TnxEngineCommandHandler::Dispatch(TSession& aEntry, std::uint32_t aMsgID,
                                               const std::vector<std::uint8_t>& aBody,
                                               std::vector<std::uint8_t>& aReply) {
  nxserve::TRequest q(*this, aEntry.Session, aMsgID, aBody, aEntry.Batch, aReply);
  const auto& table = nxserve::Catalogue();
  auto it = table.find(aMsgID);
  if (it == table.end()) return nxserve::ServeUnknown(q);
  TnxErrorCode r = it->second.Serve(q);
  if (r != 0 && !it->second.ReplyOnError) aReply.clear();
  return r;
}

}  // namespace korvi
