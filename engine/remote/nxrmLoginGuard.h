#pragma once
// What stands in front of a password check, for the engine's log-ins and the application's alike:
// the back-off of refused log-ins (per name and address, per address, and per name only when many
// addresses fail it) and the pool that bounds the password hashes running at once.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>

namespace korvi {

// How refused log-ins slow down the next ones. Failures are counted per user name and client
// address together, per address (the address without its port, whichever transport or
// connection they came by) and per name: past the free ones every further failure doubles the
// wait before the next try is even looked at, up to MaxDelayMs. A name's failures hold up only
// the addresses they came from, so that a guesser cannot keep the user out from elsewhere; the
// whole name waits only once NameWideAddresses addresses have failed it (many guessers at once).
// A try within the wait is refused at once, without hashing and without holding a thread; one
// failure is forgotten for every ForgetMs without a new one, a successful log-in forgets those of
// its name.
struct TnxLoginThrottle {
  std::uint32_t FreePerName = 5;
  std::uint32_t FreePerAddress = 10;
  std::uint32_t NameWideAddresses = 8;
  std::uint32_t FirstDelayMs = 1000;
  std::uint32_t MaxDelayMs = 30000;
  std::uint32_t ForgetMs = 60000;
  // Names, addresses and pairs remembered at most each (the oldest go first).
  std::size_t MaxEntries = 4096;
  // Milliseconds of a monotonic clock; empty: the engine's tick count (tests give their own).
  std::function<std::uint64_t()> Clock;
};

// The client's address without the port of its connection: a guesser's every new connection
// comes from another port.
std::string nxThrottleAddress(const std::string& aFrom);

class TnxLoginGuard {
public:
  // aSettings is read at every try (its owner may change it before log-ins run).
  explicit TnxLoginGuard(const TnxLoginThrottle& aSettings) : lgSettings(aSettings) {}
  // Milliseconds until a try of this name from this address is looked at; 0: it is looked at
  // now, and End must follow.
  std::uint64_t Begin(const std::string& aName, const std::string& aAddress);
  void End(const std::string& aName, const std::string& aAddress, bool aSucceeded);
  // Ends a try that was never checked: nothing is noted of it.
  void Release(const std::string& aName, const std::string& aAddress);
  // The Czech refusal of a try within its wait.
  static std::string WaitText(std::uint64_t aWaitMs);

private:
  struct TFailures {
    std::uint32_t Count = 0;
    std::uint32_t InFlight = 0;  // tries being checked now
    std::uint64_t Last = 0;      // the last failure, or the last time one was forgotten
    std::uint64_t Until = 0;     // no try is looked at before
  };
  using TMap = std::map<std::string, TFailures>;
  std::uint64_t Now() const;
  // Forgets what quiet time has earned.
  void Decay(TFailures& aEntry, std::uint64_t aNow) const;
  // Addresses whose failures for aName are still remembered.
  std::size_t FailingAddresses(const std::string& aName, std::uint64_t aNow);
  void Trim(TMap& aMap, std::uint64_t aNow);
  static std::string PairKey(const std::string& aName, const std::string& aAddress);

  const TnxLoginThrottle& lgSettings;
  std::mutex lgLock;
  TMap lgPairs, lgAddresses, lgNames;
};

// The password hashes that run at once in this process (the engine's log-ins and the
// application's share it): a flood of tries cannot take every core, and a waiting place goes
// first to an address that has no hash running, so that tries from one place cannot starve a
// real log-in from another.
class TnxHashPool {
public:
  static TnxHashPool& Shared();
  // Hashes at once; 0: half the cores, at least two.
  void SetSlots(std::size_t aSlots);
  std::size_t Slots();
  // Waits for a place aWaitMs at the most: false when none came.
  bool Enter(const std::string& aAddress, std::uint32_t aWaitMs);
  void Leave(const std::string& aAddress);
  // Tries waiting for a place now (the tests look).
  std::size_t Waiting();

private:
  struct TWaiter {
    std::string Address;
    std::uint64_t Seq = 0;
  };
  std::mutex hpLock;
  std::condition_variable hpFree;
  std::size_t hpSlots = 0;
  std::size_t hpRunning = 0;
  std::uint64_t hpSeq = 0, hpTurns = 0;
  struct TAddress {
    std::size_t Running = 0, Waiting = 0;
    std::uint64_t Served = 0;  // the turn it was last given a place (0: not while remembered)
  };
  std::map<std::string, TAddress> hpAddresses;
  std::list<TWaiter> hpWaiting;
};

// A place in the shared pool while it lives.
class TnxHashTurn {
public:
  TnxHashTurn(const std::string& aAddress, std::uint32_t aWaitMs)
      : htAddress(aAddress), htHeld(TnxHashPool::Shared().Enter(aAddress, aWaitMs)) {}
  ~TnxHashTurn() {
    if (htHeld) TnxHashPool::Shared().Leave(htAddress);
  }
  TnxHashTurn(const TnxHashTurn&) = delete;
  TnxHashTurn& operator=(const TnxHashTurn&) = delete;
  bool Held() const { return htHeld; }

private:
  std::string htAddress;
  bool htHeld;
};
// The refusal of a try that found no place in time.
extern const char* const nxHashPoolBusyText;

}  // namespace korvi
