// Log-ins at the application server: the password hash runs outside the lock that every
// application request takes, and refused log-ins hold up the guesser's address, never the user
// who logs in from elsewhere.

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "appserver/accounts/R_Password.h"
#include "appserver/server/tests/AppServerKit.h"
#include "engine/base/nxllErrors.h"
#include "engine/remote/nxrmLoginGuard.h"

using namespace korvi;
using namespace korvi::apptest;

namespace {



// Counts the scrypt hashes (and may stand in the hashing thread's way) while it lives.
class TScryptWatch {
public:
  explicit TScryptWatch(std::function<void()> aAlso = nullptr) : Also(std::move(aAlso)) {
    SetScryptHook([this](std::uint64_t) {
      ++Hashes;
      if (Also) Also();
    });
  }
  ~TScryptWatch() { SetScryptHook(nullptr); }
  int Take() { return Hashes.exchange(0); }
  std::atomic<int> Hashes{0};
  std::function<void()> Also;
};

class AppLogins : public ::testing::Test {
protected:
  void SetUp() override {
    Server = std::make_unique<TAppServer>(TAppServerSettings{}, Store);
    Server->Throttle().Clock = [this] { return Clock.load(); };
    TUserAccount u;
    u.LoginName = "jana";
    u.UserID = MakeAccountID(1, "KORVI", "jana");
    u.HPassword = MovedPasswordMarker();
    Store.InsertUser(u);
    TUserSecret s;
    s.UserID = u.UserID;
    s.Hash = ScryptHash("Heslo-1", TScryptParams{1024, 8, 1});
    Store.PutSecret(s);
  }
  // A new session over TLS from aPeer, past its handshake.
  std::uint32_t Session(const std::string& aPeer) {
    std::uint32_t id = ++LastSession;
    Server->AddSession(id, ckTls, aPeer);
    std::vector<std::uint8_t> reply;
    EXPECT_EQ(Server->Serve(id, ascreq::Handshake, HandshakeBody(), reply), 0u);
    return id;
  }
  // The user the log-in admitted (0: refused) and its text.
  std::uint32_t Login(std::uint32_t aSession, const std::string& aUser, const std::string& aPassword,
                      std::string* aText = nullptr) {
    std::vector<std::uint8_t> reply;
    EXPECT_EQ(Server->Serve(aSession, ascreq::Login, LoginBody(aUser, aPassword), reply), 0u);
    TAscReader r(reply);
    std::uint32_t user = r.U32();
    r.U8();
    std::string text = r.Utf16();
    if (aText) *aText = text;
    return user;
  }
  TMemoryAccountStore Store;
  std::unique_ptr<TAppServer> Server;
  std::atomic<std::uint64_t> Clock{1000000};
  std::uint32_t LastSession = 0;
};

}  // namespace

// While a log-in hashes, another session's request is answered: the hashing thread waits in the
// hook until that request has been answered, which FLock held around the hash would never let
// happen.
TEST_F(AppLogins, HashingHoldsNoLockThatRequestsNeed) {
  std::uint32_t other = Session("10.0.0.1:4000");
  ASSERT_NE(Login(other, "jana", "Heslo-1"), 0u);
  // The first refusal of the process makes the dummy hash the refusals are checked against: made
  // here, before the hashes are watched.
  EXPECT_EQ(Login(Session("10.0.0.9:1"), "nikdo", "x"), 0u);
  std::atomic<int> answered{0}, waited{0};
  std::vector<std::thread> requests;
  {
    TScryptWatch watch([&] {
      auto done = std::make_shared<std::promise<TnxErrorCode>>();
      std::future<TnxErrorCode> got = done->get_future();
      requests.emplace_back([&, done] {
        std::vector<std::uint8_t> reply;
        done->set_value(Server->Serve(other, ascreq::ServerTime, {}, reply));
      });
      // Ample for a loaded machine; a request held by the hash would wait for the watch to end.
      if (got.wait_for(std::chrono::seconds(30)) == std::future_status::ready && got.get() == 0) answered++;
      waited++;
    });
    EXPECT_EQ(Login(Session("10.0.0.2:1"), "jana", "spatne"), 0u);
    EXPECT_EQ(Login(Session("10.0.0.3:1"), "nikdo", "Heslo-1"), 0u);
    EXPECT_NE(Login(Session("10.0.0.4:1"), "jana", "Heslo-1"), 0u);
  }
  for (auto& t : requests) t.join();
  EXPECT_EQ(waited.load(), 3);
  EXPECT_EQ(answered.load(), 3) << "a request waited for a log-in's hash";
}

// A guesser who keeps guessing the user's password is held off at its own address (tries there
// are refused at once, without hashing, even the right password), while the user logs in from
// another address at the first try; the name waits everywhere only once many addresses fail it.
TEST_F(AppLogins, AGuesserHoldsOffItsOwnAddressOnly) {
  Server->Throttle().NameWideAddresses = 4;
  TScryptWatch watch;
  std::string text;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Login(Session("10.0.0.66:" + std::to_string(i)), "jana", "hádám"), 0u) << i;
  EXPECT_EQ(watch.Take(), 5);
  EXPECT_EQ(Login(Session("10.0.0.66:10"), "jana", "hádám"), 0u);  // the sixth starts the wait
  watch.Take();
  for (const char* password : {"hádám", "Heslo-1"}) {
    EXPECT_EQ(Login(Session("10.0.0.66:20"), "jana", password, &text), 0u) << password;
    EXPECT_NE(text.find("Příliš mnoho"), std::string::npos) << text;
  }
  EXPECT_EQ(watch.Take(), 0) << "a try within the wait is not hashed";
  EXPECT_NE(Login(Session("10.0.0.7:1"), "jana", "Heslo-1", &text), 0u) << text;
  // Guessers at four addresses: the name waits everywhere, up to the cap.
  for (int a = 1; a <= 4; ++a)
    for (int i = 0; i < 6; ++i) Login(Session("10.0.1." + std::to_string(a) + ":" + std::to_string(i)), "jana", "x");
  EXPECT_EQ(Login(Session("10.0.0.8:1"), "jana", "Heslo-1", &text), 0u);
  EXPECT_NE(text.find("Příliš mnoho"), std::string::npos) << text;
  Clock += Server->Throttle().MaxDelayMs;
  EXPECT_NE(Login(Session("10.0.0.8:2"), "jana", "Heslo-1", &text), 0u) << text;
}
