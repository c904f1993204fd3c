#pragma once
// The command handler of our engine server: it authenticates every session against the users of
// the server's settings and serves the remote request catalogue from the embedded server engine.
// Every object a client names is looked up by its 32-bit identity in the engine's handle table and
// must belong to the calling session; requests of one session run one at a time.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/nxllMemoryStream.h"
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

std::string nxHashPassword(const std::string& aPassword, int aIterations = 60000);
bool nxVerifyPassword(const std::string& aStored, const std::string& aPassword);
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
  // The largest BLOB or stream piece a reply may carry.
  std::uint32_t MaxReply = 64u << 20;

  TnxErrorCode bchAddSession(const TnxLoginInfo& aLogin, std::uint32_t& aSessionID,
                             std::uint32_t& aServerVersion) override;
  TnxErrorCode bchRemoveSession(std::uint32_t aSessionID) override;
  void bchSessionFailed(std::uint32_t aSessionID) override;
  void bchProcessMessage(const TnxDataMessage& aMessage) override;

  // Serves one request of a session without a transport (the fuzz targets and tests): the reply
  // goes to aReply, its code is the result.
  TnxErrorCode Serve(std::uint32_t aSessionID, std::uint32_t aMsgID, const std::vector<std::uint8_t>& aBody,
                     std::vector<std::uint8_t>& aReply);

private:
  struct TSession {
    std::mutex Lock;
    TnxServerSession* Session = nullptr;
    // The batch reads and inserts of this session, one after another under Lock: the stream keeps
    // its memory from batch to batch instead of mapping and zeroing a new one for every request.
    TnxMemoryStream Batch;
  };
  std::shared_ptr<TSession> Find(std::uint32_t aSessionID);
  TnxErrorCode Dispatch(TSession& aEntry, std::uint32_t aMsgID, const std::vector<std::uint8_t>& aBody,
                        std::vector<std::uint8_t>& aReply);
  TnxErrorCode CheckPath(const std::string& aPath, std::string& aFull);

  TnxServerEngine* ehEngine;
  std::string ehDataFolder;
  std::mutex ehLock;
  std::vector<TnxServerUser> ehUsers;
  std::string ehProcessAccount;
  std::map<std::uint32_t, std::shared_ptr<TSession>> ehSessions;
};

}  // namespace korvi
