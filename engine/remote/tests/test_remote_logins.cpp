// Log-ins at the engine server's command handler: the password hash runs outside the lock that
// every request takes, an unknown name costs the same work as a wrong password, refused log-ins
// slow down the next ones of the same name and address (but never for longer than the cap), and
// new hashes take the rounds current guidance asks while stored ones keep theirs.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <future>
#include <thread>
#include <vector>

#include "engine/remote/nxrmCatalogue.h"
#include "engine/remote/tests/RemoteKit.h"
#include "engine/server/tests/ServerKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

// Counts the rounds hashed (and may stand in the hashing thread's way) while it lives.
class THashWatch {
public:
  explicit THashWatch(std::function<void(int)> aAlso = nullptr) : Also(std::move(aAlso)) {
    nxSetPasswordHashHook([this](int aRounds) {
      Rounds += aRounds;
      if (Also) Also(aRounds);
    });
  }
  ~THashWatch() { nxSetPasswordHashHook(nullptr); }
  // The rounds hashed since the last call.
  long Take() { return Rounds.exchange(0); }
  std::atomic<long> Rounds{0};
  std::function<void(int)> Also;
};

class HandlerLogins : public ::testing::Test {
protected:
  void SetUp() override {
    Handler = std::make_unique<TnxEngineCommandHandler>(E.Engine.get(), Folder.Path);
    Handler->SetUsers({TnxServerUser{kUser, nxHashPassword(kPassword, 3000), ""}});
  }
  TnxErrorCode Login(const std::string& aUser, const std::string& aPassword, const std::string& aFrom,
                     std::uint32_t* aSession = nullptr) {
    TnxLoginInfo l;
    l.UserName = aUser;
    l.Password = aPassword;
    l.ConnectedFrom = aFrom;
    std::uint32_t id = 0, version = 0;
    TnxErrorCode r = Handler->bchAddSession(l, id, version);
    if (aSession) *aSession = id;
    else if (r == 0) Handler->bchRemoveSession(id);
    return r;
  }
  // A cheap request of a logged-in session: its time-out.
  TnxErrorCode Ping(std::uint32_t aSession) {
    std::vector<std::uint8_t> body{0x10, 0x27, 0, 0}, reply;
    return Handler->Serve(aSession, nxmsg::SessionTimeout, body, reply);
  }
  TEngine E;
  TTempFolder Folder;
  std::unique_ptr<TnxEngineCommandHandler> Handler;
};

}  // namespace

// While a log-in hashes, another client's request goes through: the hashing thread waits in the
// hook until that request has been answered, which a lock held around the hash would never let
// happen.
TEST_F(HandlerLogins, HashingHoldsNoLockThatRequestsNeed) {
  std::uint32_t session = 0;
  ASSERT_EQ(Login(kUser, kPassword, "10.0.0.1:4000", &session), 0u);
  std::atomic<int> answered{0}, waited{0};
  std::vector<std::thread> requests;
  {
    THashWatch watch([&](int) {
      auto done = std::make_shared<std::promise<TnxErrorCode>>();
      std::future<TnxErrorCode> got = done->get_future();
      // Joined at the end: a request held up by the log-in goes on once the log-in is over.
      requests.emplace_back([&, done] { done->set_value(Ping(session)); });
      // Ample for a loaded machine; a request held by the hash would wait for the watch to end.
      if (got.wait_for(std::chrono::seconds(30)) == std::future_status::ready && got.get() == 0) answered++;
      waited++;
    });
    EXPECT_EQ(Login(kUser, "špatně", "10.0.0.2:4000"), DBIERR_INVALIDUSRPASS);
    EXPECT_EQ(Login("neznámý", kPassword, "10.0.0.3:4000"), DBIERR_INVALIDUSRPASS);
    EXPECT_EQ(Login(kUser, kPassword, "10.0.0.4:4000"), 0u);
  }
  for (auto& t : requests) t.join();
  EXPECT_EQ(waited.load(), 3);
  EXPECT_EQ(answered.load(), 3) << "a request waited for a log-in's hash";
}

// An unknown name, a user whose stored hash is broken and a wrong password all hash the rounds
// the users' hashes have: the refusal takes the same time whatever the name.
TEST_F(HandlerLogins, AnUnknownNameCostsWhatAWrongPasswordCosts) {
  Handler->Throttle.FreePerName = Handler->Throttle.FreePerAddress = 1000;
  Handler->SetUsers({TnxServerUser{kUser, nxHashPassword(kPassword, 3000), ""},
                     TnxServerUser{"petr", nxHashPassword("jiné", 3000), ""},
                     TnxServerUser{"stary", nxHashPassword("jiné", 5000), ""},
                     TnxServerUser{"rozbity", "pbkdf2-sha256$3000$zz$00", ""}});
  THashWatch watch;
  struct Case {
    const char* Name;
    std::string User, Password;
    TnxErrorCode Want;
    long Rounds;
  } cases[] = {
      {"right password", kUser, kPassword, 0, 3000},
      {"wrong password", kUser, "špatně", DBIERR_INVALIDUSRPASS, 3000},
      {"unknown name", "neznámý", kPassword, DBIERR_INVALIDUSRPASS, 3000},
      {"empty name", "", "", DBIERR_INVALIDUSRPASS, 3000},
      {"broken stored hash", "rozbity", "jiné", DBIERR_INVALIDUSRPASS, 3000},
      // A user's own hash keeps its own rounds.
      {"older hash of other rounds", "stary", "jiné", 0, 5000},
  };
  for (const Case& c : cases) {
    watch.Take();
    EXPECT_EQ(Login(c.User, c.Password, "10.0.0.1:4000"), c.Want) << c.Name;
    EXPECT_EQ(watch.Take(), c.Rounds) << c.Name;
  }
}

// Failures are counted per name and address and per address (not per connection: the port is
// no part of it); past the free ones each doubles the wait, up to the cap; a try within the wait
// is refused without any hashing; quiet time forgets failures, and a successful log-in the
// name's. A name's failures hold up only the addresses they came from.
TEST_F(HandlerLogins, FailedLoginsSlowDownPerNameAndAddress) {
  std::uint64_t now = 1000000;
  Handler->Throttle.FreePerName = 3;
  Handler->Throttle.FreePerAddress = 6;
  Handler->Throttle.FirstDelayMs = 1000;
  Handler->Throttle.MaxDelayMs = 8000;
  Handler->Throttle.ForgetMs = 60000;
  Handler->Throttle.Clock = [&] { return now; };
  Handler->SetUsers({TnxServerUser{kUser, nxHashPassword(kPassword, 1000), ""},
                     TnxServerUser{"petr", nxHashPassword("jiné", 1000), ""}});
  THashWatch watch;
  int port = 5000;
  // Every try on a new connection, as a guesser who reconnects would make it.
  auto from = [&](const char* aHost) { return std::string(aHost) + ":" + std::to_string(port++); };
  auto refusedUnlooked = [&](const std::string& aUser, const std::string& aPassword, const std::string& aFrom) {
    watch.Take();
    TnxErrorCode r = Login(aUser, aPassword, aFrom);
    return r == DBIERR_INVALIDUSRPASS && watch.Take() == 0 && LastMessage().find("Příliš mnoho") != std::string::npos;
  };

  // The name from one address: three free failures, the fourth starts the wait there.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Login(kUser, "hádám", from("10.0.0.1")), DBIERR_INVALIDUSRPASS) << i;
  EXPECT_TRUE(refusedUnlooked(kUser, kPassword, from("10.0.0.1"))) << "the right password waits there too";
  EXPECT_EQ(Login(kUser, kPassword, from("10.0.0.9")), 0u) << "the user from elsewhere is not held up";
  EXPECT_TRUE(refusedUnlooked(kUser, "hádám", from("10.0.0.1"))) << "the guesser still waits";
  EXPECT_EQ(Login("petr", "jiné", from("10.0.0.1")), 0u) << "other names are not held up";
  now += 999;
  EXPECT_TRUE(refusedUnlooked(kUser, kPassword, from("10.0.0.1")));
  now += 1;
  EXPECT_EQ(Login(kUser, kPassword, from("10.0.0.1")), 0u) << "the wait is over";

  // The waits double up to the cap and never exceed it, however long the guessing goes on: each
  // round tries until a try is looked at again (and fails once more).
  std::vector<std::uint64_t> waits;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Login(kUser, "hádám", from("10.0.1.1")), DBIERR_INVALIDUSRPASS);
  for (int i = 0; i < 7; ++i) {
    std::uint64_t waited = 0;
    while (refusedUnlooked(kUser, "hádám", from("10.0.1.1")) && waited < 60000) {
      now += 500;
      waited += 500;
    }
    waits.push_back(waited);
  }
  EXPECT_EQ(waits, (std::vector<std::uint64_t>{1000, 2000, 4000, 8000, 8000, 8000, 8000}));

  // Quiet time forgets one failure a minute: nine minutes later two of the eleven are left, so
  // one more is still free and the user is not held up there.
  now += 9 * 60000;
  EXPECT_EQ(Login(kUser, "hádám", from("10.0.1.1")), DBIERR_INVALIDUSRPASS);
  EXPECT_EQ(Login(kUser, kPassword, from("10.0.1.1")), 0u);

  // The address: many names guessed from one address hold up that address only.
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(Login("host" + std::to_string(i), "hádám", from("10.0.5.5")), DBIERR_INVALIDUSRPASS) << i;
  EXPECT_TRUE(refusedUnlooked("dalsi", "hádám", from("10.0.5.5")));
  EXPECT_TRUE(refusedUnlooked(kUser, kPassword, from("10.0.5.5")));
  EXPECT_EQ(Login(kUser, kPassword, from("10.0.5.6")), 0u);
  // A local client's address is its account, which has no port to strip.
  EXPECT_EQ(Login(kUser, kPassword, "uid:1000"), 0u);
}

// The whole name waits only while many addresses fail it: guessers spread over addresses hold up
// the user everywhere (up to the cap), one guesser only its own address.
TEST_F(HandlerLogins, ANameWaitsEverywhereOnlyWhenManyAddressesFailIt) {
  std::uint64_t now = 1000000;
  Handler->Throttle.FreePerName = 3;
  Handler->Throttle.FreePerAddress = 100;
  Handler->Throttle.NameWideAddresses = 4;
  Handler->Throttle.Clock = [&] { return now; };
  Handler->SetUsers({TnxServerUser{kUser, nxHashPassword(kPassword, 1000), ""}});
  // Three addresses fail twice each: every one of them still free, the name not held up.
  for (int a = 1; a <= 3; ++a)
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(Login(kUser, "hádám", "10.1.0." + std::to_string(a) + ":1"), DBIERR_INVALIDUSRPASS);
  EXPECT_EQ(Login(kUser, kPassword, "10.1.9.9:1"), 0u);
  // Four addresses (the success forgot the name as a whole, not what each address did).
  for (int a = 1; a <= 4; ++a) EXPECT_EQ(Login(kUser, "hádám", "10.1.0." + std::to_string(a) + ":2"), DBIERR_INVALIDUSRPASS);
  EXPECT_EQ(Login(kUser, kPassword, "10.1.9.9:2"), DBIERR_INVALIDUSRPASS);
  EXPECT_NE(LastMessage().find("Příliš mnoho"), std::string::npos) << LastMessage();
  now += Handler->Throttle.MaxDelayMs;
  EXPECT_EQ(Login(kUser, kPassword, "10.1.9.9:3"), 0u) << "never longer than the cap";
}

// The owner logs in from another address at the first try while a guesser keeps guessing the
// owner's password (the real clock, the guesser on a thread of its own).
TEST_F(HandlerLogins, AGuesserDoesNotKeepTheOwnerOut) {
  Handler->SetUsers({TnxServerUser{kUser, nxHashPassword(kPassword, 1000), ""}});
  std::atomic<bool> stop{false};
  std::atomic<int> guesses{0}, heldOff{0};
  std::thread guesser([&] {
    for (int port = 1; !stop.load(); ++port) {
      TnxErrorCode r = Login(kUser, "hádám" + std::to_string(port), "10.2.0.1:" + std::to_string(port));
      if (r == DBIERR_INVALIDUSRPASS) guesses++;
      if (LastMessage().find("Příliš mnoho") != std::string::npos) heldOff++;
    }
  });
  // The guesser is past its free failures and held off before the owner comes.
  for (auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       heldOff.load() < 3 && std::chrono::steady_clock::now() < limit;)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(heldOff.load(), 3);
  int admitted = 0;
  for (int i = 0; i < 10; ++i)
    if (Login(kUser, kPassword, "10.2.0.2:" + std::to_string(i)) == 0) ++admitted;
  stop = true;
  guesser.join();
  EXPECT_EQ(admitted, 10);
  EXPECT_GT(guesses.load(), 5);
}

// The hashes that run at once are bounded, and a place that frees goes to an address with none
// running before the next of a flood from one address: a real log-in is checked next.
TEST_F(HandlerLogins, AFloodOfFirstTriesDoesNotStarveARealLogin) {
  Handler->Throttle.FreePerName = Handler->Throttle.FreePerAddress = 1000;
  Handler->HashWaitMs = 60000;
  // The dummy takes the rounds most users have (3000); the real user's hash has 2000.
  Handler->SetUsers({TnxServerUser{"a", nxHashPassword("x", 3000), ""}, TnxServerUser{"b", nxHashPassword("x", 3000), ""},
                     TnxServerUser{kUser, nxHashPassword(kPassword, 2000), ""}});
  TnxHashPool::Shared().SetSlots(1);
  std::mutex lock;
  std::condition_variable changed;
  std::vector<int> order;
  int running = 0, most = 0, released = 0;
  THashWatch watch([&](int aRounds) {
    std::unique_lock<std::mutex> g(lock);
    order.push_back(aRounds);
    most = std::max(most, ++running);
    changed.notify_all();
    const std::size_t mine = order.size();
    changed.wait_for(g, std::chrono::seconds(20), [&] { return released >= static_cast<int>(mine); });
    --running;
  });
  std::vector<std::thread> flood;
  for (int i = 0; i < 4; ++i)
    flood.emplace_back([&, i] { Login("nikdo" + std::to_string(i), "hádám", "10.3.0.1:" + std::to_string(i)); });
  auto settled = [&](std::size_t aHashing, std::size_t aWaiting) {
    for (int i = 0; i < 1000; ++i) {
      {
        std::lock_guard<std::mutex> g(lock);
        if (order.size() == aHashing && TnxHashPool::Shared().Waiting() == aWaiting) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  ASSERT_TRUE(settled(1, 3));
  TnxErrorCode real = 0xFFFF;
  std::thread owner([&] { real = Login(kUser, kPassword, "10.3.0.2:1"); });
  ASSERT_TRUE(settled(1, 4));
  auto release = [&] {
    std::lock_guard<std::mutex> g(lock);
    ++released;
    changed.notify_all();
  };
  release();
  ASSERT_TRUE(settled(2, 3));
  {
    std::lock_guard<std::mutex> g(lock);
    EXPECT_EQ(order[1], 2000) << "the flood's next try went first";
  }
  for (int i = 0; i < 4; ++i) release();
  owner.join();
  for (auto& t : flood) t.join();
  TnxHashPool::Shared().SetSlots(0);
  EXPECT_EQ(real, 0u);
  EXPECT_EQ(most, 1);
  EXPECT_EQ(order.size(), 5u);
}

// Side by side tries from one address: below the free failures they all go on (a pool of
// connections logs in at once); past them only one at a time is checked, so a guesser with many
// connections gets no more guesses than one with a single connection.
TEST_F(HandlerLogins, PastTheFreeFailuresTriesAreCheckedOneAtATime) {
  Handler->Throttle.FreePerName = 3;
  Handler->Throttle.FreePerAddress = 100;
  // Places enough for all of them among the hashes that run at once: the throttle's own rule is
  // what is seen here.
  TnxHashPool::Shared().SetSlots(8);
  auto sideBySide = [&](const std::string& aPassword, int& aHashing, int& aRefused, int& aAdmitted) {
    std::atomic<int> hashing{0}, refused{0}, admitted{0};
    std::promise<void> release;
    std::shared_future<void> go = release.get_future().share();
    std::vector<std::thread> tries;
    THashWatch watch([&](int) {
      hashing++;
      go.wait();
    });
    for (int i = 0; i < 5; ++i)
      tries.emplace_back([&, i] {
        TnxErrorCode r = Login(kUser, aPassword, "10.0.7.1:" + std::to_string(i));
        if (r == 0) admitted++;
        else if (r == DBIERR_INVALIDUSRPASS && LastMessage().find("Příliš mnoho") != std::string::npos) refused++;
      });
    // The minute only bounds a hang: a loaded machine may start the tries late.
    for (auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         hashing.load() + refused.load() < 5 && std::chrono::steady_clock::now() < limit;)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    aHashing = hashing.load();
    release.set_value();
    for (auto& t : tries) t.join();
    aRefused = refused.load();
    aAdmitted = admitted.load();
  };
  int hashing = 0, refused = 0, admitted = 0;
  sideBySide(kPassword, hashing, refused, admitted);
  EXPECT_EQ(hashing, 5);
  EXPECT_EQ(admitted, 5);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Login(kUser, "hádám", "10.0.7.1:9"), DBIERR_INVALIDUSRPASS);
  sideBySide("hádám", hashing, refused, admitted);
  TnxHashPool::Shared().SetSlots(0);
  EXPECT_EQ(hashing, 1);
  EXPECT_EQ(refused, 4);
}

// New hashes take the rounds of current guidance; a stored hash of fewer rounds still admits its
// user, in the stored form it always had.
TEST_F(HandlerLogins, NewHashesUseCurrentRoundsAndOldOnesStillWork) {
  std::string fresh = nxHashPassword(kPassword);
  EXPECT_EQ(fresh.rfind("pbkdf2-sha256$600000$", 0), 0u) << fresh;
  EXPECT_EQ(std::count(fresh.begin(), fresh.end(), '$'), 3);
  EXPECT_TRUE(nxVerifyPassword(fresh, kPassword));
  EXPECT_FALSE(nxVerifyPassword(fresh, "jiné"));
  std::string older = nxHashPassword(kPassword, 60000);
  EXPECT_EQ(older.rfind("pbkdf2-sha256$60000$", 0), 0u) << older;
  Handler->SetUsers({TnxServerUser{kUser, older, ""}, TnxServerUser{"novy", fresh, ""}});
  EXPECT_EQ(Login(kUser, kPassword, "10.0.0.1:1"), 0u);
  EXPECT_EQ(Login("novy", kPassword, "10.0.0.1:2"), 0u);
}

// A stopping server takes no new log-in and no new request of a session it still has.
TEST_F(HandlerLogins, AStoppingServerTakesNoNewWork) {
  std::uint32_t session = 0;
  ASSERT_EQ(Login(kUser, kPassword, "10.0.0.1:4000", &session), 0u);
  ASSERT_EQ(Ping(session), 0u);
  Handler->Shutdown();
  EXPECT_EQ(Ping(session), DBIERR_NX_LOSTCONNECTION);
  EXPECT_EQ(LastMessage(), "Server se ukončuje.");
  EXPECT_EQ(Login(kUser, kPassword, "10.0.0.1:4001"), DBIERR_NX_LOSTCONNECTION);
  EXPECT_EQ(Handler->bchRemoveSession(session), 0u);
  EXPECT_EQ(Handler->SessionCount(), 0u);
}

// Guessers that keep the server hashing do not slow a logged-in client down: its request time
// stays within a few times its quiet time (medians; a fixed allowance covers the scheduler of a
// loaded machine, far below the hash time a held lock would add).
TEST_F(HandlerLogins, LoadOfPasswordGuessersLeavesRequestsQuick) {
  Handler->Throttle.FreePerName = Handler->Throttle.FreePerAddress = 1000000;
  Handler->SetUsers({TnxServerUser{kUser, nxHashPassword(kPassword, nxPasswordHashRounds), ""}});
  std::uint32_t session = 0;
  ASSERT_EQ(Login(kUser, kPassword, "10.0.0.1:4000", &session), 0u);
  auto medianOf = [&](int aCount) {
    std::vector<double> us;
    for (int i = 0; i < aCount; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      EXPECT_EQ(Ping(session), 0u);
      us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::sort(us.begin(), us.end());
    return us[us.size() / 2];
  };
  double quiet = medianOf(41);
  std::atomic<bool> stop{false};
  std::atomic<int> hashed{0};
  std::vector<std::thread> guessers;
  for (int g = 0; g < 4; ++g)
    guessers.emplace_back([&, g] {
      while (!stop.load()) {
        EXPECT_EQ(Login(g % 2 ? kUser : "neznámý", "hádám", "10.0.9." + std::to_string(g) + ":1"), DBIERR_INVALIDUSRPASS);
        hashed++;
      }
    });
  // The guessers are hashing before the measurement starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  double busy = medianOf(41);
  stop = true;
  for (auto& t : guessers) t.join();
  EXPECT_GT(hashed.load(), 0);
  EXPECT_LT(busy, quiet * 5 + 10000) << "quiet " << quiet << " us, with guessers " << busy << " us";
  std::printf("request median: quiet %.0f us, with %d guesses %.0f us\n", quiet, hashed.load(), busy);
}
