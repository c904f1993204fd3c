#include "engine/remote/nxrmServerHandler.h"

#include "engine/remote/nxrmSqlParams.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxllSync.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/mappers/nxllCipher.h"
#include "engine/mappers/nxsdTableMapperDescriptor.h"
#include "engine/remote/nxrmCatalogue.h"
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

// The client's address without the port of its connection: a guesser's every new connection
// comes from another port.
std::string ThrottleAddress(const std::string& aFrom) {
  std::size_t at = aFrom.rfind(':');
  if (at == std::string::npos || at + 1 >= aFrom.size() || aFrom.find('.') > at) return aFrom;
  for (std::size_t i = at + 1; i < aFrom.size(); ++i)
    if (aFrom[i] < '0' || aFrom[i] > '9') return aFrom;
  return aFrom.substr(0, at);
}

}  // namespace

void nxSetPasswordHashHook(std::function<void(int aRounds)> aHook) { PasswordHashHook() = std::move(aHook); }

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
    const std::string address = ThrottleAddress(aLogin.ConnectedFrom);
    if (std::uint64_t wait = ThrottleBegin(aLogin.UserName, address)) {
      return EnxBaseException::nxSetMessage(
          DBIERR_INVALIDUSRPASS, "Příliš mnoho chybných přihlášení, další pokus je možný za " +
                                     std::to_string((wait + 999) / 1000) + " s.");
    }
    try {
      // An unknown name, or a user whose stored hash cannot be read, is checked against the dummy.
      ok = nxVerifyPassword(hash, aLogin.Password) && known;
      if (!ok && known && !secret.empty())
        ok = SameSecret(nxMD5Hex(std::to_string(aLogin.Marker) + secret), aLogin.Password);
    } catch (...) {
      ThrottleEnd(aLogin.UserName, address, false);
      throw;
    }
    ThrottleEnd(aLogin.UserName, address, ok);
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

std::uint64_t TnxEngineCommandHandler::ThrottleNow() { return Throttle.Clock ? Throttle.Clock() : nxTickCount64(); }

void TnxEngineCommandHandler::Decay(TFailures& aEntry, std::uint64_t aNow) {
  if (aEntry.Count == 0 || Throttle.ForgetMs == 0 || aNow <= aEntry.Last) return;
  std::uint64_t steps = (aNow - aEntry.Last) / Throttle.ForgetMs;
  if (steps == 0) return;
  aEntry.Count = steps >= aEntry.Count ? 0 : aEntry.Count - static_cast<std::uint32_t>(steps);
  aEntry.Last += steps * Throttle.ForgetMs;
}

std::uint64_t TnxEngineCommandHandler::ThrottleBegin(const std::string& aName, const std::string& aAddress) {
  std::lock_guard<std::mutex> g(ehThrottleLock);
  const std::uint64_t now = ThrottleNow();
  std::uint64_t wait = 0;
  auto look = [&](std::map<std::string, TFailures>& aMap, const std::string& aKey, std::uint32_t aFree) {
    auto it = aMap.find(aKey);
    if (it == aMap.end()) return;
    TFailures& e = it->second;
    Decay(e, now);
    if (e.Until > now) wait = std::max(wait, e.Until - now);
    // Past the free failures only one try at a time, or a guesser with many connections would
    // get many guesses per wait. (Below them side by side tries go on: a pool of connections
    // logs in at once.)
    else if (e.InFlight > 0 && e.Count >= aFree)
      wait = std::max<std::uint64_t>(wait, std::max<std::uint32_t>(Throttle.FirstDelayMs, 1));
  };
  look(ehNameFailures, aName, Throttle.FreePerName);
  look(ehAddressFailures, aAddress, Throttle.FreePerAddress);
  if (wait == 0) {
    ++ehNameFailures[aName].InFlight;
    ++ehAddressFailures[aAddress].InFlight;
  }
  return wait;
}

void TnxEngineCommandHandler::ThrottleEnd(const std::string& aName, const std::string& aAddress, bool aSucceeded) {
  std::lock_guard<std::mutex> g(ehThrottleLock);
  const std::uint64_t now = ThrottleNow();
  auto note = [&](std::map<std::string, TFailures>& aMap, const std::string& aKey, std::uint32_t aFree, bool aFailed) {
    TFailures& e = aMap[aKey];
    if (e.InFlight > 0) --e.InFlight;
    Decay(e, now);
    if (aFailed) {
      ++e.Count;
      e.Last = now;
      if (e.Count > aFree) {
        std::uint32_t shift = std::min<std::uint32_t>(e.Count - aFree - 1, 31);
        std::uint64_t delay = std::min<std::uint64_t>(static_cast<std::uint64_t>(Throttle.FirstDelayMs) << shift,
                                                      Throttle.MaxDelayMs);
        e.Until = std::max(e.Until, now + delay);
      }
    }
    // Bounded memory: what is forgotten and over goes first, then the longest quiet; never an
    // entry with a try under way.
    if (aMap.size() <= Throttle.MaxEntries) return;
    for (auto it = aMap.begin(); it != aMap.end();) {
      Decay(it->second, now);
      if (it->second.InFlight == 0 && it->second.Count == 0 && it->second.Until <= now) it = aMap.erase(it);
      else ++it;
    }
    while (aMap.size() > Throttle.MaxEntries) {
      auto oldest = aMap.end();
      for (auto it = aMap.begin(); it != aMap.end(); ++it)
        if (it->second.InFlight == 0 && (oldest == aMap.end() || it->second.Last < oldest->second.Last)) oldest = it;
      if (oldest == aMap.end()) break;
      aMap.erase(oldest);
    }
  };
  if (aSucceeded) {
    // The user is back: the name's failures are forgotten. Not the address's, which a guesser
    // who knows one account could otherwise clear between the guesses of others.
    TFailures& e = ehNameFailures[aName];
    e.Count = 0;
    e.Until = 0;
  }
  note(ehNameFailures, aName, Throttle.FreePerName, !aSucceeded);
  note(ehAddressFailures, aAddress, Throttle.FreePerAddress, !aSucceeded);
  // An entry with nothing to remember goes at once.
  for (auto* m : {&ehNameFailures, &ehAddressFailures}) {
    auto it = m->find(m == &ehNameFailures ? aName : aAddress);
    if (it != m->end() && it->second.InFlight == 0 && it->second.Count == 0 && it->second.Until <= now) m->erase(it);
  }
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

void TnxEngineCommandHandler::bchProcessMessage(const TnxDataMessage& aMessage) {
  std::vector<std::uint8_t> reply;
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
  TnxErrorCode r;
  try {
    r = Dispatch(*s, aMsgID, aBody, aReply);
    if (r != 0 && aMsgID != nxmsg::StatementExecDirect && aMsgID != nxmsg::StmtPrepare) aReply.clear();
  } catch (...) {
    aReply.clear();
    r = nxConvertCurrentException();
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

TnxErrorCode TnxEngineCommandHandler::Dispatch(TSession& aEntry, std::uint32_t aMsgID,
                                               const std::vector<std::uint8_t>& aBodyIn,
                                               std::vector<std::uint8_t>& aReply) {
  TnxServerSession* S = aEntry.Session;
  // Read through streams that never write: the body is not copied.
  auto& aBody = const_cast<std::vector<std::uint8_t>&>(aBodyIn);
  const std::uint32_t sid = S->HandleID();
  const std::uint32_t version = S->MinVersion();
  TnxStaticMemoryStream stream(aBody.data(), static_cast<std::int32_t>(aBody.size()));
  TnxReader r(stream);
  TnxBlockReader b(aBody);
  using namespace nxmsg;

  // The option family and the time-out and free messages of every object kind.
  std::uint32_t block = aMsgID & ~0xFFu, offset = aMsgID & 0xFFu;
  if (block != SessionBlock && offset >= 0xF0 &&
      (block == DatabaseBlock || block == CursorBlock || block == StatementBlock || block == TaskBlock ||
       block == TransContextBlock)) {
    TnxExtendableServerObject* o = nullptr;
    bool typed = offset >= 0xF3 && offset <= 0xF8;
    std::uint32_t id = typed ? ReadID(r) : b.U32();
    switch (block) {
      case DatabaseBlock: o = Lookup<TnxAbstractDatabase>(sid, id); break;
      case CursorBlock: o = Lookup<TnxAbstractCursor>(sid, id); break;
      case StatementBlock: o = Lookup<TnxAbstractStatement>(sid, id); break;
      case TaskBlock: o = Lookup<TnxAbstractTaskInfo>(sid, id); break;
      default: o = Lookup<TnxAbstractTransContext>(sid, id); break;
    }
    switch (offset - 0xF0) {
      case 0:
        if (auto* t = dynamic_cast<TnxAbstractTimeoutObject*>(o)) t->SetTimeout(b.U32());
        return 0;
      case OptClear: return o->OptionClear(r.ReadString());
      case OptSet: {
        std::string n = r.ReadString();
        return o->OptionSet(n, r.ReadString());
      }
      case OptGet:
      case OptGetEffective: {
        std::string v;
        std::string n = r.ReadString();
        TnxErrorCode rr = offset - 0xF0 == OptGet ? o->OptionGet(n, v) : o->OptionGetEffective(n, v);
        if (rr == 0) TypedReply(aReply, [&](TnxWriter& w) { w.WriteString(v); });
        return rr;
      }
      case OptList:
      case OptListEffective: {
        TStringList l;
        TnxErrorCode rr = offset - 0xF0 == OptList ? o->OptionList(l) : o->OptionListEffective(l);
        if (rr == 0) TypedReply(aReply, [&](TnxWriter& w) { w.WriteStrings(l); });
        return rr;
      }
      case FreeOffset:
        TnxAbstractServerObject::Free(o);
        return 0;
      default: return DBIERR_NX_MSGUNKNOWN;
    }
  }

  switch (aMsgID) {
    // ---- Session ----
    case SessionTimeout: S->SetTimeout(b.U32()); return 0;
    case Option(SessionBlock, OptClear): return S->OptionClear(r.ReadString());
    case Option(SessionBlock, OptSet): {
      std::string n = r.ReadString();
      return S->OptionSet(n, r.ReadString());
    }
    case Option(SessionBlock, OptGet):
    case Option(SessionBlock, OptGetEffective): {
      std::string v, n = r.ReadString();
      TnxErrorCode rr = aMsgID == Option(SessionBlock, OptGet) ? S->OptionGet(n, v) : S->OptionGetEffective(n, v);
      if (rr == 0) TypedReply(aReply, [&](TnxWriter& w) { w.WriteString(v); });
      return rr;
    }
    case Option(SessionBlock, OptList):
    case Option(SessionBlock, OptListEffective): {
      TStringList l;
      TnxErrorCode rr = aMsgID == Option(SessionBlock, OptList) ? S->OptionList(l) : S->OptionListEffective(l);
      if (rr == 0) TypedReply(aReply, [&](TnxWriter& w) { w.WriteStrings(l); });
      return rr;
    }
    case SessionFailed:
    case SessionFailedPermanent:
      return 0;  // the client gave up a call; nothing of it runs here any more
    case AliasGetList: {
      std::vector<TnxAliasDescriptor> l;
      TnxErrorCode rr = S->AliasGetList(l);
      if (rr == 0)
        TypedReply(aReply, [&](TnxWriter& w) {
          w.WriteListBegin();
          for (auto& d : l) {
            w.WriteString(d.adAlias);
            w.WriteString(d.adPath);
          }
          w.WriteListEnd();
        });
      return rr;
    }
    case AliasAdd:
    case AliasDelete:
    case AliasModify: {
      // Aliases name folders of the server: only its administrator sets them, or the process
      // that runs an in-process server.
      if (!ClientAliases)
        return EnxBaseException::nxSetMessage(DBIERR_NX_CAPABILITY,
                                              std::string("Aliasy serveru nastavuje jen jeho správce."));
      std::string alias = r.ReadString();
      if (aMsgID == AliasDelete) return S->AliasDelete(alias);
      std::string newName = aMsgID == AliasModify ? r.ReadString() : std::string();
      std::string path = r.ReadString(), full;
      bool enforce = r.ReadBoolean();
      if (aMsgID == AliasModify && path.empty()) return S->AliasModify(alias, newName, path, enforce);
      if (TnxErrorCode rr = CheckPath(path, full)) return rr;
      return aMsgID == AliasAdd ? S->AliasAdd(alias, full, enforce) : S->AliasModify(alias, newName, full, enforce);
    }
    case AliasGetPath: {
      std::string p;
      TnxErrorCode rr = S->AliasGetPath(r.ReadString(), p);
      if (rr == 0) TypedReply(aReply, [&](TnxWriter& w) { w.WriteString(p); });
      return rr;
    }
    case CloseInactiveFolders: return S->CloseInactiveFolders();
    case CloseInactiveTables: return S->CloseInactiveTables();
    case PasswordAdd: return S->PasswordAdd(r.ReadString());
    case PasswordRemove: return S->PasswordRemove(r.ReadString());
    case PasswordRemoveAll: return S->PasswordRemoveAll();
    case GetRegisteredClassList: {
      std::uint8_t t = b.U8();
      if (t > setRIActionDescriptors) BadParam();
      TStringList l;
      TnxErrorCode rr = S->GetRegisteredClassList(static_cast<TnxClassListType>(t), l);
      if (rr == 0)
        TypedReply(aReply, [&](TnxWriter& w) {
          w.WriteListBegin();
          for (int i = 0; i < l.Count(); ++i) w.WriteString(l[i]);
          w.WriteListEnd();
        });
      return rr;
    }
    // ---- Objects made by server objects (their remote objects go when the server object goes) ----
    case SessionCreateInstance:
    case DatabaseCreateInstance:
    case CursorCreateInstance:
    case StatementCreateInstance:
    case TaskCreateInstance:
    case TransContextCreateInstance: {
      const bool ownID = aMsgID != SessionCreateInstance;
      aReply = nxServeCreateInstanceFor(
          this, sid, ownID, aBody,
          [&](std::uint32_t aID, const std::string& aName, const TGUID& aClassID, const TGUID& aIID,
              Ref<IInterface>& aObject) -> TnxHResult {
            // The alias handler changes what names which folder: only for clients allowed to.
            if (!ClientAliases && AnsiUpperCase(aName).find("<ALIASHANDLER>") != std::string::npos)
              return nxE_ACCESSDENIED;
            TnxAbstractServerObject* o = S;
            switch (aMsgID) {
              case DatabaseCreateInstance: o = Lookup<TnxAbstractDatabase>(sid, aID); break;
              case CursorCreateInstance: o = Lookup<TnxAbstractCursor>(sid, aID); break;
              case StatementCreateInstance: o = Lookup<TnxAbstractStatement>(sid, aID); break;
              case TaskCreateInstance: o = Lookup<TnxAbstractTaskInfo>(sid, aID); break;
              case TransContextCreateInstance: o = Lookup<TnxAbstractTransContext>(sid, aID); break;
              default: break;
            }
            return o->CreateInstanceFor(aName, aClassID, nullptr, aIID, aObject);
          });
      return 0;
    }
    case TransContextCreate: {
      TnxAbstractTransContext* c = nullptr;
      TnxErrorCode rr = S->TransContextCreate(c, b.U32());
      if (rr == 0) U32Reply(aReply, c->HandleID());
      return rr;
    }
    case DatabaseOpen: {
      std::string type = r.ReadString(), alias = r.ReadString();
      std::uint32_t ctxID = ReadID(r);
      std::int32_t open = r.ReadInteger(), share = r.ReadInteger();
      std::uint32_t timeout = static_cast<std::uint32_t>(r.ReadInt64());
      if (open < omReadOnly || open > omNotOpen || share < smExclusive || share > smShareRead) BadParam();
      TnxAbstractTransContext* ctx = ctxID ? Lookup<TnxAbstractTransContext>(sid, ctxID) : nullptr;
      if (type == "Path") {
        std::string full;
        if (TnxErrorCode rr = CheckPath(alias, full)) return rr;
        alias = full;
      } else if (type != "Name") {
        BadParam();
      }
      TnxAbstractDatabase* db = nullptr;
      TnxErrorCode rr = S->DatabaseOpen(db, type, alias, ctx, static_cast<TnxOpenMode>(open),
                                        static_cast<TnxShareMode>(share), timeout);
      if (rr == 0)
        TypedReply(aReply, [&](TnxWriter& w) {
          w.WriteBoolean(ctx == nullptr);
          if (!ctx) w.WriteInteger(static_cast<std::int64_t>(db->TransContext()->HandleID()));
          w.WriteInteger(static_cast<std::int64_t>(db->HandleID()));
        });
      return rr;
    }
    default: break;
  }

  // ---- Transaction context ----
  if (aMsgID >= TransStart && aMsgID <= TransGetLevel) {
    if (aMsgID == TransStartWith) {
      auto* c = Lookup<TnxAbstractTransContext>(sid, ReadID(r));
      bool failSafe = r.ReadBoolean(), snapshot = r.ReadBoolean();
      std::int32_t n = r.ReadInteger();
      if (n < 0 || n > 4096) BadParam();
      std::vector<TnxAbstractCursor*> cursors;
      for (std::int32_t i = 0; i < n; ++i) cursors.push_back(Lookup<TnxAbstractCursor>(sid, ReadID(r)));
      return c->TransactionStartWith(failSafe, snapshot, cursors);
    }
    auto* c = Lookup<TnxAbstractTransContext>(sid, b.U32());
    switch (aMsgID) {
      case TransStart: {
        bool failSafe = b.Bool();
        return c->TransactionStart(failSafe, b.Bool());
      }
      case TransCommit: return c->TransactionCommit();
      case TransRollback: return c->TransactionRollback();
      case TransCorrupted: return c->TransactionCorrupted();
      case TransGetLevel: {
        std::int32_t level = 0;
        TnxErrorCode rr = c->TransactionGetLevel(level);
        if (rr == 0) U32Reply(aReply, static_cast<std::uint32_t>(level));
        return rr;
      }
      default: return DBIERR_NX_MSGUNKNOWN;
    }
  }

  // ---- Database ----
  switch (aMsgID) {
    case TableBuild: {
      auto* db = Lookup<TnxAbstractDatabase>(sid, ReadID(r));
      bool overwrite = r.ReadBoolean();
      std::int32_t scope = r.ReadInteger();
      if (scope < tsPersistent || scope > tsTempUnnamed) BadParam();
      std::string pwd = r.ReadString(), name = r.ReadString();
      std::int64_t at = r.Position();
      auto dict = std::make_unique<TnxDataDictionary>();
      TnxStaticMemoryStream ds(aBody.data() + at, static_cast<std::int32_t>(aBody.size() - at));
      dict->ReadFromStream(ds, name);
      return db->TableBuild(overwrite, name, pwd, dict.get(), static_cast<TnxTableScope>(scope), false);
    }
    case TableGetList:
    case GetChangedTables: {
      auto* db = Lookup<TnxAbstractDatabase>(sid, b.U32());
      TStringList l;
      TnxErrorCode rr = aMsgID == TableGetList ? db->TableGetList(l) : db->GetChangedTables(l);
      if (rr == 0)
        TypedReply(aReply, [&](TnxWriter& w) {
          w.WriteListBegin();
          for (int i = 0; i < l.Count(); ++i) w.WriteString(l[i]);
          w.WriteListEnd();
        });
      return rr;
    }
    case TableAutoIncGet: {
      std::string pwd = r.ReadString();
      auto* db = Lookup<TnxAbstractDatabase>(sid, ReadID(r));
      std::uint32_t v = 0;
      TnxErrorCode rr = db->TableAutoIncGet(r.ReadString(), pwd, v);
      if (rr == 0) U32Reply(aReply, v);
      return rr;
    }
    case TableChangePassword: {
      auto* db = Lookup<TnxAbstractDatabase>(sid, ReadID(r));
      std::string name = r.ReadString(), oldp = r.ReadString();
      return db->TableChangePassword(name, oldp, r.ReadString());
    }
    case CursorOpen: {
      auto* db = Lookup<TnxAbstractDatabase>(sid, ReadID(r));
      std::string name = r.ReadString(), pwd = r.ReadString();
      std::int32_t open = r.ReadInteger(), share = r.ReadInteger();
      std::uint32_t timeout = static_cast<std::uint32_t>(r.ReadInt64());
      if (open < omReadOnly || open > omNotOpen || share < smExclusive || share > smShareRead) BadParam();
      TnxAbstractCursor* c = nullptr;
      TnxErrorCode rr = db->CursorOpen(c, name, pwd, static_cast<TnxOpenMode>(open), static_cast<TnxShareMode>(share),
                                       timeout, false);
      if (rr != 0) return rr;
      std::int32_t index = 0;
      c->GetIndexID(index);
      TypedReply(aReply, [&](TnxWriter& w) {
        w.WriteInteger(static_cast<std::int64_t>(c->HandleID()));
        w.WriteInteger(index);
        c->Dictionary()->WriteToWriter(w, version);
      });
      return 0;
    }
    case StatementAlloc: {
      auto* db = Lookup<TnxAbstractDatabase>(sid, b.U32());
      TnxAbstractStatement* st = nullptr;
      TnxErrorCode rr = db->StatementAlloc(st, b.U32());
      if (rr == 0) U32Reply(aReply, st->HandleID());
      return rr;
    }
    case StatementExecDirect: {
      auto* db = Lookup<TnxAbstractDatabase>(sid, ReadID(r));
      std::uint32_t timeout = static_cast<std::uint32_t>(r.ReadInt64());
      std::int32_t type = r.ReadInteger();
      if (type != stQuery && type != stStoredProcedure) BadParam();
      std::u16string text = Utf8ToUtf16(r.ReadString());
      TnxSqlParamList params;
      nxReadSqlParams(r, params);
      std::int32_t open = r.ReadInteger();
      if (open < omReadOnly || open > omNotOpen) BadParam();
      TnxMemoryStream prep, setp, exec, getp;
      TnxAbstractCursor* cursor = nullptr;
      TnxStatementExecDirectPhase phase = sedAlloc;
      TnxErrorCode rr = db->StatementExecDirect(timeout, static_cast<TnxStatementType>(type), text, &prep,
                                                params.empty() ? nullptr : &params, &setp, cursor,
                                                static_cast<TnxOpenMode>(open), &exec, &getp, phase);
      if (rr != 0 && cursor) TnxAbstractServerObject::Free(std::exchange(cursor, nullptr));
      TnxBlockWriter out;
      out.U8(static_cast<std::uint8_t>(phase));
      TnxMemoryStream* sections[] = {&prep, &setp, &exec, &getp};
      for (int p = sedPrepare; p <= sedGetParams && p <= phase; ++p) {
        TnxMemoryStream* sct = sections[p - sedPrepare];
        if (p == sedExec) {
          // The exec section: the result set (see ResultCursorSection), then the exec stream.
          TnxBlockWriter cs;
          ResultCursorSection(cs, cursor, version);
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
      aReply = std::move(out.b);
      return rr;
    }
    case GetFreespace: {
      auto* db = Lookup<TnxAbstractDatabase>(sid, b.U32());
      std::int64_t v = 0;
      TnxErrorCode rr = db->GetFreespace(v);
      if (rr == 0) {
        TnxBlockWriter o;
        o.I64(v);
        aReply = std::move(o.b);
      }
      return rr;
    }
    case GetPath: {
      auto* db = Lookup<TnxAbstractDatabase>(sid, b.U32());
      std::string p;
      TnxErrorCode rr = db->GetPath(p);
      if (rr == 0) {
        std::string u = Utf8ToUtf16LE(p);
        aReply.assign(u.begin(), u.end());
      }
      return rr;
    }
    case TableDelete:
    case TableEmpty:
    case TableExists:
    case TableGetDictionary:
    case TablePack: {
      auto* db = Lookup<TnxAbstractDatabase>(sid, ReadID(r));
      std::string name = r.ReadString(), pwd = r.ReadString();
      if (aMsgID == TableDelete) return db->TableDelete(name, pwd);
      if (aMsgID == TableEmpty) return db->TableEmpty(name, pwd);
      if (aMsgID == TableExists) {
        bool exists = false;
        TnxErrorCode rr = db->TableExists(name, pwd, exists, false);
        if (rr == 0) aReply.assign(1, exists ? 1 : 0);
        return rr;
      }
      if (aMsgID == TablePack) {
        TnxAbstractTaskInfo* t = nullptr;
        TnxErrorCode rr = db->TablePack(name, pwd, t);
        if (rr == 0) U32Reply(aReply, t->HandleID());
        return rr;
      }
      TnxDataDictionary d;
      TnxErrorCode rr = db->TableGetDictionary(name, pwd, &d);
      if (rr == 0) TypedReply(aReply, [&](TnxWriter& w) { d.WriteToWriter(w, version); });
      return rr;
    }
    case TableRename: {
      auto* db = Lookup<TnxAbstractDatabase>(sid, ReadID(r));
      std::string oldn = r.ReadString(), newn = r.ReadString();
      return db->TableRename(oldn, newn, r.ReadString());
    }
    case TableRestructure: {
      auto* db = Lookup<TnxAbstractDatabase>(sid, ReadID(r));
      std::string name = r.ReadString(), pwd = r.ReadString();
      auto dict = std::make_unique<TnxDataDictionary>();
      dict->ReadFromReader(r);
      dict->CheckValid(false);
      std::unique_ptr<TnxBaseTableMapperDescriptor> mapper;
      if (r.NextValue() == vaNil) r.ReadValue();
      else mapper = TnxBaseTableMapperDescriptor::CreateFromReader(r);
      // A client never restructures the system's own tables.
      TnxAbstractTaskInfo* t = nullptr;
      TnxErrorCode rr = db->TableRestructure(name, pwd, dict.get(), mapper.get(), false, t);
      if (rr == 0) U32Reply(aReply, t->HandleID());
      return rr;
    }
    case TableDropIndex:
    case TableRebuildIndex: {
      auto* db = Lookup<TnxAbstractDatabase>(sid, ReadID(r));
      std::string name = r.ReadString(), pwd = r.ReadString(), index = r.ReadString();
      std::int32_t id = r.ReadInteger();
      if (aMsgID == TableDropIndex) return db->TableDropIndex(name, pwd, index, id);
      TnxAbstractTaskInfo* t = nullptr;
      TnxErrorCode rr = db->TableRebuildIndex(name, pwd, index, id, t);
      if (rr == 0) U32Reply(aReply, t->HandleID());
      return rr;
    }
    default: break;
  }

  // ---- Statement and task ----
  switch (aMsgID) {
    case StmtPrepare: {
      auto* st = Lookup<TnxAbstractStatement>(sid, ReadID(r));
      std::int32_t type = r.ReadInteger();
      if (type != stQuery && type != stStoredProcedure) BadParam();
      TnxMemoryStream out;
      TnxErrorCode rr = st->Prepare(static_cast<TnxStatementType>(type), Utf8ToUtf16(r.ReadString()), &out);
      aReply.assign(out.Memory(), out.Memory() + out.Size());
      return rr;
    }
    case StmtExec: {
      auto* st = Lookup<TnxAbstractStatement>(sid, b.U32());
      std::uint8_t open = b.U8();
      if (open > omNotOpen) BadParam();
      TnxAbstractCursor* c = nullptr;
      TnxMemoryStream out;
      TnxErrorCode rr = st->Exec(c, static_cast<TnxOpenMode>(open), &out);
      if (rr != 0) {
        if (c) TnxAbstractServerObject::Free(c);
        return rr;
      }
      // The result set, then the exec stream.
      TnxBlockWriter o;
      ResultCursorSection(o, c, version);
      o.Raw(out.Memory(), static_cast<std::size_t>(out.Size()));
      aReply = std::move(o.b);
      return 0;
    }
    case StmtSetParams:
    case StmtGetParams: {
      auto* st = Lookup<TnxAbstractStatement>(sid, ReadID(r));
      TnxSqlParamList params;
      nxReadSqlParams(r, params);
      const TnxSqlParamList* given = params.empty() ? nullptr : &params;
      TnxMemoryStream out;
      TnxErrorCode rr = aMsgID == StmtSetParams ? st->SetParams(given, &out) : st->GetParams(given, &out);
      if (rr != 0) return rr;
      if (aMsgID == StmtSetParams) {
        aReply.assign(out.Memory(), out.Memory() + out.Size());
        return 0;
      }
      // The values (a 32-bit length and the list), then the statement's stream.
      std::vector<std::uint8_t> values;
      if (given) TypedReply(values, [&](TnxWriter& w) { nxWriteSqlParams(w, given); });
      TnxBlockWriter o;
      o.U32(static_cast<std::uint32_t>(values.size())).Raw(values.data(), values.size());
      o.Raw(out.Memory(), static_cast<std::size_t>(out.Size()));
      aReply = std::move(o.b);
      return 0;
    }
    case TaskGetStatus: {
      auto* t = Lookup<TnxAbstractTaskInfo>(sid, ReadID(r));
      bool done = false;
      TnxTaskStatus st;
      TnxErrorCode rr = t->GetStatus(done, st);
      if (rr == 0)
        TypedReply(aReply, [&](TnxWriter& w) {
          for (std::int64_t v : {std::int64_t(st.tsStartTime), std::int64_t(st.tsSnapshotTime),
                                 std::int64_t(st.tsTotalRecs), std::int64_t(st.tsRecsRead),
                                 std::int64_t(st.tsRecsWritten), std::int64_t(st.tsErrorCode),
                                 std::int64_t(st.tsPercentDone)})
            w.WriteInteger(v);
          w.WriteBoolean(st.tsFinished || done);
          w.WriteString(st.tsErrorMessage);
        });
      return rr;
    }
    case TaskCancel: return Lookup<TnxAbstractTaskInfo>(sid, b.U32())->Cancel();
    default: break;
  }

  // ---- Cursor ----
  TnxAbstractCursor* c = nullptr;
  bool typedCursor = aMsgID == CompareBookmarks || aMsgID == SetToBookmark || aMsgID == RecordInsert ||
                     aMsgID == RecordModify || aMsgID == SwitchToIndex || aMsgID == TableStreamWrite ||
                     aMsgID == TableStreamDelete || aMsgID == TableStreamRead || aMsgID == ChangePassword ||
                     (aMsgID >= BlobCreate && aMsgID <= BlobGetLength);
  if ((aMsgID & ~0xFFu) != CursorBlock && !(aMsgID >= BlobCreate && aMsgID <= BlobGetLength))
    return DBIERR_NX_MSGUNKNOWN;
  c = Lookup<TnxAbstractCursor>(sid, typedCursor ? ReadID(r) : b.U32());
  const std::uint32_t recLen = static_cast<std::uint32_t>(c->FieldsDescriptor()->RecordLength());
  std::int32_t indexID = 0;
  c->GetIndexID(indexID);
  auto keyLenOf = [&](bool aDirect) -> std::uint32_t {
    return aDirect ? c->Dictionary()->tdGetKeyLen(indexID) : recLen;
  };
  // A key as the engine reads it: its full length, from what the client sent (padded with zeros).
  auto keyFrom = [&](const std::uint8_t* aData, std::uint32_t aGiven, bool aDirect) {
    std::vector<std::uint8_t> k(std::max<std::uint32_t>(keyLenOf(aDirect), aGiven) + 4, 0);
    if (aGiven) std::memcpy(k.data(), aData, aGiven);
    return k;
  };
  auto recordReply = [&](std::uint32_t aWanted, const std::vector<std::uint8_t>& aBuf) {
    aReply.assign(aBuf.begin(), aBuf.begin() + std::min<std::uint32_t>(aWanted, recLen));
  };

  switch (aMsgID) {
    case SetToBegin: return c->SetToBegin();
    case SetToEnd: return c->SetToEnd();
    case SetToCursor: return c->SetToCursor(Lookup<TnxAbstractCursor>(sid, b.U32()));
    case GetBookmark: {
      std::uint32_t size = b.U32();
      if (size > 4096) BadParam();
      std::vector<std::uint8_t> bm(size + 16);
      TnxErrorCode rr = c->GetBookmark(bm.data(), size);
      if (rr == 0) aReply.assign(bm.begin(), bm.begin() + size);
      return rr;
    }
    case CompareBookmarks: {
      std::int64_t size = r.ReadInt64();
      if (size < 0 || size > 4096) BadParam();
      std::vector<std::uint8_t> b1(static_cast<std::size_t>(size) + 16), b2(static_cast<std::size_t>(size) + 16);
      ReadMarked(r, b1.data(), static_cast<std::size_t>(size));
      ReadMarked(r, b2.data(), static_cast<std::size_t>(size));
      int cmp = 0;
      TnxErrorCode rr = c->CompareBookmarks(b1.data(), b2.data(), static_cast<std::uint32_t>(size), cmp);
      if (rr == 0) aReply.assign(1, static_cast<std::uint8_t>(static_cast<std::int8_t>(cmp < 0 ? -1 : cmp > 0 ? 1 : 0)));
      return rr;
    }
    case SetToBookmark: {
      std::int64_t size = r.ReadInt64();
      if (size < 0 || size > 4096) BadParam();
      std::vector<std::uint8_t> bm(static_cast<std::size_t>(size) + 16);
      ReadMarked(r, bm.data(), static_cast<std::size_t>(size));
      return c->SetToBookmark(bm.data(), static_cast<std::uint32_t>(size));
    }
    case RecNoGet: {
      bool flip = b.U8() != 0;
      std::uint32_t n = 0;
      TnxErrorCode rr = c->RecNoGet(n, flip);
      if (rr == 0) U32Reply(aReply, n);
      return rr;
    }
    case RecNoSet: {
      std::uint32_t n = b.U32();
      return c->RecNoSet(n, b.U8() != 0);
    }
    case RecordGet:
    case RecordGetNext:
    case RecordGetPrior: {
      std::uint8_t lock = b.U8();
      if (lock > nxltWriteLock) BadParam();
      std::uint16_t wanted = b.U16();
      std::vector<std::uint8_t> buf(recLen + 4);
      TnxLockType lt = static_cast<TnxLockType>(lock);
      TnxErrorCode rr = aMsgID == RecordGet ? c->RecordGet(lt, buf.data())
                        : aMsgID == RecordGetNext ? c->RecordGetNext(lt, buf.data())
                                                  : c->RecordGetPrior(lt, buf.data());
      if (rr == 0) recordReply(wanted, buf);
      return rr;
    }
    case RecordInsert:
    case RecordModify: {
      std::int32_t lockOrRelease = aMsgID == RecordInsert ? r.ReadInteger() : (r.ReadBoolean() ? 1 : 0);
      std::int32_t len = r.ReadInteger();
      if (len < 0 || static_cast<std::uint32_t>(len) != recLen) BadParam();
      if (aMsgID == RecordInsert && (lockOrRelease < nxltNoLock || lockOrRelease > nxltWriteLock)) BadParam();
      std::vector<std::uint8_t> buf(recLen + 4, 0);
      ReadMarked(r, buf.data(), recLen);
      if (aMsgID == RecordInsert) return c->RecordInsert(static_cast<TnxLockType>(lockOrRelease), buf.data());
      return c->RecordModify(buf.data(), lockOrRelease != 0);
    }
    case RecordDelete:
      // The embedded engine gives no image of the deleted record: the reply carries none, and the
      // client's buffer stays as it was, as with the embedded engine.
      return c->RecordDelete(nullptr);
    case RecordIsLocked:
    case TableIsLocked: {
      std::uint8_t lock = b.U8();
      if (lock > nxltWriteLock) BadParam();
      TnxLockPresent lp = lpNotAtAll;
      TnxErrorCode rr = aMsgID == RecordIsLocked ? c->RecordIsLocked(static_cast<TnxLockType>(lock), lp)
                                                 : c->TableIsLocked(static_cast<TnxLockType>(lock), lp);
      if (rr == 0) aReply.assign(1, static_cast<std::uint8_t>(lp));
      return rr;
    }
    case RecordLockRelease: return c->RecordLockRelease(b.U8() != 0);
    case TableLockAcquire:
    case TableLockRelease: {
      std::uint8_t lock = b.U8();
      if (lock > nxltWriteLock) BadParam();
      if (aMsgID == TableLockAcquire) return c->TableLockAcquire(static_cast<TnxLockType>(lock));
      return c->TableLockRelease(static_cast<TnxLockType>(lock), b.U8() != 0);
    }
    case AutoIncGet: {
      std::uint32_t v = 0;
      TnxErrorCode rr = c->AutoIncGet(v);
      if (rr == 0) U32Reply(aReply, v);
      return rr;
    }
    case AutoIncSet: return c->AutoIncSet(b.U32());
    case FilterAddCustom:
    case KeyFilterAddCustom:
    case SetToFilter: {
      std::size_t at = b.Position();
      TnxStaticMemoryStream fs(aBody.data() + at, static_cast<std::int32_t>(aBody.size() - at));
      std::unique_ptr<TnxBaseFilterDescriptor> f;
      if (TnxErrorCode rr = TnxBaseFilterDescriptor::CreateFromStream(fs, f)) return rr;
      if (aMsgID == SetToFilter) {
        std::int64_t pos = fs.Seek(0, soCurrent);
        if (pos >= fs.Size()) BadParam();
        std::uint8_t fwd = aBody[at + static_cast<std::size_t>(pos)];
        return c->SetToFilter(f.get(), nullptr, fwd != 0);
      }
      TnxFilterID id = 0;
      TnxErrorCode rr = aMsgID == FilterAddCustom ? c->FilterAddCustom(f.get(), id) : c->KeyFilterAddCustom(f.get(), id);
      if (rr == 0) U32Reply(aReply, id);
      return rr;
    }
    case FilterSetTimeout: return c->FilterSetTimeout(b.U32());
    case FilterActivate: return c->FilterActivate(b.U32());
    case FilterDeactivate: return c->FilterDeactivate(b.U32());
    case FilterRemove: return c->FilterRemove(b.U32());
    case KeyFilterActivate: return c->KeyFilterActivate(b.U32());
    case KeyFilterDeactivate: return c->KeyFilterDeactivate(b.U32());
    case KeyFilterRemove: return c->KeyFilterRemove(b.U32());
    case SetToKey: {
      std::int32_t fc = b.I32(), pl = b.I32();
      std::uint8_t action = b.U8();
      if (action > skaAnySmaller) BadParam();
      bool direct = b.U8() != 0;
      std::uint32_t len = keyLenOf(direct);
      std::uint32_t given = static_cast<std::uint32_t>(std::min<std::size_t>(b.Left(), len));
      std::vector<std::uint8_t> k = keyFrom(b.Take(given), given, direct);
      return c->SetToKey(static_cast<TnxSearchKeyAction>(action), fc, pl, direct, k.data());
    }
    case RecordGetForKey: {
      std::int32_t fc = b.I32(), pl = b.I32();
      bool matchFirst = b.U8() != 0, firstCall = b.U8() != 0;
      std::uint16_t wanted = b.U16();
      b.U16();
      bool direct = b.U8() != 0;
      std::uint32_t len = keyLenOf(direct);
      std::uint32_t given = static_cast<std::uint32_t>(std::min<std::size_t>(b.Left(), len));
      std::vector<std::uint8_t> k = keyFrom(b.Take(given), given, direct);
      std::vector<std::uint8_t> buf(recLen + 4);
      TnxErrorCode rr = c->RecordGetForKey(fc, pl, direct, k.data(), buf.data(), matchFirst, firstCall);
      if (rr == 0) recordReply(wanted, buf);
      return rr;
    }
    case RangeReset: return c->RangeReset();
    case RangeSet: {
      std::int32_t fc1 = b.I32(), pl1 = b.I32();
      std::uint32_t l1 = b.U32();
      bool incl1 = b.U8() != 0, direct1 = b.U8() != 0;
      std::int32_t fc2 = b.I32(), pl2 = b.I32();
      std::uint32_t l2 = b.U32();
      bool incl2 = b.U8() != 0, direct2 = b.U8() != 0;
      if (l1 > keyLenOf(direct1) || l2 > keyLenOf(direct2)) BadParam();
      std::vector<std::uint8_t> k1 = keyFrom(b.Take(l1), l1, direct1);
      std::vector<std::uint8_t> k2 = keyFrom(b.Take(l2), l2, direct2);
      return c->RangeSet(fc1, pl1, direct1, l1 ? k1.data() : nullptr, incl1, fc2, pl2, direct2,
                         l2 ? k2.data() : nullptr, incl2);
    }
    case CompareKeys: {
      std::int32_t fc = b.I32(), pl = b.I32();
      std::uint32_t l1 = b.U32();
      bool direct1 = b.U8() != 0;
      std::uint32_t l2 = b.U32();
      bool direct2 = b.U8() != 0;
      if (l1 > keyLenOf(direct1) || l2 > keyLenOf(direct2)) BadParam();
      std::vector<std::uint8_t> k1 = keyFrom(b.Take(l1), l1, direct1);
      std::vector<std::uint8_t> k2 = keyFrom(b.Take(l2), l2, direct2);
      int cmp = 0;
      TnxErrorCode rr = c->CompareKeys(fc, pl, direct1, k1.data(), direct2, k2.data(), cmp);
      if (rr == 0) aReply.assign(1, static_cast<std::uint8_t>(static_cast<std::int8_t>(cmp < 0 ? -1 : cmp > 0 ? 1 : 0)));
      return rr;
    }
    case SwitchToIndex: {
      std::string name = r.ReadString();
      std::int32_t id = r.ReadInteger();
      TnxErrorCode rr = c->SwitchToIndex(name, id, r.ReadBoolean());
      if (rr == 0) {
        std::int32_t now = 0;
        c->GetIndexID(now);
        TypedReply(aReply, [&](TnxWriter& w) { w.WriteInteger(now); });
      }
      return rr;
    }
    case RecordGetBatch:
    case RecordGetBatchMax: {
      std::int32_t cutoff = b.I32();
      std::int32_t max = aMsgID == RecordGetBatchMax ? b.I32() : 0;
      std::uint8_t opts = b.U8();
      if (cutoff <= 0 || static_cast<std::uint32_t>(cutoff) > MaxReply) cutoff = static_cast<std::int32_t>(MaxReply);
      // The engine makes room for the whole cut-off at once: a batch of a known number of records
      // without BLOBs or bookmarks takes no more than those records (it ends at the count either way).
      if (max > 0 && (opts & (gboBlobs | gboBookmarks)) == 0)
        cutoff = static_cast<std::int32_t>(std::min<std::int64_t>(
            cutoff, 8 + (4 + static_cast<std::int64_t>(c->FieldsDescriptor()->RecordLength())) * max));
      TnxMemoryStream& out = aEntry.Batch;
      TnxErrorCode rr = c->RecordGetBatch(cutoff, opts, out, max, (opts & gboBackwards) == 0);
      aReply.assign(out.Memory(), out.Memory() + out.Size());
      // A very large batch (BLOBs) does not stay mapped for the rest of the session.
      if (out.Size() > static_cast<std::int64_t>(4 * 1048576)) out.Clear();
      return rr;
    }
    case RecordInsertBatch:
    case RecordInsertBatchInTrans: {
      // The session's batch stream, as for the reads: its memory stays mapped from batch to batch.
      TnxMemoryStream& in = aEntry.Batch;
      struct TLetGo {
        TnxMemoryStream& Stream;
        ~TLetGo() {
          if (Stream.Size() > static_cast<std::int64_t>(4 * 1048576)) Stream.Clear();
        }
      } letGo{in};
      in.SetSize(0);
      in.SetPosition(0);
      in.Write(aBody.data(), static_cast<std::int64_t>(aBody.size()));
      in.Seek(0, soBeginning);
      if (aMsgID == RecordInsertBatch) return c->RecordInsertBatch(in);
      // The batch in a transaction level of its own on the cursor's database, begun and ended
      // here: what a client does around a batch with a start and a commit, in one round trip
      // instead of three. A refused batch leaves nothing of itself behind.
      TnxAbstractDatabase* db = c->Database();
      if (!db) return DBIERR_INVALIDHNDL;
      TnxErrorCode rr = db->TransactionStart(false, false);
      if (rr != 0) return rr;
      try {
        rr = c->RecordInsertBatch(in);
      } catch (...) {
        db->TransactionRollback();
        throw;
      }
      if (rr == 0) return db->TransactionCommit();
      db->TransactionRollback();
      return rr;
    }
    case CopyRecords:
    case CopyRecordsEx: {
      auto* dest = Lookup<TnxAbstractCursor>(sid, b.U32());
      std::uint8_t mode = b.U8();
      if (mode > nxbcmCopyFull) BadParam();  // links are made by the engine itself only
      std::int32_t maxTrans = b.I32();
      bool check = aMsgID == CopyRecordsEx && b.U8() != 0;
      return c->CopyRecordsEx(dest, static_cast<TnxBlobCopyMode>(mode), maxTrans, check);
    }
    case DeleteRecords: return c->DeleteRecords();
    case TableStreamWrite: {
      std::string name = r.ReadString();
      std::int64_t size = r.ReadInt64();
      if (size < 0 || size > r.Available()) BadParam();
      std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
      if (size) r.Read(data.data(), size);
      TnxMemoryStream ms;
      if (size) ms.Write(data.data(), size);
      ms.Seek(0, soBeginning);
      return c->TableStreamWrite(name, ms);
    }
    case TableStreamDelete: return c->TableStreamDelete(r.ReadString());
    case TableStreamRead: {
      TnxMemoryStream ms;
      TnxErrorCode rr = c->TableStreamRead(r.ReadString(), ms);
      if (rr == 0) aReply.assign(ms.Memory(), ms.Memory() + ms.Size());
      return rr;
    }
    case TableStreamGetList: {
      TStringList l;
      TnxErrorCode rr = c->TableStreamGetList(l);
      if (rr == 0) TypedReply(aReply, [&](TnxWriter& w) { w.WriteStrings(l); });
      return rr;
    }
    case Duplicate: {
      std::uint8_t open = b.U8();
      if (open > omNotOpen) BadParam();
      TnxAbstractCursor* nc = nullptr;
      TnxErrorCode rr = c->Duplicate(static_cast<TnxOpenMode>(open), nc);
      if (rr == 0) {
        std::int32_t idx = 0;
        nc->GetIndexID(idx);
        TnxBlockWriter o;
        o.U32(nc->HandleID()).I32(idx);
        aReply = std::move(o.b);
      }
      return rr;
    }
    case ChangePassword: return c->ChangePassword(r.ReadString());
    case GetRecordCount: {
      std::uint32_t n = 0;
      TnxErrorCode rr = c->GetRecordCount(n, false);
      if (rr == 0) U32Reply(aReply, n);
      return rr;
    }
    case GetRecordCountEx: {
      std::uint8_t opt = b.U8();
      bool estimate = (opt & 0x80) != 0;
      opt &= 0x7F;
      if (opt > rcoClientFilteredKeyCount) BadParam();
      std::uint32_t n = 0;
      TnxErrorCode rr = c->GetRecordCountEx(static_cast<TnxRecordCountOption>(opt), n, estimate);
      if (rr == 0) U32Reply(aReply, n);
      return rr;
    }
    case GetRecordCountAsync: {
      TnxAbstractTaskInfo* t = nullptr;
      TnxErrorCode rr;
      if (b.Left() >= 1) {
        std::uint8_t opt = b.U8();
        if (opt > rcoClientFilteredKeyCount) BadParam();
        rr = c->GetRecordCountExAsync(static_cast<TnxRecordCountOption>(opt), t);
      } else {
        rr = c->GetRecordCountAsync(t);
      }
      if (rr == 0) U32Reply(aReply, t->HandleID());
      return rr;
    }
    case BlobCreate: {
      std::int64_t nr = 0;
      TnxErrorCode rr = c->BlobCreate(r.ReadInteger(), nr);
      if (rr == 0) {
        TnxBlockWriter o;
        o.I64(nr);
        aReply = std::move(o.b);
      }
      return rr;
    }
    case BlobCreateFile: {
      // The name reaches no file outside the table's own database folder: the BLOB engine refuses
      // ".." parts and every name that does not resolve inside that folder, and a client's
      // database folders lie inside the server's data folder.
      std::int32_t field = r.ReadInteger();
      std::string name = r.ReadString();
      if (name.find('\0') != std::string::npos) BadParam();
      std::int64_t nr = 0;
      TnxErrorCode rr = c->BlobCreateFile(field, name, nr);
      if (rr == 0) {
        TnxBlockWriter o;
        o.I64(nr);
        aReply = std::move(o.b);
      }
      return rr;
    }
    case BlobDelete:
    case BlobFree: {
      std::int32_t field = r.ReadInteger();
      std::int64_t nr = r.ReadInt64();
      return aMsgID == BlobDelete ? c->BlobDelete(field, nr) : c->BlobFree(field, nr);
    }
    case BlobRead: {
      std::int32_t field = r.ReadInteger();
      std::int64_t nr = r.ReadInt64();
      std::int64_t offset = r.ReadInt64(), len = r.ReadInt64();
      bool org = r.ReadBoolean();
      if (offset < 0 || offset > UINT32_MAX || len < 0) BadParam();
      len = std::min<std::int64_t>(len, MaxReply);
      TnxMemoryStream out;
      TnxErrorCode rr = c->BlobRead(field, nr, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(len), out, org);
      if (rr == 0) aReply.assign(out.Memory(), out.Memory() + out.Size());
      return rr;
    }
    case BlobWrite: {
      std::int32_t field = r.ReadInteger();
      std::int64_t nr = r.ReadInt64();
      std::int64_t offset = r.ReadInt64(), len = r.ReadInt64();
      if (offset < 0 || offset > UINT32_MAX || len < 0 || len > r.Available()) BadParam();
      std::vector<std::uint8_t> data(static_cast<std::size_t>(len));
      if (len) r.Read(data.data(), len);
      return c->BlobWrite(field, nr, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(len), data.data());
    }
    case BlobTruncate: {
      std::int32_t field = r.ReadInteger();
      std::int64_t nr = r.ReadInt64(), len = r.ReadInt64();
      if (len < 0 || len > UINT32_MAX) BadParam();
      return c->BlobTruncate(field, nr, static_cast<std::uint32_t>(len));
    }
    case BlobGetLength: {
      std::int32_t field = r.ReadInteger();
      std::int64_t nr = r.ReadInt64();
      std::uint32_t len = 0;
      TnxErrorCode rr = c->BlobGetLength(field, nr, len, r.ReadBoolean());
      if (rr == 0) U32Reply(aReply, len);
      return rr;
    }
    default: return DBIERR_NX_MSGUNKNOWN;
  }
}

}  // namespace korvi
