#pragma once
// The command handler of our engine server: it authenticates every session against the users of
// the server's settings and serves the remote request catalogue from the embedded server engine.
// Every object a client names is looked up by its 32-bit identity in the engine's handle table and
// must belong to the calling session; requests of one session run one at a time.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/nxllMemoryStream.h"
#include "engine/remote/nxrmLoginGuard.h"
#include "engine/remote/transport/nxtrTransport.h"
#include "engine/server/nxsrServerEngine.h"

namespace korvi {

// A user of the server. Hash is "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>". A user may also
// log in in the "HashPassword" form (the MD5 of the transport's marker in decimal followed by the
// password); that form needs the password itself, so only users given a HashLoginSecret accept it.
struct TnxServerUser {
  std::string Name;
  std::string Hash;
  std::string HashLoginSecret;
};

// Rounds of PBKDF2-HMAC-SHA256 for new hashes, as current guidance asks; a stored hash keeps the
// rounds it names.
constexpr int nxPasswordHashRounds = 600000;
std::string nxHashPassword(const std::string& aPassword, int aIterations = nxPasswordHashRounds);
bool nxVerifyPassword(const std::string& aStored, const std::string& aPassword);
// The rounds a stored hash names; 0 for a text that is no hash this server can check.
int nxPasswordHashRoundsOf(const std::string& aStored);
// Called with the rounds before every password hash, on the hashing thread (tests watch the work
// of a log-in and what is held meanwhile). Empty: none.
void nxSetPasswordHashHook(std::function<void(int aRounds)> aHook);
// Lower-case hexadecimal MD5 of aText.
std::string nxMD5Hex(const std::string& aText);

class TnxEngineCommandHandler : public TnxBaseCommandHandler {
public:
  // aDataFolder: the folder whose subfolders (never the folder itself) a client may open by path.
  TnxEngineCommandHandler(TnxServerEngine* aEngine, std::string aDataFolder);
  ~TnxEngineCommandHandler() override;

  void SetUsers(std::vector<TnxServerUser> aUsers);
  // Only for a handler that serves this process's own code (the in-process server): logins of
  // this account name, or of an empty name, are admitted without a password. Empty: none.
  void AdmitProcessAccount(std::string aName);
  // Clients may add, change and delete aliases (of folders inside the data folder only): only
  // for the in-process server, whose clients are this process. Off: only the server's own
  // start-up names databases (AddAlias).
  bool ClientAliases = false;
  // Names a folder inside the data folder (relative to it, or absolute inside it) for clients.
  TnxErrorCode AddAlias(const std::string& aAlias, const std::string& aPath);
  std::size_t SessionCount();
  // Requests being served now (also of sessions already ended, until their request returns).
  std::size_t RunningRequests() const { return ehRunning.load(); }
  // Set before the handler serves (not while log-ins run).
  TnxLoginThrottle Throttle;
  // How long a log-in waits for a place among the password hashes that run at once
  // (TnxHashPool); past it the try is refused as the server's being busy, not as a failure.
  std::uint32_t HashWaitMs = 3000;
  // The server is stopping: running calls are cancelled (what they left open is rolled back when
  // their session goes), and no log-in or request is taken any more.
  void Shutdown();
  // The largest BLOB or stream piece a reply may carry.
  std::uint32_t MaxReply = 64u << 20;
  // The server's memory for what its requests hold beside their received bodies: a reply until
  // it is sent, the BLOB and stream pieces read for it, the copies a request makes of its body,
  // and a statement's text with the trees its preparation and execution make of it
  // (StatementCharge bytes a character, for as long as the request runs). A request that would
  // pass it is refused with 9473 and its own text; the server goes on serving the others. The
  // first nxMessageMemoryAllowance bytes of each request are free. korvi-server gives it the
  // memory its transports charge received messages to, so both share one budget. Null: no bound.
  std::shared_ptr<TnxMessageMemory> Memory;
  // What a statement is charged for each character of its text: a deep expression's parse
  // measured 315 bytes a character at its peak (1.89 GB for 6 million characters).
  static constexpr std::size_t StatementCharge = 320;
  // Holds aBytes more of Memory for the running request until its reply is sent: 0, or 9473 with
  // a text that names aWhat. Without Memory (or outside a request) always 0.
  TnxErrorCode Reserve(std::uint64_t aBytes, const char* aWhat);

  TnxErrorCode bchAddSession(const TnxLoginInfo& aLogin, std::uint32_t& aSessionID,
                             std::uint32_t& aServerVersion) override;
  TnxErrorCode bchRemoveSession(std::uint32_t aSessionID) override;
  void bchSessionFailed(std::uint32_t aSessionID) override;
  void bchProcessMessage(const TnxDataMessage& aMessage) override;

  // Serves one request of a session without a transport (the fuzz targets and tests): the reply
  // goes to aReply, its code is the result.
  TnxErrorCode Serve(std::uint32_t aSessionID, std::uint32_t aMsgID, const std::vector<std::uint8_t>& aBody,
                     std::vector<std::uint8_t>& aReply);
  // Whether a client may name aPath as a database folder: a folder inside the data folder, never
  // the data folder itself (0); aFull is then its full form. Else the refusal with its Czech text.
  TnxErrorCode CheckPath(const std::string& aPath, std::string& aFull);
  // A path of the server as its clients are told it: relative to the data folder (the form
  // CheckPath takes back), nothing of one outside it; as it is for a handler whose clients are
  // this process (ClientAliases).
  std::string ClientPath(const std::string& aPath) const;

private:
  struct TSession {
    // One request at a time; the session is used only inside it.
    std::mutex Lock;
    // Guards Session, Busy and Doomed for a moment only: a watchdog or a stopping server that
    // ends the session never waits for a running request. It cancels the request's call and
    // leaves the freeing to the request's end.
    std::mutex StateLock;
    std::condition_variable Idle;  // with StateLock: Busy went false
    TnxServerSession* Session = nullptr;
    bool Busy = false;
    bool Doomed = false;
    // The cancel flag of the thread serving the request while Busy: a statement's own loops look
    // at it, also where no call of the session is inside the session's lock.
    std::atomic<bool>* CancelFlag = nullptr;
    // The batch reads and inserts of this session, one after another under Lock: the stream keeps
    // its memory from batch to batch instead of mapping and zeroing a new one for every request.
    TnxMemoryStream Batch;
  };
  std::shared_ptr<TSession> Find(std::uint32_t aSessionID);
  // Ends the session: freed now when no request runs in it, else its call is cancelled and the
  // request frees it when it ends (aWait: and waits for that).
  static void Retire(TSession& aEntry, bool aWait);
  // Cancels the call running in the session, if any.
  static void CancelRunning(TSession& aEntry);
  // The same, under the entry's state lock.
  static void CancelLocked(TSession& aEntry);
  // Serves one request of the catalogue: the table of the .cpp maps its number to the function
  // that serves it (an unknown number is DBIERR_NX_MSGUNKNOWN); a failed call answers with an
  // empty reply, except where the table keeps what the call wrote.
  TnxErrorCode Dispatch(TSession& aEntry, std::uint32_t aMsgID, const std::vector<std::uint8_t>& aBody,
                        std::vector<std::uint8_t>& aReply);

  TnxServerEngine* ehEngine;
  std::string ehDataFolder;
  std::mutex ehLock;
  std::vector<TnxServerUser> ehUsers;
  // A stored hash of the rounds most users have, matching no password: an unknown name costs
  // the same work as a wrong password.
  std::string ehDummyHash;
  std::atomic<bool> ehStopping{false};
  std::atomic<std::size_t> ehRunning{0};
  TnxLoginGuard ehGuard{Throttle};
  std::string ehProcessAccount;
  std::map<std::uint32_t, std::shared_ptr<TSession>> ehSessions;
};

}  // namespace korvi
